// Result and choice rows: tile, title, secondary line, badge; section headers.
#include "core/presentation/widgets/list_row_delegate.h"

#include "core/theme/palette.h"

#include <QtGui/QPainter>
#include <QtWidgets/QAbstractItemView>
#include <QtWidgets/QListWidgetItem>

namespace tarvello {

namespace {

// Paints list rows and section headers from data that the static setters store in item roles. One
// layout routine computes a row's rectangles for both measuring and painting, so the height a row
// is given matches what is drawn in it. Painting uses the same fonts and the same title text,
// check mark included, as the layout does; a change to one has to be made in the other, or wrapped
// text gets cut. Headers skip that layout and have a fixed height.
constexpr int kPadding = 10;
constexpr int kTile = 36;
constexpr int kGap = 12;
constexpr int kHeaderHeight = 30;
constexpr int kBadgePadding = 8;

// Light text means the dark theme. (The window colour cannot tell: a list drawn over its
// panel has a transparent one.)
bool isDarkView(const QStyleOptionViewItem &option)
{
    return option.palette.color(QPalette::Text).lightness() > 128;
}

QFont sized(QFont font, int pixels, int weight)
{
    font.setPixelSize(pixels);
    font.setWeight(QFont::Weight(weight));
    return font;
}

// Alpha runs from 0 to 255, so 36 gives a tint of about 14 percent and 60 about 24 percent.
QColor tinted(QRgb colour, int alpha)
{
    QColor c = QColor::fromRgba(colour);
    c.setAlpha(alpha);
    return c;
}

} // namespace

// Rectangles are relative to the row's own top left corner; paint() shifts them to where the row
// lies in the view.
struct ListRowDelegate::Geometry
{
    QRect tile;
    QRect title;
    QRect subtitle;
    QRect badge;
    QRect arrow;
    int height = 0;
};

ListRowDelegate::ListRowDelegate(Subtitle subtitle, bool arrow, QObject *parent)
    : QStyledItemDelegate(parent)
    , _subtitle(subtitle)
    , _arrow(arrow)
{ }

void ListRowDelegate::setRow(QListWidgetItem *item, const QString &glyph, const QString &title, const QString &subtitle,
    const QString &badge, QRgb colour, bool chosen)
{
    QString text = title;
    if (!badge.isEmpty())
        text += QStringLiteral("   [") + badge + QLatin1Char(']');
    if (!subtitle.isEmpty())
        text += QLatin1Char('\n') + subtitle;
    item->setText(text);
    item->setData(GlyphRole, glyph);
    item->setData(TitleRole, title);
    item->setData(SubtitleRole, subtitle);
    item->setData(BadgeRole, badge);
    // A colour of 0 means none given: an invalid value is stored, and paint() falls back to the
    // accent colour.
    item->setData(ColourRole, colour ? QVariant(uint(colour)) : QVariant());
    item->setData(ChosenRole, chosen);
    item->setToolTip(subtitle.isEmpty() ? title : title + QStringLiteral(" — ") + subtitle);
}

void ListRowDelegate::setHeader(QListWidgetItem *item, const QString &title, const QString &count)
{
    item->setText(title + QStringLiteral("    ") + count);
    item->setData(HeaderRole, true);
    item->setData(TitleRole, title);
    item->setData(BadgeRole, count);
    // Without flags a header can be neither selected nor activated, and keyboard movement passes
    // over it.
    item->setFlags(Qt::NoItemFlags);
}

// Works inward from the right edge: arrow first, then badge, and the text gets what is left. With
// width 480, an arrow and a badge text 40 wide, right goes 470, 450, then 450 - 56 - 12 = 382; the
// text starts at 58 and is 324 wide.
ListRowDelegate::Geometry ListRowDelegate::layout(
    const QStyleOptionViewItem &option, const QModelIndex &index, int width) const
{
    Geometry g;
    const QFont titleFont = sized(option.font, palette::font::kBody + 1, palette::font::kBold);
    const QFont smallFont = sized(option.font, palette::font::kCaption, QFont::Normal);
    const QFont badgeFont = sized(option.font, palette::font::kCaption - 1, palette::font::kBold);
    const QString badge = index.data(BadgeRole).toString();
    int right = width - kPadding;
    if (_arrow) {
        // Vertical positions stay 0 here because the row's height is known only after the texts
        // are measured.
        g.arrow = QRect(right - 14, 0, 14, 0);
        right -= 14 + kGap / 2;
    }
    if (!badge.isEmpty()) {
        const int badgeWidth = QFontMetrics(badgeFont).horizontalAdvance(badge) + 2 * kBadgePadding;
        g.badge = QRect(right - badgeWidth, 0, badgeWidth, QFontMetrics(badgeFont).height() + 6);
        right -= badgeWidth + kGap;
    }
    const int left = kPadding + kTile + kGap;
    // The floor of 40 keeps the width positive for wrapping and eliding in a very narrow view.
    const int textWidth = qMax(40, right - left);
    const QFontMetrics titleMetrics(titleFont);
    const QFontMetrics smallMetrics(smallFont);
    const bool chosen = index.data(ChosenRole).toBool();
    // The check mark is measured with the title, since it can push the last word onto another
    // line.
    const QString title = index.data(TitleRole).toString() + (chosen ? QStringLiteral("  ✓") : QString());
    int titleHeight = titleMetrics.height();
    int subtitleHeight = 0;
    const QString subtitle = index.data(SubtitleRole).toString();
    if (_subtitle == Subtitle::wrap) {
        // The height of 10000 is only a generous limit; the result is the height the text needs
        // when wrapped at textWidth.
        titleHeight = titleMetrics.boundingRect(QRect(0, 0, textWidth, 10000), Qt::TextWordWrap, title).height();
        if (!subtitle.isEmpty())
            subtitleHeight
                = smallMetrics.boundingRect(QRect(0, 0, textWidth, 10000), Qt::TextWordWrap, subtitle).height();
    } else if (!subtitle.isEmpty()) {
        subtitleHeight = smallMetrics.height();
    }
    // The 2 pixel gap counts only when there is a subtitle. A title of 20 with a subtitle of 16
    // gives 38, so the row is 38 + 20 = 58 high; the title alone gives 36 + 20 = 56, as the tile
    // sets the minimum.
    const int textHeight = titleHeight + (subtitleHeight ? 2 + subtitleHeight : 0);
    g.height = qMax(kTile, textHeight) + 2 * kPadding;
    const int top = (g.height - textHeight) / 2;
    g.tile = QRect(kPadding, (g.height - kTile) / 2, kTile, kTile);
    g.title = QRect(left, top, textWidth, titleHeight);
    g.subtitle = QRect(left, top + titleHeight + 2, textWidth, subtitleHeight);
    g.badge.moveTop((g.height - g.badge.height()) / 2);
    // The arrow's box spans the whole row, so drawing it centred puts it at mid-height.
    g.arrow.setTop(0);
    g.arrow.setHeight(g.height);
    return g;
}

QSize ListRowDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // A size set on the item itself wins over any measuring, for headers as well.
    if (const QVariant fixed = index.data(Qt::SizeHintRole); fixed.isValid())
        return fixed.toSize();
    if (index.data(HeaderRole).toBool())
        return { option.rect.width(), kHeaderHeight };
    // Rows are as wide as the view shows them, so a wrapped line is measured at that width.
    int width = option.rect.width();
    if (const auto *view = qobject_cast<const QAbstractItemView *>(option.widget))
        width = view->viewport()->width();
    // A view not yet laid out may have no width; 480 stands in so that text is not measured
    // against nothing.
    if (width <= 0)
        width = 480;
    return { width, layout(option, index, width).height };
}

void ListRowDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const bool dark = isDarkView(option);
    const palette::Colours &c = palette::colours(dark);
    // The view goes on using this painter for other rows, so each way out of this method has to
    // restore it.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const QRect rect = option.rect;
    const QString badge = index.data(BadgeRole).toString();

    if (index.data(HeaderRole).toBool()) {
        const QFont headerFont = sized(option.font, palette::font::kCaption - 1, palette::font::kBold);
        painter->setFont(headerFont);
        painter->setPen(QColor::fromRgba(c.faintText));
        const QRect inner = rect.adjusted(kPadding, 0, -kPadding, 0);
        painter->drawText(inner, Qt::AlignLeft | Qt::AlignVCenter, index.data(TitleRole).toString());
        painter->drawText(inner, Qt::AlignRight | Qt::AlignVCenter, badge);
        painter->restore();
        return;
    }

    // Laid out at the width really painted. Wrapped lines fit the row's height as long as this
    // equals the width sizeHint() measured with.
    const Geometry g = layout(option, index, rect.width());
    const auto at = [&rect](QRect r) { return r.translated(rect.topLeft()); };
    const bool selected = option.state & QStyle::State_Selected;
    const bool hovered = option.state & QStyle::State_MouseOver;
    // The inset leaves room for the 1.5 pixel outline inside the row, so it does not spill onto
    // its neighbours.
    const QRectF card = QRectF(rect).adjusted(2, 1, -2, -1);
    if (selected) {
        painter->setPen(QPen(QColor::fromRgba(palette::brand::kAccent), 1.5));
        painter->setBrush(QColor::fromRgba(c.rowSelected));
        painter->drawRoundedRect(card, palette::radius::kSmall, palette::radius::kSmall);
    } else {
        if (hovered) {
            painter->setPen(Qt::NoPen);
            painter->setBrush(QColor::fromRgba(c.chipFill));
            painter->drawRoundedRect(card, palette::radius::kSmall, palette::radius::kSmall);
        }
        // The divider is drawn only under unselected rows; a selected one has its outline instead.
        painter->setPen(QColor::fromRgba(c.hairline));
        painter->drawLine(rect.left() + kPadding, rect.bottom(), rect.right() - kPadding, rect.bottom());
    }

    const QVariant colourValue = index.data(ColourRole);
    const QRgb colour = colourValue.isValid() ? QRgb(colourValue.toUInt()) : palette::brand::kAccent;
    painter->setPen(Qt::NoPen);
    painter->setBrush(tinted(colour, dark ? 60 : 36));
    painter->drawRoundedRect(at(g.tile), palette::radius::kSmall, palette::radius::kSmall);
    QFont glyphFont = option.font;
    glyphFont.setPixelSize(18);
    painter->setFont(glyphFont);
    painter->setPen(QColor::fromRgba(colour));
    painter->drawText(at(g.tile), Qt::AlignCenter, index.data(GlyphRole).toString());

    const bool chosen = index.data(ChosenRole).toBool();
    const QString title = index.data(TitleRole).toString() + (chosen ? QStringLiteral("  ✓") : QString());
    const QString subtitle = index.data(SubtitleRole).toString();
    const QFont titleFont = sized(option.font, palette::font::kBody + 1, palette::font::kBold);
    const QFont smallFont = sized(option.font, palette::font::kCaption, QFont::Normal);
    painter->setFont(titleFont);
    painter->setPen(QColor::fromRgba(selected ? c.accentTintText : c.heading));
    if (_subtitle == Subtitle::wrap) {
        painter->drawText(at(g.title), Qt::TextWordWrap, title);
    } else {
        // Elided with the title font's own metrics, because the option's font has another size and
        // would cut at the wrong place.
        painter->drawText(at(g.title), Qt::AlignLeft | Qt::AlignVCenter,
            QFontMetrics(titleFont).elidedText(title, Qt::ElideRight, g.title.width()));
    }
    if (!subtitle.isEmpty()) {
        painter->setFont(smallFont);
        painter->setPen(QColor::fromRgba(c.bodyText));
        if (_subtitle == Subtitle::wrap) {
            painter->drawText(at(g.subtitle), Qt::TextWordWrap, subtitle);
        } else {
            painter->drawText(at(g.subtitle), Qt::AlignLeft | Qt::AlignVCenter,
                QFontMetrics(smallFont).elidedText(subtitle, Qt::ElideRight, g.subtitle.width()));
        }
    }

    if (!badge.isEmpty()) {
        const QRect pill = at(g.badge);
        painter->setPen(Qt::NoPen);
        painter->setBrush(tinted(colour, dark ? 70 : 40));
        // A radius of half the height makes the ends full half circles.
        painter->drawRoundedRect(pill, pill.height() / 2.0, pill.height() / 2.0);
        painter->setFont(sized(option.font, palette::font::kCaption - 1, palette::font::kBold));
        // The badge text in its own colour, lightened on the dark panel where it is deep
        // and deepened on the light one, so it reads on its tint.
        QColor text = QColor::fromRgba(colour);
        // lighter(170) multiplies the HSV value by 1.7, so 100 becomes 170, while colours of
        // lightness 110 or more stay as they are on dark. darker(135) divides it by 1.35, so 135
        // becomes 100.
        if (dark && text.lightness() < 110)
            text = text.lighter(170);
        else if (!dark)
            text = text.darker(135);
        painter->setPen(text);
        painter->drawText(pill, Qt::AlignCenter, badge);
    }
    if (_arrow) {
        // Set again because the subtitle and badge may have left their own fonts on the painter.
        painter->setFont(titleFont);
        painter->setPen(QColor::fromRgba(selected ? palette::brand::kAccent : c.faintText));
        painter->drawText(at(g.arrow), Qt::AlignCenter, QStringLiteral("›"));
    }
    painter->restore();
}

} // namespace tarvello
