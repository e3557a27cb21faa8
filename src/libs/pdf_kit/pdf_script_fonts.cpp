// Script runs: splitting, shaping in the shipped faces, and the embedded subset fonts.
#include "libs/pdf_kit/pdf_script_fonts.h"

#include "libs/pdf_kit/pdf_fonts.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QCryptographicHash>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QtEndian>
#include <QtGui/QGlyphRun>
#include <QtGui/QRawFont>
#include <QtGui/QTextLayout>

#include <hpdf_doc.h>
#include <hpdf_objects.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>

namespace tarvello::pdf {

namespace {

// Turns text in the scripts of the table below into glyphs and embeds the faces that draw them.
// splitRuns() cuts a text by face, shape() asks Qt for the glyphs and positions of one run, font()
// hands out the font object to draw it with, and finish() fills that object in. The state they
// share is one Face per script and weight, which gathers the glyph ids given to font(). Drawing
// therefore has to be over before finish() runs, because the subset holds outlines just for the
// glyphs recorded by then, the parts they are composed of, and glyph 0.
struct ScriptBlock
{
    char16_t first;
    char16_t last;
    Script script;
    const char *face;
};

// The Unicode blocks of each script (with the Vedic extensions of Devanagari).
constexpr std::array<ScriptBlock, 11> blocks = { {
    { 0x0900, 0x097F, Script::devanagari, "NotoSansDevanagari" },
    { 0x0980, 0x09FF, Script::bengali, "NotoSansBengali" },
    { 0x0A00, 0x0A7F, Script::gurmukhi, "NotoSansGurmukhi" },
    { 0x0A80, 0x0AFF, Script::gujarati, "NotoSansGujarati" },
    { 0x0B00, 0x0B7F, Script::oriya, "NotoSansOriya" },
    { 0x0B80, 0x0BFF, Script::tamil, "NotoSansTamil" },
    { 0x0C00, 0x0C7F, Script::telugu, "NotoSansTelugu" },
    { 0x0C80, 0x0CFF, Script::kannada, "NotoSansKannada" },
    { 0x0D00, 0x0D7F, Script::malayalam, "NotoSansMalayalam" },
    { 0x1CD0, 0x1CFF, Script::devanagari, "NotoSansDevanagari" },
    { 0xA8E0, 0xA8FF, Script::devanagari, "NotoSansDevanagari" },
} };

// Tests the ranges in turn, both ends included; they do not overlap, so the order has no effect on
// the result. The block decides, not the language: the danda 0x0964 lies in 0x0900 to 0x097F, so
// in a Bengali sentence it comes out as Devanagari and starts a run of its own.
std::optional<Script> scriptOf(char16_t code)
{
    for (const ScriptBlock &block : blocks) {
        if (code >= block.first && code <= block.last)
            return block.script;
    }
    return std::nullopt;
}

// The zero-width non-joiner and joiner. They lie in none of the blocks yet change how their
// neighbours are shaped, so callers have to ask for them separately.
bool isJoiner(char16_t code)
{
    return code == 0x200C || code == 0x200D;
}

bool isWinAnsi(QChar character)
{
    return isWinAnsiCharacter(character.unicode());
}

// The shipped faces: beside the program, else where the build put them.
QString faceDirectory(const QString &file)
{
    QStringList folders { QCoreApplication::applicationDirPath() + QStringLiteral("/fonts") };
#ifdef TARVELLO_FONT_DIR
    folders.append(QStringLiteral(TARVELLO_FONT_DIR));
#endif
    // The first folder that has this very file wins, so two faces may come from different folders.
    // An empty result tells face() that there is nothing to open.
    for (const QString &folder : std::as_const(folders)) {
        if (QFile::exists(QDir(folder).filePath(file)))
            return folder;
    }
    return QString();
}

// Font files are big-endian. A read beyond either end gives 0 instead of touching foreign memory,
// which a caller cannot tell from a stored 0; the subset code relies on this for short input.
quint16 read16(const QByteArray &data, qsizetype at)
{
    if (at < 0 || at + 2 > data.size())
        return 0;
    return qFromBigEndian<quint16>(data.constData() + at);
}

quint32 read32(const QByteArray &data, qsizetype at)
{
    if (at < 0 || at + 4 > data.size())
        return 0;
    return qFromBigEndian<quint32>(data.constData() + at);
}

void append16(QByteArray &data, quint16 value)
{
    char bytes[2];
    qToBigEndian(value, bytes);
    data.append(bytes, 2);
}

void append32(QByteArray &data, quint32 value)
{
    char bytes[4];
    qToBigEndian(value, bytes);
    data.append(bytes, 4);
}

// Adds the table up as big-endian 32-bit words, wrapping on overflow, with a short last word
// filled up with zeros. The bytes 00 00 00 01 02 give 0x00000001 + 0x02000000 = 0x02000001.
quint32 tableChecksum(const QByteArray &table)
{
    quint32 sum = 0;
    for (qsizetype at = 0; at < table.size(); at += 4) {
        quint32 word = 0;
        for (int i = 0; i < 4; ++i)
            word = (word << 8) | quint8(at + i < table.size() ? table.at(at + i) : 0);
        sum += word;
    }
    return sum;
}

// "<FEFF0930...>": the text as a PDF string in UTF-16BE.
QByteArray utf16Hex(const QString &text)
{
    // FEFF is the byte order mark that tells a reader the string is UTF-16. Each code unit takes
    // four digits, so a surrogate pair takes eight, and the hex form needs no escaping of brackets
    // or backslashes.
    QByteArray hex = "<FEFF";
    for (const QChar character : text)
        hex += QByteArray::number(character.unicode(), 16).rightJustified(4, '0').toUpper();
    return hex + '>';
}

} // namespace

// A joiner counts here wherever it stands, while splitRuns() adds one to a script run only when
// such a run is the last one open.
bool isScriptCharacter(char16_t code)
{
    return scriptOf(code).has_value() || isJoiner(code);
}

QList<TextRun> splitRuns(const QString &text)
{
    QList<TextRun> runs;
    for (const QChar character : text) {
        const char16_t code = character.unicode();
        std::optional<Script> script = scriptOf(code);
        // A joiner takes the script of the run before it. Without this it would go on to the
        // WinAnsi test and be lost to the shaper, which needs it between the letters it joins or
        // parts.
        if (!script && isJoiner(code) && !runs.isEmpty() && runs.last().script)
            script = runs.last().script;
        // A dropped character does not end the run, so the text on both sides of it stays together
        // when the face is the same.
        if (!script && !isWinAnsi(character))
            continue; // no face shows it
        // Two characters without a script compare equal and share a run. A space is in no script
        // block, so two Tamil words with a space between them make three runs: Tamil, built-in,
        // Tamil.
        if (runs.isEmpty() || runs.last().script != script)
            runs.append({ QString(), script });
        runs.last().text.append(character);
    }
    return runs;
}

// Devanagari has three blocks that name the same face, so the first match is enough.
QString scriptFaceFile(Script script, bool bold)
{
    for (const ScriptBlock &block : blocks) {
        if (block.script == script)
            return QLatin1String(block.face) + (bold ? QStringLiteral("-Bold.ttf") : QStringLiteral("-Regular.ttf"));
    }
    return QString();
}

// ---- the faces of one document ----

struct ScriptFonts::Face
{
    QString postscriptName;
    // The whole file, kept after loading because finish() cuts the subset from it.
    QByteArray bytes;
    QRawFont raw; // at 1000 pixels: positions come out in thousandths of the em
    double unitsPerEm = 1000;
    // Glyph ids recorded by font() for the subset.
    QSet<quint32> used;
    // Null until a run is first drawn in this face; finish() skips a face that was merely shaped,
    // for example to measure text.
    HPDF_Dict type0 = nullptr;
};

ScriptFonts::ScriptFonts() = default;
ScriptFonts::~ScriptFonts() = default;

ScriptFonts::Face *ScriptFonts::face(Script script, bool bold)
{
    // Two keys for each script, regular even and bold odd: Tamil is 5, so its bold face has key
    // 11.
    const int key = int(script) * 2 + (bold ? 1 : 0);
    auto found = _faces.find(key);
    if (found == _faces.end()) {
        // A face that cannot be loaded is stored as well, with an invalid raw font, so the folders
        // are searched once and the result is not null. The map holds shared pointers, so a
        // returned Face stays where it is when the map grows.
        auto loaded = std::make_shared<Face>();
        const QString file = scriptFaceFile(script, bold);
        const QString folder = faceDirectory(file);
        QFile source(QDir(folder).filePath(file));
        if (!folder.isEmpty() && source.open(QIODevice::ReadOnly)) {
            loaded->bytes = source.readAll();
            loaded->raw.loadFromData(loaded->bytes, 1000, QFont::PreferNoHinting);
            // The fallback keeps the division in finish() defined.
            loaded->unitsPerEm = loaded->raw.isValid() ? loaded->raw.unitsPerEm() : 1000;
            loaded->postscriptName = QString(file).remove(QStringLiteral(".ttf"));
        }
        found = _faces.insert(key, loaded);
    }
    return found->get();
}

const ShapedRun &ScriptFonts::shape(const QString &text, Script script, bool bold)
{
    // The number ends at the first colon, so a colon inside the text cannot make two keys collide.
    // The result refers into the cache, and a later insertion may move the entries, so use or copy
    // it before shaping another run.
    const QString key = QString::number(int(script) * 2 + (bold ? 1 : 0)) + QLatin1Char(':') + text;
    const auto cached = _shaped.constFind(key);
    if (cached != _shaped.constEnd())
        return *cached;
    ShapedRun shaped;
    Face *source = face(script, bold);
    // Without a usable face the run stays empty with an advance of 0, and that result is cached
    // too.
    if (source->raw.isValid()) {
        QTextLayout layout(text);
        layout.setRawFont(source->raw);
        QTextOption option;
        // With wrapping off, the single createLine() call below takes the whole run.
        option.setWrapMode(QTextOption::NoWrap);
        layout.setTextOption(option);
        layout.beginLayout();
        QTextLine line = layout.createLine();
        layout.endLayout();
        if (line.isValid()) {
            const double ascent = line.ascent();
            for (const QGlyphRun &run : line.glyphRuns()) {
                const QList<quint32> glyphs = run.glyphIndexes();
                const QList<QPointF> positions = run.positions();
                for (qsizetype i = 0; i < glyphs.size() && i < positions.size(); ++i) {
                    shaped.glyphs.append(glyphs[i]);
                    // Qt measures y downwards from the top of the line, and the baseline lies at
                    // the ascent. With an ascent of 1000, a glyph at y 1000 sits on the baseline
                    // (0) and a mark at y 800 sits 200 above it.
                    shaped.positions.append(QPointF(positions[i].x(), ascent - positions[i].y()));
                }
            }
            shaped.advance = line.naturalTextWidth();
        }
    }
    return *_shaped.insert(key, shaped);
}

HPDF_Font ScriptFonts::font(HPDF_Doc doc, Script script, bool bold, const ShapedRun &run)
{
    Face *source = face(script, bold);
    // Recorded on every call, also when the font object exists already, since each run can bring
    // new glyphs.
    for (const quint32 glyph : run.glyphs)
        source->used.insert(glyph);
    if (!source->type0) {
        // The dictionary is still empty, but its place in the cross-reference table lets pages
        // refer to it now. It belongs to this `doc` and is returned for all later calls, so one
        // ScriptFonts serves one document.
        source->type0 = HPDF_Dict_New(doc->mmgr);
        HPDF_Xref_Add(doc->xref, source->type0);
    }
    return source->type0;
}

void ScriptFonts::finish(HPDF_Doc doc)
{
    for (const std::shared_ptr<Face> &source : std::as_const(_faces)) {
        if (!source->type0)
            continue;
        QSet<quint32> keep = source->used;
        // Glyph 0 is the one shown for an undefined character, and a TrueType font is expected to
        // have it.
        keep.insert(0);
        const QByteArray subset = subsetTrueType(source->bytes, keep);
        // Font units to thousandths of the em: at 2048 units, 1024 becomes 500.
        const double toThousandths = 1000.0 / source->unitsPerEm;

        // A tag of six capitals names the subset, as readers expect of one.
        QList<quint32> glyphs(keep.cbegin(), keep.cend());
        // A QSet has no fixed order. Sorting makes the same glyphs give the same digest and so the
        // same tag, and puts the widths below in order of glyph id.
        std::sort(glyphs.begin(), glyphs.end());
        QByteArray digest = source->postscriptName.toUtf8();
        for (const quint32 glyph : std::as_const(glyphs))
            digest += QByteArray::number(glyph) + ',';
        const QByteArray hash = QCryptographicHash::hash(digest, QCryptographicHash::Sha1);
        QByteArray tag;
        // The cast matters where char is signed, as a negative remainder would leave the range A
        // to Z. A hash byte of 200 gives 200 % 26 = 18, the letter S.
        for (int i = 0; i < 6; ++i)
            tag += char('A' + quint8(hash.at(i)) % 26);
        const QByteArray name = tag + '+' + source->postscriptName.toLatin1();

        HPDF_Dict file = HPDF_DictStream_New(doc->mmgr, doc->xref);
        file->filter = HPDF_STREAM_FILTER_FLATE_DECODE;
        // The length before compression, which readers need beside the compressed length of the
        // stream.
        HPDF_Dict_AddNumber(file, "Length1", HPDF_INT32(subset.size()));
        HPDF_Stream_Write(
            file->stream, reinterpret_cast<const HPDF_BYTE *>(subset.constData()), HPDF_UINT(subset.size()));

        const QByteArray &bytes = source->bytes;
        qsizetype head = -1;
        // The table directory starts after 12 bytes and has 16 bytes for each table: tag,
        // checksum, offset, length. The offset of `head` is wanted for the bounding box it stores.
        for (quint16 i = 0, count = read16(bytes, 4); i < count; ++i) {
            if (bytes.mid(12 + 16 * i, 4) == "head")
                head = qsizetype(read32(bytes, 12 + 16 * i + 8));
        }
        HPDF_Dict descriptor = HPDF_Dict_New(doc->mmgr);
        HPDF_Xref_Add(doc->xref, descriptor);
        HPDF_Dict_AddName(descriptor, "Type", "FontDescriptor");
        HPDF_Dict_AddName(descriptor, "FontName", name.constData());
        HPDF_Dict_AddNumber(descriptor, "Flags", 4); // symbolic: its glyphs are not Latin text
        HPDF_Array box = HPDF_Array_New(doc->mmgr);
        for (int i = 0; i < 4; ++i) {
            // The four box values start at byte 36 and are signed, hence the cast: 0xFF38 is -200,
            // which at 2048 units per em becomes -98.
            const auto value = qint16(read16(bytes, head + 36 + 2 * i));
            HPDF_Array_AddNumber(box, HPDF_INT32(std::lround(value * toThousandths)));
        }
        HPDF_Dict_Add(descriptor, "FontBBox", box);
        HPDF_Dict_AddNumber(descriptor, "ItalicAngle", 0);
        // The raw font is 1000 pixels large, so these metrics need no scaling. Qt gives the
        // descent as a positive distance, while PDF wants it negative, below the baseline.
        HPDF_Dict_AddNumber(descriptor, "Ascent", HPDF_INT32(std::lround(source->raw.ascent())));
        HPDF_Dict_AddNumber(descriptor, "Descent", HPDF_INT32(-std::lround(source->raw.descent())));
        HPDF_Dict_AddNumber(descriptor, "CapHeight", HPDF_INT32(std::lround(source->raw.capHeight())));
        HPDF_Dict_AddNumber(descriptor, "StemV", 80);
        HPDF_Dict_Add(descriptor, "FontFile2", file);

        HPDF_Dict system = HPDF_Dict_New(doc->mmgr);
        HPDF_Dict_Add(system, "Registry", HPDF_String_New(doc->mmgr, "Adobe", nullptr));
        HPDF_Dict_Add(system, "Ordering", HPDF_String_New(doc->mmgr, "Identity", nullptr));
        HPDF_Dict_AddNumber(system, "Supplement", 0);

        // The advance of every glyph kept, so that readers space the glyphs as drawn.
        HPDF_Array widths = HPDF_Array_New(doc->mmgr);
        const QList<QPointF> advances = source->raw.advancesForGlyphIndexes(glyphs);
        // Each glyph is written as its id and an array of one width, so glyph 36 with an advance
        // of 612.4 becomes 36 [612].
        for (qsizetype i = 0; i < glyphs.size(); ++i) {
            HPDF_Array_AddNumber(widths, HPDF_INT32(glyphs[i]));
            HPDF_Array one = HPDF_Array_New(doc->mmgr);
            HPDF_Array_AddNumber(one, HPDF_INT32(std::lround(advances.value(i).x())));
            HPDF_Array_Add(widths, one);
        }

        HPDF_Dict cid = HPDF_Dict_New(doc->mmgr);
        HPDF_Xref_Add(doc->xref, cid);
        HPDF_Dict_AddName(cid, "Type", "Font");
        HPDF_Dict_AddName(cid, "Subtype", "CIDFontType2");
        HPDF_Dict_AddName(cid, "BaseFont", name.constData());
        HPDF_Dict_Add(cid, "CIDSystemInfo", system);
        HPDF_Dict_Add(cid, "FontDescriptor", descriptor);
        HPDF_Dict_Add(cid, "W", widths);
        // Together with Identity-H below, this makes a two-byte code on the page the glyph id
        // itself. It works because the subset leaves the glyph ids unchanged.
        HPDF_Dict_AddName(cid, "CIDToGIDMap", "Identity");

        // This is the object font() handed out, so the pages that refer to it need no change.
        HPDF_Dict type0 = source->type0;
        HPDF_Dict_AddName(type0, "Type", "Font");
        HPDF_Dict_AddName(type0, "Subtype", "Type0");
        HPDF_Dict_AddName(type0, "BaseFont", name.constData());
        HPDF_Dict_AddName(type0, "Encoding", "Identity-H");
        HPDF_Array descendants = HPDF_Array_New(doc->mmgr);
        HPDF_Array_Add(descendants, cid);
        HPDF_Dict_Add(type0, "DescendantFonts", descendants);
    }
}

// This opens the span only; the caller has to close it with EMC after the glyphs.
QByteArray actualTextSpan(const QString &text)
{
    return "/Span <</ActualText " + utf16Hex(text) + ">> BDC\n";
}

// ---- the subset ----

QByteArray subsetTrueType(const QByteArray &font, const QSet<quint32> &keep)
{
    const quint16 tableCount = read16(font, 4);
    if (font.size() < 12 || tableCount == 0 || 12 + 16 * qsizetype(tableCount) > font.size())
        return {};
    std::map<QByteArray, QByteArray> tables;
    for (quint16 i = 0; i < tableCount; ++i) {
        const qsizetype record = 12 + 16 * qsizetype(i);
        const qsizetype offset = read32(font, record + 8);
        const qsizetype length = read32(font, record + 12);
        if (offset + length > font.size())
            return {};
        tables[font.mid(record, 4)] = font.mid(offset, length);
    }
    // Fonts with outlines in another format, such as CFF, have no `glyf` table and end here.
    if (!tables.count("glyf") || !tables.count("loca") || !tables.count("head") || !tables.count("maxp"))
        return {};
    QByteArray &head = tables["head"];
    const bool longOffsets = read16(head, 50) == 1;
    const quint16 glyphCount = read16(tables["maxp"], 4);
    const QByteArray &loca = tables["loca"];
    const QByteArray &glyf = tables["glyf"];
    // Offset of a glyph in `glyf`. The short form stores half the offset, so 150 means byte 300.
    // Asking for glyph + 1 gives the end, as `loca` has one entry more than there are glyphs.
    auto offsetOf = [&](quint32 glyph) -> qsizetype {
        return longOffsets ? qsizetype(read32(loca, 4 * qsizetype(glyph)))
                           : qsizetype(read16(loca, 2 * qsizetype(glyph))) * 2;
    };

    // The glyphs kept, with the parts of the composites among them.
    QSet<quint32> kept;
    QList<quint32> pending(keep.cbegin(), keep.cend());
    while (!pending.isEmpty()) {
        const quint32 glyph = pending.takeLast();
        // The test against `kept` also ends the search when composites refer to each other in a
        // circle.
        if (glyph >= glyphCount || kept.contains(glyph))
            continue;
        kept.insert(glyph);
        const qsizetype start = offsetOf(glyph);
        // A glyph shorter than its 10-byte header has no outline, and a contour count of 0 or more
        // marks a simple glyph. Only a negative count is followed by a list of parts.
        if (offsetOf(glyph + 1) - start < 10 || qint16(read16(glyf, start)) >= 0)
            continue;
        qsizetype at = start + 10;
        quint16 flags = 0;
        do {
            flags = read16(glyf, at);
            pending.append(read16(glyf, at + 2));
            // Each part has flags, a glyph id and two arguments of one or two bytes, then perhaps
            // one scale, two scales or a 2x2 matrix; 0x0020 says that another part follows. Flags
            // 0x0029 mean 4 + 4 + 2 = 10 bytes to the next part.
            at += 4 + ((flags & 0x0001) ? 4 : 2);
            if (flags & 0x0008)
                at += 2;
            else if (flags & 0x0040)
                at += 4;
            else if (flags & 0x0080)
                at += 8;
        } while ((flags & 0x0020) && at < glyf.size());
    }

    QByteArray newGlyf;
    QByteArray newLoca;
    for (quint32 glyph = 0; glyph <= glyphCount; ++glyph) {
        // A dropped glyph starts where the next one does, and a length of 0 means an empty glyph.
        // With glyphs of 50, 30 and 20 bytes and the middle one dropped, the offsets are 0, 52,
        // 52, 72.
        append32(newLoca, quint32(newGlyf.size()));
        if (glyph == glyphCount)
            break;
        if (kept.contains(glyph)) {
            const qsizetype start = offsetOf(glyph);
            newGlyf += glyf.mid(start, offsetOf(glyph + 1) - start);
            while (newGlyf.size() % 4)
                newGlyf.append('\0');
        }
    }
    // `glyf` and `loca` are references to these entries, so offsetOf() is of no use for the old
    // outlines from here on.
    tables["glyf"] = newGlyf;
    tables["loca"] = newLoca;
    head[50] = 0;
    head[51] = 1; // long offsets
    // The checksum of `head` is defined with this field at zero, so it has to be cleared before
    // the directory is written.
    head.replace(8, 4, QByteArray(4, '\0')); // the whole-font checksum, set below

    // What a reader draws glyph ids with; shaping tables and the character map are not
    // needed, as the page names glyphs and carries its own text.
    static const QList<QByteArray> wanted
        = { "OS/2", "cvt ", "fpgm", "glyf", "head", "hhea", "hmtx", "loca", "maxp", "name", "post", "prep" };
    QList<QByteArray> names;
    // The map runs in byte order of the tags, which is the order the directory must have for a
    // reader's binary search.
    for (const auto &[name, table] : tables) {
        if (wanted.contains(name))
            names.append(name);
    }
    const auto count = quint16(names.size());
    quint16 power = 1;
    quint16 log2 = 0;
    // The largest power of two not above the count, for the search fields of the header. Twelve
    // tables give power 8 and log2 3, so the fields are 128, 3 and 12 * 16 - 128 = 64.
    while (power * 2 <= count) {
        power *= 2;
        ++log2;
    }
    QByteArray out;
    append32(out, 0x00010000);
    append16(out, count);
    append16(out, quint16(power * 16));
    append16(out, log2);
    append16(out, quint16(count * 16 - power * 16));
    qsizetype offset = 12 + 16 * qsizetype(count);
    QByteArray body;
    qsizetype headAt = -1;
    for (const QByteArray &name : std::as_const(names)) {
        const QByteArray &table = tables[name];
        if (name == "head")
            headAt = offset + body.size();
        out += name;
        append32(out, tableChecksum(table));
        append32(out, quint32(offset + body.size()));
        // The directory records the length without padding; the zeros added below only align the
        // next table.
        append32(out, quint32(table.size()));
        body += table;
        while (body.size() % 4)
            body.append('\0');
    }
    out += body;
    if (headAt >= 0) {
        // Chosen so that the whole file sums to the constant the format prescribes, modulo 2^32.
        // It has to come last, since any later change to the bytes would alter the sum.
        const quint32 adjustment = 0xB1B0AFBA - tableChecksum(out);
        char bytes[4];
        qToBigEndian(adjustment, bytes);
        out.replace(headAt + 8, 4, QByteArray(bytes, 4));
    }
    return out;
}

} // namespace tarvello::pdf
