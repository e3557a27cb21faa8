// The Data Migration page's texts and value rules: the three sources, byte sizes, the run,
// candidate, extraction and preview lines, and the lenient readers of stored run rows. No
// widgets, so tests check every case headless.
#pragma once

#include "more/domain/migration/migration_scan_models.h"

#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QVariant>
#include <QtCore/QVariantMap>

#include <array>
#include <optional>
#include <vector>

namespace tarvello::migration_source {

// One software the data may come from. `label` is the source name everywhere downstream: the
// scan, the extraction and the saved run's source_name.
struct SourceOption
{
    const char *label;
    const char *description;
    const char *icon;
};
inline constexpr std::array<SourceOption, 3> kSourceOptions { {
    { "Marg ERP", "Retail, distribution and pharmacy business software", "🏪" },
    { "Duruda", "Billing and accounting software for small businesses", "🧾" },
    { "Tally", "Accounting, inventory and business management software", "🏛" },
} };

inline constexpr int kListedFiles = 40;
inline constexpr int kShownWarnings = 12;
inline constexpr int kShownSavedRuns = 5;
inline constexpr int kPayloadCharacters = 1400;

// "0 B" ... "1023 B", "1.0 KB" ... "1024.0 KB", "1.0 MB" ... "1024.0 MB", then "1.00 GB".
QString formatBytes(qint64 bytes);

// A stored value as text: a string as it is, a whole number without a fraction, none for
// null or absent.
std::optional<QString> textOf(const QVariant &value);
// A stored value as a whole number (a fraction dropped); 0 when it is none.
qint64 wholeNumberOf(const QVariant &value);
// A JSON array of the stored text, each element in its text form; empty for anything else.
QStringList decodeStringList(const QVariant &value);

// The scan results' lines.
QString scanFiguresText(const MigrationScanResult &scan);
// "Discovery saved locally · Job " + the first 8 characters of the id + " · separate migration database".
QString savedRunText(const QString &jobId);
QString saveFailedText(const QString &error);
// Files whose classification names a database, in any letter case (all of them, listed or not).
int databaseLikeFileCount(const MigrationScanResult &scan);
// The result's warnings, then each distinct warning of its files, in first-seen order.
QStringList scanWarnings(const MigrationScanResult &scan);
QString emptyCandidatesText(bool isPartial);

// A candidate card's title ("Candidate 2 · MEDIUM heuristic match") and format line.
QString candidateTitle(int number, MigrationConfidence confidence);
QString candidateFormatLine(const MigrationLocationCandidate &candidate);
// The confirm button during an extraction: "Extracting i/n" (0/0 before the first report).
QString extractingText(const std::optional<MigrationExtractionProgress> &progress);

// The extraction result's lines.
QString extractionTitle(const MigrationExtractionResult &result);
QString extractionFigures(const MigrationExtractionResult &result);
// "Extracted data preview (25)" or, with more staged than shown, "(25+)".
QString previewHeading(qsizetype previewCount, qint64 recordsStaged);
// Set only when fewer rows are shown than were staged.
std::optional<QString> previewFootnote(qsizetype previewCount, qint64 recordsStaged);
// The first 12 warnings and, with more, "And N more warnings.".
QStringList shownExtractionWarnings(const QStringList &warnings);
std::optional<QString> moreWarningsText(const QStringList &warnings);
// The failed result an exception becomes.
MigrationExtractionResult failedExtraction(const QString &error);

// A preview row's title, subtitle and payload: the payload parsed and written out indented by
// two spaces, the stored text when it does not parse, "{}" when absent; cut at 1400
// characters (UTF-16 units) with "…".
QString previewTitle(const QVariantMap &row);
QString previewSubtitle(const QVariantMap &row);
QString previewPayload(const QVariantMap &row);

// A saved run's title and the two lines below it.
QString savedRunTitle(const QVariantMap &run);
QString savedRunDetails(const QVariantMap &run);
// The run as a question names it, its status in words: "Tally · scanned".
QString savedRunSpokenTitle(const QVariantMap &run);
// Whether the run has a confirmed folder, and so its resume and review buttons.
bool savedRunHasConfirmedFolder(const QVariantMap &run);

// A candidate rebuilt from a stored location row for a resume (the confirmed path as its
// folder).
MigrationLocationCandidate candidateFromLocationRow(const QVariantMap &row, const QString &confirmedPath);

} // namespace tarvello::migration_source
