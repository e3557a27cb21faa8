// The answers that need no books: every card whole against its reviewed golden form in the
// three languages, the word-group choices of the greetings and the strategy tips, the
// screen opener's button, and the executor leaving the database alone for all of them.
#include "answer_cases.h"

#include "core/database/sqlite/sqlite_database.h"
#include "features/assistant/domain/execution_ai_parser.h"
#include "features/assistant/services/answers/conversational_answers.h"
#include "features/assistant/services/execution_ai_dispatch.h"
#include "features/assistant/services/execution_ai_executor.h"

#include <QtCore/QFile>

#include <nlohmann/json.hpp>

namespace tarvello {
namespace {

using Json = nlohmann::ordered_json;
using test::utf8;

// Calls the assistant's fixed answer handlers, first directly and then through the executor, and
// compares their cards with golden ones read from a JSON file. cardJson turns a card into ordered
// JSON, and expectGolden compares its text with the entry found by card key and language. The
// tables of questions settle which card wins when a question holds words of several groups. The
// executor tests parse real questions over a database callback that fails the test when it is
// called. Label columns are indexed alongside kLanguages, so its order must stay English, Hindi,
// Hinglish.
constexpr AiLanguage kLanguages[] = { AiLanguage::english, AiLanguage::hindi, AiLanguage::hinglish };

// The returned names are keys in the golden file, so renaming one means renaming it there too. A
// value other than hindi and hinglish falls to the English key.
const char *languageKey(AiLanguage language)
{
    switch (language) {
    case AiLanguage::hindi:
        return "hindi";
    case AiLanguage::hinglish:
        return "hinglish";
    default:
        return "english";
    }
}

std::string text(const QString &value)
{
    return value.toStdString();
}

std::string colorText(AiColor color)
{
    // The mask drops the alpha byte and the padding keeps leading zeros, so 0xFF8B5CF6 becomes
    // "#8B5CF6" and 0xFF00000A becomes "#00000A".
    return text(QStringLiteral("#%1").arg(color & 0xFFFFFFu, 6, 16, QLatin1Char('0')).toUpper());
}

// The card in the golden file's form; an alpha other than opaque shows in the colour.
Json cardJson(const AiQueryResult &card)
{
    // This JSON type keeps keys in the order they are inserted, and cards are compared as dumped
    // text, so the assignments below must follow the key order of the golden file.
    Json out;
    out["title"] = text(card.title);
    out["value"] = text(card.headline);
    out["description"] = text(card.description);
    out["icon"] = text(card.icon);
    out["color"] = (card.color >> 24) == 0xFF ? colorText(card.color) : "not opaque";
    out["rows"] = Json::array();
    for (const AiBreakdownItem &row : card.breakdownItems) {
        Json item;
        item["label"] = text(row.label);
        // The key is left out when the row has no detail, so a missing detail and an empty one
        // give different JSON.
        if (row.detail)
            item["detail"] = text(*row.detail);
        item["value"] = text(row.value);
        // The marker is written only when a badge or row action is present. A golden row without
        // "extra" therefore also asserts that the row has neither.
        if (row.badge || row.action)
            item["extra"] = "badge or row action";
        out["rows"].push_back(item);
    }
    out["buttons"] = Json::array();
    for (const AiAction &action : card.actions) {
        Json button;
        button["label"] = text(action.label);
        button["icon"] = text(action.icon);
        button["type"] = action.type == AiActionType::navigate ? "navigate" : "other";
        button["target"] = text(action.target);
        // A button without a colour of its own is written as words, which keeps it apart from one
        // that sets the same colour as the card explicitly.
        button["color"] = action.color ? colorText(*action.color) : "card colour";
        out["buttons"].push_back(button);
    }
    return out;
}

const Json &golden()
{
    // The file is read once, on the first call, and the result is shared by the tests of this
    // process. If parsing throws, the static stays uninitialised and the next call tries again.
    static const Json cards = [] {
        QFile file(test::testDataPath(QStringLiteral("features/assistant/services/conversational_cards.json")));
        // A file that cannot be opened gives a null value. For it empty() is true and contains()
        // is false, so the checks that use the cards fail instead of passing on nothing.
        if (!file.open(QIODevice::ReadOnly))
            return Json();
        return Json::parse(file.readAll().toStdString());
    }();
    return cards;
}

ParsedAiIntent parsedIn(AiLanguage language, std::optional<QString> route = std::nullopt)
{
    // Only language and route are filled in. The intent keeps its default, because these tests
    // call the handler themselves and skip the dispatch by intent.
    ParsedAiIntent parsed;
    parsed.language = language;
    parsed.route = std::move(route);
    return parsed;
}

// The card must be the golden card `key` in `language` and answer `question`.
void expectGolden(const AiQueryResult &card, const char *key, AiLanguage language, const QString &question)
{
    SCOPED_TRACE(std::string(key) + " / " + languageKey(language));
    // The lookup below runs on a const object, where operator[] must not be given a missing key,
    // so the key is checked first. A failure here leaves only this helper, and the calling loop
    // goes on to its next case.
    ASSERT_TRUE(golden().contains(key));
    // The indented dump puts each field on its own line, so a mismatch shows as a line difference
    // rather than two long strings.
    EXPECT_EQ(cardJson(card).dump(2), golden()[key][languageKey(language)].dump(2));
    // The query and the extracted fields are not part of cardJson, so they are checked apart from
    // the golden text.
    EXPECT_EQ(card.query, question);
    EXPECT_FALSE(card.extractedProducts);
    EXPECT_FALSE(card.sourceFileName);
    EXPECT_FALSE(card.extractedMetadata);
}

// ---- Every card, whole ------------------------------------------------------------------

struct GoldenCase
{
    const char *key;
    AiFixedHandler handler;
    const char *question;
    // Only the navigation cases set a route; for the rest it stays empty.
    std::optional<QString> route = std::nullopt;
};

TEST(ConversationalAnswers, EveryCardInEveryLanguageMatchesItsGoldenForm)
{
    // Must come first: without the file every comparison below would fail and hide the single
    // cause.
    ASSERT_FALSE(golden().empty()) << "the golden file did not load";
    const std::vector<GoldenCase> cases = {
        { "unknown", &detail::_executeUnknown, "asdf qwer" },
        { "help", &detail::_executeHelp, "help" },
        { "whoAreYou", &detail::_executeWhoAreYou, "who are you" },
        { "smallTalk", &detail::_executeSmallTalk, "ok" },
        { "appreciation", &detail::_executeAppreciation, "great job" },
        { "howAreYou", &detail::_executeGreeting, "how are you" },
        { "thanks", &detail::_executeGreeting, "thanks" },
        { "morning", &detail::_executeGreeting, "good morning" },
        { "evening", &detail::_executeGreeting, "good evening" },
        { "hello", &detail::_executeGreeting, "hello" },
        { "tipsGeneral", &detail::_executePrakoriaNiti, "prakoria niti" },
        { "tipsCost", &detail::_executePrakoriaNiti, "cost tips" },
        { "tipsSales", &detail::_executePrakoriaNiti, "sales tips" },
        { "tipsDues", &detail::_executePrakoriaNiti, "udhar tips" },
        { "navigate none", &detail::_executeNavigate, "open" },
        { "navigate /expenses", &detail::_executeNavigate, "kharcha kholo", QStringLiteral("/expenses") },
        { "navigate /finance/add", &detail::_executeNavigate, "naya bill", QStringLiteral("/finance/add") },
        { "navigate /finance/contacts/add", &detail::_executeNavigate, "add customer",
            QStringLiteral("/finance/contacts/add") },
        { "navigate /items/add", &detail::_executeNavigate, "add item", QStringLiteral("/items/add") },
    };
    // Each case has its own key and expectGolden requires that key in the file, so equal counts
    // mean no golden card is left unchecked. A new card needs both an entry in the file and a case
    // here.
    EXPECT_EQ(cases.size(), golden().size()) << "a golden card without a case";
    for (const GoldenCase &c : cases) {
        for (const AiLanguage language : kLanguages) {
            const QString question = utf8(c.question);
            // The question is the same for the three languages: the language comes from the parsed
            // intent, not from the wording.
            expectGolden(c.handler(parsedIn(language, c.route), question), c.key, language, question);
        }
    }
}

TEST(ConversationalAnswers, TheIntroductionNamesTheAssistantInLatinLettersInEveryLanguage)
{
    for (const AiLanguage language : kLanguages) {
        const QString title = detail::_executeWhoAreYou(parsedIn(language), QStringLiteral("kaun ho")).title;
        EXPECT_TRUE(title.contains(QStringLiteral("Dizodevi VO 👑"))) << text(title);
    }
    // The Hindi title is compared whole, because there the Latin name stands inside a Devanagari
    // sentence.
    EXPECT_EQ(
        detail::_executeWhoAreYou(parsedIn(AiLanguage::hindi), QStringLiteral("?")).title, utf8("मैं हूँ Dizodevi VO 👑"));
}

// ---- Greeting choice --------------------------------------------------------------------

struct ChoiceCase
{
    const char *question;
    const char *key;
    // Cases that leave this out expect the English card, even where the question itself is typed
    // in Hindi words, such as "haalat kya hai".
    AiLanguage language = AiLanguage::english;
};

// The base supplies the standing clock that the test of the hour moves.
class GreetingChoice : public test::AnswerCaseTest
{
};

TEST_F(GreetingChoice, TheFirstWordGroupTheQuestionHoldsPicksTheCard)
{
    // The mixed questions fix the order of the groups: how-are-you beats thanks, thanks beats
    // morning, and morning beats evening. "Thank you! How are you?" gives howAreYou although the
    // thanks stand first in the text, so the order of the groups decides and not the position. A
    // question that matches none, even an empty one, gets hello.
    const std::vector<ChoiceCase> cases = {
        { "Thank you! How are you?", "howAreYou" },
        { "good morning, and thank you", "thanks" },
        { "haalat kya hai", "howAreYou" },
        { "kya chal raha hai", "howAreYou" },
        { "HOW R U", "howAreYou" },
        { "आप कैसे हैं", "howAreYou", AiLanguage::hindi },
        { "thx", "thanks" },
        { "bahut shukriya", "thanks", AiLanguage::hinglish },
        { "धन्यवाद", "thanks", AiLanguage::hindi },
        { "  Good Morning  ", "morning" },
        { "good morning and good evening", "morning" },
        { "shubh prabhat", "morning", AiLanguage::hinglish },
        { "good evening", "evening" },
        { "शुभ संध्या", "evening", AiLanguage::hindi },
        { "shubh sandhya", "evening", AiLanguage::hinglish },
        { "hi", "hello" },
        { "hello", "hello" },
        { "namaste", "hello", AiLanguage::hinglish },
        { "", "hello" },
    };
    for (const ChoiceCase &c : cases) {
        SCOPED_TRACE(c.question);
        const QString question = utf8(c.question);
        expectGolden(detail::_executeGreeting(parsedIn(c.language), question), c.key, c.language, question);
    }
}

TEST_F(GreetingChoice, TheHourPlaysNoPart)
{
    for (const QTime time : { QTime(7, 0), QTime(21, 0) }) {
        // Moves the same clock object that the platform was given, so a handler that asked for the
        // time would see 7:00 or 21:00. Both must still give the plain hello card, not the morning
        // or evening one.
        clock->set(QDateTime(QDate(2026, 3, 15), time));
        SCOPED_TRACE(text(time.toString()));
        for (const char *question : { "hi", "hello" })
            expectGolden(detail::_executeGreeting(parsedIn(AiLanguage::english), utf8(question)), "hello",
                AiLanguage::english, utf8(question));
    }
}

// ---- Navigation ---------------------------------------------------------------------------

TEST(NavigationAnswer, OneButtonToTheRouteThatReadsCreateNowOnlyForAddRoutes)
{
    struct Case
    {
        std::optional<QString> route;
        const char *target;
        // One label per language, in the order of kLanguages, because the loop uses one index for
        // both.
        const char *labels[3];
    };
    // A missing route must lead to "/". The create label belongs to the three add routes, while
    // "/expenses" keeps the open label although it is a real route.
    const std::vector<Case> cases = {
        { std::nullopt, "/", { "Open", "खोलें", "Kholein" } },
        { QStringLiteral("/expenses"), "/expenses", { "Open", "खोलें", "Kholein" } },
        { QStringLiteral("/finance/add"), "/finance/add", { "Create Now", "अभी बनाएं", "Abhi Banayein" } },
        { QStringLiteral("/finance/contacts/add"), "/finance/contacts/add",
            { "Create Now", "अभी बनाएं", "Abhi Banayein" } },
        { QStringLiteral("/items/add"), "/items/add", { "Create Now", "अभी बनाएं", "Abhi Banayein" } },
    };
    for (const Case &c : cases) {
        for (std::size_t i = 0; i < 3; ++i) {
            SCOPED_TRACE(std::string(c.target) + " / " + languageKey(kLanguages[i]));
            const AiQueryResult card = detail::_executeNavigate(parsedIn(kLanguages[i], c.route), QStringLiteral("q"));
            EXPECT_TRUE(card.breakdownItems.isEmpty());
            // Stops the test when there is no button, since front() on an empty list is undefined.
            ASSERT_EQ(card.actions.size(), 1);
            EXPECT_EQ(card.actions.front().type, AiActionType::navigate);
            EXPECT_EQ(card.actions.front().target, utf8(c.target));
            EXPECT_EQ(card.actions.front().label, utf8(c.labels[i]));
        }
    }
}

// ---- Tip choice -----------------------------------------------------------------------------

TEST(StrategyTips, TheFirstWordGroupTheQuestionHoldsPicksTheSet)
{
    // The order of the groups is dues, sales, cost, then the general set. "udhar aur sales kaise
    // badhaye" holds dues and sales words and gives tipsDues; "expense vs sales strategy" gives
    // tipsSales although the cost word comes first. Words match inside longer ones too:
    // "wholesales" counts as sales and "costly" as cost. Blank text falls to the general set.
    const std::vector<ChoiceCase> cases = {
        { "udhar aur sales kaise badhaye", "tipsDues", AiLanguage::hinglish },
        { "debt recovery tips", "tipsDues" },
        { "वसूली की नीति", "tipsDues", AiLanguage::hindi },
        { "VASOOLI", "tipsDues", AiLanguage::hinglish },
        { "wholesales strategy", "tipsSales" },
        { "how to grow", "tipsSales" },
        { "expense vs sales strategy", "tipsSales" },
        { "बिक्री बढ़ाएं", "tipsSales", AiLanguage::hindi },
        { "costly shop, any strategy?", "tipsCost" },
        { "kharcha kam kare kaise", "tipsCost", AiLanguage::hinglish },
        { "बचत के उपाय", "tipsCost", AiLanguage::hindi },
        { "Expense Strategy", "tipsCost" },
        { "business strategy batao", "tipsGeneral", AiLanguage::hinglish },
        { "प्राकोरिया नीति", "tipsGeneral", AiLanguage::hindi },
        { "  ", "tipsGeneral" },
    };
    for (const ChoiceCase &c : cases) {
        SCOPED_TRACE(c.question);
        const QString question = utf8(c.question);
        expectGolden(detail::_executePrakoriaNiti(parsedIn(c.language), question), c.key, c.language, question);
    }
}

TEST(StrategyTips, HinglishTitlesKeepTheAdvisorsNameAndNitiInDevanagari)
{
    // One question for each of the four tip sets, so each Hinglish title is covered.
    for (const char *question : { "udhar", "sales", "cost", "niti" }) {
        SCOPED_TRACE(question);
        const QString title = detail::_executePrakoriaNiti(parsedIn(AiLanguage::hinglish), utf8(question)).title;
        EXPECT_TRUE(title.contains(utf8("प्राकोरिया"))) << text(title);
        EXPECT_TRUE(title.contains(utf8("नीति"))) << text(title);
    }
}

// ---- Through the executor -------------------------------------------------------------------

// Every question here must be answered without the books: opening them fails the test.
ExecutionAiExecutor untouchedBooks()
{
    return ExecutionAiExecutor({ .database = []() -> std::shared_ptr<sqlite::Database> {
        // The failure is recorded before the throw, so the test fails even if the exception is
        // caught on its way out. The throw is still needed, because there is no database to
        // return.
        ADD_FAILURE() << "the database was opened";
        throw std::runtime_error("opened");
    } });
}

// Built on the plain platform fixture, without books, as the executor gets its database only from
// the failing callback.
class ConversationalExecution : public test::PlatformTest
{
};

TEST_F(ConversationalExecution, EachIntentGetsItsAnswerWithoutTheDatabase)
{
    // First the table itself: each of these intents must have its fixed handler and no data
    // handler. The questions below then go through the parser and executor.
    const std::vector<std::pair<AiIntent, AiFixedHandler>> routed = {
        { AiIntent::prakoriaNiti, &detail::_executePrakoriaNiti },
        { AiIntent::navigateAction, &detail::_executeNavigate },
        { AiIntent::greeting, &detail::_executeGreeting },
        { AiIntent::appreciation, &detail::_executeAppreciation },
        { AiIntent::smallTalk, &detail::_executeSmallTalk },
        { AiIntent::whoAreYou, &detail::_executeWhoAreYou },
        { AiIntent::help, &detail::_executeHelp },
        { AiIntent::unknown, &detail::_executeUnknown },
    };
    for (const auto &[intent, handler] : routed) {
        SCOPED_TRACE(text(toString(intent)));
        const AiDispatchEntry *entry = aiDispatchEntry(intent);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->fixed, handler);
        EXPECT_EQ(entry->data, nullptr);
    }
    const ExecutionAiExecutor executor = untouchedBooks();
    for (const char *asked : { "hi", "good morning", "thank you", "great job", "ok", "tum kaun ho", "help", "blah blah",
             "prakoria niti", "prakoria niti udhar", "naya bill banao", "add item", "शुभ संध्या" }) {
        SCOPED_TRACE(asked);
        const QString question = utf8(asked);
        const ParsedAiIntent parsed = ExecutionAiParser::parse(question);
        const AiDispatchEntry *entry = aiDispatchEntry(parsed.intent);
        // Fails on a question that parses to an intent without a fixed handler, which would
        // otherwise be a call through a null pointer further down.
        ASSERT_TRUE(entry && entry->fixed) << text(toString(parsed.intent));
        QFuture<AiQueryResult> future = executor.execute(question, QStringLiteral("₹"));
        // A fixed answer must be ready when execute returns. Without this check result() would
        // wait for it and hide the difference.
        ASSERT_TRUE(future.isFinished());
        // The expected card comes from calling the handler with the same parsed question, so this
        // proves the routing and leaves the texts to the golden tests.
        EXPECT_EQ(cardJson(future.result()).dump(), cardJson(entry->fixed(parsed, question)).dump());
        EXPECT_EQ(future.result().query, question);
    }
}

TEST_F(ConversationalExecution, AHinglishQuestionGetsTheHinglishColumnEverywhere)
{
    const ExecutionAiExecutor executor = untouchedBooks();
    // The keys name the expected golden cards. "niti batao" must give the unknown card, while
    // "prakoria niti udhar" reaches the dues tips: the word niti alone does not ask for tips.
    const std::vector<std::pair<const char *, const char *>> asked = {
        { "kaise ho aap", "howAreYou" },
        { "dhanyawad", "thanks" },
        { "theek hai", "smallTalk" },
        { "bahut badhiya", "appreciation" },
        { "tum kaun ho", "whoAreYou" },
        { "kya kar sakte ho", "help" },
        { "niti batao", "unknown" },
        { "prakoria niti udhar", "tipsDues" },
    };
    for (const auto &[typed, key] : asked) {
        SCOPED_TRACE(typed);
        const QString question = utf8(typed);
        // The parser has to recognise Hinglish from the typed words alone. Checking that first
        // separates a wrong language from a wrong card.
        ASSERT_EQ(ExecutionAiParser::parse(question).language, AiLanguage::hinglish);
        QFuture<AiQueryResult> future = executor.execute(question, QStringLiteral("₹"));
        ASSERT_TRUE(future.isFinished());
        expectGolden(future.result(), key, AiLanguage::hinglish, question);
    }
    const auto labelsOf = [&](const char *typed) {
        return test::AnswerCaseTest::buttonLabels(executor.execute(utf8(typed), QStringLiteral("₹")).result());
    };
    // Spells out the button labels here as well, so these Hinglish words stay fixed even if the
    // golden file is regenerated.
    EXPECT_EQ(labelsOf("theek hai"), test::AnswerCaseTest::list({ "Naya Bill Banao", "Business Health" }));
    EXPECT_EQ(labelsOf("bahut badhiya"), test::AnswerCaseTest::list({ "Business Health", "Aaj Ka Sale" }));
    EXPECT_EQ(labelsOf("kaise ho aap"), test::AnswerCaseTest::list({ "Business Health", "Aaj Ka Sale" }));
}

} // namespace
} // namespace tarvello
