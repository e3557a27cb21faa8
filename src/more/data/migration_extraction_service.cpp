// Stage 2: the run over a confirmed folder, its checks, routes, counters and statuses.
#include "more/data/migration_extraction_service.h"

#include "core/platform/file_system.h"
#include "core/platform/platform_services.h"
#include "core/platform/windows_path.h"
#include "more/data/migration_csv_extractor.h"
#include "more/data/migration_extraction_handlers.h"
#include "more/data/migration_file_system_error.h"
#include "more/data/migration_generic_extractor.h"
#include "more/data/migration_reader_errors.h"
#include "more/data/migration_staging_store.h"
#include "more/data/migration_state_error.h"
#include "more/data/migration_stop_point.h"
#include "more/data/migration_streaming_extractors.h"
#include "more/data/migration_text_encoding.h"
#include "more/data/migration_thread_share.h"
#include "more/data/migration_utc_time.h"
#include "more/data/tally_xml_extractor.h"

#include <QtCore/QDeadlineTimer>
#include <QtCore/QFile>
#include <QtCore/QMutex>
#include <QtCore/QSet>
#include <QtCore/QWaitCondition>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>

namespace tarvello {

// Named rather than anonymous: the layer is built in unity batches with other readers.
namespace stage2_run {

using namespace migration_stage2;

// The largest part of a file read before its route is chosen. The same bytes serve the format
// check, the Tally and JSON array tests and the header evidence, so a "tallymessage" that first
// appears beyond byte 16384 is not noticed.
constexpr qint64 kHeadBytes = 16384;

// These texts are saved as a file's parse status and compared again by countCurrent in later runs,
// so changing one leaves rows already saved under the old text uncounted.
const QString kStaged = QStringLiteral("staged");
const QString kPartial = QStringLiteral("partial");
const QString kUnsupported = QStringLiteral("unsupported");

// Atomic because the stop may be asked for on one thread while runs read it on others in gate().
// It stays set until withdrawn, so a run that begins meanwhile stops before reading its first
// file.
std::atomic<bool> stopAllRuns { false };

// The jobs with a run in progress, process-wide; `runsEnded` wakes those waiting for them.
QMutex runningJobsMutex;
// Touched only with runningJobsMutex held. Deletions claim their job here too, so an entry can
// also mean that a job's rows are being removed, and a waiter on runsEnded waits for those as
// well.
QSet<QString> runningJobs;
QWaitCondition runsEnded;

// Claims a job for as long as the object lives, so that two runs, or a run and a deletion, never
// work on the same job in this process. A second claim does not wait: the caller must test held()
// and back out when it is false.
class JobClaim
{
public:
    explicit JobClaim(const QString &jobId)
        : _jobId(jobId)
    {
        // The test and the insertion share one lock; apart, two threads could both find the job
        // free and both claim it.
        QMutexLocker guard(&runningJobsMutex);
        _held = !runningJobs.contains(jobId);
        if (_held)
            runningJobs.insert(jobId);
    }
    ~JobClaim()
    {
        // A refused claim must leave the set alone, since the entry belongs to the claim that
        // succeeded and removing it would let a third caller in.
        if (!_held)
            return;
        QMutexLocker guard(&runningJobsMutex);
        runningJobs.remove(_jobId);
        // Woken with every release, not just the last one; the waiter tests again whether the set
        // is empty.
        runsEnded.wakeAll();
    }
    // A copy would remove the job a second time, possibly after another run had claimed it.
    JobClaim(const JobClaim &) = delete;
    JobClaim &operator=(const JobClaim &) = delete;
    bool held() const { return _held; }

private:
    QString _jobId;
    bool _held = false;
};

// For failures met before any file was handled: the counters are all zero and nothing is written
// to the job's saved status. runFailure is the counterpart once a run has state to report.
MigrationExtractionResult failedResult(const QString &warning)
{
    return MigrationExtractionResult(QStringLiteral("failed"), 0, 0, 0, 0, { warning });
}

// Keeps the first of equal texts in the original order, so A, B, A gives A, B. A set alone would
// lose the order in which the warnings arose.
QStringList distinct(const QStringList &texts)
{
    QStringList kept;
    QSet<QString> seen;
    for (const QString &text : texts) {
        if (!seen.contains(text)) {
            seen.insert(text);
            kept << text;
        }
    }
    return kept;
}

QString errorText(const std::exception &error)
{
    return QString::fromUtf8(error.what());
}

// The saved warnings of a file row, read leniently.
QStringList savedWarnings(const MigrationStagingRow &row)
{
    const std::string text = row.value(QStringLiteral("warnings_json")).toString().toStdString();
    // With exceptions turned off, malformed text gives a discarded value, which is not an array,
    // so damaged or missing warnings read as an empty list instead of failing the run.
    const JsonMap parsed = JsonMap::parse(text, nullptr, false);
    QStringList warnings;
    if (parsed.is_array()) {
        for (const JsonMap &item : parsed)
            if (item.is_string())
                warnings << fromStdString(item.get<std::string>());
    }
    return warnings;
}

QString lowerUtf8(QByteArrayView bytes)
{
    // A head may end in the middle of a multi-byte character. The decoder puts a replacement
    // character there, which does not disturb a search for a plain ASCII word.
    return QString::fromUtf8(bytes).toLower();
}

// Whether a JSON head opens an array once a byte-order mark and leading white space are gone.
bool startsAsArray(QByteArrayView head)
{
    QString text = QString::fromUtf8(head);
    // The mark is not white space to trimmed(), so it has to go first or the bracket behind it
    // would not be at the start.
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    return text.trimmed().startsWith(u'[');
}

// The register reader tells of a cut only through the wording of its warnings. These prefixes must
// therefore match its texts exactly; if one drifts apart, a register that was cut short is staged
// as it is instead of being streamed in full.
bool isRegisterCutWarning(const QString &warning)
{
    return warning.startsWith(QLatin1String("Delimited parser stopped at a safety limit"))
        || warning.startsWith(QLatin1String("Delimited register review-record safety limit"))
        || warning.startsWith(QLatin1String("Delimited register value safety limit"));
}

QByteArray readWholeFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw MigrationFileSystemError(QStringLiteral("Cannot open the source file"), path, file.errorString());
    QByteArray bytes = file.readAll();
    // readAll() returns whatever it got before an error, so without this check a half-read file
    // would be parsed as if it were complete.
    if (file.error() != QFileDevice::NoError)
        throw MigrationFileSystemError(QStringLiteral("Cannot read the source file"), path, file.errorString());
    return bytes;
}

// One selected source file.
struct SourceFile
{
    // The id is what the store's checkpoints, statuses and staged rows are tied to; the paths only
    // locate the file on disk and name it in warnings.
    QString id;
    QString relativePath;
    // The path before links are resolved. handleFile resolves it and checks the outcome before
    // anything is read.
    QString fullPath;
    // The file's saved row as it was when the run selected its files; countCurrent takes the
    // earlier outcome from it.
    MigrationStagingRow row;
};

// One run's state and its steps.
class ExtractionRun
{
public:
    // Keeps `options` and `fs` by reference, so both must outlive the run. The store is the
    // process-wide instance, which the caller pins to one account before building this object.
    ExtractionRun(
        FileSystem &fs, const QString &jobId, const QString &sourceName, const MigrationExtractionOptions &options)
        : _fs(fs)
        , _store(MigrationStagingStore::instance())
        , _jobId(jobId)
        , _sourceName(sourceName)
        , _options(options)
    { }

