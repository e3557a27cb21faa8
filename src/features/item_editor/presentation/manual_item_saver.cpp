// Saving the item dialog's form.
#include "features/item_editor/presentation/manual_item_saver.h"

#include "core/presentation/item_editor/item_success_dialog.h"
#include "core/presentation/settings/settings_bloc.h"
#include "core/services/barcode/barcode_service.h"
#include "features/item_editor/domain/manual_item_save.h"
#include "features/item_editor/presentation/add_item_dialog.h"
#include "features/item_editor/presentation/item_save_backend.h"

#include <QtCore/QException>
#include <QtCore/QUuid>

#include <exception>

namespace tarvello::manual_item_saver {

namespace {

// Carries one save of the item dialog's form from its checks to the message that ends it. submit
// marks the dialog as saving and runs submitValidated, which goes through the refusals first, then
// settles the code, and only then writes through the backend. The form's state is shared by all
// steps and is read again after each wait, so a code changed by settleCode is already in the form
// if the write fails. A refusal shows its sentence and returns, while a failure is thrown up to
// submit, which shows it through errorText. What is written depends on two answers: whether an
// item is being edited, and whether a supplier is named.
QString newUuid()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

// Finds the sentence by throwing the stored failure again and sorting it by type. An error wrapped
// by a future is unwrapped by calling this function on the inner one, so the user reads the
// worker's words and not those of the wrapper.
QString errorText(const std::exception_ptr &failure)
{
    // QUnhandledException is itself a std::exception, so its handler has to stand first; below the
    // general one it would never be reached and the inner error would be lost.
    try {
        std::rethrow_exception(failure);
    } catch (const QUnhandledException &wrapped) {
        // A worker's own error, carried across the thread by the future.
        if (wrapped.exception())
            return errorText(wrapped.exception());
        return QStringLiteral("Could not save the item. Please try again.");
    } catch (const std::exception &error) {
        QString text = QString::fromUtf8(error.what());
        // Only the first "Exception: " is cut, 11 characters with its space: "Exception: Disk
        // full" becomes "Disk full", and any text before the mark stays.
        const qsizetype at = text.indexOf(QLatin1String("Exception: "));
        if (at >= 0)
            text.remove(at, 11);
        return text;
    } catch (...) {
        return QStringLiteral("Could not save the item. Please try again.");
    }
}

// Text of nothing but spaces counts as none, so optional fields such as a phone number are left
// unset instead of holding an empty string.
std::optional<QString> textOrNone(const QString &text)
{
    const QString trimmed = text.trimmed();
    return trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed);
}

// A write of the product holder that answered with an error text.
class HolderError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Brings the backend calls that answer with a text onto the same road as those that throw. An
// empty text means success; any other comes out again in submit as the shown message.
void throwIfFailed(const QString &error)
{
    if (!error.isEmpty())
        throw HolderError(error.toStdString());
}

// Settles the code of the item: a code another item has is replaced with a fresh one
// (with a notice naming both); an empty code of a new item gets a fresh one. Throws
// when a check or the generation fails: a code is never kept on a guess.
Async<QString> settleCode(AddItemDialog &dialog, std::shared_ptr<ItemSaveBackend> backend)
{
    // The backend is held by value in this coroutine, so it lives through the waits below.
    AddItemDialogState &state = dialog.state();
    const QString code = state.barcodeController.trimmed();
    // Without this exclusion an edited item would be found as the holder of its own code and would
    // be given a new one at every save.
    std::optional<QString> excluded;
    if (state.productToEdit())
        excluded = state.productToEdit()->id;
    // The loaded items' codes that matter here: those equal to the typed code, and those a
    // new code could clash with.
    std::optional<QList<Product>> loaded;
    // Without a product list `loaded` stays unset and inUse answers with an empty set; the
    // backend's own check and generation still run.
    if (backend->loadedProducts)
        loaded = backend->loadedProducts();
    // Narrows the loaded codes by the given test. It captures locals by reference, so it may only
    // be used inside this coroutine.
    const auto inUse = [&loaded, &excluded](const std::function<bool(const QString &)> &keep) {
        return loaded ? manual_item::codesInUse(*loaded, excluded, keep) : QSet<QString>();
    };
    const auto nearNewCodes = [](const QString &inUseCode) { return BarcodeService::mayClashWithNewCode(inUseCode); };
    if (!code.isEmpty()) {
        // Case is ignored among the loaded codes: a typed "ab12" meets a loaded "AB12".
        const bool taken = co_await backend->isCodeTaken(code, excluded,
            inUse([&code](const QString &inUseCode) { return inUseCode.compare(code, Qt::CaseInsensitive) == 0; }));
        if (!taken)
            co_return code;
        const QString fresh = co_await backend->generateCode(inUse(nearNewCodes));
        // The new code goes into the form before anything is written, so a later try after a
        // failed write starts from this code and not from the clashing one.
        state.barcodeController = fresh;
        dialog.refreshForm();
        dialog.showNotice(
            QStringLiteral("Barcode %1 is already used by another item; %2 was given instead.").arg(code, fresh));
        co_return fresh;
    }
    if (state.isEditing())
        co_return QString(); // the stored code stays
    const QString fresh = co_await backend->generateCode(inUse(nearNewCodes));
    state.barcodeController = fresh;
    dialog.refreshForm();
    co_return fresh;
}

// With addAnother the dialog stays open, emptied for the next item; without it the dialog closes
// and the success dialog stands over the opener.
void showSuccess(AddItemDialog &dialog, bool addAnother, const QString &code, const QString &name, const QString &unit,
    double quantity, double price)
{
    const QString symbol = dialog.currencySymbol();
    const std::optional<QString> shownCode = textOrNone(code);
    if (addAnother) {
        dialog.state().resetForNextItem();
        dialog.refreshForm(true);
        QWidget *over = dialog.openerContext() ? dialog.openerContext() : static_cast<QWidget *>(&dialog);
        ItemSuccessOptions options;
        // Nothing to do here: the form behind the success dialog has already been reset for the
        // next item.
        options.onAddAnother = [] {};
        // The item dialog may be closed while the success dialog is still up, hence the guarded
        // pointer and the visibility test.
        options.onViewInventory = [self = QPointer<AddItemDialog>(&dialog)] {
            if (self && self->isVisible())
                self->closeSaved();
        };
        ItemSuccessDialog::show(over, shownCode, symbol, name, unit, quantity, price, std::move(options));
        return;
    }
    // The opener and the deps are taken before closeSaved, so nothing after it has to read the
    // closed dialog.
    QPointer<QWidget> opener = dialog.openerContext();
    AddItemDialog::Deps deps = dialog.deps();
    dialog.closeSaved();
    // The item is saved by now; without a visible opener only the success dialog is left out.
    if (!opener || !opener->isVisible())
        return;
    ItemSuccessOptions options;
    options.onAddAnother = [opener, deps] {
        if (opener && opener->isVisible())
            AddItemDialog::show(opener, deps, AddItemMode::manual);
    };
    ItemSuccessDialog::show(opener, shownCode, symbol, name, unit, quantity, price, std::move(options));
}

// The save proper; refusals show their sentence and return, failures throw.
Async<void> submitValidated(AddItemDialog &dialog, bool addAnother)
{
    std::shared_ptr<ItemSaveBackend> backend = dialog.backend();
    AddItemDialogState &state = dialog.state();
    // Expiry text that has not yet become a date is handed over now, because the product is built
    // from the state further down.
    if (!state.expiryDate && !state.expiryController.trimmed().isEmpty())
        state.onExpiryTyped(state.expiryController);
    const double quantity = state.stockQuantity();
    const QString supplierName = state.supplierNameController.trimmed();
    const QString supplierPhone = state.supplierPhoneController.trimmed();
    const QString supplierGstin = state.supplierGstinController.trimmed();
    // A phone number or GSTIN alone names nobody to link the purchase to.
    if (supplierName.isEmpty() && (!supplierPhone.isEmpty() || !supplierGstin.isEmpty())) {
        dialog.showError(QStringLiteral("Supplier/vendor ka naam enter ya select karein."));
        co_return;
    }
    const bool editing = state.isEditing();
    // An edit touches the supplier only when the user changed what the section showed.
    const bool relink = editing && !supplierName.isEmpty() && state.supplierChanged();
    // A new item with a supplier always needs stock, since a purchase is recorded with it. An edit
    // needs it only when the supplier was changed and no linked one was found: moving an already
    // linked item to another supplier passes with quantity 0.
    const bool needsStock = editing ? relink && !state.linkedSupplier.found : !supplierName.isEmpty();
    if (needsStock && quantity <= 0) {
        dialog.showError(
            QStringLiteral("Supplier purchase link karne ke liye Initial Stock quantity 0 se zyada rakhein."));
        co_return;
    }
    const bool supplierRoad = !editing && !supplierName.isEmpty() && quantity > 0;
    VendorDecision vendor;
    if (supplierRoad) {
        // An empty or unreadable price counts as 0 and is refused like one.
        if (AddItemDialogState::readNumber(state.purchasePriceController).value_or(0) <= 0) {
            dialog.showError(
                QStringLiteral("Supplier purchase record ke liye Purchase Price 0 se zyada enter karein."));
            co_return;
        }
        // The contacts are read afresh, so that the vendor is decided on the present list and not
        // on the one the dialog opened with.
        const QList<Contact> parties = co_await backend->loadContacts();
        if (dialog.isVisible())
            state.setSupplierContacts(parties);
        QList<Contact> vendors;
        for (const Contact &party : parties)
            if (party.type == ContactType::vendor)
                vendors.append(party);
        vendor = decideVendor(vendors, state.selectedSupplier, supplierName, supplierPhone, supplierGstin, newUuid(),
            QDateTime::currentDateTime());
        if (!vendor.refusal.isEmpty()) {
            dialog.showError(vendor.refusal);
            co_return;
        }
        // The amount paid is checked against the total for the whole quantity. It is the last
        // refusal, so a refused form never asks for a new code.
        const QString paidRefusal = manual_item::paidRefusal(state, state.purchaseAmounts(quantity).total);
        if (!paidRefusal.isEmpty()) {
            dialog.showError(paidRefusal);
            co_return;
        }
    }

    const QString code = co_await settleCode(dialog, backend);
    // A dialog closed during the code check ends the save here, before any write of the item.
    if (!dialog.isVisible())
        co_return;

    // One moment serves the item and its purchase, so both carry the same time.
    const QDateTime now = QDateTime::currentDateTime();
    if (editing) {
        const Product edited = manual_item::editedProduct(state, code, now);
        ItemEdit edit;
        edit.product = edited;
        edit.stockChange = manual_item::stockChange(state);
        if (relink) {
            SupplierRelink link;
            // Without a chosen contact no id is set, and the target is described by its name,
            // phone and GSTIN only.
            if (state.selectedSupplier)
                link.target.id = state.selectedSupplier->id;
            link.target.name = supplierName;
            link.target.phone = textOrNone(supplierPhone);
            link.target.gstin = textOrNone(supplierGstin);
            link.billDate = state.supplierBillDate.date();
            link.billNumber = state.supplierBillNumberController.trimmed();
            link.paymentMethod = state.paymentMethod;
            link.amountPaid = state.paidAmount();
            // The cost comes from the edited product, so the bill and the item cannot differ in
            // price.
            link.unitCost = edited.purchasePrice;
            link.quantity = quantity;
            edit.supplier = link;
        }
        // A stock change that is missing or 0, with no relink, leaves only the item's own fields
        // to write, which updateProduct does. A change of -3, or a relink, takes saveEdit.
        if (edit.supplier || (edit.stockChange && *edit.stockChange != 0)) {
            // The relink, the item and its stock change commit together or not at all, with
            // one change signal after the commit.
            QFuture<void> written = backend->saveEdit(edit);
            co_await written;
            if (backend->reloadProducts)
                backend->reloadProducts();
            if (edit.supplier && backend->reloadContacts)
                backend->reloadContacts();
        } else {
            throwIfFailed(co_await backend->updateProduct(edited));
        }
        if (dialog.isVisible())
            dialog.closeSaved();
        co_return;
    }

    // The product is told whether a supplier purchase comes with it; the purchase below is then
    // built from this same product and the decided vendor.
    const Product product = manual_item::newProduct(state, code, supplierRoad, newUuid(), now);
    if (supplierRoad) {
        const manual_item::SupplierPurchase purchase
            = manual_item::supplierPurchase(state, product, vendor, { newUuid(), newUuid() }, now);
        co_await backend->postSupplierPurchase(purchase);
        if (dialog.isVisible()) {
            if (backend->reloadProducts)
                backend->reloadProducts();
            if (backend->reloadContacts)
                backend->reloadContacts();
        }
    } else {
        // The opening quantity is passed beside the product, and a refusal of the write comes back
        // as text.
        throwIfFailed(co_await backend->addProduct(product, quantity));
    }
    // If the dialog was closed during the write the item is still saved; only the success message
    // is dropped.
    if (!dialog.isVisible())
        co_return;
    showSuccess(dialog, addAnother, code, product.name, state.selectedUnit, quantity, product.sellingPrice);
}

} // namespace

// The entry to a save. Nothing thrown by the steps gets past it, and the saving mark is taken off
// after success, refusal and failure alike.
Async<void> submit(AddItemDialog &dialog, bool addAnother)
{
    if (dialog.state().isSaving || !dialog.backend())
        co_return;
    // Set before the first wait, so a second press during the save is turned away by the test
    // above.
    dialog.setSaving(true);
    std::exception_ptr failure;
    try {
        co_await submitValidated(dialog, addAnother);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure)
        dialog.showError(errorText(failure));
    dialog.setSaving(false);
}

} // namespace tarvello::manual_item_saver
