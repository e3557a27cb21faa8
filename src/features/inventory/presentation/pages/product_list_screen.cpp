// The inventory screen.
#include "features/inventory/presentation/pages/product_list_screen.h"
#include "features/inventory/presentation/bloc/run_then.h"

#include "core/platform/clock.h"
#include "core/platform/platform_services.h"
#include "core/presentation/immersive_screen_header.h"
#include "core/presentation/main_navigation_wrapper.h"
#include "core/presentation/settings/settings_bloc.h"
#include "core/presentation/widgets/scroll_position.h"
#include "core/services/keyboard_shortcut_service.h"
#include "core/services/security/staff_session.h"
#include "core/theme/palette.h"
#include "core/utils/counted_text.h"
#include "core/utils/release_off_thread.h"
#include "features/inventory/presentation/bloc/product_bloc.h"
#include "features/inventory/presentation/pages/stock_history_dialog.h"
#include "features/inventory/presentation/widgets/inventory_style.h"
#include "features/inventory/presentation/widgets/product_card.h"

#include <QtCore/QFuture>
#include <QtCore/QUrl>
#include <QtGui/QKeyEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

#include <nlohmann/json.hpp>

namespace tarvello {
namespace {

// Shows the product catalogue with four key figures, a search, filters and cards built a page at a
// time. A product index made from the store's state gives the figures and the rows, which are
// positions in that index; the card at place i in the list shows row i. Later states are compared
// with the index on a worker, and unchanged cards are left alone. Batches are read separately and
// reach the cards afterwards. Index and batch reads each have a generation number, so a result
// that was overtaken is dropped. Index and rows must be replaced together.
constexpr int kStatsOneRowWidth = 960;
// From this window width on, the expiry tile sits beside the search; below it, the tile takes a
// row of its own.
constexpr int kSearchBesideTileWidth = 700;
// Below this window width the floating add button is not shown.
constexpr int kAddButtonWidth = 900;

// An active card gets a tinted background and a border two pixels wide. An alert alone gets the
// accent colour on a border one pixel wide and keeps the plain background, so the two looks can be
// told apart.
QString kpiStyle(QRgb accentColour, bool active, bool alert)
{
    QColor tint = QColor::fromRgba(accentColour);
    tint.setAlpha(40);
    const QString border = (active || alert) ? palette::css(accentColour) : QStringLiteral("palette(mid)");
    return QStringLiteral("QPushButton { text-align: left; padding: 12px; border: %1px solid %2; border-radius: %3px; "
                          "background: %4; color: palette(text); } QPushButton:focus { border: 2px solid "
                          "palette(highlight); }")
        .arg(active ? 2 : 1)
        .arg(border)
        .arg(palette::radius::kCard)
        .arg(active ? palette::css(tint.rgba()) : QStringLiteral("palette(button)"));
}

// Gives a key figure its texts and look; the style sheet is set only when the look changes.
void showKpi(QPushButton *button, const QString &title, const QString &value, const QString &footer, QRgb colour,
    bool active, bool alert)
{
    QString text = (active ? QStringLiteral("✓ ") : QString()) + title + (active ? QString() : QStringLiteral("  ›"));
    text += QLatin1Char('\n') + value + QLatin1Char('\n') + footer;
    // A "&" in a product name must not become a mnemonic.
    text.replace(QLatin1Char('&'), QStringLiteral("&&"));
    if (button->text() != text)
        button->setText(text);
    const QString style = kpiStyle(colour, active, alert);
    if (button->styleSheet() != style)
        button->setStyleSheet(style);
    // The state is also kept as a property on the button, where it can be read without taking the
    // text or the style apart.
    button->setProperty("active", active);
}

QPushButton *kpiCard(const QString &name, QWidget *parent)
{
    auto *button = new QPushButton(parent);
    button->setObjectName(name);
    button->setMinimumHeight(92);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    return button;
}

bool isDarkWidget(const QWidget *widget)
{
    return widget->palette().color(QPalette::Window).lightness() < 128;
}

} // namespace

// Builds the state view and the scrolling page in one layout, hooks up the store, the settings and
// the staff session, and finishes with onState, which picks the view to show.
ProductListScreen::ProductListScreen(Deps deps, QWidget *parent)
    : QWidget(parent)
    , _deps(std::move(deps))
{
    setObjectName(QStringLiteral("productListScreen"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    ImmersiveScreenHeader::Options header;
    header.title = QStringLiteral("Inventory & Stock");
    header.showBackButton = false;
    header.hideOnWideLayout = true;
    _header = new ImmersiveScreenHeader(header, this);
    layout->addWidget(_header);

    _stateView = new QWidget(this);
    _stateView->setObjectName(QStringLiteral("productStateView"));
    new QVBoxLayout(_stateView);
    layout->addWidget(_stateView, 1);

    _scroll = new QScrollArea(this);
    _scroll->setObjectName(QStringLiteral("productListScrollArea"));
    _scroll->setWidgetResizable(true);
    _scroll->setFrameShape(QFrame::NoFrame);
    _content = new QWidget(_scroll);
    auto *content = new QVBoxLayout(_content);
    content->setContentsMargins(
        palette::spacing::kLarge, palette::spacing::kLarge, palette::spacing::kLarge, palette::spacing::kSection * 3);
    content->setSpacing(palette::spacing::kMedium);
    _statsBox = new QWidget(_content);
    new QGridLayout(_statsBox);
    content->addWidget(_statsBox);

    _searchRow = new QWidget(_content);
    auto *searchGrid = new QGridLayout(_searchRow);
    searchGrid->setContentsMargins(0, 0, 0, 0);
    auto *searchBox = new QWidget(_searchRow);
    auto *searchLayout = new QHBoxLayout(searchBox);
    searchLayout->setContentsMargins(0, 0, 0, 0);
    _search = new QLineEdit(searchBox);
    _search->setObjectName(QStringLiteral("searchLineEdit"));
    _search->setPlaceholderText(QStringLiteral("Search products by name, barcode, SKU, category..."));
    _clearSearch = new QToolButton(searchBox);
    _clearSearch->setObjectName(QStringLiteral("clearSearchButton"));
    _clearSearch->setText(QStringLiteral("✕"));
    _clearSearch->setToolTip(QStringLiteral("Clear search"));
    _clearSearch->hide();
    searchLayout->addWidget(new QLabel(QStringLiteral("🔍"), searchBox));
    searchLayout->addWidget(_search, 1);
    searchLayout->addWidget(_clearSearch);
    // The query is trimmed, so typing blanks alone neither filters the list nor brings up the
    // clear button.
    connect(_search, &QLineEdit::textChanged, this, [this](const QString &text) {
        _searchQuery = text.trimmed();
        _clearSearch->setVisible(!_searchQuery.isEmpty());
        rebuildRows();
    });
    connect(_clearSearch, &QToolButton::clicked, this, [this] {
        _search->clear();
        _search->setFocus();
    });
    // The doubled ampersand shows as a single one; a lone one would turn the next character into a
    // mnemonic.
    auto *expiryTile = new QPushButton(
        QStringLiteral("⏳  Expiry && Return\n      Near expiry, expired stock and supplier returns   ›"), _searchRow);
    expiryTile->setObjectName(QStringLiteral("expiryTileButton"));
    expiryTile->setMinimumHeight(56);
    expiryTile->setStyleSheet(QStringLiteral("QPushButton { text-align: left; padding: 8px 12px; }"));
    connect(expiryTile, &QPushButton::clicked, this, [this] {
        if (_deps.push)
            _deps.push(QStringLiteral("/items/expiry"), {});
    });
    searchGrid->addWidget(searchBox, 0, 0);
    searchGrid->addWidget(expiryTile, 0, 1);
    content->addWidget(_searchRow);

    _banner = new QWidget(_content);
    _banner->setObjectName(QStringLiteral("filterBanner"));
    new QVBoxLayout(_banner);
    _banner->hide();
    content->addWidget(_banner);

    auto *headingRow = new QHBoxLayout;
    _heading = new QLabel(_content);
    _heading->setObjectName(QStringLiteral("catalogHeadingLabel"));
    _heading->setStyleSheet(QStringLiteral("font-weight: %1;").arg(palette::font::kBold));
    headingRow->addWidget(_heading);
    headingRow->addStretch(1);
    auto *note = new QLabel(QStringLiteral("Prices shown per unit (each)"), _content);
    note->setObjectName(QStringLiteral("priceNoteLabel"));
    headingRow->addWidget(note);
    content->addLayout(headingRow);

    _list = new QVBoxLayout;
    _list->setSpacing(palette::spacing::kSmall);
    content->addLayout(_list);

    _noMatch = new QWidget(_content);
    _noMatch->setObjectName(QStringLiteral("noMatchView"));
    auto *noMatch = new QVBoxLayout(_noMatch);
    auto *noMatchText = new QLabel(QStringLiteral("▦\nNo products match this filter."), _noMatch);
    noMatchText->setAlignment(Qt::AlignCenter);
    auto *reset = new QPushButton(QStringLiteral("Reset Filter"), _noMatch);
    reset->setObjectName(QStringLiteral("resetFilterButton"));
    connect(reset, &QPushButton::clicked, this, [this] { setFilter(ListMode::all); });
    noMatch->addWidget(noMatchText);
    noMatch->addWidget(reset, 0, Qt::AlignHCenter);
    _noMatch->hide();
    content->addWidget(_noMatch);
    content->addStretch(1);
    _scroll->setWidget(_content);
    layout->addWidget(_scroll, 1);
    // Builds the next page of cards when the view comes within 400 pixels of the end, so the
    // reader seldom meets a list that stops short.
    connect(_scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        if (value >= _scroll->verticalScrollBar()->maximum() - 400)
            buildMoreCards();
    });

    // The button is a child of the screen but in no layout, as it floats over the list. Its place
    // has to be set by hand in placeAddButton and resizeEvent.
    _addButton = new QPushButton(QStringLiteral("+ Add Item"), this);
    _addButton->setObjectName(QStringLiteral("addItemButton"));
    _addButton->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border-radius: %3px; "
                                             "padding: 10px 18px; font-weight: %4; }")
                                  .arg(palette::css(palette::kLight.primary), palette::css(palette::kLight.onPrimary))
                                  .arg(palette::radius::kField)
                                  .arg(palette::font::kBold));
    connect(_addButton, &QPushButton::clicked, this, [this] {
        if (_deps.openAddItemDialog)
            _deps.openAddItemDialog(this);
    });

