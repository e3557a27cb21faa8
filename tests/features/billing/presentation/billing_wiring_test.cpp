// The sales holder as the program wires it: created by the root view, reading nothing
// until a screen shows the sales, and universal search's own sales rows.
#include "app/production_services.h"
#include "app/screen_registry.h"
#include "core/presentation/tarvello_app.h"
#include "core/services/universal_search_index.h"
#include "database_test_support.h"
#include "features/billing/presentation/bloc/invoice_bloc.h"
#include "support/memory_settings_storage.h"

#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include <algorithm>

using namespace tarvello;
using namespace tarvello::test;

namespace {

class BillingWiringTest : public DatabaseTest
{
protected:
    void TearDown() override
    {
        app.reset();
        DatabaseTest::TearDown();
    }
    void addInvoice(const QString &id, const QString &status)
    {
        db()->execute(QStringLiteral("INSERT INTO invoices (id, invoice_number, date, total_amount, status, "
                                     "customer_name, user_id, created_at) VALUES (?, ?, ?, 250, ?, 'Asha', "
                                     "'local_default_user', ?)"),
            { id, QString(QStringLiteral("INV-") + id), QStringLiteral("2026-06-15T10:00:00.000"), status,
                QStringLiteral("2026-06-15T10:00:00.000") });
        db()->execute(QStringLiteral("INSERT INTO invoice_items (id, invoice_id, product_id, item_name_snapshot, "
                                     "quantity, unit_price, total) VALUES (?, ?, 'p', 'Soap', 1, 250, 250)"),
            { QString(id + QStringLiteral("-1")), id });
    }

    std::unique_ptr<TarvelloApp> app;
};

} // namespace

TEST_F(BillingWiringTest, TheRootViewsSalesHolderWaitsForAScreenAndSearchReadsItsOwnRows)
{
    addInvoice(QStringLiteral("a"), QStringLiteral("pending"));
    registerScreens();
    TarvelloApp::Deps deps = productionRootDeps();
    deps.settingsStorage = std::make_shared<MemorySettingsStorage>();
    app = std::make_unique<TarvelloApp>(deps);
    auto *holder = app->findChild<InvoiceBloc *>(QStringLiteral("invoiceBloc"));
    ASSERT_NE(holder, nullptr);
    QSignalSpy holderStates(holder, &InvoiceBloc::stateChanged);
    // Start-up reads no sales: the products and parties load, the sales list does not,
    // and neither a restore nor a sale made meanwhile makes it.
    QTRY_VERIFY(app->searchData()->products.has_value());
    app->reloadSharedHolders();
    addInvoice(QStringLiteral("early"), QStringLiteral("paid"));
    DatabaseHelper::mutationNotifier().bump({ QStringLiteral("invoices") });
    QTest::qWait(50);
    EXPECT_EQ(holderStates.count(), 0);
    EXPECT_TRUE(std::holds_alternative<InvoiceInitial>(holder->state()));
    EXPECT_FALSE(app->searchData()->invoices.has_value());

    // Opening search reads its rows of the sales, as stored.
    app->searchSnapshot();
    QTRY_VERIFY(app->searchData()->invoices.has_value());
    ASSERT_EQ(app->searchData()->invoices->size(), 2);
    const auto &rows = *app->searchData()->invoices;
    const auto found = std::find_if(rows.begin(), rows.end(),
        [](const SearchInvoice &row) { return row.invoiceNumber == QStringLiteral("INV-a"); });
    ASSERT_NE(found, rows.end());
    const SearchInvoice &row = *found;
    EXPECT_EQ(row.customerName, std::optional<QString>(QStringLiteral("Asha")));
    EXPECT_EQ(row.status, QStringLiteral("pending"));
    EXPECT_DOUBLE_EQ(row.totalAmount, 250.0);
    EXPECT_TRUE(std::holds_alternative<InvoiceInitial>(holder->state()));

    // The first screen of the sales list asks for it; from then on it follows the books.
    holder->ensureLoaded();
    QTRY_VERIFY(holder->loaded() != nullptr);
    ASSERT_EQ(holder->loaded()->invoices.size(), 2);
    for (const Invoice &invoice : holder->loaded()->invoices)
        EXPECT_EQ(invoice.items.size(), 1) << invoice.id.toStdString();
    // A restore brings other books: the holder and search read them again.
    addInvoice(QStringLiteral("b"), QStringLiteral("paid"));
    app->reloadSharedHolders();
    QTRY_VERIFY(holder->loaded() != nullptr && holder->loaded()->invoices.size() == 3);
    QTRY_COMPARE(app->searchData()->invoices->size(), 3);
    // A sale posted elsewhere reaches both.
    addInvoice(QStringLiteral("c"), QStringLiteral("paid"));
    DatabaseHelper::mutationNotifier().bump({ QStringLiteral("invoices") });
    QTRY_VERIFY(holder->loaded() != nullptr && holder->loaded()->invoices.size() == 4);
    QTRY_COMPARE(app->searchData()->invoices->size(), 4);
    EXPECT_TRUE(app->searchData()->products.has_value());
}
