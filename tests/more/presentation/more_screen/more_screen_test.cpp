// The More page by keyboard: the summary card, quick access, the tiles and their sheets,
// the update tile and dialog over a fake update service, the web pages with their in-app
// fallback, the feature-request mail and sign-out.
#include "more/presentation/pages/more_screen.h"

#include "core/config/config_values.h"
#include "core/config/maker_contact.h"
#include "core/platform/native_services.h"
#include "core/presentation/settings/settings_bloc.h"
#include "core/presentation/widgets/ellipsis_label.h"
#include "core/presentation/widgets/toggle_switch.h"
#include "core/theme/palette.h"
#include "more/data/legal_content_data.h"
#include "more/presentation/pages/more/more_sheets.h"
#include "more/presentation/pages/more/more_update_status.h"
#include "support/memory_settings_storage.h"
#include "support/screenshots.h"
#include "support/test_support.h"
#include "support/widget_checks.h"

#include <QtCore/QPromise>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>

#include <cstdlib>
#include <memory>

using namespace tarvello;
using tarvello::test::q;

namespace {

// An update service moved by hand. A check or an install only raises its counter; the state stays
// as it is until the test calls set(), so each stage can be looked at for as long as needed.
class FakeUpdateSource final : public UpdateStatusSource
{
public:
    UpdateSnapshot snapshot() const override { return current; }
    void checkForUpdates() override { ++checks; }
    void installAndRestart() override { ++installs; }
    void set(UpdateSnapshot next)
    {
        // Stored before the signal goes out, because a listener answers changed() by reading
        // snapshot() again.
        current = std::move(next);
        Q_EMIT changed();
    }

    UpdateSnapshot current;
    int checks = 0;
    int installs = 0;
};

// One navigation request of the page: where it wanted to go and the data it passed along.
struct Pushed
{
    QString location;
    QVariant extra;
};

// Opens a real More page whose ways out are replaced by recorders: pushed and wentTo for
// navigation, launcher for web and mail links, updates and logouts for the services. Stored rows,
// the email and the storage content must be set before open(), which reads or hands them over.
class MoreScreenTest : public test::PlatformTest
{
protected:
    void SetUp() override
    {
        PlatformTest::SetUp();
        // Fixed addresses, so the links compared below don't depend on the configuration of the
        // build.
        config::setOverride(config::kSiteBaseUrlKey, q("https://halberdine.example"));
        config::setOverride(config::kSupportMailboxKey, q("ideas@halberdine.example"));
        storage = std::make_shared<test::MemorySettingsStorage>();
    }
    void TearDown() override
    {
        // The page holds a plain pointer to the settings, so it must go first. The overrides are
        // cleared as well, or the next test would inherit them.
        screen.reset();
        settings.reset();
        config::clearOverrides();
        PlatformTest::TearDown();
    }
    // The settings holder over the stored rows, loaded.
    void loadSettings()
    {
        settings = std::make_unique<SettingsBloc>(storage);
        // The spy must exist before the event is added, or an early idle signal would be missed
        // and the wait would run to its end.
        QSignalSpy idle(settings.get(), &SettingsBloc::idle);
        settings->add(LoadSettings {});
        ASSERT_TRUE(idle.wait(5000));
    }
    MoreScreen *open(int width = 900, int height = 1000)
    {
        // Loads the settings only when none are there yet. A second open() in one test therefore
        // keeps the settings and replaces just the page.
        if (!settings)
            loadSettings();
        MoreScreen::Deps deps;
        deps.push = [this](const QString &location, const QVariant &extra) { pushed.append({ location, extra }); };
        deps.go = [this](const QString &location) { wentTo.append(location); };
        deps.settings = settings.get();
        deps.updates = &updates;
        deps.launcher = &launcher;
        // Ready at once, with the email as it is when the page asks.
        deps.userEmail = [this] { return QtFuture::makeReadyFuture(email); };
        deps.logout = [this] {
            ++logouts;
            // The logout stays pending until the test finishes this promise, so the time between
            // asking and being signed out can be looked at.
            logoutDone = std::make_shared<QPromise<void>>();
            logoutDone->start();
            return logoutDone->future();
        };
        deps.makeStorageContent = storageContent;
        screen = std::make_unique<MoreScreen>(std::move(deps));
        screen->resize(width, height);
        screen->show();
        screen->activateWindow();
        // Without an active window Qt reports no focus widget, and the keyboard tests rest on it.
        EXPECT_TRUE(QTest::qWaitForWindowActive(screen.get()));
        return screen.get();
    }
    // Sends a settings event and waits until the holder has handled it.
    void settle(const SettingsEvent &event)
    {
        // As in loadSettings(), the spy comes before the event so that the signal can't slip by.
        QSignalSpy idle(settings.get(), &SettingsBloc::idle);
        settings->add(event);
        ASSERT_TRUE(idle.wait(5000));
    }
    template<typename T = QWidget> T *child(const char *name) const
    {
        // Null when nothing of that name and type is on the page now. The page rebuilds some of
        // its widgets, so tests look them up again instead of keeping the pointer.
        return screen->findChild<T *>(QLatin1String(name));
    }
    // The dialog of that name that shows now (a closed one may wait for its deletion).
    template<typename T> T *openDialog(const char *name) const
    {
        // Goes through all dialogs of the name, since a closed one may still be a child of the
        // page and findChild could return that one.
        for (T *dialog : screen->findChildren<T *>(QLatin1String(name))) {
            if (dialog->isVisible())
                return dialog;
        }
        return nullptr;
    }
    QString subtitleOf(const char *tileName) const
    {
        QWidget *tile = child(tileName);
        // A missing tile gives a marker text, and a tile without a subtitle gives an empty one, so
        // the two don't look alike in a failure.
        if (!tile)
            return q("<no tile>");
        auto *label = tile->findChild<QLabel *>(q("entrySubtitleLabel"));
        return label ? label->text() : QString();
    }
    QString tagOf(const char *tileName, const char *tagName) const
    {
        QWidget *tile = child(tileName);
        auto *label = tile ? tile->findChild<QLabel *>(QLatin1String(tagName)) : nullptr;
        // The marker also covers a tag that is gone for the moment, as on the update tile during a
        // check.
        return label ? label->text() : q("<no tag>");
    }
    static void press(QWidget *widget, Qt::Key key = Qt::Key_Space)
    {
        ASSERT_NE(widget, nullptr);
        // A key goes to the widget given, so it is focused first, with the Tab reason, to match
        // what a keyboard user would have done.
        widget->setFocus(Qt::TabFocusReason);
        QTest::keyClick(widget, key);
    }
    static void pressFocused(Qt::Key key)
    {
        // A failed assertion leaves only this helper, not the test; it keeps the key click below
        // from getting a null widget.
        ASSERT_NE(QApplication::focusWidget(), nullptr);
        QTest::keyClick(QApplication::focusWidget(), key);
    }
    // Waits for the focus to reach `dialog`, then presses Escape there.
    static void escapeIn(const QPointer<QDialog> &dialog)
    {
        ASSERT_TRUE(dialog);
        // The focus moves into a new dialog only after a moment. With no focus widget the check is
        // simply false and tried again. The key then goes to the focused child, so the dialog must
        // see Escape from there.
        QTRY_VERIFY(dialog->isAncestorOf(QApplication::focusWidget()));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    }
    // The page's window takes the keyboard again after a dialog closed.
    void backToScreen()
    {
        // Gives the event loop time to finish closing the dialog before the window is activated
        // again.
        QTest::qWait(20);
        screen->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(screen.get()));
    }
    static QString focusedName()
    {
        QWidget *focus = QApplication::focusWidget();
        return focus ? focus->objectName() : QString();
    }
    // A closed dialog may be hidden or already deleted. The QPointer turns null on deletion, so
    // both cases count as closed.
    static bool closed(const QPointer<QDialog> &dialog) { return !dialog || !dialog->isVisible(); }

