/*
 * Checks that a TimeWidget splits a time over its hour, minute and second boxes, bounds each part
 * and reports changes through time_signal. Times go in as seconds, as a LongTime or as typed text,
 * and are read back from the boxes and from getTime. What the boxes show is the value: whatever
 * bounding cuts off is missing from the total as well. reportedTotals turns the spied signals into
 * plain seconds, so a test can compare the whole run of reports at once.
 */
#include "HalvexWidgets/BoundedDoubleSpinBox.h"
#include "HalvexWidgets/BoundedSpinBox.h"
#include "HalvexWidgets/TimeWidget.h"

#include "HalvexWidgets/ColourTheme.h"

#include "Foundation/ErrorKinds.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QSignalSpy>
#include <QtTest>

#include <limits>

namespace {
QList<double> reportedTotals(const QSignalSpy &spy) {
    QList<double> totals;
    for (const QList<QVariant> &arguments : spy) {
        totals << arguments.at(0).value<LongTime>().asSeconds();
    }
    return totals;
}
}  // namespace

class TestTimeWidget : public QObject {
    Q_OBJECT
  private slots:
    void boxes();
    void setTimeShowsTheParts_data();
    void setTimeShowsTheParts();
    void setTimeReportsEachBox();
    void typingReportsTheTime();
    void refusesNumbersThatAreNotFinite();
    void styleLetsItsBoxesShrink();
};

void TestTimeWidget::boxes() {
    TimeWidget widget;
    QCOMPARE(widget.hour_spin_box->suffix(), QStringLiteral(" h"));
    QCOMPARE(widget.hour_spin_box->minimum(), 0);
    QCOMPARE(widget.hour_spin_box->maximum(), 999);
    QCOMPARE(widget.minute_spin_box->suffix(), QStringLiteral(" m"));
    QCOMPARE(widget.minute_spin_box->maximum(), 59);
    QCOMPARE(widget.second_spin_box->suffix(), QStringLiteral(" s"));
    QCOMPARE(widget.second_spin_box->decimals(), 1);
    QCOMPARE(widget.second_spin_box->maximum(), 59.9);
    for (QAbstractSpinBox *box : widget.findChildren<QAbstractSpinBox *>()) {
        QVERIFY(!box->keyboardTracking());
        QCOMPARE(box->sizePolicy().horizontalPolicy(), QSizePolicy::Minimum);
        QCOMPARE(box->sizePolicy().verticalPolicy(), QSizePolicy::Minimum);
    }
    QCOMPARE(widget.getTime(), LongTime());
    QCOMPARE(widget.metaObject()->className(), "TimeWidget");
}

void TestTimeWidget::setTimeShowsTheParts_data() {
    QTest::addColumn<double>("seconds");
    QTest::addColumn<int>("hours");
    QTest::addColumn<int>("minutes");
    QTest::addColumn<double>("shownSeconds");
    QTest::newRow("3725.5 s") << 3725.5 << 1 << 2 << 5.5;
    QTest::newRow("1000 h bounded to 999") << 1000.0 * 3600 << 999 << 0 << 0.0;
    // At one decimal 59.96 would round to 60.0. It is held at 59.9 and nothing carries into the
    // minutes.
    QTest::newRow("59.96 s bounded to 59.9") << 59.96 << 0 << 0 << 59.9;
    // -10 s splits downwards into -1 h 59 m 50 s; the hours alone are then raised to 0, so the
    // boxes read 59 m 50 s.
    QTest::newRow("negative hours bounded to 0") << -10.0 << 0 << 59 << 50.0;
    // 1e15 s is 277777777777 h and 2800 s, too many hours for an int; the rest, 46 m 40 s, still
    // has to come out right.
    QTest::newRow("hours beyond an int bounded") << 1e15 << 999 << 46 << 40.0;
}

