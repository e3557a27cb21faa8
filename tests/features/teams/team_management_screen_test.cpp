// The staff page, its member form and the removal dialog, over a staff service that talks
// to the loopback backend double; driven from the keyboard where a shopkeeper would.
#include "fake_outside_services.h"

#include "core/config/config_values.h"
#include "core/platform/platform_services.h"
#include "core/platform/preference_store.h"
#include "core/platform/secure_store.h"
#include "core/presentation/widgets/floating_message.h"
#include "core/presentation/widgets/toggle_switch.h"
#include "core/services/team_service.h"
#include "core/theme/palette.h"
#include "core/theme/team_palette.h"
#include "core/utils/pin_hash.h"
#include "features/teams/presentation/member_form_sheet.h"
#include "features/teams/presentation/team_management_screen.h"
#include "support/screenshots.h"
#include "support/test_support.h"
#include "support/widget_checks.h"

#include <QtGui/QAction>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>

#include <nlohmann/json.hpp>

#include <cstdlib>
#include <memory>

namespace tarvello::test {
namespace {

using Json = FakeOutsideServices::Json;

// One call of the page's message hook, as the lambda in open() records it, so that tests can
// compare wording, colour and duration after the fact.
struct Shown
{
    QString text;
    QColor colour;
    int ms;
};

TeamMember staff(
    const QString &id, const QString &name, bool active = true, const QString &role = QStringLiteral("Cashier"))
{
    TeamMember m;
    m.id = id;
    m.name = name;
    m.email = id + QStringLiteral("@shop.in");
    m.pin = QStringLiteral("4821");
    m.role = role;
    m.isActive = active;
    // A fixed moment, so that a test can check that an edit leaves createdAt alone.
    m.createdAt = QDateTime(QDate(2026, 3, 1), QTime(9, 30));
    return m;
}

// Gives each test its own backend double, memory stores, signed-in owner and service. The page
// itself is not built in SetUp: a test first seeds members with storeLocal() if it needs them,
// then calls open(), and only then looks widgets up.
class TeamScreenTest : public PlatformTest
{
protected:
    void SetUp() override
    {
        PlatformTest::SetUp();
        // Overrides are cleared before the backend enters the configuration; the other way round,
        // clearing could take the backend's own settings away.
        config::clearOverrides();
        backend = std::make_unique<FakeOutsideServices>();
        backend->useForConfiguration();
        // The fixture keeps a share of the store it hands to the platform, because storeLocal()
        // writes straight into it.
        secure = std::make_shared<MemorySecureStore>();
        platform::setSecureStore(secure);
        platform::setPreferences(std::make_shared<MemoryPreferenceStore>());
        uid = QString::fromStdString(backend->addAccount("asha@shop.in", "secret-pass", "Asha", true));
        // The token is issued for the account made just above, so uid must be filled first.
        token = QString::fromStdString(backend->issueTokens(uid.toStdString()).first);
        TeamAccount account;
        // The account's functions read uid and token through the fixture when they are called, so
        // the service must not outlive the fixture; TearDown() drops it in time.
        account.accountId = [this] { return uid; };
        account.email = [] { return QStringLiteral("asha@shop.in"); };
        account.businessName = [] { return QStringLiteral("Asha Stores"); };
        // The future is already finished, so asking for the token adds no wait of its own.
        account.idToken = [this] { return QtFuture::makeReadyFuture(std::optional<QString>(token)); };
        service = std::make_unique<TeamService>(account);
    }
    void TearDown() override
    {
        // The order matters: the page holds a plain pointer to the service, and the service talks
        // to the backend, so each goes before the thing it depends on.
        screen.reset();
        service.reset();
        backend.reset();
        config::clearOverrides();
        PlatformTest::TearDown();
    }

