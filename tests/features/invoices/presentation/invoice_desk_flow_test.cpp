// The invoice desk as the program wires it, through the router and the business database,
// by keyboard only: reaching the branch from the shell, a new bill for a customer found by
// search, and the new-sale shortcut.
#include "app/screen_registry.h"
#include "core/database/database_helper.h"
#include "core/database/database_rows.h"
#include "core/presentation/tarvello_app.h"
#include "core/presentation/widgets/floating_message.h"
#include "core/services/keyboard_shortcut_service.h"
#include "core/services/router_service.h"
#include "database_test_support.h"
#include "features/billing/presentation/bloc/invoice_bloc.h"
#include "features/billing/presentation/bloc/quotation_conversion.h"
#include "features/billing/presentation/pages/add_invoice_screen.h"
#include "features/invoices/invoice_desk_fixtures.h"
#include "features/invoices/presentation/pages/invoice_list_screen.h"
#include "features/invoices/presentation/widgets/create_quotation_dialog.h"
#include "features/invoices/presentation/widgets/customer_summary_card.h"
#include "features/invoices/presentation/widgets/desk_question.h"
#include "features/invoices/presentation/widgets/invoice_card_list.h"
#include "features/invoices/presentation/widgets/quotation_card.h"
#include "features/invoices/presentation/widgets/quotations_tab.h"
#include "support/qtry_gtest.h"
#include "support/root_view_at.h"
#include "support/signed_in_session.h"

#include <QtTest/QSignalSpy>
#include <QtTest/QTest>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTabBar>

using namespace tarvello;
using namespace tarvello::test;

namespace {

// Drives the real window through keyboard focus, so most steps go by object names and by where Tab
// leads. Renaming a widget or hiding it breaks these tests even when the desk itself still works.
class InvoiceDeskFlowTest : public DatabaseTest
{
protected:
    // The base set-up runs first and its tear-down last, so the session, the screens and the
    // window live inside the life of the test database.
    void SetUp() override
    {
        DatabaseTest::SetUp();
        AuthSession::setInstance(std::make_shared<SignedInSession>());
        platform::setUrlLauncher(std::make_shared<FakeUrlLauncher>());
        // The shortcut service is one object for the whole process; without the reset, shortcuts
        // registered by an earlier test's window would still be there.
        KeyboardShortcutService::instance().resetForTesting();
        registerScreens();
    }
    void TearDown() override
    {
        // The window goes first, because its pages may still use the session and the database
        // while they are being destroyed. The session is cleared next, so that the following test
        // does not inherit it.
        app.reset();
        AuthSession::setInstance(nullptr);
        DatabaseTest::TearDown();
    }
    // Opens the window at a route and waits until it is exposed, since key presses need a shown
    // window. A failed assertion leaves this helper but not the test that called it.
    void start(const QString &location)
    {
        app = openRootViewAt(location, QSize { 1280, 820 });
        ASSERT_TRUE(QTest::qWaitForWindowExposed(app.get()));
    }
    RouterService *router() const { return RouterService::router(); }
    // Gives null when the current page is of another type, which lets the tests poll it until the
    // wanted page has arrived. Take the pointer again after navigating.
    template<typename T> T *page() const { return qobject_cast<T *>(router()->currentPage()); }
    QWidget *focused() const { return QApplication::focusWidget(); }
    // Looks at the focus before each press, so a widget that already has the keyboard counts as
    // reached at once. The limit of 120 presses ends the search when the name is not in the tab
    // chain, and the caller then gets false. Visibility is asked too, because a page kept
    // underneath may hold a widget of the same name.
    bool tabTo(const QString &name)
    {
        for (int n = 0; n < 120; ++n) {
            QWidget *w = focused();
            if (w && w->objectName() == name && w->isVisible())
                return true;
            // With nothing focused the key goes to the window itself, which lets the first Tab
            // enter the chain.
            QTest::keyClick(w ? w : app.get(), Qt::Key_Tab);
        }
        return false;
    }

