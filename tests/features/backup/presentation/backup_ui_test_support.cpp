// The fixture of the backup screens' tests.
#include "backup_ui_test_support.h"

#include "core/presentation/app_lock/pin_form_dialog.h"
#include "core/presentation/settings/settings_bloc.h"
#include "core/presentation/widgets/floating_message.h"
#include "core/services/security/staff_session.h"
#include "features/backup/presentation/backup_widgets.h"
#include "features/billing/presentation/bloc/invoice_bloc.h"
#include "features/billing/presentation/bloc/invoice_repository.h"
#include "features/dashboard/presentation/bloc/dashboard_bloc.h"
#include "features/inventory/presentation/bloc/product_bloc.h"
#include "features/inventory/presentation/bloc/product_repository.h"
#include "features/parties/presentation/bloc/contact_bloc.h"
#include "features/parties/presentation/bloc/expense_bloc.h"
#include "features/parties/presentation/bloc/finance_bloc.h"
#include "features/parties/presentation/bloc/parties_repository.h"
#include "support/staff_member.h"

#include <QtTest/QTest>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLineEdit>

namespace tarvello::test {

// The holders are created with `root` as parent and this class deletes none of them itself.
// `loads` is declared before `root`, so it is destroyed after it and the handlers connected below
// have a list to append to for as long as `root` lives.
TestHolders::TestHolders()
    : storage(std::make_shared<MemorySettingsStorage>())
{
    products = new ProductBloc(databaseProductRepository(), &root);
    invoices = new InvoiceBloc(databaseInvoiceRepository(), &root);
    // Contacts, expenses and finance share one repository object instead of getting one each.
    const std::shared_ptr<PartiesRepository> books = databasePartiesRepository();
    contacts = new ContactBloc(books, &root);
    expenses = new ExpenseBloc(books, &root);
    finance = new FinanceBloc(books, &root);
    settings = new SettingsBloc(storage, {}, &root);
    dashboard = new DashboardBloc(DatabaseHelper::instance(), &root);
    // A load is recorded when the state variant turns to its loading alternative, so a reload
    // counts once at its start and not again when the data arrives. The text appended has to match
    // the name used in lookups(), because tests compare against it.
    QObject::connect(products, &ProductBloc::stateChanged, &root, [this](const ProductState &state) {
        if (std::holds_alternative<ProductLoading>(state))
            loads.append(QStringLiteral("ProductBloc"));
    });
    QObject::connect(invoices, &InvoiceBloc::stateChanged, &root, [this](const InvoiceState &state) {
        if (std::holds_alternative<InvoiceLoading>(state))
            loads.append(QStringLiteral("InvoiceBloc"));
    });
    QObject::connect(contacts, &ContactBloc::stateChanged, &root, [this](const ContactState &state) {
        if (std::holds_alternative<ContactLoading>(state))
            loads.append(QStringLiteral("ContactBloc"));
    });
    QObject::connect(expenses, &ExpenseBloc::stateChanged, &root, [this](const ExpenseState &state) {
        if (std::holds_alternative<ExpenseLoading>(state))
            loads.append(QStringLiteral("ExpenseBloc"));
    });
    QObject::connect(finance, &FinanceBloc::stateChanged, &root, [this](const FinanceState &state) {
        if (std::holds_alternative<FinanceLoading>(state))
            loads.append(QStringLiteral("FinanceBloc"));
    });
    // The dashboard announces its loads with a signal of its own, so no state needs to be
    // inspected here.
    QObject::connect(
        dashboard, &DashboardBloc::loadStarted, &root, [this] { loads.append(QStringLiteral("DashboardBloc")); });
}

TestHolders::~TestHolders()
{
    // Work already sent to the holders must end while they still exist; the members are destroyed
    // right after this body.
    settle();
}

void TestHolders::settle()
{
    // The first wait runs the event loop so that queued events can start their database work, the
    // middle call blocks until that work is done, and the second wait delivers results that were
    // posted back to this thread. Dropping the last one could leave a holder in its loading state.
    QTest::qWait(50);
    DatabaseHelper::waitForBackgroundWork();
    QTest::qWait(50);
}

// A name that matches no holder leaves all seven available. The returned functions keep raw
// pointers to the holders, and the settings one keeps `this`, so they must not be called after
// this object is gone.
SharedHolders TestHolders::lookups(const QString &missing)
{
    SharedHolders made;
    auto give = [&missing](const char *name, auto *holder) {
        using Holder = std::remove_pointer_t<decltype(holder)>;
        // Whether the holder is absent is worked out now and stored as a bool, so the function
        // does not refer to `missing` after this method has returned.
        return std::function<Holder *()>(
            [holder, absent = missing == QLatin1String(name)]() -> Holder * { return absent ? nullptr : holder; });
    };
    made.products = give("ProductBloc", products);
    made.invoices = give("InvoiceBloc", invoices);
    made.contacts = give("ContactBloc", contacts);
    made.expenses = give("ExpenseBloc", expenses);
    made.finance = give("FinanceBloc", finance);
    // The settings holder reports its loads through the lookup: its state may not change.
    made.settings = [this, absent = missing == QLatin1String("SettingsBloc")]() -> SettingsBloc * {
        if (absent)
            return nullptr;
        // Asking for the holder is itself what counts, whether or not the caller then reloads it.
        // A full reload therefore gives seven entries: six from the signals and this one.
        loads.append(QStringLiteral("SettingsBloc"));
        return settings;
    };
    made.dashboard = give("DashboardBloc", dashboard);
    return made;
}

MasterPinDialog *shownApproval()
{
    // The cast gives null both when no modal widget is active and when the active one is another
    // kind of dialog, so tests can poll this until the prompt appears.
    return qobject_cast<MasterPinDialog *>(QApplication::activeModalWidget());
}

void typeMasterPin(const QString &pin)
{
    // The prompt must already be up, as its pointer is used unchecked; wait for shownApproval()
    // first.
    auto *field = shownApproval()->findChild<QLineEdit *>(QStringLiteral("masterPinField"));
    QTest::keyClicks(field, pin);
    QTest::keyClick(field, Qt::Key_Return);
}

bool signInOwnerOrMember(bool member)
{
    if (!member) {
        StaffSession::instance().signInOwner();
        return true;
    }
    // The owner's branch reports true without a check, while the member's sign-in can be refused
    // and its answer is passed on.
    return signInRavi();
}

QWidget *shownTopLevel(const QString &objectName)
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        // Closed dialogs may linger as hidden top-level widgets until they are deleted, so a
        // matching name is not enough.
        if (widget->objectName() == objectName && widget->isVisible())
            return widget;
    }
    return nullptr;
}

