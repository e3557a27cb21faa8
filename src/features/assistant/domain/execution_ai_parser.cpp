/*
 * Turns one typed question into an intent, a timeframe, a language and, where a rule finds one, a
 * party name or a route. Parsing first normalises the text, then detects the language, makes a
 * second form without the wake word and reads the timeframe. It then walks the rule table from top
 * to bottom and returns at the first rule that fires, trying both forms of the text. The patterns
 * and the keyword sets of the rules are built on first use and only read afterwards. The keyword
 * list runs parallel to the rule table, so the two are read with one index.
 */
#include "features/assistant/domain/execution_ai_parser.h"

#include "features/assistant/domain/execution_ai_vocabulary.h"

#include <QtCore/QRegularExpression>
#include <QtCore/QVarLengthArray>

#include <algorithm>
#include <array>
#include <functional>

namespace tarvello {

namespace {

// Whitespace as the question patterns understand it: the ASCII blanks plus the Unicode
// space separators, line and paragraph separators and the byte-order mark.
bool isWhitespace(QChar c)
{
    switch (c.unicode()) {
    case u'\t':
    case u'\n':
    case u'\v':
    case u'\f':
    case u'\r':
    case u' ':
    case 0x00A0:
    case 0x1680:
    case 0x2028:
    case 0x2029:
    case 0x202F:
    case 0x205F:
    case 0x3000:
    case 0xFEFF:
        return true;
    default:
        // U+2000 to U+200A are the typographic spaces. The zero-width space U+200B lies just
        // outside, so it stays part of the word it stands in.
        return c.unicode() >= 0x2000 && c.unicode() <= 0x200A;
    }
}

// These characters count as a blank instead of being dropped, so "sales/profit" becomes two words
// and not "salesprofit". The same rule splits "1.5" into "1 5".
bool isPunctuationToBlank(QChar c)
{
    switch (c.unicode()) {
    case u'?':
    case u'!':
    case u'.':
    case u',':
    case u':':
    case u';':
    case u'/':
    case u'\\':
        return true;
    default:
        return false;
    }
}

// Cuts with the same whitespace set as the normaliser and the patterns, which QString::trimmed
// does not share. Text of blanks alone gives an empty string, because the first loop runs to the
// end and the second has nothing left. The result is a copy, so it may outlive the viewed text.
QString trimmedWhitespace(QStringView text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isWhitespace(text[begin]))
        ++begin;
    while (end > begin && isWhitespace(text[end - 1]))
        --end;
    return text.sliced(begin, end - begin).toString();
}

// The same whitespace set, and "any character but a line end", as pattern classes. The
// patterns use \b without Unicode properties, so only ASCII letters, digits and the
// underscore are word characters and Devanagari letters are not; \z is the end of the text
// (a plain $ would also match before a final line break).
#define AI_WS R"([\t\n\x{0B}\f\r \x{A0}\x{1680}\x{2000}-\x{200A}\x{2028}\x{2029}\x{202F}\x{205F}\x{3000}\x{FEFF}])"
#define AI_ANY R"([^\n\r\x{2028}\x{2029}])"

// Patterns are read as UTF-8 because some hold Devanagari words. optimize() compiles them here, so
// the first question that is matched does not pay for it.
QRegularExpression compiled(const char *pattern, QRegularExpression::PatternOptions options)
{
    QRegularExpression expression(QString::fromUtf8(pattern), options);
    expression.optimize();
    return expression;
}

// In both arrays the order is the priority, and capture group 1 must be the name, because
// firstName reads nothing else. The prefix pattern needs no group: only the length of its match is
// used.
struct NamePatterns
{
    std::array<QRegularExpression, 3> due;
    QRegularExpression statementPrefix;
    std::array<QRegularExpression, 2> statement;
};

const NamePatterns &namePatterns()
{
    static const NamePatterns patterns = [] {
        const auto caseless = QRegularExpression::CaseInsensitiveOption;
        NamePatterns p;
        // The lazy capture stops at the first place where the rest fits: "ramesh ka udhar" gives
        // "ramesh", with "ka" taken by the optional particle. The second form reads "how much does
        // ramesh owe", the third "dues of ramesh", where \z makes the name run to the end of the
        // text.
        p.due = {
            compiled(
                "^(" AI_ANY "*?)" AI_WS "+(?:ka|ki|ke)?" AI_WS "*(?:udhar|udhari|baki|baaki|due|dues)\\b", caseless),
            compiled("\\bhow much does" AI_WS "+(" AI_ANY "*?)" AI_WS "+owe\\b", caseless),
            compiled("\\b(?:due|dues|udhar|udhari)" AI_WS "+(?:of|for)" AI_WS "+(" AI_ANY "*?)\\z", caseless),
        };
        // This pattern is case-sensitive and relies on text that is already in lower case, as
        // parse passes it. The anchor means that at most one such opening is removed.
        p.statementPrefix = compiled(
            "^(?:mujhe|please|show me|give me|view|check|open)" AI_WS "+", QRegularExpression::NoPatternOption);
        // The first pattern ends with a blank or the end of the text and not with \b. Devanagari
        // letters are not word characters here, so \b would find no boundary between "खाता" and a
        // following space. "ramesh ka khata" gives "ramesh" by the first pattern, "ledger of
        // ramesh" by the second.
        p.statement = {
            compiled("^(" AI_ANY "*?)" AI_WS "+(?:ka|ki|ke|का|की|के)?" AI_WS
                     "*(?:statement|ledger|hisab kitab|khata|passbook|हिसाब किताब|खाता|पासबुक|स्टेटमेंट|बहीखाता)(?:" AI_WS
                     "|\\z)",
                caseless),
            compiled("(?:^|" AI_WS ")(?:statement|ledger|passbook|history)" AI_WS "+(?:of|for)" AI_WS "+(" AI_ANY
                     "*?)\\z",
                caseless),
        };
        return p;
    }();
    return patterns;
}

#undef AI_WS
#undef AI_ANY

// The first capture of the first pattern that gives an acceptable name.
template<std::size_t N>
std::optional<QString> firstName(const std::array<QRegularExpression, N> &patterns, const QString &text,
    const std::function<bool(const QString &lowered)> &refused)
{
    // A refused or empty name does not end the search, it moves on to the next pattern. Only the
    // first match of each pattern is looked at.
    for (const QRegularExpression &pattern : patterns) {
        const QRegularExpressionMatch match = pattern.match(text);
        if (!match.hasMatch())
            continue;
        const QString name = trimmedWhitespace(match.capturedView(1));
        // Lower case serves the refusal test alone; the name goes back as it was captured.
        if (!name.isEmpty() && !refused(name.toLower()))
            return name;
    }
    return std::nullopt;
}

// Each value selects one case of the switch in parse. The navigation and the two name tests use no
// phrase set; the other four read the one their rule gives.
enum class Test {
    navigation,
    wholeWord,
    fuzzy,
    statementName,
    dueName,
    greeting,
    substring,
};

// A rule whose test is wholeWord, fuzzy, greeting or substring must give a phrase set, because
// parse dereferences its keyword pointer without a check.
struct Rule
{
    Test test;
    const char16_t *phraseSet; // null when the rule tests none
    AiIntent intent;
    bool extractedTimeframe; // false: the timeframe is today
};

// The first rule that fires decides, so this order is part of the behaviour: short, early
// phrases capture questions that later, more specific phrases were written for.
constexpr Rule rules[] = {
    { Test::navigation, nullptr, AiIntent::navigateAction, false },
    { Test::fuzzy, u"appreciation", AiIntent::appreciation, false },
    { Test::wholeWord, u"whoAreYou", AiIntent::whoAreYou, false },
    { Test::fuzzy, u"remindCustomer", AiIntent::remindCustomer, true },
    { Test::fuzzy, u"cashFlowForecast", AiIntent::cashFlowForecast, true },
    { Test::wholeWord, u"overdueDues", AiIntent::overdueDues, true },
    { Test::fuzzy, u"paymentRecovery", AiIntent::paymentRecovery, true },
    { Test::fuzzy, u"smartReorder", AiIntent::smartReorder, true },
    { Test::fuzzy, u"vendorNegotiation", AiIntent::vendorNegotiation, true },
    { Test::fuzzy, u"gstInquiry", AiIntent::gstInquiry, true },
    { Test::fuzzy, u"paymentModes", AiIntent::paymentModes, true },
    { Test::fuzzy, u"categoryBreakdown", AiIntent::categoryBreakdown, true },
    { Test::fuzzy, u"discountReport", AiIntent::discountReport, true },
    { Test::fuzzy, u"prakoriaNiti", AiIntent::prakoriaNiti, false },
    { Test::fuzzy, u"dayEndSummary", AiIntent::dayEndSummary, true },
    { Test::fuzzy, u"deadStock", AiIntent::deadStock, true },
    { Test::fuzzy, u"topCustomers", AiIntent::topCustomers, true },
    { Test::fuzzy, u"supplierDues", AiIntent::supplierDues, true },
    { Test::fuzzy, u"salesComparison", AiIntent::salesComparison, true },
    { Test::fuzzy, u"highMargin", AiIntent::highMargin, true },
    { Test::fuzzy, u"inactiveCustomers", AiIntent::inactiveCustomers, true },
    { Test::statementName, nullptr, AiIntent::customerStatement, true },
    { Test::fuzzy, u"averageOrderValue", AiIntent::averageOrderValue, true },
    { Test::fuzzy, u"overdueDues", AiIntent::overdueDues, true },
    { Test::fuzzy, u"peakHours", AiIntent::peakHours, true },
    { Test::fuzzy, u"customerRetention", AiIntent::customerRetention, true },
    { Test::fuzzy, u"festivalForecast", AiIntent::festivalForecast, true },
    { Test::fuzzy, u"gstAudit", AiIntent::gstAudit, true },
    { Test::fuzzy, u"deadStockCombo", AiIntent::deadStockCombo, true },
    { Test::fuzzy, u"recoveryScript", AiIntent::recoveryScript, true },
    { Test::fuzzy, u"dailyPulse", AiIntent::dailyPulse, true },
    { Test::fuzzy, u"marginOptimizer", AiIntent::marginOptimizer, true },
    { Test::fuzzy, u"creditRiskScore", AiIntent::creditRiskScore, true },
    { Test::fuzzy, u"supplierDiscountPlanner", AiIntent::supplierDiscountPlanner, true },
    { Test::fuzzy, u"itcMaximizer", AiIntent::itcMaximizer, true },
    { Test::fuzzy, u"restockUrgency", AiIntent::restockUrgency, true },
    { Test::fuzzy, u"cashDrawerAudit", AiIntent::cashDrawerAudit, true },
    { Test::fuzzy, u"volumeTrapDetector", AiIntent::volumeTrapDetector, true },
    { Test::fuzzy, u"workingCapitalCycle", AiIntent::workingCapitalCycle, true },
    { Test::fuzzy, u"supplierPriceVariance", AiIntent::supplierPriceVariance, true },
    { Test::fuzzy, u"deadStockMarkdownPlanner", AiIntent::deadStockMarkdownPlanner, true },
    { Test::fuzzy, u"shrinkageLossDetector", AiIntent::shrinkageLossDetector, true },
    { Test::fuzzy, u"hsnGstRateFinder", AiIntent::hsnGstRateFinder, true },
    { Test::fuzzy, u"eWayBillEligibility", AiIntent::eWayBillEligibility, true },
    { Test::fuzzy, u"bankReconciliationHelper", AiIntent::bankReconciliationHelper, true },
    { Test::fuzzy, u"customerLifetimeValue", AiIntent::customerLifetimeValue, true },
    { Test::fuzzy, u"turnoverTaxThresholdTracker", AiIntent::turnoverTaxThresholdTracker, true },
    { Test::fuzzy, u"stockExpiryLiquidation", AiIntent::stockExpiryLiquidation, true },
    { Test::fuzzy, u"dailyProfitLeakDetector", AiIntent::dailyProfitLeakDetector, true },
    { Test::fuzzy, u"creditLimitRecommendation", AiIntent::creditLimitRecommendation, true },
    { Test::fuzzy, u"festiveStockPreorder", AiIntent::festiveStockPreorder, true },
    { Test::fuzzy, u"fastMovingHighMarginStars", AiIntent::fastMovingHighMarginStars, true },
    { Test::fuzzy, u"upiMdrZeroCostAudit", AiIntent::upiMdrZeroCostAudit, true },
    { Test::fuzzy, u"monthlyOverheadRatio", AiIntent::monthlyOverheadRatio, true },
    { Test::fuzzy, u"deadInventoryClearanceFlashSale", AiIntent::deadInventoryClearanceFlashSale, true },
    { Test::fuzzy, u"supplierCreditPeriodExtensionNegotiator", AiIntent::supplierCreditPeriodExtensionNegotiator,
        true },
    { Test::fuzzy, u"eWayBillDistanceComplianceCheck", AiIntent::eWayBillDistanceComplianceCheck, true },
    { Test::fuzzy, u"dailyCashRegisterTallyAudit", AiIntent::dailyCashRegisterTallyAudit, true },
    { Test::fuzzy, u"b2bCustomerGstValidationCheck", AiIntent::b2bCustomerGstValidationCheck, true },
    { Test::fuzzy, u"bulkDiscountBreakEvenMatrix", AiIntent::bulkDiscountBreakEvenMatrix, true },
    { Test::fuzzy, u"chequeClearanceFloatingAgingAudit", AiIntent::chequeClearanceFloatingAgingAudit, true },
    { Test::fuzzy, u"compositeSchemeTaxAudit", AiIntent::compositeSchemeTaxAudit, true },
    { Test::fuzzy, u"tdsTcsSection194QAudit", AiIntent::tdsTcsSection194QAudit, true },
    { Test::fuzzy, u"msmeDelayedPaymentInterestCalculator", AiIntent::msmeDelayedPaymentInterestCalculator, true },
    { Test::fuzzy, u"rbiBankHolidaySettlementPlanner", AiIntent::rbiBankHolidaySettlementPlanner, true },
    { Test::fuzzy, u"customerGstInputClaimMismatchPreventer", AiIntent::customerGstInputClaimMismatchPreventer, true },
    { Test::fuzzy, u"vendorPaymentEarlyDiscountOptimizer", AiIntent::vendorPaymentEarlyDiscountOptimizer, true },
    { Test::fuzzy, u"turnoverThresholdGstCompositionAlert", AiIntent::turnoverThresholdGstCompositionAlert, true },
    { Test::fuzzy, u"b2cCashTransactionLimitSection269ST", AiIntent::b2cCashTransactionLimitSection269ST, true },
    { Test::fuzzy, u"hsnSacCodeRateValidator", AiIntent::hsnSacCodeRateValidator, true },
    { Test::fuzzy, u"jobWorkChallanAgingMonitor", AiIntent::jobWorkChallanAgingMonitor, true },
    { Test::fuzzy, u"badDebtProvisionAgingMatrix", AiIntent::badDebtProvisionAgingMatrix, true },
    { Test::dueName, nullptr, AiIntent::customerSpecific, true },
    { Test::fuzzy, u"businessHealth", AiIntent::businessHealth, true },
    { Test::fuzzy, u"lowStock", AiIntent::lowStock, true },
    { Test::fuzzy, u"pendingDues", AiIntent::pendingDues, true },
    { Test::fuzzy, u"topSelling", AiIntent::topSelling, true },
    { Test::fuzzy, u"profit", AiIntent::profit, true },
    { Test::fuzzy, u"expenses", AiIntent::expenses, true },
    { Test::fuzzy, u"sales", AiIntent::sales, true },
    { Test::greeting, u"greeting", AiIntent::greeting, false },
    { Test::fuzzy, u"stockWords", AiIntent::lowStock, true },
    { Test::wholeWord, u"smallTalk", AiIntent::smallTalk, false },
    { Test::substring, u"help", AiIntent::help, false },
};

} // namespace

