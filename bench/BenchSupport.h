#pragma once

// What several benchmarks measure alike.

#include <QByteArray>
#include <QFile>

#include <algorithm>
#include <vector>

namespace bench {

inline double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
}

// A figure of /proc/self/status in KiB ("VmRSS", "VmHWM", with or without the colon); -1 when absent.
inline long statusKiB(const char *field) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    QByteArray key(field);
    if (!key.endsWith(':'))
        key += ':';
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(key))
            return line.mid(key.size()).trimmed().split(' ').front().toLong();
    }
    return -1;
}

}  // namespace bench
