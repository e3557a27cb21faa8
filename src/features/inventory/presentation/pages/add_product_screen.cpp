// The product form page.
#include "features/inventory/presentation/pages/add_product_screen.h"
#include "features/inventory/presentation/bloc/run_then.h"

#include "core/models/unit_definition.h"
#include "core/platform/clock.h"
#include "core/platform/platform_services.h"
#include "core/presentation/immersive_screen_header.h"
#include "core/presentation/settings/settings_bloc.h"
#include "core/services/barcode/barcode_service.h"
#include "core/services/security/staff_session.h"
#include "core/theme/palette.h"
#include "core/utils/amount_parser.h"
#include "core/utils/text_bounds.h"
#include "features/inventory/presentation/bloc/product_bloc.h"
#include "features/inventory/presentation/form/product_form_rules.h"
#include "features/inventory/presentation/form/unit_choice_field.h"

#include <QtCore/QFuture>
#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtCore/QUuid>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QFrame>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QVBoxLayout>

#include <nlohmann/json.hpp>

#include <cmath>

namespace tarvello {
namespace {

// Form rules return the message to show, or an empty string when the text passes. This one hands
// the verdict to AmountParser::fieldError and adds no demand for a whole number, which is why the
// stock quantity uses it while the minimum and maximum use wholeRule.
QString amountRule(const QString &text)
{
    return AmountParser::fieldError(text);
}

QString wholeRule(const QString &text)
{
    const auto result = AmountParser::parse(text);
    if (result.status == AmountParser::Status::invalid)
        return QStringLiteral("Enter a valid number");
    if (result.ok() && (result.value != std::trunc(result.value) || result.value < 0))
        return QStringLiteral("Enter a whole number");
    return {};
}

// Turns a blank or whitespace-only box into no value, so finishSave stores an absent field instead
// of an empty string. Text of "  Acme " is returned as "Acme".
std::optional<QString> trimmedOrNone(const QLineEdit *field)
{
    const QString text = field->text().trimmed();
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

QLabel *sectionTitle(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text.toUpper(), parent);
    label->setStyleSheet(QStringLiteral("font-weight: %1; letter-spacing: 1px; margin-top: %2px;")
                             .arg(palette::font::kHeavy)
                             .arg(palette::spacing::kLarge));
    return label;
}

} // namespace

// The order of steps matters. The widgets must exist before populate or initEmptyForm writes to
// them, refreshPackFields then reads the unit and pack state they left behind, and the cost check
// comes last because both of them write into the purchase box. In edit mode without a matching
// product the constructor stops at the notice, so the form pointers stay unset and the session
// signal is not connected.
AddProductScreen::AddProductScreen(Deps deps, QString productId, bool editMode, QWidget *parent)
    : QWidget(parent)
    , _deps(std::move(deps))
    , _productId(std::move(productId))
    , _editMode(editMode)
{
    setObjectName(QStringLiteral("addProductScreen"));
    // Without a settings bloc the page still works: the store configuration keeps its default
    // value and only the currency symbol needs an explicit fallback.
    if (_deps.settings) {
        _config = _deps.settings->state().adaptiveConfig();
        _symbol = _deps.settings->state().currencySymbol();
    } else {
        _symbol = QStringLiteral("₹");
    }
    // The product is looked up once, in what the store holds now.
    if (_editMode && !_productId.isEmpty() && _deps.products) {
        if (const ProductsLoaded *loaded = _deps.products->loaded()) {
            for (const Product &product : loaded->products) {
                if (product.id == _productId) {
                    // Keeps a copy, not a pointer into the loaded list. The form is filled from
                    // this copy and finishSave starts from it, so a later reload of the list
                    // cannot pull the record away while the user is typing.
                    _editing = product;
                    break;
                }
            }
        }
    }
    // Reached when the id is empty, the product bloc is absent, nothing is loaded yet, or the id
    // is not in the list. The flag also makes submit return at once, before it would read widgets
    // that were not built.
    if (_editMode && !_editing) {
        _unavailable = true;
        buildUnavailable();
        return;
    }
    buildForm();
    if (_editing)
        populate(*_editing);
    else
        initEmptyForm();
    // Needed even when nothing about packs was loaded: the pack box is built without being hidden,
    // and this call is what hides it for a store whose pack switch is off or which has no pack
    // fields.
    refreshPackFields();
    // Without the right to purchase rates the cost is neither shown nor changed here: the
    // field goes, and a save keeps the stored cost.
    hideCostUnlessAllowed();
    connect(&StaffSession::instance(), &StaffSession::changed, this, &AddProductScreen::hideCostUnlessAllowed);
}

// Runs once at the end of construction and again on each session change, so a right lost while the
// page is open takes effect right away. It returns early if the form was not built or the right is
// held.
void AddProductScreen::hideCostUnlessAllowed()
{
    if (!_purchase || StaffSession::instance().allows(StaffSession::kViewPurchasePrice))
        return;
    // finishSave reads this flag instead of the box. The "0" written next therefore does not
    // become the cost of an edited product, while a new item is saved with a cost of 0.
    _costHidden = true;
    _purchase->setText(QStringLiteral("0"));
    // The parent is the box addField made around the field, so the caption, the currency prefix
    // and the error line disappear together with the input.
    _purchase->parentWidget()->hide();
}

AddProductScreen::~AddProductScreen() = default;

// Replaces the whole form with a notice and a way out. It sets its own top-level layout, as
// buildForm does, so just one of the two may run for a page.
void AddProductScreen::buildUnavailable()
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    ImmersiveScreenHeader::Options header;
    header.title = QStringLiteral("Edit Product");
    header.backFallbackRoute = QStringLiteral("/items");
    layout->addWidget(new ImmersiveScreenHeader(header, this));
    auto *card = new QFrame(this);
    card->setObjectName(QStringLiteral("unavailableCard"));
    card->setMaximumWidth(460);
    auto *column = new QVBoxLayout(card);
    auto *title = new QLabel(QStringLiteral("Item Details Unavailable"), card);
    title->setObjectName(QStringLiteral("unavailableTitleLabel"));
    title->setStyleSheet(
        QStringLiteral("font-size: %1px; font-weight: %2;").arg(palette::font::kTitle).arg(palette::font::kBold));
    auto *text = new QLabel(
        QStringLiteral("Item details unavailable after reload. Please select an item from Inventory to edit."), card);
    text->setWordWrap(true);
    auto *back = new QPushButton(QStringLiteral("Return to Inventory"), card);
    back->setObjectName(QStringLiteral("returnToInventoryButton"));
    connect(back, &QPushButton::clicked, this, [this] { leave(); });
    column->addWidget(title);
    column->addWidget(text);
    column->addWidget(back);
    layout->addStretch(1);
    layout->addWidget(card, 0, Qt::AlignCenter);
    layout->addStretch(2);
}

