// The cart's text cells, drawn from kept layouts.
#include "features/billing/presentation/widgets/cart_text_delegate.h"

#include <QtGui/QPainter>
#include <QtGui/QTextLayout>
#include <QtWidgets/QApplication>
#include <QtWidgets/QStyle>

namespace tarvello {

namespace {

// More than a screenful of carts' worth of cells; past it the kept layouts start afresh.
constexpr qsizetype kMostLayouts = 4096;

} // namespace

size_t qHash(const CartTextDelegate::Key &key, size_t seed) noexcept
{
    return qHashMulti(
        seed, key.text, key.font, key.room.width(), key.room.height(), key.alignment, key.wrap, key.rightToLeft);
}

CartTextDelegate::CartTextDelegate(QObject *parent)
    : QStyledItemDelegate(parent)
{ }

CartTextDelegate::~CartTextDelegate() = default;

void CartTextDelegate::initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    if (index.column() == _oneLineColumn)
        option->features &= ~QStyleOptionViewItem::WrapText;
}

const CartTextDelegate::Laid &CartTextDelegate::laidOut(const Key &key) const
{
    if (const auto found = _layouts.constFind(key); found != _layouts.cend())
        return *found;
    if (_layouts.size() >= kMostLayouts)
        _layouts.clear();
    // As the style lays out an item's text: one line after another across the whole room,
    // the block placed by the vertical alignment, each line by the horizontal one.
    auto layout = std::make_shared<QTextLayout>(key.text, key.font);
    QTextOption option;
    option.setWrapMode(key.wrap ? QTextOption::WordWrap : QTextOption::ManualWrap);
    option.setTextDirection(key.rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
    option.setAlignment(
        QStyle::visualAlignment(key.rightToLeft ? Qt::RightToLeft : Qt::LeftToRight, Qt::Alignment(key.alignment)));
    layout->setTextOption(option);
    layout->setCacheEnabled(true); // keeps the shaped glyphs for every later paint
    qreal height = 0;
    bool fits = true;
    layout->beginLayout();
    for (QTextLine line = layout->createLine(); line.isValid(); line = layout->createLine()) {
        line.setLineWidth(key.room.width());
        line.setPosition(QPointF(0, height));
        height += line.height();
        fits = fits && line.naturalTextWidth() <= key.room.width();
    }
    layout->endLayout();
    const QSize block = layout->boundingRect().size().toSize();
    fits = fits && block.height() <= key.room.height();
    Laid laid;
    if (fits) {
        const QRect placed = QStyle::alignedRect(Qt::LeftToRight, Qt::Alignment(key.alignment) & Qt::AlignVertical_Mask,
            block, QRect(QPoint(0, 0), key.room));
        laid.at = QPointF(0, placed.top());
        laid.layout = std::move(layout);
    }
    return *_layouts.insert(key, laid);
}

void CartTextDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    // Only plain text in a cell that is neither selected, focused nor being edited.
    const auto plain
        = QStyleOptionViewItem::HasDisplay | QStyleOptionViewItem::WrapText | QStyleOptionViewItem::Alternate;
    if ((opt.features & ~plain)
        || (opt.state & (QStyle::State_Selected | QStyle::State_HasFocus | QStyle::State_Editing))) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    const QWidget *widget = opt.widget;
    QStyle *style = widget ? widget->style() : QApplication::style();
    if (opt.text.isEmpty()) { // under a cell widget: only the item's own background, as the style draws it
        style->drawPrimitive(QStyle::PE_PanelItemViewItem, &opt, painter, widget);
        return;
    }
    // The text's room does not depend on the text itself: asked without it, the style
    // does not shape it.
    QStyleOptionViewItem bare = opt;
    bare.text.clear();
    bare.features &= ~QStyleOptionViewItem::HasDisplay;
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
    const QRect room
        = style->subElementRect(QStyle::SE_ItemViewItemText, &bare, widget).adjusted(margin, 0, -margin, 0);
    const Laid &laid = laidOut({ opt.text, opt.font, room.size(), int(opt.displayAlignment),
        bool(opt.features & QStyleOptionViewItem::WrapText), opt.direction == Qt::RightToLeft });
    if (!laid.layout) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    style->drawPrimitive(QStyle::PE_PanelItemViewItem, &opt, painter, widget);
    QPalette::ColorGroup group = opt.state & QStyle::State_Enabled ? QPalette::Normal : QPalette::Disabled;
    if (group == QPalette::Normal && !(opt.state & QStyle::State_Active))
        group = QPalette::Inactive;
    painter->save();
    painter->setClipRect(opt.rect);
    painter->setPen(opt.palette.color(group, QPalette::Text));
    laid.layout->draw(painter, room.topLeft() + laid.at);
    painter->restore();
}

} // namespace tarvello
