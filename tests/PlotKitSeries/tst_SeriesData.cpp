/*
 * Exercises SeriesData from the outside: points go in through append, and its range, search and
 * visiting calls are compared with plain vectors or hand-worked values. Index ranges are
 * half-open, so the end is one past the last point. The tests build their own series and share no
 * state, while the data slots feed rows to the slot of the same name.
 */
#include <QtTest>
#include <algorithm>
#include <cmath>
#include <random>

#include "PlotKitSeries/SeriesData.h"

using namespace PlotKit;

class tst_SeriesData : public QObject {
    Q_OBJECT
  private slots:
    // The pyramid's extremes must equal a scan over any range, across chunk and block edges.
    void rangesMatchScan() {
        SeriesData s;
        std::vector<double> xs, ys;
        std::mt19937 rng(11);
        std::normal_distribution<double> d(0, 1);
        // Three full chunks and a partial fourth, so ranges can cross chunk edges and end inside
        // an unfilled chunk.
        const std::size_t n = 3 * SeriesData::CHUNK_SIZE + 517;
        double x = 0;
        for (std::size_t i = 0; i < n; ++i) {
            // Adding absolute values keeps x from ever falling, which the xSorted check and the
            // first-and-last x expectations below rely on.
            x += std::abs(d(rng));
            xs.push_back(x);
            ys.push_back(d(rng) * 10);
            s.append(xs.back(), ys.back());
        }
        QCOMPARE(s.size(), n);
        QVERIFY(s.xSorted());
        std::uniform_int_distribution<std::size_t> pick(0, n);
        // Fixed edges come before the random picks: {63, 65} straddles index 64, {n - 1, n} holds
        // just the last point and {5, 5} is empty.
        std::vector<std::pair<std::size_t, std::size_t>> ranges = {
            {0, n}, {0, 1}, {63, 65}, {64, 4096 * 64}, {8191, 8193}, {n - 1, n}, {5, 5}};
        for (int k = 0; k < 300; ++k) {
            std::size_t a = pick(rng), b = pick(rng);
            ranges.emplace_back(std::min(a, b), std::max(a, b));
        }
        for (auto [a, b] : ranges) {
            const auto mm = s.yRange(a, b);
            // yRange gets the raw end, which may lie past the data, while the scan needs it cut to
            // n.
            const std::size_t e = std::min(b, n);
            // An empty range has to be handled here, because minmax_element would return the end
            // iterator and it must not be dereferenced.
            if (a >= e) {
                QVERIFY(mm.isEmpty());
                continue;
            }
            const auto [lo, hi] = std::minmax_element(ys.begin() + long(a), ys.begin() + long(e));
            QCOMPARE(mm.min, *lo);
            QCOMPARE(mm.max, *hi);
            QCOMPARE(s.xRange(a, e).min, xs[a]);
            QCOMPARE(s.xRange(a, e).max, xs[e - 1]);
        }
    }

    void unsortedXUsesPyramid() {
        SeriesData s;
        // The end points 5 and 4 are not the extremes -3 and 9, so reading the first and last x
        // would give wrong answers.
        const double xs[] = {5, 1, 9, -3, 4};
        for (double x : xs)
            s.append(x, x * 2);
        QVERIFY(!s.xSorted());
        QCOMPARE(s.xRange(0, 5).min, -3.0);
        QCOMPARE(s.xRange(0, 5).max, 9.0);
        QCOMPARE(s.xRange(0, 2).min, 1.0);
        QCOMPARE(s.yRange(1, 3).max, 18.0);
    }

    void nanIsIgnoredInRanges() {
        SeriesData s;
        s.append(0, 1);
        s.append(1, std::nan(""));
        s.append(2, -1);
        QCOMPARE(s.yRange(0, 3).min, -1.0);
        QCOMPARE(s.yRange(0, 3).max, 1.0);
        // The range holds just the NaN, so nothing is left to set a minimum or maximum.
        QVERIFY(s.yRange(1, 2).isEmpty());
    }

    void boundsSearch_data() {
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("lower");
        QTest::addColumn<int>("upper");
        // x = 0, 1, 1, 1, 2, 3
        QTest::newRow("before all") << -1.0 << 0 << 0;
        // Lower is the first index whose x is not below the value, upper the first whose x is
        // above it: the 1.0 run fills indices 1 to 3, giving 1 and 4.
        QTest::newRow("equal run") << 1.0 << 1 << 4;
        QTest::newRow("between") << 2.5 << 5 << 5;
        QTest::newRow("after all") << 9.0 << 6 << 6;
    }
    void boundsSearch() {
        QFETCH(double, value);
        QFETCH(int, lower);
        QFETCH(int, upper);
        SeriesData s;
        for (double x : {0.0, 1.0, 1.0, 1.0, 2.0, 3.0})
            s.append(x, 0);
        QCOMPARE(int(s.lowerBound(value, 0, s.size())), lower);
        QCOMPARE(int(s.upperBound(value, 0, s.size())), upper);
    }

    void clearEmptiesEverything() {
        SeriesData s;
        s.append(1, 1);
        // An x below the previous one makes the series unsorted, so clear must also restore the
        // sorted state.
        s.append(0, 2);
        s.clear();
        QCOMPARE(s.size(), std::size_t(0));
        QVERIFY(s.xSorted());
        QVERIFY(s.yRange(0, 10).isEmpty());
        s.append(3, 4);
        QCOMPARE(s.y(0), 4.0);
    }

    // Visiting must hand out every point once, in order, with the last chunk cut at the size.
    void chunkVisitCoversEveryPointInOrder_data() {
        QTest::addColumn<int>("points");
        QTest::newRow("empty") << 0;
        QTest::newRow("one") << 1;
        QTest::newRow("exactly one chunk") << int(SeriesData::CHUNK_SIZE);
        QTest::newRow("chunks and a ragged end") << int(2 * SeriesData::CHUNK_SIZE + 3);
    }

    void chunkVisitCoversEveryPointInOrder() {
        QFETCH(int, points);
        SeriesData s;
        for (int i = 0; i < points; ++i)
            s.append(i * 0.5, -i);
        QCOMPARE(s.hasData(), points > 0);
        QCOMPARE(s.pointCount(), std::size_t(points));
        std::vector<double> xs, ys;
        int calls = 0;
        s.visitChunks([&](const double *x, const double *y, std::size_t count) {
            ++calls;
            QVERIFY(count > 0 && count <= SeriesData::CHUNK_SIZE);
            xs.insert(xs.end(), x, x + count);
            ys.insert(ys.end(), y, y + count);
        });
        // Division rounded up: no points give 0 calls, one full chunk gives 1, and two chunks plus
        // 3 points give 3.
        QCOMPARE(calls, int((std::size_t(points) + SeriesData::CHUNK_SIZE - 1) / SeriesData::CHUNK_SIZE));
        QCOMPARE(xs, s.xValues(0, s.size()));
        QCOMPARE(ys, s.yValues(0, s.size()));
    }
};

QTEST_GUILESS_MAIN(tst_SeriesData)
#include "tst_SeriesData.moc"
