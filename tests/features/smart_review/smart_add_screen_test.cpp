// The smart add screen: the source cards, the chosen file, the tax-mode question, the two
// reading roads and the hand-over to the review, from the keyboard over a pre-answered file
// selector.
#include "core/platform/native_services.h"
#include "core/platform/platform_services.h"
#include "core/presentation/item_editor/wholesale_tax_selection_dialog.h"
#include "core/services/document/file_picker_helper_stub.h"
#include "core/services/document/image_ocr_helper_stub.h"
#include "features/smart_review/domain/smart_review_state.h"
#include "features/smart_review/presentation/desktop_photo_picker.h"
#include "features/smart_review/presentation/smart_add_extraction.h"
#include "features/smart_review/presentation/smart_add_screen.h"
#include "more/data/migration_readers/zip_test_writer.h"
#include "support/screenshots.h"
#include "support/test_support.h"
#include "support/widget_checks.h"

#include <QtCore/QPromise>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QToolButton>

namespace tarvello::test {
namespace {

// The text is escaped, so a product name with & or < still gives well-formed XML.
QString para(const QString &text)
{
    return QStringLiteral("<w:p><w:r><w:t>") + text.toHtmlEscaped() + QStringLiteral("</w:t></w:r></w:p>");
}

// Each cell holds a paragraph, not bare text, because that is where WordprocessingML keeps the
// text of a table cell.
QString table(const std::vector<std::vector<const char *>> &rows)
{
    QString xml = QStringLiteral("<w:tbl>");
    for (const auto &row : rows) {
        xml += QStringLiteral("<w:tr>");
        for (const char *cell : row)
            xml += QStringLiteral("<w:tc>") + para(QString::fromUtf8(cell)) + QStringLiteral("</w:tc>");
        xml += QStringLiteral("</w:tr>");
    }
    return xml + QStringLiteral("</w:tbl>");
}

// Builds the smallest package these tests need, the content types and the main document. The body
// goes in as it is, so it must already be XML from para() and table().
QByteArray docx(const QString &body)
{
    const QString document
        = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
                         "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">"
                         "<w:body>")
        + body + QStringLiteral("<w:sectPr/></w:body></w:document>");
    return makeZip({ { QStringLiteral("[Content_Types].xml"), QByteArrayLiteral("<Types/>"), true },
        { QStringLiteral("word/document.xml"), document.toUtf8(), true } });
}

// A wholesaler's bill: its name and GSTIN above a table of two lines.
QString billBody()
{
    return para(QStringLiteral("Supplier: Asha Traders")) + para(QStringLiteral("GSTIN: 27AAPFU0939F1ZV"))
        + table({ { "Item Name", "Qty", "Rate", "MRP" }, { "Basmati Rice 5kg", "10", "400", "450" },
            { "Toor Dal 1kg", "20", "120", "140" } });
}

QByteArray billWithTable()
{
    return docx(billBody());
}

Contact supplierContact()
{
    Contact c;
    c.id = QStringLiteral("vendor-1");
    c.name = QStringLiteral("Asha Traders");
    c.type = ContactType::vendor;
    return c;
}

// Drives the real screen with the real pickers and the real recogniser. Only the edges are
// replaced: the file selector gives queued answers, while the pushed route, the errors and the
// number of tax questions are recorded for the tests to read.
class SmartAddScreenTest : public PlatformTest
{
protected:
    void SetUp() override
    {
        PlatformTest::SetUp();
        // The fixture keeps its own share of the selector, so a test can queue the next answer
        // after the platform has been given it.
        selector = std::make_shared<FakeFileSelector>();
        platform::setFileSelector(selector);
    }
    void TearDown() override
    {
        // The screen goes before the base class takes the platform down, so it never outlives the
        // services it was opened with.
        window.reset();
        PlatformTest::TearDown();
    }

