// The purchase bills list: every supplier bill with the running figures, a search, a
// payment-status filter and a further payment against a bill with something due.
#pragma once

#include "core/utils/json_map.h"
#include "features/parties/domain/money_flow_rules.h"

#include <QtWidgets/QWidget>

#include <functional>
#include <memory>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QScrollArea;
class QVBoxLayout;

namespace tarvello {

class ChangeWatch;
class LedgerMoneyDialog;
class MutationNotifier;
class PartiesRepository;
class SettingsBloc;

class PurchasesListScreen final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PurchasesListScreen)

public:
    // Cards drawn at once; a wider match asks for a narrower search.
    static constexpr std::size_t kMaxCards = 200;

    struct Deps
    {
        std::shared_ptr<PartiesRepository> books;
        SettingsBloc *settings = nullptr; // the currency symbol
        // Opens a location on top; `onClosed` runs once it was closed again.
        std::function<void(const QString &location, std::function<void()> onClosed)> push;
        std::function<void(const QString &text, bool isError)> showMessage;
        // The change signal: a bill saved, paid or returned elsewhere reloads the list in
        // place. None: only the screen's own actions reload it.
        MutationNotifier *changes = nullptr;
    };

    explicit PurchasesListScreen(Deps deps, QWidget *parent = nullptr);

    bool isLoading() const { return _loading; }
    const std::vector<JsonMap> &bills() const { return _bills; }
    // The positions of the bills shown now.
    const std::vector<std::size_t> &shown() const { return _shown; }
    money_flow::ListFigures figures() const { return money_flow::listFigures(_bills); }
    void loadPurchases();
    void setSearch(const QString &text);
    void setFilter(money_flow::BillFilter filter);
    // Opens the payment dialog of the bill at `index` of bills().
    void recordPayment(std::size_t index);

Q_SIGNALS:
    void purchasesLoaded();
    void dialogOpened(QDialog *dialog);

private:
    void render();
    void renderFigures();
    QWidget *billCard(const JsonMap &bill, std::size_t index, QWidget *parent);
    QString money(double amount) const;

    Deps _deps;
    std::vector<JsonMap> _bills;
    std::vector<money_flow::SearchKey> _keys;
    std::vector<std::size_t> _shown;
    bool _loading = true;
    bool _hasLoaded = false;
    quint64 _generation = 0;
    ChangeWatch *_changes = nullptr;
    QScrollArea *_scroll = nullptr;
    QString _search;
    money_flow::BillFilter _filter = money_flow::BillFilter::all;

    QLabel *_totalValue = nullptr;
    QLabel *_paidValue = nullptr;
    QLabel *_pendingValue = nullptr;
    QLineEdit *_searchField = nullptr;
    QComboBox *_filterBox = nullptr;
    QWidget *_list = nullptr;
    QVBoxLayout *_listLayout = nullptr;
};

} // namespace tarvello
