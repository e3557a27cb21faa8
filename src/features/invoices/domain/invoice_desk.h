// What the invoice desk's Invoices tab shows, worked out from the loaded invoices and
// parties and the tab's choices: identity keys, customer groups and profiles, the filter
// and search, the key figures, and the texts of the customer summary card and statement.
// No widgets; the tab only shows the value it gets.
#pragma once

#include "core/models/contact.h"
#include "core/models/invoice.h"

#include <QtCore/QDate>
#include <QtCore/QDateTime>
#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QPair>
#include <QtCore/QString>
#include <QtCore/QUrl>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace tarvello::invoice_desk {

// Amounts as the desk writes them: "₹", thousands separators, to the paisa with decimals
// only when not whole (12345.6 reads ₹12,345.60, 12000 reads ₹12,000).
QString money(double amount);
// "05 Mar 2025", in English whatever the system's locale.
QString dateText(const QDateTime &when);
// The age of `when` on `today`: "Today", "Yesterday", "N days ago" (below 30, negative
// values included), "N mos ago" (30 to 364 days, whole months of 30 days), "N.N yrs ago".
QString relativeDate(const QDate &today, const QDateTime &when);

// Cancelled by its status.
bool isCancelled(const Invoice &invoice);

// One filter chip of the tab, in the order shown.
struct FilterChip
{
    QString label;
    QString value;
};
const QList<FilterChip> &filterChips();
// Whether `invoice` passes the chip `filter` (an unknown value lets every invoice pass).
bool passesFilter(const Invoice &invoice, const QString &filter);

// The status word of an invoice card: "CANCELLED", "PAID", "PARTIAL" or "UNPAID".
QString statusWord(const Invoice &invoice);

// One invoice as the desk keeps it: what its card, the key figures, the chips, the search
// and the statement read of it. Its lines are kept in the list, by name and quantity.
struct DeskInvoice
{
    QString id;
    QString invoiceNumber;
    QDateTime date;
    std::optional<QString> contactId;
    std::optional<QString> customerName;
    std::optional<QString> doctorName;
    std::optional<QString> customFieldLabel;
    std::optional<QString> customFieldValue;
    double totalAmount = 0;
    double paidAmount = 0;
    double remainingAmount = 0;
    double taxAmount = 0;
    InvoiceStatus status = InvoiceStatus::pending;
    std::size_t firstLine = 0; // into the list's lines
    int lineCount = 0;
};
bool isCancelled(const DeskInvoice &invoice);
bool passesFilter(const DeskInvoice &invoice, const QString &filter);

// The desk's sales list: the invoices newest date first (the read order among equal dates)
// and every line as its name, kept once per distinct name, and its quantity.
struct DeskList
{
    std::vector<DeskInvoice> invoices;
    QStringList names;
    std::vector<int> lineNames; // into names
    std::vector<double> lineQuantities;

    // Appends `invoice` with `lines` (its lines whole or in brief: only the name and the
    // quantity are kept).
    void append(const Invoice &invoice, const QList<InvoiceItem> &lines);
    // Appends a line to invoice `invoice` (an index into invoices), after its others.
    void appendLine(std::size_t invoice, const QString &name, double quantity);
    // The number of `name` in names, added when new.
    int nameNumber(const QString &name);
    static DeskList of(const QList<Invoice> &invoices);
    // Appends every invoice of `more`, with its lines, after these.
    void appendAll(const DeskList &more);

private:
    QHash<QString, int> _nameAt;
};

// The parties a desk list is read against, each found once by id and by name (where two
// share an id or a name, the one earlier in the list wins).
class DeskParties
{
public:
    explicit DeskParties(QList<Contact> contacts);

    const QList<Contact> &contacts() const { return _contacts; }
    // The index into contacts() of the party with id `id`, -1 for none.
    int byId(const QString &id) const { return _byId.value(id, -1); }
    // The index of the party whose name, trimmed and lower-cased, is `name`; -1 for none.
    int byName(const QString &name) const { return _byName.value(name, -1); }
    // The party a bill is grouped under: the one its contact id names, else the one of its
    // name; -1 for none.
    int groupContact(const std::optional<QString> &contactId, const std::optional<QString> &customerName) const;
    // The customer identity key of a bill (see InvoiceDeskIndex::identityKey).
    QString identityKey(
        const QString &id, const std::optional<QString> &contactId, const std::optional<QString> &customerName) const;

private:
    QList<Contact> _contacts;
    QHash<QString, int> _byId;
    QHash<QString, int> _byName;
};

// The invoices and parties of one state, with everything that does not depend on the
// tab's choices worked out once: the contact indexes, every invoice's identity key, card
// contact and search text, the customer groups and their profiles.
class InvoiceDeskIndex
{
public:
    InvoiceDeskIndex(const QList<Invoice> &invoices, QList<Contact> contacts);
    InvoiceDeskIndex(std::shared_ptr<const DeskList> list, QList<Contact> contacts);

