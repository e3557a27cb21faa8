// Quick restock, the batch hub, the barcode preview and the label-paper chooser, driven
// by the keyboard.
#include "core/platform/native_services.h"
#include "core/presentation/widgets/floating_message.h"
#include "core/services/security/staff_session.h"
#include "fake_inventory_store.h"
#include "features/inventory/presentation/dialogs/barcode_dialogs.h"
#include "features/inventory/presentation/dialogs/product_batch_hub_dialog.h"
#include "features/inventory/presentation/dialogs/quick_restock_dialog.h"
#include "inventory_fixture.h"
#include "support/poppler_reader.h"
#include "support/staff_member.h"
#include "support/widget_checks.h"

#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>
#include <QtWidgets/QAbstractItemView>
#include <QtWidgets/QCompleter>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QToolButton>

namespace tarvello::test {
namespace {

// Tests the restock, batch and barcode dialogs by opening them over a plain host window and
// sending keys to whatever holds the focus. The restock fixture provides one product with a stock
// of 3, and a fake store supplies contacts, batches and returns, which a test must fill before it
// opens the dialog that reads them. Results come back in three ways: through the callback given to
// a dialog, through the logs of the repository, store and printer, and as floating messages. The
// barcode fixture adds a fake printer on top, and the last test renders label pages without any
// window.
JsonMap contactRow(const char *name, const char *type)
{
    JsonMap c = JsonMap::object();
    c["name"] = name;
    c["type"] = type;
    return c;
}

class RestockDialogsTest : public InventoryTest
{
protected:
    void SetUp() override
    {
        // The base SetUp comes first because it creates what add() and startHolders() below work
        // on.
        InventoryTest::SetUp();
        store = std::make_shared<FakeInventoryStore>();
        Product p = makeProduct(QStringLiteral("p1"), QStringLiteral("Crocin 500"), 3);
        p.unit = QStringLiteral("strip");
        p.mrp = 35;
        p.purchasePrice = 20;
        // The dialogs are handed this copy and not an id, so a test that changes the stored
        // product must change the copy too.
        product = p;
        add(p);
        startHolders();
        window = std::make_unique<QWidget>();
        window->setObjectName(QStringLiteral("host"));
        // The host is wide enough for both dialogs to open as dialogs; the tests for the sheet
        // form make it narrower themselves.
        show(window.get(), 1280, 800);
    }
    void TearDown() override
    {
        // Deleting one dialog deletes the windows it owns (a completer's list), so the
        // dialogs are held by guarded pointers first.
        QList<QPointer<QWidget>> dialogs;
        // This pass only collects. Deleting here could destroy a widget that is still to come in
        // the list of top-level windows.
        for (QWidget *top : QApplication::topLevelWidgets()) {
            if (qobject_cast<QDialog *>(top))
                dialogs << top;
        }
        // A guarded pointer turns null once its dialog has gone with an owner, and deleting null
        // does nothing, so no dialog is deleted twice.
        for (const QPointer<QWidget> &dialog : std::as_const(dialogs))
            delete dialog.data();
        // The base goes last, because the dialogs were given the bloc as a plain pointer and must
        // be gone before it is.
        InventoryTest::TearDown();
    }
    // The focus widget of the top dialog: an X server without a window manager (make
    // screenshots) activates no window, so the application's focus widget may be unset.
    static QWidget *focused()
    {
        if (QWidget *top = QApplication::activeModalWidget()) {
            if (QWidget *w = top->focusWidget())
                return w;
        }
        return QApplication::focusWidget();
    }
    // Looks the target up anew for each key, so a row of calls follows the focus as the dialog
    // moves it. The assertion leaves only this helper: a test goes on after it, though it is
    // marked as failed.
    static void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QWidget *target = focused();
        ASSERT_NE(target, nullptr);
        QTest::keyClick(target, Qt::Key(key), modifiers);
    }
    // The whole text goes to the widget that had the focus at the start, even if the focus moves
    // while it is typed.
    static void type(const QString &text)
    {
        QWidget *target = focused();
        ASSERT_NE(target, nullptr);
        QTest::keyClicks(target, text);
    }
    // The outer optional tells whether the dialog has answered at all, the inner one what it said:
    // empty outside means still open, empty inside means dismissed, and true means the restock was
    // stored. Without this nesting a cancelled dialog would look like one that is still waiting.
    QuickRestockDialog *openRestock(std::optional<std::optional<bool>> *result = nullptr)
    {
        QuickRestockDialog::Options options;
        options.store = store;
        auto *dialog = QuickRestockDialog::show(
            window.get(), product, bloc.get(),
            [result](std::optional<bool> r) {
                // The callback writes through the pointer when the dialog answers, so the caller's
                // variable has to be alive at that time.
                if (result)
                    *result = r;
            },
            options);
        // The supplier suggestion and the top-up check depend on the batches, so the dialog is
        // handed over only when they are loaded.
        EXPECT_TRUE(waitFor([dialog] { return !dialog->isLoadingBatches(); }));
        return dialog;
    }
    // Gives an empty string when nothing has the focus, so a comparison fails with a readable
    // message and does not crash.
    QString focusName() const
    {
        QWidget *w = focused();
        return w ? w->objectName() : QString();
    }

