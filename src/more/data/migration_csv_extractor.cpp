// The CSV register extractor: delimiter, register kind, required columns, Indian dates and
// rupee amounts, and the explicit totals kept as evidence.
#include "more/data/migration_csv_extractor.h"

#include "more/data/migration_generic_extractor_internal.h"
#include "more/data/migration_stop_point.h"

#include <QtCore/QDate>
#include <QtCore/QDateTime>
#include <QtCore/QHash>
#include <QtCore/QRegularExpression>
#include <QtCore/QSet>
#include <QtCore/QTimeZone>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <set>

namespace tarvello {

namespace {

// This is 64 * 1024 * 1024, counted in QString characters and not in file bytes. The warning in
// extractMigrationCsv() spells the number out, so both must change together.
constexpr qsizetype maxTextCharacters = 67108864;
// The header and blank rows count towards this limit too, so fewer data rows than this fit.
constexpr int maxRows = 250000;
constexpr int maxCells = 512;
constexpr qsizetype maxCellCharacters = 65536;
// What a record's own and canonical fields cost of the build budget besides its cells (about
// 4 KB of memory, the worth of two dozen JSON values).
constexpr qint64 kRegisterRecordValues = 24;

using Aliases = QStringList;
using HeaderIndex = QHash<QString, int>;
using Row = QStringList;

// One column of the canonical record: the key it is stored under, the headers it may come from and
// how its cell is read.
struct Field
{
    const char *name;
    // In order of preference, as firstIndex() takes the first alias that has a column. Empty for
    // derived fields.
    Aliases aliases;
    // A derived field has no column of its own; normalizeRecord() works it out by its name, so a
    // new derived field needs a branch there.
    enum Kind { text, number, date, derived } kind;
};

// Aliases here and below are written the way normalizeHeader() leaves a header: lower-case letters
// and digits only. "Invoice No." is found as "invoiceno"; an alias with a space, dot or capital
// would never match.
const Aliases &invoiceAliases()
{
    static const Aliases a = { QStringLiteral("invoiceno"), QStringLiteral("invoicenumber"), QStringLiteral("billno"),
        QStringLiteral("billnumber"), QStringLiteral("voucherno"), QStringLiteral("vouchernumber"),
        QStringLiteral("refno") };
    return a;
}
const Aliases &dateAliases()
{
    static const Aliases a = { QStringLiteral("date"), QStringLiteral("invoicedate"), QStringLiteral("billdate"),
        QStringLiteral("voucherdate"), QStringLiteral("transactiondate") };
    return a;
}
const Aliases &partyNameAliases()
{
    static const Aliases a = { QStringLiteral("partyname"), QStringLiteral("ledgername"), QStringLiteral("accountname"),
        QStringLiteral("customername"), QStringLiteral("suppliername"), QStringLiteral("vendorname") };
    return a;
}
// General words such as "particulars" and "description" stand last, so a column named "Item Name"
// is preferred when both exist. A match here also counts as having an item column in
// identifyKind().
const Aliases &itemNameAliases()
{
    static const Aliases a = { QStringLiteral("itemname"), QStringLiteral("productname"), QStringLiteral("item"),
        QStringLiteral("product"), QStringLiteral("particulars"), QStringLiteral("description") };
    return a;
}
const Aliases &itemCodeAliases()
{
    static const Aliases a = { QStringLiteral("itemcode"), QStringLiteral("productcode"), QStringLiteral("itemid"),
        QStringLiteral("productid"), QStringLiteral("sku"), QStringLiteral("barcode") };
    return a;
}
const Aliases &partyCodeAliases()
{
    static const Aliases a = { QStringLiteral("partycode"), QStringLiteral("partyid"), QStringLiteral("ledgercode"),
        QStringLiteral("ledgerid"), QStringLiteral("accountcode") };
    return a;
}
const Aliases &unitAliases()
{
    static const Aliases a
        = { QStringLiteral("unit"), QStringLiteral("baseunit"), QStringLiteral("uom"), QStringLiteral("measureunit") };
    return a;
}
const Aliases &quantityAliases()
{
    static const Aliases a = { QStringLiteral("quantity"), QStringLiteral("qty"), QStringLiteral("billedqty"),
        QStringLiteral("stockqty") };
    return a;
}
const Aliases &rateAliases()
{
    static const Aliases a
        = { QStringLiteral("rate"), QStringLiteral("unitrate"), QStringLiteral("price"), QStringLiteral("itemrate") };
    return a;
}
// Used for the taxable_amount field, for telling a tax register from others and as a required
// column of one, so a new alias changes all three.
const Aliases &taxableAliases()
{
    static const Aliases a = { QStringLiteral("taxablevalue"), QStringLiteral("taxableamount"),
        QStringLiteral("assessablevalue"), QStringLiteral("taxable") };
    return a;
}
// A column with one of these names is the strongest sign in identifyKind(): with an item and a
// quantity it makes the file a stock movement register before other tests are tried.
const Aliases &movementAliases()
{
    static const Aliases a
        = { QStringLiteral("movementtype"), QStringLiteral("transactiontype"), QStringLiteral("stocktype") };
    return a;
}

// Makes one required group from two, so that a column from either is enough, such as a party code
// or a party name.
Aliases joined(const Aliases &a, const Aliases &b)
{
    return a + b;
}

// The canonical fields in the order of the normalised map.
const std::vector<Field> &fields()
{
    // The names are also used as plain strings in requiredValues(), invalidNumericFields() and
    // typedRecord(), so a renamed field must be renamed there. The total columns and the tax
    // amount repeat aliases found in totalKinds(); there the cell is kept as text, here as a
    // number.
    static const std::vector<Field> table = {
        { "record_type", {}, Field::derived },
        { "source_key", {}, Field::derived },
        { "source_invoice_number", invoiceAliases(), Field::text },
        { "transaction_date", dateAliases(), Field::date },
        { "party_source_key", {}, Field::derived },
        { "party_name", partyNameAliases(), Field::text },
        { "item_source_key", {}, Field::derived },
        { "item_name", itemNameAliases(), Field::text },
        { "unit", unitAliases(), Field::text },
        { "quantity", quantityAliases(), Field::number },
        { "rate", rateAliases(), Field::number },
        { "discount_rate",
            { QStringLiteral("discountpercent"), QStringLiteral("discountpercentage"), QStringLiteral("discpercent"),
                QStringLiteral("discountpct") },
            Field::number },
        { "discount_amount",
            { QStringLiteral("discountamount"), QStringLiteral("discamount"), QStringLiteral("discountvalue") },
            Field::number },
        { "tax_rate",
            { QStringLiteral("taxrate"), QStringLiteral("gstrate"), QStringLiteral("gstpercent"),
                QStringLiteral("taxpercent"), QStringLiteral("gst") },
            Field::number },
        { "tax_amount",
            { QStringLiteral("totaltax"), QStringLiteral("taxamount"), QStringLiteral("gstamount"),
                QStringLiteral("totaltaxamount") },
            Field::number },
        { "taxable_amount", taxableAliases(), Field::number },
        { "net_amount",
            { QStringLiteral("netamount"), QStringLiteral("lineamount"), QStringLiteral("amountafterdiscount"),
                QStringLiteral("itemnetamount") },
            Field::number },
        { "grand_total",
            { QStringLiteral("grandtotal"), QStringLiteral("grandamount"), QStringLiteral("netpayable"),
                QStringLiteral("amountpayable") },
            Field::number },
        { "invoice_total",
            { QStringLiteral("invoicetotal"), QStringLiteral("billtotal"), QStringLiteral("totalinvoiceamount") },
            Field::number },
        { "source_total",
            { QStringLiteral("totalamount"), QStringLiteral("totalbillamount"), QStringLiteral("sourceamount") },
            Field::number },
        { "mrp", { QStringLiteral("mrp"), QStringLiteral("maximumretailprice") }, Field::number },
        { "purchase_rate",
            { QStringLiteral("purchaserate"), QStringLiteral("purchaseprice"), QStringLiteral("cost"),
                QStringLiteral("costprice") },
            Field::number },
        { "sale_rate", { QStringLiteral("salerate"), QStringLiteral("saleprice"), QStringLiteral("sellingprice") },
            Field::number },
        { "opening_stock",
            { QStringLiteral("openingstock"), QStringLiteral("openingquantity"), QStringLiteral("opstock") },
            Field::number },
        { "gstin", { QStringLiteral("gstin"), QStringLiteral("gstnumber"), QStringLiteral("gstno") }, Field::text },
        { "phone",
            { QStringLiteral("mobile"), QStringLiteral("mobileno"), QStringLiteral("phone"),
                QStringLiteral("phonenumber"), QStringLiteral("contactnumber") },
            Field::text },
        { "party_type",
            { QStringLiteral("partytype"), QStringLiteral("role"), QStringLiteral("group"),
                QStringLiteral("accountgroup"), QStringLiteral("type") },
            Field::text },
        { "movement_type", movementAliases(), Field::text },
        { "batch_number",
            { QStringLiteral("batch"), QStringLiteral("batchno"), QStringLiteral("batchnumber"),
                QStringLiteral("lotnumber") },
            Field::text },
        { "expiry_date", { QStringLiteral("expiry"), QStringLiteral("expirydate"), QStringLiteral("expdate") },
            Field::date },
    };
    return table;
}

const Aliases &fieldAliases(const char *name)
{
    for (const Field &field : fields()) {
        if (qstrcmp(field.name, name) == 0)
            return field.aliases;
    }
    // An unknown name gives an empty list, for which textValue() finds no column. A misspelt name
    // in invalidNumericFields() would therefore switch that check off without any message.
    static const Aliases none;
    return none;
}

// A kind of printed total. The name appears in the warning about totals that vary by row; the
// aliases find the column.
struct TotalKind
{
    const char *name;
    Aliases aliases;
};

// The explicit totals a source may print. Real exports head their dues and balances "Balance Due",
// "Closing Balance" or "Opening Balance", so those words are aliases too.
const std::vector<TotalKind> &totalKinds()
{
    // A kind takes at most one column: the first alias that has one. With both "Balance Due" and
    // "Closing Balance" in a file, due_total reads "Balance Due" only, since it is listed earlier.
    static const std::vector<TotalKind> kinds = {
        { "grand_total",
            { QStringLiteral("grandtotal"), QStringLiteral("grandamount"), QStringLiteral("netpayable"),
                QStringLiteral("amountpayable") } },
        { "invoice_total",
            { QStringLiteral("invoicetotal"), QStringLiteral("billtotal"), QStringLiteral("totalinvoiceamount") } },
        { "source_total",
            { QStringLiteral("totalamount"), QStringLiteral("totalbillamount"), QStringLiteral("sourceamount") } },
        { "gross_total",
            { QStringLiteral("grosstotal"), QStringLiteral("grossamount"), QStringLiteral("grossitemtotal") } },
        { "discount_total",
            { QStringLiteral("totaldiscount"), QStringLiteral("billdiscount"), QStringLiteral("discounttotal") } },
        { "tax_total",
            { QStringLiteral("totaltax"), QStringLiteral("taxamount"), QStringLiteral("gstamount"),
                QStringLiteral("totaltaxamount") } },
        { "paid_total", { QStringLiteral("amountpaid"), QStringLiteral("paidamount"), QStringLiteral("totalpaid") } },
        { "due_total",
            { QStringLiteral("reridardue"), QStringLiteral("balancedue"), QStringLiteral("amountdue"),
                QStringLiteral("dueamount"), QStringLiteral("remainingdue"), QStringLiteral("closingbalance") } },
        { "opening_balance", { QStringLiteral("openingbalance"), QStringLiteral("opbalance") } },
    };
    return kinds;
}

// Brings a header to the form the aliases use: "Invoice No." becomes "invoiceno" and "GST %"
// becomes "gst". Spaces, signs and letters outside a to z are dropped, so a header in another
// script becomes empty and is treated like a blank one.
QString normalizeHeader(const QString &text)
{
    const QString lower = text.trimmed().toLower();
    QString out;
    out.reserve(lower.size());
    for (const QChar c : lower) {
        if ((c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('0') && c <= QLatin1Char('9')))
            out.append(c);
    }
    return out;
}

// The order of the aliases decides, not that of the columns: with "Bill No" left of "Invoice No",
// the invoice column is still taken because "invoiceno" comes first in its list.
std::optional<int> firstIndex(const HeaderIndex &index, const Aliases &aliases)
{
    for (const QString &alias : aliases) {
        const auto it = index.constFind(alias);
        if (it != index.constEnd())
            return it.value();
    }
    return std::nullopt;
}

bool hasAny(const QStringList &headers, const Aliases &aliases)
{
    for (const QString &alias : aliases) {
        if (headers.contains(alias))
            return true;
    }
    return false;
}

// Counts a candidate delimiter only where it could separate cells: in "a,b",c with the first cell
// quoted, the comma count is 1.
int countOutsideQuotes(const QString &line, QChar candidate)
{
    int count = 0;
    bool quoted = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line.at(i);
        if (quoted) {
            if (c == QLatin1Char('"')) {
                // A doubled quote inside a quoted cell stands for one quote character, so both are
                // passed over and the cell stays open.
                if (i + 1 < line.size() && line.at(i + 1) == QLatin1Char('"'))
                    ++i;
                else
                    quoted = false;
            }
        } else if (c == QLatin1Char('"')) {
            quoted = true;
        } else if (c == candidate) {
            ++count;
        }
    }
    return count;
}

// Judges by the first line alone. A header of a;b;c,d has one comma and two semicolons, so the
// semicolon is chosen. A line with none of the three gives the comma, and the file is then read as
// a single column.
QChar detectDelimiter(const QString &text)
{
    const qsizetype lineEnd = text.indexOf(QLatin1Char('\n'));
    const QString firstLine = lineEnd < 0 ? text : text.left(lineEnd);
    QChar best = QLatin1Char(',');
    int bestCount = 0;
    for (const QChar candidate : { QLatin1Char(','), QLatin1Char(';'), QLatin1Char('\t') }) {
        const int count = countOutsideQuotes(firstLine, candidate);
        // Strictly greater, so on a tie the earlier candidate stays: comma before semicolon before
        // tab.
        if (count > bestCount) {
            best = candidate;
            bestCount = count;
        }
    }
    return best;
}

// Reads a delimited text one row at a time, so no more than a row is held: a text of empty
// cells would otherwise make a string for every cell. Stops at the parser's limits (250,000
// rows, 512 cells a row, 65,536 characters a cell); a row cut by a limit is not given. A quoted
// field still open at the end is told only there, and then no row counts.
class DelimitedRows
{
public:
    // Keeps a reference to the text and not a copy, so the text must outlive the reader and stay
    // unchanged while rows are read.
    DelimitedRows(const QString &text, QChar delimiter)
        : _text(text)
        , _delimiter(delimiter)
    { }

