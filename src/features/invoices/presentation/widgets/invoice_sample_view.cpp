// The studio's sample invoice: its five headers, five item tables and two totals blocks.
#include "features/invoices/presentation/widgets/invoice_sample_view.h"

#include "core/theme/palette.h"

#include <QtGui/QFontMetricsF>
#include <QtGui/QPainter>

#include <algorithm>
#include <cmath>

namespace tarvello {

namespace {

using invoice_studio::SampleLayout;

// The sheet is paper: always the light theme's colours, whatever the application shows.
const palette::Colours &kSheet = palette::kLight;
// These constants are read from the light palette once, at program start, so nothing drawn with
// them follows a later theme switch.
const QColor kWhite = QColor::fromRgba(kSheet.formPanel);
const QColor kInk = QColor::fromRgba(kSheet.heading); // dark slate
const QColor kMuted = QColor::fromRgba(kSheet.bodyText);
const QColor kLabel = QColor::fromRgba(palette::brand::kFaintInk); // small grey capitals
const QColor kBorder = QColor::fromRgba(kSheet.outline);
const QColor kHairline = QColor::fromRgba(kSheet.hairline);
const QColor kPanel = QColor::fromRgba(kSheet.surface); // light grey panels and shaded rows
const QColor kPale = QColor::fromRgba(kSheet.background); // the second, paler shade
const QColor kSlate = QColor::fromRgba(palette::brand::kMutedInk);

// kPad is the margin inside all four edges of the sheet and kGap the space between blocks. A sheet
// 420 wide leaves 420 - 28 = 392 for content.
constexpr qreal kPad = 14;
constexpr qreal kGap = 10;

QColor withAlpha(QColor colour, qreal opacity)
{
    colour.setAlphaF(float(colour.alphaF() * opacity));
    return colour;
}

// Paints when given a painter; measures always. Every block returns its height.
class SheetPainter
{
public:
    // A null painter turns the whole object into a measuring tool. The sample is kept by reference
    // and must outlive this object, while the font is copied.
    SheetPainter(QPainter *painter, const SampleLayout &sample, const QFont &base)
        : _p(painter)
        , _s(sample)
        , _base(base)
        , _accent(QColor::fromRgba(sample.accent))
    { }

    // Stacks the four blocks downwards, feeding the height each one returns into the next one's y.
    // With heights 50, 40, 44 and 60 the result is 14 + 60 + 50 + 56 + 60 + 14 = 254, both margins
    // included. A block that returned a different height when painting than when measuring would
    // shift everything below it.
    qreal paint(const QPointF &topLeft, qreal width)
    {
        const qreal x = topLeft.x() + kPad;
        const qreal w = width - 2 * kPad;
        qreal y = topLeft.y() + kPad;
        y += header(x, y, w) + kGap;
        y += parties(x, y, w) + kGap;
        y += table(x, y, w) + kGap + 2;
        y += footer(x, y, w);
        return y + kPad - topLeft.y();
    }

private:
    QFont font(int pixels, bool bold = false) const
    {
        // Starts from the base font on every call, so family and other attributes carry over and
        // only size and weight differ. The size is in pixels, which replaces any point size the
        // base had.
        QFont f = _base;
        f.setPixelSize(pixels);
        f.setBold(bold);
        return f;
    }

    // One line of text, cut with an ellipsis to `w`; returns the line's height.
    qreal line(qreal x, qreal y, qreal w, const QFont &f, const QColor &colour, const QString &text,
        Qt::Alignment align = Qt::AlignLeft)
    {
        // The height comes from the font alone, so an empty text still takes up a full line and
        // the measured and painted heights agree.
        const QFontMetricsF metrics(f);
        const qreal h = metrics.height();
        // With no width left the text is skipped, but its height is still counted, so the blocks
        // below keep their place.
        if (_p && w > 0) {
            _p->setFont(f);
            _p->setPen(colour);
            _p->drawText(QRectF(x, y, w, h), int(align | Qt::AlignVCenter) | Qt::TextSingleLine,
                metrics.elidedText(text, Qt::ElideRight, w));
        }
        return h;
    }

