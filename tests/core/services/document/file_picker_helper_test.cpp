// The document pickers: offered extensions, media types, cancelling, empty files, the size
// limit; and the desktop's missing text recognition.
#include "core/services/document/file_picker_helper_stub.h"
#include "core/services/document/image_ocr_helper_stub.h"

#include "core/platform/file_system.h"
#include "core/platform/native_services.h"
#include "core/platform/platform_services.h"
#include "support/test_support.h"

#include <QtCore/QFile>
#include <QtTest/QTest>

using namespace tarvello;
using namespace tarvello::test;

namespace {

// Answers the next open dialog with a path and remembers what the dialog offered.
class RecordingFileSelector final : public FileSelector
{
public:
    // Titles pile up over calls while the filters are overwritten, so `offered` describes the
    // latest dialog and `titles` the whole run of them.
    std::optional<QString> openFile(const QString &title, const QStringList &filters) override
    {
        titles.append(title);
        offered = filters;
        // The path is handed out once and the slot is emptied in the same step, so a second dialog
        // without a new path behaves as cancelled.
        return std::exchange(next, std::nullopt);
    }
    // The remaining dialogs answer as if the user had cancelled and record nothing.
    std::optional<QStringList> openFiles(const QString &, const QStringList &) override { return std::nullopt; }
    std::optional<QString> saveFile(const QString &, const QString &, const QStringList &) override
    {
        return std::nullopt;
    }
    std::optional<QString> selectFolder(const QString &) override { return std::nullopt; }

    // Path for the next open dialog; nullopt stands for a user who cancels.
    std::optional<QString> next;
    QStringList titles;
    QStringList offered;
};

using Picker = QFuture<std::optional<PickedDocResult>> (*)();

// Waits up to ten seconds while the event loop keeps running, so work that finishes through queued
// events can complete. `result()` rethrows an exception stored in the future, so use this for
// picks that are expected to succeed or be cancelled.
template<typename T> T resultOf(QFuture<T> future)
{
    EXPECT_TRUE(QTest::qWaitFor([&] { return future.isFinished(); }, 10000));
    return future.result();
}

class FilePickerTest : public PlatformTest
{
protected:
    // A new selector is installed for each test, after the base set-up, so paths and recorded
    // titles do not carry over from one test to the next.
    void SetUp() override
    {
        PlatformTest::SetUp();
        selector = std::make_shared<RecordingFileSelector>();
        platform::setFileSelector(selector);
    }
    // Creates a real file below the test's temporary folder and returns its full path. The name
    // may contain folders, as in "bills/april/Bill 12.pdf".
    QString file(const QString &name, const QByteArray &bytes = QByteArray("content"))
    {
        const QString path = tempPath(name);
        writeFile(path, bytes);
        return path;
    }
    // The path has to be in place before the picker starts, because the picker's dialog takes it
    // from the selector.
    std::optional<PickedDocResult> pick(Picker picker, const QString &path)
    {
        selector->next = path;
        return resultOf(picker());
    }
    // Dereferences the optional directly, so it suits names whose pick yields a document.
    QString mimeOf(Picker picker, const QString &name) { return pick(picker, file(name))->mimeType; }

