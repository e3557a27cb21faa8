// The expiry review at /items/expiry: every dated stock holding by expiry date, with the
// near-expiry and expired counts, status, date and text filters, and the way to supplier
// returns for those who may open them. It only reads.
#pragma once

#include "features/inventory/domain/expiry_rules.h"

#include <QtWidgets/QWidget>

#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace tarvello {

class ProductBloc;

class ExpiryManagementScreen final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ExpiryManagementScreen)

public:
    static constexpr int kReturnButtonMinWidth = 600;

    struct Deps
    {
        ProductBloc *products = nullptr;
        std::function<void(const QString &location)> push;
        // Asks for a date range (both ends at midnight); nothing when cancelled. A
        // calendar dialog when empty.
        std::function<void(QWidget *context, const std::optional<ExpiryDateRange> &initial,
            std::function<void(std::optional<ExpiryDateRange>)> answer)>
            pickDateRange;
    };

    explicit ExpiryManagementScreen(Deps deps, QWidget *parent = nullptr);

    ExpiryFilter statusFilter() const { return _statusFilter; }
    const std::optional<ExpiryDateRange> &dateRange() const { return _dateRange; }
    void setDateRange(const std::optional<ExpiryDateRange> &range);
    bool isPageLoading() const { return _loading; }
    int pageLoads() const { return _loads; }
    QList<ExpiryEntry> visibleEntries() const;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void layoutSummary();
    static bool mayOpenReturns();
    void followRights();
    void onState();
    void startLoad(const QList<Product> &products);
    void rebuildPage();
    void rebuildList();
    void showLoadError(const QString &message);
    QWidget *entryCard(const ExpiryEntry &entry, const QDate &today, bool wide);

    Deps _deps;
    ExpiryFilter _statusFilter = ExpiryFilter::all;
    std::optional<ExpiryDateRange> _dateRange;
    QString _searchQuery;
    std::optional<QString> _signature;
    quint64 _loadGeneration = 0;
    bool _loading = false;
    bool _loaded = false;
    bool _failed = false;
    int _loads = 0;
    QList<ExpiryEntry> _entries;
    int _returnSources = 0;

    QVBoxLayout *_layout = nullptr;
    QWidget *_page = nullptr;
    QWidget *_scroll = nullptr;
    QList<QWidget *> _summaryCards;
    QWidget *_returnsCard = nullptr;
    class QGridLayout *_summaryGrid = nullptr;
    int _summaryColumns = 0;
    QWidget *_stateView = nullptr;
    QLabel *_nearCount = nullptr;
    QLabel *_expiredCount = nullptr;
    QLabel *_returnCount = nullptr;
    QLineEdit *_search = nullptr;
    QList<QPushButton *> _chips;
    QPushButton *_calendar = nullptr;
    QToolButton *_clearRange = nullptr;
    QLabel *_listCount = nullptr;
    QVBoxLayout *_list = nullptr;
};

} // namespace tarvello