    std::shared_ptr<FakeInventoryStore> store;
    Product product;
};

// Follows a whole restock without the mouse. Enter moves on from field to field, the arrow keys
// move between them, and only Enter on the button submits.
TEST_F(RestockDialogsTest, KeyboardFlowSendsTheRestockAndClosesAfterItIsStored)
{
    store->contacts = { contactRow("Alpha", "supplier"), contactRow("Delta", "vendor") };
    store->batches
        = { batchRow(QStringLiteral("p1"), QStringLiteral("B-OLD"), 2, QDate(2027, 1, 1), QStringLiteral("Gamma")) };
    std::optional<std::optional<bool>> result;
    auto *dialog = openRestock(&result);
    EXPECT_EQ(dialog->presentation(), dialog_frame::Presentation::dialog);
    EXPECT_LE(dialog->width(), QuickRestockDialog::kMaxWidth);
    // Suggestions are drawn from both contacts and earlier batches: Gamma is no contact and
    // appears only through B-OLD, which also fills it in as the supplier.
    EXPECT_EQ(dialog->supplierSuggestions(),
        (QStringList { QStringLiteral("Alpha"), QStringLiteral("Delta"), QStringLiteral("Gamma") }));
    EXPECT_EQ(child<QLineEdit>(dialog, QStringLiteral("supplierField"))->text(), QStringLiteral("Gamma"));
    EXPECT_EQ(child<QLineEdit>(dialog, QStringLiteral("mrpField"))->text(), QStringLiteral("35"));
    EXPECT_EQ(child<QLineEdit>(dialog, QStringLiteral("purchaseField"))->text(), QStringLiteral("20"));
    // The number starts with the test day, 14 December 2026, as 261214. The rest is not fixed, so
    // the test keeps the text and compares the log and the message with it later.
    const QString batch = child<QLineEdit>(dialog, QStringLiteral("batchNumberField"))->text();
    EXPECT_TRUE(batch.startsWith(QStringLiteral("B-261214-"))) << batch.toStdString();
    // Low stock (3): the projection says the alert resolves.
    EXPECT_EQ(
        child<QLabel>(dialog, QStringLiteral("projectionLabel"))->text(), QStringLiteral("NEW TOTAL STOCK: 13 strip"));
    EXPECT_TRUE(child<QLabel>(dialog, QStringLiteral("projectionNote"))->text().contains(QStringLiteral("resolved")));
    QTest::qWait(50); // queued shows of rebuilt parts
    saveScreenshot(dialog, QStringLiteral("quick_restock_dialog"));

    EXPECT_EQ(focusName(), QStringLiteral("quantityField"));
    // The typed text replaces the 10 because the field's content is selected when it has the
    // focus; otherwise the quantity would not become 12.
    type(QStringLiteral("12"));
    press(Qt::Key_Return); // to the batch number, not a submit
    EXPECT_EQ(focusName(), QStringLiteral("batchNumberField"));
    EXPECT_TRUE(dialog->isVisible());
    press(Qt::Key_Up);
    EXPECT_EQ(focusName(), QStringLiteral("quantityField"));
    press(Qt::Key_Down);
    // From the quantity, the first Down reaches the batch number and this second one the price
    // row, where Right moves sideways.
    press(Qt::Key_Down);
    EXPECT_EQ(focusName(), QStringLiteral("mrpField"));
    press(Qt::Key_Right);
    EXPECT_EQ(focusName(), QStringLiteral("sellingField"));
    type(QStringLiteral("32"));
    press(Qt::Key_Return);
    EXPECT_EQ(focusName(), QStringLiteral("purchaseField"));
    press(Qt::Key_Down);
    EXPECT_EQ(focusName(), QStringLiteral("submitRestockButton"));
    EXPECT_TRUE(child<QPushButton>(dialog, QStringLiteral("submitRestockButton"))
                    ->text()
                    .contains(QStringLiteral("(12 strip)")));
    press(Qt::Key_Return);
    // The callback runs after the write, so once there is an answer the log can be read without
    // further waiting.
    QTRY_VERIFY(result.has_value());
    EXPECT_EQ(*result, std::optional<bool>(true));
    // Taking the last entry of an empty list is not allowed, so the test stops here if nothing was
    // logged.
    ASSERT_FALSE(repo->log.isEmpty());
    EXPECT_EQ(repo->log.last(), QStringLiteral("restock p1 12 ") + batch);
    // The message belongs to the host window, since the dialog has closed by now and could not
    // show it.
    FloatingMessage *note = FloatingMessage::of(window.get());
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(note->text(),
        QStringLiteral("Restocked +12 strip of \"Crocin 500\"! Batch #") + batch + QStringLiteral(" added."));
}

// Calls `seen` each time `watched` is shown.
class ShowSpy : public QObject
{
public:
    // Installs itself on the watched object but does not own it. Qt removes a filter when it is
    // destroyed, so the spy may go before the object it watches.
    ShowSpy(QObject *watched, std::function<void()> seen)
        : _seen(std::move(seen))
    {
        watched->installEventFilter(this);
    }
    // Answers false so that the event still reaches the watched object; true would swallow it and
    // the list would not open properly.
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Show)
            _seen();
        return false;
    }

