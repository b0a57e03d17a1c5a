/*
 * Checks the functions that give the whole application a dark or light look, through its palette,
 * base style, style sheet and fonts. This state belongs to the one QApplication and outlives each
 * test, so a test that reads it applies the theme it needs first and does not count on the order
 * of the slots. Some tests read the palette or the sheet text back, others disturb them and apply
 * the theme again, and one renders real widgets and searches their pixels. The guess of a theme
 * from a desktop palette is tested on its own, without touching the application.
 */
#include "HalvexWidgets/ColourTheme.h"
#include "HalvexWidgets/ExpandingLabel.h"
#include "HalvexWidgets/FixedLabel.h"
#include "HalvexWidgets/PlotGroupBox.h"
#include "HalvexWidgets/StatusBarSeparator.h"

#include "Foundation/ErrorKinds.h"

#include <QApplication>
#include <QFontDatabase>
#include <QStyle>
#include <QtTest>

namespace {

// Every colour of a widget's own rendering, to see whether a style rule reached it.
bool grabContains(QWidget &widget, const QColor &colour) {
    // Gives a widget with a tiny size hint at least 80 by 40 pixels, so that there is something to
    // search.
    widget.resize(widget.sizeHint().expandedTo(QSize(80, 40)));
    // grab renders the widget without it being shown on screen. One exactly matching pixel is
    // enough; blended edge pixels do not count.
    const QImage image = widget.grab().toImage();
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y).rgb() == colour.rgb())
                return true;
    return false;
}

// Qt hands out the instance as a QCoreApplication, while the theme functions take a QApplication.
// The cast holds because QTEST_MAIN creates the full widget application.
QApplication &app() {
    return *qobject_cast<QApplication *>(QCoreApplication::instance());
}

}  // namespace

class TestColourTheme : public QObject {
    Q_OBJECT
  private slots:
    void paletteRoles_data();
    void paletteRoles();
    void applyingTwiceEqualsOnce();
    void themeShowingIsNotRestyled();
    void styleSheetsDifferAsTheThemesSay();
    void invalidThemeLeavesSheet();
    void deprecatedAliasesForward();
    void ruleReachesWidget_data();
    void ruleReachesWidget();
    void fontsRegister();
    void detectTheme_data();
    void detectTheme();
};

