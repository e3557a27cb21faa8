// The party, expense and finance holders: the states each event leads to, completion
// handles, failures and overlapping loads, against books held in memory.
#include "features/parties/presentation/bloc/contact_bloc.h"
#include "features/parties/presentation/bloc/expense_bloc.h"
#include "features/parties/presentation/bloc/finance_bloc.h"

#include "fake_parties_repository.h"
#include "support/test_support.h"

#include "core/database/data_change.h"
#include "core/database/sale_totals.h"

#include <QtCore/QSemaphore>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include <thread>

using namespace tarvello;
using namespace tarvello::test;

namespace {

// The fixed pending_due of 150 and total_invoices of 2 stand for totals worked out on reading. The
// load test expects them back on the party, and the write test expects them to be left out of the
// inserted row.
JsonMap partyRow(const char *id, const char *name, const char *type = "customer")
{
    return JsonMap { { "id", id }, { "user_id", "local_default_user" }, { "name", name }, { "type", type },
        { "opening_reridar", 0.0 }, { "opening_reridar_type", "dr" }, { "created_at", "2026-01-05T10:00:00.000" },
        { "pending_due", 150.0 }, { "total_invoices", 2 } };
}

// A null status gives a row whose status key is present but holds JSON null, which is how an
// expense without a status is set up here.
JsonMap expenseRow(const char *id, const char *status)
{
    JsonMap row { { "id", id }, { "description", "Rent" }, { "amount", 5000.0 }, { "date", "2026-03-01T00:00:00.000" },
        { "created_at", "2026-03-01T09:00:00.000" }, { "is_reimbursable", 0 } };
    // The null check must come first, because building a JSON string from a null char pointer is
    // undefined behaviour.
    row["status"] = status ? JsonMap(status) : JsonMap();
    return row;
}

// The name of every state a holder published, in order.
template<typename State> QStringList names(const QSignalSpy &spy)
{
    // Works for the three holders alike: State is the variant that the spied stateChanged signal
    // carries as its first argument.
    QStringList out;
    for (const QList<QVariant> &args : spy) {
        // QVariant::value gives back a default-constructed State when the stored type differs, so
        // a call with the wrong State compiles and then reports misleading names instead of
        // failing here.
        const State state = args.at(0).value<State>();
        out.append(QString::fromLatin1(std::visit(
            [](const auto &s) {
                using S = std::decay_t<decltype(s)>;
                // The visitor is instantiated once per alternative, and its literals all decay to
                // const char*, so the return types agree as std::visit demands. A state type not
                // listed here falls through to "Initial", so a new one needs its own branch.
                if constexpr (
                    std::is_same_v<S,
                        ContactLoading> || std::is_same_v<S, ExpenseLoading> || std::is_same_v<S, FinanceLoading>)
                    return "Loading";
                else if constexpr (
                    std::is_same_v<S,
                        ContactsLoaded> || std::is_same_v<S, ExpensesLoaded> || std::is_same_v<S, FinanceLoaded>)
                    return "Loaded";
                else if constexpr (
                    std::is_same_v<S,
                        ContactError> || std::is_same_v<S, ExpenseError> || std::is_same_v<S, FinanceError>)
                    return "Error";
                else if constexpr (std::is_same_v<S, FinancePreparing>)
                    return "Preparing";
                else
                    return "Initial";
            },
            state)));
    }
    return out;
}

// GoogleTest builds a new fixture object for each test, so rows, failure texts and read counters
// set in one test do not reach the next.
class PartyHoldersTest : public PlatformTest
{
protected:
    // Ownership is shared with the holders built on it, so a test can change the rows or flags
    // after a holder exists and the next read sees the change.
    std::shared_ptr<FakePartiesRepository> books = std::make_shared<FakePartiesRepository>();
};

} // namespace

