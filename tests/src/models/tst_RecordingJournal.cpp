#include "models/RecordingJournal.h"

#include "Foundation/ErrorKinds.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <memory>
#include <mutex>

using namespace std::chrono_literals;

namespace {

RecordingJournalFile::Header header() {
    RecordingJournalFile::Header h;
    h.start_time = 1765803622.5;
    h.product_id = QStringLiteral("PS-120");
    h.serial_no = 17;
    return h;
}

// A disk that takes `room` bytes and then reports itself full; everything it took reaches the file.
struct FullDisk {
    qint64 room = 0;
    std::atomic<int> writes{0};
    std::atomic<int> syncs{0};

    RecordingJournal::SinkFactory factory() {
        return [this](const QString &path, qint64 keep) -> std::unique_ptr<RecordingJournal::Sink> {
            return std::make_unique<Sink>(*this, RecordingJournal::openFile(path, keep));
        };
    }

    struct Sink : RecordingJournal::Sink {
        Sink(FullDisk &disk, std::unique_ptr<RecordingJournal::Sink> file)
            : disk(disk), file(std::move(file)) {}
        void write(const char *data, std::size_t size) override {
            ++disk.writes;
            const qint64 fits = std::min<qint64>(disk.room, qint64(size));
            file->write(data, std::size_t(fits));
            disk.room -= fits;
            if (fits < qint64(size))
                throw OSError(QStringLiteral("the disk is full"));
        }
        void sync() override {
            ++disk.syncs;
            file->sync();
        }
        FullDisk &disk;
        std::unique_ptr<RecordingJournal::Sink> file;
    };
};

// Readings in the file so far; none before the writer has created it.
std::size_t countIn(const QString &path) {
    try {
        return RecordingJournalFile::read(path, false, RecordingJournalFile::Lock::None).count;
    } catch (const Error &) {
        return 0;
    }
}

RecordingJournal::Options fast() {
    RecordingJournal::Options options;
    options.drain_interval = 20ms;
    options.sync_interval = 100ms;
    return options;
}

}  // namespace

class TestRecordingJournal : public QObject {
    Q_OBJECT

