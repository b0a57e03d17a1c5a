/*
 * Checks that a table streamed to disk in chunks gives the same bytes as saving it whole, and that
 * a run which is cancelled, refused or out of space leaves the folder as it was. A generated pair
 * of columns feeds both writers: as spans pulled chunk by chunk through a source callback, and as
 * a complete table for the list writer. The cancel, refusal and failure tests share one pattern:
 * put an old file in place where one is needed, run, then compare its content and list the folder,
 * hidden files included, so that a leftover temporary file also fails the test.
 */
#include "Foundation/ErrorKinds.h"
#include "HalvexFileFunctions/DelimitedStreamWriter.h"
#include "HalvexFileFunctions/delimited_files.h"
#include "file_test_support.h"

#include <QDir>
#include <QFile>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <sys/resource.h>
#include <csignal>
#include <optional>
#include <vector>

namespace {

// Two columns handed out in chunks of `chunk` rows, the way a chunked series is visited.
struct Columns {
    std::vector<double> time;
    std::vector<double> temperature;

    // Row 0 gets 3e-06 instead of 0.0, so exponent notation is covered too. Later times are
    // multiples of 0.25, and temperatures cycle through 13 values from 25.0 to 26.5.
    explicit Columns(std::size_t rows) {
        for (std::size_t i = 0; i < rows; ++i) {
            time.push_back(i * 0.25 + (i == 0 ? 3e-06 : 0.0));
            temperature.push_back(25.0 + double(i % 13) / 8.0);
        }
    }

    // The callback holds a pointer to this object and hands out views into its vectors, so the
    // Columns must outlive the writer that uses it. The read position lives in the callback, so
    // each call to source() starts again at row 0.
    DelimitedStreamWriter::ChunkSource source(std::size_t chunk) {
        return [this, chunk, next = std::size_t(0)](QList<std::span<const double>> &columns) mutable {
            if (next >= time.size())
                return false;
            // The last chunk may be shorter: 10007 rows in chunks of 1000 give ten full chunks and
            // one of 7.
            const std::size_t count = std::min(chunk, time.size() - next);
            columns = {std::span<const double>(time).subspan(next, count),
                       std::span<const double>(temperature).subspan(next, count)};
            next += count;
            return true;
        };
    }

    // The same data with the header as its first row. With no rows the header remains, which is
    // what the "header only" case compares.
    DataTable table() const {
        DataTable rows{{QString("Time (s)"), QString("Temperature (°C)")}};
        for (std::size_t i = 0; i < time.size(); ++i)
            rows.append({time[i], temperature[i]});
        return rows;
    }
};

// Must match the header row built in Columns::table(), or the byte comparison fails.
const QStringList HEADERS{"Time (s)", "Temperature (°C)"};

}  // namespace

class TestStreamWriter : public QObject {
    Q_OBJECT

  private slots:
    void init();
    void sameBytesAsTheListWriter_data();
    void sameBytesAsTheListWriter();
    void reportsProgress();
    void cancelKeepsOldFile();
    void cancelFromAnotherThreadWhileWriting();
    void refusals_data();
    void refusals();
    void failedWriteKeepsOldFile_data();
    void failedWriteKeepsOldFile();

  private:
    QString path(const QString &name) const { return m_dir->path() + QLatin1Char('/') + name; }
    // Optional so that init(), which Qt Test runs before every test function and data row, can
    // replace it; emplace destroys the previous folder with its files.
    std::optional<QTemporaryDir> m_dir;
};

void TestStreamWriter::init() {
    m_dir.emplace();
    QVERIFY(m_dir->isValid());
}

void TestStreamWriter::sameBytesAsTheListWriter_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("chunk");
    QTest::newRow("csv, many chunks") << "run.csv" << 100000 << 4096;
    QTest::newRow("txt, uneven chunks") << "run.txt" << 10007 << 1000;
    QTest::newRow("csv, one chunk") << "run.csv" << 3 << 4096;
    // The source returns false on its first call, so the writer gets no chunk at all.
    QTest::newRow("csv, header only") << "run.csv" << 0 << 16;
}

void TestStreamWriter::sameBytesAsTheListWriter() {
    QFETCH(QString, name);
    QFETCH(int, rows);
    QFETCH(int, chunk);
    Columns columns{std::size_t(rows)};
    save_to_file(columns.table(), path("expected-" + name));
    DelimitedStreamWriter writer(path(name), HEADERS, columns.source(std::size_t(chunk)));
    QVERIFY(writer.run());
    QCOMPARE(writer.rowsWritten(), qint64(rows));
    const QByteArray got = readAll(path(name));
    // Sizes go first so that a mismatch shows two numbers; the contents, up to 100000 rows, are
    // compared without being printed.
    QCOMPARE(got.size(), readAll(path("expected-" + name)).size());
    QVERIFY(got == readAll(path("expected-" + name)));
}

void TestStreamWriter::reportsProgress() {
    Columns columns(25000);
    DelimitedStreamWriter writer(path("run.csv"), HEADERS, columns.source(1000));
    QList<qint64> reports;
    // With an interval of 10000 rows, reports come at 10000 and 20000, and the end of the run adds
    // one for the remaining 5000.
    writer.setProgressCallback([&](qint64 rows) { reports << rows; }, 10000);
    QVERIFY(writer.run());
    QCOMPARE(reports, (QList<qint64>{10000, 20000, 25000}));
}

