// The real program, ended by the signals a desktop logout or Ctrl+C sends.
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>

#include <signal.h>

// Starts the built program as a child process, sends it a signal and judges the shutdown from
// outside: by exit status, by log and by the settings file left behind.
class TestMainWindowSignals : public QObject {
    Q_OBJECT
  private slots:
    void signalClosesLikeTheWindow_data();
    void signalClosesLikeTheWindow();
};

namespace {

// A file that is not there yet reads as empty text, so the polling below just takes it as "not
// up".
QString readFile(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly | QIODevice::Text) ? QString::fromLocal8Bit(file.readAll())
                                                            : QString();
}

}  // namespace

// The number itself is the test value because the log names it: SIGTERM, for example, gives
// "Received signal 15, closing".
void TestMainWindowSignals::signalClosesLikeTheWindow_data() {
    QTest::addColumn<int>("signalNumber");
    QTest::newRow("SIGTERM") << SIGTERM;
    QTest::newRow("SIGINT") << SIGINT;
}

void TestMainWindowSignals::signalClosesLikeTheWindow() {
    QFETCH(int, signalNumber);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString configHome = dir.filePath(QStringLiteral("config"));
    const QString logPath = dir.filePath(QStringLiteral("Halvex Quorvane.log"));

    // The menu's stored choice decides debug logging, and the commands sent are logged only then.
    const QString settingsPath = configHome + QStringLiteral("/Halvex/Quorvane.conf");
    {
        // The inner scope matters: the destructor of QSettings writes the file, and that has to
        // happen before the program starts and reads it.
        QSettings menu(settingsPath, QSettings::IniFormat);
        menu.setValue(QStringLiteral("src.presenters.MenuBarPresenter/debug_logging"), true);
    }

    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TMPDIR"), dir.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), configHome);
    process.setProcessEnvironment(env);
    process.start(QStringLiteral(QUORVANE_BINARY),
                  {QStringLiteral("--simulate"), QStringLiteral("--debug"), QStringLiteral("-platform"),
                   QStringLiteral("offscreen")});
    QVERIFY(process.waitForStarted(10000));

    // Up: the window has loaded its settings and the loop is talking to the simulated stage.
    QDeadlineTimer deadline(60000);
    // The command is searched for from the position of the load message onwards, so one logged
    // earlier does not count.
    auto isUp = [&] {
        const QString log = readFile(logPath);
        const qsizetype loaded = log.indexOf(QStringLiteral("Configuration loaded"));
        return loaded >= 0 && log.indexOf(QStringLiteral("Sent command:"), loaded) >= 0;
    };
    // Also stops when the program dies early, so the check below fails at once with the log as its
    // message instead of using up the minute.
    while (!deadline.hasExpired() && process.state() == QProcess::Running && !isUp())
        QTest::qWait(50);
    QVERIFY2(isUp(), qPrintable(readFile(logPath)));
    // The theme must be absent now; otherwise finding it after the signal would not prove that the
    // shutdown wrote it.
    QVERIFY(!QSettings(settingsPath, QSettings::IniFormat).contains(QStringLiteral("src.MainWindow/theme")));

    ::kill(pid_t(process.processId()), signalNumber);
    if (!process.waitForFinished(30000)) {
        process.kill();
        QFAIL("the program did not end on the signal");
    }
    // A signal left to its default action would end the process as a crash. A normal exit with
    // code 0 shows that the program handled it and left its event loop.
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 0);

    const QString log = readFile(logPath);
    QVERIFY2(log.contains(QStringLiteral("Received signal %1, closing").arg(signalNumber)), qPrintable(log));
    QVERIFY(log.contains(QStringLiteral("Configuration written")));
    // The loop was stopped, not the stage: no disable went out.
    QVERIFY2(!log.contains(QStringLiteral("Sent command: <enable 0>")), qPrintable(log));
    // A new object reads the file as the ended program left it.
    QSettings settings(settingsPath, QSettings::IniFormat);
    const QString theme = settings.value(QStringLiteral("src.MainWindow/theme")).toString();
    QVERIFY2(theme == QLatin1String("dark") || theme == QLatin1String("light"), qPrintable(theme));
    QVERIFY(settings.contains(QStringLiteral("src.MainWindow/maximised")));
}

QTEST_GUILESS_MAIN(TestMainWindowSignals)
#include "tst_MainWindowSignals.moc"
