// The picker sheets of the business-details step.
#include "features/auth/presentation/onboarding/business_pickers.h"

#include "core/presentation/widgets/list_row_delegate.h"
#include "core/presentation/widgets/validated_form.h"
#include "core/theme/palette.h"
#include "features/auth/presentation/onboarding/business_catalogue.h"

#include <QtGui/QKeyEvent>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QStackedWidget>
#include <QtWidgets/QVBoxLayout>

namespace tarvello {

namespace {

// Builds the two sheets that choose a business type and a category, with the frame, list dressing,
// row and custom-entry helpers they share. Each sheet fills a list whose last row stands for a
// custom answer; item data tells that row from the others and carries the label to report. Picking
// a row or applying a custom text ends in picked with that text, followed by accept(). The
// category sheet also rebuilds its list on each change of the search text and swaps in a second
// page when nothing matches, where the search text itself can be taken.
constexpr int kCustomRole = Qt::UserRole + 1;
// The label to report, kept apart from what the row displays: onActivated() and shownCategories()
// read it back. The custom row carries no such label.
constexpr int kLabelRole = Qt::UserRole + 2;

const QString kAccentButton
    = QStringLiteral("background: %1; color: white; border-radius: 8px; padding: 8px 14px; font-weight: 700;")
          .arg(palette::css(palette::brand::kAccent));

const QString kListStyle = QStringLiteral("QListWidget { border: none; outline: none; background: transparent; }");

// The rows paint themselves (symbol, name, the whole description wrapped), so none is cut.
void dressList(QListWidget *list)
{
    list->setStyleSheet(kListStyle);
    // A view does not take ownership of its delegate, so the list is passed as parent to delete
    // it. Wrapped descriptions change height with the width, hence the new layout on resize and
    // the non-uniform row sizes below.
    list->setItemDelegate(new ListRowDelegate(ListRowDelegate::Subtitle::wrap, false, list));
    list->setResizeMode(QListView::Adjust);
    list->setUniformItemSizes(false);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    list->setMouseTracking(true);
}

// The sheet frame: a white panel at the foot of the window, a header with the title and
// a close button.
QVBoxLayout *sheetFrame(
    QDialog *dialog, const QString &icon, const QString &title, const QString &line, double heightShare)
{
    dialog->setModal(true);
    dialog->setWindowTitle(title);
    dialog->setProperty("role", QStringLiteral("formPanel"));
    // A sheet is a window of its own: it takes over the theme of the screen that opens it.
    if (QWidget *opener = dialog->parentWidget()) {
        dialog->setPalette(opener->palette());
        dialog->setFont(opener->font());
    }
    // The size follows the opener's window: one 400 wide and 800 high with a share of 0.78 gives a
    // sheet of 400 by 624, and a window 1200 wide is held to 580. With no parent there is nothing
    // to measure, so a fixed size is used.
    if (QWidget *window = dialog->parentWidget() ? dialog->parentWidget()->window() : nullptr) {
        dialog->resize(qMin(580, window->width()), int(window->height() * heightShare));
        dialog->setMaximumSize(580, int(window->height() * heightShare));
    } else {
        dialog->resize(580, 520);
    }
    auto *column = new QVBoxLayout(dialog);
    auto *header = new QHBoxLayout;
    auto *mark = new QLabel(icon, dialog);
    mark->setStyleSheet(QStringLiteral("font-size: 20px;"));
    header->addWidget(mark);
    auto *titleLabel = new QLabel(title, dialog);
    titleLabel->setObjectName(QStringLiteral("titleLabel"));
    titleLabel->setProperty("role", QStringLiteral("heading"));
    titleLabel->setStyleSheet(QStringLiteral("font-size: 18px;"));
    header->addWidget(titleLabel, 1);
    auto *close = new QPushButton(QStringLiteral("✕"), dialog);
    close->setObjectName(QStringLiteral("closeButton"));
    // Push buttons in a QDialog are auto-default unless told otherwise, and Enter in a line edit
    // could then press one. Here that would reject the sheet while the user is confirming a text.
    close->setAutoDefault(false);
    close->setFlat(true);
    QObject::connect(close, &QPushButton::clicked, dialog, &QDialog::reject);
    header->addWidget(close);
    column->addLayout(header);
    auto *lineLabel = new QLabel(line, dialog);
    lineLabel->setWordWrap(true);
    lineLabel->setProperty("role", QStringLiteral("body"));
    column->addWidget(lineLabel);
    return column;
}

// Builds the line edit and Apply button for a custom answer and hands both back through the
// reference parameters; the caller connects them. The row starts explicitly hidden, and that flag
// is the state isCustomEntryShown() reads.
QWidget *customRow(QDialog *dialog, QLineEdit *&input, const QString &inputName, const QString &hint,
    const QString &applyName, QPushButton *&apply)
{
    auto *row = new QWidget(dialog);
    row->setObjectName(QStringLiteral("customEntryWidget"));
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    input = new QLineEdit(row);
    input->setObjectName(inputName);
    styleInput(input, hint, QString());
    line->addWidget(input, 1);
    apply = new QPushButton(QStringLiteral("Apply"), row);
    apply->setObjectName(applyName);
    apply->setAutoDefault(false);
    apply->setStyleSheet(kAccentButton);
    line->addWidget(apply);
    row->hide();
    return row;
}

QListWidgetItem *entry(
    QListWidget *list, const QString &icon, const QString &label, const QString &description, bool chosen)
{
    // Constructing the item with the list appends it, so the order of entry() calls is the order
    // of the rows.
    auto *item = new QListWidgetItem(list);
    ListRowDelegate::setRow(item, icon, label, description, QString(), palette::brand::kAccent, chosen);
    return item;
}

} // namespace

// ----- Type picker -----

BusinessTypePicker::BusinessTypePicker(const QString &current, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("businessTypePicker"));
    QVBoxLayout *column = sheetFrame(this, QStringLiteral("🏢"), QStringLiteral("Select Business Type"),
        QStringLiteral("Choose the operational model that best describes your business."), 0.78);
    _list = new QListWidget(this);
    _list->setObjectName(QStringLiteral("businessTypeListWidget"));
    dressList(_list);
    const QString chosen = current.trimmed();
    // A text outside the list is taken as an earlier custom answer: it is put into the entry,
    // which is opened. A listed one is marked in the list instead, by exact comparison with the
    // trimmed text.
    const bool custom = !current.isEmpty() && !isListedBusinessType(current);
    for (const BusinessTypeItem &type : businessTypes()) {
        QListWidgetItem *item = entry(_list, type.icon, type.label, type.description, type.label == chosen);
        item->setData(kLabelRole, type.label);
        if (type.label == chosen)
            _list->setCurrentItem(item);
    }
    // Must stay the last row, because showCustomEntry() finds it at count() - 1.
    QListWidgetItem *other = entry(_list, QStringLiteral("✎"), QStringLiteral("Other (Specify Custom Type)"),
        QStringLiteral("Type your custom business model if not in list"), false);
    other->setData(kCustomRole, true);
    column->addWidget(_list, 1);
    QPushButton *apply = nullptr;
    _customRow = customRow(this, _custom, QStringLiteral("customTypeLineEdit"),
        QStringLiteral("e.g. Dairy Farm, Event Organizer, Cloud Kitchen..."), QStringLiteral("applyTypeButton"), apply);
    column->addWidget(_customRow);
    connect(_list, &QListWidget::itemActivated, this, &BusinessTypePicker::onActivated);
    connect(_list, &QListWidget::itemClicked, this, &BusinessTypePicker::onActivated);
    connect(apply, &QPushButton::clicked, this, &BusinessTypePicker::apply);
    connect(_custom, &QLineEdit::returnPressed, this, &BusinessTypePicker::apply);
    if (custom)
        _custom->setText(current);
    // Comes after the list and the custom row are built, since showCustomEntry() touches both. A
    // stored "Other" opens the entry too.
    if (custom || chosen == QStringLiteral("Other"))
        showCustomEntry();
    else
        _list->setFocus();
    // With nothing marked there is no current row yet; the first row gives the arrow keys a place
    // to start.
    if (!_list->currentItem())
        _list->setCurrentRow(0);
}

