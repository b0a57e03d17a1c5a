#pragma once

#include "VersionString/Version.h"

#include <QDebug>
#include <QHashFunctions>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QVariant>

#include <functional>
#include <optional>
#include <utility>
#include <variant>

// A USB vendor or product id, as a number or as hexadecimal text.
using UsbId = std::variant<int, QString>;

// Field name and value pairs, in field order.
using DeviceFields = QList<std::pair<QString, QVariant>>;

// The record of one found instrument. Immutable: every field is fixed at construction.
class HalvexDeviceDetails {
  public:
    // An empty record; exists so the record can travel in QVariant and queued signals.
    HalvexDeviceDetails() = default;
    HalvexDeviceDetails(QString address, QString product_id, qint64 serial_no,
                        std::optional<Version> firmware = std::nullopt,
                        std::optional<Version> electronics = std::nullopt,
                        std::optional<int> port = std::nullopt, std::optional<UsbId> vid = std::nullopt,
                        std::optional<UsbId> pid = std::nullopt);

    const QString &address() const { return m_address; }
    const QString &product_id() const { return m_product_id; }
    qint64 serial_no() const { return m_serial_no; }
    const std::optional<Version> &firmware() const { return m_firmware; }
    const std::optional<Version> &electronics() const { return m_electronics; }
    const std::optional<int> &port() const { return m_port; }
    const std::optional<UsbId> &vid() const { return m_vid; }
    const std::optional<UsbId> &pid() const { return m_pid; }

    // Field name to value, in field order; an absent value is a null QVariant, a version its
    // canonical text.
    DeviceFields asDict() const;

    // "HalvexDeviceDetails(address=..., product_id=..., ...)", every field in order.
    QString toString() const;

    friend bool operator==(const HalvexDeviceDetails &a, const HalvexDeviceDetails &b);

  private:
    QString m_address;
    QString m_product_id;
    qint64 m_serial_no = 0;
    std::optional<Version> m_firmware;
    std::optional<Version> m_electronics;
    std::optional<int> m_port;
    std::optional<UsbId> m_vid;
    std::optional<UsbId> m_pid;
};

// Consistent with operator==: equal records hash alike.
size_t qHash(const HalvexDeviceDetails &details, size_t seed = 0) noexcept;

QDebug operator<<(QDebug debug, const HalvexDeviceDetails &details);

template <>
struct std::hash<HalvexDeviceDetails> {
    size_t operator()(const HalvexDeviceDetails &details) const noexcept { return qHash(details); }
};

Q_DECLARE_METATYPE(HalvexDeviceDetails)
