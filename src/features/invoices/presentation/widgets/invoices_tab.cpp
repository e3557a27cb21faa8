// The Invoices tab.
#include "features/invoices/presentation/widgets/invoices_tab.h"

#include "core/database/change_watch.h"
#include "core/net/async_task.h"
#include "core/platform/clock.h"
#include "core/platform/native_services.h"
#include "core/platform/platform_services.h"
#include "core/presentation/settings/settings_bloc.h"
#include "core/presentation/widgets/theme_follow.h"
#include "core/presentation/widgets/validated_form.h"
#include "core/theme/palette.h"
#include "core/utils/counted_text.h"
#include "core/utils/then_later.h"
#include "features/billing/presentation/bloc/invoice_bloc.h"
#include "features/invoices/presentation/widgets/customer_summary_card.h"
#include "features/invoices/presentation/widgets/desk_style.h"
#include "features/invoices/presentation/widgets/invoice_card_list.h"
#include "features/parties/presentation/bloc/contact_bloc.h"

#include <QtConcurrent/QtConcurrentRun>
#include <QtWidgets/QApplication>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QStackedWidget>
#include <QtWidgets/QVBoxLayout>

namespace tarvello {

namespace {

// The tab is at most this wide for the key figures to stand in two rows.
constexpr int kTwoRowWidth = 800;
// Room left below the last card for the floating new-sale button.
constexpr int kButtonClearance = 72;

// One key figure card. The constructor upper-cases the title and uses `name` as the card's object
// name, so a changed name also changes what looks the card up by it.
struct FigureKind
{
    const char *title;
    const char *glyph;
    QRgb colour;
    const char *name;
};

// The order matters: the constructor fills _figureCards and _figureValues in this order, and
// setFigures writes the total, collected, due and count to values 0 to 3. A row moved here alone
// would put an amount under the wrong title.
const FigureKind kFigures[] = {
    { "Total Invoiced", "🧾", palette::dialog_accent::kBlue, "totalInvoicedCard" },
    { "Collected", "✅", palette::dialog_accent::kGreen, "collectedCard" },
    { "Due / Udhar", "⏳", palette::state::kDeepRed, "dueCard" },
    { "Count", "#", palette::dialog_accent::kViolet, "countCard" },
};

// The filter chips' row: one line that scrolls sideways, with room below the chips for
// its scroll bar, so that the bar never lies over them. The room follows the chips' height
// and the bar's, which both change with the theme.
class ChipRow final : public QScrollArea
{
public:
    using QScrollArea::QScrollArea;

    // Sets the fixed height to the chips' height plus the scroll bar's plus a small gap. With
    // chips of 32 pixels and a bar of 12, that is 44 and kTight. It counts the bar even while none
    // is showing, so the row does not jump when one appears.
    void fit()
    {
        // A style or font change can arrive before setWidget has given the row its chips.
        if (!widget())
            return;
        const int height
            = widget()->sizeHint().height() + horizontalScrollBar()->sizeHint().height() + palette::spacing::kTight;
        // A fixed height is a minimum and a maximum that are equal. Setting it only when it
        // differs spares the surrounding layout another pass for each event that changes nothing.
        if (minimumHeight() != height || maximumHeight() != height)
            setFixedHeight(height);
    }

protected:
    // The scroll area filters the events of the widget it holds, so a layout request from the
    // chips passes through here, for instance after dressChips has changed their texts. The base
    // class handles the event first and its answer is returned unchanged.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        const bool handled = QScrollArea::eventFilter(watched, event);
        if (watched == widget() && event->type() == QEvent::LayoutRequest)
            fit();
        return handled;
    }
    // Covers what a layout request of the chips may not: a new style or font can change the scroll
    // bar's own height.
    void changeEvent(QEvent *event) override
    {
        QScrollArea::changeEvent(event);
        if (event->type() == QEvent::StyleChange || event->type() == QEvent::FontChange)
            fit();
    }
};

} // namespace

