/*
 * Feeds readings and status changes to a TemperaturePlotView and checks the curves, colours,
 * read-outs and drawn pixels that come out. Every test function builds its own Fixture, so no
 * recording or clock passes from one to the next; the application theme is shared and has to be
 * dark whenever a test starts. A reading adds a point to the current stretch, and a new status
 * begins another stretch at the last point. Whether a status is sent before or after a reading
 * therefore decides which stretch the line up to that reading belongs to.
 */
#include "HalvexPlotWidgets/SingleYPlot.h"
#include "HalvexWidgets/ColourTheme.h"
#include "PlotKit/InfiniteLine.h"
#include "PlotKit/PlotCurveItem.h"
#include "PlotKit/TargetItem.h"
#include "PlotKit/ViewBox.h"
#include "util/Defaults.h"
#include "views/SetpointMarker.h"
#include "views/TemperaturePlotView.h"

#include <QApplication>
#include <QGraphicsScene>
#include <QImage>
#include <QLabel>
#include <QTest>

#include <cmath>
#include <memory>

namespace {

// A view on a clock the test moves by hand.
struct Fixture {
    std::unique_ptr<TemperaturePlotView> view = std::make_unique<TemperaturePlotView>();
    // A large start value, so a plotted time of 0.0 can only come from subtracting the start time.
    // Whole seconds added to it stay exact in a double, which the exact comparisons of time
    // vectors below depend on.
    double now = 1.7e9;
    Fixture() {
        // The clock captures this, so a Fixture must stay where it was built; moved elsewhere, the
        // recording would go on reading the old object's now.
        view->recording()->setClock([this] { return now; });
        view->resize(800, 500);
    }
    // The clock moves after the reading is stamped, so advance is the gap to the next reading, not
    // from the last one. reading(20.0, 5.0) is stamped at the current time and the reading after
    // it comes 5 s later.
    void reading(double temperature, double advance = 1.0) {
        view->updateTemperature(temperature);
        now += advance;
    }
};

QColor statusColour(int status, const QString &theme = QStringLiteral("dark")) {
    switch (status) {
        case 1:
            return QColor(Defaults::TEMP_REACHED_COLOUR.value(theme));
        case 2:
            return QColor(Defaults::HEATING_COLOUR.value(theme));
        case 3:
            return QColor(Defaults::COOLING_COLOUR.value(theme));
        // Status 0 and any number without a case of its own share the disabled colour.
        default:
            return QColor(Defaults::DRIVER_DISABLED_COLOUR.value(theme));
    }
}

// Compares channel by channel with some slack, because a smoothed line mixes with the background
// at its edges and its pixels need not have the exact pen colour.
bool near(QColor a, QColor b, int tolerance = 40) {
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

}  // namespace

// Qt Test runs the private slots in the order they are declared. A slot ending in _data supplies
// the rows for the slot of the same name, which then runs once per row.
class TestTemperaturePlotView : public QObject {
    Q_OBJECT

  private slots:
    // Runs once before the tests; the dark default of statusColour relies on it.
    void initTestCase() { apply_dark_theme(*qApp); }

    void firstReadingLandsAtZero_data() {
        QTest::addColumn<QList<int>>("statusesBefore");
        QTest::addColumn<int>("expectedStatus");
        QTest::newRow("no status") << QList<int>{} << 0;
        QTest::newRow("heating first") << QList<int>{2} << 2;
        // The heating status gets no reading before cooling replaces it, so the first point must
        // carry the last status sent, 3.
        QTest::newRow("heating then cooling") << QList<int>{2, 3} << 3;
    }
    void firstReadingLandsAtZero() {
        QFETCH(QList<int>, statusesBefore);
        QFETCH(int, expectedStatus);
        Fixture f;
        QVERIFY(!f.view->recording_start_time());
        for (int status : statusesBefore)
            f.view->updateCurveColour(status);
        f.reading(25.0);
        // The start time is kept as the absolute clock value, while getData gives times relative
        // to it, hence 1.7e9 here and 0.0 below.
        QCOMPARE(f.view->recording_start_time(), std::optional<double>(1.7e9));
        const auto [times, temperatures] = f.view->getData();
        QCOMPARE(times, std::vector<double>{0.0});
        QCOMPARE(temperatures, std::vector<double>{25.0});
        // Taken from the back because the newest stretch is the one that received the reading;
        // this leaves open whether the earlier statuses left anything in front of it.
        const auto &segment = f.view->stretchCurves().back();
        QCOMPARE(segment.status, expectedStatus);
        QCOMPARE(segment.curve->pen().color(), statusColour(expectedStatus));
        QCOMPARE(segment.curve->pointCount(), std::size_t(1));
    }

