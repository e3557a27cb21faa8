// The restore's JSON tape against nlohmann's parser, which the restore used before: the same
// texts taken and refused, the same values read.
#include "backup_json/json_tape_check.h"

#include "features/backup/data/json_tape.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>

using namespace tarvello::backup;

namespace {

// Checks JsonTape in two ways. A table of texts states which ones must be accepted, and each text
// is also given to a comparison with nlohmann's parser, which has to report no difference. A
// separate test then looks into one tape: the text each node covers, how a container is stepped
// over, how numbers convert and how members are found by key.
struct TapeCase
{
    const char *name;
    // A std::string and not a character pointer, because some texts hold zero bytes that would cut
    // a pointer's text short.
    std::string text;
    bool valid;
};

// Depth 2 gives [[]] when closed and [[ when not. The table uses 3000 levels, far deeper than the
// handwritten cases.
std::string nested(int depth, bool closed)
{
    return std::string(std::size_t(depth), '[') + (closed ? std::string(std::size_t(depth), ']') : std::string());
}

class JsonTapeTest : public testing::TestWithParam<TapeCase>
{
};

} // namespace

TEST_P(JsonTapeTest, ReadsAsNlohmannReads)
{
    const TapeCase &c = GetParam();
    JsonTape tape;
    // The table pins the expected verdict by itself, so a mistake shared by both parsers would
    // still show. Neither check stops the test, so one run reports both.
    EXPECT_EQ(tape.read(c.text), c.valid) << c.name;
    EXPECT_EQ(check::disagreement(c.text), "") << c.name;
}

