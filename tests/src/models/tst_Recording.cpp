// The recording fed as the window and the runner feed it: through a session's signals and the feed,
// or by hand.

#include "models/Recording.h"

#include "Foundation/Error.h"
#include "models/RecordingFeed.h"
#include "models/RecordingJournalFile.h"
#include "models/RecordingJournalStore.h"
#include "models/StageSession.h"
#include "util/SteadyWallClock.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>

namespace {

// Time zero of the hand-written journals. The reopen tests set their clocks to START plus a few
// seconds, so an expected elapsed value is just that offset: START + 10.0 must read back as 10.0.
constexpr double START = 1765803622.0;  // 2025-12-15

using Stretches = QList<QList<int>>;  // {begin, end, status, joined}

// Flattens the stretches to plain integers so that one QCOMPARE checks bounds, status and join
// together. The end is exclusive: three readings in one status give {0, 3, 0, 0}.
Stretches stretchesOf(const Recording &recording) {
    Stretches result;
    for (std::size_t k = 0; k < recording.stretchCount(); ++k) {
        const Recording::Stretch s = recording.stretch(k);
        result.append({int(s.begin), int(s.end), s.status, s.joined ? 1 : 0});
    }
    return result;
}

}  // namespace

// Qt Test runs init() and cleanup() around each test function and each data row, so no row sees
// another's journal files, pool or session. Tests that read a journal back first destroy the
// recording or close its journal, because the file is only compared once its writing has ended.
class TestRecording : public QObject {
    Q_OBJECT

  private slots:
    void init();
    void cleanup();
    void stretches_data();
    void stretches();
    void readingJoinsTheStatusKnownBeforeIt();
    void journalNamesTheStageAndStartsAtTheFirstReading();
    void saveWritesEveryReadingAndMarksTheJournal();
    void unsavedRecordingIsLeftForTheWindow();
    void stoppedRecordingTakesNoMore();
    void clearLetsTheJournalGo();
    void reopenGoesOnAfterAGap();
    void reopenInBackground_data();
    void reopenInBackground();

  private:
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<QThreadPool> m_pool;
    std::unique_ptr<StageSession> m_session;
    std::unique_ptr<RecordingJournalStore> m_store;
};

void TestRecording::init() {
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_pool = std::make_unique<QThreadPool>();
    m_session = std::make_unique<StageSession>(m_pool.get());
    m_store =
        std::make_unique<RecordingJournalStore>(m_dir->filePath(QStringLiteral("journal")), m_pool.get());
}

// Takes the fixture down in reverse order of init(). The store and the session were built on the
// pool, so they go before it, and the wait lets running tasks finish before the directory they may
// write to is removed.
void TestRecording::cleanup() {
    m_store.reset();
    m_session.reset();
    m_pool->waitForDone();
    m_pool.reset();
    m_dir.reset();
}

// Events: a number is a reading, "s<n>" a status, "b" a break, "p"/"r" pause and resume.
void TestRecording::stretches_data() {
    QTest::addColumn<QStringList>("events");
    QTest::addColumn<Stretches>("expected");
    // A recording that was never given a status files its readings under 0.
    QTest::newRow("one status") << QStringList{"1", "2", "3"} << Stretches{{0, 3, 0, 0}};
    // The joined flag is 1 where only the status changed, so the line runs on from the reading
    // before. The first stretch has nothing before it and stays 0.
    QTest::newRow("a change joins at the last reading")
        << QStringList{"1", "s2", "2", "s1", "3"} << Stretches{{0, 1, 0, 0}, {1, 2, 2, 1}, {2, 3, 1, 1}};
    // Only the last status before a reading counts: s2 is replaced by s3 and leaves no empty
    // stretch behind.
    QTest::newRow("status before the first reading")
        << QStringList{"s2", "s3", "1", "2"} << Stretches{{0, 2, 3, 0}};
    QTest::newRow("no status (-1) and the same status change nothing")
        << QStringList{"1", "s-1", "2", "s0", "3"} << Stretches{{0, 3, 0, 0}};
    // A stretch is opened by a reading, not by a status. By the time reading 2 arrives the status
    // is 0 again, so both readings share one stretch.
    QTest::newRow("a change and back without a reading")
        << QStringList{"1", "s2", "s0", "2"} << Stretches{{0, 2, 0, 0}};
    QTest::newRow("a break starts a stretch that is not joined")
        << QStringList{"1", "b", "2", "3"} << Stretches{{0, 1, 0, 0}, {1, 3, 0, 0}};
    // The break wins over the status change: the new stretch takes status 2 but is not joined.
    QTest::newRow("a break and a change")
        << QStringList{"1", "b", "s2", "2"} << Stretches{{0, 1, 0, 0}, {1, 2, 2, 0}};
    // Readings 2 and 3 leave no index behind, so reading 4 becomes index 1. Status 3 is still
    // taken while paused, and a pause alone is no break, hence joined is 1.
    QTest::newRow("paused readings are dropped; a change while paused joins")
        << QStringList{"1", "p", "2", "s3", "3", "r", "4"} << Stretches{{0, 1, 0, 0}, {1, 2, 3, 1}};
    QTest::newRow("an unknown status keeps its code")
        << QStringList{"1", "s7", "2"} << Stretches{{0, 1, 0, 0}, {1, 2, 7, 1}};
}

