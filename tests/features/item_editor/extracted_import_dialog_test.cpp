// "Save Stock" of the item dialog into a real business database: matching against the
// loaded catalogue, the duplicate question and its answers, the one posting and what a
// close or a failure leaves, the hand-over of supplier bills, the success dialog with its
// labels, the keyboard path of a shopkeeper and the screenshots.
#include "app/item_dialog_opener.h"
#include "core/database/database_rows.h"
#include "core/presentation/item_editor/item_success_dialog.h"
#include "core/presentation/widgets/floating_message.h"
#include "core/services/barcode/barcode_service.h"
#include "core/theme/app_theme.h"
#include "database_test_support.h"
#include "features/inventory/presentation/bloc/product_bloc.h"
#include "features/inventory/presentation/bloc/product_repository.h"
#include "features/item_editor/presentation/add_item_dialog.h"
#include "features/item_editor/presentation/duplicate_resolution_dialog.h"
#include "features/item_editor/presentation/item_save_backend.h"
#include "item_dialog_test_support.h"
#include "support/qtry_gtest.h"
#include "support/screenshots.h"
#include "support/widget_checks.h"

#include <QtTest/QSignalSpy>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QListView>
#include <QtWidgets/QPushButton>

#include <nlohmann/json.hpp>

using namespace tarvello;
using namespace tarvello::test;

namespace {

using Action = DuplicateResolutionAction;

// Looks once and does not wait, so the tests either let the event loop run first or put the call
// inside QTRY_VERIFY. A dialog that is hidden but not yet deleted does not count as shown.
template<typename T> bool importAnyShown()
{
    for (QWidget *top : QApplication::topLevelWidgets())
        if (qobject_cast<T *>(top) && top->isVisible())
            return true;
    return false;
}

// The name is checked before Tab is pressed, so no key is sent when the focus is already there.
// The limit of 40 steps ends the walk when the focus goes round without meeting the name, and the
// caller gets false instead of an endless loop.
bool importTabTo(const QString &name)
{
    for (int i = 0; i < 40; ++i) {
        QWidget *target = keyTarget();
        if (!target)
            return false;
        if (target->objectName() == name)
            return true;
        QTest::keyClick(target, Qt::Key_Tab);
    }
    return false;
}

// With no barcode and no SKU given, the line reaches the import without a code and has to be
// numbered there. That is why many tests pass just a name and a quantity.
SmartExtractedItem importLine(const QString &name, double quantity, const QString &unit = QStringLiteral("pcs"),
    std::optional<QString> barcode = std::nullopt, std::optional<QString> sku = std::nullopt, double price = 40)
{
    SmartExtractedItemInput input;
    input.name = name;
    input.quantity = quantity;
    input.unit = unit;
    input.barcode = std::move(barcode);
    input.sku = std::move(sku);
    input.sellingPrice = price;
    return SmartExtractedItem(std::move(input));
}

// Drives the real dialog and the real save backend on the test database. Printing and the supplier
// review are replaced by hooks that record what they are given, and the numbering calls are
// counted on their way through, so a test can check both the stored rows and what left the dialog.
class ExtractedImportDialogTest : public DatabaseTest
{
protected:
    void SetUp() override
    {
        DatabaseTest::SetUp();
        // Some tests expect exact new codes, so the numbering must not carry on from where an
        // earlier test stopped. It is reset again in TearDown.
        BarcodeService::resetForTesting();
        // The queued answers are static and outlive a fixture. One left over would answer a
        // question in a later test that means to handle the dialog itself.
        DuplicateResolutionDialog::setNextAnswers({});
        products = std::make_unique<ProductBloc>(databaseProductRepository());
        // The backend is given a raw pointer to the bloc, so the bloc must stay alive for as long
        // as a dialog may still save through this backend.
        backend = databaseItemSaveBackend(products.get(), nullptr);
        // The numbering as the program has it, counted.
        auto pooled = backend->generateCodes;
        // The original function is copied into "pooled" before being replaced, as the lambda would
        // otherwise call itself. The request is logged before the limit trims it: with poolLimit 1
        // and a request for 13, poolRequests gets 13 while the real numbering is asked for 1.
        backend->generateCodes = [this, pooled](int count, const QSet<QString> &used) {
            poolRequests.append(count);
            if (poolLimit)
                count = qMin(count, *poolLimit);
            return pooled(count, used);
        };
        auto single = backend->generateCode;
        // Same wrapping for the call that makes one code. A count above zero means the pool did
        // not cover the lines.
        backend->generateCode = [this, single](const QSet<QString> &used) {
            ++singleCodes;
            return single(used);
        };
    }
    void TearDown() override
    {
        // The window goes first and the event loop then runs for a moment, so that work still
        // queued from a dialog can finish while the bloc and the database exist. The bloc follows,
        // and the base class takes down the database last.
        host.reset();
        QTest::qWait(20);
        products.reset();
        BarcodeService::resetForTesting();
        DuplicateResolutionDialog::setNextAnswers({});
        DatabaseTest::TearDown();
    }

    // Writes through the database helper and not through the bloc, so the import cannot match this
    // product until loadProducts() has run. A given code becomes both barcode and SKU; without one
    // both stay unset. The stock is passed beside the product as its opening quantity.
    void storeProduct(const QString &id, const QString &name, double stock, const QString &unit = QStringLiteral("pcs"),
        const QString &code = {})
    {
        Product product;
        product.id = id;
        product.name = name;
        product.unit = unit;
        product.purchasePrice = 20;
        product.sellingPrice = 30;
        if (!code.isEmpty()) {
            product.barcode = code;
            product.sku = code;
        }
        product.createdAt = QDateTime(QDate(2026, 1, 1), QTime(0, 0));
        product.updatedAt = product.createdAt;
        helper().insertProduct(product.toMap(), stock);
    }

