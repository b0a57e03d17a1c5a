/*
 * Sends real signals to the test process and checks that a UnixSignalWatcher turns them into Qt
 * signals once the event loop runs. It also checks that destroying a watcher brings back the
 * handler installed before it. Since a second watcher cannot be made beside a living one, each
 * test keeps its watcher in a local scope that ends before the next is needed.
 */
#include "util/UnixSignalWatcher.h"

#include "Foundation/ErrorKinds.h"

#include <QSignalSpy>
#include <QTest>

#include <atomic>

#include <signal.h>
#include <unistd.h>

namespace {

// Atomic because the handler below changes it from signal context.
std::atomic<int> g_previousHandlerCalls{0};

extern "C" void countingHandler(int) {
    ++g_previousHandlerCalls;
}

}  // namespace

class TestUnixSignalWatcher : public QObject {
    Q_OBJECT
  private slots:
    void deliversInTheEventLoop_data();
    void deliversInTheEventLoop();
    void signalsRaisedBeforeTheLoopRunsAreAllDelivered();
    void previousHandlerComesBack();
    void onlyOneWatcherAtATime();
};

void TestUnixSignalWatcher::deliversInTheEventLoop_data() {
    QTest::addColumn<int>("signalNumber");
    QTest::newRow("SIGTERM") << SIGTERM;
    QTest::newRow("SIGINT") << SIGINT;
    QTest::newRow("SIGHUP") << SIGHUP;
}

void TestUnixSignalWatcher::deliversInTheEventLoop() {
    QFETCH(int, signalNumber);
    UnixSignalWatcher watcher;
    QVERIFY(watcher.watch(signalNumber));
    QSignalSpy spy(&watcher, &UnixSignalWatcher::unixSignal);
    // Without the watcher's handler these would end the test process.
    QCOMPARE(::kill(::getpid(), signalNumber), 0);
    QVERIFY(spy.wait(5000));
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toInt(), signalNumber);
}

void TestUnixSignalWatcher::signalsRaisedBeforeTheLoopRunsAreAllDelivered() {
    UnixSignalWatcher watcher;
    QVERIFY(watcher.watch(SIGTERM));
    QVERIFY(watcher.watch(SIGUSR1));
    QSignalSpy spy(&watcher, &UnixSignalWatcher::unixSignal);
    ::raise(SIGUSR1);
    ::raise(SIGTERM);
    ::raise(SIGUSR1);
    // SIGUSR1 is raised twice, so three deliveries in this order show that repeats are not merged
    // and that signals are not sorted by number.
    QTRY_COMPARE_WITH_TIMEOUT(spy.count(), 3, 5000);
    QCOMPARE(spy.at(0).at(0).toInt(), SIGUSR1);
    QCOMPARE(spy.at(1).at(0).toInt(), SIGTERM);
    QCOMPARE(spy.at(2).at(0).toInt(), SIGUSR1);
}

void TestUnixSignalWatcher::previousHandlerComesBack() {
    struct sigaction counting {};
    counting.sa_handler = countingHandler;
    sigemptyset(&counting.sa_mask);
    struct sigaction original {};
    QCOMPARE(::sigaction(SIGUSR2, &counting, &original), 0);
    g_previousHandlerCalls = 0;
    {
        UnixSignalWatcher watcher;
        // Twice: the second call must not record the watcher's own handler as the previous one.
        QVERIFY(watcher.watch(SIGUSR2));
        QVERIFY(watcher.watch(SIGUSR2));
        QSignalSpy spy(&watcher, &UnixSignalWatcher::unixSignal);
        ::raise(SIGUSR2);
        QVERIFY(spy.wait(5000));
        QCOMPARE(g_previousHandlerCalls.load(), 0);
    }
    ::raise(SIGUSR2);
    // raise() returns only after the handler has run, so no wait is needed here.
    QCOMPARE(g_previousHandlerCalls.load(), 1);
    ::sigaction(SIGUSR2, &original, nullptr);
}

void TestUnixSignalWatcher::onlyOneWatcherAtATime() {
    {
        UnixSignalWatcher first;
        QVERIFY_THROWS_EXCEPTION(RuntimeError, UnixSignalWatcher second);
    }
    // Once the first is gone a new one may be made.
    UnixSignalWatcher again;
    QVERIFY(again.watch(SIGUSR1));
    // The system lets no process catch SIGKILL, so watch() has to return false.
    QVERIFY(!again.watch(SIGKILL));
}

QTEST_GUILESS_MAIN(TestUnixSignalWatcher)
#include "tst_UnixSignalWatcher.moc"
