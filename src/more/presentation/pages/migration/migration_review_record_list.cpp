// The record list of a record tab: its model, the card painter and the view.
#include "more/presentation/pages/migration/migration_review_record_list.h"

#include "core/theme/palette.h"

#include <QtGui/QFocusEvent>
#include <QtGui/QFontDatabase>
#include <QtGui/QKeyEvent>
#include <QtGui/QPainter>
#include <QtWidgets/QLabel>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QVBoxLayout>

namespace tarvello::migration_review {

namespace {

// The card's frame: a one-pixel border, the text inset inside it, the gap under each card
// and the room kept at the right for the scroll bar.
constexpr int kBorder = 1;
constexpr int kInsetX = palette::spacing::kLarge;
constexpr int kInsetY = palette::spacing::kSmall;
constexpr int kCardGap = palette::spacing::kSmall;
constexpr int kRightRoom = palette::spacing::kSmall;
// Between the symbol, the texts and the chevron; between the title row and the payloads.
constexpr int kItemGap = 6;
constexpr int kLineGap = 2;

// A pixel size of 0 keeps the size of the base font, which is how titleFont changes the weight
// alone.
QFont sizedFont(QFont font, int pixels, int weight = QFont::Normal)
{
    if (pixels > 0)
        font.setPixelSize(pixels);
    font.setWeight(QFont::Weight(weight));
    return font;
}

QFont glyphFont(const QFont &base)
{
    return sizedFont(base, palette::font::kBody + 2);
}
QFont titleFont(const QFont &base)
{
    return sizedFont(base, 0, palette::font::kBold);
}
QFont captionFont(const QFont &base)
{
    return sizedFont(base, palette::font::kCaption);
}

QString chevron(bool expanded)
{
    return expanded ? QStringLiteral("▾") : QStringLiteral("▸");
}

} // namespace

RecordListModel::RecordListModel(QObject *parent)
    : QAbstractListModel(parent)
{ }

// The three vectors run in parallel, one entry per row: 50 rows give 50 empty texts and 50 zeros.
// They have to change together inside the reset, since data() checks an index against the row
// count only and then reads any of them.
void RecordListModel::setRows(std::vector<QVariantMap> rows)
{
    beginResetModel();
    _rows = std::move(rows);
    _texts.assign(_rows.size(), std::nullopt);
    _expanded.assign(_rows.size(), 0);
    endResetModel();
}

int RecordListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(_rows.size());
}

// Fills the cache on first use, which is why _texts is mutable. The row must be in range, and the
// reference holds only until the next setRows. Nothing locks the cache, so the model has to stay
// on one thread.
const RecordCardText &RecordListModel::textOf(int row) const
{
    std::optional<RecordCardText> &text = _texts[std::size_t(row)];
    if (!text)
        text = recordCardText(_rows[std::size_t(row)]);
    return *text;
}

QVariant RecordListModel::data(const QModelIndex &index, int role) const
{
    // Besides invalid indexes this turns away those of another model or past the last row, so the
    // row number can index the vectors directly below.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const int row = index.row();
    switch (role) {
    case Qt::DisplayRole:
    case TitleRole:
        return textOf(row).title;
    case Qt::AccessibleTextRole: {
        const RecordCardText &text = textOf(row);
        return text.subtitle.isEmpty() ? text.title : text.title + QStringLiteral(", ") + text.subtitle;
    }
    case SubtitleRole:
        return textOf(row).subtitle;
    case GlyphRole:
        return recordIconGlyph(textOf(row).icon);
    case SourceRole:
        return textOf(row).source;
    case DetailRole:
        // Unlike the card texts, the JSON is not cached and is rendered anew on each request, so
        // callers should ask for it sparingly.
        return recordDetailJson(_rows[std::size_t(row)]);
    case ExpandedRole:
        return bool(_expanded[std::size_t(row)]);
    default:
        return {};
    }
}

