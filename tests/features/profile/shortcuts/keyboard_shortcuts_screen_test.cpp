// The keyboard shortcuts screen: capture, conflicts, reset — by keyboard.
#include "features/profile/presentation/pages/keyboard_shortcuts_screen.h"

#include "core/platform/platform_services.h"
#include "core/platform/preference_store.h"
#include "core/services/keyboard_shortcut_service.h"
#include "core/theme/palette.h"
#include "features/profile/presentation/pages/shortcut_remap_dialog.h"
#include "support/screenshots.h"
#include "support/test_support.h"
#include "support/widget_checks.h"

#include <QtGui/QKeyEvent>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>

#include <cstdlib>

using namespace tarvello;

namespace {

// Drives the shortcuts screen and its remap dialog with key presses and clicks, then checks the
// stored combos, the messages and the rendered look. The fixture resets the shared service before
// each test, opens the screen with a recorder for its messages, and opens the dialog by pressing
// Space on an action's key chip. A captured key goes from the dialog to the service on saving, and
// the screen then rebuilds its rows, which is why the tests wait for labels to come or go. Colours
// are compared by a summed channel difference, so small rendering differences pass.
int shortcutColourGap(const QColor &shown, QRgb wanted)
{
    const QColor w = QColor::fromRgba(wanted);
    // Alpha is left out of the sum. Shown (250, 250, 250) against wanted (255, 245, 250) gives 5 +
    // 5 + 0 = 10.
    return std::abs(shown.red() - w.red()) + std::abs(shown.green() - w.green()) + std::abs(shown.blue() - w.blue());
}

} // namespace

TEST(ShortcutCapture, NamesKeysAsTheScreenShowsThem)
{
    // A modifier pressed alone gives no combo, Meta is named Ctrl, and the keypad flag is dropped.
    // In "Shift++" the first plus is the separator and the second is the key.
    const struct
    {
        int key;
        Qt::KeyboardModifiers mods;
        // With Ctrl held, the event's text can be a control character, as "\x0b" is for Ctrl+K, so
        // the name can't simply be taken from the text.
        const char *text;
        const char *combo;
    } cases[] = {
        { Qt::Key_Control, Qt::ControlModifier, "", "" },
        { Qt::Key_K, Qt::ControlModifier, "\x0b", "Ctrl+K" },
        { Qt::Key_K, Qt::MetaModifier, "k", "Ctrl+K" },
        { Qt::Key_P, Qt::ControlModifier | Qt::AltModifier, "p", "Ctrl+Alt+P" },
        { Qt::Key_Plus, Qt::KeypadModifier, "+", "+" },
        { Qt::Key_Plus, Qt::ShiftModifier, "+", "Shift++" },
        { Qt::Key_Space, Qt::NoModifier, " ", "Space" },
        { Qt::Key_Insert, Qt::NoModifier, "", "Insert" },
        { Qt::Key_A, Qt::NoModifier, "a", "A" },
        { Qt::Key_F9, Qt::NoModifier, "", "F9" },
    };
    for (const auto &c : cases) {
        QKeyEvent event(QEvent::KeyPress, c.key, c.mods, QString::fromLatin1(c.text));
        EXPECT_EQ(ShortcutRemapDialog::comboForEvent(event), QString::fromLatin1(c.combo)) << c.combo;
    }
}

