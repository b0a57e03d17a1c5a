/*
 * Checks the four cell classes by building each one and comparing its text, colour mark and
 * alignment with a row of expected values. Each row carries a factory rather than a finished cell,
 * so the test body creates, inspects and deletes one item per row. A separate test covers the
 * range constructor that throws, since it leaves no cell to inspect. The last test checks the
 * table itself: its default size, header layout and refusal to open an editor.
 */
#include "HalvexWidgets/ConditionRangeCell.h"
#include "HalvexWidgets/DataTable.h"
#include "HalvexWidgets/NumberConditionCell.h"
#include "HalvexWidgets/PassFailCell.h"
#include "HalvexWidgets/StringConditionCell.h"

#include "Foundation/ErrorKinds.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QtTest>

#include <limits>
#include <memory>

namespace {
// What a cell's background says about its value. In the range, number and string rows a met
// condition gives None, so Passed turns up only for pass/fail text.
enum class Mark { None, Failed, Passed };

// Reads the mark back from the background. An item never given a brush reports Qt::NoBrush, so
// that is tested before the colour; without it the default brush's colour would be compared
// instead. Colours must match exactly: (128, 0, 0) is Failed, (0, 128, 0) is Passed.
Mark markOf(const QTableWidgetItem &item) {
    const QBrush brush = item.background();
    if (brush.style() == Qt::NoBrush) {
        return Mark::None;
    }
    if (brush.color() == QColor(128, 0, 0)) {
        return Mark::Failed;
    }
    if (brush.color() == QColor(0, 128, 0)) {
        return Mark::Passed;
    }
    return Mark::None;
}

using CellFactory = std::function<QTableWidgetItem *()>;
}  // namespace

// addColumn and QFETCH pass values through Qt's meta-type system, so both types are declared to it
// before the tests use them.
Q_DECLARE_METATYPE(Mark)
Q_DECLARE_METATYPE(CellFactory)

class TestTableWidgets : public QObject {
    Q_OBJECT
  private slots:
    void cellsMarkTheirCondition_data();
    void cellsMarkTheirCondition();
    void rangeCellRefusesAnEmptyRangeForANumber();
    void dataTable();
};

