/*
 * Builds the menu bar's menus with their shortcuts, status tips and starting states, and hands out
 * new icons when the theme changes. The constructor sets the public pointers once, and the order
 * of its blocks is the order of the menus on the bar. updateTheme later walks over the actions
 * that carry an icon and reads the application palette as it is at that moment, so a new palette
 * must be set before it is called.
 */
#include "views/MenuBarView.h"

#include "HalvexWidgets/DefaultIcons.h"
#include "IconFont/IconFont.h"

#include <QActionGroup>
#include <QApplication>
#include <QKeySequence>
#include <QPalette>

#include <utility>

namespace {

// Named once because the constructor and updateTheme must ask for the same glyph.
const QString CONNECT_ICON = QStringLiteral("mdi6.power-plug");

// The menu creates the action and owns it, so the pointers kept in MenuBar are never deleted by
// hand.
QAction *addMenuAction(QMenu *menu, const QString &text, const QString &statusTip) {
    QAction *action = menu->addAction(text);
    action->setStatusTip(statusTip);
    return action;
}

// Starts unchecked whatever a stored setting says; the real state has to be applied after
// construction.
QAction *addCheckable(QMenu *menu, const QString &text, const QString &statusTip) {
    QAction *action = addMenuAction(menu, text, statusTip);
    action->setCheckable(true);
    action->setChecked(false);
    return action;
}

}  // namespace

MenuBar::MenuBar(QWidget *parent) : QMenuBar(parent) {
    // PreventContextMenu swallows the right-click here. NoContextMenu would pass it on to the
    // parent window, which may have a menu of its own.
    setContextMenuPolicy(Qt::PreventContextMenu);
    const QColor colour = QApplication::palette().color(QPalette::ButtonText);
    // The bar starts with the "dark" form of the two-form icons; a program that starts in the
    // light theme needs a call to updateTheme.
    const QString filled = QStringLiteral("dark");

    file_menu = addMenu(tr("&File"));
    search_action = addMenuAction(file_menu, tr("&Search for Halvex Peltier Stages"),
                                  tr("Search for connected Halvex Peltier Stages."));
    search_action->setIcon(IconFont::icon(default_icons::SEARCH_ICON));
    connect_action = addMenuAction(file_menu, tr("Toggle &Connection to Device"),
                                   tr("Connect or disconnect from the selected device."));
    connect_action->setIcon(IconFont::icon(CONNECT_ICON));
    // Shortcuts must differ across all the menus: when two enabled actions share one in the same
    // window, Qt treats the key as ambiguous and triggers neither.
    search_action->setShortcut(QKeySequence(Qt::Key_F5));
    file_menu->addSeparator();
    save_data_action = addMenuAction(file_menu, tr("Save &Data..."), tr("Save the plotted data to a file."));
    save_data_action->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    export_image_action =
        addMenuAction(file_menu, tr("&Export Plot Image..."), tr("Save the plot as a PNG or SVG image."));
    export_image_action->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_E));
    recordings_action = addMenuAction(file_menu, tr("&Recordings..."),
                                      tr("Open, save or delete the recordings kept in the journal."));
    file_menu->addSeparator();
    // The letter after & must be unique within its menu. Export already has E in this one, so Exit
    // takes x.
    exit_action = addMenuAction(file_menu, tr("E&xit"), tr("Exit application"));
    exit_action->setIcon(IconFont::icon(default_icons::EXIT_ICON, colour));
    // The platform's standard quit keys rather than a fixed combination; a platform may define
    // none.
    exit_action->setShortcut(QKeySequence::Quit);

    view_menu = addMenu(tr("&View"));
    theme_action = addMenuAction(view_menu, tr("Toggle &Theme"), tr("Toggle between light and dark theme"));
    theme_action->setIcon(IconFont::icon(default_icons::THEME_ICON, colour));
    fan_checkbox = addCheckable(view_menu, tr("Toggle &Fan View"),
                                tr("Toggle display of the fan view in the main window."));
    graph_checkbox = addCheckable(view_menu, tr("Toggle &Graph View"),
                                  tr("Toggle display of the graph view in the main window."));
    interval_menu = view_menu->addMenu(tr("Recording &Interval"));
    interval_menu->setStatusTip(tr("Choose how often a reading is recorded on the plot and in the journal."));
    // An action group is exclusive by default, so checking one interval unchecks the others. Its
    // parent is the submenu, which frees it.
    auto *intervals = new QActionGroup(interval_menu);
    const QString intervalTip =
        tr("Record the mean of the readings in each interval, with the worst driver status among them.");
    // Seconds and label of each choice. The 0.0 entry must stay first, because the first action is
    // the one checked below.
    const std::pair<double, QString> choices[] = {{0.0, tr("&Every Reading")},
                                                  {0.1, tr("Mean per &Tenth of a Second")},
                                                  {1.0, tr("Mean per &Second")},
                                                  {10.0, tr("Mean per &10 Seconds")}};
    // The position in interval_actions follows the table above, but the interval itself travels in
    // the action's data: "Mean per Second" carries 1.0, so a reader needs no knowledge of the
    // order.
    for (const auto &[seconds, text] : choices) {
        QAction *action = addCheckable(
            interval_menu, text, seconds > 0.0 ? intervalTip : tr("Record every reading of the stage."));
        action->setData(seconds);
        intervals->addAction(action);
        interval_actions << action;
    }
    // The group does not pick a default, so without this line no interval would be checked. No
    // outside code can be connected yet, so none hears this change.
    interval_actions.front()->setChecked(true);

    program_menu = addMenu(tr("&Program"));
    load_program_action =
        addMenuAction(program_menu, tr("&Load Program..."), tr("Load a setpoint program from file."));
    load_program_action->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    save_program_action =
        addMenuAction(program_menu, tr("&Save Program..."), tr("Save the setpoint program to file."));
    // Shift keeps this apart from Ctrl+S, which saves the plotted data.
    save_program_action->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
    program_menu->addSeparator();
    // One action for both directions and not checkable, so it shows nothing about whether a
    // program is playing.
    play_program_action = addMenuAction(program_menu, tr("&Play or Stop Program"),
                                        tr("Start or stop playing the programmed temperature setpoints."));
    play_program_action->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Space));

    help_menu = addMenu(tr("&Help"));
    manual_action =
        addMenuAction(help_menu, tr("&User Manual"), tr("Open a browser to view the user manual"));
    manual_action->setIcon(IconFont::icon(default_icons::MANUAL_ICON.value(filled), colour));
    help_menu->addSeparator();
    update_action =
        addMenuAction(help_menu, tr("Check for Updates"), tr("Check for updates to the software"));
    update_action->setIcon(IconFont::icon(default_icons::SOFTWARE_UPDATE_ICON, colour));
    start_up_action = addCheckable(help_menu, tr("Check for Updates on Startup"),
                                   tr("Set the software to automatically check for updates on startup"));
    help_menu->addSeparator();
    debug_action =
        addCheckable(help_menu, tr("Enable Debug Logging"), tr("Toggle debug logging for the application"));
    help_menu->addSeparator();
    license_action = addMenuAction(help_menu, tr("&View License"), tr("View the software license"));
    license_action->setIcon(IconFont::icon(default_icons::LICENSE_ICON.value(filled), colour));
    third_party_action =
        addMenuAction(help_menu, tr("View &Third-Party Licenses"), tr("View third party software licenses"));
    third_party_action->setIcon(IconFont::icon(default_icons::THIRD_PARTY_ICON.value(filled), colour));
    about_action = addMenuAction(help_menu, tr("&About"), tr("View software information"));
    about_action->setIcon(IconFont::icon(default_icons::ABOUT_ICON.value(filled), colour));
}

