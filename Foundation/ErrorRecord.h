#pragma once

#include <QMetaType>
#include <QString>

#include <exception>
#include <optional>

// The report of a failure that crosses a thread boundary: the error's kind, the error itself
// with its message, and its trace (causes and call stack) as one text.
class ErrorRecord {
  public:
    ErrorRecord() = default;
    explicit ErrorRecord(std::exception_ptr error);

    // The record of the exception being handled; call only inside a catch block.
    static ErrorRecord fromCurrentException();

    QString kind() const { return m_kind; }
    QString message() const { return m_message; }
    QString trace() const { return m_trace; }
    std::exception_ptr error() const { return m_error; }
    bool isNull() const { return !m_error; }

    // Throws the original error again, so a receiver can test its type.
    [[noreturn]] void rethrow() const;
    // Whether the error is an E (or derives from it).
    template <typename E>
    bool is() const {
        if (!m_error)
            return false;
        try {
            std::rethrow_exception(m_error);
        } catch (const E &) {
            return true;
        } catch (...) {
            return false;
        }
    }
    // A copy of the error when it is an E (or derives from it, sliced to E).
    template <typename E>
    std::optional<E> as() const {
        if (!m_error)
            return std::nullopt;
        try {
            std::rethrow_exception(m_error);
        } catch (const E &error) {
            return error;
        } catch (...) {
            return std::nullopt;
        }
    }

  private:
    std::exception_ptr m_error;
    QString m_kind;
    QString m_message;
    QString m_trace;
};

Q_DECLARE_METATYPE(ErrorRecord)
