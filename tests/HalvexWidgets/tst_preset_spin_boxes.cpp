/*
 * Tests the spin boxes that come with preset ranges, suffixes and text formats, and the colour
 * widget built around one of them. Most tests construct a box, set a value by call, by typed keys
 * or through a dialog, then compare value, text and limits. Table-driven tests cover the current
 * ranges, the text a colour box refuses and the voltage chosen by index. Two helpers supply input:
 * sendWheel delivers a wheel event directly, and answerColourDialog must be called before the code
 * that opens the dialog, because it queues the answer.
 */
#include "HalvexWidgets/AutoSizeIconButton.h"
#include "HalvexWidgets/ColourSpinBox.h"
#include "HalvexWidgets/ColourWidget.h"
#include "HalvexWidgets/CurrentSpinBox.h"
#include "HalvexWidgets/ExpandingSpinBox.h"
#include "HalvexWidgets/MinOneSpinBox.h"
#include "HalvexWidgets/NoScrollMinOneSpinBox.h"
#include "HalvexWidgets/NoScrollPercentageSpinBox.h"
#include "HalvexWidgets/PercentageSpinBox.h"
#include "HalvexWidgets/PositiveCurrentSpinBox.h"
#include "HalvexWidgets/SerialSpin.h"
#include "HalvexWidgets/SizeSpinBox.h"
#include "HalvexWidgets/TimeSpinBox.h"
#include "HalvexWidgets/VoltRateSpin.h"
#include "HalvexWidgets/VoltSpinBox.h"

#include "Foundation/ErrorKinds.h"
#include "IconFont/IconFont.h"
#include "widget_test_helpers.h"

#include <QApplication>
#include <QColorDialog>
#include <QGridLayout>
#include <QLabel>
#include <QSignalSpy>
#include <QTimer>
#include <QVBoxLayout>
#include <QtTest>

