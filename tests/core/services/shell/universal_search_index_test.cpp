// Universal search matching, sections and row texts.
#include "core/services/universal_search_index.h"

#include <gtest/gtest.h>

using namespace tarvello;

namespace {

// The customer name and notes stay unset, so only the number and the amount can match a search.
// The fixed date is the one the row text test expects as "14 Dec 2026".
SearchInvoice invoice(const char *number, double total, const char *status = "pending")
{
    SearchInvoice i;
    i.invoiceNumber = QString::fromLatin1(number);
    i.totalAmount = total;
    i.status = QString::fromLatin1(status);
    i.invoiceDate = QStringLiteral("2026-12-14T10:00:00");
    return i;
}

std::shared_ptr<SearchData> sample()
{
    // Contacts are left unset to stand for a list that has not been loaded. The amounts overlap on
    // purpose, as "1250" is also part of 11250.75, and ten expenses are more than the eight rows a
    // section shows.
    auto data = std::make_shared<SearchData>();
    data->invoices = QList<SearchInvoice> { invoice("INV-1", 1250), invoice("INV-2", 11250.75), invoice("INV-3", 99) };
    QList<SearchExpense> expenses;
    for (int i = 0; i < 10; ++i)
        expenses.append(SearchExpense { QStringLiteral("Rent %1").arg(i), 5000, QStringLiteral("2026-12-01") });
    data->expenses = expenses;
    data->products = QList<SearchProduct> { { QStringLiteral("p1"), QStringLiteral("Tata Salt"), QStringLiteral("TS1"),
        QStringLiteral("890123"), QStringLiteral("Grocery"), 28, 12.9 } };
    return data;
}

// The results as a plain scan gives them: each record's fields lower-cased and joined, one
// substring test per record, the first eight of each list in list order.
SearchSection plainSection(const QStringList &texts, const QString &query, int limit)
{
    // `total` counts every match, while `shown` stops at the limit and holds positions in the
    // list, not records. Twelve matches with a limit of 8 give a total of 12 and eight positions.
    // A negative limit means no cap.
    SearchSection section;
    const QString q = query.toLower();
    for (qsizetype i = 0; i < texts.size(); ++i)
        if (q.isEmpty() || texts[i].contains(q)) {
            ++section.total;
            if (limit < 0 || section.shown.size() < limit)
                section.shown.append(int(i));
        }
    return section;
}

QString joined(const QStringList &fields)
{
    // The unit separator keeps a match inside one field: "Tata Salt" and "TS-1" are joined with
    // U+001F between them, so "saltts" finds nothing. Empty fields are skipped.
    QStringList kept;
    for (const QString &field : fields)
        if (!field.isEmpty())
            kept.append(field.toLower());
    return kept.join(QChar(0x1F));
}

// One text per record in list order, so a position in these lists is also the record's position in
// the data.
struct PlainTexts
{
    QStringList products, invoices, contacts, expenses;
};

PlainTexts plainTexts(const SearchData &d)
{
    PlainTexts t;
    // value_or turns a list that is not loaded into an empty one. It returns a temporary, which
    // the range-based for keeps alive until the loop ends.
    for (const SearchProduct &p : d.products.value_or(QList<SearchProduct>()))
        t.products.append(joined({ p.name, p.sku, p.category, p.barcode }));
    for (const SearchInvoice &i : d.invoices.value_or(QList<SearchInvoice>()))
        t.invoices.append(joined({ i.invoiceNumber, i.customerName.value_or(QString()), i.notes.value_or(QString()),
            UniversalSearchIndex::amountText(i.totalAmount) }));
    for (const SearchContact &c : d.contacts.value_or(QList<SearchContact>()))
        t.contacts.append(joined(
            { c.name, c.phone.value_or(QString()), c.email.value_or(QString()), c.company.value_or(QString()) }));
    for (const SearchExpense &e : d.expenses.value_or(QList<SearchExpense>()))
        t.expenses.append(joined({ e.description.value_or(QString()), UniversalSearchIndex::amountText(e.amount) }));
    return t;
}

void expectSameAsPlainScan(const UniversalSearchIndex &index, const QString &query)
{
    // The expected texts are built from the index's own snapshot, so the helper also works for an
    // index made after a change.
    const PlainTexts t = plainTexts(index.data());
    const SearchResults got = index.search(query, SearchCategory::all);
    const int cap = UniversalSearchIndex::maxRowsPerSection;
    // Pairs each section of `got` with its expected counterpart. The pointers refer into `got`,
    // which must therefore outlive the array. Quick actions are not compared, as they do not come
    // from the data.
    const std::pair<const SearchSection *, SearchSection> sections[] {
        { &got.products, plainSection(t.products, query, cap) },
        { &got.invoices, plainSection(t.invoices, query, cap) },
        { &got.contacts, plainSection(t.contacts, query, cap) }, { &got.expenses, plainSection(t.expenses, query, cap) }
    };
    for (const auto &[section, plain] : sections) {
        EXPECT_EQ(section->total, plain.total) << section->title.toStdString() << " / " << query.toStdString();
        EXPECT_EQ(section->shown, plain.shown) << section->title.toStdString() << " / " << query.toStdString();
    }
}

// The arguments follow the order of the fields. Category, price and stock are fixed, so the query
// "grocery" matches every product made here.
SearchProduct product(const QString &id, const QString &name, const QString &sku, const QString &barcode)
{
    return { id, name, sku, barcode, QStringLiteral("Grocery"), 10, 5 };
}

SearchContact contact(const QString &id, const QString &name, const QString &phone)
{
    return { id, name, phone, std::nullopt, std::nullopt, false, {} };
}

// Names, codes, phones, Devanagari, mixed case, more matches than a section shows.
std::shared_ptr<SearchData> shop()
{
    auto data = std::make_shared<SearchData>();
    QList<SearchProduct> products { product(QStringLiteral("p1"), QStringLiteral("Tata Salt"), QStringLiteral("TS-1"),
                                        QStringLiteral("8901234567890")),
        product(QStringLiteral("p2"), QStringLiteral("चाय पत्ती"), QStringLiteral("CHAI-01"), QStringLiteral("8906001")),
        product(QStringLiteral("p3"), QStringLiteral("AMUL Taaza दूध"), QString(), QStringLiteral("8901262010016")),
        product(QStringLiteral("p4"), QStringLiteral("Gift 🎁 Box"), QStringLiteral("gb1"), QString()) };
    // Twelve products share the word "Sugar", which takes that query past the eight-row cap. The
    // numbering also makes "sg1" match SG1, SG10 and SG11.
    for (int i = 0; i < 12; ++i)
        products.append(product(QStringLiteral("s%1").arg(i), QStringLiteral("Sugar %1 kg").arg(i),
            QStringLiteral("SG%1").arg(i), QStringLiteral("89050%1").arg(i)));
    data->products = products;
    data->contacts = QList<SearchContact> { contact(QStringLiteral("c1"), QStringLiteral("Ramesh Kirana"),
                                                QStringLiteral("9876543210")),
        contact(QStringLiteral("c2"), QStringLiteral("सुरेश"), QStringLiteral("+91 98111 22233")),
        contact(QStringLiteral("c3"), QStringLiteral("RAMESH"), QString()) };
    data->invoices = QList<SearchInvoice> { invoice("INV-2026-001", 1250), invoice("inv-2026-002", 98.5) };
    // The second expense has no description and can only be found by its amount. "98" finds it,
    // and also an invoice and two phone numbers.
    data->expenses = QList<SearchExpense> { { QStringLiteral("Rent चाय"), 5000, QStringLiteral("2026-12-01") },
        { std::nullopt, 98, QStringLiteral("2026-12-02") } };
    return data;
}

const QStringList &shopQueries()
{
    // The queries cover one- and two-character text, parts of Devanagari words, an emoji that
    // takes two UTF-16 units, mixed case, and text with no match. The list is static so that the
    // returned reference stays valid.
    static const QStringList queries { QString(), QStringLiteral("a"), QStringLiteral("TA"), QStringLiteral("tata s"),
        QStringLiteral("salt"), QStringLiteral("8901"), QStringLiteral("98"), QStringLiteral("543"),
        QStringLiteral("+91 98"), QStringLiteral("चाय"), QStringLiteral("दू"), QStringLiteral("सुरेश"),
        QStringLiteral("ramesh"), QStringLiteral("RaMeSh k"), QStringLiteral("inv-2026"), QStringLiteral("INV-2026-00"),
        QStringLiteral("1250"), QStringLiteral("98.5"), QStringLiteral("🎁"), QStringLiteral("sugar"),
        QStringLiteral("sg1"), QStringLiteral("zzz"), QStringLiteral("kg"), QStringLiteral("ts-1"),
        QStringLiteral("grocery") };
    return queries;
}

TEST(UniversalSearch, ResultsAreThoseOfAPlainScanInOrder)
{
    const UniversalSearchIndex index(shop());
    for (const QString &query : shopQueries())
        expectSameAsPlainScan(index, query);
}

TEST(UniversalSearch, AChangedListIsFoundAtOnceAndTheOthersAreKept)
{
    const auto before = shop();
    const UniversalSearchIndex first(before);
    ASSERT_EQ(first.search(QStringLiteral("ramesh"), SearchCategory::customers).contacts.total, 2);

    // A new product, a renamed party and a deleted expense, each a list of its own holder.
    auto after = std::make_shared<SearchData>(*before);
    // Editing a copy of the list leaves `before` untouched, which the last check of this test
    // needs. Invoices are not changed, so one list stays as it was.
    QList<SearchProduct> products = *after->products;
    // Inserting at position 1 moves every later product down by one, so positions carried over
    // from the earlier index would be wrong.
    products.insert(1,
        product(
            QStringLiteral("p9"), QStringLiteral("Parle-G बिस्किट"), QStringLiteral("PG-5"), QStringLiteral("8904063")));
    after->products = products;
    QList<SearchContact> contacts = *after->contacts;
    contacts[0].name = QStringLiteral("Mahesh Kirana");
    after->contacts = contacts;
    QList<SearchExpense> expenses = *after->expenses;
    expenses.removeFirst();
    after->expenses = expenses;

    // The earlier index is passed in along with the new data. Whatever is taken over from it, the
    // answers must equal those of a plain scan of the new data.
    const UniversalSearchIndex next(after, &first);
    const SearchResults parle = next.search(QStringLiteral("बिस्किट"), SearchCategory::products);
    ASSERT_EQ(parle.products.total, 1);
    EXPECT_EQ(parle.products.shown, (QList<int> { 1 }));
    // After the rename only the contact "RAMESH" at position 2 matches, where two contacts matched
    // before.
    EXPECT_EQ(next.search(QStringLiteral("ramesh"), SearchCategory::customers).contacts.shown, (QList<int> { 2 }));
    EXPECT_EQ(next.search(QStringLiteral("mahesh"), SearchCategory::customers).contacts.shown, (QList<int> { 0 }));
    EXPECT_EQ(next.search(QStringLiteral("rent"), SearchCategory::expenses).expenses.total, 0);
    for (const QString &query : shopQueries())
        expectSameAsPlainScan(next, query);
    // The index before still answers for its own snapshot.
    EXPECT_EQ(first.search(QStringLiteral("rent"), SearchCategory::expenses).expenses.total, 1);
}

TEST(UniversalSearch, AmountsMatchAsPlainDecimalText)
{
    const UniversalSearchIndex index(sample());
    // The amounts are searched as the texts "1250.0" and "11250.75". "1250" is in both, "1250.0"
    // only in the first, and "1250.00" in neither, since no second decimal is added to a whole
    // amount.
    const SearchResults hit = index.search(QStringLiteral("1250"), SearchCategory::invoices);
    EXPECT_EQ(hit.invoices.total, 2);
    EXPECT_EQ(index.search(QStringLiteral("1250.0"), SearchCategory::invoices).invoices.total, 1);
    EXPECT_EQ(index.search(QStringLiteral("11250.75"), SearchCategory::invoices).invoices.total, 1);
    EXPECT_EQ(index.search(QStringLiteral("1250.00"), SearchCategory::invoices).invoices.total, 0);
}

TEST(UniversalSearch, EmptyQueryShowsEverythingEightRowsAtMost)
{
    const UniversalSearchIndex index(sample());
    const SearchResults all = index.search(QString(), SearchCategory::all);
    EXPECT_EQ(all.actions.total, 7);
    EXPECT_EQ(all.actions.shown.size(), 7);
    EXPECT_EQ(all.expenses.total, 10);
    EXPECT_EQ(all.expenses.shown.size(), 8);
    EXPECT_EQ(all.contacts.total, 0); // holder not loaded
}

TEST(UniversalSearch, CategoryAndCaseAndActions)
{
    const UniversalSearchIndex index(sample());
    const SearchResults gst = index.search(QStringLiteral("gst"), SearchCategory::all);
    ASSERT_EQ(gst.actions.total, 1);
    // `shown` holds positions in quickActions(), so the row is looked up there. The action is
    // found by "gst" although its title does not contain it.
    EXPECT_EQ(UniversalSearchIndex::quickActions()[gst.actions.shown[0]].title,
        QStringLiteral("Business Profile & Workspace"));
    EXPECT_EQ(index.search(QStringLiteral("SALT"), SearchCategory::products).products.total, 1);
    // The product would match "salt", but the chosen category leaves the products section empty.
    EXPECT_EQ(index.search(QStringLiteral("salt"), SearchCategory::invoices).products.total, 0);
    const UniversalSearchIndex nothing(std::make_shared<SearchData>());
    // Quick actions must stay out of a products search. An empty query matches all seven of them,
    // so the result would not be empty otherwise.
    EXPECT_TRUE(nothing.search(QString(), SearchCategory::products).isEmpty());
}

TEST(UniversalSearch, RowTexts)
{
    EXPECT_EQ(SearchRowFormat::money(1250, QStringLiteral("₹")), QStringLiteral("₹1,250"));
    // The stock of 12.9 is cut down to 12 and not rounded up to 13.
    const SearchRow product = SearchRowFormat::product((*sample()->products)[0], QStringLiteral("₹"));
    EXPECT_EQ(product.badge, QStringLiteral("Stock: 12"));
    EXPECT_EQ(product.subtitle, QStringLiteral("SKU: TS1 • Grocery • ₹28"));
    // Only the stock is set, so this product also shows the fallbacks for the other fields: "N/A"
    // for the SKU, "General" for the category and a price of 0.
    SearchProduct negative;
    negative.currentStock = -3;
    EXPECT_EQ(SearchRowFormat::product(negative, QStringLiteral("₹")).badge, QStringLiteral("Out of Stock"));
    SearchProduct service;
    // A product that does not track stock gets no badge, so its stock figure is not reported as
    // "Out of Stock".
    service.tracksStock = false;
    EXPECT_EQ(SearchRowFormat::product(service, QStringLiteral("₹")).badge, QString());
    EXPECT_EQ(
        SearchRowFormat::product(negative, QStringLiteral("₹")).subtitle, QStringLiteral("SKU: N/A • General • ₹0"));

    EXPECT_EQ(SearchRowFormat::invoice(invoice("A", 1, "paid"), QStringLiteral("$")).badge, QStringLiteral("PAID"));
    // A partly paid invoice carries the pending badge; paid and cancelled have badges of their
    // own.
    EXPECT_EQ(SearchRowFormat::invoice(invoice("A", 1, "partially_paid"), QStringLiteral("$")).badge,
        QStringLiteral("PENDING"));
    EXPECT_EQ(
        SearchRowFormat::invoice(invoice("A", 1, "cancelled"), QStringLiteral("$")).badge, QStringLiteral("CANCELLED"));
    // With no customer name the title falls back to "Walk-in Client". Money is rounded to whole
    // units, so 11250.75 becomes 11,251, unlike stock, which is cut down.
    const SearchRow inv = SearchRowFormat::invoice(invoice("INV-9", 11250.75), QStringLiteral("₹"));
    EXPECT_EQ(inv.title, QStringLiteral("INV-9 — Walk-in Client"));
    EXPECT_EQ(inv.subtitle, QStringLiteral("14 Dec 2026 • Total: ₹11,251"));

    SearchContact company { QStringLiteral("c1"), QStringLiteral("Ravi"), QStringLiteral("98"), std::nullopt,
        QStringLiteral("Ravi Traders"), true, {} };
    EXPECT_EQ(SearchRowFormat::contact(company).subtitle, QStringLiteral("Phone: 98 • Ravi Traders"));
    EXPECT_EQ(SearchRowFormat::contact(company).badge, QStringLiteral("Vendor"));
    EXPECT_EQ(SearchRowFormat::contact(company).route, QStringLiteral("/finance/contacts/c1"));
    SearchContact bare { QStringLiteral("c2"), QStringLiteral("Anu"), std::nullopt, std::nullopt, std::nullopt, false,
        {} };
    // The separator is written even when no company follows it, so the expected text ends with a
    // bullet and a space.
    EXPECT_EQ(SearchRowFormat::contact(bare).subtitle, QStringLiteral("Phone: N/A • "));
    EXPECT_EQ(SearchRowFormat::expense(SearchExpense {}, QStringLiteral("₹")).title, QStringLiteral("Expense Record"));
}

} // namespace
