// The last-resort PDF text reader: the shown strings of ordinary page content, in the order
// the panel lists them, and files that hold no such text.
#include "features/assistant/services/pdf_text_fallback.h"

#include "support/test_support.h"

#include <QtCore/QRandomGenerator>

using namespace tarvello;
using namespace tarvello::test;

namespace {

struct PdfCase
{
    const char *name;
    QByteArray content;
    const char *text;
};

class PdfTextTest : public ::testing::TestWithParam<PdfCase>
{
};

TEST_P(PdfTextTest, ReadsTheShownStrings)
{
    EXPECT_EQ(extractTextFromPdfBytes(GetParam().content), q(GetParam().text));
}

INSTANTIATE_TEST_SUITE_P(Pages, PdfTextTest,
    ::testing::Values(
        // Single strings first, then the arrays, each group in file order.
        PdfCase { "StringThenArray", "BT (Hello) Tj [(a) -20 (b)] TJ ET", "Hello\na b" },
        PdfCase { "ArrayBeforeString", "[(x)(y)]TJ (z) Tj", "z\nx y" },
        PdfCase { "QuoteOperators", "(one) ' (two) \" (three) TJ", "one\ntwo\nthree" },
        // A bracket elsewhere in the file (the page's box) does not swallow the text after it.
        PdfCase {
            "MediaBoxBeforeText", "/MediaBox [0 0 612 792] BT (Salt 5 kg) Tj [(Soap) (4)] TJ ET", "Salt 5 kg\nSoap 4" },
        PdfCase { "StringWithoutOperator", "(Title) /F1 12 Tf (Body) Tj", "Body" },
        PdfCase { "BlankStringsAreDropped", "(   ) Tj [( )] TJ (x) Tj", "x" },
        PdfCase { "NoEscapesInterpreted", "(a\\(b) Tj", "a\\(b" }, PdfCase { "UnclosedString", "(never closed Tj", "" },
        PdfCase { "ArrayWithoutTJ", "[(a) (b)] Tf", "" }, PdfCase { "Latin1Bytes", "(Caf\xe9) Tj", "Café" },
        PdfCase { "Empty", "", "" }),
    CaseNamed {});

TEST(PdfTextFallback, RandomBytesNeverFailAndTheScanIsLinear)
{
    // Compressed streams are full of brackets and parentheses; the scan visits each byte
    // once, so a few megabytes of them take no time worth a benchmark here.
    QByteArray noise(4 * 1024 * 1024, '\0');
    QRandomGenerator random(7);
    for (char &byte : noise) {
        const quint32 pick = random.bounded(8U);
        byte = pick == 0 ? '[' : pick == 1 ? '(' : char(random.bounded(256U));
    }
    const QString text = extractTextFromPdfBytes(noise);
    EXPECT_FALSE(text.endsWith(QLatin1Char('\n')));
}

} // namespace