    // The next row; false after the last one or at a limit.
    bool next(Row &row);
    // Final only when next() has returned false; the same goes for unclosedQuote(). That is why
    // the extractor walks all rows once before it uses any.
    bool truncated() const { return _truncated; }
    bool unclosedQuote() const { return _unclosedQuote; }

private:
    // Ends the reading for good. The false it returns lets next() leave with `return stop()`, and
    // whatever the row holds by then must not be used.
    bool stop()
    {
        _truncated = true;
        _done = true;
        return false;
    }

    const QString &_text;
    QChar _delimiter;
    // Where the next row starts; next() moves it on directly.
    qsizetype _position = 0;
    int _rows = 0;
    bool _done = false;
    bool _truncated = false;
    bool _unclosedQuote = false;
};

// Reads characters from the saved position up to the next line break outside quotes. The cell and
// the quote state can be local, because a row only ends while no quote is open, so each call
// starts with both clear.
bool DelimitedRows::next(Row &row)
{
    row.clear();
    if (_done)
        return false;
    QString cell;
    bool quoted = false;
    bool pending = false; // something was read since the last row end
    const qsizetype n = _text.size();
    // The loop variable is a reference to the saved position, so each return leaves it where the
    // reading stopped.
    for (qsizetype &i = _position; i < n; ++i) {
        const QChar c = _text.at(i);
        if (quoted) {
            // Must be tested before the single quote below: the cell "5"" pipe" in quotes gives 5"
            // pipe, where the other order would close the cell at the first inner quote.
            if (c == QLatin1Char('"') && i + 1 < n && _text.at(i + 1) == QLatin1Char('"')) {
                // Checked before each append, so a cell may reach 65,536 characters and the next
                // one stops the parser.
                if (cell.size() >= maxCellCharacters)
                    return stop();
                cell.append(c);
                ++i;
            } else if (c == QLatin1Char('"')) {
                // Closing the quote does not end the cell: characters up to the delimiter are
                // added to it, so "ab"c gives abc.
                quoted = false;
            } else {
                if (cell.size() >= maxCellCharacters)
                    return stop();
                cell.append(c);
            }
            continue;
        }
        if (c == QLatin1Char('"')) {
            quoted = true;
            // Marks that a cell has begun even if it stays empty, so a last line of just "" still
            // counts as a row.
            pending = true;
        } else if (c == _delimiter) {
            if (row.size() >= maxCells)
                return stop();
            row.append(cell);
            cell.clear();
            pending = true;
        } else if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            // The pair of carriage return and line feed is one line end; taken singly it would
            // give an extra blank row after each row.
            if (c == QLatin1Char('\r') && i + 1 < n && _text.at(i + 1) == QLatin1Char('\n'))
                ++i;
            if (row.size() >= maxCells)
                return stop();
            row.append(cell);
            // Returning skips the loop's own increment, so the line break has to be stepped over
            // here; the next call would otherwise read it as an empty row.
            ++i;
            // The row that reaches the limit is still given; only the calls after it return false.
            // An empty line arrives here as a row with one empty cell and counts as well.
            if (++_rows >= maxRows) {
                _truncated = true;
                _done = true;
            }
            return true;
        } else {
            if (cell.size() >= maxCellCharacters)
                return stop();
            cell.append(c);
            pending = true;
        }
    }
    _done = true;
    // A quote open at the end means that line breaks and delimiters since then were taken as cell
    // text, so the row borders can't be relied on.
    if (quoted) {
        _unclosedQuote = true;
        return false;
    }
    // Text that ends in a line break has nothing after it, so no extra empty row is made.
    if (!pending)
        return false;
    if (row.size() >= maxCells)
        return stop();
    row.append(cell);
    ++_rows;
    return true;
}

