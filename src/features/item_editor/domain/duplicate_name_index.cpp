// Finds an item already in the inventory under the name being typed for a new one.
#include "features/item_editor/domain/duplicate_name_index.h"

#include <QtCore/QLocale>

#include <cmath>

namespace tarvello {

std::optional<Product> DuplicateNameIndex::find(const QString &typedName, const QList<Product> &products)
{
    const QString key = typedName.trimmed().toLower();
    if (key.size() < kMinimumLength)
        return std::nullopt;
    // The holder hands out copies of one shared list; another list is indexed anew.
    if (products.constData() != _indexed || products.size() != _indexedSize)
        rebuild(products);
    const auto found = _first.constFind(key);
    if (found == _first.cend())
        return std::nullopt;
    return _products.at(found.value());
}

void DuplicateNameIndex::rebuild(const QList<Product> &products)
{
    _products = products;
    _indexed = products.constData();
    _indexedSize = products.size();
    _first.clear();
    _first.reserve(products.size());
    // insert() replaces: walking backwards leaves the first item of each name.
    for (qsizetype i = products.size() - 1; i >= 0; --i)
        _first.insert(products.at(i).name.trimmed().toLower(), i);
}

QString DuplicateNameIndex::stockText(double stock)
{
    if (stock == std::floor(stock) && std::isfinite(stock))
        return QString::number(stock, 'f', 1);
    return QString::number(stock, 'g', QLocale::FloatingPointShortest);
}

QSet<QString> codesInUse(const QList<Product> &products)
{
    QSet<QString> codes;
    for (const Product &product : products)
        for (const std::optional<QString> &code : { product.barcode, product.sku })
            if (code && !code->isEmpty())
                codes.insert(*code);
    return codes;
}

} // namespace tarvello
