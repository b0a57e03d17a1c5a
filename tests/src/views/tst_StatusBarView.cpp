/*
 * Checks the status bar's fault text, its update messages with their timed clearing, and the way
 * ordinary messages outlast status tips. Simple cases call a bare StatusBar and read its labels,
 * while those about links, tips and layout put it in a QMainWindow, since they depend on event
 * delivery or real geometry. The clearing tests shorten the bar's own timer and then wait for the
 * label to empty. The download link is followed with a real mouse click, caught by a URL handler.
 */
#include "util/Defaults.h"
#include "views/StatusBarView.h"

#include <QDesktopServices>
#include <QEnterEvent>
#include <QMainWindow>
#include <QMenuBar>
#include <QSignalSpy>
#include <QStatusTipEvent>
#include <QTest>
#include <QTextDocument>
#include <QToolButton>

namespace {

// Stands in for the web browser.
class BrowserStub : public QObject {
    Q_OBJECT
  public:
    // Keeps every URL in order of arrival, so a link opened twice would show up as two entries.
    QList<QUrl> opened;
  public slots:
    // Must be a slot, because QDesktopServices calls its handler by name through the meta-object
    // system.
    void open(const QUrl &url) { opened << url; }
};

// Renders the label's HTML to plain text, so tests compare what a reader sees: an escaped &lt;
// comes back as <.
QString shownText(const QLabel *label) {
    QTextDocument document;
    document.setHtml(label->text());
    return document.toPlainText();
}

}  // namespace

// The _data slot runs before faultText and feeds it one row per call; the remaining slots run once
// each.
class TestStatusBarView : public QObject {
    Q_OBJECT

  private slots:
    void faultText_data();
    void faultText();
    void themeChangeKeepsFaultText();
    void faultZeroEmpties();
    void updateTextsAndClearing();
    void laterLinkSurvivesEarlierTimer();
    void versionTextIsEscaped();
    void linkOpensDownloadPage();
    void messageSurvivesStatusTips();
    void updateLabelStaysAtRightEnd();
};

void TestStatusBarView::faultText_data() {
    QTest::addColumn<QString>("theme");
    QTest::addColumn<int>("fault");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("colour");

    QTest::newRow("driver, dark") << "dark" << 1 << "Driver fault!"
                                  << "#FDD835";
    QTest::newRow("fan, dark") << "dark" << 2 << "Fan fault!"
                               << "#FDD835";
    QTest::newRow("sensor, light") << "light" << 3 << "Sensor fault!"
                                   << "#F9A825";
    QTest::newRow("overtemperature, light") << "light" << 4 << "Overtemperature fault!"
                                            << "#F9A825";
    // Codes outside 1 to 4, on either side, get the general text but still the theme's warning
    // colour.
    QTest::newRow("unknown code") << "dark" << 7 << "Fault"
                                  << "#FDD835";
    QTest::newRow("negative code") << "light" << -1 << "Fault"
                                   << "#F9A825";
}

void TestStatusBarView::faultText() {
    QFETCH(QString, theme);
    QFETCH(int, fault);
    QFETCH(QString, text);
    QFETCH(QString, colour);
    StatusBar bar;
    bar.updateTheme(theme);
    bar.updateFaultStatus(fault);
    QCOMPARE(bar.fault_label->text(), text);
    QCOMPARE(bar.fault_label->styleSheet(), QStringLiteral("color: %1; font-weight: bold;").arg(colour));

    // The colour reaches the screen.
    bar.resize(600, 30);
    // A style sheet reaches the palette and font only when the widget is polished, which showing
    // it brings about, so these are read after exposure.
    bar.show();
    QVERIFY(QTest::qWaitForWindowExposed(&bar));
    QCOMPARE(bar.fault_label->palette().color(QPalette::WindowText), QColor(colour));
    QVERIFY(bar.fault_label->font().bold());
}

void TestStatusBarView::themeChangeKeepsFaultText() {
    StatusBar bar;
    bar.updateTheme("dark");
    bar.updateFaultStatus(2);
    // The fault is not reported again, so the bar itself has to keep the text and swap only the
    // colour, here from #FDD835 to #F9A825.
    bar.updateTheme("light");
    QCOMPARE(bar.fault_label->text(), QStringLiteral("Fan fault!"));
    QCOMPARE(bar.fault_label->styleSheet(), QStringLiteral("color: #F9A825; font-weight: bold;"));
}

void TestStatusBarView::faultZeroEmpties() {
    StatusBar bar;
    // Start from a visible text, so that the empty label afterwards is the work of code 0.
    bar.updateFaultStatus(7);
    QCOMPARE(bar.fault_label->text(), QStringLiteral("Fault"));
    bar.updateFaultStatus(0);
    QVERIFY(bar.fault_label->text().isEmpty());
}

void TestStatusBarView::updateTextsAndClearing() {
    StatusBar bar;
    QCOMPARE(bar.clear_timer.interval(), 10000);
    // The default of 10 s was checked above; it is cut to 150 ms because QTRY_VERIFY gives up
    // after 5 s by default.
    bar.clear_timer.setInterval(150);

    bar.startUpdateCheck();
    QCOMPARE(shownText(bar.update_label), QStringLiteral("Checking for software updates..."));
    // The checking text has no time limit: it stays until a result replaces it, however long the
    // answer takes.
    QVERIFY(!bar.clear_timer.isActive());

    bar.updateError();
    QCOMPARE(shownText(bar.update_label), QStringLiteral("Error checking for updates"));
    // Error and no-update texts are passing notices, and each must start the timer itself.
    QTRY_VERIFY(bar.update_label->text().isEmpty());

    bar.noUpdateAvailable();
    QCOMPARE(shownText(bar.update_label), QStringLiteral("No update available"));
    QTRY_VERIFY(bar.update_label->text().isEmpty());
}

