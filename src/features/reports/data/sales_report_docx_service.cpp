// The sales register document: the package, the body text and the export step around them.
#include "features/reports/data/sales_report_docx_service.h"

#include "core/database/database_helper.h"
#include "core/database/database_rows.h"
#include "core/models/payment_mode.h"
#include "core/platform/clock.h"
#include "core/platform/native_services.h"
#include "core/platform/platform_services.h"
#include "core/utils/counted_text.h"
#include "core/utils/indian_money_format.h"
#include "core/zip/memory_zip_writer.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QLocale>
#include <QtCore/QLoggingCategory>
#include <QtCore/QSaveFile>
#include <QtCore/QStandardPaths>

#include <nlohmann/json.hpp>

#include <cmath>
#include <stdexcept>

namespace tarvello {

Q_LOGGING_CATEGORY(lcSalesDocx, "tarvello.reports.docx")

namespace {

constexpr const char *kXmlDeclaration = R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)";
constexpr const char *kWordNamespace = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";

// Tells a reader the type of each part in the package. The two overrides must name the same paths
// under which buildDocx() adds the parts, with a leading slash.
const char *const kContentTypes
    = R"(<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">)"
      R"(<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>)"
      R"(<Default Extension="xml" ContentType="application/xml"/>)"
      R"(<Override PartName="/word/document.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/>)"
      R"(<Override PartName="/word/styles.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.styles+xml"/>)"
      R"(</Types>)";
// The entry point of the package: it leads from the root to the main document. Targets here are
// relative to the root.
const char *const kPackageRels
    = R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
      R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="word/document.xml"/>)"
      R"(</Relationships>)";
// Targets here are relative to the word folder, so styles.xml means word/styles.xml.
const char *const kDocumentRels
    = R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
      R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles" Target="styles.xml"/>)"
      R"(</Relationships>)";
// Document-wide defaults. Sizes are in half-points, so 21 is 10.5 pt. The runs paragraph() writes
// carry their own size and colour, and take the typeface from here.
const char *const kStyles = R"(<w:styles xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main">)"
                            R"(<w:docDefaults><w:rPrDefault><w:rPr>)"
                            R"(<w:rFonts w:ascii="Calibri" w:hAnsi="Calibri" w:cs="Calibri"/>)"
                            R"(<w:color w:val="1E293B"/><w:sz w:val="21"/><w:szCs w:val="21"/>)"
                            R"(</w:rPr></w:rPrDefault></w:docDefaults></w:styles>)";

// A paragraph's look: spacing (negative: not written) and alignment (empty: left).
struct Para
{
    // Spacing is in twentieths of a point: 120 is 6 pt. Zero is written as an explicit zero,
    // unlike -1.
    int before = -1;
    int after = -1;
    const char *align = nullptr;
};

// A run's look.
struct Run
{
    // Half-points: 44 is 22 pt.
    int size = 0;
    // Six hex digits without a leading "#". Needed for each run, since paragraph() writes the
    // colour attribute whether or not one is set.
    const char *colour = nullptr;
    bool bold = false;
    bool italic = false;
};

constexpr const char *kCentre = "center";
constexpr const char *kRight = "right";

// Appends `text` as XML character data in UTF-8: the five entities escaped, and what
// XML 1.0 forbids dropped (controls other than tab, line feed and carriage return; U+FFFE
// and U+FFFF; surrogates without their pair).
void appendXmlText(QByteArray &out, QStringView text)
{
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        char32_t u = text[i].unicode();
        // Inside this switch, continue goes on with the for loop, so an escaped character does not
        // reach the encoding below.
        switch (u) {
        case U'&':
            out += "&amp;";
            continue;
        case U'<':
            out += "&lt;";
            continue;
        case U'>':
            out += "&gt;";
            continue;
        case U'"':
            out += "&quot;";
            continue;
        case U'\'':
            out += "&apos;";
            continue;
        default:
            break;
        }
        if (u < 0x80) {
            if (u >= 0x20 || u == U'\t' || u == U'\n' || u == U'\r')
                out += char(u);
            continue;
        }
        // Two UTF-16 units make one character here: D83D and DE00 combine to U+1F600, written as
        // F0 9F 98 80. The ++i consumes the second unit, so that it is not met again as a lone
        // surrogate.
        if (QChar::isHighSurrogate(u)) {
            if (i + 1 >= n || !text[i + 1].isLowSurrogate())
                continue;
            u = QChar::surrogateToUcs4(char16_t(u), text[++i].unicode());
        } else if (QChar::isLowSurrogate(u) || u == 0xFFFE || u == 0xFFFF) {
            continue;
        }
        // Two, three or four bytes by size of the code point; the last byte is the same in all
        // cases and is added after the branches. The rupee sign U+20B9 takes the middle branch and
        // becomes E2 82 B9.
        if (u < 0x800) {
            out += char(0xC0 | (u >> 6));
        } else if (u < 0x10000) {
            out += char(0xE0 | (u >> 12));
            out += char(0x80 | ((u >> 6) & 0x3F));
        } else {
            out += char(0xF0 | (u >> 18));
            out += char(0x80 | ((u >> 12) & 0x3F));
            out += char(0x80 | ((u >> 6) & 0x3F));
        }
        out += char(0x80 | (u & 0x3F));
    }
}

