/*
 * Exercises the one-axis, small and two-axis plots as real widgets: their styling, their themes,
 * and what they report when the pointer moves. Mouse input is made by hand and sent to the
 * graphics scene; the plot passes it through a rate-limited proxy and emits coord_signal with the
 * data coordinates under the pointer, which a signal spy collects. Tests that use the mouse must
 * therefore show the plot first, let the layout settle, read the view box's scene rectangle, send
 * the event, and then wait before counting signals. An open popup menu is the one thing that could
 * leak from one test to the next, and cleanup closes it.
 */
#include <QApplication>
#include <QGraphicsSceneMouseEvent>
#include <QMenu>
#include <QtTest>
#include <cmath>

#include "HalvexPlotWidgets/DoubleYPlot.h"
#include "HalvexPlotWidgets/SingleYPlot.h"
#include "HalvexPlotWidgets/SmallSingleYPlot.h"
#include "PlotKit/GraphicsScene.h"
#include "PlotKit/PlotConfig.h"
#include "PlotKit/PlotCurveItem.h"
#include "PlotKit/PlotDataItem.h"
#include "PlotKit/PlotItem.h"
#include "PlotKit/ViewBox.h"

using PlotKit::AxisItem;
using PlotKit::ViewBox;

namespace {

// Sends a mouse event straight to the scene, so no view or real cursor takes part and positions
// are in scene coordinates. The screen position is merely the rounded scene position, not a true
// place on the display.
void sceneMouse(QGraphicsScene *scene, QEvent::Type type, QPointF pos, Qt::MouseButton button = Qt::NoButton,
                Qt::MouseButtons buttons = Qt::NoButton) {
    QGraphicsSceneMouseEvent event(type);
    event.setScenePos(pos);
    event.setScreenPos(pos.toPoint());
    event.setButton(button);
    event.setButtons(buttons);
    // The button-down position equals the event position, so a press and release sent to one place
    // read as a click and not as a drag.
    event.setButtonDownScenePos(button, pos);
    event.setButtonDownScreenPos(button, pos.toPoint());
    // The event lives on the stack, so it has to be delivered at once; posting it would leave the
    // queue with a pointer to a dead object.
    QCoreApplication::sendEvent(scene, &event);
}

// Gives every shown plot the same 600 x 400 size and waits until the window is exposed. Before
// that, the layout has not run and scene rectangles cannot be relied on. The extra round of events
// lets queued layout work finish.
template <typename Plot>
void showPlot(Plot &plot) {
    plot.resize(600, 400);
    plot.show();
    QVERIFY(QTest::qWaitForWindowExposed(&plot));
    QCoreApplication::processEvents();
}

}  // namespace

class tst_SingleYPlot : public QObject {
    Q_OBJECT
  private slots:
    // Runs after each test and each data row, also when a check has failed. Without it, a menu
    // left open by a failed check would still be the active popup when the next row looks for one.
    void cleanup() {
        if (QWidget *popup = QApplication::activePopupWidget())
            popup->close();
    }

    // Pins the default look. The bottom and left axes carry text and grid, while the top and right
    // ones are shown without values, so they just complete the frame around the plot.
    void constructionStyle() {
        SingleYPlot plot({.x_label = "Time (s)", .y_label = "Temperature (°C)", .y_unit = "C"});
        QCOMPARE(plot.grid_alpha, 0.2);
        for (AxisItem::Side side : {AxisItem::Bottom, AxisItem::Left}) {
            AxisItem *a = plot.axis(side);
            QCOMPARE(a->tickTextOffset(), 5);
            QCOMPARE(a->tickFont().families().first(), QStringLiteral("Open Sans"));
            QCOMPARE(a->tickFont().pointSize(), 12);
            QCOMPARE(a->labelFont().pointSize(), 14);
            QCOMPARE(a->pen().widthF(), 2.0);
            QCOMPARE(a->pen().color(), PlotKit::foregroundColour());
            QVERIFY(a->showValues());
            QCOMPARE(a->grid(), 0.2);
        }
        QCOMPARE(plot.axis(AxisItem::Bottom)->labelString(), QStringLiteral("Time (s)"));
        // The unit is appended in brackets to the label as given, even when the label already
        // contains a unit: "Temperature (°C)" plus "C" gives "Temperature (°C) (C)".
        QCOMPARE(plot.axis(AxisItem::Left)->labelString(), QStringLiteral("Temperature (°C) (C)"));
        for (AxisItem::Side side : {AxisItem::Top, AxisItem::Right}) {
            QVERIFY(plot.plotItem()->isAxisShown(side));
            QVERIFY(!plot.axis(side)->showValues());
            QCOMPARE(plot.axis(side)->pen().widthF(), 2.0);
        }
        QVERIFY(!plot.viewBox()->menuEnabled());
        QVERIFY(plot.proxy);
        QCOMPARE(plot.proxy->rateLimit(), 60);
    }

