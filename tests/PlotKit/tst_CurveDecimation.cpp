/*
 * Renders curves into images and compares them pixel by pixel, mainly to show that leaving out
 * points while drawing does not change the picture. The same scene is drawn with decimation on and
 * off, or the same data is drawn as many curves and as a few curves made of slices. Data comes
 * from makeY with fixed seeds, so a failure can be repeated. Fixture::render flushes the view
 * box's pending updates before it paints, so tests read the view range after a render or an
 * explicit flush.
 */
#include <QGraphicsScene>
#include <QImage>
#include <QPainter>
#include <QtTest>
#include <cmath>
#include <random>

#include "PlotKit/PlotCurveItem.h"
#include "PlotKit/ViewBox.h"

using namespace PlotKit;

// Decimated drawing must colour exactly the pixels that drawing every point colours.
class tst_CurveDecimation : public QObject {
    Q_OBJECT
  private:
    struct Fixture {
        QGraphicsScene scene;
        ViewBox *box = new ViewBox(nullptr, false);
        Fixture(QSizeF size) {
            scene.addItem(box);
            box->setGeometry(QRectF(QPointF(0, 0), size));
            // A fixed scene rectangle stops the scene from working out its own from the items in
            // it.
            scene.setSceneRect(box->geometry());
        }
        QImage render() {
            // Changes to data and range are queued in the box. Without the flush the image could
            // show an earlier state.
            box->flushPendingUpdates();
            QImage image(box->size().toSize(), QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
            QPainter p(&image);
            // Source and target have the same size, so one scene unit is exactly one pixel and
            // nothing is resampled.
            scene.render(&p, QRectF(QPointF(0, 0), box->size()), box->geometry());
            return image;
        }
    };

    // Anti-aliasing may flatten a round cap a hair differently for a long and a short segment, which
    // leaves a coverage of 1/255 at an edge pixel in one drawing and none in the other: not visible.
    // A pixel counts as a mismatch when one drawing leaves it empty and the other visibly colours it.
    static constexpr int INVISIBLE_ALPHA = 2;

    // Pixels coloured by one image and not the other; also reports the coloured count of `a`.
    static int mismatches(const QImage &a, const QImage &b, int *coloured = nullptr) {
        int diff = 0, count = 0;
        for (int y = 0; y < a.height(); ++y) {
            // The cast needs 32-bit pixels, which is what render() produces. Both images must also
            // have the same size, because the loops take their limits from the first one only.
            const QRgb *ra = reinterpret_cast<const QRgb *>(a.constScanLine(y));
            const QRgb *rb = reinterpret_cast<const QRgb *>(b.constScanLine(y));
            for (int x = 0; x < a.width(); ++x) {
                const int aa = qAlpha(ra[x]), ab = qAlpha(rb[x]);
                count += aa > 0;
                // Compares whether a pixel is painted, not its colour. Alphas of 0 and 2 still
                // match, 0 and 3 count as a mismatch, and 1 and 255 match because both are
                // painted.
                diff += (aa > 0) != (ab > 0) && std::max(aa, ab) > INVISIBLE_ALPHA;
            }
        }
        if (coloured)
            *coloured = count;
        return diff;
    }

    // Makes n values of the given kind, the same ones for the same seed. An unknown kind gives a
    // flat line at zero.
    static std::vector<double> makeY(const QString &kind, std::size_t n, unsigned seed) {
        std::mt19937 rng(seed);
        std::normal_distribution<double> step(0.0, 1.0);
        std::uniform_real_distribution<double> u(0.0, 1.0);
        std::vector<double> y(n);
        // Kept across the loop, so a walk adds up its steps and a stepped signal holds its level
        // between jumps.
        double v = 0;
        for (std::size_t i = 0; i < n; ++i) {
            if (kind == "walk") {
                v += step(rng);
            } else if (kind == "steps") {
                // About one sample in a thousand jumps to a whole level from 0 to 10, so 150000
                // points hold around 150 jumps with long flat runs between them.
                if (u(rng) < 0.001)
                    v = std::round(u(rng) * 10);
            } else if (kind == "spikes") {
                // Around 75 of 150000 samples jump to 100 or -100 above noise of about 0.1. Such a
                // lone point is what careless decimation would lose.
                v = u(rng) < 0.0005 ? (u(rng) < 0.5 ? 100 : -100) : step(rng) * 0.1;
            } else if (kind == "sine") {
                // The whole series spans 40 radians, a little over six periods, so neighbouring
                // points almost coincide.
                v = std::sin(double(i) / double(n) * 40.0);
            }
            y[i] = v;
        }
        return y;
    }

