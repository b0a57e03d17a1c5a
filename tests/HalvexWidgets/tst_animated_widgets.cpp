/*
 * Tests the widgets that move: a slider whose knob glides to new values, a loading panel that
 * plays a GIF, and a fold-out spoiler, followed by a rendering of several widgets under both
 * themes. Glides are paused and set to chosen times to get exact numbers, while other waits poll
 * until an animation stops. Before the first test a small GIF is written to a temporary directory
 * and the dark theme is applied to the application. The loading tests read that file, and the
 * theme test changes the application-wide theme and puts the dark one back at its end.
 */
#include "HalvexWidgets/AnimatedSlider.h"
#include "HalvexWidgets/ColourTheme.h"
#include "HalvexWidgets/DataTable.h"
#include "HalvexWidgets/LoadingGif.h"
#include "HalvexWidgets/NumberConditionCell.h"
#include "HalvexWidgets/PassFailCell.h"
#include "HalvexWidgets/Spoiler.h"
#include "HalvexWidgets/StringConditionCell.h"
#include "HalvexWidgets/TableCell.h"
#include "HalvexWidgets/ToggleSwitch.h"

#include "Foundation/ErrorKinds.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QGridLayout>
#include <QLabel>
#include <QMovie>
#include <QParallelAnimationGroup>
#include <QPropertyAnimation>
#include <QScrollArea>
#include <QSignalSpy>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTemporaryDir>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtTest>

#include <memory>

namespace {
// Two frames of 2 by 2 pixels, red then blue, looping.
const unsigned char TWO_FRAME_GIF[] = {
    0x47, 0x49, 0x46, 0x38, 0x39, 0x61, 0x02, 0x00, 0x02, 0x00, 0x80, 0x00, 0x00, 0xff, 0x00,
    0x00, 0x00, 0x00, 0xff, 0x21, 0xff, 0x0b, 0x4e, 0x45, 0x54, 0x53, 0x43, 0x41, 0x50, 0x45,
    0x32, 0x2e, 0x30, 0x03, 0x01, 0x00, 0x00, 0x00, 0x21, 0xf9, 0x04, 0x00, 0x0a, 0x00, 0x00,
    0x00, 0x2c, 0x00, 0x00, 0x00, 0x00, 0x02, 0x00, 0x02, 0x00, 0x00, 0x02, 0x04, 0x04, 0x41,
    0x10, 0x05, 0x00, 0x21, 0xf9, 0x04, 0x00, 0x0a, 0x00, 0x00, 0x00, 0x2c, 0x00, 0x00, 0x00,
    0x00, 0x02, 0x00, 0x02, 0x00, 0x00, 0x02, 0x04, 0x0c, 0xc3, 0x30, 0x05, 0x00, 0x3b};

// Finds the slider's animation among its child objects. Null means none or more than one, so a
// slider that started a second glide beside the first is caught by the same check.
QPropertyAnimation *glideOf(AnimatedSlider &slider) {
    const auto animations = slider.findChildren<QPropertyAnimation *>();
    return animations.size() == 1 ? animations.first() : nullptr;
}

// Works out where the style draws the knob, so a simulated press hits it under any style. The
// option is filled in by hand because the slider's own method for that is protected. It uses the
// slider position, not the value, since the two differ during a glide.
QPoint handleCentre(QSlider &slider) {
    QStyleOptionSlider option;
    option.initFrom(&slider);
    option.orientation = slider.orientation();
    option.minimum = slider.minimum();
    option.maximum = slider.maximum();
    option.sliderPosition = slider.sliderPosition();
    option.sliderValue = slider.value();
    return slider.style()
        ->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, &slider)
        .center();
}

// Makes a widget of an exact height, so that expected sizes can be computed. It has no parent; a
// layout hands it to the widget on which that layout is installed.
QWidget *contentOfHeight(int height) {
    auto *widget = new QWidget;
    widget->setFixedHeight(height);
    return widget;
}
}  // namespace

