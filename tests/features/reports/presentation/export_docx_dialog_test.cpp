// The sales register export dialog: opening period, options and custom dates, the count and
// total it shows, the export and its guards, the keyboard path, and the date picker.
#include "features/reports/presentation/export_docx_dialog.h"

#include "core/platform/clock.h"
#include "core/platform/platform_services.h"
#include "core/presentation/widgets/floating_message.h"
#include "core/theme/app_theme.h"
#include "features/reports/presentation/docx_download_banner.h"
#include "features/reports/presentation/report_date_picker.h"
#include "support/screenshots.h"
#include "support/test_support.h"
#include "support/widget_checks.h"

#include <QtCore/QFileInfo>
#include <QtCore/QThread>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCalendarWidget>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

#include <nlohmann/json.hpp>

#include <stdexcept>

using namespace tarvello;
using tarvello::test::q;

namespace {

// A null date leaves the "date" key out altogether, which is how the tests make an undated sale.
// The id doubles as the invoice number, and a row counts as paid unless a status is given.
JsonMap sale(const char *id, const char *date, double total, const char *status = "paid")
{
    JsonMap row = JsonMap::object();
    row["id"] = id;
    row["invoice_number"] = id;
    if (date)
        row["date"] = date;
    row["total_amount"] = total;
    row["status"] = status;
    return row;
}

// What one successful writeReport call received, kept so that a test can check the rows, label,
// bounds and target the dialog handed over.
struct Export
{
    std::vector<JsonMap> rows;
    QString label;
    std::optional<QDateTime> start, end;
    QString target;
};

class ExportDocxDialogTest : public test::PlatformTest
{
protected:
    void SetUp() override
    {
        PlatformTest::SetUp();
        // The picker's queued answer and its request log are static, so they are cleared before
        // and after each test; otherwise one test's requests would be counted in the next.
        ReportDatePicker::resetForTesting();
        // With now fixed at 15 Feb 2026, 14:00, This Month starts on 1 Feb 2026 and the financial
        // year on 1 Apr 2025. The expected dates in the tests follow from this moment.
        clock = std::make_shared<ManualClock>(QDateTime(QDate(2026, 2, 15), QTime(14, 0)));
        platform::setClock(clock);
        host = std::make_unique<QWidget>();
        host->setObjectName(QStringLiteral("reportsHost"));
        host->resize(900, 760);
        host->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(host.get()));
        // Activation is waited for but not required: the result is dropped, so a display that
        // never activates the window does not fail the setup.
        static_cast<void>(QTest::qWaitForWindowActive(host.get(), 1000));
        // The counts in the tests come from these rows. The draft is never counted, and the
        // cancelled sale counts as a row but adds no money. All Time gives 5 rows and 100 + 250 +
        // 75 + 5 = 430; This Month gives 3 rows and 100 + 250 = 350.
        invoices = {
            sale("today", "2026-02-15T10:00:00.000", 100),
            sale("today-cancelled", "2026-02-15T11:00:00.000", 40, "cancelled"),
            sale("today-draft", "2026-02-15T12:00:00.000", 900, "draft"),
            sale("early-feb", "2026-02-03T09:00:00.000", 250),
            sale("last-year", "2025-06-20T09:00:00.000", 75),
            sale("no-date", nullptr, 5),
        };
    }
    void TearDown() override
    {
        // The QPointer is null once the dialog has closed and been destroyed, so only a dialog
        // still open is deleted here, and before its host goes.
        if (dialog)
            delete dialog.data();
        host.reset();
        ReportDatePicker::resetForTesting();
        PlatformTest::TearDown();
    }

