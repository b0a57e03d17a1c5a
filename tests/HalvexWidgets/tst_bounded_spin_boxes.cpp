/*
 * Drives bounded number boxes the way a user does, with key presses, pastes and focus changes, and
 * checks the value, the text and the valueChanged signals that result. A table function feeds rows
 * to the test function of the same name, which takes a fresh box from makeBox, or builds its own,
 * and usually puts it into one shared window. That window must be shown and active before anything
 * is typed, because keyboard focus depends on it. Two tests need no focus: one calls validate
 * directly, the other only constructs boxes and reads them back.
 */
#include "HalvexWidgets/BoundedDoubleSpinBox.h"
#include "HalvexWidgets/BoundedSpinBox.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <QtTest>

namespace {

// How a row ends the edit: Return pressed inside the box, or the focus moved to another widget.
// Both must commit the text alike.
enum class Finish { Enter, Leave };

// The console's boxes: setpoint, margin and ramp time, plus one in a comma locale.
BoundedDoubleSpinBox *makeBox(const QString &kind) {
    // The kind must be one of the four names below, since the box stays null until a branch
    // matches. The result has no parent, so the caller owns it.
    BoundedDoubleSpinBox *box = nullptr;
    if (kind == "setpoint") {
        box = new BoundedDoubleSpinBox(
            {.minimum = -20, .maximum = 110, .decimals = 1, .value = 25, .suffix = " °C"});
    } else if (kind == "margin" || kind == "margin de") {
        box = new BoundedDoubleSpinBox({.minimum = 0, .maximum = 5, .decimals = 1, .value = 1.0});
        // German uses a decimal comma, so 2.5 is shown as 2,5. Range, decimals and starting value
        // stay those of the plain margin box.
        if (kind == "margin de") {
            box->setLocale(QLocale(QLocale::German, QLocale::Germany));
        }
    } else if (kind == "ramp") {
        box = new BoundedDoubleSpinBox(
            {.minimum = 0, .maximum = 10000, .decimals = 0, .value = 1000, .suffix = " ms"});
    }
    // With tracking off, valueChanged waits for Return or the loss of focus. The tests rely on
    // this when they expect no signal during typing.
    box->setKeyboardTracking(false);
    return box;
}

}  // namespace

// Qt Test runs the private slots, initTestCase first, and takes the rows for a test from the slot
// with the same name plus _data. A test body runs once per row, so a box built inside it starts
// from its initial value each time.
class TestBoundedSpinBoxes : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void typedTextAtTheEndOfEditing_data();
    void typedTextAtTheEndOfEditing();
    void pastedExponentHoldsTheShownValue_data();
    void pastedExponentHoldsTheShownValue();
    void validateJudgesTheNumberText_data();
    void validateJudgesTheNumberText();
    void integerBoxTyping_data();
    void integerBoxTyping();
    void startingValueIsAppliedAfterRangeAndDecimals();

  private:
    // A widget held by value needs a QApplication before it is constructed; QTEST_MAIN creates
    // that first. The layout and the line edit become the window's children and are deleted with
    // it.
    QWidget m_window;
    QVBoxLayout *m_layout = nullptr;
    QLineEdit *m_elsewhere = nullptr;  // takes the focus when a test leaves a box
};

// Runs once before the tests. If the window does not become active, the failed check stops the
// tests from running at all.
void TestBoundedSpinBoxes::initTestCase() {
    m_layout = new QVBoxLayout(&m_window);
    m_elsewhere = new QLineEdit;
    m_layout->addWidget(m_elsewhere);
    m_window.show();
    // Only a widget in the active window gets keyboard focus, so without this the later waits for
    // hasFocus could time out.
    QApplication::setActiveWindow(&m_window);
    QVERIFY(QTest::qWaitForWindowActive(&m_window));
}