void BusinessTypePicker::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // The keyboard starts in the list, or in the custom entry when that is open.
    if (isCustomEntryShown())
        _custom->setFocus();
    else
        _list->setFocus();
}

// isHidden() asks for the row's own flag. isVisible() would be false until the sheet itself is
// shown, even with the entry open.
bool BusinessTypePicker::isCustomEntryShown() const
{
    return !_customRow->isHidden();
}

void BusinessTypePicker::showCustomEntry()
{
    QListWidgetItem *other = _list->item(_list->count() - 1);
    other->setData(ListRowDelegate::ChosenRole, true);
    _list->setCurrentItem(other);
    _customRow->show();
    _custom->setFocus();
}

// The custom row only opens the entry and leaves the sheet up; any other row reports its label and
// closes. Rows without kCustomRole give an invalid QVariant, which reads as false.
void BusinessTypePicker::onActivated(QListWidgetItem *item)
{
    if (item->data(kCustomRole).toBool()) {
        showCustomEntry();
        return;
    }
    Q_EMIT picked(item->data(kLabelRole).toString());
    accept();
}

// Runs for the Apply button and for Enter in the entry. The text is trimmed first, so "  Dairy
// Farm " is reported as "Dairy Farm" and blanks alone count as empty.
void BusinessTypePicker::apply()
{
    const QString text = _custom->text().trimmed();
    if (text.isEmpty())
        return; // an empty custom type is refused; the sheet stays open
    Q_EMIT picked(text);
    accept();
}

