// The staging store's staged records and per-file parse checkpoints: opening, resuming,
// advancing, resetting, completing and failing a checkpoint, and the three ways records are
// staged (a streamed chunk with its checkpoint, one typed list, groups by type).
#include "more/data/migration_delimited_rows.h"
#include "more/data/migration_record_mapper.h"
#include "more/data/migration_staging_json.h"
#include "more/data/migration_staging_store.h"
#include "more/data/migration_state_error.h"
#include "more/data/migration_stop_point.h"
#include "more/data/migration_thread_share.h"
#include "more/data/migration_utc_time.h"
#include "more/domain/migration/migration_scan_models.h"

#include <QtCore/QUuid>

#include <nlohmann/json.hpp>
#include <sqlite3.h>

#include <charconv>
#include <cmath>

namespace tarvello {

namespace {

// The same words stand as literals in the SQL below, so a change here must be made there too.
const QString kProcessing = QStringLiteral("processing");
const QString kFailed = QStringLiteral("failed");
const QString kCompleted = QStringLiteral("completed");

const QString kNotInJob = QStringLiteral("Source file does not belong to the selected job.");

// Twenty-three columns but twenty-two parameters: validation_status is a literal, so the time,
// column 23, is parameter 22. The binding code counts on this order: 1 to 6 for ids, type, key and
// locator, 7 to 11 for the text keys, 12 to 19 for the amounts, 20 and 21 for the payloads. A row
// that breaks a uniqueness rule is skipped without an error.
const char *const kInsertStagedRecord
    = "INSERT OR IGNORE INTO staged_records (id, job_id, source_file_id, record_type, source_key, source_locator, "
      "source_document_key, financial_year, transaction_date, party_source_key, item_source_key, quantity, "
      "gross_amount, discount_amount, net_amount, tax_amount, amount_paid, reridar_due, source_grand_total, "
      "raw_payload_json, normalized_payload_json, validation_status, created_at_utc) "
      "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 'needs_review', ?)";

// The text columns, in column order after source_key/source_locator.
constexpr const char *kTextKeys[] = { staged_keys::sourceDocumentKey, staged_keys::financialYear,
    staged_keys::transactionDate, staged_keys::partySourceKey, staged_keys::itemSourceKey };
// Like the text keys, these are bound by place and not by name: the order must stay that of the
// insert's columns, or amounts land in the wrong ones.
constexpr const char *kNumberKeys[]
    = { staged_keys::quantity, staged_keys::grossAmount, staged_keys::discountAmount, staged_keys::netAmount,
          staged_keys::taxAmount, staged_keys::amountPaid, staged_keys::reridarDue, staged_keys::sourceGrandTotal };

bool isAsciiSpace(char c)
{
    // Spelled out because std::isspace depends on the locale and is undefined for a negative char,
    // which a byte of UTF-8 text can be.
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// Strips ASCII white space and no-break spaces (U+00A0) from both ends.
std::string_view trimmedText(std::string_view text)
{
    // One round takes one space, so mixed runs of both kinds go too. The result is a view into the
    // caller's text and must not outlive it.
    for (;;) {
        if (!text.empty() && isAsciiSpace(text.front()))
            text.remove_prefix(1);
        else if (text.size() >= 2 && text[0] == '\xC2' && text[1] == '\xA0')
            text.remove_prefix(2);
        else
            break;
    }
    // Both bytes are compared, as A0 alone can end another character: "à" is C3 A0 and must keep
    // its last byte.
    for (;;) {
        if (!text.empty() && isAsciiSpace(text.back()))
            text.remove_suffix(1);
        else if (text.size() >= 2 && text[text.size() - 2] == '\xC2' && text.back() == '\xA0')
            text.remove_suffix(2);
        else
            break;
    }
    return text;
}

// A decimal number: optional sign, digits with at most one point (at least one digit), and an
// optional exponent. Words such as "inf" or "nan" are no numbers here.
bool isDecimalNumber(std::string_view text)
{
    std::size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        ++i;
    // A second point ends the loop, and the length check at the end then fails: "1.2.3" stops at
    // index 3 of 5. Both ".5" and "5." pass.
    bool digits = false, point = false;
    for (; i < text.size(); ++i) {
        if (text[i] >= '0' && text[i] <= '9')
            digits = true;
        else if (text[i] == '.' && !point)
            point = true;
        else
            break;
    }
    if (!digits)
        return false;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-'))
            ++i;
        const std::size_t start = i;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9')
            ++i;
        if (i == start)
            return false;
    }
    return i == text.size();
}

// An amount column's value: numbers as they are, numeric text with its thousands commas
// removed; nothing for anything else or for a value that is not finite.
std::optional<double> stagedNumber(const JsonMap &value)
{
    double number = 0;
    if (value.is_number()) {
        number = value.get<double>();
    } else if (value.is_string()) {
        // Commas go wherever they stand, so "1,23,456.50" gives 123456.5 just as "123,456.50"
        // does.
        std::string text;
        for (const char c : value.get_ref<const std::string &>())
            if (c != ',')
                text.push_back(c);
        std::string_view digits = trimmedText(text);
        // Turns away "inf" and "nan", which from_chars would accept, and makes sure there is a
        // first character for front() to read below.
        if (!isDecimalNumber(digits))
            return std::nullopt;
        // from_chars takes a leading minus but not a plus.
        if (digits.front() == '+')
            digits.remove_prefix(1);
        // from_chars ignores the locale, so the point is the decimal sign everywhere. A value out
        // of range, such as "1e999", sets an error and gives nothing.
        const auto parsed = std::from_chars(digits.data(), digits.data() + digits.size(), number);
        if (parsed.ec != std::errc() || parsed.ptr != digits.data() + digits.size())
            return std::nullopt;
    } else {
        return std::nullopt;
    }
    if (!std::isfinite(number))
        return std::nullopt;
    return number;
}

// The text form of a key column's value: texts as they are, numbers as JSON writes them (123,
// 5.0), true/false, lists and maps as JSON; nothing for null.
std::optional<std::string> stagedText(const JsonMap &value)
{
    if (value.is_null())
        return std::nullopt;
    // An empty text stays empty and does not become null, so queries on these columns must allow
    // for both, as financialYearSummaries does.
    if (value.is_string())
        return value.get_ref<const std::string &>();
    return migrationPayloadText(value);
}

bool holdsOnlyPlainData(const JsonMap &value)
{
    // Goes down through lists and maps until it meets a value that JSON text cannot carry: raw
    // bytes, or the mark of a discarded parse. write() asks this before it makes the payload
    // texts, so such a record is refused and not stored in a form that cannot be read back.
    switch (value.type()) {
    case JsonMap::value_t::binary:
    case JsonMap::value_t::discarded:
        return false;
    case JsonMap::value_t::object:
        for (const auto &entry : value.items())
            if (!holdsOnlyPlainData(entry.value()))
                return false;
        return true;
    case JsonMap::value_t::array:
        for (const JsonMap &item : value)
            if (!holdsOnlyPlainData(item))
                return false;
        return true;
    default:
        return true;
    }
}

const JsonMap *entryOf(const JsonMap &record, const char *key)
{
    // A null pointer means there is no such entry; an entry that holds JSON null gives a pointer
    // to it, and write() treats the two differently for the raw payload. The pointer leads into
    // the record and lasts only while the record is left as it is.
    if (!record.is_object())
        return nullptr;
    const auto it = record.find(key);
    return it == record.end() ? nullptr : &*it;
}

// Writes staged record rows for one store call: one prepared insert-or-ignore, every row of
// the call sharing its job, file and timestamp. The caller holds the call's transaction.
class StagedRowWriter
{
public:
    StagedRowWriter(sqlite::Database &database, const QString &jobId, const QString &sourceFileId)
        : _database(database)
        , _jobId(jobId.toStdString())
        , _sourceFileId(sourceFileId.toStdString())
        , _createdAt(migrationUtcNowText().toStdString())
    {
        // If this throws, the destructor does not run, but SQLite sets the statement to null when
        // preparing fails, so nothing is left to finalize.
        _database.check(sqlite3_prepare_v3(_database.handle(), kInsertStagedRecord, -1, 0, &_statement, nullptr),
            QStringLiteral("prepare"));
    }
    ~StagedRowWriter() { sqlite3_finalize(_statement); }
    StagedRowWriter(const StagedRowWriter &) = delete;
    StagedRowWriter &operator=(const StagedRowWriter &) = delete;

