// Every compliance register, for one month and for all time, on the reports bench shop
// with a compliance snapshot for every sale as the sale posting writes it: one in five
// customers with a GSTIN, about one product in eight a scheduled medicine, so about half
// the posted sales carry a prescription; five lines on every purchase bill and a saved
// licence for every third supplier. Against it, one raw SQLite statement reading the same
// sales, lines and snapshots that the GSTR-1 register reads.
//
// The database is generated once into the temp folder (TARVELLO_COMPLIANCE_BENCH_DB
// overrides the path) and reused by later runs.
#include "core/database/compliance_record_store.h"
#include "core/database/database_helper.h"
#include "core/database/database_rows.h"
#include "features/reports/services/compliance_reports_service.h"
#include "reports_bench_shop.h"

#include <QtCore/QFile>
#include <QtCore/QHash>
#include <QtCore/QSet>

#include <algorithm>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

using namespace tarvello;
using namespace tarvello::bench;

namespace {

const QString kOwner = QStringLiteral("local_default_user");

const JsonMap kDetails = JsonMap::parse(R"({"patient_name": "Bench Patient", "prescriber_name": "Dr. Bench",
    "prescriber_address": "1 Market Road", "prescriber_reg_no": "REG-1", "pharmacist_name": "Pharmacist",
    "pharmacist_reg_no": "PH-1", "prescription_reference": "RX-1", "prescription_verified": true})");

// Recipients' GSTINs, HSN codes and drug schedules, then one snapshot per sale through the
// record store's own capture, as the posting does.
void addSnapshots(sqlite::Database &db)
{
    db.exec(QStringLiteral(
        "BEGIN;"
        "UPDATE contacts SET gstin = printf('27AAAPM%04dC1Z5', CAST(substr(id, 2) AS INTEGER) % 10000)"
        " WHERE CAST(substr(id, 2) AS INTEGER) % 5 = 0;"
        "UPDATE products SET hsn_code = printf('30%02d', CAST(substr(id, 2) AS INTEGER) % 100)"
        " WHERE CAST(substr(id, 2) AS INTEGER) % 20 != 0;"
        "INSERT INTO compliance_product_rules (user_id, product_id, schedules_json, reference, updated_at)"
        " SELECT 'local_default_user', id, CASE CAST(substr(id, 2) AS INTEGER) % 90 WHEN 1 THEN '[\"H1\"]'"
        " WHEN 2 THEN '[\"X\"]' WHEN 3 THEN '[\"H1\",\"X\"]' ELSE '[\"H\"]' END, 'Label', 'x'"
        " FROM products WHERE CAST(substr(id, 2) AS INTEGER) % 9 = 1 OR CAST(substr(id, 2) AS INTEGER) % 90 IN (2, "
        "3);"));
    QSet<QString> scheduled;
    for (const sqlite::Row &rule : db.select(QStringLiteral("SELECT product_id FROM compliance_product_rules")))
        scheduled.insert(rule.value(0).toString());
    QHash<QString, std::vector<JsonMap>> lines;
    for (JsonMap &line : db::selectMaps(db, QStringLiteral("SELECT * FROM invoice_items ORDER BY rowid")))
        lines[QString::fromStdString(line.at("invoice_id").get<std::string>())].push_back(std::move(line));
    for (const JsonMap &invoice : db::selectMaps(db, QStringLiteral("SELECT * FROM invoices ORDER BY rowid"))) {
        const QString id = QString::fromStdString(invoice.at("id").get<std::string>());
        const std::vector<JsonMap> saleLines = lines.value(id);
        // The counter asks for prescription details only when a line is a scheduled medicine.
        const bool prescribed = std::any_of(saleLines.begin(), saleLines.end(), [&](const JsonMap &line) {
            return scheduled.contains(QString::fromStdString(line.at("product_id").get<std::string>()));
        });
        ComplianceRecordStore::captureInvoice(
            db, kOwner, invoice, saleLines, prescribed ? std::optional<JsonMap>(kDetails) : std::nullopt);
    }
    // Five lines on every purchase bill, and a saved drug licence for every third supplier.
    db.exec(QStringLiteral(
        "WITH RECURSIVE n(k) AS (SELECT 0 UNION ALL SELECT k + 1 FROM n WHERE k < 4)"
        " INSERT INTO purchase_items (id, purchase_id, product_id, item_name_snapshot, quantity, unit, unit_cost,"
        " tax_rate, total, batch_number, expiry_date, mrp)"
        " SELECT p.id || '-' || n.k, p.id, 'p' || ((CAST(substr(p.id, 5) AS INTEGER) * 5 + n.k) % 50000),"
        " 'Item ' || ((CAST(substr(p.id, 5) AS INTEGER) * 5 + n.k) % 50000), 10 + n.k, 'pcs', 20.0, 12.0, 224.0,"
        " 'PB' || p.id || n.k, date(p.date, '+2 years'), 30.0 FROM purchases p, n;"
        "INSERT INTO compliance_suppliers (user_id, contact_id, licence, updated_at)"
        " SELECT 'local_default_user', id, 'DL-' || id, 'x' FROM contacts"
        " WHERE type = 'vendor' AND CAST(substr(id, 2) AS INTEGER) % 30 = 0;"));
    // The audit rows the captures appended are not read by any register.
    db.exec(QStringLiteral("DELETE FROM compliance_audit; COMMIT; VACUUM; ANALYZE;"));
}

