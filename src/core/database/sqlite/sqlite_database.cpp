// The SQLite connection wrapper.
#include "core/database/sqlite/sqlite_database.h"

#include <QtCore/QAtomicInt>
#include <QtCore/QFile>

#include <sqlite3.h>

namespace tarvello::sqlite {

namespace {

// 1 while connections may be opened; open() refuses otherwise.
QAtomicInt factoryInstalled;
// Shared by all connections, so that no two nested transactions get the same savepoint name.
QAtomicInt savepointCounter;

// A full disk or a failing one is something the shopkeeper can act on, so those errors
// carry a sentence for the screen instead of SQLite's own text. Empty for other errors.
QString storageFailureMessage(int rc)
{
    // The low byte of an extended code is its primary code: SQLITE_IOERR_WRITE is 778, and 778 &
    // 0xff is 10, SQLITE_IOERR. One case thus covers the whole family.
    switch (rc & 0xff) {
    case SQLITE_FULL:
        return QStringLiteral("There is no room left to save this: the disk or the data file is full. "
                              "Nothing of this entry was saved; free some disk space and try again.");
    case SQLITE_IOERR:
        return QStringLiteral("The data file could not be read or written because of a disk error. "
                              "Nothing of this entry was saved; check the disk and try again.");
    default:
        return {};
    }
}

// Once, before the library first starts. Without memory statistics SQLite takes no
// process-wide lock on each of its allocations: with it, a connection busy writing (a data
// import's staging books) holds that lock so often that the counter's short reads on the
// shop's books queue behind it. Nothing here reads those statistics or sets a heap limit.
void configureLibrary()
{
    // A local static is initialised once even when several threads arrive together, so every way
    // into the library may call this freely.
    static const bool configured = [] {
        // Refused (SQLITE_MISUSE) only when something else already started the library.
        sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
        return true;
    }();
    // The variable exists only for its initialiser; the cast keeps the compiler from warning that
    // it is unused.
    static_cast<void>(configured);
}

} // namespace

SqliteError::SqliteError(const QString &message, int code)
    : std::runtime_error(message.toStdString())
    , _code(code)
{ }

// Compares with primary codes, so it relies on the error being made with the low byte of the
// result, as check() and exec() do.
bool SqliteError::isCorruption() const
{
    return _code == SQLITE_CORRUPT || _code == SQLITE_NOTADB;
}

// The name is searched in the list on each call and case matters. In a loop over many rows, the
// index is cheaper.
QVariant Row::value(const QString &column) const
{
    if (!columns)
        return {};
    return value(int(columns->indexOf(column)));
}

// When two columns share a name, as a join can give, the later one replaces the earlier.
QVariantMap Row::toMap() const
{
    QVariantMap map;
    if (!columns)
        return map;
    for (int i = 0; i < columns->size() && i < values.size(); ++i)
        map.insert(columns->at(i), values.at(i));
    return map;
}

// `cached` says who owns the statement: the database's cache when true, this object when false.
Statement::Statement(Database *database, sqlite3_stmt *statement, bool cached)
    : _database(database)
    , _statement(statement)
    , _cached(cached)
{ }

Statement::Statement(Statement &&other) noexcept
    : _database(other._database)
    , _statement(other._statement)
    , _cached(other._cached)
    , _columns(std::move(other._columns))
{
    // The source is emptied, or its destructor would release the statement the new object now
    // uses.
    other._statement = nullptr;
}

namespace {

// A cached statement goes back ready for its next use. The reset also ends its read, which would
// otherwise keep SQLite's lock on the file, and clearing the bindings drops pointers to bytes that
// the caller may free. A statement of its own is destroyed.
void release(sqlite3_stmt *statement, bool cached)
{
    if (!statement)
        return;
    if (cached) {
        sqlite3_reset(statement);
        sqlite3_clear_bindings(statement);
    } else {
        sqlite3_finalize(statement);
    }
}

} // namespace

Statement &Statement::operator=(Statement &&other) noexcept
{
    // Assigning an object to itself must not release the statement it is about to keep.
    if (this != &other) {
        release(_statement, _cached);
        _database = other._database;
        _statement = other._statement;
        _cached = other._cached;
        _columns = std::move(other._columns);
        other._statement = nullptr;
    }
    return *this;
}

Statement::~Statement()
{
    release(_statement, _cached);
}

void Statement::bindAll(const QVariantList &values)
{
    const int expected = sqlite3_bind_parameter_count(_statement);
    // SQLite would take a missing value silently as NULL, so the counts are compared before
    // anything is bound.
    if (values.size() != expected)
        throw SqliteError(
            QStringLiteral("Expected %1 bound values, got %2").arg(expected).arg(values.size()), SQLITE_RANGE);
    // SQLite counts parameters from 1, the list from 0.
    for (int i = 0; i < values.size(); ++i)
        bind(i + 1, values.at(i));
}

// These typed binders do without the QVariant that bind() takes apart; their positions count from
// 1 as well.
void Statement::bindNull(int position)
{
    _database->check(sqlite3_bind_null(_statement, position), QStringLiteral("bind"));
}

void Statement::bindInteger(int position, qint64 value)
{
    _database->check(sqlite3_bind_int64(_statement, position, value), QStringLiteral("bind"));
}

void Statement::bindReal(int position, double value)
{
    _database->check(sqlite3_bind_double(_statement, position, value), QStringLiteral("bind"));
}

namespace {

// SQLite binds a null pointer as NULL; empty text and blobs are values of their own.
const char *bytesOrEmpty(QByteArrayView bytes)
{
    return bytes.data() ? bytes.data() : "";
}

} // namespace

// SQLITE_STATIC makes SQLite keep the pointer without copying. The caller's bytes must stay in
// place and unchanged until the parameter is bound anew or the statement is reset or destroyed.
void Statement::bindTextView(int position, QByteArrayView utf8)
{
    _database->check(sqlite3_bind_text64(_statement, position, bytesOrEmpty(utf8), sqlite3_uint64(utf8.size()),
                         SQLITE_STATIC, SQLITE_UTF8),
        QStringLiteral("bind"));
}

// The bytes are borrowed just as in bindTextView, and the same lifetime rule holds.
void Statement::bindBlobView(int position, QByteArrayView bytes)
{
    _database->check(
        sqlite3_bind_blob64(_statement, position, bytesOrEmpty(bytes), sqlite3_uint64(bytes.size()), SQLITE_STATIC),
        QStringLiteral("bind"));
}

void Statement::bind(int position, const QVariant &value)
{
    int rc = SQLITE_OK;
    // An invalid variant is bound as NULL too, so callers can pass an empty QVariant for a missing
    // value.
    if (!value.isValid() || value.isNull()) {
        rc = sqlite3_bind_null(_statement, position);
    } else {
        switch (value.typeId()) {
        case QMetaType::Bool:
            rc = sqlite3_bind_int(_statement, position, value.toBool() ? 1 : 0);
            break;
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Long:
        case QMetaType::ULong:
        case QMetaType::Short:
        case QMetaType::UShort:
            // Whole numbers of every width go in as 64 bits, the one integer size SQLite hands
            // back.
            rc = sqlite3_bind_int64(_statement, position, value.toLongLong());
            break;
        case QMetaType::Double:
        case QMetaType::Float:
            rc = sqlite3_bind_double(_statement, position, value.toDouble());
            break;
        case QMetaType::QByteArray: {
            const QByteArray bytes = value.toByteArray();
            // SQLITE_TRANSIENT has SQLite copy the bytes at once, since the local array is gone
            // before the statement runs.
            rc = sqlite3_bind_blob64(
                _statement, position, bytes.constData(), sqlite3_uint64(bytes.size()), SQLITE_TRANSIENT);
            break;
        }
        default: {
            // Every type not named above is stored as the text it converts to. constData() of an
            // empty array is not a null pointer, so empty text stays empty text and does not turn
            // into NULL.
            const QByteArray text = value.toString().toUtf8();
            rc = sqlite3_bind_text64(
                _statement, position, text.constData(), sqlite3_uint64(text.size()), SQLITE_TRANSIENT, SQLITE_UTF8);
            break;
        }
        }
    }
    _database->check(rc, QStringLiteral("bind"));
}

// True means a row is ready to be read, false that the statement has finished. Anything else
// throws.
bool Statement::step()
{
    const int rc = sqlite3_step(_statement);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    // check() throws for each code that gets here; the return below only satisfies the compiler.
    _database->check(rc, QStringLiteral("step"));
    return false;
}

void Statement::reset()
{
    // The result is ignored because sqlite3_reset repeats the error of the last step, which step()
    // has already thrown.
    sqlite3_reset(_statement);
    sqlite3_clear_bindings(_statement);
}

int Statement::columnCount() const
{
    return sqlite3_column_count(_statement);
}

QString Statement::columnName(int index) const
{
    return QString::fromUtf8(sqlite3_column_name(_statement, index));
}

// The variant follows the type of the stored value, not the column's declared one, so the same
// column can yield a number in one row and text in another. NULL gives an invalid variant.
QVariant Statement::column(int index) const
{
    switch (sqlite3_column_type(_statement, index)) {
    case SQLITE_INTEGER:
        return QVariant(qint64(sqlite3_column_int64(_statement, index)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(_statement, index));
    case SQLITE_TEXT: {
        const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(_statement, index));
        // The length is asked after the text, when any conversion to UTF-8 is done, and passed on,
        // so that a zero character inside the text does not cut it short.
        return QVariant(QString::fromUtf8(text, sqlite3_column_bytes(_statement, index)));
    }
    case SQLITE_BLOB: {
        const auto *data = static_cast<const char *>(sqlite3_column_blob(_statement, index));
        return QVariant(QByteArray(data, sqlite3_column_bytes(_statement, index)));
    }
    default:
        return QVariant();
    }
}

// NULL gives a null string and a number its text form, where column() would keep the number.
QString Statement::text(int index) const
{
    const auto *value = reinterpret_cast<const char *>(sqlite3_column_text(_statement, index));
    return value ? QString::fromUtf8(value, sqlite3_column_bytes(_statement, index)) : QString();
}

// NULL and text that does not begin with a number both read as 0; ask columnType() first where
// that matters.
qint64 Statement::integer(int index) const
{
    return qint64(sqlite3_column_int64(_statement, index));
}

double Statement::real(int index) const
{
    return sqlite3_column_double(_statement, index);
}

// Ask for the type before reading the value in another form: a conversion by SQLite can change
// what the type call reports afterwards.
Statement::ColumnType Statement::columnType(int index) const
{
    switch (sqlite3_column_type(_statement, index)) {
    case SQLITE_INTEGER:
        return ColumnType::Integer;
    case SQLITE_FLOAT:
        return ColumnType::Real;
    case SQLITE_TEXT:
        return ColumnType::Text;
    case SQLITE_BLOB:
        return ColumnType::Blob;
    default:
        return ColumnType::Null;
    }
}

// The view points into SQLite's memory and holds only until the next step, a reset or a conversion
// of the same column. Copy what has to last longer.
QByteArrayView Statement::utf8(int index) const
{
    const auto *value = reinterpret_cast<const char *>(sqlite3_column_text(_statement, index));
    return value ? QByteArrayView(value, sqlite3_column_bytes(_statement, index)) : QByteArrayView();
}

// Fetches the value once and takes type and content from it, in place of several column calls that
// would each take the connection's lock. The bytes are a view into the row and end with the next
// step or reset.
Statement::Cell Statement::cell(int index, const ConnectionHold &) const
{
    // Read past sqlite3_column_value only while the connection's own lock is held.
    sqlite3_value *value = sqlite3_column_value(_statement, index);
    Cell cell;
    switch (sqlite3_value_type(value)) {
    case SQLITE_INTEGER:
        cell.type = ColumnType::Integer;
        cell.integer = sqlite3_value_int64(value);
        // A whole number fills both fields, so code that wants a real need not ask which type was
        // stored. Above 2^53 the real is only the nearest one.
        cell.real = static_cast<double>(cell.integer);
        break;
    case SQLITE_FLOAT:
        cell.type = ColumnType::Real;
        cell.real = sqlite3_value_double(value);
        break;
    case SQLITE_TEXT:
        cell.type = ColumnType::Text;
        // A text read as text gets a terminating zero, which copies a cell read from a page;
        // read as a blob its bytes come as stored, and in a UTF-8 file those are its UTF-8.
        if (_database->storesUtf8()) {
            cell.bytes
                = QByteArrayView(static_cast<const char *>(sqlite3_value_blob(value)), sqlite3_value_bytes(value));
        } else {
            cell.bytes
                = QByteArrayView(reinterpret_cast<const char *>(sqlite3_value_text(value)), sqlite3_value_bytes(value));
        }
        break;
    case SQLITE_BLOB:
        cell.type = ColumnType::Blob;
        cell.bytes = QByteArrayView(static_cast<const char *>(sqlite3_value_blob(value)), sqlite3_value_bytes(value));
        break;
    default:
        break;
    }
    return cell;
}

// Returns at most maxBytes of a text or blob, while `length` receives the full stored size, so a
// caller sees that something was cut when length is the larger. Other types come back whole, with
// length 0.
QVariant Statement::columnPrefix(int index, qsizetype maxBytes, qint64 *length) const
{
    *length = 0;
    switch (sqlite3_column_type(_statement, index)) {
    case SQLITE_TEXT: {
        // With no bytes wanted, only the length is of interest, and an empty text is returned with
        // it.
        if (maxBytes <= 0) {
            *length = sqlite3_column_bytes(_statement, index);
            return QVariant(QString());
        }
        const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(_statement, index));
        *length = sqlite3_column_bytes(_statement, index);
        qsizetype size = qsizetype(qMin<qint64>(*length, maxBytes));
        if (size < *length) {
            // Bytes of the form 10xxxxxx continue a UTF-8 character. "aé" is 61 C3 A9: with
            // maxBytes 2 the first byte left out is A9, so the size drops to 1, where C3 starts a
            // character. The result is "a", with length 3.
            while (size > 0 && (quint8(text[size]) & 0xC0) == 0x80)
                --size; // the cut falls inside a character: leave it out whole
        }
        return QVariant(QString::fromUtf8(text, size));
    }
    case SQLITE_BLOB: {
        if (maxBytes <= 0) {
            *length = sqlite3_column_bytes(_statement, index);
            return QVariant(QByteArray());
        }
        *length = sqlite3_column_bytes(_statement, index);
        // A blob that fits is read straight from the row; only a longer one takes the way through
        // a copy.
        if (*length <= maxBytes) {
            const auto *data = static_cast<const char *>(sqlite3_column_blob(_statement, index));
            return QVariant(QByteArray(data, qsizetype(*length)));
        }
        // Reading a blob expands it in the row until the next step (a zeroblob() is held as a
        // length alone); a copy of the value expands on its own and goes at once.
        sqlite3_value *copy = sqlite3_value_dup(sqlite3_column_value(_statement, index));
        // sqlite3_value_dup gives a null pointer when memory runs out, and the value calls below
        // need a real one.
        if (!copy)
            throw SqliteError(QStringLiteral("Out of memory while reading a value"), SQLITE_NOMEM);
        // The array takes its own copy of the first bytes, so the duplicate can be freed right
        // after. The length is above maxBytes here, so the read stays within the value.
        const QByteArray prefix(static_cast<const char *>(sqlite3_value_blob(copy)), maxBytes);
        sqlite3_value_free(copy);
        return QVariant(prefix);
    }
    default:
        return column(index);
    }
}

