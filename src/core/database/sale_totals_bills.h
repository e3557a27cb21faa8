// What the posted sales billed, kept per owner, party, billed name and payment method, so
// that all-time answers grouping bills by buyer or by payment method read a few rows
// instead of every bill.
//
// Table sale_totals_bills, over posted bills (neither cancelled nor a draft), one row per
//   user_id         the bill's owner; 'local_default_user' for none, as the owner filter
//                   takes it
//   contact_id      the bill's party as stored
//   customer_name   the billed name as stored
//   payment_method  the payment method as stored
//   bills           how many bills; a row whose count reaches 0 is removed
//   total           the sum of their total_amount (a missing one counts 0)
// A missing party, name or method is kept as X'' (an empty blob, which equals no text and
// which no bill stores), since a key column cannot be NULL: NULLIF(column, X'') gives the
// stored value back, NULL included.
//
// Kept by temporary triggers on invoices, which sale_totals.cpp makes, pauses and rebuilds
// together with the per-product totals (see sale_totals.h).
#pragma once

#include "core/database/sqlite/sqlite_database.h"

namespace tarvello::sale_totals_bills {

bool exists(sqlite::Database &db);
void createTable(sqlite::Database &db);
// Fills the table afresh from the bills.
void fill(sqlite::Database &db);
// Adds the bills that `bills` (a condition on the alias i) holds for.
void addBills(sqlite::Database &db, const QString &bills);
void createTriggers(sqlite::Database &db);
void dropTriggers(sqlite::Database &db);

} // namespace tarvello::sale_totals_bills