// Qt Test calls initTestCase once before everything else and then the tests in the order of their
// declaration.
class TestAnimatedWidgets : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();

    void sliderGlidesWithInOutCubic();
    void sliderRetargetsItsOneGlide();
    void sliderUserTakesOver();

    void loadingGifPlaysAndCentres();
    void loadingGifStopsAfterItsDuration();
    void loadingGifWithoutPictureShowsNothing();
    void loadingGifDeletedBeforeItsTimer();

    void spoilerFoldsOpenAndShut();
    void spoilerTakesOneContentLayout();

    void themedLook_data();
    void themedLook();

  private:
    // Removed together with its contents when the test object is destroyed, so the GIF stays
    // available to all the tests.
    QTemporaryDir m_dir;
    QString m_gifPath;
};

void TestAnimatedWidgets::initTestCase() {
    QVERIFY(m_dir.isValid());
    m_gifPath = m_dir.filePath("spinner.gif");
    QFile file(m_gifPath);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(reinterpret_cast<const char *>(TWO_FRAME_GIF), sizeof TWO_FRAME_GIF);
    // Closed before any test opens the path, so that all the bytes are on disk when the movie
    // reads them.
    file.close();
    apply_dark_theme(*qApp);
}

// Setting a value stores it at once but leaves the knob behind to glide there. With tracking on,
// the moving knob then writes its own position back to the value, so listeners hear 50 first, then
// steps on the way, then 50 again.
void TestAnimatedWidgets::sliderGlidesWithInOutCubic() {
    AnimatedSlider slider(Qt::Horizontal);
    slider.setRange(0, 100);
    QCOMPARE(slider.duration(), 100);
    QSignalSpy values(&slider, &QSlider::valueChanged);

    slider.setValue(50);
    QPropertyAnimation *glide = glideOf(slider);
    QVERIFY(glide != nullptr);
    QCOMPARE(glide->duration(), 100);
    QCOMPARE(glide->easingCurve().type(), QEasingCurve::InOutCubic);
    QCOMPARE(glide->state(), QAbstractAnimation::Running);
    // The value is set at once (and reported), then follows the knob from where it was.
    QCOMPARE(values.first().at(0).toInt(), 50);
    // The knob is still at the old place although the value is already 50; a knob that jumped
    // along would leave nothing to animate.
    QCOMPARE(slider.sliderPosition(), 0);

    // Slow at both ends of the way, half-way at half the time.
    glide->pause();
    // Paused, the glide moves only when told to, so the readings do not depend on the speed of the
    // machine. Each time given is out of a duration of 100.
    glide->setCurrentTime(25);
    QCOMPARE(slider.sliderPosition(), 3);  // 50 * 4 * 0.25^3 = 3.1
    glide->setCurrentTime(50);
    QCOMPARE(slider.sliderPosition(), 25);
    glide->setCurrentTime(75);
    // In the second half the curve mirrors the first: 1 - 4 * 0.25^3 = 0.9375, and 50 * 0.9375 =
    // 46.875. Positions are cut, not rounded.
    QCOMPARE(slider.sliderPosition(), 46);  // 46.9, truncated
    QCOMPARE(slider.value(), 46);           // tracking: the value follows the knob
    glide->resume();
    QTRY_COMPARE(glide->state(), QAbstractAnimation::Stopped);
    QCOMPARE(slider.value(), 50);
    QCOMPARE(slider.sliderPosition(), 50);
    QCOMPARE(values.last().at(0).toInt(), 50);

    // The duration is also a Qt property, so it can be set by name.
    slider.setProperty("duration", 250);
    QCOMPARE(slider.duration(), 250);
}

// All glides of a slider run through one animation object, which is given a new target and
// duration. Two separate ones would compete for the knob, and the one finishing last would win.
void TestAnimatedWidgets::sliderRetargetsItsOneGlide() {
    AnimatedSlider slider(Qt::Horizontal);
    slider.setRange(0, 100);
    slider.setDuration(400);
    slider.setValue(100);
    QTest::qWait(50);
    // A shorter glide started later must not be overtaken by the longer, older one.
    slider.setDuration(50);
    slider.setValue(10);
    QCOMPARE(slider.findChildren<QPropertyAnimation *>().size(), 1);
    // Waits beyond the full 400 ms of the first glide. Had it survived, it would have drawn the
    // knob to 100 after the short glide ended at 10.
    QTest::qWait(600);
    QCOMPARE(slider.value(), 10);
    QCOMPARE(slider.sliderPosition(), 10);

    // A retarget starts from where the knob is, also with tracking off.
    slider.setTracking(false);
    slider.setDuration(1000);
    slider.setValue(90);
    QPropertyAnimation *glide = glideOf(slider);
    glide->pause();
    glide->setCurrentTime(500);
    // Half-way from 10 to 90 is 10 + 80 * 0.5 = 50.
    QCOMPARE(slider.sliderPosition(), 50);
    QCOMPARE(slider.value(), 90);
    slider.setValue(20);
    // The new glide starts at the knob's 50 and not at the value's 90; starting from the value
    // would make the knob jump before it moved.
    QCOMPARE(glide->startValue().toInt(), 50);
    QCOMPARE(glide->endValue().toInt(), 20);
}

