/*
 * Writes records through the logging helpers into a temporary file, then reads that file back and
 * compares names, levels and texts. Each test starts with a fresh log, because init() installs the
 * handler on the same path and cleanup() takes it out again. readRecords() turns the file into
 * records and marks text that belongs to none, so torn or misplaced lines show up. Tests that need
 * a size limit, or another level from the start, install the handler a second time over the
 * running one.
 */
#include "Foundation/ErrorKinds.h"
#include "Foundation/ErrorRecord.h"
#include "util/LogHandler.h"
#include "util/LoggingFunctions.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

// One category below "src", whose records belong in the file, and one outside it, whose records
// must stay out.
Q_LOGGING_CATEGORY(lcTestModule, "src.tests.Module")
Q_LOGGING_CATEGORY(lcForeign, "qt.somewhere")

namespace {

// The parts stay text. Stamps have a fixed width and begin with the year, so comparing them as
// strings compares times.
struct Record {
    QString stamp, name, level, message;
};

// Splits a log file into records; a line that does not start a record continues the previous one.
QList<Record> readRecords(const QString &path) {
    // The name may hold no spaces, and the last group takes the rest of the line, so " - " inside
    // a message does no harm.
    static const QRegularExpression head(QStringLiteral(
        "^(\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d,\\d{3}) - ([^ ]+) - (DEBUG|INFO|ERROR) - (.*)$"));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    QList<Record> records;
    // Empty lines are kept because a message may end in a line break. "args:" followed by its own
    // break and the record's break splits into "args:" and two empty strings. The last one is
    // dropped below and the other restores the break at the end of the message.
    QStringList lines = QString::fromLocal8Bit(file.readAll()).split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();  // after the final line break
    // A line without a head before the first record has nothing to continue, so it becomes a
    // MALFORMED record instead of being lost.
    for (const QString &line : lines) {
        const auto match = head.match(line);
        if (match.hasMatch())
            records.append({match.captured(1), match.captured(2), match.captured(3), match.captured(4)});
        else if (!records.isEmpty())
            records.last().message += QLatin1Char('\n') + line;
        else
            records.append({{}, {}, QStringLiteral("MALFORMED"), line});
    }
    return records;
}

}  // namespace

class TestLogging : public QObject {
    Q_OBJECT
  private slots:
    void init();
    void cleanup();
    void helpersWriteTheirLevelsAndTexts_data();
    void helpersWriteTheirLevelsAndTexts();
    void tracebackIsOneErrorRecord();
    void recordsOfTwoThreadsStayWholeAndOrdered();
    void rootLevelSwitchesEveryCategory();
    void startingAgainReplacesTheFile();
    void foreignCategoriesStayOutOfTheFile();
    void bigLogMovesAsideAndGoesOn();
    void startingAgainRemovesTheMovedLog();

  private:
    QTemporaryDir m_dir;
    QString m_path;
};

// Runs before each test function and each data row. Installing replaces the old file, which is why
// tests can expect exact record counts. Debug is on, so tests that need it off must switch it
// themselves.
void TestLogging::init() {
    m_path = m_dir.filePath(QStringLiteral("Halvex Quorvane.log"));
    LogHandler::install(m_path, true);
}

void TestLogging::cleanup() {
    LogHandler::uninstall();
}

// The helper number selects the case in the test's switch, so the two lists must be kept in step.
// The rows fix the layout: initialisation puts each argument on its own line, a function start
// joins them with "; ", and both keep their fixed text when there are no arguments.
void TestLogging::helpersWriteTheirLevelsAndTexts_data() {
    QTest::addColumn<int>("helper");
    QTest::addColumn<QString>("level");
    QTest::addColumn<QString>("message");
    QTest::newRow("message") << 0 << "INFO"
                             << "Initialising UI";
    QTest::newRow("warning is INFO") << 1 << "INFO"
                                     << "Careful";
    QTest::newRow("debug") << 2 << "DEBUG"
                           << "details";
    QTest::newRow("initialisation") << 3 << "DEBUG"
                                    << "Initialising ControlThread with args:\nport=/dev/ttyACM0\nrate=2";
    QTest::newRow("initialisation without args") << 4 << "DEBUG"
                                                 << "Initialising Thing with args:\n";
    QTest::newRow("function start") << 5 << "DEBUG"
                                    << "Running setSetpoint with args: value=25.0; force=true";
    QTest::newRow("function start without args") << 6 << "DEBUG"
                                                 << "Running stop with args: ";
}

