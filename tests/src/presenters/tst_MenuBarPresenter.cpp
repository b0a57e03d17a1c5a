/*
 * Drives the menu bar and its presenter together: entries are triggered, clicked or reached by
 * keyboard, and the outcome is read from the presenter's signals, the stored settings, the log
 * file or the windows shown. A restart is played by destroying one Menu and building another, with
 * QSettings as the link between them. The settings location, the log handler with its debug switch
 * and the working directory belong to the whole process, so initTestCase sets them up and init
 * resets the settings and the switch before the next test. The log file is not emptied in between.
 */
#include "presenters/MenuBarPresenter.h"
#include "util/Defaults.h"
#include "util/LogHandler.h"
#include "views/MenuBarView.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QMainWindow>
#include <QScopeGuard>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace {

// A category apart from the presenter's own, so that debugLoggingSwitchesAtRunTime can show the
// switch acting on messages from other code as well.
Q_LOGGING_CATEGORY(lcTestMenu, "src.tests.MenuBarPresenter")

const QString GROUP = QStringLiteral("src.presenters.MenuBarPresenter/");

// Stands in for the web browser.
class BrowserStub : public QObject {
    Q_OBJECT
  public:
    // Addresses in the order they arrive, repeats included, so comparing with a one-element list
    // also shows that nothing was opened twice.
    QList<QUrl> opened;
  public slots:
    // Has to stay a slot taking a QUrl: setUrlHandler finds it at run time by the text "open", so
    // a rename here would still compile.
    void open(const QUrl &url) { opened << url; }
};

// Reads the whole log afresh on each call. A log that can't be opened looks like an empty one to
// the caller.
QString readLog() {
    QFile file(LogHandler::path());
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// One program run's menu: the view in a window, and its presenter.
struct Menu {
    QMainWindow window;
    // Belongs to the window once setMenuBar has run, which is why nothing here deletes it.
    MenuBar *view = new MenuBar;
    // Members are destroyed in reverse order, so the presenter goes first, while the window and
    // the menu bar it was given still exist. Keep it declared after both.
    MenuBarPresenter presenter{view};
    Menu() { window.setMenuBar(view); }
};

}  // namespace

// Qt Test runs the private slots in the order declared. A slot ending in _data fills the table for
// the slot of the same name, which then runs once for each row, with init before each run.
class TestMenuBarPresenter : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();
    void firstRunReadsAllFalse();
    void optionsSurviveRestart();
    void damagedValuesReadFalse_data();
    void damagedValuesReadFalse();
    void unwritableSettingsAreLogged();
    void recordingIntervalSurvivesRestart_data();
    void recordingIntervalSurvivesRestart();
    void debugLoggingSwitchesAtRunTime();
    void actionsEmitSignals_data();
    void actionsEmitSignals();
    void viewTogglesPassOnce();
    void keyboardChoosesRecordingInterval();
    void quitKeyExits();
    void keyboardReachesActions_data();
    void keyboardReachesActions();
    void searchDisabledWhileConnected();
    void windowsShowAndClose();
    void manualOpensInBrowser();

  private:
    // Both folders belong to the test object, so they outlast all the test functions and are
    // removed with their contents at the end.
    QTemporaryDir m_settingsDir;
    QTemporaryDir m_logDir;
    // Where the process started, put back by cleanupTestCase.
    QString m_startDir;
};

void TestMenuBarPresenter::initTestCase() {
    QVERIFY(m_settingsDir.isValid() && m_logDir.isValid());
    // A QSettings made without arguments finds its file by these two names, so they have to be set
    // before the first one is made.
    QCoreApplication::setOrganizationName("Halvex");
    QCoreApplication::setApplicationName("Quorvane");
    // The path holds for QSettings objects made after this call. It has to come before init runs,
    // which clears whatever settings it finds.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_settingsDir.path());
    m_startDir = QDir::currentPath();
    // Licence files are not the point here; the real ones keep the log free of read errors.
    QVERIFY(QDir::setCurrent(QStringLiteral(QUORVANE_SOURCE_DIR)));
    // Stays installed for all the tests; readLog finds the file again through LogHandler::path().
    LogHandler::install(m_logDir.filePath("menu.log"), false);
}

