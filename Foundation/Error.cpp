#include "Foundation/Error.h"

#include <boost/stacktrace.hpp>

#include <QRegularExpression>
#include <QStringList>

#include <cxxabi.h>
#include <typeinfo>

// Frames are captured cheaply at throw time and only turned into text when a report is written.
class StackTrace {
  public:
    StackTrace() : m_trace(0, 64) {}

    QString text() const {
        QStringList lines;
        int index = 0;
        bool inside = true;  // still within the capture and the error constructors
        for (const boost::stacktrace::frame &frame : m_trace) {
            const std::string name = frame.name();
            if (inside && isCaptureFrame(QString::fromStdString(name)))
                continue;
            inside = false;
            QString line = QStringLiteral("  #%1 ").arg(index++);
            line += name.empty() ? QStringLiteral("0x%1").arg(quintptr(frame.address()), 0, 16)
                                 : QString::fromStdString(name);
            const std::string file = frame.source_file();
            if (!file.empty())
                line +=
                    QStringLiteral(" at %1:%2").arg(QString::fromStdString(file)).arg(frame.source_line());
            lines << line;
        }
        return lines.join(QLatin1Char('\n'));
    }

  private:
    // Frames of the stack capture itself and of error constructors say nothing about the failure.
    static bool isCaptureFrame(const QString &name) {
        static const QRegularExpression constructor(QStringLiteral("(\\w*Error)::\\1\\("));
        return name.isEmpty() || name.contains(QLatin1String("boost::stacktrace")) ||
               name.contains(QLatin1String("StackTrace::")) || name.contains(constructor) ||
               name.contains(QLatin1String("make_shared")) || name.contains(QLatin1String("std::"));
    }

    boost::stacktrace::stacktrace m_trace;
};

Error::Error(const QString &message, std::exception_ptr cause)
    : m_message(message),
      m_what(message.toUtf8()),
      m_cause(std::move(cause)),
      m_stack(std::make_shared<const StackTrace>()) {}

Error::~Error() = default;
Error::Error(const Error &other) = default;
Error &Error::operator=(const Error &other) = default;

QString Error::stackText() const {
    return m_stack ? m_stack->text() : QString();
}

namespace {

QString demangledName(const std::type_info &type) {
    int status = 0;
    std::unique_ptr<char, void (*)(void *)> name(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status),
                                                 std::free);
    return status == 0 && name ? QString::fromLatin1(name.get()) : QString::fromLatin1(type.name());
}

QString ownReport(const std::exception &e) {
    QString text;
    if (const auto *own = dynamic_cast<const Error *>(&e)) {
        const QString stack = own->stackText();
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
        std::rethrow_exception(error);
    } catch (const Error &e) {
        return e.report();
    } catch (const std::exception &e) {
        return ownReport(e);
    } catch (...) {
        return QStringLiteral("UnknownError: an exception that is not a std::exception");
    }
}