    // Maps and writes one record staged under `recordType` (UTF-8) at `position` in its list.
    // Throws MigrationStateError for a record that cannot be written, SqliteError for SQLite.
    void write(const MigrationStagedRecord &record, const std::string &recordType, std::size_t position)
    {
        // A record without a locator is named by its place in the list, counted from 0: the third
        // one gets "2". An empty text counts as a locator; a number, list or map is refused.
        std::string locator;
        const JsonMap *locatorValue = entryOf(record, staged_keys::sourceLocator);
        if (!locatorValue || locatorValue->is_null())
            locator = std::to_string(position);
        else if (locatorValue->is_string())
            locator = locatorValue->get_ref<const std::string &>();
        else
            throw MigrationStateError(QStringLiteral("A staged record's source locator must be text."));
        if (!holdsOnlyPlainData(record))
            throw MigrationStateError(
                QStringLiteral("A staged record may hold only text, numbers, true or false, null, lists and maps."));

        // The type column takes the review's answer for the given type, and the mapping of the
        // same review goes into the normalized payload, so both come from one decision.
        const MigrationRecordMapper::Review review = _mapper.review(record, recordType);
        const JsonMap *raw = entryOf(record, staged_keys::raw);
        // Without a raw entry the whole record serves as its raw payload; a raw entry that is null
        // is stored as JSON null.
        const std::string rawText = migrationPayloadText(raw ? *raw : record);
        const std::string normalizedText = MigrationRecordMapper::normalizedPayloadText(record, *review.mapping);
        // The id is new and random for each call, so it does not make a record staged twice
        // collide; that is left to the unique key.
        const QByteArray id = QUuid::createUuid().toByteArray(QUuid::WithoutBraces);

        int position1 = 1;
        bindText(position1++, std::string_view(id.constData(), std::size_t(id.size())));
        bindText(position1++, _jobId);
        bindText(position1++, _sourceFileId);
        bindText(position1++, review.stagingType(recordType));
        bindOptionalText(position1++, entryOf(record, staged_keys::sourceKey));
        bindText(position1++, locator);
        position1 = bindOwnColumns(position1, record);
        insertWithPayloads(position1, rawText, normalizedText);
    }

