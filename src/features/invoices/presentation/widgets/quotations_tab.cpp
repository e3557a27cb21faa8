// The quotations tab.
#include "features/invoices/presentation/widgets/quotations_tab.h"

#include "core/database/change_watch.h"
#include "core/net/async_task.h"
#include "core/platform/clock.h"
#include "core/platform/platform_services.h"
#include "core/presentation/settings/settings_bloc.h"
#include "core/presentation/widgets/scroll_position.h"
#include "core/presentation/widgets/validated_form.h"
#include "core/theme/palette.h"
#include "features/billing/presentation/bloc/quotation_conversion.h"
#include "features/invoices/data/quotation_book.h"
#include "features/invoices/domain/quotation_desk.h"
#include "features/invoices/presentation/invoice_desk_actions.h"
#include "features/invoices/presentation/widgets/create_quotation_dialog.h"
#include "features/invoices/presentation/widgets/desk_question.h"
#include "features/invoices/presentation/widgets/desk_style.h"

#include <QtConcurrent/QtConcurrentRun>
#include <QtCore/QDebug>
#include <QtCore/QPointer>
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

#include <algorithm>

namespace tarvello {

namespace {

// The sentence of a failed step: the error's own text, which the books write for users.
QString failureSentence(const QString &what, const std::exception &error)
{
    // The text of the exception is read as UTF-8. With a detail the result reads "Could not delete
    // the quotation: detail"; without one the colon is left off too.
    const QString detail = QString::fromUtf8(error.what());
    return detail.isEmpty() ? what : what + QStringLiteral(": ") + detail;
}

// Returns the card and hands its value label back through `value`, which must not be null. The
// title is fixed here; showFigures later changes only the value label.
QWidget *figureCard(const QString &title, QRgb accent, QLabel **value, QWidget *parent)
{
    auto *card = new QFrame(parent);
    card->setObjectName(QStringLiteral("quotationKpiCard"));
    card->setProperty("role", QStringLiteral("card"));
    card->setFrameShape(QFrame::StyledPanel);
    auto *layout = new QHBoxLayout(card);
    layout->setContentsMargins(
        palette::spacing::kMedium, palette::spacing::kMedium, palette::spacing::kMedium, palette::spacing::kMedium);
    layout->addWidget(desk_style::badge(QStringLiteral("●"), accent, card, QStringLiteral("kpiIcon")));
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(desk_style::secondary(title, card, QStringLiteral("kpiTitle")));
    *value = new QLabel(card);
    (*value)->setObjectName(QStringLiteral("kpiValue"));
    (*value)->setTextFormat(Qt::PlainText);
    (*value)->setStyleSheet(QStringLiteral("QLabel { font-weight: %1; font-size: %2px; }")
                                .arg(palette::font::kHeavy)
                                .arg(palette::font::kBody + 4));
    texts->addWidget(*value);
    layout->addLayout(texts, 1);
    return card;
}

} // namespace

// Fills in the dependencies left empty, wires the card actions, builds both pages and draws the
// tab once before anything is loaded. The load starts last, when every widget its continuation
// touches exists.
QuotationsTab::QuotationsTab(Deps deps, QWidget *parent)
    : QWidget(parent)
    , _deps(std::move(deps))
{
    setObjectName(QStringLiteral("quotationsTab"));
    if (!_deps.book)
        _deps.book = databaseQuotationBook();
    if (!_deps.print) {
        _deps.print = [](QObject *context, const QString &jobName, const DocumentRequest &request) {
            return desk_documents::print(context, jobName, QStringLiteral("A4"), false, request);
        };
    }
    // The cards hold a pointer to _actions, so these handlers serve every card, those made later
    // by scrolling included. Without a preview function View does nothing.
    _actions.view = [this](QWidget *context, const Quotation &quotation) {
        if (_deps.preview) {
            invoice_desk::PreviewSubject subject;
            subject.quotation = quotation;
            _deps.preview(context, subject);
        }
    };
    _actions.print = [this](QWidget *context, const Quotation &quotation) { printQuotation(context, quotation); };
    _actions.edit = [this](QWidget *, const Quotation &quotation) { openEditor(quotation); };
    _actions.convert = [this](QWidget *context, const Quotation &quotation) { convertToInvoice(context, quotation); };
    _actions.remove = [this](QWidget *context, const Quotation &quotation) { deleteQuotation(context, quotation); };

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    _pages = new QStackedWidget(this);
    outer->addWidget(_pages);

    // The order in which the pages are added matters: reload and rebuild switch by number, 0 for
    // this progress page and 1 for the list.
    auto *loadingPage = new QWidget(_pages);
    auto *loadingLayout = new QVBoxLayout(loadingPage);
    auto *spinner = new QProgressBar(loadingPage);
    spinner->setObjectName(QStringLiteral("quotationsProgress"));
    // An empty range makes the bar a busy indicator, as the length of a load is not known.
    spinner->setRange(0, 0);
    spinner->setMaximumWidth(160);
    loadingLayout->addStretch(1);
    loadingLayout->addWidget(spinner, 0, Qt::AlignCenter);
    loadingLayout->addStretch(1);
    _pages->addWidget(loadingPage);

    auto *scroll = new QScrollArea(_pages);
    _scroll = scroll;
    scroll->setObjectName(QStringLiteral("quotationsScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *content = new QWidget(scroll);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(
        palette::spacing::kLarge, palette::spacing::kLarge, palette::spacing::kLarge, palette::spacing::kLarge);
    column->setSpacing(palette::spacing::kMedium);

    _figures = new QGridLayout;
    _figures->setSpacing(palette::spacing::kMedium);
    // showFigures fills the values by position, so this order must match that of
    // quotation_desk::kpiCards. A title moved here alone would stand over another figure's value.
    const QList<QPair<QString, QRgb>> figures { { QStringLiteral("Total Quotes"), palette::accent::kBlue },
        { QStringLiteral("Open Estimate Value"), palette::accent::kAmber },
        { QStringLiteral("Converted to Sale"), palette::state::kSuccess },
        { QStringLiteral("Conversion Rate"), palette::accent::kViolet } };
    for (const auto &[title, accent] : figures) {
        QLabel *value = nullptr;
        _figureCards << figureCard(title, accent, &value, content);
        _figureValues << value;
    }
    column->addLayout(_figures);

    auto *searchRow = new QHBoxLayout;
    _search = new QLineEdit(content);
    _search->setObjectName(QStringLiteral("quotationSearchLineEdit"));
    _search->setPlaceholderText(QStringLiteral("Search by Quotation #, customer, phone, or item..."));
    _search->setClearButtonEnabled(true);
    // Typing filters the quotations already in memory; it does not read the books again.
    connect(_search, &QLineEdit::textChanged, this, &QuotationsTab::rebuild);
    searchRow->addWidget(_search, 1);
    auto *newButton = new QPushButton(QStringLiteral("+ New Quotation"), content);
    newButton->setObjectName(QStringLiteral("newQuotationButton"));
    newButton->setProperty("role", QStringLiteral("outline"));
    newButton->setAutoDefault(false);
    connect(newButton, &QPushButton::clicked, this, [this] { openEditor(std::nullopt); });
    searchRow->addWidget(newButton);
    column->addLayout(searchRow);

    auto *chipRow = new QHBoxLayout;
    chipRow->setSpacing(palette::spacing::kTight);
    // These values are what _filter holds and what quotation_desk::visible is given. Their order
    // must match quotation_desk::statusChips, because showFigures sets the labels by position.
    for (const QString &value :
        { QStringLiteral("all"), QStringLiteral("open"), QStringLiteral("converted"), QStringLiteral("expired") }) {
        auto *chip = new QPushButton(content);
        chip->setObjectName(QStringLiteral("quotationChip_") + value);
        chip->setProperty("role", QStringLiteral("filterChip"));
        // A click toggles a checkable button, so clicking the active chip would switch it off;
        // rebuild sets every chip again from _filter. The slot hangs on clicked, which setChecked
        // does not emit, so that does not start another rebuild.
        chip->setCheckable(true);
        chip->setAutoDefault(false);
        chip->setProperty("chipValue", value);
        connect(chip, &QPushButton::clicked, this, [this, value] {
            _filter = value;
            rebuild();
        });
        _chips << chip;
        chipRow->addWidget(chip);
    }
    chipRow->addStretch(1);
    column->addLayout(chipRow);

    // Holds the cards in list order, those put away included, and after them the panel shown when
    // there is nothing to list.
    _list = new QVBoxLayout;
    _list->setSpacing(palette::spacing::kSmall);
    column->addLayout(_list);
    column->addStretch(1);
    scroll->setWidget(content);
    // Cards are made a page at a time: a search over thousands of quotations builds only
    // what can be seen, and scrolling (or tabbing) to the end builds the next page.
    connect(scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, &QuotationsTab::fillToTheEnd);
    // The range changes when cards are added or the window is resized. Each batch built therefore
    // leads to another check, until enough lies below the viewport or nothing is left to build.
    connect(scroll->verticalScrollBar(), &QScrollBar::rangeChanged, this, &QuotationsTab::fillToTheEnd);
    desk_style::clearBackground(scroll);
    _pages->addWidget(scroll);
    _pages->setCurrentIndex(1);

    layoutFigures();
    // The chips were made without text and get their first labels here, with the figures of an
    // empty list.
    showFigures();
    rebuild();
    // A sale saved at the counter after convertToInvoice does not call back into the tab; this
    // watch is what makes it show. Without a notifier the tab reloads only after its own edits and
    // deletions.
    if (_deps.changes)
        _changes = new ChangeWatch(
            *_deps.changes, DataChange::of({ tables::kQuotations, tables::kInvoices }).tables, [this] { reload(); },
            this);
    reload();
}

QDateTime QuotationsTab::now() const
{
    return _deps.clock ? _deps.clock->now() : platform::clock().now();
}

// Reads all quotations on a worker thread and takes them over on the UI thread. Called at the
// start, on watched changes and after an edit or a deletion; calls may overlap, and only the
// outcome of the latest is used.
void QuotationsTab::reload()
{
    // Marks this load. If loads 4 and 5 overlap, the outcome of 4 finds _generation at 5 and is
    // dropped whether it comes first or last, and _loading stays set until 5 is done.
    const quint64 generation = ++_generation;
    if (_changes)
        _changes->loadStarting();
    _loading = true;
    // Only the first load shows the progress page; later ones leave the list in view while they
    // read.
    if (!_hasLoaded)
        _pages->setCurrentIndex(0);
    // The worker holds its own share of the book and does not touch the tab, which may be
    // destroyed while the read runs.
    std::shared_ptr<QuotationBook> book = _deps.book;
    QPointer<QuotationsTab> self(this);
    // One continuation that reads the outcome itself: a failure continuation chained
    // after it would assert when the application quits with the load still queued.
    // The search texts are folded here, off the UI thread, once per load.
    QtConcurrent::run([book] {
        Loaded read;
        read.quotations = book->quotations();
        // The search texts belong to the quotations by position, so they are made from the same
        // read and replaced together with it.
        read.searchTexts = quotation_desk::searchTexts(read.quotations);
        return read;
    }).then(lifetimeSafeContext(), [this, self, generation](const QFuture<Loaded> &done) {
        // self must be tested first: once the tab is gone, reading _generation would go through a
        // dangling pointer.
        if (!self || generation != _generation)
            return;
        try {
            // result() rethrows what the worker threw. It stands before both assignments, so a
            // failed read leaves the old quotations and their search texts as a matching pair.
            Loaded read = done.result();
            _quotations = std::move(read.quotations);
            _searchTexts = std::move(read.searchTexts);
        } catch (const std::exception &error) {
            // The list keeps what it held.
            qDebug() << "QuotationsTab::reload:" << error.what();
        }
        _loading = false;
        // Set after a failure as well, so a first load that fails ends on the list page with its
        // empty panel, not on the progress page. loaded() is emitted either way.
        _hasLoaded = true;
        showFigures();
        rebuild();
        Q_EMIT loaded();
    });
}

QList<QuotationCard *> QuotationsTab::cards() const
{
    // _cards also keeps hidden cards for reuse; only the first _built of them show a quotation of
    // the current list.
    return _cards.mid(0, _built);
}

// Applies the search and the chip to the quotations in memory and shows the result in the cards
// already made. Runs on each change of the search text, on a chip click and after each load.
void QuotationsTab::rebuild()
{
    _pages->setCurrentIndex(_loading && !_hasLoaded ? 0 : 1);
    // The reader stays where they were in the list.
    QScrollBar *bar = _scroll ? _scroll->verticalScrollBar() : nullptr;
    const int scrolled = bar ? bar->value() : 0;
    for (QPushButton *chip : std::as_const(_chips))
        chip->setChecked(chip->property("chipValue").toString() == _filter);
    // Hiding takes the panel out of the layout at once, while its deletion waits for the event
    // loop.
    if (_emptyPanel) {
        _emptyPanel->hide();
        _emptyPanel->deleteLater();
        _emptyPanel = nullptr;
    }
    // A reload of the same view shows as far as the reader had got, so the scroll
    // position and the focused card can be had again; a new search starts at its top page.
    const bool sameView = _search->text() == _shownSearch && _filter == _shownFilter;
    const int keep = sameView ? _built : 0;
    // One time serves the filter and the badges, and cards built later by scrolling use it too. A
    // quotation that expires in between thus does not appear under the open chip with an expired
    // badge.
    _shownAt = now();
    // _shown holds positions in _quotations, not copies. They are good only until the next load
    // replaces that list, which is why reload calls rebuild right after taking a new one.
    _shown = quotation_desk::visible(_quotations, _searchTexts, _filter, _search->text(), _shownAt);
    _shownSearch = _search->text();
    _shownFilter = _filter;
    // The cards made so far are kept and given the quotations now shown: a key typed
    // changes their texts instead of making every card again. Only what can be seen is
    // filled: a key over thousands of quotations changes the few cards in the viewport,
    // and scrolling on builds the next ones.
    const int before = _built;
    _built = 0;
    buildMoreCards(1); // the first card tells how tall a card is
    // With one card built and six in view, five more follow; if the reader had got to 20, it is
    // 19. The count cannot be negative, since cardsInView gives at least 1, and buildMoreCards
    // stops at the end of a shorter list.
    buildMoreCards(std::max(keep, cardsInView(scrolled)) - _built);
    bool listHadFocus = false;
    // Cards past the new end are put away, not deleted: going from 12 to 3 hides positions 3 to
    // 11. The focus is looked up before hide(), which would move it elsewhere.
    for (int i = _built; i < before && i < _cards.size(); ++i) {
        QuotationCard *card = _cards.at(i);
        listHadFocus = listHadFocus || card->isAncestorOf(QApplication::focusWidget());
        card->hide();
    }
    // Reached both when no quotation is loaded and when none matches. The hint tells the two
    // apart, and only the first case offers the button to create one.
    if (_shown.empty()) {
        auto *panel = new QWidget(_list->parentWidget());
        _emptyPanel = panel;
        panel->setObjectName(QStringLiteral("quotationsEmptyPanel"));
        auto *layout = new QVBoxLayout(panel);
        layout->setAlignment(Qt::AlignHCenter);
        auto *icon = new QLabel(QStringLiteral("📄"), panel);
        icon->setAlignment(Qt::AlignCenter);
        layout->addWidget(icon);
        auto *title = new QLabel(quotation_desk::kNoQuotations, panel);
        title->setObjectName(QStringLiteral("emptyTitle"));
        title->setAlignment(Qt::AlignCenter);
        title->setStyleSheet(QStringLiteral("QLabel { font-weight: %1; }").arg(palette::font::kBold));
        layout->addWidget(title);
        auto *hint = desk_style::secondary(
            _quotations.isEmpty() ? quotation_desk::kFirstTimeHint : quotation_desk::kNoMatchHint, panel,
            QStringLiteral("emptyHint"));
        hint->setAlignment(Qt::AlignCenter);
        layout->addWidget(hint);
        if (_quotations.isEmpty()) {
            auto *create = new QPushButton(QStringLiteral("Create Quotation Now"), panel);
            create->setObjectName(QStringLiteral("createQuotationNowButton"));
            create->setAutoDefault(false);
            connect(create, &QPushButton::clicked, this, [this] { openEditor(std::nullopt); });
            layout->addWidget(create, 0, Qt::AlignHCenter);
        }
        _list->addWidget(panel);
    }
    // A card put away had the keyboard; keep it in the tab rather than losing it.
    if (listHadFocus)
        _search->setFocus();
    restoreScroll(bar, scrolled);
}

void QuotationsTab::showFigures()
{
    // The figures count every quotation loaded, whatever the search: a key typed changes none.
    const quotation_desk::QuotationFigures figures = quotation_desk::figures(_quotations);
    const auto kpis = quotation_desk::kpiCards(figures);
    // Pairs by position and stops at the shorter list, so a differing count leaves labels unset
    // instead of reading past the end.
    for (int i = 0; i < kpis.size() && i < _figureValues.size(); ++i)
        _figureValues[i]->setText(kpis[i].value);
    const auto chips = quotation_desk::statusChips(figures);
    // A button takes an ampersand in its text as the mark of a shortcut key, hence the escaping.
    for (int i = 0; i < chips.size() && i < _chips.size(); ++i)
        _chips[i]->setText(escapeAmpersands(chips[i].label));
}

// Shows up to `count` more quotations after those already built. With 45 to show and 40 built, a
// request for 10 adds five.
void QuotationsTab::buildMoreCards(int count)
{
    const int end = std::min(static_cast<int>(_shown.size()), _built + count);
    for (; _built < end; ++_built) {
        const Quotation &quotation = _quotations.at(_shown[static_cast<size_t>(_built)]);
        // _built never exceeds the number of cards, so a position without a card is always the
        // next one to append. A card taken up again may have been put away, hence the show().
        if (_built < _cards.size()) {
            QuotationCard *card = _cards.at(_built);
            card->showQuotation(quotation, _shownAt);
            card->show();
            continue;
        }
        auto *card = new QuotationCard(quotation, _shownAt, &_actions, _list->parentWidget());
        // The cards stay in list order ahead of the empty panel.
        _list->insertWidget(int(_cards.size()), card);
        _cards << card;
    }
}

// The height of one card plus the gap below it, taken from the first card for all of them. It is 0
// while there is no card, which callers test before dividing, and otherwise at least 1.
int QuotationsTab::cardStep() const
{
    if (_cards.isEmpty())
        return 0;
    // A card just made has not had its style yet, and its height would come out short.
    QuotationCard *card = _cards.first();
    card->ensurePolished();
    return std::max(1, card->sizeHint().height() + _list->spacing());
}

int QuotationsTab::cardsInView(int scrolled) const
{
    const int step = cardStep();
    if (step == 0)
        return 1;
    // Before the first layout the list's top is not known: the cards are counted from the
    // content's top, which builds a few more than can be seen.
    const int listTop = std::max(0, _list->geometry().top());
    const int bottom = std::max(0, scrolled + _scroll->viewport()->height() - listTop);
    // Counts from the top of the list, not of the viewport, as the cards above must exist to
    // scroll past. Scrolled 300 with a viewport of 600 and the list starting at 200, bottom is
    // 700; at a step of 100 that is 7, plus one spare makes 8.
    return (bottom + step - 1) / step + 1;
}

void QuotationsTab::fillToTheEnd()
{
    const int step = cardStep();
    // While the tab is not visible its viewport height says little about what will be seen, so
    // nothing is built then.
    if (!_scroll->isVisible() || _built >= shownCount() || step == 0)
        return;
    // The last card built is less than half a card below the viewport's bottom: a
    // viewport's worth more follows.
    QScrollBar *bar = _scroll->verticalScrollBar();
    // At a step of 100, a maximum of 1000 and a value of 960, the 40 left are under 50, and a
    // viewport of 600 asks for 7 more cards.
    if (bar->maximum() - bar->value() < step / 2)
        buildMoreCards(_scroll->viewport()->height() / step + 1);
}

void QuotationsTab::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutFigures();
}

void QuotationsTab::layoutFigures()
{
    const int columns = width() >= 760 ? 4 : 2;
    // Runs on every resize but rearranges only when the width crosses the limit: 759 gives two
    // columns, 760 gives four.
    if (columns == _figureColumns)
        return;
    _figureColumns = columns;
    // removeWidget only empties the grid cells; the cards remain children of the content. In two
    // columns the fourth card then lands in row 1, column 1, and in four columns in row 0, column
    // 3.
    for (QWidget *card : std::as_const(_figureCards))
        _figures->removeWidget(card);
    for (int i = 0; i < _figureCards.size(); ++i)
        _figures->addWidget(_figureCards[i], i / columns, i % columns);
}

void QuotationsTab::openEditor(const std::optional<Quotation> &quotation)
{
    QPointer<QuotationsTab> self(this);
    // The editor may report a save after the tab is gone, so the callback goes through a guarded
    // pointer.
    const std::function<void()> saved = [self] {
        if (self)
            self->reload();
    };
    if (_deps.openEditor) {
        _deps.openEditor(this, quotation, saved);
        return;
    }
    CreateQuotationDialog::Deps editor;
    // The dialog gets the tab's own book, so what it saves is what the reload reads back.
    editor.book = _deps.book;
    editor.clock = _deps.clock;
    CreateQuotationDialog::show(this, std::move(editor), quotation, saved);
}

void QuotationsTab::deleteQuotation(QWidget *context, const Quotation &quotation)
{
    // Messages hang on the window, not the card: the card may show another quotation by the time
    // the deletion is done.
    QPointer<QWidget> anchor(context ? context->window() : window());
    // The quotation is captured by value, because the parameter refers to the card's member, which
    // a reload can overwrite while the question is open.
    DeskQuestion::ask(
        context ? context : this, quotation_desk::deleteQuestion(quotation), [this, anchor, quotation](bool yes) {
            if (!yes)
                return;
            std::shared_ptr<QuotationBook> book = _deps.book;
            const QString id = quotation.id;
            QPointer<QuotationsTab> self(this);
            QtConcurrent::run([book, id] {
                book->remove(id);
            }).then(lifetimeSafeContext(), [self, anchor, quotation](QFuture<void> done) {
                try {
                    // The future is already finished, so this does not block; it is here to
                    // rethrow what remove() threw on the worker. After a failure the list is not
                    // read again.
                    done.waitForFinished();
                } catch (const std::exception &error) {
                    if (anchor)
                        InvoiceDeskActions::message(
                            anchor, failureSentence(QStringLiteral("Could not delete the quotation"), error), true);
                    return;
                }
                // The tab and the window are tested separately: if only the tab is gone, the user
                // still gets the message.
                if (self)
                    self->reload();
                if (anchor)
                    InvoiceDeskActions::message(anchor, quotation_desk::deletedMessage(quotation), false);
            });
        });
}

void QuotationsTab::convertToInvoice(QWidget *context, const Quotation &quotation)
{
    // Checked again here, although the card offers Convert only while the quotation can be edited.
    // An empty refusal means the conversion may go on.
    if (const QString refusal = quotation_desk::conversionRefusal(quotation); !refusal.isEmpty()) {
        InvoiceDeskActions::message(context ? context : this, refusal, true);
        return;
    }
    DeskQuestion::ask(
        context ? context : this, quotation_desk::convertQuestion(quotation), [this, quotation](bool yes) {
            if (!yes || !_deps.push)
                return;
            // The sale goes to the counter unsaved and unnumbered, with the quotation it
            // bills: the counter numbers it from its sequence when it is saved, and that
            // save marks the quotation converted in the same transaction. A sale abandoned
            // at the counter leaves the quotation open.
            QuotationConversion conversion;
            conversion.invoice = quotation.toInvoice(QString(), now());
            conversion.invoice.invoiceNumber.clear();
            // The id travels with the sale so that the counter can tell which quotation it bills;
            // nothing is written to the books here.
            conversion.quotationId = quotation.id;
            _deps.push(QStringLiteral("/finance/add"), QVariant::fromValue(conversion));
        });
}

// Settings and products are taken as they stand at the click, and the request is complete before
// printing starts. Without either dependency an empty default is used.
QFuture<void> QuotationsTab::printQuotation(QWidget *context, const Quotation &quotation)
{
    QPointer<QWidget> anchor(context ? context->window() : window());
    const SettingsState settings = _deps.settings ? _deps.settings->state() : SettingsState {};
    const ProductsById products = _deps.products ? _deps.products() : ProductsById {};
    InvoiceDeskActions::message(anchor, quotation_desk::kPrintNotice, false, 1000);
    const DocumentRequest request = desk_documents::quotationPrintRequest(quotation, settings, products, now());
    return _deps.print(this, quotation_desk::printJobName(quotation), request)
        .then(lifetimeSafeContext(), [anchor](const desk_documents::PrintOutcome &outcome) {
            // The continuation needs only the window, so it still reports an error when the tab is
            // gone. A failure without an error text ends without a message.
            if (!outcome.ok && !outcome.error.isEmpty() && anchor)
                InvoiceDeskActions::message(anchor, outcome.error, true);
        });
}

} // namespace tarvello