    ExportDocxDialog::Deps deps()
    {
        ExportDocxDialog::Deps d;
        // The fixture's fields are read when the dialog calls this, not when deps() runs, so a
        // failure can be set or cleared while a dialog exists.
        d.loadInvoices = [this] {
            if (loadFailure)
                throw std::runtime_error(loadFailure->toStdString());
            return invoices;
        };
        d.writeReport
            = [this](const std::vector<JsonMap> &rows, const QString &label, const std::optional<QDateTime> &start,
                  const std::optional<QDateTime> &end, const QString &target) {
                  // The pause keeps an export in progress long enough for a test to look at the
                  // busy state or close the dialog.
                  if (holdWriter)
                      QThread::msleep(150);
                  // Thrown before the call is recorded, so a failed attempt leaves no entry in
                  // written and the tests can count successful writes alone.
                  if (writeFailure)
                      throw std::runtime_error(writeFailure->toStdString());
                  written.append(Export { rows, label, start, end, target });
                  // No file is created. An empty target, as when no chooser is set, reports
                  // /tmp/x.docx; otherwise the chosen path comes back with its last part as the
                  // file name.
                  return target.isEmpty() ? SalesReportFile { QStringLiteral("/tmp/x.docx"), QStringLiteral("x.docx") }
                                          : SalesReportFile { target, QFileInfo(target).fileName() };
              };
        // Returning false plays a folder that could not be opened, which changes only the wording
        // of the success message and not the outcome of the export.
        d.share = [this](const SalesReportFile &file) {
            shared.append(file.fileName);
            return folderOpens;
        };
        // Whether the dialog asks for a place at all is settled here, so chooser has to be set
        // before open(). The answer itself is read later, when the dialog asks.
        if (chooser) {
            d.suggestName = [] { return QStringLiteral("SalesReport_Shop_20260215_1400.docx"); };
            d.chooseTarget = [this](const QString &suggested) {
                suggestions.append(suggested);
                // Takes off the outer optional only. The inner one is the answer: a path, or
                // nothing for a cancelled save.
                return *chooser;
            };
        }
        return d;
    }

    // By default returns only once loading has ended, whether it succeeded or failed, so that
    // counts and buttons can be checked straight away. The wait also stops being satisfied if the
    // dialog disappears, hence the null check inside it.
    ExportDocxDialog *open(
        const QString &label, std::optional<QDateTime> start, std::optional<QDateTime> end, bool waitLoaded = true)
    {
        dialog = ExportDocxDialog::show(host.get(), label, start, end, deps());
        EXPECT_TRUE(QTest::qWaitForWindowExposed(dialog.data()));
        if (waitLoaded) {
            EXPECT_TRUE(QTest::qWaitFor([this] { return dialog && !dialog->isLoading(); }));
        }
        return dialog.data();
    }
    QString countText() const { return dialog->findChild<QLabel *>(QStringLiteral("exportCountLabel"))->text(); }
    // Reads the accessible name instead of the visible text, so the tests check the range as it is
    // given to assistive tools.
    QString rangeText() const
    {
        return dialog->findChild<QLabel *>(QStringLiteral("exportRangeLabel"))->accessibleName();
    }
    // All the period buttons share one object name, so they are told apart by their optionLabel
    // property. An unknown label gives null, which callers do not check.
    QPushButton *chip(const QString &label) const
    {
        for (auto *button : dialog->findChildren<QPushButton *>(QStringLiteral("periodOptionButton")))
            if (button->property("optionLabel").toString() == label)
                return button;
        return nullptr;
    }
    QPushButton *button(const char *name) const { return dialog->findChild<QPushButton *>(QLatin1String(name)); }
    // The success message appears on the host because the dialog is gone by then. Having no bar
    // and having a hidden one both read as an empty string.
    QString hostMessage() const
    {
        FloatingMessage *bar = FloatingMessage::of(host.get());
        return bar && bar->isShowing() ? bar->text() : QString();
    }
    // Messages about an empty period or a failed write appear on the dialog itself, which stays
    // open. A dialog already closed reads as no message.
    QString dialogMessage() const
    {
        FloatingMessage *bar = dialog ? FloatingMessage::of(dialog.data()) : nullptr;
        return bar && bar->isShowing() ? bar->text() : QString();
    }

    std::shared_ptr<ManualClock> clock;
    std::unique_ptr<QWidget> host;
    // Becomes null when the dialog is destroyed. Tests wait for that as the sign that an export
    // succeeded or Escape took effect.
    QPointer<ExportDocxDialog> dialog;
    std::vector<JsonMap> invoices;
    std::optional<QString> loadFailure, writeFailure;
    bool holdWriter = false;
    QList<Export> written;
    QStringList shared;
    bool folderOpens = true;
    // When set, the dialog asks where to save and gets this answer (nothing: cancelled).
    std::optional<std::optional<QString>> chooser;
    QStringList suggestions;
};

