// The vault of the outside services double on its own: upload bodies written other ways
// than our client writes them, and the checks it makes before it stores anything.
#include "vault_test_support.h"

#include "core/net/http_call.h"

#include <QtNetwork/QNetworkAccessManager>

#include <nlohmann/json.hpp>

namespace tarvello::test {
namespace {

struct RawUploadCase
{
    const char *name;
    // The body, with "@ZIP@" standing for the Base64 of the sample ZIP.
    std::string body;
    int status;
    const char *error; // of a refusal
    bool sendDigest = false;
    bool wrongDigest = false;
};

class VaultDoubleUploadTest : public VaultTest, public ::testing::WithParamInterface<RawUploadCase>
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
    const size_t escaped = body.find("@ZIP-ESCAPED@");
    if (escaped != std::string::npos) {
        std::string text = zip.toBase64().toStdString();
        for (size_t at = text.find('/'); at != std::string::npos; at = text.find('/', at + 2))
            text.replace(at, 1, "\\/");
        body.replace(escaped, 13, text);
    }

    HttpRequest request;
    request.method = "POST";
    request.url
        = QUrl(QString::fromStdString(services->baseUrl()) + QString::fromLatin1(FakeOutsideServices::vaultUploadPath));
    request.headers.append({ QByteArrayLiteral("Authorization"), "Bearer " + asha.token->toUtf8() });
    request.headers.append({ QByteArrayLiteral("X-Shop-Id"), asha.uid->toUtf8() });
    request.headers.append({ QByteArrayLiteral("Content-Type"), QByteArrayLiteral("application/json") });
    if (row.sendDigest) {
        const QByteArray digest
            = QCryptographicHash::hash(row.wrongDigest ? QByteArray("other") : zip, QCryptographicHash::Sha256).toHex();
        request.headers.append({ QByteArray(VpsSyncRepository::kDigestHeader), digest });
    }
    request.body = QByteArray::fromStdString(body);
    request.timeoutMs = 10000;
    QNetworkAccessManager network;
    const HttpResponse response = awaitVault(sendHttp(network, request));

    ASSERT_TRUE(response.replied) << response.error.toStdString();
    EXPECT_EQ(response.status, row.status) << response.body.toStdString();
    const auto stored = services->vaultBackup(asha.uid->toStdString());
    if (row.status == 200) {
        ASSERT_TRUE(stored);
        EXPECT_EQ(QByteArray::fromStdString(stored->zip), zip);
    } else {
        EXPECT_FALSE(stored);
        EXPECT_EQ(FakeOutsideServices::Json::parse(response.body.toStdString()).value("error", ""), row.error);
    }
}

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

} // namespace
} // namespace tarvello::test
