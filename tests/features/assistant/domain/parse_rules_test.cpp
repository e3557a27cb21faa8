// Whole questions through the ordered rule list. Several rows pin outcomes that follow from
// the rule order rather than from intuition ("last month sales" is praise): a change to a
// phrase set that shifts them must be a deliberate one.
#include "parser_test_access.h"

#include "support/test_support.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>

#include <algorithm>

#include <gtest/gtest.h>

using namespace tarvello;

namespace {

constexpr auto english = AiLanguage::english;
constexpr auto hinglish = AiLanguage::hinglish;
constexpr auto hindi = AiLanguage::hindi;
constexpr auto today = AiTimeframe::today;
const std::optional<QString> none;

struct ParseCase
{
    QString question;
    AiIntent intent;
    AiTimeframe timeframe;
    AiLanguage language;
    std::optional<QString> customerName;
    std::optional<QString> route;
};

// The name of a phrase set is the name of the intent its rule gives, but for the stock words.
AiIntent intentOfSet(const QString &set)
{
    if (set == u"stockWords")
        return AiIntent::lowStock;
    for (int index = 0; index <= static_cast<int>(AiIntent::unknown); ++index) {
        if (toString(static_cast<AiIntent>(index)) == u"AiIntent." + set)
            return static_cast<AiIntent>(index);
    }
    ADD_FAILURE() << "no intent for the phrase set " << set.toStdString();
    return AiIntent::unknown;
}

} // namespace

TEST(AiParse, EmptyQuestionsShareOneRecord)
{
    for (const QString &question : { QString(), u"???"_qs, u"  \u00A0 ?!.,:;/\\ "_qs }) {
        SCOPED_TRACE(question.toStdString());
        const ParsedAiIntent &parsed = ExecutionAiParser::parse(question);
        EXPECT_EQ(parsed, ParsedAiIntent::emptyQuestion());
    }
    const ParsedAiIntent &empty = ParsedAiIntent::emptyQuestion();
    EXPECT_EQ(empty, (ParsedAiIntent { AiIntent::unknown, today, hinglish, none, none }));
}