// Gives the date as yyyy-MM-dd, or nothing if the calendar has no such day: 30 February passes the
// range test but makes an invalid QDate.
std::optional<QString> dateOnly(int year, int month, int day)
{
    if (month < 1 || month > 12 || day < 1 || day > 31)
        return std::nullopt;
    const QDate date(year, month, day);
    if (!date.isValid() || date.day() != day)
        return std::nullopt;
    return QStringLiteral("%1-%2-%3")
        .arg(year, 4, 10, QLatin1Char('0'))
        .arg(month, 2, 10, QLatin1Char('0'))
        .arg(day, 2, 10, QLatin1Char('0'));
}

// Two-digit years are split at 70: 24 becomes 2024 and 69 becomes 2069, while 70 becomes 1970 and
// 99 becomes 1999. A value above 99 is taken as the full year.
int fullYear(const QString &digits)
{
    const int year = digits.toInt();
    if (year > 99)
        return year;
    return year < 70 ? 2000 + year : 1900 + year;
}

// Names the record type for the kind. For items and stock movements a path with "opening" anywhere
// in it, folders included, means opening stock; the source name is not looked at.
QString summaryRecordType(MigrationDataKind kind, const QString &relativePath)
{
    const QString path = relativePath.toLower();
    switch (kind) {
    case MigrationDataKind::items:
        return path.contains(QLatin1String("opening")) ? QStringLiteral("opening_stock") : QStringLiteral("item");
    case MigrationDataKind::parties:
        return QStringLiteral("party");
    case MigrationDataKind::purchases:
        return QStringLiteral("purchase_line");
    case MigrationDataKind::sales:
        return QStringLiteral("sales_line");
    case MigrationDataKind::stockMovements:
        return path.contains(QLatin1String("opening")) ? QStringLiteral("opening_stock")
                                                       : QStringLiteral("stock_movement");
    case MigrationDataKind::taxRecords:
        return QStringLiteral("tax_record");
    case MigrationDataKind::unknown:
        break;
    }
    return QStringLiteral("unknown");
}