// setChecked emits toggled when the state changes but not triggered, so a listener on triggered
// hears only the user's own clicks and keys.
void MenuBar::toggleFanCheckbox(bool checked) {
    fan_checkbox->setChecked(checked);
}

void MenuBar::toggleGraphCheckbox(bool checked) {
    graph_checkbox->setChecked(checked);
}

// Only the exact text "light" selects the light form; any other name, even "Light", falls back to
// "dark". Actions built without an icon are left alone, so an action that gains one in the
// constructor needs a line here too.
void MenuBar::updateTheme(const QString &theme) {
    const QColor colour = QApplication::palette().color(QPalette::ButtonText);
    const QString form = theme == QLatin1String("light") ? QStringLiteral("light") : QStringLiteral("dark");
    search_action->setIcon(IconFont::icon(default_icons::SEARCH_ICON, colour));
    connect_action->setIcon(IconFont::icon(CONNECT_ICON, colour));
    exit_action->setIcon(IconFont::icon(default_icons::EXIT_ICON, colour));
    theme_action->setIcon(IconFont::icon(default_icons::THEME_ICON, colour));
    update_action->setIcon(IconFont::icon(default_icons::SOFTWARE_UPDATE_ICON, colour));
    manual_action->setIcon(IconFont::icon(default_icons::MANUAL_ICON.value(form), colour));
    license_action->setIcon(IconFont::icon(default_icons::LICENSE_ICON.value(form), colour));
    third_party_action->setIcon(IconFont::icon(default_icons::THIRD_PARTY_ICON.value(form), colour));
    about_action->setIcon(IconFont::icon(default_icons::ABOUT_ICON.value(form), colour));
}