    std::shared_ptr<test::MemorySettingsStorage> storage;
    std::unique_ptr<SettingsBloc> settings;
    FakeUpdateSource updates;
    FakeUrlLauncher launcher;
    std::optional<QString> email;
    int logouts = 0;
    std::shared_ptr<QPromise<void>> logoutDone;
    std::function<QWidget *(QWidget *)> storageContent;
    QList<Pushed> pushed;
    QStringList wentTo;
    std::unique_ptr<MoreScreen> screen;
};

} // namespace

TEST_F(MoreScreenTest, ABlankNameShowsMyBusinessWhileTheProfileTileKeepsTheBlanks)
{
    storage->rows.insert(q("businessName"), q("   "));
    storage->rows.insert(q("businessType"), q("Pharmacy & Medical"));
    open();
    // The card trims the name, and blanks alone count as no name; the badge takes its letter from
    // the text shown.
    EXPECT_EQ(child<EllipsisLabel>("heroNameLabel")->fullText(), q("My Business"));
    EXPECT_EQ(child<QLabel>("heroBadgeLabel")->text(), q("M"));
    // A name with room is shown whole.
    QTRY_COMPARE(child<EllipsisLabel>("heroNameLabel")->text(), q("My Business"));
    EXPECT_EQ(child<QLabel>("heroGstinLabel")->text(), q("GST Unregistered"));
    EXPECT_EQ(child<QLabel>("heroTypeLabel")->text(), q("Pharmacy & Medical"));
    // The tile doesn't trim: the three stored blanks and the one before the dot make four spaces.
    EXPECT_EQ(subtitleOf("businessProfileTile"), q("    • GST, Bank, UPI & Signature"));
    EXPECT_EQ(child("editProfileButton")->toolTip(), q("Edit Business Profile"));

    // The page follows each new state: a real name and GSTIN.
    UpdateBusinessDetails details;
    details.businessName = q("  shree ganesh medicals ");
    details.businessGstin = q("21ABCDE1234F1Z5");
    details.businessType = q("Pharmacy & Medical");
    settle(details);
    // One name, treated in two ways: trimmed on the card with a capital on the badge, but with its
    // outer blanks on the tile, where the trailing one makes two spaces before the dot.
    QTRY_COMPARE(child<EllipsisLabel>("heroNameLabel")->fullText(), q("shree ganesh medicals"));
    EXPECT_EQ(child<QLabel>("heroBadgeLabel")->text(), q("S"));
    EXPECT_EQ(child<QLabel>("heroGstinLabel")->text(), q("GSTIN: 21ABCDE1234F1Z5"));
    EXPECT_EQ(subtitleOf("businessProfileTile"), q("  shree ganesh medicals  • GST, Bank, UPI & Signature"));
}

