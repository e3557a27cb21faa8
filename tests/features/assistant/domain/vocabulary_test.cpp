// The vocabulary data file: every list with its phrase count, each phrase stored lower case
// with single spaces, and every rule finding its phrase set.
#include "parser_test_access.h"

#include "support/test_support.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>

#include <gtest/gtest.h>

using namespace tarvello;
using Parser = ExecutionAiParserTestAccess;

namespace {

// Checks the stored vocabulary JSON and the keywords the parser builds from it. The first three
// tests read the raw JSON through storedVocabulary(), compare list sizes with fixed counts and
// pass the phrases to expectWellFormed. The last two look at the loaded side: the keyword sets the
// rules point to, and one keyword after normalisation. The counts are exact, so adding or removing
// a phrase in the data also means changing its number here.
struct ListCount
{
    QString name;
    int count;
};

// Uses EXPECT throughout, so one bad phrase does not hide the ones after it, and the trace names
// the list and the phrase. An empty array passes without a check, which is why the callers test
// the count separately.
void expectWellFormed(const QString &list, const QJsonArray &phrases)
{
    for (const QJsonValue &value : phrases) {
        // toString() gives an empty string for a value that is not a string, so a stray number in
        // a list fails both the isString and the isEmpty check.
        const QString phrase = value.toString();
        SCOPED_TRACE(list.toStdString() + ": \"" + phrase.toStdString() + "\"");
        EXPECT_TRUE(value.isString());
        EXPECT_FALSE(phrase.isEmpty());
        // Devanagari has no letter case, so toLower() leaves Hindi phrases as they are and they
        // pass the same test as the Latin ones.
        EXPECT_EQ(phrase, phrase.toLower());
        // This finds double spaces inside a phrase, and the trimmed() comparison below finds
        // blanks at the ends: "kal  ka" fails here, " kal" fails there.
        EXPECT_FALSE(phrase.contains(u"  "_qs));
        EXPECT_EQ(phrase, phrase.trimmed());
    }
}

} // namespace

