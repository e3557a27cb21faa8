// Smart import in the item dialog on screen: the picks, the scan, the review and its
// actions, the keyboard path of a shopkeeper, and the screenshots.
#include "features/item_editor/presentation/add_item_dialog.h"

#include "item_dialog_test_support.h"

#include "core/platform/clock.h"
#include "core/platform/image_picker.h"
#include "core/platform/native_services.h"
#include "core/platform/platform_services.h"
#include "core/presentation/widgets/floating_message.h"
#include "features/item_editor/presentation/extracted_item_delegate.h"
#include "features/item_editor/presentation/photo_source_sheet.h"
#include "features/item_editor/presentation/smart_import_flow.h"
#include "support/screenshots.h"
#include "support/widget_checks.h"

#include <QtCore/QFile>
#include <QtCore/QPromise>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QToolButton>

using namespace tarvello;
using namespace tarvello::test;

namespace {

// Gives only the path, since the fake file selector hands a path to the dialog, which then reads
// the file through its own code.
QString smartFixturePath(const char *name)
{
    return testDataPath(QStringLiteral("features/item_editor/fixtures/") + QString::fromLatin1(name));
}

// A review line with fixed quantity 2, unit pcs and tax rate 18, so expected totals can be worked
// out by hand: a price of 59 gives 2 × 59 = 118. Without `code` the line counts as having no
// barcode.
SmartExtractedItem reviewLine(const QString &name, std::optional<QString> code = std::nullopt, double price = 0)
{
    SmartExtractedItemInput input;
    input.name = name;
    input.quantity = 2;
    input.unit = QStringLiteral("pcs");
    input.barcode = std::move(code);
    // A price of zero leaves the field unset instead of storing 0, which gives tests a line
    // without a price.
    if (price > 0)
        input.purchasePrice = price;
    input.taxRate = 18;
    return SmartExtractedItem(std::move(input));
}

// Runs the real dialog with a fake file selector, image picker, save backend and extraction
// services. The closures set up here read the members when they are called, so a test can change
// `codesLeft` or `photoAnswer` while the dialog is open. They hold `this`, so the dialog must not
// call them after the fixture is gone.
class SmartImportDialogTest : public AddItemDialogTest
{
protected:
    void SetUp() override
    {
        AddItemDialogTest::SetUp();
        platform::setFileSelector(files);
        platform::setImagePicker(images);
        backend = std::make_shared<ItemSaveBackend>();
        // A loaded but empty product list, not an absent one, so no line can match an existing
        // product.
        backend->loadedProducts = [] { return std::optional<QList<Product>>(QList<Product>()); };
        // Hands out at most `codesLeft` codes and may return fewer than asked, even none. The
        // number is appended to 2000, so the first code is 20001 and the tenth 200010. The set of
        // codes passed in is ignored.
        backend->generateCodes = [this](int count, const QSet<QString> &) {
            QStringList codes;
            for (int i = 0; i < count && i < codesLeft; ++i)
                codes.append(QStringLiteral("2000%1").arg(++issued));
            // Subtracted after the loop because the loop's condition reads `codesLeft`. Lowering
            // it inside would stop too soon: with 4 asked and 4 left, only 2 codes would come out.
            codesLeft -= static_cast<int>(codes.size());
            return QtFuture::makeReadyFuture(codes);
        };
        // No key by default, so spreadsheets and documents are read by the local readers unless a
        // test replaces this before opening the dialog.
        extraction.apiKey = [] { return QtFuture::makeReadyFuture(std::optional<QString>()); };
        // Recognition on the machine fails through the future and not by a direct throw. A photo
        // scan has to get past this failure to reach `extractPackageFromImage`.
        extraction.recognizeText = [](const QByteArray &) {
            return QtFuture::makeExceptionalFuture<QString>(
                std::make_exception_ptr(std::runtime_error("Local OCR is currently supported on Web platform.")));
        };
        extraction.extractFromText
            = [](const QString &) { return QtFuture::makeReadyFuture(QList<SmartExtractedItem>()); };
        // `photoAnswer` is copied at the moment of the call, so a test must fill it before it
        // clicks the scan button.
        extraction.extractPackageFromImage
            = [this](const QByteArray &, const QString &) { return QtFuture::makeReadyFuture(photoAnswer); };
    }