// Gives each test and each data row the state of a first run: no stored keys, and debug logging
// off. The debug switch lives in LogHandler and not in the menu, so it would otherwise carry over
// from one test to the next.
void TestMenuBarPresenter::init() {
    QSettings settings;
    settings.clear();
    // Brings the file on disk up to date at once instead of leaving that to a later moment.
    settings.sync();
    LogHandler::setDebugEnabled(false);
}

void TestMenuBarPresenter::cleanupTestCase() {
    // Logging ends before the temporary folder that holds the log file is removed.
    LogHandler::uninstall();
    QDir::setCurrent(m_startDir);
}

void TestMenuBarPresenter::firstRunReadsAllFalse() {
    // Started with the debug option: the stored (absent) choice still decides.
    LogHandler::setDebugEnabled(true);
    Menu menu;
    // A new menu takes this tick from the running log handler. readConfig then replaces it with
    // the stored choice, which counts as off when there is no key.
    QVERIFY(menu.view->debug_action->isChecked());
    QCOMPARE(menu.presenter.readConfig(), std::make_tuple(false, false, false));
    QVERIFY(!LogHandler::isDebugEnabled());
    QVERIFY(!menu.view->debug_action->isChecked());
    QVERIFY(!menu.view->start_up_action->isChecked());
    QVERIFY(!menu.view->fan_checkbox->isChecked());
    QVERIFY(!menu.view->graph_checkbox->isChecked());
}

// Plays three runs in a row: the first turns four options on, the second finds them on and turns
// two off, and the third finds those two off and the rest unchanged.
void TestMenuBarPresenter::optionsSurviveRestart() {
    {
        Menu menu;
        menu.presenter.readConfig();
        menu.view->start_up_action->trigger();
        menu.view->debug_action->trigger();
        menu.view->fan_checkbox->trigger();
        menu.view->graph_checkbox->trigger();
        QCOMPARE(menu.presenter.getUpdateOnStartup(), 1);
        menu.presenter.writeConfig();
    }
    {
        QSettings settings;
        // The two options are stored in different forms, a number for the start-up option and a
        // boolean word for debug logging, and the second run has to read both as true.
        QCOMPARE(settings.value(GROUP + "update_on_startup").toString(), QStringLiteral("1"));
        QCOMPARE(settings.value(GROUP + "debug_logging").toString(), QStringLiteral("true"));
    }
    // Switched off by hand between the runs, so that the second run can get debug logging back
    // only from the settings.
    LogHandler::setDebugEnabled(false);
    {
        Menu menu;
        // Made before readConfig, because restoring a ticked fan entry has to send the signal
        // once, as a click would.
        QSignalSpy fan(&menu.presenter, &MenuBarPresenter::fan_signal);
        QCOMPARE(menu.presenter.readConfig(), std::make_tuple(true, true, true));
        QVERIFY(menu.view->start_up_action->isChecked());
        QVERIFY(menu.view->debug_action->isChecked());
        QVERIFY(LogHandler::isDebugEnabled());
        QVERIFY(menu.view->fan_checkbox->isChecked());
        QVERIFY(menu.view->graph_checkbox->isChecked());
        QCOMPARE(fan.count(), 1);

        // Unchecked again, the next run reads them off.
        menu.view->start_up_action->trigger();
        menu.view->fan_checkbox->trigger();
        menu.presenter.writeConfig();
    }
    Menu menu;
    // The start-up and fan options were unticked in the second run and the others left alone, so
    // the last value is still true.
    QCOMPARE(menu.presenter.readConfig(), std::make_tuple(false, false, true));
    QCOMPARE(QSettings().value(GROUP + "update_on_startup").toString(), QStringLiteral("0"));
}

// The first column is an index into interval_actions, the second the value the presenter must
// report for that entry, where 0.0 means that every reading is recorded. The rows cover entries 0
// to 3; a further entry also changes the 4 in the test's modulo.
void TestMenuBarPresenter::recordingIntervalSurvivesRestart_data() {
    QTest::addColumn<int>("choice");
    QTest::addColumn<double>("seconds");
    QTest::newRow("every reading") << 0 << 0.0;
    QTest::newRow("0.1 s") << 1 << 0.1;
    QTest::newRow("1 s") << 2 << 1.0;
    QTest::newRow("10 s") << 3 << 10.0;
}

