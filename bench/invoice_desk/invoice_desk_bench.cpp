// The invoice desk on a big shop: one search keystroke over 10,000, 50,000 and 100,000
// invoices of three lines with 5,000 parties (keys and groups worked out beforehand, once
// per holder state), and that one-time working out itself.
#include "features/invoices/domain/invoice_desk.h"

#include <benchmark/benchmark.h>

#include <map>
#include <memory>

using namespace tarvello;

namespace {

constexpr int kContacts = 5000;

QList<Contact> parties()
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

QList<Invoice> sales(int count)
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
        invoice.date = start.addSecs(-qint64(i) * 600);
        if (i % 5 == 0) {
            invoice.customerName = QStringLiteral("Walk-in Customer");
        } else if (i % 5 == 1) {
            invoice.customerName = QStringLiteral("Shop %1").arg(i % 997);
        } else {
            invoice.contactId = QStringLiteral("c%1").arg(i % kContacts);
        }
        invoice.totalAmount = 100 + i % 900;
        invoice.paidAmount = i % 3 == 0 ? 0 : invoice.totalAmount;
        invoice.remainingAmount = invoice.totalAmount - invoice.paidAmount;
        invoice.status = i % 50 == 0 ? InvoiceStatus::cancelled : InvoiceStatus::paid;
        invoice.taxAmount = i % 2 ? 18 : 0;
        for (int line = 0; line < 3; ++line) {
            InvoiceItem item;
            item.itemNameSnapshot = items.at((i + line * 3) % items.size());
            item.quantity = 1 + line;
            invoice.items.append(item);
        }
        invoices.append(invoice);
    }
    return invoices;
}

const invoice_desk::InvoiceDeskIndex &indexOf(int count)
{
    static std::map<int, std::unique_ptr<invoice_desk::InvoiceDeskIndex>> built;
    auto &slot = built[count];
    if (!slot)
        slot = std::make_unique<invoice_desk::InvoiceDeskIndex>(sales(count), parties());
    return *slot;
}

// The keystroke that turns "customer 12" into "customer 123": a few parties match, the
// list narrows to the first one's invoices.
void BM_SearchKeystroke(benchmark::State &state)
{
    const invoice_desk::InvoiceDeskIndex &index = indexOf(int(state.range(0)));
    invoice_desk::DeskChoices choices;
    choices.searchQuery = QStringLiteral("customer 123");
    for (auto _ : state) {
        invoice_desk::DeskView view = invoice_desk::derive(index, choices);
        benchmark::DoNotOptimize(view.visible.data());
    }
}
BENCHMARK(BM_SearchKeystroke)->Arg(10000)->Arg(50000)->Arg(100000)->Unit(benchmark::kMillisecond);

// A keystroke that matches no party: every invoice's own texts are searched.
void BM_ItemSearchKeystroke(benchmark::State &state)
{
    const invoice_desk::InvoiceDeskIndex &index = indexOf(int(state.range(0)));
    invoice_desk::DeskChoices choices;
    choices.searchQuery = QStringLiteral("paracetamol");
    for (auto _ : state) {
        invoice_desk::DeskView view = invoice_desk::derive(index, choices);
        benchmark::DoNotOptimize(view.visible.data());
    }
}
BENCHMARK(BM_ItemSearchKeystroke)->Arg(10000)->Arg(50000)->Arg(100000)->Unit(benchmark::kMillisecond);

// What a new holder state costs once: indexes, keys, groups and profiles.
void BM_BuildIndex(benchmark::State &state)
{
    const QList<Invoice> invoices = sales(int(state.range(0)));
    const QList<Contact> contacts = parties();
    for (auto _ : state) {
        invoice_desk::InvoiceDeskIndex index(invoices, contacts);
        benchmark::DoNotOptimize(&index);
    }
}
BENCHMARK(BM_BuildIndex)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();
