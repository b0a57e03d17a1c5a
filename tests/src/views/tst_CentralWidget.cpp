#include "views/CentralWidget.h"

#include "HalvexWidgets/OutputLCD.h"

#include "views/TemperatureConsoleView.h"
#include "views/TemperatureGraphView.h"

#include <QMainWindow>
#include <QScreen>
#include <QTest>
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

  private:
    // The window's frame is part of what must fit the screen.
    QSize available() const {
        return m_window->screen()->availableGeometry().size() -
               (m_window->frameGeometry().size() - m_window->size());
    }
    std::unique_ptr<QMainWindow> m_window;
    CentralWidget *m_view = nullptr;
};

void TestCentralWidget::init() {
    m_window = std::make_unique<QMainWindow>();
    m_view = new CentralWidget(m_window.get());
    m_window->setCentralWidget(m_view);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
}

void TestCentralWidget::cleanup() {
    m_window.reset();
}

void TestCentralWidget::startsCompactAndFixed() {
    QVERIFY(m_view->graph_view->isHidden());
    m_view->resizeWindow(false);
    const QSize expected = CentralWidget::COMPACT_WINDOW_SIZE.expandedTo(m_view->console_view->sizeHint())
                               .boundedTo(available());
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
    m_window->resize(minimum + QSize(20, 0));
    m_view->toggleGraphView(true);
    QCOMPARE(m_window->size(), minimum + QSize(20, 0));
    QVERIFY(!m_view->stretchedSize().has_value());
}

void TestCentralWidget::expandedSizeIsRemembered() {
    m_view->resizeWindow(false);
    m_view->toggleGraphView(true);
    const QSize maximum = CentralWidget::EXPANDED_MAX_WINDOW_SIZE.boundedTo(available());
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
    m_view->enableControls(false);
    QVERIFY(m_view->console_view->graph_toggle_button->isEnabled());
    QVERIFY(m_view->console_view->fan_toggle_button->isEnabled());
}

QTEST_MAIN(TestCentralWidget)
#include "tst_CentralWidget.moc"
