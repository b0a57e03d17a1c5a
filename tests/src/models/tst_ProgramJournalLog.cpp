#include "models/ProgramJournalLog.h"
#include "models/RecordingJournal.h"
#include "models/RecordingJournalFile.h"
#include "models/RecordingJournalReader.h"
#include "models/SetpointProgramFile.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <cstring>

using namespace std::chrono_literals;

namespace {

using File = RecordingJournalFile;

File::Header header() {
    File::Header h;
    h.start_time = 1765803622.5;
    h.product_id = QStringLiteral("PS-120");
    return h;
}

// Ramps from 20 to 40 over 600 seconds, holds there until the stage has arrived, and has its last
// point, 25, at 900.
SetpointProgram rampAndHold() {
    SetpointProgram program;
    program.points = {{0, 20, true}, {600, 40, false, true}, {900, 25}};
    return program;
}

// A program whose file is larger than one journal block holds.
SetpointProgram large() {
    std::vector<std::pair<double, double>> points;
    for (int i = 0; i < 9000; ++i)
        points.emplace_back(i * 10.0 + 0.125, 20.0 + (i % 70) * 0.25);
    return SetpointProgram::fromSetpoints(points);
}

// Builds a player's progress by hand, so no player has to run.
ProgramPlayer::Progress at(int point, double elapsed, double held = 0.0, bool waiting = false,
                           bool finished = false) {
    ProgramPlayer::Progress progress;
    progress.point = point;
    progress.elapsed = elapsed;
    progress.held = held;
    progress.waiting = waiting;
    progress.finished = finished;
    return progress;
}

}  // namespace

class TestProgramJournalLog : public QObject {
    Q_OBJECT

  private slots:
    void init() { QVERIFY(m_dir.isValid()); }
    void programAndPositionComeBack();
    void positionCountsOnUnlessItStoodStill_data();
    void positionCountsOnUnlessItStoodStill();
    void endedProgramIsNotResumable();
    void newJournalIsToldThePlayingProgram();
    void damagedProgramBlockKeepsTheReadings();
    void pagingReaderPassesTheProgramBlocks();
    void largeProgramComesBackWhole();
    void positionsBelongToTheirOwnProgram_data();
    void positionsBelongToTheirOwnProgram();

  private:
    // The tests share one folder, so each uses a file name of its own.
    QString path(const char *name) const { return m_dir.filePath(QString::fromLatin1(name)); }
    // A short drain interval keeps the journal from holding readings back for long.
    static RecordingJournal::Options fast() {
        RecordingJournal::Options options;
        options.drain_interval = 5ms;
        return options;
    }
    QTemporaryDir m_dir;
};

// What a crash leaves: the program as its file would hold it, and where it stood last.
void TestProgramJournalLog::programAndPositionComeBack() {
    const QString file = path("crash.qvjournal");
    {
        // The inner scope ends the journal before the file is read.
        RecordingJournal journal(file, header(), fast());
        ProgramJournalLog log;
        log.attach(&journal);
        for (int i = 0; i < 100; ++i)
            journal.append(i * 0.1, 20.0 + i * 0.01, 1);
        // The program starts when the journal is at 10 s, so its position is the journal's time
        // minus 10: 0.5 at 10.5 and 60 at 70.
        log.started(rampAndHold(), 10.0);
        log.progressed(at(0, 0.5), 10.5);
        for (int i = 100; i < 700; ++i)
            journal.append(i * 0.1, 21.0, 1);
        log.progressed(at(0, 60.0), 70.0);  // every five seconds at most: written
        // One second after the last written position, so it is dropped and the file keeps 60 at 70
        // s.
        log.progressed(at(0, 61.0), 71.0);  // not yet
        journal.close(false);
    }
    const File::Contents contents = File::read(file);
    // 100 readings before the program and 600 after it, none lost to the program's blocks between
    // them.
    QCOMPARE(contents.count, std::size_t(700));
    QCOMPARE(contents.skipped_readings, std::size_t(0));
    QVERIFY(contents.program.has_value());
    QCOMPARE(SetpointProgramFile::programFromJson(contents.program->program), rampAndHold());
    QCOMPARE(contents.program->last.at, 70.0);
    QCOMPARE(contents.program->last.position, 60.0);
    QVERIFY(!contents.program->ended());
    // The readings stopped before the position's own time: it stands where it was written.
    QCOMPARE(contents.program->positionAt(contents.last_elapsed), 60.0);
    // Five seconds after the last position, which was 60 at 70 s, a playing program has moved on
    // to 65.
    QCOMPARE(contents.program->positionAt(75.0), 65.0);
}

