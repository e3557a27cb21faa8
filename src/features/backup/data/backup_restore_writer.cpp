// Turning the entries of a backup file back into rows.
#include "features/backup/data/backup_restore_writer.h"

#include "core/utils/text_bounds.h"
#include "features/backup/data/backup_entry_fields.h"
#include "features/backup/data/backup_restore_element.h"
#include "features/backup/data/backup_restore_errors.h"
#include "features/backup/data/backup_table_writer.h"
#include "features/backup/data/json_array_elements.h"
#include "features/backup/data/json_element_feed.h"
#include "features/backup/data/json_stream_reader.h"
#include "features/backup/data/json_tape.h"
#include "features/backup/data/restored_settings.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace tarvello::backup {

using nlohmann::json;

namespace {

// The user_id of the restored items, parties, sales, batches, doctors and stock movements. Each of
// those methods sets it with fix() just before insert(), after `stored` has had its chance to name
// another owner, so the rows end up with this one.
constexpr std::string_view kLocalOwner = "local_default_user";

// UTF-8 text cut to at most `limit` UTF-16 units (a character outside the basic plane
// counts two), never inside a character: the bound the forms keep names and addresses in,
// so a file made elsewhere brings none that no document can print whole.
std::string_view bounded(std::string_view text, int limit)
{
    // Walks the text one character at a time and returns a view into the same bytes, so nothing is
    // copied and the caller's text must stay alive. With a limit of 3, "ab" followed by an emoji
    // counts 1, 2, then 4, so the result is "ab"; text that fits comes back whole.
    qsizetype units = 0;
    for (std::size_t at = 0; at < text.size();) {
        const auto lead = static_cast<unsigned char>(text[at]);
        // The lead byte alone gives the length of the character. A stray continuation byte (0x80
        // to 0xBF) counts as one byte, so the walk moves forward on malformed text too.
        const std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
        units += length == 4 ? 2 : 1;
        // Tested before `at` moves on, while it still points to the start of the character that
        // does not fit. Testing afterwards would keep that character.
        if (units > limit)
            return text.substr(0, at);
        at += length;
    }
    // Also reached when the last character is cut short and `at` has run past the end: the loop
    // stops and the text is returned as it came.
    return text;
}

// For values taken with copied(), which may be null or a number: only text is cut, and the other
// kinds pass through unchanged, so a null address stays null.
Cell bounded(Cell cell, int limit)
{
    if (cell.kind == Cell::Kind::Text)
        cell.bytes = bounded(cell.bytes, limit);
    return cell;
}

// Calls `write(element)` for every element of an array entry, each read ahead into a
// tape on the feed's thread; elements that are not objects fail the restore unless
// `skipOthers`, which skips them. Returns the number of elements, skipped ones too.
template<typename Write>
qint64 forEachObject(JsonArrayElements::Source source, const QString &entry, bool skipOthers, Write write)
{
    // The feed hands over one element at a time, and `members` is refilled for each. The Element
    // given to `write` holds references to both and to `entry`, so `write` must finish with it,
    // and with the views it got from it, before returning.
    JsonElementFeed feed(std::move(source), entry);
    JsonMembers members;
    qint64 elements = 0;
    while (const std::optional<JsonElementFeed::Element> element = feed.next()) {
        // Counted from 0, while the messages count from 1: index 0 is reported as element 1.
        const qint64 index = element->index;
        if (!element->valid)
            throw BackupFormatError(
                QStringLiteral("The backup file cannot be restored: element %1 of %2 is not valid UTF-8 JSON.")
                    .arg(index + 1)
                    .arg(entry));
        const JsonTape &tape = *element->tape;
        // Node 0 is the root of the element's tape, so this tests the element itself and not
        // something inside it.
        if (tape[0].kind != JsonKind::Object) {
            if (skipOthers) {
                // The count has to move on here as well, because `continue` jumps over the update
                // at the end of the loop. The array [{…}, 5, {…}] gives 3 although `write` ran
                // twice.
                elements = index + 1;
                continue;
            }
            throw BackupFormatError(
                QStringLiteral("The backup file cannot be restored: element %1 of %2 is not an object.")
                    .arg(index + 1)
                    .arg(entry));
        }
        members.read(tape, 0);
        write(Element(tape, members, entry, index));
        elements = index + 1;
    }
    // 0 for an empty array. Objects that `write` left without inserting a row, such as an item
    // with an empty id, are in the count too, so it can be larger than the number of rows.
    return elements;
}

// A table written from objects of one kind: its writer, and the columns that the
// object's keys carry as written when the object keeps the rest in `stored`.
class ObjectTable
{
public:
    // Chooses the keys that begin() may copy unchanged. Fields of the four sources listed in the
    // switch, and fields without a column, are left to the put() calls of the writing method.
    // `_carried` keeps a view of each key, so the field table must outlive this object.
    ObjectTable(sqlite::Database &db, const QString &table, std::span<const Field> fields)
        : writer(db, table)
    {
        for (const Field &field : fields) {
            switch (field.source) {
            case Source::Custom:
            case Source::True:
            case Source::False:
            case Source::One:
                continue;
            default:
                if (field.column)
                    _carried.push_back({ field.key, writer.find(field.column) });
            }
        }
    }