private:
    std::function<void()> _seen;
};

// An empty supplier field offers every supplier; typed text narrows them, ignoring case.
// (The list is counted as it opens: a platform without keyboard grabs closes it again.)
TEST_F(RestockDialogsTest, SupplierFieldOffersEverySupplierWhileEmpty)
{
    store->contacts = { contactRow("Alpha Traders", "supplier"), contactRow("Gupta Distributors", "vendor") };
    auto *dialog = openRestock();
    auto *field = child<QLineEdit>(dialog, QStringLiteral("supplierField"));
    QCompleter *completer = field->completer();
    ASSERT_NE(completer, nullptr);
    ASSERT_TRUE(field->text().isEmpty());
    // Declared before the spy that writes to it, so it is destroyed after the spy and no late show
    // event can reach a dead list.
    QList<int> offered; // the number of suggestions each time the list opened
    ShowSpy shows(completer->popup(), [&] { offered << completer->completionCount(); });
    // Focus events reach only the active window; an X server without a window manager
    // (make screenshots) activates none by itself.
    QApplication::setActiveWindow(dialog);
    field->setFocus(Qt::TabFocusReason);
    // Compares the whole list: the suggestions must open exactly once on entry and offer both
    // names.
    QTRY_COMPARE(offered, QList<int> { 2 });
    QTest::keyClicks(field, QStringLiteral("gUP"));
    EXPECT_EQ(completer->completionCount(), 1);
    EXPECT_EQ(completer->currentCompletion(), QStringLiteral("Gupta Distributors"));
    // Clearing the text by keyboard offers them all again, and so does Down in the empty field.
    offered.clear();
    // The field is focused again because the open list may have taken the focus while the text was
    // typed.
    field->setFocus(Qt::TabFocusReason);
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(field, Qt::Key_Backspace);
    QTRY_VERIFY(!offered.isEmpty());
    // The last count is what matters here, as the list may open more than once while the text is
    // being removed.
    EXPECT_EQ(offered.last(), 2);
    // A list that is already visible gets no new show event, so it has to be hidden first for Down
    // to be noticed.
    completer->popup()->hide();
    offered.clear();
    QTest::keyClick(field, Qt::Key_Down);
    QTRY_VERIFY(!offered.isEmpty());
    EXPECT_EQ(offered.last(), 2);
    // A field with text offers nothing on entry.
    field->setText(QStringLiteral("Alpha"));
    completer->popup()->hide();
    offered.clear();
    // The focus has to leave the field and return, since setting it on a field that already has it
    // sends no focus event.
    child<QLineEdit>(dialog, QStringLiteral("quantityField"))->setFocus(Qt::TabFocusReason);
    field->setFocus(Qt::TabFocusReason);
    // Gives a delayed opening time to happen; without the wait the list would be empty just
    // because nothing had run yet.
    QTest::qWait(20);
    EXPECT_TRUE(offered.isEmpty());
    dialog->reject();
}

// A failed write leaves the dialog open with its input, so the user can try again. The callback
// stays silent until the dialog is closed.
TEST_F(RestockDialogsTest, AFailedRestockKeepsTheInputAndSaysSo)
{
    repo->failWrites = true;
    std::optional<std::optional<bool>> result;
    auto *dialog = openRestock(&result);
    // If the dialog were wrongly closed and deleted, the guard would be null and the check below
    // would fail before it touches the dead pointer.
    QPointer<QuickRestockDialog> guard(dialog);
    child<QPushButton>(dialog, QStringLiteral("submitRestockButton"))->setFocus();
    press(Qt::Key_Space);
    QTRY_VERIFY(!dialog->isSubmitting());
    // Unlike the message of a stored restock, this one is shown on the dialog itself, which is
    // still open. Only the start is compared, as the cause follows it.
    QTRY_VERIFY(FloatingMessage::of(dialog)
        && FloatingMessage::of(dialog)->text().startsWith(QStringLiteral("Failed to restock: ")));
    EXPECT_TRUE(guard && dialog->isVisible());
    EXPECT_FALSE(result.has_value());
    EXPECT_EQ(child<QLineEdit>(dialog, QStringLiteral("quantityField"))->text(), QStringLiteral("10"));
    press(Qt::Key_Escape);
    QTRY_VERIFY(result.has_value());
    // Escape does call back, but with an empty inner value: dismissed, not stored.
    EXPECT_FALSE(result->has_value());
}