    // A stocked product and an open quotation of `quantity` of it, as the editor stores them.
    Quotation storeQuotation(const QString &number, double quantity, double stock)
    {
        // The ids are built from the number: "QUO-2605-001" gives "prod-QUO-2605-001",
        // "q-QUO-2605-001" and "line-QUO-2605-001". Two quotations in one test therefore need
        // different numbers.
        const QString productId = QStringLiteral("prod-") + number;
        JsonMap product = JsonMap::object();
        product["id"] = productId.toStdString();
        product["name"] = "Ceiling Fan";
        product["selling_price"] = 1000.0;
        product["purchase_price"] = 800.0;
        product["unit"] = "pcs";
        product["created_at"] = "2026-01-01T10:00:00.000";
        product["updated_at"] = "2026-01-01T10:00:00.000";
        helper().insertProduct(product, stock);
        Quotation q;
        q.id = QStringLiteral("q-") + number;
        q.quotationNumber = number;
        // Dated yesterday and valid for 15 days from then, so 14 days remain whatever day the test
        // runs on.
        q.date = QDateTime::currentDateTime().addDays(-1);
        q.validUntil = q.date.addDays(15);
        q.createdAt = q.date;
        q.customerName = QStringLiteral("Ravi Electricals");
        QuotationItem line;
        line.id = QStringLiteral("line-") + number;
        line.productId = productId;
        line.itemName = QStringLiteral("Ceiling Fan");
        line.quantity = quantity;
        line.unitPrice = 1000;
        // No tax or discount is set, so line total, subtotal and total agree: a quantity of 2 at
        // 1000 gives 2000 in all three.
        line.total = 1000 * quantity;
        q.items = { line };
        q.subtotal = q.totalAmount = line.total;
        helper().insertQuotation(q.toMap());
        return q;
    }
    // Reads the stored row rather than what a card shows, so the checks do not depend on the
    // screen having refreshed. The result is empty for an unknown id; the tests dereference it
    // directly because they stored the quotation themselves.
    std::optional<JsonMap> quotationRow(const QString &id)
    {
        return db::selectOne(*db(),
            QStringLiteral(
                "SELECT status, converted_invoice_id, converted_invoice_number FROM quotations WHERE id = ?"),
            { id });
    }
    // Opens the quotations tab of the desk and converts `number` from its card.
    static AddInvoiceScreen *fail(int step)
    {
        // The fatal assertions need a function that returns nothing, so the conversion helper
        // records a plain failure and hands back null, which its caller turns into the end of the
        // test. Step 1 is the desk page, 2 the tab bar, 3 the loaded cards, 4 the search and 6 the
        // counter.
        ADD_FAILURE() << "the conversion stopped at step " << step;
        return nullptr;
    }
    // Expects the desk to be the current page or on its way, and returns the counter opened for
    // the quotation, or null after a recorded failure. It can be called again for the same
    // quotation once the test is back on the desk.
    AddInvoiceScreen *convertFromTheCard(const QString &number)
    {
        if (!QTest::qWaitFor([&] { return page<InvoiceListScreen>() != nullptr; }, 20000))
            return fail(1);
        InvoiceListScreen *desk = page<InvoiceListScreen>();
        // Index 1 is the quotations tab, one press of Right from the first. On a second call the
        // desk is already there, and the key press is left out.
        if (desk->tabBar()->currentIndex() != 1) {
            if (!tabTo(QStringLiteral("invoiceDeskTabBar")))
                return fail(2);
            QTest::keyClick(focused(), Qt::Key_Right);
        }
        QuotationsTab *tab = desk->quotationsTab();
        tab->reload();
        // Both conditions are needed: a tab that is not loading may simply have no cards yet. A
        // quotation that was not stored ends here, as step 3, after 20 seconds.
        if (!QTest::qWaitFor([&] { return !tab->isLoading() && !tab->cards().isEmpty(); }, 20000))
            return fail(3);
        tab->searchField()->setFocus();
        // Searching by the full number leaves one card, so taking the first card below cannot pick
        // another quotation.
        tab->searchField()->setText(number);
        if (!QTest::qWaitFor([&] { return tab->cards().size() == 1; }, 20000))
            return fail(4);
        QApplication::processEvents();
        // The answer has to be in place before the key press, because the press is handled before
        // keyClick() returns and the question may be asked within it.
        DeskQuestion::setNextAnswer(true);
        QPushButton *convert = tab->cards().first()->findChild<QPushButton *>(QStringLiteral("convertButton"));
        app->activateWindow();
        tab->searchField()->setFocus();
        // Stops as soon as the button has the keyboard, or after 80 presses, in which case the
        // branch below calls the tab's action directly.
        for (int n = 0; n < 80 && focused() != convert; ++n)
            QTest::keyClick(focused() ? focused() : static_cast<QWidget *>(tab), Qt::Key_Tab);
        // Back from the counter the offscreen window may not take the keyboard again; the
        // card's action is the same then.
        if (focused() == convert)
            QTest::keyClick(focused(), Qt::Key_Space);
        else
            tab->convertToInvoice(tab, tab->cards().first()->quotation());
        // Cleared again so that an answer that was not used up cannot settle a later question
        // unseen.
        DeskQuestion::setNextAnswer(std::nullopt);
        if (!QTest::qWaitFor([&] { return page<AddInvoiceScreen>() != nullptr; }, 20000))
            return fail(6);
        return page<AddInvoiceScreen>();
    }
    // The wait ends when no save is running, which is also so after a refusal. It does not tell
    // whether the sale was stored, so the callers go on to wait for an invoice row or for a
    // message.
    void saveAtTheCounter(AddInvoiceScreen *counter)
    {
        // F4 saves the sale wherever the keyboard is.
        QTest::keyClick(focused() ? focused() : static_cast<QWidget *>(counter), Qt::Key_F4);
        QTRY_VERIFY_WITH_TIMEOUT(!counter->bill().isSaving, 20000);
    }

