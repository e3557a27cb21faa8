// The client of the server vault, which keeps one backup ZIP per shop on the maker's
// backend: upload with its record counts, the stored backup's description, download.
#pragma once

#include "features/backup/data/backup_record_counts.h"
#include "features/backup/data/vps_file_info.h"

#include <QtCore/QByteArray>
#include <QtCore/QFuture>
#include <QtCore/QList>
#include <QtCore/QString>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

class QNetworkAccessManager;

namespace tarvello {

// What the vault needs of the signed-in account. Each is read afresh on every call; an
// empty function answers "no".
struct VaultAccount
{
    std::function<bool()> isLoggedIn;
    std::function<std::optional<QString>()> uid;
    std::function<std::optional<QString>()> email;
    // A current identity token (refreshed when it expired), or nothing; never fails.
    std::function<QFuture<std::optional<QString>>()> idToken;
};

// Time-outs of the three calls, in milliseconds, each for the whole exchange.
struct VaultTimeouts
{
    int uploadMs = 45000;
    int metadataMs = 10000;
    int downloadMs = 60000;
};

// The largest replies taken: the upload's and the description's, and a downloaded ZIP.
struct VaultLimits
{
    qint64 replyBytes = qint64(1) << 20;
    qint64 downloadBytes = qint64(1) << 30;
};

// Stateless apart from its settings: instances may live side by side and calls may
// overlap. Use from a thread with an event loop (the UI thread); every future finishes
// on that thread, also when the repository is destroyed first. Tokens, request bodies
// and ZIPs are never logged.
//
// The vault is available only to a signed-in account with a uid or an e-mail: the shop
// id is the uid, else the e-mail. Every request carries "Authorization: Bearer <token>"
// with a token fetched for that request and "X-Shop-Id". The backend's base address is
// the configuration value "backend.base-url" (https, or loopback http where the
// configuration allows it); the vault lives under "<base>/api/backup".
class VpsSyncRepository
{
public:
    static constexpr const char *kDigestHeader = "X-Backup-SHA256";

    // Points the repositories made without an account of their own at the signed-in
    // account (the composition root does this once). Until then the vault is unavailable.
    static void setAccountSource(VaultAccount account);

    // A repository on the process-wide account source.
    VpsSyncRepository();
    // A repository on `account` (tests).
    explicit VpsSyncRepository(VaultAccount account);
    ~VpsSyncRepository();
    VpsSyncRepository(const VpsSyncRepository &) = delete;
    VpsSyncRepository &operator=(const VpsSyncRepository &) = delete;

    void setTimeouts(const VaultTimeouts &timeouts) { _timeouts = timeouts; }
    void setLimits(const VaultLimits &limits) { _limits = limits; }

    // The account's shop id (uid, else e-mail), or nothing when nobody with either is
    // signed in.
    std::optional<QString> shopId() const;
    bool isAvailable() const { return shopId().has_value(); }
    // "<base>/api/backup", or empty when no usable base address is configured.
    static QString baseUrl();

    // Uploads `zipBytes` with `counts`; `force` lets the vault take a backup with fewer
    // records than the stored one. Yields the stored backup's description: the reply's
    // counts and time, the local ones where it lacks them, and the ZIP's length. Fails with
    // a BackupError:
    // - plain "Zero-Data Protection: …" when the counts sum to 0 (nothing is sent);
    // - state "Sign in is required before accessing the VPS backup." when the vault is
    //   unavailable or no token comes (nothing is sent);
    // - plain "VPS Guard: …" or "VPS Cloud Guard: …" when the vault refuses to shrink (409);
    // - plain "VPS Backup Upload failed (<status>): <the reply's first 300 characters>";
    // - plain "VPS Backup Upload was not confirmed: …" for a 200 reply that is not a JSON
    //   object or names another digest than the ZIP's;
    // - described failures for a time-out, a broken connection or an oversized reply.
    // `zipSha256` is the ZIP's SHA-256 in lower-case hexadecimal when the caller has it (the
    // packer's); empty, it is made here first.
    QFuture<VpsFileInfo> uploadSnapshot(
        bool force, const BackupRecordCounts &counts, const QByteArray &zipBytes, const QByteArray &zipSha256 = {});

    // The stored backup's description, or nothing when there is none or it cannot be
    // read (signed out, time-out, any failure: logged). Never fails.
    QFuture<std::optional<VpsFileInfo>> fetchMetadata();

    // The stored backup ZIP, or nothing when there is none or it cannot be had whole
    // (a digest the vault sends must match; bytes that are no ZIP are refused). Never fails.
    QFuture<std::optional<QByteArray>> downloadLatestSnapshot();

private:
    VaultAccount account() const;

    std::optional<VaultAccount> _account; // none: the process-wide source
    VaultTimeouts _timeouts;
    VaultLimits _limits;
    std::shared_ptr<QNetworkAccessManager> _network;
};

} // namespace tarvello
