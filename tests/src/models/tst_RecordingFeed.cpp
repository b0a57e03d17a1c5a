#include "models/RecordingFeed.h"

#include "models/Recording.h"
#include "models/StageSession.h"

#include <QLoggingCategory>
#include <QSignalSpy>
#include <QTest>
#include <QThreadPool>

#include <cmath>
#include <memory>

namespace {

constexpr double START = 1765803622.0;

// Times count from a wall clock near 1.8e9 s: a few microseconds is as close as they come.
bool near(double a, double b) {
    return std::abs(a - b) < 1e-5;
}

}  // namespace

// The readings between the loop and the recording: every one, or one per recording interval.
class TestRecordingFeed : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase() { QLoggingCategory::setFilterRules(QStringLiteral("src.*.debug=false")); }

    void init() {
        m_session = std::make_unique<StageSession>(&m_pool);
        m_recording = std::make_unique<Recording>(&m_pool);
        m_feed = std::make_unique<RecordingFeed>(m_session.get(), m_recording.get());
        m_now = START;
        m_recording->setClock([this] { return m_now; });
    }

    void cleanup() {
        m_feed.reset();
        m_recording.reset();
        m_session.reset();
    }

    void everyReadingByDefault() {
        QCOMPARE(m_feed->interval(), 0.0);
        report(0.0, 20.0, 1);
        report(0.01, 21.0, 2);
        report(0.02, 22.0, 2);
        QCOMPARE(m_recording->size(), 3u);
        const std::vector<double> times = m_recording->data().first;
        QVERIFY(near(times[0], 0.0) && near(times[1], 0.01) && near(times[2], 0.02));
        QCOMPARE(m_recording->status(), 2);
        // Each reading joins the status known before it.
        QCOMPARE(m_recording->reading(0).status, 0);
        QCOMPARE(m_recording->reading(1).status, 1);
        QCOMPARE(m_recording->reading(2).status, 2);
    }

    // One point per interval, at the mean time, the mean temperature and the worst status.
    void meanOfEachInterval() {
        m_feed->setInterval(1.0);
        QSignalSpy added(m_recording.get(), &Recording::readingsAdded);
        report(0.0, 20.0, 1);
        report(0.4, 22.0, 2);
        report(0.8, 24.0, 1);
        QCOMPARE(m_recording->size(), 0u);
        report(1.2, 30.0, 1);
        QCOMPARE(m_recording->size(), 1u);
        const auto [times, temperatures] = m_recording->data();
        QVERIFY(near(times.front(), 0.4));
        QCOMPARE(temperatures.front(), 22.0);
        // The line on from this point is drawn in the interval's worst status.
        QCOMPARE(m_recording->status(), 2);
        QCOMPARE(added.count(), 1);
    }

    // The interval in progress reaches the recording (and the journal) whenever the recording stops.
    void theLastIntervalIsNotLost_data() {
        QTest::addColumn<QString>("ending");
        QTest::newRow("the loop ends") << "finished";
        QTest::newRow("the connection fails") << "error";
        QTest::newRow("recording is paused") << "pause";
        QTest::newRow("the interval changes") << "interval";
    }
    void theLastIntervalIsNotLost() {
        QFETCH(QString, ending);
        m_feed->setInterval(10.0);
        report(0.0, 20.0, 1);
        report(1.0, 22.0, 3);
        QCOMPARE(m_recording->size(), 0u);
        if (ending == QLatin1String("finished"))
            emit m_session->finished();
        else if (ending == QLatin1String("error"))
            emit m_session->connection_error(ErrorRecord());
        else if (ending == QLatin1String("pause"))
            m_feed->setPlottingEnabled(false);
        else
            m_feed->setInterval(1.0);
        QCOMPARE(m_recording->size(), 1u);
        QCOMPARE(m_recording->data().second.front(), 21.0);
        QCOMPARE(m_recording->status(), 3);
    }

    // Paused, nothing is recorded; resumed, intervals start afresh.
    void pausedReadingsAreNotRecorded() {
        m_feed->setInterval(1.0);
        report(0.1, 20.0, 1);
        m_feed->setPlottingEnabled(false);
        QVERIFY(!m_recording->isEnabled());
        report(0.5, 40.0, 1);
        report(1.5, 40.0, 1);
        m_feed->setPlottingEnabled(true);
        report(2.1, 30.0, 1);
        report(3.1, 31.0, 1);
        QCOMPARE(m_recording->data().second, (std::vector<double>{20.0, 30.0}));
    }

    // Readings of a cleared recording do not leak into the next, whose time zero is its first reading.
    void aClearedRecordingStartsAFreshInterval() {
        m_feed->setInterval(1.0);
        report(0.2, 50.0, 2);
        report(0.5, 50.0, 2);
        m_recording->clear();
        report(0.7, 20.0, 1);
        report(1.5, 22.0, 1);
        report(1.9, 30.0, 1);
        const auto [times, temperatures] = m_recording->data();
        QCOMPARE(temperatures, (std::vector<double>{21.0}));
        QVERIFY(near(times.front(), 0.4));
        QCOMPARE(m_recording->status(), 1);
    }

    // A program that starts on an empty recording moves time zero without clearing anything.
    void aNewTimeZeroStartsAFreshInterval() {
        m_feed->setInterval(10.0);
        report(0.5, 50.0, 2);
        m_recording->startProgramAt(START + 5.0);
        report(6.0, 20.0, 1);
        m_feed->flush();
        const auto [times, temperatures] = m_recording->data();
        QCOMPARE(temperatures, (std::vector<double>{20.0}));
        QVERIFY(near(times.front(), 1.0));
    }

  private:
    // One pass of the loop as the session passes it on: temperature, fan speed, status, fault.
    void report(double t, double temperature, int status) {
        m_now = START + t;
        emit m_session->temperature(temperature);
        emit m_session->fan_speed(1200);
        emit m_session->status(status);
        emit m_session->fault(0);
    }

    QThreadPool m_pool;
    std::unique_ptr<StageSession> m_session;
    std::unique_ptr<Recording> m_recording;
    std::unique_ptr<RecordingFeed> m_feed;
    double m_now = START;
};

QTEST_GUILESS_MAIN(TestRecordingFeed)
#include "tst_RecordingFeed.moc"
