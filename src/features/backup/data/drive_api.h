// A small client of version 3 of the Google Drive API: the account, and the files of the
// application-data folder (list, create, rename, download, delete).
#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QDateTime>
#include <QtCore/QFuture>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <memory>
#include <optional>
#include <utility>

namespace tarvello {

class GoogleAuthClient;

// One file as Drive describes it; members the request's fields left out stay empty.
struct DriveFile
{
    QString id;
    QString name;
    std::optional<QString> size; // bytes, decimal text as Drive gives it
    QString mimeType;
    QDateTime modifiedTime; // invalid when absent
    QDateTime createdTime;
    std::optional<QString> description;
    QList<std::pair<QString, QString>> appProperties;

    bool operator==(const DriveFile &) const = default;
};

struct DriveFileList
{
    QList<DriveFile> files;
    std::optional<QString> nextPageToken;
};

// A listing of files.
struct DriveListRequest
{
    QString spaces;
    QString q;
    QString orderBy;
    int pageSize = 0; // 0: Drive's default
    QString fields;
    std::optional<QString> pageToken;

    // The backup ZIPs of the application-data folder, as the snapshot store lists them.
    static DriveListRequest snapshotFiles();
    // The same files, as the backup screen's service lists them.
    static DriveListRequest backupServiceFiles();
};

// A file to create.
struct DriveNewFile
{
    QString name;
    QStringList parents;
    QString mimeType;
    std::optional<QString> description;
    QList<std::pair<QString, QString>> appProperties;
};

// How long a download waits for the answer to begin, and at most between two chunks of
// its content, in milliseconds. The whole download has no limit while data keeps coming.
struct DriveDownloadLimits
{
    int requestMs = 30000;
    int idleMs = 30000;
};

// Use from the UI thread; every future finishes there. Failures are described
// BackupErrors that quote Drive's status and its error message (never a token):
// "Drive <what> failed (<status>): <message>", "Network failure during the Drive
// <what>: …", or a "TimeoutException: …". Uploads and listings wait as long as Drive
// takes; the account has a time-out of its own.
class DriveApi
{
public:
    static constexpr const char *kAppDataFolder = "appDataFolder";
    static constexpr const char *kAboutFields = "user(emailAddress)";
    static constexpr const char *kCreateFields = "id, name, size, modifiedTime, createdTime, appProperties";
    static constexpr const char *kRenameFields = "id, name";
    static constexpr int kAboutTimeoutMs = 30000;

    explicit DriveApi(std::shared_ptr<GoogleAuthClient> client);
    ~DriveApi();
    DriveApi(const DriveApi &) = delete;
    DriveApi &operator=(const DriveApi &) = delete;

    std::shared_ptr<GoogleAuthClient> client() const { return _client; }

    // The account's e-mail address from the "about" resource (fields
    // "user(emailAddress)"); nothing when the answer has none.
    QFuture<std::optional<QString>> aboutEmailAddress();

    // One page of the listing.
    QFuture<DriveFileList> listFiles(const DriveListRequest &request);

    // Creates `file` with `content` (a multipart upload, its length given) and yields
    // Drive's answer with `fields`.
    QFuture<DriveFile> createFile(const DriveNewFile &file, const QByteArray &content, const QString &fields);

    // Changes only the name of file `id`; yields Drive's answer with `fields`.
    QFuture<DriveFile> renameFile(const QString &id, const QString &name, const QString &fields);

    // The whole content of file `id`, read as it streams in. Fails with
    // "TimeoutException: Drive download request timed out after N seconds." when no
    // answer begins within `limits.requestMs`, and with "TimeoutException: Drive stream
    // download timed out after N seconds." when no data comes for `limits.idleMs`.
    QFuture<QByteArray> downloadFile(const QString &id, const DriveDownloadLimits &limits = {});

    QFuture<void> deleteFile(const QString &id);

private:
    std::shared_ptr<GoogleAuthClient> _client;
};

} // namespace tarvello
