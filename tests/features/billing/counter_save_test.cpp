// The counter's save routine against the real sales holder over books held in memory:
// refusals, prescription capture, create, edit and a converted quotation, posting and
// printing failures, and the next sale.
#include "core/database/database_errors.h"
#include "features/billing/domain/counter_bill.h"
#include "features/billing/presentation/bloc/counter_save.h"
#include "features/billing/presentation/bloc/invoice_bloc.h"

#include "billing_fixtures.h"
#include "support/test_support.h"

#include <QtCore/QMutex>
#include <QtCore/QPromise>

#include <nlohmann/json.hpp>

using namespace tarvello;
using tarvello::test::product;

namespace {

// Noon on 15 June 2026 is what both now seams return, so expiry checks don't depend on the day the
// tests run. A batch marked 01/2026 is past its date against it.
const QDateTime kSaveNow(QDate(2026, 6, 15), QTime(12, 0));

// Books in memory that number unnumbered sales the way the posting does.
class MemoryBooks final : public InvoiceRepository
{
public:
    std::vector<JsonMap> getInvoices() override
    {
        // InvoiceBloc calls the repository away from the test's thread, so the rows are copied out
        // under the lock. They come back in id order, since saved is a map, and not in the order
        // they were sold.
        QMutexLocker lock(&mutex);
        std::vector<JsonMap> rows;
        for (const auto &[id, row] : saved)
            rows.push_back(row);
        return rows;
    }
    // Sales reloaded through InvoiceBloc therefore have no lines. The tests below check the saved
    // rows and not the reloaded list.
    QHash<QString, std::vector<JsonMap>> getInvoiceItemsForInvoices(const QStringList &) override { return {}; }
    void insertInvoice(
        const JsonMap &invoice, const std::vector<JsonMap> &items, const std::optional<JsonMap> &prescription) override
    {
        QMutexLocker lock(&mutex);
        // Thrown before a number is drawn or anything is stored, so a refused sale uses up no
        // number and creates stays as it was. The shortage test looks for these figures, 1
        // available and 2 requested, in the message.
        if (shortage)
            throw InsufficientStockException(QStringLiteral("Soap"), 1, 2);
        JsonMap row = invoice;
        // A row that arrives with a number keeps it. Otherwise sequence goes up first and is
        // padded to four digits, so the first sale gets 0001.
        if (toQString(row.value("invoice_number", std::string())).isEmpty())
            row["invoice_number"]
                = QStringLiteral("INV-2627-%1").arg(++sequence, 4, 10, QLatin1Char('0')).toStdString();
        saved[toQString(row["id"])] = row;
        lines[toQString(row["id"])] = items;
        prescriptions.push_back(prescription);
        ++creates;
    }
    void updateInvoice(
        const JsonMap &invoice, const std::vector<JsonMap> &items, const std::optional<JsonMap> &prescription) override
    {
        // The row is stored just as it comes, with no number filled in, so an edited sale keeps
        // its number only if the save routine sends it along. An unknown id would be stored too;
        // edits and creates tell which of the two calls was made.
        QMutexLocker lock(&mutex);
        saved[toQString(invoice["id"])] = invoice;
        lines[toQString(invoice["id"])] = items;
        prescriptions.push_back(prescription);
        ++edits;
    }
    void cancelInvoice(const QString &) override { }
    void updateInvoiceStatus(const QString &, const QString &) override { }
    void deleteInvoice(const QString &) override { }

