// The expiry management screen.
#include "features/inventory/presentation/pages/expiry_management_screen.h"
#include "features/inventory/presentation/bloc/run_then.h"

#include "core/platform/clock.h"
#include "core/platform/platform_services.h"
#include "core/services/router_service.h"
#include "core/services/security/staff_session.h"
#include "core/theme/palette.h"
#include "core/utils/counted_text.h"
#include "features/inventory/presentation/bloc/product_bloc.h"
#include "features/inventory/presentation/widgets/inventory_style.h"

#include <QtCore/QFuture>
#include <QtCore/QLocale>
#include <QtCore/QPointer>
#include <QtWidgets/QCalendarWidget>
#include <QtWidgets/QDialog>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

#include <nlohmann/json.hpp>

#include <algorithm>

namespace tarvello {
namespace {

// Lists stock holdings by expiry date, with summary counts, status chips, a date range and a text
// search. States of the product store go through onState, which compares a signature of the
// products with the last one and starts a batch read when they differ. The read works on copies
// and returns a PageData, which is stored before onState runs again to choose between page and
// state view. Filters work on the stored entries without another read: the search redraws the list
// alone, the others redo the counts too. A load number lets the late result of a replaced read be
// dropped.
struct PageData
{
    QList<ExpiryEntry> entries;
    // Counted from the repository's return source rows, which are asked for without product ids,
    // so neither the products nor the filters narrow it.
    int returnSources = 0;
    // Set when reading or building threw; the page then shows the error view, whatever the other
    // fields hold.
    bool failed = false;
};

// The locale is fixed, so month names stay English whatever the system language is: with "dd MMM
// yy", 5 March 2025 becomes "05 Mar 25".
QString englishDate(const QDate &date, const QString &format)
{
    return QLocale(QLocale::English, QLocale::UnitedStates).toString(date, format);
}

// The calendar stand-in for the date-range picker: two calendars, the first and last
// selectable years ten back and twenty ahead.
void calendarRangeDialog(QWidget *context, const std::optional<ExpiryDateRange> &initial,
    std::function<void(std::optional<ExpiryDateRange>)> answer)
{
    auto *dialog = new QDialog(context ? context->window() : nullptr);
    dialog->setObjectName(QStringLiteral("dateRangeDialog"));
    // The dialog is opened without blocking and nobody keeps a pointer to it, so it has to delete
    // itself once closed.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(QStringLiteral("Filter batches by expiry date"));
    auto *layout = new QVBoxLayout(dialog);
    layout->addWidget(new QLabel(QStringLiteral("Filter batches by expiry date"), dialog));
    const QDate today = platform::clock().now().date();
    // Whole calendar years bound the choice: with today in 2025 it runs from 1 January 2015 to 31
    // December 2045.
    const QDate first(today.year() - 10, 1, 1);
    const QDate last(today.year() + 20, 12, 31);
    auto *row = new QHBoxLayout;
    auto *start = new QCalendarWidget(dialog);
    start->setObjectName(QStringLiteral("rangeStartCalendar"));
    auto *end = new QCalendarWidget(dialog);
    end->setObjectName(QStringLiteral("rangeEndCalendar"));
    for (QCalendarWidget *calendar : { start, end })
        calendar->setDateRange(first, last);
    // Without a range to start from, the calendars offer today and the sixty days after it, the
    // same span the near-expiry card names.
    start->setSelectedDate(initial ? initial->start : today);
    end->setSelectedDate(initial ? initial->end : today.addDays(60));
    row->addWidget(start);
    row->addWidget(end);
    layout->addLayout(row);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
    layout->addWidget(buttons);
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    // One handler covers both ways out, since accept and reject both end in finished. A cancelled
    // dialog answers with nothing, which the caller must tell apart from a chosen range.
    QObject::connect(dialog, &QDialog::finished, dialog, [start, end, answer](int result) {
        if (result != QDialog::Accepted) {
            answer(std::nullopt);
            return;
        }
        QDate a = start->selectedDate();
        QDate b = end->selectedDate();
        // The two calendars are independent, so the end may be picked before the start. Picking 20
        // May and then 3 May gives the range 3 May to 20 May.
        if (b < a)
            std::swap(a, b);
        answer(ExpiryDateRange { a, b });
    });
    // Returns at once; the answer arrives later through the finished handler, so nothing after
    // this call may count on a chosen range.
    dialog->open();
}

} // namespace

// Builds the page and the state view side by side in one layout; onState later shows one and hides
// the other. The widgets must exist before the closing onState call, because it may fill the
// counts and the list straight away.
ExpiryManagementScreen::ExpiryManagementScreen(Deps deps, QWidget *parent)
    : QWidget(parent)
    , _deps(std::move(deps))
{
    setObjectName(QStringLiteral("expiryManagementScreen"));
    _layout = new QVBoxLayout(this);
    _layout->setContentsMargins(0, 0, 0, 0);

    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    _page = new QWidget(scroll);
    auto *page = new QVBoxLayout(_page);
    page->setContentsMargins(
        palette::spacing::kLarge, palette::spacing::kLarge, palette::spacing::kLarge, palette::spacing::kLarge);
    page->setSpacing(palette::spacing::kMedium);
    scroll->setWidget(_page);
    _layout->addWidget(scroll, 1);
    _scroll = scroll;

    // Toolbar.
    auto *toolbar = new QHBoxLayout;
    toolbar->addWidget(
        new QLabel(QStringLiteral("Review expiry dates and find the original supplier purchase"), _page), 1);
    auto *refresh = new QToolButton(_page);
    refresh->setObjectName(QStringLiteral("refreshExpiryButton"));
    refresh->setText(QStringLiteral("⟳"));
    refresh->setToolTip(QStringLiteral("Refresh expiry data"));
    // Forgetting the signature makes the unchanged product list look new, so onState reads the
    // batches again. The product store itself is not asked to reload here.
    connect(refresh, &QToolButton::clicked, this, [this] {
        _signature.reset();
        onState();
    });
    toolbar->addWidget(refresh);
    page->addLayout(toolbar);

    // Summary cards.
    auto *summary = new QWidget(_page);
    summary->setObjectName(QStringLiteral("expirySummary"));
    auto *cards = new QGridLayout(summary);
    cards->setContentsMargins(0, 0, 0, 0);
    // Makes one framed card and hands its count label back through the last parameter, so that
    // rebuildPage can change the number without building the card again.
    const auto summaryCard = [summary](const QString &name, const QString &sign, const QString &label, QRgb colour,
                                 QLabel *&count) -> QWidget * {
        auto *card = new QPushButton(summary);
        card->setObjectName(name);
        card->setMinimumHeight(84);
        card->setStyleSheet(QStringLiteral("QPushButton { text-align: left; border: 1px solid %1; border-radius: %2px; "
                                           "padding: 10px; }")
                                .arg(palette::css(colour))
                                .arg(palette::radius::kCard));
        auto *inner = new QVBoxLayout(card);
        auto *top = new QLabel(sign + QStringLiteral("  ") + label, card);
        top->setStyleSheet(
            QStringLiteral("color: %1; font-size: %2px;").arg(palette::css(colour)).arg(palette::font::kCaption));
        count = new QLabel(card);
        count->setObjectName(name + QStringLiteral("CountLabel"));
        count->setStyleSheet(
            QStringLiteral("font-size: %1px; font-weight: %2;").arg(palette::font::kTitle).arg(palette::font::kHeavy));
        inner->addWidget(top);
        inner->addWidget(count);
        return card;
    };
    QWidget *near = summaryCard(QStringLiteral("nearExpiryCard"), QStringLiteral("⏳"),
        QStringLiteral("Near expiry · next 60 days"), palette::accent::kAmber, _nearCount);
    QWidget *expired = summaryCard(QStringLiteral("expiredStockCard"), QStringLiteral("⚠"),
        QStringLiteral("Expired stock"), palette::state::kError, _expiredCount);
    QWidget *returns = summaryCard(QStringLiteral("returnSourcesCard"), QStringLiteral("↩"),
        QStringLiteral("Return · supplier purchase lines  →"), palette::accent::kViolet, _returnCount);
    // These two cards have no click handler, so they are kept out of the keyboard's tab order; the
    // returns card stays reachable.
    near->setFocusPolicy(Qt::NoFocus);
    expired->setFocusPolicy(Qt::NoFocus);
    // The cast holds because summaryCard creates a QPushButton and merely returns it as a QWidget.
    connect(static_cast<QPushButton *>(returns), &QPushButton::clicked, this, [this] {
        if (_deps.push)
            _deps.push(QStringLiteral("/items/expiry/returns"));
    });
    _summaryGrid = cards;
    _summaryCards = { near, expired, returns };
    _returnsCard = returns;
    // The right is checked before the first layoutSummary, which leaves a hidden card out when it
    // counts columns.
    _returnsCard->setVisible(mayOpenReturns());
    layoutSummary();
    page->addWidget(summary);

    // Filter bar.
    auto *filters = new QHBoxLayout;
    _search = new QLineEdit(_page);
    _search->setObjectName(QStringLiteral("expirySearchLineEdit"));
    _search->setPlaceholderText(QStringLiteral("🔍 Search product or batch number"));
    _search->setMaximumWidth(340);
    // A search changes neither the counts nor the cards above, so the list alone is redone.
    connect(_search, &QLineEdit::textChanged, this, [this](const QString &text) {
        _searchQuery = text;
        rebuildList();
    });
    filters->addWidget(_search, 1);
    const QList<std::pair<QString, ExpiryFilter>> chips { { QStringLiteral("All expiry stock"), ExpiryFilter::all },
        { QStringLiteral("Near expiry"), ExpiryFilter::near }, { QStringLiteral("Expired"), ExpiryFilter::expired } };
    const QStringList chipNames { QStringLiteral("allExpiryChip"), QStringLiteral("nearExpiryChip"),
        QStringLiteral("expiredChip") };
    for (int i = 0; i < chips.size(); ++i) {
        auto *chip = new QPushButton(chips[i].first, _page);
        chip->setObjectName(chipNames[i]);
        chip->setCheckable(true);
        chip->setChecked(chips[i].second == _statusFilter);
        const ExpiryFilter value = chips[i].second;
        // Qt toggles a checkable button on click, so a click on the active chip would switch it
        // off. Setting the checked state of the whole row from the chosen filter brings it back on
        // and clears the others.
        connect(chip, &QPushButton::clicked, this, [this, value] {
            _statusFilter = value;
            for (QPushButton *other : std::as_const(_chips))
                other->setChecked(other->property("filter").toInt() == int(value));
            rebuildPage();
        });
        // The click handler compares this number with the chosen filter to find the chip that
        // belongs to it.
        chip->setProperty("filter", int(value));
        _chips << chip;
        filters->addWidget(chip);
    }
    _calendar = new QPushButton(QStringLiteral("📅 Calendar filter"), _page);
    _calendar->setObjectName(QStringLiteral("calendarFilterButton"));
    connect(_calendar, &QPushButton::clicked, this, [this] {
        // The answer may come after the screen is gone, hence the guarded pointer. A cancelled
        // choice leaves the present range in place; clearing it is the job of the button beside
        // this one.
        const auto answer = [self = QPointer<ExpiryManagementScreen>(this)](std::optional<ExpiryDateRange> range) {
            if (self && range)
                self->setDateRange(range);
        };
        if (_deps.pickDateRange)
            _deps.pickDateRange(this, _dateRange, answer);
        else
            calendarRangeDialog(this, _dateRange, answer);
    });
    filters->addWidget(_calendar);
    _clearRange = new QToolButton(_page);
    _clearRange->setObjectName(QStringLiteral("clearDateFilterButton"));
    _clearRange->setText(QStringLiteral("✕"));
    _clearRange->setToolTip(QStringLiteral("Clear date filter"));
    _clearRange->hide();
    connect(_clearRange, &QToolButton::clicked, this, [this] { setDateRange(std::nullopt); });
    filters->addWidget(_clearRange);
    page->addLayout(filters);

    // List header, list and footnote.
    auto *listHeader = new QHBoxLayout;
    auto *listTitle = new QLabel(QStringLiteral("Expiry records"), _page);
    listTitle->setStyleSheet(QStringLiteral("font-weight: %1;").arg(palette::font::kBold));
    listHeader->addWidget(listTitle);
    listHeader->addStretch(1);
    _listCount = new QLabel(_page);
    _listCount->setObjectName(QStringLiteral("expiryListCountLabel"));
    listHeader->addWidget(_listCount);
    page->addLayout(listHeader);
    _list = new QVBoxLayout;
    page->addLayout(_list);
    auto *footnote
        = new QLabel(QStringLiteral("Expiry status uses the saved batch date. Purchase history helps identify "
                                    "the supplier; stock changes only after a separate confirmed action."),
            _page);
    footnote->setWordWrap(true);
    footnote->setStyleSheet(QStringLiteral("font-size: %1px;").arg(palette::font::kCaption));
    page->addWidget(footnote);
    page->addStretch(1);

    // The layout installs itself on the widget when constructed, and showLoadError relies on
    // finding it there.
    _stateView = new QWidget(this);
    new QVBoxLayout(_stateView);
    _layout->addWidget(_stateView, 1);

    if (_deps.products)
        connect(_deps.products, &ProductBloc::stateChanged, this, &ExpiryManagementScreen::onState);
    connect(&StaffSession::instance(), &StaffSession::changed, this, &ExpiryManagementScreen::followRights);
    // The signal tells of later changes, so the state the store is already in has to be taken up
    // here.
    onState();
}

// Asks about the same route the buttons push, so what is offered and what the router admits follow
// one rule.
bool ExpiryManagementScreen::mayOpenReturns()
{
    return RouterService::mayOpen(QStringLiteral("/items/expiry/returns"));
}

// The way to supplier returns is offered only to those who may open them, from the moment
// their rights change.
void ExpiryManagementScreen::followRights()
{
    const bool returns = mayOpenReturns();
    // isHidden tells whether the card itself was hidden, even while the whole page is out of sight
    // behind the state view; isVisible would report false there and mistake an unchanged right for
    // a changed one.
    if (returns == !_returnsCard->isHidden())
        return;
    _returnsCard->setVisible(returns);
    // Zero matches no real column count, so layoutSummary cannot return early although a card has
    // just come or gone.
    _summaryColumns = 0;
    layoutSummary();
    // The list cards carry their own return buttons, which are decided when a card is built, so
    // the list is redone as well.
    if (_loaded && !_loading)
        rebuildList();
}

// Places the cards that are not hidden in one to three columns by the width within the page
// margins, and does nothing while the column count stays the same.
void ExpiryManagementScreen::layoutSummary()
{
    QList<QWidget *> shown;
    for (QWidget *card : std::as_const(_summaryCards)) {
        if (!card->isHidden())
            shown << card;
    }
    const int available = width() - 2 * palette::spacing::kLarge;
    const int fits = available >= 1000 ? 3 : available >= 600 ? 2 : 1;
    // There are no more columns than cards: with 1100 pixels available and the returns card
    // hidden, three would fit but two are used. With three cards and 700 pixels, the third goes to
    // the second row.
    const int columns = std::max(1, std::min(fits, int(shown.size())));
    if (columns == _summaryColumns)
        return;
    _summaryColumns = columns;
    // Cards now hidden are taken out too, or they would keep a cell from the earlier arrangement.
    for (QWidget *card : std::as_const(_summaryCards))
        _summaryGrid->removeWidget(card);
    for (int i = 0; i < shown.size(); ++i)
        _summaryGrid->addWidget(shown[i], i / columns, i % columns);
    // Columns no longer in use get their stretch back to zero, so they take no share of the width
    // after the window narrows.
    for (int c = 0; c < 3; ++c)
        _summaryGrid->setColumnStretch(c, c < columns ? 1 : 0);
}

void ExpiryManagementScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutSummary();
    // The cards come in a wide and a narrow form chosen when they are built. Before the first
    // successful load, or during one, there is no list to refit.
    if (_loaded && !_loading)
        rebuildList();
}

