/*
 * Checks a ToggleSwitch from its geometry and theme colours to its painted pixels and its slide. A
 * change of state comes in two kinds: setChecked jumps to the end, while a click, the space key
 * and setCheckedAnimated start a slide that ends with one `finished` signal. The slide tests read
 * the look just after the change, then let the event loop run until the signal and read it again.
 * The tests share one application whose theme is dark between them; a test that applies the light
 * theme puts the dark one back.
 */
#include "HalvexWidgets/ColourTheme.h"
#include "HalvexWidgets/ToggleSwitch.h"

#include <QApplication>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

namespace {
// The switch drawn over white, so that what it leaves transparent reads as white.
QImage paintedOverWhite(ToggleSwitch &toggle) {
    QImage image(toggle.size(), QImage::Format_ARGB32);
    image.fill(Qt::white);
    // DrawChildren without DrawWindowBackground keeps render from filling the image first, so the
    // white stays visible around and through the switch.
    toggle.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

QColor blendOverWhite(const QColor &colour, double opacity) {
    const auto blend = [opacity](int c) { return qRound(c * opacity + 255 * (1 - opacity)); };
    return QColor(blend(colour.red()), blend(colour.green()), blend(colour.blue()));
}

// Compares red, green and blue within the tolerance, which absorbs rounding in the painter's
// blending. Alpha is left out.
bool near(const QColor &a, const QColor &b, int tolerance = 2) {
    return qAbs(a.red() - b.red()) <= tolerance && qAbs(a.green() - b.green()) <= tolerance &&
           qAbs(a.blue() - b.blue()) <= tolerance;
}

QString describe(const QColor &colour) {
    return QStringLiteral("(%1, %2, %3)").arg(colour.red()).arg(colour.green()).arg(colour.blue());
}

// A shown switch at its size hint, ready for real input.
std::unique_ptr<ToggleSwitch> shownSwitch(const ToggleSwitchOptions &options = {}) {
    // The caller owns the switch. show() can return before the window is on screen, so tests that
    // send mouse or key input wait for exposure first.
    auto toggle = std::make_unique<ToggleSwitch>(options);
    toggle->resize(toggle->sizeHint());
    toggle->show();
    return toggle;
}
}  // namespace

class TestToggleSwitch : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void geometry_data();
    void geometry();
    void themeColours_data();
    void themeColours();
    void paintsTrackAndHandle_data();
    void paintsTrackAndHandle();
    void clickSlidesAndReportsOnce();
    void releaseOutsideStillAnimatesTheUnchangedState();
    void otherButtonsDoNothing();
    void spaceKeyTogglesAndSlides();
    void programmaticChanges();
    void newerAnimationReplacesTheOlder();
    void resizeOrThemeChangeDuringASlideRetargetsIt();
    void pointingHandOnEnter();
};

void TestToggleSwitch::initTestCase() {
    apply_dark_theme(*qApp);
}

// Margin is how far the handle radius exceeds the track radius, or 0; base is the larger of the
// two. For 8 and 12 that is 12 - 8 = 4 and 12. The opacity drops to 0.5 just when the handle is
// larger, and equal radii count as not larger.
void TestToggleSwitch::geometry_data() {
    QTest::addColumn<int>("track");
    QTest::addColumn<int>("handle");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("margin");
    QTest::addColumn<int>("base");
    QTest::addColumn<double>("opacity");
    QTest::newRow("default radii") << 10 << 8 << QString() << 0 << 10 << 1.0;
    QTest::newRow("handle larger") << 8 << 10 << QString() << 2 << 10 << 0.5;
    QTest::newRow("equal radii") << 10 << 10 << QString() << 0 << 10 << 1.0;
    QTest::newRow("text in the track") << 10 << 8 << "OFF" << 0 << 10 << 1.0;
    QTest::newRow("text on the handle") << 8 << 12 << "OFF" << 4 << 12 << 0.5;
}

