// The account page: names and logo from the settings, the tiles and Back by keyboard, the
// logo picker, and the master reset with its typed confirmation over a real database.
#include "features/profile/presentation/pages/profile_screen.h"

#include "core/platform/native_services.h"
#include "core/platform/platform_services.h"
#include "core/platform/preference_store.h"
#include "core/platform/secure_store.h"
#include "core/presentation/app_lock/pin_form_dialog.h"
#include "core/presentation/settings/database_settings_storage.h"
#include "core/presentation/settings/settings_bloc.h"
#include "core/services/security/app_lock_service.h"
#include "core/services/security/staff_session.h"
#include "database_test_support.h"
#include "features/profile/presentation/pages/master_reset_dialog.h"
#include "support/memory_settings_storage.h"
#include "support/screenshots.h"
#include "support/staff_member.h"

#include <QtGui/QImage>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>

#include <memory>

using namespace tarvello;

namespace {

// Tests the account page on its own, with the router, messages and file picker replaced by
// recorders and a fake in the fixture. A test fills the storage, load() reads it into a settings
// bloc, and open() builds the page over that bloc; what the page then asks for ends up in pops,
// locations and shown, the last holding one Shown per message. The bloc reads storage only on
// LoadSettings, so changed rows need a new load. The reset tests swap the in-memory storage for
// the database's own, so that the wipe and the settings meet in one place.
struct Shown
{
    QString text;
    bool isError = false;
    int ms = 0;
};

} // namespace

// Owns the storage, the bloc and the page as separate pieces, so that a test can rebuild the page
// alone or the page and its settings together. Each test starts with empty in-memory settings and
// no bloc.
class ProfileScreenTest : public test::DatabaseTest
{
protected:
    void SetUp() override
    {
        DatabaseTest::SetUp();
        storage = std::make_shared<test::MemorySettingsStorage>();
    }
    void TearDown() override
    {
        // The page holds a plain pointer to the bloc, so it has to be destroyed before the bloc.
        window.reset();
        bloc.reset();
        DatabaseTest::TearDown();
    }
    // Builds a new bloc and returns once its first load is done. With no argument it reads the
    // in-memory rows, which must be filled beforehand.
    void load(std::shared_ptr<SettingsStorage> from = {})
    {
        bloc = std::make_unique<SettingsBloc>(from ? from : storage);
        // wait() counts only a signal that arrives while it runs, so idle has to come through the
        // event loop and not from inside add().
        QSignalSpy idle(bloc.get(), &SettingsBloc::idle);
        bloc->add(LoadSettings {});
        ASSERT_TRUE(idle.wait(5000));
    }
    // Shows a new page and returns it; the pointer is good until window is next reset. An existing
    // bloc is reused with the state it has, so a test that changes the stored rows must drop the
    // bloc first. The checks here are EXPECT because ASSERT can't be used in a function that
    // returns a value.
    ProfileScreen *open()
    {
        if (!bloc)
            load();
        ProfileScreen::Deps deps;
        deps.settings = bloc.get();
        // Reads the fixture's flag at the time of the call, so a test can change canPop after the
        // page is open.
        deps.canPop = [this] { return canPop; };
        deps.pop = [this] { ++pops; };
        deps.go = [this](const QString &location) { locations << location; };
        deps.showMessage = [this](const QString &text, bool isError, int ms) { shown.append({ text, isError, ms }); };
        deps.files = &files;
        auto *screen = new ProfileScreen(std::move(deps));
        window.reset(screen);
        screen->resize(800, 760);
        screen->show();
        // Key and focus checks need an active window, or focusWidget() would be null.
        QApplication::setActiveWindow(screen);
        EXPECT_TRUE(QTest::qWaitForWindowExposed(screen));
        return screen;
    }
    QString text(const char *name) const { return window->findChild<QLabel *>(QLatin1String(name))->text(); }
    // Reads the dialog straight after the key press, so it fits only the tests where no master PIN
    // is asked for first. The result may be null, which is why callers assert on it before going
    // on.
    MasterResetDialog *openResetByKeyboard(ProfileScreen *screen)
    {
        auto *button = screen->findChild<QPushButton *>(QStringLiteral("masterResetButton"));
        button->setFocus();
        QTest::keyClick(button, Qt::Key_Space);
        MasterResetDialog *dialog = screen->resetDialog();
        EXPECT_NE(dialog, nullptr);
        if (dialog) {
            EXPECT_TRUE(QTest::qWaitForWindowExposed(dialog));
        }
        return dialog;
    }
    // Puts one row in each of three tables, so a wipe shows as 1 falling to 0 and a refused one as
    // a count still at 1.
    void seedBooks()
    {
        signIn(QStringLiteral("uid-account"));
        db()->exec(QStringLiteral(
            "INSERT INTO products (id, name, created_at) VALUES ('p1', 'Basmati Rice 5kg', '2026-01-01T00:00:00')"));
        db()->exec(QStringLiteral("INSERT INTO expense_categories (id, name) VALUES ('c1', 'Rent')"));
        db()->exec(QStringLiteral(
            "INSERT INTO doctors (id, name, created_at) VALUES ('d1', 'Dr. Ishaan Rao', '2026-01-01T00:00:00')"));
    }

