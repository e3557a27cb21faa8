// The account, help and legal pages as the program wires them: reached by their routes,
// the legal page signed out, and Back from the account page as the first page.
#include "app/screen_registry.h"
#include "core/presentation/tarvello_app.h"
#include "core/services/auth_session.h"
#include "core/services/router_service.h"
#include "database_test_support.h"
#include "features/profile/presentation/pages/profile_screen.h"
#include "more/data/legal_content_data.h"
#include "more/presentation/pages/help_center_screen.h"
#include "more/presentation/pages/legal_content_screen.h"
#include "more/presentation/pages/more_screen.h"
#include "support/memory_settings_storage.h"
#include "support/root_view_at.h"
#include "support/signed_in_session.h"

#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QPushButton>

using namespace tarvello;
using namespace tarvello::test;

namespace {

// Opens the account, help and legal pages in the full window and checks which page the router
// lands on. SetUp registers the screens but signs nobody in, so a test that needs a session must
// install it before start() opens the window at its first route. TearDown takes the session away
// again, which lets each test begin signed out.
class AccountFlowTest : public DatabaseTest
{
protected:
    void SetUp() override
    {
        DatabaseTest::SetUp();
        registerScreens();
    }
    void TearDown() override
    {
        // The window is destroyed before the session and database that its pages may still use.
        app.reset();
        AuthSession::setInstance(nullptr);
        DatabaseTest::TearDown();
    }
    void start(const QString &location)
    {
        app = openRootViewAt(location, QSize { 820, 800 });
        ASSERT_TRUE(QTest::qWaitForWindowExposed(app.get()));
    }
    // Null while a page of another type is current, which is what the QTRY_VERIFY calls wait on.
    template<typename T> T *page() const { return qobject_cast<T *>(RouterService::router()->currentPage()); }

    std::unique_ptr<TarvelloApp> app;
};

} // namespace

TEST_F(AccountFlowTest, RefundPageOpensSignedOut)
{
    // A leftover session would let the page open for the wrong reason, so being signed out is
    // checked first.
    ASSERT_FALSE(AuthSession::instance().isLoggedIn());
    start(QStringLiteral("/legal?doc=refund"));
    QTRY_VERIFY(page<LegalContentScreen>());
    EXPECT_EQ(page<LegalContentScreen>()->title(), QStringLiteral("Refund & Cancellation Policy"));
    // The body is compared with the policy data itself, so rewording the policy does not break
    // this test.
    EXPECT_EQ(page<LegalContentScreen>()->content(), LegalContentData::getPolicy(QStringLiteral("refund")).content);
}

TEST_F(AccountFlowTest, AccountBackGoesToMoreAndHelpOpensByItsRoute)
{
    AuthSession::setInstance(std::make_shared<SignedInSession>());
    start(QStringLiteral("/profile"));
    QTRY_VERIFY(page<ProfileScreen>());
    auto *back = page<ProfileScreen>()->findChild<QPushButton *>(QStringLiteral("accountBackButton"));
    ASSERT_NE(back, nullptr);
    back->setFocus();
    // The window started at /profile, so there is no earlier page to pop and Back has to go to
    // /more instead.
    QTest::keyClick(back, Qt::Key_Space);
    QTRY_VERIFY(page<MoreScreen>());
    EXPECT_EQ(RouterService::router()->currentLocation(), QStringLiteral("/more"));

    RouterService::router()->push(QStringLiteral("/more/help"));
    QTRY_VERIFY(page<HelpCenterScreen>());
    // The doc query picks the policy: privacy here, refund in the test above, both on the same
    // screen type.
    RouterService::router()->push(QStringLiteral("/more/legal?doc=privacy"));
    QTRY_VERIFY(page<LegalContentScreen>());
    EXPECT_EQ(page<LegalContentScreen>()->title(), QStringLiteral("Privacy Policy"));
}
