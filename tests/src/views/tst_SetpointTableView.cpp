/*
 * Drives a temperature graph panel through real key presses and mouse clicks, then checks that its
 * setpoint table, plot markers and program agree. A test loads points through the plot, edits a
 * table cell or marker, and reads the result back from both sides. Because key presses go to the
 * focused widget, the panel is shown and waited for before any typing. Other tests load a program
 * straight into a plot view and compare the corner points of the drawn line, including repeats and
 * waits. Progress text is checked against a fixed time.
 */
#include "HalvexPlotWidgets/SingleYPlot.h"
#include "HalvexWidgets/CheckableControlButton.h"
#include "PlotKit/PlotCurveItem.h"
#include "PlotKit/ViewBox.h"
#include "models/SetpointProgramDocument.h"
#include "views/SetpointMarker.h"
#include "views/SetpointTableView.h"
#include "views/TemperatureGraphView.h"
#include "views/TemperaturePlotView.h"
#include "views/TemperatureSetpointToolbar.h"

#include <QAction>
#include <QApplication>
#include <QDateTime>
#include <QDockWidget>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include <memory>

namespace {

using Point = SetpointProgram::Point;

// The graph panel in setpoint mode, its table showing.
struct Panel {
    // The two raw pointers below point into this object, so it must stay declared first: members
    // are initialised in declaration order.
    std::unique_ptr<TemperatureGraphView> graph = std::make_unique<TemperatureGraphView>();
    TemperaturePlotView *plot = graph->plot_view;
    SetpointTableView *table = graph->program_table_view;

    Panel() {
        graph->resize(1200, 500);
        graph->show();
        // A failed QVERIFY would only return from this constructor and let the test run on with an
        // unusable window, so the process is stopped instead.
        if (!QTest::qWaitForWindowExposed(graph.get()))
            qFatal("graph panel not exposed");
        graph->setpoint_controls_view->setpoint_button->setChecked(true);
    }
    // QTableWidget::item() gives null where no item exists, so callers must be sure the row is
    // there first.
    QTableWidgetItem *cell(int row, int column) const { return table->table->item(row, column); }
    // Types into a cell as the keyboard does: the editor opens on a key and commits on Enter.
    void type(int row, int column, const QString &text) const {
        table->table->setFocus();
        table->table->setCurrentCell(row, column);
        // F2 opens the current cell's editor, which takes the focus; that is how the next line
        // finds it. The order of focus, current cell and key therefore matters.
        QTest::keyClick(table->table, Qt::Key_F2);
        QWidget *editor = QApplication::focusWidget();
        // Selects the old contents so that the typed text replaces them instead of being added to
        // them.
        QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(editor, text);
        QTest::keyClick(editor, Qt::Key_Return);
    }
    // Space flips the check box of the current cell, so calling this twice on one cell would bring
    // back its first state.
    void toggle(int row, int column) const {
        table->table->setFocus();
        table->table->setCurrentCell(row, column);
        QTest::keyClick(table->table, Qt::Key_Space);
    }
};

// Leaves the other fields of the program at their defaults; ramps and cycles are set on the points
// themselves.
SetpointProgram program(std::vector<Point> points) {
    SetpointProgram result;
    result.points = std::move(points);
    return result;
}

}  // namespace

// Test data columns can only hold types known to QVariant. The macro has to stand at global scope,
// hence its place after the unnamed namespace.
Q_DECLARE_METATYPE(SetpointProgram)
Q_DECLARE_METATYPE(std::vector<double>)

class TestSetpointTableView : public QObject {
    Q_OBJECT

  private slots:
    void tableFollowsTheMarkers();
    void keyboardEditsReachThePlot();
    // Qt Test pairs a slot with the one of the same name ending in _data and runs it once per row,
    // so the two names must change together.
    void refusedEditsSayWhyAndChangeNothing_data();
    void refusedEditsSayWhyAndChangeNothing();
    void rampDrawnStraightStepDrawnSquare();
    void everyCycleDrawn_data();
    void everyCycleDrawn();
    void undoAndRedoFromTheKeyboard();
    void progressSaysWhereTheProgramStands();
};

