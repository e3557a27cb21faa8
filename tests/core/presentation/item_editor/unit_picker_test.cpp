// The unit field and its picker, driven from the keyboard and the mouse.
#include "core/presentation/item_editor/unit_picker_dialog.h"
#include "core/presentation/item_editor/unit_picker_field.h"

#include "support/screenshots.h"
#include "support/test_support.h"

#include <QtTest/QAbstractItemModelTester>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListView>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

using namespace tarvello;
using namespace tarvello::test;

namespace {

// "a|b|c" as a list of texts.
QStringList unitCodes(const char *text)
{
    // An empty text splits into one empty string, not into an empty list, so a result without
    // units is checked with isEmpty() instead of being compared with unitCodes("").
    return q(text).split(QLatin1Char('|'));
}

// Keeps the order and any duplicates, so comparing the result with unitCodes() checks the sequence
// as well as the members. Every pointer is dereferenced, so the list must hold no null.
QStringList codesOf(const QList<const UnitDefinition *> &units)
{
    QStringList codes;
    for (const UnitDefinition *unit : units)
        codes.append(unit->code);
    return codes;
}

// Reads the codes through data() and CodeRole, as a view would, so the comparison covers the rows
// the model really offers and their order.
QStringList rowCodes(const UnitListModel *model)
{
    QStringList codes;
    for (int row = 0; row < model->rowCount(); ++row)
        codes.append(model->index(row).data(UnitListModel::CodeRole).toString());
    return codes;
}

// Gives each test a fresh, visible host window with one field in it. The dialogs are looked up
// among the host's descendants, so a picker opened over some other window would not be found by
// the helpers here.
class UnitPickerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        host = std::make_unique<QWidget>();
        host->resize(900, 760);
        auto *layout = new QVBoxLayout(host.get());
        // Created without a parent: addWidget() below hands it to the host, which deletes it. The
        // field pointer therefore dangles once the host is gone.
        field = new UnitPickerField;
        field->setLabel(QStringLiteral("Stock unit"));
        field->setNote(QStringLiteral("Prices and stock are kept in this unit."));
        layout->addWidget(field);
        layout->addStretch(1);
        host->show();
        // A fatal failure in SetUp() makes GoogleTest skip the test body, so no test sends input
        // to a window that never appeared.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(host.get()));
        // Activation, where the platform gives it, must not land after the dialog's.
        static_cast<void>(QTest::qWaitForWindowActive(host.get(), 1000));
    }

    // The picker open over the host, once it shows.
    UnitPickerDialog *openDialog()
    {
        // Stays null if no picker becomes visible before the wait times out. That is reported
        // below as a non-fatal failure, so each caller still needs its own ASSERT_NE before using
        // the pointer. The loop does not stop at the first match: with two visible pickers the
        // last one found would be returned, so a test closes one before opening the next.
        UnitPickerDialog *dialog = nullptr;
        const bool shown = QTest::qWaitFor([&] {
            for (auto *candidate : host->findChildren<UnitPickerDialog *>())
                if (candidate->isVisible())
                    dialog = candidate;
            return dialog != nullptr;
        });
        // Keys go to the active window: wait until the dialog is it.
        // Keys are sent to the dialog's focus widget: an X server without a window
        // manager (make screenshots) activates no window, so the application's focus
        // widget may stay unset.
        if (dialog)
            static_cast<void>(QTest::qWaitForWindowExposed(dialog));
        EXPECT_TRUE(shown) << "the unit picker did not open";
        return dialog;
    }

    // Goes by visibility, not existence: a picker that is hidden but still a child of the host
    // counts as closed.
    bool dialogOpen() const
    {
        for (auto *candidate : host->findChildren<UnitPickerDialog *>())
            if (candidate->isVisible())
                return true;
        return false;
    }

    // Owns the window and, through Qt's parent chain, the field and any dialog that is its child.
    std::unique_ptr<QWidget> host;
    UnitPickerField *field = nullptr;
};

