#pragma once

#include <QGroupBox>
#include <QString>

class BoundedDoubleSpinBox;
class OutputLCD;
class QLabel;
class QToolButton;
class QWidget;
class RGIconToggleButton;

// The temperature console: power button, setpoint/margin/ramp boxes, the temperature and fan
// read-outs, the driver status and fault glyphs, and the fan and graph toggles. It holds no
// device logic; the control presenter reads its boxes and feeds it readings.
class TemperatureConsoleView : public QGroupBox {
    Q_OBJECT
  public:
    explicit TemperatureConsoleView(QWidget *parent = nullptr);

    static constexpr int TEMPERATURE_DIGITS = 6;
    static constexpr int FAN_DIGITS = 5;
    static constexpr int GLYPH_SIZE = 16;

    QGroupBox *temperature_box;
    QWidget *temp_controls_widget;
    QWidget *status_widget;
    QWidget *toggle_buttons_widget;
    QLabel *setpoint_label;
    BoundedDoubleSpinBox *setpoint_box;
    QLabel *margin_label;
    BoundedDoubleSpinBox *margin_box;
    QLabel *ramp_label;
    BoundedDoubleSpinBox *ramp_box;
    OutputLCD *temperature_lcd;
    QLabel *temp_unit_label;
    OutputLCD *fan_rpm_lcd;
    QLabel *fan_rpm_unit_label;
    RGIconToggleButton *power_button;
    QToolButton *fan_toggle_button;
    QToolButton *graph_toggle_button;
    QLabel *cooling_icon;
    QLabel *heating_icon;
    QLabel *reached_icon;
    QLabel *fault_icon;
    // Names a latched fault and what to do about it; hidden while there is none.
    QLabel *fault_banner;

    QString theme() const { return m_theme; }
    int status() const { return m_status; }
    int fault() const { return m_fault; }

    void enableControls(bool enable);
    void updateSetpoint(double setpoint);
    void updateMargin(double margin);
    void updateRampTime(double ramp_time);
    void updateTemperature(double temperature);
    void updateFanSpeed(int fan_speed);
    void updatePowerButton(bool enabled);
    void togglePowerIcon(bool checked);
    void updateStatus(int status);
    void updateFaultStatus(int fault);
    void updateTheme(const QString &theme);
    void toggleFanView(bool checked);
    void toggleGraphButtonTip(bool checked);

    // The banner's text for a fault code: the fault and what the user can do.
    static QString faultAdvice(int fault);

  signals:
    // A sentence for the status bar: a setting the box pulled back to its limit, or why the power
    // will not stay on.
    void message_signal(const QString &text);
    // The fault banner was shown or hidden, so the console's height has changed.
    void bannerChanged(bool shown);

  private:
    void _announceClamp(BoundedDoubleSpinBox *box, double bound);
    void _explainPowerRefusal(bool checked);
    void _initUI();
    void _drawStatus();
    void _drawFault();

    QString m_theme = QStringLiteral("dark");
    int m_status = 0;
    int m_fault = 0;
};