// Covers two stops before the write: a missing quantity, which is refused, and a batch number that
// already exists, which needs a confirmation.
TEST_F(RestockDialogsTest, ValidationAndTheTopUpWarning)
{
    store->batches = { batchRow(QStringLiteral("p1"), QStringLiteral("LOT-7"), 4) };
    auto *dialog = openRestock();
    auto *quantity = child<QLineEdit>(dialog, QStringLiteral("quantityField"));
    quantity->clear();
    dialog->submit();
    EXPECT_EQ(child<QLabel>(dialog, QStringLiteral("quantityError"))->text(), QStringLiteral("Enter quantity > 0"));
    // The text alone does not show that the user sees the error, since a hidden label can hold it
    // too.
    EXPECT_FALSE(child<QLabel>(dialog, QStringLiteral("quantityError"))->isHidden());
    EXPECT_EQ(FloatingMessage::of(dialog)->text(), QStringLiteral("Please enter a valid quantity greater than 0"));
    quantity->setText(QStringLiteral("5"));
    auto *batch = child<QLineEdit>(dialog, QStringLiteral("batchNumberField"));
    // Differs from the stored LOT-7 in case and in the outer spaces, and must still be recognised
    // as the same batch.
    batch->setText(QStringLiteral(" lot-7 "));
    // Fixture setup may already have left entries in the log, so the test counts from here and not
    // from zero.
    const int before = int(repo->log.size());
    child<QPushButton>(dialog, QStringLiteral("submitRestockButton"))->setFocus();
    press(Qt::Key_Return);
    QTRY_VERIFY(dialog->findChild<QMessageBox *>(QStringLiteral("topUpConfirm")));
    EXPECT_EQ(int(repo->log.size()), before); // nothing sent before the answer
    auto *box = dialog->findChild<QMessageBox *>(QStringLiteral("topUpConfirm"));
    EXPECT_TRUE(box->text().contains(QStringLiteral("LOT-7")));
    QTest::keyClick(box, Qt::Key_Return); // "Add to Batch" is the default
    QTRY_COMPARE(int(repo->log.size()), before + 1);
    // The number is sent trimmed but in the typed case, while the question above named the batch
    // as it is stored.
    EXPECT_EQ(repo->log.last(), QStringLiteral("restock p1 5 lot-7"));
}

TEST_F(RestockDialogsTest, APriceThatIsNoAmountStaysInItsFieldWithAnError)
{
    auto *dialog = openRestock();
    const int before = int(repo->log.size());
    EXPECT_EQ(focusName(), QStringLiteral("quantityField"));
    type(QStringLiteral("5"));
    auto *purchase = child<QLineEdit>(dialog, QStringLiteral("purchaseField"));
    purchase->setFocus();
    // The field already holds 20; without the selection the typed text would be added to it.
    purchase->selectAll();
    type(QStringLiteral("12,5x"));
    child<QPushButton>(dialog, QStringLiteral("submitRestockButton"))->setFocus();
    press(Qt::Key_Return);
    auto *error = child<QLabel>(dialog, QStringLiteral("priceError"));
    EXPECT_FALSE(error->isHidden());
    EXPECT_EQ(error->text(), QStringLiteral("Purchase rate: Enter a valid number"));
    // The focus returns from the button to the field at fault, so the user can correct it at once.
    EXPECT_EQ(focusName(), QStringLiteral("purchaseField"));
    // A write that was wrongly started would need a moment to reach the log, so the count is
    // checked only after a pause.
    QTest::qWait(50);
    EXPECT_EQ(int(repo->log.size()), before);
    // "1,250" is a price of 1250: the restock goes.
    type(QStringLiteral("1,250"));
    child<QPushButton>(dialog, QStringLiteral("submitRestockButton"))->setFocus();
    press(Qt::Key_Return);
    QTRY_COMPARE(int(repo->log.size()), before + 1);
    EXPECT_TRUE(error->isHidden());
}