// Appends one paragraph with one run. `text` is escaped here when it is composed at
// generation time (which also marks the run to keep its blanks); fixed texts are given
// escaped already.
void paragraph(QByteArray &out, const Para &para, const Run &run, const QString &text, bool composed)
{
    // The order of the elements is fixed by the WordprocessingML schema: spacing before alignment,
    // then bold, italic, colour and size. Keep it when adding a property, or Word may refuse the
    // file.
    out += "<w:p><w:pPr>";
    if (para.before >= 0 || para.after >= 0) {
        out += "<w:spacing";
        if (para.before >= 0)
            out += " w:before=\"" + QByteArray::number(para.before) + '"';
        if (para.after >= 0)
            out += " w:after=\"" + QByteArray::number(para.after) + '"';
        out += "/>";
    }
    if (para.align) {
        out += "<w:jc w:val=\"";
        out += para.align;
        out += "\"/>";
    }
    out += "</w:pPr><w:r><w:rPr>";
    if (run.bold)
        out += "<w:b/>";
    if (run.italic)
        out += "<w:i/>";
    out += "<w:color w:val=\"";
    out += run.colour;
    out += "\"/><w:sz w:val=\"" + QByteArray::number(run.size) + "\"/></w:rPr>";
    // Without the preserve mark, blanks at the ends of a run are dropped, as after the colon of
    // the grand total. A fixed text goes out unchanged, so a bare ampersand in one would make the
    // document malformed.
    if (composed) {
        out += "<w:t xml:space=\"preserve\">";
        appendXmlText(out, text);
    } else {
        out += "<w:t>";
        out += text.toUtf8();
    }
    out += "</w:t></w:r></w:p>";
}

// Opens a cell: its width in fiftieths of a percent (0: none), column span (0: none) and fill.
void openCell(QByteArray &out, int width, int span, const char *fill)
{
    // The cell stays open: the caller adds at least one paragraph, which Word requires in a cell,
    // and then writes the closing tag.
    out += "<w:tc><w:tcPr>";
    if (width > 0)
        out += "<w:tcW w:w=\"" + QByteArray::number(width) + "\" w:type=\"pct\"/>";
    if (span > 0)
        out += "<w:gridSpan w:val=\"" + QByteArray::number(span) + "\"/>";
    out += "<w:shd w:val=\"clear\" w:color=\"auto\" w:fill=\"";
    out += fill;
    out += "\"/></w:tcPr>";
}

// The side becomes the element name, such as top or insideH. The size is in eighths of a point, so
// 6 is 0.75 pt.
void border(QByteArray &out, const char *side, int size, const char *colour)
{
    out += "<w:";
    out += side;
    out += " w:val=\"single\" w:sz=\"" + QByteArray::number(size) + "\" w:space=\"0\" w:color=\"";
    out += colour;
    out += "\"/>";
}

// Text of a value that may be missing: null and absent give nothing; numbers their text.
std::optional<QString> textOf(const JsonMap &map, const char *key)
{
    if (!map.is_object())
        return std::nullopt;
    const auto it = map.find(key);
    if (it == map.end() || it->is_null())
        return std::nullopt;
    return toQString(*it);
}

// A missing key gives a null value, so callers such as formatInvoiceDate() treat missing and null
// alike.
JsonMap valueOf(const JsonMap &map, const char *key)
{
    if (!map.is_object())
        return JsonMap();
    const auto it = map.find(key);
    return it == map.end() ? JsonMap() : *it;
}

// Tells a stored 0 from no value at all, which readDouble() with a default of 0 could not.
bool present(const JsonMap &map, const char *key)
{
    if (!map.is_object())
        return false;
    const auto it = map.find(key);
    return it != map.end() && !it->is_null();
}

QString money(double amount)
{
    return formatIndianMoney(amount);
}

// A fixed locale keeps the month names and AM/PM in English whatever the system language is.
const QLocale &englishLocale()
{
    static const QLocale locale(QLocale::English, QLocale::UnitedStates);
    return locale;
}

// The keys the document reads; a working row keeps only these, so that a long period
// does not hold every column of every invoice and line twice.
constexpr const char *kInvoiceKeys[] = { "id", "date", "invoice_number", "customer_name", "payment_method", "status",
    "total_amount", "paid_amount", "remaining_amount" };