    // Opens the dialog in smart mode and returns it, or null if it isn't on screen, which is why
    // the tests assert on the result first. The services are copied into `deps` here, so a
    // function of `extraction` has to be replaced before this call; values its closures read
    // through `this` may still change later.
    AddItemDialog *openSmart(int width = 1280, bool dark = false)
    {
        // Settings start first because `deps` takes a plain pointer to them, and they must outlive
        // the dialog.
        startSettings(QStringLiteral("Retail & Grocery"));
        showHost(width, 1000, dark);
        AddItemDialog::Deps deps;
        deps.settings = settings.get();
        deps.backend = backend;
        deps.extraction = extraction;
        // Records the code instead of opening a preview, so a test can check what would have been
        // shown.
        deps.previewBarcode = [this](QWidget *, const QString &code, const QString &, std::optional<double>,
                                  const QString &) { previewed.append(code); };
        // Keeps only the latest print call, as each one overwrites the title and the labels.
        deps.printLabels = [this](QWidget *, const QString &title, const QList<BarcodeLabelData> &labels) {
            printedTitle = title;
            printed = labels;
        };
        AddItemDialog::show(host.get(), std::move(deps), AddItemMode::smart, std::nullopt, [this] { ++closed; });
        return shown<AddItemDialog>();
    }

    // Shows a review of `items` under `header` without a scan.
    void showReview(AddItemDialog *dialog, QList<SmartExtractedItem> items, std::optional<DocxInvoiceMetadata> header)
    {
        // The pick has to come before the extraction: picking a file empties the list, so the
        // other order would lose the lines just applied.
        dialog->state().applyPickedFile(
            SmartImportKind::excel, QStringLiteral("stock.csv"), QByteArray("x,y"), QStringLiteral("text/csv"));
        dialog->state().applyExtraction(std::move(items), std::move(header));
        // The state was changed directly and not through a click, so the view has to be told to
        // follow it.
        dialog->refreshSmartImport();
    }

    // Gives an empty string both when there is no message bar and when it is hidden, so the text
    // of a message that has gone away isn't taken for a current one.
    QString floatingText(AddItemDialog *dialog)
    {
        FloatingMessage *bar = FloatingMessage::of(dialog);
        return bar && bar->isShowing() ? bar->text() : QString();
    }

    // Null while the review isn't on screen. The tests look the list up again at each use instead
    // of keeping a pointer, because the view can change between steps.
    QListWidget *list(AddItemDialog *dialog)
    {
        return child<QListWidget>(dialog, QStringLiteral("extractedItemsList"));
    }

    std::shared_ptr<FakeFileSelector> files = std::make_shared<FakeFileSelector>();
    std::shared_ptr<FakeImagePicker> images = std::make_shared<FakeImagePicker>();
    SmartExtractionServices extraction;
    // What the AI is said to have read from a photo; empty until a test fills it.
    AISmartExtractionPackage photoAnswer;
    QStringList previewed;
    QString printedTitle;
    QList<BarcodeLabelData> printed;
    // The codes the fake numbering can still give. Zero stands for a numbering that has run out.
    int codesLeft = 1000;
    // The codes given so far. SetUp resets neither this nor `codesLeft`, so a test that calls
    // SetUp again goes on counting from where it was.
    int issued = 0;
};

} // namespace

