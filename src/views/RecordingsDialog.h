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
    enum class Kind {
        Kept,     // a journal of an earlier recording
        Live,     // the recording being made: opened, it is on the plot again; cleared, it goes
        Damaged,  // a file set aside in journal/damaged/: it can only be deleted
    };
    struct Row {
        QString path;
        QDateTime start;  // of a damaged file: its last write
        QString stage;
        qint64 readings = 0;
        double duration = 0.0;  // seconds
        bool saved = false;
        Kind kind = Kind::Kept;
        qint64 bytes = 0;  // of a damaged file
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
