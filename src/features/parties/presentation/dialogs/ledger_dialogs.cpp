// The party ledger's money dialogs.
#include "features/parties/presentation/dialogs/ledger_dialogs.h"

#include "core/models/record_fields.h"
#include "core/presentation/widgets/busy_button.h"
#include "core/presentation/widgets/theme_follow.h"
#include "core/theme/palette.h"
#include "core/utils/indian_money_format.h"
#include "features/inventory/presentation/bloc/run_then.h"
#include "features/parties/domain/ledger_rules.h"
#include "features/parties/presentation/bloc/parties_repository.h"
#include "features/parties/presentation/widgets/parties_style.h"

#include <QtCore/QUuid>
#include <QtGui/QGuiApplication>
#include <QtGui/QPalette>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QFrame>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

#include <nlohmann/json.hpp>

namespace tarvello {
namespace {

// Builds the modal forms that take payments and record supplier bills, over a shared base that
// lays out the heading, body, error line and buttons. A derived constructor fills the body;
// pressing Save calls its save(), which reads and checks the fields on the UI thread and copies
// the values into a function. runWrite calls that function with the repository on a worker thread
// and brings a WriteOutcome back. Success keeps the note and closes the dialog; a failure shows
// its text and leaves the form open. While _saving is set, a second write is not started.
struct WriteOutcome
{
    bool ok = false;
    QString text; // the success note, or the error
};

QLabel *dialogCaption(const QString &text, QWidget *parent)
{
    QLabel *label = parties_style::plainText(text, parent);
    label->setProperty("role", QStringLiteral("secondary"));
    return label;
}

// A tinted summary box with a vertical layout.
QFrame *summaryBox(QWidget *parent, const QString &objectName, QRgb colour)
{
    auto *frame = new QFrame(parent);
    frame->setObjectName(objectName);
    QColor tint = QColor::fromRgba(colour);
    // 28 of 255 is about 11% opacity, so the window shows through the fill, while the border below
    // takes the colour as it was given.
    tint.setAlpha(28);
    // The rule is tied to the object name because QLabel is itself a QFrame: a bare QFrame
    // selector would put the border and fill on the labels inside the box too.
    frame->setStyleSheet(QStringLiteral("QFrame#%1 { background: %2; border: 1px solid %3; border-radius: %4px; }")
                             .arg(objectName, palette::css(tint.rgba()), palette::css(colour))
                             .arg(palette::radius::kSmall));
    // Callers fetch this layout again with frame->layout() and cast it to QVBoxLayout without a
    // null check, so its type has to stay a vertical box.
    auto *layout = new QVBoxLayout(frame);
    layout->setContentsMargins(
        palette::spacing::kMedium, palette::spacing::kSmall, palette::spacing::kMedium, palette::spacing::kSmall);
    return frame;
}

QPushButton *outlined(const QString &text, QRgb colour, QWidget *parent, const QString &objectName)
{
    auto *button = new QPushButton(text, parent);
    button->setObjectName(objectName);
    // Push buttons in a QDialog are auto-default, so Enter would press this one while it holds the
    // focus. With that turned off, Enter stays with the dialog's default button, Save.
    button->setAutoDefault(false);
    // %1 stands twice in the sheet, so the text and the border take the same colour from a single
    // argument.
    button->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: 1px solid %1; border-radius: %2px; "
                                         "padding: 6px 10px; background: transparent; }")
                              .arg(palette::css(colour))
                              .arg(palette::radius::kSmall));
    return button;
}

} // namespace

// ---------------------------------------------------------------------------------
// LedgerMoneyDialog
// ---------------------------------------------------------------------------------

LedgerMoneyDialog::LedgerMoneyDialog(QWidget *parent, std::shared_ptr<PartiesRepository> books, const QString &title,
    const QString &saveLabel, QRgb saveColour)
    : QDialog(parent)
    , _books(std::move(books))
{
    setModal(true);
    setWindowTitle(title);
    setMinimumWidth(460);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(
        palette::spacing::kSection, palette::spacing::kLarge, palette::spacing::kSection, palette::spacing::kLarge);
    outer->setSpacing(palette::spacing::kMedium);
    QLabel *heading = parties_style::plainText(title, this, QStringLiteral("dialogTitleLabel"));
    heading->setStyleSheet(
        QStringLiteral("font-size: %1px; font-weight: %2;").arg(palette::font::kTitle).arg(palette::font::kBold));
    outer->addWidget(heading);
    // Derived constructors run after this one and add their fields here, so the fields land
    // between the heading and the error line although the rows below are already in place.
    _body = new QVBoxLayout;
    _body->setSpacing(palette::spacing::kSmall);
    outer->addLayout(_body);
    _error = parties_style::tinted(QString(), palette::state::kError, false, this, QStringLiteral("dialogErrorLabel"));
    _error->setWordWrap(true);
    _error->hide();
    outer->addWidget(_error);
    auto *actions = new QHBoxLayout;
    actions->addStretch();
    QPushButton *cancel = parties_style::quietButton(QStringLiteral("Cancel"), this, QStringLiteral("cancelButton"));
    // Cancel is ignored while a write runs: pressing it would not take the payment back, and the
    // outcome still has to be shown on this form.
    connect(cancel, &QPushButton::clicked, this, [this] {
        if (!_saving)
            reject();
    });
    actions->addWidget(cancel);
    // The label goes through button text, where a single & marks a keyboard shortcut. That is why
    // callers write "&&" for a label that should show an ampersand.
    _save = new BusyButton(saveLabel, this);
    _save->setObjectName(QStringLiteral("saveButton"));
    // Enter in a line edit presses the default button, so a form can be filled in and saved from
    // the keyboard.
    _save->setDefault(true);
    _save->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border-radius: %2px; "
                                        "padding: 8px 14px; font-weight: %3; } QPushButton:disabled { opacity: 0.5; }")
                             .arg(palette::css(saveColour))
                             .arg(palette::radius::kSmall)
                             .arg(palette::font::kBold));
    // The lambda calls save() at click time, when the derived dialog is complete, so the derived
    // version runs. Calling save() directly in this constructor would not reach it.
    connect(_save, &QPushButton::clicked, this, [this] { save(); });
    actions->addWidget(_save);
    outer->addLayout(actions);
}

