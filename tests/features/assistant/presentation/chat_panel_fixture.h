// The assistant panel with every outside service faked: the executor, the router, the
// sheet, the saves, the dialogs, the messages, the link launcher, the file selector, the
// numbering, and the AI service on the loopback double (which fails unless told otherwise).
#pragma once

#include "core/config/config_values.h"
#include "core/platform/native_services.h"
#include "core/platform/platform_services.h"
#include "core/platform/preference_store.h"
#include "core/platform/secure_store.h"
#include "core/services/ai/ai_service.h"
#include "fake_outside_services.h"
#include "features/assistant/presentation/ai_result_card_view.h"
#include "more/data/migration_readers/zip_test_writer.h"
#include "panel_fixture.h"

#include <QtWidgets/QLabel>

namespace tarvello::test {

// Puts the assistant panel on in-memory stores and scripted replies, and records what it does to
// the outside. SetUp installs the doubles and leaves both AI endpoints failing; a test may then
// store a key, script a reply or assign a save hook before it calls open(), which hands the hooks
// to the panel and answers its first question. After that the panel's callbacks fill the recording
// members, and upload() drives a whole file pick through to its card. TearDown takes the objects
// down in the reverse order of their dependence.
class ChatPanelTest : public PlatformTest
{
protected:
    void SetUp() override
    {
        PlatformTest::SetUp();
        // Cleared here and again in TearDown, so an override set by one test does not reach the
        // next.
        config::clearOverrides();
        services = std::make_unique<FakeOutsideServices>();
        services->useForConfiguration();
        // The fixture keeps its own handle to the store it installs, which lets storeKey() write
        // to it after the platform has taken it.
        secure = std::make_shared<MemorySecureStore>();
        platform::setSecureStore(secure);
        platform::setPreferences(std::make_shared<MemoryPreferenceStore>());
        launcher = std::make_shared<FakeUrlLauncher>();
        platform::setUrlLauncher(launcher);
        selector = std::make_shared<FakeFileSelector>();
        platform::setFileSelector(selector);
        ai = std::make_unique<AIService>();
        // Every AI road fails unless a test scripts an answer.
        failGateway();
        failGemini();
    }

    void TearDown() override
    {
        // The window goes first because it owns the panel, and the panel holds a raw pointer to
        // `ai` and callbacks that capture this fixture. Resetting `ai` earlier would leave the
        // panel pointing at a destroyed service.
        window.reset();
        ai.reset();
        services.reset();
        config::clearOverrides();
        PlatformTest::TearDown();
    }

    void failGateway()
    {
        // A failing reply still counts as a request, so tests can check through services->count()
        // whether this path was tried at all.
        FakeOutsideServices::Scripted reply;
        reply.status = 503;
        reply.body = R"({"message":"gateway down"})";
        services->script(FakeOutsideServices::gatewayPath, reply);
    }
    void failGemini()
    {
        // The message sits inside an "error" object here, while the gateway's reply has it at the
        // top level.
        FakeOutsideServices::Scripted reply;
        reply.status = 500;
        reply.body = R"({"error":{"message":"model down"}})";
        services->script(FakeOutsideServices::geminiPath(), reply);
    }
    // SetUp writes no key, so a test that expects requests on the Gemini path calls this first.
    void storeKey() { secure->write(AIService::kGeminiKeyName, QStringLiteral("AIzaTestKey-0123456789abcdef")); }

