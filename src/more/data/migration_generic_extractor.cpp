// Format sniffing, the ZIP expansion budget and the generic in-memory readers (JSON, JSON
// Lines, XML, plain text) with their dispatch.
#include "more/data/migration_generic_extractor_internal.h"

#include "libs/office_formats/office_xml.h"
#include "more/data/migration_reader_errors.h"
#include "more/data/migration_stop_point.h"
#include "more/data/migration_streaming_support.h"
#include "more/data/migration_text_encoding.h"

#include "libs/legacy_xls/src/xls_reader_base.h"

#include <QtCore/QHash>
#include <QtCore/QLocale>
#include <QtCore/QLoggingCategory>
#include <QtCore/QSet>
#include <QtCore/QVarLengthArray>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <vector>

// Works out the format of a file from its first bytes, its text and its extension, and turns JSON,
// XML, plain text and old or new workbooks into staged records. The entry points at the end share
// one path: the bytes are sniffed, the format label picks a reader, and a failure inside that
// reader comes back as a result without records but with a warning. The readers here charge what
// they build against a MigrationBuildBudget and shape each record through _record, whose header
// hints later decide the record type of the whole result. The ZIP helpers work on the archive's
// directory and headers alone and expand nothing. The one state shared across the process is the
// registered CSV register reader.
Q_LOGGING_CATEGORY(lcMigrationReaders, "tarvello.migration.readers")