void TestTableWidgets::cellsMarkTheirCondition_data() {
    QTest::addColumn<CellFactory>("make");
    QTest::addColumn<QString>("text");
    QTest::addColumn<Mark>("mark");
    const double nan = std::numeric_limits<double>::quiet_NaN();

    // Both bounds are inclusive: 10 against {0, 5, 10} equals the last entry and stays unmarked.
    // An integer shows without a decimal point, while the 0.0 of the next row keeps one.
    QTest::newRow("range: upper bound passes") << CellFactory([] {
        return new ConditionRangeCell(10, {0, 5, 10});
    }) << "10" << Mark::None;
    QTest::newRow("range: lower bound passes") << CellFactory([] {
        return new ConditionRangeCell(0.0, {0, 5, 10});
    }) << "0.0" << Mark::None;
    QTest::newRow("range: just above fails") << CellFactory([] {
        return new ConditionRangeCell(10.5, {0, 5, 10});
    }) << "10.5" << Mark::Failed;
    QTest::newRow("range: below fails") << CellFactory([] {
        return new ConditionRangeCell(-1, {0, 5, 10});
    }) << "-1" << Mark::Failed;
    // The first and last entries are the bounds and the list need not be sorted: 7 lies between 0
    // and 10.
    QTest::newRow("range: only the ends bound it") << CellFactory([] {
        return new ConditionRangeCell(7, {0, 20, 10});
    }) << "7" << Mark::None;
    QTest::newRow("range: one entry is both bounds")
        << CellFactory([] { return new ConditionRangeCell(3, {3}); }) << "3" << Mark::None;
    // 9007199254740993 is 2^53 + 1, which a double cannot hold; converted, it would round to
    // 9007199254740992, equal the upper bound and pass. The expected Failed therefore needs a
    // comparison that keeps the integer exact.
    QTest::newRow("range: integer beyond 2^53 against its double neighbour") << CellFactory([] {
        return new ConditionRangeCell(9007199254740993LL, {0.0, 9007199254740992.0});
    }) << "9007199254740993" << Mark::Failed;
    QTest::newRow("range: text accepted") << CellFactory([] {
        return new ConditionRangeCell(QStringLiteral("B"), {"A", "B"});
    }) << "B" << Mark::None;
    QTest::newRow("range: text refused") << CellFactory([] {
        return new ConditionRangeCell(QStringLiteral("b"), {"A", "B"});
    }) << "b" << Mark::Failed;
    // An empty list accepts no text, so the cell is marked; an empty range for a number throws
    // instead.
    QTest::newRow("range: text against an empty list")
        << CellFactory([] { return new ConditionRangeCell(QStringLiteral("A"), QStringList()); }) << "A"
        << Mark::Failed;

    QTest::newRow("number: 5 <= 5 holds")
        << CellFactory([] { return new NumberConditionCell(5, "<=", 5); }) << "5" << Mark::None;
    QTest::newRow("number: 5 < 5 fails")
        << CellFactory([] { return new NumberConditionCell(5, "<", 5); }) << "5" << Mark::Failed;
    QTest::newRow("number: 6 > 5 holds")
        << CellFactory([] { return new NumberConditionCell(6, ">", 5); }) << "6" << Mark::None;
    QTest::newRow("number: 4.9 >= 5 fails")
        << CellFactory([] { return new NumberConditionCell(4.9, ">=", 5); }) << "4.9" << Mark::Failed;
    QTest::newRow("number: 5 == 5.0 holds")
        << CellFactory([] { return new NumberConditionCell(5, "==", 5.0); }) << "5" << Mark::None;
    // Equality has no tolerance: the sum is 0.30000000000000004 as a double, and the text shows
    // enough digits to tell it from 0.3.
    QTest::newRow("number: 0.1 + 0.2 == 0.3 fails")
        << CellFactory([] { return new NumberConditionCell(0.1 + 0.2, "==", 0.3); }) << "0.30000000000000004"
        << Mark::Failed;
    QTest::newRow("number: unknown operator leaves it")
        << CellFactory([] { return new NumberConditionCell(100, "!=", 5); }) << "100" << Mark::None;
    // An ordered comparison with NaN is false, so the condition counts as not met.
    QTest::newRow("number: NaN is never a pass")
        << CellFactory([nan] { return new NumberConditionCell(nan, "<", 5); }) << "nan" << Mark::Failed;
    QTest::newRow("number: small float in exponent form")
        << CellFactory([] { return new NumberConditionCell(0.00001, "<", 1); }) << "1e-05" << Mark::None;
    QTest::newRow("number: large float in exponent form")
        << CellFactory([] { return new NumberConditionCell(1e16, ">", 1); }) << "1e+16" << Mark::None;
    QTest::newRow("number: whole float keeps its point")
        << CellFactory([] { return new NumberConditionCell(100.0, ">", 1); }) << "100.0" << Mark::None;

    QTest::newRow("pass/fail: Passed")
        << CellFactory([] { return new PassFailCell("Passed"); }) << "Passed" << Mark::Passed;
    QTest::newRow("pass/fail: pass is not Pass")
        << CellFactory([] { return new PassFailCell("pass"); }) << "pass" << Mark::None;
    QTest::newRow("pass/fail: Failed")
        << CellFactory([] { return new PassFailCell("Test Failed"); }) << "Test Failed" << Mark::Failed;
    // With both words present the result is Passed, although Fail comes first in the text.
    QTest::newRow("pass/fail: Pass wins over Fail")
        << CellFactory([] { return new PassFailCell("Fail then Pass"); }) << "Fail then Pass" << Mark::Passed;
    QTest::newRow("pass/fail: neither")
        << CellFactory([] { return new PassFailCell("Skipped"); }) << "Skipped" << Mark::None;

    QTest::newRow("string: listed") << CellFactory([] {
        return new StringConditionCell(QStringLiteral("OK"), {"OK", "Done"});
    }) << "OK" << Mark::None;
    QTest::newRow("string: not listed") << CellFactory([] {
        return new StringConditionCell(QStringLiteral("ok"), {"OK", "Done"});
    }) << "ok" << Mark::Failed;
    // Numbers are compared by value across types: the integer 5 matches the listed 5.0, and the
    // cell still shows 5.
    QTest::newRow("string: number matched by value") << CellFactory([] {
        return new StringConditionCell(5, {5.0, 6.0});
    }) << "5" << Mark::None;
    QTest::newRow("string: number not listed") << CellFactory([] {
        return new StringConditionCell(7.5, {5, 6});
    }) << "7.5" << Mark::Failed;
}

