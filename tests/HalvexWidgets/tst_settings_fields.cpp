/*
 * Tests the input fields of a settings form: two line edits, for a file name and a directory, and
 * three combo boxes with prepared entries. The line edit tests type, paste or insert text and look
 * at what remains, or change the application palette and look at the icon. The combo box tests
 * read back the full list of entries through the entries helper, so order and extra entries count
 * too. A separator appears there as an empty text, which isSeparator tells apart from a blank
 * entry.
 */
#include "HalvexWidgets/DirectoryLineEdit.h"
#include "HalvexWidgets/EditableComboBox.h"
#include "HalvexWidgets/OSRComboBox.h"
#include "HalvexWidgets/RangeComboBox.h"
#include "HalvexWidgets/SaveLineEdit.h"

#include "Foundation/ErrorKinds.h"
#include "IconFont/IconFont.h"
#include "widget_test_helpers.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QSignalSpy>
#include <QtTest>

namespace {
QStringList entries(const QComboBox &box) {
    QStringList texts;
    for (int i = 0; i < box.count(); ++i) {
        texts << box.itemText(i);
    }
    return texts;
}

// QComboBox marks the separators it inserts with this description; their text is empty, so the
// text alone proves nothing.
bool isSeparator(const QComboBox &box, int index) {
    return box.itemData(index, Qt::AccessibleDescriptionRole).toString() == QLatin1String("separator");
}
}  // namespace

class TestSettingsFields : public QObject {
    Q_OBJECT
  private slots:
    void saveLineEditRefusesReservedCharacters_data();
    void saveLineEditRefusesReservedCharacters();
    void saveLineEditTexts();
    void directoryLineEdit();
    void editableComboBox();
    void editableComboBoxRefusesAnEmptyItemList();
    void osrComboBox();
    void rangeComboBox();
};

// Gives one input two expected results, because typing and pasting differ. Typed keys are judged
// one by one, so C:\data\x.txt loses the colon and both backslashes and becomes Cdatax.txt. A
// paste is judged as one piece, so the same input adds nothing to "start ".
void TestSettingsFields::saveLineEditRefusesReservedCharacters_data() {
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("typedResult");
    QTest::addColumn<QString>("pastedResult");
    QTest::newRow("plain name") << "run 3.csv"
                                << "run 3.csv"
                                << "start run 3.csv";
    QTest::newRow("all nine") << "a\\b/c:d*e?f\"g<h>i|j"
                              << "abcdefghij"
                              << "start ";
    QTest::newRow("path") << "C:\\data\\x.txt"
                          << "Cdatax.txt"
                          << "start ";
}

void TestSettingsFields::saveLineEditRefusesReservedCharacters() {
    QFETCH(QString, input);
    QFETCH(QString, typedResult);
    QFETCH(QString, pastedResult);
    SaveLineEdit typed;
    typed.show();
    QVERIFY(QTest::qWaitForWindowExposed(&typed));
    QTest::keyClicks(&typed, input);
    QCOMPARE(typed.text(), typedResult);

    // A paste that holds a reserved character is refused whole.
    SaveLineEdit pasted("start ");
    pasted.show();
    QVERIFY(QTest::qWaitForWindowExposed(&pasted));
    // Puts the cursor at the end without selecting, so that the paste is appended and replaces
    // nothing.
    pasted.end(false);
    QApplication::clipboard()->setText(input);
    pasted.paste();
    QCOMPARE(pasted.text(), pastedResult);
}

void TestSettingsFields::saveLineEditTexts() {
    SaveLineEdit edit("data");
    // Only the reserved characters are refused; letters outside ASCII pass.
    edit.insert(QStringLiteral(" μ-Messung_α"));
    QCOMPARE(edit.text(), QStringLiteral("data μ-Messung_α"));
    edit.setText("data");
    QCOMPARE(edit.text(), QStringLiteral("data"));
    QCOMPARE(edit.placeholderText(), QStringLiteral("Enter file name"));
    QCOMPARE(edit.toolTip(), QStringLiteral("Cannot contain any of the following: \\ / : * ? \" < > |"));
}

