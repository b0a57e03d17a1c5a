/*
 * Checks how PlotGroupBox keeps its list of plots and passes a theme's colours on to them. No real
 * plot is drawn: FakePlot implements the ColourablePlot interface and records each call it gets. A
 * test hands the box pointers to fakes on its own stack, calls setPlotColours and then reads the
 * records. The fakes are declared before the box, so they outlive the raw pointers given to it.
 */
#include "HalvexWidgets/ColourTheme.h"
#include "HalvexWidgets/PlotGroupBox.h"

#include "Foundation/ErrorKinds.h"

#include <QApplication>
#include <QMap>
#include <QtTest>

namespace {

// Records what a plot was told, in order.
class FakePlot : public ColourablePlot {
  public:
    struct AxisPens {
        QPen line;
        QPen text;
    };
    QList<AxisSide> sidesInOrder;
    QMap<AxisSide, AxisPens> axes;
    QColor background;
    QPen border;
    int calls = 0;

    void setAxisPens(AxisSide side, const QPen &linePen, const QPen &textPen) override {
        // The list keeps order and repeats, while the map below keeps just the last pens per side,
        // so a side coloured twice shows up here.
        sidesInOrder << side;
        axes[side] = {linePen, textPen};
        ++calls;
    }
    void setPlotBackground(const QColor &colour) override {
        background = colour;
        ++calls;
    }
    void setViewBorder(const QPen &pen) override {
        border = pen;
        ++calls;
    }
};

const QString kNoPlots = "PlotGroupBox must have 'plot_widgets' attribute containing child plot widgets.";

}  // namespace

class TestPlotGroupBox : public QObject {
    Q_OBJECT
  private slots:
    void withoutPlotsItFails();
    void coloursEveryPlotForTheTheme_data();
    void coloursEveryPlotForTheTheme();
    void emptyListChangesNothing();
    void listIsACopyAndAddingAppends();
    void nullPlotsAreRefused();
};

// A box whose list was never set raises an error both when colouring and when the list is read,
// unlike a box given an empty list, which emptyListChangesNothing covers.
void TestPlotGroupBox::withoutPlotsItFails() {
    PlotGroupBox box;
    try {
        box.setPlotColours("dark");
        QFAIL("no error without plots");
    } catch (const Error &error) {
        QCOMPARE(error.message(), kNoPlots);
    }
    QVERIFY_THROWS_EXCEPTION(Error, box.plot_widgets());
}

void TestPlotGroupBox::coloursEveryPlotForTheTheme_data() {
    QTest::addColumn<QString>("theme");
    QTest::addColumn<QColor>("foreground");
    QTest::addColumn<QColor>("background");
    QTest::newRow("dark") << "dark" << QColor(255, 255, 255) << QColor(42, 43, 45);
    QTest::newRow("light") << "light" << QColor(21, 22, 23) << QColor(245, 246, 251);
}

void TestPlotGroupBox::coloursEveryPlotForTheTheme() {
    QFETCH(QString, theme);
    QFETCH(QColor, foreground);
    QFETCH(QColor, background);
    theme == "dark" ? apply_dark_theme(*qApp) : apply_light_theme(*qApp);

    FakePlot first, second;
    PlotGroupBox box;
    box.addPlotWidgets(&first, &second);
    box.setPlotColours(theme);
    for (FakePlot *plot : {&first, &second}) {
        using Side = ColourablePlot::AxisSide;
        // The extra parentheses keep the commas in the braces from being read as macro arguments.
        QCOMPARE(plot->sidesInOrder, (QList<Side>{Side::Left, Side::Right, Side::Top, Side::Bottom}));
        for (const FakePlot::AxisPens &pens : plot->axes) {
            QCOMPARE(pens.line.color(), foreground);
            QCOMPARE(pens.text.color(), foreground);
        }
        QCOMPARE(plot->background, background);
        QCOMPARE(plot->border.color(), foreground);
        QCOMPARE(plot->border.widthF(), 2.0);
    }
}

void TestPlotGroupBox::emptyListChangesNothing() {
    PlotGroupBox box;
    box.setPlot_widgets({});
    box.setPlotColours("dark");
    QVERIFY(box.plot_widgets().isEmpty());
}

void TestPlotGroupBox::listIsACopyAndAddingAppends() {
    FakePlot a, b, c;
    QList<ColourablePlot *> given{&a};
    PlotGroupBox box;
    box.setPlot_widgets(given);
    given.append(&b);
    QCOMPARE(box.plot_widgets(), QList<ColourablePlot *>{&a});
    box.addPlotWidgets(&b, &c);
    QCOMPARE(box.plot_widgets(), (QList<ColourablePlot *>{&a, &b, &c}));
    box.setPlotColours("light");
    // One colouring is six calls: four axis sides, the background and the border.
    QCOMPARE(c.calls, 6);
}

void TestPlotGroupBox::nullPlotsAreRefused() {
    FakePlot a;
    PlotGroupBox box;
    box.setPlot_widgets({&a});
    // The second entry is null, so the whole list is refused; the last check shows that the box
    // still holds just `a` after both refusals.
    QVERIFY_THROWS_EXCEPTION(InvalidArgumentError, box.setPlot_widgets({&a, nullptr}));
    QVERIFY_THROWS_EXCEPTION(InvalidArgumentError, box.addPlotWidgets(nullptr));
    QCOMPARE(box.plot_widgets(), QList<ColourablePlot *>{&a});
}

QTEST_MAIN(TestPlotGroupBox)
#include "tst_PlotGroupBox.moc"