void TestSetpointTableView::tableFollowsTheMarkers() {
    Panel p;
    QVERIFY(p.graph->program_dock->isVisible());
    // The later point is given first on purpose: row 0 must still show time 0.0 and row 1 the 30.0
    // that belongs to 60 s.
    p.plot->loadSetpoints({{60.0, 30.0}, {0.0, 25.0}});
    QCOMPARE(p.table->table->rowCount(), 2);
    QCOMPARE(p.cell(0, SetpointTableView::TIME)->text(), QStringLiteral("0.0"));
    QCOMPARE(p.cell(1, SetpointTableView::TEMPERATURE)->text(), QStringLiteral("30.0"));
    QCOMPARE(p.cell(0, SetpointTableView::RAMP)->text(), QStringLiteral("step"));
    p.plot->clearSetpoints();
    QCOMPARE(p.table->table->rowCount(), 0);
    // Leaving setpoint mode hides the table and locks it.
    p.graph->setpoint_controls_view->setpoint_button->setChecked(false);
    QVERIFY(!p.graph->program_dock->isVisible());
}

void TestSetpointTableView::keyboardEditsReachThePlot() {
    Panel p;
    p.plot->loadSetpoints({{0.0, 25.0}, {60.0, 35.0}, {120.0, 35.0}});
    p.toggle(0, SetpointTableView::RAMP);
    // The QTRY macros keep the event loop running while they poll, so an edit may reach the plot
    // some time after the key press returns.
    QTRY_VERIFY(p.plot->getProgram().points[0].ramp);
    QTRY_COMPARE(p.cell(0, SetpointTableView::RAMP)->text(), QStringLiteral("ramp"));
    p.toggle(1, SetpointTableView::HOLD);
    QTRY_VERIFY(p.plot->getProgram().points[1].hold);
    p.type(1, SetpointTableView::TEMPERATURE, QStringLiteral("40.5"));
    QTRY_COMPARE(p.plot->getSetpoints()[1], std::make_pair(60.0, 40.5));
    p.type(0, SetpointTableView::CYCLES, QStringLiteral("10"));
    QTRY_COMPARE(p.plot->getProgram().points[0].cycle_count, 10);
    p.type(0, SetpointTableView::UNTIL, QStringLiteral("3"));
    // The table counts points from 1 and the program from 0, so the typed 3 is stored as 2.
    // Setting the end must also leave the count of 10 alone.
    QTRY_COMPARE(p.plot->getProgram().points[0].cycle_end, 2);
    QCOMPARE(p.plot->getProgram().points[0].cycle_count, 10);
    // The marker moved with its row.
    QCOMPARE(p.plot->setpointMarkers()[1]->getValues().second, 40.5);
    QVERIFY(p.table->status_label->text().isEmpty());
}

