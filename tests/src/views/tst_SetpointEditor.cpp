/*
 * Edits setpoint programs on a visible TemperaturePlotView with real mouse, key and wheel events,
 * then reads back the setpoints, their markers and the step line. Editor holds the view and
 * converts between data coordinates and viewport pixels through its view box. A click or drag
 * lands on a whole pixel, so such results are compared with the data at that pixel or within a
 * tolerance, while loaded or typed values are compared exactly. Some effects, such as deleting a
 * marker, need the event loop and are waited for.
 */
#include "Foundation/ErrorKinds.h"
#include "HalvexPlotWidgets/SingleYPlot.h"
#include "HalvexWidgets/ColourTheme.h"
#include "IconFont/IconFont.h"
#include "PlotKit/PlotCurveItem.h"
#include "PlotKit/TargetItem.h"
#include "PlotKit/ViewBox.h"
#include "models/SetpointProgram.h"
#include "util/Defaults.h"
#include "views/NoScrollSpinBox.h"
#include "views/SetpointMarker.h"
#include "views/TemperaturePlotView.h"

#include <QApplication>
#include <QGraphicsProxyWidget>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QWheelEvent>

#include <cmath>
#include <limits>
#include <memory>

using Setpoints = std::vector<std::pair<double, double>>;
// Allows a whole program to be a column of QTest data, as pointsOutsideTheLimitsRefused needs.
Q_DECLARE_METATYPE(Setpoints)

namespace {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double INF = std::numeric_limits<double>::infinity();

// Owns the view under test. Members are initialised in the order of declaration, so view must stay
// before vb, which reads from it. The view box and the markers belong to the view's side and must
// not be used after the Editor is gone.
struct Editor {
    std::unique_ptr<TemperaturePlotView> view = std::make_unique<TemperaturePlotView>();
    PlotKit::ViewBox *vb = view->plot->viewBox();

    // The range is first and last time, then lowest and highest temperature. The default reaches
    // beyond the limits of 0 s and of -20 to 110 °C, so that tests can click on points that need
    // clamping.
    explicit Editor(PlotKit::ViewRange range = {-100.0, 500.0, -50.0, 150.0}) {
        view->resize(900, 600);
        view->show();
        // QVERIFY would only return from the constructor and let the test go on with an unusable
        // view; qFatal ends the run.
        if (!QTest::qWaitForWindowExposed(view.get()))
            qFatal("plot view not exposed");
        // Set after the view has its size on screen, because the mapping from data to pixels
        // depends on both.
        vb->setRange(range);
        view->enableSetpointMode(true);
    }
    QWidget *viewport() const { return view->plot->viewport(); }
    // Scene coordinates serve as viewport pixels here. Rounding to a whole pixel loses precision:
    // 600 s across fewer than 900 pixels makes each pixel more than 0.66 s wide.
    QPoint pixelOf(QPointF data) const { return vb->mapViewToScene(data).toPoint(); }
    // The way back from a pixel, giving the data value that a click there stands for; it differs
    // from the point passed to pixelOf() by up to half a pixel.
    QPointF dataAtPixel(QPoint pixel) const { return vb->mapSceneToView(QPointF(pixel)); }
    void click(QPoint pixel, Qt::MouseButton button = Qt::LeftButton) {
        QTest::mouseClick(viewport(), button, Qt::NoModifier, pixel);
    }
    void clickAt(QPointF data) { click(pixelOf(data)); }
    // Every point after the first appears twice, once where the old temperature ends and once
    // where the new one starts, so n points give 2n - 1 times and an empty program gives none.
    std::vector<double> lineTimes() const { return view->setpoint_line->xData(); }
};

// Where a proxy stands relative to the marker's dot centre, in scene pixels.
QPointF offsetFromDot(const SetpointMarker *marker, const QGraphicsProxyWidget *proxy, PlotKit::ViewBox *vb) {
    const auto [x, y] = marker->getValues();
    return proxy->pos() - vb->mapViewToScene(QPointF(x, y));
}

// Allows half a pixel on each axis and logs both offsets on a mismatch, since QVERIFY alone would
// print only the expression.
bool near(const QPointF &actual, const QPointF &expected) {
    const bool close =
        std::abs(actual.x() - expected.x()) <= 0.5 && std::abs(actual.y() - expected.y()) <= 0.5;
    if (!close)
        qWarning() << "offset" << actual << "expected" << expected;
    return close;
}

// Null for a widget that is not embedded in a scene, so a marker's boxes must have been built
// before their positions are asked for.
QGraphicsProxyWidget *proxyOf(QWidget *widget) {
    return widget->graphicsProxyWidget();
}

}  // namespace