// Sets or clears the range, shows it on the button, and redoes counts and list together, since
// both honour it.
void ExpiryManagementScreen::setDateRange(const std::optional<ExpiryDateRange> &range)
{
    _dateRange = range;
    if (range)
        _calendar->setText(QStringLiteral("📅 ") + englishDate(range->start, QStringLiteral("dd MMM yy"))
            + QStringLiteral(" – ") + englishDate(range->end, QStringLiteral("dd MMM yy")));
    else
        _calendar->setText(QStringLiteral("📅 Calendar filter"));
    _clearRange->setVisible(range.has_value());
    rebuildPage();
}

// Swaps the page for the state view. An empty message stands for loading and draws a plain label;
// any other text is shown as an error with a retry button.
void ExpiryManagementScreen::showLoadError(const QString &message)
{
    QLayout *layout = _stateView->layout();
    inventory_style::clearLayout(layout);
    _scroll->hide();
    _stateView->show();
    auto *box = new QWidget(_stateView);
    auto *column = new QVBoxLayout(box);
    column->setAlignment(Qt::AlignCenter);
    if (message.isEmpty()) {
        column->addWidget(new QLabel(QStringLiteral("Loading…"), box), 0, Qt::AlignCenter);
    } else {
        auto *sign = new QLabel(QStringLiteral("⚠"), box);
        sign->setAlignment(Qt::AlignCenter);
        auto *text = new QLabel(message, box);
        text->setObjectName(QStringLiteral("expiryErrorLabel"));
        text->setAlignment(Qt::AlignCenter);
        text->setWordWrap(true);
        auto *retry = new QPushButton(QStringLiteral("Retry"), box);
        retry->setObjectName(QStringLiteral("retryButton"));
        connect(retry, &QPushButton::clicked, this, [this] {
            // The store may come back with the very same products. Without this reset their
            // signature would match and onState would show the old failure again instead of
            // reading anew.
            _signature.reset();
            if (_deps.products)
                _deps.products->add(LoadProducts {});
        });
        column->addWidget(sign);
        column->addWidget(text);
        column->addWidget(retry, 0, Qt::AlignCenter);
    }
    layout->addWidget(box);
}

