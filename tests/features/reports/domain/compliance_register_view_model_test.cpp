// The register viewer's period rules, search, pages, columns and table model, headless.
#include "core/database/database_errors.h"
#include "features/reports/domain/compliance_register_view_model.h"
#include "support/test_support.h"

#include <QtTest/QAbstractItemModelTester>

#include <gtest/gtest.h>

namespace tarvello {
namespace {

// A moment in the afternoon. The tests that use it expect either no bounds or a failure, so the
// time never shows in a result.
QDateTime at(int year, int month, int day)
{
    return QDateTime(QDate(year, month, day), QTime(15, 30));
}

// The label and the current day go in; start is the first day the period must cover. The end needs
// no column, as it is always the current day.
struct PeriodCase
{
    const char *name;
    const char *label;
    QDate now;
    QDate start;
};

class CompliancePeriodTest : public ::testing::TestWithParam<PeriodCase>
{
};

// The clock stands at 09:00, so an end at the close of the day shows that the period takes in the
// whole of today and does not stop at the current time.
TEST_P(CompliancePeriodTest, StartsOnTheRightDayAndEndsAtTheEndOfToday)
{
    const PeriodCase &row = GetParam();
    const ComplianceRange range = compliancePeriod(QString::fromUtf8(row.label), QDateTime(row.now, QTime(9, 0)));
    // Must stop the test, because reading an empty optional below would be undefined.
    ASSERT_TRUE(range.start && range.end);
    EXPECT_EQ(*range.start, QDateTime(row.start, QTime(0, 0)));
    EXPECT_EQ(range.end->date(), row.now);
    // The end is the day's last millisecond: one more must give midnight of the next day.
    EXPECT_EQ(range.end->addMSecs(1), QDateTime(row.now.addDays(1), QTime(0, 0)));
}

// The financial year starts on 1 April, so 31 March 2027 still belongs to the one begun in 2026
// and the next day opens a new one. Weeks start on Monday, which puts Sunday 20 December at the
// end of the week from the 14th. Quarters follow the calendar year: December goes back to October,
// March to January.
INSTANTIATE_TEST_SUITE_P(Labels, CompliancePeriodTest,
    ::testing::Values(PeriodCase { "fy_in_january", "This FY", QDate(2027, 1, 15), QDate(2026, 4, 1) },
        PeriodCase { "fy_on_first_april", "This FY", QDate(2027, 4, 1), QDate(2027, 4, 1) },
        PeriodCase { "fy_in_march", "This FY", QDate(2027, 3, 31), QDate(2026, 4, 1) },
        PeriodCase { "week_on_sunday", "This Week", QDate(2026, 12, 20), QDate(2026, 12, 14) },
        PeriodCase { "week_on_monday", "This Week", QDate(2026, 12, 14), QDate(2026, 12, 14) },
        PeriodCase { "today", "Today", QDate(2026, 12, 16), QDate(2026, 12, 16) },
        PeriodCase { "month", "This Month", QDate(2026, 12, 16), QDate(2026, 12, 1) },
        PeriodCase { "quarter_december", "This Quarter", QDate(2026, 12, 16), QDate(2026, 10, 1) },
        PeriodCase { "quarter_march", "This Quarter", QDate(2027, 3, 2), QDate(2027, 1, 1) }),
    test::CaseNamed {});

// An unknown label must throw instead of falling back to some period. The try block is written out
// so that the message can be checked too; the failure line inside it is reached only when nothing
// is thrown.
TEST(CompliancePeriod, AllTimeHasNoBoundsAndOtherLabelsFail)
{
    const ComplianceRange all = compliancePeriod(QStringLiteral("All Time"), at(2026, 12, 16));
    EXPECT_FALSE(all.start);
    EXPECT_FALSE(all.end);
    EXPECT_EQ(compliancePeriodText(all), QStringLiteral("All Time"));
    try {
        compliancePeriod(QStringLiteral("Last Year"), at(2026, 12, 16));
        ADD_FAILURE() << "expected a failure";
    } catch (const DatabaseFormatError &error) {
        EXPECT_EQ(error.message(), QStringLiteral("Unsupported period: Last Year"));
    }
}

// The second day counts in full, so the range ends one millisecond before 15 December. An open
// start reads "Start" and an open end reads "Today".
TEST(CompliancePeriod, TextNamesBothDaysOrTheMissingEnd)
{
    const ComplianceRange range = complianceRangeOfDays(QDate(2026, 4, 1), QDate(2026, 12, 14));
    EXPECT_EQ(compliancePeriodText(range), QStringLiteral("01 Apr 2026 to 14 Dec 2026"));
    EXPECT_EQ(range.end->addMSecs(1), QDateTime(QDate(2026, 12, 15), QTime(0, 0)));
    EXPECT_EQ(compliancePeriodText({ range.start, std::nullopt }), QStringLiteral("01 Apr 2026 to Today"));
    EXPECT_EQ(compliancePeriodText({ std::nullopt, range.end }), QStringLiteral("Start to 14 Dec 2026"));
}

// Each row's values follow from its index, so a search can be aimed at one row: row 42 has the id
// inv-42 and row 60 the value 160. The id is searchable but never shown as a column.
ComplianceRegisterRows::Rows numbered(int count)
{
    ComplianceRegisterRows::Rows rows;
    for (int i = 0; i < count; ++i) {
        JsonMap row = JsonMap::object();
        row["invoice_id"] = "inv-" + std::to_string(i);
        row["invoice_number"] = "TV/" + std::to_string(i);
        row["taxable_value"] = 100 + i;
        rows.push_back(std::move(row));
    }
    return rows;
}

// Pages hold 30 rows, so 61 split into 30, 30 and 1. Page numbers count from 0 in calls and from 1
// in the pager text. pageRows gives indexes into the full set of rows, not the rows themselves,
// hence 60 for the last one.
TEST(ComplianceRegisterRows, SixtyOneRowsMakeThreePagesTheLastWithOneRow)
{
    ComplianceRegisterRows rows;
    rows.setRows(numbered(61));
    EXPECT_EQ(rows.pageCount(), 3);
    EXPECT_EQ(rows.pagerText(), QStringLiteral("Page 1 / 3"));
    rows.setPage(2);
    EXPECT_EQ(rows.pagerText(), QStringLiteral("Page 3 / 3"));
    ASSERT_EQ(rows.pageRows().size(), 1u);
    EXPECT_EQ(rows.pageRows()[0], 60);
    rows.setPage(9); // clamped to the last page
    EXPECT_EQ(rows.page(), 2);
}

TEST(ComplianceRegisterRows, SearchAndEveryLoadReturnToTheFirstPage)
{
    ComplianceRegisterRows rows;
    rows.setRows(numbered(61));
    rows.setPage(2);
    // Every invoice number contains "TV/", so all 61 rows stay and page 2 still exists for the
    // next step.
    rows.setQuery(QStringLiteral("tv/"));
    EXPECT_EQ(rows.page(), 0);
    rows.setPage(2);
    rows.setRows(numbered(61));
    EXPECT_EQ(rows.page(), 0);
    EXPECT_EQ(rows.filteredCount(), 61); // the search text stays over a load
}

TEST(ComplianceRegisterRows, SearchMatchesHiddenIdsIgnoringCaseAndBlanks)
{
    ComplianceRegisterRows rows;
    rows.setRows(numbered(61));
    rows.setQuery(QStringLiteral("  INV-42 "));
    ASSERT_EQ(rows.filteredCount(), 1);
    // The index of the row in the full set, not its place among the hits, which would be 0.
    EXPECT_EQ(rows.pageRows()[0], 42);
    rows.setQuery(QStringLiteral("160")); // a number's text
    // Only row 60 matches, with 100 + 60.
    EXPECT_EQ(rows.filteredCount(), 1);
    rows.setQuery(QStringLiteral("   "));
    EXPECT_EQ(rows.filteredCount(), 61);
    // A query never matches across the border of two values.
    rows.setQuery(QStringLiteral("inv-1tv"));
    // With the values simply run together, row 1 would read "inv-1tv/1" and match.
    EXPECT_EQ(rows.filteredCount(), 0);
    EXPECT_EQ(rows.pageCount(), 0);
    // With no hits there are zero pages, yet the page stays 0 and does not drop to -1.
    EXPECT_EQ(rows.page(), 0);
    EXPECT_TRUE(rows.pageRows().empty());
}

// The first row gives supplier and taxable_value, the second adds batch, and the id keys are left
// out. Searching for "orbit" leaves only the second row, so the order becomes its own and
// taxable_value goes. Columns can therefore change with each search and must be read again after
// it.
TEST(ComplianceRegisterRows, ColumnsAreFirstMetLessTheHiddenOnesOverTheFilteredRows)
{
    ComplianceRegisterRows::Rows data;
    data.push_back(JsonMap::parse(R"({"purchase_id":"p1","supplier":"Nova","taxable_value":10})"));
    data.push_back(JsonMap::parse(R"({"product_id":"x","batch":"B1","supplier":"Orbit","return_id":null})"));
    ComplianceRegisterRows rows;
    rows.setRows(std::move(data));
    EXPECT_EQ(rows.columns(), (QStringList { test::q("supplier"), test::q("taxable_value"), test::q("batch") }));
    rows.setQuery(QStringLiteral("orbit"));
    EXPECT_EQ(rows.columns(), (QStringList { test::q("batch"), test::q("supplier") }));
}

// The row is JSON text, parsed in the test, so each case shows exactly which keys are present and
// which are null.
struct ActionCase
{
    const char *name;
    const char *row;
    RegisterRowAction action;
    const char *text;
};

class RegisterRowActionTest : public ::testing::TestWithParam<ActionCase>
{
};

TEST_P(RegisterRowActionTest, RowGetsItsAction)
{
    const JsonMap row = JsonMap::parse(GetParam().row);
    EXPECT_EQ(registerRowAction(row), GetParam().action);
    EXPECT_EQ(registerRowActionText(registerRowAction(row)), QString::fromUtf8(GetParam().text));
}

// A null id counts as absent, and a product id alone offers nothing to open. When several ids are
// present, working_report_id wins over invoice_id.
INSTANTIATE_TEST_SUITE_P(Rows, RegisterRowActionTest,
    ::testing::Values(ActionCase { "product_only", R"({"product_id":"p"})", RegisterRowAction::none, "—" },
        ActionCase { "null_ids", R"({"invoice_id":null,"purchase_id":null})", RegisterRowAction::none, "—" },
        ActionCase { "invoice", R"({"invoice_id":"i"})", RegisterRowAction::openBill, "Open bill" },
        ActionCase { "purchase_and_invoice", R"({"invoice_id":"i","purchase_id":"p"})", RegisterRowAction::openBill,
            "Open bill" },
        ActionCase { "working_report", R"({"working_report_id":"gst-b2b","invoice_id":"i"})",
            RegisterRowAction::openWorkingReport, "Open working report" }),
    test::CaseNamed {});

TEST(ComplianceRegisterTableModel, ShowsThePageWithTheSourceBillColumnFirst)
{
    ComplianceRegisterRows::Rows data = numbered(31);
    // Only row 0 gets these two keys, yet each adds a column for the whole page. They come after
    // the keys the row already had, which makes them columns 3 and 4.
    data[0]["lines"] = JsonMap::parse(R"([{"q":1}])");
    data[0]["note"] = nullptr;
    ComplianceRegisterRows rows;
    rows.setRows(std::move(data));
    ComplianceRegisterTableModel model;
    // Attached before the first refresh so that it watches every change the model announces. In
    // fatal mode a broken model rule ends the whole test program.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    model.refresh(rows);
    ASSERT_EQ(model.rowCount(), 30);
    // The source bill column plus invoice_number, taxable_value, lines and note; invoice_id is
    // hidden. A null value, as in note, still makes a column.
    ASSERT_EQ(model.columnCount(), 5);
    EXPECT_EQ(model.headerData(0, Qt::Horizontal).toString(), QStringLiteral("Source bill"));
    EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), QStringLiteral("invoice number"));
    EXPECT_EQ(model.headerData(3, Qt::Horizontal).toString(), QStringLiteral("lines"));
    EXPECT_EQ(model.index(0, 0).data().toString(), QStringLiteral("Open bill"));
    // Nested values appear as compact JSON text, while a null and a missing key both appear as
    // empty text.
    EXPECT_EQ(model.index(0, 3).data().toString(), QStringLiteral(R"([{"q":1}])"));
    EXPECT_EQ(model.index(0, 4).data().toString(), QString());
    EXPECT_EQ(model.index(1, 3).data().toString(), QString()); // a key this row lacks
    rows.setPage(1);
    model.refresh(rows);
    ASSERT_EQ(model.rowCount(), 1);
    // The table row is 0 but the role gives 30, the index in the full set, which is what
    // identifies the record on any page.
    EXPECT_EQ(model.index(0, 0).data(ComplianceRegisterTableModel::kRowIndexRole).toInt(), 30);
    EXPECT_EQ(model.index(0, 1).data().toString(), QStringLiteral("TV/30"));
}

} // namespace
} // namespace tarvello
