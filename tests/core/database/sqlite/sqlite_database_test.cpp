// The SQLite layer: factory gate, bound values, triggers on replaced rows, transactions,
// backup, read-only opens.
#include "core/database/sqlite/sqlite_database.h"

#include "support/test_support.h"

#include <QtCore/QFile>

#include <sqlite3.h>

using namespace tarvello;
using namespace tarvello::sqlite;

// Exercises the SQLite layer against real files under the test's temporary path. Connections come
// from DatabaseFactory; scripts go through exec, single statements with bound values through
// execute, and row-by-row reads through prepare and step. Values are then read either by
// converting accessors or as cells, which need a ConnectionHold on the same connection. Failures
// are expected as SqliteError, whether from the factory, a refused write or a damaged file.
class SqliteDatabaseTest : public test::PlatformTest
{
protected:
    void SetUp() override
    {
        PlatformTest::SetUp();
        // Done before each test, so the test that uninstalls the factory cannot affect the ones
        // that run after it.
        DatabaseFactory::installNative();
    }
};

TEST_F(SqliteDatabaseTest, OpenBeforeTheFactoryIsInstalledFails)
{
    DatabaseFactory::uninstall();
    // Caught by hand because the message is checked too, which EXPECT_THROW alone would not do.
    try {
        DatabaseFactory::open(tempPath(QStringLiteral("a.db")));
        FAIL() << "open succeeded";
    } catch (const SqliteError &error) {
        EXPECT_STREQ(error.what(), "databaseFactory not initialized");
    }
    // The library check has to work without an installed factory, which is still the state at this
    // point.
    EXPECT_NO_THROW(DatabaseFactory::checkNativeLibrary());
}

// Memory statistics make every SQLite allocation take one process-wide lock, so a busy
// writer on one file holds up short reads on another: the layer turns them off before the
// library starts, and nothing is counted however much a connection allocates.
TEST_F(SqliteDatabaseTest, AllocationsAreNotCountedUnderAProcessWideLock)
{
    auto db = DatabaseFactory::open(tempPath(QStringLiteral("a.db")));
    db->execute(QStringLiteral("CREATE TABLE t (v TEXT)"));
    for (int i = 0; i < 100; ++i)
        db->execute(QStringLiteral("INSERT INTO t VALUES (?)"), { QString(1000, QLatin1Char('x')) });
    // Proves that the inserts really ran, so the zero below cannot come from a connection that did
    // no work.
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT count(*) FROM t")).toInt(), 100);
    // SQLite reports the bytes it currently has allocated. The connection is still open here, so
    // with statistics on the figure would be above zero.
    EXPECT_EQ(sqlite3_memory_used(), 0);
}

TEST_F(SqliteDatabaseTest, BoundValuesRoundTripWithTheirTypes)
{
    auto db = DatabaseFactory::open(tempPath(QStringLiteral("a.db")));
    // The columns have no declared type, so SQLite applies no conversion on insert and each value
    // keeps the type it was bound with.
    db->exec(QStringLiteral("CREATE TABLE t (a, b, c, d, e)"));
    // Spliced into the statement text, this would end the literal and drop the table. Bound, it is
    // only data: it must come back unchanged, and the table must still exist afterwards.
    const QString hostile = QStringLiteral("x'); DROP TABLE t; --");
    db->execute(QStringLiteral("INSERT INTO t VALUES (?, ?, ?, ?, ?)"),
        { qint64(7), 2.5, hostile, QByteArray("\0\1", 2), QVariant() });
    const auto rows = db->select(QStringLiteral("SELECT * FROM t"));
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].value(QStringLiteral("a")).toLongLong(), 7);
    EXPECT_EQ(rows[0].value(QStringLiteral("b")).toDouble(), 2.5);
    EXPECT_EQ(rows[0].value(QStringLiteral("c")).toString(), hostile);
    EXPECT_EQ(rows[0].value(QStringLiteral("d")).toByteArray(), QByteArray("\0\1", 2));
    EXPECT_TRUE(rows[0].value(QStringLiteral("e")).isNull());
    EXPECT_TRUE(db->tableExists(QStringLiteral("t")));
    EXPECT_EQ(db->columnNames(QStringLiteral("t")).size(), 5);
    // One value for a five-column table: SQLite refuses the statement, and that must surface as an
    // exception.
    EXPECT_THROW(db->execute(QStringLiteral("INSERT INTO t VALUES (?)"), { 1 }), SqliteError);
}

