#pragma once

#include <QMainWindow>
#include <QString>

#include "models/ProgramPlayer.h"

class QAction;
class QDockWidget;
class SetpointProgramDocument;
class SetpointTableView;
class TemperaturePlotToolbar;
class TemperaturePlotView;
class TemperatureSetpointToolbar;

// The graph panel: the live plot with its setpoint editor, and the plot and setpoint toolbars
// docked in one column on its right. It passes readings and theme changes on and asks before data
// or setpoints are cleared.
class TemperatureGraphView : public QMainWindow {
    Q_OBJECT
  public:
    static constexpr int COMPACT_PLOT_WIDTH = 420;
    static constexpr int COMPACT_CONTROLS_WIDTH = 85;
    static constexpr int EXPANDED_PLOT_WIDTH = 560;
    static constexpr int EXPANDED_CONTROLS_WIDTH = 85;
    static constexpr int VIEW_HEIGHT = 280;

    explicit TemperatureGraphView(QWidget *parent = nullptr);

    TemperaturePlotView *plot_view;
    TemperaturePlotToolbar *plot_controls_view;
    TemperatureSetpointToolbar *setpoint_controls_view;
    // The program as a table, docked beside the plot while setpoints are edited or a program plays.
    QDockWidget *program_dock;
    SetpointTableView *program_table_view;
    // Undo and redo of the program's edits (Ctrl+Z, Ctrl+Shift+Z), anywhere in the window; off
    // while a program plays.
    QAction *undo_action;
    QAction *redo_action;

    // The program the markers and the table show: the plot's own until another is given.
    SetpointProgramDocument *programDocument() const;
    void setProgramDocument(SetpointProgramDocument *document);

    // Before a new connection the stage is connected whatever the answer, so the question says what
    // keeping the data means.
    enum class ClearReason { Asked, Connecting };

    // Writes the plot as shown; see TemperaturePlotView::exportPlotImage.
    void exportPlotImage(const QString &path);

  private:
    void _updateUndoActions();

  public slots:
    void setExpanded(bool expanded);
    // The application palette must already hold the theme: the toolbars take their glyph colour from it.
    void updateTheme(const QString &theme);
    void enableControls(bool enable);
    void updateTemperature(double temperature);
    // False only when the user declined; an empty plot is left alone without a question.
    bool clearPlot(ClearReason reason = ClearReason::Asked);
    void clearSetpoints();
    // Shows where a playing program stands.
    void updateProgramProgress(const ProgramPlayer::Progress &progress);
};
