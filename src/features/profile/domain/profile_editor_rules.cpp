// The business profile editor's rules.
#include "features/profile/domain/profile_editor_rules.h"

#include "features/parties/domain/party_form_rules.h"

#include <QtCore/QRegularExpression>
#include <QtCore/QUrl>

namespace tarvello::profile_editor {

// Holds the editor's decisions as functions that depend on their arguments alone, so the page can
// call them at each keystroke or just before a save. The outcome is in the return value: no value
// means there is nothing to show, and an empty problem text means the GSTIN may be stored.
int sectionFor(const std::optional<QString> &text)
{
    if (!text)
        return allSections;
    const QString key = text->toLower();
    // In this order: a text naming both the UPI and the bank section opens the UPI one.
    if (key.contains(QLatin1String("upi")) || key.contains(QLatin1String("qr")) || key == QLatin1String("1"))
        return upi;
    if (key.contains(QLatin1String("bank")) || key == QLatin1String("2"))
        return bank;
    if (key.contains(QLatin1String("sign")) || key == QLatin1String("3"))
        return signature;
    return businessInfo;
}

std::optional<QString> upiPaymentLink(const QString &upiId, const QString &shopName)
{
    const QString id = upiId.trimmed();
    if (id.isEmpty() || !id.contains(QLatin1Char('@')))
        return std::nullopt;
    QString name = shopName.trimmed();
    if (name.isEmpty())
        name = QStringLiteral("Store");
    // The name "A & B" becomes "A%20%26%20B"; left as it is, its "&" would start another parameter
    // of the link.
    return QStringLiteral("upi://pay?pa=") + id + QStringLiteral("&pn=")
        + QString::fromLatin1(QUrl::toPercentEncoding(name));
}

std::optional<QByteArray> decodeSignature(const std::optional<QString> &stored)
{
    if (!stored || stored->trimmed().isEmpty())
        return std::nullopt;
    QString text = stored->trimmed();
    // Base64 has no comma, so bare text passes unchanged: "data:image/png;base64,QUJD" and "QUJD"
    // both leave "QUJD", the bytes "ABC".
    if (const qsizetype comma = text.lastIndexOf(QLatin1Char(',')); comma >= 0)
        text = text.mid(comma + 1).trimmed();
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    text.remove(blanks);
    // Any character outside Latin-1 becomes "?", which base64 refuses like any other stray one.
    QByteArray::FromBase64Result decoded
        = QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    return std::move(*decoded);
}

// The checks go from the form to the state to the check character, because each message presumes
// that the earlier checks passed.
QString gstinProblem(const QString &typed)
{
    const QString gstin = typed.trimmed().toUpper();
    if (gstin.isEmpty())
        return {};
    const party_form::GstinDecoding decoded = party_form::decodeGstin(gstin);
    if (!decoded.valid)
        return QStringLiteral("Enter the 15-character GSTIN (2-digit state code, PAN, entity number, Z and a check "
                              "character), or leave it empty");
    if (!decoded.state)
        return QStringLiteral("\"") + gstin.left(2) + QStringLiteral("\" is not a GST state code");
    if (!decoded.checkCharacterOk)
        return QStringLiteral("This GSTIN's last character does not match the rest; please check the number");
    return {};
}

} // namespace tarvello::profile_editor
