/*
 * Saves generated rows to a CSV file in a temporary directory through a thread pool, then checks
 * the outcome and what is on disk. The writer runs on a pool thread and asks the owner's thread
 * for blocks of rows, so a test that expects the save to end must process events, which the QTRY
 * macros do while they wait. The first rows may come from a second source called on the writer's
 * thread instead. Other tests cancel a save, destroy it before its writer has started or point it
 * at a path that cannot be opened.
 */
#include "Foundation/ErrorKinds.h"
#include "models/RecordingExport.h"

#include <QFile>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QThreadPool>

#include <memory>

// The signal spies keep arguments as QVariant, and the tests read the outcome back with
// value<Outcome>().
Q_DECLARE_METATYPE(RecordingExport::Outcome)

class TestRecordingExport : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase();
    void savesEveryRowInBlocks();
    void writerSourceCopiesTheFirstRows();
    void cancelKeepsTheOldFile();
    void cancelAndWaitWithoutEventsReleasesTheWriter();
    void notYetStartedIsTakenBack();
    void failureIsReported();

  private:
    // Row n gets time n and temperature 20 + n % 10, so a line can be predicted from its index
    // alone: row 13 is 13.0,23.0. The counter, if given, must outlive the save that holds this
    // source.
    static RecordingExport::BlockSource counting(std::size_t *calls = nullptr) {
        return [calls](std::size_t begin, std::span<double> times, std::span<double> temperatures) {
            if (calls)
                ++*calls;
            for (std::size_t i = 0; i < times.size(); ++i) {
                times[i] = double(begin + i);
                temperatures[i] = 20.0 + double((begin + i) % 10);
            }
        };
    }
    static QStringList header() { return {QStringLiteral("Time (s)"), QStringLiteral("Temperature (°C)")}; }
    // A file that cannot be opened gives the same empty result as an empty one, so a test for
    // absence needs QFile::exists.
    static QByteArray contents(const QString &path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QThreadPool m_pool;
};

void TestRecordingExport::initTestCase() {
    qRegisterMetaType<RecordingExport::Outcome>();
    m_pool.setMaxThreadCount(2);
}

void TestRecordingExport::savesEveryRowInBlocks() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("data.csv"));
    // Two full blocks and a short one of 7 rows, hence the three calls expected below.
    const qint64 rows = qint64(RecordingExport::BLOCK) * 2 + 7;
    std::size_t calls = 0;
    RecordingExport save(path, header(), rows, counting(&calls));
    QSignalSpy finished(&save, &RecordingExport::finished);
    save.start(&m_pool);
    QVERIFY(save.isRunning());
    // Processes events while waiting; without them neither the requests for blocks nor the
    // finished signal would reach this thread.
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 30000);
    QCOMPARE(finished.first().first().value<RecordingExport::Outcome>(), RecordingExport::Outcome::Saved);
    QVERIFY(!save.isRunning());
    QCOMPARE(calls, std::size_t(3));
    QCOMPARE(save.rowsWritten(), rows);
    const QList<QByteArray> lines = contents(path).split('\n');
    // Header, the rows, and the empty piece after the last line ending.
    QCOMPARE(lines.size(), rows + 2);
    QCOMPARE(lines.at(1).trimmed(), QByteArray("0.0,20.0"));
    QCOMPARE(lines.at(rows).trimmed(),
             QByteArray::number(rows - 1) + ".0," + QByteArray::number(20 + (rows - 1) % 10) + ".0");
}