// Builds one labelled input and returns just the QLineEdit; the rest is reached through the widget
// tree. Two conventions are relied on elsewhere: the field's direct parent is the box holding all
// its parts, which hideCostUnlessAllowed hides, and the object names are the given name plus
// "Label" or "LineEdit", which buildForm uses to find the pack quantity caption.
QLineEdit *AddProductScreen::addField(QVBoxLayout *into, const QString &name, const QString &label, const QString &hint,
    ValidatedForm::Rule rule, const QString &help, const QString &prefix)
{
    auto *box = new QWidget(this);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(palette::spacing::kTight);
    QLabel *caption = fieldLabel(label, box);
    caption->setObjectName(name + QStringLiteral("Label"));
    column->addWidget(caption);
    auto *row = new QHBoxLayout;
    if (!prefix.isEmpty())
        row->addWidget(new QLabel(prefix, box));
    auto *field = new QLineEdit(box);
    field->setObjectName(name + QStringLiteral("LineEdit"));
    // The program's common input look: a field that stands out from the page in both themes.
    styleInput(field, hint, QString());
    row->addWidget(field, 1);
    column->addLayout(row);
    // A field with a rule is registered with the form, which makes submit check it, and the widget
    // that add returns is placed right under the input. Fields without a rule are left out of
    // validation.
    if (rule)
        column->addWidget(_form.add(field, std::move(rule)));
    if (!help.isEmpty()) {
        auto *helpLabel = new QLabel(help, box);
        helpLabel->setWordWrap(true);
        helpLabel->setStyleSheet(QStringLiteral("font-size: %1px;").arg(palette::font::kCaption));
        column->addWidget(helpLabel);
    }
    into->addWidget(box);
    return field;
}

