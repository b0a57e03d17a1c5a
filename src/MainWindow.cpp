#include "MainWindow.h"

#include "HalvexWidgets/AutoSizeControlButton.h"
#include "HalvexWidgets/CheckableControlButton.h"
#include "HalvexWidgets/ColourTheme.h"
#include "HalvexWidgets/WidgetUtilities.h"
#include "models/Recording.h"
#include "models/StageSession.h"
#include "presenters/ConnectionToolBarPresenter.h"
#include "presenters/ControlPresenter.h"
#include "presenters/MenuBarPresenter.h"
#include "presenters/RecordingJournalPresenter.h"
#include "software_metadata.h"
#include "software_version.h"
#include "util/Defaults.h"
#include "util/LogHandler.h"
#include "util/LoggingFunctions.h"
#include "util/UrlHandler.h"
#include "util/WindowIcon.h"
#include "util/Worker.h"
#include "views/CentralWidget.h"
#include "views/ConnectionToolBarView.h"
#include "views/DialogRunner.h"
#include "views/MenuBarView.h"
#include "views/StatusBarView.h"
#include "views/TemperatureConsoleView.h"
#include "views/TemperatureGraphView.h"
#include "views/TemperaturePlotToolbar.h"
#include "views/TemperatureSetpointToolbar.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QIcon>
#include <QLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QTimer>

#include <algorithm>
#include <utility>

Q_LOGGING_CATEGORY(lcMainWindow, "src.MainWindow")

namespace {

const QString GROUP = QStringLiteral("src.MainWindow");
const QString MAXIMISED = QStringLiteral("maximised");
const QString POS = QStringLiteral("pos");
const QString GEOMETRY = QStringLiteral("geometry");
const QString THEME = QStringLiteral("theme");

constexpr int UPDATE_TIMEOUT_S = 10;

// Shows the busy cursor for as long as the close waits on the pool.
class BusyCursor {
  public:
    BusyCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QGuiApplication::restoreOverrideCursor(); }
    BusyCursor(const BusyCursor &) = delete;
    BusyCursor &operator=(const BusyCursor &) = delete;
};

}  // namespace

