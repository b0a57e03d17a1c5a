#include "PlotKit/SignalProxy.h"

#include <cmath>

namespace PlotKit {

SignalProxy::SignalProxy(int rateLimit, QObject *parent)
    : QObject(parent),
      m_rateLimit(std::max(1, rateLimit)),
      // Rounded up: at 60 a second, 17 ms apart keeps any one second to at most 60 deliveries.
      m_intervalMs(int(std::ceil(1000.0 / std::max(1, rateLimit))) +
                   (1000 % std::max(1, rateLimit) == 0 ? 1 : 0)) {
    m_clock.start();
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &SignalProxy::_deliver);
}

void SignalProxy::push(const QVariantList &args) {
    if (m_blocked)
        return;
    m_args = args;
    m_pending = true;
    if (m_timer.isActive())
        return;
    const qint64 now = m_clock.elapsed();
    const qint64 wait = m_lastDelivery < 0 ? 0 : m_lastDelivery + m_intervalMs - now;
    if (wait <= 0)
        _deliver();
    else
        m_timer.start(int(wait));
}

void SignalProxy::_deliver() {
    if (!m_pending)
        return;
    const qint64 now = m_clock.elapsed();
    if (m_lastDelivery >= 0 && now < m_lastDelivery + m_intervalMs) {
        // A timer may fire a little early; never deliver before the interval has passed.
        m_timer.start(int(m_lastDelivery + m_intervalMs - now));
        return;
    }
    m_pending = false;
    m_lastDelivery = now;
    const QVariantList args = m_args;
    emit delayed(args);
}

}  // namespace PlotKit
