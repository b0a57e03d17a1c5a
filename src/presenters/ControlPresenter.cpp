/*
 * Links the console, graph and plot widgets to a StageSession that runs the stage and a Recording
 * that holds the measured data. User actions become session requests, and session signals come
 * back as display updates, messages and faults. deviceChanged() creates the stage and
 * startControlThread() passes it to the session; a disconnection or an error drops it again. The
 * play button's checked state drives setpoint programs, so refusing or ending one means unchecking
 * it, which re-enters toggleSetpointProgram(). Dialogs and questions run an event loop, so state
 * read before one has to be checked again after it.
 */
#include "presenters/ControlPresenter.h"

#include "Foundation/ErrorKinds.h"
#include "HalvexFileFunctions/file_output.h"
#include "HalvexFilePathChecker/path_checker.h"
#include "HalvexWidgets/AutoSizeControlButton.h"
#include "HalvexWidgets/BoundedDoubleSpinBox.h"
#include "HalvexWidgets/CheckableControlButton.h"
#include "HalvexWidgets/RGIconToggleButton.h"
#include "HalvexWidgets/SaveProgressDialog.h"
#include "models/Recording.h"
#include "models/RecordingExport.h"
#include "models/SetpointProgramDocument.h"
#include "models/SetpointProgramFile.h"
#include "models/StageSession.h"
#include "models/hardware_models/PeltierStage.h"
#include "models/hardware_models/SerialPortError.h"
#include "util/Defaults.h"
#include "util/LoggingFunctions.h"
#include "util/SteadyWallClock.h"
#include "views/CentralWidget.h"
#include "views/TemperatureConsoleView.h"
#include "views/TemperatureGraphView.h"
#include "views/TemperaturePlotToolbar.h"
#include "views/TemperaturePlotView.h"
#include "views/TemperatureSetpointToolbar.h"

#include <QAbstractButton>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcControlPresenter, "src.presenters.ControlPresenter")

ControlPresenter::ControlPresenter(CentralWidget *view, QThreadPool *thread_pool, QObject *parent)
    : QObject(parent),
      m_view(view),
      m_console_view(view->console_view),
      m_graph_view(view->graph_view),
      m_plot_view(view->graph_view->plot_view),
      m_plot_controls_view(view->graph_view->plot_controls_view),
      m_setpoint_controls_view(view->graph_view->setpoint_controls_view),
      m_thread_pool(thread_pool),
      m_session(new StageSession(thread_pool, this)),
      m_recording(new Recording(thread_pool, this)),
      m_program(new SetpointProgramDocument(this)),
      m_last_dir(QDir::homePath()) {
    m_plot_view->setRecording(m_recording);
    m_graph_view->setProgramDocument(m_program);
    // The feed needs both the session and the recording, and must exist before _connectSignals(),
    // which wires the plotting button to it.
    m_recording_feed = new RecordingFeed(m_session, m_recording, this);
    connect(m_recording, &Recording::saved, this, &ControlPresenter::_saveEnded);
    m_view->enableControls(false);
    _connectSignals();
    _connectSession();
}

// An unfinished save is cancelled with the recording, which keeps the old file; the session stops
// its loops.
ControlPresenter::~ControlPresenter() = default;

bool ControlPresenter::isSaving() const {
    return m_recording->isSaving();
}

