// The invoice cards of the visible list: a list view whose cards are made only as they
// scroll into view, with the keyboard cursor moved by the arrow keys.
#pragma once

#include "features/invoices/domain/invoice_desk.h"
#include "features/invoices/presentation/widgets/invoice_card.h"

#include <QtCore/QAbstractListModel>
#include <QtWidgets/QListView>

#include <memory>
#include <vector>

namespace tarvello {

// One row per visible invoice; its display text is "#number" and the customer, for tests
// and assistive tools.
class InvoiceCardModel final : public QAbstractListModel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(InvoiceCardModel)

public:
    explicit InvoiceCardModel(QObject *parent = nullptr);

    void reset(std::shared_ptr<const invoice_desk::InvoiceDeskIndex> index, std::vector<int> visible);
    // More rows after those shown: `visible` starts with the rows shown, and `index` holds
    // their invoices where the one shown held them.
    void extend(std::shared_ptr<const invoice_desk::InvoiceDeskIndex> index, std::vector<int> visible);
    int invoiceAt(int row) const { return _visible[std::size_t(row)]; }
    const invoice_desk::InvoiceDeskIndex *desk() const { return _index.get(); }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

private:
    std::shared_ptr<const invoice_desk::InvoiceDeskIndex> _index;
    std::vector<int> _visible;
};

class InvoiceCardList final : public QListView
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(InvoiceCardList)

public:
    InvoiceCardList(const InvoiceCardActions *actions, QWidget *parent = nullptr);

    InvoiceCardModel *cards() const { return _model; }
    // The cards made so far (those that have been in view).
    int madeCards() const;
    // The card of `row`, or null while it has not been in view.
    InvoiceCard *cardAt(int row) const;
    // After a reset: the keyboard cursor back on the card of invoice `invoiceId` when it is
    // still listed, and the list scrolled to `scroll` (as far as it goes).
    void restorePlace(int scroll, const QString &invoiceId);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void makeVisibleCards();

    InvoiceCardModel *_model;
    const InvoiceCardActions *_actions;
};

} // namespace tarvello
