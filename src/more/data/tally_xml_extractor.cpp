// The Tally XML extractor.
#include "more/data/tally_xml_extractor.h"

#include "libs/office_formats/office_xml.h"
#include "more/data/migration_reader_errors.h"

#include <QtCore/QDate>
#include <QtCore/QRegularExpression>

#include <nlohmann/json.hpp>

#include <cmath>

namespace tarvello {

namespace {

// This is 64 × 1024 × 1024, compared with QString::size(), which counts UTF-16 code units.
constexpr qsizetype maxCharacters = 67108864;
using Node = OfficeXmlNode;

// Only the element's side is upper-cased, so names compared with this result must be written in
// capitals.
QString upperLocal(const Node &node)
{
    return node.localName.toUpper();
}

// Turns blank text into "no value", so the fallback chains below treat an empty element or
// attribute just like a missing one.
std::optional<QString> clean(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    return trimmed;
}

// The first direct child of that name decides: an empty first match gives nothing.
std::optional<QString> childText(const Node &element, const QString &name)
{
    for (const Node *child : element.childElements()) {
        if (upperLocal(*child) == name)
            return clean(child->innerText());
    }
    return std::nullopt;
}

// Matches the local name without regard to case; `name` must be in capitals. As with childText,
// the first match decides, even when it is blank.
std::optional<QString> attribute(const Node &element, const QString &name)
{
    for (const auto &attr : element.attributes) {
        if (attr.localName.toUpper() == name)
            return clean(attr.value);
    }
    return std::nullopt;
}

// Collects direct children whose name is in the list, in document order rather than in the order
// of `names`. The pointers belong to the tree and must not outlive it.
std::vector<const Node *> children(const Node &element, std::initializer_list<const char *> names)
{
    std::vector<const Node *> out;
    for (const Node *child : element.childElements()) {
        const QString local = upperLocal(*child);
        for (const char *name : names) {
            if (local == QLatin1String(name)) {
                out.push_back(child);
                // One match is enough; going on could add the same child twice if a name were
                // listed twice.
                break;
            }
        }
    }
    return out;
}

// Node text is held in decoded form, so markup characters must be escaped again before it is
// written as XML. A double quote needs this only inside an attribute, because writeXml delimits
// attribute values with double quotes.
void escapeInto(QString &out, const QString &text, bool inAttribute)
{
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '&':
            out += QStringLiteral("&amp;");
            break;
        case '<':
            out += QStringLiteral("&lt;");
            break;
        case '>':
            out += QStringLiteral("&gt;");
            break;
        case '"':
            out += inAttribute ? QStringLiteral("&quot;") : QStringLiteral("\"");
            break;
        default:
            out += c;
        }
    }
}

// Appends the node and its whole subtree to `out`, recursing once per level, so stack use grows
// with the depth of the tree. Qualified names are written, which keeps any prefixes.
void writeXml(QString &out, const Node &node)
{
    if (!node.isElement) {
        escapeInto(out, node.text, false);
        return;
    }
    out += QLatin1Char('<') + node.qualifiedName;
    for (const auto &attr : node.attributes) {
        out += QLatin1Char(' ') + attr.qualifiedName + QStringLiteral("=\"");
        escapeInto(out, attr.value, true);
        out += QLatin1Char('"');
    }
    if (node.children.empty()) {
        out += QStringLiteral("/>");
        return;
    }
    out += QLatin1Char('>');
    for (const auto &child : node.children)
        writeXml(out, *child);
    out += QStringLiteral("</") + node.qualifiedName + QLatin1Char('>');
}

// The raw copy stored with records is rebuilt from the tree, not cut from the source text. Layout
// can therefore differ: an element without children comes out as <A/>, however it was written.
JsonMap xmlText(const Node &node)
{
    QString out;
    writeXml(out, node);
    return toJson(out);
}

JsonMap json(const std::optional<QString> &text)
{
    return text ? toJson(*text) : JsonMap();
}

JsonMap json(const std::optional<double> &value)
{
    JsonMap out; // null unless there is a value
    if (value.has_value())
        out = value.value();
    return out;
}

// Expects the yyyy-MM-dd form that tallyDate produces. A missing or unreadable date gives no year
// instead of a guessed one.
std::optional<QString> financialYearOf(const std::optional<QString> &date)
{
    if (!date)
        return std::nullopt;
    const QDate parsed = QDate::fromString(*date, Qt::ISODate);
    if (!parsed.isValid())
        return std::nullopt;
    return migrationFinancialYear(parsed);
}

