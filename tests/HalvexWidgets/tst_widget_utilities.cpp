/*
 * Checks the window-centring helper, the hover-tip helpers and the default icon names against
 * fixed expected values. The centring results depend on the screen, so main describes one to Qt's
 * offscreen platform in a temporary JSON file before it creates the QApplication, and the centring
 * test confirms that this screen is in use before it compares positions. The icon names are
 * compared as text and then looked up in the icon font, so a name that is spelt as expected but
 * has no glyph still fails.
 */
#include "HalvexWidgets/DefaultIcons.h"
#include "HalvexWidgets/WidgetUtilities.h"

#include "IconFont/IconFont.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryFile>
#include <QtTest>

namespace {

// A widget whose size hint is set by the test.
class HintWidget : public QWidget {
  public:
    explicit HintWidget(QSize hint) : m_hint(hint) {}
    QSize sizeHint() const override { return m_hint; }

  private:
    QSize m_hint;
};

}  // namespace

class TestWidgetUtilities : public QObject {
    Q_OBJECT
  private slots:
    void findCentredPositionUsesTheHintAndTheFullScreen_data();
    void findCentredPositionUsesTheHintAndTheFullScreen();
    void setHoverTipsSetsBothTipsOfEveryTarget();
    void setTipsWarnsAndForwards();
    void defaultIconsNameGlyphs();
};

void TestWidgetUtilities::findCentredPositionUsesTheHintAndTheFullScreen_data() {
    QTest::addColumn<QSize>("hint");
    QTest::addColumn<QPoint>("position");
    // The screen is 1920 x 1080 at (100, 50): the origin is not added.
    QTest::newRow("main window") << QSize(1000, 601) << QPoint(460, 239);
    QTest::newRow("exactly the screen") << QSize(1920, 1080) << QPoint(0, 0);
    // The margin is halved and rounded down, not towards zero: (1920 - 1921) / 2 is -0.5 and
    // becomes -1, and for 1923 it is -1.5 and becomes -2. The 601 px high window gives 239.5 and
    // becomes 239.
    QTest::newRow("one pixel larger") << QSize(1921, 1081) << QPoint(-1, -1);
    QTest::newRow("three pixels larger") << QSize(1923, 1083) << QPoint(-2, -2);
}

void TestWidgetUtilities::findCentredPositionUsesTheHintAndTheFullScreen() {
    QFETCH(QSize, hint);
    QFETCH(QPoint, position);
    // If the platform did not pick up the layout file, this fails first and shows the screen it
    // got, instead of leaving a puzzling wrong position below.
    QCOMPARE(QGuiApplication::primaryScreen()->geometry(), QRect(100, 50, 1920, 1080));
    HintWidget widget(hint);
    widget.resize(10, 10);  // the current size plays no part
    QCOMPARE(find_centred_position(&widget), position);
}

void TestWidgetUtilities::setHoverTipsSetsBothTipsOfEveryTarget() {
    QLabel label;
    QPushButton button;
    QAction action(nullptr);
    // QAction is not a QWidget, so this one call also shows that the helper takes targets of
    // unrelated types together.
    set_hover_tips("Start temperature control.", &label, &button, &action);
    QCOMPARE(label.toolTip(), QStringLiteral("Start temperature control."));
    QCOMPARE(label.statusTip(), QStringLiteral("Start temperature control."));
    QCOMPARE(button.toolTip(), QStringLiteral("Start temperature control."));
    QCOMPARE(button.statusTip(), QStringLiteral("Start temperature control."));
    QCOMPARE(action.toolTip(), QStringLiteral("Start temperature control."));
    QCOMPARE(action.statusTip(), QStringLiteral("Start temperature control."));
}

void TestWidgetUtilities::setTipsWarnsAndForwards() {
    QLabel label;
    // Has to come before the call that warns. It also makes the warning compulsory: Qt Test fails
    // the test if the message never arrives.
    QTest::ignoreMessage(QtWarningMsg, "setTips is deprecated, please use set_hover_tips instead.");
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    setTips("old", &label);
#pragma GCC diagnostic pop
    QCOMPARE(label.toolTip(), QStringLiteral("old"));
    QCOMPARE(label.statusTip(), QStringLiteral("old"));
}

void TestWidgetUtilities::defaultIconsNameGlyphs() {
    using namespace default_icons;
    const QStringList plain{SEARCH_ICON,          EXIT_ICON,           SAVE_ICON,
                            SAVE_SETTINGS_ICON,   LOAD_ICON,           THEME_ICON,
                            SOFTWARE_UPDATE_ICON, FIRMWARE_UPDATE_ICON};
    // Compared as whole lists, so the order of the constants above must match the order of the
    // names here.
    QCOMPARE(plain, (QStringList{"mdi6.refresh", "mdi6.close-thick", "mdi6.content-save",
                                 "mdi6.content-save-cog", "mdi6.folder-open", "mdi6.theme-light-dark",
                                 "ph.arrows-clockwise-bold", "ph.download-fill"}));
    QCOMPARE(MANUAL_ICON.value("dark"), QStringLiteral("mdi6.help-circle"));
    QCOMPARE(MANUAL_ICON.value("light"), QStringLiteral("mdi6.help-circle-outline"));
    QCOMPARE(LICENSE_ICON.value("dark"), QStringLiteral("mdi6.note-text"));
    QCOMPARE(LICENSE_ICON.value("light"), QStringLiteral("mdi6.note-text-outline"));
    QCOMPARE(THIRD_PARTY_ICON.value("dark"), QStringLiteral("mdi6.file-send"));
    QCOMPARE(THIRD_PARTY_ICON.value("light"), QStringLiteral("mdi6.file-send-outline"));
    QCOMPARE(ABOUT_ICON.value("dark"), QStringLiteral("mdi6.information"));
    QCOMPARE(ABOUT_ICON.value("light"), QStringLiteral("mdi6.information-outline"));
    QStringList all = plain;
    for (const auto *map : {&MANUAL_ICON, &LICENSE_ICON, &THIRD_PARTY_ICON, &ABOUT_ICON}) {
        // Comparing the complete key list also fails on an extra theme, not just on a missing one.
        QCOMPARE(map->keys(), (QStringList{"dark", "light"}));
        all += map->values();
    }
    for (const QString &name : all) {
        // The name is the failure message, since the loop alone would not tell which one has no
        // glyph.
        QVERIFY2(IconFont::hasGlyph(name), qPrintable(name));
    }
}

// The offscreen platform gets one 1920 x 1080 screen placed away from the origin.
int main(int argc, char **argv) {
    QTemporaryFile file(QDir::temp().filePath("tst_widget_utilities_XXXXXX.json"));
    // Without the layout file the centring test would run on some other screen, so the program
    // ends with code 2 before any test starts.
    if (!file.open()) {
        return 2;
    }
    file.write(R"({"screens": [{"name": "main", "x": 100, "y": 50, "width": 1920, "height": 1080,
                  "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
    // The platform plugin opens the file by its name while it is still open here, so the buffered
    // text must reach the disk first.
    file.flush();
    // The platform is chosen while QApplication is constructed, so setting the variable later
    // would have no effect.
    qputenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + file.fileName()).toLocal8Bit());
    QApplication app(argc, argv);
    TestWidgetUtilities test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_widget_utilities.moc"