TEST_F(PartyHoldersTest, AnAccountWithoutPartiesLoadsAnEmptyList)
{
    ContactBloc holder(books);
    EXPECT_TRUE(std::holds_alternative<ContactInitial>(holder.state()));
    // The spy is attached before the event is sent, so a Loading published from inside add() would
    // still be recorded.
    QSignalSpy spy(&holder, &ContactBloc::stateChanged);
    holder.add(LoadContacts {});
    // QTRY_VERIFY runs the event loop while it polls, which lets results handed back to this
    // thread arrive. A plain check here could read the holder in the middle of its load.
    QTRY_VERIFY(!holder.isBusy());
    EXPECT_EQ(names<ContactState>(spy), (QStringList { QStringLiteral("Loading"), QStringLiteral("Loaded") }));
    // An assertion that stops the test, since the next line dereferences the pointer.
    ASSERT_NE(holder.loaded(), nullptr);
    EXPECT_TRUE(holder.loaded()->contacts.isEmpty());
}

TEST_F(PartyHoldersTest, ALoadCarriesTheComputedTotalsAndFindsAPartyById)
{
    books->contacts = { partyRow("a", "Asha Traders"), partyRow("v", "Verma Wholesale", "vendor") };
    ContactBloc holder(books);
    // Before a load there is no list to search, and the lookup must answer with an empty result
    // rather than fail.
    EXPECT_FALSE(holder.findLoaded(QStringLiteral("a")));
    holder.add(LoadContacts {});
    QTRY_VERIFY(holder.loaded());
    ASSERT_EQ(holder.loaded()->contacts.size(), 2);
    EXPECT_DOUBLE_EQ(holder.loaded()->contacts[0].pendingDue, 150.0);
    EXPECT_EQ(holder.loaded()->contacts[0].totalInvoices, 2);
    // The stored text "vendor" has to come back as the enum value.
    EXPECT_EQ(holder.loaded()->contacts[1].type, ContactType::vendor);
    ASSERT_TRUE(holder.findLoaded(QStringLiteral("v")));
    EXPECT_EQ(holder.findLoaded(QStringLiteral("v"))->name, QStringLiteral("Verma Wholesale"));
    EXPECT_FALSE(holder.findLoaded(QStringLiteral("missing")));
}

TEST_F(PartyHoldersTest, AWriteCompletesItsHandleThenReloadsWithoutTheComputedTotals)
{
    ContactBloc holder(books);
    Contact party = Contact::fromMap(partyRow("n", "Naveen Stores"));
    // The value 99 differs from the row's 150, but what matters is the absence of the keys,
    // checked at the end of the test.
    party.pendingDue = 99; // read-only totals must never be written
    QSignalSpy spy(&holder, &ContactBloc::stateChanged);
    // The optional tells three outcomes apart: the handle was not called, it was called with a
    // failure, or it was called with success.
    std::optional<bool> completedOk;
    // Starts at -1 so that a handle that did not run cannot pass for one that ran when zero states
    // had been published.
    int reloadsWhenCompleted = -1;
    holder.add(AddContactEvent { party, [&](std::exception_ptr failure) {
                                    // A null exception_ptr means the write succeeded.
                                    completedOk = !failure;
                                    reloadsWhenCompleted = int(spy.size());
                                } });
    // The holder starts without a list, so loaded() turns non-null once the reload has delivered.
    // Waiting on isBusy() alone could end the wait too early.
    QTRY_VERIFY(!holder.isBusy() && holder.loaded());
    ASSERT_TRUE(completedOk.has_value());
    EXPECT_TRUE(*completedOk);
    EXPECT_EQ(reloadsWhenCompleted, 0) << "the handle completes before the reload publishes";
    // With no earlier list to keep on screen, the reload goes through Loading. Compare the delete
    // test, where a list is already loaded and Loaded is the one state published.
    EXPECT_EQ(names<ContactState>(spy), (QStringList { QStringLiteral("Loading"), QStringLiteral("Loaded") }));
    ASSERT_EQ(books->inserted.size(), 1U);
    // contains() looks for the key, so even a null pending_due in the inserted row would fail
    // this.
    EXPECT_FALSE(books->inserted[0].contains("pending_due"));
    EXPECT_FALSE(books->inserted[0].contains("total_invoices"));
}

