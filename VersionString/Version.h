#pragma once

#include <QList>
#include <QString>

#include <compare>
#include <optional>
#include <utility>

// A version value of the common dotted scheme: [N!]N(.N)*[{a|b|rc}N][.postN][.devN][+local].
// Parsing tolerates case, surrounding whitespace, a leading "v" and the usual alternative
// spellings; toString() gives the canonical text. Comparison ignores trailing zero release numbers.
class Version {
  public:
    // Throws InvalidVersion when the text does not follow the scheme.
    explicit Version(const QString &text);

    QString toString() const;

    int epoch() const { return m_epoch; }
    const QList<int> &release() const { return m_release; }
    // Pre-release tag ("a", "b" or "rc") and its number.
    std::optional<std::pair<QString, int>> pre() const { return m_pre; }
    std::optional<int> post() const { return m_post; }
    std::optional<int> dev() const { return m_dev; }
    QString local() const { return m_local; }

    int major() const { return m_release.value(0); }
    int minor() const { return m_release.value(1); }
    int micro() const { return m_release.value(2); }
    bool isPrerelease() const { return m_pre.has_value() || m_dev.has_value(); }
    bool isPostrelease() const { return m_post.has_value(); }
    bool isDevrelease() const { return m_dev.has_value(); }

    friend std::strong_ordering operator<=>(const Version &a, const Version &b);
    friend bool operator==(const Version &a, const Version &b) { return (a <=> b) == 0; }

  private:
    int m_epoch = 0;
    QList<int> m_release;
    std::optional<std::pair<QString, int>> m_pre;
    std::optional<int> m_post;
    std::optional<int> m_dev;
    QString m_local;
};
