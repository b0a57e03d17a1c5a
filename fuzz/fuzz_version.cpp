// The version reader: any text either raises InvalidVersion or gives a value whose canonical
// text is ASCII and reads back as the same value and the same text.
#include "VersionString/InvalidVersion.h"
#include "VersionString/Version.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    try {
        const Version version(text);
        const QString canonical = version.toString();
        for (QChar c : canonical) {
            if (c.unicode() > 0x7f) {
                std::fprintf(stderr, "non-ASCII canonical text\n");
                std::abort();
            }
        }
        const Version again(canonical);
        if (!(again == version) || again.toString() != canonical) {
            std::fprintf(stderr, "canonical text does not read back: %s\n", qPrintable(canonical));
            std::abort();
        }
    } catch (const InvalidVersion &) {
    }
    return 0;
}