bool RecordListModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != ExpandedRole || !checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return false;
    // Brought down to exactly 0 or 1 so that the comparison below sees only a real change of
    // state.
    const char expanded = value.toBool() ? 1 : 0;
    char &stored = _expanded[std::size_t(index.row())];
    // A value equal to the stored one is accepted and returns true, but sends no signal and so
    // causes no repaint.
    if (stored != expanded) {
        stored = expanded;
        Q_EMIT dataChanged(index, index, { ExpandedRole });
    }
    return true;
}

Qt::ItemFlags RecordListModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // The rows are not marked editable. openPersistentEditor does not ask for that flag, so the
    // details can still be opened from code.
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

QHash<int, QByteArray> RecordListModel::roleNames() const
{
    QHash<int, QByteArray> names = QAbstractListModel::roleNames();
    names.insert(TitleRole, "title");
    names.insert(SubtitleRole, "subtitle");
    names.insert(GlyphRole, "glyph");
    names.insert(SourceRole, "source");
    names.insert(DetailRole, "detail");
    names.insert(ExpandedRole, "expanded");
    return names;
}

RecordCardDelegate::RecordCardDelegate(QObject *parent)
    : QStyledItemDelegate(parent)
{ }

// The height of a card down to its lower inset, without the bottom border. The taller of the
// symbol and the two text lines decides: a 16 pixel title and a 13 pixel caption give 16 + 2 + 13
// = 31, which wins over a 20 pixel symbol. paint() places its texts by the same sums, so the two
// must change together.
int RecordCardDelegate::headerHeight(const QFont &font) const
{
    const int texts = QFontMetrics(titleFont(font)).height() + kLineGap + QFontMetrics(captionFont(font)).height();
    return kBorder + kInsetY + qMax(texts, QFontMetrics(glyphFont(font)).height()) + kInsetY;
}

// Where the details start and how wide they are; the height stays 0 for the caller to work out.
// QRect::right() is the last pixel inside, hence the + 1: an item 480 wide at x = 0 has right()
// 479, which leaves 478 less kRightRoom and two kInsetX. A very narrow item still gets a width of
// 1.
QRect RecordCardDelegate::detailRect(const QRect &itemRect, const QFont &font) const
{
    const int left = itemRect.left() + kBorder + kInsetX;
    const int right = itemRect.right() - kRightRoom - kBorder - kInsetX;
    // Takes the header's lower inset back out and puts kItemGap in its place.
    const int top = itemRect.top() + headerHeight(font) - kInsetY + kItemGap;
    return { left, top, qMax(1, right - left + 1), 0 };
}

QSize RecordCardDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const auto *view = qobject_cast<const QAbstractItemView *>(option.widget);
    // The viewport's width is preferred, as the height of wrapped text depends on the width the
    // card will really get. The fixed width below only serves a view that has none yet.
    int width = view ? view->viewport()->width() : option.rect.width();
    if (width <= 0)
        width = 480;
    int height = headerHeight(option.font) + kBorder;
    if (index.data(RecordListModel::ExpandedRole).toBool()) {
        // The item is placed at y = 0, so detail.top() is the distance from the card's top edge to
        // the details.
        const QRect detail = detailRect(QRect(0, 0, width, 0), option.font);
        int detailHeight = 0;
        // Once the labels exist they give the true wrapped height. updateEditorGeometry asks the
        // same question with the same rectangle sums, which keeps the details inside the painted
        // card.
        if (QWidget *editor = view ? view->indexWidget(index) : nullptr) {
            detailHeight = editor->heightForWidth(detail.width());
        } else {
            // Before the labels exist: the source line and the JSON's lines, unwrapped.
            const QFontMetrics mono(QFontDatabase::systemFont(QFontDatabase::FixedFont));
            // Line breaks plus one: a text with 9 breaks counts as 10 lines.
            const int lines = int(index.data(RecordListModel::DetailRole).toString().count(QLatin1Char('\n'))) + 1;
            detailHeight = palette::spacing::kSmall + QFontMetrics(captionFont(option.font)).height() + kItemGap
                + lines * mono.lineSpacing() + 2 * palette::spacing::kSmall;
        }
        // Replaces the collapsed height instead of adding to it, because detail.top() already
        // includes the header.
        height = detail.top() + detailHeight + kInsetY + kBorder;
    }
    // The list stretches every card to the viewport's width; asking for no width of our own
    // keeps a card from outgrowing the viewport when the scroll bar takes its room.
    return { 1, height + kCardGap };
}

void RecordCardDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const palette::Colours &c = palette::colours(_dark);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const QRect item = option.rect;
    // The strip at the right and the gap below stay unpainted; the gap is what separates one card
    // from the next.
    const QRect card(item.left(), item.top(), item.width() - kRightRoom, item.height() - kCardGap);

    // The border sits inside the card: one pixel, or two in the accent on the current card.
    const bool focused = option.state & QStyle::State_HasFocus;
    const qreal pen = focused ? 2 : kBorder;
    painter->setPen(QPen(QColor::fromRgba(focused ? c.primary : c.cardBorder), pen));
    painter->setBrush(QColor::fromRgba(c.formPanel));
    // A stroke is centred on its path, so the frame moves in by half the pen: 1 pixel for the 2
    // pixel focus border, 0.5 for the plain one. Without this the outer half would fall outside
    // the card.
    const QRectF frame = QRectF(card).adjusted(pen / 2, pen / 2, -pen / 2, -pen / 2);
    painter->drawRoundedRect(frame, palette::radius::kCard, palette::radius::kCard);

    const QFont glyph = glyphFont(option.font);
    const QFont title = titleFont(option.font);
    const QFont caption = captionFont(option.font);
    const QFontMetrics glyphMetrics(glyph);
    const QFontMetrics titleMetrics(title);
    const QFontMetrics captionMetrics(caption);
    const bool expanded = index.data(RecordListModel::ExpandedRole).toBool();

    // The same border and inset that headerHeight counts, and the same for a focused card, so its
    // texts do not shift when the border gets thicker.
    const int top = card.top() + kBorder + kInsetY;
    int left = card.left() + kBorder + kInsetX;
    // From here left and right close in as the symbol and the chevron are drawn; what remains
    // between them belongs to the title and subtitle.
    int right = card.right() - kBorder - kInsetX;

    const QString symbol = index.data(RecordListModel::GlyphRole).toString();
    const int symbolWidth = glyphMetrics.horizontalAdvance(symbol);
    painter->setFont(glyph);
    painter->setPen(QColor::fromRgba(c.mainText));
    painter->drawText(QRect(left, top, symbolWidth, glyphMetrics.height()), Qt::AlignLeft | Qt::AlignTop, symbol);
    left += symbolWidth + kItemGap;

    const QString mark = chevron(expanded);
    const int markWidth = captionMetrics.horizontalAdvance(mark);
    painter->setFont(caption);
    painter->setPen(QColor::fromRgba(c.bodyText));
    // The + 1 makes the box end exactly on right: with right at 100 and a mark 8 wide it covers 93
    // to 100.
    painter->drawText(
        QRect(right - markWidth + 1, top, markWidth, captionMetrics.height()), Qt::AlignRight | Qt::AlignTop, mark);
    right -= markWidth + kItemGap;

    const int textWidth = qMax(1, right - left + 1);
    painter->setFont(title);
    painter->setPen(QColor::fromRgba(c.heading));
    // Title and subtitle are each cut to the width with an ellipsis, since headerHeight leaves
    // room for a single line of either.
    painter->drawText(QRect(left, top, textWidth, titleMetrics.height()), Qt::AlignLeft | Qt::AlignTop,
        titleMetrics.elidedText(index.data(RecordListModel::TitleRole).toString(), Qt::ElideRight, textWidth));
    painter->setFont(caption);
    painter->setPen(QColor::fromRgba(c.bodyText));
    painter->drawText(QRect(left, top + titleMetrics.height() + kLineGap, textWidth, captionMetrics.height()),
        Qt::AlignLeft | Qt::AlignTop,
        captionMetrics.elidedText(index.data(RecordListModel::SubtitleRole).toString(), Qt::ElideRight, textWidth));
    painter->restore();
}

