/*
 * Tests the temperature console: its status and fault glyphs, number displays, input boxes, power
 * button and view toggles. Values go in through the view's update methods, as device readings
 * would, or through simulated clicks and keys, and the result is read back from the widgets.
 * Colours are taken from rendered pixels, so they cover the drawing and not just the stored state.
 * Some tests also switch the application's theme, which all tests share, and put the dark one back
 * when they finish.
 */
#include "views/TemperatureConsoleView.h"

#include "../../HalvexWidgets/widget_test_helpers.h"
#include "HalvexWidgets/BoundedDoubleSpinBox.h"
#include "HalvexWidgets/ColourTheme.h"
#include "HalvexWidgets/OutputLCD.h"
#include "HalvexWidgets/RGIconToggleButton.h"
#include "util/Defaults.h"

#include <QApplication>
#include <QLabel>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

namespace {

// Reads the colour from the pixmap that the label shows, so a glyph that was not redrawn is
// noticed.
QColor labelColour(const QLabel *label) {
    return dominantOpaqueColour(label->pixmap().toImage());
}

// Looks up the expected colour for a theme name, which must be one that the colour table knows.
QColor colourOf(const Defaults::ThemeColour &colour, const QString &theme) {
    return QColor(colour.value(theme));
}

}  // namespace

// Each test slot builds its own view; only the application with its palette is carried over from
// one to the next.
class TestTemperatureConsoleView : public QObject {
    Q_OBJECT

  private slots:
    void statusGlyphs_data();
    void statusGlyphs();
    void faultGlyph_data();
    void faultGlyph();
    void themeSwitchKeepsCodesAndTakesNewColours();
    void readouts_data();
    void readouts();
    void readingOutsideBoxRangeShownAtBound();
    void readingsDoNotEchoAsEdits();
    void powerButtonTips();
    void fanToggleShowsFanView();
    void graphToggleTip();
    void disablingControlsKeepsToggles();
    void boxesCountOnlyFinishedEdits();
    void reportsItsClassName();
    void toggleFocusIsNotHover_data();
    void toggleFocusIsNotHover();
};

void TestTemperatureConsoleView::statusGlyphs_data() {
    QTest::addColumn<QString>("theme");
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("cooling");
    QTest::addColumn<bool>("heating");
    QTest::addColumn<bool>("reached");
    for (const char *theme : {"dark", "light"}) {
        // Two const char pointers cannot be joined with +; QByteArray can, and it converts back to
        // the pointer that newRow expects.
        const QByteArray t(theme);
        // At most one glyph is lit for a status. Code 0 and the unknown codes 4 and -1 light none,
        // so no unknown code may be taken for a known one.
        QTest::newRow(t + " disabled") << QString(theme) << 0 << false << false << false;
        QTest::newRow(t + " reached") << QString(theme) << 1 << false << false << true;
        QTest::newRow(t + " heating") << QString(theme) << 2 << false << true << false;
        QTest::newRow(t + " cooling") << QString(theme) << 3 << true << false << false;
        QTest::newRow(t + " unknown 4") << QString(theme) << 4 << false << false << false;
        QTest::newRow(t + " unknown -1") << QString(theme) << -1 << false << false << false;
    }
}

void TestTemperatureConsoleView::statusGlyphs() {
    QFETCH(QString, theme);
    QFETCH(int, status);
    QFETCH(bool, cooling);
    QFETCH(bool, heating);
    QFETCH(bool, reached);
    TemperatureConsoleView view;
    view.updateTheme(theme);
    view.updateStatus(status);
    // Unlit glyphs are drawn in the disabled colour rather than hidden, so the off state has a
    // colour to compare with.
    const QColor dim = colourOf(Defaults::DRIVER_DISABLED_COLOUR, theme);
    QCOMPARE(labelColour(view.cooling_icon), cooling ? colourOf(Defaults::COOLING_COLOUR, theme) : dim);
    QCOMPARE(labelColour(view.heating_icon), heating ? colourOf(Defaults::HEATING_COLOUR, theme) : dim);
    QCOMPARE(labelColour(view.reached_icon), reached ? colourOf(Defaults::TEMP_REACHED_COLOUR, theme) : dim);
    // The size is checked along with the colour, since a pixmap of the wrong size could still have
    // the right one.
    QCOMPARE(view.cooling_icon->pixmap().size(), QSize(16, 16));
    // The status never lights the fault glyph.
    QCOMPARE(labelColour(view.fault_icon), dim);
}

