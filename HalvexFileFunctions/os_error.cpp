/*
 * Joins a failure reason and the quoted path into one message.
 */
#include "HalvexFileFunctions/os_error.h"

QString os_error_message(const QString &reason, const QString &path) {
    return QStringLiteral("%1: '%2'").arg(reason, path);
}
