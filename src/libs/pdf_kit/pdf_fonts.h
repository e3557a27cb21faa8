// The faces a document sets its text in, behind one call, so that a later document can
// embed a face of its own without touching the layout.
#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QString>

#include <hpdf.h>

#include <memory>

namespace tarvello::pdf {

// One regular and one bold face and the encoding of text into them.
class FontProvider
{
public:
    virtual ~FontProvider() = default;
    // The face of the weight in `doc`; loaded into the document on first use.
    virtual HPDF_Font font(HPDF_Doc doc, bool bold) = 0;
    // The text as the face's bytes. Characters the face cannot show are left out;
    // control characters become nothing, tabs a blank.
    virtual QByteArray encode(const QString &text) const = 0;
};

// The PDF format's built-in Helvetica and Helvetica-Bold in WinAnsi encoding: no font
// file is read or embedded. Every document of the application asks here.
std::shared_ptr<FontProvider> standardFonts();

// The text in the Windows-1252 (WinAnsi) code page, as the built-in faces read it.
QByteArray encodeWinAnsi(const QString &text);

// Whether the built-in faces show the character (a tab shows as a blank).
bool isWinAnsiCharacter(char16_t code);

} // namespace tarvello::pdf
