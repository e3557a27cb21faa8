// What the register viewer shows of one loaded register, without widgets: the period of a
// reports-screen label, the search over the loaded rows, the pages of 30, the columns and
// the action of each row, and the table model over the page shown.
#pragma once

#include "core/utils/json_map.h"

#include <QtCore/QAbstractTableModel>
#include <QtCore/QDateTime>
#include <QtCore/QStringList>

#include <nlohmann/json.hpp>

#include <optional>
#include <vector>

namespace tarvello {

struct ComplianceRange
{
    std::optional<QDateTime> start;
    std::optional<QDateTime> end;
};

// The bounds of a reports-screen period label ("Today", "This Week", "This Month",
// "This Quarter", "This FY", "All Time") at `now`: the start at local midnight and the end
// of today (tomorrow's midnight less one microsecond; QDateTime keeps milliseconds, so the
// last millisecond of today). "All Time" has no bounds. Any other label throws
// DatabaseFormatError "Unsupported period: <label>".
ComplianceRange compliancePeriod(const QString &label, const QDateTime &now = QDateTime::currentDateTime());

// "All Time" with no bounds, else "dd MMM yyyy to dd MMM yyyy" ("Start" / "Today" for a
// missing end).
QString compliancePeriodText(const ComplianceRange &range);

// The range a picked first and last day give: first day 00:00 to the end of the last day.
ComplianceRange complianceRangeOfDays(const QDate &first, const QDate &last);

// What the "Source bill" cell of a row offers.
enum class RegisterRowAction { none, openWorkingReport, openBill };
RegisterRowAction registerRowAction(const JsonMap &row);
// The label of that cell: "—", "Open working report" or "Open bill".
QString registerRowActionText(RegisterRowAction action);

// The loaded rows with the search and the page. Each row's values are lower-cased into one
// text once per load, so a keystroke only scans those texts.
class ComplianceRegisterRows final
{
public:
    using Rows = std::vector<JsonMap>;
    static constexpr int kPageSize = 30;

    // The id columns that drive the row action and are never shown.
    static const QStringList &hiddenColumns();

    // Replaces the rows and returns to the first page; the search text stays.
    void setRows(Rows rows);
    // Sets the search text (trimmed, case ignored) and returns to the first page.
    void setQuery(const QString &query);
    void setPage(int page);

    const Rows &rows() const { return _rows; }
    QString query() const { return _query; }
    int filteredCount() const { return static_cast<int>(_filtered.size()); }
    int pageCount() const;
    // The page index clamped to 0 .. pageCount - 1 (0 with no rows).
    int page() const;
    // The rows of the page shown, as indices into rows().
    std::vector<int> pageRows() const;
    // Copies of every row that passes the search (all pages), in order.
    Rows filteredRows() const;
    // The keys of the filtered rows in the order first met, less the hidden ones.
    QStringList columns() const { return _columns; }

    // "Page 2 / 3".
    QString pagerText() const;

private:
    void refilter();

    Rows _rows;
    std::vector<QString> _texts; // per row: its values as lower-cased text
    std::vector<int> _shapeOf; // per row: the index of its key list in _shapes
    std::vector<QStringList> _shapes; // the distinct key lists of the rows, in order met
    QStringList _columns; // of the filtered rows
    std::vector<int> _filtered;
    QString _query;
    int _page = 0;
};

// The page shown as a table: first the "Source bill" column, then one column per shown key
// headed by the key with "_" as blanks. Cells are texts; the first column's cells carry
// the row's action in Qt::UserRole (a RegisterRowAction as int) and its row index in
// rows() in Qt::UserRole + 1.
class ComplianceRegisterTableModel final : public QAbstractTableModel
{
    Q_OBJECT

public:
    static constexpr int kActionRole = Qt::UserRole;
    static constexpr int kRowIndexRole = Qt::UserRole + 1;

    explicit ComplianceRegisterTableModel(QObject *parent = nullptr);

    // Shows the page of `rows` now current; call after every change to it.
    void refresh(const ComplianceRegisterRows &rows);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    QStringList _columns;
    std::vector<int> _rowIndex;
    std::vector<RegisterRowAction> _actions;
    std::vector<QStringList> _cells;
};

} // namespace tarvello
