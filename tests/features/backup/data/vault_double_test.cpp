// The vault of the outside services double on its own: upload bodies written other ways
// than our client writes them, and the checks it makes before it stores anything.
#include "vault_test_support.h"

#include "core/net/http_call.h"

#include <QtCore/QRandomGenerator>
#include <QtNetwork/QNetworkAccessManager>

#include <nlohmann/json.hpp>

#include <optional>

namespace tarvello::test {
namespace {

// Sends hand-written upload requests to the loopback vault and checks both the reply and what the
// vault holds afterwards. A table row gives a whole body, or a way to rewrite the Base64 text,
// with the status and error code expected for it. post() adds the account headers and an optional
// digest, and errorOf() reads the code of a refusal. An accepted upload must be stored byte for
// byte, while a refused one must leave the account without a backup. The refusal checks need the
// fresh double that the fixture makes for each test, since a backup left from before would break
// them.
struct RawUploadCase
{
    const char *name;
    // The body, with "@ZIP@" standing for the Base64 of the sample ZIP.
    std::string body;
    int status;
    const char *error; // of a refusal
    bool sendDigest = false;
    // Has an effect only together with sendDigest; without that no digest header goes out at all.
    bool wrongDigest = false;
};

class VaultDoubleTest : public VaultTest
{
protected:
    // Posts `body` to the vault as Asha, with the digest of `digested` when one is given.
    HttpResponse post(const std::string &body, const std::optional<QByteArray> &digested = std::nullopt)
    {
        HttpRequest request;
        request.method = "POST";
        request.url = QUrl(
            QString::fromStdString(services->baseUrl()) + QString::fromLatin1(FakeOutsideServices::vaultUploadPath));
        request.headers.append({ QByteArrayLiteral("Authorization"), "Bearer " + asha.token->toUtf8() });
        request.headers.append({ QByteArrayLiteral("X-Shop-Id"), asha.uid->toUtf8() });
        request.headers.append({ QByteArrayLiteral("Content-Type"), QByteArrayLiteral("application/json") });
        // The digest is taken of `digested`, not of the body, so a caller can send one that
        // disagrees with the ZIP. Without it the header is left out, and the vault is expected to
        // take the upload all the same.
        if (digested)
            request.headers.append({ QByteArray(VpsSyncRepository::kDigestHeader),
                QCryptographicHash::hash(*digested, QCryptographicHash::Sha256).toHex() });
        request.body = QByteArray::fromStdString(body);
        request.timeoutMs = 10000;
        // The manager can be local because awaitVault() returns only after the call's future has
        // finished.
        QNetworkAccessManager network;
        return awaitVault(sendHttp(network, request));
    }

