// One invoice of the desk's list: number, customer, amount and status, date and items,
// what is due, and the action row.
#pragma once

#include "core/models/contact.h"
#include "core/models/invoice.h"

#include <QtCore/QList>
#include <QtWidgets/QFrame>

#include <utility>

class QPushButton;

#include <functional>
#include <optional>

namespace tarvello {

// What the card's buttons do; each gets the invoice and its card contact. An empty
// function leaves its button without effect.
struct InvoiceCardActions
{
    using Handler
        = std::function<void(QWidget *context, const Invoice &invoice, const std::optional<Contact> &contact)>;
    std::function<void(QWidget *context, const Invoice &invoice)> receivePayment;
    Handler view; // the document preview; also a tap on the card
    Handler printA4;
    Handler edit; // "Edit / Return"
    Handler shareWhatsApp;
    Handler more; // the invoice actions sheet
};

class InvoiceCard final : public QFrame
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(InvoiceCard)

public:
    // The height every card takes in the list.
    static constexpr int kHeight = 148;

    InvoiceCard(const Invoice &invoice, std::optional<Contact> contact, const InvoiceCardActions *actions,
        QWidget *parent = nullptr);

    // Drawn with the focus ring while the list's keyboard cursor is on it.
    void setCurrent(bool current);
    const Invoice &invoice() const { return _invoice; }

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void dress();

    Invoice _invoice;
    std::optional<Contact> _contact;
    const InvoiceCardActions *_actions;
    bool _current = false;
    // The labelled buttons with their full text and their symbol, shown alone when the
    // card is too narrow for the words.
    QList<std::pair<QPushButton *, QString>> _labelled;
};

} // namespace tarvello
