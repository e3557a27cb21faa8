// The state of reviewing one supplier bill: its lines from the review's opening to its
// save or close, their matches in the catalogue, the supplier and payment fields, the
// bill totals, the bulk actions and the one save. Widget-free, so tests and benchmarks
// build it headless; the review screen shows it and forwards the user's edits.
#pragma once

#include "core/models/contact.h"
#include "core/models/product.h"
#include "core/models/smart_extracted_item.h"
#include "core/net/async_task.h"
#include "features/smart_review/domain/smart_review_backend.h"
#include "features/smart_review/domain/smart_review_rules.h"

#include <QtCore/QDateTime>
#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QLoggingCategory>
#include <QtCore/QObject>

#include <memory>
#include <optional>

Q_DECLARE_LOGGING_CATEGORY(lcSmartReview)

namespace tarvello {

// What the review is opened with.
struct SmartReviewInput
{
    QList<SmartExtractedItem> items;
    std::optional<DocxInvoiceMetadata> metadata;
    std::optional<Contact> supplier; // chosen before the extraction

    // From a route's arguments: "items" (a QList of lines; anything else counts as none),
    // "metadata" and "supplier" (ignored unless of their types).
    static SmartReviewInput fromArgs(const QVariantMap &args);
};

// A short message at the bottom of the screen.
struct SmartReviewMessage
{
    enum class Tone { green, blue, red };
    static constexpr int kDefaultMs = 4000;

    QString text;
    Tone tone = Tone::green;
    int durationMs = kDefaultMs;

    bool operator==(const SmartReviewMessage &) const = default;
};

// What the success dialog shows after a save, and where the screen goes when the dialog
// is closed without one of its actions (back when it can, else `closeRoute`).
struct SmartReviewSuccess
{
    std::optional<QString> code; // the first line's barcode, else its SKU
    QString currencySymbol;
    QString name; // the first line's name, "Restocked Items" without lines
    QString unit; // "pcs" without one
    double quantity = 0; // all lines together
    double price = 0; // the first line's selling price
    int itemCount = 0;
    QList<SmartExtractedItem> lines;
    QString closeRoute; // "/items", or "/finance/contacts" when opened with a supplier
};

class SmartReviewState final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SmartReviewState)

