// The scanner sheet by keyboard: typed codes, repeats, single and continuous mode, and
// the scan feedback.
#include "core/platform/scan_feedback.h"
#include "core/presentation/scanner/barcode_scanner_sheet.h"
#include "core/services/scanner/scanner_feedback_helper.h"

#include "inventory_fixture.h"

#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QToolButton>

using namespace tarvello;

namespace {

// Each test opens the sheet over a plain window, types into it and then reads what the two
// callbacks left in scanned, closed and result, or what the recorder kept.
class ScannerSheetTest : public test::InventoryTest
{
protected:
    void SetUp() override
    {
        InventoryTest::SetUp();
        feedback = std::make_shared<RecordingScanFeedback>();
        platform::setScanFeedback(feedback);
        window = std::make_unique<QWidget>();
        show(window.get(), 1000, 800);
    }
    // Returns once the sheet is visible, so a test can send keys straight away. The check is an
    // EXPECT because a gtest ASSERT cannot be used in a function that returns a value.
    BarcodeScannerSheet *open(bool continuous)
    {
        BarcodeScannerSheet::Options options;
        options.continuous = continuous;
        options.onBarcodeScanned = [this](const QString &code) { scanned << code; };
        auto *sheet = BarcodeScannerSheet::show(window.get(), QStringLiteral("POS Barcode Scanner"),
            QStringLiteral("Express Multi-Scan Active · Point at products to add"), options,
            [this](const std::optional<QString> &code) {
                // The flag is kept apart from result, because closing without a code also answers
                // nullopt, which is what result holds before anything happens.
                closed = true;
                result = code;
            });
        EXPECT_TRUE(waitFor([sheet] { return sheet->isVisible(); }));
        return sheet;
    }
    // Blanks in the code are typed like other characters, so trimming is left to the sheet. The
    // field is looked up by object name and used unchecked, so it must exist.
    void type(BarcodeScannerSheet *sheet, const QString &code)
    {
        auto *field = sheet->findChild<QLineEdit *>(QStringLiteral("typedCodeLineEdit"));
        QTest::keyClicks(field, code);
        QTest::keyClick(field, Qt::Key_Return);
    }

    std::shared_ptr<RecordingScanFeedback> feedback;
    QStringList scanned;
    bool closed = false;
    std::optional<QString> result;
};

TEST_F(ScannerSheetTest, WithoutACameraTheTypedEntryIsShownAndFocused)
{
    auto *sheet = open(true);
    EXPECT_TRUE(sheet->isTypedEntryShown());
    // Polled, since focus may arrive only after further events have run.
    QTRY_COMPARE(QApplication::focusWidget(), sheet->findChild<QLineEdit *>(QStringLiteral("typedCodeLineEdit")));
    EXPECT_NE(sheet->findChild<QLabel *>(QStringLiteral("noCameraLabel")), nullptr);
    EXPECT_FALSE(sheet->findChild<QToolButton *>(QStringLiteral("torchButton"))->isEnabled());
    test::saveScreenshotAsShown(sheet, QStringLiteral("barcode_scanner_sheet"));
}

TEST_F(ScannerSheetTest, ContinuousModeIgnoresRepeatsWithin1400Ms)
{
    auto *sheet = open(true);
    for (const int gap : { 0, 500, 800 }) { // 0, 500 and 1300 ms
        clock->advanceMs(gap);
        type(sheet, QStringLiteral("8900000000001"));
    }
    EXPECT_EQ(scanned.size(), 1);
    // Only 200 ms after the last ignored repeat, yet accepted: the 1400 ms count from the last
    // accepted code, and ignored repeats do not extend them.
    clock->advanceMs(200); // 1500 ms after the first
    type(sheet, QStringLiteral("8900000000001"));
    EXPECT_EQ(scanned.size(), 2);
    // A different code is accepted 100 ms after the previous one, so the wait holds only for
    // repeats of the same code.
    clock->advanceMs(100);
    type(sheet, QStringLiteral("  ABC-7  "));
    EXPECT_EQ(scanned.last(), QStringLiteral("ABC-7"));
    EXPECT_TRUE(sheet->findChild<QLineEdit *>(QStringLiteral("typedCodeLineEdit"))->text().isEmpty());
    EXPECT_EQ(sheet->findChild<QLabel *>(QStringLiteral("scannerBannerLabel"))->text(),
        QStringLiteral("✔ Scanned: ABC-7 (Total: 3)"));
    auto *done = sheet->findChild<QPushButton *>(QStringLiteral("scannerDoneButton"));
    EXPECT_EQ(done->text(), QStringLiteral("Done (3 Scanned)"));
    // Five entries were typed and three accepted, so 3 × 2 = 6: an ignored repeat gives no
    // feedback.
    EXPECT_EQ(feedback->effects().size(), 6); // light tap and click per accepted code
    EXPECT_EQ(feedback->effects().first(), RecordingScanFeedback::Effect::lightImpact);
    done->setFocus();
    QTest::keyClick(done, Qt::Key_Space);
    QTRY_VERIFY(closed);
    // In continuous mode the codes went out through onBarcodeScanned, so closing answers none.
    EXPECT_FALSE(result);
}

TEST_F(ScannerSheetTest, SingleModeClosesWithTheFirstCodeAfterTheCallback)
{
    open(false);
    auto *sheet = modal<BarcodeScannerSheet>();
    ASSERT_NE(sheet, nullptr);
    type(sheet, QStringLiteral(" 4006381333931 "));
    QTRY_VERIFY(closed);
    // Callback and closing answer both get the trimmed code.
    EXPECT_EQ(scanned, QStringList { QStringLiteral("4006381333931") });
    EXPECT_EQ(result, QStringLiteral("4006381333931"));
}

TEST_F(ScannerSheetTest, AnEmptyFieldDoesNothingAndEscapeAnswersNoCode)
{
    auto *sheet = open(false);
    // Blanks alone count as empty: no callback, and even in single mode the sheet stays open.
    type(sheet, QStringLiteral("   "));
    EXPECT_TRUE(scanned.isEmpty());
    EXPECT_FALSE(closed);
    auto *toggle = sheet->findChild<QPushButton *>(QStringLiteral("typedEntryButton"));
    EXPECT_EQ(toggle->text(), QStringLiteral("⌨ Hide Keyboard"));
    QTest::keyClick(sheet, Qt::Key_Escape);
    QTRY_VERIFY(closed);
    EXPECT_FALSE(result);
}

TEST_F(ScannerSheetTest, FeedbackOfAMiss)
{
    ScannerFeedbackHelper::playError();
    // The lists are compared in order, so the impact has to come before the alert.
    EXPECT_EQ(feedback->effects(),
        (QList<RecordingScanFeedback::Effect> {
            RecordingScanFeedback::Effect::heavyImpact, RecordingScanFeedback::Effect::alert }));
}

} // namespace
