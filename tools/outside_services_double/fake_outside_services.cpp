// Loopback doubles of the maker's backend (with its backup vault), the hosted identity
// service, the postal lookup and Gemini's generateContent.
#include "fake_outside_services.h"

#include "body_follower.h"
#include "fake_google_state.h"
#include "pincode_directory.h"
#include "vault_zip_text.h"

#include "core/config/config_values.h"

#include <httplib.h>
#include <openssl/evp.h>

#include <QtCore/QByteArray>
#include <QtCore/QCryptographicHash>
#include <QtCore/QDateTime>
#include <QtCore/QString>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <random>
#include <stdexcept>
#include <string_view>
#include <vector>

namespace tarvello::test {

namespace {

using Json = FakeOutsideServices::Json;

// Parsing runs with exceptions off, so malformed text gives a discarded value. That is not an
// object, and like an array or a bare number it is turned into an empty object. Handlers can then
// look members up at once and report bad JSON as a missing field.
Json parseBody(const httplib::Request &request)
{
    Json body = Json::parse(request.body, nullptr, false);
    return body.is_object() ? body : Json::object();
}

// Missing, null and non-string members all read as an empty string, which the handlers treat as
// "not given". An `otp` sent as the number 123456 reads as empty and so matches no code.
std::string text(const Json &body, const char *key)
{
    const auto it = body.find(key);
    return it != body.end() && it->is_string() ? it->get<std::string>() : std::string();
}

std::string lower(std::string value)
{
    // std::tolower is undefined for a negative argument, and a plain char of a UTF-8 byte can be
    // negative, hence the detour through unsigned char.
    for (char &c : value)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return value;
}

// The vault's counts in the order it keeps them, with the table each one counts.
struct VaultCount
{
    // The same name serves for the member in an upload's body, in the stored counts and in the
    // replies.
    const char *key;
    const char *table; // nullptr for the total
};
// The order shows in the answers: the first bad count is the one named in INVALID_COUNTS, and the
// first shrunken table the one named in PER_TABLE_SHRINK_BLOCKED. The total has no table, so the
// per-table check passes over it and it is compared separately afterwards.
constexpr VaultCount kVaultCounts[]
    = { { "totalRecords", nullptr }, { "itemsCount", "items" }, { "salesCount", "sales" },
          { "batchesCount", "batches" }, { "partiesCount", "parties" }, { "doctorsCount", "doctors" } };

// A whole, non-negative count, or -1.
long long vaultCountOf(const Json &body, const char *key)
{
    const auto it = body.find(key);
    // A count left out means zero, not an error. An upload without "doctorsCount" over a stored
    // backup with 3 doctors is therefore a shrink from 3 to 0.
    if (it == body.end())
        return 0;
    // The parser stores a literal without a minus sign as unsigned, so this is the usual path for
    // a request. The signed branch below serves negative literals and counts built in C++ from an
    // int. Callers compare with `< 0` or clamp at 0 rather than testing for exactly -1.
    if (it->is_number_unsigned())
        return static_cast<long long>(it->get<unsigned long long>());
    if (it->is_number_integer())
        return it->get<long long>() >= 0 ? it->get<long long>() : -1;
    // Strings, booleans, null and floating-point numbers end here. 12.0 counts as floating-point
    // and is refused although its value is whole.
    return -1;
}

// Gives 64 lowercase hex digits whichever library does the work; Qt's hash steps in only when
// EVP_Digest reports a failure.
std::string sha256Of(std::string_view bytes)
{
    // OpenSSL's digest runs on the processor's SHA instructions: tens of megabytes in milliseconds.
    unsigned char digest[EVP_MAX_MD_SIZE];
    // The buffer has room for OpenSSL's largest digest; EVP_Digest sets `length` to the 32 bytes
    // SHA-256 fills, and just those are turned into hex.
    unsigned int length = 0;
    if (EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr) != 1)
        return QCryptographicHash::hash(
            QByteArrayView(bytes.data(), qsizetype(bytes.size())), QCryptographicHash::Sha256)
            .toHex()
            .toStdString();
    return QByteArray(reinterpret_cast<const char *>(digest), int(length)).toHex().toStdString();
}

// The upload body, with the text of its "zipBase64" in `zipText` (pointing into `raw`, or
// into the returned object). The generic parser would copy tens of megabytes of Base64
// one character at a time, so the member is cut out first when it is a plain string
// (Base64 has no escapes): the rest is parsed with an empty string in its place.
// `digits` is a part of `raw` already known to be Base64 digits (no quote, no backslash):
// when the member's text starts with it, the search for the text's end starts after it.
Json parseUploadBody(const std::string &raw, std::string_view &zipText, std::string_view digits)
{
    // An empty `zipText` on return tells the caller that nothing was cut out and that the text, if
    // there is any, is in the returned object.
    zipText = {};
    const size_t key = raw.find("\"zipBase64\"");
    // 11 is the length of the name with its two quotes. When the name is absent, npos is carried
    // along in `at` and the steps below are skipped.
    size_t at = key == std::string::npos ? key : raw.find_first_not_of(" \t\r\n", key + 11);
    if (at != std::string::npos && raw[at] == ':')
        at = raw.find_first_not_of(" \t\r\n", at + 1);
    if (at != std::string::npos && raw[at] == '"') {
        // The comparison is of addresses, not contents: `digits` helps only if it begins exactly
        // at the first character after the opening quote. If 30,000,000 digits are already
        // checked, the search for the closing quote starts 30,000,000 characters further on;
        // otherwise it starts at the text's beginning.
        const size_t from = at + 1 + (digits.data() == raw.data() + at + 1 ? digits.size() : 0);
        const size_t end = raw.find('"', from);
        // A backslash means the raw characters are not yet the text, as in `\/` for a slash, or
        // that the quote found is itself escaped. Such a body is left to the full parser. Looking
        // from `from` is enough, since the digits before it hold no backslash.
        if (end != std::string::npos && std::memchr(raw.data() + from, '\\', end - from) == nullptr) {
            // Keeps everything up to and including the opening quote, then everything from the
            // closing quote on. With `{"zipBase64":"UEsD","itemsCount":2}` the quotes are at 13
            // and 18, `rest` becomes `{"zipBase64":"","itemsCount":2}`, and the text is the 18 -
            // 13 - 1 = 4 characters from 14.
            std::string rest = raw.substr(0, at + 1);
            rest.append(raw, end, std::string::npos);
            Json body = Json::parse(rest, nullptr, false);
            // The search above knows nothing of nesting, so the parsed result has to confirm the
            // cut: the top-level member must now be an empty string. If the name was found
            // elsewhere and that member is absent or still has text, the whole body is parsed
            // below instead.
            const auto member = body.is_object() ? body.find("zipBase64") : body.end();
            if (member != body.end() && member->is_string() && member->get_ref<const std::string &>().empty()) {
                // The view borrows from `raw`, which must outlive it; nothing is copied.
                zipText = std::string_view(raw.data() + at + 1, end - at - 1);
                return body;
            }
        }
    }
    // Unlike parseBody, this hands back a discarded value or a non-object as it is, so that the
    // upload handler can answer INVALID_JSON.
    Json body = Json::parse(raw, nullptr, false);
    return body;
}

// The time is in UTC, so the text ends in "Z" and carries milliseconds, in the form
// "T10:30:00.123Z" after the date.
std::string utcNow()
{
    return QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs).toStdString();
}

