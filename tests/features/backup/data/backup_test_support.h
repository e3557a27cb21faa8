// A database fixture for packing tests, and reading a packed backup back.
#pragma once

#include "core/utils/json_map.h"
#include "database_test_support.h"
#include "features/backup/data/packaged_backup_result.h"
#include "features/backup/data/restore_result.h"

#include <QtCore/QByteArray>
#include <QtCore/QHash>
#include <QtCore/QStringList>

namespace tarvello::test {

// The entries of a backup ZIP, read with our reader.
struct UnpackedBackup
{
    QStringList names;
    QHash<QString, QByteArray> texts;

    explicit UnpackedBackup(const QByteArray &zip);
    JsonMap json(const QString &name) const;
};

// A ZIP of the given entries, in order, deflated as the packer does.
QByteArray zipOf(const QList<std::pair<QString, QByteArray>> &entries);
// The same with a "metadata.json" first that declares the digest of the payload entries
// (and no shop), so that a restore can check the file.
QByteArray zipWithDigest(const QList<std::pair<QString, QByteArray>> &entries);

// The rows of every business table a restore writes, in a stable order, for "equal" and
// "nothing changed" comparisons. The owner of the tables whose restored rows belong to
// every account reads as "*".
QString businessDump(sqlite::Database &db);

// Packs through ZipPackagingService on the test's account, local time in India.
class BackupTest : public DatabaseTest
{
protected:
    static void SetUpTestSuite();

    PackagedBackupResult pack();
    // Restores through ZipPackagingService; rethrows the restore's error. Most files here
    // are written by hand without a digest, so the default is what a picked file gets
    // after its warning.
    RestoreResult restore(const QByteArray &zip, RestoreConsent consent = { .otherShop = false, .unverified = true });
    // Runs `sql` (statements separated by ";" at line ends) on the open database.
    void runScript(const QString &sql);
    // Creates the database file from `sql` before the database service first opens it,
    // as an older version or another program would have left it.
    void seedFileBeforeOpen(const QString &sql);

    // A fixture or golden file of this test folder.
    static QString dataPath(const QString &relative);

    // `script` run by Python 3 with the arguments; stdout and stderr together.
    static QString runPython(const QString &script, const QStringList &arguments);
};

} // namespace tarvello::test
