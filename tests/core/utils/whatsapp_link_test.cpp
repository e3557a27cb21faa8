// The click-to-chat links: the recipient a stored phone gives, the message encoding and
// the configured address.
#include "core/config/click_to_chat.h"
#include "core/config/config_values.h"
#include "core/utils/whatsapp_link.h"

#include "support/test_support.h"

#include <QtCore/QUrlQuery>

#include <gtest/gtest.h>

namespace tarvello {
namespace {

using test::q;

// Checks how a stored phone becomes a recipient and how chatLink joins address, recipient and
// message into one link. Phones run as a parameterized table, links as single tests. chatLink
// takes the address as its first argument or, in the two-argument form, from the configuration.
// Configuration overrides outlive a single call, so the test that sets them clears them before and
// after.
struct RecipientCase
{
    const char *name;
    const char *phone;
    const char *recipient;
};

class WhatsAppRecipient : public ::testing::TestWithParam<RecipientCase>
{
};

TEST_P(WhatsAppRecipient, TakesTheLastTenDigitsOrNone)
{
    EXPECT_EQ(whatsapp::recipientForPhone(q(GetParam().phone)), q(GetParam().recipient));
}

// Only digits count, and 91 goes in front of the last ten: "098765 43210" has eleven digits, loses
// its leading 0 and gives 919876543210. Fewer than ten digits give an empty recipient.
INSTANTIATE_TEST_SUITE_P(Phones, WhatsAppRecipient,
    ::testing::Values(RecipientCase { "countryCodeWithSpaces", "+91 98765 43210", "919876543210" },
        RecipientCase { "dashed", "98765-43210", "919876543210" },
        RecipientCase { "tenDigitsWithABlank", "98765 43210", "919876543210" },
        RecipientCase { "leadingZero", "098765 43210", "919876543210" },
        RecipientCase { "nineDigits", "987654321", "" }, RecipientCase { "empty", "", "" },
        RecipientCase { "lettersOnly", "call me", "" }),
    test::CaseNamed {});

TEST(WhatsAppLink, EncodesTheMessageAsAUriComponent)
{
    // The inner link carries its own &, =, + and a literal %20, each of which would change the
    // outer query if left as it is.
    const QString message
        = q("Namaste ji,\n• #INV-1 (05 Mar 2025): ₹1,235 [DUE: ₹5]\nupi://pay?pa=a@b&pn=S%20&am=1 +x ~!*'()");
    const QUrl url = whatsapp::chatLink(QStringLiteral("https://wa.me/"), QStringLiteral("919876543210"), message);
    ASSERT_TRUE(url.isValid());
    const QByteArray encoded = url.toEncoded();
    EXPECT_TRUE(encoded.startsWith("https://wa.me/919876543210?text=Namaste%20ji%2C%0A")) << encoded.toStdString();
    // Six is the length of "?text=", so what remains is the encoded message alone.
    const QByteArray text = encoded.mid(encoded.indexOf("?text=") + 6);
    for (char ch : text) {
        // The percent sign is allowed because it starts an escape. The cast matters because
        // isalnum is undefined for negative values, which a plain char can hold.
        const bool plain = std::isalnum(static_cast<unsigned char>(ch)) || QByteArray("-_.!~*'()%").contains(ch);
        EXPECT_TRUE(plain) << "left unencoded: " << ch;
    }
    EXPECT_TRUE(text.contains("%26pn%3D")) << "& and = of the inner link are escaped";
    EXPECT_TRUE(text.contains("%2B")) << "+ is escaped, so it never reads as a blank";
    // The round trip also shows that the message's own %20 comes back as those three characters,
    // not as a blank.
    EXPECT_EQ(QUrlQuery(url).queryItemValue(QStringLiteral("text"), QUrl::FullyDecoded), message);
}

TEST(WhatsAppLink, WithoutRecipientTheUserPicksTheChat)
{
    // Surrounding blanks and surplus slashes of the address go, which leaves exactly one slash
    // before the query.
    const QUrl url = whatsapp::chatLink(QStringLiteral(" https://wa.me// "), QString(), QStringLiteral("Hi"));
    EXPECT_EQ(url.toString(QUrl::FullyEncoded), QStringLiteral("https://wa.me/?text=Hi"));
}

TEST(WhatsAppLink, TheAddressIsAConfigurationValue)
{
    config::clearOverrides();
    EXPECT_EQ(config::clickToChatAddress(), QStringLiteral("https://wa.me"));
    EXPECT_EQ(whatsapp::chatLink(QStringLiteral("91"), QStringLiteral("a b")).toString(QUrl::FullyEncoded),
        QStringLiteral("https://wa.me/91?text=a%20b"));
    // This address ends in a slash and the default does not; both give a single slash in the link.
    config::setOverride(config::kClickToChatKey, QStringLiteral("https://chat.example.test/send/"));
    EXPECT_EQ(whatsapp::chatLink(QString(), QStringLiteral("x")).toString(QUrl::FullyEncoded),
        QStringLiteral("https://chat.example.test/send/?text=x"));
    config::setOverride(config::kClickToChatKey, QStringLiteral("  "));
    EXPECT_EQ(config::clickToChatAddress(), QStringLiteral("https://wa.me")) << "a blank value keeps the default";
    // The checks above are EXPECT, not ASSERT, so this line is reached even when one fails and
    // later tests see the default.
    config::clearOverrides();
}

} // namespace
} // namespace tarvello