// Decides what is on screen, from the store's state first and the screen's own batch read second.
// It runs for store changes, the refresh button and a finished read, so it must give the same
// result when called again with nothing new.
void ExpiryManagementScreen::onState()
{
    // The state is held by value, so the pointers taken into it stay valid until the end of this
    // method.
    const ProductState state = _deps.products ? _deps.products->state() : ProductState(ProductInitial {});
    if (const auto *error = std::get_if<ProductError>(&state)) {
        showLoadError(error->message);
        return;
    }
    const auto *loaded = std::get_if<ProductsLoaded>(&state);
    if (!loaded) {
        showLoadError({});
        return;
    }
    const QString signature = expiry_rules::productsSignature(loaded->products);
    // The signature is stored before the read starts; otherwise the onState call that follows a
    // finished read would start another one without end.
    if (!_signature || *_signature != signature) {
        _signature = signature;
        startLoad(loaded->products);
    }
    if (_loading) {
        showLoadError({});
        return;
    }
    // A failed read stays failed for the same products. It is tried again when the signature is
    // reset or the products change.
    if (_failed) {
        showLoadError(QStringLiteral("Could not load expiry records."));
        return;
    }
    _stateView->hide();
    _scroll->show();
    rebuildPage();
}

// Reads batches and return sources for the given products, then stores the result and calls
// onState. The first function touches no member of the screen, just the copied product list and
// the shared repository. It is reached only with a loaded state, so the product store is present.
void ExpiryManagementScreen::startLoad(const QList<Product> &products)
{
    const quint64 generation = ++_loadGeneration;
    _loading = true;
    _failed = false;
    ++_loads;
    auto repo = _deps.products->sharedRepository();
    runThen(
        this,
        [repo, products]() -> PageData {
            PageData page;
            try {
                QStringList ids;
                for (const Product &p : products)
                    ids << p.id;
                QHash<QString, QList<ProductBatch>> grouped;
                // With no products there is nothing to ask for, and the entries are built from an
                // empty map.
                if (!ids.isEmpty()) {
                    for (const JsonMap &row : repo->getProductBatchesForProducts(ids)) {
                        const ProductBatch batch = ProductBatch::fromMap(row);
                        grouped[batch.productId].append(batch);
                    }
                }
                page.entries = expiry_rules::buildEntries(products, grouped);
                page.returnSources = int(repo->getSupplierReturnSourceRows().size());
            } catch (const std::exception &) {
                // The exception is turned into a flag, so the second function still runs and ends
                // the loading state.
                page.failed = true;
            }
            return page;
        },
        [this, generation](const PageData &page) {
            if (generation != _loadGeneration)
                return; // a newer load replaced this one
            _loading = false;
            _failed = page.failed;
            _entries = page.entries;
            _returnSources = page.returnSources;
            // Cleared on failure as well, so a resize does not redraw a list that is not on show.
            _loaded = !page.failed;
            onState();
        });
}

