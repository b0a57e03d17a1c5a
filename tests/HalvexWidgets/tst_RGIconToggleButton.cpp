/*
 * Drives an RGIconToggleButton through pointer input, direct calls and theme changes, and checks
 * the colour and glyph it ends up with. The colour depends on the theme, the checked state and
 * whether the pointer hovers or presses, so the tests fix those three and compare against hex
 * values. CHECK_SHOWN compares both the colour the button reports and the one in its icon, which
 * catches a button that updates one without the other. It is a macro since QCOMPARE returns from
 * the function it stands in, and that must be the test itself.
 */
#include "HalvexWidgets/RGIconToggleButton.h"

#include "Foundation/ErrorKinds.h"
#include "IconFont/IconFont.h"
#include "widget_test_helpers.h"

#include <QApplication>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <QtTest>

// What the button shows: the colour it reports and the colour of the glyph actually drawn.
#define CHECK_SHOWN(button, expected)                             \
    do {                                                          \
        QCOMPARE((button).iconColour(), QColor(expected));        \
        QCOMPARE(glyphColour((button).icon()), QColor(expected)); \
    } while (false)

class TestRGIconToggleButton : public QObject {
    Q_OBJECT
  private slots:
    void startsUncheckedRedInTheDarkTheme();
    void clickOverTheButtonColourSequence_data();
    void clickOverTheButtonColourSequence();
    void releaseOutsideKeepsStateAndShowsHover();
    void setCheckedRecoloursAndEmitsOnlyOnChange();
    void showsTheGlyphOfEachState();
    void updateThemeAcceptsOnlyTheTwoThemes();
    void iconFillsScaleOfTheSmallerSide();
    void badArgumentsFailAtConstruction();
};

void TestRGIconToggleButton::startsUncheckedRedInTheDarkTheme() {
    RGIconToggleButton button("mdi6.power");
    QVERIFY(button.isCheckable());
    QVERIFY(!button.isChecked());
    QCOMPARE(button.theme(), QStringLiteral("dark"));
    CHECK_SHOWN(button, "#C3144B");
    QCOMPARE(button.sizePolicy().horizontalPolicy(), QSizePolicy::Preferred);
    QCOMPARE(button.sizePolicy().verticalPolicy(), QSizePolicy::Preferred);
}

// Each row lists five colours by position. The third and fifth agree because both are the base
// colour of the checked state: in the dark row #009639 shows while toggled is emitted, #13B44F
// replaces it as hover once the release is done, and #009639 returns when the pointer leaves.
void TestRGIconToggleButton::clickOverTheButtonColourSequence_data() {
    QTest::addColumn<QString>("theme");
    QTest::addColumn<QStringList>("colours");  // enter, press, base after toggle, release, leave
    QTest::newRow("dark") << "dark" << QStringList{"#D23C6C", "#9C0837", "#009639", "#13B44F", "#009639"};
    QTest::newRow("light") << "light" << QStringList{"#B74165", "#7C0D2F", "#06845C", "#389D7D", "#06845C"};
}

// Driven by the pointer: move in, press, release over the button, move out.
void TestRGIconToggleButton::clickOverTheButtonColourSequence() {
    QFETCH(QString, theme);
    QFETCH(QStringList, colours);
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    // The layout gives the button to the window, which deletes it. The 80 px of spacing below it
    // leave a part of the window that the pointer can move to without being over the button.
    auto *button = new RGIconToggleButton("mdi6.power");
    button->setFixedSize(80, 80);
    layout->addWidget(button);
    layout->addSpacing(80);
    button->updateTheme(theme);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    QStringList atToggle;
    // Caught inside the signal because this colour is gone by the time mouseRelease returns.
    // name() gives lower-case hex, hence toUpper to match the table.
    connect(button, &QAbstractButton::toggled, this,
            [&] { atToggle << button->iconColour().name(QColor::HexRgb).toUpper(); });
    QSignalSpy toggled(button, &QAbstractButton::toggled);

    QTest::mouseMove(button, button->rect().center());
    // Enter events from a pointer move arrive through the event loop, so the colour is polled.
    // Once it has changed, the icon can be compared directly.
    QTRY_COMPARE(button->iconColour(), QColor(colours[0]));
    QCOMPARE(glyphColour(button->icon()), QColor(colours[0]));
    QTest::mousePress(button, Qt::LeftButton, {}, button->rect().center());
    CHECK_SHOWN(*button, colours[1]);
    QTest::mouseRelease(button, Qt::LeftButton, {}, button->rect().center());
    QCOMPARE(toggled.count(), 1);
    QCOMPARE(toggled.first().first().toBool(), true);
    QCOMPARE(atToggle, QStringList{colours[2]});
    CHECK_SHOWN(*button, colours[3]);
    QVERIFY(button->isChecked());
    QTest::mouseMove(&window, QPoint(40, 150));
    QTRY_COMPARE(button->iconColour(), QColor(colours[4]));
    QCOMPARE(glyphColour(button->icon()), QColor(colours[4]));
}