void TestStatusBarView::laterLinkSurvivesEarlierTimer() {
    StatusBar bar;
    bar.clear_timer.setInterval(150);
    // Starts the 150 ms timer, which is still running when the next check begins.
    bar.noUpdateAvailable();
    // A second check from the menu, before the first one's text has gone.
    bar.startUpdateCheck();
    bar.updateAvailable("1.2.0");
    // Well past the 150 ms of the first notice: if its timer were left running, it would wipe the
    // link by now.
    QTest::qWait(400);
    QCOMPARE(shownText(bar.update_label), QStringLiteral("Version 1.2.0 available"));

    // An error after a link clears again, a full interval after its own text.
    bar.updateError();
    // The link had no running timer, so the error must start one anew.
    QVERIFY(bar.clear_timer.isActive());
    QTRY_VERIFY(bar.update_label->text().isEmpty());
}

void TestStatusBarView::versionTextIsEscaped() {
    StatusBar bar;
    // The version text carries markup and a ready-made entity. Both must be shown letter for
    // letter, so &amp; has to become &amp;amp; in the HTML.
    bar.updateAvailable(R"(1.2.0<img src="x">&amp;)");
    QCOMPARE(shownText(bar.update_label), QStringLiteral(R"(Version 1.2.0<img src="x">&amp; available)"));
    // Compares the raw HTML as well: the only tag is the bar's own link, and even the quotes are
    // escaped.
    QCOMPARE(bar.update_label->text(),
             QStringLiteral("<a href=\"%1\">Version 1.2.0&lt;img src=&quot;x&quot;&gt;&amp;amp; "
                            "available</a>")
                 .arg(Defaults::DOWNLOAD_PAGE));
}

void TestStatusBarView::linkOpensDownloadPage() {
    BrowserStub browser;
    // From here on, https links opened through QDesktopServices go to the stub and no browser
    // starts. The registration is global to the process, hence the unset at the end.
    QDesktopServices::setUrlHandler("https", &browser, "open");
    QMainWindow window;
    // Created without a parent, as setStatusBar hands ownership to the window.
    auto *bar = new StatusBar;
    window.setStatusBar(bar);
    window.resize(800, 200);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    bar->updateAvailable("1.2.0");
    // The label gets its width from a later layout pass; clicking before that would miss the link
    // text.
    QTRY_VERIFY(bar->update_label->width() > 10);
    const QPoint middle = bar->update_label->rect().center();
    QTest::mouseClick(bar->update_label, Qt::LeftButton, {}, middle);
    QTRY_COMPARE(browser.opened, QList<QUrl>{QUrl(Defaults::DOWNLOAD_PAGE)});
    QDesktopServices::unsetUrlHandler("https");
}

void TestStatusBarView::messageSurvivesStatusTips() {
    QMainWindow window;
    auto *bar = new StatusBar;
    window.setStatusBar(bar);
    auto *button = new QToolButton;
    // On Enter a widget sends its status tip up through its parents, and on Leave an empty one;
    // QMainWindow passes them on to its status bar.
    button->setStatusTip("Search for connected Halvex Peltier Stages.");
    window.setCentralWidget(button);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    // An older message: a fresh one is held against tips for a while.
    bar->message_hold_ms = 0;
    bar->showMessage("Connecting to device at /dev/pts/3");
    QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
    QCoreApplication::sendEvent(button, &enter);
    QCOMPARE(bar->currentMessage(), QStringLiteral("Search for connected Halvex Peltier Stages."));
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(button, &leave);
    // The empty tip must bring back the covered message rather than leave the bar blank.
    QCOMPARE(bar->currentMessage(), QStringLiteral("Connecting to device at /dev/pts/3"));

    // A menu clears its tip the same way, with an empty tip sent up to the window.
    QStatusTipEvent empty{QString()};
    QCoreApplication::sendEvent(window.menuBar(), &empty);
    QCOMPARE(bar->currentMessage(), QStringLiteral("Connecting to device at /dev/pts/3"));

    // A new message replaces the old one for good.
    bar->showMessage("Device disconnected");
    // Another round of hovering shows that the newer message is the one remembered.
    QCoreApplication::sendEvent(button, &enter);
    QCoreApplication::sendEvent(button, &leave);
    QCOMPARE(bar->currentMessage(), QStringLiteral("Device disconnected"));
}

void TestStatusBarView::updateLabelStaysAtRightEnd() {
    QMainWindow window;
    auto *bar = new StatusBar;
    window.setStatusBar(bar);
    // Wide enough for three texts side by side.
    window.resize(900, 300);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    bar->updateFaultStatus(2);
    bar->updateBackupStatus("Recording not backed up: disk full");
    bar->noUpdateAvailable();
    // Positions mean nothing until the layout has run, so wait for both labels to be visible and
    // to have a width.
    QTRY_VERIFY(bar->backup_label->isVisible() && bar->update_label->isVisible());
    QTRY_VERIFY(bar->update_label->width() > 0);

    const auto right = [](const QLabel *label) { return label->geometry().right(); };
    // Strictly less, so the two labels may not overlap by even one pixel.
    QVERIFY2(right(bar->backup_label) < bar->update_label->x(),
             "backup label must stand left of the update label");
    QVERIFY(right(bar->fault_label) < bar->update_label->x());
    // No label may reach further right than the update label, whichever order they were filled in.
    const QLabel *labels[] = {bar->fault_label, bar->backup_label, bar->update_label};
    for (const QLabel *label : labels)
        QVERIFY(right(label) <= right(bar->update_label));
}

// Supplies main and the application object; the moc include serves both Q_OBJECT classes defined
// above.
QTEST_MAIN(TestStatusBarView)
#include "tst_StatusBarView.moc"
