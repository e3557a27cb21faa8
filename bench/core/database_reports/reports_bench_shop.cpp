// The reports bench database.
#include "reports_bench_shop.h"

#include "core/database/database_helper.h"
#include "core/utils/date_text.h"

#include <QtCore/QDateTime>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QRandomGenerator>

#include <vector>

namespace tarvello::bench {

namespace {

// Start and length of the generated period. 2024 is a leap year, so three times 365 days end on 14
// December 2026 at 09:00. The dates in the reports benchmark depend on this, so move them
// together.
const QDateTime kStart(QDate(2023, 12, 15), QTime(9, 0));
constexpr qint64 kSpanSeconds = 3LL * 365 * 24 * 3600;

} // namespace

// Fills empty tables with a shop whose rows agree with each other: lines point to existing
// products and carry their cost and tax rate, invoice totals are the sums of their lines, and
// payments match the paid amounts. The tables must exist and hold no rows yet, since the ids are
// fixed.
void generateReportsShop(sqlite::Database &db)
{
    // The fixed seed gives the same shop on every machine. The values depend on the order of the
    // draws, so adding or removing one changes everything generated after it.
    QRandomGenerator random(20261215);
    const auto when = [&](qint64 seconds) { return isoDateTimeText(kStart.addSecs(seconds)); };
    // Dealt out in turn by invoice number, so three in seven invoices are paid and each other
    // status gets one in seven. Invoice 3 is partially paid, and invoice 7 starts again with paid.
    const QStringList statuses { QStringLiteral("paid"), QStringLiteral("paid"), QStringLiteral("paid"),
        QStringLiteral("partially_paid"), QStringLiteral("pending"), QStringLiteral("cancelled"),
        QStringLiteral("draft") };
    // A product's rate is rates[i % 5]. The invoice lines work it out again from the product
    // number, so both places must use the same rule.
    const double rates[] = { 0, 5, 12, 18, 28 };
    // Remembers each product's cost, so the invoice lines can store it without reading the
    // products back.
    std::vector<double> costs(kProducts);
    db.exec(QStringLiteral("BEGIN"));
    {
        // The prepared statements live in this inner block, so they are gone before the COMMIT
        // after it.
        auto product = db.prepare(QStringLiteral(
            "INSERT INTO products (id, name, unit, secondary_unit, conversion_rate, purchase_price, selling_price, "
            "current_stock, tax_rate, batch_number, expiry_date, category, tags, created_at) "
            "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
        auto batch = db.prepare(QStringLiteral(
            "INSERT INTO product_batches (id, product_id, batch_number, quantity, initial_quantity, purchase_price, "
            "expiry_date, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"));
        for (int i = 0; i < kProducts; ++i) {
            // Every tenth product is sold by the strip of ten tablets, which gives the reports
            // quantities in a second unit to convert.
            const bool strip = i % 10 == 0;
            const double cost = 5 + random.bounded(500);
            costs[size_t(i)] = cost;
            // Only every third product has an expiry date, between 0 and 899 days after 1 January
            // 2026. The others draw no random number here.
            const QString expiry = i % 3 ? QString() : isoDateText(QDate(2026, 1, 1).addDays(random.bounded(900)));
            product.bindAll({ QStringLiteral("p%1").arg(i), QStringLiteral("Item %1").arg(i),
                strip ? QStringLiteral("strip") : QStringLiteral("pcs"),
                strip ? QVariant(QStringLiteral("tablet")) : QVariant(), strip ? 10.0 : 1.0, cost, cost * 1.3,
                double(random.bounded(200)), rates[i % 5], QStringLiteral("B%1").arg(i),
                expiry.isEmpty() ? QVariant() : QVariant(expiry), QStringLiteral("Cat %1").arg(i % 40),
                i % 50 ? QVariant() : QVariant(QStringLiteral("returned_to_supplier")), when(0) });
            product.step();
            product.reset();
            // Every even product also gets a batch row with the batch number, cost and expiry of
            // the product itself.
            if (i % 2 == 0) {
                batch.bindAll(
                    { QStringLiteral("b%1").arg(i), QStringLiteral("p%1").arg(i), QStringLiteral("B%1").arg(i), 50.0,
                        50.0, cost, expiry.isEmpty() ? QVariant() : QVariant(expiry), when(i) });
                batch.step();
                batch.reset();
            }
        }
        auto contact = db.prepare(QStringLiteral(
            "INSERT INTO contacts (id, name, type, phone, opening_reridar, opening_reridar_type, created_at) "
            "VALUES (?, ?, ?, ?, ?, ?, ?)"));
        for (int i = 0; i < kContacts; ++i) {
            // Names repeat after 9,000, so contact 9000 is "Party 0" just like contact 0, and a
            // report that groups by name alone would merge them. Contacts whose number divides by
            // ten are vendors; the purchases below count on that.
            contact.bindAll({ QStringLiteral("c%1").arg(i), QStringLiteral("Party %1").arg(i % 9000),
                i % 10 ? QStringLiteral("customer") : QStringLiteral("vendor"),
                QStringLiteral("98%1").arg(i, 8, 10, QLatin1Char('0')), double(random.bounded(1000)),
                i % 3 ? QStringLiteral("dr") : QStringLiteral("cr"), when(i) });
            contact.step();
            contact.reset();
        }
        auto invoice = db.prepare(QStringLiteral(
            "INSERT INTO invoices (id, invoice_number, date, contact_id, customer_name, subtotal, "
            "subtotal_basis_version, "
            "tax_amount, total_amount, paid_amount, remaining_amount, status, place_of_supply_state_code, created_at) "
            "VALUES (?, ?, ?, ?, ?, ?, 2, ?, ?, ?, ?, ?, ?, ?)"));
        auto line = db.prepare(QStringLiteral(
            "INSERT INTO invoice_items (id, invoice_id, product_id, quantity, unit, stock_quantity, unit_price, "
            "purchase_price_snapshot, tax_rate, tax_amount, taxable_amount, total) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, "
            "?, ?, ?)"));
        auto payment = db.prepare(QStringLiteral("INSERT INTO invoice_payments (id, invoice_id, contact_id, amount, "
                                                 "date, created_at) VALUES (?, ?, ?, ?, ?, ?)"));
        const int invoices = benchInvoices();
        for (int i = 0; i < invoices; ++i) {
            // Spreads the invoices evenly over the period, about 946 seconds apart at 100,000
            // invoices. The product is taken in 64 bits because 99,999 times 94,608,000 is far
            // beyond an int.
            const qint64 at = qint64(i) * kSpanSeconds / invoices;
            const QString id = QStringLiteral("i%1").arg(i);
            const QString status = statuses[i % statuses.size()];
            // Totals are kept in whole paise, so an invoice matches the sum of its lines without
            // rounding drift.
            qint64 taxablePaise = 0;
            qint64 taxPaise = 0;
            for (int l = 0; l < kLinesPerInvoice; ++l) {
                const int p = int(random.bounded(kProducts));
                const double qty = 1 + random.bounded(5);
                const double price = 10 + random.bounded(900);
                const double rate = rates[p % 5];
                // Quantity, price and rate are whole numbers, so the casts cut nothing off. Two
                // pieces at 99 with 12 percent give 19,800 paise taxable, 2,376 paise tax and a
                // line total of 221.76.
                const qint64 taxable = qint64(qty * price * 100);
                const qint64 tax = qint64(taxable * rate / 100);
                taxablePaise += taxable;
                taxPaise += tax;
                // Tablet lines take a tenth of their quantity from stock, which is counted in
                // strips: 3 tablets are 0.3 of a strip.
                line.bindAll({ QStringLiteral("l%1_%2").arg(i).arg(l), id, QStringLiteral("p%1").arg(p), qty,
                    p % 10 == 0 ? QStringLiteral("tablet") : QStringLiteral("pcs"), p % 10 == 0 ? qty / 10 : qty, price,
                    // The sale posting stores the product's cost; now and then it had another.
                    l == 0 && i % 50 == 0 ? costs[size_t(p)] * 1.1 : costs[size_t(p)], rate, tax / 100.0,
                    taxable / 100.0, (taxable + tax) / 100.0 });
                line.step();
                line.reset();
            }
            // The invoice row is written after its lines, because its totals are known only now. A
            // paid invoice is paid in full, a partially paid one by half, and the rest not at all,
            // so those get no payment row below.
            const double total = (taxablePaise + taxPaise) / 100.0;
            const double paid = status == QLatin1String("paid") ? total
                : status == QLatin1String("partially_paid")     ? total / 2
                                                                : 0;
            const QString contactId = QStringLiteral("c%1").arg(i % kContacts);
            // The state code and the status both repeat every seven invoices, so every invoice
            // with code 27 is also a paid one. Changing the number of statuses would break that
            // link.
            invoice.bindAll({ id, QStringLiteral("INV-%1").arg(i), when(at), contactId,
                QStringLiteral("Party %1").arg(i % 9000), taxablePaise / 100.0, taxPaise / 100.0, total, paid,
                total - paid, status, i % 7 ? QStringLiteral("21") : QStringLiteral("27"), when(at) });
            invoice.step();
            invoice.reset();
            if (paid > 0) {
                payment.bindAll({ QStringLiteral("pay%1").arg(i), id, contactId, paid, when(at), when(at) });
                payment.step();
                payment.reset();
            }
        }
        auto purchase = db.prepare(QStringLiteral(
            "INSERT INTO purchases (id, supplier_id, supplier_name, date, total_amount, paid_amount, remaining_amount, "
            "status, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"));
        for (int i = 0; i < kPurchases; ++i) {
            const qint64 at = qint64(i) * kSpanSeconds / kPurchases;
            const double total = 1000 + random.bounded(50000);
            // Every third purchase is paid by a quarter. The total is at least 1,000, so that
            // quarter is always below it and the status becomes partially_paid.
            const double paid = i % 3 ? total : total / 4;
            // The supplier numbers are multiples of ten from 0 to 9990, which are exactly the
            // contacts created as vendors.
            purchase.bindAll({ QStringLiteral("bill%1").arg(i), QStringLiteral("c%1").arg((i % 1000) * 10),
                i % 5 ? QVariant(QString()) : QVariant(QStringLiteral("Supplier")), when(at), total, paid, total - paid,
                paid >= total ? QStringLiteral("paid") : QStringLiteral("partially_paid"), when(at) });
            purchase.step();
            purchase.reset();
        }
        db.exec(QStringLiteral("INSERT INTO expense_categories (id, name) VALUES ('rent', 'Rent'), ('power', 'Power'), "
                               "('wages', 'Wages')"));
        auto expense = db.prepare(QStringLiteral("INSERT INTO expenses (id, description, amount, category_id, date, "
                                                 "status, created_at) VALUES (?, ?, ?, ?, ?, ?, ?)"));
        const QStringList categories { QStringLiteral("rent"), QStringLiteral("power"), QStringLiteral("wages"),
            QString() };
        for (int i = 0; i < kExpenses; ++i) {
            const qint64 at = qint64(i) * kSpanSeconds / kExpenses;
            // Every fourth expense has no category, and the other ids match the three rows
            // inserted above. Every twentieth is rejected; 20 is a multiple of 4, so the rejected
            // ones all fall under rent.
            expense.bindAll(
                { QStringLiteral("e%1").arg(i), QStringLiteral("Expense %1").arg(i), double(100 + random.bounded(5000)),
                    categories[i % 4].isEmpty() ? QVariant() : QVariant(categories[i % 4]), when(at),
                    i % 20 ? QVariant() : QVariant(QStringLiteral("rejected")), when(at) });
            expense.step();
            expense.reset();
        }
    }
    db.exec(QStringLiteral("COMMIT"));
    // Gathers the table statistics SQLite's planner uses to choose indexes. It runs after the rows
    // are in, and the result is stored in the file, so later runs plan with it too.
    db.exec(QStringLiteral("ANALYZE"));
}

// Falls back to kInvoices when the variable is unset, not a number, zero or negative. It counts
// only while the shop is generated: a database file that already exists keeps the number of
// invoices it was made with.
int benchInvoices()
{
    bool ok = false;
    const int count = qEnvironmentVariableIntValue("TARVELLO_BENCH_INVOICES", &ok);
    return ok && count > 0 ? count : kInvoices;
}

// An unset variable and an empty one both lead to the file in the temp folder. Any other value is
// taken as the full path, in the system's local encoding.
QString benchDatabasePath(const char *overrideVariable, const QString &fileName)
{
    const QByteArray overridden = qgetenv(overrideVariable);
    return overridden.isEmpty() ? QDir::temp().filePath(fileName) : QString::fromLocal8Bit(overridden);
}

// Opens the database once per process and shares it between all benchmarks. The tables and open
// steps come before the rows, because the generator inserts into tables that must already be
// there.
ReportsShop &reportsShop()
{
    static ReportsShop shop = [] {
        if (!sqlite::DatabaseFactory::isInstalled())
            sqlite::DatabaseFactory::installNative();
        const QString path = benchDatabasePath("TARVELLO_BENCH_DB", QStringLiteral("tarvello_reports_bench.db"));
        // Checked before opening, since opening creates the file. Any file found at the path
        // counts as already filled, so after a change to the generator the old file has to be
        // deleted for the change to show.
        const bool fresh = !QFile::exists(path);
        ReportsShop opened;
        opened.db = sqlite::DatabaseFactory::open(path);
        opened.db->exec(QStringLiteral("PRAGMA journal_mode=WAL"));
        DatabaseHelper::_ensureTablesExist(*opened.db);
        DatabaseHelper::_runOpenSteps(*opened.db);
        if (fresh)
            generateReportsShop(*opened.db);
        // The context refers to the database behind the pointer, which stays where it is when the
        // struct is returned.
        opened.context = books::helperContext(*opened.db);
        // No screen listens for changes here, so the callback does nothing.
        opened.context.notifyMutation = [](const QStringList &) {};
        return opened;
    }();
    return shop;
}

} // namespace tarvello::bench
