// The Drive requests against the loopback double: the two listings with their query,
// order, page size and fields, paging, the multipart create, rename, the streamed download
// with its two limits, delete, and failures.
#include "drive_test_support.h"

#include "features/backup/data/drive_api.h"
#include "features/backup/data/google_auth_client.h"

#include <nlohmann/json.hpp>

namespace tarvello::test {
namespace {

using Json = nlohmann::ordered_json;

// Gives each test a DriveApi connected through the consent flow to the loopback double, with the
// request log emptied. Tests seed files for the account, call the api, then check both the answer
// and what the double recorded.
class DriveApiTest : public DriveTest
{
protected:
    void SetUp() override
    {
        DriveTest::SetUp();
        api = connectWithConsent(auth);
        // Connecting may leave requests of its own in the log. Cleared here, the exact counts in
        // the tests cover only what the test itself sent.
        services->clearRequests();
    }

    FakeOutsideServices::DriveFile seeded(const std::string &name, const std::string &modified,
        const std::string &content = "PK\x03\x04zip", const std::string &mime = "application/zip")
    {
        FakeOutsideServices::DriveFile file;
        file.name = name;
        file.mimeType = mime;
        file.content = content;
        file.createdTime = "2026-01-01T00:00:00.000Z";
        file.modifiedTime = modified;
        file.description = "Backup of " + name;
        file.appProperties = { { "totalRecords", "12" }, { "items", "3" } };
        services->addDriveFile(email, file);
        // Returns the double's stored copy rather than the local one, because the id is not set
        // here and the tests need it to address the file. The file just added is taken to be the
        // last.
        return services->driveFiles(email).back();
    }