// Puts the message both at `error.message` and in the first entry of `error.errors`. The code
// inside is fixed at 400, so callers must send it with HTTP status 400, as the identity routes do.
Json identityError(const std::string &message)
{
    return Json { { "error",
        { { "code", 400 }, { "message", message }, { "errors", Json::array({ { { "message", message } } }) } } } };
}

} // namespace

// When the constructor returns, the server is accepting requests. The order matters: routes are
// registered before anything can arrive, the port is bound on the calling thread so that it is
// known and a failure can be thrown, and only then does the listening thread start.
FakeOutsideServices::FakeOutsideServices(int port)
    : _server(std::make_unique<httplib::Server>())
    , _google(std::make_unique<GoogleState>())
{
    route();
    // One request per connection: a client that stays alive (a process-wide one, say)
    // must not hold the server's shutdown for the keep-alive time.
    _server->set_keep_alive_max_count(1);
    // bind_to_port answers true or false while bind_to_any_port answers the port or a negative
    // number; -1 brings both failures under the one test below. Port 0 asks for whichever port is
    // free.
    if (port > 0)
        _port = _server->bind_to_port("127.0.0.1", port) ? port : -1;
    else
        _port = _server->bind_to_any_port("127.0.0.1");
    // Throwing here comes before the thread exists. The destructor does not run for an object
    // whose constructor threw, so a thread started earlier would be left unjoined.
    if (_port <= 0)
        throw std::runtime_error("cannot listen on 127.0.0.1:" + std::to_string(port));
    // The thread works through `this`, so the object must stay where it is until the destructor
    // has joined it.
    _thread = std::thread([this] { _server->listen_after_bind(); });
    // Without this wait, a first request or an immediate destruction could come before the server
    // runs.
    while (!_server->is_running())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// Wakes sleeping handlers first, then stops the server, then joins. In another order the join
// would sit out whatever scripted delay a handler is still in.
FakeOutsideServices::~FakeOutsideServices()
{
    {
        // The flag is set under the mutex that waitMs tests it under. Otherwise a handler could
        // read false, miss the notification sent just then and sleep its full time.
        std::lock_guard lock(_mutex);
        _stopping = true;
    }
    _wake.notify_all();
    _server->stop();
    if (_thread.joinable())
        _thread.join();
}

// Reports the port really bound, so a double built with port 0 gives the address to reach it at.
std::string FakeOutsideServices::baseUrl() const
{
    return "http://127.0.0.1:" + std::to_string(_port);
}

void FakeOutsideServices::useForConfiguration() const
{
    configureFor(baseUrl());
}

// Works from the address alone and touches no double's state, so the address may belong to a
// double in another process. The overrides belong together: a service left out would stay on
// whatever address its key held before.
void FakeOutsideServices::configureFor(const std::string &baseUrl)
{
    const QString base = QString::fromStdString(baseUrl);
    config::setOverride(QStringLiteral("backend.base-url"), base);
    config::setOverride(QStringLiteral("identity.auth-host"), base);
    config::setOverride(QStringLiteral("identity.token-host"), base);
    config::setOverride(QStringLiteral("identity.api-key"), QString::fromLatin1(apiKey));
    config::setOverride(QStringLiteral("pincode.base-url"), base);
    config::setOverride(QStringLiteral("gemini.base-url"), base);
    config::setOverride(QStringLiteral("google.oauth-client-id"), QString::fromLatin1(googleClientId));
    config::setOverride(QStringLiteral("google.oauth-client-secret"), QString::fromLatin1(googleClientSecret));
    // The paths are appended with nothing between, so the base must come without a trailing slash,
    // as baseUrl() returns it.
    config::setOverride(QStringLiteral("google.oauth-auth-url"), base + QString::fromLatin1(googleAuthPath));
    config::setOverride(QStringLiteral("google.oauth-token-url"), base + QString::fromLatin1(googleTokenPath));
    config::setOverride(QStringLiteral("google.drive-base-url"), base);
    config::setOverride(QStringLiteral("google.cloud-project-id"), QString::fromLatin1(googleProjectId));
    // The double speaks plain http on 127.0.0.1.
    config::setOverride(QStringLiteral("network.allow-loopback-http"), QStringLiteral("true"));
}

// One bill serves two routes: the gateway sends it as the reply itself, and the Gemini double as
// text inside a candidate. The invoice adds up, 1000 + 60 + 60 = 1120. The items differ in what
// they carry: only the first has an MRP, batch, expiry and brand, only the third a barcode, and
// the third has no HSN code, so a reader of the bill also meets absent members.
FakeOutsideServices::Json FakeOutsideServices::cannedBill()
{
    return Json {
        { "supplier",
            { { "name", "NAVRANG PHARMA DISTRIBUTORS" }, { "gstin", "27AAPFN4821K1Z3" }, { "phone", "9822001122" },
                { "address", "Shop 4, Market Yard, Pune 411037" } } },
        { "invoice",
            { { "billNumber", "B004512" }, { "billDate", "2026-04-15" }, { "taxableAmount", 1000.0 },
                { "cgstAmount", 60.0 }, { "sgstAmount", 60.0 }, { "totalAmount", 1120.0 } } },
        { "items",
            Json::array({
                { { "name", "Dolo 650 Tablet" }, { "quantity", 10 }, { "unit", "15's" }, { "purchasePrice", 22.5 },
                    { "sellingPrice", 30.0 }, { "mrp", 33.6 }, { "taxRate", 12 }, { "hsnCode", "300490" },
                    { "batchNumber", "DL2417" }, { "expiryDate", "2027-08-31" }, { "brand", "Micro Labs" } },
                { { "name", "Volini Gel 30g" }, { "quantity", 5 }, { "unit", "pcs" }, { "purchasePrice", 98.0 },
                    { "sellingPrice", 135.0 }, { "taxRate", 18 }, { "hsnCode", "30049099" } },
                { { "name", "ORS Orange 200ml" }, { "quantity", 24 }, { "unit", "bottle" }, { "purchasePrice", 18.0 },
                    { "sellingPrice", 25.0 }, { "taxRate", 12 }, { "barcode", "8901234500017" } },
            }) },
    };
}

// Replies for a path queue up in the order they are scripted, and applyScript uses the front one
// until it is spent. The key is the exact request path, not a route's pattern: for one user's
// onboarding it is "/api/get-onboarding/uid-1".
void FakeOutsideServices::script(const std::string &path, Scripted reply)
{
    std::lock_guard lock(_mutex);
    _scripts[path].push_back(std::move(reply));
}

// Drops the whole queue, including a reply partly used. A request already waiting out its delay
// carries on, since applyScript works on its own copy.
void FakeOutsideServices::clearScripts(const std::string &path)
{
    std::lock_guard lock(_mutex);
    _scripts.erase(path);
}

// Queues a reply that only waits and then lets the real handler answer. With `times` 2 the next
// two requests are late and the third is not; 0 makes the delay last until the scripts are
// cleared. It takes its turn behind replies already queued for the path.
void FakeOutsideServices::delay(const std::string &path, int delayMs, int times)
{
    Scripted reply;
    reply.delayMs = delayMs;
    reply.times = times;
    reply.passThrough = true;
    script(path, reply);
}

// An empty path selects every request, in the order recorded. The results are full copies, bodies
// included, so they can be read without the lock while new requests arrive, but a large upload is
// costly to fetch this way.
std::vector<FakeOutsideServices::Request> FakeOutsideServices::requests(const std::string &path) const
{
    std::lock_guard lock(_mutex);
    std::vector<Request> found;
    for (const std::shared_ptr<const Request> &request : _requests) {
        if (path.empty() || request->path == path)
            found.push_back(*request);
    }
    return found;
}

// Creates an account that is already verified, with no code to confirm. An account with the same
// address in any case is replaced and gets a new uid, so tokens issued earlier keep naming the old
// one. The serial is shared with the tokens, so uids need not be consecutive.
std::string FakeOutsideServices::addAccount(
    const std::string &email, const std::string &password, const std::string &name, bool onboarded)
{
    std::lock_guard lock(_mutex);
    Account account;
    account.uid = "uid-" + std::to_string(++_serial);
    account.email = lower(email);
    account.password = password;
    account.name = name;
    account.verified = true;
    account.onboarded = onboarded;
    _accounts[account.email] = account;
    return account.uid;
}

// Only the list's share of each record is dropped. An uploaded backup whose text lies in its
// request's record holds a share of its own and stays readable.
void FakeOutsideServices::clearRequests()
{
    std::lock_guard lock(_mutex);
    _requests.clear();
}

size_t FakeOutsideServices::accountCount() const
{
    std::lock_guard lock(_mutex);
    return _accounts.size();
}

// Gives the latest code made for the address, in any case of letters. A successful verification
// removes the code, while a wrong attempt leaves it in place.
std::optional<std::string> FakeOutsideServices::codeFor(const std::string &email) const
{
    std::lock_guard lock(_mutex);
    const auto it = _codes.find(lower(email));
    if (it == _codes.end())
        return std::nullopt;
    return it->second;
}

// Returns the profile alone; the completed flag stored beside it is seen only through the
// get-onboarding route.
std::optional<Json> FakeOutsideServices::onboardingRecord(const std::string &uid) const
{
    std::lock_guard lock(_mutex);
    const auto it = _onboarding.find(uid);
    if (it == _onboarding.end())
        return std::nullopt;
    return it->second.second;
}

// Replaces the record whole, where the save-onboarding route merges. The account's own `onboarded`
// flag is not touched, so the sign-in replies keep reporting what the account says.
void FakeOutsideServices::setOnboardingRecord(const std::string &uid, bool completed, const Json &profile)
{
    std::lock_guard lock(_mutex);
    _onboarding[uid] = { completed, profile };
}

// Takes the mutex itself, so handlers must let their own lock go before calling it. Uid "uid-1"
// with serial 7 gives "id-uid-1-7" and "refresh-uid-1-7". Pairs issued earlier stay valid, and the
// uid need not belong to an account.
std::pair<std::string, std::string> FakeOutsideServices::issueTokens(const std::string &uid)
{
    std::lock_guard lock(_mutex);
    const std::string serial = std::to_string(++_serial);
    const std::string idToken = "id-" + uid + "-" + serial;
    const std::string refreshToken = "refresh-" + uid + "-" + serial;
    _idTokens[idToken] = uid;
    _refreshTokens[refreshToken] = uid;
    return { idToken, refreshToken };
}

// A reply set here is sent as it stands and takes precedence over the directory for that PIN.
void FakeOutsideServices::setPincodeReply(const std::string &pin, const Json &reply)
{
    std::lock_guard lock(_mutex);
    _pincodes[pin] = reply;
}

// Passing null takes the directory away again; PINs without a reply of their own are then answered
// "No records found".
void FakeOutsideServices::setPincodeDirectory(std::shared_ptr<const PincodeDirectory> directory)
{
    std::lock_guard lock(_mutex);
    _pincodeDirectory = std::move(directory);
}

// A backup has one of two forms: setVaultBackup stores the ZIP's bytes, an upload stores its
// Base64 text. `textOwner` tells them apart. The text is decoded anew on each call and the result
// is not kept, so asking repeatedly for a large backup repeats the work.
std::string FakeOutsideServices::StoredBackup::bytes() const
{
    if (!textOwner)
        return zip;
    return decodeStrictBase64(text).value_or(std::string());
}

std::optional<FakeOutsideServices::VaultBackup> FakeOutsideServices::vaultBackup(const std::string &uid) const
{
    std::lock_guard lock(_mutex);
    const auto it = _vault.find(uid);
    if (it == _vault.end())
        return std::nullopt;
    return VaultBackup { it->second.bytes(), it->second.counts, it->second.modifiedTime, it->second.sha256 };
}

// Puts a backup in place without the checks an upload goes through: no shrink protection and no
// look at the ZIP. Counts that are missing or invalid become 0, and the total is taken as given,
// not summed: with only itemsCount 3, totalRecords is 0. Hashing is done before the lock is taken,
// so requests are not held up by it.
void FakeOutsideServices::setVaultBackup(const std::string &uid, const std::string &zip, const Json &counts)
{
    StoredBackup backup;
    backup.zip = zip;
    backup.size = zip.size();
    backup.counts = Json::object();
    for (const VaultCount &count : kVaultCounts)
        backup.counts[count.key] = std::max(0LL, vaultCountOf(counts, count.key));
    backup.modifiedTime = utcNow();
    backup.sha256 = sha256Of(zip);
    std::lock_guard lock(_mutex);
    _vault[uid] = std::move(backup);
}

size_t FakeOutsideServices::vaultSize() const
{
    std::lock_guard lock(_mutex);
    return _vault.size();
}

// For routes whose body the server library has already read into the request. Routes that read the
// body themselves use the other overload, because there `request.body` is not filled.
std::shared_ptr<const FakeOutsideServices::Request> FakeOutsideServices::record(const httplib::Request &request)
{
    return record(request, request.body);
}

// Takes the mutex only to append, so it must be called without it. The record is shared: the
// returned pointer keeps it, and views into its body, valid after the list is cleared.
std::shared_ptr<const FakeOutsideServices::Request> FakeOutsideServices::record(
    const httplib::Request &request, std::string body)
{
    auto seen = std::make_shared<Request>();
    seen->method = request.method;
    seen->path = request.path;
    // The parameters are already decoded and are joined without encoding them again, so a value
    // containing "&" looks like two. For a form post the library adds the body's fields to the
    // parameters, and they show up here too.
    for (const auto &[name, value] : request.params)
        seen->query += (seen->query.empty() ? "" : "&") + name + "=" + value;
    seen->body = std::move(body);
    seen->authorization = request.get_header_value("Authorization");
    seen->contentType = request.get_header_value("Content-Type");
    seen->apiKeyHeader = request.get_header_value("x-goog-api-key");
    // Names are stored in lower case, so look them up that way; of a header sent twice, the later
    // value stays.
    for (const auto &[name, value] : request.headers)
        seen->headers[lower(name)] = value;
    std::lock_guard lock(_mutex);
    _requests.push_back(seen);
    return seen;
}

// Without a `grew` callback no follower is started; the body is simply collected before the
// handler runs.
void FakeOutsideServices::postReadingBody(const std::string &path, RecordedHandler handler)
{
    postReadingBody(path, [handler] { return BodyReader { nullptr, handler }; });
}

// Reads the body piece by piece, then records, applies scripts and answers, as the wrapped routes
// do. `readerOfEach` is called once per request, so whatever state the reader carries is not
// shared between two uploads running at once.
void FakeOutsideServices::postReadingBody(const std::string &path, std::function<BodyReader()> readerOfEach)
{
    _server->Post(path,
        [this, readerOfEach](
            const httplib::Request &request, httplib::Response &response, const httplib::ContentReader &reader) {
            const BodyReader each = readerOfEach();
            std::string body;
            // The announced length is only a hint: a lying client costs at most this much.
            constexpr uint64_t kLargestReserve = uint64_t(1) << 31;
            // Reserving the announced length keeps the text at one address while it grows, so the
            // follower can read its beginning while later pieces are appended. An absent header
            // reads as 0, and an announced length counts for at most 2 GiB.
            body.reserve(size_t(std::min(request.get_header_value<uint64_t>("Content-Length"), kLargestReserve)));
            std::optional<BodyFollower> follower;
            if (each.grew)
                follower.emplace(each.grew);
            const bool whole = reader([&body, &follower](const char *data, size_t length) {
                // A piece that does not fit the capacity makes append move the text to new memory.
                // The follower has to let go of the old place first and is shown the new one by
                // grew() below.
                if (follower && body.size() + length > body.capacity())
                    follower->release();
                body.append(data, length);
                if (follower)
                    follower->grew(body);
                // Returning false would tell the library to stop reading.
                return true;
            });
            // Must come before `body` is moved into the record, since the follower reads it. After
            // the move, later steps take their views from the record's body.
            if (follower)
                follower->catchUp();
            // An incomplete body is recorded as well, so a test can see how much of a broken-off
            // upload arrived.
            const std::shared_ptr<const Request> recorded = record(request, std::move(body));
            // Checked before the scripts, so a broken-off request does not use up a scripted
            // reply.
            if (!whole) {
                response.status = 400; // the client went away before its body was whole
                return;
            }
            if (applyScript(request, response))
                return;
            each.answer(request, recorded, response);
        });
}

// A sleep that the destructor can cut short. Waiting releases the mutex, so other requests go on
// meanwhile. The predicate also covers a stop that came before the wait began and wake-ups without
// cause.
void FakeOutsideServices::waitMs(int ms)
{
    std::unique_lock lock(_mutex);
    _wake.wait_for(lock, std::chrono::milliseconds(ms), [this] { return _stopping; });
}

// Returns true when the response is filled in and the handler must not run. False means the
// handler should answer: nothing is scripted, the script is not due yet, or it only asked for a
// delay. Call it without the mutex, which it takes itself.
bool FakeOutsideServices::applyScript(const httplib::Request &request, httplib::Response &response)
{
    std::optional<Scripted> reply;
    {
        std::lock_guard lock(_mutex);
        auto it = _scripts.find(request.path);
        if (it != _scripts.end() && !it->second.empty()) {
            Scripted &next = it->second.front();
            // `after` lets requests through before the reply takes effect: with 2, the first two
            // reach the handler and the third gets the reply. Replies queued behind it wait as
            // well.
            if (next.after > 0) {
                --next.after;
                return false;
            }
            // Copied under the lock because the rest runs without it, and the entry may be erased
            // below or by clearScripts during the delay.
            reply = next;
            // A positive `times` counts down and the reply leaves the queue at zero. One that
            // starts at 0 is never removed here, so it hides those queued behind it until
            // clearScripts.
            if (next.times > 0 && --next.times == 0)
                it->second.erase(it->second.begin());
        }
    }
    if (!reply)
        return false;
    // Waited out after the lock's scope has ended, so that a slow path does not hold up the
    // others.
    if (reply->delayMs > 0)
        waitMs(reply->delayMs);
    if (reply->passThrough)
        return false;
    response.status = reply->status;
    for (const auto &[name, value] : reply->headers)
        response.set_header(name, value);
    if (reply->dropConnection) {
        // A body is announced, but the provider gives up before its first byte: the
        // server closes the connection with the reply unfinished.
        response.set_content_provider(
            1024, reply->contentType, [](size_t, size_t, httplib::DataSink &) { return false; });
        return true;
    }
    response.set_content(reply->body, reply->contentType.c_str());
    return true;
}

void FakeOutsideServices::sendJson(httplib::Response &response, int status, const Json &body)
{
    response.status = status;
    response.set_content(body.dump(), "application/json");
}

// The caller holds the mutex, both for the lookup and for as long as it uses the pointer. Accounts
// are keyed by lowercase address, so any case finds them.
FakeOutsideServices::Account *FakeOutsideServices::findAccount(const std::string &email)
{
    const auto it = _accounts.find(lower(email));
    return it == _accounts.end() ? nullptr : &it->second;
}

// The caller holds the mutex, which also protects the shared generator. The remainder lies in 0 to
// 899999, so a code has six digits and no leading zero: 1234567 gives 334567 and the code 434567.
// A new code replaces the address's earlier one. No mail is sent; the code goes to stderr and can
// be read with codeFor().
std::string FakeOutsideServices::newCode(const std::string &email)
{
    static std::mt19937 random(std::random_device {}());
    const std::string code = std::to_string(100000 + random() % 900000);
    _codes[lower(email)] = code;
    std::fprintf(stderr, "[outside services double] code for %s: %s\n", email.c_str(), code.c_str());
    return code;
}

// The caller holds the mutex. The serial keeps two tokens of one user apart, as in
// "custom-uid-1-5".
std::string FakeOutsideServices::newCustomToken(const std::string &uid)
{
    const std::string token = "custom-" + uid + "-" + std::to_string(++_serial);
    _customTokens[token] = uid;
    return token;
}

// The caller holds the mutex. Only an ID token from issueTokens is accepted; a custom or refresh
// token has to be exchanged first. These tokens do not expire in the double.
std::optional<std::string> FakeOutsideServices::bearerUid(const httplib::Request &request)
{
    const std::string header = request.get_header_value("Authorization");
    const std::string prefix = "Bearer ";
    // Searching backwards from position 0 can match only at the very start, so this asks whether
    // the header begins with the prefix, in exactly this case.
    if (header.rfind(prefix, 0) != 0)
        return std::nullopt;
    const auto it = _idTokens.find(header.substr(prefix.size()));
    if (it == _idTokens.end())
        return std::nullopt;
    return it->second;
}

// For handlers that already hold the mutex; onboardingRecord takes it itself. No record gives JSON
// null, which the sign-in replies test for.
Json FakeOutsideServices::onboardingProfileLocked(const std::string &uid) const
{
    const auto it = _onboarding.find(uid);
    return it == _onboarding.end() ? Json(nullptr) : it->second.second;
}

void FakeOutsideServices::route()
{
    using Handler = std::function<void(const httplib::Request &, httplib::Response &)>;
    // Gives each handler the same steps: record, then script, then answer. A scripted error comes
    // before the handler, so it changes nothing: a scripted 500 on "/api/signup" creates no
    // account but is still found by requests().
    auto wrap = [this](Handler handler) {
        return [this, handler](const httplib::Request &request, httplib::Response &response) {
            record(request);
            if (applyScript(request, response))
                return;
            handler(request, response);
        };
    };

    // ----- The maker's backend -----
    _server->Get("/api/health", wrap([this](const auto &, auto &response) {
        sendJson(response, 200, { { "status", "ok" } });
    }));

    _server->Post("/api/signup", wrap([this](const auto &request, auto &response) {
        const Json body = parseBody(request);
        const std::string email = lower(text(body, "email"));
        if (email.empty() || text(body, "password").empty() || text(body, "name").empty()) {
            sendJson(response, 400, { { "success", false }, { "error", "Name, email and password are required" } });
            return;
        }
        // Held from the lookup to the insertion, so two sign-ups for one address at the same
        // moment cannot both create an account.
        std::lock_guard lock(_mutex);
        if (Account *account = findAccount(email)) {
            // Only a verified account blocks the address. For one still waiting, the name and
            // password of the repeated request are ignored and the first ones stay.
            if (account->verified) {
                sendJson(response, 409,
                    { { "success", false },
                        { "error", "An account with this email already exists. Please sign in." } });
                return;
            }
            // Still waiting for its code: the same account, the same code mailed again.
            std::fprintf(stderr, "[outside services double] code for %s: %s\n", email.c_str(), _codes[email].c_str());
            sendJson(response, 200, { { "success", true }, { "message", "Verification code sent" } });
            return;
        }
        Account account;
        account.uid = "uid-" + std::to_string(++_serial);
        account.email = email;
        account.password = text(body, "password");
        account.name = text(body, "name");
        _accounts[email] = account;
        newCode(email);
        sendJson(response, 200, { { "success", true }, { "message", "Verification code sent" } });
    }));

    _server->Post("/api/verify-signup-otp", wrap([this](const auto &request, auto &response) {
        const Json body = parseBody(request);
        const std::string email = lower(text(body, "email"));
        std::lock_guard lock(_mutex);
        Account *account = findAccount(email);
        // `[]` makes an empty entry for an address without a code, and a missing "otp" reads as
        // empty too. The empty() test has to come before the comparison, or those two would match.
        if (!account || account->verified || _codes[email].empty() || _codes[email] != text(body, "otp")) {
            sendJson(response, 400, { { "success", false }, { "error", "Invalid or expired verification code" } });
            return;
        }
        account->verified = true;
        // A code is good for one success; trying it again gets the 400 above.
        _codes.erase(email);
        sendJson(response, 200,
            { { "success", true }, { "customToken", newCustomToken(account->uid) }, { "uid", account->uid },
                { "name", account->name }, { "onboardingCompleted", false } });
    }));

    _server->Post("/api/signin", wrap([this](const auto &request, auto &response) {
        const Json body = parseBody(request);
        std::lock_guard lock(_mutex);
        Account *account = findAccount(text(body, "email"));
        // Unknown address, unverified account and wrong password get the same answer, so a client
        // cannot tell them apart.
        if (!account || !account->verified || account->password != text(body, "password")) {
            sendJson(response, 401, { { "success", false }, { "error", "Invalid email or password" } });
            return;
        }
        Json reply = { { "success", true }, { "customToken", newCustomToken(account->uid) }, { "uid", account->uid },
            { "name", account->name }, { "onboardingCompleted", account->onboarded } };
        const Json profile = onboardingProfileLocked(account->uid);
        // Without a record the member is left out, not sent as null.
        if (!profile.is_null())
            reply["profile"] = profile;
        sendJson(response, 200, reply);
    }));

    _server->Post("/api/send-otp", wrap([this](const auto &request, auto &response) {
        const Json body = parseBody(request);
        std::lock_guard lock(_mutex);
        Account *account = findAccount(text(body, "email"));
        // An account still waiting for its sign-up code is treated as unknown. Both kinds of code
        // share one store, so a new one here would have replaced the pending one.
        if (!account || !account->verified) {
            sendJson(response, 404, { { "success", false }, { "error", "No account found with this email" } });
            return;
        }
        newCode(account->email);
        sendJson(response, 200, { { "success", true }, { "message", "Code sent" } });
    }));

    _server->Post("/api/verify-otp", wrap([this](const auto &request, auto &response) {
        const Json body = parseBody(request);
        const std::string email = lower(text(body, "email"));
        std::lock_guard lock(_mutex);
        Account *account = findAccount(email);
        // The `verified` test keeps a pending sign-up code from being used to sign in; only
        // "/api/verify-signup-otp" takes it. The empty() test again guards against an absent code
        // matching an absent "otp".
        if (!account || !account->verified || _codes[email].empty() || _codes[email] != text(body, "otp")) {
            sendJson(response, 400, { { "success", false }, { "error", "Invalid or expired code" } });
            return;
        }
        _codes.erase(email);
        Json reply = { { "success", true }, { "customToken", newCustomToken(account->uid) }, { "uid", account->uid },
            { "onboardingCompleted", account->onboarded } };
        const Json profile = onboardingProfileLocked(account->uid);
        if (!profile.is_null())
            reply["profile"] = profile;
        sendJson(response, 200, reply);
    }));

    _server->Post("/api/save-onboarding", wrap([this](const auto &request, auto &response) {
        const Json body = parseBody(request);
        std::lock_guard lock(_mutex);
        const std::optional<std::string> caller = bearerUid(request);
        if (!caller) {
            sendJson(response, 401, { { "success", false }, { "error", "Sign in again" } });
            return;
        }
        // A body without a uid reads as empty and is refused here as well.
        if (text(body, "uid") != *caller) {
            sendJson(response, 403, { { "success", false }, { "error", "Not your profile" } });
            return;
        }
        // A profile edit carries no location: keep the parts it does not send.
        Json profile = onboardingProfileLocked(*caller);
        if (!profile.is_object())
            profile = Json::object();
        // Only these four parts are kept, and only when sent as objects; other members of the body
        // are dropped without an error.
        for (const char *part : { "creator", "business", "location", "online" }) {
            if (body.contains(part) && body[part].is_object()) {
                if (!profile.contains(part) || !profile[part].is_object())
                    profile[part] = Json::object();
                // Merged key by key within a part: a stored business of name A and phone P,
                // updated with name B alone, becomes name B and phone P. Leaving a key out
                // therefore does not remove it.
                for (const auto &[key, value] : body[part].items())
                    profile[part][key] = value;
            }
        }
        _onboarding[*caller] = { true, profile };
        // Completion is held in two places: the record's flag answers get-onboarding, the
        // account's flag answers the sign-in routes. Both are set here so that they agree.
        // Accounts are keyed by address, hence the search by uid.
        for (auto &[email, account] : _accounts) {
            if (account.uid == *caller)
                account.onboarded = true;
        }
        sendJson(response, 200, { { "success", true } });
    }));

    _server->Get(R"(/api/get-onboarding/(.+))", wrap([this](const auto &request, auto &response) {
        std::lock_guard lock(_mutex);
        const std::optional<std::string> caller = bearerUid(request);
        if (!caller) {
            sendJson(response, 401, { { "success", false }, { "error", "Sign in again" } });
            return;
        }
        if (request.matches[1].str() != *caller) {
            sendJson(response, 403, { { "success", false }, { "error", "Not your profile" } });
            return;
        }
        const auto it = _onboarding.find(*caller);
        if (it == _onboarding.end()) {
            // A user without a profile gets 200 with `completed` false, not a 404.
            sendJson(response, 200, { { "completed", false }, { "profile", nullptr } });
            return;
        }
        sendJson(response, 200, { { "completed", it->second.first }, { "profile", it->second.second } });
    }));

    // The AI bill gateway: reads every bill as the canned one. Its callers may be signed out.
    _server->Post(gatewayPath, wrap([this](const auto &request, auto &response) {
        const Json body = parseBody(request);
        // Only the presence of the two members is checked; the image is not decoded.
        if (text(body, "imageBase64").empty() || text(body, "mimeType").empty()) {
            sendJson(response, 400, { { "success", false }, { "message", "imageBase64 and mimeType are required" } });
            return;
        }
        sendJson(response, 200, cannedBill());
    }));

    // ----- Gemini generateContent -----
    // The key must come in its header; one in the address is refused like a missing one.
    _server->Post(R"(/v1beta/models/([^/]+):generateContent)", wrap([this](const auto &request, auto &response) {
        if (request.get_header_value("x-goog-api-key").empty() || request.has_param("key")) {
            sendJson(response, 403,
                { { "error",
                    { { "code", 403 },
                        { "message", "Method doesn't allow unregistered callers. Please use an API key." },
                        { "status", "PERMISSION_DENIED" } } } });
            return;
        }
        const Json body = parseBody(request);
        if (!body.contains("contents") || !body.contains("system_instruction")) {
            sendJson(response, 400, { { "error", { { "code", 400 }, { "message", "contents is required" } } } });
            return;
        }
        // The bill travels as JSON text inside the first part of the first candidate, so a client
        // parses twice: the reply, then that text.
        sendJson(response, 200,
            { { "candidates",
                Json::array({ { { "content",
                                    { { "role", "model" },
                                        { "parts", Json::array({ { { "text", cannedBill().dump(2) } } }) } } },
                    { "finishReason", "STOP" } } }) } });
    }));

    // A model's description: what a key check asks for. Any key in the header is taken.
    _server->Get(R"(/v1beta/models/([^/:]+))", wrap([this](const auto &request, auto &response) {
        if (request.get_header_value("x-goog-api-key").empty() || request.has_param("key")) {
            sendJson(response, 403,
                { { "error",
                    { { "code", 403 }, { "message", "API key not valid." }, { "status", "PERMISSION_DENIED" } } } });
            return;
        }
        sendJson(response, 200, { { "name", "models/" + request.matches[1].str() } });
    }));

    routeVault();
    routeStaff();
    routeGoogle();

    // ----- The hosted identity service -----
    auto keyAccepted = [](const httplib::Request &request) { return request.get_param_value("key") == apiKey; };

    _server->Post("/v1/accounts:signInWithCustomToken", wrap([this, keyAccepted](const auto &request, auto &response) {
        if (!keyAccepted(request)) {
            sendJson(response, 400, identityError("API key not valid. Please pass a valid API key."));
            return;
        }
        const Json body = parseBody(request);
        // The uid is copied out so that the lock's scope can end before issueTokens, which takes
        // the mutex itself.
        std::string uid;
        {
            std::lock_guard lock(_mutex);
            // The token is looked up, not removed, so it can be exchanged again.
            const auto it = _customTokens.find(text(body, "token"));
            if (it == _customTokens.end()) {
                sendJson(response, 400, identityError("INVALID_CUSTOM_TOKEN"));
                return;
            }
            uid = it->second;
        }
        const auto [idToken, refreshToken] = issueTokens(uid);
        // The lifetime is sent as text, not as a number, and is only announced: nothing here ends
        // a token after it.
        sendJson(response, 200,
            { { "kind", "identitytoolkit#VerifyCustomTokenResponse" }, { "idToken", idToken },
                { "refreshToken", refreshToken }, { "expiresIn", "3600" }, { "isNewUser", false } });
    }));

    // The fields are read as parameters, which is where the library puts those of a form-encoded
    // body; a JSON body would not be seen.
    _server->Post("/v1/token", wrap([this, keyAccepted](const auto &request, auto &response) {
        if (!keyAccepted(request) || request.get_param_value("grant_type") != "refresh_token") {
            sendJson(response, 400, identityError("INVALID_GRANT_TYPE"));
            return;
        }
        std::string uid;
        {
            std::lock_guard lock(_mutex);
            // The refresh token presented stays valid beside the new pair.
            const auto it = _refreshTokens.find(request.get_param_value("refresh_token"));
            if (it == _refreshTokens.end()) {
                sendJson(response, 400, identityError("INVALID_REFRESH_TOKEN"));
                return;
            }
            uid = it->second;
        }
        const auto [idToken, refreshToken] = issueTokens(uid);
        sendJson(response, 200,
            { { "expires_in", "3600" }, { "token_type", "Bearer" }, { "refresh_token", refreshToken },
                { "id_token", idToken }, { "user_id", uid }, { "project_id", "fake-project" } });
    }));

    _server->Post("/v1/accounts:sendOobCode", wrap([this, keyAccepted](const auto &request, auto &response) {
        if (!keyAccepted(request)) {
            sendJson(response, 400, identityError("API key not valid. Please pass a valid API key."));
            return;
        }
        const Json body = parseBody(request);
        std::lock_guard lock(_mutex);
        // A request of another type and an unknown address get the same error. An account counts
        // here even before it is verified. On success nothing is mailed and no password changes.
        if (text(body, "requestType") != "PASSWORD_RESET" || !findAccount(text(body, "email"))) {
            sendJson(response, 400, identityError("EMAIL_NOT_FOUND"));
            return;
        }
        sendJson(response, 200,
            { { "kind", "identitytoolkit#GetOobConfirmationCodeResponse" }, { "email", text(body, "email") } });
    }));

    // ----- The postal PIN-code lookup -----
    _server->Get(R"(/pincode/(.*))", wrap([this](const auto &request, auto &response) {
        std::lock_guard lock(_mutex);
        const std::string pin = request.matches[1].str();
        // Three sources in turn: a reply set for this PIN, the directory if there is one, then "No
        // records found".
        const auto it = _pincodes.find(pin);
        if (it != _pincodes.end()) {
            sendJson(response, 200, it->second);
            return;
        }
        Json offices = _pincodeDirectory ? _pincodeDirectory->postOffices(pin) : Json::array();
        if (offices.empty()) {
            // A failed lookup is also HTTP 200; the client has to look at `Status`, and
            // `PostOffice` is null then instead of a list.
            sendJson(response, 200,
                Json::array(
                    { { { "Message", "No records found" }, { "Status", "Error" }, { "PostOffice", nullptr } } }));
            return;
        }
        // The count has to be taken before `offices` is moved into the reply below.
        const std::string message = "Number of pincode(s) found:" + std::to_string(offices.size());
        sendJson(response, 200,
            Json::array({ { { "Message", message }, { "Status", "Success" }, { "PostOffice", std::move(offices) } } }));
    }));
}

// Returns the signed-in uid or, with nullopt, has already written the 401 or 403, so the caller
// just returns. It takes the mutex and releases it on return; handlers lock again for the vault
// itself.
std::optional<std::string> FakeOutsideServices::vaultCaller(
    const httplib::Request &request, httplib::Response &response)
{
    std::lock_guard lock(_mutex);
    const std::optional<std::string> caller = bearerUid(request);
    if (!caller) {
        sendJson(response, 401, { { "success", false }, { "error", "UNAUTHORIZED" } });
        return std::nullopt;
    }
    // Stays empty when the token's uid has no account, as issueTokens allows. Then only the uid
    // itself is accepted as the shop.
    std::string email;
    for (const auto &[key, account] : _accounts) {
        if (account.uid == *caller)
            email = account.email;
    }
    // The shared stand-in owner is nobody's shop: it would be everybody's.
    const std::string shop = request.get_header_value("X-Shop-Id");
    const bool ownShop = !shop.empty() && shop != "local_default_user"
        && (shop == *caller || (!email.empty() && lower(shop) == email));
    if (!ownShop) {
        sendJson(response, 403, { { "success", false }, { "error", "SHOP_MISMATCH" } });
        return std::nullopt;
    }
    return caller;
}

// Checks in a fixed order: caller, JSON, ZIP member, ZIP text, digest, counts, shrink. The vault
// is written only after the last, so a refused upload leaves the earlier backup as it was. The
// costly steps on the text run before the mutex is taken.
void FakeOutsideServices::answerVaultUpload(const httplib::Request &request,
    const std::shared_ptr<const Request> &recorded, httplib::Response &response, ZipTextCheck &check)
{
    const std::optional<std::string> uid = vaultCaller(request, response);
    if (!uid)
        return;
    std::string_view text;
    // `text` points into the record's body, which `recorded` keeps alive.
    Json body = parseUploadBody(recorded->body, text, check.checkedDigits(recorded->body));
    if (!body.is_object()) {
        sendJson(response, 400, { { "success", false }, { "error", "INVALID_JSON" } });
        return;
    }
    const auto encoded = body.find("zipBase64");
    // Still passes when the text was cut out, because the member stays in the object as an empty
    // string.
    if (encoded == body.end() || !encoded->is_string()) {
        sendJson(response, 400, { { "success", false }, { "error", "ZIP_REQUIRED" } });
        return;
    }
    // The text is kept as the record holds it; text the parser had to unescape is
    // kept on its own.
    std::shared_ptr<const void> textOwner = recorded;
    // Either the text had escapes or it is really empty. The string gets its final place on the
    // heap before the view is taken, as moving a string afterwards could leave the view pointing
    // at its old characters. `encoded` is spent from here on; only the counts and `force` are read
    // from `body` later.
    if (text.empty()) {
        auto unescaped = std::make_shared<const std::string>(std::move(encoded->get_ref<std::string &>()));
        text = *unescaped;
        textOwner = std::move(unescaped);
    }
    const std::optional<CheckedZipText> checked = check.finish(text, recorded->body);
    if (!checked) {
        sendJson(response, 400, { { "success", false }, { "error", "NOT_A_ZIP" } });
        return;
    }
    const std::string &digest = checked->sha256;
    // The header is optional and its hex digits may be in either case; it is compared only when
    // sent.
    const std::string announced = lower(request.get_header_value("X-Backup-SHA256"));
    if (!announced.empty() && announced != digest) {
        sendJson(response, 400, { { "success", false }, { "error", "DIGEST_MISMATCH" } });
        return;
    }
    Json counts = Json::object();
    for (const VaultCount &count : kVaultCounts) {
        const long long value = vaultCountOf(body, count.key);
        // One invalid count refuses the whole upload. A missing count is 0 and passes here, but
        // may fail as a shrink below.
        if (value < 0) {
            sendJson(response, 400, { { "success", false }, { "error", "INVALID_COUNTS" }, { "field", count.key } });
            return;
        }
        counts[count.key] = value;
    }
    const auto force = body.find("force");
    // Only a JSON true forces; the string "true" or the number 1 does not.
    const bool forced = force != body.end() && force->is_boolean() && force->get<bool>();

    // Held from the comparison to the replacement, so of two uploads at once the second is
    // compared with what the first stored.
    std::lock_guard lock(_mutex);
    const auto existing = _vault.find(*uid);
    if (existing != _vault.end() && !forced) {
        for (const VaultCount &count : kVaultCounts) {
            const long long before = existing->second.counts.value(count.key, 0LL);
            const long long after = counts[count.key].get<long long>();
            // Each table is guarded on its own. Stored items 10 and sales 5 against incoming items
            // 9 and sales 50 is refused for "items" although more records arrive in all. Equal
            // counts pass.
            if (count.table && after < before) {
                sendJson(response, 409,
                    { { "success", false }, { "error", "PER_TABLE_SHRINK_BLOCKED" }, { "table", count.table },
                        { "existing", before }, { "incoming", after } });
                return;
            }
        }
        // Needed besides the tables, because the total is the number the client sent and not their
        // sum; it can fall while no listed table does.
        const long long before = existing->second.counts.value("totalRecords", 0LL);
        const long long after = counts["totalRecords"].get<long long>();
        if (after < before) {
            sendJson(response, 409,
                { { "success", false }, { "error", "BACKUP_SHRINK_BLOCKED" }, { "existingRecords", before },
                    { "incomingRecords", after } });
            return;
        }
    }
    StoredBackup backup;
    // The owner and the view are stored together: the view is readable only as long as the owner
    // keeps the characters. `zip` stays empty for an uploaded backup, and bytes() decodes the text
    // when asked.
    backup.textOwner = std::move(textOwner);
    backup.text = text;
    backup.size = checked->size;
    backup.counts = counts;
    backup.modifiedTime = utcNow();
    backup.sha256 = digest;
    Json reply = { { "success", true }, { "storeId", *uid } };
    for (const auto &[key, value] : counts.items())
        reply[key] = value;
    reply["size"] = backup.size;
    reply["sha256"] = digest;
    reply["modifiedTime"] = backup.modifiedTime;
    // Comes after the reply is built, since the move empties `backup`. An earlier backup of this
    // user is replaced; one is kept per uid.
    _vault[*uid] = std::move(backup);
    sendJson(response, 200, reply);
}

void FakeOutsideServices::routeVault()
{
    // The same steps as in route(). The upload route is not wrapped, because postReadingBody
    // records and applies scripts itself and the request would otherwise be recorded twice.
    auto wrap = [this](std::function<void(const httplib::Request &, httplib::Response &)> handler) {
        return [this, handler](const httplib::Request &request, httplib::Response &response) {
            record(request);
            if (applyScript(request, response))
                return;
            handler(request, response);
        };
    };

    // The ZIP text is checked as the body arrives, on a thread of its own: of a large upload
    // only its last part is left once the body is whole, and its reception never waits.
    postReadingBody(vaultUploadPath, [this] {
        // Both callbacks share this one check, so the answer finishes what the arriving body
        // began. The shared pointer keeps it alive until the later of the two is done.
        auto check = std::make_shared<ZipTextCheck>();
        return BodyReader { [check](std::string_view body) { check->advance(body); },
            [this, check](const httplib::Request &request, const std::shared_ptr<const Request> &recorded,
                httplib::Response &response) { answerVaultUpload(request, recorded, response, *check); } };
    });

    _server->Get(vaultMetaPath, wrap([this](const auto &request, auto &response) {
        const std::optional<std::string> uid = vaultCaller(request, response);
        if (!uid)
            return;
        std::lock_guard lock(_mutex);
        const auto it = _vault.find(*uid);
        if (it == _vault.end()) {
            // No backup is an ordinary answer here, 200 with `exists` false, while the download
            // below answers 404.
            sendJson(response, 200, { { "exists", false }, { "storeId", *uid } });
            return;
        }
        Json reply = { { "exists", true }, { "storeId", *uid } };
        for (const auto &[key, value] : it->second.counts.items())
            reply[key] = value;
        reply["size"] = it->second.size;
        reply["sha256"] = it->second.sha256;
        reply["modifiedTime"] = it->second.modifiedTime;
        sendJson(response, 200, reply);
    }));

    _server->Get(vaultLatestPath, wrap([this](const auto &request, auto &response) {
        const std::optional<std::string> uid = vaultCaller(request, response);
        if (!uid)
            return;
        std::lock_guard lock(_mutex);
        const auto it = _vault.find(*uid);
        if (it == _vault.end()) {
            sendJson(response, 404, { { "success", false }, { "error", "NO_BACKUP" } });
            return;
        }
        response.status = 200;
        response.set_header("X-Backup-SHA256", it->second.sha256);
        // bytes() decodes an uploaded backup's text for each download, while the mutex is held.
        response.set_content(it->second.bytes(), "application/zip");
    }));
}

// A user without a list gets an empty array, so the result can be iterated without a check.
FakeOutsideServices::Json FakeOutsideServices::staffOf(const std::string &uid) const
{
    std::lock_guard lock(_mutex);
    const auto it = _staff.find(uid);
    return it == _staff.end() ? Json::array() : it->second;
}

// Replaces the whole list. Pass an array: the save route inserts at its beginning, which the JSON
// library allows for arrays only.
void FakeOutsideServices::setStaff(const std::string &uid, const Json &staff)
{
    std::lock_guard lock(_mutex);
    _staff[uid] = staff;
}

// Any case of the address finds the code. It is gone once it has been verified.
std::optional<std::string> FakeOutsideServices::staffCodeFor(const std::string &email) const
{
    std::lock_guard lock(_mutex);
    const auto it = _staffCodes.find(lower(email));
    if (it == _staffCodes.end())
        return std::nullopt;
    return it->second;
}

void FakeOutsideServices::routeStaff()
{
    using Handler = std::function<void(const httplib::Request &, httplib::Response &, const std::string &uid)>;
    // Records, applies a script, then answers 401 without a token the identity double issued.
    auto signedIn = [this](Handler handler) {
        return [this, handler](const httplib::Request &request, httplib::Response &response) {
            record(request);
            if (applyScript(request, response))
                return;
            // Held while the handler runs, unlike in route(). Staff handlers can use the maps
            // directly, but must not call what takes the mutex itself, such as staffOf or
            // issueTokens.
            std::lock_guard lock(_mutex);
            const std::optional<std::string> uid = bearerUid(request);
            if (!uid) {
                sendJson(response, 401, { { "success", false }, { "message", "Sign in again" } });
                return;
            }
            handler(request, response, *uid);
        };
    };
    // Gives the position of the first member with this id, or -1. Entries that are not objects are
    // passed over.
    auto indexOf = [](const Json &staff, const std::string &id) -> std::ptrdiff_t {
        for (size_t i = 0; i < staff.size(); ++i) {
            if (staff[i].is_object() && text(staff[i], "id") == id)
                return std::ptrdiff_t(i);
        }
        return -1;
    };

    _server->Get(staffListPath, signedIn([this](const auto &, auto &response, const std::string &uid) {
        const auto it = _staff.find(uid);
        sendJson(response, 200, { { "success", true }, { "staff", it == _staff.end() ? Json::array() : it->second } });
    }));
    _server->Post(staffSavePath, signedIn([this, indexOf](const auto &request, auto &response, const std::string &uid) {
        Json member = parseBody(request);
        // The list is chosen by the token's uid, whatever store the body names, so the name is not
        // kept with the member.
        member.erase("storeId");
        if (text(member, "id").empty()) {
            sendJson(response, 400, { { "success", false }, { "message", "id is required" } });
            return;
        }
        // Leaves an existing list alone and makes an empty one for a user's first member.
        Json &staff = _staff.try_emplace(uid, Json::array()).first->second;
        const std::ptrdiff_t at = indexOf(staff, text(member, "id"));
        // A new member goes to the front; a known one is replaced where it stands. The replacement
        // is whole, not merged as a profile is, so fields missing from the body are lost.
        if (at < 0)
            staff.insert(staff.begin(), member);
        else
            staff[size_t(at)] = member;
        sendJson(response, 200, { { "success", true } });
    }));
    _server->Post(staffDeletePath, signedIn([this](const auto &request, auto &response, const std::string &uid) {
        const std::string id = text(parseBody(request), "staffId");
        Json &staff = _staff.try_emplace(uid, Json::array()).first->second;
        Json kept = Json::array();
        // Copies over all but the matching members. An unknown id removes nothing and still gets
        // success, so deleting twice is no error.
        for (const Json &member : staff) {
            if (!member.is_object() || text(member, "id") != id)
                kept.push_back(member);
        }
        staff = kept;
        sendJson(response, 200, { { "success", true } });
    }));
    _server->Post(
        staffTogglePath, signedIn([this, indexOf](const auto &request, auto &response, const std::string &uid) {
            const Json body = parseBody(request);
            Json &staff = _staff.try_emplace(uid, Json::array()).first->second;
            const std::ptrdiff_t at = indexOf(staff, text(body, "staffId"));
            if (at < 0) {
                sendJson(response, 404, { { "success", false }, { "message", "No such staff member" } });
                return;
            }
            // Anything but exactly "active", a missing status included, switches the member off.
            // The two fields are written together so that they cannot disagree.
            const bool active = text(body, "status") == "active";
            staff[size_t(at)]["isActive"] = active;
            staff[size_t(at)]["status"] = active ? "active" : "inactive";
            sendJson(response, 200, { { "success", true } });
        }));
    _server->Post(staffSendOtpPath, signedIn([this](const auto &request, auto &response, const std::string &) {
        const std::string email = lower(text(parseBody(request), "staffEmail"));
        // Just an "@" is looked for; this is no full check of the address.
        if (email.find('@') == std::string::npos) {
            sendJson(response, 400, { { "success", false }, { "message", "A valid staff email is required" } });
            return;
        }
        // The generator is shared by all requests and protected by the mutex signedIn holds. The
        // codes run from 100000 to 999999 and are kept apart from the account codes, so a staff
        // code does not sign anyone in.
        static std::mt19937 random(std::random_device {}());
        const std::string code = std::to_string(100000 + random() % 900000);
        _staffCodes[email] = code;
        std::fprintf(stderr, "[outside services double] staff code for %s: %s\n", email.c_str(), code.c_str());
        sendJson(response, 200, { { "success", true }, { "message", "OTP sent to " + email } });
    }));
    _server->Post(staffVerifyOtpPath, signedIn([this](const auto &request, auto &response, const std::string &) {
        const Json body = parseBody(request);
        const std::string email = lower(text(body, "staffEmail"));
        const auto it = _staffCodes.find(email);
        // find() leaves no entry behind for an unknown address, so no test for an empty code is
        // needed. A wrong code is refused and the right one stays usable.
        if (it == _staffCodes.end() || it->second != text(body, "otp")) {
            sendJson(response, 400,
                { { "success", false }, { "verified", false }, { "message", "Invalid or expired OTP" } });
            return;
        }
        _staffCodes.erase(it);
        sendJson(
            response, 200, { { "success", true }, { "verified", true }, { "message", "Email verified successfully" } });
    }));
}

} // namespace tarvello::test
