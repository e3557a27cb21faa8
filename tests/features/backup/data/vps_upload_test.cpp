// Uploads to the server vault through the loopback double: the request as sent, the
// description read from the reply, the shrink refusals and the other failures.
#include "vault_test_support.h"

#include "core/utils/json_map.h"

#include <nlohmann/json.hpp>

namespace tarvello::test {
namespace {

using Json = FakeOutsideServices::Json;

// Compared in full, prefix included: "Bad state: " is what a state error puts before its message.
const QString kSignInRequired = QStringLiteral("Bad state: Sign in is required before accessing the VPS backup.");

class VaultUploadTest : public VaultTest
{
};

TEST_F(VaultUploadTest, SendsTheEightMembersInOrderWithTheZipAsBase64AndTheHeaders)
{
    const QByteArray zip = sampleZip();
    const VpsFileInfo info = awaitVault(repository->uploadSnapshot(false, counts(12, 30, 5, 7, 2, 9, 1, 40), zip));

    const auto sent = services->requests(FakeOutsideServices::vaultUploadPath);
    ASSERT_EQ(sent.size(), 1u);
    const FakeOutsideServices::Request &request = sent.front();
    EXPECT_EQ(request.method, "POST");
    // The expected keys are not in alphabetical order, so the check below relies on a Json type
    // that keeps members in the order of the text; one that sorts them would fail it.
    const Json body = Json::parse(request.body);
    std::vector<std::string> keys;
    for (const auto &[key, value] : body.items())
        keys.push_back(key);
    EXPECT_EQ(keys,
        (std::vector<std::string> { "zipBase64", "totalRecords", "itemsCount", "salesCount", "batchesCount",
            "partiesCount", "doctorsCount", "force" }));
    // Writing the parsed body out again without spaces must give the same bytes, which rules out
    // indentation and other stray white space.
    EXPECT_EQ(body.dump(), request.body) << "the body is compact JSON";
    const std::string encoded = body["zipBase64"].get<std::string>();
    // The strict option makes the decoding fail on a foreign character instead of skipping it.
    const auto decoded
        = QByteArray::fromBase64Encoding(QByteArray::fromStdString(encoded), QByteArray::AbortOnBase64DecodingErrors);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(*decoded, zip);
    // Decoding can succeed without the padding, so the text itself is compared as well.
    EXPECT_EQ(encoded, zip.toBase64().toStdString()) << "standard Base64 with padding, no line breaks";
    // The total covers all eight kinds. The five with a member of their own make 57 (12 + 30 + 9 +
    // 5 + 1), and the rest, 7 + 2 + 40 = 49, are sent only as part of the 106.
    EXPECT_EQ(body["totalRecords"], 106);
    EXPECT_EQ(body["itemsCount"], 12);
    EXPECT_EQ(body["salesCount"], 30);
    EXPECT_EQ(body["batchesCount"], 9);
    EXPECT_EQ(body["partiesCount"], 5);
    EXPECT_EQ(body["doctorsCount"], 1);
    EXPECT_EQ(body["force"], false);

    EXPECT_EQ(request.authorization, "Bearer " + asha.token->toStdString());
    EXPECT_EQ(request.headers.at("x-shop-id"), asha.uid->toStdString());
    EXPECT_EQ(request.contentType, "application/json");

    // From here on the vault's side is checked: what it stored, and then that the returned
    // description agrees with it.
    const auto stored = services->vaultBackup(asha.uid->toStdString());
    ASSERT_TRUE(stored);
    EXPECT_EQ(QByteArray::fromStdString(stored->zip), zip);
    EXPECT_EQ(info.totalRecords, 106);
    EXPECT_EQ(info.itemsCount, 12);
    EXPECT_EQ(info.salesCount, 30);
    EXPECT_EQ(info.batchesCount, 9);
    EXPECT_EQ(info.partiesCount, 5);
    EXPECT_EQ(info.size, zip.size());
    EXPECT_EQ(
        info.modifiedTime, QDateTime::fromString(QString::fromStdString(stored->modifiedTime), Qt::ISODateWithMs));
}

TEST_F(VaultUploadTest, AMissingKindCountsAsZeroAndForceIsSentAsGiven)
{
    // Only two of the kinds are given, and `stock_movements` has no member of its own in the body.
    // It still counts towards the total: 4 + 6 = 10.
    const BackupRecordCounts few = { { QStringLiteral("sales"), 4 }, { QStringLiteral("stock_movements"), 6 } };
    awaitVault(repository->uploadSnapshot(true, few, sampleZip()));
    const Json body = Json::parse(services->requests(FakeOutsideServices::vaultUploadPath).front().body);
    EXPECT_EQ(body["totalRecords"], 10);
    EXPECT_EQ(body["itemsCount"], 0);
    EXPECT_EQ(body["salesCount"], 4);
    EXPECT_EQ(body["doctorsCount"], 0);
    EXPECT_EQ(body["force"], true);
}

// One reply to an upload and the description it must give. The rows leave out the size, which the
// test takes from the zip it sends.
struct ReplyCase
{
    const char *name;
    std::string reply;
    VpsFileInfo expected; // modifiedTime invalid: the clock's time
};

class VaultUploadReplyTest : public VaultTest, public ::testing::WithParamInterface<ReplyCase>
{
};

TEST_P(VaultUploadReplyTest, ReadsTheReplyWithTheLocalValuesWhereItLacksThem)
{
    services->script(FakeOutsideServices::vaultUploadPath, scriptedReply(200, GetParam().reply));
    const QByteArray zip = sampleZip();
    const VpsFileInfo info = awaitVault(repository->uploadSnapshot(false, counts(12, 30, 5, 7, 2, 9, 1, 40), zip));
    VpsFileInfo expected = GetParam().expected;
    // None of the scripted replies names a size, so the description has to carry the length of the
    // zip that was sent.
    expected.size = zip.size();
    // Where the reply has no usable time, the upload's time is the clock's. The test clock stands
    // still between the call and this line, so both give the same moment.
    if (!expected.modifiedTime.isValid())
        expected.modifiedTime = clock->now();
    EXPECT_EQ(info.totalRecords, expected.totalRecords);
    EXPECT_EQ(info.itemsCount, expected.itemsCount);
    EXPECT_EQ(info.salesCount, expected.salesCount);
    EXPECT_EQ(info.batchesCount, expected.batchesCount);
    EXPECT_EQ(info.partiesCount, expected.partiesCount);
    EXPECT_EQ(info.size, expected.size);
    // The same moment, told in local time.
    EXPECT_EQ(info.modifiedTime.toMSecsSinceEpoch(), expected.modifiedTime.toMSecsSinceEpoch());
    // Milliseconds since the epoch are the same in each zone, so the line above would not notice a
    // time left in UTC.
    EXPECT_EQ(info.modifiedTime.timeSpec(), Qt::LocalTime);
}

// Without a `time` the description keeps an invalid one, which the test reads as "the clock's
// time".
VpsFileInfo described(qint64 total, qint64 items, qint64 sales, qint64 batches, qint64 parties, QDateTime time = {})
{
    VpsFileInfo info;
    info.totalRecords = total;
    info.itemsCount = items;
    info.salesCount = sales;
    info.batchesCount = batches;
    info.partiesCount = parties;
    info.modifiedTime = time;
    return info;
}

// Each member is judged by itself: a number wins over the local count, and anything else falls
// back to it. Fractions are cut towards zero, so 500.9 gives 500 and -2.5 gives -2. The text "77"
// is no number, which leaves the local 12 items. A time must be text that parses as a date, or the
// clock's time is used.
INSTANTIATE_TEST_SUITE_P(Replies, VaultUploadReplyTest,
    ::testing::Values(ReplyCase { "EmptyObject", "{}", described(106, 12, 30, 9, 5) },
        ReplyCase { "FractionsCutAndTheRestLocal",
            R"({"totalRecords":500.9,"itemsCount":3,"partiesCount":-2.5,"storeId":"x","doctorsCount":8})",
            described(500, 3, 30, 9, -2) },
        ReplyCase {
            "TextCountsAreNotNumbers", R"({"itemsCount":"77","salesCount":null})", described(106, 12, 30, 9, 5) },
        ReplyCase { "TimeInUtc", R"({"modifiedTime":"2026-03-31T08:15:00.000Z"})",
            described(106, 12, 30, 9, 5, QDateTime(QDate(2026, 3, 31), QTime(8, 15), Qt::UTC)) },
        ReplyCase { "TimeThatIsNoTime", R"({"modifiedTime":"yesterday"})", described(106, 12, 30, 9, 5) },
        ReplyCase { "TimeNotText", R"({"modifiedTime":1711872000})", described(106, 12, 30, 9, 5) }),
    tarvello::test::CaseNamed());

TEST_F(VaultUploadTest, ATableThatWouldShrinkIsRefusedWithItsCountsAndTheStoredBackupStays)
{
    const std::string uid = asha.uid->toStdString();
    // The new backup has 310 records in all against 200 stored, and its 30 sales are equal. Only
    // the items shrink, from 120 to 80, so a guard that looked at the total alone would let it
    // through.
    services->setVaultBackup(uid, sampleZip("old").toStdString(),
        Json { { "totalRecords", 200 }, { "itemsCount", 120 }, { "salesCount", 30 } });
    const QString failure
        = uploadFailure(repository->uploadSnapshot(false, counts(80, 30, 0, 0, 0, 0, 0, 200), sampleZip()));
    // The sentence is built from the refusal's details: the table's name with the stored count
    // first and the new one second.
    EXPECT_EQ(failure,
        QStringLiteral("Exception: VPS Guard: Table \"items\" decreased from 120 to 80. Use Force Sync to confirm."));
    // A refusal must leave the old zip in place, byte for byte.
    EXPECT_EQ(services->vaultBackup(uid)->zip, sampleZip("old").toStdString());
}

TEST_F(VaultUploadTest, ATotalThatWouldShrinkIsRefusedWithTheStoredAndTheLocalTotal)
{
    const std::string uid = asha.uid->toStdString();
    // The reverse of the test before: the items stay at 10 while the total falls from 500 to 310.
    // The 300 belong to a kind without a count of its own in the upload, so only the total can
    // show the loss.
    services->setVaultBackup(
        uid, sampleZip("old").toStdString(), Json { { "totalRecords", 500 }, { "itemsCount", 10 } });
    const QString failure
        = uploadFailure(repository->uploadSnapshot(false, counts(10, 0, 0, 300, 0, 0, 0, 0), sampleZip()));
    EXPECT_EQ(failure,
        QStringLiteral("Exception: VPS Guard: Total records decreased from 500 to 310. Use Force Sync to confirm."));
}

TEST_F(VaultUploadTest, ForceLetsAShrinkingBackupThrough)
{
    const std::string uid = asha.uid->toStdString();
    // Both the items (120 to 80) and the total (200 to 80) shrink, so this upload would be refused
    // without force.
    services->setVaultBackup(
        uid, sampleZip("old").toStdString(), Json { { "totalRecords", 200 }, { "itemsCount", 120 } });
    const QByteArray zip = sampleZip("new");
    const VpsFileInfo info = awaitVault(repository->uploadSnapshot(true, counts(80, 0, 0, 0, 0, 0, 0, 0), zip));
    EXPECT_EQ(info.itemsCount, 80);
    EXPECT_EQ(info.totalRecords, 80);
    // The old zip is gone as well: force replaces the bytes along with the counts.
    EXPECT_EQ(services->vaultBackup(uid)->zip, zip.toStdString());
    EXPECT_EQ(services->vaultBackup(uid)->counts["itemsCount"], 80);
}

TEST_F(VaultUploadTest, AGrowingBackupReplacesTheStoredOneWithoutForce)
{
    awaitVault(repository->uploadSnapshot(false, counts(10, 5, 0, 0, 0, 0, 0, 0), sampleZip("first")));
    // The total goes from 15 to 17 and no count falls, so neither guard has a reason to step in.
    const VpsFileInfo info
        = awaitVault(repository->uploadSnapshot(false, counts(11, 5, 1, 0, 0, 0, 0, 0), sampleZip("second")));
    EXPECT_EQ(info.totalRecords, 17);
    EXPECT_EQ(services->vaultBackup(asha.uid->toStdString())->zip, sampleZip("second").toStdString());
}

struct RefusalCase
{
    const char *name;
    std::string body;
};

class VaultOtherRefusalTest : public VaultTest, public ::testing::WithParamInterface<RefusalCase>
{
};

// Status 409 is read as a refusal even when its body explains nothing. Only the known shrink
// errors get a sentence with numbers; the rest share this one.
TEST_P(VaultOtherRefusalTest, AnyOther409GivesTheCloudGuardSentence)
{
    services->script(FakeOutsideServices::vaultUploadPath, scriptedReply(409, GetParam().body, "text/plain"));
    EXPECT_EQ(uploadFailure(repository->uploadSnapshot(false, counts(1, 0, 0, 0, 0, 0, 0, 0), sampleZip())),
        QStringLiteral("Exception: VPS Cloud Guard: Zero-record overwrite was rejected by server to protect existing "
                       "store data."));
}

// The array row contains the name of a shrink error, but not as the `error` member of an object,
// so it must not be taken for one. Bodies that are empty or no JSON end in the same sentence and
// not in a parse failure.
INSTANTIATE_TEST_SUITE_P(Bodies, VaultOtherRefusalTest,
    ::testing::Values(RefusalCase { "OtherError", R"({"error":"STORE_LOCKED"})" },
        RefusalCase { "NoError", R"({"table":"items"})" }, RefusalCase { "NotJson", "<html>Conflict</html>" },
        RefusalCase { "JsonArray", R"(["PER_TABLE_SHRINK_BLOCKED"])" }, RefusalCase { "Empty", "" }),
    tarvello::test::CaseNamed());

TEST_F(VaultUploadTest, AServerErrorQuotesOnlyTheStartOfItsReply)
{
    // An error page far longer than a message should carry, with text past the cut.
    std::string page = "<!DOCTYPE html><html><head><title>502 Bad Gateway</title></head><body>";
    page += "ñ"; // a two-byte character counts as one
    // Grows the page to at least 4000 bytes, so that the tail added next lies far behind the 300
    // characters that are quoted.
    while (page.size() < 4000)
        page += "<p>upstream unavailable</p>";
    page += "SECRET-TAIL</body></html>";
    services->script(FakeOutsideServices::vaultUploadPath, scriptedReply(500, page, "text/html"));
    const QString failure
        = uploadFailure(repository->uploadSnapshot(false, counts(1, 0, 0, 0, 0, 0, 0, 0), sampleZip()));
    // `left(300)` counts characters of the decoded text. The two-byte letter falls inside that
    // range, so a cut at 300 bytes would give one character less and fail the comparison.
    const QString expected
        = QStringLiteral("Exception: VPS Backup Upload failed (500): ") + QString::fromStdString(page).left(300);
    EXPECT_EQ(failure, expected);
    EXPECT_FALSE(failure.contains(QStringLiteral("SECRET-TAIL")));
}

TEST_F(VaultUploadTest, AShortServerErrorIsQuotedWhole)
{
    // At 19 characters the reply is below the 300 that are quoted, so nothing is cut off or added.
    services->script(FakeOutsideServices::vaultUploadPath, scriptedReply(503, "Service Unavailable", "text/plain"));
    EXPECT_EQ(uploadFailure(repository->uploadSnapshot(false, counts(1, 0, 0, 0, 0, 0, 0, 0), sampleZip())),
        QStringLiteral("Exception: VPS Backup Upload failed (503): Service Unavailable"));
}

TEST_F(VaultUploadTest, ZeroCountsAreRefusedBeforeAnythingIsSent)
{
    // Eight zeros and an empty map mean the same thing. Force is on in both uploads, which shows
    // that it lifts the shrink guards but not this one.
    for (const BackupRecordCounts &none : { counts(0, 0, 0, 0, 0, 0, 0, 0), BackupRecordCounts {} }) {
        EXPECT_EQ(uploadFailure(repository->uploadSnapshot(true, none, sampleZip())),
            QStringLiteral(
                "Exception: Zero-Data Protection: Refusing to upload empty local database (0 records) to VPS."));
    }
    // The refusal is made locally: the vault never sees a request.
    EXPECT_EQ(services->count(FakeOutsideServices::vaultUploadPath), 0u);
}

// The account as the repository would see it. An absent value and an empty or blank one are
// different inputs that must lead to the same result.
struct SignedOutCase
{
    const char *name;
    bool loggedIn;
    std::optional<QString> uid;
    std::optional<QString> email;
    std::optional<QString> token;
};

class VaultSignedOutTest : public VaultTest, public ::testing::WithParamInterface<SignedOutCase>
{
};

TEST_P(VaultSignedOutTest, NothingIsSentAndTheUploadAsksForSignIn)
{
    const SignedOutCase &row = GetParam();
    // Starts from a signed-in account and replaces each field the row names, so the row alone
    // decides what is missing.
    VaultIdentity identity = asha;
    identity.loggedIn = row.loggedIn;
    identity.uid = row.uid;
    identity.email = row.email;
    identity.token = row.token;
    const auto vault = repositoryFor(identity);

    EXPECT_EQ(
        uploadFailure(vault->uploadSnapshot(false, counts(3, 0, 0, 0, 0, 0, 0, 0), sampleZip())), kSignInRequired);
    // The reads share the upload's condition but answer with nothing instead of a failure.
    EXPECT_FALSE(awaitVault(vault->fetchMetadata()).has_value());
    EXPECT_FALSE(awaitVault(vault->downloadLatestSnapshot()).has_value());
    // Counting requests on all three paths shows that the sign-in is checked before sending, not
    // left to the vault.
    EXPECT_EQ(services->count(FakeOutsideServices::vaultUploadPath), 0u);
    EXPECT_EQ(services->count(FakeOutsideServices::vaultMetaPath), 0u);
    EXPECT_EQ(services->count(FakeOutsideServices::vaultLatestPath), 0u);
}

// A token of spaces counts as none, and being signed out outweighs a valid id, e-mail and token.
// The last row has an id and a token, but `local_default_user` is not accepted as a shop.
INSTANTIATE_TEST_SUITE_P(Accounts, VaultSignedOutTest,
    ::testing::Values(SignedOutCase { "NoToken", true, QStringLiteral("uid-1"), std::nullopt, std::nullopt },
        SignedOutCase { "EmptyToken", true, QStringLiteral("uid-1"), std::nullopt, QString() },
        SignedOutCase { "BlankToken", true, QStringLiteral("uid-1"), std::nullopt, QStringLiteral("  ") },
        SignedOutCase { "SignedOut", false, QStringLiteral("uid-1"), QStringLiteral("a@b.in"), QStringLiteral("t") },
        // Neither an id nor an e-mail: no shop of its own, so no vault at all.
        SignedOutCase { "NoIdNoEmail", true, std::nullopt, std::nullopt, QStringLiteral("t") },
        SignedOutCase { "BlankIdAndEmail", true, QStringLiteral(" "), QString(), QStringLiteral("t") },
        SignedOutCase {
            "TheSharedStandIn", true, QStringLiteral("local_default_user"), std::nullopt, QStringLiteral("t") }),
    tarvello::test::CaseNamed());

TEST_F(VaultUploadTest, WithoutAnIdTheShopIsTheEmail)
{
    VaultIdentity byEmail = asha;
    byEmail.uid.reset();
    const auto vault = repositoryFor(byEmail);
    // The e-mail steps in only because the uid is gone; with both present the shop is the uid.
    EXPECT_EQ(vault->shopId(), asha.email);
    awaitVault(vault->uploadSnapshot(false, counts(2, 0, 0, 0, 0, 0, 0, 0), sampleZip()));
    EXPECT_EQ(services->requests(FakeOutsideServices::vaultUploadPath).front().headers.at("x-shop-id"),
        asha.email->toStdString());
    // The vault files it under the account the token names.
    EXPECT_TRUE(services->vaultBackup(asha.uid->toStdString()));
}

TEST_F(VaultUploadTest, ADroppedConnectionIsAFailureNotAnUpload)
{
    FakeOutsideServices::Scripted drop;
    // The connection ends without an HTTP reply, so there is no status to report.
    drop.dropConnection = true;
    services->script(FakeOutsideServices::vaultUploadPath, drop);
    const QString failure
        = uploadFailure(repository->uploadSnapshot(false, counts(2, 0, 0, 0, 0, 0, 0, 0), sampleZip()));
    // Only the start is compared, since what follows comes from the network layer and may vary by
    // platform. This message carries no "Exception: " prefix.
    EXPECT_TRUE(failure.startsWith(QStringLiteral("Network failure during the VPS backup upload: ")))
        << failure.toStdString();
}

TEST_F(VaultUploadTest, ASuccessThatIsNotJsonOrNamesOtherBytesIsNotConfirmed)
{
    FakeOutsideServices::Scripted notJson = scriptedReply(200, "<html>OK</html>", "text/html");
    // Each script serves one request, so the first upload meets the unreadable reply and the
    // second the one scripted after it. Without this limit the first would answer both.
    notJson.times = 1;
    services->script(FakeOutsideServices::vaultUploadPath, notJson);
    FakeOutsideServices::Scripted otherBytes
        = scriptedReply(200, R"({"sha256":"0000000000000000000000000000000000000000000000000000000000000000"})");
    otherBytes.times = 1;
    services->script(FakeOutsideServices::vaultUploadPath, otherBytes);

    // Status 200 alone does not count as success. The reply has to be JSON, or the caller would
    // believe in a backup nobody confirmed.
    EXPECT_EQ(uploadFailure(repository->uploadSnapshot(false, counts(2, 0, 0, 0, 0, 0, 0, 0), sampleZip())),
        QStringLiteral("Exception: VPS Backup Upload was not confirmed: the server's reply could not be read."));
    // When the reply names a digest, it has to match the zip that was sent. The replies in the
    // tests above that name none are accepted.
    EXPECT_EQ(uploadFailure(repository->uploadSnapshot(false, counts(2, 0, 0, 0, 0, 0, 0, 0), sampleZip())),
        QStringLiteral("Exception: VPS Backup Upload was not confirmed: the server stored different bytes than were "
                       "sent."));
}

TEST_F(VaultUploadTest, TheDigestOfTheZipTravelsWithItAndTheVaultChecksIt)
{
    const QByteArray zip = sampleZip();
    awaitVault(repository->uploadSnapshot(false, counts(2, 0, 0, 0, 0, 0, 0, 0), zip));
    const auto request = services->requests(FakeOutsideServices::vaultUploadPath).front();
    // No digest was passed in, so the repository makes it itself: SHA-256 of the raw zip, not of
    // its Base64 text, written as lower-case hex.
    EXPECT_EQ(request.headers.at("x-backup-sha256"),
        QCryptographicHash::hash(zip, QCryptographicHash::Sha256).toHex().toStdString());
    EXPECT_EQ(services->vaultBackup(asha.uid->toStdString())->sha256, request.headers.at("x-backup-sha256"));
}

// A digest the caller hands over (the packer's) is the one announced: the vault refuses a
// wrong one and keeps nothing, and takes the right one as if it had been made here.
TEST_F(VaultUploadTest, AHandedDigestIsAnnouncedAsGiven)
{
    const QByteArray zip = sampleZip();
    const QByteArray digest = QCryptographicHash::hash(zip, QCryptographicHash::Sha256).toHex();
    // A well-formed digest, but of other bytes, so the refusal is about the content and not about
    // the format.
    const QByteArray wrong = QCryptographicHash::hash("other", QCryptographicHash::Sha256).toHex();
    // The repository does not check a digest it is given. The mismatch is found by the vault,
    // whose error name reaches the caller in the quoted reply.
    EXPECT_TRUE(uploadFailure(repository->uploadSnapshot(false, counts(2, 0, 0, 0, 0, 0, 0, 0), zip, wrong))
                    .contains(QStringLiteral("DIGEST_MISMATCH")));
    EXPECT_FALSE(services->vaultBackup(asha.uid->toStdString()));
    awaitVault(repository->uploadSnapshot(false, counts(2, 0, 0, 0, 0, 0, 0, 0), zip, digest));
    // `back()` matters here: the first request on this path is the refused one with the wrong
    // digest.
    EXPECT_EQ(services->requests(FakeOutsideServices::vaultUploadPath).back().headers.at("x-backup-sha256"),
        digest.toStdString());
    EXPECT_EQ(services->vaultBackup(asha.uid->toStdString())->sha256, digest.toStdString());
}

TEST_F(VaultUploadTest, BytesThatAreNoZipAreRefusedByTheVault)
{
    // The repository sends the bytes without looking at them. The digest fits, so the vault's own
    // look at the content is what refuses them, with status 400.
    const QString failure = uploadFailure(
        repository->uploadSnapshot(false, counts(2, 0, 0, 0, 0, 0, 0, 0), QByteArrayLiteral("not a zip at all")));
    EXPECT_TRUE(failure.startsWith(QStringLiteral("Exception: VPS Backup Upload failed (400): ")))
        << failure.toStdString();
    EXPECT_TRUE(failure.contains(QStringLiteral("NOT_A_ZIP")));
    EXPECT_FALSE(services->vaultBackup(asha.uid->toStdString()));
}

TEST_F(VaultUploadTest, AnOversizedReplyIsAFailure)
{
    VaultLimits limits;
    // The reply is 4106 bytes of valid JSON with status 200, so its size is the only thing wrong
    // with it. An unconfirmed upload is reported as a failure even though the server said yes.
    limits.replyBytes = 256;
    repository->setLimits(limits);
    services->script(
        FakeOutsideServices::vaultUploadPath, scriptedReply(200, "{\"pad\":\"" + std::string(4096, 'x') + "\"}"));
    EXPECT_EQ(uploadFailure(repository->uploadSnapshot(false, counts(2, 0, 0, 0, 0, 0, 0, 0), sampleZip())),
        QStringLiteral("The VPS server's reply to the VPS backup upload was too large."));
}

// Whether a refused upload is one only signing in again mends: the sync status offers
// sign-in for those and for nothing else.
TEST_F(VaultUploadTest, OnlyARefusedSignInAsksForSigningInAgain)
{
    // Each row sets either the token or the scripted status, so the refusal comes from the
    // repository, from the double's own check or from the script.
    struct Case
    {
        const char *name;
        std::optional<QString> token; // nullopt: the account's own token
        int scriptedStatus; // 0: the double answers by itself
        const char *failureStart;
        bool needsSignIn;
    };
    // The two 401 rows show that a made-up token and a plain 401 end alike. A 403 is also about
    // the account, but signing in again would not change the shop, so it does not ask for it.
    const Case cases[] = {
        { "unknown token", QStringLiteral("id-made-up"), 0,
            "Exception: Your sign-in has expired, so the Cloud Vault refused the backup.", true },
        { "no token", QString(), 0, "Bad state: Sign in is required before accessing the VPS backup.", true },
        { "vault answers 401", std::nullopt, 401,
            "Exception: Your sign-in has expired, so the Cloud Vault refused the backup.", true },
        { "another shop", std::nullopt, 403, "Exception: VPS Backup Upload failed (403): ", false },
        { "server down", std::nullopt, 503, "Exception: VPS Backup Upload failed (503): ", false },
    };
    for (const Case &row : cases) {
        SCOPED_TRACE(row.name);
        VaultIdentity identity = asha;
        // An empty string still replaces the token, which is how the "no token" row works; only
        // nullopt leaves the account's own in place.
        if (row.token)
            identity.token = *row.token;
        if (row.scriptedStatus != 0)
            services->script(FakeOutsideServices::vaultUploadPath,
                scriptedReply(row.scriptedStatus, "{\"success\":false,\"error\":\"NO\"}"));
        // No pointer to this repository is kept, so the upload goes on after the statement that
        // started it.
        QFuture<VpsFileInfo> upload
            = repositoryFor(identity)->uploadSnapshot(false, counts(2, 0, 0, 0, 0, 0, 0, 0), sampleZip());
        // Waits by hand because the exception itself is needed below, not just its text. The
        // assertion ends the test if the upload hangs, since `result()` would then block.
        ASSERT_TRUE(QTest::qWaitFor([&] { return upload.isFinished(); }, 30000));
        try {
            // `result()` throws the stored failure again, so the line after it is reached only
            // when the upload went through.
            upload.result();
            ADD_FAILURE() << "the upload succeeded";
        } catch (...) {
            const QString failure = backupFailureText(std::current_exception());
            EXPECT_TRUE(failure.startsWith(QString::fromUtf8(row.failureStart))) << failure.toStdString();
            EXPECT_EQ(backupFailureNeedsSignIn(std::current_exception()), row.needsSignIn);
        }
        // Removes the scripted status, so that the next row meets the double's own behaviour or
        // its own script.
        services->clearScripts(FakeOutsideServices::vaultUploadPath);
    }
    // After all five rows the account still has no backup, so none of the refusals stored
    // anything.
    EXPECT_FALSE(services->vaultBackup(asha.uid->toStdString()));
}

} // namespace
} // namespace tarvello::test