    // Seeds the members kept on the device by writing a JSON array under the service's storage
    // key. The service already exists by then, so a test calls this before open() for the page to
    // start with these members.
    void storeLocal(const QList<TeamMember> &members)
    {
        Json array = Json::array();
        for (const TeamMember &m : members)
            array.push_back(m.toMap());
        // The key ends in an underscore and the account id, the same id that account.accountId
        // returns; under another id the list would not belong to this owner.
        secure->write(TeamService::kStorageKey + QLatin1Char('_') + uid, QString::fromStdString(array.dump()));
    }
    // Builds the page, shows it and returns once it is active and its first staff list request has
    // been made. A second call builds a new page, and the assignment then destroys the earlier
    // one, so pointers to the old page's widgets must not be kept.
    TeamManagementScreen &open()
    {
        TeamManagementScreen::Deps deps;
        deps.service = service.get();
        deps.userName = [] { return QStringLiteral("Asha Verma"); };
        deps.businessName = [] { return QStringLiteral("Asha Stores"); };
        // Messages go into the fixture's list instead of onto the screen. The lambda holds the
        // fixture, which is another reason for TearDown() to drop the page first.
        deps.showMessage = [this](const QString &text, const QColor &colour, int ms) {
            shown.push_back({ text, colour, ms });
        };
        screen = std::make_unique<TeamManagementScreen>(deps);
        // A fixed size keeps the layout and the screenshots comparable between runs.
        screen->resize(1100, 900);
        screen->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(screen.get()));
        // QApplication::focusWidget() is null while no window of the application is active, so the
        // keyboard tests depend on this activation.
        screen->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(screen.get()));
        // The backend's (empty) list has come and gone.
        EXPECT_TRUE(QTest::qWaitFor([&] { return backend->count(FakeOutsideServices::staffListPath) >= 1; }));
        // The count tells that the request was made; the pause gives the page time to take in the
        // answer.
        QTest::qWait(150);
        return *screen;
    }
    // Finds a descendant of the page by type and object name. A miss is reported with the name and
    // null is returned, since an ASSERT cannot be used in a function that returns a value.
    template<typename T> T *child(const QString &name) const
    {
        T *found = screen->findChild<T *>(name);
        EXPECT_NE(found, nullptr) << name.toStdString();
        return found;
    }
    // Asks the page for its sheet at each call, because formSheet() turns null once the form
    // closes. Without a sheet it reports that, then the missing child, and returns null.
    template<typename T> T *inSheet(const QString &name) const
    {
        MemberFormSheet *sheet = screen->formSheet();
        EXPECT_NE(sheet, nullptr);
        T *found = sheet ? sheet->findChild<T *>(name) : nullptr;
        EXPECT_NE(found, nullptr) << name.toStdString();
        return found;
    }
    QString lastMessage() const { return shown.empty() ? QString() : shown.back().text; }
    // Looks through the whole list rather than at the newest entry, so a later message cannot hide
    // the one awaited. A message that was shown earlier in the test also counts and returns at
    // once.
    bool waitForMessage(const QString &text)
    {
        return QTest::qWaitFor([&] {
            for (const Shown &s : shown) {
                if (s.text == text)
                    return true;
            }
            return false;
        });
    }
    // Returns a copy of the service's member with this id. For an unknown id it records a failure
    // and returns a blank member, so the caller's comparisons go on without a crash.
    TeamMember storedMember(const QString &id) const
    {
        for (const TeamMember &m : service->members()) {
            if (m.id == id)
                return m;
        }
        ADD_FAILURE() << "no member " << id.toStdString();
        return {};
    }
    // Presses Tab until `name` has the focus; false after `limit` presses.
    bool tabTo(QWidget *window, const QString &name, int limit = 60)
    {
        for (int i = 0; i < limit; ++i) {
            // Read afresh in each round, because the previous Tab has moved it.
            QWidget *focus = QApplication::focusWidget();
            if (focus && focus->objectName() == name)
                return true;
            // With nothing focused yet, the window itself gets the key and passes the focus to its
            // first stop.
            QTest::keyClick(focus ? focus : window, Qt::Key_Tab);
        }
        // The loop looks before each press, so the result of the last press is still unseen: with
        // a limit of 60 there are 60 looks in the loop and one more here.
        QWidget *focus = QApplication::focusWidget();
        return focus && focus->objectName() == name;
    }

    std::unique_ptr<FakeOutsideServices> backend;
    std::shared_ptr<MemorySecureStore> secure;
    std::unique_ptr<TeamService> service;
    std::unique_ptr<TeamManagementScreen> screen;
    // Messages in the order they came, gathered over the whole test; it is not emptied between
    // steps.
    std::vector<Shown> shown;
    QString uid;
    QString token;
};

