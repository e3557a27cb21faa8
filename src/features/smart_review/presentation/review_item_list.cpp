/*
 * Shows the lines of a smart review as a list of cards and turns clicks on a card into requests.
 * The model holds no lines of its own: it reads the shared review state when asked, so reload()
 * has to follow a change of the lines. One geometry function places the parts for measuring,
 * painting and hit testing. All three must pass it the same chips, font and row width, or a click
 * would hit something other than what is drawn. Clicks change nothing here; they leave as signals
 * with the line's position.
 */
#include "features/smart_review/presentation/review_item_list.h"

#include "core/presentation/widgets/overlay_dialog.h"
#include "core/theme/palette.h"
#include "features/smart_review/domain/smart_review_state.h"

#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtWidgets/QAbstractItemView>

namespace tarvello {
namespace {

constexpr int kGap = 10; // between cards
constexpr int kBandHeight = 30;
constexpr int kNameHeight = 26;
constexpr int kChipHeight = 24;
constexpr int kChipPadding = 8;
constexpr int kIconButton = 28;

QColor rgb(QRgb value)
{
    // fromRgba() keeps the alpha byte, which QColor's QRgb constructor would drop, so a palette
    // value needs its alpha set to be visible.
    return QColor::fromRgba(value);
}

QColor bandColour(smart_review::BandKind kind)
{
    switch (kind) {
    case smart_review::BandKind::matched:
        return rgb(palette::state::kSuccess);
    case smart_review::BandKind::review:
        return rgb(palette::state::kNotice);
    case smart_review::BandKind::created:
        break;
    }
    return rgb(palette::accent::kBlue);
}

} // namespace

// Keeps a reference to `state`, not a copy, so the state must outlive the model.
SmartReviewItemModel::SmartReviewItemModel(const SmartReviewState &state, QString currencySymbol, QObject *parent)
    : QAbstractListModel(parent)
    , _state(state)
    , _symbol(std::move(currencySymbol))
{ }

int SmartReviewItemModel::rowCount(const QModelIndex &parent) const
{
    if (parent.isValid())
        return 0;
    return int(_state.items().size());
}

QVariant SmartReviewItemModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const qsizetype line = index.row();
    if (role == LineIndexRole)
        return QVariant::fromValue(line);
    if (line < 0)
        return {};
    const SmartExtractedItem &item = _state.items().at(line);
    const std::optional<Product> match = _state.matchOf(item.id);
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return item.name;
    case BandKindRole:
        return int(smart_review::cardBand(item, match).kind);
    case BandTextRole:
        return smart_review::cardBand(item, match).text;
    case ChipsRole:
    // Both roles make the same cardChips() call and differ in the half they return, so entry i of
    // one describes entry i of the other. The delegate relies on that pairing.
    case ChipKindsRole: {
        QStringList texts;
        QList<int> kinds;
        for (const smart_review::CardChip &chip : smart_review::cardChips(item, match.has_value(), _symbol)) {
            texts.append(chip.text);
            kinds.append(int(chip.kind));
        }
        return role == ChipsRole ? QVariant(texts) : QVariant::fromValue(kinds);
    }
    case MatchedRole:
        return match.has_value();
    case NeedsReviewRole:
        return item.needsReview;
    default:
        return {};
    }
}

void SmartReviewItemModel::reload()
{
    // The reset makes attached views ask for counts and row heights again, which a plain repaint
    // would not do. It also clears their selection and current index, so a caller that wants those
    // kept must restore them.
    beginResetModel();
    endResetModel();
}

ReviewCardDelegate::ReviewCardDelegate(QObject *parent)
    : QStyledItemDelegate(parent)
{ }

