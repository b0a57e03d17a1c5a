#pragma once

#include <QString>

// The OSError message for `path`: "<reason>: '<path>'".
QString os_error_message(const QString &reason, const QString &path);