// Asks isHidden(), not isVisible(): the first tells whether the label itself was hidden, while the
// second is false for any label in a dialog that is not on screen yet. A message set before the
// dialog opens is therefore still reported.
QString LedgerMoneyDialog::errorText() const
{
    return _error->isHidden() ? QString() : _error->text();
}

// Empty text hides the line, so showError({}) is the way to clear an earlier message.
void LedgerMoneyDialog::showError(const QString &text)
{
    _error->setText(text);
    _error->setVisible(!text.isEmpty());
}

// Takes one write at a time: a call made while another is in flight is dropped, so a double press
// on Save cannot book a payment twice. `write` runs on a worker thread, so it must work from
// values captured beforehand and never read a widget. The text it returns becomes the success
// note, and a std::exception it throws becomes the error line.
void LedgerMoneyDialog::runWrite(std::function<QString(PartiesRepository &)> write)
{
    if (_saving)
        return;
    _saving = true;
    showError({});
    _save->setBusy(true);
    // The worker gets its own shared_ptr instead of reading _books through `this`, so the
    // repository stays alive for as long as the write needs it, whatever happens to the dialog.
    auto books = _books;
    runThen(
        this,
        [books, write] {
            WriteOutcome outcome;
            try {
                outcome.text = write(*books);
                // Set after the write has returned, so an exception leaves `ok` false and the text
                // is then taken as an error.
                outcome.ok = true;
            } catch (const std::exception &error) {
                outcome.text = QString::fromUtf8(error.what());
            }
            return outcome;
        },
        [this](const WriteOutcome &outcome) {
            // The busy state is lifted before the outcome is looked at, so after a failure the
            // user can correct the fields and press Save again.
            _saving = false;
            _save->setBusy(false);
            if (outcome.ok) {
                _success = outcome.text;
                accept();
            } else {
                showError(outcome.text);
            }
        });
}

// Builds the row of mode buttons and returns it for the caller to place. The buttons are collected
// in _chips, which markChips treats as one set with one choice, so a dialog can hold a single such
// row. `picked` is called on a click, not for the initial `selected`, which the caller must
// already hold.
QWidget *LedgerMoneyDialog::modeChips(
    const QStringList &modes, const QString &selected, std::function<void(const QString &)> picked)
{
    // The theme's segment look: the modes in a track, the chosen one raised on it.
    auto *track = new QFrame(this);
    track->setObjectName(QStringLiteral("modeChips"));
    track->setProperty("role", QStringLiteral("segmentTrack"));
    auto *layout = new QHBoxLayout(track);
    layout->setContentsMargins(3, 3, 3, 3);
    layout->setSpacing(2);
    for (const QString &mode : modes) {
        auto *chip = new QPushButton(mode, track);
        chip->setObjectName(QStringLiteral("modeChip"));
        // markChips finds the button for a mode by this property, so the match does not depend on
        // the text shown on the button.
        chip->setProperty("mode", mode);
        chip->setCheckable(true);
        chip->setAutoDefault(false);
        chip->setProperty("role", QStringLiteral("segment"));
        // A click on a checkable button toggles it, so pressing the chosen mode again would switch
        // it off. markChips sets the checked state of the whole set anew, which keeps the mode
        // raised and lowers the others; no button group does that here. It runs before `picked`,
        // so the callback finds the row already up to date.
        connect(chip, &QPushButton::clicked, this, [this, mode, picked] {
            markChips(mode);
            picked(mode);
        });
        layout->addWidget(chip);
        _chips.append(chip);
    }
    // A window colour with a lightness under 128 of 255 counts as dark. This has to be known
    // before markChips runs, since the caption ink is picked by it, and changeEvent later compares
    // against it.
    _dark = QGuiApplication::palette().color(QPalette::Window).lightness() < 128;
    markChips(selected);
    // The track is as wide as its modes; the dialog's row goes on beside it.
    auto *row = new QWidget(this);
    auto *rowLayout = new QHBoxLayout(row);
    rowLayout->setContentsMargins(0, 0, 0, 0);
    rowLayout->addWidget(track);
    rowLayout->addStretch();
    return row;
}

// Raises the button whose mode equals `selected` and lowers the others. It does not call `picked`,
// so code may use it to follow a change made elsewhere. A mode that has no button leaves the whole
// row unraised, while _chosenMode still remembers it.
void LedgerMoneyDialog::markChips(const QString &selected)
{
    _chosenMode = selected;
    for (QPushButton *chip : std::as_const(_chips)) {
        const bool on = chip->property("mode").toString() == selected;
        chip->setChecked(on);
        // The theme raises the chosen mode and writes it in its accent; the others take
        // the caption ink, which reads on the track (the segments' own grey does not quite).
        const QString padding
            = QStringLiteral("padding: %1px %2px;").arg(palette::spacing::kTight + 2).arg(palette::spacing::kMedium);
        const QRgb ink = palette::colours(_dark).captionText;
        chip->setStyleSheet(on ? QStringLiteral("QPushButton { %1 }").arg(padding)
                               : QStringLiteral("QPushButton { %1 color: %2; }").arg(padding, palette::css(ink)));
    }
}

// The ink is written into the buttons' own style sheets, so a switch between light and dark does
// not reach it by itself; the row is marked again with the remembered mode. Dialogs without mode
// buttons stop at the empty check.
void LedgerMoneyDialog::changeEvent(QEvent *event)
{
    QDialog::changeEvent(event);
    if (!_chips.isEmpty() && themeFlipped(event, _dark))
        markChips(_chosenMode);
}

QLineEdit *LedgerMoneyDialog::amountField(const QString &objectName)
{
    auto *field = new QLineEdit(this);
    field->setObjectName(objectName);
    // This is a hint for on-screen keyboards and does not restrict what can be typed or pasted, so
    // each save() has to parse and check the text itself.
    field->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    return field;
}

// Puts two labels at the ends of one line in a tinted box. Callers create them with the dialog as
// parent; adding the row to the box's layout moves them under the box, which then owns them.
void LedgerMoneyDialog::addSummary(const QString &objectName, QRgb colour, QWidget *left, QWidget *right)
{
    QFrame *summary = summaryBox(this, objectName, colour);
    auto *row = new QHBoxLayout;
    row->addWidget(left);
    row->addStretch();
    row->addWidget(right);
    qobject_cast<QVBoxLayout *>(summary->layout())->addLayout(row);
    body()->addWidget(summary);
}

