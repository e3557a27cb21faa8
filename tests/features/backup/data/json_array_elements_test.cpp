// Finding the elements of a backup entry's array without decoding them.
#include "features/backup/data/backup_restore_errors.h"
#include "features/backup/data/json_array_elements.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tarvello::backup {
namespace {

// Runs JsonArrayElements over short texts and compares the raw text of each element, or the error
// it raises, with a table. Both suites go through one helper that calls next until it gives
// nothing, so errors that lie behind good elements, or after the closing bracket, are reached as
// well. Elements come back exactly as written, with their quotes, escapes and inner spaces.
std::vector<std::string> elementsOf(const char *text)
{
    JsonArrayElements elements(QByteArrayView(text), QStringLiteral("test.json"));
    std::vector<std::string> found;
    while (const auto element = elements.next())
        found.push_back(element->toByteArray().toStdString());
    // The reader's own count has to agree with the number of elements it handed out, including
    // zero for an empty array.
    EXPECT_EQ(elements.count(), qint64(found.size()));
    return found;
}

struct SplitCase
{
    const char *name;
    const char *text;
    std::vector<std::string> elements;
};

class ElementSplitTest : public ::testing::TestWithParam<SplitCase>
{
};

TEST_P(ElementSplitTest, FindsEachElementWhole)
{
    EXPECT_EQ(elementsOf(GetParam().text), GetParam().elements);
}

// In the odd run, three backslashes stand before the quote: two form a pair and the third escapes
// the quote, so the bracket after it is still text and the string ends at the next quote.
INSTANTIATE_TEST_SUITE_P(Cases, ElementSplitTest,
    ::testing::Values(SplitCase { "Empty", " [ ] ", {} },
        SplitCase { "Scalars", "[1, \"a\",true ,null]", { "1", "\"a\"", "true", "null" } },
        SplitCase { "Nested", "[{\"a\": [1, {\"b\": 2}]}, [[]]]", { "{\"a\": [1, {\"b\": 2}]}", "[[]]" } },
        SplitCase { "BracketsAndCommasInStrings", R"([{"a": "}], [{"}, "x,y"])", { R"({"a": "}], [{"})", R"("x,y")" } },
        SplitCase {
            "EscapedQuote", R"([{"a": "say \"hi\", then go"}, 2])", { R"({"a": "say \"hi\", then go"})", "2" } },
        // Two backslashes are one escaped backslash: the quote after them ends the string.
        SplitCase { "EvenBackslashRunEndsTheString", R"(["a\\", "b"])", { R"("a\\")", R"("b")" } },
        SplitCase { "OddBackslashRunEscapesTheQuote", R"(["a\\\"]", "b"])", { R"("a\\\"]")", R"("b")" } },
        SplitCase { "ByteOrderMark", "\xEF\xBB\xBF[7]", { "7" } },
        SplitCase { "NonAsciiText", "[\"\xE0\xA4\xB0\xE0\xA4\xBE\xE0\xA4\xAE\"]",
            { "\"\xE0\xA4\xB0\xE0\xA4\xBE\xE0\xA4\xAE\"" } }),
    tarvello::test::CaseNamed());

struct BrokenCase
{
    const char *name;
    const char *text;
    const char *message;
};

class BrokenArrayTest : public ::testing::TestWithParam<BrokenCase>
{
};

TEST_P(BrokenArrayTest, FailsNamingTheEntry)
{
    try {
        elementsOf(GetParam().text);
        // Reached only when the whole array was walked without an error. An exception of another
        // type is not caught below and fails the test through gtest.
        ADD_FAILURE() << "no error for " << GetParam().text;
    } catch (const BackupFormatError &error) {
        const QString message = QString::fromUtf8(error.what());
        // The space after the name makes sure the entry is named in full, and not as the start of
        // a longer name.
        EXPECT_TRUE(message.startsWith(QStringLiteral("test.json "))) << error.what();
        EXPECT_TRUE(message.contains(QString::fromUtf8(GetParam().message))) << error.what();
    }
}

// In QuoteEscapedAtTheEnd the backslash takes the quote into the string, so the closing bracket is
// text too and the input ends inside the string. UnclosedObject gives one whole element before it
// fails.
INSTANTIATE_TEST_SUITE_P(Cases, BrokenArrayTest,
    ::testing::Values(BrokenCase { "NoArray", "{\"a\": 1}", "is not a JSON array" },
        BrokenCase { "UnclosedString", "[\"abc", "ends before its array is closed" },
        BrokenCase { "QuoteEscapedAtTheEnd", R"(["abc\"])", "ends before its array is closed" },
        BrokenCase { "UnclosedObject", "[{\"a\": 1}, {\"b\": ", "ends before its array is closed" },
        BrokenCase { "MissingComma", "[1 2]", "not followed by a comma" },
        BrokenCase { "EmptyElement", "[1,,2]", "holds an empty element" },
        BrokenCase { "TextAfterTheArray", "[1] x", "holds text after its array" }),
    tarvello::test::CaseNamed());

} // namespace
} // namespace tarvello::backup
