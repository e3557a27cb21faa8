// Finds an item already in the inventory under the name being typed for a new one.
#pragma once

#include "core/models/product.h"

#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QSet>
#include <QtCore/QString>

#include <optional>

namespace tarvello {

// Names of the loaded items, trimmed and lower-cased, with the first item of each in list
// order. The index is built once per list: a keystroke costs one look-up, and a new list
// from the product holder is indexed again on the next look-up.
class DuplicateNameIndex
{
public:
    // Names shorter than this never match.
    static constexpr int kMinimumLength = 2;

    // The first loaded item whose name equals the typed name, both trimmed and lower-cased;
    // nothing for a short name or no match.
    std::optional<Product> find(const QString &typedName, const QList<Product> &products);

    // A stock figure as the notice writes it: at least one decimal place ("12.0", "2.5").
    static QString stockText(double stock);

private:
    void rebuild(const QList<Product> &products);

    const Product *_indexed = nullptr;
    qsizetype _indexedSize = -1;
    QList<Product> _products;
    QHash<QString, qsizetype> _first;
};

// Every barcode and SKU of the loaded items that is not empty, as stored.
QSet<QString> codesInUse(const QList<Product> &products);

} // namespace tarvello
