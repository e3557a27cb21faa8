// The sales holder: the states each event leads to, the completion handles, failures and
// overlapping loads, against a repository held in memory.
#include "core/database/data_change.h"
#include "core/database/database_errors.h"
#include "features/billing/presentation/bloc/invoice_bloc.h"

#include "support/test_support.h"

#include <QtCore/QMutex>
#include <QtCore/QSemaphore>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include <nlohmann/json.hpp>

#include <atomic>
#include <thread>

using namespace tarvello;

namespace {

// The smallest row a load can read. The number is made from the id, so "a" gives INV-a, and the
// total of 100 agrees with the single line itemRow makes.
JsonMap invoiceRow(const QString &id, const QString &date)
{
    return JsonMap { { "id", id.toStdString() },
        { "invoice_number", QString(QStringLiteral("INV-") + id).toStdString() }, { "date", date.toStdString() },
        { "total_amount", 100.0 }, { "status", "paid" } };
}

JsonMap itemRow(const QString &invoiceId, const QString &id)
{
    return JsonMap { { "id", id.toStdString() }, { "invoice_id", invoiceId.toStdString() }, { "product_id", "p1" },
        { "item_name_snapshot", "Soap" }, { "quantity", 1.0 }, { "unit_price", 100.0 } };
}

// Stands in for the database under a real InvoiceBloc. Flags make it refuse and counters show how
// often it was read. Cancel, status and delete are merely noted in calls and change no row, so an
// invoice is still listed after any of them.
class FakeInvoiceRepository final : public InvoiceRepository
{
public:
    std::vector<JsonMap> getInvoices() override
    {
        std::vector<JsonMap> snapshot;
        {
            QMutexLocker lock(&mutex);
            // Counted before the failure check, so a failed read counts as a read too.
            ++invoiceReads;
            if (failInvoices)
                throw DatabaseException(QStringLiteral("disk I/O error"));
            // The rows are copied under the lock, but the gate is waited on after the lock is let
            // go. Waiting inside would block the test when it adds a row and the second load that
            // has to overtake this one.
            snapshot = invoices;
        }
        // The first read may be held back after it has read the books, as a slow read is.
        if (gate && !gatePassed.exchange(true))
            gate->acquire();
        return snapshot;
    }
    QHash<QString, std::vector<JsonMap>> getInvoiceItemsForInvoices(const QStringList &ids) override
    {
        QMutexLocker lock(&mutex);
        // Counts calls and not ids, which is how a test can tell one read for all invoices from
        // one read for each.
        ++itemReads;
        QHash<QString, std::vector<JsonMap>> result;
        for (const QString &id : ids) {
            // An invoice without lines gets no entry at all. The holder has to take a missing id
            // as an invoice with no lines.
            if (items.contains(id))
                result.insert(id, items.value(id));
        }
        return result;
    }
    void insertInvoice(
        const JsonMap &invoice, const std::vector<JsonMap> &lines, const std::optional<JsonMap> &prescription) override
    {
        QMutexLocker lock(&mutex);
        // Both refusals come before the books are touched, so a failed create leaves nothing
        // behind. Their types differ because the holder words a shortage and other failures
        // differently.
        if (shortage)
            throw InsufficientStockException(QStringLiteral("Soap"), 2, 5);
        if (failWrites)
            throw DatabaseException(QStringLiteral("database is locked"));
        lastPrescription = prescription;
        const QString id = QString::fromStdString(invoice["id"].get<std::string>());
        // Only the id is taken from the invoice. Number, total, status and date are the fixed
        // ones, so a test can't check those through a reload after a create.
        invoices.push_back(invoiceRow(id, QStringLiteral("2026-06-15T10:00:00")));
        items.insert(id, lines);
    }
    void updateInvoice(const JsonMap &invoice, const std::vector<JsonMap> &, const std::optional<JsonMap> &) override
    {
        QMutexLocker lock(&mutex);
        const QString id = QString::fromStdString(invoice["id"].get<std::string>());
        // Finding the row is enough and nothing is changed. An id that isn't there fails with a
        // text that the holder passes on in its error state.
        for (const JsonMap &row : invoices) {
            if (row["id"] == id.toStdString())
                return;
        }
        throw DatabaseException(QStringLiteral("Invoice ") + id + QStringLiteral(" not found"));
    }
    void cancelInvoice(const QString &id) override { calls << QStringLiteral("cancel ") + id; }
    void updateInvoiceStatus(const QString &id, const QString &status) override
    {
        calls << QStringLiteral("status ") + id + QLatin1Char(' ') + status;
    }
    void deleteInvoice(const QString &id) override
    {
        // A different exception type from the other writes: its text reaches the state after "Bad
        // state:", where DatabaseException gives "Exception:".
        if (failWrites)
            throw DatabaseStateError(QStringLiteral("Invoice belongs to a different shop."));
        calls << QStringLiteral("delete ") + id;
    }

