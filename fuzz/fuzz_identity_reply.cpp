// Discovery's identity replies: the input is split at the first two line feeds into the replies
// to <device?>, <serial?> and <firmware?>. A record is made or an Error raised; an accepted
// record must carry what the replies said.
#include "Foundation/Error.h"
#include "HalvexDeviceFinder/device_search.h"
#include "VersionString/Version.h"

#include <QLoggingCategory>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

[[noreturn]] void wrong(const char *what) {
    std::fprintf(stderr, "wrong acceptance: %s\n", what);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QByteArray input(reinterpret_cast<const char *>(data), qsizetype(size));
    const qsizetype first = input.indexOf('\n');
    const qsizetype second = first < 0 ? -1 : input.indexOf('\n', first + 1);
    const QByteArray device = first < 0 ? input : input.left(first + 1);
    const QByteArray serial = first < 0    ? QByteArray()
                              : second < 0 ? input.mid(first + 1)
                                           : input.mid(first + 1, second - first);
    const QByteArray firmware = second < 0 ? QByteArray() : input.mid(second + 1);
    try {
        const HalvexDeviceDetails details =
            parse_identity(QStringLiteral("/dev/fuzz"), device, serial, firmware);
        if (serial.contains('\0') || device.contains('\0') || firmware.contains('\0'))
            wrong("a reply holding a NUL");
        // The serial number's digits stand in its reply.
        const qint64 number = details.serial_no();
        const QString digits = QString::number(number < 0 ? 0 - quint64(number) : quint64(number));
        if (!QString::fromUtf8(serial).contains(digits))
            wrong("serial number not in its reply");
        if (!details.firmware() || Version(details.firmware()->toString()) != *details.firmware())
            wrong("firmware does not read back");
    } catch (const Error &) {
    }
    return 0;
}

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    // Refused probes are logged; the fuzzer needs no log.
    QLoggingCategory::setFilterRules(QStringLiteral("*=false"));
    return 0;
}
