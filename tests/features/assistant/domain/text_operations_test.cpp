// Normalisation, language detection, whole-word and fuzzy matching, edit distance, timeframe.
#include "parser_test_access.h"

#include "support/test_support.h"

#include <gtest/gtest.h>

using namespace tarvello;
using Parser = ExecutionAiParserTestAccess;

TEST(AiQuestionText, Normalize)
{
    const struct
    {
        QString question;
        QString normalized;
    } cases[] = {
        { u"  Aaj ki SALE??  "_qs, u"aaj ki sale"_qs },
        { u"GST/tax: kitna?"_qs, u"gst tax kitna"_qs },
        { u"e-way bill 1.5 cr"_qs, u"e-way bill 1 5 cr"_qs },
        { u"aaj\u00A0ki\u00A0sale"_qs, u"aaj ki sale"_qs },
        { u"\tkal\r\n\u2003ka\u3000\uFEFFprofit\u2028"_qs, u"kal ka profit"_qs },
        { u"a!b,c;d\\e"_qs, u"a b c d e"_qs },
        { u"don't  STOP-loss 12%"_qs, u"don't stop-loss 12%"_qs },
        { u"आज की बिक्री।"_qs, u"आज की बिक्री।"_qs },
        { u"?!. ,"_qs, QString() },
        { QString(), QString() },
        // U+0085 is no blank to the question patterns, so it stays.
        { u"a\u0085b"_qs, u"a\u0085b"_qs },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.question.toStdString());
        EXPECT_EQ(Parser::normalize(c.question), c.normalized);
    }
}

TEST(AiQuestionText, DetectLanguage)
{
    const struct
    {
        QString question;
        AiLanguage language;
    } cases[] = {
        { u"show sales"_qs, AiLanguage::english },
        { u"aaj ki sale"_qs, AiLanguage::hinglish },
        { u"what is the profit"_qs, AiLanguage::hinglish }, // "the" is in the Hinglish word list
        { u"profit batao in english"_qs, AiLanguage::english },
        { u"sales english me"_qs, AiLanguage::english },
        { u"sales in hindi"_qs, AiLanguage::hindi },
        { u"aaj ka munafa in hindi"_qs, AiLanguage::hindi }, // the markers come before the Hinglish phrases
        { u"in hindi in english"_qs, AiLanguage::english }, // English is asked first
        { u"आज की बिक्री"_qs, AiLanguage::hindi },
        { u"आज की बिक्री in english"_qs, AiLanguage::english },
        { u"sale ।"_qs, AiLanguage::hindi }, // the Devanagari full stop is a Devanagari character
        { u"average billing"_qs, AiLanguage::hinglish }, // phrases are plain substrings
        { u"kaiser"_qs, AiLanguage::english }, // words are whole words
        { u"x k"_qs, AiLanguage::english },
        { u"Dukan"_qs, AiLanguage::hinglish },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.question.toStdString());
        EXPECT_EQ(Parser::detectLanguage(Parser::normalize(c.question), c.question), c.language);
    }
}

TEST(AiQuestionText, MatchesAnyWholeWords)
{
    const struct
    {
        QString text;
        QStringList keywords;
        bool matches;
    } cases[] = {
        { u"taxes"_qs, { u"tax"_qs }, false },
        { u"tax kitna"_qs, { u"tax"_qs }, true },
        { u"kitna tax"_qs, { u"tax"_qs }, true },
        { u"aaj  ka"_qs, { u"aaj ka"_qs }, false }, // not yet normalised: two blanks
        { u"aaj ka sale"_qs, { u"aaj ka"_qs }, true },
        { u"vinodka udhar"_qs, { u"ka"_qs }, false },
        { u"AAJ Ka"_qs, { u"aaj ka"_qs }, true }, // case is ignored
        { u"aaj\u00A0ki"_qs, { u"aaj"_qs }, true }, // a no-break space ends a word
        { u"composition ceiling 1 5 crore"_qs, { u"ceiling 1.5 crore"_qs }, true }, // the keyword is normalised too
        { u"c++ (x) [y]"_qs, { u"c++ (x)"_qs }, true }, // no pattern syntax in keywords
        { u"cxx x"_qs, { u"c.x"_qs }, false },
        { u"aaj का हिसाब"_qs, { u"का"_qs }, true },
        { u"nothing here"_qs, { u"tax"_qs, u"here"_qs }, true },
        { u"nothing"_qs, {}, false },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(Parser::matchesAny(c.text, c.keywords), c.matches);
    }
}