TEST_F(MoreScreenTest, NoStoredNameInvitesTheSetupAndNoEmailReadsLocalAccount)
{
    open();
    EXPECT_EQ(child<EllipsisLabel>("heroNameLabel")->fullText(), q("My Business"));
    // With no stored name the tile shows an invitation, unlike the blank name in the test before,
    // which is kept as it is. The card can't tell the two apart.
    EXPECT_EQ(subtitleOf("businessProfileTile"), q("Setup shop name, GSTIN, Bank A/C, UPI QR & Digital Signature"));
    EXPECT_EQ(subtitleOf("loggedInTile"), q("Local Account"));
    EXPECT_EQ(tagOf("loggedInTile", "activeTagLabel"), q("● Active"));
    // Not a button: Tab passes it by.
    EXPECT_EQ(child("loggedInTile")->focusPolicy(), Qt::NoFocus);
    // Qt can take a single & in a text as the mark of a shortcut key and not draw it. The page has
    // many titles with "&", so this looks for any left single.
    EXPECT_TRUE(test::loneAmpersands(screen.get()).isEmpty());
}

TEST_F(MoreScreenTest, TheStoredEmailNamesTheAccount)
{
    email = q("asha@kirana.example");
    open();
    // Waited for, since the address arrives through a future and may come after the page is built.
    QTRY_COMPARE(subtitleOf("loggedInTile"), q("asha@kirana.example"));
}

TEST_F(MoreScreenTest, QuickAccessStandsInOneRowFrom600Wide)
{
    // One pixel below the step: the four cards stand two by two, with the invoice and reports
    // cards above the ledger and storage cards.
    open(599, 900);
    auto *grid = child("quickAccessGrid");
    ASSERT_NE(grid, nullptr);
    QTRY_VERIFY(!screen->quickAccessInOneRow());
    // These read the geometry anew at each call, so they also serve after the resize.
    const auto rowOf = [this](const char *name) { return child(name)->geometry().top(); };
    const auto leftOf = [this](const char *name) { return child(name)->geometry().left(); };
    EXPECT_EQ(rowOf("invoiceStudioCard"), rowOf("reportsHubCard"));
    EXPECT_EQ(rowOf("partyLedgerCard"), rowOf("storageCloudCard"));
    EXPECT_GT(rowOf("partyLedgerCard"), rowOf("invoiceStudioCard"));
    EXPECT_EQ(leftOf("invoiceStudioCard"), leftOf("partyLedgerCard"));
    test::saveScreenshot(screen.get(), q("more_screen_narrow"));

    screen->resize(600, 900);
    QTRY_VERIFY(screen->quickAccessInOneRow());
    QTRY_COMPARE(rowOf("storageCloudCard"), rowOf("invoiceStudioCard"));
    EXPECT_LT(leftOf("invoiceStudioCard"), leftOf("reportsHubCard"));
    EXPECT_LT(leftOf("reportsHubCard"), leftOf("partyLedgerCard"));
    EXPECT_LT(leftOf("partyLedgerCard"), leftOf("storageCloudCard"));
    // Equal shares of the width may differ by a pixel when it doesn't divide evenly.
    EXPECT_NEAR(child("invoiceStudioCard")->width(), child("storageCloudCard")->width(), 1);
}

TEST_F(MoreScreenTest, EveryTileReachesItsOwnLocation)
{
    open();
    // The edit button is a button (Space); the cards and tiles open with Enter.
    press(child("editProfileButton"), Qt::Key_Space);
    ASSERT_EQ(pushed.size(), 1);
    EXPECT_EQ(pushed.front().location, q("/profile/edit?tab=profile"));
    // Two locations are reached from two places each, the invoices and the profile editor, so the
    // list is cleared for each tile to show that this very press caused the push.
    const QList<std::pair<const char *, const char *>> routes {
        { "invoiceStudioCard", "/finance/invoices" },
        { "reportsHubCard", "/reports" },
        { "partyLedgerCard", "/finance/contacts" },
        { "businessProfileTile", "/profile/edit?tab=profile" },
        { "invoiceTemplatesTile", "/finance/invoices" },
        { "securityTile", "/more/security" },
        { "geminiKeyTile", "/more/gemini-key" },
        { "hotkeysTile", "/keyboard-shortcuts" },
        { "teamTile", "/team" },
        { "migrateDataTile", "/more/migrate-data" },
        { "helpCenterTile", "/more/help" },
    };
    for (const auto &[name, location] : routes) {
        pushed.clear();
        press(child(name), Qt::Key_Return);
        ASSERT_EQ(pushed.size(), 1) << name;
        EXPECT_EQ(pushed.front().location, q(location)) << name;
    }
    EXPECT_EQ(tagOf("invoiceTemplatesTile", "templatesTagLabel"), q("15 Templates"));
    EXPECT_EQ(tagOf("securityTile", "lockTagLabel"), q("🔒 LOCK"));
    EXPECT_EQ(tagOf("hotkeysTile", "hotkeysTagLabel"), q("⚡ HOTKEYS"));
}

TEST_F(MoreScreenTest, EveryWebPageOpensAtTheSiteAndTheMailCarriesItsSubject)
{
    open();
    for (const MoreScreen::WebPage &page : MoreScreen::webPages()) {
        // The launcher keeps its whole history, so a press is judged by the one entry it adds.
        const qsizetype before = launcher.launched().size();
        press(child(page.tileName), Qt::Key_Return);
        ASSERT_EQ(launcher.launched().size(), before + 1) << page.tileName;
        // The path is joined to the site address as it stands, with no slash added between them.
        EXPECT_EQ(launcher.launched().back().toString(), q("https://halberdine.example") + page.path);
    }
    // A launcher that opened the page adds nothing in the app.
    EXPECT_TRUE(pushed.isEmpty());

    press(child("featureRequestTile"), Qt::Key_Space);
    // The fully encoded form shows the address as it is handed on; the default form would decode
    // %20 back to a space. In a mail link the spaces must be %20, because a plus sign would be
    // read as a plus.
    const QString mail = launcher.launched().back().toString(QUrl::FullyEncoded);
    EXPECT_EQ(mail, q("mailto:ideas@halberdine.example?subject=Feature%20Request%20-%20Tarvello%20App"));
    EXPECT_TRUE(mail.endsWith(q("?subject=Feature%20Request%20-%20Tarvello%20App")));
}

