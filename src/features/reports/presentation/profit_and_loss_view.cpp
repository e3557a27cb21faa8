// The profit and loss tab.
#include "features/reports/presentation/profit_and_loss_view.h"

#include "core/theme/palette.h"
#include "core/utils/counted_text.h"
#include "core/utils/indian_money_format.h"
#include "features/reports/presentation/docx_download_banner.h"
#include "features/reports/presentation/report_widgets.h"
#include "features/reports/presentation/statement_row.h"

#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QVBoxLayout>

#include <nlohmann/json.hpp>

#include <utility>

namespace tarvello {

namespace {

// Shows a profit and loss result as a coloured headline above a statement of rows. The constructor
// builds the frame that stays, and setReport fills in what depends on the report: the tone, the
// headline texts and a fresh set of statement rows. Totals, profits and percentages are shown as
// the report gives them, not worked out from one another; only costs have their sign turned.
// Percentages go through oneDecimal, so 12 reads "12.0" and 33.333 reads "33.3".
QString oneDecimal(double value)
{
    return QString::number(value, 'f', 1);
}

// The label is made without a parent; the layout it is added to gives it one. Both headings of the
// statement share the object name, so a lookup by that name finds more than one label.
QLabel *sectionHeading(const QString &text)
{
    auto *label = new QLabel(text);
    label->setObjectName(QStringLiteral("statementHeadingLabel"));
    label->setStyleSheet(QStringLiteral("QLabel { font-size: %1px; font-weight: %2; }")
                             .arg(palette::reports::kStatementLabelBold)
                             .arg(palette::font::kBold));
    return label;
}

} // namespace

ProfitAndLossView::ProfitAndLossView(std::function<void()> onDownload, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("profitAndLossView"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(
        palette::spacing::kLarge, palette::spacing::kLarge, palette::spacing::kLarge, palette::spacing::kLarge);
    column->setSpacing(palette::spacing::kLarge);

    // The callback is moved into the banner, so `onDownload` must not be used after this line.
    column->addWidget(new DocxDownloadBanner(std::move(onDownload)));

    _headline = new QFrame;
    // The style sheet in setReport selects the headline, its caption, pill and amount by object
    // name; renaming one here drops its styling there.
    _headline->setObjectName(QStringLiteral("netProfitHeadlineFrame"));
    auto *headline = new QVBoxLayout(_headline);
    headline->setContentsMargins(
        palette::spacing::kSection, palette::spacing::kSection, palette::spacing::kSection, palette::spacing::kSection);
    headline->setSpacing(palette::spacing::kSmall);
    auto *top = new QHBoxLayout;
    auto *caption = new QLabel(QStringLiteral("NET BUSINESS PROFIT"));
    caption->setObjectName(QStringLiteral("netProfitCaptionLabel"));
    // The stretch gives the caption the spare width and so holds the margin pill at the right
    // edge.
    top->addWidget(caption, 1);
    _marginPill = new QLabel;
    _marginPill->setObjectName(QStringLiteral("netMarginPillLabel"));
    top->addWidget(_marginPill, 0, Qt::AlignRight);
    headline->addLayout(top);
    _netAmount = new QLabel;
    _netAmount->setObjectName(QStringLiteral("netProfitAmountLabel"));
    _netAmount->setTextInteractionFlags(Qt::TextSelectableByMouse);
    headline->addWidget(_netAmount);
    _basis = new QLabel;
    _basis->setObjectName(QStringLiteral("invoiceBasisLabel"));
    _basis->setWordWrap(true);
    headline->addWidget(_basis);
    column->addWidget(_headline);

    QFrame *statement = reportCard(QStringLiteral("incomeStatementCard"));
    // The heading and the rows are added through this pointer, so reportCard has to give its frame
    // a QVBoxLayout; the cast yields null for another kind of layout.
    auto *statementLayout = qobject_cast<QVBoxLayout *>(statement->layout());
    statementLayout->addWidget(sectionHeading(QStringLiteral("Income & Expense Statement")));
    // The rows get a container of their own, so that setReport can clear its layout and leave the
    // card's heading in place.
    _statementRows = new QWidget;
    _statementLayout = new QVBoxLayout(_statementRows);
    _statementLayout->setContentsMargins(0, 0, 0, 0);
    _statementLayout->setSpacing(palette::spacing::kTight);
    statementLayout->addWidget(_statementRows);
    column->addWidget(statement);
    // Takes up the spare height, which keeps the headline and the card at their natural size at
    // the top.
    column->addStretch();

    // Has to come last, since setReport writes to the labels and the row layout made above. The
    // empty object reads as zeros, so the tab starts in the profit tone with the note about no
    // expenses.
    setReport(JsonMap::object(), QString());
}

void ProfitAndLossView::setReport(const JsonMap &report, const QString &periodLabel)
{
    const double grossSales = readDouble(report, "grossSales");
    const double cogs = readDouble(report, "cogs");
    const double grossProfit = readDouble(report, "grossProfit");
    const double grossMarginPct = readDouble(report, "grossMarginPct");
    const double totalExpenses = readDouble(report, "totalExpenses");
    const double netProfit = readDouble(report, "netProfit");
    const double netMarginPct = readDouble(report, "netMarginPct");
    const qint64 invoiceCount = readInt(report, "invoiceCount");

    // Zero counts as a profit.
    _loss = netProfit < 0;
    const QRgb from = _loss ? palette::reports::kLossDeep : palette::reports::kAccent;
    const QRgb to = _loss ? palette::reports::kLossBright : palette::reports::kAccentBright;
    const QString onAccent = palette::css(palette::reports::kOnAccent);
    // The sheet below does not select on this property; it gets its colours as arguments.
    _headline->setProperty("tone", _loss ? QStringLiteral("loss") : QStringLiteral("profit"));
    // The arguments fill the lowest marker left, in order: the three colour texts take %2 to %4 in
    // one call, and %5 is used twice. A new marker in the middle means renumbering the rest. The
    // whole sheet is replaced on each call, so nothing of a loss remains when a profit follows.
    _headline->setStyleSheet(QStringLiteral("#netProfitHeadlineFrame { border-radius: %1px; background:"
                                            " qlineargradient(x1:0, y1:0, x2:1, y2:1, stop:0 %2, stop:1 %3); }"
                                            "#netProfitHeadlineFrame QLabel { color: %4; background: transparent; }"
                                            "#netMarginPillLabel { background: rgba(255, 255, 255, 0.2);"
                                            " border-radius: 10px; padding: 4px 10px; font-weight: %5; }"
                                            "#netProfitCaptionLabel { font-weight: %5; letter-spacing: 1px; }"
                                            "#netProfitAmountLabel { font-size: %6px; font-weight: %7; }")
                                 .arg(palette::radius::kCard)
                                 .arg(palette::css(from), palette::css(to), onAccent)
                                 .arg(palette::font::kBold)
                                 .arg(palette::reports::kHeadlineAmount)
                                 .arg(palette::font::kHeavy));
    _marginPill->setText(oneDecimal(netMarginPct) + QStringLiteral("% Net Margin"));
    _netAmount->setText(formatIndianMoney(netProfit));
    _basis->setText(QStringLiteral("Calculated from ")
        + countedText(invoiceCount, QStringLiteral("invoice"), QStringLiteral("invoices")) + QStringLiteral(" across ")
        + periodLabel);

    // Without this the rows of the previous report would stay above the new ones.
    clearLayout(_statementLayout);
    // Rows appear in the order of these calls, and the layout hands each one to the container as
    // its parent.
    const auto addRow
        = [this](const QString &label, double amount, StatementFlags flags, const QString &subtitle = {}) {
              _statementLayout->addWidget(new StatementRow(label, amount, flags, subtitle));
          };
    StatementFlags positive;
    positive.isPositive = true;
    StatementFlags negative;
    negative.isNegative = true;
    StatementFlags bold;
    bold.isBold = true;
    StatementFlags muted;
    muted.isMuted = true;
    StatementFlags headlineFlags;
    headlineFlags.isBold = true;
    headlineFlags.isHighlighted = true;

    // The sales figure of home and the assistant too: say which value it is.
    addRow(QStringLiteral("Gross Sales Turnover"), grossSales, positive, QStringLiteral("Taxable value (excl. GST)"));
    // The report gives the cost as a positive figure and the statement shows it as a deduction:
    // 600 becomes -600.
    addRow(QStringLiteral("Cost of Goods Sold (COGS)"), -cogs, negative);
    _statementLayout->addWidget(reportDivider());
    addRow(QStringLiteral("Gross Profit"), grossProfit, bold,
        QStringLiteral("Gross Margin: ") + oneDecimal(grossMarginPct) + QStringLiteral("%"));
    _statementLayout->addWidget(reportDivider());
    _statementLayout->addWidget(sectionHeading(QStringLiteral("Operating Expenses")));
    const JsonMap *categories = readObject(report, "expensesByCategory");
    // A missing map and an empty one get the same note, so the section is not left blank under its
    // heading.
    if (!categories || categories->empty()) {
        QLabel *none = secondaryLabel(
            QStringLiteral("No operating expenses recorded for this period."), palette::reports::kStatementLabel);
        none->setObjectName(QStringLiteral("noExpensesLabel"));
        _statementLayout->addWidget(none);
    } else {
        // Rows follow the map's own order; nothing is sorted here.
        for (auto it = categories->begin(); it != categories->end(); ++it) {
            // A total that is not a number, such as the text "250", counts as zero, so the
            // category still gets its row and get<double>() is not called on the wrong type.
            const double total = it.value().is_number() ? it.value().get<double>() : 0.0;
            addRow(QStringLiteral("  • ") + QString::fromStdString(it.key()), -total, muted);
        }
    }
    _statementLayout->addWidget(reportDivider());
    // The landed profit and loss deducts the period's expenses, so the statement says so.
    addRow(QStringLiteral("Recorded Expenses Log"), totalExpenses, bold, QStringLiteral("Deducted from gross profit"));
    _statementLayout->addWidget(reportDivider(true));
    // The same figure as in the headline, so the two agree whatever the rows between them add up
    // to.
    addRow(QStringLiteral("Net Business Profit"), netProfit, headlineFlags,
        QStringLiteral("Gross profit minus recorded expenses"));
}

} // namespace tarvello
