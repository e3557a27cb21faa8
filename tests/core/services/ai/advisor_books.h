// A small business database in memory, with short ways to seed its rows, for the advisor
// and the assistant's answers.
#pragma once

#include "core/database/sqlite/sqlite_database.h"

#include <QtCore/QString>
#include <QtCore/QVariant>

#include <memory>

namespace tarvello::test {

struct SeedInvoice
{
    QString id;
    QString date; // stored text, "2026-03-15T10:00:00.000"
    double total = 0.0;
    QString status = QStringLiteral("paid");
    double paid = 0.0;
    double remaining = 0.0;
    QVariant contactId; // null: a walk-in sale
    QVariant customerName;
    double subtotal = 0.0;
    double tax = 0.0;
    QVariant paymentMethod;
    QString userId = QStringLiteral("local_default_user");
    QVariant number; // null: "INV-" + id
};

struct SeedLine
{
    QString invoiceId;
    QString productId;
    QVariant name;
    double quantity = 1.0;
    double unitPrice = 0.0;
    double taxRate = 0.0;
    double cost = 0.0; // the purchase price stored with the line
};

struct SeedProduct
{
    QString id;
    QString name;
    QVariant category;
    double stock = 0.0;
    QVariant hsn;
    double purchasePrice = 0.0;
    double sellingPrice = 0.0;
    int active = 1;
    QString userId = QStringLiteral("local_default_user");
};

struct SeedContact
{
    QString id;
    QString name;
    QString type = QStringLiteral("customer");
    QVariant phone;
    double opening = 0.0;
    QString openingType = QStringLiteral("dr");
    double creditLimit = 0.0;
    QString userId = QStringLiteral("local_default_user");
};

class AdvisorBooks
{
public:
    AdvisorBooks();

    std::shared_ptr<sqlite::Database> database() const { return _db; }
    sqlite::Database &sql() const { return *_db; }

    void add(const SeedInvoice &invoice);
    void add(const SeedLine &line);
    void add(const SeedProduct &product);
    void add(const SeedContact &contact);
    // An expense of `amount` on `date`, with a payment method and status (null for none).
    void addExpense(double amount, const QString &date, const QVariant &method = {}, const QVariant &status = {},
        const QVariant &category = {});

private:
    std::shared_ptr<sqlite::Database> _db;
    int _next = 0;
};

} // namespace tarvello::test
