// The review screen over the business database: a stored vendor with a due, codes made
// from the screen, the save with its success dialog and labels, a rejected batch, and a
// save whose new lines get no code.
#include "core/database/database_rows.h"
#include "core/presentation/item_editor/item_success_dialog.h"
#include "core/services/barcode/barcode_service.h"
#include "database_test_support.h"
#include "features/billing/domain/counter_scan.h"
#include "features/smart_review/data/database_smart_review_backend.h"
#include "features/smart_review/presentation/smart_review_screen.h"
#include "smart_review_fixture.h"
#include "support/test_support.h"

#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>

namespace tarvello::test {
namespace {

// Drives the review screen with the keyboard, as a user would, and checks both what it shows and
// what a save leaves in the tables. Tests store their products and contacts first and then call
// open, which waits until the lines are matched. The screen's way to the outside runs through
// callbacks that only record into the fixture's members, so going back, routing, printing and
// messages can be checked without a real app around it. Saving is asynchronous, so outcomes are
// polled for rather than read straight after a key press. The last test swaps the database backend
// for a fake one.
class ReviewScreenOnDatabaseTest : public DatabaseTest
{
protected:
    void SetUp() override
    {
        DatabaseTest::SetUp();
        BarcodeService::resetForTesting();
    }
    void TearDown() override
    {
        // The screen goes first, while the database and the members its callbacks write to still
        // exist; the base class takes the database down last.
        window.reset();
        BarcodeService::resetForTesting();
        DatabaseTest::TearDown();
    }

    // The fixture owns the returned screen, and a second call would destroy the first one. Without
    // a backend argument the screen works on the test's database.
    SmartReviewScreen *open(QList<SmartExtractedItem> lines, std::shared_ptr<SmartReviewBackend> backend = {})
    {
        SmartReviewScreen::Deps deps;
        deps.backend = backend ? backend : databaseSmartReviewBackend(nullptr, nullptr);
        deps.close = [this] { ++closes; };
        // With canPop answering true, going back arrives as a pop, so tests can expect routes to
        // stay empty.
        deps.canPop = [] { return true; };
        deps.pop = [this] { ++pops; };
        deps.go = [this](const QString &location) { routes.append(location); };
        // Each print replaces the previous title and labels, unlike messages and tones, which pile
        // up in step with each other.
        deps.printLabels = [this](QWidget *, const QString &title, const QList<BarcodeLabelData> &labels) {
            printTitle = title;
            printed = labels;
        };
        deps.showMessage = [this](QWidget *, const SmartReviewMessage &message) {
            messages.append(message.text);
            tones.append(message.tone);
        };
        auto *screen = new SmartReviewScreen(std::move(deps), SmartReviewInput { std::move(lines), {}, {} });
        window.reset(screen);
        screen->resize(1000, 900);
        screen->show();
        // Keyboard focus belongs to the active window, and the tests work through focus and key
        // presses, so the screen is activated before anything is pressed.
        screen->activateWindow();
        QApplication::setActiveWindow(screen);
        EXPECT_TRUE(QTest::qWaitForWindowExposed(screen));
        // Matching runs on futures. Waiting for its end lets a test read matchedProducts right
        // after open, and the extra round of events lets queued widget updates run before children
        // are looked up.
        settle(screen->state());
        QCoreApplication::processEvents();
        return screen;
    }

    // One code fills both barcode and SKU. Passing QString() leaves both holding an empty string
    // rather than nothing, which is how a stored product without a usable code is made. The stock
    // is not a field set here but a separate argument of the insert.
    void storeProduct(const QString &id, const QString &name, double stock, const QString &code)
    {
        Product product;
        product.id = id;
        product.name = name;
        product.purchasePrice = 20;
        product.sellingPrice = 30;
        product.unit = QStringLiteral("pcs");
        product.barcode = code;
        product.sku = code;
        product.createdAt = QDateTime(QDate(2026, 1, 1), QTime(0, 0));
        product.updatedAt = product.createdAt;
        helper().insertProduct(product.toMap(), stock);
    }