namespace {

// Sends one wheel step up; true when the target accepted it (an ignored event goes on to the
// parent when it comes from the window system).
bool sendWheel(QWidget *target) {
    QWheelEvent wheel(QPointF(5, 5), target->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, 120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(target, &wheel);
    return wheel.isAccepted();
}

// Answers the colour dialog that pickColour opens: checks its start and picks `colour`, or
// cancels when `colour` is invalid.
void answerColourDialog(const QColor &colour, QString *title, QColor *initial) {
    // The timer fires in the dialog's own event loop, while the caller is still blocked in
    // pickColour. The lambda copies `colour`, so a temporary is fine, but `title` and `initial`
    // are copied as pointers and must outlive the dialog.
    QTimer::singleShot(0, [=] {
        auto *dialog = qobject_cast<QColorDialog *>(QApplication::activeModalWidget());
        if (dialog == nullptr) {
            return;
        }
        *title = dialog->windowTitle();
        *initial = dialog->currentColor();
        if (colour.isValid()) {
            // The start colour has been read by now; setting the new one earlier would make
            // `initial` report the answer instead.
            dialog->setCurrentColor(colour);
            dialog->accept();
        } else {
            dialog->reject();
        }
    });
}

}  // namespace

class TestPresetSpinBoxes : public QObject {
    Q_OBJECT
  private slots:
    void currentRangeTable_data();
    void currentRangeTable();
    void currentRangeLowerBoundSurvivesFewerDecimals();
    void serialSpinShowsFourDigits();
    void colourSpinBoxShowsAndTakesHex();
    void colourSpinBoxRejectsNonHexText_data();
    void colourSpinBoxRejectsNonHexText();
    void colourSpinBoxPicksFromTheDialog();
    void colourWidget();
    void parseColour();
    void presetsAndSuffixes();
    void voltSpinBoxRangeChanged_data();
    void voltSpinBoxRangeChanged();
    void noScrollBoxesLeaveTheWheelToTheParent();
    void expandingSpinBox();
};

// Builds twelve rows, six indexes for each of the two classes. The classes differ only in the
// minimum: the signed box mirrors its maximum, while the positive box starts at 1/2000 of it, for
// example 200 / 2000 = 0.1 and 20 / 2000 = 0.01. The value column equals the maximum, because
// choosing a range moves the box to its top.
void TestPresetSpinBoxes::currentRangeTable_data() {
    QTest::addColumn<bool>("positive");
    QTest::addColumn<int>("index");
    QTest::addColumn<double>("minimum");
    QTest::addColumn<double>("maximum");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("suffix");
    const QString mA = " mA";
    // Built from its code point, the Greek letter mu. The micro sign U+00B5 looks the same but
    // would compare unequal.
    const QString uA = QString(" ") + QChar(0x03BC) + "A";
    for (bool positive : {false, true}) {
        const char *kind = positive ? "positive" : "signed";
        QTest::addRow("%s 0", kind) << positive << 0 << (positive ? 0.1 : -200.0) << 200.0 << 2 << 200.0
                                    << mA;
        QTest::addRow("%s 1", kind) << positive << 1 << (positive ? 0.1 : -200.0) << 200.0 << 2 << 200.0
                                    << mA;
        QTest::addRow("%s 2", kind) << positive << 2 << (positive ? 0.01 : -20.0) << 20.0 << 3 << 20.0 << mA;
        QTest::addRow("%s 3", kind) << positive << 3 << (positive ? 1.0 : -2000.0) << 2000.0 << 1 << 2000.0
                                    << uA;
        QTest::addRow("%s 4", kind) << positive << 4 << (positive ? 0.1 : -200.0) << 200.0 << 2 << 200.0
                                    << uA;
        QTest::addRow("%s 5", kind) << positive << 5 << (positive ? 0.01 : -20.0) << 20.0 << 3 << 20.0 << uA;
    }
}

void TestPresetSpinBoxes::currentRangeTable() {
    QFETCH(bool, positive);
    QFETCH(int, index);
    QFETCH(double, minimum);
    QFETCH(double, maximum);
    QFETCH(int, decimals);
    QFETCH(double, value);
    QFETCH(QString, suffix);
    // Held by a smart pointer because a failing QCOMPARE returns from the function at once.
    std::unique_ptr<CurrentSpinBox> box(positive ? new PositiveCurrentSpinBox : new CurrentSpinBox);
    QCOMPARE(box->singleStep(), 1.0);
    box->setCurrentRange(index);  // through the base type: each class keeps its own table
    QCOMPARE(box->minimum(), minimum);
    QCOMPARE(box->maximum(), maximum);
    QCOMPARE(box->decimals(), decimals);
    QCOMPARE(box->value(), value);
    QCOMPARE(box->suffix(), suffix);

    // An unknown index changes nothing.
    box->setValue(maximum / 2);
    // 6 and -1 are the nearest indexes outside 0 to 5. The box was first moved to half its
    // maximum, for example 10 of 20 for index 2, so a call that wrongly reset the value to the top
    // would show.
    box->setCurrentRange(6);
    box->setCurrentRange(-1);
    QCOMPARE(box->minimum(), minimum);
    QCOMPARE(box->decimals(), decimals);
    QCOMPARE(box->value(), maximum / 2);
    QCOMPARE(box->suffix(), suffix);
}

// The range is set before the decimals: a bound finer than the old decimals must not be lost.
void TestPresetSpinBoxes::currentRangeLowerBoundSurvivesFewerDecimals() {
    PositiveCurrentSpinBox box;
    QCOMPARE(box.minimum(), 0.1);  // its own table at construction
    // Index 3 leaves the box with one decimal. The minimum of index 5 is 0.01, which rounds to 0.0
    // at one decimal, so it survives only if it is applied again or kept until three decimals are
    // in force.
    box.setCurrentRange(3);
    box.setCurrentRange(5);
    QCOMPARE(box.minimum(), 0.01);
    QCOMPARE(box.decimals(), 3);
}

// The arguments are prefix, maximum and start value. Four digits is a least width, not a limit: 7
// is padded to 0007, while 12345 is shown in full.
void TestPresetSpinBoxes::serialSpinShowsFourDigits() {
    SerialSpin serial("P", 99999, 7);
    QCOMPARE(serial.text(), QStringLiteral("P-0007"));
    QCOMPARE(serial.minimum(), 1);
    QCOMPARE(serial.maximum(), 99999);
    serial.setValue(12345);
    QCOMPARE(serial.text(), QStringLiteral("P-12345"));
    // 0 is below the minimum, so it is raised to 1.
    serial.setValue(0);
    QCOMPARE(serial.text(), QStringLiteral("P-0001"));
    SerialSpin defaults("HX");
    QCOMPARE(defaults.text(), QStringLiteral("HX-0001"));

    // Typed with leading zeros, read back by Qt.
    serial.show();
    QVERIFY(QTest::qWaitForWindowExposed(&serial));
    // In Qt this selects the number without prefix or suffix, so the typed digits replace only the
    // number. Return then commits the edit.
    serial.selectAll();
    QTest::keyClicks(&serial, "0042");
    QTest::keyClick(&serial, Qt::Key_Return);
    QCOMPARE(serial.value(), 42);
    QCOMPARE(serial.text(), QStringLiteral("P-0042"));
}

// The box holds a colour as one integer from 0 to 0xFFFFFF, two hex digits each for red, green and
// blue. It shows six upper-case digits after a hash, so 255 reads #0000FF.
void TestPresetSpinBoxes::colourSpinBoxShowsAndTakesHex() {
    ColourSpinBox box;
    QCOMPARE(box.minimum(), 0);
    QCOMPARE(box.maximum(), 0xFFFFFF);
    QCOMPARE(box.buttonSymbols(), QAbstractSpinBox::NoButtons);
    QCOMPARE(box.displayIntegerBase(), 16);
    box.setValue(255);
    QCOMPARE(box.text(), QStringLiteral("#0000FF"));
    // The text overload takes either letter case, and the hash is optional, as the next call
    // shows. Here 00ff00 is 255 * 256 = 65280.
    box.setValue(QStringLiteral("#00ff00"));
    QCOMPARE(box.value(), 65280);
    QCOMPARE(box.text(), QStringLiteral("#00FF00"));
    box.setValue(QStringLiteral("ABCDEF"));
    QCOMPARE(box.value(), 0xABCDEF);

    // Typed in hexadecimal.
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    box.selectAll();
    QTest::keyClicks(&box, "c0ffee");
    QTest::keyClick(&box, Qt::Key_Return);
    QCOMPARE(box.value(), 0xC0FFEE);
    QCOMPARE(box.text(), QStringLiteral("#C0FFEE"));
}

// Each row breaks the form of an optional leading hash followed by hex digits only. The sign and
// space rows matter because QString's own number conversion accepts both, so a check that relied
// on it alone would let them through.
void TestPresetSpinBoxes::colourSpinBoxRejectsNonHexText_data() {
    QTest::addColumn<QString>("text");
    QTest::newRow("letters") << "#xyz";
    QTest::newRow("empty") << "";
    QTest::newRow("only hash") << "#";
    QTest::newRow("sign") << "-12";
    QTest::newRow("space") << " 12";
    QTest::newRow("hash not first") << "1#2";
}

void TestPresetSpinBoxes::colourSpinBoxRejectsNonHexText() {
    QFETCH(QString, text);
    ColourSpinBox box;
    box.setValue(0x123456);
    // Created after the start value is set, so that change is not counted.
    QSignalSpy changed(&box, &QSpinBox::valueChanged);
    // Refused text must leave the box as it was: same value, and no change signal for listeners.
    QVERIFY_THROWS_EXCEPTION(InvalidArgumentError, box.setValue(text));
    QCOMPARE(box.value(), 0x123456);
    QCOMPARE(changed.count(), 0);
}

void TestPresetSpinBoxes::colourSpinBoxPicksFromTheDialog() {
    ColourSpinBox box;
    box.setValue(0x102030);
    QString title;
    QColor initial;
    // Queued first, because pickColour does not return until the dialog is closed.
    answerColourDialog(QColor("#a1b2c3"), &title, &initial);
    box.pickColour();
    QCOMPARE(title, QStringLiteral("Select a Colour"));
    QCOMPARE(initial, QColor("#102030"));
    QCOMPARE(box.value(), 0xA1B2C3);

    // An invalid colour makes the helper cancel. The dialog must open on the colour picked before,
    // and the value must stay.
    answerColourDialog(QColor(), &title, &initial);
    box.pickColour();
    QCOMPARE(initial, QColor("#a1b2c3"));
    QCOMPARE(box.value(), 0xA1B2C3);
}

// Follows one widget through four colour changes, each by another route: the spin box, setColour,
// changeColour and the picker. Each must emit changed_signal exactly once, so the expected count
// climbs from 1 to 4.
void TestPresetSpinBoxes::colourWidget() {
    ColourWidget widget("Line colour");
    QCOMPARE(widget.label->text(), QStringLiteral("Line colour"));
    auto *grid = qobject_cast<QGridLayout *>(widget.layout());
    QVERIFY(grid != nullptr);
    QCOMPARE(grid->contentsMargins(), QMargins(11, 0, 11, 0));
    QCOMPARE(grid->itemAtPosition(0, 0)->widget(), widget.label);
    QCOMPARE(grid->itemAtPosition(0, 1)->widget(), widget.spin_box);
    QCOMPARE(grid->itemAtPosition(0, 2)->widget(), widget.picker_button);
    QCOMPARE(grid->columnStretch(1), 1);
    QCOMPARE(widget.picker_button->scale(), 1.0);
    QVERIFY(sameIcon(widget.picker_button->icon(), IconFont::icon("mdi6.square", Qt::black)));

    QSignalSpy changed(&widget, &ColourWidget::changed_signal);
    widget.spin_box->setValue(255);
    QCOMPARE(changed.count(), 1);
    // Reads the colour from the drawn icon, which shows that the swatch was repainted and not just
    // that a value was stored.
    QCOMPARE(glyphColour(widget.picker_button->icon()), QColor("#0000ff"));
    widget.setColour("#00ff00");
    QCOMPARE(changed.count(), 2);
    QCOMPARE(widget.colour(), QStringLiteral("#00FF00"));
    // The same text must be reachable through Qt's property system by name.
    QCOMPARE(widget.property("colour").toString(), QStringLiteral("#00FF00"));
    QCOMPARE(glyphColour(widget.picker_button->icon()), QColor("#00ff00"));
    // This recolours the swatch and emits the signal but leaves the spin box at #00ff00, which the
    // picker check further down depends on.
    widget.changeColour(QStringLiteral("ff8000"));
    QCOMPARE(changed.count(), 3);
    QCOMPARE(glyphColour(widget.picker_button->icon()), QColor("#ff8000"));

    // A click on the swatch opens the picker for the box.
    widget.show();
    QVERIFY(QTest::qWaitForWindowExposed(&widget));
    QString title;
    QColor initial;
    answerColourDialog(QColor("#334455"), &title, &initial);
    QTest::mouseClick(widget.picker_button, Qt::LeftButton);
    // The picker starts from the value in the box, not from the #ff8000 that the swatch shows at
    // this point.
    QCOMPARE(initial, QColor("#00ff00"));
    QCOMPARE(widget.colour(), QStringLiteral("#334455"));
    QCOMPARE(changed.count(), 4);
}

// A number becomes six lower-case digits, padded with zeros, so 255 gives #0000ff. Text keeps its
// letter case and only gains a hash if it has none.
void TestPresetSpinBoxes::parseColour() {
    QCOMPARE(ColourWidget::parseColour(255), QStringLiteral("#0000ff"));
    QCOMPARE(ColourWidget::parseColour(0xABCDEF), QStringLiteral("#abcdef"));
    QCOMPARE(ColourWidget::parseColour(QStringLiteral("ABCDEF")), QStringLiteral("#ABCDEF"));
    QCOMPARE(ColourWidget::parseColour(QStringLiteral("#AbCdEf")), QStringLiteral("#AbCdEf"));
}

void TestPresetSpinBoxes::presetsAndSuffixes() {
    MinOneSpinBox count;
    QCOMPARE(count.minimum(), 1);
    QCOMPARE(count.value(), 1);
    // The start value 12 lies above the maximum 9 and is cut to 9. The first argument replaces the
    // default minimum of 1.
    MinOneSpinBox counted(3, {.maximum = 9, .value = 12});
    QCOMPARE(counted.minimum(), 3);
    QCOMPARE(counted.value(), 9);

    VoltRateSpin rate;
    QCOMPARE(rate.suffix(), QStringLiteral(" mV/s"));
    QCOMPARE(rate.minimum(), 10);
    QCOMPARE(rate.maximum(), 1000);
    QCOMPARE(rate.value(), 100);
    QCOMPARE(rate.singleStep(), 1);

    // The suffix rule has three cases: none given stays empty, a percent sign follows the number
    // directly, and another unit gets a space before it.
    QCOMPARE(PercentageSpinBox().suffix(), QString());
    QCOMPARE(PercentageSpinBox(QStringLiteral("%")).suffix(), QStringLiteral("%"));
    QCOMPARE(PercentageSpinBox(QStringLiteral("dB")).suffix(), QStringLiteral(" dB"));
    // After the suffix come decimals, minimum, maximum and value. With one decimal, 12.34 is
    // rounded to 12.3.
    PercentageSpinBox percent(QStringLiteral("%"), 1, 0, 50, 12.34);
    QCOMPARE(percent.text(), QStringLiteral("12.3%"));
    QCOMPARE(percent.maximum(), 50.0);

    SizeSpinBox size;
    QCOMPARE(size.text(), QStringLiteral("0.01"));
    QCOMPARE(size.maximum(), 9999.99);
    QCOMPARE(size.singleStep(), 0.01);
    QCOMPARE(SizeSpinBox(QStringLiteral("mm")).suffix(), QStringLiteral(" mm"));
    TimeSpinBox time;
    QCOMPARE(time.text(), QStringLiteral("0.10"));
    QCOMPARE(time.maximum(), 86400.0);
    // The second argument is the number of decimals, so the default 0.10 is shown here as 0.1.
    QCOMPARE(TimeSpinBox(QStringLiteral("s"), 1).text(), QStringLiteral("0.1 s"));

    VoltSpinBox volts;
    QCOMPARE(volts.suffix(), QStringLiteral(" V"));
    QCOMPARE(volts.decimals(), 3);
    QCOMPARE(volts.minimum(), -10.5);
    QCOMPARE(volts.maximum(), 10.5);
    QCOMPARE(volts.singleStep(), 0.01);
    QCOMPARE(volts.text(), QStringLiteral("0.000 V"));
}

// The index selects a new value. Index 3 and the unknown -1 give 1.0, just as 0 does; unlike
// setCurrentRange on the current boxes, an unknown index is not ignored.
void TestPresetSpinBoxes::voltSpinBoxRangeChanged_data() {
    QTest::addColumn<int>("index");
    QTest::addColumn<double>("value");
    QTest::newRow("0") << 0 << 1.0;
    QTest::newRow("1") << 1 << 0.01;
    QTest::newRow("2") << 2 << 0.1;
    QTest::newRow("3") << 3 << 1.0;
    QTest::newRow("-1") << -1 << 1.0;
}

void TestPresetSpinBoxes::voltSpinBoxRangeChanged() {
    QFETCH(int, index);
    QFETCH(double, value);
    VoltSpinBox volts;
    // -5 is within the limits and matches no expected value, so a call that did nothing would fail
    // every row.
    volts.setValue(-5);
    volts.rangeChanged(index);
    QCOMPARE(volts.value(), value);
}

// Sends the same wheel step to two boxes that must ignore it and to one that must take it. An
// ignored event lets a surrounding scroll area move instead of changing a setting under the
// pointer.
void TestPresetSpinBoxes::noScrollBoxesLeaveTheWheelToTheParent() {
    QWidget parent;
    auto *layout = new QVBoxLayout(&parent);
    auto *count = new NoScrollMinOneSpinBox(1, {.maximum = 100, .value = 5});
    auto *percent = new NoScrollPercentageSpinBox(QStringLiteral("%"), 2, 0, 100, 50);
    auto *scrolling = new MinOneSpinBox(1, {.maximum = 100, .value = 5});
    layout->addWidget(count);
    layout->addWidget(percent);
    layout->addWidget(scrolling);
    parent.show();
    QVERIFY(QTest::qWaitForWindowExposed(&parent));
    QVERIFY(!sendWheel(count));
    QVERIFY(!sendWheel(percent));
    QCOMPARE(count->value(), 5);
    QCOMPARE(percent->value(), 50.0);

    // An ordinary box takes the wheel itself.
    QVERIFY(sendWheel(scrolling));
    // The counter-check: the step does move an ordinary box, from 5 to 6, so the unchanged values
    // above are not due to an event without effect.
    QCOMPARE(scrolling->value(), 6);
}

void TestPresetSpinBoxes::expandingSpinBox() {
    ExpandingSpinBox box({.maximum = 10, .value = 3});
    QCOMPARE(box.sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
    QCOMPARE(box.sizePolicy().verticalPolicy(), QSizePolicy::Expanding);
    QCOMPARE(box.value(), 3.0);
    // The tool tip is what mouse_enter carries as its argument, so it has to be set before the
    // enter event.
    box.setToolTip("Exposure");
    QSignalSpy entered(&box, &ExpandingSpinBox::mouse_enter);
    QSignalSpy left(&box, &ExpandingSpinBox::mouse_leave);
    // Enter and leave are sent as events, so the test needs neither a visible window nor a real
    // pointer.
    QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
    QApplication::sendEvent(&box, &enter);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&box, &leave);
    QCOMPARE(entered.count(), 1);
    QCOMPARE(entered.first().first().toString(), QStringLiteral("Exposure"));
    QCOMPARE(left.count(), 1);
}

QTEST_MAIN(TestPresetSpinBoxes)
#include "tst_preset_spin_boxes.moc"