    QMutex mutex;
    std::map<QString, JsonMap> saved;
    std::map<QString, std::vector<JsonMap>> lines;
    // One entry for each write that went through, empty where the sale had no prescription, so
    // back() belongs to the latest write.
    std::vector<std::optional<JsonMap>> prescriptions;
    int sequence = 0;
    int creates = 0;
    int edits = 0;
    bool shortage = false;
};

// Runs the real CounterSaveFlow on a real CounterBill and InvoiceBloc, while the flow's other
// needs go through seams answered from the fields below. A test sets those fields, calls save,
// then checks the books, the form and what the seams recorded.
class CounterSaveTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        books = std::make_shared<MemoryBooks>();
        bloc = std::make_unique<InvoiceBloc>(books);
        CounterSaveSeams seams;
        // The ask is recorded before the answer is chosen, so asks also counts cancelled and
        // failing captures. A pending capture goes before a failure, and a failure before
        // captureResult, which in its default form lets the sale go through.
        seams.capture = [this](const CounterPrescriptionAsk &ask) -> QFuture<PrescriptionCaptureResult> {
            asks.append(ask);
            if (pendingCapture)
                return pendingCapture->future();
            if (captureFails)
                return QtFuture::makeExceptionalFuture<PrescriptionCaptureResult>(
                    std::make_exception_ptr(std::runtime_error("Exception: licence profile unreadable")));
            return QtFuture::makeReadyFuture(captureResult);
        };
        // True once a sale with this id has been written. A converted quotation brings an id the
        // books have never held, so the answer for it is false.
        seams.isStored = [this](const QString &id) {
            QMutexLocker lock(&books->mutex);
            return QtFuture::makeReadyFuture(books->saved.contains(id));
        };
        seams.post = [this](bool isEdit, const Invoice &invoice, const std::optional<JsonMap> &details) {
            return postThroughInvoiceBloc(*bloc, isEdit, invoice, details);
        };
        seams.storedNumber = [this](const QString &id) {
            // at() throws for an id that isn't in the books, so this can be answered only after
            // the sale has been posted.
            QMutexLocker lock(&books->mutex);
            return QtFuture::makeReadyFuture(toQString(books->saved.at(id)["invoice_number"]));
        };
        // Gives the number the next sale would get without using it up: with sequence at 1 it
        // answers INV-2627-0002, however often it is asked.
        seams.previewNumber = [this](const QDateTime &) {
            return QtFuture::makeReadyFuture(
                QStringLiteral("INV-2627-%1").arg(books->sequence + 1, 4, 10, QLatin1Char('0')));
        };
        // The invoice is recorded whatever printResult says, so printed lists what was handed to
        // the printer and not what came out of it.
        seams.print = [this](const Invoice &invoice, const std::optional<Contact> &) {
            printed.append(invoice);
            return QtFuture::makeReadyFuture(printResult);
        };
        seams.reloadShared = [this] { ++reloads; };
        seams.message = [this](const CounterMessage &message) { messages.append(message); };
        seams.leave = [this] { ++leaves; };
        seams.contacts = [this] { return contacts; };
        seams.now = [] { return kSaveNow; };
        // Ids count up through the whole test. In a save of one line the sale's own id is the last
        // but one drawn, which is why the tests find the newest sale under ids - 1.
        seams.newId = [this] { return QStringLiteral("id-%1").arg(++ids); };
        flow = std::make_unique<CounterSaveFlow>(bill, std::move(seams));
    }

    void addSoap(double price = 40, double quantity = 1)
    {
        // With GST off the total is plain price times quantity, as in 40 x 2 = 80. The received
        // amount is refreshed after the item is in, so that it is worked out from the cart that
        // holds it.
        bill.cart.setApplyGst(false);
        bill.cart.addOrUpdateItem(product(QStringLiteral("soap"), QStringLiteral("Soap"), price, 100), quantity);
        bill.refreshReceived();
    }

    void save(bool print)
    {
        // submit returns before the save is over. QTRY_VERIFY keeps the event loop running while
        // it waits, so answers that arrive through it can be delivered.
        QFuture<void> done = flow->submit(print);
        QTRY_VERIFY(done.isFinished());
    }

    // The row with the lowest id, which is the sale itself as long as there is one. The books must
    // not be empty, since begin() is dereferenced unchecked.
    JsonMap onlySaved() const { return books->saved.begin()->second; }
    QString lastMessage() const { return messages.isEmpty() ? QString() : messages.last().text; }

    CounterBill bill;
    std::shared_ptr<MemoryBooks> books;
    std::unique_ptr<InvoiceBloc> bloc;
    // Declared after bill and bloc and so destroyed before them; the flow works on the one and its
    // post seam uses the other.
    std::unique_ptr<CounterSaveFlow> flow;
    QList<CounterMessage> messages;
    QList<CounterPrescriptionAsk> asks;
    PrescriptionCaptureResult captureResult;
    bool captureFails = false;
    // Empty unless a test wants the capture to stay open. Once emplaced, the save waits on it
    // until the test calls finish().
    std::optional<QPromise<PrescriptionCaptureResult>> pendingCapture;
    PrintResult printResult = PrintResult::printed;
    QList<Invoice> printed;
    QList<Contact> contacts;
    int reloads = 0;
    int leaves = 0;
    int ids = 0;
};