void TestRGIconToggleButton::releaseOutsideKeepsStateAndShowsHover() {
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *button = new RGIconToggleButton("mdi6.power");
    button->setFixedSize(80, 80);
    layout->addWidget(button);
    layout->addSpacing(80);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QSignalSpy toggled(button, &QAbstractButton::toggled);

    QTest::mousePress(button, Qt::LeftButton, {}, button->rect().center());
    CHECK_SHOWN(*button, "#9C0837");
    // The point is in the button's coordinates, 50 px below its bottom edge, so Qt does not count
    // it as a click and nothing toggles.
    QTest::mouseRelease(button, Qt::LeftButton, {}, QPoint(40, 130));
    QCOMPARE(toggled.count(), 0);
    QVERIFY(!button->isChecked());
    CHECK_SHOWN(*button, "#D23C6C");

    // The same from the checked state shows the checked hover colour.
    button->setChecked(true);
    QTest::mousePress(button, Qt::LeftButton, {}, button->rect().center());
    CHECK_SHOWN(*button, "#007B2E");
    QTest::mouseRelease(button, Qt::LeftButton, {}, QPoint(40, 130));
    QVERIFY(button->isChecked());
    CHECK_SHOWN(*button, "#13B44F");
}

void TestRGIconToggleButton::setCheckedRecoloursAndEmitsOnlyOnChange() {
    RGIconToggleButton button("mdi6.power");
    QSignalSpy toggled(&button, &QAbstractButton::toggled);
    button.setChecked(true);
    QCOMPARE(toggled.count(), 1);
    CHECK_SHOWN(button, "#009639");

    // Leave the glyph in a hover colour, then set the state it already has.
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    // sendEvent delivers at once, so the hover needs neither a shown window nor polling.
    QApplication::sendEvent(&button, &enter);
    CHECK_SHOWN(button, "#13B44F");
    button.setChecked(true);
    // No second signal, yet the hover colour gives way to the base colour: recolouring on
    // setChecked cannot rest on toggled alone.
    QCOMPARE(toggled.count(), 1);
    CHECK_SHOWN(button, "#009639");

    button.setChecked(false);
    QCOMPARE(toggled.count(), 2);
    CHECK_SHOWN(button, "#C3144B");
}

// The second glyph is optional. With two, each state has its own; with one, both states share it
// and just the colour tells them apart.
void TestRGIconToggleButton::showsTheGlyphOfEachState() {
    RGIconToggleButton two("mdi6.eye-off", QStringLiteral("mdi6.eye"));
    QVERIFY(sameIcon(two.icon(), IconFont::icon("mdi6.eye-off", QColor("#C3144B"))));
    two.setChecked(true);
    QVERIFY(sameIcon(two.icon(), IconFont::icon("mdi6.eye", QColor("#009639"))));
    two.toggle();  // the base class path, through buttonToggled
    QVERIFY(sameIcon(two.icon(), IconFont::icon("mdi6.eye-off", QColor("#C3144B"))));

    RGIconToggleButton one("mdi6.power");
    one.setChecked(true);
    QVERIFY(sameIcon(one.icon(), IconFont::icon("mdi6.power", QColor("#009639"))));
}

void TestRGIconToggleButton::updateThemeAcceptsOnlyTheTwoThemes() {
    RGIconToggleButton button("mdi6.power");
    button.setChecked(true);
    button.updateTheme("light");
    QCOMPARE(button.theme(), QStringLiteral("light"));
    CHECK_SHOWN(button, "#06845C");
    try {
        // The name is matched with case, and a refused name leaves theme and colour as they were.
        button.updateTheme("Dark");
        QFAIL("no error for an unknown theme");
    } catch (const InvalidArgumentError &error) {
        QCOMPARE(error.message(), QStringLiteral("Theme must be one of ['dark', 'light']"));
    }
    QCOMPARE(button.theme(), QStringLiteral("light"));
    CHECK_SHOWN(button, "#06845C");
    button.updateTheme("dark");
    CHECK_SHOWN(button, "#009639");
}

void TestRGIconToggleButton::iconFillsScaleOfTheSmallerSide() {
    RGIconToggleButton full("mdi6.power", std::nullopt, 1.0);
    full.resize(75, 90);
    full.show();
    QVERIFY(QTest::qWaitForWindowExposed(&full));
    // The smaller side counts: min(75, 90) * 1.0 = 75. The size is read after show because Qt
    // holds back the resize event of a hidden widget until then.
    QCOMPARE(full.iconSize(), QSize(75, 75));

    RGIconToggleButton standard("mdi6.power");
    standard.resize(43, 60);
    standard.show();
    QVERIFY(QTest::qWaitForWindowExposed(&standard));
    QCOMPARE(standard.iconSize(), QSize(32, 32));
}

void TestRGIconToggleButton::badArgumentsFailAtConstruction() {
    // Both values lie just outside the range, whose ends are accepted: 0.0 is built below and 1.0
    // in iconFillsScaleOfTheSmallerSide.
    for (double scale : {-0.01, 1.01}) {
        try {
            RGIconToggleButton button("mdi6.power", std::nullopt, scale);
            QFAIL("no error for a bad scale");
        } catch (const InvalidArgumentError &error) {
            QCOMPARE(error.message(), QStringLiteral("Scale must be a float between 0 and 1."));
        }
    }
    RGIconToggleButton zero("mdi6.power", std::nullopt, 0.0);
    QCOMPARE(zero.scale(), 0.0);
    QVERIFY_THROWS_EXCEPTION(UnknownGlyphError, RGIconToggleButton("mdi6.powr"));
    QVERIFY_THROWS_EXCEPTION(UnknownGlyphError,
                             RGIconToggleButton("mdi6.power", QStringLiteral("mdi6.powr")));
}

QTEST_MAIN(TestRGIconToggleButton)
#include "tst_RGIconToggleButton.moc"
