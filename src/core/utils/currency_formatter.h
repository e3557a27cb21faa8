// Whole-currency amounts as the assistant shows them: the symbol, no decimals and digits
// grouped in threes ("₹1,234,567", "-₹500").
#pragma once

#include <QtCore/QString>

namespace tarvello {

class CurrencyFormatter
{
public:
    explicit CurrencyFormatter(QString symbol = QStringLiteral("₹"));

    const QString &symbol() const { return _symbol; }

    // Rounds to whole units, halves away from zero (1,249.60 -> 1,250); the minus sign goes
    // before the symbol. Non-finite amounts show as 0.
    QString format(double amount) const;
    // Exact to the paisa: whole amounts as format() shows them, any other with two
    // decimals (100.4 -> 100.40, 0.4 -> 0.40), so a balance of a few paise never reads 0.
    QString formatToPaise(double amount) const;

private:
    QString _symbol;
};

} // namespace tarvello
