#pragma once

#include <QString>

#include <optional>

// One serial port as discovery sees it: the name to open it by and its USB ids, if it has any.
struct SerialPortEntry {
    QString name;
    std::optional<int> vendor_id;
    std::optional<int> product_id;

    friend bool operator==(const SerialPortEntry &, const SerialPortEntry &) = default;
};
