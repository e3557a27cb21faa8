// The expenses log tab: its faces per holder state, the search and the confirmed delete.
#include "features/reports/presentation/expenses_view.h"

#include "core/presentation/widgets/validated_form.h"
#include "core/theme/palette.h"
#include "core/utils/indian_money_format.h"
#include "features/parties/presentation/bloc/expense_bloc.h"
#include "features/reports/presentation/metric_tile.h"
#include "features/reports/presentation/report_row_list.h"
#include "features/reports/presentation/report_widgets.h"

#include <QtGui/QKeyEvent>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QStackedWidget>
#include <QtWidgets/QVBoxLayout>

#include <utility>

namespace tarvello {

namespace {

// Between the two searched texts, so a query never matches across their boundary: no
// keyboard types it.
constexpr QChar kFieldBreak = QChar(0);

// Lowercased once here, and applySearch lowercases the query, so the search ignores case without
// converting each text at every keystroke. "Rent" paid by "Cash" is found by "ren" and by "ash",
// but not by "tca".
QString expenseHaystack(const Expense &expense)
{
    return expense.description.value_or(QString()).toLower() + kFieldBreak
        + expense.paymentMethod.value_or(QString()).toLower();
}

// A missing description and an empty one both give "Uncategorized Expense", while the fallback
// "Cash" stands in only for a missing payment method.
ReportListRow expenseRow(const Expense &expense)
{
    ReportListRow row;
    row.badge = QStringLiteral("↑");
    row.badgeColour = palette::reports::kLoss;
    const QString description = expense.description.value_or(QString());
    row.title = description.isEmpty() ? QStringLiteral("Uncategorized Expense") : description;
    row.subtitle = QStringLiteral("Paid via ") + expense.paymentMethod.value_or(QStringLiteral("Cash"))
        + QStringLiteral(" • ") + reportDateText(expense.date.date());
    row.trailing = QStringLiteral("- ") + formatIndianMoney(expense.amount);
    row.trailingColour = palette::reports::kLoss;
    // The chip is the row's delete control: the list reports its activation with the row number,
    // which the constructor connects to confirmDelete.
    row.chip = QStringLiteral("🗑 Delete");
    row.chipColour = palette::reports::kQuadrantOther;
    return row;
}

// The two stretches centre the inner widget vertically and the alignment centres it horizontally.
// The page has no parent until the stack takes it over.
QWidget *centredPage(const QString &objectName, QWidget *inner)
{
    auto *page = new QWidget;
    page->setObjectName(objectName);
    auto *layout = new QVBoxLayout(page);
    layout->addStretch();
    layout->addWidget(inner, 0, Qt::AlignCenter);
    layout->addStretch();
    return page;
}

} // namespace

// Builds three stacked pages (spinner, error, log) and then follows the bloc: each state change
// runs showHolderState, which picks the page and, for a loaded list, rebuilds the rows and applies
// the search again. The view never edits its list itself; a delete goes to the bloc as an event,
// and the result comes back as a new state.
ExpensesView::ExpensesView(ExpenseBloc *expenses, std::function<void()> recordExpense, QWidget *parent)
    : QWidget(parent)
    , _bloc(expenses)
    , _recordExpense(std::move(recordExpense))
{
    setObjectName(QStringLiteral("expensesView"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    _stack = new QStackedWidget;
    outer->addWidget(_stack);

    auto *progress = new QProgressBar;
    progress->setObjectName(QStringLiteral("expensesProgressBar"));
    // An equal minimum and maximum of 0 turns a QProgressBar into a busy indicator with no
    // percentage.
    progress->setRange(0, 0);
    progress->setTextVisible(false);
    progress->setFixedWidth(160);
    progress->setAccessibleName(QStringLiteral("Loading expenses"));
    // The pages have to be added in the order of the Shown values, because shown() and
    // showHolderState convert between the enum and the stack index by a plain cast. A new page
    // needs its enum value at the same position.
    _stack->addWidget(centredPage(QStringLiteral("expensesSpinnerPage"), progress));

    _error = new QLabel;
    _error->setObjectName(QStringLiteral("expensesErrorLabel"));
    _error->setAlignment(Qt::AlignCenter);
    _error->setWordWrap(true);
    _error->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Without this, QLabel guesses the format, and a message containing something like a tag would
    // be drawn as rich text.
    _error->setTextFormat(Qt::PlainText);
    _stack->addWidget(centredPage(QStringLiteral("expensesErrorPage"), _error));

    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("expensesPage"));
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(
        palette::spacing::kLarge, palette::spacing::kLarge, palette::spacing::kLarge, palette::spacing::kLarge);
    column->setSpacing(palette::spacing::kMedium);

    // Header card: icon, title and purpose, and the entry form's button.
    QFrame *header = reportCard(QStringLiteral("expensesHeaderCard"));
    auto *headerRow = new QHBoxLayout;
    headerRow->setSpacing(palette::spacing::kMedium);
    auto *icon = new QLabel(QStringLiteral("🧾"));
    icon->setObjectName(QStringLiteral("expensesIconLabel"));
    icon->setAlignment(Qt::AlignCenter);
    icon->setFixedSize(44, 44);
    QColor tint = QColor::fromRgba(palette::reports::kLoss);
    tint.setAlphaF(0.12f);
    // HexArgb writes the alpha into the colour name; the default name() would leave it out and the
    // tint would be solid.
    icon->setStyleSheet(QStringLiteral("QLabel { background: %1; border-radius: %2px; font-size: 22px; }")
                            .arg(tint.name(QColor::HexArgb))
                            .arg(palette::radius::kSmall));
    headerRow->addWidget(icon, 0, Qt::AlignTop);
    auto *titles = new QVBoxLayout;
    auto *title = new QLabel(QStringLiteral("Expenses Log (Dukan ke Kharche)"));
    title->setObjectName(QStringLiteral("expensesTitleLabel"));
    title->setWordWrap(true);
    title->setStyleSheet(QStringLiteral("QLabel { font-size: 17px; font-weight: %1; }").arg(palette::font::kBold));
    titles->addWidget(title);
    titles->addWidget(
        secondaryLabel(QStringLiteral("Track operational costs (Rent, Tea, Electricity, Salaries, Packing)")));
    headerRow->addLayout(titles, 1);
    auto *record = new QPushButton(QStringLiteral("＋ Record Expense"));
    record->setObjectName(QStringLiteral("recordExpenseButton"));
    record->setAccessibleName(QStringLiteral("Record Expense"));
    record->setMinimumHeight(36);
    record->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: none; border-radius: %3px;"
                                         " padding: 0 14px; font-weight: %4; }"
                                         "QPushButton:focus { border: 2px solid %5; }")
                              .arg(palette::css(palette::reports::kLoss), palette::css(palette::reports::kOnAccent))
                              .arg(palette::radius::kSmall)
                              .arg(palette::font::kBold)
                              .arg(palette::css(palette::reports::kLossDeep)));
    connect(record, &QPushButton::clicked, this, [this] {
        // Calling an empty std::function throws, so without a callback the button does nothing.
        if (_recordExpense)
            _recordExpense();
    });
    headerRow->addWidget(record, 0, Qt::AlignVCenter);
    qobject_cast<QVBoxLayout *>(header->layout())->addLayout(headerRow);
    column->addWidget(header);

