/*
 * Builds the console's widgets and turns device values into what they show. The constructor
 * creates the widgets, paints the glyphs and then connects the signals; after that, values come in
 * through the update methods. Status, fault and theme are kept as members, because the glyphs are
 * pixmaps with their colour painted in and must be drawn again from all of them when one changes.
 * In the other direction, clamped entries and a power click during a fault leave as sentences
 * through message_signal, and bannerChanged reports a change of height.
 */
#include "views/TemperatureConsoleView.h"

#include "HalvexWidgets/BoundedDoubleSpinBox.h"
#include "HalvexWidgets/OutputLCD.h"
#include "HalvexWidgets/RGIconToggleButton.h"
#include "HalvexWidgets/WidgetUtilities.h"
#include "IconFont/IconFont.h"
#include "models/SetpointProgram.h"
#include "util/Defaults.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPalette>
#include <QToolButton>

#include <algorithm>

namespace {

BoundedDoubleSpinBox *settingBox(const DoubleSpinBoxOptions &options, QWidget *parent) {
    auto *box = new BoundedDoubleSpinBox(options, parent);
    // With tracking off, a typed number is reported when the entry is finished, not at each key,
    // so typing 40 does not pass through 4 as a setpoint on the way.
    box->setKeyboardTracking(false);
    box->setFixedWidth(50);
    box->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return box;
}

QToolButton *toggleButton(const QString &glyph, QWidget *parent) {
    auto *button = new QToolButton(parent);
    button->setCheckable(true);
    button->setChecked(false);
    button->setAutoRaise(true);
    // No colour is given here; updateTheme replaces the icon with one in the palette's button text
    // colour.
    button->setIcon(IconFont::icon(glyph));
    return button;
}

QLabel *glyphLabel(QWidget *parent) {
    auto *label = new QLabel(parent);
    // The label has the same size as the pixmaps drawn into it, so redrawing a glyph in another
    // colour does not move its neighbours.
    label->setFixedSize(TemperatureConsoleView::GLYPH_SIZE, TemperatureConsoleView::GLYPH_SIZE);
    return label;
}

// A reading longer than the display would lose its leading characters (the minus sign first),
// so the display grows to fit it and returns to its usual width afterwards.
void showOnDisplay(OutputLCD *lcd, const QString &text, int usualDigits) {
    // The count includes the sign and the decimal point. For the temperature's usual 6, "-105.25"
    // has 7 characters and widens the display to 7, and a following "25.00" brings it back to 6.
    const int digits = std::max(usualDigits, static_cast<int>(text.size()));
    if (lcd->digitCount() != digits)
        lcd->setDigitCount(digits);
    lcd->display(text);
}

}  // namespace

TemperatureConsoleView::TemperatureConsoleView(QWidget *parent) : QGroupBox(parent) {
    setFlat(true);
    // This must come first: the two draw calls and the connections below use the widgets it
    // creates.
    _initUI();
    _drawStatus();
    _drawFault();
    // The power button is connected by clicked, which setChecked does not emit. A state set by
    // updatePowerButton therefore raises no refusal message, and that method has to refresh the
    // tip itself. The fan and graph buttons use toggled, so their tips and the fan display follow
    // a change made in code too.
    connect(power_button, &QAbstractButton::clicked, this, &TemperatureConsoleView::togglePowerIcon);
    connect(graph_toggle_button, &QAbstractButton::toggled, this,
            &TemperatureConsoleView::toggleGraphButtonTip);
    connect(fan_toggle_button, &QAbstractButton::toggled, this, &TemperatureConsoleView::toggleFanView);
    connect(power_button, &QAbstractButton::clicked, this, &TemperatureConsoleView::_explainPowerRefusal);
    for (BoundedDoubleSpinBox *box : {setpoint_box, margin_box, ramp_box}) {
        // The lambda captures the box because the signal carries just the bound, and
        // _announceClamp needs the box to choose the wording, unit and decimals.
        connect(box, &BoundedDoubleSpinBox::valueClamped, this,
                [this, box](double bound) { _announceClamp(box, bound); });
    }
}