    MigrationExtractionResult run(const QString &locationPath, const MigrationExtractionProgressReceiver &onProgress);

private:
    enum class FailureKind { fileSystem, format, other };

    // Stops by throwing, so that a request leaves any depth of reader or store code at once. It is
    // asked before each file, before each streamed or evidence hand-over and between rows of the
    // in-memory readers. The caller's stop function may be empty and is tested before it is
    // called.
    void gate() const
    {
        migrationYieldPoint();
        if (stopAllRuns.load() || (_options.stopRequested && _options.stopRequested()))
            throw MigrationExtractionStopped();
    }
    void countCurrent(const SourceFile &file);
    void handleFile(const SourceFile &file, const QString &resolvedLocation);
    void finishEvidenceRoute(const SourceFile &file, const QString &format, qint64 size, const QByteArray &head,
        const QString &modified, const QString &path, const QString &message, qint64 found, qint64 skipped,
        const QStringList &fileWarnings);
    void streamFile(const SourceFile &file, const QString &readerFormat, const QString &writtenFormat,
        const QStringList &xmlNames, const QString &path);
    // The path in front tells equal warnings of different files apart, so distinct() later drops
    // only true repeats within one file.
    void addFileWarnings(const QString &relativePath, const QStringList &warnings)
    {
        for (const QString &warning : warnings)
            _warnings << relativePath + QStringLiteral(": ") + warning;
    }
    MigrationExtractionResult runFailure(const QString &text);

    FileSystem &_fs;
    MigrationStagingStore &_store;
    QString _jobId;
    QString _sourceName;
    const MigrationExtractionOptions &_options;

