// The libharu document, its error handling and the page canvas.
#include "libs/pdf_kit/pdf_document.h"

#include "libs/pdf_kit/pdf_image.h"

#include <hpdf_pages.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

namespace tarvello::pdf {

namespace {

// Control-point distance of a quarter circle drawn as one cubic Bézier curve.
constexpr double kappa = 0.5522847498;

} // namespace

// `state` is the ErrorState that the constructor passed to HPDF_New. Canvas ignores the status its
// drawing calls return, so a failure there waits here until the next check(), at the latest the
// one that opens save().
void Document::onError(HPDF_STATUS code, HPDF_STATUS detail, void *state)
{
    // libharu calls this from C code; it must return, never throw. The first error is
    // kept and reported by check().
    auto *error = static_cast<ErrorState *>(state);
    if (error->code == 0) {
        error->code = code;
        error->detail = detail;
    }
}

Document::Document(std::shared_ptr<FontProvider> fonts)
    : _fonts(std::move(fonts))
    , _scripts(std::make_unique<ScriptFonts>())
    , _error(std::make_unique<ErrorState>())
{
    _doc = HPDF_New(&Document::onError, _error.get());
    if (!_doc)
        throw PdfError("Could not start a PDF document (out of memory)");
    HPDF_SetCompressionMode(_doc, HPDF_COMP_ALL);
    check("starting the document");
}

Document::~Document()
{
    // The body runs before the members are destroyed, so the ErrorState is still there if libharu
    // reports something while freeing the document.
    HPDF_Free(_doc);
}

// The record stays in place after the throw, so once something has failed each later check()
// throws again. Only save() clears it, and only for the end-of-stream code.
void Document::check(const char *what) const
{
    if (_error->code == 0)
        return;
    char message[160];
    std::snprintf(message, sizeof message, "PDF error while %s (libharu error 0x%04X, detail %u)", what,
        unsigned(_error->code), unsigned(_error->detail));
    throw PdfError(message);
}

HPDF_Font Document::font(bool bold) const
{
    HPDF_Font &slot = bold ? _bold : _regular;
    if (!slot) {
        slot = _fonts->font(_doc, bold);
        check("loading a font");
        // Covers a provider that returns null without libharu having reported anything, in which
        // case check() stays quiet.
        if (!slot)
            throw PdfError("PDF error while loading a font");
    }
    return slot;
}

// Canvas::text() moves its pen by this same function, so a change here shifts drawn text as well
// as measured text. Empty text passes the ASCII test and gives 0.
double Document::textWidth(const QString &text, const TextStyle &style) const
{
    // Most text is plain ASCII: one run of the built-in face.
    if (std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() >= 0x20 && c.unicode() < 0x7F; }))
        return builtInWidth(text.toLatin1(), style);
    double width = 0.0;
    for (const TextRun &run : splitRuns(text)) {
        // Shaped advances count in thousandths of the font size: 2500 at size 12 is 30 points.
        // Letter spacing is not added, and scriptText() does not apply it either.
        if (run.script)
            width += _scripts->shape(run.text, *run.script, style.bold).advance * style.size / 1000.0;
        else
            width += builtInWidth(_fonts->encode(run.text), style);
    }
    return width;
}

double Document::builtInWidth(const QByteArray &encoded, const TextStyle &style) const
{
    if (encoded.isEmpty())
        return 0.0;
    const HPDF_TextWidth width = HPDF_Font_TextWidth(
        font(style.bold), reinterpret_cast<const HPDF_BYTE *>(encoded.constData()), HPDF_UINT(encoded.size()));
    // Spacing counts once per byte, after the last one too, as PDF character spacing does: 2500
    // units at size 12 with 0.5 spacing over 5 bytes give 30 + 2.5 = 32.5.
    return double(width.width) * style.size / 1000.0 + style.letterSpacing * double(encoded.size());
}

Canvas Document::addPage(double width, double height)
{
    if (height > maxPageHeight + 0.01)
        throw PdfError("A PDF page may be at most 14,400 points tall");
    HPDF_Page page = HPDF_AddPage(_doc);
    check("adding a page");
    HPDF_Page_SetWidth(page, HPDF_REAL(width));
    HPDF_Page_SetHeight(page, HPDF_REAL(std::min(height, maxPageHeight)));
    check("sizing a page");
    // Reached only when both checks pass, so a refused page is not counted.
    ++_pages;
    return Canvas(*this, page, std::min(height, maxPageHeight));
}