// Adds a label and, beneath it, a row with the rupee sign, the field and optional buttons. The
// field has the stretch, so it takes the spare width and the buttons keep their own size. The
// caller must keep the returned pointer to read the amount later.
QLineEdit *LedgerMoneyDialog::addRupeeField(
    const QString &label, const QString &objectName, const QString &text, const QList<QWidget *> &buttons)
{
    body()->addWidget(parties_style::plainText(label, this));
    auto *row = new QHBoxLayout;
    row->addWidget(parties_style::plainText(QStringLiteral("₹ "), this));
    QLineEdit *field = amountField(objectName);
    field->setText(text);
    row->addWidget(field, 1);
    for (QWidget *button : buttons)
        row->addWidget(button);
    body()->addLayout(row);
    return field;
}

// ---------------------------------------------------------------------------------
// ReceivePaymentDialog
// ---------------------------------------------------------------------------------

ReceivePaymentDialog::ReceivePaymentDialog(
    QWidget *parent, std::shared_ptr<PartiesRepository> books, Invoice invoice, double due)
    : LedgerMoneyDialog(parent, std::move(books), QStringLiteral("💳 Receive Payment (Udhar Wasooli)"),
        QStringLiteral("✓ Save Receipt"), palette::state::kSuccessButton)
    , _invoice(std::move(invoice))
    , _due(due)
{
    setObjectName(QStringLiteral("receivePaymentDialog"));
    addSummary(QStringLiteral("receiptSummaryBox"), palette::accent::kBlue,
        parties_style::plainText(QStringLiteral("Invoice #") + money_flow::invoiceTail(_invoice.invoiceNumber), this,
            QStringLiteral("invoiceNumberLabel")),
        parties_style::plainText(
            QStringLiteral("Pending Due: ") + ledger::money(_due), this, QStringLiteral("pendingDueLabel")));
    QPushButton *full = parties_style::outlineButton(QStringLiteral("Full Due"), this, QStringLiteral("fullDueButton"));
    // The handler reads _amount when clicked, not now, so it may be connected before the field
    // exists. The button has to come first because it is passed into the field's row just below.
    connect(full, &QPushButton::clicked, this, [this] { _amount->setText(money_flow::exactText(_due)); });
    _amount = addRupeeField(QStringLiteral("Amount Received Now (₹)"), QStringLiteral("amountLineEdit"),
        money_flow::exactText(_due), { full });
    body()->addWidget(dialogCaption(QStringLiteral("Enter full amount or partial instalment"), this));

    body()->addWidget(parties_style::plainText(QStringLiteral("Payment Mode"), this));
    // The base marks the buttons on a click, so the callback has nothing to do but keep the mode
    // for save().
    body()->addWidget(modeChips(money_flow::kReceiptModes, _mode, [this](const QString &mode) { _mode = mode; }));

    body()->addWidget(parties_style::plainText(QStringLiteral("Note / Reference (Optional)"), this));
    _note = new QLineEdit(this);
    _note->setObjectName(QStringLiteral("noteLineEdit"));
    _note->setPlaceholderText(QStringLiteral("e.g. GPay / 1st Instalment"));
    body()->addWidget(_note);
    _amount->setFocus();
    // The field opens with the whole due. Selecting it lets the first key typed replace the
    // figure, so a part payment needs no deleting first.
    _amount->selectAll();
}

// Takes more than the due without refusing it, unlike the supplier forms, because a customer may
// hand over a larger note. The repository applies at most what the invoice owes and returns the
// rest as change.
void ReceivePaymentDialog::save()
{
    const double amount = money_flow::amountOrZero(_amount->text());
    // Written as a negated comparison so that NaN is turned away together with zero and negative
    // amounts; `amount <= 0` would let NaN through.
    if (!(amount > 0))
        return;
    const QString invoiceId = _invoice.id;
    const QString mode = _mode;
    const QString note = _note->text().trimmed();
    runWrite([invoiceId, mode, note, amount](PartiesRepository &books) -> QString {
        // With 500 owing and 600 typed, the invoice takes 500 and 100 comes back; the message then
        // gets 600 received and 100 change. A blank note is passed as no note at all, not as empty
        // text.
        const double change = books.recordInvoicePayment(
            invoiceId, note.isEmpty() ? std::nullopt : std::optional<QString>(note), mode, amount);
        return money_flow::receiptMessage(amount, change, mode);
    });
}

// ---------------------------------------------------------------------------------
// PaySupplierDialog
// ---------------------------------------------------------------------------------

PaySupplierDialog::PaySupplierDialog(QWidget *parent, std::shared_ptr<PartiesRepository> books, JsonMap bill)
    : LedgerMoneyDialog(parent, std::move(books), QStringLiteral("💸 Pay Supplier (Udhar Chukao)"),
        QStringLiteral("✓ Save && Deduct Due"), palette::state::kSuccessButton)
    , _bill(std::move(bill))
    , _due(money_flow::billDue(_bill))
{
    setObjectName(QStringLiteral("paySupplierDialog"));
    addSummary(QStringLiteral("paySummaryBox"), palette::state::kError,
        parties_style::plainText(
            QStringLiteral("Bill #") + money_flow::billLabel(_bill), this, QStringLiteral("billNumberLabel")),
        parties_style::tinted(QStringLiteral("Pending Due: ") + ledger::money(_due), palette::state::kError, true, this,
            QStringLiteral("pendingDueLabel")));
    QPushButton *full = parties_style::outlineButton(QStringLiteral("Full Due"), this, QStringLiteral("fullDueButton"));
    connect(full, &QPushButton::clicked, this, [this] { _amount->setText(money_flow::exactText(_due)); });
    QPushButton *half = parties_style::outlineButton(QStringLiteral("50%"), this, QStringLiteral("halfDueButton"));
    // Fills in half of the due the dialog opened with, not half of what stands in the field, so
    // pressing it twice gives the same figure.
    connect(half, &QPushButton::clicked, this, [this] { _amount->setText(money_flow::halfText(_due)); });
    _amount = addRupeeField(QStringLiteral("Payment Amount (₹)"), QStringLiteral("amountLineEdit"),
        money_flow::exactText(_due), { full, half });

    body()->addWidget(parties_style::plainText(QStringLiteral("Payment Mode"), this));
    // The callback uses _referenceLabel and _reference, which are created further down. That works
    // because it runs on a click and not while the row is being built.
    body()->addWidget(modeChips(money_flow::kPayModes, _mode, [this](const QString &mode) { pickMode(mode); }));
    _referenceLabel = parties_style::plainText(QString(), this, QStringLiteral("referenceLabel"));
    body()->addWidget(_referenceLabel);
    _reference = new QLineEdit(this);
    _reference->setObjectName(QStringLiteral("referenceLineEdit"));
    body()->addWidget(_reference);
    // The label was created empty; this gives it and the placeholder their first texts, and so has
    // to follow the creation of both.
    pickMode(_mode);
    _amount->setFocus();
    _amount->selectAll();
}

