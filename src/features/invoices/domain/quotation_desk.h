// What the quotations tab and the quotation editor work out, without widgets: the key
// figures, status chips, filter and search of the tab, the card's texts, the questions
// asked before a delete or a conversion, and the editor's lines, totals, suggestions,
// validity and the record it saves. Line tax and totals are whole paise, halves away from
// zero, so the editor, the card and the printed document show one figure.
#pragma once

#include "core/models/contact.h"
#include "core/models/product.h"
#include "core/models/quotation.h"
#include "features/invoices/domain/invoice_actions.h"

#include <QtCore/QDateTime>
#include <QtCore/QList>
#include <QtCore/QString>

#include <optional>
#include <vector>

namespace tarvello::quotation_desk {

// The four key figures, from all loaded quotations (never the filtered list).
struct QuotationFigures
{
    int count = 0;
    int openCount = 0; // status open, lapsed ones included
    double openValue = 0; // sum of their totals
    int converted = 0;
    int conversionRate = 0; // whole percent, see conversionRate()
};
QuotationFigures figures(const QList<Quotation> &quotations);

// converted of total as a whole percent, truncated, counted in whole numbers so that 29
// of 100 reads 29; 0 when there are none.
int conversionRate(int converted, int total);

// "₹" and the amount rounded to whole rupees, halves away from zero, no grouping.
QString wholeRupees(double amount);
// "₹" and the amount to the paisa: "₹590.00".
QString rupees(double amount);

struct KpiCard
{
    QString title;
    QString value;
};
// "Total Quotes", "Open Estimate Value", "Converted to Sale", "Conversion Rate".
QList<KpiCard> kpiCards(const QuotationFigures &figures);

struct StatusChip
{
    QString label;
    QString value; // "all", "open", "converted", "expired"
};
QList<StatusChip> statusChips(const QuotationFigures &figures);

// Whether `quotation` passes the chip `filter` at `now` (an unknown value passes all) and
// the search `query` as typed (trimmed and case-folded here).
bool passesFilter(const Quotation &quotation, const QString &filter, const QDateTime &now);
bool matchesSearch(const Quotation &quotation, const QString &query);
// What the search looks through, folded once when the quotations are read rather than on
// every key: number, customer and item names in lower case, and the phone as stored.
struct SearchText
{
    QString folded;
    QString phone;
};
SearchText searchText(const Quotation &quotation);
std::vector<SearchText> searchTexts(const QList<Quotation> &quotations);
// The same answer as matchesSearch on the quotation the text was made from.
bool matchesSearch(const SearchText &text, const QString &query);
// The indexes of the quotations that stay, in load order; `texts` are searchTexts(quotations).
std::vector<int> visible(const QList<Quotation> &quotations, const std::vector<SearchText> &texts,
    const QString &filter, const QString &query, const QDateTime &now);

// The badge of a card: converted, else lapsed, else open.
enum class Badge { open, expired, converted };
Badge badge(const Quotation &quotation, const QDateTime &now);
QString badgeText(Badge badge);

// "City Traders • 98765…", with "Walk-in Customer" and "No phone" for absent values.
QString partyLine(const Quotation &quotation);
// "05 May 2026 • Valid until 20 May" or "… • No expiry".
QString dateLine(const Quotation &quotation);
// "2 Item(s): Rice (x2), Installation (x1)".
QString itemsLine(const Quotation &quotation);
// Edit and Convert to Invoice are offered only while the status is open.
bool canEdit(const Quotation &quotation);
// "Billed as #INV-…" for a converted quotation that names its invoice, else empty.
QString billedTag(const Quotation &quotation);

// The card's empty panel.
inline const QString kNoQuotations = QStringLiteral("No Quotations Found");
inline const QString kFirstTimeHint
    = QStringLiteral("Create your first price estimate for institutional or retail buyers.");
inline const QString kNoMatchHint = QStringLiteral("Try adjusting your search query or filter chips.");

using Question = invoice_desk::Question;
// Both answered no by "Cancel".
Question deleteQuestion(const Quotation &quotation);
Question convertQuestion(const Quotation &quotation);
// Why a quotation cannot go to the counter (it is billed already), or empty.
QString conversionRefusal(const Quotation &quotation);
// "Quotation QUO-… deleted".
QString deletedMessage(const Quotation &quotation);
// The print's job name "Quotation_" + number and its document title.
QString printJobName(const Quotation &quotation);
inline const QString kPrintTitle = QStringLiteral("ESTIMATE / QUOTATION");
inline const QString kPrintNotice = QStringLiteral("Generating Quotation / Estimate PDF...");

// --- The editor -----------------------------------------------------------------------

// A product's quotation price: its selling price when above 0, else its MRP.
double quotationPrice(const Product &product);
// "Rice (₹120.0)": the price as the shortest text that reads back, always with a point.
QString productSuggestion(const Product &product);

// The line's amount, tax and total from its quantity, unit price, tax rate and discount,
// in whole paise: amount = price × quantity, tax = rate % of the amount,
// total = amount + tax − discount. A tax-inclusive line keeps its GST inside the price,
// as the counter does: taxable = (amount − discount) / (1 + rate %), tax = rate % of
// that, total = taxable + tax. Everything else of the line stays.
QuotationItem withQuantity(QuotationItem line, double quantity);

// A new catalogue line (quantity 1, `id` given) for `product`.
QuotationItem productLine(const Product &product, const QString &id);
// Adds `product`: the first line of the same product gets one more, else a new line.
void addProduct(QList<QuotationItem> &items, const Product &product, const QString &newId);
// Plus and Minus: Minus at 1 or below removes the line.
void increase(QList<QuotationItem> &items, int row);
void decrease(QList<QuotationItem> &items, int row);

// The custom item dialog's fields as typed.
struct CustomItemInput
{
    QString name;
    QString quantity = QStringLiteral("1");
    QString rate;
    QString gst = QStringLiteral("0");
};
struct CustomItemResult
{
    std::optional<QuotationItem> line; // none: refused
    QString quantityError; // shown under the quantity field when it refuses the quantity
};
// An empty name or a rate not above 0 is refused without a message; an unreadable
// quantity reads 1, a quantity of 0 or below is refused with kQuantityAboveZero.
CustomItemResult customItem(const CustomItemInput &input, const QString &id, qint64 nowMs);
inline const QString kQuantityAboveZero = QStringLiteral("Quantity must be above 0");

// The footer's sums, in whole paise.
struct Totals
{
    qint64 subtotal = 0;
    qint64 tax = 0;
    qint64 discount = 0;
    qint64 total = 0; // subtotal + tax − discount, never below 0
};
Totals totals(const QList<QuotationItem> &items);
// "Total Items: 2 • Subtotal: ₹500.00 • GST: ₹90.00".
QString footerLine(const QList<QuotationItem> &items, const Totals &totals);

// The validity an edit reopens with: whole days from the date to the validity date, at
// least 1 and at most 365; `fallback` without a validity date.
int validityDays(const Quotation &quotation, int fallback);
// The offered validity choices.
inline constexpr int kValidityChoices[] = { 7, 15, 30, 60 };

// The terms a new quotation starts with.
QString defaultNotes(int validityDays);

// The two refusals of a save.
inline const QString kNameRequired = QStringLiteral("Please enter a customer / business name for the quotation");
inline const QString kItemsRequired = QStringLiteral("Please add at least 1 item to the quotation");
// A save while codes entered in the product search still wait for the catalogue.
inline const QString kCodesWaiting
    = QStringLiteral("The product list is still being read; the codes entered meanwhile are added once it arrives");

// What the editor holds when it saves.
struct EditorValues
{
    QString number;
    QDateTime date;
    int validityDays = 15;
    QString customerName;
    QString phone;
    QString address;
    QString notes;
    QList<QuotationItem> items;
};
// The refusal of a save, or empty when the values can be saved.
QString refusal(const EditorValues &values);
// The quotation to store: `edited` keeps its id, status and creation time; a new one
// takes `newId`, status open and `now`.
Quotation build(
    const EditorValues &values, const std::optional<Quotation> &edited, const QString &newId, const QDateTime &now);
// "✅ Quotation QUO-… created successfully! (Inventory unaffected)".
QString savedMessage(const QString &storedNumber);

// Matching in memory over the loaded lists, lower-cased once.
class Suggestions
{
public:
    Suggestions() = default;
    Suggestions(QList<Product> products, QList<Contact> contacts);

    const QList<Product> &products() const { return _products; }
    const QList<Contact> &contacts() const { return _contacts; }
    // Indexes into products(), in list order: the name contains the text (either case) or
    // the barcode contains it as typed; none for an empty text. At most `limit`.
    std::vector<int> products(const QString &text, int limit) const;
    // Indexes into contacts(): name (either case) or phone (as typed).
    std::vector<int> contacts(const QString &text, int limit) const;

private:
    QList<Product> _products;
    QList<Contact> _contacts;
    std::vector<QString> _productNames;
    std::vector<QString> _contactNames;
};

} // namespace tarvello::quotation_desk