void TemperatureConsoleView::_initUI() {
    temperature_box = new QGroupBox(this);
    auto *outer = new QGridLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(temperature_box, 0, 0);
    outer->setColumnStretch(0, 1);

    // The banner lies below temperature_box in the outer layout, not inside its grid, so showing
    // it adds a row under the controls and leaves their arrangement alone.
    fault_banner = new QLabel(this);
    fault_banner->setObjectName(QStringLiteral("fault_banner"));
    fault_banner->setTextFormat(Qt::PlainText);
    fault_banner->setWordWrap(true);
    fault_banner->setContentsMargins(8, 4, 8, 4);
    fault_banner->setVisible(false);
    outer->addWidget(fault_banner, 1, 0);

    temp_controls_widget = new QWidget(temperature_box);
    setpoint_label = new QLabel(tr("Setpoint:"), temp_controls_widget);
    // The limits come from SetpointProgram, so a setpoint entered by hand has the same range as
    // that class defines for programs.
    setpoint_box = settingBox({.minimum = SetpointProgram::MIN_TEMPERATURE,
                               .maximum = SetpointProgram::MAX_TEMPERATURE,
                               .singleStep = 1,
                               .decimals = 1,
                               .value = 25,
                               .suffix = " °C"},
                              temp_controls_widget);
    margin_label = new QLabel(tr("Margin:"), temp_controls_widget);
    margin_box = settingBox(
        {.minimum = 0, .maximum = 5, .singleStep = 0.1, .decimals = 1, .value = 0.5, .suffix = " °C"},
        temp_controls_widget);
    ramp_label = new QLabel(tr("Ramp Time:"), temp_controls_widget);
    ramp_box = settingBox(
        {.minimum = 0, .maximum = 10000, .singleStep = 100, .decimals = 0, .value = 2000, .suffix = " ms"},
        temp_controls_widget);
    auto *controls = new QGridLayout(temp_controls_widget);
    controls->setContentsMargins(0, 0, 0, 0);
    controls->setHorizontalSpacing(6);
    controls->setVerticalSpacing(2);
    controls->addWidget(setpoint_label, 0, 0);
    controls->addWidget(setpoint_box, 0, 1);
    controls->addWidget(margin_label, 1, 0);
    controls->addWidget(margin_box, 1, 1);
    controls->addWidget(ramp_label, 2, 0);
    controls->addWidget(ramp_box, 2, 1);
    temp_controls_widget->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Maximum);

    temperature_lcd = new OutputLCD(QStringLiteral("--.---"), TEMPERATURE_DIGITS, temperature_box);
    temp_unit_label = new QLabel(QStringLiteral("°C"), temperature_box);
    temp_unit_label->setStyleSheet(QStringLiteral("font-size: 40pt;"));

    fan_rpm_lcd = new OutputLCD(QStringLiteral("--.---"), FAN_DIGITS, temperature_box);
    fan_rpm_lcd->setMinimumWidth(140);
    fan_rpm_lcd->setMinimumHeight(44);
    // Hidden at first to match the unchecked fan button; toggleFanView shows the display and its
    // unit together.
    fan_rpm_lcd->setVisible(false);
    fan_rpm_unit_label = new QLabel(tr("RPM"), temperature_box);
    fan_rpm_unit_label->setStyleSheet(QStringLiteral("font-size: 14pt;"));
    fan_rpm_unit_label->setVisible(false);

    power_button = new RGIconToggleButton(QStringLiteral("mdi6.power"), std::nullopt, 1.0, temperature_box);

    status_widget = new QWidget(temperature_box);
    cooling_icon = glyphLabel(status_widget);
    heating_icon = glyphLabel(status_widget);
    reached_icon = glyphLabel(status_widget);
    fault_icon = glyphLabel(status_widget);
    auto *statusLayout = new QHBoxLayout(status_widget);
    statusLayout->setContentsMargins(0, 0, 0, 0);
    statusLayout->setSpacing(6);
    statusLayout->addStretch();
    statusLayout->addWidget(cooling_icon);
    statusLayout->addWidget(heating_icon);
    statusLayout->addWidget(reached_icon);
    statusLayout->addWidget(fault_icon);
    statusLayout->addStretch();

    toggle_buttons_widget = new QWidget(temperature_box);
    fan_toggle_button = toggleButton(QStringLiteral("mdi6.fan"), toggle_buttons_widget);
    graph_toggle_button = toggleButton(QStringLiteral("mdi6.chart-line"), toggle_buttons_widget);
    auto *toggleLayout = new QHBoxLayout(toggle_buttons_widget);
    toggleLayout->setContentsMargins(0, 0, 0, 0);
    toggleLayout->setSpacing(2);
    toggleLayout->addWidget(fan_toggle_button);
    toggleLayout->addWidget(graph_toggle_button);

    // Row 0 holds the glyphs and toggles, rows 1 and 2 are spanned by the boxes, the temperature
    // and the power button, and row 3 holds the fan reading. Hiding the fan widgets thus empties a
    // row of its own.
    auto *grid = new QGridLayout(temperature_box);
    grid->addWidget(status_widget, 0, 2, Qt::AlignHCenter);
    grid->addWidget(toggle_buttons_widget, 0, 4, Qt::AlignRight | Qt::AlignTop);
    grid->addWidget(temp_controls_widget, 1, 0, 2, 2, Qt::AlignLeft | Qt::AlignVCenter);
    grid->addWidget(temperature_lcd, 1, 2, 2, 1, Qt::AlignHCenter);
    grid->addWidget(temp_unit_label, 1, 3, 2, 1, Qt::AlignLeft | Qt::AlignVCenter);
    grid->addWidget(power_button, 1, 4, 2, 1, Qt::AlignRight);
    grid->addWidget(fan_rpm_lcd, 3, 2, Qt::AlignHCenter);
    grid->addWidget(fan_rpm_unit_label, 3, 3, Qt::AlignLeft | Qt::AlignVCenter);
    // Columns 1 and 4 share spare width equally while the reading and its unit keep their natural
    // size. Naming std::pair in the first element gives the list its type; the plain braces after
    // it could not be deduced alone.
    for (const auto &[column, stretch] : {std::pair{0, 0}, {1, 1}, {2, 0}, {3, 0}, {4, 1}})
        grid->setColumnStretch(column, stretch);
    for (const auto &[row, stretch] : {std::pair{0, 0}, {1, 1}, {2, 1}, {3, 0}})
        grid->setRowStretch(row, stretch);
    grid->setVerticalSpacing(0);

    set_hover_tips(tr("Set the temperature setpoint."), setpoint_label, setpoint_box);
    set_hover_tips(tr("Set the threshold for the temperature setpoint to be considered reached."),
                   margin_label, margin_box);
    set_hover_tips(tr("Set the PWM ramp time in milliseconds for the peltier to reach full power when "
                      "it changes direction."),
                   ramp_label, ramp_box);
    set_hover_tips(tr("Enable temperature control."), power_button);
    set_hover_tips(tr("Show fan view."), fan_toggle_button);
    set_hover_tips(tr("Show graph view."), graph_toggle_button);
}

