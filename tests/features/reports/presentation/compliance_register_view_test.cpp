// The register viewer and the source document dialog, driven from the keyboard over a
// seeded shop: search, pages, the period picker, opening a bill, stale loads, Retry,
// downloads and the reviews of a posted sale.
#include "core/database/database_rows.h"
#include "core/platform/native_services.h"
#include "core/platform/platform_services.h"
#include "core/presentation/widgets/floating_message.h"
#include "features/compliance/compliance_forms_fixture.h"
#include "features/reports/presentation/compliance_register_view.h"
#include "features/reports/presentation/report_date_picker.h"
#include "features/reports/services/compliance_export.h"
#include "support/screenshots.h"

#include <QtCore/QFile>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QPromise>
#include <QtCore/QTemporaryDir>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCalendarWidget>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMenu>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTableView>
#include <QtWidgets/QToolButton>

#include <nlohmann/json.hpp>

using namespace tarvello;
using namespace tarvello::test;

namespace {

using Rows = ComplianceRegisterViewModal::Rows;

// Rows TV/0 .. TV/<count - 1>, each behind a stored sale id.
Rows saleRows(int count, const QString &invoiceId = QStringLiteral("i1"))
{
    Rows rows;
    for (int i = 0; i < count; ++i) {
        JsonMap row = JsonMap::object();
        // The id is the same in each row, so a search for it matches the whole set while a search
        // for a number narrows it.
        row["invoice_id"] = invoiceId.toStdString();
        row["invoice_number"] = "TV/" + std::to_string(i);
        row["customer_name"] = "Asha";
        row["taxable_value"] = 100 + i;
        rows.push_back(std::move(row));
    }
    return rows;
}

// Returns a future that is already finished. It stays valid after the local promise is gone,
// because a finished future keeps its result.
template<typename T> QFuture<T> ready(T value)
{
    QPromise<T> promise;
    promise.start();
    promise.addResult(std::move(value));
    promise.finish();
    return promise.future();
}

// Opens the viewer over a shop with one paid sale, i1. Register rows come from each test, while
// document lookups and imports go through the real service. The recorded loads and lookups show
// what the viewer asked for.
class RegisterViewTest : public ComplianceFormsTest
{
protected:
    void SetUp() override
    {
        ComplianceFormsTest::SetUp();
        host->resize(1280, 860);
        // Save and open dialogs are answered by this fake, so a test has to set the next path
        // before it triggers the action.
        platform::setFileSelector(selector);
        // The picker has state that outlives a test; resetting it here and again in TearDown keeps
        // one test's choice out of the next.
        ReportDatePicker::resetForTesting();
        addInvoice(QStringLiteral("i1"), QStringLiteral("paid"));
        addLine(QStringLiteral("i1"), QStringLiteral("para"), QStringLiteral("Paracetamol 500"));
    }
    void TearDown() override
    {
        ReportDatePicker::resetForTesting();
        ComplianceFormsTest::TearDown();
    }

    // Deps whose loads answer from `answers` in turn (the last one repeats) and whose
    // lookups go to the shop's service, recording each lookup.
    ComplianceRegisterViewModal::Deps deps(std::function<QFuture<Rows>()> answer)
    {
        // Starts from the service's own functions and changes two: loading is replaced outright,
        // the document lookup is only wrapped.
        ComplianceRegisterViewModal::Deps result = ComplianceRegisterViewModal::Deps::of(service);
        result.loadRows = [this, answer](const QString &reportId, const ComplianceRange &range) {
            // Recorded when a load starts, not when it ends. A test that waits for a new entry
            // here still has to call waitLoaded() before it reads the rows.
            loads.append(reportId);
            ranges.push_back(range);
            return answer();
        };
        // Copied out before the member is overwritten, so the wrapper calls the service's lookup
        // and not itself.
        auto real = result.sourceDocument;
        result.sourceDocument = [this, real](const QString &kind, const QString &id) {
            lookups.append(kind + QLatin1Char(':') + id);
            return real(kind, id);
        };
        return result;
    }

    ComplianceRegisterViewModal *open(ComplianceRegisterViewModal::Deps withDeps,
        const QString &reportId = QStringLiteral("gst-b2b"), const QString &periodLabel = QStringLiteral("All Time"))
    {
        // The fields are filled by position and several neighbours are plain strings, so two
        // swapped values would still compile.
        ComplianceRegisterRequest request { QColor::fromRgba(palette::accent::kBlue), QStringLiteral("₹"), periodLabel,
            QStringLiteral("Outward supplies to registered recipients"), reportId, QStringLiteral("GSTR-1 B2B"),
            service, std::nullopt };
        // show() returns a future for the closing of the viewer, not the viewer itself, which is
        // why it is looked up among the open widgets next.
        closed = ComplianceRegisterViewModal::show(host.get(), std::move(request), std::move(withDeps));
        viewer = topDialog<ComplianceRegisterViewModal>();
        EXPECT_TRUE(viewer);
        return viewer;
    }

