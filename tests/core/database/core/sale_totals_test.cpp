// The sale totals that triggers keep: after any sequence of writes to bills and lines they
// hold what grouping the lines themselves gives, a file from before them gets them built,
// and a bulk writer that pauses them leaves them right.
#include "database_test_support.h"

#include "core/database/sale_totals.h"
#include "support/sale_totals_checks.h"

#include <QtCore/QStringList>

#include <random>

namespace tarvello::test {
namespace {

const QString kFromLines = saleTotalsFromLinesQuery();
const QString kKept = keptSaleTotalsQuery();

const QString kBillsFromInvoices = saleBillTotalsFromBillsQuery();
const QString kKeptBills = keptSaleBillTotalsQuery();

// Every value is a sum of halves and quarters, so both sides add up exactly.
QString rowsOf(sqlite::Database &db, const QString &sql)
{
    return saleTotalsRows(db, sql);
}
QString keptBills(sqlite::Database &db)
{
    return saleBillTotalsRows(db, kKeptBills);
}
QString billsGrouped(sqlite::Database &db)
{
    return saleBillTotalsRows(db, kBillsFromInvoices);
}

// The bills that lines name and that are not there, as kept and as the lines say.
QString waited(sqlite::Database &db)
{
    QStringList ids;
    for (const sqlite::Row &row : db.select(QStringLiteral("SELECT invoice_id FROM sale_totals_waiting ORDER BY 1")))
        ids.append(row.value(0).toString());
    return ids.join(QLatin1Char(','));
}
QString unknownBills(sqlite::Database &db)
{
    QStringList ids;
    for (const sqlite::Row &row : db.select(QStringLiteral("SELECT DISTINCT invoice_id FROM invoice_items WHERE "
                                                           "invoice_id NOT IN (SELECT id FROM invoices) ORDER BY 1")))
        ids.append(row.value(0).toString());
    return ids.join(QLatin1Char(','));
}

// The per-product and the bill totals' triggers.
int triggerCount(sqlite::Database &db)
{
    return db
        .scalar(QStringLiteral("SELECT COUNT(*) FROM sqlite_temp_master WHERE type = 'trigger' AND name LIKE "
                               "'sale_totals_%'"))
        .toInt();
}
constexpr int kTriggers = 9;

// Random writes of every kind the books make, and some they never make, over a few bills
// and lines.
class RandomWriter
{
public:
    RandomWriter(sqlite::Database &db, unsigned seed)
        : _db(db)
        , _random(seed)
    { }

