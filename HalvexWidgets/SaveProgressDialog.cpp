#include "HalvexWidgets/SaveProgressDialog.h"

#include <QIcon>

SaveProgressDialog::SaveProgressDialog(const QString &labelText, const QString &cancelButtonText, int minimum,
                                       int maximum, QWidget *parent)
    : QProgressDialog(labelText, cancelButtonText, minimum, maximum, parent) {
    setWindowTitle(tr("Saving Data"));
    setWindowIcon(QIcon(QStringLiteral(":/halvex-icon")));
    setMinimumDuration(0);
    setModal(true);
}