// The flags are given here: set after the children exist, they rebuild the window and restyle
// every child, a tenth of the start-up.
MainWindow::MainWindow(const QString &update_url, QWidget *parent)
    : QMainWindow(parent, Qt::Window | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      update_url(update_url) {
    // A window closed earlier in this process refused further downloads.
    UrlHandler::allow_downloads();
    // Long tasks hold a thread each: the connection's loop and a retired one still closing its port, a
    // device search, the update download, a data save and the journal scan. Sized for all at once, so
    // a silent update server never delays the loop, whatever the number of cores.
    thread_pool.setMaxThreadCount(POOL_THREADS);
    menu_bar_view = new MenuBar(this);
    menu_bar_presenter = new MenuBarPresenter(menu_bar_view, this);
    connection_tool_bar_view = new ConnectionToolBar(this);
    connection_presenter = new ConnectionToolBarPresenter(connection_tool_bar_view, &thread_pool, this);
    main_view = new CentralWidget(this);
    control_presenter = new ControlPresenter(main_view, &thread_pool, this);
    status_bar_view = new StatusBar(this);
    initUI();
    _connectSignals();
    _connectJournal();
    // The wiring stands, so a stage found alone is connected at once.
    connection_presenter->findDevicesStartup();
    // The stored option turns debug logging on silently at every start, and the log then grows fast;
    // said after the start-up search, whose own message would hide it.
    if (LogHandler::isDebugEnabled())
        status_bar_view->showMessage(tr("Debug logging is on."));
}

MainWindow::~MainWindow() {
    // The pool is a member and is destroyed before the presenters: its tasks must end here.
    _stopTasks();
}

// Told to stop before the pool is waited for, so the wait never hangs on a running loop; the
// stage is not disabled.
void MainWindow::_stopTasks() {
    control_presenter->stopTasks();
    UrlHandler::abort_downloads();
    thread_pool.waitForDone();
}

void MainWindow::initUI() {
    log_message(lcMainWindow(), QStringLiteral("Initialising UI"));
    title = QStringLiteral("Halvex ") + QApplication::applicationName() + QLatin1Char(' ') +
            software_metadata::version().toString();
    setWindowTitle(title);
    setWindowIcon(window_icon());
    setCentralWidget(main_view);
    setMenuBar(menu_bar_view);
    addToolBar(connection_tool_bar_view);
    addToolBarBreak();
    setStatusBar(status_bar_view);
    _readConfig();
}

void MainWindow::_connectSignals() {
    // Queued: the layout settles the new size first.
    connect(main_view, &CentralWidget::windowResized, this, [this] {
        if (!std::exchange(m_fitQueued, true))
            QTimer::singleShot(0, this, &MainWindow::_fitOnScreen);
    });
    connect(menu_bar_presenter, &MenuBarPresenter::search_signal, connection_presenter,
            &ConnectionToolBarPresenter::findDevices);
    connect(menu_bar_presenter, &MenuBarPresenter::connect_signal, connection_presenter,
            &ConnectionToolBarPresenter::toggleConnection);
    // The menu offers a search only when the toolbar's own search button would start one.
    connect(connection_presenter, &ConnectionToolBarPresenter::search_enabled_signal, menu_bar_presenter,
            &MenuBarPresenter::toolBarSearchEnabled);
    connect(menu_bar_presenter, &MenuBarPresenter::exit_signal, qApp, &QApplication::closeAllWindows);
    connect(menu_bar_presenter, &MenuBarPresenter::fan_signal, main_view, &CentralWidget::toggleFanView);
    connect(menu_bar_presenter, &MenuBarPresenter::graph_signal, main_view, &CentralWidget::toggleGraphView);
    connect(menu_bar_presenter, &MenuBarPresenter::theme_signal, this, &MainWindow::toggleTheme);
    connect(menu_bar_presenter, &MenuBarPresenter::recording_interval_signal,
            control_presenter->recording_feed(), &RecordingFeed::setInterval);
    connect(menu_bar_presenter, &MenuBarPresenter::update_signal, this,
            &MainWindow::startSoftwareUpdateThread);

    // StatusBar::showMessage takes an optional time-out, which a direct connection cannot leave out.
    auto showMessage = [bar = status_bar_view](const QString &text) { bar->showMessage(text); };
    connect(connection_presenter, &ConnectionToolBarPresenter::device_signal, this,
            &MainWindow::deviceChanged);
    connect(connection_presenter, &ConnectionToolBarPresenter::disconnect_signal, this,
            &MainWindow::disconnectDevice);
    connect(connection_presenter, &ConnectionToolBarPresenter::message_signal, status_bar_view, showMessage);
    // Queued, so that a failed start-up search is shown over the window, not behind the splash.
    connect(
        connection_presenter, &ConnectionToolBarPresenter::warning_signal, this,
        [this](const QString &text) {
            status_bar_view->showMessage(tr("Device search failed."));
            main_view->showWarningDialog(text);
        },
        Qt::QueuedConnection);

    connect(control_presenter, &ControlPresenter::disconnect_signal, connection_presenter,
            &ConnectionToolBarPresenter::deviceDisconnected);
    connect(control_presenter, &ControlPresenter::comm_error_signal, this, &MainWindow::commError);
    connect(control_presenter, &ControlPresenter::fan_toggle_signal, menu_bar_view,
            &MenuBar::toggleFanCheckbox);
    connect(control_presenter, &ControlPresenter::graph_toggle_signal, menu_bar_view,
            &MenuBar::toggleGraphCheckbox);
    connect(control_presenter, &ControlPresenter::message_signal, status_bar_view, showMessage);
    connect(control_presenter, &ControlPresenter::fault_signal, status_bar_view,
            &StatusBar::updateFaultStatus);
    connect(main_view->console_view, &TemperatureConsoleView::message_signal, status_bar_view, showMessage);
    connection_presenter->confirm_disconnect = [this] { return _confirmDisconnect(); };
    _connectShortcuts();
}

// The menu's entries for the graph panel's buttons, which carry the keyboard shortcuts. They act
// through the buttons, so a locked button (a program playing) stays locked for its key too.
void MainWindow::_connectShortcuts() {
    const auto clickIfEnabled = [](QAbstractButton *button) {
        return [button] {
            if (button->isEnabled())
                button->click();
        };
    };
    connect(menu_bar_presenter, &MenuBarPresenter::save_data_signal, this,
            clickIfEnabled(main_view->graph_view->plot_controls_view->save_button));
    connect(menu_bar_presenter, &MenuBarPresenter::export_image_signal, control_presenter,
            &ControlPresenter::exportPlotImage);
    TemperatureSetpointToolbar *program = main_view->graph_view->setpoint_controls_view;
    connect(menu_bar_presenter, &MenuBarPresenter::load_program_signal, this,
            clickIfEnabled(program->load_setpoints_button));
    connect(menu_bar_presenter, &MenuBarPresenter::save_program_signal, this,
            clickIfEnabled(program->save_setpoints_button));
    connect(menu_bar_presenter, &MenuBarPresenter::play_program_signal, this, [this, program] {
        if (program->play_pause_button->isEnabled())
            program->play_pause_button->click();
        else
            status_bar_view->showMessage(tr("Connect to a stage to play the program."));
    });
}

QString MainWindow::storedTheme() {
    QSettings settings;
    settings.beginGroup(GROUP);
    const QVariant stored = settings.value(THEME);
    return stored.typeId() == QMetaType::QString ? stored.toString() : QString();
}

void MainWindow::_readConfig() {
    log_message(lcMainWindow(), QStringLiteral("Loading configuration"));
    QSettings settings;
    settings.beginGroup(GROUP);
    theme = storedTheme();
    setTheme();
    bool isNumber = false;
    const int maximised = settings.value(MAXIMISED).toInt(&isNumber);
    if (!isNumber || maximised != 0) {
        showMaximized();
    } else {
        _restoreGeometry(settings.value(POS), settings.value(GEOMETRY));
        show();
    }
    settings.endGroup();

    const auto [updateOnStartup, fanView, graphView] = menu_bar_presenter->readConfig();
    control_presenter->recording_feed()->setInterval(menu_bar_presenter->recordingInterval());
    if (fanView)
        main_view->toggleFanView(true);
    if (graphView)
        main_view->toggleGraphView(true);
    else
        main_view->resizeWindow(false);
    // Checked once the views have settled the window's size.
    if (!isMaximized()) {
        _keepOnScreen();
        _fitOnScreen();
    }
    if (updateOnStartup)
        startSoftwareUpdateThread();
    log_message(lcMainWindow(), QStringLiteral("Configuration loaded"));
}

void MainWindow::_restoreGeometry(const QVariant &storedPos, const QVariant &storedGeometry) {
    // Values of the wrong type come from a damaged or hand-edited file: use the defaults.
    if (storedGeometry.typeId() == QMetaType::QRect && storedGeometry.toRect().isValid())
        resize(storedGeometry.toRect().size());
    move(storedPos.typeId() == QMetaType::QPoint ? storedPos.toPoint() : find_centred_position(this));
}

void MainWindow::_keepOnScreen() {
    // A position kept for a screen that is gone would open the window where nobody sees it.
    // The layout may still widen the window to fit its bars: measure after it has.
    if (layout())
        layout()->activate();
    const QRect shown(pos(), size());
    for (const QScreen *screen : QGuiApplication::screens()) {
        if (screen->availableGeometry().intersects(shown))
            return;
    }
    if (!QGuiApplication::primaryScreen())
        return;
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    QPoint position = available.center() - QPoint((size().width() - 1) / 2, (size().height() - 1) / 2);
    // A window larger than the screen keeps its title bar reachable.
    position.setX(qMax(position.x(), available.left()));
    position.setY(qMax(position.y(), available.top()));
    move(position);
}

void MainWindow::_fitOnScreen() {
    m_fitQueued = false;
    const QScreen *screen = this->screen();
    if (!screen || !isVisible() || isMaximized() || isFullScreen())
        return;
    if (layout())
        layout()->activate();
    const QRect available = screen->availableGeometry();
    const QSize frame = frameGeometry().size() - size();
    m_fittedFrame = frame;
    const QSize room = available.size() - frame;
    setMinimumSize(minimumSize().boundedTo(room));
    setMaximumSize(maximumSize().boundedTo(room));
    resize(size().boundedTo(room));
    const QRect shown = frameGeometry();
    QPoint corner = shown.topLeft();
    corner.setX(std::max(available.left(), std::min(corner.x(), available.right() + 1 - shown.width())));
    corner.setY(std::max(available.top(), std::min(corner.y(), available.bottom() + 1 - shown.height())));
    if (corner != shown.topLeft())
        move(corner);
}

void MainWindow::moveEvent(QMoveEvent *event) {
    QMainWindow::moveEvent(event);
    // A window manager tells the frame's size only once the window shows; it changes what fits.
    if (isVisible() && frameGeometry().size() - size() != m_fittedFrame && !std::exchange(m_fitQueued, true))
        QTimer::singleShot(0, this, &MainWindow::_fitOnScreen);
}

void MainWindow::_writeConfig() {
    log_message(lcMainWindow(), QStringLiteral("Writing configuration"));
    {
        QSettings settings;
        settings.beginGroup(GROUP);
        settings.setValue(MAXIMISED, isMaximized() ? 1 : 0);
        settings.setValue(POS, pos());
        settings.setValue(GEOMETRY, geometry());
        settings.setValue(THEME, theme);
        settings.endGroup();
        settings.sync();
        if (settings.status() != QSettings::NoError) {
            qCCritical(lcMainWindow).noquote()
                << QStringLiteral("Could not write the window settings to %1").arg(settings.fileName());
        }
    }
    menu_bar_presenter->writeConfig();
    log_message(lcMainWindow(), QStringLiteral("Configuration written"));
}

void MainWindow::setTheme() {
    log_message(
        lcMainWindow(),
        QStringLiteral("Setting UI stylesheet to %1").arg(theme.isEmpty() ? QStringLiteral("None") : theme));
    auto *app = qobject_cast<QApplication *>(QCoreApplication::instance());
    if (theme == QLatin1String("light")) {
        apply_light_theme(*app);
    } else if (theme == QLatin1String("dark")) {
        apply_dark_theme(*app);
    } else {
        // The palette applied at start-up is showing; name the theme after it.
        theme = detectTheme(QApplication::palette());
    }
    log_message(lcMainWindow(), QStringLiteral("Updating icon and background colours"));
    menu_bar_presenter->updateTheme(theme);
    connection_presenter->updateTheme();
    control_presenter->updateTheme(theme);
    status_bar_view->updateTheme(theme);
}

void MainWindow::toggleTheme() {
    theme = theme == QLatin1String("dark") ? QStringLiteral("light") : QStringLiteral("dark");
    log_message(lcMainWindow(), QStringLiteral("Changing UI theme to %1").arg(theme));
    setTheme();
}

void MainWindow::startSoftwareUpdateThread() {
    auto *worker = new Worker(&UrlHandler::download_file_data, update_url, UPDATE_TIMEOUT_S);
    connect(worker->workerSignals(), &WorkerSignals::error, this, &MainWindow::updateError);
    connect(worker->workerSignals(), &WorkerSignals::result, this,
            [this](const QVariant &value) { checkForSoftwareUpdates(value.toByteArray()); });
    status_bar_view->startUpdateCheck();
    thread_pool.start(worker);
}

void MainWindow::checkForSoftwareUpdates(const QByteArray &data) {
    const UrlHandler::UpdateVerdict verdict =
        UrlHandler::judge_version_file(data, software_metadata::version());
    switch (verdict.kind) {
        case UrlHandler::UpdateVerdict::Kind::Error:
            status_bar_view->updateError();
            break;
        case UrlHandler::UpdateVerdict::Kind::NoUpdate:
            status_bar_view->noUpdateAvailable();
            break;
        case UrlHandler::UpdateVerdict::Kind::Available:
            status_bar_view->updateAvailable(verdict.version);
            break;
    }
}

void MainWindow::updateError(const ErrorRecord &record) {
    log_traceback(lcMainWindow(), record);
    status_bar_view->updateError();
}

void MainWindow::deviceChanged(const HalvexDeviceDetails &record) {
    log_message(lcMainWindow(), QStringLiteral("Device changed to: %1").arg(record.toString()));
    control_presenter->deviceChanged(record);
    menu_bar_presenter->deviceChanged(true);
    // The connection stands once the stage has answered: its first reading says so.
    if (const quint64 connection = control_presenter->session()->connectionId()) {
        const QString text =
            tr("Connected to %1 %2 at %3.")
                .arg(record.product_id(), QString::number(record.serial_no()), record.address());
        connect(
            control_presenter->session(), &StageSession::temperature, status_bar_view,
            [this, connection, text] {
                // Not from a later connection, nor after the user has already asked to disconnect.
                if (control_presenter->session()->connectionId() == connection &&
                    connection_presenter->isConnected())
                    status_bar_view->showMessage(text);
            },
            Qt::SingleShotConnection);
    }
}

void MainWindow::disconnectDevice() {
    log_message(lcMainWindow(), QStringLiteral("Device disconnected"));
    // The toolbar hears that the connection has ended from the control presenter, once the loop
    // has closed the port.
    control_presenter->disconnectDevice();
    menu_bar_presenter->deviceChanged(false);
}

void MainWindow::commError(const ErrorRecord &record) {
    // The parser's wording means nothing to the user; it goes to the details and the log.
    const QString detail = record.trace().isEmpty() ? record.message() : record.trace();
    main_view->showErrorDialog(tr("Communication Error"),
                               tr("The stage sent a reply the program could not understand, so the "
                                  "connection was closed. Check the cable, then connect again; if this "
                                  "keeps happening, switch the stage off and on."),
                               detail);
    disconnectDevice();
}

bool MainWindow::_confirmDisconnect() {
    if (!control_presenter->isDeviceEnabled())
        return true;
    QMessageBox box(QMessageBox::Question, tr("Disconnect?"),
                    tr("The stage is still on. Disconnect and leave it running?"),
                    QMessageBox::Yes | QMessageBox::No, this);
    box.setDefaultButton(QMessageBox::No);
    box.setEscapeButton(QMessageBox::No);
    m_disconnectQuestion = &box;
    DialogRunner::exec(box);
    m_disconnectQuestion = nullptr;
    return box.clickedButton() == box.button(QMessageBox::Yes);
}

bool MainWindow::_askToClose() {
    QMessageBox box(QMessageBox::Question, tr("Close?"), tr("Device is still enabled, close anyway?"),
                    QMessageBox::Yes | QMessageBox::No, this);
    box.setDefaultButton(QMessageBox::No);
    // Closing the box without choosing counts as No.
    box.setEscapeButton(QMessageBox::No);
    m_closeQuestion = &box;
    DialogRunner::exec(box);
    m_closeQuestion = nullptr;
    return box.clickedButton() == box.button(QMessageBox::Yes);
}

// Whether the close may go on past an unsaved recording. Save starts the usual save and closes
// once it has saved the recording; where no question can be asked, the next start offers it.
bool MainWindow::_askAboutRecording() {
    Recording *recording = control_presenter->recording();
    // A recording still being recovered is counted once it is in.
    recording->finishLoading();
    const qint64 unsaved = recording->unsavedReadings();
    if (unsaved == 0)
        return true;
    QMessageBox box(QMessageBox::Question, tr("Unsaved Recording"),
                    tr("The recording (%1 readings) has not been saved.").arg(unsaved), QMessageBox::NoButton,
                    this);
    QPushButton *save = box.addButton(tr("&Save"), QMessageBox::AcceptRole);
    QPushButton *discard = box.addButton(tr("&Discard"), QMessageBox::DestructiveRole);
    QPushButton *cancel = box.addButton(tr("Cancel"), QMessageBox::RejectRole);
    box.setDefaultButton(save);
    box.setEscapeButton(cancel);
    m_closeQuestion = &box;
    DialogRunner::exec(box);
    m_closeQuestion = nullptr;
    // A signal that came while the box was open ends the program whatever the box says.
    if (m_skipQuestion)
        return true;
    // Cleared or saved while the box was open: nothing left to lose.
    if (recording->unsavedReadings() == 0)
        return true;
    if (box.clickedButton() == discard) {
        recording->discardJournal();
        return true;
    }
    if (box.clickedButton() == save)
        _saveThenClose(unsaved);
    return false;
}

void MainWindow::_saveThenClose(qint64 readings) {
    control_presenter->savePlot();
    if (!control_presenter->isSaving())
        return;
    // The outcome is told after save_finished; a cancelled or failed save leaves the window open.
    connect(
        control_presenter, &ControlPresenter::save_finished, this,
        [this, readings] {
            QTimer::singleShot(0, this, [this, readings] {
                if (control_presenter->recording()->savedReadings() < readings)
                    return;
                // Readings that came after the question go with the close the user chose.
                control_presenter->recording()->acceptSaved();
                m_deviceQuestionAnswered = true;
                close();
                m_deviceQuestionAnswered = false;
            });
        },
        Qt::SingleShotConnection);
}

void MainWindow::closeEvent(QCloseEvent *event) {
    if (m_closed) {
        event->accept();
        return;
    }
    // A second request while the question is open is answered by the question.
    if (m_closeQuestion || m_disconnectQuestion) {
        event->ignore();
        return;
    }
    if (!m_skipQuestion && !std::exchange(m_deviceQuestionAnswered, false) &&
        control_presenter->isDeviceEnabled()) {
        const bool yes = _askToClose();
        // A signal that came while the box was open ends the program whatever the box says.
        if (!yes && !m_skipQuestion) {
            event->ignore();
            return;
        }
    }
    // Asked last: its Discard cannot be undone, so it comes once the close is otherwise certain.
    if (!m_skipQuestion && !_askAboutRecording()) {
        event->ignore();
        return;
    }
    _writeConfig();
    // Readings the loop sent before it stopped, arriving late, go to no journal: they would undo the
    // saved mark, or start a new journal after a discard.
    control_presenter->recording()->stop();
    {
        BusyCursor busy;
        _stopTasks();
    }
    menu_bar_presenter->closeChildWindows();
    m_closed = true;
    event->accept();
}

void MainWindow::closeWithoutQuestion() {
    m_skipQuestion = true;
    if (m_closeQuestion) {
        // The close that asked goes on once the box has returned.
        m_closeQuestion->reject();
        return;
    }
    // Any other modal dialog runs its own event loop; the close follows once it has returned.
    while (QWidget *modal = QApplication::activeModalWidget()) {
        auto *dialog = qobject_cast<QDialog *>(modal);
        if (!dialog)
            break;
        dialog->reject();
        if (dialog->isVisible())
            break;
    }
    QTimer::singleShot(0, this, &QWidget::close);
}

// The recording's journal: kept in the journal folder, naming the connected stage, reporting to the
// status bar; its start-up scan (and any recovery question) waits until the event loop runs. A
// recovered program the user resumes plays on with its recording.
void MainWindow::_connectJournal() {
    Recording *recording = control_presenter->recording();
    journal_presenter =
        new RecordingJournalPresenter(recording, control_presenter->session(), this, &thread_pool, this);
    connect(connection_presenter, &ConnectionToolBarPresenter::device_signal, recording,
            [recording](const HalvexDeviceDetails &details) {
                recording->setStage(details.product_id(), details.serial_no());
            });
    connect(journal_presenter, &RecordingJournalPresenter::resume_program_signal, control_presenter,
            &ControlPresenter::resumeProgram);
    // A past recording opened for reading is shown until the recording is wanted back.
    connect(journal_presenter, &RecordingJournalPresenter::view_recording_signal, control_presenter,
            &ControlPresenter::showRecording);
    connect(control_presenter, &ControlPresenter::live_recording_signal, journal_presenter,
            &RecordingJournalPresenter::closeViewed);
    connect(journal_presenter, &RecordingJournalPresenter::backup_status_signal, status_bar_view,
            &StatusBar::updateBackupStatus);
    // Readings that arrive while plotting is paused are dropped: the status bar says so throughout.
    connect(main_view->graph_view->plot_controls_view->plotting_button, &QAbstractButton::toggled,
            status_bar_view,
            [bar = status_bar_view](bool plotting) { bar->updatePlottingPaused(!plotting); });
    connect(journal_presenter, &RecordingJournalPresenter::message_signal, status_bar_view,
            [bar = status_bar_view](const QString &text) { bar->showMessage(text); });
    connect(menu_bar_presenter, &MenuBarPresenter::recordings_signal, journal_presenter,
            [this] { journal_presenter->showRecordings(this); });
    QTimer::singleShot(0, journal_presenter, &RecordingJournalPresenter::startScan);
}