// Needs a shown window, because key and mouse events depend on focus and on the real geometry of
// the knob.
void TestAnimatedWidgets::sliderUserTakesOver() {
    AnimatedSlider slider(Qt::Horizontal);
    slider.setRange(0, 100);
    slider.resize(300, 30);
    slider.show();
    QVERIFY(QTest::qWaitForWindowExposed(&slider));
    slider.setFocus();

    // A key during a glide wins over the glide.
    slider.setDuration(1000);
    slider.setValue(100);
    QTest::qWait(30);
    // Home asks for the minimum. The glide has to stop first, or its next step would overwrite the
    // 0 with a position on the way to 100.
    QTest::keyClick(&slider, Qt::Key_Home);
    QVERIFY(!slider.isAnimating());
    QTest::qWait(100);
    QCOMPARE(slider.value(), 0);

    // So does a press on the knob, and the knob then follows the drag.
    slider.setValue(100);
    // After about 100 of 1000 ms the cubic has covered 4 * 0.1^3 = 0.4 percent of the way, so the
    // knob is still near the left end and has room to be dragged right.
    QTest::qWait(100);
    const QPoint knob = handleCentre(slider);
    QTest::mousePress(&slider, Qt::LeftButton, {}, knob);
    QVERIFY(!slider.isAnimating());
    // Read after the press, when the glide has stopped, so it is a steady start for the
    // comparison.
    const int pressedAt = slider.value();
    QTest::mouseMove(&slider, knob + QPoint(40, 0));
    QTest::mouseRelease(&slider, Qt::LeftButton, {}, knob + QPoint(40, 0));
    QTest::qWait(100);
    QVERIFY2(slider.value() > pressedAt, qPrintable(QString("%1 -> %2").arg(pressedAt).arg(slider.value())));
    // 40 pixels on a slider 300 wide fall well short of the whole range, so the value must end
    // between the place of the press and the maximum.
    QVERIFY(slider.value() < 100);
}

