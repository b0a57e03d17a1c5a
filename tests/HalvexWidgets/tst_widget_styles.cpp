/*
 * Shows or polishes styled widgets under a theme and compares what they draw with the colours,
 * sizes and fonts expected of the style sheets. Each theme-dependent test applies its own theme
 * first, because the style belongs to the whole application and stays set afterwards. Pixels are
 * read from grabs of the widget, or of its window where the point is what shows behind it. The
 * last test tells the hover look from the keyboard focus look by comparing three shots of one
 * button.
 */
#include "HalvexWidgets/ColourTheme.h"
#include "HalvexWidgets/ExpandingLabel.h"
#include "HalvexWidgets/FixedLabel.h"
#include "HalvexWidgets/OutputLCD.h"
#include "HalvexWidgets/PlotGroupBox.h"
#include "HalvexWidgets/PowerButton.h"
#include "HalvexWidgets/RGIconToggleButton.h"
#include "HalvexWidgets/StatusBarSeparator.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QPushButton>
#include <QtTest>

// The style sheets select these widgets by class name: check that their rules really reach
// them, by the pixels they draw.
class TestWidgetStyles : public QObject {
    Q_OBJECT
  private slots:
    void classNamesAreWhatTheSheetsSelect();
    void outputLcdBackground_data();
    void outputLcdBackground();
    void powerButtonBackground_data();
    void powerButtonBackground();
    void rgIconToggleButtonIsBareAndAtLeast75_data();
    void rgIconToggleButtonIsBareAndAtLeast75();
    void labelFonts();
    void rgIconToggleButtonFocusIsNotHover_data();
    void rgIconToggleButtonFocusIsNotHover();

  private:
    // Any name other than dark gives the light theme.
    void applyTheme(const QString &theme) {
        theme == "dark" ? apply_dark_theme(*qApp) : apply_light_theme(*qApp);
    }
};

void TestWidgetStyles::classNamesAreWhatTheSheetsSelect() {
    FixedLabel fixed;
    ExpandingLabel expanding;
    OutputLCD lcd;
    PowerButton power;
    RGIconToggleButton toggle("mdi6.power");
    StatusBarSeparator separator;
    PlotGroupBox plots;
    // A class without its own Q_OBJECT would report its base class's name, and a selector for its
    // own name would then miss it. The list only points at the local objects above and owns none
    // of them.
    const QList<QPair<QObject *, const char *>> named{
        {&fixed, "FixedLabel"},  {&expanding, "ExpandingLabel"},  {&lcd, "OutputLCD"},
        {&power, "PowerButton"}, {&toggle, "RGIconToggleButton"}, {&separator, "StatusBarSeparator"},
        {&plots, "PlotGroupBox"}};
    for (const auto &[object, name] : named) {
        QCOMPARE(object->metaObject()->className(), name);
    }
}

void TestWidgetStyles::outputLcdBackground_data() {
    QTest::addColumn<QString>("theme");
    QTest::addColumn<QColor>("enabled");
    QTest::addColumn<QColor>("disabled");
    QTest::newRow("dark") << "dark" << QColor("#151617") << QColor("#2A2B2D");
    QTest::newRow("light") << "light" << QColor("#EBEEF7") << QColor("#DDDDDE");
}

void TestWidgetStyles::outputLcdBackground() {
    QFETCH(QString, theme);
    QFETCH(QColor, enabled);
    QFETCH(QColor, disabled);
    applyTheme(theme);
    OutputLCD lcd("25.0", 6);
    // Asks for more than the widest size allowed, so that the limit decides: 500 becomes 350, and
    // the 100 asked for later becomes 200.
    lcd.resize(500, 80);
    lcd.show();
    QVERIFY(QTest::qWaitForWindowExposed(&lcd));
    QCOMPARE(lcd.grab().toImage().pixelColor(2, 2), enabled);
    // Width limits of 200 to 350 px hold in both states.
    QCOMPARE(lcd.width(), 350);
    lcd.setEnabled(false);
    QCOMPARE(lcd.grab().toImage().pixelColor(2, 2), disabled);
    lcd.resize(100, 80);
    QCOMPARE(lcd.width(), 200);
}

void TestWidgetStyles::powerButtonBackground_data() {
    QTest::addColumn<QString>("theme");
    QTest::addColumn<QColor>("off");
    QTest::addColumn<QColor>("on");
    QTest::addColumn<QColor>("disabled");
    QTest::newRow("dark") << "dark" << QColor("#C3144B") << QColor("#009639") << QColor("#BBBBBD");
    QTest::newRow("light") << "light" << QColor("#A5113F") << QColor("#06845C") << QColor("#54565A");
}

void TestWidgetStyles::powerButtonBackground() {
    QFETCH(QString, theme);
    QFETCH(QColor, off);
    QFETCH(QColor, on);
    QFETCH(QColor, disabled);
    applyTheme(theme);
    QWidget window;
    auto *layout = new QHBoxLayout(&window);
    auto *button = new PowerButton;
    layout->addWidget(button);
    window.resize(120, 120);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(button->size(), QSize(75, 75));
    // Just inside the top edge, above the glyph.
    const QPoint probe(37, 3);
    QCOMPARE(button->grab().toImage().pixelColor(probe), off);
    button->setChecked(true);
    QCOMPARE(button->grab().toImage().pixelColor(probe), on);
    button->setChecked(false);
    button->setEnabled(false);
    QCOMPARE(button->grab().toImage().pixelColor(probe), disabled);
    // Round: the corners show the window behind the button.
    const QImage shot = window.grab(button->geometry()).toImage();
    QCOMPARE(shot.pixelColor(1, 1), QApplication::palette().color(QPalette::Window));
    QCOMPARE(shot.pixelColor(73, 73), QApplication::palette().color(QPalette::Window));
}

