// The sale totals that triggers keep: after any sequence of writes to bills and lines they
// hold what grouping the lines themselves gives, a file from before them gets them built,
// and a bulk writer that pauses them leaves them right.
#include "database_test_support.h"

#include "core/database/sale_totals.h"
#include "core/database/sale_totals_days.h"
#include "core/database/sale_totals_months.h"
#include "core/database/sale_totals_states.h"
#include "support/sale_totals_checks.h"

#include <QtCore/QDir>
#include <QtCore/QStringList>

#include <limits>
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

// The per-product and the bill totals' triggers (an update that may cross a fill under way
// is made as three).
int triggerCount(sqlite::Database &db)
{
    return db
        .scalar(QStringLiteral("SELECT COUNT(*) FROM sqlite_temp_master WHERE type = 'trigger' AND name LIKE "
                               "'sale_totals_%'"))
        .toInt();
}
constexpr int kTriggers = 34;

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
        switch (pick(22)) {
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
        case 20:
            // An edit that moves the bill to another day and changes its tax and discount.
            _db.execute(
                QStringLiteral("UPDATE invoices SET date = ?, tax_amount = ?, discount_amount = ?, subtotal = ?, "
                               "subtotal_basis_version = ? WHERE id = ?"),
                { date(), amount(), amount(), amount(), basis(), bill() });
            break;
        case 21: {
            // A restore: every bill written again with the upkeep paused, then rebuilt.
            sqlite::Transaction restore(_db);
            pauseSaleTotals(_db);
            _db.exec(QStringLiteral("DELETE FROM invoices"));
            for (int n = pick(4); n > 0; --n)
                writeBill(QStringLiteral("INSERT OR REPLACE"), bill());
            rebuildSaleTotals(_db);
            restore.commit();
            break;
        }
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
    QVariant date()
    {
        if (pick(8) == 0)
            return QByteArray("\x01"); // a blob: left to the bills themselves
        const char *const dates[]
            = { "d", "2026-03-01", "2026-03-01T18:30:00.000", "2026-03-02T09:00:00", "2026-04-01" };
        return QString::fromLatin1(any(dates));
    }
    QVariant basis() { return pick(3) == 0 ? QVariant() : QVariant(pick(3) + 1); }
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
                                 "customer_name, payment_method, created_at, tax_amount, discount_amount, subtotal, "
                                 "subtotal_basis_version) VALUES (?, 'N', ?, ?, ?, ?, ?, ?, ?, '2026-03-01', ?, ?, ?, "
                                 "?)"),
            { id, date(), status(), owner(), amount(), party(), name(), method(), amount(), amount(), amount(),
                basis() });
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
        EXPECT_EQ(sale_totals_days::differences(*db()), 0) << when;
        EXPECT_EQ(sale_totals_states::differences(*db()), 0) << when;
        EXPECT_EQ(sale_totals_months::differences(*db()), 0) << when;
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
            ASSERT_EQ(sale_totals_days::differences(*db()), 0) << "after step " << step;
            ASSERT_EQ(sale_totals_states::differences(*db()), 0) << "after step " << step;
            ASSERT_EQ(sale_totals_months::differences(*db()), 0) << "after step " << step;
            stepsWithSales += kept.isEmpty() ? 0 : 1;
        }
    }
    EXPECT_GT(stepsWithSales, 1000); // the sequences mostly had sales to count
}