// Keeps the mode and rewords the reference field to suit it. Text already typed there stays, and
// save() splits it by the mode chosen last. The buttons are not marked here, since a click has
// done that before this is called.
void PaySupplierDialog::pickMode(const QString &mode)
{
    _mode = mode;
    _referenceLabel->setText(money_flow::referenceLabel(mode));
    _reference->setPlaceholderText(money_flow::referenceHint(mode));
}

void PaySupplierDialog::save()
{
    const double amount = money_flow::amountOrZero(_amount->text());
    if (!(amount > 0))
        return;
    // An empty text means the amount may go through. The check comes before runWrite, so an excess
    // is answered at once on the form without a call to the database.
    const QString refusal = money_flow::overDueRefusal(amount, _due);
    if (!refusal.isEmpty()) {
        showError(refusal);
        return;
    }
    // The one text field serves two columns: the mode decides how its text is divided between the
    // payment's note and its reference.
    const money_flow::ReferenceSplit split = money_flow::splitReference(_mode, _reference->text());
    const QString billId = readString(_bill, "id");
    const QString mode = _mode;
    // An amount within a paisa above the due is taken as the due: the message names what
    // the bill took.
    const double applied = std::min(amount, _due);
    runWrite([billId, mode, split, amount, applied](PartiesRepository &books) -> QString {
        // The repository gets the typed amount and itself holds it to what the bill still owes;
        // `applied` is for the message. If 100.005 passes the check against a due of 100, the bill
        // takes 100 and the message says 100 too. The note goes before the reference in this call.
        books.recordPurchasePayment(split.note, mode, billId, split.reference, amount);
        return money_flow::payMessage(applied, mode);
    });
}

// ---------------------------------------------------------------------------------
// OnAccountPaymentDialog
// ---------------------------------------------------------------------------------

OnAccountPaymentDialog::OnAccountPaymentDialog(
    QWidget *parent, std::shared_ptr<PartiesRepository> books, Contact party, double due)
    : LedgerMoneyDialog(parent, std::move(books),
        party.type == ContactType::vendor ? QStringLiteral("💸 Pay Opening Due (On Account)")
                                          : QStringLiteral("💳 Receive Opening Due (On Account)"),
        QStringLiteral("✓ Save Payment"), palette::state::kSuccessButton)
    , _party(std::move(party))
    , _due(due)
    , _mode(_party.type == ContactType::vendor ? QStringLiteral("UPI") : QStringLiteral("Cash"))
{
    // The title was picked from `party` in the base initialiser, which runs before `party` is
    // moved into _party; from here on _party is the one to read. _mode is initialised from
    // _party.type, so _party has to be declared ahead of _mode in the class.
    setObjectName(QStringLiteral("onAccountPaymentDialog"));
    const bool vendor = _party.type == ContactType::vendor;
    addSummary(QStringLiteral("onAccountSummaryBox"), palette::accent::kBlue,
        parties_style::plainText(_party.name, this),
        parties_style::plainText(
            QStringLiteral("Opening Due: ") + ledger::money(_due), this, QStringLiteral("openingDueLabel")));
    body()->addWidget(
        dialogCaption(QStringLiteral("No bill carries this due; the payment lowers the opening amount."), this));
    _amount = addRupeeField(vendor ? QStringLiteral("Payment Amount (₹)") : QStringLiteral("Amount Received Now (₹)"),
        QStringLiteral("amountLineEdit"), money_flow::exactText(_due));
    body()->addWidget(parties_style::plainText(QStringLiteral("Payment Mode"), this));
    // A vendor is paid and a customer pays in, so the two get different mode lists. The starting
    // mode, UPI for a vendor and Cash otherwise, has to be in the matching list for a button to
    // show as raised.
    body()->addWidget(modeChips(vendor ? money_flow::kPayModes : money_flow::kReceiptModes, _mode,
        [this](const QString &mode) { _mode = mode; }));
    body()->addWidget(parties_style::plainText(QStringLiteral("Note / Reference (Optional)"), this));
    _reference = new QLineEdit(this);
    _reference->setObjectName(QStringLiteral("referenceLineEdit"));
    body()->addWidget(_reference);
    _amount->setFocus();
    _amount->selectAll();
}

void OnAccountPaymentDialog::save()
{
    const double amount = money_flow::amountOrZero(_amount->text());
    if (!(amount > 0))
        return;
    // The repository refuses an excess over the opening amount as well; checking here first gives
    // the answer without starting a write.
    const QString refusal = money_flow::overDueRefusal(amount, _due);
    if (!refusal.isEmpty()) {
        showError(refusal);
        return;
    }
    const bool vendor = _party.type == ContactType::vendor;
    // A customer's receipt keeps its text as a note, as the invoice receipts do.
    const money_flow::ReferenceSplit split
        = money_flow::splitReference(vendor ? _mode : QStringLiteral("Cash"), _reference->text());
    const QString contactId = _party.id;
    const QString mode = _mode;
    // The member keeps the figure with the dialog, while the worker gets the local copy below so
    // that it need not read the dialog from another thread. It is set before the write has run, so
    // it means a stored payment only once the dialog has been accepted.
    _applied = std::min(amount, _due);
    const double applied = _applied;
    runWrite([contactId, mode, split, amount, applied, vendor](PartiesRepository &books) -> QString {
        // The reference comes before the note here, the reverse of recordPurchasePayment. Both are
        // optional strings, so the compiler would accept them swapped.
        books.recordOnAccountPayment(contactId, amount, mode, split.reference, split.note);
        // The receipt text takes an amount of change; it is 0 because anything above the due has
        // been refused already.
        return vendor ? money_flow::payMessage(applied, mode) : money_flow::receiptMessage(applied, 0, mode);
    });
}