// Each row starts from position 100 at 500 s and asks for 530 s. Only a playing program gains the
// 30 seconds; waiting, paused and ended ones stay at 100.
void TestProgramJournalLog::positionCountsOnUnlessItStoodStill_data() {
    QTest::addColumn<int>("flags");
    QTest::addColumn<double>("expected");
    QTest::newRow("playing") << 0 << 130.0;
    QTest::newRow("waiting at a hold") << int(File::PROGRAM_WAITING) << 100.0;
    QTest::newRow("paused") << int(File::PROGRAM_PAUSED) << 100.0;
    QTest::newRow("ended") << int(File::PROGRAM_ENDED) << 100.0;
}

void TestProgramJournalLog::positionCountsOnUnlessItStoodStill() {
    QFETCH(int, flags);
    QFETCH(double, expected);
    File::ProgramState state;
    // In order: the journal's time, the program's position and the flags.
    state.last = {500.0, 100.0, flags};
    QCOMPARE(state.positionAt(530.0), expected);
    // Never back before the last position, whatever the clock says.
    QCOMPARE(state.positionAt(400.0), 100.0);
}

void TestProgramJournalLog::endedProgramIsNotResumable() {
    const QString file = path("ended.qvjournal");
    {
        RecordingJournal journal(file, header(), fast());
        ProgramJournalLog log;
        log.attach(&journal);
        journal.append(0.0, 20.0, 1);
        log.started(rampAndHold(), 0.0);
        // The program waits at its second point. It is ended 100 seconds later without further
        // progress, and these seconds must not be added to the position.
        log.progressed(at(1, 600.0, 0.0, true), 600.0);
        journal.append(700.0, 39.0, 1);
        log.ended(700.0);
        journal.close(false);
    }
    const File::Contents contents = File::read(file);
    QVERIFY(contents.program.has_value());
    QVERIFY(contents.program->ended());
    // Waiting when it was stopped: the clock had stood still.
    QCOMPARE(contents.program->last.position, 600.0);
}

// The recording a program starts clears the plot and begins a new journal after the program began.
void TestProgramJournalLog::newJournalIsToldThePlayingProgram() {
    const QString file = path("later.qvjournal");
    ProgramJournalLog log;
    // No journal is attached yet, so the log has to remember the program itself. It begins at
    // position 250, which makes 260 the position ten seconds later.
    log.started(rampAndHold(), 0.0, 250.0);
    log.progressed(at(0, 260.0), 10.0);
    {
        RecordingJournal journal(file, header(), fast());
        // Attaching must write the program and its latest position into the new journal, since
        // started() will not be called again.
        log.attach(&journal);
        journal.append(10.5, 27.0, 1);
        // The log outlives this journal, so it is detached before the journal is closed and
        // destroyed.
        log.attach(nullptr);
        journal.close(false);
    }
    const File::Contents contents = File::read(file);
    QVERIFY(contents.program.has_value());
    QCOMPARE(contents.program->last.position, 260.0);
    // Half a second after the position 260 at 10 s, so the program still counts as playing.
    QCOMPARE(contents.program->positionAt(10.5), 260.5);
}

