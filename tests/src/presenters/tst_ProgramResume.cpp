/*
 * Tests that a set temperature program cut off by a crash can be taken up again from the recording
 * journal. A helper writes the journal such a crash would leave, a journal presenter recovers it
 * on the thread pool, and a question box offers to resume. Accepting sends a signal to the control
 * presenter, which plays the program on a session with a simulated stage. The tests then check the
 * setpoints, the signals, the plot or the journal read back from disk. Test functions share only
 * the simulator, directory, view and control that are rebuilt between them, and the pool.
 */
#include "DialogAnswers.h"
#include "HalvexWidgets/CheckableControlButton.h"
#include "NestedDialogAnswerer.h"
#include "StageSim/StageSimulator.h"
#include "models/Recording.h"
#include "models/RecordingJournal.h"
#include "models/SetpointProgramDocument.h"
#include "models/SetpointProgramFile.h"
#include "models/StageSession.h"
#include "presenters/ControlPresenter.h"
#include "presenters/RecordingJournalPresenter.h"
#include "util/SteadyWallClock.h"
#include "views/CentralWidget.h"
#include "views/TemperaturePlotView.h"
#include "views/TemperatureSetpointToolbar.h"

#include <QAbstractButton>
#include <QDir>
#include <QLoggingCategory>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

using File = RecordingJournalFile;

// A program of two hours: 30 °C, then a ramp from 40 °C at 1000 s to 60 °C at 3000 s, then 25 °C.
SetpointProgram twoHours() {
    SetpointProgram program;
    // The third value marks the start of a ramp to the next point, so at 2000 s the program is
    // half way from 40 to 60 °C, at 50 °C. The last point, at 7200 s, gives the 2:00:00 shown in
    // the question.
    program.points = {{0, 30}, {1000, 40, true}, {3000, 60}, {7200, 25}};
    return program;
}

}  // namespace

// Lets the program travel in a QVariant, which the data column and the arguments caught by
// QSignalSpy need. The macro has to stand outside any namespace.
Q_DECLARE_METATYPE(SetpointProgram)

// A recording recovered after a crash brings back the program that was playing, from where it stood.
class TestProgramResume : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase();
    void init();
    void cleanup();

    void resumesWhereItStoodOnTheRecoveredRecording();
    void declinedIsNotOfferedAgain();
    void offeredOnceTheStageReads();
    void stageLostWhileAskedResumesNothing();
    void clearedRecordingDropsTheOffer();
    // Qt Test calls this first and then runs the function of the same name without "_data" once
    // for each row.
    void programsOfDaysLoadPlayAndResumeUnchanged_data();
    void programsOfDaysLoadPlayAndResumeUnchanged();

  private:
    // A journal an earlier run left when it died `stoodAt` s into the program, 2000 s after the
    // recording began; the program started with the recording.
    QString crashedJournal(double stoodAt, int flags = 0, const SetpointProgram &program = twoHours());
    void connectStage();
    std::unique_ptr<RecordingJournalPresenter> journals();

    // Members are destroyed in reverse order of declaration, so the control goes before the view
    // and the pool it holds plain pointers to. Keep the pool above them.
    QThreadPool m_pool;
    StageSimulator m_sim;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<CentralWidget> m_view;
    std::unique_ptr<ControlPresenter> m_control;
};

void TestProgramResume::initTestCase() {
    QLoggingCategory::setFilterRules(QStringLiteral("src.*.debug=false"));
    // The default limit follows the number of cores; a fixed one gives the tasks sharing this pool
    // the same room on a small machine.
    m_pool.setMaxThreadCount(6);
}

void TestProgramResume::init() {
    StageSimulator::Options options;
    options.responseLatencyMs = 0.5;
    QVERIFY2(m_sim.start(options), qPrintable(m_sim.errorString()));
    m_dir = std::make_unique<QTemporaryDir>();
    m_view = std::make_unique<CentralWidget>();
    m_control = std::make_unique<ControlPresenter>(m_view.get(), &m_pool);
}

void TestProgramResume::cleanup() {
    // Tasks are told to stop before the wait, or the pool might not drain within the 20 s. Only
    // then does the control go, followed by the view it points to, with the simulator last because
    // the session talks to its port.
    m_control->stopTasks();
    QVERIFY(m_pool.waitForDone(20000));
    m_control.reset();
    m_view.reset();
    m_dir.reset();
    m_sim.stop();
}