    // Finds a visible widget of the type among the top-level widgets and their descendants, or
    // null. With several open the last one found wins, so a test expecting a second dialog of the
    // same type must also check that it is not the first.
    template<typename T> static T *topDialog()
    {
        T *found = nullptr;
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            // The visibility check passes over dialogs that are closed but not yet deleted.
            if (auto *candidate = qobject_cast<T *>(widget); candidate && candidate->isVisible())
                found = candidate;
            for (T *child : widget->findChildren<T *>()) {
                if (child->isVisible())
                    found = child;
            }
        }
        return found;
    }

    template<typename T> T *child(const char *name) const
    {
        T *widget = viewer->findChild<T *>(QString::fromUtf8(name));
        // Prints the object name, so a renamed widget is easy to find from the failure.
        EXPECT_TRUE(widget) << name;
        return widget;
    }
    QString label(const char *name) const { return child<QLabel>(name)->text(); }
    QString messageText() const
    {
        FloatingMessage *bar = FloatingMessage::of(viewer);
        // Empty both when there is no bar and when the bar is hidden. Its last text may still be
        // set, so a test for silence first has to hide an earlier message.
        return bar && bar->isShowing() ? bar->text() : QString();
    }
    void waitLoaded()
    {
        // A failed load ends the loading state as well, so this also serves the tests that expect
        // an error.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !viewer->isLoading(); }, 5000));
    }
    void press(QWidget *widget, Qt::Key key = Qt::Key_Space)
    {
        // A key sent to a disabled button does nothing; checking here reports the cause and not a
        // timeout later on.
        ASSERT_TRUE(widget->isEnabled()) << widget->objectName().toStdString();
        widget->setFocus();
        QTest::keyClick(widget, key);
    }
    QAction *downloadAction(const char *format) const
    {
        // Actions are named after their format, "csv" giving csvDownloadAction, and are reached
        // through the button's menu without opening it.
        return child<QToolButton>("downloadRegisterToolButton")
            ->menu()
            ->findChild<QAction *>(QString::fromUtf8(format) + QStringLiteral("DownloadAction"));
    }

    std::shared_ptr<FakeFileSelector> selector = std::make_shared<FakeFileSelector>();
    QStringList loads, lookups;
    // Filled together with `loads`: the entry at an index is the range of the load at the same
    // index.
    std::vector<ComplianceRange> ranges;
    QFuture<void> closed;
    // Becomes null by itself if the viewer is deleted, so it cannot dangle after a close.
    QPointer<ComplianceRegisterViewModal> viewer;
    QTemporaryDir folder;
};