// Lays the card out from the top down and lets the content decide its height: the height of `rect`
// is not read, so sizeHint() can pass 0. `font` must be the one the chips are drawn with.
ReviewCardDelegate::Geometry ReviewCardDelegate::geometry(
    const QRect &rect, const QStringList &chips, const QFont &font)
{
    Geometry g;
    const QFontMetrics metrics(font);
    const int left = rect.left() + palette::spacing::kLarge;
    const int right = rect.right() - palette::spacing::kLarge;
    g.band = QRect(rect.left(), rect.top(), rect.width(), kBandHeight);
    const int bodyTop = g.band.bottom() + palette::spacing::kSmall;
    g.remove = QRect(right - kIconButton, bodyTop, kIconButton, kIconButton);
    g.edit = QRect(g.remove.left() - kIconButton - palette::spacing::kTight, bodyTop, kIconButton, kIconButton);
    g.name = QRect(left, bodyTop, g.edit.left() - left - palette::spacing::kSmall, kNameHeight);
    int x = left;
    int y = g.name.bottom() + palette::spacing::kTight;
    const int limit = g.edit.left() - palette::spacing::kSmall;
    for (const QString &chip : chips) {
        const int width = metrics.horizontalAdvance(chip) + 2 * kChipPadding;
        // A chip that would pass the limit starts a new row: with limit 300, one of width 66 at x
        // 250 would end at 316 and wraps. The test x > left spares a chip wider than a whole row,
        // which would gain no room by moving.
        if (x > left && x + width > limit) {
            x = left;
            y += kChipHeight + palette::spacing::kTight;
        }
        g.chips.append(QRect(x, y, width, kChipHeight));
        x += width + palette::spacing::kTight;
    }
    const int bottom = (g.chips.isEmpty() ? g.name.bottom() : g.chips.last().bottom()) + palette::spacing::kMedium;
    g.frame = QRect(rect.left(), rect.top(), rect.width(), bottom - rect.top());
    return g;
}

QSize ReviewCardDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // Before the view has given the row a width, 480 is used, as wrapping needs some width to work
    // with.
    const int width = option.rect.width() > 0 ? option.rect.width() : 480;
    const Geometry g
        = geometry(QRect(0, 0, width, 0), index.data(SmartReviewItemModel::ChipsRole).toStringList(), option.font);
    // The gap belongs to the row but not to the card: a frame 110 high gives a row of 120, with
    // the last 10 left unpainted.
    return { width, g.frame.height() + kGap };
}

void ReviewCardDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    if (index.data(SmartReviewItemModel::LineIndexRole).toLongLong() < 0)
        return;
    const palette::Colours &c = OverlayDialog::isDark(option.widget) ? palette::kDark : palette::kLight;
    const QStringList chips = index.data(SmartReviewItemModel::ChipsRole).toStringList();
    const auto kinds = index.data(SmartReviewItemModel::ChipKindsRole).value<QList<int>>();
    const auto kind = smart_review::BandKind(index.data(SmartReviewItemModel::BandKindRole).toInt());
    const bool matched = index.data(SmartReviewItemModel::MatchedRole).toBool();
    const bool review = index.data(SmartReviewItemModel::NeedsReviewRole).toBool();
    const Geometry g = geometry(option.rect.adjusted(0, 0, 0, -kGap), chips, option.font);

    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    // Later tests win: a match hides the review colour, and focus overrides both with the widest
    // border.
    QColor border = rgb(c.cardBorder);
    qreal borderWidth = 1;
    if (matched) {
        border = rgb(palette::state::kSuccess);
        borderWidth = 2;
    } else if (review) {
        border = rgb(palette::state::kNotice);
        borderWidth = 2;
    }
    if (option.state & QStyle::State_HasFocus) {
        border = rgb(c.fieldFocusBorder);
        borderWidth = 3;
    }
    QPainterPath framePath;
    // The pen is centred on the path, so the path moves in by half the pen's width: 1.5 on each
    // side for the focus border of 3. The stroke then stays inside g.frame.
    const QRectF frame = QRectF(g.frame).adjusted(borderWidth / 2, borderWidth / 2, -borderWidth / 2, -borderWidth / 2);
    framePath.addRoundedRect(frame, palette::radius::kCard, palette::radius::kCard);
    painter->fillPath(framePath, rgb(c.card));
    // Clipping rounds the band's upper corners to the card's shape. It is off again before the
    // border is drawn, or the outer half of the stroke would be cut away.
    painter->setClipPath(framePath);
    QColor bandFill = bandColour(kind);
    bandFill.setAlpha(40);
    painter->fillRect(g.band, bandFill);
    painter->setClipping(false);
    painter->setPen(QPen(border, borderWidth));
    painter->drawPath(framePath);

    QFont bold = option.font;
    bold.setBold(true);
    painter->setFont(bold);
    painter->setPen(bandColour(kind));
    const QRect bandText = g.band.adjusted(palette::spacing::kLarge, 0, -palette::spacing::kLarge, 0);
    QString band = index.data(SmartReviewItemModel::BandTextRole).toString();
    if (kind == smart_review::BandKind::matched) {
        const QString pill = QStringLiteral("Matched in Inventory");
        const int pillWidth = painter->fontMetrics().horizontalAdvance(pill);
        painter->drawText(bandText, Qt::AlignRight | Qt::AlignVCenter, pill);
        // The pill's width comes off the left text's room before eliding, so a long band text is
        // shortened instead of running into the pill.
        const QRect left = bandText.adjusted(0, 0, -pillWidth - palette::spacing::kMedium, 0);
        painter->drawText(left, Qt::AlignLeft | Qt::AlignVCenter,
            painter->fontMetrics().elidedText(QStringLiteral("⟳ ") + band, Qt::ElideRight, left.width()));
    } else {
        const QString mark = kind == smart_review::BandKind::review ? QStringLiteral("⚠ ") : QString();
        painter->drawText(bandText, Qt::AlignLeft | Qt::AlignVCenter,
            painter->fontMetrics().elidedText(mark + band, Qt::ElideRight, bandText.width()));
    }

    painter->setPen(rgb(c.mainText));
    const QString name = index.data(Qt::DisplayRole).toString();
    painter->drawText(g.name, Qt::AlignLeft | Qt::AlignVCenter,
        painter->fontMetrics().elidedText(name, Qt::ElideRight, g.name.width() - 40) + QStringLiteral("  "));
    QFont small = option.font;
    small.setPixelSize(palette::font::kCaption);
    painter->setFont(small);
    // The painter already has the small font, so the name is measured again in bold, elided to the
    // same limit as when drawn. A name shown 120 wide puts the hint at 120 plus the small spacing.
    const int nameWidth = QFontMetrics(bold).horizontalAdvance(
        QFontMetrics(bold).elidedText(name, Qt::ElideRight, g.name.width() - 40));
    painter->setPen(rgb(c.secondaryText));
    painter->drawText(g.name.adjusted(nameWidth + palette::spacing::kSmall, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
        QStringLiteral("✎ Edit"));

    // Back to the font geometry() measured with; another would not fit the chip widths.
    painter->setFont(option.font);
    for (qsizetype i = 0; i < chips.size() && i < g.chips.size(); ++i) {
        const auto chipKind = smart_review::CardChip::Kind(kinds.value(i));
        QColor ink = rgb(c.secondaryText);
        if (chipKind == smart_review::CardChip::Kind::taxMode)
            ink = rgb(palette::accent::kBlue);
        else if (chipKind == smart_review::CardChip::Kind::sale)
            ink = rgb(palette::state::kSuccess);
        else if (chipKind == smart_review::CardChip::Kind::mrp)
            ink = rgb(palette::accent::kOrange);
        QPainterPath chipPath;
        chipPath.addRoundedRect(QRectF(g.chips.at(i)), palette::radius::kSmall, palette::radius::kSmall);
        painter->fillPath(chipPath, rgb(c.chipFill));
        painter->setPen(ink);
        painter->drawText(g.chips.at(i), Qt::AlignCenter, chips.at(i));
    }

    painter->setPen(rgb(c.secondaryText));
    painter->drawText(g.edit, Qt::AlignCenter, QStringLiteral("✎"));
    painter->setPen(rgb(palette::state::kError));
    painter->drawText(g.remove, Qt::AlignCenter, QStringLiteral("✕"));
    painter->restore();
}