void ControlPresenter::_connectSignals() {
    // toggled also fires when code changes the button, unlike clicked. The setChecked() calls in
    // _updateFaultStatus() and toggleSetpointProgram() rely on this to reach setEnable().
    connect(m_console_view->power_button, &QAbstractButton::toggled, this, &ControlPresenter::setEnable);
    connect(m_console_view->setpoint_box, &QAbstractSpinBox::editingFinished, this,
            &ControlPresenter::setSetpoint);
    connect(m_console_view->margin_box, &QAbstractSpinBox::editingFinished, this,
            &ControlPresenter::setMargin);
    connect(m_console_view->ramp_box, &QAbstractSpinBox::editingFinished, this,
            &ControlPresenter::setRampTime);
    connect(m_console_view->fan_toggle_button, &QAbstractButton::toggled, this,
            &ControlPresenter::fan_toggle_signal);
    connect(m_console_view->graph_toggle_button, &QAbstractButton::toggled, this,
            &ControlPresenter::graph_toggle_signal);
    connect(m_console_view->graph_toggle_button, &QAbstractButton::toggled, m_view,
            &CentralWidget::toggleGraphView);
    connect(m_plot_controls_view->plotting_button, &QAbstractButton::toggled, m_recording_feed,
            &RecordingFeed::setPlottingEnabled);
    connect(m_plot_controls_view->save_button, &QAbstractButton::clicked, this, &ControlPresenter::savePlot);
    connect(m_plot_controls_view->clear_button, &QAbstractButton::clicked, this, [this] { _clearPlot(); });
    connect(m_plot_controls_view->grid_button, &QAbstractButton::toggled, m_plot_view,
            &TemperaturePlotView::toggleGrid);
    connect(m_setpoint_controls_view->setpoint_button, &QAbstractButton::toggled, m_plot_view,
            &TemperaturePlotView::enableSetpointMode);
    connect(m_setpoint_controls_view->clear_setpoints_button, &QAbstractButton::clicked, m_graph_view,
            &TemperatureGraphView::clearSetpoints);
    connect(m_setpoint_controls_view->save_setpoints_button, &QAbstractButton::clicked, this,
            &ControlPresenter::saveSetpoints);
    connect(m_setpoint_controls_view->load_setpoints_button, &QAbstractButton::clicked, this,
            &ControlPresenter::loadSetpoints);
    // toggled is needed here too: resumeProgram(), _refusePlay() and disconnectDevice() work by
    // setting the button and letting this connection run toggleSetpointProgram().
    connect(m_setpoint_controls_view->play_pause_button, &QAbstractButton::toggled, this,
            &ControlPresenter::toggleSetpointProgram);
    connect(m_program, &SetpointProgramDocument::refused, this, &ControlPresenter::message_signal);
}

// The session passes on only what its attached loop sends, so these are made once.
void ControlPresenter::_connectSession() {
    connect(m_session, &StageSession::temperature, m_console_view,
            &TemperatureConsoleView::updateTemperature);
    connect(m_session, &StageSession::status, m_console_view, &TemperatureConsoleView::updateStatus);
    connect(m_session, &StageSession::fault, this, &ControlPresenter::_updateFaultStatus);
    connect(m_session, &StageSession::setpoint, m_console_view, &TemperatureConsoleView::updateSetpoint);
    connect(m_session, &StageSession::program_finished, this, &ControlPresenter::_setpointsFinished);
    connect(m_session, &StageSession::program_progress, this,
            [this](const ProgramPlayer::Progress &progress) {
                m_graph_view->updateProgramProgress(progress);
                if (progress.finished)
                    emit message_signal(tr("Program finished."));
            });
    connect(m_session, &StageSession::program_paused, this, &ControlPresenter::_programPausedByFault);
    connect(m_session, &StageSession::margin, m_console_view, &TemperatureConsoleView::updateMargin);
    connect(m_session, &StageSession::ramp_time, m_console_view, &TemperatureConsoleView::updateRampTime);
    connect(m_session, &StageSession::fan_speed, m_console_view, &TemperatureConsoleView::updateFanSpeed);
    connect(m_session, &StageSession::enabled, m_console_view, &TemperatureConsoleView::updatePowerButton);
    connect(m_session, &StageSession::communication_error, this, &ControlPresenter::_communicationError);
    connect(m_session, &StageSession::connection_error, this, &ControlPresenter::_connectionError);
    connect(m_session, &StageSession::paused, this, &ControlPresenter::_threadPaused);
    connect(m_session, &StageSession::finished, this, &ControlPresenter::_threadStopped);
}