    std::shared_ptr<test::MemorySettingsStorage> storage;
    std::unique_ptr<SettingsBloc> bloc;
    // Kept as a plain QWidget; text() finds its labels by object name.
    std::unique_ptr<QWidget> window;
    FakeFileSelector files;
    bool canPop = false;
    int pops = 0;
    QStringList locations;
    QList<Shown> shown;
};

TEST_F(ProfileScreenTest, NamesShowTheirDefaultsOnlyWhenAbsent)
{
    // The row exists but its value is empty, which is a different case from having no row at all.
    storage->rows.insert(QStringLiteral("businessName"), QString());
    open();
    // A stored empty name stays empty; the absent user name reads "User".
    EXPECT_EQ(text("businessNameLabel"), QString());
    EXPECT_EQ(text("userNameLabel"), QStringLiteral("User"));

    window.reset();
    // Without dropping the bloc, open() would show the names from the first load again.
    bloc.reset();
    storage->rows.clear();
    open();
    EXPECT_EQ(text("businessNameLabel"), QStringLiteral("My Business"));
}

TEST_F(ProfileScreenTest, LogoShowsIconImageOrOnlyTheTint)
{
    const QString logo = tempPath(QStringLiteral("logo.png"));
    QImage image(40, 40, QImage::Format_ARGB32);
    image.fill(Qt::darkCyan);
    ASSERT_TRUE(image.save(logo));

    struct Case
    {
        std::optional<QString> path;
        bool icon;
        bool image;
    };
    // No path and a path of blanks both show the icon, a readable file shows the image, and a path
    // to a missing file shows neither, leaving only the tint.
    const Case cases[] = {
        { std::nullopt, true, false },
        { QStringLiteral("   "), true, false },
        { logo, false, true },
        { tempPath(QStringLiteral("missing.png")), false, false },
    };
    for (const Case &c : cases) {
        window.reset();
        // Each round needs a fresh bloc to read the path just stored, and the page over it has to
        // go first.
        bloc.reset();
        storage->rows.clear();
        if (c.path)
            storage->rows.insert(QStringLiteral("businessLogoPath"), *c.path);
        ProfileScreen *screen = open();
        EXPECT_EQ(screen->logoShowsIcon(), c.icon) << c.path.value_or(QStringLiteral("<none>")).toStdString();
        EXPECT_EQ(screen->logoShowsImage(), c.image) << c.path.value_or(QStringLiteral("<none>")).toStdString();
    }
    EXPECT_FALSE(ProfileScreen::profileImage(QStringLiteral(" ")).has_value());
    EXPECT_TRUE(ProfileScreen::profileImage(logo).has_value());
}

