// Stage 2's file handlers: streamed hand-over, record preparation and evidence.
#include "more/data/migration_extraction_handlers.h"

#include "core/platform/windows_path.h"
#include "more/data/migration_binary_text_evidence.h"
#include "more/data/migration_csv_extractor.h"
#include "more/data/migration_dbf_extractor.h"
#include "more/data/migration_delimited_rows.h"
#include "more/data/migration_json_array_streaming.h"
#include "more/data/migration_raw_artifact_store.h"
#include "more/data/migration_sqlite_extractor.h"
#include "more/data/migration_staging_store.h"
#include "more/data/migration_stop_point.h"
#include "more/data/migration_streaming_extractors.h"
#include "more/data/migration_text_encoding.h"
#include "more/data/migration_thread_share.h"

#include <QtCore/QRegularExpression>
#include <QtCore/QSet>

#include <nlohmann/json.hpp>

#include <cmath>

namespace tarvello::migration_stage2 {

namespace {

// Moves one source file into the staging store, either as rows or as preserved bytes with evidence
// about them. A format with a streaming reader is read in chunks; each chunk passes the gate and
// is then stored together with the offset at which a later run can go on. Delimited rows may also
// get register columns, which are prepared like in-memory CSV records. The set of document keys
// already seen is shared by all chunks of a file and has to be reloaded before a resumed file
// hands over its first chunk. Opaque files are copied first, because their evidence records need
// the path and hash of the copy.
const QStringList kDelimiterCandidates
    = { QStringLiteral(","), QStringLiteral(";"), QStringLiteral("|"), QStringLiteral("\t") };

// A missing number becomes an explicit null, so the prepared records have the key in either case.
JsonMap numberOrNull(const std::optional<double> &value)
{
    return value ? JsonMap(*value) : JsonMap(nullptr);
}

// The value under `key` of an object; null for anything else.
const JsonMap &member(const JsonMap &object, const char *key)
{
    // Static, so the returned reference stays valid when nothing is found. Otherwise the reference
    // points into `object` and must not outlive it. Calls can be nested, because a null passed in
    // simply gives null again.
    static const JsonMap null;
    if (!object.is_object())
        return null;
    const auto found = object.find(key);
    return found == object.end() ? null : *found;
}

// Numbers and booleans use their JSON text: 1042 gives "1042", 1042.0 gives "1042.0" and true
// gives "true". Arrays and objects give no key.
std::optional<QString> keyText(const JsonMap &value)
{
    if (value.is_null())
        return std::nullopt;
    if (value.is_string())
        return fromStdString(value.get<std::string>());
    if (value.is_number_integer() || value.is_number_unsigned())
        return QString::fromStdString(value.dump());
    if (value.is_number_float() || value.is_boolean())
        return QString::fromStdString(value.dump());
    return std::nullopt;
}

} // namespace

// Picks the candidate that occurs equally often in each of the first lines, at most six that are
// not blank. It looks only at the first kDelimiterGuessBytes of `head`.
QString _guessDelimitedDelimiter(QByteArrayView head, const QString &extensionLower)
{
    // The extension decides here without a look at the content.
    if (extensionLower == QLatin1String(".tsv"))
        return QStringLiteral("\t");
    const QString text = QString::fromUtf8(head.first(qMin<qsizetype>(head.size(), kDelimiterGuessBytes)));
    static const QRegularExpression breaks(QStringLiteral("\r\n|\n|\r"));
    QStringList lines;
    for (const QString &line : text.split(breaks)) {
        if (line.trimmed().isEmpty())
            continue;
        // The line is kept untrimmed, because tabs at its ends are delimiters and have to be
        // counted.
        lines << line;
        if (lines.size() == 6)
            break;
    }
    // A single line cannot show that a count repeats, so the comma is assumed.
    if (lines.size() < 2)
        return QStringLiteral(",");
    QString best;
    qsizetype bestCount = 0;
    for (const QString &candidate : kDelimiterCandidates) {
        const qsizetype first = lines.first().count(candidate);
        if (first < 1)
            continue;
        const bool same = std::all_of(
            lines.cbegin(), lines.cend(), [&](const QString &line) { return line.count(candidate) == first; });
        // Lines that each hold two semicolons and one comma give the semicolon. On equal counts
        // the earlier candidate stays, because the comparison is strict, so the order of
        // kDelimiterCandidates matters.
        if (same && first > bestCount) {
            best = candidate;
            bestCount = first;
        }
    }
    return best.isEmpty() ? QStringLiteral(",") : best;
}

// Gives a finite number or nothing. Booleans, arrays, objects and null are not converted.
std::optional<double> _number(const JsonMap &value)
{
    if (value.is_number()) {
        const double real = value.get<double>();
        return std::isfinite(real) ? std::optional<double>(real) : std::nullopt;
    }
    if (!value.is_string())
        return std::nullopt;
    QString text = fromStdString(value.get<std::string>()).trimmed();
    // Grouping commas are dropped wherever they stand, so Indian grouping works too:
    // "₹1,25,000.50" becomes "125000.50".
    text.remove(u',');
    text.remove(QChar(0x20B9));
    static const QRegularExpression decimal(QStringLiteral("^[+-]?(\\d+(\\.\\d*)?|\\.\\d+)([eE][+-]?\\d+)?$"));
    if (!decimal.match(text).hasMatch())
        return std::nullopt;
    bool ok = false;
    const double real = text.toDouble(&ok);
    // A text such as "1e999" fits the pattern but is too large for a double, so it gives nothing.
    return ok && std::isfinite(real) ? std::optional<double>(real) : std::nullopt;
}

// Names in the table get a fixed singular type. Other names are only rewritten from camel case to
// underscores and keep their plural.
QString _canonicalTallyRecordType(const QString &groupName)
{
    static const QHash<QString, QString> known = {
        { QStringLiteral("items"), QStringLiteral("item") },
        { QStringLiteral("parties"), QStringLiteral("party") },
        { QStringLiteral("purchases"), QStringLiteral("purchase_document") },
        { QStringLiteral("purchasesItems"), QStringLiteral("purchase_line") },
        { QStringLiteral("sales"), QStringLiteral("sales_document") },
        { QStringLiteral("salesItems"), QStringLiteral("sales_line") },
        { QStringLiteral("stockMovements"), QStringLiteral("stock_movement") },
        { QStringLiteral("taxRecords"), QStringLiteral("tax_record") },
    };
    const auto found = known.constFind(groupName);
    if (found != known.cend())
        return *found;
    // "openingBalances" becomes "opening_balances". A capital at the start also gets an
    // underscore, so "Ledger" becomes "_ledger". Only the letters A to Z are changed.
    QString type;
    for (const QChar c : groupName) {
        if (c >= u'A' && c <= u'Z')
            type += u'_' + c.toLower();
        else
            type += c;
    }
    return type;
}

// Lifts four amounts from the normalized part to the top level of each record, replacing what
// stood there. The result has the same number and order of records, and the input is left as it
// was. Records must be JSON objects, since setting a key on an array or a plain value throws.
MigrationRecordList _prepareTallyRecords(const MigrationRecordList &records)
{
    MigrationRecordList prepared;
    prepared.reserve(records.size());
    for (const JsonMap &record : records) {
        JsonMap copy = record;
        const JsonMap &normalized = member(record, staged_keys::normalized);
        for (const char *key :
            { staged_keys::grossAmount, staged_keys::discountAmount, staged_keys::amountPaid, staged_keys::reridarDue })
            copy[key] = numberOrNull(_number(member(normalized, key)));
        prepared.push_back(std::move(copy));
    }
    return prepared;
}

// Gives exactly one record for each input record, in the same order; StreamedRegisterColumns
// relies on this to match them to rows. `seenDocumentKeys` is read and extended, so the caller
// passes the same set for all chunks of a file.
MigrationRecordList _prepareCsvRecords(const MigrationRecordList &records, QSet<QString> &seenDocumentKeys)
{
    MigrationRecordList prepared;
    prepared.reserve(records.size());
    for (const JsonMap &record : records) {
        migrationYieldPoint();
        // True at 1023, 2047 and so on, so the stop point is reached once in 1024 records. Shorter
        // lists do not reach it.
        if ((prepared.size() & 1023) == 1023)
            migrationStopPoint();
        const JsonMap &found = member(record, staged_keys::normalized);
        // A missing or malformed normalized part is replaced by an empty object, so the lookups
        // below give null and the copy always carries an object.
        const JsonMap normalized = found.is_object() ? found : JsonMap::object();
        std::optional<QString> documentKey = keyText(member(record, staged_keys::sourceDocumentKey));
        // The record's own key goes first; the invoice number stands in only when that gives none.
        if (!documentKey)
            documentKey = keyText(member(normalized, "source_invoice_number"));

        JsonMap copy = record;
        copy[staged_keys::sourceDocumentKey] = documentKey ? toJson(*documentKey) : JsonMap(nullptr);

        // A stated amount wins, even when it is 0. Otherwise a rate of 12.5 and a quantity of 4
        // give 50, and if either is missing the gross amount is null.
        std::optional<double> gross = _number(member(normalized, "taxable_amount"));
        if (!gross) {
            const std::optional<double> rate = _number(member(normalized, "rate"));
            const std::optional<double> quantity = _number(member(normalized, "quantity"));
            if (rate && quantity)
                gross = *rate * *quantity;
        }
        copy[staged_keys::grossAmount] = numberOrNull(gross);
        copy[staged_keys::discountAmount] = numberOrNull(_number(member(normalized, "discount_amount")));
        // A tax amount already in the record is kept, even if it is null. The one from the
        // normalized part is copied as it stands, without conversion to a number.
        if (!record.is_object() || !record.contains(staged_keys::taxAmount))
            copy[staged_keys::taxAmount] = member(normalized, staged_keys::taxAmount);

        // Registers repeat a document's totals on each of its rows. Three rows of invoice 1042
        // that each say 500 keep it on the first and get null on the others, so a sum gives 500
        // and not 1500. A row without a document key counts as a document of its own.
        bool firstOfDocument = true;
        if (documentKey) {
            // The lookup has to come before the insertion, or each row would find its own key. The
            // key is marked at the first row whether or not that row has a total.
            firstOfDocument = !seenDocumentKeys.contains(*documentKey);
            seenDocumentKeys.insert(*documentKey);
        }
        std::optional<double> grandTotal;
        if (firstOfDocument) {
            // The first of these names that holds a readable number gives the total; one with
            // unreadable text is passed over.
            for (const char *key : { "grand_total", "invoice_total", "source_total" }) {
                grandTotal = _number(member(normalized, key));
                if (grandTotal)
                    break;
            }
        }
        copy[staged_keys::sourceGrandTotal] = numberOrNull(grandTotal);
        // The amounts paid and due belong to the whole document, so they follow the same first-row
        // rule as the total.
        copy[staged_keys::amountPaid]
            = firstOfDocument ? numberOrNull(_number(member(normalized, staged_keys::amountPaid))) : JsonMap(nullptr);
        copy[staged_keys::reridarDue]
            = firstOfDocument ? numberOrNull(_number(member(normalized, staged_keys::reridarDue))) : JsonMap(nullptr);
        copy[staged_keys::normalized] = normalized;
        prepared.push_back(std::move(copy));
    }
    return prepared;
}

// Makes one record for each distinct total found in a CSV file. These records only document what
// the source states; they are not rows to be summed.
MigrationRecordList csvSourceTotalObservations(
    const std::vector<MigrationCsvSourceTotalEvidence> &totals, const QString &relativePath)
{
    MigrationRecordList observations;
    QSet<QString> seen;
    const QString baseName = winpath::fileName(relativePath);
    for (const MigrationCsvSourceTotalEvidence &total : totals) {
        // The null characters keep the parts apart, so "ab" with "c" differs from "a" with "bc".
        // The locator is left out on purpose of the comparison: the same total met again elsewhere
        // is dropped, and the first locator is kept.
        const QString identity
            = total.sourceDocumentKey.value_or(QString()) + QChar(0) + total.label + QChar(0) + total.valueText;
        if (seen.contains(identity))
            continue;
        seen.insert(identity);
        const JsonMap documentKey = toJson(total.sourceDocumentKey);
        JsonMap record = JsonMap::object();
        record[staged_keys::sourceLocator]
            = toJson(QString(QStringLiteral("source-total:") + total.locator + u':' + total.label));
        // Uses the file name only; the full relative path is kept in the raw part below.
        record[staged_keys::sourceKey] = toJson(QString(baseName + u':' + total.locator + u':' + total.label));
        record[staged_keys::sourceDocumentKey] = documentKey;
        JsonMap raw = JsonMap::object();
        raw["source_path"] = toJson(relativePath);
        raw["source_total_label"] = toJson(total.label);
        raw["source_total_value"] = toJson(total.valueText);
        raw["source_locator"] = toJson(total.locator);
        record[staged_keys::raw] = std::move(raw);
        JsonMap normalized = JsonMap::object();
        // A total with a document key is linked evidence. One without gets the other type and is
        // flagged below as needing a document link.
        normalized["observation_type"]
            = total.sourceDocumentKey ? "document_linked_source_total_evidence" : "unlinked_source_total";
        normalized["source_total_label"] = toJson(total.label);
        normalized["source_total_value"] = toJson(total.valueText);
        normalized["source_document_key"] = documentKey;
        normalized["needs_document_link_review"] = !total.sourceDocumentKey.has_value();
        // Set for linked and unlinked totals alike, which marks both as staying out of sums.
        normalized["not_included_in_aggregates"] = true;
        record[staged_keys::normalized] = std::move(normalized);
        observations.push_back(std::move(record));
    }
    return observations;
}

// Chooses the message by extension alone, which must be lower case with its dot. It does not look
// at the content, so the caller has to know already that the file gave no usable rows.
QString _unsupportedReason(const QString &extensionLower, const QString &sourceName)
{
    const QString &e = extensionLower;
    if (e == QLatin1String(".vyb"))
        return QStringLiteral("Duruda .vyb bytes were preserved in migration staging, but this proprietary backup has "
                              "no verified decoder here; use the source app export or provide its documented format.");
    // The source name opens the sentence, so with "Tally" the text begins "Tally backup bytes were
    // preserved".
    if (e == QLatin1String(".900") || e == QLatin1String(".tbk") || e == QLatin1String(".bak"))
        return sourceName
            + QStringLiteral(" backup bytes were preserved in migration staging, but this proprietary/ambiguous "
                             "backup has no verified decoder here; export a supported register/XML file or provide "
                             "the vendor's documentation of the format.");
    if (e == QLatin1String(".viv"))
        return QStringLiteral("The .viv suffix is not a universal business-data format. Bytes were preserved; a "
                              "content-specific vendor decoder/export is needed to interpret them.");
    if (e == QLatin1String(".db") || e == QLatin1String(".sqlite") || e == QLatin1String(".sqlite3"))
        return QStringLiteral("SQLite was read-only, but no usable rows were staged; check file integrity, "
                              "encryption, and any WAL sidecar consistency.");
    if (e == QLatin1String(".dbf"))
        return QStringLiteral("DBF was recognized but its header/rows could not be decoded safely; verify the DBF "
                              "file and any memo sidecar files.");
    if (e == QLatin1String(".xls"))
        return QStringLiteral("Legacy XLS was not recognized as a valid BIFF8 workbook; bytes were preserved. Verify "
                              "the file or export as CSV/XLSX.");
    if (e == QLatin1String(".xlsx"))
        return QStringLiteral("XLSX was recognized but no worksheet rows could be decoded safely; verify the workbook "
                              "structure or export as CSV.");
    if (e == QLatin1String(".pdf"))
        return QStringLiteral("PDF bytes were preserved in migration staging, but this build has no verified PDF "
                              "text/OCR reader. Scanned pages need OCR or a vendor export before their records can "
                              "be interpreted.");
    // Also reached when the file has no extension.
    return QStringLiteral("No verified read-only parser is enabled for this file format.");
}

// Two lower-case hex digits for each byte with spaces between: the bytes 1, 171 and 16 give "01 ab
// 10". A short head is used whole, and an empty one gives an empty text.
QString headerHexPrefix(QByteArrayView head)
{
    const QByteArrayView prefix = head.first(qMin<qsizetype>(head.size(), kHeaderEvidenceBytes));
    return QString::fromLatin1(prefix.toByteArray().toHex(' '));
}

namespace {

// The own columns of a streamed delimited file's rows: made by the register reader from the
// header and each row's cells, then as _prepareCsvRecords prepares an in-memory file's records
// (a document's totals on its first row only, across chunks).
class StreamedRegisterColumns
{
public:
    // Only stores the names. The register reader needs the header cells, which are known once the
    // first chunk with rows arrives.
    StreamedRegisterColumns(const QString &sourceName, const QString &relativePath)
        : _sourceName(sourceName)
        , _relativePath(relativePath)
    { }
    // The document keys a resumed file staged before its checkpoint.
    void resumeAfter(QSet<QString> keys) { _seenDocumentKeys = std::move(keys); }

