// The item dialog: the one modal through which items enter the inventory or are edited.
#pragma once

#include "core/presentation/widgets/overlay_dialog.h"
#include "core/services/barcode/barcode_service.h"
#include "features/item_editor/domain/add_item_dialog_state.h"
#include "features/item_editor/domain/duplicate_name_index.h"
#include "features/item_editor/domain/smart_extraction.h"

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QPushButton;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

namespace tarvello {

class ManualItemForm;
class SmartImportView;
class SettingsBloc;
struct ItemSaveBackend;
struct SettingsState;

class AddItemDialog final : public OverlayDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AddItemDialog)

public:
    struct Deps
    {
        // The settings the store type and currency come from; none means "Retail & Grocery"
        // and "₹".
        const SettingsBloc *settings = nullptr;
        // Opens the quick restock of an item over `context` ("Restock Batch", "Restock This").
        std::function<void(QWidget *context, const Product &product)> openRestock;
        // Shows a code as a barcode with label printing (the wide barcode field's preview);
        // without it the preview button does nothing.
        std::function<void(QWidget *context, const QString &code, const QString &currencySymbol,
            std::optional<double> price, const QString &productName)>
            previewBarcode;
        // The parties, purchases, codes and writes the form reads and saves through.
        // Without it the supplier section offers no suggestions and the save buttons only
        // validate.
        std::shared_ptr<ItemSaveBackend> backend;
        // Replaces the save of the validated form through `backend` (tests).
        std::function<void(AddItemDialog &dialog, bool addAnother)> submitManual;
        // Builds the body of smart mode; without it smart mode shows an empty body.
        std::function<QWidget *(AddItemDialog &dialog)> buildSmartImportView;
        // Opens the supplier bill totals; without it (and without `backend`) the footer
        // shows no pencil button.
        std::function<void(AddItemDialog &dialog)> editBillTotals;
        // The AI and recognition services smart import reads bills with; none means the
        // process's AIService.
        std::optional<SmartExtractionServices> extraction;
        // Opens the label sheet chooser for the review's "Print Labels".
        std::function<void(QWidget *context, const QString &title, const QList<BarcodeLabelData> &labels)> printLabels;
        // Replaces "Save Stock"'s import of the reviewed lines through `backend`; without
        // both the button says that saving is not available.
        std::function<void(AddItemDialog &dialog)> importExtractedItems;
        // Hands a supplier's bill to the smart review screen (after the dialog closed).
        std::function<void(const QList<SmartExtractedItem> &items, const std::optional<DocxInvoiceMetadata> &metadata)>
            openSmartReview;
    };

    // Opens the dialog over `context` without blocking; `onClosed` runs once it has closed
    // (by any path). With `productToEdit` it opens in manual mode on that item.
    static AddItemDialog *show(QWidget *context, Deps deps, AddItemMode initialMode = AddItemMode::select,
        std::optional<Product> productToEdit = std::nullopt, std::function<void()> onClosed = {});

    AddItemDialog(QWidget *context, Deps deps, AddItemMode initialMode, std::optional<Product> productToEdit);
    ~AddItemDialog() override;

    AddItemDialogState &state() { return *_state; }
    const AddItemDialogState &state() const { return *_state; }
    // The screen that opened the dialog, for follow-up dialogs after it closed.
    QWidget *openerContext() const { return _opener; }

    void switchMode(AddItemMode mode);
    // Asks the bill tax-mode question, then enters smart mode with the answer.
    void handleSmartAiSelect();
    // A red transient message at the bottom, only while the dialog is on screen.
    void showError(const QString &message);
    // The footer's save: validates the form, then saves through Deps::submitManual.
    void submitManual(bool addAnother);
    // Sets the saving flag: the save buttons disable and the primary reads "Saving...".
    void setSaving(bool saving);
    // An orange transient message, only while the dialog is on screen.
    void showNotice(const QString &message);

    const Deps &deps() const { return _deps; }
    std::shared_ptr<ItemSaveBackend> backend() const { return _deps.backend; }
    QString currencySymbol() const;
    // Shows the state again after the saver changed it; with `focusName` the item name
    // field takes the focus (a form cleared for the next item).
    void refreshForm(bool focusName = false);
    // Closes after a save, without the discard question.
    void closeSaved();
    // The footer's pencil: typed supplier bill totals for the stock as it is.
    void editManualPurchaseSummary();

    // Smart import. The view is built again from the state; the busy view only takes the
    // new status line.
    void refreshSmartImport();
    void refreshBusyStatus();
    SmartExtractionServices extractionServices() const;
    // Whether the dialog lays itself out for a wide screen (720 and more).
    bool isWideLayout() const { return isWide(); }
    // The review's row actions and the line editor's way back.
    void startEditingExtractedItem(int index);
    void removeExtractedItem(int index);
    void saveEditedExtractedItem();
    void cancelEditExtractedItem();
    void importExtractedItems();
    // A green transient message, only while the dialog is on screen.
    void showSuccess(const QString &message, int durationMs);
    // The store type the form is cleared to: the settings' business type, "Retail &
    // Grocery" when the settings cannot be read.
    StoreAdaptiveConfig currentStoreConfig() const;

    // Closes with the discard question when the form holds typed input.
    void reject() override;
    // Closes as reject() does and then, once the dialog has closed, runs `next` (nothing
    // when the user keeps editing).
    void closeThen(std::function<void()> next);

    // The barcode section: a new code into the field, a scanned one, the preview.
    void generateBarcode();
    void scanBarcode();
    void previewBarcode();
    // The loaded item the typed name already belongs to (new items only).
    std::optional<Product> findMatchingExistingProduct(const QString &typedName);
    // Closes the dialog, then opens quick restock for `product` over the opener.
    void restockInstead(const Product &product);

protected:
    QSize contentSize(QSize area) const override;
    void resizeEvent(QResizeEvent *event) override;

private:
    bool isWide() const;
    void rebuild();
    // Puts a new smart view in place of the one shown, keeping the frame around it.
    void replaceSmartView();
    QWidget *buildChooser();
    QWidget *buildFrame();
    QWidget *buildHeader();
    QWidget *buildModeCards();
    QWidget *buildFooter();
    void refreshFooter();
    const SettingsState *settingsState() const;
    void ensureSupplierContactsLoaded();
    void runAfterClose();

    Deps _deps;
    std::unique_ptr<AddItemDialogState> _state;
    QPointer<QWidget> _opener;
    QWidget *_root = nullptr;
    QVBoxLayout *_rootLayout = nullptr;
    QWidget *_page = nullptr;
    ManualItemForm *_form = nullptr;
    SmartImportView *_smartView = nullptr;
    QPushButton *_primary = nullptr;
    QPushButton *_addAnother = nullptr;
    QToolButton *_billTotals = nullptr;
    std::optional<bool> _builtWide;
    std::optional<AddItemMode> _builtMode;
    bool _asking = false;
    bool _confirming = false;
    bool _discardConfirmed = false;
    bool _editingTotals = false;
    std::function<void()> _afterClose;
    DuplicateNameIndex _names;
};

} // namespace tarvello
