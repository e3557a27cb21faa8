// The design number of an invoice template and the names of its three style choices.
#pragma once

#include <QtCore/QString>

namespace tarvello {

// Designs 0 to 49 cover every combination of five headers, five item tables and two
// totals blocks once: the header changes fastest, then the table; 25 to 49 repeat 0 to
// 24 with the wide summary column. Any number, negative ones too, names valid styles.
struct InvoiceTemplateDesign
{
    // The position of the chosen template among the available ones, 0 when not found.
    int designIndex = 0;

    QString headerLabel() const; // "Business masthead", "Side-rail header", …
    QString tableLabel() const; // "Full grid", "Open ledger", …
    QString totalsLabel() const; // "Two-column totals" or "Wide summary column"
};

} // namespace tarvello
