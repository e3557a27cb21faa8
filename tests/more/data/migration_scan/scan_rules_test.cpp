// The folder rules of the Stage-1 scan, as pure path tables.
#include "more/data/migration_scan_rules.h"

#include "scan_fixtures.h"
#include "support/test_support.h"

using namespace tarvello;
using tarvello::test::q;

TEST(MigrationScanRules, SkipsPersonalAndForeignProfileFolders)
{
    const struct
    {
        const char *folder;
        const char *root;
        const char *key;
        bool skipped;
    } cases[] = {
        { R"(C:\Users\asha\Documents)", R"(C:\)", "marg", false },
        { R"(C:\Users\asha\Desktop)", R"(C:\)", "marg", false },
        { R"(C:\Users\asha\Documents\Photos2019)", R"(C:\)", "marg", true },
        { R"(C:\Users\asha\Documents\Photos)", R"(C:\)", "marg", true },
        { R"(C:\Users\asha\Projects)", R"(C:\)", "marg", true },
        { R"(C:\Users\asha\Documents\Marg ERP)", R"(C:\)", "marg", false },
        { R"(C:\Users\asha\OneDrive\MargData)", R"(C:\)", "marg", false },
        { R"(C:\Users\asha\AppData)", R"(C:\)", "marg", false },
        { R"(C:\Users\asha\AppData\Local)", R"(C:\)", "marg", false },
        { R"(C:\Users\asha\AppData\Roaming)", R"(C:\)", "marg", false },
        { R"(C:\Users\asha\AppData\Local\Programs)", R"(C:\)", "marg", false },
        { R"(C:\Users\asha\AppData\Local\Programs\MargERP9)", R"(C:\)", "marg", false },
        { R"(C:\Users\asha\AppData\Local\Programs\Other)", R"(C:\)", "marg", true },
        { R"(C:\Users\asha\AppData\Local\Temp)", R"(C:\)", "marg", true },
        { R"(C:\Users)", R"(C:\)", "marg", false },
        { R"(C:\Users\asha)", R"(C:\)", "marg", false },
        { R"(C:\Program Files\Tally)", R"(C:\)", "tally", false },
        { R"(D:\Old Books\Photos)", R"(D:\Old Books)", "marg", true },
        { R"(D:\Old Books\Marg\Photos)", R"(D:\Old Books)", "marg", false },
        { R"(D:\Old Books\Ledgers)", R"(D:\Old Books)", "marg", false },
        { R"(C:\Users\asha\Documents)", R"(C:\Users\asha\Documents)", "marg", false },
        // The third source's own name marks its folders.
        { R"(C:\Users\asha\Documents\Duruda)", R"(C:\)", "duruda", false },
        { R"(C:\Users\asha\Pictures\Duruda Backups)", R"(C:\)", "duruda", false },
        { R"(C:\Users\asha\Projects\Duruda)", R"(C:\)", "duruda", false },
        { R"(C:\Users\asha\Projects\Duruda)", R"(C:\)", "unknown", true },
        // POSIX: "home" stands in for "Users".
        { "/home/asha/Documents", "/", "marg", false },
        { "/home/asha/Documents/Photos", "/", "marg", true },
        { "/home/asha/projects", "/", "marg", true },
        { "/home/asha/projects/marg", "/", "marg", false },
        { "/srv/books", "/", "marg", false },
    };
    for (const auto &c : cases)
        EXPECT_EQ(detail::_shouldSkipDirectory(q(c.folder), q(c.root), q(c.key)), c.skipped)
            << c.folder << " from " << c.root;
}

