/*
 * Builds error reports from an exception and its chain of causes. report() and reportOf() call
 * each other: report() passes its cause to reportOf(), which rethrows the pointer to learn its
 * type and goes back to report() for an Error, so the recursion ends at an error without a cause.
 * ownReport() formats one link of that chain.
 */
#include "Foundation/Error.h"

#include "Foundation/StackTrace.h"
#include "Foundation/ThrowTrace.h"

#include <cxxabi.h>
#include <cstdlib>
#include <memory>
#include <typeinfo>

// m_what holds the UTF-8 bytes as a member because what() returns a pointer into them.
Error::Error(const QString &message, std::exception_ptr cause)
    : m_message(message),
      m_what(message.toUtf8()),
      m_cause(std::move(cause)),
      m_stack(std::make_shared<const StackTrace>(StackTrace::capture())) {}

Error::~Error() = default;
// Copies share the one immutable StackTrace, so they keep the stack of the original construction.
Error::Error(const Error &other) = default;
Error &Error::operator=(const Error &other) = default;

QString Error::stackText() const {
    return m_stack ? m_stack->text() : QString();
}

namespace {

QString demangledName(const std::type_info &type) {
    int status = 0;
    // __cxa_demangle allocates with malloc, hence std::free as the deleter.
    std::unique_ptr<char, void (*)(void *)> name(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status),
                                                 std::free);
    return status == 0 && name ? QString::fromLatin1(name.get()) : QString::fromLatin1(type.name());
}

QString ownReport(const std::exception &e) {
    QString text;
    // Ours record their stack when made; any other exception had it recorded when thrown.
    QString stack;
    // Separates a recorded but empty stack, printed as "(not available)", from no record at all,
    // which leaves the stack section out.
    bool known = false;
    if (const auto *own = dynamic_cast<const Error *>(&e)) {
        stack = own->stackText();
        known = true;
    } else if (const auto thrown = thrown_stack(e)) {
        stack = thrown->text();
        known = true;
    }
    if (known) {
        text += QStringLiteral("Call stack (innermost first):\n");
        text += stack.isEmpty() ? QStringLiteral("  (not available)") : stack;
        text += QLatin1Char('\n');
    }
    text += Error::kindOf(e) + QStringLiteral(": ") + Error::messageOf(e);
    return text;
}

}  // namespace

QString Error::kindOf(const std::exception &e) {
    if (const auto *own = dynamic_cast<const Error *>(&e))
        return own->kind();
    // typeid on a polymorphic reference gives the dynamic type, so a std::out_of_range is named as
    // such here.
    return demangledName(typeid(e));
}

QString Error::messageOf(const std::exception &e) {
    if (const auto *own = dynamic_cast<const Error *>(&e))
        return own->message();
    return QString::fromUtf8(e.what());
}

QString Error::report() const {
    // Causes first, so the last line of a report is always the error that was finally raised.
    QString text;
    if (m_cause) {
        text += reportOf(m_cause);
        text += QStringLiteral("\n\nThe error above caused the following error:\n\n");
    }
    return text + ownReport(*this);
}

QString Error::reportOf(std::exception_ptr error) {
    if (!error)
        return QString();
    try {
        // Error has to be caught before its base std::exception, or its causes would be missing
        // from the report.
        std::rethrow_exception(error);
    } catch (const Error &e) {
        return e.report();
    } catch (const std::exception &e) {
        return ownReport(e);
    } catch (...) {
        return QStringLiteral("UnknownError: an exception that is not a std::exception");
    }
}
