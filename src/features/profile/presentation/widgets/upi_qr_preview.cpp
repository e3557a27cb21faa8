// The live UPI QR.
#include "features/profile/presentation/widgets/upi_qr_preview.h"

#include "core/theme/palette.h"

#include <QtGui/QPainter>

#include <qrencode.h>

namespace tarvello {

std::optional<QrModules> encodeQrCode(const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    if (bytes.isEmpty())
        return std::nullopt;
    // Version 0 lets the library pick the smallest symbol that holds the bytes. It returns null on
    // failure, for instance when the text is too long for a QR code.
    QRcode *code = QRcode_encodeData(
        int(bytes.size()), reinterpret_cast<const unsigned char *>(bytes.constData()), 0, QR_ECLEVEL_M);
    if (!code)
        return std::nullopt;
    QrModules modules;
    modules.size = code->width;
    modules.dark.reserve(qsizetype(code->width) * code->width);
    // In libqrencode's output the lowest bit of a byte says whether the module is dark; the other
    // bits describe its role and are masked off.
    for (int i = 0; i < code->width * code->width; ++i)
        modules.dark.append((code->data[i] & 1) != 0);
    // The code belongs to the library's allocator and is released with its own function, after the
    // modules have been copied out.
    QRcode_free(code);
    return modules;
}

// setLink() calls _encoder without testing it, so an empty one is replaced here.
UpiQrPreview::UpiQrPreview(int side, Encoder encoder, QWidget *parent)
    : QWidget(parent)
    , _encoder(encoder ? std::move(encoder) : Encoder(encodeQrCode))
{
    setObjectName(QStringLiteral("upiQrPreview"));
    setFixedSize(side, side);
}

void UpiQrPreview::setLink(const QString &link)
{
    _link = link;
    _modules = _encoder(link);
    // A supplied encoder may return a wrong shape. Size 21 needs exactly 441 entries; a mismatch
    // is treated as not encodable, so paintEvent can index without further checks.
    if (_modules && (_modules->size <= 0 || _modules->dark.size() != qsizetype(_modules->size) * _modules->size))
        _modules.reset();
    update();
}

void UpiQrPreview::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    if (!_modules) {
        // A grey QR symbol: three finder squares.
        const QColor grey = QColor::fromRgba(palette::inventory::kUnencodableBarcode);
        painter.setRenderHint(QPainter::Antialiasing);
        // Sizes are in sevenths of the width: at 140 px the unit is 20, each square 48 px wide and
        // its pen 12 px.
        const qreal unit = width() / 7.0;
        painter.setPen(QPen(grey, unit * 0.6));
        painter.setBrush(Qt::NoBrush);
        const qreal box = unit * 2.4;
        for (const QPointF &corner : { QPointF(unit * 0.5, unit * 0.5), QPointF(width() - unit * 0.5 - box, unit * 0.5),
                 QPointF(unit * 0.5, height() - unit * 0.5 - box) })
            painter.drawRect(QRectF(corner, QSizeF(box, box)));
        painter.fillRect(QRectF(width() - unit * 2.4, height() - unit * 2.4, unit * 1.2, unit * 1.2), grey);
        return;
    }
    painter.fillRect(rect(), QColor::fromRgba(palette::inventory::kLabelPaper));
    // A quiet zone of two modules around the code, as scanners need.
    const int modulesAcross = _modules->size + 4;
    // A code of 25 modules on a 150 px side spans 29 with the quiet zone, about 5.17 px per
    // module.
    const qreal module = qreal(qMin(width(), height())) / modulesAcross;
    const QColor ink = QColor::fromRgba(palette::inventory::kBarInk);
    // Whole-pixel edges, so neighbouring modules meet without seams.
    const auto edge = [module](int index) { return qRound((index + 2) * module); };
    // A QRect made from two corners includes both, hence the -1. At 5.17 px per module the first
    // covers pixels 10 to 15 and the second 16 to 20: widths vary by a pixel, but there is no gap
    // or overlap.
    for (int y = 0; y < _modules->size; ++y) {
        for (int x = 0; x < _modules->size; ++x) {
            if (_modules->dark.at(qsizetype(y) * _modules->size + x))
                painter.fillRect(QRect(QPoint(edge(x), edge(y)), QPoint(edge(x + 1) - 1, edge(y + 1) - 1)), ink);
        }
    }
}

} // namespace tarvello