TEST_F(ProfileScreenTest, PickingALogoStoresItsPathAndCancellingChangesNothing)
{
    const QString logo = tempPath(QStringLiteral("shop.png"));
    QImage image(30, 30, QImage::Format_ARGB32);
    image.fill(Qt::red);
    ASSERT_TRUE(image.save(logo));
    ProfileScreen *screen = open();
    auto *circle = screen->findChild<QWidget *>(QStringLiteral("profileLogoCircle"));

    // An empty result stands for the user cancelling the picker.
    files.setNextOpen(std::nullopt);
    QSignalSpy states(bloc.get(), &SettingsBloc::stateChanged);
    circle->setFocus();
    QTest::keyClick(circle, Qt::Key_Return);
    // There is no signal to wait for when nothing should happen, so a short pause gives an
    // unwanted change time to appear.
    QTest::qWait(50);
    EXPECT_EQ(states.count(), 0);
    // Checks for the key and not its value, since a cancel must not store even an empty path.
    EXPECT_FALSE(storage->rows.contains(QStringLiteral("businessLogoPath")));
    EXPECT_TRUE(screen->logoShowsIcon());

    files.setNextOpen(logo);
    // Enter opened the picker above and Space opens it here, so both keys are covered. The spy is
    // still at zero, so the change it waits for comes from this pick.
    QTest::keyClick(circle, Qt::Key_Space);
    ASSERT_TRUE(states.wait(5000));
    EXPECT_EQ(storage->rows.value(QStringLiteral("businessLogoPath")), logo);
    EXPECT_TRUE(screen->logoShowsImage());
    test::saveScreenshot(screen, QStringLiteral("account_page_logo"));
}

TEST_F(ProfileScreenTest, TilesByTabAndEnterAndBackFallsBackToMore)
{
    storage->rows.insert(QStringLiteral("businessName"), QStringLiteral("Velmora Supermarket"));
    storage->rows.insert(QStringLiteral("userName"), QStringLiteral("Darvik Korvani"));
    ProfileScreen *screen = open();
    test::saveScreenshot(screen, QStringLiteral("account_page"));

    auto *back = screen->findChild<QPushButton *>(QStringLiteral("accountBackButton"));
    back->setFocus();
    // Back, logo, then the two tiles in order.
    QStringList reached;
    for (int i = 0; i < 3; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        reached << QApplication::focusWidget()->objectName();
    }
    EXPECT_EQ(reached,
        QStringList({ QStringLiteral("profileLogoCircle"), QStringLiteral("editBusinessTile"),
            QStringLiteral("keyboardShortcutsTile") }));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    // Focus is on the last tile after the loop, so one step back reaches the edit tile. That is
    // why the shortcuts route is recorded before the edit route.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Enter);
    EXPECT_EQ(
        locations, QStringList({ QStringLiteral("/profile/shortcuts"), QStringLiteral("/profile/edit?tab=profile") }));

    // Leaves only what Back records, so the checks below can count from zero.
    locations.clear();
    QTest::keyClick(back, Qt::Key_Space);
    EXPECT_EQ(locations, QStringList({ QStringLiteral("/more") }));
    canPop = true;
    // With a page to return to, Alt+Left pops once and adds no route: locations still holds the
    // single /more from the Space press.
    QTest::keyClick(screen, Qt::Key_Left, Qt::AltModifier);
    EXPECT_EQ(pops, 1);
    EXPECT_EQ(locations.size(), 1);
}

TEST_F(ProfileScreenTest, ConfirmationNeedsTheExactPhrase)
{
    struct Case
    {
        const char *typed;
        bool enabled;
    };
    // Spaces around the phrase are ignored, but case and the spacing inside it must match: three
    // leading blanks pass, a doubled space after DELETE does not.
    const Case cases[] = {
        { "delete all data", false },
        { "DELETE ALL", false },
        { "DELETE  ALL DATA", false },
        { "DELETE ALL DATA", true },
        { "   DELETE ALL DATA  ", true },
    };
    for (const Case &c : cases)
        EXPECT_EQ(MasterResetDialog::isConfirmation(QString::fromUtf8(c.typed)), c.enabled) << c.typed;

    ProfileScreen *screen = open();
    MasterResetDialog *dialog = openResetByKeyboard(screen);
    ASSERT_NE(dialog, nullptr);
    auto *field = dialog->findChild<QLineEdit *>(QStringLiteral("resetPhraseField"));
    auto *confirm = dialog->findChild<QPushButton *>(QStringLiteral("resetConfirmButton"));
    // The field takes focus as the dialog opens, so a keyboard user can type the phrase at once.
    EXPECT_TRUE(field->hasFocus());
    QTest::keyClicks(field, QStringLiteral("delete all data"));
    EXPECT_FALSE(confirm->isEnabled());
    // Enter with the wrong phrase confirms nothing.
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_FALSE(dialog->isResetting());
    EXPECT_TRUE(dialog->isVisible());
    test::saveScreenshot(dialog, QStringLiteral("account_reset_dialog"));

    // Escape cancels: nothing is sent, nothing is said.
    QSignalSpy states(bloc.get(), &SettingsBloc::stateChanged);
    QTest::keyClick(field, Qt::Key_Escape);
    QTest::qWait(50);
    // resetDialog() gives null again once the dialog is closed.
    EXPECT_EQ(screen->resetDialog(), nullptr);
    EXPECT_EQ(states.count(), 0);
    EXPECT_TRUE(shown.isEmpty());
}

