// The report row cards and their painting.
#include "features/reports/presentation/report_row_list.h"

#include "core/theme/palette.h"

#include <QtGui/QKeyEvent>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QStyledItemDelegate>

#include <algorithm>
#include <utility>

namespace tarvello {

namespace {

// Stores report rows, lays them out as cards and paints them. ReportRowList passes a finished
// list, or a count and a maker, to ReportRowModel and then fixes its own height to the row count
// times kRowHeight, leaving the scrolling to the page around it. ReportRowDelegate reads each row
// straight from the model, not through data(), and gets its rectangles from cardGeometry().
// chipRect() uses the same function, so a click is tested against the place where the chip was
// painted. Rows from a maker are built on first use and cached.
constexpr int kGap = 8; // below each card
constexpr int kPad = 14;
constexpr int kBadge = 36;

QFont sized(const QFont &base, int pixels, bool bold)
{
    QFont font = base;
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

// Where the parts of one card go.
struct CardGeometry
{
    QRectF card;
    QRectF lead; // badge or leading chip; empty when none
    QRectF texts;
    QRectF amount;
    QRectF chip; // or the note
};

// Works from the left edge inwards, then from the right, and gives the texts what remains. The
// fonts measured here must match those used in paint(), or text will not fit its rectangle. For a
// 400 by 72 item at the origin, the card spans 0.5 to 399.5 across and 0.5 to 63.5 down, with its
// middle at 32.
CardGeometry cardGeometry(const QRect &itemRect, const ReportListRow &row, const QFont &base)
{
    CardGeometry g;
    // The half pixel inset puts a one pixel outline on pixel centres, so it stays crisp under
    // antialiasing and inside the item.
    g.card = QRectF(itemRect.adjusted(0, 0, 0, -kGap)).adjusted(0.5, 0.5, -0.5, -0.5);
    QRectF inner = g.card.adjusted(kPad, 0, -kPad, 0);
    const qreal middle = g.card.center().y();
    // A leading chip wins over a badge when a row has both; paint() tests them in the same order.
    if (!row.leadingChip.isEmpty()) {
        const QFontMetrics chip(sized(base, 11, true));
        const qreal width = chip.horizontalAdvance(row.leadingChip) + 16;
        g.lead = QRectF(inner.left(), middle - (chip.height() + 6) / 2.0, width, chip.height() + 6);
        // Moving the left edge keeps the later width limit and the texts clear of the lead. With a
        // badge, 14.5 + 36 + 14 makes it 64.5.
        inner.setLeft(g.lead.right() + kPad);
    } else if (!row.badge.isEmpty()) {
        g.lead = QRectF(inner.left(), middle - kBadge / 2.0, kBadge, kBadge);
        inner.setLeft(g.lead.right() + kPad);
    }
    const QFontMetrics amount(sized(base, 15, true));
    const QFontMetrics small(sized(base, 11, !row.chip.isEmpty()));
    const QString under = row.chip.isEmpty() ? row.note : row.chip;
    // The extra 16 is the pill's side padding, 8 on each side; a note has none. The right column
    // takes the wider of amount and label, but at most 55% of the inner width, so a long figure
    // cannot push out the title.
    const qreal underWidth = under.isEmpty() ? 0 : small.horizontalAdvance(under) + (row.chip.isEmpty() ? 0 : 16);
    // A few pixels more than the advance, so a figure that fits is never cut.
    const qreal rightWidth = std::min<qreal>(
        std::max<qreal>(amount.horizontalAdvance(row.trailing) + 4, underWidth + 2), inner.width() * 0.55);
    const qreal right = inner.right();
    if (under.isEmpty()) {
        g.amount = QRectF(right - rightWidth, g.card.top(), rightWidth, g.card.height());
    } else {
        const qreal underHeight = small.height() + (row.chip.isEmpty() ? 0 : 4);
        // Amount and label are centred as one block. With heights of 18 for the amount and 18 for
        // the chip, the block is 40 high and starts at 12 for a middle of 32, so the chip starts
        // at 34.
        const qreal top = middle - (amount.height() + 4 + underHeight) / 2.0;
        g.amount = QRectF(right - rightWidth, top, rightWidth, amount.height());
        // A chip shrinks to its text so the pill hugs it; a note takes the whole column and is
        // right-aligned when drawn.
        const qreal width = row.chip.isEmpty() ? rightWidth : std::min(underWidth, rightWidth);
        g.chip = QRectF(right - width, top + amount.height() + 4, width, underHeight);
    }
    // An inner span of 64.5 to 385.5 with a right column of 100 leaves 385.5 - 100 - 14 - 64.5 =
    // 207. On a very narrow card the result would be negative, so it stops at 0.
    g.texts = QRectF(
        inner.left(), g.card.top(), std::max<qreal>(0, right - rightWidth - kPad - inner.left()), g.card.height());
    return g;
}

// Uses one colour twice, faint for the fill and as given for the text. The painter's pen, brush
// and font are left changed, so whatever is drawn next must set its own.
void drawPill(QPainter *painter, const QRectF &rect, const QString &text, QRgb colour, const QFont &font)
{
    QColor fill = QColor::fromRgba(colour);
    fill.setAlphaF(0.15f);
    painter->setPen(Qt::NoPen);
    painter->setBrush(fill);
    painter->drawRoundedRect(rect, rect.height() / 2, rect.height() / 2);
    painter->setFont(font);
    painter->setPen(QColor::fromRgba(colour));
    painter->drawText(rect, Qt::AlignCenter, text);
}

class ReportRowDelegate final : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // The same height for every row, which the list's uniform item sizes and its count-based
    // height both rely on.
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const override
    {
        return QSize(option.rect.width(), ReportRowList::kRowHeight);
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const auto *model = qobject_cast<const ReportRowModel *>(index.model());
        if (!model || index.row() >= model->size())
            return;
        // For rows from a maker, this call is what builds the row the first time it is painted.
        const ReportListRow &row = model->row(index.row());
        // Told apart by the text colour: the list's own background is transparent.
        const bool dark = option.palette.color(QPalette::Text).lightness() > 128;
        const palette::Colours &c = palette::colours(dark);
        const CardGeometry g = cardGeometry(option.rect, row, option.font);

        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        // The view sets this state on the current row while the list has the focus, so the accent
        // outline follows the keyboard.
        const bool current = option.state.testFlag(QStyle::State_HasFocus);
        painter->setPen(QPen(QColor::fromRgba(current ? palette::reports::kAccent : c.cardBorder), current ? 2 : 1));
        painter->setBrush(QColor::fromRgba(c.menuBackground));
        painter->drawRoundedRect(g.card, palette::radius::kCard, palette::radius::kCard);

        if (!row.leadingChip.isEmpty()) {
            drawPill(painter, g.lead, row.leadingChip, row.leadingChipColour, sized(option.font, 11, true));
        } else if (!row.badge.isEmpty()) {
            QColor fill = QColor::fromRgba(row.badgeColour);
            fill.setAlphaF(0.12f);
            painter->setPen(Qt::NoPen);
            painter->setBrush(fill);
            // One character gets 16 pixels, two or three get 12 (\"30d\"), longer ones 10.
            painter->drawEllipse(g.lead);
            // A day count ("120d") needs a smaller face than an arrow.
            const int pixels = row.badge.size() <= 1 ? 16 : (row.badge.size() <= 3 ? 12 : 10);
            painter->setFont(sized(option.font, pixels, true));
            painter->setPen(QColor::fromRgba(row.badgeColour));
            painter->drawText(g.lead, Qt::AlignCenter, row.badge);
        }

        const QColor text = QColor::fromRgba(c.mainText);
        const QFont amountFont = sized(option.font, 15, true);
        painter->setFont(amountFont);
        // 0 means no colour was given; used as a colour it would be fully transparent and hide the
        // amount.
        painter->setPen(row.trailingColour ? QColor::fromRgba(row.trailingColour) : text);
        painter->drawText(g.amount, Qt::AlignRight | Qt::AlignVCenter,
            QFontMetrics(amountFont).elidedText(row.trailing, Qt::ElideLeft, int(g.amount.width())));
        if (!row.chip.isEmpty()) {
            drawPill(painter, g.chip, row.chip, row.chipColour, sized(option.font, 11, true));
        } else if (!row.note.isEmpty()) {
            const QFont noteFont = sized(option.font, 11, false);
            painter->setFont(noteFont);
            painter->setPen(QColor::fromRgba(c.secondaryText));
            painter->drawText(g.chip, Qt::AlignRight | Qt::AlignVCenter,
                QFontMetrics(noteFont).elidedText(row.note, Qt::ElideLeft, int(g.chip.width())));
        }

        const QFont titleFont = sized(option.font, 14, true);
        const QFont subtitleFont = sized(option.font, 12, false);
        const QFontMetrics titleMetrics(titleFont);
        const QFontMetrics subtitleMetrics(subtitleFont);
        // Title, a gap of 2 and subtitle are centred as one block: heights of 19 and 15 make 36,
        // which starts at 14 on a card centred at 32.
        const qreal block = titleMetrics.height() + 2 + subtitleMetrics.height();
        const qreal top = g.card.center().y() - block / 2;
        const int width = int(g.texts.width());
        painter->setFont(titleFont);
        painter->setPen(text);
        painter->drawText(QRectF(g.texts.left(), top, g.texts.width(), titleMetrics.height()),
            Qt::AlignLeft | Qt::AlignVCenter, titleMetrics.elidedText(row.title, Qt::ElideRight, width));
        painter->setFont(subtitleFont);
        painter->setPen(QColor::fromRgba(c.secondaryText));
        painter->drawText(
            QRectF(g.texts.left(), top + titleMetrics.height() + 2, g.texts.width(), subtitleMetrics.height()),
            Qt::AlignLeft | Qt::AlignVCenter, subtitleMetrics.elidedText(row.subtitle, Qt::ElideRight, width));
        // The view uses the same painter for the other rows, so the pen, font and render hint must
        // not leak out.
        painter->restore();
    }
};

} // namespace

ReportRowModel::ReportRowModel(QObject *parent)
    : QAbstractListModel(parent)
{ }

// The count is read before the list is moved from. Clearing the maker makes row() read the list
// directly.
void ReportRowModel::setRows(QList<ReportListRow> rows)
{
    beginResetModel();
    _count = rows.size();
    _rows = std::move(rows);
    _make = nullptr;
    _made.clear();
    endResetModel();
}

// Nothing is made here. `make` is kept and called later, so whatever it captures must stay valid
// until the next setRows() or the end of the model. A negative count becomes 0; a positive one
// needs a callable `make`, since _rows is empty.
void ReportRowModel::setRows(qsizetype count, RowMaker make)
{
    beginResetModel();
    _count = std::max<qsizetype>(0, count);
    _rows.clear();
    _make = std::move(make);
    _made.clear();
    endResetModel();
}

// The reference survives further row() calls, because adding to an unordered_map does not move its
// elements. It ends with the next setRows(), or when rows() moves everything into the list and
// clears the cache.
const ReportListRow &ReportRowModel::row(qsizetype index) const
{
    if (!_make || _rows.size() == _count)
        return _rows.at(index);
    auto found = _made.find(index);
    if (found == _made.end())
        found = _made.emplace(index, _make(index)).first;
    return found->second;
}

// Fills the list once, taking rows already made from the cache. With 3000 rows of which 12 were
// drawn, the maker runs 2988 times. Afterwards the sizes match, so row() uses the list and the
// cache can go.
const QList<ReportListRow> &ReportRowModel::rows() const
{
    if (_rows.size() != _count) {
        QList<ReportListRow> all;
        all.reserve(_count);
        for (qsizetype i = 0; i < _count; ++i)
            all.append(row(i));
        _rows = std::move(all);
        _made.clear();
    }
    return _rows;
}

// The list is flat: a valid parent is a row, and rows have no children.
int ReportRowModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(_count);
}

