/*
 * Tests the reading and writing of setpoint programs as JSON, both in memory through toJson() and
 * fromJson() and on disk through save() and load(), along with the reader for decimal numbers. A
 * program is a list of time and temperature pairs, kept in the order given. The kind of exception
 * matters to callers and is checked throughout: InvalidArgumentError for a program that cannot be
 * written, ValueError for content that cannot be read, OSError for trouble with the file system.
 * Tests that touch the disk work in a temporary folder of their own.
 */
#include "models/SetpointProgramFile.h"

#include "Foundation/DecimalNumber.h"
#include "Foundation/ErrorKinds.h"

#include <QFile>
#include <QFileDevice>
#include <QTemporaryDir>
#include <QTest>

using Program = SetpointProgramFile::Program;
// Needed for Program to be a column type in the rows of accepted_data().
Q_DECLARE_METATYPE(Program)

class TestSetpointProgramFile : public QObject {
    Q_OBJECT

  private slots:
    void exactBytesOfAKnownProgram();
    void numbersInShortestForm_data();
    void numbersInShortestForm();
    void refusesToWriteEmptyOrNonFinite();
    void roundTripThroughAFile();
    void accepted_data();
    void accepted();
    void refused_data();
    void refused();
    void badValueIsQuotedBriefly_data();
    void badValueIsQuotedBriefly();
    void parseFailureNamesThePointAndQuotesLittle_data();
    void parseFailureNamesThePointAndQuotesLittle();
    void sizeAndPointLimits();
    void failedSaveKeepsOldFile();
    void unreadableFileIsAnOSError();
    void decimalReader_data();
    void decimalReader();
};

void TestSetpointProgramFile::exactBytesOfAKnownProgram() {
    // A whole number, a fraction and a negative value, to pin the format: time before temperature,
    // two spaces a level, ".0" kept on whole numbers and no newline at the end.
    const Program program{{0.0, 25.0}, {60.0, 37.5}, {3600.5, -10.0}};
    const QByteArray expected =
        "[\n"
        "  {\n"
        "    \"time\": 0.0,\n"
        "    \"temperature\": 25.0\n"
        "  },\n"
        "  {\n"
        "    \"time\": 60.0,\n"
        "    \"temperature\": 37.5\n"
        "  },\n"
        "  {\n"
        "    \"time\": 3600.5,\n"
        "    \"temperature\": -10.0\n"
        "  }\n"
        "]";
    QCOMPARE(SetpointProgramFile::toJson(program), expected);

    QTemporaryDir dir;
    const QString path = dir.filePath("program.json");
    SetpointProgramFile::save(program, path);
    QFile file(path);
    // Opened without the Text flag, so no line ending is translated and the comparison sees the
    // bytes on disk.
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), expected);
}

void TestSetpointProgramFile::numbersInShortestForm_data() {
    QTest::addColumn<double>("value");
    QTest::addColumn<QByteArray>("text");
    // The ".0" stays, so a whole number is still written as a decimal.
    QTest::newRow("whole") << 86400.0 << QByteArray("86400.0");
    QTest::newRow("tenth") << 0.1 << QByteArray("0.1");
    QTest::newRow("tiny") << 1e-05 << QByteArray("1e-05");
    // Sixteen digits are enough here to read the same double back; a longer form would be refused
    // by the test.
    QTest::newRow("third") << 1.0 / 3.0 << QByteArray("0.3333333333333333");
}

void TestSetpointProgramFile::numbersInShortestForm() {
    QFETCH(double, value);
    QFETCH(QByteArray, text);
    const QByteArray json = SetpointProgramFile::toJson({{value, value}});
    // The text is matched from the member name to the end of the line, so surplus digits after the
    // number would fail too.
    QVERIFY2(json.contains("\"time\": " + text + ",\n"), json.constData());
    QCOMPARE(SetpointProgramFile::fromJson(json).front().first, value);
}