void TestTemperatureConsoleView::faultGlyph_data() {
    QTest::addColumn<int>("fault");
    QTest::addColumn<bool>("lit");
    QTest::newRow("none") << 0 << false;
    QTest::newRow("driver") << 1 << true;
    QTest::newRow("fan") << 2 << true;
    QTest::newRow("sensor") << 3 << true;
    QTest::newRow("overtemperature") << 4 << true;
}

void TestTemperatureConsoleView::faultGlyph() {
    QFETCH(int, fault);
    QFETCH(bool, lit);
    TemperatureConsoleView view;
    // Light the glyph first: in the row with code 0 this shows that it is put out again, not
    // merely that it starts dim.
    view.updateFaultStatus(3);
    view.updateFaultStatus(fault);
    // No theme is set here, so this relies on the view starting with the dark colours.
    QCOMPARE(labelColour(view.fault_icon), lit ? colourOf(Defaults::FAULT_COLOUR, "dark")
                                               : colourOf(Defaults::DRIVER_DISABLED_COLOUR, "dark"));
}

void TestTemperatureConsoleView::themeSwitchKeepsCodesAndTakesNewColours() {
    // The theme helpers need a QApplication, while instance returns the core base class.
    auto *app = qobject_cast<QApplication *>(QCoreApplication::instance());
    TemperatureConsoleView view;
    // The application's palette is changed before the view is told, so that the new button text
    // colour is in place when updateTheme runs.
    apply_dark_theme(*app);
    view.updateTheme("dark");
    // Status 2 is heating and fault 1 the driver; both are set only once, before the switch.
    view.updateStatus(2);
    view.updateFaultStatus(1);
    QCOMPARE(labelColour(view.heating_icon), QColor("#EF5350"));
    QCOMPARE(labelColour(view.fault_icon), QColor("#FDD835"));
    // Remembered only to show that the colour changes, as its exact value is not checked here.
    const QColor darkPower = view.power_button->iconColour();

    apply_light_theme(*app);
    view.updateTheme("light");
    // The codes must survive the switch, and the glyphs must be redrawn from them without a new
    // reading.
    QCOMPARE(view.status(), 2);
    QCOMPARE(view.fault(), 1);
    QCOMPARE(labelColour(view.heating_icon), QColor("#C62828"));
    QCOMPARE(labelColour(view.fault_icon), QColor("#F9A825"));
    // The glyphs that are off need the new theme's dim colour as well.
    QCOMPARE(labelColour(view.cooling_icon), QColor("#5E5E5E"));
    // The toggles take the palette's button text; the power button follows the theme too.
    const QColor buttonText = QApplication::palette().color(QPalette::ButtonText);
    QCOMPARE(glyphColour(view.fan_toggle_button->icon()), buttonText);
    QCOMPARE(glyphColour(view.graph_toggle_button->icon()), buttonText);
    QCOMPARE(view.power_button->theme(), QStringLiteral("light"));
    QVERIFY(view.power_button->iconColour() != darkPower);
    // Later tests use the same application, so it goes back to dark.
    apply_dark_theme(*app);
}

// The text column does two jobs: its length is the least number of display cells, and its value is
// the reading rounded to two decimals.
void TestTemperatureConsoleView::readouts_data() {
    QTest::addColumn<double>("temperature");
    QTest::addColumn<int>("fan");
    QTest::addColumn<QString>("text");
    QTest::newRow("ordinary") << 25.5 << 0 << "25.50";
    QTest::newRow("negative") << -5.0 << 1200 << "-5.00";
    // 36.666 rounds up to 36.67, and the fan speed just fills five digits.
    QTest::newRow("rounded") << 36.666 << 99999 << "36.67";
    QTest::newRow("hot") << 109.99 << 5000 << "109.99";
    // A sensor fault reads -273.15: one character more than the display usually has.
    QTest::newRow("sensor fault") << -273.15 << 0 << "-273.15";
    // Nine characters and a six-digit fan speed, so both displays have to grow beyond their usual
    // width.
    QTest::newRow("far out") << -12345.678 << 123456 << "-12345.68";
}