    // The segments column is the number of stretches after a second reading: 1 means the status
    // was ignored, 2 means it began a new stretch, as the last two rows expect.
    void statusChangesThatStartNoSegment_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("segments");
        QTest::addColumn<QString>("colour");
        QTest::newRow("unknown (-1)") << -1 << 1 << Defaults::DRIVER_DISABLED_COLOUR["dark"];
        QTest::newRow("same as current") << 0 << 1 << Defaults::DRIVER_DISABLED_COLOUR["dark"];
        // A status without a colour of its own still counts as a change. Its colour equals that of
        // status 0, so the count alone tells this row from the ignored ones.
        QTest::newRow("out of table (7)") << 7 << 2 << Defaults::DRIVER_DISABLED_COLOUR["dark"];
        QTest::newRow("cooling") << 3 << 2 << Defaults::COOLING_COLOUR["dark"];
    }
    void statusChangesThatStartNoSegment() {
        QFETCH(int, status);
        QFETCH(int, segments);
        QFETCH(QString, colour);
        Fixture f;
        f.reading(20.0);
        f.view->updateCurveColour(status);
        f.reading(21.0);
        QCOMPARE(int(f.view->stretchCurves().size()), segments);
        QCOMPARE(f.view->stretchCurves().back().curve->pen().color(), QColor(colour));
        // The width is the same whether the reading went on in the first stretch or opened a new
        // one.
        QCOMPARE(f.view->stretchCurves().back().curve->pen().widthF(), 3.0);
    }

