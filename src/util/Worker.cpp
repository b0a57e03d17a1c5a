#include "util/Worker.h"

Worker::~Worker() {
    // The pool deletes the worker on its own thread while queued signals may still be on their
    // way; the signal set goes once they have been delivered, on the thread it lives on.
    m_signals->deleteLater();
}

void Worker::run() {
    try {
        const QVariant value = m_func(m_signals);
        emit m_signals->result(value);
    } catch (...) {
        emit m_signals->error(ErrorRecord::fromCurrentException());
    }
    emit m_signals->finished();
}
