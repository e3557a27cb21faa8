// The record mapper: canonical fields, context words and the decision rules.
#include "more/data/migration_record_mapper.h"

#include <nlohmann/json.hpp>

#include <array>
#include <string_view>

namespace tarvello {

namespace {

using ObjectStorage = JsonMap::object_t::Container;

// Proposes what a staged record or source row is: which columns feed which canonical fields, which
// kind of record they suggest and with what confidence. The map that holds the columns is picked
// first, its column names are matched to fields by a plan, then the non-null values are collected
// and a chain of rules reads which fields are present, together with words from the record's path,
// table and type. The mapper keeps plans and context flags between calls and changes them as it
// works, so one mapper must not serve two threads at once. The free functions start with an empty
// state.
const ObjectStorage &storageOf(const JsonMap &object)
{
    return static_cast<const ObjectStorage &>(object.get_ref<const JsonMap::object_t &>());
}

// ---- Canonical fields -----------------------------------------------------------------------

namespace canonical {
// These values index fieldTable(), the columns of a plan and the presence flags of classify(), so
// their order must match the rows of the table. A new field goes into both at the same place.
// fieldCount sizes the arrays and must stay last; a table with fewer rows than that still compiles
// and leaves rows with a null name.
enum Field : int {
    itemName,
    itemCode,
    unit,
    hsn,
    barcode,
    mrp,
    purchaseRate,
    saleRate,
    gstRate,
    batchNumber,
    expiryDate,
    openingStock,
    partyName,
    partyCode,
    partyType,
    phone,
    email,
    gstin,
    address,
    invoiceNumber,
    voucherNumber,
    billNumber,
    transactionDate,
    quantity,
    rate,
    grossAmount,
    discountAmount,
    taxableAmount,
    taxAmount,
    netAmount,
    grandTotal,
    amount,
    amountPaid,
    reridarDue,
    fieldCount
};
} // namespace canonical
using canonical::fieldCount;

// The name is the key in the review map. Aliases are compared with the output of
// normalizedColumnKey(), so they must be written in lower-case letters and digits only;
// "item_name" as an alias would match nothing.
struct FieldSpec
{
    const char *name;
    std::vector<std::string_view> aliases;
};

// In table order; alias order matters (earlier aliases' columns are collected first).
const std::array<FieldSpec, fieldCount> &fieldTable()
{
    // An alias may stand under several fields, and its column then feeds each of them: a "Rate"
    // column fills both purchase_rate and rate, and a "Barcode" column fills both item_code and
    // barcode.
    static const std::array<FieldSpec, fieldCount> table = { {
        { "item_name",
            { "itemname", "productname", "drugname", "medicinename", "stockitemname", "description", "particulars",
                "item", "product", "drug", "medicine" } },
        { "item_code",
            { "itemcode", "productcode", "stockitemcode", "sku", "itemid", "productid", "barcode", "ean", "upc" } },
        { "unit", { "unit", "baseunit", "uom", "pack", "unitname" } },
        { "hsn", { "hsn", "hsncode", "hsnsac", "sac" } },
        { "barcode", { "barcode", "ean", "upc", "barcodevalue" } },
        { "mrp", { "mrp", "maximumretailprice", "retailprice" } },
        { "purchase_rate", { "purchaserate", "purchaseprice", "cost", "costprice", "rate" } },
        { "sale_rate", { "salerate", "sellingprice", "saleprice" } },
        { "gst_rate", { "gstrate", "taxrate", "gstpercent", "taxpercent" } },
        { "batch_number", { "batch", "batchno", "batchnumber", "lot", "lotnumber" } },
        { "expiry_date", { "expiry", "expirydate", "expdate", "expirationdate" } },
        { "opening_stock", { "openingstock", "openingqty", "openingquantity", "stockqty" } },
        { "party_name",
            { "partyname", "ledgername", "suppliername", "vendorname", "customername", "contactname", "accountname",
                "name" } },
        { "party_code",
            { "partycode", "ledgercode", "suppliercode", "vendorcode", "customerid", "accountid", "contactid" } },
        { "party_type", { "partytype", "ledgergroup", "role", "accounttype", "group" } },
        { "phone", { "phone", "phonenumber", "mobile", "mobileno", "contactnumber" } },
        { "email", { "email", "emailaddress" } },
        { "gstin", { "gstin", "gstnumber", "gstno", "taxid", "vatnumber" } },
        { "address", { "address", "billingaddress", "postaladdress" } },
        { "invoice_number", { "invoiceno", "invoicenumber", "invoiceid", "documentnumber" } },
        { "voucher_number", { "voucherno", "vouchernumber", "voucherid" } },
        { "bill_number", { "billno", "billnumber", "billid", "parchino", "purchaseno" } },
        { "transaction_date", { "date", "invoicedate", "billdate", "voucherdate", "transactiondate" } },
        { "quantity", { "qty", "quantity", "billedqty", "units" } },
        { "rate", { "rate", "unitprice", "priceperunit" } },
        { "gross_amount", { "gross", "grossamount", "itemtotal", "linetotal", "grossvalue" } },
        { "discount_amount", { "discount", "discountamount", "discamount" } },
        { "taxable_amount", { "taxable", "taxableamount", "taxablevalue", "assessablevalue" } },
        { "tax_amount", { "tax", "taxamount", "gstamount", "totaltax" } },
        { "net_amount", { "netamount", "lineamount", "amountaftertax", "netvalue" } },
        { "grand_total", { "grandtotal", "invoicetotal", "billtotal", "totalpayable", "amountdue" } },
        { "amount", { "amount", "totalamount", "value" } },
        { "amount_paid", { "amountpaid", "paidamount", "paymentreceived" } },
        // Real exports head their dues "Balance Due" or "Balance", as the CSV register reader
        // knows; the last two words recognise those columns too.
        { "reridar_due", { "reridardue", "dueamount", "outstanding", "reridar", "balancedue", "balance" } },
    } };
    return table;
}

// Normalised alias -> the fields it feeds, in table order.
const std::unordered_map<std::string_view, std::vector<int>> &aliasFields()
{
    // The keys are views of the literals in fieldTable(), which last as long as the program, so
    // nothing is copied. Fields are visited in ascending order, which gives each list its table
    // order.
    static const std::unordered_map<std::string_view, std::vector<int>> map = [] {
        std::unordered_map<std::string_view, std::vector<int>> m;
        for (int f = 0; f < fieldCount; ++f)
            for (std::string_view alias : fieldTable()[std::size_t(f)].aliases)
                m[alias].push_back(f);
        return m;
    }();
    return map;
}

// Lower case, every run of characters outside a-z and 0-9 removed (UTF-8 in, ASCII out).
std::string normalizedColumnKey(std::string_view text)
{
    // "Batch No." and "batch_no" both become "batchno". The bytes of non-ASCII characters match
    // none of the ranges and fall out, so a name wholly in another script gives an empty key, and
    // buildPlan() leaves that column out.
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        if (c >= 'A' && c <= 'Z')
            out.push_back(char(c - 'A' + 'a'));
        else if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))
            out.push_back(c);
    }
    return out;
}

