#include "models/RecordingFeed.h"

#include "models/Recording.h"
#include "models/StageSession.h"

RecordingFeed::RecordingFeed(StageSession *session, Recording *recording, QObject *parent)
    : QObject(parent), m_recording(recording) {
    connect(session, &StageSession::temperature, this, &RecordingFeed::_onTemperature);
    connect(session, &StageSession::status, this, &RecordingFeed::_onStatus);
    // A loop that ends leaves its last interval unfinished.
    connect(session, &StageSession::finished, this, &RecordingFeed::flush);
    connect(session, &StageSession::connection_error, this, &RecordingFeed::flush);
    connect(session, &StageSession::communication_error, this, &RecordingFeed::flush);
    connect(session, &StageSession::program_started, recording, &Recording::programStarted);
    connect(session, &StageSession::program_progress, recording, &Recording::programProgressed);
    connect(session, &StageSession::program_finished, recording, &Recording::programEnded);
    connect(recording, &Recording::reset, this, &RecordingFeed::_forget);
    // Readings counted from the old time zero do not belong to a program that starts, also when there
    // was nothing recorded to clear.
    connect(recording, &Recording::startTimeChanged, this, &RecordingFeed::_forget);
}

void RecordingFeed::_forget() {
    m_aggregator.reset();
    m_report.reset();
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
    m_recording->setEnabled(enabled);
}

void RecordingFeed::_onTemperature(double temperature) {
    // Every reading as it comes, stamped by the recording itself.
    if (m_aggregator.interval() <= 0.0) {
        m_recording->addTemperature(temperature);
        return;
    }
    // The first reading starts the recording's clock, even while it is paused.
    const double now = m_recording->now();
    const double start = m_recording->startClock(now);
    if (!m_recording->isEnabled()) {
        _forget();
        return;
    }
    m_report = ReadingAggregator::Reading{now - start, temperature, -1};
}

// The loop sends a report's status right after its temperature: the pair is one reading.
void RecordingFeed::_onStatus(int status) {
    if (m_aggregator.interval() <= 0.0 || !m_report) {
        m_recording->setStatus(status);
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
    m_recording->addReading(reading->time, reading->temperature);
    m_recording->setStatus(reading->status);
}
