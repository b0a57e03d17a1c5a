#pragma once

// The byte-level form of comma- and tab-delimited rows, shared by the list writers and the
// streaming writer.

#include "HalvexFileFunctions/DataValue.h"

#include <QByteArray>
#include <QString>

enum class DelimitedFormat { Comma, Tab };

// The format a file name asks for: ".csv" comma, ".txt" or ".tsv" tab, in any case. Anything else
// raises InvalidArgumentError "Invalid file type: <extension>.".
DelimitedFormat delimited_format_for(const QString &file_path);

// Appends the number text of `value`.
void append_number(QByteArray &out, double value);

// Appends one row with its line end: comma-delimited with minimal quoting and CR LF, or tab-joined
// with the platform's line break. Texts are encoded to the file encoding (UnicodeEncodeError when
// they cannot be).
void append_row(QByteArray &out, const DataRow &row, DelimitedFormat format);

// The line end of a format.
QByteArray line_end(DelimitedFormat format);
