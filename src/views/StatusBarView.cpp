/*
 * Keeps one message on the left and four labels on the right, and settles what is shown when
 * status tips compete with the message. A message is stored with its age; an event filter on the
 * enclosing window catches each status tip first and uses that age to let it cover the message or
 * to drop it. The filter moves along when the bar gets a new window. The update texts share one
 * path that also starts or stops the timer that empties their label.
 */
#include "views/StatusBarView.h"

#include "util/Defaults.h"
#include "util/UrlHandler.h"

#include <QEvent>
#include <QLoggingCategory>
#include <QStatusTipEvent>

namespace {

Q_LOGGING_CATEGORY(lcStatusBarView, "src.views.StatusBarView")

constexpr int CLEAR_DELAY_MS = 10000;

}  // namespace

StatusBar::StatusBar(QWidget *parent) : QStatusBar(parent) {
    fault_label = new QLabel(this);
    fault_label->setTextFormat(Qt::PlainText);
    addPermanentWidget(fault_label);

    // Left of the update label, which keeps the right end.
    plotting_label = new QLabel(tr("Plotting paused: readings are not recorded."), this);
    plotting_label->setTextFormat(Qt::PlainText);
    plotting_label->hide();
    addPermanentWidget(plotting_label);

    backup_label = new QLabel(this);
    backup_label->setTextFormat(Qt::PlainText);
    backup_label->hide();
    addPermanentWidget(backup_label);

    update_label = new QLabel(this);
    update_label->setTextFormat(Qt::RichText);
    update_label->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
    connect(update_label, &QLabel::linkActivated, this,
            [](const QString &link) { UrlHandler::open_in_browser(QUrl(link), lcStatusBarView()); });
    addPermanentWidget(update_label);

    clear_timer.setSingleShot(true);
    clear_timer.setInterval(CLEAR_DELAY_MS);
    connect(&clear_timer, &QTimer::timeout, this, &StatusBar::clearError);

    _watchWindow();
}

void StatusBar::showMessage(const QString &text, int timeout) {
    // A message with a timeout is stored as empty, so a tip that leaves later brings back a blank
    // bar instead of an expired text, and eventFilter lets tips cover such a message at once.
    m_message = timeout > 0 ? QString() : text;
    m_messageAge.start();
    QStatusBar::showMessage(text, timeout);
}

void StatusBar::updateTheme(const QString &theme) {
    this->theme = theme;
    _setFaultStyle();
}

void StatusBar::updateFaultStatus(int fault) {
    // Every pass of the loop reports the fault; only a change touches the label.
    if (fault == m_fault)
        return;
    m_fault = fault;
    if (fault == 0) {
        fault_label->clear();
        return;
    }
    _setFaultStyle();
    fault_label->setText(Defaults::FAULT_MESSAGES.value(fault, tr("Fault")));
}

void StatusBar::updateBackupStatus(const QString &text) {
    backup_label->setText(text);
    backup_label->setVisible(!text.isEmpty());
}

void StatusBar::updatePlottingPaused(bool paused) {
    plotting_label->setVisible(paused);
}

void StatusBar::startUpdateCheck() {
    _setUpdateText(tr("Checking for software updates...").toHtmlEscaped(), false);
}

void StatusBar::updateError() {
    _setUpdateText(tr("Error checking for updates").toHtmlEscaped(), true);
}

void StatusBar::noUpdateAvailable() {
    _setUpdateText(tr("No update available").toHtmlEscaped(), true);
}

void StatusBar::updateAvailable(const QString &version) {
    // The label shows rich text, so the sentence is escaped after the version is put in: a "<" in
    // the version then appears as a character and opens no tag.
    const QString sentence = tr("Version %1 available").arg(version);
    _setUpdateText(QStringLiteral("<a href=\"%1\">%2</a>")
                       .arg(Defaults::DOWNLOAD_PAGE.toHtmlEscaped(), sentence.toHtmlEscaped()),
                   false);
}

void StatusBar::clearError() {
    update_label->clear();
}

bool StatusBar::event(QEvent *event) {
    if (event->type() == QEvent::ParentChange)
        _watchWindow();
    return QStatusBar::event(event);
}

bool StatusBar::eventFilter(QObject *watched, QEvent *event) {
    // The window would show an empty tip as an empty message and so lose the presenter's text.
    if (watched == m_watchedWindow && event->type() == QEvent::StatusTip) {
        const QString tip = static_cast<QStatusTipEvent *>(event)->tip();
        // With the default hold of 5000 ms, a tip 2000 ms after a message is dropped and one at
        // 6000 ms covers it. An empty tip passes at either time and puts m_message back.
        const bool fresh =
            !m_message.isEmpty() && m_messageAge.isValid() && m_messageAge.elapsed() < message_hold_ms;
        // The base version is called so that a tip changes neither m_message nor its age.
        if (tip.isEmpty() || !fresh)
            QStatusBar::showMessage(tip.isEmpty() ? m_message : tip);
        return true;
    }
    return QStatusBar::eventFilter(watched, event);
}

void StatusBar::_setFaultStyle() {
    const QString colour = Defaults::FAULT_COLOUR.value(theme, Defaults::FAULT_COLOUR.value("dark"));
    fault_label->setStyleSheet(QStringLiteral("color: %1; font-weight: bold;").arg(colour));
}

void StatusBar::_setUpdateText(const QString &html, bool clearLater) {
    update_label->setText(html);
    if (clearLater)
        clear_timer.start();
    else
        clear_timer.stop();
}

void StatusBar::_watchWindow() {
    // Without a parent, window() returns the bar itself; null is used instead, so the bar does not
    // filter its own events.
    QWidget *top = parentWidget() ? window() : nullptr;
    if (top == m_watchedWindow)
        return;
    if (m_watchedWindow)
        m_watchedWindow->removeEventFilter(this);
    m_watchedWindow = top;
    if (m_watchedWindow)
        m_watchedWindow->installEventFilter(this);
}
