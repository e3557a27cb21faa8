// The holder's states over time: loading, reloads, errors, overlapping loads, silence.
#include "dashboard_fixture.h"

#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include <nlohmann/json.hpp>

#include <thread>

using namespace tarvello;
using namespace tarvello::test;

namespace {

// The kinds of the states a spy recorded, as letters: I(nitial), L(oading), D(one), E(rror).
QString kinds(const QSignalSpy &spy)
{
    // One letter per recorded signal, in the order they arrived. A spy keeps collecting, so a
    // second check on the same spy sees the earlier letters again: LD first, then LDD after a
    // reload.
    QString letters;
    for (const QList<QVariant> &arguments : spy) {
        const auto state = arguments.first().value<DashboardState>();
        // The letter is picked by the variant's alternative index, so this string has to follow
        // the order in which DashboardState lists its alternatives.
        letters += QLatin1Char("ILDE"[state.index()]);
    }
    return letters;
}

// Gives an empty string for a state that carries no figures, so a comparison against a window name
// fails instead of throwing.
QString timeframeOf(const QList<QVariant> &arguments)
{
    const auto state = arguments.first().value<DashboardState>();
    const auto *loaded = std::get_if<DashboardLoaded>(&state);
    return loaded ? loaded->timeframe : QString();
}

} // namespace

using DashboardFlow = DashboardDatabaseTest;

// Loading is shown while there are no figures yet. The second load starts from a loaded state, so
// it adds a single D and no L.
TEST_F(DashboardFlow, FirstLoadShowsLoadingAndAReloadKeepsTheFiguresUntilItEnds)
{
    DashboardBloc bloc(helper());
    EXPECT_TRUE(std::holds_alternative<DashboardInitial>(bloc.state()));
    QSignalSpy states(&bloc, &DashboardBloc::stateChanged);
    // With no window asked for, an empty database resolves to Weekly. The explicit Weekly load
    // that follows therefore brings the same figures.
    bloc.add(LoadDashboardData {});
    settle(bloc);
    EXPECT_EQ(kinds(states), QStringLiteral("LD"));

    // Unchanged figures still reach the listeners: states have no equality.
    bloc.add(LoadDashboardData { QStringLiteral("Weekly") });
    settle(bloc);
    EXPECT_EQ(kinds(states), QStringLiteral("LDD"));
}

// An error leaves no figures to keep on screen, so the next load goes through loading again: L and
// E from the broken amount, then L and D once it is repaired.
TEST_F(DashboardFlow, AReloadAfterAnErrorShowsLoadingAgain)
{
    addInvoice(QStringLiteral("bad"), at(0, -60), QStringLiteral("pending"), 100);
    db()->exec(QStringLiteral("UPDATE invoices SET total_amount = 'lots'"));
    DashboardBloc bloc(helper());
    QSignalSpy states(&bloc, &DashboardBloc::stateChanged);
    bloc.add(LoadDashboardData {});
    settle(bloc);
    // The bill becomes readable again with a total of 100 and nothing paid, which is where the
    // customer dues of 100 come from.
    db()->exec(QStringLiteral("UPDATE invoices SET total_amount = 100"));
    bloc.add(LoadDashboardData {});
    settle(bloc);
    EXPECT_EQ(kinds(states), QStringLiteral("LELD"));
    EXPECT_EQ(std::get<DashboardLoaded>(bloc.state()).customerDues, 100);
}

