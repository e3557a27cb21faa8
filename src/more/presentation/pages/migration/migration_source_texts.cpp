// The Data Migration page's texts and the lenient readers of stored run rows.
#include "more/presentation/pages/migration/migration_source_texts.h"

#include "core/utils/counted_text.h"
#include "more/domain/migration/migration_row_label.h"

#include <QtCore/QHash>
#include <QtCore/QSet>

#include <nlohmann/json.hpp>

#include <cmath>

namespace tarvello::migration_source {

namespace {

// Builds the strings a migration page shows for scans, extractions and saved runs, and reads
// loosely typed stored rows along the way. Row values pass through a few lenient readers first:
// textOf and presentText for text, wholeNumberOf for counts, decodeStringList for JSON lists.
// Those readers turn missing or unusable values into an empty result, a zero or none, and the text
// builders then put their own fallback wording in place. No state changes between calls, so the
// functions can be called in whatever order the caller needs.
QString number(qint64 value)
{
    return QString::number(value);
}

// A missing key yields an invalid QVariant, which textOf turns into none and this into an empty
// string. Callers that must tell absent from empty use textOf directly.
QString rowText(const QVariantMap &row, const char *key)
{
    return textOf(row.value(QLatin1String(key))).value_or(QString());
}

// A text that is present and not empty, or none.
std::optional<QString> presentText(const QVariantMap &row, const char *key)
{
    std::optional<QString> text = textOf(row.value(QLatin1String(key)));
    // Empty text counts as absent here, so a caller's value_or fallback also replaces a stored
    // empty string.
    if (text && text->isEmpty())
        return std::nullopt;
    return text;
}

} // namespace

// Picks the largest unit the size reaches, in steps of 1024, with one decimal for KB and MB and
// two for GB. For example 1023 gives "1023 B", 1024 gives "1.0 KB" and 1536 gives "1.5 KB".
QString formatBytes(qint64 bytes)
{
    constexpr qint64 kKb = 1024;
    constexpr qint64 kMb = kKb * 1024;
    constexpr qint64 kGb = kMb * 1024;
    if (bytes < kKb)
        return number(bytes) + QStringLiteral(" B");
    if (bytes < kMb)
        return QString::number(double(bytes) / double(kKb), 'f', 1) + QStringLiteral(" KB");
    if (bytes < kGb)
        return QString::number(double(bytes) / double(kMb), 'f', 1) + QStringLiteral(" MB");
    return QString::number(double(bytes) / double(kGb), 'f', 2) + QStringLiteral(" GB");
}

// Returns none only for an invalid or null value. An empty string comes back as a present, empty
// text, and a type that QVariant cannot convert to a string does too.
std::optional<QString> textOf(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    if (value.metaType().id() == QMetaType::Double) {
        const double real = value.toDouble();
        // A whole number stored as a double is printed through qint64, so it shows plain digits
        // without an exponent. The 9e15 bound lies below 2^53, where a double still holds every
        // whole number exactly.
        if (std::isfinite(real) && real == std::trunc(real) && std::fabs(real) < 9e15)
            return QString::number(qint64(real));
    }
    return value.toString();
}

// Reads a count from whatever type the row holds, numeric text included, and cuts the fraction
// toward zero: "12.9" gives 12 and -12.9 gives -12. Null, unreadable and out-of-range values all
// give 0.
qint64 wholeNumberOf(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return 0;
    bool ok = false;
    const double real = value.toDouble(&ok);
    // The range check must come before the cast: converting a NaN, an infinity or a double beyond
    // the qint64 range is undefined. 9e18 stays just under the limit of about 9.22e18.
    if (!ok || !std::isfinite(real) || std::fabs(real) > 9e18)
        return 0;
    return qint64(std::trunc(real));
}

QStringList decodeStringList(const QVariant &value)
{
    if (value.metaType().id() != QMetaType::QString)
        return {};
    const QString text = value.toString();
    if (text.isEmpty())
        return {};
    // With exceptions turned off, malformed JSON gives a discarded value, which is not an array,
    // so the check below handles bad syntax and wrong shapes alike.
    const nlohmann::ordered_json parsed = nlohmann::ordered_json::parse(text.toStdString(), nullptr, false);
    if (!parsed.is_array())
        return {};
    QStringList items;
    for (const auto &element : parsed) {
        if (element.is_string())
            items << QString::fromStdString(element.get<std::string>());
        else
            items << QString::fromStdString(element.dump());
    }
    return items;
}

QString scanFiguresText(const MigrationScanResult &scan)
{
    return countedText(scan.scannedFileCount, QStringLiteral("entry traversed"), QStringLiteral("entries traversed"))
        + QStringLiteral(" · ")
        + countedText(scan.scannedDirectoryCount, QStringLiteral("folder"), QStringLiteral("folders"))
        + QStringLiteral(" · ")
        + countedText(scan.candidateFileCount, QStringLiteral("candidate file inspected"),
            QStringLiteral("candidate files inspected"))
        + QStringLiteral(" · ") + formatBytes(scan.candidateBytes) + QStringLiteral(" candidate-file size");
}

QString savedRunText(const QString &jobId)
{
    // Only the first eight characters of the id are shown; a shorter id appears whole.
    return QStringLiteral("Discovery saved locally · Job ") + jobId.left(8)
        + QStringLiteral(" · separate migration database");
}

QString saveFailedText(const QString &error)
{
    return QStringLiteral("Scan completed, but its local migration record could not be saved: ") + error;
}

int databaseLikeFileCount(const MigrationScanResult &scan)
{
    int count = 0;
    for (const MigrationScannedFile &file : scan.files) {
        // Matches "database" anywhere in the classification, whatever its case, so a longer
        // classification containing the word counts as well.
        if (file.classification.contains(QLatin1String("database"), Qt::CaseInsensitive))
            ++count;
    }
    return count;
}

// Puts the scan's own warnings first, unchanged, then each distinct file warning in the order it
// is first met. A warning repeated by many files therefore takes one line.
QStringList scanWarnings(const MigrationScanResult &scan)
{
    QStringList warnings = scan.warnings;
    QSet<QString> seen;
    for (const MigrationScannedFile &file : scan.files) {
        for (const QString &warning : file.warnings) {
            if (!seen.contains(warning)) {
                seen.insert(warning);
                warnings << warning;
            }
        }
    }
    return warnings;
}

QString emptyCandidatesText(bool isPartial)
{
    // A partial scan cannot show that nothing is there, so its text must not read as a negative
    // result.
    if (isPartial)
        return QStringLiteral("Scan was partial. Do not treat this as “database not found”; scan a narrower scope or "
                              "another drive.");
    return QStringLiteral("No strong database location match was found on this drive. You can scan another drive.");
}

QString candidateTitle(int number, MigrationConfidence confidence)
{
    // The parameter hides this file's number() helper, hence the direct QString::number call.
    return QStringLiteral("Candidate ") + QString::number(number) + QStringLiteral(" · ")
        + migrationConfidenceName(confidence).toUpper() + QStringLiteral(" heuristic match");
}

QString candidateFormatLine(const MigrationLocationCandidate &candidate)
{
    QString line = candidate.software + QStringLiteral(" · ") + candidate.dataFormat;
    if (candidate.companyName)
        line += QStringLiteral(" · Company name in export: ") + *candidate.companyName;
    return line;
}

QString extractingText(const std::optional<MigrationExtractionProgress> &progress)
{
    // Before the first progress report arrives, the line reads "Extracting 0/0".
    const int done = progress ? progress->completedFiles : 0;
    const int total = progress ? progress->totalFiles : 0;
    return QStringLiteral("Extracting ") + QString::number(done) + QLatin1Char('/') + QString::number(total);
}

QString extractionTitle(const MigrationExtractionResult &result)
{
    return QStringLiteral("Stage 2 extraction · ") + result.status.toUpper();
}

QString extractionFigures(const MigrationExtractionResult &result)
{
    return countedText(result.recordsStaged, QStringLiteral("record staged"), QStringLiteral("records staged"))
        + QStringLiteral(" · ")
        + countedText(result.filesParsed, QStringLiteral("file parsed"), QStringLiteral("files parsed"))
        + QStringLiteral(" · ")
        + countedText(result.filesUnsupported, QStringLiteral("file unsupported"), QStringLiteral("files unsupported"))
        + QStringLiteral(" · ")
        + countedText(result.rowsSkipped, QStringLiteral("row skipped"), QStringLiteral("rows skipped"));
}

// Adds a plus sign when the preview holds fewer rows than were staged: 50 of 200 gives "(50+)", 50
// of 50 gives "(50)". previewFootnote turns on the same comparison, so the sign and the footnote
// appear together.
QString previewHeading(qsizetype previewCount, qint64 recordsStaged)
{
    QString heading = QStringLiteral("Extracted data preview (") + number(previewCount);
    if (previewCount < recordsStaged)
        heading += QLatin1Char('+');
    return heading + QLatin1Char(')');
}

std::optional<QString> previewFootnote(qsizetype previewCount, qint64 recordsStaged)
{
    if (previewCount >= recordsStaged)
        return std::nullopt;
    return QStringLiteral("Showing first ") + countedText(previewCount, QStringLiteral("row"), QStringLiteral("rows"))
        + QStringLiteral(". All extracted rows are saved in the separate migration staging database.");
}

QStringList shownExtractionWarnings(const QStringList &warnings)
{
    // mid() stops at the end of the list, so a shorter list comes back whole. moreWarningsText
    // counts the remainder from the same limit, and the two must keep sharing it.
    return warnings.mid(0, kShownWarnings);
}

std::optional<QString> moreWarningsText(const QStringList &warnings)
{
    if (warnings.size() <= kShownWarnings)
        return std::nullopt;
    return QStringLiteral("And ")
        + countedText(warnings.size() - kShownWarnings, QStringLiteral("more warning"), QStringLiteral("more warnings"))
        + QLatin1Char('.');
}

// Shapes an error as an ordinary result with zero counts and the error as its only warning, so the
// same title, figures and warning texts can present it.
MigrationExtractionResult failedExtraction(const QString &error)
{
    return MigrationExtractionResult(
        QStringLiteral("failed"), 0, 0, 0, 0, { QStringLiteral("Extraction could not finish safely: ") + error });
}

QString previewTitle(const QVariantMap &row)
{
    const QString type = presentText(row, "record_type").value_or(QStringLiteral("source_record"));
    std::optional<QString> file = presentText(row, "file_name");
    // The relative path stands in when the file name is missing or empty; fixed words follow if
    // both are.
    if (!file)
        file = presentText(row, "relative_path");
    return type + QStringLiteral(" · ") + file.value_or(QStringLiteral("source file"));
}

QString previewSubtitle(const QVariantMap &row)
{
    std::optional<QString> locator = presentText(row, "source_locator");
    // A locator that spreadsheetRowLabel gives no label for is shown as stored.
    if (locator)
        locator = spreadsheetRowLabel(*locator).value_or(*locator);
    return QStringLiteral("Source row: ") + locator.value_or(QStringLiteral("unknown")) + QStringLiteral(" · ")
        + presentText(row, "format").value_or(QStringLiteral("unknown format"));
}

// Shows the stored JSON indented by two spaces, with its keys in stored order because ordered_json
// keeps it. Text that does not parse is shown as it is, and a null payload shows as "{}".
QString previewPayload(const QVariantMap &row)
{
    const QString stored = textOf(row.value(QStringLiteral("raw_payload_json"))).value_or(QStringLiteral("{}"));
    const nlohmann::ordered_json parsed = nlohmann::ordered_json::parse(stored.toStdString(), nullptr, false);
    QString shown = parsed.is_discarded()
        ? stored
        : QString::fromStdString(parsed.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace));
    // The cut comes after indenting, so the added whitespace counts toward the limit. The ellipsis
    // is added on top of it.
    if (shown.size() > kPayloadCharacters)
        shown = shown.left(kPayloadCharacters) + QStringLiteral("…");
    return shown;
}

