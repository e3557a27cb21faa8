// The application-wide settings state holder.
#pragma once

#include "core/presentation/settings/settings_state.h"
#include "core/presentation/settings/settings_storage.h"

#include <QtCore/QList>
#include <QtCore/QLoggingCategory>
#include <QtCore/QObject>

#include <functional>
#include <memory>

Q_DECLARE_LOGGING_CATEGORY(lcSettings)

namespace tarvello {

class PreferenceStore;

// Loads settings from the settings table (with the preference store as fallback for the
// profile keys), writes each change through the storage and emits a new state per event.
// Storage calls run on a worker thread; the state is only touched on the holder's thread.
class SettingsBloc final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SettingsBloc)

public:
    // What the holder needs of the sign-in service's profile copies. Both optional.
    struct ProfileSync
    {
        // Copies a completed backend profile into the preferences and settings table;
        // true when it did. May throw; a failure never fails a load.
        std::function<bool()> fetchCreatorProfile;
        // gstin, business name, normalised type, user name (absent values included).
        std::function<void(const std::optional<QString> &, const std::optional<QString> &, const QString &,
            const std::optional<QString> &)>
            updateCachedProfile;
    };

    explicit SettingsBloc(
        std::shared_ptr<SettingsStorage> storage, ProfileSync profileSync = {}, QObject *parent = nullptr);
    ~SettingsBloc() override;

    const SettingsState &state() const { return _state; }
    void add(const SettingsEvent &event);

    // Preference keys that hold the previous shop's payment details and signature; they
    // are cleared when the account ends or changes.
    static const QStringList &accountScopedPreferenceKeys();

Q_SIGNALS:
    void stateChanged(const tarvello::SettingsState &state);
    // A handler failed; the state stayed as it was. `message` reads "Failed to <what>: <error>".
    void errorOccurred(const QString &message);
    // Every handler (successful or not) has finished; for tests and reloads.
    void idle();

private:
    using Apply = std::function<void(SettingsState &)>;
    struct Outcome;
    struct Job
    {
        QString what;
        std::function<Apply()> work;
        std::function<void()> then;
    };
    // Handlers run one at a time, in the order their events arrived, so a reset sent
    // before a load can never land after it.
    void run(const QString &what, std::function<Apply()> work, std::function<void()> then = {});
    void startNext();
    void emitState(SettingsState state);
    void loadFromBackend();

    std::shared_ptr<SettingsStorage> _storage;
    ProfileSync _profileSync;
    SettingsState _state;
    QList<Job> _queue;
    bool _busy = false;
};

} // namespace tarvello