// The reader passes a damaged program block like any other; the readings on both sides are kept.
void TestProgramJournalLog::damagedProgramBlockKeepsTheReadings() {
    QByteArray bytes = File::encodeHeader(header());
    const File::Reading before[2] = {{0.0, 20.0, 1}, {1.0, 21.0, 1}};
    const File::Reading after[1] = {{2.0, 22.0, 1}};
    File::appendReadingsBlock(bytes, 0, before, 2);
    // Remembers where the program block begins, so that the damage lands in it and not in the
    // readings.
    const qsizetype programAt = bytes.size();
    File::appendProgramBlock(bytes, 1, SetpointProgramFile::programToJson(rampAndHold()));
    File::appendReadingsBlock(bytes, 2, after, 1);
    // XOR with a value other than zero changes the byte whatever it was, so the block is sure to
    // be damaged.
    bytes[programAt + 40] = char(bytes[programAt + 40] ^ 0x55);
    const QString file = path("damaged.qvjournal");
    QFile out(file);
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.write(bytes);
    out.close();
    const File::Contents contents = File::read(file);
    // Two readings before the block and one after it.
    QCOMPARE(contents.count, std::size_t(3));
    QVERIFY(!contents.program.has_value());
    // The last reading lies behind the damaged block, so the reader did go on past it.
    QCOMPARE(contents.last_elapsed, 2.0);
}

// The plot pages a long recording back through its own reader, which must take a program's blocks
// for what they are, not for damage that ends the journal.
void TestProgramJournalLog::pagingReaderPassesTheProgramBlocks() {
    QByteArray bytes = File::encodeHeader(header());
    const File::Reading before[2] = {{0.0, 20.0, 1}, {1.0, 21.0, 1}};
    const File::Reading after[2] = {{2.0, 22.0, 2}, {3.0, 23.0, 2}};
    File::appendReadingsBlock(bytes, 0, before, 2);
    File::appendProgramBlock(bytes, 1, SetpointProgramFile::programToJson(rampAndHold()));
    // A position block follows the program block, so the reader has to pass two blocks in a row
    // that hold no readings.
    File::appendPositionBlock(bytes, 2, {1.5, 1.5, 0});
    File::appendReadingsBlock(bytes, 3, after, 2);
    const QString file = path("paged.qvjournal");
    QFile out(file);
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.write(bytes);
    out.close();

    RecordingJournalReader reader(file, 1);
    std::vector<double> seen;
    // The readings may arrive in several runs, so they are gathered in one list. The return value
    // counts readings, not blocks: 2 + 2 = 4.
    QCOMPARE(
        reader.extendIndex([&seen](const double *elapsed, const double *, const std::int32_t *,
                                   std::size_t count) { seen.insert(seen.end(), elapsed, elapsed + count); }),
        std::size_t(4));
    QCOMPARE(seen, (std::vector<double>{0.0, 1.0, 2.0, 3.0}));
    double elapsed[3] = {}, temperature[3] = {};
    std::int32_t status[3] = {};
    // Reads three readings from index 1, that is those at 1, 2 and 3 s. The range crosses the
    // program's blocks, so indexes must count readings alone: elapsed[1] is the first one behind
    // them.
    reader.read(1, 3, elapsed, temperature, status);
    QCOMPARE(elapsed[1], 2.0);
    QCOMPARE(temperature[2], 23.0);
    QCOMPARE(status[0], 1);
}

// A program too large for one block follows a small one: it is the one resumed, at its own position.
void TestProgramJournalLog::largeProgramComesBackWhole() {
    const QByteArray json = SetpointProgramFile::programToJson(large());
    QVERIFY(std::size_t(json.size()) > 2 * File::MAX_PROGRAM_BYTES);
    const QString file = path("large.qvjournal");
    {
        RecordingJournal journal(file, header(), fast());
        ProgramJournalLog log;
        log.attach(&journal);
        journal.append(0.0, 20.0, 1);
        log.started(rampAndHold(), 0.0);
        log.progressed(at(1, 600.0), 600.0);
        log.ended(700.0);
        journal.append(1000.0, 25.0, 1);
        log.started(large(), 1000.0);
        log.progressed(at(100, 1009.0), 2009.0);
        journal.append(2009.0, 30.0, 1);
        journal.close(false);
    }
    const File::Contents contents = File::read(file);
    QCOMPARE(contents.count, std::size_t(3));
    QVERIFY(contents.program.has_value());
    QCOMPARE(contents.program->program, json);
    QCOMPARE(SetpointProgramFile::programFromJson(contents.program->program), large());
    QVERIFY(!contents.program->ended());
    QCOMPARE(contents.program->last.at, 2009.0);
    QCOMPARE(contents.program->last.position, 1009.0);
}

