/*
 * Gives a device record its field list, text form, equality and hash. toString() walks the list
 * that asDict() builds, so names and order are fixed in one place, and absent optionals pass
 * through it as null QVariants that print as None. operator== and qHash() have to change together:
 * whatever equality treats as the same must also hash the same.
 */
#include "HalvexDeviceFinder/HalvexDeviceDetails.h"

#include <QStringList>

namespace {

QVariant versionValue(const std::optional<Version> &version) {
    return version ? QVariant(version->toString()) : QVariant();
}

QVariant usbIdValue(const std::optional<UsbId> &id) {
    if (!id)
        return {};
    // Both alternatives are wrapped in QVariant because std::visit needs one return type; the
    // number or text type survives inside it.
    return std::visit([](const auto &value) { return QVariant(value); }, *id);
}

// Version equality ignores trailing zero release numbers, so the hash must too.
size_t versionHash(const std::optional<Version> &version, size_t seed) {
    if (!version)
        return seed;
    // Trimming works on a local copy. 1.2.0 and 1.2 both reduce to 1, 2 and hash alike, and 0.0
    // shrinks to an empty list, which the loop condition has to allow for.
    QList<VersionNumber> release = version->release();
    while (!release.isEmpty() && release.last().isZero())
        release.removeLast();
    return qHashMulti(seed, version->epoch(), release);
}

size_t usbIdHash(const std::optional<UsbId> &id, size_t seed) {
    if (!id)
        return seed;
    return std::visit([seed](const auto &value) { return qHash(value, seed); }, *id);
}

QString fieldText(const QVariant &value) {
    if (value.isNull())
        return QStringLiteral("None");
    // The quotes keep an id held as the text '1234' distinct from the number 1234.
    if (value.typeId() == QMetaType::QString)
        return QLatin1Char('\'') + value.toString() + QLatin1Char('\'');
    return value.toString();
}

}  // namespace

HalvexDeviceDetails::HalvexDeviceDetails(QString address, QString product_id, qint64 serial_no,
                                         std::optional<Version> firmware, std::optional<Version> electronics,
                                         std::optional<int> port, std::optional<UsbId> vid,
                                         std::optional<UsbId> pid)
    : m_address(std::move(address)),
      m_product_id(std::move(product_id)),
      m_serial_no(serial_no),
      m_firmware(std::move(firmware)),
      m_electronics(std::move(electronics)),
      m_port(port),
      m_vid(std::move(vid)),
      m_pid(std::move(pid)) {}

// toString() picks out "firmware" and "electronics" by name, so renaming either here means
// changing it there too.
DeviceFields HalvexDeviceDetails::asDict() const {
    return {
        {QStringLiteral("address"), m_address},
        {QStringLiteral("product_id"), m_product_id},
        {QStringLiteral("serial_no"), m_serial_no},
        {QStringLiteral("firmware"), versionValue(m_firmware)},
        {QStringLiteral("electronics"), versionValue(m_electronics)},
        {QStringLiteral("port"), m_port ? QVariant(*m_port) : QVariant()},
        {QStringLiteral("vid"), usbIdValue(m_vid)},
        {QStringLiteral("pid"), usbIdValue(m_pid)},
    };
}

QString HalvexDeviceDetails::toString() const {
    QStringList parts;
    for (const auto &[name, value] : asDict()) {
        // Versions are shown bare, like numbers, so they are not mistaken for text fields.
        const bool isVersion = name == QLatin1String("firmware") || name == QLatin1String("electronics");
        parts << name + QLatin1Char('=') +
                     (isVersion && !value.isNull() ? value.toString() : fieldText(value));
    }
    return QStringLiteral("HalvexDeviceDetails(") + parts.join(QStringLiteral(", ")) + QLatin1Char(')');
}

// std::variant compares the held alternative first, so an id stored as a number does not equal the
// same id stored as text. Two absent optionals are equal.
bool operator==(const HalvexDeviceDetails &a, const HalvexDeviceDetails &b) {
    return a.m_address == b.m_address && a.m_product_id == b.m_product_id && a.m_serial_no == b.m_serial_no &&
           a.m_firmware == b.m_firmware && a.m_electronics == b.m_electronics && a.m_port == b.m_port &&
           a.m_vid == b.m_vid && a.m_pid == b.m_pid;
}

size_t qHash(const HalvexDeviceDetails &details, size_t seed) noexcept {
    // An absent port hashes like port -1, which is at worst a collision that operator== resolves.
    // Absent versions and ids likewise leave the running hash unchanged.
    size_t h = qHashMulti(seed, details.address(), details.product_id(), details.serial_no(),
                          details.port().value_or(-1));
    h = versionHash(details.firmware(), h);
    h = versionHash(details.electronics(), h);
    h = usbIdHash(details.vid(), h);
    return usbIdHash(details.pid(), h);
}

QDebug operator<<(QDebug debug, const HalvexDeviceDetails &details) {
    // Restores the caller's quoting and spacing settings on return, so the changes below do not
    // affect later output on the same stream.
    QDebugStateSaver saver(debug);
    debug.noquote().nospace() << details.toString();
    return debug;
}