void TestSetpointProgramFile::refusesToWriteEmptyOrNonFinite() {
    // Writing is stricter than reading: an empty program is refused here, while fromJson() accepts
    // "[]".
    QVERIFY_THROWS_EXCEPTION(InvalidArgumentError, SetpointProgramFile::toJson({}));
    QVERIFY_THROWS_EXCEPTION(InvalidArgumentError,
                             SetpointProgramFile::toJson({{0.0, std::numeric_limits<double>::quiet_NaN()}}));
    QTemporaryDir dir;
    const QString path = dir.filePath("empty.json");
    QVERIFY_THROWS_EXCEPTION(InvalidArgumentError, SetpointProgramFile::save({}, path));
    // A refused save must not leave an empty or partial file behind.
    QVERIFY(!QFile::exists(path));
}

void TestSetpointProgramFile::roundTripThroughAFile() {
    QTemporaryDir dir;
    const QString path = dir.filePath("p.json");
    Program program;
    // Steps that give values without a short binary form, from 0 s and -20 °C up to about 86,227.7
    // s and 109.74 °C at i = 499.
    for (int i = 0; i < 500; ++i)
        program.emplace_back(i * 172.8 + 0.001 * i, -20.0 + i * 0.26);
    SetpointProgramFile::save(program, path);
    // Compares the pairs with ==, without the tolerance QCOMPARE grants to bare doubles, so one
    // changed bit in a number fails.
    QCOMPARE(SetpointProgramFile::load(path), program);
}

void TestSetpointProgramFile::accepted_data() {
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<Program>("program");
    QTest::newRow("empty array") << QByteArray("[]") << Program{};
    QTest::newRow("integers") << QByteArray(R"([{"time": 0, "temperature": 25}])") << Program{{0.0, 25.0}};
    QTest::newRow("extra member ignored")
        << QByteArray(R"([{"time": 5, "note": "x", "temperature": 30.5, "colour": [1]}])")
        << Program{{5.0, 30.5}};
    // A string counts as a number if the whole of it is a decimal number; refused_data() has the
    // strings that do not.
    QTest::newRow("string holding a number")
        << QByteArray(R"([{"time": "10", "temperature": "25.5"}])") << Program{{10.0, 25.5}};
    QTest::newRow("string with exponent")
        << QByteArray(R"([{"time": "1e2", "temperature": "-.5"}])") << Program{{100.0, -0.5}};
    QTest::newRow("members in other order")
        << QByteArray(R"([{"temperature": 40, "time": 1}])") << Program{{1.0, 40.0}};
    // Order is the plot's business: it sorts what it is given.
    QTest::newRow("file order kept")
        << QByteArray(R"([{"time": 9, "temperature": 1}, {"time": 3, "temperature": 2}])")
        << Program{{9.0, 1.0}, {3.0, 2.0}};
    QTest::newRow("duplicate key keeps last")
        << QByteArray(R"([{"time": 1, "temperature": 20, "temperature": 30}])") << Program{{1.0, 30.0}};
    // Out-of-range values load; the plot clamps them.
    QTest::newRow("out of range") << QByteArray(R"([{"time": -5, "temperature": 500}])")
                                  << Program{{-5.0, 500.0}};
}

void TestSetpointProgramFile::accepted() {
    QFETCH(QByteArray, json);
    QFETCH(Program, program);
    QCOMPARE(SetpointProgramFile::fromJson(json), program);
}

