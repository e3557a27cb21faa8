// The place-of-supply, line discount and change-rate dialogs of the counter.
#include "features/billing/presentation/dialogs/counter_bill_dialogs.h"

#include "core/presentation/widgets/dialog_parts.h"
#include "core/presentation/widgets/validated_form.h"
#include "core/theme/palette.h"
#include "core/utils/indian_gst_utils.h"
#include "core/utils/product_unit_math.h"
#include "features/billing/domain/bill_totals.h"
#include "features/billing/domain/billing_cart.h"
#include "features/billing/presentation/widgets/counter_looks.h"

#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>

namespace tarvello {

namespace {

// Builds three small counter dialogs, each with a show function that creates, presents and finally
// deletes it. The place-of-supply dialog keeps no copy of the bill's place: changes go out through
// hooks at once, and redraw() then reads the place back into the widgets. The discount and rate
// dialogs instead take their starting values from a cart line, change nothing while open, and
// report through a callback on APPLY.
QString sellerStateName(const QString &code)
{
    return IndianGstUtils::stateName(code).value_or(QStringLiteral("Odisha"));
}

// The "CANCEL" and "APPLY" row of the small editing dialogs. APPLY is made the default
// once the card is in its dialog (a button outside any dialog cannot be one), so Enter in
// the field applies, while Enter on a focused CANCEL cancels.
QPushButton *addCancelApply(QDialog *dialog, QVBoxLayout *column, QWidget *card)
{
    // The row layout has no parent until addLayout() hands it to the column, which then owns it.
    auto *row = new QHBoxLayout;
    auto *cancel = new QPushButton(QStringLiteral("CANCEL"), card);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    auto *apply = new QPushButton(QStringLiteral("APPLY"), card);
    apply->setObjectName(QStringLiteral("applyButton"));
    counter_looks::outline(cancel);
    counter_looks::primary(apply);
    row->addStretch(1);
    row->addWidget(cancel);
    row->addWidget(apply);
    column->addLayout(row);
    // Only CANCEL is wired here. The calling dialog connects the returned APPLY to its own apply()
    // and makes it the default after setContent().
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    return apply;
}

QString startingAmount(double value)
{
    // A zero or negative amount gives empty text, so a line without a discount opens with an empty
    // field.
    return value > 0 ? formatExactAmount(value) : QString();
}

} // namespace

// Builds the widgets once and leaves whatever depends on the bill to redraw(). The hooks are
// called for as long as the dialog is open, so what they refer to must live that long. The choose,
// switchToIntraState, setReverseCharge and resetAuto hooks may be left empty; their controls then
// change nothing on the bill.
PlaceOfSupplyDialog::PlaceOfSupplyDialog(QWidget *context, const QString &sellerStateCode, Hooks hooks)
    : OverlayDialog(context)
    , _hooks(std::move(hooks))
    , _sellerCode(sellerStateCode)
    , _dark(isDark(context))
{
    setObjectName(QStringLiteral("placeOfSupplyDialog"));
    setWindowTitle(QStringLiteral("GST Place of Supply (POS)"));
    const palette::Colours &c = palette::colours(_dark);
    _card = dialogCard(QStringLiteral("placeOfSupplyCard"), _dark, 460);
    auto *column = new QVBoxLayout(_card);
    column->setContentsMargins(20, 18, 20, 18);
    column->setSpacing(palette::spacing::kMedium);
    column->addWidget(dialogHeading(QStringLiteral("📍 GST Place of Supply (POS)"), _card));

    auto *seller = new QFrame(_card);
    seller->setObjectName(QStringLiteral("sellerBox"));
    // QLabel derives from QFrame, so a plain QFrame rule would also draw a box around each label
    // inside. Naming the object keeps the border on the outer frame.
    seller->setStyleSheet(
        QStringLiteral("QFrame#sellerBox { background: %1; border: 1px solid %2; border-radius: %3px; }")
            .arg(palette::css(c.infoTint), palette::css(c.infoBorder))
            .arg(palette::radius::kSmall));
    auto *sellerColumn = new QVBoxLayout(seller);
    auto *store = new QLabel(
        QStringLiteral("Store Location: ") + _sellerCode + QStringLiteral(" - ") + sellerStateName(_sellerCode),
        seller);
    store->setObjectName(QStringLiteral("storeLocationLabel"));
    store->setStyleSheet(QStringLiteral("font-weight: %1;").arg(palette::font::kBold));
    // Created without text; redraw() writes the kind of supply into it.
    _supplyLine = new QLabel(seller);
    _supplyLine->setObjectName(QStringLiteral("supplyKindLabel"));
    _supplyLine->setWordWrap(true);
    sellerColumn->addWidget(store);
    sellerColumn->addWidget(_supplyLine);
    column->addWidget(seller);

    column->addWidget(fieldLabel(QStringLiteral("Buyer Place of Supply (State):"), _card));
    _states = new QComboBox(_card);
    _states->setObjectName(QStringLiteral("stateComboBox"));
    // Each entry carries its bare code as item data. The handler below passes that code to the
    // hook and redraw() finds the entry by it, so the visible text can be reworded without
    // touching either.
    for (const IndianGstUtils::StateEntry &state : IndianGstUtils::stateNames())
        _states->addItem(state.code + QStringLiteral(" - ") + state.name, state.code);
    // Shows while no entry is current, which is the state redraw() sets for a code missing from
    // the list.
    _states->setPlaceholderText(QStringLiteral("State not known"));
    column->addWidget(_states);
    // The activated signal comes from a user's choice only, unlike currentIndexChanged, so
    // redraw() can set the index without calling the hook again.
    connect(_states, &QComboBox::activated, this, [this](int index) {
        if (index < 0 || !_hooks.choose)
            return;
        _hooks.choose(_states->itemData(index).toString());
        // The new state may have changed the kind of supply as well, so everything is read back
        // from the bill instead of being derived from the index.
        redraw();
    });

    _intraButton = new QPushButton(QStringLiteral("⇄ Switch to Intra-State"), _card);
    _intraButton->setObjectName(QStringLiteral("switchToIntraStateButton"));
    counter_looks::outline(_intraButton);
    _intraNote = new QLabel(QStringLiteral("Choose a different buyer state above to apply IGST."), _card);
    _intraNote->setObjectName(QStringLiteral("intraStateNoteLabel"));
    _intraNote->setWordWrap(true);
    _intraNote->setStyleSheet(QStringLiteral("color: %1;").arg(palette::css(c.faintText)));
    column->addWidget(_intraButton);
    column->addWidget(_intraNote);
    connect(_intraButton, &QPushButton::clicked, this, [this] {
        if (_hooks.switchToIntraState)
            _hooks.switchToIntraState();
        redraw();
        _states->setFocus(Qt::OtherFocusReason); // the button goes; the keys stay in the dialog
    });

    _reverseBox = new QFrame(_card);
    _reverseBox->setObjectName(QStringLiteral("reverseChargeBox"));
    auto *reverseRow = new QHBoxLayout(_reverseBox);
    auto *reverseText = new QVBoxLayout;
    auto *reverseTitle = new QLabel(QStringLiteral("Reverse Charge (RCM)"), _reverseBox);
    reverseTitle->setStyleSheet(QStringLiteral("font-weight: %1;").arg(palette::font::kBold));
    _reverseLine = new QLabel(_reverseBox);
    _reverseLine->setObjectName(QStringLiteral("reverseChargeLabel"));
    reverseText->addWidget(reverseTitle);
    reverseText->addWidget(_reverseLine);
    _reverseSwitch = new QCheckBox(_reverseBox);
    _reverseSwitch->setObjectName(QStringLiteral("reverseChargeSwitch"));
    _reverseSwitch->setToolTip(QStringLiteral("Reverse Charge (RCM)"));
    reverseRow->addLayout(reverseText, 1);
    reverseRow->addWidget(_reverseSwitch);
    column->addWidget(_reverseBox);
    // The toggled signal also fires when code changes the box, which is why redraw() silences it
    // while setting the box.
    connect(_reverseSwitch, &QCheckBox::toggled, this, [this](bool on) {
        const PlaceOfSupply *place = _hooks.current ? _hooks.current() : nullptr;
        // The hook is called only when the box differs from the bill, so a value the bill already
        // has is not sent again.
        if (place && place->reverseCharge != on && _hooks.setReverseCharge)
            _hooks.setReverseCharge(on);
        // If the bill did not take the change, this puts the box back to the bill's value.
        redraw();
    });

    auto *actions = new QHBoxLayout;
    auto *reset = new QPushButton(QStringLiteral("Reset Auto"), _card);
    reset->setObjectName(QStringLiteral("resetAutoButton"));
    auto *done = new QPushButton(QStringLiteral("Done"), _card);
    done->setObjectName(QStringLiteral("doneButton"));
    counter_looks::outline(reset);
    counter_looks::primary(done);
    actions->addWidget(reset);
    actions->addStretch(1);
    actions->addWidget(done);
    column->addLayout(actions);
    // Unlike the other controls, this one closes the dialog after its hook, so no redraw is
    // needed.
    connect(reset, &QPushButton::clicked, this, [this] {
        if (_hooks.resetAuto)
            _hooks.resetAuto();
        accept();
    });
    connect(done, &QPushButton::clicked, this, &QDialog::accept);

    setContent(_card);
    // Enter after choosing a state closes with it, as "Done" does; on a focused button it
    // presses that button.
    done->setDefault(true);
    // Runs after setContent() and once every widget exists, because redraw() touches most of them
    // and ends in a new layout.
    redraw();
    _states->setFocus();
}

PlaceOfSupplyDialog::~PlaceOfSupplyDialog() = default;

// Takes 460 pixels by the card's preferred height, but stays 32 pixels short of the area in both
// directions. An area 400 wide gives min(460, 368), so 368.
QSize PlaceOfSupplyDialog::contentSize(QSize area) const
{
    return QSize(std::min(460, area.width() - 32), std::min(_card->sizeHint().height(), area.height() - 32));
}

void PlaceOfSupplyDialog::redraw()
{
    // The pointer is fetched again on every call and not kept, so a hook may replace the bill's
    // place between two redraws.
    const PlaceOfSupply *place = _hooks.current ? _hooks.current() : nullptr;
    if (!place) {
        // The bill went away under the dialog: nothing is left to change.
        reject();
        // The place is null here, and the code below reads through it.
        return;
    }
    const palette::Colours &c = palette::colours(_dark);
    _supplyLine->setText(place->isInterState ? QStringLiteral("• Inter-State Supply: 100% IGST applied.")
                                             : QStringLiteral("• Intra-State Supply: 50% CGST + 50% SGST applied."));
    // A stored code outside the list (an old one), or an inter-state bill kept without its
    // state, shows no entry rather than a wrong one.
    const QString code = place->stateCode.value_or(place->isInterState ? QString() : _sellerCode);
    // A bill within the state and without a stored code looks up the seller's own, so seller 21
    // shows the entry for 21. A code that is not listed gives -1, and setting that index leaves
    // the box with no current entry.
    const int index = _states->findData(code);
    if (index != _states->currentIndex())
        _states->setCurrentIndex(index);
    // The button and the note take turns: the button shows only for an inter-state bill, and
    // otherwise the note tells how to get to IGST.
    _intraButton->setVisible(place->isInterState);
    _intraNote->setVisible(!place->isInterState);
    const bool reverse = place->reverseCharge;
    _reverseLine->setText(reverse ? QStringLiteral("Tax payable on reverse charge (Yes)")
                                  : QStringLiteral("Standard forward charge invoice (No)"));
    if (_reverseSwitch->isChecked() != reverse) {
        // Without the blocker setChecked() would emit toggled, and its handler would start a
        // second redraw() inside this one.
        const QSignalBlocker quiet(_reverseSwitch);
        _reverseSwitch->setChecked(reverse);
    }
    _reverseBox->setStyleSheet(
        QStringLiteral("QFrame#reverseChargeBox { background: %1; border: 1px solid %2; border-radius: %3px; }")
            .arg(palette::css(reverse ? c.errorTint : c.card), palette::css(reverse ? c.errorText : c.hairline))
            .arg(palette::radius::kSmall));
    // Hiding the button or the note changes the card's preferred height, which contentSize()
    // depends on, so the layout is renewed after all the changes.
    relayout();
}

// The dialog deletes itself after it finishes, so the returned pointer is good only until then. A
// caller that keeps it longer needs a QPointer.
PlaceOfSupplyDialog *showPlaceOfSupplyDialog(
    QWidget *context, const QString &sellerStateCode, PlaceOfSupplyDialog::Hooks hooks)
{
    auto *dialog = new PlaceOfSupplyDialog(context, sellerStateCode, std::move(hooks));
    // The finished signal is emitted from inside the dialog's own code, so deletion has to wait
    // for the event loop.
    QObject::connect(dialog, &QDialog::finished, dialog, &QObject::deleteLater);
    dialog->present();
    return dialog;
}

// Reads the line only during construction and keeps no reference to it, so the cart may change
// while the dialog is open. The callback receives just the mode and the number; the caller has to
// remember which line they belong to.
ItemDiscountDialog::ItemDiscountDialog(
    QWidget *context, const CartLine &line, const QString &currencySymbol, Apply apply)
    : OverlayDialog(context)
    , _apply(std::move(apply))
    , _symbol(currencySymbol)
    , _percent(line.itemDiscountIsPercent)
{
    setObjectName(QStringLiteral("itemDiscountDialog"));
    const QString title = QStringLiteral("Item Discount: ") + line.item.itemNameSnapshot;
    setWindowTitle(title);
    const bool dark = isDark(context);
    _card = dialogCard(QStringLiteral("itemDiscountCard"), dark, 400);
    auto *column = new QVBoxLayout(_card);
    column->setContentsMargins(20, 18, 20, 18);
    column->setSpacing(palette::spacing::kMedium);
    QLabel *heading = dialogHeading(title, _card);
    // An item name may contain characters that look like markup; plain text shows them as they
    // are.
    heading->setTextFormat(Qt::PlainText);
    heading->setWordWrap(true);
    column->addWidget(heading);

    column->addWidget(fieldLabel(QStringLiteral("Discount Value"), _card));
    auto *row = new QHBoxLayout;
    _prefix = new QLabel(_symbol + QLatin1Char(' '), _card);
    _value = decimalField(QStringLiteral("discountValueLineEdit"), QStringLiteral("0"), _card);
    // A positive itemDiscount wins, otherwise the item's discountAmount is taken. With 0 and 15
    // the field starts at 15; with both at zero it starts empty.
    _value->setText(startingAmount(line.itemDiscount > 0 ? line.itemDiscount : line.item.discountAmount));
    _suffix = new QLabel(QStringLiteral("%"), _card);
    _amountPart = new QToolButton(_card);
    _amountPart->setObjectName(QStringLiteral("discountAmountModeButton"));
    _amountPart->setText(_symbol);
    _percentPart = new QToolButton(_card);
    _percentPart->setObjectName(QStringLiteral("discountPercentModeButton"));
    _percentPart->setText(QStringLiteral("%"));
    const palette::Colours &c = palette::colours(dark);
    for (QToolButton *part : { _amountPart, _percentPart }) {
        part->setCheckable(true);
        // A tool button takes focus by Tab alone unless told otherwise; this lets a click focus it
        // too.
        part->setFocusPolicy(Qt::StrongFocus);
        // The chosen mode is filled, as the bill discount's switch is.
        part->setStyleSheet(
            QStringLiteral("QToolButton { border: 1px solid %1; border-radius: %2px; padding: 4px 10px; "
                           "color: %3; background: %4; font-weight: %5; } QToolButton:checked { "
                           "background: %6; color: %7; border-color: %6; } QToolButton:focus { "
                           "border: 2px solid %8; }")
                .arg(palette::css(c.hairline))
                .arg(palette::radius::kSmall)
                .arg(palette::css(c.mainText), palette::css(c.card))
                .arg(palette::font::kBold)
                .arg(palette::css(palette::reports::kAccent), palette::css(c.onPrimary),
                    palette::css(c.fieldFocusBorder)));
    }
    row->addWidget(_prefix);
    row->addWidget(_value, 1);
    row->addWidget(_suffix);
    row->addWidget(_amountPart);
    row->addWidget(_percentPart);
    column->addLayout(row);
    // A click flips a checkable button before this runs, so clicking the active mode would switch
    // it off. setPercent() sets both buttons again, and since setChecked() emits no clicked
    // signal, it does not call itself.
    connect(_amountPart, &QToolButton::clicked, this, [this] { setPercent(false); });
    connect(_percentPart, &QToolButton::clicked, this, [this] { setPercent(true); });

    QPushButton *applyButton = addCancelApply(this, column, _card);
    connect(applyButton, &QPushButton::clicked, this, &ItemDiscountDialog::apply);
    setContent(_card);
    applyButton->setDefault(true);
    // Brings the signs and buttons in line with the starting mode; until here both signs would
    // show and neither button is checked.
    setPercent(_percent);
    _value->setFocus();
    // With the old value selected, the first key typed replaces it.
    _value->selectAll();
}

ItemDiscountDialog::~ItemDiscountDialog() = default;

QSize ItemDiscountDialog::contentSize(QSize area) const
{
    return QSize(std::min(400, area.width() - 32), std::min(_card->sizeHint().height(), area.height() - 32));
}

// Switches only the meaning of the number, not the number itself: a typed 10 goes from an amount
// of 10 to 10 percent. This is also what keeps exactly one of the two buttons checked, as they
// share no button group.
void ItemDiscountDialog::setPercent(bool percent)
{
    _percent = percent;
    _prefix->setVisible(!percent);
    _suffix->setVisible(percent);
    _amountPart->setChecked(!percent);
    _percentPart->setChecked(percent);
}

// Text that cannot be parsed counts as 0 and is still reported, so the callback runs on every
// APPLY. No range is checked here; the callback gets the number as parsed.
void ItemDiscountDialog::apply()
{
    const double value = parseCounterNumber(_value->text()).value_or(0.0);
    if (_apply)
        _apply(_percent, value);
    // Closing comes after the callback, so whoever listens to finished finds it already run.
    accept();
}

// The line is needed only for the length of this call; the returned pointer ends with the dialog,
// as in showPlaceOfSupplyDialog().
ItemDiscountDialog *showItemDiscountDialog(
    QWidget *context, const CartLine &line, const QString &currencySymbol, ItemDiscountDialog::Apply apply)
{
    auto *dialog = new ItemDiscountDialog(context, line, currencySymbol, std::move(apply));
    QObject::connect(dialog, &QDialog::finished, dialog, &QObject::deleteLater);
    dialog->present();
    return dialog;
}

// Like the discount dialog, copies what it shows from the line and keeps no reference to it. The
// callback gets the new rate alone.
ChangeRateDialog::ChangeRateDialog(QWidget *context, const CartLine &line, const QString &currencySymbol, Apply apply)
    : OverlayDialog(context)
    , _apply(std::move(apply))
{
    setObjectName(QStringLiteral("changeRateDialog"));
    const QString title = QStringLiteral("Change Rate: ") + line.item.itemNameSnapshot;
    setWindowTitle(title);
    const bool dark = isDark(context);
    const palette::Colours &c = palette::colours(dark);
    // Sets both the card's width and the room for the title; contentSize() repeats the 400, so the
    // two have to change together.
    constexpr int kWidth = 400;
    _card = dialogCard(QStringLiteral("changeRateCard"), dark, kWidth);
    auto *column = new QVBoxLayout(_card);
    column->setContentsMargins(20, 18, 20, 18);
    column->setSpacing(palette::spacing::kMedium);
    // Starts empty because the text can be shortened only after the label has its final font.
    QLabel *heading = dialogHeading(QString(), _card);
    heading->setTextFormat(Qt::PlainText);
    // Keeps the whole title within reach when the heading is cut.
    heading->setToolTip(title);
    const QString full = QStringLiteral("✎ ") + title;
    heading->ensurePolished(); // the title's own font decides where it is cut
    // The 40 is the column's left and right margins of 20 each, which leaves 360 pixels for the
    // title.
    heading->setText(heading->fontMetrics().elidedText(full, Qt::ElideRight, kWidth - 40));
    column->addWidget(heading);

    auto *current = new QLabel(QStringLiteral("Current Selling Rate: ") + currencySymbol
            + ProductUnitMath::displayRate(line.item.unitPrice) + QStringLiteral(" / ") + line.item.unit,
        _card);
    current->setObjectName(QStringLiteral("currentRateLabel"));
    current->setTextFormat(Qt::PlainText);
    current->setStyleSheet(QStringLiteral("color: %1;").arg(palette::css(c.faintText)));
    column->addWidget(current);

    column->addWidget(fieldLabel(QStringLiteral("New Selling Price / Rate"), _card));
    auto *row = new QHBoxLayout;
    row->addWidget(new QLabel(currencySymbol + QLatin1Char(' '), _card));
    _rate = decimalField(QStringLiteral("newRateLineEdit"), QString(), _card);
    _rate->setText(ProductUnitMath::editableQuantity(line.item.unitPrice));
    row->addWidget(_rate, 1);
    column->addLayout(row);

    QPushButton *applyButton = addCancelApply(this, column, _card);
    connect(applyButton, &QPushButton::clicked, this, &ChangeRateDialog::apply);
    setContent(_card);
    applyButton->setDefault(true);
    _rate->setFocus();
    _rate->selectAll();
}

ChangeRateDialog::~ChangeRateDialog() = default;

// The card's height is only a wish: in an area 500 high it gets at most 468.
QSize ChangeRateDialog::contentSize(QSize area) const
{
    return QSize(std::min(400, area.width() - 32), std::min(_card->sizeHint().height(), area.height() - 32));
}

// A missing, unreadable or negative rate closes the dialog without calling the callback, whereas
// the discount dialog would report 0. Zero itself is a valid rate: 0 is passed on, -5 is not.
void ChangeRateDialog::apply()
{
    const std::optional<double> rate = parseCounterNumber(_rate->text());
    if (rate && *rate >= 0 && _apply)
        _apply(*rate);
    accept();
}

// The caller may use the returned pointer only until the dialog has finished, since it is deleted
// soon after.
ChangeRateDialog *showChangeRateDialog(
    QWidget *context, const CartLine &line, const QString &currencySymbol, ChangeRateDialog::Apply apply)
{
    auto *dialog = new ChangeRateDialog(context, line, currencySymbol, std::move(apply));
    QObject::connect(dialog, &QDialog::finished, dialog, &QObject::deleteLater);
    dialog->present();
    return dialog;
}

} // namespace tarvello
