// The quotation editor over an in-memory book, driven from the keyboard: suggestions,
// scanned barcodes, custom items, the save and its refusals and failures, edits, the form
// at work while the catalogue is still being read, and the editor opened from the
// quotations tab.
#include "core/platform/clock.h"
#include "core/presentation/widgets/floating_message.h"
#include "core/theme/palette.h"
#include "fake_quotation_book.h"
#include "features/invoices/presentation/widgets/create_quotation_dialog.h"
#include "features/invoices/presentation/widgets/quotations_tab.h"
#include "support/qtry_gtest.h"
#include "support/screenshots.h"

#include <QtCore/QThreadPool>
#include <QtGui/QImage>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

namespace tarvello {
namespace {

// Drives the real quotation editor against a fake in-memory book and checks both what the form
// shows and what the book stores. A test sets the book's flags and contents first, then calls
// open(), which waits until the form, and the catalogue unless it is held, is ready; keys or
// direct calls follow. The dialog pointer turns null when the editor is destroyed, so waiting for
// that is how a test knows it closed. A catalogue read can be parked on a pool thread until the
// test releases it, which makes the loading phase testable. The book, clock and counters are
// shared by the editors opened within one test, so the loops reset what they count.
Product catalogueProduct(const QString &id, const QString &name, const QString &barcode, double selling, double mrp)
{
    Product p;
    p.id = id;
    p.name = name;
    p.barcode = barcode;
    p.sellingPrice = selling;
    p.mrp = mrp;
    p.purchasePrice = 80;
    // The same 5% for both products is behind the expected sums: rice at 120 gives 6 of tax
    // apiece, so two come to 240 + 12 = 252, while tea at its MRP of 150 has the tax inside, 150 /
    // 1.05 = 142.86 net.
    p.taxRate = 5;
    p.hsnCode = QStringLiteral("1006");
    p.unit = QStringLiteral("kg");
    return p;
}

Contact party(const QString &name, const QString &phone, const QString &address)
{
    Contact c;
    // The id comes from the name, so two parties with the same name would share an id.
    c.id = QStringLiteral("c_") + name;
    c.name = name;
    c.phone = phone;
    c.address = address;
    return c;
}

// Holds what the editor depends on and must outlive it: the dialog gets a raw pointer to the clock
// and a callback that captures this fixture, so it has to be gone before the fixture is.
class CreateQuotationDialogTest : public ::testing::Test
{
protected:
    std::shared_ptr<test::FakeQuotationBook> book = std::make_shared<test::FakeQuotationBook>();
    // A fixed time makes dates exact: 15 days of validity from 10 May, 9:00 must give 25 May,
    // 9:00.
    ManualClock clock { QDateTime(QDate(2026, 5, 10), QTime(9, 0)) };
    std::unique_ptr<QWidget> host;
    // Clears itself when the dialog is deleted, whether by its own closing or by a test, so it can
    // be polled and tested for null without touching freed memory.
    QPointer<CreateQuotationDialog> dialog;
    // Counts runs of the callback handed to the editor, which tells a stored quotation from one
    // that was refused or abandoned.
    int savedCalls = 0;
    int ids = 0;
    // The pool is global to the process, so its size before the test is kept here and put back in
    // TearDown.
    int poolThreads = 0;

    void SetUp() override
    {
        // Rice has a selling price and tea has 0, so the two cover both ways a line gets its
        // price. The barcodes share the digits 890 but differ after them, so a full code matches
        // one product.
        book->catalogue = { catalogueProduct(QStringLiteral("p1"), QStringLiteral("Basmati Rice"),
                                QStringLiteral("8901234567890"), 120, 130),
            catalogueProduct(
                QStringLiteral("p2"), QStringLiteral("Assam Tea"), QStringLiteral("8907777000011"), 0, 150) };
        // Both phones begin with 98765 and both addresses end in Road, so one typed fragment can
        // match two parties by phone, or show that addresses are left out.
        book->parties
            = { party(QStringLiteral("City Traders"), QStringLiteral("9876500001"), QStringLiteral("MG Road")),
                  party(QStringLiteral("Mehta Stores"), QStringLiteral("9876500002"), QStringLiteral("Station Road")) };
        // A held catalogue read keeps a pool thread waiting on the test. The raster engine
        // splits a large fill (the overlay's dimming, a grab) over the same global pool and
        // waits for it, so with one core's single pool thread held, painting would wait for
        // the release that the test gives only after painting: room for one more thread.
        poolThreads = QThreadPool::globalInstance()->maxThreadCount();
        // Raises a limit of 1 to 2 and leaves a larger one as it is, for example 8 stays 8.
        QThreadPool::globalInstance()->setMaxThreadCount(std::max(poolThreads, 2));
        host = std::make_unique<QWidget>();
        host->resize(1100, 800);
        host->show();
        host->activateWindow();
        // Key events go to the focused widget, and QApplication::focusWidget() gives null while no
        // window of the application is active, so the tests cannot start before this.
        ASSERT_TRUE(QTest::qWaitForWindowActive(host.get()));
    }
    void TearDown() override
    {
        // A read still held would keep a pool thread waiting past the test.
        book->holdCatalogue = false;
        // More releases than one test has reads waiting, so several held reads can finish; with
        // too few, the wait on the next line would not return.
        book->catalogueGate.release(16);
        QThreadPool::globalInstance()->waitForDone();
        // Deleted after the pool is idle and before the host. A test that closed its editor has
        // left the pointer null and skips this.
        if (dialog)
            delete dialog.data();
        host.reset();
        // Last, once no held read needs the extra thread.
        QThreadPool::globalInstance()->setMaxThreadCount(poolThreads);
    }