// Rows that must end in a ValueError: text that is not JSON, JSON of the wrong shape, and members
// whose value is missing or is no finite number.
void TestSetpointProgramFile::refused_data() {
    QTest::addColumn<QByteArray>("json");
    QTest::newRow("empty file") << QByteArray("");
    QTest::newRow("not json") << QByteArray("time,temperature\n0,25\n");
    QTest::newRow("truncated") << QByteArray(R"([{"time": 0, "temperature": 25})");
    QTest::newRow("byte-order mark") << QByteArray("\xEF\xBB\xBF[]");
    // 0xC3 opens a two-byte character, but 0x28 cannot continue it. It sits in a member that would
    // otherwise be ignored, so the encoding has to hold for the whole text.
    QTest::newRow("invalid utf-8") << QByteArray("[{\"time\": 0, \"temperature\": 25, \"n\": \"\xC3\x28\"}]");
    QTest::newRow("object at top") << QByteArray(R"({"time": 0, "temperature": 25})");
    QTest::newRow("element not object") << QByteArray("[[0, 25]]");
    // The first point is complete: one good point does not excuse a bad one after it.
    QTest::newRow("lacks temperature") << QByteArray(R"([{"time": 0, "temperature": 1}, {"time": 5}])");
    QTest::newRow("lacks time") << QByteArray(R"([{"temperature": 25}])");
    QTest::newRow("boolean") << QByteArray(R"([{"time": true, "temperature": 25}])");
    QTest::newRow("null") << QByteArray(R"([{"time": 0, "temperature": null}])");
    QTest::newRow("string not number") << QByteArray(R"([{"time": 0, "temperature": "warm"}])");
    QTest::newRow("string with blank") << QByteArray(R"([{"time": 0, "temperature": " 25"}])");
    QTest::newRow("string comma decimal") << QByteArray(R"([{"time": 0, "temperature": "25,5"}])");
    QTest::newRow("string nan") << QByteArray(R"([{"time": 0, "temperature": "nan"}])");
    QTest::newRow("string inf") << QByteArray(R"([{"time": "inf", "temperature": 1}])");
    // Beyond the largest double, about 1.8e308. It must be refused, not turned into infinity; the
    // next row asks the same of a bare number.
    QTest::newRow("string overflow") << QByteArray(R"([{"time": 0, "temperature": "1e999"}])");
    QTest::newRow("number overflow") << QByteArray(R"([{"time": 0, "temperature": 1e999}])");
    QTest::newRow("NaN literal") << QByteArray(R"([{"time": 0, "temperature": NaN}])");
    QTest::newRow("Infinity literal") << QByteArray(R"([{"time": 0, "temperature": -Infinity}])");
    // The parser alone would stop at the NUL and accept what came before it.
    QTest::newRow("NUL after an empty program") << QByteArray("[]\0", 3);
    // 32 bytes of program, the NUL, 7 of garbage and the literal's own closing NUL make 41.
    QTest::newRow("NUL and garbage after a program")
        << QByteArray("[{\"time\": 0, \"temperature\": 25}]\0garbage", 41);
}

void TestSetpointProgramFile::refused() {
    QFETCH(QByteArray, json);
    QVERIFY_THROWS_EXCEPTION(ValueError, SetpointProgramFile::fromJson(json));
}

// A bad value is quoted as compact JSON, cut to at most 64 bytes with "..." after the cut. The
// rows also check that a huge or deeply nested value is handled without flooding the message.
void TestSetpointProgramFile::badValueIsQuotedBriefly_data() {
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<QString>("message");
    constexpr int DEPTH = 100000;
    QTest::newRow("nested 100000 deep")
        << QByteArray(DEPTH, '[') + QByteArray(DEPTH, ']') << "(array): " + QString(64, '[') + "...";
    // The opening quote mark counts towards the 64, which leaves room for 63 of the letters.
    QTest::newRow("long string") << "\"" + QByteArray(1 << 20, 'x') + "\""
                                 << "(string): \"" + QString(63, 'x') + "...";
    // The part before the letters takes 24 characters once the blanks are dropped, so 40 of the
    // 100 letters fit.
    QTest::newRow("wide object") << "{\"a\": [1, true, null], \"b\": \"" + QByteArray(100, 'y') + "\"}"
                                 << R"((object): {"a":[1,true,null],"b":")" + QString(40, 'y') + "...";
    // The degree sign takes two bytes. The quote mark and 31 signs make 63 bytes; a 32nd would
    // make 65, so the cut falls before it.
    QTest::newRow("multi-byte characters are not split")
        << QByteArray("\"") + QByteArray("\xC2\xB0").repeated(40) + "\""
        << "(string): \"" + QString(31, QChar(0xB0)) + "...";
    // Fits within the limit, so no dots follow, but the blank after the comma is still dropped.
    QTest::newRow("short value whole") << QByteArray("[1, 2]") << "(array): [1,2]";
}

void TestSetpointProgramFile::badValueIsQuotedBriefly() {
    QFETCH(QByteArray, value);
    QFETCH(QString, message);
    QTemporaryDir dir;
    const QString path = dir.filePath("bad.json");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(R"([{"temperature": 25, "time": )" + value + "}]");
    // Closing writes out what QFile still buffers, so that load() sees the whole file.
    file.close();
    try {
        SetpointProgramFile::load(path);
        QFAIL("accepted");
    } catch (const ValueError &error) {
        QCOMPARE(error.message(), "Point 1: \"time\" is not a number " + message);
    }
}

