// The party ledger's rules: which bills and invoices are the party's, what is still due,
// the totals and running balance, the rows of the ledger and the payment reminder.
#pragma once

#include "core/models/contact.h"
#include "core/models/invoice.h"
#include "core/utils/json_map.h"

#include <QtCore/QDateTime>
#include <QtCore/QList>
#include <QtCore/QSet>
#include <QtCore/QString>
#include <QtCore/QUrl>

#include <optional>
#include <vector>

namespace tarvello::ledger {

// Money as the ledger shows it: "₹" and the default grouping, to the paisa: decimals only
// when the amount is not whole (1499.6: "₹1,499.60"; 1500: "₹1,500").
QString money(double amount);

// What one invoice still asks of the customer: nothing when paid, cancelled or a draft;
// else the stored remaining amount, else total less paid, never below 0.
double invoiceDue(const Invoice &invoice);
// Whether an invoice is open with more than 0.01 due.
bool invoiceIsPending(const Invoice &invoice);
// "INV-" and the part of the number after its last "-": "INV-2024-0007" gives "INV-0007".
QString shortInvoiceNumber(const QString &invoiceNumber);

// A party's or a row's name as the ledger compares it: trimmed and lower-cased.
QString normalisedName(const QString &name);

// The party's invoices: those whose contact is the party; an invoice with no contact, or
// one whose contact is not among `knownIds` (the ids of every party in the books), is the
// party's when its customer name is the party's name (trimmed, ignoring case). Two parties
// of one name so never see each other's bills. With `knownIds` null only invoices without a
// contact go by name. In the order given.
QList<Invoice> partyInvoices(
    const QList<Invoice> &invoices, const Contact &party, const QSet<QString> *knownIds = nullptr);
// The party's bills among purchase rows, by supplier id, and by supplier name as above.
std::vector<JsonMap> partyBills(
    const std::vector<JsonMap> &purchases, const Contact &party, const QSet<QString> *knownIds = nullptr);

// A bill's number: its reference, else its purchase number, else "Bill".
QString billNumber(const JsonMap &bill);
// A bill's remaining amount: as stored, else total less paid held between 0 and the total
// (a negative total leaves nothing due).
double billRemaining(const JsonMap &bill);

struct Totals
{
    double billed = 0; // total invoiced or purchased
    double paid = 0; // total received or paid
    double balance = 0; // pending udhar, never below 0
};
// A customer's figures; without loaded invoices (`invoices` empty optional) the balance
// is the party's pending due and both totals 0. `openingPaid` is what was paid towards the
// opening amount, which stays as entered (see openingPaid below).
Totals customerTotals(const Contact &party, const std::optional<QList<Invoice>> &invoices, double openingPaid = 0);
// A supplier's figures from its bills.
Totals supplierTotals(const Contact &party, const std::vector<JsonMap> &bills, double openingPaid = 0);
// What the payment rows of `party` (its ledger's payments) paid towards its opening
// amount: the rows that name the opening in place of an invoice or bill.
double openingPaid(const Contact &party, const std::vector<JsonMap> &payments);

// One row of "All Transactions".
struct Row
{
    bool isBill = false;
    QDateTime date;
    QString title;
    QString subtitle;
    double amount = 0;
    double paid = 0;
    double remaining = 0;
    bool isPending = false;
};
// The rows of a customer (invoices, then payments) or a supplier (bills, then payments),
// newest first. `now` stands in for a missing or unreadable date.
QList<Row> customerRows(const QList<Invoice> &invoices, const std::vector<JsonMap> &payments, const QDateTime &now);
QList<Row> supplierRows(const std::vector<JsonMap> &bills, const std::vector<JsonMap> &payments, const QDateTime &now);

// Which bill "Pay Supplier" opens: the first with more than 0.01 stored as remaining, else
// the first; nothing without bills.
std::optional<std::size_t> payTarget(const std::vector<JsonMap> &bills);

// The reminder: the message and the click-to-chat link (whatsapp::chatLink) with no
// phone number (the user picks the chat), the message in the query parameter "text".
QString reminderText(const QString &partyName, double balance);
QUrl reminderUrl(const QString &clickToChatBase, const QString &message);

// A quantity as the bill items show it: no decimals when whole, else two.
QString quantityText(double quantity);

} // namespace tarvello::ledger