    // Shared with the platform layer, which lets a test set the next answer and read what was
    // offered after the pickers have run.
    std::shared_ptr<RecordingFileSelector> selector;
};

// No path is set here, so each dialog is cancelled; the filters are recorded before that answer
// and can still be checked.
TEST_F(FilePickerTest, EachPickerOffersItsExtensionsUnderTheDefaultTitle)
{
    struct Case
    {
        Picker picker;
        const char *patterns;
    };
    // Each pattern list is compared with the end of the filter, so the label in front of it may
    // change without breaking the test.
    const Case cases[] = {
        { &pickDocxFile, "(*.docx *.doc)" },
        { &pickPhotoOrInvoiceFile, "(*.png *.jpg *.jpeg *.webp *.pdf)" },
        { &pickExcelFile, "(*.xlsx *.xls *.csv)" },
        { &pickAnyDocumentOrImage, "(*.pdf *.docx *.doc *.xlsx *.xls *.csv *.png *.jpg *.jpeg *.webp)" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.patterns);
        resultOf(c.picker());
        // Stops the test here if the list is empty, as `first()` needs at least one entry.
        ASSERT_EQ(selector->offered.size(), 1);
        EXPECT_TRUE(selector->offered.first().endsWith(q(c.patterns))) << selector->offered.first().toStdString();
        EXPECT_EQ(selector->titles.last(), QString());
    }
}

// The type depends on the picker as well as the extension: "stock.xls" is the old Excel type from
// the Excel picker but the xlsx type from the general one. Unknown extensions also fall back by
// picker: "bill.heic" becomes image/jpeg, "stock.ods" becomes xlsx, and "notes.txt" becomes
// application/octet-stream.
TEST_F(FilePickerTest, MediaTypesByPickerAndExtension)
{
    const QString docx = q("application/vnd.openxmlformats-officedocument.wordprocessingml.document");
    const QString xlsx = q("application/vnd.openxmlformats-officedocument.spreadsheetml.sheet");
    struct Case
    {
        Picker picker;
        const char *name;
        QString mime;
    };
    const Case cases[] = {
        { &pickPhotoOrInvoiceFile, "BILL.PNG", q("image/png") },
        { &pickPhotoOrInvoiceFile, "bill.webp", q("image/webp") },
        { &pickPhotoOrInvoiceFile, "Bill.Pdf", q("application/pdf") },
        { &pickPhotoOrInvoiceFile, "bill.jpeg", q("image/jpeg") },
        { &pickPhotoOrInvoiceFile, "bill.heic", q("image/jpeg") },
        { &pickDocxFile, "order.doc", docx },
        { &pickDocxFile, "order.DOCX", docx },
        { &pickAnyDocumentOrImage, "order.doc", docx },
        { &pickExcelFile, "stock.xls", q("application/vnd.ms-excel") },
        { &pickExcelFile, "stock.CSV", q("text/csv") },
        { &pickExcelFile, "stock.ods", xlsx },
        { &pickAnyDocumentOrImage, "stock.xls", xlsx },
        { &pickAnyDocumentOrImage, "stock.csv", q("text/csv") },
        { &pickAnyDocumentOrImage, "scan.JPG", q("image/jpeg") },
        { &pickAnyDocumentOrImage, "scan.webp", q("image/webp") },
        { &pickAnyDocumentOrImage, "bill.PDF", q("application/pdf") },
        { &pickAnyDocumentOrImage, "notes.txt", q("application/octet-stream") },
        { &pickAnyDocumentOrImage, "README", q("application/octet-stream") },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // All these files hold the same default bytes, so the type can come from the name alone.
        EXPECT_EQ(mimeOf(c.picker, q(c.name)), c.mime);
    }
    // The text after the last dot counts, in lower case. A name without a dot comes back whole, so
    // "README" gives "readme", which matches no known type.
    EXPECT_EQ(pickedExtension(q("archive.tar.GZ")), q("gz"));
    EXPECT_EQ(pickedExtension(q("README")), q("readme"));
}

TEST_F(FilePickerTest, TheResultHoldsTheNameWithoutFoldersAndTheWholeContent)
{
    // The length is given because QByteArray would otherwise stop at the embedded zero byte; 24
    // also takes in the literal's closing zero.
    const QByteArray bytes("%PDF-1.7\n\x00\x01 binary bill", 24);
    const auto picked = pick(&pickPhotoOrInvoiceFile, file(q("bills/april/Bill 12.pdf"), bytes));
    ASSERT_TRUE(picked);
    EXPECT_EQ(picked->name, q("Bill 12.pdf"));
    EXPECT_EQ(picked->bytes, bytes);
}

// The two outcomes must stay distinct: cancelling gives an empty optional, while an empty file
// gives a result with a name, a type and no bytes.
TEST_F(FilePickerTest, CancellingGivesNothingAndAnEmptyFileGivesEmptyContent)
{
    EXPECT_EQ(resultOf(pickAnyDocumentOrImage()), std::nullopt);
    const auto empty = pick(&pickExcelFile, file(q("empty.csv"), QByteArray()));
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->bytes.isEmpty());
    EXPECT_EQ(empty->mimeType, q("text/csv"));
}

TEST_F(FilePickerTest, AFileOverTwentyMegabytesIsRefusedBeforeItIsRead)
{
    const QString atLimit = tempPath(q("at-limit.pdf"));
    const QString overLimit = tempPath(q("over-limit.pdf"));
    // Resizing sets the file length without writing the content, so two files of about the limit's
    // size are made quickly. The pair straddles the limit by one byte, which pins it as inclusive.
    for (const auto &[path, size] :
        { std::pair { atLimit, kMaxPickedDocumentBytes }, std::pair { overLimit, kMaxPickedDocumentBytes + 1 } }) {
        QFile sparse(path);
        ASSERT_TRUE(sparse.open(QIODevice::WriteOnly));
        ASSERT_TRUE(sparse.resize(size));
    }
    const auto accepted = pick(&pickPhotoOrInvoiceFile, atLimit);
    ASSERT_TRUE(accepted);
    EXPECT_EQ(accepted->bytes.size(), kMaxPickedDocumentBytes);

    selector->next = overLimit;
    // Waits by hand instead of through `resultOf`, so that the one call expected to throw sits
    // alone in the try block.
    QFuture<std::optional<PickedDocResult>> refused = pickPhotoOrInvoiceFile();
    ASSERT_TRUE(QTest::qWaitFor([&] { return refused.isFinished(); }, 10000));
    // A try block gives access to the message, which must name the limit to the user. Any other
    // exception type escapes and fails the test.
    try {
        refused.result();
        ADD_FAILURE() << "no refusal";
    } catch (const PickedDocumentError &error) {
        EXPECT_TRUE(QString::fromUtf8(error.what()).contains(q("20 MB"))) << error.what();
    }
}

TEST_F(FilePickerTest, AFileThatCannotBeReadReachesTheCaller)
{
    // The path is made up but no file is created there. The picker still returns a future, and the
    // failure surfaces when its result is read.
    selector->next = tempPath(q("gone.docx"));
    QFuture<std::optional<PickedDocResult>> missing = pickDocxFile();
    ASSERT_TRUE(QTest::qWaitFor([&] { return missing.isFinished(); }, 10000));
    EXPECT_THROW(missing.result(), FileSystemError);
}

TEST(ImageOcrHelperTest, TheDesktopHasNoTextRecognition)
{
    QFuture<QString> recognised = recognizeImageText(QByteArray("\x89PNG"));
    // The future must be finished on return, so callers on the desktop get the error without
    // waiting for an event loop.
    ASSERT_TRUE(recognised.isFinished());
    try {
        recognised.result();
        ADD_FAILURE() << "recognised text on the desktop";
    } catch (const UnsupportedOperationError &error) {
        // `message()` is the bare text, while `what()` puts "Unsupported operation: " in front of
        // it.
        EXPECT_EQ(error.message(), q("Local OCR is currently supported on Web platform."));
        EXPECT_STREQ(error.what(), "Unsupported operation: Local OCR is currently supported on Web platform.");
    }
}

} // namespace
