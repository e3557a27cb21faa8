// The counter's save routine.
#include "features/billing/presentation/bloc/counter_save.h"

#include "features/billing/domain/counter_bill.h"
#include "features/billing/domain/place_of_supply.h"
#include "features/billing/domain/sale_invoice.h"
#include "features/billing/presentation/bloc/invoice_bloc.h"

#include <QtCore/QPromise>

#include <nlohmann/json.hpp>

#include <memory>

namespace tarvello {

namespace {

// Runs one save of the counter's bill as a coroutine. submit makes its checks, marks the bill as
// saving, learns whether the invoice is already stored (which decides between edit and new sale),
// collects prescription details, then builds, posts, prints and reports. The bill is shared state:
// isSaving also guards against a second submit, so the early exits between that mark and the end
// of the post go through stopSaving to release it. Once the post succeeds, a later failure no
// longer stops the flow.
std::optional<QString> filled(const QString &text)
{
    const QString trimmed = text.trimmed();
    return trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed);
}

// Gives nothing for missing details, a value that is not an object, an absent key, a value that is
// not a string, or blank text, so callers can fall back on one test. The checks come in this order
// because at() throws on an absent key.
std::optional<QString> detailText(const std::optional<JsonMap> &details, const char *key)
{
    if (!details || !details->is_object() || !details->contains(key) || !details->at(key).is_string())
        return std::nullopt;
    return filled(toQString(details->at(key)));
}

QString failureText(const std::exception_ptr &failure)
{
    return InvoiceBloc::errorText(failure);
}

} // namespace

// Turns the bloc's completion callback into a future that a coroutine can await. The callback
// shares ownership of the promise, which keeps it alive after this function has returned.
QFuture<void> postThroughInvoiceBloc(InvoiceBloc &bloc, bool isEdit, const Invoice &invoice,
    const std::optional<JsonMap> &details, const QString &quotationId)
{
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    QFuture<void> future = promise->future();
    InvoiceCompletion completer = [promise](std::exception_ptr failure) {
        // The exception has to be set before finish(), since a finished promise takes no more
        // results. finish() runs on both paths; without it the awaiting save would never resume.
        if (failure)
            promise->setException(failure);
        promise->finish();
    };
    // The quotation id travels only with a new sale; an edit does not pass it on.
    if (isEdit)
        bloc.add(EditInvoiceEvent { invoice, details, std::move(completer) });
    else
        bloc.add(CreateInvoiceEvent { invoice, details, std::move(completer), quotationId });
    return future;
}

CounterSaveFlow::CounterSaveFlow(CounterBill &bill, CounterSaveSeams seams, QObject *parent)
    : QObject(parent)
    , _bill(bill)
    , _seams(std::move(seams))
{ }

CounterSaveFlow::~CounterSaveFlow() = default;

// Releases the bill after a failed or cancelled save so that submit can run again. Cart and form
// are left as they are.
void CounterSaveFlow::stopSaving()
{
    _bill.isSaving = false;
    _bill.awaitingSaveResult = false;
    if (_seams.changed)
        _seams.changed();
}

void CounterSaveFlow::say(const QString &text, CounterMessage::Colour colour, int ms)
{
    if (_seams.message)
        _seams.message(CounterMessage { text, colour, ms });
}