TEST(AiVocabulary, PhraseSetsHoldTheirPhrases)
{
    // Sets are looked up by name, so the order of the rows is free. A new phrase set needs a row
    // here, or the size check after the table fails.
    const ListCount expected[] = {
        { u"appreciation"_qs, 61 },
        { u"whoAreYou"_qs, 20 },
        { u"remindCustomer"_qs, 19 },
        { u"cashFlowForecast"_qs, 26 },
        { u"overdueDues"_qs, 21 },
        { u"paymentRecovery"_qs, 20 },
        { u"smartReorder"_qs, 24 },
        { u"vendorNegotiation"_qs, 21 },
        { u"gstInquiry"_qs, 28 },
        { u"paymentModes"_qs, 33 },
        { u"categoryBreakdown"_qs, 16 },
        { u"discountReport"_qs, 13 },
        { u"prakoriaNiti"_qs, 52 },
        { u"dayEndSummary"_qs, 21 },
        { u"deadStock"_qs, 18 },
        { u"topCustomers"_qs, 19 },
        { u"supplierDues"_qs, 26 },
        { u"salesComparison"_qs, 22 },
        { u"highMargin"_qs, 20 },
        { u"inactiveCustomers"_qs, 19 },
        { u"averageOrderValue"_qs, 19 },
        { u"peakHours"_qs, 22 },
        { u"customerRetention"_qs, 19 },
        { u"festivalForecast"_qs, 35 },
        { u"gstAudit"_qs, 31 },
        { u"deadStockCombo"_qs, 25 },
        { u"recoveryScript"_qs, 20 },
        { u"businessHealth"_qs, 31 },
        { u"lowStock"_qs, 23 },
        { u"pendingDues"_qs, 36 },
        { u"topSelling"_qs, 15 },
        { u"profit"_qs, 19 },
        { u"expenses"_qs, 16 },
        { u"sales"_qs, 27 },
        { u"greeting"_qs, 79 },
        { u"stockWords"_qs, 16 },
        { u"smallTalk"_qs, 29 },
        { u"help"_qs, 10 },
        { u"dailyPulse"_qs, 25 },
        { u"marginOptimizer"_qs, 25 },
        { u"creditRiskScore"_qs, 25 },
        { u"supplierDiscountPlanner"_qs, 21 },
        { u"itcMaximizer"_qs, 22 },
        { u"restockUrgency"_qs, 18 },
        { u"cashDrawerAudit"_qs, 20 },
        { u"volumeTrapDetector"_qs, 16 },
        { u"workingCapitalCycle"_qs, 22 },
        { u"supplierPriceVariance"_qs, 19 },
        { u"deadStockMarkdownPlanner"_qs, 17 },
        { u"shrinkageLossDetector"_qs, 18 },
        { u"hsnGstRateFinder"_qs, 18 },
        { u"eWayBillEligibility"_qs, 16 },
        { u"bankReconciliationHelper"_qs, 17 },
        { u"customerLifetimeValue"_qs, 15 },
        { u"turnoverTaxThresholdTracker"_qs, 15 },
        { u"stockExpiryLiquidation"_qs, 15 },
        { u"dailyProfitLeakDetector"_qs, 15 },
        { u"creditLimitRecommendation"_qs, 14 },
        { u"festiveStockPreorder"_qs, 17 },
        { u"fastMovingHighMarginStars"_qs, 16 },
        { u"upiMdrZeroCostAudit"_qs, 17 },
        { u"monthlyOverheadRatio"_qs, 16 },
        { u"deadInventoryClearanceFlashSale"_qs, 17 },
        { u"supplierCreditPeriodExtensionNegotiator"_qs, 15 },
        { u"eWayBillDistanceComplianceCheck"_qs, 17 },
        { u"dailyCashRegisterTallyAudit"_qs, 17 },
        { u"b2bCustomerGstValidationCheck"_qs, 16 },
        { u"bulkDiscountBreakEvenMatrix"_qs, 16 },
        { u"chequeClearanceFloatingAgingAudit"_qs, 16 },
        { u"compositeSchemeTaxAudit"_qs, 15 },
        { u"tdsTcsSection194QAudit"_qs, 16 },
        { u"msmeDelayedPaymentInterestCalculator"_qs, 15 },
        { u"rbiBankHolidaySettlementPlanner"_qs, 15 },
        { u"customerGstInputClaimMismatchPreventer"_qs, 15 },
        { u"vendorPaymentEarlyDiscountOptimizer"_qs, 16 },
        { u"turnoverThresholdGstCompositionAlert"_qs, 15 },
        { u"b2cCashTransactionLimitSection269ST"_qs, 15 },
        { u"hsnSacCodeRateValidator"_qs, 15 },
        { u"jobWorkChallanAgingMonitor"_qs, 15 },
        { u"badDebtProvisionAgingMatrix"_qs, 15 },
    };
    const QJsonObject sets = Parser::storedVocabulary()[u"phraseSets"].toObject();
    // The names in the table are distinct, so equal sizes together with the contains() check in
    // the loop mean both sides hold the same names: an extra set fails here, a missing one fails
    // there.
    EXPECT_EQ(sets.size(), static_cast<qsizetype>(std::size(expected)));
    for (const ListCount &set : expected) {
        SCOPED_TRACE(set.name.toStdString());
        // Stops at a missing set, because reading it would give an empty array and report a wrong
        // count instead of a wrong name.
        ASSERT_TRUE(sets.contains(set.name));
        const QJsonArray phrases = sets[set.name].toArray();
        EXPECT_EQ(phrases.size(), set.count);
        expectWellFormed(set.name, phrases);
    }
}

