#include "presenters/RecordingFeed.h"

#include "models/StageSession.h"
#include "util/SteadyWallClock.h"
#include "views/TemperaturePlotView.h"

RecordingFeed::RecordingFeed(StageSession *session, TemperaturePlotView *plot, QObject *parent)
    : QObject(parent), m_plot(plot) {
    connect(session, &StageSession::temperature, this, &RecordingFeed::_onTemperature);
    connect(session, &StageSession::status, this, &RecordingFeed::_onStatus);
    // A loop that ends leaves its last interval unfinished.
    connect(session, &StageSession::finished, this, &RecordingFeed::flush);
    connect(session, &StageSession::connection_error, this, &RecordingFeed::flush);
    connect(session, &StageSession::communication_error, this, &RecordingFeed::flush);
    connect(plot, &TemperaturePlotView::recordingCleared, this, [this] {
        m_aggregator.reset();
        m_report.reset();
    });
}

double RecordingFeed::_now() const {
    return m_clock ? m_clock() : SteadyWallClock::now();
}

void RecordingFeed::setInterval(double seconds) {
    _record(m_aggregator.setInterval(seconds));
}

void RecordingFeed::flush() {
    _record(m_aggregator.flush());
}

void RecordingFeed::setPlottingEnabled(bool enabled) {
    if (!enabled)
        flush();
    m_plot->setPlottingEnabled(enabled);
}

void RecordingFeed::_onTemperature(double temperature) {
    // Every reading as it comes: the plot stamps it itself, as it always has.
    if (m_aggregator.interval() <= 0.0) {
        m_plot->updateTemperature(temperature);
        return;
    }
    // The first reading starts the recording's clock, even while plotting is paused.
    if (!m_plot->recording_start_time)
        m_plot->recording_start_time = _now();
    if (!m_plot->plottingEnabled()) {
        m_aggregator.reset();
        m_report.reset();
        return;
    }
    // A program that starts resets time zero, also when there was nothing plotted to clear: readings
    // counted from the old one do not belong to the new recording.
    if (m_aggregator.pending() && m_start != m_plot->recording_start_time)
        m_aggregator.reset();
    m_start = m_plot->recording_start_time;
    m_report = ReadingAggregator::Reading{_now() - *m_start, temperature, -1};
}

// The loop sends a report's status right after its temperature: the pair is one reading.
void RecordingFeed::_onStatus(int status) {
    if (m_aggregator.interval() <= 0.0 || !m_report) {
        m_plot->updateCurveColour(status);
        return;
    }
    ReadingAggregator::Reading reading = *std::exchange(m_report, std::nullopt);
    reading.status = status;
    _record(m_aggregator.add(reading));
}

// The status follows the temperature, as the loop sends them: the line on from this reading takes
// the interval's status.
void RecordingFeed::_record(const std::optional<ReadingAggregator::Reading> &reading) {
    if (!reading)
        return;
    m_plot->addReading(reading->time, reading->temperature);
    m_plot->updateCurveColour(reading->status);
}
