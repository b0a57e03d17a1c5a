/*
 * Sets up a QProgressDialog as a modal save window with its own title and icon.
 */
#include "HalvexWidgets/SaveProgressDialog.h"

#include "HalvexWidgets/Resources.h"

#include <QIcon>

SaveProgressDialog::SaveProgressDialog(const QString &labelText, const QString &cancelButtonText, int minimum,
                                       int maximum, QWidget *parent)
    : QProgressDialog(labelText, cancelButtonText, minimum, maximum, parent) {
    setWindowTitle(tr("Saving Data"));
    // Must precede the icon lookup, which reads from these resources.
    HalvexWidgets::registerResources();
    setWindowIcon(QIcon(QStringLiteral(":/HalvexWidgets/halvex-icon")));
    // Zero removes QProgressDialog's usual delay before showing.
    setMinimumDuration(0);
    setModal(true);
}