struct FailedWriteCase
{
    // Chooses the event to send: true for an update, false for an add.
    bool update;
    const char *expected;
};

// Joins the fixture, which supplies the books, with the parameter interface, which supplies
// GetParam().
class FailedPartyWrite : public PartyHoldersTest, public ::testing::WithParamInterface<FailedWriteCase>
{
};

TEST_P(FailedPartyWrite, ShowsTheErrorAndDoesNotReload)
{
    // Both writes are set to fail, so the same setup serves whichever event the parameter picks.
    books->failInsert = QStringLiteral("disk full");
    books->failUpdate = QStringLiteral("disk full");
    books->contacts = { partyRow("a", "Asha Traders") };
    ContactBloc holder(books);
    holder.add(LoadContacts {});
    QTRY_VERIFY(holder.loaded());
    // Taken after the first load has finished, so any later difference would come from a reload
    // after the failed write.
    const int readsBefore = books->contactReads;
    QSignalSpy spy(&holder, &ContactBloc::stateChanged);
    bool failed = false;
    const Contact party = Contact::fromMap(partyRow("a", "Asha Traders"));
    const WriteCompletion done = [&](std::exception_ptr failure) { failed = bool(failure); };
    if (GetParam().update)
        holder.add(UpdateContactEvent { party, done });
    else
        holder.add(AddContactEvent { party, done });
    QTRY_VERIFY(!holder.isBusy());
    EXPECT_TRUE(failed);
    // A single Error, with no Loading before it: the write itself publishes nothing until it has
    // failed.
    EXPECT_EQ(names<ContactState>(spy), QStringList { QStringLiteral("Error") });
    // The pointer leads into the holder's own state, so it is good while that state stays in
    // place.
    const auto *error = std::get_if<ContactError>(&holder.state());
    ASSERT_NE(error, nullptr);
    // The whole text is compared: the prefix for the action, then "Exception: ", then the "disk
    // full" given to the books.
    EXPECT_EQ(error->message, QString::fromLatin1(GetParam().expected));
    EXPECT_EQ(books->contactReads, readsBefore) << "a failed write does not reload";
}

INSTANTIATE_TEST_SUITE_P(Writes, FailedPartyWrite,
    ::testing::Values(FailedWriteCase { false, "Failed to add contact: Exception: disk full" },
        FailedWriteCase { true, "Failed to update contact: Exception: disk full" }));

TEST_F(PartyHoldersTest, AnOlderLoadFinishingLastNeverWins)
{
    // Starts with no permits, so the first read blocks until the test releases it. It and the
    // counter are declared before the holder, so they outlive it while the reader refers to them.
    QSemaphore firstMayFinish;
    // Atomic because the reader runs on worker threads, while the test thread polls the count.
    std::atomic<int> call { 0 };
    books->contactsReader = [&]() -> std::vector<JsonMap> {
        // fetch_add returns the value before adding, so exactly one caller sees 0 and becomes the
        // slow load, even if two reads start together.
        if (call.fetch_add(1) == 0) {
            firstMayFinish.acquire();
            return { partyRow("old", "Old Books") };
        }
        return { partyRow("new", "New Books") };
    };
    ContactBloc holder(books);
    holder.add(LoadContacts {});
    // The first read must have started before the second load is sent; otherwise the second could
    // take call number 0 and the roles would swap.
    QTRY_COMPARE(call.load(), 1);
    holder.add(LoadContacts {});
    // Passes while the first read is still blocked, so a newer load must not queue behind an older
    // one.
    QTRY_VERIFY(holder.loaded());
    EXPECT_EQ(holder.loaded()->contacts.at(0).id, QStringLiteral("new"));
    firstMayFinish.release();
    QTRY_VERIFY(!holder.isBusy());
    ASSERT_NE(holder.loaded(), nullptr);
    // Same check as before the release: the late "old" row must be dropped, not published over
    // "new".
    EXPECT_EQ(holder.loaded()->contacts.at(0).id, QStringLiteral("new"));
}

