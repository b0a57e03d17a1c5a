// Runs the real program and reads the log file it writes.
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>

namespace {

struct Run {
    // Built by parse() without the stamps, so that runs can be compared with fixed texts.
    QStringList records;  // "name LEVEL message" of each record, in file order
    // Set when at least one non-empty line lacks the record form. The other records are still
    // kept.
    bool malformed = false;
};

// Runs the program with its log and settings inside the given folder. The folder is held by
// reference and must outlive this object. Several starts on one object share that folder, so a
// later run meets the log and settings of the one before.
class ProgramRun {
  public:
    explicit ProgramRun(const QTemporaryDir &dir) : m_dir(dir) {}

    QString logPath() const { return m_dir.filePath(QStringLiteral("Halvex Quorvane.log")); }

    // Starts the program, waits until its window is up (the log says so), then ends it.
    Run start(const QStringList &arguments, const QString &platform = QStringLiteral("offscreen")) {
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The log is looked for directly in this folder, so logPath() and TMPDIR must name the
        // same place.
        env.insert(QStringLiteral("TMPDIR"), m_dir.path());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_dir.filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
        process.setProcessEnvironment(env);
        // Stamps have whole milliseconds; a record of this run is never older than this.
        const QString launched =
            QDateTime::currentDateTime().addMSecs(-1).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss,zzz"));
        process.start(QStringLiteral(QUORVANE_BINARY), arguments);
        // A program that cannot start gives an empty result with malformed unset, so callers have
        // to look for records they expect.
        if (!process.waitForStarted(10000))
            return {};
        QDeadlineTimer deadline(60000);
        while (!deadline.hasExpired()) {
            // The log of an earlier run may still be there and already contain the awaited text.
            // Stamps have a fixed width of 23 characters and run from year to millisecond, so
            // comparing them as text compares times: a first record at 10:00:03,900 is rejected
            // for a launch at 10:00:05,120. An empty log sorts before every launch time and keeps
            // the loop going.
            const QString text = logText();
            if (text.left(launched.size()) >= launched &&
                text.contains(QStringLiteral("Configuration loaded")))
                break;
            QTest::qWait(20);
        }
        // Also reached when the minute ran out; the caller then notices the lack of the awaited
        // record. terminate() asks the program to end, and kill() follows only if it has not done
        // so within 10 s.
        process.terminate();
        if (!process.waitForFinished(10000))
            process.kill();
        // Read again after the end, so records written while closing are included.
        return parse(logText());
    }

    QString logText() const {
        QFile file(logPath());
        return file.open(QIODevice::ReadOnly | QIODevice::Text) ? QString::fromLocal8Bit(file.readAll())
                                                                : QString();
    }

    // Turns "<stamp> - src - INFO - Show splash screen" into "src INFO Show splash screen". A
    // message that spans several lines sets malformed, as its further lines have no head of their
    // own. Empty lines are skipped and do not count as malformed.
    static Run parse(const QString &text) {
        static const QRegularExpression head(QStringLiteral(
            "^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d,\\d{3} - ([A-Za-z.]+) - (DEBUG|INFO|ERROR) - (.*)$"));
        Run run;
        for (const QString &line : text.split('\n', Qt::SkipEmptyParts)) {
            const auto match = head.match(line);
            if (!match.hasMatch()) {
                run.malformed = true;
                continue;
            }
            run.records << match.captured(1) + ' ' + match.captured(2) + ' ' + match.captured(3);
        }
        return run;
    }

  private:
    const QTemporaryDir &m_dir;
};

// Builds the exact opening of the log. Without debug it has 7 records. With debug, one "loaded"
// record for each of the 10, 4 and 4 names and one for MainWindow are mixed in at their places,
// which makes 26. A module added to the program's start-up has to be added here in the same
// position.
QStringList startupRecords(bool debug) {
    QStringList expected{"src INFO Show splash screen", "src INFO Loading third party packages"};
    const QStringList third{
        "QCommandLineParser", "numeric arrays", "VersionString", "QtSerialPort", "PlotKit", "QtCore", "QtGui",
        "QtSvgWidgets",       "QtWidgets",      "IconFont"};
    const QStringList halvex{"HalvexDeviceFinder", "HalvexFileFunctions", "HalvexPlotWidgets",
                             "HalvexWidgets"};
    const QStringList local{"util", "models", "views", "presenters"};
    // Adds nothing when debug is off, so the INFO headings can stay in one sequence for both
    // cases.
    auto add = [&](const QStringList &names) {
        if (debug)
            for (const QString &n : names)
                expected << "src DEBUG " + n + " loaded";
    };
    add(third);
    expected << "src INFO Loading Halvex packages";
    add(halvex);
    expected << "src INFO Loading local packages";
    add(local);
    expected << "src INFO Loading main window";
    if (debug)
        expected << "src DEBUG MainWindow loaded";
    expected << "src INFO Starting main window"
             << "src.MainWindow INFO Initialising UI";
    return expected;
}

}  // namespace