  private slots:
    void decimatedEqualsFull_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("points");
        QTest::addColumn<double>("penWidth");
        QTest::addColumn<bool>("antialias");
        QTest::addColumn<int>("segments");
        QTest::addColumn<bool>("zoomed");
        QTest::newRow("walk, 1 px") << "walk" << 200000 << 1.0 << true << 1 << false;
        QTest::newRow("walk, 3 px") << "walk" << 200000 << 3.0 << true << 1 << false;
        QTest::newRow("walk, 3 px, segments") << "walk" << 200000 << 3.0 << true << 40 << false;
        QTest::newRow("walk, zoomed in") << "walk" << 200000 << 2.0 << true << 7 << true;
        QTest::newRow("steps, 1 px") << "steps" << 150000 << 1.0 << true << 1 << false;
        QTest::newRow("steps, 3 px, segments") << "steps" << 150000 << 3.0 << true << 300 << false;
        QTest::newRow("spikes, 1 px") << "spikes" << 150000 << 1.0 << true << 1 << false;
        QTest::newRow("spikes, 3 px, segments") << "spikes" << 150000 << 3.0 << true << 1000 << false;
        QTest::newRow("sine, 2 px") << "sine" << 100000 << 2.0 << true << 1 << false;
        // With 300 points on 400 pixels there is less than one point per pixel column, the
        // opposite case to the dense rows.
        QTest::newRow("sparse walk") << "walk" << 300 << 2.0 << true << 3 << false;
    }

    void decimatedEqualsFull() {
        QFETCH(QString, kind);
        QFETCH(int, points);
        QFETCH(double, penWidth);
        QFETCH(bool, antialias);
        QFETCH(int, segments);
        QFETCH(bool, zoomed);
        Q_UNUSED(antialias);

        Fixture f(QSizeF(400, 250));
        auto series = std::make_shared<SeriesData>();
        const auto ys = makeY(kind, std::size_t(points), 7);
        std::mt19937 rng(3);
        std::uniform_real_distribution<double> gap(0.5, 1.5);
        double x = 0;
        for (double y : ys) {
            series->append(x, y);
            x += gap(rng);  // uneven spacing, as real readings are
        }
        // Consecutive slices joined end to start, alternating pens, as the live plot's segments are.
        const QColor colours[] = {Qt::red, Qt::green, Qt::blue};
        const std::size_t n = series->size();
        for (int s = 0; s < segments; ++s) {
            // Multiplying before dividing spreads the remainder, and each end equals the next
            // begin, so no point is lost. 200000 points in 7 segments start at 0, 28571, 57142 and
            // so on.
            const std::size_t begin = n * std::size_t(s) / std::size_t(segments);
            const std::size_t end = n * std::size_t(s + 1) / std::size_t(segments);
            auto *curve = new PlotCurveItem();
            curve->setPen(QPen(colours[s % 3], penWidth));
            // Starting one point early repeats the last point of the segment before, so the line
            // has no gap where the pen changes. The first segment is excepted because 0 - 1 would
            // wrap around to a huge index. The last one gets no end and stays open.
            curve->setSeries(series, begin == 0 ? 0 : begin - 1,
                             s + 1 < segments ? std::optional(end) : std::nullopt);
            f.box->addItem(curve);
        }
        f.box->flushPendingUpdates();
        // The loop left x just past the last point, so this shows a twentieth of the data. Most
        // points then lie outside the view, and lines that cross its edges have to survive
        // decimation.
        if (zoomed)
            f.box->setRange(ViewRange{x * 0.3, x * 0.35, -50, 50});

        // Both pictures come from the same box and curves, so the decimation setting is the only
        // difference between them.
        f.box->setCurveDecimation(true);
        const QImage decimated = f.render();
        f.box->setCurveDecimation(false);
        const QImage full = f.render();
        int coloured = 0;
        const int diff = mismatches(full, decimated, &coloured);
        // Two empty images would match perfectly, so this proves that there was something to
        // compare.
        QVERIFY2(coloured > 200, "the curve must actually be drawn");
        QCOMPARE(diff, 0);
    }

