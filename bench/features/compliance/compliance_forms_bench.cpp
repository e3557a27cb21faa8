// The compliance forms at the counter's scale: the prescription capture decision for a
// 300-line cart of 300 products (with the statements it runs on the rules table), and the
// product drop-down of the classification dialog over 50,000 products: opening it until
// the list is in, and one filter keystroke.
#include "core/database/database_helper.h"
#include "core/database/sqlite/sqlite_database.h"
#include "features/compliance/domain/prescription_capture_plan.h"
#include "features/compliance/presentation/compliance_setup_dialogs.h"
#include "features/reports/services/compliance_reports_service.h"

#include <QtCore/QTemporaryDir>
#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLineEdit>

#include <nlohmann/json.hpp>

#include <benchmark/benchmark.h>
#include <cstring>
#include <sqlite3.h>

using namespace tarvello;

namespace {

// Times compliance work against one temporary SQLite shop that is seeded once and shared by all
// the benchmarks. The capture benchmark calls the rule and plan functions directly and counts SQL
// statements through a SQLite trace hook. The dialog benchmarks get the same service through a
// factory and run the event loop until the dialog reports that its list is loaded. main needs a
// QApplication before any dialog, and builds the shop before the first benchmark so that seeding
// is not timed.
const QString kOwner = QStringLiteral("local_default_user");
// Has to agree with the 299 in the seed SQL: the cart asks for p0 to p299, and those are the
// products given a rule row.
constexpr int kCartProducts = 300;
constexpr int kCatalogue = 50000;

struct BenchShop
{
    // Members are destroyed in reverse order, so the service and the database are released before
    // the folder holding the database file is removed.
    QTemporaryDir dir;
    std::shared_ptr<sqlite::Database> db;
    std::shared_ptr<ComplianceReportsService> service;