// Walks the whole path by keys: choose the card, pick, scan, open the second line, rename it and
// return to the list. Each step relies on the dialog moving the focus by itself, so the waits on
// `focused()` are part of what is tested.
TEST_F(SmartImportDialogTest, KeyboardOnlyFromASpreadsheetToACorrectedLine)
{
    AddItemDialog *dialog = openSmart();
    ASSERT_NE(dialog, nullptr);
    // The answer of the file selector is set before the card is pressed, since the pick asks for
    // it straight away.
    files->setNextOpen(smartFixturePath("stock_list.csv"));
    // The cards take the keyboard in their order: Word, photo, spreadsheet.
    auto *excel = child<QWidget>(dialog, QStringLiteral("excelSourceCard"));
    ASSERT_NE(excel, nullptr);
    // Six presses are the limit, so a card that can't be reached by Tab ends in the failed
    // assertion below and not in an endless loop.
    for (int i = 0; i < 6 && focused() != excel; ++i)
        press(Qt::Key_Tab);
    ASSERT_EQ(focused(), excel);
    press(Qt::Key_Return);
    // The file arrives after the key press has returned, so the state is checked only once the
    // label is filled.
    QTRY_COMPARE(labelText(dialog, QStringLiteral("selectedFileNameLabel")).isEmpty(), false);
    EXPECT_EQ(dialog->state().selectedFileName, QStringLiteral("stock_list.csv"));
    // Nothing but Return is pressed next, so the scan starts only if the focus has reached this
    // button.
    QTRY_COMPARE(focused()->objectName(), QStringLiteral("scanButton"));
    press(Qt::Key_Return);
    QTRY_VERIFY(list(dialog) != nullptr && list(dialog)->isVisible());
    EXPECT_EQ(list(dialog)->count(), 3);
    EXPECT_EQ(labelText(dialog, QStringLiteral("readyCountLabel")), QStringLiteral("3 items ready to import"));
    // Every line has a code: the sheet's own or a new one from one generation.
    EXPECT_EQ(child<QWidget>(dialog, QStringLiteral("missingCodesStrip")), nullptr);
    EXPECT_EQ(dialog->state().extractedItems[0].barcode, QStringLiteral("8901719101038"));
    // The second line had no code of its own. `issued` went from 0 to 1, which makes it 20001 and
    // shows that the first line, with its own code, used up no number.
    EXPECT_EQ(dialog->state().extractedItems[1].barcode, QStringLiteral("20001"));
    EXPECT_TRUE(dialog->state().extractedItems[2].isTaxInclusive);

    // The cast gives both sides the same pointer type, which the comparison macro needs.
    QTRY_COMPARE(focused(), static_cast<QWidget *>(list(dialog)));
    // One press leads to row 1, so the list must have started with row 0 as the current one.
    press(Qt::Key_Down);
    EXPECT_EQ(list(dialog)->currentRow(), 1);
    press(Qt::Key_Return);
    QTRY_COMPARE(labelText(dialog, QStringLiteral("titleLabel")), QStringLiteral("Edit Extracted Item"));
    // Row 1 is shown as #2, because the texts count from one.
    EXPECT_EQ(labelText(dialog, QStringLiteral("subtitleLabel")),
        QStringLiteral("Modify details in manual format (#2 of 3)"));
    EXPECT_EQ(
        labelText(dialog, QStringLiteral("extractedEditTitleLabel")), QStringLiteral("Editing Imported Item #2 of 3"));
    auto *name = child<QLineEdit>(dialog, QStringLiteral("nameLineEdit"));
    ASSERT_NE(name, nullptr);
    QTRY_COMPARE(focused(), static_cast<QWidget *>(name));
    // Selecting everything first makes the typed text replace the old name instead of adding to
    // it.
    name->selectAll();
    type(QStringLiteral("Tata Salt Lite 1kg"));
    // Down through the form's chain; Down in the description writes the line back.
    for (int i = 0; i < 30 && dialog->state().editingExtractedIndex; ++i)
        press(Qt::Key_Down);
    QTRY_VERIFY(list(dialog) != nullptr && list(dialog)->isVisible());
    EXPECT_EQ(dialog->state().extractedItems[1].name, QStringLiteral("Tata Salt Lite 1kg"));
    // The code given at the scan survives the edit: renaming a line must not draw a new number.
    EXPECT_EQ(dialog->state().extractedItems[1].barcode, QStringLiteral("20001"));
    EXPECT_EQ(floatingText(dialog), QStringLiteral("Updated \"Tata Salt Lite 1kg\" in import review list!"));
    EXPECT_TRUE(list(dialog)->item(1)->text().startsWith(QStringLiteral("Tata Salt Lite 1kg")));
}

