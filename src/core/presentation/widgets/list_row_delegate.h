// Rows of a list drawn as the screens show results and choices: a symbol tile, a bold
// title, a secondary line and an optional badge, or a section header with its count.
#pragma once

#include <QtWidgets/QStyledItemDelegate>

class QListWidgetItem;

namespace tarvello {

// Reads its texts from the item roles below and its colours from the theme of the view it
// paints (the light or dark palette, told apart by the view's text colour).
class ListRowDelegate final : public QStyledItemDelegate
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ListRowDelegate)

public:
    enum Role {
        GlyphRole = Qt::UserRole + 40, // the symbol in the tile
        TitleRole,
        SubtitleRole,
        BadgeRole, // text of the badge on the right; none when empty
        ColourRole, // QRgb of the tile and badge
        HeaderRole, // true: a section header, TitleRole left and BadgeRole right
        ChosenRole, // true: the row is the current answer and carries a check mark
    };
    // How the secondary line fits: wrapped over as many lines as it needs (a row is never
    // cut), or kept to one line with an ellipsis.
    enum class Subtitle { wrap, elide };

    ListRowDelegate(Subtitle subtitle, bool arrow, QObject *parent = nullptr);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    // Fills a list item's roles. Its display text stays readable without the painting, for
    // tests and assistive tools: the title, the badge in brackets, and the subtitle below.
    static void setRow(QListWidgetItem *item, const QString &glyph, const QString &title, const QString &subtitle,
        const QString &badge = QString(), QRgb colour = 0, bool chosen = false);
    static void setHeader(QListWidgetItem *item, const QString &title, const QString &count);

private:
    struct Geometry;
    Geometry layout(const QStyleOptionViewItem &option, const QModelIndex &index, int width) const;

    Subtitle _subtitle;
    bool _arrow;
};

} // namespace tarvello