// The optional columns of a record. A caller sets just those it knows, and baseRecord writes the
// rest as null.
struct BaseKeys
{
    std::optional<QString> documentKey;
    std::optional<QString> itemSourceKey;
    std::optional<double> netAmount;
    std::optional<QString> partySourceKey;
    std::optional<double> quantity;
    std::optional<double> taxAmount;
    std::optional<QString> transactionDate;
};

// Builds the field set shared by every record here. All keys are written even without a value, so
// consumers find null rather than a missing key. The financial year is derived from
// transactionDate and cannot be set separately. Callers add their own extra fields, such as
// "unit", to the returned object.
JsonMap baseRecord(const QString &sourceFileName, const QString &locator, const QString &key, JsonMap normalized,
    JsonMap raw, const BaseKeys &keys = {})
{
    JsonMap record = JsonMap::object();
    record["source_locator"] = toJson(locator);
    record["source_key"] = toJson(key);
    record["source_document_key"] = json(keys.documentKey);
    record["source_file_name"] = toJson(sourceFileName);
    record["financial_year"] = json(financialYearOf(keys.transactionDate));
    record["transaction_date"] = json(keys.transactionDate);
    record["party_source_key"] = json(keys.partySourceKey);
    record["item_source_key"] = json(keys.itemSourceKey);
    record["quantity"] = json(keys.quantity);
    record["net_amount"] = json(keys.netAmount);
    record["tax_amount"] = json(keys.taxAmount);
    record["raw"] = std::move(raw);
    record["normalized"] = std::move(normalized);
    return record;
}

// A quantity split into number and unit. The unit can be absent while the value is set, but
// quantityOf never returns a unit without a value.
struct Quantity
{
    std::optional<double> value;
    std::optional<QString> unit;
};

// Splits text such as "1,200.5 kg" into 1200.5 and "kg"; a bare "10" gives 10 and no unit. Text
// that does not start with a number, apart from spaces and a sign, gives neither part.
Quantity quantityOf(const std::optional<QString> &text)
{
    if (!text)
        return {};
    static const QRegularExpression pattern(QStringLiteral("^\\s*([+-]?[\\d,]+(?:\\.\\d+)?)\\s*(.*?)\\s*$"),
        QRegularExpression::DotMatchesEverythingOption);
    const auto match = pattern.match(*text);
    if (!match.hasMatch())
        return {};
    // The pattern also accepts a group made of commas alone, so the conversion can still fail
    // after a match.
    const auto value = tally_xml::number(match.captured(1));
    if (!value)
        return {};
    return { value, clean(match.captured(2)) };
}

// Classifies by the name of the immediate parent group only, as a case-insensitive substring:
// "Sundry Debtors" contains "sundry debtor" and gives a customer. A missing parent is treated as
// empty text and gives no role. parseLedger uses the result to choose the record group.
std::optional<QString> ledgerRole(const std::optional<QString> &parent)
{
    const QString lower = parent.value_or(QString()).toLower();
    if (lower.contains(QLatin1String("sundry debtor")) || lower.contains(QLatin1String("accounts receivable")))
        return QStringLiteral("customer_candidate");
    if (lower.contains(QLatin1String("sundry creditor")) || lower.contains(QLatin1String("accounts payable")))
        return QStringLiteral("vendor_candidate");
    return std::nullopt;
}

// Walks the tree depth first, so messages come out in document order at whatever level they sit.
// It also descends into a message it has just collected, so nested messages are listed separately;
// extractTallyXml reads only each message's direct children, so no record is taken twice.
void collectMessages(const Node &element, std::vector<const Node *> &out)
{
    for (const Node *child : element.childElements()) {
        if (upperLocal(*child) == QLatin1String("TALLYMESSAGE"))
            out.push_back(child);
        collectMessages(*child, out);
    }
}

// Tally writes opening figures under OPENINGBALANCE.
const QString openingTag = QStringLiteral("OPENINGBALANCE");