    // Owns the window. It stays null in a test that does not call start(), and the reset in
    // TearDown() then does nothing.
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
    // The list arrives after the page does; typing waits for it so that the search has a bill to
    // find.
    QTRY_VERIFY(!desk->invoicesTab()->view().visible.empty());

    ASSERT_TRUE(tabTo(QStringLiteral("invoiceSearchLineEdit")));
    QTest::keyClicks(focused(), QStringLiteral("meena"));
    // The typed text is in lower case and the stored name is "Meena Textiles", so the card appears
    // only when case is ignored. Its arrival also shows that the search has settled on a customer
    // before New Bill is pressed.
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
    // Branch 3 is the one the desk lives on; the counter must open without emptying it.
    EXPECT_GE(router()->branchDepth(3), 1) << "the desk stays underneath";
}

TEST_F(InvoiceDeskFlowTest, TheNewSaleShortcutLeavesTheDeskForTheCounter)
{
    start(QStringLiteral("/finance/invoices"));
    QTRY_VERIFY(page<InvoiceListScreen>() != nullptr);
    ASSERT_TRUE(tabTo(QStringLiteral("invoiceDeskTabBar")));
    // The keyboard is put on the tab bar first because it takes no text; in the search field a
    // plus could be typed instead of starting a sale.
    QTest::keyClick(focused(), Qt::Key_Plus, Qt::ShiftModifier);
    QTRY_VERIFY(page<AddInvoiceScreen>() != nullptr);
    // The page's type alone would not tell by which route it was opened, so the location is
    // checked as well.
    EXPECT_EQ(router()->currentLocation(), QStringLiteral("/finance/add"));
    QTRY_VERIFY(!page<AddInvoiceScreen>()->bill().invoiceNumber.isEmpty());
}

// Takes one quotation through three stages in a row: converted but left unsaved, converted and
// saved, then handed over once more. The later stages rest on the rows left by the earlier ones,
// so their order matters.
TEST_F(InvoiceDeskFlowTest, AConvertedQuotationIsMarkedByTheSaleThatBillsIt)
{
    const Quotation q = storeQuotation(QStringLiteral("QUO-2605-001"), 2, 10);
    start(QStringLiteral("/finance/invoices"));

    // Back from the counter without saving: still open.
    AddInvoiceScreen *counter = convertFromTheCard(q.quotationNumber);
    ASSERT_NE(counter, nullptr);
    EXPECT_EQ(counter->bill().cart.lines().size(), 1);
    EXPECT_EQ(counter->bill().quotationId, q.id);
    // Leaving the counter may uncover the desk or another branch, hence the second step when the
    // desk is not the current page.
    router()->pop();
    if (page<InvoiceListScreen>() == nullptr)
        router()->goBranch(3); // the desk waits on its own branch
    QTRY_VERIFY(page<InvoiceListScreen>() != nullptr);
    // Opening the counter from a quotation writes nothing: there is no invoice yet and the status
    // is unchanged. The mark comes with the saved sale.
    EXPECT_EQ(count(QStringLiteral("invoices")), 0);
    EXPECT_EQ(db::optText(*quotationRow(q.id), "status"), QStringLiteral("open"));

    // Saved: one invoice, and the quotation names it.
    counter = convertFromTheCard(q.quotationNumber);
    ASSERT_NE(counter, nullptr);
    saveAtTheCounter(counter);
    QTRY_COMPARE_WITH_TIMEOUT(count(QStringLiteral("invoices")), 1, 20000);
    // Needs no condition, since the count has just shown that this is the one invoice in the
    // table.
    const std::optional<JsonMap> invoice
        = db::selectOne(*db(), QStringLiteral("SELECT id, invoice_number, paid_amount FROM invoices"));
    ASSERT_TRUE(invoice);
    const std::optional<JsonMap> marked = quotationRow(q.id);
    EXPECT_EQ(db::optText(*marked, "status"), QStringLiteral("converted"));
    EXPECT_EQ(db::optText(*marked, "converted_invoice_id"), db::optText(*invoice, "id"));
    EXPECT_EQ(db::optText(*marked, "converted_invoice_number"), db::optText(*invoice, "invoice_number"));
    EXPECT_TRUE(db::optText(*invoice, "invoice_number").value_or(QString()).startsWith(QStringLiteral("INV-")));
    // Two fans at 1000 each: the sale saved with F4 is stored as paid in full.
    EXPECT_DOUBLE_EQ(db::num(*invoice, "paid_amount"), 2000);
    EXPECT_EQ(count(QStringLiteral("stock_movements")), 2); // the opening stock and the sale

    // A second hand-over of the same quotation (another window still offered it) is refused
    // at the save, and nothing more is billed.
    QuotationConversion again;
    again.invoice = q.toInvoice(QString());
    // The number is left empty so that this hand-over does not bring one of its own; the
    // quotation's id is what ties it to the sale already made.
    again.invoice.invoiceNumber.clear();
    again.quotationId = q.id;
    router()->push(QStringLiteral("/finance/add"), QVariant::fromValue(again));
    // The counter from the first sale may still be the current page, so the type is not enough;
    // the wait asks for a screen other than the old one.
    QTRY_VERIFY(page<AddInvoiceScreen>() != nullptr && page<AddInvoiceScreen>() != counter);
    counter = page<AddInvoiceScreen>();
    saveAtTheCounter(counter);
    // A wait of its own for the message to exist, so that the next one can read its text without
    // meeting null.
    QTRY_VERIFY(FloatingMessage::of(counter->window()) != nullptr);
    QTRY_VERIFY(FloatingMessage::of(counter->window())->text().contains(QStringLiteral("already billed as invoice #")));
    EXPECT_EQ(count(QStringLiteral("invoices")), 1);
    EXPECT_EQ(counter->bill().cart.lines().size(), 1); // the form keeps the sale
}

TEST_F(InvoiceDeskFlowTest, BackOnTheDeskABilledQuotationShowsConvertedAndItsStaleEditIsRefused)
{
    const Quotation q = storeQuotation(QStringLiteral("QUO-2605-003"), 2, 10);
    start(QStringLiteral("/finance/invoices"));
    AddInvoiceScreen *counter = convertFromTheCard(q.quotationNumber);
    ASSERT_NE(counter, nullptr);
    InvoiceListScreen *desk = nullptr;
    // The counter is the current page now, so page() would give null for the desk. It is looked up
    // among the window's children instead, where it lives on underneath.
    for (QWidget *w : app->findChildren<InvoiceListScreen *>())
        desk = qobject_cast<InvoiceListScreen *>(w);
    ASSERT_NE(desk, nullptr);
    QuotationsTab *tab = desk->quotationsTab();
    ASSERT_EQ(tab->cards().size(), 1);
    // What the card still held while the sale was made: an open estimate.
    const Quotation stale = tab->cards().first()->quotation();
    ASSERT_EQ(stale.status, QuotationStatus::open);
    saveAtTheCounter(counter);
    QTRY_COMPARE_WITH_TIMEOUT(count(QStringLiteral("invoices")), 1, 20000);
    const QString billedNumber
        = db::optText(*db::selectOne(*db(), QStringLiteral("SELECT invoice_number FROM invoices")), "invoice_number")
              .value_or(QString());

    // Back on the desk, with nothing reloaded by hand: the card says converted, offers
    // neither Edit nor Convert, and the typed search is still there.
    router()->pop();
    if (page<InvoiceListScreen>() == nullptr)
        router()->goBranch(3);
    // The same object as before, not merely another desk page. A rebuilt desk would have lost the
    // typed search checked below.
    QTRY_VERIFY(page<InvoiceListScreen>() == desk);
    // The size is tested before first() is called, because the list may be empty for a moment
    // while it refreshes.
    QTRY_VERIFY_WITH_TIMEOUT(
        tab->cards().size() == 1 && tab->cards().first()->quotation().status == QuotationStatus::converted, 20000);
    QuotationCard *card = tab->cards().first();
    EXPECT_EQ(card->quotation().convertedInvoiceNumber, billedNumber);
    EXPECT_EQ(card->findChild<QPushButton *>(QStringLiteral("convertButton")), nullptr);
    EXPECT_EQ(card->findChild<QPushButton *>(QStringLiteral("editButton")), nullptr);
    EXPECT_EQ(tab->searchField()->text(), q.quotationNumber);

    // An editor opened from the stale copy (a second window) saves it: the database
    // refuses, the editor stays with its message, and the estimate stays billed.
    QPointer<CreateQuotationDialog> editor = CreateQuotationDialog::show(desk, {}, stale, [] {});
    ASSERT_TRUE(editor);
    // Saving waits for both loads, so that the form holds the quotation and its catalogue by then.
    QTRY_VERIFY_WITH_TIMEOUT(!editor->isLoading() && !editor->isCatalogueLoading(), 20000);
    editor->save();
    QTRY_VERIFY_WITH_TIMEOUT(editor && !editor->isSaving() && FloatingMessage::of(editor.data()), 20000);
    EXPECT_EQ(FloatingMessage::of(editor.data())->text(),
        QStringLiteral("Quotation QUO-2605-003 is already billed as invoice #%1; it can no longer be edited.")
            .arg(billedNumber));
    EXPECT_TRUE(editor->isVisible());
    const std::optional<JsonMap> row = quotationRow(q.id);
    EXPECT_EQ(db::optText(*row, "status"), QStringLiteral("converted"));
    EXPECT_EQ(db::optText(*row, "converted_invoice_number"), billedNumber);
    editor->close();
}

TEST_F(InvoiceDeskFlowTest, AFailedSaleLeavesTheQuotationOpen)
{
    // Two fans quoted, one in stock: the posting refuses the sale.
    const Quotation q = storeQuotation(QStringLiteral("QUO-2605-002"), 2, 1);
    start(QStringLiteral("/finance/invoices"));
    AddInvoiceScreen *counter = convertFromTheCard(q.quotationNumber);
    ASSERT_NE(counter, nullptr);
    saveAtTheCounter(counter);
    // The refusal has to be seen first. Without this wait the checks below would also hold before
    // the save had been tried.
    QTRY_VERIFY(FloatingMessage::of(counter->window()) != nullptr);
    EXPECT_EQ(count(QStringLiteral("invoices")), 0);
    const std::optional<JsonMap> row = quotationRow(q.id);
    EXPECT_EQ(db::optText(*row, "status"), QStringLiteral("open"));
    EXPECT_FALSE(db::optText(*row, "converted_invoice_id"));
}

// Needs no router or shell: both dialogs hang on a bare widget, and start() is not called.
TEST_F(InvoiceDeskFlowTest, TwoEditorsSavingAtOnceStoreTwoNumbers)
{
    QWidget host;
    host.resize(1100, 800);
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    QList<QPointer<CreateQuotationDialog>> editors;
    QList<std::shared_ptr<QSignalSpy>> stored;
    for (int n = 0; n < 2; ++n) {
        CreateQuotationDialog *editor = CreateQuotationDialog::show(&host, {}, std::nullopt, [] {});
        // Each spy is attached before any save, so the signal cannot be missed. It is held by
        // pointer because a QObject cannot be copied into a list.
        stored << std::make_shared<QSignalSpy>(editor, &CreateQuotationDialog::stored);
        editors << editor;
    }
    for (const auto &editor : editors) {
        QTRY_VERIFY_WITH_TIMEOUT(!editor->isLoading(), 20000);
        editor->customerField()->setText(QStringLiteral("City Traders"));
        quotation_desk::CustomItemInput input;
        input.name = QStringLiteral("Installation");
        input.rate = QStringLiteral("500");
        // The rate is given as text, the way it is typed, and customItem() turns it into a line.
        // Dereferencing the result relies on the name and rate being acceptable.
        editor->addLine(*quotation_desk::customItem(input, QStringLiteral("line"), 1).line);
    }
    // Both were offered the same number.
    EXPECT_EQ(editors[0]->quotationNumber(), editors[1]->quotationNumber());
    // Both saves start before either is waited for, so the two editors compete for the number they
    // were both offered.
    for (const auto &editor : editors)
        editor->save();
    QTRY_VERIFY_WITH_TIMEOUT(stored[0]->count() == 1 && stored[1]->count() == 1, 20000);
    const QString first = stored[0]->at(0).at(0).toString();
    const QString second = stored[1]->at(0).at(0).toString();
    EXPECT_NE(first, second);
    QStringList numbers;
    for (const JsonMap &row : helper().getQuotations())
        numbers << db::optText(row, "quotation_number").value_or(QString());
    // Either editor may finish first, so both lists are sorted before they are compared.
    numbers.sort();
    QStringList expected { first, second };
    expected.sort();
    EXPECT_EQ(numbers, expected);
}

} // namespace