// ---------------------------------------------------------------------------------
// AdjustPurchasePaymentDialog
// ---------------------------------------------------------------------------------

AdjustPurchasePaymentDialog::AdjustPurchasePaymentDialog(
    QWidget *parent, std::shared_ptr<PartiesRepository> books, JsonMap bill)
    : LedgerMoneyDialog(parent, std::move(books), QStringLiteral("✎ Edit Bill Payment / Udhar"),
        QStringLiteral("Save Changes"), palette::state::kSuccessButton)
    , _bill(std::move(bill))
    , _total(readDouble(_bill, "total_amount"))
{
    setObjectName(QStringLiteral("adjustPurchasePaymentDialog"));
    const QString stored = readString(_bill, "payment_method");
    // A bill with no stored method opens as Credit. A stored method outside the offered modes
    // leaves no button raised, yet it stays in _mode and is written back unless another mode is
    // picked.
    _mode = stored.isEmpty() ? QStringLiteral("Credit") : stored;

    QFrame *summary = summaryBox(this, QStringLiteral("adjustSummaryBox"), palette::accent::kGrey);
    auto *top = new QHBoxLayout;
    top->addWidget(parties_style::plainText(QStringLiteral("Bill #") + money_flow::billLabel(_bill), summary));
    top->addStretch();
    top->addWidget(parties_style::plainText(QStringLiteral("Total Bill: ") + ledger::money(_total), summary));
    auto *second = new QHBoxLayout;
    // Both summary labels start empty; updateSummary fills them from the paid field once that
    // exists.
    _paidSummary
        = parties_style::tinted(QString(), palette::state::kSuccess, true, summary, QStringLiteral("paidSummaryLabel"));
    second->addWidget(_paidSummary);
    second->addStretch();
    _dueSummary = parties_style::plainText(QString(), summary, QStringLiteral("dueSummaryLabel"));
    second->addWidget(_dueSummary);
    auto *summaryLayout = qobject_cast<QVBoxLayout *>(summary->layout());
    summaryLayout->addLayout(top);
    summaryLayout->addLayout(second);
    body()->addWidget(summary);

    auto *quick = new QHBoxLayout;
    QPushButton *udhar = outlined(
        QStringLiteral("Mark Full Udhar (₹0 Paid)"), palette::state::kError, this, QStringLiteral("markUdharButton"));
    QPushButton *paid
        = outlined(QStringLiteral("Mark Full Paid"), palette::state::kSuccess, this, QStringLiteral("markPaidButton"));
    quick->addWidget(udhar);
    quick->addWidget(paid);
    body()->addLayout(quick);

    _paid = addRupeeField(QStringLiteral("Paid Amount (₹)"), QStringLiteral("paidLineEdit"),
        money_flow::exactText(readDouble(_bill, "paid_amount")));
    // Connected after the field got its first text, so that text raises no update; the explicit
    // updateSummary() at the end of the constructor covers it.
    connect(_paid, &QLineEdit::textChanged, this, [this] { updateSummary(); });

    body()->addWidget(parties_style::plainText(QStringLiteral("Payment Mode"), this));
    body()->addWidget(modeChips(money_flow::kAdjustModes, _mode, [this](const QString &mode) { pickMode(mode); }));
    body()->addWidget(parties_style::plainText(QStringLiteral("Notes / Cheque / UTR / Remarks"), this));
    _notes = new QLineEdit(this);
    _notes->setObjectName(QStringLiteral("notesLineEdit"));
    _notes->setText(readString(_bill, "notes"));
    body()->addWidget(_notes);

    // Setting the text raises textChanged, which refreshes the summary, so the two quick buttons
    // need to handle just the amount and the mode. Neither stores anything until Save is pressed.
    connect(udhar, &QPushButton::clicked, this, [this] {
        _paid->setText(QStringLiteral("0"));
        pickMode(QStringLiteral("Credit"));
    });
    connect(paid, &QPushButton::clicked, this, [this] {
        _paid->setText(money_flow::exactText(_total));
        pickMode(QStringLiteral("Cash"));
    });
    updateSummary();
    _paid->setFocus();
    _paid->selectAll();
}

// Marks the buttons itself because the quick buttons change the mode without a click on the row.
// After a click on the row this repeats the marking with the same mode, which changes nothing.
void AdjustPurchasePaymentDialog::pickMode(const QString &mode)
{
    _mode = mode;
    markChips(mode);
}

// Recomputes both figures from the text on each change, so the summary shows what Save would send
// and not what the bill has stored. The due turns to the error colour while anything is left to
// pay and to grey at zero.
void AdjustPurchasePaymentDialog::updateSummary()
{
    const double paid = money_flow::amountOrZero(_paid->text());
    const double due = money_flow::adjustDue(_total, paid);
    _paidSummary->setText(QStringLiteral("Paid: ") + ledger::money(paid));
    _dueSummary->setText(QStringLiteral("Due (Udhar): ") + ledger::money(due));
    _dueSummary->setStyleSheet(QStringLiteral("QLabel { color: %1; font-weight: %2; }")
                                   .arg(palette::css(due > 0 ? palette::state::kError : palette::accent::kGrey))
                                   .arg(palette::font::kBold));
}

// Sends the new total paid on the bill, not a further payment: raising 400 to 700 sends 700, not
// 300. Zero is a valid figure here, as it is what marking full udhar enters, so there is no check
// for a positive amount. The repository holds the figure between 0 and the bill's total.
void AdjustPurchasePaymentDialog::save()
{
    const double paid = money_flow::amountOrZero(_paid->text());
    const QString notes = _notes->text().trimmed();
    const QString billId = readString(_bill, "id");
    const QString mode = _mode;
    const QString label = money_flow::billLabel(_bill);
    runWrite([billId, mode, notes, paid, label](PartiesRepository &books) -> QString {
        books.updatePurchasePaymentStatus(
            notes.isEmpty() ? std::nullopt : std::optional<QString>(notes), mode, billId, paid);
        return money_flow::adjustMessage(label);
    });
}

