// poppler's command-line tools, run on a temporary copy of the document.
#include "support/poppler_reader.h"

#include <QtCore/QDir>
#include <QtCore/QProcess>
#include <QtCore/QRegularExpression>
#include <QtCore/QTemporaryDir>

namespace tarvello::test {

namespace {

// Runs `program` with `arguments` on a temporary file holding `pdf`, which is put
// where "{pdf}" stands. Empty output when it fails.
QString runOnPdf(const QByteArray &pdf, const QString &program, QStringList arguments)
{
    // The copy lives only as long as this folder object. `process` is declared after it and so is
    // destroyed first, which kills a tool still running before the folder is removed.
    QTemporaryDir folder;
    if (!folder.isValid())
        return {};
    const QString path = folder.filePath(QStringLiteral("document.pdf"));
    QFile file(path);
    // A short write counts as a failure too, so the tool is not run on a cut-off document.
    if (!file.open(QIODevice::WriteOnly) || file.write(pdf) != pdf.size())
        return {};
    // Closing flushes the buffered bytes; the tool opens the file by its path and must find all of
    // them.
    file.close();
    for (QString &argument : arguments)
        argument.replace(QStringLiteral("{pdf}"), path);
    QProcess process;
    process.start(program, arguments);
    // The wait also fails when the program could not be started, so a missing tool ends here with
    // empty output, as does one that runs over 60 seconds.
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return {};
    return QString::fromUtf8(process.readAllStandardOutput());
}

} // namespace

QString pdfText(const QByteArray &pdf, int first, int last)
{
    QStringList arguments = { QStringLiteral("-raw"), QStringLiteral("-enc"), QStringLiteral("UTF-8") };
    // For 0 the option is left out and pdftotext falls back to its own first or last page.
    if (first > 0)
        arguments << QStringLiteral("-f") << QString::number(first);
    if (last > 0)
        arguments << QStringLiteral("-l") << QString::number(last);
    // "-" as the output name sends the text to standard output, which is what runOnPdf() returns.
    arguments << QStringLiteral("{pdf}") << QStringLiteral("-");
    return runOnPdf(pdf, QStringLiteral("pdftotext"), arguments);
}

QString pdfFonts(const QByteArray &pdf)
{
    return runOnPdf(pdf, QStringLiteral("pdffonts"), { QStringLiteral("{pdf}") });
}

QString pdfInfo(const QByteArray &pdf)
{
    // Given a page range, pdfinfo prints a size line for each page, which pdfPageSizes() parses; a
    // last page past the end is cut to the page count.
    return runOnPdf(pdf, QStringLiteral("pdfinfo"),
        { QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"), QStringLiteral("100000"),
            QStringLiteral("{pdf}") });
}

QStringList pdfPageSizes(const QByteArray &pdf)
{
    QStringList sizes;
    // A line such as "Page    1 size: 595.28 x 841.89 pts" becomes "595 x 842".
    const QRegularExpression pattern(QStringLiteral("Page\\s+\\d+ size:\\s+([\\d.]+) x ([\\d.]+) pts"));
    for (auto it = pattern.globalMatch(pdfInfo(pdf)); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        sizes << QStringLiteral("%1 x %2")
                     .arg(qRound(match.captured(1).toDouble()))
                     .arg(qRound(match.captured(2).toDouble()));
    }
    return sizes;
}

int pdfPageCount(const QByteArray &pdf)
{
    // "Pages:" is not on the first line of the output, so "^" has to match at every line start.
    const QRegularExpressionMatch match
        = QRegularExpression(QStringLiteral("^Pages:\\s+(\\d+)"), QRegularExpression::MultilineOption)
              .match(pdfInfo(pdf));
    return match.hasMatch() ? match.captured(1).toInt() : 0;
}

void savePdfScreenshot(const QByteArray &pdf, const QString &name, int page)
{
    const QString folder = qEnvironmentVariable("TARVELLO_SCREENSHOT_DIR");
    if (folder.isEmpty())
        return;
    QDir().mkpath(folder);
    // pdftoppm adds ".png" to the name it is given.
    runOnPdf(pdf, QStringLiteral("pdftoppm"),
        { QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("110"), QStringLiteral("-f"),
            QString::number(page), QStringLiteral("-l"), QString::number(page), QStringLiteral("-singlefile"),
            QStringLiteral("{pdf}"), QDir(folder).filePath(name) });
}

} // namespace tarvello::test
