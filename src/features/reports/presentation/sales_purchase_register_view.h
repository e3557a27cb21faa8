// The reports page's registers tab: the Sales / Purchase toggle with both counts, the
// sales register download banner, and one card per bill of the chosen register, drawn by
// one list view over the loaded rows so that a register of every invoice ever made paints
// only the cards in sight.
#pragma once

#include "features/reports/domain/reports_bloc.h"
#include "features/reports/domain/sales_purchase_register.h"

#include <QtCore/QAbstractListModel>
#include <QtWidgets/QListView>
#include <QtWidgets/QWidget>

#include <functional>
#include <memory>

class QFrame;
class QLabel;
class QPushButton;

namespace tarvello {

class DocxDownloadBanner;

// The rows of one register, read from a load's results as they are painted.
class RegisterRowModel final : public QAbstractListModel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RegisterRowModel)

public:
    explicit RegisterRowModel(QObject *parent = nullptr);

    // Shows `kind`'s rows of `loaded` (kept alive while shown); null shows none.
    void setRegister(std::shared_ptr<const ReportsData> loaded, RegisterKind kind);
    RegisterKind kind() const { return _kind; }
    RegisterCardText card(int row) const;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    // Display text: title, subtitle, total and status, one per line.
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

private:
    const JsonMap *rows() const;

    std::shared_ptr<const ReportsData> _data;
    RegisterKind _kind = RegisterKind::sales;
};

class SalesPurchaseRegisterView final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SalesPurchaseRegisterView)

public:
    // The height of one card with the gap below it.
    static constexpr int kRowHeight = 76;
    static QString bannerTitle() { return QStringLiteral("Export Full Sales Register (.docx)"); }
    static QString bannerSubtitle()
    {
        return QStringLiteral(
            "Download complete MS Word report with all invoice items, quantities, and GST breakdown.");
    }

    // `onDownload` runs the banner's download.
    explicit SalesPurchaseRegisterView(std::function<void()> onDownload, QWidget *parent = nullptr);

    // The rows of a load: its invoices (every one) and its purchases (the period's).
    void setData(std::shared_ptr<const ReportsData> loaded);
    // Chooses the register shown; the toggle follows.
    void setRegisterType(RegisterKind kind);
    RegisterKind registerType() const { return _kind; }

    qsizetype salesCount() const;
    qsizetype purchaseCount() const;
    RegisterRowModel *rowModel() const { return _model; }
    QListView *list() const { return _list; }

protected:
    void changeEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void showRegister();
    void dressToggle();

    std::shared_ptr<const ReportsData> _data;
    RegisterKind _kind = RegisterKind::sales;
    bool _dark = false;

    QFrame *_toggle = nullptr;
    QPushButton *_sales = nullptr;
    QPushButton *_purchase = nullptr;
    DocxDownloadBanner *_banner = nullptr;
    QListView *_list = nullptr;
    RegisterRowModel *_model = nullptr;
    QFrame *_emptyCard = nullptr;
    QLabel *_emptyLabel = nullptr;
};

} // namespace tarvello
