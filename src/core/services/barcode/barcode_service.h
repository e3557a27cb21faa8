// In-house barcode numbering: new 13-digit codes from a counter that survives restarts,
// the sequence number read back out of a code, and the taken-code test.
#pragma once

#include <QtCore/QSet>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <memory>
#include <optional>
#include <stdexcept>

namespace tarvello {

// A generation that could not check its codes (the catalogue did not answer in time or
// failed). what() is the sentence a screen shows.
class BarcodeGenerationError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// One label to print.
struct BarcodeLabelData
{
    QString productName;
    QString code;
    std::optional<double> mrp; // printed only when above 0
    QString currencySymbol;
};

// Where the numbering keeps its counter and finds the codes in use. Calls may block; the
// service bounds each with a time-out and runs it off the calling thread.
class BarcodeStore
{
public:
    virtual ~BarcodeStore() = default;
    // The business database's copy of the counter (the settings row), or nothing.
    virtual std::optional<QString> storedSequence() = 0;
    virtual void saveSequence(const QString &decimalText) = 0;
    // The trimmed barcodes and SKUs of every product (all owners, active or not) that could
    // be one of our codes: at least every code from "80" up to, not including, "9". Others
    // may be left out, and letters may come lower-cased (only digits can clash).
    virtual QStringList productCodes() = 0;
    // Whether a product other than `excludedProductId` has this barcode or SKU, ignoring case.
    virtual bool isCodeOnProduct(const QString &code, const std::optional<QString> &excludedProductId) = 0;
};

class BarcodeService
{
public:
    static constexpr int kMinimumTries = 500;
    static constexpr int kReadTimeoutMs = 800; // the settings row and the product codes together
    static constexpr int kTakenTimeoutMs = 500;
    static inline const QString kSequenceKey = QStringLiteral("last_barcode_sequence");

    // One new code. Throws BarcodeGenerationError when the codes in use could not be read
    // or no free code was found within the try limit.
    static QString generateUniqueBarcode(const QSet<QString> &existingBarcodes = {});
    // Up to `count` new codes in increasing sequence order (fewer when the try limit is
    // reached; none for a count below 1, with nothing read or written). Generations are
    // serialised across threads, so two at once never answer the same code. Throws
    // BarcodeGenerationError when the codes in use could not be read.
    static QStringList generateBatchUniqueBarcodes(int count, const QSet<QString> &existingBarcodes = {});
    // The sequence number a code was made from, or nothing.
    static std::optional<qint64> extractSequenceNumber(const QString &code);
    // The code of a sequence number.
    static QString formatCandidateCode(qint64 sequence);
    // Whether a trimmed code in use can carry a sequence number or equal a new code: only
    // such codes need to reach a generation.
    static bool mayClashWithNewCode(const QString &code);
    // Whether the trimmed code is reserved by the caller (ignoring case) or on a product
    // other than `excludedProductId`. An empty code is not taken; an unanswered check
    // counts as not taken (the caller's save then keeps the typed code).
    static bool isBarcodeAlreadyUsed(const QString &code, const std::optional<QString> &excludedProductId = {},
        const QSet<QString> &reservedCodes = {});
    // The same test for a save that must not go ahead on a guess: a check that fails or
    // does not answer in time throws BarcodeGenerationError instead of answering "free".
    static bool checkBarcodeTaken(const QString &code, const std::optional<QString> &excludedProductId = {},
        const QSet<QString> &reservedCodes = {});

    // The store in use: the business database unless replaced (tests).
    static void setStore(std::shared_ptr<BarcodeStore> store);
    static std::shared_ptr<BarcodeStore> databaseStore();
    // For tests: forgets the in-memory counter and restores the time-outs.
    static void resetForTesting();
    static void setTimeoutsForTesting(int readMs, int takenMs);

private:
    static bool isValidEan13(const QString &code);
};

} // namespace tarvello