// The tests for help, version and the unwritable log drive QProcess themselves because they need
// the raw output streams. The others go through ProgramRun and judge the log.
class TestApplicationRun : public QObject {
    Q_OBJECT
  private slots:
    void helpListsTheOptions();
    void everyHelpOptionPrintsAndExits_data();
    void everyHelpOptionPrintsAndExits();
    void versionPrintsAndExits_data();
    void versionPrintsAndExits();
    void qtOptionsReachQt();
    void everyResourceIsPresent();
    void unwritableLogIsReportedOnce();
    void startUpRecords_data();
    void startUpRecords();
    void secondStartReplacesTheLog();
};

// Runs with the unchanged environment and looks only for the program's own options.
void TestApplicationRun::helpListsTheOptions() {
    QProcess process;
    process.start(QStringLiteral(QUORVANE_BINARY), {QStringLiteral("--help")});
    QVERIFY(process.waitForFinished(30000));
    QCOMPARE(process.exitCode(), 0);
    const QString help = QString::fromLocal8Bit(process.readAllStandardOutput());
    QVERIFY(help.contains(QStringLiteral("--debug")));
    QVERIFY(help.contains(QStringLiteral("Run the application with debug logging.")));
    QVERIFY(help.contains(QStringLiteral("--simulate")));
}

// The second column says whether Qt's own options must appear in the text; only --help-all lists
// them.
void TestApplicationRun::everyHelpOptionPrintsAndExits_data() {
    QTest::addColumn<QString>("option");
    QTest::addColumn<bool>("qtOptions");
    QTest::newRow("-h") << "-h" << false;
    QTest::newRow("--help") << "--help" << false;
    QTest::newRow("--help-all") << "--help-all" << true;
}

void TestApplicationRun::everyHelpOptionPrintsAndExits() {
    QFETCH(QString, option);
    QFETCH(bool, qtOptions);
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // A program that starts instead of printing its help fails here rather than hanging.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("no-such-platform"));
    process.setProcessEnvironment(env);
    process.start(QStringLiteral(QUORVANE_BINARY), {option});
    QVERIFY(process.waitForFinished(30000));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 0);
    const QString help = QString::fromLocal8Bit(process.readAllStandardOutput());
    // The usage line begins with the file name of the executable, so it is taken from the path and
    // not written out here.
    const QString name = QFileInfo(QStringLiteral(QUORVANE_BINARY)).fileName();
    QVERIFY2(help.startsWith(QStringLiteral("Usage: ") + name + QStringLiteral(" [options]")),
             qPrintable(help));
    QVERIFY(help.contains(QStringLiteral("--debug")));
    // Compared with the flag rather than just required: the short help must leave Qt's options out
    // as surely as the full help must show them.
    QCOMPARE(help.contains(QStringLiteral("-platform")), qtOptions);
    QCOMPARE(help.contains(QStringLiteral("-style")), qtOptions);
}

void TestApplicationRun::versionPrintsAndExits_data() {
    QTest::addColumn<QString>("option");
    QTest::newRow("--version") << "--version";
    QTest::newRow("-v") << "-v";
}

void TestApplicationRun::versionPrintsAndExits() {
    QFETCH(QString, option);
    QTemporaryDir dir;
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // As no such platform exists, a program that tried to open its window would fail instead of
    // printing the version.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("no-such-platform"));
    env.insert(QStringLiteral("TMPDIR"), dir.path());
    process.setProcessEnvironment(env);
    process.start(QStringLiteral(QUORVANE_BINARY), {option});
    QVERIFY(process.waitForFinished(30000));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 0);
    // The whole output is compared, so an extra line or a missing final line break fails too.
    QCOMPARE(QString::fromLocal8Bit(process.readAllStandardOutput()),
             QStringLiteral("Quorvane " QUORVANE_VERSION "\n"));
    // Asking a second copy for its version leaves the running copy's log alone.
    QVERIFY(!QFile::exists(ProgramRun(dir).logPath()));
}

