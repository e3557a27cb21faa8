// The Stage-1 scan: the walk, file registration, scoring and the result.
#include "more/data/migration_scan_service.h"

#include "core/platform/file_system.h"
#include "core/platform/platform_services.h"
#include "core/platform/windows_path.h"
#include "more/data/migration_discovery_engine.h"
#include "more/data/migration_folder_picker.h"
#include "more/data/migration_generic_extractor.h"
#include "more/data/migration_scan_manifest.h"
#include "more/data/migration_scan_rules.h"
#include "more/data/migration_thread_share.h"

#include <QtCore/QSet>

#include <algorithm>
#include <atomic>
#include <deque>

namespace tarvello {

namespace {

std::atomic<bool> stopAllScans { false };

// The score of a picked folder offered only for its readable exports: the lowest a candidate
// can have, so that every folder the product's clues found ranks above it.
constexpr int kPickedFolderScore = 15;

// One entry of the walk queue.
struct ScanDirectory
{
    QString path;
    int depth = 0; // the root has depth 0
    // The folder found to be someone's profile (outside Users or home) that this one is in or
    // is; empty when none.
    QString profile;
};

// A scored folder with its manifest entries, which are kept only while it ranks.
struct RankedCandidate
{
    MigrationLocationCandidate candidate;
    std::vector<MigrationScannedFile> files;
};

// What one listed folder collects before it is scored.
struct FolderWork
{
    ScanDirectory directory;
    QString relativePrefix; // the folder below the root with a trailing separator; empty for the root
    std::vector<MigrationFileClues> registered;
    QSet<QString> registeredPaths;
    std::vector<DirectoryEntry> deferred;
    std::vector<MigrationScannedFile> manifest;
    bool hasSourceExtension = false;
};

// The best candidates so far, best first, never more than the limit: a whole-drive scan keeps
// as much in memory for 5,000 scored folders as for 30. Equal scores keep the order in which
// their folders were scored.
class CandidateRanking
{
public:
    explicit CandidateRanking(int limit)
        : _limit(std::size_t(qMax(limit, 0)))
    { }

    void offer(MigrationLocationCandidate candidate, std::vector<MigrationScannedFile> files)
    {
        ++_offered;
        const int score = candidate.score;
        // After every kept candidate of an equal or higher score.
        const auto at = std::find_if(
            _kept.begin(), _kept.end(), [score](const RankedCandidate &kept) { return kept.candidate.score < score; });
        if (std::size_t(at - _kept.begin()) >= _limit)
            return;
        _kept.insert(at, RankedCandidate { std::move(candidate), std::move(files) });
        if (_kept.size() > _limit)
            _kept.pop_back();
    }

    qint64 offered() const { return _offered; }
    std::vector<RankedCandidate> &kept() { return _kept; }

private:
    std::size_t _limit;
    std::vector<RankedCandidate> _kept;
    qint64 _offered = 0;
};

QString deniedWarning()
{
    return QStringLiteral("Some folders were skipped because Windows denied access.");
}

QString unreadableWarning()
{
    return QStringLiteral("Some files or folders could not be read.");
}

class FolderScan
{
public:
    FolderScan(FileSystem &fs, const QString &root, const QString &sourceName, const MigrationScanProgress &onProgress,
        const MigrationScanLimits &limits, const MigrationScanStopCheck &stopRequested)
        : _fs(fs)
        , _root(root)
        , _sourceName(sourceName)
        , _key(MigrationDiscoveryEngine::_normalizeSource(sourceName))
        , _extensions(migrationSourceExtensions(_key))
        , _separator(winpath::separatorOf(root))
        , _onProgress(onProgress)
        , _limits(limits)
        , _stopRequested(stopRequested)
        , _ranking(limits.maxCandidates)
    { }