    if (_deps.products)
        connect(_deps.products, &ProductBloc::stateChanged, this, &ProductListScreen::onState);
    // The currency symbol comes from the settings and appears in both the figures and the cards,
    // so the whole page is redone.
    if (_deps.settings)
        connect(_deps.settings, &SettingsBloc::stateChanged, this, [this] { rebuild(); });
    connect(&StaffSession::instance(), &StaffSession::changed, this, &ProductListScreen::followRights);
    // The filter sits on the application, so keys are seen whichever widget of the window has the
    // focus. handleInventoryKey has to sort out the events that do not concern this page.
    qApp->installEventFilter(this);
    onState();
}

ProductListScreen::~ProductListScreen()
{
    // Taken off first, before the members the key handling uses are destroyed.
    qApp->removeEventFilter(this);
}

QString ProductListScreen::symbol() const
{
    return _deps.settings ? _deps.settings->state().currencySymbol() : QStringLiteral("₹");
}

// Measures the window rather than this widget, as the other width steps here do, so that they
// change by the same yardstick.
bool ProductListScreen::wide() const
{
    return window()->width() >= kWideCardMinWidth;
}

// Takes up a state of the product store. An error over a shown list becomes a message, products
// over a shown list go to the worker, and products without a list build it here. Everything else
// drops the index and fills the state view.
void ProductListScreen::onState()
{
    const ProductState state = _deps.products ? _deps.products->state() : ProductState(ProductInitial {});
    const auto *loaded = std::get_if<ProductsLoaded>(&state);
    // A refused write or a failed reload over the list on screen is told, and the list stays.
    if (const auto *error = std::get_if<ProductError>(&state); error && _index && _scroll->isVisibleTo(this)) {
        if (_deps.showMessage && isVisible())
            _deps.showMessage(error->message, true);
        // Returns whether or not a message was shown: a page in the background keeps its list too,
        // but does not speak up.
        return;
    }
    QLayout *stateLayout = _stateView->layout();
    inventory_style::clearLayout(stateLayout);
    if (loaded && !loaded->products.isEmpty()) {
        // A reload over the list on screen changes only what changed; what changed is
        // found on a worker, so a sale elsewhere costs the UI thread only the cards it touches.
        if (_index && _scroll->isVisibleTo(this)) {
            refreshOffThread(*loaded);
            return;
        }
        // A comparison still running on the worker was made against an earlier index; raising the
        // number makes its result void.
        ++_indexGeneration;
        _index = std::make_shared<const ProductListIndex>(loaded->products, loaded->soldQuantities);
        _stateView->hide();
        _scroll->show();
        rebuild();
        // The cards are built before their batches are known. This read covers the whole catalogue
        // and updates the cards whose batches turn out different.
        loadBatches();
        return;
    }
    // Without an index, a refresh that comes back late must not bring the list up again, so it is
    // made void here as well.
    ++_indexGeneration;
    _index.reset();
    _scroll->hide();
    _stateView->show();
    _addButton->hide();
    auto *box = new QWidget(_stateView);
    auto *column = new QVBoxLayout(box);
    column->setAlignment(Qt::AlignCenter);
    if (std::holds_alternative<ProductLoading>(state)) {
        auto *spinner = new QLabel(QStringLiteral("Loading products…"), box);
        spinner->setObjectName(QStringLiteral("loadingLabel"));
        column->addWidget(spinner, 0, Qt::AlignCenter);
    } else if (const auto *error = std::get_if<ProductError>(&state)) {
        auto *sign = new QLabel(QStringLiteral("⚠"), box);
        sign->setAlignment(Qt::AlignCenter);
        auto *message = new QLabel(error->message, box);
        message->setObjectName(QStringLiteral("errorMessageLabel"));
        message->setWordWrap(true);
        message->setAlignment(Qt::AlignCenter);
        auto *retry = new QPushButton(QStringLiteral("Retry"), box);
        retry->setObjectName(QStringLiteral("retryButton"));
        // An error state can only have come from the product store, so the pointer is set whenever
        // this button exists.
        connect(retry, &QPushButton::clicked, this, [this] { _deps.products->add(LoadProducts {}); });
        column->addWidget(sign);
        column->addWidget(message);
        column->addWidget(retry, 0, Qt::AlignCenter);
    } else if (loaded) {
        auto *card = new QFrame(box);
        card->setObjectName(QStringLiteral("emptyInventoryCard"));
        card->setMaximumWidth(420);
        card->setStyleSheet(inventory_style::cardStyle(isDarkWidget(this), QStringLiteral("#emptyInventoryCard")));
        auto *cardLayout = new QVBoxLayout(card);
        cardLayout->setContentsMargins(24, 24, 24, 24);
        auto *sign = new QLabel(QStringLiteral("▦"), card);
        sign->setAlignment(Qt::AlignCenter);
        sign->setStyleSheet(QStringLiteral("font-size: 40px; border: none;"));
        auto *title = new QLabel(QStringLiteral("Your Inventory is Empty"), card);
        title->setAlignment(Qt::AlignCenter);
        title->setStyleSheet(QStringLiteral("font-size: %1px; font-weight: %2; border: none;")
                                 .arg(palette::font::kTitle)
                                 .arg(palette::font::kBold));
        auto *text = new QLabel(QStringLiteral("Start building your product catalog. You can add items manually or use "
                                               "our Smart AI to upload bills & Excel sheets."),
            card);
        text->setWordWrap(true);
        text->setAlignment(Qt::AlignCenter);
        text->setStyleSheet(QStringLiteral("border: none;"));
        auto *add = new QPushButton(QStringLiteral("Add First Product"), card);
        add->setObjectName(QStringLiteral("addFirstProductButton"));
        connect(add, &QPushButton::clicked, this, [this] {
            if (_deps.openAddItemDialog)
                _deps.openAddItemDialog(this);
        });
        cardLayout->addWidget(sign);
        cardLayout->addWidget(title);
        cardLayout->addWidget(text);
        cardLayout->addWidget(add);
        // The offer to add depends on the right to edit, which is why followRights calls onState
        // when there is no index.
        add->setVisible(mayEdit());
        column->addWidget(card, 0, Qt::AlignCenter);
    }
    stateLayout->addWidget(box);
}