ExecutionAiParser::Question::Question(const QString &normalized)
    : text(normalized)
    , folded(normalized.toCaseFolded())
{
    // The words are views into this object's own text, so they stay valid only while the question
    // lives and its text is unchanged. That is why the type cannot be copied.
    for (QStringView word : QStringView(text).tokenize(u' ', Qt::SkipEmptyParts))
        words.append(word);
}

// Looks up each rule's phrase set by name once, so that parse does no lookups. Rules without a set
// still add a null entry; skipping them would shift every later rule onto the wrong keywords. The
// pointers lead into the vocabulary, so its sets must stay where they are.
const QList<const ExecutionAiParser::Keywords *> &ExecutionAiParser::_ruleKeywords()
{
    static const QList<const Keywords *> sets = [] {
        QList<const Keywords *> list;
        for (const Rule &rule : rules)
            list.append(rule.phraseSet ? &_vocabulary().phraseSet(QString::fromUtf16(rule.phraseSet)) : nullptr);
        return list;
    }();
    return sets;
}

QString ExecutionAiParser::_normalize(const QString &question)
{
    // Lower-case; the listed punctuation becomes a blank; every run of blanks becomes one
    // space; none at either end. Hyphens, apostrophes, digits and the Devanagari full stop stay.
    const QString lowered = question.toLower();
    QString normalized;
    normalized.reserve(lowered.size());
    // A blank is only remembered, and written when a kept character follows. For " Sales?  today!
    // " the leading blank is dropped because nothing has been written yet, "?" and the two blanks
    // give one space, and the final "!" and blank are never written: "sales today".
    bool pendingSpace = false;
    for (QChar c : lowered) {
        if (isWhitespace(c) || isPunctuationToBlank(c)) {
            pendingSpace = true;
            continue;
        }
        if (pendingSpace && !normalized.isEmpty())
            normalized.append(u' ');
        pendingSpace = false;
        normalized.append(c);
    }
    return normalized;
}

