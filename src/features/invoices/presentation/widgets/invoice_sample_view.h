// The invoice studio's miniature sample invoice: a fixed sample bill painted with
// QPainter in the design, accent, heading and shop details the studio's choices give.
#pragma once

#include "features/invoices/domain/invoice_studio.h"

#include <QtCore/QRectF>
#include <QtWidgets/QWidget>

class QFont;
class QPainter;

namespace tarvello {

// Paints `sample` on a white sheet `width` wide whose top left corner is `topLeft`, in
// `base`'s family, and returns the sheet's height. With a null painter it only measures.
// The sheet is white in both themes.
qreal paintInvoiceSample(QPainter *painter, const QPointF &topLeft, qreal width,
    const invoice_studio::SampleLayout &sample, const QFont &base);

class InvoiceSampleView final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(InvoiceSampleView)

public:
    explicit InvoiceSampleView(QWidget *parent = nullptr);

    void setSample(invoice_studio::SampleLayout sample);
    const invoice_studio::SampleLayout &sample() const { return _sample; }
    // How many times the sheet was painted (tests count repaints).
    int paintCount() const { return _paints; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    invoice_studio::SampleLayout _sample;
    int _paints = 0;
};

} // namespace tarvello