QVariant ReportRowModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= _count)
        return {};
    const ReportListRow &shown = row(index.row());
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole) {
        // Title, subtitle and amount keep their lines even when empty, so their positions are
        // fixed; the chips and the note follow only when they have text.
        QString text = shown.title + QLatin1Char('\n') + shown.subtitle + QLatin1Char('\n') + shown.trailing;
        for (const QString &extra : { shown.leadingChip, shown.chip, shown.note })
            if (!extra.isEmpty())
                text += QLatin1Char('\n') + extra;
        return text;
    }
    if (role == RowRole)
        return index.row();
    return {};
}

ReportRowList::ReportRowList(QWidget *parent)
    : QListView(parent)
    , _model(new ReportRowModel(this))
{
    setObjectName(QStringLiteral("reportRowList"));
    setModel(_model);
    setItemDelegate(new ReportRowDelegate(this));
    // Lets the view measure one row and reuse the result, which matters with thousands of rows.
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFrameShape(QFrame::NoFrame);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The cards draw their own background; the page shows between them.
    viewport()->setAutoFillBackground(false);
    setStyleSheet(QStringLiteral("QListView { background: transparent; border: none; }"
                                 "QListView::item { background: transparent; border: none; }"));
}

void ReportRowList::setRows(QList<ReportListRow> rows)
{
    // The model goes first, because sizeHint() reads its new count: 3 rows give a height of 216.
    _model->setRows(std::move(rows));
    setFixedHeight(sizeHint().height());
    updateGeometry();
}