    void loadProducts()
    {
        // The spy is set up before the event is added so that the change cannot be missed. Both
        // conditions are needed: on a second call loaded() is already set from the first, and only
        // a new state change shows that the list was read again.
        QSignalSpy changed(products.get(), &ProductBloc::stateChanged);
        products->add(LoadProducts {});
        QTRY_VERIFY(products->loaded() != nullptr && !changed.isEmpty());
    }

    // Being exposed is required, but activation is only waited for and its result dropped, because
    // not every window system grants it to a test window.
    void showHost(bool dark = false)
    {
        host = std::make_unique<QWidget>();
        host->setPalette(dark ? AppTheme::darkTheme().palette() : AppTheme::lightTheme().palette());
        host->resize(1280, 1000);
        host->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(host.get()));
        static_cast<void>(QTest::qWaitForWindowActive(host.get(), 1000));
    }

    // Brings the dialog straight to the review of ready-made lines, with no file read or
    // extracted. An existing host is reused, so "dark" has an effect on the palette only when the
    // host is created here. Returns null if the dialog did not appear, which callers check before
    // using it.
    AddItemDialog *openReview(
        QList<SmartExtractedItem> items, std::optional<DocxInvoiceMetadata> header = std::nullopt, bool dark = false)
    {
        if (!host)
            showHost(dark);
        AddItemDialog::Deps deps;
        deps.backend = backend;
        // Keeps the title and labels for the test to compare instead of printing them.
        deps.printLabels = [this](QWidget *, const QString &title, const QList<BarcodeLabelData> &labels) {
            printedTitle = title;
            printed = labels;
        };
        // Stands in for the supplier review. It stores the lines and the header it was handed and
        // counts the calls, so a test can also prove that it was not called.
        deps.openSmartReview
            = [this](const QList<SmartExtractedItem> &lines, const std::optional<DocxInvoiceMetadata> &metadata) {
                  reviewed = lines;
                  reviewedHeader = metadata;
                  ++reviews;
              };
        AddItemDialog::show(host.get(), std::move(deps), AddItemMode::smart, std::nullopt, [this] { ++closed; });
        AddItemDialog *dialog = shown<AddItemDialog>();
        if (!dialog)
            return nullptr;
        // The state expects a picked file before the result of an extraction. The lines come from
        // applyExtraction and not from these bytes, and since the state is changed directly here,
        // refreshSmartImport() is needed to bring the widgets in step with it.
        dialog->state().applyPickedFile(
            SmartImportKind::excel, QStringLiteral("stock.csv"), QByteArray("x,y"), QStringLiteral("text/csv"));
        dialog->state().applyExtraction(std::move(items), std::move(header));
        dialog->refreshSmartImport();
        return dialog;
    }

    // Goes through all children with this name and takes the first visible one, so a hidden button
    // is not clicked by mistake. The result is null while none is visible.
    QPushButton *saveButton(AddItemDialog *dialog)
    {
        for (auto *button : dialog->findChildren<QPushButton *>(QStringLiteral("saveStockButton")))
            if (button->isVisible())
                return button;
        return nullptr;
    }

    // Presses "Save Stock" and waits until the run has ended.
    void saveStock(AddItemDialog *dialog)
    {
        // The dialog may be deleted during the run, so it is watched through a QPointer. The wait
        // ends when the dialog is gone, when it is hidden, or when it is still open but no longer
        // working, as after a failure. Tests that answer a question by hand click the button
        // themselves, because this helper returns only after the run.
        QPointer<AddItemDialog> guard(dialog);
        QPushButton *save = saveButton(dialog);
        ASSERT_NE(save, nullptr);
        save->click();
        QTRY_VERIFY(!guard || !guard->isVisible() || !guard->state().isExtracting);
        QTest::qWait(20);
    }

    // Reads the row from the database and not from the bloc's list, so it shows what was really
    // written. An id that is not found is read as an empty map.
    Product storedProduct(const QString &id)
    {
        return Product::fromMap(helper().getProductById(id).value_or(JsonMap::object()));
    }

    // Exactly one row must have the name. None and several both give no value, so a has_value()
    // check also proves that the import did not create the item twice.
    std::optional<Product> storedByName(const QString &name)
    {
        const auto rows = db::selectMaps(*db(), QStringLiteral("SELECT * FROM products WHERE name = ?"), { name });
        if (rows.size() != 1)
            return std::nullopt;
        return Product::fromMap(rows.front());
    }

    // The stock an import can touch: products, their batches, movements and ledger rows.
    QString footprint()
    {
        // Every row is dumped with all its columns, in rowid order and with its table name in
        // front. Two equal texts therefore mean that nothing was added, removed or changed in
        // these four tables between the two calls.
        QString text;
        for (const char *table : { "products", "product_batches", "stock_movements", "inventory_transactions" })
            for (const JsonMap &row : db::selectMaps(
                     *db(), QStringLiteral("SELECT * FROM %1 ORDER BY rowid").arg(QString::fromLatin1(table))))
                text += QString::fromLatin1(table) + QLatin1Char(' ') + QString::fromStdString(row.dump()) + u'\n';
        return text;
    }

    // Gives an empty text when there is no message bar or it is not showing, so comparing with the
    // expected wording also checks that the message is visible.
    QString messageOn(QWidget *anchor)
    {
        FloatingMessage *bar = FloatingMessage::of(anchor);
        return bar && bar->isShowing() ? bar->text() : QString();
    }

