// The painted rows of the review of extracted lines.
#include "features/item_editor/presentation/extracted_item_delegate.h"

#include "core/models/smart_extracted_item.h"
#include "core/theme/palette.h"
#include "features/item_editor/domain/smart_import.h"

#include <QtGui/QFontDatabase>
#include <QtGui/QHelpEvent>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtWidgets/QAbstractItemView>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QToolTip>

namespace tarvello {

namespace {

// Paints each extracted bill line as a row with title, subtitle, barcode chip and two signs, and
// turns mouse releases on it into requests. fill() stores the texts in item roles, and parts()
// works out the rectangles from those roles and the font. Painting, clicks and tooltips all start
// from parts(), so a change of layout belongs there. The delegate does not edit the list itself:
// it emits signals with the row number and leaves the action to whoever is connected.
QFont boldOf(const QFont &font)
{
    QFont bold = font;
    bold.setBold(true);
    return bold;
}

QFont smallOf(const QFont &font, int pixels)
{
    QFont small = font;
    small.setPixelSize(pixels);
    return small;
}

// The size is fixed in pixels, so parts() and paint() start from the same font when they measure
// and draw the code.
QFont chipFont(const QFont &font)
{
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPixelSize(palette::font::kCaption - 1);
    Q_UNUSED(font);
    return mono;
}

} // namespace

ExtractedItemDelegate::ExtractedItemDelegate(bool dark, QObject *parent)
    : QStyledItemDelegate(parent)
    , _dark(dark)
{ }

// Has to run for an item before it is painted, and again when its line changes, because the rows
// are drawn from these roles alone. An empty code role means that there is no barcode.
void ExtractedItemDelegate::fill(QListWidgetItem *item, const SmartExtractedItem &line, const QString &currencySymbol)
{
    const QString title = smart_import::rowTitle(line);
    const QString subtitle = smart_import::rowSubtitle(line, currencySymbol);
    const QString code = smart_import::shownCode(line).value_or(QString());
    item->setData(TitleRole, title);
    item->setData(SubtitleRole, subtitle);
    item->setData(CodeRole, code);
    // paint() does not draw this text; it holds the same content as plain lines, with words in
    // place of a missing code.
    item->setText(title + QLatin1Char('\n') + subtitle + QLatin1Char('\n')
        + (code.isEmpty() ? QStringLiteral("No barcode") : code));
}

// Works inwards from both edges: the tile on the left and the two signs on the right are fixed,
// and the text gets what lies between. For a row from x = 0 that is 400px wide, the tile ends at
// 45, the remove sign starts at 365 and the edit sign at 333, so the text runs from 57 to 325.
ExtractedItemDelegate::Parts ExtractedItemDelegate::parts(
    const QRect &rect, const QModelIndex &index, const QFont &font) const
{
    Parts p;
    const QRect inner = rect.adjusted(10, 6, -6, -6);
    p.tile = QRect(inner.left(), inner.top() + 4, 36, 36);
    p.remove = QRect(inner.right() - 28, inner.center().y() - 14, 28, 28);
    p.edit = p.remove.translated(-32, 0);
    const int textLeft = p.tile.right() + 12;
    const int textRight = p.edit.left() - 8;
    const QFontMetrics bold(boldOf(font));
    const QString title = index.data(TitleRole).toString();
    const int badgeWidth
        = QFontMetrics(smallOf(font, palette::font::kCaption - 2)).horizontalAdvance(QStringLiteral("✎ Edit")) + 12;
    // The title gives way first, so the badge after it still fits. With 268px of text space and a
    // badge of 50px, a title 300px long is cut to 212px, while one of 120px gets 126px.
    const int titleWidth = qMax(0, qMin(bold.horizontalAdvance(title) + 6, textRight - textLeft - badgeWidth - 6));
    p.title = QRect(textLeft, inner.top(), titleWidth, bold.height());
    p.badge = QRect(p.title.right() + 6, inner.top() + 1, badgeWidth, bold.height() - 2);
    p.subtitle = QRect(textLeft, p.title.bottom() + 3, qMax(0, textRight - textLeft), QFontMetrics(font).height());
    const QString code = index.data(CodeRole).toString();
    const QFontMetrics mono(chipFont(font));
    // The two cases are measured in different fonts, because paint() draws the code in the
    // fixed-width font and the missing-code text in the row's own.
    const int chipWidth = code.isEmpty() ? QFontMetrics(font).horizontalAdvance(QStringLiteral("No barcode")) + 4
                                         : mono.horizontalAdvance(QStringLiteral("▦ ") + code) + 20;
    p.chip
        = QRect(textLeft, p.subtitle.bottom() + 4, qMin(chipWidth, qMax(0, textRight - textLeft)), mono.height() + 4);
    return p;
}

void ExtractedItemDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const palette::Colours &c = palette::colours(_dark);
    // The painter is shared with the other rows, so pen, brush, font and render hint must be put
    // back by the restore() at the end.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const QRect rect = option.rect;
    const bool current = option.state.testFlag(QStyle::State_HasFocus) || option.state.testFlag(QStyle::State_Selected);
    // The base class's paint() is not called, so this fill is what shows the background and the
    // selection.
    painter->fillRect(rect, QColor::fromRgba(current ? c.rowSelected : c.formPanel));
    const Parts p = parts(rect, index, option.font);

    QColor tint = QColor::fromRgba(palette::dialog_accent::kViolet);
    tint.setAlphaF(_dark ? 0.25 : 0.12);
    painter->setPen(Qt::NoPen);
    painter->setBrush(tint);
    painter->drawRoundedRect(p.tile, palette::radius::kSmall, palette::radius::kSmall);
    painter->setPen(QColor::fromRgba(palette::dialog_accent::kViolet));
    painter->drawText(p.tile, Qt::AlignCenter, QStringLiteral("📦"));

