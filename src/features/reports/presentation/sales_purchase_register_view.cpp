// The registers tab and the painting of its bill cards.
#include "features/reports/presentation/sales_purchase_register_view.h"

#include "core/theme/palette.h"
#include "features/reports/presentation/docx_download_banner.h"

#include <QtGui/QKeyEvent>
#include <QtGui/QPainter>
#include <QtWidgets/QApplication>
#include <QtWidgets/QFrame>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QStyledItemDelegate>
#include <QtWidgets/QVBoxLayout>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <utility>

namespace tarvello {

namespace {

// Shows one register of bills at a time as painted cards under a two-button toggle. The view holds
// the loaded data and the chosen kind, and a change to either ends in showRegister, which hands
// both to the row model and refreshes labels, banner and empty card. The model stores no text of
// its own: it looks a row up in the shared data whenever asked, and the delegate asks it while
// painting. Light or dark styling takes a separate path, from changeEvent to dressToggle.
constexpr int kRegisterCardGap = 8; // below each card
constexpr int kRegisterCardPad = 16;

// Starts from the view's font so its family carries over. The size is in pixels because the card
// has a fixed pixel height, which point sizes would not follow on screens of different density.
QFont registerFont(const QFont &base, int pixels, bool bold)
{
    QFont font = base;
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

// Lightness runs from 0 to 255, so 128 splits it in half. The application's palette is read, not a
// widget's, so a style sheet on this view cannot sway the answer.
bool applicationIsDark()
{
    return QApplication::palette().color(QPalette::Window).lightness() < 128;
}

// Draws the whole card without calling the base paint, so no selection highlight appears; the
// border alone marks the current card.
class RegisterCardDelegate final : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const override
    {
        // The same height for every row, which setUniformItemSizes on the list relies on. A height
        // that varied by row would break the list's layout.
        return QSize(option.rect.width(), SalesPurchaseRegisterView::kRowHeight);
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // The model must be attached to the list directly. With a proxy model in between the cast
        // gives null and no card is drawn.
        const auto *model = qobject_cast<const RegisterRowModel *>(index.model());
        if (!model)
            return;
        const RegisterCardText text = model->card(index.row());
        // Told apart by the text colour: the list's own background is transparent.
        const bool dark = option.palette.color(QPalette::Text).lightness() > 128;
        const palette::Colours &c = palette::colours(dark);
        // A 76 pixel row less the gap of 8 leaves 68, and the half-pixel inset makes the card 67
        // high, from 0.5 to 67.5. A one pixel pen centred on those edges covers whole pixels, so
        // straight borders stay sharp.
        const QRectF card = QRectF(option.rect.adjusted(0, 0, 0, -kRegisterCardGap)).adjusted(0.5, 0.5, -0.5, -0.5);

        // The painter is shared with the rows drawn after this one, so an exit added below here
        // must still reach restore.
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        // Set for the list's current row while the list has the keyboard focus, so a row that is
        // merely selected keeps the plain border.
        const bool current = option.state.testFlag(QStyle::State_HasFocus);
        const QRgb accent = dark ? palette::reports::kAccentOnDark : palette::reports::kAccent;
        painter->setPen(QPen(QColor::fromRgba(current ? accent : c.cardBorder), current ? 2 : 1));
        painter->setBrush(QColor::fromRgba(c.menuBackground));
        painter->drawRoundedRect(card, palette::radius::kCard, palette::radius::kCard);

        const QRectF inner = card.adjusted(kRegisterCardPad, 0, -kRegisterCardPad, 0);
        const QFont bold14 = registerFont(option.font, 14, true);
        const QFont plain12 = registerFont(option.font, 12, false);
        const QFont bold10 = registerFont(option.font, 10, true);
        const QFontMetrics big(bold14);
        const QFontMetrics small(plain12);
        const QFontMetrics tiny(bold10);

        // The right column: the total over the status, as wide as the wider of them.
        const qreal rightWidth = std::min<qreal>(
            std::max(big.horizontalAdvance(text.total), tiny.horizontalAdvance(text.status)) + 4, inner.width() * 0.45);
        // Both columns are centred on the card by their full height. If the fonts measure 17 and
        // 12, the right block is 17 + 2 + 12 = 31 high, and around a centre of 34 it starts at
        // 18.5.
        const qreal rightBlock = big.height() + 2 + tiny.height();
        const qreal rightTop = card.center().y() - rightBlock / 2;
        painter->setFont(bold14);
        painter->setPen(QColor::fromRgba(c.mainText));
        painter->drawText(QRectF(inner.right() - rightWidth, rightTop, rightWidth, big.height()),
            Qt::AlignRight | Qt::AlignVCenter, big.elidedText(text.total, Qt::ElideLeft, int(rightWidth)));
        painter->setFont(bold10);
        painter->setPen(QColor::fromRgba(text.paid ? palette::reports::kGain : palette::accent::kOrange));
        painter->drawText(QRectF(inner.right() - rightWidth, rightTop + big.height() + 2, rightWidth, tiny.height()),
            Qt::AlignRight | Qt::AlignVCenter, tiny.elidedText(text.status, Qt::ElideRight, int(rightWidth)));

        // The left texts get what the right column leaves, less one padding. In a row 400 wide the
        // inner width is 367 and the right column takes at most 165.15, so at least 185.85
        // remains. The floor of 0 keeps a very narrow list from producing a negative width.
        const qreal textWidth = std::max<qreal>(0, inner.width() - rightWidth - kRegisterCardPad);
        const qreal leftBlock = big.height() + 4 + small.height();
        const qreal leftTop = card.center().y() - leftBlock / 2;
        painter->setFont(bold14);
        painter->setPen(QColor::fromRgba(c.mainText));
        painter->drawText(QRectF(inner.left(), leftTop, textWidth, big.height()), Qt::AlignLeft | Qt::AlignVCenter,
            big.elidedText(text.title, Qt::ElideRight, int(textWidth)));
        painter->setFont(plain12);
        painter->setPen(QColor::fromRgba(c.secondaryText));
        painter->drawText(QRectF(inner.left(), leftTop + big.height() + 4, textWidth, small.height()),
            Qt::AlignLeft | Qt::AlignVCenter, small.elidedText(text.subtitle, Qt::ElideRight, int(textWidth)));
        painter->restore();
    }
};

} // namespace

RegisterRowModel::RegisterRowModel(QObject *parent)
    : QAbstractListModel(parent)
{ }

// Data and kind both decide the row count, so they change together inside one reset. Attached
// views then drop their selection and current row, even when the same data is set again.
void RegisterRowModel::setRegister(std::shared_ptr<const ReportsData> loaded, RegisterKind kind)
{
    beginResetModel();
    _data = std::move(loaded);
    _kind = kind;
    endResetModel();
}

// Null stands for no load as well as for a result that is not a JSON array, so callers need one
// check only. The pointer leads into the held data and must not be kept past the next setRegister.
const JsonMap *RegisterRowModel::rows() const
{
    if (!_data)
        return nullptr;
    const JsonMap &list = (*_data)[_kind == RegisterKind::sales ? ReportQuery::Invoices : ReportQuery::Purchases];
    return list.is_array() ? &list : nullptr;
}

// Builds the text from the JSON on each call. A row outside the list gives an empty card instead
// of reading past the array.
RegisterCardText RegisterRowModel::card(int row) const
{
    const JsonMap *list = rows();
    if (!list || row < 0 || size_t(row) >= list->size())
        return {};
    return registerCardText((*list)[size_t(row)], _kind);
}

// A flat list has no children, so a valid parent must report 0 rows.
int RegisterRowModel::rowCount(const QModelIndex &parent) const
{
    const JsonMap *list = rows();
    return parent.isValid() || !list ? 0 : int(list->size());
}

QVariant RegisterRowModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    // The delegate paints from card(), not from here. These roles serve the list's type-to-find
    // and screen readers, which could not read painted text.
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole) {
        const RegisterCardText text = card(index.row());
        return QStringList { text.title, text.subtitle, text.total, text.status }.join(QLatin1Char('\n'));
    }
    return {};
}

