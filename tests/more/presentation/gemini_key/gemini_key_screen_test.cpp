// The Gemini key screen, keyboard only: save checks the key, remove forgets it, and the
// key is never shown or stored anywhere but the secure store.
#include "more/presentation/pages/gemini_key_screen.h"

#include "fake_outside_services.h"

#include "core/config/config_values.h"
#include "core/platform/platform_services.h"
#include "core/platform/preference_store.h"
#include "core/platform/secure_store.h"
#include "core/services/ai/ai_answer_reader.h"
#include "core/services/ai/ai_service.h"
#include "support/screenshots.h"
#include "support/test_support.h"

#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>

using namespace tarvello;
using tarvello::test::FakeOutsideServices;

namespace {

// Drives the real key screen and the real AI service with simulated key presses, while the secure
// store, the preferences and the outside service are replaced by in-memory fakes. Each test
// prepares the stores and any scripted answer first, then opens the screen, types, and waits for
// the result label. After that it looks behind the screen: what the secure store holds, whether
// the preferences stayed free of the key, and which requests reached the fake service.
QString q(const char *text)
{
    return QString::fromUtf8(text);
}

// A secure store that holds nothing and fails every write and removal. Its error text must reach
// the user as part of the screen's message.
class RefusingStore final : public SecureStore
{
public:
    std::optional<QString> read(const QString &) override { return std::nullopt; }
    bool write(const QString &, const QString &) override { return false; }
    bool remove(const QString &) override { return false; }
    QString lastError() const override { return q("The keyring is locked."); }
};

class GeminiKeyScreenTest : public test::PlatformTest
{
protected:
    void SetUp() override
    {
        PlatformTest::SetUp();
        // Old overrides are cleared before the fake service sets its own, so the clearing cannot
        // undo them.
        config::clearOverrides();
        services = std::make_unique<FakeOutsideServices>();
        services->useForConfiguration();
        secure = std::make_shared<MemorySecureStore>();
        platform::setSecureStore(secure);
        preferences = std::make_shared<MemoryPreferenceStore>();
        platform::setPreferences(preferences);
        ai = std::make_unique<AIService>();
    }
    void TearDown() override
    {
        // The screen holds a bare pointer to the service, so it has to go first.
        screen.reset();
        ai.reset();
        services.reset();
        config::clearOverrides();
        PlatformTest::TearDown();
    }
    // Called by each test and not by SetUp, so that a test can fill or replace the stores before
    // the screen is built.
    void open()
    {
        screen = std::make_unique<GeminiKeyScreen>(GeminiKeyScreen::Deps { ai.get() });
        screen->resize(720, 480);
        screen->show();
        // Keyboard focus needs an active window, and a window shown by a test does not reliably
        // become active by itself.
        QApplication::setActiveWindow(screen.get());
        screen->setFocus();
    }
    // Gives null when no child has that name and type, and callers use the result unchecked, so
    // the object names in the screen must match these.
    template<typename T> T *child(const char *name) { return screen->findChild<T *>(q(name)); }
    QString result() { return child<QLabel>("resultLabel")->text(); }
    QString stored() { return child<QLabel>("storedLabel")->text(); }
    std::string modelPath() const { return "/v1beta/models/" + ai::kGeminiModel.toStdString(); }