    // The callbacks capture the fixture and write into its fields, so a screen built from them
    // must not outlive the test. extractPackageFromImage is left unset, so a photo here has only
    // the recogniser to read it.
    SmartAddScreen::Deps deps()
    {
        SmartAddScreen::Deps d;
        d.pickDocx = pickDocxFile;
        d.pickPhoto = pickDesktopPhoto;
        d.recognizeText = recognizeImageText;
        d.askTaxMode = [this](QWidget *context) {
            ++questions;
            // With an answer set, the question is settled at once; without one the real dialog
            // opens and the test has to answer it from the keyboard.
            if (taxAnswer)
                return QtFuture::makeReadyFuture(*taxAnswer);
            return WholesaleTaxSelectionDialog::show(context);
        };
        d.push = [this](const QString &location, const QVariant &extra) {
            pushedTo.append(location);
            pushed = extra.toMap();
        };
        d.showError = [this](QWidget *, const QString &text) { errors.append(text); };
        return d;
    }

    SmartAddScreen *open(const QVariantMap &args = {})
    {
        SmartAddScreen *screen = SmartAddScreen::fromArgs(deps(), args);
        // The window pointer owns the screen. A second open() in the same test destroys the first
        // screen, and pointers to that one must not be used afterwards.
        window.reset(screen);
        screen->resize(900, 760);
        screen->show();
        // The keyboard steps depend on focus, and focus moves only within an active window, so the
        // screen is activated and its exposure awaited before it is handed back.
        screen->activateWindow();
        QApplication::setActiveWindow(screen);
        EXPECT_TRUE(QTest::qWaitForWindowExposed(screen));
        return screen;
    }

    QString file(const QString &name, const QByteArray &bytes)
    {
        const QString path = tempPath(name);
        writeFile(path, bytes);
        return path;
    }

    // Picks `path` through the Word card, from the keyboard.
    void pickWord(SmartAddScreen *screen, const QString &path)
    {
        // The answer is queued before the key press, because the press is what makes the screen
        // ask the selector.
        selector->setNextOpen(path);
        auto *card = screen->findChild<QWidget *>(QStringLiteral("docxSourceCard"));
        ASSERT_NE(card, nullptr);
        card->setFocus(Qt::TabFocusReason);
        QTest::keyClick(card, Qt::Key_Return);
        // Ends on a file or on an error, so it also serves picks that are meant to fail. An error
        // left from an earlier step would end the wait at once, so clear errors before using it
        // again.
        QTRY_VERIFY(screen->hasFile() || !errors.isEmpty());
    }

    // Scans and waits until the screen is idle again (optionally answering the question).
    void scan(SmartAddScreen *screen)
    {
        // Returns right after the key press; the caller waits for the pushed route or the dialog.
        // The button must be enabled, which means a file has to be chosen first.
        auto *button = screen->findChild<QPushButton *>(QStringLiteral("scanExtractButton"));
        ASSERT_NE(button, nullptr);
        ASSERT_TRUE(button->isEnabled());
        button->setFocus(Qt::TabFocusReason);
        QTest::keyClick(button, Qt::Key_Space);
    }

    // Polls the top-level windows for a visible one of type T with this object name, for up to
    // five seconds. On a timeout it records a failure and returns null, so callers check the
    // pointer before using it. ASSERT macros cannot be used here, as they need a function that
    // returns void.
    template<typename T> static T *shown(const char *name)
    {
        T *found = nullptr;
        const bool seen = QTest::qWaitFor(
            [&] {
                for (QWidget *top : QApplication::topLevelWidgets())
                    if (auto *w = qobject_cast<T *>(top); w && w->isVisible() && w->objectName() == QLatin1String(name))
                        found = w;
                return found != nullptr;
            },
            5000);
        EXPECT_TRUE(seen) << name;
        return found;
    }

    // Gives an empty list when nothing was pushed or when "items" holds another type.
    QList<SmartExtractedItem> pushedLines() const
    {
        return pushed.value(QStringLiteral("items")).value<QList<SmartExtractedItem>>();
    }

