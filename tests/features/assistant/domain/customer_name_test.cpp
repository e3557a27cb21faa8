// The two customer-name extractors: patterns, guard phrases and stop words.
#include "parser_test_access.h"

#include "support/test_support.h"

#include <gtest/gtest.h>

using namespace tarvello;
using Parser = ExecutionAiParserTestAccess;

namespace {

struct NameCase
{
    QString text;
    std::optional<QString> name;
};

} // namespace

TEST(AiCustomerName, Due)
{
    const NameCase cases[] = {
        { u"vinod ka udhar kitna hai"_qs, u"vinod"_qs },
        { u"vinod udhari"_qs, u"vinod"_qs },
        { u"how much does vinod traders owe"_qs, u"vinod traders"_qs },
        { u"dues of vinod"_qs, u"vinod"_qs },
        { u"udhar for sharma ji"_qs, u"sharma ji"_qs },
        { u"kiska udhar baki hai"_qs, std::nullopt }, // guard word "kiska"
        { u"vinod ka baki hai"_qs, std::nullopt }, // guard phrase "baki hai"
        { u"sab ka udhar"_qs, std::nullopt }, // guard word "sab"
        { u"total udhar"_qs, std::nullopt }, // stop word
        { u"kitna udhar hai vinod ka"_qs, std::nullopt }, // the name holds "kitna"
        { u"pending dues"_qs, std::nullopt },
        { u"udhar"_qs, std::nullopt },
        // The no-break space is a blank to the patterns.
        { u"vinod\u00A0ka\u00A0udhar"_qs, u"vinod"_qs },
        // A Devanagari letter is no word character, so "udhar" still ends a word before it.
        { u"vinod ka udharबाकी"_qs, u"vinod"_qs },
        // The end of the pattern is the end of the text, not a final line break.
        { u"dues of vinod\n"_qs, std::nullopt },
    };
    for (const NameCase &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(Parser::extractCustomerDue(c.text), c.name);
    }
}

TEST(AiCustomerName, Statement)
{
    const NameCase cases[] = {
        { u"vinod ka statement"_qs, u"vinod"_qs }, { u"show me vinod ka khata"_qs, u"vinod"_qs },
        { u"please vinod ki ledger dikhao"_qs, u"vinod"_qs }, { u"history for vinod"_qs, u"vinod"_qs },
        { u"statement of vinod traders"_qs, u"vinod traders"_qs }, { u"विनोद का खाता"_qs, u"विनोद"_qs },
        { u"विनोद जी की पासबुक"_qs, u"विनोद जी"_qs }, { u"customer ka ledger"_qs, std::nullopt }, // stop word
        { u"ledger"_qs, std::nullopt }, { u"mera khata"_qs, u"mera"_qs }, // "mera" is no stop word
        { u"kiska khata"_qs, std::nullopt }, // guard word
        { u"all ledger"_qs, std::nullopt }, { u"ledger ka statement"_qs, std::nullopt }, // the name holds "ledger"
        { u"aaj ka khata"_qs, std::nullopt }, { u"कुल खाता"_qs, std::nullopt },
        { u"vinod ka khatabook"_qs, std::nullopt }, // "khata" must end at a blank or the end
        { u"check   vinod ka passbook"_qs, u"vinod"_qs }, // one leading request word goes
        { u"open view vinod ka statement"_qs, u"view vinod"_qs }, // only one
    };
    for (const NameCase &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(Parser::extractCustomerStatement(c.text), c.name);
    }
}
