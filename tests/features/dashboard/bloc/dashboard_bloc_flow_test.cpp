// The holder's states over time: loading, reloads, errors, overlapping loads, silence.
#include "dashboard_fixture.h"

#include <QtTest/QSignalSpy>

#include <nlohmann/json.hpp>

using namespace tarvello;
using namespace tarvello::test;

namespace {

// The kinds of the states a spy recorded, as letters: I(nitial), L(oading), D(one), E(rror).
QString kinds(const QSignalSpy &spy)
{
    QString letters;
    for (const QList<QVariant> &arguments : spy) {
        const auto state = arguments.first().value<DashboardState>();
        letters += QLatin1Char("ILDE"[state.index()]);
    }
    return letters;
}

QString timeframeOf(const QList<QVariant> &arguments)
{
    const auto state = arguments.first().value<DashboardState>();
    const auto *loaded = std::get_if<DashboardLoaded>(&state);
    return loaded ? loaded->timeframe : QString();
}

} // namespace

using DashboardFlow = DashboardDatabaseTest;

TEST_F(DashboardFlow, FirstLoadShowsLoadingAndAReloadKeepsTheFiguresUntilItEnds)
{
    DashboardBloc bloc(helper());
    EXPECT_TRUE(std::holds_alternative<DashboardInitial>(bloc.state()));
    QSignalSpy states(&bloc, &DashboardBloc::stateChanged);
    bloc.add(LoadDashboardData {});
    settle(bloc);
    EXPECT_EQ(kinds(states), QStringLiteral("LD"));

    // Unchanged figures still reach the listeners: states have no equality.
    bloc.add(LoadDashboardData { QStringLiteral("Weekly") });
    settle(bloc);
    EXPECT_EQ(kinds(states), QStringLiteral("LDD"));
}

TEST_F(DashboardFlow, AReloadAfterAnErrorShowsLoadingAgain)
{
    addInvoice(QStringLiteral("bad"), at(0, -60), QStringLiteral("pending"), 100);
    db()->exec(QStringLiteral("UPDATE invoices SET total_amount = 'lots'"));
    DashboardBloc bloc(helper());
    QSignalSpy states(&bloc, &DashboardBloc::stateChanged);
    bloc.add(LoadDashboardData {});
    settle(bloc);
    db()->exec(QStringLiteral("UPDATE invoices SET total_amount = 100"));
    bloc.add(LoadDashboardData {});
    settle(bloc);
    EXPECT_EQ(kinds(states), QStringLiteral("LELD"));
    EXPECT_EQ(std::get<DashboardLoaded>(bloc.state()).customerDues, 100);
}

TEST_F(DashboardFlow, OfOverlappingLoadsOnlyTheNewestEmits)
{
    addInvoice(QStringLiteral("t1"), at(0, -60), QStringLiteral("pending"), 100);
    DashboardBloc bloc(helper());
    bloc.add(LoadDashboardData {});
    settle(bloc);
    QSignalSpy states(&bloc, &DashboardBloc::stateChanged);
    bloc.add(LoadDashboardData { QStringLiteral("Monthly") });
    bloc.add(LoadDashboardData {});
    bloc.add(UpdateTimeframe { QStringLiteral("Weekly") });
    settle(bloc);
    ASSERT_EQ(kinds(states), QStringLiteral("D"));
    EXPECT_EQ(timeframeOf(states.first()), QStringLiteral("Weekly"));

    // From the initial state too: one loading, then only the newest result.
    DashboardBloc fresh(helper());
    QSignalSpy freshStates(&fresh, &DashboardBloc::stateChanged);
    fresh.add(LoadDashboardData { QStringLiteral("Today") });
    fresh.add(LoadDashboardData { QStringLiteral("Monthly") });
    settle(fresh);
    ASSERT_EQ(kinds(freshStates).right(1), QStringLiteral("D"));
    EXPECT_EQ(kinds(freshStates).count(QLatin1Char('D')), 1);
    EXPECT_EQ(timeframeOf(freshStates.last()), QStringLiteral("Monthly"));
}

TEST_F(DashboardFlow, ResultsArriveOnTheHoldersThread)
{
    DashboardBloc bloc(helper());
    QThread *deliveredOn = nullptr;
    QObject::connect(&bloc, &DashboardBloc::stateChanged, &bloc, [&](const DashboardState &state) {
        if (std::holds_alternative<DashboardLoaded>(state))
            deliveredOn = QThread::currentThread();
    });
    bloc.add(LoadDashboardData {});
    EXPECT_TRUE(bloc.isBusy());
    settle(bloc);
    EXPECT_EQ(deliveredOn, QThread::currentThread());
}

TEST_F(DashboardFlow, ALoadRaisesNoChangeSignalEvenWhenItsReadsTidyUp)
{
    // Rows that the reads tidy on the way: a stale return tag, a purchase without a name.
    addProduct(QStringLiteral("back"), 4, 0, QStringLiteral("returned_to_supplier"));
    addContact(QStringLiteral("v9"), QStringLiteral("vendor"), 0, QStringLiteral("Zenith"));
    addPurchase(QStringLiteral("p9"), at(-1), QStringLiteral("received"), 10, QStringLiteral("v9"), {});
    QSignalSpy changes(&DatabaseHelper::mutationNotifier(), &MutationNotifier::valueChanged);
    const qint64 before = DatabaseHelper::mutationNotifier().value();
    DashboardBloc bloc(helper());
    bloc.add(LoadDashboardData {});
    settle(bloc);
    ASSERT_TRUE(std::holds_alternative<DashboardLoaded>(bloc.state()));
    EXPECT_EQ(changes.count(), 0);
    EXPECT_EQ(DatabaseHelper::mutationNotifier().value(), before);
}