// UpdateTimeframe counts as a load here, just as LoadDashboardData does. Being added last, its
// Weekly wins over Monthly and over the load without a window.
TEST_F(DashboardFlow, OfOverlappingLoadsOnlyTheNewestEmits)
{
    addInvoice(QStringLiteral("t1"), at(0, -60), QStringLiteral("pending"), 100);
    DashboardBloc bloc(helper());
    bloc.add(LoadDashboardData {});
    // The first load has to end before the spy is attached. From then on figures are on show, so
    // the three overlapping loads may add only one D and no L.
    settle(bloc);
    QSignalSpy states(&bloc, &DashboardBloc::stateChanged);
    bloc.add(LoadDashboardData { QStringLiteral("Monthly") });
    bloc.add(LoadDashboardData {});
    bloc.add(UpdateTimeframe { QStringLiteral("Weekly") });
    settle(bloc);
    // Asserted rather than expected, because the next line takes the first recorded state and an
    // empty spy has none.
    ASSERT_EQ(kinds(states), QStringLiteral("D"));
    EXPECT_EQ(timeframeOf(states.first()), QStringLiteral("Weekly"));

    // From the initial state too: one loading, then only the newest result.
    DashboardBloc fresh(helper());
    QSignalSpy freshStates(&fresh, &DashboardBloc::stateChanged);
    fresh.add(LoadDashboardData { QStringLiteral("Today") });
    fresh.add(LoadDashboardData { QStringLiteral("Monthly") });
    settle(fresh);
    // These two checks fix the last letter and the single D: LD passes, while LDD would mean that
    // the superseded Today load had emitted too.
    ASSERT_EQ(kinds(freshStates).right(1), QStringLiteral("D"));
    EXPECT_EQ(kinds(freshStates).count(QLatin1Char('D')), 1);
    EXPECT_EQ(timeframeOf(freshStates.last()), QStringLiteral("Monthly"));
}

TEST_F(DashboardFlow, ResultsArriveOnTheHoldersThread)
{
    DashboardBloc bloc(helper());
    // Stays null unless a loaded state arrives, so a load that ends in an error fails the
    // comparison at the end as well.
    QThread *deliveredOn = nullptr;
    QObject::connect(&bloc, &DashboardBloc::stateChanged, &bloc, [&](const DashboardState &state) {
        if (std::holds_alternative<DashboardLoaded>(state))
            deliveredOn = QThread::currentThread();
    });
    bloc.add(LoadDashboardData {});
    // The holder is busy as soon as add returns. The settle helper relies on that, since it
    // returns at once for a holder that is not busy.
    EXPECT_TRUE(bloc.isBusy());
    settle(bloc);
    EXPECT_EQ(deliveredOn, QThread::currentThread());
}

TEST_F(DashboardFlow, ALoadRaisesNoChangeSignalEvenWhenItsReadsTidyUp)
{
    // Rows that the reads tidy on the way: a stale return tag, a purchase without a name.
    addProduct(QStringLiteral("back"), 4, 0, QStringLiteral("returned_to_supplier"));
    // The contact is stored before the purchase because addPurchase creates a missing supplier
    // under its id and leaves an existing one alone. That way v9 keeps the name Zenith while the
    // purchase row has none.
    addContact(QStringLiteral("v9"), QStringLiteral("vendor"), 0, QStringLiteral("Zenith"));
    addPurchase(QStringLiteral("p9"), at(-1), QStringLiteral("received"), 10, QStringLiteral("v9"), {});
    // The notifier is shared by the whole process, so the spy and the starting value are taken
    // after the rows are in place and just before the load.
    QSignalSpy changes(&DatabaseHelper::mutationNotifier(), &MutationNotifier::valueChanged);
    const qint64 before = DatabaseHelper::mutationNotifier().value();
    DashboardBloc bloc(helper());
    bloc.add(LoadDashboardData {});
    settle(bloc);
    // A load that failed early could be silent without having reached the tidying reads, so the
    // silence counts only after a loaded state.
    ASSERT_TRUE(std::holds_alternative<DashboardLoaded>(bloc.state()));
    EXPECT_EQ(changes.count(), 0);
    EXPECT_EQ(DatabaseHelper::mutationNotifier().value(), before);
}

