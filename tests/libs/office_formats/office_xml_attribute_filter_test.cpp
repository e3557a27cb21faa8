// The attribute filter: the first 512 attributes of a tag kept, whole or fed in pieces, and
// markup that only looks like tags left alone.
#include "libs/office_formats/office_xml.h"

#include <gtest/gtest.h>

#include <vector>

namespace tarvello {
namespace {

// Each attribute brings its own leading space, so the result goes straight after a tag name. The
// names count up from a0, which makes attributes(512) the exact beginning of attributes(600) and
// lets the cases build their expected text from it.
QString attributes(int count, const QString &value = QStringLiteral("v"))
{
    QString out;
    for (int i = 0; i < count; ++i)
        out += QStringLiteral(" a%1=\"%2\"").arg(i).arg(value);
    return out;
}

TEST(OfficeXmlAttributeFilterTest, KeepsTheFirst512AttributesOfATag)
{
    struct Case
    {
        const char *name;
        QString text;
        QString expected; // empty: left as it is
    };
    const QString kept = attributes(512);
    // In the first case the blank before /> goes along with the 88 surplus attributes. With 513,
    // one past the limit, only a512 is dropped. In the third case b and c are the surplus, and the
    // >, / and quotes inside their values must not be taken for the end of the tag.
    const std::vector<Case> cases = {
        { "self-closing", QStringLiteral("<r><e") + attributes(600) + QStringLiteral(" /></r>"),
            QStringLiteral("<r><e") + kept + QStringLiteral("/></r>") },
        { "with content", QStringLiteral("<r><e") + attributes(513) + QStringLiteral(">x</e></r>"),
            QStringLiteral("<r><e") + kept + QStringLiteral(">x</e></r>") },
        { "values holding > / and quotes",
            QStringLiteral("<r><e") + attributes(512) + QStringLiteral(" b='>/\"' c=\"'/>\"/></r>"),
            QStringLiteral("<r><e") + kept + QStringLiteral("/></r>") },
        { "exactly 512", QStringLiteral("<r") + kept + QStringLiteral("/>"), {} },
        { "markup that only looks like tags",
            QStringLiteral("<?xml version=\"1.0\"?><!DOCTYPE r [<!ELEMENT r ANY> <!ATTLIST r a CDATA \">\">]>"
                           "<r><!-- <e")
                + attributes(600) + QStringLiteral("> --><![CDATA[<e") + attributes(600) + QStringLiteral(">]]><?pi <e")
                + attributes(600) + QStringLiteral("?></r>"),
            {} },
    };
    for (const Case &c : cases) {
        const std::optional<QString> filtered = OfficeXmlAttributeFilter::filtered(c.text);
        // Text with nothing to drop gives no value instead of a copy. These cases end here and are
        // not fed in pieces.
        if (c.expected.isEmpty()) {
            EXPECT_FALSE(filtered.has_value()) << c.name;
            continue;
        }
        ASSERT_TRUE(filtered.has_value()) << c.name;
        EXPECT_EQ(*filtered, c.expected) << c.name;
        // Fed one character at a time, the filter gives the same text.
        OfficeXmlAttributeFilter pieces;
        // No single piece holds a whole tag here, so the place in the tag and the count of
        // attributes must carry over from call to call.
        QString joined;
        for (const QChar ch : c.text)
            joined += pieces.filter(QStringView(&ch, 1));
        EXPECT_EQ(joined, c.expected) << c.name;
        EXPECT_TRUE(pieces.capped()) << c.name;
    }
}

} // namespace
} // namespace tarvello
