// The dashboard database fixture.
#include "dashboard_fixture.h"

#include "core/utils/date_text.h"

#include <QtTest/QSignalSpy>

namespace tarvello::test {

namespace {

// An invalid QVariant is bound as SQL NULL, so an argument left empty reaches the table as a
// missing value and not as empty text.
QVariant orNull(const QString &text)
{
    return text.isEmpty() ? QVariant() : QVariant(text);
}

} // namespace

void DashboardDatabaseTest::SetUp()
{
    DatabaseTest::SetUp();
    // Wednesday 1 April 2026, 10:00; weekday names in English.
    _previousLocale = QLocale();
    // The default locale belongs to the whole process. The expected weekday labels depend on it,
    // and the previous one is kept so that TearDown can put it back for later tests.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
}

void DashboardDatabaseTest::TearDown()
{
    QLocale::setDefault(_previousLocale);
    DatabaseTest::TearDown();
}

// Counted from the fixed clock, days first and then seconds: at(0, -3600) is 09:00 today and
// at(-2, 3600) is 11:00 on 30 March.
QString DashboardDatabaseTest::at(int days, int seconds) const
{
    return isoDateTimeText(clock->now().addDays(days).addSecs(seconds));
}

// The amounts are stored as given, with no check that paid and remaining add up to the total,
// which the dues cases need. The subtotal equals the total, so sales count in full unless a test
// rewrites it.
void DashboardDatabaseTest::addInvoice(const QString &id, const QString &date, const QString &status, double total,
    double paid, double remaining, const QString &method)
{
    db()->execute(QStringLiteral("INSERT INTO invoices (id, invoice_number, date, status, total_amount, subtotal, "
                                 "paid_amount, remaining_amount, payment_method, created_at) "
                                 "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, 'x')"),
        { id, QString(QStringLiteral("INV-") + id), date, status, total, total, paid, remaining, orNull(method) });
}

void DashboardDatabaseTest::addProduct(const QString &id, const QVariant &stock, int minStock, const QString &tags)
{
    db()->execute(QStringLiteral("INSERT INTO products (id, name, current_stock, min_stock, tags, created_at) "
                                 "VALUES (?, ?, ?, ?, ?, 'x')"),
        { id, QString(QStringLiteral("Item ") + id), stock, minStock, orNull(tags) });
}

void DashboardDatabaseTest::addExpense(
    const QString &id, const QString &date, double amount, const QString &method, const QString &status)
{
    db()->execute(QStringLiteral("INSERT INTO expenses (id, description, amount, date, payment_method, status, "
                                 "created_at) VALUES (?, 'Expense', ?, ?, ?, ?, 'x')"),
        { id, amount, date, orNull(method), orNull(status) });
}

void DashboardDatabaseTest::addContact(const QString &id, const QString &type, double opening, const QString &name)
{
    // An opening amount on the party's own side: owed to a vendor, owed by a customer.
    const bool vendor = type.toLower() == QLatin1String("vendor");
    // Only the type vendor, in any capitalisation, gets cr. Anything else, the word supplier
    // included, is stored as dr.
    db()->execute(QStringLiteral("INSERT INTO contacts (id, name, type, opening_reridar, opening_reridar_type, "
                                 "created_at) VALUES (?, ?, ?, ?, ?, 'x')"),
        { id, name.isEmpty() ? QString(QStringLiteral("Party ") + id) : name, type, opening,
            vendor ? QStringLiteral("cr") : QStringLiteral("dr") });
}

void DashboardDatabaseTest::addPurchase(const QString &id, const QString &date, const QString &status, double total,
    const QString &supplierId, const QString &supplierName)
{
    // An existing contact is left as it is. A new one falls back to its id as its name, while the
    // purchase row itself keeps NULL when no name is given.
    db()->execute(QStringLiteral("INSERT OR IGNORE INTO contacts (id, name, type, created_at) VALUES (?, ?, 'vendor', "
                                 "'x')"),
        { supplierId, supplierName.isEmpty() ? supplierId : supplierName });
    db()->execute(QStringLiteral("INSERT INTO purchases (id, supplier_id, supplier_name, date, status, total_amount, "
                                 "created_at) VALUES (?, ?, ?, ?, ?, ?, 'x')"),
        { id, supplierId, orNull(supplierName), date, status, total });
}

// Waiting on a holder that is already idle would run into the timeout, since its signal has
// passed. Otherwise the wait runs the event loop, which also lets the result be delivered, for at
// most ten seconds.
void DashboardDatabaseTest::settle(DashboardBloc &bloc)
{
    if (!bloc.isBusy())
        return;
    QSignalSpy idle(&bloc, &DashboardBloc::idle);
    EXPECT_TRUE(idle.wait(10000));
}

// A new holder for each call, so no earlier state or window carries over. Without a timeframe the
// holder chooses the window itself.
DashboardState DashboardDatabaseTest::load(const std::optional<QString> &timeframe)
{
    DashboardBloc bloc(helper());
    bloc.add(LoadDashboardData { timeframe });
    settle(bloc);
    return bloc.state();
}

// An error state is reported with its message. The caller then gets default figures instead of an
// exception, so its own checks still run to the end.
DashboardLoaded DashboardDatabaseTest::loaded(const std::optional<QString> &timeframe)
{
    const DashboardState state = load(timeframe);
    if (const auto *error = std::get_if<DashboardError>(&state))
        ADD_FAILURE() << error->message.toStdString();
    EXPECT_TRUE(std::holds_alternative<DashboardLoaded>(state));
    const auto *figures = std::get_if<DashboardLoaded>(&state);
    return figures ? *figures : DashboardLoaded {};
}

} // namespace tarvello::test