// Redoes the counts and the list from the stored entries. The two expiry counts follow the date
// range but neither the status chip nor the search; the returns count follows none of them.
void ExpiryManagementScreen::rebuildPage()
{
    const QDate today = platform::clock().now().date();
    _nearCount->setText(expiry_rules::recordCount(expiry_rules::nearCount(_entries, today, _dateRange)));
    _expiredCount->setText(expiry_rules::recordCount(expiry_rules::expiredCount(_entries, today, _dateRange)));
    _returnCount->setText(expiry_rules::recordCount(_returnSources));
    rebuildList();
}

// The rules return positions in the stored entries, in display order; they are turned into copies
// here.
QList<ExpiryEntry> ExpiryManagementScreen::visibleEntries() const
{
    QList<ExpiryEntry> result;
    for (const int i :
        expiry_rules::visible(_entries, platform::clock().now().date(), _statusFilter, _dateRange, _searchQuery))
        result << _entries[i];
    return result;
}

void ExpiryManagementScreen::rebuildList()
{
    inventory_style::clearLayout(_list);
    // The date is read once for the whole pass, so cards built in it agree on how many days are
    // left.
    const QDate today = platform::clock().now().date();
    const QList<ExpiryEntry> shown = visibleEntries();
    _listCount->setText(countedText(shown.size(), QStringLiteral("record"), QStringLiteral("records")));
    if (shown.isEmpty()) {
        auto *empty = new QLabel(
            QStringLiteral("📅\nNo matching expiry records\nTry another status, date range or search term."), _page);
        empty->setObjectName(QStringLiteral("noExpiryRecordsLabel"));
        empty->setAlignment(Qt::AlignCenter);
        _list->addWidget(empty);
        return;
    }
    // The card's content area: the screen less the page and card margins.
    const bool wide = width() - 4 * palette::spacing::kLarge >= kReturnButtonMinWidth;
    for (const ExpiryEntry &entry : shown)
        _list->addWidget(entryCard(entry, today, wide));
}

