// The counter's product search while it is open: the field with its Clear and Close
// buttons, the camera button and "Done (Esc)", then the results: one drawn row per batch
// entry, a note when more products match than are listed, or the no-match panel with
// "+ Create Product". The screen owns the search; the panel draws what it is given and
// reports clicks through its hooks.
#pragma once

#include "features/billing/domain/batch_search.h"

#include <QtWidgets/QWidget>

#include <functional>

class QLabel;
class QLineEdit;
class QListView;
class QPushButton;
class QToolButton;

namespace tarvello {

// What one result row shows.
struct SearchRowTexts
{
    enum class Stock { inStock, out, returned, partlyReturned, notKept };

    QString name;
    QString subtitle; // the brand, then "• " and the category; empty without both
    QStringList badges; // "#" + batch, "Exp: MM/yy", the supplier
    QString struckMrp; // "MRP ₹…" struck through beside a different rate; else empty
    QString price; // "Rate ₹…" beside a struck MRP, else "MRP ₹…"
    Stock stock = Stock::inStock;
    QString stockText; // empty for a service, which keeps no stock
};
SearchRowTexts searchRowTexts(const ProductBatchSearchEntry &entry, const QString &symbol);

// "No product matches "q"."
QString searchNoMatchText(const QString &query);
// The note under a list cut at `shown` of `matched` products; empty when none was left out.
QString searchCapText(int shown, int matched);

class SearchResultsModel;

class CounterSearchPanel final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CounterSearchPanel)

public:
    static constexpr int kProductCap = 50; // products listed for one query
    static constexpr int kRowHeight = 52;
    static constexpr int kMaxResultsHeight = 280;

    struct Hooks
    {
        std::function<void(int row)> pick; // a click on a row
        std::function<void()> clear; // "Clear": the field was emptied, the search stays open
        std::function<void()> close; // "Close Search (Esc)" and "Done (Esc)"
        std::function<void()> openCamera;
        std::function<void()> createProduct;
    };

    CounterSearchPanel(Hooks hooks, QWidget *parent = nullptr);
    ~CounterSearchPanel() override;

    QLineEdit *field() const { return _field; }

    // Draws the rows for `query` (trimmed): the entries, the highlighted one, and the note
    // when `matched` products match but only `shown` of them are listed.
    void showResults(const QString &query, QList<ProductBatchSearchEntry> entries, int shown, int matched,
        const QString &symbol, bool dark);
    void setHighlight(int row);
    int rowCount() const;
    // The texts a row shows, for the keyboard's readers and tests.
    QString rowText(int row) const;

private:
    void syncClear();
    void applyLook(bool dark);

    Hooks _hooks;
    QLineEdit *_field = nullptr;
    QToolButton *_clear = nullptr;
    QWidget *_results = nullptr;
    QListView *_list = nullptr;
    SearchResultsModel *_model = nullptr;
    QLabel *_cap = nullptr;
    QWidget *_noMatch = nullptr;
    QLabel *_noMatchText = nullptr;
    QPushButton *_createProduct = nullptr;
    bool _dark = false;
    bool _styled = false;
};

} // namespace tarvello