    std::unique_ptr<ProductBloc> products;
    std::shared_ptr<ItemSaveBackend> backend;
    std::unique_ptr<QWidget> host;
    // The size of each pooled request as the import made it, before poolLimit cuts it down.
    QList<int> poolRequests;
    // Unset leaves the requests as they are; a value makes the pool run short on purpose.
    std::optional<int> poolLimit;
    int singleCodes = 0;
    QString printedTitle;
    QList<BarcodeLabelData> printed;
    QList<SmartExtractedItem> reviewed;
    std::optional<DocxInvoiceMetadata> reviewedHeader;
    int reviews = 0;
    // Counts how often the dialog reported its closing. It keeps growing within a test, so a test
    // with several rounds either resets it or compares it with the earlier count.
    int closed = 0;
};

// Three lines end in one new product and two updates. The code wins over the name for the second
// line, and the third finds a product that exists only within this run, which shows that matching
// also covers what earlier lines are about to create.
TEST_F(ExtractedImportDialogTest, MatchesTheStoredCatalogueByCodeThenNameAndPostsOnce)
{
    storeProduct(
        QStringLiteral("rice"), QStringLiteral("Basmati Rice"), 10, QStringLiteral("pcs"), QStringLiteral("RICE-01"));
    storeProduct(QStringLiteral("tea"), QStringLiteral("Tea Leaf"), 4);
    loadProducts();
    // Created after the products are stored and loaded, so the changes made by the setup are not
    // counted.
    QSignalSpy changes(&DatabaseHelper::mutationNotifier(), &MutationNotifier::valueChanged);
    // Answers are used up in the order of the questions: the first for the rice, the second for
    // the repeated Toor Dal. The new first line asks nothing.
    DuplicateResolutionDialog::setNextAnswers({ Action::updateStock, Action::updateStock });
    AddItemDialog *dialog = openReview({
        importLine(
            QStringLiteral("Toor Dal"), 2, QStringLiteral("kg"), QStringLiteral("8901"), QStringLiteral("DAL-1")),
        // Named as another stored item, but its code (in another case) is the rice's.
        importLine(QStringLiteral("Tea Leaf"), 3, QStringLiteral("pcs"), QStringLiteral("rice-01")),
        // An unknown code of its own: found by name, the product made from the first line.
        importLine(QStringLiteral(" toor dal "), 1, QStringLiteral("kg"), QStringLiteral("DAL-X")),
    });
    ASSERT_NE(dialog, nullptr);
    saveStock(dialog);
    QTRY_COMPARE(closed, 1);

    const QList<DuplicateResolutionDialog::Question> asked = DuplicateResolutionDialog::askedQuestions();
    ASSERT_EQ(asked.size(), 2);
    EXPECT_EQ(asked[0].existing.id, QStringLiteral("rice"));
    EXPECT_EQ(asked[1].existing.name, QStringLiteral("Toor Dal"));
    EXPECT_DOUBLE_EQ(asked[1].existing.currentStock, 2); // the first line's quantity

    const std::optional<Product> dal = storedByName(QStringLiteral("Toor Dal"));
    ASSERT_TRUE(dal.has_value());
    EXPECT_EQ(dal->barcode, QStringLiteral("8901"));
    EXPECT_EQ(dal->sku, QStringLiteral("8901")); // the barcode, not the line's own SKU
    EXPECT_DOUBLE_EQ(dal->currentStock, 3); // the second line added to its opening stock
    // 10 in store plus the 3 of the line that carried the rice's code. The tea keeps its 4
    // although that line bears its name.
    EXPECT_DOUBLE_EQ(storedProduct(QStringLiteral("rice")).currentStock, 13);
    EXPECT_DOUBLE_EQ(storedProduct(QStringLiteral("tea")).currentStock, 4);
    EXPECT_EQ(db()->scalar(QStringLiteral("SELECT note FROM stock_movements WHERE item_id = 'rice' AND type = "
                                          "'manual_adjustment'"))
                  .toString(),
        QStringLiteral("Smart Import Update"));
    // Two quantities reached this product, the opening 2 and the added 1, yet just one movement
    // row is expected for it.
    EXPECT_EQ(
        db()->scalar(QStringLiteral("SELECT COUNT(*) FROM stock_movements WHERE item_id = ?"), { dal->id }).toInt(), 1);
    // One posting: one change signal.
    QTRY_COMPARE(changes.count(), 1);
    // The check above passes as soon as the count is 1. This pause gives a second, late signal
    // time to arrive and be caught.
    QTest::qWait(50);
    EXPECT_EQ(changes.count(), 1);
    // Every line has a code nobody uses: no numbering ran.
    EXPECT_TRUE(poolRequests.isEmpty());

    ItemSuccessDialog *success = shown<ItemSuccessDialog>();
    ASSERT_NE(success, nullptr);
    // The title counts imported lines and not new products: three lines, of which two raised the
    // stock of a product that was already there.
    EXPECT_EQ(success->findChild<QLabel *>(QStringLiteral("successTitleLabel"))->text(),
        QStringLiteral("🎉 3 Items Added to Inventory!"));
    success->done(0);
}

// loadProducts() is left out on purpose. Matching uses the list held by the bloc, so names that
// are in the database are not recognised and the lines become separate products beside the stored
// ones.
TEST_F(ExtractedImportDialogTest, WithTheProductListNotLoadedEveryLineIsNew)
{
    storeProduct(
        QStringLiteral("rice"), QStringLiteral("Basmati Rice"), 10, QStringLiteral("pcs"), QStringLiteral("RICE-01"));
    storeProduct(QStringLiteral("dal"), QStringLiteral("Toor Dal"), 4);
    AddItemDialog *dialog = openReview({ importLine(QStringLiteral("Basmati Rice"), 2),
        importLine(QStringLiteral("toor dal"), 1), importLine(QStringLiteral("Chana"), 1) });
    ASSERT_NE(dialog, nullptr);
    saveStock(dialog);
    QTRY_COMPARE(closed, 1);
    EXPECT_TRUE(DuplicateResolutionDialog::askedQuestions().isEmpty()) << "no question without a loaded list";
    // Two stored products plus three new ones, two of which repeat a stored name.
    EXPECT_EQ(count(QStringLiteral("products")), 5);
    EXPECT_DOUBLE_EQ(storedProduct(QStringLiteral("rice")).currentStock, 10);
    EXPECT_DOUBLE_EQ(storedProduct(QStringLiteral("dal")).currentStock, 4);
    // Three lines without a code plus ten spare.
    ASSERT_EQ(poolRequests, (QList<int> { 13 }));
    if (ItemSuccessDialog *success = shown<ItemSuccessDialog>())
        success->done(0);
}

