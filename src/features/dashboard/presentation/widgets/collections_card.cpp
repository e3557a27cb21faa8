// The home screen's collections and recent invoices cards.
#include "features/dashboard/presentation/widgets/collections_card.h"

#include "core/platform/clock.h"
#include "core/platform/platform_services.h"
#include "core/services/security/staff_session.h"
#include "core/theme/palette.h"
#include "features/dashboard/presentation/bloc/dashboard_state.h"
#include "features/dashboard/presentation/widgets/dashboard_look.h"
#include "features/dashboard/presentation/widgets/dashboard_texts.h"

#include <QtGui/QKeyEvent>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>

namespace tarvello {

namespace {

// Builds two home screen cards from one loaded state: the split of money between cash, bank and
// customer dues, and the newest invoices. Small helpers make the labels, rows, tiles and bars, and
// the constructors arrange them once; the cards have no update path, so new figures need a new
// card. Texts and shares come from dashboard_texts, which leaves layout, colour and access rights
// to this code. Figures a staff member may not see are never put into a widget. Clicks go through
// pushThenReloadTo(), which opens a location and passes the context's reload request along for
// when it closes.
QLabel *cardLabel(const QString &text, const char *name, const char *role)
{
    auto *label = new QLabel(text);
    label->setObjectName(QLatin1String(name));
    label->setProperty("role", QLatin1String(role));
    label->setTextFormat(Qt::PlainText);
    return label;
}

// A text style whose colour "%1" setInkSheet fills in.
QString inkStyle(int pixels = 0, int weight = 0)
{
    // Size and weight are filled into their own pieces before being appended, so the colour's "%1"
    // is still open at the end. inkStyle(12, 700) gives "color: %1; font-size: 12px; font-weight:
    // 700;", and a zero leaves its part out.
    QString style = QStringLiteral("color: %1;");
    if (pixels > 0)
        style += QStringLiteral(" font-size: %1px;").arg(pixels);
    if (weight > 0)
        style += QStringLiteral(" font-weight: %1;").arg(weight);
    return style;
}

// A thin rounded bar: the segments side by side by flex weight, or one fill of a share.
class ShareBar final : public QWidget
{
public:
    // Segments are pairs of colour and weight. The height is fixed and the width follows the
    // layout, so the shares are worked out only when painting.
    ShareBar(QList<QPair<QRgb, int>> segments, int height)
        : _segments(std::move(segments))
    {
        setFixedHeight(height);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    // Makes the single-fill form, where `fill` is a share from 0 to 1. The bar has no parent until
    // the caller adds it to a layout.
    static ShareBar *progress(QRgb colour, double fill, int height)
    {
        auto *bar = new ShareBar({}, height);
        bar->_fillColour = colour;
        bar->_fill = fill;
        bar->_isProgress = true;
        return bar;
    }
    double fill() const { return _fill; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        // Looked up at each paint, so after a theme switch a repaint is enough to get the new
        // track colour.
        const palette::Colours &c = palette::colours(dashboard_look::isDark(this));
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // A radius of half the height makes the ends half circles. Everything is clipped to this
        // shape, so only the bar's outer ends are round while the joints between segments stay
        // straight.
        const qreal round = height() / 2.0;
        QPainterPath clip;
        clip.addRoundedRect(QRectF(rect()), round, round);
        painter.setClipPath(clip);
        // The track is painted first and shows wherever no fill or segment covers it.
        painter.fillRect(rect(), QColor::fromRgba(c.chipFill));
        if (_isProgress) {
            // A fill of 0.25 on a bar 200 wide paints 50 pixels. A fill above 1 would simply be
            // cut off at the edge.
            painter.fillRect(QRectF(0, 0, width() * _fill, height()), QColor::fromRgb(_fillColour));
            return;
        }
        // Weights count only in relation to their sum and need not add up to 100: 3 and 1 on 200
        // pixels give 150 and 50.
        int total = 0;
        for (const auto &segment : _segments)
            total += segment.second;
        qreal x = 0;
        for (const auto &segment : _segments) {
            // With no weight at all the width is 0, which avoids a division by zero and leaves the
            // bare track. Widths stay fractional, so rounding does not add up to a gap at the
            // right end.
            const qreal w = total > 0 ? width() * double(segment.second) / total : 0;
            painter.fillRect(QRectF(x, 0, w, height()), QColor::fromRgba(segment.first));
            x += w;
        }
    }

private:
    QList<QPair<QRgb, int>> _segments;
    QRgb _fillColour = 0;
    double _fill = 0;
    // Decides which form is painted: when true _segments is ignored, when false the fill fields
    // are.
    bool _isProgress = false;
};

// Lays out one payment line: icon, name and amount, with a thin bar and a percentage below. Both
// the bar and the percentage label come from the `percent` text, so they cannot drift apart. The
// caller gives `percent` without its sign.
QWidget *paymentProgressRow(const QString &amount, QRgb colour, const QString &icon, const QString &label,
    const QString &percent, const char *name)
{
    auto *row = new QWidget;
    row->setObjectName(QLatin1String(name));
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(palette::spacing::kMedium);
    layout->addWidget(dashboard_look::iconTile(icon, colour, 32));
    auto *body = new QVBoxLayout;
    body->setSpacing(palette::spacing::kTight);
    auto *line = new QHBoxLayout;
    line->addWidget(cardLabel(label, "paymentLabel", "body"), 1);
    auto *value = cardLabel(amount, "paymentAmountLabel", "heading");
    line->addWidget(value);
    body->addLayout(line);
    // An empty text drops the bar as well as the label, because the bar's length would give the
    // hidden share away.
    if (percent.isEmpty()) { // a share that is not shown
        layout->addLayout(body, 1);
        return row;
    }
    auto *progressLine = new QHBoxLayout;
    progressLine->setSpacing(palette::spacing::kSmall);
    auto *bar = ShareBar::progress(colour, dashboard_texts::progressFill(percent), 4);
    bar->setObjectName(QStringLiteral("paymentProgressBar"));
    // ShareBar is private to this source file, so the property lets outside code read the share
    // through a plain QWidget.
    bar->setProperty("fill", dashboard_texts::progressFill(percent));
    progressLine->addWidget(bar, 1);
    auto *share = cardLabel(percent + QLatin1Char('%'), "paymentPercentLabel", "body");
    dashboard_look::setInkSheet(share, colour, inkStyle(palette::font::kCaption, palette::font::kBold));
    progressLine->addWidget(share);
    body->addLayout(progressLine);
    layout->addLayout(body, 1);
    return row;
}

// Makes a tinted tile with a caption above a large value, and an optional glyph before the value.
QWidget *figureTile(const QString &label, const QString &value, QRgb colour, const QString &icon, const char *name)
{
    auto *tile = new QFrame;
    tile->setObjectName(QLatin1String(name));
    // The rule names this one object because QLabel is itself a QFrame: a plain "QFrame" rule
    // would also give the labels inside a background and rounded corners. The name in the selector
    // must stay equal to the object name set above. The first arg() call fills %1 and %2 together,
    // the second %3.
    tile->setStyleSheet(QStringLiteral("QFrame#%1 { background: %2; border-radius: %3px; }")
                            .arg(QLatin1String(name), dashboard_look::tint(colour, 28))
                            .arg(palette::radius::kSmall + 2));
    auto *layout = new QVBoxLayout(tile);
    layout->setContentsMargins(
        palette::spacing::kMedium, palette::spacing::kMedium, palette::spacing::kMedium, palette::spacing::kMedium);
    layout->setSpacing(palette::spacing::kTight);
    auto *caption = cardLabel(label, "figureTileLabel", "body");
    // The 28 is the strength of the tile's own tint, so the two should change together; the chip
    // and the badges further down pair 30 with 30 in the same way.
    dashboard_look::setInkSheet(caption, colour, inkStyle(palette::font::kCaption, palette::font::kBold), 28);
    layout->addWidget(caption);
    auto *line = new QHBoxLayout;
    line->setSpacing(palette::spacing::kTight);
    if (!icon.isEmpty()) {
        auto *glyph = cardLabel(icon, "figureTileIcon", "body");
        dashboard_look::setInkSheet(glyph, colour, inkStyle(palette::font::kTitle, palette::font::kBold), 28);
        line->addWidget(glyph);
    }
    auto *amount = cardLabel(value, "figureTileValue", "heading");
    amount->setStyleSheet(QStringLiteral("font-size: %1px;").arg(palette::font::kTitle));
    line->addWidget(amount);
    line->addStretch(1);
    layout->addLayout(line);
    return tile;
}

// Makes a click handler that opens `location` and requests a reload when it closes. An empty push
// callback makes the click do nothing.
std::function<void()> pushThenReloadTo(const DashboardSectionContext &context, const char *location)
{
    // The callbacks are copied because the screen's context is a local variable, long gone when a
    // click arrives. The location is kept as a bare pointer, so callers must pass a string literal
    // or other text that lives as long as the handler.
    return [push = context.push, reload = context.requestReload, where = QLatin1String(location)] {
        if (push)
            push(where, reload);
    };
}

} // namespace

// Works from top to bottom: header with chip, share bar, payment rows, then the two tiles. Rights
// are read once while building, so a change of them shows only on a new card; the screen redraws
// on such a change.
CollectionsCard::CollectionsCard(const DashboardSectionContext &context, QWidget *parent)
    : QFrame(parent)
{
    setObjectName(QStringLiteral("collectionsSection"));
    setProperty("role", QStringLiteral("card"));
    namespace texts = dashboard_texts;
    namespace colours = palette::dashboard;
    const DashboardLoaded &state = context.state;
    const QString &symbol = context.currencySymbol;
    const double cash = state.cashInHand;
    const double online = state.onlineCollections;
    const double dues = state.customerDues;
    // Worked out once from the three sums, so the bar's segments and the rows' percentages
    // describe the same split.
    const texts::CollectionsSplit split = texts::collectionsSplit(cash, online, dues);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(
        palette::spacing::kSection, palette::spacing::kLarge, palette::spacing::kSection, palette::spacing::kLarge);
    layout->setSpacing(palette::spacing::kMedium);

    auto *header = new QHBoxLayout;
    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    auto *title = cardLabel(QStringLiteral("Collections & Cash Flow"), "collectionsTitleLabel", "heading");
    title->setStyleSheet(QStringLiteral("font-size: %1px;").arg(palette::font::kTitle));
    titles->addWidget(title);
    titles->addWidget(cardLabel(QStringLiteral("Payment mode distribution"), "collectionsSubtitleLabel", "body"));
    header->addLayout(titles, 1);
    // Cash in hand and bank collections are the owner's figures: a member without the
    // right sees the dues alone, and no split that would tell the rest.
    const bool moneyShown = StaffSession::instance().allows(StaffSession::kViewFinancials);
    if (moneyShown) {
        // The chip adds both kinds of collected money: 1200 in cash and 800 online show as 2000.
        // Customer dues are left out, as they have not been received.
        auto *chip = cardLabel(
            texts::formatCurrency(cash + online, symbol) + QStringLiteral(" In Hand"), "inHandChip", "body");
        // The tint goes in with replace() because arg() would fill the lowest open marker, and
        // that is the "%1" setInkSheet needs for the text colour.
        dashboard_look::setInkSheet(chip, colours::kHealthy,
            QStringLiteral("QLabel { background: %2; color: %1; border-radius: 8px; padding: 4px 10px;"
                           " font-weight: 700; }")
                .replace(QStringLiteral("%2"), dashboard_look::tint(colours::kHealthy, 30)),
            30);
        header->addWidget(chip, 0, Qt::AlignTop);
    }
    layout->addLayout(header);

    // Indexed by category: 0 cash, 1 bank, 2 dues. The rows table and split.percentTexts are read
    // with the same index, so all three must keep this order.
    const QRgb categoryColours[3] = { colours::kCash, colours::kBank, colours::kRunningLow };
    if (split.neutralBar) {
        // A single segment of weight 1 is the whole sum and so fills the full width in the neutral
        // colour.
        _segments.append({ colours::kNeutralSegment, 1 });
    } else {
        for (const auto &segment : split.segments)
            _segments.append({ categoryColours[segment.category], segment.weight });
    }
    if (moneyShown) {
        // The bar takes its own copy of the segments; the card's list is filled whether or not a
        // bar is made.
        auto *bar = new ShareBar(_segments, 8);
        bar->setObjectName(QStringLiteral("collectionsBar"));
        layout->addWidget(bar);
    } else {
        layout->addWidget(
            cardLabel(QStringLiteral("🔒 Cash and bank collections: Owner only"), "collectionsHiddenLabel", "body"));
    }

    // Each entry also carries the row's object name. The icons are UTF-8 and must be read with
    // fromUtf8(), while the labels are plain ASCII, for which QLatin1String is enough.
    const struct
    {
        const char *label;
        double amount;
        const char *icon;
        const char *name;
    } rows[] = {
        { "Cash in Drawer / Hand", cash, "💵", "cashRow" },
        { "Bank & UPI Collections", online, "🏦", "bankRow" },
        { "Customer Udhar (Due)", dues, "⏳", "duesRow" },
    };
    // Without the financial right the loop starts at 2, so only the dues row is made, and its
    // empty percentage leaves out the bar.
    for (int i = moneyShown ? 0 : 2; i < 3; ++i)
        layout->addWidget(paymentProgressRow(texts::formatCurrency(rows[i].amount, symbol), categoryColours[i],
            QString::fromUtf8(rows[i].icon), QLatin1String(rows[i].label),
            moneyShown ? split.percentTexts[i] : QString(), rows[i].name));

    auto *divider = new QFrame;
    divider->setProperty("role", QStringLiteral("hairline"));
    layout->addWidget(divider);
    auto *tiles = new QHBoxLayout;
    tiles->setSpacing(palette::spacing::kMedium);
    tiles->addWidget(
        figureTile(QStringLiteral("Supplier Udhar (To Pay)"), texts::formatCurrency(state.supplierDues, symbol),
            colours::kPayables, QString(), "supplierDuesTile"),
        1);
    // A margin of exactly 0 counts as rising and gets the upward arrow.
    const bool rising = state.netMarginPercent >= 0;
    // The margin is profit over sales: hidden from staff who may see neither costs nor profit.
    const StaffSession &counter = StaffSession::instance();
    // Both rights are required. When the tile is left out, the supplier tile has the whole line to
    // itself.
    if (counter.allows(StaffSession::kViewPurchasePrice) && counter.allows(StaffSession::kViewFinancials))
        tiles->addWidget(figureTile(QStringLiteral("Net Profit Margin"), texts::marginText(state.netMarginPercent),
                             colours::kMargin, rising ? QStringLiteral("↗") : QStringLiteral("↘"), "netMarginTile"),
            1);
    layout->addLayout(tiles);
}

DashboardTapTarget::DashboardTapTarget(QWidget *parent)
    : TapTarget(parent)
{ }

// Paints up to two layers beneath the child widgets: an optional frame, then a wash for hover or
// focus.
void DashboardTapTarget::paintEvent(QPaintEvent *)
{
    const palette::Colours &c = palette::colours(dashboard_look::isDark(this));
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Drawn one pixel inside the widget, so that the 2 pixel focus outline, centred on this edge,
    // is not cut off.
    const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
    const int round = palette::radius::kSmall + 2;
    // An accent of 0 means none was set, and the theme's primary colour is used.
    const QRgb accent = _accent ? _accent : c.primary;
    if (_framed) {
        painter.setPen(QPen(QColor::fromRgba(c.cardBorder), 1));
        painter.setBrush(QColor::fromRgba(c.formPanel));
        painter.drawRoundedRect(box, round, round);
    }
    if (isHovered() || hasFocus()) {
        QColor wash = QColor::fromRgb(accent);
        // An alpha of 22 out of 255 is about 9 percent, light enough for the row's text to stay
        // readable.
        wash.setAlpha(22);
        // The outline marks keyboard focus alone; a row merely under the mouse gets the wash
        // without a border.
        painter.setPen(hasFocus() ? QPen(QColor::fromRgb(accent), 2) : QPen(Qt::NoPen));
        painter.setBrush(wash);
        painter.drawRoundedRect(box, round, round);
    }
}

// Builds a header that is always there, then either a prompt to start billing or up to kRows
// invoice rows. The rows keep the order of the list they are given.
RecentInvoicesCard::RecentInvoicesCard(const DashboardSectionContext &context, QWidget *parent)
    : QFrame(parent)
{
    setObjectName(QStringLiteral("recentInvoicesCard"));
    setProperty("role", QStringLiteral("card"));
    namespace texts = dashboard_texts;
    namespace colours = palette::dashboard;
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(
        palette::spacing::kSection, palette::spacing::kLarge, palette::spacing::kSection, palette::spacing::kLarge);
    layout->setSpacing(palette::spacing::kSmall);

    auto *header = new QHBoxLayout;
    header->setSpacing(palette::spacing::kMedium);
    header->addWidget(dashboard_look::iconTile(QStringLiteral("🧾"), colours::kReceipt));
    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    auto *title = cardLabel(QStringLiteral("Live Counter Invoices"), "recentInvoicesTitleLabel", "heading");
    title->setStyleSheet(QStringLiteral("font-size: %1px;").arg(palette::font::kTitle));
    titles->addWidget(title);
    titles->addWidget(cardLabel(
        QStringLiteral("Recent billing desk transactions & customer ledger"), "recentInvoicesSubtitleLabel", "body"));
    header->addLayout(titles, 1);
    auto *viewAll = new QPushButton(QStringLiteral("View All →"));
    viewAll->setObjectName(QStringLiteral("invoicesViewAllButton"));
    viewAll->setProperty("role", QStringLiteral("link"));
    viewAll->setAutoDefault(false);
    connect(viewAll, &QPushButton::clicked, this, pushThenReloadTo(context, "/finance/invoices"));
    header->addWidget(viewAll, 0, Qt::AlignTop);
    layout->addLayout(header);

    const std::vector<JsonMap> &invoices = context.state.recentInvoices;
    // The empty case ends the constructor here, so the code below can rely on at least one
    // invoice.
    if (invoices.empty()) {
        auto *empty = new QVBoxLayout;
        empty->setSpacing(palette::spacing::kSmall);
        empty->addSpacing(palette::spacing::kLarge);
        empty->addWidget(dashboard_look::iconTile(QStringLiteral("🖥"), colours::kReceipt, 48), 0, Qt::AlignHCenter);
        auto *none = cardLabel(QStringLiteral("No invoices billed yet today"), "noInvoicesLabel", "heading");
        none->setAlignment(Qt::AlignCenter);
        empty->addWidget(none);
        auto *hint = cardLabel(QStringLiteral("Press F1 or click below to launch the counter billing terminal."),
            "noInvoicesHintLabel", "body");
        hint->setAlignment(Qt::AlignCenter);
        hint->setWordWrap(true);
        empty->addWidget(hint);
        auto *start = new QPushButton(dashboard_look::glyphIcon(QStringLiteral("🛒"), colours::kOnAccent),
            QStringLiteral("Start New Bill (F1)"));
        start->setObjectName(QStringLiteral("startNewBillButton"));
        start->setProperty("role", QStringLiteral("primary"));
        start->setAutoDefault(false);
        // Opens the same location as the screen's F1 key but, unlike the key, also requests a
        // reload when that screen closes.
        connect(start, &QPushButton::clicked, this, pushThenReloadTo(context, "/finance/add"));
        empty->addWidget(start, 0, Qt::AlignHCenter);
        empty->addSpacing(palette::spacing::kLarge);
        layout->addLayout(empty);
        return;
    }

    // Read once before the loop, so that all rows are compared with the same moment.
    const QDateTime now = platform::clock().now();
    // A list of 3 gives 3 rows; a list longer than kRows is cut to its first kRows entries.
    const size_t shown = std::min<size_t>(invoices.size(), kRows);
    for (size_t i = 0; i < shown; ++i) {
        const JsonMap &invoice = invoices[i];
        // The line goes above each row but the first, so 4 rows have 3 lines and none hangs at the
        // end.
        if (i > 0) {
            auto *divider = new QFrame;
            divider->setProperty("role", QStringLiteral("hairline"));
            auto *indent = new QHBoxLayout;
            indent->setContentsMargins(48, 0, 0, 0);
            indent->addWidget(divider);
            layout->addLayout(indent);
        }
        const QString status = texts::invoiceStatus(invoice);
        // These two values are the look of any status not matched below. The comparison is exact:
        // "paid" turns green, "pending" and "unpaid" share one look, and something like "draft"
        // keeps the receipt icon.
        QRgb statusColour = colours::kOpenInvoice;
        QString statusIcon = QStringLiteral("🧾");
        if (status == QLatin1String("paid")) {
            statusColour = colours::kHealthy;
            statusIcon = QStringLiteral("✓");
        } else if (status == QLatin1String("pending") || status == QLatin1String("unpaid")) {
            statusColour = colours::kPending;
            statusIcon = QStringLiteral("◷");
        }
        auto *row = new DashboardTapTarget;
        row->setObjectName(QStringLiteral("recentInvoiceRow"));
        // Colour and icon are also stored as properties, so a row's status look can be read
        // without searching its child widgets.
        row->setProperty("statusColour", QColor::fromRgb(statusColour));
        row->setProperty("statusIcon", statusIcon);
        // The number sits in a child label, so the row, which is what takes focus and clicks,
        // needs the name itself for screen readers.
        row->setAccessibleName(texts::invoiceNumberText(invoice));
        auto *rowLayout = new QHBoxLayout(row);
        rowLayout->setContentsMargins(
            palette::spacing::kTight, palette::spacing::kSmall, palette::spacing::kSmall, palette::spacing::kSmall);
        rowLayout->setSpacing(palette::spacing::kMedium);
        rowLayout->addWidget(dashboard_look::iconTile(statusIcon, statusColour, 36));
        auto *body = new QVBoxLayout;
        body->setSpacing(2);
        auto *first = new QHBoxLayout;
        first->setSpacing(palette::spacing::kSmall);
        first->addWidget(cardLabel(texts::invoiceNumberText(invoice), "invoiceNumberLabel", "heading"));
        auto *method = cardLabel(texts::invoiceMethodChip(invoice), "invoiceMethodChip", "chip");
        first->addWidget(method);
        // Pushes the number and the method chip together to the left; without it the two would
        // spread over the line.
        first->addStretch(1);
        body->addLayout(first);
        body->addWidget(cardLabel(texts::invoiceCustomerLine(invoice, now), "invoiceCustomerLabel", "body"));
        rowLayout->addLayout(body, 1);
        auto *right = new QVBoxLayout;
        right->setSpacing(2);
        auto *amount
            = cardLabel(texts::invoiceAmountText(invoice, context.currencySymbol), "invoiceAmountLabel", "heading");
        amount->setAlignment(Qt::AlignRight);
        right->addWidget(amount);
        const QString badgeText = texts::invoiceBadge(status);
        // Chosen by the badge's text, not by the status above: whatever does not read "PAID" gets
        // the pending colour. A row with the open-invoice icon can therefore carry a
        // pending-coloured badge.
        const QRgb badgeColour = badgeText == QLatin1String("PAID") ? colours::kHealthy : colours::kPending;
        auto *badge = cardLabel(badgeText, "invoiceBadgeLabel", "body");
        // As with the chip in the header above, only "%2" and "%3" are replaced, and "%1" stays
        // open for the ink colour.
        dashboard_look::setInkSheet(badge, badgeColour,
            QStringLiteral("QLabel { background: %2; color: %1; border-radius: 6px; padding: 1px 6px;"
                           " font-size: %3px; font-weight: 700; }")
                .replace(QStringLiteral("%2"), dashboard_look::tint(badgeColour, 30))
                .replace(QStringLiteral("%3"), QString::number(palette::font::kCaption - 1)),
            30);
        right->addWidget(badge, 0, Qt::AlignRight);
        rowLayout->addLayout(right);
        // Each row opens the invoice list as a whole; the invoice clicked is not passed on.
        connect(row, &DashboardTapTarget::activated, this, pushThenReloadTo(context, "/finance/invoices"));
        layout->addWidget(row);
    }
}

} // namespace tarvello