QString TestProgramResume::crashedJournal(double stoodAt, int flags, const SetpointProgram &program) {
    File::Header header;
    // Three hours ago is longer than the two-hour program. A position counted by the wall clock
    // would be past the end, so the resume tests also show that the time since the crash is left
    // out.
    header.start_time = SteadyWallClock::now() - 3 * 3600.0;
    header.product_id = QStringLiteral("HX-PS-100");
    const QString path = QDir(m_dir->path()).filePath(File::fileNameFor(header.start_time));
    RecordingJournal journal(path, header);
    // Both ends are included, which makes 2001 readings, the last at 2000 s.
    for (int i = 0; i <= 2000; ++i)
        journal.append(double(i), 30.0, 1);
    journal.markProgram(SetpointProgramFile::programToJson(program));
    // The position is marked at 1995 s of the recording, 5 s before the last reading. For a
    // playing program those 5 s are counted on: a mark of 1995 s becomes 2000 s. With
    // PROGRAM_WAITING the mark itself is the answer.
    journal.markProgramPosition({1995.0, stoodAt - 5.0, flags});
    journal.close(false);
    return path;
}

void TestProgramResume::connectStage() {
    // The port path comes from the simulator started in init(). The product is the one
    // crashedJournal() writes into its header.
    m_control->deviceChanged(HalvexDeviceDetails(m_sim.portPath(), "HX-PS-100", 21034));
}

// The caller owns the presenter, and as a local of the test it is gone before cleanup() destroys
// the control whose recording and session it was given.
std::unique_ptr<RecordingJournalPresenter> TestProgramResume::journals() {
    auto presenter = std::make_unique<RecordingJournalPresenter>(
        m_control->recording(), m_control->session(), m_view.get(), &m_pool, nullptr, m_dir->path());
    // As the window wires them.
    connect(presenter.get(), &RecordingJournalPresenter::resume_program_signal, m_control.get(),
            &ControlPresenter::resumeProgram);
    return presenter;
}

void TestProgramResume::resumesWhereItStoodOnTheRecoveredRecording() {
    const QString path = crashedJournal(2000.0);
    auto presenter = journals();
    connectStage();
    QTRY_VERIFY_WITH_TIMEOUT(m_control->session()->isRunning(), 10000);
    // Both spies are set before recovery starts, so they catch the first setpoint of the resumed
    // program.
    QSignalSpy setpoints(m_control->session(), &StageSession::setpoint);
    QSignalSpy progress(m_control->session(), &StageSession::program_progress);

    presenter->recover(path);
    // Read on the pool: the question comes once the recording is in.
    QVERIFY(m_control->recording()->isLoading());
    QVERIFY(presenter->resumeQuestion() == nullptr);
    QTRY_VERIFY(!m_control->recording()->isLoading());
    QTRY_VERIFY(presenter->resumeQuestion() != nullptr);
    QMessageBox *question = presenter->resumeQuestion();
    // 2000 s is 33 min 20 s: the marked 1995 s and the 5 s recorded after it.
    QVERIFY(question->text().contains(QStringLiteral("0:33:20 of 2:00:00")));
    // Readings go on while it is open.
    const std::size_t before = m_control->recording()->size();
    QTRY_VERIFY_WITH_TIMEOUT(m_control->recording()->size() > before + 3, 10000);
    messageBoxButton(question, QStringLiteral("Resume"))->click();

    QTRY_VERIFY(m_control->isProgramPlaying());
    QVERIFY(m_control->setpoint_controls_view()->play_pause_button->isChecked());
    // On the ramp, half way: 50 °C, not the program's first point.
    const auto near = [&setpoints](double value) {
        return std::any_of(setpoints.cbegin(), setpoints.cend(), [value](const QList<QVariant> &args) {
            return std::abs(args.first().toDouble() - value) < 0.1;
        });
    };
    QTRY_VERIFY_WITH_TIMEOUT(near(50.0), 10000);
    // 30 °C is the first point and 40 °C the start of the ramp. Seeing either would mean that the
    // program restarted or went back to an earlier point.
    QVERIFY(!near(30.0) && !near(40.0));
    QTRY_VERIFY_WITH_TIMEOUT(!progress.isEmpty(), 10000);
    const auto reached = progress.last().first().value<ProgramPlayer::Progress>();
    // Time held does not move the program forward, so it is taken off before comparing. The upper
    // limit leaves 5 s for the waits above.
    QVERIFY(reached.elapsed - reached.held >= 2000.0 && reached.elapsed - reached.held < 2005.0);
    // The recovered recording is still on the plot, going on.
    QVERIFY(m_control->recording()->size() > 2001);

    // What plays now is in the journal, so a second crash resumes it again.
    m_control->disconnectDevice();
    presenter.reset();
    const File::Contents contents = File::read(path);
    QVERIFY(contents.program.has_value());
    // The mark made by crashedJournal() stands at 1995 s and would fail here; only one written
    // after the resume passes.
    QVERIFY(contents.program->last.position >= 2000.0);
}