// The order of the tests decides mixed questions: English markers win over everything, then Hindi
// markers, then Devanagari script, then the Hinglish phrases and words. Markers and phrases are
// found anywhere in the text, even inside a longer word. A question that shows none of these signs
// counts as English.
AiLanguage ExecutionAiParser::_detectLanguage(const QString &normalized, const QString &asTyped)
{
    const Vocabulary &vocabulary = _vocabulary();
    const auto containsAny = [&](const QStringList &markers) {
        return std::any_of(
            markers.cbegin(), markers.cend(), [&](const QString &marker) { return normalized.contains(marker); });
    };
    if (containsAny(vocabulary.englishMarkers))
        return AiLanguage::english;
    if (containsAny(vocabulary.hindiMarkers))
        return AiLanguage::hindi;
    // One character of the Devanagari block is enough, so a Hindi question with English words in
    // it is still Hindi unless an English marker was found first.
    const bool devanagari = std::any_of(
        asTyped.cbegin(), asTyped.cend(), [](QChar c) { return c.unicode() >= 0x0900 && c.unicode() <= 0x097F; });
    if (devanagari)
        return AiLanguage::hindi;
    if (containsAny(vocabulary.hinglishPhrases))
        return AiLanguage::hinglish;
    // Unlike the phrases above, these are compared as whole words, and single letters are passed
    // over.
    for (QStringView word : QStringView(normalized).tokenize(u' ')) {
        if (word.size() >= 2 && vocabulary.hinglishWords.contains(word.toString().toLower()))
            return AiLanguage::hinglish;
    }
    return AiLanguage::english;
}

