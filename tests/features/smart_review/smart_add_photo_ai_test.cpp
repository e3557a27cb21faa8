// A Smart Add photo the device cannot read goes to the AI reader: the gateway's lines reach
// the review; with the gateway down, Gemini gets the key saved on the key screen, and after
// Remove nothing reaches Gemini.
#include "fake_outside_services.h"

#include "core/config/config_values.h"
#include "core/platform/platform_services.h"
#include "core/platform/preference_store.h"
#include "core/platform/secure_store.h"
#include "core/services/ai/ai_service.h"
#include "core/services/document/image_ocr_helper_stub.h"
#include "features/smart_review/presentation/smart_add_screen.h"
#include "more/presentation/pages/gemini_key_screen.h"
#include "support/test_support.h"

#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>

namespace tarvello::test {
namespace {

QString q(const char *text)
{
    return QString::fromUtf8(text);
}

// Runs the real AIService and the real screens against scripted outside services. Both screens
// reach the service through a pointer, so it has to outlive them.
class SmartAddPhotoAiTest : public PlatformTest
{
protected:
    // Old overrides are cleared before the fake services put their own configuration in place. The
    // in-memory stores start empty for each test, so no key carries over, and AIService is built
    // last, when all of that is ready.
    void SetUp() override
    {
        PlatformTest::SetUp();
        config::clearOverrides();
        services = std::make_unique<FakeOutsideServices>();
        services->useForConfiguration();
        platform::setSecureStore(std::make_shared<MemorySecureStore>());
        platform::setPreferences(std::make_shared<MemoryPreferenceStore>());
        ai = std::make_unique<AIService>();
    }
    // Takes things down in the reverse order of use: the two screens first, since they call into
    // ai, then ai, then the services it talks to.
    void TearDown() override
    {
        screen.reset();
        keys.reset();
        ai.reset();
        services.reset();
        config::clearOverrides();
        PlatformTest::TearDown();
    }

    // Must run before the scan that should see it. The message in the body is the text the second
    // test later expects in the failure dialog.
    void gatewayDown()
    {
        FakeOutsideServices::Scripted down;
        down.status = 503;
        down.body = R"({"message":"gateway down"})";
        services->script(FakeOutsideServices::gatewayPath, down);
    }

    // Picks a PNG from the gallery, answers the tax question and scans; waits until idle.
    void scanPhoto()
    {
        // A test may scan twice, and an outcome left from the first scan would end the wait below
        // at once. The map in pushed is not cleared, so look at pushedTo before trusting it.
        pushedTo.clear();
        failures.clear();
        SmartAddScreen::Deps deps;
        deps.pickPhoto = [](SmartAddScreen::PhotoSource, int) {
            return QtFuture::makeReadyFuture(std::optional<SmartAddScreen::PickedPhoto>(
                SmartAddScreen::PickedPhoto { q("/home/shop/bill.png"), pngBytes(16, 12) }));
        };
        deps.recognizeText = recognizeImageText; // no recogniser on this build: it fails
        deps.extractPackageFromImage = [this](const QByteArray &bytes, const QString &mimeType) {
            return ai->extractPackageFromImage(bytes, mimeType);
        };
        // Answers the tax question at once with true, so no dialog waits for input during the
        // scan.
        deps.askTaxMode = [](QWidget *) { return QtFuture::makeReadyFuture(std::optional<bool>(true)); };
        deps.push = [this](const QString &location, const QVariant &extra) {
            pushedTo.append(location);
            pushed = extra.toMap();
        };
        screen = std::make_unique<SmartAddScreen>(deps, std::nullopt, false);
        screen->show();
        QFuture<void> picking = screen->pickPhoto(SmartAddScreen::PhotoSource::gallery);
        QTRY_VERIFY(picking.isFinished());
        auto *button = screen->findChild<QPushButton *>(q("scanExtractButton"));
        button->setFocus(Qt::TabFocusReason);
        QTest::keyClick(button, Qt::Key_Space);
        // A scan ends in one of two ways, a pushed route or the failure dialog, and the poll
        // accepts either within 20 seconds. The test then decides which one it wanted.
        const bool ended = QTest::qWaitFor(
            [&] {
                for (QWidget *top : QApplication::topLevelWidgets()) {
                    // The dialog is a window of its own, so it is looked for among the top-level
                    // widgets. The visibility check skips one that was already closed, and the
                    // message is read before closing.
                    if (top->isVisible() && top->objectName() == QLatin1String("extractionFailedDialog")) {
                        failures << top->findChild<QLabel *>(q("extractionFailedMessage"))->text();
                        top->close();
                    }
                }
                return !pushedTo.isEmpty() || !failures.isEmpty();
            },
            20000);
        EXPECT_TRUE(ended);
    }