// Rows read from a file on the writer's thread and the rest from the owner make one file in order.
void TestRecordingExport::writerSourceCopiesTheFirstRows() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("data.csv"));
    const qint64 rows = qint64(RecordingExport::BLOCK) + 50;
    // The change of source falls inside the second block, leaving the owner the last 30 rows, from
    // BLOCK + 20 to BLOCK + 49.
    const std::size_t fromWriter = RecordingExport::BLOCK + 20;
    std::size_t ownerCalls = 0;
    std::size_t ownerFirst = 0;
    RecordingExport save(path, header(), rows,
                         [&](std::size_t begin, std::span<double> times, std::span<double> temperatures) {
                             // Only the first call's start is kept: it shows that the owner is not
                             // asked for rows the writer already has.
                             if (ownerCalls++ == 0)
                                 ownerFirst = begin;
                             counting()(begin, times, temperatures);
                         });
    QThread *writerThread = nullptr;
    save.setWriterSource(fromWriter, [&writerThread](std::size_t begin, std::span<double> times,
                                                     std::span<double> temperatures) {
        writerThread = QThread::currentThread();
        counting()(begin, times, temperatures);
    });
    QSignalSpy finished(&save, &RecordingExport::finished);
    save.start(&m_pool);
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 30000);
    QCOMPARE(finished.first().first().value<RecordingExport::Outcome>(), RecordingExport::Outcome::Saved);
    // The pointer is only compared, to show that this source ran off the owner's thread.
    QVERIFY(writerThread && writerThread != QThread::currentThread());
    QCOMPARE(ownerCalls, std::size_t(1));
    QCOMPARE(ownerFirst, fromWriter);
    const QList<QByteArray> lines = contents(path).split('\n');
    QCOMPARE(lines.size(), rows + 2);
    // Looks at both sides of the change of source, where a row could be lost or doubled, and at
    // both ends of the file.
    for (qint64 row : {qint64(0), qint64(fromWriter) - 1, qint64(fromWriter), rows - 1})
        QCOMPARE(lines.at(row + 1).trimmed(),
                 QByteArray::number(row) + ".0," + QByteArray::number(20 + row % 10) + ".0");
}

void TestRecordingExport::cancelKeepsTheOldFile() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("data.csv"));
    {
        // The inner scope closes the file, so its text is on disk before the save begins.
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("old\n");
    }
    // Ten million rows are far too many to be written before the cancel that follows the start.
    RecordingExport save(path, header(), 10'000'000, counting());
    QSignalSpy finished(&save, &RecordingExport::finished);
    save.start(&m_pool);
    save.cancel();
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 30000);
    QCOMPARE(finished.first().first().value<RecordingExport::Outcome>(), RecordingExport::Outcome::Cancelled);
    QCOMPARE(contents(path), QByteArray("old\n"));
}

// A window closing during a save does not run its event loop any more: the writer, waiting for a
// block from this thread, must be released and joined all the same.
void TestRecordingExport::cancelAndWaitWithoutEventsReleasesTheWriter() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("data.csv"));
    // Held by pointer so that the test can destroy the save before any event is processed.
    auto save = std::make_unique<RecordingExport>(path, header(), 10'000'000, counting());
    QSignalSpy finished(save.get(), &RecordingExport::finished);
    save->start(&m_pool);
    // The writer asks for its first block and waits; no event is processed here.
    QThread::msleep(100);
    save->cancelAndWait();
    QVERIFY(!save->isRunning());
    save.reset();
    // Shows that the writer has really left the pool thread, not just that the save says it is no
    // longer running.
    QVERIFY(m_pool.waitForDone(5000));
    // Gives a late signal the chance to arrive; after cancelAndWait none may.
    QCoreApplication::processEvents();
    QCOMPARE(finished.count(), 0);
    QVERIFY(!QFile::exists(path));
}

void TestRecordingExport::notYetStartedIsTakenBack() {
    QThreadPool busy;
    busy.setMaxThreadCount(1);
    QSemaphore release;
    // Takes the pool's only thread until the semaphore is released, so the save below stays
    // queued.
    busy.start([&release] { release.acquire(); });
    QTemporaryDir dir;
    {
        RecordingExport save(dir.filePath(QStringLiteral("data.csv")), header(), 100, counting());
        save.start(&busy);
        // Must return without waiting for the writer to run: the thread is freed only after this
        // block, so such a wait would never end.
        save.cancelAndWait();
        QVERIFY(!save.isRunning());
    }
    release.release();
    // The task uses the semaphore, which is destroyed before the pool, so the task has to end here
    // first.
    QVERIFY(busy.waitForDone(5000));
}

void TestRecordingExport::failureIsReported() {
    QTemporaryDir dir;
    // The directory "missing" is never created, so the file cannot be opened for writing.
    const QString path = dir.filePath(QStringLiteral("missing/data.csv"));
    RecordingExport save(path, header(), 10, counting());
    QSignalSpy finished(&save, &RecordingExport::finished);
    save.start(&m_pool);
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 30000);
    QCOMPARE(finished.first().first().value<RecordingExport::Outcome>(), RecordingExport::Outcome::Failed);
    // The signal's second argument carries the error, here one of the operating system kind.
    QVERIFY(finished.first().at(1).value<ErrorRecord>().is<OSError>());
}

QTEST_GUILESS_MAIN(TestRecordingExport)
#include "tst_RecordingExport.moc"