    qreal textWidth(const QFont &f, const QString &text) const { return QFontMetricsF(f).horizontalAdvance(text); }

    // The store name in capitals, bold, at most two lines; the GSTIN and phone lines.
    qreal businessIdentity(qreal x, qreal y, qreal w, Qt::Alignment align, const QColor &colour)
    {
        const QFont nameFont = font(13, true);
        const QFontMetricsF metrics(nameFont);
        const QString name = _s.storeName.toUpper();
        // Measures the wrapped name in a box 1000 high. The width is raised to at least 1 so that
        // a narrow sheet does not hand the metrics an empty or negative rectangle.
        const QRectF bounds
            = metrics.boundingRect(QRectF(0, 0, std::max<qreal>(w, 1), 1000), int(align) | Qt::TextWordWrap, name);
        // Caps the name at two line spacings: with a spacing of 16, a name that wraps to three
        // lines counts as 32, not 48.
        const qreal nameHeight = std::min(bounds.height(), 2 * metrics.lineSpacing());
        if (_p && w > 0) {
            _p->setFont(nameFont);
            _p->setPen(colour);
            // The clip hides a third line and the ends of words too long to wrap. It has to be
            // undone by the restore, or the blocks painted afterwards would be clipped to the
            // name's rectangle.
            _p->save();
            _p->setClipRect(QRectF(x, y, w, nameHeight));
            _p->drawText(QRectF(x, y, w, nameHeight), int(align) | Qt::TextWordWrap, name);
            _p->restore();
        }
        qreal h = nameHeight + 2;
        const QColor detail = withAlpha(colour, 0.72);
        // An empty line adds no height, so hiding the GSTIN or the phone closes the gap instead of
        // leaving a blank row.
        for (const QString &text : { _s.gstinLine, _s.phoneLine }) {
            if (!text.isEmpty())
                h += line(x, y + h, w, font(9), detail, text, align);
        }
        return h;
    }

    // The heading, bold, then the reference at 72 %.
    qreal invoiceIdentity(qreal x, qreal y, qreal w, Qt::Alignment align, const QColor &colour)
    {
        qreal h = line(x, y, w, font(12, true), colour, _s.heading, align);
        h += 1;
        h += line(x, y + h, w, font(9), withAlpha(colour, 0.72), _s.reference, align);
        return h;
    }

    qreal invoiceIdentityWidth() const
    {
        // The wider of the two lines, measured in the same fonts that invoiceIdentity draws with.
        // If the sizes there change, these must change too, or the box and the reserved width no
        // longer fit the text.
        return std::max(textWidth(font(12, true), _s.heading), textWidth(font(9), _s.reference));
    }

    void fill(const QRectF &r, const QColor &colour)
    {
        // Does nothing while measuring, which lets layout code call it without checking for a
        // painter.
        if (_p)
            _p->fillRect(r, colour);
    }
    void frame(const QRectF &r, const QColor &colour, qreal penWidth = 1, const QColor &fillColour = Qt::transparent)
    {
        if (!_p)
            return;
        // Pen and brush are saved and restored so that the fill colour does not leak into later
        // drawing.
        _p->save();
        _p->setPen(QPen(colour, penWidth));
        _p->setBrush(fillColour);
        // Pulls the outline in by half the pen width, because a stroke is centred on its path.
        // With a pen of 1, a box from 0 to 100 is traced from 0.5 to 99.5 and its stroke stays
        // inside the box.
        _p->drawRect(r.adjusted(penWidth / 2, penWidth / 2, -penWidth / 2, -penWidth / 2));
        _p->restore();
    }
    void hline(qreal x, qreal y, qreal w, const QColor &colour, qreal thickness)
    {
        // A rule is a filled strip that grows downwards from y, so it covers y to y + thickness
        // rather than being centred on y.
        fill(QRectF(x, y, w, thickness), colour);
    }

