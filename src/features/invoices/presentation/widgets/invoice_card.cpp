// The invoice card.
#include "features/invoices/presentation/widgets/invoice_card.h"

#include "core/theme/palette.h"
#include "features/invoices/domain/invoice_desk.h"
#include "features/invoices/presentation/widgets/desk_style.h"

#include <QtGui/QMouseEvent>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLayout>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

namespace tarvello {

// Lays out one invoice as a fixed-height card and turns clicks on it into calls of the shared
// InvoiceCardActions. The constructor writes the labels once from the card's own copies of the
// invoice and contact, so changed data needs a new card. The action struct is held by plain
// pointer and must outlive the card; its functions are looked up at click time, and an empty one
// or a null pointer does nothing. resizeEvent() shortens the buttons recorded in _labelled when
// the card is narrow, and setCurrent() has dress() draw or remove the cursor's ring.
InvoiceCard::InvoiceCard(
    const Invoice &invoice, std::optional<Contact> contact, const InvoiceCardActions *actions, QWidget *parent)
    : QFrame(parent)
    , _invoice(invoice)
    , _contact(std::move(contact))
    , _actions(actions)
{
    setObjectName(QStringLiteral("invoiceCard"));
    // Lower than the list's row by kSmall, which leaves the gap between cards: with a kSmall of 8
    // the card takes 140 of the row's 148 px.
    setFixedHeight(kHeight - palette::spacing::kSmall);
    setCursor(Qt::PointingHandCursor);
    const bool cancelled = invoice_desk::isCancelled(_invoice);
    setProperty("role", QStringLiteral("card"));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(
        palette::spacing::kLarge, palette::spacing::kMedium, palette::spacing::kLarge, palette::spacing::kSmall);
    layout->setSpacing(palette::spacing::kTight);

    auto *top = new QHBoxLayout;
    auto *left = new QVBoxLayout;
    left->setSpacing(2);
    auto *number = new QLabel(this);
    number->setTextFormat(Qt::PlainText);
    number->setText(QStringLiteral("#") + _invoice.invoiceNumber);
    number->setObjectName(QStringLiteral("invoiceNumberLabel"));
    number->setStyleSheet(QStringLiteral("QLabel { font-weight: %1; font-size: %2px; }")
                              .arg(palette::font::kHeavy)
                              .arg(palette::font::kBody + 2));
    left->addWidget(number);
    // The contact's name wins over the one stored on the invoice; if the name picked is empty, the
    // walk-in text stands in.
    QString customer = _contact ? _contact->name : _invoice.customerName.value_or(QString());
    if (customer.isEmpty())
        customer = QStringLiteral("Walk-in Customer");
    left->addWidget(desk_style::secondary(customer, this, QStringLiteral("customerLabel")));
    // One line serves two optional facts, and a doctor's name hides the custom field. A field
    // value of 12 without a label reads "Ref: 12".
    QString extra;
    if (!_invoice.doctorName.value_or(QString()).isEmpty())
        extra = QStringLiteral("⚕ Dr. ") + *_invoice.doctorName;
    else if (!_invoice.customFieldValue.value_or(QString()).isEmpty())
        extra = _invoice.customFieldLabel.value_or(QStringLiteral("Ref")) + QStringLiteral(": ")
            + *_invoice.customFieldValue;
    auto *extraLabel = desk_style::secondary(extra, this, QStringLiteral("extraLabel"));
    extraLabel->setVisible(!extra.isEmpty());
    left->addWidget(extraLabel);
    top->addLayout(left, 1);

    auto *right = new QVBoxLayout;
    right->setSpacing(2);
    auto *amount = new QLabel(invoice_desk::money(_invoice.totalAmount), this);
    amount->setObjectName(QStringLiteral("amountLabel"));
    amount->setAlignment(Qt::AlignRight);
    amount->setStyleSheet(QStringLiteral("QLabel { font-weight: %1; font-size: %2px; }")
                              .arg(palette::font::kHeavy)
                              .arg(palette::font::kBody + 3));
    right->addWidget(amount, 0, Qt::AlignRight);
    right->addWidget(desk_style::badge(invoice_desk::statusWord(_invoice), desk_style::statusColour(_invoice), this,
                         QStringLiteral("statusBadge")),
        0, Qt::AlignRight);
    top->addLayout(right);
    layout->addLayout(top);

    auto *second = new QHBoxLayout;
    second->addWidget(desk_style::secondary(invoice_desk::dateText(_invoice.date) + QStringLiteral("  •  ")
            + QString::number(_invoice.items.size()) + QStringLiteral(" item(s)"),
        this, QStringLiteral("dateLabel")));
    second->addStretch(1);
    // Cancelled is tested first, so a void invoice with money still open shows no due amount. A
    // settled one gets neither label.
    if (cancelled) {
        second->addWidget(desk_style::tinted(
            QStringLiteral("Cancelled (Void)"), palette::kind::kInactive, true, this, QStringLiteral("dueLabel")));
    } else if (_invoice.remainingAmount > 0) {
        second->addWidget(desk_style::tinted(QStringLiteral("Due: ") + invoice_desk::money(_invoice.remainingAmount),
            palette::state::kDeepRed, true, this, QStringLiteral("dueLabel")));
    }
    layout->addLayout(second);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(palette::spacing::kTight);
    // Builds the click handler for a member of the Handler type. The inner lambda keeps the member
    // pointer, not the function, and so calls what the struct holds when the click comes.
    // receivePayment takes no contact, which is why the pay button has a lambda of its own.
    const auto run = [this](const InvoiceCardActions::Handler InvoiceCardActions::*member) {
        return [this, member] {
            if (_actions && _actions->*member)
                (_actions->*member)(this, _invoice, _contact);
        };
    };
    if (!cancelled && _invoice.remainingAmount > 0) {
        auto *pay = desk_style::action(
            QStringLiteral("₹ Receive Pay"), this, QStringLiteral("receivePayButton"), palette::dialog_accent::kGreen);
        connect(pay, &QPushButton::clicked, this, [this] {
            if (_actions && _actions->receivePayment)
                _actions->receivePayment(this, _invoice);
        });
        buttons->addWidget(pay);
        // The full text is kept because resizeEvent() overwrites the button's own. It has to be a
        // symbol, a space, then the words, as it is split at the first space.
        _labelled.append({ pay, pay->text() });
    }
    auto *view = desk_style::action(QStringLiteral("👁 View"), this, QStringLiteral("viewButton"));
    connect(view, &QPushButton::clicked, this, run(&InvoiceCardActions::view));
    buttons->addWidget(view);
    _labelled.append({ view, view->text() });
    auto *print = desk_style::action(QStringLiteral("🖨 Print Bill"), this, QStringLiteral("printBillButton"));
    connect(print, &QPushButton::clicked, this, run(&InvoiceCardActions::printA4));
    buttons->addWidget(print);
    _labelled.append({ print, print->text() });
    auto *edit = desk_style::action(QStringLiteral("✎ Edit / Return"), this, QStringLiteral("editReturnButton"));
    connect(edit, &QPushButton::clicked, this, run(&InvoiceCardActions::edit));
    buttons->addWidget(edit);
    _labelled.append({ edit, edit->text() });
    buttons->addStretch(1);
    // Shows a symbol at any width, so it stays out of _labelled and gets its tooltip and
    // accessible name here.
    auto *share = desk_style::action(
        QStringLiteral("💬"), this, QStringLiteral("whatsAppBillButton"), palette::reports::kWhatsApp);
    share->setToolTip(QStringLiteral("WhatsApp Reminder / Bill"));
    share->setAccessibleName(QStringLiteral("WhatsApp Reminder / Bill"));
    connect(share, &QPushButton::clicked, this, run(&InvoiceCardActions::shareWhatsApp));
    buttons->addWidget(share);
    auto *more = desk_style::action(QStringLiteral("⋮"), this, QStringLiteral("moreButton"));
    more->setToolTip(QStringLiteral("More actions"));
    more->setAccessibleName(QStringLiteral("More actions"));
    connect(more, &QPushButton::clicked, this, run(&InvoiceCardActions::more));
    buttons->addWidget(more);
    layout->addLayout(buttons);
    dress();
}

void InvoiceCard::setCurrent(bool current)
{
    // The list may set the state a card already has; leaving here spares the restyling.
    if (_current == current)
        return;
    _current = current;
    dress();
}

// An empty style sheet takes the ring away. The selector names the card, so the border does not
// spread to the labels and buttons inside.
void InvoiceCard::dress()
{
    // The theme's card look, with the keyboard cursor's ring on top.
    setStyleSheet(_current ? QStringLiteral("QFrame#invoiceCard { border: 2px solid %1; }")
                                 .arg(palette::css(palette::dialog_accent::kBlue))
                           : QString());
}

void InvoiceCard::resizeEvent(QResizeEvent *event)
{
    QFrame::resizeEvent(event);
    // Below this width the action row shows each button's symbol, its words in the tooltip.
    const bool compact = width() < 640;
    for (const auto &[button, text] : std::as_const(_labelled)) {
        // "🖨 Print Bill" has its symbol as section 0 and "Print Bill" from section 1 on. A card
        // 639 px wide shows the symbol, one of 640 the whole text.
        const QString shown = compact ? text.section(QLatin1Char(' '), 0, 0) : text;
        if (button->text() != shown)
            button->setText(shown);
        button->setToolTip(compact ? text.section(QLatin1Char(' '), 1) : QString());
        // Set at both widths, so that assistive tools read the words even when a bare symbol is
        // shown.
        button->setAccessibleName(text.section(QLatin1Char(' '), 1));
    }
    // The row is laid out again here, with the texts just set: a card placed by the list
    // can miss the layout request their change posts, and would keep the symbols' widths
    // with the words in them ("Vi" for "View").
    if (QLayout *rows = layout())
        rows->activate();
}

// A left-button release inside the card counts as a tap; dragging off before letting go cancels
// it. Clicks on the action buttons are taken by the buttons themselves and do not arrive here.
void InvoiceCard::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && _actions
        && _actions->view) {
        _actions->view(this, _invoice, _contact);
        // Leaves without touching the card after the handler has run. The base class would mark
        // the event ignored and so pass it on to the parent.
        return;
    }
    QFrame::mouseReleaseEvent(event);
}

} // namespace tarvello