    // What the log does to the figures: the profit and loss deducts these expenses.
    auto *strip = new QLabel(QStringLiteral("ⓘ  Expenses logged here are deducted from gross profit to give Net Profit;"
                                            " they never change Total Sales."));
    strip->setObjectName(QStringLiteral("expensesInfoLabel"));
    strip->setWordWrap(true);
    QColor stripFill = QColor::fromRgba(palette::reports::kDocxBlue);
    stripFill.setAlphaF(0.1f);
    QColor stripBorder = QColor::fromRgba(palette::reports::kDocxBlue);
    stripBorder.setAlphaF(0.3f);
    strip->setStyleSheet(QStringLiteral("QLabel { background: %1; border: 1px solid %2; border-radius: %3px;"
                                        " padding: 10px; color: %4; font-size: 12px; }")
                             .arg(stripFill.name(QColor::HexArgb), stripBorder.name(QColor::HexArgb))
                             .arg(palette::radius::kSmall)
                             .arg(palette::css(palette::reports::kDocxBlue)));
    column->addWidget(strip);

    auto *cards = new QHBoxLayout;
    cards->setSpacing(palette::spacing::kMedium);
    _total = new MetricTile(QStringLiteral("Total Logged"), formatIndianMoney(0), QString(), palette::reports::kLoss);
    _total->setObjectName(QStringLiteral("totalLoggedTile"));
    _total->setBorderOpacity(0.3);
    _count = new MetricTile(
        QStringLiteral("Entries Recorded"), QStringLiteral("0"), QString(), palette::reports::kDocxBlue);
    _count->setObjectName(QStringLiteral("entriesRecordedTile"));
    _count->setBorderOpacity(0.3);
    cards->addWidget(_total, 1);
    cards->addWidget(_count, 1);
    column->addLayout(cards);