    // Opens a new quotation, or an edit when one is given. Returns void because the ASSERT macros
    // can be used only in void functions.
    void open(const std::optional<Quotation> &quotation = std::nullopt)
    {
        CreateQuotationDialog::Deps deps;
        deps.book = book;
        deps.clock = &clock;
        // Gives id1, id2 and so on. The counter runs on when a test opens several editors, so
        // their ids do not repeat.
        deps.newId = [this] { return QStringLiteral("id%1").arg(++ids); };
        dialog = CreateQuotationDialog::show(host.get(), deps, quotation, [this] { ++savedCalls; });
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.data()));
        // The form is ready before the catalogue is, so the two states are waited for separately.
        // Waiting here for the catalogue while it is held would time out, as the release comes
        // from the test itself.
        QTRY_VERIFY(!dialog->isLoading());
        // Unless a test holds it back, the catalogue is there too before the test goes on.
        if (!book->holdCatalogue)
            QTRY_VERIFY(!dialog->isCatalogueLoading());
    }
    // Lets the catalogue read that is held go on, and waits until the editor has it.
    void releaseCatalogue()
    {
        book->holdCatalogue = false;
        // One release for the one read waiting. A spare one left over would let a later held read
        // straight through and the loading phase would be missed.
        book->catalogueGate.release();
        QTRY_VERIFY(!dialog->isCatalogueLoading());
    }
    QWidget *focused() const { return QApplication::focusWidget(); }
    QLabel *label(const QString &name) const { return dialog->findChild<QLabel *>(name); }
    // Tabs until `target` has the focus.
    void tabTo(QWidget *target)
    {
        ASSERT_NE(target, nullptr);
        // Pending events are handled first, so that rows or dialogs just added or closed have
        // settled before the focus is read.
        QApplication::processEvents();
        // The bound turns an unreachable target into a failure on the check below instead of an
        // endless loop. With nothing focused, the key goes to the dialog itself.
        for (int i = 0; i < 60 && focused() != target; ++i)
            QTest::keyClick(focused() ? focused() : static_cast<QWidget *>(dialog.data()), Qt::Key_Tab);
        ASSERT_EQ(focused(), target) << target->objectName().toStdString();
    }
    // Looked up afresh on each call, as rows come and go with the items; a list kept from earlier
    // can hold rows that have since been removed.
    QList<QWidget *> lineRows() const { return dialog->findChildren<QWidget *>(QStringLiteral("quotationLine")); }
    QString floating(QWidget *over) const
    {
        // No message yet reads as an empty string rather than a crash, so a test can poll this
        // until the expected text appears.
        FloatingMessage *shown = FloatingMessage::of(over);
        return shown ? shown->text() : QString();
    }
};

