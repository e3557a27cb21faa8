// The review workspace's reading of staged rows: tabs, icons, card texts and counts.
#include "more/presentation/pages/migration/migration_review_mapping.h"

#include "core/utils/counted_text.h"
#include "more/domain/migration/migration_row_label.h"

#include <nlohmann/json.hpp>

namespace tarvello::migration_review {

namespace {

// "row 13" for a row a spreadsheet would number so, else the locator as stored.
QString rowText(const QString &locator)
{
    const std::optional<QString> label = spreadsheetRowLabel(locator);
    return label ? QStringLiteral("row ") + *label : locator;
}

using Json = nlohmann::ordered_json;

// Plain substring search, case-sensitive: a part matches anywhere in the text, so "sale" is also
// found in "sales_invoice".
bool containsAny(const QString &text, std::initializer_list<const char *> parts)
{
    for (const char *part : parts)
        if (text.contains(QLatin1String(part)))
            return true;
    return false;
}

// The text form of a JSON value: text as it is, other scalars as JSON writes them, nothing
// for null.
QString jsonText(const Json &value)
{
    if (value.is_string())
        return QString::fromStdString(value.get<std::string>());
    if (value.is_null())
        return QString();
    // Written on one line. Bytes that are not valid UTF-8 are replaced, because the default
    // handler would throw on them. Arrays and objects also come out as their JSON text.
    return QString::fromStdString(value.dump(-1, ' ', false, Json::error_handler_t::replace));
}

// Only the test trims; text that passes is returned with its outer blanks.
std::optional<QString> nonBlank(const QString &text)
{
    if (text.trimmed().isEmpty())
        return std::nullopt;
    return text;
}

// The order is the priority: firstText() takes the first key that has text, so "name" wins over
// "invoice_no" when a row has both. The same list serves the normalized and the raw payload.
const QStringList &titleKeys()
{
    static const QStringList keys = { QStringLiteral("name"), QStringLiteral("item_name"), QStringLiteral("party_name"),
        QStringLiteral("invoice_no"), QStringLiteral("bill_no"), QStringLiteral("ledger_name"),
        QStringLiteral("product_name") };
    return keys;
}

} // namespace

const std::vector<ReviewTab> &reviewTabs()
{
    static const std::vector<ReviewTab> tabs = {
        { QStringLiteral("Overview"), QStringLiteral("▦"), kOverviewTab },
        { QStringLiteral("Inventory"), QStringLiteral("📦"), kInventoryTab },
        { QStringLiteral("Parties"), QStringLiteral("👥"), kPartiesTab },
        { QStringLiteral("Invoices"), QStringLiteral("🧾"), kInvoicesTab },
        { QStringLiteral("Other data"), QStringLiteral("🗂"), kOtherTab },
        { QStringLiteral("Source files"), QStringLiteral("📂"), kFilesTab },
    };
    return tabs;
}

// Tells the tabs that hold staged rows from the overview and the file list. A new record tab must
// be added here too, or recordTypesForTab() returns nothing for it.
bool isRecordTab(const QString &tabKey)
{
    return tabKey == kInventoryTab || tabKey == kPartiesTab || tabKey == kInvoicesTab || tabKey == kOtherTab;
}

// The groups are tested in order and the first match decides, so reordering them moves types
// between tabs. "Sale_Item" is lowered to "sale_item" and goes to inventory through "item", before
// "sale" is tried. A type that matches no group lands in the tab for other data.
QString tabForRecordType(const QString &recordType)
{
    const QString type = recordType.toLower();
    if (containsAny(type, { "item", "stock", "product" }))
        return kInventoryTab;
    if (containsAny(type, { "party", "contact", "ledger" }))
        return kPartiesTab;
    if (containsAny(type, { "sale", "purchase", "invoice", "transaction", "tax", "voucher" }))
        return kInvoicesTab;
    return kOtherTab;
}

// Chooses by substring as the tabs do, but with shorter lists and the party group first.
// "purchase" gives the receipt, and a type without a match gives the dataset icon.
RecordIcon recordIcon(const QString &recordType)
{
    if (containsAny(recordType, { "party", "ledger" }))
        return RecordIcon::groups;
    if (containsAny(recordType, { "item", "stock" }))
        return RecordIcon::inventory;
    if (containsAny(recordType, { "sale", "purchase", "invoice" }))
        return RecordIcon::receipt;
    return RecordIcon::dataset;
}

QString recordIconGlyph(RecordIcon icon)
{
    switch (icon) {
    case RecordIcon::groups:
        return QStringLiteral("👥");
    case RecordIcon::inventory:
        return QStringLiteral("📦");
    case RecordIcon::receipt:
        return QStringLiteral("🧾");
    // Leaves the switch for the shared return below, which also serves a value outside the
    // enumeration.
    case RecordIcon::dataset:
        break;
    }
    return QStringLiteral("🗂");
}

// Keeps the order and spelling of the summaries and does not merge duplicates. A row without a
// type is skipped here, although categoryCounts() still counts it under other.
QStringList recordTypesForTab(const QString &tabKey, const std::vector<QVariantMap> &typeSummaries)
{
    QStringList types;
    if (!isRecordTab(tabKey))
        return types;
    for (const QVariantMap &row : typeSummaries) {
        const QVariant type = row.value(QStringLiteral("record_type"));
        if (type.isNull())
            continue;
        if (tabForRecordType(type.toString()) == tabKey)
            types << type.toString();
    }
    return types;
}

CategoryCounts categoryCounts(const std::vector<QVariantMap> &rows)
{
    CategoryCounts counts;
    for (const QVariantMap &row : rows) {
        const QVariant type = row.value(QStringLiteral("record_type"));
        // A missing type becomes the word "null", which matches no group, so its records are added
        // to the other count.
        const QString tab = tabForRecordType(type.isNull() ? QStringLiteral("null") : type.toString());
        bool whole = false;
        // The count goes through plainText() so that a number stored as a double still parses:
        // 12.0 becomes "12" and adds 12. Text that is not a whole number, such as "12.5", or is
        // empty adds 0.
        const qint64 count = plainText(row.value(QStringLiteral("record_count"))).toLongLong(&whole);
        const qint64 added = whole ? count : 0;
        if (tab == kInventoryTab)
            counts.inventory += added;
        else if (tab == kPartiesTab)
            counts.parties += added;
        else if (tab == kInvoicesTab)
            counts.invoices += added;
        else
            counts.other += added;
    }
    return counts;
}

// Accepts an object as it is or an object stored as JSON text. Anything else gives an empty
// object, so callers can look up keys without testing the type first.
Json decodeMap(const Json &value)
{
    if (value.is_object())
        return value;
    if (value.is_string()) {
        // With exceptions turned off, broken JSON gives a discarded value, which is not an object
        // and so ends in the empty result.
        Json decoded = Json::parse(value.get<std::string>(), nullptr, false);
        if (decoded.is_object())
            return decoded;
    }
    return Json::object();
}

Json decodeMap(const QVariant &value)
{
    // Only a string variant is parsed; a missing column arrives as an invalid variant and gives an
    // empty object.
    if (value.typeId() != QMetaType::QString)
        return Json::object();
    Json decoded = Json::parse(value.toString().toStdString(), nullptr, false);
    return decoded.is_object() ? decoded : Json::object();
}

// Tries the keys in order, and for each one the exact spelling before other letter cases. A blank
// value does not end the search: with {"name": "", "Name": "Acme"} the exact match is blank, so
// the loop goes on to "Name" and returns "Acme".
std::optional<QString> firstText(const Json &map, const QStringList &keys)
{
    if (!map.is_object())
        return std::nullopt;
    for (const QString &key : keys) {
        const std::string exact = key.toStdString();
        if (const auto it = map.find(exact); it != map.end())
            if (auto text = nonBlank(jsonText(*it)))
                return text;
        for (auto it = map.begin(); it != map.end(); ++it) {
            // The exact key was already tried above, so only spellings that differ in case are
            // left to look at.
            if (it.key() == exact || QString::fromStdString(it.key()).compare(key, Qt::CaseInsensitive) != 0)
                continue;
            if (auto text = nonBlank(jsonText(it.value())))
                return text;
        }
    }
    return std::nullopt;
}

// Reads the first usable candidate in field order. A candidate may be an object with a "value", a
// list of such objects of which the first counts, or a bare scalar; an object or list without that
// value passes the turn to the next field.
std::optional<QString> candidateText(const Json &candidates)
{
    if (!candidates.is_object())
        return std::nullopt;
    for (const char *field : { "item_name", "party_name", "invoice_number", "bill_number", "voucher_number" }) {
        const auto it = candidates.find(field);
        if (it == candidates.end())
            continue;
        const Json &value = *it;
        if (value.is_object()) {
            if (value.contains("value"))
                return jsonText(value["value"]);
            continue;
        }
        if (value.is_array()) {
            if (!value.empty() && value.front().is_object() && value.front().contains("value"))
                return jsonText(value.front()["value"]);
            continue;
        }
        if (auto text = nonBlank(jsonText(value)))
            return text;
    }
    return std::nullopt;
}

// Gives two decimals in every case. Numeric variants are converted directly and the rest is parsed
// as text: " 12.5 " becomes "12.50", while an empty value or "1,200", whose group separator is not
// accepted, becomes "0.00".
QString money(const QVariant &value)
{
    double amount = 0;
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        amount = value.toDouble();
        break;
    default: {
        bool ok = false;
        amount = plainText(value).trimmed().toDouble(&ok);
        if (!ok || !qIsFinite(amount))
            amount = 0;
    }
    }
    return QString::number(amount, 'f', 2);
}

