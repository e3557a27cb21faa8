// The fixture of the backup screens' tests: the sync coordinator over doubles, the shared
// holders over a private database, a pre-answered file picker, and keyboard helpers.
#pragma once

#include "core/platform/native_services.h"
#include "database_test_support.h"
#include "features/backup/presentation/backup_context.h"
#include "support/memory_settings_storage.h"
#include "sync_test_doubles.h"

#include <QtCore/QMap>
#include <QtCore/QObject>
#include <QtCore/QStringList>

#include <memory>

class QAbstractButton;

namespace tarvello {
class BackupDialog;
class MasterPinDialog;
} // namespace tarvello

namespace tarvello::test {

// The seven shared holders over the test's database, as the application makes them; each
// load they take is counted under the holder's name, in the order they come.
class TestHolders
{
public:
    TestHolders();
    ~TestHolders();
    TestHolders(const TestHolders &) = delete;
    TestHolders &operator=(const TestHolders &) = delete;

    // Lookups of every holder but `missing` (a name as in `loads`, or none).
    SharedHolders lookups(const QString &missing = {});
    // The holders' names in the order their loads came.
    QStringList loads;
    // Waits until the holders have finished what they were sent.
    void settle();

    QObject root;
    std::shared_ptr<MemorySettingsStorage> storage;
    ProductBloc *products = nullptr;
    InvoiceBloc *invoices = nullptr;
    ContactBloc *contacts = nullptr;
    ExpenseBloc *expenses = nullptr;
    FinanceBloc *finance = nullptr;
    SettingsBloc *settings = nullptr;
    DashboardBloc *dashboard = nullptr;
};

// The "Owner Approval" prompt now shown, or null.
MasterPinDialog *shownApproval();
// Types `pin` into the shown approval prompt and presses Enter.
void typeMasterPin(const QString &pin);
// Signs in the owner, or the member Ravi (active, with a PIN of his own); false when the
// session refused him.
bool signInOwnerOrMember(bool member);

// The shown backup dialog (or sheet) with that object name, or null.
QWidget *shownTopLevel(const QString &objectName);
BackupDialog *shownDialog(const QString &objectName);
// Sends `key` to the widget that has the focus in `window` (the window itself when none).
void keyOn(QWidget *window, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
// Presses Tab (at most 40 times) until `target` has the focus; false when it never came.
bool tabTo(QWidget *target);
// tabTo(target), then Space.
bool pressByKeyboard(QAbstractButton *target);
// The text of the window's floating message, or empty when none shows.
QString floatingText(QWidget *anchor);
QRgb floatingColour(QWidget *anchor);

class BackupUiTest : public DatabaseTest
{
protected:
    void SetUp() override;
    void TearDown() override;

    // The services over the doubles: the coordinator of `rig`, the vault description of
    // `rig.vault` (counted in `metadataFetches`), the pre-answered picker, the holders.
    BackupServices services();
    // A shown window that the flows run over.
    QWidget *screenWindow();
    BackupContext context();

    std::unique_ptr<SyncRig> rig;
    std::unique_ptr<TestHolders> holders;
    FakeFileSelector files;
    int metadataFetches = 0;
    std::unique_ptr<QWidget> window;
};

} // namespace tarvello::test
