#pragma once

#include "Foundation/ErrorKinds.h"

#include <QSerialPort>

// A failure reported by the serial port itself (it cannot be opened, a write or read fails).
// Carries the port's own error code beside the message.
class SerialPortError : public OSError {
  public:
    SerialPortError(const QString &message, QSerialPort::SerialPortError code,
                    std::exception_ptr cause = nullptr)
        : OSError(message, std::move(cause)), m_code(code) {}
    QString kind() const override { return QStringLiteral("SerialPortError"); }
    QSerialPort::SerialPortError code() const { return m_code; }

  private:
    QSerialPort::SerialPortError m_code;
};
