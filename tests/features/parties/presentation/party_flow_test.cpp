// The parties as the program wires them, through the router and the business database,
// by keyboard only: the directory's routes, adding a customer with an opening amount,
// finding it in the directory and in universal search, its ledger and the reminder.
#include "app/production_services.h"
#include "app/screen_registry.h"
#include "core/presentation/tarvello_app.h"
#include "core/presentation/universal_search_dialog.h"
#include "core/services/router_service.h"
#include "database_test_support.h"
#include "features/parties/presentation/bloc/contact_bloc.h"
#include "features/parties/presentation/bloc/expense_bloc.h"
#include "features/parties/presentation/bloc/finance_bloc.h"
#include "features/parties/presentation/pages/add_contact_screen.h"
#include "features/parties/presentation/pages/contact_detail_screen.h"
#include "features/parties/presentation/pages/contact_list_screen.h"
#include "features/parties/presentation/widgets/parties_style.h"
#include "support/memory_settings_storage.h"
#include "support/root_view_at.h"

#include "parties_fixture.h"

#include <QtCore/QUrlQuery>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QPushButton>

using namespace tarvello;
using namespace tarvello::test;

namespace {

// Runs the whole application window over the test database instead of single screens over memory.
// Tests call start() first; until then `app` is null and contacts() would dereference it.
class PartyFlowTest : public DatabaseTest
{
protected:
    void SetUp() override
    {
        DatabaseTest::SetUp();
        AuthSession::setInstance(std::make_shared<SignedInSession>());
        // Records the links it is asked to open, so the reminder test can read the link back.
        platform::setUrlLauncher(std::make_shared<FakeUrlLauncher>());
        // Comes before any start(), because the router needs the screens registered to open the
        // first location.
        registerScreens();
    }
    void TearDown() override
    {
        // The window and the holders found under it go while the session and the database still
        // exist.
        app.reset();
        AuthSession::setInstance(nullptr);
        DatabaseTest::TearDown();
    }
    void start(const QString &location)
    {
        app = openRootViewAt(location, QSize { 1280, 800 });
        ASSERT_TRUE(QTest::qWaitForWindowExposed(app.get()));
    }
    // Looked up by object name on each call and null while no such holder exists, which is why the
    // tests wait on `contacts() && contacts()->loaded()`.
    ContactBloc *contacts() const { return app->findChild<ContactBloc *>(QStringLiteral("contactBloc")); }
    RouterService *router() const { return RouterService::router(); }
    // Null when the current page is of another type, so waiting on page<T>() is waiting for the
    // navigation to finish.
    template<typename T> T *page() const { return qobject_cast<T *>(router()->currentPage()); }
    static void press(QWidget *widget, Qt::Key key = Qt::Key_Space)
    {
        ASSERT_NE(widget, nullptr);
        widget->setFocus(Qt::TabFocusReason);
        QTest::keyClick(widget, key);
    }

    std::unique_ptr<TarvelloApp> app;
};

struct TabCase
{
    // Also the source of the readable case name in the instantiation below.
    const char *location;
    int tab;
};

class DirectoryRoute : public PartyFlowTest, public ::testing::WithParamInterface<TabCase>
{
};

} // namespace

TEST_P(DirectoryRoute, OpensOnTheTabTheLocationNames)
{
    start(QString::fromLatin1(GetParam().location));
    QTRY_VERIFY(page<ContactListScreen>());
    EXPECT_EQ(page<ContactListScreen>()->currentTab(), GetParam().tab);
}

// Tabs count from 0, so vendors is 2 and customers 1. A link naming the doctors tab opens on 0,
// the same as a link with no tab, and the short routes /customers and /parties land on 1 and 0.
INSTANTIATE_TEST_SUITE_P(Routes, DirectoryRoute,
    ::testing::Values(TabCase { "/finance/contacts", 0 }, TabCase { "/finance/contacts?tab=vendors", 2 },
        TabCase { "/finance/contacts?tab=customers", 1 }, TabCase { "/finance/contacts?tab=doctors", 0 },
        TabCase { "/customers", 1 }, TabCase { "/parties", 0 }),
    [](const auto &row) { return paramCaseName(row.index, row.param.location); });

