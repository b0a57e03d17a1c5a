#pragma once

#include "HalvexWidgets/LongTime.h"

#include <QFrame>

class BoundedDoubleSpinBox;
class BoundedSpinBox;
class QLabel;

// A duration field: hours (0 to 999), minutes (0 to 59) and seconds (0 to 59.9, one decimal)
// side by side. It keeps no time of its own; every read builds one from the three boxes.
class TimeWidget : public QFrame {
    Q_OBJECT
  public:
    explicit TimeWidget(QWidget *parent = nullptr);

    // A number of seconds is split with LongTime::fromSeconds. Hours, minutes and seconds are
    // set in that order, each emitting time_signal, so one call may report intermediate times.
    // Values beyond a box's range are bounded by the box (1000 hours shows 999).
    void setTime(double seconds);
    void setTime(const LongTime &time);

    LongTime getTime() const;
    double getTimeInSeconds() const;

    BoundedSpinBox *hour_spin_box;
    QLabel *hour_separator;
    BoundedSpinBox *minute_spin_box;
    QLabel *minute_separator;
    BoundedDoubleSpinBox *second_spin_box;

  signals:
    void time_signal(const LongTime &time);

  public slots:
    void emitTime();
};