void TestBoundedSpinBoxes::typedTextAtTheEndOfEditing_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<Finish>("finish");
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("shown");
    // Number of valueChanged signals expected once editing has ended; 0 where the box keeps or
    // returns to its old value.
    QTest::addColumn<int>("changes");

    // 150 is pulled to the maximum of 110 instead of being dropped in favour of the old 25.
    QTest::newRow("above the range, Enter") << "setpoint"
                                            << "150" << Finish::Enter << 110.0 << "110.0 °C" << 1;
    QTest::newRow("above the range, leaving") << "setpoint"
                                              << "150" << Finish::Leave << 110.0 << "110.0 °C" << 1;
    QTest::newRow("below the range") << "setpoint"
                                     << "-25" << Finish::Enter << -20.0 << "-20.0 °C" << 1;
    QTest::newRow("in range") << "setpoint"
                              << "37.5" << Finish::Enter << 37.5 << "37.5 °C" << 1;
    // An empty box or a lone minus holds no number, so the old 25 comes back and no signal is
    // sent.
    QTest::newRow("emptied returns") << "setpoint"
                                     << "" << Finish::Enter << 25.0 << "25.0 °C" << 0;
    QTest::newRow("lone minus returns") << "setpoint"
                                        << "-" << Finish::Leave << 25.0 << "25.0 °C" << 0;
    QTest::newRow("same value, no change") << "setpoint"
                                           << "25" << Finish::Enter << 25.0 << "25.0 °C" << 0;
    // One decimal is allowed, so 0.55 becomes 0.6, which differs from the starting 1.0 and counts
    // as a change.
    QTest::newRow("two decimals round") << "margin"
                                        << "0.55" << Finish::Enter << 0.6 << "0.6" << 1;
    // Breaks both rules at once: 7.25 has a decimal too many and, however it is rounded, lies
    // above 5, so the maximum wins.
    QTest::newRow("decimals and range") << "margin"
                                        << "7.25" << Finish::Enter << 5.0 << "5.0" << 1;
    QTest::newRow("whole number") << "ramp"
                                  << "2500" << Finish::Enter << 2500.0 << "2500 ms" << 1;
    QTest::newRow("whole number too large") << "ramp"
                                            << "12000" << Finish::Enter << 10000.0 << "10000 ms" << 1;
    // 2500.7 goes to the nearest whole number, 2501. Cutting it off would give 2500, and ignoring
    // the point would give 25007, clamped to 10000.
    QTest::newRow("decimal in a whole box") << "ramp"
                                            << "2500.7" << Finish::Leave << 2501.0 << "2501 ms" << 1;
    QTest::newRow("comma locale, comma") << "margin de"
                                         << "0,5" << Finish::Enter << 0.5 << "0,5" << 1;
    // The point is read as a decimal mark here too, and the text is rewritten with a comma. Taken
    // as the German group separator it would give 25, which clamps to 5,0.
    QTest::newRow("comma locale, point") << "margin de"
                                         << "2.5" << Finish::Enter << 2.5 << "2,5" << 1;
    QTest::newRow("comma locale, too large") << "margin de"
                                             << "9.99" << Finish::Enter << 5.0 << "5,0" << 1;
}

// Typed with real key events into a box with keyboard tracking off, as the console's are.
void TestBoundedSpinBoxes::typedTextAtTheEndOfEditing() {
    QFETCH(QString, kind);
    QFETCH(QString, typed);
    QFETCH(Finish, finish);
    QFETCH(double, value);
    QFETCH(QString, shown);
    QFETCH(int, changes);

    // The layout makes the box a child of the window, but the box is destroyed at the end of the
    // row, and a dying widget removes itself from its parent, so it is deleted only once.
    std::unique_ptr<BoundedDoubleSpinBox> box(makeBox(kind));
    m_layout->addWidget(box.get());
    box->setFocus();
    QTRY_VERIFY(box->hasFocus());
    // Created after the box is set up, so that it counts only the signals caused by the edit.
    QSignalSpy valueChanged(box.get(), &QDoubleSpinBox::valueChanged);

    box->selectAll();  // the number only, not the suffix
    if (typed.isEmpty()) {
        QTest::keyClick(box.get(), Qt::Key_Backspace);
    } else {
        QTest::keyClicks(box.get(), typed);
    }
    QCOMPARE(valueChanged.count(), 0);  // nothing reaches the owner while typing
    if (finish == Finish::Enter) {
        QTest::keyClick(box.get(), Qt::Key_Return);
    } else {
        // Losing the focus ends the edit. The focus change may need the event loop, hence the
        // retrying check before the value is read.
        m_elsewhere->setFocus();
        QTRY_VERIFY(!box->hasFocus());
    }
    // QCOMPARE allows doubles a tiny relative error, so a rounded 0.6 need not match the literal
    // bit for bit.
    QCOMPARE(box->value(), value);
    QCOMPARE(box->text(), shown);
    QCOMPARE(valueChanged.count(), changes);
    // last() needs a non-empty list, so the signal's argument is read only where a signal is
    // expected.
    if (changes > 0) {
        QCOMPARE(valueChanged.last().first().toDouble(), value);
    }
}

