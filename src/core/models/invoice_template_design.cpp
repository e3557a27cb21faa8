// The style names of an invoice design number.
#include "core/models/invoice_template_design.h"

namespace tarvello {

namespace {

// A remainder that is never negative.
int wrap(int value, int modulus)
{
    const int remainder = value % modulus;
    return remainder < 0 ? remainder + modulus : remainder;
}

} // namespace

QString InvoiceTemplateDesign::headerLabel() const
{
    static const char *const labels[]
        = { "Business masthead", "Side-rail header", "Centered header", "Full-width banner", "Editorial header" };
    return QString::fromLatin1(labels[wrap(designIndex, 5)]);
}

QString InvoiceTemplateDesign::tableLabel() const
{
    static const char *const labels[]
        = { "Full grid", "Open ledger", "Zebra rows", "Compact bands", "Wide-item ledger" };
    return QString::fromLatin1(labels[wrap(designIndex / 5, 5)]);
}

QString InvoiceTemplateDesign::totalsLabel() const
{
    // Division rounds towards zero, so -26 / 25 is -1: odd, like 26 / 25.
    return (designIndex / 25) % 2 != 0 ? QStringLiteral("Wide summary column") : QStringLiteral("Two-column totals");
}

} // namespace tarvello