TEST_F(CreateQuotationDialogTest, NewQuotationFromTheKeyboardWithSuggestionsScansAndACustomItem)
{
    // The number offered on opening ends in 001; this makes the book store another one, as if 001
    // had been taken in between.
    book->renumberTo = QStringLiteral("QUO-2605-002");
    open();
    EXPECT_EQ(dialog->quotationNumber(), QStringLiteral("QUO-2605-001"));
    EXPECT_EQ(dialog->findChild<QLabel *>(QStringLiteral("quotationEditorTitle"))->text(),
        QStringLiteral("New Price Quotation / Estimate"));
    EXPECT_EQ(dialog->notesField()->toPlainText(), quotation_desk::defaultNotes(15));
    EXPECT_EQ(dialog->validityChoice()->currentText(), QStringLiteral("15 Days"));
    ASSERT_EQ(focused(), dialog->customerField());

    // A customer from the parties: arrows and Enter pick the second match.
    QTest::keyClicks(focused(), QStringLiteral("road"));
    EXPECT_FALSE(dialog->customerSuggestions()->isShown()); // addresses are not searched
    dialog->customerField()->clear();
    QTest::keyClicks(focused(), QStringLiteral("98765"));
    ASSERT_TRUE(dialog->customerSuggestions()->isShown());
    EXPECT_EQ(dialog->customerSuggestions()->list()->count(), 2);
    // One Down reaches the second row, so the popup opens with its first row current. That is also
    // why the product scans below need Enter alone.
    QTest::keyClick(focused(), Qt::Key_Down);
    QTest::keyClick(focused(), Qt::Key_Return);
    EXPECT_EQ(dialog->customerField()->text(), QStringLiteral("Mehta Stores"));
    EXPECT_EQ(dialog->phoneField()->text(), QStringLiteral("9876500002"));
    EXPECT_EQ(dialog->address(), QStringLiteral("Station Road"));
    EXPECT_FALSE(dialog->customerSuggestions()->isShown());

    // A scanner types the barcode and Enter, twice: one line of quantity 2.
    tabTo(dialog->productSearch());
    for (int scan = 0; scan < 2; ++scan) {
        // The second code is typed without clearing the field, so it matches only if it replaces
        // the text that the first pick left there.
        QTest::keyClicks(focused(), QStringLiteral("8901234567890"));
        ASSERT_TRUE(dialog->productSuggestions()->isShown());
        EXPECT_EQ(dialog->productSuggestions()->list()->item(0)->text(), QStringLiteral("Basmati Rice (₹120.0)"));
        QTest::keyClick(focused(), Qt::Key_Return);
    }
    ASSERT_EQ(dialog->items().size(), 1);
    EXPECT_EQ(dialog->items().at(0).quantity, 2);
    EXPECT_EQ(dialog->items().at(0).hsnCode, QStringLiteral("1006"));
    EXPECT_EQ(dialog->productSearch()->text(), QStringLiteral("Basmati Rice (₹120.0)"));
    // Selling price 0: the MRP.
    QTest::keyClicks(focused(), QStringLiteral("assam"));
    QTest::keyClick(focused(), Qt::Key_Return);
    ASSERT_EQ(dialog->items().size(), 2);
    EXPECT_EQ(dialog->items().at(1).unitPrice, 150);

    // A custom service: an unreadable quantity reads 1.
    tabTo(dialog->customItemButton());
    QTest::keyClick(focused(), Qt::Key_Space);
    // The item dialog is a window of its own. The cast stays null until the focus has moved into
    // it, so this waits for both its showing and its focus.
    QTRY_VERIFY(qobject_cast<CustomQuotationItemDialog *>(focused() ? focused()->window() : nullptr));
    auto *custom = qobject_cast<CustomQuotationItemDialog *>(focused()->window());
    ASSERT_EQ(focused(), custom->nameField());
    QTest::keyClicks(focused(), QStringLiteral("Installation"));
    QTest::keyClick(focused(), Qt::Key_Tab);
    ASSERT_EQ(focused(), custom->quantityField());
    // The field may already hold text, and selecting it makes the typed x replace it rather than
    // join it.
    custom->quantityField()->selectAll();
    QTest::keyClicks(focused(), QStringLiteral("x"));
    QTest::keyClick(focused(), Qt::Key_Tab);
    QTest::keyClicks(focused(), QStringLiteral("500"));
    QTest::keyClick(focused(), Qt::Key_Tab);
    custom->gstField()->selectAll();
    QTest::keyClicks(focused(), QStringLiteral("18"));
    QTest::keyClick(focused(), Qt::Key_Return);
    QTRY_VERIFY(!custom->isVisible());
    // Closing the item dialog hands the focus back to the search, so the next scan needs no mouse.
    QTRY_COMPARE(focused(), dialog->productSearch());
    ASSERT_EQ(dialog->items().size(), 3);
    const QuotationItem &installation = dialog->items().at(2);
    EXPECT_EQ(installation.itemName, QStringLiteral("Installation"));
    EXPECT_EQ(installation.quantity, 1);
    // 1 x 500 at 18% is 90 of tax, added on top of the rate, for a total of 590.
    EXPECT_DOUBLE_EQ(installation.taxAmount, 90);
    // Two rice, one tea and one installation: 240 + 142.86 + 500 = 882.86 before tax, 12 + 7.14 +
    // 90 = 109.14 of tax, together 992.00. The count is of lines, not pieces, so the second rice
    // does not make it 4.
    EXPECT_DOUBLE_EQ(installation.total, 590);
    // The tea, sold at its MRP, holds its GST: 142.86 + 7.14 of its 150.
    EXPECT_EQ(dialog->footerLine()->text(), QStringLiteral("Total Items: 3 • Subtotal: ₹882.86 • GST: ₹109.14"));
    EXPECT_EQ(dialog->totalLine()->text(), QStringLiteral("Grand Estimate Total: ₹992.00"));

    // Minus on the tea line removes it; the keyboard stays in the table.
    const QList<QWidget *> lines = lineRows();
    ASSERT_EQ(lines.size(), 3);
    // The tea has quantity 1, so one step down reaches 0 and the line goes, along with the button
    // that had the focus. The focus must land on another line's minus button instead of being
    // lost.
    tabTo(lines.at(1)->findChild<QPushButton *>(QStringLiteral("minusButton")));
    QTest::keyClick(focused(), Qt::Key_Space);
    ASSERT_EQ(dialog->items().size(), 2);
    EXPECT_EQ(dialog->items().at(1).itemName, QStringLiteral("Installation"));
    EXPECT_EQ(focused()->objectName(), QStringLiteral("minusButton"));

    // Save: the number another editor took meanwhile is replaced, and the message says so.
    tabTo(dialog->saveButton());
    QTest::keyClick(focused(), Qt::Key_Space);
    QTRY_VERIFY(!dialog);
    ASSERT_EQ(book->stored.size(), 1);
    const Quotation &saved = book->stored.first();
    EXPECT_EQ(saved.quotationNumber, QStringLiteral("QUO-2605-002"));
    EXPECT_EQ(saved.customerName, QStringLiteral("Mehta Stores"));
    EXPECT_EQ(saved.customerAddress, QStringLiteral("Station Road"));
    EXPECT_EQ(saved.validUntil, QDateTime(QDate(2026, 5, 25), QTime(9, 0)));
    EXPECT_EQ(saved.userId, QStringLiteral("local_default_user"));
    // Picking a party copies its name, phone and address into the form but leaves the quotation
    // unlinked to the contact.
    EXPECT_FALSE(saved.contactId);
    // Rice and installation only, 842 in all; the removed tea must not be counted.
    EXPECT_DOUBLE_EQ(saved.totalAmount, 252 + 590);
    EXPECT_EQ(savedCalls, 1);
    QTRY_COMPARE(floating(host.get()), quotation_desk::savedMessage(QStringLiteral("QUO-2605-002")));
}