// ---------------------------------------------------------------------------------
// RecordPurchaseDialog
// ---------------------------------------------------------------------------------

RecordPurchaseDialog::RecordPurchaseDialog(QWidget *parent, std::shared_ptr<PartiesRepository> books, Contact party,
    std::vector<JsonMap> products, QDateTime now)
    : LedgerMoneyDialog(parent, std::move(books), QStringLiteral("📦 Supplier Purchase (Stock-In) — ") + party.name,
        QStringLiteral("Save Purchase && Add Stock"), palette::accent::kAmber)
    , _party(std::move(party))
    , _products(std::move(products))
    , _now(std::move(now))
{
    setObjectName(QStringLiteral("recordPurchaseDialog"));
    body()->addWidget(parties_style::plainText(QStringLiteral("Supplier Bill / Invoice No."), this));
    _billNumber = new QLineEdit(this);
    _billNumber->setObjectName(QStringLiteral("billNumberLineEdit"));
    // The suggested number is built from the time passed in, not from the clock. The user may
    // replace it, and save() generates another if the field is left blank.
    _billNumber->setText(money_flow::generatedBillNumber(_now.toMSecsSinceEpoch(), 8));
    body()->addWidget(_billNumber);

    QFrame *box = summaryBox(this, QStringLiteral("addItemBox"), palette::accent::kOrange);
    auto *boxLayout = qobject_cast<QVBoxLayout *>(box->layout());
    boxLayout->addWidget(parties_style::plainText(QStringLiteral("Add Item to Purchase Bill (Auto Stock-In)"), box));
    // With no products the picker, quantity and cost fields are not created. Their pointers stay
    // null, which pickProduct, addLine and the focus call at the end check for. No line can then
    // be added, so Save stays disabled.
    if (_products.empty()) {
        boxLayout->addWidget(
            parties_style::tinted(QStringLiteral("No products in Inventory yet. Please add items in Inventory first."),
                palette::state::kError, false, box, QStringLiteral("noProductsLabel")));
    } else {
        boxLayout->addWidget(dialogCaption(QStringLiteral("Select Product"), box));
        _product = new QComboBox(box);
        _product->setObjectName(QStringLiteral("productComboBox"));
        // Each product adds exactly one entry in the same order, an unnamed one included, so a
        // combo index is also an index into _products. pickProduct and addLine rely on this;
        // skipping or sorting entries here would make them read the wrong product.
        for (const JsonMap &product : _products) {
            const QString name = readString(product, "name");
            QString shown = name.isEmpty() ? QStringLiteral("Item") : name;
            // A service (track_stock 0) keeps no stock, so it shows none; a row written
            // before the flag existed keeps stock.
            if (!fields::valueOf(product, "track_stock") || fields::isNumberOne(product, "track_stock"))
                shown += QStringLiteral(" (Stock: ") + ledger::quantityText(readDouble(product, "current_stock"))
                    + QLatin1Char(')');
            _product->addItem(shown);
        }
        boxLayout->addWidget(_product);
        auto *row = new QHBoxLayout;
        auto *qtyColumn = new QVBoxLayout;
        qtyColumn->addWidget(dialogCaption(QStringLiteral("Qty Purchased"), box));
        _quantity = amountField(QStringLiteral("quantityLineEdit"));
        _quantity->setText(QStringLiteral("10"));
        qtyColumn->addWidget(_quantity);
        auto *costColumn = new QVBoxLayout;
        costColumn->addWidget(dialogCaption(QStringLiteral("Purchase Cost / Unit (₹)"), box));
        _cost = amountField(QStringLiteral("costLineEdit"));
        costColumn->addWidget(_cost);
        row->addLayout(qtyColumn, 1);
        row->addLayout(costColumn, 1);
        QPushButton *add = parties_style::outlineButton(QStringLiteral("Add"), box, QStringLiteral("addLineButton"));
        connect(add, &QPushButton::clicked, this, &RecordPurchaseDialog::addLine);
        row->addWidget(add, 0, Qt::AlignBottom);
        boxLayout->addLayout(row);
        // Adding the first entry has already selected it, before this connection existed, so no
        // signal will come for it. The direct pickProduct(0) fills in that product's cost.
        connect(_product, &QComboBox::currentIndexChanged, this, &RecordPurchaseDialog::pickProduct);
        pickProduct(0);
    }
    body()->addWidget(box);

    _linesBox = new QWidget(this);
    _linesBox->setObjectName(QStringLiteral("purchaseLines"));
    _linesLayout = new QVBoxLayout(_linesBox);
    _linesLayout->setContentsMargins(0, 0, 0, 0);
    body()->addWidget(_linesBox);
    _total = parties_style::plainText(QString(), this, QStringLiteral("billTotalLabel"));
    _total->setStyleSheet(QStringLiteral("font-weight: %1;").arg(palette::font::kBold));
    body()->addWidget(_total);

    auto *payRow = new QHBoxLayout;
    auto *paidColumn = new QVBoxLayout;
    paidColumn->addWidget(dialogCaption(QStringLiteral("Amount Paid to Supplier Now (₹)"), this));
    _paid = amountField(QStringLiteral("paidLineEdit"));
    _paid->setText(QStringLiteral("0"));
    paidColumn->addWidget(_paid);
    paidColumn->addWidget(dialogCaption(QStringLiteral("Put 0 if bought on Credit (Udhar)"), this));
    payRow->addLayout(paidColumn, 1);
    _mode = new QComboBox(this);
    _mode->setObjectName(QStringLiteral("modeComboBox"));
    _mode->addItems(money_flow::kStockInModes);
    _mode->setCurrentText(QStringLiteral("Cash"));
    payRow->addWidget(_mode, 0, Qt::AlignTop);
    body()->addLayout(payRow);
    _referenceLabel = dialogCaption(QString(), this);
    _reference = new QLineEdit(this);
    _reference->setObjectName(QStringLiteral("referenceLineEdit"));
    body()->addWidget(_referenceLabel);
    body()->addWidget(_reference);
    // textActivated is raised by the user's choice and not by setCurrentText, so pickMode can set
    // the combo box without calling itself again.
    connect(_mode, &QComboBox::textActivated, this, &RecordPurchaseDialog::pickMode);
    // The reference field is of use once some money is paid, so typing an amount has to show or
    // hide it at once.
    connect(_paid, &QLineEdit::textChanged, this, [this] { updateReference(); });
    // Puts the form in its empty state: no total shown, Save disabled, reference hidden while
    // nothing is paid. It touches the total, mode, paid and reference widgets, so it has to come
    // after all of them are created.
    renderLines();
    if (_product)
        _product->setFocus();
}

