// The supplier return workspace and its preparation sheet.
#include "features/inventory/presentation/pages/supplier_return_lookup_screen.h"

#include "core/platform/clock.h"
#include "core/platform/platform_services.h"
#include "core/presentation/widgets/floating_message.h"
#include "core/presentation/widgets/overlay_dialog.h"
#include "core/presentation/widgets/theme_follow.h"
#include "core/theme/palette.h"
#include "core/utils/counted_text.h"
#include "features/inventory/data/inventory_store.h"
#include "features/inventory/presentation/bloc/product_bloc.h"
#include "features/inventory/presentation/bloc/run_then.h"
#include "features/inventory/presentation/dialogs/dialog_frame.h"
#include "features/inventory/presentation/widgets/inventory_style.h"

#include <QtCore/QLocale>
#include <QtCore/QPointer>
#include <QtCore/QUrl>
#include <QtGui/QResizeEvent>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

#include <nlohmann/json.hpp>

namespace tarvello {
namespace {

using namespace supplier_returns;

// Lists purchase lines and stock without a bill, prepares returns to suppliers from them, and
// keeps the register of saved returns. The screen holds the source rows and the register rows read
// by reload(), and makes its cards anew from them when the data, view, search, filter or theme
// changes. A card's return button opens PrepareSupplierReturnSheet, which saves a draft or
// dispatches at once, then calls back so the screen can switch to the register and reload. A saved
// draft can be dispatched later through confirmDispatch(). Store calls go through runThen(): the
// work callable holds copies, and the result callable touches the widgets.
const QLocale &usLocale()
{
    static const QLocale locale(QLocale::English, QLocale::UnitedStates);
    return locale;
}

// Gives the text untrimmed, so callers that treat blanks as a missing value trim it themselves.
QString rowText(const JsonMap &row, const char *key)
{
    return readString(row, key);
}

// Wraps its text, so a long supplier or item name makes the label taller instead of forcing the
// card wider. An empty name leaves the object name unset.
QLabel *plain(const QString &text, QWidget *parent, const QString &name = {})
{
    auto *label = new QLabel(text, parent);
    if (!name.isEmpty())
        label->setObjectName(name);
    label->setWordWrap(true);
    return label;
}

// The rule is tied to one object name because QLabel is itself a QFrame: a bare QFrame rule would
// draw the card's border around the labels inside it as well. The name passed here must equal the
// object name set on the card, or the card stays unstyled.
QString cardSheet(bool dark, const QString &name)
{
    const palette::Colours &c = palette::colours(dark);
    return QStringLiteral("QFrame#%1 { background: %2; border: 1px solid %3; border-radius: %4px; }")
        .arg(name, palette::css(c.card), palette::css(c.cardBorder))
        .arg(palette::radius::kCard);
}

// Builds the tail of a dispatch message. Each part begins with a space, so the result can be
// appended straight to a finished sentence. A failed offset takes the place of the applied amount,
// and a supplier without a link gets no line about dues unless the offset failed.
QString offsetNote(const ReturnDispatch &dispatch, bool supplierLinked)
{
    QString note;
    if (dispatch.capped)
        note += QStringLiteral(" Quantity cut to the stock on hand.");
    if (dispatch.offsetFailed)
        note += QStringLiteral(" Supplier dues were not offset: ") + dispatch.offsetError;
    else if (supplierLinked)
        note += QStringLiteral(" ") + money(dispatch.offsetApplied) + QStringLiteral(" taken off supplier dues.");
    return note;
}

// The flag tells a failed read from a purchase history with no rows, since the vector is empty in
// both cases.
struct SourcesLoad
{
    bool ok = false;
    std::vector<JsonMap> rows;
};

} // namespace

// The order matters: the store must be set before reload() reads from it, the theme flag must be
// known before widgets are styled, and build() must have made the widgets that applyTheme() and
// rebuild() work on.
SupplierReturnLookupScreen::SupplierReturnLookupScreen(Deps deps, QWidget *parent)
    : QWidget(parent)
    , _deps(std::move(deps))
{
    setObjectName(QStringLiteral("supplierReturnLookupScreen"));
    if (!_deps.store)
        _deps.store = databaseInventoryStore();
    _dark = OverlayDialog::isDark(parent);
    build();
    applyTheme();
    // The summary, the unlinked products and the "Open item" buttons depend on the product list,
    // so a new product state redraws them. While the sources are loading or have failed there is
    // nothing to redraw, and the rebuild after a successful read picks up the newest products.
    if (_deps.products)
        connect(_deps.products, &ProductBloc::stateChanged, this, [this] {
            if (!_sourcesLoading && !_sourcesFailed)
                rebuild();
        });
    reload();
}

// Creates the long-lived widgets once. Later calls only show, hide, restyle or refill them, so the
// pointers kept here stay valid while the cards in the two lists come and go.
void SupplierReturnLookupScreen::build()
{
    auto *outer = new QVBoxLayout(this);
    _loadingView = plain(QStringLiteral("Loading supplier purchase history…"), this, QStringLiteral("returnsLoading"));
    _loadingView->setMinimumHeight(120);
    // The cast holds because plain() returns a QLabel; a different kind of loading view would have
    // to change this line too.
    static_cast<QLabel *>(_loadingView)->setAlignment(Qt::AlignCenter);
    outer->addWidget(_loadingView);

    _errorView = new QWidget(this);
    _errorView->setObjectName(QStringLiteral("returnsError"));
    auto *errorLayout = new QVBoxLayout(_errorView);
    errorLayout->setAlignment(Qt::AlignCenter);
    auto *icon = plain(QStringLiteral("⚠"), _errorView);
    icon->setAlignment(Qt::AlignCenter);
    icon->setStyleSheet(
        QStringLiteral("QLabel { color: %1; font-size: 32px; }").arg(palette::css(palette::state::kError)));
    errorLayout->addWidget(icon);
    auto *errorText = plain(QStringLiteral("Could not load supplier purchase history."), _errorView);
    errorText->setAlignment(Qt::AlignCenter);
    errorLayout->addWidget(errorText);
    auto *retry = new QPushButton(QStringLiteral("Retry"), _errorView);
    retry->setObjectName(QStringLiteral("retryReturnsButton"));
    connect(retry, &QPushButton::clicked, this, &SupplierReturnLookupScreen::reload);
    errorLayout->addWidget(retry, 0, Qt::AlignCenter);
    outer->addWidget(_errorView);

    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("returnsScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // The scroll area is what rebuild() hides, so both views disappear together while the loading
    // or error view shows.
    _content = scroll;
    auto *page = new QWidget(scroll);
    scroll->setWidget(page);
    auto *layout = new QVBoxLayout(page);
    layout->setAlignment(Qt::AlignTop);
    layout->setSpacing(palette::spacing::kMedium);
    outer->addWidget(scroll, 1);

    // Top row: the two views and the refresh control.
    auto *top = new QHBoxLayout;
    _historyTab = new QPushButton(QStringLiteral("Inward Stock History"), page);
    _historyTab->setObjectName(QStringLiteral("historyViewTab"));
    // The doubled ampersand shows as a single one; alone it would mark a keyboard shortcut in the
    // button's text.
    _registerTab = new QPushButton(QStringLiteral("Active Returns && Debit Notes"), page);
    _registerTab->setObjectName(QStringLiteral("registerViewTab"));
    // A click toggles a checkable button by itself. setView() then sets both tabs outright, so
    // clicking the tab that is already active leaves it checked.
    for (QPushButton *tab : { _historyTab, _registerTab }) {
        tab->setCheckable(true);
        top->addWidget(tab);
    }
    connect(_historyTab, &QPushButton::clicked, this, [this] { setView(ScreenView::stockHistory); });
    connect(_registerTab, &QPushButton::clicked, this, [this] { setView(ScreenView::activeReturns); });
    top->addStretch(1);
    auto *refresh = new QToolButton(page);
    refresh->setObjectName(QStringLiteral("refreshReturnsButton"));
    refresh->setText(QStringLiteral("⟳"));
    refresh->setToolTip(QStringLiteral("Refresh data"));
    refresh->setFocusPolicy(Qt::StrongFocus);
    connect(refresh, &QToolButton::clicked, this, &SupplierReturnLookupScreen::reload);
    top->addWidget(refresh);
    layout->addLayout(top);

    // Stock history.
    _historyPane = new QWidget(page);
    auto *history = new QVBoxLayout(_historyPane);
    history->setContentsMargins(0, 0, 0, 0);
    history->setSpacing(palette::spacing::kMedium);
    // The cards made below are collected but not placed in this grid; resizeEvent() places them
    // once a width is known.
    _summaryGrid = new QGridLayout;
    // The order of these captions is fixed by rebuild(), which writes the purchase lines, linked
    // suppliers and unlinked products to positions 0, 1 and 2.
    const QStringList captions { QStringLiteral("Purchase lines"), QStringLiteral("Linked suppliers"),
        QStringLiteral("In-stock products without a bill link") };
    for (const QString &captionText : captions) {
        auto *card = new QFrame(_historyPane);
        card->setObjectName(QStringLiteral("summaryCard"));
        auto *cardLayout = new QVBoxLayout(card);
        auto *value = new QLabel(QStringLiteral("0"), card);
        value->setObjectName(QStringLiteral("summaryValue"));
        value->setStyleSheet(QStringLiteral("QLabel { font-size: %1px; font-weight: %2; }")
                                 .arg(palette::font::kHeadline)
                                 .arg(palette::font::kBold));
        cardLayout->addWidget(value);
        cardLayout->addWidget(plain(captionText, card));
        _summaryValues << value;
        _summaryCards << card;
    }
    history->addLayout(_summaryGrid);
    auto *notice = new QFrame(_historyPane);
    notice->setObjectName(QStringLiteral("safetyNotice"));
    notice->setStyleSheet(dialog_frame::tintedPanel(QStringLiteral("safetyNotice"), palette::state::kNotice, 36));
    auto *noticeLayout = new QHBoxLayout(notice);
    noticeLayout->addWidget(plain(QStringLiteral("Supplier provenance history loaded from verified purchase bills. "
                                                 "Saving a draft keeps stock intact; inventory and supplier reridars "
                                                 "update only upon explicit dispatch."),
        notice));
    history->addWidget(notice);

    _searchBar = new QWidget(_historyPane);
    _searchBar->setObjectName(QStringLiteral("returnSearchBar"));
    // The filter lets the screen react to the bar's own width, which is smaller than the screen's
    // by the margins around it.
    _searchBar->installEventFilter(this);
    _searchGrid = new QGridLayout(_searchBar);
    _searchGrid->setContentsMargins(0, 0, 0, 0);
    _search = new QLineEdit(_searchBar);
    _search->setObjectName(QStringLiteral("returnSearchField"));
    _search->setPlaceholderText(QStringLiteral("🔍  Supplier, product, batch, barcode or bill no."));
    _search->setClearButtonEnabled(true);
    _search->setToolTip(QStringLiteral("Clear search"));
    // Each edit remakes the history list alone; the register and the summary figures do not depend
    // on the search.
    connect(_search, &QLineEdit::textChanged, this, [this](const QString &text) {
        _searchQuery = text;
        rebuildHistory();
    });
    _chipBox = new QWidget(_searchBar);
    auto *chipLayout = new QHBoxLayout(_chipBox);
    chipLayout->setContentsMargins(0, 0, 0, 0);
    // The order must follow the values of ReturnLookupFilter, because setFilter() checks the chip
    // whose index equals the filter's number.
    const QList<std::pair<QString, ReturnLookupFilter>> chips { { QStringLiteral("All inventory"),
                                                                    ReturnLookupFilter::all },
        { QStringLiteral("Supplier linked"), ReturnLookupFilter::supplierLinked },
        { QStringLiteral("Source missing"), ReturnLookupFilter::sourceMissing } };
    for (const auto &[label, value] : chips) {
        auto *chip = new QPushButton(label, _chipBox);
        chip->setObjectName(QStringLiteral("filterChip"));
        chip->setCheckable(true);
        // A plain copy for the lambda to hold: a structured binding cannot be captured before
        // C++20, and the list it refers to ends with this method.
        const ReturnLookupFilter f = value;
        connect(chip, &QPushButton::clicked, this, [this, f] { setFilter(f); });
        chipLayout->addWidget(chip);
        _chips << chip;
    }
    chipLayout->addStretch(1);
    history->addWidget(_searchBar);

    auto *headingRow = new QHBoxLayout;
    auto *heading = dialog_frame::title(QStringLiteral("Purchase-linked stock history"), _historyPane);
    headingRow->addWidget(heading);
    headingRow->addStretch(1);
    _historyCount = new QLabel(_historyPane);
    _historyCount->setObjectName(QStringLiteral("historyCount"));
    headingRow->addWidget(_historyCount);
    history->addLayout(headingRow);
    _historyList = new QVBoxLayout;
    _historyList->setSpacing(palette::spacing::kSmall);
    history->addLayout(_historyList);
    layout->addWidget(_historyPane);

    _registerPane = new QWidget(page);
    _registerList = new QVBoxLayout(_registerPane);
    _registerList->setContentsMargins(0, 0, 0, 0);
    _registerList->setSpacing(palette::spacing::kSmall);
    layout->addWidget(_registerPane);

    // Comes last because it checks the first chip and runs rebuildHistory(), which needs the list
    // layout and the count label made above.
    setFilter(ReturnLookupFilter::all);
    // The field and the chips enter their grid here for the first time; a later resize of the bar
    // arranges them again for its real width.
    layoutSearchBar(width());
}

// Restyles the widgets that outlive a rebuild: tabs, summary cards and chips. The cards in the
// lists read the theme flag as they are made, so they need a rebuild instead.
void SupplierReturnLookupScreen::applyTheme()
{
    const palette::Colours &c = palette::colours(_dark);
    // Each arg() call fills the lowest-numbered places still open, so the calls must follow the
    // numbering: the fill is 1, the radius 2, the next three colours 3 to 5, the weight 6 and the
    // focus colour 7.
    const QString tabSheet = QStringLiteral("QPushButton { background: %1; border: none; border-radius: %2px; padding: "
                                            "8px 14px; color: %3; } QPushButton:checked { background: %4; color: %5; "
                                            "font-weight: %6; } QPushButton:focus { border: 2px solid %7; }")
                                 .arg(palette::css(c.chipFill))
                                 .arg(palette::radius::kSmall)
                                 .arg(palette::css(c.mainText), palette::css(palette::dialog_accent::kBlue),
                                     palette::css(palette::reports::kOnAccent))
                                 .arg(palette::font::kBold)
                                 .arg(palette::css(palette::dialog_accent::kTeal));
    for (QPushButton *tab : { _historyTab, _registerTab })
        tab->setStyleSheet(tabSheet);
    for (QWidget *card : std::as_const(_summaryCards))
        card->setStyleSheet(cardSheet(_dark, QStringLiteral("summaryCard")));
    const QString chipSheet
        = QStringLiteral("QPushButton { background: %1; border: 1px solid %2; border-radius: %3px; "
                         "padding: 4px 12px; color: %4; } QPushButton:checked { background: %5; "
                         "color: %6; border-color: %6; } QPushButton:focus { border: 2px solid %7; }")
              .arg(palette::css(c.chipFill), palette::css(c.outline))
              .arg(palette::radius::kField)
              .arg(palette::css(c.mainText), palette::css(c.accentTint), palette::css(c.accentText),
                  palette::css(palette::dialog_accent::kTeal));
    for (QPushButton *chip : std::as_const(_chips))
        chip->setStyleSheet(chipSheet);
}

void SupplierReturnLookupScreen::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // The cards were dressed for the theme they were built in.
    if (themeFlipped(event, _dark)) {
        // The long-lived widgets are restyled first, then rebuild() remakes the cards of the view
        // on screen. The other view gets its new cards when setView() switches to it.
        applyTheme();
        rebuild();
        inventory_style::showLaidOut(_view == ScreenView::activeReturns ? _registerList : _historyList);
    }
}

bool SupplierReturnLookupScreen::eventFilter(QObject *watched, QEvent *event)
{
    // The bar lays itself out by the width it is given.
    if (watched == _searchBar && event->type() == QEvent::Resize)
        layoutSearchBar(static_cast<QResizeEvent *>(event)->size().width());
    // The event is passed on in any case, so the bar still handles its own resize.
    return QWidget::eventFilter(watched, event);
}

void SupplierReturnLookupScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const int w = event->size().width();
    // At a width of 700 there are two columns, so the third card, index 2, lands in row 1, column
    // 0.
    const int columns = w >= 900 ? 3 : (w >= 560 ? 2 : 1);
    // Adding a widget that is already in the grid moves it to the new cell, so the cards need no
    // removal first.
    for (int i = 0; i < _summaryCards.size(); ++i)
        _summaryGrid->addWidget(_summaryCards[i], i / columns, i % columns);
}