// Lays the whole page out again for the present width, filter and settings. The cards are dropped
// and start over from the first page, so refreshes that should keep the scroll position go through
// applyRefresh instead.
void ProductListScreen::rebuild()
{
    if (!_index)
        return;
    // resizeEvent compares with these two to see whether a width step was crossed since the last
    // layout.
    _lastWide = window()->width() >= kStatsOneRowWidth;
    _lastCompact = !wide();
    rebuildStats();
    auto *grid = static_cast<QGridLayout *>(_searchRow->layout());
    // Position in the layout tells the two apart. Both branches below add the search before the
    // tile, and that order must be kept or the next call would mix them up.
    QWidget *search = grid->itemAt(0)->widget();
    QWidget *tile = grid->itemAt(1)->widget();
    grid->removeWidget(search);
    grid->removeWidget(tile);
    if (window()->width() >= kSearchBesideTileWidth) {
        grid->addWidget(search, 0, 0);
        grid->addWidget(tile, 0, 1);
        grid->setColumnStretch(0, 1);
        grid->setColumnStretch(1, 1);
    } else {
        grid->addWidget(search, 0, 0);
        grid->addWidget(tile, 1, 0);
        // The second column is empty now; without its stretch it takes no width from the search
        // and the tile.
        grid->setColumnStretch(1, 0);
    }
    placeAddButton();
    rebuildRows();
}

