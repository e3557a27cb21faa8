// The temporary triggers that keep the tables of sale totals in step with the bills and
// lines, and the mark of a fill of those tables that is still under way.
//
// A fill (an older file's first open) adds the bills to the tables in steps, in the order of
// their ids, each step in a transaction of its own, while the program writes bills. Table
// sale_totals_fill holds one row while it runs:
//   upto     the id of the last bill filled; NULL before the first step
//   through  where the step under way ends; NULL for the last step
// The triggers keep a bill, and the lines naming it, only when it is filled already (its id
// no later than `upto`); a bill past it is added by the step that reaches it, as it stands
// then. So every bill counts once, whenever it is written. Bills without an id come last.
// The row goes with the last step, in the same transaction: a file whose row is there holds
// part of its totals, and its next open goes on from `upto`.
#pragma once

#include "core/database/sqlite/sqlite_database.h"

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <functional>
#include <vector>

namespace tarvello::kept_totals {

struct Trigger
{
    QString name;
    QString event; // "AFTER UPDATE ON invoices", …
    QString when; // what else must hold; empty for nothing
    QString removed; // what takes the OLD row's part away; empty for an insert
    QString added; // what adds the NEW row's part; empty for a delete
};
using Triggers = std::vector<Trigger>;

// `part` with every "%1" replaced by the bill's row or alias (NEW, OLD, i).
QString fill(const char *part, const QString &bill);

// The WHEN of an update: some part of the old bill (its key, posting, figures) is not the new's.
QString anyPartChanged(const QStringList &oldParts, const QStringList &newParts);

// The triggers "<table>_added", "<table>_removed" and "<table>_changed" on invoices.
// `bill(row, sign)` adds the bill in NEW or OLD (sign "") or takes it away (sign "-");
// `dropEmptied(row)` removes a key left with no bills; `changed` is the update's WHEN.
Triggers invoiceTriggers(const QString &table, const std::function<QString(const QString &, const QString &)> &bill,
    const std::function<QString(const QString &)> &dropEmptied, const QString &changed);

// Makes the triggers, each keeping only the bills already filled. An update whose old and
// new bill may lie on either side of the fill is made as three triggers: both sides, the
// old alone and the new alone.
void create(sqlite::Database &db, const Triggers &triggers);
void drop(sqlite::Database &db, const Triggers &triggers);
// The names `create` makes.
QStringList names(const Triggers &triggers);
// How many of `triggers` this connection has.
int countMade(sqlite::Database &db, const Triggers &triggers);

// The mark of a fill (see above).
void createFillTable(sqlite::Database &db);
// True while a fill is under way (the row is there); false when there is no table either.
bool filling(sqlite::Database &db);
// SQL true when the bill with id `key` is kept by the triggers.
QString keptFor(const QString &key);

// The bills of one step, as conditions on a bill id column (%c): each part is a range of
// the index on invoices (id) or the bills without an id, and no bill lies in two.
using StepParts = QStringList;
// `part` for the column `column` (i.id, ii.invoice_id).
QString partOn(const QString &part, const QString &column);

// "ON CONFLICT (key) DO UPDATE SET s = s + excluded.s, …;" for an insert that adds to a row.
QString addOnConflict(const QStringList &keyColumns, const QStringList &sums);

} // namespace tarvello::kept_totals
