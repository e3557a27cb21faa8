// The rolling snapshots against the loopback Google double under a manual clock: live,
// archive and branch uploads, their description and properties, the size and empty
// guards, the live file's lookup, the clean-up, shops sharing one Google account, the
// listing and the streamed download.
#include "drive_test_support.h"

#include "core/platform/clock.h"
#include "core/platform/platform_services.h"
#include "features/backup/data/drive_api.h"
#include "features/backup/data/drive_sync_repository.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <set>

namespace tarvello::test {
namespace {

using Json = nlohmann::ordered_json;
using Files = std::vector<FakeOutsideServices::DriveFile>;

// The milliseconds are zero, so this instant appears as 2025-03-14T09:30:05.000Z in the properties
// and as 20250314_093005 in file names. Tests spell out both forms, so changing it means changing
// those literals too.
const QDateTime kStart(QDate(2025, 3, 14), QTime(9, 30, 5), Qt::UTC);

// Builds the per-table counts an upload is judged and labelled by. The total is the sum over the
// whole list, so `others`, filed under ledger entries, raises the total without appearing in a
// figure of its own: 10, 5, 3 and 12 give 30.
BackupRecordCounts counts(qint64 items, qint64 sales = 0, qint64 parties = 0, qint64 others = 0)
{
    return { { QStringLiteral("items"), items }, { QStringLiteral("sales"), sales },
        { QStringLiteral("parties"), parties }, { QStringLiteral("ledger_entries"), others },
        { QStringLiteral("expenses"), 0 }, { QStringLiteral("batches"), 0 }, { QStringLiteral("doctors"), 0 },
        { QStringLiteral("stock_movements"), 0 } };
}

// With a start position of 0, rfind can only match at the very beginning, so a long name is not
// searched through when the prefix is absent.
bool startsWith(const std::string &text, const char *prefix)
{
    return text.rfind(prefix, 0) == 0;
}

// Gives each test a connected Drive account, a clock that moves only when the test sets it, and an
// empty request log. Tests drive the repository, then check the result from the fake's side: what
// the folder holds and which requests arrived.
class DriveSnapshotTest : public DriveTest
{
protected:
    // The manual clock is installed before connecting, so the connection is made under test time
    // as well. The request log is cleared last because renames() and the checks for an empty log
    // must see only what the test itself causes.
    void SetUp() override
    {
        DriveTest::SetUp();
        clock = std::make_shared<ManualClock>(kStart);
        platform::setClock(clock);
        api = connectWithConsent(auth);
        services->clearRequests();
    }

    // Puts a file straight into the fake's folder, bypassing the repository, so a test can choose
    // its age, properties and description. The local copy is given no id here, so the stored file
    // is read back from the end of the list; callers need that id to find the file again.
    FakeOutsideServices::DriveFile seeded(const std::string &name, const std::string &modified, const Json &properties,
        const std::string &description = {})
    {
        FakeOutsideServices::DriveFile file;
        file.name = name;
        file.mimeType = "application/zip";
        file.content = "PK\x03\x04" + name;
        file.createdTime = modified;
        file.modifiedTime = modified;
        file.description = description;
        file.appProperties = properties;
        services->addDriveFile(email, file);
        return services->driveFiles(email).back();
    }

    // Files the whole total under items, enough for tests where only the sum matters. In the
    // default bytes, the letter after \x04 must not be a hexadecimal digit, or the escape would
    // swallow it.
    DriveFileInfo upload(qint64 total, bool force = false, const QByteArray &zip = QByteArrayLiteral("PK\x03\x04zip"))
    {
        return awaitDrive(repository.uploadSnapshot(force, counts(total), zip));
    }

    Files folder() const { return services->driveFiles(email); }
    Files named(const std::string &name) const
    {
        Files found;
        for (const auto &file : folder()) {
            if (file.name == name)
                found.push_back(file);
        }
        return found;
    }
    // A multiset, since Drive allows several files with one name. A plain set would hide a second
    // live file, which some tests expect and others must rule out.
    std::multiset<std::string> names() const
    {
        std::multiset<std::string> all;
        for (const auto &file : folder())
            all.insert(file.name);
        return all;
    }
    // Archiving is a PATCH of the file's name, so counting that method counts attempts to archive
    // since SetUp cleared the log. A refused attempt counts too.
    size_t renames() const
    {
        size_t count = 0;
        for (const auto &request : services->requests()) {
            if (request.method == "PATCH")
                ++count;
        }
        return count;
    }

