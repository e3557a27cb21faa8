// Reads PDF documents back with poppler's command-line tools, the independent reader
// the tests check our PDFs against.
#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <QtCore/QStringList>

namespace tarvello::test {

// The text of the pages `first` to `last` (from 1; 0 for the document's ends) as
// `pdftotext -raw` gives it: in the order it was drawn. Empty when poppler cannot read
// the document.
QString pdfText(const QByteArray &pdf, int first = 0, int last = 0);
// The same text with runs of white space made one space, for searching it.
inline QString flatText(const QByteArray &pdf, int first = 0, int last = 0)
{
    return pdfText(pdf, first, last).simplified();
}

// The font table `pdffonts` prints.
QString pdfFonts(const QByteArray &pdf);

// What `pdfinfo` says of the document ("Pages:", "Page size:" …), with the sizes of
// every page.
QString pdfInfo(const QByteArray &pdf);

// The size of every page in whole points, "595 x 842".
QStringList pdfPageSizes(const QByteArray &pdf);

// The number of pages poppler finds; 0 when it cannot read the document.
int pdfPageCount(const QByteArray &pdf);

// Writes the page (from 1) as <TARVELLO_SCREENSHOT_DIR>/<name>.png (make screenshots)
// at 110 dpi; does nothing when that variable is not set.
void savePdfScreenshot(const QByteArray &pdf, const QString &name, int page = 1);

} // namespace tarvello::test
