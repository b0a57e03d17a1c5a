/*
 * Builds journals as raw bytes in memory, writes them to a temporary folder and checks what
 * RecordingJournalFile makes of them. The usual path runs from encodeHeader through
 * appendReadingsBlock and appendMark into a QByteArray, then writeBytes, then read, readTail or
 * addMark on the path. Sequence numbers are passed by hand and run on across reading blocks and
 * marks alike, starting at 0 after the header. Damage is made by editing those bytes before they
 * are written, so a test knows exactly which readings should survive. Slots ending in _data supply
 * the rows for the slot of the same name, which Qt Test runs once per row.
 */
#include "models/RecordingJournalFile.h"

#include "Foundation/ErrorKinds.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <limits>
#include <thread>

using File = RecordingJournalFile;

namespace {

// The start time has a fraction of .125, which a double holds exactly, and the product text has a
// character outside ASCII, so a loss in the number or in the text encoding shows up in the round
// trip.
File::Header stageHeader() {
    File::Header header;
    header.start_time = 1765803622.125;
    header.product_id = QStringLiteral("PS-120 µ");
    header.serial_no = 4200017;
    return header;
}

// Elapsed times step by 0.25 from `first`, temperatures by 0.1 from 20.0, and the status cycles
// through 0 to 3. readings(4, 10.0) therefore gives 10.0, 10.25, 10.5 and 10.75 with status 0, 1,
// 2 and 3. Neighbouring readings differ in all three fields, so a shifted or swapped reading is
// noticed.
std::vector<File::Reading> readings(int count, double first) {
    std::vector<File::Reading> out;
    for (int i = 0; i < count; ++i)
        out.push_back({first + i * 0.25, 20.0 + i * 0.1, std::int32_t(i % 4)});
    return out;
}

// Truncate matters for tests that write the same path repeatedly: without it a shorter version
// would keep the end of the longer one before it. The file is closed when `file` goes out of
// scope, so the bytes are there for the next reader.
void writeBytes(const QString &path, const QByteArray &bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

// The sizes come first because a failed QCOMPARE returns from this helper, which keeps the loop
// from indexing past the end of a shorter `elapsed`. For doubles QCOMPARE allows a tiny relative
// difference.
void compareReadings(const File::Contents &contents, const std::vector<File::Reading> &expected) {
    QCOMPARE(contents.count, expected.size());
    QCOMPARE(contents.elapsed.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        QCOMPARE(contents.elapsed[i], expected[i].elapsed);
        QCOMPARE(contents.temperature[i], expected[i].temperature);
        QCOMPARE(contents.status[i], expected[i].status);
    }
}

}  // namespace

class TestRecordingJournalFile : public QObject {
    Q_OBJECT

  private slots:
    // Two blocks of different sizes show that read joins them in file order into one run of
    // readings. The closing mark takes sequence 2 just as a block would, which is why the next
    // free number is 3.
    void roundTripsHeaderAndReadings() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("a.qvjournal"));
        const auto first = readings(3, 0.0);
        const auto second = readings(5, 1.0);
        QByteArray bytes = File::encodeHeader(stageHeader());
        File::appendReadingsBlock(bytes, 0, first.data(), first.size());
        File::appendReadingsBlock(bytes, 1, second.data(), second.size());
        File::appendMark(bytes, File::CLOSED_MARK, 2);
        writeBytes(path, bytes);

        const File::Contents contents = File::read(path);
        QCOMPARE(contents.header.start_time, stageHeader().start_time);
        QCOMPARE(contents.header.product_id, stageHeader().product_id);
        QCOMPARE(contents.header.serial_no, stageHeader().serial_no);
        auto all = first;
        all.insert(all.end(), second.begin(), second.end());
        compareReadings(contents, all);
        QVERIFY(contents.closed_cleanly);
        QCOMPARE(contents.valid_size, qint64(bytes.size()));
        QCOMPARE(contents.next_sequence, 3u);