TEST(TeamInitials, FollowTheNameParts)
{
    EXPECT_EQ(TeamManagementScreen::initialsOf(QStringLiteral("Ram Lal Verma")), QStringLiteral("RL"));
    EXPECT_EQ(TeamManagementScreen::initialsOf(QStringLiteral("meena")), QStringLiteral("M"));
    // The double space leaves an empty part after Ram, and the expected result takes nothing from
    // it: R, not RL.
    EXPECT_EQ(TeamManagementScreen::initialsOf(QStringLiteral("Ram  Lal")), QStringLiteral("R"));
    // A name of blanks alone has no letter to give and falls back to ST, the same as a null name.
    EXPECT_EQ(TeamManagementScreen::initialsOf(QStringLiteral("  ")), QStringLiteral("ST"));
    EXPECT_EQ(TeamManagementScreen::initialsOf(QString()), QStringLiteral("ST"));
}

TEST(TeamRoleColours, OtherRolesAreGreen)
{
    EXPECT_EQ(TeamManagementScreen::roleColours(QStringLiteral("Cashier")).ink, palette::team::kCashierInk);
    EXPECT_EQ(TeamManagementScreen::roleColours(QStringLiteral("Store Manager")).tint, palette::team::kManagerTint);
    EXPECT_EQ(TeamManagementScreen::roleColours(QStringLiteral("Sales Associate")).ink, palette::team::kOtherInk);
    // A role outside the known ones shares the ink of Sales Associate.
    EXPECT_EQ(TeamManagementScreen::roleColours(QStringLiteral("Delivery Lead")).ink, palette::team::kOtherInk);
}

TEST_F(TeamScreenTest, AnEmptyListShowsTheEmptyCardAndZeroes)
{
    open();
    EXPECT_NE(screen->findChild<QWidget *>(QStringLiteral("emptyCard")), nullptr);
    EXPECT_EQ(child<QLabel>(QStringLiteral("staffCountLabel"))->text(), QStringLiteral("0"));
    EXPECT_EQ(child<QLabel>(QStringLiteral("blockedCountLabel"))->text(), QStringLiteral("0"));
    EXPECT_EQ(child<QLabel>(QStringLiteral("sectionLabel"))->text(), QStringLiteral("STORE COUNTER STAFF (0)"));
    EXPECT_EQ(child<QLabel>(QStringLiteral("ownerBusinessLabel"))->text(),
        QStringLiteral("Asha Stores • Full System Administrator (All Access Unlocked)"));
    saveScreenshot(screen.get(), QStringLiteral("team_empty"));
}

TEST_F(TeamScreenTest, ThreeMembersGiveTheFiguresAndTheBlockedCard)
{
    // The ids become the tails of widget names, such as memberCard_stf_2. One of the three is
    // inactive, which gives the figures 3, 2 and 1 below.
    storeLocal({ staff(QStringLiteral("stf_1"), QStringLiteral("Ram Lal Verma")),
        staff(QStringLiteral("stf_2"), QStringLiteral("Meena"), false, QStringLiteral("Billing Operator")),
        staff(QStringLiteral("stf_3"), QStringLiteral("Kiran Das"), true, QStringLiteral("Store Manager")) });
    open();

    EXPECT_EQ(child<QLabel>(QStringLiteral("staffCountLabel"))->text(), QStringLiteral("3"));
    EXPECT_EQ(child<QLabel>(QStringLiteral("activeCountLabel"))->text(), QStringLiteral("2"));
    EXPECT_EQ(child<QLabel>(QStringLiteral("blockedCountLabel"))->text(), QStringLiteral("1"));
    EXPECT_EQ(child<QLabel>(QStringLiteral("statusLabel_stf_2"))->text(), QStringLiteral("Blocked"));
    EXPECT_TRUE(child<QWidget>(QStringLiteral("memberCard_stf_2"))->property("blocked").toBool());
    EXPECT_FALSE(child<QWidget>(QStringLiteral("memberCard_stf_1"))->property("blocked").toBool());
    EXPECT_EQ(child<QLabel>(QStringLiteral("initialsLabel_stf_1"))->text(), QStringLiteral("RL"));
    // The tag shows the role in capitals, while the stored role stays Billing Operator.
    EXPECT_EQ(child<QLabel>(QStringLiteral("roleTag_stf_2"))->text(), QStringLiteral("BILLING OPERATOR"));

    // Only the PIN's hash is kept: the chip has nothing to reveal and is no button.
    QLabel *chip = child<QLabel>(QStringLiteral("pinChip_stf_1"));
    ASSERT_NE(chip, nullptr);
    EXPECT_EQ(chip->text(), QStringLiteral("PIN: ••••"));
    // findChild matches the type as well as the name, so the label found above does not turn up
    // here.
    EXPECT_EQ(screen->findChild<QPushButton *>(QStringLiteral("pinChip_stf_1")), nullptr);
    saveScreenshot(screen.get(), QStringLiteral("team_three_members"));
}

