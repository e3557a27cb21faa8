// The home screen's stock reorder radar, out-of-stock toast and stock alert sheet.
#include "features/dashboard/presentation/widgets/stock_alerts.h"

#include "core/models/product.h"
#include "core/presentation/widgets/list_row_delegate.h"
#include "core/theme/palette.h"
#include "features/dashboard/presentation/bloc/dashboard_state.h"
#include "features/dashboard/presentation/widgets/dashboard_look.h"
#include "features/dashboard/presentation/widgets/dashboard_texts.h"

#include <QtCore/QPointer>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtWidgets/QGraphicsOpacityEffect>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QListView>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>
#include <stdexcept>

namespace tarvello {

namespace {

// One line of text cut with an ellipsis at the width it is given.
class ElidedNameLabel final : public QLabel
{
public:
    explicit ElidedNameLabel(const QString &text)
        : QLabel(text)
    {
        // Ignoring the width hint lets the row decide the label's width, so a long name does not
        // push the restock button aside.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    }
    // Zero width lets the label shrink below its text; the height still comes from the base class,
    // so the line is not cut off vertically.
    QSize minimumSizeHint() const override { return { 0, QLabel::minimumSizeHint().height() }; }

protected:
    // Cuts the text at each paint, so the ellipsis follows a resize while text() keeps the full
    // name. drawText() also shows any markup in a name as plain characters.
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setPen(palette().color(foregroundRole()));
        painter.setFont(font());
        painter.drawText(contentsRect(), Qt::AlignLeft | Qt::AlignVCenter,
            fontMetrics().elidedText(text(), Qt::ElideRight, contentsRect().width()));
    }
};

// The sheet itself: the theme's form surface with rounded top corners and a drag handle.
class StockSheetPanel final : public QFrame
{
public:
    StockSheetPanel() { setObjectName(QStringLiteral("stockAlertSheetPanel")); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const palette::Colours &c = palette::colours(dashboard_look::isDark(this));
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const int round = palette::radius::kCard * 2;
        QPainterPath path;
        // The shape reaches one radius below the panel, where the widget's edge clips it. On a 400
        // px panel with a radius of 20 it is 420 px tall, so the lower curves begin at 400 and the
        // visible bottom corners stay square.
        path.addRoundedRect(QRectF(rect()).adjusted(0, 0, 0, round), round, round);
        painter.fillPath(path, QColor::fromRgba(c.formPanel));
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor::fromRgba(c.outline));
        // Centres the 40 px handle: on a 400 px panel it runs from 180 to 220. It is painted on
        // and is no widget of its own.
        painter.drawRoundedRect(QRectF(width() / 2.0 - 20, 10, 40, 4), 2, 2);
    }
};

// Makes a label without a parent; the layout it is added to gives it one. Plain text format stops
// QLabel from reading a text that looks like markup as rich text.
QLabel *styledLabel(const QString &text, const char *name, const char *role)
{
    auto *label = new QLabel(text);
    label->setObjectName(QLatin1String(name));
    label->setProperty("role", QLatin1String(role));
    label->setTextFormat(Qt::PlainText);
    return label;
}

// All three colours go in through one arg() call: background, text and focus border. The border
// appears with keyboard or mouse focus, as the normal state has none.
void fillButton(QPushButton *button, QRgb colour)
{
    button->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: none; border-radius: 8px;"
                                         " padding: 4px 12px; font-weight: 700; }"
                                         "QPushButton:focus { border: 2px solid %3; }")
                              .arg(palette::css(colour), palette::css(palette::dashboard::kOnAccent),
                                  palette::css(palette::brand::kInk)));
}

void linkButton(QPushButton *button, QRgb colour)
{
    button->setCursor(Qt::PointingHandCursor);
    // Fills %2 here and leaves %1 for setInkSheet(), which is why replace() is used and not arg().
    dashboard_look::setInkSheet(button, colour,
        QStringLiteral("QPushButton { color: %1; background: transparent; border: none;"
                       " font-weight: 700; padding: 4px 8px; border-radius: 6px; }"
                       "QPushButton:focus { background: %2; }")
            .replace(QStringLiteral("%2"), dashboard_look::tint(colour, 30)),
        30);
}

} // namespace

