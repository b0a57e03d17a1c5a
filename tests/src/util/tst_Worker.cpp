/*
 * Runs Worker jobs on a thread pool and checks what comes back through each worker's
 * WorkerSignals: which signals arrive, in what order, with what payload and on which thread. A
 * test builds a worker, attaches an Outcome to it with record, starts it on the pool and then lets
 * the event loop deliver the queued signals. The connections have to come before the start,
 * because from then on the job may already be emitting and the worker may already be deleted.
 */
#include "Foundation/ErrorKinds.h"
#include "util/Worker.h"

#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <QThreadPool>

#include <optional>

namespace {

// What one worker reported, in the order it arrived on this (the test's) thread.
struct Outcome {
    // Signal names in order of arrival, so comparing this one list checks presence, order and
    // absence of repeats together.
    QStringList events;
    QVariant result;
    ErrorRecord error;
    QStringList messages;
    // Updated with &=, so a single arrival on another thread leaves it false for good. The message
    // slot does not update it.
    bool allOnTestThread = true;
};

// The signal set is both sender and context object, so its slots run on the thread it lives on.
// Emissions from a pool thread are therefore queued until this thread's event loop runs. The slots
// keep a reference to outcome, which must still exist when they are delivered.
void record(Worker *worker, Outcome &outcome) {
    QThread *const testThread = QThread::currentThread();
    WorkerSignals *signalSet = worker->workerSignals();
    QObject::connect(signalSet, &WorkerSignals::result, signalSet,
                     [&outcome, testThread](const QVariant &value) {
                         outcome.events << "result";
                         outcome.result = value;
                         outcome.allOnTestThread &= QThread::currentThread() == testThread;
                     });
    QObject::connect(signalSet, &WorkerSignals::error, signalSet,
                     [&outcome, testThread](const ErrorRecord &error) {
                         outcome.events << "error";
                         outcome.error = error;
                         outcome.allOnTestThread &= QThread::currentThread() == testThread;
                     });
    QObject::connect(signalSet, &WorkerSignals::message, signalSet, [&outcome](const QString &text) {
        outcome.events << "message";
        outcome.messages << text;
    });
    QObject::connect(signalSet, &WorkerSignals::finished, signalSet, [&outcome, testThread] {
        outcome.events << "finished";
        outcome.allOnTestThread &= QThread::currentThread() == testThread;
    });
}

int add(int a, int b) {
    return a + b;
}

}  // namespace

class TestWorker : public QObject {
    Q_OBJECT

  private slots:
    void resultThenFinished();
    void errorThenFinished_data();
    void errorThenFinished();
    void absentResult();
    void jobTakingTheSignalSetGetsIt();
    void twoWorkersReportThroughTheirOwnSignals();
    void signalsOutliveAFlushOfDeletions();

  private:
    // A pool of its own, so waitForDone waits for this class's jobs and not for work in the global
    // pool.
    QThreadPool m_pool;
};

// The job gets its arguments from the constructor: 42 and "answer " come back as "answer 42".
void TestWorker::resultThenFinished() {
    QThread *jobThread = nullptr;
    auto *worker = new Worker(
        [&jobThread](int a, const QString &b) {
            jobThread = QThread::currentThread();
            return b + QString::number(a);
        },
        42, QStringLiteral("answer "));
    Outcome outcome;
    record(worker, outcome);
    m_pool.start(worker);

    // Runs the event loop until both events are in. "finished" comes last, so the result is
    // already stored when the lines below read it.
    QTRY_COMPARE(outcome.events, QStringList({"result", "finished"}));
    QCOMPARE(outcome.result.toString(), QStringLiteral("answer 42"));
    QVERIFY(outcome.allOnTestThread);
    // The job writes jobThread before its result is emitted, so the value is settled by the time
    // "result" has been seen here.
    QVERIFY(jobThread != nullptr && jobThread != QThread::currentThread());
}

// "what" selects which throw the job performs. An empty message means the message text is not
// compared.
void TestWorker::errorThenFinished_data() {
    QTest::addColumn<int>("what");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("message");

    QTest::newRow("project error") << 0 << "ValueError"
                                   << "bad value";
    QTest::newRow("standard exception") << 1 << "std::runtime_error"
                                        << "went wrong";
    QTest::newRow("not an exception class") << 2 << "UnknownError"
                                            << "";
}

void TestWorker::errorThenFinished() {
    QFETCH(int, what);
    QFETCH(QString, kind);
    QFETCH(QString, message);

    // Every path throws, so the return type has to be spelled out for this to count as a job that
    // returns an int.
    auto *worker = new Worker([what]() -> int {
        if (what == 0)
            throw ValueError("bad value");
        if (what == 1)
            throw std::runtime_error("went wrong");
        // A thrown int has no type derived from std::exception and no text, yet it must still end
        // in "error" and then "finished".
        throw 7;
    });
    Outcome outcome;
    record(worker, outcome);
    m_pool.start(worker);

    QTRY_COMPARE(outcome.events, QStringList({"error", "finished"}));
    // The kind only has to contain the expected name, so extra text around it is accepted.
    QVERIFY2(outcome.error.kind().contains(kind), qPrintable(outcome.error.kind()));
    if (!message.isEmpty())
        QCOMPARE(outcome.error.message(), message);
    QVERIFY(!outcome.error.isNull());
}

