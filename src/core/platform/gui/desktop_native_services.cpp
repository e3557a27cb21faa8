// Desktop implementations of the native services.
#include "core/platform/gui/desktop_native_services.h"

#include "core/platform/data_folders.h"
#include "core/platform/gui/desktop_image_picker.h"
#include "core/platform/gui/pdf_delivery.h"
#include "core/platform/gui/printable_pdf.h"
#include "core/platform/image_picker.h"
#include "core/platform/platform_services.h"
#include "core/platform/scan_feedback.h"
#include "core/platform/secure_store.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QLoggingCategory>
#include <QtCore/QStandardPaths>
#include <QtGui/QClipboard>
#include <QtGui/QDesktopServices>
#include <QtGui/QGuiApplication>
#include <QtGui/QPageLayout>
#include <QtPdf/QPdfDocument>
#include <QtPrintSupport/QPrintDialog>
#include <QtPrintSupport/QPrintPreviewDialog>
#include <QtPrintSupport/QPrinter>
#include <QtWidgets/QApplication>
#include <QtWidgets/QFileDialog>

#include <memory>
#include <optional>

namespace tarvello {

namespace {

// Connects the application's service interfaces to Qt's desktop dialogs, clipboard and URL
// handling. registerDesktopNativeServices hands an instance of each service to the platform
// setters, and the rest of the code works through those interfaces. Printing loads the bytes into
// a PrintablePdf, lets a print or preview dialog set up a QPrinter, then passes both to
// pdf_delivery, which picks the route to the paper. The dialogs block their caller until the user
// has finished with them.
Q_LOGGING_CATEGORY(lcNative, "tarvello.platform.native")

QWidget *dialogParent()
{
    // Null while no window of the application is active; a dialog then opens as a top-level window
    // of its own.
    return QApplication::activeWindow();
}

QString filterText(const QStringList &filters)
{
    // Qt's file dialogs split filters at a double semicolon: "Pictures (*.png)" and "Text (*.txt)"
    // become "Pictures (*.png);;Text (*.txt)".
    return filters.join(QStringLiteral(";;"));
}

// The suggested paper of `format`; a roll is as long as the document's first page.
QPageLayout pageLayoutFor(const PrintPageFormat &format, QPdfDocument &document)
{
    // One margin for all four sides, in points, which is why each layout below names
    // QPageLayout::Point as its unit.
    const QMarginsF margins(format.margin, format.margin, format.margin, format.margin);
    switch (format.paper) {
    case PrintPageFormat::Paper::a5Landscape:
        return QPageLayout(QPageSize(QPageSize::A5), QPageLayout::Landscape, margins, QPageLayout::Point);
    case PrintPageFormat::Paper::roll80mm:
    case PrintPageFormat::Paper::roll58mm: {
        // A height above 0 wins; otherwise the first page sets the length and later pages are not
        // measured. With height 0 and a first page 400 points high, the roll is 400 points, about
        // 141 mm, long.
        const double length = format.height > 0 ? format.height : document.pagePointSize(0).height();
        // ExactMatch matters: Qt's default fuzzy match would turn a roll that lies within a few
        // points of a standard size into that standard size.
        const QPageSize roll(QSizeF(format.width, length), QPageSize::Point,
            format.paper == PrintPageFormat::Paper::roll58mm ? QStringLiteral("58 mm roll")
                                                             : QStringLiteral("80 mm roll"),
            QPageSize::ExactMatch);
        return QPageLayout(roll, QPageLayout::Portrait, margins, QPageLayout::Point);
    }
    // A4 leaves the switch for the return below, which also catches a value outside the
    // enumerators.
    case PrintPageFormat::Paper::a4Portrait:
        break;
    }
    return QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, margins, QPageLayout::Point);
}

// Runs the preview dialog over `pdf`; what printing from it gave, if it printed.
struct PreviewOutcome
{
    bool accepted = false;
    // Empty until a pass goes to the real printer; afterwards true only if every such pass was
    // delivered.
    std::optional<bool> delivered;
};

// The painting lambda refers to `pdf`, `title` and the local outcome, so all three must outlive
// the dialog. Because exec() blocks here until the dialog closes, they do.
PreviewOutcome runPreview(PrintablePdf &pdf, QPrinter &printer, const QString &title)
{
    QPrintPreviewDialog dialog(&printer, dialogParent());
    dialog.setWindowTitle(title);
    PreviewOutcome outcome;
    // The signal comes for showing pages and again for printing, so each pass is sorted by its
    // paint engine. deliver() stands left of the && so that it still runs after an earlier
    // failure, while that failure sticks: false followed by true stays false.
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog, [&](QPrinter *target) {
        if (pdf_delivery::isPreviewPass(*target))
            pdf_delivery::paintPreview(pdf, *target);
        else
            outcome.delivered = pdf_delivery::deliver(pdf, *target, title) && outcome.delivered.value_or(true);
    });
    outcome.accepted = dialog.exec() == QDialog::Accepted;
    return outcome;
}

} // namespace

