// Layout and painting of the basic blocks.
#include "libs/pdf_kit/pdf_blocks.h"

#include "libs/pdf_kit/pdf_document.h"

#include <QtCore/QTextBoundaryFinder>

#include <qrencode.h>
#include <zint.h>

#include <algorithm>
#include <cmath>
#include <numeric>

namespace tarvello::pdf {

namespace {

// A width limit that is not finite means the block may grow freely, so the layout code asks this
// before it fills or divides a width.
bool isFinite(double value)
{
    return std::isfinite(value);
}

// The offset of something `inner` wide inside `outer`, aligned as asked.
double alignOffset(double outer, double inner, HAlign align)
{
    // With outer 100 and inner 40 the offset is 0, 30 or 60. Content wider than its space starts
    // at the left edge whatever the alignment, since a negative offset is raised to 0.
    switch (align) {
    case HAlign::left:
        return 0.0;
    case HAlign::center:
        return std::max(0.0, (outer - inner) / 2.0);
    case HAlign::right:
        return std::max(0.0, outer - inner);
    }
    return 0.0;
}

// Stretch gives the same offset as start. In a Column the stretching is done by the child
// constraints; a Row does not resize its children for it, so there it acts as start.
double crossOffset(double outer, double inner, CrossAlign align)
{
    switch (align) {
    case CrossAlign::start:
    case CrossAlign::stretch:
        return 0.0;
    case CrossAlign::center:
        return std::max(0.0, (outer - inner) / 2.0);
    case CrossAlign::end:
        return std::max(0.0, outer - inner);
    }
    return 0.0;
}

const QString ellipsis = QStringLiteral("...");

// Where the first child starts along the main axis and the extra space between
// children, for `free` length left over by `count` children.
std::pair<double, double> spread(double free, std::size_t count, MainAlign main)
{
    // A free length of 30 among 4 children gives a start of 0 and 10 between them for
    // spaceBetween, or a start of 15 for center. A lone child with spaceBetween stays at the
    // start, which also avoids dividing by zero.
    switch (main) {
    case MainAlign::start:
        break;
    case MainAlign::center:
        return { free / 2.0, 0.0 };
    case MainAlign::end:
        return { free, 0.0 };
    case MainAlign::spaceBetween:
        return { 0.0, count > 1 ? free / double(count - 1) : 0.0 };
    }
    return { 0.0, 0.0 };
}

} // namespace

// The default for blocks that cannot be broken. Row and Box do not override it, so they stay whole
// at a page end, even when their children could be split.
std::optional<BlockSplit> Block::split(Document &, double)
{
    return std::nullopt;
}

// ---- Text ----

Text::Text(QString text, TextStyle style, HAlign align, int maxLines)
    : _text(std::move(text))
    , _style(style)
    , _align(align)
    , _maxLines(maxLines)
{ }

// Builds one half of a split text from lines that are already wrapped and measured. The size is
// set here, so the half has valid geometry before any further layout, and a later layout keeps
// these lines instead of wrapping again.
Text::Text(QList<QString> lines, QList<double> widths, TextStyle style, HAlign align, double width)
    : _style(style)
    , _align(align)
    , _maxLines(0)
    , _lines(std::move(lines))
    , _widths(std::move(widths))
    , _prewrapped(true)
{
    _size = { width, double(_lines.size()) * Document::lineHeight(_style) };
}

namespace {

// Where a line may be cut inside a word: between characters, never inside one (a
// conjunct, or a letter with its vowel signs).
QList<qsizetype> characterBreaks(const QString &word)
{
    // Each entry is the end of a character, counted in UTF-16 units from the start of the word. A
    // letter with a combining accent followed by x gives 2 and 3. The finder returns -1 past the
    // end, which stops the loop.
    QList<qsizetype> breaks;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, word);
    for (qsizetype at = finder.toNextBoundary(); at > 0 && at <= word.size(); at = finder.toNextBoundary())
        breaks.append(at);
    return breaks;
}

// A paragraph without the control characters no face draws (a tab stays: it prints as
// a blank).
QString withoutControls(QString paragraph)
{
    // Line feeds are gone by now because layout splits on them first. Carriage returns are removed
    // here, so text with CR LF line ends lays out like text with plain line feeds.
    paragraph.removeIf([](QChar c) { return c.unicode() < 0x20 && c != QLatin1Char('\t'); });
    return paragraph;
}

} // namespace

