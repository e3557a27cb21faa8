// The Invoices tab of the invoice desk: key figures, search, the customer summary card,
// the filter chips and the invoice cards of what the invoice and party holders hold.
#pragma once

#include "features/invoices/domain/invoice_desk.h"
#include "features/invoices/presentation/widgets/invoice_card.h"

#include <QtCore/QPointer>
#include <QtCore/QVariant>
#include <QtWidgets/QWidget>

#include <atomic>
#include <functional>
#include <memory>

class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;

namespace tarvello {

class Clock;
class ContactBloc;
class CustomerSummaryCard;
class InvoiceBloc;
class ChangeWatch;
class InvoiceCardList;
class MutationNotifier;
class SettingsBloc;

class InvoicesTab final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(InvoicesTab)

public:
    struct Deps
    {
        InvoiceBloc *invoices = nullptr; // read (and a bill read whole from), never sent an event
        ContactBloc *contacts = nullptr; // read only; any state but loaded reads as no parties
        SettingsBloc *settings = nullptr; // the business name and UPI id of the statement
        const Clock *clock = nullptr; // today, for the card's relative dates; the platform clock when null
        // Opens a location on top of the desk (the counter for a new bill or an edit).
        std::function<void(const QString &location, const QVariant &extra)> push;
        // A red transient message over the window for `ms` milliseconds.
        std::function<void(const QString &text, int ms)> showError;
        InvoiceCardActions actions; // "Edit / Return" is wired here when left empty
        // Works out the index of one holder state; runs on a worker thread, never on the UI
        // thread. The plain index when left empty.
        std::function<std::shared_ptr<const invoice_desk::InvoiceDeskIndex>(
            const QList<Invoice> &invoices, const QList<Contact> &contacts)>
            buildIndex;
        // Reads the desk's own list from the books; runs on a worker thread, never on the
        // UI thread. When set, the tab shows that list, not the sales holder's (which it
        // then never asks to load), and reads it again after every committed change of
        // `changes` to sales, their lines, payments or parties.
        std::function<invoice_desk::DeskList()> readList;
        MutationNotifier *changes = nullptr;
        // Reads from the books the figures of a chip and `count` of its bills from `offset`
        // on, in the chosen order; runs on a worker thread. When set with readList, the tab
        // shows pages while no search is typed, reading the next page as the list is
        // scrolled to its end, and reads its whole list (readList) only for a search.
        std::function<invoice_desk::DeskPage(const QString &filter, bool newestFirst, int offset, int count)> readPage;
        // Reads from the books what a typed search shows (readDeskSearch); runs on a worker
        // thread. When set with readPage, a search too is shown a page at a time, and the
        // whole list is never read.
        std::function<invoice_desk::DeskSearch(const invoice_desk::DeskSearchQuery &query)> readSearch;
    };

    // The bills a page read holds.
    static constexpr int kPageSize = 40;

    explicit InvoicesTab(Deps deps, QWidget *parent = nullptr);
    ~InvoicesTab() override;

    // The tab's choices and what it shows, for tests.
    const invoice_desk::DeskChoices &choices() const { return _choices; }
    const invoice_desk::DeskView &view() const { return _view; }
    const invoice_desk::InvoiceDeskIndex *deskIndex() const { return _index.get(); }
    // Whether the key figures stand in one row (wider than 800) or two.
    bool figuresInOneRow() const { return _oneRow; }
    // How many times the desk's own list was read (readList), reads dropped for a newer
    // one included.
    int listReads() const { return _listReads->load(); }
    // How many pages were read (readPage), reads dropped for a newer one included.
    int pageReads() const { return _pageReads->load(); }
    // Whether the list shows pages read from the books (no search typed, readPage set).
    bool showsPages() const { return paged(); }
    // Whether a page is being read.
    bool pagePending() const { return _pageReading; }
    // Whether the figures of a search shown a page at a time are being read.
    bool figuresPending() const { return _figuresReading; }
    // How many times the index was worked out (once per holder state, not per keystroke),
    // builds that were dropped for a newer state included.
    int indexBuilds() const { return _indexBuilds->load(); }
    // Whether the index of the latest holder state is still being worked out; the tab goes
    // on showing the previous one meanwhile.
    bool indexPending() const { return _indexPending; }
    QLineEdit *searchField() const { return _search; }
    InvoiceCardList *cardList() const { return _list; }

