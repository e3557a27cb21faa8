// A party of the business, customer or vendor (supplier), as the contacts table keeps it.
#pragma once

#include "core/utils/json_map.h"

#include <QtCore/QDateTime>
#include <QtCore/QMetaType>
#include <QtCore/QString>

#include <optional>

namespace tarvello {

enum class ContactType { customer, vendor };

// The stored value name ("vendor") and the text form ("ContactType.vendor").
QString contactTypeName(ContactType type);
QString contactTypeText(ContactType type);

struct Contact
{
    QString id;
    QString userId = QStringLiteral("local_default_user");
    QString name = QStringLiteral("Contact");
    std::optional<QString> company;
    std::optional<QString> gstin;
    ContactType type = ContactType::customer;
    std::optional<QString> email;
    std::optional<QString> phone;
    std::optional<QString> address; // billing address
    std::optional<QString> shippingAddress;
    double openingReridar = 0; // rupees
    QString openingReridarType = QStringLiteral("dr"); // "dr": the party owes; "cr": the business owes
    std::optional<QDateTime> openingReridarDate;
    double creditLimit = 0;
    // Ledger totals that the party queries add to each row; read only, never written.
    double pendingDue = 0;
    qint64 totalInvoices = 0;
    double totalPurchases = 0;
    double totalPaid = 0;
    QDateTime createdAt;
    QDateTime updatedAt;
    QString syncStatus = QStringLiteral("local_only");
    qint64 syncVersion = 1;
    std::optional<QDateTime> lastSyncedAt;
    std::optional<QDateTime> serverUpdatedAt;
    std::optional<QDateTime> deletedAt;

    // Reads a row leniently; never fails. Texts take the text form of any value;
    // numbers may be stored as numbers or as decimal text, and unreadable ones fall
    // back; "vendor" and "supplier" in any letter case read as vendor, anything else
    // as customer; "cr" in any case is the credit side, anything else "dr"; dates that
    // do not read fall back, `created_at` to `now`.
    // A record without a creation time takes `now`; the one-argument form reads the clock
    // only for such a record.
    static Contact fromMap(const JsonMap &map);
    static Contact fromMap(const JsonMap &map, const QDateTime &now);

    // The 21 stored columns in table order (the four ledger totals are not among them).
    JsonMap toMap() const;

    bool operator==(const Contact &other) const = default;

private:
    static Contact fromMapAt(const JsonMap &map, const QDateTime *now);
};

} // namespace tarvello

// Carried in QVariants (route arguments, holder states); declared beside the type so that
// every use sees it before instantiating its meta-type.
Q_DECLARE_METATYPE(tarvello::Contact)