void TestTemperatureConsoleView::readouts() {
    QFETCH(double, temperature);
    QFETCH(int, fan);
    QFETCH(QString, text);
    TemperatureConsoleView view;
    view.updateTemperature(temperature);
    view.updateFanSpeed(fan);
    // Every character (the sign included) needs a cell, or QLCDNumber drops the leading ones.
    QVERIFY2(view.temperature_lcd->digitCount() >= text.size(), qPrintable(text));
    // Compared with the rounded text and not with the reading: 36.666 must be held as 36.67.
    QCOMPARE(view.temperature_lcd->value(), text.toDouble());
    QVERIFY(view.fan_rpm_lcd->digitCount() >= QString::number(fan).size());
    QCOMPARE(view.fan_rpm_lcd->intValue(), fan);
    // Back to an ordinary reading, the display returns to its usual width.
    view.updateTemperature(21.0);
    QCOMPARE(view.temperature_lcd->digitCount(), TemperatureConsoleView::TEMPERATURE_DIGITS);
    QCOMPARE(view.temperature_lcd->value(), 21.0);
}

// A reading beyond a box's range is shown at the nearest limit, and one with too many decimals is
// rounded to the box's precision.
void TestTemperatureConsoleView::readingOutsideBoxRangeShownAtBound() {
    TemperatureConsoleView view;
    // The setpoint box runs from -20 to 110, so 200 shows as 110 and -40 as -20.
    view.updateSetpoint(200.0);
    QCOMPARE(view.setpoint_box->value(), 110.0);
    view.updateSetpoint(-40.0);
    QCOMPARE(view.setpoint_box->value(), -20.0);
    // One decimal place: 0.26 becomes 0.3.
    view.updateMargin(0.26);
    QCOMPARE(view.margin_box->value(), 0.3);
    // The ramp time has no decimals and ends at 10000, so 2000.4 becomes 2000 and 20000 becomes
    // 10000.
    view.updateRampTime(2000.4);
    QCOMPARE(view.ramp_box->value(), 2000.0);
    view.updateRampTime(20000.0);
    QCOMPARE(view.ramp_box->value(), 10000.0);
}

void TestTemperatureConsoleView::readingsDoNotEchoAsEdits() {
    TemperatureConsoleView view;
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    // editingFinished marks an entry made by the user. If a reading raised it, the value just
    // received would look like a new edit.
    QSignalSpy setpoint(view.setpoint_box, &QAbstractSpinBox::editingFinished);
    QSignalSpy margin(view.margin_box, &QAbstractSpinBox::editingFinished);
    QSignalSpy ramp(view.ramp_box, &QAbstractSpinBox::editingFinished);
    view.updateSetpoint(30.0);
    view.updateMargin(1.0);
    view.updateRampTime(500.0);
    // Lets queued events run first, so that a delayed signal would be counted too.
    QCoreApplication::processEvents();
    QCOMPARE(setpoint.count() + margin.count() + ramp.count(), 0);
    // Shows that the reading did arrive, so the silence does not come from a box that ignored it.
    QCOMPARE(view.setpoint_box->value(), 30.0);
}

// The tip has three wordings: "Enable" before the first use, "Stop" while on, and "Start" once it
// has been switched off.
void TestTemperatureConsoleView::powerButtonTips() {
    TemperatureConsoleView view;
    QCOMPARE(view.power_button->toolTip(), QStringLiteral("Enable temperature control."));
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    // A real click emits clicked as well as toggled, unlike the setChecked call further down.
    QTest::mouseClick(view.power_button, Qt::LeftButton);
    QVERIFY(view.power_button->isChecked());
    QCOMPARE(view.power_button->toolTip(), QStringLiteral("Stop temperature control."));
    QCOMPARE(view.power_button->statusTip(), QStringLiteral("Stop temperature control."));
    QTest::mouseClick(view.power_button, Qt::LeftButton);
    QCOMPARE(view.power_button->toolTip(), QStringLiteral("Start temperature control."));

    // A check state changed some other way leaves the tip alone...
    view.power_button->setChecked(true);
    QCOMPARE(view.power_button->toolTip(), QStringLiteral("Start temperature control."));
    // ...but updatePowerButton sets both state and tip, and says so through toggled.
    QSignalSpy toggled(view.power_button, &QAbstractButton::toggled);
    // The button is on at this point, so false is a real change and gives exactly one toggled
    // signal.
    view.updatePowerButton(false);
    QVERIFY(!view.power_button->isChecked());
    QCOMPARE(toggled.count(), 1);
    QCOMPARE(view.power_button->toolTip(), QStringLiteral("Start temperature control."));
    view.updatePowerButton(true);
    QCOMPARE(view.power_button->statusTip(), QStringLiteral("Stop temperature control."));
}