// Shows that lookup ignores case and surrounding blanks and accepts other names of a unit: "
// kilogram " and "KG" both read "Kilogram (kg)". Text that matches no unit is shown as typed, and
// blank text gives the prompt.
TEST(UnitPickerFieldText, NamesCatalogueUnitsAndKeepsOwnText)
{
    const struct
    {
        const char *value;
        const char *shown;
    } cases[] = {
        { "KG", "Kilogram (kg)" },
        { " kilogram ", "Kilogram (kg)" },
        { "ltr", "Litre (L)" },
        { "Tabs", "Tablet (tablet)" },
        { "gaddi", "gaddi" }, // not in the catalogue
        { "Rolls", "Roll (roll)" },
        { "", "Choose a unit" },
        { "   ", "Choose a unit" },
    };
    for (const auto &c : cases)
        EXPECT_EQ(UnitPickerField::displayText(q(c.value)), q(c.shown)) << c.value;
}

TEST(UnitPickerVisibleUnits, FiltersInCatalogueOrder)
{
    // One filter is changed step by step, so each expectation also depends on what earlier steps
    // left set. Inserting or reordering a step means checking which fields are still in force.
    UnitPickerFilter filter;
    filter.suggestions = { QStringLiteral("ml"), QStringLiteral("KG"), QStringLiteral("pieces") };
    // Suggestions in catalogue order, not in the order given.
    EXPECT_EQ(codesOf(unitPickerVisibleUnits(filter)), unitCodes("pcs|kg|ml"));
    // The current unit first when it is not among them.
    filter.initialValue = QStringLiteral(" Box ");
    // " Box " is resolved to box before it is compared, then put in front of the three
    // suggestions, which makes four rows.
    EXPECT_EQ(codesOf(unitPickerVisibleUnits(filter)), unitCodes("box|pcs|kg|ml"));
    // ...and not twice when it is.
    filter.initialValue = QStringLiteral("kilo");
    // "kilo" resolves to kg, which the suggestions already hold as "KG". It keeps its catalogue
    // place after pcs and is not moved to the front.
    EXPECT_EQ(codesOf(unitPickerVisibleUnits(filter)), unitCodes("pcs|kg|ml"));
    // A search covers the whole catalogue although "Suggested" is on.
    filter.search = QStringLiteral(" LITRE ");
    // Cleared because a current unit is listed even when the search does not match it: kg would
    // otherwise stand before kl, ltr and ml.
    filter.initialValue.clear();
    EXPECT_EQ(codesOf(unitPickerVisibleUnits(filter)), unitCodes("kl|ltr|ml"));
    // A dimension filter keeps a current unit of another dimension first.
    filter.search.clear();
    // Turned off for the rest of this filter's steps, so that the dimension alone decides which
    // units are listed.
    filter.suggestedOnly = false;
    filter.dimension = UnitDimension::area;
    filter.initialValue = QStringLiteral("ml");
    EXPECT_EQ(codesOf(unitPickerVisibleUnits(filter)), unitCodes("ml|sqm|sqft"));
    // A search within a dimension matches aliases too ("sq ft").
    filter.search = QStringLiteral("sq f");
    filter.initialValue.clear();
    EXPECT_EQ(codesOf(unitPickerVisibleUnits(filter)), unitCodes("sqft"));
    // Nothing matches.
    filter.dimension.reset();
    // With the dimension reset and "Suggested" off, the search runs over the whole catalogue, so
    // an empty result cannot come from another restriction.
    filter.search = QStringLiteral("zzz");
    EXPECT_TRUE(unitPickerVisibleUnits(filter).isEmpty());
    // Without suggestions "Suggested" lists the whole catalogue.
    UnitPickerFilter bare;
    EXPECT_EQ(unitPickerVisibleUnits(bare).size(), UnitCatalog::units().size());
    // A custom current unit is not in the catalogue and is not listed.
    bare.initialValue = QStringLiteral("gaddi");
    EXPECT_EQ(unitPickerVisibleUnits(bare).size(), UnitCatalog::units().size());
}