// No answer is queued here, so the real question opens and can be read and operated.
TEST_F(ExtractedImportDialogTest, TheQuestionShowsTheConvertedFigureAndEnterAddsIt)
{
    storeProduct(QStringLiteral("jeera"), QStringLiteral("Jeera"), 500, QStringLiteral("g"));
    loadProducts();
    AddItemDialog *dialog = openReview({ importLine(QStringLiteral("Jeera"), 1, QStringLiteral("kg")) });
    ASSERT_NE(dialog, nullptr);
    // Clicked directly, since the run now stops at the question and saveStock() would wait for it
    // to end.
    saveButton(dialog)->click();
    DuplicateResolutionDialog *question = shown<DuplicateResolutionDialog>();
    ASSERT_NE(question, nullptr);
    EXPECT_EQ(question->findChild<QLabel *>(QStringLiteral("currentStockLabel"))->text(), QStringLiteral("500.0 g"));
    // 1 kg is turned into the unit of the stored item before it is added: 1000 g on top of 500 g
    // makes the 1500 g shown below and stored at the end.
    EXPECT_EQ(question->findChild<QLabel *>(QStringLiteral("importedQuantityLabel"))->text(),
        QStringLiteral("+1.0 kg (+1000.0 g)"));
    EXPECT_EQ(question->findChild<QLabel *>(QStringLiteral("newStockLabel"))->text(), QStringLiteral("1500.0 g"));
    EXPECT_EQ(question->findChild<QPushButton *>(QStringLiteral("updateStockButton"))->accessibleName(),
        QStringLiteral("📈  Update Stock to 1500.0 g"));
    // A click beside the question does not answer it.
    QTest::mouseClick(question, Qt::LeftButton, {}, QPoint(3, 3));
    QTest::qWait(20);
    ASSERT_TRUE(question->isVisible());
    // Return goes to whatever has the focus, so the test first waits until the update button has
    // it.
    QTRY_COMPARE(keyTarget()->objectName(), QStringLiteral("updateStockButton"));
    press(Qt::Key_Return);
    QTRY_COMPARE(closed, 1);
    QTRY_COMPARE(storedProduct(QStringLiteral("jeera")).currentStock, 1500.0);
    if (ItemSuccessDialog *success = shown<ItemSuccessDialog>())
        success->done(0);
}

// The question is answered with an update, but kg cannot be turned into pcs. Only that line is
// dropped: the soap stays at 5, and the run goes on to import the Poha.
TEST_F(ExtractedImportDialogTest, AUnitWithoutAFactorLeavesTheLineOutWithItsMessage)
{
    storeProduct(QStringLiteral("soap"), QStringLiteral("Soap"), 5, QStringLiteral("pcs"));
    loadProducts();
    DuplicateResolutionDialog::setNextAnswers({ Action::updateStock });
    AddItemDialog *dialog = openReview(
        { importLine(QStringLiteral("Soap"), 2, QStringLiteral("kg")), importLine(QStringLiteral("Poha"), 4) });
    ASSERT_NE(dialog, nullptr);
    saveStock(dialog);
    QTRY_COMPARE(closed, 1);
    EXPECT_DOUBLE_EQ(storedProduct(QStringLiteral("soap")).currentStock, 5);
    EXPECT_TRUE(storedByName(QStringLiteral("Poha")).has_value());
    // Said again over the opener, where the user is once the dialog has gone.
    EXPECT_EQ(messageOn(host.get()), QStringLiteral("Cannot add kg to pcs stock for Soap. Review the item unit."));
    ItemSuccessDialog *success = shown<ItemSuccessDialog>();
    ASSERT_NE(success, nullptr);
    EXPECT_EQ(success->itemCount(), 1); // only the imported line
    success->done(0);
}

// The separate item may share neither id nor code with the stored one. It gets an id of its own,
// the suffix "(Imported)" and a freshly numbered code used as both barcode and SKU, while the
// stored Ghee keeps its stock of 2.
TEST_F(ExtractedImportDialogTest, CreateNewMakesASeparateItemWhileTheLineKeepsItsCode)
{
    storeProduct(QStringLiteral("ghee"), QStringLiteral("Ghee"), 2, QStringLiteral("pcs"), QStringLiteral("GHEE-1"));
    loadProducts();
    DuplicateResolutionDialog::setNextAnswers({ Action::createNew });
    SmartExtractedItem line = importLine(QStringLiteral("Ghee"), 3, QStringLiteral("pcs"), QStringLiteral("GHEE-1"));
    const QString lineId = line.id;
    AddItemDialog *dialog = openReview({ line });
    ASSERT_NE(dialog, nullptr);
    saveStock(dialog);
    QTRY_COMPARE(closed, 1);
    const std::optional<Product> separate = storedByName(QStringLiteral("Ghee (Imported)"));
    ASSERT_TRUE(separate.has_value());
    EXPECT_NE(separate->id, lineId);
    EXPECT_NE(separate->id, QStringLiteral("ghee"));
    ASSERT_TRUE(separate->barcode.has_value());
    EXPECT_NE(*separate->barcode, QStringLiteral("GHEE-1"));
    EXPECT_EQ(separate->sku, separate->barcode);
    EXPECT_DOUBLE_EQ(separate->currentStock, 3);
    EXPECT_DOUBLE_EQ(storedProduct(QStringLiteral("ghee")).currentStock, 2);
    // The line counted as needing a code (its own is taken): a pool of 1 + 10.
    EXPECT_EQ(poolRequests, (QList<int> { 11 }));
    ItemSuccessDialog *success = shown<ItemSuccessDialog>();
    ASSERT_NE(success, nullptr);
    // The success list shows the code the line came with, not the new one under which the separate
    // product was stored.
    EXPECT_EQ(success->model()->data(success->model()->index(0), ItemSuccessLineModel::CodeRole).toString(),
        QStringLiteral("GHEE-1"));
    success->done(0);
}

