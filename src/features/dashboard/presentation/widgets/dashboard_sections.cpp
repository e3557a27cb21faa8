// The home screen's own section builders.
#include "features/dashboard/presentation/widgets/dashboard_sections.h"

#include "core/theme/palette.h"
#include "features/dashboard/presentation/widgets/key_figure_tiles.h"
#include "features/dashboard/presentation/widgets/sales_overview_card.h"
#include "features/dashboard/presentation/widgets/stock_alerts.h"

#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLabel>

namespace tarvello {

namespace {

// A card that holds the place of one not built here.
QWidget *placeholderCard(const char *name, const QString &caption)
{
    auto *card = new QFrame;
    card->setObjectName(QLatin1String(name));
    card->setProperty("role", QStringLiteral("card"));
    card->setMinimumHeight(120);
    auto *layout = new QVBoxLayout(card);
    layout->setContentsMargins(
        palette::spacing::kLarge, palette::spacing::kLarge, palette::spacing::kLarge, palette::spacing::kLarge);
    auto *label = new QLabel(caption);
    label->setProperty("role", QStringLiteral("secondary"));
    layout->addWidget(label, 0, Qt::AlignTop | Qt::AlignLeft);
    return card;
}

} // namespace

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
    QWidget *invoices = placeholderCard("recentInvoicesCard", QStringLiteral("Live Counter Invoices"));
    QWidget *radar = new StockRadarCard(context);
    QWidget *shortcuts = placeholderCard("quickShortcutsCard", QStringLiteral("Counter Quick Actions"));
    if (context.wide) {
        auto *row = new QHBoxLayout(section);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(palette::spacing::kLarge);
        row->addWidget(invoices, 60, Qt::AlignTop);
        auto *side = new QVBoxLayout;
        side->setSpacing(palette::spacing::kLarge);
        side->addWidget(radar);
        side->addWidget(shortcuts);
        side->addStretch(1);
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

} // namespace tarvello