    // Coordinates are reported over the axes as well as over the data, but not in the margin
    // around the plot.
    void coordinatesUnderPointer_data() {
        QTest::addColumn<QString>("where");
        QTest::addColumn<bool>("emits");
        QTest::newRow("data area") << "data" << true;
        QTest::newRow("over the left axis") << "axis" << true;
        QTest::newRow("widget margin") << "margin" << false;
    }

    void coordinatesUnderPointer() {
        QFETCH(QString, where);
        QFETCH(bool, emits);
        SingleYPlot plot;
        showPlot(plot);
        ViewBox *vb = plot.viewBox();
        // A fixed range makes the expected numbers independent of auto-ranging. It must be set
        // before the scene rectangle is read, because wider tick labels move the view box's left
        // edge.
        vb->setRange(PlotKit::ViewRange{0, 100, -10, 10});
        QTest::qWait(20);  // axes may widen for the new labels
        QSignalSpy coords(&plot, &SingleYPlot::coord_signal);
        const QRectF area = vb->sceneRectangle();
        QPointF pos;
        if (where == "data")
            pos = area.center() + QPointF(0.7, 0.9);
        else if (where == "axis")
            pos = QPointF(area.left() - 8.5, area.center().y());
        else
            pos = QPointF(3, 3);
        sceneMouse(plot.graphicsScene(), QEvent::GraphicsSceneMouseMove, pos);
        // At 60 signals a second one interval lasts about 17 ms, so 40 ms covers a delayed signal.
        // It also gives an unwanted one time to appear in the margin row.
        QTest::qWait(40);
        QCOMPARE(coords.count(), emits ? 1 : 0);
        if (!emits)
            return;
        const QList<double> c = coords.first().first().value<QList<double>>();
        QCOMPARE(c.size(), 2);
        // The pointer's scene position is cut to whole numbers before mapping.
        const QPointF expected = vb->mapSceneToView(QPointF(std::trunc(pos.x()), std::trunc(pos.y())));
        QCOMPARE(c[0], expected.x());
        QCOMPARE(c[1], expected.y());
        if (where == "axis")
            QVERIFY(c[0] < 0);  // outside the visible range
    }

    // A fast pointer must not flood the receivers, yet the final position must still arrive. The
    // moves come in groups of ten with a pause after each group, so the proxy's timer gets a
    // chance to fire during the burst.
    void burstOfMovesIsRateLimited() {
        SingleYPlot plot;
        showPlot(plot);
        QSignalSpy coords(&plot, &SingleYPlot::coord_signal);
        const QRectF area = plot.viewBox()->sceneRectangle();
        QPointF last;
        for (int i = 0; i < 1000; ++i) {
            // The remainders keep the pointer inside the view box and make each position differ
            // from the one before. The last move, i = 999, lands 100 to the right of and 200 below
            // the top left corner.
            last = QPointF(area.left() + 1 + (i % 300), area.top() + 1 + (i % 200));
            sceneMouse(plot.graphicsScene(), QEvent::GraphicsSceneMouseMove, last);
            if (i % 10 == 9)
                QTest::qWait(9);
        }
        // Lets the proxy deliver what it still holds back from the last group of moves.
        QTest::qWait(100);
        // The 100 pauses of 9 ms last about 0.9 s, which allows some 54 signals at 60 a second;
        // the limit of 60 leaves a little room. The lower limit shows that signals also come
        // during the burst and not just once at its end.
        QVERIFY2(coords.count() <= 60, qPrintable(QString::number(coords.count())));
        QVERIFY(coords.count() > 1);
        // The last signal must carry the last move. A limiter that simply dropped events arriving
        // too early would fail here.
        const QList<double> c = coords.last().first().value<QList<double>>();
        const QPointF expected = plot.viewBox()->mapSceneToView(last);
        QCOMPARE(c[0], expected.x());
        QCOMPARE(c[1], expected.y());
    }

    void rightClickMenu_data() {
        QTest::addColumn<bool>("enableMenu");
        QTest::newRow("menu off") << false;
        QTest::newRow("menu on") << true;
    }