        // Counting alone holds no readings but finds the same number.
        const File::Contents counted = File::read(path, false);
        QCOMPARE(counted.count, all.size());
        QVERIFY(counted.elapsed.empty());
    }

    // A writer killed or a machine switched off mid-write leaves any prefix of the last block, or
    // a tail of zeros, or garbage: everything before that block is recovered, nothing after it.
    void recoversEverythingBeforeATornLastBlock() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("torn.qvjournal"));
        const auto intact = readings(6, 0.0);
        const auto last = readings(4, 10.0);
        QByteArray bytes = File::encodeHeader(stageHeader());
        File::appendReadingsBlock(bytes, 0, intact.data(), 2);
        File::appendReadingsBlock(bytes, 1, intact.data() + 2, 4);
        const qint64 lastStart = bytes.size();
        File::appendReadingsBlock(bytes, 2, last.data(), last.size());
        const qint64 lastEnd = bytes.size();

        // The last block is 16 + 4 * 20 = 96 bytes, so this tries 96 cut positions in three forms
        // each. The first cut removes the block entirely and the last leaves it one byte short, so
        // tears in the block header and in the readings are both covered.
        for (qint64 cut = lastStart; cut < lastEnd; ++cut) {
            for (const char *form : {"cut", "zero-filled", "garbage"}) {
                QByteArray torn = bytes.left(cut);
                if (std::strcmp(form, "zero-filled") == 0)
                    torn.append(QByteArray(lastEnd - cut, '\0'));
                else if (std::strcmp(form, "garbage") == 0)
                    torn.append(QByteArray(lastEnd - cut, '\x5a'));
                writeBytes(path, torn);
                // Zeros can restore the very bytes they replace; that block is whole again.
                if (torn == bytes)
                    continue;
                const File::Contents contents = File::read(path);
                const QByteArray where = QByteArrayLiteral("torn at byte ") +
                                         QByteArray::number(cut - lastStart) + " of the last block (" + form +
                                         ")";
                QVERIFY2(contents.count == intact.size(), where.constData());
                // valid_size is where the torn block began, not where the readable bytes seem to
                // stop, and the torn block's number 2 is free again. A writer that goes on from
                // here replaces the torn block without leaving a hole in the sequence.
                QVERIFY2(contents.valid_size == lastStart, where.constData());
                QVERIFY2(!contents.closed_cleanly, where.constData());
                QVERIFY2(contents.next_sequence == 2, where.constData());
                compareReadings(contents, intact);
            }
        }
        writeBytes(path, bytes);
        QCOMPARE(File::read(path).count, intact.size() + last.size());
    }

    // Damage costs only the damaged blocks: reading goes on at the next block whose kind, count
    // and checksum hold, and says how many readings it skipped.
    void resyncsPastDamagedBlocks_data() {
        QTest::addColumn<int>("damagedBlock");  // -1: none
        QTest::addColumn<int>("offset");        // into that block
        QTest::addColumn<QByteArray>("tail");
        QTest::addColumn<int>("kept");
        QTest::addColumn<int>("skipped");
        QTest::addColumn<bool>("tailCut");  // whether a mark may cut what follows the last intact block
        // The offsets follow the 16-byte block header: kind from 0, sequence from 4, count from 8,
        // checksum from 12, with the readings after it. 16 + 7 is thus the eighth byte of the
        // first reading. Block sizes are 3, 4, 2 and 4, so losing block 0 keeps 10 of 13 and
        // losing block 1 keeps 9.
        QTest::newRow("first block, payload byte") << 0 << 16 + 7 << QByteArray() << 10 << 3 << true;
        QTest::newRow("middle block, payload byte") << 1 << 16 + 7 << QByteArray() << 9 << 4 << true;
        QTest::newRow("middle block, checksum") << 1 << 12 << QByteArray() << 9 << 4 << true;
        // Offset 10 is the third byte of the count. On a little-endian machine the flipped bit
        // adds 4194304, turning 4 into 4194308, a count that must not be used to find the next
        // block or to reserve memory.
        QTest::newRow("middle block, count beyond limit") << 1 << 10 << QByteArray() << 9 << 4 << true;
        QTest::newRow("middle block, kind") << 1 << 0 << QByteArray() << 9 << 4 << true;
        QTest::newRow("middle block, sequence") << 1 << 5 << QByteArray() << 9 << 4 << true;
        QTest::newRow("zero-filled tail") << -1 << 0 << QByteArray(100, '\0') << 13 << 0 << true;
        QTest::newRow("garbage tail") << -1 << 0 << QByteArray(100, '\x5a') << 13 << 0 << true;
        // Far longer than the other tails, this one is not treated as a torn last block: addMark
        // leaves it in place and the mark lands behind it. The read that follows has to get past
        // 200000 unreadable bytes to find that mark.
        QTest::newRow("long unreadable tail") << -1 << 0 << QByteArray(200000, '\x5a') << 13 << 0 << false;
    }
    void resyncsPastDamagedBlocks() {
        QFETCH(int, damagedBlock);
        QFETCH(int, offset);
        QFETCH(QByteArray, tail);
        QFETCH(int, kept);
        QFETCH(int, skipped);
        QFETCH(bool, tailCut);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("bad.qvjournal"));
        const auto data = readings(13, 0.0);
        QByteArray bytes = File::encodeHeader(stageHeader());
        std::vector<qint64> starts;
        const int sizes[] = {3, 4, 2, 4};
        int at = 0;
        for (int block = 0; block < 4; ++block) {
            starts.push_back(bytes.size());
            File::appendReadingsBlock(bytes, std::uint32_t(block), data.data() + at,
                                      std::size_t(sizes[block]));
            at += sizes[block];
        }
        const qint64 intactEnd = bytes.size();
        // XOR with 0x40 flips one bit, so the byte differs from the original whatever it held. The
        // checksum is left as it was, so it no longer fits the block.
        if (damagedBlock >= 0)
            bytes[starts[std::size_t(damagedBlock)] + offset] =
                char(bytes[starts[std::size_t(damagedBlock)] + offset] ^ 0x40);
        bytes += tail;
        writeBytes(path, bytes);

        const File::Contents contents = File::read(path);
        QCOMPARE(int(contents.count), kept);
        QCOMPARE(int(contents.skipped_readings), skipped);
        // valid_size is the end of the last intact block, not the start of the first damage: with
        // block 1 broken, blocks 2 and 3 still count. Block 3 survives in all rows, so the next
        // sequence is 4 throughout.
        QCOMPARE(contents.valid_size, intactEnd);
        QCOMPARE(contents.next_sequence, 4u);
        // The readings kept are those of the intact blocks, in order.
        std::vector<File::Reading> expected;
        at = 0;
        for (int block = 0; block < 4; ++block) {
            if (block != damagedBlock)
                expected.insert(expected.end(), data.begin() + at, data.begin() + at + sizes[block]);
            at += sizes[block];
        }
        compareReadings(contents, expected);

        // Marking cuts a torn last block at most; bytes it could not read stay for a later reader.
        File::addMark(path, File::ASKED_MARK);
        const File::Contents marked = File::read(path);
        QVERIFY(marked.asked);
        QCOMPARE(int(marked.count), kept);
        // A mark is a bare block header of 16 bytes. Where the tail may be cut, the 100 stray
        // bytes go and the file ends at intactEnd + 16; with the long tail it ends 16 bytes after
        // everything that was there. Rows with a damaged block have no tail, so their file just
        // grows by 16: the damaged block itself is not removed.
        QCOMPARE(QFileInfo(path).size(), (tailCut ? intactEnd : qint64(bytes.size())) + 16);
        if (damagedBlock >= 0)
            QCOMPARE(QFileInfo(path).size(), qint64(bytes.size()) + 16);
    }

    // Readings that are not numbers are refused one by one; the rest of their block is kept.
    void refusesNonFiniteReadings() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("nan.qvjournal"));
        auto data = readings(4, 0.0);
        // The bad values go in before the block is encoded, so its checksum holds and only a check
        // of the single readings can refuse them. Readings 0 and 3 stay, 1 and 2 are counted as
        // skipped.
        data[1].temperature = std::numeric_limits<double>::quiet_NaN();
        data[2].elapsed = -std::numeric_limits<double>::infinity();
        QByteArray bytes = File::encodeHeader(stageHeader());
        File::appendReadingsBlock(bytes, 0, data.data(), data.size());
        writeBytes(path, bytes);
        const File::Contents contents = File::read(path);
        compareReadings(contents, {data[0], data[3]});
        QCOMPARE(contents.skipped_readings, 2u);
    }

    // Each row names the error kind it expects, since a damaged header and a format from a later
    // version are told apart.
    void refusesWhatIsNotAJournal_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("kind");
        QByteArray header = File::encodeHeader(stageHeader());
        QTest::newRow("empty") << QByteArray() << "JournalHeaderError";
        QTest::newRow("header cut short") << header.left(header.size() - 1) << "JournalHeaderError";
        QByteArray magic = header;
        magic[0] = 'X';
        QTest::newRow("other magic") << magic << "JournalHeaderError";
        QByteArray flipped = header;
        // Only the version byte changes here and the checksum no longer fits, so this counts as
        // damage. The next row makes the same change with a matching checksum and is reported as a
        // later version: the version is believed only once the checksum holds.
        flipped[8] = 2;
        QTest::newRow("flipped version byte") << flipped << "JournalHeaderError";
        QByteArray later = header;
        later[8] = 2;
        // The header's last four bytes are a checksum over everything before them, hence the size
        // minus 4.
        const std::uint32_t crc = File::checksum(later.constData(), std::size_t(later.size() - 4));
        std::memcpy(later.data() + later.size() - 4, &crc, 4);
        QTest::newRow("later version") << later << "JournalVersionError";
        QByteArray product = header;
        // The text starts at byte 34, after 32 fixed bytes and a two-byte length, so this turns
        // the '-' of the product text into ','. The result is still readable text, and only the
        // checksum gives it away.
        product[36] = char(product[36] ^ 1);
        QTest::newRow("damaged product text") << product << "JournalHeaderError";
        const auto withStart = [](double start) {
            File::Header h = stageHeader();
            h.start_time = start;
            return File::encodeHeader(h);
        };
        QTest::newRow("start time not a number")
            << withStart(std::numeric_limits<double>::quiet_NaN()) << "JournalHeaderError";
        // These two start times are finite and their checksums hold, so a range check has to
        // refuse them. 1e12 seconds lies more than 31000 years after 1970.
        QTest::newRow("start time long before any stage") << withStart(-2.2e122) << "JournalHeaderError";
        QTest::newRow("start time in the far future") << withStart(1e12) << "JournalHeaderError";
        // A product text longer than the format allows, with a checksum that holds.
        QByteArray longProduct = header.left(32);
        const std::uint16_t length = 1025;
        longProduct.append(reinterpret_cast<const char *>(&length), 2);
        longProduct.append(QByteArray(length, 'p'));
        // The size stored at byte 12 covers the whole header including its checksum: 32 + 2 + 1025
        // + 4 = 1063. Size and checksum are both brought into line, in that order because the
        // checksum covers the size, so that the text length is the one thing left to refuse.
        const std::uint32_t headerSize = std::uint32_t(longProduct.size() + 4);
        std::memcpy(longProduct.data() + 12, &headerSize, 4);
        const std::uint32_t longCrc =
            File::checksum(longProduct.constData(), std::size_t(longProduct.size()));
        longProduct.append(reinterpret_cast<const char *>(&longCrc), 4);
        QTest::newRow("product text over 1024 bytes") << longProduct << "JournalHeaderError";
    }
    void refusesWhatIsNotAJournal() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, kind);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("x.qvjournal"));
        writeBytes(path, bytes);
        try {
            File::read(path);
            QFAIL("read a journal it should have refused");
        } catch (const ValueError &error) {
            QCOMPARE(error.kind(), kind);
        }
        // readTail has to refuse the same bytes as the full read, though here only the common base
        // type is checked. A file that does not exist is an OSError instead, which keeps bad
        // content apart from a file that cannot be opened.
        QVERIFY_THROWS_EXCEPTION(ValueError, File::readTail(path));
        QVERIFY_THROWS_EXCEPTION(OSError, File::read(dir.filePath(QStringLiteral("missing"))));
    }

    // Start-up learns from the last bytes whether a journal was closed, saved or offered.
    void readsTheStateFromTheTail_data() {
        QTest::addColumn<QList<std::uint32_t>>("marks");
        QTest::addColumn<bool>("closed");
        QTest::addColumn<bool>("asked");
        QTest::addColumn<bool>("saved");
        using L = QList<std::uint32_t>;
        QTest::newRow("still open") << L{} << false << false << false;
        QTest::newRow("closed unsaved") << L{File::CLOSED_MARK} << true << false << false;
        QTest::newRow("saved and closed") << L{File::SAVED_MARK, File::CLOSED_MARK} << true << false << true;
        QTest::newRow("offered") << L{File::ASKED_MARK} << false << true << false;
        QTest::newRow("offered and closed")
            << L{File::ASKED_MARK, File::CLOSED_MARK} << true << true << false;
        QTest::newRow("saved, not closed") << L{File::SAVED_MARK} << false << false << true;
    }
    void readsTheStateFromTheTail() {
        QFETCH(QList<std::uint32_t>, marks);
        QFETCH(bool, closed);
        QFETCH(bool, asked);
        QFETCH(bool, saved);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("t.qvjournal"));
        const auto data = readings(5, 0.0);
        QByteArray bytes = File::encodeHeader(stageHeader());
        File::appendReadingsBlock(bytes, 0, data.data(), data.size());
        // The readings block took number 0, so the marks go on from 1.
        std::uint32_t sequence = 1;
        for (const std::uint32_t mark : marks)
            File::appendMark(bytes, mark, sequence++);
        writeBytes(path, bytes);
        const File::Tail tail = File::readTail(path);
        QCOMPARE(tail.closed, closed);
        QCOMPARE(tail.asked, asked);
        QCOMPARE(tail.saved, saved);
        QCOMPARE(tail.header.product_id, stageHeader().product_id);
        // The whole read agrees.
        const File::Contents contents = File::read(path, false);
        // readTail and read must give the same answer for a row, or start-up would judge a journal
        // differently from the code that later loads it. Passing false asks for the count and the
        // state without the readings.
        QCOMPARE(contents.closed_cleanly, closed);
        QCOMPARE(contents.asked, asked);
        QCOMPARE(contents.saved, saved);
    }

    // Reading shares the file, marking takes it alone; a writer's lock keeps both out.
    void locksTheFile() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("l.qvjournal"));
        const auto data = readings(3, 0.0);
        QByteArray bytes = File::encodeHeader(stageHeader());
        File::appendReadingsBlock(bytes, 0, data.data(), data.size());
        writeBytes(path, bytes);
        // flock locks belong to the open file description, not to the process. This separate
        // descriptor therefore conflicts with the ones File opens itself, and one process can play
        // both sides.
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
        QVERIFY(fd >= 0);
        QCOMPARE(::flock(fd, LOCK_SH), 0);
        QCOMPARE(File::read(path).count, 3u);
        QVERIFY_THROWS_EXCEPTION(JournalInUseError, File::addMark(path, File::ASKED_MARK));
        // This turns the shared lock into an exclusive one and waits for other holders. It returns
        // at once only because the earlier read and the refused addMark have let go of their
        // locks; a lock left behind would hang the test here.
        QCOMPARE(::flock(fd, LOCK_EX), 0);
        QVERIFY_THROWS_EXCEPTION(JournalInUseError, File::read(path));
        QVERIFY_THROWS_EXCEPTION(JournalInUseError, File::readTail(path));
        // Lock::None ignores the writer's lock, which is how a journal can be looked at while it
        // is still being written.
        QCOMPARE(File::read(path, true, File::Lock::None).count, 3u);
        ::close(fd);
        File::addMark(path, File::ASKED_MARK);
        QVERIFY(File::read(path).asked);
    }

    // Two copies of the program read one journal while one of them marks it and another cuts it.
    void readersSurviveAJournalChangingUnderThem() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("race.qvjournal"));
        const auto data = readings(8000, 0.0);
        QByteArray bytes = File::encodeHeader(stageHeader());
        for (std::uint32_t block = 0; block < 40; ++block)
            File::appendReadingsBlock(bytes, block, data.data(), data.size());
        writeBytes(path, bytes);
        std::atomic<bool> stop{false};
        std::atomic<int> reads{0};
        std::atomic<bool> partial{false};
        // Readers take no lock, so they may meet the file empty, half written or freshly cut. An
        // Error is an accepted outcome and is not counted in `reads`; what must not happen is a
        // crash or a result holding part of a block.
        const auto reader = [&] {
            while (!stop.load()) {
                try {
                    const File::Contents contents = File::read(path, true, File::Lock::None);
                    // The blocks hold 8000 readings each, so a count that is not a multiple of
                    // 8000 means a block was taken in part.
                    if (contents.count % data.size() != 0)
                        partial = true;
                    ++reads;
                } catch (const Error &) {
                }
            }
        };
        std::thread first(reader);
        std::thread second(reader);
        for (int round = 0; round < 20; ++round) {
            try {
                File::addMark(path, File::ASKED_MARK);
            } catch (const JournalInUseError &) {
            }
            // Half the file is half a header plus 20 blocks, which falls half a header short of
            // the end of the 20th block. A reader of this state should find 19 whole blocks,
            // 152000 readings, and drop the torn one. Writing the bytes again empties the file
            // first, which gives the readers one more state to survive.
            QCOMPARE(::truncate(QFile::encodeName(path).constData(), off_t(bytes.size() / 2)), 0);
            writeBytes(path, bytes);
        }
        // Reads that ended in an error do not count, so this proves that the readers also got
        // results. The last round leaves the file whole, so they can still reach four after the
        // loop.
        QTRY_VERIFY(reads.load() >= 4);
        stop = true;
        first.join();
        second.join();
        QVERIFY(!partial.load());  // a block cut off under a reader is dropped whole
    }

    // "Asked" holds only for the readings before the mark; a journal that went on afterwards
    // (a recovered recording continued) is unsaved news again.
    void marksCountOnlyAtTheEnd() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("m.qvjournal"));
        const auto data = readings(4, 0.0);
        QByteArray bytes = File::encodeHeader(stageHeader());
        File::appendReadingsBlock(bytes, 0, data.data(), 2);
        // Seven bytes are fewer than a block header, so they can only be a torn tail.
        writeBytes(path, bytes + QByteArray(7, '\x01'));

        File::addMark(path, File::ASKED_MARK);
        File::Contents contents = File::read(path);
        QVERIFY(contents.asked);
        QVERIFY(!contents.closed_cleanly);
        QCOMPARE(contents.count, 2u);
        QCOMPARE(contents.valid_size, contents.file_size);  // the torn tail was cut off first

        QByteArray more;
        // The new block goes on from the sequence the read reported, after block 0 and the mark.
        // It adds readings behind the mark, so `asked` is false again although the mark is still
        // in the file.
        File::appendReadingsBlock(more, contents.next_sequence, data.data() + 2, 2);
        QFile file(path);
        QVERIFY(file.open(QIODevice::Append));
        file.write(more);
        file.close();
        contents = File::read(path);
        QVERIFY(!contents.asked);
        QCOMPARE(contents.count, 4u);

        File::addMark(path, File::CLOSED_MARK);
        QVERIFY(File::read(path).closed_cleanly);
    }

    // QDateTime without a time zone means local time, so the name shows the local clock, with
    // dashes in place of the colons. The start is given in seconds as a double, which at this size
    // still resolves well under a microsecond; the .123 must come back as exactly 123 milliseconds
    // and not be cut to 122.
    void namesTheFileAfterTheStart() {
        const QDateTime start(QDate(2026, 12, 15), QTime(13, 0, 22, 123));
        QCOMPARE(File::fileNameFor(double(start.toMSecsSinceEpoch()) / 1000.0),
                 QStringLiteral("journal-2026-12-15T13-00-22.123.qvjournal"));
    }
};

// The guiless main creates a QCoreApplication, so the tests run without a display. The moc include
// below is needed because the Q_OBJECT class is defined in a source file rather than a header.
QTEST_GUILESS_MAIN(TestRecordingJournalFile)
#include "tst_RecordingJournalFile.moc"
