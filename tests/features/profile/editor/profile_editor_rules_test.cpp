// The profile editor's rules: the section a link opens, the UPI link, the stored
// signature and the GSTIN check.
#include "features/profile/domain/profile_editor_rules.h"

#include "support/test_support.h"

#include <QtCore/QBuffer>
#include <QtGui/QImage>

using namespace tarvello;
using namespace tarvello::profile_editor;

// Feeds fixed inputs to the rule functions of the profile editor and compares each answer with one
// written out by hand. Link text goes to sectionFor, a UPI id and shop name to upiPaymentLink,
// stored signature text to decodeSignature, and a typed GSTIN to gstinProblem. The tests share no
// state and can run in any order. The table tests print the row's input on failure, so the failing
// row can be told from the log.
TEST(ProfileEditorRules, ALinkPicksItsSectionByTheFirstRuleThatMatches)
{
    // Matching ignores case: "QR" and "myQrCode" both open the UPI section. Text that matches no
    // rule falls back to business info, while a missing text opens all sections.
    const struct
    {
        std::optional<QString> text;
        int section;
    } cases[] = {
        { std::nullopt, allSections }, { QStringLiteral("profile"), businessInfo }, { QStringLiteral("QR"), upi },
        { QStringLiteral("myQrCode"), upi }, { QStringLiteral("UPI"), upi }, { QStringLiteral("1"), upi },
        { QStringLiteral("upi bank"), upi }, // "upi" is looked for first
        { QStringLiteral("Bank"), bank }, { QStringLiteral("2"), bank }, { QStringLiteral("signature"), signature },
        { QStringLiteral("3"), signature },
        { QStringLiteral("13"), businessInfo }, // only "3" itself, not a text containing it
        { QStringLiteral("elsewhere"), businessInfo },
        { QString(), businessInfo }, // an empty value is a text, not no text
    };
    for (const auto &c : cases)
        EXPECT_EQ(sectionFor(c.text), c.section) << c.text.value_or(QStringLiteral("<none>")).toStdString();
}

TEST(ProfileEditorRules, TheUpiLinkNeedsAnAtAndNamesTheShop)
{
    // The id and the name are trimmed, and a blank name becomes "Store". The name must be
    // percent-encoded: a bare "&" in "Sharma & Sons" would end the pn value and start another
    // parameter.
    const struct
    {
        const char *id;
        const char *shop;
        std::optional<QString> link;
    } cases[] = {
        { "", "Velmora", std::nullopt },
        { "   ", "Velmora", std::nullopt },
        { "9876543210", "Velmora", std::nullopt },
        { " shop@okaxis ", "  ", QStringLiteral("upi://pay?pa=shop@okaxis&pn=Store") },
        { "shop@okaxis", "Sharma & Sons", QStringLiteral("upi://pay?pa=shop@okaxis&pn=Sharma%20%26%20Sons") },
        { "98765@paytm", "  Velmora Mart ", QStringLiteral("upi://pay?pa=98765@paytm&pn=Velmora%20Mart") },
        { "shop@okaxis", "गुप्ता स्टोर",
            QStringLiteral("upi://pay?pa=shop@okaxis&pn=%E0%A4%97%E0%A5%81%E0%A4%AA%E0%A5%8D"
                           "%E0%A4%A4%E0%A4%BE%20%E0%A4%B8%E0%A5%8D%E0%A4%9F%E0%A5%8B%E0%A4%B0") },
    };
    for (const auto &c : cases)
        EXPECT_EQ(upiPaymentLink(QString::fromUtf8(c.id), QString::fromUtf8(c.shop)), c.link)
            << c.id << " / " << c.shop;
}

TEST(ProfileEditorRules, AStoredSignatureDecodesFromADataUrlOrBrokenLines)
{
    const QByteArray png = test::pngBytes(12, 6);
    const QString base64 = QString::fromLatin1(png.toBase64());
    QString broken;
    // Cuts the text into pieces of 20 characters, each followed by a line break and a space, so
    // whitespace also trails the last piece.
    for (qsizetype i = 0; i < base64.size(); i += 20)
        broken += base64.mid(i, 20) + QStringLiteral("\r\n ");

    EXPECT_EQ(decodeSignature(base64), png);
    EXPECT_EQ(decodeSignature(QStringLiteral("data:image/png;base64,") + base64), png);
    EXPECT_EQ(decodeSignature(QStringLiteral("  data:image/png;base64,  ") + broken), png);
    EXPECT_EQ(decodeSignature(broken), png);
    // Only the part after the last comma counts.
    EXPECT_EQ(decodeSignature(QStringLiteral("a,b,") + base64), png);

    EXPECT_FALSE(decodeSignature(std::nullopt));
    EXPECT_FALSE(decodeSignature(QString()));
    EXPECT_FALSE(decodeSignature(QStringLiteral(" \n ")));
    EXPECT_FALSE(decodeSignature(QStringLiteral("not*base64!")));
    EXPECT_FALSE(decodeSignature(QStringLiteral("data:image/png;base64,%%%%")));
    // The characters before the last one are base64 for "hello"; one letter outside the alphabet
    // must still refuse the whole text.
    EXPECT_FALSE(decodeSignature(QStringLiteral("aGVsbG8ब")));
    // Bytes that are no image still decode; the preview tells them apart.
    EXPECT_EQ(decodeSignature(QStringLiteral("aGVsbG8=")), QByteArray("hello"));
}

TEST(ProfileEditorRules, AGivenGstinMustHaveTheFormAStateAndItsCheckCharacter)
{
    // Case and outer spaces are forgiven, but an inner dash counts as a character:
    // "27-AAPFU0939F1ZV" has 16.
    const struct
    {
        const char *typed;
        const char *problemContains; // empty: allowed
    } cases[] = {
        { "", "" },
        { "   ", "" },
        { "27AAPFU0939F1ZV", "" },
        { " 27aapfu0939f1zv ", "" },
        { "27AAPFU0939F1ZX", "last character" },
        { "21AAAAA0000A1Z5", "last character" },
        { "99AAPFU0939F1ZV", "\"99\" is not a GST state code" },
        { "27AAPFU0939F1Z", "15-character" },
        { "27-AAPFU0939F1ZV", "15-character" },
        { "GSTIN", "15-character" },
    };
    for (const auto &c : cases) {
        const QString problem = gstinProblem(QString::fromLatin1(c.typed));
        // Every string contains the empty string, so without this branch the allowed rows would
        // pass whatever problem came back.
        if (*c.problemContains == '\0')
            EXPECT_TRUE(problem.isEmpty()) << c.typed << ": " << problem.toStdString();
        else
            EXPECT_TRUE(problem.contains(QString::fromLatin1(c.problemContains)))
                << c.typed << ": " << problem.toStdString();
    }
}
