#pragma once

#include <QHashFunctions>
#include <QString>
#include <QStringView>

#include <compare>
#include <cstdint>
#include <optional>

// A non-negative whole number of any length, as the numbers of a version text are: date stamps
// and long build numbers go far beyond 64 bits. Held as its decimal digits without leading zeros.
class VersionNumber {
  public:
    VersionNumber() = default;
    VersionNumber(std::uint64_t value) : m_digits(QString::number(value)) {}  // NOLINT: implicit by design

    // `digits` must be one or more ASCII decimal digits; leading zeros are dropped.
    static VersionNumber fromDigits(QStringView digits) {
        qsizetype first = 0;
        while (first + 1 < digits.size() && digits.at(first) == u'0')
            ++first;
        VersionNumber number;
        number.m_digits = digits.mid(first).toString();
        return number;
    }

    QString toString() const { return m_digits; }
    bool isZero() const { return m_digits == u"0"; }
    // The value when it fits 64 bits.
    std::optional<std::uint64_t> toUInt64() const {
        bool ok = false;
        const qulonglong value = m_digits.toULongLong(&ok);
        return ok ? std::optional<std::uint64_t>(value) : std::nullopt;
    }

    // By value: a longer digit text (no leading zeros) is the larger number.
    friend std::strong_ordering operator<=>(const VersionNumber &a, const VersionNumber &b) {
        if (auto c = a.m_digits.size() <=> b.m_digits.size(); c != 0)
            return c;
        return QString::compare(a.m_digits, b.m_digits) <=> 0;
    }
    friend bool operator==(const VersionNumber &a, const VersionNumber &b) {
        return a.m_digits == b.m_digits;
    }
    friend size_t qHash(const VersionNumber &number, size_t seed = 0) { return qHash(number.m_digits, seed); }

  private:
    QString m_digits = QStringLiteral("0");
};
