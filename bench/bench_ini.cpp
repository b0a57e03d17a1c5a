// Reading INI profiles whose "%(key)s" references fan out: a few hundred bytes that a reader
// following every reference anew turns into hundreds of millions of characters or calls. Prints
// `name value unit` lines.
//
// Usage: bench_ini [repeats]   (default 3; medians printed)

#include "Foundation/ErrorKinds.h"
#include "HalvexFileFunctions/ini_format.h"

#include <QElapsedTimer>
#include <QString>

#include <sys/resource.h>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

namespace {

// Ten keys, each naming the one before eight times: 8^9 references to `first`.
QString fanningOut(const QString &first) {
    QString text = QStringLiteral("[s]\nk0 = %1\n").arg(first);
    for (int level = 1; level <= 10; ++level) {
        text +=
            QStringLiteral("k%1 = %2\n").arg(level).arg(QStringLiteral("%(k%1)s").arg(level - 1).repeated(8));
    }
    return text;
}

double medianSeconds(int repeats, const std::function<void()> &work) {
    std::vector<double> times;
    for (int r = 0; r < repeats; ++r) {
        QElapsedTimer timer;
        timer.start();
        work();
        times.push_back(double(timer.nsecsElapsed()) / 1e9);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

}  // namespace

int main(int argc, char **argv) {
    const int repeats = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;

    // Every reference ends in an empty value: nothing to build, only references to follow.
    const QString empty = fanningOut(QString());
    const double emptySeconds = medianSeconds(repeats, [&] {
        if (parse_ini_text(empty, QStringLiteral("empty.ini")).value("s").size() != 11)
            std::abort();
    });
    std::printf("ini_fan_out_to_nothing_read %.6f s (%lld bytes)\n", emptySeconds, qlonglong(empty.size()));

    // Eight characters at the bottom: 8^11 characters at the top, refused once past the limit.
    const QString huge = fanningOut(QStringLiteral("xxxxxxxx"));
    const double hugeSeconds = medianSeconds(repeats, [&] {
        try {
            parse_ini_text(huge, QStringLiteral("huge.ini"));
            std::abort();
        } catch (const ValueError &) {
        }
    });
    std::printf("ini_fan_out_too_long_refused %.6f s (%lld bytes)\n", hugeSeconds, qlonglong(huge.size()));

    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("ini_peak_memory %.1f MB\n", double(usage.ru_maxrss) / 1024.0);
    return 0;
}