// Replaces the cost with the chosen product's stored price, along with anything typed there for
// the product before. A combo box reports -1 when nothing is selected, so the index is checked
// before it is used on _products.
void RecordPurchaseDialog::pickProduct(int index)
{
    if (index < 0 || static_cast<std::size_t>(index) >= _products.size() || !_cost)
        return;
    // The exact cost, so that an untouched field never writes a rounded purchase price back.
    _cost->setText(money_flow::exactText(readDouble(_products[static_cast<std::size_t>(index)], "purchase_price")));
}

// Copies the chosen product and the typed figures into a new line on the form; nothing reaches the
// database until save(). Adding the same product again makes a second line and does not raise the
// first one's quantity, so it can be bought at two rates on one bill.
void RecordPurchaseDialog::addLine()
{
    if (!_product || _product->currentIndex() < 0)
        return;
    const JsonMap &product = _products[static_cast<std::size_t>(_product->currentIndex())];
    const double quantity = money_flow::amountOrZero(_quantity->text());
    if (!(quantity > 0))
        return;
    const double cost = money_flow::amountOrZero(_cost->text());
    // A cost of zero passes, so goods received free can still be stocked in; a negative one would
    // lower the bill's total.
    if (cost < 0) {
        showError(QStringLiteral("The purchase cost cannot be negative."));
        return;
    }
    // Clears the message of an earlier refusal, now that this line is accepted.
    showError({});
    money_flow::Line line;
    line.productId = readString(product, "id");
    const QString name = readString(product, "name");
    line.name = name.isEmpty() ? QStringLiteral("Item") : name;
    const QString unit = readString(product, "unit");
    line.unit = unit.isEmpty() ? QStringLiteral("pcs") : unit;
    line.quantity = quantity;
    line.unitCost = cost;
    _lines.append(line);
    renderLines();
}

void RecordPurchaseDialog::removeLine(int index)
{
    if (index < 0 || index >= _lines.size())
        return;
    _lines.removeAt(index);
    renderLines();
}

// Keeps the paid amount in step with the mode. Credit sets it to 0; another mode fills in the
// whole total if the field reads exactly 0 and the bill has a total. On a bill of 1200, choosing
// UPI turns 0 into 1200 and going back to Credit makes it 0 again. A part payment such as 500, or
// text that cannot be read as a number, is left alone. Lines added afterwards do not change the
// amount.
void RecordPurchaseDialog::pickMode(const QString &mode)
{
    _mode->setCurrentText(mode);
    if (mode == QLatin1String("Credit")) {
        _paid->setText(QStringLiteral("0"));
    } else if (money_flow::readAmount(_paid->text()) == std::optional<double>(0.0) && billTotal() > 0) {
        _paid->setText(money_flow::exactText(billTotal()));
    }
    updateReference();
}

void RecordPurchaseDialog::updateReference()
{
    const QString mode = _mode->currentText();
    // On credit or with nothing paid there is no payment to refer to, so the field is hidden. Its
    // text is kept and shows again when the field returns, but save() leaves it out while it is
    // hidden.
    const bool shown = mode != QLatin1String("Credit") && money_flow::amountOrZero(_paid->text()) > 0;
    _referenceLabel->setText(money_flow::stockInReferenceLabel(mode));
    _referenceLabel->setVisible(shown);
    _reference->setVisible(shown);
}

void RecordPurchaseDialog::renderLines()
{
    // takeAt hands the layout item over to the caller, and deleting the item does not delete its
    // widget, so the two are released separately.
    while (QLayoutItem *item = _linesLayout->takeAt(0)) {
        if (QWidget *old = item->widget()) {
            // This can run from a click on a remove button inside the very row being cleared.
            // Deleting the row at once would destroy the button while its signal is still being
            // handled, so deletion waits for the event loop. Hiding it first keeps the old row
            // from showing beside the new ones.
            old->hide();
            old->deleteLater();
        }
        delete item;
    }
    if (!_lines.isEmpty())
        _linesLayout->addWidget(parties_style::plainText(QStringLiteral("Items in this Purchase Bill:"), _linesBox));
    for (int i = 0; i < _lines.size(); ++i) {
        const money_flow::Line &line = _lines.at(i);
        auto *row = new QWidget(_linesBox);
        row->setObjectName(QStringLiteral("purchaseLineRow"));
        auto *layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        auto *texts = new QVBoxLayout;
        texts->addWidget(parties_style::plainText(line.name + QStringLiteral(" (+")
                + ledger::quantityText(line.quantity) + QLatin1Char(' ') + line.unit + QLatin1Char(')'),
            row, QStringLiteral("lineTitleLabel")));
        texts->addWidget(dialogCaption(
            QStringLiteral("Rate: ₹") + money_flow::plainNumber(line.unitCost) + QStringLiteral(" / ") + line.unit,
            row));
        layout->addLayout(texts, 1);
        layout->addWidget(parties_style::plainText(ledger::money(line.total()), row));
        auto *remove = new QToolButton(row);
        remove->setObjectName(QStringLiteral("removeLineButton"));
        remove->setText(QStringLiteral("🗑"));
        remove->setToolTip(QStringLiteral("Remove"));
        remove->setStyleSheet(QStringLiteral("color: %1;").arg(palette::css(palette::state::kError)));
        // Captures the position by value; it holds good until the next renderLines, which replaces
        // the button.
        connect(remove, &QToolButton::clicked, this, [this, i] { removeLine(i); });
        layout->addWidget(remove);
        _linesLayout->addWidget(row);
    }
    _total->setVisible(!_lines.isEmpty());
    _total->setText(QStringLiteral("Total Purchase Bill: ") + ledger::money(billTotal()));
    // A bill needs at least one line. save() checks the same again before it builds anything.
    saveButton()->setEnabled(!_lines.isEmpty());
    updateReference();
}