// Shows, sizes and places the floating button. It appears only in a wide enough window and for
// someone who may edit.
void ProductListScreen::placeAddButton()
{
    _addButton->setVisible(window()->width() >= kAddButtonWidth && mayEdit());
    // The style sheet adds padding and a bold font, and the size hint counts them only after the
    // widget has been polished.
    _addButton->ensurePolished();
    _addButton->resize(_addButton->sizeHint().expandedTo(QSize(140, 40)));
    // Keeps 24 pixels to the right and bottom edges: on a screen 1200 by 800, a button of 140 by
    // 40 goes to 1036, 736.
    _addButton->move(width() - _addButton->width() - 24, height() - _addButton->height() - 24);
    // The scroll area covers the same corner, so the button has to be lifted above it.
    _addButton->raise();
}

// The rights of the person at the counter changed (a member's narrowed, or another
// signed in): the figures, the banner's actions and every card built are redone under the
// new ones, keeping the rows, the scroll, the typed search and the focused card.
void ProductListScreen::followRights()
{
    if (!_index) {
        onState(); // the empty or loading view, whose offer to add depends on them too
        return;
    }
    if (!_scroll->isVisibleTo(this))
        return;
    QScrollBar *bar = _scroll->verticalScrollBar();
    const int scrolled = bar->value();
    rebuildStats();
    placeAddButton();
    rebuildBanner();
    // Rights decide which actions a card offers, so the cards built so far are passed on as
    // changed. Those not built yet get the new rights when scrolling reaches them.
    QSet<QString> built;
    for (ProductCard *card : cards())
        built.insert(card->product().id);
    replaceChangedCards(built);
    restoreScroll(bar, scrolled);
}

// Fills the four figures from the index and arranges them. It does not read the rows, so it may
// run before they are brought in line with a new index.
void ProductListScreen::rebuildStats()
{
    auto *grid = static_cast<QGridLayout *>(_statsBox->layout());
    // The four figures are made once; a reload or a filter changes their texts.
    if (_kpis.isEmpty()) {
        _kpis = { kpiCard(QStringLiteral("totalProductsCard"), _statsBox),
            kpiCard(QStringLiteral("topSellingCard"), _statsBox), kpiCard(QStringLiteral("lowestSlowCard"), _statsBox),
            kpiCard(QStringLiteral("stockAlertsCard"), _statsBox) };
        connect(_kpis[0], &QPushButton::clicked, this, [this] { setFilter(ListMode::all); });
        connect(_kpis[1], &QPushButton::clicked, this, [this] { toggle(ListMode::top); });
        connect(_kpis[2], &QPushButton::clicked, this, [this] { toggle(ListMode::lowSales); });
        connect(_kpis[3], &QPushButton::clicked, this, [this] { toggle(ListMode::lowStock); });
    }
    const InventoryKpis &k = _index->kpis();
    const QList<Product> &products = _index->products();
    const QString sym = symbol();
    const auto unitOf = [](const Product &p) { return p.unit.isEmpty() ? QStringLiteral("pc") : p.unit; };
    // The stock is valued at its purchase rates: over one item that is the item's cost.
    const QString value = StaffSession::instance().allows(StaffSession::kViewPurchasePrice)
        ? inventory_style::money(k.stockValue, sym)
        : QStringLiteral("🔒 Owner only");
    showKpi(_kpis[0], QStringLiteral("Total Products"),
        countedText(k.total, QStringLiteral("Item"), QStringLiteral("Items")), QStringLiteral("Value: ") + value,
        palette::accent::kBlue, _filter == ListMode::all, false);
    QString topValue = QStringLiteral("No sales yet");
    QString topFooter = QStringLiteral("0 sold so far");
    // A negative index means the index names no such product; the texts set above then stand.
    if (k.topIndex >= 0) {
        const Product &p = products[k.topIndex];
        topValue = p.name;
        topFooter = QStringLiteral("🔥 ") + quantityOneDecimal(k.topSold) + QLatin1Char(' ') + unitOf(p)
            + QStringLiteral(" sold");
    }
    showKpi(_kpis[1], QStringLiteral("Top Selling"), topValue, topFooter, palette::accent::kOrange,
        _filter == ListMode::top, false);
    QString slowValue;
    QString slowFooter;
    if (k.slowIndex >= 0) {
        const Product &p = products[k.slowIndex];
        slowValue = p.name;
        slowFooter = k.slowSold == 0 ? QStringLiteral("💤 0 sold (Dead Stock)")
                                     : QStringLiteral("💤 ") + quantityOneDecimal(k.slowSold) + QLatin1Char(' ')
                + unitOf(p) + QStringLiteral(" sold");
    }
    showKpi(_kpis[2], QStringLiteral("Lowest / Slow"), slowValue, slowFooter, palette::accent::kViolet,
        _filter == ListMode::lowSales, false);
    // Items that are out take precedence over low ones: with 2 out and 5 low, the footer reads "2
    // out of stock" while the value still counts 5 low items. With none out and 5 low, it reads
    // "Reorder needed".
    const QString alertFooter = k.outCount > 0 ? QString::number(k.outCount) + QStringLiteral(" out of stock")
        : k.lowCount > 0                       ? QStringLiteral("Reorder needed")
                                               : QStringLiteral("All well-stocked");
    showKpi(_kpis[3], QStringLiteral("Stock Alerts"),
        countedText(k.lowCount, QStringLiteral("Low Item"), QStringLiteral("Low Items")), alertFooter,
        palette::state::kError, _filter == ListMode::lowStock, k.lowCount > 0);
    const bool oneRow = window()->width() >= kStatsOneRowWidth;
    // Each of these lays the list out again, even when nothing changes: set only changes.
    const int spacing = window()->width() < 600 ? palette::spacing::kSmall : palette::spacing::kMedium;
    if (grid->spacing() != spacing)
        grid->setSpacing(spacing);
    grid->setContentsMargins(0, 0, 0, 0);
    for (int i = 0; i < _kpis.size(); ++i) {
        // In the two-column form the third card, with i = 2, goes to row 1 and column 0; in one
        // row it goes to column 2.
        const int row = oneRow ? 0 : i / 2;
        const int column = oneRow ? i : i % 2;
        const int at = grid->indexOf(_kpis[i]);
        // A card not yet in the grid has no position, and -1 matches no cell, so the first call
        // places it.
        int shownRow = -1;
        int shownColumn = -1;
        int rowSpan = 0;
        int columnSpan = 0;
        if (at >= 0)
            grid->getItemPosition(at, &shownRow, &shownColumn, &rowSpan, &columnSpan);
        if (shownRow == row && shownColumn == column)
            continue;
        grid->removeWidget(_kpis[i]);
        grid->addWidget(_kpis[i], row, column);
    }
}