    // An unknown id is read as an empty object, so a missing product shows up as a failed stock
    // comparison instead of a read from an empty optional.
    double stockOf(const QString &id)
    {
        return Product::fromMap(helper().getProductById(id).value_or(JsonMap::object())).currentStock;
    }

    std::vector<JsonMap> rows(const char *sql) { return db::selectMaps(*db(), QString::fromLatin1(sql)); }

    // Space activates a focused Qt button or switch. A null widget fails the test but leaves only
    // this helper, so the caller's next lines still run.
    static void press(QWidget *widget)
    {
        ASSERT_NE(widget, nullptr);
        widget->setFocus(Qt::TabFocusReason);
        QTest::keyClick(widget, Qt::Key_Space);
    }

    // The dialog is a top-level window that appears once the save has finished, so the windows are
    // polled for up to 5 seconds. On a timeout the result is null, which is why callers assert on
    // it before using it.
    static ItemSuccessDialog *successDialog()
    {
        ItemSuccessDialog *found = nullptr;
        const bool seen = QTest::qWaitFor(
            [&] {
                for (QWidget *top : QApplication::topLevelWidgets())
                    if (auto *d = qobject_cast<ItemSuccessDialog *>(top); d && d->isVisible())
                        found = d;
                return found != nullptr;
            },
            5000);
        EXPECT_TRUE(seen) << "no success dialog";
        return found;
    }

