/*
 * Tests how a setpoint program is edited through its document: adding, removing, moving and
 * changing points, loading, undo, redo and the lock. An edit returns a QString that is empty when
 * it was accepted and holds the reason when it was refused, so edits can be wrapped as Edit
 * functions and fed as table rows to a shared test body. Those bodies load cycled(), run the row's
 * edit, then compare points, history or signals. Points are followed by id, because an edit can
 * shift their indexes.
 */
#include "models/SetpointProgramDocument.h"

#include <QSignalSpy>
#include <QTest>

#include <functional>

namespace {

using Document = SetpointProgramDocument;
using Point = SetpointProgram::Point;

// 0 s, 100 s, 200 s, 300 s, 400 s; point 1 opens a cycle of three passes that ends at point 4
// (300 s): 300 s a pass, 1,000 s in all.
SetpointProgram cycled() {
    SetpointProgram program;
    program.points = {{0.0, 25.0}, {100.0, 30.0}, {200.0, 35.0}, {300.0, 30.0}, {400.0, 25.0}};
    // Indexes count from 0, while the comment above and the refusal messages count from 1: index 3
    // is point 4.
    program.points[0].cycle_end = 3;
    program.points[0].cycle_count = 3;
    return program;
}

// Reads the id as things stand at the call, so an id meant to follow a point must be taken before
// an edit that may shift it. An index past the end throws.
Document::Id idAt(const Document &document, std::size_t index) {
    return document.points().at(index).id;
}

using Edit = std::function<QString(Document &)>;

}  // namespace

// QTest stores row values through Qt's metatypes, so a std::function needs this before it can be a
// column. The macro specialises a Qt template and has to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(Edit)

class TestSetpointProgramDocument : public QObject {
    Q_OBJECT

  private slots:
    // QTest runs the private slots as tests and takes a test's rows from the slot of the same name
    // plus _data, so the two must be renamed together.
    void cyclesKeepTheirEnds_data();
    void cyclesKeepTheirEnds();
    void editsUndoAndRedoExactly_data();
    void editsUndoAndRedoExactly();
    void aDragIsOneEdit();
    void refusedEditsChangeNothing_data();
    void refusedEditsChangeNothing();
    void lockedWhilePlaying();
};

// Whatever is added, deleted or moved inside or around a cycle, it starts and ends at the same
// points and the program lasts as long.
void TestSetpointProgramDocument::cyclesKeepTheirEnds_data() {
    QTest::addColumn<Edit>("edit");
    QTest::addColumn<double>("duration");
    // The Edit(...) around the lambda is needed: a row value must have exactly the column's type,
    // and a bare lambda has a type of its own. The new point pushes the cycle's end from index 3
    // to 4.
    QTest::newRow("add inside") << Edit([](Document &d) { return d.addPoint(150.0, 40.0); }) << 1000.0;
    // 900 s of cycle, then 200 s from its end at 300 s to the new last point: 1,100 s.
    QTest::newRow("add after") << Edit([](Document &d) { return d.addPoint(500.0, 40.0); }) << 1100.0;
    QTest::newRow("delete inside") << Edit([](Document &d) { return d.removePoint(idAt(d, 1)); }) << 1000.0;
    QTest::newRow("delete after") << Edit([](Document &d) { return d.removePoint(idAt(d, 4)); }) << 900.0;
    QTest::newRow("move inside") << Edit([](Document &d) { return d.movePoint(idAt(d, 2), 50.0, 20.0); })
                                 << 1000.0;
    // Nothing is left after the cycle's end at 300 s, so the three passes are the whole program:
    // 900 s.
    QTest::newRow("move in from after")
        << Edit([](Document &d) { return d.movePoint(idAt(d, 4), 250.0, 20.0); }) << 900.0;
    // The cycle's end slips from index 3 to 2, but the last point is still at 400 s, so the length
    // holds.
    QTest::newRow("move out past the end")
        << Edit([](Document &d) { return d.movePoint(idAt(d, 1), 350.0, 20.0); }) << 1000.0;
    QTest::newRow("table edit inside") << Edit([](Document &d) {
        return d.changePoint(2, Point{120.0, 45.0, true});
    }) << 1000.0;
}