    QMutex mutex;
    std::vector<JsonMap> invoices;
    QHash<QString, std::vector<JsonMap>> items;
    QStringList calls;
    std::optional<JsonMap> lastPrescription;
    // Atomic because tests read the counts while a load may still be running on another thread.
    std::atomic<int> invoiceReads { 0 };
    std::atomic<int> itemReads { 0 };
    bool failInvoices = false;
    bool failWrites = false;
    bool shortage = false;
    // Belongs to the test that sets it and must outlive the read that waits on it. Null means no
    // read is held back.
    QSemaphore *gate = nullptr;
    // exchange gives false to the first reader alone, so just one read waits and later ones pass
    // straight through.
    std::atomic<bool> gatePassed { false };
};

// I(nitial), L(oading), D<count> (loaded), E:<message>.
QString trace(const QList<InvoiceState> &states)
{
    // Turns a list of states into one short line, so "L D2" is a load that ended with two
    // invoices. A state that is none of the first three must be an error, since std::get throws
    // for anything else.
    QStringList parts;
    for (const InvoiceState &state : states) {
        if (std::holds_alternative<InvoiceInitial>(state))
            parts << QStringLiteral("I");
        else if (std::holds_alternative<InvoiceLoading>(state))
            parts << QStringLiteral("L");
        else if (const auto *loaded = std::get_if<InvoicesLoaded>(&state))
            parts << QStringLiteral("D%1").arg(loaded->invoices.size());
        else
            parts << QStringLiteral("E:") + std::get<InvoiceError>(state).message;
    }
    return parts.join(QLatin1Char(' '));
}

// One line of 1 x 100 with an id made from the sale's, such as n1-1 for n1.
Invoice sale(const QString &id)
{
    Invoice invoice;
    invoice.id = id;
    invoice.invoiceNumber = QStringLiteral("INV-") + id;
    invoice.date = QDateTime(QDate(2026, 6, 15), QTime(10, 0));
    InvoiceItem item;
    item.id = id + QStringLiteral("-1");
    item.invoiceId = id;
    item.productId = QStringLiteral("p1");
    item.quantity = 1;
    item.unitPrice = 100;
    invoice.items = { item };
    return invoice;
}

// Gives each test fresh books and a new holder, and keeps every state it publishes. events puts
// states and completions in one list, which shows their order.
class InvoiceBlocTest : public test::PlatformTest
{
protected:
    void SetUp() override
    {
        PlatformTest::SetUp();
        repo = std::make_shared<FakeInvoiceRepository>();
        bloc = std::make_unique<InvoiceBloc>(repo);
        // Connected before any event is added, so no change is missed; the initial state is not a
        // change and isn't recorded. Without a receiver object the lambda runs at once when the
        // signal is sent, which keeps the order in events true.
        QObject::connect(bloc.get(), &InvoiceBloc::stateChanged, [this](const InvoiceState &s) {
            states << s;
            events << QStringLiteral("state");
        });
    }
    void run(InvoiceEvent event)
    {
        // The spy has to exist before the event is added, or an idle signal sent early would be
        // missed and the wait would run out.
        QSignalSpy idle(bloc.get(), &InvoiceBloc::idle);
        bloc->add(std::move(event));
        QTRY_VERIFY(idle.count() >= 1);
    }
    // A completion handle that records what it got, and when.
    InvoiceCompletion recorder(std::exception_ptr *failure, int *calls)
    {
        // Both pointers are to variables of the test, which must stay alive until the handle has
        // been called. A null exception pointer means the write succeeded.
        return [this, failure, calls](std::exception_ptr got) {
            *failure = got;
            ++*calls;
            events << QStringLiteral("done");
        };
    }

