#pragma once

#include "models/ProgramPlayer.h"
#include "models/SetpointProgram.h"

#include <QWidget>

class QLabel;
class SetpointProgramDocument;
class QTableWidget;
class QTableWidgetItem;

// The setpoint program's document as a table beside the plot: one row per point with its time,
// temperature, ramp or step, hold, and the cycle it starts. Edited from the keyboard; the document
// refuses an edit outside the limits or one that would make the program unplayable, the label says
// why and the table shows the program again. While a program plays, the label says where it stands.
class SetpointTableView : public QWidget {
    Q_OBJECT
  public:
    enum Column { TIME, TEMPERATURE, RAMP, HOLD, CYCLES, UNTIL, COLUMN_COUNT };

    explicit SetpointTableView(QWidget *parent = nullptr);

    QLabel *status_label;
    QTableWidget *table;

    // The document shown; it must outlive the view or be replaced first.
    void setDocument(SetpointProgramDocument *document);
    SetpointProgramDocument *document() const { return m_document; }
    SetpointProgram program() const;
    // The text the label shows for a progress report; `now` is the clock time of the report.
    static QString progressText(const ProgramPlayer::Progress &progress, int points, const QDateTime &now);

  public slots:
    void setEditable(bool editable);
    void updateProgress(const ProgramPlayer::Progress &progress);

  protected:
    void showEvent(QShowEvent *event) override;

  private slots:
    void _onItemChanged(QTableWidgetItem *item);

  private:
    void _fill();
    QTableWidgetItem *_item(const QString &text, bool editable) const;
    QTableWidgetItem *_checkItem(bool checked, const QString &on, const QString &off) const;
    void _documentChanged();
    // The point as row `row` now shows it, or the reason it cannot be one.
    QString _readRow(int row, SetpointProgram::Point &point) const;

    SetpointProgramDocument *m_document = nullptr;
    bool m_editable = false;
    bool m_filling = false;
    bool m_stale = false;
};
