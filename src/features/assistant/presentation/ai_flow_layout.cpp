// The wrapping row of a card's buttons.
#include "features/assistant/presentation/ai_flow_layout.h"

#include <QtWidgets/QWidget>

#include <algorithm>

namespace tarvello {

AiFlowLayout::AiFlowLayout(int horizontalGap, int verticalGap, QWidget *parent)
    : QLayout(parent)
    , _horizontalGap(horizontalGap)
    , _verticalGap(verticalGap)
{
    // arrange() and sizeHint() do not count margins, so the style's default ones must not apply.
    setContentsMargins(0, 0, 0, 0);
}

AiFlowLayout::~AiFlowLayout()
{
    // The layout owns its items, and the base class does not delete them; the widgets behind them
    // belong to their parent widget.
    for (QLayoutItem *item : _items)
        delete item;
}

void AiFlowLayout::addItem(QLayoutItem *item)
{
    _items.push_back(item);
}

int AiFlowLayout::count() const
{
    return int(_items.size());
}

QLayoutItem *AiFlowLayout::itemAt(int index) const
{
    // Qt walks a layout by raising the index until it gets null, so an index past the end must not
    // fail.
    return index >= 0 && index < count() ? _items[std::size_t(index)] : nullptr;
}

QLayoutItem *AiFlowLayout::takeAt(int index)
{
    if (index < 0 || index >= count())
        return nullptr;
    // From here on the caller owns the item; the destructor no longer sees it.
    QLayoutItem *item = _items[std::size_t(index)];
    _items.erase(_items.begin() + index);
    return item;
}

Qt::Orientations AiFlowLayout::expandingDirections() const
{
    return {};
}

bool AiFlowLayout::hasHeightForWidth() const
{
    return true;
}

int AiFlowLayout::heightForWidth(int width) const
{
    return arrange(QRect(0, 0, width, 0), false);
}

QSize AiFlowLayout::minimumSize() const
{
    QSize size;
    // Every item can stand on a line of its own, so the widest and the tallest item set the
    // minimum.
    for (const QLayoutItem *item : _items)
        size = size.expandedTo(item->minimumSize());
    return size;
}

QSize AiFlowLayout::sizeHint() const
{
    // One line of everything: what the row would like when nothing has to wrap.
    int width = 0;
    int height = 0;
    for (const QLayoutItem *item : _items) {
        if (item->isEmpty())
            continue;
        // The gap goes only between items: widths 80 and 60 with a gap of 8 give 148.
        width += (width > 0 ? _horizontalGap : 0) + item->sizeHint().width();
        height = std::max(height, item->sizeHint().height());
    }
    return { width, height };
}

void AiFlowLayout::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

int AiFlowLayout::arrange(const QRect &rect, bool place) const
{
    int x = rect.x();
    int y = rect.y();
    int lineHeight = 0;
    for (QLayoutItem *item : _items) {
        if (item->isEmpty())
            continue;
        const QSize hint = item->sizeHint();
        // An item wider than the row is narrowed to the row instead of sticking out.
        const int width = std::min(hint.width(), std::max(1, rect.width()));
        // The first item of a line never wraps, which rules out empty lines. right() is the last
        // pixel inside, hence the + 1: in a row of 200 with a gap of 8, two items of 96 end
        // exactly at 200 and share a line, while two of 97 would end at 202 and wrap.
        if (x > rect.x() && x + width > rect.right() + 1) {
            x = rect.x();
            y += lineHeight + _verticalGap;
            lineHeight = 0;
        }
        if (place)
            item->setGeometry(QRect(QPoint(x, y), QSize(width, hint.height())));
        x += width + _horizontalGap;
        lineHeight = std::max(lineHeight, hint.height());
    }
    return y + lineHeight - rect.y();
}

} // namespace tarvello
