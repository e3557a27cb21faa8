// The party ledger (khata): a customer's invoices and payments received, or a supplier's
// bills with their items and payments made, with the totals and pending udhar.
#pragma once

#include "core/models/contact.h"
#include "features/parties/domain/ledger_rules.h"

#include <QtCore/QDateTime>
#include <QtCore/QHash>
#include <QtCore/QSet>
#include <QtCore/QVariant>
#include <QtWidgets/QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QDialog;
class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace tarvello {

class AppBackButton;
class ChangeWatch;
class InvoiceBloc;
class LedgerMoneyDialog;
class MutationNotifier;
class PartiesRepository;

class ContactDetailScreen final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ContactDetailScreen)

public:
    static constexpr int kBackButtonWidth = 1024;

    struct Deps
    {
        InvoiceBloc *invoices = nullptr; // whose loaded list the customer view reads (without readInvoices)
        // Reads the customer's own invoices from the books, given every party's id; runs on
        // a worker with the ledger's other reads, after every change of `changes`. When set,
        // the ledger shows these, and neither reads nor asks for the sales holder's list.
        std::function<QList<Invoice>(const Contact &party, const QSet<QString> &partyIds)> readInvoices;
        std::shared_ptr<PartiesRepository> books; // payments, bills and bill items
        // The shared loads the refresh sends, in this order; any may be empty.
        std::function<void()> loadInvoices;
        std::function<void()> loadContacts;
        std::function<void()> loadFinance;
        std::function<void()> loadProducts;
        std::function<void()> loadDashboard;
        // Opens a location on top; `onClosed` runs once it was closed again.
        std::function<void(const QString &location, const QVariant &extra, std::function<void()> onClosed)> push;
        std::function<bool()> canPop;
        std::function<void()> pop;
        std::function<void(const QString &location)> go;
        std::function<void(const QString &text, bool isError)> showMessage;
        std::function<QString()> clickToChatBase; // config::kDefaultClickToChatUrl when empty
        std::function<QDateTime()> now;
        // The change signal: a payment, bill or sale of this party recorded elsewhere
        // reloads the ledger in place. None: only the screen's own actions reload it.
        MutationNotifier *changes = nullptr;
    };

    ContactDetailScreen(Deps deps, Contact party, QWidget *parent = nullptr);

    const Contact &party() const { return _party; }
    bool isVendor() const { return _party.type == ContactType::vendor; }
    bool isLoading() const { return _loading; }
    int selectedSegment() const { return _segment; }
    void selectSegment(int segment);
    // Figures and rows as shown now.
    ledger::Totals totals() const;
    QList<ledger::Row> rows() const;
    const std::vector<JsonMap> &bills() const { return _bills; }
    const std::vector<JsonMap> &payments() const { return _payments; }
    bool billItemsCached(const QString &purchaseId) const { return _itemCache.contains(purchaseId); }
    // Rows made per step as the list is scrolled to its end.
    static constexpr int kRowPage = 40;

    // Sends the shared loads in order, then reads the ledger's own lists again.
    void refreshAll();
    // Opens or closes a bill's items, reading them the first time.
    void toggleBillItems(const QString &purchaseId);
    // Sends the WhatsApp payment reminder.
    void sendReminder();

    // The money dialogs. Each opens over the ledger and, once its write was taken, the
    // ledger refreshes and shows the dialog's green note.
    void showReceivePaymentDialog(const Invoice &invoice);
    void showPaySupplierDialog(const JsonMap &bill);
    void showAdjustPurchasePaymentDialog(const JsonMap &bill);
    // Reads the catalogue first; opens nothing when the ledger has closed by then.
    void showRecordPurchaseDialog();
    // "Pay Supplier": the first bill with something due; with none, the opening amount
    // on account when it is due, else the first bill.
    void paySupplier();
    // A payment towards the opening amount when no invoice or bill carries the due.
    void showOnAccountPaymentDialog();
    // What is still due of the party's opening amount.
    // Paid so far towards the opening amount (which stays as entered), and what is left of it.
    double openingPaid() const;
    double openingDue() const;

Q_SIGNALS:
    void extraDataLoaded();
    void dialogOpened(QDialog *dialog);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void loadExtraData();
    void render();
    // Appends the next `count` rows of the segment shown.
    void buildMoreRows(int count);
    // Builds the next page while the end of the rows built is within a page of the view.
    void fillToTheEnd();
    QList<Invoice> partyInvoices(bool *loaded = nullptr, bool *loading = nullptr) const;
    QWidget *ledgerRow(const ledger::Row &row, QWidget *parent);
    QWidget *invoiceCard(const Invoice &invoice, QWidget *parent);
    QWidget *billCard(const JsonMap &bill, QWidget *parent);
    QWidget *billItems(const QString &purchaseId, QWidget *parent);
    QWidget *paymentRow(const JsonMap &payment, QWidget *parent);
    QDateTime now() const;
    void leave();
    void openDialog(LedgerMoneyDialog *dialog);

    Deps _deps;
    Contact _party; // as opened; only an on-account payment lowers its opening amount
    std::vector<JsonMap> _payments;
    double _openingPaidUnread = 0; // paid on account since the payments were last read
    std::vector<JsonMap> _bills;
    std::optional<QList<Invoice>> _invoices; // the customer's own, once read (readInvoices)
    std::optional<QSet<QString>> _partyIds; // every party's id, once read
    QSet<QString> _expanded;
    QSet<QString> _reading;
    QHash<QString, std::vector<JsonMap>> _itemCache;
    bool _loading = true;
    int _segment = 0;
    quint64 _extraGeneration = 0;
    bool _extraLoaded = false;
    ChangeWatch *_changes = nullptr;

    AppBackButton *_back = nullptr;
    QLabel *_billedValue = nullptr;
    QLabel *_paidValue = nullptr;
    QLabel *_balanceValue = nullptr;
    QPushButton *_reminder = nullptr;
    QPushButton *_paySupplier = nullptr;
    QPushButton *_onAccount = nullptr;
    QList<QPushButton *> _segments;
    QWidget *_list = nullptr;
    QVBoxLayout *_listLayout = nullptr;
    QScrollArea *_scroll = nullptr;
    // The rows of the segment shown are made a page at a time: `_makeRow` makes the one
    // at an index, `_rowsBuilt` of `_rowCount` are made, all of `_rowsSegment`.
    std::function<QWidget *(int)> _makeRow;
    int _rowCount = 0;
    int _rowsBuilt = 0;
    int _rowsSegment = -1;
};

} // namespace tarvello
