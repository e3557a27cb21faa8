// Whole questions through the ordered rule list. Several rows pin outcomes that follow from
// the rule order rather than from intuition ("last month sales" is praise): a change to a
// phrase set that shifts them must be a deliberate one.
#include "parser_test_access.h"

#include "support/test_support.h"

#include <gtest/gtest.h>

using namespace tarvello;

namespace {

struct ParseCase
{
    QString question;
    AiIntent intent;
    AiTimeframe timeframe = AiTimeframe::today;
    std::optional<AiLanguage> language = std::nullopt; // unchecked when absent
    std::optional<QString> customerName = std::nullopt;
    std::optional<QString> route = std::nullopt;
};

void expectParses(const ParseCase &c)
{
    SCOPED_TRACE(c.question.toStdString());
    const ParsedAiIntent parsed = ExecutionAiParser::parse(c.question);
    EXPECT_EQ(parsed.intent, c.intent);
    EXPECT_EQ(parsed.timeframe, c.timeframe);
    if (c.language) {
        EXPECT_EQ(parsed.language, *c.language);
    }
    EXPECT_EQ(parsed.customerName, c.customerName);
    EXPECT_EQ(parsed.route, c.route);
}

constexpr auto english = AiLanguage::english;
constexpr auto hinglish = AiLanguage::hinglish;
constexpr auto hindi = AiLanguage::hindi;

} // namespace

TEST(AiParse, EmptyQuestionsShareOneRecord)
{
    for (const QString &question : { QString(), u"???"_qs, u"  \u00A0 ?!.,:;/\\ "_qs }) {
        SCOPED_TRACE(question.toStdString());
        EXPECT_EQ(ExecutionAiParser::parse(question), ParsedAiIntent::emptyQuestion());
    }
    const ParsedAiIntent &empty = ParsedAiIntent::emptyQuestion();
    EXPECT_EQ(empty.intent, AiIntent::unknown);
    EXPECT_EQ(empty.timeframe, AiTimeframe::today);
    EXPECT_EQ(empty.language, AiLanguage::hinglish);
    EXPECT_FALSE(empty.customerName);
    EXPECT_FALSE(empty.route);
}

TEST(AiParse, ConversationAndWakeWords)
{
    const ParseCase cases[] = {
        { u"hi"_qs, AiIntent::greeting, AiTimeframe::today, english },
        { u"hey prakoria"_qs, AiIntent::greeting, AiTimeframe::today, english },
        { u"how are you"_qs, AiIntent::greeting, AiTimeframe::today, english },
        { u"bye"_qs, AiIntent::greeting, AiTimeframe::today, english },
        { u"namaste"_qs, AiIntent::greeting, AiTimeframe::today, hinglish },
        { u"thank you"_qs, AiIntent::greeting, AiTimeframe::today, english },
        { u"Hello!"_qs, AiIntent::greeting, AiTimeframe::today, english },
        { u"prakoria hi"_qs, AiIntent::greeting }, // the wake word goes; "hi" is left
        { u"hi prakoria aaj ki sale"_qs, AiIntent::sales, AiTimeframe::today, hinglish },
        { u"aaj ki sale prakoria"_qs, AiIntent::sales, AiTimeframe::today, hinglish },
        { u"ok"_qs, AiIntent::smallTalk },
        { u"aur batao"_qs, AiIntent::smallTalk, AiTimeframe::today, hinglish },
        { u"help"_qs, AiIntent::help },
        { u"options"_qs, AiIntent::help },
        { u"kya kar sakte ho"_qs, AiIntent::help },
        { u"helpful"_qs, AiIntent::help }, // help phrases are plain substrings
        { u"statement"_qs, AiIntent::unknown },
        { u"blah blah"_qs, AiIntent::unknown, AiTimeframe::today, english },
        { u"tum kaun ho"_qs, AiIntent::whoAreYou, AiTimeframe::today, hinglish },
        { u"prakoria niti"_qs, AiIntent::prakoriaNiti, AiTimeframe::today, hinglish },
        { u"prakoria niti is mahine ki"_qs, AiIntent::prakoriaNiti, AiTimeframe::today }, // never a period
        { u"great job"_qs, AiIntent::appreciation },
    };
    for (const ParseCase &c : cases)
        expectParses(c);
}

TEST(AiParse, NavigationRequests)
{
    const ParseCase cases[] = {
        { u"naya bill banao"_qs, AiIntent::navigateAction, AiTimeframe::today, {}, {}, u"/finance/add"_qs },
        // Phrases need not stand as whole words: "new billing" holds "new bill".
        { u"new billing report"_qs, AiIntent::navigateAction, AiTimeframe::today, {}, {}, u"/finance/add"_qs },
        { u"add item"_qs, AiIntent::navigateAction, AiTimeframe::today, {}, {}, u"/items/add"_qs },
        { u"नया ग्राहक जोड़ो"_qs, AiIntent::navigateAction, AiTimeframe::today, hindi, {}, u"/finance/contacts/add"_qs },
        { u"kal ka kharcha jodo"_qs, AiIntent::navigateAction, AiTimeframe::today, {}, {}, u"/expenses"_qs },
        // The first entry of the map that matches decides.
        { u"add product and new invoice"_qs, AiIntent::navigateAction, AiTimeframe::today, {}, {}, u"/finance/add"_qs },
        { u"hey prakoria add customer"_qs, AiIntent::navigateAction, AiTimeframe::today, {}, {},
            u"/finance/contacts/add"_qs },
    };
    for (const ParseCase &c : cases)
        expectParses(c);
}

