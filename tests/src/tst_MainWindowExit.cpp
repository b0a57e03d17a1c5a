// The real start-up sequence with a stage enabled, ended from the menu and answered Yes.
#include "HalvexDeviceFinder/port_listing.h"
#include "HalvexDeviceFinder/usb_ids.h"
#include "HalvexWidgets/RGIconToggleButton.h"
#include "MainWindow.h"
#include "StageSim/StageSimulator.h"
#include "Startup.h"
#include "models/Recording.h"
#include "presenters/ControlPresenter.h"
#include "util/LogHandler.h"
#include "views/DialogRunner.h"
#include "views/MenuBarView.h"
#include "views/TemperatureConsoleView.h"
#include "views/TemperaturePlotView.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <memory>

// Runs the program's own entry point against a simulated stage and checks what leaving through the
// menu does to the stage, the questions asked and the stored settings. Startup::main blocks until
// the event loop ends, so the test acts through two hooks set beforehand: the port source starts
// the simulator and queues the steps, and the dialog runner answers the questions. Both hooks
// capture locals of the test by reference, so they are cleared once main returns; only then are
// the results checked.
class TestMainWindowExit : public QObject {
    Q_OBJECT
  private slots:
    void yesLeavesStageEnabledAndEndsWithZero();
};

namespace {

MainWindow *mainWindow() {
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *window = qobject_cast<MainWindow *>(widget))
            return window;
    }
    return nullptr;
}

// Enables the stage, then leaves through File > Exit. Runs inside the program's event loop.
void enableAndExit(StageSimulator &sim, bool &reachedExit) {
    MainWindow *window = mainWindow();
    QVERIFY(window);
    QTRY_VERIFY_WITH_TIMEOUT(window->control_presenter->recording()->size() >= 3, 20000);
    window->control_presenter->console_view()->power_button->click();
    QTRY_VERIFY_WITH_TIMEOUT(sim.state().enabled, 10000);
    QTRY_VERIFY_WITH_TIMEOUT(window->control_presenter->isDeviceEnabled(), 10000);
    sim.clearReceivedCommands();
    // A failed check above only returns from this function, so the flag stays false and the test
    // method sees that the exit was not reached.
    reachedExit = true;
    window->menu_bar_view->exit_action->trigger();
}

}  // namespace

void TestMainWindowExit::yesLeavesStageEnabledAndEndsWithZero() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString configHome = dir.filePath(QStringLiteral("config"));
    // The environment has to be set before the application exists, because Qt picks its platform
    // plugin while constructing it.
    qputenv("XDG_CONFIG_HOME", configHome.toLocal8Bit());
    qputenv("XDG_DATA_HOME", dir.filePath(QStringLiteral("data")).toLocal8Bit());
    qputenv("QT_QPA_PLATFORM", "offscreen");
    LogHandler::install(dir.filePath(QStringLiteral("run.log")), false);

    StageSimulator sim;
    bool reachedExit = false;
    bool stuck = false;
    // Called by the start-up search once the application exists: the simulated stage is the
    // only port, and the test's steps are queued for the program's event loop.
    set_serial_port_source([&] {
        // The search may ask for ports repeatedly; a running simulator means the timers are
        // already queued.
        if (!sim.isRunning()) {
            StageSimulator::Options options;
            options.responseLatencyMs = 0.5;
            sim.start(options);
            QTimer::singleShot(0, qApp, [&] { enableAndExit(sim, reachedExit); });
            // The waits in enableAndExit add up to 40 s at most, so 60 s leaves room before the
            // run counts as stuck.
            QTimer::singleShot(60000, qApp, [&] {
                stuck = true;
                QCoreApplication::exit(1);
            });
        }
        return QList<SerialPortEntry>{{sim.portPath(), HALVEX_VIDS.first(), PELTIER_STAGE_PIDS.first()}};
    });
    QStringList asked;
    DialogRunner::setRunner([&](QDialog &dialog) {
        asked << dialog.windowTitle();
        if (auto *box = qobject_cast<QMessageBox *>(&dialog)) {
            if (QAbstractButton *yes = box->button(QMessageBox::Yes)) {
                yes->click();
            } else {
                // The recording's question, asked after the stage's.
                for (QAbstractButton *button : box->buttons()) {
                    if (button->text() == QLatin1String("&Discard"))
                        button->click();
                }
            }
        }
        // A click finishes the box at once, so its result is set although exec() was not called
        // here.
        return dialog.result();
    });

    int argc = 1;
    char name[] = "quorvane";
    char *argv[] = {name, nullptr};
    const int status = Startup::main(argc, argv, StartupOptions{});
    DialogRunner::setRunner({});
    set_serial_port_source({});
    LogHandler::uninstall();

    QVERIFY(reachedExit);
    QVERIFY2(!stuck, "the program did not end after Yes");
    QCOMPARE(status, 0);
    // Comparing the whole list also fixes the order of the questions and rules out a third dialog.
    QCOMPARE(asked, (QStringList{QStringLiteral("Close?"), QStringLiteral("Unsaved Recording")}));
    QVERIFY(sim.state().enabled);
    QVERIFY(!sim.receivedCommands().contains(QStringLiteral("<enable 0>")));
    QSettings settings(configHome + QStringLiteral("/Halvex/Quorvane.conf"), QSettings::IniFormat);
    QVERIFY(settings.contains(QStringLiteral("src.MainWindow/theme")));
    sim.stop();
}

// Startup::main brings its own application, and Qt allows only one at a time.
QTEST_APPLESS_MAIN(TestMainWindowExit)
#include "tst_MainWindowExit.moc"