TEST_F(CreateQuotationDialogTest, RefusalsAndAFailedSaveKeepEverythingTyped)
{
    open();
    // Both the name and the items are missing here, and the name is the one reported, so it is
    // checked first. The focus goes to the field that needs filling.
    dialog->save();
    QTRY_COMPARE(floating(dialog.data()), quotation_desk::kNameRequired);
    EXPECT_EQ(focused(), dialog->customerField());
    // The spaces around the name are deliberate: they stay in the field while the form is open and
    // are stripped in what gets stored.
    QTest::keyClicks(focused(), QStringLiteral("  Walk-in Buyer "));
    dialog->save();
    QTRY_COMPARE(floating(dialog.data()), quotation_desk::kItemsRequired);
    EXPECT_TRUE(book->stored.isEmpty());

    // Custom item refusals: an empty name or no rate add nothing, 0 says why.
    dialog->openCustomItem();
    QTRY_VERIFY(qobject_cast<CustomQuotationItemDialog *>(focused() ? focused()->window() : nullptr));
    auto *custom = qobject_cast<CustomQuotationItemDialog *>(focused()->window());
    // A rate without a name: the dialog stays open and no line is added.
    custom->rateField()->setText(QStringLiteral("100"));
    custom->add();
    EXPECT_TRUE(custom->isVisible());
    custom->nameField()->setText(QStringLiteral("Delivery"));
    custom->quantityField()->setText(QStringLiteral("0"));
    custom->add();
    EXPECT_TRUE(custom->isVisible());
    EXPECT_TRUE(custom->quantityError()->isVisible());
    EXPECT_EQ(custom->quantityError()->text(), quotation_desk::kQuantityAboveZero);
    EXPECT_EQ(focused(), custom->quantityField());
    // A quantity need not be whole; 2.5 is accepted and closes the dialog.
    custom->quantityField()->setText(QStringLiteral("2.5"));
    custom->add();
    QTRY_VERIFY(!custom->isVisible());
    ASSERT_EQ(dialog->items().size(), 1);

    // The form itself is complete now, so the failure comes from the book. The editor must stay
    // open, leave its saving state and keep its contents for another try.
    book->failWrites = true;
    dialog->notesField()->setPlainText(QString());
    dialog->save();
    QTRY_COMPARE(floating(dialog.data()), QStringLiteral("The database is read-only"));
    ASSERT_TRUE(dialog);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_FALSE(dialog->isSaving());
    EXPECT_EQ(dialog->customerField()->text(), QStringLiteral("  Walk-in Buyer "));
    EXPECT_EQ(dialog->items().size(), 1);
    EXPECT_EQ(savedCalls, 0);

    // A press on the barrier leaves it open too.
    QTest::mouseClick(dialog.data(), Qt::LeftButton, {}, QPoint(3, 3));
    ASSERT_TRUE(dialog);
    EXPECT_TRUE(dialog->isVisible());

    // The same editor saves on the second try, with nothing typed again.
    book->failWrites = false;
    dialog->save();
    QTRY_VERIFY(!dialog);
    ASSERT_EQ(book->stored.size(), 1);
    EXPECT_EQ(book->stored.first().customerName, QStringLiteral("Walk-in Buyer"));
    EXPECT_EQ(book->stored.first().notes, QString()); // blank notes are stored empty
    EXPECT_EQ(savedCalls, 1);
}

TEST_F(CreateQuotationDialogTest, AnEditKeepsNumberDateAndItsValidity)
{
    // A stored validity and what the editor makes of it on opening.
    struct Case
    {
        // Days from the quotation's own date, not from the clock, to its end of validity.
        int storedDays;
        int reopened;
        int choice; // -1: none of the choices
    };
    // 10 days match no choice but are kept as 10. 400 are cut to 365, again with no choice
    // selected. 30 match the choice at index 2.
    for (const Case &c : { Case { 10, 10, -1 }, Case { 400, 365, -1 }, Case { 30, 30, 2 } }) {
        SCOPED_TRACE(c.storedDays);
        Quotation q = test::sampleQuotation(
            QStringLiteral("QUO-2604-009"), QuotationStatus::open, QStringLiteral("City Traders"));
        q.validUntil = q.date.addDays(c.storedDays);
        q.customerAddress = QStringLiteral("MG Road");
        q.notes = QStringLiteral("Advance 50%");
        // The edited quotation must be in the book for the save to update it. The counter is reset
        // as the book is shared by the three cases.
        book->stored = { q };
        book->updates = 0;
        open(q);
        EXPECT_EQ(dialog->findChild<QLabel *>(QStringLiteral("quotationEditorTitle"))->text(),
            QStringLiteral("Edit Quotation / Estimate"));
        EXPECT_EQ(dialog->saveButton()->text(), QStringLiteral("Update Quotation"));
        EXPECT_EQ(dialog->validityDays(), c.reopened);
        EXPECT_EQ(dialog->validityChoice()->currentIndex(), c.choice);
        EXPECT_EQ(dialog->notesField()->toPlainText(), QStringLiteral("Advance 50%"));
        dialog->save();
        QTRY_VERIFY(!dialog);
        ASSERT_EQ(book->updates, 1);
        const Quotation &saved = book->stored.first();
        EXPECT_EQ(saved.id, q.id);
        EXPECT_EQ(saved.quotationNumber, q.quotationNumber);
        EXPECT_EQ(saved.date, q.date);
        EXPECT_EQ(saved.createdAt, q.createdAt);
        // Saving writes the validity as the editor reopened it, so the 400 days end up as 365 even
        // though nobody touched that field.
        EXPECT_EQ(saved.validUntil, q.date.addDays(c.reopened));
        EXPECT_EQ(saved.customerAddress, QStringLiteral("MG Road"));
    }
}