TEST_F(RestockDialogsTest, QuickAmountsAndANarrowWindowShowsASheet)
{
    auto *dialog = openRestock();
    auto *quantity = child<QLineEdit>(dialog, QStringLiteral("quantityField"));
    child<QPushButton>(dialog, QStringLiteral("quickAdd100"))->click();
    // The quick amount is added to the starting 10 and does not replace it: 10 + 100 = 110.
    EXPECT_EQ(quantity->text(), QStringLiteral("110"));
    quantity->setText(QStringLiteral("3"));
    dialog->findChild<QToolButton *>(QStringLiteral("decreaseFive"))->click();
    // 3 − 5 would be −2, so the button stops at 1, the lowest amount it leaves.
    EXPECT_EQ(quantity->text(), QStringLiteral("1"));
    quantity->setText(QStringLiteral("2.5"));
    EXPECT_TRUE(child<QPushButton>(dialog, QStringLiteral("submitRestockButton"))
                    ->text()
                    .contains(QStringLiteral("(2.5 strip)")));
    dialog->reject();

    // Tests both sides of the limit: at 600 the form is still a dialog, at 599 it is a sheet
    // across the whole window. A new dialog is opened for each width, after the resize has been
    // processed.
    for (const int width : { 600, 599 }) {
        window->resize(width, 800);
        QApplication::processEvents();
        auto *d = openRestock();
        EXPECT_EQ(
            d->presentation(), width >= 600 ? dialog_frame::Presentation::dialog : dialog_frame::Presentation::sheet)
            << width;
        if (width < 600) {
            EXPECT_EQ(d->width(), width);
        }
        // Closed before the next round, so that the following dialog does not open over a modal
        // one.
        d->reject();
        QApplication::processEvents();
    }
}

// Checks how returns are matched to batches, then edits one batch and makes sure the write goes to
// the store and not to the product.
TEST_F(RestockDialogsTest, BatchHubShowsReturnsAndEditsOnlyTheBatch)
{
    store->batches
        = { batchRow(QStringLiteral("p1"), QStringLiteral("b-1"), 6, QDate(2027, 1, 10), QStringLiteral("Sharma")),
              batchRow(QStringLiteral("p1"), QStringLiteral("B-2"), 0, QDate(2026, 12, 1)) };
    const auto record = [](const char *number, double qty, const char *dn) {
        JsonMap r = JsonMap::object();
        r["batch_number"] = number;
        r["returned_qty"] = qty;
        r["return_number"] = dn;
        r["reason"] = "expired";
        return r;
    };
    // Numbers are matched without regard to case and outer spaces, so the first two both belong to
    // b-1 and give 3 + 2 = 5. The third has no number and counts for no batch, which leaves two
    // return lines, not three.
    store->returns = { record(" B-1 ", 3, "DN-1"), record("b-1", 2, "DN-2"), record("", 4, "DN-3") };
    ProductBatchHubDialog::Options options;
    options.products = bloc.get();
    options.store = store;
    auto *hub = ProductBatchHubDialog::show(window.get(), product, options);
    EXPECT_EQ(hub->presentation(), dialog_frame::Presentation::dialog);
    QTRY_VERIFY(!hub->isLoading());
    QTRY_COMPARE(hub->findChildren<QFrame *>(QStringLiteral("batchCard")).size(), 2);
    EXPECT_DOUBLE_EQ(hub->returnedQuantityFor(QStringLiteral("b-1")), 5);
    EXPECT_DOUBLE_EQ(hub->returnedQuantityFor(QStringLiteral("B-2")), 0);
    EXPECT_EQ(hub->findChildren<QLabel *>(QStringLiteral("returnLine")).size(), 2);
    // The product has no barcode, category or tax rate set, so the line shows the defaults for
    // them.
    EXPECT_EQ(child<QLabel>(hub, QStringLiteral("hubDetails"))->text(),
        QStringLiteral("Barcode: N/A • Category: General • GST: 0%"));
    const auto pills = hub->findChildren<QLabel *>(QStringLiteral("batchExpiryPill"));
    // The size is asserted because the next line reads the second pill by its index.
    ASSERT_EQ(pills.size(), 2);
    // The second batch ran out on 1 December 2026, before the test day of 14 December, while the
    // first one lasts until January.
    EXPECT_EQ(pills[1]->property("tone").toString(), QStringLiteral("expired"));
    QTest::qWait(50); // queued shows of rebuilt parts
    saveScreenshot(hub, QStringLiteral("product_batch_hub"));

    auto *edit = hub->findChildren<QPushButton *>(QStringLiteral("editBatchButton")).first();
    edit->setFocus();
    press(Qt::Key_Space);
    QTRY_VERIFY(modal<BatchEditDialog>());
    auto *editor = modal<BatchEditDialog>();
    EXPECT_EQ(focusName(), QStringLiteral("batchMrpField"));
    // Selects the old price so that 44 replaces it and is not appended.
    QTest::keyClick(focused(), Qt::Key_A, Qt::ControlModifier);
    type(QStringLiteral("44"));
    press(Qt::Key_Return); // the default button saves
    QTRY_COMPARE(store->batchUpdates.size(), 1);
    // The entry holds the product id and the batch number run together, then the one value that
    // was changed.
    EXPECT_EQ(store->batchUpdates.first(), QStringLiteral("p1b-1 mrp=44"));
    QTRY_VERIFY(!modal<BatchEditDialog>());
    Q_UNUSED(editor)
    // The product itself was not written.
    EXPECT_TRUE(repo->updates.empty());
}

