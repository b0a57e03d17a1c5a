#pragma once

#include "HalvexDeviceFinder/HalvexDeviceDetails.h"

#include <QMetaType>
#include <QString>

#include <optional>

// The record of an instrument found by the broadcast search of the local network: the common
// fields plus the interface's hardware address and the host name it announced. Immutable.
class HalvexNetworkDeviceDetails {
  public:
    HalvexNetworkDeviceDetails() = default;
    HalvexNetworkDeviceDetails(HalvexDeviceDetails details, QString mac_address,
                               std::optional<QString> hostname = std::nullopt);

    // The common fields.
    const HalvexDeviceDetails &details() const { return m_details; }
    const QString &mac_address() const { return m_mac_address; }
    const std::optional<QString> &hostname() const { return m_hostname; }

    // The common fields in their order, then mac_address and hostname.
    DeviceFields asDict() const;
    QString toString() const;

    friend bool operator==(const HalvexNetworkDeviceDetails &, const HalvexNetworkDeviceDetails &) = default;

  private:
    HalvexDeviceDetails m_details;
    QString m_mac_address;
    std::optional<QString> m_hostname;
};

size_t qHash(const HalvexNetworkDeviceDetails &details, size_t seed = 0) noexcept;

template <>
struct std::hash<HalvexNetworkDeviceDetails> {
    size_t operator()(const HalvexNetworkDeviceDetails &details) const noexcept { return qHash(details); }
};

Q_DECLARE_METATYPE(HalvexNetworkDeviceDetails)