void TestSetpointProgramDocument::cyclesKeepTheirEnds() {
    QFETCH(Edit, edit);
    QFETCH(double, duration);
    Document document;
    QVERIFY(document.setProgram(cycled()).isEmpty());
    // Taken before the edit: afterwards cycle_end may hold another index, and the id shows whether
    // it still means the same point.
    const Document::Id opener = idAt(document, 0);
    const Document::Id end = idAt(document, 3);
    QVERIFY(edit(document).isEmpty());
    const SetpointProgram program = document.program();
    QCOMPARE(program.problem(), QString());
    QCOMPARE(idAt(document, 0), opener);
    QCOMPARE(idAt(document, static_cast<std::size_t>(program.points[0].cycle_end)), end);
    QCOMPARE(program.points[0].cycle_count, 3);
    QCOMPARE(program.points[static_cast<std::size_t>(program.points[0].cycle_end)].time, 300.0);
    QCOMPARE(program.duration(), duration);
}

void TestSetpointProgramDocument::editsUndoAndRedoExactly_data() {
    QTest::addColumn<Edit>("edit");
    // A point already stands at 100 s; two points may share a time.
    QTest::newRow("add") << Edit([](Document &d) { return d.addPoint(100.0, 40.0); });
    QTest::newRow("delete") << Edit([](Document &d) { return d.removePoint(idAt(d, 1)); });
    // Accepted, although removing the point that ends a cycle is refused.
    QTest::newRow("delete the opener") << Edit([](Document &d) { return d.removePoint(idAt(d, 0)); });
    // Onto the time of another point, from either side: undo puts it back on its own side.
    QTest::newRow("move onto a time")
        << Edit([](Document &d) { return d.movePoint(idAt(d, 1), 200.0, 20.0); });
    QTest::newRow("move back onto a time")
        << Edit([](Document &d) { return d.movePoint(idAt(d, 2), 100.0, 20.0); });
    // Time and temperature stay as they were; what differs is the fourth field, the hold.
    QTest::newRow("change") << Edit([](Document &d) {
        return d.changePoint(1, Point{100.0, 30.0, false, true});
    });
    QTest::newRow("new cycle end") << Edit([](Document &d) {
        Point point = d.program().points[0];
        point.cycle_end = 2;
        return d.changePoint(0, point);
    });
    QTest::newRow("load") << Edit([](Document &d) {
        return d.setProgram(SetpointProgram::fromSetpoints({{5.0, 20.0}, {1.0, 30.0}}));
    });
    QTest::newRow("clear") << Edit([](Document &d) {
        d.clear();
        return QString();
    });
}

void TestSetpointProgramDocument::editsUndoAndRedoExactly() {
    QFETCH(Edit, edit);
    Document document;
    QVERIFY(!document.canUndo());
    // The load is an undoable edit too, which is why two undos below lead back to an empty
    // document.
    QVERIFY(document.setProgram(cycled()).isEmpty());
    const std::vector<Document::Point> before = document.points();
    QVERIFY(edit(document).isEmpty());
    const std::vector<Document::Point> after = document.points();
    // Without a real difference the undo and redo comparisons would pass for an edit that did
    // nothing.
    QVERIFY(after != before);
    // Attached after the load and the edit, so it counts one signal for the undo and one for the
    // redo.
    QSignalSpy changed(&document, &Document::changed);
    QVERIFY(document.undo());
    QCOMPARE(document.points(), before);
    QVERIFY(document.canRedo());
    QVERIFY(document.redo());
    QCOMPARE(document.points(), after);
    QVERIFY(!document.canRedo());
    QCOMPARE(changed.size(), 2);
    // Back to the start, and no further; a new edit drops what could be redone.
    QVERIFY(document.undo());
    QVERIFY(document.undo());
    QVERIFY(document.empty());
    QVERIFY(!document.undo());
    QVERIFY(document.addPoint(1.0, 20.0).isEmpty());
    QVERIFY(!document.canRedo());
}

