// The onboarding wizard driven from the keyboard: opening values, step validation and
// navigation, the business pickers, the PIN-code step with stale lookups, and the save
// with its fallback, failure and settings reload.
#include "screen_test_support.h"

#include "core/platform/platform_services.h"
#include "core/presentation/widgets/floating_message.h"
#include "core/presentation/widgets/list_row_delegate.h"
#include "core/theme/app_theme.h"
#include "features/auth/data/auth_keys.h"
#include "features/auth/presentation/onboarding/business_details_step.h"
#include "features/auth/presentation/onboarding/business_pickers.h"
#include "features/auth/presentation/onboarding/location_details_step.h"
#include "features/auth/presentation/onboarding/onboarding_wizard_screen.h"

#include <QtCore/QPromise>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QPushButton>

#include <QtWidgets/QScrollBar>

#include <map>

#include "support/widget_checks.h"

using namespace tarvello;
using namespace tarvello::test;

namespace {

using Json = FakeOutsideServices::Json;

// Reads from the shared store; refuses every write while `failing` is set.
class FailingPreferences final : public PreferenceStore
{
public:
    // The wrapped store is shared, not owned alone: what gets written through the wrapper lands in
    // the same store the fixture holds as `preferences`.
    explicit FailingPreferences(std::shared_ptr<PreferenceStore> inner)
        : _inner(std::move(inner))
    { }
    std::optional<QVariant> value(const QString &key) const override { return _inner->value(key); }
    void setValue(const QString &key, const QVariant &value) override
    {
        // The check runs before the inner store is touched, so a refused write leaves the old
        // value in place.
        if (failing)
            throw std::runtime_error("The preference file is read-only");
        _inner->setValue(key, value);
    }
    void remove(const QString &key) override { _inner->remove(key); }
    QStringList keys() const override { return _inner->keys(); }

    // Starts off, so a test can fill the steps normally, switch it on just before the save and off
    // again for the second try.
    bool failing = false;

private:
    std::shared_ptr<PreferenceStore> _inner;
};

// A lookup whose answers the test gives, code by code, in any order.
class ScriptedLookup
{
public:
    // Each call records the code with an unfinished promise and hands out its future. Nothing
    // completes until the test calls answer() with the index of that call.
    QFuture<std::optional<PincodeInfo>> operator()(const QString &code)
    {
        // A QPromise can be moved but not copied, hence the shared pointer. Keeping it in
        // `_pending` matters too: a promise destroyed before it finishes cancels its future.
        auto promise = std::make_shared<QPromise<std::optional<PincodeInfo>>>();
        promise->start();
        _pending.push_back({ code, promise });
        return promise->future();
    }
    // Counts every lookup asked for so far, answered or not. Entries are not removed, so an index
    // keeps naming the same call: after three calls a retry is index 3 and the count is 4.
    size_t pending() const { return _pending.size(); }
    QString codeAt(size_t i) const { return _pending.at(i).first; }
    // Meant to be called once per index, since a finished promise takes no further result. Passing
    // std::nullopt is the answer for a code with no known place, and an index out of range throws
    // from at().
    void answer(size_t i, std::optional<PincodeInfo> info)
    {
        auto &promise = *_pending.at(i).second;
        promise.addResult(std::move(info));
        promise.finish();
        // Runs whatever the answer has queued in the event loop, so the caller can check the
        // screen on its next line.
        QCoreApplication::processEvents();
    }

private:
    std::vector<std::pair<QString, std::shared_ptr<QPromise<std::optional<PincodeInfo>>>>> _pending;
};

// Only the block and the post offices vary, so tests tell one place from another by its block.
PincodeInfo place(const QString &block, const QStringList &offices = {})
{
    return PincodeInfo { block, QStringLiteral("Bangalore"), QStringLiteral("Karnataka"), QStringLiteral("India"),
        offices };
}

class OnboardingWizardTest : public ScreenTest
{
protected:
    // Signs in through both stages: signIn() must succeed first, then the staged session is made
    // active. The name is stored as given, spaces included. A failed ASSERT here returns from this
    // helper only; the calling test carries on.
    void signIn(const std::string &name)
    {
        services->addAccount("asha@kirana.in", "s3cret pw", name, false);
        QFuture<SignInResult> signedIn = auth->signIn(QStringLiteral("asha@kirana.in"), QStringLiteral("s3cret pw"));
        // Waiting this way keeps the event loop turning for up to 10 seconds. Calling result() on
        // an unfinished future would block the thread instead.
        ASSERT_TRUE(QTest::qWaitFor([&] { return signedIn.isFinished(); }, 10000));
        ASSERT_TRUE(signedIn.result().success);
        QFuture<bool> active = auth->activateStagedSession();
        ASSERT_TRUE(QTest::qWaitFor([&] { return active.isFinished(); }, 10000));
        ASSERT_TRUE(active.result());
    }