// Arranges the search field and the chips for the given width: side by side from kOneRowFrom,
// otherwise the chips go below the field. The field has a fixed width from kFieldFixedFrom upwards
// and is free to shrink and grow below it.
void SupplierReturnLookupScreen::layoutSearchBar(int available)
{
    // An unchanged width needs no work, which also keeps the arranging below from repeating itself
    // when it leads to another resize of the same width.
    if (_layoutWidth == available)
        return;
    _layoutWidth = available;
    _fieldFills = available < kFieldFixedFrom;
    _chipsShareRow = available >= kOneRowFrom;
    // Both widgets leave the grid before they are added again, so no old cell is left holding one
    // of them.
    _searchGrid->removeWidget(_search);
    _searchGrid->removeWidget(_chipBox);
    // setFixedWidth() sets the minimum and the maximum together. Going back to a flexible field
    // therefore has to release both, the maximum here and the minimum just below.
    if (_fieldFills)
        _search->setMaximumWidth(QWIDGETSIZE_MAX);
    else
        _search->setFixedWidth(420);
    if (_fieldFills)
        _search->setMinimumWidth(0);
    if (_chipsShareRow) {
        _searchGrid->addWidget(_search, 0, 0);
        _searchGrid->addWidget(_chipBox, 0, 1);
        // A column's stretch stays with the grid after its widgets have gone, so both branches set
        // it.
        _searchGrid->setColumnStretch(1, 1);
    } else {
        _searchGrid->addWidget(_search, 0, 0, Qt::AlignLeft);
        _searchGrid->addWidget(_chipBox, 1, 0);
        _searchGrid->setColumnStretch(1, 0);
    }
}

