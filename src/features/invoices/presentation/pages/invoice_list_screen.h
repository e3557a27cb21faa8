// The invoice desk: the header with its three tabs (invoices, quotations, the invoice
// studio) and, on wide windows, the "New Invoice" button with the new-sale shortcut.
#pragma once

#include "features/invoices/presentation/invoice_desk_actions.h"
#include "features/invoices/presentation/widgets/invoices_tab.h"
#include "features/invoices/presentation/widgets/quotations_tab.h"

#include <QtWidgets/QWidget>

class QLabel;
class QPushButton;
class QStackedWidget;
class QTabBar;

namespace tarvello {

class ImmersiveScreenHeader;

class InvoiceListScreen final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(InvoiceListScreen)

public:
    // Windows narrower than this get the short tab labels.
    static constexpr int kNarrowWidth = 600;
    // From this width on: the "New Invoice" button and the compact header.
    static constexpr int kWideWidth = 900;

    struct Deps
    {
        // The tab's card handlers left empty are those of `desk`.
        InvoicesTab::Deps tab;
        InvoiceDeskActions::Deps desk;
        // Settings, catalogue, counter and preview left empty are those of `desk`.
        QuotationsTab::Deps quotations;
        // Replaces the current location ("New Invoice" goes to the counter).
        std::function<void(const QString &location)> go;
    };

    explicit InvoiceListScreen(Deps deps, QWidget *parent = nullptr);

    InvoicesTab *invoicesTab() const { return _invoices; }
    QuotationsTab *quotationsTab() const { return _quotations; }
    InvoiceDeskActions *deskActions() const { return _desk; }
    QTabBar *tabBar() const { return _tabs; }
    // The floating button, or null while the window is narrower than kWideWidth.
    QPushButton *newInvoiceButton() const;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void applyWidth();
    void placeButton();
    void updateShortcutBadge();

    Deps _deps;
    InvoiceDeskActions *_desk = nullptr;
    ImmersiveScreenHeader *_header = nullptr;
    QTabBar *_tabs = nullptr;
    QStackedWidget *_views = nullptr;
    InvoicesTab *_invoices = nullptr;
    QuotationsTab *_quotations = nullptr;
    QPushButton *_newInvoice = nullptr;
    int _layoutClass = -1; // 0 narrow, 1 middle, 2 wide
};

} // namespace tarvello