void TestTemperatureConsoleView::fanToggleShowsFanView() {
    TemperatureConsoleView view;
    // Nothing inside a hidden window counts as visible, so the view is shown first to give the
    // checks below a meaning.
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QVERIFY(!view.fan_rpm_lcd->isVisible());
    QVERIFY(!view.fan_rpm_unit_label->isVisible());
    QCOMPARE(view.fan_toggle_button->toolTip(), QStringLiteral("Show fan view."));
    // The height without the fan row, to prove that the row takes up layout space once it is
    // shown.
    const int compactHeight = view.sizeHint().height();
    QTest::mouseClick(view.fan_toggle_button, Qt::LeftButton);
    QVERIFY(view.fan_rpm_lcd->isVisible());
    QVERIFY(view.fan_rpm_unit_label->isVisible());
    QCOMPARE(view.fan_rpm_unit_label->text(), QStringLiteral("RPM"));
    QCOMPARE(view.fan_toggle_button->toolTip(), QStringLiteral("Hide fan view."));
    QCOMPARE(view.fan_toggle_button->statusTip(), QStringLiteral("Hide fan view."));
    // The view must ask for more room, otherwise the added row would be squeezed into the old
    // height.
    QVERIFY(view.sizeHint().height() > compactHeight);
    // The second click has to undo the first completely, in visibility as well as in wording.
    QTest::mouseClick(view.fan_toggle_button, Qt::LeftButton);
    QVERIFY(!view.fan_rpm_lcd->isVisible());
    QCOMPARE(view.fan_toggle_button->toolTip(), QStringLiteral("Show fan view."));
}

void TestTemperatureConsoleView::graphToggleTip() {
    TemperatureConsoleView view;
    QCOMPARE(view.graph_toggle_button->toolTip(), QStringLiteral("Show graph view."));
    // Here setChecked is enough to change the tip, so this one follows the check state, whoever
    // changed it. The power button's tip does not.
    view.graph_toggle_button->setChecked(true);
    QCOMPARE(view.graph_toggle_button->toolTip(), QStringLiteral("Hide graph view."));
    view.graph_toggle_button->setChecked(false);
    QCOMPARE(view.graph_toggle_button->statusTip(), QStringLiteral("Show graph view."));
}

void TestTemperatureConsoleView::disablingControlsKeepsToggles() {
    TemperatureConsoleView view;
    // Covers the boxes and the power button only. The two toggles just show or hide parts of the
    // window, so they stay usable while the controls are off.
    view.enableControls(false);
    QVERIFY(!view.setpoint_box->isEnabled());
    QVERIFY(!view.margin_box->isEnabled());
    QVERIFY(!view.ramp_box->isEnabled());
    QVERIFY(!view.power_button->isEnabled());
    QVERIFY(view.fan_toggle_button->isEnabled());
    QVERIFY(view.graph_toggle_button->isEnabled());
    // Checks the way back too, as a view that stayed disabled would satisfy everything above.
    view.enableControls(true);
    QVERIFY(view.setpoint_box->isEnabled());
    QVERIFY(view.power_button->isEnabled());
}

void TestTemperatureConsoleView::boxesCountOnlyFinishedEdits() {
    TemperatureConsoleView view;
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    // The spies are attached after the view is shown, so only signals from the typing below are
    // counted.
    QSignalSpy changed(view.ramp_box, &QDoubleSpinBox::valueChanged);
    QSignalSpy finished(view.ramp_box, &QAbstractSpinBox::editingFinished);
    // Kept to make sure that neither typing nor the new value changes the width of the box.
    const int width = view.ramp_box->width();
    view.ramp_box->setFocus();
    // With everything selected, the first key replaces the old number.
    view.ramp_box->selectAll();
    QTest::keyClicks(view.ramp_box, "150");
    // With keyboard tracking on, the digits would report 1, 15 and 150 in turn; a half-typed
    // number must not be announced.
    QCOMPARE(changed.count(), 0);
    QTest::keyClick(view.ramp_box, Qt::Key_Return);
    QCOMPARE(view.ramp_box->value(), 150.0);
    QCOMPARE(changed.count(), 1);
    // At least one, because it does not matter here whether Return reports the end of editing more
    // than once.
    QVERIFY(finished.count() >= 1);
    QCOMPARE(view.ramp_box->width(), width);
}