void TestSetpointProgramDocument::aDragIsOneEdit() {
    Document document;
    QVERIFY(document.setProgram(cycled()).isEmpty());
    const std::vector<Document::Point> before = document.points();
    // The last argument of movePoint tells whether a step continues the move before it. It is
    // false for 150 s and true for the other steps, so the four become one entry in the history.
    const Document::Id dragged = idAt(document, 1);
    // Past two points and back before one of them.
    for (double time : {150.0, 250.0, 350.0, 250.0})
        QVERIFY(document.movePoint(dragged, time, 40.0, time != 150.0).isEmpty());
    // The other points are at 0, 200, 300 and 400 s, so 250 s puts the dragged one at index 2.
    QCOMPARE(document.indexOf(dragged), 2);
    // The next drag is an edit of its own.
    QVERIFY(document.movePoint(dragged, 260.0, 40.0, false).isEmpty());
    QVERIFY(document.movePoint(dragged, 270.0, 40.0, true).isEmpty());
    // Takes back 260 s and 270 s together and returns to where the first drag ended.
    QVERIFY(document.undo());
    QCOMPARE(document.points()[2].time, 250.0);
    QVERIFY(document.undo());
    QCOMPARE(document.points(), before);
}

void TestSetpointProgramDocument::refusedEditsChangeNothing_data() {
    QTest::addColumn<Edit>("edit");
    QTest::addColumn<QString>("message");
    // One second past 365 × 86,400 = 31,536,000 s. The message numbers the point by the place it
    // would have had, sixth after the five of cycled().
    QTest::newRow("add past a year") << Edit([](Document &d) {
        return d.addPoint(365.0 * 86400.0 + 1.0, 20.0);
    }) << QStringLiteral("Point 6: \"time\" must be a number of seconds from 0 to 31536000 (365 days).");
    QTest::newRow("move to 111 °C") << Edit([](Document &d) {
        return d.movePoint(idAt(d, 2), 200.0, 111.0);
    }) << QStringLiteral("Point 3: \"temperature\" must be a number from -20 to 110 °C.");
    QTest::newRow("delete a cycle's end")
        << Edit([](Document &d) { return d.removePoint(idAt(d, 3)); })
        << QStringLiteral("Point 4 ends the cycle of point 1: change or remove that cycle first.");
    QTest::newRow("hold on the last point") << Edit([](Document &d) {
        return d.changePoint(4, Point{400.0, 25.0, false, true});
    }) << QStringLiteral("Point 5: \"hold\" cannot be on the last point.");
    QTest::newRow("cycle ending nowhere") << Edit([](Document &d) {
        Point point = d.program().points[1];
        point.cycle_end = 9;
        return d.changePoint(1, point);
    }) << QStringLiteral("Point 2: \"repeat\" ends at point 10, which does not exist.");
    // The refused program must not replace the one already loaded; the message counts points in
    // the refused one.
    QTest::newRow("load a point too cold") << Edit([](Document &d) {
        return d.setProgram(SetpointProgram::fromSetpoints({{0.0, 20.0}, {5.0, -21.0}}));
    }) << QStringLiteral("Point 2: \"temperature\" must be a number from -20 to 110 °C.");
}

void TestSetpointProgramDocument::refusedEditsChangeNothing() {
    QFETCH(Edit, edit);
    QFETCH(QString, message);
    Document document;
    QVERIFY(document.setProgram(cycled()).isEmpty());
    const std::vector<Document::Point> before = document.points();
    // Both spies start after the load, so its own signals are not counted.
    QSignalSpy changed(&document, &Document::changed);
    QSignalSpy refused(&document, &Document::refused);
    QCOMPARE(edit(document), message);
    QCOMPARE(document.points(), before);
    QVERIFY(changed.isEmpty());
    QCOMPARE(refused.size(), 1);
    // The caller and the listeners of refused() get the same text.
    QCOMPARE(refused.first().first().toString(), message);
    // Nothing to undo but the load.
    QVERIFY(document.undo());
    QVERIFY(document.empty());
}

// The lock stops undo as well as edits but keeps the history: once it is lifted, the edit made
// before it can still be undone.
void TestSetpointProgramDocument::lockedWhilePlaying() {
    Document document;
    QVERIFY(document.addPoint(0.0, 20.0).isEmpty());
    document.setLocked(true);
    QVERIFY(!document.canUndo());
    QVERIFY(!document.undo());
    QVERIFY(!document.addPoint(5.0, 20.0).isEmpty());
    QCOMPARE(document.size(), std::size_t(1));
    document.setLocked(false);
    QVERIFY(document.undo());
    QVERIFY(document.empty());
}

// The class has Q_OBJECT and is defined in a .cpp file, so its generated moc code must be included
// here, after the class.
QTEST_MAIN(TestSetpointProgramDocument)
#include "tst_SetpointProgramDocument.moc"
