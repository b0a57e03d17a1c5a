#pragma once

#include <QLoggingCategory>
#include <QString>

#include <utility>
#include <vector>

class ErrorRecord;

// name=value pairs for log_initialisation and log_function_start; values already in text form.
using LogArgs = std::vector<std::pair<QString, QString>>;

// The logger of the unexpected-error handler and of the device-discovery library.
Q_DECLARE_LOGGING_CATEGORY(lcRoot)

void log_traceback(const QLoggingCategory &logger, const ErrorRecord &record);
void log_message(const QLoggingCategory &logger, const QString &text);
// Written at INFO on purpose: warnings of this program are informational records.
void log_warning(const QLoggingCategory &logger, const QString &text);
void log_debug(const QLoggingCategory &logger, const QString &text);
void log_initialisation(const QLoggingCategory &logger, const QString &className, const LogArgs &args = {});
void log_function_start(const QLoggingCategory &logger, const QString &functionName,
                        const LogArgs &args = {});
