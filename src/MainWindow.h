#pragma once

#include "HalvexDeviceFinder/HalvexDeviceDetails.h"
#include "util/Defaults.h"

#include <QByteArray>
#include <QMainWindow>
#include <QPointer>
#include <QString>
#include <QThreadPool>

class CentralWidget;
class ConnectionToolBar;
class ConnectionToolBarPresenter;
class ControlPresenter;
class ErrorRecord;
class MenuBar;
class MenuBarPresenter;
class QMessageBox;
class StatusBar;
class RecordingJournalPresenter;

// The program's one main window: owns the shared thread pool, composes every view and presenter,
// restores and saves its own state, applies the theme and asks before closing while the stage is
// enabled. Shows itself during construction.
class MainWindow : public QMainWindow {
    Q_OBJECT
  public:
    // `update_url` is where the update check reads the version file (the command line may name another).
    explicit MainWindow(const QString &update_url = Defaults::REMOTE_UPDATE_URL, QWidget *parent = nullptr);
    // Stops the loop and waits for the pool, so that a window destroyed without closing never
    // leaves a task behind.
    ~MainWindow() override;

    static constexpr int POOL_THREADS = 8;
    // The theme the user chose last time ("dark" or "light"), or empty when none was stored.
    static QString storedTheme();

    QThreadPool thread_pool;
    MenuBar *menu_bar_view;
    MenuBarPresenter *menu_bar_presenter;
    ConnectionToolBar *connection_tool_bar_view;
    ConnectionToolBarPresenter *connection_presenter;
    CentralWidget *main_view;
    ControlPresenter *control_presenter;
    StatusBar *status_bar_view;
    RecordingJournalPresenter *journal_presenter = nullptr;
    QString theme = QStringLiteral("dark");
    QString title;
    // Where the update check reads the version file.
    QString update_url;

    void initUI();
    void setTheme();
    void toggleTheme();
    void startSoftwareUpdateThread();
    void checkForSoftwareUpdates(const QByteArray &data);
    void updateError(const ErrorRecord &record);
    void deviceChanged(const HalvexDeviceDetails &record);
    void disconnectDevice();
    void commError(const ErrorRecord &record);

    // Closes the way the user's close does, without the question: for a session that is ending
    // (SIGTERM, SIGINT). The stage stays as it is. Open dialogs are dismissed first.
    void closeWithoutQuestion();

  protected:
    void closeEvent(QCloseEvent *event) override;

  private:
    void _readConfig();
    void _writeConfig();
    void _connectSignals();
    void _restoreGeometry(const QVariant &storedPos, const QVariant &storedGeometry);
    void _keepOnScreen();
    // Sizes and moves the window so that it fits its screen's available area with its frame.
    void _fitOnScreen();
    void moveEvent(QMoveEvent *event) override;
    bool _askToClose();
    // Whether the user's disconnection may go ahead: asked only while the stage is enabled.
    bool _confirmDisconnect();
    void _connectShortcuts();
    bool _askAboutRecording();
    void _saveThenClose(qint64 readings);
    void _stopTasks();

    bool m_closed = false;
    // The frame the window was last fitted with: the window system tells it only once the window shows.
    QSize m_fittedFrame;
    bool m_fitQueued = false;
    bool m_skipQuestion = false;
    // The close that follows a save asked for at the close does not ask about the stage again.
    bool m_deviceQuestionAnswered = false;
    QPointer<QMessageBox> m_closeQuestion;
    QPointer<QMessageBox> m_disconnectQuestion;
    void _connectJournal();
};
