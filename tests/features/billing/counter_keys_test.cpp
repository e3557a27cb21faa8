// The counter's keys: shortcuts, the plus and minus keys in and out of fields, F4's
// conditions, keys under a dialog, scans typed into a field, and the focus stops.
#include "core/platform/clock.h"
#include "features/billing/domain/counter_keys.h"

#include "support/test_support.h"

using namespace tarvello;

namespace {

// Checks how the counter turns key events into actions, scanned codes and focus moves. Events pass
// through a CounterKeyHook, which remembers held Alt keys and recent characters between calls, so
// the order of events and the time between them matter. Tests therefore drive a ManualClock or
// stamp the events themselves. Moves between the focus stops come from counterStopKey, a function
// of the stop, the key and a context, with no hook involved. In both, the handled flag is separate
// from the action, since a key can be swallowed without doing anything.
CounterKeyEvent press(int key, const QString &text = {}, bool ctrl = false, bool alt = false, bool keypad = false)
{
    CounterKeyEvent event;
    event.key = key;
    event.text = text;
    event.ctrl = ctrl;
    event.alt = alt;
    event.keypad = keypad;
    return event;
}

// Action and handled are checked separately. An action of none with handled true means the key is
// swallowed; with handled false it goes on to the focused field or dialog.
struct KeyCase
{
    const char *name;
    CounterKeyEvent event;
    CounterKeyContext context;
    CounterAction action;
    bool handled;
};

// A default context has an empty cart, which would stop F4, so the cart is marked as filled here.
CounterKeyContext typing()
{
    CounterKeyContext context;
    context.textInputFocused = true;
    context.cartEmpty = false;
    return context;
}

// Differs from typing only in that no text field has the focus, which is what frees plus and minus
// to act as shortcuts.
CounterKeyContext onButton()
{
    CounterKeyContext context;
    context.cartEmpty = false;
    return context;
}

class CounterHookTest : public ::testing::TestWithParam<KeyCase>
{
};

TEST_P(CounterHookTest, KeysActAsTheCounterPromises)
{
    // Clock and hook are new for each case, so no held Alt or half-read scan carries over from
    // another row.
    ManualClock clock(QDateTime(QDate(2026, 6, 15), QTime(12, 0)));
    CounterKeyHook hook(clock);
    const KeyCase &c = GetParam();
    const CounterKeyOutcome outcome = hook.handle(c.event, c.context);
    EXPECT_EQ(outcome.action, c.action);
    EXPECT_EQ(outcome.handled, c.handled);
}

CounterKeyContext saving()
{
    CounterKeyContext context = onButton();
    context.isSaving = true;
    return context;
}

CounterKeyContext dialog()
{
    CounterKeyContext context = onButton();
    context.dialogOpen = true;
    return context;
}

// Built on typing because the open search has a text field in focus; Escape should then close the
// search.
CounterKeyContext searching()
{
    CounterKeyContext context = typing();
    context.searchOpen = true;
    return context;
}

// What a Cyrillic layout makes of the keys at A, C and D (Qt names a letter by its capital).
constexpr int kCyrillicEf = 0x0424;
// This letter is drawn like a Latin C but is a different code from Qt::Key_C, so its case can pass
// only through the key's position.
constexpr int kCyrillicEs = 0x0421;
constexpr int kCyrillicVe = 0x0412;

// A key known by where it sits, whatever it means under the layout (0: no meaning).
CounterKeyEvent at(CounterKeyPosition position, int key = 0, bool alt = false)
{
    // The text stays empty, so the event can be recognised only by its position, its key or Alt.
    CounterKeyEvent event = press(key, {}, false, alt);
    event.position = position;
    return event;
}

// Stands for the events a held key keeps sending; one press should open the search once, not again
// and again.
CounterKeyEvent repeat(int key)
{
    CounterKeyEvent event = press(key);
    event.kind = CounterKeyEvent::Kind::repeat;
    return event;
}

// F4 has three outcomes: it saves with a filled cart, is swallowed when the cart is empty or a
// save is running, and is passed on untouched under a dialog. Ctrl does not change it. Plus acts
// only outside fields; with Ctrl held, the keypad's plus still acts but the typed one does not.
// Letters need Alt even when known by position, while the F-keys and Insert work by position
// alone, with no key meaning reported.
INSTANTIATE_TEST_SUITE_P(Keys, CounterHookTest,
    ::testing::Values(KeyCase { "f2", press(Qt::Key_F2), typing(), CounterAction::openSearch, true },
        KeyCase { "insert", press(Qt::Key_Insert), typing(), CounterAction::openSearch, true },
        KeyCase { "altA_in_field", press(Qt::Key_A, QStringLiteral("a"), false, true), typing(),
            CounterAction::openSearch, true },
        KeyCase { "held_f2_repeats_nothing", repeat(Qt::Key_F2), typing(), CounterAction::none, false },
        KeyCase {
            "plus_in_field_types", press(Qt::Key_Plus, QStringLiteral("+")), typing(), CounterAction::none, false },
        KeyCase { "plus_on_button", press(Qt::Key_Plus, QStringLiteral("+")), onButton(), CounterAction::focusCustomer,
            true },
        KeyCase { "numpad_plus_with_ctrl", press(Qt::Key_Plus, QStringLiteral("+"), true, false, true), onButton(),
            CounterAction::focusCustomer, true },
        KeyCase { "typed_plus_with_ctrl", press(Qt::Key_Equal, QStringLiteral("+"), true), onButton(),
            CounterAction::none, false },
        KeyCase { "minus_on_button", press(Qt::Key_Minus, QStringLiteral("-")), onButton(),
            CounterAction::focusDiscount, true },
        KeyCase { "f1", press(Qt::Key_F1), typing(), CounterAction::focusCustomer, true },
        KeyCase { "altD", press(Qt::Key_D, {}, false, true), typing(), CounterAction::showDoctor, true },
        KeyCase { "f4_saves", press(Qt::Key_F4), onButton(), CounterAction::saveAndPrint, true },
        KeyCase { "ctrl_f4_is_f4", press(Qt::Key_F4, {}, true), onButton(), CounterAction::saveAndPrint, true },
        KeyCase { "f4_empty_cart", press(Qt::Key_F4), CounterKeyContext {}, CounterAction::none, true },
        KeyCase { "f4_while_saving", press(Qt::Key_F4), saving(), CounterAction::none, true },
        KeyCase { "f4_under_dialog", press(Qt::Key_F4), dialog(), CounterAction::none, false },
        KeyCase { "f2_under_dialog", press(Qt::Key_F2), dialog(), CounterAction::none, false },
        KeyCase { "f6", press(Qt::Key_F6), typing(), CounterAction::focusDiscount, true },
        KeyCase { "escape_search_open", press(Qt::Key_Escape), searching(), CounterAction::closeSearch, true },
        KeyCase { "escape_search_closed", press(Qt::Key_Escape), typing(), CounterAction::none, false },
        // By position: a Cyrillic layout's letters at A, C and D, and F-keys that report another meaning.
        KeyCase { "altA_by_position", at(CounterKeyPosition::a, kCyrillicEf, true), typing(), CounterAction::openSearch,
            true },
        KeyCase { "altC_by_position", at(CounterKeyPosition::c, kCyrillicEs, true), typing(),
            CounterAction::focusCustomer, true },
        KeyCase { "altD_by_position", at(CounterKeyPosition::d, kCyrillicVe, true), typing(), CounterAction::showDoctor,
            true },
        KeyCase {
            "c_by_position_without_alt", at(CounterKeyPosition::c, kCyrillicEs), typing(), CounterAction::none, false },
        KeyCase { "f1_by_position", at(CounterKeyPosition::f1), typing(), CounterAction::focusCustomer, true },
        KeyCase { "f2_by_position", at(CounterKeyPosition::f2), typing(), CounterAction::openSearch, true },
        KeyCase { "f3_by_position", at(CounterKeyPosition::f3), typing(), CounterAction::showDoctor, true },
        KeyCase { "f6_by_position", at(CounterKeyPosition::f6), typing(), CounterAction::focusDiscount, true },
        KeyCase { "insert_by_position", at(CounterKeyPosition::insert), typing(), CounterAction::openSearch, true }),
    test::CaseNamed {});

// Alt counts as held while a left or right Alt key is down, also when the key event
// itself does not say so (the right Alt of many layouts reports AltGr).
TEST(CounterHeldAlt, AnAltKeyHeldDownMakesTheLettersShortcuts)
{
    ManualClock clock(QDateTime(QDate(2026, 6, 15), QTime(12, 0)));
    CounterKeyHook hook(clock);
    const CounterKeyContext context = typing();
    // Turns a press into the release of the same key, so that each holder goes down and up with
    // identical key and position.
    auto up = [](CounterKeyEvent event) {
        event.kind = CounterKeyEvent::Kind::up;
        return event;
    };
    struct Holder
    {
        const char *name;
        CounterKeyEvent down;
    };
    // Alt can be recognised by either side's position or by the key's meaning, Alt or AltGr. None
    // of these events sets the alt flag, so the hook has to remember the key itself.
    const Holder holders[] = { { "right_alt_by_position", at(CounterKeyPosition::rightAlt, Qt::Key_AltGr) },
        { "altgr_by_meaning", press(Qt::Key_AltGr) }, { "left_alt_by_position", at(CounterKeyPosition::leftAlt) },
        { "alt_by_meaning", press(Qt::Key_Alt) } };
    for (const Holder &holder : holders) {
        SCOPED_TRACE(holder.name);
        // The Alt press is noted but not consumed, so the rest of the application still receives
        // it.
        EXPECT_FALSE(hook.handle(holder.down, context).handled);
        // This event says alt is false. It becomes a shortcut only because the hook remembers the
        // key held before it.
        EXPECT_EQ(hook.handle(press(Qt::Key_C, QStringLiteral("c")), context).action, CounterAction::focusCustomer);
        // A typed "+" under Alt is no plus key.
        EXPECT_EQ(hook.handle(press(Qt::Key_Plus, QStringLiteral("+")), onButton()).action, CounterAction::none);
        // The hook is shared by all four rounds, so each must end with its key released. A
        // leftover Alt would let the next round pass without testing its own holder.
        hook.handle(up(holder.down), context);
        EXPECT_EQ(hook.handle(press(Qt::Key_C, QStringLiteral("c")), context).action, CounterAction::none);
    }
    // A key-up that went to another window is forgotten with the keyboard.
    hook.handle(at(CounterKeyPosition::leftAlt, Qt::Key_Alt), context);
    // Without this, an Alt whose release was never delivered would keep turning plain letters into
    // shortcuts.
    hook.releaseAll();
    EXPECT_EQ(hook.handle(press(Qt::Key_D, QStringLiteral("d")), context).action, CounterAction::none);
    // Keys that go to a dialog still tell the hook that Alt came up.
    hook.handle(at(CounterKeyPosition::rightAlt), context);
    // Only the release is reported here, through track instead of handle, and that alone has to
    // end the held state.
    hook.track(up(at(CounterKeyPosition::rightAlt)));
    EXPECT_EQ(hook.handle(press(Qt::Key_A, QStringLiteral("a")), context).action, CounterAction::none);
}

// gapMs is the pause before each character and enterGapMs the pause before the closing Enter, so
// slow typing and a late Enter can be tested apart.
struct Burst
{
    const char *name;
    const char *text;
    int gapMs;
    int enterGapMs;
    bool keypadEnter;
    const char *code; // nullptr: no code
};

class CounterScanTest : public ::testing::TestWithParam<Burst>
{
};

TEST_P(CounterScanTest, BurstsBecomeCodes)
{
    const Burst &b = GetParam();
    ManualClock clock(QDateTime(QDate(2026, 6, 15), QTime(12, 0)));
    CounterKeyHook hook(clock);
    for (const QChar c : QString::fromUtf8(b.text)) {
        // These events carry no stamps, so this clock is what the hook measures the gaps with.
        clock.advanceMs(b.gapMs);
        const auto outcome = hook.handle(press(c.unicode(), QString(c)), onButton());
        // Characters are never held back, because nobody can know that they form a code until
        // Enter arrives. A burst typed into a field therefore has to be removed afterwards.
        EXPECT_FALSE(outcome.handled);
    }
    clock.advanceMs(b.enterGapMs);
    // Qt calls the main key Return and the keypad's Enter. Only Return ends a scan, so the flag
    // has to change both the key and the keypad mark.
    const auto outcome = hook.handle(
        press(b.keypadEnter ? Qt::Key_Enter : Qt::Key_Return, QStringLiteral("\r"), false, false, b.keypadEnter),
        onButton());
    // On a scan, Enter itself is consumed, so it cannot also press the focused button. Without a
    // code it is passed on as an ordinary Enter.
    if (b.code) {
        EXPECT_EQ(outcome.action, CounterAction::scanned);
        EXPECT_TRUE(outcome.handled);
        EXPECT_EQ(outcome.code, QString::fromUtf8(b.code));
    } else {
        EXPECT_FALSE(outcome.handled);
    }
}

// Gaps of 20 ms join characters into a code and gaps of 200 ms do not. An Enter that comes 100 ms
// after the last character is too late, even behind a fast burst. Two characters are too few to be
// a code. Letter case is kept, and blanks around the code are cut off.
INSTANTIATE_TEST_SUITE_P(Bursts, CounterScanTest,
    ::testing::Values(Burst { "fast_mixed_case", "AbC123", 20, 20, false, "AbC123" },
        Burst { "hand_typing", "AbC123", 200, 20, false, nullptr }, Burst { "two_chars", "AB", 20, 20, false, nullptr },
        Burst { "late_enter", "ABC123", 20, 100, false, nullptr },
        Burst { "numpad_enter", "ABC123", 20, 20, true, nullptr },
        Burst { "blanks_trimmed", " ABC ", 20, 20, false, "ABC" }),
    test::CaseNamed {});

TEST(CounterScanIntoField, TheBurstIsTakenBackOutOfTheField)
{
    ManualClock clock(QDateTime(QDate(2026, 6, 15), QTime(12, 0)));
    CounterKeyHook hook(clock);
    for (const QChar c : QStringLiteral("8901234")) {
        // Ten milliseconds per key is well inside the pace accepted as a scan. The digits still
        // reach the field, as the hook does not consume them.
        clock.advanceMs(10);
        hook.handle(press(c.unicode(), QString(c)), typing());
    }
    clock.advanceMs(10);
    const auto outcome = hook.handle(press(Qt::Key_Return, QStringLiteral("\r")), typing());
    ASSERT_EQ(outcome.action, CounterAction::scanned);
    // The outcome reports what the field received, so the caller knows exactly which text to take
    // out again.
    EXPECT_EQ(outcome.typedIntoField, QStringLiteral("8901234"));

    // The discount field held "10" and the burst landed at its end.
    int caret = 9;
    EXPECT_EQ(takeScanOutOfField(QStringLiteral("108901234"), caret, outcome.typedIntoField), QStringLiteral("10"));
    EXPECT_EQ(caret, 2);
    // Text that no longer holds the burst at the caret is left alone.
    caret = 3;
    EXPECT_EQ(takeScanOutOfField(QStringLiteral("abc"), caret, outcome.typedIntoField), QStringLiteral("abc"));

    // A scan with a button focused typed nothing into any field.
    for (const QChar c : QStringLiteral("ABC")) {
        clock.advanceMs(10);
        hook.handle(press(c.unicode(), QString(c)), onButton());
    }
    clock.advanceMs(10);
    EXPECT_TRUE(hook.handle(press(Qt::Key_Return, QStringLiteral("\r")), onButton()).typedIntoField.isEmpty());
}

// The hook times a burst by its events' stamps: a stall after the first key does not
// split it, and the burst typed into the field is still taken back out whole.
TEST(CounterScanStamped, AStallAfterTheFirstKeyKeepsTheBurstWhole)
{
    ManualClock clock(QDateTime(QDate(2026, 6, 15), QTime(12, 0)));
    CounterKeyHook hook(clock);
    // The starting value is arbitrary and has nothing to do with the clock, since only the
    // differences between stamps count.
    quint64 stamp = 7000000;
    const QString text = QStringLiteral("8901234");
    for (qsizetype i = 0; i < text.size(); ++i) {
        // The clock jumps 200 ms before the second digit, a gap that counts as hand typing when no
        // stamps are given. If the hook used the clock here, the first digit would be lost from
        // the code.
        clock.advanceMs(i == 1 ? 200 : 1);
        CounterKeyEvent key = press(text.at(i).unicode(), QString(text.at(i)));
        // The stamp moves on by 3 ms per key, so the digits run from 7000003 to 7000021 without a
        // break.
        key.timestampMs = stamp += 3;
        EXPECT_FALSE(hook.handle(key, typing()).handled);
    }
    CounterKeyEvent enter = press(Qt::Key_Return, QStringLiteral("\r"));
    // Enter comes at 7000024, only 3 ms after the last digit, and so still belongs to the burst.
    enter.timestampMs = stamp += 3;
    const auto outcome = hook.handle(enter, typing());
    EXPECT_EQ(outcome.action, CounterAction::scanned);
    // Both the code and the text to remove must include the first digit. If it were missing from
    // the second, it would stay behind in the field.
    EXPECT_EQ(outcome.code, text);
    EXPECT_EQ(outcome.typedIntoField, text);
}

TEST(CounterScanUnderDialog, KeysUnderADialogFormNoCode)
{
    ManualClock clock(QDateTime(QDate(2026, 6, 15), QTime(12, 0)));
    CounterKeyHook hook(clock);
    for (const QChar c : QStringLiteral("ABC123")) {
        // This pace would count as a scan outside a dialog, so the dialog is the only reason that
        // no code comes out.
        clock.advanceMs(10);
        hook.handle(press(c.unicode(), QString(c)), dialog());
    }
    clock.advanceMs(10);
    EXPECT_FALSE(hook.handle(press(Qt::Key_Return, QStringLiteral("\r")), dialog()).handled);
    // An empty buffer shows that the characters were not even collected, so they cannot join a
    // later scan once the dialog closes.
    EXPECT_TRUE(hook.scanBuffer().isEmpty());
}

// focus is where the cursor should go, with none meaning that it stays. act is what the key
// triggers at the stop. A key on a save button can be swallowed with neither.
struct StopCase
{
    const char *name;
    CounterStop stop;
    int key;
    CounterStopContext context;
    CounterStop focus;
    CounterStopOutcome::Act act;
    bool handled;
};

class CounterStopTest : public ::testing::TestWithParam<StopCase>
{
};

TEST_P(CounterStopTest, TheFocusMovesAsTheTableSays)
{
    const StopCase &c = GetParam();
    // The press carries no text or modifiers, so the result rests on the stop, the key and the
    // context alone.
    const CounterStopOutcome outcome = counterStopKey(c.stop, press(c.key), c.context);
    EXPECT_EQ(outcome.focus, c.focus);
    EXPECT_EQ(outcome.act, c.act);
    EXPECT_EQ(outcome.handled, c.handled);
}

// The flags go by position: caret at start, caret at end, doctor set, saving. Reordering the
// struct's fields would silently change what these constants mean. With the first two false, the
// caret stands between characters.
constexpr CounterStopContext kCaretInside { false, false, false, false };
constexpr CounterStopContext kCaretAtEnd { false, true, false, false };
constexpr CounterStopContext kCaretAtStart { true, false, false, false };
// Start and end are both true when the caret is in an empty field.
constexpr CounterStopContext kDoctorSet { true, true, true, false };
constexpr CounterStopContext kSaving { true, true, false, true };
constexpr CounterStopContext kPlain {};
using Act = CounterStopOutcome::Act;

// Left and Right leave the discount and charges fields only from the matching end of the text, so
// they can still move the caret inside a number. Right on the customer and Left on the doctor move
// on even from the middle of the text. Enter on the customer goes to the doctor, or straight to
// the search once a doctor is set. While a save is running, Enter on the save button is handled
// but does nothing, so a second save cannot start from there.
INSTANTIATE_TEST_SUITE_P(Stops, CounterStopTest,
    ::testing::Values(StopCase { "customer_right", CounterStop::customer, Qt::Key_Right, kCaretInside,
                          CounterStop::doctor, Act::none, true },
        StopCase { "customer_tab", CounterStop::customer, Qt::Key_Tab, kPlain, CounterStop::doctor, Act::none, true },
        StopCase { "customer_down", CounterStop::customer, Qt::Key_Down, kPlain, CounterStop::search, Act::none, true },
        StopCase { "customer_enter_no_doctor", CounterStop::customer, Qt::Key_Return, kPlain, CounterStop::doctor,
            Act::none, true },
        StopCase { "customer_enter_doctor", CounterStop::customer, Qt::Key_Enter, kDoctorSet, CounterStop::search,
            Act::none, true },
        StopCase {
            "customer_left_types", CounterStop::customer, Qt::Key_Left, kPlain, CounterStop::none, Act::none, false },
        StopCase {
            "doctor_left", CounterStop::doctor, Qt::Key_Left, kCaretInside, CounterStop::customer, Act::none, true },
        StopCase { "doctor_escape", CounterStop::doctor, Qt::Key_Escape, kPlain, CounterStop::search, Act::none, true },
        StopCase { "add_right", CounterStop::addItem, Qt::Key_Right, kPlain, CounterStop::scan, Act::none, true },
        StopCase { "add_space", CounterStop::addItem, Qt::Key_Space, kPlain, CounterStop::none, Act::openSearch, true },
        StopCase { "scan_enter", CounterStop::scan, Qt::Key_Return, kPlain, CounterStop::none, Act::openCamera, true },
        StopCase { "scan_down", CounterStop::scan, Qt::Key_Down, kPlain, CounterStop::discount, Act::none, true },
        StopCase { "discount_right_inside", CounterStop::discount, Qt::Key_Right, kCaretInside, CounterStop::none,
            Act::none, false },
        StopCase { "discount_right_end", CounterStop::discount, Qt::Key_Right, kCaretAtEnd, CounterStop::charges,
            Act::none, true },
        StopCase { "discount_left_start", CounterStop::discount, Qt::Key_Left, kCaretAtStart, CounterStop::scan,
            Act::none, true },
        StopCase { "discount_enter", CounterStop::discount, Qt::Key_Return, kPlain, CounterStop::printAndSave,
            Act::none, true },
        StopCase { "charges_left_start", CounterStop::charges, Qt::Key_Left, kCaretAtStart, CounterStop::discount,
            Act::none, true },
        StopCase { "charges_up", CounterStop::charges, Qt::Key_Up, kPlain, CounterStop::discount, Act::none, true },
        StopCase { "save_enter", CounterStop::save, Qt::Key_Return, kPlain, CounterStop::none, Act::save, true },
        StopCase {
            "save_enter_while_saving", CounterStop::save, Qt::Key_Return, kSaving, CounterStop::none, Act::none, true },
        StopCase { "print_space", CounterStop::printAndSave, Qt::Key_Space, kPlain, CounterStop::none,
            Act::saveAndPrint, true },
        StopCase { "print_left", CounterStop::printAndSave, Qt::Key_Left, kPlain, CounterStop::save, Act::none, true }),
    test::CaseNamed {});

} // namespace