TEST_F(ProfileScreenTest, ConfirmedResetEmptiesTheBooksThenSaysSo)
{
    seedBooks();
    // From here the settings come from the database; open() finds the bloc already made and never
    // turns to the in-memory storage.
    storage.reset();
    load(databaseSettingsStorage());
    // This is written past the bloc, which has already loaded, so the name reaches the page only
    // through the second LoadSettings.
    helper().saveSetting(QStringLiteral("businessName"), QStringLiteral("Velmora Supermarket"));
    bloc->add(LoadSettings {});
    QSignalSpy loaded(bloc.get(), &SettingsBloc::idle);
    ASSERT_TRUE(loaded.wait(5000));
    ProfileScreen *screen = open();
    ASSERT_EQ(text("businessNameLabel"), QStringLiteral("Velmora Supermarket"));

    MasterResetDialog *dialog = openResetByKeyboard(screen);
    ASSERT_NE(dialog, nullptr);
    auto *field = dialog->findChild<QLineEdit *>(QStringLiteral("resetPhraseField"));
    // The padded phrase shows that the live field ignores outer spaces as isConfirmation() does.
    QTest::keyClicks(field, QStringLiteral("  DELETE ALL DATA "));
    EXPECT_TRUE(dialog->findChild<QPushButton *>(QStringLiteral("resetConfirmButton"))->isEnabled());
    // The spy is set up before Enter because that key starts the reset.
    QSignalSpy finished(dialog, &MasterResetDialog::resetFinished);
    QTest::keyClick(field, Qt::Key_Return);
    // Still true right after the key, since the reset finishes later through the event loop; that
    // gap is what the next checks use.
    EXPECT_TRUE(dialog->isResetting());
    // Nothing is claimed while the wipe runs, and Escape cannot leave it.
    EXPECT_TRUE(shown.isEmpty());
    QTest::keyClick(field, Qt::Key_Escape);
    EXPECT_TRUE(dialog->isResetting());
    ASSERT_TRUE(finished.wait(5000));

    EXPECT_EQ(count(QStringLiteral("products")), 0);
    EXPECT_EQ(count(QStringLiteral("expense_categories")), 0);
    EXPECT_EQ(count(QStringLiteral("doctors")), 0);
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0].text, QStringLiteral("All data has been cleared."));
    EXPECT_FALSE(shown[0].isError);
    EXPECT_EQ(shown[0].ms, 4000);
    // The page falls back to its defaults although the stored name is still there, so it is the
    // bloc's state that was cleared and not the settings row.
    EXPECT_EQ(text("businessNameLabel"), QStringLiteral("My Business"));
    EXPECT_EQ(text("userNameLabel"), QStringLiteral("User"));
    EXPECT_TRUE(screen->logoShowsIcon());
    // The stored settings stay for the next start.
    EXPECT_EQ(helper().getSetting(QStringLiteral("businessName")), QStringLiteral("Velmora Supermarket"));
}

TEST_F(ProfileScreenTest, ResetOnAReadOnlyDatabaseShowsTheErrorAndClaimsNothing)
{
    seedBooks();
    storage.reset();
    load(databaseSettingsStorage());
    helper().saveSetting(QStringLiteral("businessName"), QStringLiteral("Velmora Supermarket"));
    bloc->add(LoadSettings {});
    QSignalSpy loaded(bloc.get(), &SettingsBloc::idle);
    ASSERT_TRUE(loaded.wait(5000));
    ProfileScreen *screen = open();
    // SQLite refuses writes on this connection from here on, so the wipe must fail. It has to come
    // after the seeding and saveSetting(), which write themselves.
    db()->exec(QStringLiteral("PRAGMA query_only = ON"));

    MasterResetDialog *dialog = openResetByKeyboard(screen);
    ASSERT_NE(dialog, nullptr);
    auto *field = dialog->findChild<QLineEdit *>(QStringLiteral("resetPhraseField"));
    QTest::keyClicks(field, QStringLiteral("DELETE ALL DATA"));
    QSignalSpy finished(dialog, &MasterResetDialog::resetFinished);
    // Uses the mouse, as the test above confirms with Enter.
    QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("resetConfirmButton")), Qt::LeftButton);
    ASSERT_TRUE(finished.wait(5000));
    db()->exec(QStringLiteral("PRAGMA query_only = OFF"));

    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown[0].isError);
    // Only the fixed start is compared, because the rest is the text of the error.
    EXPECT_TRUE(shown[0].text.startsWith(QStringLiteral("Failed to reset all data: "))) << shown[0].text.toStdString();
    // The product row and the shown name both survive, so a failed reset changes neither the books
    // nor the page.
    EXPECT_EQ(count(QStringLiteral("products")), 1);
    EXPECT_EQ(text("businessNameLabel"), QStringLiteral("Velmora Supermarket"));
}

