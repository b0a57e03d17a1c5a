// The stage's reply reading for the poll "<report?>": decoding, the reply's pieces and the four
// report values. Every input either gives a report or raises an Error; an accepted report must
// hold exactly the numbers of the reply, and messages quote a bad reply by its start only.
#include "Foundation/Error.h"
#include "models/hardware_models/PeltierStage.h"

#include <QLoggingCategory>
#include <QRegularExpression>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>

struct PeltierStageTestAccess {
    static PeltierStage::Report read(PeltierStage &stage, const QByteArray &raw) {
        const QString text = PeltierStage::_stripBrackets(PeltierStage::_decodeReply(raw));
        return PeltierStage::_reportFromValues(stage._splitReply(QStringLiteral("<report?>"), text).second);
    }
    // The reply's values, split here independently of the stage's own splitting.
    static QStringList values(const QByteArray &raw) {
        static const QRegularExpression whitespace(QStringLiteral("\\s+"));
        return PeltierStage::_stripBrackets(QString::fromUtf8(raw).trimmed())
            .split(whitespace, Qt::SkipEmptyParts)
            .mid(1);
    }
};

namespace {

[[noreturn]] void wrong(const char *what, const QByteArray &raw) {
    std::fprintf(stderr, "wrong acceptance: %s in %s\n", what, raw.toHex().constData());
    std::abort();
}

bool readsAsInt(const QString &text, int expected) {
    const QByteArray ascii = text.toLatin1();
    const char *begin = ascii.constData() + (ascii.startsWith('+') ? 1 : 0);
    long long value = 0;
    const auto [end, error] = std::from_chars(begin, ascii.constData() + ascii.size(), value);
    return error == std::errc() && end == ascii.constData() + ascii.size() && value == expected;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    QLoggingCategory::setFilterRules(QStringLiteral("*=false"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    // A reply line is at most this long; the reader refuses longer ones before they get here.
    if (size > size_t(PeltierStage::MAX_REPLY_BYTES) + 1)
        return 0;
    const QByteArray raw(reinterpret_cast<const char *>(data), qsizetype(size));
    PeltierStage stage(QStringLiteral("/dev/fuzz"));
    try {
        const PeltierStage::Report report = PeltierStageTestAccess::read(stage, raw);
        const QStringList values = PeltierStageTestAccess::values(raw);
        if (values.size() < 4)
            wrong("too few values", raw);
        if (!readsAsInt(values.at(1), report.fan_speed) || !readsAsInt(values.at(2), report.status) ||
            !readsAsInt(values.at(3), report.fault))
            wrong("an integer that is not the reply's", raw);
        const double temperature = values.at(0).toDouble();
        if (!(temperature == report.temperature ||
              (std::isnan(temperature) && std::isnan(report.temperature))))
            wrong("a temperature that is not the reply's", raw);
    } catch (const Error &error) {
        // A bad reply is quoted by its first 64 bytes: the message stays short.
        if (error.message().size() > 400)
            wrong("a message quoting the whole reply", raw);
    }
    return 0;
}