    // Starts a row: the stored columns, then those the keys carry.
    void begin(const Element &element)
    {
        // The order decides who wins: members of `stored` are fixed first, then carried keys fill
        // columns still open, and the caller's put() calls come last with converted values and
        // fallbacks. Callers therefore have to call this before their first put().
        writer.begin();
        const JsonNode *stored = element.get("stored");
        // An object without `stored`, or with a null one, fixes nothing here, so its row is built
        // entirely from the caller's put() and fix() calls.
        if (!stored)
            return;
        if (stored->kind != JsonKind::Object)
            element.fail("stored", "is not an object");
        fixStored(element.tape(), element.indexOf(*stored));
        for (const auto &[key, column] : _carried) {
            // A negative position means the table has no such column. A column already fixed by
            // `stored` keeps that value even when the key says something else.
            if (column < 0 || writer.isFixed(column))
                continue;
            // Uses member() and not get(), so a key that is present but null is still seen and
            // fixes the column as null; with get() it would look absent and the caller's fallback,
            // such as 0, would be written. Object values are passed over before storedCell() could
            // read one as a BLOB.
            const std::optional<std::uint32_t> value = element.member(key);
            Cell out;
            if (value && element.tape()[*value].kind != JsonKind::Object
                && storedCell(element.tape(), *value, &out, element.storage()))
                writer.fix(column, out);
        }
    }

    // Public because the writing methods look up columns, put values and insert through it
    // directly. begin() of this class must start the row, not begin() of the writer, or `stored`
    // is ignored.
    TableWriter writer;

private:
    // Every member of `stored` as a fixed column. Of several members that cannot be
    // written, the first by name is the one named, as a decoded tree lists them.
    void fixStored(const JsonTape &tape, std::uint32_t object)
    {
        // A member list of its own, because the element's list is still needed: begin() goes on to
        // look up the carried keys in it.
        _stored.read(tape, object);
        // The smallest refused name so far, with a flag telling whether the table has that column.
        // The flag separates a value that cannot be stored from a name the table does not know.
        std::optional<std::pair<std::string_view, bool>> refused;
        for (std::size_t i = 0; i < _stored.size(); ++i) {
            const std::string_view name = _stored.key(i);
            const int column = storedColumn(i, name);
            Cell value;
            const bool isColumn = column >= 0;
            if (isColumn && storedCell(tape, _stored.value(i), &value, _stored.storage())) {
                writer.fix(column, value);
                continue;
            }
            // With unknown members "zeta" and then "alpha", the first is kept and then replaced,
            // so "alpha" is reported in whichever order the file lists them.
            if (!refused || name < refused->first)
                refused.emplace(name, isColumn);
        }
        // Only after the loop, since a later member can still have a smaller name.
        if (refused)
            writer.refuseMember(refused->first, refused->second);
    }

    // The column of the stored member at `position`: objects of one kind list the same
    // members in the same order, so the name is looked up once.
    int storedColumn(std::size_t position, std::string_view name)
    {
        // Grows the cache to this position. New slots carry -2, which is distinct from the lookup
        // results kept here, so they are looked up on first use.
        if (position >= _storedColumns.size())
            _storedColumns.resize(position + 1, { std::string(), -2 });
        auto &[known, column] = _storedColumns[position];
        // The remembered name is compared each time, so an object with another member order costs
        // a new lookup but never gets the wrong column. If position 0 held "id" and now holds
        // "name", the slot is overwritten with the column of "name".
        if (column == -2 || known != name) {
            // The name is copied because the view belongs to the current element, while the cache
            // lives on for the following rows.
            known.assign(name);
            column = writer.find(name);
        }
        return column;
    }