TEST_F(MoreScreenTest, ARefusedPageOpensTheBuiltInText)
{
    // The launcher now reports that it couldn't open the page, which is the page's cue to show the
    // text it carries itself.
    launcher.setRefusing(true);
    open();
    press(child("privacyTile"), Qt::Key_Return);
    ASSERT_EQ(pushed.size(), 1);
    EXPECT_EQ(pushed.front().location, q("/more/legal"));
    const QVariantMap extra = pushed.front().extra.toMap();
    EXPECT_EQ(extra.value(q("title")).toString(), q("Privacy Policy"));
    // The text is found here by the short key "privacy", and below by the page's whole path; both
    // lead to the same document.
    EXPECT_EQ(extra.value(q("content")).toString(), LegalContentData::getPolicy(q("privacy")).content);

    // Each page finds its own text; an empty title takes the document's own.
    pushed.clear();
    // The pushes are gathered in the order of webPages(), so the loop below can pair them by
    // index.
    for (const MoreScreen::WebPage &page : MoreScreen::webPages())
        press(child(page.tileName), Qt::Key_Return);
    ASSERT_EQ(pushed.size(), MoreScreen::webPages().size());
    for (qsizetype i = 0; i < pushed.size(); ++i) {
        const MoreScreen::WebPage &page = MoreScreen::webPages()[i];
        const QVariantMap map = pushed[i].extra.toMap();
        EXPECT_EQ(map.value(q("title")).toString(), page.fallbackTitle);
        EXPECT_EQ(map.value(q("content")).toString(), LegalContentData::getPolicy(page.path).content) << page.tileName;
    }
    pushed.clear();
    // Called directly, because the tiles' own titles aren't empty. Without a title the document's
    // own is used, found from the file name in the path.
    screen->openLegalUrl(q("/refund.html"), QString());
    ASSERT_EQ(pushed.size(), 1);
    EXPECT_EQ(
        pushed.front().extra.toMap().value(q("title")).toString(), LegalContentData::getPolicy(q("refund")).title);
}

TEST_F(MoreScreenTest, ASiteThatMakesNoWebAddressFallsBackToo)
{
    // With this base the joined address is a file address, not a web one, and the page must turn
    // to its built-in text before asking the launcher.
    config::setOverride(config::kSiteBaseUrlKey, q("file:///etc"));
    open();
    press(child("termsTile"), Qt::Key_Return);
    // Only web, mail and a few other links are handed to the system.
    EXPECT_TRUE(launcher.launched().isEmpty());
    ASSERT_EQ(pushed.size(), 1);
    EXPECT_EQ(pushed.front().extra.toMap().value(q("title")).toString(), q("Terms & Conditions"));
}

TEST_F(MoreScreenTest, CurrencySheetSelectsTheStoredLabelAndSendsTheChosenOne)
{
    // A label that isn't among the four choices. The tile shows it unchanged, the tag falls back
    // to ₹, and no row in the sheet is marked.
    storage->rows.insert(q("currency"), q("Nepalese Rupee"));
    open();
    EXPECT_EQ(subtitleOf("currencyTile"), q("Nepalese Rupee"));
    EXPECT_EQ(tagOf("currencyTile", "currencyTagLabel"), q("₹"));
    press(child("currencyTile"), Qt::Key_Return);
    QPointer<QDialog> sheet = openDialog<MoreSheet>("currencySheet");
    ASSERT_TRUE(sheet);
    for (int i = 0; i < 4; ++i) {
        auto *row = sheet->findChild<QWidget *>(q("currencyRow%1").arg(i));
        ASSERT_NE(row, nullptr);
        EXPECT_FALSE(row->property("selected").toBool()) << i;
    }
    test::saveScreenshot(sheet, q("more_currency_sheet"));
    // Tab from the first row to the third, Enter chooses it.
    QTRY_COMPARE(focusedName(), q("currencyRow0"));
    pressFocused(Qt::Key_Tab);
    pressFocused(Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget()->objectName(), q("currencyRow2"));
    pressFocused(Qt::Key_Return);
    QTRY_VERIFY(closed(sheet));
    // The choice runs through the settings and back: first the state changes, then the stored row
    // and the tile's tag follow.
    QTRY_COMPARE(settings->state().currency, q("€ Euro (EUR)"));
    EXPECT_EQ(storage->rows.value(q("currency")), q("€ Euro (EUR)"));
    QTRY_COMPARE(tagOf("currencyTile", "currencyTagLabel"), q("€"));

    press(child("currencyTile"), Qt::Key_Return);
    // A new sheet is built for each opening, so the pointer must be looked up again. The mark now
    // stands on the row whose label equals the stored one.
    sheet = openDialog<MoreSheet>("currencySheet");
    ASSERT_TRUE(sheet);
    EXPECT_TRUE(sheet->findChild<QWidget *>(q("currencyRow2"))->property("selected").toBool());
    EXPECT_FALSE(sheet->findChild<QWidget *>(q("currencyRow0"))->property("selected").toBool());
    // Escape leaves the sheet without sending anything, so the euro stays.
    escapeIn(sheet);
    QTRY_VERIFY(closed(sheet));
    EXPECT_EQ(settings->state().currency, q("€ Euro (EUR)"));
}

