// The large shop the benchmarks measure: 20,000 products, 100,000 invoices and 400,000
// lines, written straight into a business database.
#pragma once

#include "core/database/sqlite/sqlite_database.h"

namespace tarvello::bench {

// `count` products "p0", "p1", … with ample stock.
void addProducts(sqlite::Database &db, int count);

// The products, then the invoices "i0" … and their four lines each; the WAL is
// checkpointed afterwards.
void addLargeShop(sqlite::Database &db);
// The same with `invoices` invoices.
void addLargeShop(sqlite::Database &db, int invoices);

} // namespace tarvello::bench