// The opening bounds win over the highlighted period: This Month is checked, yet the range stays
// at today, giving two rows worth 100.
TEST_F(ExportDocxDialogTest, OpenedFromTodayItSelectsThisMonthButCountsOnlyToday)
{
    const QDateTime start(QDate(2026, 2, 15), QTime(0, 0));
    open(QStringLiteral("Today"), start, clock->now());
    EXPECT_EQ(dialog->selectedOption(), QStringLiteral("This Month"));
    EXPECT_TRUE(chip(QStringLiteral("This Month"))->isChecked());
    EXPECT_EQ(rangeText(), QStringLiteral("15 Feb 2026 to 15 Feb 2026"));
    // The cancelled sale is listed but adds nothing; the draft is no sale at all.
    EXPECT_EQ(countText(), q("2 invoices matching • Total Sales: ₹100.00"));
    auto *badge = dialog->findChild<QLabel *>(QStringLiteral("exportCountBadge"));
    EXPECT_TRUE(badge->isVisible());
    EXPECT_EQ(badge->text(), QStringLiteral("2 Invoices"));

    // Pressing the chip that is already checked must still apply its period. The start moves back
    // to 1 Feb and the early February sale of 250 comes in.
    QTest::mouseClick(chip(QStringLiteral("This Month")), Qt::LeftButton);
    EXPECT_EQ(dialog->start(), QDateTime(QDate(2026, 2, 1), QTime(0, 0)));
    EXPECT_EQ(countText(), q("3 invoices matching • Total Sales: ₹350.00"));
}

TEST_F(ExportDocxDialogTest, OpeningPeriodsAndPresets)
{
    open(QStringLiteral("All Time"), std::nullopt, std::nullopt);
    EXPECT_EQ(dialog->selectedOption(), QStringLiteral("All Time"));
    EXPECT_EQ(rangeText(), QStringLiteral("All Time Invoices (Full Register)"));
    // Every sale matches, also the one without a readable date.
    EXPECT_EQ(countText(), q("5 invoices matching • Total Sales: ₹430.00"));

    struct Case
    {
        const char *option;
        QDateTime start;
    };
    // The clock stands still, so this one value serves as the expected end of every preset. Thirty
    // days back from it is 16 Jan 2026, 14:00, and 365 days back is 15 Feb 2025, 14:00: these
    // periods keep the time of day, while the month and the financial year start at midnight.
    const QDateTime now = clock->now();
    const Case cases[] = {
        { "This FY", QDateTime(QDate(2025, 4, 1), QTime(0, 0)) },
        { "Last 30 Days", now.addSecs(-30LL * 86400) },
        { "Last 1 Year", now.addSecs(-365LL * 86400) },
        { "This Month", QDateTime(QDate(2026, 2, 1), QTime(0, 0)) },
    };
    for (const Case &c : cases) {
        dialog->selectOption(QLatin1String(c.option));
        EXPECT_EQ(dialog->start(), c.start) << c.option;
        EXPECT_EQ(dialog->end(), now) << c.option;
    }
    // The custom range starts from the bounds in force.
    dialog->selectOption(QStringLiteral("Last 1 Year"));
    dialog->selectOption(QStringLiteral("Custom Range"));
    EXPECT_EQ(dialog->start(), now.addSecs(-365LL * 86400));
    EXPECT_TRUE(dialog->findChild<QWidget *>(QStringLiteral("customRangeBox"))->isVisible());
    dialog->selectOption(QStringLiteral("All Time"));
    EXPECT_FALSE(dialog->start());
    EXPECT_FALSE(dialog->findChild<QWidget *>(QStringLiteral("customRangeBox"))->isVisible());

    // The dialog stays open while the clock moves past 1 April. The new start shows that the
    // period is worked out when an option is selected, not once at opening.
    clock->set(QDateTime(QDate(2026, 4, 15), QTime(9, 0)));
    dialog->selectOption(QStringLiteral("This FY"));
    EXPECT_EQ(dialog->start(), QDateTime(QDate(2026, 4, 1), QTime(0, 0)));
}

