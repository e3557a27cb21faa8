// The store-adaptive form of the item dialog's manual mode.
#include "features/item_editor/presentation/manual_item_form.h"

#include "core/net/async_task.h"
#include "core/presentation/item_editor/unit_picker_field.h"
#include "core/presentation/widgets/scroll_position.h"
#include "core/presentation/widgets/validated_form.h"
#include "core/theme/palette.h"
#include "features/item_editor/domain/add_item_dialog_state.h"
#include "features/item_editor/presentation/category_picker_dialog.h"

#include <QtCore/QPointer>
#include <QtCore/QRegularExpression>
#include <QtGui/QAction>
#include <QtGui/QKeyEvent>
#include <QtGui/QRegularExpressionValidator>
#include <QtWidgets/QCalendarWidget>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDialog>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QFrame>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

#include <cmath>

namespace tarvello {

namespace {

// The symbol a store type's banner shows for the industry icon name.
QString industryGlyph(const QString &icon)
{
    // The match is exact and case-sensitive, so a name that differs in one letter falls through to
    // the cart below.
    if (icon == QLatin1String("medical_services"))
        return QStringLiteral("⚕");
    if (icon == QLatin1String("phone_android"))
        return QStringLiteral("📱");
    if (icon == QLatin1String("checkroom"))
        return QStringLiteral("👕");
    if (icon == QLatin1String("build"))
        return QStringLiteral("🔧");
    // The fallback for an empty or unlisted icon name, so the banner has a symbol whatever the
    // config gives.
    return QStringLiteral("🛒");
}

// Replaces the colour's own alpha with `alpha`, from 0.0 (clear) to 1.0 (opaque), and keeps red,
// green and blue. The tax note uses it to get a faint fill and a stronger border from one accent.
QColor withAlpha(QRgb colour, double alpha)
{
    QColor c = QColor::fromRgba(colour);
    c.setAlphaF(alpha);
    return c;
}

} // namespace

// Builds the widgets once, in the order they appear in the column, and leaves their values to the
// refresh() at the end. Wide or narrow layout, the banner, the config's hints and the
// extracted-line parts are decided here and are not rearranged by refresh(), so a change in them
// needs a new form. The user's edits go into `_state` first and come back to the widgets through
// refresh().
ManualItemForm::ManualItemForm(AddItemDialogState &state, bool wide, bool dark, QString currencySymbol, QWidget *parent)
    : QWidget(parent)
    , _state(state)
    , _wide(wide)
    , _dark(dark)
    , _currency(std::move(currencySymbol))
{
    setObjectName(QStringLiteral("manualItemForm"));
    const palette::Colours &c = palette::colours(dark);
    _column = new QVBoxLayout(this);
    _column->setContentsMargins(0, 0, 0, 0);
    _column->setSpacing(palette::spacing::kMedium);

    // The line of an extracted bill being corrected.
    if (_state.editingExtractedIndex)
        _column->addWidget(buildExtractedNotice());

    // Store mode banner.
    _banner = new QLabel;
    _banner->setObjectName(QStringLiteral("storeModeBannerLabel"));
    _banner->setStyleSheet(QStringLiteral("QLabel { background: %1; color: %2; border-radius: %3px; padding: 8px 12px;"
                                          " font-weight: %4; }")
                               .arg(palette::css(c.accentTint), palette::css(c.accentTintText),
                                   QString::number(palette::radius::kSmall), QString::number(palette::font::kBold)));
    _banner->setText(industryGlyph(_state.config().industryIcon()) + QStringLiteral("  ") + _state.modeBanner());
    _column->addWidget(_banner);

    // Name and category.
    _name = lineEdit(QStringLiteral("name"), _state.config().itemFieldHint());
    // The limit has to agree with the "/100" that refresh() writes into the counter.
    _name->setMaxLength(100);
    _nameCounter = new QLabel(_name);
    _nameCounter->setObjectName(QStringLiteral("nameCounterLabel"));
    _nameCounter->setProperty("role", QStringLiteral("faint"));
    // The counter is a child of the line edit and is laid over its right end by a layout set on
    // the edit itself. The stretch pushes it to the right.
    auto *counterLayout = new QHBoxLayout(_name);
    counterLayout->setContentsMargins(0, 0, 10, 0);
    counterLayout->addStretch();
    counterLayout->addWidget(_nameCounter);
    // Reserves 52 pixels at the right so that a long name stops before the counter instead of
    // running under it.
    _name->setTextMargins(0, 0, 52, 0);
    // textEdited is sent for the user's typing but not for setText(), so refresh() can write the
    // text back without calling this handler again. The same holds for the fields bound through
    // bindText().
    connect(_name, &QLineEdit::textEdited, this, [this](const QString &text) {
        _state.onNameChanged(text);
        refresh();
    });
    _category = new QComboBox;
    _category->setObjectName(QStringLiteral("categoryComboBox"));
    _category->setPlaceholderText(QStringLiteral("📁  Select category"));
    _category->setMinimumHeight(40);
    // Lets eventFilter() see Enter and Space before the combo box does, so those keys open the
    // category dialog in place of the box's own popup.
    _category->installEventFilter(this);
    // activated comes from a choice by the user, not from setCurrentIndex(), so the index that
    // refresh() sets does not select a category again.
    connect(_category, &QComboBox::activated, this, [this](int index) {
        if (index >= 0 && index < _state.categories.size())
            chooseCategory(_state.categories.at(index));
    });
    QWidget *nameField = labeled(_name, QStringLiteral("name"), _state.config().itemFieldLabel(), true);
    QWidget *categoryField = labeled(_category, QStringLiteral("category"), QStringLiteral("Category"));
    // The duplicate-item notice follows the name: below the row on wide screens.
    _duplicateNotice = buildDuplicateNotice();
    if (_wide) {
        // The name takes six parts of the width and the category four. The notice gets a line of
        // its own, so it can use the whole width.
        _column->addWidget(row({ nameField, categoryField }, { 6, 4 }));
        _column->addWidget(_duplicateNotice);
    } else {
        _column->addWidget(nameField);
        _column->addWidget(_duplicateNotice);
        _column->addWidget(categoryField);
    }

    // The barcode: typed, scanned or generated.
    _column->addWidget(buildBarcodeSection());

    // Prices and margin.
    _mrp = amountEdit(QStringLiteral("mrp"));
    _selling = amountEdit(QStringLiteral("sellingPrice"));
    _purchase = amountEdit(QStringLiteral("purchasePrice"));
    bindText(_mrp, &AddItemDialogState::mrpController);
    bindText(_selling, &AddItemDialogState::sellingPriceController);
    bindText(_purchase, &AddItemDialogState::purchasePriceController);
    _margin = new QLabel;
    _margin->setObjectName(QStringLiteral("profitMarginLabel"));
    _margin->setMinimumHeight(40);
    _margin->setAlignment(Qt::AlignCenter);
    // The captions of these three fields start empty because their wording comes from the state.
    // refresh() fills them through setLabel() under the same keys, so a key changed here must be
    // changed there too.
    QWidget *mrpField = labeled(_mrp, QStringLiteral("mrp"), QString());
    QWidget *sellingField = labeled(_selling, QStringLiteral("sellingPrice"), QString());
    QWidget *purchaseField = labeled(_purchase, QStringLiteral("purchasePrice"), QString());
    QWidget *marginField = labeled(_margin, QStringLiteral("margin"), QStringLiteral("Profit Margin"));
    if (_wide) {
        _column->addWidget(row({ mrpField, sellingField, purchaseField, marginField }));
    } else {
        _column->addWidget(row({ mrpField, sellingField }));
        _column->addWidget(row({ purchaseField, marginField }));
    }
    // A second button with the same effect as the one in the notice at the top, placed next to the
    // prices so that a user correcting a price need not scroll back up.
    if (_state.editingExtractedIndex) {
        QPushButton *updatePrices = extractedUpdateButton(
            QStringLiteral("updatePricesInListButton"), QStringLiteral("✓ Update Prices in List"));
        _column->addWidget(updatePrices);
    }

    // GST slab, tax mode and the note.
    _gst = new QComboBox;
    _gst->setObjectName(QStringLiteral("gstComboBox"));
    _gst->setMinimumHeight(40);
    _gst->setPlaceholderText(QStringLiteral("Select GST Slab"));
    // An entry's position in the box is its position in gstSlabs(). The handler below reads the
    // rate back by that index, so no entry may be added, sorted or left out here alone.
    for (double slab : AddItemDialogState::gstSlabs())
        _gst->addItem(QStringLiteral("🏦  ") + AddItemDialogState::gstSlabText(slab));
    connect(_gst, &QComboBox::activated, this, [this](int index) {
        if (index >= 0 && index < AddItemDialogState::gstSlabs().size()) {
            _state.gstRate = AddItemDialogState::gstSlabs().at(index);
            refresh();
        }
    });
    auto *toggle = new QFrame;
    toggle->setObjectName(QStringLiteral("taxModeToggle"));
    auto *toggleLayout = new QHBoxLayout(toggle);
    toggleLayout->setContentsMargins(0, 0, 0, 0);
    toggleLayout->setSpacing(0);
    _exclusiveTab = new QPushButton(QStringLiteral("Without GST (Excl.)"));
    _exclusiveTab->setObjectName(QStringLiteral("exclusiveTaxButton"));
    _inclusiveTab = new QPushButton(QStringLiteral("With GST (Incl.)"));
    _inclusiveTab->setObjectName(QStringLiteral("inclusiveTaxButton"));
    // The border grows from 1 to 2 pixels on focus, and the checked tab turns bold. Both make a
    // tab need more room than its plain state, which the minimum width below allows for.
    const QString tab = QStringLiteral(
        "QPushButton { background: transparent; color: %1; border: 1px solid %2; padding: 4px 10px; font-size: %3px; }"
        "QPushButton:checked { background: %4; color: white; border-color: %4; font-weight: %5; }"
        "QPushButton:focus { border: 2px solid %6; }");
    for (auto [button, accent] : { std::pair { _exclusiveTab, palette::dialog_accent::kBlue },
             std::pair { _inclusiveTab, palette::dialog_accent::kTeal } }) {
        button->setCheckable(true);
        button->setStyleSheet(tab.arg(palette::css(c.secondaryText), palette::css(c.cardBorder),
            QString::number(palette::font::kCaption - 1), palette::css(accent), QString::number(palette::font::kBold),
            palette::css(c.mainText)));
        // The size hint knows only the plain text; the checked tab draws it bold.
        QFont bold = button->font();
        bold.setPixelSize(palette::font::kCaption - 1);
        bold.setWeight(QFont::Weight(palette::font::kBold));
        // Adds the 10 pixel padding and the 2 pixel focus border of the style sheet, on both
        // sides, to the bold text's width. A text of 120 pixels gives 120 + 20 + 4 = 144. If the
        // padding or border in the style sheet changes, these numbers must follow.
        button->setMinimumWidth(QFontMetrics(bold).horizontalAdvance(button->text()) + 2 * 10 + 2 * 2);
        toggleLayout->addWidget(button);
    }
    // No button group keeps the two tabs exclusive: the flag in the state does, through refresh().
    // A click on the tab that is already checked first unchecks it, and refresh() checks it again,
    // so one of the two stays checked.
    connect(_exclusiveTab, &QPushButton::clicked, this, [this] {
        _state.isTaxInclusive = false;
        refresh();
    });
    connect(_inclusiveTab, &QPushButton::clicked, this, [this] {
        _state.isTaxInclusive = true;
        refresh();
    });
    // The toggle goes in as the trailing widget, which puts it at the right end of the caption
    // line above the slab box.
    _column->addWidget(labeled(_gst, QStringLiteral("gst"), QStringLiteral("GST Tax Slab"), false, toggle));
    _taxNote = new QLabel;
    _taxNote->setObjectName(QStringLiteral("taxNoteLabel"));
    _taxNote->setWordWrap(true);
    _column->addWidget(_taxNote);

    // Stock, unit and brand.
    _stock = lineEdit(QStringLiteral("stock"), QStringLiteral("0"), QStringLiteral("≋"));
    bindText(_stock, &AddItemDialogState::stockController);
    _minStock = lineEdit(QStringLiteral("minStock"), QStringLiteral("5"), QStringLiteral("🔔"));
    bindText(_minStock, &AddItemDialogState::minStockController);
    _unit = new UnitPickerField;
    _unit->setObjectName(QStringLiteral("unitPickerField"));
    _unit->setDark(dark);
    // The lock is set once, from whether a stored item is being edited. refresh() changes the
    // unit's value and suggestions but not the lock.
    _unit->setLocked(_state.isEditing());
    connect(_unit, &UnitPickerField::unitChosen, this, [this](const QString &unit) {
        _state.onUnitChosen(unit);
        refresh();
    });
    _brand = lineEdit(QStringLiteral("brand"), _state.config().brandFieldHint(), QStringLiteral("🏷"));
    bindText(_brand, &AddItemDialogState::brandController);
    QWidget *stockField = labeled(_stock, QStringLiteral("stock"), QString());
    // This caption depends on the width alone, so it is given here and not renewed by refresh(),
    // unlike the stock caption beside it.
    QWidget *minStockField = labeled(_minStock, QStringLiteral("minStock"), AddItemDialogState::minStockLabel(_wide));
    QWidget *unitField = labeled(_unit, QStringLiteral("unit"), QStringLiteral("Unit"));
    QWidget *brandField = labeled(_brand, QStringLiteral("brand"), _state.config().brandFieldLabel());
    if (_wide) {
        // The unit and brand texts are longer than the two counts.
        _column->addWidget(row({ stockField, minStockField, unitField, brandField }, { 2, 2, 3, 3 }));
    } else {
        _column->addWidget(row({ stockField, minStockField }));
        _column->addWidget(row({ unitField, brandField }));
    }

    // The trade's own details.
    _details = buildDetailsSection();
    _column->addWidget(_details);

    // Wholesale pricing.
    _wholesaleSwitch = advancedSwitch(QStringLiteral("wholesale"), QStringLiteral("Enable Wholesale Pricing"));
    // Unlike textEdited, activated and clicked, toggled is also sent when refresh() calls
    // setChecked(). Without the guard that would start a second refresh() inside the first, and
    // the inner one would clear `_refreshing` while the outer one was still writing. The other two
    // switches need the guard for the same reason.
    connect(_wholesaleSwitch, &QCheckBox::toggled, this, [this](bool on) {
        if (_refreshing)
            return;
        _state.enableWholesale = on;
        refresh();
    });
    _wholesalePrice = amountEdit(QStringLiteral("wholesalePrice"));
    bindText(_wholesalePrice, &AddItemDialogState::wholesalePriceController);
    _minWholesaleQty = lineEdit(QStringLiteral("minWholesaleQty"), QStringLiteral("e.g. 10"));
    bindText(_minWholesaleQty, &AddItemDialogState::minWholesaleQtyController);
    // The two fields share one container so that refresh() can show or hide them, captions and
    // error labels included, with a single call.
    _wholesaleRow = row({ labeled(_wholesalePrice, QStringLiteral("wholesalePrice"), QStringLiteral("Wholesale Price")),
        labeled(_minWholesaleQty, QStringLiteral("minWholesaleQty"), QStringLiteral("Min Wholesale Qty")) });
    _column->addWidget(_wholesaleRow);

    // Packaging.
    _secondarySwitch
        = advancedSwitch(QStringLiteral("secondaryUnit"), QStringLiteral("Enable Secondary Unit / Packaging"));
    connect(_secondarySwitch, &QCheckBox::toggled, this, [this](bool on) {
        if (_refreshing)
            return;
        _state.enableSecondaryUnit = on;
        refresh();
    });

    // Batch and expiry.
    _batchSwitch = advancedSwitch(QStringLiteral("batch"), QStringLiteral("Track Batch && Expiry Date"));
    connect(_batchSwitch, &QCheckBox::toggled, this, [this](bool on) {
        if (_refreshing)
            return;
        _state.trackBatchExpiry = on;
        refresh();
    });
    _restockNote = new QFrame;
    _restockNote->setObjectName(QStringLiteral("restockNote"));
    _restockNote->setStyleSheet(QStringLiteral("QFrame#restockNote { background: %1; border: 1px solid %2;"
                                               " border-radius: %3px; } QFrame#restockNote QLabel { color: %4; }")
                                    .arg(palette::css(c.infoTint), palette::css(c.infoBorder),
                                        QString::number(palette::radius::kSmall), palette::css(c.accentText)));
    auto *restockLayout = new QHBoxLayout(_restockNote);
    auto *restockText
        = new QLabel(QStringLiteral("Have fresh stock with a new batch? Don't overwrite the batch number below!"));
    restockText->setWordWrap(true);
    auto *restockButton = new QPushButton(QStringLiteral("Restock Batch"));
    restockButton->setObjectName(QStringLiteral("restockBatchButton"));
    restockButton->setProperty("role", QStringLiteral("outline"));
    restockLayout->addWidget(restockText, 1);
    restockLayout->addWidget(restockButton);
    connect(restockButton, &QPushButton::clicked, this, &ManualItemForm::restockRequested);
    _column->addWidget(_restockNote);
    _batchNumber = lineEdit(QStringLiteral("batchNumber"), QStringLiteral("e.g. BATCH-01"));
    bindText(_batchNumber, &AddItemDialogState::batchNumberController);
    // The typed date goes through the mask set up in expiryEdit(), so this field is not bound with
    // bindText() like the batch number beside it.
    _expiry = expiryEdit(QStringLiteral("expiry"));
    _batchRow = row({ labeled(_batchNumber, QStringLiteral("batchNumber"), QStringLiteral("Batch Number")),
        labeled(_expiry, QStringLiteral("expiry"), QStringLiteral("Expiry Date")) });
    _column->addWidget(_batchRow);

    // Where the stock came from.
    _supplierSection = buildSupplierSection();
    _column->addWidget(_supplierSection);

    // Quick categories.
    auto *quickCaption = new QLabel(QStringLiteral("Quick Categories"));
    quickCaption->setProperty("role", QStringLiteral("caption"));
    _column->addWidget(quickCaption);
    auto *chips = new QWidget;
    auto *chipGrid = new QGridLayout(chips);
    chipGrid->setContentsMargins(0, 0, 0, 0);
    chipGrid->setSpacing(palette::spacing::kSmall);
    // Chips fill the grid row by row. The chip with index 5 lands in row 1, column 1 when four fit
    // in a row, and in row 2, column 1 when two do.
    const int perRow = _wide ? 4 : 2;
    const QStringList quick = _state.quickCategories();
    for (int i = 0; i < quick.size(); ++i) {
        // The escaped name is for display, as a button would take a lone ampersand for a shortcut
        // mark. The property and the click handler keep the plain name, which is the one the state
        // must receive.
        auto *chip = new QPushButton(QStringLiteral("+ ") + escapeAmpersands(quick.at(i)));
        chip->setObjectName(QStringLiteral("quickCategoryButton"));
        chip->setProperty("category", quick.at(i));
        chip->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: 1px solid %3;"
                                           " border-radius: 14px; padding: 4px 10px; }"
                                           "QPushButton:focus { border: 2px solid %4; }")
                                .arg(palette::css(c.chipFill), palette::css(c.mainText), palette::css(c.cardBorder),
                                    palette::css(palette::dialog_accent::kBlue)));
        // A copy for the handler to hold, since `quick` is gone once the constructor returns and
        // the chip can be clicked long after.
        const QString category = quick.at(i);
        connect(chip, &QPushButton::clicked, this, [this, category] { chooseCategory(category); });
        chipGrid->addWidget(chip, i / perRow, i % perRow);
    }
    _column->addWidget(chips);
    _column->addStretch();

    // The focus order follows the column; Enter moves along it where the form says so.
    QList<QWidget *> order { _name, _category, _barcode };
    // The preview and clear controls of the barcode join the focus chain in the wide layout alone.
    if (_wide)
        order.append({ _previewBarcode, _clearBarcode });
    order.append({ _scanButton, _generateButton, _mrp, _selling, _purchase, _gst, _exclusiveTab, _inclusiveTab, _stock,
        _minStock, _unit->focusTarget(), _brand, _rxBatch, _rxExpiry, _removePackaging, _conversion, _subUnit,
        _addPackaging, _rxDescription, _imei, _deviceWarranty, _size });
    for (QPushButton *chip : std::as_const(_sizeChips))
        order.append(chip);
    order.append({ _color, _styleNotes, _sacCode, _serviceWarranty, _serviceScope, _groceryBatch, _groceryExpiry,
        _groceryWholesale, _groceryMinQty, _wholesaleSwitch, _wholesalePrice, _minWholesaleQty, _secondarySwitch,
        _batchSwitch, restockButton, _batchNumber, _expiry, _supplierName, _supplierPhone, _supplierGstin, _billNumber,
        _billDate, _paid, _paymentMode, _paymentReference });
    for (QPushButton *chip : chips->findChildren<QPushButton *>())
        order.append(chip);
    // The list is kept, not applied: the chain takes effect when applyTabOrder() is called. It is
    // put together this late because the widgets in it must have been created by the sections
    // above.
    _order = order;
    // Fields whose keys eventFilter() must see before they do, for moving on Enter and for the
    // grid keys. The vendor name also needs it for its suggestion list and for its focus changes.
    // A new field that should take part in this has to be added here or install the filter itself,
    // as the category box does.
    const QList<QWidget *> filtered { _name, _barcode, _mrp, _selling, _purchase, _gst, _batchNumber, _stock, _minStock,
        _unit->focusTarget(), _brand, _expiry, _scanButton, _generateButton, _supplierName, _supplierPhone,
        _supplierGstin, _billNumber, _paid, _paymentReference };
    for (QWidget *field : filtered)
        field->installEventFilter(this);
    // Comes last because refresh() writes to widgets from the whole form and does not check
    // whether they exist.
    refresh();
}