    // Heating, then reached, then cooling: three stretches, each starting at the last point of
    // the one before (the reading of the report that carried the new status), and on screen an
    // unbroken line whose colour changes at those points.
    void statusSequenceJoinsWithoutGap() {
        Fixture f;
        f.view->show();
        QVERIFY(QTest::qWaitForWindowExposed(f.view.get()));
        auto *vb = f.view->plot->viewBox();
        // A fixed range a little wider than the data keeps every sampled point inside the plot,
        // wherever automatic scaling would have put it.
        vb->setRange(PlotKit::ViewRange{-1.0, 31.0, 0.0, 80.0});
        // Grid lines would add pixels of their own near the curve and could confuse the colour
        // search.
        f.view->toggleGrid(false);

        // Sent before the first reading, so the first stretch is heating from its first point and
        // none is left in the disabled colour.
        f.view->updateCurveColour(2);
        for (int t = 0; t <= 30; ++t) {
            // The temperature rises by one per second, so the line must pass through (t, 20 + t)
            // at any t, which is where colourAt looks.
            f.reading(20.0 + t);
            // The status follows the reading at t = 10, so that point ends the heating stretch and
            // also begins the next. Sent before the reading, it would move the join to t = 9.
            if (t == 10)
                f.view->updateCurveColour(1);
            if (t == 20)
                f.view->updateCurveColour(3);
        }
        const auto &segments = f.view->stretchCurves();
        QCOMPARE(segments.size(), std::size_t(3));
        QCOMPARE(segments[0].status, 2);
        QCOMPARE(segments[1].status, 1);
        QCOMPARE(segments[2].status, 3);
        // The readings at 10 and 20 appear in two curves, which is what closes the gaps; the
        // recording still counts them once.
        QCOMPARE(segments[0].curve->xData().back(), 10.0);
        QCOMPARE(segments[1].curve->xData().front(), 10.0);
        QCOMPARE(segments[1].curve->xData().back(), 20.0);
        QCOMPARE(segments[2].curve->xData().front(), 20.0);
        QCOMPARE(segments[2].curve->xData().back(), 30.0);
        // Every reading is held once.
        QCOMPARE(f.view->recording()->size(), std::size_t(31));

        // Flushed before the grab so that the image and the mapping in colourAt describe the same
        // view range.
        vb->flushPendingUpdates();
        const QImage image = f.view->plot->grab().toImage();
        const qreal dpr = image.devicePixelRatio();
        // Gives the status whose colour is found where the line should be at time t, or nothing
        // when the line is missing. Scene positions are multiplied by the pixel ratio because the
        // image is in device pixels: at a ratio of 2, x = 100.4 becomes pixel 201.
        auto colourAt = [&](double t) -> std::optional<int> {
            const QPointF scene = vb->mapViewToScene(QPointF(t, 20.0 + t));
            const int px = int(std::lround(scene.x() * dpr));
            const int py = int(std::lround(scene.y() * dpr));
            // Two pixels of slack up and down absorb the rounding of the position and the
            // thickness of the sloping line.
            for (int dy = -2; dy <= 2; ++dy) {
                const QColor pixel = image.pixelColor(px, py + dy);
                for (int status : {1, 2, 3}) {
                    if (near(pixel, statusColour(status)))
                        return status;
                }
            }
            return std::nullopt;
        };
        // Samples lie between the readings as well as on them, so a missing join shows up as a
        // gap. The two end points are left out.
        for (double t = 0.25; t < 30.0; t += 0.25) {
            const int expected = t < 10.0 ? 2 : (t < 20.0 ? 1 : 3);
            const auto found = colourAt(t);
            QVERIFY2(found.has_value(), qPrintable(QStringLiteral("gap at t = %1").arg(t)));
            // Within a pen width of a join either colour may show.
            if (std::abs(t - 10.0) > 0.3 && std::abs(t - 20.0) > 0.3)
                QVERIFY2(*found == expected, qPrintable(QStringLiteral("wrong colour at t = %1").arg(t)));
        }
    }

