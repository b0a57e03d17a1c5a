/*
 * Builds recording journals byte by byte, damages or marks them, and checks what the store's scan,
 * export, limits and listing make of them. The helpers at the top encode headers, blocks and marks
 * with RecordingJournalFile's own functions, so a test only has to change the bytes it cares
 * about. Tests that use the disk write into their own temporary folder and share nothing with each
 * other. The static calls run on the test's thread, while the tests with a QThreadPool start the
 * work, then wait for a signal through the event loop. The signal spy has to exist before the work
 * starts, and the pool has to outlive the store.
 */
#include "models/RecordingJournalStore.h"

#include "Foundation/ErrorKinds.h"
#include "models/RecordingJournal.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <sys/stat.h>

#include <chrono>
#include <cstring>
#include <limits>

using File = RecordingJournalFile;
using Store = RecordingJournalStore;

namespace {

// The fraction is an eighth, which a double holds exactly, and 125 ms fits the milliseconds that a
// journal's file name carries. The start can therefore go through the name and come back
// unchanged, which the comparisons of recovered starts rely on.
constexpr double START = 1765803622.125;

// Only the start varies between tests. The product id and serial number stay fixed, so each header
// made here has the same layout and headerSize() can serve as the offset of the first block.
File::Header stageHeader(double start = START) {
    File::Header header;
    header.start_time = start;
    header.product_id = QStringLiteral("HX-PS-100");
    header.serial_no = 21034;
    return header;
}

// Reading i is at i * 0.5 s and 20 + i degrees, so the last of n readings is at (n - 1) * 0.5 s:
// 1.0 s for 3 readings and 19.5 s for 40. Tests that check a duration or a rebuilt start depend on
// this.
std::vector<File::Reading> readings(int count) {
    std::vector<File::Reading> out;
    for (int i = 0; i < count; ++i)
        out.push_back({i * 0.5, 20.0 + i, 1});
    return out;
}

// A journal of blocks of `sizes` readings, with `marks` after them.
QByteArray journalBytes(const std::vector<int> &sizes, const std::vector<std::uint32_t> &marks = {},
                        const File::Header &header = stageHeader()) {
    QByteArray bytes = File::encodeHeader(header);
    // The blocks take their readings one after another from these 64, so the sizes passed in must
    // not add up to more than 64; beyond that the block encoder would read past the end of the
    // vector.
    const auto data = readings(64);
    // Blocks and marks draw from one running sequence. With sizes {3, 3} and one mark, the blocks
    // get 0 and 1 and the mark gets 2.
    std::uint32_t sequence = 0;
    int at = 0;
    for (const int size : sizes) {
        File::appendReadingsBlock(bytes, sequence++, data.data() + at, std::size_t(size));
        at += size;
    }
    // Marks go in the order given, after all the blocks, so a test can put the journal in exactly
    // the state that a run left at its end.
    for (const std::uint32_t mark : marks)
        File::appendMark(bytes, mark, sequence++);
    return bytes;
}

// A failed check in here returns from this helper only. The test is recorded as failed, but its
// body carries on with whatever is on the disk.
void writeBytes(const QString &path, const QByteArray &bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

// Measured from an encoded header rather than written as a constant, because the tests below use
// it as the offset at which the first block begins.
qint64 headerSize() {
    return File::encodeHeader(stageHeader()).size();
}

}  // namespace

// Qt Test runs the private slots as tests, and a slot ending in _data fills the table of rows for
// the slot of the same name without that ending. What stands above the slots, the endings and
// goOn(), is only called by tests.
class TestRecordingJournalStore : public QObject {
    Q_OBJECT

    enum Ending { Killed, OfferAndGap, DiskFull, Closed, MoreReadings, Saved, NotTakenUp };