// Starts two separate reads, the purchase sources and the return register, which may finish in
// either order. Both flags go up before rebuild(), so the loading view replaces the content
// straight away.
void SupplierReturnLookupScreen::reload()
{
    ++_loads;
    // Both callbacks compare this number with the newest one. If a second reload starts while the
    // first is still reading, the numbers are 1 and 2, and the late results of 1 are dropped
    // instead of overwriting those of 2.
    const quint64 generation = ++_generation;
    _sourcesLoading = true;
    _sourcesFailed = false;
    _registerLoading = true;
    rebuild();
    // The work callables capture this copy of the pointer and not the screen, so they read without
    // touching its members.
    auto store = _deps.store;
    runThen(
        this,
        [store] {
            SourcesLoad load;
            try {
                load.rows = store->getSupplierReturnSourceRows();
                load.ok = true;
            } catch (const std::exception &) {
                load.ok = false;
            }
            return load;
        },
        [this, generation](const SourcesLoad &load) {
            if (generation != _generation)
                return;
            _sourcesLoading = false;
            _sourcesFailed = !load.ok;
            // After a failed read these rows are empty, so cards from an earlier load cannot come
            // back behind the error view.
            _sources = load.rows;
            rebuild();
        });
    runThen(
        this,
        [store] {
            try {
                return store->getPurchaseReturns();
            } catch (const std::exception &) {
                return std::vector<JsonMap>(); // an unread register reads as empty
            }
        },
        [this, generation](const std::vector<JsonMap> &rows) {
            if (generation != _generation)
                return;
            _registerLoading = false;
            _register = rows;
            // With the sources still loading or failed the content is hidden, and drawing can
            // wait: the rebuild after a successful source read goes through setView(), which draws
            // the register if that is the current view.
            if (!_sourcesLoading && !_sourcesFailed)
                rebuildRegister();
        });
}

// Brings tabs, panes and the field into step, then remakes the list of the view shown. It does so
// even when the view has not changed, and rebuild() relies on that to refresh the cards.
void SupplierReturnLookupScreen::setView(ScreenView view)
{
    _view = view;
    _historyTab->setChecked(view == ScreenView::stockHistory);
    _registerTab->setChecked(view == ScreenView::activeReturns);
    _historyPane->setVisible(view == ScreenView::stockHistory);
    _registerPane->setVisible(view == ScreenView::activeReturns);
    if (view == ScreenView::activeReturns)
        rebuildRegister();
    else
        rebuildHistory();
}

// Chips act as a group of which one is checked. Setting all of them also restores the active chip
// when a click on it has just unchecked it.
void SupplierReturnLookupScreen::setFilter(ReturnLookupFilter filter)
{
    _filter = filter;
    for (int i = 0; i < _chips.size(); ++i)
        _chips[i]->setChecked(i == int(filter));
    rebuildHistory();
}

// Gives an empty list both without a product bloc and while the bloc holds no loaded state, so
// callers need not tell the two apart.
QList<Product> SupplierReturnLookupScreen::products() const
{
    if (_deps.products) {
        if (const ProductsLoaded *loaded = _deps.products->loaded())
            return loaded->products;
    }
    return {};
}

// An empty id is turned away first, so a purchase row without a product can never match a product
// whose id is empty.
std::optional<Product> SupplierReturnLookupScreen::productById(const QString &id) const
{
    if (id.isEmpty())
        return std::nullopt;
    for (const Product &product : products()) {
        if (product.id == id)
            return product;
    }
    return std::nullopt;
}

// Keeps the rows that pass both the chip filter and the search, in the order the store gave them.
// The query is normalised once, before the loop, because it is the same for all rows.
std::vector<JsonMap> SupplierReturnLookupScreen::visibleSourceRows() const
{
    const QString query = normalisedQuery(_searchQuery);
    std::vector<JsonMap> rows;
    for (const JsonMap &row : _sources) {
        if (sourcePassesFilter(row, _filter) && sourcePassesSearch(row, query))
            rows.push_back(row);
    }
    return rows;
}

// Unlinked products are worked out from all source rows, not from the visible ones. Otherwise a
// product whose purchase line is merely hidden by the search would be listed as having no purchase
// source.
QList<Product> SupplierReturnLookupScreen::visibleUnlinkedProducts() const
{
    const QString query = normalisedQuery(_searchQuery);
    QList<Product> result;
    for (const Product &product : unlinkedProducts(_sources, products())) {
        if (unlinkedPasses(product, _filter, query))
            result << product;
    }
    return result;
}

// Counts over all sources and products, so the figures stay the same while the user searches or
// filters.
Summary SupplierReturnLookupScreen::summary() const
{
    return summarise(_sources, products());
}

// Shows exactly one of the loading view, the error view and the content; loading wins over an
// earlier failure. The lists are touched only when the content is shown.
void SupplierReturnLookupScreen::rebuild()
{
    _loadingView->setVisible(_sourcesLoading);
    _errorView->setVisible(!_sourcesLoading && _sourcesFailed);
    _content->setVisible(!_sourcesLoading && !_sourcesFailed);
    if (_sourcesLoading || _sourcesFailed)
        return;
    const Summary s = summary();
    // The positions follow the caption order in build().
    _summaryValues[0]->setText(QString::number(s.purchaseLines));
    _summaryValues[1]->setText(QString::number(s.linkedSuppliers));
    _summaryValues[2]->setText(QString::number(s.unlinkedProducts));
    // Passing the current view changes nothing on screen but its list, which setView() remakes
    // from the newest data.
    setView(_view);
}

