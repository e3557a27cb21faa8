/*
 * Shows one bill line as a form, filled from the line being edited or with defaults for a new one,
 * and turns the form back into a line on saving. The text fields hold their own values until then,
 * while the expiry and the tax mode live in `_expiry` and `_inclusive`, which must be redrawn with
 * showExpiry() and showTaxMode() after a change. save() asks result() for the line; a refused form
 * stays open, an accepted one goes out through the saved signal before the dialog closes. New
 * codes, the day chooser and the clock come from `_deps`, where each may be unset.
 */
#include "features/smart_review/presentation/review_edit_sheet.h"

#include "core/presentation/widgets/overlay_dialog.h"
#include "core/presentation/widgets/toggle_switch.h"
#include "core/theme/palette.h"
#include "features/smart_review/presentation/review_buttons.h"
#include "features/smart_review/presentation/review_card_texts.h"

#include <QtCore/QPointer>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QVBoxLayout>

#include <cmath>

namespace tarvello {
namespace {

QLineEdit *sheetField(const char *name, const QString &text, QWidget *parent)
{
    auto *edit = new QLineEdit(text, parent);
    edit->setObjectName(QLatin1String(name));
    return edit;
}

// Adding `value` and `below` to the box's layout also makes them children of the box, whatever
// parent they were created with. The buddy link ties the caption to its field for keyboard and
// accessibility use.
QWidget *labelled(const QString &caption, QWidget *value, QWidget *parent, QLabel *below = nullptr)
{
    auto *box = new QWidget(parent);
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(palette::spacing::kTight);
    auto *label = new QLabel(box);
    label->setTextFormat(Qt::PlainText);
    label->setText(caption);
    label->setBuddy(value);
    layout->addWidget(label);
    layout->addWidget(value);
    if (below)
        layout->addWidget(below);
    return box;
}

std::optional<double> decimalOf(const QString &text)
{
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// A missing value leaves the field empty instead of showing "0.0". A present one is written with a
// dot, as decimalOf() expects, so an untouched 12.5 comes back as 12.5.
QString optionalText(const std::optional<double> &value)
{
    return value ? smart_review::decimalText(*value) : QString();
}

} // namespace

// The later initialisers read `_line`, because the parameter has been moved from; `_line` must
// therefore stay declared before `_inclusive` and `_expiry`. An edited line keeps its own tax
// mode, and `inclusive` counts only for a new one.
ReviewEditSheet::ReviewEditSheet(Deps deps, std::optional<SmartExtractedItem> line, bool inclusive, QWidget *parent)
    : QDialog(parent)
    , _deps(std::move(deps))
    , _line(std::move(line))
    , _inclusive(_line ? _line->isTaxInclusive : inclusive)
    , _expiry(_line ? _line->expiryDate : std::nullopt)
{
    setObjectName(QStringLiteral("reviewEditSheet"));
    setModal(true);
    setWindowTitle(_line ? QStringLiteral("Edit Item Details") : QStringLiteral("Add Item"));
    const palette::Colours &c = OverlayDialog::isDark(parent) ? palette::kDark : palette::kLight;
    auto *outer = new QVBoxLayout(this);
    auto *heading = new QHBoxLayout;
    auto *title = new QLabel(windowTitle(), this);
    title->setObjectName(QStringLiteral("sheetTitleLabel"));
    title->setStyleSheet(
        QStringLiteral("font-size: %1px; font-weight: %2;").arg(palette::font::kTitle).arg(palette::font::kBold));
    heading->addWidget(title, 1);
    auto *close = new QPushButton(QStringLiteral("✕"), this);
    close->setObjectName(QStringLiteral("sheetCloseButton"));
    close->setToolTip(QStringLiteral("Close"));
    close->setFlat(true);
    close->setAutoDefault(false);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    heading->addWidget(close);
    outer->addLayout(heading);

    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *content = new QWidget(scroll);
    auto *grid = new QGridLayout(content);
    grid->setHorizontalSpacing(palette::spacing::kMedium);
    grid->setVerticalSpacing(palette::spacing::kMedium);
    // Null for a new line, which then starts as 1.0 pcs, so the name is all the user has to type
    // before it can be added.
    const SmartExtractedItem *l = _line ? &*_line : nullptr;
    _name = sheetField("itemNameLineEdit", l ? l->name : QString(), content);
    _quantity
        = sheetField("quantityLineEdit", l ? smart_review::decimalText(l->quantity) : QStringLiteral("1.0"), content);
    _quantity->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    _quantityError = new QLabel(content);
    _quantityError->setObjectName(QStringLiteral("quantityErrorLabel"));
    _quantityError->setStyleSheet(QStringLiteral("color: %1;").arg(palette::css(c.errorText)));
    _quantityError->hide();
    _unit = sheetField("unitLineEdit", l ? l->unit : QStringLiteral("pcs"), content);
    _selling = sheetField("sellingPriceLineEdit", l ? optionalText(l->sellingPrice) : QString(), content);
    _purchase = sheetField("purchasePriceLineEdit", l ? optionalText(l->purchasePrice) : QString(), content);
    _barcode = sheetField("barcodeLineEdit", l ? l->barcode.value_or(QString()) : QString(), content);
    // Only a rate above 0 and up to 28 is filled in: 18 shows as "18.0", while 0 or 40 leaves the
    // field empty.
    const double rate = l ? l->taxRate.value_or(0) : 0;
    _taxRate
        = sheetField("taxRateLineEdit", rate > 0 && rate <= 28 ? smart_review::decimalText(rate) : QString(), content);
    _brand = sheetField("brandLineEdit", l ? l->brand.value_or(QString()) : QString(), content);
    _category = sheetField("categoryLineEdit", l ? l->category.value_or(QString()) : QString(), content);
    _batch = sheetField("batchLineEdit", l ? l->batchNumber.value_or(QString()) : QString(), content);
    // The hint only steers on-screen keyboards and does not stop other characters, so decimalOf()
    // still has to judge the text on saving.
    for (QLineEdit *decimal : { _selling, _purchase, _taxRate })
        decimal->setInputMethodHints(Qt::ImhFormattedNumbersOnly);

    auto *barcodeBox = new QWidget(content);
    auto *barcodeRow = new QHBoxLayout(barcodeBox);
    // Without margins the barcode field lines up with the plain fields around it.
    barcodeRow->setContentsMargins(0, 0, 0, 0);
    barcodeRow->addWidget(_barcode, 1);
    QPushButton *generate = smart_review::themedButton(
        QStringLiteral("Generate Barcode"), "outline", QStringLiteral("generateBarcodeButton"), barcodeBox);
    connect(generate, &QPushButton::clicked, this, [this] {
        if (!_deps.generateCode)
            return;
        // The code may arrive after the sheet has closed, hence the guarded pointer. No code or an
        // empty one leaves the field as it was; any other replaces what was typed.
        _deps.generateCode([self = QPointer<ReviewEditSheet>(this)](std::optional<QString> code) {
            if (self && code && !code->isEmpty())
                self->_barcode->setText(*code);
        });
    });
    barcodeRow->addWidget(generate);
    _barcode->setFocusProxy(nullptr);

    _expiryButton = new QPushButton(content);
    _expiryButton->setObjectName(QStringLiteral("expiryDateButton"));
    _expiryButton->setAutoDefault(false);
    connect(_expiryButton, &QPushButton::clicked, this, [this] {
        if (!_deps.pickDate)
            return;
        const QDateTime now = _deps.now ? _deps.now() : QDateTime::currentDateTime();
        QDate first(2020, 1, 1);
        QDate last(2035, 1, 1);
        // Without an expiry the chooser starts 180 days ahead: from 1 January of a common year
        // that is 30 June.
        const QDate initial = _expiry ? _expiry->date() : now.date().addDays(180);
        // A printed expiry outside the usual span stays pickable.
        first = std::min(first, initial);
        // With both ends stretched, the starting day lies within the range: an expiry in 2040
        // moves the last day there, one in 2018 moves the first.
        last = std::max(last, initial);
        _deps.pickDate(initial, first, last, [self = QPointer<ReviewEditSheet>(this)](QDate day) {
            if (!self)
                return;
            // The expiry is kept as local midnight of the chosen day. The button does not follow
            // `_expiry` by itself, so it is redrawn at once.
            self->_expiry = QDateTime(day, QTime(0, 0));
            self->showExpiry();
        });
    });

    grid->addWidget(labelled(QStringLiteral("Item Name *"), _name, content), 0, 0, 1, 2);
    grid->addWidget(labelled(QStringLiteral("Quantity *"), _quantity, content, _quantityError), 1, 0);
    grid->addWidget(labelled(QStringLiteral("Unit (e.g. packet, kg, pcs)"), _unit, content), 1, 1);
    grid->addWidget(labelled(QStringLiteral("Selling Price"), _selling, content), 2, 0);
    grid->addWidget(labelled(QStringLiteral("Purchase Price"), _purchase, content), 2, 1);
    grid->addWidget(labelled(QStringLiteral("Barcode / Code"), barcodeBox, content), 3, 0);
    grid->addWidget(labelled(QStringLiteral("GST %"), _taxRate, content), 3, 1);
    grid->addWidget(labelled(QStringLiteral("Brand"), _brand, content), 4, 0);
    grid->addWidget(labelled(QStringLiteral("Category"), _category, content), 4, 1);
    grid->addWidget(labelled(QStringLiteral("Batch Number"), _batch, content), 5, 0);
    grid->addWidget(labelled(QStringLiteral("Expiry Date"), _expiryButton, content), 5, 1);

    auto *taxRow = new QHBoxLayout;
    auto *taxTexts = new QVBoxLayout;
    _taxTitle = new QLabel(content);
    _taxTitle->setObjectName(QStringLiteral("taxModeTitleLabel"));
    _taxNote = new QLabel(content);
    _taxNote->setObjectName(QStringLiteral("taxModeNoteLabel"));
    _taxNote->setStyleSheet(QStringLiteral("color: %1;").arg(palette::css(c.secondaryText)));
    taxTexts->addWidget(_taxTitle);
    taxTexts->addWidget(_taxNote);
    taxRow->addLayout(taxTexts, 1);
    _taxSwitch = new ToggleSwitch(content);
    _taxSwitch->setObjectName(QStringLiteral("taxModeSwitch"));
    _taxSwitch->setAccessibleName(QStringLiteral("Tax Mode"));
    // Set before the signal is connected, so the starting value does not run the handler; the call
    // to showTaxMode() at the end of the constructor draws the first texts instead.
    _taxSwitch->setChecked(_inclusive);
    connect(_taxSwitch, &QAbstractButton::toggled, this, [this](bool on) {
        // Switching the mode changes only this flag and the two labels. The prices typed so far
        // are not converted.
        _inclusive = on;
        showTaxMode();
    });
    taxRow->addWidget(_taxSwitch);
    grid->addLayout(taxRow, 6, 0, 1, 2);
    // The scroll area takes ownership of the content, which is handed over once its layout is
    // filled, since Qt asks for the layout to be in place first.
    scroll->setWidget(content);
    outer->addWidget(scroll, 1);

    auto *saveButton = new QPushButton(_line ? QStringLiteral("Save Changes") : QStringLiteral("Add Item"), this);
    saveButton->setObjectName(QStringLiteral("sheetSaveButton"));
    saveButton->setDefault(true);
    saveButton->setMinimumHeight(44);
    saveButton->setStyleSheet(
        QStringLiteral("QPushButton { background: %1; color: %2; font-weight: %3; border-radius: %4px; }")
            .arg(palette::css(palette::dialog_accent::kBlue), palette::css(palette::reports::kOnAccent))
            .arg(palette::font::kBold)
            .arg(palette::radius::kButtonLight));
    connect(saveButton, &QPushButton::clicked, this, &ReviewEditSheet::save);
    outer->addWidget(saveButton);

    // Return in any field saves, as the default button does.
    for (QLineEdit *edit : findChildren<QLineEdit *>())
        connect(edit, &QLineEdit::returnPressed, this, &ReviewEditSheet::save);
    // textEdited fires for the user's typing and not for setText(), so the error goes away with
    // the first correction.
    connect(_quantity, &QLineEdit::textEdited, _quantityError, &QWidget::hide);
    // Neither the tax labels nor the date button has a text yet, so both are drawn once here.
    showTaxMode();
    showExpiry();
    resize(560, 620);
    _name->setFocus();
}

void ReviewEditSheet::showTaxMode()
{
    _taxTitle->setText(_inclusive ? QStringLiteral("✓ Tax Mode: With GST (Inclusive)")
                                  : QStringLiteral("+ Tax Mode: Without GST (Tax Extra)"));
    _taxNote->setText(_inclusive ? QStringLiteral("Rates include GST") : QStringLiteral("GST is extra on top of rate"));
}

// Without a date the button takes the hint colour, so it looks like an empty field. The theme is
// looked up again on each call, so a redraw uses the palette that holds at that moment.
void ReviewEditSheet::showExpiry()
{
    const palette::Colours &c = OverlayDialog::isDark(parentWidget()) ? palette::kDark : palette::kLight;
    _expiryButton->setText(QStringLiteral("📅  ")
        + (_expiry ? _expiry->toString(QStringLiteral("dd-MMM-yyyy")) : QStringLiteral("Select Date")));
    _expiryButton->setStyleSheet(QStringLiteral("QPushButton { color: %1; text-align: left; }")
                                     .arg(palette::css(_expiry ? c.mainText : c.hintText)));
}

// Reads the form into a line, or gives nothing when the name is blank after trimming or the
// quantity is not above 0. A quantity of "2.5" passes; "0", "-1" and "2,5" do not.
std::optional<SmartExtractedItem> ReviewEditSheet::result()
{
    const QString name = _name->text().trimmed();
    if (name.isEmpty())
        return std::nullopt;
    // A quantity must be a number above 0: "abc", 0 or a negative would store a wrong
    // count (or take stock away), so the sheet says so and stays open.
    const std::optional<double> quantity = decimalOf(_quantity->text());
    if (!quantity || *quantity <= 0) {
        _quantityError->setText(QStringLiteral("Enter a quantity above 0"));
        _quantityError->show();
        // Focus with the whole text selected lets the next keystroke replace the refused value,
        // which also hides the error.
        _quantity->setFocus();
        _quantity->selectAll();
        return std::nullopt;
    }
    QString unit = _unit->text().trimmed();
    if (unit.isEmpty())
        unit = QStringLiteral("pcs");
    // Prices and the rate are optional: an empty or unreadable text becomes no value and does not
    // stop the save.
    const std::optional<double> selling = decimalOf(_selling->text());
    const std::optional<double> purchase = decimalOf(_purchase->text());
    const std::optional<double> rate = decimalOf(_taxRate->text());
    if (_line) {
        // The changes name only what the sheet shows. Data without a field here, such as the SKU
        // and the MRP, is never set, so a new field in the sheet needs its entry in this list and
        // in the one for new lines below.
        SmartExtractedItemChanges changes;
        changes.name = name;
        changes.quantity = *quantity;
        changes.unit = unit;
        changes.sellingPrice = selling;
        changes.purchasePrice = purchase;
        changes.taxRate = rate;
        // A cleared field goes on as an empty string; the card's chips treat an empty barcode,
        // brand or batch like a missing one.
        changes.barcode = _barcode->text().trimmed();
        changes.brand = _brand->text().trimmed();
        changes.category = _category->text().trimmed();
        changes.batchNumber = _batch->text().trimmed();
        changes.expiryDate = _expiry;
        changes.isTaxInclusive = _inclusive;
        return _line->copyWith(changes);
    }
    SmartExtractedItemInput input;
    input.name = name;
    input.quantity = *quantity;
    input.unit = unit;
    input.sellingPrice = selling;
    input.purchasePrice = purchase;
    input.taxRate = rate;
    input.barcode = _barcode->text().trimmed();
    input.brand = _brand->text().trimmed();
    input.category = _category->text().trimmed();
    input.batchNumber = _batch->text().trimmed();
    input.expiryDate = _expiry;
    input.isTaxInclusive = _inclusive;
    // The user has just typed this line, so it does not ask for review: without a match its card
    // shows the new-product band.
    input.needsReview = false;
    return SmartExtractedItem(input);
}

// Does nothing more when result() refuses, which keeps the sheet and its texts for another try.
void ReviewEditSheet::save()
{
    const std::optional<SmartExtractedItem> line = result();
    if (!line)
        return;
    // Emitted before accept(), so a directly connected listener has the line before the dialog
    // reports that it was accepted.
    Q_EMIT saved(*line);
    accept();
}

} // namespace tarvello
