// The register PDF: A4 pages of record tables with a header and a "Page N of M" footer,
// drawn with QPainter on QPdfWriter in the Noto Sans fonts shipped beside the program.
#include "features/reports/services/compliance_export.h"

#include "features/reports/services/compliance_export_support.h"

#include <QtCore/QBuffer>
#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtGui/QFont>
#include <QtGui/QFontDatabase>
#include <QtGui/QFontMetricsF>
#include <QtGui/QPainter>
#include <QtGui/QPdfWriter>
#include <QtGui/QTextLayout>

#include <nlohmann/json.hpp>

#include <memory>

namespace tarvello {

namespace {

// Points; the page is A4 portrait.
constexpr qreal kPageWidth = 595.28;
constexpr qreal kPageHeight = 841.89;
constexpr qreal kMargin = 24.0;
// Applied on both sides, so a cell gives up 6 points of its width and 6 of its height.
constexpr qreal kCellPadding = 3.0;
constexpr qreal kFooterGap = 6.0;
constexpr int kResolution = 1200; // dots per inch; layout runs in these device units

// The list is empty when no folder supplies both families. Being static, an empty result also
// lasts until the program ends, and pdf() turns it into an error.
const QStringList &pdfFontFamilies()
{
    // Loaded once; QFontDatabase is safe to use from any thread.
    static const QStringList families = []() -> QStringList {
        const QStringList files { QStringLiteral("NotoSans-Regular.ttf"), QStringLiteral("NotoSans-Bold.ttf"),
            QStringLiteral("NotoSansDevanagari-Regular.ttf"), QStringLiteral("NotoSansDevanagari-Bold.ttf") };
        QStringList folders { QCoreApplication::applicationDirPath() + QStringLiteral("/fonts") };
#ifdef TARVELLO_FONT_DIR
        folders.append(QStringLiteral(TARVELLO_FONT_DIR));
#endif
        for (const QString &folder : folders) {
            const QDir dir(folder);
            QStringList found;
            for (const QString &file : files) {
                const int id = QFontDatabase::addApplicationFont(dir.filePath(file));
                // A file that will not load ends the search in this folder; the families gathered
                // up to then still decide the check below.
                if (id < 0)
                    break;
                found.append(QFontDatabase::applicationFontFamilies(id));
            }
            if (found.contains(QStringLiteral("Noto Sans")) && found.contains(QStringLiteral("Noto Sans Devanagari")))
                return { QStringLiteral("Noto Sans"), QStringLiteral("Noto Sans Devanagari") };
        }
        return {};
    }();
    return families;
}

// One laid-out run of text, wrapped to a width; line positions start at 0.
struct TextBlock
{
    // Held by pointer because a QTextLayout cannot be copied or moved, while wrap() has to hand
    // the block to its caller.
    std::unique_ptr<QTextLayout> layout;
    qreal height = 0;
};

// Runs the same layout twice: without a painter to count pages, then with one to draw. Positions
// and page breaks are computed the same way in both runs, whether or not there is a painter; a
// break that depended on drawing would make the footer's total wrong.
class RegisterPdfLayout final
{
public:
    // The device must really be a QPdfWriter, because startPage casts it to one. The rows are kept
    // by reference and must outlive this object, while the column keys are gathered once and serve
    // every record.
    RegisterPdfLayout(QPaintDevice &device, const QStringList &families, const QString &period,
        const ComplianceReportExport::Rows &rows, const QString &shopId, const QString &reportTitle)
        : _device(device)
        , _rows(rows)
        , _columns(compliance_export::columnKeys(rows))
        , _scale(kResolution / 72.0)
        , _title(ComplianceReportExport::printable(reportTitle))
        , _info(QStringLiteral("Shop: ") + shopId + QStringLiteral(" | ") + period + QStringLiteral(" | Records: ")
              + QString::number(rows.size()))
    {
        _regular8 = font(families, 8, false);
        _bold8 = font(families, 8, true);
        _regular9 = font(families, 9, false);
        _bold10 = font(families, 10, true);
        _bold16 = font(families, 16, true);
        for (const std::string &column : _columns)
            _columnNames.append(QString::fromStdString(column));
    }