void RecordPurchaseDialog::save()
{
    if (_lines.isEmpty() || isSaving())
        return;
    const double total = billTotal();
    // Besides turning away a negative bill, this keeps the std::clamp below valid, as its upper
    // bound may not lie under its lower bound of 0.
    if (total < 0)
        return;
    const money_flow::Paid read = money_flow::readPaid(_paid->text(), total);
    // No amount means the text was refused, and `error` then says why. *read.amount may be read
    // only after this check.
    if (!read.amount) {
        showError(read.error);
        return;
    }
    const double paid = *read.amount;
    // A bill of 1000 with 250 paid leaves 750. The clamp keeps the remainder between 0 and the
    // total, so rounding cannot store a tiny negative due.
    const double remaining = std::clamp(total - paid, 0.0, total);
    const QString billNumber = _billNumber->text().trimmed();
    JsonMap purchase = JsonMap::object();
    purchase["supplier_id"] = _party.id.toStdString();
    purchase["supplier_name"] = _party.name.toStdString();
    // A cleared number field gets one generated from the time of saving, so the bill is not stored
    // with a blank number.
    purchase["reference_number"]
        = (billNumber.isEmpty() ? money_flow::generatedBillNumber(QDateTime::currentMSecsSinceEpoch(), 0) : billNumber)
              .toStdString();
    // The bill is dated when it is saved, not when the form was opened, so _now is not used here.
    purchase["date"] = QDateTime::currentDateTime().toString(Qt::ISODateWithMs).toStdString();
    purchase["total_amount"] = total;
    purchase["paid_amount"] = paid;
    purchase["remaining_amount"] = remaining;
    purchase["payment_method"] = _mode->currentText().toStdString();
    // Goes by whether the field is hidden, so a reference typed for one mode is not stored after
    // the user has switched to Credit or set the paid amount to 0.
    purchase["payment_reference"] = !_reference->isHidden() ? _reference->text().trimmed().toStdString() : "";
    // Worked out from the same paid and remaining figures that are stored beside it, so the three
    // agree.
    purchase["status"] = money_flow::ledgerStatus(paid, remaining).toStdString();
    purchase["notes"] = "Manual supplier stock-in";
    std::vector<JsonMap> items;
    for (const money_flow::Line &line : std::as_const(_lines))
        items.push_back(line.toMap(false));
    // Counts lines, not units: two lines of 10 pieces each are reported as 2 item(s).
    const qsizetype count = _lines.size();
    runWrite([purchase, items, count](PartiesRepository &books) -> QString {
        // The supplier is the party the dialog was opened for, so there is no new supplier to
        // store along with the bill.
        books.insertPurchaseWithItems(purchase, items, std::nullopt);
        return QStringLiteral("Purchase saved! Stock increased for ") + QString::number(count)
            + QStringLiteral(" item(s).");
    });
}

// ---------------------------------------------------------------------------------
// BillPaymentDialog
// ---------------------------------------------------------------------------------

BillPaymentDialog::BillPaymentDialog(
    QWidget *parent, std::shared_ptr<PartiesRepository> books, JsonMap bill, QString currencySymbol)
    : LedgerMoneyDialog(parent, std::move(books),
        QStringLiteral("Pay Supplier: ")
            + (readString(bill, "supplier_name").isEmpty() ? QStringLiteral("Vendor")
                                                           : readString(bill, "supplier_name")),
        QStringLiteral("Confirm Payment"), palette::state::kSuccessButton)
    , _bill(std::move(bill))
    , _due(money_flow::listDue(_bill))
    , _symbol(std::move(currencySymbol))
{
    // The title read the supplier's name from `bill` in the base initialiser, before the bill was
    // moved into _bill. From here on the bill has to be read from _bill.
    setObjectName(QStringLiteral("billPaymentDialog"));
    const QString reference = readString(_bill, "reference_number");
    body()->addWidget(
        dialogCaption(QStringLiteral("Bill #") + (reference.isEmpty() ? readString(_bill, "id") : reference)
                + QStringLiteral(" • Due: ") + formatIndianMoney(_due, _symbol),
            this));
    body()->addWidget(parties_style::plainText(QStringLiteral("Payment Amount (₹)"), this));
    _amount = amountField(QStringLiteral("amountLineEdit"));
    // Shows two decimals, so the text can differ slightly from the due: 99.996 appears as 100.00.
    // A negative due is shown as 0.00, which save() then ignores as not being a payment.
    _amount->setText(QString::number(std::max(0.0, _due), 'f', 2));
    body()->addWidget(_amount);
    body()->addWidget(parties_style::plainText(QStringLiteral("Payment Mode"), this));
    _mode = new QComboBox(this);
    _mode->setObjectName(QStringLiteral("modeComboBox"));
    _mode->addItems(
        { QStringLiteral("Cash"), QStringLiteral("Bank Transfer"), QStringLiteral("UPI"), QStringLiteral("Cheque") });
    _mode->setCurrentText(QStringLiteral("Bank Transfer"));
    body()->addWidget(_mode);
    _amount->setFocus();
    _amount->selectAll();
}

void BillPaymentDialog::save()
{
    const double amount = money_flow::amountOrZero(_amount->text());
    if (!(amount > 0))
        return;
    // The margin of 0.01 makes room for the rounded figure the form opens with. A due of 99.996 is
    // offered as 100.00, which is within 100.006 and passes; 100.01 is refused.
    if (amount > _due + 0.01) {
        showError(QStringLiteral("Payment cannot exceed the pending due of ") + formatIndianMoney(_due, _symbol)
            + QLatin1Char('.'));
        return;
    }
    const QString mode = _mode->currentText().isEmpty() ? QStringLiteral("Cash") : _mode->currentText();
    const QString billId = readString(_bill, "id");
    // Copied so that the worker formats its message without reading the dialog's members.
    const QString symbol = _symbol;
    runWrite([billId, mode, amount, symbol](PartiesRepository &books) -> QString {
        // This form has no field for a note or a reference, so both are passed as absent.
        books.recordPurchasePayment(std::nullopt, mode, billId, std::nullopt, amount);
        return QStringLiteral("Payment of ") + formatIndianMoney(amount, symbol)
            + QStringLiteral(" recorded successfully!");
    });
}

} // namespace tarvello
