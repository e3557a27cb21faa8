// Saving an upload's lines to the stock of a real business database: what the success
// dialog is told, the messages, and a line the database refuses.
#include "database_test_support.h"

#include "core/database/database_rows.h"
#include "features/assistant/presentation/ai_result_card_view.h"
#include "features/assistant/presentation/execution_ai_panel.h"
#include "features/assistant/services/bill_upload.h"
#include "features/inventory/presentation/bloc/product_bloc.h"
#include "panel_fixture.h"

#include <nlohmann/json.hpp>

namespace tarvello::test {
namespace {

// Sends an upload's lines from the card's save button through the panel and a ProductBloc into the
// test database, then checks the stored rows and what the user is told. The panel's dependencies
// are lambdas that count batch and single saves, pass them to the bloc, and record messages and
// success summaries. saveFromCard is the path all tests share and returns after the import has
// reported its end. Triggers that refuse a product must be created before it is called. A clean
// import is expected to use one batch, while one with a refused line sends its lines singly.
SmartExtractedItem line(
    const QString &name, double quantity, const QString &unit, std::optional<double> price, const QString &code)
{
    SmartExtractedItemInput input;
    input.name = name;
    input.quantity = quantity;
    input.unit = unit;
    input.sellingPrice = price;
    input.barcode = code;
    return SmartExtractedItem(std::move(input));
}

class ChatImportTest : public DatabaseTest
{
protected:
    void SetUp() override
    {
        // Must come first, since the product repository below is built on the database the base
        // fixture provides.
        DatabaseTest::SetUp();
        products = std::make_unique<ProductBloc>(databaseProductRepository());
        window = std::make_unique<QWidget>();
        window->resize(560, 760);
        auto *layout = new QVBoxLayout(window.get());
        ExecutionAiPanel::Deps deps;
        deps.ask = executor.ask();
        // The bloc is given the panel's own callback, so the panel learns the real outcome of the
        // save. The counter only notes which way was taken.
        deps.saveProducts = [this](QList<Product> batch, QList<double> stocks, ExecutionAiPanel::SaveDone done) {
            ++batches;
            products->add(AddProductsBatch { std::move(batch), std::move(stocks), std::move(done) });
        };
        deps.saveProduct = [this](Product product, double stock, ExecutionAiPanel::SaveDone done) {
            ++singles;
            products->add(AddProduct { std::move(product), stock, std::move(done) });
        };
        deps.reloadDashboard = [this] { ++dashboardReloads; };
        deps.showImportSuccess = [this](QWidget *, const AiImportSummary &summary) { successes.append(summary); };
        deps.showMessage = [this](QWidget *, const QString &text, bool error) {
            messages.append(text);
            errors.append(error);
        };
        // The lines in these tests carry their own codes, so a request for a new one would be a
        // mistake, and throwing makes it show.
        deps.upload.newBarcode = [](const QSet<QString> &) -> QString { throw std::runtime_error("not asked"); };
        panel = new ExecutionAiPanel(std::move(deps), window.get());
        layout->addWidget(panel);
        window->show();
        QApplication::processEvents();
    }

    // Takes things down in the reverse order of SetUp: the window with its panel, then the bloc
    // the panel saves through, then the database under the bloc.
    void TearDown() override
    {
        window.reset();
        // While the bloc has nothing loaded, the event loop gets 50 ms before the bloc is
        // destroyed. The null check covers a SetUp that ended early.
        if (products && products->loaded() == nullptr)
            QTest::qWait(50);
        products.reset();
        DatabaseTest::TearDown();
    }

    // Shows the upload card of `items` and presses its "Save Stock" from the keyboard.
    void saveFromCard(QList<SmartExtractedItem> items)
    {
        BillUploadResult read;
        read.items = std::move(items);
        panel->appendCard(billUploadCard(read, QStringLiteral("bill.docx"), QStringLiteral("₹")));
        QWidget *card = nullptr;
        // The list builds widgets only for cards in view, so this polls until the newest card has
        // one.
        QTRY_VERIFY((card = panel->history().cardWidget(panel->history().count() - 1)) != nullptr);
        auto *save = card->findChild<QPushButton *>(QStringLiteral("saveStockButton"));
        // A failed ASSERT leaves only this helper; the calling test carries on and then fails on
        // its own checks.
        ASSERT_NE(save, nullptr);
        save->setFocus();
        // Created before the key press, so an import that finishes at once is still counted.
        QSignalSpy finished(panel, &ExecutionAiPanel::importFinished);
        QTest::keyClick(save, Qt::Key_Space);
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 15000);
        QSignalSpy idle(products.get(), &ProductBloc::idle);
        // Gives the bloc up to 200 ms to settle after the panel has reported. A timeout is no
        // failure, since idle may have been emitted before the spy existed.
        if (!idle.wait(200))
            QApplication::processEvents();
    }