// The fan and graph buttons are left out on purpose of this switch: they change just what is
// displayed, so they stay usable without a connection.
void TemperatureConsoleView::enableControls(bool enable) {
    setpoint_box->setEnabled(enable);
    margin_box->setEnabled(enable);
    ramp_box->setEnabled(enable);
    power_button->setEnabled(enable);
    // A reading from a connection that has ended is greyed, so it is not taken for a live one;
    // the next reading lights the display again.
    if (!enable) {
        temperature_lcd->setEnabled(false);
        fan_rpm_lcd->setEnabled(false);
    }
}

void TemperatureConsoleView::updateSetpoint(double setpoint) {
    setpoint_box->setValue(setpoint);
}

void TemperatureConsoleView::updateMargin(double margin) {
    margin_box->setValue(margin);
}

void TemperatureConsoleView::updateRampTime(double ramp_time) {
    ramp_box->setValue(ramp_time);
}

void TemperatureConsoleView::updateTemperature(double temperature) {
    temperature_lcd->setEnabled(true);
    // Two decimals are kept even for whole values, so 25 is shown as "25.00" and the point does
    // not jump between readings.
    showOnDisplay(temperature_lcd, QString::number(temperature, 'f', 2), TEMPERATURE_DIGITS);
}

void TemperatureConsoleView::updateFanSpeed(int fan_speed) {
    fan_rpm_lcd->setEnabled(true);
    showOnDisplay(fan_rpm_lcd, QString::number(fan_speed), FAN_DIGITS);
}