    QStringList _warnings;
    // Rows staged by this run alone. It is reported only when the run fails; a run that reaches
    // its end reports the store's total for the job, which also holds rows from earlier runs.
    qint64 _recordsStaged = 0;
    int _filesParsed = 0;
    int _filesUnsupported = 0;
    qint64 _rowsSkipped = 0;
    // Goes from false to true and is never reset. Once any step sets it, the run can no longer end
    // as complete.
    bool _partial = false;
};

// Brings in the saved outcome of a file whose checkpoint still matches, without reading it, so the
// run's counters and warnings cover the whole folder and not just today's work. A file saved as
// "partial" with 7 skipped rows adds one parsed file, 7 skipped rows and its warnings, and makes
// the run partial. _recordsStaged is left alone because nothing new is stored.
void ExtractionRun::countCurrent(const SourceFile &file)
{
    const MigrationStagingRow &row = file.row;
    addFileWarnings(file.relativePath, savedWarnings(row));
    bool isNumber = false;
    const qint64 skipped = row.value(QStringLiteral("records_skipped")).toLongLong(&isNumber);
    if (isNumber && !row.value(QStringLiteral("records_skipped")).isNull())
        _rowsSkipped += skipped;
    const QString status = row.value(QStringLiteral("parse_status")).toString();
    if (status == kStaged || status == kPartial) {
        ++_filesParsed;
        if (status == kPartial)
            _partial = true;
    } else if (status == kUnsupported) {
        ++_filesUnsupported;
        _partial = true;
    }
}

// The common end of the routes that stage no interpreted records. It stages the evidence, saves
// the file as unsupported and makes the run partial. Run-level warnings and skipped rows are left
// to the caller, which must add them beforehand; `fileWarnings` goes only to the file's row.
void ExtractionRun::finishEvidenceRoute(const SourceFile &file, const QString &format, qint64 size,
    const QByteArray &head, const QString &modified, const QString &path, const QString &message, qint64 found,
    qint64 skipped, const QStringList &fileWarnings)
{
    // Comes before the status update, so a stop during the copy throws past that update and the
    // file is not marked as finished. The next run then takes it up again.
    _recordsStaged += _stageOpaqueFileEvidence(
        format, _jobId, size, head, file.relativePath, file.id, modified, path, _store, message, [this] { gate(); });
    _store.updateSourceFileParseState(format, found, skipped, file.id, kUnsupported, fileWarnings);
    ++_filesUnsupported;
    _partial = true;
}

// Reads the file in chunks from its checkpoint and then settles its status. `readerFormat` picks
// the reader while `writtenFormat` is what gets saved; they differ for Tally, which is read as
// "XML" and saved as "Tally XML". A stop leaves through the gate's exception before any status is
// written.
void ExtractionRun::streamFile(const SourceFile &file, const QString &readerFormat, const QString &writtenFormat,
    const QStringList &xmlNames, const QString &path)
{
    // An interrupted file goes on from the offset its last stored chunk left, so chunks already
    // staged are not read again.
    const qint64 start = _store.sourceFileCheckpointOffset(_jobId, file.id);
    StreamingFileResult streamed = _extractStreamingSourceFile(readerFormat, _jobId, file.id, file.relativePath,
        _sourceName, xmlNames, path, start, _store, [this] { gate(); });
    _recordsStaged += streamed.recordsStaged;
    // In SQLite's write-ahead mode, committed rows can sit in the "-wal" file until a checkpoint
    // moves them into the database. The result counts as partial even when every row that was read
    // could be staged.
    if (readerFormat == QLatin1String("SQLite") && QFile::exists(path + QStringLiteral("-wal"))) {
        streamed.warnings << QStringLiteral("A SQLite WAL sidecar exists. Verify the database and sidecar are a "
                                            "consistent snapshot before relying on every row.");
        streamed.isPartial = true;
    }
    const bool partial = streamed.isPartial || streamed.recordsSkipped > 0;
    // The file's row takes its counts from the checkpoint, because `streamed` knows only this run.
    // If an earlier run stored 4000 records and this one 1000, the run's counter grows by 1000
    // while the row shows what the checkpoint has recorded.
    const MigrationStagingStore::CheckpointCounts counts = _store.sourceFileCheckpointCounts(_jobId, file.id);
    _store.updateSourceFileParseState(writtenFormat, counts.recordsFound, counts.recordsSkipped, file.id,
        partial ? kPartial : kStaged, streamed.warnings);
    addFileWarnings(file.relativePath, streamed.warnings);
    ++_filesParsed;
    _rowsSkipped += streamed.recordsSkipped;
    if (partial)
        _partial = true;
}

// Takes one file from its path checks to a saved status. A current checkpoint ends the work early;
// otherwise the head decides the format, and format and size decide between streaming, evidence
// only, and the in-memory Tally, register or generic readers. Each branch saves the status itself
// and returns. Failures leave as exceptions, which run() turns into a failed status for this file
// alone.
void ExtractionRun::handleFile(const SourceFile &file, const QString &resolvedLocation)
{
    // The in-memory readers look at the run's stop between rows too.
    const MigrationStopPointScope stopPoints([this] { gate(); });
    // The file may itself be a link, or lie below one, so the folder checks made in run() do not
    // cover it. The resolved path is the one used for all reading from here on.
    const QString path = _fs.resolveLinks(file.fullPath);
    if (!winpath::isWithin(path, resolvedLocation))
        throw MigrationFileSystemError(QStringLiteral("File resolves outside the confirmed source folder."));
    const FileStatus status = _fs.status(path, LinkHandling::followLink);
    if (status.type != FileEntryType::file)
        throw MigrationFileSystemError(QStringLiteral("Source entry is not a regular file."));
    // Size and time are taken before the content is read and saved with the checkpoint. A file
    // that is changed afterwards no longer matches them and is read again by a later run.
    const qint64 size = status.size;
    const QString modified = migrationUtcText(status.modified);
    if (_store.isSourceFileCheckpointCurrent(_jobId, file.id, modified, size)) {
        countCurrent(file);
        return;
    }
    _store.markSourceFileProcessing(_jobId, file.id, modified, size);

    const QByteArray head = _fs.readHead(path, kHeadBytes);
    const QString format = sniffMigrationFormat(head, file.fullPath);
    // UTF-16 text is judged, and read below, as the UTF-8 every text reader takes.
    const QByteArray textHead = migrationTextAsUtf8(head);
    // Either sign is enough: a source name containing "tally" or the element name in the head,
    // both without regard to case. Only files recognised as XML are considered, so a CSV from a
    // Tally source still goes to the register reader.
    const bool tally = format == QLatin1String("XML")
        && (_sourceName.toLower().contains(QLatin1String("tally"))
            || lowerUtf8(textHead).contains(QLatin1String("tallymessage")));
    // Two separate limits: one for loading any file whole, the other for the register and Tally
    // readers, which hold the decoded text and its records together. Both allow a file of exactly
    // the limit.
    const bool large = size > _options.wholeReadLimitBytes;
    const bool beyondInMemoryText = size > _options.inMemoryTextLimitBytes;
    // SQLite, DBF and JSON Lines are streamed at any size. JSON is streamed only when it is large
    // and opens an array, whose elements can be taken one by one; a large JSON object stays false
    // here and ends as evidence only.
    bool streamed = false;
    if (format == QLatin1String("SQLite") || format == QLatin1String("DBF") || format == QLatin1String("JSON Lines"))
        streamed = true;
    else if (format == QLatin1String("JSON"))
        streamed = large && startsAsArray(textHead);
    else if (format == QLatin1String("Delimited text"))
        streamed = beyondInMemoryText; // beyond the register reader's text limit
    else if (format == QLatin1String("XML"))
        streamed = tally ? beyondInMemoryText : large;

    const QString writtenFormat = tally ? QStringLiteral("Tally XML") : format;
    if (streamed) {
        streamFile(file, format, writtenFormat,
            migrationXmlRecordElementNames(tally ? QStringLiteral("tally") : _sourceName), path);
        return;
    }
    // Reached by large files that have no streaming route, and must come before the whole-file
    // reads below, which rely on it to bound their memory. The shift turns bytes into whole MiB:
    // 67108864 >> 20 gives 64.
    if (large) {
        const QString message = file.relativePath + QStringLiteral(" was identified as ") + format
            + QStringLiteral(" but is larger than the safe reader limit (")
            + QString::number(_options.wholeReadLimitBytes >> 20)
            + QStringLiteral(" MiB). Only source-file evidence was retained.");
        _warnings << message;
        finishEvidenceRoute(file, format, size, head, modified, path, message, 1, 0, { message });
        return;
    }

    if (tally) {
        const QByteArray bytes = migrationTextAsUtf8(readWholeFile(path));
        const TallyXmlExtractionResult tallyResult = extractTallyXml(QString::fromUtf8(bytes), file.relativePath);
        _rowsSkipped += tallyResult.skipped;
        addFileWarnings(file.relativePath, tallyResult.warnings);
        // Nothing to stage, so the file is kept as evidence with a found count of 0. The reader's
        // warnings serve as the reason, with a fixed sentence when it gave none.
        if (tallyResult.recordCount() == 0) {
            QStringList reason = tallyResult.warnings;
            if (reason.isEmpty())
                reason << QStringLiteral("No Tally records were found in this file.");
            finishEvidenceRoute(file, writtenFormat, size, head, modified, path, reason.join(u' '), 0,
                tallyResult.skipped, distinct(tallyResult.warnings));
            return;
        }
        // The groups are rebuilt under their staged type names first, so that all of the file's
        // record types go to the store in a single call.
        MigrationRecordGroups groups;
        for (const MigrationRecordGroups::Group &group : tallyResult.recordGroups.groups())
            groups.addAll(_canonicalTallyRecordType(group.first), _prepareTallyRecords(group.second));
        _recordsStaged += _store.stageRecordGroups(groups, _jobId, file.id);
        _store.updateSourceFileParseState(writtenFormat, tallyResult.recordCount(), tallyResult.skipped, file.id,
            tallyResult.skipped > 0 ? kPartial : kStaged, distinct(tallyResult.warnings));
        ++_filesParsed;
        if (tallyResult.skipped > 0)
            _partial = true;
        return;
    }

    if (format == QLatin1String("Delimited text")) {
        const QByteArray bytes = migrationTextAsUtf8(readWholeFile(path));
        MigrationCsvExtractionResult csv
            = extractMigrationCsv(QString::fromUtf8(bytes), _sourceName, file.relativePath);
        // Tested before anything from this reader is staged. Were the cut register staged first,
        // the streaming reader would bring the same rows in a second time.
        if (std::any_of(csv.warnings.cbegin(), csv.warnings.cend(), isRegisterCutWarning)) {
            // The register stopped at one of its limits: the whole file goes through the
            // streaming reader instead, so that no row is left behind.
            streamFile(file, format, writtenFormat, {}, path);
            return;
        }
        // All rows that were read count as skipped here, since none becomes a record: a register
        // of 250 rows with an unknown layout adds 250 to the run's skipped rows.
        if (csv.kind == MigrationDataKind::unknown || csv.records.empty()) {
            QStringList fileWarnings = csv.warnings;
            fileWarnings << QStringLiteral("This CSV layout is not mapped confidently enough to stage.");
            addFileWarnings(file.relativePath, fileWarnings);
            _rowsSkipped += csv.rowsRead;
            finishEvidenceRoute(
                file, format, size, head, modified, path, fileWarnings.join(u' '), 1, csv.rowsRead, fileWarnings);
            return;
        }
        // Starts empty for each file and is filled while the records are prepared, so a document's
        // totals and payments stay on its first record. A document of three lines with a total of
        // 900 then adds up to 900, not 2700.
        QSet<QString> seenDocuments;
        const MigrationRecordList prepared = _prepareCsvRecords(csv.records, seenDocuments);
        _recordsStaged += _store.stageDocumentRecords(_jobId, csv.recordType, prepared, file.id);
        // A total without a document key is still staged as an observation, but it cannot be
        // compared with any one document, so the run is made partial and a warning asks for a
        // look.
        bool unlinkedTotal = false;
        if (!csv.sourceTotals.empty()) {
            _recordsStaged += _store.stageDocumentRecords(_jobId, QStringLiteral("source_total_observation"),
                csvSourceTotalObservations(csv.sourceTotals, file.relativePath), file.id);
            unlinkedTotal = std::any_of(csv.sourceTotals.cbegin(), csv.sourceTotals.cend(),
                [](const MigrationCsvSourceTotalEvidence &total) { return !total.sourceDocumentKey.has_value(); });
        }
        addFileWarnings(file.relativePath, csv.warnings);
        if (unlinkedTotal)
            _warnings << file.relativePath
                    + QStringLiteral(": One or more explicit source totals were preserved for review but could not "
                                     "be linked to an individual document.");
        _store.updateSourceFileParseState(format, qint64(prepared.size()), csv.rowsSkipped, file.id,
            csv.rowsSkipped > 0 ? kPartial : kStaged, csv.warnings);
        ++_filesParsed;
        _rowsSkipped += csv.rowsSkipped;
        if (csv.rowsSkipped > 0 || unlinkedTotal)
            _partial = true;
        return;
    }

    // What remains is within the whole-read limit and is neither Tally nor delimited text, such as
    // small JSON, other XML, archives and formats the sniffing did not place. From here the format
    // saved is the one the generic reader reports, not the sniffed one.
    const QByteArray bytes = readWholeFile(path);
    GenericMigrationExtractionResult generic = extractGenericMigrationFileForStaging(bytes, _sourceName, path);
    if (generic.recordCount() == 0) {
        QString reason = generic.warnings.join(u' ');
        if (generic.warnings.isEmpty())
            reason = _unsupportedReason(winpath::extension(winpath::fileName(file.relativePath)), _sourceName);
        _warnings << file.relativePath + QStringLiteral(": ") + reason;
        finishEvidenceRoute(file, generic.format, size, head, modified, path, reason, 1, 0, { reason });
        return;
    }
    // Deferred records are built one at a time by index as the store asks for them, which avoids
    // holding the whole list. The local pointer keeps their source alive for the length of the
    // call.
    if (const std::shared_ptr<const MigrationDeferredRecords> deferred = generic.deferredRecords)
        _recordsStaged += _store.stageDocumentRecords(
            _jobId, generic.recordType, deferred->size(), [&](std::size_t i) { return deferred->record(i); }, file.id);
    else
        _recordsStaged += _store.stageDocumentRecords(_jobId, generic.recordType, generic.records, file.id);
    // The members that could be read are staged already; the whole archive is kept besides, so
    // that what is in the others is not lost. The file still counts as parsed, and its skipped
    // members make it partial.
    if (generic.format == QLatin1String("ZIP archive") && generic.skipped > 0)
        _recordsStaged += _stageOpaqueFileEvidence(QStringLiteral("ZIP archive with unresolved members"), _jobId, size,
            head, file.relativePath, file.id, modified, path, _store,
            QStringLiteral("Some archive members were not interpreted. The complete archive was preserved for later "
                           "format-specific processing."),
            [this] { gate(); });
    addFileWarnings(file.relativePath, generic.warnings);
    _store.updateSourceFileParseState(generic.format, generic.rowsRead, generic.skipped, file.id,
        generic.skipped > 0 ? kPartial : kStaged, generic.warnings);
    ++_filesParsed;
    _rowsSkipped += generic.skipped;
    if (generic.skipped > 0)
        _partial = true;
}

// Ends a run that cannot go on, keeping the counters reached so far. Status and warnings are saved
// in separate attempts, so one failing does not prevent the other, and their errors are dropped
// because the store may be the very thing that failed and the caller gets the reason in the
// result.
MigrationExtractionResult ExtractionRun::runFailure(const QString &text)
{
    _warnings << QStringLiteral("Extraction could not continue: ") + text;
    try {
        _store.updateJobStatus(_jobId, QStringLiteral("extraction_failed"));
    } catch (...) { }
    try {
        _store.updateJobWarnings(_jobId, distinct(_warnings));
    } catch (...) { }
    return MigrationExtractionResult(
        QStringLiteral("failed"), _recordsStaged, _filesParsed, _filesUnsupported, _rowsSkipped, _warnings);
}

// Works in three stages: check the location and choose the files, handle them one by one, then
// derive the job's status. An error in the first or last stage fails the run, while an error in
// one file is recorded against that file and the loop goes on.
MigrationExtractionResult ExtractionRun::run(
    const QString &locationPath, const MigrationExtractionProgressReceiver &onProgress)
{
    std::vector<SourceFile> work;
    QString resolvedLocation;
    try {
        const std::optional<MigrationStagingRow> job = _store.getJob(_jobId);
        if (!job)
            return failedResult(QStringLiteral("The saved discovery job could not be found."));

        const QString root = _fs.absolute(job->value(QStringLiteral("selected_root_path")).toString());
        const QString location = _fs.absolute(locationPath);
        if (!winpath::isWithin(location, root))
            throw MigrationFileSystemError(
                QStringLiteral("The confirmed location is outside the folder scanned in Stage 1."), location);
        // The first check compares the paths as written, which a link inside the root could pass
        // while pointing elsewhere; this one compares where they really lead. The resolved
        // location is kept because handleFile holds every file against it.
        const QString resolvedRoot = _fs.resolveLinks(root);
        resolvedLocation = _fs.resolveLinks(location);
        if (!winpath::isWithin(resolvedLocation, resolvedRoot))
            throw MigrationFileSystemError(
                QStringLiteral("The confirmed location resolves outside the selected scan root."), resolvedLocation);

        // The candidate's own text binds the job: the store compares it exactly.
        QString boundLocation = locationPath;
        const std::vector<MigrationStagingRow> locations = _store.locationsForJob(_jobId);
        // Stays 0 when no saved candidate matches the location, and then the shortfall check below
        // cannot fire.
        qint64 expected = 0;
        for (const MigrationStagingRow &row : locations) {
            const QString directory = row.value(QStringLiteral("directory_path")).toString();
            if (winpath::samePath(_fs.absolute(directory), location)) {
                boundLocation = directory;
                expected = row.value(QStringLiteral("relevant_file_count")).toLongLong();
                break;
            }
        }
        _store.confirmDataLocationAndStartExtraction(boundLocation, _jobId);

        std::vector<SourceFile> selected;
        // The job holds the files of the whole scanned root, while a run covers one location, so
        // only rows that fall inside both are taken.
        for (const MigrationStagingRow &row : _store.sourceFilesForJob(_jobId)) {
            const QString relativePath = row.value(QStringLiteral("relative_path")).toString();
            const QString full = winpath::join(root, relativePath);
            if (winpath::isWithin(full, root) && winpath::isWithin(full, location))
                selected.push_back(SourceFile { row.value(QStringLiteral("id")).toString(), relativePath, full, row });
        }
        // With 12 files expected and 10 saved, the 10 are still extracted, but the run is partial
        // from the start because two files are known to exist that it cannot reach.
        if (qint64(selected.size()) < expected) {
            _warnings << QStringLiteral("Discovery found ") + QString::number(expected)
                    + QStringLiteral(" source-format files in this folder but saved only ")
                    + QString::number(selected.size())
                    + QStringLiteral(" file records for review. This run cannot be marked complete; rescan a narrower "
                                     "source folder before continuing.");
            _partial = true;
        }
        if (selected.empty()) {
            const QString warning = QStringLiteral("No files from this confirmed folder were saved in the discovery "
                                                   "result. Run Stage 1 on this location again.");
            _store.updateJobStatus(_jobId, QStringLiteral("extraction_partial"));
            _store.updateJobWarnings(_jobId, { warning });
            return MigrationExtractionResult(QStringLiteral("partial"), 0, 0, 0, 0, { warning });
        }
        // A fixed order makes the per-run limit cut at the same place whatever order the store
        // returns, so later runs move on through the list.
        std::sort(selected.begin(), selected.end(),
            [](const SourceFile &a, const SourceFile &b) { return a.relativePath < b.relativePath; });
        _store.updateJobStatus(_jobId, QStringLiteral("extracting"));

        // Files already done are counted here and not queued, so they do not use up the per-run
        // limit. With a limit of 100 and 80 current files out of 150, all 70 others fit into this
        // run.
        for (SourceFile &file : selected) {
            bool current = false;
            try {
                const FileStatus status = _fs.status(file.fullPath, LinkHandling::followLink);
                const QString modified = migrationUtcText(status.modified);
                // Without a modification time there is no telling whether the file changed, so it
                // is queued and judged again in handleFile.
                current = !modified.isEmpty()
                    && _store.isSourceFileCheckpointCurrent(_jobId, file.id, modified, status.size);
            } catch (const FileSystemError &) {
                // A file that cannot be examined is queued on purpose: handleFile meets the error
                // again, where it is reported and saved against the file.
                current = false;
            }
            if (current)
                countCurrent(file);
            else
                work.push_back(std::move(file));
        }
        // A negative option is raised to 0 first, as converting it straight to an unsigned size
        // would give a huge limit.
        const std::size_t limit = std::size_t(qMax(0, _options.maxFilesPerRun));
        if (work.size() > limit) {
            _warnings << QStringLiteral("Only the first ") + QString::number(limit)
                    + QStringLiteral(" candidate files were processed for this run. The remaining files need another "
                                     "bounded extraction pass.");
            _partial = true;
            work.resize(limit);
        }
    } catch (const std::exception &error) {
        return runFailure(errorText(error));
    } catch (...) {
        return runFailure(QStringLiteral("Unknown error."));
    }

    const int total = int(work.size());
    bool stopped = false;
    for (int i = 0; i < total && !stopped; ++i) {
        const SourceFile &file = work[std::size_t(i)];
        try {
            // Asked before the progress call, so a stop between two files leaves the next one
            // untouched and unannounced.
            gate();
            if (onProgress)
                onProgress(MigrationExtractionProgress(i, total, file.relativePath));
        } catch (const MigrationExtractionStopped &) {
            stopped = true;
            break;
        } catch (const std::exception &error) {
            return runFailure(errorText(error));
        }

        QString failure;
        // The stop is caught ahead of std::exception, from which it derives; otherwise a requested
        // stop would be saved as a failure of the file. The other handlers differ only in the
        // wording of the message.
        try {
            handleFile(file, resolvedLocation);
        } catch (const MigrationExtractionStopped &) {
            // The checkpoint stays where the last hand-over left it; the next run resumes.
            stopped = true;
        } catch (const FileSystemError &error) {
            failure = file.relativePath + QStringLiteral(" could not be read safely: ") + error.message();
        } catch (const MigrationFileSystemError &error) {
            failure = file.relativePath + QStringLiteral(" could not be read safely: ") + errorText(error);
        } catch (const MigrationFormatError &error) {
            failure = file.relativePath + QStringLiteral(" has unsupported text encoding: ") + error.message();
        } catch (const std::exception &error) {
            failure = file.relativePath + QStringLiteral(" extraction failed: ") + errorText(error);
        } catch (...) {
            failure = file.relativePath + QStringLiteral(" extraction failed: Unknown error.");
        }
        if (failure.isEmpty())
            continue;
        _warnings << failure;
        _partial = true;
        try {
            // If even the failure cannot be saved, the run ends here, since going on would leave
            // the file's saved state at odds with what happened.
            _store.markSourceFileFailed(_jobId, failure, file.id);
        } catch (const std::exception &error) {
            return runFailure(errorText(error));
        }
    }
    if (stopped) {
        _warnings << QStringLiteral(
            "Extraction stopped before every file was read. Run it again to continue where it stopped.");
        _partial = true;
    }

    try {
        // Asks the store instead of adding up this run, so a run in which every file was already
        // current still reports the job's rows.
        const qint64 stagedTotal = _store.stagedRecordCount(_jobId);
        // One unsupported file, skipped row, failed file, stop or cut by the limit is enough to
        // deny completion. Three files staged and one kept as evidence give a partial job.
        const bool complete = _filesParsed > 0 && !_partial;
        QString jobStatus = QStringLiteral("extraction_failed");
        if (complete)
            jobStatus = QStringLiteral("extraction_complete");
        else if (_filesParsed > 0 || stagedTotal > 0)
            jobStatus = QStringLiteral("extraction_partial");
        _store.updateJobStatus(_jobId, jobStatus);
        const QStringList warnings = distinct(_warnings);
        _store.updateJobWarnings(_jobId, warnings);
        if (onProgress)
            onProgress(MigrationExtractionProgress(total, total, QString()));
        const QString status = stagedTotal == 0 ? QStringLiteral("failed")
            : complete                          ? QStringLiteral("complete")
                                                : QStringLiteral("partial");
        return MigrationExtractionResult(status, stagedTotal, _filesParsed, _filesUnsupported, _rowsSkipped, warnings);
    } catch (const std::exception &error) {
        return runFailure(errorText(error));
    }
}

} // namespace stage2_run