// Tries the kinds from the most telling set of headers to the weakest and returns the first that
// fits, so the order of the tests is part of the result. What fits nothing, or fits two, stays
// unknown and is not staged.
MigrationDataKind identifyKind(const QString &relativePath, const QString &sourceName, const QStringList &headers)
{
    const QString name = (relativePath + QLatin1Char(' ') + sourceName).toLower();
    const bool hasItem = hasAny(headers, itemCodeAliases()) || hasAny(headers, itemNameAliases());
    const bool hasQuantity = hasAny(headers, quantityAliases());
    const bool hasInvoice = hasAny(headers, invoiceAliases());
    const bool hasTaxable = hasAny(headers, taxableAliases());
    const bool hasParty = hasAny(headers, partyCodeAliases()) || hasAny(headers, partyNameAliases());
    if (hasAny(headers, movementAliases()) && hasItem && hasQuantity)
        return MigrationDataKind::stockMovements;
    // Asked before the line registers. An item column speaks for invoice lines and not for a tax
    // summary, so such files are left to the later tests.
    if (hasTaxable && hasInvoice && !hasItem)
        return MigrationDataKind::taxRecords;
    // Purchase and sales registers have the same columns, so only the file's path or name can tell
    // them apart. With "purchase" and "sale" both in the name, or neither, the answer is unknown
    // rather than a guess.
    if (hasInvoice && hasItem && hasQuantity && hasParty) {
        const bool purchase = name.contains(QLatin1String("purchase")) || name.contains(QLatin1String("purch"));
        const bool sale = name.contains(QLatin1String("sales")) || name.contains(QLatin1String("sale"));
        if (purchase && !sale)
            return MigrationDataKind::purchases;
        if (sale && !purchase)
            return MigrationDataKind::sales;
        return MigrationDataKind::unknown;
    }
    // An opening stock list has no movement column, so its name has to identify it; this comes
    // before the items test, which would also accept such a list if it has a unit column.
    if ((name.contains(QLatin1String("openingstock")) || name.contains(QLatin1String("opening stock"))) && hasItem
        && hasQuantity)
        return MigrationDataKind::stockMovements;
    if (hasItem
        && hasAny(headers,
            { QStringLiteral("unit"), QStringLiteral("baseunit"), QStringLiteral("hsn"), QStringLiteral("hsncode") })
        && !hasInvoice)
        return MigrationDataKind::items;
    // A name column alone is too weak, as sales registers have one too; a group, GSTIN or phone
    // column must go with it.
    if (hasAny(headers, partyNameAliases())
        && hasAny(headers,
            { QStringLiteral("partytype"), QStringLiteral("role"), QStringLiteral("group"), QStringLiteral("gstin"),
                QStringLiteral("mobile"), QStringLiteral("phone") }))
        return MigrationDataKind::parties;
    // Catches what the first tax test left out because of an item column: Invoice No, Taxable
    // Value and Description without a quantity end up here.
    if (hasInvoice && hasTaxable)
        return MigrationDataKind::taxRecords;
    return MigrationDataKind::unknown;
}

// Each group is met by any one of its columns. Unknown has no groups and so would lack nothing,
// which is why both callers turn it away beforehand.
std::vector<Aliases> requiredHeaders(MigrationDataKind kind)
{
    switch (kind) {
    case MigrationDataKind::items:
        // Narrower than unitAliases(): a "UOM" column fills the unit field but does not meet this
        // requirement.
        return { itemNameAliases(), { QStringLiteral("unit"), QStringLiteral("baseunit") } };
    case MigrationDataKind::parties:
        return { partyNameAliases(),
            { QStringLiteral("partytype"), QStringLiteral("role"), QStringLiteral("group"), QStringLiteral("gstin"),
                QStringLiteral("mobile"), QStringLiteral("phone") } };
    case MigrationDataKind::purchases:
    case MigrationDataKind::sales:
        return { invoiceAliases(), joined(partyCodeAliases(), partyNameAliases()),
            joined(itemCodeAliases(), itemNameAliases()), quantityAliases(), rateAliases() };
    case MigrationDataKind::stockMovements:
        return { joined(itemCodeAliases(), itemNameAliases()), quantityAliases() };
    case MigrationDataKind::taxRecords:
        return { invoiceAliases(), taxableAliases() };
    case MigrationDataKind::unknown:
        break;
    }
    return {};
}

// Checks the values of one row, where requiredHeaders() checks the columns of the file. A column
// may exist and still be blank in a given row.
QStringList requiredValues(MigrationDataKind kind, const JsonMap &normalized)
{
    QStringList names;
    switch (kind) {
    case MigrationDataKind::items:
        names = { QStringLiteral("item_name"), QStringLiteral("unit") };
        break;
    case MigrationDataKind::parties:
        names = { QStringLiteral("party_name") };
        break;
    case MigrationDataKind::purchases:
    case MigrationDataKind::sales:
        names = { QStringLiteral("source_invoice_number"), QStringLiteral("party_name"), QStringLiteral("item_name"),
            QStringLiteral("quantity"), QStringLiteral("rate") };
        break;
    case MigrationDataKind::stockMovements:
        names = { QStringLiteral("item_source_key"), QStringLiteral("quantity") };
        break;
    case MigrationDataKind::taxRecords:
        names = { QStringLiteral("source_invoice_number"), QStringLiteral("taxable_amount") };
        break;
    case MigrationDataKind::unknown:
        break;
    }
    QStringList missing;
    for (const QString &name : names) {
        const std::string key = name.toStdString();
        // A cell that can't be read as a number was stored as null, so a sales row with the
        // quantity "abc" is reported as missing its quantity and not as having an invalid number.
        if (!normalized.contains(key) || normalized[key].is_null())
            missing << name;
    }
    return missing;
}

QString cellAt(const Row &row, int index)
{
    return index >= 0 && index < row.size() ? row.at(index) : QString();
}

// Treats an absent column, a short row and a blank cell alike. Only the first matching column is
// read: if it is blank, a second column with another alias is not tried.
std::optional<QString> textValue(const HeaderIndex &index, const Row &row, const Aliases &aliases)
{
    const auto position = firstIndex(index, aliases);
    if (!position)
        return std::nullopt;
    const QString value = cellAt(row, *position).trimmed();
    if (value.isEmpty())
        return std::nullopt;
    return value;
}

// Lists the cells that hold text but no readable number; a blank cell is fine here. In a sales row
// this mostly matters for optional fields such as MRP, since a bad quantity or rate is already
// caught as missing.
QStringList invalidNumericFields(const HeaderIndex &index, const Row &row)
{
    // Each label goes into the warning and each name must be one from fields(). Numeric fields not
    // listed, such as discount_rate, become null without stopping the row.
    static const std::vector<std::pair<QString, const char *>> checks = {
        { QStringLiteral("quantity"), "quantity" },
        { QStringLiteral("rate"), "rate" },
        { QStringLiteral("tax rate"), "tax_rate" },
        { QStringLiteral("tax amount"), "tax_amount" },
        { QStringLiteral("net amount"), "net_amount" },
        { QStringLiteral("MRP"), "mrp" },
        { QStringLiteral("purchase rate"), "purchase_rate" },
        { QStringLiteral("sale rate"), "sale_rate" },
    };
    QStringList labels;
    for (const auto &[label, field] : checks) {
        const auto text = textValue(index, row, fieldAliases(field));
        if (text && !csv_register::parseNumber(*text))
            labels << label;
    }
    return labels;
}

// Absent text becomes a JSON null, as that is what a default-made JsonMap holds.
JsonMap nullable(const std::optional<QString> &text)
{
    return text ? toJson(*text) : JsonMap();
}