// A member who may edit stock but not see purchase rates restocks and edits batches
// without meeting the cost, and what they save keeps it.
TEST_F(RestockDialogsTest, WithoutPurchaseRatesNeitherDialogShowsOrChangesTheCost)
{
    // Needs its name: an unnamed object would be destroyed at the end of this statement and not at
    // the end of the test.
    const test::OwnerAgain ownerAgain;
    ASSERT_TRUE(
        test::signInRavi({ { StaffSession::kEditInventory, true }, { StaffSession::kViewPurchasePrice, false } }));
    // Looks at visible labels only, since a hidden one may keep its text without showing the user
    // anything.
    const auto costSeen = [](QWidget *dialog) {
        for (QLabel *label : dialog->findChildren<QLabel *>()) {
            if (label->isVisible() && label->text().contains(QStringLiteral("purchase"), Qt::CaseInsensitive))
                return true;
        }
        return false;
    };

    std::optional<std::optional<bool>> result;
    auto *restock = openRestock(&result);
    // In this dialog the field exists but is hidden; the batch editor further down does not create
    // it at all.
    EXPECT_FALSE(child<QLineEdit>(restock, QStringLiteral("purchaseField"))->isVisible());
    EXPECT_FALSE(costSeen(restock));
    EXPECT_EQ(focusName(), QStringLiteral("quantityField"));
    type(QStringLiteral("5"));
    press(Qt::Key_Return);
    press(Qt::Key_Return);
    EXPECT_EQ(focusName(), QStringLiteral("mrpField"));
    press(Qt::Key_Down); // past the hidden cost, to the button
    EXPECT_EQ(focusName(), QStringLiteral("submitRestockButton"));
    press(Qt::Key_Return);
    QTRY_VERIFY(result.has_value());
    EXPECT_EQ(*result, std::optional<bool>(true));

    // Set only now, so the restock above ran on a product without batches and met no top-up
    // question.
    store->batches = { batchRow(QStringLiteral("p1"), QStringLiteral("b-1"), 6, QDate(2027, 1, 10)) };
    ProductBatchHubDialog::Options options;
    options.products = bloc.get();
    options.store = store;
    auto *hub = ProductBatchHubDialog::show(window.get(), product, options);
    QTRY_COMPARE(hub->findChildren<QFrame *>(QStringLiteral("batchCard")).size(), 1);
    EXPECT_TRUE(hub->findChildren<QLabel *>(QStringLiteral("batchPurchase")).isEmpty());
    // Proves that the cards were really built; otherwise the missing purchase label above would
    // say nothing.
    EXPECT_FALSE(hub->findChildren<QLabel *>(QStringLiteral("batchSelling")).isEmpty());
    auto *edit = hub->findChildren<QPushButton *>(QStringLiteral("editBatchButton")).first();
    edit->setFocus();
    press(Qt::Key_Space);
    QTRY_VERIFY(modal<BatchEditDialog>());
    EXPECT_EQ(modal<BatchEditDialog>()->findChild<QLineEdit *>(QStringLiteral("batchPurchaseField")), nullptr);
    EXPECT_FALSE(costSeen(modal<BatchEditDialog>()));
    QTest::keyClick(focused(), Qt::Key_A, Qt::ControlModifier);
    type(QStringLiteral("44"));
    press(Qt::Key_Return);
    QTRY_COMPARE(store->batchPurchases.size(), 1);
    EXPECT_EQ(store->batchUpdates.first(), QStringLiteral("p1b-1 mrp=44"));
    // The update is sent with no cost at all. A zero in its place would be a value to write.
    EXPECT_FALSE(store->batchPurchases.first().has_value()); // the stored cost stays
}

