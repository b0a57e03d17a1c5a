/*
 * Turns each setter call into one debug line in the control loop's log category and one
 * queueSetting call, so the four setters share a single way into whichever class takes the queue.
 * No limits are applied here: a caller that passes on outside values checks them first, as
 * ControlServer::_set does.
 */
#include "models/ControlRequests.h"

#include "Foundation/NumberText.h"
#include "util/LoggingFunctions.h"

#include <QLoggingCategory>
#include <QString>

// The control loop's logger: the setters are the loop's operations wherever they are called.
Q_DECLARE_LOGGING_CATEGORY(lcControlThread)

void ControlRequests::setEnable(bool enable) {
    log_function_start(
        lcControlThread(), QStringLiteral("setEnable"),
        {{QStringLiteral("enable"), enable ? QStringLiteral("true") : QStringLiteral("false")}});
    // The queue carries one double for every setting, so the switch travels as 1.0 or 0.0.
    queueSetting(Setting::Enable, enable ? 1.0 : 0.0);
}

void ControlRequests::setSetpoint(double setpoint) {
    log_function_start(lcControlThread(), QStringLiteral("setSetpoint"),
                       {{QStringLiteral("setpoint"), number_text(setpoint)}});
    queueSetting(Setting::Setpoint, setpoint);
}

void ControlRequests::setMargin(double margin) {
    log_function_start(lcControlThread(), QStringLiteral("setMargin"),
                       {{QStringLiteral("margin"), number_text(margin)}});
    queueSetting(Setting::Margin, margin);
}

void ControlRequests::setRampTime(double ramp_time) {
    log_function_start(lcControlThread(), QStringLiteral("setRampTime"),
                       {{QStringLiteral("ramp_time"), number_text(ramp_time)}});
    queueSetting(Setting::RampTime, ramp_time);
}