TEST_F(ExportDocxDialogTest, ThisFinancialYearExportsWithItsYears)
{
    // No bounds are passed in, so the start checked below was worked out by the dialog from the
    // label and the clock.
    open(QStringLiteral("This FY"), std::nullopt, std::nullopt);
    EXPECT_EQ(dialog->selectedOption(), QStringLiteral("This FY"));
    EXPECT_EQ(dialog->start(), QDateTime(QDate(2025, 4, 1), QTime(0, 0)));
    dialog->exportDocx();
    // The write finishes some time after exportDocx() returns, so its record has to be waited for
    // before it is read.
    ASSERT_TRUE(QTest::qWaitFor([this] { return written.size() == 1; }));
    EXPECT_EQ(written.at(0).label, QStringLiteral("Financial Year 2025-2026"));
    EXPECT_EQ(written.at(0).rows.size(), 4u); // the draft and the undated row left out

    struct Label
    {
        const char *option;
        QDate today;
        const char *expected;
    };
    // The year turns on 1 April: 31 Mar 2026 still belongs to 2025-2026, and 15 Apr 2026 already
    // to 2026-2027. Custom Range is renamed for the document, while the other labels pass through
    // unchanged.
    const Label labels[] = {
        { "This FY", QDate(2026, 2, 15), "Financial Year 2025-2026" },
        { "This FY", QDate(2026, 4, 15), "Financial Year 2026-2027" },
        { "This FY", QDate(2026, 3, 31), "Financial Year 2025-2026" },
        { "Custom Range", QDate(2026, 2, 15), "Custom Period" },
        { "Last 30 Days", QDate(2026, 2, 15), "Last 30 Days" },
        { "All Time", QDate(2026, 2, 15), "All Time" },
    };
    for (const Label &l : labels)
        EXPECT_EQ(ExportDocxDialog::documentLabel(QLatin1String(l.option), l.today), QLatin1String(l.expected));
}

// matching() is static and takes its rows and bounds as arguments, so this test needs neither
// fixture, window nor clock.
TEST(ExportDocxMatching, DayBoundsAreInclusive)
{
    const std::vector<JsonMap> rows = {
        sale("end-late", "2026-02-10T23:59:30.000", 1),
        sale("start-midnight", "2026-02-05T00:00:00.000", 1),
        sale("day-after", "2026-02-11T00:00:00.000", 1),
        sale("day-before", "2026-02-04T23:59:59.000", 1),
        sale("date-only", "2026-02-07", 1),
        sale("garbled", "not a date", 1),
        sale("missing", nullptr, 1),
    };
    // The times in the bounds must not matter. Although the start says 16:00 and the end 08:00, a
    // sale at midnight on the 5th and one at 23:59:30 on the 10th both match, because whole days
    // are compared.
    const std::vector<JsonMap> matched = ExportDocxDialog::matching(
        rows, QDateTime(QDate(2026, 2, 5), QTime(16, 0)), QDateTime(QDate(2026, 2, 10), QTime(8, 0)));
    QStringList ids;
    for (const JsonMap &row : matched)
        ids.append(toQString(row["id"]));
    // The order of the input is kept, not sorted by date. Rows with a garbled or missing date drop
    // out as soon as there is a start.
    EXPECT_EQ(ids,
        QStringList({ QStringLiteral("end-late"), QStringLiteral("start-midnight"), QStringLiteral("date-only") }));
    // Without a start nothing is filtered, even though an end is given: all seven rows come back,
    // including the garbled and the undated one.
    EXPECT_EQ(ExportDocxDialog::matching(rows, std::nullopt, QDateTime::currentDateTime()).size(), rows.size());
}

