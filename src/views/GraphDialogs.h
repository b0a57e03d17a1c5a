#pragma once

#include <QString>

class QWidget;

// The dialogs both graph toolbars open, run through DialogRunner.
namespace GraphDialogs {

// A question box with Yes and No, No the default; true only for Yes (Escape and closing are No).
bool confirm(QWidget *parent, const QString &title, const QString &text);
// A save dialog whose default suffix follows the selected filter, so a name typed without an
// extension gets the filter's before the overwrite question is asked. Empty when cancelled.
QString saveFile(QWidget *parent, const QString &caption, const QString &directory, const QString &filters);
// An open dialog for an existing file. Empty when cancelled.
QString openFile(QWidget *parent, const QString &caption, const QString &directory, const QString &filters);

// The first extension a filter names: "csv" for "CSV (Comma delimited) (*.csv)"; empty for none.
QString filterSuffix(const QString &filter);

}  // namespace GraphDialogs