// Builds the pages once and then takes one of two sources for the bills: the tab's own reads when
// readList is given, or else the shared InvoiceBloc. The widgets come first because the
// connections and first reads at the end already use them.
InvoicesTab::InvoicesTab(Deps deps, QWidget *parent)
    : QWidget(parent)
    , _deps(std::move(deps))
{
    setObjectName(QStringLiteral("invoicesTab"));
    _dark = desk_style::isDark(this);
    // The default edit action is put in before the loop below, so that it too is wrapped to read
    // the whole bill first.
    if (!_deps.actions.edit) {
        _deps.actions.edit = [this](QWidget *, const Invoice &invoice, const std::optional<Contact> &) {
            if (_deps.push)
                _deps.push(QStringLiteral("/finance/add"), QVariant::fromValue(invoice));
        };
    }
    // A list that holds its lines in brief shows, prints and edits no bill from them: each
    // of these reads its bill whole first (the actions sheet leads to all three).
    for (InvoiceCardActions::Handler *handler :
        { &_deps.actions.view, &_deps.actions.printA4, &_deps.actions.edit, &_deps.actions.more })
        *handler = withWholeLines(std::move(*handler));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    // Four pages share the space: blank, loading, error and content. They are switched by pointer,
    // and the blank one shows first because it is added first.
    _pages = new QStackedWidget(this);
    _pages->setObjectName(QStringLiteral("invoicesTabPages"));
    outer->addWidget(_pages);

    _blank = new QWidget(_pages);
    _blank->setObjectName(QStringLiteral("invoicesBlankView"));
    _pages->addWidget(_blank);

    _loading = new QWidget(_pages);
    _loading->setObjectName(QStringLiteral("invoicesLoadingView"));
    auto *loadingLayout = new QVBoxLayout(_loading);
    auto *progress = new QProgressBar(_loading);
    progress->setObjectName(QStringLiteral("invoicesProgress"));
    // An empty range makes the bar a busy indicator, since the length of the read is not known.
    progress->setRange(0, 0);
    progress->setTextVisible(false);
    progress->setMaximumWidth(160);
    loadingLayout->addWidget(progress, 0, Qt::AlignCenter);
    _pages->addWidget(_loading);

    _error = new QLabel(_pages);
    _error->setObjectName(QStringLiteral("invoicesErrorLabel"));
    // The message can hold text from a caught exception, so it is shown letter for letter and
    // never read as markup.
    _error->setTextFormat(Qt::PlainText);
    _error->setAlignment(Qt::AlignCenter);
    _error->setWordWrap(true);
    _pages->addWidget(_error);

    _content = new QWidget(_pages);
    _content->setObjectName(QStringLiteral("invoicesContent"));
    auto *layout = new QVBoxLayout(_content);
    layout->setContentsMargins(palette::spacing::kLarge, palette::spacing::kMedium, palette::spacing::kLarge, 0);
    layout->setSpacing(palette::spacing::kMedium);

    _figureGrid = new QGridLayout;
    _figureGrid->setSpacing(palette::spacing::kMedium);
    for (const FigureKind &figure : kFigures) {
        auto *card = new QFrame(_content);
        card->setObjectName(QString::fromLatin1(figure.name));
        card->setProperty("role", QStringLiteral("card"));
        auto *cardLayout = new QHBoxLayout(card);
        cardLayout->setContentsMargins(
            palette::spacing::kMedium, palette::spacing::kMedium, palette::spacing::kMedium, palette::spacing::kMedium);
        auto *glyph
            = desk_style::badge(QString::fromUtf8(figure.glyph), figure.colour, card, QStringLiteral("figureGlyph"));
        cardLayout->addWidget(glyph);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        auto *title
            = desk_style::secondary(QString::fromUtf8(figure.title).toUpper(), card, QStringLiteral("figureTitle"));
        title->setStyleSheet(QStringLiteral("QLabel { font-weight: %1; }").arg(palette::font::kBold));
        // Ignored horizontally, here and on the value below: a long text is cut off in its card
        // and does not force the columns, and with them the whole tab, to be wider.
        title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        texts->addWidget(title);
        auto *value = new QLabel(card);
        value->setObjectName(QStringLiteral("figureValue"));
        value->setStyleSheet(QStringLiteral("QLabel { font-weight: %1; font-size: %2px; }")
                                 .arg(palette::font::kHeavy)
                                 .arg(palette::font::kTitle));
        value->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        texts->addWidget(value);
        cardLayout->addLayout(texts, 1);
        // Both lists grow together, so the card and the value label of one figure share an index.
        _figureCards << card;
        _figureValues << value;
    }
    layout->addLayout(_figureGrid);

    _search = new QLineEdit(_content);
    _search->setObjectName(QStringLiteral("invoiceSearchLineEdit"));
    styleInput(
        _search, QStringLiteral("Search by Invoice #, Customer name, Phone, or Item name..."), QStringLiteral("🔍"));
    _search->setClearButtonEnabled(true);
    // Runs on each change of the text, also one made by the clear button. The query is kept
    // trimmed and in lower case, so "  INV-7 " becomes "inv-7"; the same form goes into pagesKey.
    connect(_search, &QLineEdit::textChanged, this, [this](const QString &text) {
        _choices.searchQuery = text.trimmed().toLower();
        refresh();
    });
    layout->addWidget(_search);

    _summarySlot = new QVBoxLayout;
    _summarySlot->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(_summarySlot);

    auto *chipScroll = new ChipRow(_content);
    chipScroll->setObjectName(QStringLiteral("filterChipRow"));
    chipScroll->setProperty("role", QStringLiteral("chipRow"));
    // The content widget grows to the width of the row, so the stretch at its end can keep the
    // chips to the left when they do not fill the line.
    chipScroll->setWidgetResizable(true);
    chipScroll->setFrameShape(QFrame::NoFrame);
    chipScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    chipScroll->setFocusPolicy(Qt::NoFocus);
    auto *chipContent = new QWidget(chipScroll);
    auto *chipRow = new QHBoxLayout(chipContent);
    chipRow->setContentsMargins(0, 0, 0, 0);
    chipRow->setSpacing(palette::spacing::kSmall);
    for (const invoice_desk::FilterChip &chip : invoice_desk::filterChips()) {
        auto *button = new QPushButton(chipContent);
        button->setObjectName(QStringLiteral("filterChip_") + chip.value);
        button->setProperty("role", QStringLiteral("filterChip"));
        button->setCheckable(true);
        button->setAutoDefault(false);
        button->setProperty("chipLabel", chip.label);
        // The click handler keeps its own copy of the value and does not depend on the list the
        // chips are read from.
        const QString value = chip.value;
        connect(button, &QPushButton::clicked, this, [this, value] {
            // A click on the chip already chosen unchecks it, as the button is checkable.
            // dressChips sets the marks again from _choices.filter, so exactly the chosen chip
            // stays checked.
            _choices.filter = value;
            dressChips();
            refresh();
        });
        chipRow->addWidget(button);
        _chips << button;
    }
    chipRow->addStretch(1);
    chipScroll->setWidget(chipContent);
    desk_style::clearBackground(chipScroll);
    // Has an effect only after setWidget, because the height is measured from the chips' widget.
    chipScroll->fit();
    layout->addWidget(chipScroll);
    // Gives the chips their first texts; until now the buttons hold their label only as a
    // property.
    dressChips();

    _listPages = new QStackedWidget(_content);
    _listPages->setObjectName(QStringLiteral("invoiceListPages"));
    // The list gets the address of the tab's own actions, so its cards run the handlers as they
    // were wrapped above.
    _list = new InvoiceCardList(&_deps.actions, _listPages);
    _listPages->addWidget(_list);
    auto *empty = new QWidget(_listPages);
    empty->setObjectName(QStringLiteral("invoicesEmptyView"));
    auto *emptyLayout = new QVBoxLayout(empty);
    emptyLayout->setAlignment(Qt::AlignCenter);
    auto *receipt = new QLabel(QStringLiteral("🧾"), empty);
    receipt->setAlignment(Qt::AlignCenter);
    receipt->setStyleSheet(QStringLiteral("QLabel { font-size: 40px; }"));
    emptyLayout->addWidget(receipt);
    _emptyText = desk_style::secondary(QString(), empty, QStringLiteral("invoicesEmptyLabel"));
    _emptyText->setAlignment(Qt::AlignCenter);
    emptyLayout->addWidget(_emptyText);
    _listPages->addWidget(empty);
    layout->addWidget(_listPages, 1);
    layout->addSpacing(kButtonClearance);
    _pages->addWidget(_content);

    setTabOrder(_search, _list);
    // The first call always fills the grid, whatever the width, because the grid is still empty.
    placeFigures();
    if (_deps.readList) {
        // The desk reads its own list: the shared holder's whole list is not needed.
        if (_deps.contacts)
            connect(_deps.contacts, &ContactBloc::stateChanged, this, [this] {
                // An index joins bills with contacts, so the whole list, once read, is indexed
                // again. The bills themselves are not read a second time.
                if (_deskList)
                    rebuildIndex();
                if (paged() && !_choices.searchQuery.isEmpty()) {
                    // A search matches parties' names and phones: it is read again.
                    const int shown = _pageList ? int(_pageList->invoices.size()) : 0;
                    // Reads in one go as many bills as are now loaded, and at least one page.
                    // After three full pages of scrolling, that is three pages' worth, so the old
                    // scroll position still exists in the new list.
                    readPages(0, std::max(kPageSize, shown), true);
                } else if (_pageList && paged()) {
                    // The cards name their parties: the pages shown are dressed again.
                    const auto [scroll, currentId] = place();
                    // The place is taken before showPaged resets the cards and is put back after
                    // it. Only the index is made anew; the page list stays as it was read.
                    const ContactsLoaded *parties = _deps.contacts->loaded();
                    _pageIndex = std::make_shared<const invoice_desk::InvoiceDeskIndex>(
                        _pageList, parties ? parties->contacts : QList<Contact>());
                    showPaged();
                    _list->restorePlace(scroll, currentId);
                }
            });
        // A change to bills, their lines, payments or contacts leads to booksChanged, which
        // decides what to read again.
        if (_deps.changes)
            _changeWatch = new ChangeWatch(
                *_deps.changes,
                DataChange::of(
                    { tables::kInvoices, tables::kInvoiceItems, tables::kInvoicePayments, tables::kContacts })
                    .tables,
                [this] { booksChanged(); }, this);
        if (_deps.readPage) {
            // Both signals are needed. A scroll changes the value, but a list too short to scroll
            // only ever changes its range, and without the second signal it would stop at a first
            // page that does not fill the view.
            connect(_list->verticalScrollBar(), &QScrollBar::valueChanged, this, &InvoicesTab::readOnNearTheEnd);
            connect(_list->verticalScrollBar(), &QScrollBar::rangeChanged, this, &InvoicesTab::readOnNearTheEnd);
        }
        _pages->setCurrentWidget(_loading);
        if (paged())
            readPages(0, kPageSize, false);
        else
            readList();
        // From here on the tab lives by its own reads: showState and the shared holder's signals
        // are not connected in this mode.
        return;
    }
    if (_deps.invoices)
        connect(_deps.invoices, &InvoiceBloc::stateChanged, this, [this] { showState(); });
    // Contacts alone give nothing to show, so a change in them counts only once the bills are
    // loaded; showState then builds a new index over both.
    if (_deps.contacts)
        connect(_deps.contacts, &ContactBloc::stateChanged, this, [this] {
            if (_deps.invoices && _deps.invoices->loaded())
                showState();
        });
    // The desk is the first screen that needs every sale: the shared holder reads them now.
    if (_deps.invoices)
        _deps.invoices->ensureLoaded();
    // The holder may have been loaded before the tab was made, in which case no signal would tell
    // of it.
    showState();
}

