#include "VersionString/Version.h"

#include "VersionString/InvalidVersion.h"

// Placeholder until the parser lands: accepts plain dotted numbers only.
Version::Version(const QString &text)
{
    for (const QString &part : text.trimmed().split('.')) {
        bool ok = false;
        const int n = part.toInt(&ok);
        if (!ok)
            throw InvalidVersion(QStringLiteral("Invalid version: '%1'").arg(text));
        m_release << n;
    }
}

QString Version::toString() const
{
    QStringList parts;
    for (int n : m_release)
        parts << QString::number(n);
    return parts.join('.');
}

std::strong_ordering operator<=>(const Version &a, const Version &b)
{
    const int n = std::max(a.m_release.size(), b.m_release.size());
    for (int i = 0; i < n; ++i) {
        if (auto c = a.m_release.value(i) <=> b.m_release.value(i); c != 0)
            return c;
    }
    return std::strong_ordering::equal;
}