TEST_F(RegisterViewTest, KeyboardSearchesPagesAndOpensTheBillBehindARow)
{
    // 61 rows make two full pages of 30 and a third with a single row, which tests the page count
    // just past a full page.
    open(deps([] { return ready(saleRows(61)); }));
    waitLoaded();
    EXPECT_EQ(label("registerCountLabel"), QStringLiteral("61 records"));
    EXPECT_EQ(label("registerPagerLabel"), QStringLiteral("Page 1 / 3"));
    EXPECT_FALSE(child<QPushButton>("previousPageButton")->isEnabled());
    EXPECT_EQ(child<QPushButton>("registerPeriodButton")->text(), QStringLiteral("📅 All Time"));
    auto *table = child<QTableView>("registerTableView");
    // The first column is the viewer's own and holds the action for the row. The row's keys follow
    // with underscores turned into spaces, and invoice_id gets no column ahead of the number.
    EXPECT_EQ(table->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Source bill"));
    EXPECT_EQ(table->model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("invoice number"));
    saveScreenshot(viewer->content(), QStringLiteral("compliance_register_rows"));

    press(child<QPushButton>("nextPageButton"));
    press(child<QPushButton>("nextPageButton"));
    EXPECT_EQ(label("registerPagerLabel"), QStringLiteral("Page 3 / 3"));
    EXPECT_FALSE(child<QPushButton>("nextPageButton")->isEnabled());
    EXPECT_TRUE(child<QPushButton>("previousPageButton")->isEnabled());
    // 61 rows less two pages of 30 leave one.
    EXPECT_EQ(table->model()->rowCount(), 1);

    // Typing a search returns to the first page; it matches the hidden id column too.
    auto *search = child<QLineEdit>("registerSearchLineEdit");
    search->setFocus();
    // The leading space and the lower case are deliberate: the search trims its text and ignores
    // case.
    QTest::keyClicks(search, QStringLiteral(" tv/4"));
    EXPECT_EQ(viewer->rows().page(), 0);
    EXPECT_EQ(label("registerCountLabel"), QStringLiteral("11 records")); // 4 and 40..49
    // Eleven rows fit on one page, so the pager is hidden altogether.
    EXPECT_FALSE(child<QWidget>("registerPager")->isVisible());
    search->selectAll();
    // No visible number contains "i1"; all 61 rows match through their shared invoice_id.
    QTest::keyClicks(search, QStringLiteral("I1"));
    EXPECT_EQ(viewer->rows().filteredCount(), 61);
    search->selectAll();
    // Narrowed to one row, so the key presses below can only open that one.
    QTest::keyClicks(search, QStringLiteral("TV/42"));
    ASSERT_EQ(viewer->rows().filteredCount(), 1);

    // Down moves into the table, Enter opens the bill; closing it reloads the viewer.
    QTest::keyClick(search, Qt::Key_Down);
    ASSERT_TRUE(table->currentIndex().isValid());
    EXPECT_EQ(table->currentIndex().data().toString(), QStringLiteral("Open bill"));
    QTest::keyClick(table, Qt::Key_Return);
    SourceDocumentDialog *source = nullptr;
    // The document is looked up asynchronously, so the dialog has to be waited for after Enter.
    ASSERT_TRUE(QTest::qWaitFor([&] { return (source = topDialog<SourceDocumentDialog>()) != nullptr; }, 5000));
    EXPECT_EQ(lookups, QStringList { QStringLiteral("sale:i1") });
    // Both review buttons appear because i1 is a stored, paid sale.
    EXPECT_TRUE(source->findChild<QPushButton *>(QStringLiteral("reviewIdentityButton")));
    EXPECT_TRUE(source->findChild<QPushButton *>(QStringLiteral("reviewPrescriptionButton")));
    saveScreenshot(source->content(), QStringLiteral("compliance_source_document"));
    QTest::keyClick(source, Qt::Key_Escape);
    // The second load comes from closing the source dialog, whose reviews may have changed what
    // the register shows.
    ASSERT_TRUE(QTest::qWaitFor([&] { return loads.size() == 2; }, 5000));
    waitLoaded();
    EXPECT_EQ(viewer->rows().page(), 0);

    QTest::keyClick(viewer, Qt::Key_Escape);
    // The future handed out by show() finishes only once the viewer itself is closed.
    ASSERT_TRUE(QTest::qWaitFor([&] { return closed.isFinished(); }, 5000));
}

TEST_F(RegisterViewTest, ThePeriodPickerLoadsTheChosenDays)
{
    open(deps([] { return ready(saleRows(3)); }), QStringLiteral("gst-b2b"), QStringLiteral("This Month"));
    waitLoaded();
    // A named period is turned into concrete days at the first load: "This Month" has both ends
    // set and starts on day 1.
    ASSERT_TRUE(ranges.front().start && ranges.front().end);
    EXPECT_EQ(ranges.front().start->date().day(), 1);
    press(child<QPushButton>("registerPeriodButton"));
    // The first and then the last day, each taken with Enter in its calendar.
    for (const QDate &day : { QDate(2026, 4, 1), QDate(2026, 12, 14) }) {
        ReportDatePicker *picker = nullptr;
        ASSERT_TRUE(QTest::qWaitFor([&] { return (picker = topDialog<ReportDatePicker>()) != nullptr; }, 5000));
        picker->calendar()->setSelectedDate(day);
        QTest::keyClick(picker->calendar(), Qt::Key_Return);
        // Waits until this picker is gone or another has taken its place. Without that, the second
        // round could find the first picker still open and set the last day in it.
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return !picker->isVisible() || topDialog<ReportDatePicker>() != picker; }, 5000));
    }
    // Two loads in all, the opening one and one for the finished range; choosing the first day
    // alone starts none.
    ASSERT_TRUE(QTest::qWaitFor([&] { return loads.size() == 2; }, 5000));
    waitLoaded();
    EXPECT_EQ(child<QPushButton>("registerPeriodButton")->text(), QStringLiteral("📅 01 Apr 2026 to 14 Dec 2026"));
    EXPECT_EQ(ranges.back().start, QDateTime(QDate(2026, 4, 1), QTime(0, 0)));
    // The end is inclusive and is the last millisecond of the chosen day: one more gives midnight
    // on 15 December.
    EXPECT_EQ(ranges.back().end->addMSecs(1), QDateTime(QDate(2026, 12, 15), QTime(0, 0)));
}