TEST_F(TeamScreenTest, TheFormStopsOnItsChecks)
{
    open();
    screen->showMemberForm();
    ASSERT_NE(screen->formSheet(), nullptr);
    // Kept so that the loop can tell that a failed check leaves this very sheet open, not merely
    // some sheet.
    MemberFormSheet *sheet = screen->formSheet();
    saveScreenshot(sheet, QStringLiteral("team_form_new"));

    // Each row breaks one field and leaves the other two good, so the message can only come from
    // that field's check: no name, an address without an at sign, a PIN of three digits.
    struct Case
    {
        const char *name;
        const char *email;
        const char *pin;
        const char *message;
    };
    for (const Case &row : { Case { "", "ravi@shop.in", "4821", "Please enter staff name" },
             Case { "Ravi", "ravi.shop.in", "4821", "Please enter a valid email address" },
             Case { "Ravi", "ravi@shop.in", "482", "Please set a 4-digit security PIN" } }) {
        inSheet<QLineEdit>(QStringLiteral("nameLineEdit"))->setText(QString::fromUtf8(row.name));
        inSheet<QLineEdit>(QStringLiteral("emailLineEdit"))->setText(QString::fromUtf8(row.email));
        inSheet<QLineEdit>(QStringLiteral("pinLineEdit"))->setText(QString::fromUtf8(row.pin));
        inSheet<QPushButton>(QStringLiteral("saveButton"))->click();
        // The checks answer within the click itself, so the message can be read without waiting.
        EXPECT_EQ(lastMessage(), QString::fromUtf8(row.message));
        EXPECT_EQ(screen->formSheet(), sheet);
    }
    EXPECT_TRUE(service->members().isEmpty());

    // Sending a code has its own address check, with a wording that ends in "first", and it must
    // stop before any request reaches the backend.
    inSheet<QLineEdit>(QStringLiteral("emailLineEdit"))->setText(QStringLiteral("ravi"));
    inSheet<QPushButton>(QStringLiteral("sendOtpButton"))->click();
    EXPECT_EQ(lastMessage(), QStringLiteral("Please enter a valid email address first"));
    EXPECT_EQ(backend->count(FakeOutsideServices::staffSendOtpPath), 0u);

    // The PIN field takes digits only, at most four, hidden until the eye is pressed.
    QLineEdit *pin = inSheet<QLineEdit>(QStringLiteral("pinLineEdit"));
    // The last row left 482 in the field; it must be empty for the typing below to show the limit.
    pin->clear();
    // Typed rather than set, so each key passes the field's filter: the letter is dropped, 1, 2, 3
    // and 4 fill the field, and 5 finds no room.
    QTest::keyClicks(pin, QStringLiteral("12a345"));
    EXPECT_EQ(pin->text(), QStringLiteral("1234"));
    EXPECT_EQ(pin->echoMode(), QLineEdit::Password);
    inSheet<QPushButton>(QStringLiteral("pinVisibilityButton"))->click();
    EXPECT_EQ(pin->echoMode(), QLineEdit::Normal);
}

