// The built-in faces and their WinAnsi encoding.
#include "libs/pdf_kit/pdf_fonts.h"

#include <algorithm>
#include <array>

namespace tarvello::pdf {

namespace {

// The code points of Windows-1252 bytes 0x80 to 0x9F (0 where the byte is unused).
constexpr std::array<char16_t, 32> winAnsiHigh = { 0x20AC, 0, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6,
    0x2030, 0x0160, 0x2039, 0x0152, 0, 0x017D, 0, 0, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC,
    0x2122, 0x0161, 0x203A, 0x0153, 0, 0x017E, 0x0178 };

class StandardFonts final : public FontProvider
{
public:
    HPDF_Font font(HPDF_Doc doc, bool bold) override
    {
        // Each document keeps its own font objects; libharu hands back the same one
        // for the same name, so there is nothing to cache here.
        return HPDF_GetFont(doc, bold ? "Helvetica-Bold" : "Helvetica", "WinAnsiEncoding");
    }
    QByteArray encode(const QString &text) const override { return encodeWinAnsi(text); }
};

} // namespace

QByteArray encodeWinAnsi(const QString &text)
{
    QByteArray bytes;
    bytes.reserve(text.size());
    for (const QChar character : text) {
        const char16_t code = character.unicode();
        if (code == u'\t') {
            bytes.append(' ');
        } else if (code >= 0x20 && code < 0x7F) {
            bytes.append(char(code));
        } else if (code >= 0xA0 && code <= 0xFF) {
            bytes.append(char(code));
        } else {
            for (std::size_t i = 0; i < winAnsiHigh.size(); ++i) {
                if (winAnsiHigh[i] == code && code != 0) {
                    bytes.append(char(0x80 + i));
                    break;
                }
            }
        }
    }
    return bytes;
}

bool isWinAnsiCharacter(char16_t code)
{
    if (code == u'\t' || (code >= 0x20 && code < 0x7F) || (code >= 0xA0 && code <= 0xFF))
        return true;
    return code != 0 && std::find(winAnsiHigh.cbegin(), winAnsiHigh.cend(), code) != winAnsiHigh.cend();
}

std::shared_ptr<FontProvider> standardFonts()
{
    return std::make_shared<StandardFonts>();
}

} // namespace tarvello::pdf