void TestToggleSwitch::geometry() {
    QFETCH(int, track);
    QFETCH(int, handle);
    QFETCH(QString, text);
    QFETCH(int, margin);
    QFETCH(int, base);
    QFETCH(double, opacity);
    ToggleSwitch toggle(
        {.track_radius = track, .handle_radius = handle, .true_text = "ON", .false_text = text});
    QCOMPARE(toggle.margin(), margin);
    QCOMPARE(toggle.baseOffset(), base);
    QCOMPARE(toggle.trackOpacity(), opacity);

    QFont font = toggle.font();
    font.setPixelSize(track);
    const QFontMetrics metrics(font);
    // The wider of the two texts plus 2 px, measured in a font whose pixel size is the track
    // radius.
    const int textWidth = qMax(metrics.horizontalAdvance("ON"), metrics.horizontalAdvance(text)) + 2;
    // Room for text is added just when the handle fits in the track. With radii 10 and 8 and no
    // texts, textWidth is 2 and the width 40 + int(2.4) = 42; with 8 and 10 it is 32 + 2 * 2 = 36.
    const int expectedWidth = 4 * track + 2 * margin + (handle <= track ? int(1.2 * textWidth) : 0);
    QCOMPARE(toggle.sizeHint(), QSize(expectedWidth, 2 * track + 2 * margin));
    QCOMPARE(toggle.sizePolicy().horizontalPolicy(), QSizePolicy::Fixed);
    QCOMPARE(toggle.sizePolicy().verticalPolicy(), QSizePolicy::Fixed);
    QVERIFY(toggle.isCheckable());

    toggle.resize(toggle.sizeHint());
    QCOMPARE(toggle.offset(), base);
    toggle.setChecked(true);
    // The handle centre sits `base` from the left edge when off and `base` from the right edge
    // when on.
    QCOMPARE(toggle.offset(), expectedWidth - base);
}

// The off colours are the same for both pairs of radii. When on, a handle that fits in the track
// has its own colour, while a larger one takes the track's colour.
void TestToggleSwitch::themeColours_data() {
    QTest::addColumn<QString>("theme");
    QTest::addColumn<int>("track");
    QTest::addColumn<int>("handle");
    QTest::addColumn<QColor>("trackOn");
    QTest::addColumn<QColor>("handleOn");
    QTest::addColumn<QColor>("trackOff");
    QTest::addColumn<QColor>("handleOff");
    const QColor shadow(21, 22, 23);
    QTest::newRow("dark, default radii")
        << "dark" << 10 << 8 << QColor(65, 143, 222) << QColor(21, 22, 23) << shadow << QColor(221, 221, 222);
    QTest::newRow("light, default radii")
        << "light" << 10 << 8 << QColor(57, 73, 156) << QColor(245, 246, 251) << QColor(152, 154, 156)
        << QColor(21, 22, 23);
    QTest::newRow("dark, larger handle") << "dark" << 8 << 10 << QColor(65, 143, 222) << QColor(65, 143, 222)
                                         << shadow << QColor(221, 221, 222);
    QTest::newRow("light, larger handle") << "light" << 8 << 10 << QColor(57, 73, 156) << QColor(57, 73, 156)
                                          << QColor(152, 154, 156) << QColor(21, 22, 23);
}

void TestToggleSwitch::themeColours() {
    QFETCH(QString, theme);
    QFETCH(int, track);
    QFETCH(int, handle);
    QFETCH(QColor, trackOn);
    QFETCH(QColor, handleOn);
    QFETCH(QColor, trackOff);
    QFETCH(QColor, handleOff);
    // A switch keeps the dark colours it was made with until its owner calls updateTheme.
    ToggleSwitch toggle({.track_radius = track, .handle_radius = handle});
    theme == "light" ? apply_light_theme(*qApp) : apply_dark_theme(*qApp);
    toggle.updateTheme(theme);
    QCOMPARE(toggle.trackColour(), trackOff);
    QCOMPARE(toggle.handleColour(), handleOff);
    toggle.setChecked(true);
    QCOMPARE(toggle.trackColour(), trackOn);
    QCOMPARE(toggle.handleColour(), handleOn);
    apply_dark_theme(*qApp);
}