TEST_F(TeamScreenTest, AGoodCodeShowsTheBadgeAndAnEditedAddressLosesIt)
{
    open();
    screen->showMemberForm();
    inSheet<QLineEdit>(QStringLiteral("nameLineEdit"))->setText(QStringLiteral("Ravi"));
    QLineEdit *email = inSheet<QLineEdit>(QStringLiteral("emailLineEdit"));
    email->setText(QStringLiteral("ravi@shop.in"));
    inSheet<QPushButton>(QStringLiteral("sendOtpButton"))->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->formSheet()->codeSent(); }));
    EXPECT_TRUE(inSheet<QWidget>(QStringLiteral("otpBox"))->isVisible());

    QLineEdit *code = inSheet<QLineEdit>(QStringLiteral("otpLineEdit"));
    // Five digits are one short, so Enter gives the message about a full code.
    QTest::keyClicks(code, QStringLiteral("12345"));
    QTest::keyClick(code, Qt::Key_Return);
    EXPECT_EQ(lastMessage(), QStringLiteral("Please enter full 6-digit OTP"));

    // The double remembers the code it made for an address, which stands in for reading the mail.
    const std::optional<std::string> mailed = backend->staffCodeFor("ravi@shop.in");
    ASSERT_TRUE(mailed.has_value());
    // Replaces the five digits typed before; appending to them would give a wrong code.
    code->setText(QString::fromStdString(*mailed));
    QTest::keyClick(code, Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->formSheet()->emailVerified(); }));
    EXPECT_TRUE(inSheet<QWidget>(QStringLiteral("verifiedBadgeLabel"))->isVisible());
    // The tick inside the address field is a QAction, not a widget, but findChild reaches it as a
    // child object all the same.
    EXPECT_TRUE(inSheet<QAction>(QStringLiteral("emailVerifiedAction"))->isVisible());
    EXPECT_FALSE(inSheet<QWidget>(QStringLiteral("otpBox"))->isVisible());
    EXPECT_EQ(service->members().size(), 0); // Enter in the code box checks the code, it does not save

    email->setFocus();
    QTest::keyClick(email, Qt::Key_End);
    QTest::keyClicks(email, QStringLiteral("m"));
    EXPECT_FALSE(screen->formSheet()->emailVerified());
    EXPECT_FALSE(inSheet<QWidget>(QStringLiteral("verifiedBadgeLabel"))->isVisible());
    EXPECT_FALSE(inSheet<QAction>(QStringLiteral("emailVerifiedAction"))->isVisible());
    // Beyond the badge, the member the form would save must have lost the mark too.
    EXPECT_FALSE(screen->formSheet()->memberFromForm().isEmailVerified);
}

TEST_F(TeamScreenTest, AnUnknownRoleIsGreenUnchosenAndKept)
{
    storeLocal({ staff(QStringLiteral("stf_1"), QStringLiteral("Ravi"), true, QStringLiteral("Delivery Lead")) });
    open();
    child<QPushButton>(QStringLiteral("editButton_stf_1"))->click();
    ASSERT_NE(screen->formSheet(), nullptr);
    // None of the four chips matches Delivery Lead, so none may look chosen; the save below goes
    // through with the role untouched.
    for (int i = 0; i < 4; ++i)
        EXPECT_FALSE(inSheet<QPushButton>(QStringLiteral("roleChip%1").arg(i))->isChecked());
    inSheet<QPushButton>(QStringLiteral("saveButton"))->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->formSheet() == nullptr; }));
    EXPECT_EQ(storedMember(QStringLiteral("stf_1")).role, QStringLiteral("Delivery Lead"));
}

TEST_F(TeamScreenTest, TheCostLockRowIsInvertedAndOtherKeysAreKept)
{
    TeamMember ravi = staff(QStringLiteral("stf_1"), QStringLiteral("Ravi"));
    // These three permissions must come through the save unchanged, although the test only moves
    // the price switch.
    ravi.permissions.set(QStringLiteral("can_edit_inventory"), true);
    ravi.permissions.set(QStringLiteral("can_view_reports"), true);
    ravi.permissions.set(QStringLiteral("can_export_gst"), true);
    storeLocal({ ravi });
    open();
    // staff() grants no right to see purchase prices, so the card carries the tag that says costs
    // are hidden.
    EXPECT_NE(screen->findChild<QWidget *>(QStringLiteral("costHiddenTag_stf_1")), nullptr);

    child<QPushButton>(QStringLiteral("editButton_stf_1"))->click();
    auto *lock = inSheet<ToggleSwitch>(QStringLiteral("permissionSwitch_can_view_purchase_price"));
    // The row reads the other way round from its key: the switch is on while
    // can_view_purchase_price is false, and turning it off grants the right.
    EXPECT_TRUE(lock->isChecked());
    // staff() sets neither of these two keys, so the expected on and off are the defaults.
    EXPECT_TRUE(inSheet<ToggleSwitch>(QStringLiteral("permissionSwitch_can_view_pos"))->isChecked());
    EXPECT_FALSE(inSheet<ToggleSwitch>(QStringLiteral("permissionSwitch_can_manage_settings"))->isChecked());
    lock->setFocus();
    // On a switch, Space changes it and Return saves the form, so the two keys must not be mixed
    // up.
    QTest::keyClick(lock, Qt::Key_Space);
    EXPECT_FALSE(lock->isChecked());
    QTest::keyClick(lock, Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->formSheet() == nullptr; }));

    const TeamMember saved = storedMember(QStringLiteral("stf_1"));
    EXPECT_TRUE(saved.permissions.value(QStringLiteral("can_view_purchase_price")));
    EXPECT_TRUE(saved.permissions.value(QStringLiteral("can_edit_inventory")));
    EXPECT_TRUE(saved.permissions.value(QStringLiteral("can_view_reports")));
    EXPECT_TRUE(saved.permissions.value(QStringLiteral("can_export_gst")));
    // An edit keeps the moment the member was first added.
    EXPECT_EQ(saved.createdAt, ravi.createdAt);
    EXPECT_EQ(screen->findChild<QWidget *>(QStringLiteral("costHiddenTag_stf_1")), nullptr);
    EXPECT_TRUE(waitForMessage(QStringLiteral("Staff profile updated and synced!")));
}