void TestMenuBarPresenter::recordingIntervalSurvivesRestart() {
    QFETCH(int, choice);
    QFETCH(double, seconds);
    {
        Menu menu;
        menu.presenter.readConfig();
        // init has emptied the settings, so this is the default of a first run.
        QCOMPARE(menu.presenter.recordingInterval(), 0.0);
        // Another choice first, so that every row changes something.
        menu.view->interval_actions.at((choice + 1) % 4)->trigger();
        // Made after the first trigger, so it counts the change under test alone. For choice 3 the
        // entry triggered beforehand is (3 + 1) % 4 = 0, for choice 0 it is 1.
        QSignalSpy chosen(&menu.presenter, &MenuBarPresenter::recording_interval_signal);
        menu.view->interval_actions.at(choice)->trigger();
        QCOMPARE(chosen.count(), 1);
        QCOMPARE(chosen.at(0).at(0).toDouble(), seconds);
        QVERIFY(menu.view->interval_actions.at(choice)->isChecked());
        // The entries exclude one another, so choosing one has to untick the one chosen before.
        QCOMPARE(menu.view->interval_actions.at((choice + 1) % 4)->isChecked(), false);
        menu.presenter.writeConfig();
    }
    // The first menu is gone with the block above, so the interval can reach this one only through
    // the settings.
    Menu menu;
    menu.presenter.readConfig();
    QCOMPARE(menu.presenter.recordingInterval(), seconds);
    QVERIFY(menu.view->interval_actions.at(choice)->isChecked());
}

// Mixes text, types that have no yes-or-no meaning and proper values. What can't be read as true
// has to count as false instead of stopping the start. "True" with a capital works as well as the
// lower-case form seen in optionsSurviveRestart.
void TestMenuBarPresenter::damagedValuesReadFalse_data() {
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<bool>("read");
    QTest::newRow("garbage text") << QVariant("maybe") << false;
    QTest::newRow("empty text") << QVariant("") << false;
    QTest::newRow("a list") << QVariant(QStringList{"1", "2"}) << false;
    QTest::newRow("a point") << QVariant(QPoint(1, 1)) << false;
    QTest::newRow("text true") << QVariant("True") << true;
    QTest::newRow("integer 1") << QVariant(1) << true;
    QTest::newRow("integer 0") << QVariant(0) << false;
    QTest::newRow("boolean") << QVariant(true) << true;
}

void TestMenuBarPresenter::damagedValuesReadFalse() {
    QFETCH(QVariant, stored);
    QFETCH(bool, read);
    {
        // The same value goes under all four keys, so one row tries each option. The block ends
        // the writing object before the presenter reads.
        QSettings settings;
        for (const char *key :
             {"update_on_startup", "debug_logging", "fan_view_toggled", "graph_view_toggled"})
            settings.setValue(GROUP + key, stored);
    }
    Menu menu;
    QCOMPARE(menu.presenter.readConfig(), std::make_tuple(read, read, read));
    // readConfig returns three values for four keys, so the debug option is checked by what it
    // switches.
    QCOMPARE(LogHandler::isDebugEnabled(), read);
}

void TestMenuBarPresenter::unwritableSettingsAreLogged() {
    const QString fileName = QSettings().fileName();
    // The result is ignored because there may be no file yet. If one were left, mkpath could not
    // make the folder and the next check would fail.
    QFile::remove(fileName);
    // A folder where the file should be: writing fails for anyone, root included.
    QVERIFY(QDir().mkpath(fileName));
    Menu menu;
    menu.view->fan_checkbox->trigger();
    menu.presenter.writeConfig();
    // The folder goes before the log is checked, since a failed check returns at once and would
    // leave the folder in the way of the next test's settings. rmdir removes empty folders only,
    // so nothing may have been written inside either.
    QVERIFY(QDir().rmdir(fileName));
    const QString line = QStringLiteral(
                             " - src.presenters.MenuBarPresenter - ERROR - Could not write the menu "
                             "settings to %1: access error\n")
                             .arg(fileName);
    QVERIFY2(readLog().contains(line), qPrintable(readLog()));
}

