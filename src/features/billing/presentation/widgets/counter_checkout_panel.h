// The counter's checkout panel: GST and place-of-supply chips, bill discount and extra
// charges, payment chips and the received amount, the bill summary and net total, the
// print format cards with the design list, and the two save buttons. It keeps no state:
// refresh() draws it from the open bill, and its controls write the bill.
#pragma once

#include "core/models/product.h"

#include <QtWidgets/QWidget>

#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace tarvello {

class FittingChip;

class BusyButton;
class CounterBill;
struct SettingsState;

class CounterCheckoutPanel final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CounterCheckoutPanel)

public:
    struct Hooks
    {
        std::function<void()> changed; // the panel changed the bill
        std::function<void(bool print)> save;
        std::function<void()> openPlaceOfSupply;
        std::function<const Product *(const QString &productId)> findProduct;
    };

    CounterCheckoutPanel(CounterBill &bill, Hooks hooks, QWidget *parent = nullptr);
    ~CounterCheckoutPanel() override;

    void refresh(const SettingsState &settings, bool compact);

    QLineEdit *discountField() const { return _discount; }
    QLineEdit *chargesField() const { return _charges; }
    QLineEdit *receivedField() const { return _received; }
    QPushButton *saveButton() const { return _saveButton; }
    QPushButton *printAndSaveButton() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void summaryLine(const QString &label, const QString &value, QRgb colour = 0);
    static void syncText(QLineEdit *field, const QString &text);

    CounterBill &_bill;
    Hooks _hooks;
    QString _symbol;

    FittingChip *_gstChip = nullptr;
    FittingChip *_placeChip = nullptr;
    QToolButton *_percentPart = nullptr;
    QToolButton *_amountPart = nullptr;
    QLineEdit *_discount = nullptr;
    QLineEdit *_charges = nullptr;
    QLabel *_chargesLabel = nullptr;
    QLabel *_discountApplied = nullptr;
    QList<QToolButton *> _paymentChips;
    QLabel *_receivedLabel = nullptr;
    QLineEdit *_received = nullptr;
    QLabel *_changeBox = nullptr;
    QWidget *_summary = nullptr;
    QVBoxLayout *_summaryLayout = nullptr;
    // The summary's rows (label, value), kept from one drawing to the next.
    QList<QPair<QLabel *, QLabel *>> _summaryRows;
    int _summaryUsed = 0;
    QLabel *_netTotal = nullptr;
    QLabel *_margin = nullptr;
    QList<QToolButton *> _formatCards;
    QWidget *_templateRow = nullptr;
    QComboBox *_templates = nullptr;
    QPushButton *_saveButton = nullptr;
    BusyButton *_printButton = nullptr;
};

} // namespace tarvello
