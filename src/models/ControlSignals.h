#pragma once

#include "Foundation/ErrorRecord.h"
#include "models/ProgramPlayer.h"

#include <QObject>

// The signal set of a control loop. Created on the user-interface thread, so signals the loop
// emits from its own thread reach user-interface receivers queued, in the order emitted.
class ControlSignals : public QObject {
    Q_OBJECT

  public:
    explicit ControlSignals(QObject *parent = nullptr);

  signals:
    void temperature(double value);
    void fan_speed(int value);
    void status(int value);
    void fault(int value);
    void setpoint(double value);
    void setpoints_finished();
    void margin(double value);
    void ramp_time(double value);
    void enabled(bool value);
    void paused();
    void communication_error(const ErrorRecord &record);
    void connection_error(const ErrorRecord &record);
    void finished();
    // Where a playing program stands: when it takes a point and about once a second.
    void program_progress(const ProgramPlayer::Progress &progress);
    // The stage reported `fault` while a program played: the program is paused, so that nothing
    // more is written to a stage that has switched its driver off and no hold waits for ever.
    void program_paused(int fault);
};