// Answers a change in the books. The view on show is read again at once and keeps its place; the
// other one, pages or whole list, is dropped, and refresh reads it when it is next needed.
void InvoicesTab::booksChanged()
{
    if (!_deps.readPage) {
        readList();
        return;
    }
    // What is not on show is read again only when it is next shown.
    if (paged()) {
        // The new numbers make takeList and takeIndex refuse results still on their way. Those
        // return before they clear their flags, so the flags are cleared here; otherwise refresh
        // would wait for a read that never counts.
        ++_readGeneration;
        ++_generation;
        _listReading = false;
        _indexPending = false;
        // With no index left, refresh knows that the whole list must be read before it can be
        // shown.
        _deskList.reset();
        _index.reset();
        const int shown = _pageList ? int(_pageList->invoices.size()) : 0;
        readPages(0, std::max(kPageSize, shown), true);
    } else {
        _pageList.reset();
        _pageIndex.reset();
        // An empty key matches no question, because pagesKey always contains its two separators.
        // The next refresh in paged view therefore reads again.
        _pagesOf.clear();
        ++_pageGeneration;
        _pageReading = false;
        readList();
    }
}

// What a worker hands back for one page. The page stays null when the read failed or was given up;
// a read given up leaves the failure text empty too.
struct InvoicesTab::PageRead
{
    std::shared_ptr<const invoice_desk::DeskPage> page;
    // A search that matches customer groups: their bills, indexed.
    std::shared_ptr<const invoice_desk::InvoiceDeskIndex> parties;
    // False for a search: its key figures come later from readFigures, or are derived from the
    // customer groups' bills.
    bool withFigures = true;
    int asked = 0; // the bills asked for: a shorter page is the last
    QString failure;
};

