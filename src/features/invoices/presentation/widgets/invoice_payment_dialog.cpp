// The receive-payment dialog.
#include "features/invoices/presentation/widgets/invoice_payment_dialog.h"

#include "core/net/async_task.h"
#include "core/presentation/widgets/busy_button.h"
#include "core/presentation/widgets/dialog_parts.h"
#include "core/presentation/widgets/validated_form.h"
#include "core/theme/palette.h"
#include "core/utils/failure_message.h"
#include "features/invoices/data/invoice_payment_book.h"
#include "features/invoices/domain/invoice_actions.h"
#include "features/invoices/domain/invoice_desk.h"
#include "features/invoices/presentation/widgets/desk_style.h"

#include <QtConcurrent/QtConcurrentRun>
#include <QtCore/QPointer>
#include <QtWidgets/QFrame>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

namespace tarvello {

namespace {

// Builds the form that takes a payment against one invoice, checks the typed amount and hands it
// to the book on a worker thread. Saving copies the form's values, raises _saving and starts the
// worker; a continuation then either shows the error and leaves the form usable, or closes the
// dialog and calls the stored callback. _saving is the state these steps share: while it is true,
// a second save() and reject() do nothing. _due is set once at construction, so the due label, the
// prefilled amount and the Full Due button work from the same figure.
constexpr int kDialogWidth = 440;

} // namespace

// The invoice is copied, so the dialog does not depend on the caller's object staying alive. The
// first payment mode is the initial choice, which means paymentModes() must not return an empty
// list: first() has no defined result on one.
InvoicePaymentDialog::InvoicePaymentDialog(
    const Invoice &invoice, std::shared_ptr<InvoicePaymentBook> book, Stored stored, QWidget *context)
    : OverlayDialog(context)
    , _invoice(invoice)
    , _due(invoice.remainingAmount)
    , _book(std::move(book))
    , _stored(std::move(stored))
    , _mode(invoice_desk::paymentModes().first())
{
    setObjectName(QStringLiteral("receivePaymentDialog"));
    const bool dark = isDark(context);
    const palette::Colours &c = palette::colours(dark);
    QFrame *card = dialogCard(QStringLiteral("receivePaymentCard"), dark, kDialogWidth);
    auto *layout = new QVBoxLayout(card);
    layout->setContentsMargins(
        palette::spacing::kSection, palette::spacing::kSection, palette::spacing::kSection, palette::spacing::kLarge);
    layout->setSpacing(palette::spacing::kMedium);
    layout->addWidget(dialogHeading(QStringLiteral("Receive Payment (Udhar Wasooli)"), card));

    auto *dueBox = new QFrame(card);
    dueBox->setObjectName(QStringLiteral("dueBox"));
    dueBox->setStyleSheet(QStringLiteral("QFrame#dueBox { background: %1; border-radius: %2px; }")
                              .arg(palette::css(c.cardBorder))
                              .arg(palette::radius::kSmall));
    auto *dueRow = new QHBoxLayout(dueBox);
    auto *number = new QLabel(dueBox);
    number->setObjectName(QStringLiteral("paymentInvoiceLabel"));
    // Plain text keeps an invoice number that happens to look like markup from being interpreted
    // as rich text.
    number->setTextFormat(Qt::PlainText);
    number->setText(QStringLiteral("#") + _invoice.invoiceNumber);
    number->setStyleSheet(QStringLiteral("QLabel { font-weight: %1; }").arg(palette::font::kBold));
    dueRow->addWidget(number);
    dueRow->addStretch(1);
    auto *due = new QLabel(QStringLiteral("Due: ") + invoice_desk::money(_due), dueBox);
    due->setObjectName(QStringLiteral("paymentDueLabel"));
    due->setStyleSheet(QStringLiteral("QLabel { color: %1; font-weight: %2; }")
                           .arg(palette::css(palette::state::kDeepRed))
                           .arg(palette::font::kBold));
    dueRow->addWidget(due);
    layout->addWidget(dueBox);

    auto *amountLabel = new QLabel(QStringLiteral("Amount Received Now (₹)"), card);
    layout->addWidget(amountLabel);
    auto *amountRow = new QHBoxLayout;
    _amount = decimalField(QStringLiteral("paymentAmountLineEdit"), QString(), card);
    _amount->setText(invoice_desk::amountFieldText(_due));
    amountLabel->setBuddy(_amount);
    auto *prefix = new QLabel(QStringLiteral("₹ "), card);
    amountRow->addWidget(prefix);
    amountRow->addWidget(_amount, 1);
    auto *fullDue = new QPushButton(QStringLiteral("Full Due"), card);
    fullDue->setObjectName(QStringLiteral("fullDueButton"));
    // Push buttons inside a QDialog are auto-default unless told otherwise, and a focused one
    // would then take the Enter key. Turning this off here, on the chips and on Cancel leaves
    // Enter to Save Receipt, the default button.
    fullDue->setAutoDefault(false);
    fullDue->setProperty("role", QStringLiteral("outline"));
    fullDue->setStyleSheet(QStringLiteral("QPushButton {") + desk_style::compactPadding() + QStringLiteral(" }"));
    connect(fullDue, &QPushButton::clicked, this, &InvoicePaymentDialog::fillFullDue);
    amountRow->addWidget(fullDue);
    layout->addLayout(amountRow);
    auto *hint = new QLabel(QStringLiteral("Enter full amount or partial instalment"), card);
    hint->setObjectName(QStringLiteral("amountHintLabel"));
    hint->setStyleSheet(QStringLiteral("QLabel { color: %1; font-size: %2px; }")
                            .arg(palette::css(c.secondaryText))
                            .arg(palette::font::kCaption));
    layout->addWidget(hint);
    _error = dialogErrorLabel(QStringLiteral("paymentErrorLabel"), dark, card);
    layout->addWidget(_error);
    // textEdited fires for typing but not for setText(), so a correction by the user clears the
    // old error. fillFullDue() changes the field through setText() and therefore has to hide the
    // label itself.
    connect(_amount, &QLineEdit::textEdited, _error, &QLabel::hide);

    auto *modeHeading = new QLabel(QStringLiteral("Payment Mode"), card);
    modeHeading->setStyleSheet(QStringLiteral("QLabel { font-weight: %1; }").arg(palette::font::kBold));
    layout->addWidget(modeHeading);
    auto *chips = new QHBoxLayout;
    chips->setSpacing(palette::spacing::kSmall);
    for (const QString &mode : invoice_desk::paymentModes()) {
        auto *chip = new QPushButton(card);
        // remove() edits the string in place, so it works on a copy of the const mode. A mode
        // called "Bank Transfer" would give the object name "modeChip_BankTransfer".
        chip->setObjectName(QStringLiteral("modeChip_") + QString(mode).remove(QLatin1Char(' ')));
        chip->setCheckable(true);
        chip->setAutoDefault(false);
        // The property keeps the mode exactly as listed. The button text cannot serve for
        // comparison, because chooseMode() adds a tick to it and escapes ampersands.
        chip->setProperty("mode", mode);
        chip->setStyleSheet(QStringLiteral("QPushButton { padding: %1px %2px; border-radius: %3px; border: 1px solid "
                                           "%4; } QPushButton:checked { background: %5; color: %6; border-color: %5; }"
                                           " QPushButton:focus { border: 2px solid %5; }")
                                .arg(palette::spacing::kTight)
                                .arg(palette::spacing::kMedium)
                                .arg(palette::radius::kSmall)
                                .arg(palette::css(c.cardBorder), palette::css(palette::dialog_accent::kGreen),
                                    palette::css(palette::dashboard::kOnAccent)));
        connect(chip, &QPushButton::clicked, this, [this, mode] { chooseMode(mode); });
        chips->addWidget(chip);
        _chips << chip;
    }
    chips->addStretch(1);
    layout->addLayout(chips);

    auto *noteLabel = new QLabel(QStringLiteral("Note / Reference (Optional)"), card);
    layout->addWidget(noteLabel);
    _note = new QLineEdit(card);
    _note->setObjectName(QStringLiteral("paymentNoteLineEdit"));
    styleInput(_note, QStringLiteral("e.g. GPay / 1st Instalment"), QString());
    noteLabel->setBuddy(_note);
    layout->addWidget(_note);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    _cancelButton = new QPushButton(QStringLiteral("Cancel"), card);
    _cancelButton->setObjectName(QStringLiteral("cancelButton"));
    _cancelButton->setAutoDefault(false);
    _cancelButton->setProperty("role", QStringLiteral("outline"));
    _cancelButton->setStyleSheet(QStringLiteral("QPushButton {") + desk_style::compactPadding() + QStringLiteral(" }"));
    connect(_cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(_cancelButton);
    _saveButton = new BusyButton(QStringLiteral("Save Receipt"), card);
    _saveButton->setObjectName(QStringLiteral("saveReceiptButton"));
    _saveButton->setDefault(true);
    _saveButton->setStyleSheet(
        QStringLiteral("QPushButton { background: %1; color: %2; padding: %3px %4px; "
                       "border-radius: %5px; font-weight: %6; }")
            .arg(palette::css(palette::dialog_accent::kGreen), palette::css(palette::dashboard::kOnAccent))
            .arg(palette::spacing::kSmall)
            .arg(palette::spacing::kLarge)
            .arg(palette::radius::kSmall)
            .arg(palette::font::kBold));
    connect(_saveButton, &QPushButton::clicked, this, &InvoicePaymentDialog::save);
    buttons->addWidget(_saveButton);
    layout->addLayout(buttons);

    // The chips were created without text, so this call gives them their labels as well as marking
    // the initial mode. It has to come after the loop that fills _chips.
    chooseMode(_mode);
    setContent(card);
    _amount->setFocus(Qt::OtherFocusReason);
    // With the prefilled due selected, the first key typed replaces it, so a partial amount needs
    // no deleting first.
    _amount->selectAll();
}

void InvoicePaymentDialog::fillFullDue()
{
    _amount->setText(invoice_desk::amountFieldText(_due));
    _error->hide();
}

// Makes the chips act as a single choice by setting the checked state of each one from the new
// mode. Clicking the chip that is already chosen makes Qt uncheck it; this pass checks it again,
// so one mode stays selected.
void InvoicePaymentDialog::chooseMode(const QString &mode)
{
    _mode = mode;
    for (QPushButton *chip : std::as_const(_chips)) {
        const bool chosen = chip->property("mode").toString() == mode;
        chip->setChecked(chosen);
        chip->setText(escapeAmpersands(
            chosen ? QStringLiteral("✓ ") + chip->property("mode").toString() : chip->property("mode").toString()));
    }
}

void InvoicePaymentDialog::showError(const QString &text)
{
    _error->setText(text);
    _error->show();
    // The error label takes up room only while visible, so the overlay is laid out again once it
    // has appeared.
    relayout();
}

// Cancel and the Escape key both end up here, so disabling the Cancel button alone would not keep
// the dialog open during a save.
void InvoicePaymentDialog::reject()
{
    if (!_saving)
        OverlayDialog::reject();
}

// Runs in two halves: checks and copies on the calling thread, then the storing on a worker. Input
// that cannot be read stops before _saving is raised, so the form stays as it was, with the error
// shown and the focus back in the amount field.
void InvoicePaymentDialog::save()
{
    if (_saving)
        return;
    const invoice_desk::TypedAmount typed = invoice_desk::readTypedAmount(_amount->text().trimmed());
    if (!typed.amount) {
        showError(typed.error);
        _amount->setFocus(Qt::OtherFocusReason);
        return;
    }
    const double amount = *typed.amount;
    const QString noteText = _note->text().trimmed();
    // A note of nothing but spaces is trimmed to empty and passed on as no note, not as an empty
    // string.
    const std::optional<QString> note = noteText.isEmpty() ? std::nullopt : std::optional<QString>(noteText);
    // The chips and fields stay enabled during the save, so the user can still change them.
    // Working from copies ensures that the mode and amount reported at the end are the ones that
    // were stored.
    const QString mode = _mode;
    _saving = true;
    _saveButton->setBusy(true);
    _cancelButton->setEnabled(false);
    _error->hide();
    // The worker captures values and its own share of the book, never the dialog, which may be
    // destroyed before receive() returns.
    QtConcurrent::run([book = _book, id = _invoice.id, amount, note, mode]() -> std::pair<double, std::exception_ptr> {
        try {
            return { book->receive(id, amount, note, mode), nullptr };
        } catch (...) {
            // The exception travels as part of the result. If it escaped into the future, a
            // continuation that takes a plain value would be skipped, leaving _saving true and the
            // dialog impossible to cancel.
            return { 0.0, std::current_exception() };
        }
    })
        .then(lifetimeSafeContext(),
            [self = QPointer<InvoicePaymentDialog>(this), amount, mode](
                const std::pair<double, std::exception_ptr> &outcome) {
                // The dialog can be gone by the time the worker finishes; the QPointer is then
                // null and there is nothing to update.
                if (!self)
                    return;
                // Both outcomes need this reset: after a failure the user must be able to save
                // again or cancel.
                self->_saving = false;
                self->_saveButton->setBusy(false);
                self->_cancelButton->setEnabled(true);
                if (outcome.second) {
                    // The amount stays as typed, so the user can try again or cancel.
                    self->showError(failureMessage(outcome.second, QStringLiteral("The payment could not be saved.")));
                    return;
                }
                // The callback is copied out before accept(), since closing may lead to the
                // dialog's destruction. From there on only this copy and the captured values are
                // used. outcome.first is what receive() returned, passed on as the change, and an
                // empty callback is skipped.
                const Stored stored = self->_stored;
                self->accept();
                if (stored)
                    stored(amount, outcome.first, mode);
            });
}

} // namespace tarvello
