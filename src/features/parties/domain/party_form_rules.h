// The party form's rules: decoding a typed GSTIN, Auto-Fetch into the billing address,
// and the party a save builds.
#pragma once

#include "core/models/contact.h"

#include <QtCore/QDateTime>
#include <QtCore/QString>

#include <optional>

namespace tarvello::party_form {

// What a GSTIN says about itself, read locally.
struct GstinDecoding
{
    std::optional<QString> state; // the state of its first two digits, when that is a GST state code
    std::optional<QString> pan; // characters 3 to 12, once 12 are typed
    bool valid = false; // the whole text has the GSTIN pattern
    // Fifteen characters whose last is the check character the first fourteen give
    // (the GSTN's base-36 weighted sum); false for any other text.
    bool checkCharacterOk = false;
};

// Decodes `text` (trimmed, upper-cased first); fewer than 2 characters decode to nothing.
GstinDecoding decodeGstin(const QString &text);

// The outcome of Auto-Fetch: the message to show and, when it succeeded, the billing
// address to put in the field (unchanged when it already names the state).
struct AutoFetch
{
    bool ok = false;
    QString message;
    QString address;
};
AutoFetch autoFetch(const QString &gstin, const QString &billingAddress);

// What the form holds when saved.
struct FormInput
{
    QString name;
    QString company;
    QString gstin;
    ContactType type = ContactType::customer;
    QString email;
    QString phone;
    QString address;
    QString shippingAddress;
    bool sameAsBilling = false;
    double openingReridar = 0;
    QString openingReridarType = QStringLiteral("dr");
    QDateTime openingReridarDate;
    double creditLimit = 0;
};

// The party to store: a new one (fresh id, created now, owner left for the database to
// fill) or, with `edited`, that party changed: its id, owner and creation time kept, its
// sync version one further and marked "pending" so the change is synced.
Contact buildContact(const FormInput &input, const std::optional<Contact> &edited, const QDateTime &now);

// The text an amount field starts with: "0" for zero, else the amount with at most two
// decimals and no grouping ("1250", "99.5").
QString amountFieldText(double amount);

} // namespace tarvello::party_form