QString DesktopFileSelector::startFolder()
{
    // writableLocation() may name a folder that does not exist, hence the check on disk before it
    // is used.
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!documents.isEmpty() && QFileInfo(documents).isDir())
        return documents;
    return QDir::homePath();
}

std::optional<QString> DesktopFileSelector::openFile(const QString &title, const QStringList &filters)
{
    const QString path = QFileDialog::getOpenFileName(dialogParent(), title, startFolder(), filterText(filters));
    // Qt reports a cancelled dialog as an empty path. The explicit optional gives both branches of
    // the conditional a common type.
    return path.isEmpty() ? std::nullopt : std::optional<QString>(path);
}

std::optional<QStringList> DesktopFileSelector::openFiles(const QString &title, const QStringList &filters)
{
    const QStringList paths = QFileDialog::getOpenFileNames(dialogParent(), title, startFolder(), filterText(filters));
    // Cancelling gives an empty list, so a caller that receives a list has at least one path in
    // it.
    return paths.isEmpty() ? std::nullopt : std::optional<QStringList>(paths);
}

std::optional<QString> DesktopFileSelector::saveFile(
    const QString &title, const QString &suggestedName, const QStringList &filters)
{
    // Folder and name are joined so the dialog opens in the start folder with the name already
    // filled in; an absolute `suggestedName` would replace the folder.
    const QString start = QDir(startFolder()).filePath(suggestedName);
    const QString path = QFileDialog::getSaveFileName(dialogParent(), title, start, filterText(filters));
    return path.isEmpty() ? std::nullopt : std::optional<QString>(path);
}

std::optional<QString> DesktopFileSelector::selectFolder(const QString &title)
{
    const QString path = QFileDialog::getExistingDirectory(dialogParent(), title, startFolder());
    return path.isEmpty() ? std::nullopt : std::optional<QString>(path);
}

// False stands for an unreadable document, a cancelled dialog and a failed delivery alike;
// printDocument tells cancelling from failing.
bool DesktopPrintingService::printPdf(const QByteArray &pdf, const QString &jobName)
{
    const std::unique_ptr<PrintablePdf> printable = PrintablePdf::load(pdf);
    if (!printable) {
        qCDebug(lcNative) << "DesktopPrintingService::printPdf: unreadable document";
        return false;
    }
    // The printer's resolution is what the page painter scales against; deliver() separately caps
    // the rendered pixels at kPrintDpi.
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(jobName);
    QPrintDialog dialog(&printer, dialogParent());
    if (dialog.exec() != QDialog::Accepted)
        return false;
    return pdf_delivery::deliver(*printable, printer, jobName);
}

bool DesktopPrintingService::previewPdf(const QByteArray &pdf, const QString &title)
{
    const std::unique_ptr<PrintablePdf> printable = PrintablePdf::load(pdf);
    if (!printable) {
        qCDebug(lcNative) << "DesktopPrintingService::previewPdf: unreadable document";
        return false;
    }
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(title);
    const PreviewOutcome outcome = runPreview(*printable, printer, title);
    // Closing the preview without accepting gives false, and so does a delivery that failed.
    return outcome.accepted && outcome.delivered.value_or(true);
}