Row Statement::row() const
{
    // The names are gathered on the first row and shared by the later ones: a thousand rows hold
    // one list. Rows keep it alive even after the statement is gone.
    if (!_columns) {
        QStringList names;
        for (int i = 0; i < columnCount(); ++i)
            names.append(columnName(i));
        _columns = std::make_shared<const QStringList>(std::move(names));
    }
    Row row;
    row.columns = _columns;
    row.values.reserve(columnCount());
    for (int i = 0; i < columnCount(); ++i)
        row.values.append(column(i));
    return row;
}

// Takes over the handle, which the destructor closes.
Database::Database(sqlite3 *db, const QString &path)
    : _db(db)
    , _path(path)
{ }

bool Database::storesUtf8()
{
    // Below 0 means not asked yet. Two threads may both ask at first, but they find the same
    // answer, so no lock is needed.
    int known = _utf8.loadAcquire();
    if (known < 0) {
        // Fixed once the file has a table; read once per connection, on its first cell.
        QByteArray encoding;
        const auto keep = [](void *target, int, char **values, char **) {
            if (values[0])
                *static_cast<QByteArray *>(target) = values[0];
            return 0;
        };
        const int rc = sqlite3_exec(_db, "PRAGMA encoding", keep, &encoding, nullptr);
        // A failed read counts as not UTF-8. cell() then asks SQLite for text, which is right for
        // any encoding and merely costs a copy.
        known = rc == SQLITE_OK && encoding == "UTF-8" ? 1 : 0;
        _utf8.storeRelease(known);
    }
    return known == 1;
}