class KeyboardShortcutsScreenTest : public test::PlatformTest
{
protected:
    void SetUp() override
    {
        PlatformTest::SetUp();
        // The service is a single instance that outlives each test, so a combo set in one test
        // would otherwise carry over into the next.
        service().resetForTesting();
    }
    KeyboardShortcutService &service() { return KeyboardShortcutService::instance(); }
    std::unique_ptr<KeyboardShortcutsScreen> open()
    {
        KeyboardShortcutsScreen::Deps deps;
        // The callback keeps a pointer to the fixture. That holds because each test owns its
        // screen as a local, which is destroyed before the fixture.
        deps.showMessage = [this](const QString &text, int) { messages << text; };
        auto screen = std::make_unique<KeyboardShortcutsScreen>(deps);
        screen->resize(900, 800);
        screen->show();
        // A widget gets keyboard focus only while its window is active, and the tests work through
        // focus and keys.
        QApplication::setActiveWindow(screen.get());
        return screen;
    }
    // Opens the remap dialog the way a keyboard user would. The action must have a row on the
    // screen, since its chip is looked up by object name, for example "search_itemShortcutButton".
    ShortcutRemapDialog *remap(KeyboardShortcutsScreen &screen, const QString &actionId)
    {
        auto *chip = screen.findChild<QPushButton *>(actionId + QStringLiteral("ShortcutButton"));
        chip->setFocus();
        QTest::keyClick(chip, Qt::Key_Space);
        // The key press has to return before this wait can run, so the dialog must open without
        // blocking its caller. If no dialog comes in time, the test is marked failed but goes on,
        // and the cast below gives null.
        EXPECT_TRUE(QTest::qWaitFor(
            [] { return qobject_cast<ShortcutRemapDialog *>(QApplication::activeModalWidget()) != nullptr; }));
        return qobject_cast<ShortcutRemapDialog *>(QApplication::activeModalWidget());
    }
    // Texts passed to showMessage, oldest first; last() needs at least one to be there.
    QStringList messages;
};

TEST_F(KeyboardShortcutsScreenTest, StoredOverridesShowAsCustomOnceLoaded)
{
    // The stored JSON maps action ids to combos. save_bill is in it and gets a custom label;
    // new_sale is not and gets none.
    platform::preferences().setValue(
        KeyboardShortcutService::storageKey(), QStringLiteral(R"({"save_bill":"Ctrl+Shift+S"})"));
    auto screen = open();
    QTRY_VERIFY(screen->findChild<QLabel *>(QStringLiteral("save_billCustomLabel")) != nullptr);
    EXPECT_EQ(screen->findChild<QLabel *>(QStringLiteral("new_saleCustomLabel")), nullptr);
    EXPECT_EQ(test::loneAmpersands(screen.get()), QStringList());
    // The rows built before the stored keys came leave with the rebuild: each heading
    // shows once (the old ones had stayed on screen, stacked over the tip).
    for (const QString &heading : { QStringLiteral("POS & BILLING"), QStringLiteral("GENERAL NAVIGATION") }) {
        int shown = 0;
        for (QLabel *label : screen->findChildren<QLabel *>()) {
            // findChildren returns hidden labels as well, so only visible ones count. A heading
            // left showing from before the rebuild would make this 2.
            if (label->isVisible() && label->text() == heading)
                ++shown;
        }
        EXPECT_EQ(shown, 1) << heading.toStdString();
    }
    test::saveScreenshot(screen.get(), QStringLiteral("keyboard_shortcuts_screen"));
}

TEST_F(KeyboardShortcutsScreenTest, CaptureWarnsOfAConflictAndSavingReassignsIt)
{
    auto screen = open();
    auto *dialog = remap(*screen, QStringLiteral("quick_add_product"));
    // Ctrl alone is no combo, so the dialog keeps showing the action's current key, Alt+N.
    QTest::keyClick(dialog, Qt::Key_Control);
    EXPECT_EQ(dialog->capturedCombo(), QStringLiteral("Alt+N"));
    // Tab must not close the dialog.
    QTest::keyClick(dialog, Qt::Key_Tab);
    EXPECT_TRUE(dialog->isVisible());
    // F2 belongs to search_item at this point, so capturing it for quick_add_product raises the
    // conflict. Saving then swaps the two: quick_add_product gets F2 and search_item gets Alt+N.
    QTest::keyClick(dialog, Qt::Key_F2);
    EXPECT_EQ(dialog->conflictingLabel(), QStringLiteral("Search & Add Item"));
    test::saveScreenshot(dialog, QStringLiteral("keyboard_shortcut_remap_dialog"));
    dialog->findChild<QPushButton *>(QStringLiteral("saveShortcutButton"))->click();
    EXPECT_EQ(service().getShortcut(QStringLiteral("quick_add_product")), QStringLiteral("F2"));
    // The other action gives the key up: it takes the edited action's old one.
    EXPECT_EQ(service().getShortcut(QStringLiteral("search_item")), QStringLiteral("Alt+N"));
    EXPECT_EQ(messages.last(), QStringLiteral("Shortcut updated: Quick Add Product → F2"));
    QTRY_VERIFY(screen->findChild<QLabel *>(QStringLiteral("quick_add_productCustomLabel")) != nullptr);
}

