#include "Foundation/ErrorKinds.h"
#include "Foundation/ErrorRecord.h"

#include <QFile>
#include <QtTest>

#include <stdexcept>
#include <thread>
#include <vector>

namespace {

// Resident set size in MB, from the kernel's own count.
double residentMegabytes() {
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return -1.0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toDouble() * 4096.0 / (1024.0 * 1024.0) : -1.0;
}

[[gnu::noinline]] void failOnAWorkerThread(int index) {
    if (index % 2 == 0)
        throw ConnectionError(QStringLiteral("port %1 lost").arg(index));
    std::vector<int> values(3);
    (void)values.at(static_cast<std::size_t>(index) + 10);
}

// One report on a thread of its own that ends right after, as an idle pool thread does.
QString reportOnFreshThread(int index) {
    QString trace;
    std::thread thread([&trace, index] {
        try {
            failOnAWorkerThread(index);
        } catch (...) {
            trace = ErrorRecord::fromCurrentException().trace();
        }
    });
    thread.join();
    return trace;
}

}  // namespace

class TestErrorReportThreads : public QObject {
    Q_OBJECT
  private slots:
    void memoryStaysFlatAcrossShortLivedThreads();
};

void TestErrorReportThreads::memoryStaysFlatAcrossShortLivedThreads() {
    const double before = residentMegabytes();
    QVERIFY(before > 0);
    // The first report reads the debug information; that cost is paid once per process.
    const QString first = reportOnFreshThread(0);
    QVERIFY2(first.contains(QStringLiteral("failOnAWorkerThread")), qPrintable(first));
    const double warm = residentMegabytes();
    const double firstCost = warm - before;

    constexpr int kThreads = 24;
    for (int index = 1; index <= kThreads; ++index) {
        const QString trace = reportOnFreshThread(index);
        QVERIFY2(trace.contains(QStringLiteral("failOnAWorkerThread")), qPrintable(trace));
    }
    const double growth = residentMegabytes() - warm;
    qInfo("first report %.1f MB, then %.1f MB over %d threads", firstCost, growth, kThreads);
    // Re-reading the debug information on every thread would grow by about the first report's
    // cost each time; thread stacks and allocator slack stay well below this.
    QVERIFY2(growth < 12.0, qPrintable(QStringLiteral("grew by %1 MB").arg(growth)));
}

QTEST_GUILESS_MAIN(TestErrorReportThreads)
#include "tst_error_report_threads.moc"