Database::~Database()
{
    // Cached statements belong to this object and are destroyed before the connection closes. No
    // Statement from the cache may outlive it.
    for (sqlite3_stmt *statement : std::as_const(_statementCache))
        sqlite3_finalize(statement);
    // The v2 close puts off the real closing until the last statement made by prepare() is
    // destroyed, where the plain one would refuse.
    sqlite3_close_v2(_db);
}

Statement Database::cached(const QString &sql)
{
    // Callers hold the lock. A statement is handed out only while the call that uses it
    // runs to completion, so no cached statement is ever in use twice.
    auto it = _statementCache.constFind(sql);
    // The key is the exact SQL text, so values should be bound and not written into it; otherwise
    // each value would fill an entry of its own.
    if (it != _statementCache.constEnd())
        return Statement(this, *it, true);
    // At 256 entries the whole cache is emptied. This leans on the rule above: a statement still
    // in use would be destroyed under its caller.
    if (_statementCache.size() >= 256) {
        for (sqlite3_stmt *statement : std::as_const(_statementCache))
            sqlite3_finalize(statement);
        _statementCache.clear();
    }
    sqlite3_stmt *statement = nullptr;
    const QByteArray text = sql.toUtf8();
    check(sqlite3_prepare_v3(_db, text.constData(), int(text.size()), SQLITE_PREPARE_PERSISTENT, &statement, nullptr),
        QStringLiteral("prepare"));
    // SQL that holds only blanks or comments prepares without an error but yields no statement.
    if (!statement)
        throw SqliteError(QStringLiteral("prepare: empty statement"), SQLITE_MISUSE);
    _statementCache.insert(sql, statement);
    return Statement(this, statement, true);
}

