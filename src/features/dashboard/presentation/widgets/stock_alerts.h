// The home screen's stock alerts: the reorder radar card, the out-of-stock toast and the
// stock alert sheet with its list.
#pragma once

#include "core/presentation/widgets/overlay_dialog.h"
#include "features/dashboard/presentation/widgets/dashboard_sections.h"

#include <QtCore/QAbstractListModel>
#include <QtWidgets/QFrame>

#include <functional>
#include <vector>

class QListView;
class QPushButton;

namespace tarvello {

// Up to three products that need stock (out of stock first, else running low), each with
// its stock line and "+ Restock"; "View All" opens the low-stock sheet.
class StockRadarCard final : public QFrame
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(StockRadarCard)

public:
    static constexpr int kRows = 3;

    explicit StockRadarCard(const DashboardSectionContext &context, QWidget *parent = nullptr);
};

// "<n> Item(s) Out of Stock" over the page's top-right corner, with "View" and a close
// button; at most 380 wide.
class StockAlertToast final : public QFrame
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(StockAlertToast)

public:
    static constexpr int kMaxWidth = 380;

    explicit StockAlertToast(const DashboardSectionContext &context, QWidget *parent = nullptr);
};

// The sheet's rows: name, alert line and stock text of each product, read once when the
// sheet opens (it does not follow later loads).
class StockAlertListModel final : public QAbstractListModel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(StockAlertListModel)

public:
    StockAlertListModel(const std::vector<JsonMap> &rows, QRgb accent, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;

private:
    struct Row
    {
        QString name;
        QString alert;
        QString stock;
    };
    std::vector<Row> _rows;
    QRgb _accent;
};

// A modal sheet along the bottom of the window, 72 % of its height: title, subtitle and
// close button, the product list and "Manage Inventory & Stock". A row or the button
// closes the sheet and runs `openInventory`. Escape, the close button or a click above
// the sheet closes it with nothing more.
class StockAlertSheet final : public OverlayDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(StockAlertSheet)

public:
    static constexpr double kHeightShare = 0.72;

    struct Content
    {
        std::vector<JsonMap> rows;
        QString title;
        QString subtitle;
        QRgb accent = 0;
    };

    // Opens the sheet over `context`'s window and returns at once; it deletes itself
    // once closed.
    static StockAlertSheet *open(QWidget *context, const Content &content, std::function<void()> openInventory);

    StockAlertSheet(QWidget *context, const Content &content, std::function<void()> openInventory);

    QListView *list() const { return _list; }

protected:
    QSize contentSize(QSize area) const override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void goToInventory();
    void placeSheet();

    std::function<void()> _openInventory;
    QListView *_list = nullptr;
    QPushButton *_manage = nullptr;
    bool _leaving = false;
};

} // namespace tarvello
