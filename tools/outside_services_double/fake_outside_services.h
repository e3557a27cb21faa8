// Loopback doubles of the maker's backend (with its AI bill gateway and its backup vault),
// the hosted identity service, the postal PIN-code lookup, Gemini's generateContent and
// Google's sign-in with the Drive API's application-data folder: one
// cpp-httplib server on 127.0.0.1 that speaks their reply shapes, keeps accounts and
// backups in memory and can be told to fail.
#pragma once

#include <nlohmann/json.hpp>

#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace httplib {
class Server;
struct Request;
struct Response;
} // namespace httplib

namespace tarvello::test {

class PincodeDirectory;
class ZipTextCheck;

class FakeOutsideServices
{
public:
    using Json = nlohmann::ordered_json;

    // What a path answers instead of its normal logic, for the next `times` requests
    // (-1: every request). With `passThrough` the normal logic answers after the delay.
    struct Scripted
    {
        int status = 200;
        std::string body;
        std::string contentType = "application/json";
        int delayMs = 0;
        int times = -1;
        bool passThrough = false;
        std::vector<std::pair<std::string, std::string>> headers; // sent besides the content type
        // Sends the status line and headers, then closes the connection without a body.
        bool dropConnection = false;
        // The first `after` requests pass to the normal logic before the script answers.
        int after = 0;
    };

    struct Request
    {
        std::string method;
        std::string path;
        std::string query;
        std::string body;
        std::string authorization;
        std::string contentType;
        std::string apiKeyHeader; // x-goog-api-key
        std::map<std::string, std::string> headers; // every header, names in lower case
    };

    // The one backup the vault keeps for an account.
    struct VaultBackup
    {
        std::string zip;
        // totalRecords, itemsCount, salesCount, batchesCount, partiesCount, doctorsCount
        Json counts;
        std::string modifiedTime; // ISO-8601, UTC
        std::string sha256; // of `zip`, lower-case hex
    };

    static constexpr const char *apiKey = "test-web-api-key-0123456789abcdefghijkl";
    // The AI bill gateway and Gemini paths.
    static constexpr const char *gatewayPath = "/api/ai/invoice-extract";
    static std::string geminiPath(const std::string &model = "gemini-3.1-flash-lite")
    {
        return "/v1beta/models/" + model + ":generateContent";
    }
    // The bill both answer by default: a supplier, an invoice header and three lines.
    static Json cannedBill();
    // The backup vault's paths. Each wants "Authorization: Bearer <id token>" (401
    // without a token the identity double issued) and "X-Shop-Id" naming that token's
    // account by uid or e-mail (403 otherwise). The upload refuses, unless its "force" is
    // true, to lower any table's count (409 PER_TABLE_SHRINK_BLOCKED) or the total (409
    // BACKUP_SHRINK_BLOCKED); its "zipBase64" must be strict Base64 of a ZIP, and match
    // the "X-Backup-SHA256" header when one is sent (400 otherwise).
    static constexpr const char *vaultUploadPath = "/api/backup/upload";
    static constexpr const char *vaultMetaPath = "/api/backup/meta";
    static constexpr const char *vaultLatestPath = "/api/backup/latest";
    // The staff paths. Each wants "Authorization: Bearer <id token>" (401 otherwise) and
    // keeps the staff of that token's account, whatever "storeId" a body names. The codes
    // are printed on standard error like the sign-in codes.
    static constexpr const char *staffListPath = "/api/staff/list";
    static constexpr const char *staffSavePath = "/api/staff/save";
    static constexpr const char *staffDeletePath = "/api/staff/delete";
    static constexpr const char *staffTogglePath = "/api/staff/toggle-status";
    static constexpr const char *staffSendOtpPath = "/api/staff/send-otp";
    static constexpr const char *staffVerifyOtpPath = "/api/staff/verify-otp";

