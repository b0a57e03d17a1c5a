#include "Foundation/StackTrace.h"

#include "Foundation/Symboliser.h"

#include <boost/stacktrace/safe_dump_to.hpp>

#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <array>

namespace {

// Frames of the stack capture itself, of the throw hook and of error constructors say nothing
// about the failure; neither do the library helpers that throw for at(), value() and the like.
bool isCaptureFrame(const QString &name) {
    static const QRegularExpression constructor(QStringLiteral("(\\w*Error)::\\1\\("));
    return name.isEmpty() || name.contains(QLatin1String("boost::stacktrace")) ||
           name.contains(QLatin1String("StackTrace::")) || name.contains(constructor) ||
           name.contains(QLatin1String("__cxa_throw")) || name.contains(QLatin1String("make_shared")) ||
           name.startsWith(QLatin1String("std::")) || name.contains(QLatin1String(" std::"));
}

}  // namespace

StackTrace StackTrace::capture(std::size_t skip) {
    // One slot more for the null entry that ends the dump.
    std::array<const void *, kMaxFrames + 1> buffer{};
    // Skips this function as well, so frame 0 is capture()'s caller when skip is 0.
    const std::size_t count = boost::stacktrace::safe_dump_to(skip + 1, buffer.data(), sizeof buffer);
    StackTrace trace;
    if (count > 1)
        trace.m_frames.assign(buffer.begin(), buffer.begin() + std::min(count - 1, kMaxFrames));
    return trace;
}

QString StackTrace::text() const {
    QStringList lines;
    bool inside = true;  // still within the capture, the hook and the throwing helpers
    for (const void *address : m_frames) {
        const QList<Symboliser::Location> locations = Symboliser::instance().locate(address);
        for (const Symboliser::Location &location : locations) {
            if (inside && isCaptureFrame(location.function))
                continue;
            inside = false;
            QString line = QStringLiteral("  #") + QString::number(lines.size()) + QLatin1Char(' ');
            line += location.function.isEmpty()
                        ? QStringLiteral("0x") + QString::number(quintptr(address), 16)
                        : location.function;
            if (!location.file.isEmpty())
                line += QStringLiteral(" at ") + location.file + QLatin1Char(':') +
                        QString::number(location.line);
            else if (!location.module.isEmpty())
                line += QStringLiteral(" in ") + location.module;
            lines << line;
        }
    }
    return lines.join(QLatin1Char('\n'));
}