// Wraps a control in a box with its caption above and a hidden error label below, and files both
// labels for later use: the caption under `name` for setLabel(), the error under `errorField`, or
// under `name` when that is empty, for showValidation(). `name` also forms the object names, so
// "expiry" gives "expiryLabel" and "expiryErrorLabel".
QWidget *ManualItemForm::labeled(QWidget *control, const QString &name, const QString &label, bool required,
    QWidget *trailing, const QString &errorField)
{
    auto *box = new QWidget;
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(palette::spacing::kTight);
    auto *line = new QHBoxLayout;
    auto *caption = new QLabel;
    caption->setObjectName(name + QStringLiteral("Label"));
    caption->setProperty("role", QStringLiteral("caption"));
    _labels.insert(name, caption);
    line->addWidget(caption);
    if (required) {
        auto *star = new QLabel(QStringLiteral(" *"));
        // The supplier section finds its star by this object name, so the suffix must stay the
        // same in both places.
        star->setObjectName(name + QStringLiteral("RequiredLabel"));
        star->setStyleSheet(QStringLiteral("color: %1; font-weight: 700;").arg(palette::css(palette::state::kError)));
        line->addWidget(star);
    }
    line->addStretch(1);
    if (trailing)
        line->addWidget(trailing);
    layout->addLayout(line);
    layout->addWidget(control);
    auto *error = new QLabel;
    error->setObjectName(name + QStringLiteral("ErrorLabel"));
    error->setProperty("role", QStringLiteral("fieldError"));
    // Hidden explicitly so that the label stays out of sight when the form is shown, until
    // showValidation() gives it a message.
    error->hide();
    // Several error labels may be filed under one field, for a value that can be entered in more
    // than one section. showValidation() then puts the message on each of them.
    _errors.insert(errorField.isEmpty() ? name : errorField, error);
    // Leads from an error label back to its control, so that showValidation() can move the focus
    // there.
    _errorControls.insert(error, control);
    layout->addWidget(error);
    // Must follow the insert into `_labels` above, because setLabel() looks the caption up by name
    // and does nothing when it is not found.
    setLabel(name, label);
    return box;
}