PrintResult DesktopPrintingService::printDocument(
    const QByteArray &pdf, const QString &jobName, const PrintPageFormat &format)
{
    const std::unique_ptr<PrintablePdf> printable = PrintablePdf::load(pdf);
    if (!printable) {
        qCDebug(lcNative) << "DesktopPrintingService::printDocument: unreadable document";
        return PrintResult::failed;
    }
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(jobName);
    // The layout must be set before the preview opens, since the preview lays out its pages from
    // the printer. A refusal is only logged: the printer then keeps its own paper and the preview
    // still opens.
    if (!printer.setPageLayout(pageLayoutFor(format, printable->document())))
        qCDebug(lcNative) << "DesktopPrintingService::printDocument: the printer refused the suggested paper";
    const PreviewOutcome outcome = runPreview(*printable, printer, jobName);
    // An attempted delivery decides the result first, whatever the dialog returned; `accepted`
    // counts only when no printer pass took place.
    if (outcome.delivered)
        return *outcome.delivered ? PrintResult::printed : PrintResult::failed;
    // Closed without printing; accepted without a print only where the dialog itself
    // could not print.
    return outcome.accepted ? PrintResult::failed : PrintResult::cancelled;
}

// True means the text has replaced the clipboard's content, not that anyone received it. The
// subject is dropped, as plain clipboard text has no place for one.
bool DesktopSharingService::shareText(const QString &text, const QString &subject)
{
    Q_UNUSED(subject);
    QClipboard *clipboard = QGuiApplication::clipboard();
    if (!clipboard)
        return false;
    clipboard->setText(text);
    return true;
}

bool DesktopSharingService::shareFiles(const QStringList &paths, const QString &text)
{
    if (paths.isEmpty())
        return false;
    // Without a text the clipboard is left as it was. The outcome of this step does not change the
    // result.
    if (!text.isEmpty())
        shareText(text, QString());
    // Opens the folder of the first path, not the file: "/home/u/bills/a.pdf" opens
    // "/home/u/bills". The folders of further paths are not opened.
    return QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(paths.first()).absolutePath()));
}

bool DesktopUrlLauncher::launch(const QUrl &url)
{
    // The check must come first, because openUrl() passes the URL to whatever application the
    // system has registered for its scheme.
    if (!isAllowed(url)) {
        // Only the scheme is logged, which keeps the rest of the URL out of the log.
        qCDebug(lcNative) << "DesktopUrlLauncher::launch: refused scheme" << url.scheme();
        return false;
    }
    return QDesktopServices::openUrl(url);
}

namespace {

// The desktop has no haptics and no separate click sound; a scan that found nothing gets
// the system bell, a good scan stays silent (the cart or field shows it).
class DesktopScanFeedback final : public ScanFeedback
{
public:
    void impact(Impact) override { }
    // The desktop has no tap; without a sound device of our own, the bell stands for both
    // the click of a good scan and the alert of a miss, so neither passes unheard.
    void play(Sound) override { QApplication::beep(); }
};

} // namespace

void registerDesktopNativeServices()
{
    platform::setScanFeedback(std::make_shared<DesktopScanFeedback>());
    platform::setFileSelector(std::make_shared<DesktopFileSelector>());
    // The keyring may come and go between starts (a headless session, a desktop without
    // one): the file is read too, and its entries move into the keyring once there is one.
    std::shared_ptr<SecureStore> keyring;
    // Without a keyring service the pointer stays null and is passed on as null below; the file
    // store is handed over in both cases.
    if (KeychainSecureStore::isAvailable())
        keyring = std::make_shared<KeychainSecureStore>();
    else
        qCDebug(lcNative) << "registerDesktopNativeServices: no keyring service, using the owner-only file store";
    auto secureStore = std::make_shared<HandOverSecureStore>(
        keyring, std::make_shared<FileSecureStore>(platform::secureStoreFilePath()));
    // Entries move before the store is registered, so code that gets it from the platform starts
    // after the move. A count of 0 logs nothing.
    if (const int moved = secureStore->moveFileEntriesToKeyring())
        qCDebug(lcNative) << "registerDesktopNativeServices: moved" << moved << "secure entries into the keyring";
    platform::setSecureStore(secureStore);
    platform::setPrinting(std::make_shared<DesktopPrintingService>());
    platform::setSharing(std::make_shared<DesktopSharingService>());
    platform::setUrlLauncher(std::make_shared<DesktopUrlLauncher>());
    platform::setImagePicker(std::make_shared<DesktopImagePicker>());
}

} // namespace tarvello
