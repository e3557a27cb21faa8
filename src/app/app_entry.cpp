// The composition root: start-up order, error hooks, exit listener, recovery and the
// production services every screen area is built with.
#include "app/app_entry.h"
#include "app/migration_work_pool.h"

#include "app/production_services.h"
#include "app/screen_registry.h"
#include "app/sync_status_shell.h"
#include "core/config/app_config.h"
#include "core/database/database_helper.h"
#include "core/database/sqlite/sqlite_database.h"
#include "core/net/async_task.h"
#include "core/presentation/app_exit.h"
#include "core/presentation/startup_error_app.h"
#include "core/presentation/tarvello_app.h"
#include "core/presentation/widgets/wheel_guard.h"
#include "core/services/ai/ai_service.h"
#include "core/services/auth_session.h"
#include "core/services/team_service.h"
#include "core/services/update/desktop_update_service.h"
#include "core/theme/app_theme.h"
#include "features/auth/data/auth_service.h"
#include "features/auth/data/service_auth_session.h"
#include "features/backup/data/vps_sync_repository.h"
#include "features/backup/domain/sync_coordinator_service.h"
#include "more/data/migration_csv_extractor.h"
#include "more/data/migration_extraction_service.h"
#include "more/data/migration_staging_store.h"

#include <QtCore/QFuture>
#include <QtCore/QLoggingCategory>
#include <QtCore/QTimer>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMainWindow>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QPushButton>

#include <nlohmann/json.hpp>

#include <exception>

Q_LOGGING_CATEGORY(lcEntry, "tarvello.entry")

namespace tarvello {
namespace {

// Last resort for an exception nobody caught (for example one escaping an event handler):
// log it with the agreed prefix before the runtime ends the process.
void logUncaughtAndTerminate()
{
    QString error = QStringLiteral("unknown error");
    if (const std::exception_ptr current = std::current_exception()) {
        try {
            std::rethrow_exception(current);
        } catch (const std::exception &e) {
            error = QString::fromUtf8(e.what());
        } catch (...) { }
    }
    qCCritical(lcEntry).noquote() << QStringLiteral("Uncaught asynchronous platform error: ") + error;
    std::abort();
}

void installProductionErrorHooks()
{
    // Qt's own messages keep their standard form; a screen that fails to build is caught
    // by buildScreenGuarded where the screen is made.
    std::set_terminate(logUncaughtAndTerminate);
}

} // namespace

ExitRequestHandler::ExitRequestHandler(std::function<void()> syncShadowVault, QuitQuestion askQuit)
    : _syncShadowVault(std::move(syncShadowVault))
    , _askQuit(std::move(askQuit))
{ }

void ExitRequestHandler::install(std::function<void()> syncShadowVault, QuitQuestion askQuit)
{
    const ExitRequestHandler handler(std::move(syncShadowVault), std::move(askQuit));
    setExitRequestListener([handler] { return handler.handleExitRequest(); });
}

QFuture<bool> ExitRequestHandler::handleExitRequest() const
{
    if (_syncShadowVault)
        _syncShadowVault();
    SyncCoordinatorService &sync = SyncCoordinatorService::instance();
    if (!sync.hasPendingChanges())
        return QtFuture::makeReadyFuture(true);
    // The user can always quit: the changes stay on this computer and go up at the next
    // start; the question only says so.
    QObject *context = QCoreApplication::instance();
    return withDeadline(context, sync.syncBeforeExit(), kLastSyncMs)
        .then(context, [askQuit = _askQuit](std::optional<bool> inCloud) {
            if (inCloud.value_or(false))
                return true;
            return askQuit ? askQuit() : true;
        });
}

void stopMigrationWorkOnQuit()
{
    if (!stopMigrationWork(std::chrono::milliseconds(kMigrationQuitWaitMs)))
        qCWarning(lcEntry) << "stopMigrationWorkOnQuit: migration work is still running after" << kMigrationQuitWaitMs
                           << "ms; the exit waits for its worker";
}

bool askQuitWithChangesPending()
{
    QMessageBox box(QApplication::activeWindow());
    box.setObjectName(QStringLiteral("quitWithChangesPendingDialog"));
    box.setIcon(QMessageBox::Warning);
    box.setText(QStringLiteral("Your latest changes are saved on this computer but not yet in the cloud."));
    QPushButton *quit = box.addButton(QStringLiteral("Quit Anyway"), QMessageBox::AcceptRole);
    QPushButton *stay = box.addButton(QStringLiteral("Stay"), QMessageBox::RejectRole);
    box.setDefaultButton(quit);
    box.setEscapeButton(stay);
    box.exec();
    return box.clickedButton() != stay;
}

StartupSteps productionStartupSteps()
{
    StartupSteps steps;
    steps.installErrorHooks = installProductionErrorHooks;
    steps.configInit = [] {
        AppConfig::init();
        // CSV files met inside archives are read as registers, not plain text.
        installMigrationCsvRegisterReader();
    };
    steps.checkSqlite = [] { sqlite::DatabaseFactory::checkNativeLibrary(); };
    steps.chooseSqliteEngine = [] { sqlite::DatabaseFactory::installNative(); };
    steps.restoreSignIn = [] {
        // Signing in or out closes the business database so that its next use opens the
        // account's own folder; the wizard's answers land in that account's settings.
        AuthService &auth = AuthService::instance();
        auth.setBusinessDatabase({ [] { DatabaseHelper::instance().closeAndReset(); },
            [](const QString &key, const QString &value) { DatabaseHelper::instance().saveSetting(key, value); } });
        // The migration stores name their per-account files after the same identity, read
        // afresh on every use.
        MigrationStagingStore::setAccountKeyProvider([] { return AuthService::instance().currentUserId(); });
        // Bills go to the AI gateway under the signed-in account's identity token.
        AIService::setIdTokenSource([] { return AuthService::instance().getFirebaseIdToken(); });
        // The server vault keeps the signed-in account's backup, asked with a fresh token.
        VpsSyncRepository::setAccountSource({ [] { return AuthService::instance().isLoggedIn(); },
            [] { return AuthService::instance().uid(); }, [] { return AuthService::instance().userEmail(); },
            [] { return AuthService::instance().getFirebaseIdToken(); } });
        // The staff list belongs to the signed-in account; its backend calls carry its token.
        TeamAccount staffAccount;
        staffAccount.accountId = [] {
            AuthService &service = AuthService::instance();
            return service.isLoggedIn() ? service.currentUserId() : QString();
        };
        staffAccount.email = [] { return AuthService::instance().userEmail().value_or(QString()); };
        staffAccount.businessName = [] { return AuthService::instance().cachedBusinessName(); };
        staffAccount.idToken = [] { return AuthService::instance().getFirebaseIdToken(); };
        TeamService::setAccountSource(std::move(staffAccount));
        QObject::connect(&auth, &AuthService::changed, &TeamService::instance(), &TeamService::accountChanged);
        // The pending flag and the timers belong to the account signed in now.
        QObject::connect(&auth, &AuthService::changed, QCoreApplication::instance(), [] {
            if (SyncCoordinatorService *sync = SyncCoordinatorService::existingInstance())
                sync->accountChanged();
        });
        AuthSession::setInstance(std::make_shared<ServiceAuthSession>(auth));
        AuthSession::instance().init();
    };
    steps.setDataChangeHook = installDataChangeHook;
    steps.installExitListener = [] {
        ExitRequestHandler::install(syncShadowVault, askQuitWithChangesPending);
        QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, QCoreApplication::instance(),
            &stopMigrationWorkOnQuit);
    };
    steps.buildRootView = [] {
        registerScreens();
        installSyncStatusInShell();
        return new TarvelloApp(productionRootDeps());
    };
    steps.startUpdateCheck = [] {
        DesktopUpdateService::Dependencies updates;
        updates.checkpointDatabase = [] { DatabaseHelper::instance().checkpoint(); };
        DesktopUpdateService::instance().setDependencies(std::move(updates));
        QTimer::singleShot(
            0, &DesktopUpdateService::instance(), [] { DesktopUpdateService::instance().checkForUpdates(); });
    };
    return steps;
}

