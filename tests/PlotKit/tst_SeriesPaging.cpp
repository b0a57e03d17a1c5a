/*
 * Checks how SeriesData lets go of old chunks of points and gets them back from a ChunkSource.
 * CopySource stands for the storage: it notes each requested chunk and delivers only when answer()
 * is called, so a test can look at the series while chunks are dropped, pending or returned.
 * Recording fills a series and its source with the same points, dropping chunks as it grows. The
 * last test follows the same path through a ViewBox and a PlotCurveItem, where painting makes the
 * request.
 */
#include <QGraphicsScene>
#include <QImage>
#include <QPainter>
#include <QTimer>
#include <QtTest>
#include <algorithm>
#include <cmath>
#include <memory>
#include <random>

#include "PlotKit/PlotCurveItem.h"
#include "PlotKit/ViewBox.h"
#include "PlotKitSeries/ChunkSource.h"
#include "PlotKitSeries/SeriesData.h"

using namespace PlotKit;

namespace {

constexpr std::size_t CHUNK = SeriesData::CHUNK_SIZE;

// Keeps a copy of every point, as a journal would, and answers requests when told to.
class CopySource : public ChunkSource {
  public:
    std::vector<double> xs, ys;
    // Points below this index can be given back. A test holds it behind the series to act as a
    // writer that lags.
    std::size_t readable = 0;
    std::vector<std::size_t> asked;
    // Weak, so that the source does not keep alive the series it answers.
    std::weak_ptr<SeriesData> series;
    bool corrupt = false;

    std::size_t available() const override { return readable; }
    void request(std::size_t chunk) override { asked.push_back(chunk); }

    // Hands back every chunk asked for so far.
    void answer() {
        // The series must still exist at this point; the locked pointer is used without a check.
        auto target = series.lock();
        // Empties the list before delivering, so a request made while a chunk is being loaded
        // lands in the fresh list and does not disturb the loop.
        const std::vector<std::size_t> now = std::exchange(asked, {});
        for (std::size_t k : now) {
            // Works on a copy, so that corrupting a value leaves the reference points intact. Only
            // full chunks can be served, because the range runs to (k + 1) * CHUNK.
            std::vector<double> y(ys.begin() + long(k * CHUNK), ys.begin() + long((k + 1) * CHUNK));
            if (corrupt)
                y[17] += 1000.0;
            target->chunkLoaded(k, xs.data() + k * CHUNK, y.data(), CHUNK);
        }
    }
};

struct Recording {
    std::shared_ptr<SeriesData> series = std::make_shared<SeriesData>();
    std::shared_ptr<CopySource> source = std::make_shared<CopySource>();

    // `chunks` full chunks and `extra` points, with the source able to give back everything written.
    Recording(std::size_t chunks, std::size_t extra, std::size_t resident, std::size_t cached) {
        source->series = series;
        // The source is attached before the first point, so chunks are dropped while the series
        // grows, as in a live recording.
        series->setChunkSource(source, resident, cached);
        // The fixed seed repeats the same random walk on each run.
        std::mt19937 rng(5);
        std::normal_distribution<double> step(0.0, 1.0);
        double y = 20.0;
        for (std::size_t i = 0; i < chunks * CHUNK + extra; ++i) {
            y += step(rng);
            source->xs.push_back(double(i) * 0.005);
            source->ys.push_back(y);
            // Raised before the append, so that if the append drops chunks, the source already
            // counts this point as readable.
            source->readable = i + 1;
            series->append(source->xs.back(), y);
        }
    }
};

}  // namespace

