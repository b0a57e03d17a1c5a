/*
 * Pins down the exact bytes that the save and append functions write for CSV and tab-separated
 * files, and what stays on disk when they fail. The formatting tests save a small table into a
 * fresh temporary folder and compare the whole file with a literal. The failure tests provoke a
 * bad extension, text that has no UTF-8 form, a missing folder or a file size limit, then check
 * the error and the files left behind. Saving is expected to replace a file completely or leave it
 * alone, and a failed append to restore the earlier content.
 */
#include "Foundation/ErrorKinds.h"
#include "HalvexFileFunctions/delimited_files.h"
#include "file_test_support.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/resource.h>
#include <csignal>
#include <optional>

// Lets a DataTable travel through addColumn and QFETCH, which store test data by meta type.
Q_DECLARE_METATYPE(DataTable)

namespace {

// Row ending expected in tab-separated files, which follows the platform. CSV rows end in \r\n
// everywhere, so those literals spell it out.
QByteArray nl() {
#ifdef Q_OS_WIN
    return QByteArrayLiteral("\r\n");
#else
    return QByteArrayLiteral("\n");
#endif
}

// Multiples of 0.1 are often inexact in binary, so many print with up to 17 digits (row 3 is
// 0.30000000000000004). This makes the rows long enough to pass the size limits below.
DataTable bigTable(int rows) {
    DataTable table;
    for (int i = 0; i < rows; ++i)
        table.append({i * 0.1, 25.0 + i % 7});
    return table;
}

// Half of a surrogate pair, which has no valid UTF-8 encoding.
const QString LONE_SURROGATE = QString(QChar(0xD800));

}  // namespace

class TestDelimitedFiles : public QObject {
    Q_OBJECT

  private slots:
    void init();
    void rowsToBytes_data();
    void rowsToBytes();
    void saveToCsv_data();
    void saveToCsv();
    void plotDataFile();
    void invalidExtension_data();
    void invalidExtension();
    void extensionInAnyCase_data();
    void extensionInAnyCase();
    void appends();
    void appendColumnsOfUnequalLength();
    void unencodableTextWritesNothing();
    void failedSaveKeepsOldFile_data();
    void failedSaveKeepsOldFile();
    void failedAppendCutsBack();
    void failedAppendToNewFileLeavesNone();
    void missingFolderIsAnOsError();
    void deprecatedAliasesWarnAndForward();

  private:
    QString path(const QString &name) const { return m_dir->path() + QLatin1Char('/') + name; }
    // Replaced by init() before each test function and data row; replacing it deletes the previous
    // folder, so no case sees another's files.
    std::optional<QTemporaryDir> m_dir;
};

void TestDelimitedFiles::init() {
    m_dir.emplace();
    QVERIFY(m_dir->isValid());
}