    std::shared_ptr<FakeInvoiceRepository> repo;
    std::unique_ptr<InvoiceBloc> bloc;
    QList<InvoiceState> states;
    QStringList events;
};

} // namespace

TEST_F(InvoiceBlocTest, EmptyBooksLoadAnEmptyList)
{
    EXPECT_TRUE(std::holds_alternative<InvoiceInitial>(bloc->state()));
    run(LoadInvoices {});
    EXPECT_EQ(trace(states), QStringLiteral("L D0"));
}

TEST_F(InvoiceBlocTest, LoadReadsAllLinesInOneCallInRowOrder)
{
    for (int i = 0; i < 5; ++i) {
        const QString id = QStringLiteral("i%1").arg(i);
        // The dates run down from 15 June for i0 to 11 June for i4, newest first, and the holder
        // must keep the rows in the order it gets them.
        repo->invoices.push_back(invoiceRow(id, QStringLiteral("2026-06-1%1T10:00:00").arg(5 - i)));
        repo->items.insert(id, { itemRow(id, id + QStringLiteral("a")), itemRow(id, id + QStringLiteral("b")) });
    }
    run(LoadInvoices {});
    ASSERT_EQ(trace(states), QStringLiteral("L D5"));
    // Five invoices, ten lines and one call. Reading the lines invoice by invoice would give 5
    // here.
    EXPECT_EQ(repo->itemReads.load(), 1);
    const auto &invoices = bloc->loaded()->invoices;
    EXPECT_EQ(invoices[0].id, QStringLiteral("i0"));
    EXPECT_EQ(invoices[4].items.size(), 2);
    EXPECT_EQ(invoices[4].items[1].id, QStringLiteral("i4b"));
}

TEST_F(InvoiceBlocTest, AnUnreadableLineFailsTheWholeLoad)
{
    // Invoice b can be read without trouble, but a list with one sale missing would look complete,
    // so the whole load has to fail.
    repo->invoices = { invoiceRow(QStringLiteral("a"), QStringLiteral("2026-06-15")),
        invoiceRow(QStringLiteral("b"), QStringLiteral("2026-06-14")) };
    repo->items.insert(QStringLiteral("a"), { JsonMap { { "id", 7 } } }); // no text id: unreadable
    run(LoadInvoices {});
    ASSERT_EQ(states.size(), 2);
    const auto *error = std::get_if<InvoiceError>(&states.back());
    ASSERT_NE(error, nullptr);
    EXPECT_TRUE(error->message.startsWith(QStringLiteral("Failed to load invoices: "))) << error->message.toStdString();
}

TEST_F(InvoiceBlocTest, FailingListGivesTheDatabaseText)
{
    repo->failInvoices = true;
    run(LoadInvoices {});
    EXPECT_EQ(trace(states), QStringLiteral("L E:Failed to load invoices: Exception: disk I/O error"));
}

TEST_F(InvoiceBlocTest, CreateCompletesOnceBeforeTheReload)
{
    std::exception_ptr failure;
    int calls = 0;
    JsonMap prescription { { "prescriber_name", "Dr Rao" } };
    run(CreateInvoiceEvent { sale(QStringLiteral("n1")), prescription, recorder(&failure, &calls) });
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(failure);
    // The handle is called first and the reload's two states, loading and loaded, follow. A caller
    // waiting on its save needn't wait for the list.
    EXPECT_EQ(events, (QStringList { QStringLiteral("done"), QStringLiteral("state"), QStringLiteral("state") }));
    EXPECT_EQ(trace(states), QStringLiteral("L D1"));
    EXPECT_EQ(repo->lastPrescription, std::optional<JsonMap>(prescription));
}

