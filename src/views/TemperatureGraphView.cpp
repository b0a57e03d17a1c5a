#include "views/TemperatureGraphView.h"

#include "HalvexWidgets/CheckableControlButton.h"
#include "models/SetpointProgramDocument.h"
#include "views/SetpointTableView.h"
#include "views/TemperaturePlotToolbar.h"
#include "views/TemperaturePlotView.h"
#include "views/TemperatureSetpointToolbar.h"

#include <QAbstractButton>
#include <QAction>
#include <QDockWidget>

TemperatureGraphView::TemperatureGraphView(QWidget *parent) : QMainWindow(parent) {
    // A main window for its docking areas, shown as a plain child widget.
    setWindowFlags(Qt::Widget);
    plot_view = new TemperaturePlotView(this);
    plot_controls_view = new TemperaturePlotToolbar(this);
    setpoint_controls_view = new TemperatureSetpointToolbar(this);
    addToolBar(Qt::RightToolBarArea, plot_controls_view);
    // Side by side: one column of every button needs more height than the default window gives
    // the plot, and the last buttons (play among them) would sit in an overflow menu.
    addToolBarBreak(Qt::RightToolBarArea);
    addToolBar(Qt::RightToolBarArea, setpoint_controls_view);
    connect(plot_controls_view->follow_button, &QAbstractButton::toggled, plot_view,
            &TemperaturePlotView::setFollowing);
    connect(plot_view, &TemperaturePlotView::followingChanged, plot_controls_view->follow_button,
            &QAbstractButton::setChecked);
    setCentralWidget(plot_view);

    program_dock = new QDockWidget(tr("Program"), this);
    program_dock->setObjectName(QStringLiteral("program_dock"));
    program_dock->setFeatures(QDockWidget::NoDockWidgetFeatures);
    // Made in the dock: moved there from another parent, the whole table would be restyled.
    program_table_view = new SetpointTableView(program_dock);
    program_dock->setWidget(program_table_view);
    addDockWidget(Qt::RightDockWidgetArea, program_dock);
    program_dock->hide();

    undo_action = new QAction(tr("Undo"), this);
    undo_action->setShortcut(QKeySequence::Undo);
    undo_action->setStatusTip(tr("Undo the last change to the setpoint program."));
    redo_action = new QAction(tr("Redo"), this);
    // Ctrl+Shift+Z on every platform, as users of other editors expect.
    QList<QKeySequence> redoKeys{QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)};
    // The platform's own key too (Ctrl+Y elsewhere), once: the same key twice would be ambiguous.
    for (const QKeySequence &keys : QKeySequence::keyBindings(QKeySequence::Redo)) {
        if (!redoKeys.contains(keys))
            redoKeys.append(keys);
    }
    redo_action->setShortcuts(redoKeys);
    redo_action->setStatusTip(tr("Redo the last undone change to the setpoint program."));
    for (QAction *action : {undo_action, redo_action}) {
        action->setShortcutContext(Qt::WindowShortcut);
        addAction(action);
    }
    connect(undo_action, &QAction::triggered, this, [this] { programDocument()->undo(); });
    connect(redo_action, &QAction::triggered, this, [this] { programDocument()->redo(); });
    // The table and the markers are two views of one program.
    setProgramDocument(plot_view->programDocument());
    connect(setpoint_controls_view->setpoint_button, &QAbstractButton::toggled, this, [this](bool editing) {
        program_table_view->setEditable(editing);
        program_dock->setVisible(editing);
    });
    setExpanded(false);
    resize(sizeHint());
}

SetpointProgramDocument *TemperatureGraphView::programDocument() const {
    return plot_view->programDocument();
}

void TemperatureGraphView::setProgramDocument(SetpointProgramDocument *document) {
    if (SetpointProgramDocument *old = programDocument(); old != document)
        disconnect(old, nullptr, this, nullptr);
    // The table lets go of the old program first: the plot deletes the one it made for itself.
    program_table_view->setDocument(document);
    plot_view->setProgramDocument(document);
    connect(document, &SetpointProgramDocument::historyChanged, this,
            &TemperatureGraphView::_updateUndoActions, Qt::UniqueConnection);
    // A program that goes before the panel leaves it an empty one of its own; one the panel holds
    // goes with it.
    if (!isAncestorOf(qobject_cast<QWidget *>(document->parent())))
        connect(document, &QObject::destroyed, this, [this, document] {
            if (programDocument() == document)
                setProgramDocument(new SetpointProgramDocument(plot_view));
        });
    _updateUndoActions();
}

void TemperatureGraphView::_updateUndoActions() {
    undo_action->setEnabled(programDocument()->canUndo());
    redo_action->setEnabled(programDocument()->canRedo());
}

void TemperatureGraphView::setExpanded(bool expanded) {
    const int plotWidth = expanded ? EXPANDED_PLOT_WIDTH : COMPACT_PLOT_WIDTH;
    const int controlsWidth = expanded ? EXPANDED_CONTROLS_WIDTH : COMPACT_CONTROLS_WIDTH;
    plot_view->setMinimumSize(plotWidth, VIEW_HEIGHT);
    setMinimumSize(plotWidth + controlsWidth, VIEW_HEIGHT);
}

void TemperatureGraphView::updateTheme(const QString &theme) {
    plot_view->setPlotColours(theme);
    plot_controls_view->updateTheme();
    setpoint_controls_view->updateTheme();
}

void TemperatureGraphView::enableControls(bool enable) {
    setpoint_controls_view->enableControls(enable);
}

void TemperatureGraphView::updateTemperature(double temperature) {
    plot_view->updateTemperature(temperature);
}

bool TemperatureGraphView::clearPlot(ClearReason reason) {
    // A new recording starts in sight of its readings, also when there was nothing to clear.
    if (!plot_view->hasData()) {
        plot_view->setFollowing(true);
        return true;
    }
    QString question = tr("Do you want to clear the data?");
    if (reason == ClearReason::Connecting)
        question +=
            QStringLiteral("\n\n") + tr("No keeps the data, and the new readings follow them after a gap.");
    if (!plot_controls_view->showConfirmDeleteDialog(tr("Clear Data"), question))
        return false;
    plot_view->clearPlot();
    return true;
}

void TemperatureGraphView::clearSetpoints() {
    if (plot_view->getSetpoints().empty())
        return;
    if (setpoint_controls_view->showConfirmDeleteDialog(tr("Clear Setpoints"),
                                                        tr("Do you want to clear all setpoints?")))
        plot_view->clearSetpoints();
}

void TemperatureGraphView::exportPlotImage(const QString &path) {
    plot_view->exportPlotImage(path);
}

void TemperatureGraphView::updateProgramProgress(const ProgramPlayer::Progress &progress) {
    program_dock->show();
    program_table_view->updateProgress(progress);
    plot_view->setPlannedShift(progress.point, progress.held, progress.cycle);
}
