/*
 * Holds an optional list of plots and paints their axes, background and border from the
 * application palette. The list has two empty states: never given, which makes reading and
 * colouring throw, and given but empty, which is accepted. Both ways of filling it refuse null
 * entries, so the colouring loop can use each pointer without a check. Colours are applied only
 * when setPlotColours is called, so plots added later need another call.
 */
#include "HalvexWidgets/PlotGroupBox.h"

#include "Foundation/ErrorKinds.h"

#include <QApplication>
#include <QPalette>

namespace {
const QString kNoPlots =
    QStringLiteral("PlotGroupBox must have 'plot_widgets' attribute containing child plot widgets.");
}  // namespace

PlotGroupBox::PlotGroupBox(QWidget *parent) : QGroupBox(parent) {}

QList<ColourablePlot *> PlotGroupBox::plot_widgets() const {
    if (!m_plotWidgets) {
        throw RuntimeError(kNoPlots);
    }
    return *m_plotWidgets;
}

void PlotGroupBox::setPlot_widgets(const QList<ColourablePlot *> &plots) {
    if (plots.contains(nullptr)) {
        throw InvalidArgumentError(QStringLiteral("plot_widgets must not hold a null plot."));
    }
    m_plotWidgets = plots;
}

void PlotGroupBox::addPlotWidgets(const QList<ColourablePlot *> &plots) {
    // Checked before the list is started, so a refused call leaves a list that was never given in
    // that state.
    if (plots.contains(nullptr)) {
        throw InvalidArgumentError(QStringLiteral("plot_widgets must not hold a null plot."));
    }
    if (!m_plotWidgets) {
        m_plotWidgets.emplace();
    }
    m_plotWidgets->append(plots);
}

void PlotGroupBox::setPlotColours(const QString &theme) {
    if (!m_plotWidgets) {
        throw RuntimeError(kNoPlots);
    }
    // The theme name selects palette roles, not colours, so a palette not yet switched to the
    // theme gives the wrong shades.
    const QPalette palette = QApplication::palette();
    const bool dark = theme == QLatin1String("dark");
    const QColor foreground = palette.color(dark ? QPalette::BrightText : QPalette::Shadow);
    const QColor background = palette.color(dark ? QPalette::Dark : QPalette::Light);

    QPen pen(foreground);
    // A cosmetic pen keeps its width in pixels however the plot's view is scaled.
    pen.setCosmetic(true);
    QPen border(foreground, 2);
    border.setCosmetic(true);
    for (ColourablePlot *plot : *m_plotWidgets) {
        for (auto side : {ColourablePlot::AxisSide::Left, ColourablePlot::AxisSide::Right,
                          ColourablePlot::AxisSide::Top, ColourablePlot::AxisSide::Bottom}) {
            plot->setAxisPens(side, pen, pen);
        }
        plot->setPlotBackground(background);
        plot->setViewBorder(border);
    }
}