TEST_F(SmartImportDialogTest, PicksReplaceTheBillOrChangeNothing)
{
    AddItemDialog *dialog = openSmart();
    ASSERT_NE(dialog, nullptr);
    DocxInvoiceMetadata header;
    header.supplierName = QStringLiteral("Old Supplier");
    showReview(dialog, { reviewLine(QStringLiteral("Soap"), QStringLiteral("A1")) }, header);
    ASSERT_NE(list(dialog), nullptr);

    // A cancelled pick changes nothing.
    child<QPushButton>(dialog, QStringLiteral("rescanButton"))->click();
    // The rescan click left the review, so the same line and supplier are put back. Without them
    // the cancelled pick would have nothing to lose and the checks would prove nothing.
    dialog->state().applyExtraction({ reviewLine(QStringLiteral("Soap"), QStringLiteral("A1")) }, header);
    dialog->refreshSmartImport();
    // An empty optional stands for a file dialog closed without a choice.
    files->setNextOpen(std::nullopt);
    smart_import_flow::pickExcel(*dialog);
    EXPECT_EQ(dialog->state().extractedItems.size(), 1);
    EXPECT_TRUE(dialog->state().showExtractedReview);

    // A pick empties the list, hides the review and forgets the old supplier.
    dialog->state().rescan();
    dialog->refreshSmartImport();
    files->setNextOpen(smartFixturePath("bill_table.docx"));
    QTest::mouseClick(child<QWidget>(dialog, QStringLiteral("wordSourceCard")), Qt::LeftButton);
    // Once the new name is in the state the pick has been applied, so the checks that follow need
    // no waits of their own.
    QTRY_COMPARE(dialog->state().selectedFileName, std::optional<QString>(QStringLiteral("bill_table.docx")));
    EXPECT_TRUE(dialog->state().extractedItems.isEmpty());
    EXPECT_FALSE(dialog->state().extractedMetadata.has_value());
    EXPECT_FALSE(dialog->state().selectedMimeType.has_value());
    // Only the end of the label is compared, so the fixture's exact size doesn't matter.
    EXPECT_TRUE(
        labelText(dialog, QStringLiteral("selectedFileSizeLabel")).endsWith(QStringLiteral(" KB · Ready to scan")));

    // A file over 20 MB is refused at the pick with the limit named.
    const QString huge = tempPath(QStringLiteral("huge.csv"));
    // One byte over the limit: 20 × 1024 × 1024 is 20,971,520, and the file has 20,971,521 bytes.
    // This pins the edge itself and not just some large file.
    writeFile(huge, QByteArray(20 * 1024 * 1024 + 1, 'a'));
    files->setNextOpen(huge);
    QTest::mouseClick(child<QWidget>(dialog, QStringLiteral("excelSourceCard")), Qt::LeftButton);
    QTRY_COMPARE(floatingText(dialog),
        QStringLiteral(
            "Failed to pick Excel file: This file is larger than 20 MB. Please choose a file of at most 20 MB."));
    // A refused file leaves the earlier pick in place, so the user can still scan that one.
    EXPECT_EQ(dialog->state().selectedFileName, std::optional<QString>(QStringLiteral("bill_table.docx")));
}

