// The application-wide party holder: its events, states and the holder.
#pragma once

#include "core/models/contact.h"
#include "features/parties/presentation/bloc/holder_support.h"
#include "features/parties/presentation/bloc/parties_repository.h"

#include <QtCore/QList>
#include <QtCore/QObject>

#include <memory>
#include <variant>

namespace tarvello {

class ChangeWatch;
class MutationNotifier;

struct LoadContacts
{
};
struct AddContactEvent
{
    Contact contact;
    WriteCompletion completer; // may be empty
};
struct UpdateContactEvent
{
    Contact contact; // matched by its id
    WriteCompletion completer; // may be empty
};

using ContactEvent = std::variant<LoadContacts, AddContactEvent, UpdateContactEvent>;

struct ContactInitial
{
    bool operator==(const ContactInitial &) const = default;
};
struct ContactLoading
{
    bool operator==(const ContactLoading &) const = default;
};
struct ContactsLoaded
{
    QList<Contact> contacts; // by name, each with its dues and totals
    bool operator==(const ContactsLoaded &) const = default;
};
struct ContactError
{
    QString message;
    bool operator==(const ContactError &) const = default;
};

using ContactState = std::variant<ContactInitial, ContactLoading, ContactsLoaded, ContactError>;

// Events in, states out; widget-free. Reads and writes run on worker threads, states
// change on the holder's thread. A load publishes ContactLoading, then ContactsLoaded or
// ContactError "Failed to load contacts: ..."; of several loads only the newest one
// started publishes its outcome. A write publishes nothing before its call; it completes
// its handle, then reloads on success or publishes ContactError ("Failed to add contact: "
// or "Failed to update contact: " and the error) on failure. ContactLoading is published
// only while no list is loaded: a reload over a loaded list keeps it on screen.
class ContactBloc final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ContactBloc)

public:
    explicit ContactBloc(std::shared_ptr<PartiesRepository> repository, QObject *parent = nullptr);
    ~ContactBloc() override;

    const ContactState &state() const { return _state; }
    const ContactsLoaded *loaded() const { return std::get_if<ContactsLoaded>(&_state); }
    // The loaded party with `id`, or nothing while no list is loaded or none matches.
    std::optional<Contact> findLoaded(const QString &id) const;

    void add(ContactEvent event);
    // Reloads whenever a committed write touches parties or what their dues are made of
    // (bills, purchases and their payments), wherever it was made.
    void followChanges(MutationNotifier &notifier);
    // True while a handler is still running.
    bool isBusy() const { return _running > 0; }

Q_SIGNALS:
    void stateChanged(const tarvello::ContactState &state);

private:
    void load();
    void write(bool isUpdate, Contact contact, WriteCompletion completer);
    void emitState(ContactState state);

    std::shared_ptr<PartiesRepository> _repository;
    ChangeWatch *_changes = nullptr;
    ContactState _state;
    quint64 _loadGeneration = 0;
    int _running = 0;
};

} // namespace tarvello

Q_DECLARE_METATYPE(tarvello::ContactState)