// Plain substring search without word borders: "purchase" is found in "purchasebillscsv", and
// "sale" also in "wholesale".
bool containsAnyWord(std::string_view text, std::initializer_list<std::string_view> words)
{
    for (std::string_view word : words)
        if (text.find(word) != std::string_view::npos)
            return true;
    return false;
}

// The text form values are compared by: texts as they are, numbers as JSON writes them (an
// integer in decimal, a double always with a decimal point or exponent), true/false, and
// nested lists and maps as their JSON text behind a marker no plain text starts with.
std::string textForm(const JsonMap &value)
{
    // Type is ignored where the text agrees: the string "5" and the integer 5 both give 5 and do
    // not conflict, while the double 5.0 gives 5.0 and does. The marker keeps the string "[1]"
    // apart from a list holding 1.
    switch (value.type()) {
    case JsonMap::value_t::string:
        return value.get_ref<const std::string &>();
    case JsonMap::value_t::array:
    case JsonMap::value_t::object:
    case JsonMap::value_t::binary:
        return std::string("\x01", 1) + value.dump(-1, ' ', false, JsonMap::error_handler_t::replace);
    default:
        return value.dump(-1, ' ', false, JsonMap::error_handler_t::replace);
    }
}

std::string mapperUtf8(const QString &text)
{
    return text.toStdString();
}

// Which columns feed which field, worked out once per distinct column list.
struct ColumnPlan
{
    std::vector<std::string> names; // every column of the list, in order (the cache key)
    bool skipUnderscore = false;
    bool anyAlias = false; // some usable column's normalised name is an alias
    // Per field, the indices (into the column list) of its columns: alias by alias, each
    // alias's columns in source order.
    std::array<std::vector<std::size_t>, fieldCount> columns;
};

// Refills a plan that may have served another column list, so every member is reset first. Names
// are copied and columns kept as positions, so the plan outlives the record it was built from and
// fits any record with the same names in the same order.
void buildPlan(ColumnPlan &plan, const ObjectStorage &storage, bool skipUnderscore)
{
    plan.names.clear();
    plan.names.reserve(storage.size());
    plan.skipUnderscore = skipUnderscore;
    plan.anyAlias = false;
    for (auto &list : plan.columns)
        list.clear();
    // Normalised key -> column indices in source order.
    std::unordered_map<std::string, std::vector<std::size_t>> groups;
    for (std::size_t i = 0; i < storage.size(); ++i) {
        const std::string &name = storage[i].first;
        // Skipped columns are recorded too: planMatches() compares position by position and needs
        // the full list.
        plan.names.push_back(name);
        if (skipUnderscore && !name.empty() && name.front() == '_')
            continue;
        std::string key = normalizedColumnKey(name);
        if (key.empty())
            continue;
        // Columns that differ only in case or punctuation share a key: "Item Name" at 0 and
        // "item_name" at 3 give the group {0, 3}.
        groups[std::move(key)].push_back(i);
    }
    const auto &aliases = aliasFields();
    for (const auto &group : groups) {
        if (aliases.count(group.first)) {
            plan.anyAlias = true;
            break;
        }
    }
    // Alias order outranks source order. With the columns "Product" (0) and "Item Name" (1),
    // item_name gets {1, 0}, because "itemname" stands before "product" in its aliases. The first
    // non-null column of this list later supplies the value when all agree.
    for (int f = 0; f < fieldCount; ++f) {
        for (std::string_view alias : fieldTable()[std::size_t(f)].aliases) {
            const auto it = groups.find(std::string(alias));
            if (it != groups.end())
                plan.columns[std::size_t(f)].insert(
                    plan.columns[std::size_t(f)].end(), it->second.begin(), it->second.end());
        }
    }
}

