// A PDF document held for printing or preview, together with the bytes it reads from.
#pragma once

#include <QtCore/QBuffer>
#include <QtCore/QByteArray>
#include <QtPdf/QPdfDocument>

#include <memory>

namespace tarvello {

// Qt Pdf reads its device lazily for as long as the document is in use, so the bytes,
// the device over them and the document live and die together here. Not copyable or
// movable: the document points at the buffer, the buffer at the bytes.
class PrintablePdf final
{
public:
    // Nothing when `pdf` is no readable PDF with at least one page.
    static std::unique_ptr<PrintablePdf> load(const QByteArray &pdf);

    const QByteArray &bytes() const { return _bytes; }
    QPdfDocument &document() { return _document; }
    int pageCount() const { return _document.pageCount(); }

    PrintablePdf(const PrintablePdf &) = delete;
    PrintablePdf &operator=(const PrintablePdf &) = delete;

private:
    explicit PrintablePdf(const QByteArray &pdf);

    // Declared in this order so that the document goes first, then the device, then the
    // bytes.
    QByteArray _bytes;
    QBuffer _buffer;
    QPdfDocument _document;
};

} // namespace tarvello