    // Lays out the whole document and, with a painter, draws it; returns the pages used.
    int run(QPainter *painter, int pageCount)
    {
        _painter = painter;
        _pageCount = pageCount;
        _page = 0;
        // Comes before any other drawing: it sets _y, _bodyTop and _footerHeight, which all later
        // placing and page breaks read.
        startPage();
        const TextBlock notice = wrap(ComplianceReportExport::workingRecordsNotice(), _regular8, contentWidth());
        drawBlock(notice, left(), _y);
        _y += notice.height + pt(10);

        // Holds pointers into _rows, refilled for each record, so nothing is copied until a cell
        // is turned into text.
        std::vector<const JsonMap *> values;
        for (std::size_t index = 0; index < _rows.size(); ++index) {
            compliance_export::rowValues(_rows[index], _columns, values);
            drawRecord(index + 1, values);
            _y += pt(10);
        }
        return _page;
    }

private:
    // Points to device units: 1200 / 72 is about 16.67, so the 24-point margin becomes 400 units.
    qreal pt(qreal points) const { return points * _scale; }
    qreal left() const { return pt(kMargin); }
    qreal contentWidth() const { return pt(kPageWidth - 2 * kMargin); }
    // The content is 595.28 - 48 = 547.28 points wide, so the field column takes 136.82 and the
    // value column the remaining 410.46.
    qreal fieldWidth() const { return contentWidth() / 4; }

    QFont font(const QStringList &families, qreal size, bool bold) const
    {
        QFont result;
        // The order matters: Noto Sans is tried first, and the Devanagari family serves the
        // characters it lacks.
        result.setFamilies(families);
        result.setPointSizeF(size);
        result.setBold(bold);
        result.setHintingPreference(QFont::PreferNoHinting);
        return result;
    }

    TextBlock wrap(const QString &text, const QFont &textFont, qreal width) const
    {
        TextBlock block;
        // Passing the device makes the text measure at the PDF's resolution; measured for a
        // screen, the line breaks and heights would not match what is drawn.
        block.layout = std::make_unique<QTextLayout>(text, textFont, &_device);
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        block.layout->setTextOption(option);
        // Keeps the layout data after endLayout, since the lines are still measured for page cuts
        // and then drawn.
        block.layout->setCacheEnabled(true);
        block.layout->beginLayout();
        qreal y = 0;
        for (QTextLine line = block.layout->createLine(); line.isValid(); line = block.layout->createLine()) {
            line.setLineWidth(width);
            line.setPosition(QPointF(0, y));
            y += line.height();
        }
        block.layout->endLayout();
        block.height = y;
        return block;
    }

    // Without a painter this does nothing, yet callers advance _y by the block's height all the
    // same, which is what makes the counting run work.
    void drawBlock(const TextBlock &block, qreal x, qreal y)
    {
        if (_painter)
            block.layout->draw(_painter, QPointF(x, y));
    }

    // The lowest point a row may reach. It depends on _footerHeight, so it holds once startPage
    // has run.
    qreal bodyBottom() const { return pt(kPageHeight - kMargin) - _footerHeight - pt(kFooterGap); }

    void startPage()
    {
        // The writer already stands on its first page when painting begins, so a new page is asked
        // for from the second one on.
        if (_page > 0 && _painter)
            static_cast<QPdfWriter &>(_device).newPage();
        ++_page;
        _y = pt(kMargin);
        const TextBlock title = wrap(_title, _bold16, contentWidth());
        drawBlock(title, left(), _y);
        _y += title.height;
        const TextBlock info = wrap(_info, _regular9, contentWidth());
        drawBlock(info, left(), _y);
        _y += info.height + pt(8);
        // Marks where the body begins. Later tests of _y > _bodyTop tell whether something already
        // stands on the page, which keeps an empty page from being left behind.
        _bodyTop = _y;

        // In the counting run the total is still 0; just the footer's height matters there.
        const TextBlock footer = wrap(
            QStringLiteral("Working register | Page %1 of %2").arg(_page).arg(_pageCount), _regular8, contentWidth());
        _footerHeight = footer.height;
        drawBlock(footer, left(), pt(kPageHeight - kMargin) - footer.height);
    }

