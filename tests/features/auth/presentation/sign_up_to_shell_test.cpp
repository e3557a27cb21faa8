// The whole way in by keyboard only, against the loopback doubles: sign up, type the
// mailed code, go through the four wizard steps, and land in the shell.
#include "screen_test_support.h"

#include "features/auth/presentation/login/login_screen.h"
#include "features/auth/presentation/onboarding/business_pickers.h"
#include "features/auth/presentation/onboarding/location_details_step.h"
#include "features/auth/presentation/onboarding/onboarding_wizard_screen.h"

#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QStackedLayout>

using namespace tarvello;
using namespace tarvello::test;

namespace {

using Json = FakeOutsideServices::Json;

// Stands in for the router: each location replaces the shown screen.
class ScreenHost final : public QWidget
{
public:
    // The host borrows `auth` and `reloads` and frees neither, so both must outlive it. In the
    // test the counter is a local declared before the host, and the service belongs to the
    // fixture.
    ScreenHost(AuthService *auth, int *reloads)
        : _auth(auth)
        , _reloads(reloads)
    {
        _stack = new QStackedLayout(this);
        resize(1100, 800);
    }

    // Notes the location first, then builds its screen and swaps it in, so `locations` keeps the
    // order of the visits. A location other than the two named ones ends in the shell label, which
    // is how "/" is recognised.
    void go(const QString &location)
    {
        locations.append(location);
        QWidget *next = nullptr;
        if (location == QStringLiteral("/login")) {
            LoginScreen::Deps deps;
            deps.auth = _auth;
            deps.go = [this](const QString &to) {
                // Queued because the request comes from inside the screen that go() is about to
                // replace; its handler returns before the swap starts. With the host as context
                // object, a call still pending when the host dies is dropped.
                QMetaObject::invokeMethod(
                    this, [this, to] { go(to); }, Qt::QueuedConnection);
            };
            deps.resendTickMs = 50;
            deps.codeFocusDelayMs = 10;
            next = new LoginScreen(std::move(deps), this);
        } else if (location == QStringLiteral("/onboarding")) {
            OnboardingWizardScreen::Deps deps;
            deps.auth = _auth;
            deps.go = [this](const QString &to) {
                QMetaObject::invokeMethod(
                    this, [this, to] { go(to); }, Qt::QueuedConnection);
            };
            deps.reloadSettings = [this] { ++*_reloads; };
            next = new OnboardingWizardScreen(std::move(deps), this);
        } else {
            // The object name, not the text, is what the test waits for at the end.
            auto *shell = new QLabel(QStringLiteral("Shell at ") + location, this);
            shell->setObjectName(QStringLiteral("shellLabel"));
            next = shell;
        }
        // Taking a widget out of the layout does not delete it, and the old screen would stay a
        // child of the host. Deletion waits for the event loop, since events for that screen may
        // still be in progress. On the first call there is no old screen.
        if (QWidget *old = _stack->currentWidget()) {
            _stack->removeWidget(old);
            old->deleteLater();
        }
        _stack->addWidget(next);
        _stack->setCurrentWidget(next);
    }

    // Null before the first go(). The answer changes with each location, so a pointer kept across
    // a navigation ends up pointing at a deleted screen.
    QWidget *screen() const { return _stack->currentWidget(); }
    QStringList locations;

private:
    AuthService *_auth;
    int *_reloads;
    QStackedLayout *_stack = nullptr;
};

class SignUpToShellTest : public ScreenTest
{
};

// The keys go straight to the named field, after it is given focus as a user would. A failed
// ASSERT here leaves only this helper; the calling test records the failure and runs on.
void typeInto(QWidget *screen, const char *name, const QString &text)
{
    auto *field = screen->findChild<QLineEdit *>(QString::fromLatin1(name));
    ASSERT_NE(field, nullptr) << name;
    field->setFocus();
    QTest::keyClicks(field, text);
}

// Looks for a plain QWidget because it serves buttons, check boxes and line edits alike. The
// visible and enabled check makes a blocked control fail by name here instead of silently ignoring
// the key. Space is the default because Qt buttons and check boxes react to it.
void pressKey(QWidget *screen, const char *name, Qt::Key key = Qt::Key_Space)
{
    auto *widget = screen->findChild<QWidget *>(QString::fromLatin1(name));
    ASSERT_NE(widget, nullptr) << name;
    ASSERT_TRUE(widget->isVisible() && widget->isEnabled()) << name;
    widget->setFocus();
    QTest::keyClick(widget, key);
}

} // namespace

