// What the posted sales still owe and were paid, kept per owner and bill state, so that
// the all-bill figures of the balance sheet and the finance page read a few rows instead of
// every bill.
//
// Table sale_totals_states, over posted bills (neither cancelled nor a draft), one row per
//   user_id          the bill's owner; 'local_default_user' for none, as the owner filter
//                    takes it
//   status           the bill's status as stored (a posted bill always has one)
//   bills            how many bills; a row whose count reaches 0 is removed
//   paid_paise       the sum of each bill's paid_amount in whole paise (rounded per bill)
//   remaining_paise  the same of remaining_amount
//   tax_paise        the same of tax_amount
// Amounts missing on a bill count 0, as the reports' sums take them. A report's condition on
// the status (paid or not, pending) holds alike for every bill of a row.
//
// Kept by temporary triggers on invoices, which sale_totals.cpp makes, pauses and rebuilds
// together with the per-product totals (see sale_totals.h).
#pragma once

#include "core/database/sqlite/sqlite_database.h"

namespace tarvello::sale_totals_states {

bool exists(sqlite::Database &db);
// True when the table is there, this connection's triggers keep it and no fill is under
// way: only then may a report read it.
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

} // namespace tarvello::sale_totals_states