// Creates every widget the other methods use, in an order that follows the page from top to
// bottom. It fills in no values; populate or initEmptyForm does that afterwards. Which boxes
// appear depends on the store type, so some pointers stay null and are checked before use, while
// the six store-type fields exist in every case.
void AddProductScreen::buildForm()
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    _saveButton = new QPushButton(QStringLiteral("SAVE"), this);
    _saveButton->setObjectName(QStringLiteral("saveButton"));
    _saveButton->setFlat(true);
    connect(_saveButton, &QPushButton::clicked, this, &AddProductScreen::submit);
    ImmersiveScreenHeader::Options header;
    header.title = _editMode ? QStringLiteral("Edit Product") : QStringLiteral("Add New Product");
    header.subtitle = QStringLiteral("Catalog & Barcode Details");
    header.backFallbackRoute = QStringLiteral("/items");
    header.actions = { _saveButton };
    layout->addWidget(new ImmersiveScreenHeader(header, this));

    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("productFormScrollArea"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *body = new QWidget(scroll);
    auto *form = new QVBoxLayout(body);
    form->setContentsMargins(
        palette::spacing::kSection, palette::spacing::kSmall, palette::spacing::kSection, palette::spacing::kSection);
    form->setSpacing(palette::spacing::kMedium);
    scroll->setWidget(body);
    layout->addWidget(scroll, 1);

    // Adds a row of two equally wide columns to the form and returns both. The row joins the form
    // layout before anything is put into the columns, so the fields added later land in the
    // scrolled body.
    const auto pair = [form]() {
        auto *row = new QHBoxLayout;
        row->setSpacing(palette::spacing::kMedium);
        auto *left = new QVBoxLayout;
        auto *right = new QVBoxLayout;
        row->addLayout(left, 1);
        row->addLayout(right, 1);
        form->addLayout(row);
        return std::pair { left, right };
    };

    // 1. Basic information.
    form->addWidget(sectionTitle(QStringLiteral("Basic Information (")
            + StoreAdaptiveConfig::normalizeStoreType(_config.storeType()) + QLatin1Char(')'),
        body));
    _name = addField(form, QStringLiteral("name"), _config.itemFieldLabel() + QStringLiteral(" *"),
        _config.itemFieldHint(),
        [](const QString &text) { return text.trimmed().isEmpty() ? QStringLiteral("Name is required") : QString(); });
    _name->setMaxLength(text_bounds::kName);
    {
        auto [left, right] = pair();
        _code = addField(left, QStringLiteral("barcode"), QStringLiteral("Barcode / SKU"),
            QStringLiteral("Leave blank to auto-generate unique barcode"));
        _unitField = new UnitChoiceField(QStringLiteral("Unit of Measure *"),
            _editMode ? QStringLiteral("Saved stock unit is locked; changing it needs a controlled stock migration.")
                      : QStringLiteral("Conversions are only applied when configured for this product."),
            body);
        _unitField->setObjectName(QStringLiteral("unitChoiceField"));
        // An existing product's unit cannot be changed here, since its stored quantities are
        // counted in that unit. finishSave keeps to the same rule by taking the unit from the
        // loaded record.
        _unitField->setLocked(_editMode);
        right->addWidget(_unitField);
        // The unit field is taller than a text field: both columns start at the top.
        left->addStretch(1);
        right->addStretch(1);
        // Choosing a unit by hand stops later name edits from replacing it. The pack fields are
        // refreshed because their captions name the unit and, in a pharmacy, their visibility
        // depends on it.
        connect(_unitField, &UnitChoiceField::unitPicked, this, [this](const QString &unit) {
            _unit = unit;
            _unitPickedByHand = true;
            refreshPackFields();
        });
    }
    {
        auto [left, right] = pair();
        _category = addField(left, QStringLiteral("category"), QStringLiteral("Category"),
            QStringLiteral("e.g. Electronics, Medicine, Grocery"));
        const bool services = _config.isServices();
        _hsn
            = addField(right, QStringLiteral("hsn"), services ? QStringLiteral("SAC Code") : QStringLiteral("HSN Code"),
                services ? QStringLiteral("e.g. 9987") : QStringLiteral("e.g. 1006"));
    }
    _brand = addField(form, QStringLiteral("brand"), _config.brandFieldLabel(), _config.brandFieldHint());
    // textEdited fires for typing but not for setText, so filling the form from populate or
    // initEmptyForm does not derive a unit. A name edit changes the unit only until the user picks
    // one by hand.
    connect(_name, &QLineEdit::textEdited, this, [this] {
        if (!_editMode && !_unitPickedByHand)
            deriveUnit();
    });
    // A new category outranks an earlier pick by hand. If the user picks "box" and then edits the
    // name, "box" stays; if they edit the category, the unit is derived again and later name edits
    // count once more.
    connect(_category, &QLineEdit::textEdited, this, [this] {
        if (_editMode)
            return;
        _unitPickedByHand = false;
        deriveUnit();
    });

    // 2. Store-type details.
    form->addWidget(sectionTitle(_config.displayCategoryName() + QStringLiteral(" Specific Details"), body));
    // These six fields are created for every store type because populate writes to them and
    // finishSave reads them without null checks. They are hidden explicitly, as they sit in no
    // layout and would otherwise be shown at the page's corner. A value loaded into a hidden one
    // is read back on save, so a stored wholesale price survives an edit in a store that has no
    // box for it.
    _imei = new QLineEdit(this);
    _warranty = new QLineEdit(this);
    _batch = new QLineEdit(this);
    _size = new QLineEdit(this);
    _color = new QLineEdit(this);
    _wholesale = new QLineEdit(this);
    for (QLineEdit *hidden : { _imei, _warranty, _batch, _size, _color, _wholesale })
        hidden->hide();
    const auto replace = [this](QLineEdit *&slot, QLineEdit *shown) {
        delete slot;
        slot = shown;
    };
    if (_config.isElectronics()) {
        auto [left, right] = pair();
        replace(_imei,
            addField(left, QStringLiteral("imei"), QStringLiteral("IMEI / Serial Number"),
                QStringLiteral("Enter IMEI or Serial No.")));
        replace(_warranty,
            addField(right, QStringLiteral("warranty"), QStringLiteral("Warranty"), QStringLiteral("Enter warranty")));
    } else if (_config.isPharmacy()) {
        replace(_batch,
            addField(form, QStringLiteral("batch"), QStringLiteral("Batch Number"), QStringLiteral("Enter Batch No.")));
    } else if (_config.isApparel()) {
        auto [left, right] = pair();
        replace(_size,
            addField(
                left, QStringLiteral("size"), QStringLiteral("Size"), QStringLiteral("Enter Size (e.g. M, L, XL)")));
        replace(_color,
            addField(right, QStringLiteral("color"), QStringLiteral("Color / Shade"), QStringLiteral("Enter Color")));
    } else if (_config.isServices()) {
        auto [left, right] = pair();
        replace(_batch,
            addField(left, QStringLiteral("batch"), QStringLiteral("SAC / Service Code"),
                QStringLiteral("Enter Service Code")));
        replace(_warranty,
            addField(right, QStringLiteral("warranty"), QStringLiteral("Warranty"), QStringLiteral("Enter warranty")));
    } else {
        auto [left, right] = pair();
        replace(_batch,
            addField(left, QStringLiteral("batch"), QStringLiteral("Batch / Lot Number"),
                QStringLiteral("Enter Batch / Lot No.")));
        replace(_wholesale,
            addField(right, QStringLiteral("wholesale"), QStringLiteral("Wholesale Price"), QString(), amountRule, {},
                _symbol + QLatin1Char(' ')));
    }

    // Pack fields: the pharmacy's sub-unit and pack quantity, or the switch and the
    // contained unit of other stores.
    _packBox = new QWidget(body);
    auto *pack = new QVBoxLayout(_packBox);
    pack->setContentsMargins(0, 0, 0, 0);
    const bool newItem = !_editMode;
    // Captures the page and reads the unit and sub-unit when validation runs, so it checks the
    // current choice and not the one at build time. Pack data is locked in edit mode and is not
    // checked there.
    const auto packRule = [this, newItem](const QString &text) -> QString {
        // isVisibleTo asks whether the box would show if the page did, so the answer does not
        // depend on the page itself being on screen. A switched-off pack therefore cannot block a
        // save.
        if (!newItem || !_packBox->isVisibleTo(this))
            return {};
        // Outside the pharmacy the user turned the pack on with the switch, so a blank quantity is
        // refused here. A pharmacy may leave it blank for goods not sold loose, and its text goes
        // straight to validatePackConversion.
        if (!_config.isPharmacy() && text.trimmed().isEmpty())
            return QStringLiteral("Enter the verified pack quantity.");
        return UnitCatalog::validatePackConversion(text, _subUnit.value_or(QString()), _unit).value_or(QString());
    };
    if (_config.isPharmacy()) {
        _subUnitBox = new QWidget(_packBox);
        auto *subColumn = new QVBoxLayout(_subUnitBox);
        subColumn->setContentsMargins(0, 0, 0, 0);
        _subUnitLabel = fieldLabel(QString(), _subUnitBox);
        _subUnitField = new QLineEdit(_subUnitBox);
        _subUnitField->setObjectName(QStringLiteral("subUnitLineEdit"));
        _subUnitField->setPlaceholderText(QStringLiteral("e.g. Tablet / Capsule"));
        _subUnitField->setEnabled(newItem);
        subColumn->addWidget(_subUnitLabel);
        subColumn->addWidget(_subUnitField);
        pack->addWidget(_subUnitBox);
        // textChanged, unlike textEdited, also fires for setText, so the defaults and loaded
        // values written by initEmptyForm and populate pass through here too. Blank text becomes
        // no sub-unit, and the refresh puts the new name into the caption.
        connect(_subUnitField, &QLineEdit::textChanged, this, [this](const QString &text) {
            const QString trimmed = text.trimmed();
            _subUnit = trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed);
            refreshPackFields();
        });
        _packQuantity = addField(pack, QStringLiteral("packQuantity"), QString(),
            QStringLiteral("Enter the printed/verified quantity; leave blank if not sold loose"), packRule,
            QStringLiteral("No pack size is assumed. Example: enter 10 only if this strip contains 10 tablets."));
    } else if (!_config.isServices()) {
        _packSwitch = new QCheckBox(QStringLiteral("Enable pack / secondary unit"), body);
        _packSwitch->setObjectName(QStringLiteral("packSwitchCheckBox"));
        _packSwitch->setEnabled(newItem);
        form->addWidget(_packSwitch);
        auto *subtitle = new QLabel(
            QStringLiteral("Use only when one box, packet or pack has a verified quantity of another unit."), body);
        subtitle->setWordWrap(true);
        form->addWidget(subtitle);
        // Switching off drops the sub-unit and the quantity, so nothing left from an abandoned
        // pack is saved or validated. The quantity field is created further down; that is fine
        // because the box starts unchecked and nothing toggles it while the form is being built.
        connect(_packSwitch, &QCheckBox::toggled, this, [this](bool on) {
            _packEnabled = on;
            if (!on) {
                _subUnit.reset();
                _packQuantity->clear();
            }
            refreshPackFields();
        });
        _secondaryUnitField = new UnitChoiceField(QStringLiteral("Contained / secondary unit"),
            QStringLiteral("Choose what one stock pack contains. No pack size is assumed."), _packBox);
        _secondaryUnitField->setObjectName(QStringLiteral("secondaryUnitChoiceField"));
        _secondaryUnitField->setLocked(!newItem);
        pack->addWidget(_secondaryUnitField);
        connect(_secondaryUnitField, &UnitChoiceField::unitPicked, this,
            [this](const QString &unit) { _subUnit = unit.isEmpty() ? std::nullopt : std::optional<QString>(unit); });
        _packQuantity = addField(pack, QStringLiteral("packQuantity"), QString(),
            QStringLiteral("Enter only the label-confirmed quantity"), packRule);
    }
    // Service stores have no quantity field, so this is skipped for them. addField returns the
    // input alone, so the caption is found by the name it was given; it starts empty and
    // refreshPackFields writes its text.
    if (_packQuantity) {
        _packQuantity->setEnabled(newItem);
        _packQuantityLabel = _packBox->findChild<QLabel *>(QStringLiteral("packQuantityLabel"));
    }
    form->addWidget(_packBox);

    // 3. Pricing and tax.
    form->addWidget(sectionTitle(QStringLiteral("Pricing & Tax"), body));
    {
        auto [left, right] = pair();
        _purchase = addField(left, QStringLiteral("purchasePrice"), QStringLiteral("Purchase Price"), QString(),
            amountRule, {}, _symbol + QLatin1Char(' '));
        _selling = addField(right, QStringLiteral("sellingPrice"), QStringLiteral("Selling Price"), QString(),
            amountRule, {}, _symbol + QLatin1Char(' '));
    }
    _tax = addField(form, QStringLiteral("taxRate"), QStringLiteral("Tax Rate (%)"), QString(), amountRule,
        QStringLiteral("Enter percentage (e.g. 18 for GST)"));

    // 4. Inventory.
    form->addWidget(sectionTitle(QStringLiteral("Inventory"), body));
    {
        auto [left, right] = pair();
        _stock = addField(left, QStringLiteral("currentStock"), QStringLiteral("Current Stock"), QString(), amountRule,
            QStringLiteral("Current quantity on hand"));
        _minStock = addField(right, QStringLiteral("minStock"), QStringLiteral("Min Stock"), QString(), wholeRule,
            QStringLiteral("Low stock alert"));
    }
    _maxStock = addField(form, QStringLiteral("maxStock"), QStringLiteral("Max Stock (Optional)"),
        QStringLiteral("e.g. 500"), wholeRule);
    // These five boxes are the ones a new item prefills with "0". Selecting the content on focus
    // lets the first typed digit replace the zero instead of being added to it.
    for (QLineEdit *selectAll : { _purchase, _selling, _tax, _stock, _minStock })
        selectAll->installEventFilter(this);

    auto *add = new QPushButton(QStringLiteral("Add Product"), body);
    add->setObjectName(QStringLiteral("addProductButton"));
    add->setMinimumHeight(44);
    add->setStyleSheet(
        QStringLiteral("QPushButton { background: %1; color: %2; border-radius: %3px; font-weight: %4; }")
            .arg(palette::css(palette::kLight.primary), palette::css(palette::kLight.onPrimary))
            .arg(palette::radius::kButtonLight)
            .arg(palette::font::kBold));
    connect(add, &QPushButton::clicked, this, &AddProductScreen::submit);
    form->addWidget(add);
    form->addStretch(1);
}