TEST_F(DashboardFlow, TheHoldersOwnWatchReadsABurstOfWritesOnceWithTheWindowShown)
{
    DashboardBloc bloc(helper());
    bloc.followChanges(DatabaseHelper::mutationNotifier());
    bloc.add(LoadDashboardData { QStringLiteral("Monthly") });
    settle(bloc);
    ASSERT_TRUE(bloc.isCurrent());
    // Attached after the Monthly load has settled, so it counts only loads started by the watch.
    QSignalSpy loads(&bloc, &DashboardBloc::loadStarted);

    // Ten expenses written one after another, through the posting that raises the signal.
    for (int i = 0; i < 10; ++i)
        helper().insertExpense(
            { { "id", QStringLiteral("e%1").arg(i).toStdString() }, { "description", "Tea" }, { "amount", 10 },
                { "date", at(0).toStdString() }, { "payment_method", "cash" }, { "created_at", at(0).toStdString() } });
    // The order matters: the figures turn stale first, and the one load follows once the writes
    // have been quiet for a while. Both checks poll, because the changes reach the holder through
    // the event loop.
    QTRY_VERIFY(!bloc.isCurrent());
    QTRY_COMPARE(loads.count(), 1);
    settle(bloc);
    EXPECT_TRUE(bloc.isCurrent());
    EXPECT_EQ(loads.first().first().toString(), QStringLiteral("Monthly"));
    const auto &figures = std::get<DashboardLoaded>(bloc.state());
    // Ten cash expenses of 10 and no receipts: 0 - 10 * 10 = -100. A load started before the last
    // write would show a smaller outflow.
    EXPECT_EQ(figures.cashInHand, -100);
    // The quiet is over: nothing else is due.
    QTest::qWait(2 * DashboardBloc::kChangeQuietMs);
    EXPECT_EQ(loads.count(), 1);
}

TEST_F(DashboardFlow, WhichChangesTheHoldersWatchReads)
{
    DashboardBloc bloc(helper());
    bloc.followChanges(DatabaseHelper::mutationNotifier());
    bloc.add(LoadDashboardData {});
    settle(bloc);
    const struct
    {
        QStringList tables;
        bool reads;
    } cases[] = {
        { { QStringLiteral("invoices"), QStringLiteral("invoice_items") }, true },
        { { QStringLiteral("product_batches") }, true },
        { { QStringLiteral("purchase_payments") }, true },
        { { QStringLiteral("contacts") }, true },
        { {}, true }, // the whole books (a restore)
        { { QStringLiteral("settings") }, false },
        { { QStringLiteral("quotations") }, false },
        { { QStringLiteral("doctors"), QStringLiteral("compliance") }, false },
    };
    // The cases share one holder. Each must leave it current again, or the next would start with a
    // change still pending.
    for (const auto &c : cases) {
        QSignalSpy loads(&bloc, &DashboardBloc::loadStarted);
        DatabaseHelper::notifyChanged(c.tables);
        if (c.reads) {
            QTRY_COMPARE(loads.count(), 1);
            settle(bloc);
        } else {
            // The absence of a load cannot be polled for, so the wait outlasts the quiet period
            // twice before the count is read.
            QTest::qWait(2 * DashboardBloc::kChangeQuietMs);
            EXPECT_EQ(loads.count(), 0);
        }
        EXPECT_TRUE(bloc.isCurrent()) << c.tables.join(u',').toStdString();
    }
}

TEST_F(DashboardFlow, ALoadAskedForAfterTheWriteTakesItsChangeWithIt)
{
    // The counter reloads home itself once its sale is saved: no second read follows.
    DashboardBloc bloc(helper());
    bloc.followChanges(DatabaseHelper::mutationNotifier());
    bloc.add(LoadDashboardData {});
    settle(bloc);
    QSignalSpy loads(&bloc, &DashboardBloc::loadStarted);
    // Joining the worker before the load is added fixes the order: the change is raised first,
    // from another thread, and the load is asked for afterwards.
    std::thread worker([] { DatabaseHelper::notifyChanged({ tables::kInvoices }); });
    worker.join();
    bloc.add(LoadDashboardData {});
    settle(bloc);
    QTest::qWait(2 * DashboardBloc::kChangeQuietMs);
    // The one load is the explicit one. A read still due for the earlier change would have started
    // during the wait and made it two.
    EXPECT_EQ(loads.count(), 1);
    EXPECT_TRUE(bloc.isCurrent());
}
