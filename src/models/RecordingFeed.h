#pragma once

#include "models/ReadingAggregator.h"

#include <QObject>

#include <optional>

class Recording;
class StageSession;

// Takes the loop's readings, and where the playing program stands, to the recording at the
// recording interval: every reading, or the mean of each interval with its worst status. The
// console and the fault handling take the readings from the session directly, at the loop's full
// rate.
class RecordingFeed : public QObject {
    Q_OBJECT
  public:
    RecordingFeed(StageSession *session, Recording *recording, QObject *parent = nullptr);

    double interval() const { return m_aggregator.interval(); }

  public slots:
    // The interval in progress is recorded under the old interval first.
    void setInterval(double seconds);
    // Records the interval in progress: the recording stops or pauses.
    void flush();
    // The recording's pause: the interval in progress is recorded before readings stop being kept.
    void setPlottingEnabled(bool enabled);

  private:
    void _onTemperature(double temperature);
    void _onStatus(int status);
    void _record(const std::optional<ReadingAggregator::Reading> &reading);
    void _forget();

    Recording *m_recording;
    ReadingAggregator m_aggregator;
    // The temperature of the report whose status comes next, with its time since time zero.
    std::optional<ReadingAggregator::Reading> m_report;
};
