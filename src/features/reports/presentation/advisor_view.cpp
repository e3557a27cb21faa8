// The advisor tab's cards and its quick item entry.
#include "features/reports/presentation/advisor_view.h"

#include "core/database/database_errors.h"
#include "core/database/database_helper.h"
#include "core/database/database_rows.h"
#include "core/presentation/widgets/floating_message.h"
#include "core/presentation/widgets/validated_form.h"
#include "core/services/ai/advisor/prakoria_predictive_service.h"
#include "core/services/ai/predictive_advisor.h"
#include "core/services/security/staff_session.h"
#include "core/theme/palette.h"
#include "core/utils/counted_text.h"
#include "core/utils/indian_money_format.h"
#include "features/reports/presentation/metric_tile.h"
#include "features/reports/presentation/report_widgets.h"

#include <QtConcurrent/QtConcurrentRun>
#include <QtCore/QLocale>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

#include <nlohmann/json.hpp>

#include <cmath>
#include <utility>

namespace tarvello {

namespace {

// The text is set as plain text because callers pass names and titles from the data, which Qt
// could otherwise render as markup. The style is a complete QLabel rule and not a bare property
// list, so that showFestivals and showCombos can append a second rule with a colour.
QLabel *advisorBold(const QString &text, int pixels, const QString &objectName = QString())
{
    auto *label = new QLabel(text);
    if (!objectName.isEmpty())
        label->setObjectName(objectName);
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    label->setStyleSheet(
        QStringLiteral("QLabel { font-size: %1px; font-weight: %2; }").arg(pixels).arg(palette::font::kBold));
    return label;
}

// One colour serves twice, in full for the text and at 0.14 strength for the background. Word wrap
// stays off, so the chip keeps to one line beside a title that wraps.
QLabel *advisorChip(const QString &text, QRgb colour, const QString &objectName)
{
    auto *chip = new QLabel(text);
    chip->setObjectName(objectName);
    chip->setTextFormat(Qt::PlainText);
    chip->setStyleSheet(QStringLiteral("QLabel { background: %1; color: %2; border-radius: 10px; padding: 3px 10px;"
                                       " font-size: 12px; font-weight: %3; }")
                            .arg(tinted(colour, 0.14), palette::css(colour))
                            .arg(palette::font::kBold));
    return chip;
}

// An icon glyph on a faint square of its colour.
QLabel *advisorIconBox(const QString &glyph, QRgb colour)
{
    auto *box = new QLabel;
    box->setPixmap(glyphIcon(glyph, QColor::fromRgba(colour), 22).pixmap(22, 22));
    box->setAlignment(Qt::AlignCenter);
    box->setFixedSize(38, 38);
    box->setStyleSheet(QStringLiteral("QLabel { background: %1; border-radius: %2px; }")
                           .arg(tinted(colour, 0.12))
                           .arg(palette::radius::kSmall));
    return box;
}

// The returned layout has no parent yet; the caller has to add it to a card's layout, which then
// takes over the line and its labels. The title gets the stretch, so the icon keeps its fixed
// size.
QHBoxLayout *advisorTitleLine(QLabel *icon, const QString &title)
{
    auto *line = new QHBoxLayout;
    line->setSpacing(palette::spacing::kMedium);
    line->addWidget(icon, 0, Qt::AlignVCenter);
    line->addWidget(advisorBold(title, 15), 1);
    return line;
}

// The default for the insertProduct dependency. It runs the insert on Qt's global thread pool, so
// the window stays responsive, and gives back an empty string for success or the error's text for
// failure. The product and the stock are captured by value because the worker may still run after
// the caller's objects are gone. The lambda touches no widget, as it is not on the GUI thread.
QFuture<QString> insertIntoDatabase(const JsonMap &product, double openingStock)
{
    // The return type is spelled out because `return {}` alone gives the compiler nothing to
    // deduce it from.
    return QtConcurrent::run([product, openingStock]() -> QString {
        try {
            DatabaseHelper::instance().insertProduct(product, openingStock);
            return {};
        } catch (const DatabaseException &error) {
            // This handler stands ahead of the general one so that a database error is reported
            // through its own textForm().
            return error.textForm();
        } catch (const std::exception &error) {
            return QString::fromUtf8(error.what());
        }
    });
}

} // namespace

// Fills in the dependencies, builds the cards from top to bottom, and only then calls setResults,
// which writes to widgets the build methods have created. A new card that setResults touches has
// to be built before that call.
AdvisorView::AdvisorView(Deps deps, QWidget *parent)
    : QWidget(parent)
    , _deps(std::move(deps))
{
    setObjectName(QStringLiteral("advisorView"));
    // A dependency left empty falls back to the real service, so the code below can call all three
    // without checking them.
    if (!_deps.isAvailable)
        _deps.isAvailable = [] { return PredictiveAdvisor::instance()->isAvailable(); };
    if (!_deps.parseQuickItem)
        _deps.parseQuickItem = &PrakoriaPredictiveService::parseQuickItemInput;
    if (!_deps.insertProduct)
        _deps.insertProduct = &insertIntoDatabase;

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(
        palette::spacing::kLarge, palette::spacing::kLarge, palette::spacing::kLarge, palette::spacing::kLarge);
    column->setSpacing(palette::spacing::kMedium);
    buildHeader(column);

    QFrame *notice = reportCard(QStringLiteral("advisorNoticeCard"));
    notice->layout()->addWidget(advisorBold(QStringLiteral("The advisor is not running"), 15));
    QLabel *noticeText = secondaryLabel(
        QStringLiteral("Festival demand, the cash-flow forecast, the GST anomaly scan and dead-stock offers need the "
                       "predictive advisor, which is not available in this installation. Nothing is shown rather "
                       "than empty results that would read as findings."),
        13);
    noticeText->setObjectName(QStringLiteral("advisorNoticeLabel"));
    notice->layout()->addWidget(noticeText);
    _notice = notice;
    column->addWidget(_notice);

    // All forecast cards live in this one container, so setResults can swap them for the notice
    // with a single call. The quick item card is added to the outer column instead and stays
    // usable while the advisor is not running.
    _results = new QWidget;
    _results->setObjectName(QStringLiteral("advisorResults"));
    auto *results = new QVBoxLayout(_results);
    results->setContentsMargins(0, 0, 0, 0);
    results->setSpacing(palette::spacing::kMedium);
    buildGstCard(results);
    buildCashCard(results);
    results->addWidget(advisorBold(QStringLiteral("Festival & Seasonal Demand Forecast"), 16));
    // The list sits between its heading and its empty card. showFestivals refills it on each
    // update, and only one of the two, cards or empty card, is shown.
    _festivalList = new QVBoxLayout;
    _festivalList->setSpacing(palette::spacing::kSmall);
    results->addLayout(_festivalList);
    _noFestivals = emptyCard(
        QStringLiteral("No major festivals falling in the next 60 days."), QStringLiteral("noFestivalsCard"));
    results->addWidget(_noFestivals);
    results->addWidget(advisorBold(QStringLiteral("Prakoria Dead-Stock Liquidation Combos"), 16));
    _comboList = new QVBoxLayout;
    _comboList->setSpacing(palette::spacing::kSmall);
    results->addLayout(_comboList);
    _noCombos = emptyCard(
        QStringLiteral("noCombosCard"), QStringLiteral("No dead-stock detected. Inventory turnover is healthy!"));
    results->addWidget(_noCombos);
    column->addWidget(_results);

    buildQuickItemCard(column);
    // The stretch takes the spare height, so the cards stay at the top at their natural size.
    column->addStretch();

    // Puts the view into a defined state before any data arrives: no anomaly rows, no at-risk
    // line, and both empty cards switched on. It also makes the first availability check, which
    // needs the dependencies filled in above.
    setResults(JsonMap::object(), JsonMap::object(), JsonMap::array(), JsonMap::array());
    // With the view as the receiver, Qt drops this connection when the view is destroyed, although
    // the session object may live on.
    connect(&StaffSession::instance(), &StaffSession::changed, this, &AdvisorView::followRights);
}

// The cash forecast and the quick add come and go with the rights of the person at the
// counter, from the moment they change.
void AdvisorView::followRights()
{
    const StaffSession &counter = StaffSession::instance();
    // The cards are found by object name, so these names have to match the ones set in
    // buildCashCard and buildQuickItemCard; a mismatch would skip the card silently. The cash card
    // is a child of the results container, so allowing it here does not reveal it while that
    // container is hidden.
    if (auto *cash = findChild<QFrame *>(QStringLiteral("cashflowCard")))
        cash->setVisible(counter.allows(StaffSession::kViewFinancials));
    if (auto *quick = findChild<QFrame *>(QStringLiteral("quickItemCard")))
        quick->setVisible(counter.allows(StaffSession::kEditInventory));
}

void AdvisorView::buildHeader(QVBoxLayout *column)
{
    auto *banner = new QFrame;
    banner->setObjectName(QStringLiteral("advisorBanner"));
    // The frame rule is tied to the object name so the gradient paints the banner alone; it runs
    // from the top left corner to the bottom right. The QLabel rule reaches the labels inside,
    // which keep a transparent background so the gradient shows through.
    banner->setStyleSheet(
        QStringLiteral("QFrame#advisorBanner { border-radius: %1px; background: qlineargradient("
                       "x1:0, y1:0, x2:1, y2:1, stop:0 %2, stop:1 %3); }"
                       "QLabel { color: %4; background: transparent; }")
            .arg(palette::radius::kCard)
            .arg(palette::css(palette::reports::kAccent), palette::css(palette::reports::kAccentBright),
                palette::css(palette::reports::kOnAccent)));
    auto *layout = new QVBoxLayout(banner);
    layout->setContentsMargins(
        palette::spacing::kLarge, palette::spacing::kLarge, palette::spacing::kLarge, palette::spacing::kLarge);
    layout->setSpacing(palette::spacing::kSmall);
    auto *top = new QHBoxLayout;
    top->setSpacing(palette::spacing::kMedium);
    auto *brain = new QLabel;
    brain->setPixmap(
        glyphIcon(QStringLiteral("🧠"), QColor::fromRgba(palette::reports::kQuadrantStar), 32).pixmap(32, 32));
    top->addWidget(brain, 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->addWidget(
        advisorBold(QStringLiteral("Dizodevi VO 2.0 Predictive Engine"), 18, QStringLiteral("advisorTitleLabel")));
    auto *about = new QLabel(QStringLiteral("Forecasting for festive demand surges, cashflow collection curve, "
                                            "pre-filing GST audit, and dead-stock combos."));
    about->setWordWrap(true);
    // Only the size is set here; the text colour still comes from the banner's QLabel rule.
    about->setStyleSheet(QStringLiteral("QLabel { font-size: 12px; }"));
    texts->addWidget(about);
    top->addLayout(texts, 1);
    layout->addLayout(top);
    auto *pill = new QLabel(QStringLiteral("ⓘ Rule-Based Estimate: Calculated from your local sales & stock history "
                                           "(not guaranteed)"));
    pill->setObjectName(QStringLiteral("advisorEstimatePill"));
    // One line at its own width: wrapped inside a left-aligned box it was cut.
    pill->setWordWrap(false);
    // A widget's own style sheet takes precedence over its parent's, so the pill gets its
    // background although the banner makes labels transparent.
    pill->setStyleSheet(
        QStringLiteral("QLabel { background: %1; color: %2; border-radius: 10px; padding: 4px 10px;"
                       " font-size: 11px; font-weight: %3; }")
            .arg(tinted(palette::reports::kQuadrantStar, 0.3), palette::css(palette::reports::kOnAccent))
            .arg(palette::font::kBold));
    // The left alignment keeps the pill at the width of its text; without it the layout would
    // stretch it across the banner.
    layout->addWidget(pill, 0, Qt::AlignLeft);
    column->addWidget(banner);
}

// Creates the frame of the card only. The score, the icon's colours, the scanned line and the
// anomaly rows stay blank until setResults fills them, which is why those widgets are kept as
// members.
void AdvisorView::buildGstCard(QVBoxLayout *column)
{
    QFrame *card = reportCard(QStringLiteral("gstAnomalyCard"));
    // The rows below need a box layout's addLayout, so reportCard has to supply a QVBoxLayout here
    // and in the other cards that make this cast.
    auto *layout = qobject_cast<QVBoxLayout *>(card->layout());
    auto *title = new QHBoxLayout;
    title->setSpacing(palette::spacing::kMedium);
    auto *icon = new QLabel(QStringLiteral("🛡"));
    icon->setAlignment(Qt::AlignCenter);
    icon->setFixedSize(38, 38);
    _gstIconBox = icon;
    title->addWidget(icon, 0, Qt::AlignVCenter);
    title->addWidget(advisorBold(QStringLiteral("Pre-Filing GST Anomaly Detector"), 15), 1);
    _scorePill = new QLabel;
    _scorePill->setObjectName(QStringLiteral("auditScoreLabel"));
    title->addWidget(_scorePill, 0, Qt::AlignVCenter);
    layout->addLayout(title);
    _scanned = secondaryLabel(QString(), 13);
    _scanned->setObjectName(QStringLiteral("gstScannedLabel"));
    layout->addWidget(_scanned);
    // Kept as a member because it is shown only when there are anomaly rows beneath it.
    _anomalyDivider = reportDivider();
    layout->addWidget(_anomalyDivider);
    _anomalyList = new QVBoxLayout;
    _anomalyList->setSpacing(palette::spacing::kSmall);
    layout->addLayout(_anomalyList);
    column->addWidget(card);
}

// The tiles start at zero and are filled by setResults. Whether the card shows at all depends on
// the person's rights: checked once at the end here, and again by followRights on each change.
void AdvisorView::buildCashCard(QVBoxLayout *column)
{
    QFrame *card = reportCard(QStringLiteral("cashflowCard"));
    auto *layout = qobject_cast<QVBoxLayout *>(card->layout());
    layout->addLayout(advisorTitleLine(advisorIconBox(QStringLiteral("📈"), palette::reports::kDocxBlue),
        QStringLiteral("Predictive Cashflow Inflow Curve")));
    layout->addWidget(secondaryLabel(
        QStringLiteral("AI calculated collection certainty based on invoice due dates and debtor payment habits."),
        12));
    auto *tiles = new QHBoxLayout;
    tiles->setSpacing(palette::spacing::kMedium);
    // The order of these rows fixes the order of _cashTiles, and setResults addresses the tiles by
    // position: 0 for 7 days, 1 for 15, 2 for 30. A period added or moved here has to be changed
    // in its key list as well.
    const struct
    {
        const char *label;
        const char *icon;
        QRgb colour;
    } table[] = {
        { "Next 7 Days", "🕒", palette::reports::kGain },
        { "Next 15 Days", "📅", palette::reports::kDocxBlue },
        { "Next 30 Days", "🗓", palette::reports::kAccent },
    };
    for (const auto &row : table) {
        // The labels are pure ASCII, but the icons are multi-byte glyphs and have to be read as
        // UTF-8 to survive.
        auto *tile = new MetricTile(
            QString::fromLatin1(row.label), formatIndianMoney(0), QString::fromUtf8(row.icon), row.colour);
        tile->setObjectName(QStringLiteral("cashflowTile"));
        tiles->addWidget(tile, 1);
        _cashTiles.append(tile);
    }
    layout->addLayout(tiles);
    _atRisk = new QLabel;
    _atRisk->setObjectName(QStringLiteral("atRiskInflowLabel"));
    _atRisk->setWordWrap(true);
    _atRisk->setTextFormat(Qt::PlainText);
    _atRisk->setStyleSheet(QStringLiteral("QLabel { background: %1; color: %2; border-radius: %3px; padding: 8px 10px;"
                                          " font-size: 12px; font-weight: %4; }")
                               .arg(tinted(palette::reports::kLoss, 0.1), palette::css(palette::reports::kLoss))
                               .arg(palette::radius::kSmall)
                               .arg(palette::font::kBold));
    layout->addWidget(_atRisk);
    column->addWidget(card);
    // The expected inflows are the shop's cash: not shown to a member without that right,
    // as the assistant does not answer the same forecast for them.
    card->setVisible(StaffSession::instance().allows(StaffSession::kViewFinancials));
}

// Builds the entry line and its error label. The button is the trigger for addQuickItem, which
// reads the field, reports failures in the label and disables the button while it works.
void AdvisorView::buildQuickItemCard(QVBoxLayout *column)
{
    QFrame *card = reportCard(QStringLiteral("quickItemCard"));
    auto *layout = qobject_cast<QVBoxLayout *>(card->layout());
    layout->addLayout(advisorTitleLine(advisorIconBox(QStringLiteral("⚡"), palette::reports::kQuadrantGem),
        QStringLiteral("Quick Item AI Smart Parser")));
    layout->addWidget(secondaryLabel(QStringLiteral("Type or paste item details naturally. Prakoria extracts Name, "
                                                    "Price, Tax, HSN & Stock instantly."),
        12));
    auto *entry = new QHBoxLayout;
    entry->setSpacing(palette::spacing::kSmall);
    _quickField = new QLineEdit;
    _quickField->setObjectName(QStringLiteral("quickItemLineEdit"));
    styleInput(_quickField, QStringLiteral("e.g. Paracetamol 650 50 strips buy 22 sell 30 mrp 35 hsn 3004 tax 12%"),
        QString());
    entry->addWidget(_quickField, 1);
    // The button has an icon and no text, so the accessible name and the tooltip below carry its
    // meaning.
    _quickAdd
        = new QPushButton(glyphIcon(QStringLiteral("+"), QColor::fromRgba(palette::reports::kOnAccent)), QString());
    _quickAdd->setObjectName(QStringLiteral("quickItemAddButton"));
    _quickAdd->setAccessibleName(QStringLiteral("Add item"));
    _quickAdd->setToolTip(QStringLiteral("Add item"));
    _quickAdd->setFixedSize(44, 40);
    _quickAdd->setStyleSheet(
        QStringLiteral("QPushButton { background: %1; border: none; border-radius: %2px; }"
                       "QPushButton:disabled { background: %3; }"
                       "QPushButton:focus { border: 2px solid %4; }")
            .arg(palette::css(palette::reports::kAccent))
            .arg(palette::radius::kSmall)
            .arg(tinted(palette::reports::kAccent, 0.4), palette::css(palette::reports::kQuadrantStar)));
    // The lambda discards the Async<void> that addQuickItem returns; errors are handled inside the
    // coroutine and shown in the card, so nothing here waits for it.
    connect(_quickAdd, &QPushButton::clicked, this, [this] { addQuickItem(); });
    entry->addWidget(_quickAdd);
    layout->addLayout(entry);
    _quickError = new QLabel;
    _quickError->setObjectName(QStringLiteral("quickItemErrorLabel"));
    _quickError->setWordWrap(true);
    _quickError->setTextFormat(Qt::PlainText);
    _quickError->setStyleSheet(
        QStringLiteral("QLabel { color: %1; font-size: 12px; }").arg(palette::css(palette::reports::kLoss)));
    // Hidden until an attempt fails, so the empty label takes no space in the card.
    _quickError->hide();
    layout->addWidget(_quickError);
    column->addWidget(card);
    // Adding an item is a stock edit: not offered to a member without that right.
    card->setVisible(StaffSession::instance().allows(StaffSession::kEditInventory));
}

// Replaces everything the cards show; nothing from an earlier call is kept or merged. A missing or
// empty argument is therefore a valid way to clear its card. It has to run on the GUI thread, as
// it creates and deletes widgets.
void AdvisorView::setResults(
    const JsonMap &gstAnomalies, const JsonMap &cashflow, const JsonMap &festivals, const JsonMap &deadStockCombos)
{
    // Availability is asked for on each call and not watched in between, so a change in the
    // advisor shows with the next results. The cards are filled even when it is not available;
    // they are just hidden.
    const bool available = _deps.isAvailable();
    _notice->setVisible(!available);
    _results->setVisible(available);

    const qint64 score = readInt(gstAnomalies, "complianceScore", 100);
    // Scores below kReadyScore turn orange and the rest, including kReadyScore itself, are green.
    // The colour is kept in a member and tints both the pill and the icon box, so the two agree.
    _scoreColour = score < kReadyScore ? palette::reports::kLiabilitiesOrange : palette::reports::kGain;
    // The text takes a darker shade, to stand out from the faint tint of the same colour behind
    // it. A factor of 135 divides the brightness by 1.35, so a value of 200 becomes about 148.
    const QColor deep = QColor::fromRgba(_scoreColour).darker(135);
    _scorePill->setText(QString::number(score) + QStringLiteral("% Audit Ready"));
    _scorePill->setStyleSheet(QStringLiteral("QLabel { background: %1; color: %2; border-radius: 10px;"
                                             " padding: 3px 10px; font-size: 12px; font-weight: %3; }")
                                  .arg(tinted(_scoreColour, 0.14), deep.name())
                                  .arg(palette::font::kBold));
    _gstIconBox->setStyleSheet(QStringLiteral("QLabel { background: %1; border-radius: %2px; font-size: 20px; }")
                                   .arg(tinted(_scoreColour, 0.14))
                                   .arg(palette::radius::kSmall));
    _scanned->setText(QStringLiteral("Scanned ") + QString::number(readInt(gstAnomalies, "totalScanned"))
        + QStringLiteral(" invoices. Detected ") + QString::number(readInt(gstAnomalies, "anomalyCount"))
        + QStringLiteral(" potential GST discrepancy issue(s) before tax filing."));
    // The rows and the stored lines are cleared together, because the number of lines decides both
    // the limit of three and whether the divider shows.
    clearLayout(_anomalyList);
    _anomalyLines.clear();
    const JsonMap *anomalies = readArray(gstAnomalies, "anomalies");
    if (anomalies) {
        for (const JsonMap &anomaly : *anomalies) {
            // At most three anomalies are listed. The scanned line takes its figure from
            // "anomalyCount", so it can say 7 while three rows are shown.
            if (_anomalyLines.size() == 3)
                break;
            // Number "INV-7", customer "Asha" and the issues "No HSN" and "Wrong rate" read as
            // "Invoice #INV-7 (Asha): No HSN, Wrong rate".
            const QString line = QStringLiteral("Invoice #") + textOr(anomaly, "invoiceNumber", QStringLiteral("Inv"))
                + QStringLiteral(" (") + textOr(anomaly, "customerName", QStringLiteral("Customer"))
                + QStringLiteral("): ") + readStringList(anomaly, "issues").join(QStringLiteral(", "));
            // The stored line leaves out the warning sign; only the label carries it, so
            // anomalyLines() returns the bare text.
            _anomalyLines.append(line);
            auto *row = new QLabel(QStringLiteral("⚠  ") + line);
            row->setObjectName(QStringLiteral("anomalyLabel"));
            row->setWordWrap(true);
            row->setTextFormat(Qt::PlainText);
            row->setStyleSheet(QStringLiteral("QLabel { font-size: 12px; }"));
            _anomalyList->addWidget(row);
        }
    }
    _anomalyDivider->setVisible(!_anomalyLines.isEmpty());

    // The keys stand in the same order as the tiles made in buildCashCard, which is what pairs
    // each amount with its period.
    const char *inflows[] = { "next7DaysInflow", "next15DaysInflow", "next30DaysInflow" };
    for (int i = 0; i < 3; ++i)
        _cashTiles[i]->setValue(formatIndianMoney(readDouble(cashflow, inflows[i])));
    const double overdue = readDouble(cashflow, "criticalOverdue");
    _atRisk->setText(QStringLiteral("⚠  Delayed / At-Risk Inflow: ") + formatIndianMoney(overdue)
        + QStringLiteral(" (Overdue >30 days. Proactive WhatsApp reminder recommended)."));
    // The text is written even when the amount is zero, but the line shows only for a positive
    // one, so atRiskText() has to be read together with isAtRiskShown().
    _atRisk->setVisible(overdue > 0);

    showFestivals(festivals);
    showCombos(deadStockCombos);
}

// Deletes the old cards and builds one for each element, while _festivalTexts collects the same
// wording as plain text, one entry per card. Anything other than an array counts as no festivals.
void AdvisorView::showFestivals(const JsonMap &festivals)
{
    clearLayout(_festivalList);
    _festivalTexts.clear();
    if (festivals.is_array()) {
        for (const JsonMap &festival : festivals) {
            QFrame *card = reportCard(QStringLiteral("festivalCard"));
            auto *layout = qobject_cast<QVBoxLayout *>(card->layout());
            const QString name = QStringLiteral("🪔 ") + textOr(festival, "festivalName", QStringLiteral("Festival"));
            const QString days = QStringLiteral("In ")
                + countedText(readInt(festival, "daysUntil"), QStringLiteral("day"), QStringLiteral("days"));
            auto *top = new QHBoxLayout;
            top->addWidget(advisorBold(name, 15), 1);
            top->addWidget(advisorChip(days, palette::reports::kAccent, QStringLiteral("festivalDaysChip")));
            layout->addLayout(top);
            // Missing advice leaves an empty label in the card and an empty line in the stored
            // text, so the lines after it keep their positions.
            const QString advice = textOr(festival, "actionAdvice", QString());
            auto *adviceLabel = new QLabel(advice);
            adviceLabel->setWordWrap(true);
            adviceLabel->setTextFormat(Qt::PlainText);
            layout->addWidget(adviceLabel);
            const QString matched = countedText(readInt(festival, "matchedProductCount"),
                                        QStringLiteral("festive item"), QStringLiteral("festive items"))
                + QStringLiteral(" in catalog");
            const qint64 critical = readInt(festival, "criticalStockCount");
            auto *counts = new QHBoxLayout;
            counts->addWidget(secondaryLabel(matched, 12));
            QString lowText;
            // The low-stock part exists only for a count above zero. Otherwise lowText stays
            // empty, and the stored text then has four lines instead of five.
            if (critical > 0) {
                lowText = QStringLiteral("• ") + countedText(critical, QStringLiteral("item"), QStringLiteral("items"))
                    + QStringLiteral(" at low stock!");
                QLabel *low = advisorBold(lowText, 12, QStringLiteral("festivalLowStockLabel"));
                // The second rule has the same selector and sets only the colour, so the size and
                // weight from advisorBold remain.
                low->setStyleSheet(low->styleSheet()
                    + QStringLiteral(" QLabel { color: %1; }").arg(palette::css(palette::reports::kLoss)));
                counts->addWidget(low);
            }
            counts->addStretch();
            layout->addLayout(counts);
            _festivalList->addWidget(card);
            QStringList lines { name, days, advice, matched };
            if (!lowText.isEmpty())
                lines.append(lowText);
            _festivalTexts.append(lines.join(QLatin1Char('\n')));
        }
    }
    // One text is stored for each card, so an empty list means that no card was built and the
    // empty card takes their place.
    _noFestivals->setVisible(_festivalTexts.isEmpty());
}

// Works like showFestivals: old cards out, one new card and one stored text for each combo, and
// the empty card when there are none.
void AdvisorView::showCombos(const JsonMap &combos)
{
    clearLayout(_comboList);
    _comboTexts.clear();
    if (combos.is_array()) {
        for (const JsonMap &combo : combos) {
            QFrame *card = reportCard(QStringLiteral("comboCard"));
            auto *layout = qobject_cast<QVBoxLayout *>(card->layout());
            const QString title = textOr(combo, "title", QStringLiteral("Combo Pack"));
            // The saving is a value of its own in the row and is not worked out from the two
            // prices further down. With savings 50, original 500 and offer 450, the card shows all
            // three as they were given.
            const QString save = QStringLiteral("Save ") + formatIndianMoney(readDouble(combo, "savings"));
            auto *top = new QHBoxLayout;
            top->addWidget(advisorBold(title, 15), 1);
            top->addWidget(advisorChip(save, palette::reports::kGain, QStringLiteral("comboSavingsChip")));
            layout->addLayout(top);
            const QString rationale = textOr(combo, "rationale", QString());
            layout->addWidget(secondaryLabel(rationale, 12));
            const QString original
                = QStringLiteral("Original: ") + formatIndianMoney(readDouble(combo, "originalPrice"));
            const QString offer = QStringLiteral("Bundle Offer: ") + formatIndianMoney(readDouble(combo, "promoPrice"));
            auto *prices = new QHBoxLayout;
            QLabel *was = secondaryLabel(original, 12);
            // Wrapping is turned off for both prices so that they stay on one line, with the
            // stretch after them taking the remaining width.
            was->setWordWrap(false);
            // The font is copied, changed and set back because font() gives read access only. The
            // strike marks the original price as replaced by the offer next to it.
            QFont struck = was->font();
            struck.setStrikeOut(true);
            was->setFont(struck);
            prices->addWidget(was);
            QLabel *now = advisorBold(offer, 14, QStringLiteral("comboOfferLabel"));
            now->setWordWrap(false);
            now->setStyleSheet(now->styleSheet()
                + QStringLiteral(" QLabel { color: %1; }").arg(palette::css(palette::reports::kAccent)));
            prices->addSpacing(palette::spacing::kMedium);
            prices->addWidget(now);
            prices->addStretch();
            layout->addLayout(prices);
            _comboList->addWidget(card);
            // The stored order follows the card from top to bottom: title, saving, rationale,
            // original price, offer. An empty rationale keeps its line.
            _comboTexts.append(QStringList { title, save, rationale, original, offer }.join(QLatin1Char('\n')));
        }
    }
    _noCombos->setVisible(_comboTexts.isEmpty());
}

// Asks for the widget's own hidden flag. isVisible() would also be false while the tab or the
// window is not on screen, and would then say nothing about the state set by setResults. The other
// queries of this kind below do the same.
bool AdvisorView::isNoticeShown() const
{
    return !_notice->isHidden();
}

QString AdvisorView::scoreText() const
{
    return _scorePill->text();
}

QString AdvisorView::scannedText() const
{
    return _scanned->text();
}

QStringList AdvisorView::anomalyLines() const
{
    return _anomalyLines;
}

// Tells whether the overdue amount was above zero in the last results. It can be true while the
// advisor is unavailable, since only the container is hidden then.
bool AdvisorView::isAtRiskShown() const
{
    return !_atRisk->isHidden();
}

QString AdvisorView::atRiskText() const
{
    return _atRisk->text();
}

bool AdvisorView::isNoFestivalsShown() const
{
    return !_noFestivals->isHidden();
}

bool AdvisorView::isNoCombosShown() const
{
    return !_noCombos->isHidden();
}

bool AdvisorView::isQuickItemErrorShown() const
{
    return !_quickError->isHidden();
}

// A new attempt hides the label but does not clear it, so this can return the message of an
// earlier failure; isQuickItemErrorShown() tells whether it still applies.
QString AdvisorView::quickItemError() const
{
    return _quickError->text();
}

// Writes the shortest digits that read back as the same value, with at least one decimal: 30
// becomes "30.0" and 29.5 stays "29.5". A number written with an exponent is left as it is.
QString AdvisorView::plainNumber(double value)
{
    // Infinity and NaN leave early, since their text has no point or exponent and could otherwise
    // be given a ".0".
    if (!std::isfinite(value))
        return QString::number(value);
    QString text = QString::number(value, 'g', QLocale::FloatingPointShortest);
    if (!text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e')))
        text += QStringLiteral(".0");
    return text;
}

// A coroutine on the GUI thread: it parses the typed text, builds the product row, waits for the
// insert without blocking the window, and then shows either the error or a message. Parser and
// insert failures meet in the one `error` string, where empty means success, so there is a single
// place that restores the button and reports.
Async<void> AdvisorView::addQuickItem()
{
    const QString text = _quickField->text().trimmed();
    // Blank input, an add still in progress or a missing right ends the call without a message.
    // The right is checked here as well as by hiding the card, so a call that gets past the hidden
    // card still adds nothing.
    if (text.isEmpty() || _adding || !StaffSession::instance().allows(StaffSession::kEditInventory))
        co_return;
    // Set before the first suspension. While the insert is awaited the window keeps handling
    // events, and a second call in that time would otherwise store the item twice.
    _adding = true;
    _quickAdd->setEnabled(false);
    _quickError->hide();

    QString error;
    JsonMap parsed;
    try {
        // The parser runs directly on the GUI thread, before anything is awaited. If it throws,
        // `parsed` keeps its default value and the insert is skipped.
        parsed = _deps.parseQuickItem(text);
    } catch (const std::exception &failure) {
        error = QString::fromUtf8(failure.what());
    }
    // These three are read outside the block below because the success message at the end uses
    // them again.
    const QString name = readString(parsed, "name");
    const double sellingPrice = readDouble(parsed, "sellingPrice");
    const std::optional<QString> hsn = readOptionalString(parsed, "hsnCode");
    if (error.isEmpty()) {
        // A fresh random id: the insert replaces a row with the same id, so a clock
        // reading could overwrite a product added in the same millisecond.
        JsonMap product = JsonMap::object();
        product["id"] = toJson(db::newId());
        product["name"] = toJson(name);
        // A member who may not see purchase rates sets none: a typed "buy" is dropped and
        // the product is stored as if no cost had been given.
        product["purchase_price"] = StaffSession::instance().allows(StaffSession::kViewPurchasePrice)
            ? readDouble(parsed, "purchasePrice")
            : 0.0;
        product["selling_price"] = sellingPrice;
        product["mrp"] = readDouble(parsed, "mrp");
        product["tax_rate"] = readDouble(parsed, "taxRate");
        // The HSN code and the batch number are written only when the parser found them, so a row
        // without them lacks the key and does not carry an empty text.
        if (hsn)
            product["hsn_code"] = toJson(*hsn);
        if (const std::optional<QString> batch = readOptionalString(parsed, "batchNumber"))
            product["batch_number"] = toJson(*batch);
        product["created_at"] = toJson(db::nowText());
        // The view is the coroutine's context: when it goes first, nothing below runs.
        try {
            // The returned text is empty on success. The opening stock is passed beside the
            // product and not as one of its fields. The handler below catches an insert that
            // throws instead of returning its error.
            error = co_await _deps.insertProduct(product, readDouble(parsed, "currentStock"));
        } catch (const std::exception &failure) {
            error = QString::fromUtf8(failure.what());
        }
    }

    // Reached after a parse failure, a failed insert and a success alike, so the button does not
    // stay disabled after any of them.
    _adding = false;
    _quickAdd->setEnabled(true);
    if (!error.isEmpty()) {
        // The typed text is left in the field on this path, so it can be corrected and tried
        // again; it is cleared only after a successful insert.
        _quickError->setText(QStringLiteral("Could not add the item: ") + error);
        _quickError->show();
        co_return;
    }
    _quickField->clear();
    FloatingMessageContent content;
    // The name "Paracetamol 650" with price 30 and HSN 3004 gives: Added "Paracetamol 650" (SP:
    // ₹30.0, HSN: 3004) to catalog! Without a code the HSN reads N/A.
    content.text = QStringLiteral("Added \"") + name + QStringLiteral("\" (SP: ₹") + plainNumber(sellingPrice)
        + QStringLiteral(", HSN: ") + hsn.value_or(QStringLiteral("N/A")) + QStringLiteral(") to catalog!");
    content.colour = QColor::fromRgba(palette::reports::kAccent);
    FloatingMessage::show(this, content);
    // Emitted last, when the field is clear and the button is enabled again, so a slot that
    // reloads data finds the view ready for the next item. Failed attempts do not emit it.
    Q_EMIT quickItemAdded();
}

} // namespace tarvello
