// The billing counter's fixed keys: the screen-wide hook (shortcuts first, then the
// wedge scanner's bursts), the focus stops' rules, and what a recognised scan takes back
// out of the field it was typed into. Widget-free: keys arrive as plain descriptions.
#pragma once

#include "features/billing/domain/counter_scan.h"

#include <QtCore/QString>
#include <QtCore/Qt>

#include <optional>

namespace tarvello {

class Clock;

// The keys the counter also knows by where they sit on the keyboard, so that its
// shortcuts work under any keyboard layout (a Devanagari or Cyrillic one, say).
enum class CounterKeyPosition { none, f1, f2, f3, f6, insert, a, c, d, leftAlt, rightAlt };

// One key event as the hook sees it.
struct CounterKeyEvent
{
    enum class Kind { down, repeat, up };
    Kind kind = Kind::down;
    int key = 0; // Qt::Key: the key's meaning under the current layout
    CounterKeyPosition position = CounterKeyPosition::none; // where the key sits, when known
    QString text; // the typed character of a key-down, if any
    bool ctrl = false; // Control or Meta
    bool alt = false;
    bool keypad = false;
    quint64 timestampMs = 0; // the window system's stamp of the event (0: none)
};

// What the counter is doing when the key arrives.
struct CounterKeyContext
{
    bool textInputFocused = false;
    bool searchOpen = false;
    bool dialogOpen = false; // one of the counter's dialogs is over it
    bool isSaving = false;
    bool cartEmpty = true;
};

enum class CounterAction {
    none,
    openSearch,
    focusCustomer, // with the customer name selected
    showDoctor, // open the doctor area and focus its field
    saveAndPrint,
    focusDiscount, // with its text selected
    closeSearch,
    scanned, // `code` holds the code
};

struct CounterKeyOutcome
{
    CounterAction action = CounterAction::none;
    bool handled = false; // used up: it does not act in the focused control as well
    QString code;
    // A scan typed into a focused field left these characters at the field's caret; they
    // are to be taken back out (see takeScanOutOfField).
    QString typedIntoField;
};

// The screen-wide hook. Sees every key of the application while the counter is shown.
class CounterKeyHook
{
public:
    explicit CounterKeyHook(const Clock &clock);

    // Every key-down, repeat and key-up: tracks the Alt keys held, then (key-downs only)
    // applies the counter's rules. Alt counts as held when the event says so, or when a
    // left or right Alt key (by meaning or by position) went down and has not come up.
    CounterKeyOutcome handle(const CounterKeyEvent &event, const CounterKeyContext &context);
    // Tracks the Alt keys only (keys that go to one of the counter's dialogs).
    void track(const CounterKeyEvent &event);
    // Forgets the held keys, as when the window loses the keyboard (their key-ups go elsewhere).
    void releaseAll();

    const QString &scanBuffer() const { return _scanner.buffer(); }

private:
    ScanAssembler _scanner;
    bool _bufferTypedIntoField = false;
    bool _leftAltHeld = false;
    bool _rightAltHeld = false;
};

// The workspace's own shortcut handler (the focus path repeats the main shortcuts).
CounterKeyOutcome workspaceShortcut(const CounterKeyEvent &event, const CounterKeyContext &context);

// The field text once a scanned burst that was typed into it (ending at `caret`) is taken
// back out; the text unchanged when it does not hold the burst there. `caret` moves back.
QString takeScanOutOfField(const QString &text, int &caret, const QString &burst);

// The focus stops of the counter and where a key moves the focus from each.
enum class CounterStop {
    none,
    customer,
    doctor,
    search,
    addItem,
    scan,
    discount,
    charges,
    save,
    printAndSave,
};

struct CounterStopOutcome
{
    CounterStop focus = CounterStop::none; // where the focus goes (none: stays)
    bool selectAll = false; // the new field's whole text is selected
    enum class Act { none, openSearch, openCamera, save, saveAndPrint } act = Act::none;
    bool handled = false;
};

struct CounterStopContext
{
    bool caretAtStart = true; // of the focused field
    bool caretAtEnd = true;
    bool doctorChosenOrTyped = false; // the doctor field has text, or a doctor is chosen
    bool isSaving = false;
};

CounterStopOutcome counterStopKey(CounterStop stop, const CounterKeyEvent &event, const CounterStopContext &context);

} // namespace tarvello