void SupplierReturnLookupScreen::rebuildHistory()
{
    // The search field and its handler are made before the list layout in build(), so a call that
    // comes before the layout exists must end here.
    if (!_historyList)
        return;
    // Cleared before the state check, so during a load or after a failure the list is left empty
    // instead of showing old cards.
    inventory_style::clearLayout(_historyList);
    if (_sourcesLoading || _sourcesFailed)
        return;
    const std::vector<JsonMap> rows = visibleSourceRows();
    const QList<Product> unlinked = visibleUnlinkedProducts();
    // Counts the purchase lines alone; the unlinked products have their own count next to their
    // heading.
    _historyCount->setText(countedText(rows.size(), QStringLiteral("record"), QStringLiteral("records")));
    QWidget *host = _historyPane;
    // The panel needs both lists to be empty: a search that matches only an unlinked product still
    // shows that product, under a count of zero purchase lines.
    if (rows.empty() && unlinked.isEmpty()) {
        auto *panel = new QFrame(host);
        panel->setObjectName(QStringLiteral("noMatchPanel"));
        panel->setStyleSheet(cardSheet(_dark, QStringLiteral("noMatchPanel")));
        auto *panelLayout = new QVBoxLayout(panel);
        auto *head = plain(QStringLiteral("No matching inventory or purchase records"), panel);
        head->setStyleSheet(QStringLiteral("QLabel { font-weight: %1; }").arg(palette::font::kBold));
        panelLayout->addWidget(head);
        panelLayout->addWidget(
            plain(QStringLiteral("Try another supplier, product, batch, barcode, or bill number."), panel));
        _historyList->addWidget(panel);
        return;
    }
    for (const JsonMap &row : rows)
        _historyList->addWidget(sourceCard(row));
    if (!unlinked.isEmpty()) {
        auto *headRow = new QWidget(host);
        auto *headLayout = new QHBoxLayout(headRow);
        headLayout->setContentsMargins(0, palette::spacing::kMedium, 0, 0);
        auto *head = dialog_frame::title(QStringLiteral("Inventory without a purchase source"), headRow);
        head->setObjectName(QStringLiteral("unlinkedHeading"));
        headLayout->addWidget(head);
        headLayout->addStretch(1);
        auto *count
            = new QLabel(countedText(unlinked.size(), QStringLiteral("record"), QStringLiteral("records")), headRow);
        count->setObjectName(QStringLiteral("unlinkedCount"));
        headLayout->addWidget(count);
        _historyList->addWidget(headRow);
        for (const Product &product : unlinked)
            _historyList->addWidget(unlinkedCard(product));
    }
}

// Builds the card of one purchase line: names and buttons, a row of pills, a grid of values and
// the supplier link line. Bill, purchase date and batch say so when they are missing, while
// expiry, barcode and GSTIN are left out.
QWidget *SupplierReturnLookupScreen::sourceCard(const JsonMap &row)
{
    const palette::Colours &c = palette::colours(_dark);
    auto *card = new QFrame(_historyPane);
    card->setObjectName(QStringLiteral("sourceCard"));
    card->setStyleSheet(cardSheet(_dark, QStringLiteral("sourceCard")));
    auto *layout = new QVBoxLayout(card);
    auto *top = new QHBoxLayout;
    auto *titles = new QVBoxLayout;
    // The item name stored with the purchase line is tried before the catalogue's name, and a
    // general label stands in when neither is there.
    auto *title = plain(
        firstText(row, { "item_name_snapshot", "catalog_product_name" }).value_or(QStringLiteral("Inventory item")),
        card, QStringLiteral("sourceTitle"));
    title->setStyleSheet(QStringLiteral("QLabel { font-weight: %1; font-size: %2px; }")
                             .arg(palette::font::kBold)
                             .arg(palette::font::kBody + 2));
    titles->addWidget(title);
    auto *supplier = plain(firstText(row, { "supplier_name" }).value_or(QStringLiteral("Supplier not recorded")), card);
    supplier->setStyleSheet(dialog_frame::ink(c.secondaryText));
    titles->addWidget(supplier);
    top->addLayout(titles, 1);
    const QString productId = rowText(row, "product_id");
    // Looked up among the loaded products, so a purchase line whose product is not in that list
    // gets no "Open item" button but can still be returned.
    const std::optional<Product> product = productById(productId);
    if (product && _deps.push) {
        auto *open = new QPushButton(QStringLiteral("Open item"), card);
        open->setObjectName(QStringLiteral("openItemButton"));
        // The id is percent-encoded because it becomes part of a query string: an id such as a&b
        // would otherwise end at the ampersand, and is sent as a%26b.
        const QString location
            = QStringLiteral("/items/edit?id=") + QString::fromUtf8(QUrl::toPercentEncoding(productId));
        connect(open, &QPushButton::clicked, this, [this, location] { _deps.push(location); });
        top->addWidget(open, 0, Qt::AlignTop);
    }
    auto *returnButton = new QPushButton(QStringLiteral("Return to Supplier"), card);
    returnButton->setObjectName(QStringLiteral("returnToSupplierButton"));
    dialog_frame::fill(returnButton, palette::state::kDeepRed);
    // The row and the product are captured by value, because a reload replaces the stored rows
    // while the button's handler still needs its own.
    connect(returnButton, &QPushButton::clicked, this, [this, row, product] { prepareReturn(row, product); });
    top->addWidget(returnButton, 0, Qt::AlignTop);
    layout->addLayout(top);

    auto *pills = new QHBoxLayout;
    const QString bill = rowText(row, "bill_number").trimmed();
    pills->addWidget(inventory_style::pill(
        QStringLiteral("Bill ") + (bill.isEmpty() ? QStringLiteral("number missing") : bill), PillTone::neutral, card));
    // The key is checked first because reading a missing key from a constant JSON object is not
    // allowed in nlohmann::json. A null value is parsed instead, which leads to the text for a
    // missing date.
    const auto purchased = parseDate(row.contains("purchase_date") ? row["purchase_date"] : JsonMap());
    pills->addWidget(
        inventory_style::pill(purchased ? usLocale().toString(purchased->date(), QStringLiteral("dd MMM yyyy"))
                                        : QStringLiteral("Purchase date missing"),
            PillTone::neutral, card));
    // The batch also decides the last value block below: with a batch number the card shows the
    // batch's stock, without one the stock of the whole product.
    const QString batch = rowText(row, "batch_number").trimmed();
    pills->addWidget(
        inventory_style::pill(batch.isEmpty() ? QStringLiteral("Batch not recorded") : QStringLiteral("Batch ") + batch,
            PillTone::blue, card));
    if (const auto expiry = parseDate(row.contains("expiry_date") ? row["expiry_date"] : JsonMap()))
        pills->addWidget(inventory_style::pill(
            QStringLiteral("Exp ") + expiry->toString(QStringLiteral("dd/MM/yyyy")), PillTone::amber, card));
    const QString barcode = rowText(row, "barcode").trimmed();
    if (!barcode.isEmpty())
        pills->addWidget(inventory_style::pill(QStringLiteral("Barcode ") + barcode, PillTone::neutral, card));
    const QString gstin = rowText(row, "supplier_gstin").trimmed();
    if (!gstin.isEmpty())
        pills->addWidget(inventory_style::pill(QStringLiteral("GSTIN ") + gstin, PillTone::neutral, card));
    pills->addStretch(1);
    layout->addLayout(pills);

    auto *values = new QGridLayout;
    const QList<std::pair<QString, QString>> blocks {
        { QStringLiteral("Bill quantity"),
            formatQty(number(row, "purchased_quantity"), rowText(row, "purchase_unit")) },
        { QStringLiteral("Purchase rate"), money(number(row, "unit_cost")) },
        { QStringLiteral("Purchase MRP"), money(number(row, "purchase_mrp")) },
        batch.isEmpty() ? std::pair { QStringLiteral("Product stock"),
            formatQty(number(row, "product_current_stock"), rowText(row, "catalog_unit")) }
                        : std::pair { QStringLiteral("Batch stock"),
                            formatQty(number(row, "current_batch_stock"), rowText(row, "catalog_unit")) },
    };
    // Uses the screen's width at the time the card is made. At 600 the four blocks form two rows
    // of two, at 760 or more a single row, and below 480 a single column.
    const int w = width();
    const int perRow = w >= 760 ? 4 : (w >= 480 ? 2 : 1);
    for (int i = 0; i < blocks.size(); ++i) {
        auto *block = new QLabel(card);
        block->setObjectName(QStringLiteral("valueBlock"));
        // The caption and the value are also kept as plain properties, since the label's own text
        // is markup.
        block->setProperty("caption", blocks[i].first);
        block->setProperty("value", blocks[i].second);
        // The text is treated as HTML, so both parts are escaped below; a unit or caption
        // containing < or & then shows as written.
        block->setTextFormat(Qt::RichText);
        block->setText(
            QStringLiteral("<span style='color:%1'>%2</span><br><b>%3</b>")
                .arg(palette::css(c.secondaryText), blocks[i].first.toHtmlEscaped(), blocks[i].second.toHtmlEscaped()));
        values->addWidget(block, i / perRow, i % perRow);
    }
    layout->addLayout(values);
    // A supplier id of blanks counts as no link. The link changes this line's text and colour, not
    // whether the return button is there.
    const bool linked = !rowText(row, "supplier_id").trimmed().isEmpty();
    auto *link = plain(linked ? QStringLiteral("🔗 Verified supplier purchase link available for return.")
                              : QStringLiteral("⛓ Purchase row has no verified supplier link."),
        card, QStringLiteral("linkLine"));
    link->setStyleSheet(dialog_frame::ink(linked ? palette::state::kSuccess : palette::accent::kAmber));
    layout->addWidget(link);
    return card;
}