// Used twice: to choose the columns of the query and to trim the items in writeReport(). A new
// item field in the document has to be added here first.
constexpr const char *kItemKeys[] = { "item_name_snapshot", "name", "quantity", "unit", "unit_price", "total" };

QHash<QString, std::vector<JsonMap>> itemsFromDatabase(const QStringList &ids)
{
    // Held for the whole function, so the connection stays open while its rows are read.
    std::shared_ptr<sqlite::Database> db = DatabaseHelper::instance().database();
    // Only the columns the document reads (of those the table has): a long period holds
    // tens of thousands of lines.
    const QStringList columns = db::tableColumns(*db, QStringLiteral("invoice_items"));
    // The invoice id is selected in any case, as the rows are grouped by it. It is not among
    // kItemKeys, so slimCopy() drops it later.
    QString sql = QStringLiteral("SELECT invoice_id");
    for (const char *key : kItemKeys) {
        const QString column = QLatin1String(key);
        if (columns.contains(column))
            sql += QStringLiteral(", ") + column;
    }
    // One placeholder per id, with the ids bound as values: three ids give "IN (?, ?, ?)". Column
    // names cannot be bound; those joined above come from the constant list.
    sql += QStringLiteral(" FROM invoice_items WHERE invoice_id IN (");
    QVariantList values;
    values.reserve(ids.size());
    for (qsizetype i = 0; i < ids.size(); ++i) {
        sql += i == 0 ? QStringLiteral("?") : QStringLiteral(", ?");
        values.append(ids.at(i));
    }
    // Gives the lines of an invoice a stable order, normally the one in which they were entered.
    sql += QStringLiteral(") ORDER BY rowid");
    QHash<QString, std::vector<JsonMap>> out;
    for (JsonMap &row : db::selectMaps(*db, sql, values))
        out[textOf(row, "invoice_id").value_or(QString())].push_back(std::move(row));
    return out;
}

// A key the row lacks stays absent in the copy and does not become null, so the defaults applied
// later work as on the original row. A value that is not an object gives an empty object.
template<std::size_t N> JsonMap slimCopy(const JsonMap &row, const char *const (&keys)[N])
{
    JsonMap slim = JsonMap::object();
    if (!row.is_object())
        return slim;
    for (const char *key : keys) {
        const auto it = row.find(key);
        if (it != row.end())
            slim[key] = *it;
    }
    return slim;
}

} // namespace

QString SalesReportDocxService::esc(const QString &text)
{
    // Escaping can lengthen the text, so the reserve is just a first guess; the array grows when
    // needed.
    QByteArray out;
    out.reserve(text.size() + 8);
    appendXmlText(out, text);
    return QString::fromUtf8(out);
}

// Reads a plain date, or a date and time joined by "T" or by the blank that SQLite uses:
// "2024-03-05 14:30:00" has its eleventh character replaced by "T" before parsing. Text in another
// form gives nothing.
std::optional<QDateTime> SalesReportDocxService::parseIsoDateTime(const QString &raw)
{
    QString text = raw.trimmed();
    if (text.size() > 10 && text.at(10) == QLatin1Char(' '))
        text[10] = QLatin1Char('T');
    // Ten characters can only be a date here, and it becomes midnight local time.
    if (text.size() == 10) {
        const QDate date = QDate::fromString(text, Qt::ISODate);
        if (date.isValid())
            return QDateTime(date, QTime(0, 0));
        return std::nullopt;
    }
    // The form with milliseconds is tried first, then the one without; an empty text fails both.
    QDateTime parsed = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!parsed.isValid())
        parsed = QDateTime::fromString(text, Qt::ISODate);
    if (!parsed.isValid())
        return std::nullopt;
    return parsed;
}

QString SalesReportDocxService::shortDate(const QDate &date)
{
    // The C locale gives English month names on any system: 05-Mar-2024.
    return QLocale::c().toString(date, QStringLiteral("dd-MMM-yyyy"));
}

QString SalesReportDocxService::formatInvoiceDate(const JsonMap &value)
{
    // Null, which valueOf() also returns for a missing date, prints as a dash.
    if (value.is_null())
        return QStringLiteral("-");
    const QString text = toQString(value);
    if (const std::optional<QDateTime> parsed = parseIsoDateTime(text))
        return shortDate(parsed->date());
    // A date that cannot be parsed is shown as stored, less a time part: "5/3/24T10:00" prints as
    // "5/3/24".
    const qsizetype t = text.indexOf(QLatin1Char('T'));
    return t < 0 ? text : text.left(t);
}

