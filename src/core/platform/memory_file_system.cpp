// The in-memory file system of Windows-style trees.
#include "core/platform/memory_file_system.h"

#include "core/platform/windows_path.h"

#include <cstring>
#include <vector>

namespace tarvello {

namespace {

// Enough for any real chain of links; a longer one is a loop.
constexpr int kMaxLinkHops = 40;

// One fixed UTC time for entries added without a time, so that a tree built twice reports the same
// statuses.
QDateTime defaultTime()
{
    return QDateTime(QDate(2024, 4, 1), QTime(0, 0), Qt::UTC);
}

} // namespace

// One entry of the tree. `children` owns the nodes and keeps the listing order, while `byKey`
// points at the same nodes under their folded names, so an entry must be added to or removed from
// both together. The nodes are held by pointer, so the addresses in `byKey` stay valid when the
// vector grows.
struct MemoryFileSystem::Node
{
    QString name;
    FileEntryType type = FileEntryType::directory;
    QByteArray content;
    QDateTime modified;
    QString linkTarget;
    std::vector<std::unique_ptr<Node>> children; // in the order they were added
    QHash<QString, Node *> byKey;

    // `denied` and `ioFailure` take effect in list() and openForReading(). `vanished` makes the
    // lookups treat the entry as missing, while list() still reports it because it stays in
    // `children`.
    bool denied = false;
    bool ioFailure = false;
    int failAfterEntries = 0;
    qint64 failAfterBytes = 0;
    bool vanished = false;

    // A link's size is the UTF-8 length of its target, so one to D:\x reports 4; a folder reports
    // 0.
    FileStatus status() const
    {
        FileStatus status;
        status.type = type;
        status.size = type == FileEntryType::file ? content.size()
            : type == FileEntryType::link         ? linkTarget.toUtf8().size()
                                                  : 0;
        status.modified = modified;
        return status;
    }
};

// Hands out a copy of the entries taken when the folder was listed, so it needs no mutex and later
// changes to the tree don't show in it. A negative `failAt` means no failure.
class MemoryFileSystem::Listing final : public DirectoryListing
{
public:
    Listing(std::vector<DirectoryEntry> entries, int failAt, QString folder)
        : _entries(std::move(entries))
        , _failAt(failAt)
        , _folder(std::move(folder))
    { }

    std::optional<DirectoryEntry> next() override
    {
        // Tested before the end of the list, so a failure set right after the last entry still
        // comes. With 3 entries, 3 gives all of them and then throws, while 4 is never reached and
        // the listing ends normally.
        if (_failAt >= 0 && _given == std::size_t(_failAt))
            throw FileSystemError(FileErrorKind::ioFailure,
                QStringLiteral("Cannot read folder: The request could not be performed because of an I/O device "
                               "error"),
                _folder);
        if (_given == _entries.size())
            return std::nullopt;
        return _entries.at(_given++);
    }

private:
    std::vector<DirectoryEntry> _entries;
    int _failAt;
    std::size_t _given = 0;
    QString _folder;
};

// Reads from the content and status as they were at opening, so replacing or removing the file
// afterwards doesn't affect an open reader. Positions and `failAt` both count from the start of
// the file.
class MemoryFileSystem::Reader final : public FileReader
{
public:
    Reader(QByteArray content, FileStatus status, qint64 offset, qint64 failAt, QString path)
        : _content(std::move(content))
        , _status(std::move(status))
        , _position(offset)
        , _failAt(failAt)
        , _path(std::move(path))
    { }