    // Builds the wizard on the fixture's services and shows it. With no `lookup` given, the wizard
    // uses its own, which the backend doubles answer. The wizard holds a plain pointer to `auth`,
    // so it must be gone before TearDown; a local unique_ptr in the test body sees to that.
    std::unique_ptr<OnboardingWizardScreen> makeWizard(
        std::function<QFuture<std::optional<PincodeInfo>>(const QString &)> lookup = {}, int fallbackMs = 3000,
        int width = 1100)
    {
        OnboardingWizardScreen::Deps deps;
        deps.auth = auth.get();
        // Both callbacks capture the fixture and not the wizard, so they still count when a save
        // ends after the wizard was destroyed.
        deps.go = [this](const QString &location) { visited.append(location); };
        deps.reloadSettings = [this] { ++reloads; };
        deps.lookupPincode = std::move(lookup);
        deps.fallbackMs = fallbackMs;
        auto wizard = std::make_unique<OnboardingWizardScreen>(std::move(deps));
        present(wizard.get(), width, 820);
        return wizard;
    }

    static QLineEdit *field(QWidget *wizard, const char *name) { return child<QLineEdit>(wizard, name); }
    // Adds to the text already in the field. A test that wants to replace it clears or selects the
    // old text first.
    static void type(QWidget *wizard, const char *name, const QString &text)
    {
        QLineEdit *input = field(wizard, name);
        input->setFocus();
        QTest::keyClicks(input, text);
    }
    // Presses the button as a keyboard user would, with focus and Space. A hidden or disabled
    // button fails the test here, because a key sent to it would simply do nothing.
    static void press(QWidget *parent, const char *name)
    {
        auto *button = child<QPushButton>(parent, name);
        ASSERT_TRUE(button->isVisible() && button->isEnabled()) << name << " cannot be pressed";
        button->setFocus();
        QTest::keyClick(button, Qt::Key_Space);
    }
    // Returns an empty string both when the label does not exist and when it is hidden, so a
    // result with text means the user can see the error.
    static QString error(QWidget *wizard, const char *name)
    {
        auto *label = wizard->findChild<QLabel *>(QString::fromLatin1(name));
        return label && label->isVisible() ? label->text() : QString();
    }

    // Fills steps 1 to 3 by keyboard and arrives at step 4.
    void fillToOnlineStep(OnboardingWizardScreen *wizard)
    {
        // After signIn() the field already holds the account name, and typing would add to it.
        // Without an account it is empty and has to be filled.
        if (field(wizard, "ownerNameLineEdit")->text().isEmpty())
            type(wizard, "ownerNameLineEdit", QStringLiteral("asha verma"));
        QTest::keyClick(field(wizard, "ownerNameLineEdit"), Qt::Key_Return);
        ASSERT_EQ(wizard->currentStep(), 1);
        type(wizard, "businessNameLineEdit", QStringLiteral("Asha Kirana"));
        pickFirstType(wizard);
        // The field is not typed into: Space opens the picker, and the tests wait for the dialog
        // to become the modal one before sending it keys.
        QTest::keyClick(field(wizard, "businessCategoryLineEdit"), Qt::Key_Space);
        QTRY_VERIFY(modal<BusinessCategoryPicker>() != nullptr);
        // Searching "kirana" and pressing Return ends in "Grocery & FMCG", which the test of a
        // completed setup expects among the answers.
        QTest::keyClicks(field(modal<BusinessCategoryPicker>(), "categorySearchLineEdit"), QStringLiteral("kirana"));
        QTest::keyClick(field(modal<BusinessCategoryPicker>(), "categorySearchLineEdit"), Qt::Key_Return);
        QTRY_VERIFY(modal<BusinessCategoryPicker>() == nullptr);
        press(wizard, "nextButton");
        ASSERT_EQ(wizard->currentStep(), 2);
        // The sixth digit starts the lookup, so there may be one running as soon as this line
        // returns.
        type(wizard, "pincodeLineEdit", QStringLiteral("560001"));
        auto *location = wizard->findChild<LocationDetailsStep *>();
        ASSERT_NE(location, nullptr);
        QTRY_VERIFY(!location->isLoading()); // the preview has come (or failed) before going on
        press(wizard, "nextButton");
        ASSERT_EQ(wizard->currentStep(), 3);
    }