TEST_F(CreateQuotationDialogTest, AFailedFirstLoadOpensTheStoredValuesOrAFallbackNumber)
{
    book->failCatalogue = true;
    Quotation q
        = test::sampleQuotation(QStringLiteral("QUO-2604-003"), QuotationStatus::open, QStringLiteral("City Traders"));
    // open() returns here too: a failed read also ends the catalogue's loading state.
    open(q);
    EXPECT_TRUE(dialog->loadFailed());
    EXPECT_TRUE(dialog->findChild<QLabel *>(QStringLiteral("loadWarning"))->isVisible());
    EXPECT_EQ(dialog->customerField()->text(), QStringLiteral("City Traders"));
    EXPECT_EQ(dialog->items(), q.items);
    // With no catalogue there is nothing to match, so a word from a known product's name brings up
    // no popup.
    QTest::keyClicks(dialog->productSearch(), QStringLiteral("rice"));
    EXPECT_FALSE(dialog->productSuggestions()->isShown());
    // Drops the editor without saving and clears the pointer for the next open().
    delete dialog.data();

    // A new one whose catalogue fails keeps the number it was offered.
    open();
    QTRY_VERIFY(dialog->loadFailed());
    EXPECT_EQ(dialog->quotationNumber(), QStringLiteral("QUO-2605-001"));
    delete dialog.data();

    // Without a number it takes "QUO-" and the clock's milliseconds from the eighth digit
    // on, and reads no catalogue.
    book->failCatalogue = false;
    book->failNumber = true;
    // Taken before opening, so the last check can show that no read was added.
    const int reads = book->catalogueReads;
    open();
    // The milliseconds have thirteen digits, so six remain. With the clock read as UTC they are
    // 1778403600000, which gives QUO-600000.
    EXPECT_EQ(
        dialog->quotationNumber(), QStringLiteral("QUO-") + QString::number(clock.now().toMSecsSinceEpoch()).mid(7));
    EXPECT_TRUE(dialog->customerField()->isEnabled());
    EXPECT_TRUE(dialog->loadFailed());
    EXPECT_FALSE(dialog->isCatalogueLoading());
    EXPECT_TRUE(label(QStringLiteral("loadWarning"))->isVisible());
    EXPECT_EQ(book->catalogueReads, reads);
}

TEST_F(CreateQuotationDialogTest, CodesScannedBeforeTheCatalogueArrivesAreAddedThen)
{
    // Must be set before open(), which starts the read and looks at this flag to decide whether to
    // wait for it.
    book->holdCatalogue = true;
    open();
    // The form is there while the catalogue is still being read.
    EXPECT_TRUE(dialog->isCatalogueLoading());
    EXPECT_EQ(dialog->quotationNumber(), QStringLiteral("QUO-2605-001"));
    EXPECT_TRUE(label(QStringLiteral("catalogueNotice"))->isVisible());
    ASSERT_EQ(focused(), dialog->customerField());
    QTest::keyClicks(focused(), QStringLiteral("Walk-in Buyer"));
    EXPECT_FALSE(dialog->customerSuggestions()->isShown());

    tabTo(dialog->productSearch());
    // A repeated code, one that no product has, and a code of another product, to show that
    // entries are queued as typed and sorted out later.
    for (const QString &code : { QStringLiteral("8901234567890"), QStringLiteral("8901234567890"),
             QStringLiteral("4000000000000"), QStringLiteral("8907777000011") }) {
        QTest::keyClicks(focused(), code);
        EXPECT_FALSE(dialog->productSuggestions()->isShown());
        QTest::keyClick(focused(), Qt::Key_Return);
        // Selected, so the next code replaces it.
        EXPECT_EQ(dialog->productSearch()->selectedText(), code);
    }
    // Nothing can be checked without a catalogue, so the repeat and the unknown code each keep
    // their place in the queue.
    EXPECT_EQ(dialog->waitingCodes().size(), 4);
    EXPECT_TRUE(dialog->items().isEmpty());

    // Saving now would leave those lines out.
    dialog->save();
    QTRY_COMPARE(floating(dialog.data()), quotation_desk::kCodesWaiting);
    EXPECT_TRUE(book->stored.isEmpty());

    // Attached before the release, so the signal cannot slip by unseen.
    QSignalSpy arrived(dialog.data(), &CreateQuotationDialog::catalogueArrived);
    releaseCatalogue();
    EXPECT_EQ(arrived.count(), 1);
    EXPECT_FALSE(dialog->loadFailed());
    EXPECT_FALSE(label(QStringLiteral("catalogueNotice"))->isVisible());
    EXPECT_TRUE(dialog->waitingCodes().isEmpty());
    // In the order entered; the unknown code adds nothing.
    ASSERT_EQ(dialog->items().size(), 2);
    // The four codes become two lines: the two rice codes merge into one of quantity 2, the
    // unknown one is dropped, and the tea follows at its MRP.
    EXPECT_EQ(dialog->items().at(0).itemName, QStringLiteral("Basmati Rice"));
    EXPECT_EQ(dialog->items().at(0).quantity, 2);
    EXPECT_DOUBLE_EQ(dialog->items().at(0).total, 252);
    EXPECT_EQ(dialog->items().at(1).itemName, QStringLiteral("Assam Tea"));
    EXPECT_EQ(dialog->items().at(1).unitPrice, 150);
    EXPECT_EQ(lineRows().size(), 2);
    // 240 + 142.86 = 382.86 before tax and 12 + 7.14 = 19.14 of tax.
    EXPECT_EQ(dialog->footerLine()->text(), QStringLiteral("Total Items: 2 • Subtotal: ₹382.86 • GST: ₹19.14"));
    // The search reads as if the last one had been picked, ready for the next code.
    EXPECT_EQ(dialog->productSearch()->text(), QStringLiteral("Assam Tea (₹150.0)"));
    EXPECT_EQ(dialog->productSearch()->selectedText(), QStringLiteral("Assam Tea (₹150.0)"));
    EXPECT_EQ(focused(), dialog->productSearch());

    // From here on a scan goes through the suggestions as usual.
    QTest::keyClicks(focused(), QStringLiteral("8901234567890"));
    ASSERT_TRUE(dialog->productSuggestions()->isShown());
    QTest::keyClick(focused(), Qt::Key_Return);
    // The rice line built from the queue grows from 2 to 3, so scans before and after the arrival
    // end up on the same line.
    EXPECT_EQ(dialog->items().at(0).quantity, 3);
    dialog->save();
    QTRY_VERIFY(!dialog);
    ASSERT_EQ(book->stored.size(), 1);
    EXPECT_EQ(book->stored.first().items.size(), 2);
    EXPECT_EQ(book->stored.first().customerName, QStringLiteral("Walk-in Buyer"));
}

