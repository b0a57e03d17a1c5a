#include "views/TemperatureConsoleView.h"

#include "HalvexWidgets/BoundedDoubleSpinBox.h"
#include "HalvexWidgets/OutputLCD.h"
#include "HalvexWidgets/RGIconToggleButton.h"
#include "HalvexWidgets/WidgetUtilities.h"
#include "IconFont/IconFont.h"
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
    button->setIcon(IconFont::icon(glyph));
    return button;
}

QLabel *glyphLabel(QWidget *parent) {
    auto *label = new QLabel(parent);
    label->setFixedSize(TemperatureConsoleView::GLYPH_SIZE, TemperatureConsoleView::GLYPH_SIZE);
    return label;
}

// A reading longer than the display would lose its leading characters (the minus sign first),
// so the display grows to fit it and returns to its usual width afterwards.
void showOnDisplay(OutputLCD *lcd, const QString &text, int usualDigits) {
    const int digits = std::max(usualDigits, static_cast<int>(text.size()));
    if (lcd->digitCount() != digits)
        lcd->setDigitCount(digits);
    lcd->display(text);
}

}  // namespace

TemperatureConsoleView::TemperatureConsoleView(QWidget *parent) : QGroupBox(parent) {
    setFlat(true);
    _initUI();
    _drawStatus();
    _drawFault();
    connect(power_button, &QAbstractButton::clicked, this, &TemperatureConsoleView::togglePowerIcon);
    connect(graph_toggle_button, &QAbstractButton::toggled, this,
            &TemperatureConsoleView::toggleGraphButtonTip);
    connect(fan_toggle_button, &QAbstractButton::toggled, this, &TemperatureConsoleView::toggleFanView);
}

void TemperatureConsoleView::_initUI() {
    temperature_box = new QGroupBox(this);
    auto *outer = new QGridLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(temperature_box, 0, 0);
    outer->setColumnStretch(0, 1);

    temp_controls_widget = new QWidget(temperature_box);
    setpoint_label = new QLabel(tr("Setpoint:"), temp_controls_widget);
    setpoint_box = settingBox(
        {.minimum = -20, .maximum = 110, .singleStep = 1, .decimals = 1, .value = 25, .suffix = " °C"},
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

    auto *grid = new QGridLayout(temperature_box);
    grid->addWidget(status_widget, 0, 2, Qt::AlignHCenter);
    grid->addWidget(toggle_buttons_widget, 0, 4, Qt::AlignRight | Qt::AlignTop);
    grid->addWidget(temp_controls_widget, 1, 0, 2, 2, Qt::AlignLeft | Qt::AlignVCenter);
    grid->addWidget(temperature_lcd, 1, 2, 2, 1, Qt::AlignHCenter);
    grid->addWidget(temp_unit_label, 1, 3, 2, 1, Qt::AlignLeft | Qt::AlignVCenter);
    grid->addWidget(power_button, 1, 4, 2, 1, Qt::AlignRight);
    grid->addWidget(fan_rpm_lcd, 3, 2, Qt::AlignHCenter);
    grid->addWidget(fan_rpm_unit_label, 3, 3, Qt::AlignLeft | Qt::AlignVCenter);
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

void TemperatureConsoleView::enableControls(bool enable) {
    setpoint_box->setEnabled(enable);
    margin_box->setEnabled(enable);
    ramp_box->setEnabled(enable);
    power_button->setEnabled(enable);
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
    showOnDisplay(temperature_lcd, QString::number(temperature, 'f', 2), TEMPERATURE_DIGITS);
}

void TemperatureConsoleView::updateFanSpeed(int fan_speed) {
    showOnDisplay(fan_rpm_lcd, QString::number(fan_speed), FAN_DIGITS);
}

void TemperatureConsoleView::updatePowerButton(bool enabled) {
    power_button->setChecked(enabled);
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
    m_fault = fault;
    _drawFault();
}

void TemperatureConsoleView::updateTheme(const QString &theme) {
    m_theme = theme;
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
    updateGeometry();
}

void TemperatureConsoleView::toggleGraphButtonTip(bool checked) {
    set_hover_tips(checked ? tr("Hide graph view.") : tr("Show graph view."), graph_toggle_button);
}

void TemperatureConsoleView::_drawStatus() {
    const QColor dim(Defaults::DRIVER_DISABLED_COLOUR.value(m_theme));
    const QSize size(GLYPH_SIZE, GLYPH_SIZE);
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
}