TEST_F(InvoiceBlocTest, ShortStockGivesTheExceptionItselfAndItsOwnText)
{
    repo->shortage = true;
    std::exception_ptr failure;
    int calls = 0;
    run(CreateInvoiceEvent { sale(QStringLiteral("n1")), std::nullopt, recorder(&failure, &calls) });
    EXPECT_EQ(calls, 1);
    ASSERT_TRUE(failure);
    // The handle gets the exception with its type kept, so a caller can tell a shortage from other
    // failures. The state shows its own text without the "Failed to create invoice" in front.
    EXPECT_THROW(std::rethrow_exception(failure), InsufficientStockException);
    EXPECT_EQ(trace(states), QStringLiteral("E:Insufficient stock for \"Soap\". Available: 2.0, Requested: 5.0"));
    EXPECT_EQ(repo->invoiceReads.load(), 0); // no reload after a failure
}

TEST_F(InvoiceBlocTest, OtherCreateFailuresArePrefixed)
{
    repo->failWrites = true;
    std::exception_ptr failure;
    int calls = 0;
    run(CreateInvoiceEvent { sale(QStringLiteral("n1")), std::nullopt, recorder(&failure, &calls) });
    EXPECT_EQ(trace(states), QStringLiteral("E:Failed to create invoice: Exception: database is locked"));
}

TEST_F(InvoiceBlocTest, EditOfAnUnknownInvoiceFailsWithoutAReload)
{
    std::exception_ptr failure;
    int calls = 0;
    run(EditInvoiceEvent { sale(QStringLiteral("ghost")), std::nullopt, recorder(&failure, &calls) });
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(failure);
    EXPECT_EQ(trace(states), QStringLiteral("E:Failed to update invoice: Exception: Invoice ghost not found"));
    // The books didn't change, so reading them again would serve nothing.
    EXPECT_EQ(repo->invoiceReads.load(), 0);
}

TEST_F(InvoiceBlocTest, StatusCancelAndDelete)
{
    run(UpdateInvoiceStatusEvent { QStringLiteral("x"), InvoiceStatus::cancelled });
    run(CancelInvoiceEvent { QStringLiteral("y") });
    run(DeleteInvoiceEvent { QStringLiteral("missing") });
    EXPECT_EQ(repo->calls,
        (QStringList {
            QStringLiteral("status x paid"), QStringLiteral("cancel y"), QStringLiteral("delete missing") }));
    // Only the first load shows Loading; the reloads after it happen in place.
    EXPECT_EQ(trace(states), QStringLiteral("L D0 D0 D0"));
    repo->failWrites = true;
    run(DeleteInvoiceEvent { QStringLiteral("z") });
    // Over an empty list the error stays, so the desk offers to try again.
    EXPECT_EQ(trace(states.mid(4)),
        QStringLiteral("E:Failed to delete invoice: Bad state: Invoice belongs to a different shop."));
}

TEST_F(InvoiceBlocTest, TwoSavesEachCompleteTheirOwnHandle)
{
    std::exception_ptr f1, f2;
    int c1 = 0, c2 = 0;
    QSignalSpy idle(bloc.get(), &InvoiceBloc::idle);
    // Both are added without waiting in between. The states aren't compared, as the two saves and
    // their reloads may overlap; what counts is one call for each handle and both sales in the
    // final list.
    bloc->add(CreateInvoiceEvent { sale(QStringLiteral("a")), std::nullopt, recorder(&f1, &c1) });
    bloc->add(CreateInvoiceEvent { sale(QStringLiteral("b")), std::nullopt, recorder(&f2, &c2) });
    QTRY_VERIFY(idle.count() >= 1);
    EXPECT_EQ(c1, 1);
    EXPECT_EQ(c2, 1);
    ASSERT_NE(bloc->loaded(), nullptr);
    EXPECT_EQ(bloc->loaded()->invoices.size(), 2);
    EXPECT_EQ(repo->invoiceReads.load(), 2);
}

