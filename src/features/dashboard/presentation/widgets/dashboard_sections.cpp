// The home screen's own section builders.
#include "features/dashboard/presentation/widgets/dashboard_sections.h"

#include "core/theme/palette.h"
#include "features/dashboard/presentation/widgets/collections_card.h"
#include "features/dashboard/presentation/widgets/counter_shortcuts.h"
#include "features/dashboard/presentation/widgets/key_figure_tiles.h"
#include "features/dashboard/presentation/widgets/sales_overview_card.h"
#include "features/dashboard/presentation/widgets/stock_alerts.h"

#include <QtWidgets/QBoxLayout>

namespace tarvello {

// Turns a DashboardSectionContext into the home screen's section widgets. Most builders only hand
// the context to a card's constructor; buildBottomSection also arranges three cards by the width
// in force, and buildAdvisorButton may return null. No parent is passed to the widgets, so the
// caller has to place or own what it gets.
QWidget *buildKeyFiguresSection(const DashboardSectionContext &context)
{
    return new KeyFiguresSection(context);
}

QWidget *buildSalesOverviewSection(const DashboardSectionContext &context)
{
    return new SalesOverviewCard(context);
}

QWidget *buildBottomSection(const DashboardSectionContext &context)
{
    auto *section = new QWidget;
    section->setObjectName(QStringLiteral("bottomSection"));
    QWidget *invoices = new RecentInvoicesCard(context);
    QWidget *radar = new StockRadarCard(context);
    QWidget *shortcuts = new CounterShortcutsCard(context);
    // The arrangement is fixed at build time; a change of width needs a new section.
    if (context.wide) {
        auto *row = new QHBoxLayout(section);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(palette::spacing::kLarge);
        // Top alignment keeps the invoices card at its own height instead of stretching it to
        // match the side column; 60 and 40 share out the width.
        row->addWidget(invoices, 60, Qt::AlignTop);
        auto *side = new QVBoxLayout;
        side->setSpacing(palette::spacing::kLarge);
        side->addWidget(radar);
        side->addWidget(shortcuts);
        // The stretch takes the spare height, so the two side cards stay together at the top.
        side->addStretch(1);
        // Joining `side` to the row, which belongs to `section`, is what makes `section` the
        // parent of the two side cards.
        row->addLayout(side, 40);
    } else {
        auto *column = new QVBoxLayout(section);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(palette::spacing::kLarge);
        column->addWidget(invoices);
        column->addWidget(radar);
        column->addWidget(shortcuts);
    }
    return section;
}

QWidget *buildOutOfStockToast(const DashboardSectionContext &context)
{
    return new StockAlertToast(context);
}

QWidget *buildCollectionsSection(const DashboardSectionContext &context)
{
    return new CollectionsCard(context);
}

QWidget *buildAdvisorButton(const DashboardSectionContext &context)
{
    if (!context.openAdvisor)
        return nullptr;
    auto *button = new AdvisorButton;
    // The connection keeps its own copy of the function, so it does not depend on `context`
    // outliving this call, and it ends with the button.
    QObject::connect(button, &QPushButton::clicked, button, context.openAdvisor);
    return button;
}

} // namespace tarvello
