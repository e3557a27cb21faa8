// The actions of the item dialog's smart import: the picks, the scan with its code
// assignment, and the review's label, code and totals actions. Each runs on the UI thread,
// waits where it must, and changes the dialog only while it is still shown.
#pragma once

namespace tarvello {

class AddItemDialog;

namespace smart_import_flow {

void pickDocx(AddItemDialog &dialog);
void pickExcel(AddItemDialog &dialog);
void pickFromFiles(AddItemDialog &dialog);
void pickFromCamera(AddItemDialog &dialog);
void pickFromGallery(AddItemDialog &dialog);
// Files on a wide dialog, the photo source sheet on a narrow one.
void pickPhotoOrReceipt(AddItemDialog &dialog);
void showPhotoSourceSheet(AddItemDialog &dialog);

// "Scan & Extract Items with AI": the chain by kind, new codes where needed, the review.
void startExtraction(AddItemDialog &dialog);

// The review's actions.
void printLabels(AddItemDialog &dialog);
void autoGenerateBarcodes(AddItemDialog &dialog);
void editTotals(AddItemDialog &dialog);
void previewCode(AddItemDialog &dialog, int index);

// "Save Stock": a supplier's bill goes to the smart review screen; any other bill is
// matched to the catalogue line by line (a match asks the duplicate question) and written
// at the end as one posting, after which the dialog closes and the success dialog lists
// the imported lines. Closing the dialog before the end writes nothing; a failure writes
// nothing, shows its sentence and keeps the review.
void importExtractedItems(AddItemDialog &dialog);

} // namespace smart_import_flow
} // namespace tarvello