// SQLite calls `interrupt` about every `instructions` steps of its virtual machine while a
// statement runs; true makes that statement fail with SQLITE_INTERRUPT. The call comes from inside
// the statement, so it must not use this connection. An empty function removes the handler.
void Database::setProgressHandler(int instructions, std::function<bool()> interrupt)
{
    QMutexLocker guard(&_mutex);
    _interrupt = std::move(interrupt);
    if (!_interrupt) {
        sqlite3_progress_handler(_db, 0, nullptr, nullptr);
        return;
    }
    sqlite3_progress_handler(
        _db, instructions, [](void *self) -> int { return static_cast<Database *>(self)->_interrupt() ? 1 : 0; }, this);
}

// Returns the former limit, so a caller can put it back. A negative number changes nothing and
// only reads the limit.
int Database::setLengthLimit(int bytes)
{
    QMutexLocker guard(&_mutex);
    return sqlite3_limit(_db, SQLITE_LIMIT_LENGTH, bytes);
}

// Must directly follow the call that gave `rc`, with the lock still held: the message and the
// extended code are those of the connection's latest call, not of `rc` itself.
void Database::check(int rc, const QString &what) const
{
    if (rc == SQLITE_OK || rc == SQLITE_ROW || rc == SQLITE_DONE)
        return;
    const QString storage = storageFailureMessage(rc);
    SqliteError error(
        storage.isEmpty() ? what + QStringLiteral(": ") + QString::fromUtf8(sqlite3_errmsg(_db)) : storage, rc & 0xff);
    error.setExtendedCode(sqlite3_extended_errcode(_db));
    throw error;
}