void TestMenuBarPresenter::debugLoggingSwitchesAtRunTime() {
    Menu menu;
    menu.presenter.readConfig();
    // The log also holds the output of earlier tests, so the checks below look at what is added
    // from here on. This size and mid() both count characters, not bytes.
    const qsizetype start = readLog().size();
    // Debug logging is off at this point, as readConfig found no stored choice.
    qCDebug(lcTestMenu) << "hidden before";
    menu.view->debug_action->trigger();
    QVERIFY(LogHandler::isDebugEnabled());
    qCDebug(lcTestMenu) << "shown while on";
    menu.view->debug_action->trigger();
    QVERIFY(!LogHandler::isDebugEnabled());
    qCDebug(lcTestMenu) << "hidden after";

    const QString log = readLog().mid(start);
    QVERIFY(!log.contains("hidden before"));
    QVERIFY(!log.contains("hidden after"));
    QVERIFY(log.contains(" - src.tests.MenuBarPresenter - DEBUG - shown while on"));
    // Both switches have to be noted, on before off. indexOf gives -1 for a missing entry: if the
    // first is missing, on >= 0 fails, and if the second is missing, off > on fails.
    const qsizetype on =
        log.indexOf(" - src.presenters.MenuBarPresenter - INFO - Debug logging enabled: True");
    const qsizetype off =
        log.indexOf(" - src.presenters.MenuBarPresenter - INFO - Debug logging enabled: False");
    QVERIFY2(on >= 0 && off > on, qPrintable(log));
}

// SIGNAL() turns a signature into text with a code digit in front, for example 2search_signal().
// The test uses that text to make its spies and to tell which of them should fire.
void TestMenuBarPresenter::actionsEmitSignals_data() {
    QTest::addColumn<QString>("action");
    QTest::addColumn<QByteArray>("signal");
    QTest::newRow("search") << "search_action" << QByteArray(SIGNAL(search_signal()));
    QTest::newRow("connect") << "connect_action" << QByteArray(SIGNAL(connect_signal()));
    QTest::newRow("exit") << "exit_action" << QByteArray(SIGNAL(exit_signal()));
    QTest::newRow("theme") << "theme_action" << QByteArray(SIGNAL(theme_signal()));
    QTest::newRow("update") << "update_action" << QByteArray(SIGNAL(update_signal()));
    QTest::newRow("recordings") << "recordings_action" << QByteArray(SIGNAL(recordings_signal()));
}

void TestMenuBarPresenter::actionsEmitSignals() {
    QFETCH(QString, action);
    QFETCH(QByteArray, signal);
    Menu menu;
    // Turns the names in the rows into entries. An unknown name would give a null pointer, so a
    // new row needs its entry here too.
    const QMap<QString, QAction *> actions{
        {"search_action", menu.view->search_action}, {"connect_action", menu.view->connect_action},
        {"exit_action", menu.view->exit_action},     {"theme_action", menu.view->theme_action},
        {"update_action", menu.view->update_action}, {"recordings_action", menu.view->recordings_action}};
    QList<QSignalSpy *> spies;
    // All six signals are watched whichever entry runs, so an entry that sends a second signal as
    // well fails the test.
    for (const char *name : {SIGNAL(search_signal()), SIGNAL(connect_signal()), SIGNAL(exit_signal()),
                             SIGNAL(theme_signal()), SIGNAL(update_signal()), SIGNAL(recordings_signal())})
        spies << new QSignalSpy(&menu.presenter, name);
    actions[action]->trigger();
    for (QSignalSpy *spy : spies) {
        // QSignalSpy::signal() gives the signature without the code digit, so mid(1) drops it from
        // the row's text: 2exit_signal() becomes exit_signal().
        QCOMPARE(spy->count(), spy->signal() == signal.mid(1) ? 1 : 0);
        delete spy;
    }
}