void TemperatureConsoleView::updatePowerButton(bool enabled) {
    power_button->setChecked(enabled);
    // setChecked does not emit clicked, so the tip is brought in line with the new state by hand.
    togglePowerIcon(enabled);
}

void TemperatureConsoleView::togglePowerIcon(bool checked) {
    set_hover_tips(checked ? tr("Stop temperature control.") : tr("Start temperature control."),
                   power_button);
}

void TemperatureConsoleView::updateStatus(int status) {
    m_status = status;
    _drawStatus();
}

void TemperatureConsoleView::updateFaultStatus(int fault) {
    // Every pass reports the fault; only a change touches the banner.
    if (fault == m_fault)
        return;
    // Stored before drawing, because _drawFault takes the glyph's colour from m_fault.
    m_fault = fault;
    _drawFault();
    const bool shown = fault != 0;
    if (shown) {
        fault_banner->setText(faultAdvice(fault));
        set_hover_tips(tr("The stage keeps its driver off until the fault is cleared."), power_button);
    } else {
        // With the fault gone, the tip again depends on whether the button is checked.
        togglePowerIcon(power_button->isChecked());
    }
    // True when the banner's state differs from the wanted one. Going from fault 0 to 2 shows it
    // and emits the signal; going from 2 to 3 changes the text alone. isHidden is used because
    // isVisible would also be false while the console itself is not on screen, and a banner
    // already switched on would then look like a change.
    if (fault_banner->isHidden() == shown) {
        fault_banner->setVisible(shown);
        // The new size hint is announced before the signal, so a receiver that resizes the window
        // can work from it.
        updateGeometry();
        emit bannerChanged(shown);
    }
}

// Joins the fault's name, what the stage has done and a remedy chosen by code. A code without a
// name in the table is called "Fault" and gets the default advice, so an unknown value still gives
// a complete text.
QString TemperatureConsoleView::faultAdvice(int fault) {
    const QString name = Defaults::FAULT_MESSAGES.value(fault, tr("Fault"));
    QString advice;
    switch (fault) {
        case 1:
            advice =
                tr("Switch the stage off and on at its power switch; if the fault comes back, "
                   "contact Halvex support.");
            break;
        case 2:
            advice =
                tr("Check that the fan turns freely and that its vents are not blocked, then switch "
                   "the stage off and on at its power switch.");
            break;
        case 3:
            advice =
                tr("Check the sensor cable of the stage, then switch the stage off and on at its "
                   "power switch.");
            break;
        case 4:
            advice =
                tr("Let the stage cool down and check that the fan and vents are clear, then switch "
                   "the stage off and on at its power switch.");
            break;
        default:
            advice =
                tr("Switch the stage off and on at its power switch; if the fault comes back, "
                   "contact Halvex support.");
            break;
    }
    // Both texts are passed in one arg call, so a "%2" inside the name would not be taken for the
    // place of the advice.
    return tr("%1 The stage has switched its driver off. %2").arg(name, advice);
}

void TemperatureConsoleView::_explainPowerRefusal(bool checked) {
    // checked is the state after the click, so switching off during a fault says nothing. The
    // method just reports; it leaves the button's state as it is.
    if (checked && m_fault != 0) {
        emit message_signal(tr("The stage will not switch on while it reports a fault (%1). See the "
                               "fault banner for what to do.")
                                .arg(Defaults::FAULT_MESSAGES.value(m_fault, tr("Fault"))));
    }
}