// Sets the caption filed under `name` by labeled(); an unknown name is ignored. The text is
// written only when it differs, which spares the layout needless work, as refresh() runs on every
// keystroke in a bound field.
void ManualItemForm::setLabel(const QString &name, const QString &text)
{
    QLabel *caption = _labels.value(name);
    if (!caption)
        return;
    if (caption->text() != text)
        caption->setText(text);
    caption->setAccessibleName(text);
}

QLineEdit *ManualItemForm::lineEdit(const QString &name, const QString &hint, const QString &icon)
{
    auto *edit = new QLineEdit;
    edit->setObjectName(name + QStringLiteral("LineEdit"));
    styleInput(edit, hint, icon);
    return edit;
}

// Makes a date field that can be typed in or filled from a calendar. Each typed change passes
// through the mask in the state and is written back to the field; the calendar path goes through
// pickExpiryDate(). Both ways end in the same expiry of the state, so fields made here show one
// shared date.
QLineEdit *ManualItemForm::expiryEdit(const QString &name)
{
    QLineEdit *edit = lineEdit(name, QStringLiteral("MM/YY or DD/MM/YYYY"), QStringLiteral("📅"));
    // Stops letters and other signs as they are typed. It accepts an empty text and digits and
    // slashes in whatever order, and does not judge whether they form a date.
    edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9/]*")), edit));
    QAction *pick = edit->addAction(textIcon(QStringLiteral("🗓"), edit), QLineEdit::TrailingPosition);
    pick->setToolTip(QStringLiteral("Pick Date"));
    pick->setObjectName(QStringLiteral("pickDateAction"));
    connect(pick, &QAction::triggered, this, &ManualItemForm::pickExpiryDate);
    connect(edit, &QLineEdit::textEdited, this, [this, edit](const QString &text) {
        // The mask compares the text before the edit, still held by the state, with the text after
        // it. The state must therefore not be updated before this call.
        const ExpiryEdit masked = AddItemDialogState::formatExpiryEdit(_state.expiryController, text);
        _state.onExpiryTyped(masked.text);
        edit->setText(masked.text);
        // Has to come after setText(), which moves the cursor to the end. With the two swapped, a
        // correction in the middle of the date would throw the cursor out of place.
        edit->setCursorPosition(masked.cursor);
        refresh();
    });
    edit->installEventFilter(this);
    return edit;
}