QString savedRunTitle(const QVariantMap &run)
{
    return rowText(run, "source_name") + QStringLiteral(" · ") + rowText(run, "status");
}

QString savedRunSpokenTitle(const QVariantMap &run)
{
    // Keys must match the stored status strings exactly; a status not listed here, or a missing
    // one, reads as "saved run". savedRunTitle shows the raw status instead.
    static const QHash<QString, QString> words = {
        { QStringLiteral("discovery_complete"), QStringLiteral("scanned") },
        { QStringLiteral("discovery_partial"), QStringLiteral("partly scanned") },
        // Left so by a run that never ended (the program was closed); the next run resumes it.
        { QStringLiteral("extracting"), QStringLiteral("extraction not finished") },
        { QStringLiteral("extraction_complete"), QStringLiteral("extracted") },
        { QStringLiteral("extraction_partial"), QStringLiteral("partly extracted") },
        { QStringLiteral("extraction_failed"), QStringLiteral("extraction failed") },
    };
    return rowText(run, "source_name") + QStringLiteral(" · ")
        + words.value(rowText(run, "status"), QStringLiteral("saved run"));
}

QString savedRunDetails(const QVariantMap &run)
{
    // Only a stored value that reads as 1 marks the run partial. A missing or null flag reads as 0
    // and gives the finished wording.
    const bool partial = wholeNumberOf(run.value(QStringLiteral("is_truncated"))) == 1;
    return rowText(run, "selected_root_path") + QLatin1Char('\n')
        + countedText(wholeNumberOf(run.value(QStringLiteral("scanned_file_count"))), QStringLiteral("file"),
            QStringLiteral("files"))
        + QStringLiteral(" · ")
        + countedText(wholeNumberOf(run.value(QStringLiteral("candidate_file_count"))),
            QStringLiteral("source-format file"), QStringLiteral("source-format files"))
        + QStringLiteral(" · ") + (partial ? QStringLiteral("partial") : QStringLiteral("bounded scan finished"));
}