// Greedy wrapping: words join the current line while the measured result fits, and a word that
// does not fit starts a new line. The whole candidate is measured each time instead of adding up
// word widths. The result holds at least one line.
QList<QString> Text::wrapParagraph(Document &document, const QString &paragraph, double maxWidth) const
{
    if (!isFinite(maxWidth) || document.textWidth(paragraph, _style) <= maxWidth)
        return { paragraph };
    QList<QString> lines;
    QString line;
    // Breaks a word that is wider than a whole line between its characters: the longest
    // head that fits, found by halving.
    auto breakWord = [&](QString word) {
        // Each pass cuts one piece off the front. At least one character is taken even if it is
        // wider than the line, so the word shrinks on every pass and the loop ends.
        while (!word.isEmpty()) {
            const QList<qsizetype> breaks = characterBreaks(word);
            qsizetype low = 0;
            qsizetype high = breaks.size() - 1;
            while (low < high) {
                // Rounding up makes the search advance when low and high are neighbours. With
                // breaks 1, 2, 3, 4 and room for three characters, middle is 2 and fits, then 3
                // and does not, which leaves breaks[2], a cut after 3.
                const qsizetype middle = (low + high + 1) / 2;
                if (document.textWidth(word.left(breaks[middle]), _style) <= maxWidth)
                    low = middle;
                else
                    high = middle - 1;
            }
            // Without any boundary the rest of the word is taken whole, so breaks is not indexed
            // while empty.
            const qsizetype count = breaks.isEmpty() ? word.size() : breaks[low];
            const QString piece = word.left(count);
            word = word.mid(count);
            // The last piece becomes the current line rather than a finished one, so the next
            // words can still follow it.
            if (word.isEmpty())
                line = piece;
            else
                lines.append(piece);
        }
    };
    // Consecutive blanks produce empty words, which keep the extra blanks inside a line. Blanks at
    // the start of a wrapped line disappear, because an empty line takes the next word without a
    // separator.
    for (const QString &word : paragraph.split(QLatin1Char(' '))) {
        const QString candidate = line.isEmpty() ? word : line + QLatin1Char(' ') + word;
        if (document.textWidth(candidate, _style) <= maxWidth) {
            line = candidate;
            continue;
        }
        if (!line.isEmpty())
            lines.append(line);
        line.clear();
        if (document.textWidth(word, _style) <= maxWidth)
            line = word;
        else
            breakWord(word);
    }
    // The line still being filled has not been stored yet.
    lines.append(line);
    return lines;
}

Size Text::layout(Document &document, Constraints constraints)
{
    // The halves of a split text skip wrapping and truncation. Only their width is adapted to the
    // constraints below.
    if (!_prewrapped) {
        _lines.clear();
        for (const QString &paragraph : _text.split(QLatin1Char('\n')))
            _lines.append(wrapParagraph(document, withoutControls(paragraph), constraints.maxWidth));
        // Truncation comes before measuring, so the widths below include the ellipsis of the last
        // line.
        if (_maxLines > 0 && _lines.size() > _maxLines) {
            _lines.resize(_maxLines);
            QString &last = _lines.last();
            // Characters are dropped until the ellipsis fits as well. If even the ellipsis alone
            // is too wide, the line ends up as just the ellipsis.
            while (!last.isEmpty() && document.textWidth(last + ellipsis, _style) > constraints.maxWidth)
                last.chop(1);
            last = last.trimmed() + ellipsis;
        }
        _widths.clear();
        for (const QString &line : std::as_const(_lines))
            _widths.append(document.textWidth(line, _style));
    }
    const double widest = _widths.isEmpty() ? 0.0 : *std::max_element(_widths.cbegin(), _widths.cend());
    // The width can exceed the widest line when the constraints demand a minimum. That surplus is
    // what center and right alignment distribute in paint.
    _size = { constraints.constrain(widest), double(_lines.size()) * Document::lineHeight(_style) };
    return _size;
}

