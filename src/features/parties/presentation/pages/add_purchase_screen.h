// The purchase bill entry: one supplier bill with its catalogue lines, line GST and
// totals, what was paid now and how; saving stores the bill (and a new supplier, in the
// same transaction) and raises the stock of every line.
#pragma once

#include "core/models/contact.h"
#include "features/parties/domain/money_flow_rules.h"

#include <QtCore/QDateTime>
#include <QtWidgets/QWidget>

#include <functional>
#include <memory>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace tarvello {

class ContactBloc;
class PartiesRepository;
class ProductBloc;
class SettingsBloc;

class AddPurchaseScreen final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AddPurchaseScreen)

public:
    struct Deps
    {
        std::shared_ptr<PartiesRepository> books;
        ProductBloc *products = nullptr; // the catalogue the picker lists
        ContactBloc *contacts = nullptr; // the vendors of "Pick Vendor"
        SettingsBloc *settings = nullptr; // the currency symbol
        std::function<bool()> canPop;
        std::function<void()> pop;
        std::function<void(const QString &location)> go;
        std::function<void(const QString &text, bool isError)> showMessage;
        std::function<QDateTime()> now; // the current time when empty
    };

    AddPurchaseScreen(Deps deps, std::optional<Contact> supplier, QWidget *parent = nullptr);

    const std::optional<Contact> &selectedSupplier() const { return _supplier; }
    const QList<money_flow::Line> &lines() const { return _lines; }
    money_flow::Totals totals() const { return money_flow::totalsOf(_lines); }
    double gstRate() const { return _gstRate; }
    QDateTime billDate() const { return _billDate; }
    bool isSaving() const { return _saving; }
    QString paymentMode() const;

    void selectSupplier(const Contact &contact);
    // Chooses the product at `index` of the loaded catalogue.
    void pickProduct(int index);
    void addLineItem();
    void removeLine(int index);
    void setBillDate(QDate date);
    void savePurchase();

Q_SIGNALS:
    void saved();

private:
    void renderProducts();
    void renderVendors();
    void renderLines();
    // "Amount Paid Now" takes the grand total until the user types in it.
    void followTotal();
    void setSaving(bool saving);
    void message(const QString &text, bool isError);
    void leave();
    QString money(double amount) const;
    QDateTime now() const;

    Deps _deps;
    std::optional<Contact> _supplier;
    QDateTime _billDate;
    QString _productId;
    double _gstRate = 12;
    bool _saving = false;
    bool _paidTyped = false; // "Amount Paid Now" was typed in: it no longer follows the total
    QList<money_flow::Line> _lines;

    QToolButton *_vendorMenu = nullptr;
    QLineEdit *_name = nullptr;
    QLineEdit *_gstin = nullptr;
    QLineEdit *_phone = nullptr;
    QLineEdit *_billNumber = nullptr;
    QPushButton *_dateButton = nullptr;
    QComboBox *_product = nullptr;
    QLabel *_noProducts = nullptr;
    QLineEdit *_quantity = nullptr;
    QLineEdit *_cost = nullptr;
    QComboBox *_gst = nullptr;
    QWidget *_linesBox = nullptr;
    QVBoxLayout *_linesLayout = nullptr;
    QLabel *_subtotal = nullptr;
    QLabel *_tax = nullptr;
    QLabel *_grand = nullptr;
    QLineEdit *_paid = nullptr;
    QComboBox *_mode = nullptr;
    QLineEdit *_notes = nullptr;
    QLabel *_error = nullptr;
    QPushButton *_headerSave = nullptr;
    QPushButton *_save = nullptr;
};

} // namespace tarvello