    std::unique_ptr<FakeOutsideServices> services;
    std::shared_ptr<MemorySecureStore> secure;
    std::shared_ptr<MemoryPreferenceStore> preferences;
    std::unique_ptr<AIService> ai;
    std::unique_ptr<GeminiKeyScreen> screen;
};

TEST_F(GeminiKeyScreenTest, EnterSavesTheMaskedKeyAndSaysGeminiTookIt)
{
    open();
    EXPECT_EQ(stored(), q("No key saved."));
    auto *field = child<QLineEdit>("keyField");
    EXPECT_EQ(field->echoMode(), QLineEdit::Password);
    // Focus may arrive only after some events have run, so this waits for it. It also shows that
    // the field takes focus without a click.
    QTRY_VERIFY(field->hasFocus());
    QTest::keyClicks(field, q("AIza-typed-key"));
    QTest::keyClick(field, Qt::Key_Return);

    // The answer comes back later through the event loop. Once this message appears the save and
    // the check are both over, so the lines below can look at the results directly.
    QTRY_COMPARE(result(), q("Saved. Gemini accepted the key."));
    EXPECT_EQ(stored(), q("A key is saved."));
    EXPECT_TRUE(field->text().isEmpty());
    EXPECT_EQ(secure->read(AIService::kGeminiKeyName), q("AIza-typed-key"));
    EXPECT_FALSE(preferences->contains(AIService::kGeminiKeyName));
    // Exactly one request may go out for one press of Return, and it carries the key in its
    // header.
    const auto checks = services->requests(modelPath());
    ASSERT_EQ(checks.size(), 1u);
    EXPECT_EQ(checks[0].apiKeyHeader, "AIza-typed-key");
    test::saveScreenshot(screen.get(), q("gemini_key_screen"));
}

TEST_F(GeminiKeyScreenTest, ARefusedKeyStaysSavedAndIsSaidPlainly)
{
    // Scripted before the key is entered, so the check that follows the save gets this refusal.
    services->script(modelPath(), { .status = 400, .body = R"({"error":{"message":"API key not valid"}})" });
    open();
    auto *field = child<QLineEdit>("keyField");
    QTest::keyClicks(field, q("AIza-wrong"));
    QTest::keyClick(field, Qt::Key_Return);
    QTRY_COMPARE(result(), q("Saved. Gemini did not accept this key. Check that it was copied whole."));
    // The message must not repeat any part of the key, not even a refused one.
    EXPECT_FALSE(result().contains(q("AIza")));
}

TEST_F(GeminiKeyScreenTest, RemoveForgetsTheKeyAndNothingReachesGemini)
{
    // Written before the screen opens, so the screen finds a saved key when it first looks.
    secure->write(AIService::kGeminiKeyName, q("AIza-old"));
    open();
    QTRY_COMPARE(stored(), q("A key is saved."));
    auto *remove = child<QPushButton>("removeKeyButton");
    remove->setFocus();
    // Space presses the focused button, which keeps the test free of the mouse.
    QTest::keyClick(remove, Qt::Key_Space);
    QTRY_COMPARE(stored(), q("No key saved."));
    EXPECT_EQ(secure->read(AIService::kGeminiKeyName), std::nullopt);
    EXPECT_EQ(result(), q("The key was removed. Bills are no longer sent to Gemini."));
    EXPECT_FALSE(remove->isEnabled());
    // Asks the service as well as the store, because a key the service still remembered would go
    // on being used after the removal.
    const QFuture<std::optional<QString>> key = ai->getApiKey();
    // Waits with the event loop running; calling result() on an unfinished future would block the
    // thread instead.
    QTRY_VERIFY(key.isFinished());
    EXPECT_EQ(key.result(), std::nullopt);
}

TEST_F(GeminiKeyScreenTest, AStoreThatRefusesIsSaidAndNothingIsKeptInClear)
{
    // Replaces the store from SetUp before open(), so the screen never works with the one that
    // accepts keys.
    platform::setSecureStore(std::make_shared<RefusingStore>());
    open();
    auto *field = child<QLineEdit>("keyField");
    QTest::keyClicks(field, q("AIza-nowhere"));
    auto *save = child<QPushButton>("saveKeyButton");
    save->setFocus();
    QTest::keyClick(save, Qt::Key_Space);
    QTRY_COMPARE(result(), q("The key could not be saved: The keyring is locked."));
    EXPECT_EQ(stored(), q("No key saved."));
    // No preference at all may exist, so a key saved there under some other name would be caught
    // too.
    EXPECT_TRUE(preferences->keys().isEmpty());
    // A key that could not be saved is not sent for checking either.
    EXPECT_EQ(services->count(modelPath()), 0u);

    // Return on the same field now reports that no key was entered, which shows that the refused
    // save had emptied it.
    QTest::keyClick(field, Qt::Key_Return);
    QTRY_COMPARE(result(), q("Enter a Gemini API key first."));
}

TEST_F(GeminiKeyScreenTest, ARefusedSaveStillShowsTheKeyAlreadyKept)
{
    // Always answers with the old key, whatever is written or removed, like a store that can be
    // read but not changed.
    class KeepsOldKey final : public SecureStore
    {
    public:
        std::optional<QString> read(const QString &) override { return q("AIza-old"); }
        bool write(const QString &, const QString &) override { return false; }
        bool remove(const QString &) override { return false; }
        QString lastError() const override { return q("The keyring is locked."); }
    };
    platform::setSecureStore(std::make_shared<KeepsOldKey>());
    open();
    auto *field = child<QLineEdit>("keyField");
    QTest::keyClicks(field, q("AIza-new"));
    QTest::keyClick(field, Qt::Key_Return);
    QTRY_COMPARE(result(), q("The key could not be saved: The keyring is locked."));
    // The failed save says nothing about the old key, so the screen must go on showing it as saved
    // and let the user remove it.
    QTRY_COMPARE(stored(), q("A key is saved."));
    EXPECT_TRUE(child<QPushButton>("removeKeyButton")->isEnabled());
}

} // namespace