    int size() const { return int(_list->invoices.size()); }
    const DeskInvoice &row(int i) const { return _list->invoices[std::size_t(i)]; }
    // Invoice `i` as its card shows it: the fields of DeskInvoice, with each line holding
    // only its invoice, name and quantity. Whatever shows, prints or edits the bill reads
    // it whole by its id.
    Invoice invoice(int i) const;
    const std::shared_ptr<const DeskList> &list() const { return _list; }
    const QList<Contact> &contacts() const { return _contacts; }
    // The customer identity key of invoice `i` ("phone_", "contact_", "name_" or
    // "walk_in_" and the rest).
    const QString &identityKey(int i) const { return _keys[std::size_t(i)]; }
    // The contact an invoice card shows: the first party whose id is the invoice's
    // contact id; never found by name.
    const Contact *cardContact(int i) const;
    // The lower-cased texts of the invoice's own fields a search looks through, one per
    // line; the names of its lines are searched apart (matches()).
    const QString &searchText(int i) const { return _searchTexts[std::size_t(i)]; }
    // Which of the list's distinct line names contain `query` (lower-cased): worked out
    // once per query, for matches().
    std::vector<bool> namesContaining(const QString &query) const;
    // Whether invoice `i`'s own texts or one of its lines' names contain `query`.
    bool matches(int i, const QString &query, const std::vector<bool> &names) const;
    // All invoices, newest date first (the loaded order among equal dates).
    const std::vector<int> &byDate() const { return _byDate; }
    qint64 dateKey(int i) const { return _dates[std::size_t(i)]; }

    struct Group;
    const std::vector<Group> &groups() const { return _groups; }

private:
    std::shared_ptr<const DeskList> _list;
    QList<Contact> _contacts;
    std::vector<QString> _lowerNames; // the list's names lower-cased
    std::vector<QString> _keys;
    std::vector<int> _cardContacts; // index into _contacts, -1 for none
    std::vector<QString> _searchTexts;
    std::vector<qint64> _dates;
    std::vector<int> _byDate;
    std::vector<Group> _groups;
};

// The summary of one customer group.
struct CustomerProfile
{
    QString key;
    QString customerName;
    std::optional<QString> phone; // as stored; none without a contact
    std::optional<Contact> contact;
    std::vector<int> invoices; // indexes into the index's invoices, newest first, cancelled included
    double lifetimeValue = 0; // the sums leave cancelled invoices out
    double totalPaid = 0;
    double totalDue = 0;
    int activeBills = 0; // invoices that are not cancelled
    QDateTime firstPurchaseAt;
    QDateTime lastPurchaseAt;
    QList<QPair<QString, int>> topItems; // largest quantity first

    int billCount() const { return int(invoices.size()); }
    // The lifetime value over the bills it sums (cancelled ones out of both); 0 without any.
    double averageOrderValue() const;
    // "⭐ VIP Client", "👤 Customer" or "🛒 Frequent Buyer".
    QString badge() const;
    // "New Bill for " and the name up to its first blank.
    QString newBillLabel() const;
    // The first character of the name upper-cased, "C" for an empty name.
    QString avatarLetter() const;
};

struct InvoiceDeskIndex::Group
{
    CustomerProfile profile;
    QString matchText; // lower-cased name, phone, contact ids and customer names, one per line
};

// What the tab's choices are.
struct DeskChoices
{
    QString filter = QStringLiteral("all");
    QString searchQuery; // trimmed and lower-cased
    std::optional<QString> selectedCustomerKey;
    bool sortNewestFirst = true;
};

struct KeyFigures
{
    double totalInvoiced = 0;
    double collected = 0;
    double due = 0;
    int count = 0;
};

// One page of the desk's list without a search, as read from the books: the figures over
// every invoice the chip lets pass, and the page's invoices in the chosen order.
struct DeskPage
{
    KeyFigures figures;
    DeskList bills;
};

// A typed search read from the books: one page of what it shows, and its figures.
struct DeskSearchQuery
{
    QString query; // trimmed and lower-cased, not empty
    QString filter = QStringLiteral("all");
    bool newestFirst = true;
    int offset = 0;
    int count = 0; // the bills of the page; none with 0
    bool figures = false; // the key figures over every bill that matches
    QList<Contact> contacts;
    // Asked now and then while the books are read; true stops the read (it throws).
    std::function<bool()> abandoned;
};

struct DeskSearch
{
    // Where the query matches a customer group: every bill of each group that may match,
    // with its lines, in the sales holder's order; the view is derived from them. Else none,
    // and `page` holds the bills whose own texts or lines match.
    std::shared_ptr<const DeskList> parties;
    DeskPage page;
};

// What the tab shows for one set of choices.
struct DeskView
{
    std::vector<const CustomerProfile *> profiles; // into the index; valid while it lives
    const CustomerProfile *selected = nullptr;
    std::optional<QString> selectedCustomerKey; // the screen keeps this as its choice
    std::vector<int> visible; // indexes into the index's invoices, in the chosen order
    KeyFigures figures;
};

// Profiles only while the query is not empty; the selection falls back to the first
// profile and is dropped when none matches. Linear in the invoices and groups.
DeskView derive(const InvoiceDeskIndex &index, const DeskChoices &choices);

// "2 parties match \"query\":".
QString partyStripHeading(int count, const QString &query);
// "Customer since …  •  Last bill: … (relative)".
QString customerSinceLine(const CustomerProfile &profile, const QDate &today);
// "3 (Avg ₹1,000)".
QString billsCountText(const CustomerProfile &profile);
// Whether the due tile is an alert (more than 0.01 due).
bool dueIsAlert(const CustomerProfile &profile);

// The account statement for WhatsApp, every line ended by a line feed. `businessName`
// absent reads "our store"; the UPI lines come only with a due above 0 and a UPI id.
QString statementText(const CustomerProfile &profile, const InvoiceDeskIndex &index,
    const std::optional<QString> &businessName, const std::optional<QString> &upiId);
// The chat link that carries the statement: to the profile's phone when it has ten or more
// digits, else without a recipient.
QUrl statementLink(const CustomerProfile &profile, const QString &statement);

} // namespace tarvello::invoice_desk