    // Draws the lines of both cells whose tops lie in [from, to) at `y`, with the row's
    // borders `height` tall.
    void drawRowPart(const TextBlock &field, const TextBlock &value, qreal from, qreal to, qreal y, qreal height)
    {
        if (!_painter)
            return;
        _painter->setPen(QPen(Qt::black, pt(1)));
        _painter->setBrush(Qt::NoBrush);
        _painter->drawRect(QRectF(left(), y, fieldWidth(), height));
        _painter->drawRect(QRectF(left() + fieldWidth(), y, contentWidth() - fieldWidth(), height));
        const std::pair<const TextBlock *, qreal> cells[] = { { &field, left() }, { &value, left() + fieldWidth() } };
        for (const auto &[block, x] : cells) {
            for (int i = 0; i < block->layout->lineCount(); ++i) {
                const QTextLine line = block->layout->lineAt(i);
                // Picks lines by their tops. A cut lies on a line's top or at the end of the
                // content, so a line falls into one part and is not drawn twice.
                if (line.y() < from || line.y() >= to)
                    continue;
                // Subtracting `from` moves a continued part up: a line at offset 300 in a part
                // that starts at 300 lands right below the top padding.
                line.draw(_painter, QPointF(x + pt(kCellPadding), y + pt(kCellPadding) - from));
            }
        }
    }

    // The content offset up to which both cells' lines fit in `space`, starting at `from`:
    // the top of the first line (of either cell) that would cross it, or the end.
    static qreal cutAt(const TextBlock &field, const TextBlock &value, qreal from, qreal space)
    {
        // Starts at the end of the taller cell, which is also the answer when every remaining line
        // fits.
        qreal cut = qMax(field.height, value.height);
        for (const TextBlock *block : { &field, &value }) {
            for (int i = 0; i < block->layout->lineCount(); ++i) {
                const QTextLine line = block->layout->lineAt(i);
                if (line.y() >= from && line.y() + line.height() > from + space) {
                    cut = qMin(cut, line.y());
                    break;
                }
            }
        }
        return cut;
    }

    // The width text may wrap to, which is the column less the padding on its left and right.
    qreal cellWidth(bool fieldColumn) const
    {
        return (fieldColumn ? fieldWidth() : contentWidth() - fieldWidth()) - 2 * pt(kCellPadding);
    }

    // Moves a row that fits a fresh page there whole, and otherwise spreads it over pages by
    // repeated cuts. `from` is how much of the content is already drawn; each turn draws a part,
    // moves to a new page, or ends.
    void drawRow(const TextBlock &field, const TextBlock &value, bool isHeader)
    {
        const qreal content = qMax(field.height, value.height);
        const qreal whole = content + 2 * pt(kCellPadding);
        // A row that fits on a fresh page is never split.
        if (_y + whole > bodyBottom() && _y > _bodyTop && whole <= bodyBottom() - _bodyTop - _tableHeaderHeight) {
            startPage();
            // The header is itself drawn through drawRow, so a header row must not ask for another
            // header here or the calls would nest.
            if (!isHeader)
                drawTableHeader();
        }
        qreal from = 0;
        while (true) {
            const qreal space = bodyBottom() - _y - 2 * pt(kCellPadding);
            const qreal cut = cutAt(field, value, from, space);
            if (cut <= from && content > from) {
                // Nothing fits below what is on this page: go on on the next one. On a
                // fresh page a line always fits; were it taller than the page, draw it anyway.
                if (_y <= _bodyTop + _tableHeaderHeight + 0.5) {
                    drawRowPart(field, value, from, content, _y, bodyBottom() - _y);
                    // Marks the page as full, so whatever row follows starts on a new one.
                    _y = bodyBottom();
                    return;
                }
                startPage();
                if (!isHeader)
                    drawTableHeader();
                continue;
            }
            const bool last = cut >= content;
            // A part that continues gets a box down to bodyBottom even if its lines end higher;
            // the last part is as tall as the text that remains, plus padding.
            const qreal height = (last ? content - from : space) + 2 * pt(kCellPadding);
            drawRowPart(field, value, from, cut, _y, height);
            _y += height;
            if (last)
                return;
            // The next part starts at the first line not yet drawn, under a repeated table header.
            from = cut;
            startPage();
            drawTableHeader();
        }
    }

