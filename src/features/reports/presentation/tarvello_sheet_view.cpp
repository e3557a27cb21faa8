// The sheet tab: the accounting equation and its two statement cards.
#include "features/reports/presentation/tarvello_sheet_view.h"

#include "core/theme/palette.h"
#include "core/utils/indian_money_format.h"
#include "features/reports/presentation/report_widgets.h"
#include "features/reports/presentation/statement_row.h"

#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QVBoxLayout>

namespace tarvello {

namespace {

// Fills an equation line and two cards from a JSON object of figures. The constructor builds the
// fixed parts once and keeps one rows layout per card, made by rowsOf; setSheet then empties both
// layouts with clearRows and adds new rows, so each call replaces the last. Totals are taken from
// the sheet, except the closing line, which is summed here. In clearRows, takeAt hands over the
// layout item but leaves the widget with its parent, so both need deleting; null ends the loop.
void clearRows(QVBoxLayout *layout)
{
    while (QLayoutItem *item = layout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
}

// The card's heading: a tinted icon and the title.
QWidget *cardHeading(const QString &glyph, QRgb colour, const QString &title)
{
    // Has no parent until rowsOf adds it to a card's layout, which then owns it.
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, palette::spacing::kSmall);
    layout->setSpacing(palette::spacing::kSmall);
    auto *icon = new QLabel;
    // The tint is drawn into the pixmap here, so it stays the same when the theme changes.
    icon->setPixmap(glyphIcon(glyph, QColor::fromRgba(colour), 20).pixmap(20, 20));
    layout->addWidget(icon);
    auto *label = new QLabel(title);
    label->setObjectName(QStringLiteral("sheetCardTitleLabel"));
    label->setStyleSheet(QStringLiteral("QLabel { font-size: %1px; font-weight: %2; letter-spacing: 1px; }")
                             .arg(palette::reports::kStatementLabelBold)
                             .arg(palette::font::kHeavy));
    layout->addWidget(label, 1);
    return row;
}

QLabel *subHeading(const QString &text)
{
    QLabel *label = secondaryLabel(text, palette::font::kCaption);
    label->setObjectName(QStringLiteral("sheetSubHeadingLabel"));
    label->setStyleSheet(QStringLiteral("QLabel { font-size: %1px; font-weight: %2; }")
                             .arg(palette::font::kCaption)
                             .arg(palette::font::kBold));
    return label;
}

// Needs a card that already has a QVBoxLayout. Returns the inner layout for the rows, which the
// caller keeps for later refills.
QVBoxLayout *rowsOf(QFrame *card, QWidget *heading)
{
    auto *layout = qobject_cast<QVBoxLayout *>(card->layout());
    layout->addWidget(heading);
    // The rows get a widget of their own so that clearing them leaves the heading and the stretch
    // in place.
    auto *rows = new QWidget;
    auto *rowsLayout = new QVBoxLayout(rows);
    rowsLayout->setContentsMargins(0, 0, 0, 0);
    rowsLayout->setSpacing(palette::spacing::kTight);
    layout->addWidget(rows);
    // Keeps the rows at the top when the card is given more height than they need.
    layout->addStretch();
    return rowsLayout;
}

} // namespace

TarvelloSheetView::TarvelloSheetView(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("tarvelloSheetView"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(
        palette::spacing::kLarge, palette::spacing::kLarge, palette::spacing::kLarge, palette::spacing::kLarge);
    column->setSpacing(palette::spacing::kLarge);

    auto *strip = new QFrame;
    strip->setObjectName(QStringLiteral("equationStripFrame"));
    QColor tint = QColor::fromRgba(palette::reports::kAssetsBlue);
    // About 20 of 255 in alpha, so the strip takes on most of the background behind it.
    tint.setAlphaF(0.08);
    strip->setStyleSheet(QStringLiteral("#equationStripFrame { background: %1; border-radius: %2px; }")
                             .arg(palette::css(tint.rgba()))
                             .arg(palette::radius::kSmall));
    auto *stripLayout = new QHBoxLayout(strip);
    stripLayout->setContentsMargins(
        palette::spacing::kMedium, palette::spacing::kMedium, palette::spacing::kMedium, palette::spacing::kMedium);
    auto *info = new QLabel;
    info->setPixmap(glyphIcon(QStringLiteral("ℹ"), QColor::fromRgba(palette::reports::kAssetsBlue), 18).pixmap(18, 18));
    stripLayout->addWidget(info, 0, Qt::AlignTop);
    _equation = new QLabel;
    _equation->setObjectName(QStringLiteral("accountingEquationLabel"));
    _equation->setWordWrap(true);
    stripLayout->addWidget(_equation, 1);
    column->addWidget(strip);

    _cards = new ResponsiveRow(kSideBySideWidth, palette::spacing::kLarge);
    _cards->setObjectName(QStringLiteral("sheetCardsRow"));
    QFrame *assets = reportCard(QStringLiteral("assetsCard"));
    _assets = rowsOf(
        assets, cardHeading(QStringLiteral("🐷"), palette::reports::kAssetsBlue, QStringLiteral("CURRENT ASSETS")));
    QFrame *liabilities = reportCard(QStringLiteral("liabilitiesEquityCard"));
    _liabilities = rowsOf(liabilities,
        cardHeading(QStringLiteral("🏦"), palette::reports::kLiabilitiesOrange, QStringLiteral("LIABILITIES & EQUITY")));
    _cards->addWidget(assets);
    _cards->addWidget(liabilities);
    column->addWidget(_cards);
    column->addStretch();

    // Runs last because it writes to the equation label and both rows layouts. The empty object
    // puts every row in place before any figures arrive.
    setSheet(JsonMap::object());
}

// Reads all figures before touching the widgets, then rebuilds both cards. The old rows are
// deleted at once, so a pointer to a row must not be kept across calls.
void TarvelloSheetView::setSheet(const JsonMap &sheet)
{
    const double cash = readDouble(sheet, "cashAndBank");
    const double receivable = readDouble(sheet, "accountsReceivable");
    const double inventory = readDouble(sheet, "inventoryValuation");
    const double totalAssets = readDouble(sheet, "totalAssets");
    const double payable = readDouble(sheet, "accountsPayable");
    const double gst = readDouble(sheet, "gstPayable");
    const double totalLiabilities = readDouble(sheet, "totalLiabilities");
    const double capital = readDouble(sheet, "openingCapital");
    const double retained = readDouble(sheet, "retainedEarnings");
    const double totalEquity = readDouble(sheet, "totalEquity");

    // Prints the three totals as the sheet gives them, without comparing the two sides.
    _equation->setText(QStringLiteral("Fundamental Accounting Equation: Assets (") + formatIndianMoney(totalAssets)
        + QStringLiteral(") = Liabilities (") + formatIndianMoney(totalLiabilities) + QStringLiteral(") + Equity (")
        + formatIndianMoney(totalEquity) + QStringLiteral(")"));

    StatementFlags plain;
    StatementFlags bold;
    bold.isBold = true;
    StatementFlags total;
    // Highlighting brings in the sign rule: a total of 0 or more shows in the accent colour, one
    // below 0 in the loss colour. Plain and bold rows set no colour flag, so even a negative
    // amount keeps the normal text colour there.
    total.isBold = true;
    total.isHighlighted = true;

    clearRows(_assets);
    _assets->addWidget(new StatementRow(QStringLiteral("Cash in Hand & Bank Accounts"), cash, plain));
    _assets->addWidget(new StatementRow(QStringLiteral("Accounts Receivable (Debtors)"), receivable, plain,
        QStringLiteral("Pending due from customers")));
    _assets->addWidget(new StatementRow(QStringLiteral("Closing Inventory Stock Valuation"), inventory, plain,
        QStringLiteral("Valued at purchase cost")));
    _assets->addWidget(reportDivider(true));
    _assets->addWidget(new StatementRow(QStringLiteral("Total Assets"), totalAssets, total));

    clearRows(_liabilities);
    _liabilities->addWidget(subHeading(QStringLiteral("Current Liabilities")));
    _liabilities->addWidget(new StatementRow(
        QStringLiteral("Accounts Payable (Creditors)"), payable, plain, QStringLiteral("Pending due to vendors")));
    _liabilities->addWidget(new StatementRow(
        QStringLiteral("GST Output Liability"), gst, plain, QStringLiteral("Tax collected on invoices")));
    _liabilities->addWidget(new StatementRow(QStringLiteral("Total Liabilities"), totalLiabilities, bold));
    _liabilities->addWidget(reportDivider());
    _liabilities->addWidget(subHeading(QStringLiteral("Capital & Equity")));
    _liabilities->addWidget(new StatementRow(QStringLiteral("Owner Capital / Net Worth"), capital, plain));
    _liabilities->addWidget(new StatementRow(
        QStringLiteral("Retained Business Earnings"), retained, plain, QStringLiteral("Accumulated net profit")));
    _liabilities->addWidget(new StatementRow(QStringLiteral("Total Equity"), totalEquity, bold));
    _liabilities->addWidget(reportDivider(true));
    // The one figure added up here: liabilities of 300 and equity of 200 show 500, to be read
    // against Total Assets in the other card.
    _liabilities->addWidget(
        new StatementRow(QStringLiteral("Total Liabilities & Equity"), totalLiabilities + totalEquity, total));
}

} // namespace tarvello
