// Our small layer over the SQLite C API: one connection, prepared statements with bound
// values, transactions as RAII guards, and the backup API.
//
// Every database the application opens (the business database, the staging database,
// read-only foreign files) goes through DatabaseFactory, which start-up installs after
// checking that the native library works. A Database is safe to share between threads:
// each call takes the connection's lock, and `lock()` holds it across several calls.
#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QByteArrayView>
#include <QtCore/QHash>
#include <QtCore/QRecursiveMutex>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QVariant>

#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

struct sqlite3;
struct sqlite3_mutex;
struct sqlite3_stmt;

namespace tarvello::sqlite {

class SqliteError : public std::runtime_error
{
public:
    SqliteError(const QString &message, int code = 1);
    int code() const { return _code; } // primary result code
    int extendedCode() const { return _extendedCode; }
    void setExtendedCode(int code) { _extendedCode = code; }
    bool isCorruption() const; // SQLITE_CORRUPT or SQLITE_NOTADB

private:
    int _code;
    int _extendedCode = 0;
};

// One result row: column names are shared by all rows of a result.
struct Row
{
    std::shared_ptr<const QStringList> columns;
    QVariantList values;

    QVariant value(const QString &column) const;
    QVariant value(int index) const { return index >= 0 && index < values.size() ? values.at(index) : QVariant(); }
    QVariantMap toMap() const;
};

class Database;
class ConnectionHold;

class Statement
{
public:
    Statement(Statement &&other) noexcept;
    Statement &operator=(Statement &&other) noexcept;
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;
    ~Statement();

    // Binds positional values (1-based positions follow list order). A null or invalid
    // QVariant binds NULL; bools bind 0/1; QByteArray binds a blob.
    void bindAll(const QVariantList &values);
    void bind(int position, const QVariant &value);
    // Binding without a QVariant, for loops over many rows. The bytes of bindTextView and
    // bindBlobView are not copied: they must stay valid until the next step has run.
    void bindNull(int position);
    void bindInteger(int position, qint64 value);
    void bindReal(int position, double value);
    void bindTextView(int position, QByteArrayView utf8);
    void bindBlobView(int position, QByteArrayView bytes);
    // Steps once; true when a row is ready.
    bool step();
    void reset();

    int columnCount() const;
    QString columnName(int index) const;
    QVariant column(int index) const; // qint64, double, QString, QByteArray or null
    // A column read straight into its C++ type, for loops over many rows: SQLite's own
    // conversion of the stored value (NULL gives a null QString, 0 or 0.0).
    QString text(int index) const;
    qint64 integer(int index) const;
    double real(int index) const;
    enum class ColumnType { Integer, Real, Text, Blob, Null };
    ColumnType columnType(int index) const;
    // The column's UTF-8 text without a copy: valid until the next step, reset or read of
    // the same column in another type. Empty for NULL.
    QByteArrayView utf8(int index) const;
    // One column of the current row read in one call into SQLite, for a loop over many rows
    // inside a ConnectionHold of the statement's connection (which makes the read safe): its
    // type with its number, or its UTF-8 text or bytes (valid until the next step or reset).
    struct Cell
    {
        ColumnType type = ColumnType::Null;
        qint64 integer = 0; // Integer
        double real = 0.0; // Integer and Real
        QByteArrayView bytes; // Text and Blob
    };
    Cell cell(int index, const ConnectionHold &hold) const;
    // As column(), but text and blobs are copied only up to `maxBytes` bytes (text cut before a
    // character that would not fit), and `length` receives their whole length in bytes (0 for
    // other values). Copies nothing of text or a blob when `maxBytes` is 0, so a large value
    // can be judged before any of it is built.
    QVariant columnPrefix(int index, qsizetype maxBytes, qint64 *length) const;
    Row row() const;

private:
    friend class Database;
    Statement(Database *database, sqlite3_stmt *statement, bool cached = false);