// Runs when the view opens a persistent editor for an expanded card. The texts are read from the
// model once, here, and the editor is made afresh at each expansion.
QWidget *RecordCardDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &index) const
{
    auto *detail = new QWidget(parent);
    detail->setObjectName(QStringLiteral("recordDetail"));
    detail->setProperty("reviewRole", QStringLiteral("page"));
    auto *column = new QVBoxLayout(detail);
    column->setContentsMargins(0, palette::spacing::kSmall, 0, 0);
    column->setSpacing(kItemGap);
    auto *source = new QLabel(index.data(RecordListModel::SourceRole).toString());
    source->setTextFormat(Qt::PlainText);
    source->setProperty("reviewRole", QStringLiteral("muted"));
    source->setObjectName(QStringLiteral("recordSourceLabel"));
    auto *json = new QLabel(index.data(RecordListModel::DetailRole).toString());
    // RecordListView looks the label up by this name to install its key filter and checks the name
    // again in that filter. Renaming it in one place only would stop Tab and Escape from leaving
    // the text.
    json->setObjectName(QStringLiteral("recordDetailLabel"));
    json->setTextFormat(Qt::PlainText);
    json->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    json->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // Tab goes past the list; a click puts the caret into the text for copying.
    json->setFocusPolicy(Qt::ClickFocus);
    json->setWordWrap(true);
    column->addWidget(source);
    column->addWidget(json);
    return detail;
}

void RecordCardDelegate::setEditorData(QWidget *, const QModelIndex &) const
{
    // The labels are filled when made; a page never changes under an open card.
}

void RecordCardDelegate::setModelData(QWidget *, QAbstractItemModel *, const QModelIndex &) const
{
    // Read-only: the payloads are shown, never written back.
}

void RecordCardDelegate::updateEditorGeometry(
    QWidget *editor, const QStyleOptionViewItem &option, const QModelIndex &) const
{
    QRect area = detailRect(option.rect, option.font);
    // The height comes from the labels at this width and not from the item's rectangle, which also
    // holds the header and the gap.
    area.setHeight(editor->heightForWidth(area.width()));
    editor->setGeometry(area);
}

bool RecordCardDelegate::eventFilter(QObject *, QEvent *)
{
    // The open payloads are labels, not an editor: no key commits or closes them. The view
    // routes Tab and Escape out of the JSON text itself.
    return false;
}

RecordListView::RecordListView(QWidget *parent)
    : QListView(parent)
    , _model(new RecordListModel(this))
    , _delegate(new RecordCardDelegate(this))
{
    setObjectName(QStringLiteral("recordList"));
    // Neither setModel nor setItemDelegate takes ownership; both objects are freed with the view
    // because it is their parent.
    setModel(_model);
    setItemDelegate(_delegate);
    setFrameShape(QFrame::NoFrame);
    // Only the current index marks a card; paint() looks at the focus state and never at a
    // selection.
    setSelectionMode(QAbstractItemView::NoSelection);
    // Editors open through setExpanded alone, so the expanded flag in the model and the open
    // details cannot drift apart by a double click or a key.
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setTabKeyNavigation(false);
    setFocusPolicy(Qt::StrongFocus);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // An expanded card can be taller than the viewport; scrolling by whole items would jump over
    // the middle of its JSON.
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // A changed width wraps the JSON differently, so the cards have to be laid out again on each
    // resize.
    setResizeMode(QListView::Adjust);
    // Expanded and collapsed cards differ in height, and uniform sizes would let one card's height
    // stand for all.
    setUniformItemSizes(false);
    setMouseTracking(false);
    viewport()->setAutoFillBackground(false);
    connect(this, &QAbstractItemView::clicked, this, &RecordListView::toggle);
}