// Builds the header, then either a note that all is well or up to kRows products with a restock
// button. The card is filled once from the state, so changed stock shows after a reload has built
// a new one.
StockRadarCard::StockRadarCard(const DashboardSectionContext &context, QWidget *parent)
    : QFrame(parent)
{
    setObjectName(QStringLiteral("stockRadarCard"));
    setProperty("role", QStringLiteral("card"));
    const DashboardLoaded &state = context.state;
    namespace colours = palette::dashboard;

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(
        palette::spacing::kLarge, palette::spacing::kLarge, palette::spacing::kLarge, palette::spacing::kLarge);
    layout->setSpacing(palette::spacing::kMedium);

    auto *header = new QHBoxLayout;
    header->setSpacing(palette::spacing::kMedium);
    header->addWidget(dashboard_look::iconTile(QStringLiteral("◎"), colours::kOutOfStock));
    auto *titles = new QVBoxLayout;
    titles->setSpacing(0);
    titles->addWidget(styledLabel(QStringLiteral("Stock Reorder Radar"), "radarTitleLabel", "heading"));
    titles->addWidget(styledLabel(
        dashboard_texts::radarSubtitle(state.outOfStockCount, state.lowStockCount), "radarSubtitleLabel", "body"));
    header->addLayout(titles, 1);
    if (state.lowStockCount > 0) {
        auto *viewAll = new QPushButton(QStringLiteral("View All"));
        viewAll->setObjectName(QStringLiteral("radarViewAllButton"));
        linkButton(viewAll, colours::kOutOfStock);
        // The callback and the rows are copied into the closure, so a later click does not need
        // the context to be alive still.
        connect(viewAll, &QPushButton::clicked, this, [show = context.showStockSheet, rows = state.lowStockProducts] {
            if (show)
                show(rows, QStringLiteral("Stock Alerts"), QStringLiteral("Items requiring inventory replenishment."),
                    palette::dashboard::kOutOfStock);
        });
        header->addWidget(viewAll, 0, Qt::AlignTop);
    }
    layout->addLayout(header);

    // Products that are out take precedence and the two lists are not mixed: with two out and five
    // low, the card shows the two. Low stock fills the rows when nothing is out.
    const std::vector<JsonMap> &source
        = state.outOfStockProducts.empty() ? state.lowStockProducts : state.outOfStockProducts;
    if (source.empty()) {
        auto *healthy = new QHBoxLayout;
        healthy->addWidget(dashboard_look::iconTile(QStringLiteral("✓"), colours::kHealthy, 28));
        auto *note = styledLabel(
            QStringLiteral("No items out of stock! All inventory levels are optimal."), "radarHealthyLabel", "body");
        note->setWordWrap(true);
        healthy->addWidget(note, 1);
        layout->addLayout(healthy);
        return;
    }
    // Naming size_t lets the vector's size and kRows be compared whatever the constant's own type
    // is. Two products give two rows, with no padding up to kRows.
    const size_t shown = std::min<size_t>(source.size(), kRows);
    for (size_t i = 0; i < shown; ++i) {
        const JsonMap &row = source[i];
        auto *line = new QWidget;
        line->setObjectName(QStringLiteral("radarRow"));
        auto *rowLayout = new QHBoxLayout(line);
        rowLayout->setContentsMargins(0, 0, 0, 0);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        auto *name = new ElidedNameLabel(dashboard_texts::rowName(row));
        name->setObjectName(QStringLiteral("radarNameLabel"));
        name->setProperty("role", QStringLiteral("heading"));
        texts->addWidget(name);
        bool out = false;
        // This call also sets out, so it has to run before the colour is chosen from it.
        auto *stock = styledLabel(dashboard_texts::radarStockLine(row, &out), "radarStockLabel", "body");
        const QRgb stockColour = out ? colours::kOutOfStock : colours::kRunningLow;
        stock->setProperty("stockColour", QColor::fromRgba(stockColour));
        dashboard_look::setInkSheet(stock, stockColour, QStringLiteral("color: %1; font-weight: 600;"));
        texts->addWidget(stock);
        rowLayout->addLayout(texts, 1);
        auto *restock = new QPushButton(
            dashboard_look::glyphIcon(QStringLiteral("🛒"), colours::kOnAccent, 14), QStringLiteral("+ Restock"));
        restock->setObjectName(QStringLiteral("restockButton"));
        fillButton(restock, colours::kOutOfStock);
        connect(restock, &QPushButton::clicked, this,
            [self = QPointer<StockRadarCard>(this), open = context.openRestock, reload = context.requestReload, row] {
                // Checked before the row is read, so without a restock handler a click does
                // nothing.
                if (!open)
                    return;
                Product product;
                // Reading the row may throw, and Qt does not support exceptions that leave a slot,
                // so a failure has to end here.
                try {
                    product = Product::fromMap(row);
                } catch (const std::exception &) {
                    return; // a row the database service returned always reads; nothing to restock otherwise
                }
                // The answer handler holds reload and not the card, so it can still run once the
                // card is gone. An empty optional counts as false, like a plain refusal.
                open(self, product, [reload](std::optional<bool> restocked) {
                    // Only a stored restock changes the figures.
                    if (restocked.value_or(false) && reload)
                        reload();
                });
            });
        rowLayout->addWidget(restock);
        layout->addWidget(line);
    }
}

