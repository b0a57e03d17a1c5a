#pragma once

#include "VersionString/VersionNumber.h"

#include <QList>
#include <QString>

#include <compare>
#include <optional>
#include <utility>

// A version value of the common dotted scheme: [N!]N(.N)*[{a|b|rc}N][.postN][.devN][+local].
// Parsing tolerates case, surrounding whitespace, a leading "v" and the usual alternative
// spellings; toString() gives the canonical text. Comparison ignores trailing zero release numbers.
// Numbers may have any length and compare by value; only ASCII text is accepted.
class Version {
  public:
    // Throws InvalidVersion when the text does not follow the scheme.
    explicit Version(const QString &text);

    QString toString() const;

    VersionNumber epoch() const { return m_epoch; }
    const QList<VersionNumber> &release() const { return m_release; }
    // Pre-release tag ("a", "b" or "rc") and its number.
    std::optional<std::pair<QString, VersionNumber>> pre() const { return m_pre; }
    std::optional<VersionNumber> post() const { return m_post; }
    std::optional<VersionNumber> dev() const { return m_dev; }
    QString local() const { return m_local; }

    VersionNumber major() const { return m_release.value(0); }
    VersionNumber minor() const { return m_release.value(1); }
    VersionNumber micro() const { return m_release.value(2); }
    bool isPrerelease() const { return m_pre.has_value() || m_dev.has_value(); }
    bool isPostrelease() const { return m_post.has_value(); }
    bool isDevrelease() const { return m_dev.has_value(); }

    friend std::strong_ordering operator<=>(const Version &a, const Version &b);
    friend bool operator==(const Version &a, const Version &b) { return (a <=> b) == 0; }

  private:
    VersionNumber m_epoch;
    QList<VersionNumber> m_release;
    std::optional<std::pair<QString, VersionNumber>> m_pre;
    std::optional<VersionNumber> m_post;
    std::optional<VersionNumber> m_dev;
    QString m_local;
};