void TestBoundedSpinBoxes::pastedExponentHoldsTheShownValue_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("pasted");
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("shown");

    // 3751e-2 is 37.51: the text has no point, yet the number has two decimals, and the held value
    // must be the 37.5 that is shown.
    QTest::newRow("two hidden decimals") << "setpoint"
                                         << "3751e-2" << 37.5 << "37.5 °C";
    QTest::newRow("rounds up") << "setpoint"
                               << "3.7549e1" << 37.5 << "37.5 °C";
    // 25007e-1 is 2500.7, which a box without decimals holds as 2501.
    QTest::newRow("whole box") << "ramp"
                               << "25007e-1" << 2501.0 << "2501 ms";
    QTest::newRow("exponent beyond the range") << "setpoint"
                                               << "1e3" << 110.0 << "110.0 °C";
}

// An exponent cannot be typed key by key, but it can be pasted.
void TestBoundedSpinBoxes::pastedExponentHoldsTheShownValue() {
    QFETCH(QString, kind);
    QFETCH(QString, pasted);
    QFETCH(double, value);
    QFETCH(QString, shown);

    std::unique_ptr<BoundedDoubleSpinBox> box(makeBox(kind));
    m_layout->addWidget(box.get());
    box->setFocus();
    QTRY_VERIFY(box->hasFocus());
    QSignalSpy valueChanged(box.get(), &QDoubleSpinBox::valueChanged);

    QGuiApplication::clipboard()->setText(pasted);
    box->selectAll();
    QTest::keyClick(box.get(), Qt::Key_V, Qt::ControlModifier);
    // A refused paste would leave the old text in place, and Return would then commit the starting
    // value. This check tells that case apart from wrong rounding.
    QVERIFY2(box->text().contains(pasted), qPrintable(box->text()));
    QTest::keyClick(box.get(), Qt::Key_Return);

    QCOMPARE(box->text(), shown);
    QCOMPARE(box->value(), value);
    // The expected value differs from the starting one in each row, so exactly one signal is due.
    QCOMPARE(valueChanged.count(), 1);
    QCOMPARE(valueChanged.last().first().toDouble(), value);
}

void TestBoundedSpinBoxes::validateJudgesTheNumberText_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("state");  // -1: whatever QDoubleSpinBox says
    const int acceptable = QValidator::Acceptable;
    const int intermediate = QValidator::Intermediate;
    QTest::newRow("in range with suffix") << "setpoint"
                                          << "25.0 °C" << acceptable;
    QTest::newRow("in range without suffix") << "setpoint"
                                             << "25.0" << acceptable;
    QTest::newRow("white space") << "setpoint"
                                 << " 25 °C" << acceptable;
    QTest::newRow("plus sign") << "setpoint"
                               << "+25" << acceptable;
    QTest::newRow("bounds are in") << "setpoint"
                                   << "-20" << acceptable;
    // Too large is intermediate, not invalid, because an invalid result refuses the key: typing
    // 150 would stop at 15 and never be clamped to 110.
    QTest::newRow("above") << "setpoint"
                           << "150 °C" << intermediate;
    // 1e400 is beyond the largest double, about 1.8e308, and must still be treated as merely too
    // large.
    QTest::newRow("far above") << "setpoint"
                               << "1e400" << intermediate;
    QTest::newRow("exponent") << "setpoint"
                              << "1e2" << acceptable;
    // 1.5e1 equals 15 and is in range, yet it is expected to be intermediate, while 1e2 without a
    // point is acceptable.
    QTest::newRow("exponent after a point") << "setpoint"
                                            << "1.5e1" << intermediate;
    QTest::newRow("too many decimals") << "setpoint"
                                       << "25.05 °C" << intermediate;
    // A point with nothing after it adds no decimals, so it passes even in a box that allows none.
    QTest::newRow("trailing point") << "ramp"
                                    << "2500." << acceptable;
    QTest::newRow("no decimals allowed") << "ramp"
                                         << "2500.7 ms" << intermediate;
    QTest::newRow("two points") << "setpoint"
                                << "2.5.1" << -1;
    QTest::newRow("empty") << "setpoint"
                           << "" << -1;
    QTest::newRow("lone minus") << "setpoint"
                                << "-" << -1;
    QTest::newRow("letters") << "setpoint"
                             << "abc" << -1;
    QTest::newRow("comma in C locale") << "margin"
                                       << "1,5" << -1;
    QTest::newRow("comma locale") << "margin de"
                                  << "1,5" << -1;
    QTest::newRow("group separator") << "ramp"
                                     << "2,500" << -1;
}

