// The table of edge cases the answer tests run: each case seeds fresh books, asks one
// answer and checks its card; and an advisor that answers what a test gives it.
#pragma once

#include "answer_fixture.h"

#include "core/services/ai/predictive_advisor.h"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <functional>
#include <vector>

namespace tarvello::test {

inline QString utf8(const char *text)
{
    return QString::fromUtf8(text);
}

using Handler = AiQueryResult (*)(const AiHandlerContext &);

// An advisor that answers what the test gave it.
class ScriptedAdvisor final : public PredictiveAdvisor
{
public:
    // The scan must be given; combos and festivals default to none, so a test names only the data
    // its answer reads.
    explicit ScriptedAdvisor(JsonMap scan, std::vector<JsonMap> combos = {}, std::vector<JsonMap> festivals = {})
        : _scan(std::move(scan))
        , _combos(std::move(combos))
        , _festivals(std::move(festivals))
    { }
    bool isAvailable() const override { return true; }
    std::vector<JsonMap> getFestivalDemandPredictions() override { return _festivals; }
    // An empty object, so an answer that looks for cashflow figures finds no keys.
    JsonMap getCashflowPredictions() override { return JsonMap::object(); }
    // Lists no more than asked, as the real scan does; the counts stay the whole scan's.
    JsonMap scanGstAnomalies(std::size_t listed) override
    {
        // Trims a copy, so the stored scan stays whole and a later call may ask for more.
        JsonMap scan = _scan;
        // The key is checked first because the [] of a changeable JSON object would add a missing
        // one as null. A value that is no array, or is short enough, is left alone. With
        // scanOf(10, 8) and 5 listed, five anomalies remain while anomalyCount still says 8.
        if (JsonMap *anomalies = scan.contains("anomalies") ? &scan["anomalies"] : nullptr;
            anomalies && anomalies->is_array() && anomalies->size() > listed)
            anomalies->erase(anomalies->begin() + std::ptrdiff_t(listed), anomalies->end());
        return scan;
    }
    std::vector<JsonMap> generateDeadStockCombos() override { return _combos; }

private:
    JsonMap _scan;
    std::vector<JsonMap> _combos;
    std::vector<JsonMap> _festivals;
};

// A scan result of `scanned` invoices of which `flagged` carry issues.
inline JsonMap scanOf(int scanned, int flagged)
{
    // `flagged` must not exceed `scanned`, or the clean count and the score turn negative.
    JsonMap anomalies = JsonMap::array();
    for (int i = 0; i < flagged; ++i) {
        JsonMap issues = JsonMap::array();
        issues.push_back("Product \"Rice\" has missing HSN code.");
        // The first invoice has two issues and the others one, so a card can be checked with both.
        // The second belongs to the walk-in customer, and the totals rise by one from 1234.5,
        // which tells the rows apart.
        if (i == 0)
            issues.push_back("Zero tax recorded on invoice > ₹1,000 (Verify if items are GST-exempt).");
        anomalies.push_back({ { "invoiceNumber", "INV-" + std::to_string(i + 1) },
            { "customerName", i == 1 ? "Walk-in Customer" : "Mehta Traders" }, { "totalAmount", 1234.5 + i },
            { "issues", issues } });
    }
    const int clean = scanned - flagged;
    // The score is a whole percentage, rounded down: 3 scanned with 1 flagged gives 2 * 100 / 3 =
    // 66. No invoices score 100, which also avoids dividing by zero. Ready for filing needs no
    // flagged invoice at all.
    return { { "complianceScore", scanned == 0 ? 100 : clean * 100 / scanned }, { "totalScanned", scanned },
        { "cleanInvoices", clean }, { "anomalyCount", flagged }, { "isReadyForFiling", flagged == 0 },
        { "anomalies", anomalies } };
}

// Public, so that the seed and check functions of a case table reach them.
class AnswerCaseTest : public AnswerTest
{
public:
    using AnswerTest::books;
    using AnswerTest::clock;
    using AnswerTest::today;

    void TearDown() override
    {
        // The advisor is set for the whole process, not for one test, so it is removed here or the
        // next test would meet it.
        PredictiveAdvisor::setInstance(nullptr);
        AnswerTest::TearDown();
    }