// Order counts as well as content: the same names in another order would make the stored positions
// point at the wrong columns. The cheap checks come first, so most mismatches cost no text
// comparison.
bool planMatches(const ColumnPlan &plan, const ObjectStorage &storage, bool skipUnderscore)
{
    if (plan.skipUnderscore != skipUnderscore || plan.names.size() != storage.size())
        return false;
    for (std::size_t i = 0; i < storage.size(); ++i)
        if (plan.names[i] != storage[i].first)
            return false;
    return true;
}

// Several flags can be set at once: "supplierbill" sets party through "supplier" and purchase
// through its own entry. The rules therefore test purchase and sales against each other.
struct ContextFlags
{
    bool item = false, party = false, purchase = false, sales = false, stockMovement = false;
};

ContextFlags contextFlags(const std::string &joined)
{
    // Normalising first lets one spelling of a word cover many: "Stock Register", "stock_register"
    // and "StockRegister" all contain "stockregister" afterwards.
    const std::string text = normalizedColumnKey(joined);
    ContextFlags flags;
    flags.item = containsAnyWord(text, { "item", "items", "stockitem", "product", "inventory", "drug", "medicine" });
    flags.party = containsAnyWord(text, { "party", "parties", "ledger", "supplier", "vendor", "customer", "contact" });
    flags.purchase = containsAnyWord(text, { "purchase", "purch", "inward", "supplierbill", "purchasevoucher" });
    flags.sales = containsAnyWord(text, { "sales", "sale", "outward", "customerbill", "salesvoucher" });
    flags.stockMovement = containsAnyWord(text, { "openingstock", "stockmovement", "stockledger", "stockregister" });
    return flags;
}

// The columns to classify: an object and whether its "_" keys are left out.
struct SourceValues
{
    const JsonMap *object = nullptr; // nullptr: nothing (a record that is no map)
    bool skipUnderscore = false;
};

// The order of the keys decides, not the order in the map, and an entry that is null, a text or a
// list is passed over for the next key. The pointer leads into `map` and is valid only while that
// map is unchanged.
const JsonMap *firstObject(const JsonMap &map, std::initializer_list<const char *> keys)
{
    for (const char *key : keys) {
        const auto it = map.find(key);
        if (it != map.end() && it->is_object())
            return &*it;
    }
    return nullptr;
}

// Leaves out "_" keys just as the plan will, so a map accepted here has at least one column that
// feeds a field.
bool anyKeyIsAlias(const JsonMap &object)
{
    const auto &aliases = aliasFields();
    for (const auto &entry : storageOf(object)) {
        if (!entry.first.empty() && entry.first.front() == '_')
            continue;
        if (aliases.count(normalizedColumnKey(entry.first)))
            return true;
    }
    return false;
}

// Looks from the most to the least processed form: a nested map in the normalized map, the
// normalized map itself, a nested map in the raw map, and last the record as a plain row. The
// first map found wins even when it is empty, and no values are merged from the others. The
// pointer in the result leads into `record`, which must outlive it.
SourceValues sourceValues(const JsonMap &record)
{
    if (!record.is_object())
        return {};
    const auto normalized = record.find(staged_keys::normalized);
    if (normalized != record.end() && normalized->is_object()) {
        if (const JsonMap *values = firstObject(*normalized, { "values", "columns", "fields" }))
            return { values, false };
        // Used directly only when a key is a known alias; otherwise a normalized map with nothing
        // but other entries would hide the columns of the raw map.
        if (anyKeyIsAlias(*normalized))
            return { &*normalized, true };
    }
    const auto raw = record.find(staged_keys::raw);
    if (raw != record.end() && raw->is_object()) {
        if (const JsonMap *values = firstObject(*raw, { "values", "columns", "raw_fields", "fields", "value" }))
            return { values, false };
    }
    // A plain source row ends here, with its own keys as the columns.
    return { &record, false };
}

// classify() points at these constants and compares their addresses, so a candidate must refer to
// one of them and never to a copy.
struct CandidateSpec
{
    const char *type;
    MigrationDataKind kind;
    double confidence;
};

