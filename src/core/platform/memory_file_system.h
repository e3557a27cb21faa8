// An in-memory file system of Windows-style trees (C:\Users\asha\...) for tests, with the
// failures a real disk shows: denied access, input-output errors and files that vanish
// between being listed and being read.
#pragma once

#include "core/platform/file_system.h"

#include <QtCore/QHash>
#include <QtCore/QMutex>
#include <QtCore/QStringList>

#include <memory>

namespace tarvello {

class MemoryFileSystem final : public FileSystem
{
public:
    // Windows compares names ignoring case; pass Qt::CaseSensitive for a case-sensitive disk,
    // where two names that differ only in case are two entries.
    explicit MemoryFileSystem(Qt::CaseSensitivity names = Qt::CaseInsensitive);
    ~MemoryFileSystem() override;
    Q_DISABLE_COPY_MOVE(MemoryFileSystem)

    // ---- Building the tree. Paths are absolute; missing folders on the way are created. ----

    // The folder that relative paths are taken against (C:\ until set).
    void setWorkingFolder(const QString &path);
    void addFolder(const QString &path, const QDateTime &modified = {});
    void addFile(const QString &path, const QByteArray &content, const QDateTime &modified = {});
    // A symbolic link (or junction) at `path` that points at `target` (absolute, or relative
    // to the link's folder). The target need not exist.
    void addLink(const QString &path, const QString &target);
    // Removes `path` and everything below it.
    void remove(const QString &path);

    // ---- Failures. ----

    // Listing the folder or opening the file at `path` fails with accessDenied; the entry itself
    // still shows in its parent's listing.
    void denyAccess(const QString &path);
    // Listing the folder fails with ioFailure after `afterEntries` entries were given; reading
    // the file fails with ioFailure once `afterBytes` bytes were read.
    void failWithIoError(const QString &path, int afterEntries = 0, qint64 afterBytes = 0);
    // The entry stays in its parent's listing, but is gone (notFound) for every other call, as
    // when another program deletes it between the listing and the read.
    void vanishAfterListing(const QString &path);

    // ---- What was asked. ----

    // How often the file at `path` was opened for reading.
    int openCount(const QString &path) const;
    // How many opens for reading there were in all.
    qint64 totalOpenCount() const;
    // Every folder that was asked to be listed, in order, as asked.
    QStringList listedFolders() const;

    // ---- FileSystem ----
    QString absolute(const QString &path) const override;
    FileStatus status(const QString &path, LinkHandling links = LinkHandling::describeLink) const override;
    std::unique_ptr<DirectoryListing> list(const QString &folder) const override;
    std::unique_ptr<FileReader> openForReading(const QString &path, qint64 offset = 0) const override;
    QString resolveLinks(const QString &path) const override;

private:
    struct Node;
    class Listing;
    class Reader;

    QString absoluteLocked(const QString &path) const;
    Node *find(const QString &path, bool followLinks) const;
    Node *walk(const QString &linkFreePath) const;
    Node *findOrFail(const QString &path, bool followLinks, const char *what) const;
    Node &ensureFolder(const QString &path);
    Node &addNode(const QString &path, FileEntryType type);
    QString key(const QString &name) const;
    QString resolveLocked(const QString &path, int depth) const;

    Qt::CaseSensitivity _names;
    QString _workingFolder;
    std::unique_ptr<Node> _drives; // a folder whose children are the roots ("C:\", "D:\")
    mutable QMutex _mutex;
    mutable QHash<QString, int> _openCounts;
    mutable qint64 _totalOpens = 0;
    mutable QStringList _listed;
};

} // namespace tarvello