// What the parser itself says can quote megabytes of the file, and never says which point it was in.
void TestSetpointProgramFile::parseFailureNamesThePointAndQuotesLittle_data() {
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("start");   // the message starts with it
    QTest::addColumn<QString>("quoted");  // and quotes this much of the file

    // A complete first point and its comma, 32 bytes in all, so what follows belongs to point 2
    // and starts at column 33.
    const QByteArray first = R"([{"time": 0, "temperature": 25},)";
    QTest::newRow("number overflow") << first + R"({"time": 1e400, "temperature": 30}])"
                                     << R"(Point 2: "time" holds a number too large)"
                                     << R"('[{"time": 0, "temperature": 25},{"time": 1e400')";
    // The column is that of the last digit: 32 + 28 bytes before the number + 1,048,577 digits =
    // 1,048,637. The quote keeps the last 64 characters.
    QTest::newRow("overflow of a megabyte of digits")
        << first + "{\"temperature\": 30, \"time\": 9" + QByteArray(1 << 20, '9') + "}]"
        << R"(Point 2: "time" holds a number too large)"
        << "'..." + QString(64, '9') + "' (line 1, column 1048637).";
    // JSON allows no raw tab inside a string, so reading stops at the first one, in column 32 + 28
    // + 1 = 61, however many follow.
    QTest::newRow("two megabytes of tabs in a string")
        << first + "{\"time\": 5, \"temperature\": \"" + QByteArray(2 << 20, '\t') + "\"}]"
        << R"(Point 2: "temperature": not valid JSON at line 1, column 61 ()"
        << R"(after '[{"time": 0, "temperature": 25},{"time": 5, "temperature": "\t'.)";
    // Between values tabs are plain white space, so the error is the x, in column 32 + 2,097,152 +
    // 1 = 2,097,185. The limit of 64 counts characters before escaping: 63 tabs and the x.
    QTest::newRow("two megabytes of tabs, then garbage")
        << first + QByteArray(2 << 20, '\t') + "x]"
        << "Point 2: not valid JSON at line 1, column 2097185 ("
        << "after '..." + QStringLiteral("\\t").repeated(63) + "x'.";
    // Both member names are given, outer one first. The error is at the brace in column 68, where
    // "true" still lacks its last letter.
    QTest::newRow("member of repeat")
        << QByteArray(R"([{"time": 0, "temperature": 25, "repeat": {"until": 2, "count": tru}}])")
        << R"(Point 1: "repeat" "count": not valid JSON at line 1, column 68 ()"
        << R"("count": tru}')";
    // Columns start again on a new line. After two blanks the n could still begin "null"; the o in
    // column 4 cannot follow it.
    QTest::newRow("second line, in the first point")
        << QByteArray("[\n  nonsense]") << "Point 1: not valid JSON at line 2, column 4 ("
        << "after '[\\n  no'.";
    // The text ends after the comma, before a second point has begun, so the message names no
    // point.
    QTest::newRow("cut short") << first << "Not valid JSON at line 1, column 32 ("
                               << "unexpected end of input";
}

void TestSetpointProgramFile::parseFailureNamesThePointAndQuotesLittle() {
    QFETCH(QByteArray, json);
    QFETCH(QString, start);
    QFETCH(QString, quoted);
    try {
        SetpointProgramFile::fromJson(json);
        QFAIL("accepted");
    } catch (const ValueError &error) {
        const QString message = error.message();
        QVERIFY2(message.startsWith(start), qPrintable(message));
        QVERIFY2(message.contains(quoted), qPrintable(message));
        // Some inputs are over a megabyte, so this bound shows that the message does not grow with
        // the file.
        QVERIFY2(message.size() < 400, qPrintable(QString::number(message.size())));
    }
}