    _search = new QLineEdit;
    _search->setObjectName(QStringLiteral("expenseSearchLineEdit"));
    styleInput(_search, QStringLiteral("Search expenses by description or payment mode..."), QStringLiteral("🔍"));
    // The line edit shows the action as a button at its right end. It starts hidden, since there
    // is nothing to clear yet.
    _clear = _search->addAction(textIcon(QStringLiteral("✕"), _search), QLineEdit::TrailingPosition);
    _clear->setObjectName(QStringLiteral("clearExpenseSearchAction"));
    _clear->setToolTip(QStringLiteral("Clear search"));
    _clear->setVisible(false);
    connect(_clear, &QAction::triggered, this, &ExpensesView::clearSearch);
    connect(_search, &QLineEdit::textChanged, this, [this](const QString &text) {
        // Spaces at the ends do not count. Going from "tea" to "tea " leaves the query as it was
        // and skips the filtering, and a query of spaces alone counts as empty, so the clear
        // button stays hidden as well.
        const QString query = text.trimmed();
        _clear->setVisible(!query.isEmpty());
        if (query == _query)
            return;
        // Stored before applySearch, which takes its query from this field and not from the line
        // edit.
        _query = query;
        applySearch();
    });
    // Key presses go to the focused child first, so the view has to watch the search and the list
    // to act on Down and Delete; eventFilter tells the two apart.
    _search->installEventFilter(this);
    column->addWidget(_search);

    _rows = new ReportRowList;
    _rows->setObjectName(QStringLiteral("expenseRowList"));
    _rows->setAccessibleName(QStringLiteral("Expenses; Delete or Enter removes the current one"));
    _rows->installEventFilter(this);
    connect(_rows, &ReportRowList::chipActivated, this, &ExpensesView::confirmDelete);
    column->addWidget(_rows);

    QFrame *empty = reportCard(QStringLiteral("noExpensesCard"));
    auto *emptyIcon = new QLabel;
    emptyIcon->setPixmap(
        glyphIcon(QStringLiteral("🧾"), palette().color(QPalette::PlaceholderText), 56).pixmap(56, 56));
    emptyIcon->setAlignment(Qt::AlignCenter);
    empty->layout()->addWidget(emptyIcon);
    _emptyTitle = new QLabel;
    _emptyTitle->setObjectName(QStringLiteral("noExpensesTitleLabel"));
    _emptyTitle->setAlignment(Qt::AlignCenter);
    _emptyTitle->setWordWrap(true);
    // This label repeats the typed query, so "<b>" has to appear as typed and not be read as
    // markup.
    _emptyTitle->setTextFormat(Qt::PlainText);
    _emptyTitle->setStyleSheet(
        QStringLiteral("QLabel { font-size: 15px; font-weight: %1; }").arg(palette::font::kBold));
    empty->layout()->addWidget(_emptyTitle);
    _emptyHint = secondaryLabel(QStringLiteral("Tap \"+ Record Expense\" to log shop expenses (Rent, Tea, Bijli)."));
    _emptyHint->setObjectName(QStringLiteral("noExpensesHintLabel"));
    _emptyHint->setAlignment(Qt::AlignCenter);
    empty->layout()->addWidget(_emptyHint);
    _empty = empty;
    column->addWidget(_empty);
    column->addStretch();
    _stack->addWidget(page);