    // Runs `draw` once to measure and, with a painter, once more after `background` has
    // been painted for the measured height.
    template<typename Draw, typename Background> qreal twoPass(Draw draw, Background background)
    {
        // Clearing the painter makes the drawing helpers measure without painting. `draw`
        // therefore runs twice when painting and must give the same height and positions both
        // times, so it may not change anything it captured.
        QPainter *painter = _p;
        _p = nullptr;
        const qreal h = draw();
        _p = painter;
        if (_p) {
            // The background goes down before the second run, since painting it afterwards would
            // cover the text.
            background(h);
            draw();
        }
        return h;
    }

    qreal header(qreal x, qreal y, qreal w)
    {
        // Splits the width into 58 % for the business, a gap of 8 and the rest for the invoice.
        // For w = 392 that is 227.36 on the left and 156.64 on the right.
        const qreal leftWidth = w * 0.58;
        const qreal rightWidth = w - leftWidth - 8;
        const qreal rightX = x + leftWidth + 8;
        switch (_s.headerStyle) {
        // An unknown header style falls through to the masthead, so a header is painted for any
        // value.
        default:
        case 0: { // Business masthead
            // Both columns are drawn while their heights are compared. One pass is enough because
            // nothing is painted behind the text.
            const qreal h = std::max(businessIdentity(x, y, leftWidth, Qt::AlignLeft, kInk),
                invoiceIdentity(rightX, y, rightWidth, Qt::AlignRight, _accent));
            // The rule starts 6 below the taller column and is 2 thick, which gives the 8 added to
            // the returned height.
            hline(x, y + h + 6, w, _accent, 2);
            return h + 8;
        }
        case 1: { // Side-rail header
            constexpr qreal inner = 8;
            constexpr qreal bar = 4;
            // The text starts after the bar and its padding, 12 in from the left edge. The width
            // shrinks by the same 12, so the column's right edge stays where leftWidth ends.
            const qreal bx = x + bar + inner;
            const qreal bw = leftWidth - bar - inner;
            const qreal rw = rightWidth - inner;
            return twoPass(
                [&] {
                    return std::max(businessIdentity(bx, y + inner, bw, Qt::AlignLeft, kInk),
                               invoiceIdentity(rightX, y + inner, rw, Qt::AlignRight, _accent))
                        + 2 * inner;
                },
                [&](qreal h) {
                    frame(QRectF(x, y, w, h), kHairline, 1, kPanel);
                    // Painted after the frame so that the accent bar covers the panel's left
                    // outline.
                    fill(QRectF(x, y, bar, h), _accent);
                });
        }
        case 2: { // Centered header
            hline(x, y, w, _accent, 2);
            // Covers the 2 of the top rule and 6 of space beneath it.
            qreal h = 8;
            h += businessIdentity(x, y + h, w, Qt::AlignHCenter, kInk) + 6;
            // The box is 24 wider than its longest line. With 6 of padding on each side, a text
            // 100 wide gets a box of 124 and a line of 112, so it is cut only when the sheet's
            // width caps the box.
            const qreal boxWidth = std::min(w, invoiceIdentityWidth() + 24);
            const qreal boxX = x + (w - boxWidth) / 2;
            // Taken before the box's height is added to h, so both passes draw the box's content
            // at the same place.
            const qreal boxTop = y + h;
            h += twoPass(
                [&] { return invoiceIdentity(boxX + 6, boxTop + 6, boxWidth - 12, Qt::AlignHCenter, _accent) + 12; },
                [&](qreal boxHeight) { frame(QRectF(boxX, boxTop, boxWidth, boxHeight), withAlpha(_accent, 0.5)); });
            return h;
        }
        case 3: { // Full-width banner
            constexpr qreal inner = 10;
            const QColor onAccent = QColor::fromRgba(palette::dashboard::kOnAccent);
            return twoPass(
                [&] {
                    return std::max(businessIdentity(x + inner, y + inner, leftWidth - inner, Qt::AlignLeft, onAccent),
                               invoiceIdentity(rightX, y + inner, rightWidth - inner, Qt::AlignRight, onAccent))
                        + 2 * inner;
                },
                [&](qreal h) { fill(QRectF(x, y, w, h), _accent); });
        }
        case 4: { // Editorial header
            constexpr qreal inner = 8;
            return twoPass(
                [&] {
                    // h is local to the lambda and starts again on each pass. Kept outside, it
                    // would carry the measuring pass's height into the painting pass.
                    qreal h = inner;
                    h += businessIdentity(x + inner, y + h, w - 2 * inner, Qt::AlignLeft, kInk) + 6;
                    // The identity takes its natural width up to 60 % of the inner width. For w =
                    // 392 the cap is 376 * 0.6 = 225.6, which leaves at least 142.4 for the rule
                    // on its left.
                    const qreal identityWidth = std::min(invoiceIdentityWidth(), (w - 2 * inner) * 0.6);
                    const qreal identityX = x + w - inner - identityWidth;
                    const qreal identityHeight
                        = invoiceIdentity(identityX, y + h, identityWidth, Qt::AlignRight, _accent);
                    hline(
                        x + inner, y + h + identityHeight / 2, identityX - 8 - (x + inner), withAlpha(_accent, 0.4), 1);
                    return h + identityHeight + inner;
                },
                [&](qreal h) { frame(QRectF(x, y, w, h), kHairline, 1, kPanel); });
        }
        }
    }