    // A sale of `owner`, posted unless its status says otherwise.
    void sale(const QString &id, const QString &date, double total, const QString &status = QStringLiteral("paid"),
        QVariant method = {}, double discount = 0.0, double tax = 0.0, const QString &owner = QStringLiteral("owner-a"),
        QVariant customer = {})
    {
        books.add(SeedInvoice { .id = id,
            .date = date,
            .total = total,
            .status = status,
            .customerName = std::move(customer),
            .tax = tax,
            .paymentMethod = std::move(method),
            .userId = owner });
        // The discount is written by a second statement that finds the invoice by id, so ids must
        // differ within one set of books.
        books.sql().execute(
            QStringLiteral("UPDATE invoices SET discount_amount = ? WHERE id = ?"), { discount, QVariant(id) });
    }

    void product(const QString &id, QVariant hsn, QVariant barcode = {}, double stock = 0.0, double price = 0.0,
        QVariant taxRate = 0.0, const QString &owner = QStringLiteral("owner-a"))
    {
        // The name is made from the id, so "p1" becomes "Item p1". Selling price, unit and minimum
        // stock are not set here; item below sets them.
        books.sql().execute(QStringLiteral("INSERT INTO products (id, user_id, name, hsn_code, barcode, current_stock, "
                                           "purchase_price, tax_rate, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, "
                                           "'2026-01-01T00:00:00.000')"),
            { id, owner, QString(QStringLiteral("Item ") + id), hsn, barcode, stock, price, taxRate });
    }

    void purchase(const QString &id, double tax, QVariant status = QStringLiteral("paid"),
        const QString &owner = QStringLiteral("owner-a"))
    {
        // Purchases share one supplier, added before the first purchase that names it. OR IGNORE
        // lets later calls find the row already there.
        books.sql().execute(QStringLiteral("INSERT OR IGNORE INTO contacts (id, name, type, created_at) VALUES "
                                           "('supplier', 'Supplier', 'vendor', '2026-01-01T00:00:00.000')"));
        // The date is fixed at 1 March 2026, two weeks before the standing clock: in the same
        // month, but not today.
        books.sql().execute(QStringLiteral("INSERT INTO purchases (id, user_id, supplier_id, date, status, tax_amount, "
                                           "created_at) VALUES (?, ?, 'supplier', '2026-03-01T10:00:00.000', ?, ?, "
                                           "'2026-03-01T10:00:00.000')"),
            { id, owner, status, tax });
    }

    // A product of `owner` with everything the stock answers read; a null price or
    // minimum is stored as null.
    struct Item
    {
        QString id;
        // Left null, the insert in item stores 'x'.
        QVariant name;
        double stock = 0.0;
        double cost = 0.0;
        QVariant price = 0.0;
        // Left null, the insert stores 'pcs'.
        QVariant unit;
        QVariant minStock = 0;
        QVariant expiry;
        QVariant category;
        int active = 1;
        QString owner = QStringLiteral("owner-a");
        // 0 for a service, which keeps no stock; null as a row written before the column.
        QVariant trackStock = 1;
    };
    void item(const Item &seed)
    {
        books.sql().execute(QStringLiteral("INSERT INTO products (id, user_id, name, current_stock, purchase_price, "
                                           "selling_price, unit, min_stock, expiry_date, category, is_active, "
                                           "track_stock, created_at) VALUES (?, ?, COALESCE(?, 'x'), ?, ?, ?, "
                                           "COALESCE(?, 'pcs'), ?, ?, ?, ?, ?, '2026-01-01T00:00:00.000')"),
            { seed.id, seed.owner, seed.name, seed.stock, seed.cost, seed.price, seed.unit, seed.minStock, seed.expiry,
                seed.category, seed.active, seed.trackStock });
    }
    void batch(const QString &productId, double quantity, QVariant expiry, const QString &number = {})
    {
        // The id joins product, number and quantity: 5 of "p1" gives "b-p15", and with number "B2"
        // it is "b-p1B25". Two batches of one product with equal quantities therefore need
        // different numbers. An unnamed batch is stored as B1, though its id leaves that out.
        books.sql().execute(QStringLiteral("INSERT INTO product_batches (id, product_id, batch_number, quantity, "
                                           "expiry_date, created_at) VALUES (?, ?, ?, ?, ?, "
                                           "'2026-01-01T00:00:00.000')"),
            { QString(QStringLiteral("b-") + productId + number + QString::number(quantity)), productId,
                number.isEmpty() ? QStringLiteral("B1") : number, quantity, expiry });
    }
    // A line of `quantity` of a product on an invoice.
    void line(const QString &invoiceId, const QString &productId, double quantity)
    {
        // The ids must be those given to sale and to item or product, or the line belongs to
        // nothing in the books.
        books.add(test::SeedLine { .invoiceId = invoiceId, .productId = productId, .quantity = quantity });
    }