void TestWidgetStyles::rgIconToggleButtonIsBareAndAtLeast75_data() {
    QTest::addColumn<QString>("theme");
    QTest::newRow("dark") << "dark";
    QTest::newRow("light") << "light";
}

void TestWidgetStyles::rgIconToggleButtonIsBareAndAtLeast75() {
    QFETCH(QString, theme);
    applyTheme(theme);
    QWidget window;
    auto *layout = new QHBoxLayout(&window);
    auto *button = new RGIconToggleButton("mdi6.power", std::nullopt, 0.5);
    layout->addWidget(button);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY(button->width() >= 75);
    QVERIFY(button->height() >= 75);
    // The window hands its only button the focus, whose ring is checked on its own below.
    button->clearFocus();
    QVERIFY(!button->hasFocus());

    // No background and no frame: every pixel of the button's outer ring is the window colour.
    const QColor window_colour = QApplication::palette().color(QPalette::Window);
    const QImage shot = window.grab(button->geometry()).toImage();
    for (int x = 0; x < shot.width(); ++x) {
        // For each column the three topmost and three bottommost rows are compared.
        for (int y : {0, 1, 2, shot.height() - 3, shot.height() - 2, shot.height() - 1}) {
            QCOMPARE(shot.pixelColor(x, y), window_colour);
        }
    }
}

void TestWidgetStyles::labelFonts() {
    applyTheme("light");
    FixedLabel fixed("heading");
    ExpandingLabel expanding("value");
    // Fonts and colours from a style sheet are applied when a widget is polished, normally just
    // before it is shown. These are never shown, so the step is forced; otherwise the checks could
    // read the default font.
    fixed.ensurePolished();
    expanding.ensurePolished();
    QCOMPARE(fixed.font().pointSize(), 16);
    QVERIFY(fixed.font().bold());
    QCOMPARE(expanding.font().pointSize(), 25);
    StatusBarSeparator separator;
    separator.ensurePolished();
    QCOMPARE(separator.palette().color(QPalette::WindowText), QColor("#d6d8e1"));
}

void TestWidgetStyles::rgIconToggleButtonFocusIsNotHover_data() {
    QTest::addColumn<QString>("theme");
    QTest::newRow("dark") << "dark";
    QTest::newRow("light") << "light";
}

void TestWidgetStyles::rgIconToggleButtonFocusIsNotHover() {
    QFETCH(QString, theme);
    applyTheme(theme);
    QWidget window;
    auto *layout = new QHBoxLayout(&window);
    auto *before = new QPushButton("before");
    auto *button = new RGIconToggleButton("mdi6.power", std::nullopt, 0.5);
    // iconColour is compared with this theme's RED and HOVER_RED below, so the button is told the
    // theme too.
    button->updateTheme(theme);
    layout->addWidget(before);
    layout->addWidget(button);
    window.show();
    // hasFocus is true only inside the active window, so the window must be active before the
    // focus is checked.
    QApplication::setActiveWindow(&window);
    QVERIFY(QTest::qWaitForWindowActive(&window));
    before->setFocus();
    QTRY_VERIFY(before->hasFocus());
    // Takes a fresh picture at each call, over the button's area of the window.
    const auto shot = [&] { return window.grab(button->geometry()).toImage(); };

    // Parks the pointer on the other button, which also holds the focus, so the first shot has
    // neither hover nor focus.
    QTest::mouseMove(before);
    const QImage plain = shot();
    QTest::mouseMove(button);
    // Hover arrives through the event loop, so the colour is polled and the shot is taken only
    // once it has changed.
    QTRY_COMPARE(button->iconColour(), QColor(HOVER_RED.value(theme)));
    const QImage hovered = shot();
    QTest::mouseMove(before);
    // The hover must be gone before the focus shot, or the two looks would mix.
    QTRY_COMPARE(button->iconColour(), QColor(RED.value(theme)));
    // Reached with the keyboard, as someone without a mouse reaches it.
    QTest::keyClick(before, Qt::Key_Tab);
    QTRY_VERIFY(button->hasFocus());
    const QImage focused = shot();

    QVERIFY(hovered != plain);
    QVERIFY2(focused != plain, "keyboard focus does not show");
    QVERIFY2(focused != hovered, "keyboard focus looks like hover");
    // A ring in the highlight colour at the top edge's middle, where otherwise the window shows.
    const QPoint top(plain.width() / 2, 1);
    const QColor window_colour = QApplication::palette().color(QPalette::Window);
    // The same pixel shows the window colour in the plain and hovered shots, so the highlight
    // found there afterwards comes from the focus.
    QCOMPARE(plain.pixelColor(top), window_colour);
    QCOMPARE(hovered.pixelColor(top), window_colour);
    QCOMPARE(focused.pixelColor(top), QApplication::palette().color(QPalette::Highlight));
}

QTEST_MAIN(TestWidgetStyles)
#include "tst_widget_styles.moc"