void Text::paint(Canvas &canvas, double x, double y) const
{
    const double lineHeight = Document::lineHeight(_style);
    for (qsizetype i = 0; i < _lines.size(); ++i) {
        const double offset = alignOffset(_size.width, _widths.value(i), _align);
        // Text is drawn from its baseline, so the baseline distance is added to the top of each
        // line.
        canvas.text(x + offset, y + double(i) * lineHeight + Document::baseline(_style), _lines[i], _style);
    }
}

// Only line feeds break the text here, so the result is the widest paragraph on a single line.
double Text::intrinsicWidth(Document &document)
{
    if (_prewrapped)
        return _widths.isEmpty() ? 0.0 : *std::max_element(_widths.cbegin(), _widths.cend());
    double widest = 0.0;
    for (const QString &paragraph : _text.split(QLatin1Char('\n')))
        widest = std::max(widest, document.textWidth(paragraph, _style));
    return widest;
}

std::optional<BlockSplit> Text::split(Document &, double height)
{
    // The small addition keeps rounding from losing a line when the height is an exact multiple of
    // the line height. A height of 50 with lines of 14 fits 3. No room for one line, or room for
    // all of them, means no split.
    const qsizetype fitting = qsizetype(std::floor(height / Document::lineHeight(_style) + 1e-9));
    if (fitting <= 0 || fitting >= _lines.size())
        return std::nullopt;
    // The constructor is private, which std::make_shared cannot reach, hence the plain new. Both
    // halves keep the full width of the original, so their lines stay aligned as before.
    auto head
        = std::shared_ptr<Text>(new Text(_lines.mid(0, fitting), _widths.mid(0, fitting), _style, _align, _size.width));
    auto tail = std::shared_ptr<Text>(new Text(_lines.mid(fitting), _widths.mid(fitting), _style, _align, _size.width));
    return BlockSplit { head, tail };
}

// ---- Gap ----

Gap::Gap(double width, double height)
    : _width(width)
    , _height(height)
{ }

Size Gap::layout(Document &, Constraints constraints)
{
    _size = { constraints.constrain(_width), _height };
    return _size;
}

// ---- Column ----

Column::Column(std::vector<BlockPtr> children, CrossAlign cross, MainAlign main, double minHeight)
    : _cross(cross)
    , _main(main)
    , _minHeight(minHeight)
{
    // Null children are dropped here, so the other methods can use each pointer without a check.
    for (BlockPtr &child : children) {
        if (child)
            _children.push_back(std::move(child));
    }
}

Size Column::layout(Document &document, Constraints constraints)
{
    // Stretching to an unlimited width is impossible, so in that case the children are laid out
    // loose.
    const bool stretch = _cross == CrossAlign::stretch && isFinite(constraints.maxWidth);
    const Constraints childConstraints = stretch ? Constraints::tight(constraints.maxWidth) : constraints.loosened();
    double widest = 0.0;
    double total = 0.0;
    std::vector<Size> sizes;
    sizes.reserve(_children.size());
    for (const BlockPtr &child : _children) {
        const Size size = child->layout(document, childConstraints);
        widest = std::max(widest, size.width);
        total += size.height;
        sizes.push_back(size);
    }
    const double width = stretch ? constraints.maxWidth : constraints.constrain(widest);
    // The minimum height can only add length. The free length passed to spread is therefore zero
    // or more, and it is zero without a minimum height above the content.
    const double height = std::max(total, _minHeight);
    auto [y, between] = spread(height - total, _children.size(), _main);
    // Rebuilt on every layout, with one entry per child in the same order. Paint relies on this,
    // so layout has to run before it.
    _placed.clear();
    for (const Size &size : sizes) {
        _placed.push_back({ crossOffset(width, size.width, _cross), y });
        y += size.height + between;
    }
    _size = { width, height };
    return _size;
}

void Column::paint(Canvas &canvas, double x, double y) const
{
    for (std::size_t i = 0; i < _children.size(); ++i)
        _children[i]->paint(canvas, x + _placed[i].width, y + _placed[i].height);
}

