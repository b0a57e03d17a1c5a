/*
 * Forwards the menu's actions to the rest of the program as signals and carries the menu's check
 * marks through QSettings from one run to the next. The checkable actions themselves hold the
 * state: readConfig() puts the stored values into them, and writeConfig() and the getters read
 * them back, so there is no second copy to keep in step. The fan and graph boxes are followed
 * through toggled, which fires for changes made by code too; the other connections react to the
 * user's action. Whether a search is offered is worked out from two flags that reach the presenter
 * separately.
 */
#include "presenters/MenuBarPresenter.h"

#include "util/Defaults.h"
#include "util/LogHandler.h"
#include "util/LoggingFunctions.h"
#include "util/UrlHandler.h"
#include "views/MenuBarView.h"

#include <QLoggingCategory>
#include <QSettings>

namespace {

Q_LOGGING_CATEGORY(lcMenuBarPresenter, "src.presenters.MenuBarPresenter")

const QString GROUP = QStringLiteral("src.presenters.MenuBarPresenter");
const QString UPDATE_ON_STARTUP = QStringLiteral("update_on_startup");
const QString DEBUG_LOGGING = QStringLiteral("debug_logging");
const QString FAN_VIEW = QStringLiteral("fan_view_toggled");
const QString GRAPH_VIEW = QStringLiteral("graph_view_toggled");
const QString RECORDING_INTERVAL = QStringLiteral("recording_interval");

// Accepts what QSettings gives back for a stored bool or integer ("true", "1", true, 1) and
// reads anything else as false, so a damaged file cannot switch an option on.
bool readFlag(const QSettings &settings, const QString &key) {
    // A text-based settings file gives a stored bool back as a string, so the type is looked at
    // before the text. A missing key gives an invalid value whose text is empty, which matches
    // neither test below and reads as false.
    const QVariant value = settings.value(key);
    if (value.typeId() == QMetaType::Bool)
        return value.toBool();
    const QString text = value.toString().trimmed();
    if (text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
        return true;
    // toInt() reports failure instead of guessing: "2" reads as true and "0" as false, while "yes"
    // and "1.0" are not integers and read as false.
    bool isNumber = false;
    const int number = text.toInt(&isNumber);
    return isNumber && number != 0;
}

// Called when the status is not NoError, which leaves the format error as the other case.
QString statusText(QSettings::Status status) {
    return status == QSettings::AccessError ? QStringLiteral("access error") : QStringLiteral("format error");
}

}  // namespace

MenuBarPresenter::MenuBarPresenter(MenuBar *view, QObject *parent)
    : QObject(parent), view(view), about_view(std::make_unique<AboutDialog>()) {
    view->debug_action->setChecked(LogHandler::isDebugEnabled());

    connect(view->search_action, &QAction::triggered, this, &MenuBarPresenter::search_signal);
    connect(view->connect_action, &QAction::triggered, this, &MenuBarPresenter::connect_signal);
    connect(view->exit_action, &QAction::triggered, this, &MenuBarPresenter::exit_signal);
    connect(view->recordings_action, &QAction::triggered, this, &MenuBarPresenter::recordings_signal);
    connect(view->theme_action, &QAction::triggered, this, &MenuBarPresenter::theme_signal);
    connect(view->update_action, &QAction::triggered, this, &MenuBarPresenter::update_signal);
    connect(view->save_data_action, &QAction::triggered, this, &MenuBarPresenter::save_data_signal);
    connect(view->export_image_action, &QAction::triggered, this, &MenuBarPresenter::export_image_signal);
    connect(view->load_program_action, &QAction::triggered, this, &MenuBarPresenter::load_program_signal);
    connect(view->save_program_action, &QAction::triggered, this, &MenuBarPresenter::save_program_signal);
    connect(view->play_program_action, &QAction::triggered, this, &MenuBarPresenter::play_program_signal);
    // toggled rather than triggered, so a box that readConfig() changes is announced just like one
    // the user clicks.
    connect(view->fan_checkbox, &QAction::toggled, this, &MenuBarPresenter::fan_signal);
    connect(view->graph_checkbox, &QAction::toggled, this, &MenuBarPresenter::graph_signal);
    connect(view->manual_action, &QAction::triggered, this, &MenuBarPresenter::openManual);
    connect(view->license_action, &QAction::triggered, this, &MenuBarPresenter::showLicense);
    connect(view->third_party_action, &QAction::triggered, this, &MenuBarPresenter::showThirdPartyLicense);
    connect(view->about_action, &QAction::triggered, this, &MenuBarPresenter::showAbout);
    // triggered rather than toggled: readConfig() calls enableDebugLogging() itself before it sets
    // the check mark, and toggled would run it a second time.
    connect(view->debug_action, &QAction::triggered, this, &MenuBarPresenter::enableDebugLogging);
    // The lambda captures the action by value because it runs long after the loop variable is
    // gone. The action's data holds its interval in seconds.
    for (QAction *action : view->interval_actions)
        connect(action, &QAction::triggered, this,
                [this, action] { emit recording_interval_signal(action->data().toDouble()); });
    connect(about_view->license_button, &QPushButton::clicked, this, &MenuBarPresenter::showLicense);
    connect(about_view->third_party_button, &QPushButton::clicked, this,
            &MenuBarPresenter::showThirdPartyLicense);
}

MenuBarPresenter::~MenuBarPresenter() = default;

std::tuple<bool, bool, bool> MenuBarPresenter::readConfig() {
    QSettings settings;
    settings.beginGroup(GROUP);
    const bool updateOnStartup = readFlag(settings, UPDATE_ON_STARTUP);
    const bool debugLogging = readFlag(settings, DEBUG_LOGGING);
    const bool fanView = readFlag(settings, FAN_VIEW);
    const bool graphView = readFlag(settings, GRAPH_VIEW);
    // A missing or unreadable value converts to 0.0, the interval for every reading. Checking the
    // entry by code emits no recording_interval_signal, so the feed has to be given
    // recordingInterval() separately.
    setRecordingInterval(settings.value(RECORDING_INTERVAL).toDouble());
    settings.endGroup();

    setUpdateOnStartup(updateOnStartup);
    enableDebugLogging(debugLogging);
    view->debug_action->setChecked(debugLogging);
    // setChecked() emits toggled only when the state changes: a stored value equal to the present
    // one sends no signal, and the caller learns it from the returned tuple.
    view->fan_checkbox->setChecked(fanView);
    view->graph_checkbox->setChecked(graphView);
    return {updateOnStartup, fanView, graphView};
}

void MenuBarPresenter::writeConfig() {
    QSettings settings;
    settings.beginGroup(GROUP);
    // Stored as 1 or 0 while the other flags are stored as bools; readFlag() accepts both.
    settings.setValue(UPDATE_ON_STARTUP, getUpdateOnStartup());
    settings.setValue(DEBUG_LOGGING, view->debug_action->isChecked());
    settings.setValue(FAN_VIEW, view->fan_checkbox->isChecked());
    settings.setValue(GRAPH_VIEW, view->graph_checkbox->isChecked());
    settings.setValue(RECORDING_INTERVAL, recordingInterval());
    settings.endGroup();
    // Writes the values out now. Without it, status() below could not yet tell of a failed write.
    settings.sync();
    if (settings.status() != QSettings::NoError) {
        qCCritical(lcMenuBarPresenter).noquote()
            << QStringLiteral("Could not write the menu settings to %1: %2")
                   .arg(settings.fileName(), statusText(settings.status()));
    }
}

void MenuBarPresenter::setUpdateOnStartup(bool checked) {
    view->start_up_action->setChecked(checked);
}

int MenuBarPresenter::getUpdateOnStartup() const {
    return view->start_up_action->isChecked() ? 1 : 0;
}

double MenuBarPresenter::recordingInterval() const {
    for (const QAction *action : view->interval_actions) {
        if (action->isChecked())
            return action->data().toDouble();
    }
    return 0.0;
}

void MenuBarPresenter::setRecordingInterval(double seconds) {
    // The fallback for an interval the menu does not offer, so the list must not be empty and must
    // begin with the entry for every reading.
    QAction *chosen = view->interval_actions.front();
    for (QAction *action : view->interval_actions) {
        // qFuzzyCompare() is relative and fails next to zero: 0.0 and 1e-15 would differ. Shifted
        // by one they become 1.0 and 1.000000000000001, which count as equal.
        if (qFuzzyCompare(action->data().toDouble() + 1.0, seconds + 1.0))
            chosen = action;
    }
    chosen->setChecked(true);
}

void MenuBarPresenter::deviceChanged(bool device_connected) {
    m_deviceConnected = device_connected;
    _updateSearchAction();
}

void MenuBarPresenter::toolBarSearchEnabled(bool enabled) {
    m_toolBarSearchEnabled = enabled;
    _updateSearchAction();
}

// Both flags are remembered and combined here, so it does not matter which of the two changes
// arrives first or last.
void MenuBarPresenter::_updateSearchAction() {
    // A search while the loop still holds the port would probe the stage it is talking to.
    view->search_action->setEnabled(!m_deviceConnected && m_toolBarSearchEnabled);
}

void MenuBarPresenter::openManual() {
    UrlHandler::open_in_browser(QUrl(Defaults::MANUAL_PAGE), lcMenuBarPresenter());
}

// The licence windows are built when first asked for: each reads and lays out a long text, which
// the start-up would otherwise pay for.
void MenuBarPresenter::showLicense() {
    if (!license_view)
        license_view = std::make_unique<LicenseDialog>(false);
    license_view->show();
}

void MenuBarPresenter::showThirdPartyLicense() {
    if (!third_party_view)
        third_party_view = std::make_unique<LicenseDialog>(true);
    third_party_view->show();
}

void MenuBarPresenter::showAbout() {
    about_view->show();
}

void MenuBarPresenter::updateTheme(const QString &theme) {
    view->updateTheme(theme);
    about_view->updateTheme(theme);
}

// Leaves the action's check mark alone, so a caller other than the action has to set it too, as
// readConfig() does.
void MenuBarPresenter::enableDebugLogging(bool enable) {
    // Switched before the message is written, so the message is already handled under the new
    // setting.
    LogHandler::setDebugEnabled(enable);
    log_message(lcMenuBarPresenter(), QStringLiteral("Debug logging enabled: %1")
                                          .arg(enable ? QStringLiteral("True") : QStringLiteral("False")));
}

void MenuBarPresenter::closeChildWindows() {
    // The casts give the list one common element type. A licence window that was not asked for is
    // still null and is passed over.
    for (QWidget *window :
         {static_cast<QWidget *>(license_view.get()), static_cast<QWidget *>(third_party_view.get()),
          static_cast<QWidget *>(about_view.get())}) {
        if (window)
            window->close();
    }
}