namespace tarvello {

namespace {

// Text is judged by this many leading bytes only. A longer document is therefore seen cut off,
// which is why the JSON and XML rules also accept a plausible beginning.
constexpr qsizetype kTextWindow = 4096;

// Little-endian: the bytes 34 12 (hex) give 0x1234. The caller must have checked that offset + 1
// lies inside the view.
quint16 u16(QByteArrayView bytes, qsizetype offset)
{
    // Each byte goes through quint8 first: where char is signed, a byte of 0x80 or more would
    // otherwise extend its sign into the high bits.
    return quint16(quint8(bytes[offset])) | quint16(quint8(bytes[offset + 1])) << 8;
}

// The low half comes first, as in u16, and four bytes from the offset must exist. The high half is
// widened before the shift so that its top bit does not land in the sign bit of an int.
quint32 u32(QByteArrayView bytes, qsizetype offset)
{
    return quint32(u16(bytes, offset)) | quint32(u16(bytes, offset + 2)) << 16;
}

} // namespace

// ---- ZIP expansion budget --------------------------------------------------------------------

std::optional<_ZipBudget> _zipExpansionBudget(QByteArrayView bytes)
{
    // Nothing is returned for an archive whose directory cannot be followed from end to end, so a
    // caller never gets a partial sum. The fixed part of an end record is 22 bytes, so anything
    // shorter holds no archive.
    const qsizetype length = bytes.size();
    if (length < 22)
        return std::nullopt;
    // The archive comment after the end record has at most 65535 bytes, so the record starts no
    // further than 22 + 65535 = 65557 bytes from the end. A file of 70000 bytes is searched down
    // to offset 4443.
    const qsizetype lowest = length >= 65558 ? length - 65557 : 0;
    qsizetype end = -1;
    // The search runs backwards, so the signature nearest to the end of the file wins.
    for (qsizetype pos = length - 22; pos >= lowest; --pos) {
        if (bytes[pos] == 'P' && bytes[pos + 1] == 'K' && bytes[pos + 2] == 5 && bytes[pos + 3] == 6) {
            end = pos;
            break;
        }
    }
    if (end < 0 || end + 22 > length)
        return std::nullopt;
    const quint16 entryCount = u16(bytes, end + 10);
    const quint32 directorySize = u32(bytes, end + 12);
    const quint32 directoryOffset = u32(bytes, end + 16);
    // Values of all ones mean that the real numbers stand in a ZIP64 record, which is not read
    // here, so the budget is unknown rather than huge.
    if (entryCount == 0xFFFF || directorySize == 0xFFFFFFFFu || directoryOffset == 0xFFFFFFFFu)
        return std::nullopt;
    // The directory has to end before its end record. The sum is made in 64 bits, since two 32-bit
    // values could wrap round and pass the test.
    if (qint64(directoryOffset) + qint64(directorySize) > qint64(end))
        return std::nullopt;

    _ZipBudget budget;
    budget.entryCount = entryCount;
    QSet<QString> seen;
    qint64 pos = directoryOffset;
    for (int i = 0; i < entryCount; ++i) {
        // The fixed part of a central header is 46 bytes; with this check every fixed field read
        // below lies inside the file.
        if (pos + 46 > end)
            return std::nullopt;
        if (!(bytes[pos] == 'P' && bytes[pos + 1] == 'K' && bytes[pos + 2] == 1 && bytes[pos + 3] == 2))
            return std::nullopt;
        const quint32 uncompressed = u32(bytes, pos + 24);
        if (uncompressed == 0xFFFFFFFFu)
            return std::nullopt;
        const qint64 nameLength = u16(bytes, pos + 28);
        // Name, extra field and comment follow the fixed part, each with its own length. A 15-byte
        // name with neither of the others makes an entry of 46 + 15 = 61 bytes.
        const qint64 entryEnd = pos + 46 + nameLength + u16(bytes, pos + 30) + u16(bytes, pos + 32);
        if (entryEnd > end)
            return std::nullopt;
        const QString name = QString::fromUtf8(bytes.sliced(pos + 46, nameLength));
        // A repeated name is listed once, yet each of its entries still counts in entryCount and
        // expandedBytes.
        if (!seen.contains(name)) {
            seen.insert(name);
            budget.entryNames << name;
        }
        // This is the size the directory declares, not one measured by expanding. At most 65534
        // entries of less than 4 GiB each fit easily in 64 bits.
        budget.expandedBytes += uncompressed;
        pos = entryEnd;
    }
    return budget;
}

namespace {

// Checks the range itself, so callers may pass an offset taken straight from the file, even one
// beyond its end.
bool hasSignature(QByteArrayView bytes, qint64 pos, char a, char b)
{
    return pos >= 0 && pos + 4 <= bytes.size() && bytes[pos] == 'P' && bytes[pos + 1] == 'K' && bytes[pos + 2] == a
        && bytes[pos + 3] == b;
}

// An end record at `pos` that could be a directory's: its directory lies before it and begins
// with a central header (or is empty). Signature bytes inside compressed data, a comment or a
// stored nested archive almost never pass this.
bool isPlausibleEndRecord(QByteArrayView bytes, qint64 pos)
{
    if (pos + 22 > bytes.size())
        return false;
    const qint64 entries = u16(bytes, pos + 10);
    const qint64 size = u32(bytes, pos + 12);
    const qint64 offset = u32(bytes, pos + 16);
    // An end record follows its directory, so a directory that would reach past `pos` rules this
    // candidate out.
    if (offset + size > pos)
        return false;
    return entries == 0 ? size == 0 : hasSignature(bytes, offset, 1, 2);
}

} // namespace

// True only for an archive with one plausible end record whose entries each have a local header
// and data of their own, all before the directory. Unlike the budget search, this one does not
// stop at the first match, because a second directory would let two readers see different
// contents.
bool _zipLayoutIsSound(QByteArrayView bytes)
{
    const qint64 length = bytes.size();
    if (length < 22)
        return false;
    const qint64 lowest = length >= 65558 ? length - 65557 : 0;
    qint64 end = -1;
    for (qint64 pos = length - 22; pos >= lowest; --pos) {
        if (!hasSignature(bytes, pos, 5, 6) || !isPlausibleEndRecord(bytes, pos))
            continue;
        if (end >= 0)
            return false; // a second directory
        end = pos;
    }
    if (end < 0)
        return false;
    const qint64 entryCount = u16(bytes, end + 10);
    const qint64 directoryOffset = u32(bytes, end + 16);
    // The bytes one entry takes up, from its local header to one past its compressed data.
    struct Span
    {
        qint64 start;
        qint64 end;
    };
    std::vector<Span> spans;
    spans.reserve(std::size_t(entryCount));
    qint64 pos = directoryOffset;
    for (qint64 i = 0; i < entryCount; ++i) {
        if (pos + 46 > end || !hasSignature(bytes, pos, 1, 2))
            return false;
        // The compressed size comes from the directory because a local header may hold zero there
        // when the sizes are written after the data.
        const qint64 compressed = u32(bytes, pos + 20);
        const qint64 local = u32(bytes, pos + 42);
        if (local + 30 > directoryOffset || !hasSignature(bytes, local, 3, 4))
            return false;
        // The local header has name and extra lengths of its own, and its extra field may differ
        // from the directory's. With a header at 0, an 8-byte name, no extra field and 100
        // compressed bytes the data ends at 30 + 8 + 100 = 138.
        const qint64 dataEnd = local + 30 + u16(bytes, local + 26) + u16(bytes, local + 28) + compressed;
        if (dataEnd > directoryOffset)
            return false;
        spans.push_back({ local, dataEnd });
        pos += 46 + u16(bytes, pos + 28) + u16(bytes, pos + 30) + u16(bytes, pos + 32);
    }
    // Entries may be listed in an order other than that of their data. Once sorted by start,
    // comparing neighbours is enough: if any two spans overlap, some adjacent pair does.
    std::sort(spans.begin(), spans.end(), [](const Span &a, const Span &b) { return a.start < b.start; });
    for (std::size_t i = 1; i < spans.size(); ++i) {
        // Two entries that name the same local header have equal starts, so the second begins
        // before the first ends and is caught here too. Entries sharing bytes would expand the
        // same data more than once.
        if (spans[i].start < spans[i - 1].end)
            return false; // shared or overlapping data
    }
    return true;
}

// ---- Sniffing --------------------------------------------------------------------------------

QString _migrationExtension(const QString &name)
{
    // The last dot counts and the case is dropped: "backup.tar.GZ" gives "gz". A name without a
    // dot, or with nothing after it, gives an empty string.
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return {};
    return name.mid(dot + 1).toLower();
}

bool _startsWith(QByteArrayView bytes, QByteArrayView signature)
{
    // The size is compared first because first() requires that many bytes to be there.
    return bytes.size() >= signature.size() && bytes.first(signature.size()) == signature;
}

// Judges a ZIP by the names in its directory: it needs the workbook part and at least one part
// under the worksheets folder. An archive over the entry or expansion limit is not recognised by
// its contents.
bool _looksLikeXlsxArchive(QByteArrayView bytes)
{
    const std::optional<_ZipBudget> budget = _zipExpansionBudget(bytes);
    if (!budget || budget->entryCount > kOfficeZipEntryLimit || budget->expandedBytes > kOfficeZipExpandedLimit)
        return false;
    bool worksheet = false;
    for (const QString &name : budget->entryNames)
        worksheet = worksheet || name.startsWith(QLatin1String("xl/worksheets/"));
    return worksheet && budget->entryNames.contains(QLatin1String("xl/workbook.xml"));
}

// The version byte alone is weak evidence, so the header length at offset 8 must also be non-zero.
// Reading that field is what needs the 10 bytes.
bool _looksLikeDbf(QByteArrayView bytes)
{
    if (bytes.size() < 10)
        return false;
    const quint8 version = quint8(bytes[0]);
    const bool knownVersion
        = version == 0x03 || version == 0x83 || version == 0x8B || version == 0x8E || version == 0xF5;
    return knownVersion && u16(bytes, 8) > 0;
}

// Nothing means that the bytes are not text. Otherwise the result is the decoded beginning of the
// file, at most kTextWindow bytes of it.
std::optional<QString> _decodeTextPrefix(QByteArrayView bytes)
{
    const QByteArrayView window = bytes.first(qMin(bytes.size(), kTextWindow));
    // UTF-16 has to be tried first: Latin text in that encoding is full of zero bytes, which the
    // next test takes for binary data.
    if (std::optional<QString> wide = decodeMigrationUtf16(window))
        return wide;
    // A zero byte is valid UTF-8, so the decoder alone would let such binary data through.
    if (window.contains('\0'))
        return std::nullopt;
    Utf8StreamDecoder decoder;
    QString text;
    if (!decoder.decode(window, text))
        return std::nullopt;
    // Only the cut of the window may leave a character incomplete.
    if (decoder.hasIncompleteTail() && bytes.size() <= kTextWindow)
        return std::nullopt;
    return text;
}

// Two non-blank lines must each parse on their own; one proves nothing, and a line that fails
// before the second success ends the test. Stopping at two also means that a later line cut by the
// sniffing window does no harm.
bool _looksLikeJsonLines(const QString &text)
{
    int found = 0;
    MigrationLineCursor lines(text);
    QStringView line;
    while (lines.next(line)) {
        const QStringView trimmed = line.trimmed();
        if (trimmed.isEmpty())
            continue;
        if (!parseJsonBounded(trimmed.toString().toStdString()))
            return false;
        if (++found == 2)
            return true;
    }
    return false;
}

// Catches an object that is longer than the sniffing window and so cannot parse as a whole. Text
// such as `{"name": "A` qualifies, while a text opening with `{%` does not, whatever follows.
bool _looksLikeJsonObjectPrefix(const QString &text)
{
    return text.startsWith(QLatin1Char('{')) && !text.startsWith(QLatin1String("{%"))
        && (text.contains(QLatin1Char(':')) || text.contains(QLatin1Char('"')));
}

// Accepts an XML declaration or something shaped like a start tag: "<ENVELOPE>" passes, "<3 items"
// fails at the digit and "<a,b" at the comma.
bool _looksLikeXmlPrefix(const QString &text)
{
    if (text.startsWith(QLatin1String("<?xml")))
        return true;
    if (text.size() < 2 || text.at(0) != QLatin1Char('<'))
        return false;
    const auto isAsciiLetter = [](QChar c) {
        return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'));
    };
    const QChar first = text.at(1);
    if (!isAsciiLetter(first) && first != QLatin1Char('_'))
        return false;
    for (qsizetype i = 2; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (isAsciiLetter(c) || (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('_')
            || c == QLatin1Char('.') || c == QLatin1Char(':') || c == QLatin1Char('-'))
            continue;
        // The first character that cannot belong to the name decides: a tag goes on with white
        // space, ">" or "/". Text that ends inside the name gives no answer and counts as no
        // match.
        return c.isSpace() || c == QLatin1Char('>') || c == QLatin1Char('/');
    }
    return false;
}

// Looks at up to six non-blank lines and wants one delimiter that occurs equally often in all of
// them, at least twice, which means three columns. "a,b,c" over "1,2,3" passes with two commas
// each; "a,b" over "1,2" does not. Quotes are not interpreted, so a delimiter inside them counts
// as well.
bool _looksLikeDelimitedTable(const QString &text)
{
    QStringList lines;
    for (QString line : text.split(QLatin1Char('\n'))) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        line = line.trimmed();
        if (line.isEmpty())
            continue;
        lines << line;
        if (lines.size() == 6)
            break;
    }
    if (lines.size() < 2)
        return false;
    for (const QChar delimiter : { QLatin1Char(','), QLatin1Char('\t'), QLatin1Char(';'), QLatin1Char('|') }) {
        const qsizetype first = lines.front().count(delimiter);
        if (first < 2)
            continue;
        bool same = true;
        for (const QString &line : std::as_const(lines))
            same = same && line.count(delimiter) == first;
        if (same)
            return true;
    }
    return false;
}

// The labels returned here are what readGenericFile dispatches on, so a changed text must be
// changed there too. Binary signatures come first, then rules on the decoded text, and the
// extension mostly settles what the contents leave open.
QString sniffMigrationFormat(QByteArrayView bytes, const QString &name)
{
    const QString extension = _migrationExtension(name);
    if (_startsWith(bytes, "PK\x03\x04")) {
        // With the extension xlsx the directory is not looked at, so a damaged workbook still gets
        // the label XLSX and fails in that reader instead of being listed as an archive.
        if (extension == QLatin1String("xlsx") || _looksLikeXlsxArchive(bytes))
            return QStringLiteral("XLSX");
        return QStringLiteral("ZIP archive");
    }
    if (_startsWith(bytes, "SQLite"))
        return QStringLiteral("SQLite");
    if (_startsWith(bytes, "%PDF-"))
        return QStringLiteral("PDF");
    if (_startsWith(bytes, QByteArrayView("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8)))
        return QStringLiteral("OLE compound document");
    // This test comes after the longer signatures because it rests on far less, and before the
    // text rules because a DBF header is binary. The fixed part of that header takes 32 bytes.
    if (bytes.size() >= 32 && _looksLikeDbf(bytes))
        return QStringLiteral("DBF");

    std::optional<QString> decoded = _decodeTextPrefix(bytes);
    if (!decoded) {
        // The extension becomes part of the label: a binary file "stock.dat" is reported as
        // "Opaque .dat binary".
        if (!extension.isEmpty())
            return QStringLiteral("Opaque .") + extension + QStringLiteral(" binary");
        return QStringLiteral("Unknown binary");
    }
    QString text = *decoded;
    // A byte order mark is no white space to isSpace(), so left in place it would hide the first
    // brace or angle bracket from the tests below.
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    qsizetype lead = 0;
    while (lead < text.size() && text.at(lead).isSpace())
        ++lead;
    text.remove(0, lead);
    if (text.isEmpty())
        return QStringLiteral("Empty text");

    bool fallThrough = false;
    if (text.startsWith(QLatin1Char('{')) || text.startsWith(QLatin1Char('['))) {
        // A document that fits in the window can parse as a whole, and this is asked before the
        // line test. A file with a single JSON line is therefore "JSON", even when it is named
        // .jsonl.
        if (parseJsonBounded(utf8(text)))
            return QStringLiteral("JSON");
        if (_looksLikeJsonLines(text))
            return QStringLiteral("JSON Lines");
        // From here on the text did not parse, perhaps only because the window cut it, so the
        // extension is believed before the looser look at the beginning.
        if (extension == QLatin1String("json"))
            return QStringLiteral("JSON");
        if (extension == QLatin1String("jsonl") || extension == QLatin1String("ndjson"))
            return QStringLiteral("JSON Lines");
        if (_looksLikeJsonObjectPrefix(text))
            return QStringLiteral("JSON");
        fallThrough = true;
    }
    if (!fallThrough && text.startsWith(QLatin1Char('<'))) {
        // The window often cuts an XML file before its root closes, so being well formed is only
        // one of three ways in. Markup such as "<html>" passes as well, by its first tag.
        if (isWellFormedOfficeXml(text) || extension == QLatin1String("xml") || _looksLikeXmlPrefix(text))
            return QStringLiteral("XML");
    }
    // Used only when the contents gave no answer. A text file with one of these extensions keeps
    // the promised label, and a reader that cannot make sense of it refuses it later.
    static const std::array<std::pair<const char *, const char *>, 7> byExtension = { {
        { "jsonl", "JSON Lines" },
        { "ndjson", "JSON Lines" },
        { "xml", "XML" },
        { "json", "JSON" },
        { "xlsx", "XLSX" },
        { "csv", "Delimited text" },
        { "tsv", "Delimited text" },
    } };
    for (const auto &[ext, label] : byExtension) {
        if (extension == QLatin1String(ext))
            return QString::fromLatin1(label);
    }
    if (_looksLikeDelimitedTable(text))
        return QStringLiteral("Delimited text");
    return QStringLiteral("Text");
}

// ---- Records and results ---------------------------------------------------------------------

std::optional<MigrationDataKind> _inferType(const QStringList &headers, const std::optional<QString> &elementName)
{
    // A kind is inferred only when a word of `first` and a word of `second` both occur, so a lone
    // "mrp" or "ledger" column decides nothing.
    struct Row
    {
        MigrationDataKind kind;
        std::vector<const char *> first;
        std::vector<const char *> second;
    };
    // The first matching row wins, so headers that fit both items and parties count as items. The
    // last row yields the kind unknown, which is not the same as no result: _record then still
    // writes a hint.
    static const std::vector<Row> rows = {
        { MigrationDataKind::items, { "stockitem", "itemmaster", "productmaster", "itemcode" },
            { "itemname", "productname", "hsn", "mrp", "unit", "barcode" } },
        { MigrationDataKind::parties, { "ledger", "party", "supplier", "customer", "contact" },
            { "gstin", "mobile", "phone", "address", "partyname", "ledgername" } },
        { MigrationDataKind::unknown, { "voucher", "invoice", "bill", "transaction" },
            { "date", "voucherno", "invoiceno", "billno" } },
    };
    // The lower-cased tokens of the headers and the element name: runs of a-z and 0-9. A record
    // has a few, and every record of a table is asked, so they are views into one text.
    const QString text
        = (headers.join(QLatin1Char(' ')) + QLatin1Char(' ') + elementName.value_or(QString())).toLower();
    QVarLengthArray<QStringView, 32> tokens;
    qsizetype start = -1;
    // The loop runs one step past the end, where the null character closes a token that reaches
    // the end of the text.
    for (qsizetype i = 0; i <= text.size(); ++i) {
        const QChar c = i < text.size() ? text.at(i) : QChar();
        const bool inToken
            = (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('0') && c <= QLatin1Char('9'));
        if (inToken && start < 0) {
            start = i;
        } else if (!inToken && start >= 0) {
            tokens.append(QStringView(text).sliced(start, i - start));
            start = -1;
        }
    }
    const auto hasAny = [&tokens](const std::vector<const char *> &words) {
        for (const char *word : words) {
            // Whole tokens are compared, never parts of them. "ItemCode" gives the token
            // "itemcode" and matches, while "Item Code" gives "item" and "code" and does not.
            if (std::find(tokens.cbegin(), tokens.cend(), QLatin1String(word)) != tokens.cend())
                return true;
        }
        return false;
    };
    for (const Row &row : rows) {
        if (hasAny(row.first) && hasAny(row.second))
            return row.kind;
    }
    return std::nullopt;
}

// Does the work that depends only on the field names: the kind and the UTF-8 form of each name. A
// table reader makes it once and passes it for every row instead of inferring the kind again.
MigrationRecordShape _recordShape(const QStringList &fields, const std::optional<QString> &elementName)
{
    MigrationRecordShape shape { fields, _inferType(fields, elementName), {} };
    shape.fieldTexts.reserve(std::size_t(fields.size()));
    for (const QString &field : fields)
        shape.fieldTexts.push_back(utf8(field));
    return shape;
}

MigrationStagedRecord _record(const QString &format, const QString &locator, const QString &sourcePath, JsonMap value,
    const std::optional<QString> &elementName, const QStringList &headers)
{
    QStringList fields = headers;
    // An object describes itself, so its own keys replace the given headers. These matter only for
    // a value that is an array or a scalar.
    if (value.is_object()) {
        fields.clear();
        for (const auto &entry : value.items())
            fields << fromStdString(entry.key());
    }
    return _record(format, locator, sourcePath, std::move(value), _recordShape(fields, elementName));
}

MigrationStagedRecord _record(const QString &format, const QString &locator, const QString &sourcePath, JsonMap value,
    const MigrationRecordShape &shape)
{
    return _record(utf8(format), utf8(locator), utf8(sourcePath), std::move(value), shape);
}

// All other forms of _record end here. The record keeps the untouched value under "raw" and what
// is known about it under "normalized"; the locator serves as the source key too. The value is
// moved in, so the caller's copy is spent.
MigrationStagedRecord _record(const std::string &format, const std::string &locator, const std::string &path,
    JsonMap value, const MigrationRecordShape &shape)
{
    const std::optional<MigrationDataKind> &kind = shape.kind;
    JsonMap rawFields = JsonMap::array();
    rawFields.get_ref<JsonMap::array_t &>().reserve(shape.fieldTexts.size());
    for (const std::string &field : shape.fieldTexts)
        rawFields.push_back(field);
    // Keys go into storage sized up front: growing it would copy the values already held, and
    // a reader may hold a hundred thousand of these records.
    const auto sized = [](std::size_t size) {
        // The ordered object keeps its entries in a vector, and only its container base offers
        // reserve. The sizes passed below match the keys that follow: 2, 5 and 4.
        JsonMap object = JsonMap::object();
        static_cast<JsonMap::object_t::Container &>(object.get_ref<JsonMap::object_t &>()).reserve(size);
        return object;
    };
    // Appending to the container skips the search for an existing key, so each key must be
    // appended only once; a repeated one would appear twice in the object.
    const auto storage = [](JsonMap &object) -> JsonMap::object_t::Container & {
        return static_cast<JsonMap::object_t::Container &>(object.get_ref<JsonMap::object_t &>());
    };
    JsonMap raw = sized(2);
    storage(raw).emplace_back("source_path", path);
    storage(raw).emplace_back("value", std::move(value));
    JsonMap normalized = sized(5);
    storage(normalized).emplace_back("source_path", path);
    storage(normalized).emplace_back("source_format", format);
    storage(normalized).emplace_back("raw_fields", std::move(rawFields));
    if (kind)
        storage(normalized).emplace_back("data_kind_hint", utf8(migrationDataKindName(*kind)));
    // Without a kind the hint above is left out altogether, and readers of the record have to test
    // for the key, as _result does.
    storage(normalized).emplace_back("mapping_confidence", kind ? "header_hint_only" : "unknown");
    MigrationStagedRecord record = sized(4);
    storage(record).emplace_back("source_locator", locator);
    storage(record).emplace_back("source_key", locator);
    storage(record).emplace_back("raw", std::move(raw));
    storage(record).emplace_back("normalized", std::move(normalized));
    return record;
}

// A specific type needs exactly one distinct hint. Items mixed with parties, or with hints of the
// unknown kind, make the whole result "raw_record"; records without any hint do not count against
// it.
QString _recordTypeOfHints(const QSet<QString> &hints)
{
    const MigrationDataKind kind
        = hints.size() == 1 ? migrationDataKindFromName(*hints.begin()) : MigrationDataKind::unknown;
    if (kind == MigrationDataKind::items)
        return QStringLiteral("item_candidate");
    if (kind == MigrationDataKind::parties)
        return QStringLiteral("party_candidate");
    return QStringLiteral("raw_record");
}

// Derives the record type from the hints in the finished records. With deferred records the list
// is still empty and this gives "raw_record", so readXls sets the type again afterwards.
GenericMigrationExtractionResult _result(
    const QString &format, MigrationRecordList records, qint64 rowsRead, qint64 skipped, const QStringList &warnings)
{
    QSet<QString> hints;
    for (const auto &record : records) {
        const JsonMap *normalized = readObject(record, "normalized");
        if (normalized && normalized->contains("data_kind_hint"))
            hints.insert(toQString((*normalized)["data_kind_hint"]));
    }
    const QString recordType = _recordTypeOfHints(hints);
    return GenericMigrationExtractionResult { format, recordType, std::move(records), rowsRead, skipped, warnings };
}

// The English locale is named so that the digits are grouped alike on every machine, for example
// 25,000.
QString _reviewRecordLimitWarning(const QString &format)
{
    return format + QStringLiteral(" review-record safety limit (")
        + QLocale(QLocale::English).toString(kMigrationReviewRecordLimit) + QStringLiteral(") was reached.");
}

QString _buildLimitWarning(const QString &format, qint64 limit, const QString &unit)
{
    return format + QStringLiteral(" value safety limit (") + QLocale(QLocale::English).toString(limit)
        + QLatin1Char(' ') + unit + QStringLiteral(") was reached.");
}

QString _cellLimitWarning(const QString &format)
{
    return format + QStringLiteral(" cell safety limit (")
        + QLocale(QLocale::English).toString(kMigrationInMemoryValueLimit) + QStringLiteral(" values) was reached.");
}

// A refusal is an ordinary result: no records, no rows and one warning that says why.
GenericMigrationExtractionResult _unsupported(const QString &format, const QString &warning)
{
    return GenericMigrationExtractionResult { format, QStringLiteral("raw_file"), {}, 0, 0, { warning } };
}

// Searches only the sniffed beginning, in any case of letters, so a marker that first appears
// after the window is not found.
bool _looksLikeTallyXml(QByteArrayView bytes)
{
    const std::optional<QString> prefix = _decodeTextPrefix(bytes);
    return prefix && prefix->toLower().contains(QLatin1String("tallymessage"));
}

// ---- Generic readers -------------------------------------------------------------------------

GenericMigrationExtractionResult _extractPlainText(
    const QString &sourcePath, const QString &text, MigrationBuildBudget limits)
{
    constexpr qint64 kLineRecordLimit = 25000;
    // The smaller of this reader's own line cap and the caller's record budget applies; which of
    // them was hit decides the warning below.
    const qint64 recordLimit = std::min(kLineRecordLimit, limits.records);
    constexpr qsizetype kLineLimit = 65536;
    // Lines are walked, not listed first: a file of line breaks alone would make millions.
    MigrationLineCursor lines(text);
    MigrationRecordList records;
    MigrationWarningList warnings;
    qint64 skipped = 0;
    qint64 lineCount = 0;
    qint64 values = 0;
    QStringView line;
    while (lines.next(line)) {
        const qint64 n = ++lineCount;
        // Asks for a stop at every 4096th line. The request leaves this reader as an exception,
        // which _readOrRefuse lets through.
        if ((n & 4095) == 0)
            migrationStopPoint();
        if (line.trimmed().isEmpty())
            continue;
        // A line costs one value plus a share for the length it will be kept at. The division
        // drops the remainder, so a short line costs exactly 1.
        const qint64 lineValues = 1 + std::min<qint64>(line.size(), kLineLimit) / kMigrationTextBytesPerValue;
        // Tested before the record is built, so neither limit is ever exceeded.
        if (qint64(records.size()) >= recordLimit || values + lineValues > limits.values) {
            if (qint64(records.size()) >= kLineRecordLimit)
                warnings.add(QStringLiteral("Plain-text line safety limit (25000) was reached."));
            else if (qint64(records.size()) >= limits.records)
                warnings.add(_reviewRecordLimitWarning(QStringLiteral("Text")));
            else
                warnings.add(
                    _buildLimitWarning(QStringLiteral("Text"), kMigrationInMemoryValueLimit, QStringLiteral("values")));
            qint64 rest = 1;
            while (lines.next(line))
                ++rest;
            skipped += rest;
            lineCount += rest - 1;
            break;
        }
        QStringView kept = line;
        // A clipped line is still staged, yet it also adds to the skipped count, so records and
        // skipped lines together can exceed the lines read.
        if (kept.size() > kLineLimit) {
            kept = kept.first(kLineLimit);
            warnings.add(QStringLiteral(
                "One or more plain-text lines exceeded 65536 characters and were clipped for safe staging."));
            ++skipped;
        }
        values += lineValues;
        JsonMap value = JsonMap::object();
        value["line_text"] = kept.toString().toStdString();
        // The number is the line's place in the file, counted from 1 with blank lines included, so
        // it can be found again in an editor.
        records.push_back(_record(QStringLiteral("Text"), QStringLiteral("line:") + QString::number(n), sourcePath,
            std::move(value), QStringLiteral("line")));
    }
    GenericMigrationExtractionResult result
        = _result(QStringLiteral("Text"), std::move(records), lineCount, skipped, warnings.list());
    result.valuesBuilt = values;
    return result;
}

// ---- Dispatch --------------------------------------------------------------------------------

namespace {

// Decodes a whole file for the readers that need wide text. Unlike the sniffing window, a complete
// file has no excuse for ending inside a character, so that is an error here.
QString decodeStrictOrThrow(QByteArrayView bytes)
{
    if (std::optional<QString> wide = decodeMigrationUtf16(bytes))
        return *wide;
    Utf8StreamDecoder decoder;
    QString text;
    if (!decoder.decode(bytes, text))
        throw MigrationFormatError(QStringLiteral("The file is not valid UTF-8 text."));
    if (decoder.hasIncompleteTail())
        throw MigrationFormatError(QStringLiteral("The file is not valid UTF-8 text (it ends inside a character)."));
    return text;
}

// The bytes of a JSON document as UTF-8: UTF-16 is converted, UTF-8 is only checked (a large
// document is not copied into a wide string and back).
QByteArray jsonUtf8OrThrow(QByteArrayView bytes)
{
    if (std::optional<QString> wide = decodeMigrationUtf16(bytes))
        return wide->toUtf8();
    Utf8StreamDecoder decoder;
    if (!decoder.validate(bytes))
        throw MigrationFormatError(QStringLiteral("The file is not valid UTF-8 text."));
    if (decoder.hasIncompleteTail())
        throw MigrationFormatError(QStringLiteral("The file is not valid UTF-8 text (it ends inside a character)."));
    // This array only points at the caller's bytes and does not own them; it must not outlive
    // them. readGenericFile hands it straight to the JSON reader within one call.
    return QByteArray::fromRawData(bytes.data(), bytes.size());
}

// The static lives inside the function so that it exists whenever it is first asked for, even from
// the initialisation of another static.
MigrationCsvRegisterReader &csvRegisterReader()
{
    static MigrationCsvRegisterReader instance;
    return instance;
}

} // namespace

// Replaces the reader for the whole process. The assignment takes no lock, so it belongs before
// any thread reads.
void setMigrationCsvRegisterReader(MigrationCsvRegisterReader reader)
{
    csvRegisterReader() = std::move(reader);
}

// The reference is to the shared instance itself, so a later registration shows through it.
const MigrationCsvRegisterReader &migrationCsvRegisterReader()
{
    return csvRegisterReader();
}

namespace {

// A legacy workbook's non-empty rows as the reader parsed them, each row's record made from its
// cells when asked for.
class XlsTypedRows final : public MigrationDeferredRecords
{
public:
    // Owns the parsed cells of one sheet. The rows point into it, so it has to stay at one address
    // for as long as they exist; that is why sheets are held by pointer.
    struct Sheet
    {
        legacy_xls::XlsSheet cells;
        int firstColumn = 0;
        int lastColumn = 0; // one past the last
        std::string locatorPrefix; // "<name>!row:"
        // By column from the first: its key (a blank header is named by its column), its place
        // among the distinct keys (a header that repeats an earlier one shares that one's
        // value); the length of all keys and the records' shape. The same for every row of the
        // sheet, they are made once, with the header row.
        std::vector<std::string> keys;
        // Headers "Name", "Qty", "Name" give the slots 0, 1, 0 and two distinct keys.
        std::vector<std::size_t> slots;
        std::size_t distinctKeys = 0;
        qint64 keyBytes = 0;
        std::optional<MigrationRecordShape> shape;
    };
    // Holds two pointers and a number, no cell data, so keeping many rows costs little until their
    // records are asked for.
    struct Row
    {
        const Sheet *sheet = nullptr;
        int number = 0; // from 0
        const std::map<int, legacy_xls::XlsCell> *cells = nullptr;
    };

    explicit XlsTypedRows(const QString &sourcePath)
        : _path(utf8(sourcePath))
    { }

    std::size_t size() const override { return rows.size(); }

    // Builds the record anew on each call and changes nothing, so a row may be asked for more than
    // once. The index must be below size().
    MigrationStagedRecord record(std::size_t index) const override
    {
        using namespace legacy_xls;
        const Row &row = rows[index];
        const Sheet &sheet = *row.sheet;
        JsonMap map = JsonMap::object();
        auto &storage = static_cast<JsonMap::object_t::Container &>(map.get_ref<JsonMap::object_t &>());
        storage.reserve(sheet.distinctKeys);
        std::size_t l = 0;
        for (int column = sheet.firstColumn; column < sheet.lastColumn; ++column, ++l) {
            // Starts as JSON null and stays so for a column without a cell or with a value that is
            // neither text, number nor flag. Every row of a sheet thus has the same keys.
            JsonMap cell;
            const auto found = row.cells->find(column);
            if (found != row.cells->end()) {
                const XlsValue &value = found->second.value;
                if (const auto *text = std::get_if<QString>(&value))
                    cell = utf8(*text);
                else if (const auto *number = std::get_if<double>(&value))
                    cell = *number;
                else if (const auto *flag = std::get_if<bool>(&value))
                    cell = *flag;
            }
            // Slots are numbered in the order in which keys first appear, so a new key's slot
            // always equals the current size and is appended. Under the headers "Name", "Qty",
            // "Name" the cells A, 5, B give Name = B and Qty = 5: the later column replaces the
            // earlier.
            if (sheet.slots[l] < storage.size())
                storage[sheet.slots[l]].second = std::move(cell);
            else
                storage.emplace_back(sheet.keys[l], std::move(cell));
        }
        static const std::string format = "XLS";
        // Row numbers start at 0 in the reader and at 1 in the locator: number 4 of the sheet
        // "Stock" becomes "Stock!row:5".
        return _record(
            format, sheet.locatorPrefix + std::to_string(qint64(row.number) + 1), _path, std::move(map), *sheet.shape);
    }

    std::vector<std::unique_ptr<Sheet>> sheets; // those with rows
    std::vector<Row> rows;

private:
    std::string _path;
};

// Reads the first 100 sheets into typed rows; with `deferRecords` the result's deferredRecords
// make the records as they are taken, else each sheet's records are made once it is read (and
// the sheet is let go).
GenericMigrationExtractionResult readXls(
    const QString &sourcePath, QByteArrayView bytes, MigrationBuildBudget limits, bool deferRecords)
{
    using namespace legacy_xls;
    constexpr int kSheetLimit = 100;
    constexpr qint64 kRowLimit = 25000;
    // Throws when the bytes are no workbook it can read. _extractOleOrPreserve relies on that to
    // tell workbooks from other OLE files.
    const XlsReader reader = XlsReader::fromBytes(bytes.toByteArray());
    MigrationWarningList warnings;
    int sheetCount = reader.sheetCount();
    if (sheetCount > kSheetLimit) {
        warnings.add(QStringLiteral("Workbook sheet safety limit (100) was reached."));
        sheetCount = kSheetLimit;
    }
    // Shared ownership lets the parsed rows outlive this call: in the deferred case the result
    // carries them on.
    auto typed = std::make_shared<XlsTypedRows>(sourcePath);
    MigrationRecordList records;
    qint64 recordCount = 0;
    qint64 skipped = 0;
    qint64 valuesBuilt = 0;
    bool cellLimitReached = false;
    QSet<QString> hints;
    // Sheets may point at one substream: it is read for the first of them only. The cells
    // parsed over all sheets are budgeted too, since distinct offsets can still run into the
    // same records.
    QHash<quint32, QString> sheetAt;
    qint64 parseBudget = kMigrationXlsParseBudget;
    for (int index = 0; index < sheetCount; ++index) {
        const quint32 position = reader.sheetPosition(index);
        const QString name = reader.sheetName(index);
        if (const auto same = sheetAt.constFind(position); same != sheetAt.cend()) {
            warnings.add(QStringLiteral("Sheet \"") + name + QStringLiteral("\" starts where sheet \"") + *same
                + QStringLiteral("\" does and was read once."));
            continue;
        }
        sheetAt.insert(position, name);
        const QString budgetWarning = QStringLiteral("Workbook parse safety limit (")
            + QLocale(QLocale::English).toString(kMigrationXlsParseBudget)
            + QStringLiteral(" cells) was reached; the remaining cells and sheets were not read.");
        // Earlier sheets used up the cells allowed for the workbook, so this sheet and those after
        // it are left out under a single warning.
        if (parseBudget <= 0) {
            warnings.add(budgetWarning);
            break;
        }
        auto held = std::make_unique<XlsTypedRows::Sheet>();
        XlsTypedRows::Sheet &typedSheet = *held;
        // The sheet may use its own limit or what is left for the workbook, whichever is smaller.
        // The check below must come after the subtraction: only then does a used-up budget tell
        // which of the two cut the sheet short.
        typedSheet.cells = reader.sheet(index, qMin(kXlsSheetCellLimit, parseBudget));
        const XlsSheet &sheet = typedSheet.cells;
        parseBudget -= sheet.cellsRead;
        if (sheet.truncated && parseBudget <= 0)
            warnings.add(budgetWarning);
        else if (sheet.truncated)
            warnings.add(QStringLiteral("Sheet \"") + sheet.name + QStringLiteral("\" holds more than ")
                + QLocale(QLocale::English).toString(kXlsSheetCellLimit)
                + QStringLiteral(" cells; the cells after them were not read."));
        qint64 lastRow = sheet.lastRow;
        // The last row is exclusive. With bounds 0 and 30,000 the sheet is read up to row 25,000
        // and 5,000 rows count as skipped, going by the bounds alone.
        if (lastRow - qint64(sheet.firstRow) > kRowLimit) {
            skipped += lastRow - qint64(sheet.firstRow) - kRowLimit;
            lastRow = qint64(sheet.firstRow) + kRowLimit;
            warnings.add(
                QStringLiteral("Sheet \"") + sheet.name + QStringLiteral("\" exceeded the 25000-row safety limit."));
        }
        // A workbook of this format has at most 256 columns; larger bounds are damage.
        const int firstColumn = int(qMin<quint32>(sheet.firstColumn, kMigrationXlsMaxColumns));
        const int lastColumn = int(qMin<quint32>(sheet.lastColumn, kMigrationXlsMaxColumns));
        typedSheet.firstColumn = firstColumn;
        typedSheet.lastColumn = lastColumn;
        typedSheet.locatorPrefix = utf8(sheet.name) + "!row:";
        QStringList headers;
        bool haveHeader = false;
        // Fills keys, slots and shape from the header row, so `headers` must be complete before
        // the call. It runs once per sheet, since a second run would append to the same lists.
        const auto prepareKeys = [&](std::size_t width) {
            QStringList distinctNames;
            QHash<QString, std::size_t> slotOfKey;
            for (std::size_t l = 0; l < width; ++l) {
                const QString header = qsizetype(l) < headers.size() ? headers.at(qsizetype(l)) : QString();
                // A blank header is named by its place from the first used column, counted from 1:
                // the third becomes "column_3".
                const QString key
                    = header.trimmed().isEmpty() ? QStringLiteral("column_") + QString::number(l + 1) : header;
                typedSheet.keyBytes += key.size();
                const auto seen = slotOfKey.constFind(key);
                typedSheet.slots.push_back(seen != slotOfKey.cend() ? *seen : std::size_t(distinctNames.size()));
                if (seen == slotOfKey.cend()) {
                    slotOfKey.insert(key, std::size_t(distinctNames.size()));
                    distinctNames << key;
                }
                typedSheet.keys.push_back(utf8(key));
            }
            typedSheet.distinctKeys = std::size_t(distinctNames.size());
            // The shape takes the distinct names, because a record holds each key once and its
            // field list has to agree with that.
            typedSheet.shape = _recordShape(distinctNames);
        };
        const std::size_t rowsBefore = typed->rows.size();
        std::vector<const XlsValue *> values;
        // Rows without cells are empty, so only the stored rows are visited.
        for (auto row = sheet.cells.lower_bound(int(sheet.firstRow)); row != sheet.cells.end() && row->first < lastRow;
             ++row) {
            values.clear();
            bool empty = true;
            for (int column = firstColumn; column < lastColumn; ++column) {
                const auto found = row->second.find(column);
                const XlsValue *value = found == row->second.end() ? nullptr : &found->second.value;
                values.push_back(value);
                // A cell counts as filled unless it is missing, holds no value or holds only white
                // space. The number 0 and the flag false do count, so a row of zeros is kept.
                if (value && !std::holds_alternative<std::monostate>(*value)
                    && !(std::holds_alternative<QString>(*value) && std::get<QString>(*value).trimmed().isEmpty()))
                    empty = false;
            }
            if (empty)
                continue;
            // The first filled row names the columns. There is no continue here: the same row also
            // becomes a record of its own.
            if (!haveHeader) {
                haveHeader = true;
                for (const XlsValue *value : values)
                    headers << (value ? xlsValueText(*value) : QString());
            }
            // Past a limit the loop goes on only to count the remaining filled rows.
            if (recordCount >= limits.records || cellLimitReached) {
                ++skipped;
                continue;
            }
            // Made with the first row that gets this far, so a sheet met after the limits are
            // spent never pays for its keys.
            if (!typedSheet.shape)
                prepareKeys(values.size());
            qint64 textBytes = 0;
            for (const XlsValue *value : values) {
                if (const auto *text = value ? std::get_if<QString>(value) : nullptr)
                    textBytes += text->size();
            }
            // The cost is worked out from the widths and text lengths before anything is built. It
            // is charged in the deferred case too, where the records come later.
            const qint64 cost = _tableRecordValues(qint64(values.size()), typedSheet.keyBytes, textBytes);
            if (valuesBuilt + cost > limits.values) {
                // This row and every later one are counted, not built.
                warnings.add(_cellLimitWarning(QStringLiteral("Workbook")));
                // The flag ends building for all later rows and sheets. Without it a shorter row
                // could still fit the budget and leave a gap in the middle of the data.
                cellLimitReached = true;
                ++skipped;
                continue;
            }
            valuesBuilt += cost;
            // Both pointers stay valid: the sheet does not move when its owner is moved into the
            // list below, and a map keeps its nodes in place.
            typed->rows.push_back(XlsTypedRows::Row { held.get(), row->first, &row->second });
            ++recordCount;
        }
        // No row points at this sheet, so it may be dropped with `held`. The shape may not have
        // been made either, and the next statement reads it.
        if (typed->rows.size() == rowsBefore)
            continue;
        if (typedSheet.shape->kind)
            hints.insert(migrationDataKindName(*typedSheet.shape->kind));
        typed->sheets.push_back(std::move(held));
        // Turning each sheet into records at once keeps the parsed cells of only one sheet in
        // memory. The rows are cleared before the sheets they point into.
        if (!deferRecords) {
            for (std::size_t i = 0; i < typed->rows.size(); ++i)
                records.push_back(typed->record(i));
            typed->rows.clear();
            typed->sheets.clear();
        }
    }
    if (recordCount == 0)
        warnings.add(QStringLiteral("Legacy workbook was readable, but no non-empty rows were found."));
    if (skipped > 0 && recordCount >= limits.records)
        warnings.add(QStringLiteral("Workbook review-record safety limit (100,000) was reached."));
    // Every non-empty row is a record or skipped (rows past a limit once counted twice).
    const qint64 rowsRead = recordCount + skipped;
    GenericMigrationExtractionResult result
        = _result(QStringLiteral("XLS"), std::move(records), rowsRead, skipped, warnings.list());
    result.valuesBuilt = valuesBuilt;
    if (deferRecords) {
        // The record list is empty in this case, so the type comes from the hints gathered per
        // sheet, which are the ones its records will carry.
        result.recordType = _recordTypeOfHints(hints);
        result.deferredRecords = std::move(typed);
    }
    return result;
}

} // namespace

GenericMigrationExtractionResult _extractXls(
    const QString &sourcePath, QByteArrayView bytes, MigrationBuildBudget limits)
{
    // Makes all records at once and lets a reading failure out to the caller, unlike the next
    // function.
    return readXls(sourcePath, bytes, limits, false);
}

GenericMigrationExtractionResult _extractOleOrPreserve(
    const QString &sourcePath, QByteArrayView bytes, MigrationBuildBudget limits, bool deferRecords)
{
    // Many kinds of files share the OLE container, so a failure here is an expected answer and not
    // an error. The result then names the container and not "XLS", and carries no records.
    try {
        return readXls(sourcePath, bytes, limits, deferRecords);
    } catch (const std::exception &error) {
        qCDebug(lcMigrationReaders) << "extractGenericMigrationFile: legacy workbook not read:" << error.what();
        return _unsupported(QStringLiteral("OLE compound document"),
            QStringLiteral("OLE container detected, but it is not a readable BIFF8 workbook. Bytes are "
                           "preserved as migration evidence; a vendor decoder/export is required for "
                           "proprietary data."));
    }
}

GenericMigrationExtractionResult _readOrRefuse(
    const QString &format, const QString &sourcePath, const std::function<GenericMigrationExtractionResult()> &read)
{
    // Runs one reader and turns its failure into a refused result, so that one bad file does not
    // end the work on the others. Undecodable contents and a parser that gave up get different
    // warnings.
    try {
        return read();
    } catch (const MigrationFormatError &error) {
        qCDebug(lcMigrationReaders) << "extractGenericMigrationFile:" << sourcePath << error.what();
        return _unsupported(format, QStringLiteral("The file could not be decoded safely: ") + error.message());
    } catch (const std::exception &error) {
        // The run was asked to stop: that is no fault of the file.
        if (migrationStopRaised())
            throw;
        qCDebug(lcMigrationReaders) << "extractGenericMigrationFile:" << sourcePath << error.what();
        return _unsupported(
            format, QStringLiteral("Format parser could not read this file: ") + QString::fromUtf8(error.what()));
    }
}

namespace {

GenericMigrationExtractionResult readGenericFile(QByteArrayView bytes, const QString &sourceName,
    const QString &sourcePath, MigrationBuildBudget limits, bool deferRecords)
{
    // The path gives the sniffer its extension; the source name plays no part in the format. The
    // sniffing stands outside the guarded call below, which needs the label for its refusal.
    const QString format = sniffMigrationFormat(bytes, sourcePath);
    return _readOrRefuse(format, sourcePath, [&]() -> GenericMigrationExtractionResult {
        // The JSON reader takes UTF-8 bytes, while the readers of lines, XML and text take a
        // decoded string, hence the two ways of decoding.
        if (format == QLatin1String("JSON"))
            return _extractJson(sourcePath, jsonUtf8OrThrow(bytes), limits);
        if (format == QLatin1String("JSON Lines"))
            return _extractJsonLines(sourcePath, decodeStrictOrThrow(bytes), limits);
        if (format == QLatin1String("XML")) {
            // Only a source whose name contains "tally" is turned away here. The same file under
            // another source is read as generic XML.
            if (sourceName.toLower().contains(QLatin1String("tally")) && _looksLikeTallyXml(bytes))
                return _unsupported(
                    QStringLiteral("Tally XML"), QStringLiteral("Use the dedicated Tally XML parser for this file."));
            return _extractXml(sourcePath, decodeStrictOrThrow(bytes), limits);
        }
        if (format == QLatin1String("XLSX"))
            return _extractXlsx(sourcePath, bytes, limits, deferRecords);
        if (format == QLatin1String("ZIP archive"))
            return _extractZipArchive(sourcePath, bytes, sourceName, limits);
        if (format == QLatin1String("OLE compound document"))
            return _extractOleOrPreserve(sourcePath, bytes, limits, deferRecords);
        if (format == QLatin1String("Text"))
            return _extractPlainText(sourcePath, decodeStrictOrThrow(bytes), limits);
        // Reached by labels without a reader in this dispatch: SQLite, PDF, DBF, delimited text,
        // empty text and unknown binaries.
        return _unsupported(format,
            QStringLiteral("This file format was identified but has no safe structured reader "
                           "yet. The source file was left unchanged."));
    });
}

} // namespace

GenericMigrationExtractionResult extractGenericMigrationFile(
    QByteArrayView bytes, const QString &sourceName, const QString &sourcePath, MigrationBuildBudget limits)
{
    // The records are complete in the result, built within the caller's limits.
    return readGenericFile(bytes, sourceName, sourcePath, limits, false);
}

GenericMigrationExtractionResult extractGenericMigrationFileForStaging(
    QByteArrayView bytes, const QString &sourceName, const QString &sourcePath)
{
    // Uses the default limits and asks for deferred records. Only the two workbook readers take
    // that request, so a caller has to be ready for finished records from every other format.
    return readGenericFile(bytes, sourceName, sourcePath, {}, true);
}

} // namespace tarvello