// For callers that hold only a text. It folds and splits that text on each call, so parse prepares
// its questions once and uses the other overload for its many rules.
bool ExecutionAiParser::_matchesAny(const QString &text, const Keywords &keywords)
{
    return _matchesAny(Question(text), keywords);
}

bool ExecutionAiParser::_matchesAny(const Question &question, const Keywords &keywords)
{
    // A keyword matches where it stands as a run of whole words: at the start or after a
    // blank, and at the end or before a blank. Both sides are case-folded, so case is ignored.
    const QStringView text(question.folded);
    for (const Keyword &keyword : keywords) {
        const qsizetype length = keyword.folded.size();
        // The search goes on one character after a failed hit. With the keyword "due" and the text
        // "dues due", the hit at 0 fails because "s" follows, and the hit at 5 ends the text and
        // matches.
        for (qsizetype at = text.indexOf(keyword.folded); at >= 0; at = text.indexOf(keyword.folded, at + 1)) {
            const bool startsWord = at == 0 || isWhitespace(text[at - 1]);
            const bool endsWord = at + length == text.size() || isWhitespace(text[at + length]);
            if (startsWord && endsWord)
                return true;
            // Only an empty keyword can be found at the very end of the text; this stops the next
            // search from starting beyond it.
            if (at + 1 > text.size())
                break;
        }
    }
    return false;
}

