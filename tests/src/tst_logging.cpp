#include "Foundation/ErrorKinds.h"
#include "Foundation/ErrorRecord.h"
#include "util/LogHandler.h"
#include "util/LoggingFunctions.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

Q_LOGGING_CATEGORY(lcTestModule, "src.tests.Module")
Q_LOGGING_CATEGORY(lcForeign, "qt.somewhere")

namespace {

struct Record {
    QString stamp, name, level, message;
};

// Splits a log file into records; a line that does not start a record continues the previous one.
QList<Record> readRecords(const QString &path) {
    static const QRegularExpression head(QStringLiteral(
        "^(\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d,\\d{3}) - ([^ ]+) - (DEBUG|INFO|ERROR) - (.*)$"));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    QList<Record> records;
    QStringList lines = QString::fromLocal8Bit(file.readAll()).split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();  // after the final line break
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

  private:
    QTemporaryDir m_dir;
    QString m_path;
};

void TestLogging::init() {
    m_path = m_dir.filePath(QStringLiteral("Halvex Quorvane.log"));
    LogHandler::install(m_path, true);
}

void TestLogging::cleanup() {
    LogHandler::uninstall();
}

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
    QCOMPARE(records.size(), 1);
    QCOMPARE(records[0].name, QStringLiteral("src.tests.Module"));
    QCOMPARE(records[0].level, level);
    QCOMPARE(records[0].message, message);
    const QDateTime stamp =
        QDateTime::fromString(records[0].stamp, QStringLiteral("yyyy-MM-dd HH:mm:ss,zzz"));
    QVERIFY(stamp.isValid());
    QVERIFY(qAbs(stamp.secsTo(QDateTime::currentDateTime())) < 60);
}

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

void TestLogging::recordsOfTwoThreadsStayWholeAndOrdered() {
    constexpr int perThread = 2000;
    auto writer = [](const QString &tag) {
        return QThread::create([tag] {
            for (int i = 0; i < perThread; ++i)
                log_message(lcTestModule(), QStringLiteral("%1 %2 %3").arg(tag).arg(i).arg(QString(40, 'x')));
        });
    };
    std::unique_ptr<QThread> a(writer(QStringLiteral("A"))), b(writer(QStringLiteral("B")));
    a->start();
    b->start();
    QVERIFY(a->wait(60000));
    QVERIFY(b->wait(60000));

    const auto records = readRecords(m_path);
    QCOMPARE(records.size(), 2 * perThread);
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
        QVERIFY(r.stamp >= previousStamp);
        previousStamp = r.stamp;
    }
}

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
    LogHandler::install(m_path, false);
    log_message(lcTestModule(), QStringLiteral("second run"));
    log_debug(lcTestModule(), QStringLiteral("hidden"));
    const auto records = readRecords(m_path);
    QCOMPARE(records.size(), 1);
    QCOMPARE(records[0].message, QStringLiteral("second run"));
}

void TestLogging::foreignCategoriesStayOutOfTheFile() {
    QTest::ignoreMessage(QtWarningMsg, "not ours");
    qCWarning(lcForeign) << "not ours";
    log_message(lcTestModule(), QStringLiteral("ours"));
    const auto records = readRecords(m_path);
    QCOMPARE(records.size(), 1);
    QCOMPARE(records[0].message, QStringLiteral("ours"));
}

QTEST_GUILESS_MAIN(TestLogging)
#include "tst_logging.moc"
