// The counter's cart table: eleven columns per line (number, description with tax label
// and unit chips, batch, pack, MRP, rate, quantity controls, discount, margin, total,
// remove), the empty-cart panel, and the summary footer. At least 850 px wide, scrolling
// sideways below that.
#pragma once

#include "core/models/product.h"

#include <QtCore/QHash>
#include <QtWidgets/QWidget>

#include <functional>

class QLabel;
class QLineEdit;
class QScrollArea;
class QStackedWidget;
class QTableWidget;
class QToolButton;

namespace tarvello {

class CounterBill;
struct CartLine;
struct SettingsState;

// The texts of one line's cells, worked out from the bill and the catalogue.
struct CartRowTexts
{
    QString name;
    QString taxLabel; // empty while GST is off
    bool taxed = false;
    QString batch;
    QString pack;
    QString mrp;
    QString rate;
    QString discount;
    QString margin; // "-" without a known cost
    bool marginLoss = false;
    QString total;
};
CartRowTexts cartRowTexts(
    const CartLine &line, const Product *product, bool applyGst, bool interState, const QString &symbol);
// "CGST 9% + SGST 9% (GST 18%)", "IGST 12%", "GST 0% (Exempt)".
QString cartTaxLabel(double rate, bool interState);
// "10 Tab", "1 Strip", "PCS".
QString cartPackLabel(const CartLine &line, const Product *product);

// The unit chips of a line: the pack switch (the stock unit, then the sub-unit with
// " (Loose)") and the measure switch (kg, g, ltr, ml), each with the unit it sells in.
struct CartUnitChip
{
    QString label;
    QString unit;
    bool selected = false;
};
QList<CartUnitChip> cartUnitChips(const CartLine &line, const Product *product);

class CounterCartTable final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CounterCartTable)

public:
    struct Hooks
    {
        std::function<void()> changed;
        std::function<const Product *(const QString &productId)> findProduct;
        std::function<void()> openSearch;
        std::function<void()> openCamera;
        std::function<void(const QString &message, bool isError)> stockMessage;
        // The rate and discount cells of a line (by click, or Enter or Space on the cell).
        std::function<void(const QString &productId)> changeRate;
        std::function<void(const QString &productId)> changeDiscount;
    };

    // The narrowest the table gets before it scrolls sideways: the cart of a 1280 x 720
    // window shows every column, TOTAL included.
    static constexpr int kMinTableWidth = 734;
    static constexpr int kRowHeight = 52;

    CounterCartTable(CounterBill &bill, Hooks hooks, QWidget *parent = nullptr);
    ~CounterCartTable() override;

    void refresh(const SettingsState &settings);

    QTableWidget *table() const { return _table; }
    // The quantity field of a product's row, or none.
    QLineEdit *quantityField(const QString &productId) const { return _quantityFields.value(productId); }
    // The rate and discount cells of a product's row, or none.
    QToolButton *rateCell(const QString &productId) const { return _rateCells.value(productId); }
    QToolButton *discountCell(const QString &productId) const { return _discountCells.value(productId); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Makes the row widgets follow the cart's lines: a scan's new line appends one row, a
    // removed line drops its row; only another change makes every row again.
    void syncRows();
    void makeRowWidgets(int row, const QString &productId);
    void drawRow(int row, const CartLine &line, const Product *product, const QString &symbol, bool dark);
    // The item and batch columns share what the fixed columns leave, 4 : 2, each with
    // room for its head.
    void shareFreeWidth();
    int headPadding() const;
    // Where the unit chips start in an item cell, and the height of a row that has them.
    int chipsTop() const;
    int chipRowHeight() const;
    void drawUnitChips(int row, const CartLine &line, const Product *product);

    CounterBill &_bill;
    Hooks _hooks;
    QStackedWidget *_stack = nullptr;
    QScrollArea *_scroll = nullptr;
    QTableWidget *_table = nullptr;
    QLabel *_itemsLabel = nullptr;
    QLabel *_profitLabel = nullptr;
    QStringList _rowIds; // the product ids the row widgets were made for
    QStringList _rowKeys; // what each row shows as drawn: a row is drawn again when it changes
    QString _profitSheet;
    int _rowsLook = -1; // the theme the rows were coloured for: 0 light, 1 dark
    int _rateRoom = 0; // what the widest rate cell needs, "₹1250.00 ✎" and all
    QHash<QString, QLineEdit *> _quantityFields;
    QHash<QString, QToolButton *> _rateCells;
    QHash<QString, QToolButton *> _discountCells;
};

} // namespace tarvello
