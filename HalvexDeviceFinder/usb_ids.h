#pragma once

#include <QList>

// USB ids under which the maker's instruments enumerate. Decimal on purpose: they are compared
// with the integers the serial-port listing reports.
namespace usb_ids {

// Vendor ids of the maker (0x2F1E).
inline const QList<int> HALVEX_VIDS = {12062};

// Product ids of the Peltier stage (0x0710).
inline const QList<int> PELTIER_STAGE_PIDS = {1808};

}  // namespace usb_ids

using usb_ids::HALVEX_VIDS;
using usb_ids::PELTIER_STAGE_PIDS;