// The batch cards stay legible when the theme switches with the hub open, both ways.
TEST_F(RestockDialogsTest, BatchHubFollowsASwitchOfTheme)
{
    store->batches = { batchRow(QStringLiteral("p1"), QStringLiteral("B-1"), 6, QDate(2027, 1, 10)) };
    ScopedAppTheme theme(false);
    ProductBatchHubDialog::Options options;
    options.store = store;
    auto *hub = ProductBatchHubDialog::show(window.get(), product, options);
    QTRY_VERIFY(!hub->isLoading());
    for (const bool dark : { true, false }) {
        theme.use(dark);
        QTest::qWait(50); // the hub fits itself to the rebuilt cards
        // Looked up anew in each round, because the switch rebuilds the cards and earlier pointers
        // would no longer be valid.
        const auto cards = hub->findChildren<QFrame *>(QStringLiteral("batchCard"));
        ASSERT_EQ(cards.size(), 1);
        // One picture serves the whole round, so the labels are all measured in the same state.
        const QImage shown = hub->grab().toImage();
        int checked = 0;
        for (QLabel *label : cards.first()->findChildren<QLabel *>()) {
            if (!label->isVisible() || label->text().trimmed().isEmpty() || label->objectName() == u"batchExpiryPill")
                continue;
            EXPECT_GE(renderedContrast(shown, hub, label), 3.0)
                << (dark ? "dark " : "light ") << label->objectName().toStdString() << " "
                << label->text().toStdString();
            ++checked;
        }
        // Labels can be skipped above, so a card that showed almost nothing would pass without
        // this count.
        EXPECT_GT(checked, 3);
    }
    hub->reject();
}

TEST_F(RestockDialogsTest, BatchHubAsASheetOnNarrowWindows)
{
    // The hub turns into a sheet below 720, a higher limit than the 600 of the restock dialog. The
    // store has no batches here, so both forms also show the empty panel.
    for (const int width : { 720, 719 }) {
        window->resize(width, 800);
        QApplication::processEvents();
        ProductBatchHubDialog::Options options;
        options.store = store;
        auto *hub = ProductBatchHubDialog::show(window.get(), product, options);
        EXPECT_EQ(
            hub->presentation(), width >= 720 ? dialog_frame::Presentation::dialog : dialog_frame::Presentation::sheet);
        QTRY_VERIFY(!hub->isLoading());
        EXPECT_EQ(
            child<QLabel>(hub, QStringLiteral("batchCount"))->text(), QStringLiteral("BATCHES & CONSIGNMENTS (0)"));
        EXPECT_NE(hub->findChild<QLabel *>(QStringLiteral("noBatchesPanel")), nullptr);
        hub->reject();
        QApplication::processEvents();
    }
}

class BarcodePreviewTest : public RestockDialogsTest
{
protected:
    void SetUp() override
    {
        RestockDialogsTest::SetUp();
        printer = std::make_shared<FakePrintingService>();
        // The printer is shared with the platform layer, which lets the test read the jobs and
        // choose the answer while the dialogs print through it. It has to be in place before a
        // label is printed.
        platform::setPrinting(printer);
    }
    std::shared_ptr<FakePrintingService> printer;
};

TEST_F(BarcodePreviewTest, OnlyApplyAnswersTheCode)
{
    // As with the restock, the outer optional tells that the dialog answered and the inner one
    // whether it gave a code.
    std::optional<std::optional<QString>> answer;
    auto *preview = BarcodePreviewDialog::show(window.get(), QStringLiteral("8901234567890"), QStringLiteral("₹"), 99.6,
        QString(), [&answer](std::optional<QString> code) { answer = code; });
    QTRY_VERIFY(preview->isVisible());
    // An empty name is replaced by this general one, and the price of 99.6 is rounded to 100
    // without decimals.
    EXPECT_EQ(child<QLabel>(preview, QStringLiteral("previewName"))->text(), QStringLiteral("Product Item"));
    EXPECT_EQ(child<QLabel>(preview, QStringLiteral("previewMrp"))->text(), QStringLiteral("MRP: ₹ 100"));
    EXPECT_TRUE(preview->bars()->isEncodable());
    QTest::qWait(50); // queued shows of rebuilt parts
    saveScreenshot(preview, QStringLiteral("barcode_preview"));
    // Copy keeps the dialog open and says so for a second.
    auto *copy = child<QPushButton>(preview, QStringLiteral("copyCodeButton"));
    copy->setFocus();
    press(Qt::Key_Space);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("8901234567890"));
    ASSERT_NE(FloatingMessage::of(preview), nullptr);
    EXPECT_EQ(FloatingMessage::of(preview)->text(), QStringLiteral("Barcode copied to clipboard!"));
    // Copying is not an answer, so the callback must not have run.
    EXPECT_FALSE(answer.has_value());
    auto *apply = child<QPushButton>(preview, QStringLiteral("applyCodeButton"));
    apply->setFocus();
    press(Qt::Key_Space);
    QTRY_VERIFY(answer.has_value());
    EXPECT_EQ(*answer, std::optional<QString>(QStringLiteral("8901234567890")));

    // Without the reset the answer of the first dialog would satisfy the wait below before the
    // second one has closed.
    answer.reset();
    auto *second = BarcodePreviewDialog::show(window.get(), QStringLiteral("AB₹"), QStringLiteral("₹"), 0.0,
        QStringLiteral("Soap"), [&answer](std::optional<QString> code) { answer = code; });
    QTRY_VERIFY(second->isVisible());
    EXPECT_FALSE(second->bars()->isEncodable()); // a grey block
    // A price of 0 means there is none to print, so the label is left out and not shown as zero.
    EXPECT_EQ(second->findChild<QLabel *>(QStringLiteral("previewMrp")), nullptr);
    QTest::keyClick(second, Qt::Key_Escape);
    QTRY_VERIFY(answer.has_value());
    EXPECT_FALSE(answer->has_value());
}