bool ExecutionAiParser::_matchesAnyFuzzy(const QString &text, const Keywords &keywords)
{
    return _matchesAnyFuzzy(Question(text), keywords);
}

// Accepts a keyword that is present exactly, or whose words each differ from the question's words
// by at most one inserted, removed or replaced character.
bool ExecutionAiParser::_matchesAnyFuzzy(const Question &question, const Keywords &keywords)
{
    // The exact test must come first: it is the only way for the short one-word keywords, which
    // the loop below skips, to match.
    if (_matchesAny(question, keywords))
        return true;
    const QList<QStringView> &words = question.words;
    if (words.isEmpty())
        return false;
    for (const Keyword &keyword : keywords) {
        const QStringList &parts = keyword.words;
        // A keyword without words would count as a run of length zero and match every question.
        if (parts.isEmpty())
            continue;
        if (parts.size() == 1) {
            // One-word keywords below three characters ("ok") are only ever matched whole.
            const QString &part = parts.front();
            // One edit is half of a two-letter word: "ok" would otherwise accept "on" or "of".
            if (part.size() < 3)
                continue;
            for (QStringView word : words) {
                // The two words differ by one letter, so without this exception any question with
                // "most" in it would count as holding "mast".
                if (part == u"mast" && word == u"most")
                    continue;
                if (_withinOneEdit(word, part))
                    return true;
            }
            continue;
        }
        // Several words: some run of as many consecutive question words matches word by word.
        const qsizetype m = parts.size();
        // Each word has its own allowance of one edit, and the length limit for one-word keywords
        // does not apply here. A keyword "low stock" matches "show lo stok items" at start 1: "lo"
        // and "stok" each lack one letter. When the keyword has more words than the question, the
        // loop does not run.
        for (qsizetype start = 0; start + m <= words.size(); ++start) {
            qsizetype j = 0;
            while (j < m && _withinOneEdit(words[start + j], parts[j]))
                ++j;
            if (j == m)
                return true;
        }
    }
    return false;
}