    // Builds the panel (docked unless `modal`) and answers its greeting.
    void open(bool modal = false)
    {
        window = std::make_unique<QWidget>();
        window->resize(560, 760);
        auto *layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        ExecutionAiPanel::Deps deps;
        deps.ask = executor.ask();
        deps.isModal = modal;
        // Closing, navigating, reviewing and previewing all write to the one log, so a test can
        // check their order as well as their presence.
        deps.closeSheet = [this] { log.append(QStringLiteral("close")); };
        deps.navigate = [this](const QString &location) { log.append(QStringLiteral("push ") + location); };
        // The shared pointers are kept as they arrive, which lets a test check that the review got
        // the very list held by the card and not an equal copy.
        deps.openReview = [this](std::shared_ptr<const QList<SmartExtractedItem>> items,
                              std::shared_ptr<const DocxInvoiceMetadata> metadata) {
            log.append(QStringLiteral("review"));
            reviewed = std::move(items);
            reviewedHeader = std::move(metadata);
        };
        // The hook is copied at this moment. A test has to assign it before open(), since a later
        // change to the member does not reach the panel; left empty, the panel keeps whatever Deps
        // holds by default.
        if (saveProducts)
            deps.saveProducts = saveProducts;
        if (saveProduct)
            deps.saveProduct = saveProduct;
        deps.reloadDashboard = [this] { ++dashboardReloads; };
        deps.showImportSuccess = [this](QWidget *, const AiImportSummary &summary) { successes.append(summary); };
        deps.showBarcodePreview
            = [this](QWidget *, const QString &code, const QString &, std::optional<double>, const QString &name) {
                  log.append(QStringLiteral("preview ") + code + QLatin1Char(' ') + name);
              };
        deps.showMessage = [this](QWidget *, const QString &text, bool error) { messages.append({ text, error }); };
        // Only a borrowed pointer: the fixture stays the owner of the service.
        deps.upload.ai = ai.get();
        // Counts up and pads to five digits, so the first code is 8000000000001 and the next
        // 8000000000002. A number found in `taken` is skipped, and the counter runs on for the
        // whole test, so no code is handed out twice.
        deps.upload.newBarcode = [this](const QSet<QString> &taken) {
            // Recorded once per requested code, before the search, so the size of takenSeen is the
            // number of codes the panel asked for.
            takenSeen.append(taken);
            QString code;
            do {
                code = QStringLiteral("80000000%1").arg(++nextCode, 5, 10, QLatin1Char('0'));
            } while (taken.contains(code));
            return code;
        };
        // The window is the Qt parent and deletes the panel; `panel` is just a view of it.
        panel = new ExecutionAiPanel(std::move(deps), window.get());
        layout->addWidget(panel);
        window->show();
        // Key tests read QApplication::focusWidget(), which needs an active window to give a
        // widget.
        QApplication::setActiveWindow(window.get());
        panel->setFocus();
        QApplication::processEvents();
        // The panel asks its first question unprompted, and it must have arrived by now. A fatal
        // assertion in a helper leaves only the helper, so the test body would still run on after
        // a failure here.
        ASSERT_FALSE(executor.asked.empty());
        AiQueryResult hello = FakeExecutor::card(QStringLiteral("hi"), QStringLiteral("Namaste! 🙏"));
        hello.title = QStringLiteral("Dizodevi VO");
        hello.description = QStringLiteral("Poochiye: aaj ki sale, udhar, stock, GST...");
        hello.icon = QStringLiteral("waving_hand");
        hello.color = 0xFF6366F1;
        executor.asked.front().promise->addResult(hello);
        executor.asked.front().promise->finish();
        // Taking the greeting out makes asked[0] the first question of the test itself. The
        // history still keeps its card, so the test's own cards start at index 1.
        executor.asked.erase(executor.asked.begin());
        QTRY_COMPARE(panel->history().count(), 1);
    }

    QLineEdit *input() const { return panel->findChild<QLineEdit *>(QStringLiteral("questionLineEdit")); }
    QList<QPushButton *> chips() const { return panel->findChildren<QPushButton *>(QStringLiteral("suggestionChip")); }
    QWidget *newestCard() const
    {
        QWidget *card = nullptr;
        const int last = panel->history().count() - 1;
        // Waits up to two seconds, as the history may count a card before its widget can be found.
        // The outcome is dropped on purpose: on a timeout the result is null, and callers check
        // for that.
        static_cast<void>(QTest::qWaitFor([&] { return (card = panel->history().cardWidget(last)) != nullptr; }, 2000));
        return card;
    }