void TestTemperatureConsoleView::reportsItsClassName() {
    TemperatureConsoleView view;
    // Style sheets pick widgets by this name, and a subclass without Q_OBJECT would report the
    // name of its base class.
    QCOMPARE(QString(view.metaObject()->className()), QStringLiteral("TemperatureConsoleView"));
    QVERIFY(view.isFlat());
    QVERIFY(view.title().isEmpty());
    // The usual widths, 6 cells for the temperature and 5 for the fan, which longer readings
    // exceed for a while.
    QCOMPARE(view.temperature_lcd->digitCount(), 6);
    QCOMPARE(view.fan_rpm_lcd->digitCount(), 5);
}

void TestTemperatureConsoleView::toggleFocusIsNotHover_data() {
    QTest::addColumn<QString>("theme");
    QTest::newRow("dark") << "dark";
    QTest::newRow("light") << "light";
}

// Takes pictures of the fan toggle at rest, hovered, focused, and focused while checked, then
// compares them. Between shots, only the state under study may differ, so the mouse and the focus
// are moved one at a time.
void TestTemperatureConsoleView::toggleFocusIsNotHover() {
    QFETCH(QString, theme);
    auto *app = qobject_cast<QApplication *>(QCoreApplication::instance());
    theme == QLatin1String("dark") ? apply_dark_theme(*app) : apply_light_theme(*app);
    // A failed check returns from the function at once, and the guard restores the dark theme even
    // then.
    const auto restoreTheme = qScopeGuard([app] { apply_dark_theme(*app); });
    TemperatureConsoleView view;
    view.updateTheme(theme);
    view.show();
    // Widgets get keyboard focus only in the active window, so the view is activated and waited
    // for before anything is focused.
    QApplication::setActiveWindow(&view);
    QVERIFY(QTest::qWaitForWindowActive(&view));
    QToolButton *toggle = view.fan_toggle_button;
    // The toggles are transparent: the console behind them is part of their look.
    const auto shot = [&] {
        return view.grab(QRect(toggle->mapTo(&view, QPoint()), toggle->size())).toImage();
    };

    // Focus and mouse are both parked on the power button, which leaves the toggle in its resting
    // state for the first picture.
    view.power_button->setFocus();
    QTRY_VERIFY(view.power_button->hasFocus());
    QTest::mouseMove(view.power_button);
    const QImage plain = shot();
    QTest::mouseMove(toggle);
    // The hover state follows the mouse event, so wait until it has arrived before taking the
    // picture.
    QTRY_VERIFY(toggle->underMouse());
    const QImage hovered = shot();
    // Take the mouse away again, or the focused picture would contain the hover look as well.
    QTest::mouseMove(view.power_button);
    QTRY_VERIFY(!toggle->underMouse());
    // The toggles take focus from the keyboard only, after the power button.
    QTest::keyClick(view.power_button, Qt::Key_Tab);
    QTRY_VERIFY(toggle->hasFocus());
    const QImage focused = shot();

    // Confirms that hover is visible at all; without it, the comparison of focus with hover would
    // say little.
    QVERIFY(hovered != plain);
    QVERIFY2(focused != plain, "keyboard focus does not show");
    QVERIFY2(focused != hovered, "keyboard focus looks like hover");
    // A ring in the highlight colour along the top edge, which neither other state draws.
    const QColor highlight = QApplication::palette().color(QPalette::Highlight);
    // The middle of the topmost pixel row, away from the corners, where a rounded ring might leave
    // gaps.
    const QPoint top(plain.width() / 2, 0);
    QCOMPARE(focused.pixelColor(top), highlight);
    QVERIFY(plain.pixelColor(top) != highlight);
    QVERIFY(hovered.pixelColor(top) != highlight);

    // With focus, the checked state still shows.
    toggle->setChecked(true);
    QTRY_VERIFY(toggle->hasFocus());
    const QImage focusedChecked = shot();
    QVERIFY2(focusedChecked != focused, "checked and unchecked look alike while focused");
    // The ring must remain when the toggle is checked, so both states can be read together.
    QCOMPARE(focusedChecked.pixelColor(top), highlight);
}

// Creates the application object that the tests fetch through instance, then runs the slots.
QTEST_MAIN(TestTemperatureConsoleView)
#include "tst_TemperatureConsoleView.moc"
