// The compliance reports service: its shop binding, scoped database access and the
// register catalogue.
#include "features/reports/services/compliance_reports_service.h"

#include "core/database/compliance_record_store.h"
#include "core/database/database_helper.h"
#include "core/database/record_owner.h"

#include <algorithm>
#include <iterator>

namespace tarvello {

namespace {

using Builder = ComplianceReportsService::Rows (*)(
    const ComplianceReportsService &, const std::optional<QDateTime> &, const std::optional<QDateTime> &);

struct Report
{
    const char *id;
    Builder build; // null: no builder yet, answered like an id outside the catalogue
};

// The registers of the two compliance workspaces, in dispatch order.
const Report kReports[] = {
    { "pharmacy-inward", nullptr },
    { "pharmacy-prescription", nullptr },
    { "pharmacy-h1", nullptr },
    { "pharmacy-controlled", nullptr },
    { "gst-b2b", nullptr },
    { "gst-b2c", nullptr },
    { "gst-gstr1", nullptr },
    { "gst-overview", nullptr },
    { "gst-purchase-itc", nullptr },
    { "gst-gstr3b", nullptr },
    { "gst-ca-pack", nullptr },
    { "pharmacy-inspection-pack", nullptr },
    { "gst-other-returns", nullptr },
    { "gst-hsn-documents", nullptr },
    { "pharmacy-expiry", nullptr },
    { "gst-reconciliation", nullptr },
};

} // namespace

ComplianceReportsService::ComplianceReportsService()
    : ComplianceReportsService({}, {}, {})
{ }

ComplianceReportsService::ComplianceReportsService(
    DatabaseProvider database, ShopIdProvider shopId, ChangeNotifier notifier)
    : _database(database ? std::move(database) : [] { return DatabaseHelper::instance().database(); })
    , _shopId(shopId ? std::move(shopId) : _captureUser())
    , _notifier(notifier ? std::move(notifier) : &DatabaseHelper::notifyMutation)
{ }

std::shared_ptr<ComplianceReportsService> ComplianceReportsService::instance()
{
    return std::make_shared<ComplianceReportsService>();
}

ComplianceReportsService::ShopIdProvider ComplianceReportsService::_captureUser()
{
    const QString captured = currentUserId();
    return [captured] { return captured; };
}

QString ComplianceReportsService::userId() const
{
    return _shopId();
}

void ComplianceReportsService::checkScope() const
{
    if (currentUserId() != userId())
        throw DatabaseStateError(QStringLiteral("Shop changed. Reopen this report for the current shop."));
}

std::shared_ptr<sqlite::Database> ComplianceReportsService::database() const
{
    checkScope();
    std::shared_ptr<sqlite::Database> db = _database();
    checkScope();
    ComplianceRecordStore::ensureSchema(*db);
    return db;
}

ComplianceReportsService::Rows ComplianceReportsService::getReportRows(
    const QString &reportId, const std::optional<QDateTime> &from, const std::optional<QDateTime> &to) const
{
    const auto report = std::find_if(std::begin(kReports), std::end(kReports),
        [&](const Report &entry) { return reportId == QLatin1String(entry.id); });
    if (report == std::end(kReports) || !report->build)
        throw ComplianceUnsupportedError(QStringLiteral("This report is handled in a separate phase."));
    return report->build(*this, from, to);
}

void ComplianceReportsService::_write(const std::function<void(sqlite::Database &)> &work) const
{
    const std::shared_ptr<sqlite::Database> db = database();
    {
        sqlite::Transaction transaction(*db);
        work(*db);
        transaction.commit();
    }
    _notifier();
}

} // namespace tarvello
