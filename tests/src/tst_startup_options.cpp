// The command line's --update-url and the start-up's translation, in the parser and in the real
// program.
#include "HalvexDeviceFinder/port_listing.h"
#include "MainWindow.h"
#include "Startup.h"
#include "util/Defaults.h"
#include "views/DialogRunner.h"
#include "views/MenuBarView.h"
#include "views/StatusBarView.h"

#include "util/VersionServer.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QProcess>
#include <QScopeGuard>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Starts out as a failed run: runToEnd() returns it untouched when the program never finishes.
struct Outcome {
    // No table expects -1 from the program, so a hang or a crash always fails the exit code
    // comparison.
    int exitCode = -1;
    QString out;
    QString err;
};

// Runs a program that ends by itself (refused options, help) and collects what it printed.
Outcome runToEnd(const QString &program, const QStringList &arguments) {
    QProcess process;
    process.start(program, arguments);
    Outcome outcome;
    // Also false when the program could not be started. After the kill, the second wait lets the
    // process really end before the QProcess is destroyed on return.
    if (!process.waitForFinished(30000)) {
        process.kill();
        process.waitForFinished();
        return outcome;
    }
    // exitCode() means something only after a normal exit, so a crash is mapped to -1 as well.
    outcome.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    outcome.out = QString::fromLocal8Bit(process.readAllStandardOutput());
    outcome.err = QString::fromLocal8Bit(process.readAllStandardError());
    return outcome;
}

}  // namespace

// Qt Test calls each `_data` slot once and then runs the slot of the same name for each row. The
// parser is tested directly, the refusals, the help and the translation through the built program
// as a child process, and the update check through a MainWindow in this process.
class TestStartupOptions : public QObject {
    Q_OBJECT

  private slots:
    void updateUrlParsing_data();
    void updateUrlParsing();
    void refusalsAndHelpFromTheProgram_data();
    void refusalsAndHelpFromTheProgram();
    void translationBesideTheProgramIsLoaded_data();
    void translationBesideTheProgramIsLoaded();
    void updateCheckAsksTheGivenAddress();
};

void TestStartupOptions::updateUrlParsing_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");  // -1: carry on
    QTest::addColumn<QString>("updateUrl");
    const QString local = QStringLiteral("https://127.0.0.1:8443/version.txt");
    QTest::newRow("not given: the maker's") << QStringList{"--simulate"} << -1 << Defaults::REMOTE_UPDATE_URL;
    QTest::newRow("with --simulate") << QStringList{"--simulate", "--update-url", local} << -1 << local;
    QTest::newRow("= form, options in any order")
        << QStringList{"--update-url=" + local, "--debug", "--simulate"} << -1 << local;
    // From here on the rows are refusals with exit code 2. Their address stays empty because
    // updateUrlParsing() does not compare it.
    QTest::newRow("without --simulate") << QStringList{"--update-url", local} << 2 << QString();
    QTest::newRow("plain http") << QStringList{"--simulate", "--update-url", "http://127.0.0.1/v.txt"} << 2
                                << QString();
    QTest::newRow("a file") << QStringList{"--simulate", "--update-url", "file:///tmp/v.txt"} << 2
                            << QString();
    // Three slashes leave the host part empty, so the scheme alone is not enough to pass.
    QTest::newRow("no host") << QStringList{"--simulate", "--update-url", "https:///v.txt"} << 2 << QString();
    QTest::newRow("no value") << QStringList{"--simulate", "--update-url"} << 2 << QString();
}

void TestStartupOptions::updateUrlParsing() {
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, updateUrl);
    // The program's name goes first because the parser expects the whole argument list. The second
    // value is an optional exit code; when it is empty, start-up carries on, which value_or(-1)
    // turns into the table's -1.
    const auto [options, exit] = Startup::parseCommandLine(QStringList{"quorvane"} + arguments);
    QCOMPARE(exit.value_or(-1), exitCode);
    if (exitCode < 0)
        QCOMPARE(options.updateUrl(), updateUrl);
}

void TestStartupOptions::refusalsAndHelpFromTheProgram_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("printed");  // on standard error for a refusal, else standard output
    // For a refusal, `printed` is the complete text with its line break; for the help it is only a
    // fragment to look for.
    QTest::newRow("without --simulate") << QStringList{"--update-url", "https://127.0.0.1/v.txt"} << 2
                                        << "quorvane: --update-url works only together with --simulate.\n";
    QTest::newRow("plain http") << QStringList{"--simulate", "--update-url", "http://127.0.0.1/v.txt"} << 2
                                << "quorvane: --update-url needs an https:// address with a host, not "
                                   "\"http://127.0.0.1/v.txt\".\n";
    QTest::newRow("help") << QStringList{"--help"} << 0 << "--update-url <URL>";
}

void TestStartupOptions::refusalsAndHelpFromTheProgram() {
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, printed);
    const Outcome outcome = runToEnd(QStringLiteral(QUORVANE_BINARY), arguments);
    QCOMPARE(outcome.exitCode, exitCode);
    if (exitCode != 0) {
        // Compared as a whole, so any further output on standard error, such as a warning from Qt,
        // fails the row too.
        QCOMPARE(outcome.err, printed);
        return;
    }
    // Qt wraps the help text; what the option says is read with the wrapping undone.
    const QString help = outcome.out.simplified();
    // simplified() turns each run of spaces and line breaks into one space, so a phrase is found
    // even where the help breaks it over two lines. The message shows the text as printed.
    QVERIFY2(help.contains(printed), qPrintable(outcome.out));
    QVERIFY2(help.contains("Works only together with --simulate."), qPrintable(outcome.out));
    QVERIFY2(help.contains("https:// address"), qPrintable(outcome.out));
}

