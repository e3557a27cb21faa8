// The summary card of the customer a search finds: the party strip, who they are, their
// figures and usual items, and the statement, new-bill and sort actions.
#pragma once

#include "features/invoices/domain/invoice_desk.h"

#include <QtCore/QDate>
#include <QtWidgets/QFrame>

namespace tarvello {

class CustomerSummaryCard final : public QFrame
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CustomerSummaryCard)

public:
    // `view` holds the matching profiles and the one shown; `query` is the search as stored;
    // `dark` the theme it is dressed for.
    CustomerSummaryCard(const invoice_desk::DeskView &view, const QString &query, bool sortNewestFirst,
        const QDate &today, bool dark, QWidget *parent = nullptr);

Q_SIGNALS:
    void customerChosen(const QString &key);
    void sortToggled();
    void newBillRequested();
    void statementRequested();
};

} // namespace tarvello
