// The counter's key hook, workspace shortcuts and focus-stop rules.
#include "features/billing/domain/counter_keys.h"

namespace tarvello {

namespace {

// The caller decides which Alt counts: the hook passes a copy of the event whose `alt` also covers
// Alt keys it has tracked as held.
bool isPlus(const CounterKeyEvent &event)
{
    // The keypad plus counts whatever modifiers are down; the main-row plus only when neither Ctrl
    // nor Alt is, so that Ctrl and plus together stay free for other uses.
    if (event.key == Qt::Key_Plus && (event.keypad || !(event.ctrl || event.alt)))
        return true;
    // Catches layouts where the typed character is a plus although the key is reported under
    // another meaning.
    return event.text == QLatin1String("+") && !event.ctrl && !event.alt;
}

bool isMinus(const CounterKeyEvent &event)
{
    // Unlike plus, a main-row minus is recognised by its typed text alone; only the keypad key is
    // taken by its meaning.
    if (event.key == Qt::Key_Minus && event.keypad)
        return true;
    return event.text == QLatin1String("-") && !event.ctrl && !event.alt;
}

// A named key, by its meaning or by its position.
bool is(const CounterKeyEvent &event, int key, CounterKeyPosition position)
{
    // The `none` test matters: without it, an event of unknown position would match a shortcut
    // whose position is `none` too.
    return event.key == key || (event.position != CounterKeyPosition::none && event.position == position);
}

bool isEnter(const CounterKeyEvent &event)
{
    return event.key == Qt::Key_Return || event.key == Qt::Key_Enter;
}

CounterKeyOutcome acted(CounterAction action)
{
    CounterKeyOutcome outcome;
    outcome.action = action;
    outcome.handled = true;
    return outcome;
}

CounterKeyOutcome save(const CounterKeyContext &context)
{
    // Handled in every case, so F4 never reaches a control; it saves only when it may.
    CounterKeyOutcome outcome = acted(CounterAction::saveAndPrint);
    // Only the action is dropped; `handled` stays true from acted().
    if (context.isSaving || context.cartEmpty)
        outcome.action = CounterAction::none;
    return outcome;
}

CounterStopOutcome go(CounterStop stop, bool selectAll = false)
{
    CounterStopOutcome outcome;
    outcome.focus = stop;
    outcome.selectAll = selectAll;
    outcome.handled = true;
    return outcome;
}

// Passing `Act::none` is meaningful: the key is used up but nothing happens, which is how the save
// buttons swallow a press while a save is running.
CounterStopOutcome act(CounterStopOutcome::Act what)
{
    CounterStopOutcome outcome;
    outcome.act = what;
    outcome.handled = true;
    return outcome;
}

} // namespace

CounterKeyHook::CounterKeyHook(const Clock &clock)
    : _scanner(clock)
{ }

void CounterKeyHook::track(const CounterKeyEvent &event)
{
    using P = CounterKeyPosition;
    // A repeat counts as down, so holding Alt keeps its flag set; only a key-up clears it.
    const bool down = event.kind != CounterKeyEvent::Kind::up;
    // Qt gives both Alt keys one meaning; the right one of many layouts means AltGr.
    if (event.position == P::leftAlt || (event.key == Qt::Key_Alt && event.position != P::rightAlt))
        _leftAltHeld = down;
    else if (event.position == P::rightAlt || event.key == Qt::Key_AltGr)
        _rightAltHeld = down;
}

// Without this, an Alt whose key-up went to another window would stay held here, and a plain A
// typed later would open the search.
void CounterKeyHook::releaseAll()
{
    _leftAltHeld = false;
    _rightAltHeld = false;
}

CounterKeyOutcome CounterKeyHook::handle(const CounterKeyEvent &event, const CounterKeyContext &context)
{
    // Runs before both early returns, so that Alt key-ups, and Alt keys pressed while a dialog is
    // open, still update the held flags.
    track(event);
    if (event.kind != CounterKeyEvent::Kind::down)
        return {};
    // A dialog of the counter has the keys: F4 must not save under it, and its typing is
    // no scan.
    if (context.dialogOpen)
        return {};
    using P = CounterKeyPosition;
    const int key = event.key;
    // A copy, so that isPlus() and isMinus() see the tracked Alt as well while `event` keeps what
    // the window system reported.
    CounterKeyEvent held = event;
    held.alt = event.alt || _leftAltHeld || _rightAltHeld;
    const bool alt = held.alt;
    // The shortcuts return before the scanner is asked, so their keys neither join the scan buffer
    // nor count in its gap timing.
    if (is(event, Qt::Key_F2, P::f2) || is(event, Qt::Key_Insert, P::insert) || (alt && is(event, Qt::Key_A, P::a)))
        return acted(CounterAction::openSearch);
    // Plus is a shortcut only outside text inputs; inside one it remains an ordinary character and
    // goes on to the scanner. The same holds for minus below.
    if (is(event, Qt::Key_F1, P::f1) || (alt && is(event, Qt::Key_C, P::c))
        || (isPlus(held) && !context.textInputFocused))
        return acted(CounterAction::focusCustomer);
    if (is(event, Qt::Key_F3, P::f3) || (alt && is(event, Qt::Key_D, P::d)))
        return acted(CounterAction::showDoctor);
    if (key == Qt::Key_F4)
        return save(context);
    if (is(event, Qt::Key_F6, P::f6) || (isMinus(held) && !context.textInputFocused))
        return acted(CounterAction::focusDiscount);
    // With the search closed, Escape falls through to the scanner as an ordinary key and is left
    // unhandled.
    if (key == Qt::Key_Escape && context.searchOpen)
        return acted(CounterAction::closeSearch);

    // Only the main Return ends a scan; the keypad's Enter is passed on like any other key.
    const bool mainEnter = key == Qt::Key_Return && !event.keypad;
    // Copied now because keyDown() empties the buffer on Enter. It is also untrimmed, unlike the
    // returned code, so it matches exactly what was typed into a field.
    const QString before = _scanner.buffer();
    const std::optional<QString> code = _scanner.keyDown(mainEnter
            ? ScanAssembler::Key::enter
            : (event.text.isEmpty() ? ScanAssembler::Key::other : ScanAssembler::Key::character),
        event.text, event.timestampMs);
    // When the buffer is no longer than this key's text, the key began the burst and sets the
    // flag; later keys can only clear it. For "A" then "B" the sizes are 1 and 2, so "A" sets it
    // and "B" keeps it only if a text input still has the focus. One character typed elsewhere
    // therefore means nothing is taken back out.
    if (!mainEnter) {
        // A burst starts afresh whenever the buffer was emptied by a pause.
        if (_scanner.buffer().size() <= event.text.size())
            _bufferTypedIntoField = context.textInputFocused;
        else
            _bufferTypedIntoField = _bufferTypedIntoField && context.textInputFocused;
        return {};
    }
    // An Enter that completes no scan stays unhandled, so it still acts in the focused control.
    if (!code)
        return {};
    CounterKeyOutcome outcome = acted(CounterAction::scanned);
    outcome.code = *code;
    if (_bufferTypedIntoField)
        outcome.typedIntoField = before;
    _bufferTypedIntoField = false;
    return outcome;
}

// Keeps no state: Alt is taken from the event alone, and there is no scanning, plus, minus or F6
// here. F4 follows the same save() rule as in the hook.
CounterKeyOutcome workspaceShortcut(const CounterKeyEvent &event, const CounterKeyContext &context)
{
    if (event.kind != CounterKeyEvent::Kind::down || context.dialogOpen)
        return {};
    const int key = event.key;
    if ((event.alt && is(event, Qt::Key_C, CounterKeyPosition::c)) || is(event, Qt::Key_F1, CounterKeyPosition::f1))
        return acted(CounterAction::focusCustomer);
    if ((event.alt && key == Qt::Key_D) || key == Qt::Key_F3)
        return acted(CounterAction::showDoctor);
    if ((event.alt && key == Qt::Key_A) || key == Qt::Key_F2 || key == Qt::Key_Insert)
        return acted(CounterAction::openSearch);
    if (key == Qt::Key_F4)
        return save(context);
    if (key == Qt::Key_Escape && context.searchOpen)
        return acted(CounterAction::closeSearch);
    return {};
}

QString takeScanOutOfField(const QString &text, int &caret, const QString &burst)
{
    // These bounds keep the start of the slice below at zero or more and its end within the text.
    if (burst.isEmpty() || caret < burst.size() || caret > text.size())
        return text;
    // Compares the characters just before the caret. With text "ab8901", caret 6 and burst "8901",
    // the slice starts at 2 and matches, leaving "ab" with the caret at 2.
    if (QStringView(text).mid(caret - burst.size(), burst.size()) != burst)
        return text;
    QString cleaned = text;
    cleaned.remove(caret - burst.size(), burst.size());
    // Must follow the removal, which still needs the old caret to find the burst.
    caret -= int(burst.size());
    return cleaned;
}

// Pure rule table: it returns what should happen and leaves moving the focus to the caller. A key
// without a rule comes back unhandled, so the control itself can use it.
CounterStopOutcome counterStopKey(CounterStop stop, const CounterKeyEvent &event, const CounterStopContext &context)
{
    if (event.kind != CounterKeyEvent::Kind::down)
        return {};
    const int key = event.key;
    const bool enter = isEnter(event);
    // Space presses only the button-like stops; the customer, doctor, discount and charges stops
    // test `enter` instead, so a space can be typed there.
    const bool press = enter || key == Qt::Key_Space;
    using Act = CounterStopOutcome::Act;
    switch (stop) {
    case CounterStop::customer:
        if (key == Qt::Key_Right || key == Qt::Key_Tab)
            return go(CounterStop::doctor);
        if (key == Qt::Key_Down || key == Qt::Key_PageDown)
            return go(CounterStop::search);
        // Enter skips the doctor stop once a doctor is chosen or typed, whereas Right and Tab
        // still go there.
        if (enter)
            return go(context.doctorChosenOrTyped ? CounterStop::search : CounterStop::doctor);
        break;
    case CounterStop::doctor:
        if (key == Qt::Key_Left)
            return go(CounterStop::customer);
        if (key == Qt::Key_Down || key == Qt::Key_PageDown || key == Qt::Key_Escape || enter)
            return go(CounterStop::search);
        break;
    case CounterStop::addItem:
        if (key == Qt::Key_Right)
            return go(CounterStop::scan);
        if (key == Qt::Key_Up)
            return go(CounterStop::customer);
        if (key == Qt::Key_Down)
            return go(CounterStop::discount);
        if (press)
            return act(Act::openSearch);
        break;
    case CounterStop::scan:
        if (key == Qt::Key_Left)
            return go(CounterStop::addItem);
        if (key == Qt::Key_Right || key == Qt::Key_Down)
            return go(CounterStop::discount);
        if (key == Qt::Key_Up)
            return go(CounterStop::customer);
        if (press)
            return act(Act::openCamera);
        break;
    case CounterStop::discount:
        // Left and Right leave the field only from the matching end of its text; elsewhere they
        // are unhandled and can move the caret. Moving between discount and charges this way
        // selects the new field's text, so typing replaces it.
        if (key == Qt::Key_Right && context.caretAtEnd)
            return go(CounterStop::charges, true);
        if (key == Qt::Key_Left && context.caretAtStart)
            return go(CounterStop::scan);
        if (enter || key == Qt::Key_Down)
            return go(CounterStop::printAndSave);
        if (key == Qt::Key_Up)
            return go(CounterStop::scan);
        break;
    case CounterStop::charges:
        if (key == Qt::Key_Left && context.caretAtStart)
            return go(CounterStop::discount, true);
        if (enter || key == Qt::Key_Down)
            return go(CounterStop::printAndSave);
        if (key == Qt::Key_Up)
            return go(CounterStop::discount);
        break;
    case CounterStop::save:
        if (key == Qt::Key_Right)
            return go(CounterStop::printAndSave);
        if (key == Qt::Key_Up)
            return go(CounterStop::discount);
        // While a save runs, the press is still used up but asks for nothing, so a second Enter
        // cannot start another save. The print-and-save stop does the same.
        if (press)
            return act(context.isSaving ? Act::none : Act::save);
        break;
    case CounterStop::printAndSave:
        if (key == Qt::Key_Left)
            return go(CounterStop::save);
        if (key == Qt::Key_Up)
            return go(CounterStop::discount);
        if (press)
            return act(context.isSaving ? Act::none : Act::saveAndPrint);
        break;
    case CounterStop::none:
    // The search has no rules here, so its keys are reported as unhandled.
    case CounterStop::search:
        break;
    }
    return {};
}

} // namespace tarvello
