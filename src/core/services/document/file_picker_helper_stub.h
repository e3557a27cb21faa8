// Choosing one bill, document, photo or spreadsheet file: its name, whole content and media
// type, through the platform's open-file dialog.
#pragma once

#include "core/models/smart_extracted_item.h"
#include "core/platform/picked_file.h"

#include <QtCore/QFuture>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <optional>
#include <stdexcept>

namespace tarvello {

// The largest file a picker hands over: 20 MB (20 × 1024 × 1024 bytes).
inline constexpr qint64 kMaxPickedDocumentBytes = kMaxPickedFileBytes;

// A picked file that cannot be handed over: too large or unreadable. what() is the sentence
// the user sees.
class PickedDocumentError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Each picker opens the dialog (its default title, one file, filtered to its extensions)
// and yields nothing when it is cancelled. A file over kMaxPickedDocumentBytes is refused
// before it is read, with a message naming the limit; so is one that grows past it while
// it is read. Failures (PickedDocumentError, FileSystemError) reach the caller as the
// future's exception. The media type comes from the extension, ignoring case.
QFuture<std::optional<PickedDocResult>> pickDocxFile(); // docx, doc
QFuture<std::optional<PickedDocResult>> pickPhotoOrInvoiceFile(); // png, jpg, jpeg, webp, pdf
QFuture<std::optional<PickedDocResult>> pickExcelFile(); // xlsx, xls, csv
QFuture<std::optional<PickedDocResult>> pickAnyDocumentOrImage(); // all of the above

// The media types each picker gives for a file name.
QString docxPickerMimeType(const QString &fileName);
QString photoPickerMimeType(const QString &fileName);
QString excelPickerMimeType(const QString &fileName);
QString anyDocumentMimeType(const QString &fileName);

// The text after the last "." of `fileName`, lower-cased (a name without "." counts whole).
QString pickedExtension(const QString &fileName);

} // namespace tarvello