    // The recovered journal at `path` goes on, as the window does after "Recover", and ends so.
    static void goOn(const QString &path, Ending ending) {
        using namespace std::chrono_literals;
        RecordingJournal::Options options;
        options.drain_interval = 10ms;
        // Opening and syncing go to the real file and only writing fails. The run thus gets hold
        // of the journal as usual, yet nothing it writes through this sink reaches the disk.
        if (ending == DiskFull)
            options.sink_factory = [](const QString &at,
                                      qint64 keep) -> std::unique_ptr<RecordingJournal::Sink> {
                struct Full : RecordingJournal::Sink {
                    std::unique_ptr<RecordingJournal::Sink> file;
                    void write(const char *, std::size_t) override {
                        throw OSError(QStringLiteral("the disk is full"));
                    }
                    void sync() override { file->sync(); }
                };
                auto sink = std::make_unique<Full>();
                sink->file = RecordingJournal::openFile(at, keep);
                return sink;
            };
        // The file is read here with the offer's mark already in it, since the caller marks the
        // journal as asked before it goes on. The journal then continues from those contents in
        // the same file.
        RecordingJournal journal(path, File::read(path, false), options);
        switch (ending) {
            case MoreReadings:
                // The recovered readings end at 1.0 s, so these two follow them in time. Together
                // they make the 5 readings that the next scan has to offer.
                journal.append(10.0, 30.0, 1);
                journal.append(10.5, 30.5, 1);
                journal.close(false);
                break;
            case Saved:
                journal.append(10.0, 30.0, 1);
                // The 3 recovered readings and the one appended make 4, so the mark covers the
                // whole journal. With a lower number, a reading would remain that no save holds.
                journal.markSavedUpTo(4);
                journal.close(true);
                break;
            case Closed:
                journal.close(true);
                break;
            // DiskFull comes here as well. No reading is appended for it, so only what the journal
            // writes of its own accord meets the failing sink.
            default:
                // Killed: nothing more reaches the file.
                journal.close(false);
                break;
        }
    }

  private slots:
    // Only debug messages are turned off. Warnings must still come through, because several tests
    // announce them with QTest::ignoreMessage and fail if they do not appear.
    void initTestCase() { QLoggingCategory::setFilterRules(QStringLiteral("src.*.debug=false")); }