    // Sorted by name, so the expected lists do not depend on the order in which rows were
    // inserted.
    QStringList storedNames()
    {
        QStringList names;
        for (const JsonMap &row : db::selectMaps(*db(), QStringLiteral("SELECT name FROM products ORDER BY name")))
            names.append(QString::fromStdString(row["name"].get<std::string>()));
        return names;
    }

    FakeExecutor executor;
    std::unique_ptr<ProductBloc> products;
    std::unique_ptr<QWidget> window;
    // Owned by the window, so it must not be used once TearDown has reset the window.
    ExecutionAiPanel *panel = nullptr;
    int batches = 0;
    int singles = 0;
    int dashboardReloads = 0;
    QList<AiImportSummary> successes;
    // Filled together with errors: errors[n] tells whether messages[n] was shown as an error.
    QStringList messages;
    QList<bool> errors;
};

TEST_F(ChatImportTest, OneItemPassesItsOwnFigures)
{
    saveFromCard(
        { line(QStringLiteral("Tata Salt 1kg"), 12, QStringLiteral("pcs"), 28, QStringLiteral("8901058000012")) });
    ASSERT_EQ(successes.size(), 1);
    const AiImportSummary &shown = successes[0];
    // A single product is shown under its own name, unit and code. With several, a count and
    // "items" take the place of name and unit.
    EXPECT_EQ(shown.name, QStringLiteral("Tata Salt 1kg"));
    EXPECT_EQ(shown.unit, QStringLiteral("pcs"));
    EXPECT_EQ(shown.quantity, 12);
    EXPECT_EQ(shown.price, 28);
    EXPECT_EQ(shown.itemCount, 1);
    EXPECT_EQ(shown.code, QStringLiteral("8901058000012"));
    EXPECT_EQ(messages, QStringList { QStringLiteral("1 product successfully saved to inventory!") });
    EXPECT_EQ(errors, QList<bool> { false });
    EXPECT_EQ(storedNames(), QStringList { QStringLiteral("Tata Salt 1kg") });
    EXPECT_EQ(dashboardReloads, 1);
    // A clean import goes in as one batch, with no line saved singly.
    EXPECT_EQ(batches, 1);
    EXPECT_EQ(singles, 0);
}

TEST_F(ChatImportTest, ThreeItemsPassTheCountAndTheSums)
{
    saveFromCard({ line(QStringLiteral("Soap"), 5, QStringLiteral("pcs"), 40, QStringLiteral("8000000000011")),
        line(QStringLiteral("Rice"), 2.5, QStringLiteral("kg"), std::nullopt, QStringLiteral("8000000000028")),
        line(QStringLiteral("Oil"), 3, QStringLiteral("ltr"), 150, QStringLiteral("8000000000035")) });
    ASSERT_EQ(successes.size(), 1);
    const AiImportSummary &shown = successes[0];
    EXPECT_EQ(shown.name, QStringLiteral("3 Products Added"));
    EXPECT_EQ(shown.unit, QStringLiteral("items"));
    // The quantities are added whatever their units: 5 + 2.5 + 3 = 10.5.
    EXPECT_EQ(shown.quantity, 10.5);
    // The sum of the unit prices, not of price times quantity: 40 + 150 = 190. Rice has no price
    // and adds nothing.
    EXPECT_EQ(shown.price, 190);
    EXPECT_EQ(shown.itemCount, 3);
    EXPECT_EQ(messages, QStringList { QStringLiteral("3 products successfully saved to inventory!") });
    EXPECT_EQ(storedNames().size(), 3);
    // Saved with their quantities as the opening stock.
    const auto stock = db()->scalar(QStringLiteral("SELECT current_stock FROM products WHERE name = 'Soap'"));
    EXPECT_EQ(stock.toDouble(), 5.0);
}

TEST_F(ChatImportTest, ARefusedLineIsNamedAndTheOthersAreSaved)
{
    // The products table refuses one line, as a read-only table would.
    db()->execute(QStringLiteral("CREATE TRIGGER refuse_sugar BEFORE INSERT ON products WHEN NEW.name = 'Sugar' "
                                 "BEGIN SELECT RAISE(ABORT, 'attempt to write a readonly database'); END"));
    saveFromCard({ line(QStringLiteral("Soap"), 5, QStringLiteral("pcs"), 40, QStringLiteral("8000000000011")),
        line(QStringLiteral("Sugar"), 10, QStringLiteral("kg"), 45, QStringLiteral("8000000000028")),
        line(QStringLiteral("Oil"), 3, QStringLiteral("ltr"), 150, QStringLiteral("8000000000035")) });
    EXPECT_EQ(storedNames(), (QStringList { QStringLiteral("Oil"), QStringLiteral("Soap") }));
    ASSERT_EQ(successes.size(), 1);
    // The summary covers only what was stored: two products with a quantity of 5 + 3 = 8, leaving
    // out the 10 of Sugar.
    EXPECT_EQ(successes[0].itemCount, 2);
    EXPECT_EQ(successes[0].name, QStringLiteral("2 Products Added"));
    EXPECT_EQ(successes[0].quantity, 8);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(errors[0]);
    EXPECT_TRUE(messages[0].startsWith(QStringLiteral("2 of 3 products saved. Could not save \"Sugar\": ")))
        << messages[0].toStdString();
    // The database's own reason has to reach the user, not just the name of the refused line.
    EXPECT_TRUE(messages[0].contains(QStringLiteral("readonly"))) << messages[0].toStdString();
    // Each of the three lines is saved singly, which is how the refused one can be named while the
    // other two are kept.
    EXPECT_EQ(singles, 3);
}

TEST_F(ChatImportTest, NothingSavedShowsNoSuccess)
{
    db()->execute(QStringLiteral("CREATE TRIGGER refuse_all BEFORE INSERT ON products "
                                 "BEGIN SELECT RAISE(ABORT, 'attempt to write a readonly database'); END"));
    saveFromCard({ line(QStringLiteral("Soap"), 5, QStringLiteral("pcs"), 40, QStringLiteral("8000000000011")) });
    // With nothing stored, the error message is the only thing shown.
    EXPECT_TRUE(successes.isEmpty());
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(errors[0]);
    EXPECT_TRUE(messages[0].startsWith(QStringLiteral("0 of 1 product saved. Could not save \"Soap\"")));
}

// The message's noun agrees with the count before it, whatever was saved or refused.
struct SavedCountCase
{
    // Becomes the last part of the test's name, so it must be unique and use only letters, digits
    // and underscores.
    const char *name;
    QStringList lines;
    QString refused; // the one line the products table refuses; none when empty
    // Only the start is compared, so the database's error text after it is left open.
    const char *shown; // how the message starts
};

// Adds a parameter to the whole ChatImportTest fixture, so each case gets its own database, bloc
// and panel.
class ChatImportCountTest : public ChatImportTest, public ::testing::WithParamInterface<SavedCountCase>
{
};

TEST_P(ChatImportCountTest, TheMessageCountsInTheSingularForOne)
{
    const SavedCountCase &c = GetParam();
    // SQLite accepts no bound parameters inside a trigger, so the name is written into the
    // statement. The names in the cases contain no quotes.
    if (!c.refused.isEmpty())
        db()->execute(QStringLiteral("CREATE TRIGGER refuse_one BEFORE INSERT ON products WHEN NEW.name = '%1' "
                                     "BEGIN SELECT RAISE(ABORT, 'attempt to write a readonly database'); END")
                          .arg(c.refused));
    // One distinct code per line, taken by position, so a case can have at most three lines unless
    // more codes are added.
    const QStringList codes { QStringLiteral("8000000000011"), QStringLiteral("8000000000028"),
        QStringLiteral("8000000000035") };
    QList<SmartExtractedItem> items;
    for (qsizetype n = 0; n < c.lines.size(); ++n)
        items.append(line(c.lines[n], 1, QStringLiteral("pcs"), 10, codes.at(n)));
    saveFromCard(items);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith(QString::fromUtf8(c.shown))) << messages[0].toStdString();
}