// Each row picks one pixel inside the handle and one away from it. With the default radii an off
// handle covers x 2 to 18 and an on handle 24 to 40, so x 34 and x 8 fall on bare track.
void TestToggleSwitch::paintsTrackAndHandle_data() {
    QTest::addColumn<int>("track");
    QTest::addColumn<int>("handle");
    QTest::addColumn<bool>("checked");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<QPoint>("handlePixel");
    QTest::addColumn<QColor>("handleColour");
    QTest::addColumn<QPoint>("trackPixel");
    QTest::addColumn<QColor>("trackColour");
    // Default switch, 42 by 20: the handle centre at x 10 off and 32 on.
    QTest::newRow("default off") << 10 << 8 << false << true << QPoint(10, 10) << QColor(221, 221, 222)
                                 << QPoint(34, 10) << QColor(21, 22, 23);
    QTest::newRow("default on") << 10 << 8 << true << true << QPoint(32, 10) << QColor(21, 22, 23)
                                << QPoint(8, 10) << QColor(65, 143, 222);
    // Larger handle, 36 by 20: the track from (2, 2), 32 by 16, half transparent.
    QTest::newRow("larger handle off") << 8 << 10 << false << true << QPoint(10, 10) << QColor(221, 221, 222)
                                       << QPoint(28, 10) << blendOverWhite(QColor(21, 22, 23), 0.5);
    // The track starts at y 2, so the pixel at y 1 is in the margin and, being right of the
    // handle's edge at x 20, must stay white.
    QTest::newRow("larger handle leaves the margin bare")
        << 8 << 10 << false << true << QPoint(10, 10) << QColor(221, 221, 222) << QPoint(28, 1)
        << QColor(Qt::white);
    // Checked but disabled: the pixels no longer show the on colours. The track is expected at 0.8
    // over white, about (68, 69, 69).
    QTest::newRow("disabled") << 10 << 8 << true << false << QPoint(32, 10) << QColor(152, 154, 156)
                              << QPoint(8, 10) << blendOverWhite(QColor(21, 22, 23), 0.8);
}

void TestToggleSwitch::paintsTrackAndHandle() {
    QFETCH(int, track);
    QFETCH(int, handle);
    QFETCH(bool, checked);
    QFETCH(bool, enabled);
    QFETCH(QPoint, handlePixel);
    QFETCH(QColor, handleColour);
    QFETCH(QPoint, trackPixel);
    QFETCH(QColor, trackColour);
    ToggleSwitch toggle({.initial_state = checked, .track_radius = track, .handle_radius = handle});
    toggle.resize(toggle.sizeHint());
    // setChecked does not animate, so the handle is at rest at its end of the final width when the
    // image is taken.
    toggle.setChecked(checked);
    toggle.setEnabled(enabled);
    const QImage image = paintedOverWhite(toggle);
    const QColor handleSeen = image.pixelColor(handlePixel);
    const QColor trackSeen = image.pixelColor(trackPixel);
    QVERIFY2(near(handleSeen, handleColour), qPrintable(describe(handleSeen)));
    QVERIFY2(near(trackSeen, trackColour), qPrintable(describe(trackSeen)));
}