HPDF_Image Document::embed(const Image &image)
{
    // The key is the address of the decoded data, which copies of an Image share, so a picture
    // repeated on ten pages is stored once.
    const auto found = _images.constFind(image.identity());
    if (found != _images.constEnd())
        return *found;
    // Libharu is given no length here: it reads width × height × 3 bytes, so the rows must be
    // packed without padding, as Image::decode() leaves them.
    HPDF_Image xobject = HPDF_LoadRawImageFromMem(_doc, reinterpret_cast<const HPDF_BYTE *>(image.rgb().constData()),
        HPDF_UINT(image.width()), HPDF_UINT(image.height()), HPDF_CS_DEVICE_RGB, 8);
    check("embedding an image");
    if (!image.alpha().isEmpty()) {
        HPDF_Image mask = HPDF_LoadRawImageFromMem(_doc, reinterpret_cast<const HPDF_BYTE *>(image.alpha().constData()),
            HPDF_UINT(image.width()), HPDF_UINT(image.height()), HPDF_CS_DEVICE_GRAY, 8);
        check("embedding an image mask");
        HPDF_Image_AddSMask(xobject, mask);
        check("masking an image");
    }
    // Stored last, so a failure in a step above leaves no half-built entry.
    _images.insert(image.identity(), xobject);
    return xobject;
}

// The order matters: errors left by drawing are reported first, and what finish() adds must be in
// the document before HPDF_SaveToStream writes it out.
QByteArray Document::save()
{
    check("laying out the document");
    _scripts->finish(_doc);
    check("embedding the script faces");
    HPDF_SaveToStream(_doc);
    check("writing the document");
    QByteArray bytes;
    bytes.resize(qsizetype(HPDF_GetStreamSize(_doc)));
    HPDF_ResetStream(_doc);
    HPDF_UINT32 read = 0;
    qsizetype offset = 0;
    while (offset < bytes.size()) {
        // `read` goes in as the space left and comes back as the bytes delivered, so after a short
        // read the loop goes on from `offset`.
        read = HPDF_UINT32(bytes.size() - offset);
        const HPDF_STATUS status
            = HPDF_ReadFromStream(_doc, reinterpret_cast<HPDF_BYTE *>(bytes.data() + offset), &read);
        offset += qsizetype(read);
        if (status == HPDF_STREAM_EOF || read == 0)
            break;
        if (status != HPDF_OK)
            break;
    }
    // Reaching the end of the stream is reported through the error handler too.
    if (_error->code == HPDF_STREAM_EOF)
        *_error = {};
    check("reading the document");
    bytes.resize(offset);
    return bytes;
}

// PDF measures y upwards from the bottom edge. Starting _originY at the page height makes py()
// flip it: on a page 800 high, y = 100 becomes 700.
Canvas::Canvas(Document &document, HPDF_Page page, double pageHeight)
    : _document(&document)
    , _page(page)
    , _pageHeight(pageHeight)
    , _originY(pageHeight)
{ }

// Replaces the earlier transform and writes nothing to the page; only the results of px() and py()
// change. On a page 800 high, (40, 50) with scale 0.5 sends (100, 200) to x = 40 + 50 = 90 and y =
// 750 - 100 = 650. Lengths do not pass through them, so drawing methods multiply those by _scale
// themselves.
void Canvas::setTransform(double x, double y, double scale)
{
    _originX = x;
    _originY = _pageHeight - y;
    _scale = scale;
}

void Canvas::setAlpha(double alpha, bool forStroke)
{
    // States are shared across the document per 1/255 step, and bit 0x100 keeps strokes apart from
    // fills: alpha 0.5 gives key 128, or 384 for a stroke. The first alpha seen for a key is the
    // one its state carries.
    const int key = int(std::lround(std::clamp(alpha, 0.0, 1.0) * 255.0)) | (forStroke ? 0x100 : 0);
    HPDF_ExtGState state = _document->_alphaStates.value(key, nullptr);
    if (!state) {
        state = HPDF_CreateExtGState(_document->_doc);
        if (forStroke)
            HPDF_ExtGState_SetAlphaStroke(state, HPDF_REAL(alpha));
        else
            HPDF_ExtGState_SetAlphaFill(state, HPDF_REAL(alpha));
        _document->_alphaStates.insert(key, state);
    }
    HPDF_Page_SetExtGState(_page, state);
}

// Sets an alpha only for translucent colours, so the caller must have saved the graphics state
// just before; otherwise an opaque fill would inherit an earlier alpha.
void Canvas::setFill(const Color &color)
{
    HPDF_Page_SetRGBFill(_page, HPDF_REAL(color.r), HPDF_REAL(color.g), HPDF_REAL(color.b));
    if (color.a < 1.0)
        setAlpha(color.a, false);
}