struct Shop
{
    std::shared_ptr<sqlite::Database> db;

    Shop()
    {
        if (!sqlite::DatabaseFactory::isInstalled())
            sqlite::DatabaseFactory::installNative();
        const QString path
            = benchDatabasePath("TARVELLO_COMPLIANCE_BENCH_DB", QStringLiteral("tarvello_compliance_bench.db"));
        const bool fresh = !QFile::exists(path);
        db = sqlite::DatabaseFactory::open(path);
        db->exec(QStringLiteral("PRAGMA journal_mode=WAL"));
        DatabaseHelper::_ensureTablesExist(*db);
        DatabaseHelper::_runOpenSteps(*db);
        if (fresh) {
            generateReportsShop(*db);
            addSnapshots(*db);
        }
    }
};

Shop &shop()
{
    static Shop instance;
    return instance;
}

// The bench shop's rows have the default owner; nobody is signed in.
ComplianceReportsService &service()
{
    static ComplianceReportsService instance([] { return shop().db; }, [] { return kOwner; }, [] {});
    return instance;
}

const QDateTime kMonthStart(QDate(2026, 3, 1), QTime(0, 0));
const QDateTime kMonthEnd(QDate(2026, 3, 31), QTime(23, 59, 59, 999));

const char *const kReportIds[] = { "pharmacy-inward", "pharmacy-prescription", "pharmacy-h1", "pharmacy-controlled",
    "gst-b2b", "gst-b2c", "gst-gstr1", "gst-overview", "gst-purchase-itc", "gst-gstr3b", "gst-ca-pack",
    "pharmacy-inspection-pack", "gst-other-returns", "gst-hsn-documents", "pharmacy-expiry" };

void BM_Register(benchmark::State &state, const char *reportId, bool oneMonth)
{
    const QString id = QString::fromLatin1(reportId);
    size_t rows = 0;
    for (auto _ : state) {
        const auto result
            = oneMonth ? service().getReportRows(id, kMonthStart, kMonthEnd) : service().getReportRows(id);
        rows = result.size();
        benchmark::DoNotOptimize(result.data());
    }
    state.counters["rows"] = double(rows);
}

// Every column of the posted sales, their snapshots and their lines, stepped with the C API
// (in no particular order; the register orders its rows itself).
void BM_RawGstr1Statement(benchmark::State &state)
{
    const char *sql = "SELECT i.*, r.tax_json, ii.* FROM invoices i"
                      " LEFT JOIN compliance_invoice_records r ON r.user_id = i.user_id AND r.invoice_id = i.id"
                      " LEFT JOIN invoice_items ii ON ii.invoice_id = i.id"
                      " WHERE i.user_id = ?1 AND i.status IS NOT NULL AND LOWER(TRIM(i.status)) NOT IN ('draft', "
                      "'cancelled') AND COALESCE(i.deleted_at, '') = ''";
    const QByteArray owner = kOwner.toUtf8();
    size_t rows = 0;
    for (auto _ : state) {
        sqlite3_stmt *statement = nullptr;
        sqlite3_prepare_v2(shop().db->handle(), sql, -1, &statement, nullptr);
        sqlite3_bind_text(statement, 1, owner.constData(), int(owner.size()), SQLITE_STATIC);
        size_t bytes = 0;
        rows = 0;
        while (sqlite3_step(statement) == SQLITE_ROW) {
            for (int c = 0; c < sqlite3_column_count(statement); ++c) {
                benchmark::DoNotOptimize(sqlite3_column_text(statement, c));
                bytes += size_t(sqlite3_column_bytes(statement, c));
            }
            ++rows;
        }
        sqlite3_finalize(statement);
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["rows"] = double(rows);
}
BENCHMARK(BM_RawGstr1Statement)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    // Generating the shop, or building its indexes on the first open, is no part of a register.
    service().database();
    for (const char *id : kReportIds) {
        benchmark::RegisterBenchmark((std::string("BM_OneMonth/") + id).c_str(), BM_Register, id, true)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((std::string("BM_AllTime/") + id).c_str(), BM_Register, id, false)
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
