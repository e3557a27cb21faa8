// Universal search over what the shared state holders have loaded: the records it reads,
// the fixed quick actions, and the matcher that builds the result sections.
#pragma once

#include "core/utils/folded_text_index.h"

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QVariant>
#include <QtGui/QRgb>

#include <memory>
#include <optional>

namespace tarvello {

enum class SearchCategory { all, products, invoices, customers, expenses, actions };

struct SearchProduct
{
    QString id;
    QString name;
    QString sku;
    QString barcode;
    QString category;
    double sellingPrice = 0;
    double currentStock = 0;
    bool tracksStock = true; // false for a service: no stock badge
};

struct SearchInvoice
{
    QString invoiceNumber;
    std::optional<QString> customerName;
    std::optional<QString> notes;
    QString invoiceDate; // ISO-8601 local text
    double totalAmount = 0;
    QString status; // as stored: "paid", "pending", "cancelled", ...
};

struct SearchContact
{
    QString id;
    QString name;
    std::optional<QString> phone;
    std::optional<QString> email;
    std::optional<QString> company;
    bool isVendor = false;
    QVariant record; // the Contact handed to the party page
};

struct SearchExpense
{
    std::optional<QString> description;
    double amount = 0;
    QString date;
};

// One snapshot of the holders. A list is absent while its holder has not loaded.
struct SearchData
{
    std::optional<QList<SearchProduct>> products;
    std::optional<QList<SearchInvoice>> invoices;
    std::optional<QList<SearchContact>> contacts;
    std::optional<QList<SearchExpense>> expenses;
};

struct QuickAction
{
    QString title;
    QString subtitle;
    QString route;
    QString icon;
    QRgb color = 0;
};

struct SearchSection
{
    QString title;
    int total = 0; // every match
    QList<int> shown; // indices into the source list, at most 8 (all for actions)
};

struct SearchResults
{
    SearchSection actions;
    SearchSection products;
    SearchSection invoices;
    SearchSection contacts;
    SearchSection expenses;
    bool isEmpty() const;
};

// One result row as shown: title, subtitle, badge and where a click leads.
struct SearchRow
{
    QString title;
    QString subtitle;
    QString badge;
    QRgb badgeColor = 0; // also the colour of the row's symbol tile
    QString route;
    QVariant extra;
};

// Row texts. Money is whole rupees with the default grouping and the given symbol;
// dates read "dd MMM yyyy".
struct SearchRowFormat
{
    static QString money(double amount, const QString &symbol);
    static QString date(const QString &isoText);
    static SearchRow action(const QuickAction &action);
    static SearchRow product(const SearchProduct &product, const QString &symbol);
    static SearchRow invoice(const SearchInvoice &invoice, const QString &symbol);
    static SearchRow contact(const SearchContact &contact);
    static SearchRow expense(const SearchExpense &expense, const QString &symbol);
};

// The lower-cased search text of each list is packed once per loaded list (a list the
// snapshot before had already is not packed again), so each keystroke is one pass over a
// few bytes per record.
class UniversalSearchIndex
{
public:
    static constexpr int maxRowsPerSection = 8;
    static const QList<QuickAction> &quickActions();
    // The amount as the matcher sees it: shortest round-trip text with a decimal point.
    static QString amountText(double amount);

    // Lists that `previous` was made over (the same loaded list, shared) keep its packed text.
    explicit UniversalSearchIndex(
        std::shared_ptr<const SearchData> data, const UniversalSearchIndex *previous = nullptr);
    const SearchData &data() const { return *_data; }
    // `query` is trimmed by the caller; matching ignores case. Empty matches everything.
    SearchResults search(const QString &query, SearchCategory category) const;

private:
    using Packed = std::shared_ptr<const FoldedTextIndex>;
    std::shared_ptr<const SearchData> _data;
    Packed _products;
    Packed _invoices;
    Packed _contacts;
    Packed _expenses;
    Packed _actions;
};

} // namespace tarvello