void Canvas::setStroke(const Stroke &stroke)
{
    HPDF_Page_SetRGBStroke(_page, HPDF_REAL(stroke.color.r), HPDF_REAL(stroke.color.g), HPDF_REAL(stroke.color.b));
    HPDF_Page_SetLineWidth(_page, HPDF_REAL(stroke.width * _scale));
    if (stroke.dash > 0.0) {
        // Dashes are whole points and at least 1, since a pattern of zeros is not valid in PDF. A
        // dash of 3 without a gap at scale 0.5 becomes 2 on and 2 off.
        const std::array<HPDF_UINT16, 2> pattern = { HPDF_UINT16(std::max(1L, std::lround(stroke.dash * _scale))),
            HPDF_UINT16(std::max(1L, std::lround((stroke.gap > 0 ? stroke.gap : stroke.dash) * _scale))) };
        HPDF_Page_SetDash(_page, pattern.data(), 2, 0);
    }
    if (stroke.color.a < 1.0)
        setAlpha(stroke.color.a, true);
}

// The colour goes in before the path, because PDF allows no state change between building a path
// and painting it. GRestore then drops colour and alpha, so they do not reach the next drawing.
void Canvas::fillPath(const Color &color, const std::function<void()> &path)
{
    HPDF_Page_GSave(_page);
    setFill(color);
    path();
    HPDF_Page_Fill(_page);
    HPDF_Page_GRestore(_page);
}

void Canvas::strokePath(const Stroke &stroke, const std::function<void()> &path)
{
    if (!stroke.visible())
        return;
    HPDF_Page_GSave(_page);
    setStroke(stroke);
    path();
    HPDF_Page_Stroke(_page);
    HPDF_Page_GRestore(_page);
}

// PDF places a rectangle by its lower left corner, hence y + height: on a page 800 high, y = 100
// with height 50 starts at 650.
void Canvas::rectPath(double x, double y, double width, double height)
{
    HPDF_Page_Rectangle(
        _page, HPDF_REAL(px(x)), HPDF_REAL(py(y + height)), HPDF_REAL(width * _scale), HPDF_REAL(height * _scale));
}

void Canvas::fillRect(double x, double y, double width, double height, const Color &color)
{
    if (width > 0 && height > 0)
        fillPath(color, [&] { rectPath(x, y, width, height); });
}

void Canvas::strokeRect(double x, double y, double width, double height, const Stroke &stroke)
{
    strokePath(stroke, [&] { rectPath(x, y, width, height); });
}

void Canvas::roundedRectPath(double x, double y, double width, double height, double radius)
{
    // At most half the shorter side, so the corners cannot overlap: 100 by 20 with radius 15 gets
    // 10.
    const double r = std::min({ radius, width / 2.0, height / 2.0 });
    const double k = r * kappa;
    const double left = x;
    const double right = x + width;
    const double top = y;
    const double bottom = y + height;
    auto move = [this](double ax, double ay) { HPDF_Page_MoveTo(_page, HPDF_REAL(px(ax)), HPDF_REAL(py(ay))); };
    auto lineTo = [this](double ax, double ay) { HPDF_Page_LineTo(_page, HPDF_REAL(px(ax)), HPDF_REAL(py(ay))); };
    auto curve = [this](double x1, double y1, double x2, double y2, double x3, double y3) {
        HPDF_Page_CurveTo(_page, HPDF_REAL(px(x1)), HPDF_REAL(py(y1)), HPDF_REAL(px(x2)), HPDF_REAL(py(y2)),
            HPDF_REAL(px(x3)), HPDF_REAL(py(y3)));
    };
    // Goes clockwise from the top left. With r = 10 and right = 100, the first arc leaves (90,
    // top) with a control point at x = 95.52 and arrives 10 below the top with one at 4.48.
    move(left + r, top);
    lineTo(right - r, top);
    curve(right - r + k, top, right, top + r - k, right, top + r);
    lineTo(right, bottom - r);
    curve(right, bottom - r + k, right - r + k, bottom, right - r, bottom);
    lineTo(left + r, bottom);
    curve(left + r - k, bottom, left, bottom - r + k, left, bottom - r);
    lineTo(left, top + r);
    curve(left, top + r - k, left + r - k, top, left + r, top);
    HPDF_Page_ClosePath(_page);
}

void Canvas::fillRoundedRect(double x, double y, double width, double height, double radius, const Color &color)
{
    if (width <= 0 || height <= 0)
        return;
    if (radius <= 0)
        fillRect(x, y, width, height, color);
    else
        fillPath(color, [&] { roundedRectPath(x, y, width, height, radius); });
}

void Canvas::strokeRoundedRect(double x, double y, double width, double height, double radius, const Stroke &stroke)
{
    if (radius <= 0)
        strokeRect(x, y, width, height, stroke);
    else
        strokePath(stroke, [&] { roundedRectPath(x, y, width, height, radius); });
}