    // Widths come from the painter's own metrics: its font is resolved against the view's,
    // which a style sheet may have made larger than the option's.
    const QFont bold = boldOf(option.font);
    painter->setFont(bold);
    painter->setPen(QColor::fromRgba(c.heading));
    const QString title = index.data(TitleRole).toString();
    const int textRight = p.edit.left() - 8;
    QRect titleRect = p.title;
    // The title is measured again, still keeping room for the badge and a 6px gap. A title that
    // does not fit is elided to this width.
    titleRect.setWidth(qMax(0,
        qMin(painter->fontMetrics().horizontalAdvance(title) + 4, textRight - titleRect.left() - p.badge.width() - 6)));
    painter->drawText(titleRect, Qt::AlignLeft | Qt::AlignVCenter,
        painter->fontMetrics().elidedText(title, Qt::ElideRight, titleRect.width()));
    // The badge keeps its size and slides to 6px after the title as drawn. If it was laid out at
    // 190 and the title now ends at 200, it moves by 16px.
    const QRect badge = p.badge.translated(titleRect.right() + 6 - p.badge.left(), 0);

    const QFont small = smallOf(option.font, palette::font::kCaption - 2);
    painter->setFont(small);
    painter->setPen(Qt::NoPen);
    painter->setBrush(QColor::fromRgba(c.accentTint));
    painter->drawRoundedRect(badge, 6, 6);
    painter->setPen(QColor::fromRgba(c.accentTintText));
    painter->drawText(badge, Qt::AlignCenter, QStringLiteral("✎ Edit"));

    painter->setFont(option.font);
    painter->setPen(QColor::fromRgba(c.bodyText));
    painter->drawText(p.subtitle, Qt::AlignLeft | Qt::AlignVCenter,
        QFontMetrics(option.font).elidedText(index.data(SubtitleRole).toString(), Qt::ElideRight, p.subtitle.width()));

    const QString code = index.data(CodeRole).toString();
    if (code.isEmpty()) {
        QFont italic = option.font;
        italic.setItalic(true);
        painter->setFont(italic);
        painter->setPen(QColor::fromRgba(palette::accent::kGrey));
        painter->drawText(p.chip, Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("No barcode"));
    } else {
        painter->setFont(chipFont(option.font));
        const QString chipText = QStringLiteral("▦ ") + code;
        QRect chip = p.chip;
        // Capped at the end of the text space, so a long code is elided before it reaches the edit
        // sign.
        chip.setWidth(qMin(painter->fontMetrics().horizontalAdvance(chipText) + 18, textRight - chip.left()));
        painter->setPen(QColor::fromRgba(c.accentBorder));
        painter->setBrush(QColor::fromRgba(c.accentTint));
        // An outline drawn with a 1px pen reaches one pixel past the rectangle on the right and
        // bottom, so the shape is made that much smaller.
        painter->drawRoundedRect(chip.adjusted(0, 0, -1, -1), 6, 6);
        painter->setPen(QColor::fromRgba(c.accentTintText));
        // The inset of 7px on each side matches the 14px taken off the width for eliding.
        painter->drawText(chip.adjusted(7, 0, -7, 0), Qt::AlignLeft | Qt::AlignVCenter,
            painter->fontMetrics().elidedText(chipText, Qt::ElideRight, chip.width() - 14));
    }

    painter->setFont(boldOf(option.font));
    painter->setPen(QColor::fromRgba(c.accentText));
    painter->drawText(p.edit, Qt::AlignCenter, QStringLiteral("✎"));
    painter->setPen(QColor::fromRgba(c.errorText));
    painter->drawText(p.remove, Qt::AlignCenter, QStringLiteral("✕"));

    painter->setPen(QColor::fromRgba(c.hairline));
    painter->drawLine(rect.bottomLeft(), rect.bottomRight());
    painter->restore();
}

// The height is the same for every row, whatever its texts, because title, subtitle and chip are
// each kept to one line and elided.
QSize ExtractedItemDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const
{
    return QSize(option.rect.width(), kRowHeight);
}

bool ExtractedItemDelegate::editorEvent(
    QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option, const QModelIndex &index)
{
    if (event->type() == QEvent::MouseButtonRelease) {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        // Other buttons, and a release outside the row, are left to the base class and send no
        // request.
        if (mouse->button() != Qt::LeftButton || !option.rect.contains(mouse->position().toPoint()))
            return QStyledItemDelegate::editorEvent(event, model, option, index);
        const Parts p = parts(option.rect, index, option.font);
        const QPoint at = mouse->position().toPoint();
        const int row = index.row();
        // The order decides what a click means: the remove sign first, then a chip that has a
        // code. Everything else in the row, including the edit sign and the missing-code text,
        // asks for editing.
        if (p.remove.contains(at))
            Q_EMIT removeRequested(row);
        else if (p.chip.contains(at) && !index.data(CodeRole).toString().isEmpty())
            Q_EMIT codeRequested(row);
        else
            Q_EMIT editRequested(row);
        return true;
    }
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}

bool ExtractedItemDelegate::helpEvent(
    QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option, const QModelIndex &index)
{
    // Only the two signs have tooltips of their own; elsewhere in the row the base class decides.
    if (event->type() == QEvent::ToolTip) {
        const Parts p = parts(option.rect, index, option.font);
        if (p.edit.contains(event->pos())) {
            QToolTip::showText(event->globalPos(), QStringLiteral("Edit in Manual Form"), view);
            return true;
        }
        if (p.remove.contains(event->pos())) {
            QToolTip::showText(event->globalPos(), QStringLiteral("Remove"), view);
            return true;
        }
    }
    return QStyledItemDelegate::helpEvent(event, view, option, index);
}

} // namespace tarvello
