/*
 * Runs the journal presenter against real journal files in a temporary directory and checks both
 * the files and what the user sees: plot, question box, status messages and recordings dialog. A
 * test feeds readings through the plot or the recording at the time held in m_now; the first
 * reading opens a journal, which is written in the background, so checks of the disk poll or wait
 * for a signal. Building a second RecordingJournalPresenter on the same directory, once the first
 * has gone, plays the next start of the program. Journals of earlier runs come from leftBehind(),
 * which writes them with the program's own journal class.
 */
#include "presenters/RecordingJournalPresenter.h"

#include "DialogAnswers.h"
#include "Foundation/ErrorKinds.h"
#include "HalvexWidgets/CheckableControlButton.h"
#include "PlotKit/PlotCurveItem.h"
#include "PlotKitSeries/SeriesData.h"
#include "models/Recording.h"
#include "models/RecordingExport.h"
#include "models/StageSession.h"
#include "presenters/ControlPresenter.h"
#include "views/CentralWidget.h"
#include "views/RecordingsDialog.h"
#include "views/TemperatureGraphView.h"
#include "views/TemperaturePlotToolbar.h"
#include "views/TemperaturePlotView.h"

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLoggingCategory>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSettings>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

// Whole seconds, so adding 0.5 or 1.0 is exact in a double even at this size, and the tests can
// compare those elapsed times without a tolerance.
constexpr double START = 1765803622.0;  // 2025-12-15, a fixed wall clock for the plot

// Bare file names sorted by name. Subdirectories are not searched, so files in the "damaged"
// folder would not be listed.
QStringList journalsIn(const QString &dir) {
    return QDir(dir).entryList({QStringLiteral("*.qvjournal")}, QDir::Files, QDir::Name);
}

// Crashed leaves the journal without a clean close. Closed ends it cleanly but unsaved, and Saved
// marks it as saved before the clean close.
enum class Ending { Crashed, Closed, Saved };

// A journal an earlier run left behind.
QString leftBehind(const QString &dir, double start, const std::vector<int> &statuses,
                   Ending ending = Ending::Crashed) {
    // Only the start time and the product are filled in; the other header fields keep their
    // defaults.
    RecordingJournalFile::Header header;
    header.start_time = start;
    header.product_id = QStringLiteral("HX-PS-100");
    // The name is derived from the start time, so two journals left in one directory need
    // different starts or they would share a path.
    const QString path = QDir(dir).filePath(RecordingJournalFile::fileNameFor(start));
    RecordingJournal journal(path, header);
    // Readings come one second apart and rise by one degree: statuses {0, 2, 2, 1} give times 0 to
    // 3 and temperatures 20 to 23.
    for (std::size_t i = 0; i < statuses.size(); ++i)
        journal.append(double(i), 20.0 + double(i), statuses[i]);
    // The mark has to go in while the journal is still open, so it comes before the close.
    if (ending == Ending::Saved)
        journal.markSaved();
    // The argument tells an orderly end from a crash: it is false for Crashed and true for the
    // other two.
    journal.close(ending != Ending::Crashed);
    return path;
}

// Copies a journal column into a vector, so that QCOMPARE can set it against a vector literal.
template <typename T>
std::vector<T> plain(const RecordingJournalFile::Column<T> &column) {
    return {column.begin(), column.end()};
}

// The disk fills up after `budget` bytes.
class FillingSink : public RecordingJournal::Sink {
  public:
    // Takes over the real file and forwards to it until the budget runs out.
    FillingSink(std::unique_ptr<RecordingJournal::Sink> file, qint64 budget)
        : m_file(std::move(file)), m_budget(budget) {}
    void write(const char *data, std::size_t size) override {
        // The check comes before the write, so a refused block leaves nothing in the file and does
        // not touch the budget: with 100 bytes left, a block of 150 throws and 100 are still left.
        if (qint64(size) > m_budget)
            throw OSError(QStringLiteral("the disk is full"));
        m_budget -= qint64(size);
        m_file->write(data, size);
    }
    // Syncing costs nothing from the budget, so only a write can fail here.
    void sync() override { m_file->sync(); }

  private:
    std::unique_ptr<RecordingJournal::Sink> m_file;
    // Bytes that may still be written; never negative as long as it starts that way, since a
    // larger block is refused.
    qint64 m_budget;
};

// Readings in one chunk of a series. The paging tests express their sizes in it, so they follow
// along if the chunk size changes.
constexpr std::size_t CHUNK = PlotKit::SeriesData::CHUNK_SIZE;

}  // namespace