  private slots:
    void writesEveryReadingAndClosesCleanly() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("j.qvjournal"));
        RecordingJournal::Options options = fast();
        options.capacity = 20000;
        RecordingJournal journal(path, header(), options);
        // More than one block's worth at once.
        for (int i = 0; i < 19000; ++i)
            journal.append(i * 0.01, 25.0 + (i % 100) * 0.01, i % 4);
        QVERIFY(journal.close(true));
        const RecordingJournalFile::Contents contents = RecordingJournalFile::read(path);
        QVERIFY(contents.closed_cleanly);
        QCOMPARE(contents.count, 19000u);
        QCOMPARE(contents.header.product_id, QStringLiteral("PS-120"));
        QCOMPARE(contents.elapsed[18999], 18999 * 0.01);
        QCOMPARE(contents.status[18998], 2);
        QCOMPARE(journal.appended(), 19000u);
    }

    // Without a close, readings still reach the file within the drain interval: that is what a
    // killed process leaves behind.
    void handsReadingsToTheFileWhileOpen() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("open.qvjournal"));
        FullDisk disk;
        disk.room = 1 << 20;
        RecordingJournal::Options options = fast();
        options.sink_factory = disk.factory();
        RecordingJournal journal(path, header(), options);
        for (int i = 0; i < 5; ++i)
            journal.append(i, 30.0, 1);
        QTRY_COMPARE_WITH_TIMEOUT(countIn(path), 5u, 5000);
        QVERIFY(!RecordingJournalFile::read(path, true, RecordingJournalFile::Lock::None).closed_cleanly);
        QTRY_VERIFY_WITH_TIMEOUT(disk.syncs > 1, 5000);  // the header's sync, then the readings'
        journal.close(false);
        QVERIFY(!RecordingJournalFile::read(path).closed_cleanly);
    }

    void switchesItselfOffOnAFullDisk() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("full.qvjournal"));
        FullDisk disk;
        // Header and one block of three readings fit; the next block is torn by the full disk.
        disk.room = RecordingJournalFile::encodeHeader(header()).size() + 16 + 3 * 20 + 30;
        RecordingJournal::Options options = fast();
        options.sink_factory = disk.factory();
        std::atomic<int> failures{0};
        QString reason;
        std::mutex reasonMutex;
        options.on_failure = [&](const QString &text) {
            ++failures;
            std::lock_guard lock(reasonMutex);
            reason = text;
        };
        RecordingJournal journal(path, header(), options);
        for (int i = 0; i < 3; ++i)
            journal.append(i, 20.0, 0);
        QTRY_COMPARE_WITH_TIMEOUT(countIn(path), 3u, 5000);
        for (int i = 3; i < 10; ++i)
            journal.append(i, 21.0, 2);
        QTRY_VERIFY_WITH_TIMEOUT(journal.failed(), 5000);
        const int writesAtFailure = disk.writes;
        for (int i = 10; i < 100; ++i)
            journal.append(i, 22.0, 2);
        QVERIFY(!journal.close(true));
        QCOMPARE(failures.load(), 1);
        QCOMPARE(reason, QStringLiteral("the disk is full"));
        QCOMPARE(journal.failure(), reason);
        QCOMPARE(disk.writes.load(), writesAtFailure);  // switched off: no more attempts
        // What reached the disk before it filled up is still recoverable.
        const RecordingJournalFile::Contents contents = RecordingJournalFile::read(path);
        QCOMPARE(contents.count, 3u);
        QVERIFY(!contents.closed_cleanly);
    }

    // The limit stops the journal before the file grows past it; what was written stays readable.
    void switchesItselfOffAtItsSizeLimit() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("limit.qvjournal"));
        const qint64 headerBytes = RecordingJournalFile::encodeHeader(header()).size();
        const qint64 blockBytes =
            RecordingJournalFile::BLOCK_HEADER_SIZE + 10 * RecordingJournalFile::RECORD_SIZE;
        RecordingJournal::Options options = fast();
        // Room for two drains of ten readings, not for a third.
        options.max_bytes = headerBytes + 2 * blockBytes + blockBytes / 2;
        std::atomic<int> reports{0};
        options.on_failure = [&reports](const QString &) { ++reports; };
        RecordingJournal journal(path, header(), options);
        for (int drain = 0; drain < 3; ++drain) {
            for (int i = 0; i < 10; ++i)
                journal.append(drain * 10 + i, 30.0, 1);
            if (drain < 2)
                QTRY_COMPARE_WITH_TIMEOUT(countIn(path), std::size_t(10 * (drain + 1)), 5000);
        }
        QTRY_VERIFY_WITH_TIMEOUT(journal.failed(), 5000);
        QCOMPARE(journal.failure(), RecordingJournal::limitReason(options.max_bytes));
        QVERIFY(journal.failure().contains(QStringLiteral("size limit")));
        // Its marks still go in, past the limit by their few bytes: a recording saved and closed
        // after the journal stopped is not taken for one lost at the next start.
        journal.append(99.0, 30.0, 1);
        journal.markSaved();
        QVERIFY(!journal.close(true));
        QCOMPARE(reports.load(), 1);
        QVERIFY(QFileInfo(path).size() <=
                options.max_bytes + 2 * qint64(RecordingJournalFile::BLOCK_HEADER_SIZE));
        const RecordingJournalFile::Contents contents = RecordingJournalFile::read(path);
        QCOMPARE(contents.count, 20u);
        QCOMPARE(contents.skipped_readings, 0u);
        QVERIFY(contents.saved);
        QVERIFY(contents.closed_cleanly);
        const RecordingJournalFile::Tail tail = RecordingJournalFile::readTail(path);
        QVERIFY(tail.closed);
        QVERIFY(tail.saved);
    }

    void switchesItselfOffWhenTheFolderCannotBeWritten() {
        QTemporaryDir dir;
        QFile blocker(dir.filePath(QStringLiteral("not-a-folder")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        RecordingJournal journal(dir.filePath(QStringLiteral("not-a-folder/j.qvjournal")), header(), fast());
        journal.append(0, 20, 0);
        QVERIFY(!journal.close(true));
        QVERIFY(!journal.failure().isEmpty());
    }

    // A writer that cannot keep up would otherwise hold readings without bound.
    void switchesItselfOffWhenTheQueueOverflows() {
        QTemporaryDir dir;
        std::mutex gate;
        gate.lock();
        RecordingJournal::Options options = fast();
        options.capacity = 4;
        options.sink_factory = [&gate](const QString &path,
                                       qint64 keep) -> std::unique_ptr<RecordingJournal::Sink> {
            // The disk hangs until the test lets it go.
            std::lock_guard wait(gate);
            return RecordingJournal::openFile(path, keep);
        };
        RecordingJournal journal(dir.filePath(QStringLiteral("slow.qvjournal")), header(), options);
        for (int i = 0; i < 10; ++i)
            journal.append(i, 20, 0);
        gate.unlock();
        QTRY_VERIFY_WITH_TIMEOUT(journal.failed(), 5000);
        QVERIFY(journal.failure().contains(QStringLiteral("keep up")));
    }

    void continuesARecoveredJournal() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("c.qvjournal"));
        {
            RecordingJournal journal(path, header(), fast());
            for (int i = 0; i < 4; ++i)
                journal.append(i, 20.0 + i, 3);
            journal.close(false);
        }
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::Append));
            file.write("torn tail");
        }
        const RecordingJournalFile::Contents recovered = RecordingJournalFile::read(path, false);
        QCOMPARE(recovered.count, 4u);
        {
            RecordingJournal journal(path, recovered, fast());
            QCOMPARE(journal.appended(), 4u);
            journal.append(4, 24.0, 1);
            QVERIFY(journal.close(true));
        }
        const RecordingJournalFile::Contents contents = RecordingJournalFile::read(path);
        QCOMPARE(contents.count, 5u);
        QCOMPARE(contents.temperature[4], 24.0);
        QCOMPARE(contents.status[4], 1);
        QVERIFY(contents.closed_cleanly);
        QCOMPARE(contents.valid_size, contents.file_size);
        // Nothing was recorded between the crash and the recovery: the readings after it stand apart.
        QCOMPARE(contents.gaps, std::vector<std::size_t>{4});
    }

    // Discarding deletes the file at once and writes nothing more, whether the writer has opened
    // the file yet or not.
    void discardRemovesTheFileAtOnce_data() {
        QTest::addColumn<bool>("opened");
        QTest::newRow("before the writer opened it") << false;
        QTest::newRow("while it is written") << true;
    }
    void discardRemovesTheFileAtOnce() {
        QFETCH(bool, opened);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("r.qvjournal"));
        RecordingJournal::Options options = fast();
        std::mutex gate;
        std::unique_lock hold(gate);
        if (!opened) {
            options.sink_factory = [&gate](const QString &at, qint64 keep) {
                std::lock_guard wait(gate);
                return RecordingJournal::openFile(at, keep);
            };
        }
        auto journal = std::make_unique<RecordingJournal>(path, header(), options);
        journal->append(0, 20, 0);
        if (opened) {
            QTRY_COMPARE_WITH_TIMEOUT(countIn(path), 1u, 5000);
            QVERIFY(QFile::exists(path));
        }
        journal->discard();
        if (opened)
            QVERIFY(!QFile::exists(path));
        hold.unlock();
        journal.reset();
        QVERIFY(!QFile::exists(path));
    }

    // A save that holds every reading says so in the journal at once; a later reading undoes it.
    void marksWhatWasSaved() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("s.qvjournal"));
        RecordingJournal journal(path, header(), fast());
        journal.append(0, 20, 0);
        journal.markSaved();
        const auto saved = [&path] {
            try {
                return RecordingJournalFile::read(path, false, RecordingJournalFile::Lock::None).saved;
            } catch (const Error &) {
                return false;  // not created yet
            }
        };
        QTRY_VERIFY_WITH_TIMEOUT(saved(), 5000);
        journal.append(1, 21, 0);
        QVERIFY(journal.close(true));
        const RecordingJournalFile::Contents contents = RecordingJournalFile::read(path);
        QVERIFY(!contents.saved);
        QVERIFY(contents.closed_cleanly);
        QCOMPARE(contents.count, 2u);
    }

    // The saved mark says what the save held: a reading that came after the save but reached the
    // writer with it goes after the mark, and a save of fewer readings marks nothing. The writer
    // drains only at close here, so every reading reaches it in the same drain as the mark.
    void marksSavedOnlyUpToWhatTheSaveHeld_data() {
        QTest::addColumn<int>("recovered");  // readings of the journal it continues
        QTest::addColumn<int>("before");     // appended before the save ended
        QTest::addColumn<int>("held");       // readings the save held, of all so far
        QTest::addColumn<int>("after");      // appended after the save ended
        QTest::addColumn<bool>("saved");
        QTest::newRow("a reading after the save") << 0 << 100 << 100 << 1 << false;
        QTest::newRow("nothing after the save") << 0 << 100 << 100 << 0 << true;
        QTest::newRow("the save held fewer") << 0 << 100 << 99 << 0 << false;
        QTest::newRow("continued journal, a reading after") << 4 << 2 << 6 << 1 << false;
        QTest::newRow("continued journal, nothing after") << 4 << 2 << 6 << 0 << true;
    }
    void marksSavedOnlyUpToWhatTheSaveHeld() {
        QFETCH(int, recovered);
        QFETCH(int, before);
        QFETCH(int, held);
        QFETCH(int, after);
        QFETCH(bool, saved);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("h.qvjournal"));
        RecordingJournal::Options options = fast();
        options.drain_interval = 1h;
        std::unique_ptr<RecordingJournal> journal;
        if (recovered > 0) {
            {
                RecordingJournal first(path, header(), fast());
                for (int i = 0; i < recovered; ++i)
                    first.append(i, 20.0, 0);
                first.close(false);
            }
            journal =
                std::make_unique<RecordingJournal>(path, RecordingJournalFile::read(path, false), options);
        } else {
            journal = std::make_unique<RecordingJournal>(path, header(), options);
        }
        for (int i = 0; i < before; ++i)
            journal->append(recovered + i, 21.0, 1);
        journal->markSavedUpTo(held);
        for (int i = 0; i < after; ++i)
            journal->append(recovered + before + i, 22.0, 1);
        QVERIFY(journal->close(true));
        const RecordingJournalFile::Contents contents = RecordingJournalFile::read(path, false);
        QCOMPARE(qint64(contents.count), qint64(recovered + before + after));
        QCOMPARE(contents.saved, saved);
        QVERIFY(contents.closed_cleanly);
    }

    // A second writer (another instance of the program) must not interleave with the first.
    void refusesAJournalInUse() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("u.qvjournal"));
        RecordingJournal first(path, header(), fast());
        first.append(0, 20, 0);
        QTRY_COMPARE_WITH_TIMEOUT(countIn(path), 1u, 5000);
        QVERIFY_THROWS_EXCEPTION(JournalInUseError, RecordingJournalFile::read(path, false));
        RecordingJournal second(
            path, RecordingJournalFile::read(path, false, RecordingJournalFile::Lock::None), fast());
        QVERIFY(!second.close(true));
        QVERIFY(second.failure().contains(QStringLiteral("in use")));
        QVERIFY(first.close(true));
        QVERIFY(RecordingJournalFile::read(path).closed_cleanly);
    }
};

QTEST_GUILESS_MAIN(TestRecordingJournal)
#include "tst_RecordingJournal.moc"