void RecordListView::setRows(std::vector<QVariantMap> rows)
{
    // The model reset also makes the view drop its open details and its current index, which is
    // why a current card is chosen again below. Without the focus that waits for focusInEvent.
    _model->setRows(std::move(rows));
    scrollToTop();
    if (hasFocus() && _model->rowCount() > 0)
        setCurrentIndex(_model->index(0, 0));
}

void RecordListView::focusInEvent(QFocusEvent *event)
{
    QListView::focusInEvent(event);
    // Coming in from the keyboard, Enter has a card to open: the first when none is current.
    if (event->reason() != Qt::MouseFocusReason && !currentIndex().isValid() && _model->rowCount() > 0)
        setCurrentIndex(_model->index(0, 0));
}

QWidget *RecordListView::detailWidget(const QModelIndex &index) const
{
    return index.isValid() && index.data(RecordListModel::ExpandedRole).toBool() ? indexWidget(index) : nullptr;
}

void RecordListView::setExpanded(const QModelIndex &index, bool expanded)
{
    if (!index.isValid() || index.data(RecordListModel::ExpandedRole).toBool() == expanded)
        return;
    // The flag is set first because sizeHint reads it. Until the editor exists the height is the
    // estimate from the line count; the layout at the end then takes the real one from the labels.
    _model->setData(index, expanded, RecordListModel::ExpandedRole);
    if (expanded) {
        openPersistentEditor(index);
        // Each expansion makes a new label, so the filter is installed every time; it goes away
        // with the label on collapse.
        if (QWidget *detail = indexWidget(index)) {
            if (auto *json = detail->findChild<QLabel *>(QStringLiteral("recordDetailLabel")))
                json->installEventFilter(this);
        }
    } else {
        closePersistentEditor(index);
    }
    // The card's height changed: lay the page out now, so the labels sit inside their card.
    doItemsLayout();
}

void RecordListView::toggle(const QModelIndex &index)
{
    // An invalid index reads as collapsed here, and setExpanded then returns without doing
    // anything.
    setExpanded(index, !index.data(RecordListModel::ExpandedRole).toBool());
}

void RecordListView::keyPressEvent(QKeyEvent *event)
{
    const int key = event->key();
    // The keypad's Enter carries KeypadModifier, which is masked out so that it counts as plain.
    // With Ctrl, Shift or Alt held the key goes on to QListView.
    const bool plain = !(event->modifiers() & ~Qt::KeypadModifier);
    if (plain && (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space)) {
        // A held Space does not flap the card open and shut.
        if (!event->isAutoRepeat() && currentIndex().isValid())
            toggle(currentIndex());
        // Taken even for a repeat or when no card is current, so that QListView does not act on
        // the same key as well.
        event->accept();
        return;
    }
    QListView::keyPressEvent(event);
}

bool RecordListView::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress && watched->objectName() == QLatin1String("recordDetailLabel")) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
            // From the text, Tab continues as it would from the list itself.
            setFocus(Qt::TabFocusReason);
            // Shift+Tab may arrive as Backtab or as Tab with Shift; both give false and go to the
            // previous widget, while a plain Tab gives true and goes to the next.
            focusNextPrevChild(key->key() == Qt::Key_Tab && !(key->modifiers() & Qt::ShiftModifier));
            return true;
        }
        if (key->key() == Qt::Key_Escape) {
            // Back on the list, the arrow keys move between cards again. If none was current,
            // focusInEvent picks the first.
            setFocus(Qt::OtherFocusReason);
            return true;
        }
    }
    // Whatever is not consumed above still reaches the base class and its own filtering.
    return QListView::eventFilter(watched, event);
}

} // namespace tarvello::migration_review
