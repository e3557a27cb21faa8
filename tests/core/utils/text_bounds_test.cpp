// Cutting kept texts to their bound.
#include "core/utils/text_bounds.h"

#include <gtest/gtest.h>

namespace tarvello {
namespace {

// A table of text, limit and expected result drives text_bounds::cut, with lengths counted in
// UTF-16 units. A limit that falls inside a surrogate pair drops the whole pair, so the result can
// be shorter than the limit.
TEST(TextBoundsTest, CutsToTheLimitButNeverHalfACharacter)
{
    const QString face = QString::fromUtf8("\xF0\x9F\x98\x80"); // one character, two UTF-16 units
    const struct
    {
        QString text;
        int limit;
        QString expected;
    } cases[] = {
        { QStringLiteral("Ramesh"), 10, QStringLiteral("Ramesh") },
        { QStringLiteral("Ramesh"), 6, QStringLiteral("Ramesh") },
        { QStringLiteral("Ramesh"), 3, QStringLiteral("Ram") },
        { QStringLiteral("ab") + face, 3, QStringLiteral("ab") }, // the cut would split the pair
        { QStringLiteral("ab") + face, 4, QStringLiteral("ab") + face },
        { QString::fromUtf8("\xE0\xA4\xB0\xE0\xA4\xAE\xE0\xA5\x87\xE0\xA4\xB6"), 2,
            QString::fromUtf8("\xE0\xA4\xB0\xE0\xA4\xAE") },
        { QStringLiteral("Ramesh"), 0, QString() },
    };
    // Text and limit are streamed so that a failing row names itself.
    for (const auto &c : cases)
        EXPECT_EQ(text_bounds::cut(c.text, c.limit), c.expected) << c.text.toStdString() << " / " << c.limit;
}

} // namespace
} // namespace tarvello