    // Return takes the list's current row. With no type chosen before, that is the first one,
    // "Retail Shop", and other tests rely on that name.
    static void pickFirstType(QWidget *wizard)
    {
        QLineEdit *typeField = field(wizard, "businessTypeLineEdit");
        typeField->setFocus();
        QTest::keyClick(typeField, Qt::Key_Space);
        QTRY_VERIFY(modal<BusinessTypePicker>() != nullptr);
        QTest::keyClick(child<QWidget>(modal<BusinessTypePicker>(), "businessTypeListWidget"), Qt::Key_Return);
        QTRY_VERIFY(modal<BusinessTypePicker>() == nullptr);
    }

    // Counts the calls of `reloadSettings`. Each test gets a new fixture, so it begins at 0.
    int reloads = 0;
};

} // namespace

TEST_F(OnboardingWizardTest, OpensWithTheAccountNameAndSignInEmail)
{
    {
        // Nobody is signed in yet, so the greeting falls back to a question. The scope destroys
        // this wizard before the sign-in, and the second one opens with the account already
        // present.
        auto wizard = makeWizard();
        EXPECT_TRUE(field(wizard.get(), "ownerNameLineEdit")->text().isEmpty()); // cached name "User"
        EXPECT_EQ(
            child<QLabel>(wizard.get(), "greetingLabel")->text(), QStringLiteral("Who is setting up this workspace?"));
    }
    // The spaces around the name are deliberate: the field and the greeting below must both show
    // it trimmed.
    signIn("  Asha Verma ");
    auto wizard = makeWizard();
    EXPECT_EQ(field(wizard.get(), "ownerNameLineEdit")->text(), QStringLiteral("Asha Verma"));
    EXPECT_EQ(child<QLabel>(wizard.get(), "greetingLabel")->text(), QStringLiteral("Welcome, Asha Verma! 👋"));
    EXPECT_EQ(wizard->inputs().businessEmail, QStringLiteral("asha@kirana.in"));
    EXPECT_EQ(child<QLabel>(wizard.get(), "stepChipLabel")->text(), QStringLiteral("Step 1 of 4"));
    EXPECT_TRUE(wizard->sidePanelsShown());
    // makeWizard() opened the window 1100 wide, where the side panels show. At 1059 they must be
    // gone, so the limit lies between the two.
    wizard->resize(1059, 820);
    EXPECT_FALSE(wizard->sidePanelsShown());
}

TEST_F(OnboardingWizardTest, StepsValidateBeforeMovingAndBackKeepsTheAnswers)
{
    auto wizard = makeWizard();
    // A name of blanks alone counts as empty, so Return keeps the wizard on step 0 and shows the
    // error.
    type(wizard.get(), "ownerNameLineEdit", QStringLiteral("   "));
    QTest::keyClick(field(wizard.get(), "ownerNameLineEdit"), Qt::Key_Return);
    EXPECT_EQ(wizard->currentStep(), 0);
    EXPECT_EQ(error(wizard.get(), "ownerNameErrorLabel"), QStringLiteral("Please enter your name"));
    field(wizard.get(), "ownerNameLineEdit")->clear();
    // The greeting follows the typing and tidies the name: "ravi kumar " is trimmed and
    // capitalised to "Ravi Kumar".
    type(wizard.get(), "ownerNameLineEdit", QStringLiteral("ravi kumar "));
    EXPECT_EQ(child<QLabel>(wizard.get(), "greetingLabel")->text(), QStringLiteral("Welcome, Ravi Kumar! 👋"));
    saveScreenshot(wizard.get(), QStringLiteral("onboarding_creator"));
    QTest::keyClick(field(wizard.get(), "ownerNameLineEdit"), Qt::Key_Return);
    ASSERT_EQ(wizard->currentStep(), 1);
    EXPECT_FALSE(child<QPushButton>(wizard.get(), "backButton")->isHidden());

    // With the whole step empty, a single press must show all three errors; validation does not
    // stop at the first.
    press(wizard.get(), "nextButton");
    EXPECT_EQ(wizard->currentStep(), 1);
    EXPECT_EQ(error(wizard.get(), "businessNameErrorLabel"), QStringLiteral("Please enter your business name"));
    EXPECT_EQ(error(wizard.get(), "businessTypeErrorLabel"), QStringLiteral("Please select your business type"));
    EXPECT_EQ(
        error(wizard.get(), "businessCategoryErrorLabel"), QStringLiteral("Please select your business category"));

    type(wizard.get(), "businessNameLineEdit", QStringLiteral("Ravi Stores"));
    pickFirstType(wizard.get());
    EXPECT_EQ(field(wizard.get(), "businessTypeLineEdit")->text(), QStringLiteral("Retail Shop"));
    QTest::keyClick(field(wizard.get(), "businessCategoryLineEdit"), Qt::Key_Space);
    QTRY_VERIFY(modal<BusinessCategoryPicker>() != nullptr);
    // No listed category matches, so Return takes the search text itself as a custom category,
    // trimmed from " solar " to "solar".
    QTest::keyClicks(field(modal<BusinessCategoryPicker>(), "categorySearchLineEdit"), QStringLiteral(" solar "));
    QTest::keyClick(field(modal<BusinessCategoryPicker>(), "categorySearchLineEdit"), Qt::Key_Return);
    QTRY_VERIFY(modal<BusinessCategoryPicker>() == nullptr);
    EXPECT_EQ(field(wizard.get(), "businessCategoryLineEdit")->text(), QStringLiteral("solar"));
    saveScreenshot(wizard.get(), QStringLiteral("onboarding_business"));
    press(wizard.get(), "nextButton");
    ASSERT_EQ(wizard->currentStep(), 2);

    // Four digits are too few, so Next must refuse the step.
    type(wizard.get(), "pincodeLineEdit", QStringLiteral("5600"));
    press(wizard.get(), "nextButton");
    EXPECT_EQ(wizard->currentStep(), 2);
    EXPECT_EQ(error(wizard.get(), "pincodeErrorLabel"), QStringLiteral("Pincode must be exactly 6 digits"));

    // Going back needs no valid step: the half-typed code does not hold the user here, and it is
    // still "5600" on return.
    press(wizard.get(), "backButton");
    ASSERT_EQ(wizard->currentStep(), 1);
    EXPECT_EQ(field(wizard.get(), "businessNameLineEdit")->text(), QStringLiteral("Ravi Stores"));
    EXPECT_EQ(field(wizard.get(), "businessCategoryLineEdit")->text(), QStringLiteral("solar"));
    // Next validates the business step again, and the kept answers pass without being entered
    // anew.
    press(wizard.get(), "nextButton");
    EXPECT_EQ(field(wizard.get(), "pincodeLineEdit")->text(), QStringLiteral("5600"));
}

