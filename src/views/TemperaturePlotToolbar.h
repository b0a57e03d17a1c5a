#pragma once

#include <QString>
#include <QToolBar>

#include <functional>

class AutoSizeControlButton;
class CheckableControlButton;
class SaveProgressDialog;

// The plot's controls beside the graph: pause plotting, grid, save data, clear data. The control
// presenter connects the buttons and calls the dialogs.
class TemperaturePlotToolbar : public QToolBar {
    Q_OBJECT
  public:
    static constexpr int BUTTON_SIZE = 43;
    // The filters of the plot-data save dialog, comma-delimited first.
    static const QString DATA_FILTERS;

    explicit TemperaturePlotToolbar(QWidget *parent = nullptr);

    CheckableControlButton *plotting_button;
    CheckableControlButton *grid_button;
    AutoSizeControlButton *save_button;
    AutoSizeControlButton *clear_button;
    // Checked while the plot keeps the live reading in sight; checking it brings the reading back.
    CheckableControlButton *follow_button;

    // Yes/No question, No by default; true only for Yes.
    bool showConfirmDeleteDialog(const QString &title, const QString &text);
    // The chosen path with the chosen filter's extension when none was typed; empty when cancelled.
    QString showSaveDataDialog(const QString &starting_dir);
    // A window-modal progress dialog for a data save, updated from `permille` (0 to 1000) ten times
    // a second; `cancel` runs when the user cancels. Deletes itself once closed.
    SaveProgressDialog *showSaveProgress(const QString &path, std::function<int()> permille,
                                         std::function<void()> cancel);
    // As showSaveDataDialog, offering the image formats only.
    QString showExportImageDialog(const QString &starting_dir);

  public slots:
    void updateTheme();
    void togglePlottingIcon(bool checked);
    void toggleFollowTip(bool checked);
};
