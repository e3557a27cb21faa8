// The invoice desk's actions over the business database, driven by the keyboard: the
// actions sheet, receiving payments, mark paid, cancel and delete behind their question,
// the three prints through the real document service, the WhatsApp bill, the document
// preview in its three formats, and screenshots of each.
#include "core/database/database_helper.h"
#include "core/database/database_rows.h"
#include "core/platform/native_services.h"
#include "core/platform/platform_services.h"
#include "core/presentation/settings/settings_bloc.h"
#include "core/presentation/widgets/floating_message.h"
#include "core/services/pdf_service/pdf_service.h"
#include "core/theme/palette.h"
#include "database_test_support.h"
#include "features/billing/presentation/bloc/invoice_bloc.h"
#include "features/billing/presentation/bloc/invoice_repository.h"
#include "features/invoices/data/invoice_payment_book.h"
#include "features/invoices/invoice_desk_fixtures.h"
#include "features/invoices/presentation/desk_documents.h"
#include "features/invoices/presentation/invoice_desk_actions.h"
#include "features/invoices/presentation/pages/invoice_list_screen.h"
#include "features/invoices/presentation/widgets/desk_question.h"
#include "features/invoices/presentation/widgets/invoice_actions_sheet.h"
#include "features/invoices/presentation/widgets/invoice_card_list.h"
#include "features/invoices/presentation/widgets/invoice_payment_dialog.h"
#include "features/invoices/presentation/widgets/invoice_preview_dialog.h"
#include "features/parties/fake_parties_repository.h"
#include "features/parties/presentation/bloc/contact_bloc.h"
#include "support/memory_settings_storage.h"
#include "support/poppler_reader.h"
#include "support/qtry_gtest.h"
#include "support/screenshots.h"
#include "support/widget_checks.h"

#include <QtCore/QFile>
#include <QtCore/QUrlQuery>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>

#include <gtest/gtest.h>

using namespace tarvello;
using namespace tarvello::test;

namespace {

// Drives the invoice desk from the keyboard against a real test database and checks what reaches
// the tables, the message bar and the fake platform services. A test first writes its invoices
// with store(), then calls open(), which loads the blocs and shows the screen, so the list already
// holds them. focusCard() puts the cursor on a card and choose() picks an entry of its actions
// sheet, which leads to a payment dialog, a question, a print or a preview. The screen holds bare
// pointers to the blocs the fixture owns, so it has to be destroyed before them. PreviewTest adds
// a helper for the document preview.
class InvoiceDeskActionsTest : public DatabaseTest
{
protected:
    void SetUp() override
    {
        DatabaseTest::SetUp();
        // Text formatted through the default locale then reads the same on any machine, with a
        // point before the paise.
        QLocale::setDefault(QLocale::c());
        // The platform and the fixture share these fakes, so a test can read afterwards what was
        // launched or printed, and can tell a fake to refuse or fail.
        platform::setUrlLauncher(launcher);
        platform::setPrinting(printer);
        platform::setFileSelector(files);
        // An answer left over from another test would otherwise reply to this test's first
        // question.
        DeskQuestion::setNextAnswer(std::nullopt);
        // These rows have to be in place before open(), whose LoadSettings reads them. The print
        // and preview tests look for the title, the design and the bank name in the documents, or
        // check that they are left out.
        storage->rows.insert(QStringLiteral("businessName"), QStringLiteral("Sharma Kirana"));
        storage->rows.insert(QStringLiteral("upiId"), QStringLiteral("sharma@upi"));
        storage->rows.insert(QStringLiteral("invoiceTitle"), QStringLiteral("BILL OF SUPPLY"));
        storage->rows.insert(QStringLiteral("invoiceTemplateId"), QStringLiteral("royal_sapphire"));
        storage->rows.insert(QStringLiteral("bankName"), QStringLiteral("Kotak Bank"));
        storage->rows.insert(QStringLiteral("bankAccountNumber"), QStringLiteral("1234567890"));
    }
    void TearDown() override
    {
        DeskQuestion::setNextAnswer(std::nullopt);
        // A test that stops halfway can leave a dialog open. It goes before the blocs, because a
        // preview holds a bare pointer to the settings bloc.
        for (QWidget *top : QApplication::topLevelWidgets())
            if (qobject_cast<QDialog *>(top))
                delete top;
        // The screen was given bare pointers to the three blocs, so it goes first. The database is
        // closed down last, after the blocs that work over it are gone.
        screen.reset();
        settings.reset();
        contacts.reset();
        invoices.reset();
        DatabaseTest::TearDown();
    }

    // Stores an invoice as the counter would have posted it.
    Invoice store(const QString &id, double total, double paid, std::optional<QString> customer = std::nullopt)
    {
        Invoice invoice = deskInvoice(id, QDate(2025, 3, 5), total, paid, std::move(customer));
        // Writes straight to the database, past the invoice bloc, so a screen that is already open
        // does not learn of it. A paid part above zero also leaves a payment row, which the tests
        // that count payments have to allow for.
        helper().insertInvoice(invoice.toMap(), {}, std::nullopt);
        return invoice;
    }