    // Writes the rows of a streamed delimited file: the rows write() gives for their records,
    // with the payload texts made straight from the cells. Such a record has a text source key
    // and locator, only text in its maps and none of the key or amount columns' entries.
    void writeDelimitedRows(const MigrationDelimitedRowChunk &rows, const std::vector<JsonMap> *rowColumns)
    {
        static const std::string recordType = "delimited_rows";
        if (rows.empty())
            return; // a hand-over of counters only (it may come before any header row)
        const std::string &sourcePath = rows.layout().sourcePath;
        std::string number, sourceKey, locator, rawText, normalizedText;
        for (std::size_t i = 0; i < rows.size(); ++i) {
            rows.fillValues(i, _delimitedValues);
            const MigrationRecordMapper::Review review = _mapper.reviewDelimitedRow(_delimitedValues, sourcePath);
            rawText.clear();
            rows.appendRawText(i, rawText);
            normalizedText.clear();
            rows.appendOpenNormalizedText(i, normalizedText);
            // The text so far is an object left open after at least one entry, so a comma, this
            // last entry and the brace complete it. If appendOpenNormalizedText closed the object
            // itself, the stored payload would no longer be valid JSON.
            normalizedText += ",\"review_mapping\":";
            normalizedText += migrationPayloadText(*review.mapping);
            normalizedText += '}';
            // Taken from the row's own index and not from i, its place in this chunk: index 7
            // gives the key "row:7" and the locator "csv-row:7".
            number = std::to_string(rows.row(i).index);
            sourceKey = "row:" + number;
            locator = "csv-row:" + number;
            const QByteArray id = QUuid::createUuid().toByteArray(QUuid::WithoutBraces);

            int position1 = 1;
            bindText(position1++, std::string_view(id.constData(), std::size_t(id.size())));
            bindText(position1++, _jobId);
            bindText(position1++, _sourceFileId);
            bindText(position1++, review.stagingType(recordType));
            bindText(position1++, sourceKey);
            bindText(position1++, locator);
            // rowColumns may be null or shorter than the chunk; a row that has no map of columns
            // there gets nulls.
            const JsonMap *columns = rowColumns && i < rowColumns->size() ? &(*rowColumns)[i] : nullptr;
            if (columns && columns->is_object()) {
                position1 = bindOwnColumns(position1, *columns);
            } else {
                // sqlite3_reset keeps the bindings, so without these 13 nulls the row would take
                // over the key and amount columns of the row before. The loop also brings the
                // position to 20, the first payload, just as bindOwnColumns does.
                for (std::size_t c = 0; c < std::size(kTextKeys) + std::size(kNumberKeys); ++c)
                    check(sqlite3_bind_null(_statement, position1++));
            }
            insertWithPayloads(position1, rawText, normalizedText);
        }
    }

    void writeAll(const MigrationRecordList &records, const std::string &recordType)
    {
        // The stop is tested at i = 1023, 2047 and so on, before that record is written. A list of
        // up to 1023 records runs through without a test in this loop.
        for (std::size_t i = 0; i < records.size(); ++i) {
            // A whole file's records go in one transaction; a stop rolls it back, and the file,
            // still "processing", is read again by the next run.
            if ((i & 1023) == 1023)
                migrationStopPoint();
            write(records[i], recordType, i);
        }
    }

    void writeEach(std::size_t count, const std::function<MigrationStagedRecord(std::size_t)> &recordAt,
        const std::string &recordType)
    {
        // Each record is made just before it is written and dropped afterwards, so a large file's
        // records need not be in memory together. recordAt runs inside the caller's open
        // transaction; if it throws, none of this call's rows are kept.
        for (std::size_t i = 0; i < count; ++i) {
            if ((i & 1023) == 1023)
                migrationStopPoint();
            write(recordAt(i), recordType, i);
        }
    }

    void writeGroups(const MigrationRecordGroups &groups)
    {
        for (const MigrationRecordGroups::Group &group : groups.groups())
            writeAll(group.second, group.first.toStdString());
    }