void TestDelimitedFiles::rowsToBytes_data() {
    QTest::addColumn<DataTable>("rows");
    QTest::addColumn<QByteArray>("csv");
    QTest::addColumn<QByteArray>("txt");

    // Doubles keep a decimal point (25.0) or use an exponent (1e-05), and negative zero keeps its
    // sign. The integer 5 is written without ".0", so the stored type decides the form.
    QTest::newRow("numbers") << DataTable{{25.0, 0.00001, 12.5}, {-0.0, 1e16, qint64(5)}}
                             << QByteArray("25.0,1e-05,12.5\r\n-0.0,1e+16,5\r\n")
                             << QByteArray("25.0\t1e-05\t12.5") + nl() + "-0.0\t1e+16\t5" + nl();
    // In CSV a comma, quote, line feed or carriage return causes quoting, and inner quotes are
    // doubled; a tab does not. The text format writes fields as they are, so a line break inside a
    // field also breaks the row there.
    QTest::newRow("quoting")
        << DataTable{{QString("a,b"), QString("say \"hi\""), QString("plain")},
                     {QString("line\nbreak"), QString("cr\rhere"), QString("tab\there")}}
        << QByteArray("\"a,b\",\"say \"\"hi\"\"\",plain\r\n\"line\nbreak\",\"cr\rhere\",tab\there\r\n")
        << QByteArray("a,b\tsay \"hi\"\tplain") + nl() + "line\nbreak\tcr\rhere\ttab\there" + nl();
    // An empty string and an absent value look the same in the file. With other fields in the row,
    // neither is quoted.
    QTest::newRow("empty fields") << DataTable{{QString(), DataValue(), QString("x")}}
                                  << QByteArray(",,x\r\n") << QByteArray("\t\tx") + nl();
    // A lone empty field is quoted so that readers keep the row.
    QTest::newRow("lone empty text") << DataTable{{QString()}} << QByteArray("\"\"\r\n") << nl();
    QTest::newRow("lone absent value") << DataTable{{DataValue()}} << QByteArray("\"\"\r\n") << nl();
    // Padded to the longest row, an empty row becomes a lone empty field.
    QTest::newRow("empty row") << DataTable{{1.5}, {}, {2.5}} << QByteArray("1.5\r\n\"\"\r\n2.5\r\n")
                               << QByteArray("1.5") + nl() + nl() + "2.5" + nl();
    // The file must still be created: for a missing one readAll() returns "<missing>", which would
    // not equal the empty array.
    QTest::newRow("no rows") << DataTable{} << QByteArray() << QByteArray();
    // The literal is split after \xB0 because a hex escape takes in every hex digit that follows,
    // and the C of "°C" is one.
    QTest::newRow("degree sign in UTF-8") << DataTable{{QString("Temperature (°C)")}}
                                          << QByteArray(
                                                 "Temperature (\xC2\xB0"
                                                 "C)\r\n")
                                          << QByteArray(
                                                 "Temperature (\xC2\xB0"
                                                 "C)") +
                                                 nl();
}

void TestDelimitedFiles::rowsToBytes() {
    QFETCH(DataTable, rows);
    QFETCH(QByteArray, csv);
    QFETCH(QByteArray, txt);
    save_to_file(rows, path("run.csv"));
    QCOMPARE(readAll(path("run.csv")), csv);
    save_to_file(rows, path("run.txt"));
    QCOMPARE(readAll(path("run.txt")), txt);
}

void TestDelimitedFiles::saveToCsv_data() {
    QTest::addColumn<DataTable>("lists");
    QTest::addColumn<bool>("columnFormat");
    QTest::addColumn<bool>("withHeaders");
    QTest::addColumn<QByteArray>("expected");

    // Each inner list is a column, so the lists are transposed: the rows are 1.0,4.0 then 2.0,5.0,
    // and the shorter column leaves an empty field after 3.0.
    QTest::newRow("columns of 3 and 2") << DataTable{{1.0, 2.0, 3.0}, {4.0, 5.0}} << true << false
                                        << QByteArray("1.0,4.0\r\n2.0,5.0\r\n3.0,\r\n");
    // Here the inner lists are rows; {4.0} gets two empty fields to reach the width of three.
    QTest::newRow("rows padded to the longest")
        << DataTable{{1.0, 2.0, 3.0}, {4.0}} << false << false << QByteArray("1.0,2.0,3.0\r\n4.0,,\r\n");
    // The second header contains a comma, so headers go through the same quoting as data.
    QTest::newRow("headers first") << DataTable{{0.0, 1.0}, {20.0, 21.5}} << true << true
                                   << QByteArray(
                                          "Time (s),\"Temperature, \xC2\xB0"
                                          "C\"\r\n0.0,20.0\r\n1.0,21.5\r\n");
    QTest::newRow("headers only") << DataTable{} << true << true
                                  << QByteArray(
                                         "Time (s),\"Temperature, \xC2\xB0"
                                         "C\"\r\n");
    // Transposing leaves one row with one empty field, which needs the same quotes as a lone empty
    // field in save_to_file.
    QTest::newRow("single column of one empty text")
        << DataTable{{QString()}} << true << false << QByteArray("\"\"\r\n");
}

