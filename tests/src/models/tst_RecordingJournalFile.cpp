#include "models/RecordingJournalFile.h"

#include "Foundation/ErrorKinds.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <cstring>

using File = RecordingJournalFile;

namespace {

File::Header stageHeader() {
    File::Header header;
    header.start_time = 1765803622.125;
    header.product_id = QStringLiteral("PS-120 µ");
    header.serial_no = 4200017;
    return header;
}

std::vector<File::Reading> readings(int count, double first) {
    std::vector<File::Reading> out;
    for (int i = 0; i < count; ++i)
        out.push_back({first + i * 0.25, 20.0 + i * 0.1, std::int32_t(i % 4)});
    return out;
}

void writeBytes(const QString &path, const QByteArray &bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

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
                QVERIFY2(contents.valid_size == lastStart, where.constData());
                QVERIFY2(!contents.closed_cleanly, where.constData());
                QVERIFY2(contents.next_sequence == 2, where.constData());
                compareReadings(contents, intact);
            }
        }
        writeBytes(path, bytes);
        QCOMPARE(File::read(path).count, intact.size() + last.size());
    }

    void stopsAtADamagedOrMisplacedBlock_data() {
        QTest::addColumn<int>("offset");  // into the second block
        QTest::addColumn<int>("block");   // which of the blocks' sequence numbers to break
        QTest::newRow("flipped payload byte") << 16 + 7 << -1;
        QTest::newRow("flipped checksum") << 12 << -1;
        QTest::newRow("count beyond limit") << 10 << -1;
        QTest::newRow("unknown kind") << 0 << -1;
        QTest::newRow("sequence skips a block") << -1 << 1;
    }
    void stopsAtADamagedOrMisplacedBlock() {
        QFETCH(int, offset);
        QFETCH(int, block);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("bad.qvjournal"));
        const auto data = readings(9, 0.0);
        QByteArray bytes = File::encodeHeader(stageHeader());
        File::appendReadingsBlock(bytes, 0, data.data(), 3);
        const qint64 secondStart = bytes.size();
        File::appendReadingsBlock(bytes, block == 1 ? 5 : 1, data.data() + 3, 3);
        File::appendReadingsBlock(bytes, 2, data.data() + 6, 3);
        if (offset >= 0)
            bytes[secondStart + offset] = char(bytes[secondStart + offset] ^ 0x40);
        writeBytes(path, bytes);
        const File::Contents contents = File::read(path);
        QCOMPARE(contents.count, 3u);
        QCOMPARE(contents.valid_size, secondStart);
    }

    void refusesWhatIsNotAJournal_data() {
        QTest::addColumn<QByteArray>("bytes");
        QByteArray header = File::encodeHeader(stageHeader());
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("header cut short") << header.left(header.size() - 1);
        QByteArray magic = header;
        magic[0] = 'X';
        QTest::newRow("other magic") << magic;
        QByteArray version = header;
        version[8] = 2;
        QTest::newRow("later version") << version;
        QByteArray product = header;
        product[36] = char(product[36] ^ 1);
        QTest::newRow("damaged product text") << product;
    }
    void refusesWhatIsNotAJournal() {
        QFETCH(QByteArray, bytes);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("x.qvjournal"));
        writeBytes(path, bytes);
        QVERIFY_THROWS_EXCEPTION(ValueError, File::read(path));
        QVERIFY_THROWS_EXCEPTION(OSError, File::read(dir.filePath(QStringLiteral("missing"))));
    }

    // "Asked" holds only for the readings before the mark; a journal that went on afterwards
    // (a recovered recording continued) is unsaved news again.
    void marksCountOnlyAtTheEnd() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("m.qvjournal"));
        const auto data = readings(4, 0.0);
        QByteArray bytes = File::encodeHeader(stageHeader());
        File::appendReadingsBlock(bytes, 0, data.data(), 2);
        writeBytes(path, bytes + QByteArray(7, '\x01'));

        File::addMark(path, File::ASKED_MARK);
        File::Contents contents = File::read(path);
        QVERIFY(contents.asked);
        QVERIFY(!contents.closed_cleanly);
        QCOMPARE(contents.count, 2u);
        QCOMPARE(contents.valid_size, contents.file_size);  // the torn tail was cut off first

        QByteArray more;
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

    void namesTheFileAfterTheStart() {
        const QDateTime start(QDate(2026, 12, 15), QTime(13, 0, 22, 123));
        QCOMPARE(File::fileNameFor(double(start.toMSecsSinceEpoch()) / 1000.0),
                 QStringLiteral("journal-2026-12-15T13-00-22.123.qvjournal"));
    }
};

QTEST_GUILESS_MAIN(TestRecordingJournalFile)
#include "tst_RecordingJournalFile.moc"