// Reads `count` bills from `offset` on a worker and gives them to takePage. Offset 0 starts a new
// generation; a later page keeps the current one, so it is added only to the list it was asked
// for.
void InvoicesTab::readPages(int offset, int count, bool keepPlace)
{
    if (offset == 0) {
        // A first page replaces all shown: no reload is due for a change before it.
        if (_changeWatch)
            _changeWatch->loadStarting();
        ++_pageGeneration; // a page of an older read is dropped
        // The worker cannot look at the tab's own counter. It compares its number with this shared
        // one through `abandoned`, which lets an outdated search stop early.
        _latestPages->store(_pageGeneration);
        // Figures still being counted belong to the generation just ended and will be refused, so
        // nobody else would clear this flag.
        _figuresReading = false;
    }
    const quint64 generation = _pageGeneration;
    _pageReading = true;
    // The question is put together here, before the worker starts, because it reads the current
    // choices and the contact holder's state.
    invoice_desk::DeskSearchQuery search = searchShown(generation);
    search.offset = offset;
    search.count = count;
    // The worker gets copies and shared pointers, never the tab itself, so it can finish after the
    // tab is gone.
    auto work = QtConcurrent::run([readPage = _deps.readPage, readSearch = _deps.readSearch, reads = _pageReads,
                                      search = std::move(search)]() -> PageRead {
        PageRead read;
        read.asked = search.count;
        // Returning an empty result is enough: a read counts as abandoned only after the tab's
        // number has moved on, and then the result is dropped on arrival.
        if (search.abandoned())
            return read;
        try {
            if (search.query.isEmpty()) {
                read.page = std::make_shared<const invoice_desk::DeskPage>(
                    readPage(search.filter, search.newestFirst, search.offset, search.count));
            } else {
                invoice_desk::DeskSearch found = readSearch(search);
                // A search brings no figures with its page, so the bills can show before the
                // slower count is done.
                read.withFigures = false;
                if (found.parties)
                    read.parties = std::make_shared<const invoice_desk::InvoiceDeskIndex>(
                        std::move(found.parties), search.contacts);
                read.page = std::make_shared<const invoice_desk::DeskPage>(std::move(found.page));
            }
        } catch (...) {
            // The exception is turned into text inside the handler, where std::current_exception
            // still refers to it.
            read.failure
                = QStringLiteral("Failed to load invoices: ") + InvoiceBloc::errorText(std::current_exception());
        }
        reads->fetch_add(1);
        return read;
    });
    // The key is taken when the read starts, so _pagesOf names the question these bills answer
    // even if the choices have changed by the time they arrive.
    thenLater(
        work, [self = QPointer<InvoicesTab>(this), generation, offset, keepPlace, of = pagesKey()](PageRead read) {
            if (!self || generation != self->_pageGeneration)
                return 0; // a newer read is on its way
            self->_pagesOf = of;
            self->takePage(generation, offset, keepPlace, read);
            return 0;
        });
}

// Takes a page in: a first page replaces the list, a later one is added to its end. Pages arriving
// after the view has left paged mode are kept but not shown.
void InvoicesTab::takePage(quint64 generation, int offset, bool keepPlace, const PageRead &read)
{
    if (generation != _pageGeneration)
        return;
    // Cleared only past the generation check, so an outdated page cannot end the wait for the
    // current one.
    _pageReading = false;
    if (!read.page) {
        showFailure(read.failure);
        return;
    }
    const invoice_desk::DeskPage *page = read.page.get();
    const ContactsLoaded *parties = _deps.contacts ? _deps.contacts->loaded() : nullptr;
    const QList<Contact> contacts = parties ? parties->contacts : QList<Contact>();
    // Figures are stored with the key they belong to; setFigures compares that key before it shows
    // them.
    if (read.withFigures) {
        _pageFigures = page->figures;
        _figuresOf = _pagesOf;
    }
    if (offset == 0 || !_pageList) {
        // Read before the list is replaced, while the cards still show the old rows.
        const auto [scroll, currentId] = place();
        _partyIndex = read.parties;
        _pageList = std::make_shared<const invoice_desk::DeskList>(page->bills);
        _pageIndex = std::make_shared<const invoice_desk::InvoiceDeskIndex>(_pageList, contacts);
        // Customer groups come with all their bills at once. Otherwise a short page is the last:
        // 37 bills for 50 asked ends the reading, while exactly 50 leaves the end open.
        _pagesEnded = read.parties || _pageList->invoices.size() < std::size_t(read.asked);
        if (!paged())
            return;
        // A search's figures are read after its first page, which shows at once.
        if (!read.withFigures && !read.parties)
            readFigures();
        // readFigures has run before this and marked the count as unknown. Resetting the cards can
        // move the scroll range and wake readOnNearTheEnd, which must not measure the new bills
        // against the previous question's count.
        showPaged();
        if (keepPlace)
            _list->restorePlace(scroll, currentId);
        return;
    }
    _pagesEnded = page->bills.invoices.size() < std::size_t(read.asked);
    // The current list is shared and const, and the index on show was built over it. The longer
    // list is therefore a copy, and the old one lives until its last user lets go.
    auto list = std::make_shared<invoice_desk::DeskList>(*_pageList);
    list->appendAll(page->bills);
    _pageList = std::move(list);
    _pageIndex = std::make_shared<const invoice_desk::InvoiceDeskIndex>(_pageList, contacts);
    if (!paged())
        return;
    // Pages arrive already filtered and sorted, so each row shows the bill of the same number.
    _view.visible.resize(std::size_t(_pageIndex->size()));
    for (int i = 0; i < _pageIndex->size(); ++i)
        _view.visible[std::size_t(i)] = i;
    _view.figures = _pageFigures;
    setFigures();
    // The rows already there keep their numbers, so the cards are extended and not reset: after 50
    // bills and 50 more, rows 0 to 49 are unchanged and 50 to 99 are new.
    _list->cards()->extend(_pageIndex, _view.visible);
}

