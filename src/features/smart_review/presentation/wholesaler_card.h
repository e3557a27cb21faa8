// The first entry of the review list: who supplied the bill, whether it goes into the
// supplier's ledger, its date, number and payment, and the bill's totals.
#pragma once

#include "features/smart_review/domain/smart_review_rules.h"

#include <QtCore/QDate>
#include <QtWidgets/QFrame>

#include <functional>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace tarvello {

class SmartReviewState;
class ToggleSwitch;

class WholesalerCard final : public QFrame
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(WholesalerCard)

public:
    // `pickDate` asks for a day between the bounds starting at the given one; it answers
    // through the callback, or not at all when cancelled.
    using DatePicker = std::function<void(QDate initial, QDate first, QDate last, std::function<void(QDate)> picked)>;

    WholesalerCard(SmartReviewState &state, QString currencySymbol, std::function<QDateTime()> now, DatePicker pickDate,
        QWidget *parent = nullptr);

    // Shows the state again, keeping the text and cursor of the field being typed in.
    void refresh();
    // Sets the payment mode as its drop-down does, with the paid-amount rule.
    void choosePaymentMode(const QString &mode);
    void openDatePicker();

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

Q_SIGNALS:
    void resized();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    bool event(QEvent *event) override;

private:
    void restyle();
    static void setText(QLineEdit *field, const QString &text);
    static void setTone(QLabel *label, const QString &tone);

    SmartReviewState &_state;
    QString _symbol;
    std::function<QDateTime()> _now;
    DatePicker _pickDate;
    bool _dark = false;
    QWidget *_heading = nullptr;
    QLabel *_shopTile = nullptr;
    QLabel *_status = nullptr;
    QLabel *_due = nullptr;
    QPushButton *_arrow = nullptr;
    QWidget *_body = nullptr;
    ToggleSwitch *_record = nullptr;
    QLabel *_recordIcon = nullptr;
    QWidget *_fields = nullptr;
    QLineEdit *_name = nullptr;
    QLineEdit *_gstin = nullptr;
    QLineEdit *_phone = nullptr;
    QLineEdit *_billNumber = nullptr;
    QPushButton *_date = nullptr;
    QComboBox *_mode = nullptr;
    QWidget *_referenceBox = nullptr;
    QLabel *_referenceLabel = nullptr;
    QLineEdit *_reference = nullptr;
    QWidget *_panel = nullptr;
    QLabel *_total = nullptr;
    QLineEdit *_paid = nullptr;
    QLabel *_remaining = nullptr;
    QWidget *_taxRow = nullptr;
    QLabel *_taxable = nullptr;
    QLabel *_cgstCaption = nullptr;
    QLabel *_cgst = nullptr;
    QLabel *_sgstCaption = nullptr;
    QLabel *_sgst = nullptr;
    QLabel *_gst = nullptr;
    bool _refreshing = false;
    bool _restyling = false;
    std::optional<bool> _styledRecord;
    // The bill's figures as last shown, and the lines revision they were worked out from:
    // a keystroke in the fields does not add the lines up again.
    smart_review::BillTotals _totals;
    std::optional<quint64> _totalsOf;
};

} // namespace tarvello
