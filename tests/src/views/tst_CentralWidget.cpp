/*
 * Puts a CentralWidget into a bare QMainWindow and checks how it sizes that window while the graph
 * view, the fan view and the fault banner come and go. Every test gets a new, exposed window from
 * init() and loses it in cleanup(). The tests settle the window with resizeWindow(false) before
 * they toggle the graph, and bound the expected sizes by what the screen offers, so that they also
 * hold on a small display.
 */
#include "views/CentralWidget.h"

#include "HalvexWidgets/OutputLCD.h"

#include "views/TemperatureConsoleView.h"
#include "views/TemperatureGraphView.h"

#include <QAbstractSpinBox>
#include <QComboBox>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QScreen>
#include <QStatusBar>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

class TestCentralWidget : public QObject {
    Q_OBJECT

  private slots:
    void init();
    void cleanup();
    void startsCompactAndFixed();
    void expandingTwiceChangesNothing();
    void expandedSizeIsRemembered();
    void toggleButtonFollowsAndFanView();
    void faultBannerFitsTheCompactWindow_data();
    void faultBannerFitsTheCompactWindow();

  private:
    // The window's frame is part of what must fit the screen.
    QSize available() const {
        // With a free screen area of 1280 x 800 and a frame that adds 2 x 30 pixels, 1278 x 770
        // remain for the window itself.
        return m_window->screen()->availableGeometry().size() -
               (m_window->frameGeometry().size() - m_window->size());
    }
    std::unique_ptr<QMainWindow> m_window;
    // Owned by m_window once it is the central widget, so it dangles from cleanup() until the next
    // init().
    CentralWidget *m_view = nullptr;
};

void TestCentralWidget::init() {
    m_window = std::make_unique<QMainWindow>();
    m_view = new CentralWidget(m_window.get());
    m_window->setCentralWidget(m_view);
    m_window->show();
    // The frame's size is known only once the window system has shown the window, and available()
    // depends on it.
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
}

void TestCentralWidget::cleanup() {
    m_window.reset();
}

void TestCentralWidget::startsCompactAndFixed() {
    QVERIFY(m_view->graph_view->isHidden());
    m_view->resizeWindow(false);
    // Width and height are treated separately: the larger of constant and size hint counts, then
    // the screen limits it.
    const QSize expected = CentralWidget::COMPACT_WINDOW_SIZE.expandedTo(m_view->console_view->sizeHint())
                               .boundedTo(available());
    // Equal minimum and maximum sizes are what make the window fixed.
    QCOMPARE(m_window->minimumSize(), expected);
    QCOMPARE(m_window->maximumSize(), expected);
    QCOMPARE(m_window->size(), expected);
}

void TestCentralWidget::expandingTwiceChangesNothing() {
    m_view->resizeWindow(false);
    m_view->toggleGraphView(true);
    QVERIFY(!m_view->graph_view->isHidden());
    const QSize minimum = CentralWidget::EXPANDED_MIN_WINDOW_SIZE.boundedTo(available());
    QCOMPARE(m_window->size(), minimum);
    QCOMPARE(m_window->minimumSize(), minimum);
    QCOMPARE(m_window->maximumSize(), CentralWidget::EXPANDED_MAX_WINDOW_SIZE.boundedTo(available()));
    // Leaves the minimum size, so that a second expansion which sized the window again would show.
    m_window->resize(minimum + QSize(20, 0));
    m_view->toggleGraphView(true);
    QCOMPARE(m_window->size(), minimum + QSize(20, 0));
    // The size is remembered when the graph is hidden, which has not happened yet.
    QVERIFY(!m_view->stretchedSize().has_value());
}

void TestCentralWidget::expandedSizeIsRemembered() {
    m_view->resizeWindow(false);
    m_view->toggleGraphView(true);
    const QSize maximum = CentralWidget::EXPANDED_MAX_WINDOW_SIZE.boundedTo(available());
    // Bounded first, since the window could not take a size above its maximum and the comparisons
    // below would fail.
    const QSize chosen = QSize(1000, 800).boundedTo(maximum);
    m_window->resize(chosen);
    m_view->toggleGraphView(false);
    QVERIFY(m_view->graph_view->isHidden());
    QCOMPARE(m_view->stretchedSize(), std::optional<QSize>(chosen));
    QCOMPARE(m_window->minimumSize(), m_window->maximumSize());
    m_view->toggleGraphView(true);
    QCOMPARE(m_window->size(), chosen);
}

void TestCentralWidget::toggleButtonFollowsAndFanView() {
    m_view->resizeWindow(false);
    // The console's toggle reaches toggleGraphView through the presenter; here the widget alone.
    m_view->toggleGraphView(true);
    QVERIFY(m_view->console_view->graph_toggle_button->isChecked());
    m_view->toggleGraphView(false);
    QVERIFY(!m_view->console_view->graph_toggle_button->isChecked());
    m_view->toggleFanView(true);
    QVERIFY(m_view->console_view->fan_toggle_button->isChecked());
    QVERIFY(m_view->console_view->fan_rpm_lcd->isVisible());
    QCOMPARE(m_view->console_view->fan_toggle_button->toolTip(), QStringLiteral("Hide fan view."));
    // Disabling the controls must leave both view toggles usable.
    m_view->enableControls(false);
    QVERIFY(m_view->console_view->graph_toggle_button->isEnabled());
    QVERIFY(m_view->console_view->fan_toggle_button->isEnabled());
}

void TestCentralWidget::faultBannerFitsTheCompactWindow_data() {
    QTest::addColumn<int>("fault");
    QTest::addColumn<bool>("fanView");
    for (int fault : {1, 2, 3, 4, 7}) {
        QTest::addRow("fault %d", fault) << fault << false;
        QTest::addRow("fault %d, fan view", fault) << fault << true;
    }
}

// The compact window grows for the banner's wrapped lines, without squeezing the console.
void TestCentralWidget::faultBannerFitsTheCompactWindow() {
    QFETCH(int, fault);
    QFETCH(bool, fanView);
    // The bars of the real window take their share of its fixed height.
    m_window->menuBar()->addMenu(QStringLiteral("File"));
    m_window->addToolBar(QStringLiteral("Connection"))->addWidget(new QComboBox);
    m_window->statusBar()->showMessage(QStringLiteral("Connected."));
    QTest::qWait(50);
    // Set before the compact size is taken, because that size depends on the console's size hint.
    m_view->toggleFanView(fanView);
    m_view->resizeWindow(false);
    const QSize compact = m_window->size();
    TemperatureConsoleView *console = m_view->console_view;
    console->updateFaultStatus(fault);
    QLabel *banner = console->fault_banner;
    QTRY_VERIFY(banner->isVisible());
    QTest::qWait(50);
    // The height the wrapped text needs at the width the banner really got; anything less cuts
    // lines off.
    QVERIFY2(banner->height() >= banner->heightForWidth(banner->width()),
             qPrintable(QStringLiteral("%1 px for %2 px of text")
                            .arg(banner->height())
                            .arg(banner->heightForWidth(banner->width()))));
    for (QAbstractSpinBox *box : console->findChildren<QAbstractSpinBox *>()) {
        if (box->isVisible())
            QVERIFY2(
                box->height() >= box->sizeHint().height(),
                qPrintable(QStringLiteral("%1 px of %2").arg(box->height()).arg(box->sizeHint().height())));
    }
    console->updateFaultStatus(0);
    // Retried, because the window may shrink only after further layout events.
    QTRY_COMPARE(m_window->size(), compact);
}

QTEST_MAIN(TestCentralWidget)
#include "tst_CentralWidget.moc"
