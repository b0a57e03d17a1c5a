/*
 * Checks which files load_json_file accepts and how it reports the ones it refuses. The tests
 * write bytes into a temporary folder, renewed by init() before a test or data row, then load that
 * file and compare the value or the error. Refusals fall into three kinds of error: a wrong
 * extension, a missing file, and content that is too large or not strict JSON.
 */
#include "Foundation/ErrorKinds.h"
#include "HalvexFileFunctions/json_files.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <limits>
#include <optional>

namespace {

// Replaces any earlier content, and the file is closed on return, so a load that follows sees all
// the bytes. A failed check here returns from this helper, not from the calling test, though the
// test still counts as failed.
void writeBytes(const QString &path, const QByteArray &bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

}  // namespace

class TestJson : public QObject {
    Q_OBJECT

  private slots:
    void init();
    void accepts_data();
    void accepts();
    void integerBeyondSixtyFourBitsReadsAsDouble();
    void refuses_data();
    void refuses();
    void extensionComparedExactly_data();
    void extensionComparedExactly();
    void missingFile();
    void oversizedFileRefusedBeforeParsing();
    void deprecatedAliasWarnsAndForwards();

  private:
    QString path(const QString &name) const { return m_dir->path() + QLatin1Char('/') + name; }
    // emplace() in init() deletes the previous folder, so a.json from one row is gone before the
    // next.
    std::optional<QTemporaryDir> m_dir;
};

void TestJson::init() {
    m_dir.emplace();
    QVERIFY(m_dir->isValid());
}

void TestJson::accepts_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("canonical");  // the parsed value dumped again
    // The dump is compact and has its keys sorted, so temperature comes before time. It also shows
    // the number kinds survive: 0.0 stays a float and 60 an integer.
    QTest::newRow("program")
        << QByteArray(
               "[\n  {\"time\": 0.0, \"temperature\": 25.0},\n  {\"time\": 60, \"temperature\": -20}\n]")
        << QByteArray("[{\"temperature\":25.0,\"time\":0.0},{\"temperature\":-20,\"time\":60}]");
    QTest::newRow("repeated key keeps the last")
        << QByteArray("{\"a\": 1, \"a\": 2}") << QByteArray("{\"a\":2}");
    QTest::newRow("exponents") << QByteArray("[1e300, -2.5E-3]") << QByteArray("[1e+300,-0.0025]");
    // The string literal is split before C because C is a hex digit and would otherwise be taken
    // into the \xB0 escape. The escaped and the raw degree sign must load as the same character.
    QTest::newRow("escapes and UTF-8") << QByteArray(
                                              "\"\\u00b0C \xC2\xB0"
                                              "C \\n\"")
                                       << QByteArray("\"°C °C \\n\"");
    QTest::newRow("surrounding whitespace") << QByteArray(" \r\n\t{}\n") << QByteArray("{}");
}

void TestJson::accepts() {
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, canonical);
    writeBytes(path("a.json"), text);
    QCOMPARE(QByteArray::fromStdString(load_json_file(path("a.json")).dump()), canonical);
}

void TestJson::integerBeyondSixtyFourBitsReadsAsDouble() {
    // The first number is far above 2^64, about 1.8e19, so it falls back to a double; the second
    // is the lowest 64-bit integer and must stay exact.
    writeBytes(path("a.json"), "[123456789012345678901234, -9223372036854775808]");
    const nlohmann::json value = load_json_file(path("a.json"));
    QVERIFY(value[0].is_number_float());
    QCOMPARE(value[0].get<double>(), 123456789012345678901234.0);
    QCOMPARE(value[1].get<qint64>(), std::numeric_limits<qint64>::min());
}