    // A status that changes every few readings: the newest stretches stay curves of their own, the
    // older ones join one curve per status, and every stretch keeps its colour in both themes.
    void statusFlappingKeepsFewCurves() {
        Fixture f;
        // The newest four stretches may stay separate; older ones are expected in archivedCurves.
        // It is set before any reading so that it holds for the whole run.
        f.view->kept_segments = 4;
        f.view->show();
        QVERIFY(QTest::qWaitForWindowExposed(f.view.get()));
        auto *vb = f.view->plot->viewBox();
        vb->setRange(PlotKit::ViewRange{-1.0, 61.0, 0.0, 80.0});
        f.view->toggleGrid(false);
        const int cycle[] = {2, 1, 3};
        // The status lasts three readings: t = 0 to 2 gives 2, t = 3 to 5 gives 1, t = 6 to 8
        // gives 3, and t = 9 starts again with 2.
        auto statusAt = [&](int t) { return cycle[(t / 3) % 3]; };
        for (int t = 0; t <= 60; ++t) {
            // Here the status comes before its reading, so the change at t = 3 starts a stretch at
            // the point t = 2.
            if (t % 3 == 0)
                f.view->updateCurveColour(statusAt(t));
            f.reading(10.0 + t);
        }
        // Changes at 0, 3, up to 60 make 21 stretches. Four stay separate and the other 17 share
        // three curves, one for each status in the cycle.
        QCOMPARE(f.view->stretchCurves().size(), std::size_t(4));
        QCOMPARE(f.view->archivedCurves().size(), std::size_t(3));
        // Counts the curves in the scene itself, so one that was dropped from the view's lists but
        // left in the scene would still be noticed.
        auto curveCount = [&f] {
            int count = 0;
            for (QGraphicsItem *item : f.view->plot->scene()->items())
                count += dynamic_cast<PlotKit::PlotCurveItem *>(item) != nullptr;
            return count;
        };
        QVERIFY2(curveCount() <= 4 + 3 + 1, qPrintable(QString::number(curveCount())));  // + setpoint line
        QCOMPARE(f.view->recording()->size(), std::size_t(61));

        // The same view is recoloured in place, so the light pass also checks that archived curves
        // follow the theme.
        for (const QString &theme : {QStringLiteral("dark"), QStringLiteral("light")}) {
            f.view->setPlotColours(theme);
            vb->flushPendingUpdates();
            const QImage image = f.view->plot->grab().toImage();
            const qreal dpr = image.devicePixelRatio();
            // Samples fall halfway between readings, clear of the joins. At t = 2.5 the line leads
            // to reading 3, so the colour of status 1 is expected although reading 2 had status 2.
            for (double t = 0.5; t < 60.0; t += 1.0) {
                const QPointF scene = vb->mapViewToScene(QPointF(t, 10.0 + t));
                const int px = int(std::lround(scene.x() * dpr)), py = int(std::lround(scene.y() * dpr));
                // A line ends at the reading that carried its status.
                const int expected = statusAt(int(std::ceil(t)));
                bool found = false;
                // Looks for the expected colour alone, so another status's colour nearby does not
                // end the search.
                for (int dy = -2; dy <= 2 && !found; ++dy)
                    found = near(image.pixelColor(px, py + dy), statusColour(expected, theme));
                QVERIFY2(found, qPrintable(QStringLiteral("%1: wrong colour at t = %2").arg(theme).arg(t)));
            }
        }

        f.view->clearPlot();
        QVERIFY(f.view->archivedCurves().empty());
        // The one curve allowed to remain is the setpoint line, which clearing does not remove.
        QVERIFY(curveCount() <= 1);
    }

    // Status changes with no reading between them leave empty stretches, before the first reading
    // and while plotting is paused; there may be any number of them.
    void statusChangesWithoutReadings() {
        Fixture f;
        f.view->kept_segments = 2;
        // Alternates 2 and 3 and ends on 3, so the readings at times 0 and 1 belong to status 3.
        for (int k = 0; k < 10; ++k)
            f.view->updateCurveColour(2 + k % 2);
        f.reading(20.0);
        f.reading(21.0);
        f.view->setPlottingEnabled(false);
        // Alternates 1 and 2 and ends on 2. No reading is sent during the pause, so the clock
        // stands still and the next reading falls at time 2.
        for (int k = 0; k < 10; ++k)
            f.view->updateCurveColour(1 + k % 2);
        f.view->setPlottingEnabled(true);
        f.reading(22.0);
        f.view->updateCurveColour(3);
        f.reading(23.0);
        // Stretches with points cover 0 to 1, 1 to 2 and 2 to 3. That is one more than
        // kept_segments, and the empty ones must not take up the two places.
        QCOMPARE(f.view->stretchCurves().size(), std::size_t(2));
        QCOMPARE(f.view->recording()->size(), std::size_t(4));
        QCOMPARE(f.view->stretchCurves().back().status, 3);
        QCOMPARE(f.view->stretchCurves().back().curve->xData(), (std::vector<double>{2.0, 3.0}));
    }