using stage2_run::errorText;
using stage2_run::failedResult;

// Fills the options with their defaults and the given stop function, and runs on the platform's
// file system. The overload below does the work and lets the caller supply both.
MigrationExtractionResult extractMigrationJobFromLocation(const QString &locationPath, const QString &jobId,
    const MigrationExtractionProgressReceiver &onProgress, const QString &sourceName,
    std::function<bool()> stopRequested)
{
    MigrationExtractionOptions options;
    options.stopRequested = std::move(stopRequested);
    return extractMigrationJobFromLocation(
        platform::fileSystem(), locationPath, jobId, onProgress, sourceName, options);
}

// Turns every failure into a result, so callers need no handler. The claim is taken first and,
// being declared first, released last: the run and the account pin are gone before another run of
// the job can begin.
MigrationExtractionResult extractMigrationJobFromLocation(FileSystem &fs, const QString &locationPath,
    const QString &jobId, const MigrationExtractionProgressReceiver &onProgress, const QString &sourceName,
    const MigrationExtractionOptions &options)
{
    try {
        const stage2_run::JobClaim claim(jobId);
        if (!claim.held())
            return failedResult(QStringLiteral("This migration run is already being extracted."));
        // Every store call and raw copy of this run stays with the account signed in now.
        std::optional<MigrationStagingStore::IdentityPin> pin;
        // Caught here so that failing to pin the account ends the call before the run touches the
        // store.
        try {
            pin.emplace();
        } catch (const std::exception &error) {
            return failedResult(QStringLiteral("Extraction could not continue: ") + errorText(error));
        }
        stage2_run::ExtractionRun run(fs, jobId, sourceName, options);
        return run.run(locationPath, onProgress);
    } catch (const std::exception &error) {
        return failedResult(QStringLiteral("Extraction could not continue: ") + errorText(error));
    } catch (...) {
        return failedResult(QStringLiteral("Extraction could not continue: Unknown error."));
    }
}