// A job without a value still reports "result", carrying an invalid QVariant, so listeners get the
// same two events either way.
void TestWorker::absentResult() {
    struct Case {
        const char *name;
        Worker *worker;
        QVariant expected;
    };
    const QList<Case> cases{
        {"returns nothing", new Worker([] {}), QVariant()},
        {"empty optional", new Worker([]() -> std::optional<int> { return std::nullopt; }), QVariant()},
        {"optional with a value", new Worker([]() -> std::optional<int> { return 5; }), QVariant(5)},
        {"free function", new Worker(&add, 2, 3), QVariant(5)},
    };
    // The workers are all built beforehand but run one at a time. Each outcome is complete before
    // it goes out of scope and the next job starts.
    for (const Case &c : cases) {
        Outcome outcome;
        record(c.worker, outcome);
        m_pool.start(c.worker);
        QTRY_COMPARE(outcome.events, QStringList({"result", "finished"}));
        QVERIFY2(outcome.result.isValid() == c.expected.isValid(), c.name);
        if (c.expected.isValid())
            QCOMPARE(outcome.result.toInt(), c.expected.toInt());
    }
}

// The job takes a signal set as its last parameter although only the 2 is passed in, so the worker
// has to supply its own. With steps = 2 the loop emits "step 1" and "step 2" before the result 2.
void TestWorker::jobTakingTheSignalSetGetsIt() {
    WorkerSignals *given = nullptr;
    auto *worker = new Worker(
        [&given](int steps, WorkerSignals *signalSet) {
            given = signalSet;
            for (int i = 1; i <= steps; ++i)
                emit signalSet->message(QStringLiteral("step %1").arg(i));
            return steps;
        },
        2);
    // Read before the start, while the worker is sure to exist. Afterwards the two pointers are
    // only compared.
    WorkerSignals *own = worker->workerSignals();
    Outcome outcome;
    record(worker, outcome);
    m_pool.start(worker);

    QTRY_COMPARE(outcome.events, QStringList({"message", "message", "result", "finished"}));
    QCOMPARE(given, own);
    QCOMPARE(outcome.messages, QStringList({"step 1", "step 2"}));
    QCOMPARE(outcome.result.toInt(), 2);
}

// The delay gives the fast job the chance to report while the slow one still runs. Each outcome
// must hold just its own two events, whichever job ends first.
void TestWorker::twoWorkersReportThroughTheirOwnSignals() {
    auto *slow = new Worker([] {
        QThread::msleep(100);
        return QStringLiteral("slow");
    });
    auto *fast = new Worker([] { return QStringLiteral("fast"); });
    Outcome slowOutcome, fastOutcome;
    record(slow, slowOutcome);
    record(fast, fastOutcome);
    m_pool.start(slow);
    m_pool.start(fast);

    QTRY_COMPARE(slowOutcome.events, QStringList({"result", "finished"}));
    QTRY_COMPARE(fastOutcome.events, QStringList({"result", "finished"}));
    QCOMPARE(slowOutcome.result.toString(), QStringLiteral("slow"));
    QCOMPARE(fastOutcome.result.toString(), QStringLiteral("fast"));
}

// The worker finishes, and is deleted, between two of a waiting loop's steps: its queued signals and the
// signal set's deletion are all pending when the loop flushes deferred deletions (as QTest's waits do)
// before it delivers anything else. The signals must still arrive.
void TestWorker::signalsOutliveAFlushOfDeletions() {
    auto *worker = new Worker([] { return 7; });
    // Turns null when the signal set is deleted, which the last check waits for.
    QPointer<WorkerSignals> signalSet = worker->workerSignals();
    Outcome outcome;
    record(worker, outcome);
    m_pool.start(worker);
    // Blocks without running the event loop, so the job's signals stay queued on this thread.
    QVERIFY(m_pool.waitForDone(30000));

    // Handles deferred deletions alone. Were the signal set deleted here, its queued slot calls
    // would be dropped with it and events would stay empty.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    QCOMPARE(outcome.events, QStringList({"result", "finished"}));
    QCOMPARE(outcome.result.toInt(), 7);
    // And the set still goes once it has spoken.
    QTRY_VERIFY(signalSet.isNull());
}

// No widgets are used, so a core application with an event loop is enough.
QTEST_GUILESS_MAIN(TestWorker)
#include "tst_Worker.moc"
