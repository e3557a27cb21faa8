// The universal search dialog: one box over items, invoices, parties, expenses and actions.
#pragma once

#include "core/services/universal_search_index.h"

#include <QtWidgets/QDialog>

#include <functional>
#include <memory>

class QButtonGroup;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;

namespace tarvello {

class RouterService;

class UniversalSearchDialog final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(UniversalSearchDialog)

public:
    // `source` answers the holders' current snapshot at each rebuild; a new snapshot object
    // means new data. `router` receives the chosen location.
    UniversalSearchDialog(std::function<std::shared_ptr<const SearchData>()> source, QString currencySymbol,
        RouterService *router, QWidget *parent = nullptr);

    SearchCategory category() const { return _category; }
    QString query() const { return _query; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void rebuild();
    // Down in the field: the first row that leads somewhere takes the keyboard.
    void enterRows();
    // Rows show `glyph` in their tile; actions, given none, show their own.
    void addSection(const SearchSection &section, const QString &glyph, const std::function<SearchRow(int)> &rowAt);
    void activate(QListWidgetItem *item);

    std::function<std::shared_ptr<const SearchData>()> _source;
    std::unique_ptr<UniversalSearchIndex> _index;
    QString _symbol;
    RouterService *_router;
    SearchCategory _category = SearchCategory::all;
    QString _query;
    QLineEdit *_field = nullptr;
    QPushButton *_clear = nullptr;
    QListWidget *_results = nullptr;
    QWidget *_empty = nullptr;
    QLabel *_emptyLine = nullptr;
};

} // namespace tarvello
