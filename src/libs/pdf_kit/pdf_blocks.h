// The blocks a page is built of: text measured with the font metrics, rows and columns,
// boxes with fill, borders and rounded corners, rules, gaps, images, QR codes and
// Code 128 barcodes drawn as vector shapes.
//
// A block is laid out under width constraints (its height follows its content), then
// painted at a position. Blocks keep their last layout, so one block object belongs to
// one document being built; they are cheap to make.
#pragma once

#include "libs/pdf_kit/pdf_image.h"
#include "libs/pdf_kit/pdf_types.h"

#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QString>

#include <memory>
#include <optional>
#include <vector>

namespace tarvello::pdf {

class Canvas;
class Document;
class Block;
using BlockPtr = std::shared_ptr<Block>;

// The two parts of a block broken at a page end: `head` fits the space that was
// offered, `tail` holds the rest. Both are set.
struct BlockSplit
{
    BlockPtr head;
    BlockPtr tail;
};

class Block
{
public:
    virtual ~Block() = default;
    // Lays the block out and returns its size; the width lies within the constraints.
    virtual Size layout(Document &document, Constraints constraints) = 0;
    // Paints the last layout with its top left corner at (x, y).
    virtual void paint(Canvas &canvas, double x, double y) const = 0;
    // The width the block takes when nothing limits it (text on one line).
    virtual double intrinsicWidth(Document &document) = 0;
    // Breaks a block that was just laid out so that its head is at most `height` tall.
    // Nothing when the block cannot be broken there: it cannot be broken at all, not
    // even its first piece fits, or all of it fits.
    virtual std::optional<BlockSplit> split(Document &document, double height);
    // A gap that a page layout drops at the top of a new page.
    virtual bool isGap() const { return false; }

    const Size &size() const { return _size; }

protected:
    Size _size;
};

// Text in one style, wrapped at blanks to the width it gets (a word longer than the
// line is broken between characters, never inside one). Line feeds start new lines. With `maxLines`
// above 0 the text stops there and its last line ends with "...".
class Text final : public Block
{
public:
    Text(QString text, TextStyle style, HAlign align = HAlign::left, int maxLines = 0);
    Size layout(Document &document, Constraints constraints) override;
    void paint(Canvas &canvas, double x, double y) const override;
    double intrinsicWidth(Document &document) override;
    std::optional<BlockSplit> split(Document &document, double height) override;

    // The laid-out lines.
    const QList<QString> &lines() const { return _lines; }

private:
    Text(QList<QString> lines, QList<double> widths, TextStyle style, HAlign align, double width);
    QList<QString> wrapParagraph(Document &document, const QString &paragraph, double maxWidth) const;