double Column::intrinsicWidth(Document &document)
{
    double widest = 0.0;
    for (const BlockPtr &child : _children)
        widest = std::max(widest, child->intrinsicWidth(document));
    return widest;
}

// Uses the child sizes of the last layout. With children of 20, 30 and 40 and a height of 60, the
// first two fit and the third is asked to split at 10; if it cannot, it moves to the tail whole.
std::optional<BlockSplit> Column::split(Document &document, double height)
{
    // Spread children or a minimum height tie the positions to the full height of the column, so
    // such a column is kept in one piece.
    if (_main != MainAlign::start || _minHeight > 0.0)
        return std::nullopt;
    double y = 0.0;
    for (std::size_t i = 0; i < _children.size(); ++i) {
        const double childHeight = _children[i]->size().height;
        // The tolerance keeps a child that fits exactly from being pushed out by rounding.
        if (y + childHeight <= height + 1e-6) {
            y += childHeight;
            continue;
        }
        std::vector<BlockPtr> head(_children.begin(), _children.begin() + qsizetype(i));
        std::vector<BlockPtr> tail;
        std::optional<BlockSplit> inner = _children[i]->split(document, height - y);
        if (inner) {
            head.push_back(inner->head);
            tail.push_back(inner->tail);
        } else {
            tail.push_back(_children[i]);
        }
        tail.insert(tail.end(), _children.begin() + qsizetype(i) + 1, _children.end());
        // Gaps directly after the break would only push the content of the next page down, so they
        // are removed. Gaps at the end of the head stay.
        while (!tail.empty() && tail.front()->isGap())
            tail.erase(tail.begin());
        // An empty head means not even part of the first child fits. An empty tail means that only
        // gaps were left over.
        if (head.empty() || tail.empty())
            return std::nullopt;
        // The new columns have no placements yet and must be laid out before painting. They share
        // the child blocks with this column, so laying them out also changes the children seen
        // through it.
        return BlockSplit { std::make_shared<Column>(std::move(head), _cross, _main),
            std::make_shared<Column>(std::move(tail), _cross, _main) };
    }
    return std::nullopt;
}

// ---- Row ----

Row::Row(std::vector<Child> children, CrossAlign cross, MainAlign main)
    : _cross(cross)
    , _main(main)
{
    for (Child &child : children) {
        if (child.block)
            _children.push_back(std::move(child));
    }
}

// Works in two passes, because the flexible children share what the fixed ones leave. A child with
// a flex of 0 or less counts as fixed.
Size Row::layout(Document &document, Constraints constraints)
{
    double totalFlex = 0.0;
    for (const Child &child : _children)
        totalFlex += std::max(0.0, child.flex);
    const bool bounded = isFinite(constraints.maxWidth);

    std::vector<Size> sizes(_children.size());
    double used = 0.0;
    for (std::size_t i = 0; i < _children.size(); ++i) {
        if (_children[i].flex > 0.0)
            continue;
        // Fixed children are served in order, each offered what the earlier ones left, so the
        // later ones are the first to be squeezed.
        const double room = bounded ? std::max(0.0, constraints.maxWidth - used) : constraints.maxWidth;
        sizes[i] = _children[i].block->layout(document, Constraints::loose(room));
        used += sizes[i].width;
    }
    if (totalFlex > 0.0) {
        const double free = bounded ? std::max(0.0, constraints.maxWidth - used) : 0.0;
        for (std::size_t i = 0; i < _children.size(); ++i) {
            if (_children[i].flex <= 0.0)
                continue;
            // With a limit of 300, 60 used by fixed children and flex values of 1 and 3, the
            // shares are 60 and 180. Without a limit there is nothing to divide, so each flexible
            // child gets its intrinsic width.
            const double share
                = bounded ? free * _children[i].flex / totalFlex : _children[i].block->intrinsicWidth(document);
            sizes[i] = _children[i].block->layout(document, Constraints::tight(share));
            used += sizes[i].width;
        }
    }
    const bool fill = bounded && (totalFlex > 0.0 || _main != MainAlign::start);
    const double width = fill ? constraints.maxWidth : constraints.constrain(used);
    double height = 0.0;
    for (const Size &size : sizes)
        height = std::max(height, size.height);

    // Children wider than the row leave a negative rest. It is raised to 0 so that they start at
    // the left edge and do not overlap through a negative spacing.
    auto [x, between] = spread(std::max(0.0, width - used), _children.size(), _main);
    _placed.clear();
    for (const Size &size : sizes) {
        _placed.push_back({ x, crossOffset(height, size.height, _cross) });
        x += size.width + between;
    }
    _size = { width, height };
    return _size;
}