    // A key of the object and the position of its column, negative when the table lacks it. Filled
    // once by the constructor.
    std::vector<std::pair<std::string_view, int>> _carried;
    // Refilled for each row; its storage() also holds the bytes decoded for the members of
    // `stored`.
    JsonMembers _stored;
    std::vector<std::pair<std::string, int>> _storedColumns; // -2: not looked up
};

// The positions of columns the restore writes under their own names.
template<std::size_t N> std::vector<int> requireAll(const TableWriter &writer, const char *const (&columns)[N])
{
    // The result has the order of `columns`, so one index serves both lists. The callers rely on
    // this when they read key i from the JSON and write it to column position i.
    std::vector<int> positions;
    for (const char *column : columns)
        positions.push_back(writer.require(column));
    return positions;
}

// The number without every "INV-" in it.
std::string_view invoiceIdFromNumber(std::string_view number, std::deque<std::string> &storage)
{
    // The copy goes into a deque because adding to its end leaves earlier strings where they are,
    // so views already handed out from the same storage stay valid.
    std::string &id = storage.emplace_back(number);
    // The search resumes at the place of the cut, not after it, because the following text has
    // moved there. "INV-INV-7" becomes "INV-7" at position 0, is found again at 0 and ends as "7".
    for (std::size_t at = id.find("INV-"); at != std::string::npos; at = id.find("INV-", at))
        id.erase(at, 4);
    return id;
}

// As QString::toLower() of the text.
std::string_view lowered(std::string_view text, std::deque<std::string> &storage)
{
    // Pure ASCII text can be lowered byte by byte; anything else takes the way through QString,
    // which knows the case rules of other letters.
    const bool ascii
        = std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    if (!ascii)
        return storage.emplace_back(QString::fromUtf8(text.data(), qsizetype(text.size())).toLower().toStdString());
    // Text with no capitals is returned as the same view without a copy, so the result may point
    // either to the input or to `storage`, and both must outlive it.
    if (std::none_of(text.begin(), text.end(), [](char c) { return c >= 'A' && c <= 'Z'; }))
        return text;
    std::string &lower = storage.emplace_back(text);
    for (char &c : lower) {
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    }
    return lower;
}

} // namespace

// `_now` is one text for the whole writer, so all rows that lack a time get the same one. It is
// kept as a UTF-8 string because the methods hand out views of it as a fallback.
BackupRestoreWriter::BackupRestoreWriter(sqlite::Database &db, const QString &nowText, WriteHook hook)
    : _db(db)
    , _now(nowText.toStdString())
    , _hook(std::move(hook))
{ }

// Each item goes through begin() for its `stored` columns, then a put() for each mapped column
// with a fallback for missing keys, then the owner and insert(). The hook is told the table's name
// before anything touches that table.
qint64 BackupRestoreWriter::writeItems(JsonArrayElements::Source entry)
{
    if (_hook)
        _hook(QStringLiteral("products"));
    ObjectTable table(_db, QStringLiteral("products"), kItemFields);
    TableWriter &row = table.writer;
    // Positions are looked up once here, ahead of the first element, and captured by the lambda,
    // so no name lookup is needed for them in each row.
    const int id = row.require("id"), owner = row.require("user_id"), name = row.require("name"),
              category = row.require("category"), unit = row.require("unit"),
              conversion = row.require("conversion_rate"), stock = row.require("current_stock"),
              minStock = row.require("min_stock"), maxStock = row.require("max_stock"),
              trackStock = row.require("track_stock"), image = row.require("image_path"),
              purchasePrice = row.require("purchase_price"), sellingPrice = row.require("selling_price"),
              taxRate = row.require("tax_rate"), hsn = row.require("hsn_code"), expiry = row.require("expiry_date"),
              active = row.require("is_active"), created = row.require("created_at"),
              updated = row.require("updated_at");
    // These keys have the same name in the JSON and in the table, so one list serves for both
    // reading and writing.
    const char *const copiedKeys[]
        = { "sku", "brand", "description", "tags", "barcode", "secondary_unit", "batch_number" };
    const std::vector<int> copiedColumns = requireAll(row, copiedKeys);
    const char *const realKeys[] = { "mrp", "wholesale_price", "min_wholesale_qty" };
    const std::vector<int> realColumns = requireAll(row, realKeys);

    return forEachObject(std::move(entry), QStringLiteral("items.json"), false, [&](const Element &item) {
        const std::string_view itemId = item.text("id", {});
        // Leaves before begin(), so no row is started for an item without an id. A numeric id is
        // accepted as its text: 17 becomes "17".
        if (itemId.empty())
            return;
        table.begin(item);
        row.put(id, itemId);
        row.put(name, bounded(item.text("name", {}), text_bounds::kName));
        for (std::size_t i = 0; i < copiedColumns.size(); ++i)
            row.put(copiedColumns[i], item.copied(copiedKeys[i]));
        row.put(category, item.text("cat", {}));
        row.put(unit, item.text("unit", "pcs"));
        row.put(conversion, item.real("conversion_rate", 1.0));
        row.put(stock, item.real("qty", 0.0));
        // Whole units: 2.9 is written as 2, and a missing or null value as 0.
        row.put(minStock, item.integer("min_qty").value_or(0));
        // A missing maximum is written as an empty cell and not as 0, so it stays distinct from a
        // maximum that was really set to 0.
        const std::optional<qint64> largest = item.integer("max_stock");
        row.put(maxStock, largest ? Cell::whole(*largest) : Cell());
        // Tracking is the default: only false or a number equal to 0 turns it off. An absent or
        // null key, or the text "0", gives 1.
        const JsonNode *track = item.get("track_stock");
        const bool untracked
            = track && (track->kind == JsonKind::False || (track->isNumber() && track->toDouble() == 0));
        row.put(trackStock, qint64(untracked ? 0 : 1));
        row.put(image, item.textOrNull("image_path"));
        row.put(purchasePrice, item.real("p_price", 0.0));
        row.put(sellingPrice, item.real("s_price", 0.0));
        for (std::size_t i = 0; i < realColumns.size(); ++i)
            row.put(realColumns[i], item.real(realKeys[i], 0.0));
        row.put(taxRate, item.real("tax", 0.0));
        row.put(hsn, item.copied("hsn"));
        row.put(expiry, item.copied("exp"));
        // The flag is turned round: the file marks what is deleted, the table what is active.
        row.put(active, qint64(item.isTrue("del") ? 0 : 1));
        // Times are converted only if at least one of the two columns is still open. An item with
        // only `created` gets that time in both, and an item with neither gets `_now` in both.
        if (!row.isFixed(created) || !row.isFixed(updated)) {
            const std::string_view createdText = item.timeText("created").value_or(_now);
            row.put(created, createdText);
            row.put(updated, item.timeText("updated").value_or(createdText));
        }
        row.fix(owner, Cell::text(kLocalOwner));
        row.insert();
    });
}

