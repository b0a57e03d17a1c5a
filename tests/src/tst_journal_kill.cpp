// Runs the real program on a simulated stage, kills it without warning, and starts it again.
#include "models/RecordingJournalFile.h"

#include "Foundation/Error.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>

namespace {

// Returns the first match in no particular order, which is enough because each test starts with an
// empty data directory. The result is empty while there is no journal yet.
QString findJournal(const QString &root) {
    QDirIterator it(root, {QStringLiteral("*.qvjournal")}, QDir::Files, QDirIterator::Subdirectories);
    return it.hasNext() ? it.next() : QString();
}

// Made for polling: a missing journal or one that can't be read yet counts as 0 readings, so the
// caller simply tries again.
std::size_t readingsIn(const QString &path) {
    if (path.isEmpty())
        return 0;
    try {
        // The program holds it while it writes.
        return RecordingJournalFile::read(path, false, RecordingJournalFile::Lock::None).count;
    } catch (const Error &) {
        return 0;
    }
}

// Seconds since the epoch with millisecond resolution, the unit in which a journal's start time
// plus elapsed time is compared below.
double wallClock() {
    return double(QDateTime::currentMSecsSinceEpoch()) / 1000.0;
}

}  // namespace

// Each test gives its programs a temporary directory of their own through the environment, polls
// the journal on disk to learn how far a run has got, and ends the process with a signal. The next
// run reuses the directory, and its log shows whether it recovered the recording.
class TestJournalKill : public QObject {
    Q_OBJECT

  private slots:
    void terminatedRunIsOfferedByTheNext();
    void aRecoveryKilledAtOnceIsOfferedAgain();
    void killedRunIsRecoveredByTheNext() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The program's log is later looked for directly in this directory.
        env.insert(QStringLiteral("TMPDIR"), dir.path());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_DATA_HOME"), dir.filePath(QStringLiteral("data")));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        const QString dataRoot = dir.filePath(QStringLiteral("data"));

        QProcess first;
        first.setProcessEnvironment(env);
        first.start(QStringLiteral(QUORVANE_BINARY), {QStringLiteral("--simulate")});
        QVERIFY(first.waitForStarted(10000));
        QString path;
        // The assignment is repeated with each poll, so path holds the journal that passed the
        // check and is used for the rest of the test.
        QTRY_VERIFY_WITH_TIMEOUT(readingsIn(path = findJournal(dataRoot)) >= 50, 60000);
        // Well into the run, with readings arriving steadily.
        QTest::qWait(1500);
        // Taken before the signal, so the time the process needs to die does not count as lost
        // readings.
        const double killedAt = wallClock();
        ::kill(pid_t(first.processId()), SIGKILL);
        QVERIFY(first.waitForFinished(10000));
        // QProcess reports an end by signal as a crash, which proves that the program had not
        // already left by itself.
        QCOMPARE(first.exitStatus(), QProcess::CrashExit);

        const RecordingJournalFile::Contents journal = RecordingJournalFile::read(path);
        QVERIFY(!journal.closed_cleanly);
        QVERIFY(journal.count >= 50);
        // For a start at 1000.0, a last elapsed time of 6.5 and a kill at 1006.9, the gap is 0.4 s
        // and passes the limit of 1 s. The count check above comes first because back() needs at
        // least one entry.
        const double lastReading = journal.header.start_time + journal.elapsed.back();
        const QByteArray missing = QByteArrayLiteral("the last journalled reading came ") +
                                   QByteArray::number(killedAt - lastReading, 'f', 3) +
                                   " s before the kill, after " + QByteArray::number(journal.count) +
                                   " readings";
        qInfo("%s", missing.constData());
        QVERIFY2(killedAt - lastReading <= 1.0, missing.constData());
        QCOMPARE(journal.header.product_id.isEmpty(), false);

        // The next run answers its recovery question through the environment, as no one is there to click.
        QProcess second;
        // The first process was given a copy of the environment, so only the second one sees this
        // answer.
        env.insert(QStringLiteral("QUORVANE_JOURNAL_ANSWER"), QStringLiteral("recover"));
        second.setProcessEnvironment(env);
        second.start(QStringLiteral(QUORVANE_BINARY), {QStringLiteral("--simulate")});
        QVERIFY(second.waitForStarted(10000));
        const QString logPath = dir.filePath(QStringLiteral("Halvex Quorvane.log"));
        // The count comes from the file as the kill left it, so the log line must match both the
        // number of readings and the path exactly.
        const QString recovered =
            QStringLiteral("Recovered %1 readings from %2").arg(journal.count).arg(path);
        // Reads the whole log afresh on each poll and gives an empty string while the file can't
        // be opened.
        const auto log = [&logPath] {
            QFile file(logPath);
            return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
        };
        QTRY_VERIFY_WITH_TIMEOUT(log().contains(recovered), 60000);
        // The recovered recording goes on in the same journal.
        QTRY_VERIFY_WITH_TIMEOUT(readingsIn(path) > journal.count, 30000);
        // Only cleanup: the checks are done, so a run that ignores the request for 10 s is killed
        // and its exit is not judged.
        second.terminate();
        if (!second.waitForFinished(10000)) {
            second.kill();
            second.waitForFinished(10000);
        }
    }
};