// Builds one record in two forms. The wide one has a coloured bar, the dates at the right and
// perhaps a return button; the narrow one puts the dates below the pills.
QWidget *ExpiryManagementScreen::entryCard(const ExpiryEntry &entry, const QDate &today, bool wide)
{
    // Negative once the date has passed: an item dated yesterday gives -1 and the error colour,
    // one dated today gives 0 and stays amber.
    const qint64 days = today.daysTo(entry.expiryDate);
    const QRgb accentColour = days < 0 ? palette::state::kError : palette::accent::kAmber;
    const bool dark = palette().color(QPalette::Window).lightness() < 128;
    auto *card = new QFrame(_page);
    card->setObjectName(QStringLiteral("expiryEntryCard"));
    card->setStyleSheet(inventory_style::cardStyle(dark, QStringLiteral("#expiryEntryCard")));
    auto *row = new QHBoxLayout(card);
    if (wide) {
        auto *bar = new QWidget(card);
        bar->setFixedWidth(4);
        // A plain QWidget does not paint a style sheet background without this attribute.
        bar->setAttribute(Qt::WA_StyledBackground);
        bar->setStyleSheet(QStringLiteral("background: %1; border-radius: 2px;").arg(palette::css(accentColour)));
        row->addWidget(bar);
    }
    auto *main = new QVBoxLayout;
    auto *name = new QLabel(entry.product.name, card);
    name->setObjectName(QStringLiteral("entryNameLabel"));
    name->setStyleSheet(QStringLiteral("font-weight: %1; border: none;").arg(palette::font::kBold));
    main->addWidget(name);
    auto *pills = new QHBoxLayout;
    // A missing number and one made of blanks are treated alike and get the same wording.
    const QString batch = entry.batchNumber.value_or(QString()).trimmed();
    pills->addWidget(inventory_style::pill(
        batch.isEmpty() ? QStringLiteral("Batch number not recorded") : QStringLiteral("Batch #") + batch,
        PillTone::blue, card, QStringLiteral("entryBatchPill")));
    if (entry.product.category && !entry.product.category->trimmed().isEmpty())
        pills->addWidget(inventory_style::pill(*entry.product.category, PillTone::neutral, card));
    const QLocale locale(QLocale::English, QLocale::UnitedStates);
    QString quantity = locale.toString(entry.quantity, 'f', 2);
    // Trailing zeros go, then the point: "12.50" becomes "12.5" and "3.00" becomes "3". The test
    // for a point stops the loop once it is gone, so "100.00" ends as "100" and keeps its own
    // zeros.
    while (quantity.contains(QLatin1Char('.'))
        && (quantity.endsWith(QLatin1Char('0')) || quantity.endsWith(QLatin1Char('.'))))
        quantity.chop(1);
    pills->addWidget(inventory_style::pill(quantity + QLatin1Char(' ') + entry.product.unit, PillTone::neutral, card,
        QStringLiteral("entryQuantityPill")));
    pills->addStretch(1);
    main->addLayout(pills);
    auto *dates = new QVBoxLayout;
    auto *date = new QLabel(englishDate(entry.expiryDate, QStringLiteral("dd MMM yyyy")), card);
    date->setStyleSheet(QStringLiteral("border: none;"));
    auto *left = new QLabel(expiry_rules::daysText(days), card);
    left->setObjectName(QStringLiteral("entryDaysLabel"));
    left->setStyleSheet(QStringLiteral("color: %1; font-weight: %2; border: none;")
                            .arg(palette::css(accentColour))
                            .arg(palette::font::kBold));
    dates->addWidget(date, 0, wide ? Qt::AlignRight : Qt::AlignLeft);
    dates->addWidget(left, 0, wide ? Qt::AlignRight : Qt::AlignLeft);
    if (wide) {
        row->addLayout(main, 1);
        row->addLayout(dates);
        // Follows the returns card rather than asking for the right again, which is why
        // followRights updates that card before the list.
        if (!_returnsCard->isHidden()) {
            auto *returnButton = new QPushButton(QStringLiteral("↩ Return"), card);
            returnButton->setObjectName(QStringLiteral("entryReturnButton"));
            connect(returnButton, &QPushButton::clicked, this, [this] {
                if (_deps.push)
                    _deps.push(QStringLiteral("/items/expiry/returns"));
            });
            row->addWidget(returnButton);
        }
    } else {
        main->addLayout(dates);
        row->addLayout(main, 1);
    }
    return card;
}

} // namespace tarvello