// Refuses by throwing, unlike an extraction, which returns a failed result. A job whose run is
// still winding down after a stop counts as busy until its claim is released.
void deleteMigrationJob(const QString &jobId)
{
    // Held while the rows go, so that no run of the job can start meanwhile.
    const stage2_run::JobClaim claim(jobId);
    if (!claim.held())
        throw MigrationStateError(QStringLiteral("This run is being extracted. Delete it once the extraction ends."));
    MigrationStagingStore::instance().deleteJob(jobId);
}

// Deletes the source's runs beyond the newest kMigrationRunsKeptPerSource and returns how many
// went. A job in use is passed over without an error and can go at a later call. An error from the
// store ends the loop, and the jobs deleted before it stay deleted.
int pruneMigrationJobs(const QString &sourceName)
{
    MigrationStagingStore &store = MigrationStagingStore::instance();
    const MigrationStagingStore::IdentityPin pin;
    int deleted = 0;
    for (const QString &jobId : store.jobsBeyondNewest(sourceName, kMigrationRunsKeptPerSource)) {
        // Claimed anew for each job and released at the end of each turn, so a long clean-up
        // blocks one job at a time.
        const stage2_run::JobClaim claim(jobId);
        if (!claim.held())
            continue;
        store.deleteJob(jobId);
        ++deleted;
    }
    return deleted;
}