// Sets the starting values of a new item. The setText calls do not emit textEdited, so the
// recommended unit chosen here is not overwritten by the derivation that a typed category would
// start.
void AddProductScreen::initEmptyForm()
{
    for (QLineEdit *zero : { _purchase, _selling, _tax, _stock, _minStock })
        zero->setText(QStringLiteral("0"));
    // The first recommended unit becomes the default. With no recommendations, the unit keeps the
    // value it already had.
    const QStringList units = _config.recommendedUnits();
    if (!units.isEmpty())
        _unit = UnitCatalog::normalize(units.first().toLower());
    _category->setText(product_form::defaultCategory(_config));
    // A pharmacy whose default unit is a strip or pack starts with pack input on and "tablet" as
    // the contained unit. The quantity is left blank, as the form assumes no pack size.
    if (_config.isPharmacy() && UnitCatalog::isPackOrStripUnit(_unit)) {
        _packEnabled = true;
        _subUnit = QStringLiteral("tablet");
        if (_subUnitField)
            _subUnitField->setText(QStringLiteral("tablet"));
    }
    _unitField->setSuggestions(UnitCatalog::suggestedFor(_config.storeType(), _category->text(), _name->text()));
    _unitField->setUnit(_unit);
    if (_secondaryUnitField)
        _secondaryUnitField->setSuggestions(
            UnitCatalog::suggestedFor(_config.storeType(), _category->text(), _name->text()));
    _loadedStockText = _stock->text();
}

