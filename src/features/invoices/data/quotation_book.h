// Where the quotations tab and editor read and write quotations, and where the editor
// reads the catalogue and the parties it suggests from.
#pragma once

#include "core/models/contact.h"
#include "core/models/product.h"
#include "core/models/quotation.h"

#include <QtCore/QList>
#include <QtCore/QString>

#include <memory>

namespace tarvello {

// Synchronous; callable from any thread. Writes throw the database's errors, whose what()
// is the sentence the user sees.
class QuotationBook
{
public:
    virtual ~QuotationBook() = default;
    // The owner's quotations, newest date first; empty when the query fails.
    virtual QList<Quotation> quotations() = 0;
    // The next free number, offered when a new quotation's editor opens.
    virtual QString nextNumber() = 0;
    // Stores a new quotation and returns the number it was stored under: the offered one,
    // or the next free one when another quotation took it meanwhile.
    virtual QString insert(const Quotation &quotation) = 0;
    virtual void update(const Quotation &quotation) = 0;
    virtual void remove(const QString &quotationId) = 0;
    // The active products and all parties; throws when either cannot be read.
    virtual QList<Product> products() = 0;
    virtual QList<Contact> contacts() = 0;
};

// The book of the business database (DatabaseHelper::instance()).
std::shared_ptr<QuotationBook> databaseQuotationBook();

} // namespace tarvello