void TestAnimatedWidgets::loadingGifPlaysAndCentres() {
    QWidget window;
    window.resize(800, 600);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // The frame, not the client area, is what the panel centres in.
    const QSize frameExtra = window.frameGeometry().size() - window.size();
    window.resize(QSize(800, 600) - frameExtra);
    QTRY_COMPARE(window.frameGeometry().size(), QSize(800, 600));

    LoadingGif gif(m_gifPath, QSize(100, 100), &window);
    // Centred across, but a third of the way down: (800 - 100) / 2 = 350 and (600 - 100) / 3 =
    // 166.7, cut to 166.
    QCOMPARE(gif.pos(), QPoint(350, 166));
    QCOMPARE(gif.size(), QSize(100, 100));
    QCOMPARE(gif.minimumSize(), gif.maximumSize());
    // The constructor shows the panel and starts the movie; there is no separate start call.
    QVERIFY(gif.isVisible());
    QVERIFY(gif.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    QVERIFY(gif.windowFlags().testFlag(Qt::FramelessWindowHint));
    QVERIFY(gif.windowFlags().testFlag(Qt::CustomizeWindowHint));
    QVERIFY(gif.movie()->isValid());
    QCOMPARE(gif.movie()->frameCount(), 2);
    QCOMPARE(gif.movie()->state(), QMovie::Running);
    // The picture takes three quarters of the panel: 75 of 100 pixels each way.
    QCOMPARE(gif.movie()->scaledSize(), QSize(75, 75));
    QCOMPARE(gif.label()->movie(), gif.movie());

    // A parent smaller than the panel: truncated towards zero.
    window.resize(QSize(95, 50) - frameExtra);
    QTRY_COMPARE(window.frameGeometry().size(), QSize(95, 50));
    gif.centerPos();
    // (95 - 100) / 2 = -2.5 gives -2 and (50 - 100) / 3 = -16.7 gives -16. Rounding down would
    // give -3 and -17.
    QCOMPARE(gif.pos(), QPoint(-2, -16));

    gif.stopAnimation();
    QCOMPARE(gif.movie()->state(), QMovie::NotRunning);
    QVERIFY(!gif.isVisible());

    // Without a parent it stays where it is.
    LoadingGif alone(m_gifPath, QSize(120, 80));
    alone.move(13, 17);
    alone.centerPos();
    QCOMPARE(alone.pos(), QPoint(13, 17));
    QCOMPARE(alone.size(), QSize(120, 80));
    alone.stopAnimation();
}

// The last argument is a time in milliseconds after which the panel stops and hides by itself. The
// check polls instead of waiting exactly 50 ms, since timers may fire late.
void TestAnimatedWidgets::loadingGifStopsAfterItsDuration() {
    LoadingGif gif(m_gifPath, QSize(100, 100), nullptr, 50);
    QVERIFY(gif.isVisible());
    QCOMPARE(gif.movie()->state(), QMovie::Running);
    QTRY_VERIFY(!gif.isVisible());
    QCOMPARE(gif.movie()->state(), QMovie::NotRunning);
}

// A missing picture costs a warning and nothing else: the panel still appears at its default size
// of 100 x 100, its label has no movie, and stopping it works as usual.
void TestAnimatedWidgets::loadingGifWithoutPictureShowsNothing() {
    const QString missing = m_dir.filePath("missing.gif");
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression("Cannot play the loading animation .*missing\\.gif"));
    LoadingGif gif(missing);
    QVERIFY(gif.isVisible());
    QCOMPARE(gif.label()->movie(), nullptr);
    const QImage image = gif.grab().toImage();  // painting must not fail either
    QCOMPARE(image.size(), QSize(100, 100));
    gif.stopAnimation();
    QVERIFY(!gif.isVisible());
}

// The panel is deleted while its 50 ms timer is pending. Waiting 150 ms gives the timer ample time
// to fire if it was not cancelled along with its owner.
void TestAnimatedWidgets::loadingGifDeletedBeforeItsTimer() {
    QWidget window;
    window.resize(400, 300);
    auto *gif = new LoadingGif(m_gifPath, QSize(100, 100), &window, 50);
    QPointer<LoadingGif> watch(gif);
    delete gif;
    QTest::qWait(150);  // the timer must not reach the deleted panel
    QVERIFY(watch.isNull());
}

