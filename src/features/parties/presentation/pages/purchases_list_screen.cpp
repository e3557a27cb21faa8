// The purchase bills list.
#include "features/parties/presentation/pages/purchases_list_screen.h"

#include "core/database/change_watch.h"
#include "core/presentation/immersive_screen_header.h"
#include "core/presentation/settings/settings_bloc.h"
#include "core/presentation/widgets/scroll_position.h"
#include "core/theme/palette.h"
#include "core/utils/date_text.h"
#include "core/utils/indian_money_format.h"
#include "features/inventory/presentation/bloc/run_then.h"
#include "features/parties/presentation/bloc/parties_repository.h"
#include "features/parties/presentation/dialogs/ledger_dialogs.h"
#include "features/parties/presentation/widgets/parties_style.h"

#include <QtCore/QDebug>
#include <QtCore/QPointer>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QVBoxLayout>

#include <nlohmann/json.hpp>

namespace tarvello {
namespace {

// Shows the purchase bills as cards under three money figures, with a search field and a status
// filter. loadPurchases reads the rows through runThen into this struct; its second callback
// stores them in _bills, builds one search key per bill in _keys and calls render. render gets
// _shown, the positions of the matching bills, from those keys and rebuilds the cards. Search,
// filter and settings changes call render alone, without a new read. _bills and _keys must keep
// the same length and order, because a position found through the keys is used as an index into
// the bills.
struct PurchasesRead
{
    // Stays false until getPurchases has returned, so an empty list that was read properly differs
    // from a read that threw.
    bool ok = false;
    std::vector<JsonMap> rows;
    QString error;
};

// Without wrapping, the label asks for the full width of its text, so a long supplier name pushes
// the card wider instead of adding a line.
QLabel *listText(const QString &text, QWidget *parent, const QString &name = {})
{
    QLabel *label = parties_style::plainText(text, parent, name);
    label->setWordWrap(false); // one line per figure
    return label;
}

} // namespace

// Builds the fixed parts once; later only the contents of _listLayout and the texts of the three
// figures change. render uses both, so nothing may trigger it before they exist.
PurchasesListScreen::PurchasesListScreen(Deps deps, QWidget *parent)
    : QWidget(parent)
    , _deps(std::move(deps))
{
    setObjectName(QStringLiteral("purchasesListScreen"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto *refresh = new QPushButton(QStringLiteral("⟳"));
    refresh->setObjectName(QStringLiteral("refreshButton"));
    refresh->setToolTip(QStringLiteral("Refresh"));
    refresh->setAccessibleName(QStringLiteral("Refresh"));
    connect(refresh, &QPushButton::clicked, this, &PurchasesListScreen::loadPurchases);
    ImmersiveScreenHeader::Options header;
    header.title = QStringLiteral("Purchases & Khareedi Bills");
    header.backFallbackRoute = QStringLiteral("/finance");
    header.actions = { refresh };
    header.hideOnWideLayout = false;
    header.backOnWideLayout = false; // the top bar's back serves there
    layout->addWidget(new ImmersiveScreenHeader(header, this));

    auto *top = new QWidget(this);
    auto *topLayout = new QVBoxLayout(top);
    topLayout->setContentsMargins(
        palette::spacing::kLarge, palette::spacing::kSmall, palette::spacing::kLarge, palette::spacing::kSmall);
    auto *figures = new QHBoxLayout;
    const auto metric = [&](const QString &caption, QRgb colour, const QString &name) {
        QFrame *card = parties_style::card(top, name);
        // The cast gives null unless the card comes with a QVBoxLayout, and the lines below use
        // body without a test. A change to parties_style::card has to keep that layout type.
        auto *body = qobject_cast<QVBoxLayout *>(card->layout());
        QLabel *label = listText(caption, card);
        label->setProperty("role", QStringLiteral("secondary"));
        label->setStyleSheet(QStringLiteral("font-size: %1px;").arg(palette::font::kCaption));
        body->addWidget(label);
        QLabel *value = parties_style::tinted(QString(), colour, true, card, name + QStringLiteral("ValueLabel"));
        // setStyleSheet replaces the whole sheet, so the one the label already has is put in front
        // of the larger font size.
        value->setStyleSheet(
            value->styleSheet() + QStringLiteral(" QLabel { font-size: %1px; }").arg(palette::font::kTitle));
        body->addWidget(value);
        figures->addWidget(card, 1);
        return value;
    };
    _totalValue = metric(QStringLiteral("TOTAL PURCHASES"), palette::accent::kBlue, QStringLiteral("totalPurchases"));
    _paidValue
        = metric(QStringLiteral("PAID TO SUPPLIERS"), palette::state::kSuccess, QStringLiteral("paidToSuppliers"));
    _pendingValue
        = metric(QStringLiteral("PENDING PAYABLES"), palette::accent::kOrange, QStringLiteral("pendingPayables"));
    topLayout->addLayout(figures);
    auto *searchRow = new QHBoxLayout;
    _searchField = new QLineEdit(top);
    _searchField->setObjectName(QStringLiteral("searchLineEdit"));
    _searchField->setPlaceholderText(QStringLiteral("Search by supplier name or bill number..."));
    _searchField->setClearButtonEnabled(true);
    connect(_searchField, &QLineEdit::textChanged, this, &PurchasesListScreen::setSearch);
    searchRow->addWidget(_searchField, 1);
    _filterBox = new QComboBox(top);
    _filterBox->setObjectName(QStringLiteral("filterComboBox"));
    // Filled before the signal is connected: the first entry moves the current index from -1 to 0,
    // and that would call setFilter and render while _listLayout is still null.
    _filterBox->addItems(money_flow::kFilterNames);
    connect(_filterBox, &QComboBox::currentIndexChanged, this,
        [this](int index) { setFilter(static_cast<money_flow::BillFilter>(std::max(0, index))); });
    searchRow->addWidget(_filterBox);
    topLayout->addLayout(searchRow);
    layout->addWidget(top);

    auto *scroll = new QScrollArea(this);
    _scroll = scroll;
    scroll->setObjectName(QStringLiteral("purchasesScrollArea"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    _list = new QWidget(scroll);
    _list->setObjectName(QStringLiteral("purchasesList"));
    _listLayout = new QVBoxLayout(_list);
    _listLayout->setContentsMargins(
        palette::spacing::kLarge, palette::spacing::kSmall, palette::spacing::kLarge, palette::spacing::kSection);
    _listLayout->setSpacing(palette::spacing::kSmall);
    scroll->setWidget(_list);
    layout->addWidget(scroll, 1);

    auto *footer = new QHBoxLayout;
    footer->setContentsMargins(
        palette::spacing::kLarge, palette::spacing::kSmall, palette::spacing::kLarge, palette::spacing::kLarge);
    footer->addStretch();
    QPushButton *add = parties_style::filledButton(QStringLiteral("＋ Khareedi Entry (+ New Bill)"),
        palette::accent::kBlue, this, QStringLiteral("newBillButton"));
    connect(add, &QPushButton::clicked, this, [this] {
        if (_deps.push)
            _deps.push(QStringLiteral("/finance/purchases/add"), [self = QPointer<PurchasesListScreen>(this)] {
                if (self)
                    self->loadPurchases();
            });
    });
    footer->addWidget(add);
    layout->addLayout(footer);

    if (_deps.settings)
        connect(_deps.settings, &SettingsBloc::stateChanged, this, [this] { render(); });
    setFocusProxy(_searchField);
    if (_deps.changes)
        _changes = new ChangeWatch(
            *_deps.changes,
            DataChange::of({ tables::kPurchases, tables::kPurchaseItems, tables::kPurchasePayments,
                               tables::kPurchaseReturns, tables::kContacts })
                .tables,
            [this] { loadPurchases(); }, this);
    loadPurchases();
}

// Asks the settings for the symbol on each call, so the next render picks up a changed one;
// without settings the rupee sign is used.
QString PurchasesListScreen::money(double amount) const
{
    return formatIndianMoney(amount, _deps.settings ? _deps.settings->state().currencySymbol() : QStringLiteral("₹"));
}

// Starts a read and returns; the list changes when the second callback gets the result. It may be
// called again while a read is running, because a generation number decides which result counts.
void PurchasesListScreen::loadPurchases()
{
    if (_changes)
        _changes->loadStarting();
    _loading = true;
    // After the first load the bills stay on screen until the new ones arrive.
    if (!_hasLoaded)
        render();
    // Each load takes the next number. If load 5 is still running when a change starts load 6, the
    // result of 5 finds _generation at 6 and is dropped, leaving _loading set until 6 arrives.
    const quint64 generation = ++_generation;
    auto books = _deps.books;
    // With no repository there is nothing to wait for: loading ends here, and purchasesLoaded is
    // not emitted.
    if (!books) {
        _loading = false;
        render();
        return;
    }
    runThen(
        this,
        [books] {
            PurchasesRead read;
            try {
                read.rows = books->getPurchases();
                read.ok = true;
            } catch (const std::exception &error) {
                qDebug() << "PurchasesListScreen::loadPurchases:" << error.what();
                read.error = QString::fromUtf8(error.what());
            }
            return read;
        },
        [this, generation](const PurchasesRead &read) {
            if (generation != _generation)
                return;
            if (read.ok) {
                _bills = read.rows;
                // Rebuilt together with _bills and before render, which filters on the keys and
                // then indexes the bills with the positions it gets.
                _keys.clear();
                _keys.reserve(_bills.size());
                for (const JsonMap &bill : _bills)
                    _keys.push_back(money_flow::searchKey(bill));
                _hasLoaded = true;
            } else if (_deps.showMessage) {
                // The bills already shown stay; the reader learns they may be old.
                _deps.showMessage(QStringLiteral("Could not load purchase bills: ") + read.error, true);
            }
            _loading = false;
            QScrollBar *bar = _scroll ? _scroll->verticalScrollBar() : nullptr;
            // Read before render, which removes the cards and can make the bar lose its position;
            // restoreScroll gets the old value afterwards.
            const int scrolled = bar ? bar->value() : 0;
            render();
            restoreScroll(bar, scrolled);
            // Sent after a failed read as well: it tells that the newest load has ended, not that
            // it brought bills.
            Q_EMIT purchasesLoaded();
        });
}

// Serves both typing and calls from code. A call with new text changes the field, whose
// textChanged signal enters this method again; the field then equals the text, so the inner call
// goes no deeper.
void PurchasesListScreen::setSearch(const QString &text)
{
    if (_searchField->text() != text)
        _searchField->setText(text);
    _search = text;
    render();
}

void PurchasesListScreen::setFilter(money_flow::BillFilter filter)
{
    _filter = filter;
    // Keeps the box in step when code sets the filter. The index signal comes back into this
    // method, finds the box already on that row and stops there.
    if (_filterBox->currentIndex() != static_cast<int>(filter))
        _filterBox->setCurrentIndex(static_cast<int>(filter));
    render();
}

void PurchasesListScreen::renderFigures()
{
    // Summed over all of _bills and not over _shown, so searching or filtering leaves the three
    // figures unchanged.
    const money_flow::ListFigures f = figures();
    _totalValue->setText(money(f.total));
    _paidValue->setText(money(f.paid));
    _pendingValue->setText(money(f.pending));
}

// Rebuilds the list from the current state and reads nothing from the repository, so it can be
// called after a change to the bills, search, filter or currency.
void PurchasesListScreen::render()
{
    renderFigures();
    _shown = money_flow::filterBills(_keys, _search, _filter);
    // takeAt hands the item to the caller, which must delete it, while the widget still belongs to
    // _list. deleteLater waits for the event loop, so the widget is hidden at once to keep it from
    // showing behind the new cards. The stretch at the end has no widget.
    while (QLayoutItem *item = _listLayout->takeAt(0)) {
        if (QWidget *old = item->widget()) {
            old->hide();
            old->deleteLater();
        }
        delete item;
    }
    // Tested before the empty case, since during the first load _bills is empty too and would
    // otherwise read as having no bills.
    if (_loading) {
        _listLayout->addWidget(listText(QStringLiteral("Loading…"), _list, QStringLiteral("progressLabel")));
    } else if (_shown.empty()) {
        QLabel *empty = listText(_bills.empty() ? QStringLiteral("No purchase bills recorded yet.")
                                                : QStringLiteral("No bills match your search."),
            _list, QStringLiteral("emptyLabel"));
        empty->setAlignment(Qt::AlignCenter);
        _listLayout->addWidget(empty);
        QLabel *hint = listText(QStringLiteral("Record supplier bills to auto-increment inventory stock."), _list);
        hint->setProperty("role", QStringLiteral("secondary"));
        hint->setAlignment(Qt::AlignCenter);
        _listLayout->addWidget(hint);
    } else {
        const std::size_t count = std::min(_shown.size(), kMaxCards);
        for (std::size_t i = 0; i < count; ++i)
            _listLayout->addWidget(billCard(_bills[_shown[i]], _shown[i], _list));
        // With 350 matches, count is 200 and the line reads "Showing 200 of 350 bills."; with 200
        // or fewer it is left out.
        if (_shown.size() > count) {
            QLabel *more = listText(
                QStringLiteral("Showing %1 of %2 bills. Search to narrow the list.").arg(count).arg(_shown.size()),
                _list, QStringLiteral("moreLabel"));
            more->setProperty("role", QStringLiteral("secondary"));
            _listLayout->addWidget(more);
        }
    }
    _listLayout->addStretch();
}

// Lays out up to three rows: supplier and badge, bill number and total, and a due row only for an
// unsettled bill. The index is kept by the payment button, so a card is valid only for the _bills
// it was built from.
QWidget *PurchasesListScreen::billCard(const JsonMap &bill, std::size_t index, QWidget *parent)
{
    QFrame *card = parties_style::card(parent, QStringLiteral("billCard"));
    auto *body = qobject_cast<QVBoxLayout *>(card->layout());
    const double due = money_flow::listDue(bill);
    // Allows for tiny remainders of floating-point sums: a due of 0.004 counts as settled and
    // hides the payment row, while 0.50 shows it.
    const bool settled = due <= 0.01;
    auto *first = new QHBoxLayout;
    auto *who = new QVBoxLayout;
    const QString supplier = readString(bill, "supplier_name");
    QLabel *name = listText(
        supplier.isEmpty() ? QStringLiteral("Supplier") : supplier, card, QStringLiteral("supplierNameLabel"));
    name->setStyleSheet(QStringLiteral("font-weight: %1;").arg(palette::font::kBold));
    who->addWidget(name);
    const QString gstin = readString(bill, "supplier_gstin");
    if (!gstin.isEmpty()) {
        QLabel *g = listText(QStringLiteral("GSTIN: ") + gstin, card);
        g->setProperty("role", QStringLiteral("secondary"));
        who->addWidget(g);
    }
    first->addLayout(who, 1);
    const QString badge = money_flow::badgeOf(bill);
    // The colour depends on the exact text "PAID"; every other badge is orange, so rewording it in
    // badgeOf needs the same change here.
    first->addWidget(
        parties_style::pill(badge, badge == QLatin1String("PAID") ? palette::state::kSuccess : palette::accent::kOrange,
            card, QStringLiteral("badgeLabel")));
    body->addLayout(first);

    auto *second = new QHBoxLayout;
    const QString reference = readString(bill, "reference_number");
    // A bill without a reference number shows the first eight characters of its id:
    // "3f9a1c20-77b1" gives "Bill #3f9a1c20".
    QString line = QStringLiteral("Bill #") + (reference.isEmpty() ? readString(bill, "id").left(8) : reference)
        + QStringLiteral(" • ");
    if (const std::optional<QDateTime> date = parseIsoDateTime(readString(bill, "date")))
        line += englishDateText(date->date(), u"dd MMM yyyy");
    QLabel *number = listText(line, card, QStringLiteral("billLineLabel"));
    number->setProperty("role", QStringLiteral("secondary"));
    second->addWidget(number, 1);
    second->addWidget(listText(money(readDouble(bill, "total_amount")), card, QStringLiteral("billTotalLabel")));
    body->addLayout(second);

    if (!settled) {
        auto *third = new QHBoxLayout;
        third->addWidget(parties_style::tinted(
            QStringLiteral("Due: ") + money(due), palette::accent::kOrange, true, card, QStringLiteral("dueLabel")));
        third->addStretch();
        auto *pay = new QPushButton(QStringLiteral("Record Payment"), card);
        pay->setObjectName(QStringLiteral("recordPaymentButton"));
        pay->setProperty("role", QStringLiteral("secondary"));
        connect(pay, &QPushButton::clicked, this, [this, index] { recordPayment(index); });
        third->addWidget(pay);
        body->addLayout(third);
    }
    return card;
}

void PurchasesListScreen::recordPayment(std::size_t index)
{
    // Public callers can pass any number, and one past the end is ignored.
    if (index >= _bills.size())
        return;
    auto *dialog = new BillPaymentDialog(this, _deps.books, _bills[index],
        _deps.settings ? _deps.settings->state().currencySymbol() : QStringLiteral("₹"));
    // open returns at once, so the dialog lives on the heap and frees itself when closed.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &QDialog::accepted, this, [this, dialog] {
        // Taken from the dialog while it still exists; the reload then brings in the new payment.
        const QString message = dialog->successMessage();
        loadPurchases();
        if (_deps.showMessage)
            _deps.showMessage(message, false);
    });
    dialog->open();
    Q_EMIT dialogOpened(dialog);
}

} // namespace tarvello
