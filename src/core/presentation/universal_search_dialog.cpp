// The universal search dialog.
#include "core/presentation/universal_search_dialog.h"

#include "core/services/router_service.h"

#include <QtCore/QPointer>
#include <QtCore/QTimer>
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

enum Role { RouteRole = Qt::UserRole + 1, ExtraRole, BadgeRole };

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
    if (parent) {
        const QWidget *top = parent->window();
        const int margin = top->width() < 700 ? 16 : 40;
        resize(qMin(680, top->width() - 2 * margin), qMin(int(top->height() * 0.82), top->height() - 60));
    } else {
        resize(680, 560);
    }

    auto *layout = new QVBoxLayout(this);
    auto *header = new QHBoxLayout;
    auto *magnifier = new QLabel(QStringLiteral("⌕"));
    _field = new QLineEdit;
    _field->setObjectName(QStringLiteral("searchLineEdit"));
    _field->setPlaceholderText(QStringLiteral("Search items, invoices, customers, expenses, actions..."));
    _clear = new QPushButton(QStringLiteral("✕"));
    _clear->setObjectName(QStringLiteral("clearSearchButton"));
    _clear->setToolTip(QStringLiteral("Clear search"));
    _clear->setVisible(false);
    auto *close = new QPushButton(QStringLiteral("Esc"));
    close->setObjectName(QStringLiteral("closeSearchButton"));
    close->setToolTip(QStringLiteral("Close (Esc)"));
    header->addWidget(magnifier);
    header->addWidget(_field, 1);
    header->addWidget(_clear);
    header->addWidget(close);
    layout->addLayout(header);

    auto *chipRow = new QWidget;
    auto *chips = new QHBoxLayout(chipRow);
    chips->setContentsMargins(0, 0, 0, 0);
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
        chip->setChecked(category == SearchCategory::all);
        group->addButton(chip);
        chips->addWidget(chip);
        connect(chip, &QPushButton::clicked, this, [this, category = category] {
            _category = category;
            rebuild();
        });
    }
    chips->addStretch(1);
    auto *chipScroll = new QScrollArea;
    chipScroll->setWidget(chipRow);
    chipScroll->setWidgetResizable(true);
    chipScroll->setFrameShape(QFrame::NoFrame);
    chipScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    chipScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    chipScroll->setFixedHeight(chipRow->sizeHint().height() + 6);
    layout->addWidget(chipScroll);

    auto *divider = new QFrame;
    divider->setFrameShape(QFrame::HLine);
    layout->addWidget(divider);

    _results = new QListWidget;
    _results->setObjectName(QStringLiteral("searchResultsList"));
    _results->setWordWrap(false);
    _results->setTextElideMode(Qt::ElideRight);
    layout->addWidget(_results, 1);

    _empty = new QWidget;
    _empty->setObjectName(QStringLiteral("searchEmptyState"));
    auto *emptyLayout = new QVBoxLayout(_empty);
    emptyLayout->setAlignment(Qt::AlignCenter);
    auto *emptyIcon = new QLabel(QStringLiteral("⌕"));
    emptyIcon->setAlignment(Qt::AlignCenter);
    _emptyLine = new QLabel;
    _emptyLine->setObjectName(QStringLiteral("noMatchesLabel"));
    _emptyLine->setStyleSheet(QStringLiteral("font-weight: 700;"));
    _emptyLine->setTextFormat(Qt::PlainText);
    _emptyLine->setAlignment(Qt::AlignCenter);
    auto *hint = new QLabel(QStringLiteral("Try searching with a different name, invoice number, or action."));
    hint->setProperty("role", QStringLiteral("secondary"));
    hint->setAlignment(Qt::AlignCenter);
    emptyLayout->addWidget(emptyIcon);
    emptyLayout->addWidget(_emptyLine);
    emptyLayout->addWidget(hint);
    layout->addWidget(_empty, 1);

    auto *footer = new QHBoxLayout;
    auto *footerText = new QLabel(QStringLiteral("⌨ Universal Search across all business data"));
    footerText->setProperty("role", QStringLiteral("secondary"));
    auto *escBadge = new QLabel(QStringLiteral("ESC to Close"));
    escBadge->setStyleSheet(QStringLiteral("border: 1px solid palette(mid); border-radius: 6px; padding: 2px 6px;"));
    footer->addWidget(footerText, 1);
    footer->addWidget(escBadge);
    layout->addLayout(footer);

    connect(_field, &QLineEdit::textChanged, this, [this](const QString &text) {
        _query = text.trimmed();
        _clear->setVisible(!_query.isEmpty());
        rebuild();
    });
    connect(_clear, &QPushButton::clicked, this, [this] {
        _field->clear();
        _field->setFocus();
    });
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    connect(_results, &QListWidget::itemActivated, this, &UniversalSearchDialog::activate);
    connect(_results, &QListWidget::itemClicked, this, &UniversalSearchDialog::activate);

    rebuild();
    // Typing starts at once.
    QTimer::singleShot(0, _field, [field = QPointer<QLineEdit>(_field)] {
        if (field)
            field->setFocus();
    });
    _field->setFocus();
}