void ControlPresenter::deviceChanged(const std::optional<HalvexDeviceDetails> &details) {
    log_message(
        lcControlPresenter(),
        QStringLiteral("Device changed to: %1").arg(details ? details->toString() : QStringLiteral("None")));
    if (!details) {
        disconnectDevice();
        return;
    }
    m_device = std::make_shared<PeltierStage>(details->address());
    m_view->enableControls(true);
    startControlThread();
}

// Replaces whatever loop is running with one for m_device. Clearing the plot may ask the user
// something, so the steps are ordered around that wait: retire the old loop, remember the stage,
// ask, compare, start.
void ControlPresenter::startControlThread() {
    if (!m_device)
        return;
    // Cut the earlier loop off before anything is asked: its late failure must not end this connection.
    m_session->retire();
    // Holding a reference, not just an address, keeps this stage alive during the question, so a
    // newer stage cannot be created at the same address and pass the comparison below.
    const std::shared_ptr<PeltierStage> wanted = m_device;
    // The result is not used: the connection goes ahead even if the plot was kept, for example
    // because a save is still reading the recording.
    _clearPlot(true);
    // The question ran the event loop: a newer connection or a disconnection may have come meanwhile.
    if (m_device != wanted)
        return;
    log_message(lcControlPresenter(), QStringLiteral("Starting control thread"));
    m_session->start(m_device);
}

void ControlPresenter::disconnectDevice() {
    m_session->stop();
    m_recording_feed->flush();
    // Unchecking a checked button runs toggleSetpointProgram(false). With the session stopped
    // first, a program no longer reported as playing goes straight to _setpointsFinished(), which
    // unlocks editing.
    m_setpoint_controls_view->play_pause_button->setChecked(false);
    m_view->enableControls(false);
    // A startControlThread() still waiting in its question sees from this that its stage is no
    // longer wanted, and returns without starting a loop.
    m_device.reset();
}

void ControlPresenter::stopTasks() {
    disconnectDevice();
    // disconnectDevice() alone lets a running save go on, as the recording does not depend on the
    // stage; here the save is ended as well.
    m_recording->cancelSave();
}

// A running loop is asked to pause and the session reports back through its paused signal. Without
// a loop no such report can be expected, so pause_signal is emitted at once.
void ControlPresenter::pauseControlThread() {
    if (m_session->isRunning())
        m_session->pause();
    else
        emit pause_signal();
}

void ControlPresenter::setEnable(bool enable) {
    // The session ignores a request without a loop; the skip is armed only for one that goes out.
    if (enable && m_session->isRunning())
        m_skip_next_fault = true;
    m_session->setEnable(enable);
}

void ControlPresenter::setSetpoint() {
    m_session->setSetpoint(m_console_view->setpoint_box->value());
}

void ControlPresenter::setMargin() {
    m_session->setMargin(m_console_view->margin_box->value());
}

void ControlPresenter::setRampTime() {
    m_session->setRampTime(m_console_view->ramp_box->value());
}

// The first report after an enable request is shown on the console but has no further effect,
// whatever its value. For example, after enabling, a report of 3 only updates the display; a
// second 3 unchecks the power button and emits fault_signal(3). Without the skip, a fault report
// already under way when the user enables the stage would switch it off again.
void ControlPresenter::_updateFaultStatus(int fault) {
    m_console_view->updateFaultStatus(fault);
    if (m_skip_next_fault) {
        m_skip_next_fault = false;
        return;
    }
    // Unchecking the button sends the disable request through setEnable(false), which does not arm
    // the skip. If the button is already unchecked, nothing is sent.
    if (fault != 0)
        m_console_view->power_button->setChecked(false);
    emit fault_signal(fault);
}