    // A missing "items" entry, or one of another type, gives an empty list here rather than an
    // error.
    QStringList pushedNames() const
    {
        QStringList names;
        for (const SmartExtractedItem &item : pushed.value(q("items")).value<QList<SmartExtractedItem>>())
            names << item.name;
        return names;
    }

    // The key screen, driven from the keyboard: Enter saves, Space on Remove removes.
    void typeKey(const QString &key)
    {
        // The screen stays in keys after the call because removeKey works on the same one. Waiting
        // for the "Saved. Gemini" text makes sure the save has finished before a scan starts.
        keys = std::make_unique<GeminiKeyScreen>(GeminiKeyScreen::Deps { ai.get() });
        keys->show();
        auto *field = keys->findChild<QLineEdit *>(q("keyField"));
        QTest::keyClicks(field, key);
        QTest::keyClick(field, Qt::Key_Return);
        QTRY_VERIFY(keys->findChild<QLabel *>(q("resultLabel"))->text().startsWith(q("Saved. Gemini")));
    }
    void removeKey()
    {
        // Needs typeKey to have run first, as it uses the screen opened there. The button is
        // waited for, since a key press on a disabled button does nothing.
        auto *remove = keys->findChild<QPushButton *>(q("removeKeyButton"));
        QTRY_VERIFY(remove->isEnabled());
        remove->setFocus();
        QTest::keyClick(remove, Qt::Key_Space);
        QTRY_COMPARE(keys->findChild<QLabel *>(q("storedLabel"))->text(), q("No key saved."));
    }

    std::unique_ptr<FakeOutsideServices> services;
    std::unique_ptr<AIService> ai;
    std::unique_ptr<SmartAddScreen> screen;
    std::unique_ptr<GeminiKeyScreen> keys;
    QStringList pushedTo;
    QVariantMap pushed;
    QStringList failures;
};

TEST_F(SmartAddPhotoAiTest, AnUnreadPhotoReachesTheReviewWithTheGatewaysLines)
{
    scanPhoto();
    ASSERT_EQ(pushedTo, QStringList { q("/items/smart-review") }) << failures.join(q("; ")).toStdString();
    EXPECT_EQ(pushedNames(), (QStringList { q("Dolo 650 Tablet"), q("Volini Gel 30g"), q("ORS Orange 200ml") }));
    const auto sent = services->requests(FakeOutsideServices::gatewayPath);
    // Exactly one request shows that the photo was neither sent twice nor answered without the
    // gateway. The body must also name the picture's own type, image/png.
    ASSERT_EQ(sent.size(), 1U);
    EXPECT_NE(sent[0].body.find("\"mimeType\":\"image/png\""), std::string::npos);
    // The type is checked first because value() would quietly return a default object for any
    // other type.
    ASSERT_TRUE(pushed.value(q("metadata")).canConvert<DocxInvoiceMetadata>());
    EXPECT_EQ(pushed.value(q("metadata")).value<DocxInvoiceMetadata>().supplierName, q("NAVRANG PHARMA DISTRIBUTORS"));
}

TEST_F(SmartAddPhotoAiTest, WithTheGatewayDownGeminiGetsTheSavedKeyUntilItIsRemoved)
{
    gatewayDown();
    typeKey(q("AIza-entered-0123"));
    scanPhoto();
    ASSERT_EQ(pushedTo, QStringList { q("/items/smart-review") }) << failures.join(q("; ")).toStdString();
    const auto sent = services->requests(FakeOutsideServices::geminiPath());
    ASSERT_EQ(sent.size(), 1U);
    // The header carries the very key typed on the screen, which ties the save on one screen to
    // the request made from the other.
    EXPECT_EQ(sent[0].apiKeyHeader, "AIza-entered-0123");

    // The same AIService serves both scans, so a key it held on to after Remove would show up as a
    // second request to Gemini.
    removeKey();
    scanPhoto();
    EXPECT_TRUE(pushedTo.isEmpty());
    EXPECT_EQ(failures, QStringList { q("gateway down") });
    // The count covers the whole test: the one request is that of the first scan, and the second
    // scan added none.
    EXPECT_EQ(services->count(FakeOutsideServices::geminiPath()), 1U);
}

} // namespace
} // namespace tarvello::test
