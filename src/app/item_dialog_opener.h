// Opens the item dialog with the services the program runs on.
#pragma once

#include "features/item_editor/domain/add_item_dialog_state.h"

#include <functional>
#include <memory>
#include <optional>

class QWidget;

namespace tarvello {

class ContactBloc;
class ProductBloc;
struct ItemSaveBackend;

// The item dialog's reads and writes over the business database, the barcode numbering
// and the shared product and party holders (either may be null: its writes then refuse
// and its reloads do nothing).
std::shared_ptr<ItemSaveBackend> databaseItemSaveBackend(ProductBloc *products, ContactBloc *contacts);

// Shows the item dialog over `context` with the router's settings and holders, saving
// into the business database, and "Restock Batch" opening the inventory's quick restock.
// `onClosed` runs once the dialog has closed.
void openItemDialog(QWidget *context, AddItemMode mode = AddItemMode::select,
    std::optional<Product> productToEdit = std::nullopt, std::function<void()> onClosed = {});

} // namespace tarvello
