// The counter's save and print (F4) on a display, over a real database, through the real
// print preview and print dialogs: the bill prints on the paper of the chosen format.
#include "core/platform/gui/desktop_native_services.h"
#include "counter_screen_fixture.h"
#include "support/poppler_reader.h"
#include "support/print_dialog_driver.h"

#include <QtCore/QFile>

using namespace tarvello;
using namespace tarvello::test;

namespace {

// A file that cannot be opened gives an empty array, the same as an empty file would.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class CounterPrintOnDisplayTest : public CounterScreenTest
{
protected:
    // The desktop printing service goes in after the base set-up, so it replaces whatever printing
    // that set-up installed, and the tests below meet real dialogs.
    void SetUp() override
    {
        CounterScreenTest::SetUp();
        platform::setPrinting(std::make_shared<DesktopPrintingService>());
    }

    // Two scans, the format card chosen by the keyboard, then F4.
    void ringUpAndPrint(int formatCard)
    {
        scan(QStringLiteral("890100001"));
        scan(QStringLiteral("890100003"));
        // The fatal checks return from the function they stand in, which is why this helper has to
        // be void.
        ASSERT_EQ(screen->bill().cart.size(), 2);
        // The card's index is part of its object name: 2 finds printFormat2CardButton, the thermal
        // card.
        auto *card = screen->findChild<QToolButton *>(QStringLiteral("printFormat%1CardButton").arg(formatCard));
        ASSERT_TRUE(card);
        card->setFocus(Qt::TabFocusReason);
        key(Qt::Key_Space);
        key(Qt::Key_F4);
        // Both conditions are needed: the row can be in the database while the screen is still
        // busy with the save.
        QTRY_VERIFY_WITH_TIMEOUT(storedInvoices().size() == 1 && !screen->bill().isSaving, 30000);
    }
};

struct FormatCase
{
    const char *name;
    int card;
    // Compared as a prefix, so a case may leave the height open, as the thermal roll does with
    // "227 x ".
    const char *pageSize; // what the printed page measures, in points
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// FormatCase.
void PrintTo(const FormatCase &row, std::ostream *os)
{
    *os << row.name;
}

class CounterPrintFormats : public CounterPrintOnDisplayTest, public ::testing::WithParamInterface<FormatCase>
{
};

TEST_P(CounterPrintFormats, F4PrintsTheSavedBillOnItsPaper)
{
    addCatalogue();
    open();
    const QString output = tempPath(QStringLiteral("counter.pdf"));
    // Made before F4, since the dialogs come up while ringUpAndPrint is still waiting and must be
    // answered by then.
    PrintDialogDriver driver(PrintDialogDriver::Answer::printToFile, output);
    ringUpAndPrint(GetParam().card);

    // Taken from the stored row, because the screen moves on to the number of the next bill.
    const QString number = toQString(storedInvoices()[0]["invoice_number"]);
    QTRY_VERIFY_WITH_TIMEOUT(screen->lastMessage().text.contains(QStringLiteral("generated & saved!")), 10000);
    EXPECT_TRUE(driver.problem().isEmpty()) << driver.problem().toStdString();
    EXPECT_GT(driver.previewPages(), 0);
    const QByteArray printed = readFile(output);
    const QStringList sizes = pdfPageSizes(printed);
    ASSERT_EQ(sizes.size(), 1);
    EXPECT_TRUE(sizes[0].startsWith(QString::fromLatin1(GetParam().pageSize))) << sizes[0].toStdString();
    const QString text = flatText(printed);
    EXPECT_TRUE(text.contains(number)) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("40.00"))) << text.toStdString();
    // The counter is ready for the next customer.
    QTRY_COMPARE(screen->bill().invoiceNumber, QStringLiteral("INV-2627-0002"));
}

// A5 lies on its side: 595 points wide and 420 high, half of an A4 sheet.
INSTANTIATE_TEST_SUITE_P(Formats, CounterPrintFormats,
    ::testing::Values(FormatCase { "A4", 0, "595 x 842" }, FormatCase { "A5", 1, "595 x 420" },
        FormatCase { "Thermal", 2, "227 x " }),
    CaseNamed());

TEST_F(CounterPrintOnDisplayTest, ACancelledPrintKeepsTheSaleAndSaysSo)
{
    addCatalogue();
    open();
    PrintDialogDriver driver(PrintDialogDriver::Answer::cancel, QString());
    ringUpAndPrint(2);
    const QString number = toQString(storedInvoices()[0]["invoice_number"]);
    QTRY_COMPARE_WITH_TIMEOUT(screen->lastMessage().text,
        QStringLiteral("Bill ") + number
            + QStringLiteral(" saved; printing was cancelled. Cart ready for next customer."),
        10000);
    // Pages in the preview show that the cancel came after the bill was laid out, not instead of
    // it.
    EXPECT_GT(driver.previewPages(), 0);
    EXPECT_TRUE(screen->bill().cart.isEmpty());
}

} // namespace
