/*
 * Checks the arithmetic between data ranges and pixels on plain ViewTransform values. Each mapping
 * test builds a transform through make(), giving it a size, a y direction and a range, and
 * compares results with numbers that can be worked out by hand. Other tests cover how requested
 * ranges are corrected, how limits are padded and how changes are reported.
 */
#include <QtTest>
#include <cmath>

#include "PlotKit/ViewTransform.h"

using namespace PlotKit;

// Lets ViewRange serve as a column type in the test tables. The macro has to stand at global
// scope, outside any namespace.
Q_DECLARE_METATYPE(PlotKit::ViewRange)

// The mapping as a plain value: no scene, no widget.
class tst_ViewTransform : public QObject {
    Q_OBJECT
  private:
    // Starts without an aspect lock, so a test that needs one sets it on the result. The range
    // goes in last, once size and direction are in place.
    static ViewTransform make(ViewRange range, QSizeF size, bool invert = false) {
        ViewTransform t;
        t.setSize(size);
        t.setYInverted(invert);
        t.setRange(range);
        return t;
    }

  private slots:
    void mapsBothWays_data() {
        QTest::addColumn<bool>("invert");
        QTest::addColumn<QPointF>("data");
        QTest::addColumn<QPointF>("pixel");
        QTest::newRow("centre") << false << QPointF(50, 0) << QPointF(200, 150);
        QTest::newRow("top left") << false << QPointF(0, 10) << QPointF(0, 0);
        QTest::newRow("inverted top left") << true << QPointF(0, -10) << QPointF(0, 0);
        // Points beyond the range are extrapolated, not clamped: 150 * 4 = 600 across and (10 +
        // 30) * 15 = 600 down.
        QTest::newRow("outside") << false << QPointF(150, -30) << QPointF(600, 600);
    }

    void mapsBothWays() {
        QFETCH(bool, invert);
        QFETCH(QPointF, data);
        QFETCH(QPointF, pixel);
        const ViewTransform t = make(ViewRange{0, 100, -10, 10}, QSizeF(400, 300), invert);
        QCOMPARE(t.mapViewToPixel(data), pixel);
        QCOMPARE(t.mapPixelToView(pixel), data);
        // The size of a pixel in data units stays positive when y is inverted, as this line runs
        // for both directions.
        QCOMPARE(t.viewPixelSize(), QPointF(0.25, 20.0 / 300));
    }

    // Day-long times at millisecond resolution must survive a round trip.
    void largeValuesKeepDoublePrecision() {
        const double t0 = 86400.0 * 400;
        const ViewTransform t = make(ViewRange{t0, t0 + 1, 0, 1}, QSizeF(1000, 100));
        // Single precision would be off by whole pixels here; the remaining error is the input's own.
        QVERIFY(std::abs(t.xToPixel(t0 + 0.001) - 1.0) < 1e-4);
        QVERIFY(std::abs(t.mapPixelToView(QPointF(500, 50)).x() - (t0 + 0.5)) < 1e-6);
    }

    void constrainedKeepsCurrentForUnusableSpans_data() {
        QTest::addColumn<ViewRange>("requested");
        QTest::addColumn<ViewRange>("expected");
        const double nan = std::nan("");
        const double inf = std::numeric_limits<double>::infinity();
        QTest::newRow("fine") << ViewRange{1, 2, 3, 4} << ViewRange{1, 2, 3, 4};
        // Each axis is judged on its own: the empty x span falls back to the current 0 to 100
        // while the valid y span is still accepted.
        QTest::newRow("empty x") << ViewRange{5, 5, 3, 4} << ViewRange{0, 100, 3, 4};
        QTest::newRow("reversed y") << ViewRange{1, 2, 4, 3} << ViewRange{1, 2, -10, 10};
        // One NaN limit is enough to reject its axis, and here each axis has one.
        QTest::newRow("nan") << ViewRange{nan, 2, 3, nan} << ViewRange{0, 100, -10, 10};
        QTest::newRow("infinite") << ViewRange{-inf, 2, 3, 4} << ViewRange{0, 100, 3, 4};
    }

    void constrainedKeepsCurrentForUnusableSpans() {
        QFETCH(ViewRange, requested);
        QFETCH(ViewRange, expected);
        const ViewTransform t = make(ViewRange{0, 100, -10, 10}, QSizeF(400, 300));
        // constrained() only returns the corrected range; the transform is const and keeps its
        // own.
        QCOMPARE(t.constrained(requested), expected);
    }

    void aspectLockWidensTheNarrowAxis_data() {
        QTest::addColumn<double>("ratio");
        QTest::addColumn<QSizeF>("size");
        QTest::newRow("square units, wide box") << 1.0 << QSizeF(400, 100);
        QTest::newRow("square units, tall box") << 1.0 << QSizeF(100, 400);
        QTest::newRow("ratio 2") << 2.0 << QSizeF(300, 300);
    }

    // In a 400 x 100 box, 10 by 10 units give 0.025 units per pixel in x and 0.1 in y, so x has to
    // widen to 40, from -15 to 25. With ratio 2 in a square box, y has to widen to 20, from -5 to
    // 15.
    void aspectLockWidensTheNarrowAxis() {
        QFETCH(double, ratio);
        QFETCH(QSizeF, size);
        ViewTransform t = make(ViewRange{0, 10, 0, 10}, size);
        t.setAspectLock(true, ratio);
        const ViewRange r = t.constrained(ViewRange{0, 10, 0, 10});
        const double ux = r.width() / size.width(), uy = r.height() / size.height();
        QVERIFY(std::abs(uy - ux * ratio) < 1e-12);
        // Only ever widened, about the same centre.
        QVERIFY(r.width() >= 10 - 1e-12 && r.height() >= 10 - 1e-12);
        // The sum of both ends is twice the centre, so 10 means the centre stayed at 5.
        QCOMPARE(r.xMin + r.xMax, 10.0);
        QCOMPARE(r.yMin + r.yMax, 10.0);
    }

    void padding_data() {
        QTest::addColumn<double>("lo");
        QTest::addColumn<double>("hi");
        QTest::addColumn<double>("padding");
        QTest::addColumn<double>("wantLo");
        QTest::addColumn<double>("wantHi");
        QTest::newRow("span") << 10.0 << 20.0 << 0.1 << 9.0 << 21.0;
        // A single value has no span to take a share of, so it is widened even with zero padding:
        // by 0.5 each way at 0, and by 5 each way at 100.
        QTest::newRow("single zero") << 0.0 << 0.0 << 0.0 << -0.5 << 0.5;
        QTest::newRow("single value") << 100.0 << 100.0 << 0.0 << 95.0 << 105.0;
    }

    void padding() {
        QFETCH(double, lo);
        QFETCH(double, hi);
        QFETCH(double, padding);
        // pad() changes both limits in place; QTEST then compares them with the named columns of
        // the current row.
        ViewTransform::pad(lo, hi, padding);
        QTEST(lo, "wantLo");
        QTEST(hi, "wantHi");
    }

    void setRangeReportsWhichAxisChanged() {
        ViewTransform t = make(ViewRange{0, 1, 0, 1}, QSizeF(10, 10));
        bool x = false, y = false;
        QVERIFY(t.setRange(ViewRange{0, 1, 0, 2}, &x, &y));
        // Only the upper y limit differs from the old range, so x must stay unmarked. Setting the
        // same range again must report no change at all.
        QVERIFY(!x && y);
        QVERIFY(!t.setRange(ViewRange{0, 1, 0, 2}, &x, &y));
    }
};

QTEST_GUILESS_MAIN(tst_ViewTransform)
#include "tst_ViewTransform.moc"