// Plays the events of one row into a recording without pool, session or journal, on a clock that
// the test moves by hand.
void TestRecording::stretches() {
    QFETCH(QStringList, events);
    QFETCH(Stretches, expected);
    Recording recording;
    double now = 1000.0;
    recording.setClock([&now] { return now; });
    QSignalSpy added(&recording, &Recording::readingsAdded);
    int readings = 0;
    for (const QString &event : events) {
        if (event.startsWith(QLatin1Char('s')))
            recording.setStatus(event.mid(1).toInt());
        else if (event == QLatin1String("b"))
            recording.breakLine();
        else if (event == QLatin1String("p"))
            recording.setEnabled(false);
        else if (event == QLatin1String("r"))
            recording.setEnabled(true);
        else {
            recording.addTemperature(event.toDouble());
            // Counts only what the recording should keep: a reading sent while paused adds 0. The
            // clock moves on in both cases.
            readings += recording.isEnabled();
            now += 1.0;
        }
    }
    QCOMPARE(stretchesOf(recording), expected);
    QCOMPARE(int(recording.size()), readings);
    // The signal comes once for each kept reading and not at all for a dropped one.
    QCOMPARE(added.count(), readings);
    // Each reading reads back with the status of its stretch.
    for (const QList<int> &s : expected) {
        for (int i = s[0]; i < s[1]; ++i)
            QCOMPARE(recording.reading(std::size_t(i)).status, s[2]);
    }
}

// A reading takes the status known when it arrives, and a later status does not reach back. So
// 20.0 stays at 0 although status 2 follows at once, 21.0 and 22.0 get 2, and 23.0 gets 1.
void TestRecording::readingJoinsTheStatusKnownBeforeIt() {
    Recording recording(m_pool.get());
    RecordingFeed feed(m_session.get(), &recording);
    // One pass of the loop emits the temperature before the status of the same report.
    emit m_session->temperature(20.0);
    emit m_session->status(2);
    emit m_session->temperature(21.0);
    emit m_session->status(-1);  // no status: the curve's stays
    emit m_session->temperature(22.0);
    emit m_session->status(1);
    emit m_session->temperature(23.0);
    QCOMPARE(recording.size(), std::size_t(4));
    const QList<int> statuses{recording.reading(0).status, recording.reading(1).status,
                              recording.reading(2).status, recording.reading(3).status};
    QCOMPARE(statuses, (QList<int>{0, 2, 2, 1}));
    QCOMPARE(recording.reading(0).elapsed, 0.0);
    // The recording runs on its own clock here, so only the order of the times can be checked, not
    // their size.
    QVERIFY(recording.reading(3).elapsed >= recording.reading(0).elapsed);
}

