#include "MainWindow.h"

#include "HalvexWidgets/ColourTheme.h"
#include "Startup.h"
#include "software_metadata.h"
#include "util/LoggingFunctions.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QIcon>
#include <QScreen>
#include <QSettings>

Q_LOGGING_CATEGORY(lcMainWindow, "src.MainWindow")

namespace {

// The position that centres a widget of its size hint on the primary screen.
QPoint centredPosition(const QWidget &widget) {
    const QSize hint = widget.sizeHint();
    const QScreen *screen = QGuiApplication::primaryScreen();
    const QSize area = screen ? screen->geometry().size() : QSize();
    return QPoint(static_cast<int>(std::floor((area.width() - hint.width()) / 2.0)),
                  static_cast<int>(std::floor((area.height() - hint.height()) / 2.0)));
}

}  // namespace

MainWindow::MainWindow(QWidget *parent) : QMainWindow(parent) {
    initUI();
    _connectSignals();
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
    _readConfig();
}

void MainWindow::_connectSignals() {}

void MainWindow::_readConfig() {
    log_message(lcMainWindow(), QStringLiteral("Loading configuration"));
    QSettings settings;
    settings.beginGroup(QStringLiteral("src.MainWindow"));
    theme = settings.value(QStringLiteral("theme")).toString();
    setTheme();
    if (settings.value(QStringLiteral("maximised"), 1).toInt() != 0) {
        showMaximized();
    } else {
        move(settings.value(QStringLiteral("pos"), centredPosition(*this)).toPoint());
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
    log_message(lcMainWindow(), QStringLiteral("Setting UI stylesheet to %1").arg(theme));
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
}

void MainWindow::toggleTheme() {
    theme = theme == QLatin1String("dark") ? QStringLiteral("light") : QStringLiteral("dark");
    log_message(lcMainWindow(), QStringLiteral("Changing UI theme to %1").arg(theme));
    setTheme();
}

void MainWindow::closeEvent(QCloseEvent *event) {
    _writeConfig();
    thread_pool.waitForDone();
    event->accept();
}