    // Records handed to write(), including those the unique key skipped.
    qint64 written() const { return _written; }

private:
    // Binds the text and amount columns from `position` on from the record's own entries;
    // returns the position after them.
    int bindOwnColumns(int position, const JsonMap &record)
    {
        for (const char *key : kTextKeys)
            bindOptionalText(position++, entryOf(record, key));
        for (const char *key : kNumberKeys) {
            const JsonMap *value = entryOf(record, key);
            // An amount that stagedNumber cannot read is stored as null and does not stop the
            // record. The null has to be bound, or the amount of the row before would stay.
            const std::optional<double> number = value ? stagedNumber(*value) : std::nullopt;
            check(
                number ? sqlite3_bind_double(_statement, position, *number) : sqlite3_bind_null(_statement, position));
            ++position;
        }
        return position;
    }

    // Binds the two payloads and the time from `position` on, and inserts the row.
    void insertWithPayloads(int position, std::string_view rawText, std::string_view normalizedText)
    {
        bindText(position++, rawText);
        bindText(position++, normalizedText);
        bindText(position++, _createdAt);
        migrationYieldPoint();
        const int rc = sqlite3_step(_statement);
        // The reset comes before the check, so the statement is ready for the next row and is not
        // left open when check() throws. rc still holds the step's own result.
        sqlite3_reset(_statement);
        // A row skipped by OR IGNORE also ends in SQLITE_DONE, so it is counted below like an
        // inserted one.
        if (rc != SQLITE_DONE)
            _database.check(rc, QStringLiteral("step"));
        ++_written;
    }
    void check(int rc) { _database.check(rc, QStringLiteral("bind")); }
    void bindText(int position, std::string_view text)
    {
        // The texts outlive the step that reads them, so SQLite need not copy them.
        check(sqlite3_bind_text64(
            _statement, position, text.data(), sqlite3_uint64(text.size()), SQLITE_STATIC, SQLITE_UTF8));
    }
    void bindOptionalText(int position, const JsonMap *value)
    {
        std::optional<std::string> text = value ? stagedText(*value) : std::nullopt;
        if (!text) {
            check(sqlite3_bind_null(_statement, position));
            return;
        }
        // The text is a local that is gone on return, before the step, so SQLite is told to take a
        // copy, unlike in bindText.
        check(sqlite3_bind_text64(
            _statement, position, text->data(), sqlite3_uint64(text->size()), SQLITE_TRANSIENT, SQLITE_UTF8));
    }

