// The home screen's collections card ("Collections & Cash Flow") and its recent invoices
// card ("Live Counter Invoices").
#pragma once

#include "features/dashboard/presentation/widgets/dashboard_sections.h"

#include "core/presentation/widgets/tap_target.h"

#include <QtWidgets/QFrame>

namespace tarvello {

// How the window's money splits between cash, bank and UPI, and customer credit: one
// stacked bar, three rows with amounts and shares, then the payables and the margin.
class CollectionsCard final : public QFrame
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CollectionsCard)

public:
    explicit CollectionsCard(const DashboardSectionContext &context, QWidget *parent = nullptr);

    // The stacked bar's segments as drawn: (colour, flex weight).
    QList<QPair<QRgb, int>> barSegments() const { return _segments; }

private:
    QList<QPair<QRgb, int>> _segments;
};

// A tap target row or tile of the home screen cards: focusable, Enter, Return, Space or a
// click activates it.
class DashboardTapTarget : public TapTarget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DashboardTapTarget)

public:
    explicit DashboardTapTarget(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

    QRgb _accent = 0;
    bool _framed = false; // drawn as a tile with a border, else only tinted on hover and focus
};

// The newest invoices (at most six rows), each leading to the invoice desk; with no
// invoices, a block that starts a new bill.
class RecentInvoicesCard final : public QFrame
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RecentInvoicesCard)

public:
    static constexpr int kRows = 6;

    explicit RecentInvoicesCard(const DashboardSectionContext &context, QWidget *parent = nullptr);
};

} // namespace tarvello