    // Google's sign-in and Drive. The consent page (the authorization address) checks the
    // client, the loopback redirect, the scope and the PKCE challenge (S256), and offers
    // "Allow" and "Deny" links; they redirect to the loopback address with the code or
    // "error=access_denied", and the given state. The token endpoint checks the code
    // (once), the redirect, the client and its secret and the verifier, and renews from
    // refresh tokens. Drive wants "Authorization: Bearer <access token>" (401 otherwise)
    // and keeps each Google account's application-data folder.
    static constexpr const char *googleClientId = "tarvello-desktop.double.apps.googleusercontent.com";
    static constexpr const char *googleClientSecret = "double-desktop-client-secret";
    static constexpr const char *googleProjectId = "tarvello-double-project";
    static constexpr const char *googleAuthPath = "/o/oauth2/v2/auth";
    static constexpr const char *googleConsentPath = "/o/oauth2/v2/consent";
    static constexpr const char *googleTokenPath = "/oauth2/v4/token";
    static constexpr const char *driveAboutPath = "/drive/v3/about";
    static constexpr const char *driveFilesPath = "/drive/v3/files";
    static constexpr const char *driveUploadPath = "/upload/drive/v3/files";
    static std::string driveFilePath(const std::string &id) { return std::string(driveFilesPath) + "/" + id; }
    // A file of an application-data folder.
    struct DriveFile
    {
        std::string id;
        std::string name;
        std::string mimeType;
        std::string description;
        Json appProperties = Json::object();
        std::string content;
        std::string createdTime; // ISO-8601, UTC
        std::string modifiedTime;
        bool trashed = false;
    };
    // The 403 Drive gives when the API is switched off in the cloud project.
    static Scripted driveApiDisabledReply(int times = -1);

    // Starts listening on 127.0.0.1, on `port` or (0) a free one. Throws
    // std::runtime_error when the port cannot be bound.
    explicit FakeOutsideServices(int port = 0);
    ~FakeOutsideServices();

    std::string baseUrl() const;
    // Points the backend, identity, postal and Gemini configuration values at this server.
    void useForConfiguration() const;
    // The same for a double listening at `baseUrl` (a child process of a test).
    static void configureFor(const std::string &baseUrl);

    // Scripts answer in the order given, each for its `times`.
    void script(const std::string &path, Scripted reply);
    void clearScripts(const std::string &path);
    // A reply after `delayMs`; the normal logic answers.
    void delay(const std::string &path, int delayMs, int times = -1);

    std::vector<Request> requests(const std::string &path = {}) const;
    size_t count(const std::string &path) const { return requests(path).size(); }
    void clearRequests();

    // A verified account; returns its uid.
    std::string addAccount(
        const std::string &email, const std::string &password, const std::string &name, bool onboarded = false);
    size_t accountCount() const;
    std::optional<std::string> codeFor(const std::string &email) const; // the last code mailed
    std::optional<Json> onboardingRecord(const std::string &uid) const;
    void setOnboardingRecord(const std::string &uid, bool completed, const Json &profile);
    // Issues tokens for `uid` as the identity service would; {idToken, refreshToken}.
    std::pair<std::string, std::string> issueTokens(const std::string &uid);
    // The postal lookup answers `reply` for `pin`; codes without one are looked up in
    // the directory, when one is set, and are otherwise unknown.
    void setPincodeReply(const std::string &pin, const Json &reply);
    void setPincodeDirectory(std::shared_ptr<const PincodeDirectory> directory);
    // The vault's backup for `uid`, or nothing.
    std::optional<VaultBackup> vaultBackup(const std::string &uid) const;
    // Stores `zip` for `uid` as an upload would, with the six counts of `counts` (missing
    // ones 0) and the current time.
    void setVaultBackup(const std::string &uid, const std::string &zip, const Json &counts);
    size_t vaultSize() const; // how many accounts have a backup
    // The staff list the backend keeps for `uid` (an array of member maps), and setting it.
    Json staffOf(const std::string &uid) const;
    void setStaff(const std::string &uid, const Json &staff);
    std::optional<std::string> staffCodeFor(const std::string &email) const; // the last staff code mailed
    // The Google account the consent page signs in (default "owner@gmail.example").
    void setGoogleAccount(const std::string &email);
    // How long new access tokens live, in seconds (default 3599).
    void setGoogleTokenLifetime(int seconds);
    // Every access token issued so far stops working.
    void expireGoogleAccessTokens();
    // An access and a refresh token for `email` with `scope`, as a consent would give
    // them (benchmarks that need no browser).
    std::pair<std::string, std::string> issueGoogleTokens(const std::string &email, const std::string &scope);
    // The files of `email`'s application-data folder, and putting one there.
    std::vector<DriveFile> driveFiles(const std::string &email) const;
    void addDriveFile(const std::string &email, DriveFile file);
    // Downloads send `afterBytes` of their content, then nothing for `stallMs`.
    void setDriveDownloadStall(size_t afterBytes, int stallMs);
    // Downloads send `chunkBytes` at a time with `gapMs` between chunks (0: at once).
    void setDriveDownloadPace(size_t chunkBytes, int gapMs);

private:
    struct Account
    {
        std::string uid;
        std::string email;
        std::string password;
        std::string name;
        bool verified = false;
        bool onboarded = false;
    };