// Copies a loaded product into the widgets and into the members that have no widget. Values
// without an input, such as the description and the minimum wholesale quantity, are kept as text
// so finishSave can write them back.
void AddProductScreen::populate(const Product &p)
{
    _name->setText(p.name);
    // One box stands for both codes: the barcode is shown if there is one, otherwise the SKU.
    _code->setText(p.barcode ? *p.barcode : p.sku.value_or(QString()));
    _brand->setText(p.brand.value_or(QString()));
    _hsn->setText(p.hsnCode.value_or(QString()));
    _description = p.description.value_or(QString());
    // Lower-cased for display and catalogue lookups. The save does not use this copy, so the
    // spelling in the stored record is left alone.
    _unit = p.unit.toLower();
    _purchase->setText(product_form::shortestDecimal(p.purchasePrice));
    _selling->setText(product_form::shortestDecimal(p.sellingPrice));
    _tax->setText(product_form::shortestDecimal(p.taxRate));
    _category->setText(p.category.value_or(QString()));
    _stock->setText(product_form::stockText(p.currentStock));
    _minStock->setText(QString::number(p.minStock.value_or(0)));
    _maxStock->setText(p.maxStock ? QString::number(*p.maxStock) : QString());
    _expiry = p.expiryDate;
    if (p.wholesalePrice > 0)
        _wholesale->setText(product_form::shortestDecimal(p.wholesalePrice));
    if (p.minWholesaleQty > 0)
        _minWholesaleQty = product_form::shortestDecimal(p.minWholesaleQty);
    if (p.batchNumber && !p.batchNumber->isEmpty())
        _batch->setText(*p.batchNumber);
    // A contained unit is what marks a stored product as having a pack; without one the pack state
    // stays off and the conversion rate is not shown. The pointer checks cover the store types,
    // which build different pack widgets.
    if (p.secondaryUnit && !p.secondaryUnit->isEmpty()) {
        _subUnit = p.secondaryUnit;
        _packEnabled = true;
        if (_packQuantity)
            _packQuantity->setText(product_form::shortestDecimal(p.conversionRate));
        if (_subUnitField)
            _subUnitField->setText(*p.secondaryUnit);
        if (_packSwitch) {
            // The pack state is already set above, so the toggled handler has nothing to add. The
            // constructor's refreshPackFields call shows the box afterwards.
            const QSignalBlocker block(_packSwitch);
            _packSwitch->setChecked(true);
        }
        if (_secondaryUnitField)
            _secondaryUnitField->setUnit(*p.secondaryUnit);
    }
    // IMEI, warranty, size and colour have no columns of their own here; they live in the tags,
    // and finishSave packs them back with buildTags. Empty ones are skipped, which leaves their
    // boxes as they are.
    const product_form::TagFields tags = product_form::readTags(p.tags);
    if (!tags.imei.isEmpty())
        _imei->setText(tags.imei);
    if (!tags.warranty.isEmpty())
        _warranty->setText(tags.warranty);
    if (!tags.size.isEmpty())
        _size->setText(tags.size);
    if (!tags.color.isEmpty())
        _color->setText(tags.color);
    _unitField->setSuggestions({ _unit });
    _unitField->setUnit(_unit);
    // Remembered as text, after formatting, so finishSave can tell an untouched box from an edited
    // one without comparing floating-point numbers.
    _loadedStockText = _stock->text();
}

