#pragma once

// What several benchmarks measure alike.

#include <QByteArray>
#include <QFile>

#include <algorithm>
#include <cmath>
#include <cstddef>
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

// Readings of a stage following a slow ramp with noise, at `rate` a second, its driver status
// cycling through three values every `statusPeriod` readings.
struct SyntheticStage {
    double rate;
    std::size_t statusPeriod;
    double now = 1.7e9;
    std::size_t count = 0;
    double next() {
        now += 1.0 / rate;
        ++count;
        return 25.0 + 40.0 * std::sin(double(count) * 1e-6) + 0.05 * std::sin(double(count) * 0.37);
    }
    int status() const { return 1 + int(count / statusPeriod) % 3; }
};

}  // namespace bench
