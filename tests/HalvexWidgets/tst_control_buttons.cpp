/*
 * Checks the tool-bar style buttons: their sizes and text, the tool tip they send on hover, the
 * icon size that follows the button, and the checkable button's glyph and colour. Layout, hover
 * and painting need a shown window, so those tests wait until the window is exposed before acting.
 * Icons are compared with ones freshly built by IconFont in the expected colour. The application
 * palette is shared state: two tests change it and do not restore it, so a test must not assume
 * the colours it starts with.
 */
#include "HalvexWidgets/AutoSizeControlButton.h"
#include "HalvexWidgets/CheckableControlButton.h"
#include "HalvexWidgets/ColourTheme.h"
#include "HalvexWidgets/ControlButton.h"

#include "IconFont/IconFont.h"
#include "widget_test_helpers.h"

#include <QApplication>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <QtTest>

// Qt Test runs the private slots in the order they are declared, and a slot ending in _data fills
// the table for the slot of the same name without the ending.
class TestControlButtons : public QObject {
    Q_OBJECT
  private slots:
    void controlButtonSizesAndText();
    void hoverSignalsCarryTheToolTip();
    void autoSizeIconIsThreeQuartersOfTheSmallerSide_data();
    void autoSizeIconIsThreeQuartersOfTheSmallerSide();
    void checkableButtonFollowsItsStateInButtonTextColour();
    void checkableButtonWithoutCheckedGlyph();
    void checkableButtonKeepsItsColourUntilChangeIcon();
};