TEST_F(OnboardingWizardTest, TheTypePickerMarksTheCurrentTypeAndTakesACustomOne)
{
    QWidget host;
    host.resize(900, 800);
    // The current type is trimmed and looked up among the listed ones. "  Retail Shop " is found,
    // so the custom entry stays closed. "Dairy Farm" is not, so the entry opens holding that text,
    // and "Other" is treated the same way. An empty type opens nothing.
    const struct
    {
        QString current;
        bool customShown;
        QString customText;
    } cases[] = {
        { QStringLiteral("  Retail Shop "), false, QString() },
        { QStringLiteral("Dairy Farm"), true, QStringLiteral("Dairy Farm") },
        { QStringLiteral("Other"), true, QStringLiteral("Other") },
        { QString(), false, QString() },
    };
    for (const auto &c : cases) {
        // The picker lives on the stack with `host` as its parent. It must be declared after
        // `host`, so that it is destroyed first and the parent does not delete it.
        BusinessTypePicker picker(c.current, &host);
        EXPECT_EQ(picker.isCustomEntryShown(), c.customShown) << c.current.toStdString();
        EXPECT_EQ(field(&picker, "customTypeLineEdit")->text(), c.customText);
    }
    BusinessTypePicker picker(QString(), &host);
    QStringList picked;
    QObject::connect(&picker, &BusinessTypePicker::picked, [&](const QString &text) { picked.append(text); });
    picker.open();
    auto *list = child<QWidget>(&picker, "businessTypeListWidget");
    list->setFocus();
    // End moves to the last row, which opens the custom entry instead of picking a type.
    QTest::keyClick(list, Qt::Key_End);
    QTest::keyClick(list, Qt::Key_Return); // "Other (Specify Custom Type)"
    ASSERT_TRUE(picker.isCustomEntryShown());
    press(&picker, "applyTypeButton");
    EXPECT_TRUE(picker.isVisible()); // an empty custom type is refused
    QTest::keyClicks(field(&picker, "customTypeLineEdit"), QStringLiteral("  Cloud Kitchen "));
    QTest::keyClick(field(&picker, "customTypeLineEdit"), Qt::Key_Return);
    // The exact list also proves that the refused empty press above emitted nothing, and that the
    // spaces around "Cloud Kitchen" were trimmed.
    EXPECT_EQ(picked, QStringList { QStringLiteral("Cloud Kitchen") });
    EXPECT_FALSE(picker.isVisible());
}

