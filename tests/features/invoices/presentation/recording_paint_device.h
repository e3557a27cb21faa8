// A paint device that draws nothing and records what was painted on it: the text runs
// (merged into lines where they follow each other on one baseline) with their pen colour,
// and the filled rectangles with their brush colour. Header-only, for painting tests.
#pragma once

#include <QtGui/QPaintDevice>
#include <QtGui/QPaintEngine>
#include <QtGui/QPainterPath>

#include <climits>
#include <cmath>

namespace tarvello::test {

// One line of text as painted. The position is in device coordinates, because the engine maps it
// before storing it; the width is the sum of the run widths as the text items report them.
struct RecordedText
{
    QString text;
    QPointF at; // the baseline's start
    qreal width = 0;
    // Comes from the line's first run, with the painter's opacity multiplied into its alpha: an
    // opaque pen at opacity 0.5 is stored with alpha 0.5.
    QColor colour;
};

// One filled shape, reduced to its bounding rectangle in device coordinates.
struct RecordedFill
{
    QRectF rect;
    QColor colour;
};

class RecordingPaintEngine final : public QPaintEngine
{
public:
    // Claiming all features keeps QPainter from emulating them, so shapes arrive in logical
    // coordinates and the draw methods have to apply the transform themselves.
    RecordingPaintEngine()
        : QPaintEngine(QPaintEngine::AllFeatures)
    { }

    // QPainter refuses to paint when this returns false. The lists are not cleared here, so a
    // second painter on the same device adds to the first one's records.
    bool begin(QPaintDevice *) override { return true; }
    bool end() override { return true; }
    Type type() const override { return QPaintEngine::User; }

    // The draw calls carry no pen, brush, transform or opacity, so the latest of each is kept
    // here. Only values flagged as changed are read; the others keep what they had.
    void updateState(const QPaintEngineState &change) override
    {
        if (change.state() & DirtyPen)
            _pen = change.pen();
        if (change.state() & DirtyBrush)
            _brush = change.brush();
        if (change.state() & DirtyTransform)
            _transform = change.transform();
        if (change.state() & DirtyOpacity)
            _opacity = change.opacity();
    }

    void drawTextItem(const QPointF &p, const QTextItem &item) override
    {
        const QPointF at = _transform.map(p);
        QColor colour = _pen.color();
        colour.setAlphaF(float(colour.alphaF() * _opacity));
        // Runs of one line that another font (a fallback for "₹" or "•") interrupts are
        // joined again.
        if (!texts.isEmpty()) {
            RecordedText &last = texts.last();
            // The next run must start where the last one ends, give or take rounding: after a run
            // at x 10 with width 20, one at 31 is joined and one at 32 starts a new entry.
            if (std::abs(last.at.y() - at.y()) < 0.5 && std::abs(last.at.x() + last.width - at.x()) < 1.5) {
                last.text += item.text();
                last.width += item.width();
                return;
            }
        }
        texts.append({ item.text(), at, item.width(), colour });
    }

    void drawRects(const QRectF *rects, int count) override
    {
        // An outline without a brush leaves no record.
        if (_brush.style() == Qt::NoBrush)
            return;
        for (int n = 0; n < count; ++n)
            fills.append({ _transform.mapRect(rects[n]), _brush.color() });
    }
    void drawRects(const QRect *rects, int count) override
    {
        for (int n = 0; n < count; ++n) {
            const QRectF r(rects[n]);
            // Goes through the QRectF overload one by one, so the brush check and the mapping are
            // written once.
            drawRects(&r, 1);
        }
    }
    void drawPath(const QPainterPath &path) override
    {
        // Only the bounding box is kept, so a rounded rectangle is recorded like a plain one.
        if (_brush.style() != Qt::NoBrush)
            fills.append({ _transform.mapRect(path.boundingRect()), _brush.color() });
    }
    void drawPolygon(const QPointF *points, int count, PolygonDrawMode) override
    {
        QPolygonF polygon;
        for (int n = 0; n < count; ++n)
            polygon << points[n];
        if (_brush.style() != Qt::NoBrush)
            fills.append({ _transform.mapRect(polygon.boundingRect()), _brush.color() });
    }
    void drawPixmap(const QRectF &, const QPixmap &, const QRectF &) override { }

    QList<RecordedText> texts;
    QList<RecordedFill> fills;

private:
    QPen _pen;
    QBrush _brush;
    QTransform _transform;
    qreal _opacity = 1;
};

class RecordingPaintDevice final : public QPaintDevice
{
public:
    RecordingPaintDevice(int width, int height)
        : _width(width)
        , _height(height)
    { }
    ~RecordingPaintDevice() override = default;

    // QPaintDevice declares this const yet wants a writable engine, which is why the member is
    // mutable.
    QPaintEngine *paintEngine() const override { return &_engine; }
    const QList<RecordedText> &texts() const { return _engine.texts; }
    const QList<RecordedFill> &fills() const { return _engine.fills; }
    QStringList lines() const
    {
        QStringList all;
        for (const RecordedText &t : _engine.texts)
            all << t.text;
        return all;
    }

protected:
    // Millimetres follow from the fixed 96 dpi and are cut to whole numbers: a width of 800 gives
    // 211.
    int metric(PaintDeviceMetric metric) const override
    {
        switch (metric) {
        case PdmWidth:
            return _width;
        case PdmHeight:
            return _height;
        case PdmWidthMM:
            return int(_width * 25.4 / 96);
        case PdmHeightMM:
            return int(_height * 25.4 / 96);
        case PdmNumColors:
            return INT_MAX;
        case PdmDepth:
            return 32;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            return 96;
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            // Qt reads this metric as the ratio multiplied by its fixed-point scale, so the bare
            // scale means a ratio of 1.
            return int(QPaintDevice::devicePixelRatioFScale());
        }
        return 0;
    }

private:
    int _width;
    int _height;
    mutable RecordingPaintEngine _engine;
};

} // namespace tarvello::test