TEST_F(MoreScreenTest, ALabelWithADollarShowsTheDollar)
{
    // This label isn't one of the four choices either, but it holds a $, which the tag shows
    // instead of the ₹ that the Nepalese Rupee falls back to.
    storage->rows.insert(q("currency"), q("Singapore $ (SGD)"));
    open();
    EXPECT_EQ(tagOf("currencyTile", "currencyTagLabel"), q("$"));
}

TEST_F(MoreScreenTest, ThemeSwitchSendsToggleThemeByKeyboard)
{
    // Stored so that the switch has a known start; the test then checks the step from light to
    // dark.
    storage->rows.insert(q("themeMode"), q("light"));
    open();
    auto *themeSwitch = child<ToggleSwitch>("themeSwitch");
    ASSERT_NE(themeSwitch, nullptr);
    EXPECT_FALSE(themeSwitch->isChecked());
    EXPECT_EQ(subtitleOf("darkThemeTile"), q("Currently in Bright Light Mode"));
    press(themeSwitch, Qt::Key_Space);
    QTRY_VERIFY(settings->state().isDark());
    EXPECT_EQ(storage->rows.value(q("themeMode")), q("dark"));
    QTRY_COMPARE(subtitleOf("darkThemeTile"), q("Currently in OLED Dark Mode"));
    // The rebuilt switch keeps the focus and shows the new value.
    EXPECT_TRUE(child<ToggleSwitch>("themeSwitch")->isChecked());
    // A keyboard user would lose their place if the rebuild dropped the focus, and a second Space
    // would go nowhere.
    EXPECT_EQ(QApplication::focusWidget()->objectName(), q("themeSwitch"));
}

TEST_F(MoreScreenTest, AlertsSwitchSendsToggleNotificationsAndClosesItsSheet)
{
    open();
    EXPECT_EQ(subtitleOf("alertsTile"), q("Alerts active for low stock"));
    press(child("alertsTile"), Qt::Key_Return);
    QPointer<QDialog> sheet = openDialog<MoreSheet>("alertsSheet");
    ASSERT_TRUE(sheet);
    auto *alertSwitch = sheet->findChild<ToggleSwitch *>(q("inventoryAlertsSwitch"));
    ASSERT_NE(alertSwitch, nullptr);
    // Nothing is stored yet, so this is the default: alerts are on.
    EXPECT_TRUE(alertSwitch->isChecked());
    QTRY_COMPARE(QApplication::focusWidget(), alertSwitch);
    test::saveScreenshot(sheet, q("more_alerts_sheet"));
    // One press both sends the change and closes the sheet; no extra button confirms it.
    pressFocused(Qt::Key_Space);
    QTRY_VERIFY(closed(sheet));
    QTRY_VERIFY(!settings->state().notificationsEnabled);
    // The storage holds texts, so the flag is kept as the word "false".
    EXPECT_EQ(storage->rows.value(q("notificationsEnabled")), q("false"));
    QTRY_COMPARE(subtitleOf("alertsTile"), q("Notifications disabled"));

    press(child("alertsTile"), Qt::Key_Return);
    sheet = openDialog<MoreSheet>("alertsSheet");
    ASSERT_TRUE(sheet);
    escapeIn(sheet);
    QTRY_VERIFY(closed(sheet));
    // Opening the sheet again and leaving it by Escape must not flip the alerts back on.
    EXPECT_FALSE(settings->state().notificationsEnabled);
}

TEST_F(MoreScreenTest, LanguageSheetSendsNothing)
{
    open();
    EXPECT_EQ(subtitleOf("languageTile"), q("English (US / India)"));
    // The spy starts and the rows are copied before the sheet opens, so a change made by merely
    // opening it would be caught too.
    QSignalSpy states(settings.get(), &SettingsBloc::stateChanged);
    const auto rowsBefore = storage->rows;
    press(child("languageTile"), Qt::Key_Space);
    QPointer<QDialog> sheet = openDialog<MoreSheet>("languageSheet");
    ASSERT_TRUE(sheet);
    auto *english = sheet->findChild<QWidget *>(q("languageRowEnglish"));
    ASSERT_NE(english, nullptr);
    EXPECT_TRUE(english->property("selected").toBool());
    test::saveScreenshot(sheet, q("more_language_sheet"));
    QTRY_COMPARE(QApplication::focusWidget(), english);
    pressFocused(Qt::Key_Return);
    QTRY_VERIFY(closed(sheet));
    // There is no signal for something that doesn't happen, so the test waits a little to give a
    // late event the chance to show.
    QTest::qWait(50);
    EXPECT_EQ(states.count(), 0);
    EXPECT_EQ(storage->rows, rowsBefore);

    press(child("languageTile"), Qt::Key_Space);
    sheet = openDialog<MoreSheet>("languageSheet");
    escapeIn(sheet);
    QTRY_VERIFY(closed(sheet));
}