TEST(AiParse, QuestionTable)
{
    const ParseCase cases[] = {
        // Conversation, and the wake word at the start or the end.
        { u"hi"_qs, AiIntent::greeting, today, english, none, none },
        { u"hey prakoria"_qs, AiIntent::greeting, today, english, none, none },
        { u"how are you"_qs, AiIntent::greeting, today, english, none, none },
        { u"bye"_qs, AiIntent::greeting, today, english, none, none },
        { u"namaste"_qs, AiIntent::greeting, today, hinglish, none, none },
        { u"thank you"_qs, AiIntent::greeting, today, english, none, none },
        { u"Hello!"_qs, AiIntent::greeting, today, english, none, none },
        { u"prakoria"_qs, AiIntent::greeting, today, english, none, none },
        { u"prakoria hi"_qs, AiIntent::greeting, today, english, none, none }, // "hi" is left
        { u"kaisa hai prakoria"_qs, AiIntent::greeting, today, hinglish, none, none },
        { u"thank u"_qs, AiIntent::unknown, today, english, none, none }, // one-word greetings only whole
        { u"hi prakoria aaj ki sale"_qs, AiIntent::sales, today, hinglish, none, none }, // business first
        { u"aaj ki sale prakoria"_qs, AiIntent::sales, today, hinglish, none, none },
        { u"hey prakoria help"_qs, AiIntent::greeting, today, english, none, none }, // greeting before help
        { u"ok"_qs, AiIntent::smallTalk, today, english, none, none },
        { u"aur batao"_qs, AiIntent::smallTalk, today, hinglish, none, none },
        { u"whats up bro"_qs, AiIntent::smallTalk, today, english, none, none },
        { u"help"_qs, AiIntent::help, today, english, none, none },
        { u"options"_qs, AiIntent::help, today, english, none, none },
        { u"kya kar sakte ho"_qs, AiIntent::help, today, hinglish, none, none },
        { u"helpful"_qs, AiIntent::help, today, english, none, none }, // help phrases are plain substrings
        { u"मदद"_qs, AiIntent::help, today, hindi, none, none },
        { u"statement"_qs, AiIntent::unknown, today, english, none, none },
        { u"blah blah"_qs, AiIntent::unknown, today, english, none, none },
        { u"tum kaun ho"_qs, AiIntent::whoAreYou, today, hinglish, none, none },
        { u"tum kon ho"_qs, AiIntent::unknown, today, hinglish, none, none }, // introductions only whole
        { u"great job"_qs, AiIntent::appreciation, today, english, none, none },
        { u"prakoria niti"_qs, AiIntent::prakoriaNiti, today, hinglish, none, none },
        { u"prakoria niti is mahine ki"_qs, AiIntent::prakoriaNiti, today, hinglish, none, none }, // never a period

        // Navigation: the first entry of the map that occurs anywhere, whole words or not.
        { u"naya bill banao"_qs, AiIntent::navigateAction, today, english, none, u"/finance/add"_qs },
        { u"new billing report"_qs, AiIntent::navigateAction, today, english, none, u"/finance/add"_qs },
        { u"add item"_qs, AiIntent::navigateAction, today, english, none, u"/items/add"_qs },
        { u"नया ग्राहक जोड़ो"_qs, AiIntent::navigateAction, today, hindi, none, u"/finance/contacts/add"_qs },
        { u"kal ka kharcha jodo"_qs, AiIntent::navigateAction, today, hinglish, none, u"/expenses"_qs },
        { u"add product and new invoice"_qs, AiIntent::navigateAction, today, english, none, u"/finance/add"_qs },
        { u"hey prakoria add customer"_qs, AiIntent::navigateAction, today, english, none,
            u"/finance/contacts/add"_qs },

        // Customer names.
        { u"vinod ka statement"_qs, AiIntent::customerStatement, today, hinglish, u"vinod"_qs, none },
        { u"vinod ka khata dikhao"_qs, AiIntent::customerStatement, today, hinglish, u"vinod"_qs, none },
        { u"vinod traders ka hisab kitab"_qs, AiIntent::customerStatement, today, hinglish, u"vinod traders"_qs, none },
        { u"statement of vinod"_qs, AiIntent::customerStatement, today, english, u"vinod"_qs, none },
        { u"विनोद का खाता"_qs, AiIntent::customerStatement, today, hindi, u"विनोद"_qs, none },
        { u"prakoria vinod ka statement"_qs, AiIntent::customerStatement, today, hinglish, u"vinod"_qs, none },
        { u"vinod ka khata prakoria"_qs, AiIntent::customerStatement, today, hinglish, u"vinod"_qs, none },
        { u"Vinod ka udhar"_qs, AiIntent::customerSpecific, today, hinglish, u"vinod"_qs, none },
        { u"dues of vinod traders"_qs, AiIntent::customerSpecific, today, english, u"vinod traders"_qs, none },
        { u"how much does sharma ji owe"_qs, AiIntent::customerSpecific, today, english, u"sharma ji"_qs, none },
        { u"kal vinod ka udhar"_qs, AiIntent::customerSpecific, AiTimeframe::yesterday, hinglish, u"kal vinod"_qs,
            none },
        { u"kiska udhar baki hai"_qs, AiIntent::pendingDues, today, hinglish, none, none },
        { u"sabka udhar"_qs, AiIntent::pendingDues, today, hinglish, none, none },
        { u"kiska khata"_qs, AiIntent::lowStock, today, hinglish, none, none }, // guard word, then "khatam"

        // Timeframes and languages.
        { u"kal ka profit"_qs, AiIntent::profit, AiTimeframe::yesterday, hinglish, none, none },
        { u"sales this week"_qs, AiIntent::sales, AiTimeframe::thisWeek, english, none, none },
        { u"Is mahine ka kharcha"_qs, AiIntent::expenses, AiTimeframe::thisMonth, hinglish, none, none },
        { u"all time profit"_qs, AiIntent::profit, AiTimeframe::allTime, english, none, none },
        // "tak" is one edit from "tax", so the GST summary answers, over all time.
        { u"ab tak ka profit"_qs, AiIntent::gstInquiry, AiTimeframe::allTime, hinglish, none, none },
        { u"आज की कुल बिक्री"_qs, AiIntent::sales, today, hindi, none, none },
        { u"profit batao in english"_qs, AiIntent::profit, today, english, none, none },

        // Outcomes of the rule order; a change to a phrase set that shifts one must be deliberate.
        { u"stock"_qs, AiIntent::lowStock, today, english, none, none }, // the stock words
        { u"low stock"_qs, AiIntent::lowStock, today, english, none, none },
        { u"khata"_qs, AiIntent::lowStock, today, hinglish, none, none }, // "khatam", before the dues
        { u"gst audit"_qs, AiIntent::gstInquiry, today, english, none, none }, // "gst" reaches the summary
        { u"pre filing check"_qs, AiIntent::gstAudit, today, english, none, none },
        { u"last month sales"_qs, AiIntent::appreciation, today, english, none, none }, // "last" ~ "mast"
        { u"most sold items"_qs, AiIntent::topSelling, today, english, none, none }, // never "mast"
        { u"thx"_qs, AiIntent::gstInquiry, today, english, none, none }, // one edit from "tax"
        { u"kaise hain"_qs, AiIntent::profit, today, hinglish, none, none }, // "hain" ~ "gain"
        { u"sab kaisa hai"_qs, AiIntent::businessHealth, today, hinglish, none, none },
        { u"input tax credit"_qs, AiIntent::gstInquiry, today, english, none, none }, // also an ITC phrase
        { u"gst rule 138 check"_qs, AiIntent::gstInquiry, today, english, none, none },
        { u"eway bill validity calculator"_qs, AiIntent::eWayBillDistanceComplianceCheck, today, english, none, none },
        { u"discount report"_qs, AiIntent::discountReport, today, english, none, none },
        { u"supplier discount planner"_qs, AiIntent::discountReport, today, english, none, none },
        { u"vendor se 45 din udhar maango"_qs, AiIntent::supplierDues, today, hinglish, none, none },
        { u"dead stock clearance"_qs, AiIntent::deadStock, today, english, none, none },
        { u"reminder bhejo"_qs, AiIntent::remindCustomer, today, hinglish, none, none },
        { u"payment reminder message"_qs, AiIntent::remindCustomer, today, english, none, none },
        { u"overdue"_qs, AiIntent::overdueDues, today, english, none, none }, // whole word, rule 6
        { u"overdu"_qs, AiIntent::overdueDues, today, english, none, none }, // fuzzy, rule 24
        { u"kal se aaj ki bikri"_qs, AiIntent::salesComparison, today, hinglish, none, none },
        { u"cashflw"_qs, AiIntent::cashFlowForecast, today, english, none, none },
        { u"paymnt mode"_qs, AiIntent::paymentModes, today, english, none, none },

        // Advisory phrases; a full stop inside a phrase becomes a blank on both sides.
        { u"composition ceiling 1.5 crore"_qs, AiIntent::compositeSchemeTaxAudit, today, english, none, none },
        { u"tds 0.1 percent check"_qs, AiIntent::tdsTcsSection194QAudit, today, english, none, none },
        { u"composition ceiling 1.5 cr alert"_qs, AiIntent::turnoverThresholdGstCompositionAlert, today, english, none,
            none },
        { u"daily pulse"_qs, AiIntent::dailyPulse, today, english, none, none },
        { u"margin optimizer"_qs, AiIntent::marginOptimizer, today, english, none, none },
        { u"hsn code kya hai"_qs, AiIntent::hsnGstRateFinder, today, hinglish, none, none },
        { u"eway bill kab banega"_qs, AiIntent::eWayBillEligibility, today, hinglish, none, none },
        { u"kaunsa maal expire hone wala hai"_qs, AiIntent::stockExpiryLiquidation, today, hinglish, none, none },
        { u"star products"_qs, AiIntent::fastMovingHighMarginStars, today, english, none, none },
        { u"section 269st cash limit"_qs, AiIntent::b2cCashTransactionLimitSection269ST, today, english, none, none },
        { u"job work challan aging"_qs, AiIntent::jobWorkChallanAgingMonitor, today, english, none, none },
        { u"bad debt provision matrix"_qs, AiIntent::overdueDues, today, english, none, none }, // "bad debt"
        { u"doubtful debts estimation"_qs, AiIntent::badDebtProvisionAgingMatrix, today, english, none, none },
    };
    for (const ParseCase &c : cases) {
        SCOPED_TRACE(c.question.toStdString());
        EXPECT_EQ(ExecutionAiParser::parse(c.question),
            (ParsedAiIntent { c.intent, c.timeframe, c.language, c.customerName, c.route }));
    }
}

