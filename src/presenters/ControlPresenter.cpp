/*
 * Links the console, plot and toolbar views to one StageSession: edits in the views become session
 * requests, and the session's signals update the views or end the connection. deviceChanged()
 * makes the stage and starts the control loop, while disconnectDevice() and _lostStage() drop the
 * stage again. Setpoint programs start and stop through the checked state of play_pause_button,
 * also when code rather than the user changes it. A data save runs in the background, and m_export
 * is non-null for as long as it does. Questions and file dialogs run an event loop, so state
 * tested before one may have to be tested again after it.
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
#include "PlotKit/PlotCurveItem.h"
#include "PlotKit/SeriesData.h"
#include "models/RecordingExport.h"
#include "models/SetpointProgramFile.h"
#include "models/StageSession.h"
#include "models/hardware_models/PeltierStage.h"
#include "models/hardware_models/SerialPortError.h"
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
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcControlPresenter, "src.presenters.ControlPresenter")

ControlPresenter::ControlPresenter(CentralWidget *view, QThreadPool *thread_pool, QObject *parent)
    : QObject(parent),
      view(view),
      console_view(view->console_view),
      graph_view(view->graph_view),
      plot_view(view->graph_view->plot_view),
      plot_controls_view(view->graph_view->plot_controls_view),
      setpoint_controls_view(view->graph_view->setpoint_controls_view),
      thread_pool(thread_pool),
      session(new StageSession(thread_pool, this)),
      last_dir(QDir::homePath()) {
    plot_view->setReleasePool(thread_pool);
    // Has to exist before _connectSignals(), which connects the plotting button to it.
    recording_feed = new RecordingFeed(session, plot_view, this);
    view->enableControls(false);
    _connectSignals();
    _connectSession();
}

ControlPresenter::~ControlPresenter() {
    // An unfinished save is cancelled, which keeps the old file; the session stops its loops.
    delete m_export;
}

void ControlPresenter::_connectSignals() {
    connect(console_view->power_button, &QAbstractButton::toggled, this, &ControlPresenter::setEnable);
    // editingFinished comes on Return or when the focus leaves the box, not on setValue(). A
    // half-typed number is therefore not sent, and a value shown by code is not echoed back to the
    // stage.
    connect(console_view->setpoint_box, &QAbstractSpinBox::editingFinished, this,
            &ControlPresenter::setSetpoint);
    connect(console_view->margin_box, &QAbstractSpinBox::editingFinished, this, &ControlPresenter::setMargin);
    connect(console_view->ramp_box, &QAbstractSpinBox::editingFinished, this, &ControlPresenter::setRampTime);
    connect(console_view->fan_toggle_button, &QAbstractButton::toggled, this,
            &ControlPresenter::fan_toggle_signal);
    connect(console_view->graph_toggle_button, &QAbstractButton::toggled, this,
            &ControlPresenter::graph_toggle_signal);
    connect(console_view->graph_toggle_button, &QAbstractButton::toggled, view,
            &CentralWidget::toggleGraphView);
    connect(plot_controls_view->plotting_button, &QAbstractButton::toggled, recording_feed,
            &RecordingFeed::setPlottingEnabled);
    connect(plot_controls_view->save_button, &QAbstractButton::clicked, this, &ControlPresenter::savePlot);
    connect(plot_controls_view->clear_button, &QAbstractButton::clicked, this, &ControlPresenter::_clearPlot);
    connect(plot_controls_view->grid_button, &QAbstractButton::toggled, plot_view,
            &TemperaturePlotView::toggleGrid);
    connect(setpoint_controls_view->setpoint_button, &QAbstractButton::toggled, plot_view,
            &TemperaturePlotView::enableSetpointMode);
    connect(setpoint_controls_view->clear_setpoints_button, &QAbstractButton::clicked, graph_view,
            &TemperatureGraphView::clearSetpoints);
    connect(setpoint_controls_view->save_setpoints_button, &QAbstractButton::clicked, this,
            &ControlPresenter::saveSetpoints);
    connect(setpoint_controls_view->load_setpoints_button, &QAbstractButton::clicked, this,
            &ControlPresenter::loadSetpoints);
    connect(setpoint_controls_view->play_pause_button, &QAbstractButton::toggled, this,
            &ControlPresenter::toggleSetpointProgram);
}

// The session passes on only what its attached loop sends, so these are made once.
void ControlPresenter::_connectSession() {
    connect(session, &StageSession::temperature, console_view, &TemperatureConsoleView::updateTemperature);
    connect(session, &StageSession::status, console_view, &TemperatureConsoleView::updateStatus);
    connect(session, &StageSession::fault, this, &ControlPresenter::_updateFaultStatus);
    connect(session, &StageSession::setpoint, console_view, &TemperatureConsoleView::updateSetpoint);
    connect(session, &StageSession::program_finished, this, &ControlPresenter::_setpointsFinished);
    // The message hangs on the progress report's finished flag; resetting the button and unlocking
    // the editing controls is left to program_finished.
    connect(session, &StageSession::program_progress, this, [this](const ProgramPlayer::Progress &progress) {
        graph_view->updateProgramProgress(progress);
        if (progress.finished)
            emit message_signal(tr("Program finished."));
    });
    connect(session, &StageSession::margin, console_view, &TemperatureConsoleView::updateMargin);
    connect(session, &StageSession::ramp_time, console_view, &TemperatureConsoleView::updateRampTime);
    connect(session, &StageSession::fan_speed, console_view, &TemperatureConsoleView::updateFanSpeed);
    connect(session, &StageSession::enabled, console_view, &TemperatureConsoleView::updatePowerButton);
    connect(session, &StageSession::communication_error, this, &ControlPresenter::_communicationError);
    connect(session, &StageSession::connection_error, this, &ControlPresenter::_connectionError);
    connect(session, &StageSession::paused, this, &ControlPresenter::_threadPaused);
    connect(session, &StageSession::finished, this, &ControlPresenter::_threadStopped);
}

void ControlPresenter::deviceChanged(const std::optional<HalvexDeviceDetails> &details) {
    log_message(
        lcControlPresenter(),
        QStringLiteral("Device changed to: %1").arg(details ? details->toString() : QStringLiteral("None")));
    if (!details) {
        disconnectDevice();
        return;
    }
    device = std::make_shared<PeltierStage>(details->address());
    view->enableControls(true);
    startControlThread();
}

void ControlPresenter::startControlThread() {
    if (!device)
        return;
    // Cut the earlier loop off before anything is asked: its late failure must not end this connection.
    session->retire();
    // Besides serving the comparison below, this share keeps the stage alive during the question,
    // so a newer stage cannot turn up at the same address and be mistaken for it.
    const std::shared_ptr<PeltierStage> wanted = device;
    // The result is not used: the loop starts whether or not the plot was cleared.
    _clearPlot();
    // The question ran the event loop: a newer connection or a disconnection may have come meanwhile.
    if (device != wanted)
        return;
    log_message(lcControlPresenter(), QStringLiteral("Starting control thread"));
    session->start(device);
}

void ControlPresenter::disconnectDevice() {
    session->stop();
    recording_feed->flush();
    // Unchecking a checked button runs toggleSetpointProgram(false), which stops a playing program
    // or, with none playing, unlocks the editing controls.
    setpoint_controls_view->play_pause_button->setChecked(false);
    view->enableControls(false);
    // An empty device also makes a startControlThread() that is still waiting for its question
    // give up.
    device.reset();
}

void ControlPresenter::stopTasks() {
    disconnectDevice();
    if (m_export) {
        m_export->cancelAndWait();
        // The end is handled here without waiting for the exporter's finished signal. Should that
        // signal arrive as well, whichever call comes second finds m_export null and does nothing.
        _saveEnded(int(RecordingExport::Outcome::Cancelled), ErrorRecord());
    }
}

void ControlPresenter::pauseControlThread() {
    // Without a running loop no paused signal can be expected, so the request is answered at once.
    if (session->isRunning())
        session->pause();
    else
        emit pause_signal();
}

void ControlPresenter::setEnable(bool enable) {
    // The session ignores a request without a loop; the skip is armed only for one that goes out.
    if (enable && session->isRunning())
        _skip_next_fault = true;
    session->setEnable(enable);
}

void ControlPresenter::setSetpoint() {
    session->setSetpoint(console_view->setpoint_box->value());
}

void ControlPresenter::setMargin() {
    session->setMargin(console_view->margin_box->value());
}

void ControlPresenter::setRampTime() {
    session->setRampTime(console_view->ramp_box->value());
}

// The first report after an enable request is shown but has no further effect, whatever its value.
// If setEnable(true) is followed by the reports 1 and 1, the first only updates the console; the
// second switches the power button off and is passed on through fault_signal.
void ControlPresenter::_updateFaultStatus(int fault) {
    console_view->updateFaultStatus(fault);
    if (_skip_next_fault) {
        _skip_next_fault = false;
        return;
    }
    // Unchecking the button runs setEnable(false), so a fault also sends the disable request to
    // the session.
    if (fault != 0)
        console_view->power_button->setChecked(false);
    emit fault_signal(fault);
}

// Writes to the console directly instead of going through _updateFaultStatus(), which would use up
// an armed skip and then hold back the fault_signal.
void ControlPresenter::_resetIndicators() {
    console_view->updateStatus(0);
    console_view->updateFaultStatus(0);
    emit fault_signal(0);
}

// Follows an error reported by the session itself, so unlike disconnectDevice() it sends the
// session no stop. With device empty, startControlThread() does nothing until deviceChanged()
// brings a new stage.
void ControlPresenter::_lostStage() {
    _resetIndicators();
    view->enableControls(false);
    device.reset();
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

// Only a SerialPortError built from a PortOpenFailure has an openFailure(). One built from a
// message and a code, as for a failed read or write, gets the general text like any other error.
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

// Returns false when the plot was not cleared, which toggleSetpointProgram() takes as a reason not
// to play. The view may ask the user first, so callers must expect changed state on return.
bool ControlPresenter::_clearPlot() {
    // The save in progress reads the recording in place.
    if (m_export)
        return false;
    return graph_view->clearPlot();
}

void ControlPresenter::_lockEditing(bool locked) {
    TemperatureSetpointToolbar *setpoints = setpoint_controls_view;
    setpoints->setpoint_button->setEnabled(!locked);
    // Unchecking also takes the plot out of setpoint mode through the toggled connection.
    // Unlocking enables the button again but does not check it.
    if (locked)
        setpoints->setpoint_button->setChecked(false);
    setpoints->clear_setpoints_button->setEnabled(!locked);
    setpoints->load_setpoints_button->setEnabled(!locked);
    // Unlocking gives back only what nothing else holds. If a program ends during a data save, the
    // clear button stays disabled here and _saveEnded() enables it later; likewise the setpoint
    // box needs a running loop.
    plot_controls_view->clear_button->setEnabled(!locked && !m_export);
    console_view->setpoint_box->setEnabled(!locked && session->isRunning());
}

// Unchecking the button re-enters toggleSetpointProgram(false). With no program playing, that
// reaches _setpointsFinished() and unlocks the editing controls, so this also serves as the way
// back after _lockEditing(true). An empty message refuses silently.
void ControlPresenter::_refusePlay(const QString &message) {
    setpoint_controls_view->play_pause_button->setChecked(false);
    if (!message.isEmpty())
        emit message_signal(message);
}

void ControlPresenter::toggleSetpointProgram(bool play) {
    if (!play) {
        // For a playing program only the stop is requested here; the controls are unlocked when
        // the session reports program_finished.
        if (session->isProgramPlaying())
            session->stopProgram();
        else
            _setpointsFinished();
        return;
    }
    // Checking the button while a program already plays must not start it a second time.
    if (session->isProgramPlaying())
        return;
    if (!session->isRunning())
        return _refusePlay();
    if (m_export)
        return _refusePlay(tr("Wait for the data save to finish."));
    // Takes in numbers still being typed, so that the checks below judge the program the user
    // sees. Everything that can refuse without a question is tested before the plot is cleared.
    plot_view->commitPendingEdits();
    if (plot_view->getSetpoints().empty())
        return _refusePlay(tr("No setpoints to run."));
    if (const QString problem = plot_view->getProgram().problem(); !problem.isEmpty())
        return _refusePlay(tr("The program cannot run: %1").arg(problem));
    if (!m_resume && !_clearPlot())
        return _refusePlay();
    // The question ran the event loop: the stage may have failed, the button been switched off, or
    // an edit been committed as the focus left its box.
    QAbstractButton *playButton = setpoint_controls_view->play_pause_button;
    if (!session->isRunning() || !playButton->isChecked() || m_export)
        return _refusePlay();
    plot_view->commitPendingEdits();
    // Fetched again and checked again, because the program tested before the question may have
    // been edited since.
    const SetpointProgram program = plot_view->getProgram();
    if (program.empty())
        return _refusePlay(tr("No setpoints to run."));
    if (const QString problem = program.problem(); !problem.isEmpty())
        return _refusePlay(tr("The program cannot run: %1").arg(problem));
    _lockEditing(true);
    // The program's run has to be recorded, so plotting is switched on for it. Checking the power
    // button runs setEnable(true), which puts the enable request ahead of playProgram().
    plot_controls_view->plotting_button->setChecked(true);
    console_view->power_button->setChecked(true);

    // A resumed program goes on with the recording it was recovered with, from where it stood.
    const double start = SteadyWallClock::now() - (m_resume ? m_resume->position : 0.0);
    // start is the moment at which the program stood at zero. With the clock at 1000 and a resume
    // position of 90 it is 910, so the elapsed time continues at 90. A fresh program also uses it
    // as the zero of the recording, while a resumed one leaves recording_start_time untouched.
    if (!m_resume)
        plot_view->recording_start_time = start;
    // The editing controls are already locked at this point; if the session declines,
    // _refusePlay() releases them.
    if (!session->playProgram(program, start, m_resume))
        _refusePlay();
}

// m_resume is set only while setChecked() runs: the toggled signal calls
// toggleSetpointProgram(true) directly, which reads it. Clearing it afterwards lets the next click
// start a program from the beginning. The button must be unchecked beforehand, since setChecked()
// emits nothing without a change.
void ControlPresenter::resumeProgram(const SetpointProgram &program, const ProgramPlayer::Resume &resume) {
    plot_view->loadProgram(program);
    m_resume = resume;
    setpoint_controls_view->play_pause_button->setChecked(true);
    m_resume.reset();
}

// Unchecking a checked button comes back here through toggleSetpointProgram(false) when no program
// plays. The inner call finds the button already unchecked, so the recursion ends after one level.
void ControlPresenter::_setpointsFinished() {
    setpoint_controls_view->play_pause_button->setChecked(false);
    _lockEditing(false);
}

void ControlPresenter::saveSetpoints() {
    plot_view->commitPendingEdits();
    // A copy taken and checked before the dialog opens: the user is not asked for a path in vain,
    // and edits made meanwhile do not reach the file.
    const SetpointProgram program = plot_view->getProgram();
    if (program.empty()) {
        emit message_signal(tr("No setpoints to save."));
        return;
    }
    if (const QString problem = program.problem(); !problem.isEmpty()) {
        emit message_signal(tr("The program cannot be saved: %1").arg(problem));
        return;
    }
    const QString path = setpoint_controls_view->showSaveSetpointsDialog(last_dir);
    if (path.isEmpty())
        return;
    // Remembered before writing, so the next dialog opens in this folder even if the save fails.
    last_dir = QFileInfo(path).absolutePath();
    try {
        SetpointProgramFile::saveProgram(program, path);
    } catch (const OSError &error) {
        log_traceback(lcControlPresenter(), ErrorRecord::fromCurrentException());
        emit message_signal(
            tr("Error saving setpoints to %1: %2").arg(path, failure_reason(error.message())));
        return;
    }
    emit message_signal(tr("Setpoints saved to %1").arg(path));
}

void ControlPresenter::loadSetpoints() {
    const QString path = setpoint_controls_view->showLoadSetpointsDialog(last_dir);
    if (path.isEmpty())
        return;
    last_dir = QFileInfo(path).absolutePath();
    // Loaded into a local first, so a file that cannot be read leaves the markers on the plot as
    // they are.
    SetpointProgram program;
    try {
        program = SetpointProgramFile::loadProgram(path);
    } catch (const Error &error) {
        log_traceback(lcControlPresenter(), ErrorRecord::fromCurrentException());
        // A ProgramPointError is shown with its whole message; for other errors failure_reason()
        // picks the text, as the path is already part of the sentence.
        const bool point = dynamic_cast<const ProgramPointError *>(&error) != nullptr;
        emit message_signal(tr("Error loading setpoints from %1: %2")
                                .arg(path, point ? error.message() : failure_reason(error.message())));
        return;
    }
    // A program that started while the file dialog was open keeps its markers.
    if (session->isProgramPlaying())
        return;
    plot_view->loadProgram(program);
    emit message_signal(tr("Setpoints loaded from %1").arg(path));
}

void ControlPresenter::savePlot() {
    if (m_export || !plot_view->hasData())
        return;
    QString path = plot_controls_view->showSaveDataDialog(last_dir);
    // A save may have started, or the plot been cleared, while the dialog was open.
    if (path.isEmpty() || m_export || !plot_view->hasData())
        return;
    last_dir = QFileInfo(path).absolutePath();
    // Lower case is used for the comparison only; the path keeps its spelling. "plot.PNG" gives
    // ".png" and is saved as an image, "run" has no suffix and becomes "run.csv", and a path with
    // another suffix goes to _saveData() unchanged.
    const QString suffix = file_suffix(path).toLower();
    if (suffix == QLatin1String(".png") || suffix == QLatin1String(".svg")) {
        _saveImage(path);
        return;
    }
    if (suffix.isEmpty())
        path += QStringLiteral(".csv");
    _saveData(path);
}

// Runs to its end within the call, so unlike _saveData() it sets no m_export and blocks neither
// clearing nor playing.
void ControlPresenter::_saveImage(const QString &path) {
    try {
        graph_view->exportPlotImage(path);
    } catch (const Error &error) {
        log_traceback(lcControlPresenter(), ErrorRecord::fromCurrentException());
        emit message_signal(tr("Error saving data to %1: %2").arg(path, failure_reason(error.message())));
        return;
    }
    emit message_signal(tr("Data saved to %1").arg(path));
}

void ControlPresenter::_saveData(const QString &path) {
    const std::vector<TemperaturePlotView::CurveSegment> &segments = plot_view->segments();
    if (segments.empty())
        return;
    // Counted once at the start, so the progress display and the export share one fixed total.
    const qint64 total = qint64(plot_view->pointCount());
    m_export = new RecordingExport(path, {QStringLiteral("Time (s)"), QStringLiteral("Temperature (°C)")},
                                   total, plot_view->exportRows(), this);
    plot_view->streamExport(m_export);
    connect(m_export, &RecordingExport::finished, this,
            [this](RecordingExport::Outcome outcome, const ErrorRecord &failure) {
                _saveEnded(int(outcome), failure);
            });
    // Shows in the toolbar what _clearPlot() enforces while m_export is set; _saveEnded() lifts
    // it.
    plot_controls_view->clear_button->setEnabled(false);

    if (total >= SAVE_DIALOG_THRESHOLD) {
        // Progress is given in thousandths. With 500 of 2000 rows written, 1000 * 500 / 2000 is
        // 250; dividing first would give 0 in integer arithmetic until the last row.
        m_saveDialog = plot_controls_view->showSaveProgress(
            path, [exporter = m_export, total] { return int(1000 * exporter->rowsWritten() / total); },
            [exporter = m_export] { exporter->cancel(); });
    }
    // Started last, when the finished connection and the dialog are in place, so that even a very
    // short save is seen to end.
    m_export->start(thread_pool);
}

void ControlPresenter::_saveEnded(int outcome, const ErrorRecord &failure) {
    // Emptied before anything else happens, so a second call returns at once and receivers of the
    // signals below already find no save in progress.
    RecordingExport *exporter = std::exchange(m_export, nullptr);
    if (!exporter)
        return;
    // Taken before the signals go out, because a receiver that runs an event loop may let the
    // deferred deletion of the exporter happen.
    const QString path = exporter->path();
    const qint64 total = exporter->rows();
    // Deferred because this may be running inside the exporter's own finished signal. The dialog
    // is deleted immediately afterwards and thus goes first, as its callbacks hold the bare
    // exporter pointer.
    exporter->deleteLater();
    delete m_saveDialog.data();
    // A playing program keeps clearing locked even after the save; _lockEditing(false) enables the
    // button when the program ends.
    plot_controls_view->clear_button->setEnabled(!session->isProgramPlaying());
    // Goes out for every outcome and ahead of the message, including a failure that is rethrown
    // below.
    emit save_finished();
    switch (RecordingExport::Outcome(outcome)) {
        case RecordingExport::Outcome::Saved:
            emit message_signal(tr("Data saved to %1").arg(path));
            emit data_saved_signal(total);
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
    view->updateTheme(theme);
}
