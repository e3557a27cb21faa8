// Reading the server vault through the loopback double: the stored backup's description,
// the download, time-outs, one backup per shop, and the sizes as text.
#include "vault_test_support.h"

#include <nlohmann/json.hpp>

namespace tarvello::test {
namespace {

using Json = FakeOutsideServices::Json;

class VaultReadTest : public VaultTest
{
};

TEST_F(VaultReadTest, TheDescriptionOfAnUploadedBackup)
{
    const QByteArray zip = sampleZip();
    // The eight counts add up to 106. Kinds without a field of their own in the description, here
    // 7, 2 and 40, show only in that total.
    awaitVault(repository->uploadSnapshot(false, counts(12, 30, 5, 7, 2, 9, 1, 40), zip));
    const std::optional<VpsFileInfo> info = awaitVault(repository->fetchMetadata());
    ASSERT_TRUE(info);
    EXPECT_EQ(info->totalRecords, 106);
    EXPECT_EQ(info->itemsCount, 12);
    EXPECT_EQ(info->salesCount, 30);
    EXPECT_EQ(info->batchesCount, 9);
    EXPECT_EQ(info->partiesCount, 5);
    EXPECT_EQ(info->size, zip.size());
    // The vault's own record gives the expected time, as ISO text with milliseconds, so the test
    // does not depend on when the upload ran.
    const auto stored = services->vaultBackup(asha.uid->toStdString());
    EXPECT_EQ(info->modifiedTime,
        QDateTime::fromString(QString::fromStdString(stored->modifiedTime), Qt::ISODateWithMs).toLocalTime());

    const auto request = services->requests(FakeOutsideServices::vaultMetaPath).front();
    EXPECT_EQ(request.method, "GET");
    EXPECT_EQ(request.authorization, "Bearer " + asha.token->toStdString());
    // Header names are looked up in lower case, and `at()` throws when the header is missing,
    // which fails the test.
    EXPECT_EQ(request.headers.at("x-shop-id"), asha.uid->toStdString());
    EXPECT_EQ(request.headers.count("content-type"), 0u) << "only the upload names a content type";
}

// One scripted reply and the description it must give; nullopt stands for "no backup", whatever
// the cause.
struct DescriptionCase
{
    const char *name;
    int status;
    std::string body;
    std::optional<VpsFileInfo> expected; // modifiedTime invalid: the clock's time
};

class VaultDescriptionTest : public VaultTest, public ::testing::WithParamInterface<DescriptionCase>
{
};

TEST_P(VaultDescriptionTest, ReadsOnlyAnExistingBackupAndNeverFails)
{
    services->script(FakeOutsideServices::vaultMetaPath, scriptedReply(GetParam().status, GetParam().body));
    const std::optional<VpsFileInfo> info = awaitVault(repository->fetchMetadata());
    std::optional<VpsFileInfo> expected = GetParam().expected;
    // The rows are built before a test clock exists, so they leave the time invalid and it is
    // filled in here. The exact comparison works because the repository reads the same clock.
    if (expected && !expected->modifiedTime.isValid())
        expected->modifiedTime = clock->now();
    EXPECT_EQ(info, expected);
}

// Leaves `modifiedTime` invalid on purpose, which the test above replaces with the clock's time.
VpsFileInfo stored(qint64 total, qint64 items, qint64 sales, qint64 batches, qint64 parties, qint64 size)
{
    VpsFileInfo info;
    info.totalRecords = total;
    info.itemsCount = items;
    info.salesCount = sales;
    info.batchesCount = batches;
    info.partiesCount = parties;
    info.size = size;
    return info;
}

// A description needs status 200 and an `exists` that is the JSON value true: the 404 row says
// true and still gives nothing, and so does the text "true". Missing counts and a missing size
// read as 0, fractions are cut (9.7 gives 9), and members the description has no field for, such
// as `doctorsCount`, are ignored.
INSTANTIATE_TEST_SUITE_P(Replies, VaultDescriptionTest,
    ::testing::Values(DescriptionCase { "NoBackup", 200, R"({"exists":false})", std::nullopt },
        DescriptionCase { "NotFound", 404, R"({"exists":true,"totalRecords":5})", std::nullopt },
        DescriptionCase { "ServerError", 500, "<html>oops</html>", std::nullopt },
        DescriptionCase { "ExistsNotTrue", 200, R"({"exists":"true","totalRecords":5})", std::nullopt },
        DescriptionCase { "ExistsMissing", 200, R"({"totalRecords":5})", std::nullopt },
        DescriptionCase { "NotJson", 200, "exists=true", std::nullopt },
        DescriptionCase {
            "NoSize", 200, R"({"exists":true,"totalRecords":5,"itemsCount":2})", stored(5, 2, 0, 0, 0, 0) },
        DescriptionCase { "Everything", 200,
            R"({"exists":true,"storeId":"s","totalRecords":9.7,"itemsCount":1,"salesCount":2,"batchesCount":3,)"
            R"("partiesCount":3,"doctorsCount":4,"size":2048})",
            stored(9, 1, 2, 3, 3, 2048) }),
    tarvello::test::CaseNamed());

TEST_F(VaultReadTest, TheDownloadGivesTheStoredBytes)
{
    const QByteArray zip = sampleZip("{\"items\":[{\"name\":\"Dolo 650\"}]}");
    awaitVault(repository->uploadSnapshot(false, counts(1, 0, 0, 0, 0, 0, 0, 0), zip));
    // Compares the whole optional, so an empty result and altered bytes both fail.
    EXPECT_EQ(awaitVault(repository->downloadLatestSnapshot()), std::optional<QByteArray>(zip));
    const auto request = services->requests(FakeOutsideServices::vaultLatestPath).front();
    EXPECT_EQ(request.authorization, "Bearer " + asha.token->toStdString());
    EXPECT_EQ(request.headers.at("x-shop-id"), asha.uid->toStdString());
}

TEST_F(VaultReadTest, WithoutABackupTheDownloadGivesNothing)
{
    EXPECT_FALSE(awaitVault(repository->downloadLatestSnapshot()));
    // The request did go out, so the empty result comes from the vault's answer and not from a
    // call that was skipped.
    EXPECT_EQ(services->count(FakeOutsideServices::vaultLatestPath), 1u);
}

// Holds a whole scripted reply instead of a status and a body, because some rows need a digest
// header or a dropped connection.
struct DownloadCase
{
    const char *name;
    FakeOutsideServices::Scripted reply;
};

class VaultBrokenDownloadTest : public VaultTest, public ::testing::WithParamInterface<DownloadCase>
{
};

TEST_P(VaultBrokenDownloadTest, ABackupThatDoesNotArriveWholeGivesNothing)
{
    // With a backup in the vault, an empty result can only be due to the broken reply scripted
    // next.
    awaitVault(repository->uploadSnapshot(false, counts(1, 0, 0, 0, 0, 0, 0, 0), sampleZip()));
    services->script(FakeOutsideServices::vaultLatestPath, GetParam().reply);
    EXPECT_FALSE(awaitVault(repository->downloadLatestSnapshot()));
}

// The body and the bytes the digest is made from are separate arguments, so a row can announce a
// digest that does not fit its body. Passing the same bytes twice would give a matching reply.
FakeOutsideServices::Scripted zipReply(const QByteArray &zip, const QByteArray &digestOf)
{
    FakeOutsideServices::Scripted reply = scriptedReply(200, zip.toStdString(), "application/zip");
    reply.headers.push_back({ VpsSyncRepository::kDigestHeader,
        QCryptographicHash::hash(digestOf, QCryptographicHash::Sha256).toHex().toStdString() });
    return reply;
}

FakeOutsideServices::Scripted droppedReply()
{
    FakeOutsideServices::Scripted reply;
    reply.dropConnection = true;
    reply.contentType = "application/zip";
    return reply;
}

// The first two rows carry bytes cut from or built as a zip, so the digest is what gives them
// away. The web page arrives with status 200 and no digest and must be turned down for not being a
// zip.
INSTANTIATE_TEST_SUITE_P(Replies, VaultBrokenDownloadTest,
    ::testing::Values(
        // Other bytes than the digest the vault names for them, as a proxy that altered
        // or shortened the body would leave them.
        DownloadCase { "OtherBytesThanTheDigest", zipReply(VaultTest::sampleZip("tampered"), VaultTest::sampleZip()) },
        DownloadCase { "ShortenedBytes", zipReply(VaultTest::sampleZip().left(40), VaultTest::sampleZip()) },
        DownloadCase { "NotAZip", scriptedReply(200, "<html>Sign in to the Wi-Fi</html>", "text/html") },
        DownloadCase { "CutOff", droppedReply() }, DownloadCase { "ServerError", scriptedReply(500, "{}") }),
    tarvello::test::CaseNamed());

TEST_F(VaultReadTest, ADownloadWithoutADigestIsTakenWhenItIsAZip)
{
    // This reply has no digest header, unlike those from `zipReply`. A missing digest is accepted
    // and only a differing one refuses the download, so a vault that sends none can still be read.
    services->script(
        FakeOutsideServices::vaultLatestPath, scriptedReply(200, sampleZip("plain").toStdString(), "application/zip"));
    EXPECT_EQ(awaitVault(repository->downloadLatestSnapshot()), std::optional<QByteArray>(sampleZip("plain")));
}

TEST_F(VaultReadTest, AnOversizedDownloadGivesNothing)
{
    awaitVault(repository->uploadSnapshot(false, counts(1, 0, 0, 0, 0, 0, 0, 0), sampleZip()));
    VaultLimits limits;
    // The sample zip is longer than 64 bytes, so the stored backup itself is over the limit. The
    // limits are set after the upload, which therefore runs under the default ones.
    limits.downloadBytes = 64;
    repository->setLimits(limits);
    EXPECT_FALSE(awaitVault(repository->downloadLatestSnapshot()));
    // The description has a limit of its own: its JSON reply is held to `replyBytes`, not to
    // `downloadBytes`.
    limits.replyBytes = 16;
    repository->setLimits(limits);
    EXPECT_FALSE(awaitVault(repository->fetchMetadata()));
}

// `slowPath` must name the path of the call whose limit the row shortens, since the test derives
// from it which call should fail.
struct TimeoutCase
{
    const char *name;
    const char *slowPath;
    VaultTimeouts timeouts;
};

class VaultTimeoutTest : public VaultTest, public ::testing::WithParamInterface<TimeoutCase>
{
};

// Each call gives up at its own limit: only the one whose limit lies below the delay fails.
TEST_P(VaultTimeoutTest, EachCallGivesUpAtItsOwnLimit)
{
    // Stored before the delays and short limits apply, so the two reads have a backup to find even
    // in the row where the second upload times out.
    awaitVault(repository->uploadSnapshot(false, counts(1, 0, 0, 0, 0, 0, 0, 0), sampleZip()));
    repository->setTimeouts(GetParam().timeouts);
    // All three paths are delayed alike by 1200 ms. That lies above the short limit of 300 ms and
    // well below the 10000 ms of the others, so the limit alone decides which call fails.
    for (const char *path : { FakeOutsideServices::vaultUploadPath, FakeOutsideServices::vaultMetaPath,
             FakeOutsideServices::vaultLatestPath })
        services->delay(path, 1200);
    const std::string slow = GetParam().slowPath;

    QString uploadText;
    try {
        // Two records against the one stored: a growing backup is not refused by the shrink guard,
        // so a failure here can only come from the time-out.
        awaitVault(repository->uploadSnapshot(false, counts(2, 0, 0, 0, 0, 0, 0, 0), sampleZip()));
    } catch (...) {
        uploadText = backupFailureText(std::current_exception());
    }
    // The reads do not throw on a time-out; an empty result is the only sign of it.
    const bool described = awaitVault(repository->fetchMetadata()).has_value();
    const bool downloaded = awaitVault(repository->downloadLatestSnapshot()).has_value();

    // An empty text means the upload succeeded, which must hold in each row except the one that
    // shortens the upload's limit.
    EXPECT_EQ(uploadText.isEmpty(), slow != FakeOutsideServices::vaultUploadPath) << uploadText.toStdString();
    if (slow == FakeOutsideServices::vaultUploadPath) {
        // The message tells the configured limit in seconds: 300 ms reads as 0.3.
        EXPECT_EQ(
            uploadText, QStringLiteral("TimeoutException: the VPS backup upload did not finish within 0.3 seconds."));
    }
    EXPECT_EQ(described, slow != FakeOutsideServices::vaultMetaPath);
    EXPECT_EQ(downloaded, slow != FakeOutsideServices::vaultLatestPath);
}

// The pointer to member picks the one limit to shorten, so a row can name it; the other two stay
// at ten seconds.
VaultTimeouts shortOne(int VaultTimeouts::*which)
{
    VaultTimeouts timeouts { 10000, 10000, 10000 };
    timeouts.*which = 300;
    return timeouts;
}

INSTANTIATE_TEST_SUITE_P(Calls, VaultTimeoutTest,
    ::testing::Values(
        TimeoutCase { "Upload", FakeOutsideServices::vaultUploadPath, shortOne(&VaultTimeouts::uploadMs) },
        TimeoutCase { "Description", FakeOutsideServices::vaultMetaPath, shortOne(&VaultTimeouts::metadataMs) },
        TimeoutCase { "Download", FakeOutsideServices::vaultLatestPath, shortOne(&VaultTimeouts::downloadMs) }),
    tarvello::test::CaseNamed());

TEST_F(VaultReadTest, TheLimitsTheCallsStartWith)
{
    // Read from a freshly made struct, so a changed default shows here. The other tests set their
    // own limits or finish far too soon to notice.
    const VaultTimeouts timeouts;
    EXPECT_EQ(timeouts.uploadMs, 45000);
    EXPECT_EQ(timeouts.metadataMs, 10000);
    EXPECT_EQ(timeouts.downloadMs, 60000);
}

TEST_F(VaultReadTest, ACallOutlivesItsRepository)
{
    awaitVault(repository->uploadSnapshot(false, counts(1, 0, 0, 0, 0, 0, 0, 0), sampleZip()));
    services->delay(FakeOutsideServices::vaultMetaPath, 300, 1);
    QFuture<std::optional<VpsFileInfo>> pending = repository->fetchMetadata();
    // The repository is destroyed while the reply is still held back for 300 ms. The future must
    // finish with the real description all the same, so a running call may not lean on the
    // repository's members.
    repository.reset();
    const std::optional<VpsFileInfo> info = awaitVault(pending);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->totalRecords, 1);
}

TEST_F(VaultReadTest, TwoShopsOnOneVaultNeverSeeEachOthersBackup)
{
    const VaultIdentity ravi = signedIn("ravi@example.com");
    const auto raviVault = repositoryFor(ravi);
    const QByteArray ashaZip = sampleZip("asha");
    const QByteArray raviZip = sampleZip("ravi");
    awaitVault(repository->uploadSnapshot(false, counts(120, 0, 0, 0, 0, 0, 0, 0), ashaZip));
    // Checked while one shop has a backup and the other has none, when an answer not kept apart by
    // shop would show the wrong one.
    EXPECT_FALSE(awaitVault(raviVault->fetchMetadata())) << "the other shop has nothing yet";
    EXPECT_FALSE(awaitVault(raviVault->downloadLatestSnapshot()));

    // Fewer records than Asha's backup: no refusal, it is another shop's first backup.
    awaitVault(raviVault->uploadSnapshot(false, counts(3, 0, 0, 0, 0, 0, 0, 0), raviZip));
    // Read again after the second shop's upload: 120 and 3 side by side show that neither replaced
    // the other.
    EXPECT_EQ(awaitVault(repository->fetchMetadata())->itemsCount, 120);
    EXPECT_EQ(awaitVault(raviVault->fetchMetadata())->itemsCount, 3);
    EXPECT_EQ(awaitVault(repository->downloadLatestSnapshot()), std::optional<QByteArray>(ashaZip));
    EXPECT_EQ(awaitVault(raviVault->downloadLatestSnapshot()), std::optional<QByteArray>(raviZip));
    EXPECT_EQ(services->vaultSize(), 2u);
}

TEST_F(VaultReadTest, AShopHeaderNamingAnotherAccountIsForbidden)
{
    const VaultIdentity ravi = signedIn("ravi@example.com");
    // Gives the other shop a backup of 7 records, so that there is something to read or overwrite.
    awaitVault(repositoryFor(ravi)->uploadSnapshot(false, counts(7, 0, 0, 0, 0, 0, 0, 0), sampleZip("ravi")));

    // Asha's token with Ravi's shop, by uid and by e-mail.
    for (const auto &[uid, email] :
        { std::pair { ravi.uid, std::optional<QString>() }, std::pair { std::optional<QString>(), ravi.email } }) {
        // The token stays that of the first account and only the named shop changes. The first
        // pass names it by uid; the second has no uid, so the repository falls back to the e-mail.
        VaultIdentity forged = asha;
        forged.uid = uid;
        forged.email = email;
        const auto vault = repositoryFor(forged);
        // Sent with force on. One record against the stored 7 would otherwise meet the shrink
        // guard, and the 403 shows that force does not lift the account check.
        const QString failure = uploadFailure(vault->uploadSnapshot(true, counts(1, 0, 0, 0, 0, 0, 0, 0), sampleZip()));
        EXPECT_TRUE(failure.startsWith(QStringLiteral("Exception: VPS Backup Upload failed (403): ")))
            << failure.toStdString();
        EXPECT_FALSE(awaitVault(vault->fetchMetadata()));
        EXPECT_FALSE(awaitVault(vault->downloadLatestSnapshot()));
    }
    // The other shop's backup is untouched, and nothing was filed under the token's own account
    // either.
    EXPECT_EQ(services->vaultBackup(ravi.uid->toStdString())->counts["itemsCount"], 7);
    EXPECT_FALSE(services->vaultBackup(asha.uid->toStdString()));
}

struct SizeCase
{
    qint64 bytes;
    const char *text;
};

class VaultSizeTextTest : public ::testing::TestWithParam<SizeCase>
{
};

TEST_P(VaultSizeTextTest, ReadsInBytesKilobytesOrMegabytes)
{
    VpsFileInfo info;
    info.size = GetParam().bytes;
    EXPECT_EQ(info.formattedSize(), QString::fromLatin1(GetParam().text));
}

// The unit changes at exactly 1024 and 1048576 bytes, with no decimals for bytes, one for KB and
// two for MB. It is chosen before rounding, so 1048575 bytes read "1024.0 KB" and not "1.00 MB".
// Megabytes are the largest unit: 5368709120 bytes give "5120.00 MB".
INSTANTIATE_TEST_SUITE_P(Sizes, VaultSizeTextTest,
    ::testing::Values(SizeCase { 0, "0 B" }, SizeCase { 850, "850 B" }, SizeCase { 1023, "1023 B" },
        SizeCase { 1024, "1.0 KB" }, SizeCase { 12800, "12.5 KB" }, SizeCase { 1048575, "1024.0 KB" },
        SizeCase { 1048576, "1.00 MB" }, SizeCase { 2621440, "2.50 MB" }, SizeCase { 5368709120, "5120.00 MB" }));

TEST(BackupErrorTest, TextFormsByKind)
{
    // `textForm()` puts a prefix before the message according to the kind, while `described` takes
    // a text that already carries its own. `what()` gives the bare message without the prefix.
    EXPECT_EQ(BackupError::plain(QStringLiteral("x")).textForm(), QStringLiteral("Exception: x"));
    EXPECT_EQ(BackupError::state(QStringLiteral("y")).textForm(), QStringLiteral("Bad state: y"));
    EXPECT_TRUE(BackupError::state(QStringLiteral("y")).isStateError());
    EXPECT_EQ(BackupError::described(QStringLiteral("TimeoutException: z")).textForm(),
        QStringLiteral("TimeoutException: z"));
    EXPECT_EQ(QString::fromUtf8(BackupError::plain(QStringLiteral("x")).what()), QStringLiteral("x"));
    // An exception of another type gives its `what()`, and something thrown that is no exception
    // at all, such as an int, gives a fixed text, so a caller always has words to show.
    EXPECT_EQ(backupFailureText(std::make_exception_ptr(std::runtime_error("disk full"))), QStringLiteral("disk full"));
    EXPECT_EQ(backupFailureText(std::make_exception_ptr(42)), QStringLiteral("Unknown error"));
}

} // namespace
} // namespace tarvello::test