// Builds every widget first, then styles and fills them, because dressToggle and showRegister use
// the toggle, banner, list and empty card without checking them. With no data yet, the view opens
// on sales with both counts at 0 and the empty card showing.
SalesPurchaseRegisterView::SalesPurchaseRegisterView(std::function<void()> onDownload, QWidget *parent)
    : QWidget(parent)
    , _dark(applicationIsDark())
{
    setObjectName(QStringLiteral("salesPurchaseRegisterView"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(
        palette::spacing::kLarge, palette::spacing::kLarge, palette::spacing::kLarge, palette::spacing::kLarge);
    column->setSpacing(palette::spacing::kLarge);

    _toggle = new QFrame;
    _toggle->setObjectName(QStringLiteral("registerToggleFrame"));
    auto *segments = new QHBoxLayout(_toggle);
    segments->setContentsMargins(4, 4, 4, 4);
    segments->setSpacing(4);
    _sales = new QPushButton;
    _sales->setObjectName(QStringLiteral("salesRegisterButton"));
    _purchase = new QPushButton;
    _purchase->setObjectName(QStringLiteral("purchaseRegisterButton"));
    for (QPushButton *segment : { _sales, _purchase }) {
        segment->setCheckable(true);
        // Exclusive among buttons of one parent: the layout places both in the toggle frame, so
        // checking one unchecks the other.
        segment->setAutoExclusive(true);
        segment->setAutoDefault(false);
        segment->setMinimumHeight(40);
        segment->setFocusPolicy(Qt::StrongFocus);
        segment->installEventFilter(this);
        segments->addWidget(segment, 1);
    }
    // Bound to clicked and not toggled, since setChecked in showRegister also emits toggled and
    // would call back into the register change.
    connect(_sales, &QPushButton::clicked, this, [this] { setRegisterType(RegisterKind::sales); });
    connect(_purchase, &QPushButton::clicked, this, [this] { setRegisterType(RegisterKind::purchase); });
    column->addWidget(_toggle);

    _banner = new DocxDownloadBanner(std::move(onDownload), bannerTitle(), bannerSubtitle());
    column->addWidget(_banner);

    _model = new RegisterRowModel(this);
    _list = new QListView;
    _list->setObjectName(QStringLiteral("registerRowsListView"));
    _list->setModel(_model);
    _list->setItemDelegate(new RegisterCardDelegate(_list));
    _list->setUniformItemSizes(true);
    _list->setSelectionMode(QAbstractItemView::SingleSelection);
    _list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    _list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _list->setFrameShape(QFrame::NoFrame);
    _list->viewport()->setAutoFillBackground(false);
    _list->setStyleSheet(QStringLiteral("QListView { background: transparent; border: none; }"
                                        "QListView::item { background: transparent; border: none; }"));
    column->addWidget(_list, 1);

    _emptyCard = new QFrame;
    _emptyCard->setObjectName(QStringLiteral("emptyRegisterCard"));
    auto *emptyLayout = new QVBoxLayout(_emptyCard);
    emptyLayout->setContentsMargins(
        palette::spacing::kSection, palette::spacing::kSection, palette::spacing::kSection, palette::spacing::kSection);
    _emptyLabel = new QLabel;
    _emptyLabel->setObjectName(QStringLiteral("emptyRegisterLabel"));
    _emptyLabel->setAlignment(Qt::AlignCenter);
    _emptyLabel->setWordWrap(true);
    emptyLayout->addWidget(_emptyLabel);
    column->addWidget(_emptyCard);
    // Must stay the last item of the column, because showRegister finds it by position to change
    // its stretch.
    column->addStretch(0);

    dressToggle();
    showRegister();
}

// Keeps the chosen register across loads. A null load is allowed and empties both.
void SalesPurchaseRegisterView::setData(std::shared_ptr<const ReportsData> loaded)
{
    _data = std::move(loaded);
    showRegister();
}

void SalesPurchaseRegisterView::setRegisterType(RegisterKind kind)
{
    if (kind == _kind) {
        // A click on the chosen segment keeps it chosen; the rows and their scroll stay.
        _sales->setChecked(kind == RegisterKind::sales);
        _purchase->setChecked(kind == RegisterKind::purchase);
        return;
    }
    // Stored before the refresh, which reads it for the toggle, banner and model alike.
    _kind = kind;
    showRegister();
}

// Counted from the view's data because the model knows only the register shown, while the toggle
// labels both.
qsizetype SalesPurchaseRegisterView::salesCount() const
{
    if (!_data)
        return 0;
    const JsonMap &list = (*_data)[ReportQuery::Invoices];
    return list.is_array() ? qsizetype(list.size()) : 0;
}

qsizetype SalesPurchaseRegisterView::purchaseCount() const
{
    if (!_data)
        return 0;
    const JsonMap &list = (*_data)[ReportQuery::Purchases];
    return list.is_array() ? qsizetype(list.size()) : 0;
}

// Brings every widget in line with the data and kind, so whoever changes either must call it
// afterwards.
void SalesPurchaseRegisterView::showRegister()
{
    _sales->setText(registerToggleLabel(RegisterKind::sales, salesCount()));
    _purchase->setText(registerToggleLabel(RegisterKind::purchase, purchaseCount()));
    _sales->setChecked(_kind == RegisterKind::sales);
    _purchase->setChecked(_kind == RegisterKind::purchase);
    _banner->setVisible(_kind == RegisterKind::sales);
    _model->setRegister(_data, _kind);
    // Read after setRegister, since before it the model would still answer for the previous
    // register.
    const bool empty = _model->rowCount() == 0;
    _emptyLabel->setText(emptyRegisterText(_kind));
    _list->setVisible(!empty);
    _emptyCard->setVisible(empty);
    // The empty card sits under the toggle; the stretch below it takes the rest.
    if (auto *box = qobject_cast<QVBoxLayout *>(layout()))
        box->setStretch(box->count() - 1, empty ? 1 : 0);
}

// Colours are written into the style sheets as fixed values, so they do not follow a theme change
// until this runs again.
void SalesPurchaseRegisterView::dressToggle()
{
    const palette::Colours &c = palette::colours(_dark);
    // Each arg call fills the lowest numbered place still open, so the calls must keep the order
    // of %1 to %5; the last one fills %6, %7 and %8 together.
    _toggle->setStyleSheet(
        QStringLiteral("QFrame#registerToggleFrame { background: %1; border-radius: %2px; }"
                       "QFrame#registerToggleFrame QPushButton { background: transparent; color: %3; border: none;"
                       " border-radius: %4px; font-size: 13px; font-weight: %5; padding: 0 10px; }"
                       "QFrame#registerToggleFrame QPushButton:checked { background: %6; color: %7; }"
                       "QFrame#registerToggleFrame QPushButton:focus { border: 2px solid %8; }")
            .arg(palette::css(c.hairline))
            .arg(palette::radius::kCard)
            .arg(palette::css(c.mainText))
            .arg(palette::radius::kSmall)
            .arg(palette::font::kBold)
            .arg(palette::css(palette::reports::kAccent), palette::css(palette::reports::kOnAccent),
                palette::css(_dark ? palette::reports::kAccentOnDark : palette::brand::kAccentDeep)));
    _emptyCard->setStyleSheet(
        QStringLiteral("QFrame#emptyRegisterCard { background: %1; border: 1px solid %2; border-radius: %3px; }"
                       "QLabel { background: transparent; color: %4; font-size: 13px; }")
            .arg(palette::css(c.menuBackground), palette::css(c.cardBorder))
            .arg(palette::radius::kCard)
            .arg(palette::css(c.secondaryText)));
}

void SalesPurchaseRegisterView::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() != QEvent::PaletteChange && event->type() != QEvent::ApplicationPaletteChange)
        return;
    const bool dark = applicationIsDark();
    // Palette changes that stay on the same side of light and dark stop here. The event can also
    // arrive before the constructor has made the toggle.
    if (dark == _dark || !_toggle)
        return;
    _dark = dark;
    dressToggle();
}

bool SalesPurchaseRegisterView::eventFilter(QObject *watched, QEvent *event)
{
    // Enter chooses the focused segment as Space does; Left and Right step between them.
    if (event->type() == QEvent::KeyPress && (watched == _sales || watched == _purchase)) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // Goes through click so that the clicked signal fires and changes the register.
            // Returning true keeps the key from the button and its parents.
            static_cast<QPushButton *>(watched)->click();
            return true;
        }
        if (key == Qt::Key_Left || key == Qt::Key_Right) {
            // With two segments, either arrow leads to the other one, so stepping wraps round at
            // both ends.
            QPushButton *other = watched == _sales ? _purchase : _sales;
            other->setFocus(Qt::TabFocusReason);
            other->click();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace tarvello
