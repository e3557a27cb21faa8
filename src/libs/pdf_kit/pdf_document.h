// One PDF being written with libharu: its pages, the measuring of text in its faces,
// a canvas per page with the origin at the top left, and the finished bytes.
#pragma once

#include "libs/pdf_kit/pdf_fonts.h"
#include "libs/pdf_kit/pdf_script_fonts.h"
#include "libs/pdf_kit/pdf_types.h"

#include <QtCore/QByteArray>
#include <QtCore/QHash>
#include <QtCore/QString>

#include <hpdf.h>

#include <functional>
#include <memory>
#include <stdexcept>

namespace tarvello::pdf {

class Image;

// Raised when libharu refuses an operation (a page taller than its limit, no memory, …).
class PdfError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// The tallest page libharu writes (200 inches).
inline constexpr double maxPageHeight = 14400.0;

class Canvas;

class Document
{
public:
    explicit Document(std::shared_ptr<FontProvider> fonts = standardFonts());
    ~Document();
    Document(const Document &) = delete;
    Document &operator=(const Document &) = delete;

    // Width of one line of text in the style: its WinAnsi runs in the built-in face,
    // letter spacing included, and its script runs shaped in their faces.
    double textWidth(const QString &text, const TextStyle &style) const;
    // The height of one line of text, and the baseline's distance from the line's top.
    static double lineHeight(const TextStyle &style) { return style.size * 1.15; }
    static double baseline(const TextStyle &style) { return style.size * 0.83; }

    // A new page of the size; height at most maxPageHeight. Throws PdfError.
    Canvas addPage(double width, double height);
    int pageCount() const { return _pages; }

    // The finished document. Throws PdfError when anything on the way failed.
    QByteArray save();

    HPDF_Doc handle() const { return _doc; }
    HPDF_Font font(bool bold) const;
    // The image as an XObject of this document, embedded on first use.
    HPDF_Image embed(const Image &image);
    // Throws PdfError when libharu reported an error since the last check.
    void check(const char *what) const;

private:
    struct ErrorState
    {
        HPDF_STATUS code = 0;
        HPDF_STATUS detail = 0;
    };
    static void onError(HPDF_STATUS code, HPDF_STATUS detail, void *state);

    // The width of WinAnsi text in the built-in face.
    double builtInWidth(const QByteArray &encoded, const TextStyle &style) const;

    std::shared_ptr<FontProvider> _fonts;
    std::unique_ptr<ScriptFonts> _scripts;
    std::unique_ptr<ErrorState> _error;
    HPDF_Doc _doc = nullptr;
    mutable HPDF_Font _regular = nullptr;
    mutable HPDF_Font _bold = nullptr;
    QHash<const void *, HPDF_Image> _images;
    QHash<int, HPDF_ExtGState> _alphaStates;
    int _pages = 0;

    friend class Canvas;
};

// Drawing on one page. Coordinates are points from the top left of the page (or of the
// area set with setTransform), y growing downwards.
class Canvas
{
public:
    Canvas(Document &document, HPDF_Page page, double pageHeight);

    Document &document() const { return *_document; }

    // Later drawing is scaled by `scale` about the point (x, y) of the page, which
    // becomes the new origin.
    void setTransform(double x, double y, double scale);

    void fillRect(double x, double y, double width, double height, const Color &color);
    void strokeRect(double x, double y, double width, double height, const Stroke &stroke);
    void fillRoundedRect(double x, double y, double width, double height, double radius, const Color &color);
    void strokeRoundedRect(double x, double y, double width, double height, double radius, const Stroke &stroke);
    void fillEllipse(double x, double y, double width, double height, const Color &color);
    void strokeEllipse(double x, double y, double width, double height, const Stroke &stroke);
    void line(double x1, double y1, double x2, double y2, const Stroke &stroke);
    // One line of text with its baseline at `baselineY`.
    void text(double x, double baselineY, const QString &text, const TextStyle &style);
    void image(const Image &image, double x, double y, double width, double height);

private:
    double px(double x) const { return _originX + x * _scale; }
    double py(double y) const { return _originY - y * _scale; }
    void setFill(const Color &color);
    void setStroke(const Stroke &stroke);
    void setAlpha(double alpha, bool forStroke);
    // Fills or strokes the path that `path` adds, in a saved graphics state.
    void fillPath(const Color &color, const std::function<void()> &path);
    void strokePath(const Stroke &stroke, const std::function<void()> &path);
    void rectPath(double x, double y, double width, double height);
    void roundedRectPath(double x, double y, double width, double height, double radius);
    void ellipsePath(double x, double y, double width, double height);
    void builtInText(double x, double baselineY, const QByteArray &encoded, const TextStyle &style);
    void scriptText(double x, double baselineY, const TextRun &run, const TextStyle &style);

    Document *_document;
    HPDF_Page _page;
    double _pageHeight;
    double _originX = 0.0;
    double _originY;
    double _scale = 1.0;
};

} // namespace tarvello::pdf