// Works out the unit from the category and name as they stand, and offers suggestions that fit the
// same words. Called for new items alone, since both edit handlers that lead here stop in edit
// mode.
void AddProductScreen::deriveUnit()
{
    _unit = UnitCatalog::defaultFor(_category->text(), _name->text());
    _unitField->setSuggestions(UnitCatalog::suggestedFor(_config.storeType(), _category->text(), _name->text()));
    _unitField->setUnit(_unit);
    refreshPackFields();
}

// Brings the pack area in line with the unit, the sub-unit and the pack state. It changes
// captions, the placeholder and visibility but no stored value, so it can be called repeatedly and
// from any handler.
void AddProductScreen::refreshPackFields()
{
    if (!_packBox)
        return;
    const UnitDefinition *definition = UnitCatalog::find(_unit);
    // A unit that the catalogue does not know, such as custom text, is shown as it was typed.
    const QString unitLabel = definition ? definition->name : _unit;
    if (_config.isPharmacy()) {
        // The box also shows when pack data is on for a unit that is not a pack or strip, so a
        // stored sub-unit stays visible when such a product is opened.
        _packBox->setVisible(UnitCatalog::isPackOrStripUnit(_unit) || _packEnabled);
        if (_subUnitField && _subUnitField->text().isEmpty() && !_editMode && !_subUnit)
            _subUnitField->setPlaceholderText(QStringLiteral("tablet"));
        if (_subUnitLabel)
            _subUnitLabel->setText(QStringLiteral("Sub-Unit (Loose Sale")
                + (_subUnit ? QStringLiteral(" · ") + *_subUnit : QString()) + QLatin1Char(')'));
        if (_packQuantityLabel)
            _packQuantityLabel->setText(QStringLiteral("Units per ") + unitLabel);
    } else if (_packSwitch) {
        _packBox->setVisible(_packEnabled);
        if (_packQuantityLabel)
            _packQuantityLabel->setText(QStringLiteral("Contained units per ") + unitLabel);
    } else {
        _packBox->hide();
    }
}

bool AddProductScreen::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FocusIn) {
        // The selection is put off until the event loop runs again, because a mouse press that
        // gives focus would place the cursor afterwards and clear it. The field is the timer's
        // context, so the call is dropped if the field is destroyed first. The event itself is
        // passed on to the base class.
        if (auto *field = qobject_cast<QLineEdit *>(watched))
            QTimer::singleShot(0, field, [field] { field->selectAll(); });
    }
    return QWidget::eventFilter(watched, event);
}

