#include "HalvexWidgets/DataTable.h"

#include <QHeaderView>

DataTable::DataTable(const QStringList &headers, int init_rows, QWidget *parent)
    : QTableWidget(init_rows, static_cast<int>(headers.size()), parent) {
    setHorizontalHeaderLabels(headers);
    setAlternatingRowColors(true);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    QHeaderView *header = horizontalHeader();
    header->setSectionResizeMode(QHeaderView::Stretch);
    // The header draws its alignment as text flags, so the word-wrap flag rides along with it.
    header->setDefaultAlignment(Qt::Alignment::fromInt(Qt::AlignCenter | Qt::TextWordWrap));
}
