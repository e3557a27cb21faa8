// The animated confirmation shown after items were added to the inventory, with the
// caller's next steps.
#pragma once

#include "core/presentation/widgets/overlay_dialog.h"

#include <QtCore/QAbstractListModel>
#include <QtCore/QFuture>
#include <QtGui/QPixmap>

#include <functional>
#include <optional>

class QLabel;
class QListView;
class QPushButton;
class QVariantAnimation;

namespace tarvello {

// What the dialog shows of one imported bill line.
struct ItemSuccessLine
{
    QString name;
    double quantity = 0;
    QString unit;
    std::optional<QString> sku;
    std::optional<QString> barcode;
    std::optional<double> sellingPrice;

    // The code its chip shows: the barcode when present and not empty, else the SKU.
    QString lineCode() const;
    // Whether a label can be printed for it: the barcode when present (even empty), else
    // the SKU, is not blank.
    bool printable() const;
};

// The caller's part: the count of items and their lines, and the next steps. Each action
// runs after the dialog has closed.
struct ItemSuccessOptions
{
    int itemCount = 1; // replaced by the number of lines when there are lines
    std::optional<QList<ItemSuccessLine>> itemsList;
    std::function<void()> onAddAnother; // "Add Another" (its icon is the "+")
    std::function<void()> onPrintBarcodes; // "Print (n)"
    std::function<void()> onStartBilling; // "Billing"
    std::function<void()> onViewInventory; // "Inventory", "Done", and "Billing" without onStartBilling
};

// The listed lines of an import.
class ItemSuccessLineModel final : public QAbstractListModel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ItemSuccessLineModel)

public:
    enum Role {
        DetailRole = Qt::UserRole + 1, // "Qty: 2.5 kg · Sell: ₹40"
        CodeRole, // the line code; empty: no chip
    };

    ItemSuccessLineModel(QList<ItemSuccessLine> lines, QString currencySymbol, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    // Display: the line's name.
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

private:
    QList<ItemSuccessLine> _lines;
    QString _symbol;
};

class ItemSuccessDialog final : public OverlayDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ItemSuccessDialog)

public:
    // Shows the confirmation over `context`'s window without blocking; light or dark after
    // the context's theme. The positional values describe the one item of the single view
    // (the list view shows the lines instead). The future finishes once the dialog has
    // closed (and the action of the button that closed it has run); a click outside or
    // Escape closes it without running any action.
    static QFuture<void> show(QWidget *context, const std::optional<QString> &code, const QString &currencySymbol,
        const QString &name, const QString &unit, double quantity, double price, ItemSuccessOptions options = {});
    // show() in two steps, for a caller with something else to wait for meanwhile: the
    // dialog is built and drawn now, hidden, and shown by present(); deleted instead, it
    // shows nothing and runs no action. `closed`, when given, receives the future show()
    // returns.
    static ItemSuccessDialog *prepare(QWidget *context, const std::optional<QString> &code,
        const QString &currencySymbol, const QString &name, const QString &unit, double quantity, double price,
        ItemSuccessOptions options = {}, QFuture<void> *closed = nullptr);

    ItemSuccessDialog(QWidget *context, bool dark, std::optional<QString> code, QString currencySymbol, QString name,
        QString unit, double quantity, double price, ItemSuccessOptions options);
    ~ItemSuccessDialog() override;

    int itemCount() const { return _options.itemCount; }
    bool hasList() const { return _options.itemsList && !_options.itemsList->isEmpty(); }
    bool several() const { return hasList() || _options.itemCount > 1; }
    int printableCount() const;
    double totalStock() const;
    double retailValue() const;
    // Whether the entrance (360 ms) and the badge (600 ms) animations are over.
    bool hasSettled() const;
    ItemSuccessLineModel *model() const { return _model; }

    // Number texts of the dialog: "3" or "2.5"; "3" or "2.50"; and the whole number "40".
    static QString wholeOrOneDecimal(double value);
    static QString wholeOrTwoDecimals(double value);
    static QString noDecimals(double value);

protected:
    QSize contentSize(QSize area) const override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *buildSummaryList();
    QWidget *buildSummarySingle();
    QPushButton *addButton(
        const QString &name, const QString &icon, const QString &text, bool filled, std::function<void()> action);
    void closeThen(std::function<void()> action);
    void startEntrance();
    // The card as the entrance first shows it, drawn while the dialog is still hidden.
    void drawCard();

    bool _dark;
    std::optional<QString> _code;
    QString _symbol;
    QString _name;
    QString _unit;
    double _quantity;
    double _price;
    ItemSuccessOptions _options;
    std::function<void()> _pending;
    ItemSuccessLineModel *_model = nullptr;
    QPixmap _drawnCard; // until the entrance takes it; null when not drawn
    QWidget *_cover = nullptr;
    QVariantAnimation *_entrance = nullptr;
    QVariantAnimation *_badgeAnimation = nullptr;
    bool _settled = false;
};

} // namespace tarvello