TEST_F(TeamScreenTest, AnEditTheBackendDidNotTakeIsSaidInAmber)
{
    storeLocal({ staff(QStringLiteral("stf_1"), QStringLiteral("Ravi")) });
    open();
    FakeOutsideServices::Scripted refused;
    // The backend answers the save with 503, as a server that is temporarily unavailable would.
    refused.status = 503;
    refused.body = "{}";
    backend->script(FakeOutsideServices::staffSavePath, refused);

    child<QPushButton>(QStringLiteral("editButton_stf_1"))->click();
    inSheet<QLineEdit>(QStringLiteral("nameLineEdit"))->setText(QStringLiteral("Ravi Kumar"));
    QPushButton *save = inSheet<QPushButton>(QStringLiteral("saveButton"));
    save->click();
    save->click(); // a second press while the first waits does nothing
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->formSheet() == nullptr; }));
    // Calling back() on an empty vector is undefined, so the list is checked before its last entry
    // is read.
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.back().colour, message_colours::notice);
    EXPECT_TRUE(shown.back().text.contains(QStringLiteral("could not be reached")));
    // The new name is kept by the service although the backend refused it; the amber message tells
    // the owner that the two differ.
    EXPECT_EQ(storedMember(QStringLiteral("stf_1")).name, QStringLiteral("Ravi Kumar"));
    // One request in all: the second press sent nothing.
    EXPECT_EQ(backend->count(FakeOutsideServices::staffSavePath), 1u);
}

TEST_F(TeamScreenTest, TheFormInEditWithItsCodeBox)
{
    storeLocal({ staff(QStringLiteral("stf_1"), QStringLiteral("Ravi")) });
    open();
    child<QPushButton>(QStringLiteral("editButton_stf_1"))->click();
    EXPECT_EQ(inSheet<QLabel>(QStringLiteral("formTitleLabel"))->text(), QStringLiteral("Edit Staff Member"));
    // In an edit the address is already filled in, so a code can be asked for at once.
    inSheet<QPushButton>(QStringLiteral("sendOtpButton"))->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->formSheet()->codeSent(); }));
    EXPECT_TRUE(waitForMessage(QStringLiteral("OTP sent to stf_1@shop.in")));
    saveScreenshot(screen->formSheet(), QStringLiteral("team_form_edit_code"));
}