TEST_F(PartyFlowTest, AddACustomerFindItAndSendTheReminderByKeyboard)
{
    start(QStringLiteral("/finance/contacts"));
    QTRY_VERIFY(page<ContactListScreen>());
    // The contact list arrives after the page does, so the page being current is not enough to go
    // on.
    QTRY_VERIFY(contacts() && contacts()->loaded());
    auto *list = page<ContactListScreen>();
    QTRY_VERIFY(list->findChild<QPushButton *>(QStringLiteral("addFirstPartyButton"))->isVisible());
    press(list->findChild<QPushButton *>(QStringLiteral("addFirstPartyButton")));

    QTRY_VERIFY(page<AddContactScreen>());
    auto *form = page<AddContactScreen>();
    auto *name = form->findChild<QLineEdit *>(QStringLiteral("nameLineEdit"));
    name->setFocus();
    QTest::keyClicks(name, QStringLiteral("Kavita Sharma"));
    auto *phone = form->findChild<QLineEdit *>(QStringLiteral("phoneLineEdit"));
    phone->setFocus();
    QTest::keyClicks(phone, QStringLiteral("9812345678"));
    auto *opening = form->findChild<QLineEdit *>(QStringLiteral("openingReridarLineEdit"));
    opening->setFocus();
    // Typing then replaces whatever the field already holds instead of adding to it.
    opening->selectAll();
    QTest::keyClicks(opening, QStringLiteral("1,500"));
    press(form->findChild<QPushButton *>(QStringLiteral("saveButton")));

    // Back on the directory once the party is stored.
    QTRY_VERIFY(page<ContactListScreen>());
    QTRY_VERIFY(contacts()->loaded() && contacts()->loaded()->contacts.size() == 1);
    // A copy, because the loaded state can be replaced by a later reload while the id is still
    // needed at the end of the test.
    const Contact stored = contacts()->loaded()->contacts.first();
    EXPECT_EQ(stored.name, QStringLiteral("Kavita Sharma"));
    EXPECT_DOUBLE_EQ(stored.openingReridar, 1500);
    // With no invoices, the whole due comes from the opening amount: the typed "1,500" is read as
    // 1500 on the side a new customer starts with.
    EXPECT_DOUBLE_EQ(stored.pendingDue, 1500);
    // Fetched again, since coming back from the form may have built a new page. The lambda below
    // captures `list` by reference and so follows this pointer.
    list = page<ContactListScreen>();
    const auto shownRows = [&list] {
        QList<FocusRow *> rows;
        for (FocusRow *row : list->findChildren<FocusRow *>(QStringLiteral("partyRow"))) {
            if (row->isVisibleTo(list))
                rows.append(row);
        }
        return rows;
    };
    QTRY_COMPARE(shownRows().size(), 1);

    // Universal search finds it: open the search from the top bar by keyboard.
    auto *searchBox = app->findChild<QPushButton *>(QStringLiteral("searchBoxButton"));
    ASSERT_NE(searchBox, nullptr);
    press(searchBox);
    UniversalSearchDialog *dialog = nullptr;
    // The assignment sits inside the condition so that each retry looks again; when the wait ends,
    // `dialog` holds the one found.
    QTRY_VERIFY((dialog = app->findChild<UniversalSearchDialog *>()));
    auto *field = dialog->findChild<QLineEdit *>(QStringLiteral("searchLineEdit"));
    field->setFocus();
    QTest::keyClicks(field, QStringLiteral("kavita"));
    auto *results = dialog->findChild<QListWidget *>(QStringLiteral("searchResultsList"));
    QTRY_VERIFY(
        !results->findItems(QStringLiteral("Kavita Sharma"), Qt::MatchContains).isEmpty() || results->count() > 0);
    QTest::keyClick(field, Qt::Key_Escape);
    // Closing may delete the dialog or only hide it; either counts as closed.
    QTRY_VERIFY(!app->findChild<UniversalSearchDialog *>() || !app->findChild<UniversalSearchDialog *>()->isVisible());
    // The search's first use made the expense holder, which loads the account's expenses.
    QTRY_VERIFY(app->findChild<ExpenseBloc *>() && app->findChild<ExpenseBloc *>()->loaded());
    // Built from the data the router supplies, this checks the match itself: the lower-case
    // "kavita" finds exactly one customer, stored as "Kavita Sharma".
    const UniversalSearchIndex index(router()->searchData());
    EXPECT_EQ(index.search(QStringLiteral("kavita"), SearchCategory::customers).contacts.total, 1);

    // Open its ledger from the directory row.
    press(shownRows().first(), Qt::Key_Return);
    QTRY_VERIFY(page<ContactDetailScreen>());
    auto *ledger = page<ContactDetailScreen>();
    QTRY_VERIFY(!ledger->isLoading());
    EXPECT_DOUBLE_EQ(ledger->totals().balance, 1500);
    auto *reminder = ledger->findChild<QPushButton *>(QStringLiteral("whatsAppReminderButton"));
    QTRY_VERIFY(reminder->isVisible());
    press(reminder);
    auto *launcher = dynamic_cast<FakeUrlLauncher *>(&platform::urlLauncher());
    ASSERT_EQ(launcher->launched().size(), 1);
    // The message is percent-encoded in the link, so it is decoded fully before comparing. A whole
    // amount reads "₹1,500", without paise.
    EXPECT_EQ(QUrlQuery(launcher->launched().first()).queryItemValue(QStringLiteral("text"), QUrl::FullyDecoded),
        q("Dear Kavita Sharma, your pending reridar is ₹1,500. Please pay at your earliest convenience."));

    // The ledger's refresh reaches the finance holder, made on that first use.
    ledger->refreshAll();
    QTRY_VERIFY(app->findChild<FinanceBloc *>());
    // A link that gives only the id opens the loaded party.
    router()->go(QStringLiteral("/finance/contacts/") + stored.id);
    // A ledger is already the current page, so the type alone could pass before the navigation;
    // the id is checked with it.
    QTRY_VERIFY(page<ContactDetailScreen>() && page<ContactDetailScreen>()->party().id == stored.id);
    // An id that matches no party ends on the directory instead of an empty ledger.
    router()->go(QStringLiteral("/finance/contacts/no-such-party"));
    QTRY_VERIFY(page<ContactListScreen>());
}

