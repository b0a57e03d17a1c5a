/*
 * Extends the common instrument record with two network fields by delegating to it and adding its
 * own values last.
 */
#include "HalvexDeviceFinder/HalvexNetworkDeviceDetails.h"

#include <QStringList>

HalvexNetworkDeviceDetails::HalvexNetworkDeviceDetails(HalvexDeviceDetails details, QString mac_address,
                                                       std::optional<QString> hostname)
    : m_details(std::move(details)), m_mac_address(std::move(mac_address)), m_hostname(std::move(hostname)) {}

DeviceFields HalvexNetworkDeviceDetails::asDict() const {
    DeviceFields fields = m_details.asDict();
    fields.append({QStringLiteral("mac_address"), m_mac_address});
    // A missing host name becomes an invalid QVariant, so the key is present either way and an
    // empty name stays distinct from none.
    fields.append({QStringLiteral("hostname"), m_hostname ? QVariant(*m_hostname) : QVariant()});
    return fields;
}

QString HalvexNetworkDeviceDetails::toString() const {
    // The common part's text without its type name and brackets, then the own fields.
    QString common = m_details.toString();
    // From a text like X(a=1), mid leaves a=1) and chop then takes the closing bracket.
    common = common.mid(common.indexOf(QLatin1Char('(')) + 1);
    common.chop(1);
    const QString hostname =
        m_hostname ? QLatin1Char('\'') + *m_hostname + QLatin1Char('\'') : QStringLiteral("None");
    return QStringLiteral("HalvexNetworkDeviceDetails(%1, mac_address='%2', hostname=%3)")
        .arg(common, m_mac_address, hostname);
}

// An absent and an empty host name hash alike but compare unequal, which a hash permits.
size_t qHash(const HalvexNetworkDeviceDetails &details, size_t seed) noexcept {
    return qHashMulti(seed, details.details(), details.mac_address(), details.hostname().value_or(QString()));
}