// The second queued answer is empty, which stands for a question that ends without a choice. It
// has the same effect as a skip.
TEST_F(ExtractedImportDialogTest, SkippingEveryLineClosesWritingNothingAndShowsNoSuccess)
{
    storeProduct(QStringLiteral("a"), QStringLiteral("Atta"), 1);
    storeProduct(QStringLiteral("b"), QStringLiteral("Besan"), 1);
    loadProducts();
    const QString before = footprint();
    DuplicateResolutionDialog::setNextAnswers({ Action::skip, std::nullopt });
    AddItemDialog *dialog
        = openReview({ importLine(QStringLiteral("Atta"), 5), importLine(QStringLiteral("Besan"), 2) });
    ASSERT_NE(dialog, nullptr);
    saveStock(dialog);
    QTRY_COMPARE(closed, 1);
    // Gives a success dialog that should not come the time to show up before its absence is
    // checked.
    QTest::qWait(50);
    EXPECT_FALSE(importAnyShown<ItemSuccessDialog>());
    EXPECT_EQ(footprint(), before);
}

// The import asks for 13 codes, three lines plus ten spare, and gets one. The first line takes it,
// and the other two are numbered singly, which makes singleCodes 2.
TEST_F(ExtractedImportDialogTest, AnExhaustedPoolFallsBackToOneCodeAtATime)
{
    loadProducts();
    poolLimit = 1;
    AddItemDialog *dialog = openReview({ importLine(QStringLiteral("One"), 1), importLine(QStringLiteral("Two"), 1),
        importLine(QStringLiteral("Three"), 1) });
    ASSERT_NE(dialog, nullptr);
    saveStock(dialog);
    QTRY_COMPARE(closed, 1);
    EXPECT_EQ(poolRequests, (QList<int> { 13 }));
    EXPECT_EQ(singleCodes, 2);
    QSet<QString> codes;
    for (const QString &name : { QStringLiteral("One"), QStringLiteral("Two"), QStringLiteral("Three") }) {
        const std::optional<Product> made = storedByName(name);
        ASSERT_TRUE(made && made->barcode) << name.toStdString();
        codes.insert(*made->barcode);
    }
    // A set drops repeats, so a size of 3 proves that the single codes collide neither with the
    // pooled one nor with each other.
    EXPECT_EQ(codes.size(), 3);
    if (ItemSuccessDialog *success = shown<ItemSuccessDialog>())
        success->done(0);
}

TEST_F(ExtractedImportDialogTest, NewCodesPassOverStoredCodesAndCodesTheBillKeeps)
{
    // One of our codes in store moves the numbering on; a stored code in another case
    // meets its line, which is kept apart under a new code.
    storeProduct(
        QStringLiteral("old"), QStringLiteral("Old Stock"), 1, QStringLiteral("pcs"), QStringLiteral("8900000000003"));
    storeProduct(QStringLiteral("ab"), QStringLiteral("Stored AB"), 1, QStringLiteral("pcs"), QStringLiteral("AB-1"));
    loadProducts();
    // One answer is enough, as only the line with "ab-1" meets a stored item.
    DuplicateResolutionDialog::setNextAnswers({ Action::createNew });
    AddItemDialog *dialog = openReview({ importLine(QStringLiteral("First"), 1),
        // Its own code is the pool's second, which the next line without one passes over.
        importLine(QStringLiteral("Own"), 1, QStringLiteral("pcs"), QStringLiteral("8900000000005")),
        importLine(QStringLiteral("Other Case"), 1, QStringLiteral("pcs"), QStringLiteral("ab-1")),
        importLine(QStringLiteral("Last"), 1) });
    ASSERT_NE(dialog, nullptr);
    saveStock(dialog);
    QTRY_COMPARE(closed, 1);
    // 2 + 10: First and Last have no code. The line with "ab-1" is not counted in advance and
    // takes its new code from the spare ones, which is why no single code is needed.
    EXPECT_EQ(poolRequests, (QList<int> { 12 }));
    EXPECT_EQ(singleCodes, 0);
    // The stored code ending in 3 makes the numbering start at 4. First takes 4, Own keeps its 5,
    // the separate item passes over that 5 and takes 6, and Last gets 7.
    const std::pair<const char *, const char *> made[] = { { "First", "8900000000004" }, { "Own", "8900000000005" },
        { "Other Case (Imported)", "8900000000006" }, { "Last", "8900000000007" } };
    for (const auto &[name, code] : made) {
        const std::optional<Product> product = storedByName(QString::fromUtf8(name));
        ASSERT_TRUE(product.has_value()) << name;
        EXPECT_EQ(product->barcode, QString::fromLatin1(code)) << name;
        EXPECT_EQ(product->sku, QString::fromLatin1(code)) << name;
    }
    EXPECT_EQ(storedProduct(QStringLiteral("ab")).barcode, QStringLiteral("AB-1"));
    // No code is on two products, whatever its case.
    EXPECT_EQ(db()->scalar(QStringLiteral("SELECT COUNT(*) FROM (SELECT code FROM (SELECT LOWER(TRIM(barcode)) AS "
                                          "code, id FROM products UNION SELECT LOWER(TRIM(sku)), id FROM products) "
                                          "WHERE code != '' GROUP BY code HAVING COUNT(*) > 1)"))
                  .toInt(),
        0);
    if (ItemSuccessDialog *success = shown<ItemSuccessDialog>())
        success->done(0);
}