    // Stretches gathered into one curve per pen draw exactly as one curve per stretch does.
    void gatheredSlicesDrawAsSeparateCurves_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("points");
        QTest::addColumn<int>("segments");
        QTest::addColumn<bool>("joined");
        QTest::addColumn<bool>("zoomed");
        QTest::newRow("walk, joined") << "walk" << 100000 << 300 << true << false;
        QTest::newRow("walk, joined, zoomed in") << "walk" << 100000 << 300 << true << true;
        // Gives stretches of just 10 points each, gathered 2000 to a curve.
        QTest::newRow("spikes, thousands of stretches") << "spikes" << 60000 << 6000 << true << false;
        QTest::newRow("sparse, with breaks") << "walk" << 300 << 30 << false << false;
    }

    void gatheredSlicesDrawAsSeparateCurves() {
        QFETCH(QString, kind);
        QFETCH(int, points);
        QFETCH(int, segments);
        QFETCH(bool, joined);
        QFETCH(bool, zoomed);
        auto series = std::make_shared<SeriesData>();
        const auto ys = makeY(kind, std::size_t(points), 11);
        for (std::size_t i = 0; i < ys.size(); ++i)
            series->append(double(i), ys[i]);
        const QColor colours[] = {Qt::red, Qt::green, Qt::blue};
        const std::size_t n = series->size();
        auto stretch = [&](int s) {
            const std::size_t begin = n * std::size_t(s) / std::size_t(segments);
            const std::size_t end = n * std::size_t(s + 1) / std::size_t(segments);
            // The end is exclusive. With 300 points in 30 stretches, stretch 1 is 10 to 20, or 9
            // to 20 when joined, which repeats point 9 to close the gap.
            return PlotCurveItem::Slice{joined && begin > 0 ? begin - 1 : begin, end};
        };
        Fixture separate(QSizeF(400, 250)), gathered(QSizeF(400, 250));
        PlotCurveItem *byColour[3] = {};
        for (int s = 0; s < segments; ++s) {
            const PlotCurveItem::Slice slice = stretch(s);
            auto *curve = new PlotCurveItem();
            curve->setPen(QPen(colours[s % 3], 2.0));
            curve->setSeries(series, slice.begin, slice.end);
            separate.box->addItem(curve);
            // The first stretch of a colour creates its curve and later ones are added to it, so
            // there are three gathered curves however many stretches there are. Stretches arrive
            // in ascending order, which addSlice requires.
            if (PlotCurveItem *into = byColour[s % 3]) {
                into->addSlice(slice.begin, slice.end);
            } else {
                into = byColour[s % 3] = new PlotCurveItem();
                into->setPen(QPen(colours[s % 3], 2.0));
                into->setSeries(series, slice.begin, slice.end);
                gathered.box->addItem(into);
            }
        }
        std::size_t shown = 0;
        for (PlotCurveItem *curve : byColour)
            shown += curve->pointCount();
        // When joined, each stretch after the first repeats one point: 100000 points in 300
        // stretches give 100299. The repeats are all counted because neighbouring stretches go to
        // different curves.
        QCOMPARE(shown, joined ? n + std::size_t(segments - 1) : n);
        for (Fixture *f : {&separate, &gathered}) {
            f->box->flushPendingUpdates();
            // Shows 1 % of the series, points 40000 to 41000 of 100000, which is about three
            // stretches of 333. The other slices must be skipped without leaving a trace.
            if (zoomed)
                f->box->setRange(ViewRange{n * 0.4, n * 0.41, -50, 50});
        }
        // If the two boxes had settled on different ranges, the image comparison below would fail
        // for a reason that has nothing to do with drawing.
        QCOMPARE(gathered.box->viewRange().xMin, separate.box->viewRange().xMin);
        QCOMPARE(gathered.box->viewRange().yMax, separate.box->viewRange().yMax);
        for (bool decimate : {true, false}) {
            separate.box->setCurveDecimation(decimate);
            gathered.box->setCurveDecimation(decimate);
            const QImage expected = separate.render();
            int coloured = 0;
            // Compares the image with itself merely to get the number of coloured pixels.
            mismatches(expected, expected, &coloured);
            QVERIFY2(coloured > 200, "the curves must actually be drawn");
            // Stricter than mismatches(): colours and faint edge pixels have to be identical too,
            // with decimation and without.
            QVERIFY(gathered.render() == expected);
        }
    }

    void gatheredSlicesKeepTheirPointsAndBounds() {
        auto series = std::make_shared<SeriesData>();
        for (int i = 0; i < 100; ++i)
            series->append(i, i == 50 ? 1000.0 : double(i % 10));
        PlotCurveItem curve;
        curve.setSeries(series, 0, 10);
        // The first stretch holds points 0 to 9, and a new one may start at 9 at the earliest. The
        // refused call must leave the curve as it was, since just three slices are counted below.
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, curve.addSlice(5, 20));  // back into the first
        curve.addSlice(9, 20);   // shares its first point with the stretch before
        curve.addSlice(60, 70);  // leaves out 20..59, and the spike at 50
        QCOMPARE(curve.sliceCount(), std::size_t(3));
        // Point 9 is counted once here, although xData() below lists it twice: 10 + 11 + 10 = 31
        // values for 30 points.
        QCOMPARE(curve.pointCount(), std::size_t(10 + 10 + 10));
        const std::vector<double> xs = curve.xData();
        QCOMPARE(xs.size(), std::size_t(31));  // the shared point is in both stretches
        QCOMPARE(xs.front(), 0.0);
        QCOMPARE(xs.back(), 69.0);
        const auto bounds = curve.dataBounds();
        QVERIFY(bounds);
        QCOMPARE(bounds->xMin, 0.0);
        QCOMPARE(bounds->xMax, 69.0);
        // The spike of 1000 at point 50 lies in the gap between stretches, so the bounds must come
        // from the slices and not from the whole series.
        QCOMPARE(bounds->yMax, 9.0);
        using Range = std::pair<std::size_t, std::size_t>;
        // Takes a half-open range of point indices and returns the half-open range of slices that
        // touch it. Point 9 belongs to slices 0 and 1, giving (0, 2). Points 30 to 49 lie in the
        // gap, giving the empty range (2, 2), whose position is that of the next slice. Past the
        // last slice the result is (3, 3).
        QCOMPARE(curve.slicesWithin(0, 5), Range(0, 1));
        QCOMPARE(curve.slicesWithin(9, 10), Range(0, 2));
        QCOMPARE(curve.slicesWithin(30, 50), Range(2, 2));
        QCOMPARE(curve.slicesWithin(30, 61), Range(2, 3));
        QCOMPARE(curve.slicesWithin(80, 90), Range(3, 3));

        PlotCurveItem open;
        open.setSeries(series, 0);
        // A curve set without an end runs to the end of the series, so no stretch can follow it,
        // not even an empty one.
        QVERIFY_THROWS_EXCEPTION(std::logic_error, open.addSlice(100, 100));
    }

    void drawnInTheCurvesPen_data() {
        QTest::addColumn<QColor>("colour");
        QTest::addColumn<double>("width");
        QTest::newRow("red, 1 px") << QColor(Qt::red) << 1.0;
        QTest::newRow("blue, 5 px") << QColor(Qt::blue) << 5.0;
    }

    void drawnInTheCurvesPen() {
        QFETCH(QColor, colour);
        QFETCH(double, width);
        Fixture f(QSizeF(200, 100));
        auto *curve = new PlotCurveItem({0, 10}, {1, 1}, QPen(colour, width));
        f.box->addItem(curve);
        // The line at y = 1 falls halfway between 0 and 2, which is row 50 of the 100 px high
        // image.
        f.box->setRange(ViewRange{0, 10, 0, 2});
        const QImage image = f.render();
        // A horizontal line across the middle, as thick as the pen, in the pen's colour.
        int thickness = 0;
        for (int y = 0; y < image.height(); ++y) {
            const QColor c = image.pixelColor(100, y);
            // Only fully covered rows are counted. A pen edge that falls between two rows leaves
            // them partly transparent, hence the tolerance of one pixel below.
            if (c.alpha() == 255) {
                ++thickness;
                QCOMPARE(c.rgb(), colour.rgb());
            }
        }
        QVERIFY2(std::abs(thickness - width) <= 1, qPrintable(QString::number(thickness)));
        // Changing the pen of a curve already drawn must show in the next render, not leave the
        // old picture in place.
        curve->setPen(QPen(Qt::green, width));
        QCOMPARE(f.render().pixelColor(100, 50).rgb(), QColor(Qt::green).rgb());
    }

    void appendedDataIsDrawnAndRanged() {
        Fixture f(QSizeF(200, 100));
        auto *curve = new PlotCurveItem();
        curve->setPen(QPen(Qt::red, 1));
        f.box->addItem(curve);
        for (int i = 0; i < 1000; ++i)
            curve->appendData(i, std::sin(i / 50.0));
        const QImage before = f.render();
        // Read after render(), whose flush has brought the automatic range up to date with the
        // appended points. The sine runs through about 20 radians, so it comes within 0.01 of both
        // 1 and -1.
        const auto range = f.box->viewRange();
        QVERIFY(range.xMin <= 0 && range.xMax >= 999);
        QVERIFY(range.yMin <= -0.99 && range.yMax >= 0.99);
        // Lies far outside the current range in both directions, so the view has to widen and the
        // points already drawn have to move.
        curve->appendData(2000, 5);
        const QImage after = f.render();
        QVERIFY(f.box->viewRange().xMax >= 2000);
        QVERIFY(f.box->viewRange().yMax >= 5);
        QVERIFY(before != after);
    }
};

QTEST_MAIN(tst_CurveDecimation)
#include "tst_CurveDecimation.moc"
