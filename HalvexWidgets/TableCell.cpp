#include "HalvexWidgets/TableCell.h"

#include <QBrush>
#include <QColor>

TableCell::TableCell(const QString &text) : QTableWidgetItem(text) {
    setTextAlignment(Qt::AlignCenter);
}

void TableCell::markFailed() {
    setBackground(QColor(Qt::darkRed));
}

void TableCell::markPassed() {
    setBackground(QColor(Qt::darkGreen));
}