    std::shared_ptr<ManualClock> clock;
    DriveBackupAuth auth;
    // Must stay below `auth`: members are initialised in declaration order, and the repository is
    // built from it. Both exist before SetUp makes the connection.
    DriveSyncRepository repository { auth };
    std::shared_ptr<DriveApi> api;
    std::string email = "owner@gmail.example";
    std::string live = DriveSyncRepository::kLiveName;
};

TEST_F(DriveSnapshotTest, TheFirstUploadCreatesTheLiveFileAndRenamesNothing)
{
    const QByteArray zip = QByteArrayLiteral("PK\x03\x04 the first backup");
    const DriveFileInfo info = awaitDrive(repository.uploadSnapshot(false, counts(60, 30, 10), zip));

    const Files files = folder();
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(renames(), 0u);
    const auto &file = files.front();
    EXPECT_EQ(file.name, live);
    EXPECT_EQ(file.mimeType, "application/zip");
    EXPECT_EQ(file.content, zip.toStdString());
    EXPECT_EQ(file.appProperties["uploadedAt"], "2025-03-14T09:30:05.000Z");
    EXPECT_EQ(file.appProperties["shopId"], account.toStdString());

    EXPECT_EQ(info.id, QString::fromStdString(file.id));
    EXPECT_EQ(info.name, QString::fromStdString(live));
    EXPECT_EQ(info.size, zip.size());
    EXPECT_EQ(info.totalRecords, 100);
    // The returned time is the one Drive holds for the file, whereas the last sync time checked
    // below comes from the manual clock.
    EXPECT_EQ(info.modifiedTime, QDateTime::fromString(QString::fromStdString(file.modifiedTime), Qt::ISODateWithMs));

    // The upload is recorded with the connection.
    EXPECT_EQ(auth.getLastBackupSize(), zip.size());
    EXPECT_EQ(auth.getLastSyncedAt(), kStart);
}

TEST_F(DriveSnapshotTest, TheNextUploadArchivesTheLiveFileWithItsStampAndTotal)
{
    // The first upload is made an hour early so that the two possible stamps differ: the archive's
    // name must carry 093005, the moment it was replaced, and not 083005, when it was uploaded.
    // The 100 in the name is still the old file's own total.
    clock->set(kStart.addSecs(-3600));
    const DriveFileInfo first = upload(100);
    clock->set(kStart);
    const DriveFileInfo second = upload(120);

    EXPECT_EQ(names(), (std::multiset<std::string> { live, "vuduvev_adezeri_20250314_093005_100recs.zip" }));
    // The old live file keeps its id through the rename, and the new content arrives as a new
    // file. Overwriting the live file in place would fail these two id checks.
    EXPECT_EQ(named("vuduvev_adezeri_20250314_093005_100recs.zip").front().id, first.id.toStdString());
    EXPECT_EQ(named(live).front().id, second.id.toStdString());
    EXPECT_EQ(named(live).front().appProperties["totalRecords"], "120");
    // The archive keeps its content and properties: only the name changes.
    const auto archived = named("vuduvev_adezeri_20250314_093005_100recs.zip").front();
    EXPECT_EQ(archived.appProperties["totalRecords"], "100");
    const auto patches = services->requests(FakeOutsideServices::driveFilePath(archived.id));
    ASSERT_EQ(patches.size(), 1u);
    EXPECT_EQ(Json::parse(patches.front().body), (Json { { "name", archived.name } }));
    EXPECT_EQ(formFields(patches.front().query).at("fields"), "id, name");
}

TEST_F(DriveSnapshotTest, AShrinkingUploadBranchesUnlessForced)
{
    clock->set(kStart.addDays(-1));
    const DriveFileInfo first = upload(100);
    clock->set(kStart);

    // 80 records against the live file's 100 is a shrink, so the upload is set aside under the
    // branch prefix and the live file stays put. A branch is named with its own total, unlike an
    // archive, which carries the total of the file being replaced.
    const DriveFileInfo branch = upload(80);
    EXPECT_EQ(branch.name, QStringLiteral("davared_ezover_20250314_093005_80recs.zip"));
    EXPECT_EQ(branch.totalRecords, 80);
    EXPECT_EQ(names(), (std::multiset<std::string> { live, "davared_ezover_20250314_093005_80recs.zip" }));
    EXPECT_EQ(named(live).front().id, first.id.toStdString());
    EXPECT_EQ(renames(), 0u);

    // Forcing skips the comparison: the same 80 records become the live file and the one with 100
    // is archived. The clock has not moved, so branch and archive share a stamp and are told apart
    // by prefix and total.
    const DriveFileInfo forced = upload(80, true);
    EXPECT_EQ(forced.name, QString::fromStdString(live));
    EXPECT_EQ(names(),
        (std::multiset<std::string> {
            live, "davared_ezover_20250314_093005_80recs.zip", "vuduvev_adezeri_20250314_093005_100recs.zip" }));
    EXPECT_EQ(named("vuduvev_adezeri_20250314_093005_100recs.zip").front().id, first.id.toStdString());
    EXPECT_EQ(named(live).front().appProperties["totalRecords"], "80");
}

TEST_F(DriveSnapshotTest, ALiveFileWithoutATotalCountsZeroAndIsArchived)
{
    // The description's wording is not the form the total is read from, so it counts as 0 and not
    // 900. Had 900 been read, 5 records would be a shrink and become a branch. The file also has
    // no shopId, yet is treated as this shop's own.
    seeded(live, "2026-01-01T00:00:00.000Z", Json::object(), "Backup made by hand (Total: 900 rows)");
    upload(5);
    EXPECT_EQ(names(), (std::multiset<std::string> { live, "vuduvev_adezeri_20250314_093005_0recs.zip" }));
}

// One file as Drive might describe it and the total expected from it. Property values must be JSON
// strings, because the test reads each with get<std::string>(), which throws on another type.
struct TotalCase
{
    const char *name;
    Json properties;
    std::string description;
    qint64 total;
};

class DriveRecordTotalTest : public ::testing::TestWithParam<TotalCase>
{
};

// A property that is present decides the result even when it is not a number: "many" gives 0 and
// does not fall back to the 7 in the description. The description is consulted only when the
// property is missing.
TEST_P(DriveRecordTotalTest, ReadsThePropertyElseTheDescription)
{
    DriveFile file;
    for (auto it = GetParam().properties.begin(); it != GetParam().properties.end(); ++it)
        file.appProperties.append(
            { QString::fromStdString(it.key()), QString::fromStdString(it.value().get<std::string>()) });
    // Left unset when the case has none, so the last case covers a file with neither source.
    if (!GetParam().description.empty())
        file.description = QString::fromStdString(GetParam().description);
    EXPECT_EQ(DriveSyncRepository::recordTotalOf(file), GetParam().total);
}

// The description case has several spaces before 77, so the reading must tolerate them. Text
// without the "Total Records:" label gives 0 rather than an error.
INSTANTIATE_TEST_SUITE_P(Totals, DriveRecordTotalTest,
    ::testing::Values(TotalCase { "Property", { { "totalRecords", "42" } }, "Total Records: 7", 42 },
        TotalCase { "PropertyThatDoesNotParse", { { "totalRecords", "many" } }, "Total Records: 7", 0 },
        TotalCase { "Description", Json::object(), "Tarvello Automated Backup (Total Records:   77, Items: 1)", 77 },
        TotalCase { "DescriptionOfAnotherForm", Json::object(), "Records 77", 0 },
        TotalCase { "Nothing", Json::object(), "", 0 }),
    CaseNamed {});

// Parties are published as contacts. The 12 ledger entries show up only in the total: 10 + 5 + 3 +
// 12 = 30, while the three named figures add up to 18.
TEST_F(DriveSnapshotTest, TheDescriptionAndPropertiesCarryTheCounts)
{
    const DriveFileInfo info = awaitDrive(repository.uploadSnapshot(false, counts(10, 5, 3, 12), "PK"));
    EXPECT_EQ(info.totalRecords, 30);
    const auto file = folder().front();
    EXPECT_EQ(file.description, "Tarvello Automated Backup (Total Records: 30, Items: 10, Sales: 5, Contacts: 3)");
    EXPECT_EQ(file.appProperties,
        (Json { { "totalRecords", "30" }, { "items", "10" }, { "sales", "5" }, { "contacts", "3" },
            { "uploadedAt", "2025-03-14T09:30:05.000Z" }, { "shopId", account.toStdString() } }));
}

// A byte count and the message it should be refused with; no message means the size is accepted.
struct SizeCase
{
    const char *name;
    qint64 bytes;
    std::optional<const char *> refusal;
};

class DriveSizeGuardTest : public ::testing::TestWithParam<SizeCase>
{
};

// The limit is inclusive: 1073741824 bytes pass and one more is refused. The message divides by
// 1048576 and keeps one decimal, so that single extra byte still reads as 1024.0 MB, and
// 1610612736 bytes read as 1536.0 MB.
TEST_P(DriveSizeGuardTest, RefusesAboveOneGibibyte)
{
    const std::optional<QString> refusal = DriveSyncRepository::sizeRefusal(GetParam().bytes);
    // Stops the test on a mismatch, so that inside the branch below the expected message is known
    // to exist before it is dereferenced.
    ASSERT_EQ(refusal.has_value(), GetParam().refusal.has_value());
    if (refusal) {
        EXPECT_EQ(*refusal, QString::fromLatin1(*GetParam().refusal));
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, DriveSizeGuardTest,
    ::testing::Values(SizeCase { "ExactlyOneGibibyte", 1073741824, std::nullopt },
        SizeCase { "OneByteMore", 1073741825,
            "Backup package size (1024.0 MB) exceeds the 1 GB safety limit. Upload blocked to protect your Google "
            "account storage." },
        SizeCase { "OneAndAHalf", 1610612736,
            "Backup package size (1536.0 MB) exceeds the 1 GB safety limit. Upload blocked to protect your Google "
            "account storage." },
        SizeCase { "Small", 1, std::nullopt }),
    CaseNamed {});

// Both forms of empty are refused: tables that all count zero, and no tables at all. Force is on,
// so it overrides the shrink comparison but not this guard. The empty request log shows that the
// check comes before the live file is even looked up.
TEST_F(DriveSnapshotTest, AnEmptyDatabaseIsRefusedBeforeAnyRequest)
{
    for (const BackupRecordCounts &none : { counts(0), BackupRecordCounts {} }) {
        EXPECT_EQ(driveFailure(repository.uploadSnapshot(true, none, "PK")),
            QStringLiteral("Exception: Zero-Data Protection: Cannot upload empty database (0 records) to cloud. Cloud "
                           "backup preserved."));
    }
    EXPECT_TRUE(services->requests().empty());
    EXPECT_TRUE(folder().empty());
}

TEST_F(DriveSnapshotTest, WithoutADriveConnectionEveryCallFails)
{
    // A fresh auth and repository are made after switching user, so nothing from the fixture's
    // connection is carried over.
    signInAs(QStringLiteral("uid-never-connected"));
    DriveBackupAuth other;
    DriveSyncRepository unconnected(other);
    const QString expired = QStringLiteral("Google Drive background session expired");
    EXPECT_TRUE(driveFailure(unconnected.uploadSnapshot(false, counts(3), "PK")).contains(expired));
    EXPECT_TRUE(driveFailure(unconnected.listRollingSnapshots()).contains(expired));
    EXPECT_TRUE(driveFailure(unconnected.downloadSnapshot(QStringLiteral("any"))).contains(expired));
}

// The error joins the HTTP status with the message from Google's JSON body. The size must remain
// unrecorded, or a failed upload would look like a completed backup.
TEST_F(DriveSnapshotTest, AFailedCreateFailsTheUpload)
{
    FakeOutsideServices::Scripted refused;
    refused.status = 507;
    refused.body = R"({"error":{"code":507,"message":"The user's Drive storage quota has been exceeded."}})";
    refused.times = 1;
    services->script(FakeOutsideServices::driveUploadPath, refused);
    EXPECT_EQ(driveFailure(repository.uploadSnapshot(false, counts(3), "PK")),
        QStringLiteral("Drive upload failed (507): The user's Drive storage quota has been exceeded."));
    EXPECT_FALSE(auth.getLastBackupSize());
}

// The reply carries a name but no id. Without an id the new file cannot be addressed later, so
// this counts as a failure and nothing is recorded with the connection.
TEST_F(DriveSnapshotTest, AnUploadWithoutAFileIdFails)
{
    FakeOutsideServices::Scripted noId;
    noId.body = R"({"name":"dodivur_udazir.zip"})";
    noId.times = 1;
    services->script(FakeOutsideServices::driveUploadPath, noId);
    EXPECT_EQ(driveFailure(repository.uploadSnapshot(false, counts(3), "PK")),
        QStringLiteral("Exception: Upload completed but Google Drive did not return a valid file ID."));
    EXPECT_FALSE(auth.getLastBackupSize());
}

// Sixty files one minute apart, each total equal to its index, so position, name and total can be
// checked together. Newest first and cut at fifty, the list runs from 59 down to 10.
TEST_F(DriveSnapshotTest, ListsTheFiftyNewestWithTheirTotals)
{
    for (int i = 0; i < 60; ++i)
        seeded("snap" + std::to_string(i) + ".zip",
            QDateTime(QDate(2026, 2, 1), QTime(0, 0), Qt::UTC)
                .addSecs(i * 60)
                .toString(Qt::ISODateWithMs)
                .toStdString(),
            { { "totalRecords", std::to_string(i) } });
    const QList<DriveFileInfo> snapshots = awaitDrive(repository.listRollingSnapshots());
    ASSERT_EQ(snapshots.size(), 50);
    for (int i = 0; i < 50; ++i) {
        EXPECT_EQ(snapshots[i].name, QStringLiteral("snap%1.zip").arg(59 - i));
        EXPECT_EQ(snapshots[i].totalRecords, 59 - i);
    }
    EXPECT_EQ(snapshots.front().modifiedTime, QDateTime(QDate(2026, 2, 1), QTime(0, 59), Qt::UTC));
    // Sizes come from the seeded content: 4 bytes of signature and 10 of name make 14.
    EXPECT_EQ(snapshots.front().size, qint64(std::string("PK\x03\x04snap59.zip").size()));
}

// Of four entries two survive, since one lacks an id and one a name. A missing or unreadable size
// becomes 0. For the time, "a" falls back to its creation time, and "b", with neither time, takes
// the current clock.
TEST_F(DriveSnapshotTest, AListedFileWithoutSizeOrTimesTakesZeroAndTheClock)
{
    FakeOutsideServices::Scripted listing;
    listing.body = Json {
        { "files",
            Json::array({ { { "id", "a" }, { "name", "no-size.zip" }, { "createdTime", "2026-03-01T08:00:00.000Z" } },
                { { "id", "b" }, { "name", "bad-size.zip" }, { "size", "lots" } }, { { "name", "no-id.zip" } },
                { { "id", "c" } } }) }
    }.dump();
    listing.times = 1;
    services->script(FakeOutsideServices::driveFilesPath, listing);
    const QList<DriveFileInfo> snapshots = awaitDrive(repository.listRollingSnapshots());
    ASSERT_EQ(snapshots.size(), 2);
    EXPECT_EQ(snapshots[0],
        (DriveFileInfo { QStringLiteral("a"), QStringLiteral("no-size.zip"), 0,
            QDateTime(QDate(2026, 3, 1), QTime(8, 0), Qt::UTC), 0 }));
    EXPECT_EQ(snapshots[1].size, 0);
    EXPECT_EQ(snapshots[1].modifiedTime, kStart);
}

// The first page holds the fifty newest, 59 to 10. Dropping the other shop's ten leaves 40, so a
// second page is needed to reach snap0. Files without a shopId are kept as this shop's.
TEST_F(DriveSnapshotTest, AListingPagesPastOtherShopsAndKeepsWhatWasReadWhenAPageFails)
{
    // 50 files of this shop (half without the property), and the 10 newest of another shop.
    for (int i = 0; i < 60; ++i) {
        Json properties = Json::object();
        if (i >= 50)
            properties["shopId"] = "uid-other-shop";
        else if (i % 2 == 0)
            properties["shopId"] = account.toStdString();
        seeded("snap" + std::to_string(i) + ".zip",
            QDateTime(QDate(2026, 2, 1), QTime(0, 0), Qt::UTC)
                .addSecs(i * 60)
                .toString(Qt::ISODateWithMs)
                .toStdString(),
            properties);
    }
    const QList<DriveFileInfo> all = awaitDrive(repository.listRollingSnapshots());
    ASSERT_EQ(all.size(), 50);
    EXPECT_EQ(all.front().name, QStringLiteral("snap49.zip"));
    EXPECT_EQ(all.back().name, QStringLiteral("snap0.zip"));

    FakeOutsideServices::Scripted secondPage;
    // Lets the first page through and fails the second. The caller then gets the 40 files already
    // read, 49 down to 10, and no error.
    secondPage.after = 1;
    secondPage.status = 503;
    secondPage.body = R"({"error":{"code":503,"message":"Backend Error"}})";
    secondPage.times = 1;
    services->script(FakeOutsideServices::driveFilesPath, secondPage);
    const QList<DriveFileInfo> partial = awaitDrive(repository.listRollingSnapshots());
    ASSERT_EQ(partial.size(), 40);
    EXPECT_EQ(partial.front().name, QStringLiteral("snap49.zip"));
    EXPECT_EQ(partial.back().name, QStringLiteral("snap10.zip"));
}

// The rename is refused once, yet the upload goes on and creates its file, so the backup is not
// lost to a failed archive step. The price is two files under the live name until the next upload.
TEST_F(DriveSnapshotTest, AFailedRenameLeavesTwoLiveFilesAndTheNextUploadArchivesBoth)
{
    clock->set(kStart.addSecs(-120));
    const DriveFileInfo first = upload(100);
    clock->set(kStart.addSecs(-60));
    FakeOutsideServices::Scripted refused;
    refused.status = 500;
    refused.body = R"({"error":{"code":500,"message":"Internal Error"}})";
    refused.times = 1;
    services->script(FakeOutsideServices::driveFilePath(first.id.toStdString()), refused);
    const DriveFileInfo second = upload(50, true);
    EXPECT_EQ(names(), (std::multiset<std::string> { live, live }));

    // The newer live file (50) is taken: 60 records are no shrink.
    clock->set(kStart);
    // Measured against the older file's 100, these 60 records would have become a branch. Both
    // leftovers are then archived, each with its own total in the name, which keeps the two names
    // distinct under one stamp.
    const DriveFileInfo third = upload(60);
    EXPECT_EQ(third.name, QString::fromStdString(live));
    EXPECT_EQ(names(),
        (std::multiset<std::string> {
            live, "vuduvev_adezeri_20250314_093005_50recs.zip", "vuduvev_adezeri_20250314_093005_100recs.zip" }));
    EXPECT_EQ(named("vuduvev_adezeri_20250314_093005_50recs.zip").front().id, second.id.toStdString());
    EXPECT_EQ(named(live).front().id, third.id.toStdString());
}

// The seeded branches are dated later than the live file and outnumber a listing page of fifty, so
// a search through the newest files would miss it. The 20 records would then be uploaded as live;
// landing in a branch proves that the 100 were found.
TEST_F(DriveSnapshotTest, TheLiveFileIsFoundByNamePastFiftyNewerFiles)
{
    clock->set(kStart.addDays(-1));
    const DriveFileInfo first = upload(100);
    // Branches pile up above the live file.
    for (int i = 0; i < 55; ++i)
        seeded("davared_ezover_2025031" + std::to_string(i) + "_1recs.zip", "2026-11-01T00:00:00.000Z",
            { { "totalRecords", "1" } });
    clock->set(kStart);
    const DriveFileInfo branch = upload(20);
    EXPECT_EQ(branch.name, QStringLiteral("davared_ezover_20250314_093005_20recs.zip"));
    ASSERT_EQ(named(live).size(), 1u);
    EXPECT_EQ(named(live).front().id, first.id.toStdString());
    const auto lookups = services->requests(FakeOutsideServices::driveFilesPath);
    ASSERT_FALSE(lookups.empty());
    EXPECT_EQ(formFields(lookups.front().query).at("q"),
        "trashed = false and mimeType = 'application/zip' and name = 'dodivur_udazir.zip'");
    // Sorting newest first matters when a failed rename has left two live files: the more recent
    // one must be the one compared against.
    EXPECT_EQ(formFields(lookups.front().query).at("orderBy"), "modifiedTime desc");
}

// The other shop's file has 500 records, so comparing with it would turn our 10 into a branch. The
// second upload archives only our own file, leaving two under the live name, and no request may
// touch theirs by id.
TEST_F(DriveSnapshotTest, AnotherShopsLiveFileIsNeverArchived)
{
    const auto theirs
        = seeded(live, "2026-01-01T00:00:00.000Z", { { "totalRecords", "500" }, { "shopId", "uid-ravi" } });
    const DriveFileInfo ours = upload(10);
    EXPECT_EQ(ours.name, QString::fromStdString(live));
    EXPECT_EQ(named(live).size(), 2u);
    EXPECT_EQ(renames(), 0u);
    upload(12);
    EXPECT_EQ(named(live).size(), 2u);
    EXPECT_EQ(services->requests(FakeOutsideServices::driveFilePath(theirs.id)).size(), 0u);
    for (const DriveFileInfo &listed : awaitDrive(repository.listRollingSnapshots()))
        EXPECT_NE(listed.id.toStdString(), theirs.id);
}

// The three foreign archives are the oldest in the folder and would be the first to go if the
// clean-up ignored the shop. notes.zip has no shopId, so it is spared by its name, which has
// neither prefix.
TEST_F(DriveSnapshotTest, TheFolderKeepsTheLiveFileThirtyArchivesAndTenBranches)
{
    std::vector<std::string> others;
    for (int i = 0; i < 3; ++i)
        others.push_back(seeded("vuduvev_adezeri_2020010" + std::to_string(i) + "_000000_9recs.zip",
            "2020-01-01T00:00:00.000Z", { { "totalRecords", "9" }, { "shopId", "uid-ravi" } })
                             .id);
    others.push_back(seeded("notes.zip", "2020-01-01T00:00:00.000Z", Json::object()).id);

    qint64 total = 100;
    std::vector<QString> archives;
    int branches = 0;
    for (int i = 0; i < 45; ++i) {
        clock->set(kStart.addSecs(i));
        // Every fourth upload has 1 record and becomes a branch: 11 in all, at i = 3, 7, up to 43.
        // The others grow by one each time, so the first creates the live file and the remaining
        // 33 each archive their predecessor. Both limits are therefore exceeded.
        const bool shrink = i % 4 == 3;
        const DriveFileInfo made = upload(shrink ? 1 : ++total);
        if (shrink) {
            ++branches;
            EXPECT_TRUE(made.name.startsWith(QLatin1String(DriveSyncRepository::kBranchPrefix)));
        } else if (i > 0) {
            // An archive bears the stamp of the upload that replaced it, so the current clock
            // value is the one to remember.
            archives.push_back(DriveSyncRepository::snapshotStamp(kStart.addSecs(i)));
        }
    }
    // Besides showing that the clean-up had work to do, this keeps `archives.size() - 30` below
    // from wrapping round, as the type is unsigned.
    ASSERT_GT(archives.size(), 30u);
    ASSERT_GT(branches, 10);

    int liveFiles = 0;
    // Holds just the 15 characters of the stamp, such as 20250314_093005. Date and time run from
    // largest unit to smallest, so sorting them as text puts them in time order.
    std::vector<std::string> kept;
    int keptBranches = 0;
    for (const auto &file : folder()) {
        if (std::find(others.begin(), others.end(), file.id) != others.end())
            continue;
        if (file.name == live)
            ++liveFiles;
        else if (startsWith(file.name, DriveSyncRepository::kArchivePrefix))
            kept.push_back(file.name.substr(std::string(DriveSyncRepository::kArchivePrefix).size(), 15));
        else if (startsWith(file.name, DriveSyncRepository::kBranchPrefix))
            ++keptBranches;
        else
            ADD_FAILURE() << "unexpected file " << file.name;
    }
    EXPECT_EQ(liveFiles, 1);
    EXPECT_EQ(keptBranches, 10);
    // The newest thirty archives are the ones kept.
    std::sort(kept.begin(), kept.end());
    std::vector<std::string> newest;
    for (size_t i = archives.size() - 30; i < archives.size(); ++i)
        newest.push_back(archives[i].toStdString());
    EXPECT_EQ(kept, newest);
    // folder() returns a new vector on each call, so begin and end must come from one stored copy.
    const Files after = folder();
    for (const std::string &id : others)
        EXPECT_EQ(std::count_if(after.begin(), after.end(), [&id](const auto &file) { return file.id == id; }), 1);
}

// With one archive allowed, the third upload should remove the first file. The refusal is scripted
// only after that file has been renamed, so it hits the removal and not the archiving. The upload
// succeeds with one archive too many, and the fourth removes both stale ones.
TEST_F(DriveSnapshotTest, AFailedRemovalIsOnlyLoggedAndTriedAgainNextTime)
{
    repository.setRetention({ 1, 1 });
    clock->set(kStart);
    const DriveFileInfo first = upload(10);
    clock->set(kStart.addSecs(1));
    upload(11);
    FakeOutsideServices::Scripted refused;
    refused.status = 500;
    refused.body = R"({"error":{"code":500,"message":"Internal Error"}})";
    refused.times = 1;
    services->script(FakeOutsideServices::driveFilePath(first.id.toStdString()), refused);
    clock->set(kStart.addSecs(2));
    const DriveFileInfo third = upload(12);
    EXPECT_EQ(third.name, QString::fromStdString(live));
    EXPECT_EQ(names(),
        (std::multiset<std::string> {
            live, "vuduvev_adezeri_20250314_093006_10recs.zip", "vuduvev_adezeri_20250314_093007_11recs.zip" }));

    clock->set(kStart.addSecs(3));
    upload(13);
    EXPECT_EQ(names(), (std::multiset<std::string> { live, "vuduvev_adezeri_20250314_093008_12recs.zip" }));
}

// The two limits are separate: one for the answer to begin, one for the gaps while the body
// streams. The content is just over 1 MiB, and an unknown id gives the 404 with Google's message.
TEST_F(DriveSnapshotTest, DownloadsTheWholeSnapshotWithinTheThirtySecondLimits)
{
    EXPECT_EQ(repository.downloadLimits().requestMs, 30000);
    EXPECT_EQ(repository.downloadLimits().idleMs, 30000);
    const QByteArray zip = QByteArrayLiteral("PK\x03\x04") + QByteArray(1 << 20, 'k');
    const DriveFileInfo made = upload(4, false, zip);
    EXPECT_EQ(awaitDrive(repository.downloadSnapshot(made.id)), zip);
    EXPECT_EQ(driveFailure(repository.downloadSnapshot(QStringLiteral("gone"))),
        QStringLiteral("Drive download failed (404): File not found: gone."));
}

TEST_F(DriveSnapshotTest, ADownloadThatDoesNotAnswerOrStopsFailsWithItsTimeOut)
{
    // Uploaded before the limits are shortened, with a body long enough for the download to begin
    // and then stop part way.
    const DriveFileInfo made = upload(4, false, QByteArray(5000, 'z'));
    repository.setDownloadLimits({ 300, 300 });

    // Answering after 1500 ms overruns the 300 ms request limit. The delay must be used up by this
    // call, or the second download would fail with this message instead of the stream's.
    services->delay(FakeOutsideServices::driveFilePath(made.id.toStdString()), 1500, 1);
    EXPECT_EQ(driveFailure(repository.downloadSnapshot(made.id)),
        QStringLiteral("TimeoutException: Drive download request timed out after 0.3 seconds."));

    services->setDriveDownloadStall(1000, 1500);
    EXPECT_EQ(driveFailure(repository.downloadSnapshot(made.id)),
        QStringLiteral("TimeoutException: Drive stream download timed out after 0.3 seconds."));
}

TEST_F(DriveSnapshotTest, ASlowSteadyLargeDownloadCompletes)
{
    std::string zip(200 << 20, '\0');
    // Marks every 4093rd byte. That step does not divide the 1 MiB chunk, so the marks shift from
    // one chunk to the next and a lost or swapped chunk changes the bytes.
    for (size_t i = 0; i < zip.size(); i += 4093)
        zip[i] = char('a' + i % 26);
    FakeOutsideServices::DriveFile file;
    file.name = live;
    file.mimeType = "application/zip";
    file.content = zip;
    file.createdTime = file.modifiedTime = "2026-01-01T00:00:00.000Z";
    // Moved because the content is 200 MiB; `zip` stays behind as the copy to compare with.
    services->addDriveFile(email, std::move(file));
    const QString id = QString::fromStdString(services->driveFiles(email).back().id);
    // Two hundred chunks, each 40 ms after the last: the whole takes four times the idle limit.
    repository.setDownloadLimits({ 10000, 2000 });
    services->setDriveDownloadPace(1 << 20, 40);
    const QByteArray read = awaitDrive(repository.downloadSnapshot(id), 120000);
    ASSERT_EQ(read.size(), qsizetype(zip.size()));
    // Compared inside EXPECT_TRUE so that a mismatch does not make the test framework print two
    // 200 MiB values.
    EXPECT_TRUE(read == QByteArray::fromStdString(zip));
}

} // namespace
} // namespace tarvello::test
