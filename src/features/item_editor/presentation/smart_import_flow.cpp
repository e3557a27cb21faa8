// The smart import actions of the item dialog.
#include "features/item_editor/presentation/smart_import_flow.h"

#include "core/net/async_task.h"
#include "core/platform/clock.h"
#include "core/platform/image_picker.h"
#include "core/platform/platform_services.h"
#include "core/presentation/item_editor/item_success_dialog.h"
#include "core/presentation/widgets/floating_message.h"
#include "core/services/document/file_picker_helper_stub.h"
#include "core/utils/failure_message.h"
#include "features/item_editor/domain/extracted_import.h"
#include "features/item_editor/domain/smart_extraction.h"
#include "features/item_editor/domain/smart_import.h"
#include "features/item_editor/presentation/add_item_dialog.h"
#include "features/item_editor/presentation/bill_totals_editor.h"
#include "features/item_editor/presentation/duplicate_resolution_dialog.h"
#include "features/item_editor/presentation/item_save_backend.h"
#include "features/item_editor/presentation/photo_source_sheet.h"

#include <QtCore/QDateTime>
#include <QtCore/QLoggingCategory>
#include <QtCore/QPointer>
#include <QtCore/QScopeGuard>
#include <QtCore/QUuid>

namespace tarvello::smart_import_flow {

namespace {

// Drives the smart import of the item dialog, from picking a file through reading its lines to
// writing them to stock. The steps meet in the dialog's state: a pick stores the bytes, extract
// turns them into extractedItems, the code and totals actions change those, and importLines reads
// them. The public functions at the end are thin entries that check and start the coroutines
// without waiting for them. The coroutines hold the dialog by QPointer and test it after a wait
// before touching it again, since the user may close it meanwhile. The isExtracting flag is shared
// by reading and importing, so neither starts while it is set.
Q_LOGGING_CATEGORY(lcSmartFlow, "tarvello.item_editor.smart_import")

// The sentence of the failure being handled, its first "Exception: " taken out.
QString shownFailure()
{
    // Works only inside a catch block, because current_exception is empty elsewhere. "Exception:
    // No camera" is shown as "No camera".
    QString text = failureMessage(std::current_exception(), QStringLiteral("Something went wrong."));
    const qsizetype at = text.indexOf(QStringLiteral("Exception: "));
    if (at >= 0)
        text.remove(at, 11);
    return text;
}

// No value means the list is unknown, which differs from a shop with no products. A failed read is
// only logged, and the callers go on without the list.
std::optional<QList<Product>> loadedProducts(AddItemDialog &dialog)
{
    std::shared_ptr<ItemSaveBackend> backend = dialog.backend();
    if (!backend || !backend->loadedProducts)
        return std::nullopt;
    try {
        return backend->loadedProducts();
    } catch (const std::exception &error) {
        qCDebug(lcSmartFlow) << "loadedProducts: the product list could not be read:" << error.what();
        return std::nullopt;
    }
}

// A missing numbering is answered with a failed future and not with a throw, so callers meet it
// where they wait for the codes, like a failed generation. The count is met by one request, and
// `used` holds the codes to keep clear of.
QFuture<QStringList> generateCodes(AddItemDialog &dialog, int count, const QSet<QString> &used)
{
    std::shared_ptr<ItemSaveBackend> backend = dialog.backend();
    if (!backend || !backend->generateCodes)
        return QtFuture::makeExceptionalFuture<QStringList>(
            std::make_exception_ptr(std::runtime_error("Barcode numbering is not available.")));
    return backend->generateCodes(count, used);
}

using DocumentPick = QFuture<std::optional<PickedDocResult>> (*)();

// The common road of the three file picks, which differ in the picker, the kind and the start of
// the error sentence. It handles its own failures, so its callers need not wait for it.
Async<void> pickDocument(QPointer<AddItemDialog> dialog, DocumentPick pick, SmartImportKind kind, QString errorPrefix)
{
    std::optional<PickedDocResult> picked;
    try {
        QFuture<std::optional<PickedDocResult>> picking = pick();
        picked = co_await picking;
    } catch (...) {
        if (dialog)
            dialog->showError(errorPrefix + shownFailure());
        co_return;
    }
    // A pick without a result, an empty file or a closed dialog ends quietly, and the file chosen
    // before stays in place.
    if (!dialog || !dialog->isVisible() || !picked || picked->bytes.isEmpty())
        co_return;
    // A Word document is passed on without a MIME type; its kind alone says how it is to be read.
    std::optional<QString> mimeType;
    if (kind != SmartImportKind::docx)
        mimeType = picked->mimeType;
    dialog->state().applyPickedFile(kind, picked->name, std::move(picked->bytes), std::move(mimeType));
    dialog->refreshSmartImport();
}

// The pick is a plain call that returns with its result, so this is no coroutine and the dialog is
// tested once after it.
void pickImage(AddItemDialog &dialog, ImageSource source)
{
    const bool camera = source == ImageSource::camera;
    std::optional<PickedImage> picked;
    try {
        picked = platform::imagePicker().pickImage(source, ImagePickRequest {});
    } catch (...) {
        dialog.showError(
            (camera ? QStringLiteral("Camera error: ") : QStringLiteral("Gallery error: ")) + shownFailure());
        return;
    }
    if (!dialog.isVisible() || !picked)
        return;
    QString name = picked->name;
    // A picture without a name gets one from its source and the time in milliseconds, such as
    // camera_1700000000000.jpg.
    if (name.isEmpty())
        name = (camera ? QStringLiteral("camera_") : QStringLiteral("gallery_"))
            + QString::number(platform::clock().now().toMSecsSinceEpoch()) + QStringLiteral(".jpg");
    dialog.state().applyPickedFile(
        SmartImportKind::photo, name, std::move(picked->bytes), QStringLiteral("image/jpeg"));
    dialog.refreshSmartImport();
}

// The codes of a new bill: lines that may not keep theirs lose them, then the lines
// without one get new codes from one generation.
Async<void> assignCodes(QPointer<AddItemDialog> dialog, QList<SmartExtractedItem> *items)
{
    // `items` belongs to the caller, which has to wait for this coroutine to keep it alive. The
    // dialog is read only before the wait below, so it may close during the generation and the
    // lines still get their codes. If two lines lose their codes and one had none, a single
    // request for 3 is made.
    smart_import::CodeRelease release = smart_import::releaseConflictingCodes(*items, loadedProducts(*dialog));
    if (release.missing <= 0)
        co_return;
    QFuture<QStringList> generation = generateCodes(*dialog, release.missing, release.used);
    const QStringList codes = co_await generation;
    smart_import::giveNewCodes(*items, codes);
}

// Reads the picked file and puts its lines into the dialog. A failure in reading or in giving
// codes ends in the same message, and then no line is taken over.
Async<void> extract(QPointer<AddItemDialog> dialog)
{
    // This reference is used only up to the first wait; after that the state is reached through
    // the guarded pointer again.
    AddItemDialogState &state = dialog->state();
    if (!state.selectedFileBytes || state.selectedFileBytes->isEmpty()) {
        dialog->showError(QStringLiteral("Please select a document, photo, or spreadsheet first."));
        co_return;
    }
    state.beginExtraction();
    dialog->refreshSmartImport();
    SmartExtractionRequest request;
    // Without a chosen kind the file is read as a photo.
    request.kind = state.selectedInputType.value_or(SmartImportKind::photo);
    request.bytes = *state.selectedFileBytes;
    request.fileName = state.selectedFileName;
    request.mimeType = state.selectedMimeType;
    const QPointer<AddItemDialog> guard = dialog;
    // The reader may report progress after the dialog has gone, so the callback carries its own
    // guarded pointer.
    auto onStatus = [guard](const QString &status) {
        if (!guard)
            return;
        guard->state().extractionStatus = status;
        guard->refreshBusyStatus();
    };
    try {
        QFuture<SmartExtractionResult> reading = runSmartExtraction(request, dialog->extractionServices(), onStatus);
        SmartExtractionResult result = co_await reading;
        // The counter of the numbering is kept even when the dialog has closed meanwhile.
        if (dialog) {
            QFuture<void> coding = assignCodes(dialog, &result.items);
            co_await coding;
            // Tested a second time because giving the codes waits as well, and the dialog can
            // close during that wait.
            if (dialog && dialog->isVisible())
                dialog->state().applyExtraction(std::move(result.items), std::move(result.metadata));
        }
    } catch (...) {
        if (dialog && dialog->isVisible())
            dialog->showError(shownFailure());
    }
    // Reached after success and after failure, so an open dialog never stays in its busy state.
    if (dialog && dialog->isVisible()) {
        dialog->state().isExtracting = false;
        dialog->refreshSmartImport();
    }
}

// `busy` points to a flag that must outlive the coroutine; the caller passes a static one. It is
// raised only when there is something to generate.
Async<void> generateMissing(QPointer<AddItemDialog> dialog, bool *busy)
{
    AddItemDialogState &state = dialog->state();
    const int missing = smart_import::countWithoutCode(state.extractedItems);
    if (missing <= 0)
        co_return;
    *busy = true;
    // Takes in the codes of the bill's own lines besides those of the catalogue, so that a new
    // code does not repeat one further down the same bill.
    const QSet<QString> used = smart_import::codesInUse(state.extractedItems, loadedProducts(*dialog));
    QStringList codes;
    // Everything thrown is caught here so that the flag is lowered below in any case; left raised,
    // it would block the action until the program ends.
    try {
        QFuture<QStringList> generation = generateCodes(*dialog, missing, used);
        codes = co_await generation;
    } catch (...) {
        // Nothing is shown and no line changes; the warning stays for another try.
        qCDebug(lcSmartFlow) << "generateMissing: no codes:" << shownFailure();
    }
    *busy = false;
    if (!dialog || !dialog->isVisible() || codes.isEmpty())
        co_return;
    // The lines are taken from the state again and not from before the wait, as the dialog stayed
    // usable in between.
    smart_import::giveNewCodes(dialog->state().extractedItems, codes);
    dialog->refreshSmartImport();
}

// Shows the bill's present figures for editing and writes them back only when an answer comes. The
// `busy` flag is lowered before any early return, so closing the dialog cannot lock the action.
Async<void> editExtractedTotals(QPointer<AddItemDialog> dialog, bool *busy)
{
    const smart_import::BillFigures figures
        = smart_import::billFigures(dialog->state().extractedItems, dialog->state().extractedMetadata);
    // The keys are the contract with the editor and with setExtractedTotals, which receives the
    // edited map; the taxable amount travels under "subtotal".
    const QMap<QString, double> shown { { QStringLiteral("subtotal"), figures.taxable },
        { QStringLiteral("cgst"), figures.cgst }, { QStringLiteral("sgst"), figures.sgst },
        { QStringLiteral("total"), figures.total } };
    *busy = true;
    QFuture<std::optional<QMap<QString, double>>> editing
        = BillTotalsEditor::show(dialog.data(), shown, QStringLiteral("Invoice Bill Totals"));
    const std::optional<QMap<QString, double>> edited = co_await editing;
    *busy = false;
    if (!dialog || !edited || !dialog->isVisible())
        co_return;
    dialog->state().setExtractedTotals(*edited);
    dialog->refreshSmartImport();
}

// Whether an import may go on: its dialog is still open.
bool stillOpen(const QPointer<AddItemDialog> &dialog)
{
    // Both tests are needed: the pointer turns null only on deletion, while a closed dialog may
    // still exist hidden.
    return dialog && dialog->isVisible();
}

// The single counterpart of generateCodes, with the same failed future when the backend has no
// numbering.
QFuture<QString> generateOneCode(AddItemDialog &dialog, const QSet<QString> &used)
{
    std::shared_ptr<ItemSaveBackend> backend = dialog.backend();
    if (!backend || !backend->generateCode)
        return QtFuture::makeExceptionalFuture<QString>(
            std::make_exception_ptr(std::runtime_error("Barcode numbering is not available.")));
    return backend->generateCode(used);
}

QList<ItemSuccessLine> successLines(const QList<SmartExtractedItem> &lines)
{
    QList<ItemSuccessLine> shown;
    shown.reserve(lines.size());
    for (const SmartExtractedItem &line : lines)
        shown.append({ line.name, line.quantity, line.unit, line.sku, line.barcode, line.sellingPrice });
    return shown;
}

// The success dialog over `over` for the imported lines, with label printing of those that
// carry a code; built hidden, for present().
ItemSuccessDialog *prepareImported(QWidget *over, const QList<SmartExtractedItem> &imported, const QString &symbol,
    std::function<void(QWidget *, const QString &, const QList<BarcodeLabelData> &)> printLabels)
{
    // The list must not be empty, since its first line supplies the name, unit and price;
    // importLines returns or skips this call when nothing was imported.
    const SmartExtractedItem &first = imported.first();
    const int count = static_cast<int>(imported.size());
    double quantity = 0;
    for (const SmartExtractedItem &line : imported)
        quantity += line.quantity;
    // One line shows its own name; three lines starting with Rice show "Rice + 2 more".
    const QString name = count == 1
        ? first.name
        : first.name + QStringLiteral(" + ") + QString::number(count - 1) + QStringLiteral(" more");
    ItemSuccessOptions options;
    options.itemCount = count;
    options.itemsList = successLines(imported);
    const QPointer<QWidget> context(over);
    // The callback owns copies of the lines and the symbol, because the item dialog is closed by
    // the time the user prints. Lines without a code are passed over, and with no label left the
    // printer is not called.
    options.onPrintBarcodes = [context, imported, symbol, printLabels] {
        if (!context || !context->isVisible() || !printLabels)
            return;
        QList<BarcodeLabelData> labels;
        for (const SmartExtractedItem &line : imported)
            if (const std::optional<QString> code = smart_import::itemCode(line))
                labels.append(BarcodeLabelData { line.name, *code, line.sellingPrice, symbol });
        if (!labels.isEmpty())
            printLabels(context, QStringLiteral("Imported Products Barcodes"), labels);
    };
    // The barcode is shown before the SKU, and a missing price is shown as 0.
    return ItemSuccessDialog::prepare(over, first.barcode ? first.barcode : first.sku, symbol, name, first.unit,
        quantity, first.sellingPrice.value_or(0), std::move(options));
}

// Where an import's success dialog shows: over the screen the item dialog was opened from,
// else over the item dialog's parent.
QPointer<QWidget> successContext(AddItemDialog &dialog)
{
    // The result may be null, when there is neither a visible opener nor a parent, or hidden, so
    // callers test it before use.
    QPointer<QWidget> over = dialog.openerContext();
    if (!over || !over->isVisible())
        over = dialog.parentWidget();
    return over;
}

// The run of "Save Stock" for a bill without a supplier. Every decision is collected in
// `run` and nothing is written before the last line has been answered.
Async<void> importLines(QPointer<AddItemDialog> dialog)
{
    // Read, never written: a line given a code is copied (into `coded`) with it.
    const QList<SmartExtractedItem> lines = dialog->state().extractedItems;
    // Kept to be put back at the end, as the run replaces the status with its own.
    const QString status = dialog->state().extractionStatus;
    std::shared_ptr<ItemSaveBackend> backend = dialog->backend();
    std::optional<QList<Product>> loaded = loadedProducts(*dialog);
    QSet<QString> used = extracted_import::catalogueCodes(loaded);
    // The pool is generated while the dialog turns to its saving state and the catalogue
    // is indexed.
    const int needed = extracted_import::codesNeeded(lines, used);
    QFuture<QStringList> pooling;
    if (needed > 0) {
        // A generation that throws at once is packed into a failed future, so it surfaces at the
        // wait inside the main try and gets the same clean-up as any other failure. With 4 codes
        // needed, 14 are asked for; with none needed, no request is made.
        try {
            // Ten spare codes, so that a separate item rarely needs a numbering of its own.
            pooling = generateCodes(*dialog, needed + 10, used);
        } catch (...) {
            pooling = QtFuture::makeExceptionalFuture<QStringList>(std::current_exception());
        }
    }
    // Also bars a second import and a new extraction while this run waits for answers.
    dialog->state().isExtracting = true;
    dialog->state().extractionStatus = QStringLiteral("Saving stock...");
    dialog->refreshSmartImport();
    // Let go once the posting is under way: the run holds copies of what it changed.
    std::optional<extracted_import::ImportRun> run(std::in_place, loaded, std::move(used));
    run->reserveLines(lines.size());

    QHash<int, SmartExtractedItem> coded; // bill position -> the line with its new code
    QStringList refusals; // lines left out because their unit cannot be added
    QList<SmartExtractedItem> imported; // in bill order, as written
    // Built while the posting is written, shown once it is in; never shown, it is deleted.
    QPointer<ItemSuccessDialog> success;
    QPointer<QWidget> successOver;
    // Runs on every way out, the early returns included, so a dialog prepared for a failed posting
    // does not linger hidden.
    const auto discardUnshown = qScopeGuard([&success] {
        if (success && !success->isVisible())
            success->deleteLater();
    });
    // The shop's list is read again once the posting is in, after the success dialog has
    // come: reading thousands of products beside it would hold the dialog up.
    bool posted = false;
    // Guards run in reverse order at the end of the coroutine, after the success dialog has been
    // presented. The backend is held by value, so the reload works even if the item dialog has
    // gone.
    const auto reloadOncePosted = qScopeGuard([&posted, backend] {
        if (posted && backend->reloadProducts)
            backend->reloadProducts();
    });
    std::optional<QString> failure;
    try {
        if (needed > 0) {
            // A failed generation throws here and ends the run before any question is asked.
            QStringList pool = co_await pooling;
            if (!stillOpen(dialog))
                co_return;
            run->setPool(std::move(pool));
        }
        // All products of one import carry the same time.
        const QDateTime now = platform::clock().now();
        for (int i = 0; i < lines.size(); ++i) {
            const SmartExtractedItem &line = lines.at(i);
            // A match is put to the user, one line at a time in bill order; a line without a match
            // goes straight on to its code.
            const std::optional<Product> matched = run->match(line);
            if (matched) {
                QFuture<std::optional<DuplicateResolutionAction>> asking
                    = DuplicateResolutionDialog::show(dialog, dialog->openerContext(), *matched, line);
                const std::optional<DuplicateResolutionAction> answer = co_await asking;
                if (!stillOpen(dialog))
                    co_return;
                // Closing the question without an answer leaves the line out, like an explicit
                // skip.
                if (!answer || *answer == DuplicateResolutionAction::skip)
                    continue;
                if (*answer == DuplicateResolutionAction::updateStock) {
                    // A refused unit costs only this line: the message is shown now, kept for the
                    // end, and the loop goes on.
                    if (const std::optional<QString> refusal = run->addStock(*matched, line)) {
                        dialog->showError(*refusal);
                        refusals.append(*refusal);
                        continue;
                    }
                    run->markImported(i);
                    continue;
                }
            }
            // The code is looked for in three steps: the line's own if it matched nothing and the
            // code is free, then one from the pool, then a single generation. A line kept apart
            // from its match never uses its own code.
            std::optional<QString> code = matched ? std::nullopt : run->freeOwnCode(line);
            if (!code)
                code = run->takePooledCode();
            if (!code) {
                // Reached only when the pool is used up, for instance when many matched lines are
                // answered as separate items. The run is told of the code through useCode, so that
                // its used codes include it.
                QFuture<QString> single = generateOneCode(*dialog, run->usedCodes());
                const QString fresh = co_await single;
                if (!stillOpen(dialog))
                    co_return;
                run->useCode(fresh);
                code = fresh;
            }
            if (matched) {
                run->addSeparate(line, QUuid::createUuid().toString(QUuid::WithoutBraces), *code, now);
            } else {
                // The copy receives the code, so `lines` can still restore the review if the
                // posting fails.
                SmartExtractedItem withCode = line;
                run->addNew(withCode, *code, now);
                coded.insert(i, std::move(withCode));
            }
            run->markImported(i);
        }
        // With every line skipped nothing is posted, yet the dialog closes as after a normal run,
        // without a success dialog.
        if (!run->writesNothing()) {
            // Thrown and not shown directly, so the catch below restores the dialog as for any
            // other failure.
            if (!backend || !backend->importStock)
                throw std::runtime_error("Saving imported stock is not available here.");
            // All answers go to the backend in one posting. Its wait comes later, so that the
            // success dialog can be built while the writing is under way.
            QFuture<void> posting = backend->importStock(run->posting());
            imported.reserve(run->importedCount());
            for (int index : run->importedLines()) {
                // Lines that were given a code are taken from `coded`; the others are shown as
                // they stood on the bill.
                const auto withCode = coded.find(index);
                imported.append(withCode != coded.end() ? std::move(*withCode) : lines.at(index));
            }
            run.reset();
            successOver = successContext(*dialog);
            if (successOver && successOver->isVisible())
                success = prepareImported(successOver, imported, dialog->currencySymbol(), dialog->deps().printLabels);
            // A failed posting throws here before `posted` is set, so the product list is not
            // reloaded and the prepared dialog is discarded.
            co_await posting;
            posted = true;
        }
    } catch (...) {
        failure = shownFailure();
        qCDebug(lcSmartFlow) << "importLines: nothing was written:" << *failure;
    }
    // Only a deleted dialog ends the run here; a hidden one still gets its state put back below.
    if (!dialog)
        co_return;
    dialog->state().isExtracting = false;
    dialog->state().extractionStatus = status;
    if (failure) {
        // The review stays as the user left it, without the codes this run handed out.
        dialog->state().extractedItems = lines;
        dialog->refreshSmartImport();
        dialog->showError(*failure);
        co_return;
    }
    if (!dialog->isVisible())
        co_return;
    // The symbol, the context and the printer are fetched before closeSaved, so nothing further
    // down reads the closed dialog.
    const QString symbol = dialog->currencySymbol();
    const QPointer<QWidget> over = successContext(*dialog);
    auto printLabels = dialog->deps().printLabels;
    dialog->closeSaved();
    if (!over || !over->isVisible())
        co_return;
    // The dialog that showed them has gone: the lines left out are said again where the
    // user now is, so that none goes unnoticed.
    if (!refusals.isEmpty()) {
        FloatingMessageContent content;
        content.text = refusals.join(QLatin1Char('\n'));
        content.colour = message_colours::error;
        FloatingMessage::show(over, content);
    }
    if (imported.isEmpty())
        co_return;
    // The screen may have changed while the posting ran. A dialog prepared over another widget is
    // dropped, and a new one is built over the present one.
    if (success && successOver != over) {
        success->deleteLater();
        success = nullptr;
    }
    if (!success)
        success = prepareImported(over, imported, symbol, std::move(printLabels));
    success->present();
}

// Chooses the road of an import. A bill that names a supplier goes to the smart review; any other
// bill is checked for its quantities and handed to importLines.
void startImport(QPointer<AddItemDialog> dialog)
{
    AddItemDialogState &state = dialog->state();
    if (state.extractedItems.isEmpty() || state.isExtracting)
        return;
    if (state.extractedMetadata && !state.extractedMetadata->supplierName.value_or(QString()).trimmed().isEmpty()) {
        // A supplier's bill is recorded with its purchase by the smart review screen.
        const auto openReview = dialog->deps().openSmartReview;
        if (!openReview) {
            dialog->showNotice(
                QStringLiteral("Supplier bills are saved from the smart review, which is not available here."));
            return;
        }
        // Copied before the dialog closes, because the review opens after that and needs the lines
        // and the bill data.
        const QList<SmartExtractedItem> items = state.extractedItems;
        const std::optional<DocxInvoiceMetadata> metadata = state.extractedMetadata;
        dialog->closeSaved();
        openReview(items, metadata);
        return;
    }
    // Checked before the run starts, so no question is put to the user for a bill that would be
    // refused anyway.
    if (const std::optional<QString> refusal = extracted_import::quantityRefusal(state.extractedItems)) {
        dialog->showError(*refusal);
        return;
    }
    importLines(dialog);
}

} // namespace

void pickDocx(AddItemDialog &dialog)
{
    pickDocument(&dialog, &pickDocxFile, SmartImportKind::docx, QStringLiteral("Failed to pick Word document: "));
}

void pickExcel(AddItemDialog &dialog)
{
    pickDocument(&dialog, &pickExcelFile, SmartImportKind::excel, QStringLiteral("Failed to pick Excel file: "));
}

void pickFromFiles(AddItemDialog &dialog)
{
    // Pictures and invoice files from this picker are both imported under the photo kind; the MIME
    // type is passed along with them.
    pickDocument(&dialog, &pickPhotoOrInvoiceFile, SmartImportKind::photo,
        QStringLiteral("Failed to pick bill image or invoice: "));
}

void pickFromCamera(AddItemDialog &dialog)
{
    pickImage(dialog, ImageSource::camera);
}

void pickFromGallery(AddItemDialog &dialog)
{
    pickImage(dialog, ImageSource::gallery);
}

void pickPhotoOrReceipt(AddItemDialog &dialog)
{
    // A wide layout goes straight to the file picker; a narrow one offers camera, gallery and
    // files first.
    if (dialog.isWideLayout())
        pickFromFiles(dialog);
    else
        showPhotoSourceSheet(dialog);
}

void showPhotoSourceSheet(AddItemDialog &dialog)
{
    // The choice arrives after the sheet has closed, and the dialog may have been closed by then
    // too.
    const QPointer<AddItemDialog> guard(&dialog);
    PhotoSourceSheet::show(&dialog, [guard](PhotoSourceSheet::Choice choice) {
        if (!guard || !guard->isVisible())
            return;
        switch (choice) {
        case PhotoSourceSheet::Choice::camera:
            pickFromCamera(*guard);
            break;
        case PhotoSourceSheet::Choice::gallery:
            pickFromGallery(*guard);
            break;
        case PhotoSourceSheet::Choice::files:
            pickFromFiles(*guard);
            break;
        }
    });
}

void startExtraction(AddItemDialog &dialog)
{
    if (dialog.state().isExtracting)
        return;
    extract(&dialog);
}

// Prints labels for the lines under review that have a code. If none has one, the user is told to
// generate them first; without a printer callback nothing happens.
void printLabels(AddItemDialog &dialog)
{
    QList<BarcodeLabelData> labels;
    const QString symbol = dialog.currencySymbol();
    for (const SmartExtractedItem &item : dialog.state().extractedItems)
        if (const std::optional<QString> code = smart_import::itemCode(item))
            labels.append(BarcodeLabelData { item.name, *code, item.sellingPrice, symbol });
    if (labels.isEmpty()) {
        dialog.showError(QStringLiteral("No barcodes available to print. Generate barcodes first."));
        return;
    }
    if (dialog.deps().printLabels)
        dialog.deps().printLabels(&dialog, QStringLiteral("Extracted Barcode Labels"), labels);
}

void autoGenerateBarcodes(AddItemDialog &dialog)
{
    static bool generating = false; // one generation at a time, whichever dialog asks
    if (generating)
        return;
    // The address of the static flag is passed on, so it stays valid for as long as the coroutine
    // runs.
    generateMissing(&dialog, &generating);
}

void editTotals(AddItemDialog &dialog)
{
    // Shared by all item dialogs, so only one totals editor can be open at a time.
    static bool editing = false;
    if (editing)
        return;
    editExtractedTotals(&dialog, &editing);
}

void previewCode(AddItemDialog &dialog, int index)
{
    const QList<SmartExtractedItem> &items = dialog.state().extractedItems;
    // An index outside the list is ignored, as is a call without a preview callback or for a line
    // with no code to show.
    if (index < 0 || index >= items.size() || !dialog.deps().previewBarcode)
        return;
    const SmartExtractedItem &item = items.at(index);
    const std::optional<QString> code = smart_import::shownCode(item);
    if (!code)
        return;
    dialog.deps().previewBarcode(&dialog, *code, dialog.currencySymbol(), item.sellingPrice, item.name);
}

void importExtractedItems(AddItemDialog &dialog)
{
    startImport(QPointer<AddItemDialog>(&dialog));
}

} // namespace tarvello::smart_import_flow