void Row::paint(Canvas &canvas, double x, double y) const
{
    for (std::size_t i = 0; i < _children.size(); ++i)
        _children[i].block->paint(canvas, x + _placed[i].width, y + _placed[i].height);
}

double Row::intrinsicWidth(Document &document)
{
    double total = 0.0;
    for (const Child &child : _children)
        total += child.block->intrinsicWidth(document);
    return total;
}

// ---- Box ----

Box::Box(BlockPtr child, BoxStyle style)
    : _child(std::move(child))
    , _style(style)
{ }

// Works from the outside in: margins reduce the constraints, the box width is settled if it can
// be, and padding reduces what the child gets. The result is then added up outwards from the
// child.
Size Box::layout(Document &document, Constraints constraints)
{
    const Constraints outer = constraints.deflated(_style.margin.horizontal());
    const double padding = _style.padding.horizontal();
    // Stays unset when the box has neither a fixed width nor a finite width to expand into. The
    // box then wraps around its child.
    std::optional<double> boxWidth;
    if (_style.width)
        boxWidth = outer.constrain(*_style.width);
    else if (_style.expand && isFinite(outer.maxWidth))
        boxWidth = outer.maxWidth;

    // A box width of 180 with 10 of horizontal padding gives the child exactly 170, unless an
    // alignment loosens that.
    Constraints inner = boxWidth ? Constraints::tight(std::max(0.0, *boxWidth - padding)) : outer.deflated(padding);
    if (_style.align)
        inner = inner.loosened();
    _childSize = _child ? _child->layout(document, inner) : Size {};
    const double width = boxWidth ? *boxWidth : outer.constrain(_childSize.width + padding);
    const double height = _style.height ? *_style.height : _childSize.height + _style.padding.vertical();
    // The box size covers the area that is filled and bordered, while the block size adds the
    // margins. Paint needs the first and the parent needs the second.
    _boxSize = { width, height };
    _size = { width + _style.margin.horizontal(), height + _style.margin.vertical() };
    return _size;
}

// The order sets what covers what: the fill lies under the child, and the borders are drawn over
// both.
void Box::paint(Canvas &canvas, double x, double y) const
{
    const double left = x + _style.margin.left;
    const double top = y + _style.margin.top;
    const double width = _boxSize.width;
    const double height = _boxSize.height;
    if (_style.fill) {
        if (_style.circle)
            canvas.fillEllipse(left, top, width, height, *_style.fill);
        else
            canvas.fillRoundedRect(left, top, width, height, _style.radius, *_style.fill);
    }
    if (_child) {
        const double innerWidth = width - _style.padding.horizontal();
        const double innerHeight = height - _style.padding.vertical();
        const double dx = _style.align ? alignOffset(innerWidth, _childSize.width, *_style.align) : 0.0;
        const double dy = _style.centerVertically ? std::max(0.0, (innerHeight - _childSize.height) / 2.0) : 0.0;
        _child->paint(canvas, left + _style.padding.left + dx, top + _style.padding.top + dy);
    }
    const Borders &borders = _style.borders;
    if (!borders.any())
        return;
    if (borders.uniform()) {
        // Stroked along the inside of the edge, so the border never leaves the box.
        const double inset = borders.top.width / 2.0;
        // A border 2 wide has an inset of 1, so on a box 100 wide the stroked shape is 98 wide. A
        // radius of 8 becomes 7, which keeps the outer edge of the stroke on the rounded corner of
        // the fill.
        if (_style.circle)
            canvas.strokeEllipse(left + inset, top + inset, width - 2 * inset, height - 2 * inset, borders.top);
        else
            canvas.strokeRoundedRect(left + inset, top + inset, width - 2 * inset, height - 2 * inset,
                std::max(0.0, _style.radius - inset), borders.top);
        return;
    }
    // Each side is moved inwards by half its own thickness to stay inside the box. The lines run
    // the full length of their sides, so they meet in the corners.
    canvas.line(left, top + borders.top.width / 2.0, left + width, top + borders.top.width / 2.0, borders.top);
    canvas.line(left, top + height - borders.bottom.width / 2.0, left + width,
        top + height - borders.bottom.width / 2.0, borders.bottom);
    canvas.line(left + borders.left.width / 2.0, top, left + borders.left.width / 2.0, top + height, borders.left);
    canvas.line(left + width - borders.right.width / 2.0, top, left + width - borders.right.width / 2.0, top + height,
        borders.right);
}

