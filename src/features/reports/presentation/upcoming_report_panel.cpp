// The panel of a tab whose report comes later.
#include "features/reports/presentation/upcoming_report_panel.h"

#include "core/theme/palette.h"
#include "features/reports/presentation/report_widgets.h"

#include <QtWidgets/QLabel>
#include <QtWidgets/QVBoxLayout>

namespace tarvello {

// Stacks one card, holding a bold heading over a secondary text, at the top of the panel, all
// built once here and left to Qt's parent-child ownership.
UpcomingReportPanel::UpcomingReportPanel(const QString &title, const QString &description, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("upcomingReportPanel"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(
        palette::spacing::kSection, palette::spacing::kSection, palette::spacing::kSection, palette::spacing::kSection);
    QFrame *card = reportCard(QStringLiteral("upcomingReportCard"));
    // The cast relies on reportCard giving the card a QVBoxLayout; with another layout type it
    // yields null, and the addWidget calls below would go through a null pointer.
    auto *cardLayout = qobject_cast<QVBoxLayout *>(card->layout());
    auto *heading = new QLabel(title);
    heading->setObjectName(QStringLiteral("upcomingReportTitleLabel"));
    heading->setStyleSheet(QStringLiteral("QLabel { font-size: %1px; font-weight: %2; }")
                               .arg(palette::font::kTitle)
                               .arg(palette::font::kBold));
    cardLayout->addWidget(heading);
    QLabel *text = secondaryLabel(description, palette::font::kBody);
    text->setObjectName(QStringLiteral("upcomingReportTextLabel"));
    cardLayout->addWidget(text);
    layout->addWidget(card);
    // The stretch takes the spare height, so the card stays at the top.
    layout->addStretch();
}

} // namespace tarvello
