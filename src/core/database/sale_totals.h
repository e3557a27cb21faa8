// What the posted sales sold, kept per product beside the lines, so that all-time figures
// (profit, best sellers, dead stock, category sales, item profitability) read a few
// thousand rows instead of joining every line to its bill.
//
// Table sale_totals, over the lines of posted bills (neither cancelled nor a draft), one row
// per product, bill owner, billed name, paid state, line unit and line cost:
//   product_id      the line's product (the product row may be gone)
//   user_id         the bill's owner; a bill without one counts as 'local_default_user',
//                   which the owner filter takes the same way
//   item_name       the line's snapshot name, '' for none
//   paid            1 for a bill whose status is "paid" (any case), else 0
//   unit            the line's unit as stored, '' for none
//   cost            the line's purchase price snapshot, 0 for none
//   lines           how many lines; a row whose count reaches 0 is removed
//   quantity, total the sums of the lines' quantity and total
//   gross           the sum of quantity × unit price
//   net             the sum of quantity × unit price less the line discount
//   stock_quantity  the sum of the lines' quantity in the stock unit
//   loose_quantity  the sum of the quantity of lines without one
// Sums count a missing value as 0, as SUM over the lines would leave it out.
//
// Table sale_totals_waiting holds the bill ids that lines name but no bill has (yet), so
// that a bill which comes later takes its lines in.
//
// Triggers on invoices and invoice_items keep both in the same transaction as every write:
// posting, editing, status and owner changes, deletions, and INSERT OR REPLACE (which needs
// recursive triggers, set on every connection the sqlite layer opens). They are temporary
// triggers of the connection, so the file itself carries none (a copy of it passes the
// restore's no-trigger check, and nothing runs in it that was not made here): every
// connection that writes bills or lines runs ensureSaleTotals first, as the database
// helper's open (through _ensureTablesExist) does.
//
// The functions below keep the per-buyer and per-method bill totals (sale_totals_bills.h),
// the per-day bill totals (sale_totals_days.h), the per-state bill totals
// (sale_totals_states.h) and the per-month and per-year line totals
// (sale_totals_months.h) alongside, the same way.
#pragma once

#include "core/database/sqlite/sqlite_database.h"

#include <chrono>
#include <stdexcept>

namespace tarvello {

// Makes the tables when they are missing and the connection's triggers. A file from before
// some table gets all of them filled from its bills and lines, in steps (see
// kept_totals_triggers.h): the steps run here for `fillFor` at most, and the rest is left to
// fillSaleTotalsStep, which a later open also goes on with. True when nothing is left to
// fill. Cheap when all is in place.
bool ensureSaleTotals(sqlite::Database &db, std::chrono::milliseconds fillFor = std::chrono::milliseconds(100));

// How many bills a step of the fill adds.
inline constexpr int kSaleTotalsFillStepBills = 2000;

// One step of the fill, in a transaction of its own: the lines and figures of the next
// `bills` bills are added to every table. True when the fill is done (the last step, or
// none under way). Throws the database's errors; a failed step leaves no trace.
bool fillSaleTotalsStep(sqlite::Database &db, int bills = kSaleTotalsFillStepBills);

// True while a fill is under way: the tables hold only part of the bills.
bool saleTotalsFilling(sqlite::Database &db);

// What a figure that reads the kept totals throws while a fill is under way, so that a
// report says they are being prepared rather than showing part of them.
class SaleTotalsPreparingError : public std::runtime_error
{
public:
    SaleTotalsPreparingError();
};
// Throws SaleTotalsPreparingError while a fill is under way.
void requireSaleTotals(sqlite::Database &db);

// For a writer that replaces most of the bills and lines in one transaction (a restore):
// call pauseSaleTotals inside the transaction before its first write, then rebuildSaleTotals
// after its last write and before the commit. Row by row upkeep is dropped in between, and
// a rolled-back transaction puts the triggers back with everything else.
void pauseSaleTotals(sqlite::Database &db);

// Fills the table afresh from the lines and (re)makes its triggers.
void rebuildSaleTotals(sqlite::Database &db);

} // namespace tarvello
