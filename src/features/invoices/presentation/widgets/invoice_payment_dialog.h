// The receive-payment dialog (Udhar wasooli): the amount received now, prefilled with the
// exact due, the payment mode, a note, and "Save Receipt", which stores the payment and
// closes only once it is stored.
#pragma once

#include "core/models/invoice.h"
#include "core/presentation/widgets/overlay_dialog.h"

#include <QtCore/QList>

#include <functional>
#include <memory>

class QLabel;
class QLineEdit;
class QPushButton;

namespace tarvello {

class BusyButton;
class InvoicePaymentBook;

class InvoicePaymentDialog final : public OverlayDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(InvoicePaymentDialog)

public:
    // What was stored: the amount received, the change handed back and the mode.
    using Stored = std::function<void(double amount, double change, const QString &mode)>;

    // `book` takes the payment on a worker thread; `stored` runs on this thread after the
    // dialog has closed on a stored payment.
    InvoicePaymentDialog(
        const Invoice &invoice, std::shared_ptr<InvoicePaymentBook> book, Stored stored, QWidget *context);

    QLineEdit *amountField() const { return _amount; }
    QLineEdit *noteField() const { return _note; }
    QString selectedMode() const { return _mode; }
    // The red line under the amount (hidden while there is nothing to say).
    QLabel *errorLabel() const { return _error; }
    // Whether a payment is being stored.
    bool isSaving() const { return _saving; }

    // Puts the exact due back into the amount field.
    void fillFullDue();
    // Reads the amount and, when it can be taken, stores the payment.
    void save();

    // Refused while a payment is being stored: it closes once the books have answered.
    void reject() override;

private:
    void chooseMode(const QString &mode);
    void showError(const QString &text);

    Invoice _invoice;
    double _due;
    std::shared_ptr<InvoicePaymentBook> _book;
    Stored _stored;
    QString _mode;
    bool _saving = false;
    QLineEdit *_amount = nullptr;
    QLineEdit *_note = nullptr;
    QLabel *_error = nullptr;
    QList<QPushButton *> _chips;
    BusyButton *_saveButton = nullptr;
    QPushButton *_cancelButton = nullptr;
};

} // namespace tarvello