TEST_F(CounterSaveTest, ACashSaleIsNumberedByThePostingPrintedAndTheCounterResets)
{
    addSoap(40, 2);
    save(true);
    ASSERT_EQ(books->creates, 1);
    const JsonMap row = onlySaved();
    EXPECT_EQ(row["customer_name"], "Cash Sale");
    EXPECT_EQ(row["invoice_number"], "INV-2627-0001");
    EXPECT_EQ(row["status"], "paid");
    EXPECT_DOUBLE_EQ(row["total_amount"].get<double>(), 80);
    ASSERT_EQ(printed.size(), 1);
    EXPECT_EQ(printed[0].invoiceNumber, QStringLiteral("INV-2627-0001")); // the stored number, not the preview
    EXPECT_EQ(reloads, 1);
    EXPECT_EQ(lastMessage(), QStringLiteral("Bill INV-2627-0001 generated & saved! Cart ready for next customer."));
    EXPECT_EQ(messages.last().colour, CounterMessage::Colour::success);
    EXPECT_TRUE(bill.cart.isEmpty());
    EXPECT_FALSE(bill.isSaving);
    // The form is already set up for the next customer: sequence stands at 1 after the sale, so
    // the preview shows 1 + 1, padded to 0002.
    EXPECT_EQ(bill.invoiceNumber, QStringLiteral("INV-2627-0002"));

    // The next sale, on credit, without printing.
    addSoap(40, 1);
    bill.choosePaymentStatus(payment_status::unpaid);
    save(false);
    ASSERT_EQ(books->creates, 2);
    const JsonMap credit = books->saved.at(QStringLiteral("id-") + QString::number(ids - 1));
    EXPECT_EQ(credit["invoice_number"], "INV-2627-0002");
    EXPECT_EQ(credit["status"], "pending");
    // Still the one print from the first sale, since the second was saved without printing.
    EXPECT_EQ(printed.size(), 1);
    EXPECT_EQ(lastMessage(), QStringLiteral("Bill INV-2627-0002 saved locally! Cart ready for next customer."));
}

TEST_F(CounterSaveTest, StatusFollowsWhatRemains)
{
    struct Case
    {
        const char *name;
        const char *received; // nullptr: the "Unpaid" chip
        const char *status;
    };
    // The total is 100 each time. Receiving 99.995 leaves 0.005, which counts as paid, while 99.98
    // leaves 0.02 and is a part payment. The three sales share one set of books, so each is
    // checked against the count before it.
    const Case cases[] = { { "half_paisa_left", "99.995", "paid" }, { "two_paise_left", "99.98", "partially_paid" },
        { "nothing_received", nullptr, "pending" } };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        addSoap(100, 1);
        if (c.received) {
            bill.choosePaymentStatus(payment_status::partial);
            bill.setAmountReceivedText(QString::fromLatin1(c.received));
        } else {
            bill.choosePaymentStatus(payment_status::unpaid);
        }
        const int before = books->creates;
        save(false);
        ASSERT_EQ(books->creates, before + 1);
        const QString id = QStringLiteral("id-%1").arg(ids - 1);
        EXPECT_EQ(books->saved.at(id)["status"], c.status);
    }
}

TEST_F(CounterSaveTest, ATypedNameLinksItsPartyButWalkInNeverDoes)
{
    Contact stored;
    stored.id = QStringLiteral("city");
    // The blank at the end and the capitals are deliberate: "city medicals" typed on the form must
    // still find this party, so names are compared trimmed and without regard to case.
    stored.name = QStringLiteral("City Medicals ");
    Contact walkIn;
    walkIn.id = QStringLiteral("walkin");
    // This party's name is exactly what the second sale types, so a plain name match would link
    // it. The sale must stay without a contact all the same.
    walkIn.name = QStringLiteral("Walk-in Customer");
    contacts = { stored, walkIn };
    addSoap();
    bill.customerName = QStringLiteral("city medicals");
    save(false);
    EXPECT_EQ(onlySaved()["contact_id"], "city");

    addSoap();
    bill.customerName = QStringLiteral("Walk-in Customer");
    save(false);
    const JsonMap second = books->saved.at(QStringLiteral("id-%1").arg(ids - 1));
    // Both a missing key and a null count as no link. contains is asked first because reading a
    // missing key of a const JSON object is undefined.
    EXPECT_TRUE(!second.contains("contact_id") || second["contact_id"].is_null());
}

