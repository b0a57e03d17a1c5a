#include "util/Worker.h"

Worker::~Worker() {
    // The pool deletes the worker on its own thread while queued signals may still be on their
    // way. The signal set's deletion is queued behind them, on the thread it lives on: a plain
    // deleteLater from here could overtake them, since a flush of deferred deletions (QTest's waits
    // do one on every pass) runs a deletion posted from another thread ahead of earlier queued calls,
    // and those die with the set.
    QMetaObject::invokeMethod(m_signals, &QObject::deleteLater, Qt::QueuedConnection);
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