// Stages one ledger master as a record, or adds a warning and stages nothing if it has no name,
// since the name supplies the source key. `n` is the 1-based position among the LEDGER elements
// and ends up in the locator, for example LEDGER[3].
void parseLedger(const Node &ledger, int n, const QString &file, MigrationRecordGroups &groups, QStringList &warnings)
{
    std::optional<QString> name = attribute(ledger, QStringLiteral("NAME"));
    if (!name)
        name = childText(ledger, QStringLiteral("NAME"));
    if (!name) {
        warnings << QStringLiteral("Ledger #") + QString::number(n) + QStringLiteral(" has no name and was skipped.");
        return;
    }
    const auto parent = childText(ledger, QStringLiteral("PARENT"));
    const auto openingText = childText(ledger, openingTag);
    // The number may be absent while the text is present. Both are stored, so a figure that could
    // not be parsed remains visible.
    const auto opening = openingText ? tally_xml::number(*openingText) : std::nullopt;
    const auto role = ledgerRole(parent);
    JsonMap normalized = JsonMap::object();
    normalized["name"] = toJson(*name);
    normalized["parent"] = json(parent);
    normalized["opening_reridar_as_reported"] = json(opening);
    normalized["opening_reridar_raw"] = json(openingText);
    normalized["tally_master_type"] = "LEDGER";
    normalized["proposed_party_role"] = json(role);
    JsonMap record = baseRecord(
        file, QStringLiteral("LEDGER[%1]").arg(n), tally_xml::stableKey(*name), std::move(normalized), xmlText(ledger));
    record["opening_reridar"] = json(opening);
    // A recognised role sends the record to "parties"; every other ledger goes to "ledgers", never
    // to both.
    groups.add(role ? QStringLiteral("parties") : QStringLiteral("ledgers"), std::move(record));
}

// Stages the item itself and, when there are opening figures, a second record under
// "stockMovements" that points back to it through the item key. An item without a name gives a
// warning and no record.
void parseStockItem(const Node &item, int n, const QString &file, MigrationRecordGroups &groups, QStringList &warnings)
{
    std::optional<QString> name = attribute(item, QStringLiteral("NAME"));
    if (!name)
        name = childText(item, QStringLiteral("NAME"));
    if (!name) {
        warnings << QStringLiteral("Stock item #") + QString::number(n)
                + QStringLiteral(" has no name and was skipped.");
        return;
    }
    const auto unit = childText(item, QStringLiteral("BASEUNITS"));
    const auto openingText = childText(item, openingTag);
    const Quantity opening = quantityOf(openingText);
    const auto valueText = childText(item, QStringLiteral("OPENINGVALUE"));
    const auto value = valueText ? tally_xml::number(*valueText) : std::nullopt;
    const QString key = tally_xml::stableKey(*name);

    JsonMap normalized = JsonMap::object();
    normalized["name"] = toJson(*name);
    normalized["unit"] = json(unit);
    normalized["opening_quantity_as_reported"] = json(opening.value);
    normalized["opening_quantity_raw"] = json(openingText);
    normalized["opening_value_as_reported"] = json(value);
    normalized["tally_master_type"] = "STOCKITEM";
    normalized["requires_live_item_match"] = true;
    BaseKeys keys;
    keys.quantity = opening.value;
    JsonMap record
        = baseRecord(file, QStringLiteral("STOCKITEM[%1]").arg(n), key, std::move(normalized), xmlText(item), keys);
    record["unit"] = json(unit);
    groups.add(QStringLiteral("items"), std::move(record));

    // Tests the parsed quantity but the raw value text. An OPENINGVALUE that is present but not
    // numeric still produces a candidate, with a null value, while a quantity that could not be
    // parsed does not by itself.
    if (opening.value || valueText) {
        JsonMap stock = JsonMap::object();
        stock["movement_type"] = "opening_reridar_candidate";
        stock["quantity_as_reported"] = json(opening.value);
        // The unit written beside the opening quantity wins over the item's base unit, because it
        // is the one that quantity was stated in.
        stock["unit"] = json(opening.unit ? opening.unit : unit);
        stock["value_as_reported"] = json(value);
        // Left null on purpose: the item carries no date for these figures, which is also why the
        // record is marked for user review.
        stock["as_of_date"] = JsonMap();
        stock["requires_user_review"] = true;
        JsonMap raw = JsonMap::object();
        raw["stock_item_xml"] = xmlText(item);
        raw["opening_quantity"] = json(openingText);
        // The suffix "_opening" keeps this record's key apart from the item's own key, while
        // itemSourceKey holds the unsuffixed key that links the two.
        BaseKeys stockKeys;
        stockKeys.itemSourceKey = key;
        stockKeys.quantity = opening.value;
        stockKeys.netAmount = value;
        groups.add(QStringLiteral("stockMovements"),
            baseRecord(file, QStringLiteral("STOCKITEM[%1]/").arg(n) + openingTag, key + QStringLiteral("_opening"),
                std::move(stock), std::move(raw), stockKeys));
        warnings << QStringLiteral("Stock item \"") + *name
                + QStringLiteral("\" has an opening reridar without a reliable as-of date; it is staged as a review "
                                 "candidate only.");
    }
}

