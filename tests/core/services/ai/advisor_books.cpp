// A small business database in memory for the advisor and answer tests.
#include "advisor_books.h"

#include "core/database/database_helper.h"

namespace tarvello::test {

// Opens a new in-memory SQLite database, prepares its tables, then lets tests fill it one row at a
// time. The constructor creates the tables that every insert relies on. Each add() binds the
// fields of one seed struct to a single INSERT by position, so the column list and the value list
// must be changed together. Lines and expenses bring no id, so both draw one from the shared
// counter _next.
AdvisorBooks::AdvisorBooks()
{
    // A factory that is already installed is kept, so one process can build several of these.
    if (!sqlite::DatabaseFactory::isInstalled())
        sqlite::DatabaseFactory::installNative();
    _db = sqlite::DatabaseFactory::open(QStringLiteral(":memory:"));
    // The schema every open ensures, as a new file gets it.
    DatabaseHelper::_ensureTablesExist(*_db);
    DatabaseHelper::_runOpenSteps(*_db);
}

void AdvisorBooks::add(const SeedInvoice &invoice)
{
    // Amounts and status are stored as given, not worked out from each other: a seed with only a
    // total of 500 is stored as "paid" with a paid amount of 0. A null number with id "7" becomes
    // "INV-7".
    _db->execute(QStringLiteral("INSERT INTO invoices (id, user_id, invoice_number, date, contact_id, customer_name, "
                                "subtotal, tax_amount, total_amount, paid_amount, remaining_amount, status, "
                                "payment_method, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
        { invoice.id, invoice.userId,
            invoice.number.isNull() ? QVariant(QStringLiteral("INV-") + invoice.id) : invoice.number, invoice.date,
            invoice.contactId, invoice.customerName, invoice.subtotal, invoice.tax, invoice.total, invoice.paid,
            invoice.remaining, invoice.status, invoice.paymentMethod, invoice.date });
}

void AdvisorBooks::add(const SeedLine &line)
{
    // The tax rate is a percentage and the total includes it: 2 at 100.0 with 18 gives 236.
    const double total = line.quantity * line.unitPrice * (1.0 + line.taxRate / 100.0);
    // The quantity is bound twice, for quantity and for stock_quantity.
    _db->execute(QStringLiteral("INSERT INTO invoice_items (id, invoice_id, product_id, item_name_snapshot, quantity, "
                                "stock_quantity, unit_price, tax_rate, total, purchase_price_snapshot) VALUES (?, ?, "
                                "?, ?, ?, ?, ?, ?, ?, ?)"),
        { QStringLiteral("line-%1").arg(++_next), line.invoiceId, line.productId, line.name, line.quantity,
            line.quantity, line.unitPrice, line.taxRate, total, line.cost });
}

void AdvisorBooks::add(const SeedProduct &product)
{
    // created_at is a fixed time, so the rows do not depend on the day the tests run.
    _db->execute(QStringLiteral("INSERT INTO products (id, user_id, name, category, current_stock, hsn_code, "
                                "purchase_price, selling_price, is_active, created_at) "
                                "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, '2026-01-01T00:00:00.000')"),
        { product.id, product.userId, product.name, product.category, product.stock, product.hsn, product.purchasePrice,
            product.sellingPrice, product.active });
}

void AdvisorBooks::add(const SeedContact &contact)
{
    // The opening amount and its type go into separate columns, and the amount's sign is not
    // adjusted to the type.
    _db->execute(QStringLiteral("INSERT INTO contacts (id, user_id, name, type, phone, opening_reridar, "
                                "opening_reridar_type, credit_limit, created_at) "
                                "VALUES (?, ?, ?, ?, ?, ?, ?, ?, '2026-01-01T00:00:00.000')"),
        { contact.id, contact.userId, contact.name, contact.type, contact.phone, contact.opening, contact.openingType,
            contact.creditLimit });
}

void AdvisorBooks::addExpense(
    double amount, const QString &date, const QVariant &method, const QVariant &status, const QVariant &category)
{
    // Because the counter is shared, an expense added after one line gets "exp-2". A method,
    // status or category left out is stored as NULL.
    _db->execute(QStringLiteral("INSERT INTO expenses (id, amount, date, payment_method, status, category_id, "
                                "created_at) VALUES (?, ?, ?, ?, ?, ?, ?)"),
        { QStringLiteral("exp-%1").arg(++_next), amount, date, method, status, category, date });
}

} // namespace tarvello::test