double Box::intrinsicWidth(Document &document)
{
    // A fixed width already includes the padding, so only the margins are added.
    if (_style.width)
        return *_style.width + _style.margin.horizontal();
    const double child = _child ? _child->intrinsicWidth(document) : 0.0;
    return child + _style.padding.horizontal() + _style.margin.horizontal();
}

// ---- Rules ----

HorizontalRule::HorizontalRule(Stroke stroke, double band, std::optional<double> width)
    : _stroke(stroke)
    , _band(std::max(band, stroke.width))
    , _width(width)
{ }

Size HorizontalRule::layout(Document &, Constraints constraints)
{
    // Without a finite limit there is no width to run across, so the rule falls back to the
    // minimum width.
    const double width = _width ? constraints.constrain(*_width)
                                : (isFinite(constraints.maxWidth) ? constraints.maxWidth : constraints.minWidth);
    _size = { width, _band };
    return _size;
}

void HorizontalRule::paint(Canvas &canvas, double x, double y) const
{
    canvas.line(x, y + _band / 2.0, x + _size.width, y + _band / 2.0, _stroke);
}

VerticalRule::VerticalRule(Stroke stroke, double height)
    : _stroke(stroke)
    , _height(height)
{ }

Size VerticalRule::layout(Document &, Constraints constraints)
{
    _size = { constraints.constrain(_stroke.width), _height };
    return _size;
}

void VerticalRule::paint(Canvas &canvas, double x, double y) const
{
    canvas.line(x + _size.width / 2.0, y, x + _size.width / 2.0, y + _height, _stroke);
}

// ---- Image ----

ImageBlock::ImageBlock(Image image, std::optional<double> boxWidth, double boxHeight)
    : _image(std::move(image))
    , _boxWidth(boxWidth)
    , _boxHeight(boxHeight)
{ }

Size ImageBlock::layout(Document &, Constraints constraints)
{
    double height = _boxHeight;
    double width = height * _image.aspectRatio();
    // Both the requested box width and the constraints limit the image, whichever is narrower.
    const double maxWidth = std::min(_boxWidth.value_or(constraints.maxWidth), constraints.maxWidth);
    // The height is tried first and the width corrects it. An image twice as wide as high in a
    // height of 50 would be 100 wide; with a limit of 60 it becomes 60 by 30.
    if (width > maxWidth) {
        width = maxWidth;
        height = width / _image.aspectRatio();
    }
    _size = { width, height };
    return _size;
}

void ImageBlock::paint(Canvas &canvas, double x, double y) const
{
    canvas.image(_image, x, y, _size.width, _size.height);
}

double ImageBlock::intrinsicWidth(Document &)
{
    const double width = _boxHeight * _image.aspectRatio();
    return _boxWidth ? std::min(width, *_boxWidth) : width;
}

// ---- QR code ----

