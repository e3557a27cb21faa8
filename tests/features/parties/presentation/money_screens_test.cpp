// The ledger's money dialogs, the purchase bills list and the expense entry, each driven
// by the keyboard over books in memory: what they hand the books, what they refuse, and
// that each waits for its write before it closes.
#include "core/database/data_change.h"
#include "core/models/expense.h"
#include "core/theme/palette.h"
#include "features/parties/presentation/bloc/expense_bloc.h"
#include "features/parties/presentation/dialogs/ledger_dialogs.h"
#include "features/parties/presentation/pages/add_expense_screen.h"
#include "features/parties/presentation/pages/add_purchase_screen.h"
#include "features/parties/presentation/pages/contact_detail_screen.h"
#include "features/parties/presentation/pages/purchases_list_screen.h"
#include "features/parties/presentation/widgets/parties_style.h"

#include "parties_fixture.h"
#include "support/widget_checks.h"

#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QScrollBar>

#include <algorithm>
#include <cstdlib>

using namespace tarvello;
using namespace tarvello::test;

namespace {

// Base of the tests below. It adds three kinds of helper to the shared fixture: ledgers opened
// over rows already put in the books, lookups of dialogs and widgets by object name, and typing as
// a user would. What the screens call back (reloads, messages, errors) is collected in lists that
// a test compares at its end, so a test must fill the books before it asks for a screen.
class MoneyScreensTest : public PartiesScreenTest
{
protected:
    // Builds a ledger whose callbacks only leave traces in this fixture. `changes` is read here,
    // once, so a test that wants live refreshes has to set it before calling this or either of the
    // two ledger helpers below.
    ContactDetailScreen *ledgerFor(const Contact &party)
    {
        ContactDetailScreen::Deps deps;
        deps.invoices = invoices.get();
        deps.books = books;
        // The one loader that does its work as well as noting its name, since `customerLedger`
        // waits until the invoices bloc reports itself loaded. The other four only append to
        // `loads`, in call order, which lets a test check the order of the reloads.
        deps.loadInvoices = [this] {
            loads.append(QStringLiteral("invoices"));
            invoices->add(LoadInvoices {});
        };
        deps.loadContacts = [this] { loads.append(QStringLiteral("contacts")); };
        deps.loadFinance = [this] { loads.append(QStringLiteral("finance")); };
        deps.loadProducts = [this] { loads.append(QStringLiteral("products")); };
        deps.loadDashboard = [this] { loads.append(QStringLiteral("dashboard")); };
        // Both branches name a list of the fixture, so the append lands in that list and not in a
        // copy. A test that expects success compares `messages` whole, and so also catches a
        // message shown twice.
        deps.showMessage = [this](const QString &text, bool isError) { (isError ? errors : messages).append(text); };
        deps.changes = changes;
        return new ContactDetailScreen(std::move(deps), party);
    }
    // Finds a descendant by object name. A null parent gives null without a search, and the check
    // is the non-fatal kind because a fatal one cannot leave a function that returns a value; the
    // failure prints the name looked for.
    template<typename T> static T *child(QWidget *in, const char *name)
    {
        T *found = in ? in->findChild<T *>(QString::fromLatin1(name)) : nullptr;
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    // All mode chips share one object name, so the `mode` property tells them apart. The match is
    // exact and case-sensitive: "UPI" finds a chip, "upi" would report a failure and return null.
    static QPushButton *chip(QWidget *dialog, const char *mode)
    {
        for (QPushButton *button : dialog->findChildren<QPushButton *>(QStringLiteral("modeChip"))) {
            if (button->property("mode").toString() == QLatin1String(mode))
                return button;
        }
        ADD_FAILURE() << "no chip " << mode;
        return nullptr;
    }
    // Replaces the field's text through key events, so the field reacts as it does to a user,
    // which setting the text directly would not prove. Selecting all and pressing Backspace first
    // keeps a prefilled amount from being joined to the new one: 600 and then 250 must give 250,
    // not 600250. The assertion leaves only this helper, not the test that called it.
    static void typeInto(QLineEdit *field, const QString &text)
    {
        ASSERT_NE(field, nullptr);
        field->setFocus(Qt::TabFocusReason);
        field->selectAll();
        QTest::keyClick(field, Qt::Key_Backspace);
        QTest::keyClicks(field, text);
    }
    // Waits for the event loop to bring up a modal dialog of type T and returns it, or null once
    // the wait runs out; the tests that go on to use the dialog mostly assert on it first.
    template<typename T> T *openedDialog()
    {
        T *dialog = nullptr;
        // The waiting macro leaves its function with a bare return when it fails, which does not
        // compile in a function that returns a pointer. The lambda called on the spot gives it a
        // void function to leave.
        [&] { QTRY_VERIFY((dialog = modal<T>())); }();
        return dialog;
    }
    // One bill row of supplier v1, the id `supplierLedger` opens. The three amounts are stored as
    // given and not derived from each other, so the caller keeps paid plus remaining equal to the
    // total, as in 1000, 400 and 600. Date and status are the same for every row made here.
    static JsonMap vendorBill(const char *id, const char *reference, double total, double paid, double remaining)
    {
        return JsonMap { { "id", id }, { "supplier_id", "v1" }, { "supplier_name", "Deccan Pharma" },
            { "reference_number", reference }, { "date", "2026-03-01T10:00:00.000" }, { "total_amount", total },
            { "paid_amount", paid }, { "remaining_amount", remaining }, { "status", "partially_paid" } };
    }
    // Opens the ledger of a customer with a single invoice and returns it with the bills segment
    // chosen. The invoice is put in place before the screen exists, and both the bloc and the
    // screen must have finished loading before the segment is pressed.
    ContactDetailScreen *customerLedger(double total, double paid, double remaining)
    {
        sales->rows = { invoiceRow("i1", "INV-2024-0007", "c1", "partially_paid", total, paid, remaining) };
        ContactDetailScreen *screen = ledgerFor(Contact::fromMap(contactRow("c1", "Asha Traders")));
        show(screen);
        [&] { QTRY_VERIFY(invoices->loaded() && !screen->isLoading()); }();
        press(child<QPushButton>(screen, "billsSegmentButton"));
        return screen;
    }
    // The supplier's counterpart, which reads its bills from `books->purchases`: fill that list
    // first, or the ledger opens without bills. It waits for the screen alone, since no invoice is
    // set up here.
    ContactDetailScreen *supplierLedger()
    {
        ContactDetailScreen *screen = ledgerFor(Contact::fromMap(contactRow("v1", "Deccan Pharma", "vendor")));
        show(screen);
        [&] { QTRY_VERIFY(!screen->isLoading()); }();
        press(child<QPushButton>(screen, "billsSegmentButton"));
        return screen;
    }

    QStringList loads;
    QStringList messages;
    QStringList errors;
    MutationNotifier *changes = nullptr; // the change signal the ledger follows, when set
};

} // namespace

// The payment modes wear the theme's segment look in both themes: a track the chosen one
// stands out on, each text clear of its sides and readable; they had read as a line of
// plain words.
TEST_F(MoneyScreensTest, ThePaymentModesWearTheThemesSegmentsInBothThemes)
{
    for (const bool dark : { false, true }) {
        ScopedAppTheme theme(dark);
        ContactDetailScreen *screen = customerLedger(1000, 400, 600);
        QPushButton *receive = nullptr;
        QTRY_VERIFY((receive = screen->findChild<QPushButton *>(QStringLiteral("receivePaymentButton"))));
        press(receive);
        auto *dialog = openedDialog<ReceivePaymentDialog>();
        ASSERT_NE(dialog, nullptr);
        // A mode other than the one the dialog opens with is chosen, so the raised fill has to
        // follow the press.
        press(chip(dialog, "UPI"));
        // As opened, and after a switch to the other theme with the dialog shown.
        for (const bool now : { dark, !dark }) {
            if (now != dark)
                theme.use(now);
            // Delivers the layout requests still queued for any widget, so the picture below is
            // taken with the chips at their final size and place.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            const QImage shot = dialog->grab().toImage();
            const auto fill = [&](QPushButton *button) {
                // Samples the chip 3 px in from its left side at mid-height, beside the text. The
                // point is in the dialog's logical units while the picture is in device pixels, so
                // it is scaled: at a ratio of 2, x = 3 is read at pixel 6.
                return shot.pixelColor(
                    button->mapTo(dialog, QPoint(3, button->height() / 2)) * shot.devicePixelRatio());
            };
            const QList<QPushButton *> chips = dialog->findChildren<QPushButton *>(QStringLiteral("modeChip"));
            // Without this floor an empty list would skip the loop below, and the test would pass
            // having looked at nothing.
            ASSERT_GE(chips.size(), 3);
            for (QPushButton *button : chips) {
                SCOPED_TRACE((now ? "dark " : "light ") + std::string(now != dark ? "switched " : "")
                    + button->text().toStdString());
                EXPECT_FALSE(inkTouchesSides(button));
                EXPECT_GE(renderedContrast(shot, dialog, button), 4.5);
                // The modes not chosen show the track's fill, the chosen one the raised fill.
                const bool on = button->property("mode").toString() == QLatin1String("UPI");
                // The palette of the theme shown now, not of the one the dialog was opened in;
                // after the switch, a chip that kept its old colours fails here.
                const palette::Colours &c = palette::colours(now);
                EXPECT_EQ(fill(button), QColor::fromRgba(on ? c.chipOn : c.chipFill))
                    << fill(button).name().toStdString();
            }
        }
        dialog->reject();
        // The dialog must be gone before the next round, or `openedDialog` could hand back this
        // one instead of the newly opened dialog.
        QTRY_VERIFY(!modal<ReceivePaymentDialog>());
    }
}

namespace {

// The theme's looks a ledger button may wear.
enum class LedgerLook { outline, quiet, save };

// The colour a button of `look` shows along its top edge and beside its text.
QRgb ledgerLookEdge(LedgerLook look, bool dark)
{
    const palette::Colours &c = palette::colours(dark);
    switch (look) {
    case LedgerLook::outline:
        return c.accentBorder;
    case LedgerLook::quiet:
        return c.inputBorder;
    // The save look has no border colour of its own: it leaves the switch and shares the return
    // below with its fill, the same in both themes. The switch has no default, so a compiler that
    // warns of unhandled enum values can point at a look added later.
    case LedgerLook::save:
        break;
    }
    return palette::state::kSuccessButton;
}

// Outline and quiet buttons share the form panel's fill and differ only by their edge, so the fill
// alone cannot tell these two apart.
QRgb ledgerLookFill(LedgerLook look, bool dark)
{
    return look == LedgerLook::save ? palette::state::kSuccessButton : palette::colours(dark).formPanel;
}

// Distance between two colours as the sum of the differences in red, green and blue, from 0 for
// equal to 765 for black against white. Alpha is left out. For example, (10, 20, 30) against (12,
// 17, 30) gives 2 + 3 + 0 = 5.
int ledgerColourGap(const QColor &shown, QRgb wanted)
{
    const QColor w = QColor::fromRgba(wanted);
    return std::abs(shown.red() - w.red()) + std::abs(shown.green() - w.green()) + std::abs(shown.blue() - w.blue());
}

} // namespace

// The ledger's header actions, its dialogs' buttons and the purchase entry's wear the
// theme's looks (outline, quiet, the filled save), not the style's bare frame: edge and
// fill from the palette, the text clear of the sides and readable, in both themes.
TEST_F(MoneyScreensTest, TheLedgerAndPurchaseButtonsWearTheThemesLooksInBothThemes)
{
    struct Row
    {
        const char *surface;
        const char *button;
        LedgerLook look;
    };
    // Each row ties a button's object name to the surface it is looked up on and the look it must
    // wear. The surface strings have to match the names passed to `check` below, since a row is
    // picked by comparing them.
    const Row rows[] = {
        { "customer", "editProfileButton", LedgerLook::outline },
        { "customer", "newInvoiceButton", LedgerLook::outline },
        { "receipt", "fullDueButton", LedgerLook::outline },
        { "receipt", "cancelButton", LedgerLook::quiet },
        { "vendor", "editProfileButton", LedgerLook::outline },
        { "vendor", "importBillButton", LedgerLook::outline },
        { "vendor", "manualStockInButton", LedgerLook::outline },
        { "vendor", "editPaymentButton", LedgerLook::outline },
        { "supplierPayment", "fullDueButton", LedgerLook::outline },
        { "supplierPayment", "halfDueButton", LedgerLook::outline },
        { "stockIn", "addLineButton", LedgerLook::outline },
        { "stockIn", "cancelButton", LedgerLook::quiet },
        { "purchase", "headerSaveButton", LedgerLook::save },
        { "purchase", "addLineButton", LedgerLook::outline },
        { "purchase", "billDateButton", LedgerLook::outline },
        { "purchase", "pickVendorButton", LedgerLook::outline },
    };
    // The unpaid bill gives the vendor's ledger a row with its payment buttons, and the product
    // gives the stock-in dialog something to list.
    books->purchases = { vendorBill("b1", "B-77", 1000, 400, 600) };
    books->products = { JsonMap { { "id", "p1" }, { "name", "Soap" }, { "unit", "pcs" }, { "purchase_price", 12.75 },
        { "current_stock", 4.0 } } };
    for (const bool dark : { false, true }) {
        ScopedAppTheme theme(dark);
        int checked = 0;
        // Runs the table rows of one surface against its visible buttons. An assertion in here
        // leaves only the lambda, so the test goes on to the next surface; the count of rows
        // checked then falls short and the comparison at the end of the round fails as well.
        const auto check = [&](QWidget *surface, const char *name) {
            ASSERT_NE(surface, nullptr) << name;
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            for (const Row &row : rows) {
                if (qstrcmp(row.surface, name) != 0)
                    continue;
                SCOPED_TRACE(std::string(dark ? "dark " : "light ") + name + " " + row.button);
                // A ledger built again leaves its old rows hidden until their deletion: the shown one.
                QAbstractButton *button = nullptr;
                for (QAbstractButton *candidate :
                    surface->findChildren<QAbstractButton *>(QString::fromLatin1(row.button))) {
                    if (candidate->isVisible())
                        button = candidate;
                }
                ASSERT_NE(button, nullptr);
                // The look at rest: a focused button wears the focus ring instead of its edge.
                button->clearFocus();
                // The button is pictured on its own, so the samples need no mapping: the middle of
                // the top row of pixels gives the edge, and a point 4 pixels in at mid-height
                // gives the fill beside the text.
                const QImage shot = button->grab().toImage();
                const QColor top = shot.pixelColor(shot.width() / 2, 0);
                const QColor fill = shot.pixelColor(4, shot.height() / 2);
                // The limit of 40 is shared by all three channels, which leaves room for an edge
                // blended with its surroundings but not for a different colour of the palette that
                // lies further off.
                EXPECT_LT(ledgerColourGap(top, ledgerLookEdge(row.look, dark)), 40) << top.name().toStdString();
                EXPECT_LT(ledgerColourGap(fill, ledgerLookFill(row.look, dark)), 40) << fill.name().toStdString();
                EXPECT_FALSE(inkTouchesSides(button));
                EXPECT_GE(renderedContrast(shot, button, button), 4.5);
                ++checked;
            }
        };

        ContactDetailScreen *customer = customerLedger(1000, 400, 600);
        check(customer, "customer");
        QPushButton *receive = nullptr;
        QTRY_VERIFY((receive = customer->findChild<QPushButton *>(QStringLiteral("receivePaymentButton"))));
        press(receive);
        auto *receipt = openedDialog<ReceivePaymentDialog>();
        check(receipt, "receipt");
        receipt->reject();
        QTRY_VERIFY(!modal<ReceivePaymentDialog>());

        ContactDetailScreen *vendor = supplierLedger();
        // The bill's row comes with the ledger's read of the bills.
        const auto billRowShown = [vendor] {
            const QList<QPushButton *> edits = vendor->findChildren<QPushButton *>(QStringLiteral("editPaymentButton"));
            return std::any_of(edits.cbegin(), edits.cend(), [](const QPushButton *edit) { return edit->isVisible(); });
        };
        QTRY_VERIFY(billRowShown());
        check(vendor, "vendor");
        press(child<QPushButton>(vendor, "payDueButton"));
        auto *payment = openedDialog<PaySupplierDialog>();
        check(payment, "supplierPayment");
        payment->reject();
        QTRY_VERIFY(!modal<PaySupplierDialog>());
        press(child<QPushButton>(vendor, "addStockBillButton"));
        auto *stockIn = openedDialog<RecordPurchaseDialog>();
        check(stockIn, "stockIn");
        stockIn->reject();
        QTRY_VERIFY(!modal<RecordPurchaseDialog>());

        // A vendor on the books, for "Pick Vendor ▾".
        books->contacts = { contactRow("v1", "Deccan Pharma", "vendor") };
        // Run after the vendor is put in the books and before the purchase screen is built,
        // because the screen is given the contacts bloc and not the contact rows.
        loadContacts();
        AddPurchaseScreen::Deps deps;
        deps.books = books;
        deps.contacts = contacts.get();
        auto *purchase = new AddPurchaseScreen(std::move(deps), std::nullopt);
        show(purchase);
        check(purchase, "purchase");
        // Proves that no row was passed over: a misspelt surface name in the table would match
        // nothing and otherwise go unnoticed. The counter starts again at 0 for each theme.
        EXPECT_EQ(checked, static_cast<int>(std::size(rows)));
    }
}

TEST_F(MoneyScreensTest, ReceivesAPartPaymentFromTheCustomersLedgerByKeyboard)
{
    ContactDetailScreen *screen = customerLedger(1000, 400, 600);
    QPushButton *receive = nullptr;
    QTRY_VERIFY((receive = screen->findChild<QPushButton *>(QStringLiteral("receivePaymentButton"))));
    press(receive);
    auto *dialog = openedDialog<ReceivePaymentDialog>();
    ASSERT_NE(dialog, nullptr);
    // The dialog shows only the last part of the invoice number: INV-2024-0007 becomes #0007.
    EXPECT_EQ(child<QLabel>(dialog, "invoiceNumberLabel")->text(), q("Invoice #0007"));
    EXPECT_EQ(child<QLabel>(dialog, "pendingDueLabel")->text(), q("Pending Due: ₹600"));
    // The amount opens filled with what is still due, 600, and not with the invoice's total of
    // 1000.
    auto *amount = child<QLineEdit>(dialog, "amountLineEdit");
    EXPECT_EQ(amount->text(), q("600"));
    EXPECT_EQ(dialog->selectedMode(), q("Credit"));
    saveScreenshot(dialog, QStringLiteral("parties_receive_payment"));

    // Nothing above 0: the dialog stays, nothing is written.
    typeInto(amount, q("0"));
    QTest::keyClick(amount, Qt::Key_Return);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_TRUE(books->receipts.empty());

    typeInto(amount, q("250"));
    press(chip(dialog, "UPI"));
    EXPECT_EQ(dialog->selectedMode(), q("UPI"));
    auto *note = child<QLineEdit>(dialog, "noteLineEdit");
    // The blanks at both ends are deliberate: the receipt checked below must hold the note
    // trimmed, with the blank inside it kept.
    typeInto(note, q(" GPay 1st "));
    // Forgets the reloads noted while the ledger opened, so the list compared at the end holds
    // only those that the saved receipt set off.
    loads.clear();
    QTest::keyClick(note, Qt::Key_Return);
    // Waits for the dialog to close and only then reads the receipts. They are asserted without a
    // further wait, so a dialog that closed ahead of its write could fail on the next line.
    QTRY_VERIFY(!modal<ReceivePaymentDialog>());
    ASSERT_EQ(books->receipts.size(), 1U);
    EXPECT_EQ(readString(books->receipts[0], "invoice_id"), q("i1"));
    EXPECT_DOUBLE_EQ(readDouble(books->receipts[0], "amount"), 250);
    EXPECT_EQ(readString(books->receipts[0], "payment_method"), q("UPI"));
    EXPECT_EQ(readString(books->receipts[0], "note"), q("GPay 1st"));
    EXPECT_EQ(messages, QStringList { q("₹250 received via UPI! Reridar updated.") });
    // The order counts as well as the content: all five reloads, each once, after a receipt.
    EXPECT_EQ(loads, (QStringList { q("invoices"), q("contacts"), q("finance"), q("products"), q("dashboard") }));
}

TEST_F(MoneyScreensTest, FullDueFillsThePaisaAndAFailedReceiptKeepsTheDialogOpen)
{
    // A due with paise in it. The field shows 100.40 with two decimals, while a whole amount such
    // as 600 is shown without any.
    ContactDetailScreen *screen = customerLedger(100.40, 0, 100.40);
    QPushButton *receive = nullptr;
    QTRY_VERIFY((receive = screen->findChild<QPushButton *>(QStringLiteral("receivePaymentButton"))));
    press(receive);
    auto *dialog = openedDialog<ReceivePaymentDialog>();
    ASSERT_NE(dialog, nullptr);
    auto *amount = child<QLineEdit>(dialog, "amountLineEdit");
    EXPECT_EQ(amount->text(), q("100.40"));
    // Moves the field off the due first; otherwise the button could do nothing and the check after
    // it would still pass.
    typeInto(amount, q("100"));
    press(child<QPushButton>(dialog, "fullDueButton"));
    EXPECT_EQ(amount->text(), q("100.40"));

    // Makes the books refuse the write with this text. The dialog has to show it, stay open and
    // announce nothing, so that the user can try again with the entries kept.
    books->failWrite = q("database is locked");
    press(child<QPushButton>(dialog, "saveButton"));
    QTRY_COMPARE(dialog->errorText(), q("database is locked"));
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_TRUE(messages.isEmpty());

    // The second try uses the same open dialog with nothing typed again. One receipt of 100.40 at
    // the end shows that the failed try left none behind and that the amount survived it.
    books->failWrite.clear();
    books->receiptChange = 0;
    press(child<QPushButton>(dialog, "saveButton"));
    QTRY_VERIFY(!modal<ReceivePaymentDialog>());
    ASSERT_EQ(books->receipts.size(), 1U);
    EXPECT_DOUBLE_EQ(readDouble(books->receipts[0], "amount"), 100.40);
    EXPECT_EQ(readString(books->receipts[0], "payment_method"), q("Credit"));
    // A note left blank is written as null, not as an empty string.
    EXPECT_TRUE(books->receipts[0]["note"].is_null());
    EXPECT_EQ(messages, QStringList { q("₹100.40 received via Credit! Reridar updated.") });
}

TEST_F(MoneyScreensTest, TheReceiptNamesTheChangeTheBooksGaveBack)
{
    ContactDetailScreen *screen = customerLedger(600, 0, 600);
    QPushButton *receive = nullptr;
    QTRY_VERIFY((receive = screen->findChild<QPushButton *>(QStringLiteral("receivePaymentButton"))));
    press(receive);
    auto *dialog = openedDialog<ReceivePaymentDialog>();
    ASSERT_NE(dialog, nullptr);
    typeInto(child<QLineEdit>(dialog, "amountLineEdit"), q("700"));
    press(chip(dialog, "Cash"));
    // The change is what the books answer, so it is set before the save. Of the 700 handed over,
    // 100 comes back, and the message names 700 - 100 = 600 as settled. With a change of 0, as in
    // the test above, the wording is "received" instead.
    books->receiptChange = 100;
    press(child<QPushButton>(dialog, "saveButton"));
    QTRY_COMPARE(messages, QStringList { q("₹600 settled via Cash (Change: ₹100)!") });
}

TEST_F(MoneyScreensTest, PaySupplierRefusesAboveTheDueAndPutsACashReferenceInTheNote)
{
    books->purchases = { vendorBill("b1", "B-77", 1000, 400, 600) };
    ContactDetailScreen *screen = supplierLedger();
    EXPECT_EQ(child<QPushButton>(screen, "paySupplierButton")->text(), q("💸 Pay Supplier (₹600)"));
    QPushButton *pay = nullptr;
    QTRY_VERIFY((pay = screen->findChild<QPushButton *>(QStringLiteral("payDueButton"))));
    press(pay);
    auto *dialog = openedDialog<PaySupplierDialog>();
    ASSERT_NE(dialog, nullptr);
    auto *amount = child<QLineEdit>(dialog, "amountLineEdit");
    EXPECT_EQ(amount->text(), q("600"));
    press(child<QPushButton>(dialog, "halfDueButton"));
    // Half of the due of 600, not half of the bill's total of 1000.
    EXPECT_EQ(amount->text(), q("300"));
    EXPECT_EQ(child<QLabel>(dialog, "referenceLabel")->text(), q("UPI ID / UTR / Reference No."));
    saveScreenshot(dialog, QStringLiteral("parties_pay_supplier"));

    // The due may be passed by one paisa and no more: with 600 due, 600.02 is refused here and
    // 600.01 is accepted further down. The slack keeps a rounding difference from blocking a full
    // payment.
    typeInto(amount, q("600.02"));
    QTest::keyClick(amount, Qt::Key_Return);
    QTRY_COMPARE(dialog->errorText(), q("Payment cannot exceed the pending due of ₹600."));
    EXPECT_TRUE(books->supplierPayments.empty());

    typeInto(amount, q("600.01"));
    press(chip(dialog, "Cash"));
    // The same field serves two purposes, and its label follows the mode: a transfer's reference
    // for UPI, a free remark for cash. Where the text is written changes with it.
    EXPECT_EQ(child<QLabel>(dialog, "referenceLabel")->text(), q("Payment Note / Remarks (Optional)"));
    auto *reference = child<QLineEdit>(dialog, "referenceLineEdit");
    typeInto(reference, q("from counter"));
    QTest::keyClick(reference, Qt::Key_Return);
    QTRY_VERIFY(!modal<PaySupplierDialog>());
    ASSERT_EQ(books->supplierPayments.size(), 1U);
    const JsonMap &written = books->supplierPayments[0];
    EXPECT_EQ(readString(written, "purchase_id"), q("b1"));
    // The amount is written as typed, one paisa over the due, and not cut back to 600.
    EXPECT_DOUBLE_EQ(readDouble(written, "amount"), 600.01);
    // For cash the typed text goes to the note and the reference stays null, so a remark is not
    // taken for a transfer number.
    EXPECT_EQ(readString(written, "note"), q("from counter"));
    EXPECT_TRUE(written["reference"].is_null());
    EXPECT_EQ(messages, QStringList { q("Payment of ₹600 recorded via Cash! Due deducted.") });
}

TEST_F(MoneyScreensTest, ASupplierBillSavedElsewhereJoinsTheOpenLedger)
{
    MutationNotifier notifier;
    // Set before `supplierLedger`, because the ledger gets the pointer when it is built. The
    // notifier lives on this test's stack, which is why the field is cleared again at the end.
    changes = &notifier;
    books->purchases = { vendorBill("b1", "B-77", 1000, 400, 600) };
    ContactDetailScreen *screen = supplierLedger();
    ASSERT_EQ(screen->bills().size(), 1U);
    EXPECT_EQ(child<QPushButton>(screen, "paySupplierButton")->text(), q("💸 Pay Supplier (₹600)"));
    QWidget *focused = QApplication::focusWidget();

    // The purchase entry saves a second bill of this supplier.
    {
        // The row is added under the books' mutex, and the inner block ends before the bump, so a
        // read that the signal sets off does not find the lock still held by the test.
        QMutexLocker lock(&books->mutex);
        books->purchases.push_back(vendorBill("b2", "B-78", 800, 0, 800));
    }
    notifier.bump(DataChange::of({ tables::kPurchases, tables::kPurchaseItems }).tables);
    QTRY_COMPARE(screen->bills().size(), 2U);
    // 600 still due on the first bill plus 800 on the new one, with the thousands grouped.
    EXPECT_EQ(child<QPushButton>(screen, "paySupplierButton")->text(), q("💸 Pay Supplier (₹1,400)"));
    // The refresh must not disturb the reader: the bills segment stays chosen, the focus stays on
    // the widget that had it, and the screen does not show itself as loading.
    EXPECT_EQ(screen->selectedSegment(), 1);
    EXPECT_EQ(QApplication::focusWidget(), focused);
    EXPECT_FALSE(screen->isLoading());
    changes = nullptr;
}

TEST_F(MoneyScreensTest, ALongLedgerMakesAPageOfBillsAndTheNextAsItIsScrolled)
{
    MutationNotifier notifier;
    changes = &notifier;
    for (int i = 0; i < 100; ++i) {
        const std::string id = "b" + std::to_string(i);
        const std::string reference = "B-" + std::to_string(i);
        books->purchases.push_back(vendorBill(id.c_str(), reference.c_str(), 1000, 400, 600));
    }
    ContactDetailScreen *screen = supplierLedger();
    // The ledger holds all 100 bills from the start; it is only the row widgets that are made a
    // page at a time, as the checks below count.
    ASSERT_EQ(screen->bills().size(), 100U);
    QLayout *rows = child<QWidget>(screen, "ledgerList")->layout();
    QScrollBar *bar = child<QScrollArea>(screen, "ledgerScrollArea")->verticalScrollBar();
    // The rows made, in list order, by the bill each shows.
    const auto shownBills = [&] {
        QStringList ids;
        for (int i = 0; i < rows->count(); ++i)
            if (auto *card = rows->itemAt(i)->widget()->findChild<QWidget *>(QStringLiteral("billCard")))
                ids << card->property("purchaseId").toString();
        return ids;
    };
    QStringList every;
    for (const JsonMap &bill : screen->bills())
        every << readString(bill, "id");
    EXPECT_EQ(shownBills(), every.mid(0, ContactDetailScreen::kRowPage));

    // Each time the reader reaches the end the next page follows, until every bill shows.
    for (const int made : { 80, 100 }) {
        QTRY_VERIFY(bar->maximum() > bar->value()); // the rows made last are laid out
        // A scroll bar reports a change only when its value really moves. The wait above makes
        // sure there is room left to scroll, since setting the maximum again would bring no new
        // page.
        bar->setValue(bar->maximum());
        QTRY_COMPARE(rows->count(), made);
    }
    EXPECT_EQ(shownBills(), every);

    // A bill saved elsewhere refreshes the ledger as far as it was made, where it was.
    QTRY_VERIFY(bar->maximum() > 0);
    bar->setValue(bar->maximum() / 2);
    const int at = bar->value();
    {
        QMutexLocker lock(&books->mutex);
        books->purchases.push_back(vendorBill("b100", "B-100", 500, 0, 500));
    }
    notifier.bump(DataChange::of({ tables::kPurchases }).tables);
    QTRY_COMPARE(screen->bills().size(), 101U);
    // The refresh must not fall back to the first page. Either 100 or 101 rows will do, as the new
    // bill may or may not have its row made yet.
    EXPECT_GE(rows->count(), 100);
    // Waited for and not read at once, because the scroll range can change while the rebuilt rows
    // are laid out.
    QTRY_COMPARE(bar->value(), at);
    EXPECT_EQ(screen->selectedSegment(), 1);
    changes = nullptr;
}

TEST_F(MoneyScreensTest, EditPaymentMarksFullUdharAndFullPaidToThePaisa)
{
    books->purchases = { vendorBill("b1", "B-77", 1234.40, 400, 834.40) };
    ContactDetailScreen *screen = supplierLedger();
    QPushButton *edit = nullptr;
    QTRY_VERIFY((edit = screen->findChild<QPushButton *>(QStringLiteral("editPaymentButton"))));
    press(edit);
    auto *dialog = openedDialog<AdjustPurchasePaymentDialog>();
    ASSERT_NE(dialog, nullptr);
    auto *paid = child<QLineEdit>(dialog, "paidLineEdit");
    EXPECT_EQ(paid->text(), q("400"));
    EXPECT_EQ(child<QLabel>(dialog, "dueSummaryLabel")->text(), q("Due (Udhar): ₹834.40"));
    press(child<QPushButton>(dialog, "markPaidButton"));
    // Marking the bill paid fills its whole total of 1234.40, not the 834.40 still due, because
    // this field holds all that has been paid on the bill.
    EXPECT_EQ(paid->text(), q("1234.40"));
    EXPECT_EQ(dialog->selectedMode(), q("Cash"));
    EXPECT_EQ(child<QLabel>(dialog, "dueSummaryLabel")->text(), q("Due (Udhar): ₹0"));
    saveScreenshot(dialog, QStringLiteral("parties_edit_bill_payment"));
    press(child<QPushButton>(dialog, "markUdharButton"));
    // The opposite mark sets paid to 0 and the mode to Credit. Unlike the receipt dialog, this one
    // accepts a 0 when Return is pressed.
    EXPECT_EQ(paid->text(), q("0"));
    EXPECT_EQ(dialog->selectedMode(), q("Credit"));
    QTest::keyClick(paid, Qt::Key_Return);
    QTRY_VERIFY(!modal<AdjustPurchasePaymentDialog>());
    // The new figure goes out as an edit of the bill's paid amount, and no supplier payment is
    // recorded beside it.
    ASSERT_EQ(books->paymentEdits.size(), 1U);
    EXPECT_DOUBLE_EQ(readDouble(books->paymentEdits[0], "paid_amount"), 0);
    EXPECT_EQ(readString(books->paymentEdits[0], "payment_method"), q("Credit"));
    EXPECT_TRUE(books->paymentEdits[0]["notes"].is_null());
    EXPECT_TRUE(books->supplierPayments.empty());
    EXPECT_EQ(messages, QStringList { q("Bill #B-77 updated! New reridar reflected in Khata.") });
}

TEST_F(MoneyScreensTest, TheLedgerStockInKeepsTheExactCostAndRefusesANegativeOne)
{
    // Three cases of the stock flag: Soap has none, Rice has it set but no stock figure, and
    // Fitting has it off. The list shows stock 4, stock 0 and no stock at all.
    books->products = { JsonMap { { "id", "p1" }, { "name", "Soap" }, { "unit", "pcs" }, { "purchase_price", 12.75 },
                            { "current_stock", 4.0 } },
        JsonMap {
            { "id", "p2" }, { "name", "Rice" }, { "unit", "kg" }, { "purchase_price", 40.0 }, { "track_stock", 1 } },
        JsonMap { { "id", "p3" }, { "name", "Fitting" }, { "unit", "visit" }, { "purchase_price", 150.0 },
            { "current_stock", 0.0 }, { "track_stock", 0 } } };
    ContactDetailScreen *screen = supplierLedger();
    press(child<QPushButton>(screen, "addStockBillButton"));
    auto *dialog = openedDialog<RecordPurchaseDialog>();
    ASSERT_NE(dialog, nullptr);
    auto *product = child<QComboBox>(dialog, "productComboBox");
    // A row written before the stock flag keeps stock; a service shows none.
    EXPECT_EQ(product->itemText(0), q("Soap (Stock: 4)"));
    EXPECT_EQ(product->itemText(1), q("Rice (Stock: 0)"));
    EXPECT_EQ(product->itemText(2), q("Fitting"));
    auto *cost = child<QLineEdit>(dialog, "costLineEdit");
    EXPECT_EQ(cost->text(), q("12.75"));
    EXPECT_FALSE(child<QPushButton>(dialog, "saveButton")->isEnabled());
    press(child<QPushButton>(dialog, "addLineButton"));
    ASSERT_EQ(dialog->lines().size(), 1);
    // Nothing was typed as a quantity, so the line takes the dialog's own: 127.5 / 12.75 = 10.
    EXPECT_DOUBLE_EQ(dialog->billTotal(), 127.5);

    product->setFocus();
    QTest::keyClick(product, Qt::Key_Down);
    // Moving to another product fills in that product's purchase price, in place of the cost shown
    // for the one before.
    EXPECT_EQ(cost->text(), q("40"));
    typeInto(child<QLineEdit>(dialog, "quantityLineEdit"), q("2.5"));
    // A negative cost would lower the bill's total. The line is refused with an error, the list
    // stays at one line, and the quantity typed is still there for the corrected try below.
    typeInto(cost, q("-4"));
    press(child<QPushButton>(dialog, "addLineButton"));
    EXPECT_EQ(dialog->lines().size(), 1);
    EXPECT_FALSE(dialog->errorText().isEmpty());
    typeInto(cost, q("40"));
    press(child<QPushButton>(dialog, "addLineButton"));
    ASSERT_EQ(dialog->lines().size(), 2);
    // 127.5 for the soap plus 2.5 x 40 = 100 for the rice.
    EXPECT_DOUBLE_EQ(dialog->billTotal(), 227.5);
    QTRY_VERIFY(dialog->findChild<QWidget *>(QStringLiteral("purchaseLineRow"))
        && dialog->findChild<QWidget *>(QStringLiteral("purchaseLineRow"))->isVisible());
    saveScreenshot(dialog, QStringLiteral("parties_stock_in"));

    // Choosing a paying mode while nothing is paid fills the whole bill, to the paisa.
    dialog->pickMode(q("UPI"));
    EXPECT_EQ(child<QLineEdit>(dialog, "paidLineEdit")->text(), q("227.50"));
    dialog->pickMode(q("Credit"));
    EXPECT_EQ(child<QLineEdit>(dialog, "paidLineEdit")->text(), q("0"));
    press(child<QPushButton>(dialog, "saveButton"));
    QTRY_VERIFY(!modal<RecordPurchaseDialog>());
    ASSERT_EQ(books->savedBills.size(), 1U);
    const JsonMap &purchase = books->savedBills[0]["purchase"];
    // With nothing paid the bill is saved as pending and its whole total of 227.5 remains due.
    EXPECT_EQ(readString(purchase, "status"), q("pending"));
    EXPECT_DOUBLE_EQ(readDouble(purchase, "paid_amount"), 0);
    EXPECT_DOUBLE_EQ(readDouble(purchase, "remaining_amount"), 227.5);
    EXPECT_EQ(readString(purchase, "payment_method"), q("Credit"));
    EXPECT_EQ(readString(purchase, "supplier_id"), q("v1"));
    // No reference was typed, so the dialog makes one up; only its prefix is checked, as the rest
    // is not fixed by this test.
    EXPECT_TRUE(readString(purchase, "reference_number").startsWith(QLatin1String("PUR-")));
    const JsonMap &items = books->savedBills[0]["items"];
    ASSERT_EQ(items.size(), 2U);
    EXPECT_DOUBLE_EQ(readDouble(items[0], "unit_cost"), 12.75);
    EXPECT_DOUBLE_EQ(readDouble(items[1], "quantity"), 2.5);
    EXPECT_EQ(messages, QStringList { q("Purchase saved! Stock increased for 2 item(s).") });
}

TEST_F(MoneyScreensTest, ThePurchaseListFiguresIgnoreTheSearchAndPayingKeepsHistory)
{
    books->purchases = { vendorBill("b1", "PUR-100001", 1000, 400, 600),
        JsonMap { { "id", "b2-abcdefghij" }, { "supplier_name", "Lakshmi Agencies" }, { "total_amount", 500.0 },
            { "paid_amount", 500.0 }, { "remaining_amount", 0.0 }, { "status", "paid" },
            { "date", "2026-02-11T09:00:00.000" } } };
    PurchasesListScreen::Deps deps;
    deps.books = books;
    deps.showMessage = [this](const QString &text, bool isError) { (isError ? errors : messages).append(text); };
    auto *screen = new PurchasesListScreen(std::move(deps));
    show(screen);
    QTRY_VERIFY(!screen->isLoading());
    // The figures cover both bills: 1000 + 500 = 1500 in total, and 600 + 0 = 600 still to be
    // paid.
    EXPECT_EQ(child<QLabel>(screen, "totalPurchasesValueLabel")->text(), q("₹1,500.00"));
    EXPECT_EQ(child<QLabel>(screen, "pendingPayablesValueLabel")->text(), q("₹600.00"));
    // The cards show once the event loop has run.
    QTRY_VERIFY(screen->findChild<QFrame *>(QStringLiteral("billCard"))
        && screen->findChild<QFrame *>(QStringLiteral("billCard"))->isVisible());
    saveScreenshot(screen, QStringLiteral("parties_purchases_list"));
    auto *search = child<QLineEdit>(screen, "searchLineEdit");
    search->setFocus();
    QTest::keyClicks(search, q("lak"));
    // `shown` gives positions in the full list of bills and not copies of them, so 1 means the
    // second bill, that of Lakshmi Agencies.
    EXPECT_EQ(screen->shown(), std::vector<std::size_t> { 1 });
    EXPECT_EQ(child<QLabel>(screen, "totalPurchasesValueLabel")->text(), q("₹1,500.00"));
    // These keys are added to the text already there, making "lakzz", which matches neither bill.
    QTest::keyClicks(search, q("zz"));
    QTRY_COMPARE(child<QLabel>(screen, "emptyLabel")->text(), q("No bills match your search."));
    search->clear();

    QPushButton *record = nullptr;
    // Only the bill with 600 due can take a payment here. The wait lets the cards come back after
    // the search is cleared.
    QTRY_VERIFY((record = screen->findChild<QPushButton *>(QStringLiteral("recordPaymentButton"))));
    press(record);
    auto *dialog = openedDialog<BillPaymentDialog>();
    ASSERT_NE(dialog, nullptr);
    auto *amount = child<QLineEdit>(dialog, "amountLineEdit");
    EXPECT_EQ(amount->text(), q("600.00"));
    saveScreenshot(dialog, QStringLiteral("parties_purchase_payment"));
    typeInto(amount, q("600.02"));
    QTest::keyClick(amount, Qt::Key_Return);
    QTRY_COMPARE(dialog->errorText(), q("Payment cannot exceed the pending due of ₹600.00."));
    typeInto(amount, q("250"));
    QTest::keyClick(amount, Qt::Key_Return);
    QTRY_VERIFY(!modal<BillPaymentDialog>());
    // The 250 is added as a payment of its own, which is what keeps the history, and the mode is
    // the one this dialog opens with.
    ASSERT_EQ(books->supplierPayments.size(), 1U);
    EXPECT_EQ(readString(books->supplierPayments[0], "payment_method"), q("Bank Transfer"));
    EXPECT_DOUBLE_EQ(readDouble(books->supplierPayments[0], "amount"), 250);
    EXPECT_EQ(messages, QStringList { q("Payment of ₹250.00 recorded successfully!") });
}

TEST_F(MoneyScreensTest, ABillSavedElsewhereJoinsTheListUnderTheTypedSearch)
{
    books->purchases = { vendorBill("b1", "PUR-100001", 1000, 400, 600),
        JsonMap { { "id", "b2" }, { "supplier_name", "Lakshmi Agencies" }, { "total_amount", 500.0 },
            { "paid_amount", 500.0 }, { "remaining_amount", 0.0 }, { "status", "paid" },
            { "date", "2026-02-11T09:00:00.000" } } };
    MutationNotifier notifier;
    PurchasesListScreen::Deps deps;
    deps.books = books;
    deps.changes = &notifier;
    auto *screen = new PurchasesListScreen(std::move(deps));
    show(screen);
    QTRY_VERIFY(!screen->isLoading());
    auto *search = child<QLineEdit>(screen, "searchLineEdit");
    search->setFocus();
    QTest::keyClicks(search, q("lak"));
    ASSERT_EQ(screen->shown(), std::vector<std::size_t> { 1 });

    // The purchase entry saves another bill of the same supplier, then a product edit
    // raises a change the list does not show.
    {
        QMutexLocker lock(&books->mutex);
        books->purchases.push_back(JsonMap { { "id", "b3" }, { "supplier_name", "Lakshmi Agencies" },
            { "total_amount", 800.0 }, { "paid_amount", 0.0 }, { "remaining_amount", 800.0 }, { "status", "unpaid" },
            { "date", "2026-03-02T09:00:00.000" } });
    }
    // Taken before the signal, so the checks below can count the reads it causes: one for a change
    // that names two tables at once, and none for the products.
    const int readsBefore = books->purchaseReads;
    notifier.bump(DataChange::of({ tables::kPurchases, tables::kPurchaseItems }).tables);
    QTRY_COMPARE(screen->bills().size(), 3U);
    EXPECT_EQ(screen->shown().size(), 2U);
    // All three bills count, 1000 + 500 + 800 = 2300, although the search shows only two of them.
    EXPECT_EQ(child<QLabel>(screen, "totalPurchasesValueLabel")->text(), q("₹2,300.00"));
    EXPECT_EQ(search->text(), q("lak"));
    EXPECT_TRUE(search->hasFocus());
    EXPECT_EQ(books->purchaseReads, readsBefore + 1);
    notifier.bump(DataChange::of({ tables::kProducts }).tables);
    // That nothing happens cannot be waited for as a condition, so the event loop is given 50 ms
    // in which an unwanted read would show up in the count.
    QTest::qWait(50);
    EXPECT_EQ(books->purchaseReads, readsBefore + 1);
}

TEST_F(MoneyScreensTest, AnEmptyListSaysSo)
{
    PurchasesListScreen::Deps deps;
    deps.books = books;
    auto *screen = new PurchasesListScreen(std::move(deps));
    show(screen);
    QTRY_VERIFY(!screen->isLoading());
    // A list with no bills has its own text, different from the one for a search that finds
    // nothing, and its figures read as zero instead of staying blank.
    EXPECT_EQ(child<QLabel>(screen, "emptyLabel")->text(), q("No purchase bills recorded yet."));
    EXPECT_EQ(child<QLabel>(screen, "paidToSuppliersValueLabel")->text(), q("₹0.00"));
}

TEST_F(MoneyScreensTest, TheExpenseEntryRefusesNaNReadsGroupedAmountsAndWaitsForTheWrite)
{
    ExpenseBloc expenses(books);
    // Counts how often the screen asks to be closed, which stands for leaving the page, as there
    // is no navigation around it here.
    int pops = 0;
    AddExpenseScreen::Deps deps;
    deps.expenses = &expenses;
    deps.canPop = [] { return true; };
    deps.pop = [&pops] { ++pops; };
    // A fixed clock, so the date shown and the time saved do not depend on when the test runs.
    deps.now = [] { return QDateTime(QDate(2026, 4, 1), QTime(10, 30)); };
    auto *screen = new AddExpenseScreen(std::move(deps));
    show(screen);
    auto *amount = child<QLineEdit>(screen, "amountLineEdit");
    EXPECT_EQ(child<QLineEdit>(screen, "dateLineEdit")->text(), q("2026-04-01"));
    saveScreenshot(screen, QStringLiteral("parties_add_expense"));
    QTest::keyClick(amount, Qt::Key_Return);
    EXPECT_EQ(child<QLabel>(screen, "amountErrorLabel")->text(), q("Required"));
    // Every ordered comparison with NaN is false, so a check for amounts below 0 would not stop
    // it; it needs a refusal of its own.
    typeInto(amount, q("NaN"));
    auto *description = child<QLineEdit>(screen, "descriptionLineEdit");
    QTest::keyClicks(description, q("Diesel"));
    QTest::keyClick(description, Qt::Key_Return);
    EXPECT_FALSE(child<QLabel>(screen, "amountErrorLabel")->isHidden());
    EXPECT_TRUE(books->expenses.empty());
    // A negative expense would raise the profit: refused under the field.
    typeInto(amount, q("-50"));
    QTest::keyClick(description, Qt::Key_Return);
    EXPECT_EQ(child<QLabel>(screen, "amountErrorLabel")->text(), q("Cannot be negative"));
    EXPECT_FALSE(child<QLabel>(screen, "amountErrorLabel")->isHidden());
    // Gives a write started by mistake the time to reach the books before they are checked for
    // being empty.
    QTest::qWait(50);
    EXPECT_TRUE(books->expenses.empty());

    // The comma is read as a thousands separator, so 1500 is saved and not 1.5 or an error.
    typeInto(amount, q("1,500"));
    QPushButton *fuel = nullptr;
    for (QPushButton *button : screen->findChildren<QPushButton *>(QStringLiteral("expenseChip"))) {
        if (button->property("chip").toString() == QLatin1String("Fuel"))
            fuel = button;
    }
    press(fuel);
    // The chip replaces the "Diesel" typed earlier and does not add to it.
    EXPECT_EQ(description->text(), q("Fuel"));
    auto *method = child<QComboBox>(screen, "methodComboBox");
    method->setFocus();
    QTest::keyClick(method, Qt::Key_Down);
    EXPECT_EQ(screen->paymentMethod(), q("Bank"));
    press(child<QPushButton>(screen, "saveExpenseButton"));
    // The screen closes exactly once, and the expense is asserted straight after without another
    // wait: it must already be in the books when the screen asks to close.
    QTRY_COMPARE(pops, 1);
    ASSERT_EQ(books->expenses.size(), 1U);
    const Expense saved = Expense::fromMap(books->expenses[0]);
    EXPECT_DOUBLE_EQ(saved.amount, 1500);
    EXPECT_EQ(saved.description, std::optional<QString>(q("Fuel")));
    EXPECT_EQ(saved.paymentMethod, std::optional<QString>(q("Bank")));
    EXPECT_FALSE(saved.status);
    // With the date left alone, the expense keeps the clock's time of 10:30 as well as its day.
    EXPECT_EQ(saved.date, QDateTime(QDate(2026, 4, 1), QTime(10, 30)));

    // A picked date is midnight of that day; the same date again changes nothing.
    screen->setPickedDate(QDate(2026, 3, 5));
    EXPECT_EQ(screen->selectedDate(), QDateTime(QDate(2026, 3, 5), QTime(0, 0)));
    EXPECT_EQ(child<QLineEdit>(screen, "dateLineEdit")->text(), q("2026-03-05"));
}

TEST_F(MoneyScreensTest, AnOpeningOnlyDueIsPaidOnAccount)
{
    Contact vendor = Contact::fromMap(contactRow("v1", "Deccan Pharma", "vendor"));
    // The vendor starts with 500 owed to him and no bill behind it. `supplierLedger` builds a
    // contact without an opening amount, so this test opens the ledger itself.
    vendor.openingReridar = 500;
    vendor.openingReridarType = QStringLiteral("cr");
    // A settled bill does not stand in for the opening amount.
    books->purchases = { vendorBill("b1", "B-1", 300, 300, 0) };
    ContactDetailScreen *screen = ledgerFor(vendor);
    show(screen);
    QTRY_VERIFY(!screen->isLoading());
    EXPECT_DOUBLE_EQ(screen->totals().balance, 500);
    press(child<QPushButton>(screen, "paySupplierButton"));
    // The same button that names the supplier's due opens this dialog here, because the only bill
    // has nothing left to pay and the money cannot be put against it.
    auto *dialog = openedDialog<OnAccountPaymentDialog>();
    ASSERT_NE(dialog, nullptr);
    auto *amount = child<QLineEdit>(dialog, "amountLineEdit");
    EXPECT_EQ(amount->text(), q("500"));
    saveScreenshot(dialog, QStringLiteral("parties_on_account"));
    // The same limit as for a single bill, taken against the opening amount: two paise over 500 is
    // refused.
    typeInto(amount, q("500.02"));
    QTest::keyClick(amount, Qt::Key_Return);
    QTRY_COMPARE(dialog->errorText(), q("Payment cannot exceed the pending due of ₹500."));
    typeInto(amount, q("500"));
    QTest::keyClick(amount, Qt::Key_Return);
    QTRY_VERIFY(!modal<OnAccountPaymentDialog>());
    ASSERT_EQ(books->onAccount.size(), 1U);
    // The payment is written against the contact and not against a bill, with the mode the dialog
    // opened with.
    EXPECT_EQ(readString(books->onAccount[0], "contact_id"), q("v1"));
    EXPECT_DOUBLE_EQ(readDouble(books->onAccount[0], "amount"), 500);
    EXPECT_EQ(readString(books->onAccount[0], "payment_method"), q("UPI"));
    QTRY_VERIFY(!screen->isLoading());
    // The ledger has read the books again: 500 of opening amount less the 500 paid leaves nothing
    // due.
    EXPECT_DOUBLE_EQ(screen->totals().balance, 0);
    EXPECT_EQ(messages, QStringList { q("Payment of ₹500 recorded via UPI! Due deducted.") });
}