TEST_F(UnitPickerTest, EnterOpensTypingSearchesArrowsAndEnterPick)
{
    field->setValue(QStringLiteral("pcs"));
    EXPECT_EQ(field->shownText(), QStringLiteral("Piece (pcs)"));
    // Set up before the picker opens, since a spy records only what is emitted after its creation.
    QSignalSpy chosen(field, &UnitPickerField::unitChosen);
    field->focusTarget()->setFocus();
    QTest::keyClick(field->focusTarget(), Qt::Key_Return);
    UnitPickerDialog *dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    // The tests reach the dialog's parts by object name. Renaming one makes findChild() return
    // null, and the code below dereferences the result without a check.
    auto *list = dialog->findChild<QListView *>(QStringLiteral("unitListView"));
    auto *search = dialog->findChild<QLineEdit *>(QStringLiteral("unitSearchLineEdit"));
    // Retried, because the focus may settle only after the dialog is shown. It has to be on the
    // list before typing starts, or the next step would not exercise the hand-over to the search
    // box.
    QTRY_VERIFY(dialog->focusWidget() == list);
    EXPECT_NE(dialog->focusWidget(), search);

    // Typing on the list goes on in the search box.
    QTest::keyClicks(dialog->focusWidget(), QStringLiteral("kilo"));
    // The target widget is evaluated once, so all four keys went to the list even though the focus
    // moved meanwhile. The full "kilo" shows that the list passes on each key, not just the first.
    EXPECT_EQ(search->text(), QStringLiteral("kilo"));
    EXPECT_EQ(dialog->focusWidget(), search);
    // The current unit comes first, then the matches in catalogue order.
    EXPECT_EQ(rowCodes(dialog->model()), unitCodes("pcs|kg|kl|km"));
    // Enter in the search box does nothing.
    QTest::keyClick(search, Qt::Key_Return);
    EXPECT_TRUE(dialog->isVisible());

    // Down leaves the search box for the list with row 0 current. Two more presses go from pcs
    // (row 0) over kg (row 1) to kl (row 2), which Enter then picks.
    QTest::keyClick(search, Qt::Key_Down);
    EXPECT_EQ(dialog->focusWidget(), list);
    EXPECT_EQ(list->currentIndex().row(), 0);
    QTest::keyClick(list, Qt::Key_Down);
    QTest::keyClick(list, Qt::Key_Down);
    EXPECT_EQ(list->currentIndex().data(UnitListModel::CodeRole).toString(), QStringLiteral("kl"));
    QTest::keyClick(list, Qt::Key_Return);
    // The answer may arrive through the event loop after the key press, so it is waited for before
    // the arguments are read.
    QTRY_COMPARE(chosen.count(), 1);
    EXPECT_EQ(chosen.at(0).at(0).toString(), QStringLiteral("kl"));
    EXPECT_FALSE(dialogOpen());
    // The field reports and leaves storing to its owner.
    EXPECT_EQ(field->value(), QStringLiteral("pcs"));
    // Plays the owner's part: the shown text changes only once the reported code is set as the
    // value.
    field->setValue(chosen.at(0).at(0).toString());
    EXPECT_EQ(field->shownText(), QStringLiteral("Kilolitre (kL)"));
}

TEST_F(UnitPickerTest, EscapeCloseAndBarrierLeaveTheValueAndReportNothing)
{
    field->setValue(QStringLiteral("KG"));
    QSignalSpy chosen(field, &UnitPickerField::unitChosen);
    // Three ways out: Escape, the close button, and a click near the dialog's top left corner.
    // That last click goes to the dialog widget itself, outside the card that holds the controls.
    const std::function<void(UnitPickerDialog *)> ways[] = {
        [](UnitPickerDialog *dialog) {
            // The dialog may have no focus widget yet. Sending the key to the dialog itself then
            // avoids passing null to keyClick().
            QTest::keyClick(dialog->focusWidget() ? dialog->focusWidget() : dialog, Qt::Key_Escape);
        },
        [](UnitPickerDialog *dialog) {
            dialog->findChild<QToolButton *>(QStringLiteral("closePickerButton"))->click();
        },
        [](UnitPickerDialog *dialog) { QTest::mouseClick(dialog, Qt::LeftButton, {}, QPoint(4, 4)); },
    };
    int way = 0;
    for (const auto &close : ways) {
        SCOPED_TRACE(way++);
        field->focusTarget()->setFocus();
        QTest::keyClick(field->focusTarget(), Qt::Key_Space);
        UnitPickerDialog *dialog = openDialog();
        ASSERT_NE(dialog, nullptr);
        close(dialog);
        // Waits until the picker is hidden before the next pass, as openDialog() could otherwise
        // return the one just closed.
        QTRY_VERIFY(!dialogOpen());
    }
    // Let the answers arrive.
    QTest::qWait(50);
    // One spy covers all three passes, so a single stray report from any of them fails here.
    EXPECT_EQ(chosen.count(), 0);
    EXPECT_EQ(field->value(), QStringLiteral("KG"));
    EXPECT_EQ(field->shownText(), QStringLiteral("Kilogram (kg)"));
}

