// The lazily built invoice card list.
#include "features/invoices/presentation/widgets/invoice_card_list.h"

#include "core/theme/palette.h"

#include <QtCore/QTimer>

#include <QtGui/QKeyEvent>
#include <QtWidgets/QScrollBar>
#include <algorithm>

namespace tarvello {

// Shows a long invoice list through a light model and builds a row's card widget only when the row
// comes into or next to the view. Model rows map through _visible to positions in a shared,
// read-only desk index; reset() and extend() replace both together. Model changes, resizing,
// scrolling and cursor moves lead to makeVisibleCards(), which finds the rows in view from the
// scroll bar and fills those without a card. A card once made stays while its row does, until a
// reset drops it.
InvoiceCardModel::InvoiceCardModel(QObject *parent)
    : QAbstractListModel(parent)
{ }

void InvoiceCardModel::reset(std::shared_ptr<const invoice_desk::InvoiceDeskIndex> index, std::vector<int> visible)
{
    beginResetModel();
    _index = std::move(index);
    _visible = std::move(visible);
    endResetModel();
}

// Inserting rows instead of resetting keeps the cards, cursor and scroll position of the rows
// shown. With 50 shown and 80 in `visible`, rows 50 to 79 are inserted; a null index or no added
// rows falls back to reset().
void InvoiceCardModel::extend(std::shared_ptr<const invoice_desk::InvoiceDeskIndex> index, std::vector<int> visible)
{
    const int shown = rowCount();
    if (!index || int(visible.size()) <= shown) {
        reset(std::move(index), std::move(visible));
        return;
    }
    beginInsertRows({}, shown, int(visible.size()) - 1);
    _index = std::move(index);
    _visible = std::move(visible);
    endInsertRows();
}

// The list is flat, so a valid parent has no rows. Counting 0 without an index also keeps data()
// from reaching a null _index.
int InvoiceCardModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() || !_index ? 0 : int(_visible.size());
}

QVariant InvoiceCardModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const int i = invoiceAt(index.row());
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole) {
        const invoice_desk::DeskInvoice &invoice = _index->row(i);
        const Contact *contact = _index->cardContact(i);
        QString customer = contact ? contact->name : invoice.customerName.value_or(QString());
        return QString(QStringLiteral("#") + invoice.invoiceNumber + QStringLiteral(" ") + customer);
    }
    // Width 0 leaves the width to the view; the height is the one the scroll arithmetic counts on.
    if (role == Qt::SizeHintRole)
        return QSize(0, InvoiceCard::kHeight);
    return {};
}

InvoiceCardList::InvoiceCardList(const InvoiceCardActions *actions, QWidget *parent)
    : QListView(parent)
    , _model(new InvoiceCardModel(this))
    , _actions(actions)
{
    setObjectName(QStringLiteral("invoiceCardList"));
    setModel(_model);
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    // Makes the scroll bar count pixels. makeVisibleCards() divides its value by the card height,
    // which would pick the wrong rows if it counted items.
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFrameShape(QFrame::NoFrame);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSpacing(0);
    viewport()->setAutoFillBackground(false);
    setStyleSheet(QStringLiteral("QListView#invoiceCardList { background: transparent; }"));
    // Made once the reset has laid the rows out.
    connect(_model, &QAbstractItemModel::modelReset, this,
        [this] { QTimer::singleShot(0, this, &InvoiceCardList::makeVisibleCards); });
    connect(_model, &QAbstractItemModel::rowsInserted, this,
        [this] { QTimer::singleShot(0, this, &InvoiceCardList::makeVisibleCards); });
    connect(this, &QAbstractItemView::activated, this, [this](const QModelIndex &index) {
        if (InvoiceCard *card = cardAt(index.row()); card && _actions && _actions->view) {
            // Not null here: a card was found, and a model without an index has no rows to hold
            // one.
            const invoice_desk::InvoiceDeskIndex &desk = *_model->desk();
            const int i = _model->invoiceAt(index.row());
            const Contact *contact = desk.cardContact(i);
            _actions->view(card, card->invoice(), contact ? std::optional<Contact>(*contact) : std::nullopt);
        }
    });
}

int InvoiceCardList::madeCards() const
{
    int made = 0;
    for (int row = 0; row < _model->rowCount(); ++row) {
        if (indexWidget(_model->index(row)))
            ++made;
    }
    return made;
}