QString SalesReportDocxService::formatQuantity(double quantity)
{
    // Whole quantities print without decimals: 2.0 gives "2", while 2.5 goes to the shortest form
    // below. The limit of 1e15 keeps the cast within qint64; NaN and infinity fail the first test
    // and also go below.
    if (std::isfinite(quantity) && quantity == std::trunc(quantity) && std::fabs(quantity) < 1e15)
        return QString::number(static_cast<qint64>(quantity));
    return QString::number(quantity, 'g', QLocale::FloatingPointShortest);
}

// Case does not matter, and an invoice without a status is not cancelled.
bool SalesReportDocxService::isCancelled(const JsonMap &invoice)
{
    return textOf(invoice, "status").value_or(QString()).toLower() == QLatin1String("cancelled");
}

bool SalesReportDocxService::isDraft(const JsonMap &invoice)
{
    return textOf(invoice, "status").value_or(QString()).toLower() == QLatin1String("draft");
}

QString SalesReportDocxService::composePeriodLabel(
    const QString &label, const std::optional<QDateTime> &start, const std::optional<QDateTime> &end)
{
    // Both ends are needed for a range; with one missing the label stands alone. Otherwise "March"
    // becomes "March (01-Mar-2024 to 31-Mar-2024)".
    if (!start || !end)
        return label;
    return label + QStringLiteral(" (") + shortDate(start->date()) + QStringLiteral(" to ") + shortDate(end->date())
        + QLatin1Char(')');
}