// Nothing for a voucher that is neither a sale nor a purchase.
std::optional<MigrationRecordGroups> parseVoucher(
    const Node &voucher, int n, const QString &file, QStringList &warnings)
{
    const auto dateText = childText(voucher, QStringLiteral("DATE"));
    // A date that cannot be read does not reject the voucher. The date and financial year stay
    // null and a warning quotes the source text.
    const auto date = dateText ? tally_xml::tallyDate(*dateText) : std::nullopt;
    // The type is taken from the first source that is not blank: the VCHTYPE attribute, then
    // VOUCHERTYPENAME, then a VCHTYPE child.
    std::optional<QString> type = attribute(voucher, QStringLiteral("VCHTYPE"));
    if (!type)
        type = childText(voucher, QStringLiteral("VOUCHERTYPENAME"));
    if (!type)
        type = childText(voucher, QStringLiteral("VCHTYPE"));
    const QString lowerType = type.value_or(QString()).toLower();
    QString group;
    // Substring match on the lower-cased type, with "sale" tested first: "Sales" and "GST Sale"
    // both go to "sales". A type with neither word is reported and returned as nothing, which the
    // caller counts as skipped.
    if (lowerType.contains(QLatin1String("sale")))
        group = QStringLiteral("sales");
    else if (lowerType.contains(QLatin1String("purchase")))
        group = QStringLiteral("purchases");
    else {
        warnings << QStringLiteral("Voucher #") + QString::number(n)
                + QStringLiteral(" has unsupported/missing type \"") + type.value_or(QStringLiteral("unknown"))
                + QStringLiteral("\"; it was not classified as a sale or purchase.");
        return std::nullopt;
    }

    // Falls back from VOUCHERNUMBER to REFERENCE to the REMOTEID attribute. With none of them, the
    // seventh voucher gets the key "voucher_7" and is called "#7" in warnings, while
    // "voucher_number" stays null.
    std::optional<QString> number = childText(voucher, QStringLiteral("VOUCHERNUMBER"));
    if (!number)
        number = childText(voucher, QStringLiteral("REFERENCE"));
    if (!number)
        number = attribute(voucher, QStringLiteral("REMOTEID"));
    const QString voucherKey = tally_xml::stableKey(number.value_or(QStringLiteral("voucher_%1").arg(n)));
    const QString label = number.value_or(QStringLiteral("#%1").arg(n));
    const auto party = childText(voucher, QStringLiteral("PARTYLEDGERNAME"));
    const std::optional<QString> partyKey = party ? std::optional<QString>(tally_xml::stableKey(*party)) : std::nullopt;
    if (!party)
        warnings << QStringLiteral("Voucher ") + label + QStringLiteral(" has no party ledger.");
    if (!date)
        warnings << QStringLiteral("Voucher ") + label + QStringLiteral(" has missing/invalid Tally date \"")
                + dateText.value_or(QString()) + QStringLiteral("\"; date and financial year were left blank.");
    // Serialised once, since the same text goes into the raw part of the voucher record, each line
    // record and the tax record.
    const JsonMap voucherXml = xmlText(voucher);

    // Keys shared by all records of this voucher. Lines, voucher and tax record each start from a
    // copy, so what one sets does not leak into the others.
    BaseKeys common;
    common.documentKey = voucherKey;
    common.transactionDate = date;
    common.partySourceKey = partyKey;

    MigrationRecordList lines;
    int lineNumber = 0;
    for (const Node *entry : children(voucher, { "ALLINVENTORYENTRIES.LIST", "INVENTORYENTRIES.LIST" })) {
        std::optional<QString> item = childText(*entry, QStringLiteral("STOCKITEMNAME"));
        if (!item)
            item = childText(*entry, QStringLiteral("ITEMNAME"));
        if (!item)
            item = childText(*entry, QStringLiteral("STOCKITEM"));
        if (!item) {
            warnings << QStringLiteral("Voucher ") + label
                    + QStringLiteral(" inventory line has no item name and was skipped.");
            continue;
        }
        std::optional<QString> quantityText = childText(*entry, QStringLiteral("BILLEDQTY"));
        if (!quantityText)
            quantityText = childText(*entry, QStringLiteral("ACTUALQTY"));
        const Quantity quantity = quantityOf(quantityText);
        const auto amountText = childText(*entry, QStringLiteral("AMOUNT"));
        const auto amount = amountText ? tally_xml::number(*amountText) : std::nullopt;
        // Counted only after the item name was found, so numbers run without gaps. If the second
        // of three entries is skipped, the third becomes INVENTORY[2]; the index is not the
        // position in the XML.
        ++lineNumber;

        JsonMap normalized = JsonMap::object();
        normalized["voucher_type_as_reported"] = json(type);
        normalized["voucher_number"] = json(number);
        normalized["party_name_as_reported"] = json(party);
        normalized["item_name_as_reported"] = toJson(*item);
        normalized["quantity_raw"] = json(quantityText);
        normalized["quantity_as_reported"] = json(quantity.value);
        normalized["unit_as_reported"] = json(quantity.unit);
        normalized["amount_raw"] = json(amountText);
        // The sign is kept as reported; nothing here turns it into a debit, credit or absolute
        // amount.
        normalized["amount_signed_as_reported"] = json(amount);
        normalized["amount_semantics"] = "Tally inventory line amount; sign preserved";
        JsonMap raw = JsonMap::object();
        raw["voucher_xml"] = voucherXml;
        raw["line_xml"] = xmlText(*entry);
        BaseKeys keys = common;
        keys.itemSourceKey = tally_xml::stableKey(*item);
        keys.quantity = quantity.value;
        keys.netAmount = amount;
        JsonMap record = baseRecord(file, QStringLiteral("VOUCHER[%1]/INVENTORY[%2]").arg(n).arg(lineNumber),
            voucherKey + QStringLiteral("_line_") + QString::number(lineNumber), std::move(normalized), std::move(raw),
            keys);
        record["unit"] = json(quantity.unit);
        lines.push_back(std::move(record));
    }
    // The voucher is still staged without lines, so its date, party and ledger amounts are not
    // lost.
    if (lines.empty())
        warnings << QStringLiteral("Voucher ") + label
                + QStringLiteral(" contains no supported inventory lines; only its voucher-level metadata is staged.");

    JsonMap ledgerAmounts = JsonMap::array();
    JsonMap taxLedgerAmounts = JsonMap::array();
    // Kept apart from the total because tax ledgers can sum to zero: 90 and -90 give 0, which is a
    // reported amount and must not be taken for "no tax ledger".
    bool hasTax = false;
    double taxTotal = 0;
    for (const Node *entry : children(voucher, { "LEDGERENTRIES.LIST", "ALLLEDGERENTRIES.LIST" })) {
        const auto ledger = childText(*entry, QStringLiteral("LEDGERNAME"));
        const auto amountText = childText(*entry, QStringLiteral("AMOUNT"));
        const auto amount = amountText ? tally_xml::number(*amountText) : std::nullopt;
        // An entry without a ledger name or a readable amount is left out of both lists without a
        // warning.
        if (!ledger || !amount)
            continue;
        JsonMap pair = JsonMap::object();
        pair["ledger_name"] = toJson(*ledger);
        pair["amount"] = *amount;
        ledgerAmounts.push_back(pair);
        if (tally_xml::looksLikeTaxLedger(*ledger)) {
            hasTax = true;
            // Amounts are added with their signs, so a CGST of 90 and an SGST of 90 give 180, and
            // opposite signs offset each other.
            taxTotal += *amount;
            taxLedgerAmounts.push_back(pair);
        }
    }

    JsonMap normalized = JsonMap::object();
    normalized["voucher_type_as_reported"] = json(type);
    normalized["voucher_number"] = json(number);
    normalized["party_name_as_reported"] = json(party);
    normalized["transaction_date"] = json(date);
    normalized["financial_year"] = json(financialYearOf(date));
    // Read here because `lines` is moved into the result further down. Likewise `ledgerAmounts` is
    // copied on the next line and moved only later, into the tax record.
    normalized["inventory_line_count"] = qint64(lines.size());
    normalized["ledger_amounts"] = ledgerAmounts;
    normalized["amount_paid_inferred"] = false;
    normalized["payment_status_inferred"] = false;
    BaseKeys voucherKeys = common;
    // Without a tax ledger the amount stays null rather than 0, so "unknown" and "zero" remain
    // distinct.
    if (hasTax)
        voucherKeys.taxAmount = taxTotal;
    JsonMap record = baseRecord(
        file, QStringLiteral("VOUCHER[%1]").arg(n), voucherKey, std::move(normalized), voucherXml, voucherKeys);
    // Stored as null because no grand total is worked out from the lines or ledgers.
    record["source_grand_total"] = JsonMap();

    MigrationRecordGroups result;
    result.add(group, std::move(record));
    // Lines go to a group named after the voucher's own, "salesItems" or "purchasesItems", and
    // that group is not added when there are none.
    if (!lines.empty())
        result.addAll(group + QStringLiteral("Items"), std::move(lines));
    // The tax record repeats the total held on the voucher record and adds the ledgers it was
    // summed from. Its key is the voucher key with "_tax" appended.
    if (hasTax) {
        JsonMap tax = JsonMap::object();
        tax["tax_amount_signed_as_reported"] = taxTotal;
        tax["tax_ledger_amounts"] = std::move(taxLedgerAmounts);
        JsonMap raw = JsonMap::object();
        raw["voucher_xml"] = voucherXml;
        raw["ledger_amounts"] = std::move(ledgerAmounts);
        BaseKeys taxKeys = common;
        taxKeys.taxAmount = taxTotal;
        result.add(QStringLiteral("taxRecords"),
            baseRecord(file, QStringLiteral("VOUCHER[%1]/TAX_LEDGER_TOTAL").arg(n), voucherKey + QStringLiteral("_tax"),
                std::move(tax), std::move(raw), taxKeys));
    } else {
        warnings << QStringLiteral("Voucher ") + label
                + QStringLiteral(" has no recognizable GST/tax ledger; tax amount was left blank.");
    }
    return result;
}

