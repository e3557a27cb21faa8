// The invoice desk as the program wires it, through the router and the business database,
// by keyboard only: reaching the branch from the shell, a new bill for a customer found by
// search, and the new-sale shortcut.
#include "app/screen_registry.h"
#include "core/database/database_helper.h"
#include "core/presentation/tarvello_app.h"
#include "core/services/keyboard_shortcut_service.h"
#include "core/services/router_service.h"
#include "database_test_support.h"
#include "features/billing/presentation/bloc/invoice_bloc.h"
#include "features/billing/presentation/pages/add_invoice_screen.h"
#include "features/invoices/invoice_desk_fixtures.h"
#include "features/invoices/presentation/pages/invoice_list_screen.h"
#include "features/invoices/presentation/widgets/customer_summary_card.h"
#include "support/qtry_gtest.h"
#include "support/root_view_at.h"
#include "support/signed_in_session.h"

#include <QtTest/QTest>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>

using namespace tarvello;
using namespace tarvello::test;

namespace {

class InvoiceDeskFlowTest : public DatabaseTest
{
protected:
    void SetUp() override
    {
        DatabaseTest::SetUp();
        AuthSession::setInstance(std::make_shared<SignedInSession>());
        platform::setUrlLauncher(std::make_shared<FakeUrlLauncher>());
        KeyboardShortcutService::instance().resetForTesting();
        registerScreens();
    }
    void TearDown() override
    {
        app.reset();
        AuthSession::setInstance(nullptr);
        DatabaseTest::TearDown();
    }
    void start(const QString &location)
    {
        app = openRootViewAt(location, QSize { 1280, 820 });
        ASSERT_TRUE(QTest::qWaitForWindowExposed(app.get()));
    }
    RouterService *router() const { return RouterService::router(); }
    template<typename T> T *page() const { return qobject_cast<T *>(router()->currentPage()); }
    QWidget *focused() const { return QApplication::focusWidget(); }
    bool tabTo(const QString &name)
    {
        for (int n = 0; n < 120; ++n) {
            QWidget *w = focused();
            if (w && w->objectName() == name && w->isVisible())
                return true;
            QTest::keyClick(w ? w : app.get(), Qt::Key_Tab);
        }
        return false;
    }

    std::unique_ptr<TarvelloApp> app;
};

TEST_F(InvoiceDeskFlowTest, TheBranchOpensFromTheShellAndNewBillStartsASaleForTheCustomer)
{
    Invoice invoice
        = deskInvoice(QStringLiteral("inv-1"), QDate::currentDate(), 1500, 500, QStringLiteral("Meena Textiles"));
    helper().insertInvoice(invoice.toMap(), {}, std::nullopt);

    start(QStringLiteral("/"));
    ASSERT_TRUE(tabTo(QStringLiteral("salesNavButton")));
    QTest::keyClick(focused(), Qt::Key_Space);
    QTRY_VERIFY(page<InvoiceListScreen>() != nullptr);
    InvoiceListScreen *desk = page<InvoiceListScreen>();
    auto *holder = app->findChild<InvoiceBloc *>();
    ASSERT_NE(holder, nullptr);
    QTRY_VERIFY(holder->loaded() && !desk->invoicesTab()->view().visible.empty());

    ASSERT_TRUE(tabTo(QStringLiteral("invoiceSearchLineEdit")));
    QTest::keyClicks(focused(), QStringLiteral("meena"));
    QTRY_VERIFY(desk->findChild<CustomerSummaryCard *>() != nullptr);
    ASSERT_TRUE(tabTo(QStringLiteral("newBillButton")));
    QTest::keyClick(focused(), Qt::Key_Space);
    QTRY_VERIFY(page<AddInvoiceScreen>() != nullptr);
    AddInvoiceScreen *counter = page<AddInvoiceScreen>();
    // The sale's posting filed the customer as a party, so the new bill opens for that party.
    ASSERT_TRUE(counter->bill().selectedContact.has_value());
    EXPECT_EQ(counter->bill().selectedContact->name, QStringLiteral("Meena Textiles"));
    // The counter takes its number off the UI thread; let it land before the window goes.
    QTRY_VERIFY(!counter->bill().invoiceNumber.isEmpty());
    EXPECT_GE(router()->branchDepth(3), 1) << "the desk stays underneath";
}

TEST_F(InvoiceDeskFlowTest, TheNewSaleShortcutLeavesTheDeskForTheCounter)
{
    start(QStringLiteral("/finance/invoices"));
    QTRY_VERIFY(page<InvoiceListScreen>() != nullptr);
    ASSERT_TRUE(tabTo(QStringLiteral("invoiceDeskTabBar")));
    QTest::keyClick(focused(), Qt::Key_Plus, Qt::ShiftModifier);
    QTRY_VERIFY(page<AddInvoiceScreen>() != nullptr);
    EXPECT_EQ(router()->currentLocation(), QStringLiteral("/finance/add"));
    QTRY_VERIFY(!page<AddInvoiceScreen>()->bill().invoiceNumber.isEmpty());
}

} // namespace