// The page's, the form's and the removal question's quiet buttons wear the theme's quiet
// look with room around their symbol or word, not a frame hugging it like the style's
// bare one: edge and fill from the palette, ink clear of the sides, text readable.
TEST_F(TeamScreenTest, TheQuietButtonsWearTheThemesLookInBothThemes)
{
    storeLocal({ staff(QStringLiteral("stf_1"), QStringLiteral("Ravi"), true, QStringLiteral("Store Manager")) });
    for (const bool dark : { false, true }) {
        // The theme is set before open(), so the page is built afresh in it on each turn of the
        // loop.
        ScopedAppTheme theme(dark);
        const palette::Colours &c = palette::colours(dark);
        open();
        // Handles the waiting layout requests now, so that the buttons have their final size
        // before they are grabbed.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        struct Row
        {
            const char *button;
            bool text; // a word or a plain symbol, not a colour emoji
        };
        // Used for the page, the form and the dialog in turn. A failed ASSERT in here leaves only
        // the lambda, so the rest of the test still runs, and the trace names the theme and the
        // button.
        const auto check = [&](QWidget *root, std::initializer_list<Row> rows) {
            for (const Row &row : rows) {
                SCOPED_TRACE(std::string(dark ? "dark " : "light ") + row.button);
                auto *button = root->findChild<QPushButton *>(QLatin1String(row.button));
                ASSERT_NE(button, nullptr);
                ASSERT_TRUE(button->isVisible());
                // The look at rest: a focused button wears the focus ring instead of its edge.
                button->clearFocus();
                const QImage shot = button->grab().toImage();
                // Adds up the differences in red, green and blue, from 0 for the same colour to
                // 765 for black against white. Off by 10, 12 and 8 gives 30, which passes the
                // limit of 40; off by 20 in each gives 60, which fails. The slack leaves room for
                // blending at the edges.
                const auto gap = [](const QColor &drawn, QRgb wanted) {
                    const QColor w = QColor::fromRgba(wanted);
                    return std::abs(drawn.red() - w.red()) + std::abs(drawn.green() - w.green())
                        + std::abs(drawn.blue() - w.blue());
                };
                // The middle of the top row shows the edge away from the corners; the point three
                // pixels in at half height lies past the edge but before the symbol or word.
                const QColor top = shot.pixelColor(shot.width() / 2, 0);
                const QColor fill = shot.pixelColor(3, shot.height() / 2);
                EXPECT_LT(gap(top, c.inputBorder), 40) << top.name().toStdString();
                EXPECT_LT(gap(fill, c.formPanel), 40) << fill.name().toStdString();
                EXPECT_FALSE(inkTouchesSides(button));
                if (row.text) {
                    // 4.5 to 1 is the usual least contrast for normal text. A colour emoji brings
                    // its own colours, so it is left out.
                    EXPECT_GE(renderedContrast(shot, button, button), 4.5);
                }
            }
        };
        check(screen.get(),
            { { "headerAddButton", false }, { "editButton_stf_1", true }, { "removeButton_stf_1", false } });
        screen->showMemberForm();
        ASSERT_NE(screen->formSheet(), nullptr);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        check(screen->formSheet(), { { "closeButton", true }, { "pinVisibilityButton", false } });
        screen->formSheet()->reject();
        // The form must be out of the way before the page's remove button is pressed; hidden is
        // enough, even if the sheet object has not gone yet.
        QTRY_VERIFY(screen->formSheet() == nullptr || !screen->formSheet()->isVisible());
        child<QPushButton>(QStringLiteral("removeButton_stf_1"))->click();
        StaffRemovalDialog *dialog = screen->removalDialog();
        ASSERT_NE(dialog, nullptr);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        check(dialog, { { "cancelButton", true } });
        dialog->reject();
        // The next turn replaces the page, so the dialog has to be gone by then.
        ASSERT_TRUE(QTest::qWaitFor([&] { return screen->removalDialog() == nullptr; }));
    }
}

TEST_F(TeamScreenTest, RemovingAMemberAsksFirst)
{
    storeLocal({ staff(QStringLiteral("stf_1"), QStringLiteral("Ravi"), true, QStringLiteral("Store Manager")) });
    open();
    child<QPushButton>(QStringLiteral("removeButton_stf_1"))->click();
    StaffRemovalDialog *dialog = screen->removalDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->findChild<QLabel *>(QStringLiteral("removalTitleLabel"))->text(), QStringLiteral("Remove Ravi?"));
    EXPECT_EQ(dialog->findChild<QLabel *>(QStringLiteral("removalTextLabel"))->text(),
        QStringLiteral(
            "Are you sure you want to remove Ravi (Store Manager) from your store staff? Their PIN and access will "
            "be revoked immediately."));
    saveScreenshot(dialog, QStringLiteral("team_removal"));

    // Cancelling from the keyboard closes the question and must leave the member in place.
    QTest::keyClick(dialog->findChild<QPushButton *>(QStringLiteral("cancelButton")), Qt::Key_Space);
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->removalDialog() == nullptr; }));
    EXPECT_EQ(service->members().size(), 1);

    child<QPushButton>(QStringLiteral("removeButton_stf_1"))->click();
    // The first dialog is gone, so the new one is asked for its own button. Its name is plain
    // removeButton, while the one on the card ends in the member's id.
    QPushButton *remove = screen->removalDialog()->findChild<QPushButton *>(QStringLiteral("removeButton"));
    remove->click();
    // A second press while the first is being worked on must not send another request; the count
    // of one at the end shows that.
    remove->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->removalDialog() == nullptr; }));
    EXPECT_TRUE(service->members().isEmpty());
    EXPECT_TRUE(waitForMessage(QStringLiteral("Ravi removed from store staff")));
    EXPECT_EQ(backend->count(FakeOutsideServices::staffDeletePath), 1u);
}

