/*
 * Checks the push buttons that carry an icon: built from an icon or an image path, scaled with the
 * button, swapped on toggle, or fixed to one glyph. The sizing rule is the scale times the smaller
 * side, truncated, and it must not feed back into the layout. Icon size is read after the button
 * is exposed, while icon swaps and recolouring are checked at once. Glyph icons are compared with
 * ones that IconFont builds for the same name and colour.
 */
#include "HalvexWidgets/AutoSizeIconButton.h"
#include "HalvexWidgets/CheckableIconButton.h"
#include "HalvexWidgets/DeleteButton.h"
#include "HalvexWidgets/IconButton.h"
#include "HalvexWidgets/PowerButton.h"
#include "HalvexWidgets/RefreshButton.h"
#include "HalvexWidgets/SaveButton.h"

#include "Foundation/ErrorKinds.h"
#include "IconFont/IconFont.h"
#include "widget_test_helpers.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QTemporaryDir>
#include <QtTest>

class TestIconButtons : public QObject {
    Q_OBJECT
  private slots:
    void iconButtonTakesAnIconOrAPath();
    void autoSizeIconButtonScale_data();
    void autoSizeIconButtonScale();
    void autoSizeIconButtonRejectsScalesOutsideZeroToOne_data();
    void autoSizeIconButtonRejectsScalesOutsideZeroToOne();
    void autoSizeHintDoesNotFollowTheIcon();
    void checkableIconButtonSwapsIcons();
    void glyphButtonsShowTheirGlyphInTheDefaultColour();
    void powerButton();
};

void TestIconButtons::iconButtonTakesAnIconOrAPath() {
    IconButton fromIcon(IconFont::icon("mdi6.fire", Qt::red));
    QCOMPARE(fromIcon.iconSize(), QSize(15, 15));
    QCOMPARE(glyphColour(fromIcon.icon()), QColor(Qt::red));

    IconButton truncated(IconFont::icon("mdi6.fire"), 20.9);
    // A fractional size is truncated, not rounded: 20.9 gives 20.
    QCOMPARE(truncated.iconSize(), QSize(20, 20));

    // The image lives in a temporary directory that is removed at the end of the test, so the
    // button is built while the file still exists.
    QTemporaryDir dir;
    const QString path = dir.filePath("dot.png");
    QImage dot(8, 8, QImage::Format_ARGB32);
    dot.fill(Qt::blue);
    QVERIFY(dot.save(path));
    IconButton fromPath(path, 24);
    QVERIFY(!fromPath.icon().isNull());
    QCOMPARE(glyphColour(fromPath.icon()), QColor(Qt::blue));

    // With no arguments the button is valid but has a null icon.
    IconButton none;
    QVERIFY(none.icon().isNull());
}

void TestIconButtons::autoSizeIconButtonScale_data() {
    QTest::addColumn<double>("scale");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("icon");
    // The smaller side is 43, and 0.75 * 43 = 32.25 is truncated to 32; the height of 80 plays no
    // part.
    QTest::newRow("default scale") << 0.75 << QSize(43, 80) << 32;
    QTest::newRow("full") << 1.0 << QSize(75, 90) << 75;
    // Both ends of the range are allowed: zero gives an empty icon instead of an error.
    QTest::newRow("zero") << 0.0 << QSize(75, 90) << 0;
    QTest::newRow("a third") << 1.0 / 3 << QSize(100, 100) << 33;
}

void TestIconButtons::autoSizeIconButtonScale() {
    QFETCH(double, scale);
    QFETCH(QSize, size);
    QFETCH(int, icon);
    AutoSizeIconButton button(IconFont::icon("mdi6.fire"), scale);
    button.setFixedSize(size);
    button.show();
    QVERIFY(QTest::qWaitForWindowExposed(&button));
    QCOMPARE(button.iconSize(), QSize(icon, icon));
}

void TestIconButtons::autoSizeIconButtonRejectsScalesOutsideZeroToOne_data() {
    QTest::addColumn<double>("scale");
    QTest::newRow("negative") << -0.1;
    QTest::newRow("above one") << 1.5;
    // NaN is neither below 0 nor above 1, so a check written as those two comparisons would let it
    // pass.
    QTest::newRow("not a number") << std::nan("");
}

void TestIconButtons::autoSizeIconButtonRejectsScalesOutsideZeroToOne() {
    QFETCH(double, scale);
    try {
        // The error must come from the constructor itself, so the button never exists with a bad
        // scale.
        AutoSizeIconButton button(QIcon(), scale);
        QFAIL("no error for a bad scale");
    } catch (const InvalidArgumentError &error) {
        QCOMPARE(error.message(), QStringLiteral("Scale must be a float between 0 and 1."));
    }
}