void ProductListScreen::setFilter(ListMode mode)
{
    _filter = mode;
    rebuild();
}

// A second click on the active figure returns to the whole catalogue.
void ProductListScreen::toggle(ListMode mode)
{
    setFilter(_filter == mode ? ListMode::all : mode);
}

// Finds the rows for the filter and search and starts the cards over with the first page. The
// typed search comes straight here, since it changes no figure.
void ProductListScreen::rebuildRows()
{
    if (!_index)
        return;
    _rows = _index->rows(_filter, _searchQuery);
    rebuildBanner();
    _heading->setText(QStringLiteral("Catalog List (") + QString::number(_rows.size()) + QLatin1Char(')'));
    // The cards: dropped and built again page by page.
    inventory_style::clearLayout(_list);
    // Counts how many rows have a card. It has to go back to zero together with the emptied list,
    // as buildMoreCards goes on from this number.
    _built = 0;
    _noMatch->setVisible(_rows.isEmpty());
    // An empty result builds nothing here and leaves the no-match view alone on the page.
    buildMoreCards();
}

// Empties the banner and fills it for the present filter; the unfiltered catalogue has none. The
// title counts the rows, so it must run after they are set.
void ProductListScreen::rebuildBanner()
{
    QLayout *bannerLayout = _banner->layout();
    inventory_style::clearLayout(bannerLayout);
    _banner->setVisible(_filter != ListMode::all);
    if (_filter != ListMode::all) {
        const qint64 rows = _rows.size();
        const QString count = countedText(rows, QStringLiteral("item"), QStringLiteral("items"));
        QString title;
        if (_filter == ListMode::top)
            title = QStringLiteral("⚲ Sorted by: Highest Selling First (") + count + u')';
        else if (_filter == ListMode::lowSales)
            title = QStringLiteral("⚲ Sorted by: Slowest Moving First / Dead Stock (") + count + u')';
        else
            title = QStringLiteral("⚠ Stock Alerts: ")
                + countedText(rows, QStringLiteral("Item Needs Restock"), QStringLiteral("Items Need Restock"));
        auto *row = new QHBoxLayout;
        auto *label = new QLabel(title, _banner);
        label->setObjectName(QStringLiteral("bannerTitleLabel"));
        label->setStyleSheet(QStringLiteral("font-weight: %1;").arg(palette::font::kBold));
        row->addWidget(label, 1);
        // Both restock actions change stock, so they need the right to edit, and at least one row
        // to work on.
        if (_filter == ListMode::lowStock && !_rows.isEmpty() && mayEdit()) {
            auto *bulk = new QPushButton(QStringLiteral("Bulk Restock (DOCX)"), _banner);
            bulk->setObjectName(QStringLiteral("bulkRestockButton"));
            connect(bulk, &QPushButton::clicked, this, [this] {
                if (_deps.push)
                    _deps.push(
                        QStringLiteral("/items/smart-add"), QVariantMap { { QStringLiteral("docxOnly"), true } });
            });
            row->addWidget(bulk);
            if (_deps.openRestock) {
                auto *restock = new QPushButton(QStringLiteral("Restock"), _banner);
                restock->setObjectName(QStringLiteral("bannerRestockButton"));
                // A copy, because the index it comes from may be replaced and released while the
                // button is still there.
                const Product first = _index->products()[_rows.first()];
                connect(restock, &QPushButton::clicked, this, [this, first] { _deps.openRestock(this, first); });
                row->addWidget(restock);
            }
        }
        auto *showAll = new QPushButton(QStringLiteral("Show All"), _banner);
        showAll->setObjectName(QStringLiteral("showAllButton"));
        showAll->setFlat(true);
        connect(showAll, &QPushButton::clicked, this, [this] { setFilter(ListMode::all); });
        row->addWidget(showAll);
        static_cast<QVBoxLayout *>(bannerLayout)->addLayout(row);
        if (_filter == ListMode::lowStock) {
            auto *hint = new QLabel(QStringLiteral("Tap \"+ Restock\" on any item below to add new batch without "
                                                   "overwriting old stock."),
                _banner);
            hint->setWordWrap(true);
            bannerLayout->addWidget(hint);
        }
        const QRgb colour = _filter == ListMode::lowStock ? palette::state::kError : palette::accent::kBlue;
        QColor tint = QColor::fromRgba(colour);
        tint.setAlpha(30);
        // The banner is a plain QWidget, which needs this attribute to paint the background its
        // style sheet names.
        _banner->setAttribute(Qt::WA_StyledBackground);
        _banner->setStyleSheet(
            QStringLiteral("#filterBanner { background: %1; border: 1px solid %2; border-radius: %3px; }")
                .arg(palette::css(tint.rgba()), palette::css(colour))
                .arg(palette::radius::kCard));
    }
}

// Gathers what a card displays for one position in the index, not in the rows. A product whose
// batches have not been read gets an empty list.
ProductCard::Facts ProductListScreen::cardFacts(int index) const
{
    const Product &product = _index->products()[index];
    return { product, _index->soldOf(index), _batchesByProduct.value(product.id), symbol(),
        platform::clock().now().date(), isDarkWidget(this), !wide() };
}

// Decides what a card can do by leaving out the actions that are not allowed or have no callback.
// The handlers hold their own copy of the product, so they do not depend on the index staying in
// place.
ProductCard::Actions ProductListScreen::cardActions(const Product &product)
{
    ProductCard::Actions actions;
    // Staff without the right to edit stock see the cards and their history only.
    const bool editable = mayEdit();
    if (editable)
        actions.open = [this, product] { openProduct(product); };
    if (_deps.openRestock && editable)
        actions.restock = [this, product] { _deps.openRestock(this, product); };
    actions.history = [this, product] { showStockHistory(product); };
    if (_deps.openBatchHub && editable)
        actions.batches = [this, product] { _deps.openBatchHub(this, product); };
    if (editable)
        actions.remove = [this, product] { confirmDelete(product); };
    return actions;
}

