/*
 * Tests the start-up code from inside one process: command line parsing, the module loading behind
 * the splash screen, and the handling of an exception that escapes a slot. Tests with a matching
 * _data method run once per row, and a row's exit code of -1 stands for an empty optional. Printed
 * text is caught by redirecting a file descriptor, while logged text is read back from a file in a
 * temporary directory the tests share. Tests that log install the handler first and uninstall it
 * before the file is read.
 */
#include "ExceptHook.h"
#include "HalvexWidgets/ErrorDialog.h"
#include "QuorvaneApplication.h"
#include "StageSim/StageFaultPlan.h"
#include "Startup.h"
#include "util/LogHandler.h"

#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSplashScreen>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTimer>
#include <QVBoxLayout>
#include <QtTest>

#include <unistd.h>
#include <cstdio>

namespace {

// Reduces each log line to its level and message, so that comparisons do not depend on the time
// stamp. The line is cut at " - ", the third part is the level, and everything from the fourth
// part on is joined again: "time - root - ERROR - a - b" becomes "ERROR a - b". Lines with fewer
// than four parts, such as the empty one after the final line break, are dropped. A file that
// cannot be opened gives an empty list.
QStringList logMessages(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    QStringList messages;
    for (const QString &line : QString::fromLocal8Bit(file.readAll()).split('\n')) {
        const QStringList parts = line.split(QStringLiteral(" - "));
        if (parts.size() >= 4)
            messages << parts[2] + ' ' + parts.mid(3).join(QStringLiteral(" - "));
    }
    return messages;
}

// A widget whose slot fails, as a buggy handler in the program would.
class Faulty : public QPushButton {
  public:
    Faulty() {
        connect(this, &QPushButton::clicked, this, [] { throw std::runtime_error("slot failed"); });
    }
};

// What `call` writes to file descriptor `fd` (1 or 2).
template <typename Call>
QString captureOutput(int fd, Call call) {
    // The redirection works on the descriptor rather than on a stream object, so it catches output
    // whichever library writes it. If the temporary file cannot be opened, call is not run at all
    // and the result is empty.
    QTemporaryFile file;
    if (!file.open())
        return {};
    // Text still buffered from earlier output has to leave before the switch, or it would end up
    // in the captured file.
    std::fflush(fd == 1 ? stdout : stderr);
    // Keeps a second descriptor for the real output, because dup2 closes what fd referred to
    // before.
    const int saved = ::dup(fd);
    ::dup2(file.handle(), fd);
    call();
    // Flushed while fd still points at the file; otherwise the buffered end of the output would go
    // to the real stream after the switch back.
    std::fflush(fd == 1 ? stdout : stderr);
    ::dup2(saved, fd);
    ::close(saved);
    // The duplicated descriptor shares its file position with the file, so after the writes it
    // stands at the end and reading has to start over from 0.
    file.seek(0);
    return QString::fromLocal8Bit(file.readAll());
}

// Starts from a default plan and lets the row change it, so a row names just the fields its
// options should alter and the comparison also proves that the others kept their defaults.
StageFaultPlan faultPlan(std::function<void(StageFaultPlan &)> change) {
    StageFaultPlan plan;
    change(plan);
    return plan;
}

}  // namespace

// Lets a plan be stored in a QVariant, which the test table's addColumn and QFETCH need. The macro
// specialises a Qt template, so it has to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(StageFaultPlan)

class TestStartup : public QObject {
    Q_OBJECT
  private slots:
    void commandLine_data();
    void commandLine();
    void simulatorFaultOptions_data();
    void simulatorFaultOptions();
    void helpListsSimulatorFaults();
    void loadStepsLogAndAdvance_data();
    void loadStepsLogAndAdvance();
    void unexpectedErrorShowsDialogAndCarriesOn();
    void reportLinesKeepTheirBreaks();

  private:
    // Lives as long as the test object and removes its contents with it. The logging tests use
    // different file names inside it.
    QTemporaryDir m_dir;
};