// The import writes as a whole or not at all. The failure comes after three new products have been
// entered, so an unchanged footprint shows that those rows were rolled back too.
TEST_F(ExtractedImportDialogTest, AFailureHalfWayWritesNothingAndKeepsTheReview)
{
    storeProduct(QStringLiteral("a"), QStringLiteral("Atta"), 1);
    storeProduct(QStringLiteral("b"), QStringLiteral("Besan"), 1);
    loadProducts();
    // Two ledger rows are stored; the import's fourth (the first addition, after the
    // opening rows of the three new products) fails.
    db()->exec(QStringLiteral("CREATE TRIGGER fail_half BEFORE INSERT ON inventory_transactions WHEN (SELECT "
                              "COUNT(*) FROM inventory_transactions) >= 5 BEGIN SELECT RAISE(ABORT, 'disk I/O "
                              "error'); END"));
    const QString before = footprint();
    DuplicateResolutionDialog::setNextAnswers({ Action::updateStock, Action::updateStock });
    // New and known items are mixed on purpose. The opening rows of One, Two and Three are written
    // before the addition for Atta, although Atta stands before Three in the bill.
    const QList<SmartExtractedItem> lines = { importLine(QStringLiteral("One"), 1),
        importLine(QStringLiteral("Two"), 1), importLine(QStringLiteral("Atta"), 2),
        importLine(QStringLiteral("Three"), 1), importLine(QStringLiteral("Besan"), 2) };
    AddItemDialog *dialog = openReview(lines);
    ASSERT_NE(dialog, nullptr);
    saveStock(dialog);
    ASSERT_TRUE(dialog->isVisible());
    EXPECT_EQ(closed, 0);
    EXPECT_EQ(footprint(), before);
    EXPECT_TRUE(messageOn(dialog).contains(QStringLiteral("disk I/O error"))) << messageOn(dialog).toStdString();
    EXPECT_FALSE(dialog->state().isExtracting);
    // The review as it was: no line took a code of the failed run.
    ASSERT_EQ(dialog->state().extractedItems.size(), lines.size());
    for (qsizetype i = 0; i < lines.size(); ++i)
        EXPECT_EQ(dialog->state().extractedItems[i].barcode, lines[i].barcode) << i;
    QTRY_VERIFY(saveButton(dialog) != nullptr);
    EXPECT_FALSE(importAnyShown<ItemSuccessDialog>());
    dialog->closeSaved();
}

// The first line is new and is dealt with before the question about Atta opens. Nothing of it may
// be stored when the dialog closes at that point, since the posting waits until the questions are
// answered.
TEST_F(ExtractedImportDialogTest, ClosingDuringAQuestionWritesNothing)
{
    storeProduct(QStringLiteral("a"), QStringLiteral("Atta"), 1);
    loadProducts();
    const QString before = footprint();
    AddItemDialog *dialog
        = openReview({ importLine(QStringLiteral("New One"), 1), importLine(QStringLiteral("Atta"), 2) });
    ASSERT_NE(dialog, nullptr);
    saveButton(dialog)->click();
    QPointer<DuplicateResolutionDialog> question = shown<DuplicateResolutionDialog>();
    ASSERT_NE(question, nullptr);
    dialog->closeSaved();
    QTRY_COMPARE(closed, 1);
    // The question may outlive the dialog that asked it. If it is still on screen, it is answered
    // with an update to prove that a late answer no longer writes anything; the QPointer covers
    // the case where it has been deleted.
    if (question && question->isVisible())
        question->findChild<QPushButton *>(QStringLiteral("updateStockButton"))->click();
    QTest::qWait(100);
    EXPECT_EQ(footprint(), before);
    EXPECT_FALSE(importAnyShown<ItemSuccessDialog>());
}

// The faulty line stands second, after a valid one, so the test also shows that a single bad
// quantity stops the whole save and not just its own line.
TEST_F(ExtractedImportDialogTest, QuantitiesNotAboveZeroStopTheSaveBeforeAnything)
{
    const std::pair<const char *, double> cases[]
        = { { "zero", 0 }, { "negative", -2 }, { "notANumber", std::nan("") } };
    for (const auto &[name, quantity] : cases) {
        SCOPED_TRACE(name);
        const QString before = footprint();
        SmartExtractedItem bad = importLine(QStringLiteral("Sugar"), 1);
        // Set on the finished line, so the constructor has no influence on the value under test.
        bad.quantity = quantity;
        AddItemDialog *dialog = openReview({ importLine(QStringLiteral("Tea"), 1), bad });
        ASSERT_NE(dialog, nullptr);
        saveButton(dialog)->click();
        QTest::qWait(30);
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_EQ(messageOn(dialog),
            QStringLiteral("Quantity of Sugar must be above 0. Correct it before saving the stock."));
        // The list is not cleared between the rounds, so this covers the earlier cases as well:
        // the quantities are checked before any code is asked for.
        EXPECT_TRUE(poolRequests.isEmpty());
        EXPECT_EQ(footprint(), before);
        dialog->closeSaved();
        // The next round must find its own dialog and not the one that is just closing.
        QTRY_VERIFY(!importAnyShown<AddItemDialog>());
    }
}

