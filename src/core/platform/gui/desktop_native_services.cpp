// Desktop implementations of the native services.
#include "core/platform/gui/desktop_native_services.h"

#include "core/platform/data_folders.h"
#include "core/platform/gui/desktop_image_picker.h"
#include "core/platform/image_picker.h"
#include "core/platform/platform_services.h"
#include "core/platform/scan_feedback.h"
#include "core/platform/secure_store.h"

#include <QtCore/QBuffer>
#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QLoggingCategory>
#include <QtCore/QStandardPaths>
#include <QtGui/QClipboard>
#include <QtGui/QDesktopServices>
#include <QtGui/QGuiApplication>
#include <QtGui/QImage>
#include <QtGui/QPageLayout>
#include <QtGui/QPainter>
#include <QtPdf/QPdfDocument>
#include <QtPrintSupport/QPrintDialog>
#include <QtPrintSupport/QPrintPreviewDialog>
#include <QtPrintSupport/QPrinter>
#include <QtWidgets/QApplication>
#include <QtWidgets/QFileDialog>

namespace tarvello {

namespace {

Q_LOGGING_CATEGORY(lcNative, "tarvello.platform.native")

QWidget *dialogParent()
{
    return QApplication::activeWindow();
}

QString filterText(const QStringList &filters)
{
    return filters.join(QStringLiteral(";;"));
}

// Paints every page of `document` onto `printer`; false when the document has no pages.
bool paintPages(QPdfDocument &document, QPrinter &printer)
{
    if (document.pageCount() <= 0)
        return false;
    QPainter painter;
    if (!painter.begin(&printer))
        return false;
    const QRect target = painter.viewport();
    for (int page = 0; page < document.pageCount(); ++page) {
        if (page > 0)
            printer.newPage();
        const QSizeF points = document.pagePointSize(page);
        const qreal scale = qMin(target.width() / points.width(), target.height() / points.height());
        const QSize pixels = (points * scale).toSize();
        const QImage image = document.render(page, pixels);
        painter.drawImage(QPoint(0, 0), image);
    }
    return painter.end();
}

// Loads PDF bytes into `document`; false when they are no readable PDF.
bool loadPdf(const QByteArray &pdf, QPdfDocument &document)
{
    QByteArray bytes = pdf;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    document.load(&buffer);
    return document.status() == QPdfDocument::Status::Ready;
}

// The suggested paper of `format`; a roll is as long as the document's first page.
QPageLayout pageLayoutFor(const PrintPageFormat &format, QPdfDocument &document)
{
    const QMarginsF margins(format.margin, format.margin, format.margin, format.margin);
    switch (format.paper) {
    case PrintPageFormat::Paper::a5Landscape:
        return QPageLayout(QPageSize(QPageSize::A5), QPageLayout::Landscape, margins, QPageLayout::Point);
    case PrintPageFormat::Paper::roll80mm: {
        const double length = document.pageCount() > 0 ? document.pagePointSize(0).height() : 841.89;
        const QPageSize roll(QSizeF(format.width, format.height > 0 ? format.height : length), QPageSize::Point,
            QStringLiteral("80 mm roll"));
        return QPageLayout(roll, QPageLayout::Portrait, margins, QPageLayout::Point);
    }
    case PrintPageFormat::Paper::a4Portrait:
        break;
    }
    return QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, margins, QPageLayout::Point);
}

} // namespace

std::optional<QString> DesktopFileSelector::openFile(const QString &title, const QStringList &filters)
{
    const QString path = QFileDialog::getOpenFileName(dialogParent(), title, QString(), filterText(filters));
    return path.isEmpty() ? std::nullopt : std::optional<QString>(path);
}

std::optional<QStringList> DesktopFileSelector::openFiles(const QString &title, const QStringList &filters)
{
    const QStringList paths = QFileDialog::getOpenFileNames(dialogParent(), title, QString(), filterText(filters));
    return paths.isEmpty() ? std::nullopt : std::optional<QStringList>(paths);
}