void ControlPresenter::_programPausedByFault(int fault) {
    // A code with no entry in the table still gets a readable name: an unlisted 42 would become
    // "Fault 42!".
    const QString name = Defaults::FAULT_MESSAGES.value(fault, tr("Fault %1!").arg(fault));
    emit message_signal(
        tr("Program paused by a fault (%1): nothing more is sent to the stage. Stop the program to end it.")
            .arg(name));
    // The banner stays while the fault does; the status bar's message may be replaced sooner.
    m_console_view->fault_banner->setText(TemperatureConsoleView::faultAdvice(fault) + QLatin1Char(' ') +
                                          tr("The program is paused."));
}

void ControlPresenter::_resetIndicators() {
    m_console_view->updateStatus(0);
    m_console_view->updateFaultStatus(0);
    emit fault_signal(0);
}

// Used when the session itself reports the failure, so unlike disconnectDevice() it sends no stop
// request. Dropping m_device makes a later startControlThread() return at once until
// deviceChanged() supplies a new stage.
void ControlPresenter::_lostStage() {
    _resetIndicators();
    m_view->enableControls(false);
    m_device.reset();
}

void ControlPresenter::_communicationError(const ErrorRecord &record) {
    log_traceback(lcControlPresenter(), record);
    // The window answers with a dialog, whose event loop may bring anything: the state is settled first.
    _lostStage();
    emit comm_error_signal(record);
    emit message_signal(tr("Communication error with device."));
}

void ControlPresenter::_connectionError(const ErrorRecord &record) {
    log_traceback(lcControlPresenter(), record);
    _lostStage();
    emit disconnect_signal();
    emit message_signal(_connectionErrorMessage(record));
}

// Only the SerialPortError constructor that takes a PortOpenFailure sets openFailure(). A write or
// read error during a command carries just a code and therefore falls through to the general text,
// as does an error of another type.
QString ControlPresenter::_connectionErrorMessage(const ErrorRecord &record) {
    // A port that never opened was not lost: the user needs the reason to do something about it.
    if (const std::optional<SerialPortError> error = record.as<SerialPortError>();
        error && error->openFailure())
        return error->message();
    return tr("Connection to device lost.");
}

void ControlPresenter::_threadStopped() {
    log_message(lcControlPresenter(), QStringLiteral("Control thread stopped"));
    _resetIndicators();
    emit disconnect_signal();
}

void ControlPresenter::showRecording(Recording *shown, const QString &title) {
    // Read before setRecording() changes the answer. live_recording_signal marks a real return to
    // the live recording, so the routine showRecording(nullptr) calls made before clearing,
    // playing or saving emit nothing when it is already shown.
    const bool wasOther = isShowingOtherRecording();
    m_plot_view->setRecording(shown ? shown : m_recording);
    m_plot_view->recording_label->setText(shown ? title : QString());
    m_plot_view->recording_label->setVisible(shown != nullptr);
    if (wasOther && !shown)
        emit live_recording_signal();
}

bool ControlPresenter::isShowingOtherRecording() const {
    return m_plot_view->recording() != m_recording;
}

// False means the recording was not cleared, either because a save is using it or because the
// graph view did not do it. toggleSetpointProgram() then refuses to start a fresh program, which
// would otherwise run into the old data.
bool ControlPresenter::_clearPlot(bool connecting) {
    // What is cleared, and what a connection or a program goes on with, is the recording.
    showRecording(nullptr);
    // The save in progress reads the recording in place.
    if (m_recording->isSaving())
        return false;
    return m_graph_view->clearPlot(connecting ? TemperatureGraphView::ClearReason::Connecting
                                              : TemperatureGraphView::ClearReason::Asked);
}