// Earlier rules capture many phrases of later ones, but no rule may be shadowed whole: each
// phrase set's rule answers at least one of its own phrases, so a rule wired to the wrong set
// or intent, or moved behind one that swallows it, shows here.
TEST(AiParse, EveryRuleAnswersSomeOfItsPhrases)
{
    const QJsonObject sets = ExecutionAiParserTestAccess::storedVocabulary()[u"phraseSets"].toObject();
    ASSERT_FALSE(sets.isEmpty());
    for (auto set = sets.constBegin(); set != sets.constEnd(); ++set) {
        const AiIntent intent = intentOfSet(set.key());
        const QJsonArray phrases = set.value().toArray();
        const bool answered = std::any_of(phrases.cbegin(), phrases.cend(),
            [&](const QJsonValue &phrase) { return ExecutionAiParser::parse(phrase.toString()).intent == intent; });
        EXPECT_TRUE(answered) << set.key().toStdString();
    }
}

TEST(AiParse, LongQuestionIsReadWhole)
{
    // Nothing is cut off: a phrase at the very end of a long paste still decides.
    QString paste;
    for (int i = 0; paste.size() < 5000; ++i)
        paste += u"zqxv"_qs + QString::number(i % 10) + u"wj "_qs;
    EXPECT_EQ(ExecutionAiParser::parse(paste).intent, AiIntent::unknown);
    EXPECT_EQ(ExecutionAiParser::parse(paste + u"low stock"_qs).intent, AiIntent::lowStock);
}

TEST(AiParse, OddTextNeverFails)
{
    const QString texts[] = {
        QString(QChar(0xD800)), // a lone surrogate
        QString(QChar(u'\0')) + u"hi"_qs,
        u"\U0001F4A1 2/10 Net 30 discount"_qs,
        QString(200, u'('),
        QString(3000, u'a'),
    };
    for (const QString &text : texts) {
        const ParsedAiIntent parsed = ExecutionAiParser::parse(text);
        EXPECT_LE(static_cast<int>(parsed.intent), static_cast<int>(AiIntent::unknown));
    }
}