// Puts the current choices and contacts into one question, used alike for a page and for the
// figures, so both answer the same search. Missing contacts give an empty list.
invoice_desk::DeskSearchQuery InvoicesTab::searchShown(quint64 generation) const
{
    const ContactsLoaded *known = _deps.contacts ? _deps.contacts->loaded() : nullptr;
    invoice_desk::DeskSearchQuery search;
    search.query = _choices.searchQuery;
    search.filter = _choices.filter;
    search.newestFirst = _choices.sortNewestFirst;
    search.contacts = known ? known->contacts : QList<Contact>();
    // A key typed meanwhile gives the read up.
    search.abandoned = [latest = _latestPages, generation] { return latest->load() != generation; };
    return search;
}

// Counts the key figures of the search on show. It starts no new generation: the figures belong to
// the first page's, and a new question drops both together.
void InvoicesTab::readFigures()
{
    const quint64 generation = _pageGeneration;
    _figuresReading = true;
    invoice_desk::DeskSearchQuery search = searchShown(generation);
    search.figures = true;
    struct Counted
    {
        // Empty when the count failed or was given up, which keeps a missing result apart from
        // figures that are really zero.
        std::optional<invoice_desk::KeyFigures> figures;
        QString failure;
    };
    auto work = QtConcurrent::run([readSearch = _deps.readSearch, search = std::move(search)]() -> Counted {
        Counted counted;
        if (search.abandoned())
            return counted;
        try {
            counted.figures = readSearch(search).page.figures;
        } catch (...) {
            counted.failure
                = QStringLiteral("Failed to load invoices: ") + InvoiceBloc::errorText(std::current_exception());
        }
        return counted;
    });
    thenLater(work, [self = QPointer<InvoicesTab>(this), generation, of = pagesKey()](Counted counted) {
        if (!self || generation != self->_pageGeneration || !self->_figuresReading)
            return 0; // a newer read is on its way
        self->_figuresReading = false;
        if (!counted.figures) {
            self->showFailure(counted.failure);
            return 0;
        }
        self->_pageFigures = *counted.figures;
        // Stored even when the view has changed meanwhile; only the labels below depend on what is
        // on show now.
        self->_figuresOf = of;
        if (self->paged() && !self->_partyIndex) {
            self->_view.figures = self->_pageFigures;
            self->setFigures();
        }
        return 0;
    });
}

// Shows what has been read without reading more. Customer groups are derived over their own index;
// plain pages are shown row for row.
void InvoicesTab::showPaged()
{
    if (_partyIndex) {
        // The search matches customer groups: shown as derived over their bills.
        _view = invoice_desk::derive(*_partyIndex, _choices);
        // The choice that derive settled on is stored back, so the next derivation starts from the
        // customer really shown.
        _choices.selectedCustomerKey = _view.selectedCustomerKey;
    } else {
        // A fresh view has no selected customer, so rebuildSummary takes an earlier summary card
        // away.
        _view = invoice_desk::DeskView {};
        _view.figures = _pageFigures;
        _view.visible.resize(std::size_t(_pageIndex->size()));
        for (int i = 0; i < _pageIndex->size(); ++i)
            _view.visible[std::size_t(i)] = i;
        _choices.selectedCustomerKey = std::nullopt;
    }
    _pages->setCurrentWidget(_content);
    setFigures();
    rebuildSummary();
    // The numbers in _view.visible are positions in one particular index, so the cards must be
    // given the index they were made from.
    _list->cards()->reset(_partyIndex ? _partyIndex : _pageIndex, _view.visible);
    if (_view.visible.empty()) {
        _emptyText->setText(_choices.filter == QLatin1String("all")
                ? QStringLiteral("No invoices recorded yet")
                : QStringLiteral("No invoices match selected filter"));
        // Page 1 is the empty view, added to the stack after the list.
        _listPages->setCurrentIndex(1);
    } else {
        _listPages->setCurrentWidget(_list);
    }
}

// Asks for the next page when the view is close to the end. Nothing is read while a page is on its
// way, after the last page, for customer groups, or once as many bills are loaded as the figures
// count.
void InvoicesTab::readOnNearTheEnd()
{
    if (!paged() || !_pageList || _pageReading || _partyIndex || _pagesEnded
        || (!_figuresReading && int(_pageList->invoices.size()) >= _pageFigures.count))
        return;
    // Close means within one view's height. With a maximum of 1000 and a page step of 300, reading
    // starts at 700. A list too short to scroll has maximum 0 and always qualifies.
    QScrollBar *bar = _list->verticalScrollBar();
    if (bar->value() >= bar->maximum() - bar->pageStep())
        readPages(int(_pageList->invoices.size()), kPageSize, true);
}

// Names one question by filter, order and query, as in "all|n|inv-7". The query stands last, so a
// separator typed into it cannot shift the other parts. The selected customer is not part of it.
QString InvoicesTab::pagesKey() const
{
    return QString(_choices.filter + QLatin1Char('|') + (_choices.sortNewestFirst ? u'n' : u'o') + QLatin1Char('|')
        + _choices.searchQuery);
}