TEST_F(BarcodePreviewTest, PrintLabelUsesThePaperSuffix)
{
    auto *preview = BarcodePreviewDialog::show(
        window.get(), QStringLiteral("8901234567890"), QStringLiteral("₹"), 45.0, QStringLiteral("Soap"));
    QTRY_VERIFY(preview->isVisible());
    child<QPushButton>(preview, QStringLiteral("printLabelButton"))->setFocus();
    press(Qt::Key_Space);
    BarcodePrintOptionsDialog *chooser = nullptr;
    // The lookup is part of the condition, so it is repeated until the chooser exists and is
    // visible, and the pointer is set for the lines that follow.
    QTRY_VERIFY((chooser = preview->findChild<BarcodePrintOptionsDialog *>()) && chooser->isVisible());
    EXPECT_EQ(
        child<QLabel>(chooser, QStringLiteral("labelCount"))->text(), QStringLiteral("Total 1 product label(s) ready"));
    QTest::qWait(50); // queued shows of rebuilt parts
    saveScreenshot(chooser, QStringLiteral("barcode_print_options"));
    child<QPushButton>(chooser, QStringLiteral("thermalRollOption"))->setFocus();
    press(Qt::Key_Space);
    QTRY_COMPARE(printer->jobs().size(), 1);
    // The job name is the title of the chooser followed by the paper in brackets, which tells the
    // choices apart.
    EXPECT_EQ(printer->jobs().front().name, QStringLiteral("Barcode - 8901234567890 (Thermal Roll)"));
    EXPECT_TRUE(flatText(printer->jobs().front().pdf).contains(QStringLiteral("Soap")));
    EXPECT_TRUE(preview->isVisible()); // the preview stays under the chooser

    // A print that fails says so.
    printer->setDocumentAnswer(PrintResult::failed);
    // Opened straight on the host window with its own title, so the error message is looked for
    // there and not on the preview.
    auto *again = BarcodePrintOptionsDialog::show(window.get(), QStringLiteral("Imported Products Barcodes"),
        { { QStringLiteral("A"), QStringLiteral("1"), {}, QStringLiteral("₹") } });
    child<QPushButton>(again, QStringLiteral("stickerSheetOption"))->click();
    // The fake records a job even when it answers that printing failed, so the count goes up to
    // two.
    QTRY_COMPARE(printer->jobs().size(), 2);
    EXPECT_EQ(printer->jobs().last().name, QStringLiteral("Imported Products Barcodes (Sticker Sheet)"));
    QTRY_VERIFY(FloatingMessage::of(window.get())
        && FloatingMessage::of(window.get())->text().startsWith(QStringLiteral("Could not print the labels")));
}

// Needs no fixture, since the pages are generated directly from the data and no window takes part.
TEST(LabelPages, RenderedForScreenshots)
{
    QList<BarcodeLabelData> list;
    // Seven labels with unique names and codes, from 8901234510000 to 8901234510006. Every second
    // one has a price, such as 21 for the second, so both layouts appear on one page set.
    for (int i = 0; i < 7; ++i)
        list << BarcodeLabelData { QStringLiteral("Parle-G Biscuit %1").arg(i + 1),
            QStringLiteral("89012345%1").arg(10000 + i), i % 2 ? std::optional<double>(10.5 * (i + 1)) : std::nullopt,
            QStringLiteral("₹") };
    const std::pair<BarcodePrintMode, const char *> modes[]
        = { { BarcodePrintMode::stickerSheet, "labels_sticker_sheet" },
              { BarcodePrintMode::scissorsCut, "labels_cut_guides" },
              { BarcodePrintMode::thermalRoll, "labels_thermal_roll" } };
    for (const auto &[mode, name] : modes) {
        // Adds the name of the paper to a failure message, as the same checks run for three modes.
        SCOPED_TRACE(name);
        const QByteArray pdf = barcode_labels::generateBarcodePdf(list, mode);
        // What the picture shows, read back by poppler: every label's name and code.
        ASSERT_GE(pdfPageCount(pdf), 1);
        const QString text = flatText(pdf);
        for (const BarcodeLabelData &label : list) {
            EXPECT_TRUE(text.contains(label.productName)) << label.productName.toStdString();
            EXPECT_TRUE(text.contains(label.code)) << label.code.toStdString();
        }
        savePdfScreenshot(pdf, QString::fromLatin1(name));
    }
}

} // namespace
} // namespace tarvello::test