// Makes a line edit with the currency symbol laid over its left end. The symbol is a label and not
// part of the text, so the state receives just what was typed.
QLineEdit *ManualItemForm::amountEdit(const QString &name)
{
    QLineEdit *edit = lineEdit(name, QStringLiteral("0"));
    auto *prefix = new QLabel(_currency + QStringLiteral(" "), edit);
    prefix->setObjectName(QStringLiteral("currencyPrefixLabel"));
    prefix->setProperty("role", QStringLiteral("faint"));
    auto *layout = new QHBoxLayout(edit);
    layout->setContentsMargins(10, 0, 0, 0);
    layout->addWidget(prefix);
    layout->addStretch();
    // Moves the typed text past the symbol, with 4 pixels between them: a label 14 pixels wide
    // gives a margin of 18. The width is measured once, since the currency does not change in a
    // built form.
    edit->setTextMargins(prefix->sizeHint().width() + 4, 0, 0, 0);
    return edit;
}

// Makes a framed check box and, unlike the other makers here, adds it to the column itself. The
// place of the call therefore decides where the switch appears. Connecting it is left to the
// caller.
QCheckBox *ManualItemForm::advancedSwitch(const QString &name, const QString &label)
{
    const palette::Colours &c = palette::colours(_dark);
    auto *box = new QCheckBox(label);
    box->setObjectName(name + QStringLiteral("CheckBox"));
    box->setMinimumHeight(40);
    box->setStyleSheet(
        QStringLiteral("QCheckBox { background: %1; border: 1px solid %2; border-radius: %3px;"
                       " padding: 6px 12px; color: %4; font-weight: 600; }"
                       "QCheckBox:focus { border: 2px solid %5; }")
            .arg(palette::css(c.card), palette::css(c.cardBorder), QString::number(palette::radius::kSmall),
                palette::css(c.mainText), palette::css(palette::dialog_accent::kBlue)));
    _column->addWidget(box);
    return box;
}

QWidget *ManualItemForm::row(const QList<QWidget *> &cells, const QList<int> &stretches)
{
    auto *line = new QWidget;
    auto *layout = new QHBoxLayout(line);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(palette::spacing::kMedium);
    // A cell without a stretch of its own gets 1, so an empty list shares the width evenly, and {
    // 6, 4 } gives the first cell six tenths of it. The top alignment keeps neighbours level when
    // one cell grows by an error line.
    for (qsizetype i = 0; i < cells.size(); ++i)
        layout->addWidget(cells.at(i), i < stretches.size() ? stretches.at(i) : 1, Qt::AlignTop);
    return line;
}

// Ties a line edit to a text member of the state: typing stores the text and then refreshes the
// form, as labels, totals and visibility may depend on it. The way back, from state to field, is
// not set up here, so refresh() or one of its helpers needs a setText() for each bound field.
void ManualItemForm::bindText(QLineEdit *edit, QString AddItemDialogState::*field)
{
    connect(edit, &QLineEdit::textEdited, this, [this, field](const QString &text) {
        _state.*field = text;
        refresh();
    });
}

// Writes the text only if it differs. QLineEdit::setText() moves the cursor to the end and drops
// the selection and undo history. As refresh() runs after each keystroke, a plain call would make
// the cursor jump: a digit typed in the middle of "120" would leave it behind the last digit.
void ManualItemForm::setText(QLineEdit *edit, const QString &text)
{
    if (edit->text() != text)
        edit->setText(text);
}

// The common end of the ways to choose a category: the combo box, the quick chips and the picker
// dialog.
void ManualItemForm::chooseCategory(const QString &category)
{
    _state.onCategorySelected(category);
    refresh();
}

void ManualItemForm::openCategoryPicker()
{
    // The picker answers later, so control returns to the event loop while it is open. The flag
    // keeps a second request from opening another one on top.
    if (_picking)
        return;
    _picking = true;
    auto future = CategoryPickerDialog::pick(this, _state.categories, _state.categoryPickerStart());
    // The form may be destroyed before the answer arrives. The guarded pointer is null by then,
    // and the handler leaves without touching a member.
    future.then(lifetimeSafeContext(), [self = QPointer<ManualItemForm>(this)](const std::optional<QString> &choice) {
        if (!self)
            return;
        // Cleared before the choice is looked at, so that the picker can be opened again after a
        // cancel too.
        self->_picking = false;
        // Closing without a choice keeps the category and does not move the focus. After a choice
        // the focus goes on to the barcode.
        if (!choice)
            return;
        self->chooseCategory(*choice);
        self->_barcode->setFocus(Qt::OtherFocusReason);
    });
}