TEST_F(PartyHoldersTest, ABadExpenseStatusFailsTheWholeLoad)
{
    // A status that cannot be read must end in Error for both rows, not in a shorter list with the
    // bad row left out.
    books->expenses = { expenseRow("e1", "approved"), expenseRow("e2", "paid") };
    ExpenseBloc holder(books);
    QSignalSpy spy(&holder, &ExpenseBloc::stateChanged);
    holder.add(LoadExpenses {});
    QTRY_VERIFY(!holder.isBusy());
    EXPECT_EQ(names<ExpenseState>(spy), (QStringList { QStringLiteral("Loading"), QStringLiteral("Error") }));
    const auto *error = std::get_if<ExpenseError>(&holder.state());
    ASSERT_NE(error, nullptr);
    EXPECT_TRUE(error->message.startsWith(QLatin1String("Failed to load expenses: "))) << error->message.toStdString();
    // Some cause must follow the prefix; its wording is left open.
    EXPECT_GT(error->message.size(), int(QStringLiteral("Failed to load expenses: ").size()));
}

TEST_F(PartyHoldersTest, ADeleteReloadsInPlaceWithoutTheRow)
{
    // The first row has a null status and must still load, unlike a status with unknown text.
    books->expenses = { expenseRow("e1", nullptr), expenseRow("e2", "pending") };
    ExpenseBloc holder(books);
    holder.add(LoadExpenses {});
    QTRY_VERIFY(holder.loaded());
    // Attached after the first load, so it records what the delete alone causes.
    QSignalSpy spy(&holder, &ExpenseBloc::stateChanged);
    bool completed = false;
    holder.add(DeleteExpenseEvent { QStringLiteral("e1"), [&](std::exception_ptr failure) { completed = !failure; } });
    QTRY_VERIFY(!holder.isBusy());
    EXPECT_TRUE(completed);
    // The loaded list stays on screen until the new one replaces it.
    EXPECT_EQ(names<ExpenseState>(spy), (QStringList { QStringLiteral("Loaded") }));
    ASSERT_NE(holder.loaded(), nullptr);
    ASSERT_EQ(holder.loaded()->expenses.size(), 1);
    EXPECT_EQ(holder.loaded()->expenses[0].id, QStringLiteral("e2"));
}

TEST_F(PartyHoldersTest, TheFinanceSummaryReadsItsSevenFields)
{
    // salesFromProfit is a JSON integer while the other amounts are floating-point, so the reader
    // has to take either kind of number.
    books->finance = JsonMap { { "profit", 120.5 }, { "salesFromProfit", 900 }, { "salesWithoutProfit", 40.0 },
        { "monthlyExpenses", 300.0 }, { "pendingAmount", 75.0 }, { "topExpenseCategory", "Rent" },
        { "recentActivity", JsonMap::array({ JsonMap { { "id", "i1" }, { "type", "invoice" } } }) } };
    FinanceBloc holder(books);
    QSignalSpy spy(&holder, &FinanceBloc::stateChanged);
    holder.add(LoadFinanceData {});
    QTRY_VERIFY(!holder.isBusy());
    EXPECT_EQ(names<FinanceState>(spy), (QStringList { QStringLiteral("Loading"), QStringLiteral("Loaded") }));
    const auto *loaded = std::get_if<FinanceLoaded>(&holder.state());
    ASSERT_NE(loaded, nullptr);
    EXPECT_DOUBLE_EQ(loaded->profit, 120.5);
    EXPECT_DOUBLE_EQ(loaded->salesFromProfit, 900);
    EXPECT_EQ(loaded->topExpenseCategory, QStringLiteral("Rent"));
    ASSERT_EQ(loaded->recentActivity.size(), 1U);
}