    std::shared_ptr<FakeFileSelector> selector;
    std::unique_ptr<QWidget> window;
    // Two layers with three meanings. Unset: the real dialog is shown. Set but empty inside: the
    // user dismissed the question. Set with a bool: that is the answer, where true means the rates
    // include tax.
    std::optional<std::optional<bool>> taxAnswer;
    // Counts each time the screen asks, whether a prepared answer or the dialog settles it.
    int questions = 0;
    QStringList pushedTo;
    QVariantMap pushed;
    QStringList errors;
};

TEST(SmartAddTexts, SizeLineAndShownFailures)
{
    // 2150 / 1024 is 2.0996, shown with one decimal as 2.1. The unit stays KB even at a full
    // megabyte, which reads 1024.0 KB.
    EXPECT_EQ(smart_add::sizeLine(2150), q("2.1 KB ready for analysis"));
    EXPECT_EQ(smart_add::sizeLine(0), q("0.0 KB ready for analysis"));
    EXPECT_EQ(smart_add::sizeLine(1024 * 1024), q("1024.0 KB ready for analysis"));
    // The "Exception: " prefix is cut off, so the user sees only the message itself.
    EXPECT_EQ(
        smart_add::shownFailure(std::make_exception_ptr(std::runtime_error("Exception: bad file"))), q("bad file"));
    // The type follows the file extension in any letter case, and a name without an extension
    // counts as JPEG.
    EXPECT_EQ(photoPickerMimeType(q("BILL.PNG")), q("image/png"));
    EXPECT_EQ(photoPickerMimeType(q("shelf.WebP")), q("image/webp"));
    EXPECT_EQ(photoPickerMimeType(q("bill.jpeg")), q("image/jpeg"));
    EXPECT_EQ(photoPickerMimeType(q("bill")), q("image/jpeg"));
}

TEST_F(SmartAddScreenTest, FromTheProductListTheWordCardIsChosenAndTheButtonOff)
{
    SmartAddScreen *screen = open({ { q("docxOnly"), true } });
    EXPECT_EQ(screen->selectedType(), std::optional<SmartInputType>(SmartInputType::docx));
    EXPECT_EQ(screen->stage(), SmartAddScreen::Stage::idle);
    EXPECT_EQ(screen->findChild<QLabel *>(q("docxSourceCardMark"))->text(), q("✔"));
    EXPECT_EQ(screen->findChild<QLabel *>(q("photoSourceCardMark"))->text(), q("+"));
    EXPECT_FALSE(screen->findChild<QPushButton *>(q("scanExtractButton"))->isEnabled());
    // The row for the file exists from the start but is hidden, so it is found by name and its
    // visibility is what counts.
    EXPECT_FALSE(screen->findChild<QWidget *>(q("chosenFileRow"))->isVisible());
    EXPECT_TRUE(loneAmpersands(screen).isEmpty()) << loneAmpersands(screen).join(q(", ")).toStdString();
    saveScreenshot(screen, q("smart_add_idle"));

    // Without the flag nothing is chosen; a scan without a file says so.
    SmartAddScreen *plain = open();
    EXPECT_EQ(plain->selectedType(), std::nullopt);
    // Called directly because the button is off without a file, so no key press could get this
    // far.
    plain->startExtraction();
    EXPECT_EQ(errors, QStringList { q("Please select a document or photo first.") });
    // The check for a file comes before the tax question, so the user is not asked about a scan
    // that cannot run.
    EXPECT_EQ(questions, 0);
}

TEST_F(SmartAddScreenTest, KeyboardPickScanAndReviewOfAWordBill)
{
    // As a supplier's detail screen opens it.
    SmartAddScreen *screen
        = open({ { q("supplier"), QVariant::fromValue(supplierContact()) }, { q("docxOnly"), true } });
    EXPECT_EQ(screen->selectedType(), std::optional<SmartInputType>(SmartInputType::docx));
    // Tab from the Word card reaches the photo card.
    auto *card = screen->findChild<QWidget *>(q("docxSourceCard"));
    card->setFocus(Qt::TabFocusReason);
    QTest::keyClick(card, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget()->objectName(), q("photoSourceCard"));

    // The bytes are kept so that the size label can be compared with the real size of the zipped
    // file, which is not written down as a number.
    const QByteArray bill = billWithTable();
    pickWord(screen, file(q("april-bill.docx"), bill));
    EXPECT_EQ(screen->stage(), SmartAddScreen::Stage::fileChosen);
    EXPECT_EQ(screen->fileName(), q("april-bill.docx"));
    EXPECT_EQ(screen->findChild<QLabel *>(q("chosenFileSizeLabel"))->text(), smart_add::sizeLine(bill.size()));
    EXPECT_TRUE(screen->findChild<QPushButton *>(q("scanExtractButton"))->isEnabled());
    saveScreenshot(screen, q("smart_add_with_file"));

    // The focus waits on the button: Space asks the tax mode; Tab twice and Enter answer
    // "Without GST (Tax Extra)".
    ASSERT_EQ(QApplication::focusWidget()->objectName(), q("scanExtractButton"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    // taxAnswer is unset in this test, so the screen opens the real dialog.
    auto *question = shown<WholesaleTaxSelectionDialog>("wholesaleTaxSelectionDialog");
    ASSERT_NE(question, nullptr);
    // The dialog may be visible before it has a focused widget, and a key sent to a null widget
    // would fail, so the focus is awaited first.
    QTRY_VERIFY(question->focusWidget() != nullptr);
    QTest::keyClick(question->focusWidget(), Qt::Key_Tab);
    QTest::keyClick(question->focusWidget(), Qt::Key_Tab);
    ASSERT_EQ(question->focusWidget()->objectName(), q("withoutGstCard"));
    QTest::keyClick(question->focusWidget(), Qt::Key_Return);

    QTRY_COMPARE(pushedTo, QStringList { q("/items/smart-review") });
    // The screen returns to fileChosen after a finished scan and not to idle, so the same file can
    // be scanned again.
    QTRY_COMPARE(screen->stage(), SmartAddScreen::Stage::fileChosen);
    EXPECT_FALSE(screen->isTaxInclusive());
    const QList<SmartExtractedItem> lines = pushedLines();
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines.at(0).name, q("Basmati Rice 5kg"));
    EXPECT_EQ(lines.at(1).quantity, 20);
    // The rates of the bill carry an MRP (read as tax-inclusive); the answer wins.
    for (const SmartExtractedItem &line : lines)
        EXPECT_FALSE(line.isTaxInclusive) << line.name.toStdString();
    const QVariant header = pushed.value(q("metadata"));
    // The type is checked before value(), which would otherwise hand back an empty header and hide
    // a wrong type.
    ASSERT_EQ(header.metaType(), QMetaType::fromType<DocxInvoiceMetadata>());
    EXPECT_EQ(header.value<DocxInvoiceMetadata>().supplierName, std::optional<QString>(q("Asha Traders")));
    EXPECT_EQ(header.value<DocxInvoiceMetadata>().supplierGstin, std::optional<QString>(q("27AAPFU0939F1ZV")));
    // The supplier given when the screen was opened must travel through the scan unchanged, apart
    // from the supplier name read out of the bill.
    EXPECT_EQ(pushed.value(q("supplier")).value<Contact>().id, q("vendor-1"));
    // The review reads what was handed over.
    const SmartReviewInput input = SmartReviewInput::fromArgs(pushed);
    EXPECT_EQ(input.items.size(), 2);
    EXPECT_TRUE(input.metadata.has_value());
    EXPECT_TRUE(input.supplier.has_value());
}

// One Word document and its expected end: either a number of lines and whether a bill header was
// found, or the message of the failure dialog.
struct WordCase
{
    const char *name;
    QString body;
    int lines; // -1: the extraction fails with `failure`
    // True when "metadata" should hold a DocxInvoiceMetadata. It is not looked at when lines is
    // -1.
    bool header;
    const char *failure = "";
};

class SmartAddWordRoadTest : public SmartAddScreenTest, public ::testing::WithParamInterface<WordCase>
{
};

TEST_P(SmartAddWordRoadTest, ReachesTheReviewOrSaysWhy)
{
    const WordCase &row = GetParam();
    // The prepared answer keeps the tax dialog away, so each case tests only the reading of the
    // document.
    taxAnswer = std::optional<bool>(true);
    SmartAddScreen *screen = open({ { q("docxOnly"), true } });
    pickWord(screen, file(q("stock.docx"), docx(row.body)));
    ASSERT_TRUE(screen->hasFile());
    scan(screen);
    // On failure the dialog must show the reason, nothing may be pushed, and Enter must close it
    // without the mouse.
    if (row.lines < 0) {
        auto *dialog = shown<QDialog>("extractionFailedDialog");
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->findChild<QLabel *>(q("extractionFailedMessage"))->text(), q(row.failure));
        EXPECT_EQ(dialog->findChild<QLabel *>(q("extractionFailedTitle"))->text(), q("Extraction Failed"));
        EXPECT_TRUE(pushedTo.isEmpty());
        QTRY_VERIFY(dialog->focusWidget() != nullptr);
        QTest::keyClick(dialog->focusWidget(), Qt::Key_Return);
        QTRY_VERIFY(!dialog->isVisible());
        // The file stays chosen for another try.
        EXPECT_EQ(screen->stage(), SmartAddScreen::Stage::fileChosen);
        return;
    }
    QTRY_COMPARE(pushedTo.size(), 1);
    EXPECT_EQ(pushedLines().size(), row.lines);
    const QVariant header = pushed.value(q("metadata"));
    // Compares the stored type and not the content: a document without a bill header has to push
    // something other than a DocxInvoiceMetadata.
    EXPECT_EQ(header.metaType() == QMetaType::fromType<DocxInvoiceMetadata>(), row.header);
    // The answer was true, so every line must carry it, whichever way the line was read.
    for (const SmartExtractedItem &line : pushedLines())
        EXPECT_TRUE(line.isTaxInclusive);
}

// The table counts two lines, as its heading row is not a product. Plain paragraphs such as "Parle
// G Biscuit 10 pcs" are read as lines too, but without a header, while "Stock list" and "Thank
// you" yield no product and end in the same failure as a document with no text.
INSTANTIATE_TEST_SUITE_P(Bills, SmartAddWordRoadTest,
    ::testing::Values(WordCase { "TableWithHeader", billBody(), 2, true },
        WordCase { "TextLinesOnly", para(q("Parle G Biscuit 10 pcs")) + para(q("Tata Salt 5 kg")), 2, false },
        WordCase {
            "EmptyDocument", QString(), -1, false, "No products or stock items could be found in the provided input." },
        WordCase { "OnlyHeadings", para(q("Stock list")) + para(q("Thank you")), -1, false,
            "No products or stock items could be found in the provided input." }),
    CaseNamed {});

TEST_F(SmartAddScreenTest, DismissingTheTaxQuestionKeepsTheFile)
{
    // The outer layer is set and the inner one empty, which stands for a question closed without
    // an answer.
    taxAnswer = std::optional<bool>();
    SmartAddScreen *screen = open();
    pickWord(screen, file(q("bill.docx"), billWithTable()));
    scan(screen);
    EXPECT_EQ(questions, 1);
    // Lets work already queued run first, so that the empty pushedTo below means something.
    QCoreApplication::processEvents();
    EXPECT_TRUE(pushedTo.isEmpty());
    EXPECT_EQ(screen->stage(), SmartAddScreen::Stage::fileChosen);
    EXPECT_EQ(screen->fileName(), q("bill.docx"));

    // The close button takes the file away; a cancelled dialog changes nothing.
    selector->setNextOpen(std::nullopt);
    // Called directly, not through pickWord, because a cancelled pick changes neither the file nor
    // the errors and there would be nothing new to wait for.
    QFuture<void> cancelled = screen->pickDocx();
    QTRY_VERIFY(cancelled.isFinished());
    EXPECT_EQ(screen->fileName(), q("bill.docx"));
    auto *clear = screen->findChild<QToolButton *>(q("clearFileButton"));
    clear->setFocus(Qt::TabFocusReason);
    QTest::keyClick(clear, Qt::Key_Space);
    EXPECT_EQ(screen->stage(), SmartAddScreen::Stage::idle);
    // Clearing takes back the chosen card as well as the file, so the screen is as it was when
    // opened without docxOnly.
    EXPECT_EQ(screen->selectedType(), std::nullopt);
    EXPECT_FALSE(screen->findChild<QPushButton *>(q("scanExtractButton"))->isEnabled());
}

TEST_F(SmartAddScreenTest, AFileOfTwoThousandOneHundredFiftyBytesReadsTwoPointOneKb)
{
    SmartAddScreen *screen = open();
    // The bytes are no Word document, and the pick still succeeds: the content is read only when
    // the scan starts.
    pickWord(screen, file(q("list.docx"), QByteArray(2150, 'x')));
    EXPECT_EQ(screen->findChild<QLabel *>(q("chosenFileSizeLabel"))->text(), q("2.1 KB ready for analysis"));
}

TEST_F(SmartAddScreenTest, PickingFailuresAreShownInRed)
{
    SmartAddScreen *screen = open();
    // The path is named but never written, so reading it fails and pickWord ends its wait on the
    // error.
    pickWord(screen, tempPath(q("missing.docx")));
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors.first().startsWith(q("Failed to pick document: "))) << errors.first().toStdString();
    EXPECT_FALSE(screen->hasFile());
    // An empty file is no file.
    selector->setNextOpen(file(q("empty.docx"), QByteArray()));
    // pickWord would not do here, since the error from the first pick would end its wait at once.
    // The error count stays at 1, so an empty file is passed over without a message.
    QFuture<void> empty = screen->pickDocx();
    QTRY_VERIFY(empty.isFinished());
    EXPECT_FALSE(screen->hasFile());
    EXPECT_EQ(errors.size(), 1);

