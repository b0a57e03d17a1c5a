/*
 * Fills the recordings table and keeps the buttons in step with the selected row. setRows stores
 * the rows and draws them in the same order, so a table row number is also an index into m_rows,
 * which selectedRow relies on. Each change of selection runs _updateButtons, which enables what
 * the row's kind allows. Of the buttons, only Close gets its effect here.
 */
#include "views/RecordingsDialog.h"

#include "util/DurationText.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <cmath>

RecordingsDialog::RecordingsDialog(QWidget *parent) : QDialog(parent) {
    setWindowTitle(tr("Recordings"));
    table = new QTableWidget(0, 5, this);
    table->setHorizontalHeaderLabels({tr("Start"), tr("Stage"), tr("Readings"), tr("Duration"), tr("Saved")});
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->verticalHeader()->hide();
    // The columns take their texts' width, the last one the rest: a date is never cut.
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    table->horizontalHeader()->setStretchLastSection(true);
    open_button = new QPushButton(tr("&Open"), this);
    export_button = new QPushButton(tr("Save &as CSV/TSV..."), this);
    delete_button = new QPushButton(tr("&Delete..."), this);
    close_button = new QPushButton(tr("Close"), this);
    auto *buttons = new QHBoxLayout();
    buttons->addWidget(open_button);
    buttons->addWidget(export_button);
    buttons->addWidget(delete_button);
    buttons->addStretch();
    buttons->addWidget(close_button);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(table);
    layout->addLayout(buttons);
    resize(640, 360);
    connect(close_button, &QPushButton::clicked, this, &QDialog::reject);
    connect(table, &QTableWidget::itemSelectionChanged, this, &RecordingsDialog::_updateButtons);
    // The table is still empty, so Open, Save as and Delete start disabled.
    _updateButtons();
}

void RecordingsDialog::setRows(const std::vector<Row> &rows) {
    // Stored before the table is touched: emptying it can change the selection, and _updateButtons
    // then looks the row up in m_rows.
    m_rows = rows;
    table->clearContents();
    table->setRowCount(int(rows.size()));
    for (int i = 0; i < int(rows.size()); ++i) {
        const Row &row = rows[std::size_t(i)];
        const QString start = row.start.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        QStringList cells;
        QString tip;
        switch (row.kind) {
            case Kind::Kept:
                cells = {start, row.stage, QString::number(row.readings), duration_text(row.duration),
                         row.saved ? tr("Yes") : tr("No")};
                break;
            case Kind::Live:
                cells = {start, row.stage, QString::number(row.readings), duration_text(row.duration),
                         row.saved ? tr("Yes (live)") : tr("No (live)")};
                tip =
                    tr("The recording being made. Open shows it on the plot again; Save Data saves it, and "
                       "clearing the plot lets it go.");
                break;
            case Kind::Damaged:
                // Readings and duration stay blank, and the last column gives the size in millions
                // of bytes: 2500000 bytes show as 2.5 MB.
                cells = {start, tr("Damaged file"), QString(), QString(),
                         tr("Damaged (%1 MB)").arg(double(row.bytes) / 1e6, 0, 'f', 1)};
                tip = tr("A journal that could not be read, set aside as %1. It can only be deleted.")
                          .arg(row.path);
                break;
        }
        for (int column = 0; column < cells.size(); ++column) {
            auto *item = new QTableWidgetItem(cells[column]);
            item->setToolTip(tip);
            table->setItem(i, column, item);
        }
    }
    if (!rows.empty())
        table->selectRow(0);
    // Called directly as well, because the selection signal need not come: the list may be empty,
    // or row 0 may have been selected before and now hold another kind.
    _updateButtons();
}

// The pointer leads into m_rows, so it is good only until the next setRows. Sorting the table by
// itself would break the match between row number and index.
const RecordingsDialog::Row *RecordingsDialog::selectedRow() const {
    const QList<QTableWidgetItem *> items = table->selectedItems();
    if (items.isEmpty())
        return nullptr;
    // Rows are selected whole and one at a time, so the first selected item is enough to tell the
    // row.
    const int row = items.first()->row();
    return row >= 0 && row < int(m_rows.size()) ? &m_rows[std::size_t(row)] : nullptr;
}

QString RecordingsDialog::selectedPath() const {
    const Row *row = selectedRow();
    return row ? row->path : QString();
}

// A kept recording allows all three actions, the live one only Open, a damaged file only Delete,
// and no selection none of them.
void RecordingsDialog::_updateButtons() {
    const Row *row = selectedRow();
    const bool kept = row && row->kind == Kind::Kept;
    open_button->setEnabled(kept || (row && row->kind == Kind::Live));
    export_button->setEnabled(kept);
    delete_button->setEnabled(row && row->kind != Kind::Live);
}
