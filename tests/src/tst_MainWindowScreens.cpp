// The main window on small and scaled screens: with the frame the window system draws around it,
// it stays inside the screen's available area. Each case runs in a process of its own, because the
// screen and the scale factor are fixed when the application starts.
#include "MainWindow.h"

#include "HalvexDeviceFinder/port_listing.h"
#include "views/CentralWidget.h"
#include "views/DialogRunner.h"
#include "views/TemperatureGraphView.h"

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QLoggingCategory>
#include <QProcess>
#include <QScreen>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <memory>

namespace {

const char *CHILD = "QUORVANE_SCREEN_CASE";

// In the child: the window as the case stores it, checked after start-up and after the graph is
// switched off and on again. Prints what did not fit; returns the number of checks that failed.
int runCase(const QString &stored) {
    QTemporaryDir settingsDir;
    QCoreApplication::setOrganizationName(QStringLiteral("Halvex"));
    QCoreApplication::setApplicationName(QStringLiteral("Quorvane"));
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsDir.path());
    qputenv("XDG_DATA_HOME", settingsDir.filePath(QStringLiteral("data")).toLocal8Bit());
    QLoggingCategory::setFilterRules(QStringLiteral("src.*=false"));
    set_serial_port_source([] { return QList<SerialPortEntry>{}; });
    DialogRunner::setRunner([](QDialog &) { return int(QDialog::Rejected); });

    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    {
        QSettings settings;
        if (stored != QLatin1String("first start")) {
            settings.setValue(QStringLiteral("src.MainWindow/maximised"), 0);
            settings.setValue(QStringLiteral("src.presenters.MenuBarPresenter/graph_view_toggled"), true);
            settings.setValue(QStringLiteral("src.MainWindow/geometry"), QRect(0, 0, 1200, 900));
            if (stored == QLatin1String("graph, bottom right"))
                settings.setValue(QStringLiteral("src.MainWindow/pos"),
                                  available.bottomRight() - QPoint(50, 50));
        }
    }

    int failures = 0;
    auto window = std::make_unique<MainWindow>();
    auto check = [&](const char *when) {
        QTest::qWait(100);
        const QRect frame = window->frameGeometry();
        if (!available.contains(frame)) {
            std::printf("%s: the window's frame %d,%d %dx%d leaves the available area %d,%d %dx%d\n", when,
                        frame.x(), frame.y(), frame.width(), frame.height(), available.x(), available.y(),
                        available.width(), available.height());
            ++failures;
        }
        // Nor is the content cut: the central widget gets the room its layout needs.
        const QSize room = window->main_view->size();
        const QSize needed = window->main_view->minimumSizeHint();
        if (room.width() < needed.width() || room.height() < needed.height()) {
            std::printf("%s: the content has %dx%d of the %dx%d it needs\n", when, room.width(),
                        room.height(), needed.width(), needed.height());
            ++failures;
        }
    };
    if (!QTest::qWaitForWindowExposed(window.get())) {
        std::printf("the window was never shown\n");
        return 1;
    }
    check("at start");
    const bool graph = !window->main_view->graph_view->isHidden();
    window->main_view->toggleGraphView(!graph);
    check("graph switched");
    window->main_view->toggleGraphView(graph);
    check("graph switched back");
    window.reset();
    set_serial_port_source({});
    return failures;
}

}  // namespace

class TestMainWindowScreens : public QObject {
    Q_OBJECT

  private slots:
    void windowFitsWithItsFrame_data();
    void windowFitsWithItsFrame();
};

void TestMainWindowScreens::windowFitsWithItsFrame_data() {
    QTest::addColumn<QSize>("screen");
    QTest::addColumn<QString>("scale");
    QTest::addColumn<QString>("stored");
    const QList<std::pair<const char *, std::pair<QSize, QString>>> screens{
        {"1366x768", {QSize(1366, 768), QStringLiteral("1")}},
        {"1024x600", {QSize(1024, 600), QStringLiteral("1")}},
        {"1600x1000 at scale 2", {QSize(1600, 1000), QStringLiteral("2")}},
    };
    for (const auto &[name, screen] : screens) {
        for (const char *stored : {"first start", "graph", "graph, bottom right"}) {
            QTest::addRow("%s, %s", name, stored)
                << screen.first << screen.second << QString::fromLatin1(stored);
        }
    }
}

void TestMainWindowScreens::windowFitsWithItsFrame() {
    QFETCH(QSize, screen);
    QFETCH(QString, scale);
    QFETCH(QString, stored);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // The offscreen platform draws a frame of its own when asked to, like a window manager would.
    const QString config = dir.filePath(QStringLiteral("screen.json"));
    QFile file(config);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QStringLiteral(R"({"windowFrameMargins": true, "screens": [{"name": "only", "x": 0, "y": 0,)"
                              R"( "width": %1, "height": %2, "logicalDpi": 96}]})")
                   .arg(screen.width())
                   .arg(screen.height())
                   .toUtf8());
    file.close();

    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(CHILD), stored);
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen:configfile=") + config);
    environment.insert(QStringLiteral("QT_SCALE_FACTOR"), scale);
    child.setProcessEnvironment(environment);
    child.start(QCoreApplication::applicationFilePath(), {});
    QVERIFY(child.waitForFinished(120000));
    // What did not fit; the log goes to the child's standard error.
    const QByteArray output = child.readAllStandardOutput();
    QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0, output.constData());
}

int main(int argc, char **argv) {
    if (qEnvironmentVariableIsSet(CHILD)) {
        QApplication app(argc, argv);
        return runCase(qEnvironmentVariable(CHILD));
    }
    QApplication app(argc, argv);
    TestMainWindowScreens test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_MainWindowScreens.moc"
