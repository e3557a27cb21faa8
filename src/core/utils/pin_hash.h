// Salted, slow hashes of short PINs: what the staff list and the master lock keep instead
// of the PIN itself.
#pragma once

#include <QtCore/QString>

namespace tarvello::pin_hash {

// PBKDF2-HMAC-SHA256. A four-digit PIN has only 10,000 values, so each guess must cost
// enough that trying them all on a stolen copy takes hours, not seconds.
inline constexpr int kDefaultRounds = 600000;

// The stored form "pbkdf2-sha256$<rounds>$<salt hex>$<hash hex>": the parameters travel
// with the hash, so a later change of the rounds still verifies older hashes.
// `rounds` of 0 means the process default (kDefaultRounds unless tests lowered it).
QString make(const QString &secret, int rounds = 0);

// Whether `secret` is the one `stored` was made from, compared in constant time. False
// for anything that is not a hash of this form (a clear PIN never matches here).
bool verify(const QString &secret, const QString &stored);

// Whether the text has the stored form (and so is no clear PIN).
bool isHash(const QString &stored);

// The rounds a stored hash names, 0 when it has not the stored form.
int roundsOf(const QString &stored);

// Compares two byte strings in time that depends only on their lengths.
bool constantTimeEquals(const QByteArray &left, const QByteArray &right);

// Tests only: the rounds make() uses by default (a whole suite at 600,000 would be slow).
void setDefaultRoundsForTests(int rounds);
int defaultRounds();

} // namespace tarvello::pin_hash