// Signals follow changes of state, not calls. The fan entry is set to true twice and announced
// once. The graph entry is ticked by a click, set to true again without a signal, and announced a
// second time when it goes to false.
void TestMenuBarPresenter::viewTogglesPassOnce() {
    Menu menu;
    QSignalSpy fan(&menu.presenter, &MenuBarPresenter::fan_signal);
    QSignalSpy graph(&menu.presenter, &MenuBarPresenter::graph_signal);
    menu.view->toggleFanCheckbox(true);
    menu.view->toggleFanCheckbox(true);
    menu.view->graph_checkbox->trigger();
    menu.view->toggleGraphCheckbox(true);
    QCOMPARE(fan.count(), 1);
    QCOMPARE(fan.at(0).at(0).toBool(), true);
    QCOMPARE(graph.count(), 1);
    menu.view->toggleGraphCheckbox(false);
    QCOMPARE(graph.count(), 2);
    QCOMPARE(graph.at(1).at(0).toBool(), false);
}

void TestMenuBarPresenter::quitKeyExits() {
    Menu menu;
    QSignalSpy exit(&menu.presenter, &MenuBarPresenter::exit_signal);
    menu.window.show();
    // A shortcut reaches its entry only while the window is active. Activation takes effect
    // through the event loop, hence the wait.
    QApplication::setActiveWindow(&menu.window);
    QVERIFY(QTest::qWaitForWindowActive(&menu.window));

    const QList<QKeySequence> quitKeys = QKeySequence::keyBindings(QKeySequence::Quit);
    // Compared before the skip, so a platform without a Quit key still has to show an entry
    // without a shortcut.
    QCOMPARE(menu.view->exit_action->shortcuts(), quitKeys);
    if (quitKeys.isEmpty())
        QSKIP("this platform has no Quit key; the menu's mnemonic still exits");
    QTest::keySequence(&menu.window, quitKeys.first());
    QCOMPARE(exit.count(), 1);
}

void TestMenuBarPresenter::keyboardChoosesRecordingInterval() {
    Menu menu;
    menu.window.resize(600, 300);
    menu.window.show();
    QApplication::setActiveWindow(&menu.window);
    QVERIFY(QTest::qWaitForWindowActive(&menu.window));
    QSignalSpy chosen(&menu.presenter, &MenuBarPresenter::recording_interval_signal);
    QTest::keyClick(&menu.window, Qt::Key_V, Qt::AltModifier);
    // Menus open through the event loop, so the popup is polled for. The next key then goes to the
    // popup itself and not to the window.
    QTRY_VERIFY(qobject_cast<QMenu *>(QApplication::activePopupWidget()) == menu.view->view_menu);
    QTest::keyClick(menu.view->view_menu, Qt::Key_I);
    QTRY_VERIFY(qobject_cast<QMenu *>(QApplication::activePopupWidget()) == menu.view->interval_menu);
    // The 1 key picks the 10 s entry here, not the 1 s one. It has to stay the mnemonic of that
    // entry alone, because QMenu merely highlights an entry when several share a mnemonic.
    QTest::keyClick(menu.view->interval_menu, Qt::Key_1);
    QTRY_COMPARE(chosen.count(), 1);
    QCOMPARE(chosen.at(0).at(0).toDouble(), 10.0);
    QCOMPARE(menu.presenter.recordingInterval(), 10.0);
}