// First half of a save: validate, settle the barcode, then pass it to finishSave. Both save
// buttons lead here, and the _saving flag makes a second click return while the first is still at
// work. Each way out of the result handler has to clear that flag, or the page could not save
// again.
void AddProductScreen::submit()
{
    if (_unavailable || _saving || !_form.validate())
        return;
    QSet<QString> inUse;
    if (_deps.products) {
        if (const ProductsLoaded *loaded = _deps.products->loaded()) {
            for (const Product &p : loaded->products) {
                // The edited product's own codes are left out, otherwise saving it with its code
                // unchanged would count as a clash.
                if (_editing && p.id == _editing->id)
                    continue;
                // Barcode and SKU both count as taken, because a save writes the one typed code to
                // both.
                for (const auto &code : { p.barcode, p.sku }) {
                    if (code && !code->trimmed().isEmpty())
                        inUse.insert(code->trimmed());
                }
            }
        }
    }
    _saving = true;
    const QString typed = _code->text().trimmed();
    const std::optional<QString> excluded = _editing ? std::optional<QString>(_editing->id) : std::nullopt;
    const bool newItem = !_editing;
    // Functions supplied through the dependencies take precedence over BarcodeService for both the
    // check and the generator. They are held as local copies so the work below can own them.
    auto isUsed = _deps.isBarcodeUsed
        ? _deps.isBarcodeUsed
        : [](const QString &code, const std::optional<QString> &id, const QSet<QString> &reserved) {
              return BarcodeService::isBarcodeAlreadyUsed(code, id, reserved);
          };
    auto generate = _deps.generateBarcode ? _deps.generateBarcode : [](const QSet<QString> &existing) {
        return BarcodeService::generateUniqueBarcode(existing);
    };
    struct Outcome
    {
        QString code;
        QString error;
        bool taken = false; // the typed code is on another product: nothing is saved
    };
    // The first function does the checking and works on captured copies alone, without touching
    // the page or its widgets. The second gets its outcome and handles everything that needs the
    // page.
    runThen(
        this,
        [typed, excluded, newItem, inUse, isUsed, generate]() -> Outcome {
            try {
                // A typed code another product holds is refused, never swapped for a new
                // one behind the user's back: the label on the goods would no longer scan.
                if (!typed.isEmpty() && isUsed(typed, excluded, inUse))
                    return { {}, {}, true };
                // Only a new item gets a generated code. An edit with the box cleared returns an
                // empty code, and finishSave then stores neither barcode nor SKU.
                if (typed.isEmpty() && newItem)
                    return { generate(inUse), {} };
                return { typed, {} };
            } catch (const std::exception &error) {
                return { {}, QString::fromUtf8(error.what()) };
            }
        },
        [this, typed](const Outcome &outcome) {
            if (outcome.taken) {
                _saving = false;
                refuseTakenCode(typed);
                return;
            }
            if (!outcome.error.isEmpty()) {
                // Nothing is saved; the form stays as typed so the user can try again.
                _saving = false;
                if (_deps.showMessage)
                    _deps.showMessage(outcome.error, true);
                return;
            }
            finishSave(outcome.code);
        });
}

// Explains the clash and puts the user back in the code box with its text selected, ready to be
// typed over. No product is changed.
void AddProductScreen::refuseTakenCode(const QString &code)
{
    QString holder;
    if (const ProductsLoaded *loaded = _deps.products ? _deps.products->loaded() : nullptr) {
        for (const Product &p : loaded->products) {
            if (_editing && p.id == _editing->id)
                continue;
            for (const auto &own : { p.barcode, p.sku }) {
                // The first match wins. Letter case is ignored here, so the holder is named even
                // if its code is written differently. If the code is not among the loaded
                // products, the text falls back to "another item".
                if (holder.isEmpty() && own && own->trimmed().compare(code, Qt::CaseInsensitive) == 0)
                    holder = p.name;
            }
        }
    }
    const QString owner = holder.isEmpty() ? QStringLiteral("another item")
                                           : QStringLiteral("\u201C") + holder + QStringLiteral("\u201D");
    QString text = QStringLiteral("Barcode ") + code + QStringLiteral(" is already used by ") + owner
        + QStringLiteral(". Enter another code");
    // Clearing the box yields a new code for a new item only, so the hint is left out when
    // editing.
    text += _editing ? QStringLiteral(".") : QStringLiteral(", or clear it to get a new one.");
    if (_deps.showMessage)
        _deps.showMessage(text, true);
    _code->setFocus(Qt::OtherFocusReason);
    _code->selectAll();
}