TEST_F(SignUpToShellTest, ANewShopkeeperSignsUpVerifiesOnboardsAndReachesTheShell)
{
    // Scripted before any screen exists, so the reply is ready when the address step asks. Its
    // district, Mumbai, is what the test reads back there.
    services->setPincodeReply("400069",
        Json::array({ { { "Status", "Success" },
            { "PostOffice",
                Json::array({ { { "Name", "Andheri East" }, { "Block", "Andheri" }, { "District", "Mumbai" },
                    { "State", "Maharashtra" }, { "Country", "India" } } }) } } }));
    int reloads = 0;
    ScreenHost host(auth.get(), &reloads);
    host.go(QStringLiteral("/login"));
    present(&host, 1100, 800);

    // Sign up.
    QWidget *login = host.screen();
    pressKey(login, "signUpSegmentButton");
    typeInto(login, "fullNameLineEdit", QStringLiteral("Meena Iyer"));
    // Return has to carry the focus from name to email to password, as the next text goes to
    // whichever widget holds it. If the field order changed, the address would land elsewhere and
    // the code lookup below would find nothing.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("meena@iyerstores.in"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("tea and sugar"));
    pressKey(login, "termsCheckBox");
    pressKey(login, "signUpButton", Qt::Key_Return);
    QTRY_COMPARE(static_cast<LoginScreen *>(login)->step(), LoginScreen::Step::Code);

    // Type the mailed code; the last digit verifies.
    QTRY_COMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("digit0LineEdit"));
    const std::optional<std::string> code = services->codeFor("meena@iyerstores.in");
    ASSERT_TRUE(code.has_value());
    // The focus widget is looked up anew for each digit, because the focus moves along the boxes
    // while typing.
    for (const char digit : *code)
        QTest::keyClick(QApplication::focusWidget(), digit);
    // value(1) gives an empty string while the list has only one entry, so it can be polled before
    // the second location arrives. From here on `login` must not be used: its screen is replaced.
    QTRY_COMPARE(host.locations.value(1), QStringLiteral("/onboarding"));
    QTRY_VERIFY(qobject_cast<OnboardingWizardScreen *>(host.screen()) != nullptr);

    // The wizard, step by step.
    auto *wizard = qobject_cast<OnboardingWizardScreen *>(host.screen());
    auto *owner = wizard->findChild<QLineEdit *>(QStringLiteral("ownerNameLineEdit"));
    EXPECT_EQ(owner->text(), QStringLiteral("Meena Iyer"));
    owner->setFocus();
    QTest::keyClick(owner, Qt::Key_Return);
    // Steps count from zero, so Return in the owner field must have finished step 0. The check
    // does not wait: the step has to change during the key press itself.
    ASSERT_EQ(wizard->currentStep(), 1);

    typeInto(wizard, "businessNameLineEdit", QStringLiteral("Iyer Stores"));
    pressKey(wizard, "businessTypeLineEdit", Qt::Key_Return);
    // The picker has to open without holding up the key press. One that ran a nested event loop
    // there would keep pressKey from returning, and nothing would close it.
    QTRY_VERIFY(qobject_cast<BusinessTypePicker *>(QApplication::activeModalWidget()) != nullptr);
    QWidget *typeList
        = QApplication::activeModalWidget()->findChild<QWidget *>(QStringLiteral("businessTypeListWidget"));
    // One Down from the starting row decides the type, so reordering the list breaks the check of
    // the saved record below.
    QTest::keyClick(typeList, Qt::Key_Down); // "Wholesale / Distribution"
    QTest::keyClick(typeList, Qt::Key_Return);
    QTRY_VERIFY(QApplication::activeModalWidget() == nullptr);
    pressKey(wizard, "businessCategoryLineEdit", Qt::Key_Return);
    QTRY_VERIFY(qobject_cast<BusinessCategoryPicker *>(QApplication::activeModalWidget()) != nullptr);
    // Searching for "kirana" and pressing Return has to pick "Grocery & FMCG", the text looked for
    // in the record.
    QTest::keyClicks(
        QApplication::activeModalWidget()->findChild<QLineEdit *>(QStringLiteral("categorySearchLineEdit")),
        QStringLiteral("kirana"));
    QTest::keyClick(QApplication::activeModalWidget()->findChild<QLineEdit *>(QStringLiteral("categorySearchLineEdit")),
        Qt::Key_Return);
    QTRY_VERIFY(QApplication::activeModalWidget() == nullptr);
    typeInto(wizard, "gstinLineEdit", QStringLiteral("27AAAAA0000A1Z5"));
    pressKey(wizard, "nextButton", Qt::Key_Return);
    ASSERT_EQ(wizard->currentStep(), 2);

    typeInto(wizard, "pincodeLineEdit", QStringLiteral("400069"));
    // The lookup is asynchronous, so its result is awaited before Next is pressed.
    QTRY_VERIFY(wizard->latestPincodeInfo().has_value());
    EXPECT_EQ(wizard->latestPincodeInfo()->district, QStringLiteral("Mumbai"));
    pressKey(wizard, "nextButton", Qt::Key_Return);
    ASSERT_EQ(wizard->currentStep(), 3);
    EXPECT_EQ(wizard->findChild<QLineEdit *>(QStringLiteral("businessEmailLineEdit"))->text(),
        QStringLiteral("meena@iyerstores.in"));
    typeInto(wizard, "websiteLineEdit", QStringLiteral("https://iyerstores.in"));
    pressKey(wizard, "nextButton", Qt::Key_Return);

    // Recorded locally and with the backend; the shell opens and the settings reload.
    QTRY_VERIFY(host.screen()->objectName() == QStringLiteral("shellLabel"));
    EXPECT_EQ(
        host.locations, (QStringList { QStringLiteral("/login"), QStringLiteral("/onboarding"), QStringLiteral("/") }));
    QTRY_COMPARE(reloads, 1);
    EXPECT_TRUE(auth->isLoggedIn());
    EXPECT_TRUE(auth->onboardingCompleted());
    const std::optional<Json> record = services->onboardingRecord(auth->currentUserId().toStdString());
    ASSERT_TRUE(record.has_value());
    // Searching the dumped text ties the checks to the saved values, not to the record's field
    // names or layout.
    const std::string saved = record->dump();
    EXPECT_NE(saved.find("Iyer Stores"), std::string::npos) << saved;
    EXPECT_NE(saved.find("Wholesale / Distribution"), std::string::npos) << saved;
    EXPECT_NE(saved.find("Grocery & FMCG"), std::string::npos) << saved;
    EXPECT_NE(saved.find("400069"), std::string::npos) << saved;
    EXPECT_EQ(preferences->value(QStringLiteral("businessName"))->toString(), QStringLiteral("Iyer Stores"));
}
