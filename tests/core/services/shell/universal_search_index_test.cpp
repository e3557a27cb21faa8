// Universal search matching, sections and row texts.
#include "core/services/universal_search_index.h"

#include <gtest/gtest.h>

using namespace tarvello;

namespace {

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

TEST(UniversalSearch, AmountsMatchAsPlainDecimalText)
{
    const UniversalSearchIndex index(sample());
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
    EXPECT_EQ(UniversalSearchIndex::quickActions()[gst.actions.shown[0]].title,
        QStringLiteral("Business Profile & Workspace"));
    EXPECT_EQ(index.search(QStringLiteral("SALT"), SearchCategory::products).products.total, 1);
    EXPECT_EQ(index.search(QStringLiteral("salt"), SearchCategory::invoices).products.total, 0);
    const UniversalSearchIndex nothing(std::make_shared<SearchData>());
    EXPECT_TRUE(nothing.search(QString(), SearchCategory::products).isEmpty());
}

TEST(UniversalSearch, RowTexts)
{
    EXPECT_EQ(SearchRowFormat::money(1250, QStringLiteral("₹")), QStringLiteral("₹1,250"));
    const SearchRow product = SearchRowFormat::product((*sample()->products)[0], QStringLiteral("₹"));
    EXPECT_EQ(product.badge, QStringLiteral("Stock: 12"));
    EXPECT_EQ(product.subtitle, QStringLiteral("SKU: TS1 • Grocery • ₹28"));
    SearchProduct negative;
    negative.currentStock = -3;
    EXPECT_EQ(SearchRowFormat::product(negative, QStringLiteral("₹")).badge, QStringLiteral("Out of Stock"));
    SearchProduct service;
    service.tracksStock = false;
    EXPECT_EQ(SearchRowFormat::product(service, QStringLiteral("₹")).badge, QString());
    EXPECT_EQ(
        SearchRowFormat::product(negative, QStringLiteral("₹")).subtitle, QStringLiteral("SKU: N/A • General • ₹0"));

    EXPECT_EQ(SearchRowFormat::invoice(invoice("A", 1, "paid"), QStringLiteral("$")).badge, QStringLiteral("PAID"));
    EXPECT_EQ(SearchRowFormat::invoice(invoice("A", 1, "partially_paid"), QStringLiteral("$")).badge,
        QStringLiteral("PENDING"));
    EXPECT_EQ(
        SearchRowFormat::invoice(invoice("A", 1, "cancelled"), QStringLiteral("$")).badge, QStringLiteral("CANCELLED"));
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
    EXPECT_EQ(SearchRowFormat::contact(bare).subtitle, QStringLiteral("Phone: N/A • "));
    EXPECT_EQ(SearchRowFormat::expense(SearchExpense {}, QStringLiteral("₹")).title, QStringLiteral("Expense Record"));
}

} // namespace