    // Fresh books, no advisor and the standing clock, as a test starts.
    void startOver()
    {
        // Replacing the books drops whatever the last case seeded. Advisor and clock are reset as
        // well, because a seed may have changed them. Today is then 15 March 2026 at noon, and the
        // dates in the cases are to be read against that.
        books = test::AdvisorBooks();
        PredictiveAdvisor::setInstance(nullptr);
        clock->set(QDateTime(QDate(2026, 3, 15), QTime(12, 0)));
    }

    AiQueryResult ask(Handler handler, AiLanguage language = AiLanguage::english,
        AiTimeframe timeframe = AiTimeframe::today, const QString &question = QStringLiteral("question")) const
    {
        // The handler is called directly, so no intent is worked out from the question, and
        // unknown stands in the context. The wording still reaches the handler, which may read it.
        AiHandlerContext asked = context(AiIntent::unknown, language, timeframe);
        asked.question = question;
        return handler(asked);
    }

    // This and the similar helpers below give one entry per row or button in card order, so a
    // whole column is compared at once, its length included.
    static QStringList values(const AiQueryResult &card)
    {
        QStringList out;
        for (const AiBreakdownItem &row : card.breakdownItems)
            out << row.value;
        return out;
    }
    static QStringList labels(const AiQueryResult &card)
    {
        QStringList out;
        for (const AiBreakdownItem &row : card.breakdownItems)
            out << row.label;
        return out;
    }
    static QStringList badges(const AiQueryResult &card)
    {
        QStringList out;
        // An absent badge becomes an empty text, which keeps the entries in step with the rows.
        // The list cannot tell an absent badge from an empty one; details below works the same
        // way.
        for (const AiBreakdownItem &row : card.breakdownItems)
            out << row.badge.value_or(QString());
        return out;
    }
    static QStringList buttonLabels(const AiQueryResult &card)
    {
        QStringList out;
        for (const AiAction &action : card.actions)
            out << action.label;
        return out;
    }
    static QStringList details(const AiQueryResult &card)
    {
        QStringList out;
        for (const AiBreakdownItem &row : card.breakdownItems)
            out << row.detail.value_or(QString());
        return out;
    }

    // One edge case: books to seed, the question to put, what the card must show.
    struct Case
    {
        const char *name;
        // May be left empty for a case that wants bare books. It receives the fixture, so it can
        // also set the clock or an advisor.
        std::function<void(AnswerCaseTest &)> seed;
        // A plain function pointer, so a lambda with captures does not fit here.
        Handler handler;
        // Must be set, since run calls it without looking. It sees the card alone, not the books.
        std::function<void(const AiQueryResult &)> check;
        // Read as UTF-8, so Hindi questions can be written directly. The members from here on have
        // defaults and can be left out of a table row.
        const char *question = "question";
        AiTimeframe timeframe = AiTimeframe::today;
        AiLanguage language = AiLanguage::english;
    };

    // An ASSERT that fails inside a check leaves that check only, and the cases after it still
    // run.
    void run(const std::vector<Case> &cases)
    {
        for (const Case &c : cases) {
            // Adds the case's name to its failures, which would otherwise point only at a shared
            // line.
            SCOPED_TRACE(c.name);
            // Must come before the seed, or it would wipe what the seed has just set up. Starting
            // afresh also makes the order of the cases irrelevant.
            startOver();
            if (c.seed)
                c.seed(*this);
            c.check(ask(c.handler, c.language, c.timeframe, QString::fromUtf8(c.question)));
        }
    }

    // Builds the expected column to compare with values, labels and the like; the texts are UTF-8,
    // so ₹ and Hindi can be used.
    static QStringList list(std::initializer_list<const char *> texts)
    {
        QStringList out;
        for (const char *text : texts)
            out << QString::fromUtf8(text);
        return out;
    }
};

} // namespace tarvello::test