void TestSetpointTableView::refusedEditsSayWhyAndChangeNothing_data() {
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("text");  // empty: toggle the check box
    QTest::addColumn<QString>("message");

    // Rows and columns here count from 0 while the messages count from 1, so row 1 is "Point 2".
    // It shares its time, 3600 s, with point 3, which leaves no time for a ramp.
    QTest::newRow("ramp to the same time")
        << 1 << int(SetpointTableView::RAMP) << QString()
        << QStringLiteral("Point 2: \"ramp\" needs the next point at a later time.");
    QTest::newRow("hold on the last point")
        << 2 << int(SetpointTableView::HOLD) << QString()
        << QStringLiteral("Point 3: \"hold\" cannot be on the last point.");
    QTest::newRow("cycle count 0") << 0 << int(SetpointTableView::CYCLES) << QStringLiteral("0")
                                   << QStringLiteral("Point 1: \"repeat\" count must be from 1 to 10000.");
    // Together with the row for 0, this tries the first value beyond either end of the range 1 to
    // 10000.
    QTest::newRow("cycle count 10001")
        << 0 << int(SetpointTableView::CYCLES) << QStringLiteral("10001")
        << QStringLiteral("Point 1: \"repeat\" count must be from 1 to 10000.");
    // Point 2 is asked to repeat until point 1, which lies before it.
    QTest::newRow("cycle out of order") << 1 << int(SetpointTableView::UNTIL) << QStringLiteral("1")
                                        << QStringLiteral("Point 2: \"repeat\" must end at a later point.");
    // The count of 10000 is itself allowed. A pass here takes 3600 s, so the whole would last
    // 36,000,000 s, beyond the 31,536,000 s of 365 days.
    QTest::newRow("longer than a year")
        << 0 << int(SetpointTableView::CYCLES) << QStringLiteral("10000")
        << QStringLiteral("The program with its cycles would last longer than a year.");
    QTest::newRow("time not a number")
        << 0 << int(SetpointTableView::TIME) << QStringLiteral("soon")
        << QStringLiteral("Point 1: \"time\" must be a number of seconds from 0 to 31536000 (365 days).");
    // One second more than 365 x 86400 = 31536000.
    QTest::newRow("time past a year")
        << 2 << int(SetpointTableView::TIME) << QStringLiteral("31536001")
        << QStringLiteral("Point 3: \"time\" must be a number of seconds from 0 to 31536000 (365 days).");
    QTest::newRow("temperature too hot")
        << 1 << int(SetpointTableView::TEMPERATURE) << QStringLiteral("111")
        << QStringLiteral("Point 2: \"temperature\" must be a number from -20 to 110 °C.");
}

void TestSetpointTableView::refusedEditsSayWhyAndChangeNothing() {
    QFETCH(int, row);
    QFETCH(int, column);
    QFETCH(QString, text);
    QFETCH(QString, message);
    Panel p;
    // Points 2 and 3 share a time; an hour between the first two.
    p.plot->loadSetpoints({{0.0, 25.0}, {3600.0, 35.0}, {3600.0, 30.0}});
    const SetpointProgram before = p.plot->getProgram();
    if (text.isEmpty())
        p.toggle(row, column);
    else
        p.type(row, column, text);
    QTRY_COMPARE(p.table->status_label->text(), message);
    // Gives a late change time to arrive; without the pause the comparisons below could pass
    // before a wrong edit had taken effect.
    QTest::qWait(20);
    QCOMPARE(p.plot->getProgram(), before);
    QCOMPARE(p.table->program(), before);
    // The loaded points have neither ramp nor hold, so a refused tick must be taken back in the
    // cell as well as kept out of the program.
    QCOMPARE(p.cell(row, SetpointTableView::RAMP)->checkState(), Qt::Unchecked);
    QCOMPARE(p.cell(row, SetpointTableView::HOLD)->checkState(), Qt::Unchecked);
    // A refused count must not stay behind as text: with no cycle set, the cell is empty.
    QVERIFY(p.cell(0, SetpointTableView::CYCLES)->text().isEmpty());
}

void TestSetpointTableView::rampDrawnStraightStepDrawnSquare() {
    TemperaturePlotView view;
    view.loadProgram(program({Point{0.0, 25.0, true}, Point{60.0, 35.0}, Point{120.0, 30.0}}));
    // Ramp: straight to the second point. Step: across to the third point's time, then down.
    QCOMPARE(view.setpoint_line->xData(), (std::vector<double>{0.0, 60.0, 120.0, 120.0}));
    QCOMPARE(view.setpoint_line->yData(), (std::vector<double>{25.0, 35.0, 35.0, 30.0}));
    // A hold on the first point has waited 5 s: what follows it is drawn that much later.
    view.setPlannedShift(0, 5.0);
    // The wait belongs to point index 0, whose own time stays at 0. The later corners move by 5 s:
    // 60 to 65 and 120 to 125.
    QCOMPARE(view.setpoint_line->xData(), (std::vector<double>{0.0, 65.0, 125.0, 125.0}));
    // Setpoint mode draws the planned times without the wait, so 65 goes back to 60.
    view.enableSetpointMode(true);
    QCOMPARE(view.setpoint_line->xData(), (std::vector<double>{0.0, 60.0, 120.0, 120.0}));
}