void runStartup(QMainWindow &window, const StartupSteps &steps)
{
    AppTheme::loadFonts();
    WheelGuard::install();
    if (steps.installErrorHooks)
        steps.installErrorHooks();
    try {
        for (const auto &step : { steps.configInit, steps.checkSqlite, steps.chooseSqliteEngine, steps.restoreSignIn,
                 steps.setDataChangeHook, steps.installExitListener }) {
            if (step)
                step();
        }
        QWidget *root = steps.buildRootView ? steps.buildRootView() : nullptr;
        if (!root)
            throw std::runtime_error("The root view could not be created.");
        window.setCentralWidget(root);
        if (steps.startUpdateCheck)
            steps.startUpdateCheck();
    } catch (const std::exception &error) {
        const QString text = QString::fromUtf8(error.what());
        qCCritical(lcEntry).noquote() << QStringLiteral("Fatal application startup error: ") + text;
        auto *recovery = new StartupErrorApp(text);
        QObject::connect(recovery, &StartupErrorApp::reloadRequested, &window, [&window, steps] {
            // Deferred: the recovery screen is replaced (and deleted) by the retry.
            QTimer::singleShot(0, &window, [&window, steps] { runStartup(window, steps); });
        });
        window.setCentralWidget(recovery);
        recovery->setFocus();
    }
}

void runAppEntry(QMainWindow &window, const QStringList &entryArguments)
{
    Q_UNUSED(entryArguments);
    runStartup(window, productionStartupSteps());
}

bool requestAppExit(std::chrono::milliseconds bound)
{
    return requestApplicationExit(bound);
}

} // namespace tarvello