    DriveBackupAuth auth;
    std::shared_ptr<DriveApi> api;
    std::string email = "owner@gmail.example";
};

// A listing request together with the decoded query values it must produce.
struct ListingCase
{
    const char *name;
    DriveListRequest request;
    std::string orderBy;
    std::string pageSize;
    std::string fields;
};

// WithParamInterface adds the parameter to the existing fixture, so the listing cases keep the
// connected api and seeded().
class DriveListingTest : public DriveApiTest, public ::testing::WithParamInterface<ListingCase>
{
};

TEST_P(DriveListingTest, AsksForTheBackupZipsOfTheApplicationFolder)
{
    // Seeded oldest first with a text file in between. The expected result, newest first and
    // without the text file, therefore cannot come from insertion order or from an unfiltered
    // listing.
    seeded("older.zip", "2026-02-01T10:00:00.000Z");
    seeded("notes.txt", "2026-02-03T10:00:00.000Z", "text", "text/plain");
    seeded("newer.zip", "2026-02-02T10:00:00.000Z");
    const DriveFileList list = awaitDrive(api->listFiles(GetParam().request));

    const auto requests = services->requests(FakeOutsideServices::driveFilesPath);
    ASSERT_EQ(requests.size(), 1u);
    const std::map<std::string, std::string> query = formFields(requests.front().query);
    // The whole map is compared, so a parameter too many fails as well as a missing or altered
    // one.
    EXPECT_EQ(query,
        (std::map<std::string, std::string> { { "fields", GetParam().fields }, { "orderBy", GetParam().orderBy },
            { "pageSize", GetParam().pageSize }, { "q", "trashed = false and mimeType = 'application/zip'" },
            { "spaces", "appDataFolder" } }));

    ASSERT_EQ(list.files.size(), 2);
    EXPECT_EQ(list.files[0].name, QStringLiteral("newer.zip"));
    EXPECT_EQ(list.files[1].name, QStringLiteral("older.zip"));
    EXPECT_FALSE(list.nextPageToken);
    const DriveFile &newest = list.files[0];
    EXPECT_FALSE(newest.id.isEmpty());
    // Sizes are kept as decimal text, as Drive's JSON carries them. The default content is "PK",
    // two control bytes and "zip": 2 + 2 + 3 = 7 bytes.
    EXPECT_EQ(newest.size, QStringLiteral("7"));
    EXPECT_EQ(newest.modifiedTime, QDateTime(QDate(2026, 2, 2), QTime(10, 0), Qt::UTC));
    EXPECT_EQ(newest.createdTime, QDateTime(QDate(2026, 1, 1), QTime(0, 0), Qt::UTC));
    EXPECT_EQ(newest.description, QStringLiteral("Backup of newer.zip"));
    EXPECT_EQ(newest.appProperties,
        (QList<std::pair<QString, QString>> { { QStringLiteral("totalRecords"), QStringLiteral("12") },
            { QStringLiteral("items"), QStringLiteral("3") } }));
}

// The two callers differ in sort order, page size and fields. Only the snapshot store asks for
// appProperties, and only the backup service breaks ties by creation time.
INSTANTIATE_TEST_SUITE_P(Listings, DriveListingTest,
    ::testing::Values(ListingCase { "SnapshotStore", DriveListRequest::snapshotFiles(), "modifiedTime desc", "50",
                          "files(id, name, size, modifiedTime, createdTime, description, appProperties)" },
        ListingCase { "BackupService", DriveListRequest::backupServiceFiles(), "modifiedTime desc, createdTime desc",
            "20", "files(id, name, size, createdTime, modifiedTime, description)" }),
    CaseNamed {});

TEST_F(DriveApiTest, ListingPagesWithTheTokenDriveGives)
{
    // The files are dated 1 to 3 February. Newest first with two to a page, the first page holds
    // b3 and b2, leaving b1 for the second.
    for (int i = 1; i <= 3; ++i)
        seeded("b" + std::to_string(i) + ".zip", "2026-02-0" + std::to_string(i) + "T10:00:00.000Z");
    DriveListRequest request = DriveListRequest::snapshotFiles();
    request.pageSize = 2;
    // Drive returns only the fields asked for. The default list names just the files, so without
    // nextPageToken here the first page would come back without a token.
    request.fields = QStringLiteral("nextPageToken, files(id, name)");
    const DriveFileList first = awaitDrive(api->listFiles(request));
    ASSERT_EQ(first.files.size(), 2);
    ASSERT_TRUE(first.nextPageToken);
    request.pageToken = first.nextPageToken;
    const DriveFileList second = awaitDrive(api->listFiles(request));
    ASSERT_EQ(second.files.size(), 1);
    EXPECT_EQ(second.files[0].name, QStringLiteral("b1.zip"));
    EXPECT_FALSE(second.nextPageToken);
    EXPECT_EQ(formFields(services->requests(FakeOutsideServices::driveFilesPath).back().query).at("pageToken"),
        first.nextPageToken->toStdString());
}

TEST_F(DriveApiTest, CreateUploadsMetadataAndContentInOneMultipartRequest)
{
    // The length is given explicitly, and the content mixes 200,000 zero bytes with text that
    // resembles a multipart delimiter, 200,035 bytes in all. Code that stops at a zero byte or
    // mistakes the text for a boundary would store something shorter.
    QByteArray zip("PK\x03\x04", 4);
    zip += QByteArray(200000, '\0') + QByteArray("--tarvello_ and \r\n-- lookalikes");
    DriveNewFile file;
    file.name = QStringLiteral("dodivur_udazir.zip");
    file.parents = QStringList { QString::fromLatin1(DriveApi::kAppDataFolder) };
    file.mimeType = QStringLiteral("application/zip");
    // The dash is not ASCII, so the description also checks that the metadata part is sent as
    // UTF-8.
    file.description = QStringLiteral("Shop backup – 12 records");
    file.appProperties = { { QStringLiteral("totalRecords"), QStringLiteral("12") },
        { QStringLiteral("items"), QStringLiteral("4") } };
    const DriveFile created = awaitDrive(api->createFile(file, zip, QString::fromLatin1(DriveApi::kCreateFields)));

    const auto stored = services->driveFiles(email);
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(QByteArray::fromStdString(stored[0].content), zip);
    EXPECT_EQ(stored[0].name, "dodivur_udazir.zip");
    EXPECT_EQ(stored[0].description, "Shop backup – 12 records");
    EXPECT_EQ(stored[0].appProperties, (Json { { "totalRecords", "12" }, { "items", "4" } }));
    EXPECT_EQ(created.id, QString::fromStdString(stored[0].id));
    EXPECT_TRUE(created.modifiedTime.isValid());
    EXPECT_EQ(created.size, QString::number(zip.size()));

    const auto request = services->requests(FakeOutsideServices::driveUploadPath).front();
    EXPECT_EQ(formFields(request.query),
        (std::map<std::string, std::string> {
            { "fields", "id, name, size, modifiedTime, createdTime, appProperties" }, { "uploadType", "multipart" } }));
    // The declared length has to cover the metadata, the content and the delimiters around them,
    // not just the ZIP.
    EXPECT_EQ(request.headers.at("content-length"), std::to_string(request.body.size()));
    EXPECT_TRUE(request.contentType.starts_with("multipart/related; boundary="));
}

TEST_F(DriveApiTest, RenameChangesOnlyTheName)
{
    const auto file = seeded("dodivur_udazir.zip", "2026-02-01T10:00:00.000Z");
    const DriveFile renamed = awaitDrive(api->renameFile(QString::fromStdString(file.id),
        QStringLiteral("archive_20260201.zip"), QString::fromLatin1(DriveApi::kRenameFields)));
    EXPECT_EQ(renamed.name, QStringLiteral("archive_20260201.zip"));
    const auto request = services->requests(FakeOutsideServices::driveFilePath(file.id)).front();
    EXPECT_EQ(request.method, "PATCH");
    EXPECT_EQ(request.query, "fields=id, name");
    // The body holds the name and nothing else. A PATCH changes the fields it is sent, so any
    // further one could overwrite what the file already has.
    EXPECT_EQ(Json::parse(request.body), (Json { { "name", "archive_20260201.zip" } }));
    const auto after = services->driveFiles(email).front();
    EXPECT_EQ(after.content, file.content);
    EXPECT_EQ(after.description, file.description);
}

// The parameter is the content's size in bytes.
class DriveDownloadSizeTest : public DriveApiTest, public ::testing::WithParamInterface<size_t>
{
};

// Below and well past the part of an answer Qt holds before it is read.
TEST_P(DriveDownloadSizeTest, ReadsTheWholeContent)
{
    std::string content(GetParam(), 'x');
    // Every 4099 bytes a letter replaces the filler: "a" at 0, "r" at 4099 (4099 % 26 = 17), "i"
    // at 8198. The step does not line up with power-of-two buffers, so a lost or swapped block is
    // likely to show.
    for (size_t i = 0; i < content.size(); i += 4099)
        content[i] = char('a' + i % 26);
    const auto file = seeded("big.zip", "2026-02-01T10:00:00.000Z", content);
    const QByteArray bytes = awaitDrive(api->downloadFile(QString::fromStdString(file.id)));
    EXPECT_EQ(bytes, QByteArray::fromStdString(content));
}

// The shift binds before the "|", so the second size is 9 MiB plus 17 bytes, 9,437,201, which is
// no multiple of a usual buffer size.
INSTANTIATE_TEST_SUITE_P(Sizes, DriveDownloadSizeTest, ::testing::Values(size_t(1), size_t(9) << 20 | 17));

TEST_F(DriveApiTest, DownloadReadsTheWholeContent)
{
    std::string content(3 << 20, 'x');
    for (size_t i = 0; i < content.size(); i += 4099)
        content[i] = char('a' + i % 26);
    const auto file = seeded("big.zip", "2026-02-01T10:00:00.000Z", content);
    const QByteArray bytes = awaitDrive(api->downloadFile(QString::fromStdString(file.id)));
    EXPECT_EQ(bytes, QByteArray::fromStdString(content));
    // Without alt=media Drive answers with the file's metadata instead of its content.
    EXPECT_EQ(services->requests(FakeOutsideServices::driveFilePath(file.id)).front().query, "alt=media");
}

TEST_F(DriveApiTest, ADownloadThatDoesNotAnswerOrStallsFailsWithItsTimeOut)
{
    const auto file = seeded("slow.zip", "2026-02-01T10:00:00.000Z", std::string(5000, 'z'));
    const QString id = QString::fromStdString(file.id);
    // Both limits are 300 ms: the first for the answer to begin, the second for silence while the
    // content streams. The messages give them as 0.3 seconds.
    const DriveDownloadLimits limits { 300, 300 };

    // The answer is held back for 1500 ms, for one request only, so the downloads after it get
    // past the first limit.
    services->delay(FakeOutsideServices::driveFilePath(file.id), 1500, 1);
    EXPECT_EQ(driveFailure(api->downloadFile(id, limits)),
        QStringLiteral("TimeoutException: Drive download request timed out after 0.3 seconds."));

    // Here the answer starts in time but its content pauses for 1500 ms, so the second limit ends
    // the download, with a message of its own.
    services->setDriveDownloadStall(1000, 1500);
    EXPECT_EQ(driveFailure(api->downloadFile(id, limits)),
        QStringLiteral("TimeoutException: Drive stream download timed out after 0.3 seconds."));

    // Slow but steady: no limit on the whole download.
    services->setDriveDownloadStall(1000, 150);
    // Each pause of 150 ms is half the limit, yet over 5000 bytes in pieces of 1000 they add up to
    // more than 300 ms. The limit must therefore start afresh whenever data arrives.
    EXPECT_EQ(awaitDrive(api->downloadFile(id, limits)).size(), 5000);
}

TEST_F(DriveApiTest, ADroppedDownloadAndAMissingFileFail)
{
    const auto file = seeded("cut.zip", "2026-02-01T10:00:00.000Z");
    FakeOutsideServices::Scripted dropped;
    dropped.dropConnection = true;
    dropped.times = 1;
    dropped.contentType = "application/zip";
    services->script(FakeOutsideServices::driveFilePath(file.id), dropped);
    // Only the start is compared, because the rest is the network layer's own wording.
    EXPECT_TRUE(driveFailure(api->downloadFile(QString::fromStdString(file.id)))
                    .startsWith(QStringLiteral("Network failure during the Drive download: ")));
    EXPECT_EQ(driveFailure(api->downloadFile(QStringLiteral("gone"))),
        QStringLiteral("Drive download failed (404): File not found: gone."));
}

TEST_F(DriveApiTest, DeleteRemovesTheFile)
{
    const auto keep = seeded("keep.zip", "2026-02-01T10:00:00.000Z");
    const auto drop = seeded("drop.zip", "2026-02-02T10:00:00.000Z");
    awaitDrive(api->deleteFile(QString::fromStdString(drop.id)));
    const auto left = services->driveFiles(email);
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].id, keep.id);
    // Deleting the same id again is reported as a failure, not taken as already done, so a caller
    // that does not mind a missing file has to handle the 404.
    EXPECT_EQ(driveFailure(api->deleteFile(QString::fromStdString(drop.id))),
        QStringLiteral("Drive delete failed (404): File not found: %1.").arg(QString::fromStdString(drop.id)));
}