// The supplier name decides the path. With a name the lines go to the review and nothing is stored
// here; with a blank one they are imported directly, even though the header has a bill number.
TEST_F(ExtractedImportDialogTest, ASupplierBillGoesToTheReviewAndABlankSupplierIsImportedHere)
{
    loadProducts();
    const QList<SmartExtractedItem> lines
        = { importLine(QStringLiteral("Tea"), 1), importLine(QStringLiteral("Salt"), 2) };
    DocxInvoiceMetadata supplier;
    supplier.supplierName = QStringLiteral("  Anand Wholesale ");
    supplier.billNumber = QStringLiteral("B-17");
    const QString before = footprint();
    AddItemDialog *dialog = openReview(lines, supplier);
    ASSERT_NE(dialog, nullptr);
    saveButton(dialog)->click();
    QTRY_COMPARE(closed, 1);
    EXPECT_EQ(reviews, 1);
    ASSERT_EQ(reviewed.size(), 2);
    // The same ids show that the reviewed lines are the extracted ones, in their order, and not
    // newly built copies.
    EXPECT_EQ(reviewed[1].id, lines[1].id);
    ASSERT_TRUE(reviewedHeader.has_value());
    EXPECT_EQ(reviewedHeader->billNumber, QStringLiteral("B-17"));
    EXPECT_EQ(footprint(), before);

    for (const std::optional<QString> &blank :
        { std::optional<QString>(QString()), std::optional<QString>(QStringLiteral("   ")) }) {
        DocxInvoiceMetadata header;
        header.supplierName = blank;
        header.billNumber = QStringLiteral("B-18");
        const int closedBefore = closed;
        // The length of the blank goes into the item name, so the two rounds store different names
        // and storedByName(), which accepts a single row only, can find each of them.
        dialog = openReview({ importLine(QStringLiteral("Blank %1").arg(blank->size()), 1) }, header);
        ASSERT_NE(dialog, nullptr);
        saveStock(dialog);
        QTRY_COMPARE(closed, closedBefore + 1);
        // Still the one call from the bill with a supplier.
        EXPECT_EQ(reviews, 1);
        EXPECT_TRUE(storedByName(QStringLiteral("Blank %1").arg(blank->size())).has_value());
        if (ItemSuccessDialog *success = shown<ItemSuccessDialog>())
            success->done(0);
        QTRY_VERIFY(!importAnyShown<ItemSuccessDialog>());
    }
}

// The skipped line in the middle must be missing from the title, the list, the total and the
// labels, while the remaining lines keep the order of the bill.
TEST_F(ExtractedImportDialogTest, TheSuccessDialogCountsImportedLinesAndPrintsTheirLabels)
{
    storeProduct(QStringLiteral("a"), QStringLiteral("Atta"), 1);
    loadProducts();
    DuplicateResolutionDialog::setNextAnswers({ Action::skip });
    AddItemDialog *dialog = openReview(
        { importLine(QStringLiteral("Tea"), 2, QStringLiteral("pcs"), QStringLiteral("TEA-9"), std::nullopt, 55),
            importLine(QStringLiteral("Atta"), 5),
            importLine(QStringLiteral("Salt"), 3, QStringLiteral("pcs"), std::nullopt, std::nullopt, 22) });
    ASSERT_NE(dialog, nullptr);
    saveStock(dialog);
    QTRY_COMPARE(closed, 1);
    ItemSuccessDialog *success = shown<ItemSuccessDialog>();
    ASSERT_NE(success, nullptr);
    EXPECT_EQ(success->findChild<QLabel *>(QStringLiteral("successTitleLabel"))->text(),
        QStringLiteral("🎉 2 Items Added to Inventory!"));
    ASSERT_EQ(success->model()->rowCount(), 2);
    EXPECT_EQ(success->model()->data(success->model()->index(0)).toString(), QStringLiteral("Tea"));
    EXPECT_EQ(success->model()->data(success->model()->index(1)).toString(), QStringLiteral("Salt"));
    // Tea 2 plus Salt 3; the quantity of the skipped Atta is left out.
    EXPECT_DOUBLE_EQ(success->totalStock(), 5);
    EXPECT_EQ(success->printableCount(), 2);
    auto *print = success->findChild<QPushButton *>(QStringLiteral("printBarcodesButton"));
    ASSERT_NE(print, nullptr);
    print->click();
    QTRY_COMPARE(printed.size(), 2);
    EXPECT_EQ(printedTitle, QStringLiteral("Imported Products Barcodes"));
    EXPECT_EQ(printed[0].code, QStringLiteral("TEA-9"));
    EXPECT_EQ(printed[0].mrp, 55.0);
    EXPECT_EQ(printed[1].productName, QStringLiteral("Salt"));
    // Salt came without a code, so its label must carry the number the import gave to the stored
    // product. A label with another code would not find the item when scanned.
    EXPECT_EQ(printed[1].code, storedByName(QStringLiteral("Salt"))->barcode.value_or(QString()));
    EXPECT_EQ(printed[1].mrp, 22.0);
    EXPECT_EQ(printed[1].currencySymbol, QStringLiteral("₹"));
}

