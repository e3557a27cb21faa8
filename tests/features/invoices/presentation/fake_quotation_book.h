// An in-memory quotation book for the quotations tab's and editor's tests.
#pragma once

#include "features/invoices/data/quotation_book.h"

#include <QtCore/QMutex>
#include <QtCore/QSemaphore>

#include <atomic>

#include <stdexcept>

namespace tarvello::test {

// Answers the quotation calls from plain lists in memory, so a test can seed data, run the screen
// and then look at what was stored. Public switches steer it: the fail flags make a call throw,
// renumberTo changes the number an insert keeps, and the gate holds back a read of the products.
// The overrides share one mutex, so they may run on a worker thread. sampleQuotation() builds
// entries to put in the list.
class FakeQuotationBook final : public QuotationBook
{
public:
    QList<Quotation> stored;
    QList<Product> catalogue;
    QList<Contact> parties;
    bool failWrites = false;
    bool failCatalogue = false;
    bool failNumber = false;
    // When set, reading the products waits until the test releases catalogueGate.
    std::atomic<bool> holdCatalogue = false;
    QSemaphore catalogueGate;
    std::atomic<int> catalogueReads = 0;
    QString offered = QStringLiteral("QUO-2605-001");
    QString renumberTo; // when set, an insert stores under this number (another took the offer)
    int updates = 0;

    QList<Quotation> quotations() override
    {
        QMutexLocker lock(&_mutex);
        return stored;
    }
    QString nextNumber() override
    {
        QMutexLocker lock(&_mutex);
        if (failNumber)
            throw std::runtime_error("no number");
        return offered;
    }
    QString insert(const Quotation &quotation) override
    {
        QMutexLocker lock(&_mutex);
        if (failWrites)
            throw std::runtime_error("The database is read-only");
        Quotation kept = quotation;
        // The caller learns the number from the return value, since its own quotation stays as it
        // was: with renumberTo at QUO-2605-002, that number is stored and returned, whatever
        // nextNumber() offered.
        if (!renumberTo.isEmpty())
            kept.quotationNumber = renumberTo;
        stored.append(kept);
        return kept.quotationNumber;
    }
    void update(const Quotation &quotation) override
    {
        QMutexLocker lock(&_mutex);
        if (failWrites)
            throw std::runtime_error("The database is read-only");
        // Counts a call that got past failWrites, even when no stored id matches and nothing is
        // replaced.
        ++updates;
        for (Quotation &q : stored) {
            if (q.id == quotation.id)
                q = quotation;
        }
    }
    void remove(const QString &id) override
    {
        QMutexLocker lock(&_mutex);
        if (failWrites)
            throw std::runtime_error("The database is read-only");
        stored.removeIf([&](const Quotation &q) { return q.id == id; });
    }
    QList<Product> products() override
    {
        ++catalogueReads;
        // Waits before the mutex is taken, so the other calls still go through meanwhile. A held
        // read uses up one permit, and clearing the flag does not wake a read already waiting.
        if (holdCatalogue)
            catalogueGate.acquire();
        QMutexLocker lock(&_mutex);
        if (failCatalogue)
            throw std::runtime_error("no catalogue");
        return catalogue;
    }
    QList<Contact> contacts() override
    {
        QMutexLocker lock(&_mutex);
        return parties;
    }

private:
    QMutex _mutex;
};

inline Quotation sampleQuotation(const QString &number, QuotationStatus status, const QString &customer)
{
    Quotation q;
    q.id = QStringLiteral("id_") + number;
    q.quotationNumber = number;
    q.status = status;
    q.customerName = customer;
    q.customerPhone = QStringLiteral("9876543210");
    q.date = QDateTime(QDate(2026, 5, 1), QTime(10, 0));
    q.validUntil = q.date.addDays(15);
    q.createdAt = q.date;
    QuotationItem line;
    line.id = QStringLiteral("l_") + number;
    line.productId = QStringLiteral("p1");
    line.itemName = QStringLiteral("Basmati Rice");
    // The amounts agree: 2 x 250 is 500, 18% of that is 90, and together they make 590, here and
    // in the totals.
    line.quantity = 2;
    line.unitPrice = 250;
    line.taxRate = 18;
    line.taxAmount = 90;
    line.total = 590;
    q.items = { line };
    q.subtotal = 500;
    q.taxAmount = 90;
    q.totalAmount = 590;
    return q;
}

} // namespace tarvello::test
