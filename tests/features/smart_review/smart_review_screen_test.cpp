// The review screen: its counts, supplier card, cards, edit sheet and save, driven from
// the keyboard over a backend in memory.
#include "core/platform/clock.h"
#include "core/platform/platform_services.h"
#include "core/presentation/item_editor/item_success_dialog.h"
#include "features/smart_review/presentation/review_card_texts.h"
#include "features/smart_review/presentation/review_edit_sheet.h"
#include "features/smart_review/presentation/review_item_list.h"
#include "features/smart_review/presentation/smart_review_screen.h"
#include "support/screenshots.h"
#include "support/test_support.h"
#include "support/widget_checks.h"

#include "smart_review_fixture.h"

#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListView>
#include <QtWidgets/QPushButton>

namespace tarvello::test {
namespace {

Product stocked(const QString &id, const QString &name, double stock, const QString &unit)
{
    Product p;
    p.id = id;
    p.name = name;
    p.currentStock = stock;
    p.unit = unit;
    return p;
}

template<typename T> T *child(QWidget *root, const char *name)
{
    T *found = root->findChild<T *>(QLatin1String(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
}

QStringList pillTexts(QWidget *screen)
{
    QStringList texts;
    for (const char *name :
        { "detectedPill", "restockPill", "newItemsPill", "needsReviewPill", "generateBarcodesButton" })
        if (auto *pill = screen->findChild<QPushButton *>(QLatin1String(name)); pill && !pill->text().isEmpty())
            texts.append(pill->text());
    return texts;
}

class SmartReviewScreenTest : public PlatformTest
{
protected:
    void SetUp() override
    {
        PlatformTest::SetUp();
        platform::setClock(std::make_shared<ManualClock>(QDateTime(QDate(2026, 4, 1), QTime(10, 0))));
    }
    void TearDown() override
    {
        window.reset();
        PlatformTest::TearDown();
    }

    SmartReviewScreen *open(SmartReviewInput input)
    {
        SmartReviewScreen::Deps deps;
        deps.backend = fake.backend();
        deps.close = [this] { ++closes; };
        deps.canPop = [] { return true; };
        deps.pop = [this] { ++pops; };
        deps.go = [this](const QString &location) { routes.append(location); };
        deps.printLabels = [this](QWidget *, const QString &title, const QList<BarcodeLabelData> &labels) {
            printTitle = title;
            printed = labels;
        };
        deps.showMessage = [this](QWidget *, const SmartReviewMessage &message) { messages.append(message.text); };
        deps.now = [] { return QDateTime(QDate(2026, 4, 1), QTime(10, 0)); };
        auto *screen = new SmartReviewScreen(std::move(deps), std::move(input));
        window.reset(screen);
        screen->resize(1000, 900);
        screen->show();
        screen->activateWindow();
        QApplication::setActiveWindow(screen);
        EXPECT_TRUE(QTest::qWaitForWindowExposed(screen));
        settle(screen->state());
        QCoreApplication::processEvents();
        return screen;
    }

    // Focuses `widget` and presses `key` on it, as the keyboard does.
    static void press(QWidget *widget, Qt::Key key = Qt::Key_Space)
    {
        ASSERT_NE(widget, nullptr);
        widget->setFocus(Qt::TabFocusReason);
        QTest::keyClick(widget, key);
    }

    static ReviewEditSheet *sheet()
    {
        return QTest::qWaitFor([] { return qobject_cast<ReviewEditSheet *>(QApplication::activeModalWidget()); }, 3000)
            ? qobject_cast<ReviewEditSheet *>(QApplication::activeModalWidget())
            : nullptr;
    }

    FakeReviewBackend fake;
    std::unique_ptr<QWidget> window;
    int closes = 0;
    int pops = 0;
    QStringList routes;
    QString printTitle;
    QList<BarcodeLabelData> printed;
    QStringList messages;
};

TEST(SmartReviewTexts, NumbersBandsAndChips)
{
    EXPECT_EQ(smart_review::wholeOrTwoDecimals(12), q("12"));
    EXPECT_EQ(smart_review::wholeOrTwoDecimals(2.5), q("2.50"));
    EXPECT_EQ(smart_review::wholeOrOneDecimal(2.5), q("2.5"));
    EXPECT_EQ(smart_review::noDecimals(1234.56), q("1235"));
    EXPECT_EQ(smart_review::noDecimals(500.5), q("501"));
    EXPECT_EQ(smart_review::decimalText(5), q("5.0"));
    EXPECT_EQ(smart_review::decimalText(2.25), q("2.25"));
    EXPECT_EQ(smart_review::decimalText(60), q("60.0"));
    EXPECT_EQ(smart_review::decimalText(1250), q("1250.0"));

    SmartExtractedItem boxes = reviewLine(q("Soap"), 5, 10);
    boxes.unit = q("box");
    const smart_review::CardBand band = smart_review::cardBand(boxes, stocked(q("p"), q("Soap"), 10, q("kg")));
    EXPECT_EQ(band.kind, smart_review::BandKind::matched);
    EXPECT_EQ(band.text, q("Auto-Restock: Current Stock 10 kg ➔ +5 box = 15 kg"));
    SmartExtractedItem half = reviewLine(q("Dal"), 2.5, 10);
    EXPECT_TRUE(smart_review::cardBand(half, stocked(q("p"), q("Dal"), 1, q("kg"))).text.contains(q("+2.5 pcs")));
    EXPECT_EQ(smart_review::cardChips(half, false, q("₹")).first().text, q("Qty: 2.50 pcs"));
    half.needsReview = true;
    EXPECT_EQ(smart_review::cardBand(half, std::nullopt).text, q("Please verify item details."));

    SmartExtractedItem priced = reviewLine(q("Oil"), 1, 90);
    priced.sellingPrice = 120;
    priced.mrp = 120;
    priced.barcode = QString();
    priced.sku = q("SKU-9");
    const auto chips = smart_review::cardChips(priced, true, q("₹"));
    bool mrpChip = false;
    bool skuChip = false;
    for (const smart_review::CardChip &chip : chips) {
        mrpChip = mrpChip || chip.kind == smart_review::CardChip::Kind::mrp;
        skuChip = skuChip || (chip.kind == smart_review::CardChip::Kind::code && chip.text == q("SKU-9"));
        if (chip.kind == smart_review::CardChip::Kind::cost) {
            EXPECT_TRUE(chip.text.endsWith(q(" (Updates Cost)")));
        }
    }
    EXPECT_FALSE(mrpChip);
    EXPECT_TRUE(skuChip);
}

TEST(SmartReviewTexts, TaxCaptionsShowARateOnlyWhenEveryTaxedLineSharesIt)
{
    const QList<SmartExtractedItem> same { reviewLine(q("A"), 1, 100, 18), reviewLine(q("B"), 1, 50, 18),
        reviewLine(q("C"), 1, 10, 0) };
    EXPECT_EQ(smart_review::cgstCaption(same), q("CGST (9%)"));
    EXPECT_EQ(smart_review::sgstCaption(same), q("SGST (9%)"));
    const QList<SmartExtractedItem> mixed { reviewLine(q("A"), 1, 100, 18), reviewLine(q("B"), 1, 50, 5) };
    EXPECT_EQ(smart_review::cgstCaption(mixed), q("CGST"));
    EXPECT_EQ(smart_review::sgstCaption(mixed), q("SGST"));
    EXPECT_EQ(smart_review::cgstCaption({ reviewLine(q("A"), 1, 100, 5) }), q("CGST (2.5%)"));
}

TEST_F(SmartReviewScreenTest, NoLinesShowTheEmptyStateWithBothSavesOff)
{
    SmartReviewScreen *screen = open({});
    EXPECT_TRUE(child<QWidget>(screen, "emptyReviewState")->isVisible());
    EXPECT_EQ(child<QLabel>(screen, "emptyReviewLabel")->text(), q("No items in review list"));
    EXPECT_TRUE(child<QPushButton>(screen, "addItemManuallyButton")->isVisible());
    EXPECT_EQ(pillTexts(screen), QStringList { q("0 Items Detected") });
    EXPECT_FALSE(child<QPushButton>(screen, "saveStockButton")->isEnabled());
    EXPECT_FALSE(child<QPushButton>(screen, "stripSaveButton")->isEnabled());
    EXPECT_TRUE(child<QPushButton>(screen, "cancelButton")->isEnabled());
    EXPECT_TRUE(loneAmpersands(screen).isEmpty()) << loneAmpersands(screen).join(q(", ")).toStdString();
    saveScreenshot(screen, q("smart_review_empty"));
    screen->printLabels();
    EXPECT_EQ(messages, QStringList { q("No barcodes detected. Please add barcodes or edit items first.") });
    EXPECT_TRUE(printed.isEmpty());
    press(child<QPushButton>(screen, "cancelButton"));
    EXPECT_EQ(closes, 1);
}

TEST_F(SmartReviewScreenTest, CountsCodesAndLabels)
{
    fake.catalogue = { stocked(q("p1"), q("Rice"), 10, q("kg")) };
    SmartExtractedItem rice = reviewLine(q("Rice"), 5, 40);
    rice.sellingPrice = 55;
    SmartExtractedItem skuOnly = reviewLine(q("Soap"), 2, 20);
    skuOnly.barcode = QString();
    skuOnly.sku = q("SKU-1");
    SmartExtractedItem spaces = reviewLine(q("Salt"), 1, 10);
    spaces.barcode = q("   ");
    SmartReviewScreen *screen = open({ { rice, skuOnly, spaces }, std::nullopt, std::nullopt });
    EXPECT_EQ(pillTexts(screen),
        (QStringList { q("3 Items Detected"), q("⟳ 1 to Restock"), q("+ 2 New Items"), q("▥ Generate 3 Barcodes") }));
    EXPECT_EQ(screen->model()->rowCount(), 3);
    EXPECT_EQ(child<QPushButton>(screen, "saveStockButton")->text(), q("✓ Save Stock (3 Items)"));
    screen->printLabels();
    ASSERT_EQ(printed.size(), 1);
    EXPECT_EQ(printTitle, q("Imported Bill Barcode Labels"));
    EXPECT_EQ(printed.first().productName, q("Salt"));
    EXPECT_EQ(printed.first().code, q("   "));
}

TEST_F(SmartReviewScreenTest, PaymentRulesOfTheSupplierCard)
{
    SmartReviewScreen *screen = open({ { reviewLine(q("Tea"), 1, 1234.56, 0) }, std::nullopt, std::nullopt });
    auto *mode = child<QComboBox>(screen, "paymentModeComboBox");
    auto *paid = child<QLineEdit>(screen, "paidAmountLineEdit");
    EXPECT_EQ(paid->text(), q("0"));
    // Without a supplier the bill is not recorded until the switch is turned on.
    EXPECT_FALSE(screen->state().recordInKhata());
    EXPECT_FALSE(paid->isVisible());
    press(child<QWidget>(screen, "recordInKhataSwitch"));
    EXPECT_TRUE(paid->isVisible());
    EXPECT_FALSE(child<QWidget>(screen, "taxableLabel")->isVisible());
    mode->setFocus();
    QTest::keyClick(mode, Qt::Key_Home); // "Cash"
    EXPECT_EQ(screen->state().paymentMode(), q("cash"));
    EXPECT_EQ(paid->text(), q("1235"));
    EXPECT_TRUE(child<QLineEdit>(screen, "paymentReferenceLineEdit")->isVisible());
    EXPECT_EQ(child<QLabel>(screen, "paymentReferenceCaption")->text(), q("Payment Reference (Optional)"));
    QTest::keyClick(mode, Qt::Key_End); // "Credit / Udhar"
    EXPECT_EQ(paid->text(), q("0"));
    screen->state().setPaidText(q("500"));
    QTest::keyClick(mode, Qt::Key_Home);
    EXPECT_EQ(paid->text(), q("500"));
    QTest::keyClick(mode, Qt::Key_End);
    press(child<QPushButton>(screen, "halfAdvanceButton"));
    EXPECT_EQ(paid->text(), q("617"));
    EXPECT_EQ(screen->state().paymentMode(), q("credit"));
    EXPECT_FALSE(child<QLineEdit>(screen, "paymentReferenceLineEdit")->isVisible());
    paid->setFocus();
    paid->selectAll();
    QTest::keyClicks(paid, q("5000"));
    EXPECT_EQ(child<QLabel>(screen, "remainingUdharLabel")->property("tone").toString(), q("green"));
    EXPECT_TRUE(child<QLabel>(screen, "remainingUdharLabel")->text().endsWith(q("0.00")));
    auto *name = child<QLineEdit>(screen, "supplierNameLineEdit");
    name->setFocus();
    QTest::keyClicks(name, q("n"));
    EXPECT_EQ(name->text(), q("N"));
    EXPECT_EQ(child<QLabel>(screen, "supplierStatusLabel")->text(), q("+ New supplier will be created"));
    press(child<QWidget>(screen, "recordInKhataSwitch"));
    EXPECT_FALSE(name->isVisible());
    EXPECT_FALSE(child<QWidget>(screen, "billSummaryPanel")->isVisible());
    EXPECT_TRUE(child<QLabel>(screen, "supplierStatusLabel")->isVisible());
}

TEST_F(SmartReviewScreenTest, RemovalRewritesThePaidAmount)
{
    SmartReviewScreen *screen
        = open({ { reviewLine(q("A"), 1, 100, 0), reviewLine(q("B"), 1, 50, 0), reviewLine(q("C"), 1, 20, 0) },
            std::nullopt, std::nullopt });
    auto *list = child<QListView>(screen, "reviewListView");
    screen->state().setPaidText(q("170"));
    list->setFocus();
    list->setCurrentIndex(screen->model()->index(SmartReviewItemModel::rowOfLine(0)));
    QTest::keyClick(list, Qt::Key_Delete);
    EXPECT_EQ(screen->state().items().size(), 2);
    EXPECT_EQ(screen->state().paidText(), q("70"));
    screen->state().setPaidText(q("0"));
    QTest::keyClick(list, Qt::Key_Delete);
    EXPECT_EQ(screen->state().paidText(), q("0"));
    screen->state().setPaidText(QString());
    list->setCurrentIndex(screen->model()->index(SmartReviewItemModel::rowOfLine(0)));
    QTest::keyClick(list, Qt::Key_Delete);
    EXPECT_TRUE(screen->state().items().isEmpty());
    EXPECT_EQ(screen->state().paidText(), q("0"));
    EXPECT_TRUE(child<QWidget>(screen, "emptyReviewState")->isVisible());
}

TEST_F(SmartReviewScreenTest, TheSheetRefusesAQuantityNotAboveZeroAndKeepsWhatWasLeftEmpty)
{
    SmartExtractedItem line = reviewLine(q("Rice"), 2, 40, 40);
    line.sellingPrice = 60;
    SmartReviewScreen *screen = open({ { line }, std::nullopt, std::nullopt });
    auto *list = child<QListView>(screen, "reviewListView");
    list->setFocus();
    list->setCurrentIndex(screen->model()->index(SmartReviewItemModel::rowOfLine(0)));
    QTest::keyClick(list, Qt::Key_Return);
    ReviewEditSheet *edit = sheet();
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->windowTitle(), q("Edit Item Details"));
    EXPECT_EQ(child<QLineEdit>(edit, "taxRateLineEdit")->text(), QString());
    EXPECT_EQ(child<QLineEdit>(edit, "quantityLineEdit")->text(), q("2.0"));
    saveScreenshot(edit, q("smart_review_sheet"));
    auto *quantity = child<QLineEdit>(edit, "quantityLineEdit");
    for (const char *refused : { "abc", "0", "-3" }) {
        quantity->setFocus();
        quantity->selectAll();
        QTest::keyClicks(quantity, q(refused));
        QTest::keyClick(quantity, Qt::Key_Return);
        EXPECT_TRUE(edit->isVisible()) << refused;
        EXPECT_TRUE(child<QLabel>(edit, "quantityErrorLabel")->isVisible()) << refused;
    }
    EXPECT_EQ(screen->state().items().first().quantity, 2);
    quantity->selectAll();
    QTest::keyClicks(quantity, q("3"));
    auto *selling = child<QLineEdit>(edit, "sellingPriceLineEdit");
    selling->setFocus();
    selling->selectAll();
    QTest::keyClick(selling, Qt::Key_Backspace);
    QTest::keyClick(selling, Qt::Key_Return);
    QTRY_VERIFY(!sheet() || sheet() != edit);
    settle(screen->state());
    const SmartExtractedItem saved = screen->state().items().first();
    EXPECT_EQ(saved.quantity, 3);
    EXPECT_EQ(saved.sellingPrice, 60);
    EXPECT_EQ(saved.taxRate, 40);
}

TEST_F(SmartReviewScreenTest, ANameOnlyAddTakesOnePcsAndTheBillWideMode)
{
    SmartReviewScreen *screen = open({});
    screen->state().setAllTaxInclusive(false);
    press(child<QPushButton>(screen, "addItemManuallyButton"));
    ReviewEditSheet *add = sheet();
    ASSERT_NE(add, nullptr);
    EXPECT_EQ(add->windowTitle(), q("Add Item"));
    QTest::keyClicks(child<QLineEdit>(add, "itemNameLineEdit"), q("Ghee"));
    QTest::keyClick(child<QLineEdit>(add, "itemNameLineEdit"), Qt::Key_Return);
    QTRY_COMPARE(screen->state().items().size(), 1);
    const SmartExtractedItem line = screen->state().items().first();
    EXPECT_EQ(line.quantity, 1);
    EXPECT_EQ(line.unit, q("pcs"));
    EXPECT_FALSE(line.isTaxInclusive);
    EXPECT_FALSE(line.needsReview);
    settle(screen->state());
    EXPECT_EQ(screen->model()->index(0).data(SmartReviewItemModel::BandKindRole).toInt(),
        int(smart_review::BandKind::created));
    auto *list = child<QListView>(screen, "reviewListView");
    list->setFocus();
    list->setCurrentIndex(screen->model()->index(0));
    QTest::keyClick(list, Qt::Key_T);
    EXPECT_TRUE(screen->state().items().first().isTaxInclusive);
    EXPECT_FALSE(screen->state().allTaxInclusive());
}

TEST_F(SmartReviewScreenTest, KeyboardOnlyReviewAndSave)
{
    fake.catalogue = { stocked(q("p1"), q("Rice"), 10, q("kg")) };
    fake.codesToGive = { q("2000001"), q("2000002") };
    SmartExtractedItem rice = reviewLine(q("Rice"), 5, 40, 18);
    rice.barcode = q("8901");
    rice.sellingPrice = 55;
    SmartExtractedItem oil = reviewLine(q("Oil"), 2.5, 120, 18);
    oil.needsReview = true;
    oil.reviewReason = q("Price looks unusual");
    oil.mrp = 150;
    SmartReviewScreen *screen = open({ { rice, oil }, std::nullopt, std::nullopt });
    saveScreenshot(screen, q("smart_review_full"));

    press(child<QWidget>(screen, "recordInKhataSwitch"));
    auto *name = child<QLineEdit>(screen, "supplierNameLineEdit");
    name->setFocus(Qt::TabFocusReason);
    QTest::keyClicks(name, q("asha traders"));
    EXPECT_EQ(screen->state().supplierName(), q("Asha Traders"));
    // Tab on to the payment mode.
    auto *mode = child<QComboBox>(screen, "paymentModeComboBox");
    for (int i = 0; i < 12 && QApplication::focusWidget() != mode; ++i)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), mode);
    QTest::keyClick(mode, Qt::Key_Home);
    EXPECT_EQ(screen->state().paymentMode(), q("cash"));