TEST_F(UnitPickerTest, ClickOnTheCardDoesNotDismissButAClickOnARowPicks)
{
    QSignalSpy chosen(field, &UnitPickerField::unitChosen);
    QTest::mouseClick(field->focusTarget(), Qt::LeftButton);
    UnitPickerDialog *dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    auto *title = dialog->findChild<QLabel *>(QStringLiteral("unitPickerTitleLabel"));
    QTest::mouseClick(title, Qt::LeftButton);
    EXPECT_TRUE(dialog->isVisible());
    auto *list = dialog->findChild<QListView *>(QStringLiteral("unitListView"));
    const QModelIndex third = dialog->model()->index(2);
    // The click goes to the viewport, which receives an item view's mouse events, and visualRect()
    // is given in viewport coordinates.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(third).center());
    QTRY_COMPARE(chosen.count(), 1);
    // With no value and no suggestions the rows are the whole catalogue in its own order, so row 2
    // must be the catalogue's entry 2.
    EXPECT_EQ(chosen.at(0).at(0).toString(), UnitCatalog::units().at(2).code);
}

TEST_F(UnitPickerTest, LockedFieldOpensNeitherByClickNorByKeys)
{
    field->setValue(QStringLiteral("kg"));
    field->setLocked(true);
    field->focusTarget()->setFocus();
    QTest::mouseClick(field->focusTarget(), Qt::LeftButton);
    QTest::keyClick(field->focusTarget(), Qt::Key_Return);
    QTest::keyClick(field->focusTarget(), Qt::Key_Space);
    // Gives a picker that opens with a delay time to appear. Without the wait the check below
    // could pass too early.
    QTest::qWait(50);
    EXPECT_FALSE(dialogOpen());
    EXPECT_EQ(field->shownText(), QStringLiteral("Kilogram (kg)"));
    saveScreenshotAsShown(host.get(), QStringLiteral("unit_picker_field_locked"));
}