TEST_F(OnboardingWizardTest, TheCategoryPickerSearchesAndTakesACustomCategory)
{
    QWidget host;
    host.resize(900, 800);
    BusinessCategoryPicker picker(QStringLiteral("Grocery & FMCG"), &host);
    QStringList picked;
    QObject::connect(&picker, &BusinessCategoryPicker::picked, [&](const QString &text) { picked.append(text); });
    picker.open();
    // Opening with a category already chosen does not filter the list; all 16 are shown.
    EXPECT_EQ(picker.shownCategories().size(), 16);
    QLineEdit *search = field(&picker, "categorySearchLineEdit");
    // The match ignores case and may sit inside a word: "mobile" finds "Electronics & Mobile" and
    // also "Automobiles & Spare Parts".
    QTest::keyClicks(search, QStringLiteral("mobile"));
    EXPECT_EQ(picker.shownCategories(),
        (QStringList { QStringLiteral("Electronics & Mobile"), QStringLiteral("Automobiles & Spare Parts") }));
    search->clear();
    // The message and the button quote the search as typed, spaces included, though no category
    // matches it.
    QTest::keyClicks(search, QStringLiteral(" solar "));
    EXPECT_TRUE(picker.shownCategories().isEmpty());
    EXPECT_EQ(child<QLabel>(&picker, "noMatchLabel")->text(), QStringLiteral("No category found for \" solar \""));
    EXPECT_EQ(child<QPushButton>(&picker, "useSearchButton")->text(),
        QStringLiteral("＋ Use \" solar \" as Custom Category"));
    press(&picker, "clearSearchButton");
    EXPECT_EQ(picker.shownCategories().size(), 16);

    // The custom entry opens and closes with each press.
    auto *list = child<QWidget>(&picker, "categoryListWidget");
    list->setFocus();
    QTest::keyClick(list, Qt::Key_End);
    QTest::keyClick(list, Qt::Key_Return);
    EXPECT_TRUE(picker.isCustomEntryShown());
    list->setFocus();
    QTest::keyClick(list, Qt::Key_Return);
    EXPECT_FALSE(picker.isCustomEntryShown());
    // The custom row is still the current one, so a third Return opens the entry again and its
    // field can be typed into.
    QTest::keyClick(list, Qt::Key_Return);
    QTest::keyClicks(field(&picker, "customCategoryLineEdit"), QStringLiteral(" Gift Shop "));
    press(&picker, "applyCategoryButton");
    EXPECT_EQ(picked, QStringList { QStringLiteral("Gift Shop") });
}

TEST_F(OnboardingWizardTest, PickerRowsShowTheirWholeDescriptionOnANarrowSheet)
{
    // A narrow window: long descriptions wrap onto more lines instead of ending in "…".
    QWidget host;
    // Where a description wraps depends on the font, so the theme's fonts are loaded before any
    // row is measured.
    AppTheme::loadFonts();
    host.setFont(AppTheme::lightTheme().font());
    host.resize(340, 900);
    host.show();
    BusinessTypePicker types(QStringLiteral("Retail Shop"), &host);
    BusinessCategoryPicker categories(QStringLiteral("Grocery & FMCG"), &host);
    const struct
    {
        QDialog *sheet;
        const char *list;
        const char *screenshot;
    } sheets[] = { { &types, "businessTypeListWidget", "onboarding_business_type_picker" },
        { &categories, "categoryListWidget", "onboarding_business_category_picker" } };
    for (const auto &c : sheets) {
        c.sheet->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(c.sheet));
        auto *list = child<QListWidget>(c.sheet, c.list);
        ASSERT_NE(qobject_cast<ListRowDelegate *>(list->itemDelegate()), nullptr);
        // Adds up the heights of all rows, and on the way checks that each fits the viewport's
        // width and that no description holds an ellipsis. It runs at both widths, so these checks
        // are made twice.
        const auto rowsHeight = [list] {
            int total = 0;
            for (int row = 0; row < list->count(); ++row) {
                const QListWidgetItem *item = list->item(row);
                const QRect rect = list->visualItemRect(item);
                EXPECT_LE(rect.width(), list->viewport()->width()) << row;
                EXPECT_FALSE(item->data(ListRowDelegate::SubtitleRole).toString().contains(QChar(0x2026)));
                total += rect.height();
            }
            return total;
        };
        const int narrow = rowsHeight();
        EXPECT_EQ(list->horizontalScrollBar()->maximum(), 0) << c.list;
        saveScreenshot(c.sheet, QString::fromLatin1(c.screenshot));
        // Wider, the same rows need fewer lines: they wrap to the room they have.
        c.sheet->setMaximumWidth(900);
        // resize() is held to the widget's maximum size, so the maximum had to be raised first.
        // The height stays as it was, leaving the width as the only change.
        c.sheet->resize(900, c.sheet->height());
        // Layout work is posted as events. It is delivered here and given a moment to settle, or
        // the rows would still be measured at the old width.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QTest::qWait(20);
        EXPECT_LT(rowsHeight(), narrow) << c.list;
        c.sheet->hide();
    }
    // The chosen row carries its mark; the names keep their "&" as written.
    const QListWidgetItem *grocery = nullptr;
    auto *list = child<QListWidget>(&categories, "categoryListWidget");
    for (int row = 0; row < list->count(); ++row) {
        if (list->item(row)->data(ListRowDelegate::TitleRole).toString() == QStringLiteral("Grocery & FMCG"))
            grocery = list->item(row);
    }
    // Stops the test if the row was not found, as the next lines read through the pointer.
    ASSERT_NE(grocery, nullptr);
    EXPECT_TRUE(grocery->data(ListRowDelegate::ChosenRole).toBool());
    EXPECT_EQ(list->currentItem(), grocery);
}