// Covers one and several products, with and without a refusal. In a partial save the noun follows
// the total, not the number saved: "0 of 1 product" but "1 of 2 products".
INSTANTIATE_TEST_SUITE_P(Counts, ChatImportCountTest,
    ::testing::Values(
        SavedCountCase { "OneSaved", { QStringLiteral("Soap") }, {}, "1 product successfully saved to inventory!" },
        SavedCountCase { "TwoSaved", { QStringLiteral("Soap"), QStringLiteral("Oil") }, {},
            "2 products successfully saved to inventory!" },
        SavedCountCase { "NoneOfOne", { QStringLiteral("Soap") }, QStringLiteral("Soap"),
            "0 of 1 product saved. Could not save \"Soap\"" },
        SavedCountCase { "OneOfTwo", { QStringLiteral("Soap"), QStringLiteral("Oil") }, QStringLiteral("Oil"),
            "1 of 2 products saved. Could not save \"Oil\"" },
        SavedCountCase { "TwoOfThree", { QStringLiteral("Soap"), QStringLiteral("Oil"), QStringLiteral("Rice") },
            QStringLiteral("Rice"), "2 of 3 products saved. Could not save \"Rice\"" }),
    [](const ::testing::TestParamInfo<SavedCountCase> &param) { return std::string(param.param.name); });

} // namespace
} // namespace tarvello::test