TEST_F(UnitPickerTest, SuggestedListsSuggestionsWithTheCurrentUnitFirst)
{
    field->setValue(QStringLiteral(" kilogram "));
    field->setSuggestions({ QStringLiteral("ml"), QStringLiteral("pcs"), QStringLiteral("Bottle") });
    field->openPicker();
    UnitPickerDialog *dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    // Stays attached for the rest of the test, so it also watches the model while chips and
    // searches change the rows. In Warning mode it logs inconsistencies and does not fail the
    // test.
    QAbstractItemModelTester tester(dialog->model(), QAbstractItemModelTester::FailureReportingMode::Warning);
    // The current unit is not among the suggestions, so kg is put in front. The others follow in
    // catalogue order, with "Bottle" resolved to bottle.
    EXPECT_EQ(rowCodes(dialog->model()), unitCodes("kg|pcs|ml|bottle"));
    EXPECT_TRUE(dialog->model()->index(0).data(UnitListModel::CurrentRole).toBool());
    EXPECT_TRUE(dialog->model()->index(0).data(Qt::FontRole).value<QFont>().bold());
    EXPECT_FALSE(dialog->model()->index(1).data(UnitListModel::CurrentRole).toBool());
    // The row text has two spaces before the bracket, while the field's own text for the same unit
    // has one.
    EXPECT_EQ(dialog->model()->index(0).data().toString(), QStringLiteral("Kilogram  (kg)"));
    EXPECT_EQ(dialog->model()->index(0).data(UnitListModel::DimensionLabelRole).toString(), QStringLiteral("Weight"));
    auto *caption = dialog->findChild<QLabel *>(QStringLiteral("recommendedCaptionLabel"));
    EXPECT_TRUE(caption->isVisible());
    auto *suggested = dialog->findChild<QPushButton *>(QStringLiteral("suggestedChipButton"));
    EXPECT_TRUE(suggested->isChecked());
    saveScreenshotAsShown(dialog->content(), QStringLiteral("unit_picker_suggested_light"));

    // A dimension chip, from the keyboard: the current unit of another dimension stays first.
    auto *volume = dialog->findChild<QPushButton *>(QStringLiteral("volumeChipButton"));
    volume->setFocus();
    QTest::keyClick(volume, Qt::Key_Space);
    EXPECT_TRUE(volume->isChecked());
    EXPECT_FALSE(suggested->isChecked());
    EXPECT_EQ(rowCodes(dialog->model()), unitCodes("kg|kl|ltr|ml|cc"));
    EXPECT_FALSE(caption->isVisible());
    // Pressing the chosen chip again keeps it chosen.
    QTest::keyClick(volume, Qt::Key_Space);
    EXPECT_TRUE(volume->isChecked());
    saveScreenshotAsShown(dialog->content(), QStringLiteral("unit_picker_volume_light"));

    // "All" lists the whole catalogue; a search covers it under "Suggested" as well.
    dialog->findChild<QPushButton *>(QStringLiteral("allChipButton"))->click();
    // The count equals the catalogue's size, so the current unit is not listed a second time.
    EXPECT_EQ(dialog->model()->rowCount(), UnitCatalog::units().size());
    suggested->click();
    auto *search = dialog->findChild<QLineEdit *>(QStringLiteral("unitSearchLineEdit"));
    QTest::keyClicks(search, QStringLiteral("litre"));
    // kg leads as the current unit although it does not match "litre". cc, listed under the volume
    // chip, drops out because the search does not match it.
    EXPECT_EQ(rowCodes(dialog->model()), unitCodes("kg|kl|ltr|ml"));
    EXPECT_TRUE(caption->isVisible()); // "Suggested" is still the chosen chip
}

TEST_F(UnitPickerTest, NoMatchShowsTheEmptyLine)
{
    // No value is set on the field in this test. A current unit stays listed during a search, so
    // with one the list would still have a row and the empty line could not be tested.
    field->openPicker();
    UnitPickerDialog *dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    // No suggestions: "Suggested" shows the whole catalogue, without its caption.
    EXPECT_EQ(dialog->model()->rowCount(), UnitCatalog::units().size());
    EXPECT_FALSE(dialog->findChild<QLabel *>(QStringLiteral("recommendedCaptionLabel"))->isVisible());
    QTest::keyClicks(dialog->findChild<QLineEdit *>(QStringLiteral("unitSearchLineEdit")), QStringLiteral("zzzq"));
    auto *empty = dialog->findChild<QLabel *>(QStringLiteral("noMatchingUnitsLabel"));
    EXPECT_TRUE(empty->isVisible());
    EXPECT_EQ(empty->text(), QStringLiteral("No matching units"));
    EXPECT_FALSE(dialog->findChild<QListView *>(QStringLiteral("unitListView"))->isVisible());
}