void TestJson::refuses_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::newRow("NaN") << QByteArray("[NaN]");
    QTest::newRow("Infinity") << QByteArray("[Infinity]");
    QTest::newRow("negative Infinity") << QByteArray("[-Infinity]");
    // The largest double is about 1.8e308, so this would become infinity.
    QTest::newRow("overflowing number") << QByteArray("[1e400]");
    QTest::newRow("leading dot") << QByteArray("[.5]");
    QTest::newRow("trailing dot") << QByteArray("[5.]");
    QTest::newRow("leading zero") << QByteArray("[01]");
    QTest::newRow("plus sign") << QByteArray("[+1]");
    QTest::newRow("raw tab in a string") << QByteArray("[\"a\tb\"]");
    QTest::newRow("raw newline in a string") << QByteArray("[\"a\nb\"]");
    QTest::newRow("invalid UTF-8") << QByteArray("[\"\xff\xfe\"]");
    // D800 is the first half of a surrogate pair, and without its second half it is no character.
    QTest::newRow("lone surrogate escape") << QByteArray("[\"\\ud800\"]");
    QTest::newRow("trailing comma") << QByteArray("[1, 2,]");
    QTest::newRow("comment") << QByteArray("// note\n[1]");
    QTest::newRow("single quotes") << QByteArray("['a']");
    QTest::newRow("two values") << QByteArray("[1] [2]");
    QTest::newRow("empty file") << QByteArray("");
    QTest::newRow("truncated") << QByteArray("[{\"time\": 1");
    // The parser alone would stop at the NUL and accept what came before it.
    QTest::newRow("NUL after a value") << QByteArray("[]\0", 3);
    // 17 bytes cover the 8 of the object, the NUL and 8 bytes of what follows.
    QTest::newRow("NUL and garbage after a value") << QByteArray("{\"a\": 1}\0{,,garbage", 17);
    QTest::newRow("NUL in trailing whitespace") << QByteArray("[1]\n\0\n", 6);
}

void TestJson::refuses() {
    QFETCH(QByteArray, text);
    writeBytes(path("bad.json"), text);
    try {
        load_json_file(path("bad.json"));
        QFAIL("accepted");
    } catch (const ValueError &error) {
        // The message must begin with the full path, so the reader knows which file is bad.
        QVERIFY2(error.message().startsWith(path("bad.json")), qPrintable(error.message()));
    }
}

void TestJson::extensionComparedExactly_data() {
    QTest::addColumn<QString>("name");
    QTest::newRow("upper case") << "setup.JSON";
    QTest::newRow("other") << "setup.txt";
    QTest::newRow("none") << "setup";
}

void TestJson::extensionComparedExactly() {
    QFETCH(QString, name);
    // The content is valid JSON, so the name alone can be the reason for a refusal.
    writeBytes(path(name), "[]");
    try {
        load_json_file(path(name));
        QFAIL("accepted");
    } catch (const InvalidArgumentError &error) {
        // This message carries the bare file name, whereas the one for a missing file carries the
        // whole path.
        QCOMPARE(error.message(), name + QStringLiteral(" is not a JSON file."));
    }
}

void TestJson::missingFile() {
    try {
        load_json_file(path("none.json"));
        QFAIL("no error");
    } catch (const FileNotFoundError &error) {
        QCOMPARE(error.message(), path("none.json") + QStringLiteral(" does not exist."));
    }
}

void TestJson::oversizedFileRefusedBeforeParsing() {
    // Valid JSON one byte over the limit: refused by size, not by the parser.
    QByteArray text(JSON_FILE_MAX_BYTES + 1, ' ');
    // An opening bracket, spaces and a closing bracket form an empty array, so the parser would
    // have no objection.
    text[0] = '[';
    text[text.size() - 1] = ']';
    writeBytes(path("big.json"), text);
    try {
        load_json_file(path("big.json"));
        QFAIL("accepted");
    } catch (const ValueError &error) {
        QVERIFY2(error.message().contains(QStringLiteral("larger than 16 MiB")), qPrintable(error.message()));
    }
    // chop() removes the closing bracket and the next line puts one on the last remaining space.
    // The file is now exactly at the limit and must load, which pins the boundary from both sides.
    text.chop(1);
    text[text.size() - 1] = ']';
    writeBytes(path("big.json"), text);
    QCOMPARE(load_json_file(path("big.json")), nlohmann::json::array());
}

void TestJson::deprecatedAliasWarnsAndForwards() {
    writeBytes(path("a.json"), "{\"x\": 1}");
    QT_WARNING_PUSH
    QT_WARNING_DISABLE_DEPRECATED
    QTest::ignoreMessage(QtWarningMsg, "readJsonFile is deprecated, please use load_json_file instead.");
    // The old name must warn once called and still return the loaded value.
    QCOMPARE(readJsonFile(path("a.json"))["x"], nlohmann::json(1));
    QT_WARNING_POP
}

QTEST_GUILESS_MAIN(TestJson)
#include "tst_json.moc"
