// The settings state holder: read rules, write-through and the backend profile refresh.
#include "core/presentation/settings/settings_bloc.h"

#include "core/platform/platform_services.h"
#include "core/platform/preference_store.h"

#include <QtConcurrent/QtConcurrentRun>
#include <QtCore/QFuture>
#include <QtCore/QFutureWatcher>

#include <cmath>

// Keeps the settings in one in-memory state and changes it through events handled one at a time.
// `add` turns an event into a job, and startNext runs the job's storage work on a pool thread.
// That work hands back a function that edits the state, applied on the holder's own thread just
// before stateChanged goes out. The state therefore changes only after the storage work succeeded;
// a failure emits errorOccurred and the queue moves on. A finished load queues a further job that
// refreshes the business profile.
Q_LOGGING_CATEGORY(lcSettings, "tarvello.settings")

namespace tarvello {
namespace {

using Text = std::optional<QString>;

// Keys whose read rule is "database text; when absent or empty, the preference text", in
// the order the fallback is applied.
const QStringList &profileKeys()
{
    // A key listed here must be in allKeys too. Otherwise the load would take its database text
    // for absent and use the preference even when the database holds a value.
    static const QStringList keys { QStringLiteral("userName"), QStringLiteral("businessName"),
        QStringLiteral("businessCategory"), QStringLiteral("businessType"), QStringLiteral("businessPhone"),
        QStringLiteral("businessAddress"), QStringLiteral("businessGstin"), QStringLiteral("businessPincode"),
        QStringLiteral("upiId"), QStringLiteral("bankName"), QStringLiteral("bankAccountNumber"),
        QStringLiteral("bankIfsc"), QStringLiteral("invoiceTerms"), QStringLiteral("authorizedSignatureBase64") };
    return keys;
}

// Every key the load reads, in the settings table's order.
const QStringList &allKeys()
{
    // The load looks its fields up in the texts read for this list, so a key left out here reads
    // as absent and its field gets the default or keeps its old value.
    static const QStringList keys { QStringLiteral("themeMode"), QStringLiteral("currency"), QStringLiteral("language"),
        QStringLiteral("notificationsEnabled"), QStringLiteral("gstEnabled"), QStringLiteral("vatEnabled"),
        QStringLiteral("taxPercentage"), QStringLiteral("userName"), QStringLiteral("businessName"),
        QStringLiteral("businessType"), QStringLiteral("businessCategory"), QStringLiteral("businessPhone"),
        QStringLiteral("businessAddress"), QStringLiteral("businessGstin"), QStringLiteral("businessPincode"),
        QStringLiteral("upiId"), QStringLiteral("businessLogoPath"), QStringLiteral("invoiceTerms"),
        QStringLiteral("bankName"), QStringLiteral("bankAccountNumber"), QStringLiteral("bankIfsc"),
        QStringLiteral("invoiceTemplateId"), QStringLiteral("invoiceAccentColor"), QStringLiteral("invoiceTitle"),
        QStringLiteral("authorizedSignatureBase64"), QStringLiteral("invoiceShowLogo"),
        QStringLiteral("invoiceShowGstin"), QStringLiteral("invoiceShowPhone"), QStringLiteral("invoiceShowAddress"),
        QStringLiteral("invoiceShowBankDetails"), QStringLiteral("invoiceShowUpiQr"),
        QStringLiteral("invoiceShowTerms"), QStringLiteral("invoiceShowSignature"), QStringLiteral("invoiceShowHsn"),
        QStringLiteral("invoiceShowBatchExpiry"), QStringLiteral("invoiceShowDiscount"),
        QStringLiteral("invoiceQrPosition"), QStringLiteral("invoiceBankOrder") };
    return keys;
}

// These exact lower-case words are what the load compares against; another spelling such as "True"
// would not be recognised.
QString boolText(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

// Fixed-default keys: a present text (even empty) is the value.
QString orDefault(const Text &text, const QString &fallback)
{
    return text ? *text : fallback;
}

// Absent means shown. Once a text is stored, only "true" shows the item; "false", an empty text or
// anything else hides it.
bool showFlag(const Text &text)
{
    return !text || *text == QLatin1String("true");
}

// Absent and empty differ here: an absent text leaves the field as it was, while an empty one
// overwrites it and so clears it.
void keepUnlessAbsent(std::optional<QString> &field, const Text &text)
{
    if (text)
        field = *text;
}

// Writes the setting, then (for the profile keys) the same text to the preferences.
void writeSetting(SettingsStorage &storage, const QString &key, const QString &value, bool alsoPreferences)
{
    // The storage goes first: if it throws, the preference keeps its old text.
    storage.saveSetting(key, value);
    if (alsoPreferences)
        platform::preferences().setValue(key, value);
}

// When neither source has a usable text, the database answer is returned as it came, so that
// "empty" and "absent" stay distinct for keepUnlessAbsent. For example, a database text of "" with
// no preference gives "", which clears the field, while no text in either place leaves the field
// alone.
Text withPreferenceFallback(const Text &databaseText, const QString &key)
{
    if (databaseText && !databaseText->isEmpty())
        return databaseText;
    if (const auto preference = platform::preferences().getString(key))
        return preference;
    return databaseText;
}

} // namespace

// What a handler's storage work hands back to the holder's thread.
struct SettingsBloc::Outcome
{
    // Edits a copy of the state on the holder's thread. Empty means that the work succeeded but
    // nothing changes, and then no stateChanged is emitted.
    Apply apply;
    // Empty on success; startNext decides between the two paths by this text alone.
    QString error;
};

SettingsBloc::SettingsBloc(std::shared_ptr<SettingsStorage> storage, ProfileSync profileSync, QObject *parent)
    : QObject(parent)
    , _storage(std::move(storage))
    , _profileSync(std::move(profileSync))
{
    // Registers the type so that the state can also travel through queued signal connections.
    qRegisterMetaType<SettingsState>();
}

// Jobs still waiting are dropped with the holder. Work already running holds its own references to
// the storage and copies of its values, so it can finish, but its result is no longer applied.
SettingsBloc::~SettingsBloc() = default;

// The preferences that ResetForAccountChange removes: payment details, invoice terms and the
// signature. The name, address and type keys are not among them and stay in the preferences.
const QStringList &SettingsBloc::accountScopedPreferenceKeys()
{
    static const QStringList keys { QStringLiteral("upiId"), QStringLiteral("bankName"),
        QStringLiteral("bankAccountNumber"), QStringLiteral("bankIfsc"), QStringLiteral("invoiceTerms"),
        QStringLiteral("authorizedSignatureBase64") };
    return keys;
}

// The new state is stored before the signal, so a slot that asks the holder for its state sees the
// same one it was passed. No comparison with the old state is made; the signal goes out even when
// the two are equal.
void SettingsBloc::emitState(SettingsState state)
{
    _state = std::move(state);
    Q_EMIT stateChanged(_state);
}

// Appends a job and starts it at once when none is running. `what` completes the error text
// "Failed to ...", `work` runs on a pool thread, and `then` runs on the holder's thread after a
// success. The queue and the busy flag have no lock, so this must be called on the holder's
// thread.
void SettingsBloc::run(const QString &what, std::function<Apply()> work, std::function<void()> then)
{
    _queue.append(Job { what, std::move(work), std::move(then) });
    if (!_busy)
        startNext();
}

void SettingsBloc::startNext()
{
    if (_queue.isEmpty()) {
        // Cleared before the signal, so that a slot that answers `idle` by adding an event gets
        // its job started at once.
        _busy = false;
        Q_EMIT idle();
        return;
    }
    _busy = true;
    Job job = _queue.takeFirst();
    // A watcher owned by the holder, not QFuture::then(this, ...): Qt 6.4 asserts when the
    // context object of a continuation is gone before the work finishes.
    auto *watcher = new QFutureWatcher<Outcome>(this);
    // Connected before the future is set below, so that work finishing very quickly cannot end
    // unnoticed.
    connect(watcher, &QFutureWatcher<Outcome>::finished, this,
        [this, watcher, what = job.what, then = std::move(job.then)] {
            const Outcome outcome = watcher->result();
            // Deletion is deferred because this code runs inside a signal of the watcher itself.
            watcher->deleteLater();
            if (outcome.error.isEmpty()) {
                if (outcome.apply) {
                    // The copy is taken now, not when the job was queued, so changes from earlier
                    // jobs are kept. Two quick events, one for the currency and one for the theme,
                    // both end up in the state.
                    SettingsState next = _state;
                    outcome.apply(next);
                    emitState(std::move(next));
                }
                // Runs even when there was nothing to apply, and while the holder still counts as
                // busy. A job queued from here therefore goes behind those already waiting: with a
                // currency change queued during a load, the order is load, currency, profile
                // refresh.
                if (then)
                    then();
            } else {
                // For a failed theme change whose exception says "disk full" this reads "Failed to
                // toggle theme: disk full". The state is left untouched.
                const QString message = QStringLiteral("Failed to ") + what + QStringLiteral(": ") + outcome.error;
                qCDebug(lcSettings).noquote() << "SettingsBloc::add:" << message;
                Q_EMIT errorOccurred(message);
            }
            // Reached after success and failure alike; without it one failed job would hold up
            // those behind it.
            startNext();
        });
    // The work must not touch the holder, which may change or be destroyed meanwhile. A
    // std::exception is turned into text here, so it reaches the holder's thread as an ordinary
    // result.
    watcher->setFuture(QtConcurrent::run([work = std::move(job.work)]() -> Outcome {
        try {
            return { work(), {} };
        } catch (const std::exception &error) {
            return { {}, QString::fromUtf8(error.what()) };
        }
    }));
}

// Queues the job for one event and returns before it has run; the outcome arrives through the
// signals. Each branch copies what it needs out of the event, because the reference may be gone
// when the work starts. The work writes first and returns the state change last, so a write that
// throws leaves the state as it was.
void SettingsBloc::add(const SettingsEvent &event)
{
    // Sharing ownership lets the work use the storage without going through the holder.
    auto storage = _storage;
    std::visit(
        [&](const auto &e) {
            using E = std::decay_t<decltype(e)>;
            if constexpr (std::is_same_v<E, LoadSettings>) {
                run(
                    QStringLiteral("load settings"),
                    [storage]() -> Apply {
                        QHash<QString, Text> stored;
                        for (const QString &key : allKeys())
                            stored.insert(key, storage->getSetting(key));
                        // Runs over the texts just read and replaces those of the profile keys, so
                        // the code below sees the fallback already applied.
                        for (const QString &key : profileKeys())
                            stored[key] = withPreferenceFallback(stored.value(key), key);

                        const Text category = stored.value(QStringLiteral("businessCategory"));
                        const Text type = stored.value(QStringLiteral("businessType"));
                        const QString normalized = StoreAdaptiveConfig::normalizeStoreType(category, type);
                        // Repairs the stored type when normalizing changed it. An absent type
                        // counts as empty here, so it is filled in as well whenever the normalized
                        // type is not empty.
                        if (normalized != type.value_or(QString()))
                            writeSetting(*storage, QStringLiteral("businessType"), normalized, true);
                        // The category only gets the normalized type when it has no text of its
                        // own; a category already set is left alone.
                        if (!category || category->isEmpty())
                            writeSetting(*storage, QStringLiteral("businessCategory"), normalized, true);

                        // Captures by value, since it runs later on the holder's thread, when the
                        // locals of the work are gone.
                        return [stored, normalized](SettingsState &s) {
                            const auto at = [&stored](const char *key) { return stored.value(QLatin1String(key)); };
                            // Only the exact text "light" gives the light theme; an absent or
                            // unknown text gives the dark one.
                            s.themeMode
                                = at("themeMode") == QStringLiteral("light") ? AppThemeMode::light : AppThemeMode::dark;
                            s.currency = orDefault(at("currency"), SettingsState().currency);
                            s.language = orDefault(at("language"), SettingsState().language);
                            // Notifications are on unless the text is "false", whereas the two tax
                            // switches below are off unless it is "true". With nothing stored,
                            // that gives on, off, off.
                            s.notificationsEnabled = at("notificationsEnabled") != QStringLiteral("false");
                            s.gstEnabled = at("gstEnabled") == QStringLiteral("true");
                            s.vatEnabled = at("vatEnabled") == QStringLiteral("true");
                            bool ok = false;
                            const double tax = at("taxPercentage").value_or(QString()).trimmed().toDouble(&ok);
                            s.taxPercentage = ok && std::isfinite(tax) ? tax : 18.0;
                            // On a repeated load, an absent text leaves the value the holder
                            // already has instead of blanking it.
                            keepUnlessAbsent(s.userName, at("userName"));
                            keepUnlessAbsent(s.businessName, at("businessName"));
                            // Uses the normalized value because `stored` still holds the type as
                            // it was before the repair above.
                            s.businessType = normalized;
                            keepUnlessAbsent(s.businessPhone, at("businessPhone"));
                            keepUnlessAbsent(s.businessAddress, at("businessAddress"));
                            keepUnlessAbsent(s.businessGstin, at("businessGstin"));
                            keepUnlessAbsent(s.businessPincode, at("businessPincode"));
                            keepUnlessAbsent(s.upiId, at("upiId"));
                            keepUnlessAbsent(s.businessLogoPath, at("businessLogoPath"));
                            keepUnlessAbsent(s.invoiceTerms, at("invoiceTerms"));
                            keepUnlessAbsent(s.bankName, at("bankName"));
                            keepUnlessAbsent(s.bankAccountNumber, at("bankAccountNumber"));
                            keepUnlessAbsent(s.bankIfsc, at("bankIfsc"));
                            // A fresh state supplies the defaults, as `s` already carries the
                            // current values.
                            const SettingsState defaults;
                            s.invoiceTemplateId = orDefault(at("invoiceTemplateId"), defaults.invoiceTemplateId);
                            s.invoiceAccentColor = orDefault(at("invoiceAccentColor"), defaults.invoiceAccentColor);
                            s.invoiceTitle = orDefault(at("invoiceTitle"), defaults.invoiceTitle);
                            keepUnlessAbsent(s.authorizedSignatureBase64, at("authorizedSignatureBase64"));
                            s.invoiceShowLogo = showFlag(at("invoiceShowLogo"));
                            s.invoiceShowGstin = showFlag(at("invoiceShowGstin"));
                            s.invoiceShowPhone = showFlag(at("invoiceShowPhone"));
                            s.invoiceShowAddress = showFlag(at("invoiceShowAddress"));
                            s.invoiceShowBankDetails = showFlag(at("invoiceShowBankDetails"));
                            s.invoiceShowUpiQr = showFlag(at("invoiceShowUpiQr"));
                            s.invoiceShowTerms = showFlag(at("invoiceShowTerms"));
                            s.invoiceShowSignature = showFlag(at("invoiceShowSignature"));
                            s.invoiceShowHsn = showFlag(at("invoiceShowHsn"));
                            s.invoiceShowBatchExpiry = showFlag(at("invoiceShowBatchExpiry"));
                            s.invoiceShowDiscount = showFlag(at("invoiceShowDiscount"));
                            s.invoiceQrPosition = orDefault(at("invoiceQrPosition"), defaults.invoiceQrPosition);
                            s.invoiceBankOrder = orDefault(at("invoiceBankOrder"), defaults.invoiceBankOrder);
                        };
                    },
                    [this] { loadFromBackend(); });
            } else if constexpr (std::is_same_v<E, ToggleTheme>) {
                const bool dark = e.isDark;
                run(QStringLiteral("toggle theme"), [storage, dark]() -> Apply {
                    // Writes the same words that the load compares with, so the choice survives a
                    // restart.
                    storage->saveSetting(
                        QStringLiteral("themeMode"), dark ? QStringLiteral("dark") : QStringLiteral("light"));
                    return [dark](SettingsState &s) { s.themeMode = dark ? AppThemeMode::dark : AppThemeMode::light; };
                });
            } else if constexpr (std::is_same_v<E, ChangeCurrency>) {
                const QString currency = e.currency;
                run(QStringLiteral("change currency"), [storage, currency]() -> Apply {
                    storage->saveSetting(QStringLiteral("currency"), currency);
                    return [currency](SettingsState &s) { s.currency = currency; };
                });
            } else if constexpr (std::is_same_v<E, ToggleNotifications>) {
                const bool enabled = e.enabled;
                run(QStringLiteral("toggle notifications"), [storage, enabled]() -> Apply {
                    storage->saveSetting(QStringLiteral("notificationsEnabled"), boolText(enabled));
                    return [enabled](SettingsState &s) { s.notificationsEnabled = enabled; };
                });
            } else if constexpr (std::is_same_v<E, UpdateBusinessLogo>) {
                const QString path = e.logoPath;
                run(QStringLiteral("update business logo"), [storage, path]() -> Apply {
                    // The logo path goes to the database alone; it is not a profile key, so the
                    // load has no preference fallback for it.
                    storage->saveSetting(QStringLiteral("businessLogoPath"), path);
                    return [path](SettingsState &s) { s.businessLogoPath = path; };
                });
            } else if constexpr (std::is_same_v<E, UpdateBusinessDetails>) {
                const UpdateBusinessDetails details = e;
                // Copied here because the work calls it on a pool thread, so the callback must be
                // able to run away from the holder's thread.
                const auto updateCachedProfile = _profileSync.updateCachedProfile;
                run(QStringLiteral("update business details"), [storage, details, updateCachedProfile]() -> Apply {
                    // An absent value is skipped, while an empty one is written to both places.
                    // The second write matters when a text is cleared: the load treats an empty
                    // database text as a reason to look at the preference, and an old text left
                    // there would come back.
                    const auto writeGiven = [&](const char *key, const Text &value) {
                        if (value)
                            writeSetting(*storage, QLatin1String(key), *value, true);
                    };
                    writeGiven("userName", details.userName);
                    writeGiven("businessName", details.businessName);
                    // Unlike the optional texts around it, the type is written on every such
                    // update, and the same normalized text becomes both type and category.
                    const QString type = StoreAdaptiveConfig::normalizeStoreType(std::nullopt, details.businessType);
                    storage->saveSetting(QStringLiteral("businessType"), type);
                    storage->saveSetting(QStringLiteral("businessCategory"), type);
                    platform::preferences().setValue(QStringLiteral("businessType"), type);
                    platform::preferences().setValue(QStringLiteral("businessCategory"), type);
                    writeGiven("businessPhone", details.businessPhone);
                    writeGiven("businessAddress", details.businessAddress);
                    writeGiven("businessGstin", details.businessGstin);
                    writeGiven("upiId", details.upiId);
                    writeGiven("invoiceTerms", details.invoiceTerms);
                    writeGiven("bankName", details.bankName);
                    writeGiven("bankAccountNumber", details.bankAccountNumber);
                    writeGiven("bankIfsc", details.bankIfsc);
                    // Called after the writes and with the normalized type, so the cached profile
                    // agrees with what was stored. An empty callback is skipped, as calling it
                    // would throw.
                    if (updateCachedProfile)
                        updateCachedProfile(details.businessGstin, details.businessName, type, details.userName);
                    // Mirrors the writes above. A field added to one list belongs in the other
                    // too, or the state and the storage drift apart until the next load.
                    return [details, type](SettingsState &s) {
                        keepUnlessAbsent(s.userName, details.userName);
                        keepUnlessAbsent(s.businessName, details.businessName);
                        s.businessType = type;
                        keepUnlessAbsent(s.businessPhone, details.businessPhone);
                        keepUnlessAbsent(s.businessAddress, details.businessAddress);
                        keepUnlessAbsent(s.businessGstin, details.businessGstin);
                        keepUnlessAbsent(s.upiId, details.upiId);
                        keepUnlessAbsent(s.invoiceTerms, details.invoiceTerms);
                        keepUnlessAbsent(s.bankName, details.bankName);
                        keepUnlessAbsent(s.bankAccountNumber, details.bankAccountNumber);
                        keepUnlessAbsent(s.bankIfsc, details.bankIfsc);
                    };
                });
            } else if constexpr (std::is_same_v<E, UpdateInvoiceCustomization>) {
                const UpdateInvoiceCustomization c = e;
                run(QStringLiteral("update invoice customization"), [storage, c]() -> Apply {
                    // Writes to the database alone unless told otherwise, since most invoice
                    // options have no preference fallback.
                    const auto text = [&](const char *key, const Text &value, bool alsoPreferences = false) {
                        if (value)
                            writeSetting(*storage, QLatin1String(key), *value, alsoPreferences);
                    };
                    // An unset flag leaves the stored one alone, while a given `false` is stored
                    // as "false", which showFlag reads back as hidden.
                    const auto flag = [&](const char *key, const std::optional<bool> &value) {
                        if (value)
                            storage->saveSetting(QLatin1String(key), boolText(*value));
                    };
                    text("invoiceTemplateId", c.invoiceTemplateId);
                    text("invoiceAccentColor", c.invoiceAccentColor);
                    text("invoiceTitle", c.invoiceTitle);
                    // The signature is the one value here that is also a profile key, so its
                    // preference has to follow the database.
                    text("authorizedSignatureBase64", c.authorizedSignatureBase64, true);
                    flag("invoiceShowLogo", c.invoiceShowLogo);
                    flag("invoiceShowGstin", c.invoiceShowGstin);
                    flag("invoiceShowPhone", c.invoiceShowPhone);
                    flag("invoiceShowAddress", c.invoiceShowAddress);
                    flag("invoiceShowBankDetails", c.invoiceShowBankDetails);
                    flag("invoiceShowUpiQr", c.invoiceShowUpiQr);
                    flag("invoiceShowTerms", c.invoiceShowTerms);
                    flag("invoiceShowSignature", c.invoiceShowSignature);
                    flag("invoiceShowHsn", c.invoiceShowHsn);
                    flag("invoiceShowBatchExpiry", c.invoiceShowBatchExpiry);
                    flag("invoiceShowDiscount", c.invoiceShowDiscount);
                    text("invoiceQrPosition", c.invoiceQrPosition);
                    text("invoiceBankOrder", c.invoiceBankOrder);
                    return [c](SettingsState &s) {
                        // Generic because the fields include both texts and booleans, which
                        // keepUnlessAbsent cannot take.
                        const auto set = [](auto &field, const auto &value) {
                            if (value)
                                field = *value;
                        };
                        set(s.invoiceTemplateId, c.invoiceTemplateId);
                        set(s.invoiceAccentColor, c.invoiceAccentColor);
                        set(s.invoiceTitle, c.invoiceTitle);
                        set(s.authorizedSignatureBase64, c.authorizedSignatureBase64);
                        set(s.invoiceShowLogo, c.invoiceShowLogo);
                        set(s.invoiceShowGstin, c.invoiceShowGstin);
                        set(s.invoiceShowPhone, c.invoiceShowPhone);
                        set(s.invoiceShowAddress, c.invoiceShowAddress);
                        set(s.invoiceShowBankDetails, c.invoiceShowBankDetails);
                        set(s.invoiceShowUpiQr, c.invoiceShowUpiQr);
                        set(s.invoiceShowTerms, c.invoiceShowTerms);
                        set(s.invoiceShowSignature, c.invoiceShowSignature);
                        set(s.invoiceShowHsn, c.invoiceShowHsn);
                        set(s.invoiceShowBatchExpiry, c.invoiceShowBatchExpiry);
                        set(s.invoiceShowDiscount, c.invoiceShowDiscount);
                        set(s.invoiceQrPosition, c.invoiceQrPosition);
                        set(s.invoiceBankOrder, c.invoiceBankOrder);
                    };
                });
            } else if constexpr (std::is_same_v<E, ResetAllData>) {
                run(QStringLiteral("reset all data"), [storage]() -> Apply {
                    // The storage is cleared first, so if that throws the old settings stay
                    // visible.
                    storage->clearAllData();
                    return [](SettingsState &s) { s = SettingsState(); };
                });
            } else if constexpr (std::is_same_v<E, ResetForAccountChange>) {
                // Leaves the database alone and resets the preferences and the state. The keys
                // must go because a load that finds their database texts absent or empty falls
                // back to the preferences, which would bring the former account's bank details
                // back.
                run(QStringLiteral("reset settings"), []() -> Apply {
                    for (const QString &key : accountScopedPreferenceKeys())
                        platform::preferences().remove(key);
                    return [](SettingsState &s) { s = SettingsState(); };
                });
            }
        },
        event);
}

// Queues a profile refresh after a successful load. It goes through the same queue, so its writes
// cannot mix with those of another event, and without a fetch callback it does nothing.
void SettingsBloc::loadFromBackend()
{
    const auto fetch = _profileSync.fetchCreatorProfile;
    if (!fetch)
        return;
    auto storage = _storage;
    // A snapshot for the comparison below, taken on the holder's thread because the work must not
    // read the live state from a pool thread.
    const SettingsState current = _state;
    run(QStringLiteral("refresh the business profile"), [storage, fetch, current]() -> Apply {
        try {
            // The fetch result is only tested for success; the values themselves are read
            // afterwards from the storage and the preferences. A failed fetch returns an empty
            // change, so no signal follows.
            if (!fetch())
                return {};
            const auto read = [&](const QString &key) -> Text {
                // Here only an absent row, not an empty one, falls back to the preference.
                if (auto text = storage->getSetting(key))
                    return text;
                return platform::preferences().getString(key);
            };
            const Text category = read(QStringLiteral("businessCategory"));
            const Text type = read(QStringLiteral("businessType"));
            const Text name = read(QStringLiteral("businessName"));
            const Text user = read(QStringLiteral("userName"));
            const QString normalized = StoreAdaptiveConfig::normalizeStoreType(category, type);
            // Stops when type and name match the snapshot, with an absent name counted as
            // unchanged. A different user name alone does not get past this check; it is only
            // taken along when the type or the business name changed.
            if (normalized == current.businessType && (!name || name == current.businessName))
                return {};
            // Only the type is written back, as it may differ from the stored text after
            // normalizing; the names were read from storage and need no write.
            writeSetting(*storage, QStringLiteral("businessType"), normalized, true);
            return [normalized, name, user](SettingsState &s) {
                s.businessType = normalized;
                keepUnlessAbsent(s.businessName, name);
                keepUnlessAbsent(s.userName, user);
            };
        } catch (const std::exception &error) {
            // Caught here, before startNext could turn it into errorOccurred, so a refresh that
            // fails, for instance without a network, leaves the loaded settings in place and shows
            // only in the debug log.
            qCDebug(lcSettings) << "SettingsBloc::loadFromBackend: ignored:" << error.what();
            return {};
        }
    });
}

} // namespace tarvello