TEST_F(SqliteDatabaseTest, TypedColumnsConvertAsSqliteDoes)
{
    auto db = DatabaseFactory::open(tempPath(QStringLiteral("a.db")));
    db->exec(QStringLiteral("CREATE TABLE t (v)"));
    for (const QVariant &value : { QVariant(qint64(-42)), QVariant(2.75), QVariant(QStringLiteral("₹ 12.5 नमक")),
             QVariant(QStringLiteral("17abc")), QVariant() })
        db->execute(QStringLiteral("INSERT INTO t VALUES (?)"), { value });
    struct Expected
    {
        QString text;
        qint64 integer;
        double real;
        Statement::ColumnType type;
    };
    // SQLite converts text by its leading number, so "17abc" gives 17, while text that starts with
    // a currency sign gives 0. A real loses its fraction as an integer: 2.75 becomes 2.
    const Expected expected[] = {
        { QStringLiteral("-42"), -42, -42.0, Statement::ColumnType::Integer },
        { QStringLiteral("2.75"), 2, 2.75, Statement::ColumnType::Real },
        { QStringLiteral("₹ 12.5 नमक"), 0, 0.0, Statement::ColumnType::Text },
        { QStringLiteral("17abc"), 17, 17.0, Statement::ColumnType::Text },
        { QString(), 0, 0.0, Statement::ColumnType::Null },
    };
    // Rowid order is insertion order here, which is what lets the rows be matched one by one with
    // the expected array.
    Statement statement = db->prepare(QStringLiteral("SELECT v FROM t ORDER BY rowid"));
    for (const Expected &row : expected) {
        SCOPED_TRACE(row.text.toStdString());
        ASSERT_TRUE(statement.step());
        // SQLite leaves the reported type undefined once a value has been converted, so this check
        // must stay ahead of the accessors below.
        EXPECT_EQ(statement.columnType(0), row.type); // before any conversion
        // Each conversion of its own, in an order that would show a cached one leaking.
        EXPECT_EQ(statement.integer(0), row.integer);
        EXPECT_DOUBLE_EQ(statement.real(0), row.real);
        EXPECT_EQ(statement.text(0), row.text);
        // A null QString compares equal to an empty one, so the comparison above cannot tell SQL
        // NULL from empty text; this one can.
        EXPECT_EQ(statement.text(0).isNull(), row.text.isNull());
        EXPECT_EQ(QString::fromUtf8(statement.utf8(0)), row.text);
    }
    EXPECT_FALSE(statement.step());
}