void TestBoundedSpinBoxes::validateJudgesTheNumberText() {
    QFETCH(QString, kind);
    QFETCH(QString, text);
    QFETCH(int, state);
    std::unique_ptr<BoundedDoubleSpinBox> box(makeBox(kind));
    QString copy = text;
    // validate receives text and cursor by reference and could change them; a non-zero position
    // makes a reset to 0 visible.
    int pos = 2;
    const QValidator::State result = box->validate(copy, pos);
    QCOMPARE(copy, text);
    QCOMPARE(pos, 2);
    if (state >= 0) {
        QCOMPARE(int(result), state);
    } else {
        // Not a number by the point rule: judged by a plain QDoubleSpinBox on the number text.
        QDoubleSpinBox plain;
        // The verdict of QDoubleSpinBox depends on locale, range and decimals, so all three are
        // copied. The rows marked -1 carry no suffix, so their text can be passed on as it is.
        plain.setLocale(box->locale());
        plain.setRange(box->minimum(), box->maximum());
        plain.setDecimals(box->decimals());
        QString number = text;
        int plainPos = 2;
        QCOMPARE(result, plain.validate(number, plainPos));
    }
}

void TestBoundedSpinBoxes::integerBoxTyping_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("shown");
    QTest::newRow("above") << "150" << 100 << "100 pcs";
    // Twenty digits do not fit in an int, but the result must be the maximum and not a wrapped or
    // dropped number.
    QTest::newRow("far above") << "99999999999999999999" << 100 << "100 pcs";
    QTest::newRow("below") << "0" << 1 << "1 pcs";
    // With no negative numbers in range Qt refuses a lone minus sign, so it cannot be typed.
    QTest::newRow("minus refused") << "-5" << 5 << "5 pcs";
    QTest::newRow("in range") << "42" << 42 << "42 pcs";
    QTest::newRow("point refused") << "4.5" << 45 << "45 pcs";  // the point cannot be typed
    QTest::newRow("emptied") << "" << 10 << "10 pcs";
}

void TestBoundedSpinBoxes::integerBoxTyping() {
    QFETCH(QString, typed);
    QFETCH(int, value);
    QFETCH(QString, shown);
    // Lives on the stack although the layout gives it a parent; it is destroyed at the end of the
    // row, before the window.
    BoundedSpinBox box({.minimum = 1, .maximum = 100, .value = 10, .suffix = " pcs"});
    box.setKeyboardTracking(false);
    m_layout->addWidget(&box);
    box.setFocus();
    QTRY_VERIFY(box.hasFocus());
    QSignalSpy valueChanged(&box, &QSpinBox::valueChanged);
    box.selectAll();
    if (typed.isEmpty()) {
        QTest::keyClick(&box, Qt::Key_Backspace);
    } else {
        QTest::keyClicks(&box, typed);
    }
    // Key_Enter is the keypad key; the tests of the double box press Key_Return.
    QTest::keyClick(&box, Qt::Key_Enter);
    QCOMPARE(box.value(), value);
    QCOMPARE(box.text(), shown);
    // Only the emptied row ends at the starting value of 10, so it is the one that expects no
    // signal.
    QCOMPARE(valueChanged.count(), value == 10 ? 0 : 1);

    // What a typed number is judged as, directly.
    QString text = "150 pcs";
    int pos = 0;
    QCOMPARE(box.validate(text, pos), QValidator::Intermediate);
    text = "+7";
    QCOMPARE(box.validate(text, pos), QValidator::Acceptable);
}

// Reads the boxes straight after construction: 7.77 is clamped to 5.0, 2.26 is rounded to 2.3, and
// 1 is raised to the minimum of 3.
void TestBoundedSpinBoxes::startingValueIsAppliedAfterRangeAndDecimals() {
    BoundedDoubleSpinBox above({.minimum = 0, .maximum = 5, .decimals = 1, .value = 7.77});
    QCOMPARE(above.value(), 5.0);
    BoundedDoubleSpinBox rounded({.minimum = 0, .maximum = 5, .decimals = 1, .value = 2.26});
    QCOMPARE(rounded.value(), 2.3);
    // Value, range and decimals are left out here, so the text shows their defaults: zero with two
    // decimals, between prefix and suffix.
    BoundedDoubleSpinBox prefixed({.singleStep = 0.5, .prefix = "T=", .suffix = " K"});
    QCOMPARE(prefixed.singleStep(), 0.5);
    QCOMPARE(prefixed.text(), QStringLiteral("T=0.00 K"));
    BoundedSpinBox below({.minimum = 3, .maximum = 9, .singleStep = 2, .value = 1});
    QCOMPARE(below.value(), 3);
    QCOMPARE(below.singleStep(), 2);
}

QTEST_MAIN(TestBoundedSpinBoxes)
#include "tst_bounded_spin_boxes.moc"