    // Picks `name` holding `bytes` through the document picker and waits for its card.
    const AiQueryResult &upload(const QString &name, const QByteArray &bytes, bool photo = false)
    {
        // A real file is written because the panel reads it from disk. Its name matters too: the
        // ending decides how it is read, and the card shows the name.
        const QString path = tempPath(QStringLiteral("bills/") + name);
        writeFile(path, bytes);
        selector->setNextOpen(path);
        const int before = panel->history().count();
        if (photo)
            panel->_pickPhoto();
        else
            panel->_pickDocument();
        const bool arrived = QTest::qWaitFor([&] { return panel->history().count() == before + 1; }, 20000);
        // A fatal assertion cannot be used in a function that returns a value. On a timeout the
        // test goes on with the last card there is, which is an older one, so later checks may
        // fail as well.
        EXPECT_TRUE(arrived) << "no card for " << name.toStdString();
        EXPECT_FALSE(panel->isBusy());
        return panel->history().card(panel->history().count() - 1);
    }

    // Paragraphs come before the single table, as the header lines of a bill do. Texts are
    // escaped, because a bare & or < would break the XML.
    static QByteArray docx(const QList<QStringList> &rows, const QStringList &paragraphs = {})
    {
        auto cell = [](const QString &text) -> QString {
            return QStringLiteral("<w:tc><w:p><w:r><w:t>") + text.toHtmlEscaped()
                + QStringLiteral("</w:t></w:r></w:p></w:tc>");
        };
        QString body;
        for (const QString &line : paragraphs)
            body += QStringLiteral("<w:p><w:r><w:t>") + line.toHtmlEscaped() + QStringLiteral("</w:t></w:r></w:p>");
        body += QStringLiteral("<w:tbl>");
        for (const QStringList &row : rows) {
            body += QStringLiteral("<w:tr>");
            for (const QString &text : row)
                body += cell(text);
            body += QStringLiteral("</w:tr>");
        }
        body += QStringLiteral("</w:tbl>");
        const QString xml = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
                                           "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/"
                                           "2006/main\"><w:body>")
            + body + QStringLiteral("<w:sectPr/></w:body></w:document>");
        return makeZip({ { QStringLiteral("[Content_Types].xml"), QByteArrayLiteral("<Types/>"), true },
            { QStringLiteral("word/document.xml"), xml.toUtf8(), true } });
    }

    // A bill of `count` lines without codes (the first with `firstCode` when given).
    static QByteArray billOf(int count, const QString &firstCode = {})
    {
        QList<QStringList> rows { { QStringLiteral("Item Name"), QStringLiteral("Qty"), QStringLiteral("Unit"),
            QStringLiteral("Barcode"), QStringLiteral("Selling Price") } };
        for (int i = 1; i <= count; ++i) {
            rows.append({ QStringLiteral("Product %1").arg(i), QString::number(i * 2), QStringLiteral("pcs"),
                i == 1 ? firstCode : QString(), QString::number(10 * i) });
        }
        return docx(rows);
    }

    struct Message
    {
        QString text;
        bool error = false;
    };

    std::unique_ptr<FakeOutsideServices> services;
    std::shared_ptr<MemorySecureStore> secure;
    std::shared_ptr<FakeUrlLauncher> launcher;
    std::shared_ptr<FakeFileSelector> selector;
    std::unique_ptr<AIService> ai;
    FakeExecutor executor;
    std::function<void(QList<Product>, QList<double>, ExecutionAiPanel::SaveDone)> saveProducts;
    std::function<void(Product, double, ExecutionAiPanel::SaveDone)> saveProduct;
    std::unique_ptr<QWidget> window;
    // Valid from open() until the window is reset, and null before that.
    ExecutionAiPanel *panel = nullptr;
    // Messages, import successes and dashboard reloads are kept apart from this, so a test can
    // compare the log as a whole.
    QStringList log;
    std::shared_ptr<const QList<SmartExtractedItem>> reviewed;
    std::shared_ptr<const DocxInvoiceMetadata> reviewedHeader;
    int dashboardReloads = 0;
    QList<AiImportSummary> successes;
    QList<Message> messages;
    QList<QSet<QString>> takenSeen;
    int nextCode = 0;
};

} // namespace tarvello::test