ProductCard *ProductListScreen::makeCard(int index)
{
    return new ProductCard(cardFacts(index), cardActions(_index->products()[index]), _content);
}

// Adds the next page of cards, or as many as are left. It goes on from the number already built,
// so repeated calls from scrolling add no row twice, and a call at the end does nothing.
void ProductListScreen::buildMoreCards()
{
    if (!_index || _built >= _rows.size())
        return;
    const int end = std::min<int>(int(_rows.size()), _built + kPageSize);
    for (; _built < end; ++_built)
        _list->addWidget(makeCard(_rows[_built]));
}

namespace {

// What the worker hands back: the new index with the differences already worked out, so that the
// UI thread need not compare the catalogue.
struct PreparedRefresh
{
    std::shared_ptr<const ProductListIndex> index;
    QSet<QString> changed; // products new, or changed in their fields or sales
    bool sameRows = false; // the rows for the filter and search show the same products
    QList<int> rows; // of the new index, for that filter and search
};

} // namespace

// Builds the new index on a worker and compares it with the one on screen. The worker gets copies
// of the rows, filter and search, and shares ownership of the old index, so the screen may go on
// changing meanwhile. A newer refresh voids this one, and since a voided result never replaced the
// index, the newer comparison still starts from what is on screen.
void ProductListScreen::refreshOffThread(const ProductsLoaded &loaded)
{
    const quint64 generation = ++_indexGeneration;
    std::shared_ptr<const ProductListIndex> old = _index;
    const QList<int> oldRows = _rows;
    const ListMode filter = _filter;
    const QString query = _searchQuery;
    runThen(
        this,
        [old, oldRows, filter, query, products = loaded.products, sold = loaded.soldQuantities] {
            PreparedRefresh prepared;
            auto next = std::make_shared<const ProductListIndex>(products, sold);
            // Looking ids up in a hash avoids searching the old list once for each new product.
            QHash<QString, int> before;
            const QList<Product> &previous = old->products();
            before.reserve(previous.size());
            for (int i = 0; i < previous.size(); ++i)
                before.insert(previous[i].id, i);
            const QList<Product> &now = next->products();
            for (int i = 0; i < now.size(); ++i) {
                const auto it = before.constFind(now[i].id);
                // The sold quantity is kept beside the product, so a sale has to be compared on
                // its own. A deleted product does not appear here; it shows up as a difference in
                // the rows if it was listed.
                if (it == before.cend() || !(previous[*it] == now[i]) || old->soldOf(*it) != next->soldOf(i))
                    prepared.changed.insert(now[i].id);
            }
            prepared.rows = next->rows(filter, query);
            prepared.sameRows = prepared.rows.size() == oldRows.size();
            // Compares ids, not positions. If a product outside the filter is added in front, rows
            // 2 and 5 become 3 and 6 but still show the same items, so the list can stay and take
            // the new numbers.
            for (qsizetype i = 0; prepared.sameRows && i < oldRows.size(); ++i)
                prepared.sameRows = previous[oldRows[i]].id == now[prepared.rows[i]].id;
            prepared.index = std::move(next);
            return prepared;
        },
        [this, generation, oldRows, filter, query](const PreparedRefresh &prepared) {
            if (generation != _indexGeneration || !_index)
                return;
            // A key typed or a filter picked meanwhile: the rows are found here again.
            const bool sameView = filter == _filter && query == _searchQuery && oldRows == _rows;
            applyRefresh(prepared.index, prepared.changed,
                sameView && prepared.sameRows ? std::optional<QList<int>>(prepared.rows) : std::nullopt);
        });
}

// Puts the new index in place. With rows given, the list keeps its order and its cards; without
// them, refreshInPlace finds out what the list must show.
void ProductListScreen::applyRefresh(
    std::shared_ptr<const ProductListIndex> next, const QSet<QString> &changedIds, std::optional<QList<int>> sameRows)
{
    if (sameRows) {
        QScrollBar *bar = _scroll->verticalScrollBar();
        const int scrolled = bar->value();
        // Index and rows are swapped with nothing between them that reads either, as old row
        // numbers could point to other products in the new index. The old index is handed over to
        // be released off the UI thread.
        releaseOffThread(std::exchange(_index, std::move(next)));
        _rows = std::move(*sameRows);
        rebuildStats();
        restoreScroll(bar, scrolled);
        // The changed cards are made once, when their batches are read too (a sale
        // changes both).
        _cardsDue.unite(changedIds);
        loadBatches(QStringList(changedIds.begin(), changedIds.end()));
        return;
    }
    // The row numbers have meaning only with the index they were found in, so the ids must be
    // taken before the exchange.
    const QStringList shownBefore = rowIds(); // read through the old index
    releaseOffThread(std::exchange(_index, std::move(next)));
    refreshInPlace(changedIds, shownBefore);
}

// Brings the list in line with the new index already in place. The ids shown before come from the
// caller, because the old index is gone by now.
void ProductListScreen::refreshInPlace(const QSet<QString> &changedIds, const QStringList &shownBefore)
{
    QScrollBar *bar = _scroll->verticalScrollBar();
    const int scrolled = bar->value();
    const int built = _built;
    // The focus is remembered by product id, since rebuilding the rows destroys the card that
    // holds it.
    QString focusedId;
    if (QWidget *focus = QApplication::focusWidget())
        for (ProductCard *card : cards())
            if (card == focus || card->isAncestorOf(focus))
                focusedId = card->product().id;
    rebuildStats();
    const QList<int> rows = _index->rows(_filter, _searchQuery);
    QStringList shownNow;
    shownNow.reserve(rows.size());
    for (const int i : rows)
        shownNow << _index->products()[i].id;
    if (shownNow == shownBefore) {
        // Set before the cards are replaced, because each position is looked up through these rows
        // in the new index.
        _rows = rows;
        replaceChangedCards(changedIds);
    } else {
        // Other rows show (a product added, deleted or moved by a sort): build them again
        // as far as the reader had scrolled.
        rebuildRows();
        // If 60 cards were built and 80 rows remain, pages are added until at least 60 exist
        // again; if 45 rows remain, it stops at 45. Otherwise the old scroll position could lie
        // beyond the end of the list.
        while (_built < std::min<int>(built, int(_rows.size())))
            buildMoreCards();
        if (!focusedId.isEmpty())
            for (ProductCard *card : cards())
                if (card->product().id == focusedId)
                    card->setFocus();
    }
    restoreScroll(bar, scrolled);
    // Only the changed products' batches are read again; when none of the products
    // changed, the change was in the batches alone.
    QStringList ids(changedIds.begin(), changedIds.end());
    // An empty list of ids asks loadBatches for the whole catalogue, which is what is wanted when
    // no product changed.
    loadBatches(ids);
}