TEST_F(OnboardingWizardTest, ACustomCategoryWithAnAmpersandShowsItOnItsButton)
{
    QWidget host;
    host.resize(900, 800);
    BusinessCategoryPicker picker(QString(), &host);
    picker.open();
    QTest::keyClicks(field(&picker, "categorySearchLineEdit"), QStringLiteral("Tea & Snacks"));
    auto *use = child<QPushButton>(&picker, "useSearchButton");
    // Qt reads a single "&" in a button's text as a shortcut mark and does not draw it, while "&&"
    // draws one. The comparison therefore goes through shownText() and not the raw text.
    EXPECT_EQ(shownText(use->text()), QStringLiteral("＋ Use \"Tea & Snacks\" as Custom Category"));
    EXPECT_TRUE(loneAmpersands(&picker).isEmpty()) << loneAmpersands(&picker).join(QLatin1Char('|')).toStdString();
    QStringList picked;
    QObject::connect(&picker, &BusinessCategoryPicker::picked, [&](const QString &text) { picked.append(text); });
    QTest::keyClick(field(&picker, "categorySearchLineEdit"), Qt::Key_Return);
    // The picked value carries one "&": doubling it is for display and must not reach the answer.
    EXPECT_EQ(picked, QStringList { QStringLiteral("Tea & Snacks") });
}

