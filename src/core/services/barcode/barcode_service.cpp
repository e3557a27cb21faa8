// In-house barcode numbering.
#include "core/services/barcode/barcode_service.h"

#include "core/database/database_helper.h"
#include "core/platform/platform_services.h"
#include "core/platform/preference_store.h"

#include <QtCore/QLoggingCategory>
#include <QtCore/QMutex>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <future>
#include <thread>

// Issues new product codes from a rising counter and tells whether a code is already on a product.
// A generation locks the shared Numbering, starts from the highest number found in memory,
// preferences, database setting and codes in use, formats the numbers that follow, skips known
// codes and saves the counter. Store calls run through withTimeout on a thread of their own, so a
// stalled database holds the caller only up to the limit. A failed read aborts the generation; a
// failed save is just logged.
Q_LOGGING_CATEGORY(lcBarcode, "tarvello.barcode")

namespace tarvello {
namespace {

class DatabaseBarcodeStore final : public BarcodeStore
{
public:
    std::optional<QString> storedSequence() override
    {
        return DatabaseHelper::instance().getSetting(BarcodeService::kSequenceKey);
    }
    void saveSequence(const QString &decimalText) override
    {
        DatabaseHelper::instance().saveSetting(BarcodeService::kSequenceKey, decimalText);
    }
    QStringList productCodes() override
    {
        // Only codes from "80" up to "9" can carry a sequence number or equal a new code;
        // the key indexes answer that range without reading the whole catalogue, and
        // hold the lower-cased code itself, so no product row is read.
        const auto db = DatabaseHelper::instance().database();
        QStringList codes;
        // SQLite uses an expression index only when the query spells the same expression, so
        // LOWER(TRIM(...)) has to match the index definitions. Duplicates from UNION ALL do no
        // harm, as the caller puts the codes in a set.
        sqlite::Statement read = db->prepare(QStringLiteral(
            "SELECT LOWER(TRIM(barcode)) FROM products WHERE LOWER(TRIM(barcode)) >= '80' AND "
            "LOWER(TRIM(barcode)) < '9' "
            "UNION ALL "
            "SELECT LOWER(TRIM(sku)) FROM products WHERE LOWER(TRIM(sku)) >= '80' AND LOWER(TRIM(sku)) < '9'"));
        while (read.step())
            codes.append(read.text(0));
        return codes;
    }
    bool isCodeOnProduct(const QString &code, const std::optional<QString> &excludedProductId) override
    {
        const auto db = DatabaseHelper::instance().database();
        // The columns are trimmed and lowered in SQL; the argument is only lowered here, so it
        // must arrive trimmed, as checkBarcodeTaken passes it.
        const QString lowered = code.toLower();
        // Leaves out the product being edited, which would otherwise clash with its own code.
        if (excludedProductId) {
            return db
                ->scalar(QStringLiteral("SELECT 1 FROM products WHERE (LOWER(TRIM(barcode)) = ?1 OR "
                                        "LOWER(TRIM(sku)) = ?1) AND id != ?2 LIMIT 1"),
                    { lowered, *excludedProductId })
                .isValid();
        }
        return db
            ->scalar(QStringLiteral("SELECT 1 FROM products WHERE LOWER(TRIM(barcode)) = ?1 OR "
                                    "LOWER(TRIM(sku)) = ?1 LIMIT 1"),
                { lowered })
            .isValid();
    }
};

// State shared by all calls, read and written under `mutex`. `counter` is the last number tried,
// so the next candidate uses counter + 1; a null `store` stands for the database store.
struct Numbering
{
    QMutex mutex; // one generation at a time, across threads
    qint64 counter = 0;
    std::shared_ptr<BarcodeStore> store;
    int readTimeoutMs = BarcodeService::kReadTimeoutMs;
    int takenTimeoutMs = BarcodeService::kTakenTimeoutMs;
};

Numbering &numbering()
{
    static Numbering instance;
    return instance;
}

// Runs `work` on a thread of its own and waits at most `ms` for it. A late answer is
// dropped; the thread ends when the work does. Throws what the work threw, or
// BarcodeGenerationError on a time-out.
template<typename T> T withTimeout(int ms, std::function<T()> work)
{
    // Shared with the detached thread, which may still set its result after the caller has given
    // up.
    auto promise = std::make_shared<std::promise<T>>();
    std::future<T> future = promise->get_future();
    // The work can outlive this call, so it must own what it uses: callers capture the store as a
    // shared_ptr and the strings by value, never a reference to a local.
    std::thread([promise, work = std::move(work)] {
        try {
            promise->set_value(work());
        } catch (...) {
            promise->set_exception(std::current_exception());
        }
    }).detach();
    // A future taken from a promise does not block in its destructor, unlike one from std::async,
    // so the throw leaves at once.
    if (future.wait_for(std::chrono::milliseconds(ms)) != std::future_status::ready)
        throw BarcodeGenerationError("The product list did not answer in time.");
    return future.get();
}

// Zero stands for no usable number: a missing, non-numeric or negative value, or a failed read.
// That is not fatal, since the database and the catalogue also feed the counter.
qint64 preferenceSequence()
{
    try {
        const auto value = platform::preferences().value(BarcodeService::kSequenceKey);
        if (!value)
            return 0;
        bool ok = false;
        const qint64 parsed = value->toString().trimmed().toLongLong(&ok);
        return ok && parsed > 0 ? parsed : 0;
    } catch (const std::exception &error) {
        qCDebug(lcBarcode) << "BarcodeService::_syncStateWithDatabase: preferences:" << error.what();
        return 0;
    }
}

// Both reads come back together, so one time limit covers the pair.
struct StoredState
{
    std::optional<QString> sequence;
    QStringList codes;
};

} // namespace

std::shared_ptr<BarcodeStore> BarcodeService::databaseStore()
{
    static const auto store = std::make_shared<DatabaseBarcodeStore>();
    return store;
}

void BarcodeService::setStore(std::shared_ptr<BarcodeStore> store)
{
    // Waits for a running generation to end; a check already under way keeps the store it copied.
    QMutexLocker lock(&numbering().mutex);
    numbering().store = std::move(store);
}

void BarcodeService::resetForTesting()
{
    Numbering &n = numbering();
    QMutexLocker lock(&n.mutex);
    // Clears memory only: a counter saved in the preferences or the database is picked up again by
    // the next generation.
    n.counter = 0;
    n.store.reset();
    n.readTimeoutMs = kReadTimeoutMs;
    n.takenTimeoutMs = kTakenTimeoutMs;
}

void BarcodeService::setTimeoutsForTesting(int readMs, int takenMs)
{
    Numbering &n = numbering();
    QMutexLocker lock(&n.mutex);
    n.readTimeoutMs = readMs;
    n.takenTimeoutMs = takenMs;
}

bool BarcodeService::mayClashWithNewCode(const QString &code)
{
    // New codes begin with 890 and extractSequenceNumber accepts only 890 or 80, so a code with
    // another first digit can neither equal a new one nor raise the counter.
    return code.startsWith(QLatin1Char('8'));
}

QString BarcodeService::formatCandidateCode(qint64 sequence)
{
    const QString digits = QString::number(sequence);
    // Sequence 42 becomes "8900000" + "000042" = 8900000000042. All six last digits belong to the
    // sequence; none is a computed check digit.
    if (sequence < 1000000)
        return QStringLiteral("8900000") + digits.rightJustified(6, QLatin1Char('0'));
    // The prefix gives up zeros as the number grows, which keeps 13 digits: 1000000 has seven, so
    // the width is 6 and the code 8900001000000. From eleven digits on, "890" stays whole and the
    // code gets longer.
    const int width = std::max<int>(3, 13 - int(digits.size()));
    return QStringLiteral("890").leftJustified(width, QLatin1Char('0')) + digits;
}

bool BarcodeService::isValidEan13(const QString &code)
{
    if (code.size() != 13)
        return false;
    int sum = 0;
    for (int i = 0; i < 12; ++i) {
        if (!code[i].isDigit())
            return false;
        // Weights alternate 1 and 3 from the left. For 4006381333931 the sum is 89, and 10 - 9
        // gives the check digit 1; the outer % 10 below turns 10 into 0 for sums that end in 0.
        sum += code[i].digitValue() * (i % 2 == 0 ? 1 : 3);
    }
    return code[12].isDigit() && (10 - sum % 10) % 10 == code[12].digitValue();
}

std::optional<qint64> BarcodeService::extractSequenceNumber(const QString &code)
{
    const QString text = code.trimmed();
    // Also guarantees that the five-digit slices below lie within the text.
    if (text.size() < 6)
        return std::nullopt;
    for (const QChar c : text) {
        // An explicit range, because QChar::isDigit also accepts digits of other scripts.
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
    }
    const auto number = [&text](int from, int length) { return QStringView(text).mid(from, length).toLongLong(); };
    if (text.size() == 13) {
        if (text.startsWith(QLatin1String("8900000")))
            return number(7, 6);
        // With a matching check digit the last digit is left out: 8900001000127 gives 12, while
        // 8900001000123 does not match and gives 123. Both are below the seven-digit sequence that
        // formatCandidateCode would put in such a code, so generation compares whole codes as
        // well.
        if (text.startsWith(QLatin1String("8900001")))
            return isValidEan13(text) ? number(7, 5) : number(7, 6);
        // Other codes with these prefixes give their last five digits: 8901234567890 gives 67890.
        // Such a code can lift the counter to 99999 at most.
        if (text.startsWith(QLatin1String("890")) || text.startsWith(QLatin1String("80")))
            return number(8, 5);
        return std::nullopt;
    }
    if (text.startsWith(QLatin1String("890")) || text.startsWith(QLatin1String("80")))
        return number(int(text.size()) - 5, 5);
    return std::nullopt;
}

QString BarcodeService::generateUniqueBarcode(const QSet<QString> &existingBarcodes)
{
    const QStringList codes = generateBatchUniqueBarcodes(1, existingBarcodes);
    // The batch comes back empty when every try met a code in use.
    if (codes.isEmpty())
        throw BarcodeGenerationError("Could not generate a unique barcode. Please try again.");
    return codes.first();
}

QStringList BarcodeService::generateBatchUniqueBarcodes(int count, const QSet<QString> &existingBarcodes)
{
    if (count < 1)
        return {};
    Numbering &n = numbering();
    // Held from the first read to the final save, so two threads cannot start from the same
    // number.
    QMutexLocker lock(&n.mutex);
    const std::shared_ptr<BarcodeStore> store = n.store ? n.store : databaseStore();

    QSet<QString> known;
    for (const QString &code : existingBarcodes) {
        const QString trimmed = code.trimmed();
        // Case needs no folding here, since new codes consist of digits alone.
        if (mayClashWithNewCode(trimmed))
            known.insert(trimmed);
    }

    // The counter from memory, the preferences and the database; the codes in use from
    // the catalogue. A code that could not be checked against the catalogue is never
    // handed out, so a failed or late read fails the generation.
    qint64 value = std::max(n.counter, preferenceSequence());
    StoredState stored;
    try {
        stored = withTimeout<StoredState>(n.readTimeoutMs, [store] {
            StoredState state;
            state.sequence = store->storedSequence();
            state.codes = store->productCodes();
            return state;
        });
    } catch (const BarcodeGenerationError &) {
        qCDebug(lcBarcode) << "BarcodeService::_syncStateWithDatabase: timed out";
        throw BarcodeGenerationError("Could not check the barcodes in use. Please try again.");
    } catch (const std::exception &error) {
        qCDebug(lcBarcode) << "BarcodeService::_syncStateWithDatabase:" << error.what();
        throw BarcodeGenerationError("Could not check the barcodes in use. Please try again.");
    }
    if (stored.sequence) {
        bool ok = false;
        const qint64 parsed = stored.sequence->trimmed().toLongLong(&ok);
        // A setting that is not a number is ignored, and the other sources decide.
        if (ok)
            value = std::max(value, parsed);
    }
    known.reserve(known.size() + stored.codes.size());
    for (const QString &code : stored.codes)
        known.insert(code);
    // With a counter of 40 and 8900000000057 on a product, value becomes 57 and the first
    // candidate is 8900000000058.
    for (const QString &code : known) {
        if (const auto sequence = extractSequenceNumber(code); sequence && *sequence >= 1)
            value = std::max(value, *sequence);
    }
    n.counter = std::max(n.counter, value);

    // Every candidate comes after the highest sequence in use and each has a sequence of
    // its own, so none repeats: a candidate is taken unless a code in use reads the same
    // (one whose read-back gives a smaller number).
    QStringList accepted;
    accepted.reserve(count);
    // Bounds the search when many candidates are taken: ten codes allow at least 500 tries. When
    // they run out, the list is shorter than `count`.
    const int limit = std::max(kMinimumTries, 50 * count);
    for (int tries = 0; accepted.size() < count && tries < limit; ++tries) {
        // The counter moves on for a rejected candidate too, so a number is not tried twice.
        QString candidate = formatCandidateCode(++n.counter);
        if (!known.contains(candidate))
            accepted.append(std::move(candidate));
    }

    // Saved whether or not the caller uses the codes, so unused ones leave gaps in the numbering.
    const QString text = QString::number(n.counter);
    try {
        platform::preferences().setValue(kSequenceKey, text);
    } catch (const std::exception &error) {
        qCDebug(lcBarcode) << "BarcodeService::_persistSequenceCounter: preferences:" << error.what();
    }
    try {
        withTimeout<bool>(n.readTimeoutMs, [store, text] {
            store->saveSequence(text);
            return true;
        });
    } catch (const std::exception &error) {
        // The in-memory counter and the preferences still hold it; the next run
        // re-reads the codes on products anyway.
        qCDebug(lcBarcode) << "BarcodeService::_persistSequenceCounter:" << error.what();
    }
    return accepted;
}

bool BarcodeService::isBarcodeAlreadyUsed(
    const QString &code, const std::optional<QString> &excludedProductId, const QSet<QString> &reservedCodes)
{
    // False also covers a check that failed; checkBarcodeTaken throws then, for callers that must
    // tell the two apart.
    try {
        return checkBarcodeTaken(code, excludedProductId, reservedCodes);
    } catch (const std::exception &error) {
        qCDebug(lcBarcode) << "BarcodeService::isBarcodeAlreadyUsed:" << error.what();
        return false;
    }
}

bool BarcodeService::checkBarcodeTaken(
    const QString &code, const std::optional<QString> &excludedProductId, const QSet<QString> &reservedCodes)
{
    const QString trimmed = code.trimmed();
    // A blank code counts as free, so products without a barcode do not clash with each other.
    if (trimmed.isEmpty())
        return false;
    // Reserved codes are compared first, and a match needs no database read.
    for (const QString &reserved : reservedCodes) {
        if (reserved.trimmed().compare(trimmed, Qt::CaseInsensitive) == 0)
            return true;
    }
    int timeoutMs = 0;
    std::shared_ptr<BarcodeStore> store;
    {
        // Held only to copy the settings, so checks do not block each other during the query; a
        // generation in progress must still finish first.
        QMutexLocker lock(&numbering().mutex);
        timeoutMs = numbering().takenTimeoutMs;
        store = numbering().store ? numbering().store : databaseStore();
    }
    try {
        return withTimeout<bool>(timeoutMs,
            [store, trimmed, excludedProductId] { return store->isCodeOnProduct(trimmed, excludedProductId); });
    } catch (const std::exception &error) {
        qCDebug(lcBarcode) << "BarcodeService::checkBarcodeTaken:" << error.what();
        // A time-out and a store failure end in the same error, so neither can pass for a free
        // code.
        throw BarcodeGenerationError(QStringLiteral("Could not check whether barcode %1 is in use. Please try again.")
                                         .arg(trimmed)
                                         .toStdString());
    }
}

} // namespace tarvello
