#include "HalvexWidgets/TableCell.h"

#include <QBrush>
#include <QColor>

TableCell::TableCell(const QString &text) : QTableWidgetItem(text) {
    setTextAlignment(Qt::AlignCenter);
}

// The palette's text colour is near black in the light theme, which cannot be read on either
// mark, so marked cells write in white.
void TableCell::markFailed() {
    setBackground(QColor(Qt::darkRed));
    setForeground(QColor(Qt::white));
}

void TableCell::markPassed() {
    setBackground(QColor(Qt::darkGreen));
    setForeground(QColor(Qt::white));
}