void TestSetpointProgramFile::sizeAndPointLimits() {
    QByteArray many("[");
    // The <= makes one point more than the limit allows.
    for (std::size_t i = 0; i <= SetpointProgramFile::MAX_POINTS; ++i)
        many += i == 0 ? "{\"time\":1,\"temperature\":2}" : ",{\"time\":1,\"temperature\":2}";
    many += "]";
    QVERIFY_THROWS_EXCEPTION(ValueError, SetpointProgramFile::fromJson(many));
    // One point fewer is a program.
    many.replace(1, qsizetype(strlen("{\"time\":1,\"temperature\":2},")), "");
    QCOMPARE(SetpointProgramFile::fromJson(many).size(), SetpointProgramFile::MAX_POINTS);

    QTemporaryDir dir;
    const QString path = dir.filePath("big.json");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // Brackets around MAX_FILE_BYTES blanks: two bytes over the limit, yet valid JSON for an empty
    // program, so nothing but the size can be the reason for refusal.
    QByteArray big("[");
    big += QByteArray(SetpointProgramFile::MAX_FILE_BYTES, ' ');
    big += "]";
    file.write(big);
    file.close();
    QVERIFY_THROWS_EXCEPTION(ValueError, SetpointProgramFile::load(path));
}

void TestSetpointProgramFile::failedSaveKeepsOldFile() {
    QTemporaryDir dir;
    const QString path = dir.filePath("keep.json");
    SetpointProgramFile::save({{0.0, 20.0}}, path);
    const QByteArray before = SetpointProgramFile::toJson({{0.0, 20.0}});
    // A folder the user cannot write into: the temporary file cannot be made.
    QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    // Some users, such as root, can write into a read-only folder. The save would then succeed and
    // the test would prove nothing, so it is skipped.
    if (QFile probe(dir.filePath("probe")); probe.open(QIODevice::WriteOnly))
        QSKIP("running with permissions that ignore a read-only folder");
    QVERIFY_THROWS_EXCEPTION(OSError, SetpointProgramFile::save({{1.0, 99.0}}, path));
    // Write permission has to come back before the end, or QTemporaryDir could not delete its
    // contents.
    QFile::setPermissions(dir.path(),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), before);
    QVERIFY_THROWS_EXCEPTION(OSError,
                             SetpointProgramFile::save({{1.0, 99.0}}, dir.filePath("no/such/dir.json")));
}

void TestSetpointProgramFile::unreadableFileIsAnOSError() {
    QTemporaryDir dir;
    QVERIFY_THROWS_EXCEPTION(OSError, SetpointProgramFile::load(dir.filePath("missing.json")));
    // A folder in place of a file counts as a failure to read, not as bad content.
    QVERIFY_THROWS_EXCEPTION(OSError, SetpointProgramFile::load(dir.path()));
}

// The form accepted is an optional sign, digits on at least one side of the point and an optional
// exponent. In the rows marked false the last number is a filler that is not compared.
void TestSetpointProgramFile::decimalReader_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<double>("value");
    QTest::newRow("integer") << "25" << true << 25.0;
    QTest::newRow("signed") << "+1.5" << true << 1.5;
    QTest::newRow("trailing point") << "3." << true << 3.0;
    QTest::newRow("leading point") << "-.25" << true << -0.25;
    QTest::newRow("exponent") << "2.5E-3" << true << 0.0025;
    QTest::newRow("empty") << "" << false << 0.0;
    QTest::newRow("blank") << "1 " << false << 0.0;
    QTest::newRow("hex") << "0x10" << false << 0.0;
    QTest::newRow("nan") << "nan" << false << 0.0;
    QTest::newRow("inf") << "-inf" << false << 0.0;
    QTest::newRow("overflow") << "1e999" << false << 0.0;
    QTest::newRow("lone point") << "." << false << 0.0;
    QTest::newRow("lone sign") << "-" << false << 0.0;
}

void TestSetpointProgramFile::decimalReader() {
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QFETCH(double, value);
    const std::optional<double> read = read_decimal_number(text);
    QCOMPARE(read.has_value(), valid);
    // A refused text gives an empty optional, which must not be dereferenced.
    if (valid)
        QCOMPARE(*read, value);
}

// Runs without a GUI application, so these tests need no display.
QTEST_GUILESS_MAIN(TestSetpointProgramFile)
#include "tst_SetpointProgramFile.moc"
