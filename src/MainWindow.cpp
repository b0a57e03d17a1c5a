#include "MainWindow.h"

#include "HalvexWidgets/ColourTheme.h"
#include "HalvexWidgets/WidgetUtilities.h"
#include "Startup.h"
#include "presenters/ConnectionToolBarPresenter.h"
#include "software_metadata.h"
#include "util/LoggingFunctions.h"
#include "views/ConnectionToolBarView.h"

#include <QApplication>
#include <QCloseEvent>
#include <QIcon>
#include <QSettings>
#include <QStatusBar>

Q_LOGGING_CATEGORY(lcMainWindow, "src.MainWindow")

MainWindow::MainWindow(QWidget *parent) : QMainWindow(parent) {
    connection_tool_bar_view = new ConnectionToolBar(this);
    connection_presenter = new ConnectionToolBarPresenter(connection_tool_bar_view, &thread_pool, this);
    initUI();
    _connectSignals();
    // The wiring stands, so a stage found alone is connected at once.
    connection_presenter->findDevicesStartup();
}

MainWindow::~MainWindow() {
    thread_pool.waitForDone();
}

void MainWindow::initUI() {
    log_message(lcMainWindow(), QStringLiteral("Initialising UI"));
    title = QStringLiteral("Halvex ") + QApplication::applicationName() + QLatin1Char(' ') +
            software_metadata::version().toString();
    setWindowTitle(title);
    setWindowFlags(Qt::Window | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setWindowIcon(QIcon(QStringLiteral(":/halvex-icon")));
    setCentralWidget(new QWidget(this));
    addToolBar(connection_tool_bar_view);
    addToolBarBreak();
    _readConfig();
}

void MainWindow::_connectSignals() {
    connect(connection_presenter, &ConnectionToolBarPresenter::device_signal, this,
            &MainWindow::deviceChanged);
    connect(connection_presenter, &ConnectionToolBarPresenter::disconnect_signal, this,
            &MainWindow::disconnectDevice);
    QStatusBar *bar = statusBar();
    connect(connection_presenter, &ConnectionToolBarPresenter::message_signal, bar,
            [bar](const QString &text) { bar->showMessage(text); });
}

void MainWindow::_readConfig() {
    log_message(lcMainWindow(), QStringLiteral("Loading configuration"));
    QSettings settings;
    settings.beginGroup(QStringLiteral("src.MainWindow"));
    theme = settings.value(QStringLiteral("theme")).toString();
    setTheme();
    if (settings.value(QStringLiteral("maximised"), 1).toInt() != 0) {
        showMaximized();
    } else {
        move(settings.value(QStringLiteral("pos"), find_centred_position(this)).toPoint());
        resize(settings.value(QStringLiteral("geometry"), geometry()).toRect().size());
        show();
    }
    settings.endGroup();
    log_message(lcMainWindow(), QStringLiteral("Configuration loaded"));
}

void MainWindow::_writeConfig() {
    log_message(lcMainWindow(), QStringLiteral("Writing configuration"));
    QSettings settings;
    settings.beginGroup(QStringLiteral("src.MainWindow"));
    settings.setValue(QStringLiteral("maximised"), isMaximized() ? 1 : 0);
    settings.setValue(QStringLiteral("pos"), pos());
    settings.setValue(QStringLiteral("geometry"), geometry());
    settings.setValue(QStringLiteral("theme"), theme);
    settings.endGroup();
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
        theme = Startup::detectTheme(QApplication::palette());
    }
    log_message(lcMainWindow(), QStringLiteral("Updating icon and background colours"));
    connection_presenter->updateTheme();
}

void MainWindow::toggleTheme() {
    theme = theme == QLatin1String("dark") ? QStringLiteral("light") : QStringLiteral("dark");
    log_message(lcMainWindow(), QStringLiteral("Changing UI theme to %1").arg(theme));
    setTheme();
}

void MainWindow::deviceChanged(const HalvexDeviceDetails &record) {
    log_message(lcMainWindow(), QStringLiteral("Device changed to: %1").arg(record.toString()));
}

void MainWindow::disconnectDevice() {
    log_message(lcMainWindow(), QStringLiteral("Device disconnected"));
    // No control loop runs yet, so the connection has ended as soon as it is given up.
    connection_presenter->deviceDisconnected();
}

void MainWindow::closeEvent(QCloseEvent *event) {
    _writeConfig();
    thread_pool.waitForDone();
    event->accept();
}