// "A-1 Store" at 14:30 on 5 March 2024 gives SalesReport_A_1_Store_20240305_1430.docx. The time
// stops at the minute, so two reports for one business within a minute share a name, and the later
// replaces the earlier in the same folder.
QString SalesReportDocxService::fileNameFor(const QString &businessName, const QDateTime &now)
{
    QString safe;
    safe.reserve(businessName.size());
    for (const QChar ch : businessName) {
        const char16_t u = ch.unicode();
        const bool asciiAlnum = (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9');
        // Each UTF-16 unit becomes one "_", so a character outside the basic plane (a
        // surrogate pair) gives two.
        safe += asciiAlnum ? ch : QLatin1Char('_');
    }
    return QStringLiteral("SalesReport_") + safe + QLatin1Char('_')
        + QLocale::c().toString(now, QStringLiteral("yyyyMMdd_HHmm")) + QStringLiteral(".docx");
}

QString SalesReportDocxService::buildDocumentXml(const QString &businessName, const std::optional<QString> &phone,
    const std::optional<QString> &address, const std::optional<QString> &gstin, const std::vector<JsonMap> &rows,
    const QString &periodLabel, const QDateTime &generatedAt)
{
    return QString::fromUtf8(documentXml(businessName, phone, address, gstin, rows, periodLabel, generatedAt));
}

QByteArray SalesReportDocxService::documentXml(const QString &businessName, const std::optional<QString> &phone,
    const std::optional<QString> &address, const std::optional<QString> &gstin, const std::vector<JsonMap> &rows,
    const QString &periodLabel, const QDateTime &generatedAt)
{
    // The figures count sales only: cancelled invoices stay listed but count nowhere, and
    // drafts (not yet a sale) are not part of the register at all.
    std::vector<const JsonMap *> listed;
    // Holds pointers into rows, which must not be changed while the document is being written.
    listed.reserve(rows.size());
    double revenue = 0;
    double cash = 0;
    double online = 0;
    qint64 bills = 0;
    qint64 units = 0;
    for (const JsonMap &row : rows) {
        // The order of the two tests matters: a draft leaves before it is listed, a cancelled
        // invoice after it is listed but before it is counted.
        if (isDraft(row))
            continue;
        listed.push_back(&row);
        if (isCancelled(row))
            continue;
        const double amount = readDouble(row, "total_amount", 0.0);
        revenue += amount;
        ++bills;
        // An invoice without a method counts as cash, as does any method containing "cash" in any
        // case. The rest is online, so the two sums together make up the revenue.
        const std::optional<QString> method = textOf(row, "payment_method");
        if (!method || method->toLower().contains(QLatin1String("cash")))
            cash += amount;
        else
            online += amount;
        if (const JsonMap *items = readArray(row, "items")) {
            for (const JsonMap &item : *items) {
                // A line without a quantity counts as one unit. Fractions are cut off line by
                // line: 2.5 and 1.5 add 2 + 1 = 3 units, not 4.
                const double quantity = present(item, "quantity") ? readDouble(item, "quantity", 0.0) : 1.0;
                units += static_cast<qint64>(std::trunc(quantity));
            }
        }
    }
    // With nothing but cancelled invoices or drafts there are no bills, and the average is 0
    // instead of a division by zero.
    const double average = bills > 0 ? revenue / static_cast<double>(bills) : 0.0;

    QByteArray out;
    // An estimate that avoids repeated copying as the text grows; a longer document still fits.
    out.reserve(8192 + static_cast<qsizetype>(listed.size()) * 3000);
    out += kXmlDeclaration;
    out += "<w:document xmlns:w=\"";
    out += kWordNamespace;
    out += "\"><w:body>";

    paragraph(out, { 120, 40, kCentre }, { 44, "005C48", true, false }, businessName, true);

    QStringList contact;
    const std::pair<const char *, const std::optional<QString> *> pieces[] = {
        { "Phone: ", &phone },
        { "Address: ", &address },
        { "GSTIN: ", &gstin },
    };
    // A detail that is unset or just blanks is left out, together with its prefix.
    for (const auto &[prefix, value] : pieces) {
        if (*value && !(*value)->trimmed().isEmpty())
            contact.append(QLatin1String(prefix) + (*value)->trimmed());
    }
    const QString contactLine = contact.isEmpty() ? QStringLiteral("Powered by Rurireva VAR & Accounting")
                                                  : contact.join(QStringLiteral("  •  "));
    // Marked as composed, so an ampersand in the address or in the fallback text is escaped here;
    // the fixed title that follows brings its own escapes.
    paragraph(out, { -1, 60, kCentre }, { 19, "64748B", false, false }, contactLine, true);
    paragraph(out, { 120, 40, kCentre }, { 28, "0F172A", true, false },
        QStringLiteral("SALES &amp; INVOICES DETAILED REGISTER"), false);
    paragraph(out, { -1, 200, kCentre }, { 19, "64748B", false, true },
        QStringLiteral("Report Period: ") + periodLabel + QStringLiteral("   |   Generated: ")
            + englishLocale().toString(generatedAt, QStringLiteral("dd MMM yyyy, hh:mm AP")),
        true);

    // The four figures.
    out += "<w:tbl><w:tblPr><w:tblW w:w=\"5000\" w:type=\"pct\"/><w:tblBorders>";
    border(out, "top", 6, "005C48");
    border(out, "left", 6, "005C48");
    border(out, "bottom", 6, "005C48");
    border(out, "right", 6, "005C48");
    border(out, "insideH", 4, "E2E8F0");
    border(out, "insideV", 4, "E2E8F0");
    out += "</w:tblBorders></w:tblPr><w:tr>";
    // One cell of the summary. The last one has less space after its value because the cash and
    // online line follows in the same cell.
    struct Figure
    {
        const char *fill;
        const char *label;
        const char *labelColour;
        QString value;
        int after;
        int size;
        const char *colour;
    };
    const Figure figures[] = {
        { "F0FDF4", "TOTAL REVENUE", "047857", money(revenue), 60, 26, "065F46" },
        { "F8FAFC", "TOTAL BILLS", "475569", countedText(bills, QStringLiteral("Invoice"), QStringLiteral("Invoices")),
            60, 26, "0F172A" },
        { "F8FAFC", "ITEMS SOLD", "475569", countedText(units, QStringLiteral("Unit"), QStringLiteral("Units")), 60, 26,
            "0F172A" },
        { "F8FAFC", "AVG TICKET / COLLECTION", "475569", money(average), 20, 22, "0F172A" },
    };
    for (const Figure &figure : figures) {
        // 1250 is 25%, so the four cells fill the table's 5000.
        openCell(out, 1250, 0, figure.fill);
        paragraph(
            out, { 60, 20, kCentre }, { 18, figure.labelColour, false, false }, QLatin1String(figure.label), false);
        paragraph(out, { -1, figure.after, kCentre }, { figure.size, figure.colour, true, false }, figure.value, true);
        // Recognises the last figure by its address in the array. When figures are added or moved,
        // this index has to move along.
        if (&figure == &figures[3]) {
            paragraph(out, { -1, 60, kCentre }, { 16, "64748B", false, false },
                QStringLiteral("Cash: ") + money(cash) + QStringLiteral(" | Online: ") + money(online), true);
        }
        out += "</w:tc>";
    }
    out += "</w:tr></w:tbl>";

    paragraph(out, { 240, 80, nullptr }, { 24, "005C48", true, false },
        QStringLiteral("Detailed Invoices &amp; Products Register"), false);

    // The register.
    out += "<w:tbl><w:tblPr><w:tblW w:w=\"5000\" w:type=\"pct\"/><w:tblBorders>";
    border(out, "top", 6, "005C48");
    border(out, "left", 4, "CBD5E1");
    border(out, "bottom", 6, "005C48");
    border(out, "right", 4, "CBD5E1");
    border(out, "insideH", 4, "E2E8F0");
    border(out, "insideV", 4, "CBD5E1");
    // tblHeader makes Word repeat the heading row at the top of each page the table runs over.
    out += "</w:tblBorders></w:tblPr><w:tr><w:trPr><w:tblHeader/></w:trPr>";
    struct Heading
    {
        const char *text;
        int width;
        const char *align;
    };
    // The widths add up to 5000, the full table: 600 + 750 + 950 + 1600 + 450 + 650. Widening one
    // column means narrowing another. The texts hold "×" and "₹", so they are read as UTF-8 below.
    const Heading headings[] = {
        { "Date", 600, kCentre },
        { "Invoice #", 750, nullptr },
        { "Customer", 950, nullptr },
        { "Items Sold (Qty × Rate = Line Total)", 1600, nullptr },
        { "Mode", 450, kCentre },
        { "Total (₹)", 650, kRight },
    };
    for (const Heading &heading : headings) {
        openCell(out, heading.width, 0, "005C48");
        paragraph(
            out, { 60, 60, heading.align }, { 20, "FFFFFF", true, false }, QString::fromUtf8(heading.text), false);
        out += "</w:tc>";
    }
    out += "</w:tr>";

    qsizetype position = 0;
    for (const JsonMap *rowPointer : listed) {
        const JsonMap &row = *rowPointer;
        // The shading follows the position in the printed list, so skipped drafts do not put two
        // equal rows together.
        const char *fill = position % 2 == 0 ? "FFFFFF" : "F8FAFC";
        ++position;
        const bool cancelled = isCancelled(row);
        out += "<w:tr>";

        // Width 0 writes no width: the heading row alone carries the column widths.
        openCell(out, 0, 0, fill);
        paragraph(
            out, { 40, 40, kCentre }, { 18, "475569", false, false }, formatInvoiceDate(valueOf(row, "date")), true);
        out += "</w:tc>";

        openCell(out, 0, 0, fill);
        // A cancelled invoice keeps its row, marked in red here and with a grey amount in the last
        // column. That amount is shown but is not part of the grand total.
        QString number = textOf(row, "invoice_number").value_or(QStringLiteral("-"));
        if (cancelled)
            number += QStringLiteral(" [CANCELLED]");
        paragraph(out, { 40, 40, nullptr }, { 18, cancelled ? "DC2626" : "0F172A", true, false }, number, true);
        out += "</w:tc>";

        openCell(out, 0, 0, fill);
        paragraph(out, { 40, 40, nullptr }, { 18, "1E293B", false, false },
            textOf(row, "customer_name").value_or(QStringLiteral("Walk-in Customer")), true);
        out += "</w:tc>";

        openCell(out, 0, 0, fill);
        const JsonMap *items = readArray(row, "items");
        // Also reached when writeReport() could not read the lines of this invoice.
        if (!items || items->empty()) {
            paragraph(
                out, { 40, 40, nullptr }, { 17, "94A3B8", false, true }, QStringLiteral("General Counter Sale"), false);
        } else {
            for (const JsonMap &item : *items) {
                // The name stored with the sale comes first, then the plain name, then the word
                // "Item".
                const QString name = textOf(item, "item_name_snapshot")
                                         .value_or(textOf(item, "name").value_or(QStringLiteral("Item")));
                // Must keep the same default as the tally above, or the printed lines and the
                // units sold would disagree.
                const double quantity = present(item, "quantity") ? readDouble(item, "quantity", 0.0) : 1.0;
                const double rate = readDouble(item, "unit_price", 0.0);
                // A stored total wins, even 0 or one that differs from quantity times rate.
                // Without it, 3 at a rate of 20 gives 60.
                const double lineTotal = present(item, "total") ? readDouble(item, "total", 0.0) : quantity * rate;
                const QString line = QStringLiteral("• ") + name + QStringLiteral(" (") + formatQuantity(quantity)
                    + QLatin1Char(' ') + textOf(item, "unit").value_or(QStringLiteral("pcs")) + QStringLiteral(" × ")
                    + money(rate) + QStringLiteral(" = ") + money(lineTotal) + QLatin1Char(')');
                paragraph(out, { 20, 20, nullptr }, { 17, "334155", false, false }, line, true);
            }
        }
        out += "</w:tc>";

        openCell(out, 0, 0, fill);
        paragraph(out, { 40, 40, kCentre }, { 18, "475569", false, false },
            takenPaymentMode(row, QStringLiteral("Cash")), true);
        out += "</w:tc>";

        openCell(out, 0, 0, fill);
        paragraph(out, { 40, 40, kRight }, { 19, cancelled ? "94A3B8" : "0F172A", true, false },
            money(readDouble(row, "total_amount", 0.0)), true);
        out += "</w:tc></w:tr>";
    }

    out += "<w:tr>";
    // Spans five of the six columns and leaves the last for the amount.
    openCell(out, 0, 5, "DCFCE7");
    paragraph(out, { 80, 80, kRight }, { 22, "065F46", true, false },
        QStringLiteral("GRAND TOTAL (") + countedText(bills, QStringLiteral("Invoice"), QStringLiteral("Invoices"))
            + QStringLiteral("): "),
        true);
    out += "</w:tc>";
    openCell(out, 0, 0, "DCFCE7");
    paragraph(out, { 80, 80, kRight }, { 22, "065F46", true, false }, money(revenue), true);
    out += "</w:tc></w:tr></w:tbl>";

    paragraph(out, { 360, 100, kCentre }, { 18, "94A3B8", false, true },
        QStringLiteral("--- End of Sales &amp; Invoices Register • Generated securely via Rurireva VAR &amp; "
                       "Accounting ---"),
        false);
    // The page settings have to be the last element of the body. Measures are in twentieths of a
    // point, 1440 to the inch: 12240 by 15840 is 8.5 by 11 inches, and the margins of 1080 are
    // 0.75 inch.
    out += "<w:sectPr><w:pgSz w:w=\"12240\" w:h=\"15840\"/><w:pgMar w:top=\"1080\" w:right=\"1080\""
           " w:bottom=\"1080\" w:left=\"1080\" w:header=\"720\" w:footer=\"720\" w:gutter=\"0\"/>"
           "</w:sectPr></w:body></w:document>";
    return out;
}

QByteArray SalesReportDocxService::buildDocx(const QString &businessName, const std::optional<QString> &phone,
    const std::optional<QString> &address, const std::optional<QString> &gstin, const std::vector<JsonMap> &rows,
    const QString &periodLabel, const QDateTime &generatedAt)
{
    const QByteArray document = documentXml(businessName, phone, address, gstin, rows, periodLabel, generatedAt);
    // Puts the XML declaration before a fixed part. The document goes in without it, as
    // documentXml() has already written one.
    const auto part = [](const char *body) { return QByteArray(kXmlDeclaration).append(body); };
    MemoryZipWriter zip;
    // The entry names have to match the paths in the content types and relationships exactly, or
    // Word will not find the parts.
    zip.add(QStringLiteral("[Content_Types].xml"), part(kContentTypes), 6, generatedAt);
    zip.add(QStringLiteral("_rels/.rels"), part(kPackageRels), 6, generatedAt);
    zip.add(QStringLiteral("word/_rels/document.xml.rels"), part(kDocumentRels), 6, generatedAt);
    zip.add(QStringLiteral("word/styles.xml"), part(kStyles), 6, generatedAt);
    // The body is large and repetitive: the fastest level already packs it tightly.
    zip.add(QStringLiteral("word/document.xml"), document, 1, generatedAt);
    return zip.finish();
}

SalesReportFile SalesReportDocxService::writeReport(const std::vector<JsonMap> &invoices, const QString &label,
    const std::optional<QDateTime> &start, const std::optional<QDateTime> &end, const SalesReportSources &sources)
{
    // The caller may bring its own lookup for the settings; without one they come from the
    // database.
    auto setting = sources.setting ? sources.setting
                                   : [](const QString &key) { return DatabaseHelper::instance().getSetting(key); };
    const QString businessName = setting(QStringLiteral("businessName")).value_or(defaultBusinessName());
    const std::optional<QString> phone = setting(QStringLiteral("businessPhone"));
    const std::optional<QString> address = setting(QStringLiteral("businessAddress"));
    const std::optional<QString> gstin = setting(QStringLiteral("businessGstin"));

    std::vector<JsonMap> rows;
    rows.reserve(invoices.size());
    QStringList ids;
    for (const JsonMap &invoice : invoices) {
        // Leaving drafts out here saves reading their items. documentXml() tests again, since it
        // can be given rows that did not pass through here.
        if (isDraft(invoice))
            continue;
        rows.push_back(slimCopy(invoice, kInvoiceKeys));
        // An invoice without an id stays in the report, but no lines can be looked up for it.
        const QString id = textOf(invoice, "id").value_or(QString());
        if (!id.isEmpty())
            ids.append(id);
    }
    // An id landing in two chunks would have its lines read and appended twice.
    ids.removeDuplicates();

    // The items of many invoices per read, not one read per invoice: a long period
    // would otherwise cost thousands of statements.
    QHash<QString, std::vector<JsonMap>> items;
    // mid() returns what is left for the last chunk: with a chunk of 500, 1200 ids take three
    // reads of 500, 500 and 200.
    for (qsizetype from = 0; from < ids.size(); from += kItemChunk) {
        const QStringList chunk = ids.mid(from, kItemChunk);
        // The try is inside the loop, so a failed read costs the lines of that chunk and not the
        // report. Its invoices are still listed and counted in the revenue.
        try {
            QHash<QString, std::vector<JsonMap>> part
                = sources.itemsOf ? sources.itemsOf(chunk) : itemsFromDatabase(chunk);
            for (auto it = part.begin(); it != part.end(); ++it) {
                // Appends to what is already held under the id. Trimming happens here for both
                // sources, so a supplied itemsOf may return full rows.
                std::vector<JsonMap> &kept = items[it.key()];
                for (const JsonMap &item : it.value())
                    kept.push_back(slimCopy(item, kItemKeys));
            }
        } catch (const std::exception &error) {
            qCDebug(lcSalesDocx) << "SalesReportDocxService::writeReport: items not read:" << error.what();
        }
    }
    for (JsonMap &row : rows) {
        JsonMap list = JsonMap::array();
        const QString id = textOf(row, "id").value_or(QString());
        if (!id.isEmpty()) {
            const auto it = items.find(id);
            if (it != items.end()) {
                for (JsonMap &item : it.value())
                    list.push_back(std::move(item));
            }
        }
        // Each row gets an array, empty when nothing was found. Lines that came along inside the
        // caller's invoice were dropped by slimCopy(), as "items" is not among kInvoiceKeys.
        row["items"] = std::move(list);
    }

    // Read once, so that the printed time, the times in the package and the file name agree.
    const QDateTime now = platform::clock().now();
    const QByteArray bytes
        = buildDocx(businessName, phone, address, gstin, rows, composePeriodLabel(label, start, end), now);
    // A given target is used as it is; the Documents folder and the composed name apply only
    // without one.
    if (!sources.target.isEmpty())
        return { writeDocxFileAt(bytes, sources.target), QFileInfo(sources.target).fileName() };
    const QString fileName = fileNameFor(businessName, now);
    return { writeDocxFile(bytes, fileName), fileName };
}

SalesReportFile SalesReportDocxService::generateAndDownloadReport(const std::vector<JsonMap> &invoices,
    const QString &label, const std::optional<QDateTime> &start, const std::optional<QDateTime> &end,
    const SalesReportSources &sources)
{
    // Writing comes first and throws on failure, so nothing is shared that was not saved. The
    // result of sharing is not looked at: the saved file is returned either way.
    SalesReportFile file = writeReport(invoices, label, start, end, sources);
    shareDocxFile(file.path, file.fileName);
    return file;
}

QString docxFolder()
{
    // The Documents location may be unset or name a folder that does not exist; the home folder
    // then takes its place.
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!documents.isEmpty() && QFileInfo(documents).isDir())
        return documents;
    return QDir::homePath();
}

