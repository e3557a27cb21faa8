// Scanner input at the counter: telling a wedge scanner's burst from typing by the key
// timing, finding the product of a code, and the product a quick add creates.
#pragma once

#include "core/models/product.h"

#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QString>

#include <optional>
#include <vector>

namespace tarvello {

class BillingCart;
class Clock;

// Collects the characters of fast key-downs. A code is at least 3 characters whose keys
// came at most 75 ms apart, closed by the main Enter within 75 ms of the last one. The gap
// between two keys is by the window system's stamps of their events when both have one
// and the later does not go back, so a stall in handling them does not split a burst;
// otherwise it is by the clock given when each is handled (the platform clock in the
// program, a manual one in tests).
class ScanAssembler
{
public:
    explicit ScanAssembler(const Clock &clock);

    enum class Key { character, enter, other }; // the numpad Enter is an other key
    // One key-down, stamped `stampMs` by the window system (0: not stamped). Returns the
    // code when this Enter closes one (the key is then used up); nothing otherwise (the
    // key goes on to the focused control).
    std::optional<QString> keyDown(Key key, const QString &typed = {}, quint64 stampMs = 0);
    const QString &buffer() const { return _buffer; }

    static constexpr qint64 kMaxGapMs = 75;
    static constexpr int kMinCodeLength = 3;

private:
    const Clock &_clock;
    QString _buffer;
    qint64 _lastKeyMs = 0; // by the clock
    quint64 _lastStampMs = 0; // the last key's stamp (0: none)
};

// Barcodes and SKUs of a product list, trimmed and lower-cased, each to the first product
// (in list order) that has it as its barcode or its SKU; built once per loaded list. It
// keeps a hash of each code, not the code: a catalogue of a million products holds no
// second copy of its codes, and a lookup tells codes of one hash apart by the products'
// own fields (the list is shared with the caller's, not copied).
class ProductCodeIndex
{
public:
    ProductCodeIndex() = default;
    explicit ProductCodeIndex(const QList<Product> &products);
    // Index into the list, or -1.
    int find(const QString &code) const;

private:
    const std::optional<QString> &codeOf(quint32 field) const;

    std::vector<quint64> _codes; // a code's hash above, the product's index twice (plus one for its SKU) below
    QList<Product> _products;
};

// The products of a list by id, the first of an id winning, kept as hashes in the same way.
class ProductIdIndex
{
public:
    ProductIdIndex() = default;
    explicit ProductIdIndex(const QList<Product> &products);
    // Index into the list, or -1.
    int find(const QString &id) const;

private:
    std::vector<quint64> _ids; // an id's hash above, the product's index below
    QList<Product> _products;
};

// What one code did.
struct ScanOutcome
{
    enum class Kind { ignored, added, outOfStock, unknown };
    enum class Sound { none, beep, error };
    Kind kind = Kind::ignored;
    Sound sound = Sound::none;
    static constexpr int kScannedMs = 1400; // a good scan's message, short for the next one
    static constexpr int kOutOfStockMs = 2000;
    QString message; // the floating message to show (empty: none)
    int durationMs = 0; // how long it shows
    QString code; // unknown: the code as passed, trimmed, for the quick add
};

// Handles one code against the loaded products (none: not loaded, the code is dropped).
ScanOutcome processScannedBarcode(
    const QString &code, const QList<Product> *loaded, const ProductCodeIndex &index, BillingCart &cart);

// The quick add form as typed.
struct QuickAddInput
{
    QString code;
    QString name;
    QString sellingPrice;
    QString quantity = QStringLiteral("1");
    QString purchasePrice;
};

struct QuickAddErrors
{
    QString name; // "Please enter product name"
    QString sellingPrice; // "Valid price"
    QString quantity; // "Valid qty": a number of 0 or below would be stored as the stock
    bool ok() const { return name.isEmpty() && sellingPrice.isEmpty() && quantity.isEmpty(); }
};

QuickAddErrors validateQuickAdd(const QuickAddInput &input);
// The product stored for a quick add, and the opening stock (also the quantity billed).
Product quickAddProductFor(const QuickAddInput &input, const QString &id, const QDateTime &now);
double quickAddQuantity(const QuickAddInput &input);

} // namespace tarvello
