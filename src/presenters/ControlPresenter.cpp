#include "presenters/ControlPresenter.h"

#include "Foundation/ErrorKinds.h"
#include "HalvexFileFunctions/DelimitedStreamWriter.h"
#include "HalvexFilePathChecker/path_checker.h"
#include "HalvexWidgets/AutoSizeControlButton.h"
#include "HalvexWidgets/BoundedDoubleSpinBox.h"
#include "HalvexWidgets/CheckableControlButton.h"
#include "HalvexWidgets/RGIconToggleButton.h"
#include "HalvexWidgets/SaveProgressDialog.h"
#include "PlotKit/PlotCurveItem.h"
#include "models/ControlThread.h"
#include "models/SetpointProgramFile.h"
#include "models/hardware_models/PeltierStage.h"
#include "models/hardware_models/SerialPortError.h"
#include "util/LoggingFunctions.h"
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
#include <QPointer>
#include <QThread>
#include <QThreadPool>
#include <QTimer>
#include <QToolButton>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <span>

Q_LOGGING_CATEGORY(lcControlPresenter, "src.presenters.ControlPresenter")

// One loop the presenter owns. A loop is attached while its signals still reach the views; it is
// detached once a newer loop replaces it, and then only its end is waited for.
struct ControlPresenter::Loop {
    std::unique_ptr<ControlThread> thread;
    bool attached = true;
    bool started = false;
};

// A pool thread reports through this that a loop's run has returned; the presenter's destructor
// waits here for every run it started.
struct ControlPresenter::Mailbox {
    std::mutex mutex;
    std::condition_variable idle;
    ControlPresenter *presenter = nullptr;
    int active = 0;
};

// A data save in progress: the writer runs on its own thread and asks for the recording block by
// block; the user-interface thread copies each block (fill) and hands it over.
struct ControlPresenter::SaveJob {
    static constexpr std::size_t BLOCK = 65536;

    std::unique_ptr<DelimitedStreamWriter> writer;
    QThread *thread = nullptr;
    QObject *context = nullptr;
    std::function<void()> fill;
    std::size_t copied = 0;  // user-interface thread only
    bool saved = false;
    std::exception_ptr failure;

    std::mutex mutex;
    std::condition_variable handed;
    std::vector<double> times, temperatures;
    bool ready = false;
    bool closed = false;
    std::vector<double> writingTimes, writingTemperatures;  // writer thread only

    ~SaveJob() {
        if (thread) {
            close();
            thread->wait();
            delete thread;
        }
    }

    // Writer thread: the next block, false once the recording is written or the save is closed.
    bool nextBlock(QList<std::span<const double>> &columns) {
        std::unique_lock lock(mutex);
        if (closed)
            return false;
        ready = false;
        QMetaObject::invokeMethod(context, fill, Qt::QueuedConnection);
        handed.wait(lock, [this] { return ready || closed; });
        if (!ready)
            return false;
        writingTimes.swap(times);
        writingTemperatures.swap(temperatures);
        if (writingTimes.empty())
            return false;
        columns = {std::span<const double>(writingTimes), std::span<const double>(writingTemperatures)};
        return true;
    }

    void hand(std::vector<double> blockTimes, std::vector<double> blockTemperatures) {
        {
            std::lock_guard lock(mutex);
            times = std::move(blockTimes);
            temperatures = std::move(blockTemperatures);
            ready = true;
        }
        handed.notify_all();
    }

    // Cancels first, so the writer does not take the end of the blocks for the end of the data.
    void close() {
        writer->cancel();
        {
            std::lock_guard lock(mutex);
            closed = true;
        }
        handed.notify_all();
    }
};

ControlPresenter::ControlPresenter(CentralWidget *view, QThreadPool *thread_pool, QObject *parent)
    : QObject(parent),
      view(view),
      console_view(view->console_view),
      graph_view(view->graph_view),
      plot_view(view->graph_view->plot_view),
      plot_controls_view(view->graph_view->plot_controls_view),
      setpoint_controls_view(view->graph_view->setpoint_controls_view),
      thread_pool(thread_pool),
      last_dir(QDir::homePath()),
      m_mailbox(std::make_shared<Mailbox>()) {
    m_mailbox->presenter = this;
    view->enableControls(false);
    _connectSignals();
}

