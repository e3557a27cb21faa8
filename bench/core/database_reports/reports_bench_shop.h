// The reports bench database: three years of a busy shop (100,000 invoices with 500,000
// lines, 50,000 products with batches, 10,000 parties, purchases and expenses), generated
// once into the temp folder and reused by later runs of every bench that reads it.
#pragma once

#include "core/database/books_support.h"
#include "core/database/sqlite/sqlite_database.h"

#include <QtCore/QString>

#include <memory>

namespace tarvello::bench {

inline constexpr int kProducts = 50000;
inline constexpr int kContacts = 10000;
inline constexpr int kInvoices = 100000;
// How many invoices a fresh database gets: `TARVELLO_BENCH_INVOICES` when set (to measure a
// larger shop into its own TARVELLO_BENCH_DB file), else kInvoices.
int benchInvoices();
inline constexpr int kLinesPerInvoice = 5;
inline constexpr int kPurchases = 5000;
inline constexpr int kExpenses = 3000;

// The database file: `overrideVariable` from the environment when set, else `fileName` in
// the temp folder.
QString benchDatabasePath(const char *overrideVariable, const QString &fileName);

// Writes the shop's rows into a database that has the business schema.
void generateReportsShop(sqlite::Database &db);

// The shop of this process: opened at `TARVELLO_BENCH_DB` (else the temp folder), its
// schema steps run, generated on the first run, with books that tell nobody of writes.
struct ReportsShop
{
    std::unique_ptr<sqlite::Database> db;
    books::BooksContext context;
};
ReportsShop &reportsShop();

} // namespace tarvello::bench