void TestDelimitedFiles::saveToCsv() {
    QFETCH(DataTable, lists);
    QFETCH(bool, columnFormat);
    QFETCH(bool, withHeaders);
    QFETCH(QByteArray, expected);
    // Without headers the argument is nullopt rather than an empty list, so no header row is
    // expected.
    const auto headers =
        withHeaders ? std::optional<QStringList>({"Time (s)", "Temperature, °C"}) : std::nullopt;
    save_to_csv(lists, path("out.csv"), headers, columnFormat);
    QCOMPARE(readAll(path("out.csv")), expected);
}

void TestDelimitedFiles::plotDataFile() {
    const DataTable rows{{QString("Time (s)"), QString("Temperature (°C)")}, {3e-06, 25.0}, {0.5, 25.25}};
    save_to_file(rows, path("run.csv"));
    QCOMPARE(readAll(path("run.csv")), QByteArray("Time (s),Temperature (\xC2\xB0"
                                                  "C)\r\n3e-06,25.0\r\n0.5,25.25\r\n"));
    // Saving again replaces, never appends.
    save_to_file(rows.mid(0, 1), path("run.csv"));
    // The second table is shorter than the first, so any bytes left over from the earlier save
    // would show up here.
    QCOMPARE(readAll(path("run.csv")), QByteArray("Time (s),Temperature (\xC2\xB0"
                                                  "C)\r\n"));
}

// The message holds the extension with its dot, then a full stop. With an empty extension only the
// full stop is left, as for "run", ".csv" and "run.csv.".
void TestDelimitedFiles::invalidExtension_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("message");
    QTest::newRow("dat") << "run.dat"
                         << "Invalid file type: .dat.";
    QTest::newRow("none") << "run"
                          << "Invalid file type: .";
    QTest::newRow("only a dot name") << ".csv"
                                     << "Invalid file type: .";
    QTest::newRow("trailing dot") << "run.csv."
                                  << "Invalid file type: .";
}

void TestDelimitedFiles::invalidExtension() {
    QFETCH(QString, name);
    QFETCH(QString, message);
    const DataTable rows{{1.0}};
    // Both functions must reject the name before creating anything; the folder is checked for
    // emptiness after the loop.
    for (const bool append : {false, true}) {
        try {
            append ? append_to_file(rows, path(name)) : save_to_file(rows, path(name));
            QFAIL("no error");
        } catch (const InvalidArgumentError &error) {
            QCOMPARE(error.message(), message);
        }
    }
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden), QStringList());
}

void TestDelimitedFiles::extensionInAnyCase_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("capital CSV") << "RUN.CSV" << QByteArray("1.0,2.0\r\n");
    QTest::newRow("mixed Csv") << "run.Csv" << QByteArray("1.0,2.0\r\n");
    QTest::newRow("capital TXT") << "RUN.TXT" << QByteArray("1.0\t2.0") + nl();
    QTest::newRow("tsv") << "run.tsv" << QByteArray("1.0\t2.0") + nl();
    QTest::newRow("capital TSV") << "RUN.TSV" << QByteArray("1.0\t2.0") + nl();
}

void TestDelimitedFiles::extensionInAnyCase() {
    QFETCH(QString, name);
    QFETCH(QByteArray, expected);
    save_to_file({{1.0, 2.0}}, path(name));
    QCOMPARE(readAll(path(name)), expected);
    // Appending has to recognise the extension in the same way and pick the same separator, so the
    // file becomes the expected row twice.
    append_to_file({{1.0, 2.0}}, path(name));
    QCOMPARE(readAll(path(name)), expected + expected);
}

