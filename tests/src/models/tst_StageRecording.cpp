// StageRecording fed by hand through its session's signals, as the loop would feed it.

#include "models/RecordingJournalFile.h"
#include "models/RecordingJournalStore.h"
#include "models/StageRecording.h"
#include "models/StageSession.h"
#include "util/SteadyWallClock.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>

// No loop runs here: each test emits the session's signals itself and reads the result on the next
// line. That works only while StageRecording handles them synchronously, inside the emit.
class TestStageRecording : public QObject {
    Q_OBJECT

  private slots:
    void init();
    void cleanup();
    void readingJoinsTheStatusKnownBeforeIt();
    void journalNamesTheStageAndStartsAtTheFirstReading();
    void saveWritesEveryReadingAndMarksTheJournal();
    void unsavedRecordingIsLeftForTheWindow();
    void stoppedRecordingTakesNoMore();

  private:
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<QThreadPool> m_pool;
    std::unique_ptr<StageSession> m_session;
    std::unique_ptr<RecordingJournalStore> m_store;
};

void TestStageRecording::init() {
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_pool = std::make_unique<QThreadPool>();
    m_session = std::make_unique<StageSession>(m_pool.get());
    m_store =
        std::make_unique<RecordingJournalStore>(m_dir->filePath(QStringLiteral("journal")), m_pool.get());
}

// Reset in the reverse order of init(). Store and session were both given the raw pool pointer, so
// they go before it. The pool waits for its tasks when destroyed, so the directory goes last, once
// nothing can still write to it.
void TestStageRecording::cleanup() {
    m_store.reset();
    m_session.reset();
    m_pool.reset();
    m_dir.reset();
}

void TestStageRecording::readingJoinsTheStatusKnownBeforeIt() {
    StageRecording recording(m_session.get(), m_store.get());
    QSignalSpy readings(&recording, &StageRecording::reading);
    // One pass of the loop emits the temperature before the status of the same report.
    emit m_session->temperature(20.0);
    emit m_session->status(2);
    emit m_session->temperature(21.0);
    emit m_session->status(-1);  // no status: the curve's stays
    emit m_session->temperature(22.0);
    emit m_session->status(1);
    emit m_session->temperature(23.0);
    QCOMPARE(readings.size(), 4);
    // Argument 2 of reading() is the status, argument 0 the elapsed time in seconds.
    const QList<int> statuses{readings[0][2].toInt(), readings[1][2].toInt(), readings[2][2].toInt(),
                              readings[3][2].toInt()};
    // Traced: 20.0 comes before any status and gets 0; status 2 goes to 21.0; -1 is ignored, so
    // 22.0 keeps 2; status 1 goes to 23.0.
    QCOMPARE(statuses, (QList<int>{0, 2, 2, 1}));
    // With no start time set, the first reading is the origin and lies at exactly 0.
    QCOMPARE(readings[0][0].toDouble(), 0.0);
    QVERIFY(readings[3][0].toDouble() >= readings[0][0].toDouble());
}

void TestStageRecording::journalNamesTheStageAndStartsAtTheFirstReading() {
    // Five seconds back, so that times counted from this start (5 or more) can't be mistaken for
    // times counted from the first reading (0).
    const double start = SteadyWallClock::now() - 5.0;
    QString path;
    {
        // The inner scope destroys the recording before its journal is read; closed_cleanly is
        // checked on what the destructor left behind.
        StageRecording recording(m_session.get(), m_store.get());
        recording.setStage(QStringLiteral("HX-PS-100"), 21034);
        recording.setStartTime(start);
        // The journal gets its path with the first reading, not with the stage or the start time.
        QVERIFY(recording.journalPath().isEmpty());
        emit m_session->temperature(25.0);
        path = recording.journalPath();
        QVERIFY(path.startsWith(m_store->directory()));
        emit m_session->temperature(25.5);
    }
    const RecordingJournalFile::Contents contents = RecordingJournalFile::read(path);
    QCOMPARE(contents.header.product_id, QStringLiteral("HX-PS-100"));
    QCOMPARE(contents.header.serial_no, 21034);
    QCOMPARE(contents.header.start_time, start);
    QCOMPARE(contents.count, std::size_t(2));
    // Seconds from the given start, not from the first reading.
    QVERIFY(contents.elapsed[0] >= 5.0);
    QCOMPARE(contents.temperature[1], 25.5);
    QVERIFY(contents.closed_cleanly);
}

void TestStageRecording::saveWritesEveryReadingAndMarksTheJournal() {
    const QString file = m_dir->filePath(QStringLiteral("run.csv"));
    QString path;
    {
        StageRecording recording(m_session.get(), m_store.get());
        // Readings run from 20.0 to 29.9: the last has i = 99, which gives 20.0 + 9.9.
        for (int i = 0; i < 100; ++i)
            emit m_session->temperature(20.0 + i / 10.0);
        QSignalSpy saved(&recording, &StageRecording::saved);
        // True means only that the save has begun. The outcome comes later through saved(), which
        // needs the event loop that QTRY_COMPARE runs.
        QVERIFY(recording.save(file, m_pool.get()));
        // One save at a time.
        QVERIFY(!recording.save(file, m_pool.get()));
        QTRY_COMPARE(saved.size(), 1);
        QCOMPARE(saved[0][0].value<RecordingExport::Outcome>(), RecordingExport::Outcome::Saved);
        QCOMPARE(saved[0][2].toString(), file);
        path = recording.journalPath();
        recording.close();
    }
    QFile csv(file);
    QVERIFY(csv.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = csv.readAll().trimmed().split('\n');
    // One header line and 100 readings, so the last reading is lines[100].
    QCOMPARE(lines.size(), 101);
    QCOMPARE(lines[0].trimmed(), QByteArray("Time (s),Temperature (°C)"));
    // The time column depends on the run, so only the temperature at the end of the line is
    // compared.
    QVERIFY(lines[100].trimmed().endsWith(",29.9"));
    QVERIFY(RecordingJournalFile::read(path).saved);
}

void TestStageRecording::unsavedRecordingIsLeftForTheWindow() {
    QString path;
    {
        // Destroyed without save(); a single reading is enough for the scan to offer the journal
        // as a candidate.
        StageRecording recording(m_session.get(), m_store.get());
        emit m_session->temperature(25.0);
        path = recording.journalPath();
    }
    const RecordingJournalStore::ScanResult scan =
        RecordingJournalStore::scan(m_store->directory(), {path}, RecordingJournalStore::MAX_AGE_SECONDS,
                                    RecordingJournalStore::MAX_TOTAL_BYTES);
    QCOMPARE(scan.candidates.size(), std::size_t(1));
    QCOMPARE(scan.candidates[0].readings, 1);
}

void TestStageRecording::stoppedRecordingTakesNoMore() {
    StageRecording recording(m_session.get(), m_store.get());
    emit m_session->temperature(25.0);
    // The session lives on and still emits; the recording must ignore 26.0, so the count stays at
    // 1.
    recording.stop();
    emit m_session->temperature(26.0);
    QCOMPARE(recording.readings(), 1);
}

QTEST_GUILESS_MAIN(TestStageRecording)
#include "tst_StageRecording.moc"