void TestToggleSwitch::clickSlidesAndReportsOnce() {
    const auto toggle = shownSwitch();
    QVERIFY(QTest::qWaitForWindowExposed(toggle.get()));
    QSignalSpy finished(toggle.get(), &ToggleSwitch::finished);
    QSignalSpy toggled(toggle.get(), &QAbstractButton::toggled);

    // (10, 10) is the centre of the handle in its off position. The state changes at once, while
    // the look has yet to move, since Qt animations advance from the event loop.
    QTest::mouseClick(toggle.get(), Qt::LeftButton, {}, QPoint(10, 10));
    QVERIFY(toggle->isChecked());
    QCOMPARE(toggled.count(), 1);
    QVERIFY(toggle->isAnimating());
    // The slide starts from the other state's look.
    QCOMPARE(toggle->offset(), 10);
    QCOMPARE(toggle->trackColour(), QColor(21, 22, 23));

    QVERIFY(finished.wait(2000));
    QCOMPARE(finished.count(), 1);
    QCOMPARE(finished.at(0).at(0).toBool(), true);
    QCOMPARE(toggle->offset(), 32);
    QCOMPARE(toggle->trackColour(), QColor(65, 143, 222));
    QCOMPARE(toggle->handleColour(), QColor(21, 22, 23));
    // Leaves time for a second report, which must not come.
    QTest::qWait(50);
    QCOMPARE(finished.count(), 1);
}

void TestToggleSwitch::releaseOutsideStillAnimatesTheUnchangedState() {
    const auto toggle = shownSwitch();
    QVERIFY(QTest::qWaitForWindowExposed(toggle.get()));
    QSignalSpy finished(toggle.get(), &ToggleSwitch::finished);

    QTest::mousePress(toggle.get(), Qt::LeftButton, {}, QPoint(10, 10));
    // Far outside the 42 by 20 switch, so the click is void and the state stays off. A slide runs
    // all the same and reports that state.
    QTest::mouseRelease(toggle.get(), Qt::LeftButton, {}, QPoint(200, 200));
    QVERIFY(!toggle->isChecked());
    QVERIFY(toggle->isAnimating());
    // Colours run from the other (on) state's to the unchanged (off) state's.
    QCOMPARE(toggle->trackColour(), QColor(65, 143, 222));
    QVERIFY(finished.wait(2000));
    QCOMPARE(finished.count(), 1);
    QCOMPARE(finished.at(0).at(0).toBool(), false);
    QCOMPARE(toggle->trackColour(), QColor(21, 22, 23));
    QCOMPARE(toggle->offset(), 10);
}

void TestToggleSwitch::otherButtonsDoNothing() {
    const auto toggle = shownSwitch();
    QVERIFY(QTest::qWaitForWindowExposed(toggle.get()));
    QSignalSpy finished(toggle.get(), &ToggleSwitch::finished);
    QTest::mouseClick(toggle.get(), Qt::RightButton, {}, QPoint(10, 10));
    QVERIFY(!toggle->isChecked());
    QVERIFY(!toggle->isAnimating());
    QTest::qWait(250);
    QCOMPARE(finished.count(), 0);
}

void TestToggleSwitch::spaceKeyTogglesAndSlides() {
    const auto toggle = shownSwitch();
    QVERIFY(QTest::qWaitForWindowExposed(toggle.get()));
    toggle->setFocus();
    QSignalSpy finished(toggle.get(), &ToggleSwitch::finished);

    QTest::keyClick(toggle.get(), Qt::Key_Space);
    QVERIFY(toggle->isChecked());
    QVERIFY(toggle->isAnimating());
    QVERIFY(finished.wait(2000));
    QCOMPARE(finished.count(), 1);
    QCOMPARE(finished.at(0).at(0).toBool(), true);
    QCOMPARE(toggle->offset(), 32);
    QCOMPARE(toggle->handleColour(), QColor(21, 22, 23));

    QTest::keyClick(toggle.get(), Qt::Key_Space);
    QVERIFY(!toggle->isChecked());
    QVERIFY(finished.wait(2000));
    QCOMPARE(finished.count(), 2);
    QCOMPARE(toggle->offset(), 10);
}

