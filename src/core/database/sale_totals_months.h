// What the posted sales sold, kept per owner and month and per owner and year beside the
// lines, so that a report over a range of dates reads the years and months the range holds
// whole from a few rows each and only the lines of the days at its edges.
//
// The tables hold the lines of posted bills (neither cancelled nor a draft) dated by text;
// a bill dated otherwise, or not at all, lies in no range of dates. Their month key is
//   user_id   the bill's owner; 'local_default_user' for none, as the owner filter takes it
//   whole     1 when the date is no earlier than the first of its month ("2026-04-01…"
//             for "2026-04"), which every date the program writes is; 0 otherwise
//   month     the first seven characters of the date ("2026-04") when whole, else the
//             date itself, so that a date such as "2026-04-00" is still placed exactly
// A range from the first of month A to the first of month B holds the rows of whole = 1
// and A <= month < B, and of whole = 0 and A-01 <= month < B-01. The year tables are the
// same with a column `year` ("2026", whole when the date is no earlier than "2026-01-01").
//
// Table sale_totals_months (and sale_totals_years), one row per period key, product, line
// unit and line cost:
//   product_id, unit ('' for none), cost (the purchase price snapshot, 0 for none)
//   lines                 how many lines; a row whose count reaches 0 is removed
//   quantity              the sum of the lines' quantity
//   revenue               the sum of quantity × unit price less the line discount
//   stock_quantity        the sum of the lines' quantity in the stock unit
//   loose_quantity        the sum of the quantity of lines without one
//
// Table sale_totals_slabs (and sale_totals_slab_years), one row per period key, GST rate (rounded to 0.1) and the
// bill's place of supply ('' for none):
//   bills                 how many bills have a line at the rate
//   lines                 how many lines; a row whose count reaches 0 is removed
//   taxable               the lines' taxable value, as the GST summary works it out
//   tax_paise, total_paise            the lines' tax and total, each in whole paise
//   cgst_paise … igst_paise           the split of the lines that store one
//   unsplit_paise, half_paise         the tax of the lines that store none, and the
//                                     central half of each (which takes the odd paisa)
// Sums count a missing value as 0.
//
// Kept by temporary triggers on invoices and invoice_items in the same transaction as every
// write, made, paused and rebuilt with the per-product totals (see sale_totals.h); a bill
// that comes after its lines takes them in through the per-product totals' waiting list.
#pragma once

#include "core/database/sqlite/sqlite_database.h"

#include <QtCore/QString>

namespace tarvello::sale_totals_months {

bool exists(sqlite::Database &db);
// True when the tables are there, this connection's triggers keep them and no fill is
// under way: only then may a report read them.
bool isKept(sqlite::Database &db);
void createTables(sqlite::Database &db);
// Fills the tables afresh from the lines.
void fill(sqlite::Database &db);
// Adds the lines of the bills that `bills` (a condition on the alias i) holds for.
void addBills(sqlite::Database &db, const QString &bills);
void createTriggers(sqlite::Database &db);
void dropTriggers(sqlite::Database &db);

// The statements that add the lines of a bill row (NEW of invoices) that comes after them.
QString billAdded(const QString &bill);

// How many rows of the tables differ from the figures recomputed from the lines (a row
// missing on either side counts too, sums are compared to a millionth); 0 when they hold.
qint64 differences(sqlite::Database &db);

enum class Period { Month, Year };

// The tables of one period: per product, unit and cost, and per GST slab.
QString linesTableOf(Period period);
QString slabsTableOf(Period period);

// The period key condition of the rows from the first day of `from` up to, not including,
// the first day of `before` (both "yyyy-MM" for months, "yyyy" for years), with its values
// appended to `values`.
QString periodsSql(Period period, const QString &from, const QString &before, QVariantList &values);

} // namespace tarvello::sale_totals_months