// The group and role columns are plain ints, cast back to the palette enums in the test. Expected
// colours for both themes sit in one row, so a single row checks a switch in each direction.
void TestColourTheme::paletteRoles_data() {
    QTest::addColumn<int>("group");
    QTest::addColumn<int>("role");
    QTest::addColumn<QColor>("dark");
    QTest::addColumn<QColor>("light");
    const struct {
        const char *name;
        QPalette::ColorRole role;
        QColor dark, light;
    } roles[] = {
        {"Window", QPalette::Window, QColor(53, 53, 53), QColor(235, 238, 247)},
        {"WindowText", QPalette::WindowText, QColor(221, 221, 222), QColor(21, 22, 23)},
        {"Base", QPalette::Base, QColor(42, 43, 45), QColor(245, 246, 251)},
        {"AlternateBase", QPalette::AlternateBase, QColor(21, 22, 23), QColor(224, 229, 244)},
        {"ToolTipBase", QPalette::ToolTipBase, QColor(53, 53, 53), QColor(245, 246, 251)},
        {"ToolTipText", QPalette::ToolTipText, QColor(221, 221, 222), QColor(21, 22, 23)},
        {"PlaceholderText", QPalette::PlaceholderText, QColor(118, 120, 123), QColor(118, 120, 123)},
        {"Text", QPalette::Text, QColor(221, 221, 222), QColor(21, 22, 23)},
        {"Button", QPalette::Button, QColor(53, 53, 53), QColor(224, 229, 244)},
        {"ButtonText", QPalette::ButtonText, QColor(221, 221, 222), QColor(21, 22, 23)},
        {"BrightText", QPalette::BrightText, QColor(255, 255, 255), QColor(221, 221, 222)},
        {"Light", QPalette::Light, QColor(221, 221, 222), QColor(245, 246, 251)},
        {"Midlight", QPalette::Midlight, QColor(187, 187, 189), QColor(235, 238, 247)},
        {"Mid", QPalette::Mid, QColor(152, 154, 156), QColor(187, 187, 189)},
        {"Dark", QPalette::Dark, QColor(42, 43, 45), QColor(152, 154, 156)},
        {"Shadow", QPalette::Shadow, QColor(21, 22, 23), QColor(21, 22, 23)},
        {"Highlight", QPalette::Highlight, QColor(65, 143, 222), QColor(57, 73, 156)},
        {"HighlightedText", QPalette::HighlightedText, QColor(21, 22, 23), QColor(245, 246, 251)},
        {"Link", QPalette::Link, QColor(0, 180, 197), QColor(5, 99, 69)},
        {"LinkVisited", QPalette::LinkVisited, QColor(65, 143, 222), QColor(6, 132, 92)},
    };
    // Active and inactive windows must look the same, so each entry yields two rows with equal
    // colours.
    for (const auto &r : roles) {
        QTest::addRow("active %s", r.name) << int(QPalette::Active) << int(r.role) << r.dark << r.light;
        QTest::addRow("inactive %s", r.name) << int(QPalette::Inactive) << int(r.role) << r.dark << r.light;
    }
    // Disabled text has the same grey in both themes, also on a selection, whose background loses
    // its accent colour.
    const QColor grey(118, 120, 123);
    QTest::addRow("disabled WindowText")
        << int(QPalette::Disabled) << int(QPalette::WindowText) << grey << grey;
    QTest::addRow("disabled Text") << int(QPalette::Disabled) << int(QPalette::Text) << grey << grey;
    QTest::addRow("disabled ButtonText")
        << int(QPalette::Disabled) << int(QPalette::ButtonText) << grey << grey;
    QTest::addRow("disabled Highlight")
        << int(QPalette::Disabled) << int(QPalette::Highlight) << QColor(42, 43, 45) << QColor(187, 187, 189);
    QTest::addRow("disabled HighlightedText")
        << int(QPalette::Disabled) << int(QPalette::HighlightedText) << grey << grey;
    // A role without a special disabled colour must show the same value as in the active group;
    // Base stands as the example.
    QTest::addRow("disabled Base keeps the theme value")
        << int(QPalette::Disabled) << int(QPalette::Base) << QColor(42, 43, 45) << QColor(245, 246, 251);
}

void TestColourTheme::paletteRoles() {
    QFETCH(int, group);
    QFETCH(int, role);
    QFETCH(QColor, dark);
    QFETCH(QColor, light);
    const auto g = QPalette::ColorGroup(group);
    const auto r = QPalette::ColorRole(role);

    // Starting from light makes the dark call a real change of theme, whatever the previous row
    // left behind.
    apply_light_theme(app());
    apply_dark_theme(app());
    QCOMPARE(QApplication::palette().color(g, r), dark);
    apply_light_theme(app());
    QCOMPARE(QApplication::palette().color(g, r), light);
}

// Compares palette and sheet after one and after two calls, which would catch a sheet that is
// appended to instead of replaced.
void TestColourTheme::applyingTwiceEqualsOnce() {
    apply_dark_theme(app());
    const QPalette palette = QApplication::palette();
    const QString sheet = app().styleSheet();
    apply_dark_theme(app());
    QCOMPARE(QApplication::palette(), palette);
    QCOMPARE(app().styleSheet(), sheet);
    // With a sheet set, style() is Qt's sheet wrapper; without it, the base style shows.
    QApplication::setStyle(QStringLiteral("Windows"));
    // The dark theme was already applied, yet the call must notice the foreign base style and put
    // Fusion back.
    apply_dark_theme(app());
    // Leaves the application without a sheet, so a later test has to apply a theme before it reads
    // one.
    app().setStyleSheet(QString());
    QCOMPARE(QApplication::style()->name().toLower(), QStringLiteral("fusion"));
}

