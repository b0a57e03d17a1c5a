#pragma once

#include "models/ProgramPlayer.h"
#include "models/SetpointProgram.h"

#include <QWidget>

class QLabel;
class QTableWidget;
class QTableWidgetItem;

// The setpoint program as a table beside the plot: one row per point with its time, temperature,
// ramp or step, hold, and the cycle it starts. Edited from the keyboard; an edit that would make
// the program unplayable is refused with the reason and the table shows the program again. While a
// program plays, the label above says where it stands.
class SetpointTableView : public QWidget {
    Q_OBJECT
  public:
    enum Column { TIME, TEMPERATURE, RAMP, HOLD, CYCLES, UNTIL, COLUMN_COUNT };

    explicit SetpointTableView(QWidget *parent = nullptr);

    QLabel *status_label;
    QTableWidget *table;

    const SetpointProgram &program() const { return _program; }
    // The text the label shows for a progress report; `now` is the clock time of the report.
    static QString progressText(const ProgramPlayer::Progress &progress, int points, const QDateTime &now);

  signals:
    // A keyboard edit gave this playable program; the owner hands it back through setProgram.
    void programEdited(const SetpointProgram &program);

  public slots:
    void setProgram(const SetpointProgram &program);
    void setEditable(bool editable);
    void updateProgress(const ProgramPlayer::Progress &progress);

  protected:
    void showEvent(QShowEvent *event) override;

  private slots:
    void _onItemChanged();

  private:
    void _fill();
    QTableWidgetItem *_item(const QString &text, bool editable) const;
    QTableWidgetItem *_checkItem(bool checked, const QString &on, const QString &off) const;
    // The program as the table now shows it, or the reason it cannot be one.
    QString _readTable(SetpointProgram &program) const;

    SetpointProgram _program;
    bool _editable = false;
    bool _filling = false;
    bool _stale = false;
};