// The toast does not hide itself. Both of its buttons ask for that through dismissToast, so its
// removal is up to whoever supplied the callback.
StockAlertToast::StockAlertToast(const DashboardSectionContext &context, QWidget *parent)
    : QFrame(parent)
{
    setObjectName(QStringLiteral("stockAlertToast"));
    setProperty("role", QStringLiteral("card"));
    setMaximumWidth(kMaxWidth);
    namespace colours = palette::dashboard;
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(
        palette::spacing::kMedium, palette::spacing::kMedium, palette::spacing::kSmall, palette::spacing::kMedium);
    layout->setSpacing(palette::spacing::kMedium);
    layout->addWidget(dashboard_look::iconTile(QStringLiteral("▦"), colours::kOutOfStock));
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *title = styledLabel(dashboard_texts::toastLine(context.state.outOfStockCount), "toastTitleLabel", "heading");
    texts->addWidget(title);
    auto *subtitle = styledLabel(QStringLiteral("Items currently at zero stock level"), "toastSubtitleLabel", "body");
    subtitle->setWordWrap(true);
    texts->addWidget(subtitle);
    layout->addLayout(texts, 1);
    auto *view = new QPushButton(QStringLiteral("View"));
    view->setObjectName(QStringLiteral("toastViewButton"));
    linkButton(view, colours::kOutOfStock);
    connect(view, &QPushButton::clicked, this,
        [dismiss = context.dismissToast, show = context.showStockSheet, rows = context.state.outOfStockProducts] {
            // The toast is asked to go before the sheet is opened. The two callbacks are optional
            // on their own: without showStockSheet, "View" just dismisses.
            if (dismiss)
                dismiss();
            if (show)
                show(rows, QStringLiteral("Out of Stock"), QStringLiteral("Items currently at zero stock."),
                    palette::dashboard::kAlert);
        });
    layout->addWidget(view);
    auto *close = new QToolButton;
    close->setObjectName(QStringLiteral("toastCloseButton"));
    close->setText(QStringLiteral("✕"));
    close->setToolTip(QStringLiteral("Close"));
    close->setAutoRaise(true);
    // A QToolButton takes focus by Tab alone unless told otherwise; this lets a click focus it as
    // well.
    close->setFocusPolicy(Qt::StrongFocus);
    connect(close, &QToolButton::clicked, this, [dismiss = context.dismissToast] {
        if (dismiss)
            dismiss();
    });
    layout->addWidget(close);
}

// Turns the rows into finished texts once, so data() has no formatting to do while the list
// scrolls. The model keeps these texts and not the source rows, and it does not follow later stock
// changes.
StockAlertListModel::StockAlertListModel(const std::vector<JsonMap> &rows, QRgb accent, QObject *parent)
    : QAbstractListModel(parent)
    , _accent(accent)
{
    _rows.reserve(rows.size());
    for (const JsonMap &row : rows)
        _rows.push_back({ dashboard_texts::rowName(row), dashboard_texts::sheetAlertLine(row),
            dashboard_texts::sheetStockText(row) });
}

