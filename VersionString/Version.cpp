#include "VersionString/Version.h"

#include "VersionString/InvalidVersion.h"

namespace {

bool isDigit(QChar c) {
    return c >= u'0' && c <= u'9';
}
bool isAlnum(QChar c) {
    return isDigit(c) || (c >= u'a' && c <= u'z');
}
bool isSeparator(QChar c) {
    return c == u'.' || c == u'-' || c == u'_';
}
bool allDigits(QStringView s) {
    for (QChar c : s) {
        if (!isDigit(c))
            return false;
    }
    return true;
}
bool isAscii(const QString &s) {
    for (QChar c : s) {
        if (c.unicode() > 0x7f)
            return false;
    }
    return true;
}

// Reads the text left to right; every optional part may be preceded by one separator.
// The text is lower-cased and trimmed before it gets here.
class Parser {
  public:
    Parser(const QString &text, const QString &original) : m_text(text), m_original(original) {}

    void parseInto(VersionNumber &epoch, QList<VersionNumber> &release,
                   std::optional<std::pair<QString, VersionNumber>> &pre, std::optional<VersionNumber> &post,
                   std::optional<VersionNumber> &dev, QString &local) {
        if (peek() == u'v')
            ++m_pos;

        // An epoch and the first release number both start with digits; only "!" tells them apart.
        VersionNumber first = number();
        if (peek() == u'!') {
            ++m_pos;
            epoch = first;
            first = number();
        }
        release << first;
        while (peek() == u'.' && isDigit(peek(1))) {
            ++m_pos;
            release << number();
        }

        static const QStringList preWords = {"alpha", "a", "beta", "b", "preview", "pre", "c", "rc"};
        if (const auto word = taggedWord(preWords)) {
            pre = std::make_pair(canonicalPre(*word), optionalNumber());
        }

        // "-N" is a post-release too, but only with a number.
        static const QStringList postWords = {"post", "rev", "r"};
        if (peek() == u'-' && isDigit(peek(1))) {
            ++m_pos;
            post = number();
        } else if (taggedWord(postWords)) {
            post = optionalNumber();
        }

        if (taggedWord({QStringLiteral("dev")}))
            dev = optionalNumber();

        if (peek() == u'+') {
            ++m_pos;
            local = localPart();
        }

        if (m_pos != m_text.size())
            fail();
    }

  private:
    QChar peek(qsizetype ahead = 0) const {
        const qsizetype at = m_pos + ahead;
        return at < m_text.size() ? m_text.at(at) : QChar();
    }

    [[noreturn]] void fail() const {
        throw InvalidVersion(QStringLiteral("Invalid version: '%1'").arg(m_original));
    }

    // Decimal digits of any length.
    VersionNumber number() {
        if (!isDigit(peek()))
            fail();
        const qsizetype start = m_pos;
        while (isDigit(peek()))
            ++m_pos;
        return VersionNumber::fromDigits(QStringView(m_text).mid(start, m_pos - start));
    }

    // The number after a tag, with its optional separator; a missing number means 0.
    VersionNumber optionalNumber() {
        // A separator with no number after it still belongs to the tag ("1.0a." is 1.0a0).
        if (isSeparator(peek()))
            ++m_pos;
        return isDigit(peek()) ? number() : VersionNumber();
    }

    // One of `words` at the cursor, optionally after a separator. Longer spellings are listed
    // before their prefixes: a prefix match would leave letters that nothing else accepts.
    std::optional<QString> taggedWord(const QStringList &words) {
        for (int skip : {0, 1}) {
            if (skip == 1 && !isSeparator(peek()))
                break;
            for (const QString &word : words) {
                const qsizetype at = m_pos + skip;
                if (QStringView(m_text).mid(at, word.size()) != word)
                    continue;
                m_pos = at + word.size();
                return word;
            }
        }
        return std::nullopt;
    }

    static QString canonicalPre(const QString &word) {
        if (word == u"alpha" || word == u"a")
            return QStringLiteral("a");
        if (word == u"beta" || word == u"b")
            return QStringLiteral("b");
        return QStringLiteral("rc");
    }

    // Alphanumeric segments joined by any separator, written back with dots.
    QString localPart() {
        QStringList segments;
        do {
            if (!segments.isEmpty())
                ++m_pos;  // the separator
            const qsizetype start = m_pos;
            while (isAlnum(peek()))
                ++m_pos;
            if (m_pos == start)
                fail();
            const QStringView segment = QStringView(m_text).mid(start, m_pos - start);
            // A number prints without its leading zeros, as the other numbers do.
            segments << (allDigits(segment) ? VersionNumber::fromDigits(segment).toString()
                                            : segment.toString());
        } while (isSeparator(peek()));
        return segments.join(u'.');
    }

