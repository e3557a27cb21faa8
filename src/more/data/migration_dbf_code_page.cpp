// The language-driver table of dBASE and FoxPro and the built-in DOS and Windows pages.
#include "more/data/migration_dbf_code_page.h"

#include <QtCore/QStringDecoder>

#include <string_view>

namespace tarvello {

namespace {

// Turns the bytes of a dBASE table's text into Unicode, following the language-driver byte of the
// table's header. The constructor maps that byte to a page number, picks one of three static
// tables or a Qt converter, and works out the UTF-8 of the high bytes ahead of time. Both ways of
// reading text ask the converter first when there is one; otherwise bytes below 80 pass through as
// ASCII.
constexpr std::u16string_view kCp437High
    = u"ÇüéâäàåçêëèïîìÄÅÉæÆôöòûùÿÖÜ¢£¥₧ƒáíóúñÑªº¿⌐¬½¼¡«»░▒▓│┤╡╢╖╕╣║╗╝╜╛┐└┴┬├─┼╞╟╚╔╩╦╠═╬╧╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀"
      u"αßΓπΣσµτΦΘΩδ∞φε∩≡±≥≤⌠⌡÷≈°∙·√ⁿ²■\u00A0";
constexpr std::u16string_view kCp850High
    = u"ÇüéâäàåçêëèïîìÄÅÉæÆôöòûùÿÖÜø£Ø×ƒáíóúñÑªº¿®¬½¼¡«»░▒▓│┤ÁÂÀ©╣║╗╝¢¥┐└┴┬├─┼ãÃ╚╔╩╦╠═╬¤ðÐÊËÈıÍÎÏ┘┌█▄¦Ì▀"
      u"ÓßÔÒõÕµþÞÚÛÙýÝ¯´\u00AD±‗¾¶§÷¸°¨·¹³²■\u00A0";
// 80-9F differ from Latin-1; the five unassigned bytes keep their Latin-1 (control) values.
constexpr std::u16string_view kCp1252Low = u"€\u0081‚ƒ„…†‡ˆ‰Š‹Œ\u008DŽ\u008F\u0090‘’“”•–—˜™š›œ\u009DžŸ";
// tableOf() fills a short list up with Latin-1 instead of failing, so a character lost from a
// literal would silently shift those after it. These counts stop the build first.
static_assert(kCp437High.size() == 128);
static_assert(kCp850High.size() == 128);
static_assert(kCp1252Low.size() == 32);

// Entry i stands for byte 80 + i. Past the end of the list the byte's own value is used, which is
// why 32 entries are enough for 1252: byte 80 gives U+20AC from the list, byte E9 gives U+00E9
// from the fallback.
std::array<char16_t, 128> tableOf(std::u16string_view high)
{
    std::array<char16_t, 128> table {};
    for (std::size_t i = 0; i < 128; ++i)
        table[i] = i < high.size() ? high[i] : char16_t(0x80 + i);
    return table;
}

const std::array<char16_t, 128> &cp437()
{
    // Built on first use and kept until the program ends, so the pointer a decoder holds to it
    // stays valid.
    static const std::array<char16_t, 128> table = tableOf(kCp437High);
    return table;
}

const std::array<char16_t, 128> &cp850()
{
    static const std::array<char16_t, 128> table = tableOf(kCp850High);
    return table;
}

const std::array<char16_t, 128> &cp1252()
{
    static const std::array<char16_t, 128> table = tableOf(kCp1252Low);
    return table;
}

// The Windows code page of a language-driver byte; 0 when it names none.
int codePageOf(quint8 driver)
{
    // Several drivers share a page: 01 and 1B both give 437, 03 and 57 both give 1252.
    switch (driver) {
    case 0x01:
    case 0x09:
    case 0x0B:
    case 0x0D:
    case 0x0F:
    case 0x11:
    case 0x15:
    case 0x18:
    case 0x19:
    case 0x1B:
        return 437;
    case 0x02:
    case 0x0A:
    case 0x0E:
    case 0x10:
    case 0x12:
    case 0x14:
    case 0x16:
    case 0x1A:
    case 0x1D:
    case 0x25:
    case 0x37:
        return 850;
    case 0x03:
    case 0x57:
    case 0x58:
    case 0x59:
        return 1252;
    case 0x08:
    case 0x17:
    case 0x66:
        return 865;
    case 0x13:
    case 0x7B:
        return 932;
    case 0x1C:
        return 863;
    case 0x1F:
    case 0x22:
    case 0x23:
    case 0x40:
    case 0x64:
        return 852;
    case 0x24:
        return 860;
    case 0x26:
    case 0x65:
        return 866;
    case 0x4D:
    case 0x7A:
        return 936;
    case 0x4E:
    case 0x79:
        return 949;
    case 0x4F:
    case 0x78:
        return 950;
    case 0x50:
    case 0x7C:
        return 874;
    case 0x67:
        return 861;
    case 0x6A:
        return 737;
    case 0x6B:
        return 857;
    case 0x7D:
        return 1255;
    case 0x7E:
        return 1256;
    case 0xC8:
        return 1250;
    case 0xC9:
        return 1251;
    case 0xCA:
        return 1254;
    case 0xCB:
        return 1253;
    case 0xCC:
        return 1257;
    default:
        // Driver 0 and unlisted drivers end here; the constructor then selects neither table nor
        // converter.
        return 0;
    }
}

} // namespace

DbfTextDecoder::DbfTextDecoder(quint8 languageDriver)
{
    const int page = codePageOf(languageDriver);
    if (page == 437)
        _high = &cp437();
    else if (page == 850)
        _high = &cp850();
    else if (page == 1252)
        _high = &cp1252();
    else if (page != 0) {
        // Page 865 is asked for as "IBM865", page 1251 as "windows-1251".
        const QByteArray name = (page < 1000 ? QByteArray("IBM") : QByteArray("windows-")) + QByteArray::number(page);
        // Stateless, because each field is decoded by itself: a multi-byte character cut off at
        // the end of one field must not spill into the next.
        auto converter = std::make_unique<QStringDecoder>(name.constData(), QStringDecoder::Flag::Stateless);
        if (!converter->isValid())
            return; // not on this machine: Latin-1
        _converter = std::move(converter);
    }
    if (page != 0)
        _codePage = QString::number(page);
    for (std::size_t i = 0; i < 128; ++i) {
        const char16_t unit = _high ? (*_high)[i] : char16_t(0x80 + i);
        std::array<char, 4> &utf8 = _highUtf8[i];
        // Every character of the pages lies below U+10000: two or three bytes.
        if (unit < 0x800) {
            // U+00E9 becomes C3 A9 with count 2; the count sits in the fourth byte.
            utf8 = { char(0xC0 | (unit >> 6)), char(0x80 | (unit & 0x3F)), 0, 2 };
        } else {
            // U+20AC becomes E2 82 AC with count 3.
            utf8 = { char(0xE0 | (unit >> 12)), char(0x80 | ((unit >> 6) & 0x3F)), char(0x80 | (unit & 0x3F)), 3 };
        }
    }
}

// Defined here because the header only forward-declares QStringDecoder, and unique_ptr needs the
// whole type to delete it.
DbfTextDecoder::~DbfTextDecoder() = default;

QString DbfTextDecoder::decode(QByteArrayView bytes) const
{
    if (_converter)
        return _converter->decode(bytes);
    QString text(bytes.size(), Qt::Uninitialized);
    char16_t *out = reinterpret_cast<char16_t *>(text.data());
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const quint8 byte = quint8(bytes[i]);
        out[i] = byte < 0x80 || !_high ? char16_t(byte) : (*_high)[byte - 0x80];
    }
    return text;
}

void DbfTextDecoder::appendUtf8(QByteArrayView bytes, std::string &out) const
{
    if (_converter) {
        out += QString(_converter->decode(bytes)).toStdString();
        return;
    }
    for (const char byte : bytes) {
        if (quint8(byte) < 0x80) {
            out += byte;
            continue;
        }
        const std::array<char, 4> &utf8 = _highUtf8[quint8(byte) - 0x80];
        out.append(utf8.data(), std::size_t(utf8[3]));
    }
}

} // namespace tarvello