    qreal parties(qreal x, qreal y, qreal w)
    {
        constexpr qreal inner = 8;
        // Two equal columns with 8 between them. For w = 392 each is (392 - 16 - 8) / 2 = 184, so
        // the left one ends at x + 192 and the right one starts at x + 200.
        const qreal half = (w - 2 * inner - 8) / 2;
        const qreal rightX = x + w - inner - half;
        return twoPass(
            [&] {
                qreal left = line(x + inner, y + inner, half, font(8, true), kLabel, QStringLiteral("BILLED FROM")) + 2;
                left += line(x + inner, y + inner + left, half, font(10, true), kInk, _s.storeName);
                if (!_s.addressLine.isEmpty())
                    left += line(x + inner, y + inner + left, half, font(9), kMuted, _s.addressLine);
                qreal right
                    = line(rightX, y + inner, half, font(8, true), kLabel, QStringLiteral("BILLED TO"), Qt::AlignRight)
                    + 2;
                right += line(rightX, y + inner + right, half, font(10, true), kInk, _s.customer, Qt::AlignRight);
                // The box is as high as its taller column plus the padding above and below, so an
                // address on the left also lowers the frame on the right.
                return std::max(left, right) + 2 * inner;
            },
            [&](qreal h) { frame(QRectF(x, y, w, h), kHairline); });
    }

    // Draws one table row by sharing w among the columns in proportion to columnParts. Header and
    // body rows use the same parts, which keeps their columns aligned.
    void row(qreal x, qreal y, qreal w, qreal h, const QStringList &cells, bool isHeader, const QColor &background)
    {
        fill(QRectF(x, y, w, h), background);
        int parts = 0;
        for (int p : _s.columnParts)
            parts += p;
        qreal cx = x;
        // Stops at the shorter of the two lists, so a missing cell or column part is skipped
        // instead of read out of range.
        for (qsizetype c = 0; c < cells.size() && c < _s.columnParts.size(); ++c) {
            // With parts 3, 1 and 1 and a width of 400 the columns are 240, 80 and 80. The lower
            // bound of 1 avoids a division by zero when the parts add up to nothing.
            const qreal cw = w * _s.columnParts.at(c) / std::max(parts, 1);
            const bool last = c == cells.size() - 1;
            // The first column is tested before the last, so a row with a single cell is
            // left-aligned.
            const Qt::Alignment align = c == 0 ? Qt::AlignLeft : (last ? Qt::AlignRight : Qt::AlignHCenter);
            const QFont f = isHeader ? font(8, true) : font(10, last);
            line(cx + 6, y + (h - QFontMetricsF(f).height()) / 2, cw - 12, f, isHeader ? kLabel : kInk, cells.at(c),
                align);
            cx += cw;
        }
    }

