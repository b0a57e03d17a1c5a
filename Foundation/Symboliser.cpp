#include "Foundation/Symboliser.h"

#include <backtrace.h>
#include <cxxabi.h>
#include <dlfcn.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>

namespace {

QString demangled(const char *name) {
    if (!name || !*name)
        return QString();
    int status = 0;
    std::unique_ptr<char, void (*)(void *)> text(abi::__cxa_demangle(name, nullptr, nullptr, &status),
                                                 std::free);
    return QString::fromUtf8(status == 0 && text ? text.get() : name);
}

void ignoreError(void *, const char *, int) {}

struct Lookup {
    QList<Symboliser::Location> locations;
    QString symbol;
};

int addLine(void *data, uintptr_t, const char *file, int line, const char *function) {
    auto *lookup = static_cast<Lookup *>(data);
    if (!file && !function)
        return 0;
    Symboliser::Location location;
    location.function = demangled(function);
    location.file = QString::fromUtf8(file ? file : "");
    location.line = line;
    lookup->locations << location;
    return 0;
}

void addSymbol(void *data, uintptr_t, const char *name, uintptr_t, uintptr_t) {
    static_cast<Lookup *>(data)->symbol = demangled(name);
}

// libbacktrace offers no way to free a state, and a state per thread is what made every new
// thread's first report read the debug information again and keep it. So there is exactly one,
// made on first use, used under a lock (it is created single-threaded), and never released.
std::mutex g_mutex;
backtrace_state *g_state = nullptr;

}  // namespace

Symboliser &Symboliser::instance() {
    static Symboliser symboliser;
    return symboliser;
}

QList<Symboliser::Location> Symboliser::locate(const void *address) {
    // A return address points after the call; one byte back lies inside the calling line.
    const auto pc = reinterpret_cast<uintptr_t>(address) - 1;
    Lookup lookup;
    {
        std::lock_guard lock(g_mutex);
        if (!g_state)
            g_state = backtrace_create_state(nullptr, 0, ignoreError, nullptr);
        if (g_state) {
            backtrace_pcinfo(g_state, pc, addLine, ignoreError, &lookup);
            bool named = false;
            for (const Location &location : std::as_const(lookup.locations))
                named = named || !location.function.isEmpty();
            if (!named)
                backtrace_syminfo(g_state, pc, addSymbol, ignoreError, &lookup);
        }
    }
    if (lookup.locations.isEmpty())
        lookup.locations << Location();
    Location &outer = lookup.locations.last();
    if (outer.function.isEmpty())
        outer.function = lookup.symbol;
    if (outer.file.isEmpty()) {
        // Shared libraries without debug information: at least name the library, and the exported
        // symbol if libbacktrace did not see it.
        Dl_info info{};
        if (dladdr(reinterpret_cast<const void *>(pc), &info) != 0) {
            if (info.dli_fname)
                outer.module = QString::fromUtf8(info.dli_fname);
            if (outer.function.isEmpty() && info.dli_sname)
                outer.function = demangled(info.dli_sname);
        }
    }
    return lookup.locations;
}
