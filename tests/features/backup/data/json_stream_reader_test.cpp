// Walking an object entry piece by piece: members and elements found whole across pieces,
// skipped values never held, and values past the cap refused.
#include "features/backup/data/backup_restore_errors.h"
#include "features/backup/data/json_stream_reader.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace tarvello::backup {
namespace {

// A source that hands `text` out `piece` bytes at a time, so every boundary is crossed.
JsonArrayElements::Source pieces(const std::string &text, qint64 piece)
{
    // The position is shared because a std::function may be copied: with a plain captured number,
    // each copy would start again from its own place in the text.
    auto at = std::make_shared<std::size_t>(0);
    return [text, piece, at](char *into, qint64 size) {
        // The smallest of the room offered, the piece size and what is left. Ten bytes in pieces
        // of 3 come out as 3, 3, 3, 1 and then 0, which marks the end.
        const std::size_t n = std::min<std::size_t>({ std::size_t(size), std::size_t(piece), text.size() - *at });
        std::memcpy(into, text.data() + *at, n);
        *at += n;
        return qint64(n);
    };
}

// "key=value;" for every member of the top-level object; arrays as "key=[e1|e2]", with
// members named "skip" skipped and objects under "inner" entered.
std::string walk(const std::string &text, qint64 piece, qsizetype cap = 1 << 20)
{
    JsonStreamReader reader(pieces(text, piece), QStringLiteral("test.json"), cap);
    std::string out;
    reader.enterObject();
    // Every branch below has to consume the value of the key before the loop asks for the next
    // one.
    while (const auto key = reader.nextKey()) {
        out += *key + "=";
        // Tested before the kind of value is looked at, so a skipped array or object is never
        // entered.
        if (*key == "skip") {
            reader.skip();
            out += "-";
        } else if (reader.peek() == '[') {
            reader.enterArray();
            out += "[";
            bool first = true;
            // nextElement only moves to an element; value then reads it whole, so a nested array
            // or object appears as its raw text.
            while (reader.nextElement()) {
                out += (first ? "" : "|") + reader.value().toByteArray().toStdString();
                first = false;
            }
            out += "]";
        } else if (*key == "inner") {
            reader.enterObject();
            out += "{";
            // Running out of members closes the inner object, and the outer loop goes on with the
            // key after it.
            while (const auto member = reader.nextKey())
                out += *member + ":" + reader.value().toByteArray().toStdString() + ",";
            out += "}";
        } else {
            out += reader.value().toByteArray().toStdString();
        }
        out += ";";
    }
    // Called once the outer object has no more keys, so that anything but the end of the text can
    // be refused.
    reader.finish();
    return out;
}

struct WalkCase
{
    const char *name;
    const char *text;
    const char *walked;
};

class StreamWalkTest : public ::testing::TestWithParam<WalkCase>
{
};

TEST_P(StreamWalkTest, GivesTheSameMembersWhateverThePieces)
{
    // A piece of 1 puts a boundary between every two bytes, inside escapes and the byte-order mark
    // too, while 1 << 20 hands each text over in one go.
    for (const qint64 piece : { 1, 2, 3, 7, 1 << 20 })
        EXPECT_EQ(walk(GetParam().text, piece), GetParam().walked) << "piece " << piece;
}

// Keys come back decoded and values raw: EscapedKey loses its backslash, but string values keep
// their quotes. A skipped number has no closing character of its own, so SkippedNumber checks that
// the comma after it is left in place.
INSTANTIATE_TEST_SUITE_P(Cases, StreamWalkTest,
    ::testing::Values(WalkCase { "Empty", " { } ", "" },
        WalkCase { "Scalars", R"({"a": 1, "b" : "x,}", "c":null})", R"(a=1;b="x,}";c=null;)" },
        WalkCase { "Rows", R"({"rows": [{"id": "r1"}, 2, []], "n": 3})", R"(rows=[{"id": "r1"}|2|[]];n=3;)" },
        WalkCase { "EscapedKey", R"({"k\"ey": true})", "k\"ey=true;" },
        WalkCase { "Inner", R"({"inner": {"upiId": "a@b", "x": [1]}})", R"(inner={upiId:"a@b",x:[1],};)" },
        WalkCase {
            "SkippedNestedWithBracketsInStrings", R"({"skip": [{"a": "]}\"["}, [[{}]]], "z": 0})", "skip=-;z=0;" },
        WalkCase { "SkippedString", R"({"skip": "a\\", "z": 0})", "skip=-;z=0;" },
        WalkCase { "SkippedNumber", R"({"skip": -1.5e3,"z": 0})", "skip=-;z=0;" },
        WalkCase { "ByteOrderMark", "\xEF\xBB\xBF{\"a\": 1}", "a=1;" }),
    tarvello::test::CaseNamed());

struct BrokenWalkCase
{
    const char *name;
    const char *text;
    const char *message;
};

class BrokenStreamTest : public ::testing::TestWithParam<BrokenWalkCase>
{
};

TEST_P(BrokenStreamTest, FailsNamingTheEntry)
{
    try {
        // Pieces of 3 bytes make the errors arise across boundaries as well, and 16 is the cap the
        // last case exceeds.
        walk(GetParam().text, 3, 16);
        ADD_FAILURE() << "walked";
    } catch (const BackupFormatError &error) {
        // Compares the whole message, so the entry name, the wording and the full stop all count.
        EXPECT_EQ(QString::fromUtf8(error.what()),
            QStringLiteral("The backup file cannot be restored: test.json ") + QString::fromUtf8(GetParam().message));
    }
}

// The value over the cap has 17 characters, 19 bytes with its quotes. The longer skipped value
// before it has to pass, or the error would come from the wrong member.
INSTANTIATE_TEST_SUITE_P(Cases, BrokenStreamTest,
    ::testing::Values(BrokenWalkCase { "NotAnObject", "[1]", "is not a JSON object." },
        BrokenWalkCase { "CutShort", R"({"a": [1, 2)", "ends before it is closed." },
        BrokenWalkCase { "SkippedCutShort", R"({"skip": [1, 2)", "ends before it is closed." },
        BrokenWalkCase { "MissingComma", R"({"a": 1 "b": 2})", "holds a value that is not followed by a comma." },
        BrokenWalkCase { "MissingColon", R"({"a" 1})", "holds a key without a value." },
        BrokenWalkCase { "TextAfter", R"({"a": 1} x)", "holds text after its end." },
        BrokenWalkCase { "EmptyValue", R"({"a": })", "holds an empty value." },
        // The cap of this walk is 16 bytes; a skipped value of any size passes.
        BrokenWalkCase { "ValueOverTheCap",
            R"({"skip": "a very long text, longer than the cap", "a": "0123456789abcdefg"})",
            "holds a value larger than 16 bytes." }),
    tarvello::test::CaseNamed());

// The skipped array is about three million bytes, against pieces of 4096 and a cap of 64. The
// member after it shows that skipping stopped exactly at the end of the array.
TEST(JsonStreamReaderTest, SkipsAValueFarLargerThanItsBufferWithoutHoldingIt)
{
    std::string text = R"({"skip": [)";
    for (int i = 0; i < 1000000; ++i)
        text += "{},";
    text += R"({}], "a": 1})";
    EXPECT_EQ(walk(text, 4096, 64), "skip=-;a=1;");
}

} // namespace
} // namespace tarvello::backup