TEST_F(RegisterViewTest, OnlyTheNewestLoadIsShownEvenWhenAnOlderOneEndsLast)
{
    // Each load's promise is kept, so the test can finish the loads in an order of its choosing.
    std::vector<std::shared_ptr<QPromise<Rows>>> pending;
    open(deps([&pending] {
        auto promise = std::make_shared<QPromise<Rows>>();
        promise->start();
        pending.push_back(promise);
        return promise->future();
    }));
    // Opening has already started one load; these two calls bring the number of pending loads to
    // three.
    viewer->load();
    viewer->load();
    ASSERT_EQ(pending.size(), 3u);
    // The newest load ends first with 2 rows. The older ones then deliver 50 and 7, and neither
    // may replace them.
    pending[2]->addResult(saleRows(2));
    pending[2]->finish();
    waitLoaded();
    pending[1]->addResult(saleRows(50));
    pending[1]->finish();
    pending[0]->addResult(saleRows(7));
    pending[0]->finish();
    // Gives the late answers time to reach the viewer, or the check would pass before they had
    // arrived.
    QTest::qWait(50);
    EXPECT_EQ(viewer->rows().filteredCount(), 2);
    EXPECT_EQ(label("registerCountLabel"), QStringLiteral("2 records"));
}

TEST_F(RegisterViewTest, AFailedLoadShowsItsMessageAndRetryLoadsAgain)
{
    // Counts the loads and also selects the answer: the first fails, the later ones return an
    // empty register.
    int calls = 0;
    open(deps([&calls]() -> QFuture<Rows> {
        if (calls++ == 0) {
            QPromise<Rows> failed;
            failed.start();
            // The exception is stored in the future and comes out again where the result is read,
            // just as an error from a real load would.
            failed.setException(std::make_exception_ptr(
                DatabaseStateError(QStringLiteral("Shop changed. Reopen this report for the current shop."))));
            failed.finish();
            return failed.future();
        }
        return ready(Rows {});
    }));
    waitLoaded();
    EXPECT_EQ(label("registerErrorLabel"), QStringLiteral("Shop changed. Reopen this report for the current shop."));
    // There are no rows to export after a failed load, so the download is switched off along with
    // the error.
    EXPECT_FALSE(child<QToolButton>("downloadRegisterToolButton")->isEnabled());
    saveScreenshot(viewer->content(), QStringLiteral("compliance_register_error"));
    press(child<QPushButton>("retryButton"));
    waitLoaded();
    EXPECT_EQ(calls, 2);
    // A load that returns nothing is a success: the error goes and the "no records" text takes its
    // place.
    EXPECT_TRUE(viewer->errorText().isEmpty());
    EXPECT_TRUE(child<QLabel>("registerEmptyLabel")->isVisible());
    EXPECT_EQ(label("registerEmptyLabel"), QStringLiteral("No saved records match this period and search."));
    saveScreenshot(viewer->content(), QStringLiteral("compliance_register_empty"));
}