void TestTableWidgets::cellsMarkTheirCondition() {
    QFETCH(CellFactory, make);
    QFETCH(QString, text);
    QFETCH(Mark, mark);
    // The item is never put in a table, so no table will delete it and the test must own it.
    const std::unique_ptr<QTableWidgetItem> cell(make());
    QCOMPARE(cell->text(), text);
    QCOMPARE(markOf(*cell), mark);
    // Marked cells stay legible in both themes; others keep the palette's text colour.
    QCOMPARE(cell->foreground().style() != Qt::NoBrush, mark != Mark::None);
    if (mark != Mark::None) {
        QCOMPARE(cell->foreground().color(), QColor(Qt::white));
    }
    QCOMPARE(cell->textAlignment(), int(Qt::AlignCenter));
}

void TestTableWidgets::rangeCellRefusesAnEmptyRangeForANumber() {
    try {
        // The explicit list type selects the numeric constructor. QFAIL is reached only if nothing
        // is thrown, and the message must name the argument that was empty.
        ConditionRangeCell cell(5, QList<CellNumber>());
        QFAIL("an empty range gave a cell");
    } catch (const IndexError &error) {
        QVERIFY(error.message().contains("acceptable_range"));
    }
}

void TestTableWidgets::dataTable() {
    DataTable table({"Channel", "Measured value with a long title", "Result"});
    QCOMPARE(table.columnCount(), 3);
    QCOMPARE(table.rowCount(), 10);
    QCOMPARE(table.horizontalHeaderItem(1)->text(), QStringLiteral("Measured value with a long title"));
    QVERIFY(table.alternatingRowColors());
    QCOMPARE(table.editTriggers(), QAbstractItemView::NoEditTriggers);
    for (int column = 0; column < 3; ++column) {
        QCOMPARE(table.horizontalHeader()->sectionResizeMode(column), QHeaderView::Stretch);
    }
    QVERIFY(table.horizontalHeader()->defaultAlignment() & Qt::AlignHCenter);
    QVERIFY(table.horizontalHeader()->defaultAlignment() & Qt::AlignVCenter);
    // Word wrap is a text flag, not an alignment flag, so the value is tested as an int.
    QVERIFY(int(table.horizontalHeader()->defaultAlignment()) & Qt::TextWordWrap);

    DataTable small({"A"}, 2);
    QCOMPARE(small.rowCount(), 2);

    // Read-only for the user: a double click opens no editor.
    table.setItem(0, 0, new PassFailCell("Pass"));
    table.resize(600, 400);
    table.show();
    QVERIFY(QTest::qWaitForWindowExposed(&table));
    // visualItemRect gives viewport coordinates, so the double click goes to the viewport, where
    // an open editor would also be a child. The table is shown first so that the rectangle comes
    // from the real layout.
    const QRect cell = table.visualItemRect(table.item(0, 0));
    QTest::mouseDClick(table.viewport(), Qt::LeftButton, {}, cell.center());
    QVERIFY(table.viewport()->findChildren<QLineEdit *>().isEmpty());
    QCOMPARE(table.item(0, 0)->text(), QStringLiteral("Pass"));
}

QTEST_MAIN(TestTableWidgets)
#include "tst_table_widgets.moc"