ControlPresenter::~ControlPresenter() {
    // An unfinished save is cancelled, which keeps the old file.
    m_save.reset();
    for (const auto &loop : m_loops)
        loop->thread->setStop();
    {
        std::unique_lock lock(m_mailbox->mutex);
        m_mailbox->presenter = nullptr;
        m_mailbox->idle.wait(lock, [this] { return m_mailbox->active == 0; });
    }
    m_loops.clear();
}

void ControlPresenter::_connectSignals() {
    connect(console_view->power_button, &QAbstractButton::toggled, this, &ControlPresenter::setEnable);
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
    connect(plot_controls_view->plotting_button, &QAbstractButton::toggled, this,
            &ControlPresenter::_plottingButtonsToggled);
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

void ControlPresenter::_connectLoop(Loop &entry) {
    ControlThread *loop = entry.thread.get();
    ControlSignals *loopSignals = loop->controlSignals();
    // Events a detached loop posted before it was detached may still be on their way; they are
    // dropped here, so a retired loop can never reach the views or announce a disconnection.
    const auto live = [this, loop] {
        const Loop *found = _find(loop);
        return found && found->attached;
    };
    connect(loopSignals, &ControlSignals::temperature, this, [this, live](double value) {
        if (live())
            view->updateTemperature(value);
    });
    connect(loopSignals, &ControlSignals::status, this, [this, live](int value) {
        if (!live())
            return;
        console_view->updateStatus(value);
        plot_view->updateCurveColour(value);
    });
    connect(loopSignals, &ControlSignals::fault, this, [this, live](int value) {
        if (live())
            _updateFaultStatus(value);
    });
    connect(loopSignals, &ControlSignals::setpoint, this, [this, live](double value) {
        if (live())
            console_view->updateSetpoint(value);
    });
    connect(loopSignals, &ControlSignals::setpoints_finished, this, [this, live] {
        if (live())
            _setpointsFinished();
    });
    connect(loopSignals, &ControlSignals::program_progress, this,
            [this, live](const ProgramPlayer::Progress &progress) {
                if (!live())
                    return;
                graph_view->updateProgramProgress(progress);
                if (progress.finished)
                    emit message_signal(tr("Program finished."));
            });
    connect(loopSignals, &ControlSignals::margin, this, [this, live](double value) {
        if (live())
            console_view->updateMargin(value);
    });
    connect(loopSignals, &ControlSignals::ramp_time, this, [this, live](double value) {
        if (live())
            console_view->updateRampTime(value);
    });
    connect(loopSignals, &ControlSignals::fan_speed, this, [this, live](int value) {
        if (live())
            console_view->updateFanSpeed(value);
    });
    connect(loopSignals, &ControlSignals::enabled, this, [this, live](bool value) {
        if (live())
            console_view->updatePowerButton(value);
    });
    connect(loopSignals, &ControlSignals::communication_error, this,
            [this, live, loop](const ErrorRecord &record) {
                if (!live())
                    return;
                _communicationError(record);
                _dropLoop(loop);
            });
    connect(loopSignals, &ControlSignals::connection_error, this,
            [this, live, loop](const ErrorRecord &record) {
                if (!live())
                    return;
                _connectionError(record);
                _dropLoop(loop);
            });
    connect(loopSignals, &ControlSignals::paused, this, [this, live] {
        if (live())
            _threadPaused();
    });
    connect(loopSignals, &ControlSignals::finished, this, [this, live, loop] {
        if (!live())
            return;
        _dropLoop(loop);
        _threadStopped();
    });
}

ControlPresenter::Loop *ControlPresenter::_find(ControlThread *loop) {
    for (const auto &entry : m_loops) {
        if (entry->thread.get() == loop)
            return entry.get();
    }
    return nullptr;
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
    _clearPlot();
    // Every earlier loop is cut off from the views first; one still running is told to stop.
    for (const auto &entry : m_loops) {
        if (entry->attached) {
            entry->attached = false;
            disconnect(entry->thread->controlSignals(), nullptr, this, nullptr);
        }
        entry->thread->setStop();
    }
    // Loops that never started have nothing to finish.
    std::erase_if(m_loops, [](const std::unique_ptr<Loop> &entry) { return !entry->started; });

    auto entry = std::make_unique<Loop>();
    entry->thread = std::make_unique<ControlThread>(device);
    control_thread = entry->thread.get();
    _connectLoop(*entry);
    m_loops.push_back(std::move(entry));
    log_message(lcControlPresenter(), QStringLiteral("Starting control thread"));
    _startPendingLoop();
}

bool ControlPresenter::isStartPending() const {
    for (const auto &entry : m_loops) {
        if (entry->thread.get() == control_thread)
            return !entry->started;
    }
    return false;
}

void ControlPresenter::_startPendingLoop() {
    // The new loop opens the port only once the retired one has closed it.
    for (const auto &entry : m_loops) {
        if (entry->started)
            return;
    }
    for (const auto &entry : m_loops) {
        if (!entry->started && entry->thread.get() == control_thread) {
            _startLoop(*entry);
            return;
        }
    }
}

void ControlPresenter::_startLoop(Loop &entry) {
    entry.started = true;
    ControlThread *loop = entry.thread.get();
    std::shared_ptr<Mailbox> box = m_mailbox;
    {
        std::lock_guard lock(box->mutex);
        ++box->active;
    }
    thread_pool->start([loop, box] {
        loop->run();
        std::lock_guard lock(box->mutex);
        if (box->presenter) {
            ControlPresenter *presenter = box->presenter;
            QMetaObject::invokeMethod(
                presenter, [presenter, loop] { presenter->_loopReturned(loop); }, Qt::QueuedConnection);
        }
        --box->active;
        box->idle.notify_all();
    });
}

void ControlPresenter::_loopReturned(ControlThread *loop) {
    if (control_thread == loop)
        control_thread = nullptr;
    std::erase_if(m_loops,
                  [loop](const std::unique_ptr<Loop> &entry) { return entry->thread.get() == loop; });
    _startPendingLoop();
}

void ControlPresenter::_dropLoop(ControlThread *loop) {
    if (control_thread != loop)
        return;
    control_thread = nullptr;
    // A program that was playing has ended with its loop: give the editing controls back.
    if (setpoint_controls_view->play_pause_button->isChecked())
        setpoint_controls_view->play_pause_button->setChecked(false);
}

void ControlPresenter::disconnectDevice() {
    if (control_thread) {
        if (isStartPending()) {
            // Never started: it ends here, as a started loop would at its finished.
            ControlThread *loop = control_thread;
            std::erase_if(m_loops,
                          [loop](const std::unique_ptr<Loop> &entry) { return entry->thread.get() == loop; });
            control_thread = nullptr;
            _threadStopped();
        } else {
            control_thread->setStop();
        }
    }
    setpoint_controls_view->play_pause_button->setChecked(false);
    view->enableControls(false);
    device.reset();
}

bool ControlPresenter::isDeviceEnabled() {
    if (!control_thread || isStartPending())
        return false;
    return control_thread->isEnabled();
}

void ControlPresenter::updateTheme(const QString &theme) {
    view->updateTheme(theme);
}

void ControlPresenter::pauseControlThread() {
    if (!control_thread) {
        emit pause_signal();
        return;
    }
    control_thread->setPause();
}

void ControlPresenter::_threadPaused() {
    emit pause_signal();
}

void ControlPresenter::setEnable(bool enable) {
    if (!control_thread)
        return;
    if (enable)
        _skip_next_fault = true;
    control_thread->setEnable(enable);
}

void ControlPresenter::setSetpoint() {
    if (control_thread)
        control_thread->setSetpoint(console_view->setpoint_box->value());
}

void ControlPresenter::setMargin() {
    if (control_thread)
        control_thread->setMargin(console_view->margin_box->value());
}

void ControlPresenter::setRampTime() {
    if (control_thread)
        control_thread->setRampTime(console_view->ramp_box->value());
}

void ControlPresenter::_plottingButtonsToggled(bool checked) {
    plot_view->setPlottingEnabled(checked);
}

void ControlPresenter::_updateFaultStatus(int fault) {
    console_view->updateFaultStatus(fault);
    if (_skip_next_fault) {
        _skip_next_fault = false;
        return;
    }
    if (fault != 0)
        console_view->power_button->setChecked(false);
    emit fault_signal(fault);
}

void ControlPresenter::_resetIndicators() {
    console_view->updateStatus(0);
    console_view->updateFaultStatus(0);
    emit fault_signal(0);
}

void ControlPresenter::_communicationError(const ErrorRecord &record) {
    log_traceback(lcControlPresenter(), record);
    emit comm_error_signal(record);
    emit message_signal(tr("Communication error with device."));
    _resetIndicators();
    view->enableControls(false);
    device.reset();
}

void ControlPresenter::_connectionError(const ErrorRecord &record) {
    log_traceback(lcControlPresenter(), record);
    emit disconnect_signal();
    emit message_signal(_connectionErrorMessage(record));
    _resetIndicators();
    view->enableControls(false);
    device.reset();
}

QString ControlPresenter::_connectionErrorMessage(const ErrorRecord &record) {
    // A port that never opened was not lost: the user needs the reason to do something about it.
    if (!record.isNull()) {
        try {
            record.rethrow();
        } catch (const SerialPortError &error) {
            if (error.openFailure())
                return error.message();
        } catch (...) {
        }
    }
    return tr("Connection to device lost.");
}

void ControlPresenter::_threadStopped() {
    log_message(lcControlPresenter(), QStringLiteral("Control thread stopped"));
    _resetIndicators();
    emit disconnect_signal();
}

bool ControlPresenter::_clearPlot() {
    // The save in progress reads the recording in place.
    if (m_saving)
        return false;
    return graph_view->clearPlot();
}

void ControlPresenter::toggleSetpointProgram(bool play) {
    auto *setpointToolbar = setpoint_controls_view;
    if (!play) {
        if (control_thread)
            control_thread->finishSetpoints();
        else
            _setpointsFinished();
        return;
    }
    if (!control_thread)
        return;
    const SetpointProgram program = plot_view->getProgram();
    if (program.empty()) {
        setpointToolbar->play_pause_button->setChecked(false);
        emit message_signal(tr("No setpoints to run."));
        return;
    }
    if (const QString problem = program.problem(); !problem.isEmpty()) {
        setpointToolbar->play_pause_button->setChecked(false);
        emit message_signal(tr("The program cannot run: %1").arg(problem));
        return;
    }
    if (!_clearPlot()) {
        setpointToolbar->play_pause_button->setChecked(false);
        return;
    }
    setpointToolbar->setpoint_button->setEnabled(false);
    setpointToolbar->setpoint_button->setChecked(false);
    setpointToolbar->clear_setpoints_button->setEnabled(false);
    setpointToolbar->load_setpoints_button->setEnabled(false);
    plot_controls_view->clear_button->setEnabled(false);
    plot_controls_view->plotting_button->setChecked(true);
    console_view->setpoint_box->setEnabled(false);
    console_view->power_button->setChecked(true);

    const double start = ControlThread::wallClockSeconds();
    plot_view->recording_start_time = start;
    control_thread->playProgram(program, start);
}

void ControlPresenter::_setpointsFinished() {
    auto *setpointToolbar = setpoint_controls_view;
    setpointToolbar->play_pause_button->setChecked(false);
    setpointToolbar->setpoint_button->setEnabled(true);
    setpointToolbar->clear_setpoints_button->setEnabled(true);
    setpointToolbar->load_setpoints_button->setEnabled(true);
    plot_controls_view->clear_button->setEnabled(!m_saving);
    console_view->setpoint_box->setEnabled(control_thread != nullptr);
}

void ControlPresenter::saveSetpoints() {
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
    last_dir = QFileInfo(path).absolutePath();
    try {
        SetpointProgramFile::saveProgram(program, path);
    } catch (const OSError &) {
        log_traceback(lcControlPresenter(), ErrorRecord::fromCurrentException());
        emit message_signal(tr("Error saving setpoints to %1").arg(path));
        return;
    }
    emit message_signal(tr("Setpoints saved to %1").arg(path));
}

void ControlPresenter::loadSetpoints() {
    const QString path = setpoint_controls_view->showLoadSetpointsDialog(last_dir);
    if (path.isEmpty())
        return;
    last_dir = QFileInfo(path).absolutePath();
    SetpointProgram program;
    try {
        program = SetpointProgramFile::loadProgram(path);
    } catch (const ProgramPointError &error) {
        log_traceback(lcControlPresenter(), ErrorRecord::fromCurrentException());
        emit message_signal(tr("Error loading setpoints from %1: %2").arg(path, error.message()));
        return;
    } catch (const Error &) {
        log_traceback(lcControlPresenter(), ErrorRecord::fromCurrentException());
        emit message_signal(tr("Error loading setpoints from %1").arg(path));
        return;
    }
    plot_view->loadProgram(program);
    emit message_signal(tr("Setpoints loaded from %1").arg(path));
}

void ControlPresenter::savePlot() {
    if (m_saving || !plot_view->hasData())
        return;
    QString path = plot_controls_view->showSaveDataDialog(last_dir);
    if (path.isEmpty())
        return;
    last_dir = QFileInfo(path).absolutePath();
    const QString suffix = file_suffix(path);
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
        graph_view->exportPlotImage(path);
    } catch (const Error &) {
        log_traceback(lcControlPresenter(), ErrorRecord::fromCurrentException());
        emit message_signal(tr("Error saving data to %1").arg(path));
        return;
    }
    emit message_signal(tr("Data saved to %1").arg(path));
}