// Brings the built cards of the given products up to date, in place where possible. It relies on
// list position and row number matching, so the rows must already belong to the present index.
void ProductListScreen::replaceChangedCards(const QSet<QString> &ids)
{
    if (ids.isEmpty())
        return;
    QScrollBar *bar = _scroll->verticalScrollBar();
    const int scrolled = bar->value();
    // Rows beyond the built ones have no card yet and will be made from current data later.
    for (int position = 0; position < _list->count() && position < _built; ++position) {
        auto *card = qobject_cast<ProductCard *>(_list->itemAt(position)->widget());
        if (!card || !ids.contains(card->product().id))
            continue;
        // New figures of the same shape are set on the card shown; only a card that takes
        // another shape (a pill more or less, another form) is made anew.
        if (card->update(cardFacts(_rows[position]), cardActions(_index->products()[_rows[position]])))
            continue;
        // The new card takes the old one's place in the layout, so the positions of the cards
        // after it do not shift.
        ProductCard *fresh = makeCard(_rows[position]);
        const bool hadFocus = card->hasFocus() || card->isAncestorOf(QApplication::focusWidget());
        // replaceWidget gives back the layout item of the old card, which the caller owns; the
        // card itself is not deleted by this.
        delete _list->replaceWidget(card, fresh);
        fresh->show();
        // The new card takes the focus before the old one hides: a focused card hidden
        // hands its focus on, and the list would scroll to wherever it lands.
        if (hadFocus)
            fresh->setFocus();
        card->hide();
        // Deletion is put off until the event loop runs, since this may have been called from one
        // of the card's own handlers.
        card->deleteLater();
    }
    // Cards of another height move what lies below them, so the position read at the start is set
    // again.
    restoreScroll(bar, scrolled);
}

// Translates the rows to product ids through the present index. Ids can be compared across two
// indexes, row numbers cannot.
QStringList ProductListScreen::rowIds() const
{
    QStringList ids;
    if (!_index)
        return ids;
    for (const int i : _rows)
        ids << _index->products()[i].id;
    return ids;
}

QList<ProductCard *> ProductListScreen::cards() const
{
    QList<ProductCard *> result;
    for (int i = 0; i < _list->count(); ++i) {
        if (auto *card = qobject_cast<ProductCard *>(_list->itemAt(i)->widget()))
            result << card;
    }
    return result;
}

bool ProductListScreen::mayEdit()
{
    return StaffSession::instance().allows(StaffSession::kEditInventory);
}

void ProductListScreen::openProduct(const Product &product)
{
    // Asked again at the click, because the rights may have changed after the card was given its
    // action.
    if (!mayEdit())
        return;
    if (_deps.openBatchHub) {
        _deps.openBatchHub(this, product);
        return;
    }
    // The id becomes part of a query string, so special characters are encoded: "a&b" is sent as
    // "a%26b" and does not end the parameter early.
    if (_deps.push)
        _deps.push(QStringLiteral("/items/edit?id=") + QString::fromUtf8(QUrl::toPercentEncoding(product.id)), {});
}

