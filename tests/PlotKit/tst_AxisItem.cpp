/*
 * Tests a plot's axes inside a laid-out 600 x 400 plot: tick positions and label texts, the room
 * an axis takes, its title and its grid. Ranges are set on the view box and the results are read
 * from the axis, so the link between the two is tested as well.
 */
#include <QFontMetricsF>
#include <QtTest>
#include <cmath>

#include "PlotKit/AxisItem.h"
#include "PlotKit/GraphicsScene.h"
#include "PlotKit/PlotItem.h"
#include "PlotKit/ViewBox.h"

using namespace PlotKit;

class tst_AxisItem : public QObject {
    Q_OBJECT
  private:
    struct Fixture {
        // Declared before the plot and owns it once addItem has run, so the plot is deleted
        // together with the scene.
        GraphicsScene scene;
        PlotItem *plot = new PlotItem(nullptr, false);
        Fixture() {
            scene.addItem(plot);
            plot->setGeometry(QRectF(0, 0, 600, 400));
            // Layout requests are posted as events. Until they are delivered the axes do not have
            // their final length, on which the tick spacing depends.
            QCoreApplication::processEvents();  // layout
        }
    };

    // Accepts 1, 2 or 5 times a power of ten: 20 has base 10 and gives 2, while 25 gives 2.5 and
    // is refused. The small addition inside floor guards exact powers: a logarithm of 0.001 just
    // below -3 would otherwise pick base 0.0001 and give 10.
    static bool isNiceStep(double step) {
        const double base = std::pow(10.0, std::floor(std::log10(step) + 1e-9));
        const double m = step / base;
        return std::abs(m - 1) < 1e-9 || std::abs(m - 2) < 1e-9 || std::abs(m - 5) < 1e-9;
    }

  private slots:
    void ticks_data() {
        QTest::addColumn<int>("side");
        QTest::addColumn<double>("lo");
        QTest::addColumn<double>("hi");
        // Digits expected after the point, which follow from the step. A range of 0 to 0.003 calls
        // for a step such as 0.0005, hence 4.
        QTest::addColumn<int>("decimals");
        QTest::newRow("bottom 0..100") << int(AxisItem::Bottom) << 0.0 << 100.0 << 0;
        QTest::newRow("bottom 0..1") << int(AxisItem::Bottom) << 0.0 << 1.0 << 1;
        QTest::newRow("bottom tiny") << int(AxisItem::Bottom) << 0.0 << 0.003 << 4;
        QTest::newRow("bottom day") << int(AxisItem::Bottom) << 0.0 << 86400.0 << 0;
        QTest::newRow("left -20..110") << int(AxisItem::Left) << -20.0 << 110.0 << 0;
        QTest::newRow("left 24.9..25.1") << int(AxisItem::Left) << 24.9 << 25.1 << 2;
    }

    void ticks() {
        QFETCH(int, side);
        QFETCH(double, lo);
        QFETCH(double, hi);
        QFETCH(int, decimals);
        Fixture f;
        AxisItem *axis = f.plot->axis(AxisItem::Side(side));
        if (axis->isVertical())
            f.plot->viewBox()->setYRange(lo, hi);
        else
            f.plot->viewBox()->setXRange(lo, hi);
        // No events are processed after the range change, so the ticks must follow it at once.
        const auto &ticks = axis->ticks();
        QVERIFY(ticks.size() >= 2);
        const double step = ticks[1].value - ticks[0].value;
        QVERIFY2(isNiceStep(step), qPrintable(QString::number(step)));
        const QFontMetricsF fm(axis->tickFont());
        double widest = 0;
        for (std::size_t k = 0; k < ticks.size(); ++k) {
            QVERIFY(ticks[k].value >= lo - 1e-9 && ticks[k].value <= hi + 1e-9);
            // Ticks must be whole multiples of the step, not merely evenly spaced: with a step of
            // 20, the values -20, 0 and 20 pass but -15, 5 and 25 do not.
            QVERIFY(std::abs(ticks[k].value / step - std::round(ticks[k].value / step)) < 1e-6);
            const QString text = ticks[k].text;
            const int dot = text.indexOf(QLatin1Char('.'));
            // For "0.25" the size is 4 and the point is at 1, which leaves 2 digits. A text
            // without a point counts as 0.
            QCOMPARE(dot < 0 ? 0 : int(text.size()) - dot - 1, decimals);
            // Zero must not be written as "-0" or "-0.0", which a tiny rounding error below zero
            // could cause; "-0.5" is fine for a negative value.
            QVERIFY(!text.startsWith(QLatin1String("-0")) || ticks[k].value < 0);
            widest = std::max(widest, fm.horizontalAdvance(text));
        }
        // No two labels overlap.
        const double needed = axis->isVertical() ? fm.height() : widest;
        QVERIFY(axis->tickSpacingPixels() > needed);
    }

    void extentDoesNotShrinkAsLabelsChange() {
        Fixture f;
        AxisItem *left = f.plot->axis(AxisItem::Left);
        f.plot->viewBox()->setYRange(0, 1e6);
        QCoreApplication::processEvents();
        const double wide = left->maximumWidth();
        f.plot->viewBox()->setYRange(0, 1);
        QCoreApplication::processEvents();
        // The shorter labels would fit into less room, but the axis keeps its widest extent until
        // resetExtent() measures anew.
        QCOMPARE(left->maximumWidth(), wide);
        left->resetExtent();
        QVERIFY(left->maximumWidth() < wide);
    }

    void labelStyleAndValues() {
        Fixture f;
        AxisItem *bottom = f.plot->axis(AxisItem::Bottom);
        bottom->setLabel(QStringLiteral("Time"), QStringLiteral("s"));
        QCOMPARE(bottom->labelString(), QStringLiteral("Time (s)"));
        // With no unit given, the text must stay as it is, without an empty pair of brackets at
        // the end.
        bottom->setLabel(QStringLiteral("Time (s)"));
        QCOMPARE(bottom->labelString(), QStringLiteral("Time (s)"));
        const double withValues = bottom->maximumHeight();
        bottom->setShowValues(false);
        QVERIFY(bottom->maximumHeight() < withValues);
        f.plot->hideAxis(AxisItem::Left);
        QVERIFY(!f.plot->axis(AxisItem::Left)->isVisible());
        QVERIFY(!f.plot->isAxisShown(AxisItem::Left));
    }

    void gridFollowsAxisTicks() {
        Fixture f;
        f.plot->showGrid(true, false, 0.25);
        QCOMPARE(f.plot->axis(AxisItem::Bottom)->grid(), 0.25);
        QCOMPARE(f.plot->axis(AxisItem::Left)->grid(), 0.0);
    }
};

QTEST_MAIN(tst_AxisItem)
#include "tst_AxisItem.moc"
