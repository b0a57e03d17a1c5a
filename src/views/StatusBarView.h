#pragma once

#include <QElapsedTimer>
#include <QLabel>
#include <QPointer>
#include <QStatusBar>
#include <QString>
#include <QTimer>

// The main window's status bar: presenter messages on the left; the latched fault and the
// update check's progress as two permanent labels on the right.
class StatusBar : public QStatusBar {
    Q_OBJECT
  public:
    explicit StatusBar(QWidget *parent = nullptr);

    QString theme = QStringLiteral("dark");
    QLabel *fault_label;
    QLabel *update_label;
    // Says why the recording is not backed up; empty and hidden while it is.
    QLabel *backup_label;
    // Shown while plotting is paused, when the readings that arrive are dropped.
    QLabel *plotting_label;
    // Empties the update label after an error or a "no update" verdict. One timer, restarted
    // by every new text, so an older check can never wipe a newer check's text.
    QTimer clear_timer;

    // The last presenter message, shown again once a status tip has gone.
    QString message() const { return m_message; }

    // For this long after a message, status tips do not cover it: the pointer often still rests
    // on the button whose action the message reports.
    static constexpr int MESSAGE_HOLD_MS = 5000;
    int message_hold_ms = MESSAGE_HOLD_MS;

  public slots:
    // Hides QStatusBar::showMessage: the text stays until the next message, status tips only
    // cover it while the pointer rests on a widget.
    void showMessage(const QString &text, int timeout = 0);
    void updateTheme(const QString &theme);
    void updateFaultStatus(int fault);
    void startUpdateCheck();
    void updateError();
    void noUpdateAvailable();
    void updateAvailable(const QString &version);
    void clearError();
    void updateBackupStatus(const QString &text);
    void updatePlottingPaused(bool paused);

  protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

  private:
    void _setFaultStyle();
    void _setUpdateText(const QString &html, bool clearLater);
    void _watchWindow();

    QString m_message;
    QElapsedTimer m_messageAge;
    int m_fault = 0;
    QPointer<QObject> m_watchedWindow;
};