TEST_F(CounterSaveTest, RefusalsSaveNothingAndLeaveTheFormAsItWas)
{
    save(true);
    EXPECT_EQ(lastMessage(), QStringLiteral("Please add at least one item to the cart"));

    addSoap();
    // The batch expired in January 2026 and the clock says June, so the item can't be sold. No
    // capture may have been asked for by then: the expiry check comes before the prescription.
    bill.cart.setBatch(
        QStringLiteral("soap"), QStringLiteral("B1"), QStringLiteral("01/2026"), std::nullopt, std::nullopt);
    save(true);
    EXPECT_TRUE(lastMessage().startsWith(QStringLiteral("❌ Cannot bill expired item \"Soap\"!")));
    EXPECT_EQ(messages.last().colour, CounterMessage::Colour::error);
    EXPECT_EQ(books->creates, 0);
    EXPECT_TRUE(asks.isEmpty());
    EXPECT_FALSE(bill.isSaving);
    EXPECT_EQ(bill.cart.size(), 1);

    // Edit mode with no invoice to edit. The cart has an item, so the empty cart refusal can't be
    // what stops it, and just two seams are filled in because the flow must refuse before it needs
    // the others.
    CounterBill lost;
    lost.isEditMode = true;
    lost.cart.addOrUpdateItem(product(QStringLiteral("soap"), QStringLiteral("Soap"), 40, 100), 1);
    CounterSaveSeams seams;
    seams.message = [this](const CounterMessage &message) { messages.append(message); };
    seams.now = [] { return kSaveNow; };
    CounterSaveFlow lostFlow(lost, std::move(seams));
    QFuture<void> done = lostFlow.submit(true);
    QTRY_VERIFY(done.isFinished());
    EXPECT_EQ(lastMessage(),
        QStringLiteral("Cannot save: Invoice details unavailable after reload. Please select an "
                       "invoice from Invoices to edit."));
}

TEST_F(CounterSaveTest, PrescriptionCaptureIsOfferedTheDoctorAndCanStopTheSave)
{
    addSoap();
    Doctor doctor;
    doctor.id = QStringLiteral("d1");
    doctor.name = QStringLiteral("Dr. Rao");
    doctor.regNo = QStringLiteral("MMC-1");
    doctor.address = QStringLiteral("MG Road");
    bill.chooseDoctor(doctor, CounterBill::DoctorWay::chip);

    // Cancelling is the user's own choice, so the save stops without a message. The soap stays in
    // the cart, and the two saves after this one go on with it.
    captureResult.cancelled = true;
    save(true);
    ASSERT_EQ(asks.size(), 1);
    EXPECT_EQ(asks[0].prescriberName, QStringLiteral("Dr. Rao"));
    EXPECT_EQ(asks[0].prescriberRegNo, QStringLiteral("MMC-1"));
    EXPECT_EQ(asks[0].doctorAddress, QStringLiteral("MG Road"));
    EXPECT_FALSE(asks[0].invoiceId);
    EXPECT_EQ(asks[0].productIds, QStringList { QStringLiteral("soap") });
    EXPECT_EQ(books->creates, 0);
    EXPECT_FALSE(bill.isSaving);
    EXPECT_TRUE(messages.isEmpty());

    captureFails = true;
    save(true);
    EXPECT_EQ(lastMessage(), QStringLiteral("Exception: licence profile unreadable"));
    EXPECT_FALSE(bill.isSaving);
    EXPECT_EQ(books->creates, 0);

    captureFails = false;
    // Clears the cancelled flag from the first save; details alone would not let this one through.
    captureResult = {};
    captureResult.details = JsonMap { { "prescriber_name", "Dr. S. Rao" }, { "prescriber_reg_no", "MMC-9" } };
    save(false);
    ASSERT_EQ(books->creates, 1);
    // What was captured wins over the chosen doctor for the name and registration number, Dr. S.
    // Rao and MMC-9, while the link to doctor d1 stays.
    EXPECT_EQ(onlySaved()["doctor_name"], "Dr. S. Rao");
    EXPECT_EQ(onlySaved()["doctor_reg_no"], "MMC-9");
    EXPECT_EQ(onlySaved()["doctor_id"], "d1");
    ASSERT_TRUE(books->prescriptions.back());
    EXPECT_EQ((*books->prescriptions.back())["prescriber_reg_no"], "MMC-9");
}

TEST_F(CounterSaveTest, AShortageKeepsTheFormAndASecondSaveWorks)
{
    addSoap(40, 2);
    books->shortage = true;
    save(true);
    EXPECT_EQ(lastMessage(), QStringLiteral("Insufficient stock for \"Soap\". Available: 1.0, Requested: 2.0"));
    EXPECT_EQ(bill.cart.size(), 1);
    EXPECT_FALSE(bill.isSaving);
    // Nothing was written, so the shared data needn't be read again and nothing goes to the
    // printer.
    EXPECT_EQ(reloads, 0);
    EXPECT_TRUE(printed.isEmpty());

    books->shortage = false;
    bill.cart.setItemQuantity(QStringLiteral("soap"), nullptr, 1);
    save(true);
    EXPECT_EQ(books->creates, 1);
    EXPECT_TRUE(bill.cart.isEmpty());
}