void TestDelimitedFiles::appends() {
    append_to_file({{1.0, 2.0}}, path("a.csv"));  // creates
    append_to_file({{3.0, QString("x,y")}}, path("a.csv"));
    // Columns by default: {4.0, 5.0} and {6.0, 7.0} become the rows 4.0,6.0 and 5.0,7.0.
    append_to_csv({{4.0, 5.0}, {6.0, 7.0}}, path("a.csv"));     // columns
    // Unlike save_to_csv, appending rows does not fill them to equal width, so 8.0 stays a row of
    // one field.
    append_to_csv({{8.0}, {9.0, 10.0}}, path("a.csv"), false);  // rows, not padded
    QCOMPARE(readAll(path("a.csv")),
             QByteArray("1.0,2.0\r\n3.0,\"x,y\"\r\n4.0,6.0\r\n5.0,7.0\r\n8.0\r\n9.0,10.0\r\n"));

    append_to_file({{1.0, 2.0}}, path("a.txt"));
    // An empty row becomes a blank line in the text format.
    append_to_file({{3.0}, {}}, path("a.txt"));
    QCOMPARE(readAll(path("a.txt")), QByteArray("1.0\t2.0") + nl() + "3.0" + nl() + nl());
}

void TestDelimitedFiles::appendColumnsOfUnequalLength() {
    writeBytes(path("a.csv"), "old\r\n");
    // save_to_csv pads a short column, but append_to_csv refuses it, and does so before the file
    // is touched.
    QVERIFY_THROWS_EXCEPTION(InvalidArgumentError, append_to_csv({{1.0, 2.0}, {3.0}}, path("a.csv")));
    QCOMPARE(readAll(path("a.csv")), QByteArray("old\r\n"));
    append_to_csv({}, path("a.csv"));  // no columns: nothing to add
    QCOMPARE(readAll(path("a.csv")), QByteArray("old\r\n"));
}

void TestDelimitedFiles::unencodableTextWritesNothing() {
    writeBytes(path("old.csv"), "old\r\n");
    // The first row is valid and the second is not, so a writer that wrote rows before encoding
    // them all would leave a partial file.
    const DataTable rows{{1.0}, {QString("bad ") + LONE_SURROGATE}};
    for (const QString &name : {QString("old.csv"), QString("new.csv"), QString("new.txt")}) {
        try {
            save_to_file(rows, path(name));
            QFAIL("no error");
        } catch (const UnicodeEncodeError &error) {
            QVERIFY2(error.message().contains(QStringLiteral("U+D800")), qPrintable(error.message()));
        }
    }
    QVERIFY_THROWS_EXCEPTION(UnicodeEncodeError, append_to_file(rows, path("old.csv")));
    // Headers are held to the same rule as data, even when the rows themselves are fine.
    QVERIFY_THROWS_EXCEPTION(UnicodeEncodeError,
                             save_to_csv({{1.0}}, path("old.csv"), QStringList{LONE_SURROGATE}));
    QCOMPARE(readAll(path("old.csv")), QByteArray("old\r\n"));
    // Neither new.csv nor new.txt may exist, not even empty or under a temporary name.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden), QStringList{"old.csv"});
}

void TestDelimitedFiles::failedSaveKeepsOldFile_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("limit");
    // Small files sit in the file's write buffer until the commit, whose flush is what fails.
    for (const QString &name : {QStringLiteral("data.csv"), QStringLiteral("data.txt")}) {
        // The three cases differ in how much is written before the limit is met. Each table must
        // come out larger than its limit, or the save would succeed; the last check of the test
        // confirms that.
        QTest::newRow(qPrintable(name + QStringLiteral(", many chunks"))) << name << 20000 << 16 * 1024;
        QTest::newRow(qPrintable(name + QStringLiteral(", within the write buffer"))) << name << 355 << 4096;
        QTest::newRow(qPrintable(name + QStringLiteral(", last block cut"))) << name << 700 << 8 * 1024;
    }
}