void TestStreamWriter::cancelKeepsOldFile() {
    writeBytes(path("run.csv"), "old\r\n");
    Columns columns(50000);
    DelimitedStreamWriter writer(path("run.csv"), HEADERS, columns.source(1000));
    // Cancels from inside the first report, after 5000 of 50000 rows, so the run stops midway. It
    // must then return false rather than throw.
    writer.setProgressCallback([&](qint64) { writer.cancel(); }, 5000);
    QVERIFY(!writer.run());
    QVERIFY(writer.isCancelled());
    QCOMPARE(readAll(path("run.csv")), QByteArray("old\r\n"));
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden), QStringList{"run.csv"});
}

void TestStreamWriter::cancelFromAnotherThreadWhileWriting() {
    // The source hands out one chunk, then waits until the main thread has cancelled.
    Columns columns(1000);
    QSemaphore started;
    QSemaphore cancelled;
    // Keeps its own position, so the wrapper below can block on the second call and still deliver
    // rows 500 to 999 afterwards.
    auto inner = columns.source(500);
    int calls = 0;
    DelimitedStreamWriter writer(path("run.txt"), HEADERS, [&](QList<std::span<const double>> &chunk) {
        if (++calls == 2) {
            started.release();
            cancelled.acquire();
        }
        return inner(chunk);
    });
    // Stays empty until run() returns, which tells a run that never finished from one that
    // returned false.
    std::optional<bool> result;
    QThread *thread = QThread::create([&] { result = writer.run(); });
    thread->start();
    QVERIFY(started.tryAcquire(1, 10000));
    // Cancel before releasing the source: the other order would let the worker finish the file
    // before the flag is set.
    writer.cancel();
    cancelled.release();
    QVERIFY(thread->wait(10000));
    delete thread;
    // Reading result here is sound because wait() has confirmed that the thread ended.
    QCOMPARE(result, std::optional<bool>(false));
    QVERIFY(!QFile::exists(path("run.txt")));
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden), QStringList());
}

void TestStreamWriter::refusals_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("headers");
    QTest::addColumn<bool>("unequalColumns");
    QTest::addColumn<QString>("kind");
    QTest::newRow("extension") << "run.dat" << HEADERS << false << "InvalidArgumentError";
    QTest::newRow("unencodable header")
        << "run.csv" << QStringList{QString(QChar(0xDC00))} << false << "UnicodeEncodeError";
    QTest::newRow("unequal columns") << "run.csv" << HEADERS << true << "InvalidArgumentError";
}

void TestStreamWriter::refusals() {
    QFETCH(QString, name);
    QFETCH(QStringList, headers);
    QFETCH(bool, unequalColumns);
    QFETCH(QString, kind);
    writeBytes(path(name), "old\r\n");
    Columns columns(3000);
    auto source = columns.source(1000);
    int calls = 0;
    DelimitedStreamWriter writer(path(name), headers, [&](QList<std::span<const double>> &chunk) {
        const bool more = source(chunk);
        // Shortens the second column of the second chunk to 10 values against 1000, so the
        // mismatch appears after a good chunk has been handed over.
        if (unequalColumns && ++calls == 2)
            chunk[1] = chunk[1].first(10);
        return more;
    });
    // Construction stands outside the try block, so the errors are expected from run(), even for a
    // bad extension.
    try {
        writer.run();
        QFAIL("no error");
    } catch (const Error &error) {
        QCOMPARE(error.kind(), kind);
    }
    QCOMPARE(readAll(path(name)), QByteArray("old\r\n"));
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden), QStringList{name});
}

void TestStreamWriter::failedWriteKeepsOldFile_data() {
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("limit");  // a "disk" that fills after this many bytes
    QTest::newRow("fills after 1 MiB") << 200000 << 1024 * 1024;
    // The whole file fits the write buffer: only the final flush meets the full disk.
    QTest::newRow("fills within the write buffer") << 355 << 4096;
}

void TestStreamWriter::failedWriteKeepsOldFile() {
    QFETCH(int, rows);
    QFETCH(int, limit);
    writeBytes(path("run.csv"), "old\r\n");
    Columns columns{std::size_t(rows)};
    DelimitedStreamWriter writer(path("run.csv"), HEADERS, columns.source(4096));
    // Stays empty if nothing is thrown, which makes the path check below fail. The inner block
    // ends the size limit before the checks run.
    QString message;
    {
        const FileSizeLimit disk{rlim_t(limit)};
        try {
            writer.run();
        } catch (const OSError &error) {
            message = error.message();
        }
    }
    QVERIFY2(message.contains(path("run.csv")), qPrintable(message));
    QCOMPARE(readAll(path("run.csv")), QByteArray("old\r\n"));
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden), QStringList{"run.csv"});
}

QTEST_GUILESS_MAIN(TestStreamWriter)
#include "tst_DelimitedStreamWriter.moc"