    // One entry for each row of `rows` (null where the register stages no record), or null
    // when the file is no register.
    const std::vector<JsonMap> *of(const MigrationDelimitedRowChunk &rows)
    {
        // Returns before _headerRead is set, so an empty chunk does not use up the one attempt to
        // read the header.
        if (rows.empty())
            return nullptr;
        if (!_headerRead) {
            // A separate flag, because _register also stays empty for a file that is no register.
            // Without it the header would be tested again for each chunk.
            _headerRead = true;
            _register = MigrationCsvRegisterColumns::forHeader(rows.layout().headerCells, _sourceName, _relativePath);
        }
        if (!_register)
            return nullptr;
        MigrationRecordList records;
        // Skipped rows leave gaps between records and rows. If row 1 of four is folded and row 2
        // gives no record, this holds 0 and 3, and the entries 1 and 2 of the result stay null.
        std::vector<std::size_t> rowOfRecord;
        QStringList cells;
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const MigrationDelimitedRowChunk::Row &row = rows.row(i);
            if (row.folded)
                continue; // wider than the header
            migrationYieldPoint();
            cells.clear();
            for (std::size_t c = 0; c < row.cellCount; ++c) {
                const std::string_view cell = rows.cell(row.firstCell + c);
                cells << QString::fromUtf8(cell.data(), qsizetype(cell.size()));
            }
            // The register gets the row's own index, because `i` starts again at 0 in each chunk.
            if (std::optional<JsonMap> record = _register->record(cells, row.index)) {
                records.push_back(std::move(*record));
                rowOfRecord.push_back(i);
            }
        }
        // The member set carries the document keys from chunk to chunk, so a document split
        // between two chunks still has its totals once.
        MigrationRecordList prepared = _prepareCsvRecords(records, _seenDocumentKeys);
        // Clears the previous chunk's entries and makes one null entry for each row, including
        // those that get no record.
        _columns.assign(rows.size(), JsonMap());
        for (std::size_t r = 0; r < prepared.size(); ++r)
            _columns[rowOfRecord[r]] = std::move(prepared[r]);
        // Points to a member that the next call overwrites, so the caller must use it before
        // asking for another chunk.
        return &_columns;
    }

private:
    QString _sourceName;
    QString _relativePath;
    bool _headerRead = false;
    std::optional<MigrationCsvRegisterColumns> _register;
    QSet<QString> _seenDocumentKeys;
    std::vector<JsonMap> _columns;
};

} // namespace

