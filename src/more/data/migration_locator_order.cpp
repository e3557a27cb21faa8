// Natural order of record locators, as an SQLite collation.
#include "more/data/migration_locator_order.h"

#include "core/database/sqlite/sqlite_database.h"

#include <sqlite3.h>

namespace tarvello {

namespace {

// Sorts record locators so that digits inside them count as numbers, and offers that order to
// SQLite. The comparison walks both texts once with an index in each, run of digits by run of
// digits, and the collation callback only wraps the bytes SQLite passes. A statement that names
// the collation fails on a connection where it was not installed.
bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

int collate(void *, int lengthA, const void *a, int lengthB, const void *b)
{
    return compareMigrationLocators(
        QByteArrayView(static_cast<const char *>(a), lengthA), QByteArrayView(static_cast<const char *>(b), lengthB));
}

} // namespace

int compareMigrationLocators(QByteArrayView a, QByteArrayView b)
{
    qsizetype i = 0;
    qsizetype j = 0;
    // Keeps only the first difference in leading zeros, used when all else is equal: "row:02"
    // comes after "row:2" yet before "row:3".
    int zerosTieBreak = 0;
    while (i < a.size() && j < b.size()) {
        if (isDigit(a[i]) && isDigit(b[j])) {
            const qsizetype startA = i;
            const qsizetype startB = j;
            while (i < a.size() && a[i] == '0')
                ++i;
            while (j < b.size() && b[j] == '0')
                ++j;
            const qsizetype digitsA = i;
            const qsizetype digitsB = j;
            while (i < a.size() && isDigit(a[i]))
                ++i;
            while (j < b.size() && isDigit(b[j]))
                ++j;
            // More significant digits is a larger number; as many compare digit by digit.
            if (i - digitsA != j - digitsB)
                return i - digitsA < j - digitsB ? -1 : 1;
            // Digits are compared as characters, so a run of any length cannot overflow an
            // integer.
            for (qsizetype k = 0; k < i - digitsA; ++k) {
                if (a[digitsA + k] != b[digitsB + k])
                    return a[digitsA + k] < b[digitsB + k] ? -1 : 1;
            }
            if (zerosTieBreak == 0 && digitsA - startA != digitsB - startB)
                zerosTieBreak = digitsA - startA < digitsB - startB ? -1 : 1;
            continue;
        }
        if (a[i] != b[j])
            return quint8(a[i]) < quint8(b[j]) ? -1 : 1;
        ++i;
        ++j;
    }
    if (i < a.size() || j < b.size())
        return i < a.size() ? 1 : -1;
    // Zero is left only for identical bytes.
    return zerosTieBreak;
}

void installMigrationLocatorCollation(sqlite::Database &database)
{
    database.check(
        sqlite3_create_collation_v2(database.handle(), "migration_locator", SQLITE_UTF8, nullptr, &collate, nullptr),
        QStringLiteral("create collation"));
}

} // namespace tarvello
