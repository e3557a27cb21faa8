// Every register of the catalogue on the test pharmacy, for all time and for March 2026,
// against its golden file (golden/<report id>.json). With TARVELLO_UPDATE_GOLDEN=1 the
// files are written instead; review the difference before committing them.
#include "compliance_register_shop.h"

#include <QtCore/QDir>
#include <QtCore/QFile>

namespace tarvello::test {
namespace {

// Each id serves three times: as the report asked of the service, as the base name of the golden
// file and, with its dashes turned into underscores, as the name of the test. A new id needs its
// golden file written before a comparing run can pass.
const char *const kReportIds[] = { "pharmacy-inward", "pharmacy-prescription", "pharmacy-h1", "pharmacy-controlled",
    "gst-b2b", "gst-b2c", "gst-gstr1", "gst-overview", "gst-purchase-itc", "gst-gstr3b", "gst-ca-pack",
    "pharmacy-inspection-pack", "gst-other-returns", "gst-hsn-documents", "pharmacy-expiry" };

JsonMap asJson(const ComplianceReportsService::Rows &rows)
{
    JsonMap list = JsonMap::array();
    for (const JsonMap &row : rows)
        list.push_back(row);
    return list;
}

QString goldenPath(const char *reportId)
{
    return QDir(QStringLiteral(TARVELLO_REGISTER_GOLDEN_DIR))
        .filePath(QString::fromLatin1(reportId) + QStringLiteral(".json"));
}

class ComplianceRegisterGoldenTest : public ComplianceRegisterTest, public ::testing::WithParamInterface<const char *>
{
};

TEST_P(ComplianceRegisterGoldenTest, RowsMatchTheGoldenFile)
{
    const char *reportId = GetParam();
    JsonMap actual = JsonMap::object();
    actual["all"] = asJson(rows(reportId));
    actual["2026-03"] = asJson(rows(reportId, true));

    QFile file(goldenPath(reportId));
    // An update run returns before any comparison, so it passes whatever rows the registers gave,
    // and it rewrites only the files of the tests selected for that run.
    if (qEnvironmentVariableIsSet("TARVELLO_UPDATE_GOLDEN")) {
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(QByteArray::fromStdString(actual.dump(2) + "\n"));
        return;
    }
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
    const JsonMap expected = JsonMap::parse(file.readAll().toStdString());
    for (const char *period : { "all", "2026-03" }) {
        SCOPED_TRACE(period);
        const JsonMap &want = expected.at(period);
        const JsonMap &got = actual.at(period);
        // The loop runs to the end of the longer list. With three rows wanted and two got, the
        // third is reported against "<no row>" instead of being passed over.
        for (size_t i = 0; i < std::max(want.size(), got.size()); ++i) {
            const std::string wantRow = i < want.size() ? want[i].dump() : "<no row>";
            const std::string gotRow = i < got.size() ? got[i].dump() : "<no row>";
            // Rows are matched by position, so a change of order fails too. A failed row does not
            // stop the loop, and one run shows every difference.
            EXPECT_EQ(gotRow, wantRow) << "row " << i;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(EveryReport, ComplianceRegisterGoldenTest, ::testing::ValuesIn(kReportIds),
    [](const ::testing::TestParamInfo<const char *> &param) {
        std::string name = param.param;
        // GoogleTest accepts only letters, digits and underscores here, so gst-b2b becomes
        // gst_b2b.
        std::replace(name.begin(), name.end(), '-', '_');
        return name;
    });

} // namespace
} // namespace tarvello::test
