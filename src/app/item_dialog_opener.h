// Opens the item dialog with the services the program runs on.
#pragma once

#include "features/item_editor/domain/add_item_dialog_state.h"

#include <functional>
#include <optional>

class QWidget;

namespace tarvello {

// Shows the item dialog over `context` with the router's settings, and "Restock Batch"
// opening the inventory's quick restock over the shared product store. `onClosed` runs
// once the dialog has closed.
void openItemDialog(QWidget *context, AddItemMode mode = AddItemMode::select,
    std::optional<Product> productToEdit = std::nullopt, std::function<void()> onClosed = {});

} // namespace tarvello
