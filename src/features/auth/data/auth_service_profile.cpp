// The business profile copies of the sign-in service: the onboarding answers, the
// backend's profile record and edits sent back to it.
#include "features/auth/data/auth_service.h"

#include "core/config/config_values.h"
#include "core/net/http_call.h"
#include "core/platform/platform_services.h"
#include "core/platform/preference_store.h"
#include "features/auth/data/auth_keys.h"
#include "features/auth/data/auth_log.h"

#include <nlohmann/json.hpp>

#include <utility>
#include <vector>

namespace tarvello {

namespace {

using Setting = std::pair<QString, QString>;

// The backend takes profile data only from the account the id token proves.
QByteArray bearer(const QString &idToken)
{
    return QByteArrayLiteral("Bearer ") + idToken.toUtf8();
}

// An absent value becomes JSON null, so it stays distinct from a present but empty text, which
// goes through toJson like other strings.
JsonMap textOrNull(const std::optional<QString> &text)
{
    return text ? toJson(*text) : JsonMap(nullptr);
}

} // namespace

QString AuthService::profileIdFor(const std::optional<QString> &uid, const QString &email)
{
    // An empty uid counts as absent, so the key then comes from the e-mail.
    if (uid && !uid->isEmpty())
        return *uid;
    QString id = email;
    // Works on a copy, one UTF-16 unit at a time, so the length never changes: "jo-7.x" becomes
    // "jo_7_x", and a character made of a surrogate pair becomes two underscores. Case is kept. An
    // empty e-mail gives an empty key, which fetchProfileImpl takes as nothing to ask for.
    for (QChar &c : id) {
        const bool keep = (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            || (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('0') && c <= QLatin1Char('9'));
        if (!keep)
            c = QLatin1Char('_');
    }
    return id;
}

// ----- Saving the onboarding answers -----

QFuture<bool> AuthService::saveOnboardingProfile(const UserOnboardingModel &answers)
{
    return saveOnboardingImpl(answers);
}

// Takes the answers by value because the coroutine goes on after the caller's reference may be
// gone.
Async<bool> AuthService::saveOnboardingImpl(UserOnboardingModel answers)
{
    // The e-mail and the record key are read before the first co_await, so both describe the same
    // moment even if the session changes while the settings are being written.
    const QString email = userEmail().value_or(QString());
    const QString profileId = profileIdFor(uid(), email);

    const QString gstin = answers.business.gstin.value_or(QString());
    const QString website = answers.online.website.value_or(QString());
    const QString social = answers.online.socialLinks.value_or(QString());

    // Preference errors reach the wizard; they are not caught here.
    PreferenceStore &preferences = platform::preferences();
    preferences.setValue(auth_keys::userName, answers.creator.name);
    preferences.setValue(auth_keys::businessName, answers.business.name);
    preferences.setValue(auth_keys::businessType, answers.business.type);
    preferences.setValue(auth_keys::businessCategory, answers.business.category);
    // An optional answer left empty writes nothing, so a value stored earlier under that key
    // stays. The same rule holds for the settings rows below.
    if (!gstin.isEmpty())
        preferences.setValue(auth_keys::businessGstin, gstin);
    preferences.setValue(auth_keys::businessPincode, answers.location.pincode);
    preferences.setValue(auth_keys::businessEmail, answers.online.businessEmail);
    if (!website.isEmpty())
        preferences.setValue(auth_keys::businessWebsite, website);
    if (!social.isEmpty())
        preferences.setValue(auth_keys::businessSocial, social);
    // Written after the answers: when one of the earlier writes throws, neither the stored flag
    // nor the session flag is set, and the onboarding does not count as done.
    preferences.setValue(auth_keys::onboardingCompleted, true);
    {
        // The getters may read the session from other threads, hence the lock. Its own block
        // releases it before the coroutine first suspends; holding it across a co_await would
        // block those readers for the whole wait.
        QMutexLocker lock(&_sessionMutex);
        _session.onboardingCompleted = true;
    }

    if (_database.saveSetting) {
        // Built here as a plain list so that the worker gets finished values and never touches the
        // preferences or the session.
        std::vector<Setting> settings = {
            { auth_keys::userName, answers.creator.name },
            { auth_keys::businessName, answers.business.name },
            { auth_keys::businessType, answers.business.type },
            { auth_keys::businessCategory, answers.business.category },
        };
        if (!gstin.isEmpty())
            settings.emplace_back(auth_keys::businessGstin, gstin);
        settings.emplace_back(auth_keys::businessPincode, answers.location.pincode);
        if (!website.isEmpty())
            settings.emplace_back(auth_keys::businessWebsite, website);
        settings.emplace_back(auth_keys::businessEmail, answers.online.businessEmail);
        if (!social.isEmpty())
            settings.emplace_back(auth_keys::businessSocial, social);
        try {
            // One job writes all rows in list order, with the hook and the list captured by copy.
            // The first row that throws ends the job: rows before it stay written, those after it
            // are not tried, and the error surfaces at the co_await below. It is only logged,
            // since the preferences already hold the answers.
            const QFuture<void> saving = runOnDatabase([save = _database.saveSetting, settings] {
                for (const auto &[key, value] : settings)
                    save(key, value);
            });
            co_await saving;
        } catch (const std::exception &error) {
            qCDebug(lcAuth) << "AuthService::saveOnboardingProfile: settings not all written:" << error.what();
        }
    }

    // The backend copy is best effort and bounded, token included: the wizard must not hang.
    const QFuture<std::optional<bool>> sending = withDeadline(
        this, sendProfileSave(answers.toBackendPayload(email, profileId)).future(), _timeouts.profileSave);
    const std::optional<bool> sent = co_await sending;
    // A missed deadline leaves the optional empty and counts the same as a failed send. Neither
    // changes the result: listeners are notified and the caller gets true.
    if (!sent.value_or(false))
        qCDebug(lcAuth) << "AuthService::saveOnboardingProfile: the backend copy was not saved";

    Q_EMIT changed();
    co_return true;
}

// Shared by the onboarding save and the later profile edits. True only for a reply with status
// 200; a missing token, no reply or another status all give false.
Async<bool> AuthService::sendProfileSave(JsonMap body)
{
    // Getting the token may involve a refresh over the network. That time is not part of the
    // request's own time-out, which is why saveOnboardingImpl puts a deadline around the whole
    // call.
    const QFuture<std::optional<QString>> gettingToken = idTokenImpl().future();
    const std::optional<QString> idToken = co_await gettingToken;
    if (!idToken) {
        qCDebug(lcAuth) << "AuthService::sendProfileSave: no identity token; not sent";
        co_return false;
    }
    HttpRequest request = jsonPost(backendUrl(QStringLiteral("/api/save-onboarding")), body, _timeouts.profileSave);
    request.headers.append(std::pair<QByteArray, QByteArray>("Authorization", bearer(*idToken)));
    const QFuture<HttpResponse> pending = send(request);
    const HttpResponse response = co_await pending;
    co_return response.replied &&response.status == 200;
}

// ----- Fetching the backend's profile -----

QFuture<std::optional<JsonMap>> AuthService::fetchCreatorProfile()
{
    return fetchProfileImpl();
}

Async<std::optional<JsonMap>> AuthService::fetchProfileImpl()
{
    PreferenceStore &preferences = platform::preferences();
    // The session value wins; the stored preference fills in when the session has none. The uid
    // below follows the same order.
    const QString email = userEmail() ? *userEmail() : preferences.getString(auth_keys::userEmail, QString());
    const std::optional<QString> knownUid = uid() ? uid() : preferences.getString(auth_keys::firebaseUid);
    const QString profileId = profileIdFor(knownUid, email);
    if (profileId.isEmpty())
        co_return std::nullopt;

    // Two optionals are nested here. The outer one is empty when the deadline passed; the inner
    // one is empty when there was no token, no reply with status 200 or no usable JSON object in
    // it. Both cases end the fetch without touching the local copies.
    const QFuture<std::optional<std::optional<JsonMap>>> fetching
        = withDeadline(this, fetchProfileReply(profileId).future(), _timeouts.profileFetch);
    const std::optional<std::optional<JsonMap>> fetched = co_await fetching;
    if (!fetched || !*fetched)
        co_return std::nullopt;
    const JsonMap &reply = **fetched;
    const auto completed = reply.find("completed");
    // Only a JSON true passes; the text "true" or the number 1 does not. The type check has to
    // come before get<bool>(), which throws on another type, and this line is outside the try
    // block below.
    if (completed == reply.end() || !completed->is_boolean() || !completed->get<bool>())
        co_return std::nullopt;
    const auto profileIt = reply.find("profile");
    if (profileIt == reply.end() || profileIt->is_null())
        co_return std::nullopt;
    const JsonMap profile = *profileIt;

    try {
        // Each value goes to the preference copy, then the settings table, then the session.
        auto copy = [&](const QString &key, const QString &value) -> QFuture<void> {
            // The preference is written at once, on the calling thread; the returned future covers
            // only the settings row. Key and value are captured by copy because the row is written
            // later on a worker.
            preferences.setValue(key, value);
            if (!_database.saveSetting)
                return QtFuture::makeReadyFuture();
            return runOnDatabase([save = _database.saveSetting, key, value] { save(key, value); });
        };
        if (const JsonMap *creator = readObject(profile, "creator")) {
            const QString name = readString(*creator, "name");
            // An empty or missing field is skipped, so a gap in the backend's record does not wipe
            // a local value.
            if (!name.isEmpty()) {
                const QFuture<void> copying = copy(auth_keys::userName, name);
                co_await copying;
                // Reached only when the settings row was stored. If that write fails, control
                // jumps to the catch block with the preference already changed and the session
                // name still the old one.
                setSessionUserName(name);
            }
        }
        if (const JsonMap *business = readObject(profile, "business")) {
            const QString name = readString(*business, "name");
            if (!name.isEmpty()) {
                const QFuture<void> copying = copy(auth_keys::businessName, name);
                co_await copying;
                setSessionBusinessName(name);
            }
            // These fields have no place in the session, so they go to the preferences and the
            // settings table only.
            const std::pair<const char *, QString> fields[] = {
                { "type", auth_keys::businessType },
                { "phone", auth_keys::businessPhone },
                { "address", auth_keys::businessAddress },
                { "gstin", auth_keys::businessGstin },
            };
            for (const auto &[field, key] : fields) {
                const QString value = readString(*business, field);
                if (!value.isEmpty()) {
                    // Awaited one at a time, so a failure leaves the later fields uncopied.
                    const QFuture<void> copying = copy(key, value);
                    co_await copying;
                }
            }
        }
        if (const JsonMap *online = readObject(profile, "online")) {
            if (const auto businessEmail = readOptionalString(*online, "businessEmail"))
                preferences.setValue(auth_keys::businessEmail, *businessEmail);
        }
    } catch (const std::exception &error) {
        // Nothing is rolled back: values copied before the error stay, yet the caller gets no
        // profile.
        qCDebug(lcAuth) << "AuthService::fetchCreatorProfile: copying the profile failed:" << error.what();
        co_return std::nullopt;
    }
    co_return profile;
}

Async<std::optional<JsonMap>> AuthService::fetchProfileReply(QString profileId)
{
    const QFuture<std::optional<QString>> gettingToken = idTokenImpl().future();
    const std::optional<QString> idToken = co_await gettingToken;
    if (!idToken) {
        qCDebug(lcAuth) << "AuthService::fetchCreatorProfile: no identity token; not fetched";
        co_return std::nullopt;
    }
    HttpRequest request;
    // The encoding keeps the key within one path segment: a uid "a/b" is sent as "a%2Fb". A key
    // made from an e-mail holds only letters, digits and underscores and passes unchanged.
    request.url
        = backendUrl(QStringLiteral("/api/get-onboarding/") + QString::fromUtf8(QUrl::toPercentEncoding(profileId)));
    request.headers.append(std::pair<QByteArray, QByteArray>("Authorization", bearer(*idToken)));
    // Counts for the request alone, while the caller's deadline of the same length also includes
    // the token step. With 4000 ms and a token that takes 1500 ms, the caller waits at most about
    // 2500 ms more for the reply.
    request.timeoutMs = _timeouts.profileFetch;
    const QFuture<HttpResponse> pending = send(request);
    const HttpResponse response = co_await pending;
    if (!response.replied || response.status != 200)
        co_return std::nullopt;
    co_return parseJsonObject(response.body);
}

// ----- Profile edits -----

void AuthService::updateCachedProfile(const std::optional<QString> &businessGstin,
    const std::optional<QString> &businessName, const QString &businessType, const std::optional<QString> &userName)
{
    // A missing or blank name leaves the session as it was; otherwise the trimmed text is stored,
    // so " Asha Stores " becomes "Asha Stores".
    if (businessName && !businessName->trimmed().isEmpty())
        setSessionBusinessName(businessName->trimmed());
    if (userName && !userName->trimmed().isEmpty())
        setSessionUserName(userName->trimmed());
    // Called after the setters above, because the coroutine fills in names from the session and
    // must find the new ones there. Its parameters are copies, so it can outlive this call.
    syncProfileUpdateToBackend(businessGstin, businessName, businessType, userName); // runs on by itself
}

Async<void> AuthService::syncProfileUpdateToBackend(std::optional<QString> businessGstin,
    std::optional<QString> businessName, QString businessType, std::optional<QString> userName)
{
    // One copy of the session serves the whole body, so its names, e-mail and uid belong together.
    const Session current = session();
    // Without an e-mail and a uid there is no account whose record could be edited.
    if (!current.userEmail && !current.uid)
        co_return;

    PreferenceStore &preferences = platform::preferences();
    // Picks the first source that has a value: a non-empty argument, then the session, then the
    // preference, then empty text. With no userName given and "Asha" in the session, "Asha" is
    // sent, so an edit of one field carries the others along.
    auto pick = [&](const std::optional<QString> &argument, const std::optional<QString> &sessionValue,
                    const QString &preferenceKey) {
        if (argument && !argument->isEmpty())
            return *argument;
        if (sessionValue)
            return *sessionValue;
        return preferences.getString(preferenceKey, QString());
    };
    const QString sentUserName = pick(userName, current.userName, auth_keys::userName);
    const QString sentBusinessName = pick(businessName, current.businessName, auth_keys::businessName);
    // The session keeps no GSTIN, so the choice is between the argument and the stored preference.
    const QString sentGstin = pick(businessGstin, std::nullopt, auth_keys::businessGstin);

    JsonMap creator = JsonMap::object();
    creator["name"] = toJson(sentUserName);
    JsonMap business = JsonMap::object();
    business["name"] = toJson(sentBusinessName);
    // Sent exactly as given, with no fallback to a stored type.
    business["type"] = toJson(businessType);
    business["gstin"] = toJson(sentGstin);
    JsonMap online = JsonMap::object();
    online["businessEmail"] = textOrNull(current.userEmail);
    JsonMap body = JsonMap::object();
    // Either of these two may be null, but not both, because of the check at the top.
    body["uid"] = textOrNull(current.uid);
    body["email"] = textOrNull(current.userEmail);
    body["creator"] = creator;
    body["business"] = business;
    body["online"] = online;

    const QFuture<bool> sending = sendProfileSave(body).future();
    // Nobody waits for this coroutine, so a failed send ends in the log; the session names set
    // before it stay.
    const bool sent = co_await sending;
    if (!sent)
        qCDebug(lcAuth) << "AuthService::updateCachedProfile: the backend copy was not updated";
}

} // namespace tarvello
