#pragma once

#include "HalvexWidgets/ColourablePlot.h"

#include <QGroupBox>
#include <QList>
#include <QString>

#include <optional>

// A group box holding plots, which it colours for the light or the dark theme. The plots are
// not owned; they must outlive their place in the list.
class PlotGroupBox : public QGroupBox {
    Q_OBJECT
  public:
    explicit PlotGroupBox(QWidget *parent = nullptr);

    // The plots to colour. Reading before any were given throws RuntimeError.
    QList<ColourablePlot *> plot_widgets() const;
    // Replaces the list with a copy of `plots`; a null entry throws InvalidArgumentError and
    // leaves the old list.
    void setPlot_widgets(const QList<ColourablePlot *> &plots);

    // Appends plots, starting the list when there is none yet.
    void addPlotWidgets(const QList<ColourablePlot *> &plots);
    template <typename... Plots>
    void addPlotWidgets(ColourablePlot *first, Plots *...rest) {
        addPlotWidgets(QList<ColourablePlot *>{first, rest...});
    }

    // Colours every listed plot from the application palette, which must already hold the theme:
    // "dark" draws BrightText on Dark, any other name Shadow on Light. Throws RuntimeError when
    // no plots were ever given; an empty list changes nothing.
    virtual void setPlotColours(const QString &theme);

  private:
    std::optional<QList<ColourablePlot *>> m_plotWidgets;
};
