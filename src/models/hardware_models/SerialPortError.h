#pragma once

#include "Foundation/ErrorKinds.h"
#include "HalvexDeviceFinder/port_opening.h"

#include <QSerialPort>

#include <optional>

// A failure reported by the serial port itself (it cannot be opened, a write or read fails).
// Carries the port's own error code beside the message.
class SerialPortError : public OSError {
  public:
    SerialPortError(const QString &message, QSerialPort::SerialPortError code,
                    std::exception_ptr cause = nullptr)
        : OSError(message, std::move(cause)), m_code(code) {}
    // The port could not be opened; the message says why and what to do.
    explicit SerialPortError(const PortOpenFailure &failure)
        : OSError(failure.message()), m_code(failure.error), m_openFailure(failure) {}
    QString kind() const override { return QStringLiteral("SerialPortError"); }
    QSerialPort::SerialPortError code() const { return m_code; }
    const std::optional<PortOpenFailure> &openFailure() const { return m_openFailure; }

  private:
    QSerialPort::SerialPortError m_code;
    std::optional<PortOpenFailure> m_openFailure;
};