bool savedRunHasConfirmedFolder(const QVariantMap &run)
{
    const QVariant path = run.value(QStringLiteral("confirmed_data_path"));
    // Requires a real, non-empty string, so null or a value of another type does not count as a
    // confirmed folder.
    return path.metaType().id() == QMetaType::QString && !path.toString().isEmpty();
}

// Rebuilds a candidate from a stored row, taking the folder from `confirmedPath` and not from the
// row. A null company name stays none, which lets candidateFormatLine leave that part out, while
// unreadable evidence or warnings become empty lists.
MigrationLocationCandidate candidateFromLocationRow(const QVariantMap &row, const QString &confirmedPath)
{
    const std::optional<QString> format = textOf(row.value(QStringLiteral("data_format")));
    // "Unknown" replaces only a missing or null format; a stored empty string is kept.
    return MigrationLocationCandidate(confirmedPath, rowText(row, "software"),
        format.value_or(QStringLiteral("Unknown")), textOf(row.value(QStringLiteral("company_name"))),
        migrationConfidenceFromName(rowText(row, "confidence")), int(wholeNumberOf(row.value(QStringLiteral("score")))),
        int(wholeNumberOf(row.value(QStringLiteral("relevant_file_count")))),
        decodeStringList(row.value(QStringLiteral("evidence_json"))),
        decodeStringList(row.value(QStringLiteral("warnings_json"))));
}

} // namespace tarvello::migration_source