// QTest runs each private slot as a test, with init() and cleanup() around every data row. A slot
// ending in _data only supplies rows to the test of the same name.
class TestRecordingJournalPresenter : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase() {
        // Only debug output is silenced. Warnings and critical messages must still come through,
        // because some tests expect them with ignoreMessage().
        QLoggingCategory::setFilterRules(QStringLiteral("src.*.debug=false"));
        QVERIFY(m_settingsDir.isValid());
        // Sends user settings to a temporary directory, so the test that stores a size limit
        // leaves the real settings alone. It has to happen before any QSettings object is made, as
        // existing ones keep their path.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_settingsDir.path());
    }

    // The view comes before the presenter, which takes a bare pointer to it.
    void init() {
        m_dir = std::make_unique<QTemporaryDir>();
        m_view = std::make_unique<CentralWidget>();
        m_control = std::make_unique<ControlPresenter>(m_view.get(), &m_pool);
        // The clock reads m_now at each call rather than copying it, so a test moves time just by
        // assigning to the member.
        m_control->recording()->setClock([this] { return m_now; });
        m_now = START;
    }

    // Teardown runs against the order of dependence: the presenter points into the view, and the
    // directory goes last so that its files outlive the recording that may be using them.
    void cleanup() {
        m_control.reset();
        m_view.reset();
        m_dir.reset();
    }

    // The test writes three readings, so "save 3" covers all of them and "save 2" falls one short.
    // "kept" says whether the file outlives the presenter, "saved" whether it carries the saved
    // mark.
    void journalsThePlotUntilSavedOrCleared_data() {
        QTest::addColumn<QString>("ending");
        QTest::addColumn<bool>("kept");
        QTest::addColumn<bool>("saved");
        QTest::newRow("closed unsaved") << "none" << true << false;
        QTest::newRow("closed after saving part of it") << "save 2" << true << false;
        QTest::newRow("closed after saving all of it") << "save 3" << true << true;
        QTest::newRow("cleared") << "clear" << false << false;
        QTest::newRow("discarded at the close") << "discard" << false << false;
    }
    void journalsThePlotUntilSavedOrCleared() {
        QFETCH(QString, ending);
        QFETCH(bool, kept);
        QFETCH(bool, saved);
        TemperaturePlotView *plot = m_control->plot_view();
        // Held by pointer so that the test can destroy the presenter midway and then examine the
        // file it leaves.
        auto journals = std::make_unique<RecordingJournalPresenter>(
            m_control->recording(), m_control->session(), m_view.get(), &m_pool, nullptr, m_dir->path());
        // Set before the first reading, because that reading opens the journal and the header is
        // expected to name this stage.
        recording()->setStage(QStringLiteral("HX-PS-100"), 21034);
        // A status applies to the readings that follow it, so the three readings here carry 2, 2
        // and 1, at 0.0, 0.5 and 1.0 s.
        plot->updateCurveColour(2);
        plot->updateTemperature(20.0);
        m_now += 0.5;
        plot->updateTemperature(20.5);
        plot->updateCurveColour(1);
        m_now += 0.5;
        plot->updateTemperature(21.0);
        QTRY_COMPARE(journalsIn(m_dir->path()), QStringList{RecordingJournalFile::fileNameFor(START)});
        // The path is copied now because a clear or a discard takes the journal away, and the
        // checks below still need to know where the file was.
        const QString path = recording()->journal()->path();

        QCOMPARE(recording()->unsavedReadings(), 3);
        // On the disk, so the writer has the file open.
        const auto onDisk = [&path] {
            // Until the file can be read, read() throws; counting that as zero readings lets the
            // poll below simply try again. No lock is asked for, since the journal is still being
            // written.
            try {
                return RecordingJournalFile::read(path, false, RecordingJournalFile::Lock::None).count;
            } catch (const Error &) {
                return std::size_t(0);
            }
        };
        QTRY_COMPARE(onDisk(), 3u);
        // The number after the space is how many readings were saved: "save 2" gives 2.
        if (ending.startsWith(QLatin1String("save")))
            recording()->markSavedUpTo(ending.section(' ', 1).toLongLong());
        else if (ending == QLatin1String("clear"))
            plot->clearPlot();
        else if (ending == QLatin1String("discard"))
            recording()->discardJournal();
        // Unsaved is all or nothing: after "save 2" the count is still 3, not 1. It drops to 0
        // only when everything was saved or the recording is gone.
        QCOMPARE(recording()->unsavedReadings(), saved || !kept ? 0 : 3);
        // Gone at once, not after the writer's last sync.
        if (!kept)
            QVERIFY(!QFile::exists(path));
        // Destroying the presenter plays the end of the program. Work it left on the pool must
        // finish before the file can be judged.
        journals.reset();
        m_pool.waitForDone();

        // Looked at a second time after the background work, so a late write that brought a
        // deleted file back would show up.
        QCOMPARE(QFile::exists(path), kept);
        if (!kept)
            return;
        const RecordingJournalFile::Contents contents = RecordingJournalFile::read(path);
        // Nothing in the test closes the journal, so the clean close has to come from the
        // presenter's destruction.
        QVERIFY(contents.closed_cleanly);
        QCOMPARE(contents.saved, saved);
        QCOMPARE(contents.header.start_time, START);
        QCOMPARE(contents.header.product_id, QStringLiteral("HX-PS-100"));
        QCOMPARE(contents.header.serial_no, 21034);
        QCOMPARE(plain(contents.elapsed), (std::vector<double>{0.0, 0.5, 1.0}));
        QCOMPARE(plain(contents.temperature), (std::vector<double>{20.0, 20.5, 21.0}));
        QCOMPARE(plain(contents.status), (std::vector<std::int32_t>{2, 2, 1}));
    }

    // A clear, and the start the presenter sets for a program, begin a new journal with the next reading.
    void aClearBeginsANewJournal() {
        TemperaturePlotView *plot = m_control->plot_view();
        RecordingJournalPresenter journals(m_control->recording(), m_control->session(), m_view.get(),
                                           &m_pool, nullptr, m_dir->path());
        plot->updateTemperature(20.0);
        const QString first = recording()->journal()->path();
        plot->clearPlot();
        // A clear leaves no journal at all; the next one is not opened until a reading arrives.
        QVERIFY(!recording()->journal());
        QTRY_VERIFY(!QFile::exists(first));
        m_now += 60.0;
        // The start lies 5 s before the next reading, so the new file must be named after the
        // start, not after its first reading, and that reading must be stored at 5.0 s rather than
        // 0.
        recording()->startProgramAt(m_now - 5.0);
        plot->updateTemperature(30.0);
        QVERIFY(recording()->journal());
        const QString second = recording()->journal()->path();
        QCOMPARE(QFileInfo(second).fileName(), RecordingJournalFile::fileNameFor(m_now - 5.0));
        // Closed by hand, so that everything is in the file before it is read back while the
        // presenter still exists.
        recording()->journal()->close(true);
        const RecordingJournalFile::Contents contents = RecordingJournalFile::read(second);
        QCOMPARE(plain(contents.elapsed), std::vector<double>{5.0});
    }

    // Each row names the button to press; the empty one presses none and lets the presenter go
    // with its question still open.
    void asksOnceAboutAnUnsavedRecording_data() {
        QTest::addColumn<QString>("answer");
        QTest::newRow("recover") << "Recover";
        QTest::newRow("discard") << "Discard";
        QTest::newRow("program ends unanswered") << "";
    }
    void asksOnceAboutAnUnsavedRecording() {
        QFETCH(QString, answer);
        // Three journals meet the scan: one crashed with four readings, one already saved, and one
        // without readings. Only the first is worth a question.
        const QString crashed = leftBehind(m_dir->path(), START - 3600, {0, 2, 2, 1});
        const QString saved = leftBehind(m_dir->path(), START - 7200, {1, 1}, Ending::Saved);
        const QString empty = leftBehind(m_dir->path(), START - 1800, {});
        {
            RecordingJournalPresenter journals(m_control->recording(), m_control->session(), m_view.get(),
                                               &m_pool, nullptr, m_dir->path());
            // The spies are connected before the scan starts, so no signal can be missed.
            QSignalSpy scanned(&journals, &RecordingJournalPresenter::scan_finished);
            QSignalSpy recovered(&journals, &RecordingJournalPresenter::recovered_signal);
            journals.startScan();
            QVERIFY(scanned.wait(5000));
            QMessageBox *box = journals.question();
            QVERIFY(box);
            // The box must not block: the test goes on running beside it, just as the user can go
            // on working.
            QVERIFY(!box->isModal());
            // The start is in whole seconds, so the cast loses nothing, and the text is in local
            // time.
            const QString when = QDateTime::fromSecsSinceEpoch(qint64(START - 3600))
                                     .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
            QCOMPARE(box->text(),
                     QStringLiteral("A recording from %1 (4 readings) was not saved. Recover it?").arg(when));
            QVERIFY(!QFile::exists(empty));  // nothing in it to offer
            QVERIFY(QFile::exists(saved));   // saved: not offered, left to the limits

            // Unanswered, the question simply goes with the program.
            if (!answer.isEmpty()) {
                messageBoxButton(box, answer)->click();
                QTRY_VERIFY(!journals.question());
            }

            TemperaturePlotView *plot = m_control->plot_view();
            if (answer == QLatin1String("Recover")) {
                // Recovery finishes some time after the click, so its signal is awaited before the
                // recording is looked at.
                QTRY_COMPARE(recovered.count(), 1);
                QCOMPARE(recording()->size(), 4u);
                QCOMPARE(recording()->startTime(), START - 3600);
                QCOMPARE(plot->getData().second, (std::vector<double>{20.0, 21.0, 22.0, 23.0}));
                // Neighbouring readings of equal status share a curve, so statuses {0, 2, 2, 1}
                // make three curves, not four.
                std::vector<int> colours;
                for (const auto &segment : plot->stretchCurves())
                    colours.push_back(segment.status);
                QCOMPARE(colours, (std::vector<int>{0, 2, 1}));
                // The curve of status 2 has its own readings 1 and 2, and starts from reading 0 so
                // that the line has no break: three points.
                QCOMPARE(plot->stretchCurves()[1].curve->pointCount(), 3u);  // joined at the first reading
                // The recording goes on, in the same journal.
                QCOMPARE(recording()->journal()->path(), crashed);
                // The fifth reading, which the journal must hold next to the four recovered ones
                // when it is read back below.
                plot->updateTemperature(24.0);
            } else if (answer == QLatin1String("Discard")) {
                QVERIFY(!QFile::exists(crashed));
                QVERIFY(!plot->hasData());
            } else {
                // Leaving the question unanswered must not cost the user the recording, so the
                // file stays.
                QVERIFY(QFile::exists(crashed));
                QVERIFY(!plot->hasData());
            }
        }
        if (answer == QLatin1String("Recover")) {
            // Read only after the block has ended, when the presenter is gone and the journal
            // closed.
            const RecordingJournalFile::Contents contents = RecordingJournalFile::read(crashed);
            QCOMPARE(contents.count, 5u);
            QVERIFY(contents.closed_cleanly);
        }
        // The next start asks nothing, unless the recovered recording went on unsaved.
        RecordingJournalPresenter again(m_control->recording(), m_control->session(), m_view.get(), &m_pool,
                                        nullptr, m_dir->path());
        QSignalSpy scanned(&again, &RecordingJournalPresenter::scan_finished);
        again.startScan();
        QVERIFY(scanned.wait(5000));
        // Once asked about, a journal is not offered again, even if the question went unanswered.
        // The recovered one took a fifth reading and was never saved, so it is asked about anew.
        if (answer == QLatin1String("Recover"))
            QVERIFY(again.question()->text().contains(QStringLiteral("(5 readings)")));
        else
            QVERIFY(!again.question());
        QVERIFY(QFile::exists(saved));
    }

    // Readings of a recording that a recovery displaces are offered at the next start.
    void aDisplacedRecordingIsOfferedNextTime() {
        const QString crashed = leftBehind(m_dir->path(), START - 3600, {1, 1});
        QString displaced;
        {
            RecordingJournalPresenter journals(m_control->recording(), m_control->session(), m_view.get(),
                                               &m_pool, nullptr, m_dir->path());
            // One reading is enough to give the current recording a journal of its own, which the
            // recovery then has to put aside.
            recording()->addTemperature(20.0);
            displaced = recording()->journal()->path();
            // Called directly, so no scan or question takes part.
            journals.recover(crashed);
            QTRY_VERIFY(!recording()->isLoading());
            // Two readings, not three: recovery replaces the recording instead of adding to it.
            QCOMPARE(recording()->size(), 2u);
        }
        RecordingJournalPresenter next(m_control->recording(), m_control->session(), m_view.get(), &m_pool,
                                       nullptr, m_dir->path());
        QSignalSpy scanned(&next, &RecordingJournalPresenter::scan_finished);
        next.startScan();
        QVERIFY(scanned.wait(5000));
        QVERIFY(next.question());
        // The count tells the two journals apart: the displaced one holds a single reading, the
        // recovered one holds two.
        QVERIFY(next.question()->text().contains(QStringLiteral("(1 readings)")));
    }

    void aFullDiskSwitchesTheJournalOffOnce() {
        RecordingJournalPresenter journals(m_control->recording(), m_control->session(), m_view.get(),
                                           &m_pool, nullptr, m_dir->path());
        RecordingJournal::Options options;
        // A short interval between the writer's rounds keeps the waits in this test short.
        options.drain_interval = 10ms;
        // Throws when the file is opened, so the failure comes before a single byte is written.
        options.sink_factory = [](const QString &, qint64) -> std::unique_ptr<RecordingJournal::Sink> {
            throw OSError(QStringLiteral("the disk is full"));
        };
        // Given before the first reading, so that the journal it opens already uses them.
        journals.setJournalOptions(options);
        QSignalSpy status(&journals, &RecordingJournalPresenter::backup_status_signal);
        // Keeps the expected message out of the output and also demands it: QTest fails the test
        // if it never appears.
        QTest::ignoreMessage(QtCriticalMsg,
                             QRegularExpression(QStringLiteral("switched off: the disk is full")));
        TemperaturePlotView *plot = m_control->plot_view();
        plot->updateTemperature(20.0);
        QTRY_COMPARE(status.count(), 1);
        QCOMPARE(status.at(0).at(0).toString(),
                 QStringLiteral("Recording is not being backed up: the disk is full"));
        // Ten more readings and a wait of five writer intervals give a repeated notice every
        // chance to show; the count must stay at one.
        for (int i = 0; i < 10; ++i)
            plot->updateTemperature(21.0);
        QTest::qWait(50);
        QCOMPARE(status.count(), 1);
        // One reading before the failure was noticed and ten after it.
        QCOMPARE(recording()->size(), 11u);  // the recording itself goes on

        // A new recording tries again, and says so when it succeeds.
        options.sink_factory = {};
        journals.setJournalOptions(options);
        plot->clearPlot();
        plot->updateTemperature(22.0);
        // Compared without waiting: the signal has already come when updateTemperature() returns.
        // Its empty text takes the earlier notice back.
        QCOMPARE(status.count(), 2);
        QVERIFY(status.at(1).at(0).toString().isEmpty());
    }

    // At its size limit the journal stops, the status bar says why, and the plot goes on.
    void theSizeLimitSwitchesTheJournalOffAndSaysWhy() {
        RecordingJournalPresenter journals(m_control->recording(), m_control->session(), m_view.get(),
                                           &m_pool, nullptr, m_dir->path());
        // Far too small for the test: at the 21 bytes a reading that a later test reckons with,
        // 1000 bytes hold fewer than 48 of the 100 readings.
        journals.store()->max_total_bytes = 1000;
        RecordingJournal::Options options;
        options.drain_interval = 10ms;
        journals.setJournalOptions(options);
        QSignalSpy status(&journals, &RecordingJournalPresenter::backup_status_signal);
        QTest::ignoreMessage(QtCriticalMsg, QRegularExpression(QStringLiteral("switched off: the journal "
                                                                              "reached its size limit")));
        TemperaturePlotView *plot = m_control->plot_view();
        // The short wait after each reading gives the writer real time to work, so the limit is
        // met partway through instead of in one large write.
        for (int i = 0; i < 100; ++i) {
            m_now = START + i;
            plot->updateTemperature(20.0 + i);
            QTest::qWait(1);
        }
        QTRY_COMPARE(status.count(), 1);
        // The text is built with the same function as the program's, so the test does not depend
        // on its wording.
        QCOMPARE(status.at(0).at(0).toString(),
                 QStringLiteral("Recording is not being backed up: ") + RecordingJournal::limitReason(1000));
        QCOMPARE(recording()->size(), 100u);
        // The journal stops before the write that would pass the limit, so the file never ends up
        // larger than it.
        QVERIFY(QFileInfo(recording()->journal()->path()).size() <= 1000);
    }

    // The limit the user set holds; without one it follows the disk's free space.
    void theLimitIsASetting() {
        // Stored before the presenter is built, because the presenter is expected to have the
        // limit from the start.
        RecordingJournalPresenter::setLimitSetting(123456789);
        {
            RecordingJournalPresenter journals(m_control->recording(), m_control->session(), m_view.get(),
                                               &m_pool, nullptr, m_dir->path());
            QCOMPARE(journals.store()->max_total_bytes, 123456789);
        }
        // Zero stands for no limit set by the user.
        RecordingJournalPresenter::setLimitSetting(0);
        QCOMPARE(RecordingJournalPresenter::limitSetting(), 0);
        // A value that is not a number, as after editing the settings by hand, must count as no
        // limit instead of as some odd one.
        QSettings().setValue(QStringLiteral("src.presenters.RecordingJournalPresenter/journal_limit_bytes"),
                             QStringLiteral("lots"));
        RecordingJournalPresenter journals(m_control->recording(), m_control->session(), m_view.get(),
                                           &m_pool, nullptr, m_dir->path());
        // Worked out again from the free space at this moment, so it can differ a little from what
        // the presenter found; hence the tolerance of 100 MB below.
        const qint64 expected =
            RecordingJournalStore::defaultMaxTotalBytes(RecordingJournalStore::freeBytes(m_dir->path()), 0);
        // Other programs write to the disk meanwhile.
        QVERIFY(qAbs(journals.store()->max_total_bytes - expected) < 100'000'000);
        // Despite its name, this constant is the least that the default limit may come to here.
        QVERIFY(journals.store()->max_total_bytes >= RecordingJournalStore::MAX_TOTAL_BYTES);
        // The settings directory is shared by the whole run, so the stored text must not reach
        // later tests.
        RecordingJournalPresenter::setLimitSetting(0);
    }

    // A long recording keeps only its newest chunks and a summary in memory; older readings come
    // back from the journal when asked for, a save holds every reading, and opening the journal
    // again reads it onto the plot paging as it goes, statuses and all.
    void aLongRecordingPagesFromItsJournal() {
        TemperaturePlotView *plot = m_control->plot_view();
        // Set before the first reading and kept tiny, so that paging begins within a few chunks:
        // one newest chunk stays in memory and two older ones may be brought back.
        recording()->paging_resident_chunks = 1;
        recording()->paging_cached_chunks = 2;
        // Makes five chunks, 0 to 3 full and chunk 4 with 100 readings.
        const std::size_t total = 4 * CHUNK + 100;
        std::vector<double> times, temperatures;
        QString path;
        {
            RecordingJournalPresenter journals(m_control->recording(), m_control->session(), m_view.get(),
                                               &m_pool, nullptr, m_dir->path());
            RecordingJournal::Options options;
            options.drain_interval = 10ms;
            journals.setJournalOptions(options);
            plot->updateCurveColour(2);
            for (std::size_t i = 0; i < total; ++i) {
                // The status changes in the middle of chunk 1, so the second stretch does not
                // begin on a chunk boundary.
                if (i == CHUNK + 5)
                    plot->updateCurveColour(3);
                plot->updateTemperature(20.0 + double(i % 1000) / 100.0);
                // The time is noted from the clock instead of computed as i * 0.005: the sum
                // drifts by rounding, and the comparisons below are exact.
                times.push_back(m_now - START);
                temperatures.push_back(20.0 + double(i % 1000) / 100.0);
                m_now += 0.005;
            }
            QVERIFY(recording()->isPaging());
            // The curves are slices of one series, so the first curve's series also holds the
            // readings of the second stretch.
            const std::shared_ptr<PlotKit::SeriesData> series = plot->stretchCurves().front().curve->series();
            // The comma expression asks for a drop on every poll, since more chunks can go as the
            // writer catches up. In the end only the last chunk, with its 100 readings, stays in
            // memory.
            QTRY_VERIFY((series->dropOldChunks(), series->droppedChunks() == 4));
            // Returns false because the chunks are not in memory yet, but sets their loading
            // going. The range ends 10 readings into chunk 1, so it needs chunks 0 and 1, just as
            // many as the cache holds.
            QVERIFY(!series->ensureResident(10, CHUNK + 10));
            QTRY_VERIFY(series->isChunkResident(0) && series->isChunkResident(1));
            for (std::size_t i = 0; i < 2 * CHUNK; ++i) {
                QCOMPARE(series->x(i), times[i]);
                QCOMPARE(series->y(i), temperatures[i]);
            }

            const QString csv = m_dir->filePath(QStringLiteral("all.csv"));
            QSignalSpy finished(recording(), &Recording::saved);
            // True only says that the save has started; how it went comes later with the signal.
            QVERIFY(recording()->save(csv));
            QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 30000);
            QCOMPARE(finished.at(0).at(0).value<RecordingExport::Outcome>(), RecordingExport::Outcome::Saved);
            QFile file(csv);
            QVERIFY(file.open(QIODevice::ReadOnly));
            const QList<QByteArray> lines = file.readAll().split('\n');
            // One heading line, one line per reading, and an empty piece after the last line
            // break: total + 2.
            QCOMPARE(std::size_t(lines.size()), total + 2);
            // Samples the first and last readings, one in chunk 1 and the last of chunk 2, so both
            // paged-out and resident chunks are covered. The + 1 below skips the heading.
            for (std::size_t i : {std::size_t(0), CHUNK + 3, 3 * CHUNK - 1, total - 1}) {
                const QList<QByteArray> cells = lines.at(qsizetype(i) + 1).trimmed().split(',');
                QCOMPARE(cells.at(0).toDouble(), times[i]);
                QCOMPARE(cells.at(1).toDouble(), temperatures[i]);
            }
            // Copied out for the second half, which opens the same journal after this presenter
            // has gone.
            path = recording()->journal()->path();
        }

        RecordingJournalPresenter journals(m_control->recording(), m_control->session(), m_view.get(),
                                           &m_pool, nullptr, m_dir->path());
        journals.recover(path);
        QTRY_VERIFY(!recording()->isLoading());
        QCOMPARE(recording()->size(), total);
        QVERIFY(recording()->isPaging());
        QCOMPARE(plot->stretchCurves().size(), 2u);
        QCOMPARE(plot->stretchCurves()[0].status, 2);
        QCOMPARE(plot->stretchCurves()[1].status, 3);
        // Reading CHUNK + 5 is the first with status 3, and the curve starts one reading earlier.
        QCOMPARE(plot->stretchCurves()[1].curve->sliceBegin(), CHUNK + 4);  // joined to the stretch before
        const std::shared_ptr<PlotKit::SeriesData> series = plot->stretchCurves().front().curve->series();
        // Pages like the live recording did: the chunks that recovery read in can be dropped
        // again.
        QTRY_VERIFY((series->dropOldChunks(), series->droppedChunks() == 4));
        // Asking for a single reading brings in its whole chunk, which is then compared from end
        // to end.
        series->ensureResident(2 * CHUNK, 2 * CHUNK + 1);
        QTRY_VERIFY(series->isChunkResident(2));
        for (std::size_t i = 2 * CHUNK; i < 3 * CHUNK; ++i)
            QCOMPARE(series->y(i), temperatures[i]);
    }

    // When the journal switches off, what it holds still comes back and every reading after stays
    // in memory.
    void aJournalSwitchedOffKeepsTheRestInMemory() {
        TemperaturePlotView *plot = m_control->plot_view();
        recording()->paging_resident_chunks = 1;
        RecordingJournalPresenter journals(m_control->recording(), m_control->session(), m_view.get(),
                                           &m_pool, nullptr, m_dir->path());
        RecordingJournal::Options options;
        options.drain_interval = 10ms;
        // Room for the header and about three chunks of readings.
        options.sink_factory = [](const QString &path, qint64 keep) {
            // Wraps the real file, so what is written before the failure can be read back. The
            // budget counts 21 bytes a reading and leaves 200 for the header.
            return std::make_unique<FillingSink>(RecordingJournal::openFile(path, keep),
                                                 qint64(3 * CHUNK * 21 + 200));
        };
        journals.setJournalOptions(options);
        QSignalSpy status(&journals, &RecordingJournalPresenter::backup_status_signal);
        QTest::ignoreMessage(QtCriticalMsg,
                             QRegularExpression(QStringLiteral("switched off: the disk is full")));
        std::vector<double> temperatures;
        // Twice as many readings as the budget allows, so the journal fails about halfway while
        // the recording goes on.
        for (std::size_t i = 0; i < 6 * CHUNK; ++i) {
            temperatures.push_back(20.0 + double(i % 777) / 10.0);
            plot->updateTemperature(temperatures.back());
            m_now += 0.005;
            // Time for the writer now and then, as between readings from a stage.
            if (i % 2048 == 0)
                QTest::qWait(15);
        }
        QTRY_COMPARE(status.count(), 1);
        const std::shared_ptr<PlotKit::SeriesData> series = plot->stretchCurves().front().curve->series();
        // A fixed number of tries instead of a poll: a poll would stop at the first drop, while
        // the point is that repeated dropping never goes past what the journal holds.
        for (int k = 0; k < 10; ++k) {
            series->dropOldChunks();
            QTest::qWait(10);
        }
        // At least one chunk must have gone, or nothing was paged. More than three would mean
        // dropping readings that were never written.
        QVERIFY(series->droppedChunks() >= 1 && series->droppedChunks() <= 3);
        // These chunks exist nowhere but in memory, so they must not be dropped.
        for (std::size_t k = 3; k < series->chunkCount(); ++k)
            QVERIFY(series->isChunkResident(k));
        // Polled until the dropped chunks are back from the journal, which can still be read
        // although it takes no more writes.
        QTRY_VERIFY(series->ensureResident(0, series->size()));
        for (std::size_t i = 0; i < 6 * CHUNK; ++i)
            QCOMPARE(series->y(i), temperatures[i]);
    }

    // A recording that ended with the program, unsaved, is offered at the next start.
    void anUnsavedRecordingClosedNormallyIsOfferedNextTime() {
        const QString closed = leftBehind(m_dir->path(), START - 600, {1, 1, 1}, Ending::Closed);
        RecordingJournalPresenter journals(m_control->recording(), m_control->session(), m_view.get(),
                                           &m_pool, nullptr, m_dir->path());
        QSignalSpy scanned(&journals, &RecordingJournalPresenter::scan_finished);
        journals.startScan();
        QVERIFY(scanned.wait(5000));
        QVERIFY(journals.question());
        QVERIFY(journals.question()->text().contains(QStringLiteral("(3 readings)")));
        // The file itself notes that it was asked about, as soon as the question is up and without
        // waiting for an answer.
        QVERIFY(RecordingJournalFile::read(closed, false).asked);
    }

    // Unsaved journals over the size limit stay, and the status bar says where to deal with them.
    void overTheLimitPointsToTheRecordings() {
        const QString crashed = leftBehind(m_dir->path(), START - 3600, {1, 1});
        RecordingJournalPresenter journals(m_control->recording(), m_control->session(), m_view.get(),
                                           &m_pool, nullptr, m_dir->path());
        // Less than any journal with readings takes, and set before the scan, which is what checks
        // the limit.
        journals.store()->max_total_bytes = 10;
        QSignalSpy messages(&journals, &RecordingJournalPresenter::message_signal);
        QSignalSpy scanned(&journals, &RecordingJournalPresenter::scan_finished);
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression(QStringLiteral("Unsaved recording journals take")));
        journals.startScan();
        QVERIFY(scanned.wait(5000));
        QVERIFY(QFile::exists(crashed));
        // Being over the limit gives one message, and the question about the same journal still
        // follows.
        QCOMPARE(messages.count(), 1);
        QVERIFY(messages.at(0).at(0).toString().contains(QStringLiteral("File > Recordings")));
        QVERIFY(journals.question());
    }

    // Recovering a recording that went on after a crash keeps the time between empty on the plot.
    void aRecoveredRecordingKeepsItsGap() {
        const QString crashed = leftBehind(m_dir->path(), START - 3600, {1, 1});
        {
            RecordingJournalPresenter journals(m_control->recording(), m_control->session(), m_view.get(),
                                               &m_pool, nullptr, m_dir->path());
            journals.recover(crashed);
            QTRY_VERIFY(!recording()->isLoading());
            // The stored readings are at 0 and 1 s, so this one lands at 3600 s, and a joined line
            // would run across almost an hour without data.
            m_now = START;
            recording()->addTemperature(30.0);
            QCOMPARE(recording()->size(), 3u);
            QCOMPARE(m_control->plot_view()->stretchCurves().size(), 2u);
            QCOMPARE(m_control->plot_view()->stretchCurves()[1].curve->pointCount(), 1u);  // not joined
        }
        const RecordingJournalFile::Contents contents = RecordingJournalFile::read(crashed);
        QCOMPARE(contents.count, 3u);
        // Gaps are the indices of readings that come after a break: here the third reading, index
        // 2.
        QCOMPARE(contents.gaps, std::vector<std::size_t>{2});
        // Loading the stored columns into an emptied recording must split the curves in the same
        // place, so the gap survives by way of the file too.
        recording()->clear();
        recording()->appendStored(contents.elapsed, contents.temperature, contents.status, contents.gaps);
        QCOMPARE(m_control->plot_view()->stretchCurves().size(), 2u);
        QCOMPARE(m_control->plot_view()->stretchCurves()[1].curve->pointCount(), 1u);
    }

    // File > Recordings lists the kept journals newest first, saves one as a data file straight
    // from its journal, deletes one after asking, and opens one into the plot.
    void recordingsDialogOpensSavesAndDeletes() {
        const QString older = leftBehind(m_dir->path(), START - 7200, {1, 1, 1}, Ending::Saved);
        const QString newer = leftBehind(m_dir->path(), START - 3600, {0, 2}, Ending::Closed);
        RecordingJournalPresenter journals(m_control->recording(), m_control->session(), m_view.get(),
                                           &m_pool, nullptr, m_dir->path());
        journals.showRecordings(nullptr);
        RecordingsDialog *dialog = journals.recordingsDialog();
        QVERIFY(dialog);
        QCOMPARE(dialog->table->rowCount(), 2);
        QCOMPARE(dialog->table->item(0, 2)->text(), QStringLiteral("2"));
        // The duration comes from the last reading's time: two readings at 0 and 1 s make one
        // second.
        QCOMPARE(dialog->table->item(0, 3)->text(), QStringLiteral("0:00:01"));
        QCOMPARE(dialog->table->item(0, 4)->text(), QStringLiteral("No"));
        QCOMPARE(dialog->table->item(1, 4)->text(), QStringLiteral("Yes"));
        QCOMPARE(dialog->table->item(1, 1)->text(), QStringLiteral("HX-PS-100"));
        // The newest recording is selected from the start, so the export below works on it without
        // a click in the table.
        QCOMPARE(dialog->selectedPath(), newer);

        DialogAnswers answers;
        const QString csv = m_dir->filePath(QStringLiteral("newer.csv"));
        // Answers are used up in order, one for each dialog that opens; here the file name for the
        // export.
        answers.answers = {csv};
        QSignalSpy exported(journals.store(), &RecordingJournalStore::exportFinished);
        dialog->export_button->click();
        QVERIFY(exported.wait(5000));
        QCOMPARE(exported.at(0).at(1).toString(), QString());
        QFile file(csv);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QList<QByteArray> lines = file.readAll().trimmed().split('\n');
        // Trimming removes the final line break, which leaves the heading and two readings.
        QCOMPARE(lines.size(), 3);
        QVERIFY(lines[1].startsWith("0.0,20.0"));
        QVERIFY(lines[2].startsWith("1.0,21.0"));
        QVERIFY(!m_control->plot_view()->hasData());  // not through the plot

        // No keeps it, Yes deletes it.
        dialog->table->selectRow(1);
        // The first click uses up "no" and must leave the file, the second uses up "yes" and
        // removes it.
        answers.answers = {QStringLiteral("no"), QStringLiteral("yes")};
        dialog->delete_button->click();
        QVERIFY(QFile::exists(older));
        dialog->delete_button->click();
        QVERIFY(!QFile::exists(older));
        QCOMPARE(dialog->table->rowCount(), 1);
        // Deleted while the presenter that opened it still exists.
        delete dialog;
    }

    // Opening a past recording shows it for reading, asking first while the recording is unsaved:
    // the recording goes on unseen and in its own journal, the past one takes no reading and its
    // journal stays as it was, and the recording comes back when opened again or when the plot is
    // wanted for it (a clear here).
    void openingAPastRecordingShowsItForReading() {
        const QString past = leftBehind(m_dir->path(), START - 3600, {0, 2, 1}, Ending::Closed);
        // The whole file as it was beforehand, to be compared byte for byte at the end.
        const QByteArray pastBytes = [&past] {
            QFile file(past);
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        }();
        RecordingJournalPresenter journals(m_control->recording(), m_control->session(), nullptr, &m_pool,
                                           nullptr, m_dir->path());
        // These two connections carry the whole exchange: one puts a past recording on the plot,
        // the other tells the journal presenter to close it when the live one is wanted back.
        connect(&journals, &RecordingJournalPresenter::view_recording_signal, m_control.get(),
                &ControlPresenter::showRecording);
        connect(m_control.get(), &ControlPresenter::live_recording_signal, &journals,
                &RecordingJournalPresenter::closeViewed);
        Recording *live = recording();
        TemperaturePlotView *plot = m_control->plot_view();
        live->addTemperature(30.0);
        m_now += 1.0;
        live->addTemperature(31.0);
        const QString liveJournal = live->journalPath();

        DialogAnswers answers;
        // Row 0 is the live recording, so row 1 is the past one. Each call opens the list anew,
        // because it closes after a recording has been opened.
        const auto open = [&journals] {
            journals.showRecordings(nullptr);
            RecordingsDialog *dialog = journals.recordingsDialog();
            dialog->table->selectRow(1);
            dialog->open_button->click();
        };
        answers.answers = {QStringLiteral("no")};
        open();
        // Refused, so nothing is opened and the plot still shows the live recording.
        QCOMPARE(answers.asked, QStringList{QStringLiteral("Open Recording?")});
        QVERIFY(!journals.viewed());
        QCOMPARE(plot->recording(), live);

        answers.answers = {QStringLiteral("yes")};
        open();
        // Read on the pool, it is shown once it is in.
        QVERIFY(!journals.viewed());
        QTRY_VERIFY(journals.viewed());
        Recording *viewed = journals.viewed();
        QCOMPARE(plot->recording(), viewed);
        QCOMPARE(viewed->size(), 3u);
        QCOMPARE(viewed->startTime(), START - 3600);
        QVERIFY(plot->recording_label->text().contains(QStringLiteral("read-only")));
        QVERIFY(!plot->recording_label->isHidden());
        QTRY_VERIFY(!journals.recordingsDialog());

        // Readings go to the recording, not to the one shown.
        m_now += 1.0;
        live->addTemperature(32.0);
        // The live recording grew from two to three readings, while the past one had three all
        // along and stays at that.
        QCOMPARE(live->size(), 3u);
        QCOMPARE(viewed->size(), 3u);
        QCOMPARE(live->journalPath(), liveJournal);

        // Opened from the list, the live recording is on the plot again.
        journals.showRecordings(nullptr);
        QCOMPARE(journals.recordingsDialog()->table->item(0, 4)->text(), QStringLiteral("No (live)"));
        journals.recordingsDialog()->table->selectRow(0);
        journals.recordingsDialog()->open_button->click();
        // Checked at once, without polling: the live recording is still in memory, so nothing has
        // to be read.
        QVERIFY(!journals.viewed());
        QCOMPARE(plot->recording(), live);
        QVERIFY(plot->recording_label->isHidden());
        QVERIFY(plot->hasData());

        // Shown again, then the plot is cleared: the clear is the recording's, asked about as always.
        answers.answers = {QStringLiteral("yes"), QStringLiteral("no")};
        open();
        QTRY_VERIFY(journals.viewed());
        // The live recording is back on the plot before the question is answered, so the user sees
        // what would be cleared. The answer is no, so its three readings stay.
        m_view->graph_view->plot_controls_view->clear_button->click();
        QVERIFY(!journals.viewed());
        QCOMPARE(plot->recording(), live);
        QCOMPARE(answers.asked.last(), QStringLiteral("Clear Data"));
        QCOMPARE(live->size(), 3u);

        QFile file(past);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), pastBytes);
        delete journals.recordingsDialog();
    }

    // Recovering one recording after another in one start (answered without a user here): each
    // gives way to the next unsaved, and the next start offers every one but the last, which went
    // on and was saved.
    void recordingsRecoveredInOneStartAreOfferedAgain() {
        // One, two and three readings, so the number in a question tells which journal it is
        // about.
        const QString first = leftBehind(m_dir->path(), START - 3 * 3600, {1});
        const QString second = leftBehind(m_dir->path(), START - 2 * 3600, {1, 1});
        const QString third = leftBehind(m_dir->path(), START - 3600, {1, 1, 1});
        // Stands in for the user: every question is answered with recover as it comes up.
        qputenv(RecordingJournalPresenter::ANSWER_VARIABLE, "recover");
        // A failing check returns from the function at once; the guard then still removes the
        // variable, so later tests are asked normally.
        const auto unset = qScopeGuard([] { qunsetenv(RecordingJournalPresenter::ANSWER_VARIABLE); });
        {
            RecordingJournalPresenter journals(m_control->recording(), m_control->session(), m_view.get(),
                                               &m_pool, nullptr, m_dir->path());
            QSignalSpy recovered(&journals, &RecordingJournalPresenter::recovered_signal);
            journals.startScan();
            // Recovery goes from the newest to the oldest, so the first and longest-standing
            // journal is the one left on the plot.
            QTRY_COMPARE_WITH_TIMEOUT(recovered.count(), 3, 5000);
            QCOMPARE(recording()->journal()->path(), first);  // oldest last
            // Saved before the presenter goes, so this journal is not offered again; the other two
            // gave way unsaved.
            recording()->acceptSaved();
        }
        // Removed already here, because the next scan has to show its question instead of
        // answering it.
        qunsetenv(RecordingJournalPresenter::ANSWER_VARIABLE);
        RecordingJournalPresenter next(m_control->recording(), m_control->session(), m_view.get(), &m_pool,
                                       nullptr, m_dir->path());
        QSignalSpy scanned(&next, &RecordingJournalPresenter::scan_finished);
        next.startScan();
        QVERIFY(scanned.wait(5000));
        QVERIFY(next.question());
        QVERIFY(next.question()->text().contains(QStringLiteral("(3 readings)")));
        // The newest journal is the one in the question; the one still waiting its turn is the
        // second.
        QCOMPARE(next.candidates().size(), 1u);
        QCOMPARE(next.candidates().front().path, second);
    }

    // File > Recordings lists the recording on the plot first, and the damaged files set aside last,
    // which only the user deletes; a journal saved from the dialog then lists as saved.
    void recordingsListsThePlotAndTheDamaged() {
        const QString kept = leftBehind(m_dir->path(), START - 3600, {0, 2}, Ending::Closed);
        QVERIFY(QDir(m_dir->path()).mkpath(QStringLiteral("damaged")));
        const QString damaged =
            m_dir->filePath(QStringLiteral("damaged/journal-2025-01-01T00-00-00.000.qvjournal"));
        {
            // The inner block closes the file, so all of its bytes are on disk before the list is
            // read.
            QFile file(damaged);
            QVERIFY(file.open(QIODevice::WriteOnly));
            // Two million bytes are shown as 2.0 MB in the table below, so sizes count in decimal
            // units.
            file.write(QByteArray(2'000'000, 'x'));
        }
        RecordingJournalPresenter journals(m_control->recording(), m_control->session(), m_view.get(),
                                           &m_pool, nullptr, m_dir->path());
        TemperaturePlotView *plot = m_control->plot_view();
        plot->updateTemperature(20.0);
        m_now += 2.0;
        plot->updateTemperature(21.0);
        journals.showRecordings(nullptr);
        RecordingsDialog *dialog = journals.recordingsDialog();
        QCOMPARE(dialog->table->rowCount(), 3);
        QCOMPARE(dialog->table->item(0, 2)->text(), QStringLiteral("2"));
        QCOMPARE(dialog->table->item(0, 3)->text(), QStringLiteral("0:00:02"));
        QCOMPARE(dialog->table->item(0, 4)->text(), QStringLiteral("No (live)"));
        QCOMPARE(dialog->table->item(1, 4)->text(), QStringLiteral("No"));
        QCOMPARE(dialog->table->item(2, 4)->text(), QStringLiteral("Damaged (2.0 MB)"));
        dialog->table->selectRow(0);
        // The live recording cannot be deleted or exported from this list.
        QVERIFY(!dialog->delete_button->isEnabled());
        QVERIFY(!dialog->export_button->isEnabled());

        DialogAnswers answers;
        answers.answers = {m_dir->filePath(QStringLiteral("kept.csv"))};
        dialog->table->selectRow(1);
        QSignalSpy exported(journals.store(), &RecordingJournalStore::exportFinished);
        dialog->export_button->click();
        QVERIFY(exported.wait(5000));
        // Polled, since the row may be renewed only after the export signal. The next check reads
        // the mark from the file itself, not from the table.
        QTRY_COMPARE(dialog->table->item(1, 4)->text(), QStringLiteral("Yes"));
        QVERIFY(RecordingJournalFile::read(kept, false).saved);

        dialog->table->selectRow(2);
        answers.answers = {QStringLiteral("yes")};
        // A damaged file goes through the same question as a recording, and its row leaves the
        // table.
        dialog->delete_button->click();
        QVERIFY(!QFile::exists(damaged));
        QCOMPARE(dialog->table->rowCount(), 2);
        delete dialog;
    }

  private:
    // Belongs to m_control, so the pointer is good for one test only and must not be kept past
    // cleanup().
    Recording *recording() const { return m_control->recording(); }

    // One directory for the whole run, unlike m_dir, which is new for each test.
    QTemporaryDir m_settingsDir;
    // Declared before the view and the presenter, so it is destroyed after them; its destructor
    // waits for work still running.
    QThreadPool m_pool;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<CentralWidget> m_view;
    std::unique_ptr<ControlPresenter> m_control;
    // The time in seconds that the recording's clock reports.
    double m_now = START;
};

// Provides main() with an application object, which the widgets need. The moc file is included
// below because the Q_OBJECT class is defined in this source file rather than in a header.
QTEST_MAIN(TestRecordingJournalPresenter)
#include "tst_RecordingJournalPresenter.moc"