// Opening animates the spoiler's minimum and maximum height together with the content area's
// maximum height. Closing runs the same animations backwards, so the end values set with the
// content serve both ways.
void TestAnimatedWidgets::spoilerFoldsOpenAndShut() {
    Spoiler spoiler("Details", 60);
    auto *layout = new QVBoxLayout;
    // With no margins the layout's height is exactly that of its widget, 90, which keeps the sums
    // below simple.
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(contentOfHeight(90));
    QCOMPARE(spoiler.toggle_button->text(), QStringLiteral("Details"));
    QCOMPARE(spoiler.toggle_button->arrowType(), Qt::RightArrow);
    QVERIFY(spoiler.toggle_button->isCheckable());
    QVERIFY(!spoiler.toggle_button->isChecked());
    QCOMPARE(spoiler.toggle_button->toolButtonStyle(), Qt::ToolButtonTextBesideIcon);
    QCOMPARE(spoiler.toggle_button->styleSheet(), QStringLiteral("QToolButton { border: none; }"));
    QCOMPARE(spoiler.toggle_button->cursor().shape(), Qt::PointingHandCursor);
    QCOMPARE(spoiler.content_area->maximumHeight(), 0);
    QCOMPARE(spoiler.content_area->sizePolicy().verticalPolicy(), QSizePolicy::Fixed);

    spoiler.setContentLayout(layout);
    const int contentHeight = layout->sizeHint().height();
    QCOMPARE(contentHeight, 90);
    // Measured while folded, when the content area adds nothing; it is the base to which the
    // content height is added.
    const int collapsed = spoiler.sizeHint().height();
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(spoiler.toggle_animation->animationAt(i)->duration(), 60);
    }

    spoiler.show();
    QVERIFY(QTest::qWaitForWindowExposed(&spoiler));
    QTest::mouseClick(spoiler.toggle_button, Qt::LeftButton);
    QCOMPARE(spoiler.toggle_button->arrowType(), Qt::DownArrow);
    QCOMPARE(spoiler.toggle_animation->direction(), QAbstractAnimation::Forward);
    QTRY_COMPARE(spoiler.toggle_animation->state(), QAbstractAnimation::Stopped);
    QCOMPARE(spoiler.content_area->maximumHeight(), 90);
    // Minimum and maximum end at the same number, which holds the spoiler at that height and makes
    // a surrounding layout give it the space.
    QCOMPARE(spoiler.minimumHeight(), collapsed + 90);
    QCOMPARE(spoiler.maximumHeight(), collapsed + 90);
    // Polled because the actual height follows the new limits only when the resulting layout and
    // resize events have been handled.
    QTRY_COMPARE(spoiler.height(), collapsed + 90);

    QTest::mouseClick(spoiler.toggle_button, Qt::LeftButton);
    QCOMPARE(spoiler.toggle_button->arrowType(), Qt::RightArrow);
    QTRY_COMPARE(spoiler.toggle_animation->state(), QAbstractAnimation::Stopped);
    QCOMPARE(spoiler.content_area->maximumHeight(), 0);
    QCOMPARE(spoiler.maximumHeight(), collapsed);
    QTRY_COMPARE(spoiler.height(), collapsed);
}

// Content can be given once. Later attempts throw and must leave the first layout and the
// animation's target untouched.
void TestAnimatedWidgets::spoilerTakesOneContentLayout() {
    Spoiler spoiler;
    auto *first = new QVBoxLayout;
    first->addWidget(contentOfHeight(40));
    spoiler.setContentLayout(first);

    // The test keeps ownership, since a rejected layout is not taken over by the spoiler.
    auto second = std::make_unique<QVBoxLayout>();
    second->addWidget(contentOfHeight(200));
    QVERIFY_THROWS_EXCEPTION(RuntimeError, spoiler.setContentLayout(second.get()));
    QCOMPARE(spoiler.content_area->layout(), first);
    // The third animation in the group drives the content area. Its end value must still come from
    // the first layout's 40-high widget and not from the rejected 200-high one.
    const auto *contentAnimation =
        static_cast<QPropertyAnimation *>(spoiler.toggle_animation->animationAt(2));
    QCOMPARE(contentAnimation->endValue().toInt(), first->sizeHint().height());

    QVERIFY_THROWS_EXCEPTION(InvalidArgumentError, Spoiler().setContentLayout(nullptr));

    // A click before any content is harmless.
    Spoiler empty("Empty");
    empty.show();
    QVERIFY(QTest::qWaitForWindowExposed(&empty));
    QTest::mouseClick(empty.toggle_button, Qt::LeftButton);
    QCOMPARE(empty.toggle_animation->state(), QAbstractAnimation::Stopped);
}

void TestAnimatedWidgets::themedLook_data() {
    QTest::addColumn<QString>("theme");
    QTest::newRow("dark") << "dark";
    QTest::newRow("light") << "light";
}