    void step()
    {
        switch (pick(20)) {
        case 0:
            writeBill(QStringLiteral("INSERT OR IGNORE"), bill());
            break;
        case 1:
            writeBill(QStringLiteral("INSERT OR REPLACE"), bill());
            break;
        case 2:
        case 3:
            _db.execute(QStringLiteral("UPDATE invoices SET status = ? WHERE id = ?"), { status(), bill() });
            break;
        case 4:
            _db.execute(QStringLiteral("UPDATE invoices SET user_id = ? WHERE id = ?"), { owner(), bill() });
            break;
        case 5:
            _db.execute(QStringLiteral("UPDATE OR IGNORE invoices SET id = ? WHERE id = ?"), { bill(), bill() });
            break;
        case 6:
            // Money and notes only: nothing moves.
            _db.execute(
                QStringLiteral("UPDATE invoices SET remaining_amount = 5, notes = 'n' WHERE id = ?"), { bill() });
            break;
        case 7:
            _db.execute(QStringLiteral("DELETE FROM invoices WHERE id = ?"), { bill() });
            break;
        case 8: {
            // As the books delete a bill: its lines first.
            const QString id = bill();
            _db.execute(QStringLiteral("DELETE FROM invoice_items WHERE invoice_id = ?"), { id });
            _db.execute(QStringLiteral("DELETE FROM invoices WHERE id = ?"), { id });
            break;
        }
        case 9:
        case 10:
            writeLine(QStringLiteral("INSERT OR IGNORE"), line());
            break;
        case 11:
            writeLine(QStringLiteral("INSERT OR REPLACE"), line());
            break;
        case 12:
            _db.execute(QStringLiteral("UPDATE invoice_items SET quantity = ?, unit_price = ?, total = ? WHERE id = ?"),
                { quantity(), price(), price(), line() });
            break;
        case 13:
            _db.execute(QStringLiteral("UPDATE invoice_items SET invoice_id = ?, product_id = ?, item_name_snapshot = "
                                       "? WHERE id = ?"),
                { bill(), product(), name(), line() });
            break;
        case 14:
            _db.execute(QStringLiteral("DELETE FROM invoice_items WHERE id = ?"), { line() });
            break;
        case 15:
            // Many bills at once, as a status sweep would.
            _db.execute(QStringLiteral("UPDATE invoices SET status = ? WHERE LOWER(status) = LOWER(?)"),
                { status(), status() });
            break;
        case 16: {
            // Writes that are rolled back leave no trace.
            sqlite::Transaction undone(_db);
            writeLine(QStringLiteral("INSERT OR REPLACE"), line());
            _db.execute(QStringLiteral("UPDATE invoices SET status = ? WHERE id = ?"), { status(), bill() });
            _db.execute(QStringLiteral("DELETE FROM invoices WHERE id = ?"), { bill() });
            break;
        }
        case 17:
            _db.execute(QStringLiteral("UPDATE invoice_items SET unit = ?, purchase_price_snapshot = ?, "
                                       "discount_amount = ?, stock_quantity = ? WHERE id = ?"),
                { unit(), cost(), cost(), stockQuantity(), line() });
            break;
        case 18:
            _db.execute(QStringLiteral("UPDATE invoices SET contact_id = ?, customer_name = ?, payment_method = ? "
                                       "WHERE id = ?"),
                { party(), name(), method(), bill() });
            break;
        case 19:
            // A part payment or an edit of the bill's total.
            _db.execute(QStringLiteral("UPDATE invoices SET total_amount = ?, paid_amount = ? WHERE id = ?"),
                { amount(), price(), bill() });
            break;
        }
    }

private:
    int pick(int count) { return std::uniform_int_distribution<int>(0, count - 1)(_random); }
    template<typename T, std::size_t N> T any(const T (&values)[N]) { return values[pick(int(N))]; }

    QString bill() { return QStringLiteral("b%1").arg(pick(6)); }
    QString line() { return QStringLiteral("l%1").arg(pick(14)); }
    QVariant owner()
    {
        const char *const owners[] = { nullptr, "local_default_user", "u1", "u2" };
        const char *chosen = any(owners);
        return chosen ? QVariant(QString::fromLatin1(chosen)) : QVariant();
    }
    QString status()
    {
        const char *const statuses[] = { "paid", "PAID", "pending", "partially_paid", "overdue", "unpaid", "cancelled",
            "Cancelled", "draft", "DRAFT" };
        return QString::fromLatin1(any(statuses));
    }
    QString product()
    {
        const char *const products[] = { "p0", "p1", "p2", "gone" };
        return QString::fromLatin1(any(products));
    }
    QVariant name()
    {
        const char *const names[] = { nullptr, "", "Tea", "tea" };
        const char *chosen = any(names);
        return chosen ? QVariant(QString::fromLatin1(chosen)) : QVariant();
    }
    QVariant unit()
    {
        const char *const units[] = { nullptr, "", "pcs", "Strip" };
        const char *chosen = any(units);
        return chosen ? QVariant(QString::fromLatin1(chosen)) : QVariant();
    }
    QVariant cost()
    {
        const double costs[] = { 0, 4.5, 8 };
        return pick(4) == 0 ? QVariant() : QVariant(any(costs));
    }
    QVariant party()
    {
        const char *const parties[] = { nullptr, "", "c1", "c2" };
        const char *chosen = any(parties);
        return chosen ? QVariant(QString::fromLatin1(chosen)) : QVariant();
    }
    QVariant method()
    {
        const char *const methods[] = { nullptr, "", "Cash", "UPI" };
        const char *chosen = any(methods);
        return chosen ? QVariant(QString::fromLatin1(chosen)) : QVariant();
    }
    QVariant amount()
    {
        const double amounts[] = { 0, 100, 250.5, -20 };
        return pick(5) == 0 ? QVariant() : QVariant(any(amounts));
    }
    QVariant stockQuantity() { return pick(2) == 0 ? QVariant() : QVariant(quantity() * 10); }
    double quantity()
    {
        const double quantities[] = { 0.5, 1, 2, 3.25, -1 };
        return any(quantities);
    }
    double price()
    {
        const double prices[] = { 0, 10, 12.5, 99.75 };
        return any(prices);
    }

