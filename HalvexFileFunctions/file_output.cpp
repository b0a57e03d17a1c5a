/*
 * Encodes text into the system encoding with a check that nothing is lost, and passes finished
 * byte arrays to a FileSink. Encoding comes before the sink is opened, so a text that cannot be
 * encoded leaves the file alone. When the check fails, firstUnencodable() searches the text piece
 * by piece to name the character.
 */
#include "HalvexFileFunctions/file_output.h"

#include "Foundation/ErrorKinds.h"
#include "HalvexFileFunctions/FileSink.h"

#include <QStringConverter>
#include <QStringDecoder>
#include <QStringEncoder>

#include <algorithm>

namespace {

// The first character of `text` that does not survive the encoder, or -1.
qsizetype firstUnencodable(const QString &text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A surrogate pair is tested as one piece, since neither half can be encoded alone; an
        // unpaired half is a piece of its own.
        const qsizetype length =
            text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate() ? 2 : 1;
        const QString piece = text.mid(i, length);
        QStringEncoder encoder(QStringConverter::System, QStringConverter::Flag::Stateless);
        const QByteArray bytes = encoder.encode(piece);
        QStringDecoder decoder(QStringConverter::System, QStringConverter::Flag::Stateless);
        const QString back = decoder.decode(bytes);
        if (encoder.hasError() || decoder.hasError() || back != piece)
            return i;
        i += length - 1;
    }
    return -1;
}

}  // namespace

QString failure_reason(const QString &message) {
    if (!message.endsWith(QLatin1Char('\'')))
        return message;
    // Cuts from the start of the path part: Disk full: 'a.csv' becomes Disk full. A message with
    // nothing before the quote is kept whole.
    const qsizetype quote = message.lastIndexOf(QLatin1String(": '"));
    return quote > 0 ? message.left(quote) : message;
}

QByteArray encode_file_text(const QString &text) {
    QStringEncoder encoder(QStringConverter::System, QStringConverter::Flag::Stateless);
    QByteArray bytes = encoder.encode(text);
    bool faithful = !encoder.hasError();
    // Legacy code pages map some characters to look-alikes without flagging them; reading the
    // bytes back catches that.
    const bool ascii = std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() < 0x80; });
    // Text of ASCII alone skips the read-back; anything else must decode to the very same text.
    if (faithful && !ascii) {
        QStringDecoder decoder(QStringConverter::System, QStringConverter::Flag::Stateless);
        faithful = decoder.decode(bytes) == text && !decoder.hasError();
    }
    if (!faithful) {
        const qsizetype at = firstUnencodable(text);
        char32_t code = 0;
        if (at >= 0) {
            code = text.at(at).unicode();
            if (text.at(at).isHighSurrogate() && at + 1 < text.size() && text.at(at + 1).isLowSurrogate())
                code = QChar::surrogateToUcs4(text.at(at), text.at(at + 1));
        }
        // The code is padded to four hexadecimal digits, so é is shown as U+00E9; the position
        // counts UTF-16 units from 0.
        throw UnicodeEncodeError(
            QStringLiteral("The file encoding cannot hold the character U+%1 at position %2")
                .arg(QString::number(uint(code), 16).toUpper().rightJustified(4, QLatin1Char('0')))
                .arg(at));
    }
    return bytes;
}

QByteArray platform_line_break() {
#ifdef Q_OS_WIN
    return QByteArrayLiteral("\r\n");
#else
    return QByteArrayLiteral("\n");
#endif
}

void save_bytes_to_file(const QByteArray &bytes, const QString &file_path) {
    FileSink sink(file_path, FileSink::Mode::Replace);
    sink.write(bytes);
    sink.finish();
}

void save_text_file(const QString &text, const QString &file_path) {
    save_bytes_to_file(encode_file_text(text), file_path);
}

void append_bytes_to_file(const QByteArray &bytes, const QString &file_path) {
    FileSink sink(file_path, FileSink::Mode::Append);
    // If this throws, finish() is not reached and the sink's destructor cuts the file back.
    sink.write(bytes);
    sink.finish();
}
