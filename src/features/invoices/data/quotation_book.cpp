// Quotations, products and parties in the business database.
#include "features/invoices/data/quotation_book.h"

#include "core/database/database_helper.h"
#include "core/database/database_rows.h"
#include "core/database/sqlite/sqlite_database.h"
#include "core/platform/clock.h"
#include "core/platform/platform_services.h"

#include <QtCore/QDebug>

namespace tarvello {

namespace {

// Stands between the quotation screens and the database helper, turning row maps into model
// objects and back. Reads pass each map through the model's fromMap, and writes hand toMap() to
// the helper. The class keeps no state: every call goes to DatabaseHelper::instance() afresh, so a
// list fetched before a write does not show that write.
class DatabaseQuotationBook final : public QuotationBook
{
public:
    QList<Quotation> quotations() override
    {
        // Read once before the loop, so all rows of one list are built against the same moment
        // even if the clock moves on meanwhile.
        const QDateTime now = platform::clock().now();
        QList<Quotation> result;
        for (const JsonMap &row : DatabaseHelper::instance().getQuotations()) {
            // One unreadable row must not hide the others.
            try {
                result.append(Quotation::fromMap(row, now));
            } catch (const std::exception &error) {
                qDebug() << "QuotationBook::quotations: skipped a row:" << error.what();
            }
        }
        return result;
    }

    QString nextNumber() override { return DatabaseHelper::instance().getNextQuotationNumber(); }

    QString insert(const Quotation &quotation) override
    {
        DatabaseHelper &helper = DatabaseHelper::instance();
        helper.insertQuotation(quotation.toMap());
        // The insert may have renumbered it; the row under its id says how.
        const std::optional<JsonMap> row = db::selectOne(*helper.database(),
            QStringLiteral("SELECT quotation_number FROM quotations WHERE id = ?"), { quotation.id });
        // If the row or its number cannot be found, the number the caller offered is returned.
        // When the offered 7 was taken and the row was stored as 8, the caller gets 8.
        return row ? db::optText(*row, "quotation_number").value_or(quotation.quotationNumber)
                   : quotation.quotationNumber;
    }

    void update(const Quotation &quotation) override { DatabaseHelper::instance().updateQuotation(quotation.toMap()); }

    void remove(const QString &quotationId) override { DatabaseHelper::instance().deleteQuotation(quotationId); }

    QList<Product> products() override
    {
        QList<Product> result;
        // Unlike quotations(), there is no catch per row: an exception from one product leaves the
        // whole call, and no partial list is returned.
        for (const JsonMap &row : DatabaseHelper::instance().getProducts())
            result.append(Product::fromMap(row));
        return result;
    }

    QList<Contact> contacts() override
    {
        QList<Contact> result;
        for (const JsonMap &row : DatabaseHelper::instance().getContacts())
            result.append(Contact::fromMap(row));
        return result;
    }
};

} // namespace

std::shared_ptr<QuotationBook> databaseQuotationBook()
{
    return std::make_shared<DatabaseQuotationBook>();
}

} // namespace tarvello