TEST_F(DriveApiTest, AnIdCannotReachAnotherPath)
{
    const auto file = seeded("mine.zip", "2026-02-01T10:00:00.000Z");
    // The slashes, dots and question mark must stay part of the one path segment that holds the
    // id. Sent as they are, they would resolve to the about path. What the failure says does not
    // matter here; the file must remain and the about path must see no request.
    driveFailure(api->deleteFile(QString::fromStdString(file.id) + QStringLiteral("/../../about?x=")));
    EXPECT_EQ(services->driveFiles(email).size(), 1u);
    EXPECT_EQ(services->count(FakeOutsideServices::driveAboutPath), 0u);
}

TEST_F(DriveApiTest, TheApiSwitchedOffIsMappedToItsMessage)
{
    services->script(FakeOutsideServices::driveFilesPath, FakeOutsideServices::driveApiDisabledReply(1));
    // The future is kept because its failure is needed twice: as text, and as the exception that
    // mapAuthException takes.
    QFuture<DriveFileList> listing = api->listFiles(DriveListRequest::snapshotFiles());
    const QString failure = driveFailure(listing);
    EXPECT_TRUE(failure.startsWith(QStringLiteral("Drive listing failed (403): Google Drive API has not been used")))
        << failure.toStdString();
    std::exception_ptr error;
    try {
        // Waiting on a future that has already failed throws its stored exception again, which is
        // how the exception pointer is obtained.
        listing.waitForFinished();
    } catch (...) {
        error = std::current_exception();
    }
    EXPECT_EQ(auth.mapAuthException(error).message(),
        QStringLiteral("Google Drive API is disabled in your Google Cloud Project. Please enable it in Google Cloud "
                       "Console: https://console.cloud.google.com/apis/library/drive.googleapis.com?project=")
            + QString::fromLatin1(FakeOutsideServices::googleProjectId));
}