    void drawTableHeader()
    {
        const TextBlock field = wrap(QStringLiteral("Field"), _bold8, cellWidth(true));
        const TextBlock value = wrap(QStringLiteral("Saved value"), _bold8, cellWidth(false));
        // Set before drawRow, which subtracts it when judging whether a row fits a fresh page.
        _tableHeaderHeight = qMax(field.height, value.height) + 2 * pt(kCellPadding);
        drawRow(field, value, true);
    }

    void drawRecord(std::size_t number, const std::vector<const JsonMap *> &values)
    {
        const TextBlock heading = wrap(QStringLiteral("Record ") + QString::number(number), _bold10, contentWidth());
        // Keep the heading with the table header and the first line of the table.
        const qreal keep = heading.height + 2 * (QFontMetricsF(_bold8, &_device).height() + 2 * pt(kCellPadding));
        // On a page whose body is still empty no break is made, since a new page would offer no
        // more room.
        if (_y + keep > bodyBottom() && _y > _bodyTop)
            startPage();
        drawBlock(heading, left(), _y);
        _y += heading.height;
        drawTableHeader();
        for (std::size_t i = 0; i < values.size(); ++i) {
            // Absent and null values get no row, so a record lists just the fields it holds. Empty
            // text is not null and still gets one.
            if (!values[i] || values[i]->is_null())
                continue;
            const TextBlock field = wrap(_columnNames[static_cast<qsizetype>(i)], _regular8, cellWidth(true));
            const TextBlock value = wrap(ComplianceReportExport::printable(ComplianceReportExport::cell(*values[i])),
                _regular8, cellWidth(false));
            drawRow(field, value, false);
        }
    }

    QPaintDevice &_device;
    const ComplianceReportExport::Rows &_rows;
    const std::vector<std::string> _columns;
    QStringList _columnNames;
    const qreal _scale;
    const QString _title;
    const QString _info;
    QFont _regular8, _bold8, _regular9, _bold10, _bold16;
    QPainter *_painter = nullptr;
    int _pageCount = 0;
    int _page = 0;
    qreal _y = 0;
    qreal _bodyTop = 0;
    qreal _footerHeight = 0;
    qreal _tableHeaderHeight = 0;
};

} // namespace

// Checks the fonts, then lays the document out twice on one writer that fills a memory buffer.
// Failures to start, finish or produce output are thrown, so a caller never receives an empty
// result.
QByteArray ComplianceReportExport::pdf(
    const QString &period, const Rows &rows, const QString &shopId, const QString &reportTitle)
{
    const QStringList &families = pdfFontFamilies();
    if (families.isEmpty())
        throw ComplianceExportError("The fonts for register PDFs are missing beside the program; reinstall Tarvello.");

    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        writer.setResolution(kResolution);
        // With zero page margins the coordinates count from the paper's edge; RegisterPdfLayout
        // adds its own 24-point margin, and a writer margin would shift everything a second time.
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
        writer.setTitle(printable(reportTitle));
        writer.setCreator(QStringLiteral("Tarvello"));

        // Pass one counts the pages so that every footer can say "of M"; pass two draws.
        RegisterPdfLayout layout(writer, families, period, rows, shopId, reportTitle);
        const int pageCount = layout.run(nullptr, 0);
        // Declared after the writer, so if drawing throws, the painter is destroyed before the
        // device it paints on.
        QPainter painter;
        if (!painter.begin(&writer))
            throw ComplianceExportError("The PDF could not be started.");
        layout.run(&painter, pageCount);
        if (!painter.end())
            throw ComplianceExportError("The PDF could not be finished.");
    }
    if (bytes.isEmpty())
        throw ComplianceExportError("The PDF came out empty.");
    return bytes;
}

} // namespace tarvello