TEST_F(PartyHoldersTest, AFinanceValueOfAnotherTypeIsAFailure)
{
    // A valid map to start from. Its null topExpenseCategory is accepted and becomes an empty
    // optional.
    const JsonMap good { { "profit", 1.0 }, { "salesFromProfit", 1.0 }, { "salesWithoutProfit", 1.0 },
        { "monthlyExpenses", 1.0 }, { "pendingAmount", 1.0 }, { "topExpenseCategory", nullptr },
        { "recentActivity", JsonMap::array() } };
    EXPECT_FALSE(FinanceBloc::fromMap(good).topExpenseCategory.has_value());
    // The cases are a number written as text, a null amount, a number as the category, an object
    // where a list belongs, and a list whose element is not an object.
    for (const auto &[key, value] : std::vector<std::pair<std::string, JsonMap>> { { "profit", "12" },
             { "pendingAmount", nullptr }, { "topExpenseCategory", 3 }, { "recentActivity", JsonMap::object() },
             { "recentActivity", JsonMap::array({ 1 }) } }) {
        // A fresh copy with one key replaced, so a throw can be put down to that key.
        JsonMap bad = good;
        bad[key] = value;
        EXPECT_ANY_THROW(FinanceBloc::fromMap(bad)) << key;
    }
    // The same kind of bad value through the holder: the exception must turn into a FinanceError
    // state rather than escape.
    books->finance = JsonMap { { "profit", "a lot" } };
    FinanceBloc holder(books);
    holder.add(LoadFinanceData {});
    QTRY_VERIFY(!holder.isBusy());
    const auto *error = std::get_if<FinanceError>(&holder.state());
    ASSERT_NE(error, nullptr);
    EXPECT_TRUE(error->message.startsWith(QLatin1String("Failed to load finance data: ")));
}

// An older file's first open is still filling the kept sale totals: the finance holder says
// the figures are being prepared (no failure), and the change signal that ends the fill
// brings them in.
TEST_F(PartyHoldersTest, WhileTheSalesTotalsArePreparedTheFinanceSummarySaysSoThenShowsIt)
{
    // Declared before the holder that follows it, so it is destroyed after the holder.
    MutationNotifier changes;
    books->financePreparing = true;
    books->finance = JsonMap { { "profit", 120.5 }, { "salesFromProfit", 900 }, { "salesWithoutProfit", 40.0 },
        { "monthlyExpenses", 300.0 }, { "pendingAmount", 75.0 }, { "topExpenseCategory", nullptr },
        { "recentActivity", JsonMap::array() } };
    FinanceBloc holder(books);
    holder.followChanges(changes);
    QSignalSpy spy(&holder, &FinanceBloc::stateChanged);
    holder.add(LoadFinanceData {});
    QTRY_VERIFY(!holder.isBusy());
    EXPECT_EQ(names<FinanceState>(spy), (QStringList { QStringLiteral("Loading"), QStringLiteral("Preparing") }));
    const auto *preparing = std::get_if<FinancePreparing>(&holder.state());
    ASSERT_NE(preparing, nullptr) << "not a failure";
    // The message is the error's own text, without the "Failed to load finance data: " prefix used
    // for failures.
    EXPECT_EQ(preparing->message, QString::fromUtf8(SaleTotalsPreparingError().what()));

    {
        // The flag is changed under the books' mutex because reads happen on another thread. The
        // inner scope frees the mutex before the change signal sets off a new read.
        QMutexLocker lock(&books->mutex);
        books->financePreparing = false;
    }
    spy.clear();
    // The fill raises the change signal on the bills from its worker when it is done.
    std::thread fillDone([&] { changes.bump({ QStringLiteral("invoices"), QStringLiteral("invoice_items") }); });
    fillDone.join();
    // Not being busy is also true before the signal has been handled, so the wait asks for the
    // Loaded state as well.
    QTRY_VERIFY(std::holds_alternative<FinanceLoaded>(holder.state()) && !holder.isBusy());
    EXPECT_EQ(names<FinanceState>(spy).last(), QStringLiteral("Loaded"));
    EXPECT_DOUBLE_EQ(std::get<FinanceLoaded>(holder.state()).profit, 120.5);
    EXPECT_DOUBLE_EQ(std::get<FinanceLoaded>(holder.state()).pendingAmount, 75.0);
}