// Remembers the scroll value and the bill under the keyboard cursor. The bill is kept by id
// because its row can change with new data; the id is empty when no valid row is current.
std::pair<int, QString> InvoicesTab::place() const
{
    const int scroll = _list->verticalScrollBar()->value();
    const QModelIndex current = _list->currentIndex();
    const invoice_desk::InvoiceDeskIndex *shown = _list->cards()->desk();
    const QString currentId = shown && current.isValid() && current.row() < _list->cards()->rowCount()
        ? shown->row(_list->cards()->invoiceAt(current.row())).id
        : QString();
    return { scroll, currentId };
}

// Reads the whole list on a worker. Each call takes a new number, so of several reads only the one
// started last is used.
void InvoicesTab::readList()
{
    if (_changeWatch)
        _changeWatch->loadStarting();
    _listReading = true;
    const quint64 generation = ++_readGeneration;
    struct Outcome
    {
        // A null list tells takeList that the read failed and that the text beside it is to be
        // shown.
        std::shared_ptr<const invoice_desk::DeskList> list;
        QString failure;
    };
    QtConcurrent::run([read = _deps.readList, reads = _listReads]() -> Outcome {
        Outcome outcome;
        try {
            outcome.list = std::make_shared<const invoice_desk::DeskList>(read());
        } catch (...) {
            outcome.failure
                = QStringLiteral("Failed to load invoices: ") + InvoiceBloc::errorText(std::current_exception());
        }
        reads->fetch_add(1);
        return outcome;
    }).then(lifetimeSafeContext(), [self = QPointer<InvoicesTab>(this), generation](Outcome outcome) {
        if (self)
            self->takeList(generation, std::move(outcome.list), outcome.failure);
    });
}

// A list that has arrived is not shown yet: rebuildIndex makes its index on a worker, and
// takeIndex puts that on show.
void InvoicesTab::takeList(
    quint64 generation, std::shared_ptr<const invoice_desk::DeskList> list, const QString &failure)
{
    if (generation != _readGeneration)
        return; // a newer read is on its way
    _listReading = false;
    if (!list) {
        showFailure(failure);
        return;
    }
    _deskList = std::move(list);
    rebuildIndex();
}

void InvoicesTab::showFailure(const QString &message)
{
    // Over invoices already shown the error is told and the list stays; with nothing shown
    // yet it takes the page.
    if ((_index || _pageIndex) && _pages->currentWidget() == _content) {
        // A hidden tab stays silent, so its error does not appear over another screen.
        if (_deps.showError && isVisible())
            _deps.showError(message, 5000);
        return;
    }
    _error->setText(message);
    _pages->setCurrentWidget(_error);
}

InvoicesTab::~InvoicesTab() = default;

// Wraps an action so that it gets the bill with all its lines. An empty handler is returned as it
// is, so code that tests for a missing action still finds none.
InvoiceCardActions::Handler InvoicesTab::withWholeLines(InvoiceCardActions::Handler act)
{
    if (!act)
        return act;
    return [this, act](QWidget *context, const Invoice &invoice, const std::optional<Contact> &contact) {
        // The desk's own list holds every bill in brief.
        if (!_deps.invoices || (!_deps.readList && !_deps.invoices->linesInBrief())) {
            act(context, invoice, contact);
            return;
        }
        // The answer can come after the tab or the widget the action started from is gone, so both
        // are held by pointers that turn null by themselves.
        QPointer<InvoicesTab> self(this);
        QPointer<QWidget> over(context);
        _deps.invoices->fetchInvoice(invoice.id, [self, over, act, contact](const std::optional<Invoice> &whole) {
            // With its starting widget gone, the action goes on only if the tab is still visible
            // and can stand in for it.
            if (!self || (!over && !self->isVisible()))
                return;
            if (!whole) {
                // Deleted meanwhile, or unreadable: nothing is done with a bill in brief.
                if (self->_deps.showError && self->isVisible())
                    self->_deps.showError(QStringLiteral("Could not read this invoice."), 4000);
                return;
            }
            // The action gets the bill as just read, but the contact as it was at the click.
            act(over ? over.data() : self.data(), *whole, contact);
        });
    };
}

// Chooses the page for the shared holder's state. Only the loaded state leads to a new index;
// leaving it for an error or the initial state cancels a build under way, while loading lets it
// finish.
void InvoicesTab::showState()
{
    const InvoiceState state = _deps.invoices ? _deps.invoices->state() : InvoiceState { InvoiceInitial {} };
    if (std::holds_alternative<InvoiceLoading>(state)) {
        // Every write reloads the holder: what is shown stays, and answers the keyboard,
        // until the next state's index arrives. Only the first load is waited for.
        _pages->setCurrentWidget(_index ? _content : _loading);
        return;
    }
    if (!std::holds_alternative<InvoicesLoaded>(state)) {
        // A build still running belongs to a state that is gone.
        ++_generation;
        _indexPending = false;
    }
    if (const auto *failed = std::get_if<InvoiceError>(&state)) {
        // The holder publishes the list again after its error.
        showFailure(failed->message);
        return;
    }
    if (!std::holds_alternative<InvoicesLoaded>(state)) {
        _pages->setCurrentWidget(_blank);
        return;
    }
    rebuildIndex();
    // The previous index stays on show (and answers keystrokes) until the new one arrives;
    // the first one is waited for on the loading view.
    _pages->setCurrentWidget(_index ? _content : _loading);
}

