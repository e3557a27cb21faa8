// The review screen: its counts, supplier card, cards, edit sheet and save, driven from
// the keyboard over a backend in memory.
#include "core/platform/clock.h"
#include "core/platform/platform_services.h"
#include "core/presentation/item_editor/item_success_dialog.h"
#include "core/theme/palette.h"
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

#include <cstdlib>
#include <functional>
#include <ostream>

namespace tarvello::test {
namespace {

// Leaves barcode and SKU unset, so a line matched to such a product still counts as having no code
// until a save gives it one.
Product stocked(const QString &id, const QString &name, double stock, const QString &unit)
{
    Product p;
    p.id = id;
    p.name = name;
    p.currentStock = stock;
    p.unit = unit;
    return p;
}

// Reports a missing widget by name and returns null, as a function with a result cannot use
// ASSERT. The first match is returned, so after a rebuild of the strip stripPiece() is the one to
// use for its pieces.
template<typename T> T *child(QWidget *root, const char *name)
{
    T *found = root->findChild<T *>(QLatin1String(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
}

// The strip's piece of that name the user sees: a rebuilt strip hides the old pieces and
// deletes them on a later turn of the event loop.
QPushButton *stripPiece(QWidget *screen, const char *name)
{
    // isHidden() tells a piece that was hidden explicitly from one whose window is not shown.
    // isVisible() would reject all pieces of a screen that was never shown, and such a screen is
    // read for comparison further down.
    for (QPushButton *piece : screen->findChildren<QPushButton *>(QLatin1String(name)))
        if (!piece->isHidden())
            return piece;
    return nullptr;
}

// Reads the pills in a fixed order and leaves out absent or empty ones, so comparing the whole
// list also proves which pills are not there.
QStringList pillTexts(QWidget *screen)
{
    QStringList texts;
    for (const char *name :
        { "detectedPill", "restockPill", "newItemsPill", "needsReviewPill", "generateBarcodesButton" })
        if (QPushButton *pill = stripPiece(screen, name); pill && !pill->text().isEmpty())
            texts.append(pill->text());
    return texts;
}

// What the strip and the supplier card show, read off their widgets.
struct Shown
{
    // The save button's text follows the pills as the last entry, so a wrong line count on the
    // button shows up here too.
    QStringList pills;
    QString total;
    QString remaining;
    QString taxable;
    QString cgstCaption;
    QString cgst;
    // Whether the taxable row would be seen inside its panel, regardless of whether the window
    // itself is on screen.
    bool taxRow = false;
    QString status;
    // The tone property, kept beside the text because the same label changes colour with its
    // meaning.
    QString statusTone;
    // Comparing all fields at once means a field added here is checked wherever two snapshots are
    // compared.
    bool operator==(const Shown &) const = default;
};

// GoogleTest prints a failed comparison through this operator. Without it two differing snapshots
// would appear as raw bytes.
std::ostream &operator<<(std::ostream &out, const Shown &shown)
{
    return out << shown.pills.join(q(" | ")).toStdString() << "; total " << shown.total.toStdString() << ", left "
               << shown.remaining.toStdString() << ", taxable " << shown.taxable.toStdString() << ", "
               << shown.cgstCaption.toStdString() << " " << shown.cgst.toStdString()
               << (shown.taxRow ? "" : " (hidden)") << "; " << shown.status.toStdString() << " ["
               << shown.statusTone.toStdString() << "]";
}

Shown shownOf(QWidget *screen)
{
    Shown shown;
    shown.pills = pillTexts(screen);
    // The save button is part of the strip even for an empty list, so it is read without a check
    // for null.
    shown.pills.append(stripPiece(screen, "stripSaveButton")->text());
    auto text = [screen](const char *name) { return screen->findChild<QLabel *>(QLatin1String(name))->text(); };
    shown.total = text("totalBillLabel");
    shown.remaining = text("remainingUdharLabel");
    shown.taxable = text("taxableLabel");
    shown.cgstCaption = text("cgstCaptionLabel");
    shown.cgst = text("cgstLabel");
    // Visibility is asked relative to the summary panel. isVisible() would be false for a screen
    // that was never shown and make it differ from an identical one on display.
    shown.taxRow = screen->findChild<QLabel *>(q("taxableLabel"))
                       ->isVisibleTo(screen->findChild<QWidget *>(q("billSummaryPanel")));
    shown.status = text("supplierStatusLabel");
    shown.statusTone = screen->findChild<QLabel *>(q("supplierStatusLabel"))->property("tone").toString();
    return shown;
}

// The card's chip texts with the band text at the end, as one comparable list. A row past the end
// gives an empty list, which lets the case that adds a third line compare row 2 before and after.
QStringList chipsOfRow(SmartReviewScreen *screen, int row)
{
    if (row >= screen->model()->rowCount())
        return {};
    const QModelIndex index = screen->model()->index(row);
    return index.data(SmartReviewItemModel::ChipsRole).toStringList()
        << index.data(SmartReviewItemModel::BandTextRole).toString();
}

// Whether the list was told that `row` changed: a change of the rows that covers it, or
// the rows counted again.
bool rowRedrawn(const QSignalSpy &changes, const QSignalSpy &resets, int row)
{
    // A model reset makes the view read all rows again, so it covers the row whatever its number.
    if (!resets.isEmpty())
        return true;
    // The first two arguments of dataChanged are the top left and bottom right index, both
    // inclusive: a change from 0 to 2 covers row 1.
    for (const QList<QVariant> &change : changes)
        if (change.at(0).toModelIndex().row() <= row && row <= change.at(1).toModelIndex().row())
            return true;
    return false;
}

// `due` becomes the pending due, which the supplier card shows in brackets beside the status when
// it is above zero.
Contact vendor(const QString &id, const QString &name, const std::optional<QString> &gstin,
    const std::optional<QString> &phone, double due)
{
    Contact c;
    c.id = id;
    c.name = name;
    c.gstin = gstin;
    c.phone = phone;
    c.type = ContactType::vendor;
    c.pendingDue = due;
    return c;
}

// Shows a real screen over a backend in memory and records what leaves it: closing, popping,
// routes, printed labels and messages go into fields instead of the application. A test fills
// `fake` first, calls open(), drives the widgets by key and then reads either the state or these
// fields.
class SmartReviewScreenTest : public PlatformTest
{
protected:
    void SetUp() override
    {
        PlatformTest::SetUp();
        // The same moment is given to the screen through `now` in open(), so the platform's clock
        // and the screen agree on the date.
        platform::setClock(std::make_shared<ManualClock>(QDateTime(QDate(2026, 4, 1), QTime(10, 0))));
    }
    void TearDown() override
    {
        // The screen is destroyed while the platform set up by the base class still exists, not
        // after its teardown.
        window.reset();
        PlatformTest::TearDown();
    }

    SmartReviewScreen *open(SmartReviewInput input)
    {
        SmartReviewScreen::Deps deps;
        deps.backend = fake.backend();
        deps.close = [this] { ++closes; };
        // With something to pop, finishing a save goes back by `pop` and leaves `routes` empty.
        deps.canPop = [] { return true; };
        deps.pop = [this] { ++pops; };
        deps.go = [this](const QString &location) { routes.append(location); };
        // Takes the place of the print dialog and keeps the last title and labels for the test to
        // read.
        deps.printLabels = [this](QWidget *, const QString &title, const QList<BarcodeLabelData> &labels) {
            printTitle = title;
            printed = labels;
        };
        deps.showMessage = [this](QWidget *, const SmartReviewMessage &message) { messages.append(message.text); };
        deps.now = [] { return QDateTime(QDate(2026, 4, 1), QTime(10, 0)); };
        auto *screen = new SmartReviewScreen(std::move(deps), std::move(input));
        // Takes ownership and destroys the screen opened before, so pointers to widgets of an
        // earlier screen are dead after a second open().
        window.reset(screen);
        screen->resize(1000, 900);
        screen->show();
        screen->activateWindow();
        // Keyboard focus needs an active window. Without this, focusWidget() and the key presses
        // of the tests would depend on the desktop.
        QApplication::setActiveWindow(screen);
        EXPECT_TRUE(QTest::qWaitForWindowExposed(screen));
        // Waits for the first matching to end, and the event loop then runs once so that queued
        // redraws are done before a test reads the widgets.
        settle(screen->state());
        QCoreApplication::processEvents();
        return screen;
    }

    // Focuses `widget` and presses `key` on it, as the keyboard does.
    static void press(QWidget *widget, Qt::Key key = Qt::Key_Space)
    {
        // ASSERT leaves this helper alone, not the calling test: a missing widget is reported and
        // the key is simply not pressed.
        ASSERT_NE(widget, nullptr);
        widget->setFocus(Qt::TabFocusReason);
        QTest::keyClick(widget, key);
    }

    // The sheet opens after the key press has returned, so this polls for it. When none appears it
    // takes the full 3 seconds and gives null, which the caller has to check.
    static ReviewEditSheet *sheet()
    {
        return QTest::qWaitFor([] { return qobject_cast<ReviewEditSheet *>(QApplication::activeModalWidget()); }, 3000)
            ? qobject_cast<ReviewEditSheet *>(QApplication::activeModalWidget())
            : nullptr;
    }

    // Rice (matched, with a code) and oil (new, flagged, without a code), both inclusive.
    static SmartReviewInput twoLineBill()
    {
        // The prices include tax. The rice's MRP of 50 differs from its cost of 40, so selling at
        // MRP visibly changes its card.
        SmartExtractedItem rice = reviewLine(q("Rice"), 5, 40, 18, true);
        rice.barcode = q("8901");
        rice.mrp = 50;
        SmartExtractedItem oil = reviewLine(q("Oil"), 2, 120, 5, true);
        oil.mrp = 150;
        // The flag and its reason put a warning on this card, which saving the line from the sheet
        // clears.
        oil.needsReview = true;
        oil.reviewReason = q("Price looks unusual");
        return { { rice, oil }, std::nullopt, std::nullopt };
    }

    // Filled before open(), or changed later and read again through loadCatalogAndMatch().
    FakeReviewBackend fake;
    // Owns the current screen; resetting it is how a test closes one.
    std::unique_ptr<QWidget> window;
    // Raised by Cancel, whereas leaving after a successful save raises `pops`.
    int closes = 0;
    int pops = 0;
    QStringList routes;
    QString printTitle;
    QList<BarcodeLabelData> printed;
    // Texts the screen wanted to show, in order. They also serve as failure output when a save did
    // not go through.
    QStringList messages;
};

TEST(SmartReviewTexts, NumbersBandsAndChips)
{
    EXPECT_EQ(smart_review::wholeOrTwoDecimals(12), q("12"));
    EXPECT_EQ(smart_review::wholeOrTwoDecimals(2.5), q("2.50"));
    EXPECT_EQ(smart_review::wholeOrOneDecimal(2.5), q("2.5"));
    EXPECT_EQ(smart_review::noDecimals(1234.56), q("1235"));
    // A half is rounded up, not to the even neighbour: 500.5 gives 501, not 500.
    EXPECT_EQ(smart_review::noDecimals(500.5), q("501"));
    EXPECT_EQ(smart_review::decimalText(5), q("5.0"));
    EXPECT_EQ(smart_review::decimalText(2.25), q("2.25"));
    // Trimming zeros must stop at the decimal point: 60 stays "60.0" and does not shrink to 6.
    EXPECT_EQ(smart_review::decimalText(60), q("60.0"));
    EXPECT_EQ(smart_review::decimalText(1250), q("1250.0"));

    SmartExtractedItem boxes = reviewLine(q("Soap"), 5, 10);
    // The line is in boxes and the product in kilograms. The band adds the bare numbers, 10 + 5 =
    // 15, and labels the sum with the product's unit; nothing is converted.
    boxes.unit = q("box");
    const smart_review::CardBand band = smart_review::cardBand(boxes, stocked(q("p"), q("Soap"), 10, q("kg")));
    EXPECT_EQ(band.kind, smart_review::BandKind::matched);
    EXPECT_EQ(band.text, q("Auto-Restock: Current Stock 10 kg ➔ +5 box = 15 kg"));
    // One quantity, two notations: the band writes 2.5 with one decimal and the chip 2.50 with
    // two.
    SmartExtractedItem half = reviewLine(q("Dal"), 2.5, 10);
    EXPECT_TRUE(smart_review::cardBand(half, stocked(q("p"), q("Dal"), 1, q("kg"))).text.contains(q("+2.5 pcs")));
    EXPECT_EQ(smart_review::cardChips(half, false, q("₹")).first().text, q("Qty: 2.50 pcs"));
    // Flagged without a reason, so the band falls back to its general sentence.
    half.needsReview = true;
    EXPECT_EQ(smart_review::cardBand(half, std::nullopt).text, q("Please verify item details."));

    SmartExtractedItem priced = reviewLine(q("Oil"), 1, 90);
    priced.sellingPrice = 120;
    // The same 120 as the selling price. An MRP chip would repeat that figure, so none is
    // expected.
    priced.mrp = 120;
    // An empty barcode is no code, and the code chip falls back to the SKU.
    priced.barcode = QString();
    priced.sku = q("SKU-9");
    const auto chips = smart_review::cardChips(priced, true, q("₹"));
    bool mrpChip = false;
    bool skuChip = false;
    for (const smart_review::CardChip &chip : chips) {
        mrpChip = mrpChip || chip.kind == smart_review::CardChip::Kind::mrp;
        skuChip = skuChip || (chip.kind == smart_review::CardChip::Kind::code && chip.text == q("SKU-9"));
        // Passing true above marks the line as one that restocks a product, and the cost chip then
        // says that the stored cost will change.
        if (chip.kind == smart_review::CardChip::Kind::cost) {
            EXPECT_TRUE(chip.text.endsWith(q(" (Updates Cost)")));
        }
    }
    EXPECT_FALSE(mrpChip);
    EXPECT_TRUE(skuChip);
}

TEST(SmartReviewTexts, TaxCaptionsShowARateOnlyWhenEveryTaxedLineSharesIt)
{
    // The third line is taxed at 0 and does not count against a common rate. The shared 18 is
    // split in halves, hence 9 % for each of CGST and SGST.
    const QList<SmartExtractedItem> same { reviewLine(q("A"), 1, 100, 18), reviewLine(q("B"), 1, 50, 18),
        reviewLine(q("C"), 1, 10, 0) };
    EXPECT_EQ(smart_review::cgstCaption(same), q("CGST (9%)"));
    EXPECT_EQ(smart_review::sgstCaption(same), q("SGST (9%)"));
    // With 18 and 5 no single rate would be true for the total, so the caption carries none.
    const QList<SmartExtractedItem> mixed { reviewLine(q("A"), 1, 100, 18), reviewLine(q("B"), 1, 50, 5) };
    EXPECT_EQ(smart_review::cgstCaption(mixed), q("CGST"));
    EXPECT_EQ(smart_review::sgstCaption(mixed), q("SGST"));
    // Half of an odd rate keeps its decimal: 5 gives 2.5 %.
    EXPECT_EQ(smart_review::cgstCaption({ reviewLine(q("A"), 1, 100, 5) }), q("CGST (2.5%)"));
}

TEST_F(SmartReviewScreenTest, NoLinesShowTheEmptyStateWithBothSavesOff)
{
    SmartReviewScreen *screen = open({});
    EXPECT_TRUE(child<QWidget>(screen, "emptyReviewState")->isVisible());
    EXPECT_EQ(child<QLabel>(screen, "emptyReviewLabel")->text(), q("No items in review list"));
    EXPECT_TRUE(child<QPushButton>(screen, "addItemManuallyButton")->isVisible());
    // Comparing the full list also shows that the restock, new, review and barcode pills stay away
    // at zero.
    EXPECT_EQ(pillTexts(screen), QStringList { q("0 Items Detected") });
    EXPECT_FALSE(child<QPushButton>(screen, "saveStockButton")->isEnabled());
    EXPECT_FALSE(child<QPushButton>(screen, "stripSaveButton")->isEnabled());
    EXPECT_TRUE(child<QPushButton>(screen, "cancelButton")->isEnabled());
    EXPECT_TRUE(loneAmpersands(screen).isEmpty()) << loneAmpersands(screen).join(q(", ")).toStdString();
    saveScreenshot(screen, q("smart_review_empty"));
    // Called directly on the screen. With no label to print it has to give a message and leave the
    // print callback alone.
    screen->printLabels();
    EXPECT_EQ(messages, QStringList { q("No barcodes detected. Please add barcodes or edit items first.") });
    EXPECT_TRUE(printed.isEmpty());
    press(child<QPushButton>(screen, "cancelButton"));
    EXPECT_EQ(closes, 1);
}

// Counts of one in the strip read in the singular.
// The theme's looks a review button may wear.
enum class ReviewLook { outline, quiet, chip };

// Sums the differences of red, green and blue, from 0 for equal colours to 765 for black against
// white. The callers accept less than 40, so slight blending at an edge does not fail the check.
int reviewColourGap(const QColor &shown, QRgb wanted)
{
    const QColor w = QColor::fromRgba(wanted);
    return std::abs(shown.red() - w.red()) + std::abs(shown.green() - w.green()) + std::abs(shown.blue() - w.blue());
}

// Checks `button` as `root` draws it: the top edge (and for a filled look the fill beside
// the text) from the theme's palette, its text clear of the sides and readable.
void expectReviewLook(QWidget *root, const char *name, ReviewLook look, bool dark)
{
    // Puts theme and button name in front of each failure, since the same checks run for many
    // buttons.
    SCOPED_TRACE(std::string(dark ? "dark " : "light ") + name);
    auto *button = root->findChild<QPushButton *>(QLatin1String(name));
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(button->isVisible());
    // The look at rest: a focused button wears the focus ring instead of its edge.
    button->clearFocus();
    const palette::Colours &c = palette::colours(dark);
    // The whole root is drawn, not the button alone, so the button is seen on its real background.
    // Widget coordinates are used as image pixels, which holds at a device pixel ratio of 1.
    const QImage shot = root->grab().toImage();
    const QPoint origin = button->mapTo(root, QPoint(0, 0));
    const QColor top = shot.pixelColor(origin + QPoint(button->width() / 2, 0));
    // The accent border belongs to the outline look; the quiet look and the chip share the plainer
    // input border.
    const QRgb edge = look == ReviewLook::outline ? c.accentBorder : c.inputBorder;
    EXPECT_LT(reviewColourGap(top, edge), 40) << top.name().toStdString();
    if (look != ReviewLook::chip) {
        // Four pixels in from the left lies inside the edge and before the text, so this samples
        // the fill. Chips are left out because their ends are round.
        const QColor fill = shot.pixelColor(origin + QPoint(4, button->height() / 2));
        EXPECT_LT(reviewColourGap(fill, c.formPanel), 40) << fill.name().toStdString();
    }
    // A chip's round ends pass through the columns the ink check reads: its text is
    // measured against its width instead.
    if (look == ReviewLook::chip) {
        // Leaves at least 16 pixels beyond the text, 8 on either side when it is centred.
        EXPECT_GE(button->width(), button->fontMetrics().horizontalAdvance(button->text()) + 16);
    } else {
        EXPECT_FALSE(inkTouchesSides(button));
    }
    EXPECT_GE(renderedContrast(shot, root, button), 4.5);
}

// The header's actions, the bulk price chips, the empty page's button, Cancel, the
// supplier card's quick amounts and the sheet's Generate Barcode wear the theme's looks,
// not the style's bare frame, in both themes.
TEST_F(SmartReviewScreenTest, TheButtonsWearTheThemesLooksInBothThemes)
{
    struct Row
    {
        // Which page the button is checked on: the empty one or the one with two lines, since the
        // supplier card's body needs lines.
        bool withLines;
        const char *button;
        ReviewLook look;
    };
    const Row rows[] = {
        { false, "printLabelsButton", ReviewLook::outline },
        { false, "addMissingItemButton", ReviewLook::outline },
        { false, "sellAtMrpChip", ReviewLook::chip },
        { false, "margin10Chip", ReviewLook::chip },
        { false, "margin30Chip", ReviewLook::chip },
        { false, "addItemManuallyButton", ReviewLook::outline },
        { false, "cancelButton", ReviewLook::quiet },
        { true, "fullPaidButton", ReviewLook::outline },
        { true, "fullUdharButton", ReviewLook::outline },
        { true, "halfAdvanceButton", ReviewLook::outline },
        { true, "billDateButton", ReviewLook::outline },
    };
    for (const bool dark : { false, true }) {
        // Lives for one pass of the loop, so every screen and the sheet below are built under the
        // theme being checked.
        ScopedAppTheme theme(dark);
        for (const bool withLines : { false, true }) {
            SmartReviewScreen *screen = withLines ? open(twoLineBill()) : open({});
            if (withLines) {
                // The quick amounts sit in the supplier card's open body.
                screen->state().setRecordInKhata(true);
                // The quick amounts are visible only with recording on and the card unfolded, and
                // the look check demands a visible button.
                screen->state().setHeaderExpanded(true);
            }
            // Layout work is queued. Sending it now gives the buttons their final place and size
            // before they are drawn and measured.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            for (const Row &row : rows) {
                if (row.withLines == withLines)
                    expectReviewLook(screen, row.button, row.look, dark);
            }
        }
        // The sheet of a new line.
        SmartReviewScreen *screen = open({});
        // The Generate Barcode button exists in the sheet alone, so a new line is started to reach
        // it.
        press(child<QPushButton>(screen, "addMissingItemButton"));
        ReviewEditSheet *edit = sheet();
        ASSERT_NE(edit, nullptr);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        expectReviewLook(edit, "generateBarcodeButton", ReviewLook::outline, dark);
        edit->reject();
        // The sheet must be gone before the next pass, which would otherwise find the old one as
        // the active modal window.
        QTRY_VERIFY(!QApplication::activeModalWidget());
    }
}

TEST_F(SmartReviewScreenTest, TheStripCountsOneInTheSingular)
{
    SmartExtractedItem salt = reviewLine(q("Salt"), 1, 10);
    // An empty barcode counts as none, which is what brings up the barcode pill. With no catalogue
    // the line is new, so no restock pill is expected either.
    salt.barcode = QString();
    SmartReviewScreen *screen = open({ { salt }, std::nullopt, std::nullopt });
    EXPECT_EQ(pillTexts(screen), (QStringList { q("1 Item Detected"), q("+ 1 New Item"), q("▥ Generate 1 Barcode") }));
}

TEST_F(SmartReviewScreenTest, CountsCodesAndLabels)
{
    // Only the rice is known, giving 1 line to restock and 2 new ones.
    fake.catalogue = { stocked(q("p1"), q("Rice"), 10, q("kg")) };
    SmartExtractedItem rice = reviewLine(q("Rice"), 5, 40);
    rice.sellingPrice = 55;
    SmartExtractedItem skuOnly = reviewLine(q("Soap"), 2, 20);
    skuOnly.barcode = QString();
    // The SKU counts as a code, so the soap is not among the 2 lines that need one; those are the
    // rice and the salt.
    skuOnly.sku = q("SKU-1");
    SmartExtractedItem spaces = reviewLine(q("Salt"), 1, 10);
    spaces.barcode = q("   ");
    SmartReviewScreen *screen = open({ { rice, skuOnly, spaces }, std::nullopt, std::nullopt });
    EXPECT_EQ(pillTexts(screen),
        (QStringList { q("3 Items Detected"), q("⟳ 1 to Restock"), q("+ 2 New Items"), q("▥ Generate 2 Barcodes") }));
    EXPECT_EQ(screen->model()->rowCount(), 3);
    EXPECT_EQ(child<QPushButton>(screen, "saveStockButton")->text(), q("✓ Save Stock (3 Items)"));
    // Prints what has a code now. Of three lines only the soap qualifies, so one label is handed
    // over rather than a request to generate the rest.
    screen->printLabels();
    ASSERT_EQ(printed.size(), 1);
    EXPECT_EQ(printTitle, q("Imported Bill Barcode Labels"));
    // The soap's SKU is its code; a blank barcode is none, and the matched rice's product has
    // no code until the save gives it one.
    EXPECT_EQ(printed.first().productName, q("Soap"));
    EXPECT_EQ(printed.first().code, q("SKU-1"));
}

TEST_F(SmartReviewScreenTest, PaymentRulesOfTheSupplierCard)
{
    // One line of 1234.56 without tax: the total has paise to round, and the taxable row stays
    // hidden because there is no tax to split.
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
    // Home picks the first mode. Going from credit to cash with nothing paid fills in the whole
    // bill, rounded to 1235.
    QTest::keyClick(mode, Qt::Key_Home); // "Cash"
    EXPECT_EQ(screen->state().paymentMode(), q("cash"));
    EXPECT_EQ(paid->text(), q("1235"));
    EXPECT_TRUE(child<QLineEdit>(screen, "paymentReferenceLineEdit")->isVisible());
    EXPECT_EQ(child<QLabel>(screen, "paymentReferenceCaption")->text(), q("Payment Reference (Optional)"));
    // End picks credit, which sets the paid amount back to 0.
    QTest::keyClick(mode, Qt::Key_End); // "Credit / Udhar"
    EXPECT_EQ(paid->text(), q("0"));
    // Written while still on credit. The change to cash keeps it, because only an amount of 0 is
    // filled with the total.
    screen->state().setPaidText(q("500"));
    QTest::keyClick(mode, Qt::Key_Home);
    EXPECT_EQ(paid->text(), q("500"));
    QTest::keyClick(mode, Qt::Key_End);
    // Half of 1234.56 is 617.28, shown as 617. The button changes the amount and leaves the mode
    // on credit, so the payment reference stays hidden.
    press(child<QPushButton>(screen, "halfAdvanceButton"));
    EXPECT_EQ(paid->text(), q("617"));
    EXPECT_EQ(screen->state().paymentMode(), q("credit"));
    EXPECT_FALSE(child<QLineEdit>(screen, "paymentReferenceLineEdit")->isVisible());
    paid->setFocus();
    paid->selectAll();
    // More than the bill: the remainder stops at 0.00 in green and does not turn negative.
    QTest::keyClicks(paid, q("5000"));
    EXPECT_EQ(child<QLabel>(screen, "remainingUdharLabel")->property("tone").toString(), q("green"));
    EXPECT_TRUE(child<QLabel>(screen, "remainingUdharLabel")->text().endsWith(q("0.00")));
    auto *name = child<QLineEdit>(screen, "supplierNameLineEdit");
    name->setFocus();
    // The first letter is raised to a capital as it is typed, and a single letter is already
    // enough to announce a new supplier.
    QTest::keyClicks(name, q("n"));
    EXPECT_EQ(name->text(), q("N"));
    EXPECT_EQ(child<QLabel>(screen, "supplierStatusLabel")->text(), q("+ New supplier will be created"));
    // Turning recording off hides the fields and the figures but leaves the status line, which is
    // the card's explanation.
    press(child<QWidget>(screen, "recordInKhataSwitch"));
    EXPECT_FALSE(name->isVisible());
    EXPECT_FALSE(child<QWidget>(screen, "billSummaryPanel")->isVisible());
    EXPECT_TRUE(child<QLabel>(screen, "supplierStatusLabel")->isVisible());
}

TEST_F(SmartReviewScreenTest, RemovalRewritesThePaidAmount)
{
    // Untaxed lines of 100, 50 and 20, so the total is the plain sum of 170.
    SmartReviewScreen *screen
        = open({ { reviewLine(q("A"), 1, 100, 0), reviewLine(q("B"), 1, 50, 0), reviewLine(q("C"), 1, 20, 0) },
            std::nullopt, std::nullopt });
    auto *list = child<QListView>(screen, "reviewListView");
    screen->state().setPaidText(q("170"));
    list->setFocus();
    // rowOfLine() turns a position in the bill into a row of the model; the two are kept apart
    // here and in the other tests that select a line.
    list->setCurrentIndex(screen->model()->index(SmartReviewItemModel::rowOfLine(0)));
    QTest::keyClick(list, Qt::Key_Delete);
    EXPECT_EQ(screen->state().items().size(), 2);
    // With the line of 100 gone the bill is 50 + 20 = 70, and the paid amount may not stay at the
    // old 170.
    EXPECT_EQ(screen->state().paidText(), q("70"));
    screen->state().setPaidText(q("0"));
    // No row is selected again before this second Delete: after a removal the list keeps a current
    // line, so the key can be pressed repeatedly.
    QTest::keyClick(list, Qt::Key_Delete);
    EXPECT_EQ(screen->state().paidText(), q("0"));
    // An emptied field is written as "0" by the removal, so the amount is a number again even when
    // the last line goes.
    screen->state().setPaidText(QString());
    list->setCurrentIndex(screen->model()->index(SmartReviewItemModel::rowOfLine(0)));
    QTest::keyClick(list, Qt::Key_Delete);
    EXPECT_TRUE(screen->state().items().isEmpty());
    EXPECT_EQ(screen->state().paidText(), q("0"));
    EXPECT_TRUE(child<QWidget>(screen, "emptyReviewState")->isVisible());
}

TEST_F(SmartReviewScreenTest, TheSheetRefusesAQuantityNotAboveZeroAndKeepsWhatWasLeftEmpty)
{
    // A tax rate of 40 appears as an empty field in the sheet. Saving with the field untouched
    // must keep 40 and not store zero.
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
    // No number, zero and a negative number are refused alike: Return leaves the sheet open, shows
    // the error and does not touch the line.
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
    // Emptying the selling price means no new value, not a price of 0, so the line keeps 60.
    QTest::keyClick(selling, Qt::Key_Backspace);
    QTest::keyClick(selling, Qt::Key_Return);
    // Return saves from this field as well. The line is read after the sheet has closed and
    // matching has settled.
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
    // Set before the line is added, because a new line takes its tax mode from the bill at that
    // moment.
    screen->state().setAllTaxInclusive(false);
    press(child<QPushButton>(screen, "addItemManuallyButton"));
    ReviewEditSheet *add = sheet();
    ASSERT_NE(add, nullptr);
    EXPECT_EQ(add->windowTitle(), q("Add Item"));
    QTest::keyClicks(child<QLineEdit>(add, "itemNameLineEdit"), q("Ghee"));
    // Everything but the name is left alone, so the quantity of 1, the unit and the tax mode below
    // are the sheet's defaults.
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
    // T flips the selected line alone. The bill-wide mode stays exclusive even though the bill's
    // single line is now inclusive.
    QTest::keyClick(list, Qt::Key_T);
    EXPECT_TRUE(screen->state().items().first().isTaxInclusive);
    EXPECT_FALSE(screen->state().allTaxInclusive());
}

TEST_F(SmartReviewScreenTest, KeyboardOnlyReviewAndSave)
{
    fake.catalogue = { stocked(q("p1"), q("Rice"), 10, q("kg")) };
    // Codes the backend hands out in turn when the save needs them.
    fake.codesToGive = { q("2000001"), q("2000002") };
    SmartExtractedItem rice = reviewLine(q("Rice"), 5, 40, 18);
    rice.barcode = q("8901");
    rice.sellingPrice = 55;
    SmartExtractedItem oil = reviewLine(q("Oil"), 2.5, 120, 18);
    // Flagged so that the two visits to the sheet differ: Escape must keep the flag and Return
    // must clear it.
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
    // At most 12 steps, so a broken tab order fails at the check below instead of looping for
    // ever.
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
    // Cancelling is no confirmation, so the line still needs review.
    QTest::keyClick(child<QLineEdit>(edit, "itemNameLineEdit"), Qt::Key_Escape);
    QTRY_VERIFY(QApplication::activeModalWidget() == nullptr);
    EXPECT_TRUE(screen->state().items().at(1).needsReview);
    QTest::keyClick(list, Qt::Key_Return);
    edit = sheet();
    ASSERT_NE(edit, nullptr);
    // Nothing was changed, yet saving the sheet counts as having verified the line.
    QTest::keyClick(child<QLineEdit>(edit, "itemNameLineEdit"), Qt::Key_Return);
    QTRY_VERIFY(QApplication::activeModalWidget() == nullptr);
    EXPECT_FALSE(screen->state().items().at(1).needsReview);
    settle(screen->state());

    auto *save = child<QPushButton>(screen, "saveStockButton");
    EXPECT_TRUE(save->isEnabled());
    save->setFocus(Qt::TabFocusReason);
    QTest::keyClick(save, Qt::Key_Space);
    // The save may be running or already finished when the key press returns, so either is
    // accepted.
    EXPECT_TRUE(screen->state().isSaving() || fake.purchases == 1) << messages.join(q(" | ")).toStdString();
    // Ends on an intake as well, so that a bill taking the wrong path fails at once on the next
    // check and not by running out of time.
    QTRY_VERIFY_WITH_TIMEOUT(fake.purchases == 1 || fake.intakes == 1, 3000);
    EXPECT_EQ(fake.purchases, 1) << messages.join(q(" | ")).toStdString();
    ItemSuccessDialog *done = nullptr;
    // The dialog may be on screen without being the active modal window, so each try also looks
    // through the top-level windows.
    QTRY_VERIFY((done = qobject_cast<ItemSuccessDialog *>(QApplication::activeModalWidget())) != nullptr || [&] {
        for (QWidget *top : QApplication::topLevelWidgets())
            if (auto *d = qobject_cast<ItemSuccessDialog *>(top); d && d->isVisible())
                done = d;
        return done != nullptr;
    }());
    EXPECT_EQ(done->itemCount(), 2);
    QTest::keyClick(done, Qt::Key_Escape);
    // Closing the dialog leaves the review by popping it. No route is opened, because the screen
    // was told there is something to pop.
    QTRY_COMPARE(pops, 1);
    EXPECT_TRUE(routes.isEmpty());
}

// Each kind of line change redraws the row it touched, and leaves the strip and the card
// showing what a screen opened afresh on the same lines shows.
TEST_F(SmartReviewScreenTest, EveryLineChangeRedrawsItsRowTheCountsAndTheTotals)
{
    // One way to change a line. `apply` also gets the backend, so a case can prepare codes or a
    // larger catalogue before it acts.
    struct LineChange
    {
        const char *name;
        int row; // the row whose card changes
        std::function<void(SmartReviewScreen *, FakeReviewBackend &)> apply;
    };
    // Opens the sheet on a row, replaces one field and saves with Return. It comes back once the
    // sheet has closed, so the change is already in the state.
    auto sheetEdit = [](SmartReviewScreen *screen, int row, const char *field, const char *typed) {
        auto *list = screen->findChild<QListView *>(q("reviewListView"));
        list->setFocus();
        list->setCurrentIndex(screen->model()->index(row));
        QTest::keyClick(list, Qt::Key_Return);
        ReviewEditSheet *edit = sheet();
        ASSERT_NE(edit, nullptr);
        auto *input = child<QLineEdit>(edit, field);
        input->setFocus();
        input->selectAll();
        QTest::keyClicks(input, q(typed));
        QTest::keyClick(input, Qt::Key_Return);
        QTRY_VERIFY(QApplication::activeModalWidget() == nullptr);
    };
    const QList<LineChange> changes {
        { "a cost edited in the sheet", 1,
            [&](SmartReviewScreen *s, FakeReviewBackend &) { sheetEdit(s, 1, "purchasePriceLineEdit", "100"); } },
        { "a flagged line saved from the sheet", 1,
            [&](SmartReviewScreen *s, FakeReviewBackend &) { sheetEdit(s, 1, "itemNameLineEdit", "Mustard Oil"); } },
        { "sell at MRP", 0,
            [](SmartReviewScreen *s, FakeReviewBackend &) { press(child<QPushButton>(s, "sellAtMrpChip")); } },
        { "a margin", 1,
            [](SmartReviewScreen *s, FakeReviewBackend &) { press(child<QPushButton>(s, "margin20Chip")); } },
        { "one line flipped with T", 0,
            [](SmartReviewScreen *s, FakeReviewBackend &) {
                auto *list = child<QListView>(s, "reviewListView");
                // The list handles T for its current row, so it needs both the focus and a row
                // first.
                list->setFocus();
                list->setCurrentIndex(s->model()->index(0));
                QTest::keyClick(list, Qt::Key_T);
            } },
        { "the bill-wide mode", 1,
            [](SmartReviewScreen *s, FakeReviewBackend &) { press(child<QPushButton>(s, "exclusiveSegmentButton")); } },
        { "codes generated", 1,
            [](SmartReviewScreen *s, FakeReviewBackend &f) {
                // Has to be in place before the press, since the button asks for codes straight
                // away; the wait then lasts until no line is without one.
                f.codesToGive = { q("2000001") };
                press(child<QPushButton>(s, "generateBarcodesButton"));
                QTRY_VERIFY(smart_review::linesWithoutCode(s->state().items()).isEmpty());
            } },
        { "the catalogue read again with a new match", 1,
            [](SmartReviewScreen *s, FakeReviewBackend &f) {
                // The oil was new until now. Reading the catalogue again turns its band from new
                // item to restock, though the line itself is unchanged.
                f.catalogue.append(stocked(q("p2"), q("Oil"), 3, q("pcs")));
                awaited(s->state().loadCatalogAndMatch().future());
            } },
        { "a save that codes the new product", 1,
            [](SmartReviewScreen *s, FakeReviewBackend &f) {
                f.codesToGive = { q("2000001"), q("2000002") }; // the uncoded rice takes one too
                press(child<QPushButton>(s, "saveStockButton"));
                // Recording is on, but no supplier is named, so the save ends as a stock intake
                // and not as a purchase.
                QTRY_COMPARE(f.intakes, 1);
                QTRY_VERIFY(!s->state().isSaving());
            } },
        { "a line removed", 0,
            [](SmartReviewScreen *s, FakeReviewBackend &) {
                auto *list = child<QListView>(s, "reviewListView");
                list->setFocus();
                list->setCurrentIndex(s->model()->index(0));
                // Row 0 then shows the former second line, which is why its chips differ although
                // the oil itself was not edited.
                QTest::keyClick(list, Qt::Key_Delete);
            } },
        { "a line added", 2,
            [](SmartReviewScreen *s, FakeReviewBackend &) {
                press(child<QPushButton>(s, "addMissingItemButton"));
                ReviewEditSheet *add = sheet();
                ASSERT_NE(add, nullptr);
                QTest::keyClicks(child<QLineEdit>(add, "itemNameLineEdit"), q("Ghee"));
                QTest::keyClick(child<QLineEdit>(add, "itemNameLineEdit"), Qt::Key_Return);
                // Row 2 did not exist before, so any card in it counts as a change.
                QTRY_COMPARE(s->state().items().size(), 3);
            } },
    };
    for (const LineChange &change : changes) {
        SCOPED_TRACE(change.name);
        // The old screen goes before its backend is replaced, and each case starts with the same
        // lines and one known product.
        window.reset();
        fake = FakeReviewBackend {};
        fake.catalogue = { stocked(q("p1"), q("Rice"), 10, q("kg")) };
        SmartReviewScreen *screen = open(twoLineBill());
        // Recording is turned on so that the summary panel takes part in the snapshot.
        screen->state().setRecordInKhata(true);
        QCoreApplication::processEvents();
        const Shown before = shownOf(screen);
        const QStringList rowBefore = chipsOfRow(screen, change.row);
        // Attached after the screen has settled, so redraws from opening it are not taken for the
        // effect of the change.
        QSignalSpy rowChanges(screen->model(), &QAbstractItemModel::dataChanged);
        QSignalSpy rowResets(screen->model(), &QAbstractItemModel::modelReset);
        change.apply(screen, fake);
        settle(screen->state());
        QCoreApplication::processEvents();
        // Guards the case itself: if the card looked the same afterwards, a missing redraw could
        // not be noticed.
        ASSERT_NE(chipsOfRow(screen, change.row), rowBefore) << "the case changes nothing on its row";
        EXPECT_TRUE(rowRedrawn(rowChanges, rowResets, change.row));

        const Shown after = shownOf(screen);
        const bool inclusive = screen->state().allTaxInclusive();
        // The filled dot marks the bill's mode. It follows the bill-wide setting, so flipping a
        // single line must not move it.
        EXPECT_TRUE(
            child<QPushButton>(screen, "inclusiveSegmentButton")->text().startsWith(inclusive ? q("●") : q("○")));
        EXPECT_TRUE(
            child<QPushButton>(screen, "exclusiveSegmentButton")->text().startsWith(inclusive ? q("○") : q("●")));
        SmartReviewScreen::Deps deps;
        deps.backend = fake.backend();
        deps.now = [] { return QDateTime(QDate(2026, 4, 1), QTime(10, 0)); };
        // Built from the changed lines on the same backend and never shown. It has no history of
        // partial updates, so any difference means the open screen missed one.
        SmartReviewScreen fresh(std::move(deps), { screen->state().items(), std::nullopt, std::nullopt });
        settle(fresh.state());
        // Recording and the paid amount are not part of the lines, so they are copied by hand to
        // make the two cards comparable.
        fresh.state().setRecordInKhata(true);
        fresh.state().setPaidText(screen->state().paidText());
        EXPECT_EQ(after, shownOf(&fresh)) << "before: " << before;
    }
}

// A keystroke in the supplier name redraws the card alone: no row is told to change and
// the strip keeps its pills, while the status follows every letter.
TEST_F(SmartReviewScreenTest, ASupplierKeystrokeRedrawsTheCardAlone)
{
    // The rice is matched from the start, so the strip has a restock pill to keep.
    fake.catalogue = { stocked(q("p1"), q("Rice"), 10, q("kg")) };
    // The first vendor is found by name, owes nothing in GSTIN terms but has 1500 due; the second
    // has a GSTIN and nothing due.
    fake.parties = { vendor(q("v1"), q("Asha Traders"), std::nullopt, q("9876500000"), 1500),
        vendor(q("v2"), q("Other Name"), q("27AAPFU0939F1ZV"), std::nullopt, 0) };
    SmartReviewScreen *screen = open(twoLineBill());
    press(child<QWidget>(screen, "recordInKhataSwitch"));
    QCoreApplication::processEvents();
    // A QPointer turns null when its widget is deleted, so a rebuilt strip is noticed even if a
    // new pill looks the same.
    const QPointer<QPushButton> detected = stripPiece(screen, "detectedPill");
    const QPointer<QPushButton> stripSave = stripPiece(screen, "stripSaveButton");
    ASSERT_FALSE(detected.isNull());
    const Shown figures = shownOf(screen);
    // Watched from before the first letter to the end, because a single row change on any
    // keystroke would fail the test.
    QSignalSpy rowChanges(screen->model(), &QAbstractItemModel::dataChanged);
    QSignalSpy rowResets(screen->model(), &QAbstractItemModel::modelReset);

    auto *name = child<QLineEdit>(screen, "supplierNameLineEdit");
    auto *status = child<QLabel>(screen, "supplierStatusLabel");
    auto *due = child<QLabel>(screen, "supplierDueLabel");
    name->setFocus();
    // One letter short of the stored name, which must count as a new supplier: a beginning is no
    // match.
    QTest::keyClicks(name, q("asha trader"));
    EXPECT_EQ(status->text(), q("+ New supplier will be created"));
    EXPECT_EQ(status->property("tone").toString(), q("blue"));
    // The colour actually in the label's palette, since a changed tone property does not by itself
    // repaint the style.
    const QColor blue = status->palette().color(status->foregroundRole());
    // The last letter completes the name, ignoring case, and the card shows the due amount and
    // fills in the stored phone.
    QTest::keyClick(name, Qt::Key_S);
    EXPECT_EQ(status->text(), q("✓ Existing supplier selected"));
    EXPECT_EQ(status->property("tone").toString(), q("green"));
    EXPECT_NE(status->palette().color(status->foregroundRole()), blue) << "the status kept its old colour";
    EXPECT_TRUE(due->isVisible());
    EXPECT_EQ(due->text(), q("(") + smart_review::money(q("₹"), 1500) + q(" Udhar)"));
    EXPECT_EQ(child<QLineEdit>(screen, "supplierPhoneLineEdit")->text(), q("9876500000"));
    // Taking the letter away must undo the match, with the old colour back and the due amount
    // hidden.
    QTest::keyClick(name, Qt::Key_Backspace);
    EXPECT_EQ(status->text(), q("+ New supplier will be created"));
    EXPECT_EQ(status->palette().color(status->foregroundRole()), blue);
    EXPECT_FALSE(due->isVisible());
    name->selectAll();
    // With no name there is neither an existing nor a new supplier, so the neutral explanation
    // returns.
    QTest::keyClick(name, Qt::Key_Backspace);
    EXPECT_EQ(status->text(), q("Auto-record delivery bill into Vendor Parties ledger"));
    EXPECT_EQ(status->property("tone").toString(), q("plain"));
    // A GSTIN of a vendor selects that vendor, whatever the name says.
    QTest::keyClicks(name, q("someone else"));
    auto *gstin = child<QLineEdit>(screen, "supplierGstinLineEdit");
    gstin->setFocus();
    QTest::keyClicks(gstin, q("27aapfu0939f1zv"));
    // value_or() gives an empty contact when nothing matched, so a failure shows an empty id
    // instead of crashing.
    EXPECT_EQ(screen->state().matchedSupplier().value_or(Contact {}).id, q("v2"));
    EXPECT_EQ(status->text(), q("✓ Existing supplier selected"));
    // The second vendor is matched but has nothing due, and a zero amount is not shown.
    EXPECT_FALSE(due->isVisible());

    EXPECT_EQ(rowChanges.count(), 0);
    EXPECT_EQ(rowResets.count(), 0);
    EXPECT_FALSE(detected.isNull());
    // The very same widgets are expected, not equal ones: the strip was neither rebuilt nor
    // hidden.
    EXPECT_EQ(stripPiece(screen, "detectedPill"), detected.data());
    EXPECT_EQ(stripPiece(screen, "stripSaveButton"), stripSave.data());
    // The figures stay what they were, the status aside.
    Shown now = shownOf(screen);
    // The status is meant to differ by now, so it is overwritten and the comparison covers the
    // remaining figures.
    now.status = figures.status;
    now.statusTone = figures.statusTone;
    EXPECT_EQ(now, figures);
}

// The card follows changes that do not come from its own fields: vendors read after the
// name was typed, a paid amount set from outside, a save running.
TEST_F(SmartReviewScreenTest, TheCardAndStripFollowChangesFromOutsideTheirFields)
{
    SmartReviewScreen *screen = open(twoLineBill());
    press(child<QWidget>(screen, "recordInKhataSwitch"));
    auto *name = child<QLineEdit>(screen, "supplierNameLineEdit");
    auto *status = child<QLabel>(screen, "supplierStatusLabel");
    name->setFocus();
    QTest::keyClicks(name, q("asha traders"));
    EXPECT_EQ(status->text(), q("+ New supplier will be created"));
    // The vendor appears in the backend only after its name was typed. Loading again has to match
    // the text already in the field.
    fake.parties = { vendor(q("v1"), q("Asha Traders"), std::nullopt, q("9876500000"), 0) };
    awaited(screen->state().loadCatalogAndMatch().future());
    QCoreApplication::processEvents();
    EXPECT_EQ(status->text(), q("✓ Existing supplier selected"));
    EXPECT_FALSE(child<QLabel>(screen, "supplierDueLabel")->isVisible());
    EXPECT_EQ(child<QLineEdit>(screen, "supplierPhoneLineEdit")->text(), q("9876500000"));

    auto *remaining = child<QLabel>(screen, "remainingUdharLabel");
    EXPECT_EQ(remaining->property("tone").toString(), q("red"));
    // Set through the state and not the field: the field, the remainder and its colour all have to
    // follow.
    screen->state().setPaidText(q("100000"));
    EXPECT_EQ(child<QLineEdit>(screen, "paidAmountLineEdit")->text(), q("100000"));
    EXPECT_EQ(remaining->text(), smart_review::money(q("₹"), 0));
    EXPECT_EQ(remaining->property("tone").toString(), q("green"));
    // Back to nothing paid, so the tone has to change in both directions.
    screen->state().setPaidText(q("0"));
    EXPECT_EQ(remaining->property("tone").toString(), q("red"));

    // While a save waits on the codes in use, both saves show it and Cancel is off.
    auto held = std::make_shared<QPromise<QSet<QString>>>();
    // A promise that is started but not finished keeps its future pending, which holds the save at
    // this point for as long as the test needs.
    held->start();
    auto backend = fake.backend();
    SmartReviewScreen::Deps deps;
    // Replaces one call of the fake backend; the lambda shares the promise, so it stays alive
    // while the backend may ask for it.
    backend->loadCodesInUse = [held] { return held->future(); };
    deps.backend = backend;
    deps.now = [] { return QDateTime(QDate(2026, 4, 1), QTime(10, 0)); };
    auto *saving = new SmartReviewScreen(std::move(deps), twoLineBill());
    // Destroys the first screen, so the widgets taken from it above may not be used from here on.
    window.reset(saving);
    saving->show();
    settle(saving->state());
    press(child<QPushButton>(saving, "saveStockButton"));
    ASSERT_TRUE(saving->state().isSaving());
    // The dots stand where the tick was, and the count stays in the text while the save runs.
    EXPECT_EQ(stripPiece(saving, "stripSaveButton")->text(), q("… Save Stock (2)"));
    EXPECT_FALSE(stripPiece(saving, "stripSaveButton")->isEnabled());
    EXPECT_FALSE(child<QPushButton>(saving, "cancelButton")->isEnabled());
    // The result has to be added before finish(), as a finished promise takes no more results. The
    // save can then go on.
    held->addResult(QSet<QString>());
    held->finish();
    // The save resumes through the event loop, so the end is polled for before the buttons are
    // read.
    QTRY_VERIFY(!saving->state().isSaving());
    EXPECT_EQ(stripPiece(saving, "stripSaveButton")->text(), q("✓ Save Stock (2)"));
    EXPECT_TRUE(child<QPushButton>(saving, "cancelButton")->isEnabled());
}

} // namespace
} // namespace tarvello::test
