#include "models/ControlSignals.h"

ControlSignals::ControlSignals(QObject *parent) : QObject(parent) {
    // Error records travel queued from the loop's thread.
    qRegisterMetaType<ErrorRecord>();
    qRegisterMetaType<ProgramPlayer::Progress>();
}
