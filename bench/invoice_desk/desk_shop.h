// A big shop for the invoice desk benchmarks: 5,000 parties and any number of sales of
// three lines, every customer key kind among them.
#pragma once

#include "core/models/contact.h"
#include "core/models/invoice.h"

#include <QtCore/QDateTime>
#include <QtCore/QList>
#include <QtCore/QStringList>

namespace tarvello::bench_shop {

// sales() wraps its contact ids at this number, so an id it writes belongs to a party that
// parties() returns. Both functions must keep using the same constant.
constexpr int kContacts = 5000;

// Ids run from c0 to c4999 in list order. Party 7 gets the phone "+91 9000000007", while party 8
// gets just "8".
inline QList<Contact> parties()
{
    QList<Contact> contacts;
    contacts.reserve(kContacts);
    for (int c = 0; c < kContacts; ++c) {
        Contact contact;
        contact.id = QStringLiteral("c%1").arg(c);
        contact.name = QStringLiteral("Customer %1 Traders").arg(c);
        // Every fourth party has a short number, so all key kinds occur.
        contact.phone
            = c % 4 == 0 ? QStringLiteral("%1").arg(c) : QStringLiteral("+91 9%1").arg(c, 9, 10, QLatin1Char('0'));
        contacts.append(contact);
    }
    return contacts;
}

// A sale depends only on its position, so a smaller shop is the beginning of a larger one and runs
// are repeatable. A count of 0 gives an empty list.
inline QList<Invoice> sales(int count)
{
    static const QStringList items { QStringLiteral("Basmati Rice 5kg"), QStringLiteral("Toor Dal 1kg"),
        QStringLiteral("Sunflower Oil 1L"), QStringLiteral("Sugar 1kg"), QStringLiteral("Paracetamol 650"),
        QStringLiteral("Green Tea 100g"), QStringLiteral("Detergent 2kg") };
    QList<Invoice> invoices;
    invoices.reserve(count);
    const QDateTime start(QDate(2025, 3, 31), QTime(18, 0));
    for (int i = 0; i < count; ++i) {
        Invoice invoice;
        invoice.id = QStringLiteral("inv%1").arg(i);
        invoice.invoiceNumber = QStringLiteral("INV-%1").arg(i, 6, 10, QLatin1Char('0'));
        // The list runs from newest to oldest in steps of ten minutes: sale 144 lies 86,400
        // seconds before the start. The cast comes before the multiplication so that the product
        // is worked out in 64 bits.
        invoice.date = start.addSecs(-qint64(i) * 600);
        // Of five sales in a row, one is a walk-in, one has only a typed name and three point to a
        // party. As 5,000 is a multiple of 5, wrapping keeps this remainder: sale 5002 goes to c2,
        // and parties such as c0 and c1 get no sale.
        if (i % 5 == 0) {
            invoice.customerName = QStringLiteral("Walk-in Customer");
        } else if (i % 5 == 1) {
            invoice.customerName = QStringLiteral("Shop %1").arg(i % 997);
        } else {
            invoice.contactId = QStringLiteral("c%1").arg(i % kContacts);
        }
        invoice.totalAmount = 100 + i % 900;
        // Every third sale leaves its whole total open: sale 3 has 103 remaining, sale 4 has paid
        // its 104 in full.
        invoice.paidAmount = i % 3 == 0 ? 0 : invoice.totalAmount;
        invoice.remainingAmount = invoice.totalAmount - invoice.paidAmount;
        invoice.status = i % 50 == 0 ? InvoiceStatus::cancelled : InvoiceStatus::paid;
        invoice.taxAmount = i % 2 ? 18 : 0;
        for (int line = 0; line < 3; ++line) {
            InvoiceItem item;
            // The offsets 0, 3 and 6 stay different modulo 7, so a sale does not repeat an item.
            // Sale 5 takes entries 5, 1 and 4: Green Tea, Toor Dal and Paracetamol. Changing the
            // number of items can break this.
            item.itemNameSnapshot = items.at((i + line * 3) % items.size());
            item.quantity = 1 + line;
            invoice.items.append(item);
        }
        invoices.append(invoice);
    }
    return invoices;
}

} // namespace tarvello::bench_shop
