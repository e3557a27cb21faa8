// The purchase-side registers: recorded purchase tax, the purchase inward register with
// supplier licences, and the expiry register of batches in stock and saved supplier returns.
// Purchase tax is shown as recorded; no register decides input tax credit eligibility.
#include "core/database/database_rows.h"
#include "core/database/posted_purchase.h"
#include "features/reports/services/compliance_register_support.h"
#include "features/reports/services/compliance_reports_service.h"

#include <iterator>
#include <utility>

namespace tarvello {

namespace {

// Purchases of the shop that are neither draft nor cancelled; a purchase without a status
// counts. The status is checked again row by row (`counts`), since SQL trims fewer blanks.
const QString kPurchasesWhere = QStringLiteral(" WHERE ") + compliance::shopBooks(QStringLiteral("p."))
    + QStringLiteral(" AND ") + postedPurchaseCondition(QStringLiteral("p."));
// A left join, so a purchase whose supplier has no contact keeps its row with a null GSTIN.
// Matching the user id as well keeps another shop's contact out.
const QString kSupplierJoin = QStringLiteral(" LEFT JOIN contacts c ON c.id = p.supplier_id AND c.user_id = p.user_id");

// Column 0 is the status that `counts` reads; columns 1 to 8 must keep the order of
// kPurchaseTaxKeys, which are paired with them by position alone.
const QString kPurchaseTaxSelect = QStringLiteral(
    "SELECT p.status, p.id, p.reference_number, p.date, p.supplier_name, c.gstin, p.subtotal, p.tax_amount,"
    " p.total_amount FROM purchases p");
const char *const kPurchaseTaxKeys[] = { "purchase_id", "bill_number", "purchase_date", "supplier_name",
    "supplier_gstin", "taxable_value", "recorded_purchase_tax", "total_amount" };

// Column 0 is the status, columns 1 to 18 pair with kInwardKeys, and column 19 is the licence flag
// that getPharmacyInwardRows reads by its position after the keys. A new column needs its key at
// the same place, before the flag.
const QString kInwardSelect = QStringLiteral(
    "SELECT p.status, it.id, p.id, p.reference_number, p.date, p.supplier_name, c.gstin, c.address, s.licence,"
    " it.product_id, it.item_name_snapshot, it.batch_number, it.expiry_date, it.quantity, it.unit, it.unit_cost,"
    " it.mrp, it.tax_rate, it.total, s.contact_id IS NOT NULL"
    " FROM purchase_items it JOIN purchases p ON p.id = it.purchase_id");
// s.contact_id is null when no supplier record matched, which is what the last column of
// kInwardSelect tests.
const QString kLicenceJoin
    = QStringLiteral(" LEFT JOIN compliance_suppliers s ON s.contact_id = p.supplier_id AND s.user_id = p.user_id");
const char *const kInwardKeys[] = { "purchase_item_id", "purchase_id", "bill_number", "purchase_date", "supplier_name",
    "supplier_gstin", "supplier_address", "supplier_licence", "product_id", "item_name_snapshot", "batch_number",
    "expiry_date", "purchased_quantity", "purchase_unit", "unit_cost", "purchase_mrp", "tax_rate", "line_total" };

// The quantity is selected twice: column 0 for the check in _expiryRows, and again among columns 1
// to 6, which pair with kBatchKeys. The inner join leaves out a batch whose product is not found
// in the same shop.
const QString kBatchesSelect
    = QStringLiteral("SELECT b.quantity, b.product_id, p.name, b.batch_number, b.expiry_date, b.quantity, b.status"
                     " FROM product_batches b JOIN products p ON p.id = b.product_id AND p.user_id = b.user_id"
                     " WHERE ")
    + compliance::shopBooks(QStringLiteral("b.")) + QStringLiteral(" AND b.quantity > 0");
const char *const kBatchKeys[]
    = { "product_id", "medicine_name", "batch_number", "expiry_date", "current_batch_quantity", "saved_status" };

// No status is filtered here: a return is listed whatever its state, and the state is shown in the
// row. With no leading check column, the keys pair from column 0.
const QString kReturnsSelect
    = QStringLiteral("SELECT r.id, r.return_number, r.date, r.supplier_name, r.status, ri.product_name, ri.purchase_id,"
                     " ri.batch_number, ri.expiry_date, ri.quantity, ri.reason"
                     " FROM purchase_returns r JOIN purchase_return_items ri ON ri.return_id = r.id WHERE ")
    + compliance::shopBooks(QStringLiteral("r."));
const char *const kReturnKeys[] = { "return_id", "return_number", "return_date", "supplier_name", "return_status",
    "medicine_name", "purchase_id", "batch_number", "expiry_date", "return_quantity", "reason" };

// Blanks and letter case are ignored, so " Cancelled " does not count, while a null status reads
// as empty text and does.
bool counts(const QVariant &status)
{
    const QString state = status.toString().trimmed().toLower();
    return state != QLatin1String("draft") && state != QLatin1String("cancelled");
}

// A row of `keys` from the statement's columns, beginning at `first`.
template<size_t N> JsonMap rowOf(const sqlite::Statement &statement, int first, const char *const (&keys)[N])
{
    // One place more than the keys, for a field added afterwards such as the review note of the
    // purchase registers.
    JsonMap row = compliance::newRow(N + 1);
    // Key k reads column first + k: with `first` at 1, the third inward key, bill_number, comes
    // from column 3. N comes from the array itself, so a key without a column would read past the
    // ones meant for it.
    for (size_t k = 0; k < N; ++k)
        compliance::appendField(row, keys[k], db::jsonValue(statement.column(first + int(k))));
    return row;
}

// The shop id goes first because the shop condition stands before the period condition in the
// statements that use this.
QVariantList bound(const QString &shopId, const compliance::PeriodCondition &period)
{
    QVariantList values { shopId };
    values.append(period.values);
    return values;
}

// The rows of `keys` (from column 1 on) of the purchases that count, `select` joined with
// their suppliers and `joins`, ordered by purchase date; `finish` adds a row's last values.
template<size_t N, typename Finish>
compliance::Rows countedPurchases(sqlite::Database &db, const QString &shopId, const QString &select,
    const QString &joins, const QString &order, const char *const (&keys)[N], const std::optional<QDateTime> &from,
    const std::optional<QDateTime> &to, Finish finish)
{
    const compliance::PeriodCondition period = compliance::periodCondition(
        QStringLiteral("purchases"), QStringLiteral("p"), QStringLiteral("date"), from, to);
    sqlite::Statement statement = db.prepare(
        select + kSupplierJoin + joins + kPurchasesWhere + period.sql + QStringLiteral(" ORDER BY ") + order);
    statement.bindAll(bound(shopId, period));
    compliance::Rows rows;
    while (statement.step()) {
        // Each select passed in must therefore have the purchase status as column 0.
        if (!counts(statement.column(0)))
            continue;
        JsonMap row = rowOf(statement, 1, keys);
        // Runs while the statement is still on this row, so `finish` can read columns beyond the
        // keys.
        finish(row, statement);
        rows.push_back(std::move(row));
    }
    // Finds the date by its key in the finished rows, so each key list passed in must hold
    // purchase_date.
    compliance::orderWithin(rows, "purchase_date", compliance::DateOrder::NewestFirst, from, to);
    return rows;
}

} // namespace

ComplianceReportsService::Rows ComplianceReportsService::purchaseTaxRows(
    const std::optional<QDateTime> &from, const std::optional<QDateTime> &to) const
{
    return countedPurchases(*database(), userId(), kPurchaseTaxSelect, QString(),
        QStringLiteral("p.date DESC, p.rowid"), kPurchaseTaxKeys, from, to,
        [](JsonMap &row, const sqlite::Statement &) {
            // The same note on each row, whatever the tax figure, since nothing read here settles
            // whether credit is allowed.
            compliance::appendField(row, "itc_review", "Eligibility not determined from purchase alone");
        });
}

// Gives one row per purchase item, so a bill with three items appears three times with its bill
// and supplier details repeated.
ComplianceReportsService::Rows ComplianceReportsService::getPharmacyInwardRows(
    const std::optional<QDateTime> &from, const std::optional<QDateTime> &to) const
{
    return countedPurchases(*database(), userId(), kInwardSelect, kLicenceJoin, QStringLiteral("p.date DESC, it.id"),
        kInwardKeys, from, to, [](JsonMap &row, const sqlite::Statement &statement) {
            // The last column says whether the shop saved a licence for the supplier.
            compliance::appendField(row, "review_status",
                statement.column(std::size(kInwardKeys) + 1).toLongLong() != 0 ? "Owner-entered supplier licence"
                                                                               : "Supplier licence missing");
        });
}

// Reads batches and returns under one transaction, so both lists show the same state of the
// database. The period means something different for each: the expiry date for batches, the return
// date for returns. A batch expiring in December but returned in May is therefore found among the
// returns of a May period.
ComplianceReportsService::Rows ComplianceReportsService::_expiryRows(
    const std::optional<QDateTime> &from, const std::optional<QDateTime> &to) const
{
    const std::shared_ptr<sqlite::Database> db = database();
    // Only reads: no stock, batch or supplier figure changes, and the period is the window.
    compliance::ReadTransaction read(*db);

    const compliance::PeriodCondition expiring = compliance::periodCondition(
        QStringLiteral("product_batches"), QStringLiteral("b"), QStringLiteral("expiry_date"), from, to);
    sqlite::Statement batches
        = db->prepare(kBatchesSelect + expiring.sql + QStringLiteral(" ORDER BY b.expiry_date, b.rowid"));
    batches.bindAll(bound(userId(), expiring));
    Rows batchRows;
    while (batches.step()) {
        // Repeats the SQL test on the converted number, because SQLite ranks text above numbers
        // and a quantity held as text can pass `> 0` there.
        if (number(db::jsonValue(batches.column(0))) <= 0)
            continue;
        batchRows.push_back(rowOf(batches, 1, kBatchKeys));
    }
    // Each list is ordered before the two are joined, as they run in opposite directions: earliest
    // expiry first here, newest return first below.
    compliance::orderWithin(batchRows, "expiry_date", compliance::DateOrder::EarliestFirst, from, to);

    const compliance::PeriodCondition dated = compliance::periodCondition(
        QStringLiteral("purchase_returns"), QStringLiteral("r"), QStringLiteral("date"), from, to);
    sqlite::Statement returns
        = db->prepare(kReturnsSelect + dated.sql + QStringLiteral(" ORDER BY r.date DESC, r.rowid, ri.rowid"));
    returns.bindAll(bound(userId(), dated));
    Rows returnRows;
    while (returns.step())
        returnRows.push_back(rowOf(returns, 0, kReturnKeys));
    compliance::orderWithin(returnRows, "return_date", compliance::DateOrder::NewestFirst, from, to);

    Rows rows;
    // Batches come first, then returns. The section text tells apart rows whose keys differ, such
    // as current_batch_quantity and return_quantity. Both lists are moved from, so they must not
    // be read after this.
    compliance::appendWithSection(rows, "Batch expiry date", std::move(batchRows));
    compliance::appendWithSection(rows, "Saved supplier return; status shown", std::move(returnRows));
    return rows;
}

} // namespace tarvello
