// The quotation editor: customer with suggestions from the parties, phone, validity,
// lines from the catalogue (typed name or a scanned barcode) or typed as custom items,
// quantity buttons, terms and running totals. The form shows as soon as a new quotation
// has its number (an edit at once); the catalogue and the parties are read once, off the
// UI thread, meanwhile, and searched in memory once they arrive. Saving stores the
// quotation alone: stock, payments and the ledgers stay as they are.
#pragma once

#include "core/models/quotation.h"
#include "core/presentation/widgets/overlay_dialog.h"
#include "features/invoices/domain/quotation_desk.h"

#include <QtCore/QDateTime>
#include <QtCore/QStringList>

#include <functional>
#include <memory>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;

namespace tarvello {

class BusyButton;
class Clock;
class QuotationBook;

// A field's suggestions under it: arrows move, Enter picks, Escape closes.
class SuggestionPopup final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SuggestionPopup)

public:
    // The list is a child of `host`, drawn over it under `field`.
    SuggestionPopup(QLineEdit *field, QWidget *host, const QString &objectName);

    void show(const QStringList &texts);
    void hide();
    bool isShown() const;
    QListWidget *list() const { return _list; }

Q_SIGNALS:
    void picked(int row);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QLineEdit *_field;
    QWidget *_host;
    QListWidget *_list;
};

// The small dialog of a custom item or service.
class CustomQuotationItemDialog final : public OverlayDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CustomQuotationItemDialog)

public:
    // `added` gets each line the dialog adds, just before it closes.
    CustomQuotationItemDialog(QWidget *context, std::function<QString()> newId, const Clock *clock,
        std::function<void(const QuotationItem &)> added);

    QLineEdit *nameField() const { return _name; }
    QLineEdit *quantityField() const { return _quantity; }
    QLineEdit *rateField() const { return _rate; }
    QLineEdit *gstField() const { return _gst; }
    QLabel *quantityError() const { return _quantityError; }
    // Reads the fields and adds the line, or stays open when they are refused.
    void add();

private:
    std::function<QString()> _newId;
    const Clock *_clock;
    std::function<void(const QuotationItem &)> _added;
    QLineEdit *_name = nullptr;
    QLineEdit *_quantity = nullptr;
    QLineEdit *_rate = nullptr;
    QLineEdit *_gst = nullptr;
    QLabel *_quantityError = nullptr;
};

class CreateQuotationDialog final : public OverlayDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CreateQuotationDialog)

public:
    struct Deps
    {
        std::shared_ptr<QuotationBook> book; // the database's when null
        const Clock *clock = nullptr; // the platform clock when null
        std::function<QString()> newId; // random UUIDs when empty
    };

    // `quotation` is the one to edit (none: a new one); `onSaved` runs after each save,
    // before the dialog closes.
    CreateQuotationDialog(
        QWidget *context, Deps deps, std::optional<Quotation> quotation, std::function<void()> onSaved);
    ~CreateQuotationDialog() override;
    // Shows the editor over `context`'s window; it deletes itself once closed.
    static CreateQuotationDialog *show(
        QWidget *context, Deps deps, std::optional<Quotation> quotation, std::function<void()> onSaved);

    // Until the form shows: a new quotation's number is being read.
    bool isLoading() const { return _loading; }
    // While the form shows but the catalogue and the parties are still being read: typing,
    // custom items and saving work; suggestions appear once they arrive, and codes entered
    // meanwhile are added then.
    bool isCatalogueLoading() const { return _catalogueLoading; }
    bool isSaving() const { return _saving; }
    // Whether the catalogue and the parties could not be read when the editor opened.
    bool loadFailed() const { return _loadFailed; }
    // Product search texts entered (Enter) while the catalogue is being read, in order.
    const QStringList &waitingCodes() const { return _waitingCodes; }
    QString quotationNumber() const { return _number; }
    QDateTime quotationDate() const { return _date; }
    int validityDays() const { return _validityDays; }
    const QList<QuotationItem> &items() const { return _items; }
    QString address() const { return _address; }
    // Empty until the catalogue arrives, and after it failed.
    const quotation_desk::Suggestions &suggestions() const;

    QLineEdit *customerField() const { return _customer; }
    QLineEdit *phoneField() const { return _phone; }
    QComboBox *validityChoice() const { return _validity; }
    QLineEdit *productSearch() const { return _search; }
    QPlainTextEdit *notesField() const { return _notes; }
    QPushButton *customItemButton() const { return _customButton; }
    QPushButton *saveButton() const;
    SuggestionPopup *customerSuggestions() const { return _customerPopup; }
    SuggestionPopup *productSuggestions() const { return _productPopup; }
    QLabel *footerLine() const { return _footer; }
    QLabel *totalLine() const { return _total; }

    void addProduct(const Product &product);
    void openCustomItem();
    void addLine(const QuotationItem &line);
    void save();

    // Refused while the quotation is being stored.
    void reject() override;

Q_SIGNALS:
    // The form shows (a new quotation has its number, or the fallback one).
    void ready();
    // The catalogue and the parties have arrived, or could not be read (loadFailed()).
    void catalogueArrived();
    // A save was stored under `number`.
    void stored(const QString &number);

protected:
    QSize contentSize(QSize area) const override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    struct CatalogueRead;
    void load();
    void showForm();
    void readCatalogue();
    void takeCatalogue(std::shared_ptr<const quotation_desk::Suggestions> lists, const QString &error);
    void waitForCatalogue();
    void rebuildLines();
    void refreshTotals();
    void refreshCustomerSuggestions();
    void refreshProductSuggestions();
    void pickContact(int row);
    void pickProduct(int row);
    void chooseValidity(int index);
    QDateTime now() const;
    QString newId() const;

    Deps _deps;
    std::optional<Quotation> _edited;
    std::function<void()> _onSaved;
    bool _dark = false;
    bool _loading = true;
    bool _saving = false;
    bool _catalogueLoading = true;
    bool _loadFailed = false;
    QString _number;
    QDateTime _date;
    int _validityDays = 15;
    QString _address;
    QList<QuotationItem> _items;
    // Shared with the thread that built it, and handed to one to be freed: 50,000
    // products take a noticeable while to free on the UI thread.
    std::shared_ptr<const quotation_desk::Suggestions> _catalogue;
    QStringList _waitingCodes;
    std::vector<int> _shownContacts;
    std::vector<int> _shownProducts;

    QStackedWidget *_pages = nullptr;
    QLabel *_title = nullptr;
    QLabel *_subtitle = nullptr;
    QLabel *_catalogueNotice = nullptr;
    QLabel *_loadWarning = nullptr;
    QLineEdit *_customer = nullptr;
    QLineEdit *_phone = nullptr;
    QComboBox *_validity = nullptr;
    QLineEdit *_search = nullptr;
    QPushButton *_customButton = nullptr;
    QWidget *_linesBox = nullptr;
    QVBoxLayout *_lines = nullptr;
    QPlainTextEdit *_notes = nullptr;
    QLabel *_footer = nullptr;
    QLabel *_total = nullptr;
    QPushButton *_cancel = nullptr;
    BusyButton *_save = nullptr;
    SuggestionPopup *_customerPopup = nullptr;
    SuggestionPopup *_productPopup = nullptr;
};

} // namespace tarvello
