#pragma once

#include <QString>

#include <exception>
#include <memory>

class StackTrace;

// Base of every error the project raises. Captures the call stack where it is constructed
// (that is, where it is thrown) and may carry the error that caused it.
class Error : public std::exception {
  public:
    explicit Error(const QString &message, std::exception_ptr cause = nullptr);
    ~Error() override;
    Error(const Error &other);
    Error &operator=(const Error &other);

    // The error's kind as the report names it, e.g. "ValueError".
    virtual QString kind() const { return QStringLiteral("Error"); }
    QString message() const { return m_message; }
    const char *what() const noexcept override { return m_what.constData(); }
    std::exception_ptr cause() const { return m_cause; }

    // Call stack captured at construction, innermost frame first.
    QString stackText() const;

    // The full report: this error's stack, kind and message, then each cause in turn.
    QString report() const;

    // Kind and message of any exception, ours or the standard library's.
    static QString kindOf(const std::exception &e);
    static QString messageOf(const std::exception &e);
    // The full report of any exception pointer (ours carry a stack, others only kind and message).
    static QString reportOf(std::exception_ptr error);

  private:
    QString m_message;
    QByteArray m_what;
    std::exception_ptr m_cause;
    std::shared_ptr<const StackTrace> m_stack;
};