// Texts with a zero byte pass their length, since the constructor would otherwise stop at the
// zero. The zero inside a number is written as two literals because \0 followed by 1 would be read
// as one octal escape. Integers past 64 bits are accepted, and so is 1e-400, which is too small
// for a double; 1e400 and a run of 400 nines are beyond the largest double and are refused. An
// escaped high surrogate needs an escaped low one right after it, so a lone half of either kind
// fails.
INSTANTIATE_TEST_SUITE_P(Texts, JsonTapeTest,
    testing::Values(
        // Structure and whitespace.
        TapeCase { "empty object", "{}", true }, TapeCase { "empty array", "[]", true },
        TapeCase { "spaced", " \t\r\n{ \"a\" : [ 1 , { } , [ ] ] }\n ", true },
        TapeCase { "nested", R"({"a":{"b":{"c":[{"d":null}]}},"e":[[],[[]]]})", true },
        TapeCase { "deep", nested(3000, true), true }, TapeCase { "deep unclosed", nested(3000, false), false },
        TapeCase { "nothing", "", false }, TapeCase { "only space", " \n", false },
        TapeCase { "unclosed object", "{", false }, TapeCase { "stray closer", "}", false },
        TapeCase { "mismatched", "[}", false }, TapeCase { "trailing comma in array", "[1,]", false },
        TapeCase { "trailing comma in object", R"({"a":1,})", false },
        TapeCase { "key without value", R"({"a"})", false }, TapeCase { "bare key", "{a:1}", false },
        TapeCase { "number key", "{1:1}", false }, TapeCase { "two values", "{} {}", false },
        TapeCase { "missing comma", "[1 2]", false }, TapeCase { "missing member comma", R"({"a":1 "b":2})", false },
        TapeCase { "leading comma", "[,1]", false }, TapeCase { "double colon", R"({"a"::1})", false },
        // A zero byte ends the text once a value is complete, and is refused anywhere else.
        TapeCase { "zero after value", std::string("5\0abc", 5), true },
        TapeCase { "zero after object", std::string("{} \0x", 5), true },
        TapeCase { "zero inside object", std::string("{\"a\":1\0}", 8), false },
        TapeCase { "zero alone", std::string("\0", 1), false },
        TapeCase { "zero inside number",
            std::string("-9\0"
                        "1",
                4),
            true },
        // Byte-order marks: only one, only first.
        TapeCase { "byte-order mark", "\xEF\xBB\xBF{\"a\":1}", true }, TapeCase { "broken mark", "\xEF\xBB{}", false },
        TapeCase { "mark alone", "\xEF\xBB\xBF", false }, TapeCase { "mark after space", " \xEF\xBB\xBF{}", false },
        TapeCase { "two marks", "\xEF\xBB\xBF\xEF\xBB\xBF{}", false },
        // Literals.
        TapeCase { "literals", "[true,false,null]", true }, TapeCase { "short literal", "tru", false },
        TapeCase { "long literal", "truex", false }, TapeCase { "capital literal", "True", false },
        TapeCase { "nul", "nul", false },
        // Numbers in every form.
        TapeCase { "integers", "[0,-0,7,-7,123456789]", true },
        TapeCase { "fractions and exponents", "[0.5,-0.0,1e5,1E5,1e+5,1e-5,2.5E-3,-1.25e2,0e0]", true },
        TapeCase { "largest unsigned", "18446744073709551615", true },
        TapeCase { "past unsigned", "18446744073709551616", true },
        TapeCase { "smallest signed", "-9223372036854775808", true },
        TapeCase { "past signed", "-9223372036854775809", true },
        TapeCase { "many digits", "123456789012345678901234567890.123456789e-3", true },
        TapeCase { "largest double", "1.7976931348623157e308", true },
        TapeCase { "smallest normal", "2.2250738585072014e-308", true }, TapeCase { "subnormal", "4.9e-324", true },
        TapeCase { "underflow", "1e-400", true }, TapeCase { "negative underflow", "-1e-400", true },
        TapeCase { "near round", "0.1", true }, TapeCase { "overflow", "1e400", false },
        TapeCase { "negative overflow", "-1e400", false },
        TapeCase { "long overflow", "[" + std::string(400, '9') + "]", false },
        TapeCase { "leading zero", "01", false }, TapeCase { "negative leading zero", "-01", false },
        TapeCase { "bare minus", "-", false }, TapeCase { "plus", "+1", false },
        TapeCase { "no fraction digits", "1.", false }, TapeCase { "no integer digits", ".5", false },
        TapeCase { "no exponent digits", "1e", false }, TapeCase { "signed empty exponent", "1e+", false },
        TapeCase { "hex", "0x10", false }, TapeCase { "infinity", "Infinity", false },
        TapeCase { "not a number", "NaN", false }, TapeCase { "two points", "1.2.3", false },
        // Strings: escapes, surrogate pairs, UTF-8.
        TapeCase { "escapes", R"(["\"\\\/\b\f\n\r\t"])", true },
        TapeCase { "unicode escapes", R"(["\u0041\u00e9\u20AC\uFFFF\uE000"])", true },
        TapeCase { "escaped zero", R"("a\u0000b")", true },
        TapeCase { "surrogate pair", R"("\ud83d\ude00\uDBFF\uDFFF")", true },
        TapeCase { "escaped key", R"({"\u0061":1,"b\n":2})", true },
        TapeCase { "equal keys, last kept", R"({"a":1,"b":2,"a":[3]})", true },
        TapeCase { "escaped equal keys", R"({"\u0061":1,"a":2})", true },
        TapeCase { "raw UTF-8", "\"\xC3\xBC\xE2\x82\xAC\xF0\x9D\x84\x9E\xEF\xBF\xBF\x7F\"", true },
        TapeCase { "lone high surrogate", R"("\uD800")", false },
        TapeCase { "high then letter", R"("\uD800\u0041")", false },
        TapeCase { "high then high", R"("\uD800\uD800")", false },
        TapeCase { "high then text", R"("\uD800abcdef")", false },
        TapeCase { "lone low surrogate", R"("\uDC00")", false },
        TapeCase { "short unicode escape", R"("\u12")", false }, TapeCase { "bad hex", R"("\uZZZZ")", false },
        TapeCase { "unknown escape", R"("\q")", false }, TapeCase { "escaped end", "\"\\", false },
        TapeCase { "unclosed string", "\"abc", false }, TapeCase { "raw tab", "\"a\tb\"", false },
        TapeCase { "raw control", std::string("\"a\x01z\""), false },
        TapeCase { "raw zero", std::string("\"a\0z\"", 5), false }, TapeCase { "overlong", "\"\xC0\x80\"", false },
        TapeCase { "overlong three", "\"\xE0\x80\xAF\"", false },
        TapeCase { "encoded surrogate", "\"\xED\xA0\x80\"", false },
        TapeCase { "past U+10FFFF", "\"\xF4\x90\x80\x80\"", false },
        TapeCase { "lead F5", "\"\xF5\x80\x80\x80\"", false }, TapeCase { "stray continuation", "\"\x80\"", false },
        TapeCase { "cut sequence", "\"\xC3\"", false }, TapeCase { "cut at end", "\"\xE2\x82", false },
        TapeCase { "bad continuation", "\"\xE2\x28\xA1\"", false },
        TapeCase { "invalid byte outside", "[\xC3\xBC]", false }),
    [](const testing::TestParamInfo<TapeCase> &param) {
        // gtest takes only letters, digits and underscores in a case name, so past U+10FFFF
        // becomes past_U_10FFFF. Names have to stay distinct after this: two that differ only in
        // punctuation would collide.
        std::string name;
        // The cast in the loop is needed because isalnum is undefined for a negative char.
        for (const char c : std::string(param.param.name))
            name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
        return name;
    });