TEST_F(OnboardingWizardTest, ThePincodeStepDropsStaleAnswersAndClearsOnEdit)
{
    ScriptedLookup lookup;
    // Two levels on purpose: the outer optional is empty until the callback runs, and the inner
    // one is empty when the step reports that it has no place.
    std::optional<std::optional<PincodeInfo>> handed; // the last result the wizard was given
    OnboardingInputs inputs;
    // std::ref makes the step call this very object; a copy would record the lookups out of the
    // test's sight. `inputs` and `lookup` are declared before the step so that they outlive it.
    LocationDetailsStep step(inputs, std::ref(lookup), [&](const std::optional<PincodeInfo> &info) { handed = info; });
    step.resize(560, 600);
    step.show();
    QLineEdit *pin = field(&step, "pincodeLineEdit");
    pin->setFocus();

    // The letter and the space are dropped, which leaves the five digits 56001.
    QTest::keyClicks(pin, QStringLiteral("56a00 1"));
    EXPECT_EQ(pin->text(), QStringLiteral("56001"));
    EXPECT_EQ(lookup.pending(), 0u); // five digits start nothing
    QTest::keyClicks(pin, QStringLiteral("7"));
    ASSERT_EQ(lookup.pending(), 1u);
    EXPECT_EQ(lookup.codeAt(0), QStringLiteral("560017"));
    EXPECT_TRUE(step.isLoading());

    // The user changes the code while the first lookup runs; its late answer is dropped.
    QTest::keyClick(pin, Qt::Key_Backspace);
    // The code goes from 560017 to 56001 and then to 560011, which starts a second lookup while
    // the first is still open.
    QTest::keyClicks(pin, QStringLiteral("1"));
    ASSERT_EQ(lookup.pending(), 2u);
    // The newer lookup is answered first and the older one last. A step that kept whichever answer
    // came last would end up showing "Stale Place".
    lookup.answer(
        1, place(QStringLiteral("Shivajinagar"), { QStringLiteral("Bangalore GPO"), QStringLiteral("Museum Road") }));
    lookup.answer(0, place(QStringLiteral("Stale Place")));
    ASSERT_TRUE(step.result().has_value());
    EXPECT_EQ(step.result()->block, QStringLiteral("Shivajinagar"));
    EXPECT_FALSE(step.isLoading());
    ASSERT_TRUE(handed.has_value());
    EXPECT_EQ((*handed)->block, QStringLiteral("Shivajinagar"));
    EXPECT_EQ(
        child<QLabel>(&step, "postalAreasLabel")->text(), QStringLiteral("Postal areas: Bangalore GPO, Museum Road"));
    EXPECT_EQ(child<QLabel>(&step, "pincodeStatusLabel")->text(), QStringLiteral("✅"));
    saveScreenshot(&step, QStringLiteral("onboarding_location"));

    // Deleting a digit clears the preview and tells the wizard.
    QTest::keyClick(pin, Qt::Key_Backspace);
    EXPECT_FALSE(step.result().has_value());
    // The callback ran again, this time with no place: the outer optional still holds a value and
    // the inner one is empty.
    EXPECT_FALSE(handed->has_value());
    EXPECT_TRUE(child<QLabel>(&step, "pincodeStatusLabel")->text().isEmpty());

    // An unknown code: the red message with "Retry", which repeats the lookup.
    QTest::keyClicks(pin, QStringLiteral("9"));
    // The 9 completed 560019 and started the third lookup, index 2.
    lookup.answer(2, std::nullopt);
    EXPECT_EQ(step.errorText(), QStringLiteral("Could not find details for this pincode. Please verify."));
    EXPECT_TRUE(child<QPushButton>(&step, "retryButton")->isVisible());
    press(&step, "retryButton");
    ASSERT_EQ(lookup.pending(), 4u);
    EXPECT_EQ(lookup.codeAt(3), QStringLiteral("560019"));
    EXPECT_TRUE(step.errorText().isEmpty());
    // place() fills in a district, so it is cleared by hand to have both city and district blank.
    // With no post offices either, the areas line must stay hidden.
    PincodeInfo blank = place(QString());
    blank.district.clear();
    lookup.answer(3, blank);
    EXPECT_EQ(child<QLabel>(&step, "cityValueLabel")->text(), QStringLiteral("—"));
    EXPECT_EQ(child<QLabel>(&step, "districtValueLabel")->text(), QStringLiteral("—"));
    EXPECT_FALSE(child<QLabel>(&step, "postalAreasLabel")->isVisible());
    EXPECT_EQ(inputs.pincode, QStringLiteral("560019"));
}

TEST_F(OnboardingWizardTest, CompletingSavesTheAnswersWelcomesAndReloadsTheSettings)
{
    signIn("Asha Verma");
    // The reply has to be in place before fillToOnlineStep() types the code, since the sixth digit
    // asks for it at once.
    services->setPincodeReply("560001",
        Json::array({ { { "Status", "Success" },
            { "PostOffice",
                Json::array({ { { "Name", "Bangalore GPO" }, { "Block", "Bangalore North" },
                    { "District", "Bangalore" }, { "State", "Karnataka" }, { "Country", "India" } } }) } } }));
    auto wizard = makeWizard();
    fillToOnlineStep(wizard.get());
    ASSERT_TRUE(wizard->latestPincodeInfo().has_value());
    // The block comes from the office's "Block" entry, not from its "Name".
    EXPECT_EQ(wizard->latestPincodeInfo()->block, QStringLiteral("Bangalore North"));
    EXPECT_EQ(child<QPushButton>(wizard.get(), "nextButton")->text(), QStringLiteral("Complete Setup ➔"));
    EXPECT_EQ(field(wizard.get(), "businessEmailLineEdit")->text(), QStringLiteral("asha@kirana.in"));
    saveScreenshot(wizard.get(), QStringLiteral("onboarding_online"));

    QLineEdit *email = field(wizard.get(), "businessEmailLineEdit");
    // The field already holds the sign-in email; selecting it all makes the typed text replace it.
    email->selectAll();
    QTest::keyClicks(email, QStringLiteral("accounts@kirana"));
    press(wizard.get(), "nextButton");
    EXPECT_EQ(error(wizard.get(), "businessEmailErrorLabel"), QStringLiteral("Please enter a valid email"));
    // Continues the refused "accounts@kirana". The trailing space does not fail validation, and
    // the answers below keep it as typed.
    QTest::keyClicks(email, QStringLiteral(".in "));
    press(wizard.get(), "nextButton");
    // Comparing the whole list shows that the wizard navigated exactly once.
    QTRY_COMPARE(visited, QStringList { QStringLiteral("/") });
    EXPECT_EQ(messageText(wizard.get()), QStringLiteral("Welcome to Tarvello! Your workspace is ready."));
    QTRY_COMPARE(reloads, 1);

    const UserOnboardingModel answers = wizard->answers();
    EXPECT_EQ(answers.creator.name, QStringLiteral("Asha Verma"));
    EXPECT_EQ(answers.business.type, QStringLiteral("Retail Shop"));
    EXPECT_EQ(answers.business.category, QStringLiteral("Grocery & FMCG"));
    // Optional fields left empty become missing values in the answers, and no preference is
    // written for the GSTIN. The backend record differs: there it is sent as an empty string.
    EXPECT_FALSE(answers.business.gstin.has_value());
    EXPECT_FALSE(answers.online.website.has_value());
    EXPECT_EQ(answers.online.businessEmail, QStringLiteral("accounts@kirana.in "));
    EXPECT_FALSE(preferences->value(auth_keys::businessGstin).has_value());
    EXPECT_EQ(preferences->value(auth_keys::businessPincode)->toString(), QStringLiteral("560001"));
    const std::optional<Json> record = services->onboardingRecord(auth->currentUserId().toStdString());
    ASSERT_TRUE(record.has_value());
    EXPECT_EQ(record->dump().find("\"gstin\":\"\"") != std::string::npos, true) << record->dump();
    EXPECT_TRUE(auth->onboardingCompleted());
}