void Database::exec(const QString &sql)
{
    QMutexLocker guard(&_mutex);
    // SQL run here may change tables, so the remembered column names are dropped. This is the one
    // place that does so; a schema change sent through execute() would leave old names behind.
    _columnCache.clear();
    char *message = nullptr;
    const int rc = sqlite3_exec(_db, sql.toUtf8().constData(), nullptr, nullptr, &message);
    if (rc != SQLITE_OK) {
        // SQLite may fail without a message of its own, for lack of memory for example; the
        // general text for the code stands in. The message is copied before it is freed.
        const QString text = message ? QString::fromUtf8(message) : QString::fromUtf8(sqlite3_errstr(rc));
        sqlite3_free(message);
        const QString storage = storageFailureMessage(rc);
        SqliteError error(storage.isEmpty() ? QStringLiteral("exec: ") + text : storage, rc & 0xff);
        error.setExtendedCode(sqlite3_extended_errcode(_db));
        throw error;
    }
}

// The statement belongs to the caller and stays out of the cache, so it can be stepped over a
// longer time and beside others. Only the preparing is locked, not its later use.
Statement Database::prepare(const QString &sql)
{
    QMutexLocker guard(&_mutex);
    sqlite3_stmt *statement = nullptr;
    const QByteArray text = sql.toUtf8();
    check(sqlite3_prepare_v2(_db, text.constData(), int(text.size()), &statement, nullptr), QStringLiteral("prepare"));
    if (!statement)
        throw SqliteError(QStringLiteral("prepare: empty statement"), SQLITE_MISUSE);
    return Statement(this, statement);
}