// Hand-made journals: a program in parts, parts lost or out of place, and a program block that
// cannot be read. Positions never go to a program other than the one just before them.
void TestProgramJournalLog::positionsBelongToTheirOwnProgram_data() {
    QTest::addColumn<QByteArray>("blocks");
    QTest::addColumn<QByteArray>("program");  // the program read back, empty for none
    QTest::addColumn<double>("position");

    const QByteArray small = SetpointProgramFile::programToJson(rampAndHold());
    const QByteArray big = SetpointProgramFile::programToJson(large());
    const File::Reading reading[1] = {{5.0, 20.0, 1}};
    QByteArray parts;
    const std::uint32_t count = File::appendProgramBlocks(parts, 3, big);
    QVERIFY(count >= 3);
    // Where each part's block begins in `parts`.
    std::vector<qsizetype> starts;
    for (qsizetype at = 0; at < parts.size();) {
        starts.push_back(at);
        std::uint32_t records = 0;
        std::memcpy(&records, parts.constData() + at + 8, 4);
        at += qsizetype(File::BLOCK_HEADER_SIZE + records * File::RECORD_SIZE);
    }
    QCOMPARE(starts.size(), std::size_t(count));
    const auto journal = [&](const QByteArray &programBlocks, std::uint32_t next) {
        QByteArray bytes;
        File::appendReadingsBlock(bytes, 0, reading, 1);
        File::appendProgramBlock(bytes, 1, small);
        File::appendPositionBlock(bytes, 2, {5.0, 300.0, 0});
        bytes += programBlocks;
        File::appendPositionBlock(bytes, next, {6.0, 2009.0, 0});
        return bytes;
    };

    QTest::newRow("program in parts") << journal(parts, 3 + count) << big << 2009.0;
    {
        // A part damaged: the program is lost, and so is the position after it.
        QByteArray damaged = parts;
        damaged[starts[1] + 100] = char(damaged[starts[1] + 100] ^ 0x55);
        QTest::newRow("a part damaged") << journal(damaged, 3 + count) << QByteArray() << 0.0;
    }
    {
        // Parts must follow one another: a reading block between them ends the program.
        QByteArray split = parts.left(starts[1]);
        File::appendReadingsBlock(split, 4, reading, 1);
        // The same parts numbered one later: only their place is wrong.
        QByteArray later;
        File::appendProgramBlocks(later, 4, big);
        split += later.mid(starts[1]);
        QTest::newRow("a reading between the parts") << journal(split, 5 + count - 1) << QByteArray() << 0.0;
    }
    {
        // Only the first part: written by a release that stopped there, or cut by a crash.
        QTest::newRow("first part alone") << journal(parts.left(starts[1]), 4) << QByteArray() << 0.0;
    }
}

void TestProgramJournalLog::positionsBelongToTheirOwnProgram() {
    QFETCH(QByteArray, blocks);
    QFETCH(QByteArray, program);
    QFETCH(double, position);
    const QString file = path("made.qvjournal");
    QFile out(file);
    QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
    out.write(File::encodeHeader(header()) + blocks);
    out.close();
    const File::Contents contents = File::read(file);
    QVERIFY(contents.count >= 1);
    if (program.isEmpty()) {
        QVERIFY2(!contents.program.has_value(),
                 qPrintable(QStringLiteral("resumable at %1").arg(contents.program->last.position)));
        return;
    }
    QVERIFY(contents.program.has_value());
    QCOMPARE(contents.program->program, program);
    QCOMPARE(contents.program->last.position, position);
}

// Needs no display, as only files and numbers are involved.
QTEST_GUILESS_MAIN(TestProgramJournalLog)
#include "tst_ProgramJournalLog.moc"