    errors.clear();
    // The desktop picker has no camera to offer, and its error must reach the user behind the
    // screen's own prefix.
    QFuture<void> camera = screen->pickPhoto(SmartAddScreen::PhotoSource::camera);
    QTRY_VERIFY(camera.isFinished());
    ASSERT_EQ(errors.size(), 1);
    EXPECT_EQ(errors.first(),
        q("Failed to capture or pick photo: Unsupported operation: No camera is available on this computer."));
}

TEST_F(SmartAddScreenTest, APhotoEndsInExtractionFailedWithTheRecogniserText)
{
    // The tax question comes before the reading, so it needs an answer even in a test where the
    // reading fails.
    taxAnswer = std::optional<bool>(true);
    SmartAddScreen *screen = open();
    // Enter on the photo card opens the source sheet; Enter chooses the gallery.
    selector->setNextOpen(file(q("REGISTER.PNG"), pngBytes(40, 30)));
    auto *card = screen->findChild<QWidget *>(q("photoSourceCard"));
    card->setFocus(Qt::TabFocusReason);
    QTest::keyClick(card, Qt::Key_Return);
    auto *sheet = shown<QDialog>("photoSourceSheet");
    ASSERT_NE(sheet, nullptr);
    QTRY_VERIFY(sheet->focusWidget() != nullptr);
    // The gallery button has the focus when the sheet opens, so a single Enter is enough on a
    // computer without a camera.
    ASSERT_EQ(sheet->focusWidget()->objectName(), q("chooseFromGalleryButton"));
    QTest::keyClick(sheet->focusWidget(), Qt::Key_Return);
    QTRY_VERIFY(screen->hasFile());
    EXPECT_EQ(screen->selectedType(), std::optional<SmartInputType>(SmartInputType::photo));
    EXPECT_EQ(screen->fileName(), q("REGISTER.PNG"));
    EXPECT_EQ(screen->findChild<QLabel *>(q("chosenFileIcon"))->text(), q("🖼"));

    scan(screen);
    auto *dialog = shown<QDialog>("extractionFailedDialog");
    ASSERT_NE(dialog, nullptr);
    // With no AI reader in deps(), the recogniser's own error is what the dialog shows.
    EXPECT_EQ(dialog->findChild<QLabel *>(q("extractionFailedMessage"))->text(),
        q("Unsupported operation: Local OCR is currently supported on Web platform."));
    EXPECT_TRUE(pushedTo.isEmpty());
    QTRY_VERIFY(dialog->focusWidget() != nullptr);
    QTest::keyClick(dialog->focusWidget(), Qt::Key_Return);
    QTRY_VERIFY(!dialog->isVisible());
    EXPECT_EQ(screen->stage(), SmartAddScreen::Stage::fileChosen);
}