TEST_F(MoreScreenTest, StorageSheetHostsItsContentAndItsCloseButtonDismissesIt)
{
    QPointer<QWidget> made;
    // The given parent is ignored on purpose here: the card starts without one, and the sheet has
    // to take it into its own tree, as checked below.
    storageContent = [&made](QWidget *) {
        auto *card = new QLabel(q("backup card"));
        card->setObjectName(q("cloudBackupCard"));
        made = card;
        return card;
    };
    open();
    press(child("storageCloudCard"), Qt::Key_Return);
    QPointer<QDialog> sheet = openDialog<MoreSheet>("storageSheet");
    ASSERT_TRUE(sheet);
    ASSERT_TRUE(made);
    EXPECT_TRUE(sheet->isAncestorOf(made));
    EXPECT_EQ(sheet->findChild<QLabel *>(q("sheetTitleLabel"))->text(), q("Storage & Cloud Backup"));
    EXPECT_EQ(sheet->findChild<QLabel *>(q("sheetSubtitleLabel"))->text(), q("Google Drive & Disaster Recovery"));
    auto *close = sheet->findChild<QWidget *>(q("sheetCloseButton"));
    ASSERT_NE(close, nullptr);
    press(close, Qt::Key_Space);
    QTRY_VERIFY(closed(sheet));
    // The page must be active again before the next key press, or its tiles couldn't take the
    // focus.
    backToScreen();

    // The storage tile opens the same sheet; Escape closes it.
    press(child("storageTile"), Qt::Key_Return);
    sheet = openDialog<MoreSheet>("storageSheet");
    ASSERT_TRUE(sheet);
    // An upper limit only: the panel may be narrower on a small page.
    EXPECT_LE(sheet->findChild<QWidget *>(q("storageSheetPanel"))->width(), 680);
    escapeIn(sheet);
    QTRY_VERIFY(closed(sheet));
}

TEST_F(MoreScreenTest, StorageSheetWithoutABackupCardShowsTheStandIn)
{
    open();
    // Opened by its method, as this test is about the content: with no storageContent set, the
    // sheet must still show something.
    QPointer<QDialog> sheet = screen->showStorageSheet();
    ASSERT_TRUE(sheet);
    EXPECT_NE(sheet->findChild<QWidget *>(q("storageStandInCard")), nullptr);
    test::saveScreenshot(sheet, q("more_storage_sheet"));
    sheet->reject();
}

TEST_F(MoreScreenTest, UpdateTileAndDialogFollowTheService)
{
    open();
    // Before any check: up to date with the scanning note.
    EXPECT_EQ(tagOf("systemUpdateTile", "updateTagLabel"), q("✔ UP TO DATE"));
    EXPECT_EQ(subtitleOf("systemUpdateTile"), currentReleaseText() + q(" • Checks updates automatically"));
    press(child("systemUpdateTile"), Qt::Key_Return);
    QPointer<QDialog> dialog = openDialog<UpdateDialog>("updateDialog");
    ASSERT_TRUE(dialog);
    // Asks whether the box would show inside the dialog, apart from the state of the window
    // itself. The dialog is captured by reference, so the helper follows the pointer when it is
    // set anew.
    const auto shown = [&dialog](const char *box) {
        auto *widget = dialog->findChild<QWidget *>(QLatin1String(box));
        return widget && widget->isVisibleTo(dialog);
    };
    const auto text = [&dialog](const char *name) { return dialog->findChild<QLabel *>(QLatin1String(name))->text(); };
    EXPECT_TRUE(shown("updateUpToDateBox"));
    EXPECT_EQ(text("lastCheckedLabel"), q("Automatic background scanning is active"));
    EXPECT_EQ(text("updateReleaseLabel"), q("Current Release: ") + currentReleaseText());
    EXPECT_EQ(dialog->findChild<QWidget *>(q("updateDialogPanel"))->width(), UpdateDialog::kWidth);
    test::saveScreenshot(dialog, q("more_update_dialog_up_to_date"));

    // "Check for Updates Now" has the focus and starts a check without waiting.
    QTRY_COMPARE(focusedName(), q("checkUpdatesButton"));
    pressFocused(Qt::Key_Space);
    // The fake only counts the check, so the dialog stays as it was until the next snapshot is
    // set.
    EXPECT_EQ(updates.checks, 1);

    UpdateSnapshot next;
    next.checking = true;
    updates.set(next);
    EXPECT_TRUE(shown("updateCheckingBox"));
    EXPECT_FALSE(shown("updateUpToDateBox"));
    // During a check a spinner stands in the tile in place of the tag, so the tag must be gone and
    // not just hidden.
    EXPECT_NE(child("systemUpdateTile")->findChild<UpdateSpinner *>(), nullptr);
    EXPECT_EQ(child("systemUpdateTile")->findChild<QLabel *>(q("updateTagLabel")), nullptr);
    test::saveScreenshot(dialog, q("more_update_dialog_checking"));

    // checking is still true here, so this also shows that a download wins over a check.
    next.downloading = true;
    next.progress = 0.5;
    updates.set(next);
    EXPECT_TRUE(shown("updateDownloadingBox"));
    EXPECT_EQ(text("downloadPercentLabel"), q("50%"));
    EXPECT_EQ(tagOf("systemUpdateTile", "updateTagLabel"), q("DOWNLOADING 50%"));
    test::saveScreenshot(dialog, q("more_update_dialog_downloading"));
    // The percentage is cut, not rounded: 99.9 reads as 99%, so 100% doesn't appear before the
    // download is complete.
    next.progress = 0.999;
    updates.set(next);
    EXPECT_EQ(text("downloadPercentLabel"), q("99%"));
    EXPECT_EQ(tagOf("systemUpdateTile", "updateTagLabel"), q("DOWNLOADING 99%"));

    // Ready wins over a check that runs again.
    next.downloading = false;
    next.readyToInstall = true;
    next.checking = true;
    // The version is given without a prefix; the tile adds the "v".
    next.latestVersion = q("7.2.0");
    updates.set(next);
    EXPECT_TRUE(shown("updateReadyBox"));
    EXPECT_EQ(tagOf("systemUpdateTile", "updateTagLabel"), q("⚡ RESTART NOW"));
    EXPECT_EQ(subtitleOf("systemUpdateTile"), q("Update v7.2.0 ready • Restart required"));
    test::saveScreenshot(dialog, q("more_update_dialog_ready"));
    auto *install = dialog->findChild<QPushButton *>(q("installUpdateButton"));
    EXPECT_EQ(test::shownText(install->text()), q("Restart & Install Update Now"));
    // The install request reaches the service once, and the dialog doesn't close itself on it.
    press(install, Qt::Key_Space);
    EXPECT_EQ(updates.installs, 1);
    // Without an installer the service does nothing, and the dialog stays.
    EXPECT_TRUE(dialog->isVisible());

    // The check ended: the time of the last check shows once the service is idle again.
    UpdateSnapshot idle;
    // An afternoon time with small digits, to show the twelve-hour clock and the leading zeros:
    // 14:07 on 5 March reads "05 Mar, 02:07 PM". The year isn't shown.
    idle.lastChecked = QDateTime(QDate(2026, 3, 5), QTime(14, 7));
    updates.set(idle);
    EXPECT_TRUE(shown("updateUpToDateBox"));
    EXPECT_EQ(text("lastCheckedLabel"), q("Last checked: 05 Mar, 02:07 PM"));
    escapeIn(dialog);
    QTRY_VERIFY(closed(dialog));

    // The close button dismisses it too.
    press(child("systemUpdateTile"), Qt::Key_Space);
    dialog = openDialog<UpdateDialog>("updateDialog");
    ASSERT_TRUE(dialog);
    press(dialog->findChild<QWidget *>(q("updateDialogCloseButton")), Qt::Key_Space);
    QTRY_VERIFY(closed(dialog));
}

