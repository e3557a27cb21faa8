// The party form's rules.
#include "features/parties/domain/party_form_rules.h"

#include "core/models/gst_state.h"

#include <QtCore/QLocale>
#include <QtCore/QRegularExpression>
#include <QtCore/QUuid>

namespace tarvello::party_form {
namespace {

// Turns what is typed into the party form into values to store or show: it decodes a GSTIN, fills
// the billing address from it, builds the Contact to save and formats amounts. The functions share
// no changing state, so they can be called in any order. decodeGstin and autoFetch each trim and
// upper-case the text themselves and look up its first two characters in GstState. buildContact
// only tidies the GSTIN text and does not decode it.
std::optional<QString> trimmedOrNone(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    return trimmed;
}

// The check character of a GSTIN's first fourteen characters: each character's value in
// 0-9A-Z is weighted 1 and 2 alternately, the base-36 digits of every product are added,
// and the check character brings the sum to a multiple of 36. Nothing for a character
// outside 0-9A-Z.
std::optional<QChar> gstinCheckCharacter(const QString &first14)
{
    static const QString alphabet = QStringLiteral("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ");
    int sum = 0;
    for (qsizetype i = 0; i < first14.size(); ++i) {
        const qsizetype value = alphabet.indexOf(first14.at(i));
        if (value < 0)
            return std::nullopt;
        const int product = int(value) * (i % 2 == 0 ? 1 : 2);
        // A value is at most 35 and its weight at most 2, so a product has at most two base-36
        // digits, the quotient and the remainder. For Z at an odd index, 35 * 2 = 70 gives 1 + 34
        // = 35.
        sum += product / 36 + product % 36;
    }
    // A sum of 40 leaves 4, so the index is 32, which is W. The outer remainder turns 36 into 0
    // when the sum is already a multiple of 36; without it the index would run past the alphabet.
    return alphabet.at((36 - sum % 36) % 36);
}

} // namespace

GstinDecoding decodeGstin(const QString &text)
{
    static const QRegularExpression pattern(
        QStringLiteral("^[0-9]{2}[A-Z]{5}[0-9]{4}[A-Z]{1}[1-9A-Z]{1}Z[0-9A-Z]{1}$"));
    const QString gstin = text.trimmed().toUpper();
    GstinDecoding decoded;
    if (gstin.size() < 2)
        return decoded;
    if (const GstState *state = GstState::fromCode(gstin.left(2)))
        decoded.state = state->name;
    // Characters 3 to 12 are copied without a check of their shape, so a PAN can appear while
    // `valid` is still false.
    if (gstin.size() >= 12)
        decoded.pan = gstin.mid(2, 10);
    decoded.valid = pattern.match(gstin).hasMatch();
    if (gstin.size() == 15) {
        const std::optional<QChar> check = gstinCheckCharacter(gstin.left(14));
        // An empty result, from a character outside 0-9A-Z, counts as a failed check and is not
        // dereferenced.
        decoded.checkCharacterOk = check && *check == gstin.at(14);
    }
    return decoded;
}

AutoFetch autoFetch(const QString &gstin, const QString &billingAddress)
{
    const QString text = gstin.trimmed().toUpper();
    AutoFetch result;
    // Set before the early returns, so a failed fetch hands back the address exactly as typed,
    // untrimmed.
    result.address = billingAddress;
    if (text.size() < 2) {
        result.message = QStringLiteral("Please enter at least the first 2 digits of the GSTIN");
        return result;
    }
    const GstState *state = GstState::fromCode(text.left(2));
    if (!state) {
        // A code outside the GST table names no place; writing one into the address would
        // put a wrong state on the party's bills.
        result.message = QStringLiteral("\"") + text.left(2) + QStringLiteral("\" is not a GST state code");
        return result;
    }
    const QString pan = text.size() >= 12 ? text.mid(2, 10) : QString();
    const QString trimmed = billingAddress.trimmed();
    // The state is added only when the address does not contain it in any letter case. With a
    // state named Kerala, "12 Main Road" becomes "12 Main Road, Kerala", while "Kochi, KERALA"
    // stays as it is.
    if (trimmed.isEmpty())
        result.address = state->name;
    else if (!trimmed.toLower().contains(state->name.toLower()))
        result.address = trimmed + QStringLiteral(", ") + state->name;
    result.ok = true;
    result.message = QStringLiteral("Auto-detected: State = ") + state->name;
    if (!pan.isEmpty())
        result.message += QStringLiteral(", PAN = ") + pan;
    return result;
}

Contact buildContact(const FormInput &input, const std::optional<Contact> &edited, const QDateTime &now)
{
    Contact contact;
    if (edited) {
        contact.id = edited->id;
        contact.userId = edited->userId;
        contact.createdAt = edited->createdAt;
        contact.syncStatus = QStringLiteral("pending");
        // Every edit raises the version by one, so version 3 is saved as 4; a new party starts at
        // 1.
        contact.syncVersion = edited->syncVersion + 1;
        contact.lastSyncedAt = edited->lastSyncedAt;
        contact.serverUpdatedAt = edited->serverUpdatedAt;
        contact.deletedAt = edited->deletedAt;
    } else {
        contact.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
        contact.userId = QStringLiteral("local_default_user");
        contact.createdAt = now;
        contact.syncStatus = QStringLiteral("local_only");
        contact.syncVersion = 1;
    }
    contact.updatedAt = now;
    contact.name = input.name.trimmed();
    contact.company = trimmedOrNone(input.company);
    contact.gstin = trimmedOrNone(input.gstin.toUpper());
    contact.type = input.type;
    contact.email = trimmedOrNone(input.email);
    contact.phone = trimmedOrNone(input.phone);
    contact.address = trimmedOrNone(input.address);
    // With the box ticked, the billing text is stored as the shipping address too, and anything in
    // input.shippingAddress is ignored.
    contact.shippingAddress = trimmedOrNone(input.sameAsBilling ? input.address : input.shippingAddress);
    contact.openingReridar = input.openingReridar;
    contact.openingReridarType = input.openingReridarType;
    contact.openingReridarDate = input.openingReridarDate;
    contact.creditLimit = input.creditLimit;
    // The form carries no ledger totals, so they are zero even for an edited party and are not
    // copied from `edited`.
    contact.pendingDue = 0;
    contact.totalInvoices = 0;
    contact.totalPurchases = 0;
    contact.totalPaid = 0;
    return contact;
}

QString amountFieldText(double amount)
{
    if (amount == 0)
        return QStringLiteral("0");
    QString text = QString::number(amount, 'f', 2);
    // A finite amount has two decimals here, so the loop stops at the point at the latest and
    // leaves the zeros of the whole part: 1250.00 becomes "1250." and then "1250".
    while (text.endsWith(QLatin1Char('0')))
        text.chop(1);
    if (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    return text;
}

} // namespace tarvello::party_form