std::optional<QString> DesktopFileSelector::saveFile(
    const QString &title, const QString &suggestedName, const QStringList &filters)
{
    const QString start
        = QDir(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)).filePath(suggestedName);
    const QString path = QFileDialog::getSaveFileName(dialogParent(), title, start, filterText(filters));
    return path.isEmpty() ? std::nullopt : std::optional<QString>(path);
}

std::optional<QString> DesktopFileSelector::selectFolder(const QString &title)
{
    const QString path = QFileDialog::getExistingDirectory(dialogParent(), title);
    return path.isEmpty() ? std::nullopt : std::optional<QString>(path);
}

bool DesktopPrintingService::printPdf(const QByteArray &pdf, const QString &jobName)
{
    QPdfDocument document;
    if (!loadPdf(pdf, document)) {
        qCDebug(lcNative) << "DesktopPrintingService::printPdf: unreadable document";
        return false;
    }
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(jobName);
    QPrintDialog dialog(&printer, dialogParent());
    if (dialog.exec() != QDialog::Accepted)
        return false;
    return paintPages(document, printer);
}

bool DesktopPrintingService::previewPdf(const QByteArray &pdf, const QString &title)
{
    QPdfDocument document;
    if (!loadPdf(pdf, document)) {
        qCDebug(lcNative) << "DesktopPrintingService::previewPdf: unreadable document";
        return false;
    }
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(title);
    QPrintPreviewDialog dialog(&printer, dialogParent());
    dialog.setWindowTitle(title);
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog,
        [&document](QPrinter *target) { paintPages(document, *target); });
    return dialog.exec() == QDialog::Accepted;
}

PrintResult DesktopPrintingService::printDocument(
    const QByteArray &pdf, const QString &jobName, const PrintPageFormat &format)
{
    QPdfDocument document;
    if (!loadPdf(pdf, document)) {
        qCDebug(lcNative) << "DesktopPrintingService::printDocument: unreadable document";
        return PrintResult::failed;
    }
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(jobName);
    if (!printer.setPageLayout(pageLayoutFor(format, document)))
        qCDebug(lcNative) << "DesktopPrintingService::printDocument: the printer refused the suggested paper";
    QPrintPreviewDialog dialog(&printer, dialogParent());
    dialog.setWindowTitle(jobName);
    bool painted = true;
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog,
        [&document, &painted](QPrinter *target) { painted = paintPages(document, *target) && painted; });
    if (dialog.exec() != QDialog::Accepted)
        return PrintResult::cancelled;
    return painted ? PrintResult::printed : PrintResult::failed;
}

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
    if (!text.isEmpty())
        shareText(text, QString());
    return QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(paths.first()).absolutePath()));
}

bool DesktopUrlLauncher::launch(const QUrl &url)
{
    if (!isAllowed(url)) {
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
    void play(Sound sound) override
    {
        if (sound == Sound::alert)
            QApplication::beep();
    }
};

} // namespace

void registerDesktopNativeServices()
{
    platform::setScanFeedback(std::make_shared<DesktopScanFeedback>());
    platform::setFileSelector(std::make_shared<DesktopFileSelector>());
    // The keyring may come and go between starts (a headless session, a desktop without
    // one): the file is read too, and its entries move into the keyring once there is one.
    std::shared_ptr<SecureStore> keyring;
    if (KeychainSecureStore::isAvailable())
        keyring = std::make_shared<KeychainSecureStore>();
    else
        qCDebug(lcNative) << "registerDesktopNativeServices: no keyring service, using the owner-only file store";
    auto secureStore = std::make_shared<HandOverSecureStore>(
        keyring, std::make_shared<FileSecureStore>(platform::secureStoreFilePath()));
    if (const int moved = secureStore->moveFileEntriesToKeyring())
        qCDebug(lcNative) << "registerDesktopNativeServices: moved" << moved << "secure entries into the keyring";
    platform::setSecureStore(secureStore);
    platform::setPrinting(std::make_shared<DesktopPrintingService>());
    platform::setSharing(std::make_shared<DesktopSharingService>());
    platform::setUrlLauncher(std::make_shared<DesktopUrlLauncher>());
    platform::setImagePicker(std::make_shared<DesktopImagePicker>());
}

} // namespace tarvello