int Database::execute(const QString &sql, const QVariantList &values)
{
    // The guard is declared before the statement, so the statement is reset while the lock is
    // still held. select() and scalar() keep the same order.
    QMutexLocker guard(&_mutex);
    Statement statement = cached(sql);
    statement.bindAll(values);
    // Rows that the SQL may return, as with RETURNING, are stepped over and dropped.
    while (statement.step()) { }
    // Counts the rows the latest INSERT, UPDATE or DELETE changed directly, without those changed
    // by triggers. Other statements leave the former count standing.
    return sqlite3_changes(_db);
}

// All rows are copied out before the lock is released, so no read stays open on the file while the
// caller works through them. The whole result sits in memory.
std::vector<Row> Database::select(const QString &sql, const QVariantList &values)
{
    QMutexLocker guard(&_mutex);
    Statement statement = cached(sql);
    statement.bindAll(values);
    std::vector<Row> rows;
    while (statement.step())
        rows.push_back(statement.row());
    return rows;
}

QVariant Database::scalar(const QString &sql, const QVariantList &values)
{
    QMutexLocker guard(&_mutex);
    Statement statement = cached(sql);
    statement.bindAll(values);
    // No row and a NULL in the first column look alike to the caller. Queries that only test for
    // existence therefore select 1.
    if (!statement.step())
        return {};
    return statement.column(0);
}

// The value belongs to the connection, not to the thread. Where threads share it, hold lock() from
// the insert until this call.
qint64 Database::lastInsertRowId() const
{
    QMutexLocker guard(&_mutex);
    return sqlite3_last_insert_rowid(_db);
}

int Database::changes() const
{
    QMutexLocker guard(&_mutex);
    return sqlite3_changes(_db);
}

bool Database::inTransaction() const
{
    QMutexLocker guard(&_mutex);
    // Autocommit is off inside a BEGIN and inside an outermost savepoint alike, so both count as a
    // transaction.
    return sqlite3_get_autocommit(_db) == 0;
}

