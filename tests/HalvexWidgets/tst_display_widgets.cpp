/*
 * Checks the widgets that show things: the number display, labels, icon, logs, picture and video
 * slider. Where a getter cannot tell what is on screen, the widget is grabbed and its pixels are
 * compared. Hover and mouse tests use a shown window and record signals with spies set up before
 * the pointer moves. The other tests work on widgets that are never shown.
 */
#include "HalvexWidgets/ExpandingLabel.h"
#include "HalvexWidgets/FixedLabel.h"
#include "HalvexWidgets/ImageLabel.h"
#include "HalvexWidgets/LargeIconWidget.h"
#include "HalvexWidgets/OutputLCD.h"
#include "HalvexWidgets/ReadOnlyTextEdit.h"
#include "HalvexWidgets/StatusBarSeparator.h"
#include "HalvexWidgets/TextLog.h"
#include "HalvexWidgets/VideoBar.h"

#include "IconFont/IconFont.h"
#include "widget_test_helpers.h"

#include <QApplication>
#include <QSignalSpy>
#include <QStyle>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QVBoxLayout>
#include <QtTest>

class TestDisplayWidgets : public QObject {
    Q_OBJECT
  private slots:
    void outputLcd();
    void labelsAndSeparator();
    void hoverSignals();
    void largeIconWidget();
    void textLogStampsEachMessage();
    void readOnlyTextEdit();
    void imageLabelKeepsThePictureCentred();
    void videoBarJumpsToThePointer();
};