    QString _text;
    TextStyle _style;
    HAlign _align;
    int _maxLines;
    QList<QString> _lines;
    QList<double> _widths;
    bool _prewrapped = false;
};

// Empty space of a fixed size.
class Gap final : public Block
{
public:
    Gap(double width, double height);
    static BlockPtr vertical(double height) { return std::make_shared<Gap>(0.0, height); }
    static BlockPtr horizontal(double width) { return std::make_shared<Gap>(width, 0.0); }
    Size layout(Document &, Constraints constraints) override;
    void paint(Canvas &, double, double) const override { }
    double intrinsicWidth(Document &) override { return _width; }
    bool isGap() const override { return true; }

private:
    double _width;
    double _height;
};

// Children stacked top to bottom. Children are laid out loose (as wide as they need, at
// most the column's width), or at the column's full width with CrossAlign::stretch.
// With a minimum height the free length is spread as `main` says.
class Column final : public Block
{
public:
    explicit Column(std::vector<BlockPtr> children, CrossAlign cross = CrossAlign::start,
        MainAlign main = MainAlign::start, double minHeight = 0.0);
    Size layout(Document &document, Constraints constraints) override;
    void paint(Canvas &canvas, double x, double y) const override;
    double intrinsicWidth(Document &document) override;
    std::optional<BlockSplit> split(Document &document, double height) override;

private:
    std::vector<BlockPtr> _children;
    CrossAlign _cross;
    MainAlign _main;
    double _minHeight;
    std::vector<Size> _placed; // x offset in width, y offset in height
};

// Children side by side. A child with a flex above 0 takes that share of the width the
// fixed children leave; a row with such children (or with `main` other than start) is
// as wide as it may be.
class Row final : public Block
{
public:
    struct Child
    {
        BlockPtr block;
        double flex = 0.0;
    };
    explicit Row(std::vector<Child> children, CrossAlign cross = CrossAlign::start, MainAlign main = MainAlign::start);
    Size layout(Document &document, Constraints constraints) override;
    void paint(Canvas &canvas, double x, double y) const override;
    double intrinsicWidth(Document &document) override;

private:
    std::vector<Child> _children;
    CrossAlign _cross;
    MainAlign _main;
    std::vector<Size> _placed;
};

// The look of a Box.
struct BoxStyle
{
    Insets padding;
    Insets margin;
    std::optional<Color> fill;
    Borders borders;
    double radius = 0.0;
    bool circle = false;
    std::optional<double> width;
    std::optional<double> height;
    // Set: the child is laid out loose and placed so inside the box (centred vertically
    // with `centerVertically`). Unset: the child takes the box's inner width.
    std::optional<HAlign> align;
    bool centerVertically = false;
    // The box takes the whole width it may.
    bool expand = false;
};

// A child inside padding, fill, borders and a margin. Uniform borders follow rounded
// corners; borders that differ per side are drawn as straight edges.
class Box final : public Block
{
public:
    Box(BlockPtr child, BoxStyle style);
    Size layout(Document &document, Constraints constraints) override;
    void paint(Canvas &canvas, double x, double y) const override;
    double intrinsicWidth(Document &document) override;

private:
    BlockPtr _child;
    BoxStyle _style;
    Size _childSize;
    Size _boxSize;
};

// A horizontal rule across the width it gets, centred in a band `band` high (at least
// its thickness).
class HorizontalRule final : public Block
{
public:
    HorizontalRule(Stroke stroke, double band = 0.0, std::optional<double> width = std::nullopt);
    Size layout(Document &document, Constraints constraints) override;
    void paint(Canvas &canvas, double x, double y) const override;
    double intrinsicWidth(Document &) override { return _width.value_or(0.0); }

private:
    Stroke _stroke;
    double _band;
    std::optional<double> _width;
};

// A vertical rule of a fixed height.
class VerticalRule final : public Block
{
public:
    VerticalRule(Stroke stroke, double height);
    Size layout(Document &, Constraints constraints) override;
    void paint(Canvas &canvas, double x, double y) const override;
    double intrinsicWidth(Document &) override { return _stroke.width; }

private:
    Stroke _stroke;
    double _height;
};

// A decoded image scaled to fit `boxWidth` x `boxHeight` with its proportions kept
// (an unset width leaves only the height and the constraints to fit).
class ImageBlock final : public Block
{
public:
    ImageBlock(Image image, std::optional<double> boxWidth, double boxHeight);
    Size layout(Document &document, Constraints constraints) override;
    void paint(Canvas &canvas, double x, double y) const override;
    double intrinsicWidth(Document &) override;

private:
    Image _image;
    std::optional<double> _boxWidth;
    double _boxHeight;
};

enum class QrErrorCorrection { low, medium, quartile, high };

// A QR code of the UTF-8 bytes of `data`, `side` x `side`, modules drawn as squares.
// Data too long for a QR code leaves the square empty.
class QrCode final : public Block
{
public:
    QrCode(const QString &data, double side, QrErrorCorrection level = QrErrorCorrection::low, Color color = black);
    Size layout(Document &, Constraints constraints) override;
    void paint(Canvas &canvas, double x, double y) const override;
    double intrinsicWidth(Document &) override { return _side; }

    int modules() const { return _modules; }

private:
    double _side;
    Color _color;
    int _modules = 0;
    std::vector<bool> _dark;
};

// A Code 128 barcode of `data` without human-readable text, stretched to the size.
// Data that Code 128 cannot carry leaves the area empty.
class Code128 final : public Block
{
public:
    Code128(const QString &data, double width, double height, Color color = black);
    Size layout(Document &, Constraints constraints) override;
    void paint(Canvas &canvas, double x, double y) const override;
    double intrinsicWidth(Document &) override { return _width; }

    bool isEmpty() const { return _bars.empty(); }

private:
    struct Bar
    {
        double x;
        double width;
    };
    double _width;
    double _height;
    Color _color;
    std::vector<Bar> _bars; // in 0..1 of the width
};

} // namespace tarvello::pdf