TEST_F(InvoiceBlocTest, ANewerLoadWinsOverAnOlderOne)
{
    QSemaphore gate;
    repo->gate = &gate;
    QSignalSpy idle(bloc.get(), &InvoiceBloc::idle);
    bloc->add(LoadInvoices {}); // reads the empty books, then is held back
    // Waits until the first read has begun. The count goes up under the same lock that covers the
    // copy, so once the lock below is taken that read is sure to hold the empty books.
    QTRY_COMPARE(repo->invoiceReads.load(), 1);
    {
        QMutexLocker lock(&repo->mutex);
        repo->invoices.push_back(invoiceRow(QStringLiteral("late"), QStringLiteral("2026-06-15")));
    }
    bloc->add(LoadInvoices {});
    // The second load isn't held back and has already shown one invoice while the first still
    // waits.
    QTRY_VERIFY(trace(states).contains(QStringLiteral("D1")));
    gate.release(); // the older answer arrives last
    // Idle comes when the older load has ended too. Waiting for it also keeps the gate alive for
    // as long as a read may use it.
    QTRY_VERIFY(idle.count() >= 1);
    ASSERT_NE(bloc->loaded(), nullptr);
    EXPECT_EQ(bloc->loaded()->invoices.size(), 1);
    // There is a loading state for each load but one result. A D0 at the end would mean the stale
    // answer had replaced the newer list.
    EXPECT_EQ(trace(states), QStringLiteral("L L D1"));
}

namespace {

// One invoice read by its id, whatever the list holds: found with its lines, missing, or
// a failing read, each answered once and with no change of state.
TEST_F(InvoiceBlocTest, FetchByIdReadsOneInvoiceWithItsLinesAndLeavesTheState)
{
    repo->invoices = { invoiceRow(QStringLiteral("a"), QStringLiteral("2026-06-14T10:00:00")),
        invoiceRow(QStringLiteral("b"), QStringLiteral("2026-06-15T10:00:00")) };
    repo->items.insert(QStringLiteral("b"),
        { itemRow(QStringLiteral("b"), QStringLiteral("b1")), itemRow(QStringLiteral("b"), QStringLiteral("b2")) });
    struct Case
    {
        const char *id;
        bool fail;
        bool found;
        int lines;
    };
    // Invoice a has no lines and is still found, with an empty list. A read that fails is answered
    // just like a missing id, with no invoice, and the state shows nothing of it.
    const Case cases[]
        = { { "b", false, true, 2 }, { "a", false, true, 0 }, { "zz", false, false, 0 }, { "b", true, false, 0 } };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.id);
        repo->failInvoices = c.fail;
        int answers = 0;
        std::optional<Invoice> got;
        // A new spy for each case, so the idle signal of the case before can't end the wait early.
        // The callback refers to variables of this pass, so the wait must be over before they go.
        QSignalSpy idle(bloc.get(), &InvoiceBloc::idle);
        bloc->fetchInvoice(QString::fromLatin1(c.id), [&](const std::optional<Invoice> &invoice) {
            got = invoice;
            ++answers;
        });
        QTRY_VERIFY(idle.count() >= 1);
        EXPECT_EQ(answers, 1);
        ASSERT_EQ(got.has_value(), c.found);
        if (got) {
            EXPECT_EQ(got->id, QString::fromLatin1(c.id));
            EXPECT_EQ(got->items.size(), c.lines);
        }
    }
    EXPECT_TRUE(states.isEmpty());
    EXPECT_TRUE(std::holds_alternative<InvoiceInitial>(bloc->state()));
}

} // namespace