    Database *_database = nullptr;
    sqlite3_stmt *_statement = nullptr;
    bool _cached = false; // owned by the connection's cache: reset, not finalised
    mutable std::shared_ptr<const QStringList> _columns;
};

enum class OpenMode {
    ReadWriteCreate,
    ReadWrite,
    ReadOnly, // SQLITE_OPEN_READONLY; writes fail
    // Read-only and used by one thread only: SQLite skips its per-call locking, which a
    // long read of every row of a large file feels. Not to be shared between threads.
    ReadOnlyOneThread,
};

class Database
{
public:
    ~Database();
    Database(const Database &) = delete;
    Database &operator=(const Database &) = delete;

    const QString &path() const { return _path; }

    // Runs one or more statements with no values (schema, pragmas).
    void exec(const QString &sql);
    // execute/select/scalar keep their prepared statements per SQL text (a bounded cache),
    // so the constant SQL of the postings is parsed once per connection.
    // Runs one statement with bound values; returns the number of changed rows.
    int execute(const QString &sql, const QVariantList &values = {});
    // Runs one query and returns all its rows.
    std::vector<Row> select(const QString &sql, const QVariantList &values = {});
    // The first column of the first row, or an invalid QVariant.
    QVariant scalar(const QString &sql, const QVariantList &values = {});
    Statement prepare(const QString &sql);

    qint64 lastInsertRowId() const;
    int changes() const;
    bool inTransaction() const;

    // True when `table` exists (name compared exactly).
    bool tableExists(const QString &table);
    QStringList columnNames(const QString &table);
    // columnNames kept per table until the next exec() (schema steps run through exec).
    QStringList cachedColumnNames(const QString &table);

    // Copies the whole database to `targetPath` through the backup API (the target is
    // replaced). Throws on failure; a partial target is removed.
    void backupTo(const QString &targetPath);

    // Calls `interrupt` every `instructions` virtual-machine steps of a running statement;
    // when it returns true the statement stops with SQLITE_INTERRUPT (a SqliteError). An
    // empty function removes the handler. Used to bound queries over foreign files.
    void setProgressHandler(int instructions, std::function<bool()> interrupt);
    // The largest text, blob or row the connection will make, in bytes (SQLITE_LIMIT_LENGTH);
    // a statement that would make a larger one fails with SQLITE_TOOBIG. Returns the old limit.
    int setLengthLimit(int bytes);

    // Held across several calls that must not interleave with other threads.
    QRecursiveMutex &lock() { return _mutex; }
    sqlite3 *handle() const { return _db; }

    // Throws SqliteError with the connection's last message when rc is an error code.
    void check(int rc, const QString &what) const;

private:
    friend class DatabaseFactory;
    Database(sqlite3 *db, const QString &path);
    Statement cached(const QString &sql);

    sqlite3 *_db = nullptr;
    QHash<QString, sqlite3_stmt *> _statementCache;
    QHash<QString, QStringList> _columnCache;
    QString _path;
    std::function<bool()> _interrupt;
    mutable QRecursiveMutex _mutex;
};

// Keeps SQLite's own lock of a connection on this thread until destroyed, so that the calls
// of a long loop over rows take it again without an atomic operation each, and cells can be
// read. Take Database::lock() first, so that the two locks are always taken in that order.
class ConnectionHold
{
public:
    explicit ConnectionHold(Database &database);
    ~ConnectionHold();
    ConnectionHold(const ConnectionHold &) = delete;
    ConnectionHold &operator=(const ConnectionHold &) = delete;

private:
    sqlite3_mutex *_mutex;
};

// BEGIN on construction (IMMEDIATE for writers), ROLLBACK in the destructor unless
// commit() ran. Nested guards on one connection become savepoints.
class Transaction
{
public:
    explicit Transaction(Database &database);
    ~Transaction();
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;

    void commit();

private:
    Database &_database;
    QString _savepoint; // empty for the outermost transaction
    bool _done = false;
};

class DatabaseFactory
{
public:
    // Opens and closes an in-memory database; throws SqliteError when the native
    // library does not work.
    static void checkNativeLibrary();
    // Makes the native factory the process-wide default. Opens before this throw
    // "databaseFactory not initialized".
    static void installNative();
    static bool isInstalled();
    // For tests: back to the state before installNative().
    static void uninstall();

    static std::unique_ptr<Database> open(const QString &path, OpenMode mode = OpenMode::ReadWriteCreate);
};

} // namespace tarvello::sqlite