void TestControlButtons::controlButtonSizesAndText() {
    const QIcon icon = IconFont::icon("mdi6.fire");
    ControlButton plain(icon);
    QCOMPARE(plain.minimumSize(), QSize(50, 50));
    QCOMPARE(plain.sizePolicy().horizontalPolicy(), QSizePolicy::MinimumExpanding);
    QCOMPARE(plain.sizePolicy().verticalPolicy(), QSizePolicy::MinimumExpanding);
    QCOMPARE(plain.toolButtonStyle(), Qt::ToolButtonIconOnly);
    QVERIFY(plain.text().isEmpty());

    // The height comes before the width in the constructor: 60, 40 gives a minimum size 40 wide
    // and 60 high. A label also switches the style from icon only to text under the icon.
    ControlButton labelled(icon, "Heat", 60, 40);
    QCOMPARE(labelled.minimumSize(), QSize(40, 60));
    QCOMPARE(labelled.text(), QStringLiteral("Heat"));
    QCOMPARE(labelled.toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
}

void TestControlButtons::hoverSignalsCarryTheToolTip() {
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *button = new ControlButton(IconFont::icon("mdi6.fire"));
    // The fixed size keeps the point (25, 25) inside the button, and the spacing below leaves room
    // to move the pointer off it while it stays in the window.
    button->setFixedSize(50, 50);
    layout->addWidget(button);
    layout->addSpacing(60);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QSignalSpy entered(button, &ControlButton::mouse_enter);
    QSignalSpy left(button, &ControlButton::mouse_leave);

    button->setToolTip("first");
    QTest::mouseMove(button, QPoint(25, 25));
    // Enter and leave events arrive through the event loop, so the count is polled instead of
    // compared at once.
    QTRY_COMPARE(entered.count(), 1);
    QCOMPARE(entered.first().first().toString(), QStringLiteral("first"));
    QTest::mouseMove(&window, QPoint(25, 100));
    QTRY_COMPARE(left.count(), 1);

    // The tip is read at the moment of entering.
    button->setToolTip("second");
    QTest::mouseMove(button, QPoint(25, 25));
    QTRY_COMPARE(entered.count(), 2);
    QCOMPARE(entered.last().first().toString(), QStringLiteral("second"));
}

void TestControlButtons::autoSizeIconIsThreeQuartersOfTheSmallerSide_data() {
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("icon");
    QTest::newRow("tool bar button 43x43") << QSize(43, 43) << 32;  // 32.25 truncated
    QTest::newRow("wide") << QSize(120, 50) << 37;                  // 37.5 truncated
    QTest::newRow("tall") << QSize(50, 101) << 37;
}

void TestControlButtons::autoSizeIconIsThreeQuartersOfTheSmallerSide() {
    QFETCH(QSize, size);
    QFETCH(int, icon);
    AutoSizeControlButton button(IconFont::icon("mdi6.content-save"), QString(), 10, 10);
    // The constructor only got a minimum of 10 by 10; the fixed size is what the icon must follow.
    button.setFixedSize(size);
    button.show();
    QVERIFY(QTest::qWaitForWindowExposed(&button));
    QCOMPARE(button.iconSize(), QSize(icon, icon));

    // Also after a later resize, and on paint even if someone changed the icon size in between.
    button.setFixedSize(size * 2);
    // The product is truncated after doubling, not before: a smaller side of 50 gives 75, while
    // twice the earlier 37 would be 74.
    QTRY_COMPARE(button.iconSize(), QSize(int(0.75 * 2 * qMin(size.width(), size.height())),
                                          int(0.75 * 2 * qMin(size.width(), size.height()))));
    button.setIconSize(QSize(5, 5));
    // Grabbing paints the widget before it returns, so the size can be compared without waiting.
    button.grab();
    QCOMPARE(button.iconSize().width(), int(0.75 * 2 * qMin(size.width(), size.height())));
}

void TestControlButtons::checkableButtonFollowsItsStateInButtonTextColour() {
    // The palette is set before the button is built, because the icon is already expected in this
    // colour straight after construction.
    QPalette palette = QApplication::palette();
    palette.setColor(QPalette::ButtonText, QColor("#123456"));
    QApplication::setPalette(palette);

    CheckableControlButton button("mdi6.eye-off", QStringLiteral("mdi6.eye"));
    QVERIFY(button.isCheckable());
    QVERIFY(button.text().isEmpty());
    QCOMPARE(button.minimumSize(), QSize(50, 50));
    QVERIFY(sameIcon(button.icon(), IconFont::icon("mdi6.eye-off", QColor("#123456"))));

    button.setFixedSize(43, 43);
    button.show();
    QVERIFY(QTest::qWaitForWindowExposed(&button));
    // Clicking toggles the checked state, and the icon has to be swapped by the time the click
    // returns, since nothing waits here.
    QTest::mouseClick(&button, Qt::LeftButton);
    QVERIFY(button.isChecked());
    QVERIFY(sameIcon(button.icon(), IconFont::icon("mdi6.eye", QColor("#123456"))));
    QTest::mouseClick(&button, Qt::LeftButton);
    QVERIFY(sameIcon(button.icon(), IconFont::icon("mdi6.eye-off", QColor("#123456"))));
}

void TestControlButtons::checkableButtonWithoutCheckedGlyph() {
    CheckableControlButton button("ph.play-fill");
    // The colour is read from the palette instead of written out, so the test holds whichever
    // palette an earlier test left behind.
    const QColor colour = QApplication::palette().color(QPalette::ButtonText);
    button.setChecked(true);
    QVERIFY(sameIcon(button.icon(), IconFont::icon("ph.play-fill", colour)));
    button.setChecked(false);
    QVERIFY(sameIcon(button.icon(), IconFont::icon("ph.play-fill", colour)));
}

void TestControlButtons::checkableButtonKeepsItsColourUntilChangeIcon() {
    apply_dark_theme(*qApp);
    CheckableControlButton button("ph.play-fill", QStringLiteral("ph.stop-fill"));
    button.setChecked(true);
    QCOMPARE(glyphColour(button.icon()), QColor("#DDDDDE"));
    apply_light_theme(*qApp);
    // A theme change alone leaves the drawn icon as it was; code that switches themes must call
    // changeIcon to recolour it.
    QCOMPARE(glyphColour(button.icon()), QColor("#DDDDDE"));
    // The argument picks the glyph, so passing the current state keeps the stop glyph and changes
    // just its colour.
    button.changeIcon(button.isChecked());
    QCOMPARE(glyphColour(button.icon()), QColor("#151617"));
    QVERIFY(sameIcon(button.icon(), IconFont::icon("ph.stop-fill", QColor("#151617"))));
}

QTEST_MAIN(TestControlButtons)
#include "tst_control_buttons.moc"