// Works as writeItems() does, except that a party has one time in the file, `updated`, from which
// three columns are filled.
qint64 BackupRestoreWriter::writeParties(JsonArrayElements::Source entry)
{
    if (_hook)
        _hook(QStringLiteral("contacts"));
    ObjectTable table(_db, QStringLiteral("contacts"), kPartyFields);
    TableWriter &row = table.writer;
    const int id = row.require("id"), owner = row.require("user_id"), name = row.require("name"),
              type = row.require("type"), opening = row.require("opening_reridar"),
              creditLimit = row.require("credit_limit"), deletedAt = row.require("deleted_at"),
              created = row.require("created_at"), updated = row.require("updated_at");
    const int address = row.require("address");
    const char *const copiedKeys[] = { "phone", "email", "gstin" };
    const std::vector<int> copiedColumns = requireAll(row, copiedKeys);

    return forEachObject(std::move(entry), QStringLiteral("parties.json"), false, [&](const Element &party) {
        const std::string_view partyId = party.text("id", {});
        if (partyId.empty())
            return;
        table.begin(party);
        row.put(id, partyId);
        row.put(name, bounded(party.text("name", {}), text_bounds::kName));
        for (std::size_t i = 0; i < copiedColumns.size(); ++i)
            row.put(copiedColumns[i], party.copied(copiedKeys[i]));
        row.put(address, bounded(party.copied("address"), text_bounds::kAddress));
        const JsonNode *kind = party.get("type");
        // Only the exact text "VEND" makes a vendor. A missing type, another kind of value or
        // "vend" in small letters gives a customer. The string is decoded first so that an escaped
        // spelling compares equal.
        const bool vendor
            = kind && kind->kind == JsonKind::String && JsonTape::decoded(*kind, party.storage()) == "VEND";
        row.put(type, std::string_view(vendor ? "vendor" : "customer"));
        row.put(opening, party.real("opening_bal", 0.0));
        row.put(creditLimit, party.real("credit_limit", 0.0));
        // A deleted party takes its last change as the time of deletion, and one that is not
        // deleted gets an empty cell. With all three columns fixed the conversion is not needed.
        if (!row.isFixed(deletedAt) || !row.isFixed(created) || !row.isFixed(updated)) {
            const std::string_view changed = party.timeText("updated").value_or(_now);
            row.put(deletedAt, party.isTrue("del") ? Cell::text(changed) : Cell());
            row.put(created, changed);
            row.put(updated, changed);
        }
        row.fix(owner, Cell::text(kLocalOwner));
        row.insert();
    });
}

