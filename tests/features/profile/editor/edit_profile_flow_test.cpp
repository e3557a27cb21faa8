// The business profile as the program wires it: opened by its route, saved through the
// root view's settings holder, with the blue note and the way back to the More screen.
#include "app/production_services.h"
#include "app/screen_registry.h"
#include "core/presentation/tarvello_app.h"
#include "core/presentation/widgets/floating_message.h"
#include "core/services/router_service.h"
#include "database_test_support.h"
#include "features/profile/presentation/pages/edit_profile_screen.h"
#include "support/memory_settings_storage.h"
#include "support/root_view_at.h"
#include "support/signed_in_session.h"

#include "core/services/auth_session.h"

#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>

using namespace tarvello;
using namespace tarvello::test;

namespace {

// Runs the page inside a real root view instead of on its own. SetUp puts a signed-in session and
// the registered screens in place, which start() needs before it opens the root view at a location
// with fresh in-memory rows. From there page() asks the router what is showing, and the checks
// read the same settingsRows that the root view was given. TearDown destroys the view first, while
// the session and the database it was opened on are still there.
class EditProfileFlowTest : public DatabaseTest
{
protected:
    void SetUp() override
    {
        DatabaseTest::SetUp();
        AuthSession::setInstance(std::make_shared<SignedInSession>());
        registerScreens();
    }
    void TearDown() override
    {
        app.reset();
        AuthSession::setInstance(nullptr);
        DatabaseTest::TearDown();
    }
    void start(const QString &location)
    {
        settingsRows = std::make_shared<MemorySettingsStorage>();
        app = openRootViewAt(location, QSize { 1280, 800 }, settingsRows);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(app.get()));
    }
    // Gives null while a page of another type is current, so a test can poll it until the route
    // has opened.
    template<typename T> T *page() const { return qobject_cast<T *>(RouterService::router()->currentPage()); }

    std::shared_ptr<MemorySettingsStorage> settingsRows;
    std::unique_ptr<TarvelloApp> app;
};

} // namespace

TEST_F(EditProfileFlowTest, TheRouteOpensItsSectionAndSaveLeavesForMoreWithABlueNote)
{
    start(QStringLiteral("/profile/edit?tab=QR"));
    QTRY_VERIFY(page<EditProfileScreen>());
    EditProfileScreen *screen = page<EditProfileScreen>();
    // The tab name "QR" resolves to index 1, the UPI section.
    EXPECT_EQ(screen->selectedSection(), 1);
    auto *upi = screen->findChild<QLineEdit *>(QStringLiteral("upiIdLineEdit"));
    upi->setFocus();
    QTest::keyClicks(upi, QStringLiteral("velmora@okaxis"));
    auto *save = screen->findChild<QPushButton *>(QStringLiteral("barSaveButton"));
    save->setFocus(Qt::TabFocusReason);
    QTest::keyClick(save, Qt::Key_Return);
    // Save finishes after the key press returns, so the location is polled. The later checks read
    // the rows, the bloc and the root view, because the page has been left by then.
    QTRY_COMPARE(RouterService::router()->currentLocation(), QStringLiteral("/more"));
    EXPECT_EQ(settingsRows->getSetting(QStringLiteral("upiId")), QStringLiteral("velmora@okaxis"));
    EXPECT_EQ(app->settingsBloc().state().upiId, QStringLiteral("velmora@okaxis"));
    FloatingMessage *note = FloatingMessage::of(app.get());
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(note->text(), QStringLiteral("Business profile & store configuration updated!"));
    EXPECT_EQ(note->colour(), QColor::fromRgba(palette::accent::kBlue));
}

TEST_F(EditProfileFlowTest, ASectionQueryWithoutATabPicksTheSignature)
{
    start(QStringLiteral("/profile/edit?section=3"));
    QTRY_VERIFY(page<EditProfileScreen>());
    EXPECT_EQ(page<EditProfileScreen>()->selectedSection(), 3);
}
