#pragma once

#include <QList>
#include <QString>

#include <variant>

// One field of a data table: absent (an empty field), an integer, a floating-point number or a text.
using DataValue = std::variant<std::monostate, qint64, double, QString>;
using DataRow = QList<DataValue>;
// Rows, or for the column-format writers, columns.
using DataTable = QList<DataRow>;
