// What the posted sales billed, kept per owner and day, so that a report over whole days
// reads one row a day instead of every bill of the period.
//
// Table sale_totals_days, over posted bills (neither cancelled nor a draft) whose date is a
// text or missing (a number or blob date is left to the bills themselves), one row per
//   user_id         the bill's owner; 'local_default_user' for none, as the owner filter
//                   takes it
//   day             the first ten characters of the bill's date as stored ("2026-04-01"),
//                   X'' (an empty blob) for a bill without a date
//   bills           how many bills; a row whose count reaches 0 is removed
//   total_paise     the sum of each bill's total_amount in whole paise (rounded per bill)
//   taxable_paise   the same of its taxable value: subtotal for bills of basis 2 on,
//                   subtotal less discount_amount before
//   discount_paise  the same of discount_amount
//   tax_paise       the same of tax_amount
// Amounts missing on a bill count 0, as the reports' sums take them.
//
// Kept by temporary triggers on invoices, which sale_totals.cpp makes, pauses and rebuilds
// together with the per-product totals (see sale_totals.h).
#pragma once

#include "core/database/sqlite/sqlite_database.h"

namespace tarvello::sale_totals_days {

bool exists(sqlite::Database &db);
// True when the table is there, this connection's triggers keep it and no fill is under
// way: only then may a report read it (an open that could not make them leaves the bills to be summed).
bool isKept(sqlite::Database &db);
void createTable(sqlite::Database &db);
// Fills the table afresh from the bills.
void fill(sqlite::Database &db);
// Adds the bills that `bills` (a condition on the alias i) holds for.
void addBills(sqlite::Database &db, const QString &bills);
void createTriggers(sqlite::Database &db);
void dropTriggers(sqlite::Database &db);

// How many rows of the kept table differ from the figures recomputed from the bills (a
// row missing on either side counts too); 0 when the kept figures hold.
qint64 differences(sqlite::Database &db);

// The taxable value of a bill row (alias `bill`) in whole paise, as the table keeps it.
QString taxablePaiseOf(const QString &bill);

} // namespace tarvello::sale_totals_days