    auto *list = child<QListView>(screen, "reviewListView");
    list->setFocus(Qt::TabFocusReason);
    list->setCurrentIndex(screen->model()->index(SmartReviewItemModel::rowOfLine(1)));
    QTest::keyClick(list, Qt::Key_Return);
    ReviewEditSheet *edit = sheet();
    ASSERT_NE(edit, nullptr);
    QTest::keyClick(child<QLineEdit>(edit, "itemNameLineEdit"), Qt::Key_Escape);
    QTRY_VERIFY(QApplication::activeModalWidget() == nullptr);
    EXPECT_TRUE(screen->state().items().at(1).needsReview);
    QTest::keyClick(list, Qt::Key_Return);
    edit = sheet();
    ASSERT_NE(edit, nullptr);
    QTest::keyClick(child<QLineEdit>(edit, "itemNameLineEdit"), Qt::Key_Return);
    QTRY_VERIFY(QApplication::activeModalWidget() == nullptr);
    EXPECT_FALSE(screen->state().items().at(1).needsReview);
    settle(screen->state());

    auto *save = child<QPushButton>(screen, "saveStockButton");
    EXPECT_TRUE(save->isEnabled());
    save->setFocus(Qt::TabFocusReason);
    QTest::keyClick(save, Qt::Key_Space);
    EXPECT_TRUE(screen->state().isSaving() || fake.purchases == 1) << messages.join(q(" | ")).toStdString();
    QTRY_VERIFY_WITH_TIMEOUT(fake.purchases == 1 || fake.intakes == 1, 3000);
    EXPECT_EQ(fake.purchases, 1) << messages.join(q(" | ")).toStdString();
    ItemSuccessDialog *done = nullptr;
    QTRY_VERIFY((done = qobject_cast<ItemSuccessDialog *>(QApplication::activeModalWidget())) != nullptr || [&] {
        for (QWidget *top : QApplication::topLevelWidgets())
            if (auto *d = qobject_cast<ItemSuccessDialog *>(top); d && d->isVisible())
                done = d;
        return done != nullptr;
    }());
    EXPECT_EQ(done->itemCount(), 2);
    QTest::keyClick(done, Qt::Key_Escape);
    QTRY_COMPARE(pops, 1);
    EXPECT_TRUE(routes.isEmpty());
}

} // namespace
} // namespace tarvello::test