void ControlPresenter::_saveData(const QString &path) {
    const std::vector<TemperaturePlotView::CurveSegment> &segments = plot_view->segments();
    if (segments.empty())
        return;
    // The recording is append-only: its first `total` points do not change while readings keep
    // arriving, and nothing clears it while m_saving holds. The user-interface thread copies it to
    // the writer a block at a time, so neither a full copy nor a long stall is needed.
    const std::shared_ptr<PlotKit::SeriesData> series = segments.front().curve->series();
    const qint64 total = qint64(plot_view->pointCount());
    auto job = std::make_shared<SaveJob>();
    job->writer = std::make_unique<DelimitedStreamWriter>(
        path, QStringList{QStringLiteral("Time (s)"), QStringLiteral("Temperature (°C)")},
        [job = std::weak_ptr<SaveJob>(job)](QList<std::span<const double>> &columns) {
            const std::shared_ptr<SaveJob> live = job.lock();
            return live && live->nextBlock(columns);
        });
    job->context = new QObject(this);
    job->fill = [job = std::weak_ptr<SaveJob>(job), series, total] {
        const std::shared_ptr<SaveJob> live = job.lock();
        if (!live)
            return;
        const std::size_t begin = live->copied;
        const std::size_t end = std::min<std::size_t>(begin + SaveJob::BLOCK, std::size_t(total));
        std::vector<double> times(end - begin);
        std::vector<double> temperatures(end - begin);
        for (std::size_t i = begin; i < end; ++i) {
            times[i - begin] = series->x(i);
            temperatures[i - begin] = series->y(i);
        }
        live->copied = end;
        live->hand(std::move(times), std::move(temperatures));
    };

    m_saving = true;
    m_save = job;
    plot_controls_view->clear_button->setEnabled(false);

    QPointer<SaveProgressDialog> dialog;
    if (total >= SAVE_DIALOG_THRESHOLD) {
        dialog = new SaveProgressDialog(tr("Saving data to %1").arg(path), tr("Cancel"), 0, 1000, view);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->setAutoClose(false);
        dialog->setAutoReset(false);
        connect(dialog, &QProgressDialog::canceled, job->context, [job = std::weak_ptr<SaveJob>(job)] {
            if (const auto live = job.lock())
                live->writer->cancel();
        });
        auto *progressTimer = new QTimer(dialog);
        connect(progressTimer, &QTimer::timeout, dialog, [dialog, job = std::weak_ptr<SaveJob>(job), total] {
            if (const auto live = job.lock())
                dialog->setValue(int(1000 * live->writer->rowsWritten() / std::max<qint64>(total, 1)));
        });
        progressTimer->start(100);
        dialog->show();
    }

    job->thread = QThread::create([raw = job.get()] {
        try {
            raw->saved = raw->writer->run();
        } catch (...) {
            raw->failure = std::current_exception();
        }
    });
    connect(job->thread, &QThread::finished, job->context,
            [this, job = std::weak_ptr<SaveJob>(job), dialog, path, total] {
                const std::shared_ptr<SaveJob> live = job.lock();
                if (!live)
                    return;
                m_save.reset();
                m_saving = false;
                if (dialog)
                    dialog->close();
                plot_controls_view->clear_button->setEnabled(
                    !setpoint_controls_view->play_pause_button->isChecked());
                live->context->deleteLater();
                emit save_finished();
                if (live->failure) {
                    // A refused extension or header encoding is reported like a refused write; anything
                    // else goes on to the unexpected-error handler.
                    try {
                        std::rethrow_exception(live->failure);
                    } catch (const InvalidArgumentError &) {
                    } catch (const UnicodeEncodeError &) {
                    } catch (const OSError &) {
                    }
                    log_traceback(lcControlPresenter(), ErrorRecord(live->failure));
                    emit message_signal(tr("Error saving data to %1").arg(path));
                } else if (live->saved) {
                    emit message_signal(tr("Data saved to %1").arg(path));
                    emit data_saved_signal(total);
                } else {
                    emit message_signal(tr("Saving data to %1 cancelled.").arg(path));
                }
            });
    job->thread->start();
}
