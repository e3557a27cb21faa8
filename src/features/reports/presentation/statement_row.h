// One line of a financial statement: a label (and subtitle) on the left, the amount on
// the right, coloured by the statement's rules.
#pragma once

#include <QtCore/QString>
#include <QtWidgets/QWidget>

class QLabel;

namespace tarvello {

struct StatementFlags
{
    bool isBold = false;
    bool isHighlighted = false;
    bool isMuted = false;
    bool isNegative = false;
    bool isPositive = false;
};

// The colour an amount takes: the first rule that applies. Highlighted amounts are the
// accent green at zero or more and red below; then negative is red, positive green,
// else the normal text colour.
enum class AmountTone { Normal, Accent, Loss, Gain };
AmountTone statementAmountTone(double amount, const StatementFlags &flags);

class StatementRow final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(StatementRow)

public:
    StatementRow(const QString &label, double amount, const StatementFlags &flags = {},
        const QString &subtitle = QString(), QWidget *parent = nullptr);

    QString label() const;
    QString subtitle() const;
    QString amountText() const;
    AmountTone tone() const { return _tone; }
    const StatementFlags &flags() const { return _flags; }

protected:
    void changeEvent(QEvent *event) override;

private:
    void styleAmount();

    StatementFlags _flags;
    AmountTone _tone;
    QLabel *_label = nullptr;
    QLabel *_subtitle = nullptr;
    QLabel *_amount = nullptr;
};

} // namespace tarvello
