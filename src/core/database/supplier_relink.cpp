// Moving an item's latest purchase bill to another supplier.
#include "core/database/supplier_relink.h"

#include "core/database/books_support.h"
#include "core/database/catalogue_book.h"
#include "core/database/database_errors.h"
#include "core/database/database_helper.h"
#include "core/database/database_postings.h"
#include "core/database/database_rows.h"
#include "core/database/purchases_book.h"
#include "core/database/stock_book.h"

#include <nlohmann/json.hpp>

namespace tarvello {

// Reassigns an item's newest purchase to another supplier, finding or creating the contact and
// rewriting the supplier on the purchase and its payments. An item edit runs this inside one outer
// transaction together with the product update and an optional stock adjustment. When the item has
// no purchase to move, a supplier link is posted through PurchasesBook instead. Table names
// reported during the edit are gathered and signalled once, after the outer commit.
bool moveLatestPurchaseToSupplier(const QString &productId, const SupplierTarget &target)
{
    std::shared_ptr<sqlite::Database> connection = DatabaseHelper::instance().database();
    return moveLatestPurchaseToSupplier(books::helperContext(*connection), productId, target);
}

void relinkSupplier(const books::BooksContext &context, const QString &productId, const SupplierRelink &relink)
{
    // False means this account has no purchase holding the product; the bill date, number, payment
    // and cost fields of `relink` are used only then.
    if (moveLatestPurchaseToSupplier(context, productId, relink.target))
        return;
    books::PurchasesBook(context).linkProductToSupplier(relink.billDate, relink.billNumber, relink.paymentMethod,
        productId, relink.target.gstin, relink.amountPaid, relink.unitCost, relink.quantity, relink.target.name,
        relink.target.phone);
}

void saveItemEdit(const JsonMap &product, const std::optional<double> &stockChange, const QString &note,
    const std::optional<SupplierRelink> &supplier)
{
    std::shared_ptr<sqlite::Database> connection = DatabaseHelper::instance().database();
    sqlite::Database &db = *connection;
    // The books write inside the one transaction; their own signals wait for its commit.
    QStringList touched;
    books::BooksContext quiet = books::helperContext(db);
    // Replaces the signal in this context only. The lambda holds `touched` by reference, so
    // `quiet` must not outlive it; a table reported by two steps is kept once.
    quiet.notifyMutation = [&touched](const QStringList &tables) {
        for (const QString &table : tables)
            if (!touched.contains(table))
                touched.append(table);
    };
    {
        // Everything up to scope.commit() stands or falls together: a throw from the adjustment
        // also drops the supplier move, though that step has already committed its own inner
        // Transaction.
        books::WriteScope scope(db);
        const QString productId = readString(product, "id");
        if (supplier)
            relinkSupplier(quiet, productId, *supplier);
        books::CatalogueBook(quiet).updateProduct(product);
        // A missing or zero change posts no adjustment, so a plain edit adds no empty stock
        // movement.
        if (stockChange && *stockChange != 0) {
            if (!db::productRow(db, productId))
                throw DatabaseException(QStringLiteral("The product was not found."));
            books::StockBook(quiet).insertStockAdjustment(productId, note, *stockChange);
        }
        scope.commit();
    }
    // A fresh context is needed here because the one in `quiet` only collects names.
    const books::BooksContext books = books::helperContext(db);
    if (!touched.isEmpty() && books.notifyMutation)
        books.notifyMutation(touched);
}

bool moveLatestPurchaseToSupplier(
    const books::BooksContext &context, const QString &productId, const SupplierTarget &target)
{
    sqlite::Database &db = context.database();
    const QString owner = context.userId();
    const QString now = db::nowText();
    const QString name = target.name.trimmed();
    {
        // Purchases without a user_id count as 'local_default_user' in this lookup. Leaving early
        // with false happens before any write.
        sqlite::Transaction transaction(db);
        // The same latest purchase the supplier section shows for the item.
        const auto latest = db::selectOne(db,
            QStringLiteral("SELECT p.id AS purchase_id FROM purchase_items pi JOIN purchases p ON p.id = "
                           "pi.purchase_id WHERE pi.product_id = ? AND COALESCE(p.user_id, 'local_default_user') = ? "
                           "ORDER BY p.date DESC LIMIT 1"),
            { productId, owner });
        if (!latest)
            return false;
        const QString purchaseId = db::optText(*latest, "purchase_id").value_or(QString());

        std::optional<JsonMap> party;
        if (target.id)
            party = db::selectOne(db, QStringLiteral("SELECT * FROM contacts WHERE id = ?"), { *target.id });
        // Reached without an id or when the id finds no row. `name` is already trimmed, so only
        // the stored side needs TRIM: " Abc " typed matches "ABC " stored.
        if (!party)
            party = db::selectOne(db,
                QStringLiteral("SELECT * FROM contacts WHERE LOWER(TRIM(name)) = LOWER(?) AND "
                               "(user_id = ? OR user_id = 'local_default_user') LIMIT 1"),
                { name, owner });
        QString supplierId;
        QString supplierName = name;
        if (party) {
            supplierId = db::optText(*party, "id").value_or(QString());
            // The stored spelling wins over the typed one, so the purchase carries the contact's
            // own name.
            supplierName = db::optText(*party, "name").value_or(name);
            // Only blank contact details are filled: a stored phone stays even if `target` brings
            // another, while an empty gstin takes the new one.
            JsonMap fill = JsonMap::object();
            if (target.phone && !target.phone->trimmed().isEmpty()
                && db::optText(*party, "phone").value_or(QString()).trimmed().isEmpty())
                fill["phone"] = target.phone->trimmed().toStdString();
            if (target.gstin && !target.gstin->trimmed().isEmpty()
                && db::optText(*party, "gstin").value_or(QString()).trimmed().isEmpty())
                fill["gstin"] = target.gstin->trimmed().toStdString();
            // With nothing to fill, the contact and its updated_at stay untouched.
            if (!fill.empty()) {
                fill["updated_at"] = now.toStdString();
                db::updateRow(db, QStringLiteral("contacts"), fill, QStringLiteral("id"), supplierId);
            }
        } else {
            supplierId = db::newId();
            // Blank text is stored as NULL rather than as an empty string.
            auto orNull = [](const std::optional<QString> &text) {
                return text && !text->trimmed().isEmpty() ? QVariant(text->trimmed()) : QVariant();
            };
            db.execute(QStringLiteral("INSERT INTO contacts (id, user_id, name, phone, gstin, type, created_at, "
                                      "updated_at) VALUES (?, ?, ?, ?, ?, 'vendor', ?, ?)"),
                { supplierId, owner, name, orNull(target.phone), orNull(target.gstin), now, now });
        }
        db.execute(QStringLiteral("UPDATE purchases SET supplier_id = ?, supplier_name = ? WHERE id = ?"),
            { supplierId, supplierName, purchaseId });
        // Payments carry their own copy of the supplier id and name, so they must change in the
        // same transaction as the purchase.
        db.execute(
            QStringLiteral("UPDATE purchase_payments SET supplier_id = ?, supplier_name = ? WHERE purchase_id = ?"),
            { supplierId, supplierName, purchaseId });
        transaction.commit();
    }
    // Under saveItemEdit this only adds to the collected tables, as the outer transaction is still
    // open.
    context.notify({ tables::kContacts, tables::kPurchases, tables::kPurchasePayments });
    return true;
}

std::vector<JsonMap> getSupplierParties()
{
    std::shared_ptr<sqlite::Database> connection = DatabaseHelper::instance().database();
    const books::BooksContext context = books::helperContext(*connection);
    // A NULL type becomes '' and is left out, while " Vendor " still matches after trimming and
    // lowercasing.
    return db::selectMaps(context.database(),
        QStringLiteral("SELECT * FROM contacts WHERE ") + books::ownerFilter()
            + QStringLiteral(" AND LOWER(TRIM(COALESCE(type, ''))) IN ('vendor', 'supplier') ORDER BY name ASC"),
        { context.userId() });
}

} // namespace tarvello