    void rightClickMenu() {
        QFETCH(bool, enableMenu);
        SingleYPlot plot({.enable_menu = enableMenu});
        showPlot(plot);
        QSignalSpy shown(plot.viewBox(), &ViewBox::menuShown);
        const QPointF at = plot.viewBox()->sceneRectangle().center();
        // A right click is a press with the button held, then a release with no button held any
        // more, since the buttons field describes the state after the event.
        sceneMouse(plot.graphicsScene(), QEvent::GraphicsSceneMousePress, at, Qt::RightButton,
                   Qt::RightButton);
        sceneMouse(plot.graphicsScene(), QEvent::GraphicsSceneMouseRelease, at, Qt::RightButton,
                   Qt::NoButton);
        QCOMPARE(shown.count(), enableMenu ? 1 : 0);
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        // The menu opens without blocking, so the test can go on and find it as the active popup.
        // With the menu off there must be no popup at all.
        QCOMPARE(menu != nullptr, enableMenu);
        if (!enableMenu)
            return;
        QCOMPARE(menu, plot.viewBox()->menu());
        // Only the view box's own choices remain: no plot-wide options.
        QVERIFY(!plot.plotItem()->plotOptionsAction()->isVisible());
        // Hidden actions remain in the menu's list, so visibility has to be checked for each one;
        // separators carry no text worth comparing.
        QStringList visible;
        for (QAction *a : menu->actions()) {
            if (a->isVisible() && !a->isSeparator())
                visible << a->text();
        }
        QVERIFY(visible.contains(QStringLiteral("View All")));
        QVERIFY(!visible.contains(QStringLiteral("Plot Options")));
        menu->close();
    }

    // Applying a theme also sets the axis width, and not to the width from construction: the
    // one-axis plot goes from 2 to 1 and the small one from 1 to 2. The view border is 2 wide in
    // both.
    void updateThemeAxisWidths_data() {
        QTest::addColumn<bool>("small");
        QTest::addColumn<double>("width");
        QTest::newRow("SingleYPlot") << false << 1.0;
        QTest::newRow("SmallSingleYPlot") << true << 2.0;
    }

    void updateThemeAxisWidths() {
        QFETCH(bool, small);
        QFETCH(double, width);
        std::unique_ptr<PlotKit::PlotWidget> plot;
        if (small) {
            auto p = std::make_unique<SmallSingleYPlot>();
            // The theme is applied through the concrete type, before the pointer moves into the
            // common PlotWidget pointer used for the checks below.
            p->updateTheme(Qt::yellow, Qt::darkBlue);
            plot = std::move(p);
        } else {
            auto p = std::make_unique<SingleYPlot>();
            p->updateTheme(Qt::yellow, Qt::darkBlue);
            plot = std::move(p);
        }
        for (AxisItem::Side side : {AxisItem::Left, AxisItem::Right, AxisItem::Top, AxisItem::Bottom}) {
            QCOMPARE(plot->axis(side)->pen().widthF(), width);
            QCOMPARE(plot->axis(side)->pen().color(), QColor(Qt::yellow));
            QCOMPARE(plot->axis(side)->textPen().color(), QColor(Qt::yellow));
        }
        QCOMPARE(plot->background(), QColor(Qt::darkBlue));
        QCOMPARE(plot->viewBox()->border().widthF(), 2.0);
        QCOMPARE(plot->viewBox()->border().color(), QColor(Qt::yellow));
    }

    // The small variant differs from the larger plot in a stronger grid, 0.3 against 0.2, and in
    // smaller fonts and thinner axes. The frame of empty top and right axes stays.
    void smallPlotStyle() {
        SmallSingleYPlot plot;
        QCOMPARE(plot.grid_alpha, 0.3);
        QCOMPARE(plot.axis(AxisItem::Bottom)->grid(), 0.3);
        QCOMPARE(plot.axis(AxisItem::Left)->tickFont().pointSize(), 10);
        QCOMPARE(plot.axis(AxisItem::Left)->labelFont().pointSize(), 10);
        QCOMPARE(plot.axis(AxisItem::Left)->pen().widthF(), 1.0);
        QVERIFY(!plot.axis(AxisItem::Top)->showValues());
        QVERIFY(plot.plotItem()->isAxisShown(AxisItem::Right));
    }

    // Recolours a plot through the ColourablePlot interface alone, which has its own names for the
    // sides. The first pen is for the axis line, the second for its text, and one call affects one
    // side.
    void colourableThroughInterface() {
        SingleYPlot plot;
        ColourablePlot *colourable = &plot;
        colourable->setAxisPens(ColourablePlot::AxisSide::Right, QPen(Qt::red, 1), QPen(Qt::green, 1));
        colourable->setPlotBackground(QColor(10, 20, 30));
        colourable->setViewBorder(QPen(Qt::blue, 2));
        QCOMPARE(plot.axis(AxisItem::Right)->pen().color(), QColor(Qt::red));
        QCOMPARE(plot.axis(AxisItem::Right)->textPen().color(), QColor(Qt::green));
        QCOMPARE(plot.axis(AxisItem::Left)->pen().widthF(), 2.0);  // other sides untouched
        QCOMPARE(plot.background(), QColor(10, 20, 30));
        QCOMPARE(plot.viewBox()->border().color(), QColor(Qt::blue));
        // What is drawn follows: the background shows in a grab.
        plot.resize(300, 200);
        // Grabbing renders the widget without showing it. Pixel (2, 2) lies in the margin, where
        // nothing but the background is painted.
        const QImage image = plot.grab().toImage();
        QCOMPARE(QColor(image.pixel(2, 2)), QColor(10, 20, 30));
    }

