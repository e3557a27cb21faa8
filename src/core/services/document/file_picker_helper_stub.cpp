// The document pickers over the platform's file selector and file system.
#include "core/services/document/file_picker_helper_stub.h"

#include "core/platform/native_services.h"
#include "core/platform/picked_file.h"
#include "core/platform/platform_services.h"

#include <QtCore/QFileInfo>

#include <exception>

namespace tarvello {

namespace {

// Runs one open-file dialog and turns the choice into a future that is already finished when the
// picker returns. Each pick function hands a label, its extensions and a media type function to
// pickWith, which opens the selector, reads the chosen file whole and fills the result. Cancelling
// gives an empty optional, and a failure anywhere on that path becomes the future's exception. The
// media type rests on the file name alone; the content is not looked at.
const QString kDocxMime = QStringLiteral("application/vnd.openxmlformats-officedocument.wordprocessingml.document");
const QString kXlsxMime = QStringLiteral("application/vnd.openxmlformats-officedocument.spreadsheetml.sheet");

// Builds a single filter entry: "Spreadsheets" with xlsx, xls and csv becomes "Spreadsheets
// (*.xlsx *.xls *.csv)".
QString pickerFilter(const QString &label, const QStringList &extensions)
{
    QStringList patterns;
    for (const QString &extension : extensions)
        patterns.append(QStringLiteral("*.") + extension);
    return label + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
}

QString tooLargeMessage()
{
    return QStringLiteral("This file is larger than 20 MB. Please choose a file of at most 20 MB.");
}

// Reads the chosen file whole, refusing it when it is over the limit.
QByteArray readPickedFile(const QString &path)
{
    // An empty optional is taken to mean "over the limit" and nothing else, so any other read
    // failure has to arrive as an exception.
    std::optional<QByteArray> bytes = platform::readPickedFileAtMost(path, kMaxPickedDocumentBytes);
    if (!bytes)
        throw PickedDocumentError(tooLargeMessage().toStdString());
    return std::move(*bytes);
}

QFuture<std::optional<PickedDocResult>> pickWith(
    const QString &label, const QStringList &extensions, QString (*mimeTypeOf)(const QString &))
{
    // The dialog call is inside the try as well, so callers have one place to handle errors: the
    // future.
    try {
        const std::optional<QString> path
            = platform::fileSelector().openFile(QString(), QStringList { pickerFilter(label, extensions) });
        // An empty path counts as a cancelled dialog, not as an error.
        if (!path || path->isEmpty())
            return QtFuture::makeReadyFuture(std::optional<PickedDocResult>());
        PickedDocResult picked;
        picked.name = QFileInfo(*path).fileName();
        picked.bytes = readPickedFile(*path);
        // Works on the bare name set above, so a dot in a folder name cannot be mistaken for the
        // start of an extension.
        picked.mimeType = mimeTypeOf(picked.name);
        return QtFuture::makeReadyFuture(std::optional<PickedDocResult>(std::move(picked)));
    } catch (...) {
        // current_exception keeps the thrown type, so a caller can still tell a
        // PickedDocumentError from a file system failure.
        return QtFuture::makeExceptionalFuture<std::optional<PickedDocResult>>(std::current_exception());
    }
}

} // namespace

QString pickedExtension(const QString &fileName)
{
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    // A name ending in "." gives an empty extension, which falls through to the default of
    // whichever media type function asked.
    return (dot < 0 ? fileName : fileName.mid(dot + 1)).toLower();
}

// The name is ignored: a .doc file is reported with the docx type too.
QString docxPickerMimeType(const QString &)
{
    return kDocxMime;
}

QString photoPickerMimeType(const QString &fileName)
{
    const QString extension = pickedExtension(fileName);
    if (extension == QLatin1String("png"))
        return QStringLiteral("image/png");
    if (extension == QLatin1String("webp"))
        return QStringLiteral("image/webp");
    if (extension == QLatin1String("pdf"))
        return QStringLiteral("application/pdf");
    // Covers jpg and jpeg, and also any extension not tested above.
    return QStringLiteral("image/jpeg");
}

QString excelPickerMimeType(const QString &fileName)
{
    const QString extension = pickedExtension(fileName);
    if (extension == QLatin1String("csv"))
        return QStringLiteral("text/csv");
    if (extension == QLatin1String("xls"))
        return QStringLiteral("application/vnd.ms-excel");
    // The default for xlsx and for anything unknown; .xls has its own type here, while
    // anyDocumentMimeType groups it with xlsx.
    return kXlsxMime;
}

QString anyDocumentMimeType(const QString &fileName)
{
    const QString extension = pickedExtension(fileName);
    if (extension == QLatin1String("pdf"))
        return QStringLiteral("application/pdf");
    if (extension == QLatin1String("docx") || extension == QLatin1String("doc"))
        return kDocxMime;
    if (extension == QLatin1String("xlsx") || extension == QLatin1String("xls"))
        return kXlsxMime;
    if (extension == QLatin1String("csv"))
        return QStringLiteral("text/csv");
    if (extension == QLatin1String("png"))
        return QStringLiteral("image/png");
    if (extension == QLatin1String("jpg") || extension == QLatin1String("jpeg"))
        return QStringLiteral("image/jpeg");
    if (extension == QLatin1String("webp"))
        return QStringLiteral("image/webp");
    // An unknown extension gets the generic binary type, where the narrower pickers fall back to
    // one of their own formats.
    return QStringLiteral("application/octet-stream");
}

QFuture<std::optional<PickedDocResult>> pickDocxFile()
{
    return pickWith(
        QStringLiteral("Word documents"), { QStringLiteral("docx"), QStringLiteral("doc") }, &docxPickerMimeType);
}

QFuture<std::optional<PickedDocResult>> pickPhotoOrInvoiceFile()
{
    return pickWith(QStringLiteral("Bill photos and PDF files"),
        { QStringLiteral("png"), QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("webp"),
            QStringLiteral("pdf") },
        &photoPickerMimeType);
}

QFuture<std::optional<PickedDocResult>> pickExcelFile()
{
    return pickWith(QStringLiteral("Spreadsheets"),
        { QStringLiteral("xlsx"), QStringLiteral("xls"), QStringLiteral("csv") }, &excelPickerMimeType);
}

QFuture<std::optional<PickedDocResult>> pickAnyDocumentOrImage()
{
    return pickWith(QStringLiteral("Bills and documents"),
        { QStringLiteral("pdf"), QStringLiteral("docx"), QStringLiteral("doc"), QStringLiteral("xlsx"),
            QStringLiteral("xls"), QStringLiteral("csv"), QStringLiteral("png"), QStringLiteral("jpg"),
            QStringLiteral("jpeg"), QStringLiteral("webp") },
        &anyDocumentMimeType);
}

} // namespace tarvello