TEST_F(InvoiceBlocTest, ASaleMadeElsewhereReloadsTheListInPlace)
{
    MutationNotifier changes;
    bloc->followChanges(changes);
    run(LoadInvoices {});
    states.clear();
    const int readsBefore = repo->invoiceReads.load();
    // Added without the lock, which works because run waited for idle and no read is under way.
    repo->invoices.push_back(invoiceRow(QStringLiteral("c1"), QStringLiteral("2026-06-15T11:00:00")));
    QSignalSpy idle(bloc.get(), &InvoiceBloc::idle);
    // The counter's posting raises the change on its worker thread.
    std::thread posting([&changes] { changes.bump({ QStringLiteral("invoices"), QStringLiteral("products") }); });
    posting.join();
    QTRY_VERIFY(idle.count() >= 1);
    // The change names two books but brings one reload, and no loading state, since there is
    // already a list to show.
    EXPECT_EQ(trace(states), QStringLiteral("D1"));
    EXPECT_EQ(repo->invoiceReads.load(), readsBefore + 1);

    // A change to other books reads nothing.
    changes.bump({ QStringLiteral("expenses") });
    // There is no signal to wait for when nothing happens, so the event loop gets 30 ms in which
    // an unwanted reload could start.
    QTest::qWait(30);
    EXPECT_EQ(repo->invoiceReads.load(), readsBefore + 1);

    // A refused write is told, and the sales shown come back after it.
    states.clear();
    repo->failWrites = true;
    run(DeleteInvoiceEvent { QStringLiteral("c1") });
    // The error is followed by the list again. It still has c1, because the delete was refused.
    // Over an empty list the error is left standing instead.
    EXPECT_EQ(trace(states),
        QStringLiteral("E:Failed to delete invoice: Bad state: Invoice belongs to a different shop. D1"));
    EXPECT_NE(bloc->loaded(), nullptr);
}

// Loaded on demand, the holder reads the list only once a screen asks for it: writes,
// changes made elsewhere and a refresh before that read nothing and publish nothing.
TEST_F(InvoiceBlocTest, OnDemandItReadsNothingUntilAScreenAsks)
{
    MutationNotifier changes;
    bloc->setLoadOnDemand();
    bloc->followChanges(changes);
    std::exception_ptr failure;
    int calls = 0;
    // run waits for idle, so the signal has to come after a write even when no reload follows it.
    run(CreateInvoiceEvent { sale(QStringLiteral("n1")), std::nullopt, recorder(&failure, &calls) });
    run(CancelInvoiceEvent { QStringLiteral("n1") });
    changes.bump({ QStringLiteral("invoices") });
    bloc->refresh();
    QTest::qWait(30);
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(failure);
    // The cancel reached the repository although the list was never read; holding back reads must
    // not hold back writes. The create isn't noted in calls and shows in its handle instead.
    EXPECT_EQ(repo->calls, QStringList { QStringLiteral("cancel n1") });
    EXPECT_EQ(repo->invoiceReads.load(), 0);
    EXPECT_TRUE(states.isEmpty());

    // A failed write is still told.
    repo->failWrites = true;
    run(DeleteInvoiceEvent { QStringLiteral("n1") });
    EXPECT_EQ(
        trace(states), QStringLiteral("E:Failed to delete invoice: Bad state: Invoice belongs to a different shop."));
    repo->failWrites = false;
    states.clear();

    // The first screen asks: one read; asking again reads nothing more.
    QSignalSpy idle(bloc.get(), &InvoiceBloc::idle);
    // The second call comes while the first load may still be running and must not start another.
    bloc->ensureLoaded();
    bloc->ensureLoaded();
    QTRY_VERIFY(idle.count() >= 1);
    EXPECT_EQ(repo->invoiceReads.load(), 1);
    // n1 is listed even though it was cancelled, since the fake repository leaves its rows alone.
    EXPECT_EQ(trace(states), QStringLiteral("L D1"));

    // From then on it follows writes and changes as any holder does.
    run(CreateInvoiceEvent { sale(QStringLiteral("n2")), std::nullopt, recorder(&failure, &calls) });
    // One read from the first screen and one after this create. The create before it, made while
    // no screen had asked, added none.
    EXPECT_EQ(repo->invoiceReads.load(), 2);
    ASSERT_NE(bloc->loaded(), nullptr);
    EXPECT_EQ(bloc->loaded()->invoices.size(), 2);
    // The spy has been counting since before the create, so without clearing it the wait below
    // would pass at once, before the reload.
    idle.clear();
    changes.bump({ QStringLiteral("invoices") });
    QTRY_VERIFY(idle.count() >= 1);
    EXPECT_EQ(repo->invoiceReads.load(), 3);
}