// The capture keeps its key and its warning whole when the warning appears, in either
// theme and after a switch with the dialog open.
TEST_F(KeyboardShortcutsScreenTest, TheCaptureShowsTheKeyWholeBesideAWarningInBothThemes)
{
    for (const bool dark : { false, true }) {
        // Declared before the screen, so the screen is destroyed first and the theme object
        // outlives it.
        test::ScopedAppTheme theme(dark);
        auto screen = open();
        auto *dialog = remap(*screen, QStringLiteral("quick_add_product"));
        ASSERT_NE(dialog, nullptr);
        QTest::keyClick(dialog, Qt::Key_F2);
        // Without a conflict there would be no warning beside the key, and the size checks below
        // would prove nothing.
        ASSERT_FALSE(dialog->conflictingLabel().isEmpty());
        // The first pass measures the dialog as it opened, the second after the theme changes
        // underneath it.
        for (const bool switched : { false, true }) {
            if (switched)
                theme.use(!dark);
            // Layout changes are posted as events; handling them now makes the sizes measured
            // below current.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            SCOPED_TRACE(std::string(dark ? "dark" : "light") + (switched ? " switched" : ""));
            auto *key = dialog->findChild<QLabel *>(QStringLiteral("comboLabel"));
            ASSERT_NE(key, nullptr);
            EXPECT_GE(key->height(), key->sizeHint().height());
            EXPECT_EQ(test::clippedTexts(dialog), QStringList());
        }
        // Closes the modal dialog so that it can't block input to the screen opened for the next
        // theme.
        dialog->reject();
    }
}

// Reset Defaults and the reset question's Cancel wear the theme's outline and quiet looks,
// and the sections the theme's raised panel, not the style's bare frames: edge and fill
// from the palette, texts clear of the sides and readable on their fill, in both themes.
TEST_F(KeyboardShortcutsScreenTest, ResetAndTheSectionsWearTheThemesLooksInBothThemes)
{
    for (const bool dark : { false, true }) {
        SCOPED_TRACE(dark ? "dark" : "light");
        test::ScopedAppTheme theme(dark);
        const palette::Colours &c = palette::colours(dark);
        auto screen = open();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        const auto wears = [&](QWidget *widget, QRgb edge, QRgb fill) {
            // A failed ASSERT returns from this lambda only; the test itself carries on.
            ASSERT_NE(widget, nullptr);
            // The look at rest: a focused button wears the focus ring instead of its edge.
            widget->clearFocus();
            const QImage shot = widget->grab().toImage();
            // The middle of the top row lies on the edge, away from the corners. Four pixels in
            // from the left at mid-height lies past the edge, where the fill should show.
            const QColor top = shot.pixelColor(shot.width() / 2, 0);
            const QColor inside = shot.pixelColor(4, shot.height() / 2);
            // The limit is on the sum of three channels: 13 off in each gives 39 and passes, 14 in
            // each gives 42 and fails.
            EXPECT_LT(shortcutColourGap(top, edge), 40) << top.name().toStdString();
            EXPECT_LT(shortcutColourGap(inside, fill), 40) << inside.name().toStdString();
        };
        auto *reset = screen->findChild<QPushButton *>(QStringLiteral("resetDefaultsButton"));
        wears(reset, c.accentBorder, c.formPanel);
        EXPECT_FALSE(test::inkTouchesSides(reset));
        EXPECT_GE(test::renderedContrast(reset->grab().toImage(), reset, reset), 4.5);

        // A section is the frame around its rows: the one holding an action's shown key chip
        // (a rebuild leaves the old rows hidden until their deletion).
        QList<QWidget *> sections;
        for (const ShortcutActionInfo &action : KeyboardShortcutService::actions()) {
            for (auto *chip : screen->findChildren<QPushButton *>(action.actionId + QStringLiteral("ShortcutButton"))) {
                // Relies on the nesting of chip, row, section. Another widget between them would
                // make this pick the wrong frame.
                QWidget *section = chip->parentWidget()->parentWidget();
                // Several chips share a section, so it is added only once.
                if (chip->isVisible() && !sections.contains(section))
                    sections.append(section);
            }
        }
        // With an empty list the loop below would pass without checking anything.
        ASSERT_GE(sections.size(), 2);
        for (QWidget *section : std::as_const(sections)) {
            wears(section, c.hairline, c.formPanel);
            const QImage shot = section->grab().toImage();
            for (QLabel *label : section->findChildren<QLabel *>()) {
                if (label->property("role").toString() == QLatin1String("body")) {
                    EXPECT_GE(test::renderedContrast(shot, section, label), 4.5) << label->text().toStdString();
                }
            }
        }

        QTest::keyClick(reset, Qt::Key_Space);
        QTRY_VERIFY(QApplication::activeModalWidget());
        QWidget *question = QApplication::activeModalWidget();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        auto *cancel = question->findChild<QPushButton *>(QStringLiteral("cancelButton"));
        wears(cancel, c.inputBorder, c.formPanel);
        EXPECT_FALSE(test::inkTouchesSides(cancel));
        EXPECT_GE(test::renderedContrast(cancel->grab().toImage(), cancel, cancel), 4.5);
        // Escape dismisses the question without resetting, and the wait makes sure no modal window
        // is left for the next theme.
        QTest::keyClick(question, Qt::Key_Escape);
        QTRY_VERIFY(!QApplication::activeModalWidget());
    }
}

