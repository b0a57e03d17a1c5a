/*
 * Checks that a journal reader gives back the readings a journal file holds, for files that are
 * whole, still growing, damaged or no journal at all. A builder assembles the file's bytes in
 * memory, keeps the readings it encoded and notes where blocks end, so a test can cut or corrupt
 * the file at a known place. The reader then has to index the file with extendIndex() before a
 * stretch can be read, and what it returns is compared with the builder's own list.
 */
#include "Foundation/ErrorKinds.h"
#include "models/RecordingJournalFile.h"
#include "models/RecordingJournalReader.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <vector>

using File = RecordingJournalFile;

// A journal built block by block, so a test chooses block sizes, marks and damage.
class JournalBuilder {
  public:
    // Starts with the encoded header, so the offsets in blockEnds count from the start of the file
    // and can be used directly to cut or damage it.
    QByteArray bytes = File::encodeHeader(header());
    std::vector<File::Reading> readings;
    std::vector<qint64> blockEnds;

    // Values follow from the reading's position in the whole journal, not in its block, so a
    // reading returned from the wrong place shows up: reading 13 has elapsed 3.25 and status 1. A
    // count of 0 appends a block without readings.
    void block(std::size_t count) {
        std::vector<File::Reading> add;
        for (std::size_t k = 0; k < count; ++k) {
            const double i = double(readings.size());
            add.push_back({i * 0.25, 20.0 + i / 7.0, int(readings.size() % 4)});
            readings.push_back(add.back());
        }
        File::appendReadingsBlock(bytes, m_sequence++, add.data(), add.size());
        blockEnds.push_back(bytes.size());
    }
    void mark(std::uint32_t kind) {
        File::appendMark(bytes, kind, m_sequence++);
        blockEnds.push_back(bytes.size());
    }
    // Replaces the whole file. A negative size writes everything, otherwise only the first size
    // bytes, as if the writer had got no further. The file closes on return, so the bytes are out
    // before a reader looks at them.
    void write(const QString &path, qsizetype size = -1) const {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(size < 0 ? bytes : bytes.left(size));
    }
    static File::Header header() {
        File::Header h;
        h.start_time = 1.8e9;
        h.product_id = QStringLiteral("Stage");
        return h;
    }

  private:
    // Blocks and marks draw from this one counter, so their numbers run on in file order.
    std::uint32_t m_sequence = 0;
};

class TestRecordingJournalReader : public QObject {
    Q_OBJECT

  private slots:
    void readsAnyStretch_data();
    void readsAnyStretch();
    void indexGrowsWithTheFile();
    void indexStopsAtDamage_data();
    void indexStopsAtDamage();
    void indexingHandsOutEveryReading();
    void notAJournal();

  private:
    // The stretch must lie within built.readings, and the reader must already have indexed it.
    static void check(RecordingJournalReader &reader, const JournalBuilder &built, std::size_t first,
                      std::size_t count) {
        std::vector<double> elapsed(count), temperature(count);
        std::vector<std::int32_t> status(count);
        reader.read(first, count, elapsed.data(), temperature.data(), status.data());
        for (std::size_t k = 0; k < count; ++k) {
            const File::Reading &expected = built.readings[first + k];
            QCOMPARE(elapsed[k], expected.elapsed);
            QCOMPARE(temperature[k], expected.temperature);
            QCOMPARE(status[k], expected.status);
        }
    }
};

void TestRecordingJournalReader::readsAnyStretch_data() {
    QTest::addColumn<std::size_t>("stride");
    QTest::addColumn<std::size_t>("first");
    QTest::addColumn<std::size_t>("count");
    // The casts are needed: Qt Test matches a streamed value's type against its column, and a
    // plain literal would be an int.
    QTest::newRow("from the start") << std::size_t(8) << std::size_t(0) << std::size_t(30);
    // The blocks end at readings 3, 20, 21, 40, 65 and 100, so readings 13 to 52 start inside the
    // second block and end inside the one of 25.
    QTest::newRow("mid-block to mid-block") << std::size_t(8) << std::size_t(13) << std::size_t(40);
    // Readings 38 to 57 take the last two before the saved mark, then pass the mark and the empty
    // block.
    QTest::newRow("across marks") << std::size_t(5) << std::size_t(38) << std::size_t(20);
    QTest::newRow("one reading at an index entry") << std::size_t(8) << std::size_t(48) << std::size_t(1);
    QTest::newRow("the very end") << std::size_t(8) << std::size_t(99) << std::size_t(1);
    QTest::newRow("stride larger than the journal")
        << std::size_t(8192) << std::size_t(57) << std::size_t(43);
    QTest::newRow("everything") << std::size_t(1) << std::size_t(0) << std::size_t(100);
}

void TestRecordingJournalReader::readsAnyStretch() {
    QFETCH(std::size_t, stride);
    QFETCH(std::size_t, first);
    QFETCH(std::size_t, count);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("j.qvjournal"));
    JournalBuilder built;
    // Blocks of uneven sizes, marks between them and an empty block.
    for (std::size_t size : {3, 17, 1, 19})
        built.block(size);
    built.mark(File::SAVED_MARK);
    built.block(0);
    built.block(25);
    built.mark(File::GAP_MARK);
    built.block(35);
    built.mark(File::CLOSED_MARK);
    built.write(path);
    RecordingJournalReader reader(path, stride);
    // 3 + 17 + 1 + 19 + 0 + 25 + 35 = 100: marks and the empty block add nothing to the count.
    QCOMPARE(reader.extendIndex(), std::size_t(100));
    QVERIFY(!reader.stopped());
    check(reader, built, first, count);
}