const CandidateSpec kPurchase { "purchase_transaction_candidate", MigrationDataKind::purchases, 0.9 };
const CandidateSpec kSales { "sales_transaction_candidate", MigrationDataKind::sales, 0.9 };
const CandidateSpec kDirectionUnknown { "transaction_candidate_direction_unknown", MigrationDataKind::unknown, 0.7 };
const CandidateSpec kItemMaster { "item_master_candidate", MigrationDataKind::items, 0.88 };
const CandidateSpec kPartyMaster { "party_master_candidate", MigrationDataKind::parties, 0.88 };
const CandidateSpec kStockMovement { "stock_movement_candidate", MigrationDataKind::stockMovements, 0.82 };
const CandidateSpec kAmbiguous { "ambiguous_party_or_transaction_candidate", MigrationDataKind::unknown, 0.45 };
// The fallback. Its confidence is 0, and stagingType() never adopts its type.
const CandidateSpec kRawRecord { "raw_record_candidate", MigrationDataKind::unknown, 0.0 };

// What one classification found, before it becomes a result or a review map.
struct Proposal
{
    const CandidateSpec *candidate = &kRawRecord;
    double confidence = 0;
    JsonMap fieldCandidates = JsonMap::object();
    JsonMap fieldSources = JsonMap::object();
    // Texts are literals held by pointer. A nullptr marks the place of conflictEvidence, so the
    // list must be read through evidenceJson() or evidenceTexts(), which put that text in.
    std::vector<const char *> evidence;
    std::string conflictEvidence;
    std::vector<MigrationDataKind> alternatives;
};

JsonMap evidenceJson(const Proposal &proposal)
{
    JsonMap list = JsonMap::array();
    for (const char *text : proposal.evidence)
        list.push_back(text ? JsonMap(text) : JsonMap(proposal.conflictEvidence));
    return list;
}

QStringList evidenceTexts(const Proposal &proposal)
{
    QStringList texts;
    for (const char *text : proposal.evidence)
        texts << (text ? QString::fromUtf8(text) : QString::fromStdString(proposal.conflictEvidence));
    return texts;
}

JsonMap alternativesJson(const std::vector<MigrationDataKind> &kinds)
{
    JsonMap list = JsonMap::array();
    for (const MigrationDataKind kind : kinds)
        list.push_back(mapperUtf8(migrationDataKindName(kind)));
    return list;
}

// Moves the proposal's maps into the review map: the proposal is spent.
JsonMap reviewJson(Proposal &&proposal)
{
    // Only the two field maps are moved out. The candidate, the evidence and the alternatives are
    // still read below, so they must stay intact until the end. The keys match those of
    // MigrationRecordMappingResult::reviewMapping(); a change belongs in both.
    JsonMap mapping = JsonMap::object();
    mapping["candidate_kind"] = mapperUtf8(migrationDataKindName(proposal.candidate->kind));
    mapping["candidate_record_type"] = proposal.candidate->type;
    mapping["confidence"] = proposal.confidence;
    mapping["field_candidates"] = std::move(proposal.fieldCandidates);
    mapping["field_sources"] = std::move(proposal.fieldSources);
    mapping["evidence"] = evidenceJson(proposal);
    mapping["alternative_kinds"] = alternativesJson(proposal.alternatives);
    // Set for every proposal, however high its confidence.
    mapping["requires_human_review"] = true;
    return mapping;
}

} // namespace

// ---- The classification -------------------------------------------------------------------

struct MigrationRecordMapper::State
{
    std::vector<ColumnPlan> plans; // most recently used first
    std::string lastContext;
    ContextFlags lastFlags;
    bool haveContext = false;
    // The context of the delimited rows of one file, made once.
    std::string delimitedPath;
    std::string delimitedContext;
    bool haveDelimitedContext = false;

    // The returned plan lives in `plans` and may be moved or overwritten by the next call, so it
    // must be used up before that.
    const ColumnPlan &planFor(const ObjectStorage &storage, bool skipUnderscore)
    {
        for (std::size_t p = 0; p < plans.size(); ++p) {
            if (planMatches(plans[p], storage, skipUnderscore)) {
                // A hit moves to the front, so a run of records with the same columns matches at
                // the first comparison.
                if (p != 0)
                    std::swap(plans[0], plans[p]);
                return plans[0];
            }
        }
        // A handful of column lists per call is usual (one per record group); a list that
        // changes with every record reuses the oldest plan's storage.
        constexpr std::size_t kPlans = 8;
        // While there is room a blank plan is added at the back; once eight exist, the one at the
        // back is taken over.
        if (plans.size() < kPlans)
            plans.emplace_back();
        // Brings the last plan to the front and shifts the others back by one: A B C D becomes D A
        // B C. buildPlan() then overwrites D.
        std::rotate(plans.rbegin(), plans.rbegin() + 1, plans.rend());
        buildPlan(plans[0], storage, skipUnderscore);
        return plans[0];
    }