// Photos without a name are named after their source and the clock's milliseconds. The manual
// clock stands still, which makes those names exact values to compare with.
TEST_F(SmartImportDialogTest, CameraAndGalleryPhotosOnANarrowDialog)
{
    auto clock = std::make_shared<ManualClock>(QDateTime::fromMSecsSinceEpoch(1765000000123));
    // Set before the dialog opens, so every name made in this test uses the fixed time.
    platform::setClock(clock);
    AddItemDialog *dialog = openSmart(700);
    ASSERT_NE(dialog, nullptr);
    images->setNextError(ImageSource::camera, QStringLiteral("No camera is available on this computer."));
    QTest::mouseClick(child<QWidget>(dialog, QStringLiteral("cameraSourceCard")), Qt::LeftButton);
    QTRY_COMPARE(floatingText(dialog), QStringLiteral("Camera error: No camera is available on this computer."));

    // The picked image has an empty name, so the dialog has to make up both a name and a type.
    images->setNextImage(ImageSource::gallery, PickedImage { QString(), pngBytes(20, 20) });
    QTest::mouseClick(child<QWidget>(dialog, QStringLiteral("gallerySourceCard")), Qt::LeftButton);
    QTRY_COMPARE(dialog->state().selectedFileName, std::optional<QString>(QStringLiteral("gallery_1765000000123.jpg")));
    EXPECT_EQ(dialog->state().selectedMimeType, std::optional<QString>(QStringLiteral("image/jpeg")));
    // The failed camera attempt counts as a request too, so the gallery's is the second, at index
    // 1. The assertion protects that access.
    ASSERT_EQ(images->requests().size(), 2);
    EXPECT_EQ(images->requests().at(1).request, (ImagePickRequest { 1920, 1920, 85 }));

    // A camera photo without a name, through the photo source sheet.
    images->setNextImage(ImageSource::camera, PickedImage { QString(), pngBytes(20, 20) });
    QTest::mouseClick(child<QWidget>(dialog, QStringLiteral("filesSourceCard")), Qt::LeftButton); // cancelled pick
    // Opens the sheet directly from the flow. It is a window of its own, so it has to be found
    // before a key is sent to it.
    smart_import_flow::showPhotoSourceSheet(*dialog);
    PhotoSourceSheet *sheet = shown<PhotoSourceSheet>();
    ASSERT_NE(sheet, nullptr);
    press(Qt::Key_Return); // "Open Camera" holds the focus
    // The gallery's name is still in the state at this point and has the same time in it, so the
    // wait ends only when the prefix changes to camera.
    QTRY_COMPARE(dialog->state().selectedFileName, std::optional<QString>(QStringLiteral("camera_1765000000123.jpg")));

    // The scan of a photo: the header comes with the lines.
    photoAnswer.items = { reviewLine(QStringLiteral("Dolo 650"), std::nullopt, 30) };
    // The optional needs a value before its fields can be written through the arrow.
    photoAnswer.metadata = DocxInvoiceMetadata {};
    photoAnswer.metadata->supplierGstin = QStringLiteral("27ABCDE1234F1Z5");
    child<QPushButton>(dialog, QStringLiteral("scanButton"))->click();
    QTRY_VERIFY(list(dialog) != nullptr);
    // The answer has a GSTIN but no supplier name. The header is still shown, with this general
    // label in place of the name.
    EXPECT_EQ(labelText(dialog, QStringLiteral("supplierNameLabel")), QStringLiteral("Wholesaler / Supplier"));
}

TEST_F(SmartImportDialogTest, ScanWithoutAFileAndFailuresKeepTheFile)
{
    AddItemDialog *dialog = openSmart();
    ASSERT_NE(dialog, nullptr);
    // Nothing is picked, so the flow stops with a hint before any extraction begins, and
    // `isExtracting` must stay false.
    smart_import_flow::startExtraction(*dialog);
    EXPECT_EQ(floatingText(dialog), QStringLiteral("Please select a document, photo, or spreadsheet first."));
    EXPECT_FALSE(dialog->state().isExtracting);

    files->setNextOpen(smartFixturePath("legacy_bill.doc"));
    QTest::mouseClick(child<QWidget>(dialog, QStringLiteral("wordSourceCard")), Qt::LeftButton);
    QTRY_VERIFY(child<QPushButton>(dialog, QStringLiteral("scanButton")) != nullptr);
    child<QPushButton>(dialog, QStringLiteral("scanButton"))->click();
    // With no key, no local lines and an empty text answer, each way of reading the old .doc has
    // come to nothing.
    QTRY_COMPARE(floatingText(dialog), QStringLiteral("No products found in the file."));
    // The button has to come back after the failure, so that the user can scan the same file again
    // without picking it anew.
    QTRY_VERIFY(child<QPushButton>(dialog, QStringLiteral("scanButton")) != nullptr);
    EXPECT_FALSE(dialog->state().isExtracting);
    EXPECT_EQ(dialog->state().selectedFileName, std::optional<QString>(QStringLiteral("legacy_bill.doc")));
}