TEST(AiParse, CustomerNames)
{
    const ParseCase cases[] = {
        { u"vinod ka statement"_qs, AiIntent::customerStatement, AiTimeframe::today, {}, u"vinod"_qs },
        { u"vinod ka khata dikhao"_qs, AiIntent::customerStatement, AiTimeframe::today, {}, u"vinod"_qs },
        { u"Vinod ka udhar"_qs, AiIntent::customerSpecific, AiTimeframe::today, {}, u"vinod"_qs },
        { u"kiska udhar baki hai"_qs, AiIntent::pendingDues, AiTimeframe::today, hinglish },
        { u"विनोद का खाता"_qs, AiIntent::customerStatement, AiTimeframe::today, hindi, u"विनोद"_qs },
        { u"prakoria vinod ka statement"_qs, AiIntent::customerStatement, AiTimeframe::today, {}, u"vinod"_qs },
        { u"kal vinod ka udhar"_qs, AiIntent::customerSpecific, AiTimeframe::yesterday, {}, u"kal vinod"_qs },
    };
    for (const ParseCase &c : cases)
        expectParses(c);
}

TEST(AiParse, TimeframesAndLanguages)
{
    const ParseCase cases[] = {
        { u"kal ka profit"_qs, AiIntent::profit, AiTimeframe::yesterday, hinglish },
        { u"sales this week"_qs, AiIntent::sales, AiTimeframe::thisWeek, english },
        { u"Is mahine ka kharcha"_qs, AiIntent::expenses, AiTimeframe::thisMonth, hinglish },
        { u"all time profit"_qs, AiIntent::profit, AiTimeframe::allTime, english },
        // "tak" is one edit from "tax", so the GST summary answers, over all time.
        { u"ab tak ka profit"_qs, AiIntent::gstInquiry, AiTimeframe::allTime, hinglish },
        { u"आज की कुल बिक्री"_qs, AiIntent::sales, AiTimeframe::today, hindi },
        { u"profit batao in english"_qs, AiIntent::profit, AiTimeframe::today, english },
    };
    for (const ParseCase &c : cases)
        expectParses(c);
}

TEST(AiParse, RuleOrderOutcomes)
{
    const ParseCase cases[] = {
        { u"stock"_qs, AiIntent::lowStock }, // the stock words
        { u"low stock"_qs, AiIntent::lowStock },
        { u"khata"_qs, AiIntent::lowStock }, // one edit from "khatam", tried before the dues
        { u"gst audit"_qs, AiIntent::gstInquiry }, // "gst" reaches the GST summary first
        { u"pre filing check"_qs, AiIntent::gstAudit },
        { u"last month sales"_qs, AiIntent::appreciation, AiTimeframe::today }, // "last" is one edit from "mast"
        { u"most sold items"_qs, AiIntent::topSelling }, // "most" never matches "mast"
        { u"thx"_qs, AiIntent::gstInquiry }, // one edit from "tax"
        { u"kaise hain"_qs, AiIntent::profit }, // "hain" is one edit from "gain"
        { u"sab kaisa hai"_qs, AiIntent::businessHealth },
        { u"input tax credit"_qs, AiIntent::gstInquiry }, // also an ITC phrase, tried later
        { u"gst rule 138 check"_qs, AiIntent::gstInquiry },
        { u"eway bill validity calculator"_qs, AiIntent::eWayBillDistanceComplianceCheck },
        { u"discount report"_qs, AiIntent::discountReport },
        { u"supplier discount planner"_qs, AiIntent::discountReport }, // "discount" comes first
        { u"vendor se 45 din udhar maango"_qs, AiIntent::supplierDues }, // "vendor" comes first
        { u"dead stock clearance"_qs, AiIntent::deadStock },
        { u"reminder bhejo"_qs, AiIntent::remindCustomer, AiTimeframe::today, hinglish },
        { u"overdue"_qs, AiIntent::overdueDues },
        { u"overdu"_qs, AiIntent::overdueDues }, // the fuzzy overdue rule
        { u"kal se aaj ki bikri"_qs, AiIntent::salesComparison, AiTimeframe::today },
    };
    for (const ParseCase &c : cases)
        expectParses(c);
}

TEST(AiParse, AdvisoryPhrases)
{
    const ParseCase cases[] = {
        // A full stop inside a phrase becomes a blank on both sides of the comparison.
        { u"composition ceiling 1.5 crore"_qs, AiIntent::compositeSchemeTaxAudit },
        { u"tds 0.1 percent check"_qs, AiIntent::tdsTcsSection194QAudit },
        { u"composition ceiling 1.5 cr alert"_qs, AiIntent::turnoverThresholdGstCompositionAlert },
        { u"daily pulse"_qs, AiIntent::dailyPulse },
        { u"margin optimizer"_qs, AiIntent::marginOptimizer },
        { u"kaunsa maal expire hone wala hai"_qs, AiIntent::stockExpiryLiquidation },
        { u"star products"_qs, AiIntent::fastMovingHighMarginStars },
        { u"section 269st cash limit"_qs, AiIntent::b2cCashTransactionLimitSection269ST },
        { u"job work challan aging"_qs, AiIntent::jobWorkChallanAgingMonitor },
        { u"bad debt provision matrix"_qs, AiIntent::overdueDues }, // "bad debt" is an overdue phrase
        { u"doubtful debts estimation"_qs, AiIntent::badDebtProvisionAgingMatrix },
    };
    for (const ParseCase &c : cases)
        expectParses(c);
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