TEST(AiQuestionText, MatchesAnyFuzzy)
{
    const struct
    {
        QString text;
        QStringList keywords;
        bool matches;
    } cases[] = {
        { u"last month"_qs, { u"mast"_qs }, true },
        { u"most sold"_qs, { u"mast"_qs }, false }, // the one excluded pair
        { u"most sold"_qs, { u"mist"_qs }, true },
        { u"get report"_qs, { u"gst"_qs }, true },
        { u"it report"_qs, { u"itc"_qs }, true }, // lengths 2 and 3, one edit
        { u"ok"_qs, { u"ok"_qs }, true }, // whole word
        { u"oh"_qs, { u"ok"_qs }, false }, // two-letter keywords are never fuzzy
        { u"okay"_qs, { u"ok"_qs }, false },
        { u"kal ki sale"_qs, { u"kal ka sale"_qs }, true }, // short words inside a phrase are fuzzy
        { u"aaj ke hisab kitab"_qs, { u"aaj ka hisab"_qs }, true },
        { u"kal x ka"_qs, { u"kal ka"_qs }, false }, // the words must be consecutive
        { u"kal"_qs, { u"kal ka"_qs }, false }, // fewer question words than keyword words
        { u"kitnaaa"_qs, { u"kitna"_qs }, false }, // lengths two apart
        { u"bikree"_qs, { u"bikri"_qs }, false }, // two edits
        { u"khata"_qs, { u"khatam"_qs }, true },
        { u"thx"_qs, { u"tax"_qs }, true },
        { QString(), { u"gst"_qs }, false },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text.toStdString() + " / " + c.keywords.join(u'|').toStdString());
        EXPECT_EQ(Parser::matchesAnyFuzzy(c.text, c.keywords), c.matches);
    }
}

TEST(AiQuestionText, Levenshtein)
{
    const struct
    {
        QString a;
        QString b;
        int distance;
    } cases[] = {
        { u"kitne"_qs, u"kitni"_qs, 1 }, { u"bikri"_qs, u"bikree"_qs, 2 }, { u"mast"_qs, u"most"_qs, 1 },
        { QString(), u"abc"_qs, 3 }, { u"abc"_qs, QString(), 3 }, { u"same"_qs, u"same"_qs, 0 },
        { u"A"_qs, u"a"_qs, 1 }, // characters are compared exactly
        { u"kitten"_qs, u"sitting"_qs, 3 }, { u"खाता"_qs, u"खता"_qs, 1 }, // a vowel sign is a character of its own
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.a.toStdString() + " / " + c.b.toStdString());
        EXPECT_EQ(Parser::levenshtein(c.a, c.b), c.distance);
    }
}

// The fuzzy test's one-pass check must agree with the edit distance on every pair.
TEST(AiQuestionText, WithinOneEditAgreesWithLevenshtein)
{
    QStringList texts { QString() };
    for (int length = 1; length <= 4; ++length) {
        const QStringList shorter = texts;
        for (const QString &text : shorter) {
            if (text.size() != length - 1)
                continue;
            for (QChar c : QStringView(u"abc"))
                texts.append(text + c);
        }
    }
    ASSERT_EQ(texts.size(), 1 + 3 + 9 + 27 + 81);
    for (const QString &a : texts) {
        for (const QString &b : texts)
            ASSERT_EQ(Parser::withinOneEdit(a, b), Parser::levenshtein(a, b) <= 1)
                << a.toStdString() << " / " << b.toStdString();
    }
}

TEST(AiQuestionText, ExtractTimeframe)
{
    const struct
    {
        QString question;
        AiTimeframe timeframe;
    } cases[] = {
        { u"pichle mahine ki sale"_qs, AiTimeframe::thisMonth }, // no last month: read as this month
        { u"kal ka hisab"_qs, AiTimeframe::yesterday },
        { u"aaj aur kal"_qs, AiTimeframe::today },
        { u"all time sales"_qs, AiTimeframe::allTime },
        { u"ab tak ka profit"_qs, AiTimeframe::allTime },
        { u"hamesha ki bikri"_qs, AiTimeframe::allTime },
        { u"weekly report"_qs, AiTimeframe::thisWeek },
        { u"sales"_qs, AiTimeframe::today },
        { u"sales this month"_qs, AiTimeframe::thisMonth },
        { u"kalpana ki sale"_qs, AiTimeframe::today }, // "kal" only as a whole word
        { u"इस महीने की बिक्री"_qs, AiTimeframe::thisMonth },
        { u"बीता कल"_qs, AiTimeframe::yesterday },
        { u"week se month tak"_qs, AiTimeframe::thisWeek },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.question.toStdString());
        EXPECT_EQ(Parser::extractTimeframe(Parser::normalize(c.question)), c.timeframe);
    }
}