    void pauseAndResume() {
        Fixture f;
        // Paused before any reading: the start time is forgotten on resume, so the first plotted
        // reading is time zero.
        f.view->setPlottingEnabled(false);
        // A reading during the pause sets the start time but is not stored. The 5 s step makes a
        // start time wrongly kept visible: the next reading would land at 5.0 instead of 0.0.
        f.reading(20.0, 5.0);
        QVERIFY(f.view->recording_start_time());
        QVERIFY(!f.view->hasData());
        f.view->setPlottingEnabled(true);
        QVERIFY(!f.view->recording_start_time());
        f.reading(21.0);
        QCOMPARE(f.view->getData().first, std::vector<double>{0.0});

        // Paused for 60 s with data: readings are dropped, and the next one lies 60 s on, in the
        // same stretch, joined by a straight line.
        f.view->setPlottingEnabled(false);
        // The dropped readings still move the clock. The last plotted one was at 0 and the clock
        // then stood at 1, so 60 more seconds put the next at 61.
        for (int i = 0; i < 60; ++i)
            f.reading(99.0);
        f.view->setPlottingEnabled(true);
        f.reading(22.0);
        const auto [times, temperatures] = f.view->getData();
        QCOMPARE(times, (std::vector<double>{0.0, 61.0}));
        QCOMPARE(temperatures, (std::vector<double>{21.0, 22.0}));
        QCOMPARE(f.view->stretchCurves().size(), std::size_t(1));

        // A status change and a change back while paused leave the stretch as it was; a change
        // that stays joins the next reading to the last point before the pause in the new colour.
        f.view->setPlottingEnabled(false);
        // The status was 0 before the pause, so going to 2 and back must leave no trace once
        // plotting resumes.
        f.view->updateCurveColour(2);
        f.view->updateCurveColour(0);
        f.view->setPlottingEnabled(true);
        f.reading(23.0);
        QCOMPARE(f.view->stretchCurves().size(), std::size_t(1));
        QCOMPARE(f.view->stretchCurves()[0].curve->xData(), (std::vector<double>{0.0, 61.0, 62.0}));
        f.view->setPlottingEnabled(false);
        f.view->updateCurveColour(3);
        f.reading(99.0);
        f.view->setPlottingEnabled(true);
        f.reading(24.0);
        const auto &segments = f.view->stretchCurves();
        QCOMPARE(segments.size(), std::size_t(2));
        QCOMPARE(segments[1].status, 3);
        // The dropped 99.0 was due at 63, so the new stretch runs from the last plotted point at
        // 62 straight to 64.
        QCOMPARE(segments[1].curve->xData(), (std::vector<double>{62.0, 64.0}));
    }

    void clearPlotStartsOver() {
        Fixture f;
        f.view->updateCurveColour(2);
        for (int i = 0; i < 5; ++i)
            f.reading(30.0 + i);
        f.view->loadSetpoints({{10.0, 40.0}, {20.0, 50.0}});
        f.view->setPlottingEnabled(true);
        f.view->toggleGrid(false);

        // Clearing drops the readings, stretches, status and start time but keeps the setpoints
        // and the plotting switch. The status falls back to 0 until it is reported again.
        f.view->clearPlot();
        QVERIFY(!f.view->hasData());
        QVERIFY(f.view->stretchCurves().empty());
        QCOMPARE(f.view->recording()->status(), 0);
        QVERIFY(!f.view->recording_start_time());
        QVERIFY(f.view->plottingEnabled());
        QCOMPARE(f.view->getSetpoints().size(), std::size_t(2));
        QCOMPARE(f.view->setpoint_line->pointCount(), std::size_t(3));  // two steps: across, up, across

        // Still heating: the first reading forms a one-point stretch in the disabled colour, and
        // the status that follows starts heating at that point.
        f.reading(35.0);
        f.view->updateCurveColour(2);
        f.reading(36.0);
        const auto &segments = f.view->stretchCurves();
        QCOMPARE(segments.size(), std::size_t(2));
        QCOMPARE(segments[0].status, 0);
        QCOMPARE(segments[0].curve->xData(), std::vector<double>{0.0});
        QCOMPARE(segments[1].status, 2);
        QCOMPARE(segments[1].curve->xData(), (std::vector<double>{0.0, 1.0}));
    }