// Cells give each stored value in its own type, text and bytes untouched; on a connection
// opened without SQLite's locking the hold does nothing and the cells read the same.
TEST_F(SqliteDatabaseTest, CellsGiveEachValueInItsStoredType)
{
    // The inner block lets go of the writing connection before the file is opened again in each of
    // the two modes.
    const QString path = tempPath(QStringLiteral("a.db"));
    {
        auto db = DatabaseFactory::open(path);
        db->exec(QStringLiteral("CREATE TABLE t (v)"));
        // The empty string is built from a Latin-1 literal so that it is empty but not null; it
        // has to be stored as text, distinct from the NULL in the last row.
        for (const QVariant &value : { QVariant(qint64(-42)), QVariant(2.75), QVariant(QStringLiteral("₹ 12.5 नमक")),
                 QVariant(QStringLiteral("17abc")), QVariant(QString(QLatin1String(""))),
                 QVariant(QByteArray("\x00\x01x", 3)), QVariant() })
            db->execute(QStringLiteral("INSERT INTO t VALUES (?)"), { value });
    }
    struct Expected
    {
        Statement::ColumnType type;
        qint64 integer;
        double real;
        QByteArray bytes;
    };
    // Unlike the accessors, a cell does not convert: 2.75 leaves integer at 0 where integer(0)
    // would give 2, and "17abc" leaves both numbers at 0. An integer is the exception and fills
    // both fields, -42 and -42.0.
    const Expected expected[] = {
        { Statement::ColumnType::Integer, -42, -42.0, {} },
        { Statement::ColumnType::Real, 0, 2.75, {} },
        { Statement::ColumnType::Text, 0, 0.0, QByteArray("₹ 12.5 नमक") },
        { Statement::ColumnType::Text, 0, 0.0, QByteArray("17abc") },
        { Statement::ColumnType::Text, 0, 0.0, QByteArray() },
        { Statement::ColumnType::Blob, 0, 0.0, QByteArray("\x00\x01x", 3) },
        { Statement::ColumnType::Null, 0, 0.0, {} },
    };
    for (const OpenMode mode : { OpenMode::ReadWrite, OpenMode::ReadOnlyOneThread }) {
        auto db = DatabaseFactory::open(path, mode);
        // Declared after the connection and before the statement, so on leaving the loop body the
        // statement goes first, then the hold, then the connection.
        const ConnectionHold hold(*db);
        Statement statement = db->prepare(QStringLiteral("SELECT v FROM t ORDER BY rowid"));
        for (const Expected &row : expected) {
            SCOPED_TRACE(row.bytes.toStdString());
            ASSERT_TRUE(statement.step());
            const Statement::Cell cell = statement.cell(0, hold);
            EXPECT_EQ(cell.type, row.type);
            EXPECT_EQ(cell.integer, row.integer);
            EXPECT_DOUBLE_EQ(cell.real, row.real);
            EXPECT_EQ(cell.bytes.toByteArray(), row.bytes);
        }
        EXPECT_FALSE(statement.step());
    }
}

// Text cells are UTF-8 whichever way the file keeps its text, stored or computed, and a
// column read after its cell still reads as text.
TEST_F(SqliteDatabaseTest, TextCellsAreUtf8InUtf8AndUtf16Files)
{
    for (const char *encoding : { "UTF-8", "UTF-16le", "UTF-16be" }) {
        SCOPED_TRACE(encoding);
        auto db = DatabaseFactory::open(tempPath(QString::fromLatin1(encoding) + QStringLiteral(".db")));
        db->exec(QStringLiteral("PRAGMA encoding = '") + QString::fromLatin1(encoding)
            + QStringLiteral("'; CREATE TABLE t (v); INSERT INTO t VALUES ('Ramesh नमक'), ('');"));
        const ConnectionHold hold(*db);
        // LOWER yields a computed value next to the stored one. It changes only the Latin letters,
        // so the Hindi word comes back as it was.
        Statement statement = db->prepare(QStringLiteral("SELECT v, LOWER(v) FROM t ORDER BY rowid"));
        ASSERT_TRUE(statement.step());
        const Statement::Cell stored = statement.cell(0, hold);
        EXPECT_EQ(stored.type, Statement::ColumnType::Text);
        EXPECT_EQ(stored.bytes.toByteArray(), QByteArray("Ramesh नमक"));
        const Statement::Cell lowered = statement.cell(1, hold);
        EXPECT_EQ(lowered.type, Statement::ColumnType::Text);
        EXPECT_EQ(lowered.bytes.toByteArray(), QByteArray("ramesh नमक"));
        EXPECT_EQ(statement.column(0), QVariant(QStringLiteral("Ramesh नमक")));
        EXPECT_EQ(statement.columnType(1), Statement::ColumnType::Text);
        ASSERT_TRUE(statement.step());
        // Empty text still has the type Text with no bytes; the type, not the length, separates it
        // from NULL.
        EXPECT_EQ(statement.cell(0, hold).type, Statement::ColumnType::Text);
        EXPECT_TRUE(statement.cell(0, hold).bytes.isEmpty());
        EXPECT_FALSE(statement.step());
    }
}