void TestTimeWidget::setTimeShowsTheParts() {
    QFETCH(double, seconds);
    QFETCH(int, hours);
    QFETCH(int, minutes);
    QFETCH(double, shownSeconds);
    TimeWidget widget;
    widget.setTime(seconds);
    QCOMPARE(widget.hour_spin_box->value(), hours);
    QCOMPARE(widget.minute_spin_box->value(), minutes);
    QCOMPARE(widget.second_spin_box->value(), shownSeconds);
    QCOMPARE(widget.getTime(), LongTime(hours, minutes, shownSeconds));
    // Worked from the bounded parts, so for -10 s the expected total is 59 * 60 + 50 = 3590, not
    // the number passed in.
    QCOMPARE(widget.getTimeInSeconds(), hours * 3600.0 + minutes * 60.0 + shownSeconds);

    TimeWidget fromLongTime;
    fromLongTime.setTime(LongTime::fromSeconds(seconds));
    QCOMPARE(fromLongTime.getTime(), widget.getTime());
}

void TestTimeWidget::setTimeReportsEachBox() {
    TimeWidget widget;
    QSignalSpy spy(&widget, &TimeWidget::time_signal);
    widget.setTime(LongTime(1, 2, 5.5));
    // Hours, then minutes, then seconds: each change reports the time as it stands.
    QCOMPARE(reportedTotals(spy), (QList<double>{3600.0, 3720.0, 3725.5}));

    spy.clear();
    widget.setTime(LongTime(1, 3, 5.5));  // only the minutes change
    // 3600 + 3 * 60 + 5.5 = 3785.5, and the two unchanged boxes stay silent.
    QCOMPARE(reportedTotals(spy), QList<double>{3785.5});
}

void TestTimeWidget::typingReportsTheTime() {
    TimeWidget widget;
    widget.show();
    QVERIFY(QTest::qWaitForWindowExposed(&widget));
    QSignalSpy spy(&widget, &TimeWidget::time_signal);

    QLineEdit *minutes = widget.minute_spin_box->findChild<QLineEdit *>();
    widget.minute_spin_box->setFocus();
    minutes->selectAll();
    // The 75 replaces the selected text. Reporting 59, and not 7, shows that the second digit is
    // taken and the number bounded when Return ends the editing.
    QTest::keyClicks(widget.minute_spin_box, "75");
    QCOMPARE(spy.count(), 0);  // keyboard tracking is off: nothing until editing ends
    QTest::keyClick(widget.minute_spin_box, Qt::Key_Return);
    QCOMPARE(reportedTotals(spy), QList<double>{59 * 60.0});

    // Cleared before the focus moves, so a repeated report from the minute box would make the
    // comparison below fail.
    spy.clear();
    widget.second_spin_box->setFocus();
    widget.second_spin_box->findChild<QLineEdit *>()->selectAll();
    QTest::keyClicks(widget.second_spin_box, "12.3");
    QTest::keyClick(widget.second_spin_box, Qt::Key_Return);
    QCOMPARE(reportedTotals(spy), QList<double>{59 * 60.0 + 12.3});
    QCOMPARE(spy.last().at(0).value<LongTime>().toString(), QStringLiteral("00:59:12"));
}

void TestTimeWidget::refusesNumbersThatAreNotFinite() {
    TimeWidget widget;
    widget.setTime(61.0);
    QSignalSpy spy(&widget, &TimeWidget::time_signal);
    QVERIFY_THROWS_EXCEPTION(InvalidArgumentError, widget.setTime(std::numeric_limits<double>::quiet_NaN()));
    QCOMPARE(spy.count(), 0);
    QCOMPARE(widget.getTimeInSeconds(), 61.0);
}

// The themes give every spin box a 75 px minimum width except those directly in a time field.
void TestTimeWidget::styleLetsItsBoxesShrink() {
    apply_dark_theme(*qApp);
    QWidget window;
    auto *layout = new QHBoxLayout(&window);
    auto *field = new TimeWidget;
    // Same maximum and suffix as the hour box, so a difference in width comes from where the box
    // sits and not from its text. Its own check comes first, as it proves that the themed minimum
    // is in force.
    auto *plain = new BoundedSpinBox({.maximum = 999, .suffix = " h"});
    layout->addWidget(field);
    layout->addWidget(plain);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY(plain->minimumSizeHint().width() >= 75);
    QVERIFY2(field->hour_spin_box->minimumSizeHint().width() < 75,
             qPrintable(QString::number(field->hour_spin_box->minimumSizeHint().width())));
}

QTEST_MAIN(TestTimeWidget)
#include "tst_TimeWidget.moc"
