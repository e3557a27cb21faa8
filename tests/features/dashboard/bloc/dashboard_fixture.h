// A small real business database under a fixed clock, and a dashboard holder over it.
#pragma once

#include "database_test_support.h"
#include "features/dashboard/presentation/bloc/dashboard_bloc.h"

#include <QtCore/QLocale>

#include <memory>
#include <optional>

namespace tarvello::test {

class DashboardDatabaseTest : public DatabaseTest
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Rows written straight into the tables (no change signal). Empty texts store null.
    void addInvoice(const QString &id, const QString &date, const QString &status, double total, double paid = 0,
        double remaining = 0, const QString &method = {});
    void addProduct(const QString &id, const QVariant &stock, int minStock = 0, const QString &tags = {});
    void addExpense(
        const QString &id, const QString &date, double amount, const QString &method = {}, const QString &status = {});
    void addContact(const QString &id, const QString &type, double opening, const QString &name = {});
    void addPurchase(const QString &id, const QString &date, const QString &status, double total,
        const QString &supplierId = QStringLiteral("v0"), const QString &supplierName = QStringLiteral("Vendor"));

    // "now" moved by `days` (and `seconds`), as the stored text.
    QString at(int days, int seconds = 0) const;

    // Runs one load on a fresh holder and returns what it ended in.
    DashboardState load(const std::optional<QString> &timeframe = std::nullopt);
    DashboardLoaded loaded(const std::optional<QString> &timeframe = std::nullopt);
    // Waits until `bloc` has no load in flight.
    static void settle(DashboardBloc &bloc);

private:
    QLocale _previousLocale;
};

} // namespace tarvello::test