    // Only the last context is remembered, which suits records that arrive group by group; a new
    // context repeats the word searches. The reference shows the new flags after such a change, so
    // it must not be kept across calls.
    const ContextFlags &flagsFor(const std::string &context)
    {
        if (!haveContext || context != lastContext) {
            lastContext = context;
            lastFlags = contextFlags(context);
            haveContext = true;
        }
        return lastFlags;
    }

    Proposal classify(const JsonMap &row, const std::string &context) { return classify(sourceValues(row), context); }
    Proposal classify(const SourceValues &source, const std::string &context);
};

// Works in three steps: collect the value and source of each field, correct the "name" column of
// item files, then try the rules in order. The rules ask only whether a field is present, never
// what it holds, so a value of the wrong kind still counts.
Proposal MigrationRecordMapper::State::classify(const SourceValues &source, const std::string &context)
{
    Proposal proposal;
    std::vector<int> conflicts;
    // True for a field with at least one non-null value. An empty text is not null and counts as
    // present.
    std::array<bool, fieldCount> present {};

    if (source.object) {
        const ObjectStorage &storage = storageOf(*source.object);
        const ColumnPlan &plan = planFor(storage, source.skipUnderscore);
        std::vector<std::size_t> used;
        std::vector<std::string> texts;
        for (int f = 0; f < fieldCount; ++f) {
            // Nulls are dropped before values are compared, so an empty second column stored as
            // null neither causes a conflict nor makes a field present.
            used.clear();
            for (const std::size_t column : plan.columns[std::size_t(f)])
                if (!storage[column].second.is_null())
                    used.push_back(column);
            if (used.empty())
                continue;
            present[std::size_t(f)] = true;
            const char *name = fieldTable()[std::size_t(f)].name;
            bool distinct = false;
            if (used.size() > 1) {
                texts.clear();
                for (const std::size_t column : used)
                    texts.push_back(textForm(storage[column].second));
                // Comparing each text with the first is enough: if none differs from it, all are
                // equal.
                for (std::size_t t = 1; t < texts.size() && !distinct; ++t)
                    distinct = texts[t] != texts[0];
            }
            if (!distinct) {
                // The value keeps its JSON type; the text form serves only the comparison. The
                // source named is the first in alias order, even when other columns agree with it.
                proposal.fieldCandidates[name] = storage[used.front()].second;
                proposal.fieldSources[name] = storage[used.front()].first;
                continue;
            }
            // In a conflict no value is chosen. "Item Name" = "A" and "Product" = "B" give
            // item_name a list of two entries, each with source_field and value, and the source
            // text "Item Name, Product". A reader of field_candidates must therefore expect either
            // a plain value or such a list.
            JsonMap list = JsonMap::array();
            std::string sources;
            for (const std::size_t column : used) {
                JsonMap entry = JsonMap::object();
                entry["source_field"] = storage[column].first;
                entry["value"] = storage[column].second;
                list.push_back(std::move(entry));
                if (!sources.empty())
                    sources += ", ";
                sources += storage[column].first;
            }
            proposal.fieldCandidates[name] = std::move(list);
            proposal.fieldSources[name] = std::move(sources);
            conflicts.push_back(f);
        }
    }

    const ContextFlags &flags = flagsFor(context);

    // A stock-item file's lower-case "name" column names the item, not a party.
    if (flags.item && !present[canonical::itemName] && present[canonical::partyName]
        && proposal.fieldSources["party_name"] == "name") {
        // The value is taken out before erase() destroys its entry. A party_name in conflict never
        // gets here, because its source text joins several column names and cannot equal "name";
        // the conflict list therefore needs no correction.
        JsonMap value = std::move(proposal.fieldCandidates["party_name"]);
        proposal.fieldCandidates.erase("party_name");
        proposal.fieldSources.erase("party_name");
        proposal.fieldCandidates["item_name"] = std::move(value);
        proposal.fieldSources["item_name"] = "name";
        // The rules below must see an item instead of a party. With the columns "name" and "unit"
        // in an item file, the row has an item and one identifying field and becomes an item
        // master; left as a party without identity fields it would end as a raw record.
        present[canonical::partyName] = false;
        present[canonical::itemName] = true;
    }

    const bool document
        = present[canonical::invoiceNumber] || present[canonical::voucherNumber] || present[canonical::billNumber];
    const bool date = present[canonical::transactionDate];
    // Gross, taxable and tax amounts do not count as the amount of a document.
    const bool money = present[canonical::grandTotal] || present[canonical::netAmount] || present[canonical::amount];
    const bool item = present[canonical::itemName] || present[canonical::itemCode];
    const bool party = present[canonical::partyName] || present[canonical::partyCode];
    const bool qty = present[canonical::quantity];
    // Counts fields, not columns. A lone "Barcode" column fills item_code and barcode, so it makes
    // `item` true and itemIds 2, which is enough for an item master without any item context. The
    // item name adds nothing to the count.
    const int itemIds = int(present[canonical::itemCode]) + int(present[canonical::unit]) + int(present[canonical::hsn])
        + int(present[canonical::mrp]) + int(present[canonical::barcode]);
    // The e-mail address is collected as a field but is not counted here.
    const int partyIds = int(present[canonical::phone]) + int(present[canonical::gstin])
        + int(present[canonical::address]) + int(present[canonical::partyType]);

    // The first rule that fits wins. Each later rule requires that no document number is present,
    // so a row with an invoice, voucher or bill number becomes a transaction here or ends as a raw
    // record, for example when its date is missing.
    if (document && date && money && (item || party || qty)) {
        if (flags.purchase && !flags.sales) {
            proposal.candidate = &kPurchase;
            proposal.evidence.push_back("Source location/name explicitly indicates purchase data.");
        } else if (flags.sales && !flags.purchase) {
            proposal.candidate = &kSales;
            proposal.evidence.push_back("Source location/name explicitly indicates sales data.");
        } else {
            // Reached with neither direction word or with both, as for a path with "purchase" and
            // "sales" in it. Both directions are then offered as alternatives.
            proposal.candidate = &kDirectionUnknown;
            proposal.evidence.push_back("Invoice/voucher, date, amount, and row details are present.");
            proposal.evidence.push_back("Purchase vs sales direction is not safely identifiable.");
            proposal.alternatives = { MigrationDataKind::purchases, MigrationDataKind::sales };
        }
    } else if (!document && item && ((flags.item && itemIds >= 1) || itemIds >= 2)) {
        // One identifying field is enough when the context speaks of items; without it two are
        // needed. Because this rule stands before the party rule, a row that satisfies both is
        // proposed as an item.
        proposal.candidate = &kItemMaster;
        proposal.evidence.push_back("Item/product context and identifying item fields are present.");
    } else if (!document && party && ((flags.party && partyIds >= 1) || partyIds >= 2)) {
        proposal.candidate = &kPartyMaster;
        proposal.evidence.push_back("Party/ledger context and party identity fields are present.");
    } else if (!document && item && qty && flags.stockMovement) {
        // Only rows with few item fields get this far: in a stock register, a name, a quantity, a
        // unit and an MRP already make itemIds 2 and an item master above.
        proposal.candidate = &kStockMovement;
        proposal.evidence.push_back("Stock movement context includes an item and quantity.");
    } else if (party && !document && (present[canonical::phone] || present[canonical::gstin]) && item) {
        // What remains here has exactly one party identity field, phone or GSTIN, and no party
        // context; with more, the party rule would have taken it.
        proposal.candidate = &kAmbiguous;
        proposal.evidence.push_back("Party and item fields coexist without enough document context.");
        proposal.alternatives = { MigrationDataKind::parties };
    } else {
        proposal.candidate = &kRawRecord;
        proposal.evidence.push_back("No sufficiently distinctive source-field pattern was found.");
    }
    proposal.confidence = proposal.candidate->confidence;

    if (proposal.fieldCandidates.empty())
        proposal.evidence.push_back("No recognized field aliases were found; raw data is retained.");
    if (!conflicts.empty()) {
        // Deducted once, however many fields conflict: 0.9 becomes 0.7 and 0.45 becomes 0.25. The
        // clamp keeps a raw record at 0 instead of -0.2.
        proposal.confidence = std::clamp(proposal.confidence - 0.2, 0.0, 1.0);
        std::string names;
        for (const int f : conflicts) {
            if (!names.empty())
                names += ", ";
            names += fieldTable()[std::size_t(f)].name;
        }
        proposal.conflictEvidence = "Conflicting source values found for: " + names + ".";
        proposal.evidence.push_back(nullptr); // the conflict text, kept apart since it is built
    }
    // Added last, so it follows the conflict text; the evidence keeps this order in the review
    // map.
    if (proposal.candidate == &kDirectionUnknown)
        proposal.evidence.push_back("Transaction is staged as unknown until reviewed.");
    return proposal;
}