    qreal table(qreal x, qreal y, qreal w)
    {
        // Both heights are fixed and do not depend on the text, so the table needs no measuring
        // pass: 20 + 24 = 44.
        constexpr qreal headerHeight = 20;
        constexpr qreal bodyHeight = 24;
        const qreal total = headerHeight + bodyHeight;
        switch (_s.tableStyle) {
        default:
        case 0: // Full grid
            row(x, y, w, headerHeight, _s.headerCells, true, kPanel);
            row(x, y + headerHeight, w, bodyHeight, _s.bodyCells, false, kWhite);
            // Rules and frames come after the rows, because each row fills its background and
            // would paint over them.
            hline(x, y + headerHeight, w, kBorder, 1);
            frame(QRectF(x, y, w, total), kSlate);
            return total;
        case 1: // Open ledger
            row(x, y, w, headerHeight, _s.headerCells, true, kWhite);
            hline(x, y + headerHeight - 1, w, kSlate, 2);
            // The heavy rule covers y + 19 to y + 21, so the body starts one pixel lower and ends
            // at y + 45. That extra pixel is the 1 in the returned height.
            row(x, y + headerHeight + 1, w, bodyHeight, _s.bodyCells, false, kWhite);
            hline(x, y + total, w, kHairline, 1);
            return total + 1;
        case 2: // Zebra rows
            row(x, y, w, headerHeight, _s.headerCells, true, kPanel);
            row(x, y + headerHeight, w, bodyHeight, _s.bodyCells, false, kPale);
            frame(QRectF(x, y, w, total), kHairline);
            return total;
        case 3: // Compact bands
            // The rows start 3 in from the left, leaving room for the accent bar that runs down
            // the full height.
            row(x + 3, y, w - 3, headerHeight, _s.headerCells, true, withAlpha(_accent, 0.08));
            row(x + 3, y + headerHeight, w - 3, bodyHeight, _s.bodyCells, false, kWhite);
            fill(QRectF(x, y, 3, total), _accent);
            hline(x + 3, y + total, w - 3, kHairline, 1);
            return total + 1;
        case 4: // Wide-item ledger
            row(x, y, w, headerHeight, _s.headerCells, true, kPanel);
            row(x, y + headerHeight, w, bodyHeight, _s.bodyCells, false, kPale);
            hline(x, y + headerHeight, w, kHairline, 1);
            frame(QRectF(x, y, w, total), kHairline);
            return total;
        }
    }

    qreal footer(qreal x, qreal y, qreal w)
    {
        constexpr qreal between = 10;
        const int parts = _s.detailsParts + _s.totalsParts;
        // With parts 3 and 2 and w = 392, the details get 382 * 3 / 5 = 229.2 and the totals box
        // the remaining 152.8.
        const qreal detailsWidth = (w - between) * _s.detailsParts / std::max(parts, 1);
        const qreal boxWidth = w - between - detailsWidth;
        const qreal boxX = x + detailsWidth + between;
        const QFont detailFont = font(9);
        // Must match the loop below, which moves down by one line height plus 1 for each footer
        // line. Otherwise the details would miss the bottom edge.
        const qreal detailsHeight = _s.footerLines.size() * (QFontMetricsF(detailFont).height() + 1);
        const QFont labelFont = font(8, true);
        const QFont amountFont = font(14, true);
        // Adds up what is drawn below: 8 of padding, the label, 2 of space, the amount and 8 of
        // padding. The offsets 8 and 10 + labelHeight used for the texts depend on the same
        // figures.
        const qreal boxHeight = QFontMetricsF(labelFont).height() + 2 + QFontMetricsF(amountFont).height() + 16;
        const qreal h = std::max(detailsHeight, boxHeight);
        // Both halves stand on the footer's bottom edge.
        qreal dy = y + h - detailsHeight;
        for (const QString &text : _s.footerLines)
            dy += line(x, dy, detailsWidth, detailFont, kMuted, text) + 1;
        const QRectF box(boxX, y + h - boxHeight, boxWidth, boxHeight);
        if (_s.wideTotals)
            frame(box, withAlpha(_accent, 0.4), 1, withAlpha(_accent, 0.08));
        else
            frame(box, kBorder, 1, kPale);
        const qreal labelHeight
            = line(box.x() + 8, box.y() + 8, box.width() - 16, labelFont, kLabel, _s.totalsLabel, Qt::AlignRight);
        line(box.x() + 8, box.y() + 10 + labelHeight, box.width() - 16, amountFont, _accent, _s.amount, Qt::AlignRight);
        return h;
    }