void ControlPresenter::_lockEditing(bool locked) {
    TemperatureSetpointToolbar *setpoints = m_setpoint_controls_view;
    setpoints->setpoint_button->setEnabled(!locked);
    // Disabling the button would not by itself end setpoint mode. Unchecking it does, through its
    // toggled connection to enableSetpointMode(). Unlocking does not check it again.
    if (locked)
        setpoints->setpoint_button->setChecked(false);
    setpoints->clear_setpoints_button->setEnabled(!locked);
    setpoints->load_setpoints_button->setEnabled(!locked);
    // Two conditions hold this button: a playing program and a save. If the program ends while a
    // save is running, the button stays disabled here and _saveEnded() enables it; in the opposite
    // order _saveEnded() leaves it disabled and the unlock enables it.
    m_plot_controls_view->clear_button->setEnabled(!locked && !m_recording->isSaving());
    m_console_view->setpoint_box->setEnabled(!locked && m_session->isRunning());
    // Undo and redo would change the drawing of the program that plays, not what plays.
    m_program->setLocked(locked);
}

// If the button is checked, unchecking it re-enters toggleSetpointProgram(false), which with no
// program playing calls _setpointsFinished() and so also lifts an editing lock already set. An
// empty message refuses silently, for cases where the user has just answered a question or the
// stage is gone.
void ControlPresenter::_refusePlay(const QString &message) {
    m_setpoint_controls_view->play_pause_button->setChecked(false);
    if (!message.isEmpty())
        emit message_signal(message);
}

void ControlPresenter::toggleSetpointProgram(bool play) {
    if (!play) {
        // Stopping a playing program leaves the clean-up to the session's program_finished signal.
        // Otherwise it is done here; the nested setChecked(false) in _setpointsFinished() then
        // changes nothing, which ends the recursion.
        if (m_session->isProgramPlaying())
            m_session->stopProgram();
        else
            _setpointsFinished();
        return;
    }
    if (m_session->isProgramPlaying())
        return;
    if (!m_session->isRunning())
        return _refusePlay();
    if (m_recording->isSaving())
        return _refusePlay(tr("Wait for the data save to finish."));
    // Takes over values still being typed in an edit box, so the checks below see the program as
    // the user sees it.
    m_plot_view->commitPendingEdits();
    if (m_plot_view->getSetpoints().empty())
        return _refusePlay(tr("No setpoints to run."));
    if (const QString problem = m_plot_view->getProgram().problem(); !problem.isEmpty())
        return _refusePlay(tr("The program cannot run: %1").arg(problem));
    // The program plays on with the recording, which the plot shows from now on.
    showRecording(nullptr);
    // A resumed program must keep its recording, so only a fresh one clears it. If the clearing is
    // declined, the play request is dropped.
    if (!m_resume && !_clearPlot())
        return _refusePlay();
    // The question ran the event loop: the stage may have failed, the button been switched off, or
    // an edit been committed as the focus left its box.
    QAbstractButton *playButton = m_setpoint_controls_view->play_pause_button;
    if (!m_session->isRunning() || !playButton->isChecked() || m_recording->isSaving())
        return _refusePlay();
    // Everything checked before the question is checked again on a new copy, and that same copy is
    // played, so no edit can slip in between the check and the start.
    m_plot_view->commitPendingEdits();
    const SetpointProgram program = m_plot_view->getProgram();
    if (program.empty())
        return _refusePlay(tr("No setpoints to run."));
    if (const QString problem = program.problem(); !problem.isEmpty())
        return _refusePlay(tr("The program cannot run: %1").arg(problem));
    // From here on the widgets are changed for a running program. Checking the plotting and power
    // buttons acts through their toggled connections: the feed starts plotting and setEnable(true)
    // goes to the session. A button that is already checked sends nothing.
    _lockEditing(true);
    m_plot_controls_view->plotting_button->setChecked(true);
    m_console_view->power_button->setChecked(true);

    // A resumed program goes on with the recording it was recovered with, from where it stood.
    const double start = SteadyWallClock::now() - (m_resume ? m_resume->position : 0.0);
    // Resuming moves the start into the past so that the elapsed time comes out right: with the
    // clock at 1000 and a position of 90, start is 910 and the program continues at 90. Only a
    // fresh program marks a new start in the recording.
    if (!m_resume)
        m_recording->startProgramAt(start);
    // The session can still decline, and the lock set above must then be undone; _refusePlay()
    // does that by unchecking the button.
    if (!m_session->playProgram(program, start, m_resume))
        _refusePlay();
}

