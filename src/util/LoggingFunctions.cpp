/*
 * Thin wrappers that write text to a given Qt logging category at a fixed level. Each streams with
 * noquote(), since Qt would otherwise put a QString in quotes and escape its line breaks, which
 * would flatten a multi-line trace or argument list.
 */
#include "util/LoggingFunctions.h"

#include "Foundation/ErrorRecord.h"

#include <QStringList>

Q_LOGGING_CATEGORY(lcRoot, "root")

void log_traceback(const QLoggingCategory &logger, const ErrorRecord &record) {
    qCCritical(logger).noquote() << record.trace();
}

void log_message(const QLoggingCategory &logger, const QString &text) {
    qCInfo(logger).noquote() << text;
}

void log_warning(const QLoggingCategory &logger, const QString &text) {
    qCInfo(logger).noquote() << text;
}

void log_debug(const QLoggingCategory &logger, const QString &text) {
    qCDebug(logger).noquote() << text;
}

void log_initialisation(const QLoggingCategory &logger, const QString &className, const LogArgs &args) {
    // Tested before the list is built, so a call costs almost nothing while debug is off. With it
    // on, a=1 and b=2 become two lines here.
    if (!logger.isDebugEnabled())
        return;
    QStringList lines;
    for (const auto &[name, value] : args)
        lines << name + QLatin1Char('=') + value;
    qCDebug(logger).noquote()
        << QStringLiteral("Initialising %1 with args:\n%2").arg(className, lines.join('\n'));
}

void log_function_start(const QLoggingCategory &logger, const QString &functionName, const LogArgs &args) {
    if (!logger.isDebugEnabled())
        return;
    QStringList pairs;
    for (const auto &[name, value] : args)
        pairs << name + QLatin1Char('=') + value;
    qCDebug(logger).noquote()
        << QStringLiteral("Running %1 with args: %2").arg(functionName, pairs.join("; "));
}
