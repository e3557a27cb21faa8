// The outward registers: sales rows (GSTR-1 working, B2B and B2C) and the HSN lines the
// compliance snapshots recorded. One statement, in one read transaction, reads the posted
// sales of the period with their snapshots and the sums of their stored lines (and for the
// HSN working the lines the snapshots recorded), never one query per sale; only a sale
// with an amount stored as text has its lines read again, to read each with `number`.
#include "core/database/database_errors.h"
#include "core/database/database_rows.h"
#include "core/utils/money.h"
#include "features/reports/services/compliance_register_support.h"
#include "features/reports/services/compliance_reports_service.h"

#include <QtCore/QHash>

#include <iterator>

namespace tarvello {

namespace {

using compliance::Rows;

// The posted sales of the shop. Status and deletion are checked again row by row with the
// posting rule (`posted`); the SQL only leaves out rows that rule leaves out too.
const QString kPostedSalesRule
    = QStringLiteral(" AND i.status IS NOT NULL"
                     " AND LOWER(TRIM(i.status, ' ' || char(9, 10, 11, 12, 13))) NOT IN ('draft', 'cancelled')"
                     " AND COALESCE(i.deleted_at, '') = ''");

// The WHERE clause of the posted sales of the period. With a period the sales are found by
// their row ids; the unary plus keeps the planner from walking every sale of the shop
// through the owner index instead.
QString postedSalesWhere(const compliance::PeriodCondition &period)
{
    return QStringLiteral(" WHERE ") + compliance::shopBooks(QStringLiteral("i."), !period.sql.isEmpty())
        + kPostedSalesRule + period.sql;
}

const QString kWithSnapshots = QStringLiteral(
    " FROM invoices i LEFT JOIN compliance_invoice_records r ON r.user_id = i.user_id AND r.invoice_id = i.id");

// The invoice columns, then what the tax snapshot recorded of the recipient. Text that is
// empty reads as no snapshot; a snapshot that is not a JSON object has none of the keys.
const QString kInvoiceColumns = QStringLiteral(
    "SELECT i.id, i.invoice_number, i.date, i.customer_name, i.status, i.deleted_at, i.subtotal,"
    " i.subtotal_basis_version, i.discount_amount, i.tax_amount, i.total_amount, i.place_of_supply_state_code");
const char *const kTaxSnapshotColumns[] = {
    "json_type(NULLIF(r.tax_json, '')) = 'object' AND instr(r.tax_json, '\"') > 0",
    // The recorded values in one JSON array (null where absent), so the snapshot is parsed
    // once, not once per value.
    "json_extract(NULLIF(r.tax_json, ''), '$.customer_name', '$.customer_gstin', '$.identity_source',"
    " '$.identity_missing', '$.place_of_supply_state_code')",
    // The sale's stored lines, summed in the same statement. A scalar subquery gives one
    // value, so the figures travel as one text: line count, lines with a taxable amount,
    // the five sums (exact to the last bit) and how many lines hold an amount stored as text.
    "(SELECT printf('%d %d %!.17g %!.17g %!.17g %!.17g %!.17g %d', COUNT(*), COUNT(ii.taxable_amount),"
    " TOTAL(CASE WHEN typeof(ii.taxable_amount) IN ('integer', 'real') THEN ii.taxable_amount END),"
    " TOTAL(CASE WHEN typeof(ii.cgst_amount) IN ('integer', 'real') THEN ii.cgst_amount END),"
    " TOTAL(CASE WHEN typeof(ii.sgst_amount) IN ('integer', 'real') THEN ii.sgst_amount END),"
    " TOTAL(CASE WHEN typeof(ii.igst_amount) IN ('integer', 'real') THEN ii.igst_amount END),"
    " TOTAL(CASE WHEN typeof(ii.utgst_amount) IN ('integer', 'real') THEN ii.utgst_amount END),"
    " TOTAL(typeof(ii.taxable_amount) NOT IN ('integer', 'real', 'null')"
    " OR typeof(ii.cgst_amount) NOT IN ('integer', 'real', 'null')"
    " OR typeof(ii.sgst_amount) NOT IN ('integer', 'real', 'null')"
    " OR typeof(ii.igst_amount) NOT IN ('integer', 'real', 'null')"
    " OR typeof(ii.utgst_amount) NOT IN ('integer', 'real', 'null'))) FROM invoice_items ii WHERE ii.invoice_id = "
    "i.id)",
};

// The select list of the sales statement. With the snapshot lines joined (HSN working), a
// sale comes once per line; its own figures are worked out on its first row only (the first
// element, or the row without one), since SQLite evaluates every column for every row; and
// the sums of its stored lines only for a sale whose snapshot recorded none, the one case
// where the HSN working shows them.
QString salesColumns(bool snapshotLines)
{
    QString columns = kInvoiceColumns;
    const size_t count = std::size(kTaxSnapshotColumns);
    for (size_t c = 0; c < count; ++c) {
        const QString expression = QString::fromUtf8(kTaxSnapshotColumns[c]);
        QString column = expression;
        if (snapshotLines)
            column = (c + 1 == count ? QStringLiteral("CASE WHEN l.key IS NULL THEN ")
                                     : QStringLiteral("CASE WHEN COALESCE(l.key, 0) = 0 THEN "))
                + expression + QStringLiteral(" END");
        columns += QStringLiteral(", ") + column;
    }
    return columns;
}

enum SalesColumn {
    Id,
    InvoiceNumber,
    Date,
    CustomerName,
    SaleStatus,
    SaleDeletedAt,
    Subtotal,
    BasisVersion,
    Discount,
    TaxAmount,
    TotalAmount,
    PlaceOfSupply,
    HasSnapshot,
    SnapshotValues, // the values of kSnapshotKeys
    LineFigures,
    SnapshotLines, // the three columns of compliance::snapshotLine, for the HSN working
};

// What the tax snapshot recorded of the recipient, in the order of the SnapshotValues array.
enum SnapshotKey { CustomerNameKey, GstinKey, IdentitySourceKey, IdentityMissingKey, PlaceOfSupplyKey, SnapshotKeys };

const QString kLinesOfOneSale = QStringLiteral("SELECT taxable_amount, cgst_amount, sgst_amount, igst_amount, "
                                               "utgst_amount FROM invoice_items WHERE invoice_id = ?");

// The lines each snapshot recorded, with the values the HSN working shows.
const std::vector<const char *> kHsnLineKeys
    = { "hsn_code", "unit", "quantity", "tax_rate", "taxable_amount", "tax_amount" };
const QString kTaxJsonColumn = QStringLiteral("r.tax_json");

const char *const kCategoryB2B = "B2B";
const char *const kCategoryB2C = "B2C";
const char *const kCategoryReview = "Review";

struct LineSums
{
    qint64 lines = 0;
    qint64 taxedLines = 0;
    double taxable = 0;
    double components[4] = {};
};

// A recorded value that says "yes", by the lenient rule every record reads flags with:
// true, a non-zero number, or the text true or 1.
bool truthy(const std::optional<JsonMap> &value)
{
    if (!value)
        return false;
    JsonMap holder = JsonMap::object();
    holder["flag"] = *value;
    return readBool(holder, "flag");
}

// The values the snapshot recorded, in the order of SnapshotKey; nothing where a value is
// absent or null (or there is no snapshot).
std::vector<std::optional<JsonMap>> snapshotValues(const QVariant &array)
{
    std::vector<std::optional<JsonMap>> values(SnapshotKeys);
    if (array.isNull())
        return values;
    const JsonMap recorded = JsonMap::parse(array.toString().toStdString());
    for (size_t k = 0; k < values.size() && k < recorded.size(); ++k)
        if (!recorded[k].is_null())
            values[k] = recorded[k];
    return values;
}

} // namespace

struct ComplianceReportsService::SalesPass
{
    Rows rows; // in the order the statement gives them
    // Invoice id -> the lines its snapshot recorded (the values of kHsnLineKeys); sales
    // whose snapshot holds no line list are absent.
    QHash<QString, std::vector<compliance::LineValues>> snapshotLines;
};

namespace {

// The figures of a sale's lines from the packed text of the sales statement. Amounts stored
// as text are read again line by line with the one number rule.
LineSums lineSums(sqlite::Database &db, const QString &invoiceId, const QString &figures)
{
    const QStringList parts = figures.split(QLatin1Char(' '));
    LineSums sum;
    if (parts.size() != 8)
        return sum;
    sum.lines = parts[0].toLongLong();
    sum.taxedLines = parts[1].toLongLong();
    if (parts[7].toDouble() == 0) {
        sum.taxable = roundMoney(parts[2].toDouble());
        for (int c = 0; c < 4; ++c)
            sum.components[c] = roundMoney(parts[3 + c].toDouble());
        return sum;
    }
    compliance::RupeeSum taxable;
    compliance::RupeeSum components[4];
    for (const sqlite::Row &line : db.select(kLinesOfOneSale, { invoiceId })) {
        taxable.add(ComplianceReportsService::number(db::jsonValue(line.value(0))));
        for (int c = 0; c < 4; ++c)
            components[c].add(ComplianceReportsService::number(db::jsonValue(line.value(c + 1))));
    }
    sum.taxable = taxable.rupees();
    for (int c = 0; c < 4; ++c)
        sum.components[c] = components[c].rupees();
    return sum;
}

} // namespace

ComplianceReportsService::SalesPass ComplianceReportsService::_salesPass(
    const std::optional<QDateTime> &from, const std::optional<QDateTime> &to, bool snapshotLines) const
{
    const std::shared_ptr<sqlite::Database> db = database();
    const compliance::PeriodCondition period = compliance::periodCondition(
        QStringLiteral("invoices"), QStringLiteral("i"), QStringLiteral("date"), from, to);
    QVariantList values { userId() };
    values.append(period.values);

    compliance::ReadTransaction read(*db);
    SalesPass pass;
    // One statement reads each sale once, with its snapshot and the sums of its stored lines,
    // and for the HSN working the lines the snapshot recorded, one row each (a sale's rows
    // come together). The rows are ordered afterwards by the date as read, so the statement
    // needs no ORDER BY.
    sqlite::Statement statement = db->prepare(salesColumns(snapshotLines)
        + (snapshotLines ? QStringLiteral(", ") + compliance::snapshotLinesSelect(kTaxJsonColumn, kHsnLineKeys)
                         : QString())
        + kWithSnapshots
        + (snapshotLines ? QStringLiteral(" LEFT") + compliance::snapshotLinesJoin(kTaxJsonColumn) : QString())
        + postedSalesWhere(period));
    statement.bindAll(values);
    QString previous;
    while (statement.step()) {
        if (!_posted(statement.column(SaleStatus), statement.column(SaleDeletedAt)))
            continue;

        const QString invoiceId = statement.column(Id).toString();
        if (snapshotLines) {
            std::optional<compliance::LineValues> line
                = compliance::snapshotLine(statement, SnapshotLines, kHsnLineKeys.size(),
                    QStringLiteral("A compliance snapshot holds a line list that is not a list of lines."));
            if (line)
                pass.snapshotLines[invoiceId].push_back(std::move(*line));
            if (invoiceId == previous)
                continue; // a further line of the sale just built
            previous = invoiceId;
        }
        const bool hasSnapshot = statement.column(HasSnapshot).toLongLong() != 0;
        const std::vector<std::optional<JsonMap>> recorded = snapshotValues(statement.column(SnapshotValues));
        const std::optional<JsonMap> &snapshotName = recorded[CustomerNameKey];
        const std::optional<JsonMap> &snapshotGstin = recorded[GstinKey];
        const std::optional<JsonMap> &identitySource = recorded[IdentitySourceKey];
        const std::optional<JsonMap> &snapshotPlace = recorded[PlaceOfSupplyKey];
        const QString gstin = snapshotGstin ? _text(*snapshotGstin).trimmed().toUpper() : QString();

        // Only a valid GSTIN recorded on the snapshot makes a sale B2B, never a business name.
        const char *category = kCategoryB2C;
        if (!hasSnapshot || truthy(recorded[IdentityMissingKey]))
            category = kCategoryReview;
        else if (!gstin.isEmpty())
            category = validGstin(gstin) ? kCategoryB2B : kCategoryReview;

        const LineSums sum = lineSums(*db, invoiceId, statement.column(LineFigures).toString());
        double taxable = 0;
        if (sum.lines > 0 && sum.taxedLines == sum.lines) {
            taxable = sum.taxable;
        } else {
            // From basis version 2 on the stored subtotal is already net of the invoice discount.
            const double subtotal = number(db::jsonValue(statement.column(Subtotal)));
            const double discount = number(db::jsonValue(statement.column(Discount)));
            taxable = number(db::jsonValue(statement.column(BasisVersion))) < 2
                ? paiseToRupees(rupeesToPaise(subtotal) - rupeesToPaise(discount))
                : subtotal;
        }
        const JsonMap invoiceName = db::jsonValue(statement.column(CustomerName));
        const JsonMap invoicePlace = db::jsonValue(statement.column(PlaceOfSupply));

        using compliance::appendField;
        JsonMap row = compliance::newRow(16);
        appendField(row, "invoice_id", db::jsonValue(statement.column(Id)));
        appendField(row, "invoice_number", db::jsonValue(statement.column(InvoiceNumber)));
        appendField(row, "invoice_date", db::jsonValue(statement.column(Date)));
        appendField(row, "customer_name",
            snapshotName                ? *snapshotName
                : invoiceName.is_null() ? JsonMap("")
                                        : invoiceName);
        appendField(row, "customer_gstin", gstin.toStdString());
        appendField(row, "reporting_category", category);
        appendField(
            row, "identity_source", identitySource ? *identitySource : JsonMap("Legacy identity missing — review"));
        appendField(row, "place_of_supply",
            snapshotPlace                ? *snapshotPlace
                : invoicePlace.is_null() ? JsonMap("")
                                         : invoicePlace);
        appendField(row, "taxable_value", taxable);
        appendField(row, "total_tax", db::jsonValue(statement.column(TaxAmount)));
        appendField(row, "total_amount", db::jsonValue(statement.column(TotalAmount)));
        appendField(row, "cgst_amount", sum.components[0]);
        appendField(row, "sgst_amount", sum.components[1]);
        appendField(row, "igst_amount", sum.components[2]);
        appendField(row, "utgst_amount", sum.components[3]);
        pass.rows.push_back(std::move(row));
    }
    return pass;
}

ComplianceReportsService::Rows ComplianceReportsService::getSalesRows(
    const std::optional<QDateTime> &from, const std::optional<QDateTime> &to) const
{
    Rows rows = _salesPass(from, to, false).rows;
    compliance::orderWithin(rows, "invoice_date", compliance::DateOrder::NewestFirst, from, to);
    return rows;
}

namespace {

ComplianceReportsService::Rows withCategory(const ComplianceReportsService::Rows &rows, const char *category)
{
    ComplianceReportsService::Rows kept;
    for (const JsonMap &row : rows)
        if (row.value("reporting_category", std::string()) == category)
            kept.push_back(row);
    return kept;
}

} // namespace

ComplianceReportsService::Rows ComplianceReportsService::getGstB2BRows(
    const std::optional<QDateTime> &from, const std::optional<QDateTime> &to) const
{
    return withCategory(getSalesRows(from, to), kCategoryB2B);
}

ComplianceReportsService::Rows ComplianceReportsService::getGstB2CRows(
    const std::optional<QDateTime> &from, const std::optional<QDateTime> &to) const
{
    return withCategory(getSalesRows(from, to), kCategoryB2C);
}

ComplianceReportsService::Rows ComplianceReportsService::_hsnRows(
    const std::optional<QDateTime> &from, const std::optional<QDateTime> &to) const
{
    SalesPass pass = _salesPass(from, to, true);
    compliance::orderWithin(pass.rows, "invoice_date", compliance::DateOrder::NewestFirst, from, to);

    // The pass is this call's own: its values move into the rows rather than being copied.
    Rows rows;
    rows.reserve(pass.rows.size());
    for (JsonMap &sale : pass.rows) {
        const auto lines = pass.snapshotLines.find(_text(sale.at("invoice_id")));
        if (lines == pass.snapshotLines.end() || lines->empty()) {
            compliance::appendField(sale, "hsn", "Historical HSN not recorded — review original bill");
            rows.push_back(std::move(sale));
            continue;
        }
        for (compliance::LineValues &line : *lines) {
            // The values in the order of kHsnLineKeys.
            JsonMap &hsnCode = line[0];
            const bool recorded = !hsnCode.is_null() && !_text(hsnCode).trimmed().isEmpty();
            using compliance::appendField;
            JsonMap row = compliance::newRow(11);
            appendField(row, "invoice_id", sale.at("invoice_id"));
            appendField(row, "invoice_number", sale.at("invoice_number"));
            appendField(row, "invoice_date", sale.at("invoice_date"));
            appendField(row, "reporting_category", sale.at("reporting_category"));
            appendField(row, "hsn", recorded ? std::move(hsnCode) : JsonMap("Not recorded — review"));
            appendField(row, "unit", std::move(line[1]));
            appendField(row, "quantity", std::move(line[2]));
            appendField(row, "tax_rate", std::move(line[3]));
            appendField(row, "taxable_value", std::move(line[4]));
            appendField(row, "tax", std::move(line[5]));
            appendField(row, "document_status", "Posted document; notes/amendments require their original references");
            rows.push_back(std::move(row));
        }
    }
    return rows;
}

} // namespace tarvello