// One review is taken through its states in order, each step building on the last: no codes, one
// code, one line removed, no lines. The steps can't be moved around, because the expected counts
// and the code 20001 depend on what went before.
TEST_F(SmartImportDialogTest, ReviewHeaderFiguresAndActions)
{
    AddItemDialog *dialog = openSmart();
    ASSERT_NE(dialog, nullptr);
    // Two lines without codes, one with; no header but priced lines: the totals bar.
    codesLeft = 0;
    QList<SmartExtractedItem> items { reviewLine(QStringLiteral("Soap"), std::nullopt, 59),
        reviewLine(QStringLiteral("Oil"), std::nullopt, 0) };
    // The price of 59 already contains the 18 percent tax, so the total is 2 × 59 = 118.00. The
    // second line has no price and adds nothing.
    items[0].isTaxInclusive = true;
    showReview(dialog, items, std::nullopt);
    EXPECT_NE(child<QWidget>(dialog, QStringLiteral("totalsBar")), nullptr);
    EXPECT_EQ(labelText(dialog, QStringLiteral("totalFigureLabel")), QStringLiteral("Total: ₹ 118.00"));
    EXPECT_EQ(labelText(dialog, QStringLiteral("missingCodesLabel")), QStringLiteral("⚠  2 item(s) have no barcode."));
    EXPECT_TRUE(list(dialog)->item(0)->text().endsWith(QStringLiteral("No barcode")));

    // With no code on either line the click ends in a message.
    child<QPushButton>(dialog, QStringLiteral("printLabelsButton"))->click();
    EXPECT_EQ(floatingText(dialog), QStringLiteral("No barcodes available to print. Generate barcodes first."));
    // The numbering has one code left: one line gets it, the other stays without.
    codesLeft = 1;
    child<QPushButton>(dialog, QStringLiteral("autoGenerateButton"))->click();
    // The code comes through a future, so the label is waited for before printing; printing sooner
    // could still find no codes.
    QTRY_COMPARE(
        labelText(dialog, QStringLiteral("missingCodesLabel")), QStringLiteral("⚠  1 item(s) have no barcode."));
    child<QPushButton>(dialog, QStringLiteral("printLabelsButton"))->click();
    EXPECT_EQ(printedTitle, QStringLiteral("Extracted Barcode Labels"));
    // Only the line that got the code is printed, and the one without is left out. The assertion
    // also protects the access to the first label.
    ASSERT_EQ(printed.size(), 1);
    EXPECT_EQ(printed[0].code, QStringLiteral("20001"));

    // Space shows the current line's code.
    list(dialog)->setFocus();
    // The single code went to the first line, so that row has to be current for Space to have
    // something to show.
    list(dialog)->setCurrentRow(0);
    press(Qt::Key_Space);
    // Comparing the whole list also proves that the preview was asked for once and not twice.
    EXPECT_EQ(previewed, QStringList { QStringLiteral("20001") });

    // Removing every line goes back to the upload view with the file.
    press(Qt::Key_Delete);
    QTRY_COMPARE(list(dialog)->count(), 1);
    // Keys go to the widget with the focus, so the list is looked up and focused again before the
    // second Delete.
    list(dialog)->setFocus();
    press(Qt::Key_Delete);
    QTRY_VERIFY(child<QPushButton>(dialog, QStringLiteral("scanButton")) != nullptr);
    // Emptying the list removes the lines but not the picked file, so it can be scanned again.
    EXPECT_EQ(labelText(dialog, QStringLiteral("selectedFileNameLabel")), QStringLiteral("stock.csv"));
}