    // A handler of a request whose body has been recorded: the body is read from the
    // record, so that a large upload is held once.
    using RecordedHandler = std::function<void(
        const httplib::Request &, const std::shared_ptr<const Request> &recorded, httplib::Response &)>;

    void route();
    bool applyScript(const httplib::Request &request, httplib::Response &response);
    // Keeps what a test may ask about `request`, with `body` (the request's own when it
    // was read by the server), and gives the kept record.
    std::shared_ptr<const Request> record(const httplib::Request &request);
    std::shared_ptr<const Request> record(const httplib::Request &request, std::string body);
    // How one request's body is taken: `grew` (when set) sees all of it so far, on a
    // thread of its own, each time a stretch has arrived and once it is whole, so that
    // work on it is done while it arrives; `answer` answers, after `grew` has seen it all.
    struct BodyReader
    {
        std::function<void(std::string_view body)> grew;
        RecordedHandler answer;
    };
    // Answers POSTs of `path` with `handler`, after recording and scripts. The body is
    // read straight into one buffer of its announced length, which becomes the record's:
    // uploads of hundreds of megabytes are neither regrown nor copied on the way.
    void postReadingBody(const std::string &path, RecordedHandler handler);
    // As above, with a reader made for each request.
    void postReadingBody(const std::string &path, std::function<BodyReader()> readerOfEach);
    void waitMs(int ms);
    void sendJson(httplib::Response &response, int status, const Json &body);
    Account *findAccount(const std::string &email);
    std::string newCode(const std::string &email);
    std::string newCustomToken(const std::string &uid);
    std::optional<std::string> bearerUid(const httplib::Request &request);
    Json onboardingProfileLocked(const std::string &uid) const;
    void routeVault();
    // Answers an upload to the vault whose ZIP text `check` has followed as it arrived.
    void answerVaultUpload(const httplib::Request &request, const std::shared_ptr<const Request> &recorded,
        httplib::Response &response, ZipTextCheck &check);
    void routeStaff();
    void routeGoogle();
    // The Google account of a valid access token; otherwise answers 401. Takes the lock.
    std::optional<std::string> driveCaller(const httplib::Request &request, httplib::Response &response);
    // The caller's uid when its token and shop header name one account; otherwise
    // answers 401 or 403 and gives nothing. Takes the lock itself.
    std::optional<std::string> vaultCaller(const httplib::Request &request, httplib::Response &response);

    std::unique_ptr<httplib::Server> _server;
    std::thread _thread;
    int _port = 0;

    mutable std::mutex _mutex;
    std::condition_variable _wake;
    bool _stopping = false;
    std::map<std::string, std::vector<Scripted>> _scripts;
    std::vector<std::shared_ptr<const Request>> _requests; // shared with handlers still reading them
    std::map<std::string, Account> _accounts; // by e-mail
    std::map<std::string, std::string> _codes; // e-mail -> code
    std::map<std::string, std::string> _customTokens; // token -> uid
    std::map<std::string, std::string> _idTokens; // token -> uid
    std::map<std::string, std::string> _refreshTokens; // token -> uid
    std::map<std::string, std::pair<bool, Json>> _onboarding; // uid -> (completed, profile)
    std::map<std::string, Json> _pincodes;
    std::shared_ptr<const PincodeDirectory> _pincodeDirectory;
    // A backup as the vault keeps it: the bytes, or the Base64 text an upload brought
    // (kept alive by `text`'s owner, mostly the request's record, which holds it anyway),
    // decoded whenever it is read.
    struct StoredBackup
    {
        std::string zip;
        std::shared_ptr<const void> textOwner;
        std::string_view text;
        size_t size = 0; // of the bytes
        Json counts;
        std::string modifiedTime;
        std::string sha256;

        std::string bytes() const;
    };
    std::map<std::string, StoredBackup> _vault; // by uid
    std::map<std::string, Json> _staff; // uid -> array of member maps
    std::map<std::string, std::string> _staffCodes; // staff e-mail -> code
    int _serial = 0;
    struct GoogleState;
    std::unique_ptr<GoogleState> _google;
};

} // namespace tarvello::test