// The three widgets of this module that are seen most, under a real theme: the switch must take
// the theme's colours from its hook, the table and spoiler theirs from the style.
void TestAnimatedWidgets::themedLook() {
    QFETCH(QString, theme);
    theme == "light" ? apply_light_theme(*qApp) : apply_dark_theme(*qApp);
    // Read after the theme is applied, because the expected pixel colours below come from this
    // palette.
    const QPalette palette = QApplication::palette();

    QWidget panel;
    auto *layout = new QGridLayout(&panel);
    auto *off = new ToggleSwitch;
    auto *on = new ToggleSwitch({.initial_state = true, .true_text = "ON", .false_text = "OFF"});
    auto *large = new ToggleSwitch({.initial_state = true, .track_radius = 8, .handle_radius = 10});
    auto *disabled = new ToggleSwitch({.initial_state = true});
    disabled->setEnabled(false);
    const QList<ToggleSwitch *> switches{off, on, large, disabled};
    for (int i = 0; i < switches.size(); ++i) {
        // A switch does not pick up the theme from the application by itself in this test; it is
        // told by name.
        switches[i]->updateTheme(theme);
        layout->addWidget(switches[i], 0, i);
    }

    auto *spoiler = new Spoiler("Acquisition settings", 1);
    auto *content = new QVBoxLayout;
    content->addWidget(new QLabel("Exposure and gain"));
    content->addWidget(new QCheckBox("Average frames"));
    spoiler->setContentLayout(content);
    layout->addWidget(spoiler, 1, 0, 1, 4);

    auto *table = new DataTable({"Channel", "Temperature (°C)", "Result"}, 3);
    table->setItem(0, 0, new TableCell("A"));
    // The two temperatures lie on either side of the limit: 24.5 <= 25 holds and 26.25 <= 25 does
    // not. In the last row "C" is not among the accepted strings, and the other two cells stay
    // empty.
    table->setItem(0, 1, new NumberConditionCell(24.5, "<=", 25));
    table->setItem(0, 2, new PassFailCell("Pass"));
    table->setItem(1, 0, new TableCell("B"));
    table->setItem(1, 1, new NumberConditionCell(26.25, "<=", 25));
    table->setItem(1, 2, new PassFailCell("Fail"));
    table->setItem(2, 0, new StringConditionCell("C", {"A", "B"}));
    layout->addWidget(table, 2, 0, 1, 4);
    panel.resize(520, 360);
    panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel));
    // Opened before the picture is taken, so the content is part of the rendering. Its duration of
    // 1 ms makes the wait short.
    QTest::mouseClick(spoiler->toggle_button, Qt::LeftButton);
    QTRY_COMPARE(spoiler->toggle_animation->state(), QAbstractAnimation::Stopped);
    QTRY_VERIFY(spoiler->content_area->height() > 0);

    const QImage image = panel.grab().toImage();
    // Samples the handle where the switch itself says it is. mapTo is needed because the image has
    // the panel's coordinates, not the switch's.
    const QPoint onHandle = on->mapTo(&panel, QPoint(on->offset(), on->baseOffset()));
    QCOMPARE(image.pixelColor(onHandle), palette.color(QPalette::HighlightedText));
    // Four pixels in from the left is track with no handle over it, since the handle of a
    // switched-on toggle rests at the right. For the one that is off the sample is taken at the
    // other end.
    const QPoint onTrack = on->mapTo(&panel, QPoint(4, on->baseOffset()));
    QCOMPARE(image.pixelColor(onTrack), palette.color(QPalette::Highlight));
    const QPoint offTrack = off->mapTo(&panel, QPoint(off->width() - 4, off->baseOffset()));
    // The track of a switch that is off uses a different palette role in each theme.
    QCOMPARE(image.pixelColor(offTrack), palette.color(theme == "light" ? QPalette::Dark : QPalette::Shadow));
    // The item's rectangle is relative to the table's viewport, not to the table, so the mapping
    // starts there. Three pixels in from the corner clears the grid line and the text.
    const QPoint failedCell =
        table->viewport()->mapTo(&panel, table->visualItemRect(table->item(1, 2)).topLeft() + QPoint(3, 3));
    QCOMPARE(image.pixelColor(failedCell), QColor(Qt::darkRed));

    const QString directory = qEnvironmentVariable("QUORVANE_SCREENSHOT_DIR");
    // Pictures are kept only when the environment variable names a directory, which must exist
    // already. The theme is part of the file name, so the two rows do not overwrite each other.
    if (!directory.isEmpty()) {
        QVERIFY(image.save(QDir(directory).filePath(QStringLiteral("animated_widgets_%1.png").arg(theme))));
    }
    apply_dark_theme(*qApp);
}

QTEST_MAIN(TestAnimatedWidgets)
#include "tst_animated_widgets.moc"