TEST_F(RegisterViewTest, RowActionsPickThePurchaseTheWorkingReportOrNothing)
{
    // One row for each outcome: a sale id that is not stored, a row with no document id, a row
    // with both a purchase and an invoice id, and a row that names another report.
    Rows rows = saleRows(1, QStringLiteral("missing"));
    rows.push_back(JsonMap::parse(R"({"product_id":"para","batch":"B1"})"));
    rows.push_back(JsonMap::parse(R"({"purchase_id":"p9","invoice_id":"i1"})"));
    rows.push_back(JsonMap::parse(
        R"({"working_report_id":"gst-b2c","form_or_requirement":"GSTR-1","remaining_before_filing":"Check rates"})"));
    open(deps([rows] { return ready(rows); }), QStringLiteral("gst-other-returns"), QStringLiteral("This Month"));
    waitLoaded();
    auto *table = child<QTableView>("registerTableView");
    // A dash in the action column marks a row with nothing to open, and opening it anyway makes no
    // lookup.
    EXPECT_EQ(table->model()->index(1, 0).data().toString(), QStringLiteral("—"));
    viewer->openRow(1);
    EXPECT_TRUE(lookups.isEmpty());

    // A lookup failure shows as a message and the viewer stays.
    viewer->openRow(0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !messageText().isEmpty(); }, 5000));
    // The text is the service's own, since the fixture's wrapper passes the lookup on.
    EXPECT_EQ(messageText(), QStringLiteral("Document not found in this shop."));
    viewer->openRow(2);
    ASSERT_TRUE(QTest::qWaitFor([&] { return lookups.size() == 2; }, 5000));
    // The purchase id takes precedence: the row also carries invoice_id i1, yet purchase:p9 is
    // looked up.
    EXPECT_EQ(lookups.back(), QStringLiteral("purchase:p9"));
    EXPECT_TRUE(viewer->isVisible());
    EXPECT_FALSE(topDialog<SourceDocumentDialog>());

    // Copied before the nested viewer opens, for comparison with the range it is given.
    const ComplianceRange range = viewer->range();
    viewer->openRow(3);
    ComplianceRegisterViewModal *nested = topDialog<ComplianceRegisterViewModal>();
    ASSERT_TRUE(nested && nested != viewer);
    // The title is the row's form_or_requirement with " working records" added; the report id and
    // the description come from working_report_id and remaining_before_filing.
    EXPECT_EQ(nested->request().title, QStringLiteral("GSTR-1 working records"));
    EXPECT_EQ(nested->request().reportId, QStringLiteral("gst-b2c"));
    EXPECT_EQ(nested->request().description, QStringLiteral("Check rates"));
    // The nested viewer keeps the days of the register it was opened from and does not start from
    // a period of its own.
    EXPECT_EQ(nested->range().start, range.start);
    EXPECT_EQ(nested->range().end, range.end);
    EXPECT_EQ(nested->service(), service);
    nested->reject();
}

TEST_F(RegisterViewTest, AFileOfOneRecordIsCountedInTheSingular)
{
    open(deps([] { return ready(saleRows(1)); }));
    waitLoaded();
    selector->setNextSave(folder.filePath(QStringLiteral("one.csv")));
    downloadAction("csv")->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !viewer->isExporting(); }, 5000));
    EXPECT_EQ(messageText(), QStringLiteral("Report file prepared: 1 record."));
}

TEST_F(RegisterViewTest, DownloadsCarryExportColumnsOnlyInCsvAndReportEachOutcome)
{
    open(deps([] { return ready(saleRows(12)); }));
    waitLoaded();
    const QString csvPath = folder.filePath(QStringLiteral("register.csv"));
    selector->setNextSave(csvPath);
    downloadAction("csv")->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !viewer->isExporting(); }, 5000));
    EXPECT_EQ(messageText(), QStringLiteral("Report file prepared: 12 records."));
    QFile csv(csvPath);
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    const QString header = QString::fromUtf8(csv.readLine());
    // The export columns are appended for the CSV alone; the JSON records further down must not
    // have them.
    EXPECT_TRUE(header.contains(QStringLiteral("\"_export_shop_id\",\"_export_period\",\"_export_generated_at\"")))
        << header.toStdString();
    // The first data line carries the shop and the period label. The time of generation follows
    // them and is not compared.
    EXPECT_TRUE(QString::fromUtf8(csv.readLine()).contains(QStringLiteral("\"shop-a\",\"All Time\"")));

    const QString jsonPath = folder.filePath(QStringLiteral("register.json"));
    selector->setNextSave(jsonPath);
    downloadAction("json")->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !viewer->isExporting(); }, 5000));
    QFile json(jsonPath);
    ASSERT_TRUE(json.open(QIODevice::ReadOnly));
    const JsonMap document = JsonMap::parse(json.readAll().toStdString());
    ASSERT_EQ(document["records"].size(), 12u);
    EXPECT_FALSE(document["records"][0].contains("_export_shop_id"));

    // A cancelled save says nothing.
    FloatingMessage::of(viewer)->hide();
    // An empty answer stands for a save dialog that the user cancelled.
    selector->setNextSave(std::nullopt);
    downloadAction("xlsx")->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !viewer->isExporting(); }, 5000));
    // Allows a message that should not appear a moment to do so before the check.
    QTest::qWait(20);
    EXPECT_EQ(messageText(), QString());
    EXPECT_TRUE(child<QToolButton>("downloadRegisterToolButton")->isEnabled());

    // A shop switch after the load fails the download before anything is offered.
    signIn(kOtherShop);
    // A path is ready on purpose: the file must still be missing afterwards, which shows that the
    // shop is checked before anything is written. The viewer holds rows loaded for the former shop
    // at this point.
    selector->setNextSave(folder.filePath(QStringLiteral("other.csv")));
    downloadAction("csv")->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !viewer->isExporting(); }, 5000));
    EXPECT_EQ(messageText(), QStringLiteral("Download failed: Shop changed. Reopen this report for the current shop."));
    EXPECT_FALSE(QFile::exists(folder.filePath(QStringLiteral("other.csv"))));
}