int StockAlertListModel::rowCount(const QModelIndex &parent) const
{
    // The list is flat, so a valid parent, being a row, has no children. Views ask with an invalid
    // parent to get the real count.
    return parent.isValid() ? 0 : int(_rows.size());
}

QVariant StockAlertListModel::data(const QModelIndex &index, int role) const
{
    // Turns away invalid indexes, those of another model, rows out of range and indexes with a
    // parent, so the lookup below stays inside _rows.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Row &row = _rows[size_t(index.row())];
    switch (role) {
    case Qt::DisplayRole:
        // Name "Rice" and stock "3" give "Rice [3]" on the first line and the alert on the second.
        // The delegate's own roles below hand out the parts separately.
        return QString(row.name + QStringLiteral(" [") + row.stock + QStringLiteral("]\n") + row.alert);
    case Qt::AccessibleTextRole:
    case ListRowDelegate::TitleRole:
        return row.name;
    case ListRowDelegate::SubtitleRole:
        return row.alert;
    case ListRowDelegate::BadgeRole:
        return row.stock;
    case ListRowDelegate::GlyphRole:
        return QStringLiteral("▦");
    case ListRowDelegate::ColourRole:
        // The colour travels as a QRgb number and not as a QColor, so whoever reads this role must
        // take it out as that type.
        return QVariant::fromValue(_accent);
    default:
        return {};
    }
}

StockAlertSheet *StockAlertSheet::open(QWidget *context, const Content &content, std::function<void()> openInventory)
{
    auto *sheet = new StockAlertSheet(context, content, std::move(openInventory));
    // The sheet deletes itself when closed, so a caller that keeps the returned pointer must not
    // use it after that.
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->present();
    // Selecting the first row lets the arrow keys and Enter work at once. With no rows the list is
    // hidden and cannot take focus, so the button gets it.
    if (sheet->_list->model()->rowCount() > 0) {
        sheet->_list->setCurrentIndex(sheet->_list->model()->index(0, 0));
        sheet->_list->setFocus(Qt::OtherFocusReason);
    } else {
        sheet->_manage->setFocus(Qt::OtherFocusReason);
    }
    return sheet;
}