class tst_SeriesPaging : public QObject {
    Q_OBJECT
  private:
    static QImage render(QGraphicsScene &scene, ViewBox *box) {
        // Pending range and item changes have to be applied first, or the image would show the
        // previous state.
        box->flushPendingUpdates();
        QImage image(box->size().toSize(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter p(&image);
        // Maps the box's own rectangle onto the image one to one, so that images of two scenes can
        // be compared pixel by pixel.
        scene.render(&p, QRectF(QPointF(0, 0), box->size()), box->geometry());
        return image;
    }

  private slots:
    void withoutSourceEverythingStays() {
        SeriesData s;
        for (std::size_t i = 0; i < 5 * CHUNK; ++i)
            s.append(double(i), double(i % 7));
        // Even an explicit request to drop must do nothing here, since without a source the points
        // would be lost for good.
        s.dropOldChunks();
        QVERIFY(!s.hasDroppedChunks());
        QVERIFY(s.ensureResident(0, s.size()));
        for (std::size_t k = 0; k < s.chunkCount(); ++k)
            QVERIFY(s.isChunkResident(k));
    }

    // Only chunks the source can give back go, and the most recent stay.
    void dropsOnlyWhatCanComeBack() {
        Recording r(6, 100, 2, 4);
        // Seven chunks, two most recent kept.
        QCOMPARE(r.series->droppedChunks(), std::size_t(5));
        for (std::size_t k = 0; k < 5; ++k)
            QVERIFY(!r.series->isChunkResident(k));
        QVERIFY(r.series->isChunkResident(5) && r.series->isChunkResident(6));
        // The limit is the size of four full chunks of x and y, while the points written fill more
        // than six. Dropping must therefore really free memory, summary included.
        QVERIFY(r.series->memoryBytes() < 4 * 2 * CHUNK * sizeof(double));
        // A visit hands out dropped chunks as their estimates, whose first x is exact.
        std::size_t visited = 0;
        // visited is the index of the first point in the chunk at hand. The first and last x are
        // compared with the source at that offset, and the total shows that no stretch is skipped
        // or repeated.
        r.series->visitChunks([&](const double *xs, const double *, std::size_t count) {
            QCOMPARE(xs[0], r.source->xs[visited]);
            QCOMPARE(xs[count - 1], r.source->xs[visited + count - 1]);
            visited += count;
        });
        QCOMPARE(visited, r.series->size());

        auto series = std::make_shared<SeriesData>();
        auto source = std::make_shared<CopySource>();
        series->setChunkSource(source, 1, 4);
        for (std::size_t i = 0; i < 5 * CHUNK; ++i) {
            source->readable = std::min<std::size_t>(i + 1, 2 * CHUNK);  // the writer fell behind
            series->append(double(i), 1.0);
        }
        // Keeping one recent chunk would allow chunks 0 to 3 to go, but the source can give back
        // only 0 and 1.
        QCOMPARE(series->droppedChunks(), std::size_t(2));
        QVERIFY(series->isChunkResident(2));
        source->readable = 5 * CHUNK;
        // With the writer caught up, chunks 2 and 3 can go as well. Chunk 4 stays as the most
        // recent, which makes four dropped.
        series->dropOldChunks();
        QCOMPARE(series->droppedChunks(), std::size_t(4));
    }

    void pointsReadBackEqualPointsWritten() {
        Recording r(6, 100, 2, 4);
        const SeriesData &s = *r.series;
        // The range starts and ends 10 points inside chunks 1 and 2, so both are needed. The call
        // returns false at once and leaves the requests with the source.
        QVERIFY(!r.series->ensureResident(CHUNK + 10, 3 * CHUNK - 10));
        // The order of the requests is not part of the contract, so they are sorted before
        // comparing.
        std::sort(r.source->asked.begin(), r.source->asked.end());
        QCOMPARE(r.source->asked, (std::vector<std::size_t>{1, 2}));
        QVERIFY(r.series->isChunkPending(1));
        // Asking again while they are on their way asks for nothing more.
        QVERIFY(!r.series->ensureResident(CHUNK, 2 * CHUNK));
        QCOMPARE(r.source->asked.size(), std::size_t(2));
        const auto generation = s.pageGeneration();
        r.source->answer();
        // The generation has to change when points arrive, so that whoever compares it can tell
        // that earlier results are out of date.
        QVERIFY(s.pageGeneration() != generation);
        QVERIFY(r.series->ensureResident(CHUNK + 10, 3 * CHUNK - 10));
        // Covers both chunks in full, including the 10 points at either end that were outside the
        // requested range, because whole chunks are loaded.
        for (std::size_t i = CHUNK; i < 3 * CHUNK; ++i) {
            QCOMPARE(s.x(i), r.source->xs[i]);
            QCOMPARE(s.y(i), r.source->ys[i]);
        }
    }

    // The summary answers for dropped points: exact over whole summary blocks, never narrower than
    // the points themselves anywhere; sorted x still finds the right block.
    void summaryOfDroppedRange() {
        Recording r(6, 100, 2, 4);
        const SeriesData &s = *r.series;
        const auto &ys = r.source->ys;
        const std::size_t n = s.size();
        std::mt19937 rng(3);
        // n itself may be picked, because the larger index serves as an exclusive end.
        std::uniform_int_distribution<std::size_t> pick(0, n);
        for (int k = 0; k < 400; ++k) {
            std::size_t a = pick(rng), b = pick(rng);
            if (a > b)
                std::swap(a, b);
            if (a == b)
                continue;
            const auto [lo, hi] = std::minmax_element(ys.begin() + long(a), ys.begin() + long(b));
            const auto mm = s.yRange(a, b);
            QVERIFY(mm.min <= *lo && mm.max >= *hi);
            // Rounds the range outwards to whole summary blocks. With blocks of 64, the range 100
            // to 130 becomes 64 to 192.
            const std::size_t a64 = a & ~(SeriesData::FANOUT - 1), b64 = (b + 63) & ~(SeriesData::FANOUT - 1);
            const auto [wlo, whi] =
                std::minmax_element(ys.begin() + long(a64), ys.begin() + long(std::min(b64, n)));
            // The answer may be wider than the points asked for, but no wider than the blocks that
            // contain them.
            QVERIFY(mm.min >= *wlo && mm.max <= *whi);
            // The last block may be only partly filled, so its end is cut to the number of points.
            const auto aligned = s.yRange(a64, std::min(b64, n));
            QCOMPARE(aligned.min, *wlo);
            QCOMPARE(aligned.max, *whi);
            QCOMPARE(s.xRange(a64, std::min(b64, n)).min, r.source->xs[a64]);
        }
        const double probe = r.source->xs[2 * CHUNK + 700];
        const std::size_t found = s.lowerBound(probe, 0, n);
        // The probe lies in a dropped chunk, where the exact x values are gone, so only the block
        // is compared and not the index itself.
        QVERIFY(found / SeriesData::FANOUT == (2 * CHUNK + 700) / SeriesData::FANOUT);
    }

    void wrongPointsAreRefusedAndNotAskedAgain() {
        Recording r(4, 0, 1, 4);
        r.source->corrupt = true;
        QVERIFY(!r.series->ensureResident(0, CHUNK));
        r.source->answer();
        QVERIFY(!r.series->isChunkResident(0));
        // The refused chunk is still missing, but it must not be requested again, or each later
        // call would fetch the same bad data.
        QVERIFY(!r.series->ensureResident(0, CHUNK));
        QVERIFY(r.source->asked.empty());
    }

    // The least recently used chunk read back goes first; a range wider than the cache is left to
    // the summary.
    void cacheKeepsRecentlyUsed() {
        Recording r(8, 0, 1, 2);
        int arrivals = 0;
        for (std::size_t k : {0, 1}) {
            // The callback has to run once for each chunk that arrives, which gives two calls in
            // all.
            r.series->ensureResident(k * CHUNK, (k + 1) * CHUNK, [&] { ++arrivals; });
            r.source->answer();
        }
        QCOMPARE(arrivals, 2);
        QVERIFY(r.series->ensureResident(0, 1));  // chunk 0 used again
        // The cache holds two chunks, 0 and 1. Because 0 was touched last, loading 2 must push out
        // 1.
        r.series->ensureResident(2 * CHUNK, 3 * CHUNK);
        r.source->answer();
        QVERIFY(r.series->isChunkResident(0));
        QVERIFY(!r.series->isChunkResident(1));
        QVERIFY(r.series->isChunkResident(2));
        // This range needs chunks 3, 4 and 5, one more than the cache holds. Loading them would
        // only make them evict one another, so nothing is requested.
        QVERIFY(!r.series->ensureResident(3 * CHUNK, 6 * CHUNK));
        QVERIFY(r.source->asked.empty());
    }

    // A zoom into a dropped stretch draws the summary first and, once the chunk is back, exactly
    // what a series holding every point draws.
    void zoomPaintsRealPointsAfterReload() {
        Recording r(6, 100, 2, 4);
        // Has no source and so keeps each point in memory, which makes its drawing the reference.
        auto full = std::make_shared<SeriesData>();
        full->append(r.source->xs.data(), r.source->ys.data(), r.source->xs.size());

        auto draw = [&](const std::shared_ptr<SeriesData> &series, QGraphicsScene &scene, ViewBox *box) {
            scene.addItem(box);
            box->setGeometry(QRectF(0, 0, 400, 300));
            scene.setSceneRect(box->geometry());
            auto *curve = new PlotCurveItem();
            curve->setPen(QPen(Qt::red, 1));
            curve->setSeries(series);
            box->addItem(curve);
            box->flushPendingUpdates();
            // About 300 points in 400 pixels, inside chunk 1.
            const double x0 = r.source->xs[CHUNK + 2000], x1 = r.source->xs[CHUNK + 2300];
            // Both boxes take their y range from the full series, so they show the same view and
            // differ only in the points they can draw.
            const auto yr = full->yRange(CHUNK + 2000, CHUNK + 2300);
            box->setRange(ViewRange{x0, x1, yr.min - 1, yr.max + 1});
        };
        QGraphicsScene fullScene, pagedScene;
        auto *fullBox = new ViewBox(nullptr, false);
        auto *pagedBox = new ViewBox(nullptr, false);
        draw(full, fullScene, fullBox);
        draw(r.series, pagedScene, pagedBox);
        const QImage expected = render(fullScene, fullBox);
        const QImage summary = render(pagedScene, pagedBox);
        // If the summary already looked like the real points, the final comparison would pass
        // without any reload.
        QVERIFY(summary != expected);
        // Painting alone made this request, and only for the chunk in view.
        QCOMPARE(r.source->asked, std::vector<std::size_t>{1});
        // Delivered from the event loop, as from a source that reads in the background. The QTRY
        // macros below run that loop while they wait.
        QTimer::singleShot(0, this, [&] { r.source->answer(); });
        QTRY_VERIFY(r.series->isChunkResident(1));
        QTRY_COMPARE(render(pagedScene, pagedBox), expected);
    }
};

QTEST_MAIN(tst_SeriesPaging)
#include "tst_SeriesPaging.moc"
