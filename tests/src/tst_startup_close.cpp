// The real start-up sequence, with the window closed by the user while the start-up search runs.
#include "HalvexDeviceFinder/port_listing.h"
#include "Startup.h"
#include "util/LogHandler.h"

#include <QApplication>
#include <QMainWindow>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

class TestStartupClose : public QObject {
    Q_OBJECT
  private slots:
    void windowClosedDuringStartUpSearchEndsTheProgram();
};

void TestStartupClose::windowClosedDuringStartUpSearchEndsTheProgram() {
    QTemporaryDir dir;
    qputenv("XDG_CONFIG_HOME", dir.filePath(QStringLiteral("config")).toLocal8Bit());
    qputenv("QT_QPA_PLATFORM", "offscreen");
    LogHandler::install(dir.filePath(QStringLiteral("run.log")), false);

    bool searched = false;
    bool stuck = false;
    // The listing runs inside the start-up search, while the window is already shown.
    set_serial_port_source([&] {
        searched = true;
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            if (qobject_cast<QMainWindow *>(widget))
                widget->close();
        }
        // Only reached when the event loop runs on with no window.
        QTimer::singleShot(20000, qApp, [&] {
            stuck = true;
            QCoreApplication::exit(1);
        });
        return QList<SerialPortEntry>{};
    });

    int argc = 1;
    char name[] = "quorvane";
    char *argv[] = {name, nullptr};
    const int status = Startup::main(argc, argv, StartupOptions{});
    set_serial_port_source({});
    LogHandler::uninstall();

    QVERIFY(searched);
    QVERIFY2(!stuck, "the event loop ran on after the window was closed");
    QCOMPARE(status, 0);
}

QTEST_APPLESS_MAIN(TestStartupClose)
#include "tst_startup_close.moc"
