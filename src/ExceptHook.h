#pragma once

#include <QStringList>

#include <exception>

// The unexpected-error handler: standard error, the log (ERROR, root) and a modal ErrorDialog.
void except_hook(std::exception_ptr error);

// Installs except_hook for every exception escaping the user-interface thread's handlers.
void install_except_hook();

// The report of an error as the dialog shows it: its lines, each ending with a line break.
QStringList report_lines(const QString &report);
