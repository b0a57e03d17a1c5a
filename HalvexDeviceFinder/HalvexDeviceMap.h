#pragma once

#include "HalvexDeviceFinder/HalvexDeviceDetails.h"

#include <QList>
#include <QMetaType>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

// Found devices by address, kept in the order they were found (the port enumeration order).
class HalvexDeviceMap {
  public:
    using Entry = std::pair<QString, HalvexDeviceDetails>;
    using const_iterator = QList<Entry>::const_iterator;

    // Adds a device, or replaces the one at the same address in its place.
    void insert(const QString &address, const HalvexDeviceDetails &details);

    bool contains(const QString &address) const;
    std::optional<HalvexDeviceDetails> value(const QString &address) const;
    qsizetype size() const { return m_entries.size(); }
    bool isEmpty() const { return m_entries.isEmpty(); }
    QStringList keys() const;
    QList<HalvexDeviceDetails> values() const;

    const_iterator begin() const { return m_entries.cbegin(); }
    const_iterator end() const { return m_entries.cend(); }

    // "{'address': HalvexDeviceDetails(...), ...}" for log lines.
    QString toString() const;

    // Why a matching port could not even be opened, one sentence per port for the user (the
    // account may not open it, another program holds it, ...). Not part of the comparison.
    QStringList unopenedPorts() const { return m_unopened; }
    void addUnopenedPort(const QString &reason) { m_unopened << reason; }

    friend bool operator==(const HalvexDeviceMap &a, const HalvexDeviceMap &b) {
        return a.m_entries == b.m_entries;
    }

  private:
    QList<Entry> m_entries;
    QStringList m_unopened;
};

Q_DECLARE_METATYPE(HalvexDeviceMap)
