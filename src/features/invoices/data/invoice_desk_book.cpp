// The invoice desk's sales list from the business database.
#include "features/invoices/data/invoice_desk_book.h"

#include "core/database/database_helper.h"
#include "core/database/database_rows.h"
#include "core/database/sqlite/sqlite_database.h"
#include "core/utils/json_map.h"

#include <QtCore/QMutexLocker>

#include <algorithm>
#include <array>
#include <cmath>

namespace tarvello {

namespace {

using Type = sqlite::Statement::ColumnType;

// The invoice columns the desk keeps (see DeskInvoice), and those its reading depends on
// (the status decides a missing paid or remaining amount; customer_id stands in for a
// missing contact_id in older files).
constexpr std::array kColumns { "id", "invoice_number", "date", "status", "total_amount", "paid_amount",
    "remaining_amount", "tax_amount", "contact_id", "customer_id", "customer_name", "doctor_name", "custom_field_label",
    "custom_field_value" };

} // namespace

invoice_desk::DeskList readDeskList(sqlite::Database &db, const QString &userId)
{
    invoice_desk::DeskList list;
    QHash<QString, std::size_t> byId; // of the invoices whose stored id is text, as the holder matches lines
    {
        // The holder's own statement, so that equal dates come in its order; of each row only
        // the desk's columns are read.
        const QMutexLocker lock(&db.lock());
        sqlite::Statement invoices = db.prepare(QStringLiteral("SELECT * FROM invoices WHERE ")
            + DatabaseHelper::ownerFilter() + QStringLiteral(" ORDER BY date DESC"));
        invoices.bindAll({ userId });
        std::vector<std::pair<int, const char *>> read;
        for (int c = 0; c < invoices.columnCount(); ++c) {
            const QString name = invoices.columnName(c);
            for (const char *wanted : kColumns) {
                if (name == QLatin1String(wanted))
                    read.emplace_back(c, wanted);
            }
        }
        while (invoices.step()) {
            JsonMap row = JsonMap::object();
            for (const auto &[column, name] : read)
                row[name] = db::jsonValue(invoices.column(column));
            const Invoice invoice = Invoice::fromMap(row, {});
            const auto id = row.find("id");
            if (id != row.end() && id->is_string())
                byId.insert(invoice.id, list.invoices.size());
            list.append(invoice, {});
        }
    }

    // Every line of a listed invoice, read in stored order (a plain pass over the table, no
    // sort), then put together by invoice keeping that order.
    struct Line
    {
        std::size_t owner;
        int name;
        double quantity;
    };
    std::vector<Line> read;
    {
        const QMutexLocker lock(&db.lock());
        sqlite::Statement lines = db.prepare(
            QStringLiteral("SELECT invoice_id, item_name_snapshot, quantity FROM invoice_items ORDER BY rowid"));
        QByteArray lastId;
        bool lastText = false;
        std::optional<std::size_t> owner;
        while (lines.step()) {
            const Type idType = lines.columnType(0);
            if (idType != Type::Text && idType != Type::Blob)
                continue; // the holder matches a line by a textual invoice id only
            const QByteArrayView idBytes = idType == Type::Text ? lines.utf8(0) : QByteArrayView();
            const bool sameId = lastText && idType == Type::Text && idBytes.size() == lastId.size()
                && std::equal(idBytes.begin(), idBytes.end(), lastId.cbegin());
            if (!sameId) {
                const QString id = idType == Type::Text
                    ? lines.text(0)
                    : QString::fromStdString(db::jsonValue(lines.column(0)).get<std::string>());
                const auto found = byId.constFind(id);
                owner = found == byId.cend() ? std::nullopt : std::optional<std::size_t>(*found);
                lastText = idType == Type::Text;
                lastId = lastText ? idBytes.toByteArray() : QByteArray();
            }
            if (!owner)
                continue;
            const Type nameType = lines.columnType(1);
            const Type quantityType = lines.columnType(2);
            if (nameType == Type::Text && (quantityType == Type::Integer || quantityType == Type::Real)) {
                double quantity = quantityType == Type::Integer ? double(lines.integer(2)) : lines.real(2);
                if (!std::isfinite(quantity))
                    quantity = 0;
                read.push_back({ *owner, list.nameNumber(lines.text(1)), quantity });
                continue;
            }
            // Any other stored form is read as the sales holder reads a line in brief.
            JsonMap line = JsonMap::object();
            line["item_name_snapshot"] = db::jsonValue(lines.column(1));
            line["quantity"] = db::jsonValue(lines.column(2));
            read.push_back({ *owner, list.nameNumber(readString(line, "item_name_snapshot", QStringLiteral("Item"))),
                readDouble(line, "quantity") });
        }
    }
    // Each invoice's lines stand together, in stored order.
    for (const Line &line : read)
        ++list.invoices[line.owner].lineCount;
    std::size_t next = 0;
    for (invoice_desk::DeskInvoice &invoice : list.invoices) {
        invoice.firstLine = next;
        next += std::size_t(invoice.lineCount);
    }
    list.lineNames.resize(read.size());
    list.lineQuantities.resize(read.size());
    std::vector<std::size_t> placed(list.invoices.size(), 0);
    for (const Line &line : read) {
        const std::size_t at = list.invoices[line.owner].firstLine + placed[line.owner]++;
        list.lineNames[at] = line.name;
        list.lineQuantities[at] = line.quantity;
    }
    return list;
}

invoice_desk::DeskList readDeskList()
{
    const std::shared_ptr<sqlite::Database> db = DatabaseHelper::instance().database();
    return readDeskList(*db, DatabaseHelper::_currentUserId());
}

} // namespace tarvello