TEST_F(RegisterViewTest, AnEmptySearchResultRefusesToDownload)
{
    open(deps([] { return ready(saleRows(2)); }));
    waitLoaded();
    QTest::keyClicks(child<QLineEdit>("registerSearchLineEdit"), QStringLiteral("nothing like it"));
    EXPECT_FALSE(child<QToolButton>("downloadRegisterToolButton")->isEnabled());
    // Called directly, past the disabled button, to show that the method refuses an empty result
    // itself and never gets as far as asking for a file name.
    viewer->download(QStringLiteral("csv"));
    EXPECT_EQ(messageText(), QStringLiteral("No records to download."));
    EXPECT_TRUE(selector->titles().isEmpty());
}

TEST_F(RegisterViewTest, TheReconciliationRegisterOffersTheStatementTemplate)
{
    // The template starts with the three bytes of the UTF-8 byte order mark, quotes each value and
    // separates its two lines with CRLF, with none after the last. The import test below reads
    // these same bytes back.
    EXPECT_EQ(ComplianceRegisterViewModal::statementTemplate(),
        QByteArray(
            "\xEF\xBB\xBF\"supplier_gstin\",\"invoice_number\",\"invoice_date\",\"taxable_value\",\"total_tax\"\r\n"
            "\"29AABCN1234F1Z8\",\"SUP-001\",\"2026-10-01\",\"1000\",\"50\""));
    open(deps([] { return ready(Rows {}); }), QStringLiteral("gst-reconciliation"));
    waitLoaded();
    const QString path = folder.filePath(QStringLiteral("template.csv"));
    selector->setNextSave(path);
    press(child<QPushButton>("statementTemplateButton"));
    // Opened straight after the key press with no waiting, so the template has to be written by
    // the time the press returns.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), ComplianceRegisterViewModal::statementTemplate());
}

TEST_F(RegisterViewTest, AStatementImportAsksForItsPeriodStoresItAndReloads)
{
    open(deps([] { return ready(Rows {}); }), QStringLiteral("gst-reconciliation"));
    waitLoaded();
    const QString path = folder.filePath(QStringLiteral("March statement.csv"));
    {
        // The inner block closes the file when it ends, so the content is on disk before the
        // viewer reads it.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(ComplianceRegisterViewModal::statementTemplate());
    }
    // Queries the table on each call, so the same check works before and after the import.
    const auto stored = [&] { return count(QStringLiteral("compliance_statement_imports")); };
    saveScreenshot(viewer->content(), QStringLiteral("compliance_register_reconciliation"));

    // Leaving the picker does nothing.
    selector->setNextOpen(std::nullopt);
    press(child<QPushButton>("importStatementButton"));
    // Time for a form to open by mistake, since there is no event to wait for when nothing
    // happens.
    QTest::qWait(50);
    EXPECT_FALSE(form());
    EXPECT_TRUE(messageText().isEmpty());

    selector->setNextOpen(path);
    press(child<QPushButton>("importStatementButton"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return form() != nullptr; }, 5000));
    EXPECT_EQ(line("period")->text(), QStringLiteral("2026-04")); // the clock's month
    saveScreenshot(form()->content(), QStringLiteral("compliance_register_statement_import"));

    // A refused period stays inside the form and stores nothing.
    line("period")->selectAll();
    // Has the right shape, four digits and two, but 13 is not a month, so checking the pattern
    // alone would let it through.
    QTest::keyClicks(line("period"), QStringLiteral("2026-13"));
    press(form()->findChild<QPushButton *>(QStringLiteral("complianceFieldsSaveButton")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return form() && !form()->errorText().isEmpty(); }, 5000));
    EXPECT_EQ(form()->errorText(), QStringLiteral("FormatException: Period must be YYYY-MM."));
    EXPECT_EQ(stored(), 0);
    // Still only the opening load: a refused import must not refresh the register.
    EXPECT_EQ(loads.size(), 1);

    line("period")->selectAll();
    QTest::keyClicks(line("period"), QStringLiteral("2026-10"));
    press(form()->findChild<QPushButton *>(QStringLiteral("complianceFieldsSaveButton")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return form() == nullptr; }, 5000));
    // The reload follows the stored import, so the form closes first and the second load comes
    // after.
    ASSERT_TRUE(QTest::qWaitFor([&] { return loads.size() == 2; }, 5000));
    EXPECT_EQ(stored(), 1);
    const JsonMap version = db::selectOne(*db(), QStringLiteral("SELECT * FROM compliance_statement_imports")).value();
    EXPECT_EQ(version["period"], "2026-10");
    EXPECT_EQ(version["filename"], "March statement.csv");
    // The quoted amounts are stored as numbers while the invoice date stays text. The first key is
    // intact, so the byte order mark at the start of the file was removed.
    EXPECT_EQ(version["records_json"],
        R"([{"supplier_gstin":"29AABCN1234F1Z8","invoice_number":"SUP-001","invoice_date":"2026-10-01",)"
        R"("taxable_value":1000,"total_tax":50}])");
}