// Opens a calendar in a dialog of its own and returns at once. The date reaches the state when the
// dialog is accepted, by OK or by activating a day; on cancel nothing changes.
void ManualItemForm::pickExpiryDate()
{
    // Read once, so that the range and the bounds of the first selection rest on the same day even
    // if midnight passes in between.
    const QDate today = QDate::currentDate();
    auto *dialog = new QDialog(this);
    dialog->setObjectName(QStringLiteral("expiryDatePickerDialog"));
    dialog->setWindowTitle(QStringLiteral("Pick Date"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    auto *layout = new QVBoxLayout(dialog);
    auto *calendar = new QCalendarWidget;
    calendar->setObjectName(QStringLiteral("expiryCalendarWidget"));
    calendar->setDateRange(today.addDays(-365), today.addDays(3650));
    // A stored date outside the range opens the picker at the nearest end of it.
    const QDate initial = _state.expiryDate.value_or(today.addDays(180));
    calendar->setSelectedDate(qBound(today.addDays(-365), initial, today.addDays(3650)));
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    layout->addWidget(calendar);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    connect(calendar, &QCalendarWidget::activated, dialog, &QDialog::accept);
    // The calendar is read while the dialog still exists: deletion on close is deferred to the
    // event loop, and accepted is sent before that.
    connect(dialog, &QDialog::accepted, this, [this, calendar] {
        _state.setExpiryPicked(calendar->selectedDate());
        refresh();
    });
    dialog->open();
}

// Links each widget to the one before it. For A, B, C the calls are (A, B) and then (B, C); the
// pairs must run in this order, as each call places its second widget directly after its first. A
// list with fewer than two entries makes no call.
void ManualItemForm::applyTabOrder()
{
    for (qsizetype i = 1; i < _order.size(); ++i)
        QWidget::setTabOrder(_order.at(i - 1), _order.at(i));
}

void ManualItemForm::focusName()
{
    _name->setFocus(Qt::OtherFocusReason);
}

// Copies the state into the widgets and takes nothing back. Handlers change the state and then
// call this, so widgets that depend on one another stay in step without being connected to each
// other.
void ManualItemForm::refresh()
{
    // Makes the toggled handlers ignore the setChecked() calls below. It is cleared on the last
    // line, so an early return added in between would leave the three switches without effect from
    // then on.
    _refreshing = true;
    const palette::Colours &c = palette::colours(_dark);
    setText(_name, _state.nameController);
    // size() counts UTF-16 units, as the field's length limit does, so an emoji may count as two
    // in both.
    _nameCounter->setText(QStringLiteral("%1/100").arg(_state.nameController.size()));

    // Refilling on a change in the number of categories spares the list on ordinary refreshes.
    // clear() also drops the current entry, so the index is set after this block and not inside
    // it.
    if (_category->count() != _state.categories.size()) {
        _category->clear();
        for (const QString &category : _state.categories)
            _category->addItem(category);
    }
    const std::optional<QString> shown = _state.shownCategory();
    // Index -1 selects nothing and brings up the placeholder. It results when the state has no
    // category to show, and also when the category is not in the list, since indexOf() then gives
    // -1.
    _category->setCurrentIndex(shown ? static_cast<int>(_state.categories.indexOf(*shown)) : -1);

    refreshDuplicateNotice();
    refreshBarcodeSection();
    setText(_mrp, _state.mrpController);
    setText(_selling, _state.sellingPriceController);
    setText(_purchase, _state.purchasePriceController);
    setLabel(QStringLiteral("mrp"), _state.mrpLabel());
    setLabel(QStringLiteral("sellingPrice"), _state.sellingPriceLabel());
    setLabel(QStringLiteral("purchasePrice"), _state.purchasePriceLabel());
    setLabel(QStringLiteral("stock"), _state.stockLabel());

    // The amounts behind this text come from the state, so the margin follows each edit of a price
    // or the tax mode. A margin that is not positive gets the neutral chip colours.
    const ProfitMargin margin = _state.profitMargin(_currency);
    _margin->setText(margin.text);
    _margin->setStyleSheet(QStringLiteral("QLabel { background: %1; color: %2; border-radius: %3px; font-weight: %4; }")
                               .arg(palette::css(margin.positive ? c.successTint : c.chipFill),
                                   palette::css(margin.positive ? c.successText : c.secondaryText),
                                   QString::number(palette::radius::kSmall), QString::number(palette::font::kBold)));

    // Setting the index does not send activated, so the state's rate is not overwritten by what
    // the box shows.
    _gst->setCurrentIndex(_state.gstSlabIndex());
    // Both tabs are set from the one flag, one to its opposite, so exactly one ends up checked.
    _exclusiveTab->setChecked(!_state.isTaxInclusive);
    _inclusiveTab->setChecked(_state.isTaxInclusive);
    const TaxNote note = _state.taxNote();
    // The note takes the accent of the checked tab's kind: blue for the exclusive note, teal for
    // the others.
    const QRgb noteAccent
        = note.kind == TaxNote::Kind::exclusive ? palette::dialog_accent::kBlue : palette::dialog_accent::kTeal;
    // Builds the note line by line. An exclusive note with the line A reads "ⓘ A". An inclusive
    // breakdown with heading H and lines A and B reads "✓ H", "A", "B". Other kinds show their
    // lines without a mark and without the heading.
    QStringList noteLines;
    if (note.kind == TaxNote::Kind::inclusiveBreakdown)
        noteLines << QStringLiteral("✓ ") + note.heading;
    for (const QString &line : note.lines)
        noteLines << (note.kind == TaxNote::Kind::exclusive ? QStringLiteral("ⓘ ") + line : line);
    _taxNote->setText(noteLines.join(QLatin1Char('\n')));
    _taxNote->setProperty("kind", static_cast<int>(note.kind));
    // The fill is stronger on dark (0.18) than on light (0.08), where a faint tint already shows.
    // The border keeps 0.45 in both.
    _taxNote->setStyleSheet(
        QStringLiteral("QLabel { background: %1; color: %2; border: 1px solid %3; border-radius: %4px;"
                       " padding: 8px 10px; }")
            .arg(palette::css(withAlpha(noteAccent, _dark ? 0.18 : 0.08).rgba()), palette::css(c.mainText),
                palette::css(withAlpha(noteAccent, 0.45).rgba()), QString::number(palette::radius::kSmall)));

    setText(_stock, _state.stockController);
    setText(_minStock, _state.minStockController);
    _unit->setValue(_state.selectedUnit);
    _unit->setSuggestions(_state.unitSuggestions());
    setText(_brand, _state.brandController);

    _wholesaleSwitch->setVisible(_state.showsWholesaleSwitch());
    _wholesaleSwitch->setChecked(_state.enableWholesale);
    // The row needs both the switch to be offered and to be on. Hiding the switch does not clear
    // enableWholesale, so the flag alone would leave the fields on screen without their switch.
    _wholesaleRow->setVisible(_state.showsWholesaleSwitch() && _state.enableWholesale);
    setText(_wholesalePrice, _state.wholesalePriceController);
    setText(_minWholesaleQty, _state.minWholesaleQtyController);

    _secondarySwitch->setVisible(_state.showsSecondaryUnitSwitch());
    _secondarySwitch->setChecked(_state.enableSecondaryUnit);

    _batchSwitch->setVisible(_state.showsBatchSwitch());
    _batchSwitch->setChecked(_state.trackBatchExpiry);
    // The batch row follows the same two conditions as the wholesale row. The restock note asks
    // for a third, that a stored item is being edited, as there is no earlier batch to overwrite
    // in a new one.
    const bool batchShown = _state.showsBatchSwitch() && _state.trackBatchExpiry;
    _restockNote->setVisible(batchShown && _state.isEditing());
    _batchRow->setVisible(batchShown);
    setText(_batchNumber, _state.batchNumberController);
    setText(_expiry, _state.expiryController);
    _expiry->setPlaceholderText(_state.expiryHint());
    // The two sections are refreshed while the guard is still set, so their widgets are covered by
    // it as well.
    refreshDetailsSection();
    refreshSupplierSection();
    _refreshing = false;
}

// Shows the state's current errors under their fields and returns whether there were none.
// Messages of an earlier check are hidden first, so a field that has been corrected loses its
// message. An error whose field has no label here shows no text but still makes the result false.
bool ManualItemForm::showValidation()
{
    for (QLabel *error : std::as_const(_errors))
        error->hide();
    const QList<FieldError> errors = _state.validate();
    for (const FieldError &error : errors) {
        const QList<QLabel *> labels = _errors.values(error.field);
        for (QLabel *label : labels) {
            label->setText(error.message);
            label->show();
        }
    }
    if (errors.isEmpty())
        return true;
    // The first failing field that is on screen takes the focus.
    const QList<QLabel *> labels = _errors.values(errors.first().field);
    for (QLabel *label : labels) {
        QWidget *control = _errorControls.value(label);
        auto *field = qobject_cast<QLineEdit *>(control);
        // Some controls are not line edits themselves but contain one; the first one inside takes
        // the focus. A control with no line edit at all is passed over.
        if (!field && control)
            field = control->findChild<QLineEdit *>();
        // Asks whether the field is hidden somewhere between itself and the form, whatever the
        // state of the window around it. This passes over a field in a section that is switched
        // off and tries the next label of the same error.
        if (field && field->isVisibleTo(this)) {
            field->setFocus(Qt::OtherFocusReason);
            // Focus alone leaves a field below the fold out of sight.
            bringIntoView(field, label);
            break;
        }
    }
    return false;
}

// Handles what the watched fields share, from the special cases to the general: vendor focus,
// shortened captions, the category box, the suggestion list, then grid keys and Enter. The order
// matters, as an open suggestion list must get Enter and the arrows before they can move the
// focus. Returning true keeps the key from the field and from the dialog's default button.
bool ManualItemForm::eventFilter(QObject *watched, QEvent *event)
{
    // The list may be open only while the name has the focus, so its visibility is worked out
    // again on both changes. The event then goes on to the field as usual.
    if (watched == _supplierName && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
        refreshSuggestions();
    // The full caption is kept in the property, and the label shows a version cut to its width.
    // Cutting from the property and not from the shown text lets the caption grow back when the
    // label widens. An object given this property must be a QLabel, because of the cast below.
    if (event->type() == QEvent::Resize && watched->property("fullText").isValid()) {
        // A one-line caption cut with an ellipsis.
        auto *label = static_cast<QLabel *>(watched);
        label->setText(label->fontMetrics().elidedText(
            label->property("fullText").toString(), Qt::ElideRight, qMax(0, label->width())));
        return false;
    }
    if (event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    auto *key = static_cast<QKeyEvent *>(event);
    const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    if (watched == _category && (enter || key->key() == Qt::Key_Space)) {
        // A held key opens the dialog once. Its repeats are swallowed as well, so they do not
        // reach the combo box and open its popup.
        if (!key->isAutoRepeat())
            openCategoryPicker();
        return true;
    }
    // Keys of the number pad carry the keypad modifier. Taking it out lets Enter there work like
    // the main one, while Ctrl, Shift or Alt still count.
    const Qt::KeyboardModifiers others = key->modifiers() & ~Qt::KeyboardModifiers(Qt::KeypadModifier);
    if (watched == _supplierName && _suggestions->isVisible() && others.toInt() == 0) {
        // Up and Down move the highlight; Enter takes the highlighted vendor.
        const int count = _suggestions->count();
        if (key->key() == Qt::Key_Down || key->key() == Qt::Key_Up) {
            const int step = key->key() == Qt::Key_Down ? 1 : -1;
            // Wraps around at both ends. With three rows, Up from row 0 gives (-1 % 3 + 3) % 3 =
            // 2, and Down from row 2 gives 0. The second + count is needed because % keeps the
            // minus sign in C++. The count is above 0 here, as refreshSuggestions() shows the list
            // only when there are matches.
            _suggestions->setCurrentRow(((_suggestions->currentRow() + step) % count + count) % count);
            return true;
        }
        if (enter) {
            // With no row highlighted the index is -1, and the first vendor is taken.
            pickSuggestion(qMax(0, _suggestions->currentRow()));
            _supplierPhone->setFocus(Qt::TabFocusReason);
            return true;
        }
    }
    // A key pressed with Ctrl, Shift or Alt is left to the field, so shortcuts and selecting text
    // with the keyboard keep working.
    if (others.toInt() != 0)
        return QWidget::eventFilter(watched, event);
    // Held keys repeat inside the control the first press moved to.
    if (!key->isAutoRepeat() && handleGridKey(watched, key))
        return true;
    if (enter && !key->isAutoRepeat() && handleEnter(watched))
        return true;
    return QWidget::eventFilter(watched, event);
}

// Creates the vendor, bill and payment fields and returns them in one frame. Texts, totals and the
// visibility of the star, notes and list come from refreshSupplierSection(), which the constructor
// reaches through refresh().
QWidget *ManualItemForm::buildSupplierSection()
{
    const palette::Colours &c = palette::colours(_dark);
    auto *section = new QFrame;
    section->setObjectName(QStringLiteral("supplierSection"));
    // The rules name the section by its object name, so the frame's border is not passed on to the
    // widgets inside it.
    section->setStyleSheet(
        QStringLiteral("QFrame#supplierSection { background: %1; border: 1px solid %2;"
                       " border-radius: %3px; } QFrame#supplierSection QLabel { background: "
                       "transparent; border: none; }")
            .arg(palette::css(c.card), palette::css(c.cardBorder), QString::number(palette::radius::kCard)));
    auto *layout = new QVBoxLayout(section);
    layout->setContentsMargins(14, 12, 14, 12);
    layout->setSpacing(palette::spacing::kSmall);

    auto *header = new QHBoxLayout;
    auto *title = new QLabel(QStringLiteral("🏪  Supplier / Vendor for this stock"));
    title->setObjectName(QStringLiteral("supplierTitleLabel"));
    title->setStyleSheet(
        QStringLiteral("font-weight: %1; color: %2;").arg(palette::font::kBold).arg(palette::css(c.heading)));
    _supplierBusy = new QLabel(QStringLiteral("◌"));
    _supplierBusy->setObjectName(QStringLiteral("supplierBusyLabel"));
    // A screen reader can make nothing of the symbol, so the label says in words what it stands
    // for.
    _supplierBusy->setAccessibleName(QStringLiteral("Loading suppliers"));
    header->addWidget(title);
    header->addWidget(_supplierBusy);
    header->addStretch();
    layout->addLayout(header);
    auto *note = new QLabel(QStringLiteral(
        "Optional. Initial stock ke saath supplier select karne par purchase bill aur stock receipt link honge."));
    note->setObjectName(QStringLiteral("supplierNoteLabel"));
    note->setProperty("role", QStringLiteral("faint"));
    note->setWordWrap(true);
    layout->addWidget(note);

    _supplierName = lineEdit(QStringLiteral("supplierName"),
        QStringLiteral("1 letter type karein, phir Enter se select karein"), QStringLiteral("🔍"));
    connect(_supplierName, &QLineEdit::textEdited, this, [this](const QString &text) {
        _state.onSupplierNameChanged(text);
        refresh();
    });
    QWidget *nameField
        = labeled(_supplierName, QStringLiteral("supplierName"), QStringLiteral("Supplier / Vendor Name"), true);
    // Fetches the star that labeled() made, so it can be shown and hidden. The name is the field's
    // key plus "RequiredLabel"; if the key changes, this search finds nothing, and
    // refreshSupplierSection() uses the pointer without a check.
    _supplierRequired = nameField->findChild<QLabel *>(QStringLiteral("supplierNameRequiredLabel"));
    layout->addWidget(nameField);
    _suggestions = new QListWidget;
    _suggestions->setObjectName(QStringLiteral("supplierSuggestionsList"));
    // A click on the list must not take the focus from the name field. Otherwise the focus change
    // would hide the list through eventFilter() before the click could pick a vendor.
    _suggestions->setFocusPolicy(Qt::NoFocus);
    _suggestions->setMaximumSize(520, 240);
    _suggestions->setStyleSheet(
        QStringLiteral("QListWidget { background: %1; border: 1px solid %2; border-radius: %3px; color: %4; }"
                       "QListWidget::item:selected { background: %5; color: %4; }")
            .arg(palette::css(c.formPanel), palette::css(c.cardBorder), QString::number(palette::radius::kSmall),
                palette::css(c.mainText), palette::css(c.accentTint)));
    _suggestions->hide();
    connect(_suggestions, &QListWidget::itemClicked, this,
        [this](QListWidgetItem *item) { pickSuggestion(_suggestions->row(item)); });
    layout->addWidget(_suggestions);
    _newVendorNote = new QLabel(QStringLiteral("Naya vendor hai — stock save karne par Parties mein create hoga."));
    _newVendorNote->setObjectName(QStringLiteral("newVendorNoteLabel"));
    _newVendorNote->setStyleSheet(QStringLiteral("color: %1;").arg(palette::css(c.accentText)));
    _newVendorNote->setWordWrap(true);
    layout->addWidget(_newVendorNote);

    _supplierPhone = lineEdit(QStringLiteral("supplierPhone"), QStringLiteral("Phone number"));
    _supplierPhone->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    bindText(_supplierPhone, &AddItemDialogState::supplierPhoneController);
    _supplierGstin = lineEdit(QStringLiteral("supplierGstin"), QStringLiteral("GSTIN"));
    bindText(_supplierGstin, &AddItemDialogState::supplierGstinController);
    layout->addWidget(
        row({ labeled(_supplierPhone, QStringLiteral("supplierPhone"), QStringLiteral("Vendor Phone (Optional)")),
            labeled(_supplierGstin, QStringLiteral("supplierGstin"), QStringLiteral("Vendor GSTIN (Optional)")) }));

    _billNumber = lineEdit(QStringLiteral("supplierBillNumber"), QStringLiteral("Auto-generate if blank"));
    bindText(_billNumber, &AddItemDialogState::supplierBillNumberController);
    _billDate = new QPushButton;
    _billDate->setObjectName(QStringLiteral("billDateButton"));
    _billDate->setProperty("role", QStringLiteral("outline"));
    _billDate->setMinimumHeight(40);
    connect(_billDate, &QPushButton::clicked, this, &ManualItemForm::pickSupplierBillDate);
    layout->addWidget(row(
        { labeled(_billNumber, QStringLiteral("supplierBillNumber"), QStringLiteral("Supplier Bill No. (Optional)")),
            labeled(_billDate, QStringLiteral("billDate"), QStringLiteral("Bill Date")) }));

    _paid = amountEdit(QStringLiteral("paidAmount"));
    bindText(_paid, &AddItemDialogState::paidAmountController);
    _paymentMode = new QComboBox;
    _paymentMode->setObjectName(QStringLiteral("paymentModeComboBox"));
    _paymentMode->setMinimumHeight(40);
    // These texts are also the values stored in paymentMethod, and refreshSupplierSection() finds
    // the entry again by its text. Rewording one therefore changes what is stored and what is
    // recognised.
    _paymentMode->addItems(
        { QStringLiteral("Cash"), QStringLiteral("UPI"), QStringLiteral("Bank Transfer"), QStringLiteral("Cheque") });
    connect(_paymentMode, &QComboBox::activated, this, [this](int index) {
        if (index < 0)
            return;
        _state.paymentMethod = _paymentMode->itemText(index);
        refresh();
    });
    _paymentReference = lineEdit(QStringLiteral("paymentReference"), QStringLiteral("Transaction ID / Cheque No."));
    bindText(_paymentReference, &AddItemDialogState::paymentReferenceController);
    // The cells are built once and then placed: three in one row when wide, or two and one below
    // when narrow.
    QList<QWidget *> payment {
        labeled(_paid, QStringLiteral("paidAmount"), QStringLiteral("Paid Now (%1)").arg(_currency)),
        labeled(_paymentMode, QStringLiteral("paymentMode"), QStringLiteral("Payment Mode")),
        labeled(_paymentReference, QStringLiteral("paymentReference"), QStringLiteral("UPI / Bank / Cheque Reference"))
    };
    if (_wide) {
        layout->addWidget(row(payment));
    } else {
        layout->addWidget(row({ payment.at(0), payment.at(1) }));
        layout->addWidget(payment.at(2));
    }

    auto *summary = new QFrame;
    summary->setObjectName(QStringLiteral("billSummary"));
    summary->setStyleSheet(QStringLiteral("QFrame#billSummary { background: %1; border-radius: %2px; }")
                               .arg(palette::css(c.chipFill), QString::number(palette::radius::kSmall)));
    auto *summaryGrid = new QGridLayout(summary);
    summaryGrid->setContentsMargins(10, 8, 10, 8);
    _billTotalLabel = new QLabel;
    _billTotalLabel->setObjectName(QStringLiteral("billTotalLabel"));
    _paidLabel = new QLabel;
    _paidLabel->setObjectName(QStringLiteral("billPaidLabel"));
    _dueLabel = new QLabel;
    _dueLabel->setObjectName(QStringLiteral("billDueLabel"));
    _dueLabel->setStyleSheet(QStringLiteral("color: %1; font-weight: %2;")
                                 .arg(palette::css(palette::state::kError))
                                 .arg(palette::font::kBold));
    _receiptLabel = new QLabel;
    _receiptLabel->setObjectName(QStringLiteral("stockReceiptLabel"));
    _receiptLabel->setWordWrap(true);
    const QList<QLabel *> texts { _billTotalLabel, _paidLabel, _dueLabel, _receiptLabel };
    // In the narrow layout the four texts fill two columns: index 2, the due amount, lands in row
    // 1, column 0.
    for (int i = 0; i < texts.size(); ++i) {
        if (_wide)
            summaryGrid->addWidget(texts.at(i), 0, i);
        else
            summaryGrid->addWidget(texts.at(i), i / 2, i % 2);
    }
    layout->addWidget(summary);
    return section;
}

// Shows or hides the whole section without touching its values. refreshSupplierSection() sets the
// parts inside but not the frame itself, so it does not undo the choice made here.
void ManualItemForm::setSupplierSectionVisible(bool visible)
{
    _supplierSection->setVisible(visible);
}

void ManualItemForm::refreshSupplierSection()
{
    const double quantity = _state.stockQuantity();
    _supplierBusy->setVisible(_state.isLoadingSuppliers);
    setText(_supplierName, _state.supplierNameController);
    // The star appears once there is stock to receive and a name has been started. With no name or
    // no quantity, the vendor is shown as optional.
    _supplierRequired->setVisible(quantity > 0 && !_state.supplierNameController.isEmpty());
    _newVendorNote->setVisible(_state.showsNewVendorNote());
    setText(_supplierPhone, _state.supplierPhoneController);
    setText(_supplierGstin, _state.supplierGstinController);
    setText(_billNumber, _state.supplierBillNumberController);
    _billDate->setText(QStringLiteral("🗓  ") + _state.supplierBillDate.toString(QStringLiteral("dd/MM/yyyy")));
    setText(_paid, _state.paidAmountController);
    const int mode = _paymentMode->findText(_state.paymentMethod);
    // A mode read from an old bill ("Credit / Udhar") shows as a placeholder until a choice.
    _paymentMode->setPlaceholderText(mode < 0 ? _state.paymentMethod : QString());
    _paymentMode->setCurrentIndex(mode);
    setText(_paymentReference, _state.paymentReferenceController);
    const PurchaseAmounts amounts = _state.purchaseAmounts(quantity);
    const double paid = _state.paidAmount();
    // Keeps the due amount between 0 and the total. For a total of 500, a payment of 200 leaves
    // 300 due, and a payment of 700 leaves 0 and not -200.
    const double due = qBound(0.0, amounts.total - paid, amounts.total);
    auto money = [this](double value) -> QString { return _currency + QString::number(value, 'f', 2); };
    _billTotalLabel->setText(QStringLiteral("Bill Total: ") + money(amounts.total));
    _paidLabel->setText(QStringLiteral("Paid: ") + money(paid));
    _dueLabel->setText(QStringLiteral("Due: ") + money(due));
    if (quantity > 0) {
        // Whole quantities show without decimals and others with two: 12 gives "12" and 2.5 gives
        // "2.50".
        const QString shown
            = quantity == std::floor(quantity) ? QString::number(quantity, 'f', 0) : QString::number(quantity, 'f', 2);
        _receiptLabel->setText(QStringLiteral("Stock receipt quantity: %1 %2").arg(shown, _state.selectedUnit));
    } else {
        _receiptLabel->setText(
            QStringLiteral("Supplier purchase tab record hoga jab Initial Stock quantity enter hogi."));
    }
    // Runs last because the matches are sought by the vendor name in the state, and the field
    // should already show that name.
    refreshSuggestions();
}

// Works out which vendors match the typed name and whether to show them. It is called from each
// refresh and from focus changes of the name field, so it has to be cheap and must leave the
// user's highlight alone when the matches are the same.
void ManualItemForm::refreshSuggestions()
{
    const QList<Contact> matches = _state.matchingSuppliers(_state.supplierNameController);
    // The list shows while the name has the focus, something matches and no vendor has been picked
    // yet. Once one is picked, offering the same names again would only be in the way.
    const bool show = _supplierName->hasFocus() && !matches.isEmpty() && !_state.selectedSupplier;
    QStringList ids;
    for (const Contact &vendor : matches)
        ids.append(vendor.id);
    // The ids of the listed vendors are kept on the list itself. If they are unchanged the rows
    // stay, and with them the row highlighted by the arrow keys, which a rebuild would set back to
    // the first.
    if (_suggestions->property("ids").toStringList() != ids) {
        _suggestions->clear();
        for (const Contact &vendor : matches) {
            QStringList details;
            // Phone and GSTIN go on a second line, joined by a dot. Values that are missing or
            // blank are left out, and with neither the row has the name alone.
            for (const std::optional<QString> &value : { vendor.phone, vendor.gstin })
                if (value && !value->trimmed().isEmpty())
                    details.append(value->trimmed());
            QString text = QStringLiteral("🏪  ") + vendor.name;
            if (!details.isEmpty())
                text += QStringLiteral("\n      ") + details.join(QStringLiteral(" · "));
            auto *item = new QListWidgetItem(text, _suggestions);
            item->setData(Qt::UserRole, vendor.id);
        }
        _suggestions->setProperty("ids", ids);
        if (!matches.isEmpty()) {
            // Highlights the best first row, so that Enter takes a vendor without an arrow key
            // being pressed first.
            _suggestions->setCurrentRow(0);
            // As tall as its rows, up to the list's limit.
            int rows = 2 * _suggestions->frameWidth();
            for (int i = 0; i < _suggestions->count(); ++i)
                rows += _suggestions->sizeHintForRow(i);
            _suggestions->setFixedHeight(qMin(240, rows));
        }
    }
    _suggestions->setVisible(show);
}

// Takes the vendor at `row` of the suggestion list. The matches are sought again with the same
// text that filled the list, so row numbers and matches agree. A row outside them, -1 included, is
// ignored.
void ManualItemForm::pickSuggestion(int row)
{
    const QList<Contact> matches = _state.matchingSuppliers(_state.supplierNameController);
    if (row < 0 || row >= matches.size())
        return;
    _state.pickSupplier(matches.at(row));
    refresh();
}

// Works like pickExpiryDate(): the dialog opens without blocking, and the date is stored when it
// is accepted. Its range starts in 2000, so bills entered late can still be dated.
void ManualItemForm::pickSupplierBillDate()
{
    auto *dialog = new QDialog(this);
    dialog->setObjectName(QStringLiteral("billDatePickerDialog"));
    dialog->setWindowTitle(QStringLiteral("Bill Date"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    auto *layout = new QVBoxLayout(dialog);
    auto *calendar = new QCalendarWidget;
    calendar->setObjectName(QStringLiteral("billDateCalendarWidget"));
    calendar->setDateRange(QDate(2000, 1, 1), QDate::currentDate().addDays(3650));
    calendar->setSelectedDate(_state.supplierBillDate.date());
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    layout->addWidget(calendar);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    connect(calendar, &QCalendarWidget::activated, dialog, &QDialog::accept);
    connect(dialog, &QDialog::accepted, this, [this, calendar] {
        // Replaces the day and keeps the time: a bill of 5 March, 14:30, moved to 1 March stays at
        // 14:30.
        _state.supplierBillDate = QDateTime(calendar->selectedDate(), _state.supplierBillDate.time());
        refresh();
    });
    dialog->open();
}

QPushButton *ManualItemForm::extractedUpdateButton(const QString &name, const QString &text)
{
    auto *button = new QPushButton(text);
    button->setObjectName(name);
    button->setMinimumHeight(38);
    button->setStyleSheet(
        QStringLiteral("QPushButton { background: %1; color: white; border: none; border-radius: %2px;"
                       " font-weight: %3; } QPushButton:focus { border: 2px solid %4; }")
            .arg(palette::css(palette::dialog_accent::kViolet))
            .arg(palette::radius::kSmall)
            .arg(palette::font::kBold)
            .arg(palette::css(palette::colours(_dark).mainText)));
    // The button saves nothing itself. It asks for a save through the signal and leaves the check
    // and the write to whoever listens.
    connect(button, &QPushButton::clicked, this, [this] { Q_EMIT saveRequested(); });
    return button;
}

// Builds the box that tells which imported line is being corrected. It reads editingExtractedIndex
// without a check, so it may be called only when that is set, as the constructor makes sure.
QWidget *ManualItemForm::buildExtractedNotice()
{
    // The index counts from 0 and the title from 1: index 2 of five lines reads "#3 of 5". The
    // title is written once and does not follow later changes of the list.
    const int position = *_state.editingExtractedIndex + 1;
    const int count = static_cast<int>(_state.extractedItems.size());
    auto *notice = new QFrame;
    notice->setObjectName(QStringLiteral("extractedEditNotice"));
    QColor tint = QColor::fromRgba(palette::dialog_accent::kViolet);
    tint.setAlphaF(_dark ? 0.22 : 0.10);
    notice->setStyleSheet(QStringLiteral("QFrame#extractedEditNotice { background: %1; border: 1px solid %2;"
                                         " border-radius: %3px; }"
                                         "QFrame#extractedEditNotice QLabel { background: transparent; border: none; }")
                              .arg(palette::css(tint.rgba()), palette::css(palette::dialog_accent::kViolet))
                              .arg(palette::radius::kCard));
    auto *layout = new QVBoxLayout(notice);
    layout->setContentsMargins(12, 10, 12, 10);
    layout->setSpacing(palette::spacing::kSmall);
    auto *title = new QLabel(QStringLiteral("Editing Imported Item #%1 of %2").arg(position).arg(count));
    title->setObjectName(QStringLiteral("extractedEditTitleLabel"));
    title->setStyleSheet(QStringLiteral("font-weight: %1; color: %2;")
                             .arg(palette::font::kBold)
                             .arg(palette::css(palette::dialog_accent::kViolet)));
    auto *line = new QLabel(QStringLiteral("Edit prices or fields below and click Update Item when done."));
    line->setWordWrap(true);
    line->setStyleSheet(QStringLiteral("color: %1;").arg(palette::css(palette::colours(_dark).bodyText)));
    layout->addWidget(title);
    layout->addWidget(line);
    layout->addWidget(
        extractedUpdateButton(QStringLiteral("updateItemInListButton"), QStringLiteral("Update Item in List")));
    return notice;
}

} // namespace tarvello
