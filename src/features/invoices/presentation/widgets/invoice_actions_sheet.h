// The actions sheet of one invoice: its entries from the top down, in a modal sheet at
// the bottom of the window that scrolls when they do not fit.
#pragma once

#include "core/presentation/widgets/overlay_dialog.h"
#include "features/invoices/domain/invoice_actions.h"

#include <QtCore/QList>

#include <optional>

class QPushButton;

namespace tarvello {

class InvoiceActionsSheet final : public OverlayDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(InvoiceActionsSheet)

public:
    // At most this share of the window's height.
    static constexpr double kMaxHeightShare = 0.85;

    InvoiceActionsSheet(const Invoice &invoice, QWidget *context);

    // The entry chosen; none while open or when dismissed.
    std::optional<invoice_desk::SheetAction> chosen() const { return _chosen; }
    // The entry buttons, top to bottom ("sheetEntry_<n>" by the entry's position).
    const QList<QPushButton *> &entryButtons() const { return _buttons; }

protected:
    QSize contentSize(QSize area) const override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void placeAtBottom();

    std::optional<invoice_desk::SheetAction> _chosen;
    QList<QPushButton *> _buttons;
};

} // namespace tarvello
