// Draws the cart's text cells from text laid out once: a cell's text is shaped when it
// first shows or changes, not on every paint (a scan repaints every visible row).
#pragma once

#include <QtCore/QHash>
#include <QtGui/QFont>
#include <QtWidgets/QStyledItemDelegate>

#include <memory>

class QTextLayout;

namespace tarvello {

class CartTextDelegate final : public QStyledItemDelegate
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CartTextDelegate)

public:
    explicit CartTextDelegate(QObject *parent = nullptr);
    ~CartTextDelegate() override;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    // How many laid-out texts are kept (for tests).
    qsizetype keptLayouts() const { return _layouts.size(); }
    // The column whose texts are lines that never wrap: each is cut with an ellipsis
    // instead (the item's name and tax label, whose words wrapped past the row's height).
    void setOneLineColumn(int column) { _oneLineColumn = column; }

    struct Key
    {
        QString text;
        QFont font;
        QSize room;
        int alignment = 0;
        bool wrap = false;
        bool rightToLeft = false;
        friend bool operator==(const Key &, const Key &) = default;
    };

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override;

private:
    // The text laid out as the style lays it out, where it is drawn inside its room; none
    // when the style would cut it (an elided or clipped text is drawn by the style itself).
    struct Laid
    {
        std::shared_ptr<const QTextLayout> layout;
        QPointF at;
    };
    const Laid &laidOut(const Key &key) const;

    mutable QHash<Key, Laid> _layouts;
    int _oneLineColumn = -1;
};

size_t qHash(const CartTextDelegate::Key &key, size_t seed = 0) noexcept;

} // namespace tarvello