bool Database::tableExists(const QString &table)
{
    // Temporary tables are listed in another catalogue and are not found here.
    return scalar(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?"), { table }).isValid();
}

QStringList Database::columnNames(const QString &table)
{
    // pragma_table_info takes the table name as a bound value, so no identifier is spliced.
    QStringList names;
    // A table that does not exist gives an empty list and no error.
    for (const Row &row : select(QStringLiteral("SELECT name FROM pragma_table_info(?)"), { table }))
        names.append(row.value(0).toString());
    return names;
}

QStringList Database::cachedColumnNames(const QString &table)
{
    // columnNames() locks the same mutex again through select(), so it has to be a recursive one.
    QMutexLocker guard(&_mutex);
    auto it = _columnCache.constFind(table);
    if (it != _columnCache.constEnd())
        return *it;
    const QStringList names = columnNames(table);
    // An empty answer is not kept, so a table created later is found on the next call.
    if (!names.isEmpty())
        _columnCache.insert(table, names);
    return names;
}

// Copies the live database page by page through SQLite's backup interface, holding this
// connection's lock throughout. Every failure removes the target, so a file that is left there is
// a complete copy.
void Database::backupTo(const QString &targetPath)
{
    configureLibrary();
    QMutexLocker guard(&_mutex);
    QFile::remove(targetPath);
    sqlite3 *target = nullptr;
    int rc = sqlite3_open_v2(targetPath.toUtf8().constData(), &target,
        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        // The message is read before the close, which frees the handle. SQLite usually hands out a
        // handle even when opening fails, so it must be closed here too.
        const QString message = QString::fromUtf8(target ? sqlite3_errmsg(target) : sqlite3_errstr(rc));
        sqlite3_close_v2(target);
        QFile::remove(targetPath);
        throw SqliteError(QStringLiteral("backup: ") + message, rc);
    }
    sqlite3_backup *backup = sqlite3_backup_init(target, "main", _db, "main");
    if (!backup) {
        const QString message = QString::fromUtf8(sqlite3_errmsg(target));
        sqlite3_close_v2(target);
        QFile::remove(targetPath);
        throw SqliteError(QStringLiteral("backup: ") + message, SQLITE_ERROR);
    }
    // -1 copies all pages in a single step, so no writer gets in between and the copy shows one
    // moment. A busy database ends the step early and counts as a failure.
    rc = sqlite3_backup_step(backup, -1);
    // Finishing comes before the close, because the backup still uses the target's handle.
    sqlite3_backup_finish(backup);
    const int closeRc = sqlite3_close_v2(target);
    if (rc != SQLITE_DONE || closeRc != SQLITE_OK) {
        QFile::remove(targetPath);
        throw SqliteError(QStringLiteral("backup: ") + QString::fromUtf8(sqlite3_errstr(rc)), rc);
    }
}

// Takes SQLite's own mutex of the connection, not Database::lock(). It is recursive, so the calls
// that lock it for themselves still work on the same thread.
ConnectionHold::ConnectionHold(Database &database)
    : _mutex(sqlite3_db_mutex(database.handle()))
{
    sqlite3_mutex_enter(_mutex); // no-op for a connection opened without SQLite's locking
}

ConnectionHold::~ConnectionHold()
{
    sqlite3_mutex_leave(_mutex);
}

Transaction::Transaction(Database &database)
    : _database(database)
{
    // Locked by hand and kept until the destructor, so that no other thread's statement slips into
    // this transaction through the shared connection.
    _database.lock().lock();
    try {
        // SQLite knows no nested BEGIN, so a transaction within another becomes a savepoint that
        // can be undone alone.
        if (_database.inTransaction()) {
            _savepoint = QStringLiteral("sp_%1").arg(savepointCounter.fetchAndAddRelaxed(1));
            _database.exec(QStringLiteral("SAVEPOINT ") + _savepoint);
        } else {
            // IMMEDIATE takes the write lock at the start. What is read afterwards cannot be
            // changed by another connection before the commit, and a busy file shows here and not
            // midway.
            _database.execute(QStringLiteral("BEGIN IMMEDIATE"));
        }
    } catch (...) {
        // When a constructor throws, its destructor does not run, so the lock has to be given back
        // here.
        _database.lock().unlock();
        throw;
    }
}

Transaction::~Transaction()
{
    // Leaving the scope without a successful commit(), by an exception or an early return, undoes
    // the work.
    if (!_done) {
        try {
            if (_savepoint.isEmpty()) {
                _database.execute(QStringLiteral("ROLLBACK"));
            } else {
                // ROLLBACK TO undoes the changes but leaves the savepoint open; RELEASE takes it
                // off the stack.
                _database.exec(QStringLiteral("ROLLBACK TO ") + _savepoint);
                _database.exec(QStringLiteral("RELEASE ") + _savepoint);
            }
        } catch (const SqliteError &) {
            // The connection already rolled back (for example after SQLITE_FULL).
        }
    }
    _database.lock().unlock();
}

void Transaction::commit()
{
    if (_done)
        return;
    // Releasing a savepoint only hands its changes to the outer transaction; they are lost if that
    // one rolls back.
    if (_savepoint.isEmpty())
        _database.execute(QStringLiteral("COMMIT"));
    else
        _database.exec(QStringLiteral("RELEASE ") + _savepoint);
    // Set only once the statement has succeeded: a COMMIT that throws leaves it false, and the
    // destructor then rolls back.
    _done = true;
}

void DatabaseFactory::checkNativeLibrary()
{
    configureLibrary();
    sqlite3 *db = nullptr;
    // Opening a database in memory makes the library start without touching a file.
    const int rc = sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_MEMORY, nullptr);
    // Closed before the result is looked at, since a failed open can leave a handle as well;
    // closing a null one does nothing.
    sqlite3_close_v2(db);
    if (rc != SQLITE_OK)
        throw SqliteError(QStringLiteral("SQLite library check failed: ") + QString::fromUtf8(sqlite3_errstr(rc)), rc);
}

