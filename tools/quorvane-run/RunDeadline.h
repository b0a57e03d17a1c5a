#pragma once

#include <QObject>
#include <QTimer>

#include <optional>

// Says when a run's duration is up, for durations of up to a year: a QTimer alone stops at
// 24.8 days, so the deadline is kept on the steady clock and the timer re-armed in steps.
class RunDeadline : public QObject {
    Q_OBJECT
  public:
    // Steps of at most `maxStepMs`: an hour for the runner; tests pass a few milliseconds.
    explicit RunDeadline(int maxStepMs = 3600 * 1000, QObject *parent = nullptr);

    // `reached` follows once `seconds` have passed from now.
    void start(double seconds);
    void stop();
    bool isActive() const { return m_deadline.has_value(); }

  signals:
    void reached();

  private:
    void _arm();

    int m_maxStepMs;
    QTimer m_timer;
    std::optional<double> m_deadline;  // SteadyWallClock seconds
};