// Builds the card of a stocked product that no purchase line refers to. There is no bill, batch or
// supplier to show, so it gives the stock on hand and offers the same return.
QWidget *SupplierReturnLookupScreen::unlinkedCard(const Product &product)
{
    auto *card = new QFrame(_historyPane);
    card->setObjectName(QStringLiteral("unlinkedCard"));
    card->setStyleSheet(cardSheet(_dark, QStringLiteral("unlinkedCard")));
    auto *layout = new QHBoxLayout(card);
    auto *texts = new QVBoxLayout;
    auto *name = new QLabel(product.name, card);
    name->setStyleSheet(QStringLiteral("QLabel { font-weight: %1; }").arg(palette::font::kBold));
    texts->addWidget(name);
    texts->addWidget(plain(QStringLiteral("In stock: ") + formatQty(product.currentStock, product.unit)
            + QStringLiteral(" · No purchase bill linked"),
        card));
    layout->addLayout(texts, 1);
    if (_deps.push) {
        auto *open = new QPushButton(QStringLiteral("Open item"), card);
        open->setObjectName(QStringLiteral("openItemButton"));
        const QString location
            = QStringLiteral("/items/edit?id=") + QString::fromUtf8(QUrl::toPercentEncoding(product.id));
        connect(open, &QPushButton::clicked, this, [this, location] { _deps.push(location); });
        layout->addWidget(open);
    }
    auto *returnButton = new QPushButton(QStringLiteral("Return to Supplier"), card);
    returnButton->setObjectName(QStringLiteral("returnToSupplierButton"));
    dialog_frame::fill(returnButton, palette::state::kDeepRed);
    // The product is turned into a row of the same shape as a purchase line, so prepareReturn()
    // and the sheet need no separate path for stock without a bill.
    connect(returnButton, &QPushButton::clicked, this,
        [this, product] { prepareReturn(syntheticSourceRow(product), product); });
    layout->addWidget(returnButton);
    return card;
}

// Fills the register with one of three things: a loading line, a panel for an empty register, or a
// counted heading followed by a card per return.
void SupplierReturnLookupScreen::rebuildRegister()
{
    inventory_style::clearLayout(_registerList);
    QWidget *host = _registerPane;
    // The register has its own loading flag because the sources can arrive first and make the
    // content visible while the returns are still being read.
    if (_registerLoading) {
        _registerList->addWidget(plain(QStringLiteral("Loading returns…"), host, QStringLiteral("registerLoading")));
        return;
    }
    if (_register.empty()) {
        auto *panel = new QFrame(host);
        panel->setObjectName(QStringLiteral("emptyRegisterPanel"));
        panel->setStyleSheet(cardSheet(_dark, QStringLiteral("emptyRegisterPanel")));
        auto *panelLayout = new QVBoxLayout(panel);
        auto *head = plain(QStringLiteral("No Supplier Returns or Debit Notes created yet"), panel);
        head->setStyleSheet(QStringLiteral("QLabel { font-weight: %1; }").arg(palette::font::kBold));
        panelLayout->addWidget(head);
        panelLayout->addWidget(plain(QStringLiteral("Switch to \"Inward Stock History\" tab above to prepare a return "
                                                    "from purchased stock."),
            panel));
        _registerList->addWidget(panel);
        return;
    }
    auto *headRow = new QWidget(host);
    auto *headLayout = new QHBoxLayout(headRow);
    headLayout->setContentsMargins(0, 0, 0, 0);
    headLayout->addWidget(dialog_frame::title(QStringLiteral("Debit Notes & Returns Register"), headRow));
    headLayout->addStretch(1);
    auto *count
        = new QLabel(countedText(_register.size(), QStringLiteral("record"), QStringLiteral("records")), headRow);
    count->setObjectName(QStringLiteral("registerCount"));
    headLayout->addWidget(count);
    _registerList->addWidget(headRow);
    for (const JsonMap &row : _register)
        _registerList->addWidget(returnCard(row));
}

// Builds the card of one saved return. The dispatched state picks the badge and decides whether
// the card offers to dispatch.
QWidget *SupplierReturnLookupScreen::returnCard(const JsonMap &row)
{
    const palette::Colours &c = palette::colours(_dark);
    auto *card = new QFrame(_registerPane);
    card->setObjectName(QStringLiteral("returnCard"));
    card->setStyleSheet(cardSheet(_dark, QStringLiteral("returnCard")));
    auto *layout = new QVBoxLayout(card);
    auto *top = new QHBoxLayout;
    auto *titles = new QVBoxLayout;
    const QString returnNo = rowText(row, "return_number");
    const QString supplier = firstText(row, { "supplier_name" }).value_or(QStringLiteral("Supplier"));
    auto *title = plain(returnNo + QStringLiteral(" · ") + supplier, card, QStringLiteral("returnTitle"));
    title->setStyleSheet(QStringLiteral("QLabel { font-weight: %1; }").arg(palette::font::kBold));
    titles->addWidget(title);
    const QString storedDate = rowText(row, "date");
    const auto date = parseDate(row.contains("date") ? row["date"] : JsonMap());
    // A stored date that cannot be parsed is shown as it was saved, so the card does not lose it.
    auto *dateLabel = plain(date ? usLocale().toString(*date, QStringLiteral("dd MMM yyyy, hh:mm AP")) : storedDate,
        card, QStringLiteral("returnDate"));
    dateLabel->setStyleSheet(dialog_frame::ink(c.secondaryText));
    titles->addWidget(dateLabel);
    top->addLayout(titles, 1);
    auto *total = new QLabel(money(number(row, "total_amount")), card);
    total->setObjectName(QStringLiteral("returnTotal"));
    total->setStyleSheet(QStringLiteral("QLabel { color: %1; font-weight: %2; font-size: %3px; }")
                             .arg(palette::css(palette::accent::kViolet))
                             .arg(palette::font::kBold)
                             .arg(palette::font::kTitle));
    top->addWidget(total, 0, Qt::AlignTop);
    layout->addLayout(top);
    const bool dispatched = isDispatched(row);
    auto *badge = inventory_style::pill(dispatched ? QStringLiteral("✓ DISPATCHED (Stock & Dues Deducted)")
                                                   : QStringLiteral("⏳ DRAFT (No deduction yet)"),
        dispatched ? PillTone::green : PillTone::amber, card, QStringLiteral("statusBadge"));
    auto *actions = new QHBoxLayout;
    actions->addWidget(badge);
    actions->addStretch(1);
    auto *view = new QPushButton(QStringLiteral("View Debit Note"), card);
    view->setObjectName(QStringLiteral("viewDebitNoteButton"));
    connect(view, &QPushButton::clicked, this, [this, row] { showVoucher(row); });
    actions->addWidget(view);
    // A return that is already dispatched gets no button, so its card cannot start a second
    // deduction of the same goods.
    if (!dispatched) {
        auto *dispatch = new QPushButton(QStringLiteral("Mark as Dispatched"), card);
        dispatch->setObjectName(QStringLiteral("markDispatchedButton"));
        dialog_frame::fill(dispatch, palette::state::kSuccessButton);
        connect(dispatch, &QPushButton::clicked, this, [this, row] { confirmDispatch(row); });
        actions->addWidget(dispatch);
    }
    layout->addLayout(actions);
    return card;
}

// An error takes the error colour even when violet is asked for; violet marks the saving of a
// draft, which moves no stock.
void SupplierReturnLookupScreen::message(const QString &text, bool error, bool violet)
{
    FloatingMessageContent content;
    content.text = text;
    content.colour = error ? message_colours::error
                           : (violet ? QColor::fromRgba(palette::accent::kViolet) : message_colours::success);
    FloatingMessage::show(this, content);
}