    void writeBill(const QString &verb, const QString &id)
    {
        _db.execute(verb
                + QStringLiteral(" INTO invoices (id, invoice_number, date, status, user_id, total_amount, contact_id, "
                                 "customer_name, payment_method, created_at) VALUES (?, 'N', '2026-03-01', ?, ?, ?, ?, "
                                 "?, ?, '2026-03-01')"),
            { id, status(), owner(), amount(), party(), name(), method() });
    }
    void writeLine(const QString &verb, const QString &id)
    {
        // The bill may not be there yet: the line waits for it.
        _db.execute(verb
                + QStringLiteral(" INTO invoice_items (id, invoice_id, product_id, item_name_snapshot, quantity, "
                                 "unit_price, total, unit, purchase_price_snapshot, discount_amount, stock_quantity) "
                                 "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
            { id, bill(), product(), name(), quantity(), price(), price(), unit(), cost(), cost(), stockQuantity() });
    }

    sqlite::Database &_db;
    std::mt19937 _random;
};

class SaleTotalsTest : public DatabaseTest
{
protected:
    void expectKeptAsGrouped(const char *when)
    {
        EXPECT_EQ(rowsOf(*db(), kKept), rowsOf(*db(), kFromLines)) << when;
        EXPECT_EQ(keptBills(*db()), billsGrouped(*db())) << when;
    }
};

TEST_F(SaleTotalsTest, EveryKindOfWriteKeepsTheTotals)
{
    int stepsWithSales = 0;
    for (unsigned seed = 1; seed <= 6; ++seed) {
        SCOPED_TRACE(seed);
        db()->exec(QStringLiteral("DELETE FROM invoice_items; DELETE FROM invoices;"));
        RandomWriter writer(*db(), seed);
        for (int step = 0; step < 400; ++step) {
            writer.step();
            const QString kept = rowsOf(*db(), kKept);
            ASSERT_EQ(kept, rowsOf(*db(), kFromLines)) << "after step " << step;
            ASSERT_EQ(waited(*db()), unknownBills(*db())) << "after step " << step;
            ASSERT_EQ(keptBills(*db()), billsGrouped(*db())) << "after step " << step;
            stepsWithSales += kept.isEmpty() ? 0 : 1;
        }
    }
    EXPECT_GT(stepsWithSales, 1000); // the sequences mostly had sales to count
}

TEST_F(SaleTotalsTest, ALineOfAGoneProductOrAnUnknownBillIsKeptAsTheLinesSay)
{
    db()->exec(QStringLiteral("INSERT INTO invoice_items (id, invoice_id, product_id, item_name_snapshot, quantity, "
                              "unit_price, total) VALUES "
                              " ('x1', 'later', 'gone', 'Old Name', 2, 10, 20);"
                              "INSERT INTO invoices (id, invoice_number, date, status, user_id, created_at) VALUES "
                              " ('later', 'N', 'd', 'Paid', NULL, 'c');"));
    EXPECT_EQ(rowsOf(*db(), kKept), QStringLiteral("gone|local_default_user|Old Name|1|pcs|0|1|2|20|20|20|0|2"));
    expectKeptAsGrouped("the bill came after its line");
}

TEST_F(SaleTotalsTest, AFileFromBeforeTheTotalsGetsThemBuiltOnOpen)
{
    auto before = db();
    before->exec(QStringLiteral(
        "INSERT INTO invoices (id, invoice_number, date, status, user_id, created_at) VALUES "
        " ('a', 'N', 'd', 'paid', 'u1', 'c'), ('b', 'N', 'd', 'pending', NULL, 'c'), ('c', 'N', 'd', 'draft', NULL, "
        "'c');"
        "INSERT INTO invoice_items (id, invoice_id, product_id, item_name_snapshot, quantity, unit_price, total) "
        "VALUES "
        " ('1', 'a', 'p1', 'Tea', 2, 10, 20), ('2', 'b', 'p1', NULL, 1, 12.5, 12.5), ('3', 'c', 'p2', 'X', 1, 1, 1);"));
    pauseSaleTotals(*before);
    before->exec(QStringLiteral("DROP TABLE sale_totals; DROP TABLE sale_totals_bills"));
    before.reset();
    helper().closeAndReset();

    EXPECT_EQ(triggerCount(*db()), kTriggers);
    // The triggers belong to the connection: the file (and any copy of it) holds none.
    EXPECT_EQ(db()->scalar(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type = 'trigger'")).toInt(), 0);
    EXPECT_EQ(rowsOf(*db(), kKept),
        QStringLiteral("p1|local_default_user||0|pcs|0|1|1|12.5|12.5|12.5|0|1\np1|u1|Tea|1|pcs|0|1|2|20|20|20|0|2"));
    EXPECT_EQ(keptBills(*db()), QStringLiteral("local_default_user|NULL|NULL|NULL|1|0\nu1|NULL|NULL|NULL|1|0"));
    // And kept from then on.
    db()->execute(QStringLiteral("UPDATE invoices SET status = 'paid' WHERE id = 'c'"));
    expectKeptAsGrouped("after a write on the upgraded file");
    helper().closeAndReset();
    expectKeptAsGrouped("opening again builds nothing twice");
}

TEST_F(SaleTotalsTest, AFileWithOnlyTheProductTotalsGetsTheBillTotalsOnOpen)
{
    auto before = db();
    before->exec(QStringLiteral(
        "INSERT INTO invoices (id, invoice_number, date, status, user_id, contact_id, customer_name, payment_method, "
        "total_amount, created_at) VALUES ('a', 'N', 'd', 'paid', 'u1', 'c1', 'Asha', 'UPI', 120.5, 'c'), "
        "('b', 'N', 'd', 'partially_paid', NULL, NULL, '', NULL, 80, 'c'), "
        "('c', 'N', 'd', 'cancelled', NULL, NULL, '', NULL, 999, 'c');"));
    pauseSaleTotals(*before);
    before->exec(QStringLiteral("DROP TABLE sale_totals_bills"));
    before.reset();
    helper().closeAndReset();

    EXPECT_EQ(triggerCount(*db()), kTriggers);
    EXPECT_EQ(keptBills(*db()), QStringLiteral("local_default_user|NULL|''|NULL|1|80\nu1|'c1'|'Asha'|'UPI'|1|120.5"));
    db()->execute(QStringLiteral("UPDATE invoices SET status = 'paid' WHERE id = 'c'"));
    expectKeptAsGrouped("after a write on the upgraded file");
}

TEST_F(SaleTotalsTest, ABulkWriterThatPausesThemRebuildsThemBeforeItsCommit)
{
    RandomWriter writer(*db(), 7);
    for (int step = 0; step < 200; ++step)
        writer.step();
    {
        sqlite::Transaction transaction(*db());
        pauseSaleTotals(*db());
        EXPECT_EQ(triggerCount(*db()), 0);
        db()->exec(QStringLiteral("DELETE FROM invoices; DELETE FROM invoice_items;"));
        for (int bill = 0; bill < 50; ++bill) {
            db()->execute(QStringLiteral("INSERT INTO invoices (id, invoice_number, date, status, user_id, created_at) "
                                         "VALUES (?, 'N', 'd', ?, NULL, 'c')"),
                { QStringLiteral("r%1").arg(bill),
                    bill % 7 == 0 ? QStringLiteral("cancelled") : QStringLiteral("paid") });
            db()->execute(QStringLiteral("INSERT INTO invoice_items (id, invoice_id, product_id, quantity, unit_price, "
                                         "total) VALUES (?, ?, ?, 1.5, 4, 6)"),
                { QStringLiteral("rl%1").arg(bill), QStringLiteral("r%1").arg(bill),
                    QStringLiteral("p%1").arg(bill % 3) });
        }
        rebuildSaleTotals(*db());
        transaction.commit();
    }
    EXPECT_EQ(triggerCount(*db()), kTriggers);
    expectKeptAsGrouped("after the bulk write");
    writer.step();
    writer.step();
    expectKeptAsGrouped("after writes that follow it");
}

TEST_F(SaleTotalsTest, ABulkWriterThatFailsLeavesTheTriggersAsTheyWere)
{
    RandomWriter writer(*db(), 8);
    for (int step = 0; step < 100; ++step)
        writer.step();
    {
        sqlite::Transaction transaction(*db());
        pauseSaleTotals(*db());
        db()->exec(QStringLiteral("DELETE FROM invoices"));
        // No commit: the writer failed.
    }
    EXPECT_EQ(triggerCount(*db()), kTriggers);
    for (int step = 0; step < 100; ++step)
        writer.step();
    expectKeptAsGrouped("after the rolled-back writer");
}

} // namespace
} // namespace tarvello::test
