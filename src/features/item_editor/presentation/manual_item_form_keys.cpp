// The item form by keyboard: the arrow grid, the field chain Enter follows, and Left and
// Right on the GST selector.
#include "core/presentation/item_editor/unit_picker_field.h"
#include "features/item_editor/domain/add_item_dialog_state.h"
#include "features/item_editor/presentation/manual_item_form.h"

#include <QtGui/QKeyEvent>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>

namespace tarvello {

namespace {

// Turns key presses in the item form into focus moves, saves and GST steps. handleGridKey looks up
// a fixed neighbour for each arrow and hands it to moveTo, which may refuse it. Fields after the
// stock row, and most Enter presses, instead walk the list from fieldChain through navNext and
// navPrev, and stepping past its end emits saveRequested. That list is rebuilt from _state on each
// call, so it follows the store type at once. Both handlers return true when the key is used up
// and false to leave it to the widget.
enum class Arrow { none, left, right, up, down };

// Page Up and Page Down count as Up and Down, so they follow the same grid moves.
Arrow arrowOf(const QKeyEvent *key)
{
    switch (key->key()) {
    case Qt::Key_Left:
        return Arrow::left;
    case Qt::Key_Right:
        return Arrow::right;
    case Qt::Key_Up:
    case Qt::Key_PageUp:
        return Arrow::up;
    case Qt::Key_Down:
    case Qt::Key_PageDown:
        return Arrow::down;
    default:
        return Arrow::none;
    }
}

// The caret tests: an empty text or a selection counts as being at either end.
bool caretAtStart(const QObject *object)
{
    // Anything that is not a line edit casts to null and passes the test, so the caret never holds
    // back a combo box or button.
    const auto *edit = qobject_cast<const QLineEdit *>(object);
    // With "250" and the caret at 1 this is false and Left stays with the text; at 0 it is true
    // and Left leaves the field.
    return !edit || edit->text().isEmpty() || edit->hasSelectedText() || edit->cursorPosition() == 0;
}

bool caretAtEnd(const QObject *object)
{
    const auto *edit = qobject_cast<const QLineEdit *>(object);
    // For "250" the end is position 3, one past the last character, hence the comparison with
    // size().
    return !edit || edit->text().isEmpty() || edit->hasSelectedText() || edit->cursorPosition() == edit->text().size();
}

} // namespace

// Gives the batch edit that belongs to the current details variant; variants without their own
// fall back to _batchNumber.
QLineEdit *ManualItemForm::batchField() const
{
    switch (_state.detailsVariant()) {
    case DetailsVariant::pharmacy:
        return _rxBatch;
    case DetailsVariant::grocery:
        return _groceryBatch;
    default:
        return _batchNumber;
    }
}

QLineEdit *ManualItemForm::expiryField() const
{
    switch (_state.detailsVariant()) {
    case DetailsVariant::pharmacy:
        return _rxExpiry;
    case DetailsVariant::grocery:
        return _groceryExpiry;
    default:
        return _expiry;
    }
}

// Returns null for variants without a case here, so callers must either ask chainHasDescription
// first or pass the result to something that accepts null, as moveTo does.
QLineEdit *ManualItemForm::descriptionField() const
{
    switch (_state.detailsVariant()) {
    case DetailsVariant::pharmacy:
        return _rxDescription;
    case DetailsVariant::apparel:
        return _styleNotes;
    case DetailsVariant::services:
        return _serviceScope;
    default:
        return nullptr;
    }
}

// Compares with all three edits, not just the one batchField would pick, so the answer does not
// depend on the variant. The null test keeps a null object from matching a member that is still
// unset.
bool ManualItemForm::isBatchField(const QObject *object) const
{
    return object && (object == _rxBatch || object == _groceryBatch || object == _batchNumber);
}

bool ManualItemForm::isExpiryField(const QObject *object) const
{
    return object && (object == _rxExpiry || object == _groceryExpiry || object == _expiry);
}

bool ManualItemForm::isDescriptionField(const QObject *object) const
{
    return object && (object == _rxDescription || object == _styleNotes || object == _serviceScope);
}

QList<QWidget *> ManualItemForm::fieldChain() const
{
    // The category box and the barcode buttons are left out, so Enter skips them. The unit picker
    // is represented by its focus target, the same widget handleGridKey compares with.
    QList<QWidget *> chain { _name, _barcode, _mrp, _selling, _purchase, _gst, _stock, _minStock, _unit->focusTarget(),
        _brand };
    // Batch and expiry join as a pair, in this order, at positions 10 and 11 when present.
    if (_state.chainHasBatch())
        chain << batchField() << expiryField();
    if (_state.chainHasConversion())
        chain << _conversion;
    if (_state.chainHasDescription())
        chain << descriptionField();
    return chain;
}

void ManualItemForm::focusField(QWidget *node)
{
    if (!node)
        return;
    node->setFocus(Qt::OtherFocusReason);
    // Selecting the text lets typing replace it. It also makes both caret tests pass, so Left or
    // Right can leave a field right after arriving in it.
    if (auto *edit = qobject_cast<QLineEdit *>(node); edit && !edit->text().isEmpty())
        edit->selectAll();
}

// Moves on by one chain position, or asks for a save from the last one. With batch and expiry as
// the only extras the chain has 12 entries, so from expiry at 11 the test 12 < 12 fails and
// saveRequested is emitted.
void ManualItemForm::navNext(QWidget *node)
{
    const QList<QWidget *> chain = fieldChain();
    const qsizetype at = chain.indexOf(node);
    // A widget outside the chain gives -1; without this exit it would jump to the first field.
    if (at < 0)
        return;
    if (at + 1 < chain.size())
        focusField(chain.at(at + 1));
    else
        Q_EMIT saveRequested();
}

void ManualItemForm::navPrev(QWidget *node)
{
    const QList<QWidget *> chain = fieldChain();
    const qsizetype at = chain.indexOf(node);
    // One test covers both the first field, at 0, and a widget outside the chain, at -1.
    if (at > 0)
        focusField(chain.at(at - 1));
}

void ManualItemForm::moveTo(QWidget *target)
{
    // The barcode buttons take part only in the wide layout; elsewhere the focus stays.
    if (!target || ((target == _scanButton || target == _generateButton) && !_wide))
        return;
    // isVisibleTo(this) asks whether the target would show once the form does, so a hidden section
    // refuses focus. A disabled target, such as the generate button during generation, is refused
    // too.
    if (!target->isVisibleTo(this) || !target->isEnabled())
        return;
    focusField(target);
}

bool ManualItemForm::handleGridKey(QObject *watched, QKeyEvent *key)
{
    const Arrow arrow = arrowOf(key);
    if (arrow == Arrow::none)
        return false;
    QWidget *unit = _unit->focusTarget();
    // Down from the stock row goes to the batch number while the chain holds one.
    QWidget *batch = _state.chainHasBatch() ? batchField() : nullptr;
    // Reports the key as used even when moveTo refuses the target, so the widget does not act on
    // it as well.
    auto use = [this](QWidget *target) {
        moveTo(target);
        return true;
    };
    const bool start = caretAtStart(watched);
    const bool end = caretAtEnd(watched);

    if (watched == _name) {
        if (arrow == Arrow::right && end)
            return use(_category);
        if (arrow == Arrow::down)
            return use(_barcode);
        return false;
    }
    if (watched == _category) {
        if (arrow == Arrow::left || arrow == Arrow::up)
            return use(_name);
        // In the narrow layout moveTo refuses the scan button, so Down is used up here and the
        // focus stays.
        if (arrow == Arrow::down)
            return use(_scanButton);
        return false;
    }
    if (watched == _barcode) {
        if (arrow == Arrow::left && start)
            return use(_name);
        if (arrow == Arrow::right && end)
            return use(_scanButton);
        if (arrow == Arrow::up)
            return use(_name);
        if (arrow == Arrow::down)
            return use(_mrp);
        return false;
    }
    // Outside the wide layout the buttons match no branch and their arrows fall through to the
    // final false.
    if (watched == _scanButton && _wide) {
        switch (arrow) {
        case Arrow::left:
            return use(_barcode);
        case Arrow::right:
            return use(_generateButton);
        case Arrow::up:
            return use(_category);
        case Arrow::down:
            return use(_mrp);
        case Arrow::none:
            break;
        }
        return false;
    }
    if (watched == _generateButton && _wide) {
        if (arrow == Arrow::left)
            return use(_scanButton);
        if (arrow == Arrow::up)
            return use(_category);
        if (arrow == Arrow::down)
            return use(_purchase);
        return false;
    }
    if (watched == _mrp) {
        if (arrow == Arrow::left && start)
            return use(_barcode);
        if (arrow == Arrow::right && end)
            return use(_selling);
        if (arrow == Arrow::up)
            return use(_barcode);
        if (arrow == Arrow::down)
            return use(_gst);
        return false;
    }
    if (watched == _selling) {
        if (arrow == Arrow::left && start)
            return use(_mrp);
        if (arrow == Arrow::right && end)
            return use(_purchase);
        if (arrow == Arrow::up)
            return use(_scanButton);
        if (arrow == Arrow::down)
            return use(_gst);
        return false;
    }
    if (watched == _purchase) {
        if (arrow == Arrow::left && start)
            return use(_selling);
        if (arrow == Arrow::right && end)
            return use(_gst);
        if (arrow == Arrow::up)
            return use(_generateButton);
        if (arrow == Arrow::down)
            return use(_gst);
        return false;
    }
    if (watched == _gst) {
        if (arrow == Arrow::left || arrow == Arrow::right) {
            // Used even when nothing changes, so the selector never steps on its own.
            if (_state.stepGst(arrow == Arrow::right))
                refresh();
            return true;
        }
        // Left and Right have returned above, so whatever is not Up must be Down.
        return use(arrow == Arrow::up ? static_cast<QWidget *>(_selling) : _stock);
    }
    if (watched == _stock) {
        if (arrow == Arrow::left && start)
            return use(_gst);
        if (arrow == Arrow::right && end)
            return use(_minStock);
        if (arrow == Arrow::up)
            return use(_gst);
        if (arrow == Arrow::down)
            return use(batch ? batch : _minStock);
        return false;
    }
    if (watched == _minStock) {
        if (arrow == Arrow::left && start)
            return use(_stock);
        if (arrow == Arrow::right && end)
            return use(unit);
        if (arrow == Arrow::up)
            return use(_gst);
        if (arrow == Arrow::down)
            return use(batch ? batch : _brand);
        return false;
    }
    if (watched == unit) {
        switch (arrow) {
        case Arrow::left:
            return use(_minStock);
        case Arrow::right:
            return use(_brand);
        case Arrow::up:
            return use(_gst);
        case Arrow::down:
            return use(batch ? batch : _brand);
        case Arrow::none:
            break;
        }
        return false;
    }
    if (watched == _brand) {
        if (arrow == Arrow::left && start)
            return use(unit);
        if (arrow == Arrow::up)
            return use(_gst);
        // With neither a batch nor a description field the target is null, and Down leaves the
        // focus on the brand.
        if (arrow == Arrow::down)
            return use(batch ? batch : static_cast<QWidget *>(descriptionField()));
        return false;
    }
    // The fields after the stock row move along the chain.
    if (isBatchField(watched) || isExpiryField(watched) || watched == _conversion || isDescriptionField(watched)) {
        // The tests above matched a member widget, so the downcast holds.
        auto *node = static_cast<QWidget *>(watched);
        // Down on the last chain field saves, just as navNext does for Enter. Right in the middle
        // of the text is left to the edit.
        if (arrow == Arrow::down || (arrow == Arrow::right && end)) {
            navNext(node);
            return true;
        }
        // Up from the batch field, at 10, goes back to the brand at 9.
        if (arrow == Arrow::up || (arrow == Arrow::left && start)) {
            navPrev(node);
            return true;
        }
    }
    return false;
}

bool ManualItemForm::handleEnter(QObject *watched)
{
    auto *widget = qobject_cast<QWidget *>(watched);
    if (!widget)
        return false;
    // These fields end the form, so Enter saves. The pharmacy expiry is absent because it
    // continues along the chain further down.
    if (watched == _paymentReference || isDescriptionField(watched) || watched == _groceryExpiry
        || watched == _expiry) {
        Q_EMIT saveRequested();
        return true;
    }
    if (watched == _stock) {
        // On to the batch number where the form asks for one, else the item is saved.
        QLineEdit *batch = batchField();
        // The batch must also be visible, because batchField falls back to _batchNumber for
        // variants that may not show it.
        if ((_state.isPharmacyMode() || _state.trackBatchExpiry) && batch && batch->isVisibleTo(this))
            focusField(batch);
        else
            Q_EMIT saveRequested();
        return true;
    }
    // Enter on the selling price, at 3, goes to the purchase price at 4.
    if (watched == _name || watched == _barcode || watched == _mrp || watched == _selling || watched == _purchase
        || isBatchField(watched) || watched == _rxExpiry || watched == _conversion) {
        navNext(widget);
        return true;
    }
    if (_order.contains(widget) && qobject_cast<QLineEdit *>(widget)) {
        // The next field of the column that is shown.
        for (qsizetype i = _order.indexOf(widget) + 1; i > 0 && i < _order.size(); ++i) {
            QWidget *next = _order.at(i);
            // Hidden or disabled fields are passed over; if none is left, the focus stays but
            // Enter still counts as used.
            if (next->isVisible() && next->isEnabled()) {
                next->setFocus(Qt::TabFocusReason);
                break;
            }
        }
        return true;
    }
    return false;
}

} // namespace tarvello
