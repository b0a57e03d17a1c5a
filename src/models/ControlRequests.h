#pragma once

// The stage settings a control loop writes on request, declared once for the loop (ControlThread)
// and for the door to it (StageSession). Each setter writes its debug line and queues the write;
// none waits or touches the stage itself: the write happens at the start of a later pass.
class ControlRequests {
  public:
    enum class Setting { Enable, Setpoint, Margin, RampTime };

    // The limits of the settings a user or a script may ask for; the setpoint's are the program's
    // (SetpointProgram::MIN_TEMPERATURE to MAX_TEMPERATURE). Each starts at 0.
    static constexpr double MAX_MARGIN = 5.0;         // °C
    static constexpr double MAX_RAMP_TIME = 10000.0;  // ms
    static constexpr double MAX_FAN = 100.0;          // %

    virtual ~ControlRequests() = default;

    void setEnable(bool enable);
    void setSetpoint(double setpoint);
    void setMargin(double margin);
    void setRampTime(double ramp_time);

    // Queues the write of one setting, without a log line; the value is the setting's own (0 or 1
    // for Enable). Does nothing where there is no loop to take it.
    virtual void queueSetting(Setting setting, double value) = 0;
};
