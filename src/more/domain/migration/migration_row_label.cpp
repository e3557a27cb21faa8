// Stored locators count a delimited file's data rows and a sheet's rows; both are shown as the
// sheet row, so the same line reads the same whether it was exported as CSV or as a workbook.
#include "more/domain/migration/migration_row_label.h"

#include <QtCore/QRegularExpression>

namespace tarvello {

std::optional<QString> spreadsheetRowLabel(const QString &locator)
{
    static const QRegularExpression delimited(QStringLiteral("^(?:csv-)?row:([1-9][0-9]{0,15})$"));
    static const QRegularExpression sheet(QStringLiteral("^(.+)!row:([1-9][0-9]{0,15})$"));
    if (const QRegularExpressionMatch m = delimited.match(locator); m.hasMatch())
        return QString::number(m.captured(1).toLongLong() + 1);
    if (const QRegularExpressionMatch m = sheet.match(locator); m.hasMatch()) {
        // A workbook's sheet is named by its part, "xl/worksheets/sheet1.xml": shown "sheet1".
        QString name = m.captured(1).section(QLatin1Char('/'), -1);
        if (name.endsWith(QLatin1String(".xml"), Qt::CaseInsensitive) && name.size() > 4)
            name.chop(4);
        return m.captured(2) + QStringLiteral(" (") + name + QLatin1Char(')');
    }
    return std::nullopt;
}

} // namespace tarvello
