/*
 * Gives a RecordingsDialog one row built in memory and reads back what its table and buttons show.
 * One test checks the saved text and the enabled buttons for each kind of recording, the other the
 * widths of the first four columns once the dialog is on screen.
 */
#include "views/RecordingsDialog.h"

#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

using Kind = RecordingsDialog::Kind;

// QTest finds each _data function by its name and runs the matching test once for every row it
// adds.
class TestRecordingsDialog : public QObject {
    Q_OBJECT

  private slots:
    // What can be done with a row depends on what it is: a kept journal opens, saves and deletes;
    // the live recording only comes back onto the plot; a damaged file only deletes.
    void buttonsFollowTheSelectedRow_data() {
        // The kind travels as an int, which QTest stores without help, and is cast back to Kind in
        // the test.
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("saved");
        QTest::addColumn<QString>("savedText");
        QTest::addColumn<bool>("canOpen");
        QTest::addColumn<bool>("canSave");
        QTest::addColumn<bool>("canDelete");
        QTest::newRow("kept, saved") << int(Kind::Kept) << true << "Yes" << true << true << true;
        QTest::newRow("kept, unsaved") << int(Kind::Kept) << false << "No" << true << true << true;
        QTest::newRow("live") << int(Kind::Live) << false << "No (live)" << true << false << false;
        // The size shows in decimal megabytes: 2,500,000 bytes / 1,000,000 = 2.5 MB. The other
        // kinds get the same size but do not show it.
        QTest::newRow("damaged") << int(Kind::Damaged) << false << "Damaged (2.5 MB)" << false << false
                                 << true;
    }
    void buttonsFollowTheSelectedRow() {
        QFETCH(int, kind);
        QFETCH(bool, saved);
        QFETCH(QString, savedText);
        QFETCH(bool, canOpen);
        QFETCH(bool, canSave);
        QFETCH(bool, canDelete);
        RecordingsDialog dialog;
        RecordingsDialog::Row row;
        row.path = QStringLiteral("/tmp/j.qvjournal");
        row.start = QDateTime(QDate(2027, 1, 4), QTime(13, 5, 9));
        row.readings = 12;
        row.saved = saved;
        row.kind = Kind(kind);
        row.bytes = 2'500'000;
        // The test selects nothing itself, so the button states below have to follow from
        // setRows() alone.
        dialog.setRows({row});
        QCOMPARE(dialog.table->item(0, 4)->text(), savedText);
        QCOMPARE(dialog.open_button->isEnabled(), canOpen);
        QCOMPARE(dialog.export_button->isEnabled(), canSave);
        QCOMPARE(dialog.delete_button->isEnabled(), canDelete);
    }

    // Every column shows its whole text, the start's date and time above all, at the dialog's own
    // size as at 1000 pixels.
    void startIsNeverCut_data() {
        QTest::addColumn<int>("width");
        // Zero stands for no resize at all, which leaves the dialog at its own size.
        QTest::newRow("default size") << 0;
        QTest::newRow("1000 px") << 1000;
    }
    void startIsNeverCut() {
        QFETCH(int, width);
        RecordingsDialog dialog;
        RecordingsDialog::Row row;
        row.start = QDateTime(QDate(2027, 1, 4), QTime(23, 59, 59));
        row.stage = QStringLiteral("HX-PS-100 (21034)");
        row.readings = 123456789;
        // Eight days, 691,200 s; with the nine-digit count it makes the columns compete for width.
        row.duration = 8 * 86400.0;
        dialog.setRows({row});
        if (width > 0)
            dialog.resize(width, dialog.height());
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        for (int column = 0; column < 4; ++column) {
            QTableWidgetItem *item = dialog.table->item(0, column);
            const int needed = dialog.table->fontMetrics().horizontalAdvance(item->text());
            // Strictly wider than the bare text, since a cell also needs some margin around it.
            QVERIFY2(dialog.table->columnWidth(column) > needed,
                     qPrintable(QStringLiteral("column %1: %2 px for \"%3\", %4 px wide")
                                    .arg(column)
                                    .arg(dialog.table->columnWidth(column))
                                    .arg(item->text())
                                    .arg(needed)));
        }
    }
};

QTEST_MAIN(TestRecordingsDialog)
#include "tst_RecordingsDialog.moc"