TEST_F(ExportDocxDialogTest, AFromDateAfterToMovesToAndTheCountFollows)
{
    // Replaced before open(), because the dialog loads its invoices when it is shown.
    invoices = { sale("a", "2026-02-10T10:00:00", 10), sale("b", "2026-02-12T10:00:00", 20) };
    open(QStringLiteral("This Month"), std::nullopt, std::nullopt);
    dialog->selectOption(QStringLiteral("Custom Range"));
    EXPECT_EQ(countText(), q("2 invoices matching • Total Sales: ₹30.00"));
    // The answer has to be queued before the click that asks for it. No picker window then needs
    // to be operated.
    ReportDatePicker::setNextAnswer(QDate(2026, 2, 5));
    QTest::mouseClick(button("toDateButton"), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([this] { return dialog->end() && dialog->end()->date() == QDate(2026, 2, 5); }));
    EXPECT_EQ(button("toDateButton")->text(), q("📅  05/02/2026"));
    // The range is now 1 to 5 Feb, and the sales lie on the 10th and 12th. With nothing matching,
    // the badge is hidden instead of showing a zero.
    EXPECT_EQ(countText(), q("0 invoices matching • Total Sales: ₹0.00"));
    EXPECT_FALSE(dialog->findChild<QLabel *>(QStringLiteral("exportCountBadge"))->isVisible());

    // The To date is still 5 Feb, so a From date of the 12th would turn the range round. To is
    // pulled along to the 12th, leaving one day and the single sale of 20.
    ReportDatePicker::setNextAnswer(QDate(2026, 2, 12));
    QTest::mouseClick(button("fromDateButton"), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([this] { return dialog->start()->date() == QDate(2026, 2, 12); }));
    EXPECT_EQ(dialog->end()->date(), QDate(2026, 2, 12));
    EXPECT_EQ(countText(), q("1 invoice matching • Total Sales: ₹20.00"));
    EXPECT_EQ(dialog->findChild<QLabel *>(QStringLiteral("exportCountBadge"))->text(), QStringLiteral("1 Invoice"));

    // A dismissed picker changes nothing; the pickers ask within their bounds.
    ReportDatePicker::setNextAnswer(std::nullopt);
    dialog->pickCustomEndDate();
    // There is no change to wait for, so a short pause gives an unwanted one the chance to show up
    // before the check.
    QTest::qWait(20);
    EXPECT_EQ(dialog->end()->date(), QDate(2026, 2, 12));
    // The log holds the requests in the order made: To, From, then the dismissed To. From may run
    // from 2020 to one year after today; To may not start before the From date now in force, 12
    // Feb.
    const QList<DatePickRequest> asked = ReportDatePicker::requests();
    ASSERT_EQ(asked.size(), 3);
    EXPECT_EQ(asked.at(0).helpText, QStringLiteral("Select End Date (To)"));
    EXPECT_EQ(asked.at(1).helpText, QStringLiteral("Select Start Date (From)"));
    EXPECT_EQ(asked.at(1).first, QDate(2020, 1, 1));
    EXPECT_EQ(asked.at(1).last, QDate(2027, 2, 15));
    EXPECT_EQ(asked.at(2).first, QDate(2026, 2, 12));
}

TEST_F(ExportDocxDialogTest, ADoublePressMakesOneDocumentAndSuccessClosesWithTheCount)
{
    // Without the pause the export could be over before the busy text and the disabled buttons are
    // checked.
    holdWriter = true;
    open(QStringLiteral("Today"), QDateTime(QDate(2026, 2, 15), QTime(0, 0)), clock->now());
    QTest::mouseClick(button("downloadDocxButton"), Qt::LeftButton);
    EXPECT_TRUE(dialog->isExporting());
    EXPECT_EQ(button("downloadDocxButton")->text(), q("◌  Generating .docx..."));
    EXPECT_FALSE(button("downloadDocxButton")->isEnabled());
    EXPECT_FALSE(button("cancelExportDocxButton")->isEnabled());
    EXPECT_FALSE(chip(QStringLiteral("All Time"))->isEnabled());
    // Called directly, since a click on the disabled button would never reach the guard in
    // exportDocx() that ignores a second start.
    dialog->exportDocx();
    dialog->selectOption(QStringLiteral("All Time")); // ignored while exporting
    EXPECT_EQ(dialog->selectedOption(), QStringLiteral("This Month"));
    ASSERT_TRUE(QTest::qWaitFor([this] { return dialog.isNull(); }));
    EXPECT_EQ(written.size(), 1);
    EXPECT_EQ(shared, QStringList({ QStringLiteral("x.docx") }));
    // The label follows the checked chip, not the "Today" the dialog was opened with, while the
    // bounds are still those of today.
    EXPECT_EQ(written.at(0).label, QStringLiteral("This Month"));
    EXPECT_EQ(written.at(0).start, QDateTime(QDate(2026, 2, 15), QTime(0, 0)));
    EXPECT_EQ(hostMessage(), q("2 invoices exported to .docx successfully! 📄 Saved as /tmp/x.docx"));
}