// Second half of a save: builds the record from the form, queues it with the product bloc and
// leaves the page. It expects validated fields and a code already settled by submit; an empty code
// means the product has none.
void AddProductScreen::finishSave(const QString &code)
{
    const QDateTime now = platform::clock().now();
    // An edit starts from the loaded record, so its owner, sync fields and creation
    // time stay; a new item gets its own.
    Product p = _editing ? *_editing : Product {};
    if (!_editing) {
        p.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
        p.userId = QStringLiteral("local_default_user");
        p.createdAt = now;
        p.syncStatus = QStringLiteral("local_only");
        p.syncVersion = 1;
        p.mrp = 0;
        // The record itself starts at zero. The opening quantity travels beside it in AddProduct:
        // with 25 typed, the product carries a stock of 0 and the event carries 25.
        p.currentStock = 0;
        p.expiryDate.reset();
    }
    p.name = _name->text().trimmed();
    p.sku = code.isEmpty() ? std::nullopt : std::optional<QString>(code);
    p.barcode = p.sku;
    p.category = trimmedOrNone(_category);
    p.brand = trimmedOrNone(_brand);
    p.hsnCode = trimmedOrNone(_hsn);
    const QString description = _description.trimmed();
    p.description = description.isEmpty() ? std::nullopt : std::optional<QString>(description);
    p.unit = _editing ? _editing->unit : _unit;
    if (_costHidden)
        p.purchasePrice = _editing ? _editing->purchasePrice : 0;
    else
        p.purchasePrice = AmountParser::value(_purchase->text()).value_or(0);
    p.sellingPrice = AmountParser::value(_selling->text()).value_or(0);
    p.taxRate = AmountParser::value(_tax->text()).value_or(0);
    p.minStock = qint64(AmountParser::value(_minStock->text()).value_or(0));
    // Without a parsed number there is no maximum at all, whereas the other amounts fall back to
    // 0. A stored 0 and an absent limit are thus kept apart.
    const auto max = AmountParser::value(_maxStock->text());
    p.maxStock = max ? std::optional<qint64>(qint64(*max)) : std::nullopt;
    p.wholesalePrice = AmountParser::value(_wholesale->text()).value_or(0);
    p.minWholesaleQty = AmountParser::value(_minWholesaleQty).value_or(0);
    // Pack data is written for new items alone; an edit keeps what the loaded record holds, in
    // line with the locked fields.
    if (!_editing) {
        const double packQuantity = _packQuantity ? AmountParser::value(_packQuantity->text()).value_or(0) : 0;
        // A pack must hold more than one unit to count. With packs on, "tablet" and 10 store the
        // contained unit and a rate of 10; a blank quantity or 1 stores no contained unit and a
        // rate of 1.
        if (_packEnabled && packQuantity > 1) {
            const QString sub = UnitCatalog::normalize(_subUnit.value_or(QString()).trimmed());
            p.secondaryUnit = sub.isEmpty() ? std::nullopt : std::optional<QString>(sub);
            p.conversionRate = packQuantity;
        } else {
            p.secondaryUnit.reset();
            p.conversionRate = 1;
        }
    }
    // An IMEI takes the place of the batch number. It also goes into the tags below, which is
    // where populate reads it from.
    if (const auto imei = trimmedOrNone(_imei))
        p.batchNumber = imei;
    else
        p.batchNumber = trimmedOrNone(_batch);
    // The existing tags are passed in together with the four values that the form keeps there.
    p.tags = product_form::buildTags(
        _editing ? _editing->tags : std::nullopt, { _imei->text(), _warranty->text(), _size->text(), _color->text() });
    // A service keeps no stock: never out of stock, and its sales move none.
    const UnitDefinition *unit = UnitCatalog::find(p.unit);
    // Either the store type or the unit can mark the item as a service. The null check matters for
    // custom units, which have no catalogue entry and therefore count as stocked goods.
    p.trackStock = !_config.isServices() && !(unit && unit->dimension == UnitDimension::service);
    p.isActive = true;
    p.updatedAt = now;

    // A listener of saved() may delete the page, so the pointer is checked before leave() touches
    // it.
    QPointer<AddProductScreen> self(this);
    const auto showMessage = _deps.showMessage;
    // Holds a copy of the message function and not the page, so a late error from the store can
    // still be shown after the page has closed.
    const ProductCompletion done = [showMessage](const QString &error) {
        if (!error.isEmpty() && showMessage)
            showMessage(error, true);
    };
    if (_deps.products) {
        if (!_editing) {
            _deps.products->add(AddProduct { p, AmountParser::value(_stock->text()).value_or(0), done });
        } else {
            UpdateProduct update { p, std::nullopt, QStringLiteral("Manual Adjustment (Edit)"), done };
            // Only a stock the user typed is written, and then as the difference to what
            // is stored when the save runs.
            if (_stock->text() != _loadedStockText)
                update.stockTarget = AmountParser::value(_stock->text()).value_or(0);
            _deps.products->add(std::move(update));
        }
    }
    _saving = false;
    Q_EMIT saved();
    if (self)
        leave();
}

// Shared by the save and the notice's return button. It goes back when there is a page to return
// to; otherwise, for example after a reload straight onto this page, it opens the item list, the
// same route the header falls back to.
void AddProductScreen::leave()
{
    if (_deps.canPop && _deps.canPop()) {
        if (_deps.pop)
            _deps.pop();
        return;
    }
    if (_deps.go)
        _deps.go(QStringLiteral("/items"));
}

} // namespace tarvello