TEST(MigrationScanRules, ConsidersFilesOnlyWhereThePrivacyRulesAllow)
{
    const struct
    {
        const char *folder;
        const char *root;
        const char *key;
        bool considered;
    } cases[] = {
        { R"(C:\Users\asha)", R"(C:\Users\asha)", "marg", false },
        { R"(C:\)", R"(C:\)", "marg", true },
        { R"(C:\Temp)", R"(C:\)", "marg", true },
        { R"(C:\Users\asha\Documents)", R"(C:\)", "marg", false },
        { R"(C:\Users\asha\Documents\Marg ERP)", R"(C:\)", "marg", true },
        { R"(C:\Users\asha\AppData\Local\Programs)", R"(C:\)", "marg", true },
        { R"(D:\Old Books)", R"(D:\Old Books)", "marg", true },
        { R"(D:\Old Books\Ledgers)", R"(D:\Old Books)", "marg", true },
        { R"(C:\Users\asha)", R"(C:\Users)", "marg", false },
        { R"(C:\Users\asha\Shop)", R"(C:\Users)", "marg", false },
        { R"(C:\Users\asha\Shop\Marg)", R"(C:\Users)", "marg", true },
        { R"(C:\Users\asha\Documents)", R"(C:\Users\asha\Documents)", "marg", true },
        { "/home/asha", "/home/asha", "marg", false },
        { "/home/asha/Documents", "/", "marg", false },
        { "/home/asha/Documents/tally", "/", "tally", true },
    };
    for (const auto &c : cases)
        EXPECT_EQ(detail::_shouldInspectDirectory(q(c.folder), q(c.root), q(c.key)), c.considered)
            << c.folder << " from " << c.root;
}

TEST(MigrationScanRules, RegistersUnknownFormatsAtOnceOnlyInVendorOrDataFoldersOfADrive)
{
    const struct
    {
        const char *folder;
        const char *root;
        bool atOnce;
    } cases[] = {
        { R"(C:\TallyPrime\Data)", R"(C:\)", true },
        { R"(C:\Temp)", R"(C:\)", false },
        { R"(C:\Company Data)", R"(C:\)", true },
        { R"(C:\Shop\Backups)", R"(C:\)", true },
        { R"(C:\Shop\Backups2)", R"(C:\)", false },
        { R"(D:\Old Books\Anything)", R"(D:\Old Books)", true },
    };
    for (const auto &c : cases)
        EXPECT_EQ(detail::_shouldInspectUnknownFormat(q(c.folder), q(c.root), q("tally")), c.atOnce) << c.folder;
}

TEST(MigrationScanRules, RootsProfilesAndVendorNames)
{
    EXPECT_TRUE(detail::_isDriveRoot(q(R"(C:\)")));
    EXPECT_TRUE(detail::_isDriveRoot(q("/")));
    EXPECT_FALSE(detail::_isDriveRoot(q(R"(D:\Old Books)")));
    EXPECT_TRUE(detail::_isUserProfileRoot(q(R"(C:\Users\asha)")));
    EXPECT_TRUE(detail::_isUserProfileRoot(q("/home/asha")));
    EXPECT_FALSE(detail::_isUserProfileRoot(q(R"(C:\Users)")));
    EXPECT_FALSE(detail::_isUserProfileRoot(q(R"(C:\Users\asha\Documents)")));

    EXPECT_TRUE(detail::_pathHasSource({ q(R"(C:\)"), q("Marg ERP 9+") }, q("marg")));
    EXPECT_TRUE(detail::_pathHasSource({ q("Tally.ERP 9") }, q("tally")));
    EXPECT_TRUE(detail::_pathHasSource({ q("DURUDA-App") }, q("duruda")));
    EXPECT_FALSE(detail::_pathHasSource({ q("Books") }, q("marg")));
    EXPECT_FALSE(detail::_pathHasSource({ q("Marg") }, q("unknown")));

    EXPECT_TRUE(isMigrationSystemFolderName(q("$RECYCLE.BIN")));
    EXPECT_TRUE(isMigrationSystemFolderName(q("windows")));
    EXPECT_TRUE(isMigrationSystemFolderName(q(".Git")));
    EXPECT_FALSE(isMigrationSystemFolderName(q("Windows Backup")));

    EXPECT_TRUE(migrationSourceExtensions(q("duruda")).contains(q(".vyb")));
    EXPECT_TRUE(migrationSourceExtensions(q("tally")).contains(q(".900")));
    EXPECT_FALSE(migrationSourceExtensions(q("marg")).contains(q(".900")));
    EXPECT_TRUE(migrationSourceExtensions(q("unknown")).isEmpty());
}
