// Text in the Indian scripts. The built-in faces show only WinAnsi text, so every run of
// another script is shaped with Qt's text engine in the Noto Sans face shipped for it
// (conjuncts and vowel signs need shaping) and drawn as glyph ids of a Type0 font with
// Identity-H encoding, embedded as a subset. Each run carries its text as /ActualText,
// so the page reads back and searches as it was written.
#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QPointF>
#include <QtCore/QSet>
#include <QtCore/QString>

#include <hpdf.h>

#include <memory>
#include <optional>

namespace tarvello::pdf {

// The scripts a document can show beside WinAnsi text, in the order of their faces.
enum class Script { devanagari, bengali, gurmukhi, gujarati, oriya, tamil, telugu, kannada, malayalam };

// A run of text in one face: none for the built-in face.
struct TextRun
{
    QString text;
    std::optional<Script> script;
};

// The text cut into runs of the built-in face and runs of one script each. Characters
// of neither (emoji, other scripts) are left out. Joiners and marks stay with their run.
QList<TextRun> splitRuns(const QString &text);

// Whether a character belongs to one of the scripts above (or is a joiner).
bool isScriptCharacter(char16_t code);

// The file name of a script's shipped face ("NotoSansTamil-Bold.ttf").
QString scriptFaceFile(Script script, bool bold);

// A run shaped in its face: glyph ids with their positions, in thousandths of the em,
// x to the right of the run's start and y above the baseline.
struct ShapedRun
{
    QList<quint32> glyphs;
    QList<QPointF> positions;
    double advance = 0.0;
};

// The script faces of one document: shaping, the fonts its pages use, and their subsets
// written when the document is saved.
class ScriptFonts
{
public:
    ScriptFonts();
    ~ScriptFonts();
    ScriptFonts(const ScriptFonts &) = delete;
    ScriptFonts &operator=(const ScriptFonts &) = delete;

    // The run shaped in its face; empty when the face is not installed.
    const ShapedRun &shape(const QString &text, Script script, bool bold);
    // The font object that draws the face's glyphs in `doc`; the glyphs are recorded for
    // the subset.
    HPDF_Font font(HPDF_Doc doc, Script script, bool bold, const ShapedRun &run);
    // Writes the subsets and the font dictionaries. Call once, before saving.
    void finish(HPDF_Doc doc);

private:
    struct Face;
    Face *face(Script script, bool bold);

    QHash<int, std::shared_ptr<Face>> _faces;
    QHash<QString, ShapedRun> _shaped;
};

// The marked-content operator that opens a run whose glyphs read back as `text`.
QByteArray actualTextSpan(const QString &text);

// A TrueType font with the glyphs outside `keep` (and outside the composites they use)
// emptied, and the tables a PDF reader does not need left out. Glyph ids do not change.
// Empty when the bytes are not a TrueType font.
QByteArray subsetTrueType(const QByteArray &font, const QSet<quint32> &keep);

} // namespace tarvello::pdf
