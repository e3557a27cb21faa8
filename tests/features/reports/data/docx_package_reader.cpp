// Reading the register's package back with libzip and QXmlStreamReader.
#include "docx_package_reader.h"

#include "core/zip/memory_zip.h"

#include <QtCore/QXmlStreamReader>

namespace tarvello::test {

namespace {

// Turns the bytes of a docx package back into plain structs that tests can compare. unzipPackage
// collects the entries, entry picks one by name, xmlError tells whether its XML is well formed,
// and readDocument turns the main document's markup into tables, rows, cells and paragraphs.
// readDocument makes one forward pass, and its pointers to the open table, row and cell decide
// where each element belongs. Names are matched by this namespace, not by prefix.
const QString kWord = QStringLiteral("http://schemas.openxmlformats.org/wordprocessingml/2006/main");

// Gives the fallback both when the attribute is missing and when its value is no whole number, so
// "auto" reads as -1 by default.
int intAttribute(const QXmlStreamReader &xml, const char *name, int fallback = -1)
{
    const QStringView value = xml.attributes().value(kWord, QLatin1String(name));
    bool ok = false;
    const int number = value.toInt(&ok);
    return ok ? number : fallback;
}

QString textAttribute(const QXmlStreamReader &xml, const char *name)
{
    return xml.attributes().value(kWord, QLatin1String(name)).toString();
}

} // namespace

// One line per paragraph: paragraphs "a" and "b" give "a\nb", and an empty paragraph leaves an
// empty line.
QString DocxCell::text() const
{
    QStringList texts;
    for (const DocxParagraph &paragraph : paragraphs)
        texts.append(paragraph.text);
    return texts.join(QLatin1Char('\n'));
}

QByteArray DocxPackage::entry(const QString &name) const
{
    // names and contents run in parallel, so an index in one is valid in the other. The first of
    // several equal names wins, and a missing entry looks the same as an empty one.
    const qsizetype index = names.indexOf(name);
    return index < 0 ? QByteArray() : contents.at(index);
}

DocxPackage unzipPackage(const QByteArray &bytes)
{
    DocxPackage package;
    MemoryZip zip(bytes);
    for (const MemoryZip::Entry &entry : zip.entries()) {
        package.names.append(entry.name);
        package.contents.append(zip.read(entry));
    }
    return package;
}

// An empty result means the whole input parsed; otherwise parsing stops at the first error.
QString xmlError(const QByteArray &bytes)
{
    QXmlStreamReader xml(bytes);
    while (!xml.atEnd())
        xml.readNext();
    if (!xml.hasError())
        return {};
    return xml.errorString() + QStringLiteral(" at line ") + QString::number(xml.lineNumber());
}

DocxDocument readDocument(const QByteArray &bytes, QString *error)
{
    DocxDocument document;
    QXmlStreamReader xml(bytes);
    // These point into their parents' lists, where appending can move the elements, so each is
    // taken afresh after an append.
    DocxTable *table = nullptr;
    DocxRow *row = nullptr;
    DocxCell *cell = nullptr;
    DocxParagraph paragraph;
    bool inParagraph = false;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.namespaceUri() == kWord) {
            const QStringView name = xml.name();
            if (name == u"tbl") {
                document.tables.append(DocxTable());
                table = &document.tables.last();
            } else if (name == u"tblW" && table && !row) {
                // Only counts before the first row opens or between rows, as do the borders below;
                // a cell's own borders have the same element names.
                table->width = intAttribute(xml, "w");
            } else if (table && !row
                && (name == u"top" || name == u"left" || name == u"bottom" || name == u"right" || name == u"insideH"
                    || name == u"insideV")) {
                // Gives one string per side, in the order name, val, sz, color, space, such as
                // "top single 4 000000 0".
                table->borders.append(name.toString() + QLatin1Char(' ') + textAttribute(xml, "val") + QLatin1Char(' ')
                    + textAttribute(xml, "sz") + QLatin1Char(' ') + textAttribute(xml, "color") + QLatin1Char(' ')
                    + textAttribute(xml, "space"));
            } else if (name == u"tr" && table) {
                table->rows.append(DocxRow());
                row = &table->rows.last();
            } else if (name == u"tblHeader" && row) {
                row->header = true;
            } else if (name == u"tc" && row) {
                row->cells.append(DocxCell());
                cell = &row->cells.last();
            } else if (name == u"tcW" && cell) {
                cell->width = intAttribute(xml, "w", 0);
            } else if (name == u"gridSpan" && cell) {
                cell->span = intAttribute(xml, "val", 0);
            } else if (name == u"shd" && cell) {
                cell->fill = textAttribute(xml, "fill");
            } else if (name == u"p") {
                paragraph = DocxParagraph();
                inParagraph = true;
            } else if (name == u"spacing" && inParagraph) {
                paragraph.before = intAttribute(xml, "before");
                paragraph.after = intAttribute(xml, "after");
            } else if (name == u"jc" && inParagraph) {
                paragraph.align = textAttribute(xml, "val");
            } else if (name == u"b" && inParagraph) {
                // The element's presence is enough; its value is not read. A paragraph holds one
                // set of run properties, so with several runs the last size or colour wins.
                paragraph.bold = true;
            } else if (name == u"i" && inParagraph) {
                paragraph.italic = true;
            } else if (name == u"color" && inParagraph) {
                paragraph.colour = textAttribute(xml, "val");
            } else if (name == u"sz" && inParagraph) {
                paragraph.size = intAttribute(xml, "val", 0);
            } else if (name == u"t" && inParagraph) {
                // xml:space belongs to the reserved XML namespace, so the helpers above can't find
                // it. It must be read before the text, because readElementText moves on to the end
                // tag.
                paragraph.preserve = xml.attributes().value(QStringLiteral("http://www.w3.org/XML/1998/namespace"),
                                         QStringLiteral("space"))
                    == u"preserve";
                paragraph.text += xml.readElementText();
            } else if (name == u"pgSz") {
                document.pageSize = textAttribute(xml, "w") + QLatin1Char('x') + textAttribute(xml, "h");
            } else if (name == u"pgMar") {
                QStringList parts;
                // The order is fixed and a missing side leaves an empty piece, so positions don't
                // shift.
                for (const char *side : { "top", "right", "bottom", "left", "header", "footer", "gutter" })
                    parts.append(textAttribute(xml, side));
                document.margins = parts.join(QLatin1Char(' '));
            }
        } else if (xml.isEndElement() && xml.namespaceUri() == kWord) {
            const QStringView name = xml.name();
            if (name == u"p") {
                inParagraph = false;
                // The cell is cleared at its end tag, so paragraphs after a table go to the
                // document again.
                if (cell)
                    cell->paragraphs.append(paragraph);
                else
                    document.paragraphs.append(paragraph);
            } else if (name == u"tc") {
                cell = nullptr;
            } else if (name == u"tr") {
                row = nullptr;
            } else if (name == u"tbl") {
                table = nullptr;
            }
        }
    }
    // The caller may pass null. On malformed XML the document holds what was read up to the error.
    if (error)
        *error = xml.hasError() ? xml.errorString() : QString();
    return document;
}

} // namespace tarvello::test
