// Parties with their dues, doctors, expenses and quotations.
#include "core/database/parties_book.h"
#include "core/database/database_helper.h"

#include "core/platform/clock.h"
#include "core/platform/platform_services.h"

#include <QtCore/QRegularExpression>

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

// Sums one bill (party id, lower-case name, total, paid, remaining, status) into the figures
// of its party, as the party list shows them.
void addBill(
    QHash<QString, Figures> &byId, QHash<QString, Figures> &byName, const sqlite::Statement &row, bool purchase)
{
    const QString id = row.column(0).toString();
    const QString name = row.column(1).toString().trimmed();
    const double total = row.column(2).toDouble();
    const double paid = row.column(3).toDouble();
    const double remaining = row.column(4).toDouble();
    const QString status = row.column(5).toString().toLower().trimmed();
    if (status == QLatin1String("cancelled") || status == QLatin1String("draft"))
        return;
    const bool open = status == QLatin1String("pending") || status == QLatin1String("unpaid")
        || status == QLatin1String("partially_paid") || (purchase && remaining > 0);
    double due = 0.0;
    if (open)
        due = remaining > 0 ? remaining : std::clamp(total - paid, 0.0, std::max(0.0, total));
    const auto add = [&](Figures &f) {
        if (open)
            f.due += due;
        f.count += 1;
        f.billed += total;
        f.paid += paid;
    };
    if (!id.isEmpty())
        add(byId[id]);
    if (!name.isEmpty())
        add(byName[name]);
}

} // namespace

RowList PartiesBook::getContacts()
{
    auto &db = _ctx.database();
    const QString userId = _ctx.userId();
    // Parties are listed as stored: two parties that share a name and phone are two
    // people as far as the books know, and reading them never merges or deletes one.
    const auto parties = db.select(
        QStringLiteral("SELECT * FROM contacts WHERE ") + ownerFilter() + QStringLiteral(" ORDER BY name ASC"),
        { userId });
    if (parties.empty())
        return {};
    QHash<QString, Figures> byId;
    QHash<QString, Figures> byName;
    // Every bill of the account is read: each owner term stays off the owner index, and the
    // rows are summed as they come.
    QMutexLocker hold(&db.lock());
    {
        sqlite::Statement invoices = db.prepare(
            QStringLiteral("SELECT contact_id, LOWER(customer_name), total_amount, paid_amount, remaining_amount, "
                           "status FROM invoices WHERE ")
            + ownerScanFilter());
        invoices.bindAll({ userId });
        while (invoices.step())
            addBill(byId, byName, invoices, false);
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
        sqlite::Statement purchases = db.prepare(
            QStringLiteral("SELECT supplier_id, LOWER(supplier_name), total_amount, paid_amount, remaining_amount, "
                           "status FROM purchases WHERE user_id = ? OR user_id IS NULL OR "
                           "user_id = 'local_default_user' OR user_id = ''"));
        purchases.bindAll({ userId });
        while (purchases.step())
            addBill(byId, byName, purchases, true);
    }
    hold.unlock();

    RowList result;
    result.reserve(parties.size());
    for (const auto &row : parties) {
        RowMap party = rowToMap(row);
        const QString id = text(party, "id");
        Figures figures;
        if (const auto it = byId.constFind(id); it != byId.constEnd()) {
            figures = *it;
        } else if (const auto named = byName.constFind(text(party, "name").toLower().trimmed());
                   named != byName.constEnd()) {
            figures = *named;
        }
        const double opening = number(party, "opening_reridar");
        const bool vendor = text(party, "type").toLower() == QLatin1String("vendor");
        QString side = text(party, "opening_reridar_type").toLower();
        if (!party.contains("opening_reridar_type") || party["opening_reridar_type"].is_null())
            side = vendor ? QStringLiteral("cr") : QStringLiteral("dr");
        const bool negative = (vendor && side == QLatin1String("dr")) || (!vendor && side == QLatin1String("cr"));
        const double due = figures.due + (negative ? -opening : opening);
        party["pending_due"] = due > 0 ? due : 0.0;
        party["total_invoices"] = figures.count;
        party["total_purchases"] = figures.billed;
        party["total_paid"] = figures.paid;
        result.push_back(std::move(party));
    }
    return result;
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
    _ctx.notify();
}

void PartiesBook::updateContact(const RowMap &contact)
{
    RowMap map = contact;
    map["updated_at"] = nowText().toStdString();
    updateRow(_ctx.database(), QStringLiteral("contacts"), text(map, "id"), map);
    _ctx.notify();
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
    _ctx.notify();
}

void PartiesBook::updateDoctor(const RowMap &doctor)
{
    updateRow(_ctx.database(), QStringLiteral("doctors"), text(doctor, "id"), doctor);
    _ctx.notify();
}

void PartiesBook::deleteDoctor(const QString &doctorId)
{
    _ctx.database().execute(QStringLiteral("DELETE FROM doctors WHERE id = ?"), { doctorId });
    _ctx.notify();
}

RowList PartiesBook::getExpenses()
{
    return rowsToMaps(_ctx.database().select(QStringLiteral("SELECT * FROM expenses ORDER BY date DESC")));
}

void PartiesBook::insertExpense(const RowMap &expense)
{
    insertRow(_ctx.database(), QStringLiteral("expenses"), expense, true);
    _ctx.notify();
}

void PartiesBook::deleteExpense(const QString &expenseId)
{
    _ctx.database().execute(QStringLiteral("DELETE FROM expenses WHERE id = ?"), { expenseId });
    _ctx.notify();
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
    _ctx.notify();
    return rowId;
}

int PartiesBook::updateQuotation(const RowMap &quotation)
{
    const int changed = updateRow(_ctx.database(), QStringLiteral("quotations"), text(quotation, "id"), quotation);
    _ctx.notify();
    return changed;
}

int PartiesBook::deleteQuotation(const QString &quotationId)
{
    const int deleted = _ctx.database().execute(QStringLiteral("DELETE FROM quotations WHERE id = ?"), { quotationId });
    _ctx.notify();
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
