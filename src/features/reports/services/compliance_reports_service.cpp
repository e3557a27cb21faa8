// The compliance reports service: its shop binding, scoped database access and the
// register catalogue.
#include "features/reports/services/compliance_reports_service.h"

#include "core/database/compliance_record_store.h"
#include "core/database/database_helper.h"
#include "core/database/record_owner.h"

#include <QtCore/QMutex>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <iterator>
#include <set>

namespace tarvello {

// The three empty functions test false in the constructor this delegates to, so each is replaced
// by its default there and the defaults are kept in one place.
ComplianceReportsService::ComplianceReportsService()
    : ComplianceReportsService({}, {}, {})
{ }

// Each argument falls back on its own, so a caller may replace just the database and keep the
// other defaults. The default shop id is read here, at construction, while the default database
// and notifier ask DatabaseHelper anew on each call.
ComplianceReportsService::ComplianceReportsService(
    DatabaseProvider database, ShopIdProvider shopId, ChangeNotifier notifier)
    : _database(database ? std::move(database) : [] { return DatabaseHelper::instance().database(); })
    , _shopId(shopId ? std::move(shopId) : _captureUser())
    , _notifier(notifier ? std::move(notifier)
                         : ChangeNotifier([] { DatabaseHelper::notifyChanged({ tables::kCompliance }); }))
{ }

// A cached object would keep the shop id of its first use and fail every scope check after another
// shop signs in.
std::shared_ptr<ComplianceReportsService> ComplianceReportsService::instance()
{
    return std::make_shared<ComplianceReportsService>();
}

ComplianceReportsService::ShopIdProvider ComplianceReportsService::_captureUser()
{
    // The id is read before the lambda is made and copied into it. Reading it inside the lambda
    // would make checkScope compare the current id with itself, so a shop change would go
    // unnoticed.
    const QString captured = currentUserId();
    return [captured] { return captured; };
}

QString ComplianceReportsService::userId() const
{
    return _shopId();
}

// Compares the live id with the bound one on each call: a service bound to "A" throws while "B" is
// signed in and works again once "A" is back.
void ComplianceReportsService::checkScope() const
{
    if (currentUserId() != userId())
        throw DatabaseStateError(QStringLiteral("Shop changed. Reopen this report for the current shop."));
}

namespace {

// Sets up the compliance tables on a connection the first time a register reads it. The
// connections are known by their owner blocks, which outlive them as long as a weak
// pointer does, so a new connection at a freed address is never taken for an old one.
void ensureSchemaOnce(const std::shared_ptr<sqlite::Database> &db)
{
    // Held during the set-up as well, so a second thread with the same connection waits and then
    // finds it ready.
    static QMutex mutex;
    // Shared by all services, since each is short-lived. Ordering by owner block stays stable when
    // a connection expires, which the set relies on.
    static std::set<std::weak_ptr<sqlite::Database>, std::owner_less<std::weak_ptr<sqlite::Database>>> ready;
    QMutexLocker lock(&mutex);
    if (ready.count(db))
        return;
    // The connection is recorded only after both calls succeed, so a failure is retried on the
    // next read. Each new connection runs them again, so both must accept a database that is
    // already set up.
    ComplianceRecordStore::ensureSchema(*db);
    ComplianceRecordStore::ensureUndatedSalesIndex(*db);
    // Drops closed connections here, so the set does not grow with every reopening and the early
    // return above stays cheap.
    std::erase_if(ready, [](const std::weak_ptr<sqlite::Database> &seen) { return seen.expired(); });
    ready.insert(db);
}

} // namespace

std::shared_ptr<sqlite::Database> ComplianceReportsService::database() const
{
    checkScope();
    std::shared_ptr<sqlite::Database> db = _database();
    checkScope();
    // Comes after the second check, so a shop change noticed during the open stops before any
    // table is set up. The provider must return a connection, as it is dereferenced here.
    ensureSchemaOnce(db);
    return db;
}

ComplianceReportsService::Rows ComplianceReportsService::getReportRows(
    const QString &reportId, const std::optional<QDateTime> &from, const std::optional<QDateTime> &to) const
{
    using Period = const std::optional<QDateTime> &;
    using Builder = Rows (*)(const ComplianceReportsService &, Period, Period);
    struct Report
    {
        const char *id;
        // A plain function pointer is enough because the lambdas below capture nothing; the
        // service and bounds arrive as arguments. Being written inside a member function, they may
        // call the private builders.
        Builder build;
    };
    // The registers of the two compliance workspaces, in dispatch order.
    static const Report reports[] = {
        { "pharmacy-inward",
            [](const ComplianceReportsService &s, Period f, Period t) { return s.getPharmacyInwardRows(f, t); } },
        { "pharmacy-prescription",
            [](const ComplianceReportsService &s, Period f, Period t) { return s.getPrescriptionSalesRows(f, t); } },
        { "pharmacy-h1",
            [](const ComplianceReportsService &s, Period f, Period t) {
                // The same builder serves the full, H1 and controlled registers; only the
                // selection flag differs.
                return s.getPrescriptionSalesRows(f, t, { .h1Only = true });
            } },
        { "pharmacy-controlled",
            [](const ComplianceReportsService &s, Period f, Period t) {
                return s.getPrescriptionSalesRows(f, t, { .controlledOnly = true });
            } },
        { "gst-b2b", [](const ComplianceReportsService &s, Period f, Period t) { return s.getGstB2BRows(f, t); } },
        { "gst-b2c", [](const ComplianceReportsService &s, Period f, Period t) { return s.getGstB2CRows(f, t); } },
        { "gst-gstr1", [](const ComplianceReportsService &s, Period f, Period t) { return s.getSalesRows(f, t); } },
        { "gst-overview", [](const ComplianceReportsService &s, Period f, Period t) { return s._overviewRows(f, t); } },
        { "gst-purchase-itc",
            [](const ComplianceReportsService &s, Period f, Period t) { return s.purchaseTaxRows(f, t); } },
        { "gst-gstr3b", [](const ComplianceReportsService &s, Period f, Period t) { return s._gstr3bRows(f, t); } },
        { "gst-ca-pack", [](const ComplianceReportsService &s, Period f, Period t) { return s._caPackRows(f, t); } },
        { "pharmacy-inspection-pack",
            [](const ComplianceReportsService &s, Period f, Period t) { return s._inspectionPackRows(f, t); } },
        { "gst-other-returns", [](const ComplianceReportsService &s, Period, Period) { return s._readinessRows(); } },
        { "gst-hsn-documents", [](const ComplianceReportsService &s, Period f, Period t) { return s._hsnRows(f, t); } },
        { "pharmacy-expiry",
            [](const ComplianceReportsService &s, Period f, Period t) { return s._expiryRows(f, t); } },
        { "gst-reconciliation",
            [](const ComplianceReportsService &s, Period f, Period t) { return s.reconciliationRows(f, t); } },
    };
    const auto report = std::find_if(std::begin(reports), std::end(reports),
        [&](const Report &entry) { return reportId == QLatin1String(entry.id); });
    // Thrown before any builder runs, so an unknown id does not reach the database.
    if (report == std::end(reports))
        throw ComplianceUnsupportedError(QStringLiteral("This report is handled in a separate phase."));
    return report->build(*this, from, to);
}

void ComplianceReportsService::_write(const std::function<void(sqlite::Database &)> &work) const
{
    const std::shared_ptr<sqlite::Database> db = database();
    {
        // The block ends the transaction before the notifier runs, so listeners that read again
        // see committed data. If the work throws, both the commit and the notification are
        // skipped.
        sqlite::Transaction transaction(*db);
        work(*db);
        transaction.commit();
    }
    // The write is already stored at this point, so an exception from the notifier reaches the
    // caller without undoing it.
    _notifier();
}

} // namespace tarvello