// Writes two tables from one entry: the sale's row first, then a row for each of its lines, tied
// to the sale by the id the sale's row really carries. Unlike items and parties, a sale without an
// id is not skipped but gets one made from its number.
qint64 BackupRestoreWriter::writeSales(JsonArrayElements::Source entry)
{
    if (_hook)
        _hook(QStringLiteral("invoices"));
    ObjectTable saleTable(_db, QStringLiteral("invoices"), kSaleFields);
    ObjectTable lineTable(_db, QStringLiteral("invoice_items"), kLineFields);
    TableWriter &sale = saleTable.writer;
    TableWriter &line = lineTable.writer;
    const int id = sale.require("id"), owner = sale.require("user_id"), number = sale.require("invoice_number"),
              date = sale.require("date"), contact = sale.require("contact_id"),
              customer = sale.require("customer_name"), subtotal = sale.require("subtotal"),
              basis = sale.require("subtotal_basis_version"), tax = sale.require("tax_amount"),
              discount = sale.require("discount_amount"), charges = sale.require("additional_charges"),
              roundOff = sale.require("round_off"), total = sale.require("total_amount"),
              paid = sale.require("paid_amount"), remaining = sale.require("remaining_amount"),
              status = sale.require("status"), paymentStatus = sale.require("payment_status"),
              method = sale.require("payment_method"), reverseCharge = sale.require("is_reverse_charge"),
              notes = sale.require("notes"), deletedAt = sale.require("deleted_at"),
              created = sale.require("created_at"), updated = sale.require("updated_at");
    const char *const copiedKeys[] = { "doctor_name", "doctor_reg_no", "doctor_id", "custom_field_label",
        "custom_field_value", "place_of_supply", "place_of_supply_state_code", "sold_by", "salesperson_id" };
    const std::vector<int> copiedColumns = requireAll(sale, copiedKeys);
    const int lineId = line.require("id"), lineInvoice = line.require("invoice_id"),
              lineProduct = line.require("product_id"), lineName = line.require("item_name_snapshot"),
              lineUnit = line.require("unit"), lineQuantity = line.require("quantity"),
              linePrice = line.require("unit_price"), lineCost = line.require("purchase_price_snapshot"),
              lineTaxRate = line.require("tax_rate"), lineTax = line.require("tax_amount"),
              lineDiscount = line.require("discount_amount"), lineTotal = line.require("total"),
              lineInclusive = line.require("is_tax_inclusive");
    // Named here and not passed as a temporary, because an Element keeps a reference to its entry
    // name. The lines also have a member list of their own, so reading them leaves the bill's
    // members untouched.
    const QString linesEntry = QStringLiteral("sales.json (lines)");
    JsonMembers lineMembers;
    std::string invoiceId;
    std::string madeLineId;

    return forEachObject(std::move(entry), QStringLiteral("sales.json"), false, [&](const Element &bill) {
        saleTable.begin(bill);
        const std::optional<std::string_view> ownId = bill.text("id");
        const std::string_view invoiceNumber = bill.text("inv_no", {});
        // An empty id counts as missing. With no id and the number "INV-1042", the sale gets the
        // id "1042".
        sale.put(id, ownId && !ownId->empty() ? *ownId : invoiceIdFromNumber(invoiceNumber, bill.storage()));
        sale.put(number, invoiceNumber);
        // All four have to be fixed before the conversion can be skipped, since a single open one
        // needs a text. When it is skipped, both texts stay empty and are still passed to put()
        // below, which relies on put() leaving fixed columns alone.
        const bool timesFixed
            = sale.isFixed(date) && sale.isFixed(created) && sale.isFixed(updated) && sale.isFixed(deletedAt);
        std::string_view dateText, updatedText;
        if (!timesFixed) {
            dateText = bill.timeText("date").value_or(_now);
            updatedText = bill.timeText("updated").value_or(dateText);
        }
        sale.put(date, dateText);
        sale.put(contact, bill.copied("contact_id"));
        sale.put(customer, bounded(bill.text("cust_name", {}), text_bounds::kName));
        sale.put(subtotal, bill.real("subtotal", 0.0));
        sale.put(basis, bill.integer("subtotal_basis_version").value_or(1));
        sale.put(tax, bill.real("tax_amt", 0.0));
        sale.put(discount, bill.real("discount", 0.0));
        sale.put(charges, bill.real("additional_charges", 0.0));
        sale.put(roundOff, bill.real("round_off", 0.0));
        // Lowered before the comparison, so "PAID" and "paid" are treated alike. A sale without a
        // status counts as paid, and the lowered text goes into both status columns.
        const std::string_view state = lowered(bill.text("status", "paid"), bill.storage());
        const bool isPaid = state == "paid";
        const double totalAmount = bill.real("total", 0.0);
        sale.put(total, totalAmount);
        // The file's own amount wins. Without one, a paid sale of 500 is taken as 500 paid, and a
        // sale with another status as 0 paid.
        const double paidAmount = bill.number("paid_amount").value_or(isPaid ? totalAmount : 0.0);
        sale.put(paid, paidAmount);
        // Tried in this order: the file's own value, 0 for a paid sale, then the total less what
        // was paid. A value fixed from `stored` skips all of it, including the failure for a
        // negative total.
        if (!sale.isFixed(remaining)) {
            std::optional<double> left = bill.number("remaining_amount");
            if (!left && isPaid)
                left = 0.0;
            if (!left) {
                // std::clamp needs its lower bound not to exceed its upper one, and a negative
                // total as upper bound would break that, so the restore fails before the call.
                if (totalAmount < 0)
                    bill.fail("total", "is negative, so what remains to be paid cannot be worked out");
                // A total of 500 with 120 paid leaves 380. With 600 paid the difference is -100
                // and becomes 0, so an overpaid sale owes nothing.
                left = std::clamp(totalAmount - paidAmount, 0.0, totalAmount);
            }
            sale.put(remaining, *left);
        }
        sale.put(status, state);
        sale.put(paymentStatus, state);
        sale.put(method, bill.text("pay_mode", "CASH"));
        for (std::size_t i = 0; i < copiedColumns.size(); ++i)
            sale.put(copiedColumns[i], bill.copied(copiedKeys[i]));
        sale.put(reverseCharge, qint64(bill.trueOrOne("is_reverse_charge") ? 1 : 0));
        // Empty notes count as missing, and then `terms` takes their place, null included.
        const std::optional<std::string_view> note = bill.text("notes");
        sale.put(notes, note && !note->empty() ? Cell::text(*note) : bill.copied("terms"));
        sale.put(deletedAt, bill.isTrue("del") ? Cell::text(updatedText) : Cell());
        sale.put(created, dateText);
        sale.put(updated, updatedText);
        sale.fix(owner, Cell::text(kLocalOwner));
        // The sale goes in before its lines, so the row that their invoice_id refers to is already
        // there.
        sale.insert();

        // A sale without `items`, or with null there, is kept as a row with no lines.
        const JsonNode *items = bill.get("items");
        if (!items)
            return;
        if (items->kind != JsonKind::Array)
            bill.fail("items", "is not a list");
        // Read back from the finished row and not from the `id` key, since `stored` may have fixed
        // a different id, and the lines must carry the one that was written.
        invoiceId = sale.value(id).toText();
        // `counter` numbers the ids made below and moves only when one is made; `index` moves with
        // each line and serves the error messages.
        int counter = 0;
        qint64 index = 0;
        const JsonTape &tape = bill.tape();
        tape.forEachElement(bill.indexOf(*items), [&](std::uint32_t object) {
            if (tape[object].kind != JsonKind::Object)
                throw BackupFormatError(QStringLiteral("The backup file cannot be restored: a line of the sale %1 "
                                                       "in sales.json is not an object.")
                                            .arg(QString::fromStdString(invoiceId)));
            lineMembers.read(tape, object);
            const Element item(tape, lineMembers, linesEntry, index++);
            lineTable.begin(item);
            const std::string_view productId = item.text("id", {});
            if (!line.isFixed(lineId)) {
                const std::optional<std::string_view> rowId = item.text("item_row_id");
                if (rowId && !rowId->empty()) {
                    line.put(lineId, *rowId);
                } else {
                    // Sale "1042" with product "p7" gives "1042_p7_0", and the next line that
                    // needs an id ends in "_1". The running number keeps two lines of the same
                    // product apart within a sale.
                    madeLineId.assign(invoiceId).append(1, '_').append(productId).append(1, '_').append(
                        std::to_string(counter++));
                    line.put(lineId, madeLineId);
                }
            }
            line.put(lineInvoice, std::string_view(invoiceId));
            line.put(lineProduct, productId);
            line.put(lineName, bounded(item.text("name", {}), text_bounds::kName));
            line.put(lineUnit, item.text("unit", "pcs"));
            const double quantity = item.real("qty", 1.0);
            const double price = item.real("rate", 0.0);
            line.put(lineQuantity, quantity);
            line.put(linePrice, price);
            line.put(lineCost, item.real("p_price_snap", 0.0));
            line.put(lineTaxRate, item.real("tax", 0.0));
            line.put(lineTax, item.real("tax_amount", 0.0));
            // `discount` is preferred, and `discount_amount` counts only when it is missing or
            // null. A `discount` of 0 is a value and is kept.
            line.put(lineDiscount, item.number("discount").value_or(item.real("discount_amount", 0.0)));
            // The fallback is quantity times price alone, without tax or discount: 3 at 40 gives
            // 120. A missing quantity has already become 1.
            line.put(lineTotal, item.real("total", quantity * price));
            // Either of the two keys is enough to mark the price as including tax.
            line.put(lineInclusive, qint64(item.trueOrOne("is_tax_inc") || item.trueOrOne("is_tax_inclusive") ? 1 : 0));
            line.insert();
        });
    });
}