TEST_F(SmartAddScreenTest, BusyWhileReadingAndAClosedScreenDropsItsResult)
{
    taxAnswer = std::optional<bool>(true);
    // A started promise without a result keeps the reading pending for as long as the test likes,
    // which holds the screen in its busy stage. It is shared because the test still finishes it
    // after the screen and its callbacks are gone.
    auto held = std::make_shared<QPromise<QString>>();
    held->start();
    SmartAddScreen::Deps d = deps();
    d.recognizeText = [held](const QByteArray &) { return held->future(); };
    d.pickPhoto = [](SmartAddScreen::PhotoSource, int quality) {
        // The screen asks the picker for quality 90, and this is where that number is checked.
        EXPECT_EQ(quality, 90);
        return QtFuture::makeReadyFuture(std::optional<SmartAddScreen::PickedPhoto>(
            SmartAddScreen::PickedPhoto { q("C:\\Users\\shop\\Pictures\\list.jpg"), QByteArray("jpeg bytes") }));
    };
    auto *screen = new SmartAddScreen(std::move(d), std::nullopt, false);
    window.reset(screen);
    screen->resize(900, 760);
    screen->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(screen));
    QFuture<void> picking = screen->pickPhoto(SmartAddScreen::PhotoSource::gallery);
    QTRY_VERIFY(picking.isFinished());
    // Only the last part of the path is shown, and the backslashes of a Windows path must count as
    // separators on any platform the test runs on.
    EXPECT_EQ(screen->fileName(), q("list.jpg"));
    screen->startExtraction();
    QTRY_COMPARE(screen->stage(), SmartAddScreen::Stage::busy);
    EXPECT_EQ(screen->statusText(), q("Scanning photo with on-device smart OCR..."));
    EXPECT_TRUE(screen->findChild<QWidget *>(q("extractionProgressCard"))->isVisible());
    // The button gives way to the progress card while reading, so a second scan cannot be started
    // from it.
    EXPECT_FALSE(screen->findChild<QPushButton *>(q("scanExtractButton"))->isVisible());
    saveScreenshot(screen, q("smart_add_busy"));

    // The order matters here: the screen is destroyed first and the result arrives afterwards, as
    // when a user closes the window in the middle of a scan.
    window.reset();
    held->addResult(q("Parle G Biscuit 10 pcs\nTata Salt 5 kg"));
    held->finish();
    // There is no event to wait for when nothing should happen, so a fixed 200 ms gives a late
    // result time to show itself.
    QTest::qWait(200);
    EXPECT_TRUE(pushedTo.isEmpty());
    // A dropped result must not turn into a failure message either, so no such dialog may exist,
    // visible or hidden.
    for (QWidget *top : QApplication::topLevelWidgets())
        EXPECT_NE(top->objectName(), q("extractionFailedDialog"));
}

} // namespace
} // namespace tarvello::test
