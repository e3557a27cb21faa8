// Recognising and decoding UTF-16 text files.
#include "more/data/migration_text_encoding.h"

#include <QtCore/QStringDecoder>

namespace tarvello {

namespace {

// How much of a file the byte pattern is judged on.
constexpr qsizetype kPatternWindow = 4096;

bool mostlyPrintable(QStringView text)
{
    if (text.isEmpty())
        return false;
    qsizetype control = 0;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if ((u < 0x20 && u != u'\t' && u != u'\n' && u != u'\r') || u == 0xFFFD || u == 0xFFFF)
            ++control;
    }
    return control * 50 <= text.size(); // at most 2 %
}

QString decode(QByteArrayView bytes, MigrationUtf16Order order)
{
    // An odd last byte or a lone high surrogate at the end is a cut, not the file's fault.
    qsizetype size = bytes.size() & ~qsizetype(1);
    if (size >= 2) {
        const quint8 high
            = order == MigrationUtf16Order::littleEndian ? quint8(bytes[size - 1]) : quint8(bytes[size - 2]);
        if (high >= 0xD8 && high <= 0xDB)
            size -= 2;
    }
    QStringDecoder decoder(
        order == MigrationUtf16Order::littleEndian ? QStringDecoder::Utf16LE : QStringDecoder::Utf16BE,
        QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes.first(size));
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    return text;
}

} // namespace

MigrationUtf16Order migrationUtf16Order(QByteArrayView bytes)
{
    if (bytes.size() >= 2) {
        const quint8 a = quint8(bytes[0]);
        const quint8 b = quint8(bytes[1]);
        // FF FE 00 00 would be UTF-32; no reader takes that.
        if (a == 0xFF && b == 0xFE && !(bytes.size() >= 4 && bytes[2] == '\0' && bytes[3] == '\0'))
            return MigrationUtf16Order::littleEndian;
        if (a == 0xFE && b == 0xFF)
            return MigrationUtf16Order::bigEndian;
    }
    const QByteArrayView window = bytes.first(qMin(bytes.size(), kPatternWindow) & ~qsizetype(1));
    const qsizetype pairs = window.size() / 2;
    if (pairs < 2)
        return MigrationUtf16Order::none;
    qsizetype evenZeros = 0;
    qsizetype oddZeros = 0;
    for (qsizetype i = 0; i < window.size(); i += 2) {
        evenZeros += window[i] == '\0' ? 1 : 0;
        oddZeros += window[i + 1] == '\0' ? 1 : 0;
    }
    // Text in Latin letters has a zero in one column of most pairs and almost none in the
    // other; Devanagari alone has none, but exports always carry Latin digits and markup.
    MigrationUtf16Order order = MigrationUtf16Order::none;
    if (oddZeros * 10 >= pairs * 3 && evenZeros * 50 <= pairs)
        order = MigrationUtf16Order::littleEndian;
    else if (evenZeros * 10 >= pairs * 3 && oddZeros * 50 <= pairs)
        order = MigrationUtf16Order::bigEndian;
    if (order == MigrationUtf16Order::none)
        return order;
    // Without a mark, the text must also read as text: printable, and with the ASCII digits,
    // separators and markup every export carries (00 FE 00 FE … would decode to "þþþ").
    const QString text = decode(window, order);
    qsizetype ascii = 0;
    for (const QChar c : text)
        ascii += (c.unicode() >= 0x20 && c.unicode() < 0x7F) || c == u'\t' || c == u'\n' || c == u'\r' ? 1 : 0;
    if (!mostlyPrintable(text) || ascii * 10 < text.size() * 3)
        return MigrationUtf16Order::none;
    return order;
}

std::optional<QString> decodeMigrationUtf16(QByteArrayView bytes)
{
    const MigrationUtf16Order order = migrationUtf16Order(bytes);
    if (order == MigrationUtf16Order::none)
        return std::nullopt;
    QString text = decode(bytes, order);
    if (!mostlyPrintable(QStringView(text).first(qMin<qsizetype>(text.size(), kPatternWindow))))
        return std::nullopt;
    return text;
}

QByteArray migrationTextAsUtf8(QByteArray bytes)
{
    if (std::optional<QString> text = decodeMigrationUtf16(bytes))
        return text->toUtf8();
    return bytes;
}

} // namespace tarvello
