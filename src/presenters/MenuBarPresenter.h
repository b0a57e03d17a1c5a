#pragma once

#include "views/AboutView.h"
#include "views/LicenseView.h"

#include <QObject>
#include <QString>

#include <memory>
#include <tuple>

class MenuBar;

// Turns the menu's actions into signals for the main window, keeps the menu's options between
// runs, switches debug logging at run time, opens the manual, and owns the About and licence
// windows.
class MenuBarPresenter : public QObject {
    Q_OBJECT
  public:
    explicit MenuBarPresenter(MenuBar *view, QObject *parent = nullptr);
    ~MenuBarPresenter() override;

    MenuBar *view;
    std::unique_ptr<LicenseDialog> license_view;
    std::unique_ptr<LicenseDialog> third_party_view;
    std::unique_ptr<AboutDialog> about_view;

    // Check for updates at start-up, fan view shown, graph view shown. Values that are absent or
    // not a flag read as false.
    std::tuple<bool, bool, bool> readConfig();
    // Failure to store is logged as an ERROR; the program goes on.
    void writeConfig();
    void setUpdateOnStartup(bool checked);
    int getUpdateOnStartup() const;
    // The checked recording interval in seconds, 0 for every reading.
    double recordingInterval() const;
    // Checks the menu's entry for `seconds`; a value the menu does not offer checks every reading.
    void setRecordingInterval(double seconds);

  signals:
    void search_signal();
    void connect_signal();
    void exit_signal();
    void recordings_signal();
    void fan_signal(bool checked);
    void graph_signal(bool checked);
    void theme_signal();
    void update_signal();
    void save_data_signal();
    void export_image_signal();
    void load_program_signal();
    void save_program_signal();
    void play_program_signal();
    // The user chose a recording interval, in seconds (0: every reading).
    void recording_interval_signal(double seconds);

  public slots:
    void deviceChanged(bool device_connected);
    // Follows the toolbar's search action (its enabledChanged), so the menu never offers a search
    // the toolbar refuses: during a search, and while a connection is still being closed.
    void toolBarSearchEnabled(bool enabled);
    void openManual();
    void showLicense();
    void showThirdPartyLicense();
    void showAbout();
    void updateTheme(const QString &theme);
    void enableDebugLogging(bool enable);
    void closeChildWindows();

  private:
    void _updateSearchAction();

    bool m_deviceConnected = false;
    bool m_toolBarSearchEnabled = true;
};
