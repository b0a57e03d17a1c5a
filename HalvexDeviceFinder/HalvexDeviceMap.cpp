/*
 * Keeps devices in a list of address and details pairs that is searched from the front, so lookups
 * take linear time and keys(), values() and toString() follow the order of first insertion.
 * insert() keeps addresses unique, which is why value() can stop at its first match.
 */
#include "HalvexDeviceFinder/HalvexDeviceMap.h"

#include <algorithm>

void HalvexDeviceMap::insert(const QString &address, const HalvexDeviceDetails &details) {
    auto it = std::find_if(m_entries.begin(), m_entries.end(),
                           [&address](const Entry &entry) { return entry.first == address; });
    // Overwriting in place keeps the position: inserting A, B and then A again leaves the order A,
    // B.
    if (it != m_entries.end())
        it->second = details;
    else
        m_entries.append({address, details});
}

bool HalvexDeviceMap::contains(const QString &address) const {
    return value(address).has_value();
}

std::optional<HalvexDeviceDetails> HalvexDeviceMap::value(const QString &address) const {
    for (const auto &[key, details] : m_entries) {
        if (key == address)
            return details;
    }
    return std::nullopt;
}

QStringList HalvexDeviceMap::keys() const {
    QStringList result;
    for (const auto &entry : m_entries)
        result << entry.first;
    return result;
}

QList<HalvexDeviceDetails> HalvexDeviceMap::values() const {
    QList<HalvexDeviceDetails> result;
    for (const auto &entry : m_entries)
        result << entry.second;
    return result;
}

QString HalvexDeviceMap::toString() const {
    QStringList parts;
    for (const auto &[address, details] : m_entries)
        parts << QLatin1Char('\'') + address + QStringLiteral("': ") + details.toString();
    return QLatin1Char('{') + parts.join(QStringLiteral(", ")) + QLatin1Char('}');
}
