/*
 * Fills a critical message box with the program's name, the log location and the report.
 */
#include "HalvexWidgets/ErrorDialog.h"

#include "HalvexWidgets/Resources.h"

#include <QIcon>

ErrorDialog::ErrorDialog(const QString &software, const QStringList &error, const QString &log_path,
                         QWidget *parent)
    : QMessageBox(parent) {
    setWindowTitle(software + tr(" Error"));
    // Must run before the icon's resource path is used.
    HalvexWidgets::registerResources();
    setWindowIcon(QIcon(QStringLiteral(":/HalvexWidgets/halvex-icon")));
    setIcon(QMessageBox::Critical);
    setStandardButtons(QMessageBox::Ok);
    setText(software + tr(" has encountered an unexpected error.") + QLatin1Char('\n') +
            tr("It has been logged in ") + log_path);
    // Joined with nothing between, since the lines bring their own breaks. With an empty list
    // there is no details button.
    setDetailedText(error.join(QString()));
}