TEST_F(ExportDocxDialogTest, OneInvoiceExportedIsCountedInTheSingular)
{
    invoices = { sale("only", "2026-02-15T10:00:00.000", 100) };
    open(QStringLiteral("Today"), QDateTime(QDate(2026, 2, 15), QTime(0, 0)), clock->now());
    QTest::mouseClick(button("downloadDocxButton"), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([this] { return dialog.isNull(); }));
    EXPECT_EQ(hostMessage(), q("1 invoice exported to .docx successfully! 📄 Saved as /tmp/x.docx"));
}

TEST_F(ExportDocxDialogTest, AnEmptyPeriodWritesNothingAndAFailedWriteKeepsTheDialogOpen)
{
    // January 2024 lies before every sale, so the download is refused at once: the message is
    // there when exportDocx() returns, and the dialog never enters its exporting state.
    open(QStringLiteral("Custom Range"), QDateTime(QDate(2024, 1, 1), QTime(0, 0)),
        QDateTime(QDate(2024, 1, 31), QTime(0, 0)));
    EXPECT_EQ(dialog->selectedOption(), QStringLiteral("Custom Range"));
    dialog->exportDocx();
    EXPECT_EQ(dialogMessage(), QStringLiteral("No invoices found for the selected date range."));
    EXPECT_FALSE(dialog->isExporting());
    QTest::qWait(50);
    EXPECT_TRUE(written.isEmpty());

    writeFailure = QStringLiteral("No space left on device");
    dialog->selectOption(QStringLiteral("All Time"));
    // After a failed write the dialog stays, so its disappearance cannot mark the end; the signal
    // does. The spy is attached before the export starts so that it cannot miss it.
    QSignalSpy ended(dialog.data(), &ExportDocxDialog::exportEnded);
    dialog->exportDocx();
    ASSERT_TRUE(QTest::qWaitFor([&] { return ended.size() == 1; }));
    ASSERT_FALSE(dialog.isNull());
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_FALSE(dialog->isExporting());
    EXPECT_EQ(dialogMessage(), QStringLiteral("Failed to generate DOCX report: No space left on device"));
    EXPECT_EQ(dialog->selectedOption(), QStringLiteral("All Time"));
    EXPECT_TRUE(button("downloadDocxButton")->isEnabled());
    // Sharing comes after a successful write only, so a failure must not open any folder.
    EXPECT_TRUE(shared.isEmpty());

    // Another try succeeds.
    writeFailure.reset();
    dialog->exportDocx();
    ASSERT_TRUE(QTest::qWaitFor([this] { return dialog.isNull(); }));
    EXPECT_EQ(written.size(), 1);
}

TEST_F(ExportDocxDialogTest, TheRegisterGoesWhereTheUserChoosesAndACancelWritesNothing)
{
    // Sets the outer optional with an empty inner one, meaning "ask, and get a cancel". Assigning
    // std::nullopt would clear the outer one, and the dialog would not ask at all.
    chooser = std::optional<QString>();
    open(QStringLiteral("All Time"), std::nullopt, std::nullopt);
    dialog->exportDocx();
    EXPECT_EQ(suggestions, QStringList({ QStringLiteral("SalesReport_Shop_20260215_1400.docx") }));
    EXPECT_FALSE(dialog->isExporting());
    QTest::qWait(50);
    EXPECT_TRUE(written.isEmpty()) << "a cancelled save writes nothing";
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialogMessage(), QString());

    chooser = std::optional<QString>(QStringLiteral("/home/owner/registers/feb.docx"));
    folderOpens = false;
    // The cancelled save left this dialog open. It is removed before open() overwrites the only
    // pointer to it, as TearDown() deletes just the latest one.
    delete dialog.data();
    open(QStringLiteral("All Time"), std::nullopt, std::nullopt);
    dialog->exportDocx();
    ASSERT_TRUE(QTest::qWaitFor([this] { return dialog.isNull(); }));
    ASSERT_EQ(written.size(), 1);
    EXPECT_EQ(written.at(0).target, QStringLiteral("/home/owner/registers/feb.docx"));
    EXPECT_EQ(shared, QStringList({ QStringLiteral("feb.docx") }));
    EXPECT_EQ(hostMessage(),
        q("5 invoices exported to .docx successfully! 📄 Saved as /home/owner/registers/feb.docx (its folder could "
          "not be opened)"));
}