// The full edit distance, computed row by row with only two rows kept.
int ExecutionAiParser::_levenshtein(QStringView a, QStringView b)
{
    if (a == b)
        return 0;
    if (a.isEmpty())
        return static_cast<int>(b.size());
    if (b.isEmpty())
        return static_cast<int>(a.size());
    // previous[j] is the cost of turning the first i - 1 characters of a into the first j of b. Up
    // to 63 characters of b fit into the inline storage, so ordinary words need no heap memory.
    QVarLengthArray<int, 64> previous(b.size() + 1);
    QVarLengthArray<int, 64> current(b.size() + 1);
    // Row zero: making j characters out of nothing takes j insertions.
    for (qsizetype j = 0; j <= b.size(); ++j)
        previous[j] = static_cast<int>(j);
    for (qsizetype i = 1; i <= a.size(); ++i) {
        current[0] = static_cast<int>(i);
        for (qsizetype j = 1; j <= b.size(); ++j) {
            const int substitution = previous[j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1);
            // The three candidates are an insertion, a removal and a replacement, the last being
            // free when the characters are equal.
            current[j] = std::min({ current[j - 1] + 1, previous[j] + 1, substitution });
        }
        // After the swap the finished row is in previous, which is why the result is read from
        // there and not from current.
        std::swap(previous, current);
    }
    return previous[b.size()];
}

bool ExecutionAiParser::_withinOneEdit(QStringView a, QStringView b)
{
    // With the longer text always in a, a missing and an extra character become the same case.
    if (a.size() < b.size())
        std::swap(a, b);
    const qsizetype longer = a.size();
    const qsizetype shorter = b.size();
    if (longer - shorter > 1)
        return false;
    // Skips the common start, so the single permitted edit has to be at index i and the remainders
    // must be equal.
    qsizetype i = 0;
    while (i < shorter && a[i] == b[i])
        ++i;
    if (i == shorter)
        return true; // equal, or the longer one has one character more at the end
    // "most" and "mast" part at index 1 and both go on with "st", so they match. Two swapped
    // neighbours, as in "stokc" for "stock", are two replacements and fail.
    if (longer == shorter)
        return a.sliced(i + 1) == b.sliced(i + 1); // one substitution
    // For "stock" and "stok" the common start is "sto", so i is 3. Dropping the "c" leaves "k" on
    // both sides.
    return a.sliced(i + 1) == b.sliced(i); // one insertion
}

