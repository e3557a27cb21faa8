// Saving the item dialog's form: the checks, the code rules and the three roads (a new
// item with its supplier bill, a new item alone, an edited item).
#pragma once

#include "core/net/async_task.h"

namespace tarvello {

class AddItemDialog;

namespace manual_item_saver {

// One save of the validated form. Refusals and failures show their message in the
// dialog and keep every field; success follows the write. Runs on the dialog (nothing
// continues once it is gone) and never fails; a second save while one runs does nothing.
Async<void> submit(AddItemDialog &dialog, bool addAnother);

} // namespace manual_item_saver

} // namespace tarvello