TEST_F(UnitPickerTest, UseCustomNormalisesAndNeedsText)
{
    const struct
    {
        const char *typed;
        const char *returned; // empty: "Use custom" stays disabled
    } cases[] = {
        { " Kilo ", "kg" },
        { "Roll ", "roll" },
        { "ML", "ml" },
        { "   ", "" },
    };
    for (const auto &c : cases) {
        // A new spy for each pass starts from zero, so the count of 1 below belongs to this entry
        // alone.
        QSignalSpy chosen(field, &UnitPickerField::unitChosen);
        field->openPicker();
        UnitPickerDialog *dialog = openDialog();
        ASSERT_NE(dialog, nullptr);
        auto *custom = dialog->findChild<QLineEdit *>(QStringLiteral("customUnitLineEdit"));
        auto *use = dialog->findChild<QPushButton *>(QStringLiteral("useCustomButton"));
        EXPECT_FALSE(use->isEnabled());
        custom->setFocus();
        QTest::keyClicks(custom, q(c.typed));
        // Enter in the custom box does nothing.
        QTest::keyClick(custom, Qt::Key_Return);
        EXPECT_TRUE(dialog->isVisible()) << c.typed;
        // Only the blank entry has an empty expected code. It is closed by reject() here, since
        // there is no button to press, and must be hidden before the next pass opens another
        // picker.
        if (*c.returned == '\0') {
            EXPECT_FALSE(use->isEnabled()) << c.typed;
            dialog->reject();
            QTRY_VERIFY(!dialogOpen());
            continue;
        }
        // Fatal, because Tab skips a disabled button and the steps below would then press
        // something else.
        ASSERT_TRUE(use->isEnabled()) << c.typed;
        // From the keyboard: Tab to the button and press it.
        QTest::keyClick(custom, Qt::Key_Tab);
        ASSERT_EQ(dialog->focusWidget(), use) << dialog->focusWidget()->objectName().toStdString();
        QTest::keyClick(use, Qt::Key_Space);
        QTRY_COMPARE(chosen.count(), 1);
        EXPECT_EQ(chosen.at(0).at(0).toString(), q(c.returned)) << c.typed;
    }
}

TEST_F(UnitPickerTest, FutureAnswersWithoutTheField)
{
    auto future = UnitPickerDialog::pick(host.get(), QStringLiteral("g"), {}, true);
    UnitPickerDialog *dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    // g is a catalogue unit and nothing restricts the list, so it keeps its own place and pcs
    // stays in row 0. Only a unit the list would otherwise leave out is put first.
    EXPECT_EQ(dialog->model()->index(0).data(UnitListModel::CodeRole).toString(), QStringLiteral("pcs"));
    dialog->findChild<QPushButton *>(QStringLiteral("massChipButton"))->click();
    saveScreenshotAsShown(dialog->content(), QStringLiteral("unit_picker_mass_dark"));
    dialog->reject();
    QTRY_VERIFY(future.isFinished());
    // Rejecting finishes the future with an empty optional, so a caller can tell "no choice" from
    // a chosen code.
    EXPECT_FALSE(future.result().has_value());

    // A picker whose window goes away answers nothing rather than never.
    auto orphan = UnitPickerDialog::pick(host.get(), QString(), {}, false);
    // The picker must be on screen before the host goes, so that an open dialog is what gets
    // destroyed.
    ASSERT_NE(openDialog(), nullptr);
    // Deletes the field along with the host, so neither may be used from here on. The future is
    // held by the test and outlives them.
    host.reset();
    QTRY_VERIFY(orphan.isFinished());
    EXPECT_FALSE(orphan.result().has_value());
}

TEST_F(UnitPickerTest, DarkPickerScreenshots)
{
    field->setDark(true);
    field->setValue(QStringLiteral("strip"));
    field->setSuggestions({ QStringLiteral("tablet"), QStringLiteral("strip"), QStringLiteral("box") });
    field->openPicker();
    UnitPickerDialog *dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    // strip is both the current unit and a suggestion, so it stays between box and tablet in
    // catalogue order.
    EXPECT_EQ(rowCodes(dialog->model()), unitCodes("box|strip|tablet"));
    saveScreenshotAsShown(dialog->content(), QStringLiteral("unit_picker_suggested_dark"));
    dialog->findChild<QPushButton *>(QStringLiteral("volumeChipButton"))->click();
    saveScreenshotAsShown(dialog->content(), QStringLiteral("unit_picker_volume_dark"));
    dialog->reject();
}

} // namespace