void TestProgramResume::declinedIsNotOfferedAgain() {
    const QString path = crashedJournal(2000.0);
    auto presenter = journals();
    connectStage();
    QTRY_VERIFY_WITH_TIMEOUT(m_control->session()->isRunning(), 10000);
    presenter->recover(path);
    QTRY_VERIFY(!m_control->recording()->isLoading());
    QTRY_VERIFY(presenter->resumeQuestion() != nullptr);
    messageBoxButton(presenter->resumeQuestion(), QStringLiteral("Don't Resume"))->click();
    QTRY_VERIFY(presenter->resumeQuestion() == nullptr);
    QVERIFY(!m_control->isProgramPlaying());
    m_control->disconnectDevice();
    presenter.reset();
    const File::Contents contents = File::read(path);
    // Declining keeps the program in the journal but marks it as ended, and that is what stops a
    // later offer.
    QVERIFY(contents.program.has_value());
    QVERIFY(contents.program->ended());
}

void TestProgramResume::offeredOnceTheStageReads() {
    const QString path = crashedJournal(1200.0, File::PROGRAM_WAITING);
    auto presenter = journals();
    QSignalSpy messages(presenter.get(), &RecordingJournalPresenter::message_signal);
    presenter->recover(path);
    QTRY_VERIFY(!m_control->recording()->isLoading());
    QVERIFY(presenter->resumeQuestion() == nullptr);
    QVERIFY(messages.last().first().toString().contains(QStringLiteral("once the stage is connected")));
    // Connecting asks whether to clear the plot; the recovered recording stays.
    NestedDialogAnswerer answerer;
    answerer.answers.push_back({QStringLiteral("no"), {}, {}});
    connectStage();
    QCOMPARE(answerer.asked, QStringList{QStringLiteral("Clear Data")});
    QTRY_VERIFY_WITH_TIMEOUT(presenter->resumeQuestion() != nullptr, 10000);
    // It was waiting: the position is where it stood, not counted on.
    QVERIFY(presenter->resumeQuestion()->text().contains(QStringLiteral("0:19:55 of 2:00:00")));
    presenter->resumeQuestion()->reject();
}

// Clearing the recovered recording lets its program go too.
void TestProgramResume::clearedRecordingDropsTheOffer() {
    const QString path = crashedJournal(2000.0);
    auto presenter = journals();
    presenter->recover(path);
    QTRY_VERIFY(!m_control->recording()->isLoading());
    NestedDialogAnswerer answerer;
    answerer.answers.push_back({QStringLiteral("yes"), {}, {}});
    connectStage();
    QCOMPARE(answerer.asked, QStringList{QStringLiteral("Clear Data")});
    // Waits until readings come in, since that is when a pending offer would be made; checking
    // sooner would prove little.
    QTRY_VERIFY_WITH_TIMEOUT(m_control->recording()->size() > 3, 10000);
    QVERIFY(presenter->resumeQuestion() == nullptr);
    QVERIFY(!m_control->isProgramPlaying());
}

// The stage goes while the question is open: answering Resume must start nothing.
void TestProgramResume::stageLostWhileAskedResumesNothing() {
    const QString path = crashedJournal(2000.0);
    auto presenter = journals();
    QSignalSpy messages(presenter.get(), &RecordingJournalPresenter::message_signal);
    connectStage();
    QTRY_VERIFY_WITH_TIMEOUT(m_control->session()->isRunning(), 10000);
    presenter->recover(path);
    QTRY_VERIFY(!m_control->recording()->isLoading());
    QTRY_VERIFY(presenter->resumeQuestion() != nullptr);
    m_sim.hangUp();
    // The click has to come after the session has noticed the loss, otherwise it would still find
    // a running stage.
    QTRY_VERIFY_WITH_TIMEOUT(!m_control->session()->isRunning(), 10000);
    messageBoxButton(presenter->resumeQuestion(), QStringLiteral("Resume"))->click();
    QVERIFY(!m_control->isProgramPlaying());
    QVERIFY(!m_control->setpoint_controls_view()->play_pause_button->isChecked());
    QVERIFY(messages.last().first().toString().startsWith(QStringLiteral("The program was not resumed")));
}

