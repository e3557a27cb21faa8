// The loopback doubles of Google's sign-in (consent page and token endpoint) and of the
// Drive API's application-data folder.
#include "fake_google_state.h"
#include "fake_outside_services.h"

#include <httplib.h>

#include <QtCore/QByteArray>
#include <QtCore/QCryptographicHash>
#include <QtCore/QDateTime>
#include <QtCore/QString>
#include <QtCore/QUrl>

#include <algorithm>
#include <functional>
#include <memory>
#include <mutex>
#include <string_view>

namespace tarvello::test {

namespace {

using Json = FakeOutsideServices::Json;
using GoogleClock = std::chrono::steady_clock;

// Plays Google's sign-in and the Drive application-data folder, with one shared state behind
// `_mutex`. A sign-in passes through it in steps: the consent page stores a consent, the decision
// turns it into a code, and the token endpoint trades the code for tokens. Drive requests then
// look up their access token to learn whose files they work on. That lookup takes the lock itself,
// so handlers do it before locking. File contents are views kept alive by a shared owner, so large
// uploads and downloads need no copies.
std::string googleEscape(const std::string &value)
{
    return QUrl::toPercentEncoding(QString::fromStdString(value)).toStdString();
}

// Works in one pass over the original characters, so the ampersand of an entity is not escaped
// again: "<" becomes "&lt;" and not "&amp;lt;". Single quotes are left alone, so the result suits
// text and double-quoted attributes.
std::string htmlEscape(const std::string &value)
{
    std::string out;
    for (const char c : value) {
        switch (c) {
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '&':
            out += "&amp;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

// The S256 method of PKCE: the SHA-256 of the verifier in URL-safe base64. The token endpoint
// compares the result as text with the stored challenge, so the padding must be left off: 32 hash
// bytes give 43 characters and no "=".
std::string pkceChallengeOf(const std::string &verifier)
{
    return QCryptographicHash::hash(QByteArray::fromStdString(verifier), QCryptographicHash::Sha256)
        .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals)
        .toStdString();
}

bool isLoopbackRedirect(const std::string &uri)
{
    const QUrl url(QString::fromStdString(uri));
    return url.isValid() && url.scheme() == QLatin1String("http") && url.port() > 0
        && (url.host() == QLatin1String("127.0.0.1") || url.host() == QLatin1String("localhost")
            || url.host() == QLatin1String("::1"));
}

// The nested form that the Drive routes answer with; `driveApiDisabledReply` adds more detail
// inside its "error" object.
Json googleError(int code, const std::string &message, const std::string &status)
{
    return { { "error", { { "code", code }, { "message", message }, { "status", status } } } };
}

// The flat form of OAuth's token endpoint, where "error" is a string and not an object.
Json oauthError(const std::string &error, const std::string &description)
{
    return { { "error", error }, { "error_description", description } };
}

// A file's metadata as Drive lists it; `size` is given apart so that listings need not copy
// the content.
Json driveFileJson(const FakeOutsideServices::DriveFile &file, size_t size)
{
    Json json = Json::object();
    json["kind"] = "drive#file";
    json["id"] = file.id;
    json["name"] = file.name;
    json["mimeType"] = file.mimeType;
    // Drive writes 64-bit numbers as JSON strings, so 1234 bytes are listed as "1234".
    json["size"] = std::to_string(size);
    json["createdTime"] = file.createdTime;
    json["modifiedTime"] = file.modifiedTime;
    // Empty optional fields are left out rather than sent as empty values.
    if (!file.description.empty())
        json["description"] = file.description;
    if (!file.appProperties.empty())
        json["appProperties"] = file.appProperties;
    return json;
}

Json driveFileJson(const StoredDriveFile &stored)
{
    // The size must come from the stored view: `stored.file` has an empty `content`, whether the
    // file was added by a test or uploaded.
    return driveFileJson(stored.file, stored.content.size());
}

// A file without its content, with the content's size: what a listing works on.
std::pair<FakeOutsideServices::DriveFile, size_t> driveFileHead(const StoredDriveFile &stored)
{
    // This copy stays small however long the content is, because the content is not inside
    // `stored.file`.
    return { stored.file, stored.content.size() };
}

// Moves the content into a shared string and points the view at it. Moving the shared pointer into
// `owner` afterwards does not move the string, so the view stays valid for as long as some copy of
// `owner` lives.
StoredDriveFile storedFile(FakeOutsideServices::DriveFile file)
{
    auto content = std::make_shared<const std::string>(std::move(file.content));
    // A moved-from string may still hold something, so it is emptied explicitly; the rest of the
    // code counts on that.
    file.content.clear();
    StoredDriveFile stored;
    stored.content = *content;
    stored.owner = std::move(content);
    stored.file = std::move(file);
    return stored;
}

// Strips spaces but no other white space; text made of spaces alone becomes empty.
std::string trimmedText(std::string value)
{
    const auto first = value.find_first_not_of(' ');
    const auto last = value.find_last_not_of(' ');
    return first == std::string::npos ? std::string() : value.substr(first, last - first + 1);
}

// One term of a listing's query: "trashed = false", "mimeType = '…'", "name = '…'".
// False for anything the double does not understand.
bool matchesTerm(const FakeOutsideServices::DriveFile &file, const std::string &term, bool &understood)
{
    // Splits at the first equals sign, so name = 'a=b' keeps its whole value. An operator such as
    // != leaves "name !" as the field, which no branch below knows. `understood` is only ever
    // cleared here, so the caller must set it to true first.
    const auto equals = term.find('=');
    if (equals == std::string::npos) {
        understood = false;
        return false;
    }
    const std::string field = trimmedText(term.substr(0, equals));
    std::string value = trimmedText(term.substr(equals + 1));
    // `trashed` takes a bare word; with quotes around it the term falls through to the end and is
    // not understood.
    if (field == "trashed" && (value == "false" || value == "true"))
        return file.trashed == (value == "true");
    // The length check keeps a lone quote from counting as both the opening and the closing one.
    if (value.size() < 2 || value.front() != '\'' || value.back() != '\'') {
        understood = false;
        return false;
    }
    value = value.substr(1, value.size() - 2);
    if (field == "mimeType")
        return file.mimeType == value;
    if (field == "name")
        return file.name == value;
    understood = false;
    return false;
}

// The result has at least one part: empty text gives one empty string, and "a,,b" gives "a", ""
// and "b". The separator must not be empty, or the search would stop advancing.
std::vector<std::string> splitOn(const std::string &text, const std::string &separator)
{
    std::vector<std::string> parts;
    size_t start = 0;
    while (true) {
        const size_t at = text.find(separator, start);
        parts.push_back(text.substr(start, at == std::string::npos ? std::string::npos : at - start));
        if (at == std::string::npos)
            break;
        start = at + separator.size();
    }
    return parts;
}

// The parts of a multipart/related body: (headers, content) each, pointing into `body`.
// The delimiters are looked for with a skipping search: a part can be hundreds of
// megabytes long.
std::vector<std::pair<std::string_view, std::string_view>> relatedParts(
    std::string_view body, const std::string &boundary)
{
    std::vector<std::pair<std::string_view, std::string_view>> parts;
    const std::string delimiter = "--" + boundary;
    // A delimiter ends a part only at the start of a line, so the same characters in the middle of
    // a line remain content.
    const std::string closing = "\r\n" + delimiter;
    // The searcher keeps iterators into `closing`, so that string must outlive it.
    const std::boyer_moore_horspool_searcher closingSearch(closing.begin(), closing.end());
    // The first delimiter may open the body with no line break before it, so it is looked for
    // without one.
    size_t at = body.find(delimiter);
    while (at != std::string_view::npos) {
        at += delimiter.size();
        // Two dashes after the delimiter mark the end of the body; what follows them is ignored.
        if (body.compare(at, 2, "--") == 0)
            break;
        // A malformed body gives no parts at all rather than those read so far, and the upload
        // route answers that with 400.
        if (body.compare(at, 2, "\r\n") != 0)
            return {};
        at += 2;
        const size_t headersEnd = body.find("\r\n\r\n", at);
        if (headersEnd == std::string_view::npos)
            return {};
        const auto found = std::search(body.begin() + std::ptrdiff_t(headersEnd + 4), body.end(), closingSearch);
        if (found == body.end())
            return {};
        const size_t next = size_t(found - body.begin());
        // With boundary "b" and the body "--b\r\nH: 1\r\n\r\nhi\r\n--b--", `at` is 5 and
        // `headersEnd` is 9. The content starts at 13 and `next` is 15, which leaves 15 - 9 - 4 =
        // 2 bytes, "hi".
        parts.emplace_back(body.substr(at, headersEnd - at), body.substr(headersEnd + 4, next - headersEnd - 4));
        // Steps over the line break but not the dashes, so the next round starts on a delimiter
        // just as the first did.
        at = next + 2;
    }
    return parts;
}

} // namespace

// Builds the refusal of a project whose Drive API is switched off. It changes no state here;
// `times` is passed on in the script.
FakeOutsideServices::Scripted FakeOutsideServices::driveApiDisabledReply(int times)
{
    const std::string message = std::string("Google Drive API has not been used in project ") + googleProjectId
        + " before or it is disabled. Enable it by visiting "
          "https://console.developers.google.com/apis/api/drive.googleapis.com/overview?project="
        + googleProjectId + " then retry.";
    Json body = googleError(403, message, "PERMISSION_DENIED");
    // The general error has no machine-readable reason, so the list with "accessNotConfigured" is
    // added beside its code and message. The extra braces make a list of one object.
    body["error"]["errors"]
        = Json::array({ { { "message", message }, { "domain", "usageLimits" }, { "reason", "accessNotConfigured" } } });
    Scripted reply;
    reply.status = 403;
    reply.body = body.dump();
    reply.times = times;
    return reply;
}

// Decides who signs in from now on. The account is read when "Allow" is followed, so codes and
// tokens already given out keep their own email.
void FakeOutsideServices::setGoogleAccount(const std::string &email)
{
    std::lock_guard lock(_mutex);
    _google->account = email;
}

// Read when a token is issued, so existing tokens keep their expiry. With zero, a new access token
// has already expired when it is first used.
void FakeOutsideServices::setGoogleTokenLifetime(int seconds)
{
    std::lock_guard lock(_mutex);
    _google->tokenLifetimeSeconds = seconds;
}

// Back-dates the access tokens but leaves the refresh tokens alone, so a client gets a 401 and can
// then refresh its way back in.
void FakeOutsideServices::expireGoogleAccessTokens()
{
    std::lock_guard lock(_mutex);
    for (auto &entry : _google->accessTokens)
        entry.second.expiresAt = GoogleClock::now() - std::chrono::seconds(1);
}

// Gives a test a signed-in account without the consent page, and without changing the account that
// page uses. The pair is access token first, refresh token second, though the refresh token is
// numbered first: starting from serial 0 they end in 2 and 1.
std::pair<std::string, std::string> FakeOutsideServices::issueGoogleTokens(
    const std::string &email, const std::string &scope)
{
    std::lock_guard lock(_mutex);
    const std::string refresh = "1//double-refresh-" + std::to_string(++_google->serial);
    _google->refreshTokens[refresh] = { email, scope };
    const std::string access = "ya29.double-access-" + std::to_string(++_google->serial);
    _google->accessTokens[access] = { email, GoogleClock::now() + std::chrono::seconds(_google->tokenLifetimeSeconds) };
    return { access, refresh };
}

// Returns copies that own their content, so they stay usable after the lock is released or the
// files are deleted. An unknown email gives an empty list and leaves no entry behind.
std::vector<FakeOutsideServices::DriveFile> FakeOutsideServices::driveFiles(const std::string &email) const
{
    std::lock_guard lock(_mutex);
    std::vector<DriveFile> found;
    const auto it = _google->files.find(email);
    if (it != _google->files.end()) {
        for (const StoredDriveFile &stored : it->second) {
            found.push_back(stored.file);
            found.back().content = std::string(stored.content);
        }
    }
    return found;
}

void FakeOutsideServices::addDriveFile(const std::string &email, DriveFile file)
{
    std::lock_guard lock(_mutex);
    // An id chosen by the test is kept; otherwise the file is numbered from the same counter as
    // uploads. The times are stored as given.
    if (file.id.empty())
        file.id = "file" + std::to_string(++_google->serial);
    _google->files[email].push_back(storedFile(std::move(file)));
}

// Sends downloads in pieces of at most `chunkBytes` with a pause between them; zero bytes turns
// this off. A download takes its values when it starts, so changes reach later ones.
void FakeOutsideServices::setDriveDownloadPace(size_t chunkBytes, int gapMs)
{
    std::lock_guard lock(_mutex);
    _google->paceBytes = chunkBytes;
    _google->paceGapMs = gapMs;
}

// Makes a download pause once after `afterBytes` bytes; a `stallMs` of zero or less turns this
// off.
void FakeOutsideServices::setDriveDownloadStall(size_t afterBytes, int stallMs)
{
    std::lock_guard lock(_mutex);
    _google->stallAfterBytes = afterBytes;
    _google->stallMs = stallMs;
}

// Gives the email behind the request's bearer token. Without a known, unexpired token it has
// already sent the 401, so a handler that gets nothing must return without answering. It takes
// `_mutex` itself, so it is called before the handler locks.
std::optional<std::string> FakeOutsideServices::driveCaller(
    const httplib::Request &request, httplib::Response &response)
{
    const std::string header = request.get_header_value("Authorization");
    const std::string prefix = "Bearer ";
    std::lock_guard lock(_mutex);
    // Matches at the start of the header only; an absent header is an empty string and fails here
    // too.
    if (header.rfind(prefix, 0) == 0) {
        const auto it = _google->accessTokens.find(header.substr(prefix.size()));
        if (it != _google->accessTokens.end() && it->second.expiresAt > GoogleClock::now())
            return it->second.email;
    }
    sendJson(response, 401, googleError(401, "Request had invalid authentication credentials.", "UNAUTHENTICATED"));
    return std::nullopt;
}

void FakeOutsideServices::routeGoogle()
{
    // Puts the common steps in front of a handler. The request is recorded first, so one that a
    // script answers is still on record, and a scripted answer keeps the handler from running and
    // changing state.
    auto wrap = [this](std::function<void(const httplib::Request &, httplib::Response &)> handler) {
        return [this, handler](const httplib::Request &request, httplib::Response &response) {
            record(request);
            if (applyScript(request, response))
                return;
            handler(request, response);
        };
    };
    // The title is escaped here but the body goes in as markup, so callers escape the values they
    // put into the body.
    auto page = [](httplib::Response &response, int status, const std::string &title, const std::string &body) {
        response.status = status;
        response.set_content("<!doctype html><html><head><title>" + htmlEscape(title) + "</title></head><body>" + body
                + "</body></html>",
            "text/html; charset=utf-8");
    };
    // Times that always move on, so that "newest first" is never a tie.
    auto now = [] {
        // This needs a lock of its own because `now` is called both with `_mutex` held, when
        // renaming, and without it, when uploading.
        static std::mutex guard;
        static QDateTime last;
        std::lock_guard lock(guard);
        QDateTime time = QDateTime::currentDateTimeUtc();
        // Two calls within the same millisecond, say .005, give .005 and .006. A clock that was
        // set back is handled the same way.
        if (last.isValid() && time <= last)
            time = last.addMSecs(1);
        last = time;
        // UTC text with a fixed number of digits sorts in order of time, which the listing relies
        // on when it compares times as strings.
        return time.toString(Qt::ISODateWithMs).toStdString();
    };

    // ----- The consent page -----
    _server->Get(googleAuthPath, wrap([this, page](const auto &request, auto &response) {
        const std::string clientId = request.get_param_value("client_id");
        const std::string redirect = request.get_param_value("redirect_uri");
        const std::string scope = request.get_param_value("scope");
        // Refusals are shown as a page and not sent to the redirect address, which may itself be
        // what was wrong.
        auto refuse = [&](const std::string &error) {
            page(response, 400, "Error 400: " + error, "<h1>Access blocked: Error 400: " + htmlEscape(error) + "</h1>");
        };
        if (clientId != googleClientId)
            return refuse("invalid_client");
        if (!isLoopbackRedirect(redirect))
            return refuse("redirect_uri_mismatch");
        if (request.get_param_value("response_type") != "code")
            return refuse("unsupported_response_type");
        // The scope parameter can list several scopes, so the one for application data is looked
        // for within it.
        if (scope.find("https://www.googleapis.com/auth/drive.appdata") == std::string::npos)
            return refuse("invalid_scope");
        // A challenge is required, and it must be a hashed one; the plain method is refused.
        if (request.get_param_value("code_challenge_method") != "S256"
            || request.get_param_value("code_challenge").empty())
            return refuse("invalid_request");
        std::string id;
        std::string account;
        {
            std::lock_guard lock(_mutex);
            id = "consent" + std::to_string(++_google->serial);
            // The links on the page carry only the id, so what the later steps need from this
            // request is kept here, including the state and the challenge.
            _google->consents[id] = { clientId, redirect, request.get_param_value("state"), scope,
                request.get_param_value("code_challenge") };
            account = _google->account;
        }
        // Ends in an open "decision=", which the two links complete with "allow" or "deny".
        const std::string link = std::string(googleConsentPath) + "?request=" + id + "&decision=";
        page(response, 200, "Sign in - Google Accounts",
            "<h1>Tarvello wants to access your Google Account</h1><p>" + htmlEscape(account)
                + "</p><p>See, create and delete its own configuration data in your Google Drive.</p>"
                  "<a id=\"allow\" href=\""
                + link + "allow\">Allow</a> <a id=\"deny\" href=\"" + link + "deny\">Deny</a>");
    }));

    // "Allow" or "Deny": back to the loopback address with the code or the refusal.
    _server->Get(googleConsentPath, wrap([this, page](const auto &request, auto &response) {
        GoogleState::Consent consent;
        std::string code;
        // A missing or unknown decision counts as a refusal.
        const bool allowed = request.get_param_value("decision") == "allow";
        {
            std::lock_guard lock(_mutex);
            const auto it = _google->consents.find(request.get_param_value("request"));
            if (it == _google->consents.end()) {
                page(response, 400, "Error 400: invalid_request", "<h1>This consent has expired.</h1>");
                return;
            }
            consent = it->second;
            // A consent is used up by either decision, so following a link a second time shows the
            // page about an expired consent.
            _google->consents.erase(it);
            if (allowed) {
                code = "4/double-code-" + std::to_string(++_google->serial);
                // The code remembers the client's redirect address and challenge for the exchange,
                // and the account as it is at this moment.
                _google->codes[code]
                    = { consent.clientId, consent.redirectUri, consent.scope, consent.challenge, _google->account };
            }
        }
        // A redirect address that already has a query is continued: /cb becomes /cb?code=… and
        // /cb?x=1 becomes /cb?x=1&code=….
        std::string location = consent.redirectUri + (consent.redirectUri.find('?') == std::string::npos ? "?" : "&");
        if (allowed)
            location += "code=" + googleEscape(code) + "&scope=" + googleEscape(consent.scope);
        else
            location += "error=access_denied";
        // The state goes back after a refusal as well, so the client can match either answer to
        // its request.
        location += "&state=" + googleEscape(consent.state);
        response.set_redirect(location, 302);
    }));

    // ----- The token endpoint -----
    _server->Post(googleTokenPath, wrap([this](const auto &request, auto &response) {
        // Checked before the grant is looked at, so a request with the wrong client data does not
        // use up a code.
        if (request.get_param_value("client_id") != googleClientId
            || request.get_param_value("client_secret") != googleClientSecret) {
            sendJson(response, 401, oauthError("invalid_client", "The OAuth client was not found."));
            return;
        }
        const std::string grant = request.get_param_value("grant_type");
        std::string email;
        std::string scope;
        // Stays empty when the grant is a refresh, and so decides further down which tokens the
        // reply contains.
        std::string refresh;
        // Held until the reply is built, so finding, removing and issuing are one step and two
        // requests with the same code can't both succeed.
        std::lock_guard lock(_mutex);
        if (grant == "authorization_code") {
            const auto it = _google->codes.find(request.get_param_value("code"));
            if (it == _google->codes.end()) {
                sendJson(response, 400, oauthError("invalid_grant", "Malformed auth code."));
                return;
            }
            // A copy, because erasing the entry on the next line would leave a reference dangling.
            const GoogleState::Code issued = it->second;
            _google->codes.erase(it); // one exchange per code, right or wrong
            // The address must be the same text as on the consent page; another loopback port is
            // already a mismatch.
            if (request.get_param_value("redirect_uri") != issued.redirectUri) {
                sendJson(response, 400, oauthError("redirect_uri_mismatch", "Bad Request"));
                return;
            }
            // Hashing the verifier shows that the caller is the one who opened the consent page
            // with the matching challenge.
            if (pkceChallengeOf(request.get_param_value("code_verifier")) != issued.challenge) {
                sendJson(response, 400, oauthError("invalid_grant", "Invalid code verifier."));
                return;
            }
            email = issued.email;
            scope = issued.scope;
            refresh = "1//double-refresh-" + std::to_string(++_google->serial);
            _google->refreshTokens[refresh] = { email, scope };
        } else if (grant == "refresh_token") {
            // The entry stays in the map, so a refresh token can be used again and is not replaced
            // by a new one.
            const auto it = _google->refreshTokens.find(request.get_param_value("refresh_token"));
            if (it == _google->refreshTokens.end()) {
                sendJson(response, 400, oauthError("invalid_grant", "Token has been expired or revoked."));
                return;
            }
            email = it->second.email;
            scope = it->second.scope;
        } else {
            sendJson(response, 400, oauthError("unsupported_grant_type", "Invalid grant_type."));
            return;
        }
        const std::string access = "ya29.double-access-" + std::to_string(++_google->serial);
        _google->accessTokens[access]
            = { email, GoogleClock::now() + std::chrono::seconds(_google->tokenLifetimeSeconds) };
        Json reply = Json::object();
        reply["access_token"] = access;
        // The client is told the same lifetime that was used for the stored expiry just above.
        reply["expires_in"] = _google->tokenLifetimeSeconds;
        // After a refresh the reply has no refresh token, and the client must go on with the one
        // it holds.
        if (!refresh.empty())
            reply["refresh_token"] = refresh;
        reply["scope"] = scope;
        reply["token_type"] = "Bearer";
        // A unique string without the structure of a real identity token, so a client can't read
        // claims from it.
        if (!refresh.empty())
            reply["id_token"] = "double-id-token-" + std::to_string(++_google->serial);
        sendJson(response, 200, reply);
    }));

    // ----- Drive -----
    _server->Get(driveAboutPath, wrap([this](const auto &request, auto &response) {
        const std::optional<std::string> email = driveCaller(request, response);
        if (!email)
            return;
        sendJson(response, 200, { { "user", { { "kind", "drive#user" }, { "emailAddress", *email } } } });
    }));

    _server->Get(driveFilesPath, wrap([this](const auto &request, auto &response) {
        const std::optional<std::string> email = driveCaller(request, response);
        if (!email)
            return;
        // Only the application-data space exists here; a listing of another space succeeds and is
        // empty.
        if (request.get_param_value("spaces").find("appDataFolder") == std::string::npos) {
            sendJson(response, 200, { { "files", Json::array() } });
            return;
        }
        // Listings copy only the files' metadata: a snapshot's content can be hundreds of MB.
        std::vector<std::pair<DriveFile, size_t>> files;
        {
            std::lock_guard lock(_mutex);
            const auto stored = _google->files.find(*email);
            if (stored != _google->files.end())
                for (const StoredDriveFile &file : stored->second)
                    files.push_back(driveFileHead(file));
        }
        const std::string q = request.get_param_value("q");
        if (!q.empty()) {
            bool understood = true;
            std::vector<std::pair<DriveFile, size_t>> kept;
            for (auto &file : files) {
                bool all = true;
                // The term is checked before `all` is looked at, so a term after a failed one is
                // still read. That way an unknown term leads to the 400 below even for a file that
                // an earlier term had ruled out.
                for (const std::string &term : splitOn(q, " and "))
                    all = matchesTerm(file.first, term, understood) && all;
                if (all)
                    kept.push_back(std::move(file));
            }
            if (!understood) {
                sendJson(response, 400, googleError(400, "Invalid Value", "INVALID_ARGUMENT"));
                return;
            }
            files = kept;
        }
        // An absent order gives one empty key, which the comparison skips, so the files stay in
        // the order they were stored.
        const std::vector<std::string> order = splitOn(request.get_param_value("orderBy"), ",");
        // A stable sort keeps files that tie on the requested keys in stored order, so consecutive
        // pages of an unchanged folder fit together.
        std::stable_sort(files.begin(), files.end(), [&order](const auto &headA, const auto &headB) {
            const DriveFile &a = headA.first;
            const DriveFile &b = headB.first;
            for (const std::string &raw : order) {
                const std::string key = trimmedText(raw);
                // " desc" is 5 characters long, so "modifiedTime desc" with its 17 leaves the 12
                // of "modifiedTime". The length must exceed 5 so that a field name remains.
                const bool descending = key.size() > 5 && key.compare(key.size() - 5, 5, " desc") == 0;
                const std::string field = trimmedText(descending ? key.substr(0, key.size() - 5) : key);
                // A field other than "createdTime" and "name" is sorted by the modification time.
                const std::string &left = field == "createdTime" ? a.createdTime
                    : field == "name"                            ? a.name
                                                                 : a.modifiedTime;
                const std::string &right = field == "createdTime" ? b.createdTime
                    : field == "name"                             ? b.name
                                                                  : b.modifiedTime;
                // A tie moves on to the next key. When the keys run out the comparison says false,
                // as a sort requires for equal elements.
                if (field.empty() || left == right)
                    continue;
                return descending ? left > right : left < right;
            }
            return false;
        });
        // Text that is not a number counts as 0 and is raised to 1 by the clamp; a missing
        // parameter means 100.
        const int requested
            = request.has_param("pageSize") ? std::atoi(request.get_param_value("pageSize").c_str()) : 100;
        const size_t pageSize = size_t(std::clamp(requested, 1, 1000));
        // The page token is simply the index of the next file, as text. A missing or negative one
        // starts at the beginning, and one past the end gives an empty page.
        const size_t offset = size_t(std::max(0, std::atoi(request.get_param_value("pageToken").c_str())));
        Json list = Json::array();
        for (size_t i = offset; i < files.size() && i < offset + pageSize; ++i)
            list.push_back(driveFileJson(files[i].first, files[i].second));
        Json reply = Json::object();
        const std::string fields = request.get_param_value("fields");
        // With 250 files and pages of 100 the tokens are "100" and "200", and the third page has
        // none because 300 is past the end. A `fields` list that does not name the token
        // suppresses it, so a client must ask for it to page on.
        if (offset + pageSize < files.size() && (fields.empty() || fields.find("nextPageToken") != std::string::npos))
            reply["nextPageToken"] = std::to_string(offset + pageSize);
        reply["files"] = list;
        sendJson(response, 200, reply);
    }));

    postReadingBody(driveUploadPath,
        [this, now](const auto &request, const std::shared_ptr<const Request> &recorded, auto &response) {
            const std::optional<std::string> email = driveCaller(request, response);
            if (!email)
                return;
            const std::string type = request.get_header_value("Content-Type");
            const auto at = type.find("boundary=");
            if (request.get_param_value("uploadType") != "multipart" || type.rfind("multipart/related", 0) != 0
                || at == std::string::npos) {
                sendJson(response, 400, googleError(400, "Bad multipart request.", "INVALID_ARGUMENT"));
                return;
            }
            // Skips the 9 characters of "boundary=" and takes the rest of the header, so the
            // boundary has to be the last parameter; quotes around it are dropped.
            std::string boundary = type.substr(at + 9);
            if (boundary.size() >= 2 && boundary.front() == '"')
                boundary = boundary.substr(1, boundary.size() - 2);
            // The parts are views into the recorded body, not copies, so they are valid only while
            // `recorded` lives.
            const auto parts = relatedParts(recorded->body, boundary);
            // Parsing without exceptions turns bad JSON into a value that is not an object. A
            // wrong number of parts gives null, so one check covers both.
            const Json metadata = parts.size() == 2 ? Json::parse(parts[0].second, nullptr, false) : Json();
            if (!metadata.is_object()) {
                sendJson(response, 400, googleError(400, "Bad multipart request.", "INVALID_ARGUMENT"));
                return;
            }
            // The parent must be the application-data folder and nothing else; metadata without
            // parents is refused as well.
            if (metadata.value("parents", Json::array()) != Json::array({ "appDataFolder" })) {
                sendJson(response, 403,
                    googleError(403, "The granted scopes do not give access to all of the requested spaces.",
                        "PERMISSION_DENIED"));
                return;
            }
            DriveFile file;
            file.name = metadata.value("name", std::string("Untitled"));
            file.mimeType = metadata.value("mimeType", std::string("application/octet-stream"));
            file.description = metadata.value("description", std::string());
            file.appProperties = metadata.value("appProperties", Json::object());
            file.createdTime = now();
            // Copied rather than asked for again, since a second call of `now` would give a later
            // time and the new file would look modified.
            file.modifiedTime = file.createdTime;
            // The content stays where it arrived: in the record of this request.
            StoredDriveFile stored;
            // Sharing the record keeps the bytes behind the view alive for as long as the folder
            // or a download still needs them.
            stored.owner = recorded;
            stored.content = parts[1].second;
            Json reply;
            {
                std::lock_guard lock(_mutex);
                file.id = "file" + std::to_string(++_google->serial);
                stored.file = std::move(file);
                // Built before the next line moves `stored` into the folder.
                reply = driveFileJson(stored);
                _google->files[*email].push_back(std::move(stored));
            }
            sendJson(response, 200, reply);
        });

    // The caller must hold `_mutex`, and the pointer is good only until the lock is released or
    // the folder's list changes. Asking for an unknown email creates an empty folder for it.
    auto findFile = [this](const std::string &email, const std::string &id) -> StoredDriveFile * {
        auto &files = _google->files[email];
        const auto it = std::find_if(
            files.begin(), files.end(), [&id](const StoredDriveFile &stored) { return stored.file.id == id; });
        return it == files.end() ? nullptr : &*it;
    };
    auto notFound = [this](httplib::Response &response, const std::string &id) {
        sendJson(response, 404, googleError(404, "File not found: " + id + ".", "NOT_FOUND"));
    };

    _server->Patch(
        R"(/drive/v3/files/([^/]+))", wrap([this, now, findFile, notFound](const auto &request, auto &response) {
            const std::optional<std::string> email = driveCaller(request, response);
            if (!email)
                return;
            const std::string id = request.matches[1];
            // Bad JSON gives a value that is not an object, so the name below stays as it is and
            // the request still succeeds.
            const Json body = Json::parse(request.body, nullptr, false);
            std::lock_guard lock(_mutex);
            StoredDriveFile *file = findFile(*email, id);
            if (!file)
                return notFound(response, id);
            if (body.is_object() && body.contains("name") && body["name"].is_string())
                file->file.name = body["name"].get<std::string>();
            // The time moves on even when no name was given, so the file becomes the newest in a
            // listing.
            file->file.modifiedTime = now();
            sendJson(response, 200, driveFileJson(*file));
        }));

    _server->Get(R"(/drive/v3/files/([^/]+))", wrap([this, findFile, notFound](const auto &request, auto &response) {
        const std::optional<std::string> email = driveCaller(request, response);
        if (!email)
            return;
        const std::string id = request.matches[1];
        // The content is shared with the folder, not copied: it stays alive while it is
        // sent even when the file is deleted meanwhile.
        std::shared_ptr<const void> owner;
        // Points into memory held by `owner`; the two must be taken together and travel together.
        std::string_view content;
        size_t stallAfter = 0;
        int stallMs = 0;
        size_t paceBytes = 0;
        int paceGapMs = 0;
        {
            std::lock_guard lock(_mutex);
            const StoredDriveFile *file = findFile(*email, id);
            if (!file)
                return notFound(response, id);
            // Without alt=media the same address gives the metadata and no content.
            if (request.get_param_value("alt") != "media") {
                sendJson(response, 200, driveFileJson(*file));
                return;
            }
            // Taken under the lock because the content is sent after this handler has returned,
            // when the file and the settings may have changed.
            owner = file->owner;
            content = file->content;
            stallAfter = _google->stallAfterBytes;
            stallMs = _google->stallMs;
            paceBytes = _google->paceBytes;
            paceGapMs = _google->paceGapMs;
        }
        response.status = 200;
        // Starts as true when no stall is wanted. It is shared because the provider is called many
        // times and must remember that the pause is over.
        auto stalled = std::make_shared<bool>(stallMs <= 0);
        // The server calls this with a growing offset until the full size has been sent. The
        // captured `owner` is what keeps the bytes alive during that time.
        response.set_content_provider(content.size(), "application/zip",
            [this, owner, content, stalled, stallAfter, stallMs, paceBytes, paceGapMs](
                size_t offset, size_t length, httplib::DataSink &sink) {
                // Waits once, when the offset has reached the mark; a mark of 0 delays the very
                // first byte.
                if (!*stalled && offset >= stallAfter) {
                    *stalled = true;
                    waitMs(stallMs);
                }
                size_t count = std::min(length, content.size() - offset);
                // Ends the piece exactly at the mark: with a mark of 1000 the first piece has at
                // most 1000 bytes, and the pause comes at offset 1000. Here `offset` is below
                // `stallAfter`, so the subtraction can't wrap around.
                if (!*stalled)
                    count = std::min(count, stallAfter - offset);
                if (paceBytes > 0) {
                    // The pause comes before later pieces and not before the first: 250 bytes at a
                    // pace of 100 go out as 100, 100 and 50 with two pauses.
                    if (offset > 0)
                        waitMs(paceGapMs);
                    count = std::min(count, paceBytes);
                }
                // A failed write, as when the client has gone, returns false and ends the
                // download.
                return sink.write(content.data() + offset, count);
            });
    }));

    _server->Delete(R"(/drive/v3/files/([^/]+))", wrap([this, findFile, notFound](const auto &request, auto &response) {
        const std::optional<std::string> email = driveCaller(request, response);
        if (!email)
            return;
        const std::string id = request.matches[1];
        std::lock_guard lock(_mutex);
        if (!findFile(*email, id))
            return notFound(response, id);
        // Looked up again as a list because erasing needs the container. A download already under
        // way keeps its own share of the content and is not cut short.
        auto &files = _google->files[*email];
        files.erase(std::remove_if(files.begin(), files.end(),
                        [&id](const StoredDriveFile &stored) { return stored.file.id == id; }),
            files.end());
        response.status = 204;
    }));
}

} // namespace tarvello::test