void TestMenuBarPresenter::keyboardReachesActions_data() {
    QTest::addColumn<QString>("action");
    QTest::addColumn<Qt::Key>("menuKey");
    // Keys typed into the opened menu: a mnemonic, or arrows and Return where the entry has none.
    QTest::addColumn<QList<Qt::Key>>("keys");
    using Keys = QList<Qt::Key>;
    // The second column is pressed together with Alt on the window; F, P, V and H open the four
    // menus. A letter may serve again in another menu, as S does for search and for saving a
    // program.
    QTest::newRow("search") << "search_action" << Qt::Key_F << Keys{Qt::Key_S};
    QTest::newRow("connect") << "connect_action" << Qt::Key_F << Keys{Qt::Key_C};
    QTest::newRow("exit") << "exit_action" << Qt::Key_F << Keys{Qt::Key_X};
    QTest::newRow("save data") << "save_data_action" << Qt::Key_F << Keys{Qt::Key_D};
    QTest::newRow("export image") << "export_image_action" << Qt::Key_F << Keys{Qt::Key_E};
    QTest::newRow("load program") << "load_program_action" << Qt::Key_P << Keys{Qt::Key_L};
    QTest::newRow("save program") << "save_program_action" << Qt::Key_P << Keys{Qt::Key_S};
    QTest::newRow("play program") << "play_program_action" << Qt::Key_P << Keys{Qt::Key_P};
    QTest::newRow("recordings") << "recordings_action" << Qt::Key_F << Keys{Qt::Key_R};
    QTest::newRow("theme") << "theme_action" << Qt::Key_V << Keys{Qt::Key_T};
    QTest::newRow("fan") << "fan_checkbox" << Qt::Key_V << Keys{Qt::Key_F};
    QTest::newRow("graph") << "graph_checkbox" << Qt::Key_V << Keys{Qt::Key_G};
    QTest::newRow("manual") << "manual_action" << Qt::Key_H << Keys{Qt::Key_U};
    // This row and the next two count steps through the help menu: one Down for the update entry,
    // two for the start-up option, three for debug logging. Reordering that menu or adding an
    // entry above them changes the counts.
    QTest::newRow("update") << "update_action" << Qt::Key_H << Keys{Qt::Key_Down, Qt::Key_Return};
    QTest::newRow("update on start-up")
        << "start_up_action" << Qt::Key_H << Keys{Qt::Key_Down, Qt::Key_Down, Qt::Key_Return};
    QTest::newRow("debug logging") << "debug_action" << Qt::Key_H
                                   << Keys{Qt::Key_Down, Qt::Key_Down, Qt::Key_Down, Qt::Key_Return};
    QTest::newRow("licence") << "license_action" << Qt::Key_H << Keys{Qt::Key_V};
    QTest::newRow("third-party licences") << "third_party_action" << Qt::Key_H << Keys{Qt::Key_T};
    QTest::newRow("about") << "about_action" << Qt::Key_H << Keys{Qt::Key_A};
}