InvoiceCard *InvoiceCardList::cardAt(int row) const
{
    return qobject_cast<InvoiceCard *>(indexWidget(_model->index(row)));
}

// The order matters: the layout gives the scroll bar the range that setValue() clips to, and
// setting the cursor may scroll the view by itself, so the saved scroll is put back after it. The
// last call covers a scroll value that did not change and so caused no scrollContentsBy().
void InvoiceCardList::restorePlace(int scroll, const QString &invoiceId)
{
    doItemsLayout();
    const invoice_desk::InvoiceDeskIndex *desk = _model->desk();
    if (desk && !invoiceId.isEmpty()) {
        for (int row = 0; row < _model->rowCount(); ++row) {
            if (desk->row(_model->invoiceAt(row)).id == invoiceId) {
                setCurrentIndex(_model->index(row));
                break;
            }
        }
    }
    verticalScrollBar()->setValue(scroll);
    makeVisibleCards();
}

void InvoiceCardList::resizeEvent(QResizeEvent *event)
{
    QListView::resizeEvent(event);
    makeVisibleCards();
}

void InvoiceCardList::scrollContentsBy(int dx, int dy)
{
    QListView::scrollContentsBy(dx, dy);
    makeVisibleCards();
}

void InvoiceCardList::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    QListView::currentChanged(current, previous);
    // The old card still exists when scrolled out of view and would keep its ring there.
    if (previous.isValid()) {
        if (InvoiceCard *card = cardAt(previous.row()))
            card->setCurrent(false);
    }
    // currentIndex() is already the new one, so a card made here gets its ring at once. A row out
    // of view gets it later, when its card is made.
    makeVisibleCards();
    if (current.isValid()) {
        if (InvoiceCard *card = cardAt(current.row()))
            card->setCurrent(true);
    }
}

void InvoiceCardList::keyPressEvent(QKeyEvent *event)
{
    // Enter opens the preview of the card under the cursor, as a tap on it does.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && currentIndex().isValid()) {
        Q_EMIT activated(currentIndex());
        return;
    }
    // The menu key (or Shift+F10) opens the actions sheet of the card under the cursor.
    const bool menu
        = event->key() == Qt::Key_Menu || (event->key() == Qt::Key_F10 && event->modifiers() == Qt::ShiftModifier);
    if (menu && currentIndex().isValid()) {
        // Without a card or a handler the key goes on to the base class.
        if (InvoiceCard *card = cardAt(currentIndex().row()); card && _actions && _actions->more) {
            const invoice_desk::InvoiceDeskIndex *desk = _model->desk();
            const Contact *contact = desk->cardContact(_model->invoiceAt(currentIndex().row()));
            _actions->more(card, card->invoice(), contact ? std::optional<Contact>(*contact) : std::nullopt);
            return;
        }
    }
    QListView::keyPressEvent(event);
}

void InvoiceCardList::makeVisibleCards()
{
    const invoice_desk::InvoiceDeskIndex *desk = _model->desk();
    const int rows = _model->rowCount();
    if (!desk || rows == 0)
        return;
    // With the bar at 300 and a viewport 600 high, first is 300 / 148 = 2 and last is 900 / 148 +
    // 1 = 7, one row beyond the lowest visible; `rows - 1` caps it at the end of the list.
    const int first = std::max(0, verticalScrollBar()->value() / InvoiceCard::kHeight);
    const int last
        = std::min(rows - 1, (verticalScrollBar()->value() + viewport()->height()) / InvoiceCard::kHeight + 1);
    for (int row = first; row <= last; ++row) {
        const QModelIndex index = _model->index(row);
        // A card already made is kept: this runs on each scroll step, and setting another index
        // widget would delete the old one.
        if (indexWidget(index))
            continue;
        const int i = _model->invoiceAt(row);
        const Contact *contact = desk->cardContact(i);
        // The contact is copied into the card, which therefore keeps no pointer into a desk index
        // that a reset may release. The view owns the card once it is set as the index widget.
        auto *card = new InvoiceCard(
            desk->invoice(i), contact ? std::optional<Contact>(*contact) : std::nullopt, _actions, viewport());
        card->setCurrent(index == currentIndex());
        setIndexWidget(index, card);
    }
}

} // namespace tarvello