    void getDataCopies() {
        Fixture f;
        // Before any reading both vectors are empty, so a caller has to check before using front
        // or back.
        auto empty = f.view->getData();
        QVERIFY(empty.first.empty() && empty.second.empty());
        for (int i = 0; i < 20000; ++i)
            f.reading(std::sin(i * 0.01), 0.01);
        auto [times, temperatures] = f.view->getData();
        QCOMPARE(times.size(), std::size_t(20000));
        // Reading 100 was made from 100 * 0.01 = 1.0, so this shows that values keep their index.
        QCOMPARE(temperatures[100], std::sin(1.0));
        // Overwrites the returned vector; the next getData must still start at 0.0, so callers may
        // change what they receive.
        times.assign(times.size(), -1.0);
        QCOMPARE(f.view->getData().first.front(), 0.0);
    }

    // The view draws the recording it is given, and lets go of it when it goes.
    void showsTheRecordingItIsGiven() {
        Fixture f;
        f.reading(20.0);
        // The test owns this recording and the view gets a plain pointer. Declared after the
        // fixture, it is destroyed first, so its clock never outlives the f it refers to.
        auto recording = std::make_unique<Recording>();
        recording->setClock([&f] { return f.now; });
        recording->setStatus(2);
        recording->addTemperature(30.0);
        // The clock has not moved since the last value, so both points carry the same time, and
        // both must be kept.
        recording->addTemperature(31.0);
        // What the recording already holds is drawn at once, with its status, and replaces the
        // reading of 20.0 shown before.
        f.view->setRecording(recording.get());
        QCOMPARE(f.view->stretchCurves().size(), std::size_t(1));
        QCOMPARE(f.view->stretchCurves()[0].status, 2);
        QCOMPARE(f.view->getData().second, (std::vector<double>{30.0, 31.0}));
        // Goes straight to the recording without a call on the view, which has to follow the
        // change by itself.
        recording->addTemperature(32.0);
        QCOMPARE(f.view->stretchCurves()[0].curve->pointCount(), std::size_t(3));
        recording->clear();
        QVERIFY(f.view->stretchCurves().empty());
        recording->addTemperature(33.0);
        QCOMPARE(f.view->stretchCurves().size(), std::size_t(1));
        // Destroying the recording while it is shown must leave the view empty yet usable: the
        // reading below finds a recording to go into, and the earlier 20.0 does not come back.
        recording.reset();
        QVERIFY(!f.view->hasData());
        QVERIFY(f.view->stretchCurves().empty());
        f.reading(21.0);
        QCOMPARE(f.view->recording()->size(), std::size_t(1));
    }

    void themeRecoloursEverything() {
        Fixture f;
        // Goes through all four statuses so that a stretch in each colour exists before the theme
        // changes.
        for (int status : {1, 2, 3, 0}) {
            f.view->updateCurveColour(status);
            f.reading(25.0);
        }
        f.view->loadSetpoints({{5.0, 30.0}});
        // The application theme and the plot's colours are set by separate calls.
        apply_light_theme(*qApp);
        f.view->setPlotColours(QStringLiteral("light"));
        for (const auto &segment : f.view->stretchCurves())
            QCOMPARE(segment.curve->pen().color(), statusColour(segment.status, QStringLiteral("light")));
        const QColor axis(Defaults::AXIS_COLOUR["light"]);
        const QColor cross(Defaults::CROSS_COLOUR["light"]);
        QCOMPARE(f.view->x_axis_line->pen().color(), axis);
        QCOMPARE(f.view->y_axis_line->pen().color(), axis);
        QCOMPARE(f.view->cross_h_line->pen().color(), cross);
        QCOMPARE(f.view->cross_v_line->pen().color(), cross);
        QCOMPARE(f.view->setpoint_line->pen().color(), cross);
        // Recolouring must replace the colour and leave the dashes of the setpoint line alone.
        QCOMPARE(f.view->setpoint_line->pen().style(), Qt::DashLine);
        QCOMPARE(f.view->setpointMarkers().front()->dot()->brush().color(), cross);
        QCOMPARE(f.view->recording()->size(), std::size_t(4));
        // The theme belongs to the whole application, and the tests that run later expect dark.
        apply_dark_theme(*qApp);
    }