QrCode::QrCode(const QString &data, double side, QrErrorCorrection level, Color color)
    : _side(side)
    , _color(color)
{
    const QByteArray bytes = data.toUtf8();
    // Indexed by the value of QrErrorCorrection, so the order here must match the order of that
    // enum.
    static constexpr QRecLevel levels[] = { QR_ECLEVEL_L, QR_ECLEVEL_M, QR_ECLEVEL_Q, QR_ECLEVEL_H };
    // Empty data skips the encoder. Version 0 lets the library choose the smallest symbol that
    // holds the bytes at the given level.
    QRcode *code = bytes.isEmpty()
        ? nullptr
        : QRcode_encodeData(
            int(bytes.size()), reinterpret_cast<const unsigned char *>(bytes.constData()), 0, levels[int(level)]);
    // The module count stays 0, which paint takes as nothing to draw.
    if (!code)
        return;
    _modules = code->width;
    _dark.resize(std::size_t(_modules) * std::size_t(_modules));
    // Only the lowest bit of each byte tells dark from light; the other bits describe the role of
    // the module. Modules are stored row by row.
    for (std::size_t i = 0; i < _dark.size(); ++i)
        _dark[i] = (code->data[i] & 1) != 0;
    QRcode_free(code);
}

Size QrCode::layout(Document &, Constraints constraints)
{
    _size = { constraints.constrain(_side), _side };
    return _size;
}

void QrCode::paint(Canvas &canvas, double x, double y) const
{
    if (_modules == 0)
        return;
    // The modules fill the whole side with no quiet zone, so the surrounding layout has to provide
    // the blank margin. A side of 105 with 21 modules gives squares of 5.
    const double module = _side / double(_modules);
    // Runs of dark modules in a row are one rectangle: fewer, seamless shapes.
    for (int row = 0; row < _modules; ++row) {
        int column = 0;
        while (column < _modules) {
            if (!_dark[std::size_t(row) * std::size_t(_modules) + std::size_t(column)]) {
                ++column;
                continue;
            }
            const int start = column;
            // The column is tested before the array is read, so a run that reaches the right edge
            // does not continue into the next row.
            while (column < _modules && _dark[std::size_t(row) * std::size_t(_modules) + std::size_t(column)])
                ++column;
            canvas.fillRect(x + start * module, y + row * module, (column - start) * module, module, _color);
        }
    }
}

// ---- Code 128 ----

Code128::Code128(const QString &data, double width, double height, Color color)
    : _width(width)
    , _height(height)
    , _color(color)
{
    if (data.isEmpty())
        return;
    for (const QChar character : data) {
        if (character.unicode() > 0xFF)
            return; // Code 128 carries Latin-1 only
    }
    // Every character was checked to fit Latin-1, so each becomes one byte and nothing is
    // replaced.
    const QByteArray bytes = data.toLatin1();
    zint_symbol *symbol = ZBarcode_Create();
    if (!symbol)
        return;
    symbol->symbology = BARCODE_CODE128;
    symbol->show_hrt = 0;
    symbol->input_mode = DATA_MODE;
    const int result
        = ZBarcode_Encode(symbol, reinterpret_cast<const unsigned char *>(bytes.constData()), int(bytes.size()));
    // Results below ZINT_ERROR are warnings and still give a usable symbol. The vector form is
    // requested only after encoding succeeded, and its width is checked because it is the divisor
    // below.
    if (result < ZINT_ERROR && ZBarcode_Buffer_Vector(symbol, 0) < ZINT_ERROR && symbol->vector
        && symbol->vector->width > 0) {
        const double total = symbol->vector->width;
        // Positions become fractions of the symbol width. A bar at 20 and 4 wide in a symbol of
        // 200 is stored as 0.1 and 0.02, and at a painted width of 150 it is drawn at 15, 3 wide.
        for (const zint_vector_rect *rect = symbol->vector->rectangles; rect; rect = rect->next)
            _bars.push_back({ double(rect->x) / total, double(rect->width) / total });
    }
    // This also frees the vector and its rectangles, so the bars had to be copied before.
    ZBarcode_Delete(symbol);
}

Size Code128::layout(Document &, Constraints constraints)
{
    _size = { constraints.constrain(_width), _height };
    return _size;
}

void Code128::paint(Canvas &canvas, double x, double y) const
{
    // Bars scale with the width from the last layout, while their height is the one given at
    // construction, not that of the zint rectangles.
    for (const Bar &bar : _bars)
        canvas.fillRect(x + bar.x * _size.width, y, bar.width * _size.width, _height, _color);
}

} // namespace tarvello::pdf
