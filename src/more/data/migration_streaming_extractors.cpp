// The streaming JSON Lines and XML element readers, and the header names of the delimited one.
#include "more/data/migration_streaming_extractors.h"

#include "libs/office_formats/office_xml.h"
#include "more/data/migration_reader_errors.h"
#include "more/data/migration_streaming_support.h"

#include <QtCore/QHash>
#include <QtCore/QRegularExpression>
#include <QtCore/QXmlStreamReader>

#include <nlohmann/json.hpp>

namespace tarvello {

namespace {

constexpr qint64 kJsonLinesChunkSize = 500;
// Compared with QString::size(), so the limit counts UTF-16 units, not bytes.
constexpr qsizetype kJsonLineLimit = 4194304;
constexpr qint64 kXmlChunkSize = 250;
constexpr int kXmlMaxDepth = 128;
constexpr qint64 kXmlRecordSizeLimit = 8388608;

// The insertion-ordered storage of a JSON object. Appending to it directly skips the ordered
// map's linear key search; callers only append keys they know to be new.
JsonMap::object_t::Container &objectStorage(JsonMap &object)
{
    // The ordered map derives from its container, so this is a plain upcast without a copy. The
    // reference is valid only while the object lives and keeps its type.
    return static_cast<JsonMap::object_t::Container &>(object.get_ref<JsonMap::object_t &>());
}

bool isBlank(const QString &text)
{
    for (const QChar c : text) {
        if (!c.isSpace())
            return false;
    }
    return true;
}

} // namespace

void detail::_checkChunkSize(int chunkSize)
{
    // Both ends are allowed: 1 and 5000 pass, 0 and 5001 throw.
    if (chunkSize < 1 || chunkSize > 5000)
        throw MigrationArgumentError(
            QStringLiteral("chunkSize"), QString::number(chunkSize), QStringLiteral("Use 1..5000."));
}

namespace {

QString _headerName(const QString &cell, int position, QHash<QString, int> &counts)
{
    // Names are compared after trimming and with case, so "A" and " A " clash while "a" and "A" do
    // not. An empty third cell becomes "column_3", which is then counted like any other name.
    QString name = cell.trimmed();
    if (name.isEmpty())
        name = QStringLiteral("column_") + QString::number(position + 1);
    // counts holds, for each name given out, the last number tried for it. For the cells A, A_2, A
    // the second A reaches 2, finds A_2 taken, moves on to 3 and returns A_3.
    int &count = counts[name];
    ++count;
    if (count == 1)
        return name;
    // A generated name may itself be taken (A, A, A_2): keep counting until it is free.
    for (;;) {
        const QString candidate = name + QLatin1Char('_') + QString::number(count);
        int &candidateCount = counts[candidate];
        // Looking up a free candidate inserts it, which may move the hash's entries, so count must
        // not be used once this branch is taken. Storing 1 reserves the candidate against a later
        // cell of the same name.
        if (candidateCount == 0) {
            candidateCount = 1;
            return candidate;
        }
        ++count;
    }
}

} // namespace

QStringList detail::_uniqueHeaders(const QStringList &cells)
{
    QHash<QString, int> counts;
    QStringList names;
    names.reserve(cells.size());
    for (int i = 0; i < cells.size(); ++i)
        names << _headerName(cells.at(i), i, counts);
    return names;
}

// ---- JSON Lines ------------------------------------------------------------------------------

MigrationStreamingResult extractJsonLinesFile(const MigrationPersistChunk &persistChunk, const QString &relativePath,
    const QString &filePath, qint64 startRecordOffset)
{
    detail::_checkChunkSize(int(kJsonLinesChunkSize));
    Utf8FileReader reader(filePath);
    MigrationChunkBuffer chunk(persistChunk, startRecordOffset);
    MigrationWarningList warnings;
    bool partial = false;
    qint64 linesRead = 0;
    QString line;
    const JsonMap sourcePath = utf8(relativePath);

    // Ends the line gathered so far. It runs once for each line feed and once more for an
    // unterminated last line, so linesRead is the physical line number, blank and invalid lines
    // included.
    const auto finishLine = [&]() {
        const qint64 n = ++linesRead;
        const QString text = std::move(line);
        line = QString();
        if (n <= startRecordOffset)
            return;
        // Set ahead of every flush below, so a chunk flushed at this line already carries an
        // offset that counts it.
        chunk.setNextRecordOffset(n);
        if (isBlank(text)) {
            chunk.addSkipped();
            // Blank lines add no records, so a long run of them would never reach the record
            // threshold; this flush moves the offset forward anyway.
            if (chunk.skippedDelta() >= kJsonLinesChunkSize)
                chunk.flush();
            return;
        }
        std::optional<JsonMap> decoded = parseJsonBounded(text.toStdString());
        if (!decoded) {
            chunk.addSkipped();
            partial = true;
            warnings.add(
                QStringLiteral("Invalid JSON at source line ") + QString::number(n) + QStringLiteral(" was skipped."));
            return;
        }
        JsonMap value = decoded->is_object() ? std::move(*decoded) : JsonMap { { "value", std::move(*decoded) } };
        const QString number = QString::number(n);
        JsonMap raw = JsonMap::object();
        raw["source_path"] = sourcePath;
        raw["source_line_index"] = n;
        // This has to be a copy, since the same value is moved into normalized below.
        raw["value"] = value;
        JsonMap normalized = JsonMap::object();
        normalized["source_format"] = "jsonl";
        normalized["values"] = std::move(value);
        normalized["mapping_confidence"] = "unmapped";
        normalized["requires_schema_review"] = true;
        MigrationStagedRecord record = JsonMap::object();
        // The key comes from the line number alone, so reading an unchanged file again gives the
        // same keys.
        record["source_key"] = utf8(QStringLiteral("line:") + number);
        record["source_locator"] = utf8(QStringLiteral("jsonl-line:") + number);
        record["raw"] = std::move(raw);
        record["normalized"] = std::move(normalized);
        chunk.addRecord(QStringLiteral("jsonl_rows"), std::move(record));
        if (chunk.pendingRecords() >= kJsonLinesChunkSize)
            chunk.flush();
    };

    const auto appendToLine = [&](const QChar *from, qsizetype count) {
        for (qsizetype k = 0; k < count; ++k) {
            // Dropping each CR makes CRLF files read like LF files, even when a piece ends between
            // the two characters.
            if (from[k] != QLatin1Char('\r'))
                line.append(from[k]);
        }
        // Checked after every append, so a line without an end cannot grow through the whole file.
        // Exactly 4194304 characters still pass. linesRead + 1 names the line because finishLine
        // has not counted it yet.
        if (line.size() > kJsonLineLimit)
            throw MigrationFormatError(QStringLiteral("JSONL source line ") + QString::number(linesRead + 1)
                + QStringLiteral(" exceeds the safety limit (4194304 characters)."));
    };

    QString piece;
    while (reader.next(piece)) {
        qsizetype from = 0;
        for (;;) {
            const qsizetype lf = piece.indexOf(QLatin1Char('\n'), from);
            if (lf < 0) {
                // The tail stays in line until a later piece brings its line feed: the pieces
                // "a\nb" and "c\n" give the lines "a" and "bc".
                appendToLine(piece.constData() + from, piece.size() - from);
                break;
            }
            appendToLine(piece.constData() + from, lf - from);
            finishLine();
            from = lf + 1;
        }
    }
    // A last line without a line feed still counts, while a file that ends in one gains no extra
    // empty line.
    if (!line.isEmpty())
        finishLine();
    chunk.flush();
    return MigrationStreamingResult { chunk.recordsFound(), chunk.recordsSkipped(), chunk.nextRecordOffset(), partial,
        warnings.list() };
}

// ---- XML elements ----------------------------------------------------------------------------

QStringList migrationXmlRecordElementNames(const QString &sourceName)
{
    if (sourceName.contains(QLatin1String("tally"), Qt::CaseInsensitive))
        return { QStringLiteral("VOUCHER"), QStringLiteral("LEDGER"), QStringLiteral("STOCKITEM"),
            QStringLiteral("GROUP"), QStringLiteral("COSTCATEGORY"), QStringLiteral("COSTCENTRE"),
            QStringLiteral("UNIT"), QStringLiteral("COMPANY"), QStringLiteral("BATCHALLOCATIONS.LIST") };
    // The letter case here is free, because extractXmlRecordElements lowercases both these names
    // and the element names before comparing.
    return { QStringLiteral("row"), QStringLiteral("record"), QStringLiteral("item"), QStringLiteral("product"),
        QStringLiteral("party"), QStringLiteral("ledger"), QStringLiteral("stockitem"), QStringLiteral("voucher"),
        QStringLiteral("invoice"), QStringLiteral("company"), QStringLiteral("itemmaster"),
        QStringLiteral("partyrecord"), QStringLiteral("customer"), QStringLiteral("supplier"),
        QStringLiteral("purchase"), QStringLiteral("sales"), QStringLiteral("transaction"), QStringLiteral("bill"),
        QStringLiteral("batch"), QStringLiteral("openingstock") };
}

QString migrationXmlRecordType(const QString &elementName)
{
    // A whole run of other characters becomes one underscore, so "BATCHALLOCATIONS.LIST" gives
    // "xml_batchallocations_list". Different element names can therefore share a type, as "a-b"
    // and "a.b" do.
    static const QRegularExpression others(QStringLiteral("[^a-z0-9]+"));
    return QStringLiteral("xml_") + elementName.toLower().replace(others, QStringLiteral("_"));
}

namespace {

// The UTF-16 length of UTF-8 text.
qint64 utf16Length(const std::string &text)
{
    qint64 length = 0;
    for (const char ch : text) {
        const auto b = static_cast<unsigned char>(ch);
        // Continuation bytes (10xxxxxx) add nothing, and a four-byte character counts as 2, its
        // surrogate pair. "é" has two bytes and adds 1.
        if ((b & 0xC0) != 0x80)
            length += b >= 0xF0 ? 2 : 1;
    }
    return length;
}

qint64 jsonTextLength(const JsonMap &value)
{
    // The length is that of compact JSON, with quotes and braces: an empty map counts 2. Invalid
    // UTF-8 is replaced, because the default handler would throw.
    return utf16Length(value.dump(-1, ' ', false, JsonMap::error_handler_t::replace));
}

// One open element of the streaming XML reader.
struct _XmlFrame
{
    QString name;
    JsonMap attributes = JsonMap::object();
    // Kept in order of first appearance. Entries are only appended, so the positions in childIndex
    // stay valid.
    std::vector<std::pair<std::string, JsonMap>> children;
    QHash<QString, std::size_t> childIndex; // child name -> position in `children`
    QString text;
    // A running estimate in UTF-16 units, made of attributes, text and child values. It is for the
    // limit only and is not the exact length of the finished value.
    qint64 size = 0;
    // Never cleared once set; from then on the frame takes no more text or children, which bounds
    // the memory it holds.
    bool oversized = false;