// SQLite fires delete triggers for rows removed by REPLACE only when recursive triggers are on,
// and they are off by default. The test therefore depends on the layer enabling them: replacing
// value 1 with 2 must log the old 1, and without the setting the table gone would stay empty.
TEST_F(SqliteDatabaseTest, ARowReplacedByInsertOrReplaceFiresItsDeleteTrigger)
{
    auto db = DatabaseFactory::open(tempPath(QStringLiteral("a.db")));
    db->exec(QStringLiteral("CREATE TABLE t (id TEXT PRIMARY KEY, v); CREATE TABLE gone (v);"
                            "CREATE TRIGGER t_gone AFTER DELETE ON t BEGIN INSERT INTO gone VALUES (OLD.v); END;"
                            "INSERT INTO t VALUES ('a', 1); INSERT OR REPLACE INTO t VALUES ('a', 2);"));
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT group_concat(v) FROM gone")).toString(), QStringLiteral("1"));
}

// A Transaction that leaves scope without commit undoes its work, so the first block leaves 0
// rows. In the nested case only the inner insert is undone: the outer one commits row 1, the count
// is 1, and no transaction stays open.
TEST_F(SqliteDatabaseTest, TransactionRollsBackUnlessCommitted)
{
    auto db = DatabaseFactory::open(tempPath(QStringLiteral("a.db")));
    db->exec(QStringLiteral("CREATE TABLE t (a)"));
    {
        Transaction tx(*db);
        db->execute(QStringLiteral("INSERT INTO t VALUES (1)"));
    }
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT COUNT(*) FROM t")).toInt(), 0);
    {
        Transaction outer(*db);
        db->execute(QStringLiteral("INSERT INTO t VALUES (1)"));
        {
            Transaction inner(*db);
            db->execute(QStringLiteral("INSERT INTO t VALUES (2)"));
        }
        outer.commit();
    }
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT COUNT(*) FROM t")).toInt(), 1);
    EXPECT_FALSE(db->inTransaction());
}

TEST_F(SqliteDatabaseTest, BackupCopiesAndReadOnlyRefusesWrites)
{
    auto db = DatabaseFactory::open(tempPath(QStringLiteral("a.db")));
    db->exec(QStringLiteral("CREATE TABLE t (a); INSERT INTO t VALUES (1), (2);"));
    db->backupTo(tempPath(QStringLiteral("copy.db")));
    auto copy = DatabaseFactory::open(tempPath(QStringLiteral("copy.db")), OpenMode::ReadOnly);
    EXPECT_EQ(copy->scalar(QStringLiteral("SELECT COUNT(*) FROM t")).toInt(), 2);
    EXPECT_THROW(copy->execute(QStringLiteral("INSERT INTO t VALUES (3)")), SqliteError);
    auto oneThread = DatabaseFactory::open(tempPath(QStringLiteral("copy.db")), OpenMode::ReadOnlyOneThread);
    EXPECT_EQ(oneThread->scalar(QStringLiteral("SELECT COUNT(*) FROM t")).toInt(), 2);
    EXPECT_THROW(oneThread->execute(QStringLiteral("INSERT INTO t VALUES (3)")), SqliteError);
    // ReadWrite does not create a missing file, unlike the default mode with which the other tests
    // start new databases.
    EXPECT_THROW(DatabaseFactory::open(tempPath(QStringLiteral("missing.db")), OpenMode::ReadWrite), SqliteError);
}

// SQLite does not read the file header until it is first needed, so opening the junk file has to
// succeed and the error appears at the first select. That is why open stands outside the try
// block.
TEST_F(SqliteDatabaseTest, GarbageFileReportsCorruption)
{
    const QString path = tempPath(QStringLiteral("junk.db"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(4096, 'x'));
    // Closing writes out the buffered bytes before SQLite opens the same path.
    file.close();
    auto db = DatabaseFactory::open(path);
    try {
        db->select(QStringLiteral("SELECT * FROM sqlite_master"));
        FAIL() << "read of a garbage file succeeded";
    } catch (const SqliteError &error) {
        EXPECT_TRUE(error.isCorruption()) << error.code();
    }
}