TEST_F(RegisterViewTest, AStatementThatCannotBeReadShowsWhyAndAsksNothing)
{
    open(deps([] { return ready(Rows {}); }), QStringLiteral("gst-reconciliation"));
    waitLoaded();
    // The three files fail for different reasons: a header with no records, a file type that is
    // not accepted, and one byte more than the size limit.
    const std::pair<const char *, QByteArray> files[] = {
        { "header-only.csv", QByteArray("supplier_gstin,invoice_number\r\n") },
        { "statement.txt", QByteArray("a\n1") },
        { "huge.csv", QByteArray(ComplianceReportExport::kStatementByteLimit + 1, 'a') },
    };
    // Matched to the files by index, so the two lists must be kept in the same order.
    const QString messages[] = { QStringLiteral("Statement import failed: CSV header and records are required."),
        QStringLiteral("Statement import failed: Select a JSON or CSV working statement."),
        QStringLiteral("Statement import failed: Statement file is too large (limit 10 MB).") };
    for (size_t i = 0; i < std::size(files); ++i) {
        SCOPED_TRACE(files[i].first);
        const QString path = folder.filePath(QString::fromUtf8(files[i].first));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(files[i].second);
        file.close();
        selector->setNextOpen(path);
        press(child<QPushButton>("importStatementButton"));
        // Waits for the exact text, because the message from the file before may still be showing.
        ASSERT_TRUE(QTest::qWaitFor([&] { return messageText() == messages[i]; }, 5000)) << messageText().toStdString();
        EXPECT_FALSE(form());
    }
    selector->setNextOpen(folder.filePath(QStringLiteral("gone.csv")));
    press(child<QPushButton>("importStatementButton"));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            // The previous message starts with the same words, so the wait also rules out its "10
            // MB". The rest of the text is left open.
            return messageText().startsWith(QStringLiteral("Statement import failed: "))
                && !messageText().contains(QStringLiteral("10 MB"));
        },
        5000));
    EXPECT_EQ(count(QStringLiteral("compliance_statement_imports")), 0);
}

struct HeaderCase
{
    const char *name;
    const char *header;
    // Decides whether the dialog is given a sale id; a purchase gets none.
    bool sale;
};

// Takes only the parameter interface, because TestWithParam would bring in a second Test base
// beside the one from the fixture.
class SourceDocumentActionsTest : public RegisterViewTest, public ::testing::WithParamInterface<HeaderCase>
{
};

TEST_P(SourceDocumentActionsTest, OnlyAPostedSaleOffersTheReviews)
{
    ComplianceSourceDocument document { JsonMap::parse(GetParam().header), {}, {} };
    // The id passed for a sale is i1, which is stored as paid. The missing buttons therefore
    // follow from the header given here and not from the bill in the shop.
    SourceDocumentDialog dialog(
        host.get(), document, GetParam().sale ? std::optional<QString>(QStringLiteral("i1")) : std::nullopt, service);
    EXPECT_FALSE(dialog.findChild<QPushButton *>(QStringLiteral("reviewIdentityButton")));
    EXPECT_FALSE(dialog.findChild<QPushButton *>(QStringLiteral("reviewPrescriptionButton")));
    EXPECT_TRUE(dialog.findChild<QPushButton *>(QStringLiteral("closeSourceButton")));
    // The third part of the document, its audit records, is empty, and then no audit section is
    // built at all.
    EXPECT_FALSE(dialog.findChild<QWidget *>(QStringLiteral("auditSection")));
}

// Past the purchase, each case has a sale id and is stopped by its header alone. " Cancelled "
// needs trimming and a comparison without case, and the deleted bill is still marked paid, so
// deleted_at has to be looked at as well.
INSTANTIATE_TEST_SUITE_P(Documents, SourceDocumentActionsTest,
    ::testing::Values(HeaderCase { "purchase", R"({"id":"p1","reference_number":"SUP-9","status":"received"})", false },
        HeaderCase { "cancelled", R"({"id":"i1","status":" Cancelled "})", true },
        HeaderCase { "draft", R"({"id":"i1","status":"draft"})", true },
        HeaderCase { "deleted", R"({"id":"i1","status":"paid","deleted_at":"2026-03-02"})", true }),
    CaseNamed {});

