// Every write of the books raises one change signal that names each table it wrote.
#include "sales_test_support.h"

#include <nlohmann/json.hpp>

#include <QtCore/QCryptographicHash>

#include <functional>

namespace tarvello::test {
namespace {

// The class digests the whole database so that a test can tell which tables a write touched
// without trusting the write's own account. The main test takes a snapshot, runs one write through
// the helper, takes a second snapshot and compares both with the one change it heard. Each key
// whose digest moved must be among the tables the change names. The writes share one database and
// run in a fixed order, since later ones use the rows of earlier ones.
class ChangeTablesTest : public SalesTest
{
protected:
    // A digest of every table's rows, by the name a change gives it.
    QHash<QString, QByteArray> snapshot()
    {
        QHash<QString, QByteArray> digests;
        // SQLite keeps its own bookkeeping tables under the sqlite_ prefix, and no change names
        // those, so they stay out of the digest.
        const auto names = db()->select(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND "
                                                       "name NOT LIKE 'sqlite_%'"));
        for (const auto &name : names) {
            const QString table = name.value(0).toString();
            // Each value is followed by a separator, so the cells "ab", "c" do not digest like
            // "a", "bc". A NULL and an empty text do digest alike, so swapping one for the other
            // would not show as a write.
            QCryptographicHash hash(QCryptographicHash::Sha256);
            // The table names come from the schema itself.
            for (const auto &row :
                db()->select(QStringLiteral("SELECT * FROM ") + table + QStringLiteral(" ORDER BY 1")))
                for (const QVariant &value : row.values)
                    hash.addData((value.toString() + QLatin1Char('\x1f')).toUtf8());
            // The stored sale totals are the invoices' own figures kept ready for the
            // reports: a change of the invoices is a change of them.
            QString key = table;
            if (table.startsWith(QLatin1String("compliance_")))
                key = QString::fromLatin1(tables::kCompliance);
            else if (table.startsWith(QLatin1String("sale_totals")))
                key = QString::fromLatin1(tables::kInvoices);
            // Several tables can share one key, so their digests are appended rather than
            // assigned: plain assignment would keep just the last table and hide writes to the
            // others.
            digests[key] += hash.result();
        }
        return digests;
    }
};

struct Step
{
    const char *name;
    std::function<void(DatabaseHelper &)> run;
};

// Gives a customer by default; the supplier below reuses it and overrides the type.
JsonMap contact(const char *id, const char *name)
{
    JsonMap row = JsonMap::object();
    row["id"] = id;
    row["name"] = name;
    row["type"] = "customer";
    row["created_at"] = "2026-04-01T10:00:00.000";
    return row;
}

// The id is fixed, so the insert, edit and delete steps all meet the same row, q1.
JsonMap quotation(const char *status)
{
    JsonMap row = JsonMap::object();
    row["id"] = "q1";
    row["quotation_number"] = "QUO-1";
    row["customer_name"] = "Asha";
    row["status"] = status;
    row["date"] = "2026-04-01T10:00:00.000";
    row["items_json"] = "[]";
    row["total_amount"] = 50.0;
    row["created_at"] = "2026-04-01T10:00:00.000";
    return row;
}

TEST_F(ChangeTablesTest, EveryWriteNamesTheTablesItWrote)
{
    JsonMap soap = JsonMap::object();
    soap["id"] = "soap";
    soap["name"] = "Soap";
    soap["unit"] = "pcs";
    soap["selling_price"] = 100.0;
    soap["created_at"] = "2026-01-01T00:00:00.000";
    JsonMap bill = invoice(QStringLiteral("i1"), 300, 0, QStringLiteral("unpaid"));
    JsonMap purchase = JsonMap::object();
    purchase["id"] = "b1";
    purchase["supplier_id"] = "s1";
    purchase["supplier_name"] = "Mehta";
    purchase["reference_number"] = "BILL-1";
    purchase["date"] = "2026-04-01T00:00:00.000";
    purchase["total_amount"] = 400.0;
    purchase["paid_amount"] = 0.0;
    purchase["remaining_amount"] = 400.0;
    purchase["status"] = "unpaid";
    JsonMap bought = JsonMap::object();
    bought["product_id"] = "soap";
    bought["quantity"] = 10.0;
    bought["unit"] = "pcs";
    bought["unit_cost"] = 40.0;
    bought["batch_number"] = "B1";
    // Its id matches the purchase's supplier_id, and no earlier step stores it: the purchase step
    // hands it over, so a single call has to report the new party along with the purchase.
    JsonMap supplier = contact("s1", "Mehta");
    supplier["type"] = "vendor";
    JsonMap expense = JsonMap::object();
    expense["id"] = "e1";
    expense["description"] = "Tea";
    expense["amount"] = 20.0;
    expense["date"] = "2026-04-01T10:00:00.000";
    expense["created_at"] = "2026-04-01T10:00:00.000";

    // The order matters. The sale needs the product, the payments need their bill, and the product
    // goes last because the stock, purchase and sale steps use it. The sale payment covers 100 of
    // 300, which leaves the status step something to settle before the cancel and the delete.
    const std::vector<Step> steps {
        { "new product", [&](DatabaseHelper &h) { h.insertProduct(soap, 2); } },
        { "product edit",
            [&](DatabaseHelper &h) {
                // Edits a copy, with a name that differs from the stored one; an edit that changed
                // nothing would fail the wroteSomething check.
                JsonMap edited = soap;
                edited["name"] = "Soap Bar";
                h.updateProduct(edited);
            } },
        { "restock",
            [](DatabaseHelper &h) { h.restockProductBatch(QStringLiteral("soap"), 5, QStringLiteral("R1")); } },
        { "adjustment",
            [](DatabaseHelper &h) { h.insertStockAdjustment(QStringLiteral("soap"), QStringLiteral("Damaged"), -1); } },
        { "purchase with a new supplier",
            [&](DatabaseHelper &h) {
                books::PurchaseExtras extras;
                extras.newSupplier = supplier;
                h.insertPurchaseWithItems(purchase, { bought }, extras);
            } },
        { "purchase payment",
            [](DatabaseHelper &h) {
                h.recordPurchasePayment(std::nullopt, QStringLiteral("Cash"), QStringLiteral("b1"), std::nullopt, 100);
            } },
        { "sale", [&](DatabaseHelper &h) { h.insertInvoice(bill, { line(QStringLiteral("soap"), 3) }); } },
        { "sale payment",
            [](DatabaseHelper &h) {
                h.recordInvoicePayment(QStringLiteral("i1"), std::nullopt, QStringLiteral("Cash"), 100);
            } },
        { "sale status",
            [](DatabaseHelper &h) { h.updateInvoiceStatus(QStringLiteral("i1"), QStringLiteral("paid")); } },
        { "sale cancel", [](DatabaseHelper &h) { h.cancelInvoice(QStringLiteral("i1")); } },
        { "sale delete", [](DatabaseHelper &h) { h.deleteInvoice(QStringLiteral("i1")); } },
        { "new party", [](DatabaseHelper &h) { h.insertContact(contact("c1", "Asha")); } },
        { "party edit",
            [](DatabaseHelper &h) {
                JsonMap edited = contact("c1", "Asha Rao");
                h.updateContact(edited);
            } },
        { "expense", [&](DatabaseHelper &h) { h.insertExpense(expense); } },
        { "expense delete", [](DatabaseHelper &h) { h.deleteExpense(QStringLiteral("e1")); } },
        { "quotation", [](DatabaseHelper &h) { h.insertQuotation(quotation("open")); } },
        { "quotation edit",
            [](DatabaseHelper &h) {
                JsonMap edited = quotation("open");
                // Moves the total from 50 to 75, so the rewritten row really differs from the
                // inserted one.
                edited["total_amount"] = 75.0;
                h.updateQuotation(edited);
            } },
        { "quotation delete", [](DatabaseHelper &h) { h.deleteQuotation(QStringLiteral("q1")); } },
        { "setting", [](DatabaseHelper &h) { h.saveSetting(QStringLiteral("currency"), QStringLiteral("Rs")); } },
        { "product delete", [](DatabaseHelper &h) { h.deleteProduct(QStringLiteral("soap")); } },
    };

    // The lambda holds this list by reference. The listener is declared after it and so is
    // destroyed first, which drops the connection before the list goes, even when an ASSERT leaves
    // the test early.
    QList<DataChange> heard;
    QObject listener;
    QObject::connect(&DatabaseHelper::mutationNotifier(), &MutationNotifier::changed, &listener,
        [&heard](const DataChange &change) { heard.append(change); });
    for (const Step &step : steps) {
        const auto before = snapshot();
        // Drops the previous step's change, so that the count below belongs to this step alone.
        heard.clear();
        step.run(helper());
        // Stops the test rather than going on, because front() needs an element and the later
        // steps build on this one.
        ASSERT_EQ(heard.size(), 1) << step.name;
        const DataChange &change = heard.front();
        EXPECT_FALSE(change.isEverything()) << step.name << ": a posting says what it wrote";
        // With exactly one signal per write, the value it carried must still be the notifier's
        // current one.
        EXPECT_EQ(change.value, DatabaseHelper::mutationNotifier().value()) << step.name;
        const auto after = snapshot();
        bool wroteSomething = false;
        for (auto it = after.begin(); it != after.end(); ++it) {
            // A key missing from the first snapshot reads as an empty digest and so counts as
            // written. The check runs one way: a table that is named but unchanged passes.
            if (before.value(it.key()) == it.value())
                continue;
            wroteSomething = true;
            EXPECT_TRUE(change.tables.contains(it.key())) << step.name << " wrote " << it.key().toStdString()
                                                          << " but named " << change.tables.join(u',').toStdString();
        }
        // Without this, a step that wrote nothing would pass, as the loop would have had nothing
        // to check.
        EXPECT_TRUE(wroteSomething) << step.name;
    }
}

TEST_F(ChangeTablesTest, ClearingAllDataNamesTheWholeDatabase)
{
    QList<DataChange> heard;
    QObject listener;
    QObject::connect(&DatabaseHelper::mutationNotifier(), &MutationNotifier::changed, &listener,
        [&heard](const DataChange &change) { heard.append(change); });
    helper().clearAllData();
    ASSERT_EQ(heard.size(), 1);
    EXPECT_TRUE(heard.front().isEverything());
    // A change that stands for everything must also answer yes when asked about one table, so a
    // listener that watches products alone still hears of the clearing.
    EXPECT_TRUE(heard.front().touches({ tables::kProducts }));
}

} // namespace
} // namespace tarvello::test