// Like writeItems(), but with no owner column to set, and with a single `date` that fills both the
// day of the expense and its creation time.
qint64 BackupRestoreWriter::writeExpenses(JsonArrayElements::Source entry)
{
    if (_hook)
        _hook(QStringLiteral("expenses"));
    ObjectTable table(_db, QStringLiteral("expenses"), kExpenseFields);
    TableWriter &row = table.writer;
    const int id = row.require("id"), category = row.require("category_id"), description = row.require("description"),
              amount = row.require("amount"), date = row.require("date"), method = row.require("payment_method"),
              status = row.require("status"), created = row.require("created_at");
    return forEachObject(std::move(entry), QStringLiteral("expenses.json"), false, [&](const Element &expense) {
        const std::string_view expenseId = expense.text("id", {});
        if (expenseId.empty())
            return;
        table.begin(expense);
        row.put(id, expenseId);
        row.put(category, expense.copied("cat_id"));
        row.put(description, expense.text("note", {}));
        row.put(amount, expense.real("amount", 0.0));
        if (!row.isFixed(date) || !row.isFixed(created)) {
            const std::string_view day = expense.timeText("date").value_or(_now);
            row.put(date, day);
            row.put(created, day);
        }
        row.put(method, expense.text("pay_mode", "UPI"));
        row.put(status, expense.text("status", "Paid"));
        row.insert();
    });
}