// The master reset is the owner's: once a master PIN is set it is asked for in the owner's
// session and a member's alike. A wrong one opens nothing and clears nothing; a member
// with no master PIN to give is refused outright.
TEST_F(ProfileScreenTest, TheResetAsksForTheMasterPinInEverySession)
{
    struct Case
    {
        const char *name;
        bool member;
        bool pinSet;
    };
    // The reset tests above set no PIN and get the dialog at once; these are the cases where a PIN
    // or a member's session stands in between.
    const Case cases[] = {
        { "owner with a master PIN", false, true },
        { "member with a master PIN", true, true },
        { "member without one", true, false },
    };
    const test::OwnerAgain ownerAgain;
    seedBooks();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        AppLockService &lock = AppLockService::instance();
        lock.resetForTests();
        // The stored hash, salt and enabled flag outlive a round, and the last case must find no
        // PIN after two rounds that set 2580.
        platform::secureStore().remove(AppLockService::kHashKey);
        platform::secureStore().remove(AppLockService::kSaltKey);
        platform::preferences().setValue(AppLockService::kEnabledKey, false);
        if (c.pinSet)
            lock.setMasterPin(QStringLiteral("2580"));
        if (c.member)
            ASSERT_TRUE(test::signInRavi());
        else
            StaffSession::instance().signInOwner();
        // Only the page is new in each round; the bloc made in the first is used again.
        ProfileScreen *screen = open();
        auto *button = screen->findChild<QPushButton *>(QStringLiteral("masterResetButton"));
        button->setFocus();
        QTest::keyClick(button, Qt::Key_Space);
        // Looks up the modal window afresh on each call and gives null when there is none or it is
        // not the PIN dialog.
        const auto approval = [] { return qobject_cast<MasterPinDialog *>(QApplication::activeModalWidget()); };
        if (!c.pinSet) {
            // Gives a dialog that should not appear time to show up before its absence is checked.
            QTest::qWait(50);
            EXPECT_EQ(approval(), nullptr);
            EXPECT_EQ(screen->resetDialog(), nullptr);
        } else {
            QTRY_VERIFY(approval());
            auto *field = approval()->findChild<QLineEdit *>(QStringLiteral("masterPinField"));
            QTest::keyClicks(field, QStringLiteral("1111"));
            QTest::keyClick(field, Qt::Key_Return);
            // The refusal is waited for before retyping, so the right PIN is not mixed into the
            // first attempt.
            QTRY_COMPARE(approval()->message(), QStringLiteral("Incorrect PIN"));
            if (!c.member)
                test::saveScreenshot(approval(), QStringLiteral("owner_approval_reset"));
            EXPECT_EQ(screen->resetDialog(), nullptr);
            EXPECT_EQ(lock.failedAttempts(), 1);
            // The field is not cleared here, so the refusal must have left nothing of 1111 in the
            // way; otherwise the entry would read 11112580.
            QTest::keyClicks(field, QStringLiteral("2580"));
            QTest::keyClick(field, Qt::Key_Return);
            QTRY_VERIFY(screen->resetDialog() != nullptr);
            // The right PIN takes the count of failed attempts from 1 back to 0.
            EXPECT_EQ(lock.failedAttempts(), 0);
            // Approval only opens the phrase dialog. Escape leaves it without a reset, so the
            // product count below holds in each round.
            QTest::keyClick(screen->resetDialog(), Qt::Key_Escape);
        }
        EXPECT_EQ(count(QStringLiteral("products")), 1); // nothing was cleared
        window.reset();
    }
}
