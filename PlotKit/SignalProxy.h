#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <QVariantList>

namespace PlotKit {

// Forwards at most rateLimit notifications a second. The first of a burst goes out at once; later
// ones wait for their turn and only the newest waiting one is delivered, so the last notification
// (for instance the pointer's final position) is never lost.
class SignalProxy : public QObject {
    Q_OBJECT
  public:
    explicit SignalProxy(int rateLimit, QObject *parent = nullptr);

    int rateLimit() const { return m_rateLimit; }
    // Minimum time between two deliveries, milliseconds.
    int intervalMs() const { return m_intervalMs; }
    void setBlocked(bool blocked) { m_blocked = blocked; }

  public slots:
    void push(const QVariantList &args);

  signals:
    void delayed(const QVariantList &args);

  private:
    void _deliver();

    int m_rateLimit;
    int m_intervalMs;
    bool m_blocked = false;
    bool m_pending = false;
    QVariantList m_args;
    QElapsedTimer m_clock;
    qint64 m_lastDelivery = -1;
    QTimer m_timer;
};

}  // namespace PlotKit