// The icon grows with the button; if the hint grew with the icon, a layout would keep enlarging
// a button whose icon fills it.
void TestIconButtons::autoSizeHintDoesNotFollowTheIcon() {
    QWidget window;
    auto *layout = new QHBoxLayout(&window);
    // A scale of 1.0 is the worst case, since the icon then fills the whole smaller side.
    auto *button = new AutoSizeIconButton(IconFont::icon("mdi6.square"), 1.0);
    layout->addWidget(button);
    layout->addStretch();
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const QSize hint = button->sizeHint();
    const QSize first = button->size();
    // Each round lets the layout and painting run and then asks for another paint, so a size that
    // crept up step by step would show.
    for (int round = 0; round < 5; ++round) {
        QApplication::processEvents();
        button->update();
    }
    QCOMPARE(button->size(), first);
    // The size has to be stable and also modest; a button that had already grown before the first
    // reading would pass the comparison above.
    QVERIFY(first.height() < 60);

    button->setFixedSize(300, 300);
    QTRY_COMPARE(button->iconSize(), QSize(300, 300));
    // The icon is now 300 by 300, yet the hint is the one taken when the button was small.
    QCOMPARE(button->sizeHint(), hint);
}

void TestIconButtons::checkableIconButtonSwapsIcons() {
    const QIcon off = IconFont::icon("mdi6.eye-off", Qt::red);
    const QIcon on = IconFont::icon("mdi6.eye", Qt::green);
    CheckableIconButton button(off, on);
    QVERIFY(button.isCheckable());
    QVERIFY(sameIcon(button.icon(), off));
    // toggle changes the state without a click, so the button need not be shown, and the icon
    // follows at once.
    button.toggle();
    QVERIFY(sameIcon(button.icon(), on));
    button.toggle();
    QVERIFY(sameIcon(button.icon(), off));

    // With a single icon, both states show it, and the checked state does not blank the button.
    CheckableIconButton single(off);
    single.toggle();
    QVERIFY(sameIcon(single.icon(), off));
}

void TestIconButtons::glyphButtonsShowTheirGlyphInTheDefaultColour() {
    RefreshButton refresh;
    SaveButton save(22);
    DeleteButton remove;
    // 15 is the size when none is given; the save button shows that it can be overridden.
    QCOMPARE(refresh.iconSize(), QSize(15, 15));
    QCOMPARE(save.iconSize(), QSize(22, 22));
    QVERIFY(sameIcon(refresh.icon(), IconFont::icon("mdi6.refresh")));
    QVERIFY(sameIcon(save.icon(), IconFont::icon("mdi6.content-save")));
    QVERIFY(sameIcon(remove.icon(), IconFont::icon("mdi6.delete")));
    // The colour is compared with the library's default instead of a fixed value, so the test does
    // not depend on what that default is.
    QCOMPARE(glyphColour(remove.icon()), IconFont::defaultColour());
}

void TestIconButtons::powerButton() {
    PowerButton button;
    QVERIFY(button.isCheckable());
    QCOMPARE(button.minimumSize(), QSize(30, 30));
    QCOMPARE(button.cursor().shape(), Qt::PointingHandCursor);
    QCOMPARE(button.sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
    QCOMPARE(button.sizePolicy().verticalPolicy(), QSizePolicy::Expanding);
    // The glyph starts out white whatever the palette, unlike the checkable control button, which
    // takes the button text colour.
    QVERIFY(sameIcon(button.icon(), IconFont::icon("mdi6.power", Qt::white)));

    button.changeIconColour(QColor("#151617"));
    QCOMPARE(button.iconColour(), QColor("#151617"));
    // Changing the colour rebuilds the icon at once, before the button is shown.
    QVERIFY(sameIcon(button.icon(), IconFont::icon("mdi6.power", QColor("#151617"))));

    button.setFixedSize(60, 50);
    button.show();
    QVERIFY(QTest::qWaitForWindowExposed(&button));
    // The icon follows the smaller side here too: 0.75 * 50 = 37.5, truncated to 37.
    QCOMPARE(button.iconSize(), QSize(37, 37));
}

// QTEST_MAIN creates the application object that widgets need before the first one is built. The
// moc file is included after it because the class with Q_OBJECT is declared in this source file
// and not in a header.
QTEST_MAIN(TestIconButtons)
#include "tst_icon_buttons.moc"
