/*
 * Turns one row of values into the bytes of a delimited line and maps a file's extension to its
 * format. append_row() collects numbers and delimiters in a stack buffer, but texts go straight to
 * the output through appendText(), so the stack buffer is emptied before each text to keep the
 * fields in order. Quoting applies to the comma format alone.
 */
#include "HalvexFileFunctions/delimited_format.h"

#include "Foundation/ErrorKinds.h"
#include "Foundation/NumberText.h"
#include "HalvexFileFunctions/file_output.h"
#include "HalvexFilePathChecker/path_checker.h"

#include <charconv>

namespace {

bool needsQuotes(const QString &text) {
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u == u',' || u == u'"' || u == u'\r' || u == u'\n')
            return true;
    }
    return false;
}

void appendText(QByteArray &out, const QString &text, DelimitedFormat format) {
    if (format == DelimitedFormat::Comma && needsQuotes(text)) {
        QString quoted = text;
        // Inner quotes are doubled before the outer pair is added: a"b becomes "a""b".
        quoted.replace(QLatin1Char('"'), QLatin1String("\"\""));
        out += '"';
        out += encode_file_text(quoted);
        out += '"';
    } else {
        out += encode_file_text(text);
    }
}

// True for a missing value and for a text of no characters, which both write nothing.
bool isEmptyField(const DataValue &value) {
    if (std::holds_alternative<std::monostate>(value))
        return true;
    const auto *text = std::get_if<QString>(&value);
    return text && text->isEmpty();
}

}  // namespace

DelimitedFormat delimited_format_for(const QString &file_path) {
    // Names typed in capitals ("RUN.CSV") mean the same file type.
    const QString suffix = file_suffix(file_path);
    if (suffix.compare(QLatin1String(".csv"), Qt::CaseInsensitive) == 0)
        return DelimitedFormat::Comma;
    if (suffix.compare(QLatin1String(".txt"), Qt::CaseInsensitive) == 0 ||
        suffix.compare(QLatin1String(".tsv"), Qt::CaseInsensitive) == 0)
        return DelimitedFormat::Tab;
    throw InvalidArgumentError(QStringLiteral("Invalid file type: %1.").arg(suffix));
}

void append_number(QByteArray &out, double value) {
    char buffer[NUMBER_TEXT_MAX];
    // number_text_chars() fills the buffer and returns the length, both before append() copies
    // from it.
    out.append(buffer, number_text_chars(value, buffer));
}

QByteArray line_end(DelimitedFormat format) {
    return format == DelimitedFormat::Comma ? QByteArrayLiteral("\r\n") : platform_line_break();
}

void append_row(QByteArray &out, const DataRow &row, DelimitedFormat format) {
    // A lone empty field would read back as a blank line, which readers skip.
    if (format == DelimitedFormat::Comma && row.size() == 1 && isEmptyField(row.front())) {
        out += "\"\"\r\n";
        return;
    }
    const char delimiter = format == DelimitedFormat::Comma ? ',' : '\t';
    // Numbers are gathered on the stack and appended in one go: rows are mostly numbers.
    char line[512];
    int used = 0;
    for (qsizetype i = 0; i < row.size(); ++i) {
        // Makes room for a delimiter and a number of the greatest length before either is written.
        if (used > int(sizeof line) - NUMBER_TEXT_MAX - 2) {
            out.append(line, used);
            used = 0;
        }
        // The delimiter goes before each field but the first, and an empty value adds nothing
        // after it: 1, empty, 2 gives 1,,2 in the comma format.
        if (i > 0)
            line[used++] = delimiter;
        const DataValue &value = row.at(i);
        if (const auto *number = std::get_if<double>(&value)) {
            used += number_text_chars(*number, line + used);
        } else if (const auto *integer = std::get_if<qint64>(&value)) {
            // to_chars() returns a pointer past the last digit, so `used` is set from it, not
            // increased.
            used = int(std::to_chars(line + used, line + sizeof line, *integer).ptr - line);
        } else if (const auto *text = std::get_if<QString>(&value)) {
            out.append(line, used);
            used = 0;
            appendText(out, *text, format);
        }
    }
    if (format == DelimitedFormat::Comma) {
        line[used++] = '\r';
        line[used++] = '\n';
    } else {
        const QByteArray end = platform_line_break();
        for (const char c : end)
            line[used++] = c;
    }
    out.append(line, used);
}
