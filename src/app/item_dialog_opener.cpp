// The production wiring of the item dialog.
#include "app/item_dialog_opener.h"

#include "core/services/router_service.h"
#include "features/inventory/presentation/dialogs/quick_restock_dialog.h"
#include "features/item_editor/presentation/add_item_dialog.h"

namespace tarvello {

void openItemDialog(
    QWidget *context, AddItemMode mode, std::optional<Product> productToEdit, std::function<void()> onClosed)
{
    RouterService *router = RouterService::router();
    AddItemDialog::Deps deps;
    deps.settings = router ? router->settings() : nullptr;
    deps.openRestock = [](QWidget *over, const Product &product) {
        RouterService *current = RouterService::router();
        QuickRestockDialog::show(over, product, current ? current->products() : nullptr);
    };
    AddItemDialog::show(context, std::move(deps), mode, std::move(productToEdit), std::move(onClosed));
}

} // namespace tarvello