TEST(JsonTapeNodesTest, KeepsWhereEachValueIsAndSkipsOverContainers)
{
    JsonTape tape;
    // In this raw literal \n is a backslash and a letter, so the tape sees an escape and not a
    // line break.
    const std::string text = R"({"a": [1, {"b": "x\ny"}], "c": -2.5e1, "d": 18446744073709551615})";
    // Stops here on failure, since the nodes read below exist only after a successful read.
    ASSERT_TRUE(tape.read(text));
    EXPECT_EQ(tape[0].text, text);
    // next is the index just past a value and everything inside it; for the root that is the end
    // of the tape.
    EXPECT_EQ(tape[0].next, tape.size());
    JsonMembers members;
    members.read(tape, 0);
    // Only the members of the object itself count; b belongs to the object inside the array.
    ASSERT_EQ(members.size(), 3u);
    // find gives the index of the value's node, or -1 for an absent key. The cast to unsigned is
    // therefore right only for keys known to be there.
    const JsonNode &list = tape[std::uint32_t(members.find("a"))];
    // A node's text is the source as written, with its spaces and the escape left undecoded.
    EXPECT_EQ(list.text, R"([1, {"b": "x\ny"}])");
    int elements = 0;
    tape.forEachElement(std::uint32_t(members.find("a")), [&](std::uint32_t) { ++elements; });
    // The number 1 and the object are the two elements. The member inside the object is stepped
    // over and not counted.
    EXPECT_EQ(elements, 2);
    // -2.5e1 is exactly -25 in a double, so plain equality is enough.
    EXPECT_EQ(tape[std::uint32_t(members.find("c"))].real, -25.0);
    EXPECT_EQ(tape[std::uint32_t(members.find("c"))].text, "-2.5e1");
    // 18446744073709551615 is 2^64 - 1, with all 64 bits set, which a signed 64-bit integer reads
    // as -1.
    EXPECT_EQ(tape[std::uint32_t(members.find("d"))].toInteger(), -1) << "wraps as nlohmann's get<qint64>";
    EXPECT_EQ(members.find("missing"), -1);
    // Asked in any order, every key is found.
    EXPECT_GE(members.find("d"), 0);
    // a stands before d in the object, so a lookup that only moved forward from the last key found
    // would miss it.
    EXPECT_GE(members.find("a"), 0);
}