TEST_F(DriveApiTest, ARevokedTokenIsRenewedOnceAndTheRequestSentAgain)
{
    // The tokens expire at the double only, while the client's copy still looks valid. So the
    // listing is sent, refused, and sent again after one renewal: two listings and one token
    // request.
    services->expireGoogleAccessTokens();
    const QString before = api->client()->credentials().accessToken;
    awaitDrive(api->listFiles(DriveListRequest::snapshotFiles()));
    EXPECT_EQ(services->count(FakeOutsideServices::driveFilesPath), 2u);
    EXPECT_EQ(services->count(FakeOutsideServices::googleTokenPath), 1u);
    EXPECT_NE(api->client()->credentials().accessToken, before);

    // Refused renewals end the request with the OAuth error alone.
    services->script(FakeOutsideServices::googleTokenPath,
        FakeOutsideServices::Scripted { 400, R"({"error":"invalid_grant","error_description":"revoked"})" });
    // The renewal above left the client with a working token. It has to expire again before the
    // scripted refusal can be reached.
    services->expireGoogleAccessTokens();
    // The message carries the OAuth error code but not its description, "revoked".
    EXPECT_EQ(driveFailure(api->listFiles(DriveListRequest::snapshotFiles())),
        QStringLiteral("Google token refresh failed (400): invalid_grant"));
}