// Needs a running loop and an unchecked play button, as setChecked(true) has to fire toggled to
// start anything. m_resume is set just for that synchronous call: left in place, it would make the
// next ordinary play skip the clearing and begin in the middle.
void ControlPresenter::resumeProgram(const SetpointProgram &program, const ProgramPlayer::Resume &resume) {
    m_plot_view->loadProgram(program);
    m_resume = resume;
    m_setpoint_controls_view->play_pause_button->setChecked(true);
    m_resume.reset();
}

void ControlPresenter::_setpointsFinished() {
    m_setpoint_controls_view->play_pause_button->setChecked(false);
    _lockEditing(false);
}

void ControlPresenter::saveSetpoints() {
    m_plot_view->commitPendingEdits();
    // The copy is taken and checked before the file dialog opens, so what is written is the
    // program that passed the check, even if the drawing changes meanwhile.
    const SetpointProgram program = m_plot_view->getProgram();
    if (program.empty()) {
        emit message_signal(tr("No setpoints to save."));
        return;
    }
    if (const QString problem = program.problem(); !problem.isEmpty()) {
        emit message_signal(tr("The program cannot be saved: %1").arg(problem));
        return;
    }
    const QString path = m_setpoint_controls_view->showSaveSetpointsDialog(m_last_dir);
    if (path.isEmpty())
        return;
    m_last_dir = QFileInfo(path).absolutePath();
    try {
        SetpointProgramFile::saveProgram(program, path);
    } catch (const OSError &error) {
        // ErrorRecord::fromCurrentException() reads the exception being handled, so it has to be
        // called inside the catch block.
        log_traceback(lcControlPresenter(), ErrorRecord::fromCurrentException());
        emit message_signal(
            tr("Error saving setpoints to %1: %2").arg(path, failure_reason(error.message())));
        return;
    }
    emit message_signal(tr("Setpoints saved to %1").arg(path));
}

void ControlPresenter::loadSetpoints() {
    const QString path = m_setpoint_controls_view->showLoadSetpointsDialog(m_last_dir);
    if (path.isEmpty())
        return;
    m_last_dir = QFileInfo(path).absolutePath();
    // Loading into a local keeps the drawn program untouched when the file cannot be read or is
    // refused.
    SetpointProgram program;
    try {
        program = SetpointProgramFile::loadProgram(path);
    } catch (const Error &error) {
        log_traceback(lcControlPresenter(), ErrorRecord::fromCurrentException());
        // A ProgramPointError is shown with its full message; other errors are passed through
        // failure_reason() first, as the surrounding text already names the path.
        const bool point = dynamic_cast<const ProgramPointError *>(&error) != nullptr;
        emit message_signal(tr("Error loading setpoints from %1: %2")
                                .arg(path, point ? error.message() : failure_reason(error.message())));
        return;
    }
    // A program that started while the file dialog was open keeps its markers.
    if (m_session->isProgramPlaying())
        return;
    m_plot_view->loadProgram(program);
    emit message_signal(tr("Setpoints loaded from %1").arg(path));
}

void ControlPresenter::savePlot() {
    // What is saved is what the plot shows.
    showRecording(nullptr);
    if (m_recording->isSaving() || !m_recording->hasData())
        return;
    QString path = m_plot_controls_view->showSaveDataDialog(m_last_dir);
    // A save may have started, or the plot been cleared, while the dialog was open.
    if (path.isEmpty() || m_recording->isSaving() || !m_recording->hasData())
        return;
    m_last_dir = QFileInfo(path).absolutePath();
    const QString suffix = file_suffix(path).toLower();
    // The chosen extension decides the format, whatever its case: "run.PNG" is exported as an
    // image, "run" becomes "run.csv", and another extension goes to the data export, which may
    // refuse it.
    if (suffix == QLatin1String(".png") || suffix == QLatin1String(".svg")) {
        _saveImage(path);
        return;
    }
    if (suffix.isEmpty())
        path += QStringLiteral(".csv");
    _saveData(path);
}