    void cursorReadout_data() {
        QTest::addColumn<QList<double>>("coords");
        QTest::addColumn<QString>("time");
        QTest::addColumn<QString>("temperature");
        QTest::newRow("rounded") << QList<double>{12.345, 25.04} << "12.3 s"
                                 << "25.0 °C";
        // The value rounds to zero but keeps its minus sign in the text.
        QTest::newRow("negative shown as zero") << QList<double>{12.345, -0.04} << "12.3 s"
                                                << "-0.0 °C";
        QTest::newRow("negative time") << QList<double>{-3.06, 110.0} << "-3.1 s"
                                       << "110.0 °C";
        // With fewer than two values neither is shown, not even the time that was supplied.
        QTest::newRow("too few values") << QList<double>{5.0} << "-"
                                        << "-";
    }
    void cursorReadout() {
        QFETCH(QList<double>, coords);
        QFETCH(QString, time);
        QFETCH(QString, temperature);
        Fixture f;
        f.view->_onCursorMoved(coords);
        QCOMPARE(f.view->time_value->text(), time);
        QCOMPARE(f.view->temp_value->text(), temperature);
        // Sent directly to the view, so the reset does not depend on where the real pointer is.
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(f.view.get(), &leave);
        QCOMPARE(f.view->time_value->text(), QStringLiteral("-"));
        QCOMPARE(f.view->temp_value->text(), QStringLiteral("-"));
    }

    void crosshairFollowsPointerOnlyInSetpointMode() {
        Fixture f;
        // The same coordinates are sent before and after switching the mode on, so the mode alone
        // explains why the lines move the second time. Outside it they stay hidden at 0.0.
        f.view->_onCursorMoved({40.0, 60.0});
        QVERIFY(!f.view->cross_v_line->isVisible());
        QCOMPARE(f.view->cross_v_line->value(), 0.0);
        QCOMPARE(f.view->cross_h_line->value(), 0.0);
        f.view->enableSetpointMode(true);
        f.view->show();
        f.view->_onCursorMoved({40.0, 60.0});
        QCOMPARE(f.view->cross_v_line->value(), 40.0);
        QCOMPARE(f.view->cross_h_line->value(), 60.0);
        QVERIFY(f.view->cross_h_line->isVisible());
        f.view->enableSetpointMode(false);
        QVERIFY(!f.view->cross_h_line->isVisible());
    }

    // The real cursor road: a mouse move over the plot reaches the read-out through the plot's
    // rate-limited signal.
    void mouseMoveReachesReadout() {
        Fixture f;
        f.view->show();
        QVERIFY(QTest::qWaitForWindowExposed(f.view.get()));
        auto *vb = f.view->plot->viewBox();
        vb->setRange(PlotKit::ViewRange{0.0, 100.0, 0.0, 50.0});
        const QPoint at = vb->mapViewToScene(QPointF(25.0, 10.0)).toPoint();
        QTest::mouseMove(f.view->plot->viewport(), at);
        // The signal is rate-limited, so the text may change some time after the move. The idle
        // text "-" lacks the ending waited for, so the wait cannot finish early.
        QTRY_VERIFY(f.view->time_value->text().endsWith(QStringLiteral(" s")));
        const double shownTime = f.view->time_value->text().chopped(2).toDouble();
        // The target was rounded to a whole pixel and the text to a tenth, so an exact 25.0 cannot
        // be expected. In a window 800 pixels wide showing 100 s, one pixel is at least 0.125 s.
        QVERIFY(std::abs(shownTime - 25.0) < 0.6);
    }
};

// Creates a full QApplication, which the widgets and the use of qApp in initTestCase need.
QTEST_MAIN(TestTemperaturePlotView)
#include "tst_TemperaturePlotView.moc"