// Asks before a draft is dispatched, then runs the dispatch in the store and reloads. The box is
// opened without waiting, so the rest of the work hangs on its finished signal.
void SupplierReturnLookupScreen::confirmDispatch(const JsonMap &row)
{
    const QString returnNo = rowText(row, "return_number");
    const double total = number(row, "total_amount");
    const QString supplier = firstText(row, { "supplier_name" }).value_or(QStringLiteral("Supplier"));
    // Worked out now and carried along, because the closing message has to know whether a dues
    // offset was to be expected.
    const bool linked = !rowText(row, "supplier_id").trimmed().isEmpty();
    auto *box = new QMessageBox(QMessageBox::Question, QStringLiteral("Confirm Physical Dispatch"),
        QStringLiteral("Marking ") + returnNo + QStringLiteral(" as Dispatched will:\n\n")
            + QStringLiteral("1. Deduct the returned items from physical stock.\n") + QStringLiteral("2. Deduct ")
            + money(total) + QStringLiteral(" from ") + supplier + QStringLiteral(" pending dues (Udhar).\n\n")
            + QStringLiteral("Are the physical goods being handed over now?"),
        QMessageBox::NoButton, this);
    box->setObjectName(QStringLiteral("confirmDispatchBox"));
    // The box deletes itself after closing. That deletion is deferred, so the handler of the
    // finished signal can still ask the box which button was clicked.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    QPushButton *yes = box->addButton(QStringLiteral("Yes, Mark Dispatched"), QMessageBox::AcceptRole);
    yes->setObjectName(QStringLiteral("confirmDispatchYes"));
    dialog_frame::fill(yes, palette::state::kSuccessButton);
    // Pressing Enter confirms the dispatch.
    box->setDefaultButton(yes);
    const QString id = rowText(row, "id");
    // The guarded pointer turns null when the screen is destroyed, and both callbacks check it
    // before they use the screen.
    QPointer<SupplierReturnLookupScreen> self(this);
    // The result number is ignored because it has no fixed meaning for custom buttons. Comparing
    // the clicked button treats Cancel, Escape and closing the box alike as a refusal.
    connect(box, &QMessageBox::finished, this, [self, box, yes, id, returnNo, linked](int) {
        if (!self || box->clickedButton() != yes)
            return;
        auto store = self->_deps.store;
        // An empty error text means success, which is why an exception without a message is given
        // one below.
        struct Outcome
        {
            QString error;
            ReturnDispatch dispatch;
        };
        runThen(
            self.data(),
            [store, id] {
                Outcome outcome;
                try {
                    outcome.dispatch = store->dispatchPurchaseReturn(id);
                } catch (const std::exception &error) {
                    outcome.error = QString::fromUtf8(error.what());
                    if (outcome.error.isEmpty())
                        outcome.error = QStringLiteral("unknown error");
                }
                return outcome;
            },
            [self, returnNo, linked](const Outcome &outcome) {
                if (!self)
                    return;
                if (!outcome.error.isEmpty()) {
                    // The register is read again after a failure too, so the card shows the state
                    // the store now holds.
                    self->reload();
                    self->message(
                        QStringLiteral("Failed to dispatch ") + returnNo + QStringLiteral(": ") + outcome.error, true);
                    return;
                }
                // A dispatch changes stock, so the products are loaded again as well; the summary
                // and the unlinked cards are drawn from them.
                if (self->_deps.products)
                    self->_deps.products->add(LoadProducts {});
                self->reload();
                QString text = returnNo + QStringLiteral(" marked as Dispatched. Stock & supplier reridar updated.");
                // Details about a cut quantity or the supplier's dues are added only when the
                // store reports that this call did dispatch.
                if (outcome.dispatch.dispatched)
                    text += offsetNote(outcome.dispatch, linked);
                self->message(text, false);
            });
    });
    box->open();
}

// Reads the items of one return and then shows them as a voucher. The row is captured by value, so
// the voucher matches the card that was clicked even if the register is reloaded meanwhile.
void SupplierReturnLookupScreen::showVoucher(const JsonMap &row)
{
    auto store = _deps.store;
    const QString id = rowText(row, "id");
    runThen(
        this,
        [store, id]() -> std::optional<std::vector<JsonMap>> {
            try {
                return store->getPurchaseReturnItems(id);
            } catch (const std::exception &) {
                return std::nullopt;
            }
        },
        [this, row](const std::optional<std::vector<JsonMap>> &items) {
            if (!items)
                return;
            auto *sheet = new QDialog(window());
            sheet->setObjectName(QStringLiteral("debitNoteVoucher"));
            sheet->setWindowTitle(QStringLiteral("Debit Note Voucher"));
            sheet->setAttribute(Qt::WA_DeleteOnClose);
            auto *layout = new QVBoxLayout(sheet);
            auto *head = new QHBoxLayout;
            head->addWidget(dialog_frame::title(QStringLiteral("Debit Note Voucher"), sheet), 1);
            auto *close = new QToolButton(sheet);
            close->setText(QStringLiteral("✕"));
            close->setToolTip(QStringLiteral("Close"));
            connect(close, &QToolButton::clicked, sheet, &QDialog::reject);
            head->addWidget(close);
            layout->addLayout(head);
            auto *noteNumber = plain(QStringLiteral("Debit Note No: ") + rowText(row, "return_number"), sheet);
            noteNumber->setStyleSheet(QStringLiteral("QLabel { font-weight: %1; }").arg(palette::font::kBold));
            layout->addWidget(noteNumber);
            layout->addWidget(plain(QStringLiteral("To Supplier: ")
                    + firstText(row, { "supplier_name" }).value_or(QStringLiteral("Supplier")),
                sheet));
            layout->addWidget(plain(QStringLiteral("Date: ") + rowText(row, "date"), sheet));
            layout->addWidget(plain(QStringLiteral("Items Included:"), sheet));
            // Writes a number with at least one decimal and no padding: 5 becomes 5.0 and 2.5
            // stays 2.5. Fifteen significant digits hide binary rounding, so 0.1 + 0.2 reads 0.3.
            // Numbers in exponent form are left alone, as adding .0 after the exponent would spoil
            // them.
            const auto plainDecimal = [](double v) {
                QString t = QString::number(v, 'g', 15);
                if (!t.contains(u'.') && !t.contains(u'e'))
                    t += QStringLiteral(".0");
                return t;
            };
            for (const JsonMap &item : *items) {
                auto *line = new QHBoxLayout;
                auto *left = new QVBoxLayout;
                auto *name = plain(firstText(item, { "product_name" }).value_or(QStringLiteral("Item")), sheet,
                    QStringLiteral("voucherItem"));
                name->setStyleSheet(QStringLiteral("QLabel { font-weight: %1; }").arg(palette::font::kBold));
                left->addWidget(name);
                left->addWidget(plain(QStringLiteral("Batch: ")
                        + firstText(item, { "batch_number" }).value_or(QStringLiteral("N/A"))
                        + QStringLiteral(" · Reason: ") + rowText(item, "reason"),
                    sheet));
                line->addLayout(left, 1);
                line->addWidget(new QLabel(plainDecimal(number(item, "quantity")) + QStringLiteral(" × ₹")
                        + plainDecimal(number(item, "unit_cost")) + QStringLiteral(" = ")
                        + money(number(item, "total")),
                    sheet));
                layout->addLayout(line);
            }
            auto *divider = new QFrame(sheet);
            divider->setFrameShape(QFrame::HLine);
            layout->addWidget(divider);
            auto *totalRow = new QHBoxLayout;
            totalRow->addWidget(new QLabel(QStringLiteral("Total Debit Note Value:"), sheet));
            totalRow->addStretch(1);
            auto *total = new QLabel(money(number(row, "total_amount")), sheet);
            total->setObjectName(QStringLiteral("voucherTotal"));
            total->setStyleSheet(dialog_frame::ink(palette::accent::kViolet));
            totalRow->addWidget(total);
            layout->addLayout(totalRow);
            layout->addStretch(1);
            // At most 640 wide and 65 percent of the window's height: a window of 1000 x 800 gives
            // a voucher of 640 x 520.
            sheet->resize(std::min(640, window()->width()), int(window()->height() * 0.65));
            sheet->open();
        });
}

// Opens the preparation sheet for a purchase line or for the row made from an unlinked product.
// What happens on the screen after saving is in the callback handed to the sheet.
void SupplierReturnLookupScreen::prepareReturn(const JsonMap &row, const std::optional<Product> &product)
{
    // The sheet's parent is the window and not this screen, so the sheet can outlive the screen;
    // the callback checks this pointer first.
    QPointer<SupplierReturnLookupScreen> self(this);
    const bool linked = !rowText(row, "supplier_id").trimmed().isEmpty();
    auto *sheet = new PrepareSupplierReturnSheet(
        window(), row, product, _deps.store, [self, linked](const PrepareSupplierReturnSheet::Saved &saved) {
            if (!self)
                return;
            // A draft leaves the stock as it is, so the products are loaded again only after a
            // dispatch.
            if (saved.status == QLatin1String("dispatched") && self->_deps.products)
                self->_deps.products->add(LoadProducts {});
            // The field is set directly because reload() hides the content anyway; when the
            // sources arrive, rebuild() passes the field to setView(), which switches tabs and
            // panes.
            self->_view = ScreenView::activeReturns;
            self->reload();
            if (saved.status == QLatin1String("dispatched")) {
                QString text = QStringLiteral("Debit Note ") + saved.returnNumber
                    + QStringLiteral(" dispatched! Stock and supplier dues updated.");
                // The store's report is optional, so the details are added only when one came
                // back.
                if (saved.dispatch)
                    text += offsetNote(*saved.dispatch, linked);
                self->message(text, false);
            } else {
                self->message(QStringLiteral("Return draft ") + saved.returnNumber
                        + QStringLiteral(" saved! Reridars remain unchanged until dispatch."),
                    false, true);
            }
        });
    dialog_frame::place(sheet, this, dialog_frame::Presentation::sheet, 0, 100000, 0.92);
    sheet->open();
}