    // The right axis has a view box of its own, laid over the main one. Both must cover the same
    // rectangle at any window size, otherwise curves on the two axes would no longer line up.
    void doubleYPlotSecondArea() {
        DoubleYPlot plot({.y_label_l = "left", .y_label_r = "right"});
        showPlot(plot);
        QCOMPARE(plot.right_axis->geometry(), plot.viewBox()->sceneRectangle());
        plot.resize(700, 300);
        // Two rounds, so that work queued by the resize is done and so is any work which that
        // queues in its turn.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        QCOMPARE(plot.right_axis->geometry(), plot.viewBox()->sceneRectangle());
        QVERIFY(plot.axis(AxisItem::Right)->showValues());
        QCOMPARE(plot.axis(AxisItem::Right)->grid(), 0.0);
        QCOMPARE(plot.axis(AxisItem::Right)->linkedView(), plot.right_axis);
        QCOMPARE(plot.axis(AxisItem::Right)->labelString(), QStringLiteral("right"));

        auto *data = new PlotKit::PlotDataItem({0, 1}, {0, 1});
        auto *curve = new PlotKit::PlotCurveItem({0, 1}, {0, 1});
        auto *data2 = new PlotKit::PlotDataItem({0, 1}, {5, 6});
        plot.right_axis->addItem(data);
        plot.right_axis->addItem(curve);
        plot.right_axis->addItem(data2);
        // Data items are listed in the order they were added, and the plain curve between them is
        // left out because it is not a PlotDataItem.
        QCOMPARE(plot.listRightAxisItems(), (QList<PlotKit::PlotDataItem *>{data, data2}));

        // x follows the main view box; y is its own.
        plot.viewBox()->setXRange(10, 20);
        QCOMPARE(plot.right_axis->viewRange().xMin, 10.0);
        plot.viewBox()->setYRange(0, 100);
        // Ranges a factor of ten apart make the two y values easy to tell apart: the centre is
        // about 50 on the left scale and 500 on the right.
        plot.right_axis->setYRange(0, 1000);
        QSignalSpy coords(&plot, &SingleYPlot::coord_signal);
        const QPointF at = plot.viewBox()->sceneRectangle().center();
        sceneMouse(plot.graphicsScene(), QEvent::GraphicsSceneMouseMove, at);
        QTest::qWait(40);
        QCOMPARE(coords.count(), 1);
        const QList<double> c = coords.first().first().value<QList<double>>();
        // This plot sends three numbers: x, y on the main scale, y on the right scale. The
        // one-axis plot sends two through the same signal.
        QCOMPARE(c.size(), 3);
        const QPointF whole(std::trunc(at.x()), std::trunc(at.y()));
        QCOMPARE(c[1], plot.viewBox()->mapSceneToView(whole).y());
        QCOMPARE(c[2], plot.right_axis->mapSceneToView(whole).y());
        // The main range ends at 100, so a larger number can only have come from the right scale.
        QVERIFY(c[2] > 100);
    }

    void doubleYPlotAutoRange() {
        DoubleYPlot plot;
        QVERIFY(plot.viewBox()->isAutoRangeEnabled(ViewBox::XYAxes));
        QVERIFY(plot.right_axis->isAutoRangeEnabled(ViewBox::YAxis));
        // The arguments are x, then y, and the y choice applies to both view boxes.
        plot.enableAutoRangeAllAxes(false, true);
        QVERIFY(plot.viewBox()->isAutoRangeEnabled(ViewBox::XAxis));
        QVERIFY(!plot.viewBox()->isAutoRangeEnabled(ViewBox::YAxis));
        QVERIFY(!plot.right_axis->isAutoRangeEnabled(ViewBox::YAxis));
        // The expected warning has to be announced before the call that prints it. If the warning
        // does not come, the test fails, so this also checks that the old name still warns.
        QTest::ignoreMessage(
            QtWarningMsg,
            "enableAutoRangeBothAxes is deprecated, please use enableAutoRangeAllAxes instead.");
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
        plot.enableAutoRangeBothAxes(false);
#pragma GCC diagnostic pop
        // Only x can tell here, because y was already switched off by the call above.
        QVERIFY(!plot.viewBox()->isAutoRangeEnabled(ViewBox::XAxis));
    }
};

QTEST_MAIN(tst_SingleYPlot)
#include "tst_SingleYPlot.moc"