Async<void> CounterSaveFlow::submit(bool print)
{
    // While a save is suspended at a co_await, the user can press save again; without this the
    // same bill could be posted twice.
    if (_bill.isSaving)
        co_return;
    // The typed name is matched against the parties as loaded now, so that the tax saved is
    // the tax of the party linked. The party is copied: the list may change while the save waits.
    _bill.matchTypedName(_seams.contacts ? _seams.contacts() : QList<Contact>());
    const std::optional<Contact> customer = _bill.customer() ? std::optional<Contact>(*_bill.customer()) : std::nullopt;

    if (_bill.isEditUnavailable()) {
        say(QStringLiteral("Cannot save: Invoice details unavailable after reload. Please select an invoice from "
                           "Invoices to edit."),
            CounterMessage::Colour::error, 4000);
        co_return;
    }
    if (_bill.cart.isEmpty()) {
        say(QStringLiteral("Please add at least one item to the cart"), CounterMessage::Colour::neutral, 4000);
        co_return;
    }
    // One clock reading serves the expiry check, the dates of a new sale and the update time, so
    // they agree even if the prescription step is left open past midnight.
    const QDateTime now = _seams.now();
    if (const std::optional<QString> refusal = expiredLineRefusal(_bill.cart.lines(), now)) {
        say(*refusal, CounterMessage::Colour::error);
        co_return;
    }

    // Set before the first co_await, because other code can run from there on and must already
    // find the bill marked.
    _bill.isSaving = true;
    _bill.awaitingSaveResult = true;
    if (_seams.changed)
        _seams.changed();

    // An invoice handed over that the books do not hold (a converted quotation) is a new sale.
    const std::optional<Invoice> given
        = _bill.effectiveInvoice() ? std::optional<Invoice>(*_bill.effectiveInvoice()) : std::nullopt;
    // Stays false when no invoice was handed over, which makes the save a new sale without asking
    // the database.
    bool isEdit = false;
    try {
        if (given)
            isEdit = co_await _seams.isStored(given->id);
    } catch (...) {
        stopSaving();
        say(failureText(std::current_exception()), CounterMessage::Colour::neutral);
        co_return;
    }

    SaleDraft draft;
    // An edit keeps the stored id, date and creation time, while a converted quotation gets a
    // fresh id and today's date like any new sale.
    draft.id = isEdit ? given->id : _seams.newId();
    draft.date = isEdit ? given->date : now;
    draft.createdAt = isEdit ? given->createdAt : now;

    CounterPrescriptionAsk ask;
    // Copied before the wait for the prescription details, so the fallbacks further down use the
    // doctor the question was asked with, even if the selection changes meanwhile.
    const std::optional<Doctor> doctor = _bill.selectedDoctor;
    ask.prescriberName = doctor ? filled(doctor->name) : filled(_bill.doctorName);
    ask.prescriberRegNo = doctor ? (doctor->regNo ? filled(*doctor->regNo) : std::nullopt) : filled(_bill.doctorRegNo);
    if (isEdit)
        ask.invoiceId = draft.id;
    for (const CartLine &line : _bill.cart.lines())
        ask.productIds.append(line.item.productId);
    ask.doctorAddress = doctor ? doctor->address : std::nullopt;

    std::optional<JsonMap> details;
    try {
        const PrescriptionCaptureResult captured = co_await _seams.capture(ask);
        // Nothing has been posted yet, so cancelling just releases the bill, without a message.
        if (captured.cancelled) {
            stopSaving();
            co_return;
        }
        details = captured.details;
    } catch (...) {
        stopSaving();
        say(failureText(std::current_exception()), CounterMessage::Colour::neutral);
        co_return;
    }

    // A new sale goes without a number: the posting takes the next one of the year inside
    // its transaction, so two counters never share one. An edit keeps its number.
    draft.invoiceNumber = isEdit ? _bill.invoiceNumber : QString();
    draft.userId = _seams.userId ? _seams.userId() : QStringLiteral("local_default_user");
    draft.now = now;
    draft.dueDate = _bill.dueDate.isValid() ? _bill.dueDate : now;
    draft.customer = customer ? &*customer : nullptr;
    draft.typedCustomerName = _bill.customerName;
    // No co_await stands between this and the _bill.totals() call below, so the cart is not edited
    // in between and lines and totals match, as buildSaleInvoice requires.
    draft.lines = _bill.cart.lines();
    draft.placeOfSupply = _bill.placeOfSupply;
    draft.currencySymbol = _seams.currencySymbol;
    // A name captured with the prescription wins over the picked doctor's, and that over the typed
    // one.
    draft.doctorName = detailText(details, "prescriber_name");
    if (!draft.doctorName)
        draft.doctorName = doctor ? filled(doctor->name) : filled(_bill.doctorName);
    draft.doctorRegNo = detailText(details, "prescriber_reg_no");
    if (!draft.doctorRegNo)
        draft.doctorRegNo = doctor && doctor->regNo ? filled(*doctor->regNo) : filled(_bill.doctorRegNo);
    draft.doctorId = doctor ? std::optional<QString>(doctor->id) : std::nullopt;
    draft.customFieldLabel = _bill.customFieldLabel;
    draft.customFieldValue = _bill.customFieldValue;
    Invoice invoice = buildSaleInvoice(draft, _bill.totals(), _seams.newId);

    _bill.awaitingSaveResult = true;
    try {
        co_await _seams.post(isEdit, invoice, details);
    } catch (...) {
        // The form keeps everything, so the bill can be corrected and saved again.
        stopSaving();
        say(failureText(std::current_exception()), CounterMessage::Colour::neutral);
        co_return;
    }

    // Comes after the post, so that a reload finds the sale already in the books.
    if (_seams.reloadShared)
        _seams.reloadShared();
    // A new sale was posted with an empty number, so the one it was given is read back before the
    // print and the messages use it.
    if (!isEdit) {
        try {
            invoice.invoiceNumber = co_await _seams.storedNumber(invoice.id);
        } catch (...) {
            // Saved all the same; the bill's own number is in the invoice list.
        }
    }
    const QString number = invoice.invoiceNumber;
    _lastSaved = invoice;

    // Stays empty when no print was asked for, which the messages below tell apart from a
    // cancelled or failed one.
    std::optional<PrintResult> printed;
    if (print) {
        try {
            printed = co_await _seams.print(invoice, customer);
        } catch (...) {
            // The sale is already stored, so an exception from the printer only counts as a failed
            // print and the flow goes on.
            printed = PrintResult::failed;
        }
    }

    // For a new sale isSaving is not cleared here, so a submit during the wait for the preview
    // number cannot post the same cart again.
    _bill.awaitingSaveResult = false;
    if (isEdit) {
        _bill.isSaving = false;
        if (_seams.changed)
            _seams.changed();
        // An empty `printed` does not equal failed, so a save without printing and a cancelled
        // print both get the success message.
        if (printed == PrintResult::failed)
            say(QStringLiteral("Invoice ") + number
                    + QStringLiteral(" updated, but printing failed. Print it again "
                                     "from Invoices."),
                CounterMessage::Colour::warning);
        else
            say(QStringLiteral("Invoice ") + number + QStringLiteral(" updated successfully!"),
                CounterMessage::Colour::success);
        if (_seams.leave)
            _seams.leave();
        Q_EMIT finished();
        co_return;
    }

    QString preview;
    try {
        preview = co_await _seams.previewNumber(_seams.now());
    } catch (...) {
        // The preview is only for display, as the posting picks the real number, so a failure
        // leaves it blank rather than holding up the next sale.
        preview.clear();
    }
    // Must follow the post and the print: until the post has succeeded, the bill is the user's
    // only copy of the entries.
    _bill.resetForNextSale(preview, _seams.now());
    if (_seams.changed)
        _seams.changed();
    if (!printed)
        say(QStringLiteral("Bill ") + number + QStringLiteral(" saved locally! Cart ready for next customer."),
            CounterMessage::Colour::success);
    else if (*printed == PrintResult::printed)
        say(QStringLiteral("Bill ") + number + QStringLiteral(" generated & saved! Cart ready for next customer."),
            CounterMessage::Colour::success);
    else if (*printed == PrintResult::cancelled)
        say(QStringLiteral("Bill ") + number
                + QStringLiteral(" saved; printing was cancelled. Cart ready for next "
                                 "customer."),
            CounterMessage::Colour::success);
    else
        say(QStringLiteral("Bill ") + number
                + QStringLiteral(" saved, but printing failed. Print it again from "
                                 "Invoices. Cart ready for next customer."),
            CounterMessage::Colour::warning);
    // Emitted only at the end of a successful save, here or in the edit branch; refused, cancelled
    // and failed saves return without it.
    Q_EMIT finished();
}

} // namespace tarvello
