#include "Foundation/ThrowTrace.h"

#include <cxxabi.h>
#include <dlfcn.h>

#include <cstdlib>
#include <mutex>
#include <typeinfo>
#include <unordered_map>

namespace {

using Destructor = void (*)(void *);
using ThrowFunction = void (*)(void *, std::type_info *, Destructor);

struct Thrown {
    Destructor destroy;
    std::shared_ptr<const StackTrace> stack;
};

// Keyed by the exception object's address, which catch handlers and exception pointers share.
struct Registry {
    std::mutex mutex;
    std::unordered_map<const void *, Thrown> thrown;
};

// Never destroyed: exceptions are thrown and freed during static destruction too.
Registry &registry() {
    static auto *instance = new Registry;
    return *instance;
}

// A throw while recording (say, out of memory) must neither recurse nor wait on our own lock.
thread_local bool t_recording = false;

ThrowFunction runtimeThrow() {
    static const auto function = reinterpret_cast<ThrowFunction>(dlsym(RTLD_NEXT, "__cxa_throw"));
    return function;
}

// Runs in place of the exception's destructor when the runtime frees it, and forgets its stack.
void destroyThrown(void *object) {
    Destructor destroy = nullptr;
    {
        Registry &reg = registry();
        std::lock_guard lock(reg.mutex);
        const auto entry = reg.thrown.find(object);
        if (entry != reg.thrown.end()) {
            destroy = entry->second.destroy;
            reg.thrown.erase(entry);
        }
    }
    if (destroy)
        destroy(object);
}

}  // namespace

std::shared_ptr<const StackTrace> thrown_stack(const std::exception &e) {
    // The most derived object is the exception object itself, whatever base it was caught as.
    const void *object = dynamic_cast<const void *>(&e);
    Registry &reg = registry();
    std::lock_guard lock(reg.mutex);
    const auto entry = reg.thrown.find(object);
    return entry == reg.thrown.end() ? nullptr : entry->second.stack;
}

namespace __cxxabiv1 {

extern "C" void __cxa_throw(void *object, std::type_info *type, Destructor destroy) {
    const ThrowFunction runtime = runtimeThrow();
    if (!runtime)
        std::abort();
    Destructor destructor = destroy;
    if (!t_recording) {
        t_recording = true;
        try {
            auto stack = std::make_shared<const StackTrace>(StackTrace::capture());
            Registry &reg = registry();
            std::lock_guard lock(reg.mutex);
            reg.thrown.insert_or_assign(object, Thrown{destroy, std::move(stack)});
            destructor = destroyThrown;
        } catch (...) {
            // Without its stack the exception is still thrown.
        }
        t_recording = false;
    }
    runtime(object, type, destructor);
    std::abort();
}

}  // namespace __cxxabiv1
