// The invoice desk's sales list, read from the business database.
#pragma once

#include "features/invoices/domain/invoice_desk.h"

#include <QtCore/QString>

namespace tarvello {

namespace sqlite {
class Database;
}

// The invoices of owner `userId` as the desk keeps them, newest date first, in the order
// the sales holder reads them, with each field read as the holder reads it; and of every
// line of those invoices only its name and quantity, in stored order. No row is kept as a
// map and no line is read whole. Throws the database's errors, and what the holder throws
// for an invoice row it cannot read (no id or number).
invoice_desk::DeskList readDeskList(sqlite::Database &db, const QString &userId);
// The same over the business database (DatabaseHelper::instance()) and its signed-in owner.
invoice_desk::DeskList readDeskList();

// Of the invoices of owner `userId` that pass the chip `filter` (passesFilter), the key
// figures over all of them, and `count` of them from `offset` on in the desk's order
// (newest date first, or the reverse), read as readDeskList() reads them, with their lines.
// Only the page's bills and lines are read whole; the figures come from one query.
invoice_desk::DeskPage readDeskPage(
    sqlite::Database &db, const QString &userId, const QString &filter, bool newestFirst, int offset, int count);
// The same over the business database and its signed-in owner.
invoice_desk::DeskPage readDeskPage(const QString &filter, bool newestFirst, int offset, int count);

// What the typed search `query` shows, read from the books of owner `userId`: where it
// matches a customer group, the bills of every group that may match (DeskSearch::parties);
// else the figures (when asked) and one page of the bills whose own texts or lines hold it,
// each matched, ordered and read as the desk's index and derive() match, order and read
// them over the whole list. Throws the database's errors, and SqliteError when abandoned.
invoice_desk::DeskSearch readDeskSearch(
    sqlite::Database &db, const QString &userId, const invoice_desk::DeskSearchQuery &query);
// The same over the business database and its signed-in owner.
invoice_desk::DeskSearch readDeskSearch(const invoice_desk::DeskSearchQuery &query);

} // namespace tarvello
