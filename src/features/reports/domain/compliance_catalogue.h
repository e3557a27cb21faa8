// The report cards of the GST and the pharmacy compliance workspaces, and the rules that
// lay them out, search them and tell what each card's details offer.
#pragma once

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <optional>
#include <vector>

namespace tarvello {

enum class ComplianceWorkspace : int { gst = 0, pharmacy = 1 };

// The existing screen that holds a card's source records.
enum class ReportSourceLink : int { sales = 0, purchases = 1, suppliers = 2, expiry = 3, none = 4 };

struct ComplianceReportDefinition
{
    QString id; // also the report id the register viewer reads
    QString title;
    QString subtitle;
    QString icon; // a symbol the card and the dialog draw
    QStringList fields;
    QString source;
    QStringList formats;
    ReportSourceLink sourceLink = ReportSourceLink::none;
    bool pending = false; // planned for a later phase: no register behind it
};

// The eleven cards of a workspace, in display order; the same list on every call.
const std::vector<ComplianceReportDefinition> &complianceCatalogue(ComplianceWorkspace workspace);

// The cards whose title, a blank and subtitle contain `query` (trimmed, any case); every
// card for an empty query. Fields and source are not searched.
std::vector<const ComplianceReportDefinition *> filterComplianceReports(
    const std::vector<ComplianceReportDefinition> &cards, const QString &query);

// How the grid fills a width: 3 columns from 1200, 2 from 760, else 1; margins of 20 from
// 760, else 12; 14 between cards both ways.
struct ComplianceGridLayout
{
    static constexpr int kGap = 14;
    static constexpr int kChipMinWidth = 600; // the period chip shows from this width on

    int columns = 1;
    int margin = 12;
    double cardWidth = 0;
};
ComplianceGridLayout complianceGridLayout(int width);

// The link a card's details offer ("Open existing sales register", …); none for `none`.
std::optional<QString> sourceLinkLabel(ReportSourceLink link);

// What the details' main action does.
enum class ComplianceCardAction {
    openRegister, // "Open Saved Register": the register viewer
    licenceProfile, // the shop licence profile (GST-only for the business profile card)
    entitySetup, // a supplier's drug licence or a medicine classification
    none, // a pending card
};
ComplianceCardAction complianceCardAction(const ComplianceReportDefinition &card);
// The main action's button text; empty for none.
QString complianceCardActionLabel(const ComplianceReportDefinition &card);
// The setup cards keep owner-entered details rather than a register.
bool isComplianceSetupCard(const QString &id);
// The "Download formats" line of a card that is not pending.
QString complianceFormatsLine(const ComplianceReportDefinition &card);
// The amber note at the foot of the details.
QString complianceDetailsNote(const ComplianceReportDefinition &card);

} // namespace tarvello
