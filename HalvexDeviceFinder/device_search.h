#pragma once

#include "HalvexDeviceFinder/HalvexDeviceMap.h"

#include <QByteArray>
#include <QList>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <optional>

// Separates the reply word from its value: a colon or a blank.
inline const QRegularExpression COMMAND_DELIMITER{QStringLiteral("[: ]")};

// How long the identity probe waits for one reply line and for one write to go out; a port
// that never answers costs the search about PROBE_READ_TIMEOUT_MS.
inline constexpr int PROBE_READ_TIMEOUT_MS = 2000;
inline constexpr int PROBE_WRITE_TIMEOUT_MS = 1000;
// A longer identity reply line is refused without reading the rest.
inline constexpr qsizetype MAX_PROBE_REPLY_BYTES = 4096;

// A bad reply for messages: the hexadecimal of its first 64 bytes, and its length when longer.
QString quoted_reply(const QByteArray &reply);

// The value one reply line carries: the last piece after splitting at COMMAND_DELIMITER, without
// one surrounding "<" and ">". Bytes must be UTF-8 (UnicodeDecodeError otherwise). Throws
// ValueError "Invalid command" when the value contains "invalid", and ValueError for a reply
// holding a NUL.
QString parse_response(const QByteArray &reply);
QString parse_response(const QString &reply);
QString parse_response(const char *reply);

// The record made from the three identity reply lines of the stage at `address`: the product
// code, the serial number (an integer) and the firmware (a version). Throws like parse_response,
// ValueError for a serial number that is not an integer and InvalidVersion for the firmware.
HalvexDeviceDetails parse_identity(const QString &address, const QByteArray &device, const QByteArray &serial,
                                   const QByteArray &firmware);

// Names of the serial ports with one of the maker's vendor ids and a product id from pid_list,
// in enumeration order.
QStringList search_halvex_usb_ids(const QList<int> &pid_list);

// Asks every matching port, except those in connected_addresses, for its identity. Ports that
// do not answer properly are logged and left out; blocks until every port has been probed.
HalvexDeviceMap find_photonics_devices(const QList<int> &pid_list,
                                       const std::optional<QStringList> &connected_addresses = std::nullopt);

// The Peltier stages on this machine, by port name in enumeration order.
HalvexDeviceMap find_peltier_stages();
