// The sales holder's handlers.
#include "features/billing/presentation/bloc/invoice_bloc.h"

#include "core/database/change_watch.h"

#include "core/database/database_errors.h"
#include "features/inventory/presentation/bloc/run_then.h"

#include <nlohmann/json.hpp>

// Runs the sales holder's work: events and direct reads start repository jobs through runThen(),
// whose second function takes the outcome back to the holder and publishes it. The jobs catch
// their failures and return them as values, so the state is touched only in that second step or
// before the job starts. The handlers share _running, which counts started jobs until finished()
// takes them off, and _loadGeneration, which lets only the newest load publish. The _asked flag
// decides whether a write, a refresh or a watched change leads to a reload.
Q_LOGGING_CATEGORY(lcInvoices, "tarvello.invoices")

namespace tarvello {
namespace {

// What a list read brings back from the worker: the whole list, or a failure with the list
// emptied, but not a mixture of the two.
struct LoadOutcome
{
    QList<Invoice> invoices;
    std::exception_ptr failure;
};

// The lines of every listed invoice: whole, or in brief (see setLinesInBrief()).
QHash<QString, QList<InvoiceItem>> readLines(InvoiceRepository &repository, const QStringList &ids, bool brief)
{
    if (brief)
        return repository.getInvoiceLineDigests(ids);
    QHash<QString, QList<InvoiceItem>> lines;
    const QHash<QString, std::vector<JsonMap>> items = repository.getInvoiceItemsForInvoices(ids);
    for (auto it = items.cbegin(); it != items.cend(); ++it) {
        QList<InvoiceItem> &read = lines[it.key()];
        read.reserve(qsizetype(it.value().size()));
        for (const JsonMap &line : it.value())
            read.append(InvoiceItem::fromMap(line));
    }
    return lines;
}

LoadOutcome readInvoices(InvoiceRepository &repository, bool brief)
{
    LoadOutcome outcome;
    try {
        const std::vector<JsonMap> rows = repository.getInvoices();
        QStringList ids;
        ids.reserve(qsizetype(rows.size()));
        for (const JsonMap &row : rows) {
            const auto id = row.find("id");
            // A row without a text id still adds an empty string, because ids and rows are matched
            // by position below: leaving it out would give later invoices the lines of their
            // neighbours.
            ids.append(id != row.end() && id->is_string() ? QString::fromStdString(id->get<std::string>()) : QString());
        }
        const QHash<QString, QList<InvoiceItem>> items = readLines(repository, ids, brief);
        outcome.invoices.reserve(qsizetype(rows.size()));
        // Every invoice is read even when one fails; the first failure is then raised.
        for (std::size_t i = 0; i < rows.size(); ++i) {
            try {
                // value() gives an empty list for an invoice that has no entry among the lines, so
                // a bill without lines is still read.
                outcome.invoices.append(Invoice::fromMap(rows[i], items.value(ids.at(qsizetype(i)))));
            } catch (...) {
                if (!outcome.failure)
                    outcome.failure = std::current_exception();
            }
        }
    } catch (...) {
        outcome.failure = std::current_exception();
    }
    // One unreadable invoice fails the whole read: a shortened list would look like a complete
    // one.
    if (outcome.failure)
        outcome.invoices.clear();
    return outcome;
}

} // namespace

QString InvoiceBloc::errorText(const std::exception_ptr &failure)
{
    // The failure must not be null, as rethrowing a null pointer is undefined; callers test it
    // first. The database service's own type is caught ahead of std::exception so that its text
    // form is used and not what().
    try {
        std::rethrow_exception(failure);
    } catch (const DatabaseException &error) {
        return error.textForm();
    } catch (const std::exception &error) {
        return QString::fromUtf8(error.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

InvoiceBloc::InvoiceBloc(std::shared_ptr<InvoiceRepository> repository, QObject *parent)
    : QObject(parent)
    , _repository(std::move(repository))
{
    Q_ASSERT(_repository);
    qRegisterMetaType<InvoiceState>();
}

InvoiceBloc::~InvoiceBloc() = default;

void InvoiceBloc::followChanges(MutationNotifier &notifier)
{
    // A second call replaces the former watch, so one change does not ask for two reloads. The new
    // watch is a child of the holder and goes with it.
    delete _changes;
    _changes = new ChangeWatch(
        notifier,
        DataChange::of({ tables::kInvoices, tables::kInvoiceItems, tables::kInvoicePayments, tables::kContacts })
            .tables,
        [this] { reloadIfAsked(); }, this);
}

void InvoiceBloc::setLoadOnDemand()
{
    // Takes effect only while nothing has been loaded or started. Later the list counts as asked
    // for, and clearing the flag would stop the reloads after writes.
    if (std::holds_alternative<InvoiceInitial>(_state) && _running == 0)
        _asked = false;
}

void InvoiceBloc::ensureLoaded()
{
    // Unless setLoadOnDemand() was called, _asked is true from the start and this does nothing:
    // the first read must then come from elsewhere, such as a LoadInvoices event. A load that
    // failed counts as asked for too.
    if (!_asked)
        load();
}

void InvoiceBloc::refresh()
{
    reloadIfAsked();
}

void InvoiceBloc::reloadIfAsked()
{
    if (_asked)
        load();
}

void InvoiceBloc::add(InvoiceEvent event)
{
    // The event was taken by value, so its members can be moved out into the handler. The visitor
    // takes it by non-const reference for that reason.
    std::visit(
        [this](auto &e) {
            using E = std::decay_t<decltype(e)>;
            if constexpr (std::is_same_v<E, LoadInvoices>) {
                load();
            } else if constexpr (std::is_same_v<E, CreateInvoiceEvent>) {
                post(false, std::move(e.invoice), std::move(e.prescriptionDetails), std::move(e.completer),
                    std::move(e.quotationId));
            } else if constexpr (std::is_same_v<E, EditInvoiceEvent>) {
                post(true, std::move(e.invoice), std::move(e.prescriptionDetails), std::move(e.completer));
            } else if constexpr (std::is_same_v<E, CancelInvoiceEvent>) {
                change(
                    QStringLiteral("Failed to cancel invoice: "),
                    [id = e.invoiceId](InvoiceRepository &repo) { repo.cancelInvoice(id); }, std::move(e.completer));
            } else if constexpr (std::is_same_v<E, UpdateInvoiceStatusEvent>) {
                change(
                    QStringLiteral("Failed to update invoice status: "),
                    [id = e.invoiceId](
                        InvoiceRepository &repo) { repo.updateInvoiceStatus(id, QStringLiteral("paid")); },
                    std::move(e.completer));
            } else if constexpr (std::is_same_v<E, DeleteInvoiceEvent>) {
                change(
                    QStringLiteral("Failed to delete invoice: "),
                    [id = e.invoiceId](InvoiceRepository &repo) { repo.deleteInvoice(id); }, std::move(e.completer));
            }
        },
        event);
}

void InvoiceBloc::load()
{
    _asked = true;
    // Numbers this load. If loads 1 and 2 overlap and 1 comes back last, its 1 no longer equals
    // the current 2 and its outcome is dropped, so older rows cannot replace newer ones.
    const quint64 generation = ++_loadGeneration;
    ++_running;
    if (_changes)
        _changes->loadStarting();
    // Over a loaded state the reload is quiet: the screens keep what they show.
    if (!std::holds_alternative<InvoicesLoaded>(_state))
        emitState(InvoiceLoading {});
    // The worker holds its own share of the repository and does not reach through the holder,
    // which may be gone before the read ends. The brief flag is copied for the same reason, and so
    // that the published linesInFull matches what was read.
    auto repo = _repository;
    runThen(
        this, [repo, brief = _linesInBrief] { return readInvoices(*repo, brief); },
        [this, generation, brief = _linesInBrief](const LoadOutcome &outcome) {
            // A newer load has started since: its outcome is the one that counts.
            if (generation == _loadGeneration) {
                if (outcome.failure)
                    emitError(QStringLiteral("Failed to load invoices: ") + errorText(outcome.failure));
                else
                    emitState(InvoicesLoaded { outcome.invoices, !brief });
            }
            // Also called for an outcome that was dropped: otherwise _running would never return
            // to zero and idle() would not come.
            finished();
        });
}

void InvoiceBloc::fetchInvoice(const QString &invoiceId, std::function<void(const std::optional<Invoice> &)> done)
{
    ++_running;
    auto repo = _repository;
    runThen(
        this,
        [repo, invoiceId]() -> std::optional<Invoice> {
            try {
                const std::optional<JsonMap> row = repo->getInvoiceById(invoiceId);
                if (!row)
                    return std::nullopt;
                // Reads whole lines even when the list keeps them in brief, so the result can be
                // shown, printed or edited.
                const QHash<QString, std::vector<JsonMap>> items = repo->getInvoiceItemsForInvoices({ invoiceId });
                QList<InvoiceItem> lines;
                if (const auto found = items.constFind(invoiceId); found != items.constEnd())
                    for (const JsonMap &line : *found)
                        lines.append(InvoiceItem::fromMap(line));
                return Invoice::fromMap(*row, lines);
            } catch (const std::exception &error) {
                qCWarning(lcInvoices) << "InvoiceBloc::fetchInvoice:" << invoiceId << error.what();
            } catch (...) {
                qCWarning(lcInvoices) << "InvoiceBloc::fetchInvoice:" << invoiceId << "unknown error";
            }
            // Reached after a logged failure, so the caller cannot tell a failed read from an
            // unknown id.
            return std::nullopt;
        },
        [this, done = std::move(done)](const std::optional<Invoice> &invoice) {
            if (done)
                done(invoice);
            finished();
        });
}

void InvoiceBloc::post(
    bool isEdit, Invoice invoice, std::optional<JsonMap> prescription, InvoiceCompletion completer, QString quotationId)
{
    ++_running;
    auto repo = _repository;
    // The maps are built here, before the job starts, so the worker handles plain data and not the
    // invoice itself.
    JsonMap map = invoice.toMap();
    std::vector<JsonMap> lines;
    lines.reserve(std::size_t(invoice.items.size()));
    for (const InvoiceItem &item : invoice.items)
        lines.push_back(item.toMap());
    runThen(
        this,
        [repo, isEdit, map = std::move(map), lines = std::move(lines), prescription,
            quotationId = std::move(quotationId)]() -> std::exception_ptr {
            // An edit ignores the quotation id. For a new sale, a non-empty id selects the insert
            // that also marks the quotation converted; an empty one selects the plain insert.
            try {
                if (isEdit)
                    repo->updateInvoice(map, lines, prescription);
                else if (!quotationId.isEmpty())
                    repo->insertConvertedInvoice(map, lines, prescription, quotationId);
                else
                    repo->insertInvoice(map, lines, prescription);
                return nullptr;
            } catch (...) {
                return std::current_exception();
            }
        },
        [this, isEdit, completer = std::move(completer)](const std::exception_ptr &failure) {
            // The handle is completed first, so whoever waits on it hears of the result before any
            // state change that follows from it.
            if (completer)
                completer(failure);
            if (!failure) {
                // The reload counts itself in _running before finished() below takes this posting
                // off: the count goes 1, 2, 1 and reaches 0 only when the reload is done, so
                // idle() is emitted once and not between the two.
                reloadIfAsked();
            } else {
                QString message;
                try {
                    std::rethrow_exception(failure);
                } catch (const InsufficientStockException &shortage) {
                    // A shortage's text is shown as it stands, without the "Failed to" prefix.
                    message = shortage.text();
                } catch (...) {
                    message = (isEdit ? QStringLiteral("Failed to update invoice: ")
                                      : QStringLiteral("Failed to create invoice: "))
                        + errorText(failure);
                }
                qCDebug(lcInvoices) << "InvoiceBloc::post:" << message;
                emitError(message);
            }
            finished();
        });
}

// The shared path of cancelling, marking paid and deleting: the caller supplies the repository
// call and the error prefix, while the order of completion, reload or error, and finished() is the
// same as in post().
void InvoiceBloc::change(
    const QString &prefix, std::function<void(InvoiceRepository &)> work, InvoiceCompletion completer)
{
    ++_running;
    auto repo = _repository;
    runThen(
        this,
        [repo, work = std::move(work)]() -> std::exception_ptr {
            try {
                work(*repo);
                return nullptr;
            } catch (...) {
                return std::current_exception();
            }
        },
        [this, prefix, completer = std::move(completer)](const std::exception_ptr &failure) {
            if (completer)
                completer(failure);
            if (failure)
                emitError(prefix + errorText(failure));
            else
                reloadIfAsked();
            finished();
        });
}

void InvoiceBloc::emitError(const QString &message)
{
    // The sales it failed to change or read again are still the stored ones: they come
    // back after the error, so screens tell it and keep what they show. With none shown,
    // the error stays, and screens offer to try again.
    std::optional<InvoicesLoaded> shown;
    // Copied, not pointed to, because emitting the error replaces the state that holds the list.
    // An empty list counts as none shown, so there the error remains the state.
    if (const InvoicesLoaded *current = loaded(); current && !current->invoices.isEmpty())
        shown = *current;
    emitState(InvoiceError { message });
    if (shown)
        emitState(std::move(*shown));
}

void InvoiceBloc::emitState(InvoiceState state)
{
    // Stored before the signal, so a slot that asks state() sees the same value it was handed.
    _state = std::move(state);
    Q_EMIT stateChanged(_state);
}

void InvoiceBloc::finished()
{
    // Must run exactly once for each increment of _running, and as the last step of a handler,
    // after any follow-up load has counted itself.
    if (--_running == 0)
        Q_EMIT idle();
}

} // namespace tarvello
