// The party ledger's money dialogs: receiving a customer's payment against one invoice,
// paying a supplier's bill, correcting what was paid on a bill, and a quick stock-in bill
// from the supplier's ledger. Each waits for its write: it closes (accepted) only once the
// books have taken it, and keeps its input with the error shown when they refuse.
#pragma once

#include "core/models/contact.h"
#include "core/models/invoice.h"
#include "core/utils/json_map.h"
#include "features/parties/domain/money_flow_rules.h"

#include <QtWidgets/QDialog>

#include <functional>
#include <memory>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace tarvello {

class BusyButton;
class PartiesRepository;

// The frame the four dialogs share: a title, the body, an error line, Cancel and the save
// button (the default button, so Return in a field saves).
class LedgerMoneyDialog : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LedgerMoneyDialog)

public:
    // The green note the ledger shows once the dialog was accepted.
    QString successMessage() const { return _success; }
    QString errorText() const;
    bool isSaving() const { return _saving; }
    // Runs the save as its button does.
    virtual void save() = 0;

protected:
    LedgerMoneyDialog(QWidget *parent, std::shared_ptr<PartiesRepository> books, const QString &title,
        const QString &saveLabel, QRgb saveColour);
    QVBoxLayout *body() const { return _body; }
    PartiesRepository &books() const { return *_books; }
    BusyButton *saveButton() const { return _save; }
    void showError(const QString &text);
    // Runs `write` on a worker thread with the dialog held open; accepts with `success`
    // when it returns, shows its error when it throws.
    void runWrite(std::function<QString(PartiesRepository &)> write);
    // A row of checkable chips, one per mode; `picked` runs with the chosen mode.
    QWidget *modeChips(const QStringList &modes, const QString &selected, std::function<void(const QString &)> picked);
    void markChips(const QString &selected);
    void changeEvent(QEvent *event) override;
    QLineEdit *amountField(const QString &objectName);
    // A tinted summary box of one row: `left` at its start, `right` at its end.
    void addSummary(const QString &objectName, QRgb colour, QWidget *left, QWidget *right);
    // `label`, then a "₹ " amount field holding `text` with `buttons` after it.
    QLineEdit *addRupeeField(
        const QString &label, const QString &objectName, const QString &text, const QList<QWidget *> &buttons = {});

private:
    std::shared_ptr<PartiesRepository> _books;
    QVBoxLayout *_body = nullptr;
    QLabel *_error = nullptr;
    BusyButton *_save = nullptr;
    QList<QPushButton *> _chips;
    QString _chosenMode;
    bool _dark = false; // the theme the chips were dressed for
    QString _success;
    bool _saving = false;
};

// "Receive Payment (Udhar Wasooli)" against one invoice.
class ReceivePaymentDialog final : public LedgerMoneyDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ReceivePaymentDialog)

public:
    ReceivePaymentDialog(QWidget *parent, std::shared_ptr<PartiesRepository> books, Invoice invoice, double due);
    QString selectedMode() const { return _mode; }
    void save() override;

private:
    Invoice _invoice;
    double _due = 0;
    QString _mode = money_flow::kReceiptStartMode;
    QLineEdit *_amount = nullptr;
    QLineEdit *_note = nullptr;
};

// "Pay Supplier (Udhar Chukao)" towards one bill's pending due.
class PaySupplierDialog final : public LedgerMoneyDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PaySupplierDialog)

public:
    PaySupplierDialog(QWidget *parent, std::shared_ptr<PartiesRepository> books, JsonMap bill);
    double due() const { return _due; }
    QString selectedMode() const { return _mode; }
    void save() override;

private:
    void pickMode(const QString &mode);

    JsonMap _bill;
    double _due = 0;
    QString _mode = QStringLiteral("UPI");
    QLineEdit *_amount = nullptr;
    QLabel *_referenceLabel = nullptr;
    QLineEdit *_reference = nullptr;
};

// A payment towards the party's opening amount when no invoice or bill carries the due:
// received from a customer or paid to a supplier "on account".
class OnAccountPaymentDialog final : public LedgerMoneyDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(OnAccountPaymentDialog)

public:
    OnAccountPaymentDialog(QWidget *parent, std::shared_ptr<PartiesRepository> books, Contact party, double due);
    double due() const { return _due; }
    // What the books applied, once accepted.
    double applied() const { return _applied; }
    void save() override;

private:
    Contact _party;
    double _due = 0;
    double _applied = 0;
    QString _mode;
    QLineEdit *_amount = nullptr;
    QLineEdit *_reference = nullptr;
};

// "Edit Bill Payment / Udhar": rewrites what was paid on a bill, with no history row.
class AdjustPurchasePaymentDialog final : public LedgerMoneyDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AdjustPurchasePaymentDialog)

public:
    AdjustPurchasePaymentDialog(QWidget *parent, std::shared_ptr<PartiesRepository> books, JsonMap bill);
    QString selectedMode() const { return _mode; }
    void save() override;

private:
    void updateSummary();
    void pickMode(const QString &mode);

    JsonMap _bill;
    double _total = 0;
    QString _mode;
    QLineEdit *_paid = nullptr;
    QLineEdit *_notes = nullptr;
    QLabel *_paidSummary = nullptr;
    QLabel *_dueSummary = nullptr;
};

// "Supplier Purchase (Stock-In)": a quick bill of catalogue items from the ledger.
class RecordPurchaseDialog final : public LedgerMoneyDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RecordPurchaseDialog)

public:
    RecordPurchaseDialog(QWidget *parent, std::shared_ptr<PartiesRepository> books, Contact party,
        std::vector<JsonMap> products, QDateTime now);
    const QList<money_flow::Line> &lines() const { return _lines; }
    double billTotal() const { return money_flow::totalsOf(_lines).total; }
    void addLine();
    void removeLine(int index);
    void pickProduct(int index);
    void pickMode(const QString &mode);
    void save() override;

private:
    void renderLines();
    void updateReference();

    Contact _party;
    std::vector<JsonMap> _products;
    QDateTime _now;
    QList<money_flow::Line> _lines;
    QComboBox *_product = nullptr;
    QLineEdit *_billNumber = nullptr;
    QLineEdit *_quantity = nullptr;
    QLineEdit *_cost = nullptr;
    QWidget *_linesBox = nullptr;
    QVBoxLayout *_linesLayout = nullptr;
    QLabel *_total = nullptr;
    QLineEdit *_paid = nullptr;
    QComboBox *_mode = nullptr;
    QLabel *_referenceLabel = nullptr;
    QLineEdit *_reference = nullptr;
};

// The purchase bills list's "Record Payment": a further payment towards one bill, kept in
// the supplier's payment history like the ledger's.
class BillPaymentDialog final : public LedgerMoneyDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BillPaymentDialog)

public:
    BillPaymentDialog(QWidget *parent, std::shared_ptr<PartiesRepository> books, JsonMap bill, QString currencySymbol);
    double due() const { return _due; }
    void save() override;

private:
    JsonMap _bill;
    double _due = 0;
    QString _symbol;
    QLineEdit *_amount = nullptr;
    QComboBox *_mode = nullptr;
};

} // namespace tarvello