namespace {

// The text form of an entry of `map` ("" when missing or null).
std::string entryText(const JsonMap &map, const char *key)
{
    if (!map.is_object())
        return {};
    const auto it = map.find(key);
    if (it == map.end() || it->is_null())
        return {};
    return textForm(*it);
}

// The context text before normalisation: record type, path, table, element and category hint.
std::string contextText(const std::string &recordType, const std::string &sourcePath, const std::string &sourceTable,
    const std::string &elementName, const JsonMap &row)
{
    // The spaces only keep the parts readable: normalizedColumnKey() removes them before the words
    // are searched. Missing parts are empty texts and add nothing.
    std::string text = recordType;
    text += ' ';
    text += sourcePath;
    text += ' ';
    text += sourceTable;
    text += ' ';
    text += elementName;
    if (row.is_object()) {
        const auto normalized = row.find(staged_keys::normalized);
        if (normalized != row.end() && normalized->is_object()) {
            // The hint is read from the normalized map only, so a plain row without one gets its
            // context from the four texts alone.
            const auto hint = normalized->find(staged_keys::categoryHint);
            if (hint != normalized->end() && !hint->is_null()) {
                text += ' ';
                text += textForm(*hint);
            }
        }
    }
    return text;
}

// The context of a staged record as mapMigrationRecordForReview reads it.
std::string recordContext(const JsonMap &record, const std::string &recordType)
{
    const JsonMap *raw = nullptr;
    if (record.is_object()) {
        const auto it = record.find(staged_keys::raw);
        if (it != record.end() && it->is_object())
            raw = &*it;
    }
    // Stands in for a missing raw map, so the lookups below yield empty texts. It must be a named
    // local, since rawMap refers to it until the return.
    const JsonMap empty = JsonMap::object();
    const JsonMap &rawMap = raw ? *raw : empty;
    // The record's own element name, when it has one, else the raw map's.
    const bool ownElement = record.is_object() && record.contains(staged_keys::elementName)
        && !record.find(staged_keys::elementName)->is_null();
    const std::string element = entryText(ownElement ? record : rawMap, staged_keys::elementName);
    return contextText(recordType, entryText(rawMap, staged_keys::sourcePath),
        entryText(rawMap, staged_keys::sourceTable), element, record);
}

} // namespace