// A logout (SIGTERM) ends the program without its close question: the unsaved recording is
// closed cleanly and offered at the next start.
void TestJournalKill::terminatedRunIsOfferedByTheNext() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TMPDIR"), dir.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_DATA_HOME"), dir.filePath(QStringLiteral("data")));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    const QString dataRoot = dir.filePath(QStringLiteral("data"));

    QProcess first;
    first.setProcessEnvironment(env);
    first.start(QStringLiteral(QUORVANE_BINARY), {QStringLiteral("--simulate")});
    QVERIFY(first.waitForStarted(10000));
    QString path;
    QTRY_VERIFY_WITH_TIMEOUT(readingsIn(path = findJournal(dataRoot)) >= 20, 60000);
    ::kill(pid_t(first.processId()), SIGTERM);
    QVERIFY(first.waitForFinished(30000));
    // An unhandled SIGTERM would show up as CrashExit, so a normal exit means that the program
    // caught the signal and shut itself down.
    QCOMPARE(first.exitStatus(), QProcess::NormalExit);

    const RecordingJournalFile::Contents journal = RecordingJournalFile::read(path, false);
    // The three flags together describe a recording that ended in order but about which the user
    // has not yet decided, which is what the next start has to offer.
    QVERIFY(journal.closed_cleanly);
    QVERIFY(!journal.saved);
    QVERIFY(!journal.asked);

    QProcess second;
    env.insert(QStringLiteral("QUORVANE_JOURNAL_ANSWER"), QStringLiteral("recover"));
    second.setProcessEnvironment(env);
    second.start(QStringLiteral(QUORVANE_BINARY), {QStringLiteral("--simulate")});
    QVERIFY(second.waitForStarted(10000));
    const QString logPath = dir.filePath(QStringLiteral("Halvex Quorvane.log"));
    const QString recovered = QStringLiteral("Recovered %1 readings from %2").arg(journal.count).arg(path);
    const auto log = [&logPath] {
        QFile file(logPath);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    };
    QTRY_VERIFY_WITH_TIMEOUT(log().contains(recovered), 60000);
    ::kill(pid_t(second.processId()), SIGTERM);
    if (!second.waitForFinished(30000)) {
        second.kill();
        second.waitForFinished(10000);
    }
}

// A quorvane-run recording killed without warning is recovered by the window, which is killed in
// turn before a new reading (no stage is connected): the next start offers it again.
void TestJournalKill::aRecoveryKilledAtOnceIsOfferedAgain() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TMPDIR"), dir.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_DATA_HOME"), dir.filePath(QStringLiteral("data")));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    const QString dataRoot = dir.filePath(QStringLiteral("data"));

    QProcess run;
    run.setProcessEnvironment(env);
    // The run is meant to be cut short: the kill follows as soon as 20 readings are on disk.
    run.start(QStringLiteral(QUORVANE_RUN_BINARY),
              {QStringLiteral("record"), QStringLiteral("--simulate"), QStringLiteral("--duration"),
               QStringLiteral("60s"), QStringLiteral("--out"), dir.filePath(QStringLiteral("run.csv"))});
    QVERIFY(run.waitForStarted(10000));
    QString path;
    QTRY_VERIFY_WITH_TIMEOUT(readingsIn(path = findJournal(dataRoot)) >= 20, 60000);
    ::kill(pid_t(run.processId()), SIGKILL);
    QVERIFY(run.waitForFinished(10000));
    // Read once, after the kill. Both starts below are measured against this number.
    const std::size_t readings = RecordingJournalFile::read(path, false).count;

    env.insert(QStringLiteral("QUORVANE_JOURNAL_ANSWER"), QStringLiteral("recover"));
    const QString logPath = dir.filePath(QStringLiteral("Halvex Quorvane.log"));
    const QString recovered = QStringLiteral("Recovered %1 readings from %2").arg(readings).arg(path);
    const auto log = [&logPath] {
        QFile file(logPath);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    };
    // The first round recovers the journal and is killed; the second shows that this recovery did
    // not use up the offer. Both must log the same line, as neither count nor path changes.
    for (int start = 0; start < 2; ++start) {
        QProcess window;
        window.setProcessEnvironment(env);
        // Started without --simulate, so no new readings join the recovered ones.
        window.start(QStringLiteral(QUORVANE_BINARY), {});
        QVERIFY(window.waitForStarted(10000));
        QTRY_VERIFY_WITH_TIMEOUT(log().contains(recovered), 60000);
        ::kill(pid_t(window.processId()), SIGKILL);
        QVERIFY(window.waitForFinished(10000));
        // Recovery must neither lose nor add a reading, even when it is cut off right after the
        // log line.
        QCOMPARE(RecordingJournalFile::read(path, false).count, readings);
        // Without this the second round would find the first round's line and pass before its own
        // recovery.
        QFile::remove(logPath);
    }
}

// The programs run as separate processes, so the test itself needs only an event loop and no
// display.
QTEST_GUILESS_MAIN(TestJournalKill)
#include "tst_journal_kill.moc"