// Fills every canonical field, with null where the row has nothing. Later code relies on each key
// being present: typedRecord() reads them through a const reference, where a missing key may not
// be asked for.
JsonMap normalizeRecord(MigrationDataKind kind, const HeaderIndex &index, const Row &row, const QString &relativePath)
{
    const auto invoice = textValue(index, row, invoiceAliases());
    const auto itemCode = textValue(index, row, itemCodeAliases());
    const auto itemName = textValue(index, row, itemNameAliases());
    const auto partyCode = textValue(index, row, partyCodeAliases());
    const auto partyName = textValue(index, row, partyNameAliases());
    // Returns the first value present, or a null string. textValue() never gives an empty text, so
    // isNull() is enough to tell that none was found.
    auto firstOf = [](std::initializer_list<const std::optional<QString> *> values) {
        for (const auto *value : values) {
            if (*value)
                return **value;
        }
        return QString();
    };

    JsonMap out = JsonMap::object();
    for (const Field &field : fields()) {
        const std::string key = field.name;
        if (key == "record_type") {
            out[key] = toJson(summaryRecordType(kind, relativePath));
        } else if (key == "source_key") {
            // The invoice number goes first, so all lines of one invoice share a source key.
            // Without an invoice column the item code or name is used, then that of the party.
            const QString value = firstOf({ &invoice, &itemCode, &itemName, &partyCode, &partyName });
            out[key] = value.isNull() ? JsonMap() : toJson(value);
        } else if (key == "party_source_key") {
            const QString value = firstOf({ &partyCode, &partyName });
            out[key] = value.isNull() ? JsonMap() : toJson(value);
        } else if (key == "item_source_key") {
            const QString value = firstOf({ &itemCode, &itemName });
            out[key] = value.isNull() ? JsonMap() : toJson(value);
        } else {
            const auto text = textValue(index, row, field.aliases);
            if (field.kind == Field::text) {
                out[key] = nullable(text);
            } else if (field.kind == Field::number) {
                // Unreadable numbers become null here without a message; readRegisterRow() then
                // decides whether the row is refused.
                const auto number = text ? csv_register::parseNumber(*text) : std::nullopt;
                out[key] = number ? JsonMap(*number) : JsonMap();
            } else {
                out[key] = nullable(text ? csv_register::normalizeDate(*text) : std::nullopt);
            }
        }
    }
    return out;
}

// Finds the label anywhere in a cell, in any case and with any spacing: "Grand Total:" and
// "GRANDTOTAL" both match. The word borders keep it from matching inside longer words, and a bare
// "Total" is not enough.
bool isSummaryLabel(const QString &cell)
{
    static const QRegularExpression pattern(
        QStringLiteral(
            "\\b(grand\\s*total|invoice\\s*total|bill\\s*total|net\\s*payable|amount\\s*payable|total\\s*amount)\\b"),
        QRegularExpression::CaseInsensitiveOption);
    return pattern.match(cell).hasMatch();
}

// The result for a text that can't be used: no records, the reasons as warnings and all its data
// rows counted as skipped.
MigrationCsvExtractionResult unknownResult(QStringList warnings, qint64 rowsRead = 0)
{
    MigrationCsvExtractionResult result;
    result.warnings = std::move(warnings);
    result.rowsRead = rowsRead;
    result.rowsSkipped = rowsRead;
    return result;
}

// A text of many bad rows gives a warning for each, so repeats are found by hashing.
QStringList distinct(const QStringList &warnings)
{
    QStringList out;
    QSet<QString> seen;
    for (const QString &warning : warnings) {
        if (!seen.contains(warning)) {
            seen.insert(warning);
            out << warning;
        }
    }
    return out;
}

QStringList repeatedNames(const QStringList &normalizedHeaders)
{
    QStringList repeated;
    QHash<QString, int> seen;
    for (const QString &name : normalizedHeaders) {
        // The test for exactly 2 names a header once, however often it is repeated. Blank headers
        // are not compared, so several of them are allowed.
        if (!name.isEmpty() && ++seen[name] == 2)
            repeated << name;
    }
    return repeated;
}

// Maps each header to its column. A repeated name would overwrite the earlier column, so callers
// refuse repeats through repeatedNames() first.
HeaderIndex headerIndexOf(const QStringList &normalizedHeaders)
{
    HeaderIndex index;
    for (int i = 0; i < normalizedHeaders.size(); ++i) {
        if (!normalizedHeaders.at(i).isEmpty())
            index.insert(normalizedHeaders.at(i), i);
    }
    return index;
}

// The required column groups of `kind` the header lacks, each as "{alias, alias}".
QStringList missingHeaderGroups(MigrationDataKind kind, const HeaderIndex &index)
{
    QStringList missingGroups;
    for (const Aliases &group : requiredHeaders(kind)) {
        if (!firstIndex(index, group))
            missingGroups << QLatin1Char('{') + group.join(QStringLiteral(", ")) + QLatin1Char('}');
    }
    return missingGroups;
}

// Covers an empty line as well as a row of nothing but delimiters and spaces.
bool isBlankRow(const Row &row)
{
    return std::all_of(row.begin(), row.end(), [](const QString &cell) { return cell.trimmed().isEmpty(); });
}

// A total line is told by its label ("Grand Total", "Bill Total"), not by a figure in a total
// column: registers such as party lists carry a due or balance on every row.
// `knownTotal`, when given, says whether a total column holds a number (the caller looked).
bool isSummaryRow(const HeaderIndex &index, const Row &row, std::optional<bool> knownTotal)
{
    bool rowHasTotal = knownTotal.value_or(false);
    for (const TotalKind &total : totalKinds()) {
        // The caller has already looked through the total columns, so its answer is used and the
        // search is skipped.
        if (knownTotal)
            break;
        const auto position = firstIndex(index, total.aliases);
        if (!position)
            continue;
        const QString value = cellAt(row, *position).trimmed();
        if (!value.isEmpty() && csv_register::parseNumber(value)) {
            rowHasTotal = true;
            break;
        }
    }
    // Both signs are needed. A row with "Grand Total" under the item name and 5000 in a total
    // column is a summary; a party row with a closing balance of 1200 and no such label is data.
    return rowHasTotal && std::any_of(row.begin(), row.end(), isSummaryLabel);
}

// How the register takes one data row; the in-memory reader and the typed columns of a
// streamed file both go by it, so the two stage the same rows.
struct RegisterRow
{
    enum Verdict { staged, blank, wrongWidth, summary, missingValues, invalidNumber } verdict = staged;
    JsonMap normalized; // made from `summary` on
    QStringList names; // the missing values or the columns with an invalid number
};

// The checks run in a fixed order and the first that fails gives the verdict. Only a staged row
// has passed them all; `names` tells which fields were at fault for the last two verdicts.
RegisterRow readRegisterRow(MigrationDataKind kind, const HeaderIndex &index, const Row &row, qsizetype headerSize,
    const QString &relativePath, std::optional<bool> knownTotal = std::nullopt)
{
    RegisterRow read;
    if (isBlankRow(row)) {
        read.verdict = RegisterRow::blank;
        return read;
    }
    // Comes before any cell is read by column: with a cell too many or too few, values could stand
    // under the wrong header.
    if (row.size() != headerSize) {
        read.verdict = RegisterRow::wrongWidth;
        return read;
    }
    // Left before the record is normalised and checked, as a total line usually lacks an item or
    // quantity and would be reported as a faulty row.
    if (isSummaryRow(index, row, knownTotal)) {
        read.verdict = RegisterRow::summary;
        return read;
    }
    read.normalized = normalizeRecord(kind, index, row, relativePath);
    read.names = requiredValues(kind, read.normalized);
    if (!read.names.isEmpty()) {
        read.verdict = RegisterRow::missingValues;
        return read;
    }
    read.names = invalidNumericFields(index, row);
    if (!read.names.isEmpty())
        read.verdict = RegisterRow::invalidNumber;
    return read;
}