TEST(AiVocabulary, WordListsHoldTheirWords)
{
    const QJsonObject root = Parser::storedVocabulary();
    const QJsonObject timeframes = root[u"timeframes"].toObject();
    // The rows hold the arrays themselves, not just names, because the lists sit at two depths:
    // the five time spans under "timeframes", the others at the root. A missing key reads as an
    // empty array, so it shows up as count 0, for example against 12 for "today".
    const struct
    {
        QString name;
        QJsonArray list;
        int count;
    } expected[] = {
        { u"englishMarkers"_qs, root[u"englishMarkers"].toArray(), 3 },
        { u"hindiMarkers"_qs, root[u"hindiMarkers"].toArray(), 3 },
        { u"hinglishPhrases"_qs, root[u"hinglishPhrases"].toArray(), 36 },
        { u"hinglishWords"_qs, root[u"hinglishWords"].toArray(), 227 },
        { u"today"_qs, timeframes[u"today"].toArray(), 12 },
        { u"yesterday"_qs, timeframes[u"yesterday"].toArray(), 10 },
        { u"thisWeek"_qs, timeframes[u"thisWeek"].toArray(), 12 },
        { u"thisMonth"_qs, timeframes[u"thisMonth"].toArray(), 12 },
        { u"allTime"_qs, timeframes[u"allTime"].toArray(), 3 },
        { u"nameGuardPhrases"_qs, root[u"nameGuardPhrases"].toArray(), 15 },
        { u"dueNameStopWords"_qs, root[u"dueNameStopWords"].toArray(), 20 },
        { u"statementNameStopWords"_qs, root[u"statementNameStopWords"].toArray(), 41 },
        { u"wakeWords"_qs, root[u"wakeWords"].toArray(), 7 },
    };
    for (const auto &list : expected) {
        SCOPED_TRACE(list.name.toStdString());
        EXPECT_EQ(list.list.size(), list.count);
        expectWellFormed(list.name, list.list);
    }
}

TEST(AiVocabulary, NavigationMapKeepsItsOrder)
{
    const QJsonArray navigation = Parser::storedVocabulary()[u"navigation"].toArray();
    // An ASSERT, because first() and last() below need an array that is not empty. Of the order
    // itself, the two end entries are what is checked.
    ASSERT_EQ(navigation.size(), 33);
    EXPECT_EQ(navigation.first()[u"phrase"].toString(), u"create invoice");
    EXPECT_EQ(navigation.last()[u"phrase"].toString(), u"खर्च जोड़ो");
    // The entries are objects with a phrase and a route, so the phrases are gathered into a plain
    // array that expectWellFormed can take.
    QJsonArray phrases;
    for (const QJsonValue &entry : navigation) {
        phrases.append(entry[u"phrase"]);
        // This also catches an entry with no route, since a missing value reads as an empty
        // string.
        EXPECT_TRUE(entry[u"route"].toString().startsWith(u'/'));
    }
    expectWellFormed(u"navigation"_qs, phrases);
}

TEST(AiVocabulary, EveryRuleFindsItsPhraseSet)
{
    // One pointer per rule; a null pointer stands for a rule that has no phrase set.
    const QList<const Parser::Keywords *> &sets = Parser::ruleKeywords();
    ASSERT_EQ(sets.size(), 84); // the last rule, "nothing fired", tests nothing
    int withSet = 0;
    for (const Parser::Keywords *set : sets) {
        if (!set)
            continue;
        ++withSet;
        EXPECT_FALSE(set->isEmpty());
    }
    // With the size fixed at 84, this allows exactly three null entries. A rule that lost its set
    // would lower this count while the size stayed the same.
    EXPECT_EQ(withSet, 81); // all but the navigation map and the two name rules
}

TEST(AiVocabulary, KeywordsAreNormalisedOnceLikeQuestions)
{
    const Parser::Keywords &composition = Parser::vocabulary().phraseSet(u"compositeSchemeTaxAudit"_qs);
    // Searches by the part of the phrase that normalisation leaves alone, so a wrong treatment of
    // "1.5" fails in the comparison below and not as a phrase that was not found.
    const auto decimal = std::find_if(composition.cbegin(), composition.cend(),
        [](const auto &keyword) { return keyword.text.startsWith(u"composition ceiling"); });
    ASSERT_NE(decimal, composition.cend());
    // The point in "1.5" becomes a space, as it does in a question, where "1.5 cr" turns into "1 5
    // cr". Without the same treatment on both sides the two could not match.
    EXPECT_EQ(decimal->text, u"composition ceiling 1 5 crore");
    // The number counts as two words, giving five in all. The extra parentheses keep the commas in
    // the braces from being read as separate macro arguments.
    EXPECT_EQ(decimal->words, (QStringList { u"composition"_qs, u"ceiling"_qs, u"1"_qs, u"5"_qs, u"crore"_qs }));
}
