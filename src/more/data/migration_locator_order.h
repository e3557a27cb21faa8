// The order of record locators as a reader of the source expects it: "row:2" before "row:10".
#pragma once

#include <QtCore/QByteArrayView>

namespace tarvello {

namespace sqlite {
class Database;
}

// Compares two locators (UTF-8) with every run of digits taken as the number it writes and
// everything else byte by byte: "row:9" < "row:10" < "row:100", "Sheet1!row:2" <
// "Sheet2!row:1". Equal numbers written with more leading zeros come after. Negative, zero or
// positive as strcmp.
int compareMigrationLocators(QByteArrayView a, QByteArrayView b);

// The collation "migration_locator" on `database` (per connection), for ORDER BY over
// source_locator.
void installMigrationLocatorCollation(sqlite::Database &database);

} // namespace tarvello