BackupDialog *shownDialog(const QString &objectName)
{
    return qobject_cast<BackupDialog *>(shownTopLevel(objectName));
}

void keyOn(QWidget *window, Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    // This is the window's own record of its focus child, which exists even when another window is
    // the active one.
    QWidget *focused = window->focusWidget();
    QTest::keyClick(focused ? focused : window, key, modifiers);
}

bool tabTo(QWidget *target)
{
    // A null target gives false, so the result of a failed child lookup can be passed straight in.
    if (!target)
        return false;
    QWidget *window = target->window();
    if (!window->isActiveWindow()) {
        window->activateWindow();
        if (!QTest::qWaitForWindowActive(window, 2000))
            return false;
    }
    // A dialog opened over an active window may be active without the keyboard focus
    // having moved into it yet (offscreen): the focus goes where the dialog put it.
    QWidget *current = QApplication::focusWidget();
    if (!current || current->window() != window) {
        QApplication::setActiveWindow(window);
        if (QWidget *inside = window->focusWidget())
            inside->setFocus(Qt::ActiveWindowFocusReason);
    }
    // A target that already has the focus gets no key at all. The limit ends the loop when the
    // focus circles through the window without reaching the target, for example because it is
    // disabled.
    for (int presses = 0; presses < 40 && !target->hasFocus(); ++presses)
        keyOn(window, Qt::Key_Tab);
    if (!target->hasFocus()) {
        QWidget *focused = window->focusWidget();
        // The failure is recorded without leaving the function, so the caller still gets false and
        // can stop with its own ASSERT.
        ADD_FAILURE() << "focus stays on " << (focused ? focused->objectName().toStdString() : std::string("nothing"))
                      << " in " << window->objectName().toStdString() << ", not on "
                      << target->objectName().toStdString() << (target->isEnabled() ? "" : " (disabled)")
                      << (target->isVisible() ? "" : " (hidden)");
    }
    return target->hasFocus();
}

bool pressByKeyboard(QAbstractButton *target)
{
    if (!tabTo(target))
        return false;
    QTest::keyClick(target, Qt::Key_Space);
    return true;
}

QString floatingText(QWidget *anchor)
{
    FloatingMessage *bar = FloatingMessage::of(anchor);
    // A message that has gone reads as empty, even if its bar object still exists.
    return bar && bar->isShowing() ? bar->text() : QString();
}

QRgb floatingColour(QWidget *anchor)
{
    FloatingMessage *bar = FloatingMessage::of(anchor);
    // Unlike floatingText(), this does not check that the bar is showing, so tests wait for the
    // text before they compare the colour. Without a bar the result is 0, which is fully
    // transparent black.
    return bar ? bar->colour().rgba() : 0;
}

void BackupUiTest::SetUp()
{
    // The database comes first, because the repositories and the dashboard holder made by
    // TestHolders are bound to it.
    DatabaseTest::SetUp();
    rig = std::make_unique<SyncRig>();
    rig->start();
    holders = std::make_unique<TestHolders>();
}

void BackupUiTest::TearDown()
{
    // The window goes first, since the cards inside it hold lookups and raw pointers into
    // `holders` and `rig`. The database is closed last, because destroying the holders still waits
    // for background database work.
    window.reset();
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (qobject_cast<BackupDialog *>(widget))
            delete widget;
    }
    holders.reset();
    rig.reset();
    DatabaseTest::TearDown();
}

BackupServices BackupUiTest::services()
{
    // The result points into this fixture through `this`, `&files` and the coordinator, so
    // whatever receives it must be destroyed before the fixture's members. `drive` is left for the
    // Drive tests to fill in.
    BackupServices made;
    made.holders = holders->lookups();
    made.coordinator = rig->coordinator.get();
    made.fetchVaultMetadata = [this] {
        ++metadataFetches;
        return rig->vault->fetchMetadata();
    };
    made.files = &files;
    made.businessName = [] { return QStringLiteral("Gupta Kirana Store"); };
    made.shopId = [] { return QStringLiteral("shop-a"); };
    return made;
}

QWidget *BackupUiTest::screenWindow()
{
    if (!window) {
        window = std::make_unique<QWidget>();
        window->setObjectName(QStringLiteral("backupTestWindow"));
        window->resize(760, 900);
        window->show();
        window->activateWindow();
        // An ASSERT cannot be used in a function that returns a value, so a window that is not
        // exposed is recorded and the test goes on.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }
    return window.get();
}

BackupContext BackupUiTest::context()
{
    return BackupContext { screenWindow(), services() };
}

} // namespace tarvello::test