void TestStartupOptions::translationBesideTheProgramIsLoaded_data() {
    QTest::addColumn<QString>("language");
    QTest::addColumn<bool>("loaded");
    // The locale names a country as well, while the file is called quorvane_de.qm: the row also
    // covers the step from de_DE to plain de.
    QTest::newRow("delivered") << "de_DE.UTF-8" << true;
    QTest::newRow("not delivered") << "fr_FR.UTF-8" << false;
}

void TestStartupOptions::translationBesideTheProgramIsLoaded() {
    QFETCH(QString, language);
    QFETCH(bool, loaded);
    // A copy of the program with a German translation beside it, as an install would deliver one.
    QTemporaryDir dir;
    // The directory is declared before the process and the log file, so both are gone before it is
    // removed.
    QVERIFY(dir.isValid());
    const QString program = dir.filePath(QStringLiteral("quorvane"));
    const QString translation = dir.filePath(QStringLiteral("quorvane_de.qm"));
    QVERIFY(QFile::copy(QStringLiteral(QUORVANE_BINARY), program));
    QVERIFY(QFile::copy(QStringLiteral(TEST_QM), translation));

    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // These variables take precedence over LANG. Left in place, the settings of the machine
    // running the test would decide the language.
    for (const char *name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"})
        env.remove(QString::fromLatin1(name));
    env.insert(QStringLiteral("LANG"), language);
    // The log is read from this directory further down, so the program's temporary directory has
    // to point here. The configuration directory moves too, which keeps the user's own settings
    // out of the test.
    env.insert(QStringLiteral("TMPDIR"), dir.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    process.setProcessEnvironment(env);
    process.start(program, {});
    QVERIFY(process.waitForStarted(10000));
    QFile log(dir.filePath(QStringLiteral("Halvex Quorvane.log")));
    QString text;
    // The translation is installed before the splash; the window standing means start-up is past it.
    const bool up = QTest::qWaitFor(
        [&] {
            // The log may not exist yet, so opening is tried again at each poll. Once open, the
            // file stays open and readAll() returns only what was added since the last poll;
            // `text` gathers the pieces.
            if (log.isOpen() || log.open(QIODevice::ReadOnly | QIODevice::Text))
                text += QString::fromLocal8Bit(log.readAll());
            // A program that has stopped writes nothing more, so the wait ends then instead of
            // using up the minute.
            return text.contains(QStringLiteral("Configuration loaded")) ||
                   process.state() == QProcess::NotRunning;
        },
        60000);
    // Ended before anything is verified, because a failing QVERIFY2 returns from the function at
    // once.
    process.terminate();
    if (!process.waitForFinished(10000))
        process.kill();
    QVERIFY2(up, qPrintable(text));
    // Holds the full path in the temporary directory, so a translation loaded from elsewhere does
    // not count.
    const QString line =
        QStringLiteral(" - src.util.Translations - INFO - Translation loaded: ") + translation;
    QCOMPARE(text.contains(line), loaded);
}

// The program trusts only the system's certificates, and Qt reads no variable that would add one
// for a child process; so the window is built here, in a process that trusts the test's own.
void TestStartupOptions::updateCheckAsksTheGivenAddress() {
    for (const char *name :
         {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
        qunsetenv(name);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const auto [certificate, key] = makeTestCertificate(dir, QStringLiteral("local"));
    QVERIFY2(!certificate.isNull() && !key.isNull(), "openssl is needed to make the test certificate");
    // The default configuration holds for the whole process, so it is kept here to be put back by
    // the guard.
    const QSslConfiguration before = QSslConfiguration::defaultConfiguration();
    QSslConfiguration trusting = before;
    trusting.addCaCertificate(certificate);
    QSslConfiguration::setDefaultConfiguration(trusting);
    // Has to come before the window is built, so that the settings it reads and writes are in the
    // temporary directory.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir.path());
    set_serial_port_source([] { return QList<SerialPortEntry>{}; });
    // Runs on early returns from a failed check too. Being declared before the server and the
    // window, it acts only after both are destroyed.
    auto restore = qScopeGuard([&before] {
        QSslConfiguration::setDefaultConfiguration(before);
        set_serial_port_source({});
    });

    // Lives in this thread, so it answers only while the event loop turns, as it does inside the
    // QTRY wait below.
    VersionServer server(certificate, key);
    server.answer("/local-version.txt", 200, "v9.0.0\n");
    const auto [options, exit] = Startup::parseCommandLine(
        {"quorvane", "--simulate", "--update-url", server.url(QStringLiteral("/local-version.txt"))});
    QVERIFY(!exit);
    MainWindow window(options.updateUrl());
    window.menu_bar_view->update_action->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(
        window.status_bar_view->update_label->text().contains(QStringLiteral(">Version 9.0.0 available</a>")),
        30000);
    // The whole list is compared: one request for this path and no other, so a second check would
    // fail here.
    QCOMPARE(server.requested, QList<QByteArray>{"/local-version.txt"});
    // The simulated stage's readings are not kept.
    DialogRunner::setRunner([](QDialog &dialog) {
        if (auto *box = qobject_cast<QMessageBox *>(&dialog)) {
            for (QAbstractButton *button : box->buttons()) {
                if (button->text() == QLatin1String("&Discard"))
                    button->click();
            }
        }
        return dialog.result();
    });
    // Closed here rather than left to the destructor, while the runner that answers the question
    // is still set.
    window.close();
    DialogRunner::setRunner({});
}

QTEST_MAIN(TestStartupOptions)
#include "tst_startup_options.moc"