TEST_F(PartyHoldersTest, EachHolderFollowsTheChangesOfWhatItShows)
{
    MutationNotifier changes;
    books->contacts = { partyRow("c1", "Asha") };
    books->expenses = { expenseRow("e1", nullptr) };
    books->finance = JsonMap { { "profit", 1.0 }, { "salesFromProfit", 2 }, { "salesWithoutProfit", 0.0 },
        { "monthlyExpenses", 0.0 }, { "pendingAmount", 0.0 }, { "topExpenseCategory", "Rent" },
        { "recentActivity", JsonMap::array() } };
    ContactBloc contacts(books);
    ExpenseBloc expenses(books);
    FinanceBloc finance(books);
    contacts.followChanges(changes);
    expenses.followChanges(changes);
    finance.followChanges(changes);
    contacts.add(LoadContacts {});
    expenses.add(LoadExpenses {});
    finance.add(LoadFinanceData {});
    QTRY_VERIFY(contacts.loaded() && expenses.loaded() && !contacts.isBusy() && !expenses.isBusy()
        && std::holds_alternative<FinanceLoaded>(finance.state()));
    QSignalSpy contactStates(&contacts, &ContactBloc::stateChanged);
    QSignalSpy expenseStates(&expenses, &ExpenseBloc::stateChanged);
    QSignalSpy financeStates(&finance, &FinanceBloc::stateChanged);
    // Gives states from the first loads time to arrive, so they are not counted against the first
    // case.
    QTest::qWait(20);
    financeStates.clear();

    struct Case
    {
        QStringList tables;
        // Counts of published states. A quiet reload publishes one Loaded, so states and reloads
        // come to the same number.
        int contactReloads;
        int expenseReloads;
    };
    const Case cases[] = {
        // A payment taken at the invoice desk: dues change, expenses do not.
        { { QStringLiteral("invoice_payments"), QStringLiteral("invoices") }, 1, 0 },
        { { QStringLiteral("expenses") }, 0, 1 }, { { QStringLiteral("settings") }, 0, 0 },
        { {}, 1, 1 }, // a restore: everything
    };
    for (const Case &c : cases) {
        contactStates.clear();
        expenseStates.clear();
        financeStates.clear();
        // Postings raise the signal on the worker thread that committed them.
        std::thread posting([&] { changes.bump(c.tables); });
        posting.join();
        // An expected count of 0 cannot be waited for, so a fixed pause gives an unwanted reload
        // the time to show itself.
        QTest::qWait(50);
        QTRY_VERIFY(!contacts.isBusy() && !expenses.isBusy());
        const QString name = c.tables.join(u',');
        EXPECT_EQ(contactStates.size(), c.contactReloads) << name.toStdString();
        EXPECT_EQ(expenseStates.size(), c.expenseReloads) << name.toStdString();
        // The finance figures sum the whole books: every change reloads them, quietly.
        QTRY_COMPARE(financeStates.size(), 1);
        EXPECT_EQ(names<FinanceState>(financeStates), QStringList { QStringLiteral("Loaded") }) << name.toStdString();
        // No Loading may appear during a followed change, since the list on screen should stay
        // until its replacement is ready. With no contact states the loop has nothing to check.
        for (const QString &state : names<ContactState>(contactStates))
            EXPECT_EQ(state, QStringLiteral("Loaded"));
    }
}
