// The streaming reader of a file whose top-level value is one JSON array: a character scanner
// finds the element boundaries, and each element is decoded on its own.
#include "more/data/migration_json_array_streaming.h"

#include "more/data/migration_reader_errors.h"
#include "more/data/migration_streaming_support.h"

#include <nlohmann/json.hpp>

namespace tarvello {

namespace {

// A chunk is handed over at whichever limit comes first: 200 pending records, 200 invalid
// elements, or 8388608 characters of element text. The character limit is tested after an element
// is added, so a chunk can reach 8388607 + 4194304 characters.
constexpr qint64 kChunkRecords = 200;
constexpr qint64 kChunkCharacters = 8388608;
constexpr qint64 kChunkInvalid = 200;
// Counted in UTF-16 units of the raw element, inner and trailing white space included; an element
// of exactly this size still passes.
constexpr qsizetype kElementLimit = 4194304;

bool isWhiteSpace(QChar c)
{
    // QChar::isSpace() does not cover U+FEFF, so a byte order mark before the opening bracket
    // would otherwise be refused as content.
    return c.isSpace() || c == QChar(0xFEFF);
}

} // namespace

// Elements are numbered from 1, and startRecordOffset is the number of the last one already
// handled. A resumed run still scans from the start of the file, because only counting finds the
// place to continue.
MigrationStreamingResult extractJsonArrayFile(const MigrationPersistChunk &persistChunk, const QString &relativePath,
    const QString &filePath, qint64 startRecordOffset)
{
    if (startRecordOffset < 0)
        throw MigrationArgumentError(QStringLiteral("startRecordOffset"), QString::number(startRecordOffset),
            QStringLiteral("The offset cannot be negative."));
    Utf8FileReader reader(filePath);

    // A failed hand-over is not retried when the error is passed on.
    bool handOverFailed = false;
    const MigrationPersistChunk guardedPersist
        = [&](const MigrationRecordGroups &chunk, qint64 offset, qint64 found, qint64 skipped) {
              try {
                  persistChunk(chunk, offset, found, skipped);
              } catch (...) {
                  // Tells the outer handler that the exception came from the receiver and not from
                  // the scan.
                  handOverFailed = true;
                  throw;
              }
          };
    MigrationChunkBuffer chunk(guardedPersist, startRecordOffset);
    MigrationWarningList warnings;
    bool partial = false;
    bool started = false;
    bool ended = false;
    bool inString = false;
    bool escapePending = false;
    bool elementStarted = false;
    bool commaSeen = false;
    QString nesting; // '{' and '[' open inside the current element
    QString element;
    qint64 elementsCompleted = 0;
    qint64 chunkCharacters = 0;
    const JsonMap sourcePath = relativePath.toStdString();

    const auto fail = [](const char *message) { throw MigrationFormatError(QString::fromLatin1(message)); };

    const auto flushChunk = [&]() {
        chunk.flush();
        chunkCharacters = 0;
    };

    const auto finishElement = [&]() {
        // Counted before any element is passed over or found invalid, so an element keeps its
        // number, and with it its source_key, in every run.
        const qint64 n = ++elementsCompleted;
        chunk.setNextRecordOffset(n);
        const QString text = element.trimmed();
        element.clear();
        elementStarted = false;
        commaSeen = false;
        // With an offset of 200, elements 1 to 200 are only delimited and counted; element 201 is
        // the first to be decoded.
        if (n <= startRecordOffset)
            return;
        std::optional<JsonMap> decoded = parseJsonBounded(text.toStdString());
        if (!decoded) {
            chunk.addSkipped();
            partial = true;
            warnings.add(
                QStringLiteral("Invalid JSON array element ") + QString::number(n) + QStringLiteral(" was skipped."));
            // Invalid elements add nothing to pendingRecords or chunkCharacters, so a long run of
            // them needs its own trigger.
            if (chunk.skippedDelta() >= kChunkInvalid)
                flushChunk();
            return;
        }
        const QString number = QString::number(n);
        JsonMap raw = JsonMap::object();
        raw["source_path"] = sourcePath;
        raw["source_array_index"] = n;
        // Must stay a copy: the same value is moved into "normalized" below.
        raw["value"] = *decoded;
        JsonMap normalized = JsonMap::object();
        normalized["source_format"] = "json-array";
        normalized["values"] = std::move(*decoded);
        normalized["mapping_confidence"] = "unmapped";
        normalized["requires_schema_review"] = true;
        MigrationStagedRecord record = JsonMap::object();
        record["source_key"] = "array:" + number.toStdString();
        record["source_locator"] = "json-array:index:" + number.toStdString();
        record["raw"] = std::move(raw);
        record["normalized"] = std::move(normalized);
        chunk.addRecord(QStringLiteral("json_array_rows"), std::move(record));
        chunkCharacters += text.size();
        if (chunk.pendingRecords() >= kChunkRecords || chunkCharacters >= kChunkCharacters)
            flushChunk();
    };

    const auto consumeRune = [&](QChar c) {
        if (!started) {
            if (isWhiteSpace(c))
                return;
            if (c != QLatin1Char('['))
                fail("Large JSON streaming currently requires a top-level array.");
            started = true;
            return;
        }
        if (ended) {
            if (!isWhiteSpace(c))
                fail("Unexpected content after the JSON array.");
            return;
        }
        // Inside a string, brackets and commas are plain text. An escape covers just the next
        // character, so in \\" the second backslash is used up and the quote closes the string.
        if (inString) {
            element.append(c);
            if (escapePending)
                escapePending = false;
            else if (c == QLatin1Char('\\'))
                escapePending = true;
            else if (c == QLatin1Char('"'))
                inString = false;
        } else if (c == QLatin1Char('"')) {
            elementStarted = true;
            element.append(c);
            inString = true;
        } else if (c == QLatin1Char('{') || c == QLatin1Char('[')) {
            elementStarted = true;
            nesting.append(c);
            // A closing bracket with nothing nested is not taken here; it falls through to the
            // last branch and ends the array.
            element.append(c);
        } else if (c == QLatin1Char('}') || (c == QLatin1Char(']') && !nesting.isEmpty())) {
            if (nesting.isEmpty())
                fail("Unexpected closing delimiter in JSON array.");
            const QChar open = nesting.back();
            nesting.chop(1);
            // Both sides are true for braces and false for brackets; "[" closed by "}" gives false
            // against true and fails.
            if ((open == QLatin1Char('{')) != (c == QLatin1Char('}')))
                fail("Mismatched nested JSON delimiters.");
            element.append(c);
        } else if (!nesting.isEmpty() || (c != QLatin1Char(',') && c != QLatin1Char(']'))) {
            if (elementStarted) {
                element.append(c);
            } else if (!isWhiteSpace(c)) {
                elementStarted = true;
                element.append(c);
            }
        } else {
            // Without a started element, "[]" is accepted as an empty array, while "[,", "[1,,2]"
            // and "[1,]" fail.
            if (elementStarted)
                finishElement();
            else if (c == QLatin1Char(',') || elementsCompleted > 0)
                fail("Empty JSON array element.");
            if (c == QLatin1Char(']'))
                ended = true;
            else
                commaSeen = true;
        }
        if (element.size() > kElementLimit)
            fail("JSON array element exceeds the safe limit (4194304 characters).");
    };

    try {
        QString piece;
        // The scan state lives outside this loop, so a string, escape or element may span two
        // pieces.
        while (reader.next(piece)) {
            for (const QChar c : std::as_const(piece))
                consumeRune(c);
        }
        // An empty or blank file also ends up here, as started is still false.
        if (!started || !ended || inString || !nesting.isEmpty())
            fail("JSON array ended before it was complete.");
        flushChunk();
    } catch (...) {
        // Elements completed before a format or read error are still handed over, then the error
        // goes on to the caller.
        if (!handOverFailed)
            flushChunk();
        throw;
    }
    return MigrationStreamingResult { chunk.recordsFound(), chunk.recordsSkipped(), chunk.nextRecordOffset(), partial,
        warnings.list() };
}

} // namespace tarvello
