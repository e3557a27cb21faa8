// Two customers of one name on the business database: each one's receipts stay its own,
// and an old receipt with the name and no party goes by the name.
#include "database_test_support.h"
#include "features/parties/presentation/bloc/parties_repository.h"

#include <nlohmann/json.hpp>

#include <algorithm>

using namespace tarvello;
using namespace tarvello::test;

namespace {

class PartyIdentityTest : public DatabaseTest
{
protected:
    void addContact(const char *id)
    {
        db()->execute(QStringLiteral("INSERT INTO contacts (id, user_id, name, type, created_at) VALUES "
                                     "(?, 'local_default_user', 'Ramesh', 'customer', '2026-01-05T10:00:00.000')"),
            { QString::fromLatin1(id) });
    }
    // `contact` is a QVariant so that a receipt can carry SQL NULL, from QVariant(), as well as an
    // empty or an unknown id. The invoice id stays empty: these receipts belong to no bill.
    void addReceipt(const char *id, const QVariant &contact, const char *name)
    {
        db()->execute(QStringLiteral("INSERT INTO invoice_payments (id, user_id, invoice_id, contact_id, "
                                     "customer_name, amount, payment_method, date, created_at) VALUES (?, "
                                     "'local_default_user', '', ?, ?, 10, 'Cash', '2026-03-01T10:00:00.000', "
                                     "'2026-03-01T10:00:00.000')"),
            { QString::fromLatin1(id), contact, QString::fromLatin1(name) });
    }
    QStringList receiptsOf(const char *contact)
    {
        QStringList ids;
        for (const JsonMap &row :
            databasePartiesRepository()->getInvoicePayments(QString::fromLatin1(contact), q("Ramesh")))
            ids.append(readString(row, "id"));
        // Sorted so that the comparison does not rest on the order of the query.
        std::sort(ids.begin(), ids.end());
        return ids;
    }
};

} // namespace

TEST_F(PartyIdentityTest, ReceiptsGoByThePartyTheyNameAndOnlyOrphansByName)
{
    addContact("r1");
    addContact("r2");
    addReceipt("p1", q("r1"), "Ramesh");
    addReceipt("p2", q("r2"), "Ramesh");
    // The leading space and the small letters show that the name match ignores both.
    addReceipt("old", QVariant(), " ramesh");
    addReceipt("empty", q(""), "RAMESH");
    // No contact r9 exists, so this receipt falls back to its name like those with no party at
    // all.
    addReceipt("gone", q("r9"), "Ramesh");
    addReceipt("suresh", QVariant(), "Suresh");
    // Both customers are called Ramesh, so the three orphans appear under each. The receipts that
    // name a living party do not cross over: p1 stays with r1 and p2 with r2, while Suresh's is in
    // neither list.
    EXPECT_EQ(receiptsOf("r1"), (QStringList { q("empty"), q("gone"), q("old"), q("p1") }));
    EXPECT_EQ(receiptsOf("r2"), (QStringList { q("empty"), q("gone"), q("old"), q("p2") }));
}
