// A PDF document held for printing or preview, together with the bytes it reads from.
#include "core/platform/gui/printable_pdf.h"

namespace tarvello {

PrintablePdf::PrintablePdf(const QByteArray &pdf)
    : _bytes(pdf)
    , _buffer(&_bytes)
{ }

std::unique_ptr<PrintablePdf> PrintablePdf::load(const QByteArray &pdf)
{
    if (pdf.isEmpty())
        return nullptr;
    std::unique_ptr<PrintablePdf> printable(new PrintablePdf(pdf));
    if (!printable->_buffer.open(QIODevice::ReadOnly))
        return nullptr;
    printable->_document.load(&printable->_buffer);
    if (printable->_document.status() != QPdfDocument::Status::Ready || printable->pageCount() <= 0)
        return nullptr;
    return printable;
}

} // namespace tarvello