    // A null bloc is allowed: the view is still built and stays on the spinner.
    if (_bloc)
        connect(_bloc, &ExpenseBloc::stateChanged, this, &ExpensesView::showHolderState);
    // The signal reports later changes only, so the state the bloc already holds has to be read
    // once here.
    showHolderState();
}

ExpensesView::~ExpensesView() = default;

ExpensesView::Shown ExpensesView::shown() const
{
    return Shown(_stack->currentIndex());
}

QString ExpensesView::errorText() const
{
    return _error->text();
}

bool ExpensesView::isClearShown() const
{
    // Asks the action for its own visible flag, which the search handler sets; it does not tell
    // whether the view is on screen.
    return _clear->isVisible();
}

void ExpensesView::clearSearch()
{
    // Setting the text to empty emits textChanged, and that handler resets the query, hides the
    // clear button and shows the full list again.
    _search->clear();
}

// Ids in the order of the visible rows. _shown holds positions in _expenses, so it is valid only
// for the list that rebuildRows last stored.
QStringList ExpensesView::shownIds() const
{
    QStringList ids;
    ids.reserve(_shown.size());
    for (int index : _shown)
        ids.append(_expenses.at(index).id);
    return ids;
}

bool ExpensesView::isEmptyStateShown() const
{
    // isHidden looks at the card's own flag. isVisible would also be false whenever the tab or the
    // window around it is not showing.
    return !_empty->isHidden();
}

QString ExpensesView::emptyTitle() const
{
    return _emptyTitle->text();
}

QString ExpensesView::emptyHint() const
{
    return _emptyHint->text();
}

// Chooses the page from the bloc's state: an error shows its message, a loaded list shows the log,
// and any other state shows the spinner.
void ExpensesView::showHolderState()
{
    if (!_bloc) {
        _stack->setCurrentIndex(int(Shown::spinner));
        return;
    }
    const ExpenseState &state = _bloc->state();
    // get_if gives null when the variant holds another type, so each test also hands over the
    // typed state.
    if (const auto *error = std::get_if<ExpenseError>(&state)) {
        _error->setText(error->message);
        _stack->setCurrentIndex(int(Shown::error));
        return;
    }
    const auto *loaded = std::get_if<ExpensesLoaded>(&state);
    if (!loaded) {
        _stack->setCurrentIndex(int(Shown::spinner));
        return;
    }
    // The rows are filled before the page is switched to, so the log does not appear with the
    // previous list.
    rebuildRows(loaded->expenses);
    _stack->setCurrentIndex(int(Shown::page));
}

// Keeps _expenses, _allRows and _haystacks in step: position i in each belongs to the same
// expense, and _shown depends on that. Total and count cover the whole list whatever the search
// shows, so expenses of 120 and 80 give 200 and 2 even when one row matches.
void ExpensesView::rebuildRows(const QList<Expense> &expenses)
{
    _expenses = expenses;
    _allRows.clear();
    _haystacks.clear();
    _allRows.reserve(expenses.size());
    _haystacks.reserve(expenses.size());
    double total = 0;
    for (const Expense &expense : expenses) {
        total += expense.amount;
        _allRows.append(expenseRow(expense));
        _haystacks.append(expenseHaystack(expense));
    }
    _total->setValue(formatIndianMoney(total));
    _count->setValue(QString::number(expenses.size()));
    // Needed after each rebuild, because _shown still holds positions in the old list. The query
    // is not touched, so a search survives a reload.
    applySearch();
}