void Canvas::ellipsePath(double x, double y, double width, double height)
{
    HPDF_Page_Ellipse(_page, HPDF_REAL(px(x + width / 2.0)), HPDF_REAL(py(y + height / 2.0)),
        HPDF_REAL(width / 2.0 * _scale), HPDF_REAL(height / 2.0 * _scale));
}

void Canvas::fillEllipse(double x, double y, double width, double height, const Color &color)
{
    fillPath(color, [&] { ellipsePath(x, y, width, height); });
}

void Canvas::strokeEllipse(double x, double y, double width, double height, const Stroke &stroke)
{
    strokePath(stroke, [&] { ellipsePath(x, y, width, height); });
}

void Canvas::line(double x1, double y1, double x2, double y2, const Stroke &stroke)
{
    strokePath(stroke, [&] {
        HPDF_Page_MoveTo(_page, HPDF_REAL(px(x1)), HPDF_REAL(py(y1)));
        HPDF_Page_LineTo(_page, HPDF_REAL(px(x2)), HPDF_REAL(py(y2)));
    });
}

void Canvas::text(double x, double baselineY, const QString &text, const TextStyle &style)
{
    double pen = x;
    for (const TextRun &run : splitRuns(text)) {
        if (run.script) {
            scriptText(pen, baselineY, run, style);
        } else {
            const QByteArray encoded = _document->_fonts->encode(run.text);
            builtInText(pen, baselineY, encoded, style);
        }
        pen += _document->textWidth(run.text, style);
    }
}

// Writes the text operators by hand into the page's content stream. Libharu's own text state knows
// nothing of them, so BT and ET, and the save and restore around them, must stay paired.
void Canvas::scriptText(double x, double baselineY, const TextRun &run, const TextStyle &style)
{
    const ShapedRun &shaped = _document->_scripts->shape(run.text, *run.script, style.bold);
    if (shaped.glyphs.isEmpty())
        return;
    HPDF_Font font = _document->_scripts->font(_document->_doc, *run.script, style.bold, shaped);
    const char *name = HPDF_Page_GetLocalFontName(_page, font);
    _document->check("using a script face");
    if (!name)
        return;
    HPDF_Page_GSave(_page);
    setFill(style.color);
    // Each glyph at the place the shaping gave it; the span carries the run's text.
    const double size = style.size * _scale;
    QByteArray ops = actualTextSpan(run.text) + "BT\n/" + name + ' ' + QByteArray::number(size, 'f', 3) + " Tf\n";
    for (qsizetype i = 0; i < shaped.glyphs.size(); ++i) {
        const QPointF at = shaped.positions[i];
        // px() scales x, while `size` already holds the scale for y; upward offsets are positive,
        // so y is added. Glyph numbers go out as four hex digits: 47 becomes 002f.
        ops += "1 0 0 1 " + QByteArray::number(px(x + at.x() * style.size / 1000.0), 'f', 3) + ' '
            + QByteArray::number(py(baselineY) + at.y() * size / 1000.0, 'f', 3) + " Tm <"
            + QByteArray::number(shaped.glyphs[i], 16).rightJustified(4, '0') + "> Tj\n";
    }
    ops += "ET\nEMC\n";
    auto *attributes = static_cast<HPDF_PageAttr>(_page->attr);
    HPDF_Stream_Write(attributes->stream, reinterpret_cast<const HPDF_BYTE *>(ops.constData()), HPDF_UINT(ops.size()));
    HPDF_Page_GRestore(_page);
}

void Canvas::builtInText(double x, double baselineY, const QByteArray &encoded, const TextStyle &style)
{
    if (encoded.isEmpty())
        return;
    HPDF_Page_GSave(_page);
    setFill(style.color);
    HPDF_Page_BeginText(_page);
    HPDF_Page_SetFontAndSize(_page, _document->font(style.bold), HPDF_REAL(style.size * _scale));
    // Character spacing belongs to the graphics state, so the GRestore below undoes it.
    HPDF_Page_SetCharSpace(_page, HPDF_REAL(style.letterSpacing * _scale));
    HPDF_Page_TextOut(_page, HPDF_REAL(px(x)), HPDF_REAL(py(baselineY)), encoded.constData());
    HPDF_Page_EndText(_page);
    HPDF_Page_GRestore(_page);
}

void Canvas::image(const Image &image, double x, double y, double width, double height)
{
    HPDF_Image xobject = _document->embed(image);
    // Placed by the lower left corner, as in rectPath(), and stretched to the box whatever the
    // image's own aspect ratio.
    HPDF_Page_DrawImage(_page, xobject, HPDF_REAL(px(x)), HPDF_REAL(py(y + height)), HPDF_REAL(width * _scale),
        HPDF_REAL(height * _scale));
}

} // namespace tarvello::pdf
