// PIN hashes: what is stored, what verifies, and what a doctored copy cannot do.
#include "core/utils/pin_hash.h"

#include "support/test_support.h"

#include <QtCore/QElapsedTimer>

namespace tarvello::test {
namespace {

// Checks that a PIN hash verifies its own PIN and that malformed stored texts are refused. The
// stored text carries scheme, rounds, salt and hash split by dollar signs, so verify needs nothing
// but the PIN and that text. Tests that make hashes pass small round counts to stay quick, and one
// test pins the default count separately.
TEST(PinHashTest, AHashVerifiesItsPinAndNoOther)
{
    const QString stored = pin_hash::make(QStringLiteral("4821"), 2000);

    EXPECT_TRUE(pin_hash::verify(QStringLiteral("4821"), stored));
    EXPECT_FALSE(pin_hash::verify(QStringLiteral("4822"), stored));
    EXPECT_FALSE(pin_hash::verify(QString(), stored));
    EXPECT_FALSE(stored.contains(QStringLiteral("4821")));
    EXPECT_TRUE(pin_hash::isHash(stored));
    EXPECT_EQ(pin_hash::roundsOf(stored), 2000);
}

TEST(PinHashTest, TheSamePinHashedTwiceGivesTwoSalts)
{
    const QString first = pin_hash::make(QStringLiteral("4821"), 1000);
    const QString second = pin_hash::make(QStringLiteral("4821"), 1000);

    // The texts differ because of the salt, so a PIN cannot be checked by hashing it again and
    // comparing; verify has to use the salt in the stored text.
    EXPECT_NE(first, second);
    EXPECT_TRUE(pin_hash::verify(QStringLiteral("4821"), first));
    EXPECT_TRUE(pin_hash::verify(QStringLiteral("4821"), second));
}

TEST(PinHashTest, TheFullStrengthIsTheDefault)
{
    // Passing 0 clears any lower count set for tests earlier in the same process, so the real
    // default shows.
    pin_hash::setDefaultRoundsForTests(0);
    EXPECT_EQ(pin_hash::defaultRounds(), 600000);
    EXPECT_GE(pin_hash::kDefaultRounds, 600000);
}

// A known PBKDF2-HMAC-SHA256 vector (RFC 7914, section 11): our stored form carries exactly it.
TEST(PinHashTest, TheStoredFormCarriesStandardPbkdf2)
{
    // The expected hash comes from the standard rather than from make, so an error shared by make
    // and verify would still be caught.
    const QString vector = QStringLiteral("pbkdf2-sha256$80000$4e61436c$"
                                          "4ddcd8f60b98be21830cee5ef22701f9641a4418d04c0414aeff08876b34ab56");
    EXPECT_TRUE(pin_hash::verify(QStringLiteral("Password"), vector));
    EXPECT_FALSE(pin_hash::verify(QStringLiteral("password"), vector));
}

TEST(PinHashTest, TextsThatAreNotHashesNeverVerify)
{
    const QString good = pin_hash::make(QStringLiteral("4821"), 1000);
    // Gives scheme, rounds, salt and hash at positions 0 to 3. The altered rows below reuse these
    // parts, so each of them differs from a working hash in one field only.
    const QStringList parts = good.split(QLatin1Char('$'));
    struct Case
    {
        const char *why;
        QString stored;
    };
    const Case cases[] = {
        { "a clear PIN", QStringLiteral("4821") },
        { "empty", QString() },
        { "another scheme", QStringLiteral("sha256$1000$") + parts.at(2) + QLatin1Char('$') + parts.at(3) },
        { "rounds of 0", QStringLiteral("pbkdf2-sha256$0$") + parts.at(2) + QLatin1Char('$') + parts.at(3) },
        // A doctored copy must not make one check run for hours.
        { "absurd rounds", QStringLiteral("pbkdf2-sha256$2000000000$") + parts.at(2) + QLatin1Char('$') + parts.at(3) },
        { "short hash", parts.mid(0, 3).join(QLatin1Char('$')) + QStringLiteral("$abcd") },
        { "upper-case hex", parts.mid(0, 3).join(QLatin1Char('$')) + QLatin1Char('$') + parts.at(3).toUpper() },
    };
    for (const Case &c : cases) {
        // Both functions must refuse. The PIN tried is the one the good hash was made from, so a
        // refusal comes from the altered text and not from a wrong PIN.
        EXPECT_FALSE(pin_hash::isHash(c.stored)) << c.why;
        EXPECT_FALSE(pin_hash::verify(QStringLiteral("4821"), c.stored)) << c.why;
    }
}

} // namespace
} // namespace tarvello::test
