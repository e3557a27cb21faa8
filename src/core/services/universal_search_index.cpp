// The universal search matcher.
#include "core/services/universal_search_index.h"

#include "core/theme/palette.h"
#include "core/utils/date_text.h"
#include "core/utils/number_text.h"

#include <QtCore/QDateTime>
#include <QtCore/QLocale>

#include <algorithm>
#include <cmath>

namespace tarvello {
namespace {

// Fields are joined with a separator no typed query holds, so a match never spans two.
const QChar separator(0x1F);

// Empty fields add neither text nor a separator, so { "Pen", "", "Tools" } becomes "pen", U+001F,
// "tools". Lower-casing here pairs with the lower-cased query in search(); change both together or
// matches are lost.
QString haystack(std::initializer_list<QString> fields)
{
    QString text;
    for (const QString &field : fields) {
        if (field.isEmpty())
            continue;
        if (!text.isEmpty())
            text.append(separator);
        text.append(field.toLower());
    }
    return text;
}

// Packs the lists' texts; a list the previous index was made over is taken from it.
template<typename Item, typename Text>
std::shared_ptr<const FoldedTextIndex> packed(const std::optional<QList<Item>> &list,
    const std::optional<QList<Item>> *before, const std::shared_ptr<const FoldedTextIndex> &beforePacked, Text text)
{
    // An absent list gets an empty index instead of a null pointer, because search() dereferences
    // the packed texts without a check.
    if (!list)
        return std::make_shared<FoldedTextIndex>();
    // This compares storage, not records: a list rebuilt with equal contents is packed again. The
    // previous index still holds its snapshot here, so the old storage cannot have been freed and
    // its address taken by the new list.
    if (before && *before && beforePacked && list->isSharedWith(**before))
        return beforePacked;
    auto index = std::make_shared<FoldedTextIndex>();
    // The second figure is an estimate of 32 per record, so 1,000 records ask for 32,000.
    index->reserve(list->size(), list->size() * 32);
    // Each record is appended in list order, even when its text is empty, because matchList()
    // hands out positions in the index as positions in the source list.
    for (const Item &item : *list)
        index->append(text(item));
    return index;
}

// A negative limit means no cap. The cap applies to the rows in `shown` and not to `total`: 20
// matches with a limit of 8 give total 20 and 8 rows.
SearchSection matchList(const QString &title, const FoldedTextIndex &texts, const QByteArray &q, int limit)
{
    SearchSection section;
    section.title = title;
    // An empty query needs no scan: the rows are the first ones in list order. With 3 records and
    // a limit of 8 the smaller number wins, giving 0, 1, 2.
    if (q.isEmpty()) {
        section.total = int(texts.size());
        const qsizetype shown = limit < 0 ? texts.size() : std::min<qsizetype>(limit, texts.size());
        for (qsizetype i = 0; i < shown; ++i)
            section.shown.append(int(i));
        return section;
    }
    texts.forEachMatch(q, [&](qsizetype i) {
        ++section.total;
        if (limit < 0 || section.shown.size() < limit)
            section.shown.append(int(i));
        // The scan has to go on once `shown` is full, since later matches still count towards
        // `total`.
        return true;
    });
    return section;
}

} // namespace

// A category left out of the search keeps total 0, so after a filtered search this answers for the
// chosen category alone.
bool SearchResults::isEmpty() const
{
    return actions.total == 0 && products.total == 0 && invoices.total == 0 && contacts.total == 0
        && expenses.total == 0;
}

const QList<QuickAction> &UniversalSearchIndex::quickActions()
{
    // Built once, on the first call, so the returned reference stays valid. The constructor packs
    // the actions in this order, and the indices in the actions section refer to it.
    static const QList<QuickAction> actions {
        { QStringLiteral("Create New Invoice"), QStringLiteral("Generate bill & send to customer"),
            QStringLiteral("/finance/add"), QStringLiteral("note_add"), palette::kind::kInvoice },
        { QStringLiteral("Add New Product / Item"), QStringLiteral("Create inventory item with stock & price"),
            QStringLiteral("/items/add"), QStringLiteral("add_box"), palette::kind::kProduct },
        { QStringLiteral("Add Customer or Vendor"), QStringLiteral("Add contact details & track credit"),
            QStringLiteral("/finance/contacts/add"), QStringLiteral("person_add"), palette::kind::kContact },
        { QStringLiteral("Record Expense"), QStringLiteral("Log business spend & category"),
            QStringLiteral("/finance/expenses/add"), QStringLiteral("money_off"), palette::kind::kExpense },
        { QStringLiteral("View Reports & Analytics"), QStringLiteral("P&L, sales charts & tax reports"),
            QStringLiteral("/reports"), QStringLiteral("bar_chart"), palette::kind::kReport },
        { QStringLiteral("Business Profile & Workspace"), QStringLiteral("Business name, GSTIN, and settings"),
            QStringLiteral("/profile"), QStringLiteral("business"), palette::kind::kProfile },
        { QStringLiteral("Help Center & Guides"), QStringLiteral("FAQ, tutorials, and support"),
            QStringLiteral("/more/help"), QStringLiteral("help"), palette::kind::kHelp },
    };
    return actions;
}

QString UniversalSearchIndex::amountText(double amount)
{
    // This text is for matching. Rows show money(), which rounds and groups, so the digits on
    // screen can differ from the digits a query is compared with.
    return numberText(amount);
}

// `previous` is read during construction only. Reused texts are shared by pointer, so the older
// index may be destroyed afterwards.
UniversalSearchIndex::UniversalSearchIndex(std::shared_ptr<const SearchData> data, const UniversalSearchIndex *previous)
    : _data(std::move(data))
{
    // Null data becomes a snapshot with all four lists absent, which keeps data() and the
    // `previous` access below free of null checks.
    if (!_data)
        _data = std::make_shared<SearchData>();
    const SearchData *before = previous ? previous->_data.get() : nullptr;
    // Reuse is decided by the list alone, so a text function may depend on nothing but its record.
    // If it read a setting, say, a reused index would keep the old text.
    _products = packed(_data->products, before ? &before->products : nullptr, previous ? previous->_products : nullptr,
        [](const SearchProduct &p) {
            return haystack({ p.name, p.sku, p.category, p.barcode });
        });
    _invoices = packed(_data->invoices, before ? &before->invoices : nullptr, previous ? previous->_invoices : nullptr,
        [](const SearchInvoice &i) {
            // An absent optional turns into an empty string, which haystack() drops. Status and
            // date are not part of the text, so typing "paid" finds an invoice only if its number,
            // customer or notes hold that word.
            return haystack({ i.invoiceNumber, i.customerName.value_or(QString()), i.notes.value_or(QString()),
                amountText(i.totalAmount) });
        });
    _contacts = packed(_data->contacts, before ? &before->contacts : nullptr, previous ? previous->_contacts : nullptr,
        [](const SearchContact &c) {
            return haystack(
                { c.name, c.phone.value_or(QString()), c.email.value_or(QString()), c.company.value_or(QString()) });
        });
    _expenses = packed(_data->expenses, before ? &before->expenses : nullptr, previous ? previous->_expenses : nullptr,
        [](const SearchExpense &e) {
            // An expense without a description can be found by its amount alone; the title that
            // expense() puts in its place is not searched.
            return haystack({ e.description.value_or(QString()), amountText(e.amount) });
        });
    auto actions = std::make_shared<FoldedTextIndex>();
    for (const QuickAction &a : quickActions())
        actions->append(haystack({ a.title, a.subtitle }));
    _actions = std::move(actions);
}

SearchResults UniversalSearchIndex::search(const QString &query, SearchCategory category) const
{
    // The query goes through the same folding as the records. Blanks are not removed here, so a
    // trailing one would have to match as well.
    const QByteArray q = FoldedTextIndex::pack(query.toLower());
    const auto takes = [category](SearchCategory own) { return category == SearchCategory::all || category == own; };
    SearchResults results;
    // Titles are set before the filter is applied, so a section that is not searched still has its
    // heading, with total 0 and no rows.
    results.actions.title = QStringLiteral("QUICK ACTIONS & NAVIGATION");
    results.products.title = QStringLiteral("ITEMS & INVENTORY");
    results.invoices.title = QStringLiteral("INVOICES & BILLS");
    results.contacts.title = QStringLiteral("CUSTOMERS & VENDORS");
    results.expenses.title = QStringLiteral("EXPENSES");
    // The actions are a short fixed list and are shown without a cap.
    if (takes(SearchCategory::actions))
        results.actions = matchList(results.actions.title, *_actions, q, -1);
    if (takes(SearchCategory::products))
        results.products = matchList(results.products.title, *_products, q, maxRowsPerSection);
    if (takes(SearchCategory::invoices))
        results.invoices = matchList(results.invoices.title, *_invoices, q, maxRowsPerSection);
    // This category covers the whole contact list, vendors included.
    if (takes(SearchCategory::customers))
        results.contacts = matchList(results.contacts.title, *_contacts, q, maxRowsPerSection);
    if (takes(SearchCategory::expenses))
        results.expenses = matchList(results.expenses.title, *_expenses, q, maxRowsPerSection);
    return results;
}

QString SearchRowFormat::money(double amount, const QString &symbol)
{
    // The locale is fixed so that grouping does not follow the system settings. Halves round away
    // from zero: 1234567.5 reads 1,234,568. NaN and infinity have no integer value for llround and
    // are shown as 0. The symbol comes before a minus sign.
    const QLocale locale(QLocale::English, QLocale::UnitedStates);
    return symbol + locale.toString(std::isfinite(amount) ? qint64(std::llround(amount)) : qint64(0));
}

QString SearchRowFormat::date(const QString &isoText)
{
    QDateTime when = QDateTime::fromString(isoText, Qt::ISODateWithMs);
    if (!when.isValid())
        when = QDateTime::fromString(isoText, Qt::ISODate);
    // As a last try the first ten characters are read as a bare date, so "2024-03-05 noon" still
    // gives 5 March 2024. Text that fails here too is returned unchanged, so the row shows what
    // was stored.
    if (!when.isValid())
        when = QDateTime(QDate::fromString(isoText.left(10), Qt::ISODate), QTime(0, 0));
    if (!when.isValid())
        return isoText;
    // The date is taken in the offset the text was written with and is not converted to local
    // time, so "2024-03-05T23:30:00Z" stays on 5 March.
    return englishDateText(when.date());
}

SearchRow SearchRowFormat::action(const QuickAction &action)
{
    return { action.title, action.subtitle, QStringLiteral("Action"), action.color, action.route, {} };
}

SearchRow SearchRowFormat::product(const SearchProduct &p, const QString &symbol)
{
    SearchRow row;
    row.title = p.name;
    row.subtitle = QStringLiteral("SKU: ") + (p.sku.isEmpty() ? QStringLiteral("N/A") : p.sku) + QStringLiteral(" • ")
        + (p.category.isEmpty() ? QStringLiteral("General") : p.category) + QStringLiteral(" • ")
        + money(p.sellingPrice, symbol);
    // A service keeps no stock, so it carries no stock badge.
    if (p.tracksStock && p.currentStock <= 0) {
        // Zero and negative stock both count as out of stock.
        row.badge = QStringLiteral("Out of Stock");
        row.badgeColor = palette::state::kError;
    } else if (p.tracksStock) {
        // The fraction is cut off, not rounded: 12.9 reads "Stock: 12".
        row.badge = QStringLiteral("Stock: ") + QString::number(qint64(std::trunc(p.currentStock)));
        row.badgeColor = palette::state::kSuccess;
    }
    row.route = QStringLiteral("/items");
    return row;
}

SearchRow SearchRowFormat::invoice(const SearchInvoice &i, const QString &symbol)
{
    SearchRow row;
    const QString customer = i.customerName.value_or(QString());
    row.title
        = i.invoiceNumber + QStringLiteral(" — ") + (customer.isEmpty() ? QStringLiteral("Walk-in Client") : customer);
    row.subtitle = date(i.invoiceDate) + QStringLiteral(" • Total: ") + money(i.totalAmount, symbol);
    // Blanks and case are ignored, so " Paid " counts as paid.
    const QString status = i.status.trimmed().toLower();
    if (status == QLatin1String("paid")) {
        row.badge = QStringLiteral("PAID");
        row.badgeColor = palette::state::kSuccess;
    } else if (status == QLatin1String("cancelled")) {
        // A cancelled bill is owed by nobody; calling it pending would mislead.
        row.badge = QStringLiteral("CANCELLED");
        row.badgeColor = palette::kind::kInactive;
    } else {
        // Any other status lands here, an empty or unknown one included.
        row.badge = QStringLiteral("PENDING");
        row.badgeColor = palette::state::kNotice;
    }
    row.route = QStringLiteral("/finance/invoices");
    return row;
}

SearchRow SearchRowFormat::contact(const SearchContact &c)
{
    SearchRow row;
    row.title = c.name;
    const QString phone = c.phone.value_or(QString());
    // The email takes precedence; the company is used when the email is absent or empty.
    QString tail;
    if (c.email && !c.email->isEmpty())
        tail = *c.email;
    else if (c.company && !c.company->isEmpty())
        tail = *c.company;
    row.subtitle
        = QStringLiteral("Phone: ") + (phone.isEmpty() ? QStringLiteral("N/A") : phone) + QStringLiteral(" • ") + tail;
    row.badge = c.isVendor ? QStringLiteral("Vendor") : QStringLiteral("Customer");
    row.badgeColor = c.isVendor ? palette::kind::kVendor : palette::kind::kCustomer;
    // Unlike the product, invoice and expense routes, this one names a single record, and `extra`
    // carries that record along.
    row.route = QStringLiteral("/finance/contacts/") + c.id;
    row.extra = c.record;
    return row;
}

SearchRow SearchRowFormat::expense(const SearchExpense &e, const QString &symbol)
{
    SearchRow row;
    row.title = e.description.value_or(QString());
    // The substitute title is for an absent description; one that is present but empty stays as it
    // is.
    if (!e.description)
        row.title = QStringLiteral("Expense Record");
    row.subtitle = date(e.date) + QStringLiteral(" • ") + money(e.amount, symbol);
    row.badge = QStringLiteral("Expense");
    row.badgeColor = palette::kind::kExpense;
    row.route = QStringLiteral("/finance/expenses");
    return row;
}

} // namespace tarvello
