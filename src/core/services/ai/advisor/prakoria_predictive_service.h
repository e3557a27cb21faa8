// The rule-based business advisor: bundle offers for slow stock, a GST bookkeeping scan,
// expected collections, festival demand, quick item entry and courteous reminders. It reads
// the books and keeps nothing between calls.
#pragma once

#include "core/services/ai/predictive_advisor.h"

#include <QtCore/QString>

#include <functional>
#include <memory>

namespace tarvello {

namespace sqlite {
class Database;
}

class PrakoriaPredictiveService final : public PredictiveAdvisor
{
public:
    // Where the books come from. Defaults: DatabaseHelper's open connection and the
    // signed-in account's owner id, read at every call.
    struct Source
    {
        std::function<std::shared_ptr<sqlite::Database>()> database;
        std::function<QString()> ownerId;
    };

    PrakoriaPredictiveService();
    explicit PrakoriaPredictiveService(Source source);

    bool isAvailable() const override { return true; }
    std::vector<JsonMap> getFestivalDemandPredictions() override;
    JsonMap getCashflowPredictions() override;
    JsonMap scanGstAnomalies(std::size_t listed) override;
    std::vector<JsonMap> generateDeadStockCombos() override;

    // A one-line product description ("sugar 50 kg buy 40 sell 45 gst 5 hsn 1701") as a
    // product: name, purchasePrice, sellingPrice, mrp, taxRate, currentStock, unit,
    // hsnCode, batchNumber (the last two null when absent). A blank text gives only name
    // "New Product" and both prices 0. Never fails.
    static JsonMap parseQuickItemInput(const QString &text);
    // The text of a polite payment reminder for one invoice. Never fails.
    static QString generatePoliteWhatsAppReminder(
        const QString &customerName, const QString &invoiceNumber, double amount);
    // "₹" and the amount with exactly two decimals, no grouping.
    static QString _currency(double amount);

private:
    Source _source;
};

} // namespace tarvello
