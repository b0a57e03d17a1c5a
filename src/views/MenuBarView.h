#pragma once

#include <QAction>
#include <QList>
#include <QMenu>
#include <QMenuBar>
#include <QString>

// The File, View and Help menus of the main window. Only builds and re-colours the actions;
// the menu presenter gives them their effect.
class MenuBar : public QMenuBar {
    Q_OBJECT
  public:
    explicit MenuBar(QWidget *parent = nullptr);

    QMenu *file_menu;
    QAction *search_action;
    QAction *connect_action;
    QAction *save_data_action;
    QAction *export_image_action;
    QAction *recordings_action;
    QAction *exit_action;

    QMenu *program_menu;
    QAction *load_program_action;
    QAction *save_program_action;
    QAction *play_program_action;

    QMenu *view_menu;
    QAction *theme_action;
    QAction *fan_checkbox;
    QAction *graph_checkbox;
    // What a recording keeps: every reading, or the mean of each interval; one is checked, and
    // each action's data is its interval in seconds (0 for every reading).
    QMenu *interval_menu;
    QList<QAction *> interval_actions;

    QMenu *help_menu;
    QAction *manual_action;
    QAction *update_action;
    QAction *start_up_action;
    QAction *debug_action;
    QAction *license_action;
    QAction *third_party_action;
    QAction *about_action;

  public slots:
    // The console's fan and graph toggles drive these; setting an unchanged state emits nothing.
    void toggleFanCheckbox(bool checked);
    void toggleGraphCheckbox(bool checked);
    // Glyphs in the palette's button-text colour; the two-form Help glyphs filled for "dark" and
    // outlined for "light".
    void updateTheme(const QString &theme);
};