TEST_F(RegisterViewTest, SourceDocumentListsStoredFieldsLinesAndAudit)
{
    const JsonMap header = JsonMap::parse(
        R"({"id":"p1","user_id":"shop-a","reference_number":"SUP-9","notes":null,"total_amount":118.5})");
    EXPECT_EQ(SourceDocumentDialog::titleOf(header), QStringLiteral("Original bill · SUP-9"));
    EXPECT_EQ(SourceDocumentDialog::titleOf(JsonMap::parse(R"({"id":"x","invoice_number":"TV/1"})")),
        QStringLiteral("Original bill · TV/1"));
    // The shop's user_id and the null notes are left out, and underscores in the keys become
    // spaces.
    EXPECT_EQ(SourceDocumentDialog::headerLines(header),
        (QStringList { q("id: p1"), q("reference number: SUP-9"), q("total amount: 118.5") }));
    // Line fields keep their keys as stored, product_id with its underscore, but a null value is
    // dropped here too.
    EXPECT_EQ(SourceDocumentDialog::lineText(JsonMap::parse(R"({"product_id":"para","batch":null,"quantity":2})")),
        q("product_id: para  ·  quantity: 2"));

    ComplianceSourceDocument document { header, {},
        { JsonMap::parse(R"({"kind":"identity_review","created_at":"2026-03-04","reason":"Bill shows GSTIN"})") } };
    SourceDocumentDialog dialog(host.get(), document, std::nullopt, service);
    auto *audit = dialog.findChild<QWidget *>(QStringLiteral("auditSection"));
    ASSERT_TRUE(audit);
    EXPECT_TRUE(audit->isHidden());
    // The labels can be found although the section is hidden, so the test does not have to expand
    // it.
    const QList<QLabel *> labels = audit->findChildren<QLabel *>(QStringLiteral("auditLineLabel"));
    ASSERT_EQ(labels.size(), 1);
    // Made from the time and the reason; the record's kind does not appear in the text.
    EXPECT_EQ(labels[0]->text(), QStringLiteral("2026-03-04 · Bill shows GSTIN"));
}

TEST_F(RegisterViewTest, AnIdentityReviewSavesInsideItsFormAndLeavesTheBillAsShown)
{
    ComplianceSourceDocument document = service->sourceDocument(QStringLiteral("sale"), QStringLiteral("i1"));
    auto *dialog = new SourceDocumentDialog(host.get(), document, QStringLiteral("i1"), service);
    // Created with new and freed by its own close(), so nothing may touch the dialog after the
    // last line of the test.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->present();
    // Taken before the review, to be compared with what the dialog shows once the review is saved.
    const QStringList before = SourceDocumentDialog::headerLines(document.header);
    press(dialog->findChild<QPushButton *>(QStringLiteral("reviewIdentityButton")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return form() != nullptr; }, 5000));

    // A refused GSTIN keeps the form open with the service's text.
    line("gstin")->setText(QStringLiteral("NOT-A-GSTIN"));
    line("reason")->setText(QStringLiteral("Original bill checked"));
    QTest::keyClick(line("reason"), Qt::Key_Return);
    // The form is tested first on each pass because it may be gone, and saving has to be over
    // before the error text is final.
    ASSERT_TRUE(QTest::qWaitFor([&] { return form() && !form()->isSaving() && !form()->errorText().isEmpty(); }, 5000));
    EXPECT_TRUE(form()->errorText().contains(QStringLiteral("Check the recipient GSTIN.")))
        << form()->errorText().toStdString();

    // An empty GSTIN is accepted where a malformed one was not, and the reason typed earlier is
    // still in the form.
    line("gstin")->clear();
    QTest::keyClick(line("reason"), Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return form() == nullptr; }, 5000));
    // The review is stored as an audit record of its own, which is why the header lines compared
    // below stay as they were.
    EXPECT_EQ(auditRow()["kind"], "identity_review");
    EXPECT_TRUE(dialog->isVisible());
    QStringList shown;
    for (QLabel *labelWidget : dialog->findChildren<QLabel *>(QStringLiteral("sourceHeaderLine")))
        shown.append(labelWidget->text());
    EXPECT_EQ(shown, before);
    dialog->close();
}

} // namespace
