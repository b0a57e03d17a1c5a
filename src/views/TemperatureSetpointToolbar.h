#pragma once

#include <QString>
#include <QToolBar>

class AutoSizeControlButton;
class CheckableControlButton;

// The setpoint program's controls beside the graph: setpoint mode, clear, save, load, play and
// stop. The control presenter connects the buttons and calls the dialogs.
class TemperatureSetpointToolbar : public QToolBar {
    Q_OBJECT
  public:
    static constexpr int BUTTON_SIZE = 43;
    static const QString PROGRAM_FILTER;

    explicit TemperatureSetpointToolbar(QWidget *parent = nullptr);

    CheckableControlButton *setpoint_button;
    AutoSizeControlButton *clear_setpoints_button;
    AutoSizeControlButton *save_setpoints_button;
    AutoSizeControlButton *load_setpoints_button;
    CheckableControlButton *play_pause_button;

    bool showConfirmDeleteDialog(const QString &title, const QString &text);
    QString showSaveSetpointsDialog(const QString &starting_dir);
    QString showLoadSetpointsDialog(const QString &starting_dir);

  public slots:
    // Playing needs a stage: only the play button follows the connection.
    void enableControls(bool enable);
    void updateTheme();
    void toggleSetpointIcon(bool checked);
    void togglePlayPauseIcon(bool checked);
};