TEST_F(KeyboardShortcutsScreenTest, EditingAnActionWithItsOwnKeyIsNoConflictAndEscapeStoresNothing)
{
    auto screen = open();
    auto *dialog = remap(*screen, QStringLiteral("search_item"));
    // F2 is search_item's own key, so the action being edited has to be left out of the conflict
    // search.
    QTest::keyClick(dialog, Qt::Key_F2);
    EXPECT_TRUE(dialog->conflictingLabel().isEmpty());
    QTest::keyClick(dialog, Qt::Key_K, Qt::ControlModifier);
    EXPECT_EQ(dialog->capturedCombo(), QStringLiteral("Ctrl+K"));
    // Escape cancels the dialog instead of being captured, so the Ctrl+K taken just before is
    // dropped.
    QTest::keyClick(dialog, Qt::Key_Escape);
    QTRY_VERIFY(!QApplication::activeModalWidget());
    EXPECT_EQ(service().getShortcut(QStringLiteral("search_item")), QStringLiteral("F2"));
    // The key must be absent altogether: neither opening the screen nor cancelling an edit may
    // write to the store.
    EXPECT_FALSE(platform::preferences().contains(KeyboardShortcutService::storageKey()));
}

TEST_F(KeyboardShortcutsScreenTest, ResetRestoresDefaultsAfterConfirmation)
{
    service().init();
    service().setShortcut(QStringLiteral("save_bill"), QStringLiteral("Ctrl+Shift+S"));
    auto screen = open();
    QTRY_VERIFY(screen->findChild<QLabel *>(QStringLiteral("save_billCustomLabel")) != nullptr);
    auto *reset = screen->findChild<QPushButton *>(QStringLiteral("resetDefaultsButton"));
    reset->setFocus();
    QTest::keyClick(reset, Qt::Key_Space);
    QTRY_VERIFY(QApplication::activeModalWidget());
    // The first round declines, and the custom combo must survive it.
    QTest::keyClick(QApplication::activeModalWidget(), Qt::Key_Escape);
    QTRY_VERIFY(!QApplication::activeModalWidget());
    EXPECT_EQ(service().getShortcut(QStringLiteral("save_bill")), QStringLiteral("Ctrl+Shift+S"));

    QTest::keyClick(reset, Qt::Key_Space);
    QTRY_VERIFY(QApplication::activeModalWidget());
    auto *confirm = QApplication::activeModalWidget()->findChild<QPushButton *>(QStringLiteral("confirmResetButton"));
    confirm->setFocus();
    QTest::keyClick(confirm, Qt::Key_Space);
    // Read without waiting, so the service has to be reset by the time the key press returns. Only
    // the screen's rows may follow later, hence the wait for the label below.
    EXPECT_EQ(service().getShortcut(QStringLiteral("save_bill")), QStringLiteral("Ctrl+S"));
    EXPECT_EQ(messages.last(), QStringLiteral("All shortcuts restored to factory defaults!"));
    QTRY_VERIFY(screen->findChild<QLabel *>(QStringLiteral("save_billCustomLabel")) == nullptr);
}
