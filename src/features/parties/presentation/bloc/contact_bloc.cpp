// The party holder's handlers.
#include "features/parties/presentation/bloc/contact_bloc.h"

#include "core/database/change_watch.h"

#include <nlohmann/json.hpp>

namespace tarvello {
namespace {

// Turns party events into repository calls and publishes the results as states. add sends each
// event to load or write, and a write that succeeds goes back through add to load, so the list is
// read again instead of being patched in memory. The work runs in a lambda that returns a
// ContactsOutcome holding either the rows or the caught exception, and a second lambda on the
// holder turns it into a state. _running counts unfinished handlers for isBusy, and
// _loadGeneration tells which load is the newest.
struct ContactsOutcome
{
    QList<Contact> contacts;
    std::exception_ptr failure;
};

} // namespace

ContactBloc::ContactBloc(std::shared_ptr<PartiesRepository> repository, QObject *parent)
    : QObject(parent)
    , _repository(std::move(repository))
{
    Q_ASSERT(_repository);
    qRegisterMetaType<ContactState>();
    qRegisterMetaType<Contact>();
}

ContactBloc::~ContactBloc() = default;

void ContactBloc::followChanges(MutationNotifier &notifier)
{
    // A second call replaces the first watch, so one change does not start two reloads. On the
    // first call the pointer is null and the delete does nothing.
    delete _changes;
    _changes = new ChangeWatch(
        notifier,
        DataChange::of({ tables::kContacts, tables::kInvoices, tables::kInvoicePayments, tables::kPurchases,
                           tables::kPurchasePayments, tables::kPurchaseReturns })
            .tables,
        [this] { load(); }, this);
}

std::optional<Contact> ContactBloc::findLoaded(const QString &id) const
{
    // ContactLoading and ContactError hold no list, so nothing is found in those states. A match
    // is returned as a copy, which stays usable after the state is replaced.
    if (const ContactsLoaded *list = loaded()) {
        for (const Contact &contact : list->contacts) {
            if (contact.id == id)
                return contact;
        }
    }
    return std::nullopt;
}

void ContactBloc::add(ContactEvent event)
{
    // The last branch takes UpdateContactEvent by elimination, so a new event type needs its own
    // branch before it.
    std::visit(
        [this](auto &e) {
            using E = std::decay_t<decltype(e)>;
            if constexpr (std::is_same_v<E, LoadContacts>)
                load();
            else if constexpr (std::is_same_v<E, AddContactEvent>)
                write(false, std::move(e.contact), std::move(e.completer));
            else
                write(true, std::move(e.contact), std::move(e.completer));
        },
        event);
}

void ContactBloc::load()
{
    // Each load remembers its own number. If loads 1 and 2 overlap, the counter stands at 2 and
    // the result of load 1 is dropped whenever it arrives.
    const quint64 generation = ++_loadGeneration;
    ++_running;
    if (_changes)
        _changes->loadStarting();
    if (!loaded())
        emitState(ContactLoading {});
    // The worker lambda holds its own shared pointer and does not touch the holder, so the
    // repository outlives the read even if the holder is destroyed.
    auto repo = _repository;
    runThen(
        this,
        [repo] {
            ContactsOutcome outcome;
            try {
                const std::vector<JsonMap> rows = repo->getContacts();
                outcome.contacts.reserve(qsizetype(rows.size()));
                for (const JsonMap &row : rows)
                    outcome.contacts.append(Contact::fromMap(row));
            } catch (...) {
                // Rows read before the exception are dropped, so a failed outcome never carries
                // part of a list.
                outcome.contacts.clear();
                outcome.failure = std::current_exception();
            }
            return outcome;
        },
        [this, generation](const ContactsOutcome &outcome) {
            // Lowered before the generation check, because an outdated load has finished too;
            // otherwise isBusy would stay true.
            --_running;
            // A newer load has started since: its outcome is the one that counts.
            if (generation != _loadGeneration)
                return;
            if (outcome.failure)
                emitState(ContactError {
                    QStringLiteral("Failed to load contacts: ") + holder_support::errorText(outcome.failure) });
            else
                emitState(ContactsLoaded { outcome.contacts });
        });
}

void ContactBloc::write(bool isUpdate, Contact contact, WriteCompletion completer)
{
    ++_running;
    auto repo = _repository;
    // The stored columns only: the four ledger totals are never written.
    JsonMap map = contact.toMap();
    holder_support::runWrite(
        this,
        [repo, isUpdate, map = std::move(map)] {
            if (isUpdate)
                repo->updateContact(map);
            else
                repo->insertContact(map);
        },
        [this, isUpdate, completer = std::move(completer)](const std::exception_ptr &failure) {
            // The count drops before the completer runs, so this write no longer counts as busy
            // there. The completer also runs before the reload, so findLoaded still sees the old
            // list.
            --_running;
            if (completer)
                completer(failure);
            if (!failure) {
                add(LoadContacts {});
                return;
            }
            emitState(ContactError {
                (isUpdate ? QStringLiteral("Failed to update contact: ") : QStringLiteral("Failed to add contact: "))
                + holder_support::errorText(failure) });
        });
}

void ContactBloc::emitState(ContactState state)
{
    // Stored before the signal, so a slot that calls state() sees the value it was sent.
    _state = std::move(state);
    Q_EMIT stateChanged(_state);
}

} // namespace tarvello