MigrationRecordMapper::MigrationRecordMapper()
    : _state(std::make_unique<State>())
{ }

// Defaulted here, after State is defined, because destroying the state needs its full definition.
MigrationRecordMapper::~MigrationRecordMapper() = default;

// Returns a reference to this review's own text or to `givenType`, so neither may be a temporary
// that ends before the result is used. A conflict can change the outcome, as its deduction may
// bring the confidence below the threshold. The raw record type is never adopted: the given type
// says more.
const std::string &MigrationRecordMapper::Review::stagingType(const std::string &givenType) const
{
    if (confidence >= kMigrationAdoptedMappingConfidence && candidateRecordType != kRawRecord.type)
        return candidateRecordType;
    return givenType;
}

MigrationRecordMapper::Review MigrationRecordMapper::review(
    const MigrationStagedRecord &record, const std::string &recordType)
{
    Proposal proposal = _state->classify(record, recordContext(record, recordType));
    Review review;
    // Type and confidence are read before reviewJson() consumes the proposal.
    review.candidateRecordType = proposal.candidate->type;
    review.confidence = proposal.confidence;
    review.mapping = std::make_shared<const JsonMap>(reviewJson(std::move(proposal)));
    return review;
}

MigrationRecordMapper::Review MigrationRecordMapper::reviewDelimitedRow(
    const JsonMap &values, const std::string &sourcePath)
{
    // The context recordContext() reads from such a record: its type and its raw map's path.
    static const std::string recordType = "delimited_rows";
    // The flag tells "not made yet" from an empty path: a first call with an empty path would
    // otherwise match the initial delimitedPath and leave the context without its record type.
    if (!_state->haveDelimitedContext || _state->delimitedPath != sourcePath) {
        _state->delimitedPath = sourcePath;
        _state->delimitedContext = contextText(recordType, sourcePath, std::string(), std::string(), JsonMap());
        _state->haveDelimitedContext = true;
    }
    // The row bypasses sourceValues(), so all its keys are columns, even one named like a wrapper
    // map or starting with "_". `values` must be an object, since storageOf() throws for anything
    // else.
    Proposal proposal = _state->classify(SourceValues { &values, false }, _state->delimitedContext);
    Review review;
    review.candidateRecordType = proposal.candidate->type;
    review.confidence = proposal.confidence;
    review.mapping = std::make_shared<const JsonMap>(reviewJson(std::move(proposal)));
    return review;
}

// Writes the normalized map with the mapping added, in the usual case straight into the text so
// that the map itself is not copied. The record stays unchanged.
std::string MigrationRecordMapper::normalizedPayloadText(const MigrationStagedRecord &record, const JsonMap &mapping)
{
    const JsonMap *normalized = nullptr;
    if (record.is_object()) {
        const auto it = record.find(staged_keys::normalized);
        if (it != record.end() && it->is_object())
            normalized = &*it;
    }
    // Without a normalized map the mapping becomes the only entry of a new object.
    if (!normalized)
        return migrationPayloadText(JsonMap { { staged_keys::reviewMapping, mapping } });
    if (normalized->contains(staged_keys::reviewMapping)) {
        // Replaced in its place: rare enough (no reader sets it) to take the copy.
        JsonMap copy = *normalized;
        copy[staged_keys::reviewMapping] = mapping;
        return migrationPayloadText(copy);
    }
    // The compact text of the map ends in "}"; the added key goes last, just before it.
    std::string text = migrationPayloadText(*normalized);
    // Traced: {"a":1} loses its brace, then gets a comma, the key, the mapping and a new brace. An
    // empty map leaves just "{", where a comma would make the JSON invalid, hence the test.
    text.pop_back();
    if (!normalized->empty())
        text += ',';
    // The key is written out here while the branches above use staged_keys::reviewMapping; the two
    // must stay the same text.
    text += "\"review_mapping\":";
    text += migrationPayloadText(mapping);
    text += '}';
    return text;
}

