// A fresh business database and a context for the stored-business tests.
#pragma once

#include "core/database/database_books.h"

#include <memory>

namespace tarvello::test {

struct BooksDatabase
{
    std::unique_ptr<sqlite::Database> db;
    books::BooksContext context;
    int signals = 0;
    QStringList changedTables; // what the last change signal named
    QString userId = QStringLiteral("local_default_user");

    BooksDatabase();
    BooksDatabase(const BooksDatabase &) = delete;
    BooksDatabase &operator=(const BooksDatabase &) = delete;

    sqlite::Database &sql() { return *db; }
    QVariant scalar(const QString &query, const QVariantList &values = {}) { return db->scalar(query, values); }
};

} // namespace tarvello::test
