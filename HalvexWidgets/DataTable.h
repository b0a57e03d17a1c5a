#pragma once

#include <QStringList>
#include <QTableWidget>

// A read-only results table: one stretched column per header, alternating row colours, and
// centred, word-wrapped header titles.
class DataTable : public QTableWidget {
    Q_OBJECT
  public:
    explicit DataTable(const QStringList &headers, int init_rows = 10, QWidget *parent = nullptr);
};