// Builds the index on a worker, from the tab's own list or from the shared holder's bills, and
// hands it to takeIndex. Each call outdates the builds before it, so quick changes in a row end
// with only the last one shown.
void InvoicesTab::rebuildIndex()
{
    const ContactsLoaded *parties = _deps.contacts ? _deps.contacts->loaded() : nullptr;
    if (_deps.readList) {
        const quint64 generation = ++_generation;
        _indexPending = true;
        // The worker holds its own reference to the list, so a newer read may replace _deskList
        // while this index is being built.
        QtConcurrent::run([list = _deskList, contacts = parties ? parties->contacts : QList<Contact>(),
                              builds = _indexBuilds]() -> std::shared_ptr<const invoice_desk::InvoiceDeskIndex> {
            auto index = std::make_shared<const invoice_desk::InvoiceDeskIndex>(list, contacts);
            builds->fetch_add(1);
            return index;
        })
            .then(lifetimeSafeContext(),
                [self = QPointer<InvoicesTab>(this), generation](
                    std::shared_ptr<const invoice_desk::InvoiceDeskIndex> index) {
                    if (self)
                        self->takeIndex(generation, std::move(index));
                });
        return;
    }
    // Used without a null test: in this mode the only way here is through showState, which has
    // just found the loaded state.
    const InvoicesLoaded *loaded = _deps.invoices->loaded();
    // The copies share the holders' lists, which nobody writes in place: the worker only
    // reads them.
    QList<Invoice> invoices = loaded->invoices;
    QList<Contact> contacts = parties ? parties->contacts : QList<Contact>();
    const quint64 generation = ++_generation;
    _indexPending = true;
    QtConcurrent::run([invoices = std::move(invoices), contacts = std::move(contacts), build = _deps.buildIndex,
                          builds = _indexBuilds]() -> std::shared_ptr<const invoice_desk::InvoiceDeskIndex> {
        // A builder given in the dependencies takes the place of the standard one.
        std::shared_ptr<const invoice_desk::InvoiceDeskIndex> index = build
            ? build(invoices, contacts)
            : std::make_shared<const invoice_desk::InvoiceDeskIndex>(invoices, contacts);
        builds->fetch_add(1);
        return index;
    })
        .then(lifetimeSafeContext(),
            [self = QPointer<InvoicesTab>(this), generation](
                std::shared_ptr<const invoice_desk::InvoiceDeskIndex> index) {
                if (self)
                    self->takeIndex(generation, std::move(index));
            });
}

void InvoicesTab::takeIndex(quint64 generation, std::shared_ptr<const invoice_desk::InvoiceDeskIndex> index)
{
    if (generation != _generation || !index)
        return; // a newer state's build is on its way, or the state is gone
    _indexPending = false;
    // A new state of the books keeps the list where it was: its scroll and the card under
    // the keyboard cursor (the choices stay as they are).
    const auto [scroll, currentId] = place();
    // The index is kept even when pages are on show, so a later change to the whole-list view can
    // use it at once.
    _index = std::move(index);
    if (paged())
        return; // the search was cleared meanwhile: the pages stay on show
    _pages->setCurrentWidget(_content);
    refresh();
    // Comes last because refresh resets the cards, and with them the scroll and the current card.
    _list->restorePlace(scroll, currentId);
}

// Applies the current choices to the view. Pages ask a new question when the key has changed; a
// whole list only needs a new derivation over the index in memory, with no read.
void InvoicesTab::refresh()
{
    if (paged()) {
        // What is shown is shown again only when nothing newer is on its way.
        if (_pageList && _pagesOf == pagesKey() && !_pageReading && !_figuresReading)
            showPaged();
        else
            readPages(0, kPageSize, false);
        return;
    }
    // Nothing can be derived yet. The two flags keep every further keystroke from starting the
    // same read again; takeIndex calls refresh when the index is ready, and so picks up the latest
    // text.
    if (!_index) {
        // A search over pages: the whole list is read for it once.
        if (_deps.readPage && !_listReading && !_indexPending)
            readList();
        return;
    }
    _view = invoice_desk::derive(*_index, _choices);
    _choices.selectedCustomerKey = _view.selectedCustomerKey;
    setFigures();
    rebuildSummary();
    _list->cards()->reset(_index, _view.visible);
    if (_view.visible.empty()) {
        _emptyText->setText(_choices.filter == QLatin1String("all")
                ? QStringLiteral("No invoices recorded yet")
                : QStringLiteral("No invoices match selected filter"));
        _listPages->setCurrentIndex(1);
    } else {
        _listPages->setCurrentWidget(_list);
    }
}

// Writes the figures of _view to the four cards, or an ellipsis in each while the stored figures
// answer another question: with figures of "all|n|" and a view of "all|n|inv", the old sums are
// not shown.
void InvoicesTab::setFigures()
{
    if (paged() && !_partyIndex && _figuresOf != pagesKey()) {
        // A search's figures come after its first page.
        for (QLabel *value : std::as_const(_figureValues))
            value->setText(QStringLiteral("…"));
        return;
    }
    const invoice_desk::KeyFigures &f = _view.figures;
    _figureValues[0]->setText(invoice_desk::money(f.totalInvoiced));
    _figureValues[1]->setText(invoice_desk::money(f.collected));
    _figureValues[2]->setText(invoice_desk::money(f.due));
    _figureValues[3]->setText(countedText(f.count, QStringLiteral("Bill"), QStringLiteral("Bills")));
}

