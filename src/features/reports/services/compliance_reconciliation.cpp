// Supplier statements: storing an imported statement as a version of its period, and the
// register that matches the purchase books against the newest version of each period.
// Matching never decides input tax credit: a matched bill still needs its eligibility review.
#include "core/database/database_rows.h"
#include "core/utils/money.h"
#include "features/reports/services/compliance_register_support.h"
#include "features/reports/services/compliance_reports_service.h"

#include <QtCore/QRegularExpression>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <unordered_map>
#include <unordered_set>

namespace tarvello {

namespace {

// Stores supplier statements and reconciles them with the purchase books. An import is checked as
// a whole and then added as one new row, so the newest row per period acts as that period's
// statement. Reconciliation loads those statements, tags each record with its period and file, and
// joins them to the purchase tax rows through a normalised supplier and bill number key. Bills
// come out first, each with a match status, followed by the statement records that no bill
// claimed. Nothing is written during reconciliation, so the statuses are worked out again on each
// call.
const char *const kRecordsNeeded
    = "Statement needs supplier_gstin, invoice_number, invoice_date, numeric taxable_value and total_tax.";

const char *const kMatched = "Matched — eligibility review still required";
const char *const kMismatch = "Date / amount mismatch";
const char *const kAmbiguous = "Duplicate / ambiguous — review";
const char *const kOnlyInBooks = "Only in books";
const char *const kOnlyOnStatement = "Only on statement";

// Hands back a reference to a shared null value when the key is absent, so callers can chain
// lookups without inserting keys or testing for presence. The static storage keeps that reference
// valid after the return.
const JsonMap &fieldOf(const JsonMap &row, const char *key)
{
    static const JsonMap kAbsent;
    const auto found = row.find(key);
    return found == row.end() ? kAbsent : *found;
}

// Numeric text such as "100" is refused, as are NaN and infinity, which a JSON dump would write as
// null.
bool finiteNumber(const JsonMap &value)
{
    return value.is_number() && std::isfinite(value.get<double>());
}

bool completeRecord(const JsonMap &record)
{
    // Tested first because a record may be any JSON value, and the lookups below are meant for
    // objects.
    if (!record.is_object())
        return false;
    // The GSTIN is upper-cased but not trimmed: a blank around it is a fault of the file.
    return ComplianceReportsService::validGstin(compliance::storedText(fieldOf(record, "supplier_gstin")).toUpper())
        && !compliance::storedText(fieldOf(record, "invoice_number")).trimmed().isEmpty()
        && compliance::storedDay(fieldOf(record, "invoice_date")).has_value()
        && finiteNumber(fieldOf(record, "taxable_value")) && finiteNumber(fieldOf(record, "total_tax"));
}

// The matching key: GSTIN and bill number, each trimmed and upper-cased.
std::string matchKey(const JsonMap &row, const char *numberKey)
{
    // The import keeps the bill number as the file wrote it, so both sides are normalised here: "
    // inv-7 " and "INV-7" give the same key. Inner blanks and punctuation still count, so "INV 7"
    // and "INV-7" stay apart.
    const QString gstin = compliance::storedText(fieldOf(row, "supplier_gstin")).trimmed().toUpper();
    const QString number = compliance::storedText(fieldOf(row, numberKey)).trimmed().toUpper();
    return QString(gstin + QLatin1Char('|') + number).toStdString();
}

// Two stored dates on one calendar day, as each is written; two unreadable dates agree.
bool sameDay(const JsonMap &left, const JsonMap &right)
{
    // Both sides are optionals, so a readable date never equals an unreadable one.
    return compliance::storedDay(left) == compliance::storedDay(right);
}

// Rupee amounts that agree to the paisa. Compared in whole paise, so that a pair such as
// 1000.00 and 1000.01 never falls outside the tolerance by a binary remainder.
bool withinOnePaisa(const JsonMap &left, const JsonMap &right)
{
    // Rounding to paise comes before the subtraction: 1000.00 and 1000.01 become 100000 and
    // 100001, differ by 1 and agree, while 1000.02 differs by 2 and does not.
    const qint64 a = rupeesToPaise(ComplianceReportsService::number(left));
    const qint64 b = rupeesToPaise(ComplianceReportsService::number(right));
    return std::llabs(a - b) <= 1;
}

// The stored statement records of one import, each a statement row: the record, then its
// period and file.
void appendStatementRows(compliance::Rows &into, const JsonMap &stored, const JsonMap &period, const JsonMap &file)
{
    JsonMap records;
    try {
        // Stored text is parsed again on every read, and a parse failure is turned into the
        // database format error that the other checks here raise.
        records = JsonMap::parse(compliance::storedText(stored).toStdString());
    } catch (const JsonMap::parse_error &error) {
        throw DatabaseFormatError(QString::fromUtf8(error.what()));
    }
    if (!records.is_array())
        throw DatabaseFormatError(QStringLiteral("A stored statement holds no list of records."));
    // The target already holds the records of periods read earlier, so room is added to its
    // present size.
    into.reserve(into.size() + records.size());
    for (JsonMap &record : records) {
        if (!record.is_object())
            throw DatabaseFormatError(QStringLiteral("A stored statement holds a record that is not an object."));
        // Set after parsing, so these two values replace any fields of the same name that came
        // with the imported record.
        record["statement_period"] = period;
        record["statement_file"] = file;
        into.push_back(std::move(record));
    }
}

} // namespace

// Accepts or refuses the statement as a whole: every check and the JSON conversion finish before
// the insert, so one bad record means that nothing is stored.
void ComplianceReportsService::importStatement(
    const QString &period, const QString &fileName, const Rows &records) const
{
    // Anchored so the whole text must match: "2024-07" passes, while "2024-13" and "2024-07-01" do
    // not. The pattern object is static and is built once.
    static const QRegularExpression periodPattern(
        QRegularExpression::anchoredPattern(QStringLiteral("[0-9]{4}-(0[1-9]|1[0-2])")));
    if (!periodPattern.match(period).hasMatch())
        throw DatabaseFormatError(QStringLiteral("Period must be YYYY-MM."));
    if (records.empty())
        throw DatabaseFormatError(QStringLiteral("No statement records were found."));
    // An empty list would pass this test, which is why it is refused separately above.
    if (!std::all_of(records.begin(), records.end(), completeRecord))
        throw DatabaseFormatError(QString::fromUtf8(kRecordsNeeded));

    JsonMap list = JsonMap::array();
    // The value must already be an array here, since get_ref throws when the held type differs.
    list.get_ref<JsonMap::array_t &>().assign(records.begin(), records.end());
    QString recordsJson;
    try {
        // The dump is strict about UTF-8 and throws on an invalid byte, so bad text is caught
        // before it can reach the table.
        recordsJson = QString::fromStdString(list.dump());
    } catch (const JsonMap::type_error &) {
        throw DatabaseFormatError(QStringLiteral("A statement record holds text that is not valid UTF-8."));
    }

    const std::shared_ptr<sqlite::Database> db = database();
    // One insert: a new version of the period; older versions stay stored.
    db->execute(QStringLiteral("INSERT INTO compliance_statement_imports "
                               "(id, user_id, period, filename, records_json, created_at) VALUES (?, ?, ?, ?, ?, ?)"),
        { db::newId(), userId(), period, fileName, recordsJson, db::nowText() });
    // Reached only when the insert did not throw, so listeners are not told of a failed import.
    _notifier();
}

// Builds the register in three passes: load the newest statements, index both sides by key, then
// give each bill a status and append the unclaimed records. With bills A and B and records B and
// C, A is only in books, B is compared, and C comes last as only on statement.
ComplianceReportsService::Rows ComplianceReportsService::reconciliationRows(
    const std::optional<QDateTime> &from, const std::optional<QDateTime> &to) const
{
    // The newest import of each period is its statement; a later insert wins a tie.
    Rows statement;
    // Kept apart from the record list, which can be empty although imports exist, for instance
    // after the date filter.
    bool anyImport = false;
    {
        // The block ends the prepared statement and drops this connection handle before the
        // purchase books are read.
        const std::shared_ptr<sqlite::Database> db = database();
        sqlite::Statement imports = db->prepare(
            QStringLiteral("SELECT period, filename, records_json FROM compliance_statement_imports WHERE user_id = ? "
                           "ORDER BY created_at DESC, rowid DESC"));
        imports.bindAll({ userId() });
        std::unordered_set<std::string> periods;
        while (imports.step()) {
            anyImport = true;
            const JsonMap period = db::jsonValue(imports.column(0));
            // Rows arrive newest first, so the first one seen for a period is its current version.
            // Older versions are skipped before their records are parsed, so damaged JSON in a
            // superseded import does not stop the register.
            if (!periods.insert(compliance::storedText(period).toStdString()).second)
                continue;
            appendStatementRows(statement, db::jsonValue(imports.column(2)), period, db::jsonValue(imports.column(1)));
        }
    }
    // Without any import the result is one explanatory row, and the bills are not listed as
    // missing from a statement.
    if (!anyImport) {
        JsonMap row = compliance::newRow(2);
        compliance::appendField(row, "match_status", "Statement not imported");
        compliance::appendField(
            row, "action", "Import reviewed JSON/CSV statement working data; no ITC eligibility is inferred.");
        return { std::move(row) };
    }

    Rows books = purchaseTaxRows(from, to);
    // Filtering comes after the version choice, so a date range cannot bring back an older import
    // of a period. The range applies to the record's own invoice date, not to its statement
    // period.
    if (from || to)
        statement = filter(statement, QStringLiteral("invoice_date"), from, to);

    // Maps each key to all its positions in the statement list. Positions are kept instead of one
    // record so that duplicates stay visible, and the list must not be reordered after this.
    std::unordered_map<std::string, std::vector<std::size_t>> statementAt;
    statementAt.reserve(statement.size());
    for (std::size_t i = 0; i < statement.size(); ++i)
        statementAt[matchKey(statement[i], "invoice_number")].push_back(i);
    // The keys run parallel to the books, and all bills are counted before any is classified.
    // Otherwise the first of two bills with one key would look unique.
    std::vector<std::string> bookKeys;
    bookKeys.reserve(books.size());
    std::unordered_map<std::string, std::size_t> billsPerKey;
    billsPerKey.reserve(books.size());
    for (const JsonMap &bill : books) {
        bookKeys.push_back(matchKey(bill, "bill_number"));
        ++billsPerKey[bookKeys.back()];
    }

    // One flag per statement record, set once a bill has accounted for it. The last loop lists the
    // records still unset.
    std::vector<bool> claimed(statement.size(), false);
    Rows rows;
    rows.reserve(books.size() + statement.size());
    static const std::vector<std::size_t> kNone;
    for (std::size_t b = 0; b < books.size(); ++b) {
        JsonMap &bill = books[b];
        const auto found = statementAt.find(bookKeys[b]);
        const std::vector<std::size_t> &positions = found == statementAt.end() ? kNone : found->second;
        // A repeat on either side makes the pairing uncertain, so no amounts are compared or
        // copied. Two bills "INV-7" against one record are both marked ambiguous, and the record
        // is claimed so that it is not also listed as only on statement.
        if (positions.size() > 1 || billsPerKey[bookKeys[b]] > 1) {
            for (const std::size_t at : positions)
                claimed[at] = true;
            bill["match_status"] = kAmbiguous;
        } else if (positions.empty()) {
            bill["match_status"] = kOnlyInBooks;
        } else {
            claimed[positions.front()] = true;
            const JsonMap &record = statement[positions.front()];
            // The key is already equal here, so the status rests on date, taxable value and tax
            // together; a failure in one is enough for a mismatch.
            const bool agrees = sameDay(fieldOf(bill, "purchase_date"), fieldOf(record, "invoice_date"))
                && withinOnePaisa(fieldOf(bill, "taxable_value"), fieldOf(record, "taxable_value"))
                && withinOnePaisa(fieldOf(bill, "recorded_purchase_tax"), fieldOf(record, "total_tax"));
            bill["match_status"] = agrees ? kMatched : kMismatch;
            // Copied for matches and mismatches alike, so the differing figures can be seen beside
            // those of the books.
            bill["portal_taxable"] = fieldOf(record, "taxable_value");
            bill["portal_tax"] = fieldOf(record, "total_tax");
            bill["statement_file"] = fieldOf(record, "statement_file");
            bill["statement_period"] = fieldOf(record, "statement_period");
        }
        // Moving empties the bill in its old place, which is harmless because later turns use the
        // saved keys and counts.
        rows.push_back(std::move(bill));
    }
    for (std::size_t i = 0; i < statement.size(); ++i) {
        if (claimed[i])
            continue;
        // Records can be moved out now, since the matching loop that read them has finished.
        statement[i]["match_status"] = kOnlyOnStatement;
        rows.push_back(std::move(statement[i]));
    }
    return rows;
}

} // namespace tarvello
