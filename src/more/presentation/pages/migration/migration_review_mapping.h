// How the review workspace reads one run's staged rows: the tab of a record type, the icon
// of a record, the title texts of a record card, amounts and the counts of the overview.
// Pure functions over plain values; no widgets, no store.
#pragma once

#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QVariant>
#include <QtCore/QVariantMap>

#include <nlohmann/json_fwd.hpp>

#include <optional>
#include <vector>

namespace tarvello::migration_review {

// The six tabs of the workspace, in the order the tab bar shows them.
struct ReviewTab
{
    QString label;
    QString icon;
    QString key;
};
const std::vector<ReviewTab> &reviewTabs();
inline const QString kOverviewTab = QStringLiteral("overview");
inline const QString kInventoryTab = QStringLiteral("inventory");
inline const QString kPartiesTab = QStringLiteral("parties");
inline const QString kInvoicesTab = QStringLiteral("invoices");
inline const QString kOtherTab = QStringLiteral("other");
inline const QString kFilesTab = QStringLiteral("files");
// Whether the tab lists staged records (Inventory, Parties, Invoices, Other data).
bool isRecordTab(const QString &tabKey);

// The tab a record type belongs on, matched on the lower-cased type: "item", "stock" or
// "product" go to inventory; "party", "contact" or "ledger" to parties; "sale", "purchase",
// "invoice", "transaction", "tax" or "voucher" to invoices; anything else to other.
QString tabForRecordType(const QString &recordType);

// The symbol of a record card, matched on the type as stored (case kept), in an order of its
// own: "party" or "ledger" first, so a type with "stock" and "ledger" shows the groups symbol
// on the Inventory tab.
enum class RecordIcon { groups, inventory, receipt, dataset };
RecordIcon recordIcon(const QString &recordType);
QString recordIconGlyph(RecordIcon icon);

// Every record_type of `typeSummaries` (in their order, missing ones skipped) whose tab is
// `tabKey`; none for the overview and the files tab.
QStringList recordTypesForTab(const QString &tabKey, const std::vector<QVariantMap> &typeSummaries);

struct CategoryCounts
{
    qint64 inventory = 0;
    qint64 parties = 0;
    qint64 invoices = 0;
    qint64 other = 0;
};
// Adds each row's record_count (read from its text form; 0 when not a whole number) to the
// tab of its record_type (a missing type lands in other).
CategoryCounts categoryCounts(const std::vector<QVariantMap> &rows);

// A text-keyed map: an object as it is, a text decoded as JSON when that gives an object;
// anything else, text that is not JSON among it, gives an empty object.
nlohmann::ordered_json decodeMap(const nlohmann::ordered_json &value);
nlohmann::ordered_json decodeMap(const QVariant &value);

// For each key in order, the entry of exactly that key, then those whose key equals it
// ignoring case: the first value whose text form is not blank, untrimmed. Nothing otherwise.
std::optional<QString> firstText(const nlohmann::ordered_json &map, const QStringList &keys);

// The first value the mapper proposed for item_name, party_name, invoice_number,
// bill_number or voucher_number: a {"value": …} map, or the first of a conflict list of such
// maps, or a plain value that is not blank.
std::optional<QString> candidateText(const nlohmann::ordered_json &candidates);

// A number, or a value whose text is a decimal number (else 0), with two decimals and no
// digit grouping.
QString money(const QVariant &value);

// What a value reads as on screen: text as it is, numbers in their shortest form, nothing
// for null or a missing value.
QString plainText(const QVariant &value);

// The footer's range: "101–200 of 250 records", or "0 records" when nothing matches.
QString rangeText(qint64 pageOffset, qint64 recordsOnPage, qint64 totalCount);

// What a record card shows of one page row.
struct RecordCardText
{
    QString title;
    QString subtitle;
    QString source; // "Source: " + path, file name or "source file"
    RecordIcon icon = RecordIcon::dataset;
};
RecordCardText recordCardText(const QVariantMap &row);
// The indented JSON of the row's review mapping, normalized payload and raw payload.
QString recordDetailJson(const QVariantMap &row);

} // namespace tarvello::migration_review