using Line = std::vector<double>;

void TestSetpointTableView::everyCycleDrawn_data() {
    QTest::addColumn<SetpointProgram>("program");
    QTest::addColumn<Line>("times");
    QTest::addColumn<Line>("temperatures");
    // Points 1 and 2 twice, then point 3: 60 s a pass.
    Point opener{0.0, 25.0, true};
    // The end is an index from 0, so 2 means the third point. A pass runs from 0 to 120 s and the
    // second one starts at 120.
    opener.cycle_end = 2;
    opener.cycle_count = 2;
    // The line climbs to 35 at 60, stays until 120, and drops to 25 for the second pass. It
    // reaches 35 again at 180 and falls to 30 at 240.
    QTest::newRow("ramp then step") << program({opener, Point{60.0, 35.0}, Point{120.0, 30.0}})
                                    << Line{0.0, 60.0, 120.0, 120.0, 180.0, 240.0, 240.0}
                                    << Line{25.0, 35.0, 35.0, 25.0, 35.0, 35.0, 30.0};
    // The ramp before the cycle's end runs to that point's temperature in every pass.
    opener.ramp = false;
    // Point 1 now steps, so 25 lasts until 60 s and then jumps to 35. Point 2 ramps to 30 at 120,
    // the line drops to 25, and the same shape repeats up to 240.
    QTest::newRow("ramp at the end of a pass")
        << program({opener, Point{60.0, 35.0, true}, Point{120.0, 30.0}})
        << Line{0.0, 60.0, 60.0, 120.0, 120.0, 180.0, 180.0, 240.0}
        << Line{25.0, 25.0, 35.0, 30.0, 25.0, 25.0, 35.0, 30.0};
}

void TestSetpointTableView::everyCycleDrawn() {
    QFETCH(SetpointProgram, program);
    QFETCH(Line, times);
    QFETCH(Line, temperatures);
    TemperaturePlotView view;
    view.loadProgram(program);
    QCOMPARE(view.setpoint_line->xData(), times);
    QCOMPARE(view.setpoint_line->yData(), temperatures);
    // A hold in the second pass of point 2 has waited 5 s: only what follows it moves.
    view.setPlannedShift(1, 5.0, 2);
    Line shifted = times;
    for (double &time : shifted)
        time += time > 180.0 ? 5.0 : 0.0;
    QCOMPARE(view.setpoint_line->xData(), shifted);
}