TEST_F(TeamScreenTest, KeyboardOnlyAddsAMemberAndBlocksIt)
{
    open();
    ASSERT_TRUE(tabTo(screen.get(), QStringLiteral("addStaffFab")));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    ASSERT_NE(screen->formSheet(), nullptr);
    MemberFormSheet *sheet = screen->formSheet();
    // The sheet takes the keyboard as it opens, its name field first.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        QWidget *focus = QApplication::focusWidget();
        return focus && focus->objectName() == QStringLiteral("nameLineEdit");
    }));
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Ram Lal Verma"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget()->objectName(), QStringLiteral("emailLineEdit"));
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("ram@shop.in"));
    // Tab also stops on whatever lies between the address and the PIN, so the test walks on until
    // the name matches instead of counting presses.
    ASSERT_TRUE(tabTo(sheet, QStringLiteral("pinLineEdit")));
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("7314"));
    ASSERT_TRUE(tabTo(sheet, QStringLiteral("roleChip0")));
    // Two presses of the right arrow move the focus from chip 0 to chip 2, and Space then chooses
    // it.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
    EXPECT_EQ(QApplication::focusWidget()->objectName(), QStringLiteral("roleChip2"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    EXPECT_EQ(sheet->role(), QStringLiteral("Sales Associate"));
    // Return on a role chip saves the form, without a walk to the save button.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);

    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->formSheet() == nullptr; }));
    ASSERT_EQ(service->members().size(), 1);
    // A copy, so its id and name stay usable after the service's list changes below.
    const TeamMember added = service->members().first();
    EXPECT_TRUE(added.id.startsWith(QStringLiteral("stf_")));
    // Four characters of stf_ and eight more.
    EXPECT_EQ(added.id.size(), 12);
    EXPECT_EQ(added.name, QStringLiteral("Ram Lal Verma"));
    EXPECT_EQ(added.role, QStringLiteral("Sales Associate"));
    // The stored PIN is a hash, so it is checked with verify() and not compared with the digits
    // typed.
    EXPECT_TRUE(pin_hash::verify(QStringLiteral("7314"), added.pin));
    EXPECT_FALSE(added.phone.has_value());
    EXPECT_TRUE(added.isActive);
    EXPECT_TRUE(waitForMessage(QStringLiteral("Staff \"Ram Lal Verma\" added with 4-Digit PIN & permissions!")));

    // With the sheet closed, the page must be the active window again before Tab can move the
    // focus in it.
    screen->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(screen.get()));
    const QString switchName = QStringLiteral("activeSwitch_") + added.id;
    ASSERT_TRUE(tabTo(screen.get(), switchName));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    // Blocking takes effect in the service within the key press, so no wait is needed here.
    EXPECT_FALSE(storedMember(added.id).isActive);
    EXPECT_EQ(child<QLabel>(QStringLiteral("statusLabel_") + added.id)->text(), QStringLiteral("Blocked"));
    EXPECT_TRUE(waitForMessage(QStringLiteral("🛑 Master Kill Switch: Staff \"Ram Lal Verma\" Blocked!")));
    // waitForMessage() has just seen the message, so the list is not empty and its newest entry
    // can be read.
    EXPECT_EQ(shown.back().ms, 2000);
    // The switch keeps the focus across the redraw.
    EXPECT_EQ(QApplication::focusWidget()->objectName(), switchName);
}

} // namespace
} // namespace tarvello::test