// Asks before deleting, without blocking, and sends the deletion to the product store. The list is
// not touched here; it changes when the store reports its new state.
void ProductListScreen::confirmDelete(const Product &product)
{
    auto *box = new QMessageBox(this);
    box->setObjectName(QStringLiteral("deleteConfirmBox"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setIcon(QMessageBox::Warning);
    box->setWindowTitle(QStringLiteral("Delete Item"));
    box->setText(QStringLiteral("Delete \"") + card_rules::title(product) + QStringLiteral("\"?"));
    box->setInformativeText(QStringLiteral("An item with sales, purchases or stock history is kept in past bills and "
                                           "reports and only removed from the catalogue."));
    QPushButton *remove = box->addButton(QStringLiteral("Delete"), QMessageBox::DestructiveRole);
    remove->setObjectName(QStringLiteral("confirmDeleteButton"));
    QPushButton *cancel = box->addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    cancel->setObjectName(QStringLiteral("cancelDeleteButton"));
    // Return and Escape both lead to Cancel, so a stray key does not delete an item.
    box->setDefaultButton(cancel);
    box->setEscapeButton(cancel);
    // Id and title are copied, as the product passed in may be gone by the time a button is
    // pressed.
    const QString id = product.id;
    const QString name = card_rules::title(product);
    connect(box, &QMessageBox::buttonClicked, this, [this, remove, id, name](QAbstractButton *clicked) {
        if (clicked != remove || !_deps.products)
            return;
        // The store answers later, when this screen may have been closed, so the callback checks
        // the guarded pointer before it speaks. An empty error text means the deletion went
        // through.
        QPointer<ProductListScreen> self(this);
        _deps.products->add(DeleteProduct { id, [self, name](const QString &error) {
                                               if (self && self->_deps.showMessage)
                                                   self->_deps.showMessage(error.isEmpty()
                                                           ? QStringLiteral("\"") + name + QStringLiteral("\" deleted")
                                                           : error,
                                                       !error.isEmpty());
                                           } });
    });
    box->open();
}

void ProductListScreen::showStockHistory(const Product &product)
{
    if (!_deps.products)
        return;
    StockHistoryDialog::show(this, product, _deps.products->sharedRepository());
}

// Reads the batches of the given products, or of the whole catalogue when none are given, and
// updates the cards whose batches differ. It also settles the cards that applyRefresh left
// waiting.
void ProductListScreen::loadBatches(const QStringList &only)
{
    if (!_index || !_deps.products)
        return;
    const bool everything = only.isEmpty();
    QStringList ids = only;
    if (everything)
        for (const Product &p : _index->products())
            ids << p.id;
    // With nothing to read, no result would ever come back, so the waiting cards are dealt with at
    // once.
    if (ids.isEmpty()) {
        replaceChangedCards(std::exchange(_cardsDue, {}));
        return;
    }
    const quint64 generation = ++_batchGeneration;
    auto repo = _deps.products->sharedRepository();
    // The batches are read and compared with those shown on the worker; the UI thread
    // files only what changed.
    struct Read
    {
        QHash<QString, QList<ProductBatch>> fresh; // the changed products' batches (none: gone)
    };
    // The worker is given its own copy of the batches on show, which the UI thread may change in
    // the meantime.
    runThen(
        this,
        [repo, ids, everything, shown = _batchesByProduct]() -> std::optional<Read> {
            try {
                QHash<QString, QList<ProductBatch>> grouped;
                for (const JsonMap &row : repo->getProductBatchesForProducts(ids)) {
                    const ProductBatch batch = ProductBatch::fromMap(row);
                    grouped[batch.productId].append(batch);
                }
                Read read;
                for (const QString &id : ids) {
                    const QList<ProductBatch> fresh = grouped.value(id);
                    // A product whose last batch is gone has no group, so an empty list is
                    // compared with the shown one and recorded as a change.
                    if (fresh != shown.value(id))
                        read.fresh.insert(id, fresh);
                }
                if (everything)
                    for (auto it = shown.cbegin(); it != shown.cend(); ++it)
                        if (!grouped.contains(it.key()))
                            read.fresh.insert(it.key(), {});
                return read;
            } catch (const std::exception &) {
                return std::nullopt; // the old pills stay
            }
        },
        [this, generation](const std::optional<Read> &read) {
            if (generation != _batchGeneration)
                return;
            // Taken even when the read failed: their product fields or sales changed, so they are
            // redrawn with the batches held so far.
            QSet<QString> changed = std::exchange(_cardsDue, {});
            if (read) {
                for (auto it = read->fresh.cbegin(); it != read->fresh.cend(); ++it) {
                    changed.insert(it.key());
                    // Empty lists are not stored, as looking up a missing id gives an empty list
                    // as well.
                    if (it->isEmpty())
                        _batchesByProduct.remove(it.key());
                    else
                        _batchesByProduct.insert(it.key(), *it);
                }
            }
            replaceChangedCards(changed);
        });
}

// Opens the add dialog on Return, Enter or Insert, unless the key belongs to a text field, a
// dialog, another window or a barcode scan. The result tells eventFilter whether the key was used
// up.
bool ProductListScreen::handleInventoryKey(QKeyEvent *event, QObject *receiver)
{
    // A key held down would otherwise ask for the dialog again and again, and its repeats would
    // count as a scan.
    if (event->isAutoRepeat())
        return false;
    if (!isVisible() || QApplication::activeModalWidget() || QApplication::activePopupWidget())
        return false;
    auto *target = qobject_cast<QWidget *>(receiver);
    if (!target || target->window() != window())
        return false;
    // Only the first delivery of the key, to the focused widget (or the window).
    QWidget *focus = QApplication::focusWidget();
    // A key a widget ignores travels on to its parents and passes the application filter each
    // time. Counting those deliveries would make one key look like a burst.
    if (target != (focus ? focus : window()))
        return false;
    if (KeyboardShortcutService::isAnyTextInputFocused()) {
        // What is typed into a field must not count towards a scan that ends after the focus has
        // left it.
        _burstKeys = 0;
        return false;
    }
    // The same rule as the shell's scanner capture: keys less than 75 ms apart form one
    // code, and a main Return after three or more of them ends it.
    const qint64 nowMs = platform::clock().now().toMSecsSinceEpoch();
    const bool inBurst = nowMs - _lastKeyMs <= MainNavigationWrapper::scannerGapMs;
    _lastKeyMs = nowMs;
    // A longer pause starts a new count. Three digits 20 ms apart bring it to 3, so a Return 20 ms
    // later ends a scan; the same digits typed 200 ms apart stay at 1, and Return opens the
    // dialog.
    if (!inBurst)
        _burstKeys = 0;
    const int key = event->key();
    // The keypad's Enter does not count as the end of a scan, so it opens the dialog even straight
    // after quick digits.
    const bool mainEnter = key == Qt::Key_Return && !(event->modifiers() & Qt::KeypadModifier);
    if (mainEnter && _burstKeys >= 3) {
        _burstKeys = 0;
        // The Return is passed on unused, which leaves the end of the code to the scanner capture.
        return false;
    }
    // Keys that give a printable character add to the count, others set it back to zero, so a code
    // must arrive as an unbroken run of characters.
    if (!event->text().isEmpty() && event->text().at(0).isPrint())
        ++_burstKeys;
    else
        _burstKeys = 0;
    if (key != Qt::Key_Return && key != Qt::Key_Enter && key != Qt::Key_Insert)
        return false;
    if (_deps.openAddItemDialog)
        _deps.openAddItemDialog(this);
    // The key is used up here even when no callback is set, and so does not reach the focused
    // widget.
    return true;
}

// Sees the events of the whole application. Returning true stops the key from being delivered, so
// the focused button does not act on the same Return.
bool ProductListScreen::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress && handleInventoryKey(static_cast<QKeyEvent *>(event), watched))
        return true;
    return QWidget::eventFilter(watched, event);
}

void ProductListScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (_index
        && ((window()->width() >= kStatsOneRowWidth) != _lastWide || (!wide()) != _lastCompact
            || _addButton->isVisible() != (window()->width() >= kAddButtonWidth))) {
        rebuild();
        return;
    }
    // No layout moves the floating button, so it follows the corner by hand; its size stays as it
    // is.
    _addButton->move(width() - _addButton->width() - 24, height() - _addButton->height() - 24);
}

} // namespace tarvello