TEST_F(ExportDocxDialogTest, AFailedLoadSaysSoAndKeepsDownloadDisabled)
{
    loadFailure = QStringLiteral("database is locked");
    open(QStringLiteral("This Month"), std::nullopt, std::nullopt);
    EXPECT_EQ(countText(), QStringLiteral("Could not load invoices: database is locked"));
    EXPECT_FALSE(button("downloadDocxButton")->isEnabled());
    // The disabled button is bypassed on purpose: exportDocx() itself has to refuse when the
    // invoices were not loaded.
    dialog->exportDocx();
    EXPECT_TRUE(written.isEmpty());
}

TEST_F(ExportDocxDialogTest, ClosedWhileExportingTheFileStillCompletesWithoutAMessage)
{
    holdWriter = true;
    open(QStringLiteral("All Time"), std::nullopt, std::nullopt);
    dialog->exportDocx();
    dialog->reject(); // the barrier or Escape
    // Sharing is the last dependency called, so waiting for it shows that the write went through
    // after the dialog was dismissed. It also keeps the fixture alive while the paused writer
    // still uses it.
    ASSERT_TRUE(QTest::qWaitFor([this] { return shared.size() == 1; }));
    EXPECT_TRUE(hostMessage().isEmpty());
}

TEST_F(ExportDocxDialogTest, KeyboardOnlyTabToTheChipsSpaceSelectsEnterDownloads)
{
    open(QStringLiteral("This Month"), std::nullopt, std::nullopt);
    EXPECT_TRUE(test::loneAmpersands(dialog.data()).isEmpty())
        << test::loneAmpersands(dialog.data()).join(u',').toStdString();
    ASSERT_TRUE(dialog->focusWidget());
    EXPECT_EQ(dialog->focusWidget()->objectName(), QStringLiteral("closeExportDocxButton"));
    // Tab until "All Time" has the focus, then Space chooses it.
    bool reached = false;
    // The limit of 12 turns a broken tab order into a failed assertion instead of an endless loop.
    // The focused widget is looked up anew each time because every Tab moves it.
    for (int i = 0; i < 12 && !reached; ++i) {
        QTest::keyClick(dialog->focusWidget(), Qt::Key_Tab);
        reached = dialog->focusWidget() == chip(QStringLiteral("All Time"));
    }
    ASSERT_TRUE(reached);
    QTest::keyClick(dialog->focusWidget(), Qt::Key_Space);
    EXPECT_EQ(dialog->selectedOption(), QStringLiteral("All Time"));
    EXPECT_EQ(countText(), q("5 invoices matching • Total Sales: ₹430.00"));
    // The focus is still on the chip, so Return has to start the download from there, without
    // first moving to the download button.
    QTest::keyClick(dialog->focusWidget(), Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([this] { return dialog.isNull(); }));
    ASSERT_EQ(written.size(), 1);
    EXPECT_EQ(written.at(0).label, QStringLiteral("All Time"));
    EXPECT_EQ(written.at(0).rows.size(), 5u);
    EXPECT_EQ(hostMessage(), q("5 invoices exported to .docx successfully! 📄 Saved as /tmp/x.docx"));

    // Escape leaves without exporting.
    open(QStringLiteral("This Month"), std::nullopt, std::nullopt);
    QTest::keyClick(dialog->focusWidget(), Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([this] { return dialog.isNull(); }));
    // The one entry is from the export above; Escape added none.
    EXPECT_EQ(written.size(), 1);
}

TEST_F(ExportDocxDialogTest, ScreenshotsLightAndDark)
{
    for (const bool dark : { false, true }) {
        // Set before each opening, so both the normal and the custom range pictures of a pass are
        // taken under the same theme.
        host->setPalette(dark ? AppTheme::darkTheme().palette() : AppTheme::lightTheme().palette());
        open(QStringLiteral("Today"), QDateTime(QDate(2026, 2, 15), QTime(0, 0)), clock->now());
        EXPECT_LE(dialog->content()->width(), 500);
        EXPECT_TRUE(test::clippedTexts(dialog->content()).isEmpty())
            << test::clippedTexts(dialog->content()).join(u',').toStdString();
        test::saveScreenshotAsShown(dialog->content(),
            dark ? QStringLiteral("export_docx_dialog_dark") : QStringLiteral("export_docx_dialog_light"));
        dialog->selectOption(QStringLiteral("Custom Range"));
        test::saveScreenshotAsShown(dialog->content(),
            dark ? QStringLiteral("export_docx_dialog_custom_dark")
                 : QStringLiteral("export_docx_dialog_custom_light"));
        dialog->reject();
        // The light dialog must be gone before the next pass opens the dark one and reuses the
        // pointer.
        ASSERT_TRUE(QTest::qWaitFor([this] { return dialog.isNull(); }));
    }
}