    void addSize(qint64 characters)
    {
        size += characters;
        if (size > kXmlRecordSizeLimit)
            oversized = true;
    }

    void addChild(const QString &childName, JsonMap value)
    {
        // Charged before storing, so the child that crosses the limit is itself dropped.
        addSize(childName.size() + jsonTextLength(value));
        if (oversized)
            return;
        const auto found = childIndex.constFind(childName);
        if (found == childIndex.cend()) {
            childIndex.insert(childName, children.size());
            children.emplace_back(childName.toStdString(), std::move(value));
            return;
        }
        // An element's value is text or a map, never a list, so a held list is one made here.
        JsonMap &held = children[*found].second;
        // The second child of a name turns the held value into a list. Three <a> elements with 1,
        // 2 and 3 go from "1" to ["1","2"] to ["1","2","3"].
        if (!held.is_array()) {
            JsonMap list = JsonMap::array();
            list.push_back(std::move(held));
            held = std::move(list);
        }
        held.push_back(std::move(value));
    }

    JsonMap asValue() const
    {
        const QString trimmed = text.trimmed();
        // A plain element becomes a string: <a>x</a> gives "x" and <a/> gives "". With an
        // attribute, <a id="1">x</a> gives {"@attributes": {"id": "1"}, "#text": "x"}.
        if (attributes.empty() && children.empty())
            return trimmed.toStdString();
        JsonMap value = JsonMap::object();
        auto &storage = static_cast<JsonMap::object_t::Container &>(value.get_ref<JsonMap::object_t &>());
        if (!attributes.empty())
            storage.emplace_back("@attributes", attributes);
        // Child names are XML names, so they are distinct and never "@attributes" or "#text".
        for (const auto &child : children)
            storage.emplace_back(child.first, child.second);
        if (!trimmed.isEmpty())
            storage.emplace_back("#text", trimmed.toStdString());
        return value;
    }
};

} // namespace

MigrationStreamingResult extractXmlRecordElements(const MigrationPersistChunk &persistChunk,
    const QStringList &recordElementNames, const QString &relativePath, const QString &filePath,
    qint64 startRecordOffset)
{
    detail::_checkChunkSize(int(kXmlChunkSize));
    QSet<QString> lookup;
    for (const QString &name : recordElementNames)
        lookup.insert(name.toLower());

    Utf8FileReader reader(filePath);
    MigrationChunkBuffer chunk(persistChunk, startRecordOffset);
    MigrationWarningList warnings;
    bool partial = false;
    std::vector<_XmlFrame> frames;
    qint64 recordCounter = 0;
    const JsonMap sourcePath = utf8(relativePath);

    // Runs when an element closes. A record element is staged on its own and returns before
    // addChild, so a record nested in another does not appear in the outer one's value; other
    // elements fold into their parent.
    const auto completeFrame = [&](_XmlFrame frame) {
        if (lookup.contains(frame.name.toLower())) {
            // Numbers start at 0 and follow closing order, so an inner record comes before the one
            // around it. Counting ahead of the offset test keeps them the same on a resumed run:
            // with an offset of 250, element 250 is handled next.
            const qint64 n = recordCounter++;
            if (n < startRecordOffset)
                return;
            chunk.setNextRecordOffset(n + 1);
            if (frame.oversized) {
                chunk.addSkipped();
                partial = true;
                warnings.add(QStringLiteral("XML record ") + QString::number(n + 1)
                    + QStringLiteral(" exceeded the per-record safety limit and was skipped."));
                if (chunk.skippedDelta() >= kXmlChunkSize)
                    chunk.flush();
                return;
            }
            const std::string name = frame.name.toStdString();
            const std::string number = std::to_string(n);
            JsonMap value = frame.asValue();
            JsonMap raw = JsonMap::object();
            raw["source_path"] = sourcePath;
            raw["source_element"] = name;
            raw["source_element_index"] = n;
            raw["attributes"] = frame.attributes;
            raw["value"] = value;
            JsonMap normalized = JsonMap::object();
            normalized["source_format"] = "xml";
            normalized["source_element"] = name;
            normalized["values"] = std::move(value);
            normalized["mapping_confidence"] = "unmapped";
            normalized["requires_schema_review"] = true;
            MigrationStagedRecord record = JsonMap::object();
            record["source_key"] = "element:" + name + ":" + number;
            record["source_locator"] = "xml-element:" + name + ":" + number;
            record["raw"] = std::move(raw);
            record["normalized"] = std::move(normalized);
            chunk.addRecord(migrationXmlRecordType(frame.name), std::move(record));
            if (chunk.pendingRecords() >= kXmlChunkSize)
                chunk.flush();
            return;
        }
        // The outermost element has no parent, so unless it is a record its value is dropped here.
        if (!frames.empty())
            frames.back().addChild(frame.name, frame.asValue());
    };

    QXmlStreamReader xml;
    prepareOfficeXmlReader(xml);
    OfficeXmlAttributeFilter attributeFilter;
    QString piece;
    bool more = true;
    for (;;) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        if (token == QXmlStreamReader::Invalid) {
            // The parser reports this error whenever its data runs out, the first call included,
            // and can continue after addData. Only when the reader has no more pieces is it the
            // real end; other errors throw.
            if (xml.error() == QXmlStreamReader::PrematureEndOfDocumentError) {
                if (more && (more = reader.next(piece))) {
                    xml.addData(attributeFilter.filter(piece));
                    continue;
                }
                break;
            }
            throw MigrationFormatError(QStringLiteral("The XML could not be read: ") + xml.errorString());
        }
        if (token == QXmlStreamReader::EndDocument)
            break;
        switch (token) {
        case QXmlStreamReader::DTD:
            refuseXmlEntityDeclarations(xml);
            break;
        case QXmlStreamReader::StartElement: {
            // frames.size() is the number of elements already open, so 128 levels pass and the
            // 129th throws.
            if (frames.size() >= std::size_t(kXmlMaxDepth)) {
                partial = true;
                throw MigrationFormatError(QStringLiteral("XML nesting exceeds the safe depth (128)."));
            }
            _XmlFrame frame;
            // The name keeps its prefix, so <x:row> does not match a record name of "row".
            frame.name = xml.qualifiedName().toString();
            const QXmlStreamAttributes attributes = xml.attributes();
            // The parser refuses a repeated attribute name, so the names are distinct and go
            // straight into the map's storage (its own insert searches every key held).
            auto &attributeStorage = objectStorage(frame.attributes);
            attributeStorage.reserve(std::size_t(attributes.size()));
            for (const QXmlStreamAttribute &attribute : attributes)
                attributeStorage.emplace_back(
                    attribute.qualifiedName().toString().toStdString(), attribute.value().toString().toStdString());
            const qint64 attributeLength = jsonTextLength(frame.attributes);
            frame.size = attributeLength;
            if (frame.size > kXmlRecordSizeLimit)
                frame.oversized = true;
            // Charged to the parent on opening, so many attribute-heavy children count before
            // their values are added.
            if (!frames.empty())
                frames.back().addSize(attributeLength);
            frames.push_back(std::move(frame));
            break;
        }
        case QXmlStreamReader::Characters:
            if (!frames.empty()) {
                _XmlFrame &frame = frames.back();
                const QStringView text = xml.text();
                // Text may arrive in several tokens, so it is appended. Whitespace between
                // elements counts towards the size, although asValue trims the ends.
                frame.addSize(text.size());
                if (!frame.oversized)
                    frame.text.append(text);
            }
            break;
        case QXmlStreamReader::EndElement:
            if (!frames.empty()) {
                // The frame must leave the stack before completeFrame runs, which takes
                // frames.back() to be the parent.
                _XmlFrame frame = std::move(frames.back());
                frames.pop_back();
                completeFrame(std::move(frame));
            }
            break;
        default:
            break;
        }
    }
    // Reached with open frames only when the input ended early. Their content is discarded, and an
    // unfinished record has not moved the offset forward.
    if (!frames.empty()) {
        partial = true;
        warnings.add(QStringLiteral("XML ended before all elements were closed."));
        frames.clear();
    }
    if (attributeFilter.capped()) {
        partial = true;
        warnings.add(officeXmlAttributeLimitWarning());
    }
    // Hands over the last records, too few to have reached the threshold.
    chunk.flush();
    return MigrationStreamingResult { chunk.recordsFound(), chunk.recordsSkipped(), chunk.nextRecordOffset(), partial,
        warnings.list() };
}

} // namespace tarvello
