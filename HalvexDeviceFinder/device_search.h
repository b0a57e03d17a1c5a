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

// The value one reply line carries: the last piece after splitting at COMMAND_DELIMITER, without
// one surrounding "<" and ">". Bytes must be UTF-8 (UnicodeDecodeError otherwise). Throws
// ValueError "Invalid command" when the value contains "invalid".
QString parse_response(const QByteArray &reply);
QString parse_response(const QString &reply);
QString parse_response(const char *reply);

// Names of the serial ports with one of the maker's vendor ids and a product id from pid_list,
// in enumeration order.
QStringList search_halvex_usb_ids(const QList<int> &pid_list);

// Asks every matching port, except those in connected_addresses, for its identity. Ports that
// do not answer properly are logged and left out; blocks until every port has been probed.
HalvexDeviceMap find_photonics_devices(const QList<int> &pid_list,
                                       const std::optional<QStringList> &connected_addresses = std::nullopt);

// The Peltier stages on this machine, by port name in enumeration order.
HalvexDeviceMap find_peltier_stages();