void DatabaseFactory::installNative()
{
    // The settings must be made before the first connection starts the library, after which SQLite
    // refuses them.
    configureLibrary();
    factoryInstalled.storeRelease(1);
}

bool DatabaseFactory::isInstalled()
{
    return factoryInstalled.loadAcquire() != 0;
}

// Connections already open stay usable; only later calls of open() are refused.
void DatabaseFactory::uninstall()
{
    factoryInstalled.storeRelease(0);
}

std::unique_ptr<Database> DatabaseFactory::open(const QString &path, OpenMode mode)
{
    if (!isInstalled())
        throw SqliteError(QStringLiteral("databaseFactory not initialized"), SQLITE_MISUSE);
    // Without SQLite's own mutex the connection must stay on one thread; in return its calls do no
    // locking.
    int flags = mode == OpenMode::ReadOnlyOneThread ? SQLITE_OPEN_NOMUTEX : SQLITE_OPEN_FULLMUTEX;
    switch (mode) {
    case OpenMode::ReadWriteCreate:
        flags |= SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
        break;
    case OpenMode::ReadWrite:
        flags |= SQLITE_OPEN_READWRITE;
        break;
    case OpenMode::ReadOnly:
    case OpenMode::ReadOnlyOneThread:
        flags |= SQLITE_OPEN_READONLY;
        break;
    }
    // Only with this flag does SQLite read parameters in the path, as in "file:shop.db?mode=ro"; a
    // plain path is taken literally.
    if (path.startsWith(QStringLiteral("file:")))
        flags |= SQLITE_OPEN_URI;
    configureLibrary();
    sqlite3 *db = nullptr;
    const int rc = sqlite3_open_v2(path.toUtf8().constData(), &db, flags, nullptr);
    if (rc != SQLITE_OK) {
        const QString message = QString::fromUtf8(db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
        sqlite3_close_v2(db);
        throw SqliteError(QStringLiteral("open %1: %2").arg(path, message), rc);
    }
    // From here on results carry the detailed code in their upper bits, which is why check() and
    // exec() mask them with 0xff.
    sqlite3_extended_result_codes(db, 1);
    // A statement that finds the file locked by another connection tries again for up to 5000 ms
    // before it fails with SQLITE_BUSY.
    sqlite3_busy_timeout(db, 5000);
    // A row that INSERT OR REPLACE deletes fires its delete triggers, so that totals kept
    // by triggers see it leave before its replacement comes.
    sqlite3_exec(db, "PRAGMA recursive_triggers = ON", nullptr, nullptr, nullptr);
    return std::unique_ptr<Database>(new Database(db, path));
}

} // namespace tarvello::sqlite