// A staged row's own columns, made from its canonical fields; `k` counts the data rows.
JsonMap typedRecord(const JsonMap &normalized, qint64 k)
{
    const JsonMap &transactionDate = normalized["transaction_date"];
    std::optional<QString> year;
    // A date that was not understood is null, not a string, and leaves the financial year null
    // too.
    if (transactionDate.is_string())
        year = csv_register::financialYear(fromStdString(transactionDate.get<std::string>()));
    JsonMap record = JsonMap::object();
    // The first row after the header is row:1. Blank rows are counted, so the locator keeps its
    // meaning when rows in between are left out. Warnings use k + 1, counting the header as row 1.
    record["source_locator"] = toJson(QString(QStringLiteral("row:") + QString::number(k)));
    record["source_key"] = normalized["source_key"];
    record["source_document_key"] = normalized["source_invoice_number"];
    record["financial_year"] = nullable(year);
    record["transaction_date"] = transactionDate;
    record["party_source_key"] = normalized["party_source_key"];
    record["item_source_key"] = normalized["item_source_key"];
    record["quantity"] = normalized["quantity"];
    record["net_amount"] = normalized["net_amount"];
    record["tax_amount"] = normalized["tax_amount"];
    return record;
}

} // namespace

namespace csv_register {

// Reads amounts as Indian registers print them: "₹ 1,25,000.50" gives 125000.5, "Rs. 99" gives 99
// and "(250)" gives -250. Anything left over that is not a plain decimal makes the whole cell
// unreadable.
std::optional<double> parseNumber(const QString &text)
{
    QString value = text.trimmed();
    if (value.isEmpty())
        return std::nullopt;
    // A percent sign is dropped and the value not divided, so "18%" is 18.
    static const QRegularExpression noise(
        QStringLiteral("₹|rs\\.?|inr|%|\\s"), QRegularExpression::CaseInsensitiveOption);
    // Commas go without regard to their places, since Indian grouping differs from groups of
    // three. A comma is thus never a decimal sign: "1,5" is read as 15.
    value.remove(QLatin1Char(','));
    value.remove(noise);
    bool negate = false;
    // The bookkeeping form of a negative amount. It is tested after the currency sign is removed,
    // so that "₹(250)" works as well.
    if (value.startsWith(QLatin1Char('(')) && value.endsWith(QLatin1Char(')')) && value.size() >= 2) {
        value = value.mid(1, value.size() - 2);
        negate = true;
    }
    static const QRegularExpression decimal(QStringLiteral("^[+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?$"));
    if (!decimal.match(value).hasMatch())
        return std::nullopt;
    bool ok = false;
    const double number = value.toDouble(&ok);
    // The pattern can't judge size: "1e999" fits it but is too large for a double.
    if (!ok || !std::isfinite(number))
        return std::nullopt;
    return negate ? -number : number;
}

// Tries the written forms one after another: ISO date, ISO date with time, numeric, and with a
// month name. A text that fits a form but is no real date gives nothing.
std::optional<QString> normalizeDate(const QString &text)
{
    const QString value = text.trimmed();
    if (value.isEmpty())
        return std::nullopt;
    static const QRegularExpression isoDate(QStringLiteral("^(\\d{4})-(\\d{2})-(\\d{2})$"));
    static const QRegularExpression isoDateTime(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}[T ]\\d{2}:\\d{2}"));
    if (const auto m = isoDate.match(value); m.hasMatch())
        return dateOnly(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    if (isoDateTime.match(value).hasMatch()) {
        QString iso = value;
        // The pattern has made sure that the date fills the first ten characters, so index 10 is
        // the space or T before the time. Qt's ISO parser is given the T form.
        iso[10] = QLatin1Char('T');
        QDateTime dateTime = QDateTime::fromString(iso, Qt::ISODateWithMs);
        if (!dateTime.isValid())
            dateTime = QDateTime::fromString(iso, Qt::ISODate);
        if (!dateTime.isValid())
            return std::nullopt;
        // The date as written, in the time's own zone: a bill stamped 00:30 India time on
        // 1 April belongs to that day (and its financial year), not to 31 March in UTC.
        const QDate date = dateTime.date();
        return dateOnly(date.year(), date.month(), date.day());
    }
    static const QRegularExpression numeric(QStringLiteral("^(\\d{1,2})[./-](\\d{1,2})[./-](\\d{2,4})$"));
    if (const auto m = numeric.match(value); m.hasMatch()) {
        const int a = m.captured(1).toInt();
        const int b = m.captured(2).toInt();
        // With both parts up to 12 the text doesn't tell day from month, and a guess could move a
        // bill to another month or financial year.
        if (a <= 12 && b <= 12)
            return std::nullopt; // 04/05 could be either order
        // One part is above 12 here, and the day is expected first: 25/04/24 gives 2024-04-25,
        // while 04/25/2024 asks for month 25 and is refused by dateOnly().
        return dateOnly(fullYear(m.captured(3)), b, a);
    }
    static const QRegularExpression named(QStringLiteral("^(\\d{1,2})[-/ ]([A-Za-z]{3,})[-/ ](\\d{2,4})$"));
    if (const auto m = named.match(value); m.hasMatch()) {
        static const QStringList months
            = { QStringLiteral("jan"), QStringLiteral("feb"), QStringLiteral("mar"), QStringLiteral("apr"),
                  QStringLiteral("may"), QStringLiteral("jun"), QStringLiteral("jul"), QStringLiteral("aug"),
                  QStringLiteral("sep"), QStringLiteral("oct"), QStringLiteral("nov"), QStringLiteral("dec") };
        // Only the first three letters count, so "Apr" and "April" are the same. An unknown name
        // has index -1, which becomes 0 and is caught by the next test.
        const int month = int(months.indexOf(m.captured(2).left(3).toLower())) + 1;
        if (month == 0)
            return std::nullopt;
        return dateOnly(fullYear(m.captured(3)), month, m.captured(1).toInt());
    }
    return std::nullopt;
}

// Expects the form normalizeDate() returns; any other text gives no year.
std::optional<QString> financialYear(const QString &isoDate)
{
    const QDate date = QDate::fromString(isoDate, Qt::ISODate);
    if (!date.isValid())
        return std::nullopt;
    return migrationFinancialYear(date);
}

} // namespace csv_register

// Counts the rows, identifies the register from its header and then stages the rows one by one. A
// problem with the whole file ends in unknownResult(); a problem with one row adds a warning and
// the work goes on. Totals are collected as written and never computed.
MigrationCsvExtractionResult extractMigrationCsv(
    const QString &input, const QString &sourceName, const QString &relativePath, MigrationBuildBudget limits)
{
    QString text = input;
    // A byte order mark is not white space, so trimming would leave it in the first header text,
    // which later serves as a key in each record's values.
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    if (text.trimmed().isEmpty())
        return unknownResult({ QStringLiteral("CSV is empty.") });
    if (text.size() > maxTextCharacters)
        return unknownResult(
            { QStringLiteral("Delimited file exceeds the 67108864-character in-memory parser limit; original source "
                             "evidence must be retained for a resumable pass.") });

    QStringList warnings;
    // The rows are walked twice, first to count them: a quoted field open at the end voids them all.
    const QChar delimiter = detectDelimiter(text);
    qint64 rowCount = 0;
    bool truncated = false;
    {
        // Has its own reader, as a reader can't go back to the start. The same text and delimiter
        // give the second one the same rows.
        DelimitedRows counting(text, delimiter);
        Row row;
        while (counting.next(row)) {
            // Calls the stop point once in every 4,096 rows, so a long file can be interrupted
            // without paying for the check on each row.
            if ((++rowCount & 4095) == 0)
                migrationStopPoint();
        }
        // Zero leads to the unreadable result below, though some rows may have looked complete.
        if (counting.unclosedQuote())
            rowCount = 0;
        truncated = counting.truncated();
    }
    // Only a warning: the rows before the limit are still staged, and rowsSkipped tells that
    // something was left.
    if (truncated)
        warnings << QStringLiteral(
            "Delimited parser stopped at a safety limit (250,000 rows, 512 columns, or 65,536 characters per "
            "cell); remaining source data was not staged.");
    if (rowCount == 0)
        return unknownResult(
            { QStringLiteral("CSV has no readable header row or contains an unclosed quoted field.") });

    DelimitedRows rows(text, delimiter);
    Row headerRow;
    // Its result need not be tested, since the first walk found at least one row.
    rows.next(headerRow);
    // Two forms of each header: the trimmed text for output and the normalised one for matching.
    // Both keep one entry per column, so their positions agree.
    QStringList headerTexts;
    QStringList normalizedHeaders;
    for (const QString &cell : headerRow) {
        headerTexts << cell.trimmed();
        normalizedHeaders << normalizeHeader(cell);
    }
    if (normalizedHeaders.contains(QString()))
        warnings << QStringLiteral("One or more header cells are blank.");

    // "Invoice No" and "Invoice-No." both become "invoiceno", and nothing would tell which of them
    // to trust, so the file is refused.
    const QStringList repeated = repeatedNames(normalizedHeaders);
    if (!repeated.isEmpty())
        return unknownResult({ QStringLiteral("Duplicate normalized column names make this export ambiguous: ")
            + repeated.join(QStringLiteral(", ")) + QLatin1Char('.') });

    const qint64 dataRows = rowCount - 1;
    const MigrationDataKind kind = identifyKind(relativePath, sourceName, normalizedHeaders);
    if (kind == MigrationDataKind::unknown) {
        warnings << QStringLiteral("Could not identify one unambiguous register type from the file name and headers.");
        return unknownResult(warnings, dataRows);
    }

    const HeaderIndex index = headerIndexOf(normalizedHeaders);
    const QStringList missingGroups = missingHeaderGroups(kind, index);
    if (!missingGroups.isEmpty()) {
        warnings << QStringLiteral("Register appears to be ") + migrationDataKindName(kind)
                + QStringLiteral(", but required columns are missing: ") + missingGroups.join(QStringLiteral(", "))
                + QLatin1Char('.');
        return unknownResult(warnings, dataRows);
    }

    MigrationCsvExtractionResult result;
    result.kind = kind;
    result.recordType = summaryRecordType(kind, relativePath);
    result.rowsRead = dataRows;

    QStringList rawHeaders;
    // A blank header gets a name from its place, counted from 1: the third column becomes
    // column_3. The headers array below keeps the blank text.
    for (int i = 0; i < headerTexts.size(); ++i)
        rawHeaders << (headerTexts.at(i).isEmpty() ? QStringLiteral("column_%1").arg(i + 1) : headerTexts.at(i));
    JsonMap headersJson = JsonMap::array();
    for (const QString &header : headerTexts)
        headersJson.push_back(toJson(header));

    // One set of distinct texts per kind of total, in the order of totalKinds(). Texts are
    // compared and not amounts, so "100" and "100.00" count as two.
    std::vector<std::set<QString>> totalValues(totalKinds().size());
    qint64 notStaged = 0;
    bool anyTotal = false;
    const auto dateColumn = firstIndex(index, dateAliases());
    // Counted once for all records, since each record repeats the same keys.
    qint64 keyBytes = 0;
    for (const QString &header : std::as_const(rawHeaders))
        keyBytes += header.size();
    // Each record's values are keyed by the raw headers, a repeated one at its first place
    // holding the later cell. The places are found once: the map's own insert searches linearly.
    std::vector<std::string> valueKeys;
    // Tells for each column which value slot it fills. Raw headers can still repeat here: two
    // equal headers in another script both normalise to blank and pass the check for duplicates.
    // They share one slot.
    std::vector<std::size_t> slotOfColumn;
    {
        QHash<QString, std::size_t> slots;
        for (const QString &header : std::as_const(rawHeaders)) {
            const auto found = slots.constFind(header);
            if (found != slots.cend()) {
                slotOfColumn.push_back(*found);
                continue;
            }
            slots.insert(header, valueKeys.size());
            slotOfColumn.push_back(valueKeys.size());
            valueKeys.push_back(toStdString(header));
        }
    }
    qint64 valuesBuilt = 0;

    Row row;
    for (qint64 k = 1; rows.next(row); ++k) {
        if ((k & 1023) == 0)
            migrationStopPoint();
        const QString rowNumber = QString::number(k + 1);
        // Must come before the width check, as an empty line is a row of one cell and would get a
        // warning. Blank rows are not counted as unstaged.
        if (isBlankRow(row))
            continue;
        if (row.size() != headerRow.size()) {
            warnings << QStringLiteral("Row ") + rowNumber + QStringLiteral(" has ") + QString::number(row.size())
                    + QStringLiteral(" cells; expected ") + QString::number(headerRow.size()) + QLatin1Char('.');
            ++notStaged;
            continue;
        }

        const auto invoice = textValue(index, row, invoiceAliases());
        bool rowHasTotal = false;
        // Totals are gathered before the row is judged, so the figure on a "Grand Total" line is
        // kept as evidence though the line itself is not staged. The same holds for rows skipped
        // later.
        for (std::size_t t = 0; t < totalKinds().size(); ++t) {
            const auto position = firstIndex(index, totalKinds()[t].aliases);
            if (!position)
                continue;
            const QString value = cellAt(row, *position).trimmed();
            if (value.isEmpty() || !csv_register::parseNumber(value))
                continue;
            totalValues[t].insert(value);
            result.sourceTotals.push_back(
                { QStringLiteral("row:") + QString::number(k), headerTexts.at(*position), value, invoice });
            rowHasTotal = true;
            anyTotal = true;
        }
        // Passes on whether a total was found, so that isSummaryRow() need not search the columns
        // again. Blank and too wide or narrow rows have left the loop by now.
        RegisterRow read = readRegisterRow(kind, index, row, headerRow.size(), relativePath, rowHasTotal);
        // A total line is expected and neither warned about nor counted as unstaged.
        if (read.verdict == RegisterRow::summary)
            continue;

        JsonMap &normalized = read.normalized;
        // Only a warning, since the date is not a required value: the row can still be staged with
        // a null date and its raw text.
        if (dateColumn && !cellAt(row, *dateColumn).trimmed().isEmpty() && normalized["transaction_date"].is_null())
            warnings << QStringLiteral("Row ") + rowNumber + QStringLiteral(": date \"")
                    + cellAt(row, *dateColumn).trimmed()
                    + QStringLiteral(
                        "\" was preserved as raw text but not normalized because its format is ambiguous or "
                        "unsupported.");
        if (read.verdict == RegisterRow::missingValues) {
            warnings << QStringLiteral("Row ") + rowNumber + QStringLiteral(" skipped: missing ")
                    + read.names.join(QStringLiteral(", ")) + QLatin1Char('.');
            ++notStaged;
            continue;
        }
        if (read.verdict == RegisterRow::invalidNumber) {
            warnings << QStringLiteral("Row ") + rowNumber + QStringLiteral(" skipped: invalid numeric value in ")
                    + read.names.join(QStringLiteral(", ")) + QLatin1Char('.');
            ++notStaged;
            continue;
        }

        qint64 textBytes = 0;
        for (const QString &cell : std::as_const(row))
            textBytes += cell.size();
        // An estimate made before the record is built, so a record that would go over the budget
        // is never allocated.
        const qint64 cost = kRegisterRecordValues + _tableRecordValues(rawHeaders.size(), keyBytes, textBytes);
        const bool recordLimit = qint64(result.records.size()) >= limits.records;
        if (recordLimit || valuesBuilt + cost > limits.values) {
            // This row and every later one are counted, not read.
            warnings << (recordLimit ? _reviewRecordLimitWarning(QStringLiteral("Delimited register"))
                                     : _buildLimitWarning(QStringLiteral("Delimited register"),
                                         kMigrationInMemoryValueLimit, QStringLiteral("values")));
            ++notStaged;
            // The rest is counted without checks, so total lines and faulty rows are included;
            // only blank rows are left out.
            while (rows.next(row))
                notStaged += isBlankRow(row) ? 0 : 1;
            break;
        }
        valuesBuilt += cost;
        JsonMap values = JsonMap::object();
        // Reaches the vector beneath the ordered JSON object in order to append to it directly.
        // The usual insert compares every key already present, which adds up for wide rows. It is
        // sound only because valueKeys holds no key twice.
        auto &storage = static_cast<JsonMap::object_t::Container &>(values.get_ref<JsonMap::object_t &>());
        storage.reserve(valueKeys.size());
        // All slots are made first, each with null, because the loop below writes by position.
        for (const std::string &key : valueKeys)
            storage.emplace_back(key, JsonMap());
        for (int i = 0; i < rawHeaders.size(); ++i)
            storage[slotOfColumn[std::size_t(i)]].second = toJson(cellAt(row, i));
        JsonMap raw = JsonMap::object();
        raw["source_path"] = toJson(relativePath);
        raw["headers"] = headersJson;
        raw["values"] = std::move(values);

        // Has to happen before `normalized` is moved into the record two lines on; after the move
        // its fields are gone.
        JsonMap record = typedRecord(normalized, k);
        record["raw"] = std::move(raw);
        record["normalized"] = std::move(normalized);
        result.records.push_back(std::move(record));
    }

    if (notStaged > 0)
        warnings << QString::number(notStaged) + QStringLiteral(" row(s) were not staged.");
    if (result.records.empty())
        warnings << QStringLiteral("No valid data rows were found.");
    else if (!anyTotal)
        warnings << QStringLiteral("No clearly labeled source-total column was found; totals were not inferred.");
    // Different values are normal where each row carries its own invoice total. The warning tells
    // the reader that no single figure stands for the file.
    for (std::size_t t = 0; t < totalKinds().size(); ++t) {
        if (totalValues[t].size() > 1)
            warnings << QStringLiteral("Source total column ") + QLatin1String(totalKinds()[t].name)
                    + QStringLiteral(" varies by row; values are preserved per row and not aggregated.");
    }
    // A cut-off text adds 1, as the number of rows behind the limit is unknown; the figure then
    // says that some are missing, not how many.
    result.rowsSkipped = notStaged + (truncated ? 1 : 0);
    result.valuesBuilt = valuesBuilt;
    result.warnings = distinct(warnings);
    return result;
}

// Applies the same header tests as extractMigrationCsv(), but gives nothing instead of a warning
// when names repeat, the kind is unknown or a required column is missing.
std::optional<MigrationCsvRegisterColumns> MigrationCsvRegisterColumns::forHeader(
    const QStringList &headerCells, const QString &sourceName, const QString &relativePath)
{
    QStringList normalizedHeaders;
    for (const QString &cell : headerCells)
        normalizedHeaders << normalizeHeader(cell);
    if (!repeatedNames(normalizedHeaders).isEmpty())
        return std::nullopt;
    const MigrationDataKind kind = identifyKind(relativePath, sourceName, normalizedHeaders);
    if (kind == MigrationDataKind::unknown)
        return std::nullopt;
    MigrationCsvRegisterColumns columns;
    columns._index = headerIndexOf(normalizedHeaders);
    if (!missingHeaderGroups(kind, columns._index).isEmpty())
        return std::nullopt;
    columns._kind = kind;
    // Taken from the header as given, so that each row's width can be compared with it as in the
    // in-memory reader.
    columns._headerSize = headerCells.size();
    columns._relativePath = relativePath;
    return columns;
}

// Gives the typed columns and the normalised fields, without the raw values. All rows that would
// not be staged give nothing, and the reason is not told. `dataRow` has to count from 1 after the
// header to match the locators of the in-memory reader.
std::optional<JsonMap> MigrationCsvRegisterColumns::record(const QStringList &cells, qint64 dataRow) const
{
    // Passes no known total, so isSummaryRow() looks through the total columns itself.
    RegisterRow read = readRegisterRow(_kind, _index, cells, _headerSize, _relativePath);
    if (read.verdict != RegisterRow::staged)
        return std::nullopt;
    JsonMap record = typedRecord(read.normalized, dataRow);
    record["normalized"] = std::move(read.normalized);
    return record;
}

// Hands this extractor to the generic one as a callback; until this has run, the callback set here
// is not available there.
void installMigrationCsvRegisterReader()
{
    setMigrationCsvRegisterReader([](const QString &text, const QString &sourceName, const QString &sourcePath,
                                      MigrationBuildBudget limits) -> std::optional<GenericMigrationExtractionResult> {
        MigrationCsvExtractionResult csv = extractMigrationCsv(text, sourceName, sourcePath, limits);
        // No value means that the text is not a register this reader can stage; the warnings
        // collected so far are dropped with it.
        if (csv.kind == MigrationDataKind::unknown || csv.records.empty())
            return std::nullopt;
        GenericMigrationExtractionResult result;
        result.format = QStringLiteral("Delimited text");
        result.recordType = csv.recordType;
        // The records are moved, as they can be large; they were tested for emptiness above,
        // before the move.
        result.records = std::move(csv.records);
        result.rowsRead = csv.rowsRead;
        result.skipped = csv.rowsSkipped;
        result.warnings = csv.warnings;
        result.valuesBuilt = csv.valuesBuilt;
        return result;
    });
}

} // namespace tarvello