void TestDisplayWidgets::outputLcd() {
    OutputLCD lcd;
    QCOMPARE(lcd.digitCount(), 7);
    QCOMPARE(lcd.segmentStyle(), QLCDNumber::Flat);
    QCOMPARE(lcd.sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
    QCOMPARE(lcd.sizePolicy().verticalPolicy(), QSizePolicy::Expanding);
    // The placeholder reads as no number, and it is what the display shows at first.
    QCOMPARE(lcd.intValue(), 0);
    // The placeholder text cannot be read back, so a second display given that text explicitly is
    // rendered at the same size and the images are compared.
    OutputLCD reference("--.---", 7);
    reference.resize(200, 60);
    lcd.resize(200, 60);
    QCOMPARE(lcd.grab().toImage(), reference.grab().toImage());
    OutputLCD other("12.345", 7);
    other.resize(200, 60);
    // Guards the comparison above: if both displays rendered blank, any two images would match and
    // prove nothing.
    QVERIFY(lcd.grab().toImage() != other.grab().toImage());

    OutputLCD fan("0", 5);
    QCOMPARE(fan.digitCount(), 5);
    fan.display(1234);
    QCOMPARE(fan.intValue(), 1234);
}

void TestDisplayWidgets::labelsAndSeparator() {
    ExpandingLabel expanding("big");
    QCOMPARE(expanding.text(), QStringLiteral("big"));
    QCOMPARE(expanding.sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
    QCOMPARE(expanding.sizePolicy().verticalPolicy(), QSizePolicy::Expanding);
    FixedLabel fixed("heading");
    QCOMPARE(fixed.text(), QStringLiteral("heading"));
    QCOMPARE(fixed.sizePolicy().horizontalPolicy(), QSizePolicy::Fixed);
    QCOMPARE(fixed.sizePolicy().verticalPolicy(), QSizePolicy::Fixed);
    StatusBarSeparator separator;
    QCOMPARE(separator.frameShape(), QFrame::VLine);
}

void TestDisplayWidgets::hoverSignals() {
    QWidget window;
    // The layout hands the widgets to the window, which deletes them when it goes out of scope.
    auto *layout = new QVBoxLayout(&window);
    auto *label = new ExpandingLabel("hover me");
    label->setFixedSize(100, 40);
    auto *icon = new LargeIconWidget(IconFont::icon("mdi6.fan"), 32, "The fan");
    // Fixed sizes keep the point (20, 20) inside both widgets, whatever room the layout has.
    icon->setFixedSize(40, 40);
    layout->addWidget(label);
    layout->addWidget(icon);
    layout->addSpacing(60);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    label->setToolTip("label tip");
    QSignalSpy labelEnter(label, &ExpandingLabel::mouse_enter);
    QSignalSpy labelLeave(label, &ExpandingLabel::mouse_leave);
    QSignalSpy iconEnter(icon, &LargeIconWidget::mouse_enter);
    QSignalSpy iconLeave(icon, &LargeIconWidget::mouse_leave);

    QTest::mouseMove(label, QPoint(20, 20));
    QTRY_COMPARE(labelEnter.count(), 1);
    QCOMPARE(labelEnter.first().first().toString(), QStringLiteral("label tip"));
    QTest::mouseMove(icon, QPoint(20, 20));
    QTRY_COMPARE(iconEnter.count(), 1);
    // The pointer goes straight from the label to the icon, so by the time the icon reports
    // entering, the label must already have reported leaving. No second wait is needed.
    QCOMPARE(labelLeave.count(), 1);
    QCOMPARE(iconEnter.first().first().toString(), QStringLiteral("The fan"));
    // Near the bottom edge lies the added spacing, so the pointer leaves the icon without entering
    // another widget.
    QTest::mouseMove(&window, QPoint(5, window.height() - 5));
    QTRY_COMPARE(iconLeave.count(), 1);
}

void TestDisplayWidgets::largeIconWidget() {
    const QIcon fan = IconFont::icon("mdi6.fan", Qt::red);
    LargeIconWidget big(fan);
    QCOMPARE(big.pixmap().size(), QSize(32, 32));
    // The pixmap is compared with one drawn from the same icon at 32 by 32, the size used when
    // none is given.
    QCOMPARE(big.pixmap().toImage(), fan.pixmap(QSize(32, 32)).toImage());
    QVERIFY(big.toolTip().isEmpty());
    QVERIFY(big.statusTip().isEmpty());

    LargeIconWidget small(fan, 16, "Fan speed");
    QCOMPARE(small.pixmap().size(), QSize(16, 16));
    QCOMPARE(small.toolTip(), QStringLiteral("Fan speed"));
    // One text serves as both tool tip and status tip; without it, as above, both stay empty.
    QCOMPARE(small.statusTip(), QStringLiteral("Fan speed"));
}

void TestDisplayWidgets::textLogStampsEachMessage() {
    TextLog log;
    QVERIFY(log.isReadOnly());
    QVERIFY(log.openExternalLinks());
    // The stamp shows hours and minutes only, and the seconds are cut off, not rounded: 09:05:59
    // reads 09:05.
    log.append("Stage connected", QTime(9, 5, 59));
    log.append("late", QTime(23, 59));
    // Each message gets its own block, and there is no empty block ahead of the first.
    QCOMPARE(log.document()->blockCount(), 2);
    QCOMPARE(log.document()->firstBlock().text(), QStringLiteral("09:05: Stage connected"));
    QCOMPARE(log.document()->lastBlock().text(), QStringLiteral("23:59: late"));

    // Without a time, the current one; retried if the minute turns over meanwhile.
    QString expected;
    // The clock is read on both sides of the append. If both readings agree, the stamp in between
    // must match them; otherwise another message is added and expected is replaced, so it belongs
    // to the last block.
    for (int attempt = 0; attempt < 3; ++attempt) {
        const QString before = QTime::currentTime().toString("HH:mm");
        log.append("now");
        const QString after = QTime::currentTime().toString("HH:mm");
        expected = before + ": now";
        if (before == after) {
            break;
        }
    }
    QCOMPARE(log.document()->lastBlock().text(), expected);
}

void TestDisplayWidgets::readOnlyTextEdit() {
    ReadOnlyTextEdit edit;
    QVERIFY(edit.isReadOnly());
}

void TestDisplayWidgets::imageLabelKeepsThePictureCentred() {
    QTemporaryDir dir;
    const QString path = dir.filePath("wide.png");
    QImage wide(40, 20, QImage::Format_ARGB32);
    wide.fill(Qt::red);
    QVERIFY(wide.save(path));

    ImageLabel label(path);
    // The frame style combines shape and shadow, so the mask leaves just the shape to compare.
    QCOMPARE(label.frameStyle() & QFrame::Shape_Mask, int(QFrame::StyledPanel));
    label.resize(101, 101);
    const QImage shot = label.grab().toImage();
    // 40 x 20 scaled into 101 x 101 keeps 2:1: 101 x 50 (or 51), centred vertically.
    const int offset = (101 - 50) / 2;
    QCOMPARE(shot.pixelColor(50, 50), QColor(Qt::red));
    // Column 0 is red as well, so the picture fills the full width. Row 30 is a few rows inside
    // its top edge, clear of rounding.
    QCOMPARE(shot.pixelColor(0, offset + 5), QColor(Qt::red));
    // Rows 23 and 78 lie just outside the picture, above and below it, with a little slack for
    // rounding and smoothing at the edges.
    QVERIFY(shot.pixelColor(50, offset - 2) != QColor(Qt::red));
    QVERIFY(shot.pixelColor(50, offset + 53) != QColor(Qt::red));
}

void TestDisplayWidgets::videoBarJumpsToThePointer() {
    VideoBar bar;
    bar.setRange(0, 1000);
    bar.setFixedWidth(201);
    bar.show();
    QVERIFY(QTest::qWaitForWindowExposed(&bar));
    QSignalSpy pressed(&bar, &VideoBar::sliderPressedValue);
    QSignalSpy released(&bar, &VideoBar::sliderReleasedValue);

    const int y = bar.height() / 2;
    QTest::mousePress(&bar, Qt::LeftButton, {}, QPoint(150, y));
    // The expected value comes from Qt's own mapping of pixels to values: 1000 * 150 / 201 is
    // about 746.
    const int atPress = QStyle::sliderValueFromPosition(0, 1000, 150, 201);
    QCOMPARE(bar.value(), atPress);
    QCOMPARE(pressed.count(), 1);
    QCOMPARE(pressed.first().first().toInt(), atPress);
    // Pressing moves the value directly and does not put the slider in its dragging state, so
    // isSliderDown cannot be used to detect a press here; the two signals report it.
    QCOMPARE(bar.isSliderDown(), false);

    QTest::mouseRelease(&bar, Qt::LeftButton, {}, QPoint(20, y));
    // No move is sent between press and release, so the release must set the value from its own
    // position, about 100, before it reports it.
    const int atRelease = QStyle::sliderValueFromPosition(0, 1000, 20, 201);
    QCOMPARE(bar.value(), atRelease);
    QCOMPARE(released.count(), 1);
    QCOMPARE(released.first().first().toInt(), atRelease);
}

QTEST_MAIN(TestDisplayWidgets)
#include "tst_display_widgets.moc"