// Restyling a built window costs as much as building it: the theme already showing is left as it
// is, and anything that changed it since is undone.
void TestColourTheme::themeShowingIsNotRestyled() {
    apply_dark_theme(app());
    // Kept as a pointer, because the test is about identity: a second call that installed a new
    // style object would fail even if it looked the same.
    const QStyle *style = QApplication::style();
    apply_dark_theme(app());
    QCOMPARE(QApplication::style(), style);

    // Skipping the work must not go too far: asking for the other theme still has to change
    // palette and sheet.
    apply_light_theme(app());
    QCOMPARE(QApplication::palette().color(QPalette::Window), QColor(235, 238, 247));
    QVERIFY(app().styleSheet().contains(QStringLiteral("border-radius: 37%")));

    const QString sheet = app().styleSheet();
    // From here on one thing at a time is altered behind the theme's back, first the sheet, then
    // the palette, then the base style. After each, applying the same theme must restore it, so a
    // remembered theme name alone is not enough to decide that nothing needs doing.
    app().setStyleSheet(QStringLiteral("QLabel { color: red; }"));
    apply_light_theme(app());
    QCOMPARE(app().styleSheet(), sheet);

    QPalette changed = QApplication::palette();
    changed.setColor(QPalette::Base, Qt::red);
    QApplication::setPalette(changed);
    apply_light_theme(app());
    QCOMPARE(QApplication::palette().color(QPalette::Base), QColor(245, 246, 251));

    QApplication::setStyle(QStringLiteral("Windows"));
    apply_light_theme(app());
    // The sheet has to go before the name is read, since the wrapper would otherwise stand in
    // front of the base style.
    app().setStyleSheet(QString());
    QCOMPARE(QApplication::style()->name().toLower(), QStringLiteral("fusion"));
}

void TestColourTheme::styleSheetsDifferAsTheThemesSay() {
    apply_dark_theme(app());
    const QString dark = app().styleSheet();
    apply_light_theme(app());
    const QString light = app().styleSheet();
    // The brace is part of the search text, so a rule for a part of the widget, such as
    // QTabWidget::pane, does not count as a match.
    QVERIFY(dark.contains(QStringLiteral("QTabWidget {")));
    QVERIFY(!light.contains(QStringLiteral("QTabWidget {")));
    QVERIFY(dark.contains(QStringLiteral("PowerButton:disabled:checked")));
    QVERIFY(!light.contains(QStringLiteral("PowerButton:disabled:checked")));
    QCOMPARE(dark.count(QStringLiteral("OutputLCD:disabled {")), 1);
    // The light sheet has the disabled rule twice and the dark one once, so the sheets are not
    // simply copies with other colours.
    QCOMPARE(light.count(QStringLiteral("OutputLCD:disabled {")), 2);
    QVERIFY(light.contains(QStringLiteral("border-radius: 37%")));
}

// An unknown name must throw InvalidArgumentError and leave the sheet of the previous theme
// untouched, which means the name is rejected before anything is set.
void TestColourTheme::invalidThemeLeavesSheet() {
    apply_light_theme(app());
    const QString sheet = app().styleSheet();
    try {
        _apply_base_theme(app(), QStringLiteral("sepia"));
        // Reached only if nothing was thrown; QFAIL records the failure and returns from the test.
        QFAIL("no error for an unknown theme");
    } catch (const InvalidArgumentError &e) {
        QCOMPARE(e.message(), QStringLiteral("Invalid theme: sepia"));
    }
    QCOMPARE(app().styleSheet(), sheet);
}

void TestColourTheme::deprecatedAliasesForward() {
    // Calling a deprecated function makes the compiler warn. The warning is switched off for these
    // calls only and restored by the matching pop.
    QT_WARNING_PUSH
    QT_WARNING_DISABLE_DEPRECATED
    QTest::ignoreMessage(QtWarningMsg, "applyDarkTheme is deprecated, please use apply_dark_theme instead.");
    // The message has to be announced before the call. Qt Test fails the test if the exact text
    // never arrives, so this checks the warning as well as the colour that shows the call was
    // passed on.
    applyDarkTheme(app());
    QCOMPARE(QApplication::palette().color(QPalette::Window), QColor(53, 53, 53));
    QTest::ignoreMessage(QtWarningMsg,
                         "applyLightTheme is deprecated, please use apply_light_theme instead.");
    applyLightTheme(app());
    QCOMPARE(QApplication::palette().color(QPalette::Window), QColor(235, 238, 247));
    QTest::ignoreMessage(QtWarningMsg, "addOpenSans is deprecated, please use add_open_sans instead.");
    addOpenSans();
    QT_WARNING_POP
}

