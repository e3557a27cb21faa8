// The one posting of a reviewed bill's import.
#include "core/database/stock_import.h"

#include "core/database/catalogue_book.h"
#include "core/database/database_helper.h"

namespace tarvello {

// Turns the reviewed additions into the books' own type and hands them, with the new products and
// opening stocks, to CatalogueBook in one importStock call.
void importBillStock(const std::vector<JsonMap> &products, const std::vector<double> &initialStocks,
    const std::vector<ImportedStockAddition> &additions, const QString &note)
{
    std::vector<books::StockAddition> changes;
    changes.reserve(additions.size());
    for (const ImportedStockAddition &addition : additions)
        changes.push_back({ addition.productId, addition.change });
    // The local pointer keeps the database alive until importStock returns.
    std::shared_ptr<sqlite::Database> connection = DatabaseHelper::instance().database();
    books::CatalogueBook(books::helperContext(*connection)).importStock(products, initialStocks, changes, note);
}

} // namespace tarvello