// The first period found wins, so a question that names both today and this month is about today.
// A question that names no period is about today as well. The four period lists match whole words
// without tolerance for typing errors.
AiTimeframe ExecutionAiParser::_extractTimeframe(const QString &normalized)
{
    const Vocabulary &vocabulary = _vocabulary();
    const Question question(normalized);
    if (_matchesAny(question, vocabulary.today))
        return AiTimeframe::today;
    if (_matchesAny(question, vocabulary.yesterday))
        return AiTimeframe::yesterday;
    if (_matchesAny(question, vocabulary.thisWeek))
        return AiTimeframe::thisWeek;
    if (_matchesAny(question, vocabulary.thisMonth))
        return AiTimeframe::thisMonth;
    // These markers are plain substrings, so they also count inside a longer word.
    const bool allTime = std::any_of(vocabulary.allTimeMarkers.cbegin(), vocabulary.allTimeMarkers.cend(),
        [&](const QString &marker) { return normalized.contains(marker); });
    return allTime ? AiTimeframe::allTime : AiTimeframe::today;
}

std::optional<QString> ExecutionAiParser::_extractCustomerDue(const QString &text)
{
    const Vocabulary &vocabulary = _vocabulary();
    // Questions about who owes, or about everybody, name no single party.
    if (_matchesAny(text, vocabulary.nameGuardPhrases))
        return std::nullopt;
    // Stop words must equal the whole captured name, while "baki" and "kitna" rule it out wherever
    // they stand in it. "kitna udhar" captures "kitna", which is a question word and no party, and
    // so gives no name.
    return firstName(namePatterns().due, text, [&](const QString &lowered) {
        return vocabulary.dueNameStopWords.contains(lowered) || lowered.contains(u"baki") || lowered.contains(u"kitna");
    });
}

std::optional<QString> ExecutionAiParser::_extractCustomerStatement(const QString &text)
{
    const Vocabulary &vocabulary = _vocabulary();
    if (_matchesAny(text, vocabulary.nameGuardPhrases))
        return std::nullopt;
    QString request = trimmedWhitespace(text);
    // The opening has to go before the name is read, because the first statement pattern captures
    // from the start of the text. "show me ramesh ka khata" loses its first 8 characters and gives
    // "ramesh" instead of "show me ramesh".
    const QRegularExpressionMatch prefix = namePatterns().statementPrefix.match(request);
    if (prefix.hasMatch())
        request.remove(0, prefix.capturedLength());
    // Refusing names that contain "statement" or "ledger" keeps a request such as "ledger
    // statement" from being taken for a party called "ledger".
    return firstName(namePatterns().statement, request, [&](const QString &lowered) {
        return vocabulary.statementNameStopWords.contains(lowered) || lowered.contains(u"statement")
            || lowered.contains(u"ledger");
    });
}

QString ExecutionAiParser::_withoutWakeWord(const QString &normalized)
{
    // At most one wake word goes, and only at the start or at the end.
    for (const QString &wake : _vocabulary().wakeWords) {
        // A question that is nothing but a wake word stays whole, so the later tests do not get an
        // empty text.
        if (normalized == wake)
            return normalized;
        // The length left once the wake word and one space are gone, which is also the index of
        // that space when the wake word stands last. For "sales abc" with the wake word "abc" it
        // is 9 - 3 - 1 = 5. A value of zero or more also proves that the index wake.size() used
        // below is inside the text.
        const qsizetype rest = normalized.size() - wake.size() - 1;
        if (rest < 0)
            continue;
        // The space must be there, or a longer word that merely begins with the wake word would be
        // cut.
        if (normalized.startsWith(wake) && normalized[wake.size()] == u' ')
            return trimmedWhitespace(QStringView(normalized).sliced(wake.size() + 1));
        if (normalized.endsWith(wake) && normalized[rest] == u' ')
            return trimmedWhitespace(QStringView(normalized).first(rest));
    }
    return normalized;
}

