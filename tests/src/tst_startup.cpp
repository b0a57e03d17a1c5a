#include "ExceptHook.h"
#include "HalvexWidgets/ErrorDialog.h"
#include "QuorvaneApplication.h"
#include "Startup.h"
#include "util/LogHandler.h"

#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSplashScreen>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>
#include <QtTest>

namespace {

QStringList logMessages(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    QStringList messages;
    for (const QString &line : QString::fromLocal8Bit(file.readAll()).split('\n')) {
        const QStringList parts = line.split(QStringLiteral(" - "));
        if (parts.size() >= 4)
            messages << parts[2] + ' ' + parts.mid(3).join(QStringLiteral(" - "));
    }
    return messages;
}

// A widget whose slot fails, as a buggy handler in the program would.
class Faulty : public QPushButton {
  public:
    Faulty() {
        connect(this, &QPushButton::clicked, this, [] { throw std::runtime_error("slot failed"); });
    }
};

}  // namespace

class TestStartup : public QObject {
    Q_OBJECT
  private slots:
    void commandLine_data();
    void commandLine();
    void loadStepsLogAndAdvance_data();
    void loadStepsLogAndAdvance();
    void unexpectedErrorShowsDialogAndCarriesOn();
    void reportLinesKeepTheirBreaks();

  private:
    QTemporaryDir m_dir;
};

void TestStartup::commandLine_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("debug");
    QTest::addColumn<bool>("simulate");
    QTest::addColumn<int>("exitCode");  // -1: carry on
    QTest::newRow("plain") << QStringList{"quorvane"} << false << false << -1;
    QTest::newRow("debug") << QStringList{"quorvane", "--debug"} << true << false << -1;
    QTest::newRow("simulate") << QStringList{"quorvane", "--simulate", "--debug"} << true << true << -1;
    QTest::newRow("help") << QStringList{"quorvane", "--help"} << false << false << 0;
    QTest::newRow("-h") << QStringList{"quorvane", "-h"} << false << false << 0;
    QTest::newRow("help-all") << QStringList{"quorvane", "--help-all"} << false << false << 0;
    QTest::newRow("version") << QStringList{"quorvane", "--version", "--simulate"} << false << false << 0;
    QTest::newRow("unknown option") << QStringList{"quorvane", "--bogus"} << false << false << 2;
    // Qt's own options are left for QApplication, with or without their values.
    QTest::newRow("Qt platform option")
        << QStringList{"quorvane", "-platform", "offscreen", "--debug"} << true << false << -1;
    QTest::newRow("Qt options, = form and flags")
        << QStringList{"quorvane", "-style=Fusion", "-reverse", "--qwindowtitle", "x", "--simulate"} << false
        << true << -1;
}

void TestStartup::commandLine() {
    QFETCH(QStringList, arguments);
    QFETCH(bool, debug);
    QFETCH(bool, simulate);
    QFETCH(int, exitCode);
    const auto [options, exit] = Startup::parseCommandLine(arguments);
    QCOMPARE(exit.value_or(-1), exitCode);
    if (exitCode < 0) {
        QCOMPARE(options.debug, debug);
        QCOMPARE(options.simulate, simulate);
    }
}

void TestStartup::loadStepsLogAndAdvance_data() {
    QTest::addColumn<bool>("debug");
    QTest::newRow("INFO") << false;
    QTest::newRow("DEBUG") << true;
}

void TestStartup::loadStepsLogAndAdvance() {
    QFETCH(bool, debug);
    const QString path = m_dir.filePath(QStringLiteral("steps.log"));
    LogHandler::install(path, debug);
    auto [splash, bar] = Startup::create_splash_screen();
    QCOMPARE(bar->maximum(), 18);
    QCOMPARE(bar->value(), 0);
    Startup::loadModules(bar);
    QCOMPARE(bar->value(), 18);
    QCOMPARE(bar->text(), QStringLiteral("Loaded 18 of 18 modules"));
    QVERIFY(splash->isVisible());
    delete splash;
    LogHandler::uninstall();

    const QStringList messages = logMessages(path);
    const QStringList groups{"INFO Loading third party packages", "INFO Loading Halvex packages",
                             "INFO Loading local packages"};
    QStringList loaded;
    for (const QString &m : messages)
        if (m.endsWith(QLatin1String(" loaded")))
            loaded << m;
    if (!debug) {
        QCOMPARE(messages, groups);
        return;
    }
    QCOMPARE(messages.size(), 21);
    QCOMPARE(loaded.size(), 18);
    QCOMPARE(messages.indexOf(groups[0]), 0);
    QCOMPARE(messages.indexOf(groups[1]), 11);
    QCOMPARE(messages.indexOf(groups[2]), 16);
    QCOMPARE(messages.mid(12, 4),
             QStringList({"DEBUG HalvexDeviceFinder loaded", "DEBUG HalvexFileFunctions loaded",
                          "DEBUG HalvexPlotWidgets loaded", "DEBUG HalvexWidgets loaded"}));
    QCOMPARE(messages.mid(17, 4), QStringList({"DEBUG util loaded", "DEBUG models loaded",
                                               "DEBUG views loaded", "DEBUG presenters loaded"}));
}

void TestStartup::unexpectedErrorShowsDialogAndCarriesOn() {
    const QString path = m_dir.filePath(QStringLiteral("hook.log"));
    LogHandler::install(path, false);
    install_except_hook();

    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *faulty = new Faulty;
    auto *edit = new QLineEdit;
    layout->addWidget(faulty);
    layout->addWidget(edit);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    QString dialogTitle, dialogText;
    bool dialogWasModal = false;
    // Close the dialog as a user would, once it is up.
    QTimer closer;
    connect(&closer, &QTimer::timeout, this, [&] {
        if (auto *dialog = qobject_cast<ErrorDialog *>(QApplication::activeModalWidget())) {
            dialogTitle = dialog->windowTitle();
            dialogText = dialog->text();
            dialogWasModal = dialog->isModal();
            dialog->button(QMessageBox::Ok)->click();
        }
    });
    closer.start(20);
    QTest::mouseClick(faulty, Qt::LeftButton);
    closer.stop();

    QCOMPARE(dialogTitle, QStringLiteral("Halvex Quorvane Error"));
    QVERIFY(dialogText.startsWith(QStringLiteral("Halvex Quorvane has encountered an unexpected error.\n")));
    QVERIFY(dialogWasModal);

    // The window still answers.
    edit->setFocus();
    QTest::keyClicks(edit, QStringLiteral("still here"));
    QCOMPARE(edit->text(), QStringLiteral("still here"));

    LogHandler::uninstall();
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly | QIODevice::Text));
    const QString log = QString::fromLocal8Bit(file.readAll());
    QVERIFY(log.contains(QStringLiteral(" - root - ERROR - ")));
    QVERIFY(log.contains(QStringLiteral("std::runtime_error: slot failed")));
}

void TestStartup::reportLinesKeepTheirBreaks() {
    const QStringList lines = report_lines(QStringLiteral("a\nb\nValueError: c"));
    QCOMPARE(lines, QStringList({"a\n", "b\n", "ValueError: c\n"}));
}

int main(int argc, char *argv[]) {
    QuorvaneApplication app(argc, argv);
    TestStartup test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_startup.moc"