// ----- Category picker -----

BusinessCategoryPicker::BusinessCategoryPicker(const QString &current, QWidget *parent)
    : QDialog(parent)
    , _current(current.trimmed())
{
    setObjectName(QStringLiteral("businessCategoryPicker"));
    QVBoxLayout *column = sheetFrame(this, QStringLiteral("🏷"), QStringLiteral("Select Business Category"),
        QStringLiteral("Select or search your industry to customize GST rates, units, and inventory templates."), 0.82);
    auto *searchRow = new QHBoxLayout;
    _searchInput = new QLineEdit(this);
    _searchInput->setObjectName(QStringLiteral("categorySearchLineEdit"));
    styleInput(
        _searchInput, QStringLiteral("Search category (e.g. Grocery, Mobile, Medical, Cafe)..."), QStringLiteral("🔍"));
    _searchInput->installEventFilter(this);
    searchRow->addWidget(_searchInput, 1);
    _clear = new QPushButton(QStringLiteral("✕"), this);
    _clear->setObjectName(QStringLiteral("clearSearchButton"));
    _clear->setAutoDefault(false);
    _clear->setFlat(true);
    _clear->hide();
    searchRow->addWidget(_clear);
    column->addLayout(searchRow);

    // Page 0 holds the matches with the custom entry, page 1 the no-match message. The numbers
    // follow from the order of the addWidget() calls, and runSearch(), eventFilter() and
    // shownCategories() depend on them.
    _results = new QStackedWidget(this);
    auto *matches = new QWidget(_results);
    auto *matchColumn = new QVBoxLayout(matches);
    matchColumn->setContentsMargins(0, 0, 0, 0);
    _list = new QListWidget(matches);
    _list->setObjectName(QStringLiteral("categoryListWidget"));
    dressList(_list);
    matchColumn->addWidget(_list, 1);
    QPushButton *apply = nullptr;
    _customRow = customRow(this, _custom, QStringLiteral("customCategoryLineEdit"),
        QStringLiteral("e.g. Sports Goods, Gift Shop, Solar Equipment..."), QStringLiteral("applyCategoryButton"),
        apply);
    matchColumn->addWidget(_customRow);
    _results->addWidget(matches);

    auto *empty = new QWidget(_results);
    auto *emptyColumn = new QVBoxLayout(empty);
    emptyColumn->addStretch();
    auto *crossed = new QLabel(QStringLiteral("🔎⃠"), empty);
    crossed->setAlignment(Qt::AlignCenter);
    crossed->setProperty("role", QStringLiteral("faint"));
    crossed->setStyleSheet(QStringLiteral("font-size: 30px;"));
    emptyColumn->addWidget(crossed);
    _noMatch = new QLabel(empty);
    _noMatch->setObjectName(QStringLiteral("noMatchLabel"));
    _noMatch->setAlignment(Qt::AlignCenter);
    _noMatch->setWordWrap(true);
    emptyColumn->addWidget(_noMatch);
    _useSearch = new QPushButton(empty);
    _useSearch->setObjectName(QStringLiteral("useSearchButton"));
    _useSearch->setAutoDefault(true);
    _useSearch->setStyleSheet(kAccentButton);
    emptyColumn->addWidget(_useSearch, 0, Qt::AlignHCenter);
    emptyColumn->addStretch();
    _results->addWidget(empty);
    column->addWidget(_results, 1);

    connect(_searchInput, &QLineEdit::textChanged, this, &BusinessCategoryPicker::runSearch);
    // Clearing the input emits textChanged, so runSearch() brings the full list back and hides
    // this button.
    connect(_clear, &QPushButton::clicked, _searchInput, &QLineEdit::clear);
    connect(_list, &QListWidget::itemActivated, this, &BusinessCategoryPicker::onActivated);
    connect(_list, &QListWidget::itemClicked, this, &BusinessCategoryPicker::onActivated);
    connect(apply, &QPushButton::clicked, this, &BusinessCategoryPicker::apply);
    connect(_custom, &QLineEdit::returnPressed, this, &BusinessCategoryPicker::apply);
    // This button is reached only from a search without matches. A blank search matches every
    // category, so the trimmed text is not empty here.
    connect(_useSearch, &QPushButton::clicked, this, [this] {
        Q_EMIT picked(_search.trimmed());
        accept();
    });
    // The input starts empty and has emitted nothing, so the first fill is asked for by hand. It
    // must follow the building of both pages, which runSearch() writes to.
    runSearch(QString());
    _searchInput->setFocus();
}