StockAlertSheet::StockAlertSheet(QWidget *context, const Content &content, std::function<void()> openInventory)
    : OverlayDialog(context)
    , _openInventory(std::move(openInventory))
{
    setObjectName(QStringLiteral("stockAlertSheet"));
    setWindowTitle(content.title);
    auto *panel = new StockSheetPanel;
    auto *layout = new QVBoxLayout(panel);
    // The larger top margin leaves room for the drag handle that the panel paints along its top
    // edge.
    layout->setContentsMargins(palette::spacing::kSection, palette::spacing::kSection + palette::spacing::kSmall,
        palette::spacing::kSection, palette::spacing::kSection);
    layout->setSpacing(palette::spacing::kMedium);

    auto *header = new QHBoxLayout;
    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    auto *title = styledLabel(content.title, "sheetTitleLabel", "heading");
    title->setStyleSheet(QStringLiteral("font-size: %1px;").arg(palette::font::kTitle + 2));
    titles->addWidget(title);
    titles->addWidget(styledLabel(content.subtitle, "sheetSubtitleLabel", "body"));
    header->addLayout(titles, 1);
    auto *close = new QToolButton;
    close->setObjectName(QStringLiteral("sheetCloseButton"));
    close->setText(QStringLiteral("✕"));
    close->setToolTip(QStringLiteral("Close"));
    close->setAutoRaise(true);
    close->setFocusPolicy(Qt::StrongFocus);
    // Closing this way skips goToInventory(), so the inventory is not opened.
    connect(close, &QToolButton::clicked, this, &QDialog::reject);
    header->addWidget(close, 0, Qt::AlignTop);
    layout->addLayout(header);
    auto *divider = new QFrame;
    divider->setProperty("role", QStringLiteral("hairline"));
    layout->addWidget(divider);

    // A view does not own its model or its delegate. The sheet is the parent of the first and the
    // list of the second, so both go when the sheet does.
    auto *model = new StockAlertListModel(content.rows, content.accent, this);
    _list = new QListView;
    _list->setObjectName(QStringLiteral("stockAlertList"));
    _list->setModel(model);
    _list->setItemDelegate(new ListRowDelegate(ListRowDelegate::Subtitle::elide, true, _list));
    // The view measures one row and uses that height for the rest, so every row must stay equally
    // tall.
    _list->setUniformItemSizes(true);
    _list->setFrameShape(QFrame::NoFrame);
    _list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    _list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _list->setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
    // The picked row is not passed on: whichever one is chosen, the inventory opens in the same
    // way as from the button below.
    connect(_list, &QListView::activated, this, &StockAlertSheet::goToInventory);
    connect(_list, &QListView::clicked, this, &StockAlertSheet::goToInventory);
    layout->addWidget(_list, 1);
    if (content.rows.empty()) {
        // The list is hidden but still exists, because open() asks its model for the row count. A
        // hidden widget takes no layout space, so the note gets the middle of the sheet.
        _list->hide();
        auto *empty = new QVBoxLayout;
        empty->addStretch(1);
        auto *check = dashboard_look::iconTile(QStringLiteral("✓"), palette::dashboard::kHealthy, 56);
        auto *faded = new QGraphicsOpacityEffect(check);
        faded->setOpacity(0.5);
        check->setGraphicsEffect(faded);
        empty->addWidget(check, 0, Qt::AlignHCenter);
        auto *note = styledLabel(QStringLiteral("All items have healthy stock levels!"), "sheetEmptyLabel", "body");
        note->setAlignment(Qt::AlignCenter);
        empty->addWidget(note);
        empty->addStretch(1);
        layout->addLayout(empty, 1);
    }

    // The doubled ampersand shows as one; a single one would be taken as the mark of a keyboard
    // shortcut.
    _manage = new QPushButton(dashboard_look::glyphIcon(QStringLiteral("▦"), palette::dashboard::kOnAccent),
        QStringLiteral("Manage Inventory && Stock"));
    _manage->setObjectName(QStringLiteral("sheetManageButton"));
    _manage->setMinimumHeight(48);
    fillButton(_manage, content.accent);
    connect(_manage, &QPushButton::clicked, this, &StockAlertSheet::goToInventory);
    layout->addWidget(_manage);

    // Enter on a row must not also press a button of the dialog.
    for (QPushButton *button : panel->findChildren<QPushButton *>())
        button->setAutoDefault(false);
    setContent(panel);
    // Has to follow setContent(), since placeSheet() returns early while there is no content.
    placeSheet();
}

QSize StockAlertSheet::contentSize(QSize area) const
{
    // Takes the full width and a share of the height, cut to whole pixels: a share of 0.7 would
    // turn 801 px into 560.
    return { area.width(), int(area.height() * kHeightShare) };
}

void StockAlertSheet::resizeEvent(QResizeEvent *event)
{
    // The base class goes first, so the bottom placement below is the one that stands.
    OverlayDialog::resizeEvent(event);
    placeSheet();
}

void StockAlertSheet::placeSheet()
{
    if (!content())
        return;
    const QSize wanted = contentSize(size());
    // Sets the top so that the sheet ends at the lower edge: a 560 px sheet in an 800 px dialog
    // starts at 240.
    content()->setGeometry(QRect(QPoint(0, height() - wanted.height()), wanted));
}

void StockAlertSheet::goToInventory()
{
    // A click that is also an activation reaches here twice; the sheet leaves once.
    if (_leaving)
        return;
    // Set before accept(), so a second call made while the sheet is closing returns at once. It is
    // not reset, as a sheet is left once.
    _leaving = true;
    // The sheet closes before the inventory opens. Qt puts off delete-on-close until control is
    // back in the event loop, so _openInventory can still be read below.
    accept();
    if (_openInventory)
        _openInventory();
}

} // namespace tarvello