TEST_F(ExportDocxDialogTest, TheBannerOpensTheDialogAndMovesItsButtonWhenNarrow)
{
    int presses = 0;
    // On a page of its own, as the reports tabs show it: its tint lies over the page colour.
    QWidget page;
    page.setAutoFillBackground(true);
    // The layout hands the banner to the page, which deletes it at the end of the test. The press
    // counter is declared before the page and so outlives the callback that refers to it.
    auto *column = new QVBoxLayout(&page);
    auto *banner = new DocxDownloadBanner([&presses] { ++presses; });
    column->addWidget(banner);
    column->addStretch(1);
    page.resize(800, 160);
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    EXPECT_TRUE(banner->isButtonInRow());
    test::saveScreenshot(&page, QStringLiteral("docx_download_banner_wide"));
    page.resize(580, 220);
    // Lets the resize take effect before the button's place is checked.
    QTest::qWait(10);
    EXPECT_FALSE(banner->isButtonInRow());
    test::saveScreenshot(&page, QStringLiteral("docx_download_banner_narrow"));
    auto *download = banner->findChild<QPushButton *>(QStringLiteral("docxBannerDownloadButton"));
    // Pressed in the narrow arrangement, so this also shows that the moved button still runs its
    // callback, exactly once.
    download->setFocus();
    QTest::keyClick(download, Qt::Key_Space);
    EXPECT_EQ(presses, 1);
}

TEST_F(ExportDocxDialogTest, TheDatePickerTakesEnterArrowsAndEscape)
{
    DatePickRequest request;
    request.helpText = QStringLiteral("Select Start Date (From)");
    request.initial = QDate(2026, 2, 10);
    request.first = QDate(2020, 1, 1);
    // Only one day after the initial date, so that two presses of the Right key run into the
    // limit.
    request.last = QDate(2026, 2, 11);

    // Waits until a picker is visible. The visibility check matters the second time, when the
    // first picker may still be a child of the host. It returns null if none appears, so callers
    // assert on the result.
    auto findPicker = [this]() -> ReportDatePicker * {
        ReportDatePicker *found = nullptr;
        EXPECT_TRUE(QTest::qWaitFor([&] {
            for (auto *candidate : host->findChildren<ReportDatePicker *>())
                if (candidate->isVisible())
                    found = candidate;
            return found != nullptr;
        }));
        if (found)
            static_cast<void>(QTest::qWaitForWindowExposed(found));
        return found;
    };
    // No answer is queued here, so a real picker opens. pick() returns at once, and the future
    // finishes only when the user accepts or dismisses it.
    auto future = ReportDatePicker::pick(host.get(), request);
    ReportDatePicker *picker = findPicker();
    ASSERT_TRUE(picker);
    EXPECT_EQ(picker->findChild<QLabel *>(QStringLiteral("datePickerHelpLabel"))->text(), request.helpText);
    QWidget *grid = picker->focusWidget();
    ASSERT_TRUE(grid);
    QTest::keyClick(grid, Qt::Key_Right);
    QTest::keyClick(grid, Qt::Key_Right); // the last day allowed stops it
    EXPECT_EQ(picker->calendar()->selectedDate(), QDate(2026, 2, 11));
    test::saveScreenshotAsShown(picker->content(), QStringLiteral("report_date_picker"));
    QTest::keyClick(picker->focusWidget(), Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return future.isFinished(); }));
    EXPECT_EQ(future.result(), QDate(2026, 2, 11));

    auto dismissed = ReportDatePicker::pick(host.get(), request);
    picker = findPicker();
    ASSERT_TRUE(picker);
    QTest::keyClick(picker->focusWidget(), Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&] { return dismissed.isFinished(); }));
    // Escape still finishes the future, with an empty optional as its result, so code waiting for
    // an answer is not left hanging.
    EXPECT_EQ(dismissed.result(), std::nullopt);
}

} // namespace
