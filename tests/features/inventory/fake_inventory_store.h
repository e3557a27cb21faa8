// An in-memory inventory store for the restock, batch hub and return screens, with
// switches for failures and a log of the writes.
#pragma once

#include "features/inventory/data/inventory_store.h"

#include <QtCore/QMutex>
#include <QtCore/QStringList>

#include <nlohmann/json.hpp>

#include <stdexcept>

namespace tarvello::test {

// Answers the inventory screens from vectors that a test fills, and records writes in created,
// dispatched and batchUpdates for the test to check. Purchase returns are the part with behaviour:
// createPurchaseReturn adds a row to registerRows, which getPurchaseReturns lists and
// dispatchPurchaseReturn later marks as dispatched. Each method holds mutex for its whole body, so
// calls may come from a worker thread, and a thrown failure releases it.
class FakeInventoryStore final : public InventoryStore
{
public:
    // The product id is ignored, so a test fills batches with just the rows its product should
    // have.
    std::vector<JsonMap> getProductBatches(const QString &) override
    {
        QMutexLocker lock(&mutex);
        if (failReads)
            throw std::runtime_error("disk I/O error");
        return batches;
    }
    std::vector<JsonMap> getContacts() override
    {
        QMutexLocker lock(&mutex);
        if (failReads)
            throw std::runtime_error("disk I/O error");
        return contacts;
    }
    std::optional<JsonMap> getProductById(const QString &) override
    {
        QMutexLocker lock(&mutex);
        return product;
    }
    std::vector<JsonMap> getBatchReturnHistory(const QString &) override
    {
        QMutexLocker lock(&mutex);
        return returns;
    }
    std::vector<JsonMap> getSupplierReturnSourceRows() override
    {
        QMutexLocker lock(&mutex);
        // Counted before the failure check, so a failed load counts too.
        ++sourceLoads;
        if (failSources)
            throw std::runtime_error("no sources");
        return sources;
    }
    std::vector<JsonMap> getPurchaseReturns() override
    {
        QMutexLocker lock(&mutex);
        return registerRows;
    }
    std::vector<JsonMap> getPurchaseReturnItems(const QString &) override
    {
        QMutexLocker lock(&mutex);
        return items;
    }
    // Only a status of exactly "dispatched" gets an outcome back; any other, or none, is stored as
    // a draft and answers nullopt. The lines go to created, not to items. No id is made up, so the
    // header must carry one if dispatchPurchaseReturn is to find the row later.
    std::optional<ReturnDispatch> createPurchaseReturn(const std::vector<JsonMap> &list, const JsonMap &header) override
    {
        QMutexLocker lock(&mutex);
        if (failWrites)
            throw std::runtime_error("database is locked");
        created.push_back({ list, header });
        JsonMap row = header;
        row["status"] = header.value("status", "draft") == "dispatched" ? "dispatched" : "draft";
        registerRows.insert(registerRows.begin(), row);
        if (row["status"] == "dispatched") {
            ReturnDispatch d;
            d.dispatched = true;
            d.total = header.value("total_amount", 0.0);
            d.offsetApplied = offsetAnswer;
            return d;
        }
        return std::nullopt;
    }
    ReturnDispatch dispatchPurchaseReturn(const QString &returnId) override
    {
        QMutexLocker lock(&mutex);
        // Logged before the failure check, so a refused dispatch still leaves its id here, while a
        // refused create leaves nothing in created.
        dispatched << returnId;
        if (failWrites)
            throw std::runtime_error("database is locked");
        ReturnDispatch d;
        for (JsonMap &row : registerRows) {
            // An unknown id, or a row already dispatched, matches nothing, and d is returned as it
            // was built.
            if (row.value("id", std::string()) == returnId.toStdString()
                && row.value("status", std::string()) != "dispatched") {
                row["status"] = "dispatched";
                d.dispatched = true;
                d.offsetApplied = offsetAnswer;
                d.offsetFailed = offsetFails;
                if (offsetFails)
                    d.offsetError = QStringLiteral("bills locked");
            }
        }
        return d;
    }
    void updateProductBatch(const QString &batchId, const std::optional<double> &mrp, const std::optional<double> &,
        const std::optional<double> &purchase, const std::optional<QDateTime> &) override
    {
        QMutexLocker lock(&mutex);
        if (failWrites)
            throw std::runtime_error("database is locked");
        // Batch b1 with an MRP of 55 logs "b1 mrp=55", and without one "b1 mrp=-". The rows in
        // batches stay as they are.
        batchUpdates << batchId + QStringLiteral(" mrp=") + (mrp ? QString::number(*mrp) : QStringLiteral("-"));
        batchPurchases << purchase;
    }

    QMutex mutex;
    bool failReads = false;
    bool failSources = false;
    bool failWrites = false;
    bool offsetFails = false;
    double offsetAnswer = 0;
    int sourceLoads = 0;
    std::vector<JsonMap> batches, contacts, returns, sources, registerRows, items;
    std::optional<JsonMap> product;
    std::vector<std::pair<std::vector<JsonMap>, JsonMap>> created;
    QStringList dispatched;
    QStringList batchUpdates;
    QList<std::optional<double>> batchPurchases; // the purchase rate of each update; none keeps it
};

} // namespace tarvello::test
