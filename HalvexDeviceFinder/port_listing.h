#pragma once

#include "HalvexDeviceFinder/SerialPortEntry.h"

#include <QList>
#include <QString>

#include <functional>

// The one place discovery learns which serial ports exist. By default that is the operating
// system's list; tests install a source of their own, and a simulated instrument adds its
// pseudo-terminal beside the real ports. All functions are safe to call from any thread.

using SerialPortSource = std::function<QList<SerialPortEntry>()>;

// The ports discovery probes from: the current source's list, then the virtual ports.
QList<SerialPortEntry> list_serial_ports();

// The operating system's serial ports with their USB ids. On macOS only the call-out devices
// (/dev/cu.*) are listed, so one stage is one entry.
QList<SerialPortEntry> system_serial_ports();

// macOS lists every serial device twice, as /dev/cu.NAME and /dev/tty.NAME; keeps the cu entry of
// each such pair and every other port, in order.
QList<SerialPortEntry> without_dial_in_twins(const QList<SerialPortEntry> &ports);

// Replaces the system listing; an empty source restores it.
void set_serial_port_source(SerialPortSource source);

// Adds a port listed after the source's ports, until removed; a port of the same name is replaced.
void add_virtual_serial_port(const SerialPortEntry &entry);
void remove_virtual_serial_port(const QString &name);