// Selects the reader by the exact format name and lets it push chunks into the store.
// `startOffset` is the position saved by an earlier run, or 0 for a new file. A format without a
// reader here throws std::invalid_argument before anything is staged.
StreamingFileResult _extractStreamingSourceFile(const QString &format, const QString &jobId, const QString &fileId,
    const QString &relativePath, const QString &sourceName, const QStringList &xmlElementNames, const QString &fullPath,
    qint64 startOffset, MigrationStagingStore &store, const HandOverGate &gate)
{
    // Sums what the store reports for this run; rows staged before `startOffset` are not in it.
    qint64 staged = 0;
    const MigrationPersistChunk persistChunk
        = [&](const MigrationRecordGroups &chunk, qint64 nextRecordOffset, qint64 found, qint64 skipped) {
              // The gate is optional and runs before the store is touched, so if it throws, the
              // chunk and its checkpoint are not written.
              if (gate)
                  gate();
              // The rows and the offset that follows them go to the store in the same call, which
              // keeps the saved position in step with the rows.
              staged += store.stageCheckpointChunk(chunk, jobId, nextRecordOffset, found, skipped, fileId);
          };
    MigrationStreamingResult result;
    if (format == QLatin1String("SQLite")) {
        result = extractSqliteFileStreaming(persistChunk, relativePath, fullPath, startOffset);
    } else if (format == QLatin1String("DBF")) {
        result = extractDbfFileStreaming(persistChunk, relativePath, fullPath, startOffset);
    } else if (format == QLatin1String("JSON Lines")) {
        result = extractJsonLinesFile(persistChunk, relativePath, fullPath, startOffset);
    } else if (format == QLatin1String("JSON")) {
        result = extractJsonArrayFile(persistChunk, relativePath, fullPath, startOffset);
    } else if (format == QLatin1String("Delimited text")) {
        // The guess is made from the start of the file even on a resumed run, so both runs see the
        // same sample. If the file cannot be opened here, the head stays empty and the default
        // delimiter is used; the reader below gets the path and opens the file itself.
        QFile file(fullPath);
        QByteArray head;
        if (file.open(QIODevice::ReadOnly))
            head = migrationTextAsUtf8(file.read(kDelimiterGuessBytes)); // as the reader will see it
        file.close();
        const QString delimiter = _guessDelimitedDelimiter(head, winpath::extension(winpath::fileName(relativePath)));
        // The rows go to the store as read, without a record map made for each; a register's
        // rows also take their own columns, as the in-memory reader would give them.
        StreamedRegisterColumns columns(sourceName, relativePath);
        // Without these keys, a document whose first row was staged before the stop would have its
        // totals staged a second time on its next row.
        if (startOffset > 0)
            columns.resumeAfter(store.stagedDocumentKeys(jobId, fileId));
        const MigrationPersistDelimitedRows persistRows = [&](const MigrationDelimitedRowChunk &rows,
                                                              qint64 nextRecordOffset, qint64 found, qint64 skipped) {
            if (gate)
                gate();
            // Null when the file is no register, in which case the rows are stored without extra
            // columns. The result is used at once, before the next chunk replaces it.
            const std::vector<JsonMap> *rowColumns = columns.of(rows);
            staged += store.stageDelimitedRowChunk(rows, jobId, nextRecordOffset, found, skipped, fileId, rowColumns);
        };
        result = extractDelimitedTextRows(delimiter, persistRows, relativePath, fullPath, startOffset);
    } else if (format == QLatin1String("XML")) {
        result = extractXmlRecordElements(persistChunk, xmlElementNames, relativePath, fullPath, startOffset);
    } else {
        throw std::invalid_argument("No streaming reader for the format " + format.toStdString() + ".");
    }
    // The staged number comes from the store; the skipped rows, the partial flag and the warnings
    // come from the reader.
    return StreamingFileResult { staged, result.recordsSkipped, result.partial, result.warnings };
}