// The environment names a platform that cannot load, and the command line overrides it. The option
// --debug comes after the Qt options to show that the program still gets its own arguments.
void TestApplicationRun::qtOptionsReachQt() {
    QTemporaryDir dir;
    ProgramRun program(dir);
    // Only the command line names a platform that exists, so the window comes up only if Qt gets it.
    const Run run = program.start({QStringLiteral("-platform"), QStringLiteral("offscreen"),
                                   QStringLiteral("-style=Fusion"), QStringLiteral("--debug")},
                                  QStringLiteral("no-such-platform"));
    QVERIFY2(run.records.contains(QStringLiteral("src.MainWindow INFO Configuration loaded")),
             qPrintable(program.logText()));
    // This record is written only with debug logging, so it proves that --debug arrived.
    QVERIFY(run.records.contains(QStringLiteral("src DEBUG MainWindow loaded")));
}

void TestApplicationRun::everyResourceIsPresent() {
    QTemporaryDir dir;
    ProgramRun program(dir);
    const Run run = program.start({});
    // Checked first, because a program that never started would have no ERROR records either and
    // would pass the loop below.
    QVERIFY2(run.records.contains(QStringLiteral("src.MainWindow INFO Configuration loaded")),
             qPrintable(program.logText()));
    // A missing resource or an unreadable style sheet is an ERROR record; a clean start has none.
    for (const QString &record : run.records)
        QVERIFY2(!record.contains(QStringLiteral(" ERROR ")), qPrintable(record));
}

void TestApplicationRun::unwritableLogIsReportedOnce() {
    QTemporaryDir dir;
    // A folder where the log file should be: it cannot be opened for writing, even by root.
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("Halvex Quorvane.log")));
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TMPDIR"), dir.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    process.setProcessEnvironment(env);
    process.start(QStringLiteral(QUORVANE_BINARY), {QStringLiteral("--debug")});
    QVERIFY(process.waitForStarted(10000));
    QByteArray err;
    QDeadlineTimer deadline(30000);
    // The text arrives in pieces, so it is collected and searched as a whole. The loop ends on the
    // message or after 30 s; the checks at the end decide in both cases.
    while (!deadline.hasExpired() && !err.contains("running without a log")) {
        process.waitForReadyRead(100);
        err += process.readAllStandardError();
    }
    // Long enough for the start-up to log plenty; none of it may repeat the warning.
    QTest::qWait(1500);
    process.terminate();
    if (!process.waitForFinished(10000))
        process.kill();
    // Picks up what was written during the wait and the shutdown. The count below then covers the
    // entire error output, where a second warning would make it 2.
    err += process.readAllStandardError();
    QCOMPARE(err.count("cannot write the log file"), 1);
    QVERIFY2(err.contains("Halvex Quorvane.log"), err.constData());
}

void TestApplicationRun::startUpRecords_data() {
    QTest::addColumn<bool>("debug");
    QTest::newRow("INFO") << false;
    QTest::newRow("DEBUG") << true;
}

void TestApplicationRun::startUpRecords() {
    QFETCH(bool, debug);
    QTemporaryDir dir;
    ProgramRun program(dir);
    const Run run = program.start(debug ? QStringList{"--debug"} : QStringList{});
    // A broken line is reported before the comparison, with the whole log as the message.
    QVERIFY2(!run.malformed, qPrintable(program.logText()));
    const QStringList expected = startupRecords(debug);
    // More records than the expected opening are needed, since "Configuration loaded" comes after
    // it.
    QVERIFY2(run.records.size() > expected.size(), qPrintable(program.logText()));
    // Only the opening is compared, record by record and in order. What follows is left open.
    QCOMPARE(run.records.mid(0, expected.size()), expected);
    QVERIFY(run.records.contains(QStringLiteral("src.MainWindow INFO Configuration loaded")));
    // In the DEBUG row the condition holds at once; the loop has an effect only in the INFO row.
    for (const QString &record : run.records)
        QVERIFY2(debug || !record.contains(QStringLiteral(" DEBUG ")), qPrintable(record));
}

// Both runs use the same log path. If the second one appended, the splash record would be counted
// twice. The DEBUG record shows that the remaining log belongs to the second run, as the first ran
// without --debug.
void TestApplicationRun::secondStartReplacesTheLog() {
    QTemporaryDir dir;
    ProgramRun program(dir);
    program.start({});
    const Run second = program.start({QStringLiteral("--debug")});
    QCOMPARE(second.records.count(QStringLiteral("src INFO Show splash screen")), 1);
    QVERIFY(second.records.contains(QStringLiteral("src DEBUG MainWindow loaded")));
}

QTEST_GUILESS_MAIN(TestApplicationRun)
#include "tst_application_run.moc"