// Reads the object key by key as a stream, so the file's order decides the order of writing. Each
// branch of the loop has to consume the value of its key, by value(), skip() or entering it,
// before nextKey() is called again.
void BackupRestoreWriter::writeBusinessInfo(JsonArrayElements::Source entry)
{
    JsonStreamReader info(std::move(entry), QStringLiteral("business_info.json"), JsonArrayElements::kLargestElement);
    info.enterObject();
    std::optional<std::string> key = info.nextKey();
    // An empty object is a valid entry: it is read to its end, and neither the hook nor the
    // settings table is touched.
    if (!key) {
        info.finish();
        return;
    }
    if (_hook)
        _hook(QStringLiteral("settings"));
    // REPLACE overwrites a setting that already exists, and when the file names a key twice the
    // later value stands.
    sqlite::Statement setting
        = _db.prepare(QStringLiteral("INSERT OR REPLACE INTO settings (key, value) VALUES (?, ?)"));
    const auto decoded = [](QByteArrayView text) {
        // The last argument turns exceptions off, so bad text comes back as a discarded value and
        // is reported as a BackupFormatError, not as an error of the JSON library.
        json value = json::parse(text.begin(), text.end(), nullptr, false);
        if (value.is_discarded())
            throw BackupFormatError(
                QStringLiteral("The backup file cannot be restored: business_info.json is not valid JSON."));
        return value;
    };
    // A string is stored without its quotes, other values as their JSON text: true becomes "true",
    // and [1,2] becomes "[1,2]". Null leaves the text empty.
    const auto write = [&](const QString &name, const json &value) {
        QString text;
        if (value.is_string())
            text = QString::fromStdString(value.get_ref<const std::string &>());
        else if (!value.is_null())
            text = QString::fromStdString(value.dump());
        // The filter stands inside this function, so it also applies to the two names written
        // after the loop.
        if (!keepsRestoredSetting(name, text))
            return;
        setting.bindAll({ name, text });
        setting.step();
        // Makes the one prepared statement ready for the next setting.
        setting.reset();
    };
    // Every element of the array ahead that is an object becomes a row of `table`.
    const auto writeRows = [&](const QString &table) {
        if (_hook)
            _hook(table);
        TableWriter writer(_db, table);
        info.enterArray();
        while (info.nextElement()) {
            // An element that is not an object is skipped, but still has to be consumed for the
            // reader to reach the next one.
            if (info.peek() != '{') {
                info.skip();
                continue;
            }
            const json row = decoded(info.value());
            writer.begin();
            writer.fixMembers(row);
            writer.insert();
        }
    };
    // The shop's and owner's names win over the settings of the same meaning, wherever
    // they stand in the file.
    std::optional<json> shopName;
    std::optional<json> ownerName;
    // The first key was already read for the test of an empty object, so the loop starts with it
    // and reads on only after each pass.
    for (; key; key = info.nextKey()) {
        const std::string &name = *key;
        const char ahead = info.peek();
        // The shape is tested along with the name: `all_settings` holding anything but an object
        // falls through to the last branch and is skipped.
        if (name == "all_settings" && ahead == '{') {
            info.enterObject();
            while (const std::optional<std::string> member = info.nextKey())
                write(QString::fromStdString(*member), decoded(info.value()));
        } else if (name == "shop_name" || name == "owner_name") {
            json value = decoded(info.value());
            // A null name is dropped, so it cannot displace a setting from `all_settings` or a
            // name read earlier.
            if (!value.is_null())
                (name == "shop_name" ? shopName : ownerName) = std::move(value);
        } else if (std::find(std::begin(kBusinessInfoTables), std::end(kBusinessInfoTables), name)
                != std::end(kBusinessInfoTables)
            && ahead == '[') {
            writeRows(QString::fromStdString(name));
        } else if (name == "raw_tables" && ahead == '{') {
            info.enterObject();
            while (const std::optional<std::string> tableName = info.nextKey()) {
                // The name must equal an entry of the fixed list. Any other stops the restore
                // instead of being skipped, and the SQL below is built from the list's own
                // spelling.
                const auto known = std::find_if(std::begin(kOtherRawTables), std::end(kOtherRawTables),
                    [&tableName](const char *table) { return *tableName == table; });
                if (known == std::end(kOtherRawTables))
                    throw BackupFormatError(QStringLiteral("The backup file cannot be restored: it holds rows of a "
                                                           "table %1 that a restore does not write.")
                                                .arg(QString::fromStdString(*tableName)));
                // Tested before the DELETE, so a value that is not an array leaves the rows of the
                // table as they are.
                if (info.peek() != '[') {
                    info.skip();
                    continue;
                }
                // The name is one of ours (checked above).
                const QString table = QString::fromLatin1(*known);
                TableWriter check(_db, table);
                // The rows of the file replace those of the table, so an empty array leaves the
                // table empty.
                _db.exec(QStringLiteral("DELETE FROM \"%1\"").arg(table));
                writeRows(table);
            }
        } else {
            info.skip();
        }
    }
    info.finish();
    // Written after all the settings, so that REPLACE puts these names over a business_name or
    // user_name that came from `all_settings`.
    if (shopName)
        write(QStringLiteral("business_name"), *shopName);
    if (ownerName)
        write(QStringLiteral("user_name"), *ownerName);
}