// Each day's posted bills in whole paise, rounded bill by bill (18.125 is 1813) as the
// reports sum them; an empty date keeps a day of its own, a blob date is left to the bills;
// a file without the table gets it on open; and the check sees a kept figure that went wrong.
TEST_F(SaleTotalsTest, DayTotalsKeepEachDaysPostedBills)
{
    db()->exec(
        QStringLiteral("INSERT INTO invoices (id, invoice_number, date, status, user_id, total_amount, subtotal, "
                       "subtotal_basis_version, discount_amount, tax_amount, created_at) VALUES "
                       " ('a', 'N', '2026-03-01T10:15:00.000', 'paid', NULL, 118.25, 100, 2, 0, 18.125, 'c'),"
                       " ('b', 'N', '2026-03-01T19:00:00.000', 'pending', 'local_default_user', 50, 60, 1, 10, 0, 'c'),"
                       " ('c', 'N', '2026-03-02', 'partially_paid', 'u1', 20, 20, 2, NULL, NULL, 'c'),"
                       " ('d', 'N', '2026-03-02', 'cancelled', 'u1', 999, 999, 2, 0, 0, 'c'),"
                       " ('e', 'N', '', 'paid', 'u1', 7, 7, 2, 0, 0, 'c'),"
                       " ('f', 'N', X'01', 'paid', 'u1', 9, 9, 2, 0, 0, 'c');"));
    const QString query = QStringLiteral("SELECT user_id, quote(day), bills, total_paise, taxable_paise, "
                                         "discount_paise, tax_paise FROM sale_totals_days ORDER BY 1, 2");
    const QString expected = QStringLiteral("local_default_user|'2026-03-01'|2|16825|15000|1000|1813\n"
                                            "u1|''|1|700|700|0|0\nu1|'2026-03-02'|1|2000|2000|0|0");
    EXPECT_EQ(totalsRows(*db(), query, 2), expected);
    EXPECT_EQ(sale_totals_days::differences(*db()), 0);

    db()->exec(QStringLiteral("UPDATE sale_totals_days SET tax_paise = tax_paise + 1 WHERE day = '2026-03-02'"));
    EXPECT_EQ(sale_totals_days::differences(*db()), 2); // the wrong row, and the right one it lacks

    auto before = db();
    pauseSaleTotals(*before);
    before->exec(QStringLiteral("DROP TABLE sale_totals_days"));
    before.reset();
    helper().closeAndReset();
    EXPECT_EQ(triggerCount(*db()), kTriggers);
    EXPECT_EQ(totalsRows(*db(), query, 2), expected);
    db()->execute(QStringLiteral("UPDATE invoices SET date = '2026-03-02T08:00:00' WHERE id = 'a'"));
    expectKeptAsGrouped("a bill moved to the next day");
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

// A shop upgraded from before the per-month and per-year totals gets them from its lines
// on open.
TEST_F(SaleTotalsTest, AFileWithoutThePeriodTotalsGetsThemFromItsLinesOnOpen)
{
    auto before = db();
    before->exec(QStringLiteral(
        "INSERT INTO invoices (id, invoice_number, date, status, user_id, place_of_supply_state_code, created_at) "
        "VALUES ('a', 'N', '2026-03-01T10:00:00.000', 'paid', 'u1', '27', 'c'), "
        "('b', 'N', '2026-04-00', 'pending', NULL, NULL, 'c'), ('c', 'N', '2026-03-02', 'cancelled', NULL, NULL, 'c');"
        "INSERT INTO invoice_items (id, invoice_id, product_id, quantity, unit_price, total, tax_rate, tax_amount) "
        "VALUES ('l1', 'a', 'p1', 2, 10, 20, 5, 1), ('l2', 'a', 'p1', 1, 10, 10, 5, 0.5), "
        "('l3', 'b', 'p2', 1, 8, 8, 0, 0), ('l4', 'c', 'p2', 9, 8, 72, 0, 0);"));
    pauseSaleTotals(*before);
    before->exec(QStringLiteral("DROP TABLE sale_totals_months; DROP TABLE sale_totals_slabs; DROP TABLE "
                                "sale_totals_years; DROP TABLE sale_totals_slab_years"));
    before.reset();
    helper().closeAndReset();

    EXPECT_EQ(triggerCount(*db()), kTriggers);
    EXPECT_EQ(totalsRows(*db(),
                  QStringLiteral("SELECT user_id, whole, month, product_id, lines, quantity FROM sale_totals_months "
                                 "ORDER BY 1, 2, 3"),
                  4),
        QStringLiteral("local_default_user|0|2026-04-00|p2|1|1\nu1|1|2026-03|p1|2|3"));
    EXPECT_EQ(totalsRows(*db(),
                  QStringLiteral("SELECT month, rate, place, bills, lines, tax_paise FROM sale_totals_slabs "
                                 "ORDER BY 1"),
                  3),
        QStringLiteral("2026-03|5|27|1|2|150\n2026-04-00|0||1|1|0"));
    db()->execute(QStringLiteral("UPDATE invoices SET date = '2026-05-01' WHERE id = 'b'"));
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

// Each total as the table holds it, typed and to the last bit: the sums of lines whose
// values differ widely in size depend on the order they are added in.
QString exactRowsOf(sqlite::Database &db, const QString &table)
{
    QStringList rows;
    for (const sqlite::Row &row : db.select(QStringLiteral("SELECT * FROM %1 ORDER BY 1, 2, 3, 4, 5, 6").arg(table))) {
        QStringList cells;
        for (const QVariant &value : row.values) {
            if (value.typeId() == QMetaType::Double)
                cells.append(QStringLiteral("r") + QString::number(value.toDouble(), 'g', 17));
            else if (value.typeId() == QMetaType::QByteArray)
                cells.append(QStringLiteral("x") + QString::fromLatin1(value.toByteArray().toHex()));
            else
                cells.append(QLatin1String(value.typeName()) + value.toString());
        }
        rows.append(cells.join(QLatin1Char('|')));
    }
    return rows.join(QLatin1Char('\n'));
}

// What the grouping statement writes into a table of the same kind.
QString groupedByStatement(sqlite::Database &db)
{
    db.exec(QStringLiteral(
        "DROP TABLE IF EXISTS temp.grouped; CREATE TEMP TABLE grouped (product_id TEXT NOT NULL, user_id TEXT NOT "
        "NULL, item_name TEXT NOT NULL, paid INTEGER NOT NULL, unit TEXT NOT NULL, cost REAL NOT NULL, lines INTEGER "
        "NOT NULL, quantity REAL NOT NULL, total REAL NOT NULL, gross REAL NOT NULL, net REAL NOT NULL, "
        "stock_quantity REAL NOT NULL, loose_quantity REAL NOT NULL, PRIMARY KEY (product_id, user_id, item_name, "
        "paid, unit, cost)) WITHOUT ROWID"));
    QString grouping = kFromLines;
    grouping.truncate(grouping.indexOf(QStringLiteral(" ORDER BY")));
    db.exec(QStringLiteral("INSERT INTO temp.grouped ") + grouping);
    return exactRowsOf(db, QStringLiteral("temp.grouped"));
}

TEST_F(SaleTotalsTest, ARebuildWritesWhatTheGroupingStatementWrites)
{
    db()->exec(
        QStringLiteral("INSERT INTO invoices (id, invoice_number, date, status, user_id, created_at) VALUES "
                       " ('a', 'N', 'd', 'paid', NULL, 'c'), ('b', 'N', 'd', 'PAID', 'local_default_user', 'c'), "
                       " ('c', 'N', 'd', 'pending', 'u1', 'c'), ('d', 'N', 'd', 'Cancelled', NULL, 'c'), "
                       " ('e', 'N', 'd', 'draft', NULL, 'c'), (X'62', 'N', 'd', 'paid', X'7531', 'c');"));
    // Sizes far apart, in an order where the sums come out differently when added in
    // another; ids and bills do not follow the order the lines were written in.
    const double sizes[] = { 1e16, 1, -1e16, 0.1, 0.2, 3e-5, 7.25, -1, 1e-300, 123456.789 };
    const char *const bills[] = { "c", "a", "b", "d", "e", "missing", "b", "a" };
    const char *const products[] = { "p1", "p2", "p1", "p3" };
    sqlite::Statement line = db()->prepare(
        QStringLiteral("INSERT INTO invoice_items (id, invoice_id, product_id, item_name_snapshot, unit, "
                       "purchase_price_snapshot, quantity, unit_price, discount_amount, stock_quantity, total) VALUES "
                       "(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    for (int at = 0; at < 3000; ++at) {
        const double size = sizes[(at * 7) % 10];
        line.bindAll({ QStringLiteral("l%1").arg((at * 613) % 3000), QString::fromLatin1(bills[at % 8]),
            QString::fromLatin1(products[(at / 8) % 4]), at % 5 == 0 ? QVariant() : QVariant(QStringLiteral("Tea")),
            at % 6 == 0 ? QVariant() : QVariant(QStringLiteral("pcs")), at % 9 == 0 ? QVariant() : QVariant(0.0), size,
            sizes[(at * 3) % 10], at % 4 == 0 ? QVariant() : QVariant(sizes[at % 10]),
            at % 3 == 0 ? QVariant() : QVariant(size * 2), sizes[(at * 11) % 10] });
        line.step();
        line.reset();
    }
    // Keys that only look alike: a BLOB beside text of the same bytes, a bill and owner
    // that are BLOBs, a missing cost (the integer 0 to the grouping) beside 0.0.
    db()->exec(QStringLiteral(
        "INSERT INTO invoice_items (id, invoice_id, product_id, item_name_snapshot, quantity, unit_price, total, "
        "purchase_price_snapshot) VALUES ('k1', 'a', X'7031', 'Tea', 2, 3, 6, 0), ('k2', X'62', 'p1', 'Tea', 1, 1, 1, "
        "NULL), ('k3', 'a', 'p1', X'546561', 1, 2, 2, 5);"));
    const auto rebuilt = [this] {
        sqlite::Transaction transaction(*db());
        rebuildSaleTotals(*db());
        transaction.commit();
        return exactRowsOf(*db(), QStringLiteral("sale_totals"));
    };
    const QString grouped = groupedByStatement(*db());
    EXPECT_EQ(rebuilt(), grouped);
    EXPECT_EQ(rebuilt(), exactRowsOf(*db(), QStringLiteral("sale_totals"))) << "a second rebuild changes nothing";
    // The lines of the missing bill wait for it; once they are gone nothing waits.
    EXPECT_EQ(waited(*db()), QStringLiteral("missing"));
    EXPECT_EQ(waited(*db()), unknownBills(*db()));
    {
        sqlite::Transaction transaction(*db());
        pauseSaleTotals(*db());
        db()->exec(QStringLiteral("DELETE FROM invoice_items WHERE invoice_id = 'missing'"));
        transaction.commit();
    }
    db()->exec(QStringLiteral("INSERT INTO sale_totals_waiting (invoice_id) VALUES ('stale')"));
    rebuilt();
    EXPECT_EQ(waited(*db()), QString());

    // Products and differences that are not numbers, which SQLite makes NULL; then values
    // the grouping converts first, each on its own.
    const char *const odd[] = {
        "UPDATE invoice_items SET quantity = 1e999, unit_price = 0 WHERE id = 'l13'",
        "UPDATE invoice_items SET quantity = 1e999, unit_price = 2, discount_amount = 1e999 WHERE id = 'l14'",
        "UPDATE invoice_items SET quantity = 'two' WHERE id = 'l7'",
        "UPDATE invoice_items SET total = X'3132' WHERE id = 'l8'",
        "UPDATE invoice_items SET stock_quantity = '4.5kg' WHERE id = 'l9'",
        "UPDATE invoice_items SET purchase_price_snapshot = -0.0 WHERE id = 'l10'",
        "UPDATE invoice_items SET purchase_price_snapshot = 'free' WHERE id = 'l11'",
        "UPDATE invoice_items SET purchase_price_snapshot = 9007199254740993 WHERE id = 'l12'",
    };
    for (const char *change : odd) {
        SCOPED_TRACE(change);
        db()->exec(QString::fromLatin1(change));
        EXPECT_EQ(rebuilt(), groupedByStatement(*db()));
        EXPECT_EQ(waited(*db()), unknownBills(*db()));
    }
    // A line that names no bill, seen by the statement's grouping as well.
    db()->exec(QStringLiteral("INSERT INTO invoice_items (id, invoice_id, product_id, quantity, unit_price, total) "
                              "VALUES ('o1', 'gone', 'p1', 1, 1, 1)"));
    EXPECT_EQ(rebuilt(), groupedByStatement(*db()));
    EXPECT_EQ(waited(*db()), QStringLiteral("gone"));
}

// The per-month and per-year tables made afresh hold what grouping the lines gives, over
// lines written bill after bill in turn (so no bill's lines lie together): dates that are
// odd, empty or not whole months and years, several owners and places of supply, stored
// and unstored tax splits, bills with lines at several rates and values that round alike.
TEST_F(SaleTotalsTest, PeriodTotalsMadeAfreshHoldWhatTheLinesGroupTo)
{
    db()->exec(QStringLiteral(
        "INSERT INTO invoices (id, invoice_number, date, status, user_id, place_of_supply_state_code, created_at) "
        "VALUES ('a', 'N', '2026-03-05T10:00:00.000', 'paid', 'u1', '27', 'c'), "
        "('b', 'N', '2026-03-31', 'pending', NULL, NULL, 'c'), ('c', 'N', '2026-04-00', 'PAID', 'u2', '29', 'c'), "
        "('d', 'N', 'd', 'paid', 'u1', '', 'c'), ('e', 'N', '2025-12-31T23:59:59', 'partially_paid', "
        "'local_default_user', '27', 'c'), ('f', 'N', '2026-03-06', 'cancelled', 'u1', '27', 'c'), "
        "('g', 'N', '2026-03-07', 'DRAFT', 'u1', '27', 'c'), ('h', 'N', '2026-01-00', 'paid', 'u2', X'3237', 'c'), "
        "('k', 'N', '', 'overdue', 'u1', '27', 'c'), ('m', 'N', '2026-03-09', 'paid', 'u1', '27', 'c');"));
    const char *const bills[] = { "a", "b", "c", "d", "e", "f", "g", "h", "k", "m", "gone" };
    const QVariant rates[] = { 0, 5, 5.04, 12, 18, QVariant(), QStringLiteral("12") };
    const QVariant taxes[] = { 0, 1.005, 2.5, -0.75, 9, QVariant(), 0.125 };
    sqlite::Statement line = db()->prepare(QStringLiteral(
        "INSERT INTO invoice_items (id, invoice_id, product_id, quantity, unit_price, discount_amount, total, unit, "
        "purchase_price_snapshot, stock_quantity, tax_rate, tax_amount, taxable_amount, is_tax_inclusive, "
        "cgst_amount, sgst_amount, utgst_amount, igst_amount) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
        "?, ?)"));
    int made = 0;
    for (int round = 0; round < 24; ++round) {
        for (const char *bill : bills) {
            const int at = made++;
            const QVariant tax = taxes[(at * 3) % 7];
            const int split = at % 4; // none stored, CGST and SGST, UTGST, IGST
            const double half = tax.isNull() ? 0 : tax.toDouble() / 2;
            line.bindAll({ QStringLiteral("l%1").arg(at), QString::fromLatin1(bill), QStringLiteral("p%1").arg(at % 3),
                1 + at % 5 * 0.25, 10 + at % 7, at % 6 == 0 ? QVariant() : 0.5, 20.5,
                at % 5 == 0 ? QVariant() : QVariant(QStringLiteral("pcs")),
                at % 4 == 0 ? QVariant() : QVariant(at % 3 * 4.5), at % 3 == 0 ? QVariant() : QVariant(at % 4 * 10),
                rates[at % 7], tax, at % 5 == 1 ? QVariant() : QVariant(at % 9 * 1.5), at % 2,
                split == 1 || split == 2 ? half : 0.0, split == 1 ? half : 0.0, split == 2 ? half : 0.0,
                split == 3 ? tax : QVariant(0.0) });
            line.step();
            line.reset();
        }
    }
    ASSERT_EQ(sale_totals_months::differences(*db()), 0) << "as the triggers keep them";
    {
        sqlite::Transaction transaction(*db());
        pauseSaleTotals(*db());
        rebuildSaleTotals(*db());
        transaction.commit();
    }
    EXPECT_EQ(sale_totals_months::differences(*db()), 0);
    // Every month and year table has rows; a slab counts a bill once however many lines
    // of it the slab holds, and 5 and 5.04 are one slab.
    for (const char *table :
        { "sale_totals_months", "sale_totals_slabs", "sale_totals_years", "sale_totals_slab_years" })
        EXPECT_GT(db()->scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(table))).toInt(), 3)
            << table;
    EXPECT_EQ(totalsRows(*db(),
                  QStringLiteral("SELECT bills, lines FROM sale_totals_slabs WHERE user_id = 'u1' AND whole = 1 AND "
                                 "month = '2026-03' AND rate = 5 AND place = '27'"),
                  2),
        QStringLiteral("2|14"));
    EXPECT_EQ(totalsRows(*db(),
                  QStringLiteral("SELECT SUM(bills) FROM sale_totals_slab_years WHERE user_id = 'u1' AND whole = 1 "
                                 "AND year = '2026' AND place = '27'"),
                  1),
        QStringLiteral("8"));
    // A later write keeps the tables made afresh.
    db()->execute(QStringLiteral("UPDATE invoices SET date = '2026-05-02', user_id = 'u2' WHERE id = 'a'"));
    EXPECT_EQ(sale_totals_months::differences(*db()), 0);
}

// The grouping numbers each key value within its column and finds groups by those numbers:
// values that GROUP BY tells apart stay apart (a text and a BLOB of the same bytes, the
// month and the year slabs with the same numbers), equal ones meet (a cost of 5 and 5.0),
// December and January fall in their own years, and paise sums stay exact up to 64 bits.
TEST_F(SaleTotalsTest, PeriodTotalsMadeAfreshKeepKeysApartAndSumsExact)
{
    db()->exec(QStringLiteral(
        "INSERT INTO invoices (id, invoice_number, date, status, user_id, place_of_supply_state_code, created_at) "
        "VALUES ('a', 'N', '2026-03-05', 'paid', 'u1', '27', 'c'), ('b', 'N', '2026-03-06', 'paid', 'u1', X'3237', "
        "'c'), ('c', 'N', '2025-12-31T23:59:59', 'paid', 'u1', '27', 'c'), ('d', 'N', '2026-01-01T00:00:00', 'paid', "
        "'u1', '27', 'c'), ('e', 'N', '2026-03-07', 'paid', 'u1', '33', 'c');"));
    sqlite::Statement line = db()->prepare(
        QStringLiteral("INSERT INTO invoice_items (id, invoice_id, product_id, quantity, unit_price, total, "
                       "purchase_price_snapshot, tax_rate, tax_amount) VALUES (?, ?, ?, 1, 10, 10, ?, 5, ?)"));
    const auto add
        = [&line](const char *id, const char *bill, const QVariant &product, const QVariant &cost, double tax) {
              line.bindAll({ QString::fromLatin1(id), QString::fromLatin1(bill), product, cost, tax });
              line.step();
              line.reset();
          };
    add("l1", "a", QStringLiteral("p1"), 5, 0.5);
    add("l2", "a", QByteArray("p1"), 5.0, 0.5);
    add("l3", "b", QStringLiteral("p1"), 5.0, 0.5);
    add("l4", "c", QStringLiteral("p1"), 5, 0.5);
    add("l5", "d", QStringLiteral("p1"), 5, 0.5);
    // A line whose bill id is a BLOB of a bill's text id belongs to no bill, as the join
    // on the id takes it.
    line.bindAll({ QStringLiteral("l0"), QByteArray("a"), QStringLiteral("p3"), 5, 0.5 });
    line.step();
    line.reset();
    // About 9.2e18 paise and 123 more: a double would lose the 123.
    add("l6", "e", QStringLiteral("p2"), 0, 9.2e16);
    add("l7", "e", QStringLiteral("p2"), 0, 1.23);
    const auto rebuild = [this] {
        sqlite::Transaction transaction(*db());
        pauseSaleTotals(*db());
        rebuildSaleTotals(*db());
        transaction.commit();
    };
    rebuild();
    EXPECT_EQ(sale_totals_months::differences(*db()), 0);
    const auto rows = [this](const char *sql) { return totalsRows(*db(), QString::fromLatin1(sql), 99); };
    EXPECT_EQ(rows("SELECT COUNT(*) FROM sale_totals_months WHERE product_id = 'p3'"), QStringLiteral("0"));
    // The text and the BLOB product are two rows; the costs 5 and 5.0 are one.
    EXPECT_EQ(rows("SELECT typeof(product_id), cost, lines FROM sale_totals_months WHERE month = '2026-03' AND "
                   "product_id IN ('p1', X'7031') ORDER BY 1"),
        QStringLiteral("blob|5|1\ntext|5|2"));
    // The text and the BLOB place are two slabs, each counting its own bills, in the month
    // and in the year alike.
    EXPECT_EQ(rows("SELECT quote(place), bills, lines FROM sale_totals_slabs WHERE month = '2026-03' ORDER BY 1"),
        QStringLiteral("'27'|1|2\n'33'|1|2\nX'3237'|1|1"));
    EXPECT_EQ(rows("SELECT quote(place), bills, lines FROM sale_totals_slab_years WHERE year = '2026' ORDER BY 1"),
        QStringLiteral("'27'|2|3\n'33'|1|2\nX'3237'|1|1"));
    EXPECT_EQ(rows("SELECT whole, year, lines FROM sale_totals_years WHERE product_id = 'p1' ORDER BY 2"),
        QStringLiteral("1|2025|1\n1|2026|3"));
    EXPECT_EQ(rows("SELECT whole, month, lines FROM sale_totals_months WHERE product_id = 'p1' AND month < '2026-03' "
                   "ORDER BY 2"),
        QStringLiteral("1|2025-12|1\n1|2026-01|1"));
    const qint64 large
        = db()->scalar(QStringLiteral("SELECT CAST(ROUND(9.2e16 * 100.0 + 9.2e16 * 100.0 / 1125899906842624.0) AS "
                                      "INTEGER)"))
              .toLongLong();
    ASSERT_GT(large, Q_INT64_C(9000000000000000000));
    EXPECT_EQ(rows("SELECT typeof(tax_paise), tax_paise FROM sale_totals_slabs WHERE place = '33'"),
        QStringLiteral("integer|%1").arg(large + 123));

    // A sum past 64 bits goes to the statements, which refuse it as SUM does; nothing of
    // the failed fill stays.
    add("l8", "e", QStringLiteral("p2"), 0, 9.2e16);
    const char *const all = "SELECT * FROM sale_totals_slabs ORDER BY 1, 2, 3, 4, 5";
    const QString before = rows(all);
    {
        sqlite::Transaction transaction(*db());
        pauseSaleTotals(*db());
        EXPECT_ANY_THROW(rebuildSaleTotals(*db()));
    }
    EXPECT_EQ(rows(all), before);
    EXPECT_EQ(triggerCount(*db()), kTriggers);
}

// Every row of the four period tables, each value quoted as stored (a real to its last bit).
QString periodRows(sqlite::Database &db)
{
    QStringList rows;
    for (const char *table :
        { "sale_totals_months", "sale_totals_slabs", "sale_totals_years", "sale_totals_slab_years" }) {
        QStringList quoted;
        for (const sqlite::Row &column :
            db.select(QStringLiteral("SELECT name FROM pragma_table_info(?1)"), { QString::fromLatin1(table) }))
            quoted.append(QStringLiteral("quote(%1)").arg(column.value(0).toString()));
        for (const sqlite::Row &row :
            db.select(QStringLiteral("SELECT %1 FROM %2 ORDER BY 1")
                          .arg(quoted.join(QStringLiteral(" || '|' || ")), QLatin1String(table))))
            rows.append(QLatin1String(table) + QLatin1Char(' ') + row.value(0).toString());
    }
    rows.sort();
    return rows.join(QLatin1Char('\n'));
}

// The period tables made afresh from each line's own columns hold, to the last bit, what
// the triggers kept line by line: money on the half paisa either way, returns, rates that
// round to a slab or to none, inclusive and exclusive prices, a stored taxable value and
// stored splits, missing values, a product that is not a number; and the same once a line
// holds text where a number belongs.
TEST_F(SaleTotalsTest, PeriodTotalsMadeAfreshFromTheLinesAreWhatTheTriggersKept)
{
    db()->exec(QStringLiteral(
        "INSERT INTO invoices (id, invoice_number, date, status, user_id, place_of_supply_state_code, created_at) "
        "VALUES ('a', 'N', '2026-03-05', 'paid', 'u1', '27', 'c'), ('b', 'N', '2026-04-01T09:00:00', 'pending', "
        "NULL, '29', 'c'), ('c', 'N', '2026-03-06', 'cancelled', 'u1', '27', 'c');"));
    sqlite::Statement line = db()->prepare(QStringLiteral(
        "INSERT INTO invoice_items (id, invoice_id, product_id, quantity, unit_price, discount_amount, tax_rate, "
        "tax_amount, taxable_amount, is_tax_inclusive, cgst_amount, sgst_amount, utgst_amount, igst_amount, total, "
        "stock_quantity) VALUES (?, ?, 'p1', ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    const QVariant none;
    struct Values
    {
        QVariant quantity, price, discount, rate, tax, taxable, inclusive, cgst, sgst, utgst, igst, total, stock;
    };
    const Values lines[] = {
        { 1, 10.05, 0, 18, 1.005, none, 0, 0.0, 0.0, 0.0, 0.0, 10.05, none },
        { 3, 2.675, none, 5, 0.4012, none, 1, 0.0, 0.0, 0.0, 0.0, 8.025, 3000 },
        { 2, 99.99, 0.005, 0.04, 0.0, none, 1, 0.0, 0.0, 0.0, 0.0, 199.975, none },
        { -1, 50, 0, 12, -6.005, none, 0, 0.0, 0.0, 0.0, -6.005, -50, none },
        { 1.5, 20, 0.001, 17.96, 5.388, 30.0, 0, 2.694, 2.694, 0.0, 0.0, 35.387, 1.5 },
        { std::numeric_limits<double>::infinity(), 0, 0, 5, 0.0, none, 0, 0.0, 0.0, 0.0, 0.0, 1, none },
        { 2, 0.1, none, none, none, none, none, none, none, none, none, 0.2, none },
        { 0.333, 3, 0, -0.04, 0.0049999, none, 0, 0.0, 0.0, 0.0, 0.0, 0.999, none },
        { 4, 25, 0, 28, 28.0, none, 0, 0.0, 0.0, 14.0, 14.0, 128, none },
        { 7, 1.15, 0.35, 18, 0.735, none, 1, 0.3675, 0.3675, 0.0, 0.0, 7.7, none },
    };
    int made = 0;
    for (const char *bill : { "a", "b", "c" }) {
        for (const Values &value : lines) {
            line.bindAll({ QStringLiteral("l%1").arg(made++), QString::fromLatin1(bill), value.quantity, value.price,
                value.discount, value.rate, value.tax, value.taxable, value.inclusive, value.cgst, value.sgst,
                value.utgst, value.igst, value.total, value.stock });
            line.step();
            line.reset();
        }
    }
    const auto rebuilt = [this] {
        sqlite::Transaction transaction(*db());
        pauseSaleTotals(*db());
        rebuildSaleTotals(*db());
        transaction.commit();
        return periodRows(*db());
    };
    const QString kept = periodRows(*db());
    ASSERT_FALSE(kept.isEmpty());
    EXPECT_EQ(rebuilt(), kept);

    // Text where a number belongs is left to SQLite's own expressions.
    db()->exec(QStringLiteral("UPDATE invoice_items SET tax_amount = '1.5 tax' WHERE id = 'l3'"));
    const QString keptWithText = periodRows(*db());
    ASSERT_NE(keptWithText, kept);
    EXPECT_EQ(rebuilt(), keptWithText);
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

// Every kept table, each row typed and to the last bit, in a fixed order.
QString keptTablesDump(sqlite::Database &db)
{
    QStringList tables;
    for (const char *table :
        { "sale_totals", "sale_totals_waiting", "sale_totals_months", "sale_totals_slabs", "sale_totals_years",
            "sale_totals_slab_years", "sale_totals_bills", "sale_totals_days", "sale_totals_states" }) {
        QStringList rows;
        for (const sqlite::Row &row : db.select(QStringLiteral("SELECT * FROM ") + QLatin1String(table))) {
            QStringList cells;
            for (const QVariant &value : row.values) {
                if (value.typeId() == QMetaType::Double)
                    cells.append(QStringLiteral("r") + QString::number(value.toDouble(), 'g', 17));
                else if (value.typeId() == QMetaType::QByteArray)
                    cells.append(QStringLiteral("x") + QString::fromLatin1(value.toByteArray().toHex()));
                else
                    cells.append(QLatin1String(value.typeName()) + value.toString());
            }
            rows.append(cells.join(QLatin1Char('|')));
        }
        rows.sort();
        tables.append(QLatin1String(table) + QStringLiteral(":\n") + rows.join(QLatin1Char('\n')));
    }
    return tables.join(QStringLiteral("\n"));
}

// Makes the file look like one from before the per-day totals and marks the fill on this
// connection without running a step of it.
void startFillOfAnOlderFile(sqlite::Database &db)
{
    pauseSaleTotals(db);
    db.exec(QStringLiteral("DROP TABLE sale_totals_days"));
    EXPECT_FALSE(ensureSaleTotals(db, std::chrono::milliseconds(0)));
    EXPECT_TRUE(saleTotalsFilling(db));
}

// Forty bills of every kind, lines that name no bill (before, between and after the bills'
// ids) and a bill without an id; every amount a sum of halves, so every order adds exactly.
void writeShopOfManyBills(sqlite::Database &db)
{
    const char *const statuses[] = { "paid", "pending", "cancelled", "draft", "Paid", "partially_paid" };
    const char *const dates[] = { "2026-03-01T10:00:00.000", "2026-03-31", "2026-04-00", "2025-12-31", "" };
    for (int bill = 0; bill < 40; ++bill) {
        db.execute(QStringLiteral("INSERT INTO invoices (id, invoice_number, date, status, user_id, total_amount, "
                                  "paid_amount, remaining_amount, tax_amount, contact_id, payment_method, "
                                  "place_of_supply_state_code, created_at) VALUES (?, 'N', ?, ?, ?, ?, ?, ?, ?, ?, ?, "
                                  "?, 'c')"),
            { QStringLiteral("k%1").arg(bill, 2, 10, QLatin1Char('0')), QString::fromLatin1(dates[bill % 5]),
                QString::fromLatin1(statuses[bill % 6]), bill % 4 == 0 ? QVariant() : QVariant(QStringLiteral("u1")),
                10.5 * bill, 2.5 * (bill % 3), 1.5 * bill, 0.5 * bill,
                bill % 3 == 0 ? QVariant() : QVariant(QStringLiteral("c%1").arg(bill % 5)),
                bill % 2 == 0 ? QStringLiteral("Cash") : QStringLiteral("UPI"),
                bill % 3 == 1 ? QVariant(QStringLiteral("27")) : QVariant() });
        for (int line = 0; line <= bill % 3; ++line)
            db.execute(QStringLiteral("INSERT INTO invoice_items (id, invoice_id, product_id, item_name_snapshot, "
                                      "quantity, unit_price, total, unit, tax_rate, tax_amount, stock_quantity, "
                                      "taxable_amount) VALUES (?, ?, ?, 'Tea', ?, ?, ?, ?, ?, ?, ?, 2.5 * ?)"),
                { QStringLiteral("k%1-%2").arg(bill).arg(line),
                    QStringLiteral("k%1").arg(bill, 2, 10, QLatin1Char('0')),
                    QStringLiteral("p%1").arg((bill + line) % 4), 0.5 + line, 4.25, 2.5 * bill,
                    line == 1 ? QStringLiteral("Strip") : QStringLiteral("pcs"), line == 2 ? 5.0 : 12.0, 0.25 * bill,
                    line == 0 ? QVariant(5.0) : QVariant(), bill + line });
    }
    db.exec(QStringLiteral(
        "INSERT INTO invoices (id, invoice_number, date, status, user_id, total_amount, created_at) VALUES "
        " (NULL, 'N', '2026-03-05', 'paid', 'u1', 7.5, 'c');"
        "INSERT INTO invoice_items (id, invoice_id, product_id, quantity, unit_price, total) VALUES "
        " ('o1', 'a00', 'p1', 1, 2, 2), ('o2', 'k10x', 'p2', 1, 2, 2), ('o3', 'z99', 'p3', 1, 2, 2);"));
}

TEST_F(SaleTotalsTest, AFillInterruptedAndResumedGivesWhatOneRunGives)
{
    writeShopOfManyBills(*db());
    const QString kept = keptTablesDump(*db());
    ASSERT_TRUE(kept.contains(QStringLiteral("sale_totals_waiting:\nQStringa00")));

    // One run.
    startFillOfAnOlderFile(*db());
    EXPECT_TRUE(fillSaleTotalsStep(*db(), 1000000));
    EXPECT_FALSE(saleTotalsFilling(*db()));
    EXPECT_EQ(keptTablesDump(*db()), kept);

    // Interrupted after a few steps: what is there is only part, and says so.
    startFillOfAnOlderFile(*db());
    for (int step = 0; step < 4; ++step)
        EXPECT_FALSE(fillSaleTotalsStep(*db(), 3));
    EXPECT_TRUE(saleTotalsFilling(*db()));
    EXPECT_NE(keptTablesDump(*db()), kept);
    EXPECT_FALSE(sale_totals_days::isKept(*db()));
    EXPECT_FALSE(sale_totals_months::isKept(*db()));
    EXPECT_FALSE(sale_totals_states::isKept(*db()));
    EXPECT_THROW(requireSaleTotals(*db()), SaleTotalsPreparingError);

    // The program quits; the next open goes on from where the fill stopped.
    helper().closeAndReset();
    EXPECT_TRUE(saleTotalsFilling(*sqlite::DatabaseFactory::open(
        QDir(storeFolder()).filePath(QStringLiteral("dodozer.uz")), sqlite::OpenMode::ReadWrite)));
    db();
    helper().waitForSaleTotalsFill();
    EXPECT_FALSE(saleTotalsFilling(*db()));
    EXPECT_NO_THROW(requireSaleTotals(*db()));
    EXPECT_TRUE(sale_totals_days::isKept(*db()));
    EXPECT_EQ(keptTablesDump(*db()), kept);
    expectKeptAsGrouped("after the resumed fill");
}

// Bills posted, edited, moved to another id and deleted, and lines moved between bills,
// on either side of a fill under way and between its steps: once it is done every table
// holds what the triggers alone would have kept.
TEST_F(SaleTotalsTest, WritesDuringAFillCountAsTheTriggersCountThem)
{
    int fills = 0;
    for (unsigned seed = 1; seed <= 40; ++seed) {
        SCOPED_TRACE(seed);
        db()->exec(QStringLiteral("DELETE FROM invoice_items; DELETE FROM invoices;"));
        RandomWriter writer(*db(), seed);
        for (int step = 0; step < 40; ++step)
            writer.step();
        startFillOfAnOlderFile(*db());
        std::mt19937 random(seed);
        bool done = false;
        while (!done) {
            for (int writes = int(random() % 4); writes > 0; --writes)
                writer.step();
            done = fillSaleTotalsStep(*db(), 1 + int(random() % 2));
        }
        fills += 1;
        ASSERT_FALSE(saleTotalsFilling(*db()));
        expectKeptAsGrouped("once the fill is done");
        ASSERT_EQ(waited(*db()), unknownBills(*db()));
        for (int step = 0; step < 10; ++step)
            writer.step();
        expectKeptAsGrouped("after writes that follow the fill");
        if (HasFailure())
            return;
    }
    EXPECT_EQ(fills, 40);
}

} // namespace
} // namespace tarvello::test