TEST_F(CreateQuotationDialogTest, TheFieldBeingTypedInShowsItsSuggestionsWhenTheCatalogueArrives)
{
    // One typed word per field, with the one suggestion it must bring up.
    struct Case
    {
        const char *name;
        bool inCustomer; // else in the product search
        QString typed;
        QString suggestion;
    };
    for (const Case &c : { Case { "customer", true, QStringLiteral("mehta"), QStringLiteral("Mehta Stores") },
             Case { "product", false, QStringLiteral("tea"), QStringLiteral("Assam Tea (₹150.0)") } }) {
        SCOPED_TRACE(c.name);
        book->holdCatalogue = true;
        open();
        if (!c.inCustomer)
            tabTo(dialog->productSearch());
        QLineEdit *field = c.inCustomer ? dialog->customerField() : dialog->productSearch();
        SuggestionPopup *popup = c.inCustomer ? dialog->customerSuggestions() : dialog->productSuggestions();
        ASSERT_EQ(focused(), field);
        // Both words are in lower case, and tea stands at the end of its product's name, so the
        // match ignores case and is not limited to the start.
        QTest::keyClicks(focused(), c.typed);
        EXPECT_FALSE(popup->isShown());
        releaseCatalogue();
        // Typed text without Enter is no code: it waits for a pick.
        EXPECT_TRUE(dialog->items().isEmpty());
        ASSERT_TRUE(popup->isShown());
        ASSERT_EQ(popup->list()->count(), 1);
        EXPECT_EQ(popup->list()->item(0)->text(), c.suggestion);
        // The other field shows nothing it was not asked for.
        EXPECT_FALSE((c.inCustomer ? dialog->productSuggestions() : dialog->customerSuggestions())->isShown());
        QTest::keyClick(focused(), Qt::Key_Return);
        if (c.inCustomer) {
            EXPECT_EQ(dialog->customerField()->text(), QStringLiteral("Mehta Stores"));
            EXPECT_EQ(dialog->phoneField()->text(), QStringLiteral("9876500002"));
            EXPECT_EQ(dialog->address(), QStringLiteral("Station Road"));
        } else {
            ASSERT_EQ(dialog->items().size(), 1);
            EXPECT_EQ(dialog->items().at(0).itemName, QStringLiteral("Assam Tea"));
        }
        // Closes the editor so that the next case opens a new one, again with the catalogue held.
        delete dialog.data();
    }
}

