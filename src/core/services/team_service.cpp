// The staff service: the secure-store copy of the staff list, its backend mirror and the
// e-mail codes.
#include "core/services/team_service.h"

#include "core/config/service_address.h"
#include "core/net/http_call.h"
#include "core/platform/platform_services.h"
#include "core/platform/preference_store.h"
#include "core/platform/secure_store.h"
#include "core/utils/pin_hash.h"
#include "core/utils/record_format_error.h"

#include <QtConcurrent/QtConcurrentRun>
#include <QtCore/QLoggingCategory>
#include <QtCore/QUrlQuery>
#include <QtNetwork/QNetworkAccessManager>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <memory>
#include <stdexcept>

namespace tarvello {

namespace {

// Keeps one staff list per account in memory and in the secure store, and mirrors its changes to a
// backend over HTTP. A change makes sure the current account's list is loaded, raises _generation,
// alters and stores the list, emits changed() and only then posts; the answer decides whether the
// member's id is marked unsent. Loading reads the local copy, sends the unsent ids again and then
// asks for the backend's list, which is taken only if no change or account switch came in between.
// The e-mail codes use the same token and address lookup but touch neither the list nor the store.
Q_LOGGING_CATEGORY(lcTeam, "tarvello.team")

const QString kStaffBackendBaseKey = QStringLiteral("backend.base-url");
const QString kStaffSendCodeFailure = QStringLiteral("Failed to send OTP: ");
const QString kStaffVerifyFailure = QStringLiteral("Verification failed: ");

// The closures of forwardingTeamAccount() look in here on every call, so instance() may be created
// before setAccountSource() has run and still sees the source set later.
TeamAccount &processTeamAccount()
{
    static TeamAccount account;
    return account;
}

// The process-wide service reads the account source registered last.
TeamAccount forwardingTeamAccount()
{
    TeamAccount account;
    account.accountId = [] { return processTeamAccount().accountId ? processTeamAccount().accountId() : QString(); };
    account.email = [] { return processTeamAccount().email ? processTeamAccount().email() : QString(); };
    account.businessName
        = [] { return processTeamAccount().businessName ? processTeamAccount().businessName() : QString(); };
    account.idToken = []() -> QFuture<std::optional<QString>> {
        if (processTeamAccount().idToken)
            return processTeamAccount().idToken();
        return QtFuture::makeReadyFuture(std::optional<QString>());
    };
    return account;
}

// A stored staff list: a JSON array of member objects. Throws RecordFormatError.
QList<TeamMember> parseStoredStaffList(const QString &text)
{
    // With exceptions switched off, malformed or empty text comes back as a discarded value and
    // ends in the same RecordFormatError as a wrong shape. The text "[]" is valid and gives an
    // empty list.
    const JsonMap parsed = JsonMap::parse(toStdString(text), nullptr, false);
    if (parsed.is_discarded() || !parsed.is_array())
        throw RecordFormatError("The stored staff list is not a JSON array.");
    QList<TeamMember> members;
    for (const JsonMap &element : parsed) {
        if (!element.is_object())
            throw RecordFormatError("The stored staff list holds something that is not a member.");
        members.append(TeamMember::fromMap(element));
    }
    return members;
}

// An older preference list: one member's JSON per text. Throws RecordFormatError.
QList<TeamMember> parsePreferenceStaffList(const QStringList &texts)
{
    QList<TeamMember> members;
    for (const QString &text : texts)
        members.append(TeamMember::fromJson(text));
    return members;
}

// Replaces every clear PIN (from an older copy, the backend or the form) by its hash;
// true when one was replaced.
bool hashClearPins(QList<TeamMember> &members)
{
    bool replaced = false;
    for (TeamMember &member : members) {
        // The isHash() test keeps a stored hash from being hashed a second time, which would make
        // the PIN unusable. Members without a PIN of their own are passed over.
        if (member.hasOwnPin && !pin_hash::isHash(member.pin)) {
            member.pin = pin_hash::make(member.pin.trimmed());
            replaced = true;
        }
    }
    return replaced;
}

QString staffListText(const QList<TeamMember> &members)
{
    // Starting from an explicit array makes an empty list come out as "[]"; a default JSON value
    // would be written as "null", which parseStoredStaffList() refuses. The replace handler puts a
    // substitute character for invalid UTF-8 where dump() would otherwise throw.
    JsonMap array = JsonMap::array();
    for (const TeamMember &member : members)
        array.push_back(member.toMap());
    return fromStdString(array.dump(-1, ' ', false, JsonMap::error_handler_t::replace));
}

// True exactly for the JSON value true.
bool isJsonTrue(const JsonMap &map, const char *key)
{
    const auto it = map.find(key);
    return it != map.end() && it->is_boolean() && it->get<bool>();
}

// Unlike the staff list, damaged text here is no error: it reads as no unsent ids, and elements
// that are not strings are skipped.
QStringList parseUnsentIds(const QString &text)
{
    QStringList ids;
    const JsonMap parsed = JsonMap::parse(toStdString(text), nullptr, false);
    if (!parsed.is_array())
        return ids;
    for (const JsonMap &element : parsed) {
        if (element.is_string())
            ids.append(toQString(element));
    }
    return ids;
}

// An empty URL stands for "no backend address"; callers test isEmpty() before they send.
QUrl staffEndpoint(const QString &path)
{
    const QString base = config::secureBaseUrl(kStaffBackendBaseKey);
    if (base.isEmpty())
        return {};
    return joinUrl(base, QStringLiteral("/api/staff") + path);
}

} // namespace

TeamService &TeamService::instance()
{
    // The instance is never deleted, so its network manager is not torn down during static
    // destruction, when the application object may already be gone.
    static TeamService *service = new TeamService(forwardingTeamAccount());
    return *service;
}

void TeamService::setAccountSource(TeamAccount account)
{
    processTeamAccount() = std::move(account);
}

TeamService::TeamService(TeamAccount account, QObject *parent)
    : QObject(parent)
    , _account(std::move(account))
    , _network(new QNetworkAccessManager(this))
{ }

TeamService::~TeamService() = default;

QString TeamService::storeIdFor(const QString &email)
{
    if (email.isEmpty())
        return QStringLiteral("store_default");
    // Works on UTF-16 units and keeps the case: "Shop-1.x" becomes "Shop_1_x", and a character
    // stored as a surrogate pair becomes two underscores.
    QString id = email;
    for (QChar &c : id) {
        const char16_t u = c.unicode();
        const bool plain = (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9');
        if (!plain)
            c = QLatin1Char('_');
    }
    return id;
}

QString TeamService::currentAccount() const
{
    return _account.accountId ? _account.accountId().trimmed() : QString();
}

QString TeamService::storageKey(const QString &account) const
{
    // Signed out, the key is the bare kStorageKey, which is also where copies without an account
    // lie. That is why readLocalCopy() looks for a shared copy only when an account is given.
    return account.isEmpty() ? kStorageKey : kStorageKey + QLatin1Char('_') + account;
}

std::optional<QList<TeamMember>> TeamService::readLocalCopy(const QString &account)
{
    SecureStore &secure = platform::secureStore();
    const QString key = storageKey(account);
    try {
        // The first source that exists wins: the account's own copy, the copy without an account,
        // then the two preference lists. A stored "[]" counts as existing, so a list emptied on
        // purpose is not refilled from older copies.
        if (const std::optional<QString> own = secure.read(key))
            return parseStoredStaffList(*own);

        // A copy kept before lists belonged to an account goes to the first one that loads.
        if (!account.isEmpty()) {
            if (const std::optional<QString> shared = secure.read(kStorageKey)) {
                QList<TeamMember> members = parseStoredStaffList(*shared);
                // The shared copy is parsed before this point and removed only after the write
                // succeeded. A failed write leaves it in place for the next load, while the caller
                // still gets the members.
                if (secure.write(key, *shared))
                    secure.remove(kStorageKey);
                return members;
            }
        }

        PreferenceStore &preferences = platform::preferences();
        QList<TeamMember> members = parsePreferenceStaffList(preferences.getStringList(kStorageKey));
        bool moved = !members.isEmpty();
        // The older key is read only when the newer one holds nobody, so the two lists are never
        // merged. With 2 members under the newer key and 3 under the older, the result is the 2.
        if (!moved) {
            members = parsePreferenceStaffList(preferences.getStringList(kOlderPreferenceKey));
            moved = !members.isEmpty();
        }
        if (moved && secure.write(key, staffListText(members))) {
            preferences.remove(kStorageKey);
            preferences.remove(kOlderPreferenceKey);
            qCDebug(lcTeam) << "TeamService.loadTeamMembers: moved" << members.size()
                            << "members from the preferences to the secure store";
        }
        return members;
    } catch (const std::exception &error) {
        qCDebug(lcTeam) << "TeamService.loadTeamMembers: the local copy could not be read:" << error.what();
        // No value means "there but unreadable", which callers must keep apart from an empty list:
        // it makes them remember the key so that store() can keep the old text aside.
        return std::nullopt;
    }
}

QStringList TeamService::readUnsent(const QString &account) const
{
    if (account.isEmpty())
        return {};
    const std::optional<QString> text = platform::secureStore().read(storageKey(account) + QStringLiteral("_pending"));
    return text ? parseUnsentIds(*text) : QStringList();
}

void TeamService::markUnsent(const QString &account, const QString &staffId, bool unsent)
{
    // Signed out nothing is ever sent, so nothing waits to be sent again.
    if (account.isEmpty())
        return;
    // An answer can arrive after the user has switched accounts. Then the ids of the other account
    // are read from the store, changed and written back, and _unsent, which belongs to the loaded
    // account, is left alone.
    const bool loaded = _loadedFor == account;
    QStringList ids = loaded ? _unsent : readUnsent(account);
    // An id that is already in the wanted state causes no write. An id marked again keeps its
    // place, so the order stays oldest first.
    if (ids.contains(staffId) == unsent)
        return;
    if (unsent)
        ids.append(staffId);
    else
        ids.removeAll(staffId);
    if (loaded)
        _unsent = ids;
    SecureStore &secure = platform::secureStore();
    const QString key = storageKey(account) + QStringLiteral("_pending");
    JsonMap array = JsonMap::array();
    for (const QString &id : ids)
        array.push_back(toJson(id));
    const bool written = ids.isEmpty() ? secure.remove(key) : secure.write(key, fromStdString(array.dump()));
    if (!written)
        qCDebug(lcTeam) << "TeamService: the unsent changes could not be stored:" << secure.lastError();
}

// Reads the store on every call, even when the account's list is already in memory; ensureLoaded()
// is the variant that reads only once per account.
QList<TeamMember> TeamService::loadTeamMembers()
{
    const QString account = currentAccount();
    std::optional<QList<TeamMember>> local = readLocalCopy(account);
    _loadedFor = account;
    if (!local) {
        _members.clear();
        _unreadableKey = storageKey(account);
        return {};
    }
    _unreadableKey.clear();
    _members = std::move(*local);
    if (hashClearPins(_members))
        store();
    // Must come before syncFromBackend(), which looks at _unsent to decide whether changes have to
    // be sent before the backend's list may be fetched.
    _unsent = readUnsent(account);
    announceChange();
    // The current _generation is handed over by value as a snapshot; any later change raises the
    // member, and the mismatch then discards the reply.
    syncFromBackend(account, _generation);
    return _members;
}

QList<TeamMember> TeamService::storedMembers()
{
    ensureLoaded();
    return _members;
}

void TeamService::ensureLoaded()
{
    const QString account = currentAccount();
    // Before the first load _loadedFor has no value, which differs from the empty text of the
    // signed-out state, so the signed-out list is read once as well.
    if (_loadedFor == account)
        return;
    std::optional<QList<TeamMember>> local = readLocalCopy(account);
    _loadedFor = account;
    _members = local.value_or(QList<TeamMember>());
    _unsent = readUnsent(account);
    // The list starts empty after an unreadable copy, but the key is remembered, so the first
    // change keeps the old text aside before replacing it.
    _unreadableKey = local ? QString() : storageKey(account);
    if (hashClearPins(_members))
        store();
}

void TeamService::store()
{
    SecureStore &secure = platform::secureStore();
    // The key comes from the account the list was read for, not from the one signed in now, so a
    // list cannot land under another account's key.
    const QString key = storageKey(_loadedFor.value_or(QString()));
    // A copy that could not be read is kept aside before the list replaces it, so that
    // the staff it held can still be recovered.
    if (_unreadableKey == key) {
        if (const std::optional<QString> unreadable = secure.read(key))
            secure.write(key + QStringLiteral("_unreadable"), *unreadable);
        // Needed so that this happens once: the next store() would otherwise read the good list
        // written below and put it over the text kept aside.
        _unreadableKey.clear();
    }
    if (!secure.write(key, staffListText(_members)))
        qCDebug(lcTeam) << "TeamService._saveToStorage: the secure store refused the list:" << secure.lastError();
}

void TeamService::announceChange()
{
    Q_EMIT changed();
}

void TeamService::accountChanged()
{
    // Makes a list reply still under way stale. Only memory is cleared here; the stored list and
    // the stored unsent ids stay for the account's next load, which the reset _loadedFor forces.
    ++_generation;
    _members.clear();
    _unsent.clear();
    _loadedFor.reset();
    _unreadableKey.clear();
    announceChange();
}

QFuture<QString> TeamService::hashPin(const QString &typedPin)
{
    // Trims exactly as saveMember() does, so the hash belongs to the same digits that are later
    // posted.
    return QtConcurrent::run([pin = typedPin.trimmed()] { return pin_hash::make(pin); });
}

QFuture<bool> TeamService::saveMember(const TeamMember &given, const std::optional<QString> &typed)
{
    ensureLoaded();
    // A PIN typed in the form arrives in the clear: only its hash is kept, and only this
    // one request carries the digits.
    TeamMember member = given;
    // Evaluated before the PIN is replaced below, because the two cases are told apart by its
    // form. A hash with `typed` posts `typed`; a hash without it posts the hash; a clear PIN posts
    // its own trimmed digits and `typed` is ignored. Without a PIN of its own, the member's
    // `typed` is ignored too.
    std::optional<QString> typedPin = member.hasOwnPin && pin_hash::isHash(member.pin) ? typed : std::nullopt;
    if (member.hasOwnPin && !pin_hash::isHash(member.pin)) {
        typedPin = member.pin.trimmed();
        member.pin = pin_hash::make(*typedPin);
    }
    ++_generation;
    qsizetype at = -1;
    for (qsizetype i = 0; i < _members.size(); ++i) {
        if (_members.at(i).id == member.id) {
            at = i;
            break;
        }
    }
    if (at < 0)
        _members.prepend(member);
    else
        _members[at] = member;
    store();
    announceChange();
    // The body is built from the member as stored, with the hash in it; the digits replace the
    // hash in this body alone and never enter _members.
    JsonMap body = saveBody(member);
    if (typedPin)
        body["pin"] = toJson(*typedPin);
    return postChangeTaken(QStringLiteral("/save"), std::move(body), member.id, ChangeKind::WholeState);
}

// Also used by resendUnsent(), which adds no digits, so a save that is sent again carries the
// stored hash. The member's fields are copied last and would win over an equal key set before
// them.
JsonMap TeamService::saveBody(const TeamMember &member) const
{
    JsonMap body = JsonMap::object();
    body["storeId"] = toJson(storeIdFor(_account.email ? _account.email() : QString()));
    const JsonMap map = member.toMap();
    for (auto it = map.begin(); it != map.end(); ++it)
        body[it.key()] = it.value();
    return body;
}

JsonMap TeamService::deleteBody(const QString &staffId) const
{
    JsonMap body = JsonMap::object();
    body["storeId"] = toJson(storeIdFor(_account.email ? _account.email() : QString()));
    body["staffId"] = toJson(staffId);
    return body;
}

// The result is true only for a 2xx answer; a refusal gives false just as an unreachable backend
// does, and the local removal stands either way.
QFuture<bool> TeamService::deleteMember(const QString &staffId)
{
    ensureLoaded();
    ++_generation;
    _members.removeIf([&staffId](const TeamMember &member) { return member.id == staffId; });
    store();
    announceChange();
    return postChangeTaken(QStringLiteral("/delete"), deleteBody(staffId), staffId, ChangeKind::WholeState);
}

QFuture<bool> TeamService::toggleActive(const QString &staffId)
{
    ensureLoaded();
    qsizetype at = -1;
    for (qsizetype i = 0; i < _members.size(); ++i) {
        if (_members.at(i).id == staffId) {
            at = i;
            break;
        }
    }
    // Returns before _generation is raised, so an unknown id does not make a list reply under way
    // stale.
    if (at < 0)
        return QtFuture::makeReadyFuture(false);
    ++_generation;
    const bool active = !_members.at(at).isActive;
    _members[at] = _members.at(at).copyWith(active);
    store();
    announceChange();

    JsonMap body = deleteBody(staffId);
    // The body names the state reached, not a flip: a member who was active is sent as "inactive".
    body["status"] = active ? "active" : "inactive";
    return postChangeTaken(QStringLiteral("/toggle-status"), std::move(body), staffId, ChangeKind::ActiveFlag);
}

QFuture<StaffCodeResult> TeamService::sendVerificationOtp(const QString &staffEmail, const QString &staffName)
{
    QString storeName = _account.businessName ? _account.businessName().trimmed() : QString();
    if (storeName.isEmpty())
        storeName = QStringLiteral("My Store");
    JsonMap body = JsonMap::object();
    body["storeId"] = toJson(storeIdFor(_account.email ? _account.email() : QString()));
    body["storeName"] = toJson(storeName);
    body["staffEmail"] = toJson(staffEmail);
    body["staffName"] = toJson(staffName);
    return postCode(QStringLiteral("/send-otp"), std::move(body), false);
}

QFuture<StaffCodeResult> TeamService::verifyOtp(const QString &otp, const QString &staffEmail)
{
    JsonMap body = JsonMap::object();
    body["staffEmail"] = toJson(staffEmail);
    body["otp"] = toJson(otp);
    return postCode(QStringLiteral("/verify-otp"), std::move(body), true);
}

// Gives nothing when signed out, without a token source, or when the token is missing or blank.
// Callers read the account themselves before awaiting this, since it can change while the token is
// fetched.
Async<std::optional<QByteArray>> TeamService::bearer()
{
    if (currentAccount().isEmpty() || !_account.idToken)
        co_return std::nullopt;
    const QFuture<std::optional<QString>> fetching = _account.idToken();
    const std::optional<QString> token = co_await fetching;
    if (!token || token->trimmed().isEmpty())
        co_return std::nullopt;
    co_return QByteArrayLiteral("Bearer ") + token->trimmed().toUtf8();
}

// The account is taken by value because the coroutine outlives the call that started it; a
// reference could dangle after the first suspension.
Async<bool> TeamService::resendUnsent(QString account)
{
    // Iterates over a copy, since postChange() removes ids from _unsent while the loop is running.
    const QStringList ids = _unsent;
    for (const QString &id : ids) {
        // Checked on every round because the account may switch during an await; _members would
        // then be another account's, and its missing ids would look like removals.
        if (_loadedFor != account)
            co_return false;
        if (!_unsent.contains(id))
            continue; // taken meanwhile by a newer change
        // What is sent depends on the list as it is now, not on the change that failed. A member
        // added and then removed while offline has one id in _unsent and is no longer found, so a
        // single "/delete" goes out.
        const auto found = std::find_if(
            _members.cbegin(), _members.cend(), [&id](const TeamMember &member) { return member.id == id; });
        // Everything awaited is named first: GCC 12 mis-destroys temporaries inside a
        // co_await expression.
        QString path = QStringLiteral("/delete");
        JsonMap body;
        if (found != _members.cend()) {
            path = QStringLiteral("/save");
            body = saveBody(*found);
        } else {
            body = deleteBody(id);
        }
        // Sent as WholeState even if the change that failed was a switch of the active flag,
        // because this body covers everything; a taken answer therefore clears the mark.
        const QFuture<Delivery> sending = postChange(std::move(path), std::move(body), id, ChangeKind::WholeState);
        const Delivery delivery = co_await sending;
        // Stops at the first change that did not get through. A refused one has lost its mark in
        // postChange(), so the loop goes on to the next.
        if (delivery == Delivery::NotReached)
            co_return false;
    }
    // Asks _unsent again instead of trusting the loop: a change made during the awaits may have
    // added an id that the copied list does not hold.
    const bool allSent = _loadedFor == account && _unsent.isEmpty();
    co_return allSent;
}

Async<void> TeamService::syncFromBackend(QString account, quint64 generation)
{
    // The backend's list would undo a change it has not been told of yet.
    const QFuture<bool> resending
        = _unsent.isEmpty() ? QtFuture::makeReadyFuture(true) : QFuture<bool>(resendUnsent(account));
    if (!co_await resending) {
        qCDebug(lcTeam) << "TeamService._syncFromBackend: changes still unsent; the local list stays";
        co_return;
    }
    const QUrl base = staffEndpoint(QStringLiteral("/list"));
    const std::optional<QByteArray> authorization = co_await bearer();
    if (!authorization || base.isEmpty())
        co_return;
    QUrl url = base;
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("storeId"), storeIdFor(_account.email ? _account.email() : QString()));
    url.setQuery(query);
    HttpRequest request;
    request.url = url;
    request.timeoutMs = _timeouts.listMs;
    request.headers.append({ QByteArrayLiteral("Authorization"), *authorization });
    const QFuture<HttpResponse> sending = sendHttp(*_network, request);
    const HttpResponse response = co_await sending;
    if (!response.replied || response.status != 200) {
        qCDebug(lcTeam) << "TeamService._syncFromBackend: no list:"
                        << (response.replied ? QString::number(response.status) : response.error);
        co_return;
    }
    const std::optional<JsonMap> reply = parseJsonObject(response.body);
    if (!reply || !isJsonTrue(*reply, "success"))
        co_return;
    const auto staff = reply->find("staff");
    if (staff == reply->end() || !staff->is_array())
        co_return;
    // Collected in a list of its own, so one element that is not an object rejects the whole reply
    // and leaves _members untouched.
    QList<TeamMember> members;
    for (const JsonMap &element : *staff) {
        if (!element.is_object())
            co_return;
        members.append(TeamMember::fromMap(element));
    }
    // An empty list from the backend is ignored; it never clears the staff kept here.
    if (members.isEmpty())
        co_return;
    // A backend that keeps clear PINs sends them back: they are hashed off the UI thread
    // before anything is stored.
    const QFuture<QList<TeamMember>> hashing = QtConcurrent::run([members]() mutable {
        hashClearPins(members);
        return members;
    });
    members = co_await hashing;
    // A list asked for before the latest local change, or for another account, would
    // undo that change: the local list stays.
    if (generation != _generation || account != currentAccount() || _loadedFor != account) {
        qCDebug(lcTeam) << "TeamService._syncFromBackend: dropped a list asked for before the latest change";
        co_return;
    }
    _members = std::move(members);
    store();
    announceChange();
}

// Folds Refused and NotReached into false for the public calls; resendUnsent() uses postChange()
// directly because it has to tell them apart.
Async<bool> TeamService::postChangeTaken(QString path, JsonMap body, QString staffId, ChangeKind kind)
{
    const QFuture<Delivery> sending = postChange(std::move(path), std::move(body), std::move(staffId), kind);
    const Delivery delivery = co_await sending;
    co_return delivery == Delivery::Taken;
}

Async<TeamService::Delivery> TeamService::postChange(QString path, JsonMap body, QString staffId, ChangeKind kind)
{
    // Read before the first await, so the outcome is recorded for the account that made the change
    // even if another one is signed in when the answer comes.
    const QString account = currentAccount();
    const QUrl url = staffEndpoint(path);
    const std::optional<QByteArray> authorization = co_await bearer();
    if (!authorization || url.isEmpty()) {
        // Without a token or an address the change counts as not reached and waits for the next
        // load; signed out, markUnsent() ignores the call.
        markUnsent(account, staffId, true);
        co_return Delivery::NotReached;
    }
    HttpRequest request = jsonPost(url, body, _timeouts.changeMs);
    body = JsonMap(); // the member's PIN need not outlive the request
    request.headers.append({ QByteArrayLiteral("Authorization"), *authorization });
    const QFuture<HttpResponse> sending = sendHttp(*_network, request);
    request.body.clear();
    const HttpResponse response = co_await sending;
    // No reply becomes status 0, which falls through both range checks below and ends as
    // NotReached.
    const int status = response.replied ? response.status : 0;
    if (status >= 200 && status < 300) {
        // A taken switch of the active flag leaves an existing mark alone: an earlier save of the
        // same member may still be waiting, and the switch did not carry its fields.
        if (kind == ChangeKind::WholeState)
            markUnsent(account, staffId, false);
        co_return Delivery::Taken;
    }
    qCDebug(lcTeam) << "TeamService:" << path
                    << "did not reach the backend:" << (response.replied ? QString::number(status) : response.error);
    // 401, 408 and 429 can pass on a later try, with a new token or after a wait, so they stay
    // unsent. 404 is refused; 503, 302 and 0 are not reached.
    const bool refused = status >= 400 && status < 500 && status != 401 && status != 408 && status != 429;
    if (refused) {
        // Sending it again would be refused again; it no longer holds the backend's list back.
        if (kind == ChangeKind::WholeState)
            markUnsent(account, staffId, false);
        co_return Delivery::Refused;
    }
    markUnsent(account, staffId, true);
    co_return Delivery::NotReached;
}

Async<StaffCodeResult> TeamService::postCode(QString path, JsonMap body, bool verifying)
{
    const QString failure = verifying ? kStaffVerifyFailure : kStaffSendCodeFailure;
    const QUrl url = staffEndpoint(path);
    const std::optional<QByteArray> authorization = co_await bearer();
    // Tested before the address, so a signed-out user is asked to sign in even when no address is
    // configured.
    if (!authorization)
        co_return StaffCodeResult { false, failure + QStringLiteral("Please sign in again.") };
    if (url.isEmpty())
        co_return StaffCodeResult { false, failure + QStringLiteral("No service address is configured") };
    HttpRequest request = jsonPost(url, body, _timeouts.codeMs);
    request.headers.append({ QByteArrayLiteral("Authorization"), *authorization });
    const QFuture<HttpResponse> sending = sendHttp(*_network, request);
    const HttpResponse response = co_await sending;
    if (!response.replied)
        co_return StaffCodeResult { false, failure + response.error };
    // The body decides, whatever the status: a refusal carries its own message.
    const std::optional<JsonMap> reply = parseJsonObject(response.body);
    if (!reply)
        co_return StaffCodeResult { false, failure + QStringLiteral("The server's reply could not be read.") };
    StaffCodeResult result;
    // A check needs both flags: {"success": true, "verified": false} is a failed verification,
    // while for sending a code "success" alone decides.
    result.success = isJsonTrue(*reply, "success") && (!verifying || isJsonTrue(*reply, "verified"));
    const auto message = reply->find("message");
    // A JSON null counts as no message. The backend's own text is shown as it came; the failure
    // prefix is added only to failures found on this side.
    if (message != reply->end() && !message->is_null())
        result.message = toQString(*message);
    else
        result.message = verifying ? QStringLiteral("Verification completed") : QStringLiteral("OTP sent");
    co_return result;
}

} // namespace tarvello
