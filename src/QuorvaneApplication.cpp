/*
 * Wraps Qt's event delivery in a catch-all that passes exceptions to one replaceable, process-wide
 * hook.
 */
#include "QuorvaneApplication.h"

namespace {
QuorvaneApplication::ExceptionHook &hook() {
    static QuorvaneApplication::ExceptionHook instance;
    return instance;
}
}  // namespace

QuorvaneApplication::QuorvaneApplication(int &argc, char **argv) : QApplication(argc, argv) {}

void QuorvaneApplication::setExceptionHook(ExceptionHook newHook) {
    hook() = std::move(newHook);
}

bool QuorvaneApplication::notify(QObject *receiver, QEvent *event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        // With no hook set, the exception carries on to the caller; calling an empty std::function
        // would throw std::bad_function_call in its place.
        if (!hook())
            throw;
        hook()(std::current_exception());
        return false;
    }
}
