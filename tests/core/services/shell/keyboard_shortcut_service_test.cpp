// The shortcut table, its stored overrides and the key matcher.
#include "core/platform/platform_services.h"
#include "core/platform/preference_store.h"
#include "core/services/keyboard_shortcut_service.h"
#include "support/test_support.h"

#include <QtGui/QKeyEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

#include <nlohmann/json.hpp>

using namespace tarvello;

namespace {

// Tests the shortcut service in three parts: how its table is stored and read back, whether a key
// event matches an action, and whether a text field has the focus. The service is one shared
// instance, so ShortcutTest resets it before and after each test. A test of stored overrides
// writes the preference first and then calls init, which reads it. MatcherTest adds a table of key
// events and passes the focus in as a plain bool, so only the last test needs real widgets.
class ShortcutTest : public test::PlatformTest
{
protected:
    void SetUp() override
    {
        PlatformTest::SetUp();
        service().resetForTesting();
    }
    void TearDown() override
    {
        service().resetForTesting();
        PlatformTest::TearDown();
    }
    static KeyboardShortcutService &service() { return KeyboardShortcutService::instance(); }
};

// The event is only built, not sent: matches() reads it directly, so no widget has to receive it.
QKeyEvent key(int code, Qt::KeyboardModifiers mods = Qt::NoModifier, const QString &text = {})
{
    return QKeyEvent(QEvent::KeyPress, code, mods, text);
}

TEST_F(ShortcutTest, FreshInstallationAnswersDefaults)
{
    // Asked without init(), so the defaults have to answer before anything is loaded.
    EXPECT_EQ(service().getShortcut(QStringLiteral("open_inventory")), QStringLiteral("Alt+I"));
    // An unknown action gets "+" and not an empty text, so the answer can't be used to tell
    // whether an action exists.
    EXPECT_EQ(service().getShortcut(QStringLiteral("no_such_action")), QStringLiteral("+"));
    // Reading must not write: the key appears in the preferences only once a shortcut is set.
    EXPECT_FALSE(platform::preferences().contains(KeyboardShortcutService::storageKey()));
    EXPECT_EQ(KeyboardShortcutService::actions().size(), 8);
}

TEST_F(ShortcutTest, SetShortcutTrimsKeepsCaseAndStoresTheWholeTable)
{
    service().init();
    // Three spaces trim to nothing, so the call is refused and the former combination stays.
    EXPECT_FALSE(service().setShortcut(QStringLiteral("save_bill"), QStringLiteral("   ")));
    EXPECT_EQ(service().getShortcut(QStringLiteral("save_bill")), QStringLiteral("Ctrl+S"));
    EXPECT_TRUE(service().setShortcut(QStringLiteral("save_bill"), QStringLiteral("  ctrl+shift+s ")));
    EXPECT_EQ(service().getShortcut(QStringLiteral("save_bill")), QStringLiteral("ctrl+shift+s"));
    const auto stored = nlohmann::ordered_json::parse(
        platform::preferences().getString(KeyboardShortcutService::storageKey(), QString()).toStdString());
    // One shortcut was changed, yet all eight are stored, so the untouched ones are written with
    // their current values.
    EXPECT_EQ(stored.size(), 8u);
    EXPECT_EQ(stored["save_bill"], "ctrl+shift+s");
    EXPECT_EQ(stored["open_inventory"], "Alt+I");
}

TEST_F(ShortcutTest, InitSkipsBadMembersAndKeepsUnknownIds)
{
    // One stored member for each case: an empty text and a number are passed over and leave the
    // default, an unknown id is kept, and a valid text replaces the default.
    platform::preferences().setValue(KeyboardShortcutService::storageKey(),
        QStringLiteral(R"({"open_inventory":"","save_bill":5,"my_action":"F9",)"
                       R"("new_sale":"Alt+P"})"));
    service().init();
    EXPECT_EQ(service().getShortcut(QStringLiteral("open_inventory")), QStringLiteral("Alt+I"));
    EXPECT_EQ(service().getShortcut(QStringLiteral("save_bill")), QStringLiteral("Ctrl+S"));
    EXPECT_EQ(service().getShortcut(QStringLiteral("my_action")), QStringLiteral("F9"));
    EXPECT_EQ(service().getShortcut(QStringLiteral("new_sale")), QStringLiteral("Alt+P"));
    // Setting any shortcut writes the whole table again, so this shows that the unknown id
    // survives a save and not just the load.
    service().setShortcut(QStringLiteral("focus_doctor"), QStringLiteral("F6"));
    const auto stored = nlohmann::ordered_json::parse(
        platform::preferences().getString(KeyboardShortcutService::storageKey(), QString()).toStdString());
    EXPECT_EQ(stored["my_action"], "F9");
}

TEST_F(ShortcutTest, MalformedStoredTextLeavesDefaultsAndCountsAsLoaded)
{
    platform::preferences().setValue(KeyboardShortcutService::storageKey(), QStringLiteral("{not json"));
    service().init();
    // Counts as loaded although the text could not be parsed, so the defaults stand as the loaded
    // table.
    EXPECT_TRUE(service().isLoaded());
    EXPECT_EQ(service().getShortcut(QStringLiteral("quick_add_product")), QStringLiteral("Alt+N"));
}

TEST_F(ShortcutTest, ResetDropsOverridesAndTheStoredKey)
{
    service().init();
    service().setShortcut(QStringLiteral("print_bill"), QStringLiteral("F8"));
    service().resetToDefaults();
    EXPECT_EQ(service().getShortcut(QStringLiteral("print_bill")), QStringLiteral("F4"));
    // The key is removed and not rewritten with the defaults, which leaves the preferences as on a
    // fresh installation.
    EXPECT_FALSE(platform::preferences().contains(KeyboardShortcutService::storageKey()));
}

// One key press and the answer expected for it. The name labels the test, so it must be unique and
// hold only letters, digits and underscores.
struct MatchCase
{
    const char *name;
    const char *combo; // set on `action` first; null keeps the default
    const char *action;
    int key;
    Qt::KeyboardModifiers mods;
    // The text the event carries. With Ctrl held it is a control character: S is the 19th letter,
    // so Ctrl+S gives \x13, and the match can't rest on the text alone.
    const char *text;
    bool textFocused;
    bool expected;
};

// GoogleTest finds this by its name and shows a row by its label; without it a failure would print
// the struct's raw bytes.
void PrintTo(const MatchCase &c, std::ostream *os)
{
    *os << c.name;
}

class MatcherTest : public ShortcutTest, public ::testing::WithParamInterface<MatchCase>
{
protected:
    void SetUp() override
    {
        ShortcutTest::SetUp();
        // Comes after the reset in the base class, so each row starts from the defaults and a
        // combination set by one row does not reach the next.
        service().init();
    }
};

TEST_P(MatcherTest, Matches)
{
    const MatchCase &c = GetParam();
    const QString action = QString::fromLatin1(c.action);
    if (c.combo)
        service().setShortcut(action, QString::fromLatin1(c.combo));
    const QKeyEvent event = key(c.key, c.mods, QString::fromLatin1(c.text));
    EXPECT_EQ(service().matches(action, event, c.textFocused), c.expected) << c.name;
}

const Qt::KeyboardModifiers none = Qt::NoModifier;
const Qt::KeyboardModifiers ctrl = Qt::ControlModifier;
const Qt::KeyboardModifiers alt = Qt::AltModifier;
const Qt::KeyboardModifiers shift = Qt::ShiftModifier;
const Qt::KeyboardModifiers meta = Qt::MetaModifier;
const Qt::KeyboardModifiers keypad = Qt::KeypadModifier;

INSTANTIATE_TEST_SUITE_P(Table, MatcherTest,
    ::testing::Values(MatchCase { "ctrl_s", nullptr, "save_bill", Qt::Key_S, ctrl, "\x13", false, true },
        MatchCase { "meta_s", nullptr, "save_bill", Qt::Key_S, meta, "", false, true },
        MatchCase { "ctrl_shift_s", nullptr, "save_bill", Qt::Key_S, ctrl | shift, "", false, false },
        MatchCase { "plain_s", nullptr, "save_bill", Qt::Key_S, none, "s", false, false },
        MatchCase { "alt_i", nullptr, "open_inventory", Qt::Key_I, alt, "i", false, true },
        MatchCase { "ctrl_alt_i", nullptr, "open_inventory", Qt::Key_I, ctrl | alt, "i", false, false },
        MatchCase { "alt_i_while_typing", nullptr, "open_inventory", Qt::Key_I, alt, "i", true, true },
        MatchCase { "plus_while_typing", nullptr, "new_sale", Qt::Key_Plus, shift, "+", true, false },
        MatchCase { "plus_main", nullptr, "new_sale", Qt::Key_Plus, shift, "+", false, true },
        MatchCase { "plus_numpad", nullptr, "new_sale", Qt::Key_Plus, keypad, "+", false, true },
        MatchCase { "alt_s_while_typing", nullptr, "new_sale", Qt::Key_S, alt, "s", true, true },
        MatchCase { "ctrl_b_while_typing", nullptr, "new_sale", Qt::Key_B, ctrl, "\x02", true, true },
        MatchCase { "meta_b", nullptr, "new_sale", Qt::Key_B, meta, "", true, true },
        MatchCase { "f9_while_typing", "F9", "print_bill", Qt::Key_F9, none, "", true, false },
        MatchCase { "f9", "F9", "print_bill", Qt::Key_F9, none, "", false, true },
        MatchCase { "f4_default", nullptr, "print_bill", Qt::Key_F4, none, "", false, true },
        MatchCase { "control_word", "Control+X", "focus_doctor", Qt::Key_X, ctrl, "\x18", false, true },
        // the focus rule looks for the letters CTRL, which "Control" lacks
        MatchCase { "control_word_while_typing", "Control+X", "focus_doctor", Qt::Key_X, ctrl, "\x18", true, false },
        MatchCase { "plus_on_other_action", "+", "focus_customer", Qt::Key_Plus, shift, "+", false, false },
        MatchCase { "ctrl_plus_word", "Ctrl+Plus", "focus_customer", Qt::Key_Plus, ctrl | keypad, "+", false, true },
        MatchCase { "ctrl_plus_plus", "Ctrl++", "focus_customer", Qt::Key_Plus, ctrl | keypad, "+", false, false },
        MatchCase { "alt_n_lower", "Alt+n", "quick_add_product", Qt::Key_N, alt, "n", false, true },
        MatchCase { "alt_shift_n", "Alt+n", "quick_add_product", Qt::Key_N, alt | shift, "N", false, false },
        MatchCase { "insert", "Insert", "focus_customer", Qt::Key_Insert, none, "", false, true },
        MatchCase { "space", "Space", "focus_customer", Qt::Key_Space, none, " ", false, true },
        MatchCase { "esc_word_never", "Esc", "focus_customer", Qt::Key_Escape, none, "", false, false },
        MatchCase { "f13_never", "F13", "focus_customer", Qt::Key_F13, none, "", false, false }),
    [](const ::testing::TestParamInfo<MatchCase> &match) { return std::string(match.param.name); });

TEST(TextInputFocus, EditableFieldsCountReadOnlyAndButtonsDoNot)
{
    QWidget window;
    // The layout hands the three widgets to the window, which deletes them when it leaves the
    // scope.
    auto *layout = new QVBoxLayout(&window);
    auto *field = new QLineEdit;
    auto *readOnly = new QLineEdit;
    readOnly->setReadOnly(true);
    auto *button = new QPushButton(QStringLiteral("Go"));
    layout->addWidget(field);
    layout->addWidget(readOnly);
    layout->addWidget(button);
    window.show();
    // Focus counts only in the active window, so the window is made active before the first
    // setFocus.
    QApplication::setActiveWindow(&window);
    field->setFocus();
    EXPECT_TRUE(KeyboardShortcutService::isAnyTextInputFocused());
    readOnly->setFocus();
    // The read-only field is a QLineEdit as well, so the class alone does not decide; a field that
    // can't be typed into must not hold shortcuts back.
    EXPECT_FALSE(KeyboardShortcutService::isAnyTextInputFocused());
    button->setFocus();
    EXPECT_FALSE(KeyboardShortcutService::isAnyTextInputFocused());
}

} // namespace