TEST_F(CreateQuotationDialogTest, ACatalogueFailingWhileTypingKeepsWhatWasTyped)
{
    const Quotation stored
        = test::sampleQuotation(QStringLiteral("QUO-2604-003"), QuotationStatus::open, QStringLiteral("City Traders"));
    for (const bool edit : { false, true }) {
        SCOPED_TRACE(edit ? "edit" : "new");
        // An edit needs its quotation in the book to update; a new one starts from an empty book,
        // so the count after the save is 1 either way.
        book->stored = edit ? QList<Quotation> { stored } : QList<Quotation> {};
        book->updates = 0;
        book->failCatalogue = true;
        // Together with the failure flag this makes the read wait first and fail when released,
        // leaving time to type in between.
        book->holdCatalogue = true;
        open(edit ? std::optional<Quotation>(stored) : std::nullopt);
        EXPECT_EQ(dialog->quotationNumber(), edit ? QStringLiteral("QUO-2604-003") : QStringLiteral("QUO-2605-001"));
        // In an edit the field holds the stored customer, and selecting it makes the typed name
        // replace it. In a new quotation it is empty and this does nothing.
        dialog->customerField()->selectAll();
        QTest::keyClicks(dialog->customerField(), QStringLiteral("Mehta Stores"));
        tabTo(dialog->productSearch());
        QTest::keyClicks(focused(), QStringLiteral("8901234567890"));
        QTest::keyClick(focused(), Qt::Key_Return);
        quotation_desk::CustomItemInput input;
        input.name = QStringLiteral("Installation");
        input.rate = QStringLiteral("500");
        // Name and rate are both given, so the result holds a line to take. It is added directly,
        // as a custom item needs no catalogue.
        dialog->addLine(*quotation_desk::customItem(input, QStringLiteral("c1"), 1).line);

        QSignalSpy arrived(dialog.data(), &CreateQuotationDialog::catalogueArrived);
        releaseCatalogue();
        EXPECT_EQ(arrived.count(), 1);
        EXPECT_TRUE(dialog->loadFailed());
        EXPECT_TRUE(label(QStringLiteral("loadWarning"))->isVisible());
        EXPECT_FALSE(label(QStringLiteral("catalogueNotice"))->isVisible());
        // The code cannot be matched: it stays in the search as typed, and no longer holds
        // the save back.
        EXPECT_TRUE(dialog->waitingCodes().isEmpty());
        EXPECT_EQ(dialog->productSearch()->text(), QStringLiteral("8901234567890"));
        EXPECT_FALSE(dialog->productSuggestions()->isShown());
        EXPECT_EQ(dialog->customerField()->text(), QStringLiteral("Mehta Stores"));
        // Only the custom line is added: the edit keeps its stored items and gains one, the new
        // quotation has just that one.
        ASSERT_EQ(dialog->items().size(), edit ? stored.items.size() + 1 : 1);
        EXPECT_EQ(dialog->quotationNumber(), edit ? QStringLiteral("QUO-2604-003") : QStringLiteral("QUO-2605-001"));

        // A failed catalogue does not block the save, as the customer and a line are there without
        // it.
        dialog->save();
        QTRY_VERIFY(!dialog);
        ASSERT_EQ(book->stored.size(), 1);
        const Quotation &saved = book->stored.first();
        EXPECT_EQ(saved.customerName, QStringLiteral("Mehta Stores"));
        EXPECT_EQ(saved.items.size(), edit ? stored.items.size() + 1 : 1);
        EXPECT_EQ(book->updates, edit ? 1 : 0);
        if (edit) {
            EXPECT_EQ(saved.id, stored.id);
        }
    }
}

TEST_F(CreateQuotationDialogTest, ClosingWhileTheCatalogueLoadsLeavesNothingBehind)
{
    const Quotation stored
        = test::sampleQuotation(QStringLiteral("QUO-2604-003"), QuotationStatus::open, QStringLiteral("City Traders"));
    // The ways the editor can go away while its read is still waiting: two that abandon it and one
    // that stores it.
    enum class Close { escape, closeButton, saved };
    for (const Close how : { Close::escape, Close::closeButton, Close::saved }) {
        SCOPED_TRACE(int(how));
        book->stored = { stored };
        book->updates = 0;
        savedCalls = 0;
        book->holdCatalogue = true;
        const int reads = book->catalogueReads;
        open(stored);
        ASSERT_TRUE(dialog->isCatalogueLoading());
        // Without this wait the editor could close before the read had started, and the case of a
        // result arriving for a closed editor would not be covered.
        QTRY_COMPARE(book->catalogueReads, reads + 1); // the read is under way
        QSignalSpy arrived(dialog.data(), &CreateQuotationDialog::catalogueArrived);
        switch (how) {
        case Close::escape:
            QTest::keyClick(focused(), Qt::Key_Escape);
            break;
        case Close::closeButton:
            tabTo(dialog->findChild<QPushButton *>(QStringLiteral("closeButton")));
            QTest::keyClick(focused(), Qt::Key_Space);
            break;
        case Close::saved:
            // An edit can be stored before its suggestions arrive.
            dialog->customerField()->setText(QStringLiteral("City Traders Pvt Ltd"));
            dialog->save();
            break;
        }
        QTRY_VERIFY(!dialog);
        // Checked while the read is still held, so the editor did not wait for the catalogue
        // before it closed.
        EXPECT_EQ(arrived.count(), 0);
        book->holdCatalogue = false;
        book->catalogueGate.release();
        // The order matters: the pool finishes the read first, then the event loop handles
        // whatever the read posted to this thread. A late result that touched the destroyed editor
        // or opened another would show here.
        QThreadPool::globalInstance()->waitForDone();
        QApplication::processEvents();
        EXPECT_TRUE(host->findChildren<CreateQuotationDialog *>().isEmpty());
        // The callback and the update belong to the saved case; Escape and the close button must
        // leave the stored customer as it was.
        EXPECT_EQ(savedCalls, how == Close::saved ? 1 : 0);
        EXPECT_EQ(book->updates, how == Close::saved ? 1 : 0);
        EXPECT_EQ(book->stored.first().customerName,
            how == Close::saved ? QStringLiteral("City Traders Pvt Ltd") : QStringLiteral("City Traders"));
    }
}