void TestColourTheme::ruleReachesWidget_data() {
    QTest::addColumn<QString>("theme");
    QTest::addColumn<QString>("widgetClass");
    QTest::addColumn<QColor>("colour");
    // Two themes and two widgets give four rows. The separator colours do not occur in the palette
    // table above, while the group box backgrounds equal the Base colour of their theme.
    for (const QString &theme : {QStringLiteral("dark"), QStringLiteral("light")}) {
        const bool light = theme == QLatin1String("light");
        QTest::addRow("%s PlotGroupBox background", qPrintable(theme))
            << theme << "PlotGroupBox" << (light ? QColor(245, 246, 251) : QColor(42, 43, 45));
        QTest::addRow("%s StatusBarSeparator line", qPrintable(theme))
            << theme << "StatusBarSeparator" << (light ? QColor("#d6d8e1") : QColor("#303030"));
    }
}

void TestColourTheme::ruleReachesWidget() {
    QFETCH(QString, theme);
    QFETCH(QString, widgetClass);
    QFETCH(QColor, colour);
    if (theme == QLatin1String("dark"))
        apply_dark_theme(app());
    else
        apply_light_theme(app());
    std::unique_ptr<QWidget> widget;
    if (widgetClass == QLatin1String("PlotGroupBox"))
        widget = std::make_unique<PlotGroupBox>();
    else
        widget = std::make_unique<StatusBarSeparator>();
    // A type selector in a style sheet is matched against the class name in the meta object. A
    // class without Q_OBJECT would report its base class there, and its rule would not apply.
    QCOMPARE(QString::fromLatin1(widget->metaObject()->className()), widgetClass);
    QVERIFY(grabContains(*widget, colour));
}

void TestColourTheme::fontsRegister() {
    apply_dark_theme(app());
    // Fonts are registered by a call of their own; the family check below relies on it.
    add_open_sans();
    // The system may have Open Sans too; the library must bring its own.
    QVERIFY(QFile::exists(QStringLiteral(":/HalvexWidgets/open-sans")));
    QVERIFY(QFile::exists(QStringLiteral(":/HalvexWidgets/open-sans-italic")));
    QVERIFY(QFontDatabase::families().contains(QStringLiteral("Open Sans")));
    FixedLabel fixed(QStringLiteral("22.0"));
    ExpandingLabel expanding(QStringLiteral("22.0"));
    // A widget that was never shown has not been polished, so its font may not yet reflect the
    // sheet. This forces the polish before the font is read.
    fixed.ensurePolished();
    expanding.ensurePolished();
    QCOMPARE(QString::fromLatin1(fixed.metaObject()->className()), QStringLiteral("FixedLabel"));
    QCOMPARE(fixed.font().pointSize(), 16);
    QVERIFY(fixed.font().bold());
    QCOMPARE(expanding.font().pointSize(), 25);
    QCOMPARE(fixed.font().family(), QStringLiteral("Open Sans"));
}

void TestColourTheme::detectTheme_data() {
    QTest::addColumn<QColor>("text");
    QTest::addColumn<QColor>("window");
    QTest::addColumn<QString>("theme");
    QTest::newRow("light desktop") << QColor(0, 0, 0) << QColor(239, 239, 239) << "light";
    QTest::newRow("dark desktop") << QColor(252, 252, 252) << QColor(49, 54, 59) << "dark";
    // A tie counts as dark. Both colours have an HSL lightness midway between 0 and 128, whereas a
    // weighted grey would rate the red as darker than the green and lead to light.
    QTest::newRow("equal lightness") << QColor(128, 0, 0) << QColor(0, 128, 0) << "dark";
    // One step of difference is enough: text at 100 on a window at 101 is darker than its
    // background, which means light.
    QTest::newRow("text just darker") << QColor(100, 100, 100) << QColor(101, 101, 101) << "light";
}

void TestColourTheme::detectTheme() {
    QFETCH(QColor, text);
    QFETCH(QColor, window);
    QFETCH(QString, theme);
    QPalette palette;
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::Window, window);
    // The leading colons pick the free function; without them the name would find this test slot,
    // which takes no arguments.
    QCOMPARE(::detectTheme(palette), theme);
}

// Supplies main, which creates the QApplication before the test object. The moc file is included
// below because a class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(TestColourTheme)
#include "tst_colour_theme.moc"