void UniversalSearchDialog::addSection(const SearchSection &section, const std::function<SearchRow(int)> &rowAt)
{
    if (section.total == 0)
        return;
    auto *header = new QListWidgetItem(
        section.title + QStringLiteral("    ") + QString::number(section.total) + QStringLiteral(" results"));
    header->setFlags(Qt::NoItemFlags);
    QFont bold = _results->font();
    bold.setBold(true);
    header->setFont(bold);
    header->setData(Qt::AccessibleDescriptionRole, QStringLiteral("header"));
    _results->addItem(header);
    for (int index : section.shown) {
        const SearchRow row = rowAt(index);
        auto *item = new QListWidgetItem(row.title + QStringLiteral("   [") + row.badge + QStringLiteral("]\n")
            + row.subtitle + QStringLiteral("   →"));
        item->setData(RouteRole, row.route);
        item->setData(ExtraRole, row.extra);
        item->setData(BadgeRole, row.badge);
        item->setForeground(QColor(row.badgeColor));
        _results->addItem(item);
    }
    auto *gap = new QListWidgetItem;
    gap->setFlags(Qt::NoItemFlags);
    gap->setSizeHint(QSize(1, 8));
    _results->addItem(gap);
}

void UniversalSearchDialog::rebuild()
{
    std::shared_ptr<const SearchData> data = _source ? _source() : nullptr;
    if (!_index || (data && data.get() != &_index->data()))
        _index = std::make_unique<UniversalSearchIndex>(data);
    const SearchData &d = _index->data();
    const SearchResults results = _index->search(_query, _category);

    _results->clear();
    addSection(results.actions, [](int i) { return SearchRowFormat::action(UniversalSearchIndex::quickActions()[i]); });
    addSection(results.products, [&](int i) { return SearchRowFormat::product((*d.products)[i], _symbol); });
    addSection(results.invoices, [&](int i) { return SearchRowFormat::invoice((*d.invoices)[i], _symbol); });
    addSection(results.contacts, [&](int i) { return SearchRowFormat::contact((*d.contacts)[i]); });
    addSection(results.expenses, [&](int i) { return SearchRowFormat::expense((*d.expenses)[i], _symbol); });

    const bool empty = results.isEmpty();
    _results->setVisible(!empty);
    _empty->setVisible(empty);
    _emptyLine->setText(QStringLiteral("No matches found for \"") + _query + QStringLiteral("\""));
}

void UniversalSearchDialog::activate(QListWidgetItem *item)
{
    if (!item || !(item->flags() & Qt::ItemIsEnabled))
        return;
    const QString route = item->data(RouteRole).toString();
    if (route.isEmpty())
        return;
    const QVariant extra = item->data(ExtraRole);
    QPointer<RouterService> router(_router);
    accept();
    // After the dialog is gone, so the pushed page gets the focus.
    QTimer::singleShot(0, router, [router, route, extra] {
        if (router)
            router->push(route, extra);
    });
}

} // namespace tarvello