public:
    static constexpr double kSettledPaise = 0.01;

    // Starts matching at once (without waiting for it).
    SmartReviewState(SmartReviewInput input, std::shared_ptr<SmartReviewBackend> backend, QObject *parent = nullptr);
    ~SmartReviewState() override;

    // The lines under review. The bulk actions and the save change them in place.
    const QList<SmartExtractedItem> &items() const { return _items; }
    const std::optional<DocxInvoiceMetadata> &metadata() const { return _metadata; }
    const std::optional<Contact> &inputSupplier() const { return _inputSupplier; }
    bool allTaxInclusive() const { return _allTaxInclusive; }
    bool isSaving() const { return _isSaving; }
    bool isMatching() const { return _passesRunning > 0; }
    // The catalogue product of a line, by line id; none for a line that becomes new.
    const QHash<QString, Product> &matchedProducts() const { return _matchedProducts; }
    std::optional<Product> matchOf(const QString &lineId) const;
    // The code a line's label carries: its product's barcode (else SKU) when matched, so
    // the label finds that product; the line's own code otherwise. None when the matched
    // product has no code yet (the save gives it one).
    std::optional<QString> labelCode(const SmartExtractedItem &line) const;
    // Positions of the lines that become new products and have no code of their own.
    QList<qsizetype> newLinesWithoutCode() const;
    const QList<Contact> &vendorContacts() const { return _vendorContacts; }
    // Goes up whenever a line or a line's match changes (never for the header's fields),
    // so a view redraws its rows, counts and totals only when this moved.
    quint64 linesRevision() const { return _linesRevision; }
    const std::optional<Contact> &matchedSupplier() const { return _matchedSupplier; }

    // The header's fields. Changing the name or GSTIN re-matches the supplier.
    QString supplierName() const { return _supplierName; }
    QString supplierGstin() const { return _supplierGstin; }
    QString supplierPhone() const { return _supplierPhone; }
    QString billNumber() const { return _billNumber; }
    QString paidText() const { return _paidText; }
    QString paymentReference() const { return _paymentReference; }
    QDateTime billDate() const { return _billDate; }
    QString paymentMode() const { return _paymentMode; } // "cash", "upi", "bank_transfer", "cheque", "credit"
    bool recordInKhata() const { return _recordInKhata; }
    bool headerExpanded() const { return _headerExpanded; }
    void setSupplierName(const QString &text);
    void setSupplierGstin(const QString &text);
    void setSupplierPhone(const QString &text);
    void setBillNumber(const QString &text);
    void setPaidText(const QString &text);
    void setPaymentReference(const QString &text);
    void setBillDate(const QDateTime &date);
    void setPaymentMode(const QString &mode);
    void setRecordInKhata(bool on);
    void setHeaderExpanded(bool expanded);

    // The edit sheet's changes: a replaced or added line is matched again.
    void replaceItem(qsizetype index, const SmartExtractedItem &item);
    void addItem(const SmartExtractedItem &item);
    void removeItem(qsizetype index);

    // The bill's figures, rupees, unrounded; the header's printed amounts win.
    smart_review::BillTotals totals() const;
    double subtotal() const { return totals().subtotal; }
    double taxAmount() const { return totals().tax; }
    double cgstAmount() const { return totals().cgst; }
    double sgstAmount() const { return totals().sgst; }
    double totalBill() const { return totals().total; }
    double remainingPayable() const;

    // Reads the catalogue and the parties again and redoes every match. A pass that
    // finishes after a newer one started leaves nothing. Never fails (a failure is
    // logged and leaves what was matched before).
    Async<void> loadCatalogAndMatch();
    // Matches the typed supplier against the saved vendors; an empty phone or GSTIN field
    // takes the vendor's.
    void checkContactMatch();

    // The bulk actions; each reports with `message`.
    void applyBulkMargin(double percent);
    void applySellAtMrp();
    void setAllTaxInclusive(bool inclusive);
    // Gives every new line (not matched to a product) without a code a new in-house code as
    // barcode and SKU. A failure changes no line and shows nothing.
    Async<void> autoGenerateMissingBarcodes();

    // The one write: refusals and failures end with a red `message` and false; success
    // with `saved` and true. A second call while one runs does nothing (false).
    Async<bool> confirmAndSave();

Q_SIGNALS:
    // Something the view shows changed.
    void changed();
    void message(const SmartReviewMessage &message);
    void saved(const SmartReviewSuccess &success);

private:
    struct SupplierPlan;
    SupplierPlan planSupplier(const QString &name, const QString &gstin, const QString &phone,
        const std::optional<QList<Contact>> &parties) const;
    void say(const QString &text, SmartReviewMessage::Tone tone, int durationMs);
    SmartReviewSuccess successOf(const QString &currencySymbol) const;
    void linesEdited() { ++_linesRevision; }

    std::shared_ptr<SmartReviewBackend> _backend;
    QList<SmartExtractedItem> _items;
    std::optional<DocxInvoiceMetadata> _metadata;
    std::optional<Contact> _inputSupplier;
    bool _isSaving = false;
    bool _allTaxInclusive = true;
    QHash<QString, Product> _matchedProducts;
    QList<Contact> _vendorContacts;
    smart_review::VendorIndex _vendorIndex; // of _vendorContacts
    QString _supplierName;
    QString _supplierGstin;
    QString _supplierPhone;
    QString _billNumber;
    QString _paidText = QStringLiteral("0");
    QString _paymentReference;
    QDateTime _billDate;
    QString _paymentMode = QStringLiteral("credit");
    bool _recordInKhata = true;
    bool _headerExpanded = true;
    std::optional<Contact> _matchedSupplier;
    // A supplier made by a save that failed: not written yet, so never the matched one;
    // the next save writes it in its own transaction (once, by its id).
    std::optional<Contact> _pendingSupplier;
    quint64 _matchGeneration = 0;
    quint64 _linesRevision = 0;
    int _passesRunning = 0;
};

} // namespace tarvello

// The bill's header travels in a route's extra value.
Q_DECLARE_METATYPE(tarvello::DocxInvoiceMetadata)
Q_DECLARE_METATYPE(tarvello::SmartReviewMessage)
Q_DECLARE_METATYPE(tarvello::SmartReviewSuccess)