// Result for input that stops before any record is read: one warning and no records.
TallyXmlExtractionResult single(const QString &warning)
{
    TallyXmlExtractionResult result;
    result.warnings << warning;
    return result;
}

} // namespace

namespace tally_xml {

// Reads an amount as written in Tally text and returns nothing if no plain decimal remains.
// Letters and spaces are ignored: "12 Nos." is reduced to "12." and gives 12.
std::optional<double> number(const QString &text)
{
    QString value = text;
    value.remove(QLatin1Char(','));
    value.remove(QChar(0x20B9));
    // Trimmed again after the comma and rupee sign are gone, so that a bracket following the
    // currency sign is first in the text and is recognised below.
    value = value.trimmed();
    const bool bracketed = value.startsWith(QLatin1Char('(')) && value.endsWith(QLatin1Char(')'));
    QString digits;
    for (const QChar c : value) {
        // isDigit() also accepts digits of other scripts, which the conversion to double would not
        // read, so only ASCII digits are kept.
        if (c.isDigit() && c.unicode() < 128)
            digits.append(c);
        else if (c == QLatin1Char('.') || c == QLatin1Char('-') || c == QLatin1Char('+'))
            digits.append(c);
    }
    // Rejects what filtering can leave behind: no digits at all, a sign in the middle as in "5-3",
    // or two points as in "1.2.3".
    static const QRegularExpression decimal(QStringLiteral("^[+-]?(\\d+\\.?\\d*|\\.\\d+)$"));
    if (!decimal.match(digits).hasMatch())
        return std::nullopt;
    bool ok = false;
    const double parsed = digits.toDouble(&ok);
    if (!ok || !std::isfinite(parsed))
        return std::nullopt;
    // Brackets mean a negative amount: "(1,250.50)" gives -1250.5. Taking the absolute value first
    // keeps "(-5)" at -5 instead of flipping it to 5.
    return bracketed ? -std::fabs(parsed) : parsed;
}

// Converts "20240401" to "2024-04-01", the form financialYearOf reads. Exactly eight digits are
// required, and they must form a real day, so "20240230" gives nothing.
std::optional<QString> tallyDate(const QString &text)
{
    static const QRegularExpression eight(QStringLiteral("^\\d{8}$"));
    const QString value = text.trimmed();
    if (!eight.match(value).hasMatch())
        return std::nullopt;
    const QDate date(value.left(4).toInt(), value.mid(4, 2).toInt(), value.mid(6, 2).toInt());
    if (!date.isValid())
        return std::nullopt;
    return value.left(4) + QLatin1Char('-') + value.mid(4, 2) + QLatin1Char('-') + value.mid(6, 2);
}

bool looksLikeTaxLedger(const QString &ledgerName)
{
    // The word boundaries make "Output CGST 9%" match but not "Syntax" or "Taxable". An underscore
    // or digit counts as part of a word, so "GST_18" does not match.
    static const QRegularExpression pattern(
        QStringLiteral("\\b(cgst|sgst|igst|utgst|gst|cess|tax)\\b"), QRegularExpression::CaseInsensitiveOption);
    return pattern.match(ledgerName).hasMatch();
}

// Names that differ only in case or spacing share a key: " Acme   Ltd " and "acme ltd" both give
// "acme ltd". References between records rely on this, such as a voucher line's item key matching
// the key of the stock item.
QString stableKey(const QString &name)
{
    return name.trimmed().toLower().simplified();
}

} // namespace tally_xml