void requestMigrationExtractionStop()
{
    stage2_run::stopAllRuns.store(true);
}

void withdrawMigrationExtractionStop()
{
    stage2_run::stopAllRuns.store(false);
}

bool migrationExtractionStopRequested()
{
    return stage2_run::stopAllRuns.load();
}

// Asks all runs to stop and waits up to `bound` for their claims to go; returns whether none is
// left. The request stays in force afterwards, even on a timeout, until
// withdrawMigrationExtractionStop is called. It must not be called from a thread that is itself
// running an extraction, whose claim could not end while it waits.
bool stopMigrationExtractionsAndWait(std::chrono::milliseconds bound)
{
    requestMigrationExtractionStop();
    // A fixed deadline makes the bound cover the whole wait; a plain duration would start afresh
    // each time one of several runs ended.
    const QDeadlineTimer deadline(bound);
    QMutexLocker guard(&stage2_run::runningJobsMutex);
    while (!stage2_run::runningJobs.isEmpty()) {
        // The wait releases the mutex while it sleeps, which the ending claims need in order to
        // remove themselves. On a timeout the set is looked at once more, in case the last claim
        // went just as the time ran out.
        if (!stage2_run::runsEnded.wait(&stage2_run::runningJobsMutex, deadline))
            return stage2_run::runningJobs.isEmpty();
    }
    return true;
}

} // namespace tarvello
