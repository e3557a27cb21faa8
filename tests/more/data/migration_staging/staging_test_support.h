// The staging store's test fixture: a private data folder, a settable identity and the SQLite
// factory installed, all put back after each test.
#pragma once

#include "core/database/sqlite/sqlite_database.h"
#include "more/data/migration_staging_store.h"

#include <QtCore/QHash>
#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>

namespace tarvello::test {

class StagingStoreTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    MigrationStagingStore &store() { return MigrationStagingStore::instance(); }
    // Signs a fake identity in: the store reads `key` from the next call on.
    void signIn(const QString &key);
    // Everything the account provider answers from now on is the default user's.
    void signOut();
    QString folder() const { return _folder.path(); }

    // The staging file of `accountKey`, hashed independently of the store.
    QString stagingFileOf(const QString &accountKey) const;

private:
    QTemporaryDir _folder;
    std::shared_ptr<QString> _accountKey = std::make_shared<QString>(QStringLiteral("local_default_user"));
};

// A saved scan of `relativePaths` (each file 2048 bytes, modified kFileTime), with its job id
// and each file's id by relative path.
struct SavedJob
{
    QString jobId;
    QHash<QString, QString> fileIds;
    QString fileId(const QString &relativePath) const { return fileIds.value(relativePath); }
};
inline const QString kFileTime = QStringLiteral("2024-03-31T18:30:00.000Z");
SavedJob saveJobWithFiles(const QStringList &relativePaths);

// The first 20 hexadecimal digits of SHA-256 of `key`, computed with Qt's own digest.
QString expectedAccountHash(const QString &key);

// Runs the SQL script `sql` on a file of its own (older schema versions built by hand).
void runScript(const QString &path, const QString &sql);

} // namespace tarvello::test
