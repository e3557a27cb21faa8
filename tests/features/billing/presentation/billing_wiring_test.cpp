// The sales holder as the program wires it: created by the root view, loading at once,
// feeding universal search and reloading after a restore.
#include "app/production_services.h"
#include "app/screen_registry.h"
#include "core/presentation/tarvello_app.h"
#include "core/services/universal_search_index.h"
#include "database_test_support.h"
#include "features/billing/presentation/bloc/invoice_bloc.h"
#include "support/memory_settings_storage.h"

#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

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

TEST_F(BillingWiringTest, TheRootViewsSalesHolderLoadsAndFeedsSearch)
{
    addInvoice(QStringLiteral("a"), QStringLiteral("pending"));
    registerScreens();
    TarvelloApp::Deps deps = productionRootDeps();
    deps.settingsStorage = std::make_shared<MemorySettingsStorage>();
    app = std::make_unique<TarvelloApp>(deps);
    auto *holder = app->findChild<InvoiceBloc *>(QStringLiteral("invoiceBloc"));
    ASSERT_NE(holder, nullptr);
    QTRY_VERIFY(holder->loaded() != nullptr);
    ASSERT_EQ(holder->loaded()->invoices.size(), 1);
    EXPECT_EQ(holder->loaded()->invoices[0].items.size(), 1);
    QTRY_VERIFY(app->searchData()->invoices.has_value());
    const SearchInvoice &row = app->searchData()->invoices->at(0);
    EXPECT_EQ(row.invoiceNumber, QStringLiteral("INV-a"));
    EXPECT_EQ(row.status, QStringLiteral("pending"));
    EXPECT_DOUBLE_EQ(row.totalAmount, 250.0);

    // A restore brings other books: the holder reads them again.
    addInvoice(QStringLiteral("b"), QStringLiteral("paid"));
    QSignalSpy states(holder, &InvoiceBloc::stateChanged);
    app->reloadSharedHolders();
    QTRY_VERIFY(holder->loaded() != nullptr && holder->loaded()->invoices.size() == 2);
    QTRY_COMPARE(app->searchData()->invoices->size(), 2);
    // The products loaded meanwhile keep the invoices in the search snapshot.
    QTRY_VERIFY(app->searchData()->products.has_value());
    EXPECT_TRUE(app->searchData()->invoices.has_value());
}
