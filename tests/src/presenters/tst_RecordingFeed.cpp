#include "presenters/RecordingFeed.h"

#include "HalvexWidgets/CheckableControlButton.h"
#include "HalvexWidgets/OutputLCD.h"
#include "models/StageSession.h"
#include "presenters/ControlPresenter.h"
#include "views/CentralWidget.h"
#include "views/TemperatureConsoleView.h"
#include "views/TemperaturePlotToolbar.h"
#include "views/TemperaturePlotView.h"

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

// The readings between the loop and the plot: the console and the faults at the loop's rate, the
// plot (and with it the journal) at the recording interval.
class TestRecordingFeed : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase() { QLoggingCategory::setFilterRules(QStringLiteral("src.*.debug=false")); }

    void init() {
        m_view = std::make_unique<CentralWidget>();
        m_control = std::make_unique<ControlPresenter>(m_view.get(), &m_pool);
        m_now = START;
        m_control->plot_view()->setClock([this] { return m_now; });
        m_control->recording_feed()->setClock([this] { return m_now; });
    }

    void cleanup() {
        m_control.reset();
        m_view.reset();
    }

    void everyReadingByDefault() {
        QCOMPARE(m_control->recording_feed()->interval(), 0.0);
        report(0.0, 20.0, 1);
        report(0.01, 21.0, 2);
        report(0.02, 22.0, 2);
        TemperaturePlotView *plot = m_control->plot_view();
        QCOMPARE(plot->pointCount(), 3u);
        const std::vector<double> times = plot->getData().first;
        QVERIFY(near(times[0], 0.0) && near(times[1], 0.01) && near(times[2], 0.02));
        QCOMPARE(plot->curveStatus(), 2);
    }

    // One point per interval, at the mean time, the mean temperature and the worst status; the
    // console meanwhile shows every reading.
    void meanOfEachInterval() {
        m_control->recording_feed()->setInterval(1.0);
        TemperaturePlotView *plot = m_control->plot_view();
        QSignalSpy plotted(plot, &TemperaturePlotView::readingPlotted);
        report(0.0, 20.0, 1);
        report(0.4, 22.0, 2);
        report(0.8, 24.0, 1);
        QCOMPARE(plot->pointCount(), 0u);
        QCOMPARE(m_view->console_view->temperature_lcd->value(), 24.0);
        report(1.2, 30.0, 1);
        QCOMPARE(m_view->console_view->temperature_lcd->value(), 30.0);
        QCOMPARE(plot->pointCount(), 1u);
        const auto [times, temperatures] = plot->getData();
        QVERIFY(near(times.front(), 0.4));
        QCOMPARE(temperatures.front(), 22.0);
        // The line on from this point is drawn in the interval's worst status.
        QCOMPARE(plot->curveStatus(), 2);
        QCOMPARE(plotted.count(), 1);
    }

    // The interval in progress reaches the plot (and the journal) whenever the recording stops.
    void theLastIntervalIsNotLost_data() {
        QTest::addColumn<QString>("ending");
        QTest::newRow("the loop ends") << "finished";
        QTest::newRow("the connection fails") << "error";
        QTest::newRow("the user disconnects") << "disconnect";
        QTest::newRow("plotting is paused") << "pause";
        QTest::newRow("the interval changes") << "interval";
    }

    void theLastIntervalIsNotLost() {
        QFETCH(QString, ending);
        m_control->recording_feed()->setInterval(10.0);
        report(0.0, 20.0, 1);
        report(1.0, 22.0, 3);
        TemperaturePlotView *plot = m_control->plot_view();
        QCOMPARE(plot->pointCount(), 0u);
        if (ending == QLatin1String("finished"))
            emit m_control->session()->finished();
        else if (ending == QLatin1String("error"))
            emit m_control->session()->connection_error(ErrorRecord());
        else if (ending == QLatin1String("disconnect"))
            m_control->disconnectDevice();
        else if (ending == QLatin1String("pause"))
            m_control->plot_controls_view()->plotting_button->setChecked(false);
        else
            m_control->recording_feed()->setInterval(1.0);
        QCOMPARE(plot->pointCount(), 1u);
        QCOMPARE(plot->getData().second.front(), 21.0);
        QCOMPARE(plot->curveStatus(), 3);
    }

    // Paused, nothing is recorded; resumed, intervals start afresh.
    void pausedReadingsAreNotRecorded() {
        m_control->recording_feed()->setInterval(1.0);
        QAbstractButton *plotting = m_control->plot_controls_view()->plotting_button;
        report(0.1, 20.0, 1);
        plotting->setChecked(false);
        report(0.5, 40.0, 1);
        report(1.5, 40.0, 1);
        plotting->setChecked(true);
        report(2.1, 30.0, 1);
        report(3.1, 31.0, 1);
        QCOMPARE(m_control->plot_view()->getData().second, (std::vector<double>{20.0, 30.0}));
    }

    // Readings of a cleared recording do not leak into the next, whose time zero is its first reading.
    void aClearedRecordingStartsAFreshInterval() {
        m_control->recording_feed()->setInterval(1.0);
        report(0.2, 50.0, 2);
        report(0.5, 50.0, 2);
        m_control->plot_view()->clearPlot();
        report(0.7, 20.0, 1);
        report(1.5, 22.0, 1);
        report(1.9, 30.0, 1);
        const auto [times, temperatures] = m_control->plot_view()->getData();
        QCOMPARE(temperatures, (std::vector<double>{21.0}));
        QVERIFY(near(times.front(), 0.4));
        QCOMPARE(m_control->plot_view()->curveStatus(), 1);
    }

    // Playing a program on an empty plot moves time zero without clearing anything.
    void aNewTimeZeroStartsAFreshInterval() {
        m_control->recording_feed()->setInterval(10.0);
        report(0.5, 50.0, 2);
        m_control->plot_view()->recording_start_time = START + 5.0;
        report(6.0, 20.0, 1);
        m_control->recording_feed()->flush();
        const auto [times, temperatures] = m_control->plot_view()->getData();
        QCOMPARE(temperatures, (std::vector<double>{20.0}));
        QVERIFY(near(times.front(), 1.0));
    }

  private:
    // One pass of the loop as the session passes it on: temperature, fan speed, status, fault.
    void report(double t, double temperature, int status) {
        m_now = START + t;
        StageSession *session = m_control->session();
        emit session->temperature(temperature);
        emit session->fan_speed(1200);
        emit session->status(status);
        emit session->fault(0);
    }

    QThreadPool m_pool;
    std::unique_ptr<CentralWidget> m_view;
    std::unique_ptr<ControlPresenter> m_control;
    double m_now = START;
};

QTEST_MAIN(TestRecordingFeed)
#include "tst_RecordingFeed.moc"