    std::string errorOf(const HttpResponse &response)
    {
        // Expects a JSON object; one without an "error" member gives an empty string.
        return FakeOutsideServices::Json::parse(response.body.toStdString(), nullptr, false).value("error", "");
    }
};

class VaultDoubleUploadTest : public VaultDoubleTest, public ::testing::WithParamInterface<RawUploadCase>
{
};

TEST_P(VaultDoubleUploadTest, TakesAnyJsonAndRefusesWhatIsNoWholeZip)
{
    const RawUploadCase &row = GetParam();
    const QByteArray zip = sampleZip();
    std::string body = row.body;
    const size_t marker = body.find("@ZIP@");
    if (marker != std::string::npos)
        body.replace(marker, 5, zip.toBase64().toStdString());
    // Looking again after the first replacement does no harm, as Base64 holds no '@' and cannot
    // form this marker.
    const size_t escaped = body.find("@ZIP-ESCAPED@");
    if (escaped != std::string::npos) {
        std::string text = zip.toBase64().toStdString();
        // JSON lets a slash be written as \/. The search goes on at at + 2, past the backslash and
        // the slash just written; from at + 1 it would find the same slash again and never end.
        // For "a/b" the slash is at 1, the text becomes "a\/b", and the next search starts at 3,
        // the 'b'.
        for (size_t at = text.find('/'); at != std::string::npos; at = text.find('/', at + 2))
            text.replace(at, 1, "\\/");
        body.replace(escaped, 13, text);
    }

    std::optional<QByteArray> digested;
    if (row.sendDigest)
        digested = row.wrongDigest ? QByteArray("other") : zip;
    const HttpResponse response = post(body, digested);

    ASSERT_TRUE(response.replied) << response.error.toStdString();
    EXPECT_EQ(response.status, row.status) << response.body.toStdString();
    const auto stored = services->vaultBackup(asha.uid->toStdString());
    if (row.status == 200) {
        ASSERT_TRUE(stored);
        EXPECT_EQ(QByteArray::fromStdString(stored->zip), zip);
    } else {
        // The status alone is not enough: a refusal must also have stored nothing.
        EXPECT_FALSE(stored);
        EXPECT_EQ(errorOf(response), row.error);
    }
}

// ZIP_REQUIRED is for a zipBase64 that is missing or not a string; a string that does not decode
// to a ZIP gets NOT_A_ZIP. Of the trailing flags, a single true sends the matching digest and two
// send the digest of other bytes. Counts must be whole and not negative, so -4 and 1.5 are refused
// although the ZIP itself is good.
INSTANTIATE_TEST_SUITE_P(Bodies, VaultDoubleUploadTest,
    ::testing::Values(RawUploadCase { "Compact", R"({"zipBase64":"@ZIP@","totalRecords":1,"itemsCount":1})", 200, "" },
        RawUploadCase { "SpacedAndReordered",
            "{ \"force\" : false,\n  \"totalRecords\" : 1,\n  \"zipBase64\" :  \"@ZIP@\" }", 200, "" },
        RawUploadCase { "EscapedSlashes", R"({"zipBase64":"@ZIP-ESCAPED@","totalRecords":1})", 200, "" },
        RawUploadCase { "MatchingDigest", R"({"zipBase64":"@ZIP@","totalRecords":1})", 200, "", true },
        RawUploadCase {
            "OtherDigest", R"({"zipBase64":"@ZIP@","totalRecords":1})", 400, "DIGEST_MISMATCH", true, true },
        RawUploadCase { "NotJson", "zipBase64=@ZIP@", 400, "INVALID_JSON" },
        RawUploadCase { "NoZip", R"({"totalRecords":1})", 400, "ZIP_REQUIRED" },
        RawUploadCase { "ZipNotText", R"({"zipBase64":12,"totalRecords":1})", 400, "ZIP_REQUIRED" },
        RawUploadCase { "LooseBase64", R"({"zipBase64":"@ZIP@!!","totalRecords":1})", 400, "NOT_A_ZIP" },
        RawUploadCase { "Base64OfNoZip", R"({"zipBase64":"aGVsbG8gd29ybGQ=","totalRecords":1})", 400, "NOT_A_ZIP" },
        RawUploadCase { "EmptyZip", R"({"zipBase64":"","totalRecords":1})", 400, "NOT_A_ZIP" },
        RawUploadCase {
            "NegativeCount", R"({"zipBase64":"@ZIP@","totalRecords":1,"itemsCount":-4})", 400, "INVALID_COUNTS" },
        RawUploadCase { "FractionCount", R"({"zipBase64":"@ZIP@","totalRecords":1.5})", 400, "INVALID_COUNTS" }),
    tarvello::test::CaseNamed());

// The Base64 forms of a ZIP larger than the buffer the vault checks it through and than
// the stretch its directory's end record is looked for in.
struct Base64FormCase
{
    const char *name;
    // The text sent for the Base64 `text` of the ZIP.
    std::string (*form)(const std::string &text);
    int status;
    const char *error;
};

class VaultDoubleBase64Test : public VaultDoubleTest, public ::testing::WithParamInterface<Base64FormCase>
{
};

TEST_P(VaultDoubleBase64Test, KeepsOnlyStrictBase64OfAWholeZip)
{
    // Random bytes: the ZIP stays as large as its content.
    QByteArray content(300000, Qt::Uninitialized);
    // The fixed seed gives the same bytes on each run, so the forms that depend on where a '/' or
    // '+' falls do not vary.
    QRandomGenerator generator(7919);
    for (char &byte : content)
        byte = char(generator.bounded(256));
    const QByteArray zip = sampleZip(content);
    // Guards the premise of the table: a ZIP that came out small would no longer exercise the
    // later stretches of the check.
    ASSERT_GT(zip.size(), 200000);
    const std::string text = GetParam().form(zip.toBase64().toStdString());

    // The digest is of the ZIP before form() changed its text, so an accepted form must decode to
    // exactly these bytes. The cut text does not match it either, yet the code expected there is
    // NOT_A_ZIP and not DIGEST_MISMATCH.
    const HttpResponse response = post(R"({"zipBase64":")" + text + R"(","totalRecords":1})", zip);

    ASSERT_TRUE(response.replied) << response.error.toStdString();
    EXPECT_EQ(response.status, GetParam().status) << response.body.toStdString();
    const auto stored = services->vaultBackup(asha.uid->toStdString());
    if (GetParam().status != 200) {
        EXPECT_FALSE(stored);
        EXPECT_EQ(errorOf(response), GetParam().error);
        return;
    }
    ASSERT_TRUE(stored);
    EXPECT_EQ(QByteArray::fromStdString(stored->zip), zip);
    EXPECT_EQ(stored->sha256, QCryptographicHash::hash(zip, QCryptographicHash::Sha256).toHex().toStdString());
    const auto reply = FakeOutsideServices::Json::parse(response.body.toStdString());
    EXPECT_EQ(reply.value("size", 0LL), zip.size());
}

// The cut text keeps a length that is a multiple of four, so it is still good Base64 and only the
// ZIP is broken. Likewise the four characters put in front in NoZipHeader add three whole bytes
// and leave the rest decodable.
INSTANTIATE_TEST_SUITE_P(Forms, VaultDoubleBase64Test,
    ::testing::Values(Base64FormCase { "AsWritten", [](const std::string &text) { return text; }, 200, "" },
        Base64FormCase { "WithoutPadding",
            [](const std::string &text) { return text.substr(0, text.find_last_not_of('=') + 1); }, 200, "" },
        Base64FormCase { "PaddingInTheMiddle",
            [](const std::string &text) { return text.substr(0, 4000) + "====" + text.substr(4000); }, 400,
            "NOT_A_ZIP" },
        Base64FormCase { "OneCharacterTooMany", [](const std::string &text) { return text + "A"; }, 400, "NOT_A_ZIP" },
        Base64FormCase { "UrlSafeAlphabet",
            [](const std::string &text) {
                std::string url = text;
                for (char &c : url)
                    c = c == '+' ? '-' : c == '/' ? '_' : c;
                return url;
            },
            400, "NOT_A_ZIP" },
        Base64FormCase { "AStrayCharacterLate",
            [](const std::string &text) {
                std::string broken = text;
                broken[broken.size() - 100] = '.';
                return broken;
            },
            400, "NOT_A_ZIP" },
        Base64FormCase { "CutBeforeTheDirectoryEnd",
            [](const std::string &text) { return text.substr(0, (text.size() - 200) / 4 * 4); }, 400, "NOT_A_ZIP" },
        Base64FormCase { "NoZipHeader", [](const std::string &text) { return "QUJD" + text; }, 400, "NOT_A_ZIP" },
        // Past the part checked while the body arrived, an escape: the same ZIP.
        Base64FormCase { "AnEscapedSlashLate",
            [](const std::string &text) {
                std::string escaped = text;
                // Puts a backslash before the first slash found in the last 5000 characters. That
                // stretch must hold a slash, as insert() throws when find() returns npos.
                escaped.insert(escaped.find('/', escaped.size() - 5000), 1, '\\');
                return escaped;
            },
            200, "" }),
    tarvello::test::CaseNamed());

TEST_F(VaultDoubleTest, TheDigestIsOfTheWholeDecodedZip)
{
    const QByteArray zip = sampleZip(QByteArray(100000, 'q'));
    const std::string body = R"({"zipBase64":")" + zip.toBase64().toStdString() + R"(","totalRecords":1})";
    QByteArray lastByteChanged = zip;
    // Flips the lowest bit of the last byte: length and all other bytes agree, so a digest taken
    // over less than the whole ZIP would miss the difference.
    lastByteChanged[lastByteChanged.size() - 1] = char(lastByteChanged.back() ^ 1);

    // The refused upload goes first, so that the next check sees a vault nothing was stored in
    // yet.
    EXPECT_EQ(errorOf(post(body, lastByteChanged)), "DIGEST_MISMATCH");
    EXPECT_FALSE(services->vaultBackup(asha.uid->toStdString()));
    EXPECT_EQ(post(body, zip).status, 200);
    EXPECT_EQ(QByteArray::fromStdString(services->vaultBackup(asha.uid->toStdString())->zip), zip);
}

TEST_F(VaultDoubleTest, AStoredUploadOutlivesTheRecordsOfItsRequest)
{
    const QByteArray zip = sampleZip(QByteArray(70000, 'r'));
    ASSERT_EQ(post(R"({"zipBase64":")" + zip.toBase64().toStdString() + R"(","totalRecords":1})").status, 200);
    // The backup is fetched only after the clearing; a copy taken earlier would prove nothing
    // about what the vault still holds.
    services->clearRequests();
    const auto stored = services->vaultBackup(asha.uid->toStdString());
    ASSERT_TRUE(stored);
    EXPECT_EQ(QByteArray::fromStdString(stored->zip), zip);
    EXPECT_EQ(services->vaultSize(), 1u);
}

} // namespace
} // namespace tarvello::test