    const QString m_text;
    const QString &m_original;
    qsizetype m_pos = 0;
};

// Ranks that place the absent parts where the ordering wants them.
int preRank(const Version &v) {
    if (!v.pre()) {
        // A bare development release comes before every pre-release of its release.
        if (!v.post() && v.dev())
            return 0;
        return 4;
    }
    const QString tag = v.pre()->first;
    return tag == u"a" ? 1 : tag == u"b" ? 2 : 3;
}

// Decimal digit strings of any length, compared by value.
std::strong_ordering compareDigits(const QString &a, const QString &b) {
    auto stripped = [](const QString &s) {
        qsizetype i = 0;
        while (i + 1 < s.size() && s.at(i) == u'0')
            ++i;
        return QStringView(s).mid(i);
    };
    const QStringView x = stripped(a), y = stripped(b);
    if (auto c = x.size() <=> y.size(); c != 0)
        return c;
    return x.compare(y) <=> 0;
}

// Segment by segment: numbers by value and above words, words by text; a longer local part
// wins when the shorter one is its prefix.
std::strong_ordering compareLocal(const QString &a, const QString &b) {
    if (a.isEmpty() || b.isEmpty())
        return !a.isEmpty() <=> !b.isEmpty();
    const QStringList x = a.split(u'.'), y = b.split(u'.');
    for (qsizetype i = 0; i < std::min(x.size(), y.size()); ++i) {
        const bool xNum = allDigits(x[i]), yNum = allDigits(y[i]);
        std::strong_ordering c = std::strong_ordering::equal;
        if (xNum != yNum)
            c = xNum <=> yNum;
        else if (xNum)
            c = compareDigits(x[i], y[i]);
        else
            c = QString::compare(x[i], y[i]) <=> 0;
        if (c != 0)
            return c;
    }
    return x.size() <=> y.size();
}

}  // namespace

Version::Version(const QString &text) {
    // Lower-casing first would turn some non-ASCII letters (the Kelvin sign) into ASCII ones.
    if (!isAscii(text))
        throw InvalidVersion(QStringLiteral("Invalid version: '%1'").arg(text));
    Parser(text.trimmed().toLower(), text).parseInto(m_epoch, m_release, m_pre, m_post, m_dev, m_local);
}

QString Version::toString() const {
    QString out;
    if (!m_epoch.isZero())
        out += m_epoch.toString() + u'!';
    QStringList parts;
    for (const VersionNumber &n : m_release)
        parts << n.toString();
    out += parts.join(u'.');
    if (m_pre)
        out += m_pre->first + m_pre->second.toString();
    if (m_post)
        out += QStringLiteral(".post") + m_post->toString();
    if (m_dev)
        out += QStringLiteral(".dev") + m_dev->toString();
    if (!m_local.isEmpty())
        out += u'+' + m_local;
    return out;
}

std::strong_ordering operator<=>(const Version &a, const Version &b) {
    if (auto c = a.m_epoch <=> b.m_epoch; c != 0)
        return c;

    // Missing release numbers count as zeros, so trailing zeros never decide.
    const qsizetype n = std::max(a.m_release.size(), b.m_release.size());
    for (qsizetype i = 0; i < n; ++i) {
        if (auto c = a.m_release.value(i) <=> b.m_release.value(i); c != 0)
            return c;
    }

    if (auto c = preRank(a) <=> preRank(b); c != 0)
        return c;
    if (a.m_pre && b.m_pre) {
        if (auto c = a.m_pre->second <=> b.m_pre->second; c != 0)
            return c;
    }

    // No post-release sorts first, no development tag sorts last.
    if (auto c = a.m_post.has_value() <=> b.m_post.has_value(); c != 0)
        return c;
    if (auto c = a.m_post.value_or(VersionNumber()) <=> b.m_post.value_or(VersionNumber()); c != 0)
        return c;
    if (auto c = b.m_dev.has_value() <=> a.m_dev.has_value(); c != 0)
        return c;
    if (auto c = a.m_dev.value_or(VersionNumber()) <=> b.m_dev.value_or(VersionNumber()); c != 0)
        return c;

    return compareLocal(a.m_local, b.m_local);
}
