// The value types of the PDF layout kit: colours, insets, strokes, text styles, sizes
// and the width constraints that blocks are laid out under. All lengths are in points.
#pragma once

#include <QtCore/QtGlobal>

#include <algorithm>
#include <limits>
#include <optional>

namespace tarvello::pdf {

// An RGB colour with channels from 0 to 1 and an alpha that the canvas honours.
struct Color
{
    double r = 0.0;
    double g = 0.0;
    double b = 0.0;
    double a = 1.0;

    // 0xRRGGBB.
    static constexpr Color rgb(quint32 hex)
    {
        return { double((hex >> 16) & 0xFF) / 255.0, double((hex >> 8) & 0xFF) / 255.0, double(hex & 0xFF) / 255.0,
            1.0 };
    }
    // 0xAARRGGBB.
    static constexpr Color argb(quint32 hex)
    {
        Color color = rgb(hex & 0xFFFFFF);
        color.a = double((hex >> 24) & 0xFF) / 255.0;
        return color;
    }
    bool operator==(const Color &) const = default;
};

inline constexpr Color black = Color::rgb(0x000000);
inline constexpr Color white = Color::rgb(0xFFFFFF);

struct Insets
{
    double left = 0.0;
    double top = 0.0;
    double right = 0.0;
    double bottom = 0.0;

    static constexpr Insets all(double value) { return { value, value, value, value }; }
    static constexpr Insets symmetric(double horizontal, double vertical)
    {
        return { horizontal, vertical, horizontal, vertical };
    }
    constexpr double horizontal() const { return left + right; }
    constexpr double vertical() const { return top + bottom; }
};

// A line: nothing is drawn when the width is 0. `dash` and `gap` make it dashed.
struct Stroke
{
    double width = 0.0;
    Color color = black;
    double dash = 0.0;
    double gap = 0.0;

    constexpr bool visible() const { return width > 0.0; }
    static constexpr Stroke solid(double width, Color color) { return { width, color, 0.0, 0.0 }; }
    bool operator==(const Stroke &) const = default;
};

struct Borders
{
    Stroke left;
    Stroke top;
    Stroke right;
    Stroke bottom;

    static constexpr Borders all(double width, Color color)
    {
        const Stroke side = Stroke::solid(width, color);
        return { side, side, side, side };
    }
    constexpr bool uniform() const { return left == top && top == right && right == bottom; }
    constexpr bool any() const { return left.visible() || top.visible() || right.visible() || bottom.visible(); }
};

struct TextStyle
{
    double size = 10.0;
    bool bold = false;
    Color color = black;
    double letterSpacing = 0.0;
};

enum class HAlign { left, center, right };
// Where children sit across a row (vertically) or a column (horizontally).
enum class CrossAlign { start, center, end, stretch };
// How the free length along a row or column is spread.
enum class MainAlign { start, center, end, spaceBetween };

struct Size
{
    double width = 0.0;
    double height = 0.0;
};

// The widths a block may take. Heights are never constrained: content grows downwards
// and the page layouts break it.
struct Constraints
{
    double minWidth = 0.0;
    double maxWidth = std::numeric_limits<double>::infinity();

    static constexpr Constraints tight(double width) { return { width, width }; }
    static constexpr Constraints loose(double width) { return { 0.0, width }; }
    constexpr bool isTight() const { return minWidth >= maxWidth; }
    constexpr Constraints loosened() const { return { 0.0, maxWidth }; }
    constexpr Constraints deflated(double by) const
    {
        return { std::max(0.0, minWidth - by), std::max(0.0, maxWidth - by) };
    }
    constexpr double constrain(double width) const { return std::clamp(width, minWidth, std::max(minWidth, maxWidth)); }
};

} // namespace tarvello::pdf