    sqlite::Database &_database;
    sqlite3_stmt *_statement = nullptr;
    std::string _jobId;
    std::string _sourceFileId;
    std::string _createdAt;
    MigrationRecordMapper _mapper;
    JsonMap _delimitedValues; // the values map of the delimited row being written
    qint64 _written = 0;
};

bool fileBelongsToJob(sqlite::Database &db, const QString &jobId, const QString &sourceFileId)
{
    // A matching row gives 1 and no row gives an invalid value, so validity alone is the answer.
    return db.scalar(QStringLiteral("SELECT 1 FROM source_files WHERE id = ? AND job_id = ?"), { sourceFileId, jobId })
        .isValid();
}

// A file's progress as stored: what the source looked like when the checkpoint was opened, and how
// far reading got. nextRecordOffset is where a resumed run goes on; the two counters carry the
// totals reached so far, so that later chunks can add to them.
struct Checkpoint
{
    QString status;
    qint64 sizeBytes = 0;
    QString modifiedAtUtc;
    QString parserVersion;
    qint64 nextRecordOffset = 0;
    qint64 recordsFound = 0;
    qint64 recordsSkipped = 0;
};

std::optional<Checkpoint> readCheckpoint(sqlite::Database &db, const QString &jobId, const QString &sourceFileId)
{
    const std::vector<sqlite::Row> rows = db.select(
        QStringLiteral("SELECT status, source_size_bytes, source_modified_at_utc, parser_version, next_record_offset, "
                       "records_found, records_skipped FROM migration_file_checkpoints "
                       "WHERE source_file_id = ? AND job_id = ?"),
        { sourceFileId, jobId });
    if (rows.empty())
        return std::nullopt;
    const sqlite::Row &row = rows.front();
    Checkpoint checkpoint;
    // Read by place, so the order here must follow the SELECT list. A null comes out as empty text
    // or 0.
    checkpoint.status = row.value(0).toString();
    checkpoint.sizeBytes = row.value(1).toLongLong();
    checkpoint.modifiedAtUtc = row.value(2).toString();
    checkpoint.parserVersion = row.value(3).toString();
    checkpoint.nextRecordOffset = row.value(4).toLongLong();
    checkpoint.recordsFound = row.value(5).toLongLong();
    checkpoint.recordsSkipped = row.value(6).toLongLong();
    return checkpoint;
}

bool sameSource(const Checkpoint &checkpoint, const QString &modifiedAtUtc, qint64 sizeBytes)
{
    // Size, time and parser version must all agree. The time is compared as text, so the same
    // moment written another way counts as a change, and markSourceFileProcessing then deletes the
    // file's staged rows.
    return checkpoint.sizeBytes == sizeBytes && checkpoint.modifiedAtUtc == modifiedAtUtc
        && checkpoint.parserVersion == MigrationStagingStore::parserVersion;
}

qint64 stagedRowsOfFile(sqlite::Database &db, const QString &jobId, const QString &sourceFileId)
{
    return db
        .scalar(QStringLiteral("SELECT COUNT(*) FROM staged_records WHERE job_id = ? AND source_file_id = ?"),
            { jobId, sourceFileId })
        .toLongLong();
}

void markFileStaged(sqlite::Database &db, const QString &jobId, const QString &sourceFileId)
{
    db.execute(QStringLiteral("UPDATE source_files SET parse_status = 'staged' WHERE id = ? AND job_id = ?"),
        { sourceFileId, jobId });
}

} // namespace

bool MigrationStagingStore::isSourceFileCheckpointCurrent(
    const QString &jobId, const QString &sourceFileId, const QString &modifiedAtUtc, qint64 sizeBytes)
{
    const std::shared_ptr<sqlite::Database> db = database();
    const std::vector<sqlite::Row> rows
        = db->select(QStringLiteral("SELECT c.status, c.source_size_bytes, c.source_modified_at_utc, c.parser_version "
                                    "FROM migration_file_checkpoints c JOIN source_files f ON f.id = c.source_file_id "
                                    "AND f.job_id = c.job_id WHERE c.source_file_id = ? AND c.job_id = ?"),
            { sourceFileId, jobId });
    if (rows.empty())
        return false;
    const sqlite::Row &row = rows.front();
    // The null tests matter because a null reads as 0 or empty text: without them a checkpoint
    // with no stored size would pass for a file of 0 bytes.
    return row.value(0).toString() == kCompleted && row.value(1).toLongLong() == sizeBytes && !row.value(1).isNull()
        && row.value(2).toString() == modifiedAtUtc && !row.value(2).isNull()
        && row.value(3).toString() == parserVersion;
}

// There are three outcomes. An unchanged, completed file is left alone. An unchanged one that was
// processing or failed goes on where it stopped: if it failed at offset 4000 with 3990 found and
// 10 skipped, it opens with those numbers. A new or changed file loses its staged rows and starts
// at 0. The deletes and the new checkpoint share one transaction, so old rows cannot remain beside
// a fresh checkpoint.
void MigrationStagingStore::markSourceFileProcessing(
    const QString &jobId, const QString &sourceFileId, const QString &modifiedAtUtc, qint64 sizeBytes)
{
    const std::shared_ptr<sqlite::Database> db = database();
    sqlite::Transaction transaction(*db);
    if (!fileBelongsToJob(*db, jobId, sourceFileId))
        throw MigrationStateError(kNotInJob);

    const std::optional<Checkpoint> old = readCheckpoint(*db, jobId, sourceFileId);
    const bool unchanged = old && sameSource(*old, modifiedAtUtc, sizeBytes);
    // The checkpoint stays completed, so sourceFileCheckpointOffset then answers 0 and
    // stageCheckpointChunk throws. A caller can ask isSourceFileCheckpointCurrent first to leave
    // such a file out.
    if (unchanged && old->status == kCompleted)
        return; // the transaction ends without a change
    const bool resumable = unchanged && (old->status == kProcessing || old->status == kFailed);

    if (!resumable) {
        // Receipts go first: they are found through the staged records, and once those are deleted
        // the subquery would find none.
        db->execute(QStringLiteral("DELETE FROM migration_commit_receipts WHERE job_id = ? AND staged_record_id IN "
                                   "(SELECT id FROM staged_records WHERE job_id = ? AND source_file_id = ?)"),
            { jobId, jobId, sourceFileId });
        db->execute(QStringLiteral("DELETE FROM staged_records WHERE job_id = ? AND source_file_id = ?"),
            { jobId, sourceFileId });
    }
    const QString now = migrationUtcNowText();
    // REPLACE writes the whole row anew, so the offset and counters of a resumed file have to be
    // passed in again. An error message from an earlier failure is cleared.
    db->execute(
        QStringLiteral("INSERT OR REPLACE INTO migration_file_checkpoints (source_file_id, job_id, status, "
                       "source_size_bytes, source_modified_at_utc, parser_version, next_record_offset, records_found, "
                       "records_skipped, error_message, updated_at_utc) "
                       "VALUES (?, ?, 'processing', ?, ?, ?, ?, ?, ?, NULL, ?)"),
        { sourceFileId, jobId, sizeBytes, modifiedAtUtc, parserVersion, resumable ? old->nextRecordOffset : 0,
            resumable ? old->recordsFound : 0, resumable ? old->recordsSkipped : 0, now });
    // The size and time are stored here too because updateSourceFileParseState later copies them
    // from this row into the completed checkpoint. The totals are cleared now and set again by
    // that call.
    db->execute(QStringLiteral("UPDATE source_files SET size_bytes = ?, modified_at_utc = ?, parser_version = ?, "
                               "parse_status = 'processing', records_found = NULL, records_skipped = NULL, "
                               "warnings_json = '[]' WHERE id = ? AND job_id = ?"),
        { sizeBytes, modifiedAtUtc, parserVersion, sourceFileId, jobId });
    transaction.commit();
}

qint64 MigrationStagingStore::sourceFileCheckpointOffset(const QString &jobId, const QString &sourceFileId)
{
    const std::shared_ptr<sqlite::Database> db = database();
    // Only an open checkpoint has an offset to resume from; with another status, or without a
    // checkpoint, the answer is 0.
    return db
        ->scalar(QStringLiteral("SELECT next_record_offset FROM migration_file_checkpoints "
                                "WHERE source_file_id = ? AND job_id = ? AND status = 'processing'"),
            { sourceFileId, jobId })
        .toLongLong();
}

MigrationStagingStore::CheckpointCounts MigrationStagingStore::sourceFileCheckpointCounts(
    const QString &jobId, const QString &sourceFileId)
{
    const std::shared_ptr<sqlite::Database> db = database();
    const std::vector<sqlite::Row> rows
        = db->select(QStringLiteral("SELECT records_found, records_skipped FROM migration_file_checkpoints "
                                    "WHERE source_file_id = ? AND job_id = ?"),
            { sourceFileId, jobId });
    if (rows.empty())
        return {};
    return { rows.front().value(0).toLongLong(), rows.front().value(1).toLongLong() };
}

// Sends an open checkpoint back to the start and clears its counters, but leaves the rows already
// staged. Reading from the start hands those records over again, and the insert skips the ones
// that collide with the unique key.
void MigrationStagingStore::resetSourceFileCheckpointOffset(const QString &jobId, const QString &sourceFileId)
{
    const std::shared_ptr<sqlite::Database> db = database();
    sqlite::Transaction transaction(*db);
    const int changed
        = db->execute(QStringLiteral("UPDATE migration_file_checkpoints SET next_record_offset = 0, records_found = 0, "
                                     "records_skipped = 0, updated_at_utc = ? "
                                     "WHERE source_file_id = ? AND job_id = ? AND status = 'processing'"),
            { migrationUtcNowText(), sourceFileId, jobId });
    if (changed == 0)
        throw MigrationStateError(QStringLiteral("No active source checkpoint exists for reset."));
    transaction.commit();
}

namespace {

// A streamed chunk's rows, written by `writeRows`, and the checkpoint's advance, in one
// transaction (see stageCheckpointChunk).
template<typename WriteRows>
qint64 stageAtCheckpoint(sqlite::Database &db, const QString &jobId, qint64 nextRecordOffset, qint64 recordsFoundDelta,
    qint64 recordsSkippedDelta, const QString &sourceFileId, const WriteRows &writeRows)
{
    // Rows and offset are committed together, so after a break the checkpoint does not point past
    // rows that were never stored. With offset 2000 stored, a chunk that ends at 3000 with 998
    // found and 2 skipped moves the offset to 3000 and adds 998 and 2 to the counters. If
    // writeRows throws, neither rows nor checkpoint change.
    sqlite::Transaction transaction(db);
    const std::optional<Checkpoint> checkpoint = readCheckpoint(db, jobId, sourceFileId);
    if (!checkpoint || checkpoint->status != kProcessing)
        throw MigrationStateError(QStringLiteral("No active source checkpoint exists for this chunk."));
    // An equal offset is allowed, so a chunk may bring counters alone.
    if (nextRecordOffset < checkpoint->nextRecordOffset)
        throw MigrationStateError(QStringLiteral("Parser checkpoint cannot move backwards."));
    if (!fileBelongsToJob(db, jobId, sourceFileId))
        throw MigrationStateError(QStringLiteral("Source file is outside this job."));

    // Declared after the transaction, so when an exception passes through, the statement is
    // finalized before the transaction ends.
    StagedRowWriter writer(db, jobId, sourceFileId);
    writeRows(writer);
    db.execute(QStringLiteral("UPDATE migration_file_checkpoints SET next_record_offset = ?, "
                              "records_found = records_found + ?, records_skipped = records_skipped + ?, "
                              "updated_at_utc = ? WHERE source_file_id = ? AND job_id = ? AND status = 'processing'"),
        { nextRecordOffset, recordsFoundDelta, recordsSkippedDelta, migrationUtcNowText(), sourceFileId, jobId });
    transaction.commit();
    // Counts the rows handed over, skipped duplicates included, unlike the methods below that
    // return the difference of two row counts.
    return writer.written();
}

} // namespace

// The two deltas are added to the stored counters, whereas nextRecordOffset is the new offset
// itself and not a distance.
qint64 MigrationStagingStore::stageCheckpointChunk(const MigrationRecordGroups &chunk, const QString &jobId,
    qint64 nextRecordOffset, qint64 recordsFoundDelta, qint64 recordsSkippedDelta, const QString &sourceFileId)
{
    return stageAtCheckpoint(*database(), jobId, nextRecordOffset, recordsFoundDelta, recordsSkippedDelta, sourceFileId,
        [&](StagedRowWriter &writer) { writer.writeGroups(chunk); });
}

qint64 MigrationStagingStore::stageDelimitedRowChunk(const MigrationDelimitedRowChunk &rows, const QString &jobId,
    qint64 nextRecordOffset, qint64 recordsFoundDelta, qint64 recordsSkippedDelta, const QString &sourceFileId,
    const std::vector<JsonMap> *rowColumns)
{
    return stageAtCheckpoint(*database(), jobId, nextRecordOffset, recordsFoundDelta, recordsSkippedDelta, sourceFileId,
        [&](StagedRowWriter &writer) { writer.writeDelimitedRows(rows, rowColumns); });
}

QSet<QString> MigrationStagingStore::stagedDocumentKeys(const QString &jobId, const QString &sourceFileId)
{
    const std::shared_ptr<sqlite::Database> db = database();
    QSet<QString> keys;
    for (const sqlite::Row &row :
        db->select(QStringLiteral("SELECT DISTINCT source_document_key FROM staged_records "
                                  "WHERE job_id = ? AND source_file_id = ? AND source_document_key IS NOT NULL"),
            { jobId, sourceFileId }))
        keys.insert(row.value(0).toString());
    return keys;
}

qint64 MigrationStagingStore::stageDocumentRecords(
    const QString &jobId, const QString &recordType, const MigrationRecordList &records, const QString &sourceFileId)
{
    const std::shared_ptr<sqlite::Database> db = database();
    if (!fileBelongsToJob(*db, jobId, sourceFileId))
        throw MigrationStateError(kNotInJob);
    // The difference counts new rows only: if 3 of 10 records are skipped as already staged, it is
    // 7. A file of another job is refused before anything is written.
    const qint64 before = stagedRecordCount(jobId);
    stageRecords(jobId, recordType, records, sourceFileId);
    return stagedRecordCount(jobId) - before;
}

qint64 MigrationStagingStore::stageDocumentRecords(const QString &jobId, const QString &recordType, std::size_t count,
    const std::function<MigrationStagedRecord(std::size_t)> &recordAt, const QString &sourceFileId)
{
    const std::shared_ptr<sqlite::Database> db = database();
    if (!fileBelongsToJob(*db, jobId, sourceFileId))
        throw MigrationStateError(kNotInJob);
    const qint64 before = stagedRecordCount(jobId);
    // With no records the file is not marked staged either, which matches what stageRecords does
    // with an empty list.
    if (count > 0) {
        // One transaction for the file's records, as for a list of them.
        sqlite::Transaction transaction(*db);
        StagedRowWriter writer(*db, jobId, sourceFileId);
        writer.writeEach(count, recordAt, recordType.toStdString());
        markFileStaged(*db, jobId, sourceFileId);
        transaction.commit();
    }
    return stagedRecordCount(jobId) - before;
}

void MigrationStagingStore::stageRecords(
    const QString &jobId, const QString &recordType, const MigrationRecordList &records, const QString &sourceFileId)
{
    // Returning here leaves the file's parse status as it was, so staging an empty list does not
    // mark the file staged.
    if (records.empty())
        return;
    const std::shared_ptr<sqlite::Database> db = database();
    sqlite::Transaction transaction(*db);
    StagedRowWriter writer(*db, jobId, sourceFileId);
    writer.writeAll(records, recordType.toStdString());
    markFileStaged(*db, jobId, sourceFileId);
    transaction.commit();
}

qint64 MigrationStagingStore::stageRecordGroups(
    const MigrationRecordGroups &groups, const QString &jobId, const QString &sourceFileId)
{
    const std::shared_ptr<sqlite::Database> db = database();
    sqlite::Transaction transaction(*db);
    if (!fileBelongsToJob(*db, jobId, sourceFileId))
        throw MigrationStateError(kNotInJob);
    // Counted for this file alone and inside the transaction, so the result is the number of rows
    // this call added to it. Unlike stageRecords, this method marks the file staged even when the
    // groups are empty.
    const qint64 before = stagedRowsOfFile(*db, jobId, sourceFileId);
    StagedRowWriter writer(*db, jobId, sourceFileId);
    writer.writeGroups(groups);
    const qint64 after = stagedRowsOfFile(*db, jobId, sourceFileId);
    markFileStaged(*db, jobId, sourceFileId);
    transaction.commit();
    return after - before;
}

void MigrationStagingStore::updateSourceFileParseState(const QString &format, qint64 recordsFound,
    qint64 recordsSkipped, const QString &sourceFileId, const QString &parseStatus, const QStringList &warnings)
{
    const std::shared_ptr<sqlite::Database> db = database();
    sqlite::Transaction transaction(*db);
    const QString warningsJson = migrationJsonTextArray(warnings);
    // An empty format keeps the one already stored. The number of changed rows also shows whether
    // the file exists, and the throw below is what allows rows.front() to be read further down.
    const int changed = format.isEmpty()
        ? db->execute(QStringLiteral("UPDATE source_files SET parse_status = ?, records_found = ?, "
                                     "records_skipped = ?, warnings_json = ? WHERE id = ?"),
            { parseStatus, recordsFound, recordsSkipped, warningsJson, sourceFileId })
        : db->execute(QStringLiteral("UPDATE source_files SET parse_status = ?, records_found = ?, "
                                     "records_skipped = ?, warnings_json = ?, format = ? WHERE id = ?"),
            { parseStatus, recordsFound, recordsSkipped, warningsJson, format, sourceFileId });
    if (changed == 0)
        throw MigrationStateError(QStringLiteral("Migration source file was not found."));

    const std::vector<sqlite::Row> rows = db->select(
        QStringLiteral("SELECT job_id, size_bytes, modified_at_utc, parser_version FROM source_files WHERE id = ?"),
        { sourceFileId });
    const sqlite::Row &row = rows.front();
    // A file completed without ever being opened for processing has no label of its own yet;
    // the current one describes the parse that just ended.
    const QString label = row.value(3).isNull() ? parserVersion : row.value(3).toString();
    // The checkpoint becomes completed whatever parseStatus says. Size and time come from the
    // file's row, where markSourceFileProcessing stored them, so isSourceFileCheckpointCurrent can
    // later match them against the same file.
    db->execute(
        QStringLiteral("INSERT OR REPLACE INTO migration_file_checkpoints (source_file_id, job_id, status, "
                       "source_size_bytes, source_modified_at_utc, parser_version, records_found, records_skipped, "
                       "error_message, updated_at_utc) VALUES (?, ?, 'completed', ?, ?, ?, ?, ?, NULL, ?)"),
        { sourceFileId, row.value(0), row.value(1).isNull() ? 0 : row.value(1).toLongLong(), row.value(2), label,
            recordsFound, recordsSkipped, migrationUtcNowText() });
    transaction.commit();
}

void MigrationStagingStore::markSourceFileFailed(
    const QString &jobId, const QString &errorMessage, const QString &sourceFileId)
{
    const std::shared_ptr<sqlite::Database> db = database();
    sqlite::Transaction transaction(*db);
    const QString now = migrationUtcNowText();
    // The offset, the counters and the staged rows are left alone, so markSourceFileProcessing can
    // resume a failed file that has not changed.
    const int changed = db->execute(QStringLiteral("UPDATE migration_file_checkpoints SET status = 'failed', "
                                                   "error_message = ?, updated_at_utc = ? "
                                                   "WHERE source_file_id = ? AND job_id = ?"),
        { errorMessage, now, sourceFileId, jobId });
    if (changed == 0) {
        // A file can fail before its checkpoint was opened (its reader could not even start):
        // its failure is recorded on a new checkpoint of the file as the manifest describes it.
        const std::vector<sqlite::Row> files = db->select(
            QStringLiteral("SELECT size_bytes, modified_at_utc FROM source_files WHERE id = ? AND job_id = ?"),
            { sourceFileId, jobId });
        if (files.empty())
            throw MigrationStateError(QStringLiteral("No active checkpoint exists for this source file."));
        // The new checkpoint has offset 0 and empty counters, so if the file is opened later with
        // the same size and time, it resumes from the beginning.
        db->execute(
            QStringLiteral("INSERT INTO migration_file_checkpoints (source_file_id, job_id, status, source_size_bytes, "
                           "source_modified_at_utc, parser_version, next_record_offset, records_found, "
                           "records_skipped, error_message, updated_at_utc) "
                           "VALUES (?, ?, 'failed', ?, ?, ?, 0, 0, 0, ?, ?)"),
            { sourceFileId, jobId, files.front().value(0).isNull() ? 0 : files.front().value(0).toLongLong(),
                files.front().value(1), parserVersion, errorMessage, now });
    }
    // The list of warnings is replaced, not extended: afterwards it holds just this error message.
    db->execute(QStringLiteral("UPDATE source_files SET parse_status = 'failed', warnings_json = ? "
                               "WHERE id = ? AND job_id = ?"),
        { migrationJsonTextArray({ errorMessage }), sourceFileId, jobId });
    transaction.commit();
}

qint64 MigrationStagingStore::stagedRecordCount(const QString &jobId)
{
    const std::shared_ptr<sqlite::Database> db = database();
    return db->scalar(QStringLiteral("SELECT COUNT(*) FROM staged_records WHERE job_id = ?"), { jobId }).toLongLong();
}

} // namespace tarvello