// Saves ten pictures: the upload view in two widths and two themes, then per theme the busy view
// and the review with a supplier and with totals. Each picture is preceded by a text check, so a
// blank or wrong view fails the test instead of just being saved.
TEST_F(SmartImportDialogTest, Screenshots)
{
    DocxInvoiceMetadata header;
    header.supplierName = QStringLiteral("Navrang Pharma Distributors");
    header.supplierGstin = QStringLiteral("27ABCDE1234F1Z5");
    header.billNumber = QStringLiteral("B004512");
    header.billDate = QDateTime(QDate(2026, 12, 14), QTime(0, 0));
    // The middle line has no barcode, so the pictures show lines with and without one side by
    // side.
    QList<SmartExtractedItem> lines { reviewLine(
                                          QStringLiteral("Dolo 650 Tablet"), QStringLiteral("8901234567890"), 28),
        reviewLine(QStringLiteral("Benadryl Cough Syrup 100ml"), std::nullopt, 92),
        reviewLine(QStringLiteral("Volini Gel 30g"), QStringLiteral("VOL-30"), 110) };
    for (const bool dark : { false, true }) {
        const QString suffix = dark ? QStringLiteral("_dark") : QStringLiteral("_light");
        for (const int width : { 1280, 700 }) {
            // The framework has already run SetUp, so each round first takes that down and then
            // builds a fresh one. The last SetUp is left for the framework's own TearDown, which
            // keeps the pairs matched.
            TearDown();
            SetUp();
            // Created before the dialog and kept to the end of the round, so the dialog is built
            // and drawn in one theme.
            ScopedAppTheme theme(dark);
            AddItemDialog *dialog = openSmart(width, dark);
            ASSERT_NE(dialog, nullptr);
            dialog->state().applyPickedFile(SmartImportKind::excel, QStringLiteral("supplier_stock.xlsx"),
                QByteArray(5400, 'x'), QStringLiteral("text/csv"));
            dialog->refreshSmartImport();
            // Layout changes wait in the event queue. Delivering them now gives the widgets their
            // final places before the picture is taken.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            EXPECT_TRUE(showsTexts(dialog->content(), { QStringLiteral("supplier_stock.xlsx") }));
            // The dividing width is 720, so 1280 is saved as wide and 700 as narrow.
            saveScreenshotAsShown(dialog->content(),
                QStringLiteral("item_smart_upload_")
                    + (width >= 720 ? QStringLiteral("wide") : QStringLiteral("narrow")) + suffix);
            dialog->done(0);
            // A short turn of the event loop lets the closing finish before the next round takes
            // the fixture down.
            QTest::qWait(10);
        }
        TearDown();
        SetUp();
        ScopedAppTheme theme(dark);
        // Holds the scan at its first question, the key, so the busy view stays up for as long as
        // the picture needs. It is started but not finished, and the closure refers to it, so it
        // must live until the scan has been let go.
        QPromise<std::optional<QString>> stalled;
        stalled.start();
        // Replaced before `openSmart`, which copies the services into the dialog; a later change
        // wouldn't reach it.
        extraction.apiKey = [&stalled] { return stalled.future(); };
        AddItemDialog *dialog = openSmart(1280, dark);
        ASSERT_NE(dialog, nullptr);
        dialog->state().applyPickedFile(SmartImportKind::excel, QStringLiteral("supplier_stock.xlsx"),
            QByteArray(5400, 'x'), QStringLiteral("text/csv"));
        dialog->refreshSmartImport();
        child<QPushButton>(dialog, QStringLiteral("scanButton"))->click();
        // The busy view must be up before the picture. It can't be missed, since the scan won't
        // end until the promise does.
        QTRY_VERIFY(child<QWidget>(dialog, QStringLiteral("smartBusyView")) != nullptr);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        EXPECT_TRUE(showsTexts(dialog->content(), { QStringLiteral("Extracting items and barcodes") }));
        saveScreenshotAsShown(dialog->content(), QStringLiteral("item_smart_busy") + suffix);
        // The scan stays stalled; the review is shown as a finished one would show it.
        dialog->state().isExtracting = false;
        showReview(dialog, lines, header);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        EXPECT_TRUE(showsTexts(
            dialog->content(), { QStringLiteral("Navrang Pharma Distributors"), QStringLiteral("Save Stock (3") }));
        saveScreenshotAsShown(dialog->content(), QStringLiteral("item_smart_review_supplier") + suffix);
        // The same lines without a supplier header, which brings up the totals bar instead.
        showReview(dialog, lines, std::nullopt);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        EXPECT_TRUE(showsTexts(dialog->content(), { QStringLiteral("Save Stock (3 Items)") }));
        saveScreenshotAsShown(dialog->content(), QStringLiteral("item_smart_review_totals") + suffix);
        // One line is counted in the singular.
        showReview(dialog, { lines.first() }, std::nullopt);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        EXPECT_TRUE(showsTexts(dialog->content(), { QStringLiteral("Save Stock (1 Item)") }));
        // The held question is answered with no key while the dialog is still there. Otherwise the
        // promise would be destroyed unfinished at the end of the round, and Qt would cancel its
        // future.
        stalled.addResult(std::nullopt);
        stalled.finish();
        dialog->done(0);
        QTest::qWait(10);
    }
}