void ControlPresenter::_saveImage(const QString &path) {
    try {
        m_graph_view->exportPlotImage(path);
    } catch (const Error &error) {
        log_traceback(lcControlPresenter(), ErrorRecord::fromCurrentException());
        emit message_signal(tr("Error saving data to %1: %2").arg(path, failure_reason(error.message())));
        return;
    }
    emit message_signal(tr("Data saved to %1").arg(path));
}

// Exports the plot as it stands, including another recording being shown, whereas savePlot() first
// returns to the live one.
void ControlPresenter::exportPlotImage() {
    const QString path = m_plot_controls_view->showExportImageDialog(m_last_dir);
    if (path.isEmpty())
        return;
    m_last_dir = QFileInfo(path).absolutePath();
    try {
        m_graph_view->exportPlotImage(path);
    } catch (const Error &error) {
        log_traceback(lcControlPresenter(), ErrorRecord::fromCurrentException());
        emit message_signal(
            tr("Error saving the plot image to %1: %2").arg(path, failure_reason(error.message())));
        return;
    }
    emit message_signal(tr("Plot image saved to %1").arg(path));
}

// Only starts the export; the result arrives later in _saveEnded(). The clear button is disabled
// meanwhile because the export reads the recording in place.
void ControlPresenter::_saveData(const QString &path) {
    RecordingExport *exporter = m_recording->save(path);
    if (!exporter)
        return;
    const qint64 total = exporter->rows();
    m_plot_controls_view->clear_button->setEnabled(false);
    if (total >= SAVE_DIALOG_THRESHOLD) {
        // Progress is given in thousandths: 50000 of 200000 rows gives 250. Both lambdas hold the
        // bare exporter pointer, so the dialog must not call them once the exporter is gone;
        // _saveEnded() hides the dialog and schedules its deletion.
        m_saveDialog = m_plot_controls_view->showSaveProgress(
            path, [exporter, total] { return int(1000 * exporter->rowsWritten() / total); },
            [exporter] { exporter->cancel(); });
    }
}

void ControlPresenter::_saveEnded(RecordingExport::Outcome outcome, const ErrorRecord &failure,
                                  const QString &path) {
    // The end can arrive inside the dialog's own setValue(), whose event processing delivers it.
    if (SaveProgressDialog *dialog = m_saveDialog.data()) {
        // Hidden at once but deleted only later, because the dialog's own code may still be on the
        // call stack. A save below the threshold has no dialog to remove.
        dialog->hide();
        dialog->deleteLater();
    }
    m_plot_controls_view->clear_button->setEnabled(!m_session->isProgramPlaying());
    // Emitted for every outcome and before the failure handling, so that a rethrown error cannot
    // keep listeners from learning that the save is over.
    emit save_finished();
    switch (outcome) {
        case RecordingExport::Outcome::Saved:
            emit message_signal(tr("Data saved to %1").arg(path));
            return;
        case RecordingExport::Outcome::Cancelled:
            emit message_signal(tr("Saving data to %1 cancelled.").arg(path));
            return;
        case RecordingExport::Outcome::Failed:
            break;
    }
    // A refused extension or header encoding is reported like a refused write; anything else goes on
    // to the unexpected-error handler.
    if (!failure.is<InvalidArgumentError>() && !failure.is<UnicodeEncodeError>() && !failure.is<OSError>())
        failure.rethrow();
    log_traceback(lcControlPresenter(), failure);
    emit message_signal(tr("Error saving data to %1: %2").arg(path, failure_reason(failure.message())));
}

void ControlPresenter::updateTheme(const QString &theme) {
    m_view->updateTheme(theme);
}
