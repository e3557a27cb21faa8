// The staging store's read-only review queries: the preview after an extraction, the paged
// and searched record list, and the totals per record type and per financial year.
#include "more/data/migration_staging_store.h"

#include <sqlite3.h>

namespace tarvello {

namespace {

std::vector<MigrationStagingRow> rowMaps(const std::vector<sqlite::Row> &rows)
{
    std::vector<MigrationStagingRow> maps;
    maps.reserve(rows.size());
    for (const sqlite::Row &row : rows)
        maps.push_back(row.toMap());
    return maps;
}

// The inner join leaves out a staged record that has no source file row. The job id fills the one
// placeholder, so text put before this must bring none of its own.
const QString kRecordsOfFiles
    = QStringLiteral(" FROM staged_records r JOIN source_files f ON f.id = r.source_file_id WHERE r.job_id = ?");

const QString kPageColumns = QStringLiteral(
    "SELECT r.id, r.record_type, r.source_key, r.source_locator, r.source_document_key, r.financial_year, "
    "r.transaction_date, r.party_source_key, r.item_source_key, r.quantity, r.gross_amount, r.discount_amount, "
    "r.net_amount, r.tax_amount, r.amount_paid, r.reridar_due, r.source_grand_total, r.raw_payload_json, "
    "r.normalized_payload_json, r.validation_status, f.file_name, f.relative_path, f.format");

// The search text as a LIKE pattern that matches it literally anywhere: its own "%", "_" and
// the escape character are escaped.
QString containsPattern(const QString &text)
{
    // For the search text 50%_a the result is %50\%\_a%. A statement that uses it must say ESCAPE
    // '\', since LIKE has no escape character otherwise.
    QString pattern;
    pattern.reserve(text.size() + 8);
    pattern += u'%';
    for (const QChar c : text) {
        if (c == u'%' || c == u'_' || c == u'\\')
            pattern += u'\\';
        pattern += c;
    }
    pattern += u'%';
    return pattern;
}

// Removes the connection's progress handler when the page load ends, however it ends.
class ProgressHandlerScope
{
public:
    ProgressHandlerScope(sqlite::Database &database, std::function<bool()> interrupt)
        : _database(database)
    {
        // Checked every thousand virtual-machine steps: a few microseconds apart, so an
        // overtaken count or page stops at once, at no measurable cost to one that runs on.
        _database.setProgressHandler(1000, std::move(interrupt));
    }
    // Zero steps and an empty function take the handler off. Left in place, it would also
    // interrupt later, unrelated statements on this connection as soon as a newer page load began.
    ~ProgressHandlerScope() { _database.setProgressHandler(0, {}); }
    ProgressHandlerScope(const ProgressHandlerScope &) = delete;
    ProgressHandlerScope &operator=(const ProgressHandlerScope &) = delete;

private:
    sqlite::Database &_database;
};

} // namespace

// The collation is looked up on the connection, so the statement fails to prepare where
// migration_locator has not been registered. The path sorts first, so all 25 records may come from
// one file.
std::vector<MigrationStagingRow> MigrationStagingStore::stagedRecordPreview(const QString &jobId)
{
    const std::shared_ptr<sqlite::Database> db = database();
    return rowMaps(db->select(QStringLiteral("SELECT r.id, r.record_type, r.source_locator, r.raw_payload_json, "
                                             "r.normalized_payload_json, f.file_name, f.relative_path, f.format")
            + kRecordsOfFiles
            + QStringLiteral(" ORDER BY f.relative_path, r.source_locator COLLATE migration_locator LIMIT 25"),
        { jobId }));
}

MigrationStagingStore::StagedRecordPage MigrationStagingStore::stagedRecordPage(
    const std::optional<QString> &financialYear, const QString &jobId, int limit, int offset,
    const QStringList &recordTypes, const QString &searchText)
{
    // Taken before waiting for the connection: a load still waiting, or still running, when a
    // newer one begins is overtaken.
    const quint64 generation = ++_pageGeneration;
    const auto overtaken = [this, generation] { return _pageGeneration.load() != generation; };

    QString conditions = QStringLiteral(" WHERE r.job_id = ?");
    QVariantList values { jobId };
    if (financialYear && !financialYear->trimmed().isEmpty()) {
        conditions += QStringLiteral(" AND r.financial_year = ?");
        values << financialYear->trimmed();
    }
    QStringList types;
    for (const QString &type : recordTypes)
        if (!type.trimmed().isEmpty())
            types << type;
    // Without a type the answer is an empty page, and the database is not touched. The generation
    // has been raised by then, so even this call overtakes an older load.
    if (types.isEmpty())
        return {};
    // One placeholder per type: three types give IN (?, ?, ?). The list is known not to be empty
    // here, or repeated() would get -1.
    conditions += QStringLiteral(" AND r.record_type IN (?");
    conditions += QStringLiteral(", ?").repeated(types.size() - 1);
    conditions += u')';
    for (const QString &type : std::as_const(types))
        values << type;
    const QString search = searchText.trimmed();
    if (!search.isEmpty()) {
        conditions += QStringLiteral(
            " AND (r.source_locator LIKE ?1x ESCAPE '\\' OR COALESCE(r.source_key, '') LIKE ?1x ESCAPE '\\' "
            "OR r.raw_payload_json LIKE ?1x ESCAPE '\\' OR r.normalized_payload_json LIKE ?1x ESCAPE '\\' "
            "OR f.file_name LIKE ?1x ESCAPE '\\' OR f.relative_path LIKE ?1x ESCAPE '\\')");
        // One bound pattern, named by its position after the values bound so far.
        conditions.replace(QStringLiteral("?1x"), QStringLiteral("?%1").arg(values.size() + 1));
        // With the job, one year and two types bound, values holds four entries, so the pattern is
        // ?5 in all six tests and is appended as the fifth. SQLite numbers a plain ? one above the
        // highest so far, which makes the limit 6 and the offset 7.
        values << containsPattern(search);
    }
    const QString from = QStringLiteral(" FROM staged_records r JOIN source_files f ON f.id = r.source_file_id");

    const std::shared_ptr<sqlite::Database> db = database();
    // Held over both the count and the page, so no other holder of this lock runs a statement in
    // between or under this load's progress handler. The guard is declared before the handler
    // scope, so the handler is gone before the lock is released.
    QMutexLocker guard(&db->lock());
    if (overtaken())
        throw MigrationPageLoadOvertaken();
    StagedRecordPage page;
    try {
        ProgressHandlerScope progress(*db, overtaken);
        page.totalCount = db->scalar(QStringLiteral("SELECT COUNT(*)") + from + conditions, values).toLongLong();
        QVariantList pageValues = values;
        // A limit of 0 becomes 1 and one of 1000 becomes 500; a negative offset becomes 0. Both
        // are appended last because their placeholders stand last.
        pageValues << qBound(1, limit, 500) << qMax(0, offset);
        // The IS NULL term is 0 for a record with a year and 1 for one without, so records without
        // a year come after the years, which run newest first.
        page.records = rowMaps(db->select(kPageColumns + from + conditions
                + QStringLiteral(" ORDER BY r.financial_year IS NULL, r.financial_year DESC, f.relative_path, "
                                 "r.source_locator COLLATE migration_locator LIMIT ? OFFSET ?"),
            pageValues));
    } catch (const sqlite::SqliteError &error) {
        // An interrupt counts as overtaken only when a newer load has really begun; every other
        // SQLite error goes on to the caller unchanged.
        if (error.code() == SQLITE_INTERRUPT && overtaken())
            throw MigrationPageLoadOvertaken();
        throw;
    }
    return page;
}

std::vector<MigrationStagingRow> MigrationStagingStore::stagedRecordTypeSummaries(const QString &jobId)
{
    const std::shared_ptr<sqlite::Database> db = database();
    // TOTAL gives 0.0 for a type whose amounts are all null, where SUM would give null. A job
    // without records gives no rows, not a row of zeros.
    return rowMaps(db->select(
        QStringLiteral("SELECT record_type, COUNT(*) AS record_count, TOTAL(gross_amount) AS gross_amount_total, "
                       "TOTAL(discount_amount) AS discount_amount_total, TOTAL(net_amount) AS net_amount_total, "
                       "TOTAL(tax_amount) AS tax_amount_total, TOTAL(amount_paid) AS amount_paid_total, "
                       "TOTAL(reridar_due) AS reridar_due_total FROM staged_records WHERE job_id = ? "
                       "GROUP BY record_type ORDER BY record_type ASC"),
        { jobId }));
}

std::vector<MigrationStagingRow> MigrationStagingStore::financialYearSummaries(const QString &jobId)
{
    const std::shared_ptr<sqlite::Database> db = database();
    // COUNT(DISTINCT) passes over null document keys, so a group can have records and a document
    // count of 0. A document with records of two types counts once in each of their rows, so
    // adding up a year's document counts can exceed its number of documents.
    return rowMaps(db->select(
        QStringLiteral("SELECT financial_year, record_type, COUNT(*) AS record_count, "
                       "COUNT(DISTINCT source_document_key) AS document_count, TOTAL(gross_amount) AS gross_amount, "
                       "TOTAL(discount_amount) AS discount_amount, TOTAL(net_amount) AS net_amount, "
                       "TOTAL(tax_amount) AS tax_amount, TOTAL(amount_paid) AS amount_paid, "
                       "TOTAL(reridar_due) AS reridar_due, TOTAL(source_grand_total) AS source_grand_total "
                       "FROM staged_records WHERE job_id = ? AND financial_year IS NOT NULL AND financial_year <> '' "
                       "GROUP BY financial_year, record_type ORDER BY financial_year DESC, record_type ASC"),
        { jobId }));
}

} // namespace tarvello
