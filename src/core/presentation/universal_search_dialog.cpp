// The universal search dialog.
#include "core/presentation/universal_search_dialog.h"

#include "core/presentation/widgets/list_row_delegate.h"
#include "core/presentation/widgets/validated_form.h"
#include "core/services/router_service.h"
#include "core/theme/palette.h"

#include <QtCore/QHash>
#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtGui/QKeyEvent>
#include <QtWidgets/QButtonGroup>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QVBoxLayout>

namespace tarvello {
namespace {

// Turns a typed query and a category chip into a grouped list of rows, and a chosen row into a
// router location. Each change of text or chip ends in rebuild(), which fetches the current
// snapshot, renews the index if the data is new, searches it and refills the list through
// addSection(). A row carries its route and extra value in the two item roles here; headers and
// gaps carry no route, and that is how enterRows() and activate() tell them apart. Choosing a row
// closes the dialog first and pushes the route afterwards.
enum Role { RouteRole = Qt::UserRole + 1, ExtraRole };

// The symbol of a quick action's tile, by the action's icon name.
QString actionGlyph(const QString &icon)
{
    static const QHash<QString, QString> glyphs {
        { QStringLiteral("note_add"), QStringLiteral("🧾") },
        { QStringLiteral("add_box"), QStringLiteral("📦") },
        { QStringLiteral("person_add"), QStringLiteral("👤") },
        { QStringLiteral("money_off"), QStringLiteral("💸") },
        { QStringLiteral("bar_chart"), QStringLiteral("📊") },
        { QStringLiteral("business"), QStringLiteral("🏢") },
        { QStringLiteral("help"), QStringLiteral("❓") },
    };
    // An icon name missing from the table still gets a symbol, so a new quick action shows a tile
    // before it is listed here.
    return glyphs.value(icon, QStringLiteral("⚡"));
}

QLabel *roleLabel(const QString &text, const char *role, QWidget *parent = nullptr)
{
    auto *label = new QLabel(text, parent);
    label->setProperty("role", QString::fromLatin1(role));
    return label;
}

} // namespace

UniversalSearchDialog::UniversalSearchDialog(std::function<std::shared_ptr<const SearchData>()> source,
    QString currencySymbol, RouterService *router, QWidget *parent)
    : QDialog(parent)
    , _source(std::move(source))
    , _symbol(std::move(currencySymbol))
    , _router(router)
{
    setObjectName(QStringLiteral("universalSearchDialog"));
    setWindowTitle(QStringLiteral("Universal Search"));
    setModal(true);
    // The dialog is a window of its own: it takes over the theme of the window it opens
    // over, and the form roles of the theme's style sheet dress it.
    setProperty("role", QStringLiteral("formPanel"));
    if (parent) {
        setPalette(parent->palette());
        setFont(parent->font());
    }
    if (parent) {
        const QWidget *top = parent->window();
        // The size follows the window below, up to 680 wide. A 1000 by 800 window gives 680 by 656
        // (82% of the height); a 600 by 500 one uses the 16 margin and gives 568 by 410. Taking
        // off 60 is the tighter height limit only under about 333: at 300 it gives 240, not 246.
        const int margin = top->width() < 700 ? 16 : 40;
        resize(qMin(680, top->width() - 2 * margin), qMin(int(top->height() * 0.82), top->height() - 60));
    } else {
        resize(680, 560);
    }

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(
        palette::spacing::kLarge, palette::spacing::kLarge, palette::spacing::kLarge, palette::spacing::kMedium);
    layout->setSpacing(palette::spacing::kMedium);
    auto *header = new QHBoxLayout;
    header->setSpacing(palette::spacing::kSmall);
    auto *magnifier = roleLabel(QStringLiteral("⌕"), "accentTile");
    magnifier->setObjectName(QStringLiteral("magnifierLabel"));
    magnifier->setFixedSize(40, 40);
    magnifier->setAlignment(Qt::AlignCenter);
    magnifier->setStyleSheet(QStringLiteral("font-size: 22px; font-weight: 700;"));
    _field = new QLineEdit;
    _field->setObjectName(QStringLiteral("searchLineEdit"));
    styleInput(_field, QStringLiteral("Search items, invoices, customers, expenses, actions..."), QString());
    _field->setMinimumHeight(42);
    _field->setStyleSheet(QStringLiteral("font-size: 15px;"));
    _clear = new QPushButton(QStringLiteral("✕"));
    _clear->setObjectName(QStringLiteral("clearSearchButton"));
    _clear->setToolTip(QStringLiteral("Clear search"));
    _clear->setProperty("role", QStringLiteral("quiet"));
    _clear->setFixedSize(36, 36);
    _clear->setVisible(false);
    auto *close = new QPushButton(QStringLiteral("Esc"));
    close->setObjectName(QStringLiteral("closeSearchButton"));
    close->setToolTip(QStringLiteral("Close (Esc)"));
    close->setProperty("role", QStringLiteral("quiet"));
    close->setFixedHeight(36);
    close->setMinimumWidth(52);
    header->addWidget(magnifier);
    header->addWidget(_field, 1);
    header->addWidget(_clear);
    header->addWidget(close);
    layout->addLayout(header);

    auto *chipRow = new QWidget;
    auto *chips = new QHBoxLayout(chipRow);
    chips->setContentsMargins(0, 0, 0, 0);
    chips->setSpacing(palette::spacing::kSmall);
    auto *group = new QButtonGroup(this);
    group->setExclusive(true);
    const QList<std::tuple<const char *, const char *, SearchCategory>> chipList {
        { "All", "allChipButton", SearchCategory::all },
        { "📦 Items", "itemsChipButton", SearchCategory::products },
        { "🧾 Invoices", "invoicesChipButton", SearchCategory::invoices },
        { "👥 Customers", "customersChipButton", SearchCategory::customers },
        { "💸 Expenses", "expensesChipButton", SearchCategory::expenses },
        { "⚡ Actions", "actionsChipButton", SearchCategory::actions },
    };
    for (const auto &[label, name, category] : chipList) {
        auto *chip = new QPushButton(QString::fromUtf8(label));
        chip->setObjectName(QLatin1String(name));
        chip->setCheckable(true);
        chip->setProperty("role", QStringLiteral("filterChip"));
        // Matches the initial value of _category, so the lit chip and the first rebuild agree.
        chip->setChecked(category == SearchCategory::all);
        group->addButton(chip);
        chips->addWidget(chip);
        // The category is copied into the lambda, which outlives this loop. The clicked signal
        // comes from the pressed chip alone, whereas toggled would also come from the chip the
        // exclusive group switches off and run a rebuild for the wrong category.
        connect(chip, &QPushButton::clicked, this, [this, category = category] {
            _category = category;
            rebuild();
        });
    }
    chips->addStretch(1);
    auto *chipScroll = new QScrollArea;
    chipScroll->setProperty("role", QStringLiteral("chipRow"));
    chipScroll->setWidget(chipRow);
    chipScroll->setWidgetResizable(true);
    chipScroll->setFrameShape(QFrame::NoFrame);
    chipScroll->setStyleSheet(
        QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    chipScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    chipScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Room for a chip as the theme dresses it, whether that style arrives now or later.
    chipScroll->setFixedHeight(qMax(chipRow->sizeHint().height() + 6, 42));
    layout->addWidget(chipScroll);

    auto *divider = new QFrame;
    divider->setFrameShape(QFrame::HLine);
    divider->setProperty("role", QStringLiteral("hairline"));
    layout->addWidget(divider);

    _results = new QListWidget;
    _results->setObjectName(QStringLiteral("searchResultsList"));
    _results->setWordWrap(false);
    _results->setTextElideMode(Qt::ElideRight);
    _results->setItemDelegate(new ListRowDelegate(ListRowDelegate::Subtitle::elide, true, _results));
    _results->setStyleSheet(QStringLiteral("QListWidget { border: none; outline: none; background: transparent; }"));
    _results->setUniformItemSizes(false);
    _results->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    _results->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _results->setMouseTracking(true);
    layout->addWidget(_results, 1);

    // Has the same stretch as the list above; rebuild() shows exactly one of the two, and that one
    // fills the middle of the dialog.
    _empty = new QWidget;
    _empty->setObjectName(QStringLiteral("searchEmptyState"));
    auto *emptyLayout = new QVBoxLayout(_empty);
    emptyLayout->setAlignment(Qt::AlignCenter);
    auto *emptyIcon = roleLabel(QStringLiteral("⌕⃠"), "faint");
    emptyIcon->setStyleSheet(QStringLiteral("font-size: 40px;"));
    emptyIcon->setAlignment(Qt::AlignCenter);
    _emptyLine = roleLabel(QString(), "heading");
    _emptyLine->setObjectName(QStringLiteral("noMatchesLabel"));
    _emptyLine->setStyleSheet(QStringLiteral("font-size: 15px;"));
    _emptyLine->setWordWrap(true);
    // The line repeats what the user typed, so a query such as <b> must appear as typed and not be
    // read as markup.
    _emptyLine->setTextFormat(Qt::PlainText);
    _emptyLine->setAlignment(Qt::AlignCenter);
    auto *hint = roleLabel(QStringLiteral("Try searching with a different name, invoice number, or action."), "body");
    hint->setWordWrap(true);
    hint->setAlignment(Qt::AlignCenter);
    emptyLayout->addWidget(emptyIcon);
    emptyLayout->addWidget(_emptyLine);
    emptyLayout->addWidget(hint);
    layout->addWidget(_empty, 1);

    auto *footer = new QHBoxLayout;
    auto *footerText = roleLabel(QStringLiteral("⌨  Universal Search across all business data"), "body");
    footerText->setStyleSheet(QStringLiteral("font-size: 12px;"));
    auto *escBadge = roleLabel(QStringLiteral("ESC to Close"), "chip");
    escBadge->setStyleSheet(QStringLiteral("font-size: 11px; font-weight: 700; padding: 2px 8px;"));
    footer->addWidget(footerText, 1);
    footer->addWidget(escBadge);
    layout->addLayout(footer);

    connect(_field, &QLineEdit::textChanged, this, [this](const QString &text) {
        // Outer spaces do not count: "  pen " searches for "pen", and a field of blanks gives an
        // empty query and hides the clear button, though the field still holds the blanks.
        _query = text.trimmed();
        _clear->setVisible(!_query.isEmpty());
        rebuild();
    });
    connect(_clear, &QPushButton::clicked, this, [this] {
        // Clearing fires textChanged, and the handler above resets the query, hides this button
        // and rebuilds; nothing more is needed here than returning the focus from the button to
        // the field.
        _field->clear();
        _field->setFocus();
    });
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    connect(_results, &QListWidget::itemActivated, this, &UniversalSearchDialog::activate);
    connect(_results, &QListWidget::itemClicked, this, &UniversalSearchDialog::activate);
    // Enter belongs to the field and the rows: no button of the dialog is pressed by it
    // (the clear button would wipe the query).
    for (QPushButton *button : findChildren<QPushButton *>())
        button->setAutoDefault(false);
    // Lets eventFilter() see the field's keys before the field does, which is how Down can leave
    // it for the list.
    _field->installEventFilter(this);

    // Fills the list for the empty query, so the dialog opens with its content settled before the
    // first key press.
    rebuild();
    // Typing starts at once.
    QTimer::singleShot(0, _field, [field = QPointer<QLineEdit>(_field)] {
        if (field)
            field->setFocus();
    });
    _field->setFocus();
}

// Appends one section: a header, its rows and a gap; an empty section adds nothing, not even the
// header. The header counts section.total while the rows come from section.shown, so with a total
// of 12 and five indexes shown it reads "12 results" over five rows. rowAt is called only during
// this method and is not kept, which is why rebuild() may pass lambdas that capture its locals by
// reference.
void UniversalSearchDialog::addSection(
    const SearchSection &section, const QString &glyph, const std::function<SearchRow(int)> &rowAt)
{
    if (section.total == 0)
        return;
    auto *header = new QListWidgetItem(_results);
    ListRowDelegate::setHeader(header, section.title, QString::number(section.total) + QStringLiteral(" results"));
    header->setData(Qt::AccessibleDescriptionRole, QStringLiteral("header"));
    for (int index : section.shown) {
        const SearchRow row = rowAt(index);
        auto *item = new QListWidgetItem(_results);
        // With no glyph the index is taken as a position in quickActions(), so only the actions
        // section may pass an empty one; for another section it would pick an unrelated icon or
        // run past the end.
        const QString symbol = glyph.isEmpty() ? actionGlyph(UniversalSearchIndex::quickActions()[index].icon) : glyph;
        ListRowDelegate::setRow(item, symbol, row.title, row.subtitle, row.badge, row.badgeColor);
        // The route and extra are stored on the item itself, so a later activation needs neither
        // the index nor the snapshot the row came from.
        item->setData(RouteRole, row.route);
        item->setData(ExtraRole, row.extra);
    }
    // A spacer between sections. It has no flags, so it can be neither selected nor activated, and
    // the header role keeps the delegate from treating it as a normal row.
    auto *gap = new QListWidgetItem(_results);
    gap->setFlags(Qt::NoItemFlags);
    gap->setData(ListRowDelegate::HeaderRole, true);
    gap->setSizeHint(QSize(1, palette::spacing::kSmall));
}

void UniversalSearchDialog::rebuild()
{
    // Asked again on each rebuild, so data that arrives while the dialog is open shows at the next
    // key press or chip click. The local pointer also keeps the snapshot alive while the index is
    // being made from it.
    std::shared_ptr<const SearchData> snapshot = _source ? _source() : nullptr;
    // Snapshots are compared by address, not content, so unchanged data costs no new index. A null
    // snapshot leaves an existing index in place. The old index is handed to the new one's
    // constructor and is destroyed only after that has finished, when the assignment replaces it.
    if (!_index || (snapshot && snapshot.get() != &_index->data()))
        _index = std::make_unique<UniversalSearchIndex>(snapshot, _index.get());
    // Taken after the index may have been replaced; a reference from before would dangle. The
    // result indexes are positions in these same lists, so search and rows must use one index.
    const SearchData &d = _index->data();
    const SearchResults results = _index->search(_query, _category);

    _results->clear();
    addSection(results.actions, QString(),
        [](int i) { return SearchRowFormat::action(UniversalSearchIndex::quickActions()[i]); });
    // The list is dereferenced inside the lambda, which runs only for indexes the search returned,
    // so a section without rows never touches its list. The same holds for the three sections
    // below.
    addSection(results.products, QStringLiteral("📦"),
        [&](int i) { return SearchRowFormat::product((*d.products)[i], _symbol); });
    addSection(results.invoices, QStringLiteral("🧾"),
        [&](int i) { return SearchRowFormat::invoice((*d.invoices)[i], _symbol); });
    addSection(
        results.contacts, QStringLiteral("👥"), [&](int i) { return SearchRowFormat::contact((*d.contacts)[i]); });
    addSection(results.expenses, QStringLiteral("💸"),
        [&](int i) { return SearchRowFormat::expense((*d.expenses)[i], _symbol); });

    // The list's visibility is also read by eventFilter(): while the empty state shows, Down stays
    // with the field.
    const bool empty = results.isEmpty();
    _results->setVisible(!empty);
    _empty->setVisible(empty);
    _emptyLine->setText(QStringLiteral("No matches found for \"") + _query + QStringLiteral("\""));
}

bool UniversalSearchDialog::eventFilter(QObject *watched, QEvent *event)
{
    // Returning true ends the key's journey here. Down is consumed once it moves to the rows, and
    // Enter reaches neither the field's returnPressed nor the dialog's own key handling, so a row
    // has to be entered before Enter can open it.
    if (watched == _field && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Down && _results->isVisible()) {
            enterRows();
            return true;
        }
        // Enter in the field does nothing of its own.
        if (key == Qt::Key_Return || key == Qt::Key_Enter)
            return true;
    }
    return QDialog::eventFilter(watched, event);
}

void UniversalSearchDialog::enterRows()
{
    // Headers and gaps have no route and are passed over. If the list starts with a section, row 0
    // is its header and row 1 gets the focus; if no row qualifies, the focus stays in the field.
    for (int row = 0; row < _results->count(); ++row) {
        QListWidgetItem *item = _results->item(row);
        if ((item->flags() & Qt::ItemIsEnabled) && !item->data(RouteRole).toString().isEmpty()) {
            // Made current before the list gets the focus, since a view that is focused without a
            // current item picks one for itself.
            _results->setCurrentItem(item);
            _results->setFocus(Qt::TabFocusReason);
            return;
        }
    }
}

void UniversalSearchDialog::activate(QListWidgetItem *item)
{
    if (!item || !(item->flags() & Qt::ItemIsEnabled))
        return;
    // An empty route marks a header, or a row that leads nowhere; clicking it leaves the dialog
    // open.
    const QString route = item->data(RouteRole).toString();
    if (route.isEmpty())
        return;
    const QVariant extra = item->data(ExtraRole);
    // The delayed call uses copies of the route and extra and a guarded router pointer, and
    // captures nothing of the dialog. It therefore still works if the dialog has been deleted by
    // then, and does nothing if the router has.
    QPointer<RouterService> router(_router);
    accept();
    // After the dialog is gone, so the pushed page gets the focus.
    QTimer::singleShot(0, router, [router, route, extra] {
        if (router)
            router->push(route, extra);
    });
}

} // namespace tarvello