std::string migrationPayloadText(const JsonMap &value)
{
    // Invalid UTF-8 is written as replacement characters, where the default handler would throw
    // and lose the whole record. The indent of -1 gives compact text, which
    // normalizedPayloadText() relies on when it cuts the last character.
    return value.dump(-1, ' ', false, JsonMap::error_handler_t::replace);
}

// ---- The result and the free functions ----------------------------------------------------

struct MigrationRecordMappingResult::Maps
{
    // The constructor fills these three by position, and they share one type, so another order
    // here would swap the maps without a compile error.
    JsonMap fieldCandidates;
    JsonMap fieldSources;
    JsonMap rawRecord;
};

MigrationRecordMappingResult::MigrationRecordMappingResult(MigrationDataKind kind, QString candidateRecordType,
    double confidence, JsonMap fieldCandidates, JsonMap fieldSources, QStringList evidence,
    std::vector<MigrationDataKind> alternativeKinds, JsonMap rawRecord)
    : _kind(kind)
    , _candidateRecordType(std::move(candidateRecordType))
    , _confidence(confidence)
    , _maps(std::make_shared<const Maps>(
          Maps { std::move(fieldCandidates), std::move(fieldSources), std::move(rawRecord) }))
    , _evidence(std::move(evidence))
    , _alternativeKinds(std::move(alternativeKinds))
{ }

const JsonMap &MigrationRecordMappingResult::fieldCandidates() const
{
    return _maps->fieldCandidates;
}

const JsonMap &MigrationRecordMappingResult::fieldSources() const
{
    return _maps->fieldSources;
}

const JsonMap &MigrationRecordMappingResult::rawRecord() const
{
    return _maps->rawRecord;
}

JsonMap MigrationRecordMappingResult::reviewMapping() const
{
    // Copies the maps, unlike reviewJson(), because the result stays usable and may be asked
    // again.
    JsonMap mapping = JsonMap::object();
    mapping["candidate_kind"] = mapperUtf8(migrationDataKindName(_kind));
    mapping["candidate_record_type"] = mapperUtf8(_candidateRecordType);
    mapping["confidence"] = _confidence;
    mapping["field_candidates"] = _maps->fieldCandidates;
    mapping["field_sources"] = _maps->fieldSources;
    JsonMap evidence = JsonMap::array();
    for (const QString &text : _evidence)
        evidence.push_back(mapperUtf8(text));
    mapping["evidence"] = std::move(evidence);
    mapping["alternative_kinds"] = alternativesJson(_alternativeKinds);
    mapping["requires_human_review"] = true;
    return mapping;
}

JsonMap MigrationRecordMappingResult::toJson() const
{
    JsonMap json = reviewMapping();
    json["raw_record"] = _maps->rawRecord;
    return json;
}

MigrationRecordMappingResult mapMigrationSourceRow(const QString &recordType, const QString &elementName,
    const QString &sourcePath, const JsonMap &row, const QString &sourceTable)
{
    // A new state for every call, so the column plan is rebuilt for each row; a
    // MigrationRecordMapper kept across rows reuses it.
    MigrationRecordMapper::State state;
    const Proposal proposal = state.classify(row,
        contextText(
            mapperUtf8(recordType), mapperUtf8(sourcePath), mapperUtf8(sourceTable), mapperUtf8(elementName), row));
    // The whole row is kept as the raw record, even when the fields came from a map nested inside
    // it.
    return MigrationRecordMappingResult(proposal.candidate->kind, QString::fromUtf8(proposal.candidate->type),
        proposal.confidence, proposal.fieldCandidates, proposal.fieldSources, evidenceTexts(proposal),
        proposal.alternatives, row);
}

JsonMap mapMigrationRecordForReview(const MigrationStagedRecord &record, const QString &recordType)
{
    MigrationRecordMapper mapper;
    // Copied out because the review that owns the mapping is a temporary and ends with this
    // statement.
    const JsonMap mapping = *mapper.review(record, mapperUtf8(recordType)).mapping;
    // A record that is no map becomes an empty object, so the result always has a place for the
    // mapping; the former value is not carried over.
    JsonMap copy = record.is_object() ? record : JsonMap::object();
    const auto it = copy.find(staged_keys::normalized);
    // A normalized entry that is missing or no map is replaced by a new one holding only the
    // mapping. An existing map keeps its entries, and an earlier mapping in it is overwritten.
    if (it == copy.end() || !it->is_object()) {
        JsonMap normalized = JsonMap::object();
        normalized[staged_keys::reviewMapping] = mapping;
        copy[staged_keys::normalized] = std::move(normalized);
    } else {
        (*it)[staged_keys::reviewMapping] = mapping;
    }
    return copy;
}

} // namespace tarvello
