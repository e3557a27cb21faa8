// A small pharmacy for the register tests: sales posted through the sale posting (so their
// compliance snapshots are the ones the posting writes) and rows the registers must judge:
// drafts, cancelled, deleted and status-less sales, odd recipient GSTINs, legacy doctor
// sales, migrated day-first dates, purchases, batches and returns, and rows of other owners.
#pragma once

#include "compliance_service_fixture.h"

namespace tarvello::test {

using Rows = ComplianceReportsService::Rows;
using Strings = std::vector<std::string>;

class ComplianceRegisterTest : public ComplianceServiceTest
{
protected:
    void SetUp() override;

    // Posts a sale of the shop; the three texts are JSON (an invoice object, a line array,
    // prescription details or empty).
    void postSale(const char *invoice, const char *lines, const char *prescription = nullptr);

    // March 2026, the month most of the shop's records fall in.
    static QDateTime marchStart() { return QDateTime(QDate(2026, 3, 1), QTime(0, 0)); }
    static QDateTime marchEnd() { return QDateTime(QDate(2026, 3, 31), QTime(23, 59, 59, 999)); }

    // Rows of the shop's books from before it signed in: a sale, a purchase, a batch and a
    // return owned by "local_default_user", a sale and a purchase without an owner.
    void seedBooksBeforeSignIn();

    ComplianceReportsService::Rows rows(const char *reportId, bool march = false);
    // The values of `key` in the rows, in their order.
    static std::vector<std::string> column(const ComplianceReportsService::Rows &rows, const char *key);
    // The rows whose `key` is `value`.
    static ComplianceReportsService::Rows where(
        const ComplianceReportsService::Rows &rows, const char *key, const std::string &value);

private:
    void seedSales();
    void seedPurchases();
    void seedStock();
    void seedOtherShop();
};

} // namespace tarvello::test