// Ctrl+Z undoes the last edit, from the table or the plot; Ctrl+Shift+Z redoes it. Markers and
// rows follow.
void TestSetpointTableView::undoAndRedoFromTheKeyboard() {
    Panel p;
    // Keyboard shortcuts are delivered only to the active window, so being visible is not enough
    // here.
    QApplication::setActiveWindow(p.graph.get());
    QVERIFY(QTest::qWaitForWindowActive(p.graph.get()));
    p.plot->enableSetpointMode(true);
    // A fixed range that holds all the points, 40.5 degrees included, keeps the markers inside the
    // view for the click on a delete button.
    p.plot->plot->viewBox()->setRange(PlotKit::ViewRange{-10.0, 200.0, 0.0, 60.0});
    p.plot->loadSetpoints({{0.0, 25.0}, {60.0, 35.0}, {120.0, 30.0}});
    const auto loaded = p.plot->getSetpoints();
    p.type(1, SetpointTableView::TEMPERATURE, QStringLiteral("40.5"));
    QTRY_COMPARE(p.plot->getSetpoints()[1].second, 40.5);
    const auto typed = p.plot->getSetpoints();
    QTest::mouseClick(p.plot->setpointMarkers()[2]->deleteButton(), Qt::LeftButton);
    QTRY_COMPARE(p.plot->getSetpoints().size(), std::size_t(2));

    // The keys go to the panel's window while the table has the focus, as they would for a user
    // working in the table.
    const auto press = [&p](const QKeySequence &keys) {
        p.table->table->setFocus();
        QTest::keySequence(p.graph.get(), keys);
    };
    // Edits come back newest first: this restores the deleted point, the next press the typed
    // temperature.
    press(QKeySequence(QStringLiteral("Ctrl+Z")));
    QCOMPARE(p.plot->getSetpoints(), typed);
    QCOMPARE(p.plot->setpointMarkers().size(), std::size_t(3));
    QCOMPARE(p.table->table->rowCount(), 3);
    press(QKeySequence(QStringLiteral("Ctrl+Z")));
    QCOMPARE(p.plot->getSetpoints(), loaded);
    QCOMPARE(p.cell(1, SetpointTableView::TEMPERATURE)->text(), QStringLiteral("35.0"));
    QCOMPARE(p.plot->setpointMarkers()[1]->getValues().second, 35.0);
    // Both edits are undone, yet one step is left, because loading the points was recorded as an
    // edit too.
    QVERIFY(p.graph->undo_action->isEnabled());
    press(QKeySequence(QStringLiteral("Ctrl+Shift+Z")));
    QCOMPARE(p.plot->getSetpoints(), typed);
    press(QKeySequence(QStringLiteral("Ctrl+Shift+Z")));
    QCOMPARE(p.plot->getSetpoints().size(), std::size_t(2));
    // Two undos allow two redos, after which none is left.
    QVERIFY(!p.graph->redo_action->isEnabled());
    // While a program plays there is nothing to undo.
    p.graph->programDocument()->setLocked(true);
    QVERIFY(!p.graph->undo_action->isEnabled());
    // The disabled action must also stop the shortcut, so the two remaining points stay as they
    // are.
    press(QKeySequence(QStringLiteral("Ctrl+Z")));
    QCOMPARE(p.plot->getSetpoints().size(), std::size_t(2));
}

void TestSetpointTableView::progressSaysWhereTheProgramStands() {
    // The time is passed in, so the expected end does not depend on when the test runs.
    const QDateTime now(QDate(2026, 3, 1), QTime(14, 0, 0));
    ProgramPlayer::Progress progress;
    // The point index counts from 0 and is shown as 3; the cycle already counts from 1 and is
    // shown unchanged.
    progress.point = 2;
    progress.cycle = 3;
    progress.cycles = 10;
    // 3725 s is 1 h, 2 min and 5 s, shown as 1:02:05.
    progress.elapsed = 3725.0;
    progress.remaining = 600.0;
    const QString text = SetpointTableView::progressText(progress, 5, now);
    QVERIFY2(text.startsWith(QStringLiteral(
                 "Point 3 of 5, cycle 3 of 10. Elapsed 1:02:05, remaining 0:10:00, expected end ")),
             qPrintable(text));
    // The end, 600 s after 14:00, is written in the locale's short format, so it is compared
    // through QLocale and not as fixed text.
    QVERIFY2(text.contains(QLocale().toString(now.addSecs(600), QLocale::ShortFormat)), qPrintable(text));
    // Once finished, the position and times still held in the structure no longer appear in the
    // text.
    progress.finished = true;
    QCOMPARE(SetpointTableView::progressText(progress, 5, now), QStringLiteral("Program finished."));

    Panel p;
    // Leaving setpoint mode hides the dock, so its being visible further down is the work of the
    // progress update.
    p.graph->setpoint_controls_view->setpoint_button->setChecked(false);
    p.plot->loadSetpoints({{0.0, 25.0}, {60.0, 30.0}});
    // Starting again from defaults drops the cycle values, and the text then goes from "Point 2 of
    // 2" straight to a full stop with no cycle part.
    progress = {};
    progress.point = 1;
    p.graph->updateProgramProgress(progress);
    QVERIFY(p.graph->program_dock->isVisible());
    QCOMPARE(p.table->table->currentRow(), 1);
    QVERIFY(p.table->status_label->text().startsWith(QStringLiteral("Point 2 of 2.")));
}

// Supplies main() with an application object. The .moc include after it is needed because the
// Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestSetpointTableView)
#include "tst_SetpointTableView.moc"