void TemperatureConsoleView::_announceClamp(BoundedDoubleSpinBox *box, double bound) {
    // The signal gives the limit that was applied, and comparing it with the box's maximum tells
    // which end it was. For the margin box, 5 counts as the maximum and is written "5.0", while 0
    // is below 5 and counts as the minimum.
    const bool maximum = bound >= box->maximum();
    const QString value = QString::number(bound, 'f', box->decimals());
    if (box == setpoint_box) {
        emit message_signal(maximum ? tr("Setpoint limited to %1 °C, the stage's maximum.").arg(value)
                                    : tr("Setpoint limited to %1 °C, the stage's minimum.").arg(value));
    } else if (box == margin_box) {
        emit message_signal(maximum ? tr("Margin limited to %1 °C, the stage's maximum.").arg(value)
                                    : tr("Margin limited to %1 °C, the stage's minimum.").arg(value));
    } else {
        emit message_signal(maximum ? tr("Ramp time limited to %1 ms, the stage's maximum.").arg(value)
                                    : tr("Ramp time limited to %1 ms, the stage's minimum.").arg(value));
    }
}

void TemperatureConsoleView::updateTheme(const QString &theme) {
    // Set before the draw calls below, which look their colours up by m_theme.
    m_theme = theme;
    // Read from the application palette, so the palette must hold the new theme before this method
    // is called.
    const QColor colour = QApplication::palette().color(QPalette::ButtonText);
    fan_toggle_button->setIcon(IconFont::icon(QStringLiteral("mdi6.fan"), colour));
    graph_toggle_button->setIcon(IconFont::icon(QStringLiteral("mdi6.chart-line"), colour));
    power_button->updateTheme(theme);
    _drawStatus();
    _drawFault();
}

void TemperatureConsoleView::toggleFanView(bool checked) {
    fan_rpm_lcd->setVisible(checked);
    fan_rpm_unit_label->setVisible(checked);
    set_hover_tips(checked ? tr("Hide fan view.") : tr("Show fan view."), fan_toggle_button);
    // The fan row changes the height the console asks for, so the surrounding layout is told to
    // measure it again.
    updateGeometry();
}

void TemperatureConsoleView::toggleGraphButtonTip(bool checked) {
    set_hover_tips(checked ? tr("Hide graph view.") : tr("Show graph view."), graph_toggle_button);
}

void TemperatureConsoleView::_drawStatus() {
    const QColor dim(Defaults::DRIVER_DISABLED_COLOUR.value(m_theme));
    const QSize size(GLYPH_SIZE, GLYPH_SIZE);
    // Lights a glyph when the status equals its number and dims it otherwise, so no more than one
    // is lit. Status 2 colours the fire and dims the snowflake and the check mark; the initial 0
    // dims all three.
    const auto colourFor = [&](int lit, const Defaults::ThemeColour &colour) {
        return m_status == lit ? QColor(colour.value(m_theme)) : dim;
    };
    cooling_icon->setPixmap(
        IconFont::pixmap(QStringLiteral("mdi6.snowflake"), size, colourFor(3, Defaults::COOLING_COLOUR)));
    heating_icon->setPixmap(
        IconFont::pixmap(QStringLiteral("mdi6.fire"), size, colourFor(2, Defaults::HEATING_COLOUR)));
    reached_icon->setPixmap(IconFont::pixmap(QStringLiteral("mdi6.check-circle"), size,
                                             colourFor(1, Defaults::TEMP_REACHED_COLOUR)));
}

void TemperatureConsoleView::_drawFault() {
    const QString colour = m_fault != 0 ? Defaults::FAULT_COLOUR.value(m_theme)
                                        : Defaults::DRIVER_DISABLED_COLOUR.value(m_theme);
    fault_icon->setPixmap(
        IconFont::pixmap(QStringLiteral("mdi6.alert"), QSize(GLYPH_SIZE, GLYPH_SIZE), QColor(colour)));
    // The banner takes the fault colour even while there is no fault. It is hidden then, and is
    // already styled when updateFaultStatus shows it.
    const QString banner = Defaults::FAULT_COLOUR.value(m_theme);
    fault_banner->setStyleSheet(
        // The theme sizes the console's own labels for the unit; the banner reads as body text.
        QStringLiteral("QLabel { color: %1; border: 2px solid %1; border-radius: 4px; font-weight: bold; "
                       "font-size: 10pt; }")
            .arg(banner));
}
