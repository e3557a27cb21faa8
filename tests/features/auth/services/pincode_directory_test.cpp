// The loopback double's PIN-code directory: read from a plain or compressed file, answered
// in the postal service's shape (which the real lookup service reads back), behind the
// scripted replies; broken files are refused; the shipped directory knows real codes.
#include "auth_test_support.h"
#include "pincode_directory.h"

#include "features/auth/data/pincode_service.h"

#include <httplib.h>
#include <zlib.h>

#include <QtCore/QFile>

using namespace tarvello;
using namespace tarvello::test;

namespace {

using Json = FakeOutsideServices::Json;

// Columns in an order of their own and not all of them: the reply still has every key.
const char *const kSmallDirectory = "Name\tPincode\tDistrict\tBlock\tState\tCountry\n"
                                    "Connaught Place\t110001\tCentral Delhi\tNew Delhi\tDelhi\tIndia\n"
                                    "Baroda House\t110001\tCentral Delhi\tNew Delhi\tDelhi\tIndia\n"
                                    "Vasanthanagar\t560001\tBangalore\tNA\tKarnataka\tIndia\n";

void writePlain(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

void writeCompressed(const QString &path, const QByteArray &bytes)
{
    gzFile file = gzopen(QFile::encodeName(path).constData(), "wb");
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(gzwrite(file, bytes.constData(), static_cast<unsigned>(bytes.size())), bytes.size());
    gzclose(file);
}

class PincodeDirectoryTest : public AuthServiceTest
{
protected:
    std::optional<PincodeInfo> lookUp(const QString &code) { return await(PincodeService::fetchPincodeDetails(code)); }

    Json rawReply(const std::string &pin)
    {
        httplib::Client client(services->baseUrl());
        const auto reply = client.Get("/pincode/" + pin);
        EXPECT_TRUE(reply && reply->status == 200);
        return reply ? Json::parse(reply->body) : Json();
    }
};

} // namespace

TEST_F(PincodeDirectoryTest, OfficesAreAnsweredInThePostalShapeFromPlainOrCompressedFiles)
{
    for (const bool compressed : { false, true }) {
        SCOPED_TRACE(compressed ? "compressed" : "plain");
        const QString path = tempPath(compressed ? QStringLiteral("pins.tsv.gz") : QStringLiteral("pins.tsv"));
        compressed ? writeCompressed(path, kSmallDirectory) : writePlain(path, kSmallDirectory);
        auto directory = std::make_shared<const PincodeDirectory>(PincodeDirectory::load(path.toStdString()));
        EXPECT_EQ(directory->officeCount(), 3u);
        EXPECT_EQ(directory->pincodeCount(), 2u);
        services->setPincodeDirectory(directory);

        const Json reply = rawReply("110001");
        ASSERT_TRUE(reply.is_array() && reply.size() == 1);
        EXPECT_EQ(reply[0]["Message"], "Number of pincode(s) found:2");
        EXPECT_EQ(reply[0]["Status"], "Success");
        EXPECT_EQ(reply[0]["PostOffice"][0].dump(),
            R"({"Name":"Connaught Place","Description":null,"BranchType":null,"DeliveryStatus":null,)"
            R"("Circle":null,"District":"Central Delhi","Division":null,"Region":null,"Block":"New Delhi",)"
            R"("State":"Delhi","Country":"India","Pincode":"110001"})");

        const std::optional<PincodeInfo> delhi = lookUp(QStringLiteral(" 110001 "));
        ASSERT_TRUE(delhi.has_value());
        EXPECT_EQ(delhi->district, QStringLiteral("Central Delhi"));
        EXPECT_EQ(delhi->block, QStringLiteral("New Delhi"));
        EXPECT_EQ(delhi->state, QStringLiteral("Delhi"));
        EXPECT_EQ(
            delhi->postOffices, (QStringList { QStringLiteral("Baroda House"), QStringLiteral("Connaught Place") }));
        const std::optional<PincodeInfo> bangalore = lookUp(QStringLiteral("560001"));
        ASSERT_TRUE(bangalore.has_value());
        EXPECT_EQ(bangalore->block, QStringLiteral("Bangalore")); // "NA" stands for the district
    }
}

TEST_F(PincodeDirectoryTest, ScriptedRepliesWinAndUnknownCodesAreNotFound)
{
    const QString path = tempPath(QStringLiteral("pins.tsv"));
    writePlain(path, kSmallDirectory);
    services->setPincodeDirectory(std::make_shared<const PincodeDirectory>(PincodeDirectory::load(path.toStdString())));
    services->setPincodeReply("110001",
        Json::array({ { { "Status", "Success" },
            { "PostOffice",
                Json::array({ { { "Name", "Scripted" }, { "District", "Scripted District" }, { "Block", "B" },
                    { "State", "S" } } }) } } }));
    const std::optional<PincodeInfo> scripted = lookUp(QStringLiteral("110001"));
    ASSERT_TRUE(scripted.has_value());
    EXPECT_EQ(scripted->district, QStringLiteral("Scripted District"));

    EXPECT_EQ(rawReply("999999").dump(), R"([{"Message":"No records found","Status":"Error","PostOffice":null}])");
    EXPECT_FALSE(lookUp(QStringLiteral("999999")).has_value());
}

TEST_F(PincodeDirectoryTest, BrokenDirectoriesAreRefused)
{
    QByteArray truncated;
    {
        const QString whole = tempPath(QStringLiteral("whole.gz"));
        writeCompressed(whole, QByteArray(kSmallDirectory).repeated(50));
        QFile file(whole);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        truncated = file.readAll();
        truncated.chop(truncated.size() / 2);
    }
    const struct
    {
        const char *name;
        QByteArray bytes;
        bool exists;
    } cases[] = {
        { "missing file", {}, false },
        { "empty file", {}, true },
        { "no Pincode column", "Name\tDistrict\nA\tB\n", true },
        { "a line with a field too few", "Pincode\tName\tDistrict\n110001\tA\tB\n110002\tC\n", true },
        { "a cut-off compressed file", truncated, true },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = tempPath(QString::fromLatin1(c.name));
        if (c.exists)
            writePlain(path, c.bytes);
        EXPECT_THROW(PincodeDirectory::load(path.toStdString()), std::runtime_error);
    }
}

TEST_F(PincodeDirectoryTest, TheShippedDirectoryKnowsRealCodes)
{
    auto directory = std::make_shared<const PincodeDirectory>(PincodeDirectory::load(TARVELLO_PINCODE_DIRECTORY));
    EXPECT_GT(directory->pincodeCount(), 19000u);
    EXPECT_GT(directory->officeCount(), 150000u);
    services->setPincodeDirectory(directory);
    const struct
    {
        const char *pin;
        const char *district;
        const char *block;
        const char *state;
        const char *office;
    } cases[] = {
        { "110001", "Central Delhi", "New Delhi", "Delhi", "Connaught Place" },
        { "560001", "Bangalore", "Bangalore North", "Karnataka", "Vidhana Soudha" },
        { "400001", "Mumbai", nullptr, "Maharashtra", nullptr },
        { "500001", "Hyderabad", nullptr, "Telangana", nullptr },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.pin);
        const std::optional<PincodeInfo> info = lookUp(QString::fromLatin1(c.pin));
        ASSERT_TRUE(info.has_value());
        EXPECT_EQ(info->district, QString::fromLatin1(c.district));
        EXPECT_EQ(info->state, QString::fromLatin1(c.state));
        EXPECT_EQ(info->country, QStringLiteral("India"));
        if (c.block) {
            EXPECT_EQ(info->block, QString::fromLatin1(c.block));
        }
        if (c.office) {
            EXPECT_TRUE(info->postOffices.contains(QString::fromLatin1(c.office)));
        }
    }
}
