// The "Expenses Log" tab: every recorded expense with two totals, a search over the
// description and payment mode, the entry form's button and a confirmed delete. It shows
// the application-wide expense holder, whatever period the page has chosen.
#pragma once

#include "core/models/expense.h"

#include <QtCore/QList>
#include <QtCore/QPointer>
#include <QtWidgets/QWidget>

#include <functional>

class QAction;
class QLabel;
class QLineEdit;
class QMessageBox;
class QStackedWidget;

namespace tarvello {

class ExpenseBloc;
class MetricTile;
class ReportRowList;
struct ReportListRow;

class ExpensesView final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ExpensesView)

public:
    // Follows `expenses` (none: the spinner for good); `recordExpense` opens the entry
    // form.
    ExpensesView(ExpenseBloc *expenses, std::function<void()> recordExpense, QWidget *parent = nullptr);
    ~ExpensesView() override;

    enum class Shown { spinner, error, page };
    Shown shown() const;
    QString errorText() const;

    MetricTile *totalCard() const { return _total; }
    MetricTile *countCard() const { return _count; }
    QLineEdit *searchField() const { return _search; }
    // The stored search text: the field's text without surrounding white space. An
    // expense is shown while it is empty, or while its lower case lies inside the
    // lower-cased description or payment method (a missing one reads as empty text).
    QString searchQuery() const { return _query; }
    bool isClearShown() const;
    void clearSearch();
    ReportRowList *rowList() const { return _rows; }
    // The ids of the rows shown, in order.
    QStringList shownIds() const;
    bool isEmptyStateShown() const;
    QString emptyTitle() const;
    QString emptyHint() const;

    // Asks "Delete Expense?" for the row `row` shown; Delete sends the holder's delete.
    void confirmDelete(int row);
    // The confirmation open now, if any.
    QMessageBox *openConfirmation() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void showHolderState();
    void rebuildRows(const QList<Expense> &expenses);
    void applySearch();

    QPointer<ExpenseBloc> _bloc;
    std::function<void()> _recordExpense;
    QStackedWidget *_stack = nullptr;
    QLabel *_error = nullptr;
    MetricTile *_total = nullptr;
    MetricTile *_count = nullptr;
    QLineEdit *_search = nullptr;
    QAction *_clear = nullptr;
    ReportRowList *_rows = nullptr;
    QWidget *_empty = nullptr;
    QLabel *_emptyTitle = nullptr;
    QLabel *_emptyHint = nullptr;
    QPointer<QMessageBox> _confirmation;
    QString _query;

    // The loaded list as rows, built once per holder state; a keystroke only picks.
    QList<Expense> _expenses;
    QList<ReportListRow> _allRows;
    QList<QString> _haystacks; // lower-cased description and payment method, per expense
    QList<int> _shown; // indexes into _expenses of the rows shown
};

} // namespace tarvello
