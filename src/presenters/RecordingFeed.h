#pragma once

#include "models/ReadingAggregator.h"

#include <QObject>

#include <functional>
#include <optional>

class StageSession;
class TemperaturePlotView;

// Takes the loop's readings to the plot, and through it to the journal, at the recording
// interval: every reading, or the mean of each interval with its worst status. The console and
// the fault handling take the readings from the session directly, at the loop's full rate.
class RecordingFeed : public QObject {
    Q_OBJECT
  public:
    RecordingFeed(StageSession *session, TemperaturePlotView *plot, QObject *parent = nullptr);

    double interval() const { return m_aggregator.interval(); }

    // Wall-clock seconds, the plot's time base; tests replace it.
    using Clock = std::function<double()>;
    void setClock(Clock clock) { m_clock = std::move(clock); }

  public slots:
    // The interval in progress is recorded under the old interval first.
    void setInterval(double seconds);
    // Records the interval in progress: the recording stops or pauses.
    void flush();
    // The plot's pause: the interval in progress is recorded before readings stop being plotted.
    void setPlottingEnabled(bool enabled);

  private:
    void _onTemperature(double temperature);
    void _onStatus(int status);
    void _record(const std::optional<ReadingAggregator::Reading> &reading);
    double _now() const;

    TemperaturePlotView *m_plot;
    ReadingAggregator m_aggregator;
    // The temperature of the report whose status comes next, with its time since the recording's start.
    std::optional<ReadingAggregator::Reading> m_report;
    // The time zero the interval in progress counts from.
    std::optional<double> m_start;
    Clock m_clock;
};