void InvoicesTab::rebuildSummary()
{
    // The card is made anew on every change; keyboard focus inside it comes back to the
    // button of the same name in the new card.
    QString focusedName;
    // Several widgets in the card can share an object name, so the position among them is kept
    // too.
    int focusedOrdinal = -1;
    if (_summary) {
        QWidget *focused = QApplication::focusWidget();
        if (focused && _summary->isAncestorOf(focused)) {
            focusedName = focused->objectName();
            const QList<QWidget *> same = _summary->findChildren<QWidget *>(focusedName);
            focusedOrdinal = int(same.indexOf(focused));
        }
        if (!focusedName.isEmpty())
            _search->setFocus(Qt::OtherFocusReason); // keep focus in the tab while the card goes
        // The card is only hidden now and deleted later, because this can run inside one of its
        // own signals: choosing a customer leads through refresh to here while the old card is
        // still on the call stack.
        _summary->hide();
        _summary->deleteLater();
        _summary = nullptr;
    }
    // Without a selected customer the slot stays empty.
    if (!_view.selected)
        return;
    auto *card = new CustomerSummaryCard(_view, _choices.searchQuery, _choices.sortNewestFirst,
        (_deps.clock ? _deps.clock : &platform::clock())->now().date(), desk_style::isDark(this), _content);
    connect(card, &CustomerSummaryCard::customerChosen, this, [this](const QString &key) {
        _choices.selectedCustomerKey = key;
        refresh();
    });
    // The order is part of pagesKey, so for pages this leads to a new read, and for a whole list
    // to a new derivation.
    connect(card, &CustomerSummaryCard::sortToggled, this, [this] {
        _choices.sortNewestFirst = !_choices.sortNewestFirst;
        refresh();
    });
    connect(card, &CustomerSummaryCard::newBillRequested, this, &InvoicesTab::newBill);
    connect(card, &CustomerSummaryCard::statementRequested, this, &InvoicesTab::shareStatement);
    _summarySlot->addWidget(card);
    card->show();
    _summary = card;
    // A new card's buttons come right after the search field for Tab, before the chips.
    QWidget *previous = _search;
    // Each focusable widget is chained after the one before, starting from the search field.
    // Without this a new card would come at the end of the Tab order, as its widgets are the
    // newest.
    for (QWidget *widget : card->findChildren<QWidget *>()) {
        if (widget->focusPolicy() & Qt::TabFocus) {
            setTabOrder(previous, widget);
            previous = widget;
        }
    }
    if (!focusedName.isEmpty()) {
        const QList<QWidget *> same = card->findChildren<QWidget *>(focusedName);
        if (!same.isEmpty())
            same.value(focusedOrdinal, same.first())->setFocus(Qt::OtherFocusReason);
    }
}

// Marks the chosen chip with a check and a tick. The text is made from the stored label each time,
// not from the present text, so ticks cannot pile up. Ampersands are escaped because a button
// would read them as a shortcut mark.
void InvoicesTab::dressChips()
{
    for (QPushButton *chip : std::as_const(_chips)) {
        const bool chosen = chip->objectName() == QStringLiteral("filterChip_") + _choices.filter;
        chip->setChecked(chosen);
        const QString label = chip->property("chipLabel").toString();
        chip->setText(escapeAmpersands(chosen ? QStringLiteral("✓ ") + label : label));
    }
}

// Opens the new bill form for the selected customer. The route gets a Contact when one is known
// and otherwise just the name as a string, so its receiver must accept both types.
void InvoicesTab::newBill()
{
    if (!_view.selected || !_deps.push)
        return;
    const invoice_desk::CustomerProfile &profile = *_view.selected;
    if (profile.contact)
        _deps.push(QStringLiteral("/finance/add"), QVariant::fromValue(*profile.contact));
    else
        _deps.push(QStringLiteral("/finance/add"), QVariant(profile.customerName));
}

// Makes the statement text from the whole-list index and opens it as a link. Business name and
// payment id stay empty without settings.
void InvoicesTab::shareStatement()
{
    if (!_view.selected || !_index)
        return;
    std::optional<QString> businessName;
    std::optional<QString> upiId;
    if (_deps.settings) {
        businessName = _deps.settings->state().businessName;
        upiId = _deps.settings->state().upiId;
    }
    const QString text = invoice_desk::statementText(*_view.selected, *_index, businessName, upiId);
    const QUrl url = invoice_desk::statementLink(*_view.selected, text);
    // The launcher is asked only for a link that passes isAllowed. A refused link and a failed
    // launch both end in the message below.
    if (UrlLauncher::isAllowed(url) && platform::urlLauncher().launch(url))
        return;
    if (_deps.showError && isVisible())
        _deps.showError(QStringLiteral("Could not open WhatsApp."), 4000);
}

void InvoicesTab::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Called for every step of a resize, but placeFigures returns at once unless the width has
    // crossed its limit.
    placeFigures();
}

void InvoicesTab::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // The cards and figures follow the theme by their roles; the summary card is dressed
    // for one theme when it is made, so it is made again.
    if (themeFlipped(event, _dark) && _index)
        rebuildSummary();
}

// Lays the key figures out in one row or two. At a width of 800 they stand two by two, and from
// 801 side by side.
void InvoicesTab::placeFigures()
{
    const bool oneRow = width() > kTwoRowWidth;
    // The second test is for the first call, when the arrangement may already match but the grid
    // holds no cards.
    if (oneRow == _oneRow && _figureGrid->count() == _figureCards.size())
        return;
    _oneRow = oneRow;
    // All cards leave the grid before any is placed, so no cell of the old arrangement is still
    // taken.
    for (QWidget *card : std::as_const(_figureCards))
        _figureGrid->removeWidget(card);
    for (int n = 0; n < int(_figureCards.size()); ++n) {
        // In two rows, card 2 goes to row 1, column 0, and card 3 to row 1, column 1.
        if (oneRow)
            _figureGrid->addWidget(_figureCards[n], 0, n);
        else
            _figureGrid->addWidget(_figureCards[n], n / 2, n % 2);
    }
}

} // namespace tarvello