TEST_F(CreateQuotationDialogTest, TheTabOpensTheEditorForNewAndEdit)
{
    book->stored = { test::sampleQuotation(
        QStringLiteral("QUO-2605-001"), QuotationStatus::open, QStringLiteral("City Traders")) };
    QuotationsTab::Deps deps;
    deps.book = book;
    deps.clock = &clock;
    // A child of the host, so it is deleted with it in TearDown.
    auto *tab = new QuotationsTab(deps, host.get());
    tab->resize(host->size());
    tab->show();
    QTRY_VERIFY(!tab->isLoading());
    QTRY_COMPARE(tab->cards().size(), 1);

    host->activateWindow();
    tab->searchField()->setFocus();
    auto *newButton = tab->findChild<QPushButton *>(QStringLiteral("newQuotationButton"));
    // Starts from the search field and walks by Tab, which proves that the button is reachable
    // from the keyboard. The limit of 20 ends the walk if it is not.
    for (int i = 0; i < 20 && focused() != newButton; ++i)
        QTest::keyClick(focused(), Qt::Key_Tab);
    ASSERT_EQ(focused(), newButton);
    QTest::keyClick(focused(), Qt::Key_Space);
    QTRY_VERIFY(host->findChild<CreateQuotationDialog *>());
    // Kept in the fixture's pointer though open() was not used, so that waiting for the close
    // works the same way and TearDown can delete it after a failure.
    dialog = host->findChild<CreateQuotationDialog *>();
    QTRY_VERIFY(!dialog->isLoading());
    EXPECT_EQ(dialog->saveButton()->text(), QStringLiteral("Save Quotation"));
    QTest::keyClick(dialog.data(), Qt::Key_Escape);
    QTRY_VERIFY(!dialog);

    auto *edit = tab->cards().first()->findChild<QPushButton *>(QStringLiteral("editButton"));
    host->activateWindow();
    // The focus is put back to a known place, so that the walk to the card's button does not
    // depend on where the closed editor left it.
    tab->searchField()->setFocus();
    QTRY_VERIFY(focused() == tab->searchField());
    for (int i = 0; i < 40 && focused() != edit; ++i)
        QTest::keyClick(focused(), Qt::Key_Tab);
    ASSERT_EQ(focused(), edit);
    QTest::keyClick(focused(), Qt::Key_Space);
    QTRY_VERIFY(host->findChild<CreateQuotationDialog *>());
    dialog = host->findChild<CreateQuotationDialog *>();
    QTRY_VERIFY(!dialog->isLoading());
    EXPECT_EQ(dialog->quotationNumber(), QStringLiteral("QUO-2605-001"));
    dialog->customerField()->setText(QStringLiteral("City Traders Pvt Ltd"));
    // Attached after the tab's first load and before the save, so a count above 0 means the save
    // made the tab load again.
    QSignalSpy reloaded(tab, &QuotationsTab::loaded);
    dialog->save();
    QTRY_VERIFY(!dialog);
    QTRY_VERIFY(reloaded.count() > 0);
    // The card is fetched again through the tab, since the one found earlier may have been
    // replaced by the reload.
    QTRY_COMPARE(tab->cards().first()->quotation().customerName, QStringLiteral("City Traders Pvt Ltd"));
}

TEST_F(CreateQuotationDialogTest, Screenshots)
{
    for (const bool dark : { false, true }) {
        // Set before the editor is built and in force until the end of the pass, after the editor
        // is deleted.
        test::ScopedAppTheme theme(dark);
        const QString suffix = dark ? QStringLiteral("_dark") : QStringLiteral("_light");
        // The form while the catalogue is still being read.
        book->holdCatalogue = true;
        open();
        dialog->customerField()->setText(QStringLiteral("City Traders"));
        QApplication::processEvents();
        test::saveScreenshotAsShown(dialog.data(), QStringLiteral("invoice_desk_quotation_editor_reading") + suffix);
        releaseCatalogue();
        dialog->phoneField()->setText(QStringLiteral("9876500001"));
        dialog->addProduct(book->catalogue.at(0));
        // The second rice raises the first line to 2, so four additions give three rows.
        dialog->addProduct(book->catalogue.at(0));
        dialog->addProduct(book->catalogue.at(1));
        quotation_desk::CustomItemInput input;
        input.name = QStringLiteral("Installation");
        input.rate = QStringLiteral("500");
        input.gst = QStringLiteral("18");
        dialog->addLine(*quotation_desk::customItem(input, QStringLiteral("c1"), 1).line);
        QApplication::processEvents();
        EXPECT_EQ(lineRows().size(), 3);
        // Every button but Save wears the theme's outline, not the style's bare frame.
        const QColor edge = QColor::fromRgba(palette::colours(dark).accentBorder);
        int outlined = 0;
        for (QPushButton *button : dialog->findChildren<QPushButton *>()) {
            // Hidden buttons are left out as they are not part of what the user sees, and Save
            // because it does not wear the outline.
            if (!button->isVisible() || button->objectName() == QLatin1String("saveQuotationButton"))
                continue;
            const QImage shot = button->grab().toImage();
            // The middle of the top row of pixels lies on the border and away from rounded
            // corners. The width is the image's own, so this holds on a scaled screen too.
            const QColor top = shot.pixelColor(shot.width() / 2, 0);
            // Adds up the differences of the three channels, which leaves room for blending at the
            // edge: 10 off in each gives 30 and passes, 15 in each gives 45 and fails.
            EXPECT_LT(std::abs(top.red() - edge.red()) + std::abs(top.green() - edge.green())
                    + std::abs(top.blue() - edge.blue()),
                40)
                << button->objectName().toStdString() << ": " << top.name().toStdString();
            ++outlined;
        }
        // Guards against a loop that skipped everything and so proved nothing. The buttons named
        // here make 1 + 1 + 9 + 1 = 12, a little above the limit.
        EXPECT_GE(outlined, 10) << "close, custom item, three lines of minus, plus and remove, cancel";
        test::saveScreenshotAsShown(dialog.data(), QStringLiteral("invoice_desk_quotation_editor") + suffix);
        delete dialog.data();
    }
}

} // namespace
} // namespace tarvello
