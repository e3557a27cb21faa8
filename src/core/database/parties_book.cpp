// Parties with their dues, doctors, expenses and quotations.
#include "core/database/parties_book.h"

#include "core/database/database_helper.h"
#include "core/models/opening_payments.h"
#include "core/utils/money.h"

#include "core/platform/clock.h"
#include "core/platform/platform_services.h"

#include <QtCore/QRegularExpression>

#include <algorithm>
#include <string>

#include <nlohmann/json.hpp>

namespace tarvello::books {

namespace {

struct Figures
{
    double due = 0.0;
    qint64 count = 0;
    double billed = 0.0;
    double paid = 0.0;
};

// Plain ASCII text, where reading bytes gives what QString's lowering and trimming give.
bool isAscii(QByteArrayView bytes)
{
    return std::all_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// An ASCII letter in lower case; any other byte as it is.
char lowerAscii(char c)
{
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

// ASCII text without the white space QString::trimmed() takes off it.
QByteArrayView trimmedAscii(QByteArrayView bytes)
{
    const auto space = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    while (!bytes.isEmpty() && space(bytes.front()))
        bytes = bytes.sliced(1);
    while (!bytes.isEmpty() && space(bytes.back()))
        bytes.chop(1);
    return bytes;
}

// A text cell as UTF-8 (`trim` takes white space off): plain ASCII text as SQLite holds it,
// valid until the next step, anything else as its QVariant reads as text.
QByteArray textKey(const sqlite::Statement &row, int index, const sqlite::ConnectionHold &hold, bool trim)
{
    const sqlite::Statement::Cell cell = row.cell(index, hold);
    if (cell.type == sqlite::Statement::ColumnType::Null)
        return {};
    if (cell.type == sqlite::Statement::ColumnType::Text && isAscii(cell.bytes)) {
        const QByteArrayView text = trim ? trimmedAscii(cell.bytes) : cell.bytes;
        return QByteArray::fromRawData(text.data(), text.size());
    }
    const QString text = row.column(index).toString();
    return (trim ? text.trimmed() : text).toUtf8();
}

double figureOf(const sqlite::Statement &row, int index, const sqlite::ConnectionHold &hold)
{
    const sqlite::Statement::Cell cell = row.cell(index, hold);
    switch (cell.type) {
    case sqlite::Statement::ColumnType::Integer:
    case sqlite::Statement::ColumnType::Real:
        return cell.real;
    case sqlite::Statement::ColumnType::Null:
        return 0.0;
    default:
        return row.column(index).toDouble();
    }
}

enum class BillState { Left, Open, Closed };

// A bill left out (cancelled or a draft), open (its status, lower case and trimmed, says it
// is owed) or closed.
BillState stateOf(const sqlite::Statement &row, int index, const sqlite::ConnectionHold &hold)
{
    const auto state = [](QByteArrayView status) {
        if (status == "cancelled" || status == "draft")
            return BillState::Left;
        return status == "pending" || status == "unpaid" || status == "partially_paid" ? BillState::Open
                                                                                       : BillState::Closed;
    };
    const sqlite::Statement::Cell cell = row.cell(index, hold);
    if (cell.type == sqlite::Statement::ColumnType::Text && isAscii(cell.bytes)) {
        const QByteArrayView status = trimmedAscii(cell.bytes);
        // Statuses are short: lower-case a copy on the stack.
        char lower[16];
        if (status.size() > qsizetype(sizeof lower))
            return BillState::Closed;
        for (qsizetype i = 0; i < status.size(); ++i)
            lower[i] = lowerAscii(status[i]);
        return state(QByteArrayView(lower, status.size()));
    }
    return state(row.column(index).toString().toLower().trimmed().toUtf8());
}

// The parties' figures by key, remembering the last key asked for: bills come in runs of one
// party (walk-in sales above all), and a run is looked up once.
class FiguresByKey
{
public:
    explicit FiguresByKey(QHash<QByteArray, Figures> &figures)
        : _figures(figures)
    { }

    // The figures of the party `key` names, or none: bills of no party are summed nowhere.
    Figures *find(QByteArrayView key)
    {
        if (_asked && key == QByteArrayView(_last.data(), qsizetype(_last.size())))
            return _found;
        const auto it = _figures.find(QByteArray::fromRawData(key.data(), key.size()));
        _found = it == _figures.end() ? nullptr : &*it;
        _last.assign(key.data(), std::size_t(key.size()));
        _asked = true;
        return _found;
    }

private:
    QHash<QByteArray, Figures> &_figures; // not grown while looked up: `_found` stays valid
    std::string _last;
    Figures *_found = nullptr;
    bool _asked = false;
};

// Sums one bill (party id, lower-case name, total, paid, remaining, status) into the figures
// of its party, as the party list shows them. Parties are keyed by their UTF-8 id and by
// their name lower case and trimmed; a party's figures count when a bill was added to them.
void addBill(FiguresByKey &byId, FiguresByKey &byName, const sqlite::Statement &row, const sqlite::ConnectionHold &hold,
    bool purchase)
{
    // A bill of no party is read no further.
    const QByteArray id = textKey(row, 0, hold, false);
    Figures *ofId = id.isEmpty() ? nullptr : byId.find(id);
    const QByteArray name = ofId ? QByteArray() : textKey(row, 1, hold, true);
    Figures *ofName = name.isEmpty() ? nullptr : byName.find(name);
    if (!ofId && !ofName)
        return;
    const BillState state = stateOf(row, 5, hold);
    if (state == BillState::Left)
        return;
    const double total = figureOf(row, 2, hold);
    const double paid = figureOf(row, 3, hold);
    const double remaining = figureOf(row, 4, hold);
    const bool open = state == BillState::Open || (purchase && remaining > 0);
    double due = 0.0;
    if (open)
        due = remaining > 0 ? remaining : std::clamp(total - paid, 0.0, std::max(0.0, total));
    // A bill that names a party is that party's alone; only a bill whose id is empty or
    // names no party goes by its name, so two parties of one name keep their bills apart.
    // (With no figures under its id, a bill's id is empty or names no party.)
    Figures *f = ofId ? ofId : ofName;
    if (open)
        f->due += due;
    f->count += 1;
    f->billed += total;
    f->paid += paid;
}

// The side an opening amount was entered on, as its text reads in any case.
enum class OpeningSide { Unset, Debit, Credit, Other };

// `Text` is QStringView or QLatin1String.
template<typename Text> OpeningSide sideOf(Text side)
{
    if (side.compare(QLatin1String("dr"), Qt::CaseInsensitive) == 0)
        return OpeningSide::Debit;
    return side.compare(QLatin1String("cr"), Qt::CaseInsensitive) == 0 ? OpeningSide::Credit : OpeningSide::Other;
}

bool isVendorType(QStringView type)
{
    return type.compare(QLatin1String("vendor"), Qt::CaseInsensitive) == 0;
}

// The opening amount as it adds to what a party owes: a vendor's debit and a customer's
// credit count against it; without a side a vendor's opening is a credit, a customer's a debit.
double signedOpening(double opening, bool vendor, OpeningSide side)
{
    const bool negative = (vendor && side == OpeningSide::Debit) || (!vendor && side == OpeningSide::Credit);
    return negative ? -opening : opening;
}

// What a party owes or is owed from its bills' figures and its signed opening, never below 0.
double balanceOf(const Figures &figures, double opening)
{
    const double due = figures.due + opening;
    return due > 0 ? due : 0.0;
}

// `openingPaid`: what was paid towards the opening amount, which stays as entered.
double balanceOf(
    const Figures &figures, double opening, const QString &type, const std::optional<QString> &side, double openingPaid)
{
    const bool vendor = isVendorType(type);
    return balanceOf(figures,
        roundMoney(
            signedOpening(opening, vendor, side ? sideOf(QStringView(*side)) : OpeningSide::Unset) - openingPaid));
}

// A contact's cell as its row map reads: stored text as is, anything else through the map.
std::optional<QString> contactText(const sqlite::Statement &row, int index)
{
    switch (row.columnType(index)) {
    case sqlite::Statement::ColumnType::Null:
        return std::nullopt;
    case sqlite::Statement::ColumnType::Text:
        return row.text(index);
    default: {
        RowMap cell = RowMap::object();
        cell["v"] = fromVariant(row.column(index));
        return optionalText(cell, "v");
    }
    }
}

double contactNumber(const sqlite::Statement &row, int index)
{
    switch (row.columnType(index)) {
    case sqlite::Statement::ColumnType::Null:
        return 0.0;
    case sqlite::Statement::ColumnType::Integer:
    case sqlite::Statement::ColumnType::Real:
        return row.real(index);
    default: {
        RowMap cell = RowMap::object();
        cell["v"] = fromVariant(row.column(index));
        return number(cell, "v");
    }
    }
}

QByteArray nameKeyOf(const QString &name)
{
    return name.toLower().trimmed().toUtf8();
}

// Plain ASCII text of a cell, which reads byte for byte as its QString does; nothing for
// any other cell.
std::optional<QByteArrayView> asciiCell(const sqlite::Statement &row, int index, const sqlite::ConnectionHold &hold)
{
    const sqlite::Statement::Cell cell = row.cell(index, hold);
    if (cell.type != sqlite::Statement::ColumnType::Text || !isAscii(cell.bytes))
        return std::nullopt;
    return cell.bytes;
}

// A contact as the balances read it: the party into `parties`, its id and name keys into
// `ids` and `names`, and its signed opening into `openings`. Plain ASCII cells are read as
// bytes; any other cell as the row map reads it.
void readContact(const sqlite::Statement &row, const sqlite::ConnectionHold &hold, std::vector<PartyDue> &parties,
    QList<QByteArray> &ids, QList<QByteArray> &names, std::vector<double> &openings)
{
    PartyDue &party = parties.emplace_back();
    if (const auto id = asciiCell(row, 0, hold)) {
        ids.append(id->toByteArray());
        party.id = QString::fromLatin1(ids.back());
    } else {
        party.id = contactText(row, 0).value_or(QString());
        ids.append(party.id.toUtf8());
    }
    if (const auto name = asciiCell(row, 1, hold)) {
        party.name = QString::fromLatin1(*name);
        QByteArray key = trimmedAscii(*name).toByteArray();
        for (char &c : key)
            c = lowerAscii(c);
        names.append(std::move(key));
    } else {
        party.name = contactText(row, 1).value_or(QString());
        names.append(nameKeyOf(party.name));
    }
    party.type = contactText(row, 2).value_or(QString());
    party.phone = contactText(row, 3);
    OpeningSide side = OpeningSide::Unset;
    if (const auto ascii = asciiCell(row, 5, hold))
        side = sideOf(QLatin1String(ascii->data(), ascii->size()));
    else if (const std::optional<QString> text = contactText(row, 5))
        side = sideOf(QStringView(*text));
    openings.push_back(signedOpening(contactNumber(row, 4), isVendorType(party.type), side));
}

} // namespace

struct PartiesBook::Sums
{
    QHash<QByteArray, Figures> byId;
    QHash<QByteArray, Figures> byName;
    QHash<QByteArray, double> openingPaid; // by party id: paid towards its opening amount

    // The bills that name the party's id, and those that bear its name with no party's id.
    Figures of(const QByteArray &id, const QByteArray &name) const
    {
        Figures figures = byId.value(id);
        const Figures named = byName.value(name);
        figures.due += named.due;
        figures.count += named.count;
        figures.billed += named.billed;
        figures.paid += named.paid;
        return figures;
    }
};

RowList PartiesBook::getContacts()
{
    return contactsWithDues(QStringLiteral("*"));
}

RowList PartiesBook::getPartyDues()
{
    return contactsWithDues(QStringLiteral("id, name, type, phone, opening_reridar, opening_reridar_type"));
}

RowList PartiesBook::contactsWithDues(const QString &columns)
{
    // Parties are listed as stored: two parties that share a name and phone are two
    // people as far as the books know, and reading them never merges or deletes one.
    const auto parties = _ctx.database().select(QStringLiteral("SELECT ") + columns
            + QStringLiteral(" FROM contacts WHERE ") + ownerFilter() + QStringLiteral(" ORDER BY name ASC"),
        { _ctx.userId() });
    if (parties.empty())
        return {};
    RowList result;
    result.reserve(parties.size());
    for (const auto &row : parties)
        result.push_back(rowToMap(row));
    QList<QByteArray> ids;
    QList<QByteArray> names;
    for (const RowMap &party : result) {
        ids.append(text(party, "id").toUtf8());
        names.append(nameKeyOf(text(party, "name")));
    }
    const Sums sums = sumBills(ids, names);
    for (qsizetype i = 0; i < qsizetype(result.size()); ++i) {
        RowMap &party = result[std::size_t(i)];
        const Figures figures = sums.of(ids[i], names[i]);
        party["pending_due"] = balanceOf(figures, number(party, "opening_reridar"), text(party, "type"),
            optionalText(party, "opening_reridar_type"), sums.openingPaid.value(ids[i]));
        party["total_invoices"] = figures.count;
        party["total_purchases"] = figures.billed;
        party["total_paid"] = figures.paid;
    }
    return result;
}

std::vector<PartyDue> PartiesBook::getPartyBalances()
{
    auto &db = _ctx.database();
    std::vector<PartyDue> parties;
    QList<QByteArray> ids;
    QList<QByteArray> names;
    std::vector<double> openings;
    {
        QMutexLocker hold(&db.lock());
        sqlite::Statement rows
            = db.prepare(QStringLiteral("SELECT id, name, type, phone, opening_reridar, opening_reridar_type FROM "
                                        "contacts WHERE ")
                + ownerFilter() + QStringLiteral(" ORDER BY name ASC"));
        rows.bindAll({ _ctx.userId() });
        const sqlite::ConnectionHold connection(db);
        while (rows.step())
            readContact(rows, connection, parties, ids, names, openings);
    }
    if (parties.empty())
        return {};
    const Sums sums = sumBills(ids, names);
    for (std::size_t i = 0; i < parties.size(); ++i)
        parties[i].pendingDue = balanceOf(sums.of(ids[qsizetype(i)], names[qsizetype(i)]),
            roundMoney(openings[i] - sums.openingPaid.value(ids[qsizetype(i)])));
    return parties;
}

std::vector<PartyDue> PartiesBook::getSupplierBalances()
{
    auto &db = _ctx.database();
    std::vector<PartyDue> vendors;
    QList<QByteArray> vendorIds;
    QList<QByteArray> names;
    std::vector<double> openings;
    QList<QByteArray> ids;
    {
        QMutexLocker hold(&db.lock());
        // Every party's id, so that the bills of the others stay theirs.
        sqlite::Statement parties = db.prepare(QStringLiteral("SELECT id FROM contacts WHERE ") + ownerFilter());
        parties.bindAll({ _ctx.userId() });
        // Any text whose trimmed, lower-cased form is "vendor" holds it in ASCII letters of
        // either case, which LIKE matches.
        sqlite::Statement rows
            = db.prepare(QStringLiteral("SELECT id, name, type, phone, opening_reridar, opening_reridar_type FROM "
                                        "contacts WHERE (")
                + ownerFilter() + QStringLiteral(") AND type LIKE '%vendor%' ORDER BY name ASC"));
        rows.bindAll({ _ctx.userId() });
        const sqlite::ConnectionHold connection(db);
        while (parties.step()) {
            if (const auto id = asciiCell(parties, 0, connection))
                ids.append(id->toByteArray());
            else
                ids.append(contactText(parties, 0).value_or(QString()).toUtf8());
        }
        while (rows.step())
            readContact(rows, connection, vendors, vendorIds, names, openings);
    }
    if (vendors.empty())
        return {};
    const Sums sums = sumBills(ids, names);
    for (std::size_t i = 0; i < vendors.size(); ++i)
        vendors[i].pendingDue = balanceOf(sums.of(vendorIds[qsizetype(i)], names[qsizetype(i)]),
            roundMoney(openings[i] - sums.openingPaid.value(vendorIds[qsizetype(i)])));
    return vendors;
}

PartiesBook::Sums PartiesBook::sumBills(const QList<QByteArray> &ids, const QList<QByteArray> &names)
{
    auto &db = _ctx.database();
    const QString userId = _ctx.userId();
    Sums sums;
    sums.byId.reserve(ids.size());
    sums.byName.reserve(names.size());
    for (const QByteArray &id : ids)
        sums.byId.insert(id, {});
    for (const QByteArray &name : names)
        sums.byName.insert(name, {});
    // Every bill of the account is read: each owner term stays off the owner index, and the
    // rows are summed as they come.
    QMutexLocker hold(&db.lock());
    {
        const sqlite::ConnectionHold connection(db);
        sqlite::Statement invoices = db.prepare(
            QStringLiteral("SELECT contact_id, LOWER(customer_name), total_amount, paid_amount, remaining_amount, "
                           "status FROM invoices WHERE ")
            + ownerScanFilter());
        invoices.bindAll({ userId });
        FiguresByKey byId(sums.byId);
        FiguresByKey byName(sums.byName);
        while (invoices.step())
            addBill(byId, byName, invoices, connection, false);
    }
    try {
        db.execute(QStringLiteral(
            "UPDATE purchases SET supplier_name = (SELECT c.name FROM contacts c WHERE c.id = purchases.supplier_id) "
            "WHERE (supplier_name IS NULL OR supplier_name = '') "
            "AND EXISTS (SELECT 1 FROM contacts c WHERE c.id = purchases.supplier_id)"));
    } catch (const std::exception &error) {
        qCDebug(lcBooks) << "DatabaseHelper::getContacts: supplier-name fill skipped:" << error.what();
    }
    {
        const sqlite::ConnectionHold connection(db);
        sqlite::Statement purchases = db.prepare(
            QStringLiteral("SELECT supplier_id, LOWER(supplier_name), total_amount, paid_amount, remaining_amount, "
                           "status FROM purchases WHERE user_id = ? OR user_id IS NULL OR "
                           "user_id = 'local_default_user' OR user_id = ''"));
        purchases.bindAll({ userId });
        FiguresByKey byId(sums.byId);
        FiguresByKey byName(sums.byName);
        while (purchases.step())
            addBill(byId, byName, purchases, connection, true);
    }
    // Payments towards opening amounts name their party by id.
    const auto paid = db.select(QStringLiteral("SELECT contact_id, SUM(amount) FROM invoice_payments WHERE "
                                               "invoice_id = ? GROUP BY contact_id UNION ALL SELECT supplier_id, "
                                               "SUM(amount) FROM purchase_payments WHERE purchase_id = ? GROUP BY "
                                               "supplier_id"),
        { QLatin1String(kOpeningPaymentRef), QLatin1String(kOpeningPaymentRef) });
    for (const sqlite::Row &row : paid)
        sums.openingPaid[row.value(0).toString().toUtf8()] += row.value(1).toDouble();
    return sums;
}

void PartiesBook::insertContact(const RowMap &contact)
{
    RowMap map = contact;
    map["user_id"] = ownerFor(_ctx.userId(), optionalText(map, "user_id")).toStdString();
    map["updated_at"] = nowText().toStdString();
    {
        QMutexLocker lock(&_ctx.database().lock());
        insertRow(_ctx.database(), QStringLiteral("contacts"), map, true);
    }
    _ctx.notify({ tables::kContacts });
}

void PartiesBook::updateContact(const RowMap &contact)
{
    RowMap map = contact;
    map["updated_at"] = nowText().toStdString();
    updateRow(_ctx.database(), QStringLiteral("contacts"), text(map, "id"), map);
    _ctx.notify({ tables::kContacts });
}

RowList PartiesBook::getDoctors()
{
    return rowsToMaps(_ctx.database().select(QStringLiteral("SELECT * FROM doctors WHERE ") + ownerFilter()
            + QStringLiteral(" ORDER BY CASE WHEN shortcut_key IS NOT NULL AND shortcut_key != '' THEN 0 ELSE 1 END, "
                             "CAST(shortcut_key AS INTEGER), name ASC"),
        { _ctx.userId() }));
}

void PartiesBook::insertDoctor(const RowMap &doctor)
{
    RowMap map = doctor;
    if (!map.contains("user_id") || map["user_id"].is_null())
        map["user_id"] = _ctx.userId().toStdString();
    insertRow(_ctx.database(), QStringLiteral("doctors"), map, true);
    _ctx.notify({ tables::kDoctors });
}

void PartiesBook::updateDoctor(const RowMap &doctor)
{
    updateRow(_ctx.database(), QStringLiteral("doctors"), text(doctor, "id"), doctor);
    _ctx.notify({ tables::kDoctors });
}

void PartiesBook::deleteDoctor(const QString &doctorId)
{
    _ctx.database().execute(QStringLiteral("DELETE FROM doctors WHERE id = ?"), { doctorId });
    _ctx.notify({ tables::kDoctors });
}

RowList PartiesBook::getExpenses()
{
    return rowsToMaps(_ctx.database().select(QStringLiteral("SELECT * FROM expenses ORDER BY date DESC")));
}

RowList PartiesBook::getExpenseFigureRows(const QString &fromDate)
{
    // Left out: a text date below the day, with no status or a text one that cannot read
    // as "pending" or "unpaid" in any case or spacing.
    return rowsToMaps(_ctx.database().select(
        QStringLiteral("SELECT * FROM expenses WHERE NOT (typeof(date) = 'text' AND date >= '0' AND date < ? "
                       "AND (status IS NULL OR (typeof(status) = 'text' AND instr(lower(status), 'pending') = 0 "
                       "AND instr(lower(status), 'unpaid') = 0))) ORDER BY date DESC"),
        { fromDate }));
}

void PartiesBook::insertExpense(const RowMap &expense)
{
    insertRow(_ctx.database(), QStringLiteral("expenses"), expense, true);
    _ctx.notify({ tables::kExpenses, tables::kExpenseCategories });
}

void PartiesBook::deleteExpense(const QString &expenseId)
{
    _ctx.database().execute(QStringLiteral("DELETE FROM expenses WHERE id = ?"), { expenseId });
    _ctx.notify({ tables::kExpenses });
}

RowList PartiesBook::getQuotations()
{
    try {
        return rowsToMaps(_ctx.database().select(QStringLiteral("SELECT * FROM quotations WHERE ") + ownerFilter()
                + QStringLiteral(" ORDER BY date DESC, created_at DESC"),
            { _ctx.userId() }));
    } catch (const std::exception &error) {
        qCDebug(lcBooks) << "getQuotations error:" << error.what();
        return {};
    }
}

namespace {

// The serial of a "QUO-YYMM-NNN" number; the month plays no part, so serials never repeat.
const QRegularExpression &quotationSerial()
{
    static const QRegularExpression serial(QStringLiteral("^QUO-\\d{4}-(\\d+)$"));
    return serial;
}

// One above the highest serial stored (any owner, any month), in this month's form.
QString nextQuotationNumber(sqlite::Database &db, const QDateTime &now)
{
    qint64 highest = 0;
    const auto rows = db.select(QStringLiteral("SELECT quotation_number FROM quotations"));
    for (const auto &row : rows) {
        const auto match = quotationSerial().match(row.value(0).toString());
        if (match.hasMatch())
            highest = std::max(highest, match.captured(1).toLongLong());
    }
    const QString year = QString::number(now.date().year()).mid(2);
    const QString month = QStringLiteral("%1").arg(now.date().month(), 2, 10, QLatin1Char('0'));
    return QStringLiteral("QUO-") + year + month + u'-'
        + QStringLiteral("%1").arg(highest + 1, 3, 10, QLatin1Char('0'));
}

} // namespace

qint64 PartiesBook::insertQuotation(const RowMap &quotation)
{
    auto &db = _ctx.database();
    qint64 rowId = 0;
    {
        // The number was offered when the editor opened; another editor may have stored
        // it since. Checked and written in one transaction, a taken number gives way to
        // the next free one, so two quotations never share a number.
        WriteScope scope(db);
        RowMap row = quotation;
        const QString number = text(quotation, "quotation_number");
        const auto taken
            = db.select(QStringLiteral("SELECT 1 FROM quotations WHERE quotation_number = ? AND id <> ? LIMIT 1"),
                { number, text(quotation, "id") });
        if (!taken.empty())
            row["quotation_number"] = nextQuotationNumber(db, platform::clock().now()).toStdString();
        insertRow(db, QStringLiteral("quotations"), row, true);
        rowId = db.lastInsertRowId();
        scope.commit();
    }
    _ctx.notify({ tables::kQuotations });
    return rowId;
}

int PartiesBook::updateQuotation(const RowMap &quotation)
{
    auto &db = _ctx.database();
    int changed = 0;
    {
        // The editor's copy may be older than the stored row: a quotation billed or
        // cancelled since must not be written back as open (and then billed again).
        WriteScope scope(db);
        const QString id = text(quotation, "id");
        const auto stored = db.select(
            QStringLiteral("SELECT quotation_number, status, converted_invoice_id, converted_invoice_number "
                           "FROM quotations WHERE id = ?"),
            { id });
        if (!stored.empty()) {
            const sqlite::Row &row = stored.front();
            const QString number = row.value(0).toString();
            const QString status = row.value(1).toString().trimmed().toLower();
            const QString billedId = row.value(2).toString().trimmed();
            const QString billedNumber = row.value(3).toString().trimmed();
            if (status == QLatin1String("converted") || !billedId.isEmpty())
                throw DatabaseStateError(billedNumber.isEmpty()
                        ? QStringLiteral("Quotation %1 is already converted to an invoice; it can no longer be edited.")
                              .arg(number)
                        : QStringLiteral("Quotation %1 is already billed as invoice #%2; it can no longer be edited.")
                              .arg(number, billedNumber));
            if (status == QLatin1String("cancelled"))
                throw DatabaseStateError(
                    QStringLiteral("Quotation %1 was cancelled; it can no longer be edited.").arg(number));
        }
        changed = updateRow(db, QStringLiteral("quotations"), id, quotation);
        scope.commit();
    }
    _ctx.notify({ tables::kQuotations });
    return changed;
}

int PartiesBook::deleteQuotation(const QString &quotationId)
{
    const int deleted = _ctx.database().execute(QStringLiteral("DELETE FROM quotations WHERE id = ?"), { quotationId });
    _ctx.notify({ tables::kQuotations });
    return deleted;
}

QString PartiesBook::getNextQuotationNumber()
{
    const QDateTime now = platform::clock().now();
    try {
        // One above the highest number in use: the row count would repeat a number
        // after a delete.
        return nextQuotationNumber(_ctx.database(), now);
    } catch (const std::exception &error) {
        qCDebug(lcBooks) << "DatabaseHelper::getNextQuotationNumber:" << error.what();
        return QStringLiteral("QUO-") + QString::number(now.toMSecsSinceEpoch()).mid(7);
    }
}

} // namespace tarvello::books

namespace tarvello {

std::vector<JsonMap> DatabaseHelper::getContacts()
{
    const auto db = database();
    return books::PartiesBook(books::helperContext(*db)).getContacts();
}
void DatabaseHelper::insertContact(const JsonMap &contact)
{
    const auto db = database();
    books::PartiesBook(books::helperContext(*db)).insertContact(contact);
}
void DatabaseHelper::updateContact(const JsonMap &contact)
{
    const auto db = database();
    books::PartiesBook(books::helperContext(*db)).updateContact(contact);
}
std::vector<JsonMap> DatabaseHelper::getDoctors()
{
    const auto db = database();
    return books::PartiesBook(books::helperContext(*db)).getDoctors();
}
void DatabaseHelper::insertDoctor(const JsonMap &doctor)
{
    const auto db = database();
    books::PartiesBook(books::helperContext(*db)).insertDoctor(doctor);
}
void DatabaseHelper::updateDoctor(const JsonMap &doctor)
{
    const auto db = database();
    books::PartiesBook(books::helperContext(*db)).updateDoctor(doctor);
}
void DatabaseHelper::deleteDoctor(const QString &doctorId)
{
    const auto db = database();
    books::PartiesBook(books::helperContext(*db)).deleteDoctor(doctorId);
}
std::vector<JsonMap> DatabaseHelper::getExpenses()
{
    const auto db = database();
    return books::PartiesBook(books::helperContext(*db)).getExpenses();
}
std::vector<JsonMap> DatabaseHelper::getExpenseFigureRows(const QString &fromDate)
{
    const auto db = database();
    return books::PartiesBook(books::helperContext(*db)).getExpenseFigureRows(fromDate);
}
void DatabaseHelper::insertExpense(const JsonMap &expense)
{
    const auto db = database();
    books::PartiesBook(books::helperContext(*db)).insertExpense(expense);
}
void DatabaseHelper::deleteExpense(const QString &expenseId)
{
    const auto db = database();
    books::PartiesBook(books::helperContext(*db)).deleteExpense(expenseId);
}
std::vector<JsonMap> DatabaseHelper::getQuotations()
{
    try {
        const auto db = database();
        return books::PartiesBook(books::helperContext(*db)).getQuotations();
    } catch (const std::exception &error) {
        qCDebug(books::lcBooks) << "getQuotations error:" << error.what();
        return {};
    }
}
qint64 DatabaseHelper::insertQuotation(const JsonMap &quotation)
{
    const auto db = database();
    return books::PartiesBook(books::helperContext(*db)).insertQuotation(quotation);
}
int DatabaseHelper::updateQuotation(const JsonMap &quotation)
{
    const auto db = database();
    return books::PartiesBook(books::helperContext(*db)).updateQuotation(quotation);
}
int DatabaseHelper::deleteQuotation(const QString &quotationId)
{
    const auto db = database();
    return books::PartiesBook(books::helperContext(*db)).deleteQuotation(quotationId);
}
QString DatabaseHelper::getNextQuotationNumber()
{
    const auto db = database();
    return books::PartiesBook(books::helperContext(*db)).getNextQuotationNumber();
}

} // namespace tarvello
