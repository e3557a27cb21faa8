// One quotation on the quotations tab: number, status badge, party, amount, dates, the
// lines in one line, and its actions.
#pragma once

#include "core/models/quotation.h"

#include <QtWidgets/QFrame>

#include <functional>
#include <optional>

class QHBoxLayout;
class QLabel;
class QPushButton;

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
    // Shows another quotation in the same card: its texts change, and the edit and
    // conversion buttons and the billed tag come and go with what the quotation allows.
    void showQuotation(const Quotation &quotation, const QDateTime &now);

private:
    void showBadge(const QDateTime &now);
    void showActions();

    Quotation _quotation;
    const QuotationCardActions *_actions;
    std::optional<int> _badge; // the badge shown (its colours), none before the first
    QLabel *_icon = nullptr;
    QLabel *_number = nullptr;
    QLabel *_status = nullptr;
    QLabel *_party = nullptr;
    QLabel *_amount = nullptr;
    QLabel *_date = nullptr;
    QLabel *_items = nullptr;
    QHBoxLayout *_buttons = nullptr;
    QPushButton *_edit = nullptr;
    QPushButton *_convert = nullptr;
    QLabel *_billed = nullptr;
};

} // namespace tarvello
