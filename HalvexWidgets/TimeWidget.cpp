/*
 * Edits a duration through three spin boxes, which are the sole store of the time. A change in one
 * of them reaches emitTime, which reads all three through getTime and sends the whole time out.
 * setTime writes the boxes and so reports through the same path.
 */
#include "HalvexWidgets/TimeWidget.h"

#include "HalvexWidgets/BoundedDoubleSpinBox.h"
#include "HalvexWidgets/BoundedSpinBox.h"

#include <QHBoxLayout>
#include <QLabel>

#include <algorithm>
#include <limits>

namespace {
void prepareBox(QAbstractSpinBox *box) {
    // Without keyboard tracking, a typed number is reported once editing ends or Enter is pressed,
    // not at each key, so half-typed values do not go out as times.
    box->setKeyboardTracking(false);
    box->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Minimum);
}

// The hour box takes an int; a larger count is bounded by the box anyway.
int boundedToInt(qint64 value) {
    // A plain cast could wrap a huge count to a negative one; 3000000000 becomes 2147483647 here.
    return static_cast<int>(
        std::clamp<qint64>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}
}  // namespace

TimeWidget::TimeWidget(QWidget *parent)
    : QFrame(parent),
      hour_spin_box(new BoundedSpinBox({.minimum = 0, .maximum = 999, .suffix = QStringLiteral(" h")})),
      hour_separator(new QLabel(QStringLiteral(":"))),
      minute_spin_box(new BoundedSpinBox({.minimum = 0, .maximum = 59, .suffix = QStringLiteral(" m")})),
      minute_separator(new QLabel(QStringLiteral(":"))),
      second_spin_box(new BoundedDoubleSpinBox(
          {.minimum = 0, .maximum = 59.9, .decimals = 1, .suffix = QStringLiteral(" s")})) {
    auto *layout = new QHBoxLayout(this);
    // The boxes and labels were made without a parent; adding them to this widget's layout gives
    // them one, which then owns them.
    layout->addWidget(hour_spin_box);
    layout->addWidget(hour_separator);
    layout->addWidget(minute_spin_box);
    layout->addWidget(minute_separator);
    layout->addWidget(second_spin_box);
    for (QAbstractSpinBox *box :
         {static_cast<QAbstractSpinBox *>(hour_spin_box), static_cast<QAbstractSpinBox *>(minute_spin_box),
          static_cast<QAbstractSpinBox *>(second_spin_box)}) {
        prepareBox(box);
    }
    connect(hour_spin_box, &QSpinBox::valueChanged, this, &TimeWidget::emitTime);
    connect(minute_spin_box, &QSpinBox::valueChanged, this, &TimeWidget::emitTime);
    connect(second_spin_box, &QDoubleSpinBox::valueChanged, this, &TimeWidget::emitTime);
}

void TimeWidget::setTime(double seconds) {
    setTime(LongTime::fromSeconds(seconds));
}

// A box whose value does not change emits nothing. Going from 0:00:00 to 1:02:03 reports 1:00:00,
// 1:02:00 and 1:02:03.
void TimeWidget::setTime(const LongTime &time) {
    hour_spin_box->setValue(boundedToInt(time.hours()));
    minute_spin_box->setValue(boundedToInt(time.minutes()));
    second_spin_box->setValue(time.seconds());
}

LongTime TimeWidget::getTime() const {
    return LongTime(hour_spin_box->value(), minute_spin_box->value(), second_spin_box->value());
}

double TimeWidget::getTimeInSeconds() const {
    return getTime().asSeconds();
}

void TimeWidget::emitTime() {
    emit time_signal(getTime());
}