// A block not wholly on disk yet is left for later; readings not indexed cannot be read.
void TestRecordingJournalReader::indexGrowsWithTheFile() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("j.qvjournal"));
    JournalBuilder built;
    built.block(10);
    built.block(10);
    built.block(10);
    // Cuts the third block 30 bytes in: its 16-byte header and 14 bytes of its first 20-byte
    // record are there.
    built.write(path, built.blockEnds[1] + 30);
    RecordingJournalReader reader(path, 4);
    QCOMPARE(reader.extendIndex(), std::size_t(20));
    std::vector<double> e(5), t(5);
    std::vector<std::int32_t> s(5);
    // Readings 18 and 19 are indexed, but 20 to 22 are not, and the whole request fails rather
    // than returning a part.
    QVERIFY_THROWS_EXCEPTION(OSError, reader.read(18, 5, e.data(), t.data(), s.data()));
    built.write(path);
    // The same reader picks up the completed block; the cut seen earlier did not count as damage.
    QCOMPARE(reader.extendIndex(), std::size_t(30));
    QVERIFY(!reader.stopped());
    check(reader, built, 18, 12);
}

// What was indexed in the pass that met the damage is readable, and indexed() says so: a plot
// that goes by indexed() lets go of those readings.
void TestRecordingJournalReader::indexStopsAtDamage_data() {
    QTest::addColumn<int>("damageAt");  // bytes into the third block
    QTest::newRow("a record (checksum)") << 40;
    QTest::newRow("the block's kind") << 1;
}

void TestRecordingJournalReader::indexStopsAtDamage() {
    QFETCH(int, damageAt);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("j.qvjournal"));
    JournalBuilder built;
    for (int k = 0; k < 4; ++k)
        built.block(10);
    // Flips a single bit. Offset 40 is past the 16-byte block header, in the second record; offset
    // 1 is inside the header itself.
    built.bytes[built.blockEnds[1] + damageAt] ^= 0x10;
    built.write(path);
    RecordingJournalReader reader(path, 4);
    QCOMPARE(reader.extendIndex(), std::size_t(20));
    QVERIFY(reader.stopped());
    QCOMPARE(reader.indexed(), std::size_t(20));
    // Stopping is final: another call neither skips to the intact fourth block nor loses the 20
    // readings before the damage.
    QCOMPARE(reader.extendIndex(), std::size_t(20));
    QCOMPARE(reader.indexed(), std::size_t(20));
    check(reader, built, 0, 20);
}

void TestRecordingJournalReader::indexingHandsOutEveryReading() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("j.qvjournal"));
    JournalBuilder built;
    // A gap before any reading says nothing; one after the third block comes before its readings.
    built.mark(File::GAP_MARK);
    for (int k = 0; k < 7; ++k) {
        built.block(9);
        if (k == 2)
            built.mark(File::GAP_MARK);
    }
    built.write(path);
    RecordingJournalReader reader(path, 4);
    std::vector<double> seen;
    std::vector<std::size_t> gaps, seenAtGap;
    std::size_t largest = 0;
    // Blocks of 9 exceed the limit of 5 readings per call, so they must arrive in pieces.
    reader.extendIndex(
        [&](const double *elapsed, const double *, const std::int32_t *, std::size_t count) {
            seen.insert(seen.end(), elapsed, elapsed + count);
            largest = std::max(largest, count);
        },
        5,
        [&](std::size_t reading) {
            // The gap is named by the first reading after it: three blocks of 9 put it at 27.
            // Recording how many readings were seen by then proves the order of the two callbacks.
            gaps.push_back(reading);
            seenAtGap.push_back(seen.size());
        });
    QCOMPARE(gaps, std::vector<std::size_t>{27});
    QCOMPARE(seenAtGap, std::vector<std::size_t>{27});
    QCOMPARE(seen.size(), built.readings.size());
    QVERIFY(largest <= 5);
    for (std::size_t k = 0; k < seen.size(); ++k)
        QCOMPARE(seen[k], built.readings[k].elapsed);
    std::vector<double> again;
    // A second pass over the indexed readings must hand out the same values in the same order.
    reader.visit([&](const double *elapsed, const double *, const std::int32_t *, std::size_t count) {
        again.insert(again.end(), elapsed, elapsed + count);
    });
    QCOMPARE(again, seen);
}

void TestRecordingJournalReader::notAJournal() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("j.qvjournal"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("hello, this is not a journal at all");
    // Closing flushes the text to disk; the QFile object outlives the reader's attempt to open the
    // path.
    file.close();
    // Braces matter here: as a statement, the type followed by path in parentheses would declare a
    // variable named path.
    QVERIFY_THROWS_EXCEPTION(OSError, RecordingJournalReader{path});
    QVERIFY_THROWS_EXCEPTION(OSError, RecordingJournalReader{dir.filePath(QStringLiteral("missing"))});
}

QTEST_GUILESS_MAIN(TestRecordingJournalReader)
#include "tst_RecordingJournalReader.moc"