void TestProgramResume::programsOfDaysLoadPlayAndResumeUnchanged_data() {
    QTest::addColumn<SetpointProgram>("program");
    SetpointProgram ramp;
    // Times are in seconds and a day has 86400, so the ramp ends at exactly two days. A time of
    // day would wrap 172800 to zero, and 90000 in the steps below to 3600.
    ramp.points = {{0.0, 30.0}, {600.0, 30.0, true}, {172800.0, 60.0}, {180000.0, 25.0}};
    QTest::newRow("a ramp of two days") << ramp;
    SetpointProgram steps;
    steps.points = {{0.0, 30.0}, {90000.0, 35.0}, {172800.0, 40.0}, {259200.0, 25.0}};
    QTest::newRow("steps over three days") << steps;
}

// A program longer than a day stays as it was through every road of the window: loaded from its
// file, edited, played, and resumed after a crash.
void TestProgramResume::programsOfDaysLoadPlayAndResumeUnchanged() {
    QFETCH(SetpointProgram, program);
    const QString file = QDir(m_dir->path()).filePath(QStringLiteral("days.json"));
    SetpointProgramFile::saveProgram(program, file);
    connectStage();
    QTRY_VERIFY_WITH_TIMEOUT(m_control->session()->isRunning(), 10000);
    TemperaturePlotView *plot = m_control->plot_view();
    {
        // The block limits the prepared answer to this one call, so it cannot serve a later
        // dialog.
        DialogAnswers dialogs;
        dialogs.answers = {file};
        m_control->loadSetpoints();
    }
    QCOMPARE(plot->getProgram(), program);
    // An edit of one point leaves the others where they were; undone, the file's program is back.
    SetpointProgramDocument *document = plot->programDocument();
    // A copy, so the time used for the move is the one before it. The point is addressed by its
    // id, not by its index.
    const auto second = document->points()[1];
    QVERIFY(document->movePoint(second.id, second.time + 60.0, 33.0).isEmpty());
    SetpointProgram edited = program;
    edited.points[1].time += 60.0;
    edited.points[1].temperature = 33.0;
    QCOMPARE(plot->getProgram(), edited);
    QVERIFY(document->undo());
    QCOMPARE(plot->getProgram(), program);

    // Set before the first play, so the count is 1 after playing and 2 after resuming.
    QSignalSpy started(m_control->session(), &StageSession::program_started);
    {
        DialogAnswers dialogs;
        dialogs.answers = {"yes"};  // clear the plot
        m_control->setpoint_controls_view()->play_pause_button->setChecked(true);
    }
    QTRY_COMPARE(started.size(), 1);
    QCOMPARE(started.first().first().value<SetpointProgram>(), program);
    m_control->setpoint_controls_view()->play_pause_button->setChecked(false);
    QVERIFY(!m_control->isProgramPlaying());

    // A crash 100,000 s into it, past the first day.
    const QString path = crashedJournal(100000.0, 0, program);
    auto presenter = journals();
    presenter->recover(path);
    QTRY_VERIFY(!m_control->recording()->isLoading());
    // The stage is already connected, so the offer follows the loading without a further step.
    QTRY_VERIFY(presenter->resumeQuestion() != nullptr);
    messageBoxButton(presenter->resumeQuestion(), QStringLiteral("Resume"))->click();
    QTRY_COMPARE(started.size(), 2);
    QCOMPARE(started.last().first().value<SetpointProgram>(), program);
    // The second argument is the position the program starts from. The limit is the marked 100000
    // - 5 s, so a start from the beginning or one wrapped at a day fails.
    QVERIFY(started.last().at(1).toDouble() >= 99995.0);
    QCOMPARE(plot->getProgram(), program);
}

// Supplies main() with the application object that the widgets need. The moc output is included
// below because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestProgramResume)
#include "tst_ProgramResume.moc"