// The update dialog wears the theme in force, as opened and through switches with it open
// (there and back again): its panel in the theme's fill, its texts readable on it. After a
// switch back to light the panel stayed dark.
TEST_F(MoreScreenTest, TheUpdateDialogFollowsTheThemeThereAndBack)
{
    // Both themes serve as the starting one, because a dialog that is right when opened in one
    // theme may still go wrong when it is switched to the other.
    for (const bool dark : { false, true }) {
        test::ScopedAppTheme theme(dark);
        open();
        press(child("systemUpdateTile"), Qt::Key_Return);
        QPointer<QDialog> dialog = openDialog<UpdateDialog>("updateDialog");
        ASSERT_TRUE(dialog);
        // As opened, switched, then switched back. The last step catches colours that were set at
        // a switch and not replaced at the next.
        for (const bool now : { dark, !dark, dark }) {
            theme.use(now);
            // A change of style can leave a new layout waiting in the event queue. Delivering it
            // now keeps the picture and the widget positions in step.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            SCOPED_TRACE(std::string(dark ? "opened dark, now " : "opened light, now ") + (now ? "dark" : "light"));
            auto *panel = dialog->findChild<QWidget *>(q("updateDialogPanel"));
            ASSERT_NE(panel, nullptr);
            const QImage shot = dialog->grab().toImage();
            // A point in the middle of the panel, 6 pixels below its top edge, past the border and
            // above the texts, moved into the dialog's coordinates because the picture covers the
            // whole dialog.
            const QColor fill = shot.pixelColor(panel->mapTo(dialog, QPoint(panel->width() / 2, 6)));
            const QColor wanted = QColor::fromRgba(palette::colours(now).formPanel);
            // The red, green and blue differences are added up. Being off by 5, 8 and 10 gives 23
            // and still passes, enough for blending at the edge but far less than the gap between
            // a light and a dark panel.
            EXPECT_LT(std::abs(fill.red() - wanted.red()) + std::abs(fill.green() - wanted.green())
                    + std::abs(fill.blue() - wanted.blue()),
                24)
                << fill.name().toStdString();
            for (const char *name : { "updateTitleLabel", "updateReleaseLabel", "upToDateTitleLabel",
                     "lastCheckedLabel", "dataGuaranteeLabel", "checkUpdatesButton" }) {
                auto *widget = dialog->findChild<QWidget *>(QLatin1String(name));
                ASSERT_NE(widget, nullptr) << name;
                // 4.5 to 1 is the least contrast that the WCAG accessibility guidelines ask for
                // normal text at level AA. It is measured in the picture, so it covers the colours
                // really drawn.
                EXPECT_GE(test::renderedContrast(shot, dialog, widget), 4.5) << name;
            }
        }
        // Closed before the next round, which replaces the page that the dialog belongs to.
        dialog->reject();
        QTRY_VERIFY(closed(dialog));
    }
}

