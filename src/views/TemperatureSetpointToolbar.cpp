/*
 * Builds a vertical bar of five equally sized buttons and keeps their hover tips and icons in step
 * with the checked states and the palette. The constructor wires the two checkable buttons to the
 * slots that word their tips, and calls those slots once itself to set the first tips. A theme
 * change has to reach updateTheme, which draws the icons again. The dialog methods return what
 * GraphDialogs gives them; reading, writing or clearing a program is left to the caller.
 */
#include "views/TemperatureSetpointToolbar.h"

#include "HalvexWidgets/AutoSizeControlButton.h"
#include "HalvexWidgets/CheckableControlButton.h"
#include "HalvexWidgets/WidgetUtilities.h"
#include "IconFont/IconFont.h"
#include "views/GraphDialogs.h"

#include <QApplication>
#include <QPalette>

namespace {
// Shared by the constructor and updateTheme, so a theme change draws the same icons again in the
// new colour.
const QString CLEAR_ICON = QStringLiteral("mdi6.vector-polyline-remove");
const QString SAVE_ICON = QStringLiteral("mdi6.content-save-outline");
const QString LOAD_ICON = QStringLiteral("mdi6.folder-open-outline");

// Reads the palette on each call instead of keeping a colour, so updateTheme gets the one in force
// at that moment.
QColor iconColour() {
    return QApplication::palette().color(QPalette::ButtonText);
}
}  // namespace

// Both file dialogs use this filter, so a program saved as .json is listed again when loading.
const QString TemperatureSetpointToolbar::PROGRAM_FILTER = QStringLiteral("JSON (*.json)");

TemperatureSetpointToolbar::TemperatureSetpointToolbar(QWidget *parent) : QToolBar(parent) {
    setOrientation(Qt::Vertical);
    setIconSize(QSize(BUTTON_SIZE, BUTTON_SIZE));
    // PreventContextMenu also stops the request from being passed to the parent, where a main
    // window would offer its menu for hiding tool bars.
    setContextMenuPolicy(Qt::PreventContextMenu);

    setpoint_button = new CheckableControlButton(QStringLiteral("mdi6.vector-polyline"),
                                                 QStringLiteral("mdi6.vector-polyline-edit"), this);
    clear_setpoints_button = new AutoSizeControlButton(IconFont::icon(CLEAR_ICON, iconColour()), QString(),
                                                       BUTTON_SIZE, BUTTON_SIZE, this);
    save_setpoints_button = new AutoSizeControlButton(IconFont::icon(SAVE_ICON, iconColour()), QString(),
                                                      BUTTON_SIZE, BUTTON_SIZE, this);
    load_setpoints_button = new AutoSizeControlButton(IconFont::icon(LOAD_ICON, iconColour()), QString(),
                                                      BUTTON_SIZE, BUTTON_SIZE, this);
    play_pause_button =
        new CheckableControlButton(QStringLiteral("ph.play-fill"), QStringLiteral("ph.stop-fill"), this);
    // The casts give the list one element type, since the buttons are of two classes. The order
    // here is the order from top to bottom.
    for (QToolButton *button :
         {static_cast<QToolButton *>(setpoint_button), static_cast<QToolButton *>(clear_setpoints_button),
          static_cast<QToolButton *>(save_setpoints_button),
          static_cast<QToolButton *>(load_setpoints_button), static_cast<QToolButton *>(play_pause_button)}) {
        button->setFixedSize(BUTTON_SIZE, BUTTON_SIZE);
        addWidget(button);
    }

    // toggled is emitted for setChecked as well as for clicks, so the tips also follow a state set
    // by code.
    connect(setpoint_button, &QAbstractButton::toggled, this,
            &TemperatureSetpointToolbar::toggleSetpointIcon);
    connect(play_pause_button, &QAbstractButton::toggled, this,
            &TemperatureSetpointToolbar::togglePlayPauseIcon);
    // The buttons start unchecked and toggled reports changes only, so without these calls neither
    // would have a tip until first toggled.
    toggleSetpointIcon(false);
    togglePlayPauseIcon(false);
    set_hover_tips(tr("Clear all temperature setpoints from the graph."), clear_setpoints_button);
    set_hover_tips(tr("Save the setpoint program to file."), save_setpoints_button);
    set_hover_tips(tr("Load a setpoint program from file."), load_setpoints_button);
    // Only the play button starts disabled; the other four can be used at once.
    enableControls(false);
}

void TemperatureSetpointToolbar::enableControls(bool enable) {
    play_pause_button->setEnabled(enable);
}

// Changes the tip and not the icon. The tip tells what the next click will do, so a checked button
// offers to stop.
void TemperatureSetpointToolbar::toggleSetpointIcon(bool checked) {
    set_hover_tips(checked ? tr("Stop adding temperature setpoints to the graph.")
                           : tr("Start adding temperature setpoints to the graph."),
                   setpoint_button);
}

void TemperatureSetpointToolbar::togglePlayPauseIcon(bool checked) {
    set_hover_tips(checked ? tr("Stop playing the programmed temperature setpoints.")
                           : tr("Start playing the programmed temperature setpoints."),
                   play_pause_button);
}

void TemperatureSetpointToolbar::updateTheme() {
    const QColor colour = iconColour();
    colour_toolbar_extension(this, colour);
    clear_setpoints_button->setIcon(IconFont::icon(CLEAR_ICON, colour));
    save_setpoints_button->setIcon(IconFont::icon(SAVE_ICON, colour));
    load_setpoints_button->setIcon(IconFont::icon(LOAD_ICON, colour));
    // Passing the present state keeps a checked button on its checked icon through a theme change.
    setpoint_button->changeIcon(setpoint_button->isChecked());
    play_pause_button->changeIcon(play_pause_button->isChecked());
}

bool TemperatureSetpointToolbar::showConfirmDeleteDialog(const QString &title, const QString &text) {
    return GraphDialogs::confirm(this, title, text);
}

QString TemperatureSetpointToolbar::showSaveSetpointsDialog(const QString &starting_dir) {
    return GraphDialogs::saveFile(this, tr("Save Setpoint Program"), starting_dir, PROGRAM_FILTER);
}

QString TemperatureSetpointToolbar::showLoadSetpointsDialog(const QString &starting_dir) {
    return GraphDialogs::openFile(this, tr("Load Setpoint Program"), starting_dir, PROGRAM_FILTER);
}