void TestRecording::journalNamesTheStageAndStartsAtTheFirstReading() {
    // Five seconds in the past, so that time counted from the program's start can be told apart
    // from time counted from the first reading, which would begin at 0.
    const double start = SteadyWallClock::now() - 5.0;
    QString path;
    {
        Recording recording(m_pool.get());
        RecordingFeed feed(m_session.get(), &recording);
        recording.setJournalStore(m_store.get());
        recording.setStage(QStringLiteral("HX-PS-100"), 21034);
        QSignalSpy moved(&recording, &Recording::startTimeChanged);
        recording.startProgramAt(start);
        QCOMPARE(moved.count(), 1);
        // Neither the stage nor the program start creates a journal; the first reading does.
        QVERIFY(recording.journalPath().isEmpty());
        emit m_session->temperature(25.0);
        path = recording.journalPath();
        QVERIFY(path.startsWith(m_store->directory()));
        emit m_session->temperature(25.5);
    }
    // The recording went out of scope above, which closed its journal; that is why closed_cleanly
    // can be expected below without a call to closeJournal().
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

void TestRecording::saveWritesEveryReadingAndMarksTheJournal() {
    const QString file = m_dir->filePath(QStringLiteral("run.csv"));
    QString path;
    {
        Recording recording(m_pool.get());
        recording.setJournalStore(m_store.get());
        QVERIFY(!recording.save(file));  // nothing to save
        // Gives 20.0 up to 29.9, the value that the last CSV line must end with.
        for (int i = 0; i < 100; ++i)
            recording.addTemperature(20.0 + i / 10.0);
        QSignalSpy saved(&recording, &Recording::saved);
        QVERIFY(recording.save(file));
        // save() only starts the export; its outcome arrives through the saved signal once the
        // event loop runs.
        QVERIFY(recording.isSaving());
        // One save at a time.
        QVERIFY(!recording.save(file));
        QTRY_COMPARE(saved.size(), 1);
        QCOMPARE(saved[0][0].value<RecordingExport::Outcome>(), RecordingExport::Outcome::Saved);
        QCOMPARE(saved[0][2].toString(), file);
        QCOMPARE(recording.savedReadings(), 100);
        QCOMPARE(recording.unsavedReadings(), 0);
        recording.addTemperature(30.0);
        // One reading after the save makes the whole recording count as unsaved, 101 and not 1.
        QCOMPARE(recording.unsavedReadings(), 101);
        // Accepting the save clears the count without writing again: the CSV below still holds 100
        // readings, without the 30.0.
        recording.acceptSaved();
        QCOMPARE(recording.unsavedReadings(), 0);
        path = recording.journalPath();
        recording.closeJournal();
    }
    QFile csv(file);
    QVERIFY(csv.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = csv.readAll().trimmed().split('\n');
    // One header line and 100 readings. Trimming first drops the final newline, which would
    // otherwise add an empty line to the split.
    QCOMPARE(lines.size(), 101);
    QCOMPARE(lines[0].trimmed(), QByteArray("Time (s),Temperature (°C)"));
    QVERIFY(lines[100].trimmed().endsWith(",29.9"));
    QVERIFY(RecordingJournalFile::read(path).saved);
}

// Destroying a recording that was never saved keeps its journal on disk, and a scan of the store's
// directory then offers it with its one reading.
void TestRecording::unsavedRecordingIsLeftForTheWindow() {
    QString path;
    {
        Recording recording(m_pool.get());
        recording.setJournalStore(m_store.get());
        recording.addTemperature(25.0);
        path = recording.journalPath();
    }
    const RecordingJournalStore::ScanResult scan =
        RecordingJournalStore::scan(m_store->directory(), {path}, RecordingJournalStore::MAX_AGE_SECONDS,
                                    RecordingJournalStore::MAX_TOTAL_BYTES);
    QCOMPARE(scan.candidates.size(), std::size_t(1));
    QCOMPARE(scan.candidates[0].readings, 1);
}

// After stop() a reading is refused both through the feed and when added directly. The journal
// object can still be asked, and it counts only the one reading from before.
void TestRecording::stoppedRecordingTakesNoMore() {
    Recording recording(m_pool.get());
    recording.setJournalStore(m_store.get());
    RecordingFeed feed(m_session.get(), &recording);
    emit m_session->temperature(25.0);
    recording.stop();
    emit m_session->temperature(26.0);
    recording.addReading(1.0, 27.0);
    QCOMPARE(recording.size(), std::size_t(1));
    QCOMPARE(recording.journal()->appended(), 1u);
}

// The user lets the recording go: readings, time zero, status and journal go at once, and the next
// reading starts a new recording at time zero with a journal of its own.
void TestRecording::clearLetsTheJournalGo() {
    Recording recording(m_pool.get());
    recording.setJournalStore(m_store.get());
    double now = 2000.0;
    recording.setClock([&now] { return now; });
    // A status other than the default, so that the return to 0 after clear() shows.
    recording.setStatus(2);
    for (int i = 0; i < 5; ++i, now += 1.0)
        recording.addTemperature(20.0 + i);
    const QString first = recording.journalPath();
    // Watches the series without keeping it alive. It expires only if nothing holds on to the old
    // readings after clear().
    const std::weak_ptr<PlotKit::SeriesData> series = recording.series();
    QSignalSpy reset(&recording, &Recording::reset);
    recording.clear();
    QCOMPARE(reset.count(), 1);
    // A journal not yet opened is removed by its own writer, on the pool.
    QTRY_VERIFY(!QFile::exists(first));
    QVERIFY(recording.journalPath().isEmpty());
    QVERIFY(!recording.hasData());
    QVERIFY(!recording.startTime());
    QCOMPARE(recording.status(), 0);
    QCOMPARE(recording.stretchCount(), std::size_t(0));
    QVERIFY(series.expired());
    // The clock stands at 2005.0 by now, yet the elapsed time is 0.0: the first reading after
    // clear() sets a new time zero.
    recording.addTemperature(30.0);
    QCOMPARE(recording.reading(0).elapsed, 0.0);
    QCOMPARE(recording.reading(0).status, 0);
    QVERIFY(!recording.journalPath().isEmpty());
    // The new journal must have another path, since the old file is removed on the pool and a
    // shared name could take the new journal with it.
    QVERIFY(recording.journalPath() != first);
}

// A journal that a crash left behind is read back with its stretches; the recording goes on in the
// same journal after a gap, and the program it played is handed back.
void TestRecording::reopenGoesOnAfterAGap() {
    const QString path = m_store->newJournalPath(START);
    {
        RecordingJournalFile::Header header;
        header.start_time = START;
        RecordingJournal journal(path, header);
        // Read back, these give the stretches {0, 1} in status 0, {1, 3} in status 2 and {3, 4} in
        // status 1.
        const int statuses[] = {0, 2, 2, 1};
        for (int i = 0; i < 4; ++i)
            journal.append(double(i), 20.0 + i, statuses[i]);
        journal.close(false);
    }
    Recording recording(m_pool.get());
    recording.setJournalStore(m_store.get());
    // Ten seconds after the journal's start. Time zero comes from the journal, so the next reading
    // lands at 10.0 and not at 0.0.
    double now = START + 10.0;
    recording.setClock([&now] { return now; });
    QSignalSpy reset(&recording, &Recording::reset);
    const Recording::Reopened reopened = recording.reopen(path);
    QVERIFY(reset.count() >= 1);
    QCOMPARE(reopened.readings, 4);
    QCOMPARE(reopened.skipped, std::size_t(0));
    QCOMPARE(reopened.header.start_time, START);
    QVERIFY(!reopened.program);
    QCOMPARE(recording.startTime(), std::optional<double>(START));
    QCOMPARE(stretchesOf(recording), (Stretches{{0, 1, 0, 0}, {1, 3, 2, 1}, {3, 4, 1, 1}}));
    QCOMPARE(recording.journalPath(), path);
    recording.addTemperature(30.0);
    QCOMPARE(recording.reading(4).elapsed, 10.0);
    // The new reading keeps status 1, the last one in the journal, but starts a stretch of its own
    // that is not joined.
    QCOMPARE(stretchesOf(recording).last(), (QList<int>{4, 5, 1, 0}));
    recording.closeJournal();
    const RecordingJournalFile::Contents contents = RecordingJournalFile::read(path);
    QCOMPARE(contents.count, std::size_t(5));
    // A gap is stored as the index of the first reading after it: four recovered readings, so 4.
    QCOMPARE(contents.gaps, std::vector<std::size_t>{4});

    // Opened again, the gap stays a gap.
    Recording again(m_pool.get());
    again.reopen(path);
    QCOMPARE(stretchesOf(again).last(), (QList<int>{4, 5, 1, 0}));
    again.closeJournal();

    // A journal that cannot be read leaves the recording as it was.
    Recording other(m_pool.get());
    other.addTemperature(1.0);
    // reopen() reports an unreadable journal by throwing, and the reading already held must
    // survive that.
    QVERIFY_THROWS_EXCEPTION(Error, other.reopen(m_dir->filePath(QStringLiteral("missing.qvjournal"))));
    QCOMPARE(other.size(), std::size_t(1));
}

// Read on the pool, a journal lands in one step; readings that came meanwhile follow it after a gap,
// and whatever changes the recording before it lands waits for it, so the journal ends as it would
// have had the read been at once.
void TestRecording::reopenInBackground_data() {
    QTest::addColumn<QString>("action");
    // Apart from "land", which just waits, each action meets the recording while the journal is
    // still being read. All but "clear" must leave the same six readings in the file.
    for (const char *action : {"land", "clear", "save", "close", "stop", "program", "destroy"})
        QTest::newRow(action) << QString::fromLatin1(action);
}

void TestRecording::reopenInBackground() {
    QFETCH(QString, action);
    const QString path = m_store->newJournalPath(START);
    {
        RecordingJournalFile::Header header;
        header.start_time = START;
        RecordingJournal journal(path, header);
        for (int i = 0; i < 4; ++i)
            journal.append(double(i), 20.0 + i, 2);
        journal.close(false);
    }
    auto recording = std::make_unique<Recording>(m_pool.get());
    recording->setJournalStore(m_store.get());
    double now = START + 10.0;
    recording->setClock([&now] { return now; });
    int landed = 0;
    qint64 recovered = -1;
    // The callback gets a null pointer when there is nothing to hand back, which leaves -1 here.
    // It writes to locals by reference, so it must not run after this function returns.
    recording->reopenInBackground(path, [&](const Recording::Reopened *reopened) {
        ++landed;
        recovered = reopened ? reopened->readings : -1;
    });
    // Nothing has landed: no event has run yet.
    QVERIFY(recording->isLoading());
    QCOMPARE(recording->size(), std::size_t(0));
    // A connection or a program asks about the data it is about to have.
    QVERIFY(recording->hasData());
    QCOMPARE(recording->startTime(), std::optional<double>(START));
    // Reading 30.0 comes before the status change and must end up with the journal's status 2,
    // although that is not loaded yet; 31.0 gets the 5.
    recording->addTemperature(30.0);
    recording->setStatus(5);
    now = START + 11.0;
    recording->addTemperature(31.0);

    const QString saved = m_dir->filePath(QStringLiteral("saved.csv"));
    if (action == QLatin1String("land")) {
        QTRY_COMPARE(landed, 1);
    } else if (action == QLatin1String("clear")) {
        recording->clear();
        // No event loop has run since the reopen, so the landing and its callback must happen
        // inside clear() itself, before the data goes.
        QCOMPARE(landed, 1);
        QCOMPARE(recording->size(), std::size_t(0));
        // The user let it go: its writer removes it.
        QTRY_VERIFY(!QFile::exists(path));
        return;
    } else if (action == QLatin1String("save")) {
        QSignalSpy done(recording.get(), &Recording::saved);
        QVERIFY(recording->save(saved) != nullptr);
        QTRY_COMPARE(done.count(), 1);
        QCOMPARE(done.at(0).at(0).value<RecordingExport::Outcome>(), RecordingExport::Outcome::Saved);
        QFile file(saved);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Seven newlines: the header, four recovered readings and the two that came while loading.
        // The save therefore waited for the journal.
        QCOMPARE(file.readAll().count('\n'), 7);  // the header and every reading
        QCOMPARE(recording->unsavedReadings(), 0);
    } else if (action == QLatin1String("close")) {
        recording->closeJournal(true);
    } else if (action == QLatin1String("stop")) {
        recording->stop();
        // Refused after stop(), so the count below stays at 6 in this row too.
        recording->addTemperature(40.0);
    } else if (action == QLatin1String("program")) {
        // Starting a program now must not move time zero: the readings below still stand at 10.0
        // and 11.0, counted from START.
        recording->startProgramAt(START + 12.0);
    } else if (action == QLatin1String("destroy")) {
        recording.reset();
        QCOMPARE(landed, 0);  // no one is left to be told
    }
    if (recording) {
        // Exactly one call, whether the event loop or the action itself brought the landing about.
        QCOMPARE(landed, 1);
        QCOMPARE(recovered, 4);
        QVERIFY(!recording->isLoading());
        QCOMPARE(recording->size(), std::size_t(6));
        QCOMPARE(recording->reading(4).elapsed, 10.0);
        QCOMPARE(recording->reading(5).elapsed, 11.0);
        QCOMPARE(recording->reading(5).temperature, 31.0);
        // After a gap, in the status known before each.
        QCOMPARE(stretchesOf(*recording).last(), (QList<int>{5, 6, 5, 1}));
        QCOMPARE(stretchesOf(*recording).at(stretchesOf(*recording).size() - 2), (QList<int>{4, 5, 2, 0}));
        // Ends the recording, and with it the journal, before the file is read below. In the
        // "destroy" row this has already happened.
        recording.reset();
    }
    // Every reading is journaled, the gap too; the journal is closed as the recording ended.
    const RecordingJournalFile::Contents contents = RecordingJournalFile::read(path);
    // Holds for "destroy" as well: the two readings taken during the load reach the file although
    // the recording went before the journal landed.
    QCOMPARE(contents.count, std::size_t(6));
    QCOMPARE(contents.gaps, std::vector<std::size_t>{4});
    QCOMPARE(contents.elapsed.back(), 11.0);
    QVERIFY(RecordingJournalFile::readTail(path).closed);
}

// Runs the tests under a QCoreApplication, which gives the QTRY checks their event loop without
// needing a display.
QTEST_GUILESS_MAIN(TestRecording)
#include "tst_Recording.moc"