// Lays out the sheet from the figures that prepare() derives, with the quantity and rate as the
// editable numbers. The callback may be empty and runs only after a successful save.
PrepareSupplierReturnSheet::PrepareSupplierReturnSheet(QWidget *parent, JsonMap row, std::optional<Product> product,
    std::shared_ptr<InventoryStore> store, std::function<void(const Saved &)> saved)
    : QDialog(parent)
    , _row(std::move(row))
    , _product(std::move(product))
    , _store(store ? std::move(store) : databaseInventoryStore())
    , _saved(std::move(saved))
{
    setObjectName(QStringLiteral("prepareReturnSheet"));
    setWindowTitle(QStringLiteral("Prepare Supplier Return"));
    setAttribute(Qt::WA_DeleteOnClose);
    const bool dark = OverlayDialog::isDark(parent);
    const palette::Colours &c = palette::colours(dark);
    setStyleSheet(dialog_frame::surfaceStyle(dark, dialog_frame::Presentation::sheet));
    // Reads the members, because the parameters of the same content were moved into them. All
    // texts and starting values below come from this result.
    _prep = prepare(_row, _product);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(
        palette::spacing::kSection, palette::spacing::kLarge, palette::spacing::kSection, palette::spacing::kLarge);
    auto *head = new QHBoxLayout;
    auto *titles = new QVBoxLayout;
    titles->addWidget(dialog_frame::title(QStringLiteral("Prepare Supplier Return"), this));
    titles->addWidget(plain(QStringLiteral("Debit Note Voucher & Stock Adjustment"), this));
    head->addLayout(titles, 1);
    auto *close = new QToolButton(this);
    close->setObjectName(QStringLiteral("closePrepareButton"));
    close->setText(QStringLiteral("✕"));
    close->setToolTip(QStringLiteral("Close"));
    close->setFocusPolicy(Qt::NoFocus);
    connect(close, &QToolButton::clicked, this, &QDialog::reject);
    head->addWidget(close, 0, Qt::AlignTop);
    layout->addLayout(head);

    auto *source = new QFrame(this);
    source->setObjectName(QStringLiteral("sourceBox"));
    source->setStyleSheet(dialog_frame::tintedPanel(QStringLiteral("sourceBox"), c.outline, 24));
    auto *sourceLayout = new QVBoxLayout(source);
    auto *item = plain(_prep.itemName, source, QStringLiteral("prepareItemName"));
    item->setStyleSheet(QStringLiteral("QLabel { font-weight: %1; }").arg(palette::font::kBold));
    sourceLayout->addWidget(item);
    auto *supplier = plain(QStringLiteral("🏪 ") + _prep.supplierName, source);
    supplier->setStyleSheet(dialog_frame::ink(palette::state::kSuccess));
    sourceLayout->addWidget(supplier);
    auto *badges = new QHBoxLayout;
    badges->addWidget(inventory_style::pill(
        QStringLiteral("Bill: ") + _prep.billNumber, PillTone::muted, source, QStringLiteral("billBadge")));
    // Batch, expiry and inward date get a badge only when known, whereas the bill badge is there
    // in any case.
    if (!_prep.batchNumber.isEmpty())
        badges->addWidget(
            inventory_style::pill(QStringLiteral("Batch: ") + _prep.batchNumber, PillTone::muted, source));
    if (_prep.expiry)
        badges->addWidget(inventory_style::pill(
            QStringLiteral("Exp: ") + _prep.expiry->toString(QStringLiteral("MM/yyyy")), PillTone::muted, source));
    if (_prep.inward)
        badges->addWidget(inventory_style::pill(
            QStringLiteral("Inward: ") + usLocale().toString(_prep.inward->date(), QStringLiteral("dd MMM yyyy")),
            PillTone::muted, source, QStringLiteral("inwardBadge")));
    badges->addStretch(1);
    sourceLayout->addLayout(badges);
    layout->addWidget(source);

    auto *tiles = new QHBoxLayout;
    // Makes one figure tile. The value label's object name is the tile's name with Value added, so
    // billTile holds billTileValue. The colours are captured by reference, which holds because the
    // tiles are made before this constructor ends.
    const auto tile
        = [this, &c](const QString &captionText, const QString &value, const QString &note, const QString &name) {
              auto *frame = new QFrame(this);
              frame->setObjectName(name);
              frame->setStyleSheet(dialog_frame::tintedPanel(name, c.outline, 16));
              auto *l = new QVBoxLayout(frame);
              l->addWidget(dialog_frame::caption(captionText, frame, false));
              auto *v = new QLabel(value, frame);
              v->setObjectName(name + QStringLiteral("Value"));
              v->setStyleSheet(QStringLiteral("QLabel { font-weight: %1; font-size: %2px; }")
                                   .arg(palette::font::kBold)
                                   .arg(palette::font::kTitle));
              l->addWidget(v);
              l->addWidget(new QLabel(note, frame));
              return frame;
          };
    tiles->addWidget(
        tile(QStringLiteral("ORIGINAL BILL QTY"), quantityFieldText(_prep.billQuantity) + u' ' + _prep.unit,
            QStringLiteral("Invoiced from supplier"), QStringLiteral("billTile")));
    tiles->addWidget(
        tile(QStringLiteral("AVAILABLE IN-STOCK"), quantityFieldText(_prep.availableQuantity) + u' ' + _prep.unit,
            _prep.batchNumber.isEmpty() ? QStringLiteral("Current on-hand stock")
                                        : QStringLiteral("Remaining in this batch"),
            QStringLiteral("availableTile")));
    layout->addLayout(tiles);

    auto *fields = new QGridLayout;
    fields->addWidget(dialog_frame::caption(QStringLiteral("Return Quantity (") + _prep.unit + u')', this, dark), 0, 0);
    fields->addWidget(dialog_frame::caption(QStringLiteral("Return Rate (₹ / ") + _prep.unit + u')', this, dark), 0, 1);
    auto *qtyRow = new QHBoxLayout;
    _quantity = new QLineEdit(quantityFieldText(_prep.firstQuantity), this);
    _quantity->setObjectName(QStringLiteral("returnQuantityField"));
    qtyRow->addWidget(_quantity, 1);
    auto *max = new QPushButton(QStringLiteral("MAX"), this);
    max->setObjectName(QStringLiteral("maxQuantityButton"));
    // Push buttons in a dialog are automatic defaults unless told otherwise, so Enter in a field
    // would press one of them. It is switched off here and on both save buttons, so that Enter
    // cannot change the quantity, save or dispatch.
    max->setAutoDefault(false);
    // Setting the text triggers recompute() through the field's change signal, so the note, the
    // total and the buttons follow without a call here.
    connect(max, &QPushButton::clicked, this, [this] { _quantity->setText(quantityFieldText(_prep.maximum)); });
    qtyRow->addWidget(max);
    fields->addLayout(qtyRow, 1, 0);
    auto *rateRow = new QHBoxLayout;
    rateRow->addWidget(new QLabel(QStringLiteral("₹ "), this));
    // A cost of zero or less starts the field at 0.00 for the user to fill in.
    _rate = new QLineEdit(_prep.unitCost > 0 ? QString::number(_prep.unitCost, 'f', 2) : QStringLiteral("0.00"), this);
    _rate->setObjectName(QStringLiteral("returnRateField"));
    rateRow->addWidget(_rate, 1);
    fields->addLayout(rateRow, 1, 1);
    layout->addLayout(fields);
    _warning = plain(QString(), this, QStringLiteral("quantityNote"));
    layout->addWidget(_warning);

    layout->addWidget(dialog_frame::caption(QStringLiteral("Return Reason"), this, dark));
    _reason = new QComboBox(this);
    _reason->setObjectName(QStringLiteral("returnReasonBox"));
    // The label is what the user sees; the code is stored beside it and is what save() passes on.
    for (const Reason &reason : reasons())
        _reason->addItem(reason.label, reason.code);
    layout->addWidget(_reason);
    layout->addWidget(
        dialog_frame::caption(QStringLiteral("Notes / Remarks (e.g. Courier ref, supplier CN ref)"), this, dark));
    _notes = new QLineEdit(this);
    _notes->setObjectName(QStringLiteral("returnNotesField"));
    layout->addWidget(_notes);

    auto *calc = new QFrame(this);
    calc->setObjectName(QStringLiteral("calculationBox"));
    calc->setStyleSheet(dialog_frame::tintedPanel(QStringLiteral("calculationBox"), palette::accent::kViolet, 20));
    auto *calcLayout = new QVBoxLayout(calc);
    _basis = plain(QString(), calc, QStringLiteral("calculationBasis"));
    calcLayout->addWidget(_basis);
    auto *totalRow = new QHBoxLayout;
    totalRow->addWidget(new QLabel(QStringLiteral("Estimated Debit Note Total:"), calc));
    totalRow->addStretch(1);
    _total = new QLabel(calc);
    _total->setObjectName(QStringLiteral("estimatedTotal"));
    _total->setStyleSheet(QStringLiteral("QLabel { color: %1; font-weight: %2; font-size: %3px; }")
                              .arg(palette::css(palette::accent::kViolet))
                              .arg(palette::font::kBold)
                              .arg(palette::font::kTitle));
    totalRow->addWidget(_total);
    calcLayout->addLayout(totalRow);
    _onDispatch = plain(QString(), calc, QStringLiteral("onDispatchLine"));
    _onDispatch->setStyleSheet(dialog_frame::ink(palette::state::kSuccess));
    calcLayout->addWidget(_onDispatch);
    layout->addWidget(calc);

    _error = plain(QString(), this, QStringLiteral("prepareError"));
    _error->setStyleSheet(dialog_frame::ink(palette::state::kError));
    _error->hide();
    layout->addWidget(_error);
    auto *buttons = new QHBoxLayout;
    _draftButton = new QPushButton(QStringLiteral("Save as Draft (No Stock Deduction)"), this);
    _draftButton->setObjectName(QStringLiteral("saveDraftButton"));
    _draftButton->setAutoDefault(false);
    _dispatchButton = new QPushButton(QStringLiteral("Dispatch && Deduct Stock"), this);
    _dispatchButton->setObjectName(QStringLiteral("dispatchNowButton"));
    _dispatchButton->setAutoDefault(false);
    dialog_frame::fill(_dispatchButton, palette::state::kSuccessButton);
    buttons->addWidget(_draftButton, 1);
    buttons->addWidget(_dispatchButton, 1);
    layout->addLayout(buttons);
    // These status words go into the saved record, and prepareReturn() compares against the second
    // one to tell a dispatch from a draft.
    connect(_draftButton, &QPushButton::clicked, this, [this] { save(QStringLiteral("draft")); });
    connect(_dispatchButton, &QPushButton::clicked, this, [this] { save(QStringLiteral("dispatched")); });
    connect(_quantity, &QLineEdit::textChanged, this, &PrepareSupplierReturnSheet::recompute);
    connect(_rate, &QLineEdit::textChanged, this, &PrepareSupplierReturnSheet::recompute);
    // The fields got their first texts before the signals were connected, so the note, the totals
    // and the button states are filled in by this call.
    recompute();
    // The suggested quantity starts out selected, so typing replaces it.
    _quantity->setFocus();
    _quantity->selectAll();
}

