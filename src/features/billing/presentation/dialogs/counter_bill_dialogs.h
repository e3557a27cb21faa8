// The counter's small dialogs over the open bill: the place of supply with the reverse
// charge switch, a line's discount, and a line's rate.
#pragma once

#include "core/presentation/widgets/overlay_dialog.h"
#include "features/billing/domain/place_of_supply.h"

#include <functional>

class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace tarvello {

struct CartLine;

// "GST Place of Supply (POS)". Every choice takes effect at once (the bill behind redraws
// with it); "Done" or a dismissal only closes.
class PlaceOfSupplyDialog final : public OverlayDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PlaceOfSupplyDialog)

public:
    struct Hooks
    {
        // The bill's place of supply; none once the bill is gone.
        std::function<const PlaceOfSupply *()> current;
        std::function<void(const QString &code)> choose;
        std::function<void()> switchToIntraState;
        std::function<void(bool on)> setReverseCharge;
        std::function<void()> resetAuto;
    };

    // The seller's state stays as it was when the dialog opened.
    PlaceOfSupplyDialog(QWidget *context, const QString &sellerStateCode, Hooks hooks);
    ~PlaceOfSupplyDialog() override;

    QComboBox *stateList() const { return _states; }

protected:
    QSize contentSize(QSize area) const override;

private:
    void redraw();

    Hooks _hooks;
    QString _sellerCode;
    bool _dark = false;
    QFrame *_card = nullptr;
    QLabel *_supplyLine = nullptr;
    QComboBox *_states = nullptr;
    QPushButton *_intraButton = nullptr;
    QLabel *_intraNote = nullptr;
    QFrame *_reverseBox = nullptr;
    QLabel *_reverseLine = nullptr;
    QCheckBox *_reverseSwitch = nullptr;
};

PlaceOfSupplyDialog *showPlaceOfSupplyDialog(
    QWidget *context, const QString &sellerStateCode, PlaceOfSupplyDialog::Hooks hooks);

// "Item Discount: <name>": a percentage or an amount for one line. "APPLY" hands over
// the typed value (0 for text that is not a number) and the mode; "CANCEL" changes nothing.
class ItemDiscountDialog final : public OverlayDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ItemDiscountDialog)

public:
    using Apply = std::function<void(bool isPercent, double value)>;

    ItemDiscountDialog(QWidget *context, const CartLine &line, const QString &currencySymbol, Apply apply);
    ~ItemDiscountDialog() override;

    QLineEdit *valueField() const { return _value; }
    bool isPercent() const { return _percent; }
    void setPercent(bool percent);
    void apply();

protected:
    QSize contentSize(QSize area) const override;

private:
    Apply _apply;
    QString _symbol;
    bool _percent = false;
    QFrame *_card = nullptr;
    QLineEdit *_value = nullptr;
    QLabel *_prefix = nullptr;
    QLabel *_suffix = nullptr;
    QToolButton *_amountPart = nullptr;
    QToolButton *_percentPart = nullptr;
};

ItemDiscountDialog *showItemDiscountDialog(
    QWidget *context, const CartLine &line, const QString &currencySymbol, ItemDiscountDialog::Apply apply);

// "Change Rate: <name>": a new selling rate for one line only. "APPLY" hands over a
// number of 0 or more; other text changes nothing. Either button closes.
class ChangeRateDialog final : public OverlayDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ChangeRateDialog)

public:
    using Apply = std::function<void(double rate)>;

    ChangeRateDialog(QWidget *context, const CartLine &line, const QString &currencySymbol, Apply apply);
    ~ChangeRateDialog() override;

    QLineEdit *rateField() const { return _rate; }
    void apply();

protected:
    QSize contentSize(QSize area) const override;

private:
    Apply _apply;
    QFrame *_card = nullptr;
    QLineEdit *_rate = nullptr;
};

ChangeRateDialog *showChangeRateDialog(
    QWidget *context, const CartLine &line, const QString &currencySymbol, ChangeRateDialog::Apply apply);

} // namespace tarvello