// Preserves a file that has no reader and stages records that describe it. The order is fixed:
// copy the bytes, stage the header record, then stage printable text checked against the copy. The
// result is the number of records the store reports for all these steps.
qint64 _stageOpaqueFileEvidence(const QString &format, const QString &jobId, qint64 fileSize, QByteArrayView head,
    const QString &relativePath, const QString &fileId, const QString &modifiedAtUtc, const QString &fullPath,
    MigrationStagingStore &store, const QString &warning, const HandOverGate &gate)
{
    // Here the checkpoint is a number of bytes copied, not a record offset as in the streaming
    // readers.
    const qint64 resumeOffset = store.sourceFileCheckpointOffset(jobId, fileId);
    const MigrationRecordGroups none;
    // The capture gets two callbacks: one saves its progress after passing the gate, the other
    // sets the saved offset back.
    const MigrationRawArtifact artifact = MigrationRawArtifactStore::capture(
        resumeOffset,
        [&](qint64 bytesCopied) {
            if (gate)
                gate();
            // Stores an empty group with zero found and skipped, so only the position moves.
            store.stageCheckpointChunk(none, jobId, bytesCopied, 0, 0, fileId);
        },
        modifiedAtUtc, fileSize, jobId, [&] { store.resetSourceFileCheckpointOffset(jobId, fileId); }, fullPath,
        fileId);

    JsonMap raw = JsonMap::object();
    raw["relative_path"] = toJson(relativePath);
    // The size given by the caller; the size of the copy is recorded separately below, so the two
    // can be compared.
    raw["file_size_bytes"] = fileSize;
    raw["detected_format"] = toJson(format);
    raw["header_hex_prefix"] = toJson(headerHexPrefix(head));
    raw["source_content_copied"] = true;
    raw["raw_artifact_path"] = toJson(artifact.relativePath);
    raw["raw_artifact_sha256"] = toJson(artifact.sha256Hex);
    raw["raw_artifact_size_bytes"] = artifact.sizeBytes;
    JsonMap normalized = JsonMap::object();
    // The flags say that the bytes were kept but not understood, so this record is not mistaken
    // for business data.
    normalized["evidence_type"] = "raw_source_artifact";
    normalized["detected_format"] = toJson(format);
    normalized["file_size_bytes"] = fileSize;
    normalized["requires_format_adapter"] = true;
    normalized["payload_interpreted"] = false;
    normalized["warning"] = toJson(warning);
    MigrationRecordList header;
    header.push_back(
        makeStagedRecord(toJson(relativePath), QStringLiteral("file:header"), std::move(raw), std::move(normalized)));
    // Staged only after the capture has returned, because the record names the artifact's path and
    // hash.
    qint64 staged = store.stageDocumentRecords(jobId, QStringLiteral("raw_file_evidence"), header, fileId);

    // Reads the source file again and is given the hash of the copy to check it against. Text
    // arrives in batches, each staged and counted as it comes.
    const bool verified = extractOpaqueTextEvidence(
        artifact.sha256Hex,
        [&](const MigrationRecordList &batch) {
            staged += store.stageDocumentRecords(jobId, QStringLiteral("opaque_text_evidence"), batch, fileId);
        },
        relativePath, fullPath);
    // A source that changed in the meantime is not an error. The artifact and the header record
    // stay valid for the bytes that were copied, and a warning record explains why text is
    // missing.
    if (!verified) {
        JsonMap changedRaw = JsonMap::object();
        changedRaw["relative_path"] = toJson(relativePath);
        JsonMap changed = JsonMap::object();
        changed["evidence_type"] = "raw_source_verification_warning";
        changed["payload_interpreted"] = false;
        changed["requires_format_adapter"] = true;
        changed["warning"] = "Source file changed after raw artifact capture. Printable text evidence was not staged "
                             "because it could not be verified against the preserved artifact.";
        MigrationRecordList verification;
        // The suffix gives this record a key of its own, since the header record already uses the
        // plain relative path.
        verification.push_back(makeStagedRecord(toJson(QString(relativePath + QStringLiteral(":source-changed"))),
            QStringLiteral("file:verification"), std::move(changedRaw), std::move(changed)));
        staged += store.stageDocumentRecords(jobId, QStringLiteral("raw_file_evidence"), verification, fileId);
    }
    return staged;
}

} // namespace tarvello::migration_stage2