// Each test makes its own Editor, so no setpoints pass from one to the next. The application's
// theme and the default locale are shared by the whole process, and a test that changes one puts
// it back at its end.
class TestSetpointEditor : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase() { apply_dark_theme(*qApp); }

    // A left click in the data area adds the clicked point exactly, clamped into range.
    void clickAddsClampedPoint_data() {
        // All four points lie inside the Editor's default range, so each has a pixel to click,
        // though three of them break a limit.
        QTest::addColumn<QPointF>("data");
        QTest::newRow("inside") << QPointF(123.0, 42.0);
        QTest::newRow("before time zero") << QPointF(-60.0, 42.0);
        QTest::newRow("above 110 °C") << QPointF(200.0, 140.0);
        QTest::newRow("below -20 °C") << QPointF(200.0, -40.0);
    }
    void clickAddsClampedPoint() {
        QFETCH(QPointF, data);
        Editor e;
        const QPoint pixel = e.pixelOf(data);
        e.click(pixel);
        const QPointF clicked = e.dataAtPixel(pixel);
        // Expected from the pixel's own data rather than from the point asked for, because
        // rounding to the pixel has moved it. For the row at 140 °C the pixel maps back to about
        // 140, which the clamp turns into 110.
        const auto expected = SetpointMarker::_clamp(clicked.x(), clicked.y());
        QCOMPARE(e.view->getSetpoints(), Setpoints{expected});
        auto *marker = e.view->setpointMarkers().front();
        QVERIFY(marker->widgetsShown());
        QVERIFY(marker->dot()->isMovable());
        // The boxes round to one decimal while the setpoint keeps its full value: a time of
        // 123.4567 would show as 123.5.
        QCOMPARE(marker->timeBox()->value(), std::round(expected.first * 10) / 10);
        QCOMPARE(marker->temperatureBox()->value(), std::round(expected.second * 10) / 10);
        QCOMPARE(e.lineTimes(), std::vector<double>{expected.first});
    }

    void clicksThatAddNothing() {
        Editor e;
        e.clickAt({200.0, 50.0});
        QCOMPARE(e.view->getSetpoints().size(), std::size_t(1));
        auto *marker = e.view->setpointMarkers().front();
        // On the dot, on its boxes and button, with the right button, on an axis.
        e.clickAt({200.0, 50.0});
        QTest::mouseClick(marker->timeBox(), Qt::LeftButton);
        // Unlike the click before, this one goes to the viewport, so the scene has to find the box
        // under the mouse. The proxy's position is its top left corner; 5 pixels further in is on
        // the box.
        e.click(proxyOf(marker->temperatureBox())->pos().toPoint() + QPoint(5, 5));
        e.click(e.pixelOf({300.0, 50.0}), Qt::RightButton);
        // Fifteen pixels beyond the left and the bottom edge of this rectangle is outside the data
        // area, where a click must not count.
        const QRectF area = e.vb->sceneRectangle();
        e.click(QPoint(int(area.left()) - 15, int(area.center().y())));
        e.click(QPoint(int(area.center().x()), int(area.bottom()) + 15));
        QCOMPARE(e.view->getSetpoints().size(), std::size_t(1));
        // Outside setpoint mode, a click adds nothing however often the mode was switched; back
        // on, one click adds one point.
        e.view->enableSetpointMode(false);
        e.view->enableSetpointMode(false);
        e.clickAt({350.0, 50.0});
        QCOMPARE(e.view->getSetpoints().size(), std::size_t(1));
        QVERIFY(!marker->widgetsShown());
        // Switched on twice, so that a handler connected once per call would add two points for
        // the single click that follows.
        e.view->enableSetpointMode(true);
        e.view->enableSetpointMode(true);
        e.clickAt({350.0, 50.0});
        QCOMPARE(e.view->getSetpoints().size(), std::size_t(2));
    }

    // Clicks at 300, 100 and 200 s must come back as 100, 200 and 300 s, whatever the order of the
    // clicks.
    void pointsKeptInTimeOrder() {
        Editor e;
        for (double t : {300.0, 100.0, 200.0})
            e.clickAt({t, 50.0});
        const auto setpoints = e.view->getSetpoints();
        QCOMPARE(setpoints.size(), std::size_t(3));
        QVERIFY(setpoints[0].first < setpoints[1].first && setpoints[1].first < setpoints[2].first);
        // Two seconds are more than the half pixel by which a click can miss its time.
        QVERIFY(std::abs(setpoints[0].first - 100.0) < 2.0);
        // Steps: each temperature runs on to the next point's time, then the line jumps.
        QCOMPARE(e.lineTimes(),
                 (std::vector<double>{setpoints[0].first, setpoints[1].first, setpoints[1].first,
                                      setpoints[2].first, setpoints[2].first}));
    }

    // Follows one marker by its pointer, which stays the same while its place in the list changes:
    // from front to back in the first drag, and back to the front in the second.
    void dragReordersClampsAndRoundsOnlyOnEdit() {
        Editor e;
        e.view->loadSetpoints({{100.0, 50.0}, {200.0, 60.0}});
        auto *first = e.view->setpointMarkers().front();
        // Drag the first past the second (below it, clear of its boxes): the order follows during
        // the drag.
        QTest::mousePress(e.viewport(), Qt::LeftButton, Qt::NoModifier, e.pixelOf({100.0, 50.0}));
        // Stops at 150 s, still before the other point at 200 s, so that the next move is the one
        // that changes the order.
        QTest::mouseMove(e.viewport(), e.pixelOf({150.0, 55.0}));
        QTest::mouseMove(e.viewport(), e.pixelOf({250.37, 30.0}));
        QCOMPARE(e.view->setpointMarkers().back(), first);
        // The boxes keep the old values during the drag.
        QCOMPARE(first->timeBox()->value(), 100.0);
        QTest::mouseRelease(e.viewport(), Qt::LeftButton, Qt::NoModifier, e.pixelOf({250.37, 30.0}));
        const auto [x, y] = first->getValues();
        QVERIFY(std::abs(x - 250.37) < 1.0 && std::abs(y - 30.0) < 1.0);
        // Makes sure the drag left more than one decimal in at least one coordinate; otherwise the
        // rounding checks that follow would prove nothing.
        QVERIFY(x != std::round(x * 10) / 10 || y != std::round(y * 10) / 10);
        QCOMPARE(first->timeBox()->value(), std::round(x * 10) / 10);
        QCOMPARE(first->temperatureBox()->value(), std::round(y * 10) / 10);
        QCOMPARE(e.view->getSetpoints().back(), std::make_pair(x, y));
        QCOMPARE(e.view->getSetpoints().size(), std::size_t(2));

        // An edit of one box makes both coordinates one-decimal values.
        first->temperatureBox()->setValue(20.0);
        // Only the temperature was edited, yet the time is rounded as well: 250.37 would become
        // 250.4.
        QCOMPARE(e.view->getSetpoints().back(), std::make_pair(std::round(x * 10) / 10, 20.0));

        // Dragged below time zero and above 110 °C, it holds at the limits.
        const auto [sx, sy] = first->getValues();
        // The edit has moved the dot to 20 °C, so the press has to aim at the marker's present
        // values, not at the spot where the last drag ended.
        QTest::mousePress(e.viewport(), Qt::LeftButton, Qt::NoModifier, e.pixelOf({sx, sy}));
        QTest::mouseMove(e.viewport(), e.pixelOf({-50.0, 140.0}));
        QTest::mouseRelease(e.viewport(), Qt::LeftButton, Qt::NoModifier, e.pixelOf({-50.0, 140.0}));
        // At 0 s the marker is ahead of the point at 200 s again, hence front() here.
        QCOMPARE(e.view->getSetpoints().front(), std::make_pair(0.0, 110.0));
        QCOMPARE(first->dot()->position(), QPointF(0.0, 110.0));
    }

    void typedValuesTakeEffectOnEnterWithPointDecimal() {
        // German writes a decimal comma, so a box that followed the default locale would not take
        // "150.5" as meant. It has to be set before the Editor creates its boxes, as widgets take
        // up the default locale when they are made.
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        Editor e;
        e.view->loadSetpoints({{100.0, 50.0}});
        auto *marker = e.view->setpointMarkers().front();
        // The line edit inside the spin box, found as its child, so that the typed text can be
        // selected and replaced.
        QLineEdit *edit = marker->timeBox()->findChild<QLineEdit *>();
        QVERIFY(edit);
        marker->timeBox()->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, QStringLiteral("150.5"));
        // Keyboard tracking is off: nothing changes until Enter.
        QCOMPARE(e.view->getSetpoints().front().first, 100.0);
        QTest::keyClick(edit, Qt::Key_Return);
        QCOMPARE(e.view->getSetpoints().front(), std::make_pair(150.5, 50.0));
        // The default locale holds for the whole process and would otherwise reach the later
        // tests.
        QLocale::setDefault(QLocale::c());
    }

    void wheelAndArrowKeysLeaveBoxesAlone() {
        Editor e;
        e.view->loadSetpoints({{100.0, 50.0}});
        auto *box = e.view->setpointMarkers().front()->temperatureBox();
        box->setFocus();
        // Two steps up and one down: if the keys worked, the value would end at 51. An equal
        // number of each would cancel out and hide it.
        QTest::keyClick(box, Qt::Key_Up);
        QTest::keyClick(box, Qt::Key_Down);
        QTest::keyClick(box, Qt::Key_Up);
        // An angle of 120 is one notch of an ordinary mouse wheel, enough to step a plain spin
        // box.
        QWheelEvent wheel(QPointF(10, 10), box->mapToGlobal(QPointF(10, 10)), QPoint(), QPoint(0, 120),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(box, &wheel);
        QCOMPARE(box->value(), 50.0);
        // Stepping from code still works, and unlike typed text it reaches the program without
        // Enter.
        box->stepBy(1);
        QCOMPARE(box->value(), 51.0);
        QCOMPARE(e.view->getSetpoints().front(), std::make_pair(100.0, 51.0));
    }

    // A program of two days keeps its times; points are sorted and replace the old ones.
    void loadSortsAndReplaces() {
        Editor e;
        // With setpoint mode off, the loaded markers must come up without boxes and without being
        // movable.
        e.view->enableSetpointMode(false);
        e.view->loadSetpoints({{5.0, 5.0}});
        e.view->loadSetpoints({{600.0, 50.0}, {0.0, 25.0}, {172800.0, 110.0}});
        // Compared exactly, since loading involves no pixels. The point from the first load must
        // be gone.
        QCOMPARE(e.view->getSetpoints(), (Setpoints{{0.0, 25.0}, {600.0, 50.0}, {172800.0, 110.0}}));
        QCOMPARE(e.lineTimes(), (std::vector<double>{0.0, 600.0, 600.0, 172800.0, 172800.0}));
        for (auto *marker : e.view->setpointMarkers()) {
            QVERIFY(!marker->widgetsShown());
            QVERIFY(!marker->dot()->isMovable());
        }
        QCOMPARE(e.view->setpointMarkers().back()->getValues(), std::make_pair(172800.0, 110.0));
    }

    // Outside the limits a point is refused with its number, never moved to the limit.
    void pointsOutsideTheLimitsRefused_data() {
        QTest::addColumn<Setpoints>("program");
        QTest::addColumn<QString>("message");
        // The place for the point's number stays open until each row fills it in; the count starts
        // at 1.
        const QString time =
            QStringLiteral("Point %1: \"time\" must be a number of seconds from 0 to 31536000 (365 days).");
        const QString temperature =
            QStringLiteral("Point %1: \"temperature\" must be a number from -20 to 110 °C.");
        QTest::newRow("NaN time") << Setpoints{{10.0, 20.0}, {NaN, 30.0}} << time.arg(2);
        QTest::newRow("NaN temperature") << Setpoints{{10.0, NaN}} << temperature.arg(1);
        QTest::newRow("infinite time") << Setpoints{{INF, 30.0}} << time.arg(1);
        QTest::newRow("minus infinite temperature")
            << Setpoints{{10.0, 20.0}, {20.0, -INF}} << temperature.arg(2);
        QTest::newRow("130 °C") << Setpoints{{600.0, 50.0}, {0.0, 25.0}, {90000.0, 130.0}}
                                << temperature.arg(3);
        QTest::newRow("before the start") << Setpoints{{-5.0, 25.0}} << time.arg(1);
        // 365 x 86,400 + 1 = 31,536,001 s, one second past the limit named in the message.
        QTest::newRow("past a year") << Setpoints{{0.0, 25.0}, {365.0 * 86400.0 + 1.0, 25.0}} << time.arg(2);
    }
    void pointsOutsideTheLimitsRefused() {
        QFETCH(Setpoints, program);
        QFETCH(QString, message);
        Editor e;
        const Setpoints before{{1.0, 2.0}, {3.0, 4.0}};
        e.view->loadSetpoints(before);
        try {
            e.view->loadSetpoints(program);
            QFAIL("not refused");
        } catch (const ValueError &error) {
            QCOMPARE(error.message(), message);
        }
        // A refusal must leave both the points and the drawn line as they were, even where the
        // points before the bad one were valid.
        QCOMPARE(e.view->getSetpoints(), before);
        QCOMPARE(e.lineTimes(), (std::vector<double>{1.0, 3.0, 3.0}));
    }

    // A cycle from 0 s until the point at 300 s, three passes: 1,000 s in all. Adding, deleting
    // or dragging a point with the mouse leaves the cycle where it was.
    void cyclesKeepTheirPointsThroughEdits_data() {
        QTest::addColumn<QString>("edit");
        QTest::addColumn<QPointF>("at");  // the point clicked, deleted or dragged
        QTest::addColumn<QPointF>("to");  // where a drag ends
        // Three passes of 300 s and the 100 s from the cycle's end to the last point give 3 x 300
        // + 100 = 1000 s.
        QTest::addColumn<double>("duration");
        QTest::newRow("add inside") << "add" << QPointF(150.0, 40.0) << QPointF() << 1000.0;
        QTest::newRow("add before the end") << "add" << QPointF(290.0, 5.0) << QPointF() << 1000.0;
        QTest::newRow("delete inside") << "delete" << QPointF(100.0, 30.0) << QPointF() << 1000.0;
        // Without the point at 400 s nothing follows the cycle, which leaves 3 x 300 = 900 s.
        QTest::newRow("delete after") << "delete" << QPointF(400.0, 25.0) << QPointF() << 900.0;
        QTest::newRow("drag inside") << "drag" << QPointF(200.0, 35.0) << QPointF(50.0, 20.0) << 1000.0;
        // The last point moves to 250 s, inside the cycle, so again only the 900 s of the passes
        // remain.
        QTest::newRow("drag in from after")
            << "drag" << QPointF(400.0, 25.0) << QPointF(250.0, 10.0) << 900.0;
    }
    void cyclesKeepTheirPointsThroughEdits() {
        QFETCH(QString, edit);
        QFETCH(QPointF, at);
        QFETCH(QPointF, to);
        QFETCH(double, duration);
        Editor e({-50.0, 450.0, 0.0, 60.0});
        SetpointProgram program;
        program.points = {{0.0, 25.0}, {100.0, 30.0}, {200.0, 35.0}, {300.0, 30.0}, {400.0, 25.0}};
        // The end is an index into points: number 3, counted from 0, is the point at 300 s.
        program.points[0].cycle_end = 3;
        program.points[0].cycle_count = 3;
        e.view->loadProgram(program);
        if (edit == "add") {
            e.clickAt(at);
            QCOMPARE(e.view->getSetpoints().size(), std::size_t(6));
        } else {
            SetpointMarker *marker = nullptr;
            for (SetpointMarker *m : e.view->setpointMarkers()) {
                // Exact comparison works here because loadProgram keeps the values as given.
                if (m->getValues() == std::make_pair(at.x(), at.y()))
                    marker = m;
            }
            QVERIFY(marker);
            if (edit == "delete") {
                QTest::mouseClick(marker->deleteButton(), Qt::LeftButton);
                // Retried, because the marker is removed only after the click has been dealt with.
                QTRY_COMPARE(e.view->getSetpoints().size(), std::size_t(4));
            } else {
                QTest::mousePress(e.viewport(), Qt::LeftButton, Qt::NoModifier, e.pixelOf(at));
                // Goes through the halfway point first: from (200, 35) to (50, 20) that is (125,
                // 27.5), so this drag crosses the point at 100 s only in its second move.
                QTest::mouseMove(e.viewport(), e.pixelOf((at + to) / 2));
                QTest::mouseMove(e.viewport(), e.pixelOf(to));
                QTest::mouseRelease(e.viewport(), Qt::LeftButton, Qt::NoModifier, e.pixelOf(to));
                QVERIFY(std::abs(marker->getValues().first - to.x()) < 2.0);
            }
        }
        const SetpointProgram edited = e.view->getProgram();
        QCOMPARE(edited.problem(), QString());
        QCOMPARE(edited.points[0].time, 0.0);
        QCOMPARE(edited.points[0].cycle_count, 3);
        // Checked before the cast below, where a negative index would turn into a huge one.
        QVERIFY(edited.points[0].cycle_end > 0);
        // Found by its time, because the edit may shift its index: a point added at 150 s moves
        // the end from 3 to 4, and deleting the one at 100 s moves it to 2.
        QCOMPARE(edited.points[static_cast<std::size_t>(edited.points[0].cycle_end)].time, 300.0);
        QCOMPARE(edited.duration(), duration);
    }

    // The button's click is handled in full before the marker goes.
    void deleteButtonRemovesAfterTheClick() {
        Editor e;
        e.clickAt({200.0, 50.0});
        // A QPointer turns null when its object is destroyed, which is how the checks below can
        // tell when the marker and its button go.
        QPointer<SetpointMarker> marker = e.view->setpointMarkers().front();
        QPointer<QPushButton> button = marker->deleteButton();
        QTest::mouseClick(button, Qt::LeftButton);
        // The button must outlive its own click; destroyed inside its signal, it would be gone
        // while its code was still running.
        QVERIFY(button);
        QTRY_VERIFY(e.view->getSetpoints().empty());
        QVERIFY(e.lineTimes().empty());
        QTRY_VERIFY(!marker);
        // Needs no retry, since the button must be gone by the time its marker is.
        QVERIFY(!button);
    }

    void widgetsStayBesideTheirDot() {
        Editor e;
        e.clickAt({200.0, 50.0});
        auto *marker = e.view->setpointMarkers().front();
        // A failed QVERIFY returns only from this lambda, so the failure is recorded but the later
        // steps still run.
        auto check = [&] {
            // Within half a pixel: the values shown are rounded to the boxes' decimals.
            QVERIFY(near(offsetFromDot(marker, proxyOf(marker->timeBox()), e.vb), QPointF(8, -56)));
            // Scene y grows downwards, so negative offsets are above the dot: the time box starts
            // at -56, the temperature box 26 pixels lower at -30.
            QVERIFY(near(offsetFromDot(marker, proxyOf(marker->temperatureBox()), e.vb), QPointF(8, -30)));
            // Right of the boxes by their width and a gap, at the mean of their two heights: (-56
            // - 30) / 2 = -43.
            QVERIFY(near(
                offsetFromDot(marker, proxyOf(marker->deleteButton()), e.vb),
                QPointF(SetpointMarker::X_OFFSET + SetpointMarker::SPINBOX_WIDTH + SetpointMarker::ICON_GAP,
                        -43)));
        };
        check();
        e.vb->setRange(PlotKit::ViewRange{100.0, 400.0, 0.0, 100.0});
        check();
        // Scaling about the marker's own point keeps that point in view, so the boxes stay shown.
        e.vb->scaleBy(0.5, 0.5, QPointF(200.0, 50.0));
        check();
        e.view->resize(700, 450);
        QTRY_COMPARE(e.view->plot->viewport()->size().width() < 700, true);
        check();
        // Panned out of the data area, the boxes hide with the dot; back in view, they return.
        e.vb->setRange(PlotKit::ViewRange{1000.0, 2000.0, 0.0, 100.0});
        // The point at 200 s is outside a range that starts at 1000 s.
        QVERIFY(!marker->widgetsShown());
        e.vb->setRange(PlotKit::ViewRange{100.0, 400.0, 0.0, 100.0});
        QVERIFY(marker->widgetsShown());
        check();
    }

    // Near an edge of the data area the boxes go to the other side of the dot instead of being cut off.
    void widgetsStayInsideThePlot_data() {
        // The two flags tell on which side of the dot the boxes are expected; with both false they
        // stand above it and to the right.
        QTest::addColumn<QPointF>("point");
        QTest::addColumn<bool>("left");
        QTest::addColumn<bool>("below");
        QTest::newRow("middle") << QPointF(500.0, 50.0) << false << false;
        QTest::newRow("top") << QPointF(500.0, 99.0) << false << true;
        QTest::newRow("right") << QPointF(990.0, 50.0) << true << false;
        QTest::newRow("top right") << QPointF(995.0, 99.5) << true << true;
        QTest::newRow("top left") << QPointF(5.0, 99.5) << false << true;
        // Only the horizontal side changes here: above the dot, where the boxes stand by default,
        // there is room at the bottom edge.
        QTest::newRow("bottom right") << QPointF(995.0, 0.5) << true << false;
    }
    void widgetsStayInsideThePlot() {
        QFETCH(QPointF, point);
        QFETCH(bool, left);
        QFETCH(bool, below);
        Editor e({0.0, 1000.0, 0.0, 100.0});
        e.view->loadSetpoints({{point.x(), point.y()}});
        SetpointMarker *marker = e.view->setpointMarkers().front();
        QVERIFY(marker->widgetsShown());
        const QRectF area = e.vb->sceneRectangle();
        const QPointF dot = e.vb->mapViewToScene(point);
        QRectF boxes;
        for (QWidget *part :
             {static_cast<QWidget *>(marker->timeBox()), static_cast<QWidget *>(marker->temperatureBox()),
              static_cast<QWidget *>(marker->deleteButton())}) {
            const QRectF rect = proxyOf(part)->sceneBoundingRect();
            QVERIFY2(
                area.contains(rect),
                qPrintable(QStringLiteral("%1 outside the data area").arg(part->metaObject()->className())));
            // Collects the three parts into one rectangle, so that the side is judged for the
            // group as a whole.
            boxes |= rect;
        }
        // The boxes may not cover the dot, which has to stay within reach of the mouse.
        QVERIFY(!boxes.contains(dot));
        QCOMPARE(boxes.right() < dot.x(), left);
        // With y growing downwards, a top edge greater than the dot's y means the whole group is
        // below it.
        QCOMPARE(boxes.top() > dot.y(), below);
    }

    void themeRecoloursProgram() {
        Editor e;
        e.clickAt({200.0, 50.0});
        auto *marker = e.view->setpointMarkers().front();
        // The application's theme and the plot's colours are set separately, and both calls are
        // needed for the switch.
        apply_light_theme(*qApp);
        e.view->setPlotColours(QStringLiteral("light"));
        const QColor cross(Defaults::CROSS_COLOUR["light"]);
        QCOMPARE(marker->dot()->brush().color(), cross);
        QCOMPARE(marker->dot()->pen().color(), cross);
        // Icons are compared by name, because QIcon has no equality operator.
        QCOMPARE(marker->deleteButton()->icon().name(),
                 IconFont::icon(QStringLiteral("mdi6.trash-can-outline"), cross).name());
        QCOMPARE(e.view->setpoint_line->pen().color(), cross);
        apply_dark_theme(*qApp);
    }

    // A long program loads at once: its boxes are built only when shown, and only for points in view.
    void longProgramBuildsWidgetsLazily() {
        Editor e({0.0, 1000.0, -30.0, 120.0});
        e.view->enableSetpointMode(false);
        Setpoints program;
        // Built from the last point to the first, so that loading has to reverse all 2000. Times
        // run up to 1999 x 40 = 79,960 s and temperatures from 20 to 69 °C, within the limits.
        for (int i = 1999; i >= 0; --i)
            program.emplace_back(i * 40.0, 20.0 + (i % 50));
        e.view->loadSetpoints(program);
        const auto loaded = e.view->getSetpoints();
        QCOMPARE(loaded.size(), std::size_t(2000));
        QVERIFY(std::is_sorted(loaded.begin(), loaded.end()));
        // widgetsBuilt() adds one for each marker that has its boxes, so the sum is a count.
        int built = 0;
        for (auto *marker : e.view->setpointMarkers())
            built += marker->widgetsBuilt();
        QCOMPARE(built, 0);

        // Fixes the range again before the mode goes on, since the number of points in view
        // decides the count below.
        e.vb->setRange(PlotKit::ViewRange{0.0, 1000.0, -30.0, 120.0});
        e.view->enableSetpointMode(true);
        int shown = 0;
        built = 0;
        for (auto *marker : e.view->setpointMarkers()) {
            built += marker->widgetsBuilt();
            shown += marker->widgetsShown();
        }
        // 1000 / 40 = 25 steps, and the point at 0 s makes 26, so the points on both edges count
        // as in view.
        QCOMPARE(shown, 26);  // 0 s to 1000 s in steps of 40 s
        // Equal counts show that no marker outside the view had its boxes built.
        QCOMPARE(built, shown);
    }
};

// Supplies main() with the application object. The moc file included after it is needed because a
// class with Q_OBJECT is defined in a source file, not in a header.
QTEST_MAIN(TestSetpointEditor)
#include "tst_SetpointEditor.moc"