void TestStartup::commandLine_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("debug");
    QTest::addColumn<bool>("simulate");
    QTest::addColumn<int>("exitCode");  // -1: carry on
    QTest::newRow("plain") << QStringList{"quorvane"} << false << false << -1;
    QTest::newRow("debug") << QStringList{"quorvane", "--debug"} << true << false << -1;
    QTest::newRow("simulate") << QStringList{"quorvane", "--simulate", "--debug"} << true << true << -1;
    QTest::newRow("help") << QStringList{"quorvane", "--help"} << false << false << 0;
    QTest::newRow("-h") << QStringList{"quorvane", "-h"} << false << false << 0;
    QTest::newRow("help-all") << QStringList{"quorvane", "--help-all"} << false << false << 0;
    // An option that ends the program wins over the others given with it, so --simulate does not
    // change the exit code of 0.
    QTest::newRow("version") << QStringList{"quorvane", "--version", "--simulate"} << false << false << 0;
    QTest::newRow("unknown option") << QStringList{"quorvane", "--bogus"} << false << false << 2;
    // Qt's own options are left for QApplication, with or without their values.
    QTest::newRow("Qt platform option")
        << QStringList{"quorvane", "-platform", "offscreen", "--debug"} << true << false << -1;
    // The three forms differ in how many arguments they use up: -style=Fusion carries its value,
    // -reverse has none, and --qwindowtitle takes the following "x", which must not be left over
    // as an argument of its own.
    QTest::newRow("Qt options, = form and flags")
        << QStringList{"quorvane", "-style=Fusion", "-reverse", "--qwindowtitle", "x", "--simulate"} << false
        << true << -1;
}

void TestStartup::commandLine() {
    QFETCH(QStringList, arguments);
    QFETCH(bool, debug);
    QFETCH(bool, simulate);
    QFETCH(int, exitCode);
    const auto [options, exit] = Startup::parseCommandLine(arguments);
    QCOMPARE(exit.value_or(-1), exitCode);
    // When the program is to end, the options are not compared, so the false values in those rows
    // are mere fillers.
    if (exitCode < 0) {
        QCOMPARE(options.debug, debug);
        QCOMPARE(options.simulate, simulate);
    }
}

void TestStartup::simulatorFaultOptions_data() {
    using Mode = StageSimulator::ReplyMode;
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");  // -1: carry on
    QTest::addColumn<StageFaultPlan>("plan");
    QTest::addColumn<QString>("error");  // part of what standard error says
    QTest::newRow("none") << QStringList{"quorvane", "--simulate"} << -1 << StageFaultPlan() << QString();
    QTest::newRow("fan fault after 20 s")
        << QStringList{"quorvane", "--simulate", "--fault", "2", "--fault-after", "20"} << -1
        << faultPlan([](StageFaultPlan &p) {
               p.faultCode = 2;
               p.faultAfter = 20;
           })
        << QString();
    QTest::newRow("sensor fault at once, = form")
        << QStringList{"quorvane", "--fault=3", "--simulate"} << -1
        << faultPlan([](StageFaultPlan &p) { p.faultCode = 3; }) << QString();
    QTest::newRow("garbage replies") << QStringList{"quorvane", "--simulate", "--reply", "garbage"} << -1
                                     << faultPlan([](StageFaultPlan &p) { p.replyMode = Mode::Garbage; })
                                     << QString();
    QTest::newRow("three cut lines after 5 s")
        << QStringList{"quorvane",      "--simulate", "--reply",       "no-line-feed",
                       "--reply-after", "5",          "--reply-count", "3"}
        << -1 << faultPlan([](StageFaultPlan &p) {
               p.replyMode = Mode::NoLineFeed;
               p.replyAfter = 5;
               p.replyCount = 3;
           })
        << QString();
    QTest::newRow("hang-up after 30 s, stall after 1.5 s")
        << QStringList{"quorvane", "--simulate", "--hang-up-after", "30", "--stall-after", "1.5"} << -1
        << faultPlan([](StageFaultPlan &p) {
               p.hangUpAfter = 30;
               p.stallAfter = 1.5;
           })
        << QString();

    QTest::newRow("fault without --simulate") << QStringList{"quorvane", "--fault", "2"} << 2
                                              << StageFaultPlan() << "quorvane: --fault needs --simulate";
    // The options are named in the parser's order, not the typed one: --hang-up-after comes first
    // here but second in the message. With two names the verb becomes "need" where one gives
    // "needs".
    QTest::newRow("two without --simulate")
        << QStringList{"quorvane", "--hang-up-after", "30", "--reply", "silent", "--debug"} << 2
        << StageFaultPlan() << "--reply, --hang-up-after need --simulate";
    QTest::newRow("fault 5") << QStringList{"quorvane", "--simulate", "--fault", "5"} << 2 << StageFaultPlan()
                             << "--fault must be a whole number from 1 to 4, not '5'";
    QTest::newRow("fault 2.5") << QStringList{"quorvane", "--simulate", "--fault", "2.5"} << 2
                               << StageFaultPlan() << "--fault must be a whole number";
    QTest::newRow("unknown reply mode") << QStringList{"quorvane", "--simulate", "--reply", "noisy"} << 2
                                        << StageFaultPlan() << "--reply must be one of silent, garbage";
    // The value starts with a dash, yet it has to be taken as the option's value: the expected
    // message complains about the range, not about an unknown option.
    QTest::newRow("negative wait") << QStringList{"quorvane", "--simulate", "--hang-up-after", "-3"} << 2
                                   << StageFaultPlan()
                                   << "--hang-up-after must be a number of at least 0, not '-3'";
    QTest::newRow("not a number") << QStringList{"quorvane", "--simulate", "--stall-after", "soon"} << 2
                                  << StageFaultPlan() << "--stall-after must be";
    QTest::newRow("no replies spoiled") << QStringList{"quorvane", "--simulate", "--reply-count", "0"} << 2
                                        << StageFaultPlan() << "--reply-count must be";
    QTest::newRow("missing value") << QStringList{"quorvane", "--simulate", "--fault"} << 2
                                   << StageFaultPlan() << "Missing value after '--fault'";
}

