/*
 * Turns an exception pointer into ready strings at construction, so that kind, message and trace
 * can be read without rethrowing, while the pointer itself is kept for rethrow().
 */
#include "Foundation/ErrorRecord.h"

#include "Foundation/Error.h"

ErrorRecord::ErrorRecord(std::exception_ptr error) : m_error(std::move(error)) {
    // A null pointer leaves the strings empty, and rethrow() then throws std::logic_error.
    if (!m_error)
        return;
    try {
        std::rethrow_exception(m_error);
    } catch (const std::exception &e) {
        m_kind = Error::kindOf(e);
        m_message = Error::messageOf(e);
    } catch (...) {
        m_kind = QStringLiteral("UnknownError");
        m_message = QStringLiteral("an exception that is not a std::exception");
    }
    m_trace = Error::reportOf(m_error);
}

ErrorRecord ErrorRecord::fromCurrentException() {
    return ErrorRecord(std::current_exception());
}

void ErrorRecord::rethrow() const {
    if (m_error)
        std::rethrow_exception(m_error);
    throw std::logic_error("ErrorRecord::rethrow on an empty record");
}