void TestSettingsFields::directoryLineEdit() {
    QPalette palette = QApplication::palette();
    palette.setColor(QPalette::ButtonText, QColor("#224466"));
    // Set before the field is built, because the folder icon takes its colour from the
    // application's ButtonText at that time.
    QApplication::setPalette(palette);

    DirectoryLineEdit edit("/tmp/data");
    QCOMPARE(edit.text(), QStringLiteral("/tmp/data"));
    QCOMPARE(edit.placeholderText(), QStringLiteral("Select a directory"));
    QVERIFY(edit.open != nullptr);
    QVERIFY(edit.actions().contains(edit.open));
    QVERIFY(sameIcon(edit.open->icon(), IconFont::icon("mdi6.folder", QColor("#224466"))));

    palette.setColor(QPalette::ButtonText, QColor("#ddeeff"));
    QApplication::setPalette(palette);
    // A new palette alone does not recolour the icon. It keeps the old colour until updateTheme is
    // called, so the owner has to make that call after a theme change.
    QCOMPARE(glyphColour(edit.open->icon()), QColor("#224466"));
    edit.updateTheme();
    QVERIFY(sameIcon(edit.open->icon(), IconFont::icon("mdi6.folder", QColor("#ddeeff"))));

    // The owner decides what the button does; the field itself opens nothing.
    QSignalSpy triggered(edit.open, &QAction::triggered);
    edit.open->trigger();
    QCOMPARE(triggered.count(), 1);
    QVERIFY(QApplication::activeModalWidget() == nullptr);
    QVERIFY(DirectoryLineEdit().text().isEmpty());
}

// updateItems replaces the whole list and then adds a fixed tail of a separator, "Custom" and "+
// Add new". Three items therefore give 3 + 3 = 6 entries, with the separator at index 3. An item
// that is itself a list supplies only its first element, so the 3 beside "c" does not appear.
void TestSettingsFields::editableComboBox() {
    EditableComboBox box;
    box.updateItems({"a", "b", QVariantList{"c", 3}});
    QCOMPARE(box.count(), 6);
    QCOMPARE(entries(box), (QStringList{"a", "b", "c", "", "Custom", "+ Add new"}));
    QVERIFY(isSeparator(box, 3));
    QVERIFY(!isSeparator(box, 2));

    // Numbers become text; a string list contributes its first element; the old entries go.
    box.updateItems({7, QStringList{"first", "second"}, 2.5});
    QCOMPARE(entries(box), (QStringList{"7", "first", "2.5", "", "Custom", "+ Add new"}));

    // Without items only the tail remains, and the separator moves to index 0.
    box.updateItems({});
    QCOMPARE(entries(box), (QStringList{"", "Custom", "+ Add new"}));
    QVERIFY(isSeparator(box, 0));
}

void TestSettingsFields::editableComboBoxRefusesAnEmptyItemList() {
    EditableComboBox box;
    box.updateItems({"kept"});
    // An empty list has no first element to show. The good "x" comes before it, so the old entries
    // survive only if all items are checked before the box is changed.
    QVERIFY_THROWS_EXCEPTION(IndexError, box.updateItems({"x", QVariantList{}}));
    QCOMPARE(entries(box), (QStringList{"kept", "", "Custom", "+ Add new"}));
}

void TestSettingsFields::osrComboBox() {
    OSRComboBox box;
    QCOMPARE(entries(box),
             (QStringList{"128", "256", "512", "1024", "2048", "4096", "8192", "16384", "32768"}));
    // The entries double from 128, so index 5 is 128 * 32 = 4096.
    QCOMPARE(box.currentIndex(), 5);
    QCOMPARE(box.currentText(), QStringLiteral("4096"));
}

// The two versions differ only at index 1, 200 mA against 150 mA. Number and order of the entries
// stay the same, so an index means the same position in both.
void TestSettingsFields::rangeComboBox() {
    const QString mu(QChar(0x03BC));
    RangeComboBox box;
    const QStringList newer{"Autorange",        "200 mA",          "20 mA",
                            "2000 " + mu + "A", "200 " + mu + "A", "20 " + mu + "A"};
    QCOMPARE(entries(box), newer);
    box.setOldVersionRanges();
    QStringList older = newer;
    older[1] = "150 mA";
    QCOMPARE(entries(box), older);
    box.setNewVersionRanges();
    QCOMPARE(entries(box), newer);
    QVERIFY(!box.itemText(3).contains(QChar(0x00B5)));  // not the micro sign
}

QTEST_MAIN(TestSettingsFields)
#include "tst_settings_fields.moc"