void TestStartup::simulatorFaultOptions() {
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(StageFaultPlan, plan);
    QFETCH(QString, error);
    // Declared outside the lambda because captureOutput hands back just the text; the parse result
    // comes out through the captured reference.
    std::pair<StartupOptions, std::optional<int>> parsed;
    const QString written = captureOutput(2, [&] { parsed = Startup::parseCommandLine(arguments); });
    QCOMPARE(parsed.second.value_or(-1), exitCode);
    if (exitCode < 0) {
        // An accepted command line must print nothing on standard error.
        QVERIFY(written.isEmpty());
        QVERIFY(parsed.first.simulate);
        // The plans are compared with ==, which on failure would say no more than false, so the
        // description of the parsed plan is shown instead.
        QVERIFY2(parsed.first.simulatorFaults == plan, qPrintable(parsed.first.simulatorFaults.describe()));
    } else {
        QVERIFY2(written.contains(error), qPrintable(written));
    }
}

void TestStartup::helpListsSimulatorFaults() {
    // The parser prints the help itself and returns, which is why it can be captured within this
    // process.
    const QString help = captureOutput(1, [] { Startup::parseCommandLine({"quorvane", "--help"}); });
    for (const char *option : {"--fault <code>", "--fault-after <s>", "--reply <mode>", "--reply-after <s>",
                               "--reply-count <n>", "--hang-up-after <s>", "--stall-after <s>"})
        QVERIFY2(help.contains(QLatin1String(option)), option);
    QVERIFY(help.contains(QStringLiteral("no-line-feed")));
    // The help text is wrapped, so a line break may fall inside the phrase; simplified() turns
    // each run of white space into one space before counting. The 7 matches the seven options in
    // the loop above.
    QCOMPARE(help.simplified().count(QStringLiteral("Needs --simulate.")), 7);
}

void TestStartup::loadStepsLogAndAdvance_data() {
    QTest::addColumn<bool>("debug");
    QTest::newRow("INFO") << false;
    QTest::newRow("DEBUG") << true;
}