TEST_F(MoreScreenTest, SignOutDismissedByAClickOutsideChangesNothing)
{
    open();
    press(child("signOutTile"), Qt::Key_Return);
    QPointer<QDialog> dialog = openDialog<SignOutDialog>("signOutDialog");
    ASSERT_TRUE(dialog);
    test::saveScreenshot(dialog, q("more_sign_out_dialog"));
    // The dialog window reaches beyond its visible panel, so a click near its corner lands outside
    // the panel and counts as a no.
    QTest::mouseClick(dialog, Qt::LeftButton, {}, QPoint(3, 3));
    QTRY_VERIFY(closed(dialog));
    // The answer is handled after the dialog closes, so the test lets the event loop run before it
    // checks that no logout began.
    QTest::qWait(20);
    EXPECT_EQ(logouts, 0);
    EXPECT_TRUE(wentTo.isEmpty());

    press(child("signOutTile"), Qt::Key_Return);
    dialog = openDialog<SignOutDialog>("signOutDialog");
    ASSERT_TRUE(dialog);
    // The focus starts on Cancel, so pressing Space without reading can't sign anyone out.
    QTRY_COMPARE(focusedName(), q("signOutCancelButton"));
    pressFocused(Qt::Key_Space);
    QTRY_VERIFY(closed(dialog));
    backToScreen();

    // Escape answers no as well.
    press(child("signOutTile"), Qt::Key_Return);
    dialog = openDialog<SignOutDialog>("signOutDialog");
    escapeIn(dialog);
    QTRY_VERIFY(closed(dialog));
    QTest::qWait(20);
    EXPECT_EQ(logouts, 0);
    EXPECT_TRUE(wentTo.isEmpty());
}

TEST_F(MoreScreenTest, SignOutWaitsForTheLogoutThenGoesToLogin)
{
    open();
    press(child("signOutTile"), Qt::Key_Space);
    QPointer<QDialog> dialog = openDialog<SignOutDialog>("signOutDialog");
    ASSERT_TRUE(dialog);
    QTRY_COMPARE(focusedName(), q("signOutCancelButton"));
    // Signing out takes a deliberate step from Cancel to the button beside it.
    pressFocused(Qt::Key_Tab);
    EXPECT_EQ(focusedName(), q("signOutConfirmButton"));
    pressFocused(Qt::Key_Space);
    QTRY_COMPARE(logouts, 1);
    QTest::qWait(20);
    // The logout has been asked for but isn't finished, and the page must not leave for the login
    // before it is.
    EXPECT_TRUE(wentTo.isEmpty());
    // Completes the future that the page is waiting on; only now may it go to the login, and only
    // once.
    logoutDone->finish();
    QTRY_COMPARE(wentTo, QStringList { q("/login") });
}

TEST_F(MoreScreenTest, TabWalksThePageTopToBottom)
{
    // Too low for the whole page, so the walk also has to scroll.
    open(900, 700);
    child("editProfileButton")->setFocus(Qt::TabFocusReason);
    QStringList order;
    // Positions are measured in the scrolled content and not in the window, so they don't shift as
    // the page scrolls along.
    QWidget *content = child("businessHeroCard")->parentWidget();
    int lastTop = -1;
    // The walk has 27 stops. The limit of 60 only keeps a broken Tab order from looping forever;
    // the loop normally ends at the sign-out tile, or when the focus is back at the start.
    for (int i = 0; i < 60; ++i) {
        QWidget *focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr);
        if (!order.isEmpty() && focus->objectName() == order.front())
            break;
        order << focus->objectName();
        // Each control lies below the one before it, or beside it on the same row.
        const int top = focus->mapTo(content, QPoint(0, 0)).y();
        // Compares the bottom of this control with the top of the one before. With a previous top
        // at 100, a neighbour from 90 to 130 passes, while one from 40 to 80 has jumped back up
        // and fails.
        EXPECT_GE(top + focus->height(), lastTop) << focus->objectName().toStdString();
        lastTop = top;
        if (focus->objectName() == QLatin1String("signOutTile"))
            break;
        pressFocused(Qt::Key_Tab);
    }
    // The whole order is compared, so a new tile has to be added here in its place. The account
    // tile is absent because it takes no focus.
    const QStringList expected { q("editProfileButton"), q("invoiceStudioCard"), q("reportsHubCard"),
        q("partyLedgerCard"), q("storageCloudCard"), q("businessProfileTile"), q("invoiceTemplatesTile"),
        q("currencyTile"), q("securityTile"), q("geminiKeyTile"), q("hotkeysTile"), q("teamTile"), q("migrateDataTile"),
        q("systemUpdateTile"), q("storageTile"), q("themeSwitch"), q("alertsTile"), q("languageTile"),
        q("helpCenterTile"), q("supportDeskTile"), q("featureRequestTile"), q("termsTile"), q("privacyTile"),
        q("refundTile"), q("aboutTile"), q("accountDeletionTile"), q("signOutTile") };
    EXPECT_EQ(order, expected);
    // The page scrolled along to the last tile.
    QWidget *signOut = child("signOutTile");
    // The visible region is empty for a widget scrolled out of view, so this shows that the focus
    // brought the tile into sight.
    EXPECT_FALSE(signOut->visibleRegion().isEmpty());
}

TEST_F(MoreScreenTest, ScreenshotsWideInBothThemes)
{
    email = q("asha@kirana.example");
    // A long name with an "&" in it, to test both the room on the card and the drawing of the
    // sign.
    storage->rows.insert(q("businessName"), q("Shree Ganesh Medicals & General Stores"));
    storage->rows.insert(q("businessGstin"), q("21ABCDE1234F1Z5"));
    storage->rows.insert(q("businessType"), q("Pharmacy & Medical"));
    // Tall enough to get the page into one picture without scrolling.
    open(1100, 1900);
    // The email arrives later than the page, and the picture should show it.
    QTRY_COMPARE(subtitleOf("loggedInTile"), q("asha@kirana.example"));
    EXPECT_TRUE(test::loneAmpersands(screen.get()).isEmpty());
    EXPECT_EQ(child<QLabel>("footerMakerLabel")->text(), config::kMakerFirmName + q(" • Bhubaneswar, Odisha"));
    test::saveScreenshot(screen.get(), q("more_screen_wide"));
}