void TestToggleSwitch::programmaticChanges() {
    const auto toggle = shownSwitch();
    QSignalSpy finished(toggle.get(), &ToggleSwitch::finished);

    toggle->setChecked(true);
    QVERIFY(!toggle->isAnimating());
    QCOMPARE(toggle->offset(), 32);
    // A jump has no slide to finish, so `finished` must stay silent.
    QTest::qWait(250);
    QCOMPARE(finished.count(), 0);

    // Animated also when the state does not change.
    toggle->setCheckedAnimated(true);
    QVERIFY(toggle->isAnimating());
    QVERIFY(finished.wait(2000));
    QCOMPARE(finished.count(), 1);
    QCOMPARE(finished.at(0).at(0).toBool(), true);

    // setChecked drops a slide under way: it neither lands on the old end nor reports.
    finished.clear();
    toggle->setCheckedAnimated(false);
    toggle->setChecked(true);
    QVERIFY(!toggle->isAnimating());
    QTest::qWait(250);
    QCOMPARE(finished.count(), 0);
    QCOMPARE(toggle->offset(), 32);
    QCOMPARE(toggle->trackColour(), QColor(65, 143, 222));
}

void TestToggleSwitch::newerAnimationReplacesTheOlder() {
    const auto toggle = shownSwitch();
    QSignalSpy finished(toggle.get(), &ToggleSwitch::finished);
    toggle->setCheckedAnimated(true);
    // The second call has to come while the first slide is still running.
    QTest::qWait(30);
    toggle->setCheckedAnimated(false);
    QVERIFY(finished.wait(2000));
    QTest::qWait(250);
    QCOMPARE(finished.count(), 1);
    // The one report carries false, so it belongs to the newer slide.
    QCOMPARE(finished.at(0).at(0).toBool(), false);
    QCOMPARE(toggle->offset(), 10);
    QCOMPARE(toggle->trackColour(), QColor(21, 22, 23));

    // A receiver of `finished` may start the next slide at once.
    finished.clear();
    bool bounced = false;
    connect(toggle.get(), &ToggleSwitch::finished, toggle.get(), [&](bool checked) {
        // The flag limits the receiver to one bounce; without it each report would start another
        // slide and the two states would alternate without end.
        if (!bounced) {
            bounced = true;
            toggle->setCheckedAnimated(!checked);
        }
    });
    toggle->setCheckedAnimated(true);
    QTRY_COMPARE(finished.count(), 2);
    QCOMPARE(finished.at(1).at(0).toBool(), false);
    QCOMPARE(toggle->offset(), 10);
}

void TestToggleSwitch::resizeOrThemeChangeDuringASlideRetargetsIt() {
    const auto toggle = shownSwitch();
    QSignalSpy finished(toggle.get(), &ToggleSwitch::finished);
    toggle->setCheckedAnimated(true);
    toggle->resize(80, 20);
    QVERIFY(toggle->isAnimating());
    QVERIFY(finished.wait(2000));
    // The end moves with the width: 80 - 10 = 70, where the old width of 42 would have given 32.
    QCOMPARE(toggle->offset(), 70);

    // Likewise a theme change during a slide: it ends in the new theme's colours.
    toggle->setCheckedAnimated(false);
    apply_light_theme(*qApp);
    toggle->updateTheme("light");
    QVERIFY(finished.wait(2000));
    QCOMPARE(toggle->trackColour(), QColor(152, 154, 156));
    QCOMPARE(toggle->handleColour(), QColor(21, 22, 23));
    apply_dark_theme(*qApp);
    toggle->updateTheme("dark");
    // Jumps back to on, so the last resize tests the right-hand end: 60 - 10 = 50.
    toggle->setChecked(true);

    // Without a slide, a resize puts the handle at the state's end at once.
    toggle->resize(60, 20);
    QCOMPARE(toggle->offset(), 50);
}

void TestToggleSwitch::pointingHandOnEnter() {
    const auto toggle = shownSwitch();
    QVERIFY(QTest::qWaitForWindowExposed(toggle.get()));
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    // Sent straight to the switch, so the real pointer's position plays no part.
    QApplication::sendEvent(toggle.get(), &enter);
    QCOMPARE(toggle->cursor().shape(), Qt::PointingHandCursor);
}

// QTEST_MAIN makes the QApplication that widgets need and runs the slots. The moc output is
// included because the Q_OBJECT class is declared in this .cpp.
QTEST_MAIN(TestToggleSwitch)
#include "tst_ToggleSwitch.moc"