    // Loads the settings, invoices and contacts one after another and builds the screen once they
    // are there. A failed ASSERT in here leaves just this function, not the test that called it.
    // To open a second time, reset the screen first, since the blocs it points to are replaced
    // here.
    void open()
    {
        invoices = std::make_unique<InvoiceBloc>(databaseInvoiceRepository());
        contacts = std::make_unique<ContactBloc>(parties);
        settings = std::make_unique<SettingsBloc>(storage);
        settings->add(LoadSettings {});
        // The shop's name comes from the rows put in by SetUp(), so its arrival shows that the
        // stored settings have been read.
        QTRY_VERIFY(settings->state().businessName.has_value());
        invoices->add(LoadInvoices {});
        QTRY_VERIFY(invoices->loaded() != nullptr);
        contacts->add(LoadContacts {});
        QTRY_VERIFY(contacts->loaded() != nullptr);
        InvoiceListScreen::Deps deps;
        // Bare pointers: the fixture keeps ownership and must outlive the screen's use of them.
        deps.tab.invoices = invoices.get();
        deps.tab.contacts = contacts.get();
        deps.tab.settings = settings.get();
        // Navigation is recorded in place of being carried out, so no other page opens during a
        // test.
        deps.tab.push = [this](const QString &location, const QVariant &extra) { pushes.append({ location, extra }); };
        screen = std::make_unique<InvoiceListScreen>(std::move(deps));
        screen->resize(1280, 860);
        screen->show();
        QApplication::setActiveWindow(screen.get());
        ASSERT_TRUE(QTest::qWaitForWindowExposed(screen.get()));
        // The index behind the cards may still be pending after the window shows. focusCard()
        // walks that index, so it would find nothing if it ran too early.
        QTRY_VERIFY(screen->invoicesTab()->deskIndex() != nullptr && !screen->invoicesTab()->indexPending());
    }
    InvoiceDeskActions *desk() const { return screen->deskActions(); }
    InvoiceCardList *list() const { return screen->invoicesTab()->cardList(); }
    // Puts the keyboard cursor on the card of `invoiceId` and returns it.
    InvoiceCard *focusCard(const QString &invoiceId)
    {
        list()->setFocus(Qt::TabFocusReason);
        for (int row = 0; row < list()->cards()->rowCount(); ++row) {
            // A row of the card list is not a position in the desk index; invoiceAt() translates
            // one into the other before the ids are compared.
            const int i = list()->cards()->invoiceAt(row);
            if (list()->cards()->desk()->row(i).id == invoiceId) {
                list()->setCurrentIndex(list()->cards()->index(row));
                return list()->cardAt(row);
            }
        }
        // No card carries the id, for instance while the list is reloading after a change. Some
        // tests poll for this reason until the card is back.
        return nullptr;
    }
    // Hidden dialogs are passed over, so a null result means that no dialog of this type is on
    // screen. The tests poll on it both to wait for a dialog and to wait for it to close.
    template<typename T> T *dialog() const
    {
        for (QWidget *top : QApplication::topLevelWidgets())
            if (auto *found = qobject_cast<T *>(top); found && found->isVisible())
                return found;
        return nullptr;
    }
    // Empty when there is no bar or it is hidden, so a test can also prove that nothing was said.
    QString messageText() const
    {
        FloatingMessage *bar = FloatingMessage::of(screen.get());
        return bar && bar->isShowing() ? bar->text() : QString();
    }
    // Looks at the colour without asking whether the bar is showing, so it says something about a
    // message just when the text is checked as well.
    bool messageIsRed() const
    {
        FloatingMessage *bar = FloatingMessage::of(screen.get());
        return bar && bar->colour() == message_colours::error;
    }
    // Reads the table itself and not the bloc's copy, so it shows what was committed. Nothing
    // comes back once the invoice is deleted; dereference the result just where the row has to
    // exist.
    std::optional<JsonMap> invoiceRow(const QString &id)
    {
        return db::selectOne(*db(), QStringLiteral("SELECT * FROM invoices WHERE id = ?"), { id });
    }
    // Oldest first, so back() is the payment recorded last.
    std::vector<JsonMap> paymentRows(const QString &id)
    {
        return db::selectMaps(
            *db(), QStringLiteral("SELECT * FROM invoice_payments WHERE invoice_id = ? ORDER BY created_at"), { id });
    }
    // Opens the sheet of the focused card with the menu key and chooses the entry titled `title`.
    void choose(const QString &title)
    {
        // The key acts on the list's current card, so focusCard() has to run before this.
        QTest::keyClick(list(), Qt::Key_Menu);
        QTRY_VERIFY(dialog<InvoiceActionsSheet>() != nullptr);
        InvoiceActionsSheet *sheet = dialog<InvoiceActionsSheet>();
        // The offscreen platform activates no window by itself.
        QApplication::setActiveWindow(sheet);
        QTRY_VERIFY(sheet->isAncestorOf(QApplication::focusWidget()));
        EXPECT_EQ(QApplication::focusWidget(), sheet->entryButtons().value(0)) << "the first entry takes the keyboard";
        // Goes one round further than there are entries: with five it looks at the focus six times
        // and presses Down in between. A title that is not on the sheet therefore ends in the
        // failure below and not in an endless loop.
        for (int n = 0; n <= int(sheet->entryButtons().size()); ++n) {
            QWidget *at = QApplication::focusWidget();
            if (at && at->property("entryTitle").toString() == title) {
                QTest::keyClick(at, Qt::Key_Return);
                // Returns after the sheet has closed, so that the caller can look straight away
                // for the dialog that the entry opened.
                QTRY_VERIFY(dialog<InvoiceActionsSheet>() == nullptr);
                return;
            }
            QTest::keyClick(at ? at : sheet, Qt::Key_Down);
        }
        FAIL() << "no entry " << title.toStdString();
    }
    InvoicePaymentDialog *openPayment(const QString &invoiceId)
    {
        // An EXPECT, because gtest's ASSERT macros return without a value and cannot stand in a
        // function that returns a pointer. The callers check the returned dialog for null instead.
        EXPECT_NE(focusCard(invoiceId), nullptr);
        choose(QStringLiteral("Receive Payment (Partial / Full)"));
        InvoicePaymentDialog *payment = dialog<InvoicePaymentDialog>();
        if (payment)
            QApplication::setActiveWindow(payment);
        return payment;
    }
    void typeAmount(InvoicePaymentDialog *payment, const QString &text)
    {
        // Clears the prefilled due and then types key by key, so the text passes through the
        // field's own input handling, unlike a setText(). An empty text leaves the field empty,
        // which is one of the refused amounts.
        payment->amountField()->setFocus();
        QTest::keyClick(payment->amountField(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(payment->amountField(), Qt::Key_Backspace);
        QTest::keyClicks(payment->amountField(), text);
    }

    std::shared_ptr<FakeUrlLauncher> launcher = std::make_shared<FakeUrlLauncher>();
    std::shared_ptr<FakePrintingService> printer = std::make_shared<FakePrintingService>();
    std::shared_ptr<FakeFileSelector> files = std::make_shared<FakeFileSelector>();
    std::shared_ptr<FakePartiesRepository> parties = std::make_shared<FakePartiesRepository>();
    std::shared_ptr<MemorySettingsStorage> storage = std::make_shared<MemorySettingsStorage>();
    std::unique_ptr<InvoiceBloc> invoices;
    std::unique_ptr<ContactBloc> contacts;
    std::unique_ptr<SettingsBloc> settings;
    // Declared after the blocs, so that plain member destruction, which runs in reverse order,
    // would also take the screen down first.
    std::unique_ptr<InvoiceListScreen> screen;
    QList<QPair<QString, QVariant>> pushes;
};

// With 1500 due and 2000 handed over, 1500 is booked and 500 is named as change. Storing the typed
// 2000 would leave the invoice with more paid than its total.
TEST_F(InvoiceDeskActionsTest, APaymentAboveTheDueStoresTheDueAndNamesTheChange)
{
    store(QStringLiteral("a"), 1500, 0, QStringLiteral("Ravi"));
    open();
    InvoicePaymentDialog *payment = openPayment(QStringLiteral("a"));
    ASSERT_NE(payment, nullptr);
    EXPECT_EQ(payment->amountField()->text(), QStringLiteral("1500"));
    typeAmount(payment, QStringLiteral("2000"));
    // Pressed with the space bar, so the choice of payment mode is shown to work without a mouse.
    QTest::keyClick(payment->findChild<QPushButton *>(QStringLiteral("modeChip_UPI")), Qt::Key_Space);
    EXPECT_EQ(payment->selectedMode(), QStringLiteral("UPI"));
    QTest::keyClick(payment->amountField(), Qt::Key_Return);
    QTRY_VERIFY(dialog<InvoicePaymentDialog>() == nullptr);
    // Polled, since the message can come after the dialog has closed.
    QTRY_COMPARE(messageText(), q("₹1500 settled via UPI (Change: ₹500)!"));
    EXPECT_FALSE(messageIsRed());
    const std::vector<JsonMap> rows = paymentRows(QStringLiteral("a"));
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_DOUBLE_EQ(db::num(rows.back(), "amount"), 1500);
    EXPECT_EQ(db::optText(rows.back(), "payment_method"), QStringLiteral("UPI"));
    EXPECT_EQ(db::optText(*invoiceRow(QStringLiteral("a")), "status"), QStringLiteral("paid"));
    // The holder reloads, so the card shows the settled bill.
    QTRY_VERIFY(invoices->loaded() && invoices->loaded()->invoices.value(0).remainingAmount == 0);
}

TEST_F(InvoiceDeskActionsTest, ThePrefillSettlesADueWithPaise)
{
    store(QStringLiteral("p"), 100.40, 0);
    open();
    InvoicePaymentDialog *payment = openPayment(QStringLiteral("p"));
    ASSERT_NE(payment, nullptr);
    EXPECT_EQ(payment->amountField()->text(), QStringLiteral("100.40"));
    typeAmount(payment, QStringLiteral("20"));
    // The button has to bring back the exact due after another amount was typed, paise included.
    QTest::mouseClick(payment->findChild<QPushButton *>(QStringLiteral("fullDueButton")), Qt::LeftButton);
    EXPECT_EQ(payment->amountField()->text(), QStringLiteral("100.40"));
    QTest::keyClick(payment->amountField(), Qt::Key_Return);
    QTRY_VERIFY(dialog<InvoicePaymentDialog>() == nullptr);
    const std::optional<JsonMap> row = invoiceRow(QStringLiteral("p"));
    EXPECT_EQ(db::optText(*row, "status"), QStringLiteral("paid"));
    // A small tolerance, because the remainder comes from subtracting floating-point numbers.
    EXPECT_NEAR(db::num(*row, "remaining_amount"), 0, 1e-9);
    // The message rounds to whole rupees, so 100.40 reads as ₹100 although the row is settled in
    // full.
    QTRY_COMPARE(messageText(), q("₹100 received via Cash! Reridar updated."));
}

TEST_F(InvoiceDeskActionsTest, AnAmountThatIsNoAmountKeepsTheDialogOpenWithItsMessage)
{
    store(QStringLiteral("b"), 900, 0);
    open();
    InvoicePaymentDialog *payment = openPayment(QStringLiteral("b"));
    ASSERT_NE(payment, nullptr);
    // NaN and Infinity are words that common number parsers such as strtod accept, so checking
    // that the text parses is not enough. Zero, a negative number and an empty field are refused
    // too.
    for (const char *typed : { "abc", "NaN", "0", "-5", "Infinity", "" }) {
        typeAmount(payment, QString::fromLatin1(typed));
        QTest::keyClick(payment->amountField(), Qt::Key_Return);
        // Gives a dialog that wrongly closes the time to do so; that something does not happen
        // cannot be polled for.
        QTest::qWait(20);
        EXPECT_EQ(dialog<InvoicePaymentDialog>(), payment) << typed;
        // Asks whether the label is shown within its dialog, whatever the state of the window
        // itself.
        EXPECT_TRUE(payment->errorLabel()->isVisibleTo(payment)) << typed;
        EXPECT_FALSE(payment->errorLabel()->text().isEmpty()) << typed;
        EXPECT_EQ(payment->amountField()->text(), QString::fromLatin1(typed)) << "the amount stays as typed";
    }
    EXPECT_TRUE(paymentRows(QStringLiteral("b")).empty());
    QTest::keyClick(payment, Qt::Key_Escape);
    QTRY_VERIFY(dialog<InvoicePaymentDialog>() == nullptr);
    EXPECT_TRUE(paymentRows(QStringLiteral("b")).empty());
}

TEST_F(InvoiceDeskActionsTest, CancelledAndSettledInvoicesAreRefusedBeforeTheDialog)
{
    store(QStringLiteral("paid"), 500, 500);
    // Stored with its 700 unpaid, so it is the cancellation, and not a settled amount, that the
    // refusal has to notice. It is cancelled before open(), so the screen loads it in that state.
    store(QStringLiteral("void"), 700, 0);
    helper().cancelInvoice(QStringLiteral("void"));
    open();
    for (const char *id : { "paid", "void" }) {
        const Invoice *invoice = nullptr;
        for (const Invoice &each : invoices->loaded()->invoices)
            if (each.id == QLatin1String(id))
                invoice = &each;
        ASSERT_NE(invoice, nullptr);
        // Calls the desk directly, without the sheet. A refusal returns no dialog, and the message
        // is already up when the call comes back, so nothing is polled here.
        EXPECT_EQ(desk()->showReceivePaymentDialog(list(), *invoice), nullptr) << id;
        EXPECT_EQ(messageText(), q("Cannot collect payment on a cancelled or fully paid invoice.")) << id;
        EXPECT_TRUE(messageIsRed());
    }
}

TEST_F(InvoiceDeskActionsTest, AnInvoiceCancelledOrDeletedMeanwhileWritesNothingAndSaysWhy)
{
    store(QStringLiteral("c"), 1000, 0);
    store(QStringLiteral("d"), 1000, 0);
    open();
    InvoicePaymentDialog *payment = openPayment(QStringLiteral("c"));
    ASSERT_NE(payment, nullptr);
    // Goes through the database helper while the dialog is open, as another till might do it. The
    // dialog still holds the old invoice, so the refusal has to come when the payment is saved.
    helper().cancelInvoice(QStringLiteral("c"));
    typeAmount(payment, QStringLiteral("400"));
    QTest::keyClick(payment->amountField(), Qt::Key_Return);
    // Saving may finish later, so this waits until it has ended and the error shows. The dialog
    // stays open with the typed 400 in place.
    QTRY_VERIFY(!payment->isSaving() && payment->errorLabel()->isVisibleTo(payment));
    EXPECT_EQ(payment->errorLabel()->text(), QStringLiteral("Cannot record payment on a cancelled invoice"));
    EXPECT_EQ(dialog<InvoicePaymentDialog>(), payment);
    EXPECT_EQ(payment->amountField()->text(), QStringLiteral("400"));
    EXPECT_TRUE(paymentRows(QStringLiteral("c")).empty());
    QTest::keyClick(payment, Qt::Key_Escape);
    QTRY_VERIFY(dialog<InvoicePaymentDialog>() == nullptr);

    payment = openPayment(QStringLiteral("d"));
    ASSERT_NE(payment, nullptr);
    helper().deleteInvoice(QStringLiteral("d"));
    // Nothing is typed this time: Return sends the prefilled due of 1000 for an invoice that has
    // just been deleted.
    QTest::keyClick(payment->amountField(), Qt::Key_Return);
    QTRY_VERIFY(!payment->isSaving() && payment->errorLabel()->isVisibleTo(payment));
    EXPECT_EQ(payment->errorLabel()->text(), QStringLiteral("This invoice no longer exists."));
    // Counts the whole table. Neither invoice was stored with a paid part, so even one row would
    // come from a refused payment.
    EXPECT_EQ(count(QStringLiteral("invoice_payments")), 0);
    EXPECT_NE(messageText(), q("₹1000 received via Cash! Reridar updated."));
}

// Talks to the payment book without any window, so the rules are shown to hold in the book itself
// and not merely in the dialog.
TEST_F(InvoiceDeskActionsTest, TheBookRefusesASettledOrMissingInvoiceWithoutARow)
{
    store(QStringLiteral("s"), 300, 300);
    store(QStringLiteral("t"), 300, 100);
    const qint64 before = count(QStringLiteral("invoice_payments")); // the counter's first payments
    const std::shared_ptr<InvoicePaymentBook> book = databasePaymentBook();
    // The settled and the unknown invoice are both refused by an exception, and the count stays
    // where it was, so nothing is left half written.
    EXPECT_THROW(book->receive(QStringLiteral("s"), 50, std::nullopt, QStringLiteral("Cash")), PaymentRefused);
    EXPECT_THROW(book->receive(QStringLiteral("gone"), 50, std::nullopt, QStringLiteral("Cash")), PaymentRefused);
    EXPECT_EQ(count(QStringLiteral("invoice_payments")), before);
    // 100 of 300 is paid, so 200 is due. Tendering 250 stores 200 and returns the 50 change, and
    // the note keeps both figures behind the caller's own words.
    EXPECT_DOUBLE_EQ(book->receive(QStringLiteral("t"), 250, QStringLiteral("GPay"), QStringLiteral("UPI")), 50);
    EXPECT_EQ(count(QStringLiteral("invoice_payments")), before + 1);
    const std::vector<JsonMap> rows = paymentRows(QStringLiteral("t"));
    ASSERT_FALSE(rows.empty());
    EXPECT_DOUBLE_EQ(db::num(rows.back(), "amount"), 200);
    EXPECT_EQ(db::optText(rows.back(), "note"), q("GPay (Tendered: ₹250.00, Change: ₹50.00)"));
}

TEST_F(InvoiceDeskActionsTest, CancelAndDeleteActOnlyAfterYes)
{
    store(QStringLiteral("x"), 800, 0, QStringLiteral("Meena"));
    open();
    ASSERT_NE(focusCard(QStringLiteral("x")), nullptr);
    // The answer is set before the entry is chosen, because the question is answered during that
    // step without a dialog for the test to click.
    DeskQuestion::setNextAnswer(false);
    choose(QStringLiteral("Cancel Invoice"));
    ASSERT_TRUE(DeskQuestion::lastQuestion().has_value());
    EXPECT_TRUE(DeskQuestion::lastQuestion()->text.contains(QStringLiteral("#INV-x (Meena")));
    // After a No there is no event to wait for, so a short pause lets a mistaken write arrive
    // before the row is checked.
    QTest::qWait(50);
    EXPECT_NE(db::optText(*invoiceRow(QStringLiteral("x")), "status"), QStringLiteral("cancelled"));
    EXPECT_TRUE(messageText().isEmpty());

    DeskQuestion::setNextAnswer(true);
    ASSERT_NE(focusCard(QStringLiteral("x")), nullptr);
    choose(QStringLiteral("Cancel Invoice"));
    QTRY_COMPARE(messageText(), QStringLiteral("Invoice cancelled."));
    EXPECT_EQ(db::optText(*invoiceRow(QStringLiteral("x")), "status"), QStringLiteral("cancelled"));

    // The cancellation makes the list load again, and loaded() can be null in between, so this
    // polls until the card is back and has the cursor. It also shows that a cancelled invoice can
    // still be deleted.
    QTRY_VERIFY(invoices->loaded() && focusCard(QStringLiteral("x")) != nullptr);
    DeskQuestion::setNextAnswer(false);
    choose(QStringLiteral("Delete Invoice"));
    QTest::qWait(50);
    EXPECT_TRUE(invoiceRow(QStringLiteral("x")).has_value());
    DeskQuestion::setNextAnswer(true);
    ASSERT_NE(focusCard(QStringLiteral("x")), nullptr);
    choose(QStringLiteral("Delete Invoice"));
    QTRY_COMPARE(messageText(), QStringLiteral("Invoice deleted."));
    // The row is gone from the table altogether, where cancelling merely changed its status.
    EXPECT_FALSE(invoiceRow(QStringLiteral("x")).has_value());
}

TEST_F(InvoiceDeskActionsTest, MarkPaidSpeaksAfterTheCommitAndAFailureIsRed)
{
    store(QStringLiteral("m"), 640, 40);
    open();
    ASSERT_NE(focusCard(QStringLiteral("m")), nullptr);
    choose(QStringLiteral("Mark as Paid in Full"));
    QTRY_COMPARE(messageText(), QStringLiteral("Invoice marked as Paid!"));
    EXPECT_EQ(db::optText(*invoiceRow(QStringLiteral("m")), "status"), QStringLiteral("paid"));
    // Storing the invoice with 40 paid made the first row; settling the remaining 600 adds the
    // second.
    ASSERT_EQ(paymentRows(QStringLiteral("m")).size(), 2u) << "the first payment and the settlement";

    // The invoice is gone before the change reaches the books: the books' sentence shows
    // in red, and nothing says it was done.
    const Invoice stale = deskInvoice(QStringLiteral("gone"), QDate(2025, 3, 5), 10, 0);
    // This invoice was never stored and is handed to the desk directly, since there is no card to
    // choose it from.
    desk()->markPaid(list(), stale);
    QTRY_COMPARE(messageText(), QStringLiteral("Invoice not found in this shop."));
    EXPECT_TRUE(messageIsRed());
}

TEST_F(InvoiceDeskActionsTest, ThePrintsGoThroughTheDocumentServiceWithTheirNamesAndPaper)
{
    store(QStringLiteral("7"), 1180, 0, QStringLiteral("Ravi"));
    open();
    InvoiceCard *card = focusCard(QStringLiteral("7"));
    ASSERT_NE(card, nullptr);
    choose(QStringLiteral("Print Standard Bill (A4)"));
    // Each print is awaited before the next is chosen, so the positions 0, 1 and 2 in the job list
    // stand for A4, A5 and receipt below.
    QTRY_COMPARE(printer->jobs().size(), 1);
    ASSERT_NE(focusCard(QStringLiteral("7")), nullptr);
    choose(QStringLiteral("Print Half-Page Bill (A5)"));
    QTRY_COMPARE(printer->jobs().size(), 2);
    ASSERT_NE(focusCard(QStringLiteral("7")), nullptr);
    choose(QStringLiteral("Print Thermal Receipt (80mm)"));
    QTRY_COMPARE(printer->jobs().size(), 3);
    const QList<FakePrintingService::Job> jobs = printer->jobs();
    // The name tells the papers apart for the same invoice, so three prints of one bill do not
    // share a name.
    EXPECT_EQ(jobs[0].name, QStringLiteral("Invoice_INV-7"));
    EXPECT_EQ(jobs[1].name, QStringLiteral("Invoice_A5_INV-7"));
    EXPECT_EQ(jobs[2].name, QStringLiteral("Purja_INV-7"));
    EXPECT_EQ(jobs[0].format, PrintPageFormat::a4Portrait());
    EXPECT_EQ(jobs[1].format, PrintPageFormat::a5Landscape());
    EXPECT_EQ(jobs[2].format, PrintPageFormat::roll80mm());
    for (int n = 0; n < 3; ++n)
        EXPECT_TRUE(flatText(jobs[n].pdf).contains(QStringLiteral("INV-7"))) << n;
    EXPECT_TRUE(flatText(jobs[0].pdf).contains(QStringLiteral("BILL OF SUPPLY")));
    EXPECT_TRUE(flatText(jobs[1].pdf).contains(QStringLiteral("BILL OF SUPPLY")));
    // A4 in points of 1/72 inch: 210 x 297 mm comes to about 595 x 842.
    EXPECT_EQ(pdfPageSizes(jobs[0].pdf).value(0), QStringLiteral("595 x 842"));
    // What each print asks of the generator.
    const SettingsState state = settings->state();
    const Invoice invoice = invoices->loaded()->invoices.value(0);
    // Builds the requests alone, without printing, so the fields can be compared one by one, which
    // the finished PDF would not allow.
    const DocumentRequest a4 = desk_documents::printRequest(invoice_desk::PrintKind::a4, invoice, {}, state, {});
    const DocumentRequest a5 = desk_documents::printRequest(invoice_desk::PrintKind::a5, invoice, {}, state, {});
    const DocumentRequest roll = desk_documents::printRequest(invoice_desk::PrintKind::thermal, invoice, {}, state, {});
    EXPECT_EQ(a4.pageSize, DocumentRequest {}.pageSize) << "A4 passes no page size";
    EXPECT_EQ(a5.pageSize, QStringLiteral("A5"));
    EXPECT_EQ(a4.templateId, QStringLiteral("royal_sapphire"));
    EXPECT_EQ(roll.templateId, QStringLiteral("thermal_80mm")) << "the receipt ignores the chosen design";
    // Compared with a fresh request: the receipt keeps the default title although the settings
    // hold BILL OF SUPPLY, and it leaves the bank out although one is set.
    EXPECT_EQ(roll.invoiceTitle, DocumentRequest {}.invoiceTitle);
    EXPECT_FALSE(roll.bankName.has_value());
    EXPECT_EQ(a4.bankName, QStringLiteral("Kotak Bank"));
}

TEST_F(InvoiceDeskActionsTest, APrintThatFailsSaysSoInRed)
{
    store(QStringLiteral("f"), 100, 0);
    open();
    // The fake now reports a failure for the document, which the desk has to turn into a message
    // with the document's name.
    printer->setDocumentAnswer(PrintResult::failed);
    ASSERT_NE(focusCard(QStringLiteral("f")), nullptr);
    choose(QStringLiteral("Print Standard Bill (A4)"));
    QTRY_COMPARE(messageText(), QStringLiteral("Could not open the print dialog for Invoice_INV-f."));
    EXPECT_TRUE(messageIsRed());
}

TEST_F(InvoiceDeskActionsTest, TheWhatsAppBillOpensItsLinkOrSaysItCannot)
{
    store(QStringLiteral("w"), 1500, 1500, QStringLiteral("Kiran"));
    open();
    InvoiceCard *card = focusCard(QStringLiteral("w"));
    ASSERT_NE(card, nullptr);
    QTest::mouseClick(card->findChild<QPushButton *>(QStringLiteral("whatsAppBillButton")), Qt::LeftButton);
    // Checked without polling: the launch happens within the click.
    ASSERT_EQ(launcher->launched().size(), 1);
    // The bill text is one query value of the link and itself contains a payment link with
    // ampersands. They have to be encoded in the outer link, or the text would end at the first of
    // them; full decoding brings them back for the checks.
    const QString text
        = QUrlQuery(launcher->launched().first()).queryItemValue(QStringLiteral("text"), QUrl::FullyDecoded);
    EXPECT_TRUE(text.contains(QStringLiteral("• Reridar Due: Nil"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("&am=1500.0&cu=INR")));
    launcher->setRefusing(true);
    QTest::mouseClick(card->findChild<QPushButton *>(QStringLiteral("whatsAppBillButton")), Qt::LeftButton);
    EXPECT_EQ(messageText(), QStringLiteral("Could not open WhatsApp."));
}

// Opens the preview without going through the card and its sheet, for tests that need the dialog's
// inner state or a render function of their own. It keeps the database, settings and fakes of the
// desk tests.
class PreviewTest : public InvoiceDeskActionsTest
{
protected:
    InvoicePreviewDialog *preview(invoice_desk::PreviewSubject subject, InvoicePreviewDialog::Deps deps = {})
    {
        // A test that passes no settings gets the fixture's, so open() must have run before.
        if (!deps.settings)
            deps.settings = settings.get();
        auto *shown = InvoicePreviewDialog::show(screen.get(), std::move(deps), std::move(subject));
        // Returns once the first rendering is finished, or after 20 seconds at most. A test whose
        // rendering fails on purpose has to call show() itself, as this would wait for the whole
        // time.
        EXPECT_TRUE(QTest::qWaitFor([shown] { return shown->isRendered(); }, 20000));
        return shown;
    }
};

TEST_F(PreviewTest, EachFormatRendersAtItsPageSizeAndOnlyASwitchRendersAgain)
{
    // Paid is 1179.9991, which leaves 0.0009 open. So small a remainder still has to read as PAID.
    store(QStringLiteral("v"), 1180, 1180 - 0.0009, QStringLiteral("Ravi"));
    open();
    invoice_desk::PreviewSubject subject;
    subject.invoice = invoices->loaded()->invoices.value(0);
    InvoicePreviewDialog *shown = preview(subject);
    EXPECT_EQ(shown->findChild<QLabel *>(QStringLiteral("previewStatusLabel"))->text(), q("● PAID"));
    EXPECT_EQ(shown->renderCount(), 1);
    EXPECT_EQ(pdfPageSizes(shown->pdf()).value(0), QStringLiteral("595 x 842"));
    shown->selectFormat(invoice_desk::PreviewFormat::a4);
    EXPECT_EQ(shown->renderCount(), 1) << "the shown format does nothing";
    shown->selectFormat(invoice_desk::PreviewFormat::a5);
    QTRY_VERIFY_WITH_TIMEOUT(shown->isRendered(), 20000);
    EXPECT_EQ(shown->renderCount(), 2);
    const QSizeF a5 = shown->pageSizes().value(0);
    // The shorter and the longer side are compared, so the check holds for upright and sideways
    // pages: 148 x 210 mm is 419.53 x 595.28 points.
    EXPECT_NEAR(std::min(a5.width(), a5.height()), 419.53, 1.0);
    EXPECT_NEAR(std::max(a5.width(), a5.height()), 595.28, 1.0);
    shown->selectFormat(invoice_desk::PreviewFormat::thermal);
    QTRY_VERIFY_WITH_TIMEOUT(shown->isRendered(), 20000);
    // 80 mm is 80 / 25.4 x 72 = 226.77 points. The height is left unchecked, as just the width is
    // fixed by the roll.
    EXPECT_NEAR(shown->pageSizes().value(0).width(), 226.77, 1.0);
    EXPECT_TRUE(flatText(shown->pdf()).contains(QStringLiteral("INV-v")));

    // Print and save hand over the rendered bytes under the document's file name.
    shown->print();
    ASSERT_EQ(printer->jobs().size(), 1);
    EXPECT_EQ(printer->jobs().first().name, QStringLiteral("Invoice_INV-v.pdf"));
    EXPECT_EQ(printer->jobs().first().format, PrintPageFormat::roll80mm());
    const QString target = tempPath(QStringLiteral("saved.pdf"));
    // Answers the save dialog in advance with a path in the test's temporary folder.
    files->setNextSave(target);
    shown->saveAs();
    QFile saved(target);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    // The file has to match the shown document byte for byte, so what is saved is what was seen.
    EXPECT_EQ(saved.readAll(), shown->pdf());
    // One each for A4, A5 and the receipt; choosing A4 while it was shown added none.
    EXPECT_EQ(shown->renderCount(), 3) << "printing and saving render nothing";
}

TEST_F(PreviewTest, AQuotationIsAnEstimateWithoutBankOrUpi)
{
    open();
    Quotation quotation;
    quotation.id = QStringLiteral("q1");
    quotation.quotationNumber = QStringLiteral("QT-9");
    quotation.customerName = QStringLiteral("Neha");
    quotation.totalAmount = 450;
    quotation.date = QDateTime(QDate(2025, 3, 5), QTime(10, 0));
    invoice_desk::PreviewSubject subject;
    // The quotation is handed over as it is and never stored, so the preview needs nothing from
    // the database for it.
    subject.quotation = quotation;
    QList<DocumentRequest> asked;
    InvoicePreviewDialog::Deps deps;
    deps.render = [&asked](const DocumentRequest &request, bool thermal) {
        // Rendering may run on another thread. The append is handed to the application's thread,
        // so the list is touched by one thread alone, and the request is copied because the
        // reference ends with the call.
        QMetaObject::invokeMethod(qApp, [&asked, request] { asked << request; });
        return desk_documents::render(request, thermal);
    };
    InvoicePreviewDialog *shown = preview(subject, deps);
    EXPECT_EQ(shown->findChild<QLabel *>(QStringLiteral("previewStatusLabel"))->text(), QStringLiteral("ESTIMATE"));
    EXPECT_TRUE(flatText(shown->pdf()).contains(QStringLiteral("ESTIMATE / QUOTATION")));
    EXPECT_TRUE(flatText(shown->pdf()).contains(QStringLiteral("QT-9")));
    EXPECT_FALSE(flatText(shown->pdf()).contains(QStringLiteral("Kotak Bank")));
    shown->selectFormat(invoice_desk::PreviewFormat::thermal);
    QTRY_VERIFY_WITH_TIMEOUT(shown->isRendered(), 20000);
    // The appends can arrive after the rendering is done, so the size is polled before the entries
    // are read. Entry 0 is the first A4 page and entry 1 the receipt.
    QTRY_COMPARE(asked.size(), 2);
    // The design is not the royal_sapphire of the settings, which the invoices print with.
    EXPECT_EQ(asked[0].templateId, QStringLiteral("corporate_gst_audit"));
    EXPECT_EQ(asked[0].invoiceTitle, QStringLiteral("ESTIMATE / QUOTATION"));
    EXPECT_FALSE(asked[0].showBankDetails);
    EXPECT_FALSE(asked[0].showUpiQr);
    EXPECT_TRUE(asked[0].showTerms);
    EXPECT_EQ(asked[0].terms, settings->state().invoiceTerms) << "a quotation without notes prints the terms";
    EXPECT_FALSE(asked[1].showUpiQr);
}

TEST_F(PreviewTest, AFailedRenderingShowsItsMessageAndARetry)
{
    store(QStringLiteral("r"), 100, 0);
    open();
    // Shared and atomic: the render function keeps its own hold on the flag and may read it on
    // another thread while the test changes it.
    auto fail = std::make_shared<std::atomic<bool>>(true);
    InvoicePreviewDialog::Deps deps;
    deps.settings = settings.get();
    deps.render = [fail](const DocumentRequest &request, bool thermal) {
        if (fail->load())
            throw std::runtime_error("the printer font is missing");
        return desk_documents::render(request, thermal);
    };
    invoice_desk::PreviewSubject subject;
    subject.invoice = invoices->loaded()->invoices.value(0);
    auto *shown = InvoicePreviewDialog::show(screen.get(), deps, subject);
    auto *error = shown->findChild<QLabel *>(QStringLiteral("renderErrorLabel"));
    QTRY_VERIFY(error->isVisible());
    // The exception's own words follow a fixed opening, so the user sees the cause.
    EXPECT_EQ(error->text(), QStringLiteral("Could not render the document: the printer font is missing"));
    // With no finished document there is nothing to print, so the button is off until a rendering
    // succeeds.
    EXPECT_FALSE(shown->findChild<QPushButton *>(QStringLiteral("previewPrintButton"))->isEnabled());
    // The same render function succeeds from here on, so the retry button alone has to bring the
    // document up.
    fail->store(false);
    auto *retry = shown->findChild<QPushButton *>(QStringLiteral("retryRenderButton"));
    retry->setFocus();
    QTest::keyClick(retry, Qt::Key_Space);
    QTRY_VERIFY_WITH_TIMEOUT(shown->isRendered(), 20000);
    // A link WhatsApp cannot open says so.
    launcher->setRefusing(true);
    shown->shareWhatsApp();
    // The message belongs to the preview and not to the screen behind it, so messageText(), which
    // asks the screen, would not find it.
    ASSERT_NE(FloatingMessage::of(shown), nullptr);
    EXPECT_EQ(FloatingMessage::of(shown)->text(), QStringLiteral("Could not open WhatsApp."));
}

// Walks through a whole errand without the mouse: take a part payment, print the A5 bill, then
// preview it and switch the format. The steps share one open desk, so each also proves that the
// one before gave the keyboard back.
TEST_F(InvoiceDeskActionsTest, KeyboardOnlyPartPaymentA5PrintAndPreview)
{
    store(QStringLiteral("k"), 2400, 0, QStringLiteral("Kavya"));
    open();
    ASSERT_NE(focusCard(QStringLiteral("k")), nullptr);
    InvoicePaymentDialog *payment = openPayment(QStringLiteral("k"));
    ASSERT_NE(payment, nullptr);
    EXPECT_EQ(QApplication::focusWidget(), payment->amountField());
    // Selecting the text first makes the typed 400 replace the prefilled 2400 and not add to it.
    QTest::keyClick(payment->amountField(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(payment->amountField(), QStringLiteral("400"));
    QTest::keyClick(payment->amountField(), Qt::Key_Return);
    QTRY_VERIFY(dialog<InvoicePaymentDialog>() == nullptr);
    QTRY_COMPARE(messageText(), q("₹400 received via Cash! Reridar updated."));
    // 400 of 2400 leaves 2000 open, so the status is neither unpaid nor paid.
    EXPECT_EQ(db::optText(*invoiceRow(QStringLiteral("k")), "status"), QStringLiteral("partially_paid"));

    QTRY_VERIFY(focusCard(QStringLiteral("k")) != nullptr);
    choose(QStringLiteral("Print Half-Page Bill (A5)"));
    QTRY_COMPARE(printer->jobs().size(), 1);
    EXPECT_EQ(printer->jobs().first().name, QStringLiteral("Invoice_A5_INV-k"));

    ASSERT_NE(focusCard(QStringLiteral("k")), nullptr);
    choose(QStringLiteral("View & Preview Bill"));
    QTRY_VERIFY(dialog<InvoicePreviewDialog>() != nullptr);
    InvoicePreviewDialog *shown = dialog<InvoicePreviewDialog>();
    QApplication::setActiveWindow(shown);
    QTRY_VERIFY_WITH_TIMEOUT(shown->isRendered(), 20000);
    auto *a5 = shown->findChild<QPushButton *>(QStringLiteral("formatButton_A5"));
    // Tabs at most 20 times, so a button that the keyboard cannot reach fails the check below and
    // does not hang the test.
    for (int n = 0; n < 20 && QApplication::focusWidget() != a5; ++n)
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : shown, Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), a5);
    QTest::keyClick(a5, Qt::Key_Space);
    // The choice changes at once, while the page for it is rendered afterwards and has to be
    // awaited.
    EXPECT_EQ(shown->selectedFormat(), invoice_desk::PreviewFormat::a5);
    QTRY_VERIFY_WITH_TIMEOUT(shown->isRendered(), 20000);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QTRY_VERIFY(dialog<InvoicePreviewDialog>() == nullptr);
}

// The entries sit on the sheet's panel in either theme: a list left in the window colour
// showed white under the dark theme's white titles.
TEST_F(InvoiceDeskActionsTest, TheSheetsListShowsThePanelInBothThemes)
{
    store(QStringLiteral("s1"), 2400, 600, QStringLiteral("Kavya Stores"));
    open();
    for (const bool dark : { false, true }) {
        ScopedAppTheme theme(dark);
        InvoiceActionsSheet *sheet
            = desk()->showActionsSheet(screen.get(), invoices->loaded()->invoices.value(0), std::nullopt);
        QTRY_VERIFY(sheet->isVisible());
        auto *entries = sheet->findChild<QWidget *>(QStringLiteral("sheetEntries"));
        ASSERT_NE(entries, nullptr);
        // Right of every entry's text, halfway down the list: only the background is drawn.
        const QPoint blank = entries->mapTo(sheet, QPoint(entries->width() - 24, entries->height() / 2));
        const QImage shot = sheet->grab().toImage();
        // The picture is measured in device pixels and the point in logical ones, so on a screen
        // with ratio 2 the point (100, 50) is looked up at (200, 100).
        EXPECT_EQ(shot.pixel(blank * shot.devicePixelRatio()), palette::colours(dark).formPanel)
            << (dark ? "dark" : "light");
        // Closed and awaited before the next theme, so that the second pass cannot find the first
        // sheet.
        sheet->reject();
        QTRY_VERIFY(dialog<InvoiceActionsSheet>() == nullptr);
    }
}

// A desk opened inside the theme, as every run opens it, lays its card buttons out at
// their words' width: the row had kept the widths of the symbols shown before the card
// took its width ("Vi", "rin").
TEST_F(InvoiceDeskActionsTest, TheCardButtonsKeepTheirWordsWhenTheDeskOpensInTheTheme)
{
    store(QStringLiteral("w1"), 2400, 600, QStringLiteral("Kavya Stores"));
    for (const bool dark : { false, true }) {
        ScopedAppTheme theme(dark);
        // open() replaces the blocs, and the old screen still points to them, so it has to be gone
        // first. In the first pass there is none and this does nothing.
        screen.reset();
        open();
        QTRY_VERIFY(list()->cardAt(0) != nullptr);
        int checked = 0;
        for (QPushButton *button : list()->cardAt(0)->findChildren<QPushButton *>()) {
            SCOPED_TRACE((dark ? "dark " : "light ") + button->text().toStdString());
            // The size hint is the width the button asks for with its text; anything narrower
            // would cut the words.
            EXPECT_GE(button->width(), button->sizeHint().width());
            EXPECT_FALSE(inkTouchesSides(button));
            ++checked;
        }
        // Guards the loop as well: a card without buttons would otherwise pass with nothing
        // checked.
        EXPECT_EQ(checked, 6) << "Receive Pay, View, Print Bill, Edit / Return, WhatsApp and more";
    }
}

TEST_F(InvoiceDeskActionsTest, Screenshots)
{
    store(QStringLiteral("s1"), 2400, 600, QStringLiteral("Kavya Stores"));
    for (const bool dark : { false, true }) {
        // The desk opens inside the theme, as a user's run opens it.
        ScopedAppTheme theme(dark);
        // The screen of the first pass goes before open() replaces the blocs it points to.
        screen.reset();
        open();
        const QString suffix = dark ? QStringLiteral("_dark") : QStringLiteral("_light");
        const Invoice invoice = invoices->loaded()->invoices.value(0);
        InvoiceActionsSheet *sheet = desk()->showActionsSheet(screen.get(), invoice, std::nullopt);
        QTRY_VERIFY(sheet->isVisible());
        // Qt takes a single ampersand in a button's text as the mark of a shortcut and does not
        // draw it, so a title such as View & Preview Bill needs it doubled.
        EXPECT_TRUE(loneAmpersands(sheet).isEmpty());
        saveScreenshotAsShown(sheet, QStringLiteral("invoice_actions_sheet") + suffix);
        sheet->reject();
        QTRY_VERIFY(dialog<InvoiceActionsSheet>() == nullptr);
        // 600 of 2400 is paid, so there is a due and the desk opens the dialog and does not
        // refuse.
        InvoicePaymentDialog *payment = desk()->showReceivePaymentDialog(screen.get(), invoice);
        ASSERT_NE(payment, nullptr);
        QTRY_VERIFY(payment->isVisible());
        saveScreenshotAsShown(payment, QStringLiteral("invoice_receive_payment") + suffix);
        payment->reject();
        QTRY_VERIFY(dialog<InvoicePaymentDialog>() == nullptr);
        invoice_desk::PreviewSubject subject;
        subject.invoice = invoice;
        InvoicePreviewDialog::Deps deps;
        deps.settings = settings.get();
        auto *shown = InvoicePreviewDialog::show(screen.get(), deps, subject);
        for (const auto format : { invoice_desk::PreviewFormat::a4, invoice_desk::PreviewFormat::a5,
                 invoice_desk::PreviewFormat::thermal }) {
            // A4 is already the shown format when the preview opens, so the first pass switches
            // nothing and just waits for the opening render. The other two each start a new one.
            shown->selectFormat(format);
            QTRY_VERIFY_WITH_TIMEOUT(shown->isRendered(), 20000);
            saveScreenshotAsShown(
                shown, QStringLiteral("invoice_preview_") + invoice_desk::formatValue(format).toLower() + suffix);
        }
        shown->reject();
        QTRY_VERIFY(dialog<InvoicePreviewDialog>() == nullptr);
    }
}

} // namespace