// No answers are queued, so three real questions follow one another. The outcome per line is an
// update, a separate item, a skip and a new product.
TEST_F(ExtractedImportDialogTest, KeyboardOnlyFromSaveStockThroughThreeQuestionsToLabels)
{
    storeProduct(QStringLiteral("a"), QStringLiteral("Atta"), 1);
    storeProduct(QStringLiteral("b"), QStringLiteral("Besan"), 1);
    storeProduct(QStringLiteral("c"), QStringLiteral("Chana"), 1);
    loadProducts();
    AddItemDialog *dialog = openReview({ importLine(QStringLiteral("Atta"), 2), importLine(QStringLiteral("Besan"), 3),
        importLine(QStringLiteral("Chana"), 4),
        importLine(QStringLiteral("Dhania"), 1, QStringLiteral("pcs"), std::nullopt, std::nullopt, 18) });
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(importTabTo(QStringLiteral("saveStockButton")));
    press(Qt::Key_Space);
    // The three questions are dialogs of the same type, so waiting for the name makes sure that
    // the next key goes to the new question and not to the one before it. While no question is
    // open the result is false and the wait goes on.
    const auto questionAbout = [](const QString &name) {
        DuplicateResolutionDialog *question = shown<DuplicateResolutionDialog>();
        return question && question->findChild<QLabel *>(QStringLiteral("existingNameLabel"))->text() == name;
    };
    // First: Enter on the update, which has the focus.
    QTRY_VERIFY(questionAbout(QStringLiteral("Atta")));
    QTRY_COMPARE(keyTarget()->objectName(), QStringLiteral("updateStockButton"));
    press(Qt::Key_Return);
    // Second: Down to "Create New Item (Separate Entry)".
    QTRY_VERIFY(questionAbout(QStringLiteral("Besan")));
    QTRY_COMPARE(keyTarget()->objectName(), QStringLiteral("updateStockButton"));
    press(Qt::Key_Down);
    EXPECT_EQ(keyTarget()->objectName(), QStringLiteral("createNewButton"));
    press(Qt::Key_Return);
    // Third: Up wraps round to "Skip this Item".
    QTRY_VERIFY(questionAbout(QStringLiteral("Chana")));
    QTRY_COMPARE(keyTarget()->objectName(), QStringLiteral("updateStockButton"));
    press(Qt::Key_Up);
    EXPECT_EQ(keyTarget()->objectName(), QStringLiteral("skipItemButton"));
    press(Qt::Key_Return);

    QTRY_COMPARE(closed, 1);
    EXPECT_EQ(DuplicateResolutionDialog::askedQuestions().size(), 3);
    ItemSuccessDialog *success = shown<ItemSuccessDialog>();
    ASSERT_NE(success, nullptr);
    // Four lines less the skipped Chana. Atta rises from 1 to 3, and Chana stays at 1.
    EXPECT_EQ(success->itemCount(), 3);
    EXPECT_DOUBLE_EQ(storedProduct(QStringLiteral("a")).currentStock, 3);
    EXPECT_TRUE(storedByName(QStringLiteral("Besan (Imported)")).has_value());
    EXPECT_DOUBLE_EQ(storedProduct(QStringLiteral("c")).currentStock, 1);
    // Only Dhania, a new product, carries a code: one label.
    EXPECT_EQ(success->printableCount(), 1);
    ASSERT_TRUE(importTabTo(QStringLiteral("printBarcodesButton")));
    press(Qt::Key_Space);
    QTRY_COMPARE(printed.size(), 1);
    EXPECT_EQ(printed[0].productName, QStringLiteral("Dhania"));
    EXPECT_EQ(printed[0].code, storedByName(QStringLiteral("Dhania"))->barcode.value_or(QString()));
    EXPECT_EQ(printed[0].mrp, 18.0);
    // Printing closes the success dialog by itself, so no done(0) is needed here.
    QTRY_VERIFY(!importAnyShown<ItemSuccessDialog>());
}

TEST_F(ExtractedImportDialogTest, Screenshots)
{
    storeProduct(QStringLiteral("jeera"), QStringLiteral("Jeera Whole"), 500, QStringLiteral("g"));
    loadProducts();
    for (const bool dark : { false, true }) {
        ScopedAppTheme theme(dark);
        // Each theme imports the same bill into the shop as it was before the first.
        db()->execute(QStringLiteral("DELETE FROM stock_movements WHERE item_id != 'jeera'"));
        db()->execute(QStringLiteral("DELETE FROM inventory_transactions WHERE product_id != 'jeera'"));
        db()->execute(QStringLiteral("DELETE FROM products WHERE id != 'jeera'"));
        // The rows were deleted behind the bloc's back. Without a reload it would still list the
        // products of the first round, and their lines would raise questions of their own.
        loadProducts();
        closed = 0;
        showHost(dark);
        AddItemDialog *dialog
            = openReview({ importLine(QStringLiteral("Jeera Whole"), 1, QStringLiteral("kg")),
                             importLine(QStringLiteral("Kashmiri Chilli 200g"), 6, QStringLiteral("pcs"),
                                 QStringLiteral("8901234500017"), std::nullopt, 85),
                             importLine(QStringLiteral("Tata Salt 1kg"), 12, QStringLiteral("pcs"), std::nullopt,
                                 std::nullopt, 28) },
                std::nullopt, dark);
        ASSERT_NE(dialog, nullptr);
        saveButton(dialog)->click();
        DuplicateResolutionDialog *question = shown<DuplicateResolutionDialog>();
        ASSERT_NE(question, nullptr);
        // Handles pending layout requests now, so the picture shows the final arrangement and not
        // widgets that are still to be moved.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        const QString suffix = dark ? QStringLiteral("_dark") : QStringLiteral("_light");
        EXPECT_TRUE(
            showsTexts(question->content(), { QStringLiteral("Existing Item Found"), QStringLiteral("Jeera Whole") }));
        saveScreenshotAsShown(question->content(), QStringLiteral("duplicate_resolution_dialog") + suffix);
        // Creating a separate item leaves Jeera at 500 g, so the second theme shows the same
        // figures in its question.
        question->findChild<QPushButton *>(QStringLiteral("createNewButton"))->click();
        QTRY_COMPARE(closed, 1);
        ItemSuccessDialog *success = shown<ItemSuccessDialog>();
        ASSERT_NE(success, nullptr);
        // The picture is taken after the dialog reports that it has come to rest, so the two
        // themes give comparable images.
        QTRY_VERIFY(success->hasSettled());
        EXPECT_TRUE(showsTexts(success->content(), { QStringLiteral("Items Added to Inventory!") }));
        saveScreenshotAsShown(success->content(), QStringLiteral("item_import_success_dialog") + suffix);
        success->done(0);
        QTest::qWait(10);
        // The next round needs a host with the other palette, and openReview() would reuse this
        // one if it were still there.
        host.reset();
    }
}

} // namespace
