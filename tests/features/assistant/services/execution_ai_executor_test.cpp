// The question executor: what it answers at once, what it runs with the books, and how a
// failure reaches the caller.
#include "core/database/database_errors.h"
#include "core/database/record_owner.h"
#include "core/platform/platform_services.h"
#include "core/platform/preference_store.h"
#include "features/assistant/services/ai_answer_error.h"
#include "features/assistant/services/answers/conversational_answers.h"
#include "features/assistant/services/answers/figure_answers.h"
#include "features/assistant/services/execution_ai_dispatch.h"
#include "features/assistant/services/execution_ai_executor.h"
#include "support/test_support.h"

#include <QtCore/QThreadPool>

#include <set>

namespace tarvello {
namespace {

// What the stand-in data handler below last saw, and what it is to do.
struct Seen
{
    QString ownerId;
    QString question;
    AiIntent intent = AiIntent::unknown;
    bool fail = false;
};
// Global because a dispatch entry holds a plain function pointer, so the handler cannot capture
// the fixture. Tests read it only after the future has finished, since the handler may run off the
// test's thread.
Seen seen;

AiQueryResult recordingHandler(const AiHandlerContext &context)
{
    // Recorded before the possible throw, so even a failing call leaves its question behind. An
    // empty question therefore means the handler was not reached.
    seen.ownerId = context.ownerId;
    seen.question = context.question;
    seen.intent = context.parsed.intent;
    if (seen.fail)
        throw std::runtime_error("no such table: customers");
    AiQueryResult card;
    card.query = context.question;
    // The currency symbol is the second argument of execute(), carried here in context.money. With
    // "$", 1249.60 is rounded and grouped to "$1,250".
    card.headline = context.money.format(1249.60);
    return card;
}

// Has static lifetime because the dispatch function hands out a pointer to it. Its intent stays
// sales whatever was asked; seen.intent comes from the parsed question instead.
const AiDispatchEntry kRecording { AiIntent::sales, &recordingHandler };

class ExecutorTest : public test::PlatformTest
{
protected:
    void SetUp() override
    {
        PlatformTest::SetUp();
        // The global outlives each test, so without this reset a fail flag set by one test would
        // make the next test's handler throw.
        seen = {};
    }

    // An executor whose data intents all go to the recording handler; counts opens.
    ExecutionAiExecutor recordingExecutor(ExecutionAiExecutor::Deps deps = ExecutionAiExecutor::Deps())
    {
        // A caller's own opener is kept. The default only counts and returns a null pointer, which
        // is enough because the recording handler never touches the database.
        if (!deps.database)
            deps.database = [this] {
                ++opens;
                return std::shared_ptr<sqlite::Database>();
            };
        // Starts from the real table, so fixed-text entries and a null lookup pass through
        // unchanged; only entries with a data handler are swapped.
        deps.dispatch = [](AiIntent intent) {
            const AiDispatchEntry *entry = aiDispatchEntry(intent);
            return entry && entry->data ? &kRecording : entry;
        };
        return ExecutionAiExecutor(std::move(deps));
    }

    static AiQueryResult resultOf(QFuture<AiQueryResult> future)
    {
        // Rethrows an exception stored in the future, so a failed answer surfaces here and not as
        // an empty card.
        future.waitForFinished();
        return future.result();
    }