bool ReviewCardDelegate::editorEvent(
    QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option, const QModelIndex &index)
{
    const qsizetype line = index.data(SmartReviewItemModel::LineIndexRole).toLongLong();
    // Other events, such as presses and moves, go to the base class; the card acts on release. The
    // type test also makes the cast below valid.
    if (line < 0 || event->type() != QEvent::MouseButtonRelease)
        return QStyledItemDelegate::editorEvent(event, model, option, index);
    const QPoint at = static_cast<QMouseEvent *>(event)->position().toPoint();
    const Geometry g = geometry(
        option.rect.adjusted(0, 0, 0, -kGap), index.data(SmartReviewItemModel::ChipsRole).toStringList(), option.font);
    // The frame contains the other targets, so it is tested last; testing it first would swallow
    // removals and tax flips.
    if (g.remove.contains(at)) {
        Q_EMIT removeRequested(line);
        return true;
    }
    const auto kinds = index.data(SmartReviewItemModel::ChipKindsRole).value<QList<int>>();
    for (qsizetype i = 0; i < g.chips.size(); ++i) {
        if (g.chips.at(i).contains(at)
            && smart_review::CardChip::Kind(kinds.value(i)) == smart_review::CardChip::Kind::taxMode) {
            Q_EMIT taxModeFlipRequested(line);
            return true;
        }
    }
    // The pencil and the other chips have no test of their own, so a click on them opens the line
    // too. A click in the gap below is outside the frame and stays unhandled.
    if (g.frame.contains(at)) {
        Q_EMIT openRequested(line);
        return true;
    }
    return false;
}

} // namespace tarvello