// Filters the prepared rows and records in _shown which expense each visible row stands for. If
// "tea" matches expenses 0 and 2 out of three, _shown becomes {0, 2}, and visible row 1 is expense
// 2. An empty query matches everything.
void ExpensesView::applySearch()
{
    const QString needle = _query.toLower();
    _shown.clear();
    QList<ReportListRow> rows;
    for (int i = 0; i < _haystacks.size(); ++i) {
        if (needle.isEmpty() || _haystacks.at(i).contains(needle)) {
            // Both lists grow together, so a row number in the list widget is also a position in
            // _shown.
            _shown.append(i);
            rows.append(_allRows.at(i));
        }
    }
    _rows->setRows(std::move(rows));
    const bool none = _shown.isEmpty();
    _rows->setVisible(!none);
    _empty->setVisible(none);
    // Separates an empty log from a search without matches. The query is quoted in the user's own
    // letter case, not in the lowercased form used for matching.
    _emptyTitle->setText(_query.isEmpty() ? QStringLiteral("No expenses recorded yet")
                                          : QStringLiteral("No expenses match \"") + _query + QLatin1Char('"'));
}

// Gives null when no question is open.
QMessageBox *ExpensesView::openConfirmation() const
{
    return _confirmation.data();
}

// Asks before deleting the given visible row. The row counts within the filtered list, so it goes
// through _shown to reach the expense.
void ExpensesView::confirmDelete(int row)
{
    // The range is checked against the filtered list, and a question that is already open blocks a
    // second one.
    if (row < 0 || row >= _shown.size() || _confirmation)
        return;
    // The id is taken now and not when the answer comes: the log can be reloaded or searched while
    // the question is open, and the same row could then stand for another expense.
    const QString id = _expenses.at(_shown.at(row)).id;
    auto *box = new QMessageBox(QMessageBox::Question, QStringLiteral("Delete Expense?"),
        QStringLiteral("Are you sure you want to remove this recorded expense?"), QMessageBox::NoButton, this);
    box->setObjectName(QStringLiteral("deleteExpenseConfirm"));
    // open() returns at once, so nothing here waits to delete the box; it deletes itself on
    // closing.
    box->setAttribute(Qt::WA_DeleteOnClose);
    QPushButton *cancel = box->addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    cancel->setObjectName(QStringLiteral("cancelDeleteExpenseButton"));
    QPushButton *remove = box->addButton(QStringLiteral("Delete"), QMessageBox::DestructiveRole);
    remove->setObjectName(QStringLiteral("confirmDeleteExpenseButton"));
    remove->setStyleSheet(QStringLiteral("QPushButton { color: %1; font-weight: %2; }")
                              .arg(palette::css(palette::reports::kLoss))
                              .arg(palette::font::kBold));
    // A stray Enter keeps the expense.
    box->setDefaultButton(cancel);
    // Escape and the window's close button count as Cancel, so neither can delete.
    box->setEscapeButton(cancel);
    // A guarded copy: should the bloc be destroyed while the question is open, it turns null and
    // the answer is dropped.
    const QPointer<ExpenseBloc> bloc = _bloc;
    // With the view as context, the handler is disconnected if the view goes first. The result
    // code is ignored because it has no standard meaning for custom buttons; the clicked button is
    // compared instead.
    connect(box, &QMessageBox::finished, this, [box, remove, bloc, id](int) {
        if (box->clickedButton() == remove && bloc)
            bloc->add(DeleteExpenseEvent { id, {} });
    });
    // Set before the box opens, so the guard at the top of confirmDelete holds from then on.
    _confirmation = box;
    box->open();
}

// Returning true stops the key from reaching the watched widget; everything not handled here goes
// on to it as usual.
bool ExpensesView::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        // Needs a current row, whose number is a visible row, just what confirmDelete expects.
        if (watched == _rows && key->key() == Qt::Key_Delete && _rows->currentIndex().isValid()) {
            confirmDelete(_rows->currentIndex().row());
            return true;
        }
        // Down from the search moves into the list, as a shopkeeper expects.
        if (watched == _search && key->key() == Qt::Key_Down && !_shown.isEmpty()) {
            _rows->setFocus(Qt::TabFocusReason);
            // A row that is already current stays so. Otherwise the first one is chosen, and it
            // exists because _shown was found not to be empty.
            if (!_rows->currentIndex().isValid())
                _rows->setCurrentIndex(_rows->rowModel()->index(0, 0));
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace tarvello
