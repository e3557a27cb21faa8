// The forward scan over a PDF's text operators.
#include "features/assistant/services/pdf_text_fallback.h"

#include <QtCore/QStringList>

namespace tarvello {
namespace {

// These bytes may stand between the end of a string or array and its operator.
bool isPdfBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// The position of the first byte after the blanks that start at `from`.
qsizetype skipBlanks(const QByteArray &bytes, qsizetype from)
{
    while (from < bytes.size() && isPdfBlank(bytes[from]))
        ++from;
    return from;
}

// Tells whether a text operator starts at this position. The position may equal the file's size,
// which counts as no operator.
bool showsText(const QByteArray &bytes, qsizetype at)
{
    if (at >= bytes.size())
        return false;
    const char c = bytes[at];
    if (c == '\'' || c == '"')
        return true;
    return c == 'T' && at + 1 < bytes.size() && (bytes[at + 1] == 'j' || bytes[at + 1] == 'J');
}

// Narrower than showsText: only TJ takes an array.
bool isArrayShow(const QByteArray &bytes, qsizetype at)
{
    return at + 1 < bytes.size() && bytes[at] == 'T' && bytes[at + 1] == 'J';
}

void appendLine(QString &out, const QString &line)
{
    const QString trimmed = line.trimmed();
    if (trimmed.isEmpty())
        return;
    out += trimmed;
    out += QLatin1Char('\n');
}

} // namespace

// For "(Hello) Tj [(A) -120 (B)] TJ" the result is "Hello" and "A B" on two lines; the number
// between the strings is skipped byte by byte.
QString extractTextFromPdfBytes(const QByteArray &pdf)
{
    QString shown; // strings shown one by one
    QString arrays; // arrays shown by TJ
    bool inArray = false;
    QStringList arrayStrings;
    qsizetype i = 0;
    const qsizetype size = pdf.size();
    while (i < size) {
        const char c = pdf[i];
        if (c == '(') {
            const qsizetype close = pdf.indexOf(')', i + 1);
            if (close < 0)
                break; // no string can end any more
            const qsizetype length = close - i - 1;
            if (length > 0) {
                const QString text = QString::fromLatin1(pdf.constData() + i + 1, length);
                // A string inside an array is only collected, never tested for an operator, so it
                // cannot appear in both outputs.
                if (inArray)
                    arrayStrings.append(text);
                else if (showsText(pdf, skipBlanks(pdf, close + 1)))
                    appendLine(shown, text);
            }
            // Jumping past the whole string keeps brackets inside it from opening or closing an
            // array.
            i = close + 1;
        } else if (c == '[') {
            inArray = true;
            arrayStrings.clear();
            ++i;
        } else if (c == ']') {
            // Many arrays in a PDF hold no text, such as page sizes. Without TJ behind them they
            // are dropped here.
            if (inArray && isArrayShow(pdf, skipBlanks(pdf, i + 1)))
                appendLine(arrays, arrayStrings.join(QLatin1Char(' ')));
            inArray = false;
            arrayStrings.clear();
            ++i;
        } else {
            ++i;
        }
    }
    // Array lines come after all single strings, even where the file mixes the two.
    shown += arrays;
    return shown.trimmed();
}

} // namespace tarvello
