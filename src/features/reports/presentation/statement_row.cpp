// A statement line and its colour rules.
#include "features/reports/presentation/statement_row.h"

#include "core/theme/palette.h"
#include "core/utils/indian_money_format.h"

#include <QtCore/QEvent>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QVBoxLayout>

namespace tarvello {

// Builds one statement line and decides the colour of its amount. The tone is worked out once, in
// the constructor, from the amount and flags, while the colour it stands for depends on the light
// or dark palette, so styleAmount looks it up again after a palette change. The rules run in order
// and the first match wins: a highlighted 0 is Accent and a highlighted -5 is Loss, whatever
// isNegative and isPositive say.
AmountTone statementAmountTone(double amount, const StatementFlags &flags)
{
    if (flags.isHighlighted)
        return amount >= 0 ? AmountTone::Accent : AmountTone::Loss;
    if (flags.isNegative)
        return AmountTone::Loss;
    if (flags.isPositive)
        return AmountTone::Gain;
    return AmountTone::Normal;
}

namespace {

QString toneColour(AmountTone tone, bool dark)
{
    switch (tone) {
    case AmountTone::Accent:
        // The deep accent green does not read on a dark card.
        return palette::css(dark ? palette::reports::kAccentOnDark : palette::reports::kAccent);
    case AmountTone::Loss:
        return palette::css(palette::reports::kLoss);
    case AmountTone::Gain:
        return palette::css(palette::reports::kGain);
    case AmountTone::Normal:
        break;
    }
    // Normal has no fixed colour: the style sheet takes the text colour from the label's palette.
    return QStringLiteral("palette(text)");
}

} // namespace

StatementRow::StatementRow(
    const QString &label, double amount, const StatementFlags &flags, const QString &subtitle, QWidget *parent)
    : QWidget(parent)
    , _flags(flags)
    , _tone(statementAmountTone(amount, flags))
{
    setObjectName(QStringLiteral("statementRow"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, palette::spacing::kTight, 0, palette::spacing::kTight);
    row->setSpacing(palette::spacing::kMedium);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    _label = new QLabel(label);
    _label->setObjectName(QStringLiteral("statementLabel"));
    _label->setWordWrap(true);
    // Set before the label is first styled, as Qt does not match property selectors again when a
    // property changes later.
    if (flags.isMuted)
        _label->setProperty("role", QStringLiteral("secondary"));
    _label->setStyleSheet(
        QStringLiteral("QLabel { font-size: %1px; font-weight: %2; }")
            .arg(flags.isBold ? palette::reports::kStatementLabelBold : palette::reports::kStatementLabel)
            .arg(flags.isBold ? palette::font::kBold : 400));
    texts->addWidget(_label);
    // Without a subtitle the label is never created and its pointer stays null, which subtitle()
    // checks for.
    if (!subtitle.isEmpty()) {
        _subtitle = new QLabel(subtitle);
        _subtitle->setObjectName(QStringLiteral("statementSubtitleLabel"));
        _subtitle->setProperty("role", QStringLiteral("secondary"));
        _subtitle->setWordWrap(true);
        _subtitle->setStyleSheet(QStringLiteral("QLabel { font-size: %1px; }").arg(palette::reports::kSubtitle));
        texts->addWidget(_subtitle);
    }
    row->addLayout(texts, 1);

    _amount = new QLabel(formatIndianMoney(amount));
    _amount->setObjectName(QStringLiteral("statementAmountLabel"));
    _amount->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    _amount->setTextInteractionFlags(Qt::TextSelectableByMouse);
    styleAmount();
    row->addWidget(_amount, 0, Qt::AlignVCenter);
}

void StatementRow::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // The event can come before the constructor has created the amount label, which styleAmount
    // uses unchecked.
    if (event->type() == QEvent::PaletteChange && _amount)
        styleAmount();
}

void StatementRow::styleAmount()
{
    // Judged by this row's own palette. A window lightness of 40 counts as dark, one of 240 as
    // light.
    const bool dark = palette().color(QPalette::Window).lightness() < 128;
    const QString sheet
        = QStringLiteral("QLabel { font-size: %1px; font-weight: %2; color: %3; }")
              .arg(_flags.isBold ? palette::reports::kStatementAmountBold : palette::reports::kStatementAmount)
              .arg(_flags.isBold ? palette::font::kBold : 600)
              .arg(toneColour(_tone, dark));
    // Setting a sheet makes Qt polish the label again even if the text is the same, so an
    // unchanged one is skipped.
    if (_amount->styleSheet() != sheet)
        _amount->setStyleSheet(sheet);
}

QString StatementRow::label() const
{
    return _label->text();
}

QString StatementRow::subtitle() const
{
    return _subtitle ? _subtitle->text() : QString();
}

QString StatementRow::amountText() const
{
    return _amount->text();
}

} // namespace tarvello