// The keys carry the names of the columns, so the lists below drive both sides of the mapping.
// Elements that are not objects are skipped but counted, and a batch without an id is not left
// out: its id is put as empty text.
qint64 BackupRestoreWriter::writeBatches(JsonArrayElements::Source entry)
{
    if (_hook)
        _hook(QStringLiteral("product_batches"));
    ObjectTable table(_db, QStringLiteral("product_batches"), kBatchFields);
    TableWriter &row = table.writer;
    const char *const textKeys[] = { "id", "product_id", "batch_number" };
    const char *const realKeys[] = { "quantity", "initial_quantity", "purchase_price", "mrp", "selling_price" };
    const char *const optionalKeys[] = { "expiry_date", "manufacturing_date" };
    const char *const timeKeys[] = { "created_at", "updated_at" };
    const int owner = row.require("user_id"), status = row.require("status");
    return forEachObject(std::move(entry), QStringLiteral("batches.json"), true, [&](const Element &batch) {
        table.begin(batch);
        for (const char *key : textKeys)
            row.put(row.require(key), batch.text(key, {}));
        for (const char *key : realKeys)
            row.put(row.require(key), batch.real(key, 0.0));
        // Missing dates stay null here, whereas the keys in `textKeys` fall back to empty text.
        for (const char *key : optionalKeys)
            row.put(row.require(key), batch.textOrNull(key));
        row.put(status, batch.text("status", "active"));
        // Read with text() and not timeText(), so the times are taken as written in the file and
        // not converted from seconds.
        for (const char *key : timeKeys)
            row.put(row.require(key), batch.text(key, _now));
        row.fix(owner, Cell::text(kLocalOwner));
        row.insert();
    });
}

// Follows the pattern of writeBatches(): required texts fall back to empty, optional ones to null,
// and both times to `_now`.
qint64 BackupRestoreWriter::writeDoctors(JsonArrayElements::Source entry)
{
    if (_hook)
        _hook(QStringLiteral("doctors"));
    ObjectTable table(_db, QStringLiteral("doctors"), kDoctorFields);
    TableWriter &row = table.writer;
    const char *const textKeys[] = { "id", "name" };
    const char *const optionalKeys[] = { "reg_no", "specialization", "clinic_hospital", "phone", "address" };
    const char *const timeKeys[] = { "created_at", "updated_at" };
    const int owner = row.require("user_id");
    return forEachObject(std::move(entry), QStringLiteral("doctors.json"), true, [&](const Element &doctor) {
        table.begin(doctor);
        for (const char *key : textKeys)
            row.put(row.require(key), doctor.text(key, {}));
        for (const char *key : optionalKeys)
            row.put(row.require(key), doctor.textOrNull(key));
        for (const char *key : timeKeys)
            row.put(row.require(key), doctor.text(key, _now));
        row.fix(owner, Cell::text(kLocalOwner));
        row.insert();
    });
}

// The same pattern again, with one time column. The quantities before and after a movement are
// taken from the file, with 0 when missing, and are not worked out from each other.
qint64 BackupRestoreWriter::writeStockMovements(JsonArrayElements::Source entry)
{
    if (_hook)
        _hook(QStringLiteral("stock_movements"));
    ObjectTable table(_db, QStringLiteral("stock_movements"), kStockMovementFields);
    TableWriter &row = table.writer;
    const char *const textKeys[] = { "id", "item_id", "type" };
    const char *const realKeys[] = { "quantity", "previous_quantity", "new_quantity" };
    const char *const optionalKeys[] = { "reference_id", "note" };
    const int owner = row.require("user_id"), created = row.require("created_at");
    return forEachObject(std::move(entry), QStringLiteral("stock_movements.json"), true, [&](const Element &movement) {
        table.begin(movement);
        for (const char *key : textKeys)
            row.put(row.require(key), movement.text(key, {}));
        for (const char *key : realKeys)
            row.put(row.require(key), movement.real(key, 0.0));
        for (const char *key : optionalKeys)
            row.put(row.require(key), movement.textOrNull(key));
        // The time is text in the file already; only a missing or null one is replaced by `_now`.
        row.put(created, movement.text("created_at", _now));
        row.fix(owner, Cell::text(kLocalOwner));
        row.insert();
    });
}

} // namespace tarvello::backup
