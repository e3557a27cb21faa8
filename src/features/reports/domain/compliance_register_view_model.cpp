// The register viewer's period rules, search, paging, columns and table model.
#include "features/reports/domain/compliance_register_view_model.h"

#include "core/database/database_errors.h"
#include "features/reports/services/compliance_export.h"

#include <algorithm>
#include <map>

namespace tarvello {

namespace {

// Turns a loaded register into what a table shows. A period label becomes date bounds;
// ComplianceRegisterRows keeps the rows with a search text for each and works out matches, columns
// and page; ComplianceRegisterTableModel copies the current page as finished texts. The model does
// not watch the rows, so after setRows, setQuery or setPage the caller must run refresh before the
// table shows the change. Matches and page entries are indices into the loaded rows, valid until
// the next setRows.
const QString kSourceBill = QStringLiteral("Source bill");

// Steps back one millisecond from the next midnight, so 29 Feb 2024 ends at 23:59:59.999 and an
// inclusive comparison does not take in the next day.
QDateTime endOfDay(const QDate &day)
{
    return QDateTime(day.addDays(1), QTime(0, 0)).addMSecs(-1);
}

// A missing key and a JSON null both count as no value; an empty string or a zero counts as one.
bool hasValue(const JsonMap &row, const char *key)
{
    const auto found = row.find(key);
    return found != row.end() && !found->is_null();
}

} // namespace

// Labels are compared exactly, including case. The bounded ones differ only in their first day,
// since all end with today, not with the end of the named week, month, quarter or year.
ComplianceRange compliancePeriod(const QString &label, const QDateTime &now)
{
    const QDate today = now.date();
    const auto from = [&](const QDate &day) {
        return ComplianceRange { QDateTime(day, QTime(0, 0)), endOfDay(today) };
    };
    if (label == QLatin1String("Today"))
        return from(today);
    // dayOfWeek runs from 1 for Monday to 7 for Sunday, so weeks start on Monday: on a Wednesday
    // this adds 1 - 3 = -2 days.
    if (label == QLatin1String("This Week"))
        return from(today.addDays(1 - today.dayOfWeek()));
    if (label == QLatin1String("This Month"))
        return from(QDate(today.year(), today.month(), 1));
    // Integer division drops to the quarter's first month: August gives (8 - 1) / 3 = 2, then 2 *
    // 3 + 1 = 7, so 1 July.
    if (label == QLatin1String("This Quarter"))
        return from(QDate(today.year(), (today.month() - 1) / 3 * 3 + 1, 1));
    // The year starts on 1 April, so January to March belong to the one begun the year before: 10
    // Feb 2025 gives 1 Apr 2024.
    if (label == QLatin1String("This FY"))
        return from(QDate(today.month() >= 4 ? today.year() : today.year() - 1, 4, 1));
    if (label == QLatin1String("All Time"))
        return {};
    throw DatabaseFormatError(QStringLiteral("Unsupported period: ") + label);
}

QString compliancePeriodText(const ComplianceRange &range)
{
    if (!range.start && !range.end)
        return QStringLiteral("All Time");
    const QString format = QStringLiteral("dd MMM yyyy");
    const QString start = range.start ? range.start->toString(format) : QStringLiteral("Start");
    const QString end = range.end ? range.end->toString(format) : QStringLiteral("Today");
    return start + QStringLiteral(" to ") + end;
}

ComplianceRange complianceRangeOfDays(const QDate &first, const QDate &last)
{
    return { QDateTime(first, QTime(0, 0)), endOfDay(last) };
}

// A working report id wins over a bill id when a row has both. The object test comes first because
// a row may be any JSON value.
RegisterRowAction registerRowAction(const JsonMap &row)
{
    if (!row.is_object())
        return RegisterRowAction::none;
    if (hasValue(row, "working_report_id"))
        return RegisterRowAction::openWorkingReport;
    if (hasValue(row, "purchase_id") || hasValue(row, "invoice_id"))
        return RegisterRowAction::openBill;
    return RegisterRowAction::none;
}

QString registerRowActionText(RegisterRowAction action)
{
    switch (action) {
    case RegisterRowAction::openWorkingReport:
        return QStringLiteral("Open working report");
    case RegisterRowAction::openBill:
        return QStringLiteral("Open bill");
    case RegisterRowAction::none:
        break;
    }
    return QStringLiteral("—");
}

const QStringList &ComplianceRegisterRows::hiddenColumns()
{
    static const QStringList hidden { QStringLiteral("invoice_id"), QStringLiteral("purchase_id"),
        QStringLiteral("product_id"), QStringLiteral("purchase_item_id"), QStringLiteral("return_id"),
        QStringLiteral("working_report_id") };
    return hidden;
}

// Rebuilds everything derived from the rows. _texts and _shapeOf get one entry per row, in row
// order, because refilter uses the same index for all of them.
void ComplianceRegisterRows::setRows(Rows rows)
{
    _rows = std::move(rows);
    _texts.clear();
    _texts.reserve(_rows.size());
    _shapeOf.clear();
    _shapes.clear();
    // Registers give every row the same keys, so rows are grouped by their key list once
    // per load and the columns of a search come from the few distinct lists.
    std::map<std::string, int> shapeIds;
    // A row that is not an object gets an empty text and an empty key list: it shows while the
    // search is empty and drops out once something is typed.
    for (const JsonMap &row : _rows) {
        QString text;
        std::string shape;
        if (row.is_object()) {
            for (const auto &entry : row.items()) {
                shape += entry.key();
                // The separator keeps different key lists apart: without it, keys "ab", "c" and
                // keys "a", "bc" would both give "abc".
                shape += '\x1f';
            }
        }
        // The current size of _shapes is the id the next new list will get. A known list keeps its
        // old id, and `added` tells whether to store the keys.
        const auto [found, added] = shapeIds.try_emplace(shape, static_cast<int>(_shapes.size()));
        if (added) {
            QStringList keys;
            if (row.is_object()) {
                for (const auto &entry : row.items())
                    keys.append(fromStdString(entry.key()));
            }
            _shapes.push_back(std::move(keys));
        }
        _shapeOf.push_back(found->second);
        if (row.is_object()) {
            for (const auto &entry : row.items()) {
                // A separator no search box can type keeps a query from spanning two values.
                text += ComplianceReportExport::cell(entry.value()).toLower();
                text += QChar(0x1f);
            }
        }
        _texts.push_back(std::move(text));
    }
    _page = 0;
    refilter();
}

void ComplianceRegisterRows::setQuery(const QString &query)
{
    _query = query;
    _page = 0;
    refilter();
}

void ComplianceRegisterRows::setPage(int page)
{
    _page = std::max(0, page);
}

// Recomputes matches and columns from _query and the per-row data. setRows and setQuery both end
// with it; setPage need not, as the page affects neither.
void ComplianceRegisterRows::refilter()
{
    _filtered.clear();
    const QString needle = _query.trimmed().toLower();
    for (int i = 0; i < static_cast<int>(_texts.size()); ++i) {
        if (needle.isEmpty() || _texts[static_cast<size_t>(i)].contains(needle))
            _filtered.push_back(i);
    }
    _columns.clear();
    std::vector<bool> seen(_shapes.size(), false);
    size_t seenCount = 0;
    for (int index : _filtered) {
        const auto shape = static_cast<size_t>(_shapeOf[static_cast<size_t>(index)]);
        // Key lists already handled are skipped, so many rows with one shape cost a single pass
        // over its keys. Columns come from matching rows only, so a search can make a column
        // disappear.
        if (seen[shape])
            continue;
        seen[shape] = true;
        for (const QString &key : _shapes[shape]) {
            if (!_columns.contains(key) && !hiddenColumns().contains(key))
                _columns.append(key);
        }
        // Once all distinct lists have been met, later rows cannot add a column.
        if (++seenCount == _shapes.size())
            break;
    }
}

int ComplianceRegisterRows::pageCount() const
{
    // Rounds up: 65 matches give (65 + 29) / 30 = 3 pages, 60 give 2, and none give 0.
    return (filteredCount() + kPageSize - 1) / kPageSize;
}

int ComplianceRegisterRows::page() const
{
    const int count = pageCount();
    // setPage limits only the lower end, so the upper limit is applied here: with 3 pages a stored
    // 99 reads as 2. Zero pages are handled first because std::clamp needs its upper bound not to
    // be below its lower one.
    return count == 0 ? 0 : std::clamp(_page, 0, count - 1);
}

std::vector<int> ComplianceRegisterRows::pageRows() const
{
    const int begin = page() * kPageSize;
    // The last page may be short: with 65 matches, page index 2 covers 60 up to 65, five rows.
    const int end = std::min(filteredCount(), begin + kPageSize);
    return { _filtered.begin() + begin, _filtered.begin() + end };
}

ComplianceRegisterRows::Rows ComplianceRegisterRows::filteredRows() const
{
    Rows copy;
    copy.reserve(_filtered.size());
    for (int index : _filtered)
        copy.push_back(_rows[static_cast<size_t>(index)]);
    return copy;
}

QString ComplianceRegisterRows::pagerText() const
{
    return QStringLiteral("Page %1 / %2").arg(page() + 1).arg(pageCount());
}

ComplianceRegisterTableModel::ComplianceRegisterTableModel(QObject *parent)
    : QAbstractTableModel(parent)
{ }

// Copies columns, actions and cell texts between the reset calls, so attached views drop their old
// indexes and `rows` need not outlive the call.
void ComplianceRegisterTableModel::refresh(const ComplianceRegisterRows &rows)
{
    beginResetModel();
    _columns = rows.columns();
    _rowIndex = rows.pageRows();
    _actions.clear();
    _cells.clear();
    for (int index : _rowIndex) {
        const JsonMap &row = rows.rows()[static_cast<size_t>(index)];
        _actions.push_back(registerRowAction(row));
        QStringList cells;
        cells.reserve(_columns.size());
        for (const QString &column : std::as_const(_columns)) {
            const std::string key = toStdString(column);
            // Rows can have different keys, so a column missing from this row gives an empty cell,
            // keeping the cells aligned with _columns.
            const auto found = row.is_object() ? row.find(key) : row.end();
            cells.append(row.is_object() && found != row.end() ? ComplianceReportExport::cell(*found) : QString());
        }
        _cells.push_back(std::move(cells));
    }
    endResetModel();
}

int ComplianceRegisterTableModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(_rowIndex.size());
}

int ComplianceRegisterTableModel::columnCount(const QModelIndex &parent) const
{
    // The extra column is the action column at index 0, which is why data and headerData subtract
    // 1 to reach a key. A valid parent gives 0 because table cells have no children.
    return parent.isValid() ? 0 : static_cast<int>(_columns.size()) + 1;
}

QVariant ComplianceRegisterTableModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const auto row = static_cast<size_t>(index.row());
    if (index.column() == 0) {
        if (role == Qt::DisplayRole)
            return registerRowActionText(_actions[row]);
        if (role == kActionRole)
            return static_cast<int>(_actions[row]);
        if (role == kRowIndexRole)
            return _rowIndex[row];
        return {};
    }
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole)
        return _cells[row][index.column() - 1];
    return {};
}

QVariant ComplianceRegisterTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // `section` may equal _columns.size(): with the action column in front, that is the last key
    // column.
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal || section < 0 || section > _columns.size())
        return QAbstractTableModel::headerData(section, orientation, role);
    if (section == 0)
        return kSourceBill;
    // Works on a copy, so the stored key keeps its underscores.
    QString heading = _columns[section - 1];
    return heading.replace(QLatin1Char('_'), QLatin1Char(' '));
}

} // namespace tarvello