void TestLogging::helpersWriteTheirLevelsAndTexts() {
    QFETCH(int, helper);
    QFETCH(QString, level);
    QFETCH(QString, message);
    switch (helper) {
        case 0:
            log_message(lcTestModule(), QStringLiteral("Initialising UI"));
            break;
        case 1:
            log_warning(lcTestModule(), QStringLiteral("Careful"));
            break;
        case 2:
            log_debug(lcTestModule(), QStringLiteral("details"));
            break;
        case 3:
            log_initialisation(
                lcTestModule(), QStringLiteral("ControlThread"),
                {{QStringLiteral("port"), QStringLiteral("/dev/ttyACM0")}, {QStringLiteral("rate"), "2"}});
            break;
        case 4:
            log_initialisation(lcTestModule(), QStringLiteral("Thing"));
            break;
        case 5:
            log_function_start(
                lcTestModule(), QStringLiteral("setSetpoint"),
                {{QStringLiteral("value"), QStringLiteral("25.0")}, {QStringLiteral("force"), "true"}});
            break;
        case 6:
            log_function_start(lcTestModule(), QStringLiteral("stop"));
            break;
    }
    const auto records = readRecords(m_path);
    // One record even for messages of several lines, as continuation lines are joined to it.
    QCOMPARE(records.size(), 1);
    QCOMPARE(records[0].name, QStringLiteral("src.tests.Module"));
    QCOMPARE(records[0].level, level);
    QCOMPARE(records[0].message, message);
    // The format must match the stamp's layout to the millisecond; otherwise the parsed time is
    // invalid.
    const QDateTime stamp =
        QDateTime::fromString(records[0].stamp, QStringLiteral("yyyy-MM-dd HH:mm:ss,zzz"));
    QVERIFY(stamp.isValid());
    // A minute of tolerance is enough to catch a wrong date or time zone without depending on the
    // speed of the machine.
    QVERIFY(qAbs(stamp.secsTo(QDateTime::currentDateTime())) < 60);
}

// The exception is really thrown, because the record is built from the one being handled and so
// has to be made inside the catch block. The message must name this function and end with the
// error's type and text, all within a single record.
void TestLogging::tracebackIsOneErrorRecord() {
    try {
        throw ValueError(QStringLiteral("Invalid response"));
    } catch (...) {
        log_traceback(lcRoot(), ErrorRecord::fromCurrentException());
    }
    const auto records = readRecords(m_path);
    QCOMPARE(records.size(), 1);
    QCOMPARE(records[0].name, QStringLiteral("root"));
    QCOMPARE(records[0].level, QStringLiteral("ERROR"));
    QVERIFY(records[0].message.contains(QStringLiteral("tracebackIsOneErrorRecord")));
    QVERIFY(records[0].message.endsWith(QStringLiteral("ValueError: Invalid response")));
}

// Two threads write 2000 records each without any locking of their own, so whole lines and ordered
// stamps have to come from the handler.
void TestLogging::recordsOfTwoThreadsStayWholeAndOrdered() {
    constexpr int perThread = 2000;
    // Returns a thread that is not started yet and belongs to the caller. The tag is copied into
    // it, as the argument is gone by the time it runs.
    auto writer = [](const QString &tag) {
        return QThread::create([tag] {
            for (int i = 0; i < perThread; ++i)
                log_message(lcTestModule(), QStringLiteral("%1 %2 %3").arg(tag).arg(i).arg(QString(40, 'x')));
        });
    };
    std::unique_ptr<QThread> a(writer(QStringLiteral("A"))), b(writer(QStringLiteral("B")));
    a->start();
    b->start();
    // Both threads must have ended before the file is read, or the count would be short.
    QVERIFY(a->wait(60000));
    QVERIFY(b->wait(60000));

    const auto records = readRecords(m_path);
    QCOMPARE(records.size(), 2 * perThread);
    // The next number expected from A and from B. The two may interleave freely, but each must
    // count up from 0 without gaps or repeats.
    int next[2] = {0, 0};
    QString previousStamp;
    for (const Record &r : records) {
        QCOMPARE(r.level, QStringLiteral("INFO"));
        const QStringList parts = r.message.split(' ');
        QCOMPARE(parts.size(), 3);
        QCOMPARE(parts[2], QString(40, 'x'));
        const int which = parts[0] == QLatin1String("A") ? 0 : 1;
        QCOMPARE(parts[1].toInt(), next[which]);
        ++next[which];
        // Equal stamps are allowed, as many records fall into the same millisecond. An earlier one
        // would mean that time was taken in a different order than the lines were written.
        QVERIFY(r.stamp >= previousStamp);
        previousStamp = r.stamp;
    }
}

// Switches debug off and on again while the handler stays installed. Both "two" records must
// vanish, while the INFO record passes at either level.
void TestLogging::rootLevelSwitchesEveryCategory() {
    log_debug(lcTestModule(), QStringLiteral("one"));
    LogHandler::setDebugEnabled(false);
    QVERIFY(!lcTestModule().isDebugEnabled());
    QVERIFY(!lcRoot().isDebugEnabled());
    log_debug(lcTestModule(), QStringLiteral("two"));
    log_debug(lcRoot(), QStringLiteral("two"));
    log_message(lcTestModule(), QStringLiteral("three"));
    LogHandler::setDebugEnabled(true);
    log_debug(lcRoot(), QStringLiteral("four"));
    QStringList messages;
    for (const Record &r : readRecords(m_path))
        messages << r.level + ' ' + r.message;
    QCOMPARE(messages, QStringList({"DEBUG one", "INFO three", "DEBUG four"}));
}

