// The application-wide sales holder: its events, states and the holder.
#pragma once

#include "core/models/invoice.h"
#include "features/billing/presentation/bloc/invoice_repository.h"

#include <QtCore/QList>
#include <QtCore/QLoggingCategory>
#include <QtCore/QObject>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <variant>

Q_DECLARE_LOGGING_CATEGORY(lcInvoices)

namespace tarvello {

class ChangeWatch;
class MutationNotifier;

// Completed exactly once by a create or edit: with no failure once the sale is posted,
// else with the very exception the posting raised. Always before the reload starts.
using InvoiceCompletion = std::function<void(std::exception_ptr failure)>;

struct LoadInvoices
{
};
struct CreateInvoiceEvent
{
    Invoice invoice; // with its lines
    std::optional<JsonMap> prescriptionDetails;
    InvoiceCompletion completer;
    // The quotation this sale bills, marked converted with it; empty for other sales.
    QString quotationId = {};
};
struct EditInvoiceEvent
{
    Invoice invoice;
    std::optional<JsonMap> prescriptionDetails;
    InvoiceCompletion completer;
};
// The three changes below complete their handle, when one is given, once the change is
// stored or has failed, before the reload starts.
struct DeleteInvoiceEvent
{
    QString invoiceId;
    InvoiceCompletion completer = {};
};
struct CancelInvoiceEvent
{
    QString invoiceId;
    InvoiceCompletion completer = {};
};
struct UpdateInvoiceStatusEvent
{
    QString invoiceId;
    InvoiceStatus status = InvoiceStatus::paid; // not consulted: the event marks an invoice paid
    InvoiceCompletion completer = {};
};

using InvoiceEvent = std::variant<LoadInvoices, CreateInvoiceEvent, EditInvoiceEvent, DeleteInvoiceEvent,
    CancelInvoiceEvent, UpdateInvoiceStatusEvent>;

struct InvoiceInitial
{
};
struct InvoiceLoading
{
};
struct InvoicesLoaded
{
    QList<Invoice> invoices; // newest date first, each with its lines
    // False when each line holds only its invoice, name and quantity (a list read with its
    // lines in brief): whatever shows, prints or edits a bill reads it whole by its id.
    bool linesInFull = true;
};
struct InvoiceError
{
    QString message;
};

using InvoiceState = std::variant<InvoiceInitial, InvoiceLoading, InvoicesLoaded, InvoiceError>;

// Events in, states out. Database calls run on worker threads; states change on the
// holder's thread, and every state is emitted even when it equals the last one. Handlers
// run concurrently; of several loads only the newest one started publishes its outcome.
// A successful write completes its handle and then reloads; a failed one completes the
// handle with the failure and publishes InvoiceError (a stock shortage with its own text,
// else "Failed to create invoice: " and so on), with no reload; over a loaded list the
// list is published again after the error. InvoiceLoading is published only while no list
// is loaded.
class InvoiceBloc final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(InvoiceBloc)

public:
    explicit InvoiceBloc(std::shared_ptr<InvoiceRepository> repository, QObject *parent = nullptr);
    ~InvoiceBloc() override;

    const InvoiceState &state() const { return _state; }
    const InvoicesLoaded *loaded() const { return std::get_if<InvoicesLoaded>(&_state); }

    void add(InvoiceEvent event);
    // Reads nothing until a screen asks for the list (LoadInvoices or ensureLoaded): a
    // shop's history is not read at start-up for screens that do not show it. Until then
    // writes and changes read nothing either. Call before the first event.
    void setLoadOnDemand();
    // The list keeps of each line only its invoice, name and quantity, all a list of bills
    // shows and searches: a shop's history of lines is not held whole. Call before the
    // first event.
    void setLinesInBrief() { _linesInBrief = true; }
    bool linesInBrief() const { return _linesInBrief; }
    // Loads the list unless it has been asked for already.
    void ensureLoaded();
    // Reads the list again when it has been asked for; else nothing.
    void refresh();
    // Reloads whenever a committed write touches sales, their lines, payments or parties,
    // wherever it was made.
    void followChanges(MutationNotifier &notifier);

    // Reads one stored invoice with its lines, whatever the list holds; `done` gets it on
    // the holder's thread, or none when there is no such invoice or the read fails (the
    // failure is logged). The state does not change.
    void fetchInvoice(const QString &invoiceId, std::function<void(const std::optional<Invoice> &)> done);

    // The display text of a failure as the error states print it: the database service's
    // text form ("Exception: ..."), a stock shortage's own sentence, else what().
    static QString errorText(const std::exception_ptr &failure);

Q_SIGNALS:
    void stateChanged(const tarvello::InvoiceState &state);
    // No handler is running any more.
    void idle();

private:
    void load();
    void reloadIfAsked();
    void post(bool isEdit, Invoice invoice, std::optional<JsonMap> prescription, InvoiceCompletion completer,
        QString quotationId = {});
    void change(const QString &prefix, std::function<void(InvoiceRepository &)> work, InvoiceCompletion completer);
    void emitState(InvoiceState state);
    // Publishes InvoiceError, then the loaded list again when one was shown.
    void emitError(const QString &message);
    void finished();

    std::shared_ptr<InvoiceRepository> _repository;
    ChangeWatch *_changes = nullptr;
    InvoiceState _state;
    quint64 _loadGeneration = 0;
    bool _asked = true; // a screen has asked for the list (always, unless loaded on demand)
    bool _linesInBrief = false;
    int _running = 0;
};

} // namespace tarvello

Q_DECLARE_METATYPE(tarvello::InvoiceState)