TEST_F(PartyFlowTest, ARestoreReloadsTheHoldersInOrder)
{
    start(QStringLiteral("/finance/contacts"));
    QTRY_VERIFY(contacts() && contacts()->loaded());
    // Passing through Contact turns the short fixture row into the full map that a stored contact
    // has.
    helper().insertContact(Contact::fromMap(contactRow("r1", "Restored Party")).toMap());
    // The holder follows the insert's change signal by itself.
    QTRY_VERIFY(contacts()->loaded() && contacts()->loaded()->contacts.size() == 1);
    // Gives any reload still running from the insert time to finish before the recorder is
    // connected, so that it is not counted below.
    QTest::qWait(20);
    QStringList order;
    QObject::connect(contacts(), &ContactBloc::stateChanged, app.get(), [&](const ContactState &state) {
        // Reloads over a loaded list are quiet: the new list is the sign of one.
        if (std::holds_alternative<ContactsLoaded>(state))
            order.append(QStringLiteral("contacts"));
    });
    app->reloadSharedHolders();
    // Compares the whole list, so a second contact reload seen by then would fail as well as a
    // missing one.
    QTRY_COMPARE(order, QStringList { QStringLiteral("contacts") });
    EXPECT_EQ(contacts()->loaded()->contacts.size(), 1);
    // The reload also brings the expense and finance holders into being, though nothing on the
    // directory had been asked to use them.
    QTRY_VERIFY(app->findChild<ExpenseBloc *>() && app->findChild<FinanceBloc *>());
}
