#pragma once

#include "VersionString/Version.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <exception>
#include <memory>
#include <utility>

class QSerialPort;

// One Peltier stage on a serial port, speaking its line-based command protocol: each operation
// sends one command in angle brackets and reads back one reply line.
//
// Failures leave as four kinds: SerialPortError (connect() cannot open the port), ConnectionError
// (no reply, or the port failed during a command), InvalidResponseError (a reply that cannot be
// used) and ValueError (a reply with too few values or a value of the wrong form).
//
// Not thread-safe: while connected, only the thread that called connect() may use the stage.
class PeltierStage {
  public:
    // The four values of one report query.
    struct Report {
        double temperature = 0.0;
        int fan_speed = 0;
        int status = 0;
        int fault = 0;
    };

    // Leaving the scope closes the port. Prefer scoped(), which also logs an error that ends the scope.
    class Scope {
      public:
        explicit Scope(PeltierStage &stage);
        ~Scope();
        Scope(const Scope &) = delete;
        Scope &operator=(const Scope &) = delete;
        PeltierStage &stage() const { return m_stage; }

      private:
        PeltierStage &m_stage;
    };

    explicit PeltierStage(const QString &com_port);
    ~PeltierStage();
    PeltierStage(const PeltierStage &) = delete;
    PeltierStage &operator=(const PeltierStage &) = delete;

    QString com_port() const { return m_comPort; }
    qint32 baudrate() const { return m_baudrate; }
    // Seconds to wait for the end of a reply line, and for a command to be written.
    double read_timeout() const { return m_readTimeout; }
    void setReadTimeout(double seconds) { m_readTimeout = seconds; }
    double write_timeout() const { return m_writeTimeout; }
    void setWriteTimeout(double seconds) { m_writeTimeout = seconds; }
    // The held port, or nullptr while not connected.
    QSerialPort *connection() const { return m_connection.get(); }
    QString toString() const;

    // Opens the port and holds it; throws SerialPortError when it cannot be opened.
    void connect();
    // Closes the held port; does nothing when none is held.
    void close();

    // Runs body(stage) with the port open. An error leaving the body is logged in full, then the
    // port is closed, then the error goes on to the caller.
    template <typename Body>
    decltype(auto) scoped(Body &&body) {
        Scope scope(*this);
        try {
            return std::forward<Body>(body)(*this);
        } catch (...) {
            _logTraceback(std::current_exception());
            throw;
        }
    }

    // Device operations. Queries return the converted reply; writes and actions return nothing.
    Report report();
    double setpoint();
    void setpoint(double value);
    double margin();
    void margin(double value);
    double ramp_time();
    void ramp_time(double value);
    bool enable();
    void enable(bool value);
    double temp();
    int status();
    bool fault();
    int fault_status();
    qint64 driver_fault();
    void clear_fault();
    int fan_rpm();
    double fan_percent();
    void fan_percent(double value);
    double fan_start();
    void fan_start(double value);
    // (sweep end, sweep duration)
    std::pair<double, double> sweep_parameters();
    void sweep_parameters(double sweep_end, double sweep_duration);
    bool sweep_enable();
    void sweep_enable(bool value);
    QString device();
    qint64 serial_no();
    void serial_no(const QString &value);
    Version firmware();
    bool factory();
    void factory(bool value);
    qint64 read_register(qint64 address);

    // A reply line longer than this is unusable; the rest of it is not read.
    static constexpr qsizetype MAX_REPLY_BYTES = 4096;

  private:
    // Tests and fuzz targets reach the command layer through this.
    friend struct PeltierStageTestAccess;

    // The command layer under the device operations. An argument is an integer, a double or a
    // text; a null QVariant is an absent argument and is skipped.
    static QByteArray _formatCommand(const QString &word, const QVariantList &arguments = {});
    // One exchange on an open port: writes the command, reads one line, returns the reply text
    // without surrounding whitespace and angle brackets.
    QString _executeCommand(QSerialPort &port, const QByteArray &command);
    // One reply line of at most MAX_REPLY_BYTES, or what arrived before the read time-out.
    QByteArray _readLine(QSerialPort &port) const;
    // The reply line as text without surrounding whitespace; throws when it is not UTF-8.
    static QString _decodeReply(const QByteArray &raw);
    // Every leading and trailing "<" and ">" removed.
    static QString _stripBrackets(const QString &text);
    // The command cycle: (reply word, value texts).
    std::pair<QString, QStringList> _writeCommand(const QString &word, const QVariantList &arguments = {});
    // Steps after the exchange: an empty reply, no reply word or "invalid command" fail.
    std::pair<QString, QStringList> _splitReply(const QString &commandText, const QString &response) const;
    static Report _reportFromValues(const QStringList &values);
    static void _logTraceback(std::exception_ptr error);

    // The reply values of a query, at least `count` of them.
    QStringList queryValues(const QString &word, int count);
    // The write form: the reply is checked by the cycle, its values discarded.
    void writeValues(const QString &word, const QVariantList &arguments);

    QString m_comPort;
    std::unique_ptr<QSerialPort> m_connection;
    qint32 m_baudrate = 115200;
    double m_readTimeout = 5.0;
    double m_writeTimeout = 1.0;
    // Set by connect(): the first exchange skips replies meant for another command.
    bool m_resynchronise = false;
};
