// The party books of the business database behind the parties repository.
#include "features/parties/presentation/bloc/parties_repository.h"

#include "core/database/database_helper.h"

#include <nlohmann/json.hpp>

namespace tarvello {
namespace {

class DatabasePartiesRepository final : public PartiesRepository
{
public:
    std::vector<JsonMap> getContacts() override { return db().getContacts(); }
    void insertContact(const JsonMap &contact) override { db().insertContact(contact); }
    void updateContact(const JsonMap &contact) override { db().updateContact(contact); }
    std::vector<JsonMap> getExpenses() override { return db().getExpenses(); }
    void insertExpense(const JsonMap &expense) override { db().insertExpense(expense); }
    void deleteExpense(const QString &expenseId) override { db().deleteExpense(expenseId); }
    JsonMap getFinancePageData() override { return db().getFinancePageData(); }
    std::vector<JsonMap> getInvoicePayments(const QString &contactId, const QString &customerName) override
    {
        return db().getInvoicePayments(contactId, customerName);
    }
    std::vector<JsonMap> getPurchases() override { return db().getPurchases(); }
    std::vector<JsonMap> getPurchaseItems(const QString &purchaseId) override
    {
        return db().getPurchaseItems(purchaseId);
    }
    std::vector<JsonMap> getPurchasePayments(const QString &supplierId, const QString &supplierName) override
    {
        return db().getPurchasePayments(supplierId, supplierName);
    }
    double recordInvoicePayment(const QString &invoiceId, const std::optional<QString> &note,
        const QString &paymentMethod, double amount) override
    {
        return db().recordInvoicePayment(invoiceId, note, paymentMethod, amount);
    }
    void recordPurchasePayment(const std::optional<QString> &note, const QString &paymentMethod,
        const QString &purchaseId, const std::optional<QString> &reference, double amount) override
    {
        db().recordPurchasePayment(note, paymentMethod, purchaseId, reference, amount);
    }
    void updatePurchasePaymentStatus(const std::optional<QString> &notes, const QString &paymentMethod,
        const QString &purchaseId, double paidAmount) override
    {
        db().updatePurchasePaymentStatus(notes, paymentMethod, purchaseId, paidAmount);
    }
    void insertPurchaseWithItems(
        const JsonMap &purchase, const std::vector<JsonMap> &items, const std::optional<JsonMap> &newSupplier) override
    {
        DatabaseHelper::PurchaseExtras extras;
        extras.newSupplier = newSupplier;
        db().insertPurchaseWithItems(purchase, items, extras);
    }
    std::vector<JsonMap> getProducts() override { return db().getProducts(); }
    std::vector<JsonMap> getDoctors() override { return db().getDoctors(); }
    void insertDoctor(const JsonMap &doctor) override { db().insertDoctor(doctor); }
    void deleteDoctor(const QString &doctorId) override { db().deleteDoctor(doctorId); }

private:
    static DatabaseHelper &db() { return DatabaseHelper::instance(); }
};

} // namespace

std::shared_ptr<PartiesRepository> databasePartiesRepository()
{
    return std::make_shared<DatabasePartiesRepository>();
}

} // namespace tarvello