    // Sends the statement of the shown customer over WhatsApp.
    void shareStatement();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    // `act` over the invoice read whole by its id when the holder keeps its lines in
    // brief; else over the invoice given.
    InvoiceCardActions::Handler withWholeLines(InvoiceCardActions::Handler act);
    void rebuildIndex();
    void readList();
    bool paged() const { return _deps.readPage && (_choices.searchQuery.isEmpty() || _deps.readSearch); }
    // Reads `count` bills from `offset` on for the choices; from 0 the pages shown are
    // replaced (keeping the list's scroll and cursor with `keepPlace`), else the page is
    // added after them.
    void readPages(int offset, int count, bool keepPlace);
    struct PageRead;
    void takePage(quint64 generation, int offset, bool keepPlace, const PageRead &read);
    // Reads the figures of the search shown a page at a time.
    void readFigures();
    // The search on screen as a read of the books asks it, given up once a newer read starts.
    invoice_desk::DeskSearchQuery searchShown(quint64 generation) const;
    void showPaged();
    // Reads the next page once the end of the list is within a screen of the view.
    void readOnNearTheEnd();
    void booksChanged();
    // The chip and order the pages are read for.
    QString pagesKey() const;
    // The list's scroll and the id of the invoice under the keyboard cursor.
    std::pair<int, QString> place() const;
    void takeList(quint64 generation, std::shared_ptr<const invoice_desk::DeskList> list, const QString &failure);
    // The list failed to load: told over a list shown, else on the page.
    void showFailure(const QString &message);
    void takeIndex(quint64 generation, std::shared_ptr<const invoice_desk::InvoiceDeskIndex> index);
    void refresh();
    void showState();
    void placeFigures();
    void setFigures();
    void rebuildSummary();
    void dressChips();
    void newBill();

    Deps _deps;
    std::shared_ptr<const invoice_desk::InvoiceDeskIndex> _index;
    std::shared_ptr<const invoice_desk::DeskList> _deskList; // the last one read (readList)
    quint64 _readGeneration = 0;
    bool _listReading = false;
    // The pages read for `_pagesOf` (chip and order), their bills and their figures.
    std::shared_ptr<const invoice_desk::DeskList> _pageList;
    std::shared_ptr<const invoice_desk::InvoiceDeskIndex> _pageIndex;
    invoice_desk::KeyFigures _pageFigures;
    QString _pagesOf;
    QString _figuresOf; // the chip, order and search the figures shown are of
    quint64 _pageGeneration = 0;
    bool _pageReading = false;
    bool _figuresReading = false;
    bool _pagesEnded = false; // the last page read was short: there are no more
    // Where the search shown matches customer groups: their bills, for derive().
    std::shared_ptr<const invoice_desk::InvoiceDeskIndex> _partyIndex;
    // Bumped by every page read from 0; a search read for an older one is given up.
    std::shared_ptr<std::atomic<quint64>> _latestPages = std::make_shared<std::atomic<quint64>>(0);
    std::shared_ptr<std::atomic<int>> _pageReads = std::make_shared<std::atomic<int>>(0);
    ChangeWatch *_changeWatch = nullptr;
    invoice_desk::DeskChoices _choices;
    invoice_desk::DeskView _view;
    // Counted on the worker, which may finish after the tab is gone.
    std::shared_ptr<std::atomic<int>> _indexBuilds = std::make_shared<std::atomic<int>>(0);
    std::shared_ptr<std::atomic<int>> _listReads = std::make_shared<std::atomic<int>>(0);
    // Bumped by every holder state; a build started for an older one is dropped.
    quint64 _generation = 0;
    bool _indexPending = false;
    bool _oneRow = false;
    bool _dark = false;

    QStackedWidget *_pages = nullptr;
    QWidget *_blank = nullptr;
    QWidget *_loading = nullptr;
    QLabel *_error = nullptr;
    QWidget *_content = nullptr;
    QGridLayout *_figureGrid = nullptr;
    QList<QWidget *> _figureCards;
    QList<QLabel *> _figureValues;
    QLineEdit *_search = nullptr;
    QVBoxLayout *_summarySlot = nullptr;
    QPointer<CustomerSummaryCard> _summary;
    QList<QPushButton *> _chips;
    QStackedWidget *_listPages = nullptr;
    InvoiceCardList *_list = nullptr;
    QLabel *_emptyText = nullptr;
};

} // namespace tarvello