    // What the start-up scan makes of a damaged journal: what it offers, where the file ends up
    // and what it says. It never deletes readings it could not read.
    void scansDamagedJournals_data() {
        // The values of a row are matched to these columns by position and type, while the test
        // fetches them by name. A new column therefore needs a value at the same place in each
        // row.
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("offered");  // readings offered; -1: not offered
        QTest::addColumn<bool>("inPlace");
        QTest::addColumn<bool>("setAside");  // a copy in journal/damaged/
        QTest::addColumn<QString>("warning");

        const QByteArray intact = journalBytes({3, 3});
        QTest::newRow("intact, crashed") << intact << 6 << true << false << QString();

        // The checksum is left as it was, so the header no longer matches it. Both blocks are
        // intact, and all 6 readings are expected back under a rebuilt header, with the original
        // bytes kept aside.
        QByteArray product = intact;
        product[36] = char(product[36] ^ 1);
        QTest::newRow("flipped header byte")
            << product << 6 << true << true
            << QStringLiteral("damaged header; recovering it from its blocks");

        // This header is encoded with a valid checksum and only its start makes no sense. A
        // matching checksum is thus not enough for a header to be used.
        QTest::newRow("implausible start time, readable blocks")
            << journalBytes({3, 3}, {}, stageHeader(-2.2e122)) << 6 << true << true
            << QStringLiteral("damaged header");

        // With no block after the header there is nothing to rebuild from. The file leaves its
        // place, and the copy set aside is all that remains of it.
        QByteArray onlyHeader = File::encodeHeader(stageHeader());
        onlyHeader[20] = char(onlyHeader[20] ^ 4);
        QTest::newRow("damaged header, nothing after it")
            << onlyHeader << -1 << false << true << QStringLiteral("No readings could be read");

        // After the version byte is changed, the checksum over everything but the last 4 bytes is
        // computed again and stored there. Without that the row would test a damaged header, not
        // an intact one of another version, which has to be left where it is.
        QByteArray later = intact;
        later[8] = 2;
        const qint64 size = headerSize();
        const std::uint32_t crc = File::checksum(later.constData(), std::size_t(size - 4));
        std::memcpy(later.data() + size - 4, &crc, 4);
        QTest::newRow("another version") << later << -1 << true << false << QStringLiteral("version 2");

        // The offset skips the file header and the block's 16-byte header and lands in the first
        // reading of block 0. That block's 3 readings are lost, and the 3 of the next block are
        // still offered.
        QByteArray first = intact;
        first[size + 16 + 3] = char(first[size + 16 + 3] ^ 0x20);
        QTest::newRow("flipped byte in block 0") << first << 3 << true << false << QString();

        // A block of 2 readings takes 16 + 2 * 20 = 56 bytes, so skipping 56 bytes after the
        // header reaches the second block. Losing it leaves 2 + 2 = 4 readings, which shows that
        // reading goes on past a bad block.
        QByteArray middle = journalBytes({2, 2, 2});
        middle[size + 56 + 16 + 5] = char(middle[size + 56 + 16 + 5] ^ 0x20);
        QTest::newRow("flipped byte in a middle block") << middle << 4 << true << false << QString();

        QTest::newRow("zero-filled tail")
            << intact + QByteArray(300, '\0') << 6 << true << false << QString();
        QTest::newRow("garbage tail") << intact + QByteArray(300, '\x77') << 6 << true << false << QString();
        QTest::newRow("saved") << journalBytes({3}, {File::SAVED_MARK, File::CLOSED_MARK}) << -1 << true
                               << false << QString();
        QTest::newRow("offered before")
            << journalBytes({3}, {File::ASKED_MARK}) << -1 << true << false << QString();
        QTest::newRow("closed, unsaved")
            << journalBytes({3}, {File::CLOSED_MARK}) << 3 << true << false << QString();
    }
    void scansDamagedJournals() {
        QFETCH(QByteArray, bytes);
        QFETCH(int, offered);
        QFETCH(bool, inPlace);
        QFETCH(bool, setAside);
        QFETCH(QString, warning);
        QTemporaryDir dir;
        const QString name = File::fileNameFor(START);
        const QString path = dir.filePath(name);
        // The name is made from START, even for the row whose header holds another start, because
        // the name is where a rebuilt header gets its time.
        writeBytes(path, bytes);
        // The call both expects the warning and keeps it out of the log; the test fails if the
        // warning never comes. It has to be made before the scan.
        if (!warning.isEmpty())
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QRegularExpression::escape(warning)));
        const Store::ScanResult result =
            Store::scan(dir.path(), {path}, Store::MAX_AGE_SECONDS, Store::MAX_TOTAL_BYTES);
        QCOMPARE(result.removed, 0);
        if (offered < 0) {
            QVERIFY(result.candidates.empty());
        } else {
            QCOMPARE(result.candidates.size(), 1u);
            QCOMPARE(result.candidates[0].readings, offered);
            QCOMPARE(result.candidates[0].path, path);
            // A rebuilt header takes the start from the file's name.
            QCOMPARE(qint64(result.candidates[0].start_time * 1000), qint64(START * 1000));
            // Read again from the disk, so the count shows that the file itself is readable after
            // the scan, not only that the scan's result says so.
            QCOMPARE(qint64(File::read(path).count), qint64(offered));
        }
        QCOMPARE(QFile::exists(path), inPlace);
        const QString aside = dir.filePath(QStringLiteral("damaged/") + name);
        QCOMPARE(QFile::exists(aside), setAside);
        if (setAside) {
            QFile original(aside);
            QVERIFY(original.open(QIODevice::ReadOnly));
            // The copy must hold the bytes from before any repair, since the file in place may by
            // now have a rebuilt header.
            QCOMPARE(original.readAll(), bytes);
        }
        // The damaged folder is listed for the user, who alone deletes from it.
        const Store store(dir.path(), nullptr);
        const std::vector<Store::Damaged> damaged = store.damaged();
        QCOMPARE(damaged.size(), setAside ? 1u : 0u);
        if (setAside) {
            QCOMPARE(damaged[0].path, QFileInfo(aside).absoluteFilePath());
            QCOMPARE(damaged[0].size, bytes.size());
            QVERIFY(store.remove(damaged[0].path));
            QVERIFY(store.damaged().empty());
        }
    }

    // A recording offered at a start and recovered is the recording on the plot again: until a save
    // holds it or the user discards it, the next start offers it again, and the limits leave it,
    // however the run that recovered it ended.
    void aRecoveredRecordingStaysOffered_data() {
        // The enum goes through the table as an int and is cast back for goOn(), so that no
        // metatype has to be declared for it.
        QTest::addColumn<int>("ending");
        QTest::addColumn<int>("offered");  // readings offered; -1: not offered
        QTest::addColumn<bool>("kept");    // by limits that remove every saved or offered journal
        QTest::newRow("killed before a new reading reached the disk") << int(Killed) << 3 << true;
        QTest::newRow("power cut right after the offer and the gap mark") << int(OfferAndGap) << 3 << true;
        QTest::newRow("the disk full when it went on") << int(DiskFull) << 3 << true;
        QTest::newRow("no stage, closed (or SIGTERM) before a new reading") << int(Closed) << 3 << true;
        QTest::newRow("went on with readings") << int(MoreReadings) << 5 << true;
        QTest::newRow("recovered, then saved") << int(Saved) << -1 << false;
        QTest::newRow("offered, not taken up") << int(NotTakenUp) << -1 << false;
    }
    void aRecoveredRecordingStaysOffered() {
        QFETCH(int, ending);
        QFETCH(int, offered);
        QFETCH(bool, kept);
        QTemporaryDir dir;
        const QString path = dir.filePath(File::fileNameFor(START));
        writeBytes(path, journalBytes({3}));
        Store store(dir.path(), nullptr);
        // This state is written straight to the file, as it is what lies on the disk between two
        // writes of a run. Running a journal could not be made to stop at exactly that point.
        if (ending == OfferAndGap) {
            writeBytes(path, journalBytes({3}, {File::ASKED_MARK, File::GAP_MARK}));
        } else {
            store.markAsked(path);
            if (ending != NotTakenUp)
                goOn(path, Ending(ending));
        }
        // With both limits at 0, any saved or offered journal is too old and too large. A file
        // that is still there afterwards was kept because it counts as unsaved, not because there
        // was room.
        const Store::ScanResult result = Store::scan(dir.path(), {path}, 0, 0);
        if (offered < 0) {
            QVERIFY(result.candidates.empty());
        } else {
            QCOMPARE(result.candidates.size(), 1u);
            QCOMPARE(result.candidates[0].readings, offered);
        }
        QCOMPARE(QFile::exists(path), kept);
    }

    // A power cut can leave a file's unwritten end as zeros, here longer than any block. The first
    // scan reads it and cuts it off, keeping the file's time for the age limit, so that later
    // starts find the journal's marks at its end; bytes that are not all zero stay.
    void readsAZeroTailOnce_data() {
        QTest::addColumn<QByteArray>("journal");
        QTest::addColumn<char>("fill");
        QTest::addColumn<int>("offered");
        QTest::addColumn<bool>("cut");
        QTest::addColumn<bool>("savedAtTheEnd");
        QTest::newRow("unsaved") << journalBytes({3, 3}) << '\0' << 6 << true << false;
        QTest::newRow("saved") << journalBytes({3}, {File::SAVED_MARK}) << '\0' << -1 << true << true;
        QTest::newRow("saved and closed")
            << journalBytes({3}, {File::SAVED_MARK, File::CLOSED_MARK}) << '\0' << -1 << true << true;
        QTest::newRow("unsaved, garbage tail") << journalBytes({3, 3}) << '\x55' << 6 << false << false;
    }
    void readsAZeroTailOnce() {
        QFETCH(QByteArray, journal);
        QFETCH(char, fill);
        QFETCH(int, offered);
        QFETCH(bool, cut);
        QFETCH(bool, savedAtTheEnd);
        QTemporaryDir dir;
        const QString path = dir.filePath(File::fileNameFor(START));
        // The length is that of the largest possible block, header included, plus 100 bytes. A
        // search that looks back from the end over one block alone would see nothing but the fill.
        const QByteArray tail(
            qsizetype(File::BLOCK_HEADER_SIZE + File::MAX_BLOCK_RECORDS * File::RECORD_SIZE) + 100, fill);
        writeBytes(path, journal + tail);
        const QDateTime written = QDateTime::currentDateTime().addDays(-3);
        {
            // The time is set after the content is written, as writing would move it to now. Three
            // days back is far enough for an untouched and a rewritten time to be told apart by
            // the second.
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadWrite));
            QVERIFY(file.setFileTime(written, QFileDevice::FileModificationTime));
        }
        const Store::ScanResult result =
            Store::scan(dir.path(), {path}, Store::MAX_AGE_SECONDS, Store::MAX_TOTAL_BYTES);
        QCOMPARE(result.candidates.size(), offered < 0 ? 0u : 1u);
        if (offered >= 0)
            QCOMPARE(result.candidates[0].readings, offered);
        QCOMPARE(QFileInfo(path).size(), cut ? journal.size() : journal.size() + tail.size());
        QCOMPARE(QFileInfo(path).lastModified().toSecsSinceEpoch(), written.toSecsSinceEpoch());
        // Marks can only be found from the end once the zeros are gone, so this checks the cut in
        // another way than the size does.
        QCOMPARE(File::readTail(path).saved, savedAtTheEnd);
        // A mark cuts a zero tail as it does a torn block, and one that is not all zero is left.
        File::addMark(path, File::ASKED_MARK);
        // A mark is a block header with no readings behind it, so the file grows by exactly
        // BLOCK_HEADER_SIZE. In the garbage row it lands after the garbage, and is still found
        // there.
        QCOMPARE(QFileInfo(path).size(),
                 (cut ? journal.size() : journal.size() + tail.size()) + qint64(File::BLOCK_HEADER_SIZE));
        QVERIFY(File::readTail(path).asked);
    }

    // A salvaged journal whose name tells no plausible start (the clock was wrong when it began)
    // starts its last reading's seconds before its last write, not at it.
    void salvagedStartComesFromTheReadings_data() {
        // 3600.0 is one hour after the epoch, a time no recording can have started at. Such a name
        // is expected to be passed over, while START in the name is used as it stands.
        QTest::addColumn<double>("nameTime");
        QTest::addColumn<bool>("fromReadings");
        QTest::newRow("the clock was wrong at the start") << 3600.0 << true;
        QTest::newRow("the name tells the start") << START << false;
    }
    void salvagedStartComesFromTheReadings() {
        QFETCH(double, nameTime);
        QFETCH(bool, fromReadings);
        QTemporaryDir dir;
        const QString path = dir.filePath(File::fileNameFor(nameTime));
        // Its header's start is the wrong clock's too.
        writeBytes(path, journalBytes({20, 20}, {}, stageHeader(3600.0)));
        // The last write is placed a day after START, so a start taken from the file's time cannot
        // be mistaken for one taken from its name.
        const QDateTime written = QDateTime::fromSecsSinceEpoch(qint64(START) + 86400);
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadWrite));
            QVERIFY(file.setFileTime(written, QFileDevice::FileModificationTime));
        }
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("damaged header")));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("Rebuilt recording journal")));
        const Store::ScanResult result =
            Store::scan(dir.path(), {path}, Store::MAX_AGE_SECONDS, Store::MAX_TOTAL_BYTES);
        QCOMPARE(result.candidates.size(), 1u);
        const File::Contents contents = File::read(path);
        QCOMPARE(contents.count, 40u);
        // The 40 readings end at 19.5 s. The last write is at 1765890022, so the expected start is
        // 1765890002.5 in the first row, and START itself in the second.
        const double expected =
            fromReadings ? double(written.toSecsSinceEpoch()) - contents.last_elapsed : nameTime;
        QCOMPARE(contents.header.start_time, expected);
    }

    // A journal goes to a data file a stretch at a time, with the rows read() gives, also past
    // damage and across stretches.
    void exportsWhatReadGives() {
        QTemporaryDir dir;
        const QString path = dir.filePath(File::fileNameFor(START));
        QByteArray bytes = File::encodeHeader(stageHeader());
        std::vector<File::Reading> data;
        // Quarter seconds and eighths of a degree are exact as doubles and have few decimals, so
        // they can go through the text of the data file without rounding.
        for (int i = 0; i < 70000; ++i)
            data.push_back({i * 0.25, 20.0 + (i % 1000) / 8.0, 1});
        std::uint32_t sequence = 0;
        // 70,000 readings make 8 full blocks and a last one of 6,000; std::min keeps that last
        // block from reading past the end of the data.
        for (std::size_t at = 0; at < data.size(); at += 8000)
            File::appendReadingsBlock(bytes, sequence++, data.data() + at,
                                      std::min<std::size_t>(8000, data.size() - at));
        // Three whole blocks are skipped, and 100 bytes into the fourth is past its 16-byte
        // header, among its readings. That leaves 70,000 - 8,000 = 62,000.
        bytes[headerSize() + 3 * (16 + 8000 * 20) + 100] ^= 0x40;  // the fourth block is lost
        writeBytes(path, bytes);
        const QString out = dir.filePath(QStringLiteral("out.csv"));
        Store::exportTo(path, out);
        QFile file(out);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QList<QByteArray> lines = file.readAll().split('\n');
        const File::Contents contents = File::read(path);
        QCOMPARE(contents.count, 62000u);
        QCOMPARE(qsizetype(lines.size()), qsizetype(contents.count) + 2);  // the header, the last line end
        // These are the first row, the last before the lost block, the first after it and the last
        // of all. A reader that stopped at the damage, or shifted rows over it, would fail at the
        // third.
        for (const std::size_t i :
             {std::size_t(0), std::size_t(23999), std::size_t(24000), std::size_t(61999)}) {
            // Row i is on line i + 1 because of the column header.
            const QList<QByteArray> fields = lines[qsizetype(i) + 1].trimmed().split(',');
            QCOMPARE(fields[0].toDouble(), contents.elapsed[i]);
            QCOMPARE(fields[1].toDouble(), contents.temperature[i]);
        }
    }

    // A journal written whole to a data file from File > Recordings is saved: it lists as such, and
    // the limits may let it go.
    void anExportMarksTheJournalSaved() {
        QTemporaryDir dir;
        const QString path = dir.filePath(File::fileNameFor(START));
        writeBytes(path, journalBytes({3, 2}, {File::CLOSED_MARK}));
        QThreadPool pool;
        Store store(dir.path(), &pool);
        QSignalSpy finished(&store, &Store::exportFinished);
        store.exportRecording(path, dir.filePath(QStringLiteral("out.txt")));
        QVERIFY(finished.wait(5000));
        // The signal carries the data file's path and then an error text; an empty text means that
        // the export succeeded.
        QCOMPARE(finished.at(0).at(1).toString(), QString());
        QCOMPARE(store.summaries().size(), 1u);
        QVERIFY(store.summaries()[0].saved);
        QVERIFY(File::readTail(path).saved);
        // Marked only when the journal still holds what was written.
        QVERIFY(!File::addMark(path, File::SAVED_MARK, 4));
        // The journal holds 3 + 2 = 5 readings. The mark asked for with a count of 4 is refused,
        // and the one with 5 is written.
        QVERIFY(File::addMark(path, File::ASKED_MARK, 5));
    }

    // Running out of memory on the pool is a failed save for the user, not the end of the program.
    void anExportThatRunsOutOfMemoryFails() {
        QTemporaryDir dir;
        const QString path = dir.filePath(File::fileNameFor(START));
        writeBytes(path, journalBytes({3}));
        QThreadPool pool;
        auto store = std::make_unique<Store>(dir.path(), &pool);
        // Stands in for the real export so that the failure happens on the pool thread, where an
        // exception that got out of the task would not reach the test.
        store->exporter = [](const QString &, const QString &) -> std::size_t { throw std::bad_alloc(); };
        QSignalSpy finished(store.get(), &Store::exportFinished);
        const QString out = dir.filePath(QStringLiteral("out.csv"));
        store->exportRecording(path, out);
        QVERIFY(finished.wait(5000));
        QCOMPARE(finished.at(0).at(0).toString(), out);
        QVERIFY(!finished.at(0).at(1).toString().isEmpty());
        // No half-written data file may be left behind under the name the user chose.
        QVERIFY(!QFile::exists(out));
        store.reset();  // waits for no task left hanging
    }

    void limitsNeverRemoveUnsavedJournals_data() {
        QTest::addColumn<qint64>("maxAgeDays");
        QTest::addColumn<qint64>("maxBytes");
        QTest::addColumn<QStringList>("removed");
        QTest::addColumn<qint64>("left");
        // 100 bytes each, last written 20, 10 and 2 days and one hour ago: offered, unsaved, saved, unsaved.
        QTest::newRow("within both limits") << qint64(30) << qint64(400) << QStringList{} << qint64(400);
        QTest::newRow("too old") << qint64(14) << qint64(400) << QStringList{"d20"} << qint64(300);
        QTest::newRow("too old, the unsaved one stays")
            << qint64(1) << qint64(400) << QStringList{"d20", "d2"} << qint64(200);
        // The total of 400 is brought under 250 by removing d20 (300 left) and then d2 (200 left).
        // d10 is older than d2 but unsaved, so it is passed over.
        QTest::newRow("too large, oldest saved or offered first")
            << qint64(30) << qint64(250) << QStringList{"d20", "d2"} << qint64(200);
        // Even at 100 bytes allowed, the two unsaved journals stay and the 200 bytes left are
        // above the limit.
        QTest::newRow("over the limit with only unsaved ones left")
            << qint64(30) << qint64(100) << QStringList{"d20", "d2"} << qint64(200);
    }
    void limitsNeverRemoveUnsavedJournals() {
        QFETCH(qint64, maxAgeDays);
        QFETCH(qint64, maxBytes);
        QFETCH(QStringList, removed);
        QFETCH(qint64, left);
        const QDateTime now = QDateTime::currentDateTime();
        // The last value is true for unsaved journals, which the limits must not touch. The
        // entries are not in order of age, so the expected oldest-first order has to come from
        // overLimits() itself.
        std::vector<Store::Entry> entries{
            {QStringLiteral("h1"), now.addSecs(-3600), 100, true},
            {QStringLiteral("d2"), now.addSecs(-2 * 86400), 100, false},
            {QStringLiteral("d20"), now.addSecs(-20 * 86400), 100, false},
            {QStringLiteral("d10"), now.addSecs(-10 * 86400), 100, true},
        };
        qint64 leftBytes = 0;
        QCOMPARE(Store::overLimits(entries, now, maxAgeDays * 86400, maxBytes, &leftBytes), removed);
        QCOMPARE(leftBytes, left);
    }

    // On the disk: a journal another copy writes neither counts nor is offered; unsaved journals
    // over the limit stay and are reported; saved ones make room.
    void scanAppliesTheLimits() {
        QTemporaryDir dir;
        const QString inUse = dir.filePath(QStringLiteral("journal-2026-12-14T10-00-00.000.qvjournal"));
        const QString saved = dir.filePath(QStringLiteral("journal-2026-12-14T11-00-00.000.qvjournal"));
        const QString unsaved = dir.filePath(QStringLiteral("journal-2026-12-14T12-00-00.000.qvjournal"));
        // With 60 readings, this journal is larger than the other two together. If it counted, the
        // first scan would already be over the limit.
        writeBytes(inUse, journalBytes({60}));
        writeBytes(saved, journalBytes({3}, {File::SAVED_MARK, File::CLOSED_MARK}));
        writeBytes(unsaved, journalBytes({3}));
        const qint64 limit = QFileInfo(saved).size() + QFileInfo(unsaved).size();
        // A flock belongs to the open file it was taken on, so a lock held through this descriptor
        // also shuts out the scan's own attempt within the same process. It must stay open until
        // the last scan is done.
        const int lock = ::open(QFile::encodeName(inUse).constData(), O_RDONLY);
        QVERIFY(lock >= 0);
        QCOMPARE(::flock(lock, LOCK_EX), 0);
        Store::ScanResult result =
            Store::scan(dir.path(), {inUse, saved, unsaved}, Store::MAX_AGE_SECONDS, limit);
        QCOMPARE(result.removed, 0);
        QCOMPARE(result.over_limit_bytes, 0);
        QCOMPARE(result.candidates.size(), 1u);
        QCOMPARE(result.candidates[0].path, unsaved);

        // One byte less than the two journals need is enough to remove the saved one, while the
        // exact sum above removed nothing.
        result = Store::scan(dir.path(), {inUse, saved, unsaved}, Store::MAX_AGE_SECONDS, limit - 1);
        QCOMPARE(result.removed, 1);
        QVERIFY(!QFile::exists(saved));
        QVERIFY(QFile::exists(unsaved));
        QVERIFY(QFile::exists(inUse));
        QCOMPARE(result.over_limit_bytes, 0);

        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression(QStringLiteral("Unsaved recording journals take")));
        result = Store::scan(dir.path(), {inUse, unsaved}, Store::MAX_AGE_SECONDS, 10);
        QVERIFY(QFile::exists(unsaved));
        QVERIFY(QFile::exists(inUse));
        // The number reported is the whole size of what stays, not the part of it above the 10
        // bytes allowed.
        QCOMPARE(result.over_limit_bytes, QFileInfo(unsaved).size());
        ::close(lock);
    }

    // On the pool, newest first; the store waits for its scan when it goes.
    void defaultLimitFollowsTheFreeSpace_data() {
        QTest::addColumn<qint64>("free");
        QTest::addColumn<qint64>("journals");
        QTest::addColumn<qint64>("expected");
        const qint64 GB = 1000LL * 1000 * 1000;
        // The rows expect half of the free space and the journals together, but not less than
        // this. For example, 20 GB free with 6 GB of journals gives 26 / 2 = 13 GB, while 3 GB
        // free would give 1.5 GB and falls back to it.
        const qint64 least = Store::MAX_TOTAL_BYTES;
        QTest::newRow("free space not known") << qint64(-1) << qint64(0) << least;
        QTest::newRow("a full disk") << qint64(0) << qint64(0) << least;
        QTest::newRow("little free space keeps the least") << 3 * GB << qint64(0) << least;
        QTest::newRow("20 GB free") << 20 * GB << qint64(0) << 10 * GB;
        QTest::newRow("journals already there count as room") << 20 * GB << 6 * GB << 13 * GB;
        QTest::newRow("little free space but many journals") << 1 * GB << 9 * GB << 5 * GB;
        QTest::newRow("a large disk") << 1000 * GB << qint64(0) << 500 * GB;
        // The negative size has to count as 0. Added as it is, it would make the result a few
        // bytes less than 10 GB.
        QTest::newRow("a journal size that makes no sense") << 20 * GB << qint64(-5) << 10 * GB;
    }

    void defaultLimitFollowsTheFreeSpace() {
        QFETCH(qint64, free);
        QFETCH(qint64, journals);
        QFETCH(qint64, expected);
        QCOMPARE(Store::defaultMaxTotalBytes(free, journals), expected);
    }

    // A recording of 200 M readings fits by default on a disk with 20 GB free.
    void twoHundredMillionReadingsFitOnTwentyGigabytes() {
        const qint64 readings = 200'000'000;
        // Rounded up, because a last block that is only partly full still has a header.
        const qint64 blocks = (readings + RecordingJournalFile::MAX_BLOCK_RECORDS - 1) /
                              RecordingJournalFile::MAX_BLOCK_RECORDS;
        const qint64 journal = qint64(RecordingJournalFile::MAX_PRODUCT_BYTES) + 64 +
                               readings * qint64(RecordingJournalFile::RECORD_SIZE) +
                               blocks * qint64(RecordingJournalFile::BLOCK_HEADER_SIZE);
        // Guards the calculation itself: the readings alone take 4 GB at 20 bytes each, so a
        // smaller sum would make the next check pass without meaning anything.
        QVERIFY(journal > 4'000'000'000LL);
        QVERIFY(Store::defaultMaxTotalBytes(20'000'000'000LL, 0) >= journal);
    }

    void freeSpaceOfAFolderNotYetMade() {
        QTemporaryDir dir;
        // None of these three folders exists, so the answer has to come from the disk that they
        // would be made on.
        const qint64 free = Store::freeBytes(dir.filePath(QStringLiteral("journal/not/yet")));
        QVERIFY(free > 0);
        // Other programs write meanwhile: the same disk, give or take.
        QVERIFY(qAbs(free - Store::freeBytes(dir.path())) < 1'000'000'000LL);
    }

    void scansOnThePool() {
        QTemporaryDir dir;
        // The older journal has 2 readings and the newer one 3, so the counts alone show the order
        // in which they are listed.
        writeBytes(dir.filePath(File::fileNameFor(START)), journalBytes({2}));
        writeBytes(dir.filePath(File::fileNameFor(START + 60)),
                   journalBytes({3}, {}, stageHeader(START + 60)));
        QThreadPool pool;
        Store store(dir.path(), &pool);
        QSignalSpy finished(&store, &Store::scanFinished);
        store.startScan();
        QVERIFY(finished.wait(5000));
        QCOMPARE(store.scanResult().candidates.size(), 2u);
        QCOMPARE(store.scanResult().candidates[0].readings, 3);
        QCOMPARE(store.scanResult().candidates[1].readings, 2);
        const std::vector<Store::Summary> listed = store.summaries();
        QCOMPARE(listed.size(), 2u);
        QCOMPARE(listed[0].readings, 3);
        // The last of the 3 readings is at 1.0 s.
        QCOMPARE(listed[0].duration, 1.0);
        QVERIFY(!listed[0].saved);
        // Going away while its scan runs waits for the scan.
        auto other = std::make_unique<Store>(dir.path(), &pool);
        // The store is destroyed right after the start, without the event loop running in between,
        // so its destructor cannot rely on a signal to learn that the scan is over.
        other->startScan();
        other.reset();
    }
};

// Gives the tests a QCoreApplication without a GUI. Its event loop is what the spies wait in for
// signals of work done on the pool.
QTEST_GUILESS_MAIN(TestRecordingJournalStore)
#include "tst_RecordingJournalStore.moc"
