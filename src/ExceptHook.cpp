/*
 * Reports an escaped exception from one ErrorRecord: its trace goes to standard error and the log
 * before the modal dialog blocks, so both hold it while the dialog waits.
 */
#include "ExceptHook.h"

#include "Foundation/ErrorRecord.h"
#include "HalvexWidgets/ErrorDialog.h"
#include "QuorvaneApplication.h"
#include "software_metadata.h"
#include "util/Defaults.h"
#include "util/LoggingFunctions.h"

#include <cstdio>

QStringList report_lines(const QString &report) {
    // A report ending in a line break gains a last blank line: "a\n" gives "a\n" and "\n".
    QStringList lines = report.split(QLatin1Char('\n'));
    for (QString &line : lines)
        line += QLatin1Char('\n');
    return lines;
}

void except_hook(std::exception_ptr error) {
    const ErrorRecord record(error);
    const QByteArray text = record.trace().toLocal8Bit();
    std::fprintf(stderr, "%s\n", text.constData());
    std::fflush(stderr);
    log_traceback(lcRoot(), record);
    ErrorDialog dialog(software_metadata::PRODUCT_NAME, report_lines(record.trace()), Defaults::LOG_PATH);
    dialog.exec();
}

void install_except_hook() {
    QuorvaneApplication::setExceptionHook(except_hook);
}