void BusinessCategoryPicker::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    _searchInput->setFocus();
}

// Reads the row's own flag, so it stays true while a search without matches covers the page that
// holds the row.
bool BusinessCategoryPicker::isCustomEntryShown() const
{
    return !_customRow->isHidden();
}

QStringList BusinessCategoryPicker::shownCategories() const
{
    QStringList labels;
    if (_results->currentIndex() != 0)
        return labels;
    for (int row = 0; row < _list->count(); ++row) {
        if (!_list->item(row)->data(kCustomRole).toBool())
            labels.append(_list->item(row)->data(kLabelRole).toString());
    }
    return labels;
}

// Rebuilds the rows from scratch for each text. clear() deletes the old items, so no item pointer
// may be kept from one search to the next.
void BusinessCategoryPicker::runSearch(const QString &text)
{
    _search = text;
    _clear->setVisible(!text.isEmpty());
    const std::vector<BusinessCategoryItem> found = matchingCategories(text);
    _list->clear();
    if (found.empty()) {
        _noMatch->setText(QStringLiteral("No category found for \"%1\"").arg(text));
        // A button reads "&" as the mark of a shortcut key, so the text is escaped for it; the
        // label above shows it as typed.
        _useSearch->setText(QStringLiteral("＋ Use \"%1\" as Custom Category").arg(escapeAmpersands(text)));
        _results->setCurrentIndex(1);
        return;
    }
    for (const BusinessCategoryItem &category : found) {
        const bool chosen = category.label == _current;
        QListWidgetItem *item = entry(_list, category.icon, category.label, category.description, chosen);
        item->setData(kLabelRole, category.label);
        if (chosen)
            _list->setCurrentItem(item);
    }
    QListWidgetItem *other = entry(_list, QStringLiteral("＋"), QStringLiteral("Other / Custom Category"),
        QStringLiteral("Type your custom category if not listed above"), false);
    other->setData(kCustomRole, true);
    // The marked category keeps the current row if it is among the matches; otherwise the first
    // match takes it. Enter in the search input picks this row: with the marked one fourth among
    // five matches, Enter takes the fourth, not the first.
    if (!_list->currentItem())
        _list->setCurrentRow(0);
    _results->setCurrentIndex(0);
}

bool BusinessCategoryPicker::eventFilter(QObject *watched, QEvent *event)
{
    // From the search input, Down walks into the results and Enter takes the marked one.
    if (watched == _searchInput && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        // On the no-match page there is no list to walk into, so Down goes on to the line edit.
        if (key == Qt::Key_Down && _results->currentIndex() == 0) {
            _list->setFocus();
            return true;
        }
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (_results->currentIndex() == 1)
                _useSearch->click();
            else if (_list->currentItem())
                onActivated(_list->currentItem());
            // Enter is consumed even when nothing was picked, so it reaches neither the line edit
            // nor a default button of the dialog.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void BusinessCategoryPicker::onActivated(QListWidgetItem *item)
{
    if (item->data(kCustomRole).toBool()) {
        // The custom entry opens and closes again with each press.
        _customRow->setVisible(_customRow->isHidden());
        if (!_customRow->isHidden())
            _custom->setFocus();
        return;
    }
    Q_EMIT picked(item->data(kLabelRole).toString());
    accept();
}

// Keeps the type sheet's rule: the text is trimmed, and a blank one leaves the sheet open with
// nothing reported.
void BusinessCategoryPicker::apply()
{
    const QString text = _custom->text().trimmed();
    if (text.isEmpty())
        return;
    Q_EMIT picked(text);
    accept();
}

} // namespace tarvello