TEST_F(InvoiceDeskFlowTest, TheDeskHoldsLinesInBriefAndABillEditedFromItOpensWhole)
{
    JsonMap product = JsonMap::object();
    product["id"] = "prod-soap";
    product["name"] = "Soap";
    product["selling_price"] = 40.0;
    product["purchase_price"] = 30.0;
    product["unit"] = "pcs";
    product["created_at"] = "2026-01-01T10:00:00.000";
    product["updated_at"] = "2026-01-01T10:00:00.000";
    helper().insertProduct(product, 50);
    Invoice invoice
        = deskInvoice(QStringLiteral("inv-7"), QDate::currentDate(), 120, 120, QStringLiteral("Meena Textiles"));
    std::vector<JsonMap> lines;
    // Two lines of 80 and 40 add up to the invoice's 120. The ids come from the size before each
    // line is added, giving "inv-7-0" and "inv-7-1", which are checked at the end.
    for (const double quantity : { 2.0, 1.0 }) {
        InvoiceItem line;
        line.id = QStringLiteral("inv-7-%1").arg(lines.size());
        line.invoiceId = invoice.id;
        line.productId = QStringLiteral("prod-soap");
        line.itemNameSnapshot = QStringLiteral("Soap");
        line.quantity = quantity;
        line.unitPrice = 40;
        line.total = 40 * quantity;
        invoice.items.append(line);
        lines.push_back(line.toMap());
    }
    helper().insertInvoice(invoice.toMap(), lines, std::nullopt);

    start(QStringLiteral("/finance/invoices"));
    QTRY_VERIFY(page<InvoiceListScreen>() != nullptr);
    InvoiceListScreen *desk = page<InvoiceListScreen>();
    auto *holder = app->findChild<InvoiceBloc *>();
    ASSERT_NE(holder, nullptr);
    QTRY_VERIFY(!desk->invoicesTab()->view().visible.empty());
    // The desk reads its own list from the books: the sales holder's whole list is not read.
    EXPECT_EQ(holder->loaded(), nullptr);
    // Without a search the desk shows a page read from the books, whose bills keep each
    // line's name and quantity only; the card counts both lines.
    EXPECT_TRUE(desk->invoicesTab()->showsPages());
    EXPECT_EQ(desk->invoicesTab()->listReads(), 0);
    const Invoice listed = desk->invoicesTab()->cardList()->cards()->desk()->invoice(0);
    ASSERT_EQ(listed.items.size(), 2);
    EXPECT_EQ(listed.items[0].quantity, 2.0);
    // Zero is what a price that was not read looks like; the stored line has 40.
    EXPECT_EQ(listed.items[0].unitPrice, 0.0);
    QTRY_VERIFY(desk->findChild<QLabel *>(QStringLiteral("dateLabel")) != nullptr);
    QLabel *date = desk->findChild<QLabel *>(QStringLiteral("dateLabel"));
    // The card counts lines, not pieces: quantities 2 and 1 would make three pieces, but it says
    // two items.
    EXPECT_TRUE(date->text().endsWith(QStringLiteral("2 item(s)"))) << date->text().toStdString();

    // "Edit / Return" reads the bill whole before the counter opens it.
    QTRY_VERIFY(desk->findChild<QPushButton *>(QStringLiteral("editReturnButton")) != nullptr);
    desk->findChild<QPushButton *>(QStringLiteral("editReturnButton"))->click();
    QTRY_VERIFY(page<AddInvoiceScreen>() != nullptr);
    const CounterBill &bill = page<AddInvoiceScreen>()->bill();
    ASSERT_TRUE(bill.loadedInvoice.has_value());
    ASSERT_EQ(bill.loadedInvoice->items.size(), 2);
    EXPECT_EQ(bill.loadedInvoice->items[0].id, QStringLiteral("inv-7-0"));
    EXPECT_EQ(bill.loadedInvoice->items[0].productId, QStringLiteral("prod-soap"));
    // The counter has the stored price where the desk's copy had 0. Saving an edit made from the
    // brief copy would have lost it.
    EXPECT_EQ(bill.loadedInvoice->items[0].unitPrice, 40.0);
    EXPECT_EQ(bill.loadedInvoice->items[1].total, 40.0);
}