    // Null while measuring; twoPass also clears it for a moment during painting.
    QPainter *_p;
    const SampleLayout &_s;
    QFont _base;
    QColor _accent;
};

} // namespace

qreal paintInvoiceSample(
    QPainter *painter, const QPointF &topLeft, qreal width, const SampleLayout &sample, const QFont &base)
{
    // The sheet's height is known only once its blocks are measured.
    const qreal height = SheetPainter(nullptr, sample, base).paint(topLeft, width);
    if (painter) {
        painter->save();
        // Shape antialiasing is off to keep one-pixel rules and frames sharp, while text keeps its
        // smoothing. The surrounding save and restore hand the painter back with the caller's
        // hints.
        painter->setRenderHint(QPainter::Antialiasing, false);
        painter->setRenderHint(QPainter::TextAntialiasing, true);
        painter->fillRect(QRectF(topLeft, QSizeF(width, height)), kWhite);
        painter->setPen(QPen(kBorder, 1));
        painter->setBrush(Qt::NoBrush);
        // The half-pixel offset keeps the one-pixel border inside the white sheet instead of
        // straddling its edge.
        painter->drawRect(QRectF(topLeft + QPointF(0.5, 0.5), QSizeF(width - 1, height - 1)));
        SheetPainter(painter, sample, base).paint(topLeft, width);
        painter->restore();
    }
    return height;
}

InvoiceSampleView::InvoiceSampleView(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("invoiceSampleView"));
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // Works with the hasHeightForWidth override: a layout asks heightForWidth for the height that
    // suits the width it gives.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

// Measures before and after the swap and asks for a new layout only when the height changed.
// Choices that merely alter colour or text of the same height cost just a repaint.
void InvoiceSampleView::setSample(invoice_studio::SampleLayout sample)
{
    const int before = heightForWidth(width());
    _sample = std::move(sample);
    if (heightForWidth(width()) != before)
        updateGeometry();
    update();
}

int InvoiceSampleView::heightForWidth(int width) const
{
    // Rounds up so that a fractional height does not cut off the bottom border. The lower bound of
    // 1 covers a widget that has no width yet. Every call measures the full sheet.
    return int(std::ceil(paintInvoiceSample(nullptr, QPointF(), std::max(width, 1), _sample, font())));
}

QSize InvoiceSampleView::sizeHint() const
{
    // The height follows from the sample at this width, so the hint changes with the sample, which
    // is why setSample may call updateGeometry.
    return { 420, heightForWidth(420) };
}

QSize InvoiceSampleView::minimumSizeHint() const
{
    return { 240, heightForWidth(240) };
}

void InvoiceSampleView::paintEvent(QPaintEvent *)
{
    // Counts paint events, not samples set: several setSample calls may be merged into one
    // repaint.
    ++_paints;
    QPainter painter(this);
    paintInvoiceSample(&painter, QPointF(), width(), _sample, font());
}

} // namespace tarvello
