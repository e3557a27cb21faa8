// Barcode label documents on the PDF layout kit.
#include "features/inventory/domain/barcode_labels.h"

#include "core/platform/native_services.h"
#include "core/platform/platform_services.h"
#include "libs/pdf_kit/pdf_blocks.h"
#include "libs/pdf_kit/pdf_document.h"
#include "libs/pdf_kit/pdf_pages.h"

#include <cmath>
#include <stdexcept>

namespace tarvello::barcode_labels {
namespace {

using namespace tarvello::pdf;

// Turns barcode labels into PDF bytes, either as a grid on A4 or as one label under another on a
// narrow strip, and hands them to the platform's printer. The print mode picks the layout when the
// document is built and the paper when it is printed, so the two choices must agree. Both layouts
// pass names and codes through the same text cleaning and take their price line from the same
// helper. Failures while building reach a direct caller as exceptions, but come back inside the
// report when printing.
constexpr Color grey(int level)
{
    return { level / 255.0, level / 255.0, level / 255.0, 1.0 };
}

// A4 in PDF points, 72 to the inch: 210 x 297 mm.
constexpr double kA4Width = 595.28;
constexpr double kA4Height = 841.89;
// Less the 6 points of padding on either side this leaves 172, enough for the 165-point barcode;
// change the three together.
constexpr double kLabelWidth = 184.0;
// About 164.4 points. The strip margins and the label's padding take 16 of them, leaving some 148
// for the 135-point barcode.
constexpr double kStripWidth = 58.0 * PageFormat::pointsPerMm;
constexpr double kStripMargin = 3.0;

BlockPtr text(const QString &value, double size, bool bold, Color colour = black, HAlign align = HAlign::center)
{
    return std::make_shared<Text>(value, TextStyle { size, bold, colour, 0.0 }, align, 1);
}

BlockPtr a4Label(const BarcodeLabelData &label, bool cutGuides)
{
    const QString name = cleanPdfText(label.productName);
    // The bars and the text under them both use this cleaned string, so what is read by eye
    // matches what is scanned.
    const QString code = cleanPdfText(label.code);
    std::vector<BlockPtr> children;
    if (cutGuides) {
        // The name takes the spare width, which pushes the dashes to the right edge.
        children.push_back(std::make_shared<Row>(std::vector<Row::Child> { { text(name, 9, true), 1.0 },
                                                     { text(QStringLiteral("- - -"), 7, false, grey(117)) } },
            CrossAlign::center));
    } else {
        children.push_back(text(name, 9, true));
    }
    const QString mrp = mrpLine(label, true);
    // The gap goes in with the price line, so a label without a price is shorter rather than
    // showing a blank space.
    if (!mrp.isEmpty()) {
        children.push_back(Gap::vertical(1.5));
        children.push_back(text(mrp, 8.5, false, grey(66)));
    }
    children.push_back(Gap::vertical(3));
    children.push_back(std::make_shared<Code128>(code, 165, 36));
    children.push_back(Gap::vertical(2));
    children.push_back(text(code, 8.5, true));
    BoxStyle style;
    style.padding = { 6, 5, 6, 5 };
    style.borders = cutGuides ? Borders::all(0.6, grey(117)) : Borders::all(0.4, grey(224));
    style.width = kLabelWidth;
    return std::make_shared<Box>(std::make_shared<Column>(std::move(children), CrossAlign::center), style);
}

BlockPtr stripLabel(const BarcodeLabelData &label)
{
    const QString name = cleanPdfText(label.productName);
    const QString code = cleanPdfText(label.code);
    std::vector<BlockPtr> children;
    children.push_back(text(name, 8.5, true));
    const QString mrp = mrpLine(label, false);
    if (!mrp.isEmpty()) {
        children.push_back(Gap::vertical(1));
        children.push_back(text(mrp, 7.5, false, grey(66)));
    }
    children.push_back(Gap::vertical(2));
    children.push_back(std::make_shared<Code128>(code, 135, 32));
    children.push_back(Gap::vertical(1));
    children.push_back(text(code, 7.5, true));
    BoxStyle style;
    style.padding = Insets::all(5);
    style.margin = { 0, 4, 0, 4 };
    style.borders = Borders::all(0.5, grey(158));
    auto box = std::make_shared<Box>(std::make_shared<Column>(std::move(children), CrossAlign::center), style);
    // Centred on the strip.
    BoxStyle centre;
    // A second, expanding box is needed because the bordered one is only as wide as its content.
    centre.align = HAlign::center;
    centre.expand = true;
    return std::make_shared<Box>(box, centre);
}

QByteArray a4Document(const QList<BarcodeLabelData> &labels, bool cutGuides)
{
    Document document;
    MultiPageLayout layout;
    layout.format = { kA4Width, kA4Height, { 14, 16, 14, 16 } };
    const double gap = cutGuides ? 2.0 : 4.0;
    const QString title = cutGuides ? QStringLiteral("Barcode Labels (Cut Along Straight Lines)")
                                    : QStringLiteral("Barcode Sticker Labels (Oddy 24-Up Peel & Stick)");
    auto heading = std::make_shared<Row>(
        std::vector<Row::Child> { { text(title, 13, true, black, HAlign::left), 1.0 },
            { text(QStringLiteral("Total: ") + QString::number(labels.size()) + QStringLiteral(" item(s)"), 10, false,
                grey(97), HAlign::right) } },
        CrossAlign::end);
    // The heading is ordinary content at the start of the flow, so an empty list still gives a
    // document, reading "Total: 0 item(s)".
    layout.content.push_back(heading);
    layout.content.push_back(Gap::vertical(PageFormat::pointsPerMm));
    layout.content.push_back(std::make_shared<HorizontalRule>(Stroke::solid(1, black), 1));
    layout.content.push_back(Gap::vertical(5 * PageFormat::pointsPerMm));
    layout.content.push_back(Gap::vertical(6));
    // 28 is the left and right page margins, 14 each; keep it in step with the format above.
    const double usable = kA4Width - 28;
    // n labels need only n - 1 gaps, hence the gap added to the usable width. With a gap of 4,
    // 571.28 / 188 gives 3 per row; with 2, 569.28 / 186 also gives 3. The minimum of 1 keeps the
    // loop below advancing.
    const int perRow = std::max(1, int((usable + gap) / (kLabelWidth + gap)));
    // Seven labels at three per row start rows at 0, 3 and 6, the last holding a single label.
    for (qsizetype start = 0; start < labels.size(); start += perRow) {
        std::vector<Row::Child> cells;
        for (qsizetype i = start; i < std::min<qsizetype>(labels.size(), start + perRow); ++i) {
            if (i > start)
                cells.push_back({ Gap::horizontal(gap), 0.0 });
            cells.push_back({ a4Label(labels[i], cutGuides), 0.0 });
        }
        if (start > 0)
            layout.content.push_back(Gap::vertical(gap));
        layout.content.push_back(std::make_shared<Row>(std::move(cells), CrossAlign::start));
    }
    renderMultiPage(document, layout);
    return document.save();
}

QByteArray stripDocument(const QList<BarcodeLabelData> &labels)
{
    Document document;
    std::vector<BlockPtr> content;
    for (const BarcodeLabelData &label : labels)
        content.push_back(stripLabel(label));
    // The strip breaks onto a further page where one page would pass the PDF's height limit.
    renderEndlessPage(document, kStripWidth, Insets::all(kStripMargin), content);
    return document.save();
}

} // namespace

// Reduces text to printable ASCII. The replacements must come before the filter, which would
// otherwise drop those signs: "₹50 — A" becomes "Rs. 50 - A". Other characters vanish without a
// substitute, so "Café" becomes "Caf", and a name wholly in another script becomes empty.
QString cleanPdfText(const QString &text)
{
    if (text.isEmpty())
        return text;
    QString s = text;
    s.replace(QStringLiteral("★"), QStringLiteral("*"));
    s.replace(QStringLiteral("✂"), QString());
    s.replace(QStringLiteral("₹"), QStringLiteral("Rs. "));
    s.replace(QStringLiteral("•"), QStringLiteral("*"));
    s.replace(QStringLiteral("ℓ"), QStringLiteral("L"));
    s.replace(QStringLiteral("“"), QStringLiteral("\""));
    s.replace(QStringLiteral("”"), QStringLiteral("\""));
    s.replace(QStringLiteral("‘"), QStringLiteral("'"));
    s.replace(QStringLiteral("’"), QStringLiteral("'"));
    s.replace(QStringLiteral("—"), QStringLiteral("-"));
    s.replace(QStringLiteral("–"), QStringLiteral("-"));
    QString out;
    out.reserve(s.size());
    for (const QChar c : s) {
        if (c.unicode() >= 0x20 && c.unicode() <= 0x7E)
            out.append(c);
    }
    return out;
}

QString mrpLine(const BarcodeLabelData &label, bool a4)
{
    // Written as !(x > 0) so that NaN is refused along with zero and negative prices; the empty
    // result tells the label builders to leave the line out.
    if (!label.mrp || !(*label.mrp > 0))
        return {};
    // A4 accepts the rupee sign anywhere in the symbol, the strip only the sign alone. Other
    // symbols are used as they stand.
    const bool rupee
        = a4 ? label.currencySymbol.contains(QStringLiteral("₹")) : label.currencySymbol == QStringLiteral("₹");
    const QString word = rupee ? QStringLiteral("Rs.") : label.currencySymbol;
    // Rounded to whole units, halves upward: 99.5 in rupees gives "MRP: Rs. 100".
    return QStringLiteral("MRP: ") + word + u' ' + QString::number(std::round(*label.mrp), 'f', 0);
}

// The leading space lets the suffix be appended directly to a job name.
QString jobSuffix(BarcodePrintMode mode)
{
    switch (mode) {
    case BarcodePrintMode::stickerSheet:
        return QStringLiteral(" (Sticker Sheet)");
    case BarcodePrintMode::scissorsCut:
        return QStringLiteral(" (Cut Guides)");
    case BarcodePrintMode::thermalRoll:
        return QStringLiteral(" (Thermal Roll)");
    }
    return {};
}

QByteArray generateBarcodePdf(const QList<BarcodeLabelData> &labels, BarcodePrintMode mode)
{
    try {
        if (mode == BarcodePrintMode::thermalRoll)
            return stripDocument(labels);
        return a4Document(labels, mode == BarcodePrintMode::scissorsCut);
    } catch (const PdfError &error) {
        // Rethrown as a standard exception so callers need not know the PDF kit; exceptions of
        // other types pass through as they are.
        throw std::runtime_error(std::string("Could not build the label document: ") + error.what());
    }
}

// Building errors end up in `error` and nothing is sent to the printer. The print call itself lies
// outside the try block, so an exception from it would reach the caller.
PrintReport printLabels(const QString &jobName, const QList<BarcodeLabelData> &labels, BarcodePrintMode mode)
{
    PrintReport report;
    QByteArray pdf;
    try {
        pdf = generateBarcodePdf(labels, mode);
    } catch (const std::exception &error) {
        report.error = QString::fromUtf8(error.what());
        return report;
    }
    // A sheet goes on A4; the strip on the label printer's 2-inch roll, as long as the strip.
    const PrintPageFormat paper
        = mode == BarcodePrintMode::thermalRoll ? PrintPageFormat::roll58mm() : PrintPageFormat::a4Portrait();
    switch (platform::printing().printDocument(pdf, jobName, paper)) {
    case PrintResult::printed:
        report.outcome = PrintOutcome::printed;
        break;
    case PrintResult::cancelled:
        report.outcome = PrintOutcome::cancelled;
        break;
    // Only `error` is set here, leaving the outcome at its initial value; a cancelled job sets the
    // outcome and no error text.
    case PrintResult::failed:
        report.error = QStringLiteral("The labels could not be printed.");
        break;
    }
    return report;
}

} // namespace tarvello::barcode_labels
