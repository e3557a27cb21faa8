// The pieces the bill review tests share: lines, a backend double whose answers a test
// holds back or fails, and waiting for the state's futures.
#pragma once

#include "features/smart_review/domain/smart_review_state.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QPromise>
#include <QtCore/QTimer>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

namespace tarvello::test {

inline SmartExtractedItem reviewLine(const QString &name, double quantity, std::optional<double> cost,
    std::optional<double> rate = 18, bool inclusive = false)
{
    SmartExtractedItemInput input;
    input.name = name;
    input.quantity = quantity;
    input.unit = QStringLiteral("pcs");
    input.purchasePrice = cost;
    input.taxRate = rate;
    input.isTaxInclusive = inclusive;
    return SmartExtractedItem(input);
}

// The future's value once it has finished (a test fails when it does not within 10 s).
template<typename T> T awaited(const QFuture<T> &future)
{
    EXPECT_TRUE(QTest::qWaitFor([&] { return future.isFinished(); }, 10000));
    if constexpr (!std::is_void_v<T>)
        return future.result();
}

inline void settle(SmartReviewState &state)
{
    EXPECT_TRUE(QTest::qWaitFor([&] { return !state.isMatching(); }, 10000));
}

// The trimmed, non-empty barcodes and SKUs of `products`.
inline QSet<QString> codesOf(const QList<Product> &products)
{
    QSet<QString> codes;
    for (const Product &product : products)
        for (const std::optional<QString> &code : { product.barcode, product.sku })
            if (code && !code->trimmed().isEmpty())
                codes.insert(code->trimmed());
    return codes;
}

// A backend answering from memory. Reads can be held back (answered later by the test)
// or fail; every call is counted.
struct FakeReviewBackend
{
    QList<Product> catalogue;
    QList<Contact> parties;
    bool failProducts = false;
    bool holdNextProducts = false;
    std::shared_ptr<QPromise<QList<Product>>> heldProducts;
    int codeCalls = 0;
    int lastCodeCount = 0;
    QSet<QString> lastAvoid;
    QStringList codesToGive;
    // How the numbering hands out nothing: a cancelled answer, at once or a moment later.
    enum class NoCodes { emptyList, cancelledAtOnce, cancelledLater } noCodes = NoCodes::emptyList;
    int purchases = 0;
    int intakes = 0;

    std::shared_ptr<SmartReviewBackend> backend()
    {
        auto b = std::make_shared<SmartReviewBackend>();
        b->loadProducts = [this] {
            if (failProducts)
                return QtFuture::makeExceptionalFuture<QList<Product>>(
                    std::make_exception_ptr(std::runtime_error("database is locked")));
            if (holdNextProducts) {
                holdNextProducts = false;
                heldProducts = std::make_shared<QPromise<QList<Product>>>();
                heldProducts->start();
                return heldProducts->future();
            }
            return QtFuture::makeReadyFuture(catalogue);
        };
        b->loadCodesInUse = [this] {
            if (failProducts)
                return QtFuture::makeExceptionalFuture<QSet<QString>>(
                    std::make_exception_ptr(std::runtime_error("database is locked")));
            return QtFuture::makeReadyFuture(codesOf(catalogue));
        };
        b->loadParties = [this] { return QtFuture::makeReadyFuture(parties); };
        b->generateCodes = [this](int count, const QSet<QString> &avoid) {
            ++codeCalls;
            lastCodeCount = count;
            lastAvoid = avoid;
            if (noCodes == NoCodes::cancelledAtOnce)
                return QFuture<QStringList>(); // finished, cancelled, without a result
            if (noCodes == NoCodes::cancelledLater) {
                auto promise = std::make_shared<QPromise<QStringList>>();
                promise->start();
                QFuture<QStringList> answer = promise->future();
                // Dropped unfinished: the answer is cancelled.
                QTimer::singleShot(20, qApp, [promise]() mutable { promise.reset(); });
                return answer;
            }
            return QtFuture::makeReadyFuture(codesToGive.mid(0, count));
        };
        b->postPurchase = [this](const SmartReviewPurchase &) {
            ++purchases;
            return QtFuture::makeReadyFuture();
        };
        b->postStockIntake = [this](const SmartReviewStockIntake &) {
            ++intakes;
            return QtFuture::makeReadyFuture();
        };
        return b;
    }

    // Answers the held read with `products`.
    void release(const QList<Product> &products)
    {
        ASSERT_TRUE(heldProducts);
        heldProducts->addResult(products);
        heldProducts->finish();
    }
};

} // namespace tarvello::test