    std::unique_ptr<QWidget> window;
    int closes = 0;
    int pops = 0;
    QStringList routes;
    QString printTitle;
    QList<BarcodeLabelData> printed;
    QStringList messages;
    QList<SmartReviewMessage::Tone> tones;
};

TEST_F(ReviewScreenOnDatabaseTest, AStoredVendorWithADueCodesFromTheStripAndTheSave)
{
    storeProduct(QStringLiteral("rice"), QStringLiteral("Basmati Rice"), 10, QStringLiteral("8901234"));
    db()->execute(QStringLiteral("INSERT INTO contacts (id, user_id, name, type, opening_reridar, opening_reridar_type,"
                                 " created_at) VALUES ('v1', 'local_default_user', 'Asha Traders', 'vendor', 2500,"
                                 " 'cr', '2026-01-01')"));
    SmartExtractedItem rice = reviewLine(q("Basmati Rice"), 5, 40, 5);
    rice.sellingPrice = 55;
    SmartExtractedItem oil = reviewLine(q("Mustard Oil"), 2, 120, 5);
    oil.sellingPrice = 150;
    SmartReviewScreen *screen = open({ rice, oil });
    // Only the rice is in the catalogue; the oil stays a new line.
    ASSERT_EQ(screen->state().matchedProducts().size(), 1);

    // Typing the vendor's name selects it and shows what is still owed to it.
    press(screen->findChild<QWidget *>(q("recordInKhataSwitch")));
    auto *name = screen->findChild<QLineEdit *>(q("supplierNameLineEdit"));
    name->setFocus(Qt::TabFocusReason);
    QTest::keyClicks(name, q("asha traders"));
    // The name was typed in lower case while the contact is stored as "Asha Traders", so the
    // selection also shows that case is ignored.
    ASSERT_TRUE(screen->state().matchedSupplier());
    EXPECT_EQ(screen->state().matchedSupplier()->id, q("v1"));
    EXPECT_EQ(screen->findChild<QLabel *>(q("supplierStatusLabel"))->text(), q("✓ Existing supplier selected"));
    auto *due = screen->findChild<QLabel *>(q("supplierDueLabel"));
    ASSERT_NE(due, nullptr);
    EXPECT_TRUE(due->isVisible());
    // Start, amount and ending are checked separately, which leaves open what stands between the
    // bracket and the digits.
    EXPECT_TRUE(due->text().startsWith(q("("))) << due->text().toStdString();
    EXPECT_TRUE(due->text().contains(q("2,500.00"))) << due->text().toStdString();
    EXPECT_TRUE(due->text().endsWith(q(" Udhar)"))) << due->text().toStdString();

    // The strip's button gives the one new line without a code an in-house code; the rice
    // line is the stored product's and keeps its code.
    auto *generate = screen->findChild<QPushButton *>(q("generateBarcodesButton"));
    ASSERT_NE(generate, nullptr);
    EXPECT_EQ(generate->text(), q("▥ Generate 1 Barcode"));
    press(generate);
    QTRY_VERIFY(messages.contains(q("⚡ Auto-generated 1 unique barcode(s)!")));
    // A line without a code reads as an empty string here. The oil's code is therefore checked to
    // be non-empty before the two are compared.
    const QString riceCode = screen->state().items().at(0).barcode.value_or(QString());
    const QString oilCode = screen->state().items().at(1).barcode.value_or(QString());
    EXPECT_FALSE(oilCode.isEmpty());
    EXPECT_NE(riceCode, oilCode);
    // The generated code becomes the line's SKU as well as its barcode.
    EXPECT_EQ(screen->state().items().at(1).sku, std::optional<QString>(oilCode));
    // findChild also finds hidden children, so null means the button is gone and not merely
    // invisible once no line needs a code.
    EXPECT_EQ(screen->findChild<QPushButton *>(q("generateBarcodesButton")), nullptr);

    // Saved as Asha's bill: the success dialog describes it, and its print action opens the
    // labels of both lines while the review stays open.
    press(screen->findChild<QPushButton *>(q("saveStockButton")));
    ItemSuccessDialog *done = successDialog();
    ASSERT_NE(done, nullptr);
    EXPECT_EQ(done->itemCount(), 2);
    EXPECT_TRUE(done->hasList());
    // The bill's own quantities, 5 rice and 2 oil, not the resulting stock.
    EXPECT_DOUBLE_EQ(done->totalStock(), 7);
    EXPECT_EQ(done->printableCount(), 2);
    const auto purchases = rows("SELECT * FROM purchases");
    ASSERT_EQ(purchases.size(), 1u);
    EXPECT_EQ(purchases[0]["supplier_id"], "v1");
    // 10 in stock plus 5 from the bill.
    EXPECT_DOUBLE_EQ(stockOf(q("rice")), 15);
    // Still one contact: the bill was booked on the selected vendor instead of creating a second
    // one.
    EXPECT_EQ(rows("SELECT * FROM contacts").size(), 1u);
    EXPECT_EQ(db::selectMaps(*db(), q("SELECT * FROM products WHERE barcode = ?"), { oilCode }).size(), 1u);

    auto *print = done->findChild<QPushButton *>(q("printBarcodesButton"));
    ASSERT_NE(print, nullptr);
    // successDialog waits only for visibility, so settling is awaited separately before the print
    // button is pressed.
    QTRY_VERIFY(done->hasSettled());
    press(print);
    QTRY_COMPARE(printTitle, q("Imported Products Barcodes"));
    ASSERT_EQ(printed.size(), 2);
    EXPECT_EQ(printed.at(0).productName, q("Basmati Rice"));
    EXPECT_EQ(printed.at(0).code, q("8901234"));
    EXPECT_EQ(printed.at(1).code, oilCode);
    // The oil line was given a selling price of 150, and that is the price its label carries.
    EXPECT_EQ(printed.at(1).mrp, std::optional<double>(150));
    // Something that must not happen cannot be polled for, so a late pop or route gets 50 ms to
    // turn up before both are checked.
    QTest::qWait(50);
    EXPECT_EQ(pops, 0);
    EXPECT_TRUE(routes.isEmpty());
}

// Covers three kinds of line: a stored product billed under a different code, a stored product
// without a code, and a new product. Whatever code a label carries must lead back to the product
// named on it.
TEST_F(ReviewScreenOnDatabaseTest, EveryLabelsCodeFindsItsProduct)
{
    storeProduct(q("dal"), q("Toor Dal 1kg"), 4, q("8901234567890"));
    storeProduct(q("salt"), q("Tata Salt 1kg"), 3, QString());
    SmartExtractedItem dal = reviewLine(q("Toor Dal 1kg"), 5, 110, 5);
    dal.barcode = q("ABC123"); // the supplier's own code, not the catalogue's
    dal.sku = q("ABC123");
    SmartExtractedItem salt = reviewLine(q("Tata Salt 1kg"), 6, 22, 5);
    SmartExtractedItem ghee = reviewLine(q("Cow Ghee 500ml"), 2, 300, 12);
    SmartReviewScreen *screen = open({ dal, salt, ghee });
    ASSERT_EQ(screen->state().matchedProducts().size(), 2);

    press(screen->findChild<QPushButton *>(q("generateBarcodesButton")));
    QTRY_VERIFY(messages.contains(q("⚡ Auto-generated 1 unique barcode(s)!")));
    // Only the new ghee was numbered. The salt matches a stored product, so its line stays without
    // a code until the save.
    EXPECT_EQ(screen->state().items().at(1).barcode, std::nullopt);

    // Before the save the review prints the dal's catalogue code and skips the uncoded salt.
    press(screen->findChild<QPushButton *>(q("printLabelsButton")));
    QTRY_COMPARE(printed.size(), 2);
    EXPECT_EQ(printed.at(0).code, q("8901234567890"));

    press(screen->findChild<QPushButton *>(q("saveStockButton")));
    ItemSuccessDialog *done = successDialog();
    ASSERT_NE(done, nullptr);
    QTRY_VERIFY(done->hasSettled());
    // Drops the two labels printed before the save, so the checks below see only what the dialog
    // prints.
    printed.clear();
    press(done->findChild<QPushButton *>(q("printBarcodesButton")));
    // One label more than before the save, because the salt has a code by now.
    QTRY_COMPARE(printed.size(), 3);

    QList<Product> stored;
    for (const JsonMap &row : rows("SELECT * FROM products"))
        stored.append(Product::fromMap(row));
    // Built from the rows as saved, not from the screen's state. find gives a position in stored,
    // or a negative number when no product has the code.
    const ProductCodeIndex index(stored);
    for (int i = 0; i < printed.size(); ++i) {
        const int found = index.find(printed.at(i).code);
        ASSERT_GE(found, 0) << printed.at(i).code.toStdString();
        EXPECT_EQ(stored.at(found).name, printed.at(i).productName);
    }
    // The salt keeps the code its label carries; the dal keeps its own.
    EXPECT_EQ(
        Product::fromMap(*helper().getProductById(q("salt"))).barcode, std::optional<QString>(printed.at(1).code));
    EXPECT_EQ(Product::fromMap(*helper().getProductById(q("dal"))).barcode, std::optional<QString>(q("8901234567890")));
    // 3 in stock plus 6 from the bill.
    EXPECT_DOUBLE_EQ(stockOf(q("salt")), 9);
}

TEST_F(ReviewScreenOnDatabaseTest, ADialogClosedWithoutAnActionGoesBack)
{
    SmartExtractedItem line = reviewLine(q("Tea Dust"), 3, 90, 0);
    // With a code of its own the line needs no numbering, so the save can go straight through.
    line.barcode = q("TEA-1");
    SmartReviewScreen *screen = open({ line });
    press(screen->findChild<QPushButton *>(q("saveStockButton")));
    ItemSuccessDialog *done = successDialog();
    ASSERT_NE(done, nullptr);
    EXPECT_EQ(done->itemCount(), 1);
    // Without the ledger the bill is a stock intake: the new product starts with 3.
    EXPECT_EQ(rows("SELECT * FROM purchases").size(), 0u);
    // Looking the product up by the line's id also checks that the save stores a new product under
    // that id.
    EXPECT_DOUBLE_EQ(stockOf(line.id), 3);
    QTest::keyClick(done, Qt::Key_Escape);
    QTRY_COMPARE(pops, 1);
    EXPECT_TRUE(routes.isEmpty());
}

TEST_F(ReviewScreenOnDatabaseTest, ARejectedBatchSaysWhyAndWritesNothing)
{
    // Starts at 0 and gets its 5 pieces through batch B1, so a final stock of 5 proves that the 2
    // billed pieces were not added.
    storeProduct(QStringLiteral("syrup"), QStringLiteral("Cough Syrup"), 0, QStringLiteral("SYR-1"));
    helper().restockProductBatch(
        QStringLiteral("syrup"), 5, QStringLiteral("B1"), QDateTime(QDate(2027, 1, 31), QTime(0, 0)));
    SmartExtractedItem syrup = reviewLine(q("Cough Syrup"), 2, 50);
    syrup.batchNumber = q("B1");
    // The same batch number as the stored one, but expiring in June instead of January 2027, which
    // is the conflict that rejects the bill.
    syrup.expiryDate = QDateTime(QDate(2027, 6, 30), QTime(0, 0));
    SmartReviewScreen *screen = open({ syrup });
    press(screen->findChild<QWidget *>(q("recordInKhataSwitch")));
    auto *name = screen->findChild<QLineEdit *>(q("supplierNameLineEdit"));
    name->setFocus(Qt::TabFocusReason);
    QTest::keyClicks(name, q("Medi Distributors"));
    auto *save = screen->findChild<QPushButton *>(q("saveStockButton"));
    press(save);
    QTRY_VERIFY(!messages.isEmpty());
    EXPECT_EQ(messages.last(),
        q("Error saving items: Batch B1 for \"Cough Syrup\" already exists with a different expiry date. Check the "
          "bill before saving."));
    EXPECT_EQ(tones.last(), SmartReviewMessage::Tone::red);
    // The user must be able to correct the bill and try again, so both buttons come back after the
    // refusal.
    QTRY_VERIFY(save->isEnabled());
    EXPECT_TRUE(screen->findChild<QPushButton *>(q("cancelButton"))->isEnabled());
    EXPECT_DOUBLE_EQ(stockOf(q("syrup")), 5);
    EXPECT_EQ(rows("SELECT * FROM purchases").size(), 0u);
    // This vendor was not stored before, so an empty table shows that the failed save left no new
    // contact behind either.
    EXPECT_EQ(rows("SELECT * FROM contacts").size(), 0u);
    EXPECT_EQ(pops, 0);
}

// New lines without codes while the numbering gives none: the save stops and says so in
// red, within moments, and writes nothing.
TEST_F(ReviewScreenOnDatabaseTest, NoCodeForANewLineStopsTheSaveWithAReason)
{
    FakeReviewBackend fake;
    // The numbering's answer stays pending for about 20 ms and is then cancelled without a result,
    // so the save has to notice a cancellation that arrives while it is waiting.
    fake.noCodes = FakeReviewBackend::NoCodes::cancelledLater;
    std::shared_ptr<SmartReviewBackend> backend = fake.backend();
    SmartReviewScreen *screen
        = open({ reviewLine(q("Loose Jaggery"), 4, 60), reviewLine(q("Rock Salt"), 2, 20) }, backend);
    auto *name = screen->findChild<QLineEdit *>(q("supplierNameLineEdit"));
    press(screen->findChild<QWidget *>(q("recordInKhataSwitch")));
    name->setFocus(Qt::TabFocusReason);
    QTest::keyClicks(name, q("Gupta Agencies"));
    auto *save = screen->findChild<QPushButton *>(q("saveStockButton"));
    press(save);
    // Either outcome ends the wait. A purchase posted by mistake then fails on the count below
    // instead of as a bare timeout.
    QTRY_VERIFY_WITH_TIMEOUT(!messages.isEmpty() || fake.purchases > 0, 3000);
    EXPECT_EQ(fake.purchases + fake.intakes, 0);
    ASSERT_FALSE(messages.isEmpty());
    EXPECT_TRUE(messages.last().startsWith(q("Error saving items: "))) << messages.last().toStdString();
    EXPECT_EQ(tones.last(), SmartReviewMessage::Tone::red);
    EXPECT_FALSE(screen->state().isSaving());
    EXPECT_TRUE(save->isEnabled());
    // Nothing was half-done: the lines keep having no code.
    EXPECT_FALSE(screen->state().items().at(0).barcode);
}

} // namespace
} // namespace tarvello::test