TEST_F(OnboardingWizardTest, ASlowSaveLeavesAfterTheFallbackAndStillReloadsTheSettings)
{
    signIn("Asha Verma");
    services->delay("/api/save-onboarding", 800, 1);
    // The fallback of 50 ms runs out long before the delayed save can answer, so the wizard leaves
    // first.
    auto wizard = makeWizard({}, 50);
    fillToOnlineStep(wizard.get());
    press(wizard.get(), "nextButton");
    // Checked before the event loop runs again: both buttons lock as soon as the save starts, so a
    // second press cannot start another.
    EXPECT_TRUE(wizard->isSubmitting());
    EXPECT_FALSE(child<QPushButton>(wizard.get(), "nextButton")->isEnabled());
    EXPECT_FALSE(child<QPushButton>(wizard.get(), "backButton")->isEnabled());
    QTRY_COMPARE(visited, QStringList { QStringLiteral("/") });
    EXPECT_EQ(reloads, 0);
    // The router replaces the screen; the save goes on behind it.
    wizard.reset();
    // The reload comes after the wizard is destroyed, so the end of the save must not depend on
    // the screen.
    QTRY_COMPARE(reloads, 1);
    EXPECT_TRUE(auth->onboardingCompleted());
    // The late end of the save must not navigate a second time.
    EXPECT_EQ(visited.size(), 1);
}

TEST_F(OnboardingWizardTest, AFailedSaveKeepsTheAnswersForAnotherTry)
{
    signIn("Asha Verma");
    // Wraps the store already in use, so anything the sign-in put there can still be read.
    auto failing = std::make_shared<FailingPreferences>(preferences);
    platform::setPreferences(failing);
    auto wizard = makeWizard();
    fillToOnlineStep(wizard.get());
    // Set after the steps are filled, so the refusal hits the save and nothing earlier.
    failing->failing = true;
    press(wizard.get(), "nextButton");
    QTRY_COMPARE(messageText(wizard.get()), QStringLiteral("Submission notice: The preference file is read-only"));
    // messageColour() gives an invalid colour when no message is showing, so this also proves that
    // the message is on screen.
    EXPECT_EQ(messageColour(wizard.get()), message_colours::notice);
    EXPECT_EQ(wizard->currentStep(), 3);
    EXPECT_FALSE(wizard->isSubmitting());
    EXPECT_TRUE(visited.isEmpty());
    EXPECT_EQ(reloads, 0);
    EXPECT_EQ(field(wizard.get(), "businessEmailLineEdit")->text(), QStringLiteral("asha@kirana.in"));

    // The same wizard tries again with no field retyped, which shows that the failure left it
    // ready to submit.
    failing->failing = false;
    press(wizard.get(), "nextButton");
    QTRY_COMPARE(visited, QStringList { QStringLiteral("/") });
    QTRY_COMPARE(reloads, 1);
}

TEST_F(OnboardingWizardTest, NoStepPromisesEncryptionOrAnOutsideDatabase)
{
    // The profile goes to the maker's own backend; nothing is encrypted on the PC.
    auto wizard = makeWizard();
    EXPECT_EQ(untrueClaims(wizard.get()), QStringList());
    // No account is signed in here, so the helper types the owner's name itself before moving on.
    fillToOnlineStep(wizard.get());
    EXPECT_EQ(untrueClaims(wizard.get()), QStringList());
}