void TestDelimitedFiles::failedSaveKeepsOldFile() {
    QFETCH(QString, name);
    QFETCH(int, rows);
    QFETCH(int, limit);
    const QByteArray old = "Time (s),Temperature\r\n0.0,21.0\r\n";
    writeBytes(path(name), old);
    const DataTable table = bigTable(rows);
    try {
        // Declared inside the try block so that unwinding restores the old limit before the
        // handler runs, and so that the later save is not limited.
        const FileSizeLimit sizeLimit{rlim_t(limit)};
        save_to_file(table, path(name));
        QFAIL("the write should have failed");
    } catch (const OSError &error) {
        QVERIFY2(error.message().contains(path(name)), qPrintable(error.message()));
        // Part of the system's "File too large" text for a write past the limit, which shows that
        // the cause reaches the caller along with the path.
        QVERIFY2(error.message().contains(QStringLiteral("large")), qPrintable(error.message()));
    }
    QCOMPARE(readAll(path(name)), old);
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden), QStringList{name});
    // And without the limit the same save goes through.
    save_to_file(table, path(name));
    QVERIFY(readAll(path(name)).size() > limit);
}

void TestDelimitedFiles::failedAppendCutsBack() {
    const QByteArray old = "0.0,21.0\r\n";
    writeBytes(path("data.csv"), old);
    {
        // The old content is 10 bytes, so part of the 5000 new rows fits under 8 KiB before
        // writing fails. That part has to be removed again, leaving the 10 bytes.
        const FileSizeLimit limit(8 * 1024);
        QVERIFY_THROWS_EXCEPTION(OSError, append_to_file(bigTable(5000), path("data.csv")));
    }
    QCOMPARE(readAll(path("data.csv")), old);
}

void TestDelimitedFiles::failedAppendToNewFileLeavesNone() {
    {
        const FileSizeLimit limit(8 * 1024);
        QVERIFY_THROWS_EXCEPTION(OSError, append_to_file(bigTable(5000), path("new.txt")));
    }
    // With no earlier content to return to, the file that the append created must be gone, rather
    // than left empty or cut short.
    QVERIFY(!QFile::exists(path("new.txt")));
}

void TestDelimitedFiles::missingFolderIsAnOsError() {
    // The folder is not created on demand. Saving and appending both report an OSError, and for
    // saving the message must contain the full path.
    for (const QString &name : {QString("missing/run.csv"), QString("missing/run.txt")}) {
        try {
            save_to_file({{1.0}}, path(name));
            QFAIL("no error");
        } catch (const OSError &error) {
            QVERIFY2(error.message().contains(path(name)), qPrintable(error.message()));
        }
        QVERIFY_THROWS_EXCEPTION(OSError, append_to_file({{1.0}}, path(name)));
    }
}

void TestDelimitedFiles::deprecatedAliasesWarnAndForward() {
    // The calls below are deprecated on purpose; without this the build would warn about them.
    QT_WARNING_PUSH
    QT_WARNING_DISABLE_DEPRECATED
    QTest::ignoreMessage(QtWarningMsg, "saveToFile is deprecated, please use save_to_file instead.");
    // The expected warning has to be registered before the call. Qt Test also fails the test if
    // the message never arrives, so each alias is shown to warn.
    saveToFile({{1.0}}, path("a.txt"));
    QTest::ignoreMessage(QtWarningMsg, "appendToFile is deprecated, please use append_to_file instead.");
    appendToFile({{2.0}}, path("a.txt"));
    QCOMPARE(readAll(path("a.txt")), QByteArray("1.0") + nl() + "2.0" + nl());
    // The call needs the leading :: because inside this class the plain name saveToCsv finds the
    // test slot. The default column format is forwarded too: one list of two values becomes two
    // rows.
    QTest::ignoreMessage(QtWarningMsg, "saveToCsv is deprecated, please use save_to_csv instead.");
    ::saveToCsv({{1.0, 2.0}}, path("a.csv"));
    QTest::ignoreMessage(QtWarningMsg, "appendToCsv is deprecated, please use append_to_csv instead.");
    appendToCsv({{3.0}}, path("a.csv"));
    QCOMPARE(readAll(path("a.csv")), QByteArray("1.0\r\n2.0\r\n3.0\r\n"));
    QT_WARNING_POP
}

QTEST_GUILESS_MAIN(TestDelimitedFiles)
#include "tst_delimited_files.moc"
