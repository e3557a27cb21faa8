// One quotation on the quotations tab: number, status badge, party, amount, dates, the
// lines in one line, and its actions.
#pragma once

#include "core/models/quotation.h"

#include <QtWidgets/QFrame>

#include <functional>

namespace tarvello {

// What the card's buttons do; an empty handler leaves its button doing nothing.
struct QuotationCardActions
{
    using Handler = std::function<void(QWidget *context, const Quotation &quotation)>;
    Handler view;
    Handler print;
    Handler edit;
    Handler convert;
    Handler remove;
};

class QuotationCard final : public QFrame
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(QuotationCard)

public:
    // `actions` must outlive the card; `now` decides the expired badge.
    QuotationCard(const Quotation &quotation, const QDateTime &now, const QuotationCardActions *actions,
        QWidget *parent = nullptr);

    const Quotation &quotation() const { return _quotation; }

private:
    Quotation _quotation;
    const QuotationCardActions *_actions;
};

} // namespace tarvello