// Opens a menu by keyboard, types the row's keys, then checks in turn that just the wanted entry
// was triggered, that just its presenter signal went out, and, for an entry without such a signal,
// that its effect can be seen.
void TestMenuBarPresenter::keyboardReachesActions() {
    QFETCH(QString, action);
    QFETCH(Qt::Key, menuKey);
    QFETCH(QList<Qt::Key>, keys);
    Menu menu;
    BrowserStub browser;
    // Keeps the manual row from opening a real browser. The guard below removes the handler on
    // each way out, failed checks included. Being declared after the stub, it runs while the stub
    // still exists.
    QDesktopServices::setUrlHandler("https", &browser, "open");
    auto unsetBrowser = qScopeGuard([] { QDesktopServices::unsetUrlHandler("https"); });
    menu.window.resize(600, 300);
    menu.window.show();
    QApplication::setActiveWindow(&menu.window);
    QVERIFY(QTest::qWaitForWindowActive(&menu.window));

    const QMap<QString, QAction *> byMember{{"search_action", menu.view->search_action},
                                            {"connect_action", menu.view->connect_action},
                                            {"exit_action", menu.view->exit_action},
                                            {"save_data_action", menu.view->save_data_action},
                                            {"export_image_action", menu.view->export_image_action},
                                            {"load_program_action", menu.view->load_program_action},
                                            {"save_program_action", menu.view->save_program_action},
                                            {"play_program_action", menu.view->play_program_action},
                                            {"recordings_action", menu.view->recordings_action},
                                            {"theme_action", menu.view->theme_action},
                                            {"fan_checkbox", menu.view->fan_checkbox},
                                            {"graph_checkbox", menu.view->graph_checkbox},
                                            // Opens its submenu; its entries are tested apart.
                                            {"interval_menu", menu.view->interval_menu->menuAction()},
                                            {"manual_action", menu.view->manual_action},
                                            {"update_action", menu.view->update_action},
                                            {"start_up_action", menu.view->start_up_action},
                                            {"debug_action", menu.view->debug_action},
                                            {"license_action", menu.view->license_action},
                                            {"third_party_action", menu.view->third_party_action},
                                            {"about_action", menu.view->about_action}};
    // value() gives null for an unknown name, which the check after it turns into a test failure
    // instead of a crash.
    QAction *target = byMember.value(action);
    QVERIFY(target);
    // Every entry of the bar is watched, so a key that reaches the wrong one shows.
    std::vector<std::pair<QAction *, std::unique_ptr<QSignalSpy>>> spies;
    for (QMenu *submenu :
         {menu.view->file_menu, menu.view->program_menu, menu.view->view_menu, menu.view->help_menu}) {
        for (QAction *entry : submenu->actions()) {
            // Separators are listed among the actions too. A submenu counts as one entry, through
            // its menuAction().
            if (!entry->isSeparator())
                spies.emplace_back(entry, std::make_unique<QSignalSpy>(entry, &QAction::triggered));
        }
    }
    // Ties the map to the real menus: it holds 20 names, so a twenty-first entry in any of the
    // four menus fails here until the map knows it.
    QCOMPARE(spies.size(), size_t(byMember.size()));
    // The presenter's signals, by name.
    std::map<QByteArray, std::unique_ptr<QSignalSpy>> presenterSignals;
    for (const char *signature :
         {SIGNAL(search_signal()), SIGNAL(connect_signal()), SIGNAL(exit_signal()), SIGNAL(theme_signal()),
          SIGNAL(update_signal()), SIGNAL(fan_signal(bool)), SIGNAL(graph_signal(bool)),
          SIGNAL(save_data_signal()), SIGNAL(export_image_signal()), SIGNAL(load_program_signal()),
          SIGNAL(save_program_signal()), SIGNAL(play_program_signal()), SIGNAL(recordings_signal())}) {
        // Skips the code digit and cuts at the bracket, so 2fan_signal(bool) is filed as
        // fan_signal.
        const QByteArray name = QByteArray(signature + 1).split('(').first();
        presenterSignals[name] = std::make_unique<QSignalSpy>(&menu.presenter, signature);
    }

    QTest::keyClick(&menu.window, menuKey, Qt::AltModifier);
    QTRY_VERIFY(qobject_cast<QMenu *>(QApplication::activePopupWidget()) != nullptr);
    QMenu *opened = qobject_cast<QMenu *>(QApplication::activePopupWidget());
    // Makes sure that Alt and the letter opened the right menu before anything is typed into it.
    QVERIFY(opened->actions().contains(target));
    for (Qt::Key key : keys)
        QTest::keyClick(opened, key);

    // Waits for the wanted entry first. The zero counts are left to a second pass, because before
    // the trigger has arrived they would hold for any entry.
    for (const auto &[entry, spy] : spies) {
        if (entry == target)
            QTRY_COMPARE(spy->count(), 1);
    }
    for (const auto &[entry, spy] : spies)
        QVERIFY2(spy->count() == (entry == target ? 1 : 0), qPrintable(entry->text()));
    // Choosing an entry has to close the menu as well.
    QTRY_VERIFY(QApplication::activePopupWidget() == nullptr);

    // And the entry did what it is there for.
    const QMap<QString, QByteArray> emitted{{"search_action", "search_signal"},
                                            {"connect_action", "connect_signal"},
                                            {"exit_action", "exit_signal"},
                                            {"theme_action", "theme_signal"},
                                            {"update_action", "update_signal"},
                                            {"fan_checkbox", "fan_signal"},
                                            {"graph_checkbox", "graph_signal"},
                                            {"save_data_action", "save_data_signal"},
                                            {"export_image_action", "export_image_signal"},
                                            {"load_program_action", "load_program_signal"},
                                            {"save_program_action", "save_program_signal"},
                                            {"play_program_action", "play_program_signal"},
                                            {"recordings_action", "recordings_signal"}};
    // An action that is not in the map matches none of the names, so for it all thirteen signals
    // must have stayed silent.
    for (const auto &[name, spy] : presenterSignals)
        QVERIFY2(spy->count() == (name == emitted.value(action) ? 1 : 0), name.constData());
    if (emitted.contains(action)) {
        // The signal was the whole effect.
    } else if (action == QLatin1String("manual_action")) {
        QCOMPARE(browser.opened, QList<QUrl>{QUrl(Defaults::MANUAL_PAGE)});
    } else if (action == QLatin1String("start_up_action")) {
        QCOMPARE(menu.presenter.getUpdateOnStartup(), 1);
    } else if (action == QLatin1String("debug_action")) {
        QVERIFY(LogHandler::isDebugEnabled());
    } else {
        // Filled after the keys were typed, because a window may not exist before it is first
        // asked for; windowsShowAndClose allows for that with the third-party one.
        const QMap<QString, QWidget *> windows{{"license_action", menu.presenter.license_view.get()},
                                               {"third_party_action", menu.presenter.third_party_view.get()},
                                               {"about_action", menu.presenter.about_view.get()}};
        QVERIFY(windows.contains(action));
        QVERIFY(windows.value(action)->isVisible());
    }
    // Hides whatever window this row opened before the next row waits for its own window to become
    // active.
    menu.presenter.closeChildWindows();
}