double PrepareSupplierReturnSheet::quantity() const
{
    bool ok = false;
    const double value = _quantity->text().trimmed().toDouble(&ok);
    return ok && std::isfinite(value) ? value : 0.0;
}

// Reads the rate by the same rules as quantity(). Unlike the quantity, it has no part in enabling
// the buttons.
double PrepareSupplierReturnSheet::rate() const
{
    bool ok = false;
    const double value = _rate->text().trimmed().toDouble(&ok);
    return ok && std::isfinite(value) ? value : 0.0;
}

// Brings all derived texts and both buttons into line with the two fields and the saving flag. It
// runs on each edit, and save() calls it when the flag changes.
void PrepareSupplierReturnSheet::recompute()
{
    const double qty = quantity();
    const double r = rate();
    const QString qtyText = quantityFieldText(qty) + u' ' + _prep.unit;
    // The note warns but does not block: with 10 available and 12 entered it turns red, and both
    // buttons stay enabled. With nothing available the purchase cost is shown instead of a
    // warning.
    if (_prep.availableQuantity > 0 && qty > _prep.availableQuantity) {
        _warning->setText(QStringLiteral("⚠ Entered quantity exceeds available stock (")
            + QString::number(std::round(_prep.availableQuantity), 'f', 0) + u' ' + _prep.unit
            + QStringLiteral("). Verify physical stock."));
        _warning->setStyleSheet(dialog_frame::ink(palette::state::kError));
    } else {
        _warning->setText(QStringLiteral("Purchase cost from bill: ₹") + QString::number(_prep.unitCost, 'f', 2)
            + QStringLiteral(" / ") + _prep.unit + QStringLiteral(" · Debit note values at original purchase cost."));
        _warning->setStyleSheet(dialog_frame::ink(palette::accent::kGrey));
    }
    _basis->setText(QStringLiteral("Calculation Basis (") + qtyText + QStringLiteral(" × ₹")
        + QString::number(r, 'f', 2) + QStringLiteral("):"));
    // Formatted with thousands separators and two decimals: 12 at a rate of 250.50 gives 3,006.00.
    // The same text serves the total and the dispatch line, so the two cannot differ.
    const QString value = usLocale().toString(qty * r, 'f', 2);
    _total->setText(QStringLiteral("₹") + value);
    _onDispatch->setText(QStringLiteral("✓ On dispatch: ") + qtyText + QStringLiteral(" deducted from stock and ₹")
        + value + QStringLiteral(" credited to supplier ledger."));
    // Both buttons need a positive quantity and no save in progress.
    const bool enabled = qty > 0 && !_saving;
    _draftButton->setEnabled(enabled);
    _dispatchButton->setEnabled(enabled);
}

// Builds the return from the fields and stores it under the given status. The sheet closes on
// success and stays open with its input on failure.
void PrepareSupplierReturnSheet::save(const QString &status)
{
    // Repeats the conditions behind the buttons, so a second call during a save cannot create the
    // same return twice.
    if (_saving || !(quantity() > 0))
        return;
    _saving = true;
    _error->hide();
    // Called after the flag is set, so that it disables both buttons for the time of the save.
    recompute();
    // The fields are read here, before the work starts, so the work callable needs no widget and
    // later edits cannot alter what is being saved.
    const Draft draft = buildReturn(_row, _product, _prep, status, quantity(), rate(),
        _reason->currentData().toString(), _notes->text(), platform::clock().now());
    auto store = _store;
    // The number is taken from the record being saved, so the message afterwards names the same
    // return that the register will list.
    const QString returnNo = readString(draft.record, "return_number");
    // Success is an empty error text. The dispatch report is passed on as the store returned it,
    // and may be absent.
    struct Outcome
    {
        QString error;
        std::optional<ReturnDispatch> dispatch;
    };
    runThen(
        this,
        [store, draft] {
            Outcome outcome;
            try {
                // The store takes a list of items; a return prepared here has exactly one.
                outcome.dispatch = store->createPurchaseReturn({ draft.item }, draft.record);
            } catch (const std::exception &error) {
                outcome.error = QString::fromUtf8(error.what());
                if (outcome.error.isEmpty())
                    outcome.error = QStringLiteral("unknown error");
            }
            return outcome;
        },
        [this, status, returnNo](const Outcome &outcome) {
            // Cleared before either outcome is handled, because recompute() in the failure branch
            // enables the buttons again only when no save is running.
            _saving = false;
            if (!outcome.error.isEmpty()) {
                _error->setText(QStringLiteral("Could not save the return: ") + outcome.error);
                _error->show();
                recompute();
                return;
            }
            const Saved saved { status, returnNo, outcome.dispatch };
            // The callback is copied out first because accept() closes the sheet, which deletes
            // itself on closing. The screen is told after that, so its message does not appear
            // while the sheet is still open.
            auto notify = _saved;
            accept();
            if (notify)
                notify(saved);
        });
}

} // namespace tarvello
