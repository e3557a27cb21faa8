// The supplier return workspace at /items/expiry/returns: where stock came from (the
// purchase lines with supplier, bill, batch and what is still on hand) and the register
// of returns to suppliers (debit notes), with preparation, dispatch and the voucher.
#pragma once

#include "core/database/returns_book.h"
#include "core/models/product.h"
#include "core/utils/json_map.h"
#include "features/inventory/domain/supplier_return_rules.h"

#include <QtWidgets/QDialog>
#include <QtWidgets/QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QComboBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace tarvello {

class InventoryStore;
class ProductBloc;

class SupplierReturnLookupScreen final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SupplierReturnLookupScreen)

public:
    enum class ScreenView { stockHistory, activeReturns };
    static constexpr int kFieldFixedFrom = 820; // the search field is 420 wide from here
    static constexpr int kOneRowFrom = 900; // field and chips share a row from here

    struct Deps
    {
        ProductBloc *products = nullptr;
        std::shared_ptr<InventoryStore> store; // the business database when empty
        std::function<void(const QString &location)> push;
    };

    explicit SupplierReturnLookupScreen(Deps deps, QWidget *parent = nullptr);

    void reload();
    ScreenView view() const { return _view; }
    void setView(ScreenView view);
    supplier_returns::ReturnLookupFilter filter() const { return _filter; }
    void setFilter(supplier_returns::ReturnLookupFilter filter);
    bool isLoading() const { return _sourcesLoading || _registerLoading; }
    int loads() const { return _loads; }
    // What the lists show now (for tests).
    std::vector<JsonMap> visibleSourceRows() const;
    QList<Product> visibleUnlinkedProducts() const;
    const std::vector<JsonMap> &registerRows() const { return _register; }
    supplier_returns::Summary summary() const;
    bool searchFieldFillsWidth() const { return _fieldFills; }
    bool chipsShareRow() const { return _chipsShareRow; }

    // Opens the preparation sheet for a source row (and its catalogue product).
    void prepareReturn(const JsonMap &row, const std::optional<Product> &product);
    // Asks and dispatches one register row.
    void confirmDispatch(const JsonMap &row);
    void showVoucher(const JsonMap &row);

    // Lays the search bar out for that available width (its own width on every resize).
    void layoutSearchBar(int width);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void build();
    // The style sheets of the parts built once that depend on the theme.
    void applyTheme();
    void rebuild();
    void rebuildHistory();
    void rebuildRegister();
    QList<Product> products() const;
    std::optional<Product> productById(const QString &id) const;
    QWidget *sourceCard(const JsonMap &row);
    QWidget *unlinkedCard(const Product &product);
    QWidget *returnCard(const JsonMap &row);
    void message(const QString &text, bool error, bool violet = false);

    Deps _deps;
    ScreenView _view = ScreenView::stockHistory;
    supplier_returns::ReturnLookupFilter _filter = supplier_returns::ReturnLookupFilter::all;
    QString _searchQuery;
    bool _sourcesLoading = false;
    bool _sourcesFailed = false;
    bool _registerLoading = false;
    quint64 _generation = 0;
    int _loads = 0;
    std::vector<JsonMap> _sources;
    std::vector<JsonMap> _register;
    bool _dark = false;
    bool _fieldFills = true;
    bool _chipsShareRow = false;
    int _layoutWidth = -1;

    QWidget *_loadingView = nullptr;
    QWidget *_errorView = nullptr;
    QWidget *_content = nullptr;
    QPushButton *_historyTab = nullptr;
    QPushButton *_registerTab = nullptr;
    QWidget *_historyPane = nullptr;
    QWidget *_registerPane = nullptr;
    QList<QLabel *> _summaryValues;
    QGridLayout *_summaryGrid = nullptr;
    QList<QWidget *> _summaryCards;
    QWidget *_searchBar = nullptr;
    QGridLayout *_searchGrid = nullptr;
    QLineEdit *_search = nullptr;
    QWidget *_chipBox = nullptr;
    QList<QPushButton *> _chips;
    QLabel *_historyCount = nullptr;
    QVBoxLayout *_historyList = nullptr;
    QVBoxLayout *_registerList = nullptr;
};

// The preparation of one return from a source row: quantity, rate, reason and note,
// then a draft or a dispatch. It waits for the save; a failure keeps what was typed.
class PrepareSupplierReturnSheet final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PrepareSupplierReturnSheet)

public:
    struct Saved
    {
        QString status; // "draft" or "dispatched"
        QString returnNumber;
        std::optional<ReturnDispatch> dispatch;
    };

    PrepareSupplierReturnSheet(QWidget *parent, JsonMap row, std::optional<Product> product,
        std::shared_ptr<InventoryStore> store, std::function<void(const Saved &)> saved);

    const supplier_returns::Preparation &preparation() const { return _prep; }
    double quantity() const;
    double rate() const;
    void save(const QString &status);

private:
    void recompute();

    JsonMap _row;
    std::optional<Product> _product;
    std::shared_ptr<InventoryStore> _store;
    std::function<void(const Saved &)> _saved;
    supplier_returns::Preparation _prep;
    bool _saving = false;
    QLineEdit *_quantity = nullptr;
    QLineEdit *_rate = nullptr;
    QComboBox *_reason = nullptr;
    QLineEdit *_notes = nullptr;
    QLabel *_warning = nullptr;
    QLabel *_basis = nullptr;
    QLabel *_total = nullptr;
    QLabel *_onDispatch = nullptr;
    QLabel *_error = nullptr;
    QPushButton *_draftButton = nullptr;
    QPushButton *_dispatchButton = nullptr;
};

} // namespace tarvello