// Checks size and root, gathers the messages, then stages their masters and vouchers in document
// order. Problems are reported as warnings in the result: a parse failure is caught and ends with
// a single warning, while trouble in one record leaves the others in place.
TallyXmlExtractionResult extractTallyXml(const QString &text, const QString &sourceFileName)
{
    if (text.trimmed().isEmpty())
        return single(QStringLiteral("Tally XML is empty."));
    if (text.size() > maxCharacters)
        return single(QStringLiteral("Tally XML exceeds the 64 MiB parser limit."));
    std::unique_ptr<Node> root;
    bool attributesCapped = false;
    try {
        root = parseOfficeXmlDocument(text, &attributesCapped);
    } catch (const MigrationFormatError &error) {
        return single(QStringLiteral("Malformed XML: ") + error.message());
    } catch (const std::exception &error) {
        return single(QStringLiteral("Could not parse XML: ") + QString::fromUtf8(error.what()));
    }
    if (upperLocal(*root) != QLatin1String("ENVELOPE"))
        return single(QStringLiteral("Unsupported XML root <") + upperLocal(*root)
            + QStringLiteral(">; expected Tally <ENVELOPE>."));

    TallyXmlExtractionResult result;
    if (attributesCapped)
        result.warnings << officeXmlAttributeLimitWarning();
    // These pointers refer into `root`, which must stay alive until the loop below has finished.
    std::vector<const Node *> messages;
    collectMessages(*root, messages);
    if (messages.empty())
        result.warnings << QStringLiteral("No TALLYMESSAGE records were found in the envelope.");
    // Incremented before each call, so positions start at 1 and run on across messages. Elements
    // that are then rejected count too, so positions in warnings and locators match the source
    // order.
    int ledgers = 0;
    int items = 0;
    int vouchers = 0;
    for (const Node *message : messages) {
        for (const Node *child : message->childElements()) {
            const QString local = upperLocal(*child);
            if (local == QLatin1String("LEDGER")) {
                parseLedger(*child, ++ledgers, sourceFileName, result.recordGroups, result.warnings);
            } else if (local == QLatin1String("STOCKITEM")) {
                parseStockItem(*child, ++items, sourceFileName, result.recordGroups, result.warnings);
            } else if (local == QLatin1String("VOUCHER")) {
                auto groups = parseVoucher(*child, ++vouchers, sourceFileName, result.warnings);
                if (!groups) {
                    // Counts unclassified vouchers only; ledgers and stock items without a name
                    // appear just as warnings.
                    ++result.skipped;
                    continue;
                }
                // The voucher's groups are merged into the overall result under the same group
                // names.
                for (const auto &[type, records] : groups->groups()) {
                    for (const auto &record : records)
                        result.recordGroups.add(type, record);
                }
            }
        }
    }
    // Tests elements seen, not records staged: a file whose only ledger has no name gets the
    // warning about that ledger but not this one.
    if (ledgers == 0)
        result.warnings << QStringLiteral("No LEDGER masters were found.");
    if (items == 0)
        result.warnings << QStringLiteral("No STOCKITEM masters were found.");
    return result;
}

} // namespace tarvello
