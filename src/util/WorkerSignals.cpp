/*
 * Registers ErrorRecord as a meta-type, so that queued signals can carry it.
 */
#include "util/WorkerSignals.h"

WorkerSignals::WorkerSignals(QObject *parent) : QObject(parent) {
    qRegisterMetaType<ErrorRecord>();
}