// Greetings are compared without tolerance for typing errors. The form without the wake word is
// only tested for equality; the searches inside the text use the whole question.
bool ExecutionAiParser::_isGreeting(const QString &whole, const QString &withoutWakeWord, const Keywords &greetings)
{
    // A one-word greeting fires only as a whole word; one of several words anywhere.
    for (const Keyword &greeting : greetings) {
        const QString &g = greeting.text;
        if (whole == g || withoutWakeWord == g)
            return true;
        // The added spaces are what makes this a whole-word test: at the start, at the end and in
        // the middle.
        if (whole.startsWith(g + u' ') || whole.endsWith(u' ' + g) || whole.contains(u' ' + g + u' '))
            return true;
        if (g.contains(u' ') && whole.contains(g))
            return true;
    }
    return false;
}

ParsedAiIntent ExecutionAiParser::parse(const QString &question)
{
    const QString whole = _normalize(question);
    // Blanks and listed punctuation alone, such as "?!", normalise to nothing and end here, before
    // any rule is tried.
    if (whole.isEmpty())
        return ParsedAiIntent::emptyQuestion();

    // The detector gets the typed text as well, since it looks for Devanagari characters there and
    // for words in the normalised form.
    const AiLanguage language = _detectLanguage(whole, question);
    const QString core = _withoutWakeWord(whole);
    const Question wholeQuestion(whole);
    // Without a wake word both forms are the same text, and every test on it the same.
    std::optional<Question> coreQuestion;
    if (core != whole)
        coreQuestion.emplace(core);
    // Read once for all rules and from the whole question. Rules marked false in the table ignore
    // it and report today.
    const AiTimeframe extracted = _extractTimeframe(whole);

    const QList<const Keywords *> &ruleKeywords = _ruleKeywords();
    for (std::size_t index = 0; index < std::size(rules); ++index) {
        const Rule &rule = rules[index];
        const Keywords *keywords = ruleKeywords[static_cast<qsizetype>(index)];
        std::optional<QString> name;
        std::optional<QString> route;
        bool fired = false;
        switch (rule.test) {
        case Test::navigation:
            // The phrases are plain substrings, and the first destination in vocabulary order
            // wins. This rule stands first in the table, so a navigation phrase beats every other
            // reading of the question.
            for (const Vocabulary::Destination &destination : _vocabulary().navigation) {
                if (whole.contains(destination.phrase) || core.contains(destination.phrase)) {
                    route = destination.route;
                    break;
                }
            }
            fired = route.has_value();
            break;
        case Test::wholeWord:
            // The second form is tested only if a wake word was removed; otherwise coreQuestion is
            // empty and the test would repeat itself.
            fired = _matchesAny(wholeQuestion, *keywords) || (coreQuestion && _matchesAny(*coreQuestion, *keywords));
            break;
        case Test::fuzzy:
            fired = _matchesAnyFuzzy(wholeQuestion, *keywords)
                || (coreQuestion && _matchesAnyFuzzy(*coreQuestion, *keywords));
            break;
        case Test::statementName:
            // The form without the wake word goes first, so that the wake word does not end up in
            // the captured name. The whole question is tried only when it differs and the first
            // form gave no name.
            name = _extractCustomerStatement(core);
            if (!name && coreQuestion)
                name = _extractCustomerStatement(whole);
            fired = name.has_value();
            break;
        // The rule stands ahead of the general pendingDues phrases, so a question that names a
        // party is answered for that party.
        case Test::dueName:
            name = _extractCustomerDue(core);
            if (!name && coreQuestion)
                name = _extractCustomerDue(whole);
            fired = name.has_value();
            break;
        case Test::greeting:
            fired = _isGreeting(whole, core, *keywords);
            break;
        case Test::substring:
            // This finds keywords inside longer words too. As the last rule of the table it can
            // take only questions that every other rule has let pass.
            fired = std::any_of(keywords->cbegin(), keywords->cend(),
                [&](const Keyword &keyword) { return whole.contains(keyword.text) || core.contains(keyword.text); });
            break;
        }
        // Name and route are filled only by the rules that look for them and are absent for the
        // others.
        if (fired)
            return { rule.intent, rule.extractedTimeframe ? extracted : AiTimeframe::today, language, name, route };
    }
    // Even an unrecognised question keeps its detected language.
    return { AiIntent::unknown, AiTimeframe::today, language, std::nullopt, std::nullopt };
}

} // namespace tarvello
