// A customer's own sales invoices, read from the business database for the party ledger.
#pragma once

#include "core/models/contact.h"
#include "core/models/invoice.h"

#include <QtCore/QList>
#include <QtCore/QSet>
#include <QtCore/QString>

namespace tarvello {

namespace sqlite {
class Database;
}

// The invoices of owner `userId` that belong to `party` by the ledger's rule (its id, or
// its name where a row's id is empty or not in `knownIds`), newest date first in the order
// the sales holder reads them, each field read as the holder reads it and without lines.
// Only rows that may be the party's are read: another party's bills are never looked at.
// Throws the database's errors, and what the holder throws for a row of the party it
// cannot read (no id or number).
QList<Invoice> readPartyInvoices(
    sqlite::Database &db, const QString &userId, const Contact &party, const QSet<QString> &knownIds);
// The same over the business database (DatabaseHelper::instance()) and its signed-in owner.
QList<Invoice> readPartyInvoices(const Contact &party, const QSet<QString> &knownIds);

} // namespace tarvello