TEST_F(CounterSaveTest, AStoredInvoiceIsEditedAndAConvertedQuotationIsANewSale)
{
    addSoap();
    save(false);
    const JsonMap first = onlySaved();
    // The saved row is turned back into an invoice without lines, and one of 3 x 40 is put in. The
    // edit must therefore end at 120, not at the 40 first sold.
    Invoice storedInvoice = Invoice::fromMap(first, {});
    storedInvoice.items = { test::line(40, 3, 0, false, QStringLiteral("soap")) };

    bill.invoiceArgument = storedInvoice;
    bill.populate(storedInvoice, {});
    save(true);
    EXPECT_EQ(books->edits, 1);
    // The one create is the sale that set up the books; the edit must not add another.
    EXPECT_EQ(books->creates, 1);
    const JsonMap edited = books->saved.at(storedInvoice.id);
    EXPECT_EQ(edited["invoice_number"], first["invoice_number"]);
    EXPECT_DOUBLE_EQ(edited["total_amount"].get<double>(), 120);
    // An edit leaves the screen when it is done, whereas a new sale stays and empties the form for
    // the next customer.
    EXPECT_EQ(leaves, 1);
    EXPECT_EQ(lastMessage(), QStringLiteral("Invoice INV-2627-0001 updated successfully!"));
}

TEST_F(CounterSaveTest, AConvertedQuotationIsSavedAsANewSale)
{
    Invoice converted;
    // This id was never saved, so although the form is filled the same way as for an edit, the
    // sale is posted as new, with a fresh id and a number from the books in place of QT-0004.
    converted.id = QStringLiteral("quote-1");
    converted.invoiceNumber = QStringLiteral("QT-0004");
    converted.date = kSaveNow.addDays(-3);
    converted.customerName = QStringLiteral("Asha");
    converted.items = { test::line(40, 3, 0, false, QStringLiteral("soap")) };
    converted.totalAmount = 120;
    bill.invoiceArgument = converted;
    bill.populate(converted, {});
    save(false);
    EXPECT_EQ(books->creates, 1);
    EXPECT_EQ(books->edits, 0);
    EXPECT_FALSE(books->saved.contains(QStringLiteral("quote-1")));
    EXPECT_EQ(onlySaved()["invoice_number"], "INV-2627-0001");
    EXPECT_EQ(onlySaved()["customer_name"], "Asha");
    EXPECT_EQ(lastMessage(), QStringLiteral("Bill INV-2627-0001 saved locally! Cart ready for next customer."));
    EXPECT_EQ(leaves, 0);
    EXPECT_TRUE(bill.cart.isEmpty());
}

TEST_F(CounterSaveTest, APrintThatDidNotHappenIsNeverReportedAsPrinted)
{
    struct Case
    {
        PrintResult result;
        const char *message;
        CounterMessage::Colour colour;
    };
    // Both sales go into the same books, so the order of the cases fixes the numbers 0001 and 0002
    // in the messages. The sale is saved before it is printed, and the cart is emptied whatever
    // the printer answers.
    const Case cases[] = {
        { PrintResult::failed,
            "Bill INV-2627-0001 saved, but printing failed. Print it again from Invoices. Cart ready "
            "for next customer.",
            CounterMessage::Colour::warning },
        { PrintResult::cancelled, "Bill INV-2627-0002 saved; printing was cancelled. Cart ready for next customer.",
            CounterMessage::Colour::success },
    };
    for (const Case &c : cases) {
        printResult = c.result;
        addSoap();
        save(true);
        EXPECT_EQ(lastMessage(), QString::fromUtf8(c.message));
        EXPECT_EQ(messages.last().colour, c.colour);
        EXPECT_TRUE(bill.cart.isEmpty());
    }
    EXPECT_EQ(books->creates, 2);
}

TEST_F(CounterSaveTest, ASecondSaveWhileOneRunsDoesNothing)
{
    addSoap();
    pendingCapture.emplace();
    pendingCapture->start();
    QFuture<void> first = flow->submit(true);
    // The first save is now held at the capture with isSaving set. Submitting earlier could miss
    // the state this test is about.
    QTRY_VERIFY(bill.isSaving && asks.size() == 1);
    QFuture<void> second = flow->submit(true);
    QTRY_VERIFY(second.isFinished());
    // The second submit finished while the first was still held, without asking for a capture of
    // its own.
    EXPECT_EQ(asks.size(), 1);
    // The result has to be added before finish(), which closes the promise and lets the first save
    // go on to its single create.
    pendingCapture->addResult(PrescriptionCaptureResult {});
    pendingCapture->finish();
    QTRY_VERIFY(first.isFinished());
    EXPECT_EQ(books->creates, 1);
}

} // namespace