// Of these two entries just the search follows the connection; the connect entry has to stay
// usable while a device is connected.
void TestMenuBarPresenter::searchDisabledWhileConnected() {
    Menu menu;
    menu.presenter.deviceChanged(true);
    QVERIFY(!menu.view->search_action->isEnabled());
    QVERIFY(menu.view->connect_action->isEnabled());
    menu.presenter.deviceChanged(false);
    QVERIFY(menu.view->search_action->isEnabled());
}

void TestMenuBarPresenter::windowsShowAndClose() {
    Menu menu;
    QVERIFY(!menu.presenter.about_view->isVisible());
    menu.view->about_action->trigger();
    QVERIFY(menu.presenter.about_view->isVisible());
    // The buttons in the about window lead to the same licence windows as the menu entries do.
    QTest::mouseClick(menu.presenter.about_view->license_button, Qt::LeftButton);
    QVERIFY(menu.presenter.license_view->isVisible());
    // The third-party window may not have been made yet, so null counts as not visible. After the
    // click below it has to exist.
    QVERIFY(!menu.presenter.third_party_view || !menu.presenter.third_party_view->isVisible());
    QTest::mouseClick(menu.presenter.about_view->third_party_button, Qt::LeftButton);
    QVERIFY(menu.presenter.third_party_view->isVisible());
    // The text depends on the working directory set in initTestCase, from where the real licence
    // files are found.
    QVERIFY(menu.presenter.license_view->license_box->toPlainText().startsWith("MIT License"));

    menu.presenter.closeChildWindows();
    QVERIFY(!menu.presenter.about_view->isVisible());
    QVERIFY(!menu.presenter.license_view->isVisible());
    QVERIFY(!menu.presenter.third_party_view->isVisible());
    // Closing hides; the content stays for the next showing.
    menu.view->third_party_action->trigger();
    QVERIFY(menu.presenter.third_party_view->isVisible());
    QVERIFY(!menu.presenter.third_party_view->license_box->toPlainText().isEmpty());
}

void TestMenuBarPresenter::manualOpensInBrowser() {
    Menu menu;
    BrowserStub browser;
    QDesktopServices::setUrlHandler("https", &browser, "open");
    menu.view->manual_action->trigger();
    // From here on https addresses go to the platform again, which the second half of the test
    // needs.
    QDesktopServices::unsetUrlHandler("https");
    QCOMPARE(browser.opened, QList<QUrl>{QUrl(Defaults::MANUAL_PAGE)});

    // Without any browser (the offscreen platform has none) the failure is only noted.
    if (QGuiApplication::platformName() != QLatin1String("offscreen"))
        QSKIP("a real desktop would open a browser");
    // Announces the warning that Qt prints when the call fails. The test also fails if that
    // warning does not come.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("openUrl"));
    menu.view->manual_action->trigger();
    QVERIFY(readLog().contains(" - src.presenters.MenuBarPresenter - INFO - Could not open " +
                               Defaults::MANUAL_PAGE + " in a web browser"));
}

// Makes the QApplication that the widgets need and runs the slots. The moc output is included
// below because both Q_OBJECT classes are defined in this .cpp file.
QTEST_MAIN(TestMenuBarPresenter)
#include "tst_MenuBarPresenter.moc"