    BenchShop()
    {
        if (!sqlite::DatabaseFactory::isInstalled())
            sqlite::DatabaseFactory::installNative();
        db = sqlite::DatabaseFactory::open(dir.filePath(QStringLiteral("compliance_forms_bench.db")));
        DatabaseHelper::_ensureTablesExist(*db);
        DatabaseHelper::_runOpenSteps(*db);
        // Both recursive queries count up from 0, giving 50,000 products and 300 rules. The
        // remainder of k by 3 picks the schedule, so 100 products each get none, H and H1: p4 gets
        // H and p5 gets H1. One transaction spares a commit per statement.
        db->exec(QStringLiteral(
            "BEGIN;"
            "WITH RECURSIVE n(k) AS (SELECT 0 UNION ALL SELECT k + 1 FROM n WHERE k < 49999)"
            " INSERT INTO products (id, user_id, name, created_at) SELECT 'p' || k, 'local_default_user',"
            " 'Medicine ' || k, 'x' FROM n;"
            "WITH RECURSIVE n(k) AS (SELECT 0 UNION ALL SELECT k + 1 FROM n WHERE k < 299)"
            " INSERT INTO compliance_product_rules (user_id, product_id, schedules_json, reference, updated_at)"
            " SELECT 'local_default_user', 'p' || k, CASE k % 3 WHEN 0 THEN '[]' WHEN 1 THEN '[\"H\"]'"
            " ELSE '[\"H1\"]' END, 'Label', 'x' FROM n;"
            "COMMIT;"));
        service = std::make_shared<ComplianceReportsService>([this] { return db; }, [] { return kOwner; }, [] {});
        // Asks for the database once during setup, so this first request is not part of a timed
        // loop.
        service->database();
    }
};

BenchShop &shop()
{
    static BenchShop instance;
    return instance;
}

// Counts the statements that read the rules table while the decision runs.
int ruleStatements = 0;
int countRuleStatements(unsigned, void *, void *statement, void *)
{
    // For a statement trace, SQLite passes the prepared statement as the third argument. The match
    // is on its SQL text, so a statement naming the table twice still counts once.
    const char *sql = sqlite3_sql(static_cast<sqlite3_stmt *>(statement));
    if (sql && std::strstr(sql, "compliance_product_rules"))
        ++ruleStatements;
    return 0;
}

void BM_CaptureDecision300Lines(benchmark::State &state)
{
    QStringList cart;
    for (int i = 0; i < kCartProducts; ++i)
        cart.append(QStringLiteral("p") + QString::number(i));
    const PrescriptionSources sources = PrescriptionSources::of(shop().service);
    PrescriptionCaptureRequest request;
    request.productIds = cart;
    request.prescriberName = QStringLiteral("Dr. Rao");
    // The hook sees only statements run on this connection, which is the one the service is given.
    sqlite3_trace_v2(shop().db->handle(), SQLITE_TRACE_STMT, countRuleStatements, nullptr);
    int statements = 0;
    for (auto _ : state) {
        // Reset in each pass, so the reported counter is the number for one decision and not a sum
        // over the run.
        ruleStatements = 0;
        const QStringList schedules
            = prescription_capture::saleSchedules(sources.medicineRules(request.productIds, std::nullopt), cart);
        const JsonMap profile = sources.licenceProfile();
        const PrescriptionCapturePlan plan = prescription_capture::plan(request, schedules, JsonMap::object(), profile);
        benchmark::DoNotOptimize(plan.kind);
        statements = ruleStatements;
    }
    // An empty mask turns tracing off, so later benchmarks on this shared connection do not pay
    // for the callback.
    sqlite3_trace_v2(shop().db->handle(), 0, nullptr, nullptr);
    state.counters["rule_statements"] = statements;
}
BENCHMARK(BM_CaptureDecision300Lines)->Unit(benchmark::kMillisecond);

ComplianceServiceFactory factory()
{
    return [] { return shop().service; };
}

void BM_ProductDropDownOpen50k(benchmark::State &state)
{
    for (auto _ : state) {
        auto *dialog = new ComplianceEntitySetupDialog(nullptr, false, factory());
        // The list arrives through the event loop, so events are handled in slices of at most 5
        // ms, with the loaded flag checked between them.
        while (!dialog->isLoaded())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        benchmark::DoNotOptimize(dialog->entities()->rowCount());
        // Destroying the dialog is kept out of the opening time.
        state.PauseTiming();
        delete dialog;
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ProductDropDownOpen50k)->Unit(benchmark::kMillisecond);

// The dialog's one background read on its own.
void BM_ProductNamesRead50k(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(shop().service->getOwnedEntityNames(QStringLiteral("products")).size());
}
BENCHMARK(BM_ProductNamesRead50k)->Unit(benchmark::kMillisecond);

void BM_ProductDropDownKeystroke50k(benchmark::State &state)
{
    auto *dialog = new ComplianceEntitySetupDialog(nullptr, false, factory());
    dialog->QWidget::show();
    while (!dialog->isLoaded())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    // lineEdit() returns null for a combo box that is not editable, so this relies on the dialog's
    // box accepting typed text.
    QLineEdit *edit = dialog->findChild<QComboBox *>(QStringLiteral("complianceEntityComboBox"))->lineEdit();
    // The texts narrow the list by different amounts: 11,111 seeded names begin with "Medicine 4"
    // and 1,111 with "Medicine 49". Neighbouring entries differ, also on wrapping round, so each
    // pass changes the text.
    const QString texts[] = { QStringLiteral("m"), QStringLiteral("me"), QStringLiteral("med"),
        QStringLiteral("medicine 4"), QStringLiteral("medicine 49") };
    size_t i = 0;
    for (auto _ : state) {
        const QString &text = texts[i++ % std::size(texts)];
        edit->setText(text);
        // setText() emits textChanged but not textEdited, which Qt keeps for typing by the user,
        // so the signal is sent by hand to act as a keystroke.
        Q_EMIT edit->textEdited(text);
        benchmark::DoNotOptimize(dialog->entities()->rowCount());
    }
    delete dialog;
}
BENCHMARK(BM_ProductDropDownKeystroke50k)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    shop();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