void TestStartup::loadStepsLogAndAdvance() {
    QFETCH(bool, debug);
    // Both rows log to the same path, and the checks below count from index 0, so installing the
    // handler has to begin with an empty file.
    const QString path = m_dir.filePath(QStringLiteral("steps.log"));
    LogHandler::install(path, debug);
    auto [splash, bar] = Startup::create_splash_screen();
    QCOMPARE(bar->maximum(), 18);
    QCOMPARE(bar->value(), 0);
    Startup::loadModules(bar);
    QCOMPARE(bar->value(), 18);
    QCOMPARE(bar->text(), QStringLiteral("Loaded 18 of 18 modules"));
    // Painted at most once a frame while loading, and normally again afterwards.
    QVERIFY(bar->updatesEnabled());
    QVERIFY(splash->isVisible());
    delete splash;
    LogHandler::uninstall();

    const QStringList messages = logMessages(path);
    const QStringList groups{"INFO Loading third party packages", "INFO Loading Halvex packages",
                             "INFO Loading local packages"};
    QStringList loaded;
    for (const QString &m : messages)
        if (m.endsWith(QLatin1String(" loaded")))
            loaded << m;
    if (!debug) {
        QCOMPARE(messages, groups);
        return;
    }
    // 3 group headings and 18 modules make 21. The headings stand at 0, 11 and 16, which leaves 10
    // third party packages at 1 to 10, 4 Halvex packages at 12 to 15 and 4 local ones at 17 to 20.
    QCOMPARE(messages.size(), 21);
    QCOMPARE(loaded.size(), 18);
    QCOMPARE(messages.indexOf(groups[0]), 0);
    QCOMPARE(messages.indexOf(groups[1]), 11);
    QCOMPARE(messages.indexOf(groups[2]), 16);
    QCOMPARE(messages.mid(12, 4),
             QStringList({"DEBUG HalvexDeviceFinder loaded", "DEBUG HalvexFileFunctions loaded",
                          "DEBUG HalvexPlotWidgets loaded", "DEBUG HalvexWidgets loaded"}));
    QCOMPARE(messages.mid(17, 4), QStringList({"DEBUG util loaded", "DEBUG models loaded",
                                               "DEBUG views loaded", "DEBUG presenters loaded"}));
}

void TestStartup::unexpectedErrorShowsDialogAndCarriesOn() {
    const QString path = m_dir.filePath(QStringLiteral("hook.log"));
    LogHandler::install(path, false);
    install_except_hook();

    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *faulty = new Faulty;
    auto *edit = new QLineEdit;
    layout->addWidget(faulty);
    layout->addWidget(edit);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    QString dialogTitle, dialogText;
    bool dialogWasModal = false;
    // Close the dialog as a user would, once it is up.
    QTimer closer;
    // The dialog runs its own event loop inside the click below, so a timer has to act from within
    // that loop. Ticks that find no ErrorDialog do nothing, and the next comes 20 ms later. The
    // properties are copied out before the button is pressed, since the dialog may not outlive it.
    connect(&closer, &QTimer::timeout, this, [&] {
        if (auto *dialog = qobject_cast<ErrorDialog *>(QApplication::activeModalWidget())) {
            dialogTitle = dialog->windowTitle();
            dialogText = dialog->text();
            dialogWasModal = dialog->isModal();
            dialog->button(QMessageBox::Ok)->click();
        }
    });
    closer.start(20);
    // The press is delivered synchronously, so the slot throws inside this call and the dialog has
    // come and gone by the time it returns.
    QTest::mouseClick(faulty, Qt::LeftButton);
    closer.stop();

    QCOMPARE(dialogTitle, QStringLiteral("Halvex Quorvane Error"));
    QVERIFY(dialogText.startsWith(QStringLiteral("Halvex Quorvane has encountered an unexpected error.\n")));
    QVERIFY(dialogWasModal);

    // The window still answers.
    edit->setFocus();
    QTest::keyClicks(edit, QStringLiteral("still here"));
    QCOMPARE(edit->text(), QStringLiteral("still here"));

    LogHandler::uninstall();
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly | QIODevice::Text));
    const QString log = QString::fromLocal8Bit(file.readAll());
    // The report is logged under the name root at level ERROR, which passes although debug logging
    // is off.
    QVERIFY(log.contains(QStringLiteral(" - root - ERROR - ")));
    QVERIFY(log.contains(QStringLiteral("std::runtime_error: slot failed")));
}

void TestStartup::reportLinesKeepTheirBreaks() {
    // Each line ends with its own line break, including the last, which had none in the input:
    // "ValueError: c" becomes "ValueError: c\n".
    const QStringList lines = report_lines(QStringLiteral("a\nb\nValueError: c"));
    QCOMPARE(lines, QStringList({"a\n", "b\n", "ValueError: c\n"}));
}

// Written out instead of using QTEST_MAIN, because the tests need a QuorvaneApplication in place
// of the plain QApplication that macro would create.
int main(int argc, char *argv[]) {
    QuorvaneApplication app(argc, argv);
    TestStartup test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_startup.moc"