QString writeDocxFile(const QByteArray &bytes, const QString &fileName)
{
    // Checked again because the home folder, as the fallback, has not been tested for existence.
    const QString folder = docxFolder();
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        throw std::runtime_error("No folder of yours is available for the report.");
    return writeDocxFileAt(bytes, QDir(folder).filePath(fileName));
}

QString suggestedDocxFileName(const SalesReportSources &sources)
{
    // The same lookup and default name as in writeReport(). The time is that of this call, so a
    // report written a few minutes later prints a later time than its suggested name carries.
    const std::optional<QString> name = sources.setting
        ? sources.setting(QStringLiteral("businessName"))
        : DatabaseHelper::instance().getSetting(QStringLiteral("businessName"));
    return SalesReportDocxService::fileNameFor(
        name.value_or(SalesReportDocxService::defaultBusinessName()), platform::clock().now());
}

QString writeDocxFileAt(const QByteArray &bytes, const QString &path)
{
    // The register lists the shop's customers and sales: for the owner's eyes only.
    const QFileDevice::Permissions ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    // QSaveFile writes to a temporary file and replaces the target at commit(), so a failure
    // before that leaves an older report untouched.
    QSaveFile file(path);
    // The order matters: the permissions are narrowed before the first byte is written, a short
    // write counts as a failure, and commit() runs only when all before it went well.
    const bool written = file.open(QIODevice::WriteOnly) && file.setPermissions(ownerOnly)
        && file.write(bytes) == bytes.size() && file.commit();
    // Set once more on the finished file under its final name; failing here is reported like a
    // failed write.
    if (!written || !QFile::setPermissions(path, ownerOnly)) {
        throw std::runtime_error(QStringLiteral("Cannot write %1: %2")
                                     .arg(QDir::toNativeSeparators(path), file.errorString())
                                     .toStdString());
    }
    return path;
}

bool shareDocxFile(const QString &path, const QString &fileName)
{
    Q_UNUSED(fileName);
    // The folder opens on the saved file; the clipboard keeps what the user put there.
    return platform::sharing().shareFiles({ path }, QString());
}

void downloadDocxFile(const QByteArray &bytes, const QString &fileName)
{
    // If the write throws, sharing is not reached.
    shareDocxFile(writeDocxFile(bytes, fileName), fileName);
}

} // namespace tarvello