QString plainText(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return QString();
    // Fifteen significant digits hide binary rounding noise, so 0.1 + 0.2 reads "0.3", and a whole
    // number such as 12.0 reads "12" without a decimal point.
    if (value.typeId() == QMetaType::Double)
        return QString::number(value.toDouble(), 'g', 15);
    return value.toString();
}

QString rangeText(qint64 pageOffset, qint64 recordsOnPage, qint64 totalCount)
{
    if (totalCount <= 0)
        return QStringLiteral("0 records");
    // The offset counts from 0 and the text from 1. With offset 50, 50 records and a total of 73,
    // the end 100 is cut to 73 and the text starts "51–73 of ". The return above for totals of 0
    // or less also keeps the upper bound from falling below the lower one.
    const qint64 last = qBound<qint64>(0, pageOffset + recordsOnPage, totalCount);
    return QStringLiteral("%1–%2 of ").arg(pageOffset + 1).arg(last)
        + countedText(totalCount, QStringLiteral("record"), QStringLiteral("records"));
}

RecordCardText recordCardText(const QVariantMap &row)
{
    const Json raw = decodeMap(row.value(QStringLiteral("raw_payload_json")));
    const Json normalized = decodeMap(row.value(QStringLiteral("normalized_payload_json")));
    // The key is tested first because operator[] on a const JSON object must not be used with a
    // missing key. The nested maps may be objects or JSON text; decodeMap() takes both.
    const Json review = decodeMap(normalized.contains("review_mapping") ? normalized["review_mapping"] : Json());
    const Json candidates = decodeMap(review.contains("field_candidates") ? review["field_candidates"] : Json());
    const QString recordType = plainText(row.value(QStringLiteral("record_type")));

    RecordCardText card;
    // The title comes from the normalized payload, then the review candidates, then the raw
    // payload, then the record type. The fixed text is used when none of them yields one.
    std::optional<QString> title = firstText(normalized, titleKeys());
    if (!title)
        title = candidateText(candidates);
    if (!title)
        title = firstText(raw, titleKeys());
    if (!title)
        title = nonBlank(recordType);
    card.title = title.value_or(QStringLiteral("Source record"));

    QStringList parts;
    // Empty parts are left out before joining, so a row without a date has no dangling separator.
    for (const QString &part :
        { recordType, rowText(plainText(row.value(QStringLiteral("source_locator")))),
            firstText(normalized, { QStringLiteral("transaction_date"), QStringLiteral("date") }).value_or(QString()) })
        if (!part.isEmpty())
            parts << part;
    card.subtitle = parts.join(QStringLiteral(" · "));

    // The path is preferred to the bare file name, and the fixed words stand in when both are
    // empty.
    QString source = plainText(row.value(QStringLiteral("source_path")));
    if (source.isEmpty())
        source = plainText(row.value(QStringLiteral("file_name")));
    if (source.isEmpty())
        source = QStringLiteral("source file");
    card.source = QStringLiteral("Source: ") + source;
    card.icon = recordIcon(recordType);
    return card;
}

QString recordDetailJson(const QVariantMap &row)
{
    const Json raw = decodeMap(row.value(QStringLiteral("raw_payload_json")));
    const Json normalized = decodeMap(row.value(QStringLiteral("normalized_payload_json")));
    // The ordered JSON type keeps keys as they were inserted, so the suggestions come first, then
    // the normalized and the raw payload. A payload that is missing or cannot be read shows as an
    // empty object.
    Json detail = Json::object();
    detail["review_suggestions"]
        = decodeMap(normalized.contains("review_mapping") ? normalized["review_mapping"] : Json());
    detail["normalized"] = normalized;
    detail["raw"] = raw;
    // Indented by two spaces for reading; invalid UTF-8 is replaced rather than thrown on, as in
    // jsonText().
    return QString::fromStdString(detail.dump(2, ' ', false, Json::error_handler_t::replace));
}

} // namespace tarvello::migration_review