    MigrationScanResult run();

private:
    void listFolder(FolderWork &work);
    void handleEntries(FolderWork &work, std::vector<DirectoryEntry> &entries, bool inspect, bool registerUnknown);
    // Whether the path lies in a folder of user profiles, whose own rules already apply.
    static bool isUnderUsers(const QString &path)
    {
        const QStringList segments = winpath::segments(path);
        for (qsizetype i = 0; i + 1 < segments.size(); ++i) {
            if (segments.at(i).compare(QLatin1String("users"), Qt::CaseInsensitive) == 0
                || segments.at(i).compare(QLatin1String("home"), Qt::CaseInsensitive) == 0
                || (i == 0 && segments.at(0) == QLatin1String("/") && segments.at(1) == QLatin1String("root")))
                return true;
        }
        return false;
    }
    void handleSubfolder(const FolderWork &work, const QString &name);
    void registerCandidate(FolderWork &work, const DirectoryEntry &entry);
    void readFailed(const FileSystemError &error);
    void scoreFolder(FolderWork &work);
    std::optional<MigrationLocationCandidate> pickedFolderCandidate(const FolderWork &work) const;
    void checkStop() const
    {
        migrationYieldPoint();
        if (stopAllScans.load(std::memory_order_relaxed) || (_stopRequested && _stopRequested()))
            throw MigrationScanStopped();
    }
    void reportProgress() const
    {
        if (_onProgress)
            _onProgress(_filesSeen);
    }
    QString childPath(const QString &folder, const QString &name) const
    {
        return folder.endsWith(_separator) ? QString(folder + name) : QString(folder + _separator + name);
    }

    FileSystem &_fs;
    const QString _root;
    const QString _sourceName;
    const QString _key;
    const QSet<QString> &_extensions;
    const QChar _separator;
    const MigrationScanProgress &_onProgress;
    const MigrationScanLimits _limits;
    const MigrationScanStopCheck &_stopRequested;

