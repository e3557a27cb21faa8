// The counter's cart table and its summary footer.
#include "features/billing/presentation/widgets/counter_cart_table.h"

#include "core/models/unit_definition.h"
#include "core/presentation/settings/settings_state.h"
#include "core/services/security/staff_session.h"
#include "core/theme/palette.h"
#include "core/utils/product_unit_math.h"
#include "features/billing/domain/counter_bill.h"
#include "features/billing/presentation/widgets/cart_text_delegate.h"
#include "features/billing/presentation/widgets/counter_looks.h"

#include <QtCore/QEvent>
#include <QtGui/QFontMetrics>
#include <QtGui/QKeyEvent>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QStackedWidget>
#include <QtWidgets/QStyle>
#include <QtWidgets/QStyleOptionHeader>
#include <QtWidgets/QTableWidget>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>

#include <cmath>

namespace tarvello {

namespace {

// Turns the lines of a CounterBill into a table of editable rows with a totals footer, and passes
// what is clicked or typed back to the bill. The constructor builds an empty-cart panel and the
// table in one stack. A refresh first matches the rows to the cart by product id, then works out
// each row's texts, redraws the rows whose texts changed and adds up the footer. Row controls
// change the cart, have the bill refresh its received amount and then call the changed hook.
// Column widths are shared out again when the viewport, the margin column or the widest rate
// changes. The width arrays and header labels follow the order of this enum.
enum Column { kNumber, kItem, kBatch, kPack, kMrp, kRate, kQty, kDisc, kMargin, kTotal, kRemove, kColumns };
// Fixed column widths; the item and batch columns (0 here) share the rest.
constexpr int kFixedWidths[kColumns] = { 32, 0, 0, 65, 70, 80, 120, 65, 90, 90, 36 };
// What the fixed columns give up on a narrow cart, down to these (RATE and TOTAL keep their room).
constexpr int kNarrowWidths[kColumns] = { 24, 0, 0, 56, 64, 80, 104, 56, 80, 90, 30 };
// The least and the comfortable room of the two share columns together.
constexpr int kShareMinimum = 150;
constexpr int kShareComfort = 240;

QString rateText(double rate)
{
    const double whole = std::round(rate);
    return std::abs(rate - whole) < 1e-9 ? QString::number(whole, 'f', 0) : QString::number(rate, 'f', 1);
}

QString shortest(double value)
{
    return ProductUnitMath::editableQuantity(value);
}

} // namespace

// Within the state the rate is split into two equal halves: 5 reads "CGST 2.5% + SGST 2.5% (GST
// 5%)". Between states the same rate is the single "IGST 5%". Zero and negative rates take the
// exempt wording before either case is looked at.
QString cartTaxLabel(double rate, bool interState)
{
    if (rate <= 0)
        return QStringLiteral("GST 0% (Exempt)");
    if (interState)
        return QStringLiteral("IGST ") + rateText(rate) + QLatin1Char('%');
    return QStringLiteral("CGST ") + rateText(rate / 2) + QStringLiteral("% + SGST ") + rateText(rate / 2)
        + QStringLiteral("% (GST ") + rateText(rate) + QStringLiteral("%)");
}

// The line's own conversion and secondary unit go before the product's, so a sold line keeps its
// pack when the catalogue differs or no longer has the product. A product may be null; the line
// alone then decides.
QString cartPackLabel(const CartLine &line, const Product *product)
{
    std::optional<double> pack;
    // A conversion of 1 or less says nothing about a pack, so it is passed over here and for the
    // product, leaving the label to the unit's name.
    if (line.item.conversionRate && *line.item.conversionRate > 1)
        pack = *line.item.conversionRate;
    else if (product && product->conversionRate > 1)
        pack = product->conversionRate;
    // For the unit the product goes first, the reverse of the conversion above; the line's unit
    // stands in when the product is missing or its unit is blank.
    const QString base
        = (product && !product->unit.trimmed().isEmpty() ? product->unit : line.item.unit).trimmed().toLower();
    QString sub;
    if (line.item.secondaryUnit && !line.item.secondaryUnit->trimmed().isEmpty())
        sub = *line.item.secondaryUnit;
    else if (product && product->secondaryUnit && !product->secondaryUnit->trimmed().isEmpty())
        sub = *product->secondaryUnit;
    sub = sub.trimmed().toLower();
    // With a pack of 10, a secondary unit containing "tab" gives "10 Tab", one containing "cap"
    // gives "10 Cap", and any other or none gives "10's". The test is for a part of the
    // lower-cased word, so "Tablets" and "TAB" both match.
    if (pack) {
        const QString n = shortest(*pack);
        if (sub.contains(QLatin1String("tab")))
            return n + QStringLiteral(" Tab");
        if (sub.contains(QLatin1String("cap")))
            return n + QStringLiteral(" Cap");
        return n + QStringLiteral("'s");
    }
    if (base == QLatin1String("strip"))
        return QStringLiteral("1 Strip");
    if (base == QLatin1String("bottle") || base == QLatin1String("btl"))
        return QStringLiteral("1 Bottle");
    if (base == QLatin1String("tube"))
        return QStringLiteral("1 Tube");
    if (base == QLatin1String("box"))
        return QStringLiteral("1 Box");
    if (base == QLatin1String("packet") || base == QLatin1String("pkt"))
        return QStringLiteral("1 Pkt");
    // No known pack and no listed unit: the line's own unit is shown in capitals.
    return line.item.unit.toUpper();
}

// Offers the units a line can be switched to, with the line's present unit marked as selected.
// Units are compared in normalized form, so different spellings of one unit still match. Without a
// product there is nothing to convert by, hence no chips.
QList<CartUnitChip> cartUnitChips(const CartLine &line, const Product *product)
{
    QList<CartUnitChip> chips;
    if (!product)
        return chips;
    const QString lineUnit = UnitCatalog::normalize(line.item.unit);
    // A pack needs both a conversion above 1 and a named secondary unit to offer the pair of whole
    // pack and loose piece. The loose chip's label carries "(Loose)", while its unit stays the
    // plain code that is handed to changeSaleUnit.
    if (product->conversionRate > 1 && product->secondaryUnit && !product->secondaryUnit->trimmed().isEmpty()) {
        const QString loose = UnitCatalog::normalize(*product->secondaryUnit);
        chips.append({ product->unit, product->unit, UnitCatalog::normalize(product->unit) == lineUnit });
        chips.append({ loose + QStringLiteral(" (Loose)"), loose, loose == lineUnit });
    }
    QList<CartUnitChip> measures;
    for (const QString &unit : ProductUnitMath::saleUnits(*product)) {
        const QString code = UnitCatalog::normalize(unit);
        if (code == QLatin1String("kg") || code == QLatin1String("g") || code == QLatin1String("ltr")
            || code == QLatin1String("ml"))
            measures.append({ code, code, code == lineUnit });
    }
    // A single measure would leave nothing to switch to, so weight and volume chips appear from
    // two upwards, such as kg with g.
    if (measures.size() >= 2)
        chips.append(measures);
    return chips;
}

// Works out the texts of a row without touching a widget, so drawRow can compare them with what
// the row already shows. The product may be null; the batch, pack and MRP then come from the line,
// and the margin stays a dash.
CartRowTexts cartRowTexts(
    const CartLine &line, const Product *product, bool applyGst, bool interState, const QString &symbol)
{
    CartRowTexts texts;
    const InvoiceItem &item = line.item;
    texts.name = item.itemNameSnapshot;
    if (applyGst) {
        texts.taxLabel = cartTaxLabel(item.taxRate, interState);
        texts.taxed = item.taxRate > 0;
    }
    // The line's batch number goes first, then the product's batch, then its SKU, and a dash when
    // all three are empty.
    if (!line.batchNumber.isEmpty())
        texts.batch = line.batchNumber;
    else if (product && product->batchNumber && !product->batchNumber->isEmpty())
        texts.batch = *product->batchNumber;
    else if (product && product->sku && !product->sku->isEmpty())
        texts.batch = *product->sku;
    else
        texts.batch = QStringLiteral("-");
    texts.pack = cartPackLabel(line, product);

    // The first usable price wins: the batch's MRP, the line's unit price if there is no product,
    // the product's MRP, its selling price, and last the unit price times the conversion. In that
    // last case a unit price of 2 with a conversion of 10 shows 20. A result of zero or less shows
    // a dash.
    double mrp = 0;
    if (line.batchMrp && *line.batchMrp > 0)
        mrp = *line.batchMrp;
    else if (!product)
        mrp = item.unitPrice;
    else if (product->mrp > 0)
        mrp = product->mrp;
    else if (product->sellingPrice > 0)
        mrp = product->sellingPrice;
    else
        mrp = item.unitPrice * (product->conversionRate > 1 ? product->conversionRate : 1);
    texts.mrp = mrp > 0 ? symbol + formatExactAmount(mrp) : QStringLiteral("-");
    // The pencil is part of the button's text, so it also counts in the size hint from which
    // refresh takes the rate column's least width.
    texts.rate = symbol + ProductUnitMath::displayRate(item.unitPrice) + QStringLiteral(" ✎");
    texts.discount = item.discountAmount > 0
        ? QString(QStringLiteral("-") + symbol + formatExactAmount(item.discountAmount))
        : QString(symbol + QStringLiteral(" 0"));
    texts.margin = QStringLiteral("-");
    if (product && product->purchasePrice > 0) {
        // Margin is the discounted price less the cost, with the cost per stock unit scaled to the
        // unit sold. At a price of 12, quantity 10, no discount and a cost of 9 per sold unit, net
        // is 120 and cost 90, so the margin is 30, shown as +25% with the amount in brackets. A
        // batch cost above zero replaces the product's purchase price; an unknown conversion
        // counts as one to one.
        const double net = item.unitPrice * item.quantity - item.discountAmount;
        const double cost = line.batchCost && *line.batchCost > 0 ? *line.batchCost : product->purchasePrice;
        const double units = ProductUnitMath::stockUnitsPerUnit(*product, item.unit).value_or(1.0);
        const double m = net - cost * units * item.quantity;
        // A line discounted to nothing has no net to divide by, so its percentage is 0 while the
        // amount in brackets still shows the loss.
        const double p = net > 0 ? m / net * 100 : 0;
        texts.marginLoss = m < 0;
        texts.margin = (m < 0 ? QStringLiteral("-") : QStringLiteral("+")) + QString::number(std::abs(p), 'f', 0)
            + QStringLiteral("% (") + symbol + formatExactAmount(std::abs(m)) + QLatin1Char(')');
    }
    texts.total = symbol + formatExactAmount(BillTotals::lineTotal(item, applyGst));
    return texts;
}

// Builds both pages of the stack and the footer. Of the hooks, openSearch, findProduct and changed
// are called unchecked and must be set; openCamera, stockMessage, changeRate and changeDiscount
// may be left empty.
CounterCartTable::CounterCartTable(CounterBill &bill, Hooks hooks, QWidget *parent)
    : QWidget(parent)
    , _bill(bill)
    , _hooks(std::move(hooks))
{
    setObjectName(QStringLiteral("cartTable"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    _stack = new QStackedWidget(this);
    column->addWidget(_stack, 1);

    // The ready panel of an empty cart.
    auto *emptyPanel = new QWidget(_stack);
    emptyPanel->setObjectName(QStringLiteral("emptyCartPanel"));
    auto *emptyColumn = new QVBoxLayout(emptyPanel);
    emptyColumn->addStretch(1);
    auto *badge = new QLabel(QStringLiteral("🧾"), emptyPanel);
    badge->setAlignment(Qt::AlignCenter);
    auto *title = new QLabel(QStringLiteral("Billing Counter is Ready"), emptyPanel);
    title->setObjectName(QStringLiteral("emptyCartTitleLabel"));
    title->setAlignment(Qt::AlignCenter);
    title->setStyleSheet(
        QStringLiteral("font-size: %1px; font-weight: %2;").arg(palette::font::kTitle).arg(palette::font::kBold));
    auto *hint = new QLabel(QStringLiteral("Search products or scan barcode above to start adding items.\nFast, "
                                           "zero-click keyboard flow with Arrow Keys && Enter."),
        emptyPanel);
    hint->setTextFormat(Qt::PlainText);
    hint->setText(QStringLiteral("Search products or scan barcode above to start adding items.\nFast, zero-click "
                                 "keyboard flow with Arrow Keys & Enter."));
    hint->setAlignment(Qt::AlignCenter);
    auto *buttons = new QHBoxLayout;
    // The doubled ampersand shows as one; a single one would be taken as the mark of a shortcut
    // letter.
    auto *search = new QPushButton(QStringLiteral("Search && Add Item (F2)"), emptyPanel);
    search->setObjectName(QStringLiteral("emptySearchButton"));
    counter_looks::primary(search);
    auto *camera = new QPushButton(QStringLiteral("Scan Barcode (Camera)"), emptyPanel);
    camera->setObjectName(QStringLiteral("emptyCameraButton"));
    counter_looks::outline(camera);
    buttons->addStretch(1);
    buttons->addWidget(search);
    buttons->addWidget(camera);
    buttons->addStretch(1);
    emptyColumn->addWidget(badge);
    emptyColumn->addWidget(title);
    emptyColumn->addWidget(hint);
    emptyColumn->addLayout(buttons);
    emptyColumn->addStretch(1);
    connect(search, &QPushButton::clicked, this, [this] { _hooks.openSearch(); });
    connect(camera, &QPushButton::clicked, this, [this] {
        if (_hooks.openCamera)
            _hooks.openCamera();
    });
    // The empty panel must be added before the scroll area: refresh picks page 0 for an empty cart
    // and page 1 for one with lines.
    _stack->addWidget(emptyPanel);

    _scroll = new QScrollArea(_stack);
    _scroll->setObjectName(QStringLiteral("cartScrollArea"));
    // The table fills the area while there is room and stops shrinking at its minimum width. Below
    // that the area scrolls sideways, which is why the table's own horizontal bar is switched off.
    _scroll->setWidgetResizable(true);
    _scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    _scroll->setFrameShape(QFrame::NoFrame);
    _table = new QTableWidget(0, kColumns);
    _table->setObjectName(QStringLiteral("cartTableWidget"));
    _table->setMinimumWidth(kMinTableWidth);
    _table->setHorizontalHeaderLabels({ QStringLiteral("#"), QStringLiteral("ITEM DESCRIPTION"),
        QStringLiteral("BATCH / EXP"), QStringLiteral("PACK"), QStringLiteral("MRP"), QStringLiteral("RATE"),
        QStringLiteral("QTY"), QStringLiteral("DISC"), QStringLiteral("MARGIN"), QStringLiteral("TOTAL"), QString() });
    _table->verticalHeader()->hide();
    // A view does not take ownership of its delegate, so the table is made its parent.
    auto *delegate = new CartTextDelegate(_table);
    delegate->setOneLineColumn(kItem);
    _table->setItemDelegate(delegate);
    _table->setAlternatingRowColors(true);
    // With no editing, selection or focus on the cells themselves, they stay in the plain state
    // that the delegate draws from kept layouts. Typing happens in the widgets laid over the
    // cells.
    _table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    _table->setSelectionMode(QAbstractItemView::NoSelection);
    _table->setFocusPolicy(Qt::NoFocus);
    _table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QHeaderView *header = _table->horizontalHeader();
    // The style's least section (about 38 px) would widen the number and bin columns past
    // what the table shares out, pushing the bin off a narrow cart.
    header->setMinimumSectionSize(kNarrowWidths[kNumber]);
    // Fixed sections change size through resizeSection alone, not by dragging. The zeros of the
    // item and batch columns are placeholders until the viewport's first resize runs
    // shareFreeWidth.
    for (int c = 0; c < kColumns; ++c) {
        header->setSectionResizeMode(c, QHeaderView::Fixed);
        header->resizeSection(c, kFixedWidths[c]);
    }
    // The starting state; refresh checks the right again, so a change of staff is followed without
    // building the table anew.
    _table->setColumnHidden(kMargin, !StaffSession::instance().allows(StaffSession::kViewPurchasePrice));
    _table->viewport()->installEventFilter(this); // its width is what the columns share
    // The two share columns read from the left, as their cells do. Their heads wrap at
    // their spaces on a narrow cart, where they would be cut (see shareFreeWidth).
    header->setTextElideMode(Qt::ElideNone);
    for (const int c : { int(kItem), int(kBatch) })
        _table->horizontalHeaderItem(c)->setData(
            Qt::TextAlignmentRole, int(Qt::AlignLeft | Qt::AlignVCenter) | int(Qt::TextWordWrap));
    _table->verticalHeader()->setDefaultSectionSize(kRowHeight);
    _scroll->setWidget(_table);
    _stack->addWidget(_scroll);

    auto *footer = new QHBoxLayout;
    _itemsLabel = new QLabel(this);
    _itemsLabel->setObjectName(QStringLiteral("cartSummaryLabel"));
    _profitLabel = new QLabel(this);
    _profitLabel->setObjectName(QStringLiteral("cartProfitLabel"));
    footer->addWidget(_itemsLabel, 1);
    footer->addWidget(_profitLabel);
    column->addLayout(footer);
}

CounterCartTable::~CounterCartTable() = default;

// Brings the rows in line with the cart's product ids, keeping as many existing row widgets as it
// can so that a field being typed in keeps its focus and cursor. Quantities and prices are not
// compared here; drawRow looks after those.
void CounterCartTable::syncRows()
{
    const QList<CartLine> &lines = _bill.cart.lines();
    QStringList ids;
    ids.reserve(lines.size());
    for (const CartLine &line : lines)
        ids.append(line.item.productId);
    if (ids == _rowIds)
        return;
    const qsizetype before = _rowIds.size();
    // Lines were added at the end, as with A, B becoming A, B, C: only the new rows get widgets.
    // An empty table counts as a matching start, so the first fill comes this way too.
    if (ids.size() > before && std::equal(_rowIds.cbegin(), _rowIds.cend(), ids.cbegin())) {
        _table->setRowCount(int(ids.size()));
        for (qsizetype row = before; row < ids.size(); ++row) {
            makeRowWidgets(int(row), ids.at(row));
            _rowIds.append(ids.at(row));
            // An empty key equals no real one, as a real key holds at least the row number and its
            // separators, so the new row is sure to be drawn.
            _rowKeys.append(QString());
        }
        return;
    }
    // One line fewer: find the first place where the lists differ and check that the rest matches
    // shifted by one. For A, B, C becoming A, C the search stops at 1, and C is compared with the
    // old row 2. If the last line went, the search runs to the end and the remaining comparison is
    // empty, which counts as equal.
    if (ids.size() + 1 == before) {
        qsizetype gone = 0;
        while (gone < ids.size() && ids.at(gone) == _rowIds.at(gone))
            ++gone;
        if (std::equal(ids.cbegin() + gone, ids.cend(), _rowIds.cbegin() + gone + 1)) {
            const QString id = _rowIds.at(gone);
            // The lookups hold bare pointers to widgets that go with the row, so they are dropped
            // before it is removed. The rows below move up with their widgets and are redrawn, as
            // the row number is part of their key.
            _quantityFields.remove(id);
            _rateCells.remove(id);
            _discountCells.remove(id);
            _table->removeRow(int(gone));
            _rowIds.removeAt(gone);
            _rowKeys.removeAt(gone);
            return;
        }
    }
    // Any other change, such as a new order or several lines gone, rebuilds the whole table.
    _quantityFields.clear();
    _rateCells.clear();
    _discountCells.clear();
    // Emptying the table first discards the old cell widgets. Chips left behind could be kept by
    // drawUnitChips for a different product with the same labels, and their clicks would still
    // carry the old product id.
    _table->setRowCount(0);
    _table->setRowCount(int(ids.size()));
    _rowIds = ids;
    _rowKeys = QStringList(ids.size());
    for (int row = 0; row < ids.size(); ++row)
        makeRowWidgets(row, ids.at(row));
}

// Makes the controls of a row without their changing texts, which drawRow fills in. The click and
// edit handlers hold the product id and not the row, since rows move up when one is removed. They
// ask for the product when they run, so no pointer into a catalogue is kept between clicks.
void CounterCartTable::makeRowWidgets(int row, const QString &productId)
{
    const QString id = productId;

    auto *cell = new QWidget;
    auto *layout = new QHBoxLayout(cell);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(2);
    auto *minus = new QToolButton(cell);
    minus->setObjectName(QStringLiteral("minusButton"));
    // The minus, plus and bin buttons take no focus, so a click on them leaves the keyboard where
    // it was.
    minus->setFocusPolicy(Qt::NoFocus);
    auto *field = new QLineEdit(cell);
    field->setObjectName(QStringLiteral("quantityLineEdit"));
    field->setAlignment(Qt::AlignCenter);
    auto *plus = new QToolButton(cell);
    plus->setObjectName(QStringLiteral("plusButton"));
    plus->setText(QStringLiteral("+"));
    plus->setFocusPolicy(Qt::NoFocus);
    counter_looks::rowOutline(minus);
    counter_looks::rowOutline(plus);
    layout->addWidget(minus);
    layout->addWidget(field, 1);
    layout->addWidget(plus);
    _table->setCellWidget(row, kQty, cell);
    _quantityFields.insert(id, field);

    // The order matters in these handlers: the cart changes first, then the received amount is
    // refreshed, and the changed hook comes last so that whoever redraws sees the finished bill.
    connect(minus, &QToolButton::clicked, this, [this, id] {
        _bill.cart.decrementOrRemoveItem(id, _hooks.findProduct(id));
        _bill.refreshReceived();
        _hooks.changed();
    });
    connect(plus, &QToolButton::clicked, this, [this, id] {
        const Product *product = _hooks.findProduct(id);
        // A product in the catalogue goes through quickAddProduct, which can turn the addition
        // down with a message. A line whose product is not found is raised by one with a null
        // product instead.
        if (product) {
            const BillingCart::QuickAddOutcome outcome = _bill.cart.quickAddProduct(*product);
            if (!outcome.added && _hooks.stockMessage)
                _hooks.stockMessage(outcome.message, outcome.isError);
        } else if (const CartLine *line = _bill.cart.lineOf(id)) {
            _bill.cart.setItemQuantity(id, nullptr, line->item.quantity + 1);
        }
        _bill.refreshReceived();
        _hooks.changed();
    });
    // textEdited is sent for the user's typing and not for setText, so drawRow can write into the
    // field without coming back here.
    connect(field, &QLineEdit::textEdited, this, [this, id](const QString &text) {
        // An empty, unreadable or zero entry leaves the line alone and skips the redraw. Clearing
        // 12 to type 5 therefore neither removes the line nor puts 12 back in between.
        const std::optional<double> quantity = parseCounterNumber(text);
        if (!quantity || *quantity <= 0)
            return;
        const std::optional<QString> refusal = _bill.cart.setItemQuantity(id, _hooks.findProduct(id), *quantity);
        if (refusal && _hooks.stockMessage)
            _hooks.stockMessage(*refusal, false);
        _bill.refreshReceived();
        _hooks.changed();
    });

    // The rate and discount cells open their dialogs, by click or from the keyboard.
    auto cellButton = [this, row, id](int column, const QString &name, std::function<void(const QString &)> opens) {
        auto *button = new QToolButton;
        button->setObjectName(name);
        button->setAutoRaise(true);
        button->setFocusPolicy(Qt::StrongFocus);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        button->setCursor(Qt::PointingHandCursor);
        // A tool button answers Space by itself but not Enter, which the event filter adds.
        button->installEventFilter(this);
        _table->setCellWidget(row, column, button);
        connect(button, &QToolButton::clicked, this, [opens = std::move(opens), id] {
            if (opens)
                opens(id);
        });
        return button;
    };
    // eventFilter recognises these two buttons by their object names, so the names must stay the
    // same in both places.
    _rateCells.insert(id, cellButton(kRate, QStringLiteral("rateCellButton"), _hooks.changeRate));
    _discountCells.insert(id, cellButton(kDisc, QStringLiteral("discountCellButton"), _hooks.changeDiscount));

    auto *remove = new QToolButton;
    remove->setObjectName(QStringLiteral("removeButton"));
    remove->setText(QStringLiteral("🗑"));
    remove->setToolTip(QStringLiteral("Remove"));
    remove->setFocusPolicy(Qt::NoFocus);
    counter_looks::rowOutline(remove);
    _table->setCellWidget(row, kRemove, remove);
    connect(remove, &QToolButton::clicked, this, [this, id] {
        _bill.cart.removeItem(id);
        _bill.refreshReceived();
        _hooks.changed();
    });
}

// Puts the unit chips over the item cell, or takes them away when the line has none. The widget is
// replaced only if the labels or the selected one changed.
void CounterCartTable::drawUnitChips(int row, const CartLine &line, const Product *product)
{
    const QList<CartUnitChip> chips = cartUnitChips(line, product);
    QWidget *current = _table->cellWidget(row, kItem);
    // Describes the chips in one string, for example "kg|g*|" when g is selected. It is kept as a
    // property of the cell widget for the comparison at the next draw.
    const QString key = [&] {
        QString k;
        for (const CartUnitChip &chip : chips)
            k += chip.label + (chip.selected ? QStringLiteral("*") : QString()) + QLatin1Char('|');
        return k;
    }();
    if (chips.isEmpty()) {
        if (current)
            _table->removeCellWidget(row, kItem);
        return;
    }
    if (current && current->property("chips").toString() == key)
        return;
    auto *cell = new QWidget;
    cell->setProperty("chips", key);
    auto *layout = new QHBoxLayout(cell);
    // The widget covers the whole cell, so its top margin leaves the name and tax label beneath it
    // in view.
    layout->setContentsMargins(2, chipsTop(), 2, 2);
    layout->setSpacing(2);
    const QString id = line.item.productId;
    for (const CartUnitChip &chip : chips) {
        auto *button = new QToolButton(cell);
        button->setObjectName(QStringLiteral("unitChipButton"));
        button->setText(chip.label);
        button->setCheckable(true);
        button->setChecked(chip.selected);
        button->setFocusPolicy(Qt::NoFocus);
        layout->addWidget(button);
        connect(button, &QToolButton::clicked, this, [this, id, unit = chip.unit, selected = chip.selected] {
            if (selected)
                return;
            // Drawn again after this click has finished, as the chip itself is redrawn.
            QMetaObject::invokeMethod(
                this,
                [this, id, unit] {
                    // The product is looked up once the queued call runs, as it may have left the
                    // catalogue since the click; then nothing happens. With the table as the
                    // call's context, the call is dropped if the table is destroyed first.
                    if (const Product *found = _hooks.findProduct(id)) {
                        _bill.cart.changeSaleUnit(*found, unit);
                        _bill.refreshReceived();
                        _hooks.changed();
                    }
                },
                Qt::QueuedConnection);
        });
    }
    layout->addStretch(1);
    _table->setCellWidget(row, kItem, cell);
}

// Watches two kinds of object: the table's viewport for its width, and the rate and discount
// buttons for Enter. The resize is passed on after the columns are shared out, so the table still
// handles it.
bool CounterCartTable::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == _table->viewport() && event->type() == QEvent::Resize)
        shareFreeWidth();
    // Enter on a rate or discount cell opens it, as Space does.
    if (event->type() == QEvent::KeyPress) {
        auto *button = qobject_cast<QToolButton *>(watched);
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (button && (key == Qt::Key_Return || key == Qt::Key_Enter)
            && (button->objectName() == QLatin1String("rateCellButton")
                || button->objectName() == QLatin1String("discountCellButton"))) {
            // The key is consumed here, so it does not travel on to the parent widgets as a second
            // Enter.
            button->click();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// With a bold line spacing of 17 pixels this gives 2 × 17 + 8 = 42.
int CounterCartTable::chipsTop() const
{
    // Under the name and the tax label (two bold lines, with the cell's own padding).
    QFont bold = _table->font();
    bold.setBold(true);
    return 2 * QFontMetrics(bold).lineSpacing() + 8;
}

// Continuing with 42 above the chips and a text height of 16, the row needs 42 + 16 + 14 = 72
// pixels, or kRowHeight if that is more.
int CounterCartTable::chipRowHeight() const
{
    // A chip is a line of text in a small button.
    return std::max(kRowHeight, chipsTop() + QFontMetrics(_table->font()).height() + 14);
}

// Fits the columns to the viewport. With all columns shown and rates within 80 pixels, the fixed
// columns add up to 648 at full and 584 at narrow width, so with the share columns the comfortable
// table is 888 wide and the narrowest 734.
void CounterCartTable::shareFreeWidth()
{
    int natural = kShareComfort;
    int narrowest = kShareMinimum;
    for (int c = 0; c < kColumns; ++c) {
        // The widest rate counts in both sums, so a long rate makes the other columns start
        // shrinking at a wider viewport.
        const int rate = c == kRate ? _rateRoom : 0;
        natural += _table->isColumnHidden(c) ? 0 : std::max(kFixedWidths[c], rate);
        narrowest += _table->isColumnHidden(c) ? 0 : std::max(kNarrowWidths[c], rate);
    }
    // Between the comfortable and the narrowest table the fixed columns shrink alike.
    const int room = _table->viewport()->width();
    // Runs from 1 at the comfortable width to 0 at the narrowest. A viewport of 811 gives (811 −
    // 734) / (888 − 734) = 0.5. The division is reached only when the width lies strictly between
    // the two, so the divisor is above zero.
    const double share = room >= natural ? 1.0
        : room <= narrowest              ? 0.0
                                         : double(room - narrowest) / double(natural - narrowest);
    QHeaderView *header = _table->horizontalHeader();
    int fixed = 0;
    for (int c = 0; c < kColumns; ++c) {
        if (c == kItem || c == kBatch)
            continue;
        // At a share of 0.5 the quantity column gets 104 + 16 × 0.5 = 112.
        int width = kNarrowWidths[c] + int(std::lround((kFixedWidths[c] - kNarrowWidths[c]) * share));
        if (c == kRate)
            width = std::max(width, _rateRoom); // a rate is never cut, its ₹ least of all
        header->resizeSection(c, width);
        // A hidden margin column is given a width too, ready for when it is shown, but takes
        // nothing from the room of the others.
        fixed += _table->isColumnHidden(c) ? 0 : width;
    }
    // The share columns keep room for the widest word of their heads, the batch first (its
    // cells are short codes), the item the rest; a head that does not fit on one line
    // takes two, and the header grows to show them.
    const QFontMetrics metrics(header->font());
    const int padding = headPadding();
    // Heads can break only at their spaces, so the longest single word sets the least width: for
    // "BATCH / EXP" the wider of its words.
    const auto widestWord = [&metrics](const QString &head) {
        int widest = 0;
        for (const QString &word : head.split(QLatin1Char(' ')))
            widest = std::max(widest, metrics.horizontalAdvance(word));
        return widest;
    };
    const QString itemHead = _table->horizontalHeaderItem(kItem)->text();
    const QString batchHead = _table->horizontalHeaderItem(kBatch)->text();
    const int free = std::max(kShareMinimum, room - fixed);
    // The batch asks for a third of the free room, the item takes the rest, and the batch is then
    // cut back if the item's head needed more. With 240 free and short heads this gives 80 and
    // 160. Where both heads need more than is free, the two widths together exceed it, as neither
    // goes below its widest word.
    int batch = std::max(free * 2 / 6, widestWord(batchHead) + padding);
    int item = std::max(free - batch, widestWord(itemHead) + padding);
    batch = std::max(free - item, widestWord(batchHead) + padding);
    const bool oneLine = metrics.horizontalAdvance(itemHead) + padding <= item
        && metrics.horizontalAdvance(batchHead) + padding <= batch;
    const int height = header->sizeHint().height() + (oneLine ? 0 : metrics.lineSpacing());
    // A new header height resizes the viewport, which calls this method again through the event
    // filter. Setting it only when it differs lets that second pass come to rest.
    if (header->minimumHeight() != height)
        header->setFixedHeight(height);
    header->resizeSection(kItem, item);
    header->resizeSection(kBatch, batch);
}

// Asks the style for the label area of a section 1000 pixels wide and takes the difference, so the
// test width itself drops out. A label area of 992 gives 1000 − 992 + 4 = 12.
int CounterCartTable::headPadding() const
{
    // What a section keeps beside its text: the style's margins, and the 4 pixels the
    // header keeps clear of them.
    const QHeaderView *header = _table->horizontalHeader();
    QStyleOptionHeader option;
    option.initFrom(header);
    option.rect = QRect(0, 0, 1000, header->height());
    return option.rect.width() - header->style()->subElementRect(QStyle::SE_HeaderLabel, &option, header).width() + 4;
}

// Draws one line into its row. The quantity field is settled first, then a key of everything shown
// decides whether the rest needs touching. The row and its widgets must already exist, so syncRows
// has to run before.
void CounterCartTable::drawRow(int row, const CartLine &line, const Product *product, const QString &symbol, bool dark)
{
    const palette::Colours &c = palette::colours(dark);
    const CartRowTexts texts
        = cartRowTexts(line, product, _bill.cart.applyGst(), _bill.placeOfSupply.isInterState, symbol);
    const QString editable = ProductUnitMath::editableQuantity(line.item.quantity);
    // The quantity field holds what was typed while it reads as the line's quantity.
    if (QLineEdit *field = _quantityFields.value(line.item.productId)) {
        // A typed "2." or "2.0" that reads as the line's 2 is left alone so typing can go on; a
        // different number is replaced by the line's. This must come before the key test: a
        // refused quantity leaves the line, and so the key, unchanged while the field still shows
        // the refused number.
        const std::optional<double> typed = parseCounterNumber(field->text());
        if (!(typed && std::abs(*typed - line.item.quantity) < 1e-9) && field->text() != editable) {
            field->setText(editable);
            field->setCursorPosition(int(editable.size()));
        }
        // At a quantity of one or less the button shows a bin in place of the minus sign.
        if (auto *minus = field->parentWidget()->findChild<QToolButton *>(QStringLiteral("minusButton")))
            minus->setText(line.item.quantity > 1 ? QStringLiteral("−") : QStringLiteral("🗑"));
    }
    QString chipsKey;
    for (const CartUnitChip &chip : cartUnitChips(line, product))
        chipsKey += chip.label + (chip.selected ? QStringLiteral("*") : QString()) + QLatin1Char('|');
    // The row number makes a moved row redraw its number, and the theme flag makes a change of
    // theme redraw its colours. The separator keeps neighbouring texts apart, so "1" and "23" do
    // not give the same key as "12" and "3".
    const QString key = QStringList { QString::number(row), texts.name, texts.taxLabel, texts.batch, texts.pack,
        texts.mrp, texts.rate, texts.discount, texts.margin, QString::number(texts.marginLoss), texts.total, editable,
        chipsKey, QString::number(dark) }
                            .join(QLatin1Char('\x1f'));
    if (row < _rowKeys.size() && _rowKeys.at(row) == key)
        return; // a scan of another product leaves this row as it is
    if (row < _rowKeys.size())
        _rowKeys[row] = key;

    // A cell's item is made at its first drawing and reused later. A colour of 0 means none is
    // set.
    auto set = [&](int col, const QString &text, Qt::Alignment align, QRgb colour = 0, bool bold = false) {
        QTableWidgetItem *item = _table->item(row, col);
        if (!item) {
            item = new QTableWidgetItem;
            _table->setItem(row, col, item);
        }
        item->setText(text);
        item->setTextAlignment(align | Qt::AlignVCenter);
        if (colour)
            item->setForeground(QColor::fromRgba(colour));
        QFont font = item->font();
        font.setBold(bold);
        item->setFont(font);
    };
    set(kNumber, QString::number(row + 1), Qt::AlignLeft);
    // With unit chips the two lines sit at the top of a taller row and the chips below them.
    const bool chipsShown = !chipsKey.isEmpty();
    set(kItem, texts.taxLabel.isEmpty() ? texts.name : texts.name + QLatin1Char('\n') + texts.taxLabel,
        chipsShown ? Qt::AlignLeft | Qt::AlignTop : Qt::AlignLeft, 0, true);
    _table->setRowHeight(row, chipsShown ? chipRowHeight() : kRowHeight);
    // The item column cuts long lines with an ellipsis, so the tooltip gives the tax label in
    // full.
    if (!texts.taxLabel.isEmpty())
        _table->item(row, kItem)->setToolTip(texts.taxLabel);
    drawUnitChips(row, line, product);
    set(kBatch, texts.batch, Qt::AlignLeft);
    set(kPack, texts.pack, Qt::AlignHCenter);
    set(kMrp, texts.mrp, Qt::AlignRight);
    // A colour of 0 stands for the theme's main text here.
    auto cell = [&](QToolButton *button, const QString &text, QRgb colour, bool bold) {
        if (!button)
            return;
        button->setText(text);
        const QString sheet = QStringLiteral("QToolButton { color: %1; font-weight: %2; text-align: right; "
                                             "border: none; padding: 0 6px; } QToolButton:focus { border: 2px "
                                             "solid %3; border-radius: %4px; }")
                                  .arg(palette::css(colour ? colour : c.mainText))
                                  .arg(bold ? QString::number(palette::font::kBold) : QStringLiteral("normal"))
                                  .arg(palette::css(c.fieldFocusBorder))
                                  .arg(palette::radius::kSmall);
        // Setting a style sheet makes Qt style the widget again even if the text is the same, so
        // an unchanged one is not set.
        if (button->styleSheet() != sheet)
            button->setStyleSheet(sheet);
    };
    cell(_rateCells.value(line.item.productId), texts.rate, 0, true);
    // No discount is the quiet ink of an input's symbols: the faint one did not read on
    // the light rows.
    cell(_discountCells.value(line.item.productId), texts.discount,
        line.item.discountAmount > 0 ? c.errorText : (dark ? c.faintText : c.inputIcon), false);
    const bool costsShown = StaffSession::instance().allows(StaffSession::kViewPurchasePrice);
    set(kMargin, costsShown ? texts.margin : QString(), Qt::AlignHCenter,
        texts.margin == QLatin1String("-") ? 0 : (texts.marginLoss ? c.errorText : c.successText));
    // The link blue reads on the light rows only; the dark ones take the theme's own.
    set(kTotal, texts.total, Qt::AlignRight, dark ? c.secondary : palette::brand::kLink, true);
}

// Redraws the table from the bill's present state. The rows are matched before they are drawn, and
// the rates measured after drawing, since drawRow sets the texts and style sheets their size
// depends on.
void CounterCartTable::refresh(const SettingsState &settings)
{
    const QString symbol = settings.currencySymbol();
    const bool dark = settings.isDark();
    const palette::Colours &c = palette::colours(dark);
    const QList<CartLine> &lines = _bill.cart.lines();
    _stack->setCurrentIndex(lines.isEmpty() ? 0 : 1);
    // The palette is set again only when the theme differs from the one the rows were last
    // coloured for.
    if (_rowsLook != int(dark)) {
        // The rows on the light panel with a faint tint every second row: the theme's
        // field and raised fills made the tinted rows too dark for the blue and green inks.
        _rowsLook = int(dark);
        QPalette rows = _table->palette();
        rows.setColor(QPalette::Base, QColor::fromRgba(dark ? c.fieldFill : c.formPanel));
        rows.setColor(QPalette::AlternateBase, QColor::fromRgba(dark ? c.surfaceHighest : c.surface));
        _table->setPalette(rows);
    }
    syncRows();
    // Margins and profit show purchase rates; staff without that right see neither.
    const bool costsShown = StaffSession::instance().allows(StaffSession::kViewPurchasePrice);
    // Hidden equal to allowed means the column is in the wrong state: hidden although allowed, or
    // shown although not. The viewport's width does not change with it, so the widths must be
    // shared out by hand.
    if (_table->isColumnHidden(kMargin) == costsShown) {
        _table->setColumnHidden(kMargin, !costsShown);
        shareFreeWidth();
    }

    double totalQty = 0;
    double profit = 0;
    // Measured anew from zero at each refresh, so the rate column can narrow again once the line
    // with the longest rate has gone.
    int rateRoom = 0;
    for (int row = 0; row < lines.size(); ++row) {
        const CartLine &line = lines.at(row);
        const Product *product = _hooks.findProduct(line.item.productId);
        drawRow(row, line, product, symbol, dark);
        if (QToolButton *rate = _rateCells.value(line.item.productId))
            rateRoom = std::max(rateRoom, rate->sizeHint().width() + 1); // and the grid line
        totalQty += line.item.quantity;
        // A line with no product or no purchase price has no known cost and adds nothing to the
        // profit, though its quantity is counted.
        if (product && product->purchasePrice > 0) {
            const double units = ProductUnitMath::stockUnitsPerUnit(*product, line.item.unit).value_or(0.0);
            profit += line.item.unitPrice * line.item.quantity - line.item.discountAmount
                - product->purchasePrice * units * line.item.quantity;
        }
    }
    // Done after the loop because the widest rate is known only once all rows are drawn, and only
    // on a change, so an ordinary scan does not lay the columns out again.
    if (rateRoom != _rateRoom) {
        _rateRoom = rateRoom;
        shareFreeWidth();
    }
    // Quantities are added as they stand on the lines, with no conversion between units. A total
    // of 3 reads "3" and one of 2.5 reads "2.5".
    const double wholeQty = std::round(totalQty);
    _itemsLabel->setText(QStringLiteral("Total Items: ") + QString::number(lines.size())
        + QStringLiteral("    Total Qty: ")
        + (std::abs(totalQty - wholeQty) < 1e-9 ? QString::number(wholeQty, 'f', 0)
                                                : QString::number(totalQty, 'f', 1)));
    // A total of zero or a loss hides the label, so the fixed plus sign in its text is never shown
    // before a negative amount.
    _profitLabel->setVisible(costsShown && profit > 0);
    _profitLabel->setText(QStringLiteral("Total Est. Profit: +") + symbol + formatExactAmount(profit));
    const QString profitSheet
        = QStringLiteral("color: %1; font-weight: %2;").arg(palette::css(c.successText)).arg(palette::font::kBold);
    // The last sheet is remembered, so the label is styled again only when the theme's colour
    // changes.
    if (profitSheet != _profitSheet) {
        _profitSheet = profitSheet;
        _profitLabel->setStyleSheet(profitSheet);
    }
}

} // namespace tarvello
