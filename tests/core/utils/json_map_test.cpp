// Lenient reads of record maps.
#include "core/utils/json_map.h"

#include "support/test_support.h"

#include <nlohmann/json.hpp>

using namespace tarvello;

// Checks readers that take a value from a JSON object by key and return a fallback, or nothing,
// instead of failing when it is missing or of an unsuitable type. Text and numbers convert into
// each other where that makes sense.
TEST(JsonMap, ReadsLenientlyWithFallbacks)
{
    const JsonMap map = JsonMap::parse(R"({"s":"abc","n":12.5,"ns":" 7.25 ","i":3,"f":2.9,"b":true,"bs":"1",
        "nul":null,"obj":{},"arr":["a",1,"b"],"bad":"x"})");
    EXPECT_EQ(readString(map, "s"), QStringLiteral("abc"));
    EXPECT_EQ(readString(map, "n"), QStringLiteral("12.5"));
    EXPECT_EQ(readString(map, "missing", QStringLiteral("d")), QStringLiteral("d"));
    EXPECT_EQ(readString(map, "obj", QStringLiteral("d")), QStringLiteral("d"));
    EXPECT_DOUBLE_EQ(readDouble(map, "ns"), 7.25);
    EXPECT_DOUBLE_EQ(readDouble(map, "bad", -1), -1);
    // A boolean does not count as a number, so the fallback is returned rather than 1.
    EXPECT_DOUBLE_EQ(readDouble(map, "b", -1), -1);
    EXPECT_EQ(readInt(map, "i"), 3);
    // The fraction is cut off, not rounded: 2.9 gives 2.
    EXPECT_EQ(readInt(map, "f"), 2);
    EXPECT_TRUE(readBool(map, "b"));
    EXPECT_TRUE(readBool(map, "bs"));
    EXPECT_FALSE(readOptionalString(map, "nul").has_value());
    // The number between the two texts is skipped, not converted.
    EXPECT_EQ(readStringList(map, "arr"), (QStringList { QStringLiteral("a"), QStringLiteral("b") }));
    EXPECT_NE(readObject(map, "obj"), nullptr);
    EXPECT_EQ(readObject(map, "arr"), nullptr);
}

TEST(JsonMap, NonObjectsAndNonFiniteNumbersGiveFallbacks)
{
    const JsonMap notAnObject = JsonMap::array();
    EXPECT_EQ(readString(notAnObject, "x", QStringLiteral("f")), QStringLiteral("f"));
    JsonMap map;
    // Set in code because JSON text has no way to write infinity.
    map["inf"] = std::numeric_limits<double>::infinity();
    // Beyond the largest double, about 1.8e308, so the text must not be read as infinity.
    map["huge"] = "1e400";
    EXPECT_DOUBLE_EQ(readDouble(map, "inf", 5), 5);
    EXPECT_DOUBLE_EQ(readDouble(map, "huge", 5), 5);
    EXPECT_EQ(readInt(map, "inf", 9), 9);
}