    std::deque<ScanDirectory> _queue;
    // Exact paths: on a case-sensitive disk two folders that differ only in case are both walked.
    QSet<QString> _visited;
    qint64 _filesSeen = 0;
    qint64 _foldersTaken = 0;
    qint64 _registeredFiles = 0;
    qint64 _registeredBytes = 0;
    qint64 _manifestEntries = 0;
    bool _partial = false;
    bool _depthLimited = false;
    bool _unreadable = false;
    CandidateRanking _ranking;
    QStringList _warnings;
};

MigrationScanResult FolderScan::run()
{
    _queue.push_back({ _root, 0 });
    _visited.insert(_root);

    while (!_queue.empty() && _filesSeen < _limits.maxFilesSeen) {
        checkStop();
        FolderWork work;
        work.directory = std::move(_queue.front());
        _queue.pop_front();
        ++_foldersTaken;
        if (const std::optional<QString> below = winpath::relative(work.directory.path, _root);
            below && !below->isEmpty())
            work.relativePrefix = *below + _separator;

        try {
            listFolder(work);
        } catch (const FileSystemError &error) {
            readFailed(error);
        }
        if (work.hasSourceExtension) {
            try {
                for (const DirectoryEntry &entry : work.deferred) {
                    checkStop();
                    registerCandidate(work, entry);
                }
            } catch (const FileSystemError &error) {
                readFailed(error);
            }
        }
        scoreFolder(work);
    }

    const bool filesLimited = _filesSeen >= _limits.maxFilesSeen;
    if (!_queue.empty() || filesLimited || _depthLimited || _unreadable)
        _partial = true;
    if (filesLimited)
        _warnings << QStringLiteral("Safety limit reached at ") + QString::number(_limits.maxFilesSeen)
                + QStringLiteral(" files; scan is partial.");
    if (_depthLimited)
        _warnings << QStringLiteral("Safety depth limit reached; scan is partial.");
    if (_unreadable)
        _warnings << QStringLiteral("At least one location was unreadable; results are partial.");

    std::vector<RankedCandidate> &kept = _ranking.kept();
    if (_ranking.offered() > _limits.maxCandidates)
        _warnings << QStringLiteral(
            "More candidate folders were found than shown; top-ranked locations are displayed.");
    std::vector<MigrationLocationCandidate> candidates;
    std::vector<MigrationScannedFile> files;
    candidates.reserve(kept.size());
    for (RankedCandidate &ranked : kept) {
        candidates.push_back(std::move(ranked.candidate));
        std::move(ranked.files.begin(), ranked.files.end(), std::back_inserter(files));
    }
    std::sort(files.begin(), files.end(),
        [](const MigrationScannedFile &a, const MigrationScannedFile &b) { return a.relativePath < b.relativePath; });
    if (_manifestEntries >= _limits.maxManifestEntries)
        _warnings << QStringLiteral("The saved source-file manifest reached its safety limit; Stage 2 may be partial.");
    _warnings << QStringLiteral("Privacy scope: personal libraries and cloud-sync folders were skipped by default. "
                                "Select a specific ERP data folder if it is stored there.");
    _warnings.removeDuplicates();

    reportProgress();
    return MigrationScanResult(_sourceName, _filesSeen, _foldersTaken, _registeredBytes, _registeredFiles, _partial,
        std::move(files), std::move(candidates), _warnings);
}

// Lists the folder whole before handling it: whether it is someone's profile depends on what
// it holds, and that decides about its own files and its subfolders. A listing that fails
// midway keeps what it gave and is handled as far as it got, then the failure goes on up.
void FolderScan::listFolder(FolderWork &work)
{
    std::vector<DirectoryEntry> entries;
    std::optional<FileSystemError> failure;
    try {
        const std::unique_ptr<DirectoryListing> listing = _fs.list(work.directory.path);
        while (std::optional<DirectoryEntry> entry = listing->next()) {
            checkStop();
            entries.push_back(std::move(*entry));
        }
    } catch (const FileSystemError &error) {
        failure = error;
    }
    ScanDirectory &directory = work.directory;
    if (directory.profile.isEmpty() && !detail::_isUserProfileRoot(directory.path)) {
        QStringList names;
        names.reserve(qsizetype(entries.size()));
        for (const DirectoryEntry &entry : entries)
            names << entry.name.toLower();
        if (detail::_holdsUserProfile(names) && !isUnderUsers(directory.path))
            directory.profile = directory.path;
    }
    const bool inspect = directory.profile.isEmpty()
        ? detail::_shouldInspectDirectory(directory.path, _root, _key)
        : detail::_shouldInspectInProfile(directory.path, directory.profile, _key);
    const bool registerUnknown = inspect && detail::_shouldInspectUnknownFormat(directory.path, _root, _key);
    handleEntries(work, entries, inspect, registerUnknown);
    if (failure)
        throw *failure;
}

void FolderScan::handleEntries(
    FolderWork &work, std::vector<DirectoryEntry> &entries, bool inspect, bool registerUnknown)
{
    for (DirectoryEntry &entry : entries) {
        checkStop();
        switch (entry.status.type) {
        case FileEntryType::directory:
            handleSubfolder(work, entry.name);
            break;
        case FileEntryType::file:
            ++_filesSeen;
            if (_limits.progressEvery > 0 && _filesSeen % _limits.progressEvery == 0)
                reportProgress();
            if (inspect) {
                if (_extensions.contains(winpath::extension(entry.name))) {
                    work.hasSourceExtension = true;
                    registerCandidate(work, entry);
                } else if (registerUnknown) {
                    registerCandidate(work, entry);
                } else {
                    work.deferred.push_back(std::move(entry));
                }
            }
            if (_filesSeen >= _limits.maxFilesSeen) {
                _partial = true;
                return;
            }
            break;
        case FileEntryType::link:
        case FileEntryType::other:
            // Links (and junctions) are never followed; devices and pipes hold no company data.
            break;
        }
    }
}

void FolderScan::handleSubfolder(const FolderWork &work, const QString &name)
{
    if (isMigrationSystemFolderName(name))
        return;
    const QString path = childPath(work.directory.path, name);
    const QString &profile = work.directory.profile;
    if (profile.isEmpty() ? detail::_shouldSkipDirectory(path, _root, _key)
                          : detail::_shouldSkipInProfile(path, profile, _key))
        return;
    if (work.directory.depth >= _limits.maxDepth) {
        _depthLimited = true;
        _partial = true;
        return;
    }
    if (!_visited.contains(path)) {
        _visited.insert(path);
        _queue.push_back({ path, work.directory.depth + 1, profile });
    }
}

// Registers one file of the folder being listed. Its first bytes are read once, here, for both
// the manifest entry and discovery. A file that cannot be read still counts as registered (its
// folder is scored with it as unreadable) and its error ends the folder's registration.
void FolderScan::registerCandidate(FolderWork &work, const DirectoryEntry &entry)
{
    const QString path = childPath(work.directory.path, entry.name);
    // The same path twice, not two names that differ only in case: those are two files on a
    // case-sensitive disk (and cannot both exist on a case-insensitive one).
    if (work.registeredPaths.contains(path))
        return;
    work.registeredPaths.insert(path);
    ++_registeredFiles;
    _registeredBytes += qMax<qint64>(entry.status.size, 0);

    std::optional<FileSystemError> readError;
    QString label;
    try {
        const QByteArray head = _fs.readHead(path, MigrationDiscoveryEngine::kHeadBytes);
        label = sniffMigrationFormat(head, entry.name);
        work.registered.push_back(MigrationDiscoveryEngine::examineFile(_fs, path, head, label, _key));
    } catch (const FileSystemError &error) {
        readError = error;
        work.registered.push_back(MigrationDiscoveryEngine::unreadableFile(path, error));
    }

    if (_manifestEntries >= _limits.maxManifestEntries) {
        _partial = true;
        return;
    }
    if (readError)
        throw *readError;
    ++_manifestEntries;
    work.manifest.push_back(
        makeMigrationScannedFile(entry.name, work.relativePrefix + entry.name, entry.status, label, _key));
}

void FolderScan::readFailed(const FileSystemError &error)
{
    _warnings << (error.kind() == FileErrorKind::accessDenied ? deniedWarning() : unreadableWarning());
    _partial = true;
    _unreadable = true;
}

void FolderScan::scoreFolder(FolderWork &work)
{
    if (work.registered.empty())
        return;
    std::optional<MigrationLocationCandidate> candidate;
    try {
        candidate = MigrationDiscoveryEngine::inspectDirectory(work.directory.path, work.registered, _sourceName);
    } catch (const FileSystemError &) {
        _warnings << QStringLiteral("Some database signatures could not be read.");
        return;
    }
    if (!candidate && work.directory.path == _root)
        candidate = pickedFolderCandidate(work);
    if (candidate)
        _ranking.offer(std::move(*candidate), std::move(work.manifest));
}

// A folder the user picked (not a whole drive) that holds exports Stage 2 can read is worth
// offering whatever the product's own clues say: a shop's items.csv and parties.xlsx carry no
// vendor marks, and "no supported data files" would be wrong for them.
std::optional<MigrationLocationCandidate> FolderScan::pickedFolderCandidate(const FolderWork &work) const
{
    if (detail::_isDriveRoot(_root))
        return std::nullopt;
    static const QSet<QString> readable = { QStringLiteral("Delimited text"), QStringLiteral("JSON"),
        QStringLiteral("JSON Lines"), QStringLiteral("XML"), QStringLiteral("XLSX"), QStringLiteral("DBF"),
        QStringLiteral("SQLite"), QStringLiteral("ZIP archive"), QStringLiteral("OLE compound document") };
    int count = 0;
    for (const MigrationFileClues &file : work.registered)
        count += readable.contains(file.label) ? 1 : 0;
    if (count == 0)
        return std::nullopt;
    return MigrationLocationCandidate(winpath::normalize(_root), _sourceName, QStringLiteral("Unconfirmed local data"),
        std::nullopt, MigrationConfidence::low, kPickedFolderScore, count,
        { QString::number(count) + QStringLiteral(" file(s) in the selected folder can be read as data exports") },
        { QStringLiteral("No product-specific clues were found; confirm these are the business's own exports.") });
}

} // namespace

MigrationScanResult scanMigrationFolder(const MigrationFolderSelection &selection, const QString &sourceName,
    const MigrationScanProgress &onProgress, const MigrationScanStopCheck &stopRequested)
{
    return scanMigrationFolder(platform::fileSystem(), selection, sourceName, onProgress, {}, stopRequested);
}

MigrationScanResult scanMigrationFolder(FileSystem &fs, const MigrationFolderSelection &selection,
    const QString &sourceName, const MigrationScanProgress &onProgress, const MigrationScanLimits &limits,
    const MigrationScanStopCheck &stopRequested)
{
    const MigrationFolderSelection root = requireMigrationFolder(fs, selection.path);
    return FolderScan(fs, root.path, sourceName, onProgress, limits, stopRequested).run();
}

void requestMigrationScanStop()
{
    stopAllScans.store(true);
}

void withdrawMigrationScanStop()
{
    stopAllScans.store(false);
}

bool migrationScanStopRequested()
{
    return stopAllScans.load();
}

} // namespace tarvello