TEST_F(DriveApiTest, ACreateRefusedForItsTokenIsSentAgainWhole)
{
    // A patterned body of 50,004 bytes, so that a repeat starting anywhere but at the beginning
    // would differ.
    QByteArray zip("PK\x03\x04", 4);
    for (int i = 0; i < 50000; ++i)
        zip += char('a' + i % 23);
    DriveNewFile file;
    file.name = QStringLiteral("dodivur_udazir.zip");
    file.parents = QStringList { QString::fromLatin1(DriveApi::kAppDataFolder) };
    file.mimeType = QStringLiteral("application/zip");
    services->expireGoogleAccessTokens();

    awaitDrive(api->createFile(file, zip, QString::fromLatin1(DriveApi::kCreateFields)));

    const auto sent = services->requests(FakeOutsideServices::driveUploadPath);
    // One refused upload and its repeat. The bodies must match byte for byte, including the
    // multipart boundary, so the repeat sends the same body again instead of building a new one.
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].body, sent[1].body) << "the second request sends the body from its start";
    EXPECT_EQ(sent[1].headers.at("content-length"), std::to_string(sent[1].body.size()));
    const auto stored = services->driveFiles(email);
    // The refused attempt must leave no file behind, so a single one is stored.
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(QByteArray::fromStdString(stored[0].content), zip);
}

TEST_F(DriveApiTest, OverlappingRequestsShareOneRenewal)
{
    DriveCredentials credentials = api->client()->credentials();
    // An expiry ten seconds in the past lets the client see for itself that the token is stale,
    // unlike the tests that expire it at the double only.
    credentials.expiry = QDateTime::currentDateTimeUtc().addSecs(-10);
    // A second client is built from the altered copy with the same settings, so the fixture's own
    // client keeps its credentials.
    auto client = std::make_shared<GoogleAuthClient>(credentials, api->client()->settings());
    DriveApi stale(client);
    // Holding the token reply for 200 ms keeps the renewal open while both requests are waiting
    // for it.
    services->delay(FakeOutsideServices::googleTokenPath, 200, 1);
    // Both requests are started before either is awaited. Awaiting the first one here would let
    // its renewal finish, and the second would then find a fresh token with nothing to share.
    const auto first = stale.listFiles(DriveListRequest::snapshotFiles());
    const auto second = stale.aboutEmailAddress();
    awaitDrive(first);
    EXPECT_EQ(awaitDrive(second), QStringLiteral("owner@gmail.example"));
    EXPECT_EQ(services->count(FakeOutsideServices::googleTokenPath), 1u);
}

} // namespace
} // namespace tarvello::test