void TestLogging::startingAgainReplacesTheFile() {
    log_message(lcTestModule(), QStringLiteral("first run"));
    // Installed over the running handler without uninstalling, and with debug off, so the file
    // must be emptied and the later debug call must leave no trace.
    LogHandler::install(m_path, false);
    log_message(lcTestModule(), QStringLiteral("second run"));
    log_debug(lcTestModule(), QStringLiteral("hidden"));
    const auto records = readRecords(m_path);
    QCOMPARE(records.size(), 1);
    QCOMPARE(records[0].message, QStringLiteral("second run"));
}

void TestLogging::foreignCategoriesStayOutOfTheFile() {
    // The test framework fails the test if this warning never reaches it, so the message must be
    // kept out of the file and still be passed on.
    QTest::ignoreMessage(QtWarningMsg, "not ours");
    qCWarning(lcForeign) << "not ours";
    log_message(lcTestModule(), QStringLiteral("ours"));
    const auto records = readRecords(m_path);
    QCOMPARE(records.size(), 1);
    QCOMPARE(records[0].message, QStringLiteral("ours"));
}

// Fills the log far beyond its limit and checks that the two files together hold an unbroken run
// of the newest records.
void TestLogging::bigLogMovesAsideAndGoesOn() {
    constexpr qint64 limit = 4096;
    // Replaces the handler from init() by one with a small limit, so that the file moves aside
    // within a short test.
    LogHandler::install(m_path, true, limit);
    const QString rotated = LogHandler::rotatedPath(m_path);
    QCOMPARE(rotated, m_path + QStringLiteral(".1"));
    // Records of about 100 bytes: the file moves aside several times, each record whole.
    const QString padding(60, QLatin1Char('x'));
    // Each record takes about 126 bytes: 23 for the stamp, 72 for the message, the rest for name,
    // level, separators and line break. 400 of them make some 50 000 bytes, about twelve times the
    // limit.
    constexpr int count = 400;
    for (int i = 0; i < count; ++i)
        log_debug(lcTestModule(),
                  QStringLiteral("record %1 %2").arg(i, 4, 10, QLatin1Char('0')).arg(padding));

    QVERIFY(QFile::exists(rotated));
    // A generous upper bound for one record. A file may pass the limit by the record that crosses
    // it, but by no more.
    const qint64 recordBytes = 200;
    QVERIFY2(QFileInfo(m_path).size() <= limit + recordBytes,
             qPrintable(QString::number(QFileInfo(m_path).size())));
    QVERIFY2(QFileInfo(rotated).size() <= limit + recordBytes,
             qPrintable(QString::number(QFileInfo(rotated).size())));
    // The file moves only once it has grown past the limit, so the moved one is larger than 4096
    // bytes.
    QVERIFY(QFileInfo(rotated).size() > limit);

    // The two files hold the newest records in order, the older part first, none split or lost.
    QList<Record> records = readRecords(rotated) + readRecords(m_path);
    QList<int> numbers;
    int notes = 0;
    for (const Record &record : records) {
        QVERIFY2(record.level != QLatin1String("MALFORMED"), qPrintable(record.message));
        // The handler's own note about the move carries no number, so it is counted apart and must
        // name the moved file.
        if (record.name == QLatin1String("src.util.LogHandler")) {
            QVERIFY2(record.message.contains(rotated), qPrintable(record.message));
            ++notes;
            continue;
        }
        QCOMPARE(record.name, QStringLiteral("src.tests.Module"));
        QVERIFY(record.message.endsWith(padding));
        // "record " takes 7 characters and the number is padded to 4, so "record 0399 xxx" gives
        // 399.
        numbers << record.message.mid(7, 4).toInt();
    }
    QVERIFY(notes >= 1);
    // 4096 / 200 is 20, so more than 20 numbered records must remain. This keeps the loop below
    // from passing on a nearly empty list.
    QVERIFY(numbers.size() > limit / recordBytes);
    // The newest record must be there. Together with steps of exactly 1 it shows that nothing was
    // lost at the move between the files; older records may be gone.
    QCOMPARE(numbers.last(), count - 1);
    for (int i = 1; i < numbers.size(); ++i)
        QCOMPARE(numbers[i], numbers[i - 1] + 1);
}

void TestLogging::startingAgainRemovesTheMovedLog() {
    // Twenty records of about 65 bytes make some 1300 bytes, enough to pass 512 and leave a moved
    // file behind.
    LogHandler::install(m_path, false, 512);
    for (int i = 0; i < 20; ++i)
        log_message(lcTestModule(), QStringLiteral("first run %1").arg(i));
    QVERIFY(QFile::exists(LogHandler::rotatedPath(m_path)));
    // The new start has to remove the moved file as well as empty the current one, or records of
    // the first run would survive beside the new log.
    LogHandler::install(m_path, false);
    log_message(lcTestModule(), QStringLiteral("second run"));
    QVERIFY(!QFile::exists(LogHandler::rotatedPath(m_path)));
    QCOMPARE(readRecords(m_path).size(), 1);
}

QTEST_GUILESS_MAIN(TestLogging)
#include "tst_logging.moc"
