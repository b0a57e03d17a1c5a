#pragma once

#include <QDateTime>
#include <QDialog>
#include <QString>

#include <vector>

class QPushButton;
class QTableWidget;

// File > Recordings: the recordings kept in the journal, newest first, with what can be done
// with the one selected.
class RecordingsDialog : public QDialog {
    Q_OBJECT
  public:
    struct Row {
        QString path;
        QDateTime start;
        QString stage;
        qint64 readings = 0;
        double duration = 0.0;  // seconds
        bool saved = false;
    };

    explicit RecordingsDialog(QWidget *parent = nullptr);

    QTableWidget *table;
    QPushButton *open_button;
    QPushButton *export_button;
    QPushButton *delete_button;
    QPushButton *close_button;

    void setRows(const std::vector<Row> &rows);
    // The selected recording's journal; empty when none is selected.
    QString selectedPath() const;
    const Row *selectedRow() const;

  private:
    void _updateButtons();

    std::vector<Row> m_rows;
};
