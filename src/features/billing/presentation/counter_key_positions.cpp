// Key positions from native scan codes.
#include "features/billing/presentation/counter_key_positions.h"

#include <QtGui/QKeyEvent>

namespace tarvello {

namespace {

// Turns a native scan code into a counter key position by searching the table of the given scheme.
// The event overload takes the code from the event and the scheme from the build, then calls the
// two-argument overload, which can be used with either scheme on any platform. A code outside the
// tables gives none.
struct PositionCode
{
    quint32 code;
    CounterKeyPosition position;
};

// X keycodes: the evdev code plus 8.
constexpr PositionCode kXkb[] = { { 67, CounterKeyPosition::f1 }, { 68, CounterKeyPosition::f2 },
    { 69, CounterKeyPosition::f3 }, { 72, CounterKeyPosition::f6 }, { 118, CounterKeyPosition::insert },
    { 38, CounterKeyPosition::a }, { 54, CounterKeyPosition::c }, { 40, CounterKeyPosition::d },
    { 64, CounterKeyPosition::leftAlt }, { 108, CounterKeyPosition::rightAlt } };

// Set-1 scan codes, with 0x100 marking an extended key (so Insert is not numpad 0).
constexpr PositionCode kWindows[] = { { 0x3B, CounterKeyPosition::f1 }, { 0x3C, CounterKeyPosition::f2 },
    { 0x3D, CounterKeyPosition::f3 }, { 0x40, CounterKeyPosition::f6 }, { 0x152, CounterKeyPosition::insert },
    { 0x1E, CounterKeyPosition::a }, { 0x2E, CounterKeyPosition::c }, { 0x20, CounterKeyPosition::d },
    { 0x38, CounterKeyPosition::leftAlt }, { 0x138, CounterKeyPosition::rightAlt } };

template<std::size_t N> CounterKeyPosition find(const PositionCode (&table)[N], quint32 code)
{
    // Codes must match in full: under the Windows scheme 0x152 gives insert, while 0x52 has no
    // entry and falls through to none.
    for (const PositionCode &entry : table)
        if (entry.code == code)
            return entry.position;
    return CounterKeyPosition::none;
}

} // namespace

ScanCodeScheme nativeScanCodeScheme()
{
#if defined(Q_OS_WIN)
    return ScanCodeScheme::windows;
#elif defined(Q_OS_LINUX) || defined(Q_OS_FREEBSD)
    return ScanCodeScheme::xkb;
#else
    return ScanCodeScheme::none;
#endif
}

CounterKeyPosition counterKeyPosition(quint32 scanCode, ScanCodeScheme scheme)
{
    if (scanCode == 0)
        return CounterKeyPosition::none; // made by the program, or not known
    switch (scheme) {
    // There is no default label, so a compiler that warns about unhandled enum values can point
    // here when a scheme is added.
    case ScanCodeScheme::xkb:
        return find(kXkb, scanCode);
    case ScanCodeScheme::windows:
        return find(kWindows, scanCode);
    case ScanCodeScheme::none:
        break;
    }
    // Reached by the none scheme, since both table cases return by themselves.
    return CounterKeyPosition::none;
}

CounterKeyPosition counterKeyPosition(const QKeyEvent &event)
{
    return counterKeyPosition(event.nativeScanCode(), nativeScanCodeScheme());
}

} // namespace tarvello