    // Starts at 0 for each test because GoogleTest builds a new fixture object every time. Atomic
    // so the count holds if the opener is called from another thread.
    std::atomic<int> opens { 0 };
};

TEST_F(ExecutorTest, FixedTextIntentsAnswerAtOnceWithoutTheDatabase)
{
    // Dispatch is left unset, so these questions do not go through the recording setup. Any
    // attempt to open the database would both raise the count and throw.
    const ExecutionAiExecutor executor({ .database = [this]() -> std::shared_ptr<sqlite::Database> {
        ++opens;
        throw std::runtime_error("opened");
    } });
    for (const char *question :
        { "hi", "great job", "ok", "tum kaun ho", "help", "blah blah", "prakoria niti", "naya bill banao" }) {
        SCOPED_TRACE(question);
        QFuture<AiQueryResult> future = executor.execute(QString::fromUtf8(question), QStringLiteral("₹"));
        // Checked before result(), which would block until the answer arrived and so hide one that
        // was not ready at once.
        ASSERT_TRUE(future.isFinished());
        EXPECT_EQ(future.result().query, QString::fromUtf8(question));
    }
    EXPECT_EQ(opens.load(), 0);
}

TEST_F(ExecutorTest, NavigationCardOpensTheParsedRoute)
{
    const AiQueryResult card = resultOf(ExecutionAiExecutor().execute(QStringLiteral("add item"), QStringLiteral("₹")));
    ASSERT_EQ(card.actions.size(), 1);
    EXPECT_EQ(card.actions.front().type, AiActionType::navigate);
    EXPECT_EQ(card.actions.front().target, QStringLiteral("/items/add"));
    // An intent parsed without a route must still yield a usable target, so the handler is called
    // directly to check the fallback to "/".
    ParsedAiIntent noRoute;
    noRoute.intent = AiIntent::navigateAction;
    EXPECT_EQ(detail::_executeNavigate(noRoute, QStringLiteral("open")).actions.front().target, QStringLiteral("/"));
}

TEST_F(ExecutorTest, DataIntentOpensTheDatabaseAndGetsItsContext)
{
    const ExecutionAiExecutor executor = recordingExecutor();
    const AiQueryResult card = resultOf(executor.execute(QStringLiteral("aaj ki sale"), QStringLiteral("$")));
    EXPECT_EQ(opens.load(), 1);
    EXPECT_EQ(seen.intent, AiIntent::sales);
    EXPECT_EQ(seen.question, QStringLiteral("aaj ki sale"));
    EXPECT_EQ(card.query, QStringLiteral("aaj ki sale"));
    EXPECT_EQ(card.headline, QStringLiteral("$1,250"));
}

TEST_F(ExecutorTest, OwnerIdFollowsTheSignedInAccount)
{
    // One executor serves all three questions, so the owner has to be looked up for each question
    // and not fixed at construction.
    const ExecutionAiExecutor executor = recordingExecutor();
    const auto ownerAfterAsking = [&] {
        resultOf(executor.execute(QStringLiteral("aaj ki sale"), QStringLiteral("₹")));
        return seen.ownerId;
    };
    EXPECT_EQ(ownerAfterAsking(), QStringLiteral("local_default_user"));
    platform::preferences().setValue(QString::fromLatin1(kAuthEmailKey), QStringLiteral("owner@shop.in"));
    EXPECT_EQ(ownerAfterAsking(), QStringLiteral("owner@shop.in"));
    // The email is still stored at this point, so getting "uid-42" back shows that the uid takes
    // precedence over it.
    platform::preferences().setValue(QString::fromLatin1(kAuthUidKey), QStringLiteral("uid-42"));
    EXPECT_EQ(ownerAfterAsking(), QStringLiteral("uid-42"));
}

TEST_F(ExecutorTest, HandlerErrorReachesTheCallerWithNoCard)
{
    seen.fail = true;
    // The executor is a temporary destroyed at the end of this statement, so the future has to
    // deliver its outcome without it.
    QFuture<AiQueryResult> future = recordingExecutor().execute(QStringLiteral("aaj ki sale"), QStringLiteral("₹"));
    // A try block is used in place of EXPECT_THROW because the reason text must be read. The
    // handler's std::runtime_error arrives as AiAnswerError with its message intact.
    try {
        future.waitForFinished();
        FAIL() << "the answer did not fail";
    } catch (const AiAnswerError &error) {
        EXPECT_EQ(error.reason(), QStringLiteral("no such table: customers"));
    }
    // Waiting does not use up the stored error: asking for the result afterwards throws it again.
    EXPECT_THROW(future.result(), AiAnswerError); // no card to take
}

TEST_F(ExecutorTest, DatabaseThatCannotOpenFailsTheAnswer)
{
    // Only the opener is replaced; data intents still go to the recording handler, which lets the
    // last check tell whether it ran.
    const ExecutionAiExecutor executor = recordingExecutor(
        { .database = []() -> std::shared_ptr<sqlite::Database> { throw DatabaseTimeoutError(); } });
    QFuture<AiQueryResult> future = executor.execute(QStringLiteral("aaj ki sale"), QStringLiteral("₹"));
    try {
        future.waitForFinished();
        FAIL() << "the answer did not fail";
    } catch (const AiAnswerError &error) {
        EXPECT_EQ(error.reason(), QStringLiteral("Database initialization timed out after 15 seconds."));
    }
    EXPECT_TRUE(seen.question.isEmpty()); // the handler never ran
}

TEST(ExecutionAiDispatch, EveryIntentValueHasExactlyOneEntry)
{
    // A multiset keeps duplicates, so an intent listed twice counts as 2 and fails; a plain set
    // would hide it.
    std::multiset<int> entries;
    for (const AiDispatchEntry &entry : aiDispatchTable()) {
        entries.insert(static_cast<int>(entry.intent));
        // Comparing the two null tests for inequality demands exactly one handler: both set or
        // both null fails.
        EXPECT_NE(entry.data == nullptr, entry.fixed == nullptr) << toString(entry.intent).toStdString();
    }
    int values = 0;
    // Covers 86 candidates, of which 83 must be values, so the lookup is also tried with numbers
    // that name no intent and must return null. Widen the range when the enum grows.
    for (int index = -1; index <= 84; ++index) {
        const auto intent = static_cast<AiIntent>(index);
        // A non-empty name from toString() is what marks a number as a real intent here.
        const bool isValue = !toString(intent).isEmpty();
        values += isValue ? 1 : 0;
        EXPECT_EQ(entries.count(index), isValue ? 1u : 0u) << index;
        const AiDispatchEntry *entry = aiDispatchEntry(intent);
        EXPECT_EQ(entry != nullptr, isValue) << index;
        if (entry) {
            EXPECT_EQ(entry->intent, intent); // looked up by value, not by place
        }
    }
    EXPECT_EQ(values, 83);
    // Together with the one-entry-per-value check, this size rules out entries whose intent lies
    // outside the range tried above.
    EXPECT_EQ(aiDispatchTable().size(), 83u);
}

TEST(ExecutionAiDispatch, ExactlyTheEightConversationalIntentsAnswerFromFixedTexts)
{
    std::set<AiIntent> fixed;
    for (const AiDispatchEntry &entry : aiDispatchTable()) {
        if (entry.fixed)
            fixed.insert(entry.intent);
    }
    // Comparing whole sets catches a missing intent as well as an extra one. With 83 entries in
    // all, the other 75 must have data handlers.
    EXPECT_EQ(fixed,
        (std::set<AiIntent> { AiIntent::prakoriaNiti, AiIntent::navigateAction, AiIntent::greeting,
            AiIntent::appreciation, AiIntent::smallTalk, AiIntent::whoAreYou, AiIntent::help, AiIntent::unknown }));
}

TEST(ExecutionAiDispatch, TheNineFigureIntentsGoToTheirAnswers)
{
    const std::vector<std::pair<AiIntent, AiDataHandler>> expected = {
        { AiIntent::sales, &detail::_executeSales },
        { AiIntent::pendingDues, &detail::_executePendingDues },
        { AiIntent::lowStock, &detail::_executeLowStock },
        { AiIntent::profit, &detail::_executeProfit },
        { AiIntent::expenses, &detail::_executeExpenses },
        { AiIntent::topSelling, &detail::_executeTopSelling },
        { AiIntent::customerSpecific, &detail::_executeCustomerSpecific },
        { AiIntent::businessHealth, &detail::_executeBusinessHealth },
        { AiIntent::gstInquiry, &detail::_executeGst },
    };
    for (const auto &[intent, handler] : expected) {
        SCOPED_TRACE(static_cast<int>(intent));
        // Pins the numbering too: a listed intent whose value becomes 9 or more fails here.
        EXPECT_LE(static_cast<int>(intent), 8);
        const AiDispatchEntry *entry = aiDispatchEntry(intent);
        // An assertion that stops the test, because the next line dereferences the entry.
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->data, handler);
    }
}

TEST(ExecutionAiDispatch, EveryIntentIsAnsweredByItsOwnHandler)
{
    std::set<AiDataHandler> dataHandlers;
    std::set<AiFixedHandler> fixedHandlers;
    for (const AiDispatchEntry &entry : aiDispatchTable()) {
        SCOPED_TRACE(toString(entry.intent).toStdString());
        EXPECT_NE(entry.data, &aiDataAnswerNotAvailable); // no stand-in is left
        // Null pointers are skipped, since every fixed-text entry has a null data handler and they
        // would be reported as sharing one.
        if (entry.data) {
            EXPECT_TRUE(dataHandlers.insert(entry.data).second) << "shares its handler";
        }
        if (entry.fixed) {
            EXPECT_TRUE(fixedHandlers.insert(entry.fixed).second) << "shares its handler";
        }
    }
    // Each handler is counted once, so the sum reaches the table size only if no two entries share
    // one: 75 data and 8 fixed make 83.
    EXPECT_EQ(dataHandlers.size() + fixedHandlers.size(), aiDispatchTable().size());
}

TEST(ExecutionAiDispatch, AnswerNotAvailableSpeaksTheQuestionsLanguage)
{
    ParsedAiIntent parsed;
    parsed.language = AiLanguage::hindi;
    const AiQueryResult hindi = aiAnswerNotAvailable(parsed, QStringLiteral("बिक्री"));
    parsed.language = AiLanguage::english;
    const AiQueryResult english = aiAnswerNotAvailable(parsed, QStringLiteral("sales"));
    EXPECT_EQ(hindi.query, QStringLiteral("बिक्री"));
    EXPECT_EQ(english.headline, QStringLiteral("Not available yet"));
    // The Hindi wording is not pinned, only that it differs from the English headline.
    EXPECT_NE(hindi.headline, english.headline);
    EXPECT_TRUE(english.breakdownItems.isEmpty());
}

} // namespace
} // namespace tarvello
