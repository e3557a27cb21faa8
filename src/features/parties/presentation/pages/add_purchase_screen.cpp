// The purchase bill entry.
#include "features/parties/presentation/pages/add_purchase_screen.h"

#include "core/models/product.h"
#include "core/models/vendor_decision.h"
#include "core/presentation/immersive_screen_header.h"
#include "core/presentation/settings/settings_bloc.h"
#include "core/presentation/widgets/validated_form.h"
#include "core/theme/palette.h"
#include "core/utils/date_text.h"
#include "core/utils/indian_money_format.h"
#include "features/inventory/presentation/bloc/product_bloc.h"
#include "features/inventory/presentation/bloc/run_then.h"
#include "features/parties/presentation/bloc/contact_bloc.h"
#include "features/parties/presentation/bloc/parties_repository.h"
#include "features/parties/presentation/widgets/date_pick.h"
#include "features/parties/presentation/widgets/parties_style.h"

#include <QtCore/QPointer>
#include <QtCore/QUuid>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QFrame>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMenu>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

#include <nlohmann/json.hpp>

namespace tarvello {
namespace {

// Collects a supplier bill with its item lines, works out the totals and stores it. Lines live in
// _lines, which pickProduct() and addLineItem() fill; renderLines() rebuilds rows and totals from
// them, and followTotal() keeps the paid amount in step until the user types one. savePurchase()
// checks the form, copies it into plain values and gives those to a worker that settles the vendor
// and writes to the books. SaveOutcome carries the result back to the screen, which picks a
// namesake vendor, reports a problem or leaves.
struct SaveOutcome
{
    // Starts false and is set only after the insert returns, so any earlier exit counts as not
    // saved.
    bool ok = false;
    QString error;
    QString refusal; // the vendor checks refused: nothing was stored
    std::optional<Contact> namesake; // the saved vendor of the typed name, to be picked
};

// The saved vendors of the books, as they stand when the bill is saved.
QList<Contact> savedVendors(PartiesRepository &books)
{
    QList<Contact> vendors;
    // Reads the books and not the contact holder's loaded list behind the vendor menu, which may
    // be older. Customers are left out, so a customer with the same phone or GSTIN is not matched
    // as the supplier.
    for (const JsonMap &row : books.getContacts()) {
        Contact party = Contact::fromMap(row);
        if (party.type == ContactType::vendor)
            vendors.append(std::move(party));
    }
    return vendors;
}

QLabel *heading(const QString &text, QWidget *parent)
{
    QLabel *label = parties_style::plainText(text, parent);
    label->setStyleSheet(
        QStringLiteral("font-size: %1px; font-weight: %2;").arg(palette::font::kCaption).arg(palette::font::kHeavy));
    return label;
}

QLineEdit *entryField(QWidget *parent, const QString &name, const QString &hint = {})
{
    auto *field = new QLineEdit(parent);
    field->setObjectName(name);
    field->setPlaceholderText(hint);
    return field;
}

// A caption over a field, in a column of its own.
QVBoxLayout *labelled(const QString &caption, QWidget *field, QWidget *parent)
{
    // The column has no parent yet: the caller has to add it to a layout, which then takes
    // ownership.
    auto *column = new QVBoxLayout;
    column->addWidget(fieldLabel(caption, parent));
    column->addWidget(field);
    return column;
}

QString rateText(double rate)
{
    return money_flow::plainNumber(rate);
}

} // namespace

// Builds the widgets before anything is rendered, since renderProducts(), renderVendors() and
// renderLines() use the members without null checks. The holder signals are connected next, then
// each part is drawn once by hand because a signal only tells of later changes. A given supplier
// is filled in last.
AddPurchaseScreen::AddPurchaseScreen(Deps deps, std::optional<Contact> supplier, QWidget *parent)
    : QWidget(parent)
    , _deps(std::move(deps))
{
    setObjectName(QStringLiteral("addPurchaseScreen"));
    _billDate = now();
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    // Filled in the green that white text reads on, as the ledger's own saves are.
    _headerSave = parties_style::filledButton(
        QStringLiteral("Save && Restock"), palette::state::kSuccessButton, nullptr, QStringLiteral("headerSaveButton"));
    connect(_headerSave, &QPushButton::clicked, this, &AddPurchaseScreen::savePurchase);
    ImmersiveScreenHeader::Options header;
    header.title = QStringLiteral("Record Khareedi Bill");
    header.subtitle = QStringLiteral("Stock Inward & Supplier Invoicing");
    header.backFallbackRoute = QStringLiteral("/finance/purchases");
    header.actions = { _headerSave };
    header.hideOnWideLayout = false;
    header.backOnWideLayout = false; // the top bar's back serves there
    layout->addWidget(new ImmersiveScreenHeader(header, this));

    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *content = new QWidget(scroll);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(
        palette::spacing::kLarge, palette::spacing::kLarge, palette::spacing::kLarge, palette::spacing::kSection);
    column->setSpacing(palette::spacing::kMedium);

    // Supplier.
    QFrame *supplierCard = parties_style::card(content, QStringLiteral("supplierCard"));
    // The cast works only while parties_style::card() builds its frame with a QVBoxLayout; with
    // another layout it would give null, and the calls on it would crash. The bill, items and
    // totals cards rely on the same.
    auto *supplierBody = qobject_cast<QVBoxLayout *>(supplierCard->layout());
    auto *supplierHead = new QHBoxLayout;
    supplierHead->addWidget(heading(QStringLiteral("SUPPLIER / DISTRIBUTOR DETAILS"), supplierCard), 1);
    _vendorMenu = new QToolButton(supplierCard);
    _vendorMenu->setObjectName(QStringLiteral("pickVendorButton"));
    _vendorMenu->setText(QStringLiteral("Pick Vendor ▾"));
    _vendorMenu->setPopupMode(QToolButton::InstantPopup);
    // The theme's outline, as the ledger's header actions are; it draws no menu arrow, the text has one.
    _vendorMenu->setProperty("role", QStringLiteral("outline"));
    _vendorMenu->setStyleSheet(QStringLiteral("QToolButton { padding: %1px %2px; }")
                                   .arg(palette::spacing::kSmall)
                                   .arg(palette::spacing::kMedium));
    _vendorMenu->setMenu(new QMenu(_vendorMenu));
    _vendorMenu->menu()->setObjectName(QStringLiteral("vendorMenu"));
    supplierHead->addWidget(_vendorMenu);
    supplierBody->addLayout(supplierHead);
    _name = entryField(supplierCard, QStringLiteral("supplierNameLineEdit"));
    supplierBody->addLayout(labelled(QStringLiteral("Supplier / Party Name *"), _name, supplierCard));
    auto *pair = new QHBoxLayout;
    _gstin = entryField(supplierCard, QStringLiteral("gstinLineEdit"));
    _gstin->setInputMethodHints(Qt::ImhUppercaseOnly);
    _phone = entryField(supplierCard, QStringLiteral("phoneLineEdit"));
    _phone->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    pair->addLayout(labelled(QStringLiteral("Supplier GSTIN (Optional)"), _gstin, supplierCard), 1);
    pair->addLayout(labelled(QStringLiteral("Phone Number"), _phone, supplierCard), 1);
    supplierBody->addLayout(pair);
    column->addWidget(supplierCard);

    // Bill.
    QFrame *billCard = parties_style::card(content, QStringLiteral("billCard"));
    auto *billRow = new QHBoxLayout;
    _billNumber = entryField(billCard, QStringLiteral("billNumberLineEdit"), QStringLiteral("e.g. INV-8921"));
    billRow->addLayout(labelled(QStringLiteral("Supplier Invoice / Bill No."), _billNumber, billCard), 1);
    _dateButton = parties_style::outlineButton(QString(), billCard, QStringLiteral("billDateButton"));
    connect(_dateButton, &QPushButton::clicked, this, [this] {
        // The day is taken at the click and not when the form opens, so the limit stays right
        // overnight: on 10 March the picker allows dates up to 9 April.
        const QDate today = now().date();
        parties_style::pickDate(this, QStringLiteral("billDateDialog"), QStringLiteral("Bill Date"), _billDate.date(),
            QDate(2020, 1, 1), today.addDays(30), [self = QPointer<AddPurchaseScreen>(this)](QDate picked) {
                if (self)
                    self->setBillDate(picked);
            });
    });
    billRow->addLayout(labelled(QStringLiteral("Bill Date"), _dateButton, billCard), 1);
    qobject_cast<QVBoxLayout *>(billCard->layout())->addLayout(billRow);
    column->addWidget(billCard);

    // Items.
    QFrame *itemsCard = parties_style::card(content, QStringLiteral("itemsCard"));
    auto *itemsBody = qobject_cast<QVBoxLayout *>(itemsCard->layout());
    itemsBody->addWidget(heading(QStringLiteral("INWARD PRODUCTS & RESTOCK"), itemsCard));
    _product = new QComboBox(itemsCard);
    _product->setObjectName(QStringLiteral("productComboBox"));
    _product->setPlaceholderText(QStringLiteral("Select Product from Catalog"));
    // activated fires only on a choice by the user. currentIndexChanged would also fire when
    // renderProducts() refills the box, and would overwrite a cost the user had typed.
    connect(_product, &QComboBox::activated, this, &AddPurchaseScreen::pickProduct);
    itemsBody->addWidget(_product);
    _noProducts = parties_style::plainText(
        QStringLiteral("The catalogue is still loading."), itemsCard, QStringLiteral("noProductsLabel"));
    _noProducts->setProperty("role", QStringLiteral("secondary"));
    itemsBody->addWidget(_noProducts);
    auto *lineRow = new QHBoxLayout;
    _quantity = entryField(itemsCard, QStringLiteral("quantityLineEdit"));
    _quantity->setText(QStringLiteral("10"));
    _quantity->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    _cost = entryField(itemsCard, QStringLiteral("costLineEdit"));
    _cost->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    _gst = new QComboBox(itemsCard);
    _gst->setObjectName(QStringLiteral("gstComboBox"));
    // Each entry keeps its rate as a double beside the text, so that the handler below and
    // findData() in pickProduct() work on numbers: 18.0 shows as "18%" and gives back 18.
    for (double rate : money_flow::kGstRates)
        _gst->addItem(QString::number(rate) + QLatin1Char('%'), rate);
    // Chosen by position, so a change to the order of kGstRates changes the starting choice. This
    // call does not emit activated, so it leaves _gstRate alone; the two have to agree on their
    // own.
    _gst->setCurrentIndex(2);
    connect(_gst, &QComboBox::activated, this,
        [this](int index) { _gstRate = index >= 0 ? _gst->itemData(index).toDouble() : 12.0; });
    lineRow->addLayout(labelled(QStringLiteral("Quantity"), _quantity, itemsCard), 1);
    lineRow->addLayout(labelled(QStringLiteral("Cost Price (₹/unit)"), _cost, itemsCard), 1);
    lineRow->addLayout(labelled(QStringLiteral("GST %"), _gst, itemsCard));
    QPushButton *add = parties_style::outlineButton(QStringLiteral("Add"), itemsCard, QStringLiteral("addLineButton"));
    connect(add, &QPushButton::clicked, this, &AddPurchaseScreen::addLineItem);
    connect(_quantity, &QLineEdit::returnPressed, this, &AddPurchaseScreen::addLineItem);
    connect(_cost, &QLineEdit::returnPressed, this, &AddPurchaseScreen::addLineItem);
    lineRow->addWidget(add, 0, Qt::AlignBottom);
    itemsBody->addLayout(lineRow);
    _linesBox = new QWidget(itemsCard);
    _linesBox->setObjectName(QStringLiteral("purchaseLines"));
    _linesLayout = new QVBoxLayout(_linesBox);
    _linesLayout->setContentsMargins(0, 0, 0, 0);
    itemsBody->addWidget(_linesBox);
    column->addWidget(itemsCard);

    // Totals and payment.
    QFrame *totalsCard = parties_style::card(content, QStringLiteral("totalsCard"));
    auto *totalsBody = qobject_cast<QVBoxLayout *>(totalsCard->layout());
    // Adds one caption and value row to the totals card and returns the value label, which
    // renderLines() fills. It captures locals by reference, so it is for use inside the
    // constructor only.
    const auto figure = [&](const QString &caption, const QString &name, bool prominent) {
        auto *row = new QHBoxLayout;
        QLabel *left = parties_style::plainText(caption, totalsCard);
        QLabel *right = parties_style::plainText(QString(), totalsCard, name);
        right->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        if (prominent) {
            const QString style = QStringLiteral("font-size: %1px; font-weight: %2;")
                                      .arg(palette::font::kTitle)
                                      .arg(palette::font::kHeavy);
            left->setStyleSheet(style);
            right->setStyleSheet(style);
        }
        row->addWidget(left, 1);
        row->addWidget(right);
        totalsBody->addLayout(row);
        return right;
    };
    _subtotal = figure(QStringLiteral("Taxable Subtotal:"), QStringLiteral("subtotalLabel"), false);
    _tax = figure(QStringLiteral("Input Tax Credit (GST):"), QStringLiteral("taxLabel"), false);
    auto *rule = new QFrame(totalsCard);
    rule->setFrameShape(QFrame::HLine);
    totalsBody->addWidget(rule);
    _grand = figure(QStringLiteral("Grand Total Bill:"), QStringLiteral("grandTotalLabel"), true);
    auto *payRow = new QHBoxLayout;
    _paid = entryField(totalsCard, QStringLiteral("paidLineEdit"));
    _paid->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    // Typed text is the user's: from then on a changed total leaves it as typed.
    connect(_paid, &QLineEdit::textEdited, this, [this] { _paidTyped = true; });
    QVBoxLayout *paidColumn = labelled(QStringLiteral("Amount Paid Now (₹)"), _paid, totalsCard);
    QLabel *paidNote = parties_style::plainText(QStringLiteral("Enter 0 if bought on Udhar (Credit)"), totalsCard);
    paidNote->setProperty("role", QStringLiteral("secondary"));
    paidColumn->addWidget(paidNote);
    payRow->addLayout(paidColumn, 1);
    _mode = new QComboBox(totalsCard);
    _mode->setObjectName(QStringLiteral("modeComboBox"));
    _mode->addItems(money_flow::kEntryModes);
    QVBoxLayout *modeColumn = labelled(QStringLiteral("Payment Mode"), _mode, totalsCard);
    modeColumn->addStretch();
    payRow->addLayout(modeColumn, 1);
    totalsBody->addLayout(payRow);
    _notes = entryField(totalsCard, QStringLiteral("notesLineEdit"));
    totalsBody->addLayout(labelled(QStringLiteral("Notes / Remarks (Optional)"), _notes, totalsCard));
    column->addWidget(totalsCard);

    _error = parties_style::tinted(QString(), palette::state::kError, false, content, QStringLiteral("errorLabel"));
    _error->setWordWrap(true);
    _error->hide();
    column->addWidget(_error);
    _save = parties_style::filledButton(QStringLiteral("Save Purchase Bill && Add Stock"),
        palette::state::kSuccessButton, content, QStringLiteral("savePurchaseButton"));
    _save->setMinimumHeight(44);
    connect(_save, &QPushButton::clicked, this, &AddPurchaseScreen::savePurchase);
    column->addWidget(_save);
    column->addStretch();
    scroll->setWidget(content);
    layout->addWidget(scroll, 1);

    if (_deps.products)
        connect(_deps.products, &ProductBloc::stateChanged, this, [this] { renderProducts(); });
    if (_deps.contacts)
        connect(_deps.contacts, &ContactBloc::stateChanged, this, [this] { renderVendors(); });
    // Amounts carry the currency symbol, so a settings change has to redraw the lines and totals.
    if (_deps.settings)
        connect(_deps.settings, &SettingsBloc::stateChanged, this, [this] { renderLines(); });
    setBillDate(_billDate.date());
    _billDate = now();
    renderProducts();
    renderVendors();
    renderLines();
    if (supplier)
        selectSupplier(*supplier);
    setFocusProxy(_name);
}

QDateTime AddPurchaseScreen::now() const
{
    return _deps.now ? _deps.now() : QDateTime::currentDateTime();
}

QString AddPurchaseScreen::money(double amount) const
{
    return formatIndianMoney(amount, _deps.settings ? _deps.settings->state().currencySymbol() : QStringLiteral("₹"));
}

QString AddPurchaseScreen::paymentMode() const
{
    return _mode->currentText().isEmpty() ? QStringLiteral("Bank Transfer") : _mode->currentText();
}

void AddPurchaseScreen::message(const QString &text, bool isError)
{
    if (_deps.showMessage)
        _deps.showMessage(text, isError);
}

// Rebuilds the product box from the loaded catalogue, or hides it behind the loading note when
// there is none. The choice is kept by id, because a reload can shift positions: a product that
// moves from row 3 to row 5 is selected again at row 5.
void AddPurchaseScreen::renderProducts()
{
    const ProductsLoaded *loaded = _deps.products ? _deps.products->loaded() : nullptr;
    _product->setVisible(loaded != nullptr);
    _noProducts->setVisible(loaded == nullptr);
    const QString keep = _productId;
    _product->clear();
    if (!loaded)
        return;
    int current = -1;
    for (int i = 0; i < loaded->products.size(); ++i) {
        const Product &product = loaded->products.at(i);
        QString shown = product.name;
        if (product.trackStock) // a service keeps no stock, so it shows none
            shown += QStringLiteral(" (Stock: ") + ledger::quantityText(product.currentStock) + QLatin1Char(' ')
                + product.unit + QLatin1Char(')');
        // Each product becomes one item in list order, and pickProduct() uses the item's row as
        // its index in that list. Sorting or skipping entries here would make it pick the wrong
        // product.
        _product->addItem(shown, product.id);
        if (product.id == keep)
            current = i;
    }
    _product->setCurrentIndex(current);
}

// Runs at each change of the contact holder. With no vendors, or no contacts loaded, the menu
// would open empty, so the button is hidden.
void AddPurchaseScreen::renderVendors()
{
    QMenu *menu = _vendorMenu->menu();
    menu->clear();
    const ContactsLoaded *loaded = _deps.contacts ? _deps.contacts->loaded() : nullptr;
    if (loaded) {
        for (const Contact &contact : loaded->contacts) {
            if (contact.type != ContactType::vendor)
                continue;
            // A menu reads a single ampersand as a shortcut mark, so a name such as "A & B" needs
            // it escaped to show in full.
            QAction *action = menu->addAction(escapeAmpersands(contact.name));
            // The contact is copied, since the loaded list may be replaced before the entry is
            // chosen.
            connect(action, &QAction::triggered, this, [this, contact] { selectSupplier(contact); });
        }
    }
    _vendorMenu->setVisible(!menu->actions().isEmpty());
}

// Also serves the constructor and the namesake answer of a save. A vendor without a GSTIN or phone
// empties that field, so nothing of an earlier supplier stays behind. With _supplier set,
// savePurchase() uses its id and skips the vendor checks.
void AddPurchaseScreen::selectSupplier(const Contact &contact)
{
    _supplier = contact;
    _name->setText(contact.name);
    _gstin->setText(contact.gstin.value_or(QString()));
    _phone->setText(contact.phone.value_or(QString()));
}

// Changes the day and keeps the time: a bill at 5 May 14:30 moved to 2 May becomes 2 May 14:30. An
// invalid date leaves _billDate alone, and the caption is rewritten from it either way.
void AddPurchaseScreen::setBillDate(QDate date)
{
    if (date.isValid())
        _billDate = QDateTime(date, _billDate.isValid() ? _billDate.time() : QTime(0, 0));
    _dateButton->setText(QStringLiteral("📅  ") + englishDateText(_billDate.date(), u"dd MMM yyyy"));
}

// Copies the product's defaults into the line fields, where the user can still change them before
// adding. The price gets two decimals, so 41.5 reads 41.50, and a tax rate of 0 or below becomes
// 12.
void AddPurchaseScreen::pickProduct(int index)
{
    const ProductsLoaded *loaded = _deps.products ? _deps.products->loaded() : nullptr;
    if (!loaded || index < 0 || index >= loaded->products.size())
        return;
    const Product &product = loaded->products.at(index);
    _productId = product.id;
    if (_product->currentIndex() != index)
        _product->setCurrentIndex(index);
    _cost->setText(QString::number(product.purchasePrice, 'f', 2));
    _gstRate = product.taxRate > 0 ? product.taxRate : 12.0;
    const int shown = _gst->findData(_gstRate);
    // A rate outside the offered ones leaves the choice blank; the line still takes it.
    _gst->setCurrentIndex(shown);
}

// Checks the entry and appends it to _lines as a line of its own; a product added twice gives two
// lines and is not merged.
void AddPurchaseScreen::addLineItem()
{
    if (_productId.isEmpty()) {
        message(QStringLiteral("Please select an item from catalog."), true);
        return;
    }
    const ProductsLoaded *loaded = _deps.products ? _deps.products->loaded() : nullptr;
    if (!loaded || loaded->products.isEmpty())
        return;
    const Product *product = &loaded->products.first();
    for (const Product &candidate : loaded->products) {
        if (candidate.id == _productId) {
            product = &candidate;
            break;
        }
    }
    const double quantity = money_flow::amountOrZero(_quantity->text());
    const std::optional<double> typedCost = money_flow::readAmount(_cost->text());
    // When readAmount() finds no number, the product's purchase price is used. A value of 0 is
    // kept, since value_or() steps in only when there is no number.
    const double cost = typedCost.value_or(product->purchasePrice);
    // Written as a negation so that NaN is refused too: NaN <= 0 is false and would let it
    // through.
    if (!(quantity > 0)) {
        message(QStringLiteral("Please enter a valid quantity greater than 0."), true);
        return;
    }
    if (cost < 0) {
        message(QStringLiteral("The cost price cannot be negative."), true);
        return;
    }
    money_flow::Line line;
    line.productId = product->id;
    line.name = product->name;
    line.unit = product->unit;
    line.quantity = quantity;
    line.unitCost = cost;
    line.taxRate = _gstRate;
    _lines.append(line);
    // Clearing the pick means a second press of Add asks for a product and does not repeat the
    // line.
    _productId.clear();
    _product->setCurrentIndex(-1);
    _cost->clear();
    _quantity->setText(QStringLiteral("10"));
    renderLines();
    followTotal();
}

// The index comes from the row's button and is valid for the rows as last drawn, so the rows are
// rebuilt after each removal to number them anew.
void AddPurchaseScreen::removeLine(int index)
{
    if (index < 0 || index >= _lines.size())
        return;
    _lines.removeAt(index);
    renderLines();
    followTotal();
}

void AddPurchaseScreen::followTotal()
{
    // setText() does not emit textEdited, so filling the field here does not count as typing. With
    // a total of 1180 it shows 1180.00; once the user has typed 500, a further line leaves 500.
    if (!_paidTyped)
        _paid->setText(QString::number(totals().total, 'f', 2));
}

// Discards the rows and draws them again from _lines, then the three totals, so it has to run
// after every change to the list.
void AddPurchaseScreen::renderLines()
{
    while (QLayoutItem *item = _linesLayout->takeAt(0)) {
        if (QWidget *old = item->widget()) {
            // removeLine() gets here from the click of a button inside one of these rows. Deleting
            // the row at once would destroy the button while its signal is still running, so the
            // row is hidden now and deleted later by the event loop.
            old->hide();
            old->deleteLater();
        }
        delete item;
    }
    if (!_lines.isEmpty()) {
        auto *rule = new QFrame(_linesBox);
        rule->setFrameShape(QFrame::HLine);
        _linesLayout->addWidget(rule);
    }
    for (int i = 0; i < _lines.size(); ++i) {
        const money_flow::Line &line = _lines.at(i);
        auto *row = new QWidget(_linesBox);
        row->setObjectName(QStringLiteral("purchaseLineRow"));
        auto *rowLayout = new QHBoxLayout(row);
        rowLayout->setContentsMargins(0, 0, 0, 0);
        auto *texts = new QVBoxLayout;
        QLabel *title = parties_style::plainText(line.name + QStringLiteral(" (+") + ledger::quantityText(line.quantity)
                + QLatin1Char(' ') + line.unit + QLatin1Char(')'),
            row, QStringLiteral("lineTitleLabel"));
        title->setStyleSheet(QStringLiteral("font-weight: %1;").arg(palette::font::kBold));
        texts->addWidget(title);
        QLabel *subtitle = parties_style::plainText(QStringLiteral("Rate: ₹") + rateText(line.unitCost)
                + QStringLiteral(" • GST ") + rateText(line.taxRate) + QStringLiteral("% (+₹")
                + QString::number(line.taxAmount(), 'f', 2) + QLatin1Char(')'),
            row, QStringLiteral("lineSubtitleLabel"));
        subtitle->setProperty("role", QStringLiteral("secondary"));
        texts->addWidget(subtitle);
        rowLayout->addLayout(texts, 1);
        rowLayout->addWidget(parties_style::plainText(money(line.total()), row, QStringLiteral("lineTotalLabel")));
        auto *remove = new QToolButton(row);
        remove->setObjectName(QStringLiteral("removeLineButton"));
        remove->setText(QStringLiteral("🗑"));
        remove->setToolTip(QStringLiteral("Remove line"));
        remove->setAccessibleName(QStringLiteral("Remove line"));
        remove->setStyleSheet(QStringLiteral("color: %1;").arg(palette::css(palette::state::kError)));
        connect(remove, &QToolButton::clicked, this, [this, i] { removeLine(i); });
        rowLayout->addWidget(remove);
        _linesLayout->addWidget(row);
    }
    const money_flow::Totals t = totals();
    _subtotal->setText(money(t.subtotal));
    _tax->setText(money(t.tax));
    _grand->setText(money(t.total));
}

void AddPurchaseScreen::setSaving(bool saving)
{
    _saving = saving;
    _headerSave->setEnabled(!saving);
    _save->setEnabled(!saving);
    // In a button text && shows as one ampersand; a single & would mark a shortcut key.
    _headerSave->setText(saving ? QStringLiteral("Saving...") : QStringLiteral("Save && Restock"));
    _save->setText(saving ? QStringLiteral("Recording Bill && Updating Stock...")
                          : QStringLiteral("Save Purchase Bill && Add Stock"));
}

// Works in three stages: checks on the form, then the store work in runThen()'s first function,
// then the answer in its second. A failed check returns before setSaving(true), so the form stays
// usable.
void AddPurchaseScreen::savePurchase()
{
    if (_saving)
        return;
    const QString name = _name->text().trimmed();
    if (name.isEmpty()) {
        message(QStringLiteral("Please enter or select a Supplier Name."), true);
        return;
    }
    if (_lines.isEmpty()) {
        message(QStringLiteral("Please add at least 1 item to the purchase bill."), true);
        return;
    }
    const money_flow::Totals t = totals();
    // The typed amount is judged against the total. A result without an amount carries the error
    // text, which is shown in the form and as a message.
    const money_flow::Paid read = money_flow::readPaid(_paid->text(), t.total);
    if (!read.amount) {
        _error->setText(read.error);
        _error->show();
        message(read.error, true);
        _paid->setFocus();
        return;
    }
    _error->hide();
    // From here to the answer the flag stops a second save; each failing answer has to clear it
    // again, or the form would stay locked.
    setSaving(true);
    const double paid = *read.amount;
    const double remaining = money_flow::remainingOf(t.total, paid);
    const QString typedNumber = _billNumber->text().trimmed();
    // A blank bill number gets one made from the clock. It is fixed here so that the success
    // message names the number that was stored.
    const QString billNumber
        = typedNumber.isEmpty() ? money_flow::generatedBillNumber(QDateTime::currentMSecsSinceEpoch(), 7) : typedNumber;
    // Without a picked vendor the worker names the supplier from the saved vendors: the
    // typed GSTIN or phone reuses the vendor that has it, a name some vendor already has
    // is asked about, and only a name no vendor has makes a new one.
    const std::optional<Contact> picked = _supplier;
    const QString typedPhone = _phone->text().trimmed();
    const QString typedGstin = _gstin->text().trimmed();
    // Made before it is known whether a new vendor is needed. If so, the bill and the contact must
    // both carry this id, or the bill would point at no vendor.
    const QString newSupplierId = QUuid::createUuid().toString(QUuid::WithoutBraces);
    const QDateTime createdAt = now();
    JsonMap purchase = JsonMap::object();
    purchase["id"] = QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
    purchase["supplier_id"] = picked ? picked->id.toStdString() : std::string(); // named by the worker
    purchase["supplier_name"] = name.toStdString();
    purchase["reference_number"] = billNumber.toStdString();
    purchase["date"] = _billDate.toString(Qt::ISODateWithMs).toStdString();
    purchase["subtotal"] = t.subtotal;
    purchase["tax_amount"] = t.tax;
    purchase["total_amount"] = t.total;
    purchase["paid_amount"] = paid;
    purchase["remaining_amount"] = remaining;
    purchase["status"] = money_flow::entryStatus(paid, remaining).toStdString();
    purchase["payment_method"] = paymentMode().toStdString();
    purchase["notes"] = _notes->text().trimmed().toStdString();
    std::vector<JsonMap> items;
    for (const money_flow::Line &line : std::as_const(_lines))
        items.push_back(line.toMap(true));
    auto books = _deps.books;
    // The first function captures values only and never this, so it does not touch the widgets,
    // which belong to the GUI thread. The second one gets the outcome and updates the screen.
    runThen(
        this,
        [books, purchase, items, picked, name, typedPhone, typedGstin, newSupplierId, createdAt] {
            SaveOutcome outcome;
            // A std::exception from the books or the vendor check becomes outcome.error, so the
            // screen gets an answer and can unlock. Closed books take the same way.
            try {
                if (!books)
                    throw std::runtime_error("The books are not open.");
                JsonMap bill = purchase;
                std::optional<JsonMap> newSupplier;
                if (!picked) {
                    const VendorDecision vendor = decideVendor(
                        savedVendors(*books), std::nullopt, name, typedPhone, typedGstin, newSupplierId, createdAt);
                    if (!vendor.refusal.isEmpty()) {
                        outcome.refusal = vendor.refusal;
                        outcome.namesake = vendor.namesake;
                        return outcome;
                    }
                    if (vendor.chosen) {
                        bill["supplier_id"] = vendor.chosen->id.toStdString();
                    } else {
                        bill["supplier_id"] = newSupplierId.toStdString();
                        JsonMap contact = JsonMap::object();
                        contact["id"] = newSupplierId.toStdString();
                        contact["name"] = name.toStdString();
                        contact["phone"] = typedPhone.toStdString();
                        contact["gstin"] = typedGstin.toStdString();
                        contact["type"] = "vendor";
                        contact["opening_reridar"] = 0.0;
                        contact["created_at"] = createdAt.toString(Qt::ISODateWithMs).toStdString();
                        newSupplier = contact;
                    }
                }
                books->insertPurchaseWithItems(bill, items, newSupplier);
                outcome.ok = true;
            } catch (const std::exception &error) {
                outcome.error = QString::fromUtf8(error.what());
            }
            return outcome;
        },
        [this, billNumber](const SaveOutcome &outcome) {
            // Tested before the refusal because the worker sets both together: the other order
            // would show the refusal and never pick the vendor. With the namesake picked, the next
            // save uses its id and does not ask again.
            if (outcome.namesake) {
                setSaving(false);
                selectSupplier(*outcome.namesake);
                // selectSupplier() has just put the saved GSTIN and phone over the typed ones, so
                // the user is asked to look before saving again.
                message(outcome.namesake->name
                        + QStringLiteral(" is already one of your vendors and is now picked. Check the details and "
                                         "save again."),
                    true);
                return;
            }
            if (!outcome.refusal.isEmpty()) {
                setSaving(false);
                message(outcome.refusal, true);
                return;
            }
            // The lines and fields are left as they are, so the user can save again without typing
            // the bill anew.
            if (!outcome.ok) {
                setSaving(false);
                message(QStringLiteral("Error saving purchase: ") + outcome.error, true);
                return;
            }
            message(
                QStringLiteral("Purchase Bill #") + billNumber + QStringLiteral(" saved! Stock automatically updated."),
                false);
            // saved() goes out before leave(), while the screen still stands, so listeners can
            // refresh first. _saving is not cleared, so the buttons stay disabled while it closes.
            Q_EMIT saved();
            leave();
        });
}

// Goes back when there is a page to go back to; the purchases list is the way out when canPop is
// unset or returns false.
void AddPurchaseScreen::leave()
{
    if (_deps.canPop && _deps.canPop()) {
        if (_deps.pop)
            _deps.pop();
    } else if (_deps.go) {
        _deps.go(QStringLiteral("/finance/purchases"));
    }
}

} // namespace tarvello