    qint64 read(char *buffer, qint64 maxBytes) override
    {
        if (maxBytes <= 0)
            return 0;
        qint64 end = qMin(_position + maxBytes, qint64(_content.size()));
        // A read that crosses the limit is cut short there, and the next one throws. With 10 bytes
        // and a limit of 4, read(8) gives 4 bytes and the following read fails. A limit equal to
        // the file's size is never crossed, so the end is reached normally.
        if (_failAt >= 0 && end > _failAt) {
            if (_position >= _failAt)
                throw FileSystemError(FileErrorKind::ioFailure,
                    QStringLiteral("Cannot read file: The request could not be performed because of an I/O device "
                                   "error"),
                    _path);
            end = _failAt;
        }
        // An offset beyond the end makes the difference negative; clamped to 0, it reads as end of
        // file and leaves the position alone.
        const qint64 count = qMax<qint64>(end - _position, 0);
        if (count > 0)
            std::memcpy(buffer, _content.constData() + _position, std::size_t(count));
        _position += count;
        return count;
    }
    FileStatus status() const override { return _status; }
    qint64 position() const override { return _position; }

private:
    QByteArray _content;
    FileStatus _status;
    qint64 _position;
    qint64 _failAt;
    QString _path;
};

MemoryFileSystem::MemoryFileSystem(Qt::CaseSensitivity names)
    : _names(names)
    , _workingFolder(QStringLiteral("C:\\"))
    , _drives(std::make_unique<Node>())
{ }

MemoryFileSystem::~MemoryFileSystem() = default;

// The form under which names are compared and stored in `byKey` and the open counts. Node::name
// keeps the original spelling for listings and resolved paths.
QString MemoryFileSystem::key(const QString &name) const
{
    return _names == Qt::CaseInsensitive ? name.toLower() : name;
}

// Only the path is stored; the folder isn't created in the tree.
void MemoryFileSystem::setWorkingFolder(const QString &path)
{
    QMutexLocker lock(&_mutex);
    _workingFolder = winpath::normalize(path);
}

QString MemoryFileSystem::absolute(const QString &path) const
{
    QMutexLocker lock(&_mutex);
    return absoluteLocked(path);
}

// Methods ending in Locked expect the caller to hold the mutex. QMutex isn't recursive, so calling
// the public absolute() from a method that has locked it would deadlock.
QString MemoryFileSystem::absoluteLocked(const QString &path) const
{
    return winpath::isAbsolute(path) ? winpath::normalize(path) : winpath::join(_workingFolder, path);
}

// Walks down from the list of drives and creates each missing segment as a folder. Links on the
// way aren't followed here, unlike in find(). The caller holds the mutex.
MemoryFileSystem::Node &MemoryFileSystem::ensureFolder(const QString &path)
{
    Node *node = _drives.get();
    for (const QString &segment : winpath::segments(path)) {
        Node *child = node->byKey.value(key(segment));
        if (!child) {
            auto created = std::make_unique<Node>();
            created->name = segment;
            created->modified = defaultTime();
            child = created.get();
            node->byKey.insert(key(segment), child);
            node->children.push_back(std::move(created));
        }
        node = child;
    }
    return *node;
}

// An entry already at `path` is reused: it keeps its place in the listing and any failure set on
// it, while its type and time are reset. The caller fills in the content or the link target.
MemoryFileSystem::Node &MemoryFileSystem::addNode(const QString &path, FileEntryType type)
{
    const QString normalized = winpath::normalize(path);
    Node &folder = ensureFolder(winpath::parent(normalized));
    const QString name = winpath::fileName(normalized);
    Node *node = folder.byKey.value(key(name));
    if (!node) {
        auto created = std::make_unique<Node>();
        created->name = name;
        node = created.get();
        folder.byKey.insert(key(name), node);
        folder.children.push_back(std::move(created));
    }
    node->type = type;
    node->modified = defaultTime();
    return *node;
}

// Without a valid time a new folder has the default time and an existing one keeps its own.
void MemoryFileSystem::addFolder(const QString &path, const QDateTime &modified)
{
    QMutexLocker lock(&_mutex);
    Node &node = ensureFolder(winpath::normalize(path));
    if (modified.isValid())
        node.modified = modified.toUTC();
}

void MemoryFileSystem::addFile(const QString &path, const QByteArray &content, const QDateTime &modified)
{
    QMutexLocker lock(&_mutex);
    Node &node = addNode(path, FileEntryType::file);
    node.content = content;
    if (modified.isValid())
        node.modified = modified.toUTC();
}

void MemoryFileSystem::addLink(const QString &path, const QString &target)
{
    QMutexLocker lock(&_mutex);
    addNode(path, FileEntryType::link).linkTarget = target;
}

void MemoryFileSystem::remove(const QString &path)
{
    QMutexLocker lock(&_mutex);
    const QString normalized = winpath::normalize(path);
    // A drive root is a child of the list of drives.
    const bool drive = winpath::isDriveRoot(normalized);
    // The parent is looked up through links, but the entry itself is not, so removing a link
    // leaves its target in place.
    Node *folder = drive ? _drives.get() : find(winpath::parent(normalized), true);
    if (!folder)
        return;
    const QString name = key(drive ? winpath::segments(normalized).first() : winpath::fileName(normalized));
    // take() gives null for an unknown name, which matches no child, so removing a missing entry
    // does nothing. Erasing the owning pointer destroys the whole subtree.
    Node *node = folder->byKey.take(name);
    std::erase_if(folder->children, [node](const std::unique_ptr<Node> &child) { return child.get() == node; });
}

// The flag goes on the entry itself, not on a link's target. A path that isn't in the tree is
// ignored, so the entry has to be added first.
void MemoryFileSystem::denyAccess(const QString &path)
{
    QMutexLocker lock(&_mutex);
    if (Node *node = find(path, false))
        node->denied = true;
}

// One call sets both limits; list() uses the entry count and openForReading() the byte count. The
// defaults of 0 fail at the first entry or the first byte.
void MemoryFileSystem::failWithIoError(const QString &path, int afterEntries, qint64 afterBytes)
{
    QMutexLocker lock(&_mutex);
    if (Node *node = find(path, false)) {
        node->ioFailure = true;
        node->failAfterEntries = afterEntries;
        node->failAfterBytes = afterBytes;
    }
}

// Everything below the entry is gone as well, since lookups stop at a vanished node. Later calls
// such as denyAccess() no longer find it, so other failures have to be set before.
void MemoryFileSystem::vanishAfterListing(const QString &path)
{
    QMutexLocker lock(&_mutex);
    if (Node *node = find(path, false))
        node->vanished = true;
}

// Counts go by the path as it was opened, made absolute and folded but with links unresolved. A
// file opened through a linked folder is therefore counted under that spelling, not under its real
// location.
int MemoryFileSystem::openCount(const QString &path) const
{
    QMutexLocker lock(&_mutex);
    return _openCounts.value(key(winpath::normalize(path)));
}

qint64 MemoryFileSystem::totalOpenCount() const
{
    QMutexLocker lock(&_mutex);
    return _totalOpens;
}

QStringList MemoryFileSystem::listedFolders() const
{
    QMutexLocker lock(&_mutex);
    return _listed;
}

// The node at `path`: links on the way are always followed, the last one only when asked.
// Nothing when any part is missing or has vanished. The mutex is held by the caller.
MemoryFileSystem::Node *MemoryFileSystem::find(const QString &path, bool followLinks) const
{
    const QString full = absoluteLocked(path);
    // A drive root has no parent folder to look it up in, so it takes the full walk even when
    // links aren't to be followed.
    if (followLinks || winpath::isDriveRoot(full))
        return walk(resolveLocked(full, 0));
    // Resolving only the parent leaves the last name as it is. For C:\l\f with l linking to D:\x,
    // f is looked up in D:\x and returned even if it is a link itself.
    Node *folder = walk(resolveLocked(winpath::parent(full), 0));
    if (!folder)
        return nullptr;
    Node *node = folder->byKey.value(key(winpath::fileName(full)));
    return node && !node->vanished ? node : nullptr;
}

// The node at a path that holds no link; nothing when a part is missing or has vanished.
MemoryFileSystem::Node *MemoryFileSystem::walk(const QString &linkFreePath) const
{
    // Empty is how resolveLocked() reports a missing part.
    if (linkFreePath.isEmpty())
        return nullptr;
    Node *node = _drives.get();
    for (const QString &segment : winpath::segments(linkFreePath)) {
        node = node->byKey.value(key(segment));
        if (!node || node->vanished)
            return nullptr;
    }
    return node;
}

// `what` opens the error message, as in "Cannot open file". A loop of links surfaces as wrongType
// from the resolution instead of notFound.
MemoryFileSystem::Node *MemoryFileSystem::findOrFail(const QString &path, bool followLinks, const char *what) const
{
    Node *node = find(path, followLinks);
    if (!node)
        throw FileSystemError(FileErrorKind::notFound,
            QLatin1String(what) + QStringLiteral(": The system cannot find the path specified"), path);
    return node;
}

// `path` with every link resolved, or empty when a part is missing. Loops end after
// kMaxLinkHops with a FileSystemError.
QString MemoryFileSystem::resolveLocked(const QString &path, int depth) const
{
    // Depth grows with each nested resolution, so two links pointing at each other pass 40 and
    // throw instead of recursing without end.
    if (depth > kMaxLinkHops)
        throw FileSystemError(
            FileErrorKind::wrongType, QStringLiteral("Cannot resolve links: Too many levels of links"), path);
    const QStringList parts = winpath::segments(path);
    const QChar separator = winpath::separatorOf(path);
    Node *node = _drives.get();
    QString done;
    for (qsizetype i = 0; i < parts.size(); ++i) {
        node = node->byKey.value(key(parts.at(i)));
        if (!node || node->vanished)
            return {};
        if (node->type == FileEntryType::link) {
            // A relative target is taken against `done`, the link's own folder with earlier links
            // already resolved: in C:\a, target b means C:\a\b.
            const QString target
                = winpath::isAbsolute(node->linkTarget) ? node->linkTarget : winpath::join(done, node->linkTarget);
            QString next = resolveLocked(target, depth + 1);
            if (next.isEmpty())
                return {};
            for (qsizetype j = i + 1; j < parts.size(); ++j)
                next = winpath::join(next, parts.at(j));
            // The remaining parts may hold links too, so the joined path is resolved afresh. For
            // C:\l\x\y with l linking to D:\t, `next` becomes D:\t\x\y and is walked from the
            // drive again.
            return resolveLocked(next, depth + 1);
        }
        // Built from the stored names, so the result has the tree's spelling whatever case was
        // asked for. The separator is skipped after a root such as C:\, which already ends in one.
        done = i == 0 ? node->name : done + (done.endsWith(separator) ? QString() : QString(separator)) + node->name;
    }
    return winpath::normalize(done);
}

FileStatus MemoryFileSystem::status(const QString &path, LinkHandling links) const
{
    QMutexLocker lock(&_mutex);
    return findOrFail(path, links == LinkHandling::followLink, "Cannot read status")->status();
}

std::unique_ptr<DirectoryListing> MemoryFileSystem::list(const QString &folder) const
{
    QMutexLocker lock(&_mutex);
    // Recorded before the lookup, so listings that fail are in the log as well.
    _listed.append(folder);
    const Node *node = findOrFail(folder, true, "Cannot list folder");
    if (node->type != FileEntryType::directory)
        throw FileSystemError(
            FileErrorKind::wrongType, QStringLiteral("Cannot list folder: The directory name is invalid"), folder);
    if (node->denied)
        throw FileSystemError(
            FileErrorKind::accessDenied, QStringLiteral("Cannot list folder: Access is denied"), folder);
    std::vector<DirectoryEntry> entries;
    entries.reserve(node->children.size());
    // Vanished and denied children are included on purpose: their failures show only when the
    // entry itself is used. Links appear as links, not as their targets.
    for (const auto &child : node->children)
        entries.push_back({ child->name, child->status() });
    return std::make_unique<Listing>(std::move(entries), node->ioFailure ? node->failAfterEntries : -1, folder);
}

std::unique_ptr<FileReader> MemoryFileSystem::openForReading(const QString &path, qint64 offset) const
{
    QMutexLocker lock(&_mutex);
    const QString full = absoluteLocked(path);
    // Counted before any check, so refused and failed opens count too.
    ++_openCounts[key(full)];
    ++_totalOpens;
    // The last link isn't followed, so a link reaches the type check below and is refused; linked
    // folders on the way are still followed.
    const Node *node = findOrFail(full, false, "Cannot open file");
    if (node->type == FileEntryType::link)
        throw FileSystemError(FileErrorKind::wrongType, QStringLiteral("Cannot open file: it is a link"), path);
    if (node->type != FileEntryType::file)
        throw FileSystemError(FileErrorKind::wrongType, QStringLiteral("Cannot open file: not a regular file"), path);
    if (node->denied)
        throw FileSystemError(FileErrorKind::accessDenied, QStringLiteral("Cannot open file: Access is denied"), path);
    // A negative offset starts at 0. The failure limit counts from the start of the file, not from
    // the offset: opened at 5 with a limit of 4, a longer file fails on its first read.
    return std::make_unique<Reader>(
        node->content, node->status(), qMax<qint64>(offset, 0), node->ioFailure ? node->failAfterBytes : -1, path);
}

// Every part has to exist, the last link's target included; a dangling link gives notFound.
QString MemoryFileSystem::resolveLinks(const QString &path) const
{
    QMutexLocker lock(&_mutex);
    const QString resolved = resolveLocked(absoluteLocked(path), 0);
    if (resolved.isEmpty())
        throw FileSystemError(FileErrorKind::notFound,
            QStringLiteral("Cannot resolve links: The system cannot find the path specified"), path);
    return resolved;
}

} // namespace tarvello