void ReportRowList::setRows(qsizetype count, ReportRowModel::RowMaker make)
{
    _model->setRows(count, std::move(make));
    setFixedHeight(sizeHint().height());
    updateGeometry();
}

QSize ReportRowList::sizeHint() const
{
    return QSize(QListView::sizeHint().width(), int(_model->size()) * kRowHeight);
}

QSize ReportRowList::minimumSizeHint() const
{
    // Zero width lets the page become narrower than the view's preferred width, while the height
    // still covers every row.
    return QSize(0, sizeHint().height());
}

// Any row number is accepted; one out of range gives an empty rectangle, which contains no point.
// Rounding goes outwards, so a pixel the chip only partly covers still counts as part of it.
QRect ReportRowList::chipRect(int row) const
{
    if (row < 0 || row >= _model->size() || _model->row(row).chip.isEmpty())
        return {};
    const QRect item = visualRect(_model->index(row));
    return cardGeometry(item, _model->row(row), font()).chip.toAlignedRect();
}

// Walks up to the nearest scroll area and moves that one only. Without such an ancestor nothing
// scrolls.
void ReportRowList::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    QListView::currentChanged(current, previous);
    if (!current.isValid())
        return;
    for (QWidget *ancestor = parentWidget(); ancestor; ancestor = ancestor->parentWidget()) {
        if (auto *area = qobject_cast<QScrollArea *>(ancestor)) {
            if (QWidget *page = area->widget()) {
                const QRect row = visualRect(current);
                // ensureVisible() expects coordinates of the scrolled page, while visualRect()
                // gives those of this list's viewport.
                const QPoint centre = viewport()->mapTo(page, row.center());
                // The margin is measured from the row's centre: 72 / 2 + 8 = 44 up and down, which
                // covers the whole row and 8 pixels beyond.
                area->ensureVisible(centre.x(), centre.y(), 0, kRowHeight / 2 + 8);
            }
            return;
        }
    }
}

void ReportRowList::keyPressEvent(QKeyEvent *event)
{
    const int key = event->key();
    // Rows without a chip leave these keys to QListView, as does a list with no current row.
    if ((key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) && currentIndex().isValid()
        && !_model->row(currentIndex().row()).chip.isEmpty()) {
        Q_EMIT chipActivated(currentIndex().row());
        event->accept();
        return;
    }
    QListView::keyPressEvent(event);
}

// The base class gets the event after a chip click too, so its own handling of the press still
// completes.
void ReportRowList::mouseReleaseEvent(QMouseEvent *event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    if (index.isValid() && event->button() == Qt::LeftButton
        && chipRect(index.row()).contains(event->position().toPoint()))
        Q_EMIT chipActivated(index.row());
    QListView::mouseReleaseEvent(event);
}

} // namespace tarvello
