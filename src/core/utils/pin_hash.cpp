// PBKDF2-HMAC-SHA256 PIN hashes through OpenSSL.
#include "core/utils/pin_hash.h"

#include <QtCore/QByteArray>
#include <QtCore/QRandomGenerator>
#include <QtCore/QStringList>

#include <openssl/evp.h>

#include <atomic>
#include <optional>

namespace tarvello::pin_hash {
namespace {

// Makes and checks PIN hashes kept as one text of four fields joined by '$'. make() draws a fresh
// salt, derives the hash and writes both with the round count; verify() parses that text, derives
// again with the stored salt and rounds, and compares the bytes. Parsing is strict and shared by
// verify(), isHash() and roundsOf(), so they agree on what counts as a hash. The default round
// count is one atomic value for the whole process.
const QString kScheme = QStringLiteral("pbkdf2-sha256");
constexpr int kSaltBytes = 16;
// split() demands exactly this length, so changing it would make hashes already stored unreadable.
// The salt length may change, since split() takes any salt of 4 bytes or more.
constexpr int kHashBytes = 32;
// Stored hashes naming more rounds than this are refused unread: a doctored copy must not
// make a PIN check run for hours.
constexpr int kMaxRounds = 50000000;

std::atomic<int> &processDefaultRounds()
{
    static std::atomic<int> rounds { kDefaultRounds };
    return rounds;
}

// Returns an empty array when OpenSSL reports failure; callers must test for that before using the
// result.
QByteArray derive(const QString &secret, const QByteArray &salt, int rounds)
{
    const QByteArray password = secret.toUtf8();
    QByteArray out(kHashBytes, Qt::Uninitialized);
    if (PKCS5_PBKDF2_HMAC(password.constData(), int(password.size()),
            reinterpret_cast<const unsigned char *>(salt.constData()), int(salt.size()), rounds, EVP_sha256(),
            int(out.size()), reinterpret_cast<unsigned char *>(out.data()))
        != 1)
        return {};
    return out;
}

struct Parts
{
    int rounds = 0;
    QByteArray salt;
    QByteArray hash;
};

// QByteArray::fromHex skips characters that are not hex digits, so the text is checked before
// decoding. Upper case, an odd length and empty text are refused.
bool isLowerHex(const QString &text)
{
    for (const QChar c : text) {
        if (!((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('a') && c <= QLatin1Char('f'))))
            return false;
    }
    return !text.isEmpty() && text.size() % 2 == 0;
}

std::optional<Parts> split(const QString &stored)
{
    const QStringList parts = stored.split(QLatin1Char('$'));
    if (parts.size() != 4 || parts.at(0) != kScheme)
        return std::nullopt;
    bool ok = false;
    const int rounds = parts.at(1).toInt(&ok);
    // The round count is bounded here, before any caller can derive with it; 0 and 50000001 are
    // both refused.
    if (!ok || rounds < 1 || rounds > kMaxRounds || !isLowerHex(parts.at(2)) || !isLowerHex(parts.at(3)))
        return std::nullopt;
    Parts result { rounds, QByteArray::fromHex(parts.at(2).toLatin1()), QByteArray::fromHex(parts.at(3).toLatin1()) };
    if (result.salt.size() < 4 || result.hash.size() != kHashBytes)
        return std::nullopt;
    return result;
}

} // namespace

bool constantTimeEquals(const QByteArray &left, const QByteArray &right)
{
    if (left.size() != right.size())
        return false;
    // Differences are gathered over the whole length with no early exit, so the time taken does
    // not tell where the first mismatch lies.
    unsigned char difference = 0;
    for (qsizetype i = 0; i < left.size(); ++i)
        difference |= static_cast<unsigned char>(left.at(i) ^ right.at(i));
    return difference == 0;
}

// A new salt is drawn on each call, so the same PIN gives different texts and hashes must be
// compared through verify(), not as strings. The result is empty when derivation fails.
QString make(const QString &secret, int rounds)
{
    if (rounds <= 0)
        rounds = defaultRounds();
    QByteArray salt(kSaltBytes, Qt::Uninitialized);
    for (char &byte : salt)
        byte = static_cast<char>(QRandomGenerator::system()->bounded(256));
    const QByteArray hash = derive(secret, salt, rounds);
    if (hash.isEmpty())
        return {};
    return kScheme + QLatin1Char('$') + QString::number(rounds) + QLatin1Char('$') + QString::fromLatin1(salt.toHex())
        + QLatin1Char('$') + QString::fromLatin1(hash.toHex());
}

bool verify(const QString &secret, const QString &stored)
{
    const std::optional<Parts> parts = split(stored);
    if (!parts)
        return false;
    const QByteArray hash = derive(secret, parts->salt, parts->rounds);
    return !hash.isEmpty() && constantTimeEquals(hash, parts->hash);
}

bool isHash(const QString &stored)
{
    return split(stored).has_value();
}

int roundsOf(const QString &stored)
{
    const std::optional<Parts> parts = split(stored);
    return parts ? parts->rounds : 0;
}

void setDefaultRoundsForTests(int rounds)
{
    // Zero or a negative count restores kDefaultRounds. Hashes made earlier still verify, as they
    // carry their own count.
    processDefaultRounds() = rounds > 0 ? rounds : kDefaultRounds;
}

int defaultRounds()
{
    return processDefaultRounds();
}

} // namespace tarvello::pin_hash
