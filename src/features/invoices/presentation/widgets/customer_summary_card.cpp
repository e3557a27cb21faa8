// The customer summary card.
#include "features/invoices/presentation/widgets/customer_summary_card.h"

#include "core/presentation/widgets/validated_form.h"
#include "core/theme/palette.h"
#include "features/invoices/presentation/widgets/desk_style.h"

#include <QtWidgets/QGridLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QVBoxLayout>

namespace tarvello {

namespace {

// A row that scrolls sideways, for the strip and the top items.
QScrollArea *sidewaysRow(QWidget *parent, QHBoxLayout *&row, const QString &objectName)
{
    auto *scroll = new QScrollArea(parent);
    scroll->setObjectName(objectName);
    scroll->setProperty("role", QStringLiteral("chipRow"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->setFocusPolicy(Qt::NoFocus);
    auto *content = new QWidget(scroll);
    content->setAutoFillBackground(false);
    row = new QHBoxLayout(content);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(palette::spacing::kSmall);
    scroll->setWidget(content);
    desk_style::clearBackground(scroll);
    scroll->setFixedHeight(40);
    return scroll;
}

QFrame *statTile(const QString &label, const QString &value, QRgb colour, bool alert, bool dark, QWidget *parent,
    const QString &objectName)
{
    auto *tile = new QFrame(parent);
    tile->setObjectName(objectName);
    const palette::Colours &colours = palette::colours(dark);
    QColor tint = QColor::fromRgba(colour);
    tint.setAlpha(alert ? 46 : 22);
    tile->setStyleSheet(QStringLiteral("QFrame#%1 { background: %2; border: %3px solid %4; border-radius: %5px; }")
                            .arg(objectName, palette::css(tint.rgba()))
                            .arg(alert ? 2 : 1)
                            .arg(palette::css(alert ? colour : colours.cardBorder))
                            .arg(palette::radius::kSmall));
    auto *layout = new QVBoxLayout(tile);
    layout->setContentsMargins(
        palette::spacing::kMedium, palette::spacing::kSmall, palette::spacing::kMedium, palette::spacing::kSmall);
    layout->setSpacing(2);
    auto *caption = desk_style::fitted(label, desk_style::Fit::elide, tile, objectName + QStringLiteral("Label"));
    caption->setStyleSheet(QStringLiteral("QLabel { color: %1; }").arg(palette::css(colours.secondaryText)));
    layout->addWidget(caption);
    auto *number = desk_style::fitted(value, desk_style::Fit::shrink, tile, objectName + QStringLiteral("Value"));
    // The colour comes from the style sheet and the size from the font, which shrinks.
    number->setStyleSheet(
        QStringLiteral("QLabel { color: %1; font-weight: %2; }").arg(palette::css(colour)).arg(palette::font::kHeavy));
    QFont big = number->font();
    big.setPixelSize(palette::font::kBody + 3);
    number->setFont(big);
    layout->addWidget(number);
    return tile;
}

} // namespace

CustomerSummaryCard::CustomerSummaryCard(const invoice_desk::DeskView &view, const QString &query, bool sortNewestFirst,
    const QDate &today, bool dark, QWidget *parent)
    : QFrame(parent)
{
    setObjectName(QStringLiteral("customerSummaryCard"));
    setProperty("role", QStringLiteral("card"));
    const palette::Colours &colours = palette::colours(dark);
    const invoice_desk::CustomerProfile &profile = *view.selected;

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(
        palette::spacing::kLarge, palette::spacing::kMedium, palette::spacing::kLarge, palette::spacing::kMedium);
    layout->setSpacing(palette::spacing::kSmall);

    if (view.profiles.size() > 1) {
        layout->addWidget(
            desk_style::tinted(QStringLiteral("👥 ") + invoice_desk::partyStripHeading(int(view.profiles.size()), query),
                colours.secondaryText, true, this, QStringLiteral("partyStripHeading")));
        QHBoxLayout *row = nullptr;
        layout->addWidget(sidewaysRow(this, row, QStringLiteral("partyStrip")));
        for (const invoice_desk::CustomerProfile *match : view.profiles) {
            const bool shown = match == view.selected;
            auto *chip = new QPushButton(escapeAmpersands(match->customerName + QStringLiteral(" (")
                                             + QString::number(match->billCount()) + QStringLiteral(")")),
                row->parentWidget());
            chip->setObjectName(QStringLiteral("partyChip"));
            // The theme's chip look, filled while its party is the one shown.
            chip->setProperty("role", QStringLiteral("filterChip"));
            chip->setCheckable(true);
            chip->setChecked(shown);
            chip->setAutoDefault(false);
            const QString key = match->key;
            connect(chip, &QPushButton::clicked, this, [this, key] { Q_EMIT customerChosen(key); });
            row->addWidget(chip);
        }
        row->addStretch(1);
    }

    auto *identity = new QHBoxLayout;
    auto *avatar = new QLabel(profile.avatarLetter(), this);
    avatar->setObjectName(QStringLiteral("avatarLabel"));
    avatar->setAlignment(Qt::AlignCenter);
    avatar->setFixedSize(44, 44);
    QColor avatarTint = QColor::fromRgba(palette::kind::kCustomer);
    avatarTint.setAlpha(48);
    avatar->setStyleSheet(QStringLiteral("QLabel { color: %1; background: %2; border-radius: 22px; font-weight: %3; "
                                         "font-size: 20px; }")
                              .arg(palette::css(palette::kind::kCustomer), palette::css(avatarTint.rgba()))
                              .arg(palette::font::kHeavy));
    identity->addWidget(avatar);
    auto *who = new QVBoxLayout;
    auto *nameRow = new QHBoxLayout;
    auto *name
        = desk_style::fitted(profile.customerName, desk_style::Fit::elide, this, QStringLiteral("customerNameLabel"));
    name->setStyleSheet(QStringLiteral("QLabel { font-weight: %1; font-size: %2px; }")
                            .arg(palette::font::kHeavy)
                            .arg(palette::font::kTitle));
    nameRow->addWidget(name, 1);
    const QString badge = profile.badge();
    QRgb badgeColour = palette::accent::kBlue;
    if (profile.lifetimeValue >= 10000)
        badgeColour = palette::accent::kAmber;
    else if (profile.billCount() < 3)
        badgeColour = palette::dialog_accent::kTeal;
    nameRow->addWidget(desk_style::badge(badge, badgeColour, this, QStringLiteral("customerBadge")));
    who->addLayout(nameRow);
    auto *since = desk_style::fitted(invoice_desk::customerSinceLine(profile, today), desk_style::Fit::elide, this,
        QStringLiteral("customerSinceLabel"));
    since->setStyleSheet(QStringLiteral("QLabel { color: %1; }").arg(palette::css(colours.secondaryText)));
    who->addWidget(since);
    identity->addLayout(who, 1);
    if (profile.phone && !profile.phone->isEmpty()) {
        auto *chat = desk_style::action(
            QStringLiteral("💬"), this, QStringLiteral("chatOnWhatsAppButton"), palette::reports::kWhatsApp);
        chat->setToolTip(QStringLiteral("Chat on WhatsApp"));
        chat->setAccessibleName(QStringLiteral("Chat on WhatsApp"));
        connect(chat, &QPushButton::clicked, this, &CustomerSummaryCard::statementRequested);
        identity->addWidget(chat);
    }
    layout->addLayout(identity);

    auto *tiles = new QGridLayout;
    tiles->setSpacing(palette::spacing::kSmall);
    const bool alert = invoice_desk::dueIsAlert(profile);
    tiles->addWidget(statTile(QStringLiteral("Lifetime Purchases"), invoice_desk::money(profile.lifetimeValue),
                         palette::dialog_accent::kBlue, false, dark, this, QStringLiteral("lifetimeTile")),
        0, 0);
    tiles->addWidget(statTile(QStringLiteral("Total Paid"), invoice_desk::money(profile.totalPaid),
                         palette::dialog_accent::kGreen, false, dark, this, QStringLiteral("paidTile")),
        0, 1);
    tiles->addWidget(statTile(QStringLiteral("Udhar / Due"), invoice_desk::money(profile.totalDue),
                         alert ? palette::state::kDeepRed : palette::dialog_accent::kGreen, alert, dark, this,
                         QStringLiteral("dueTile")),
        0, 2);
    tiles->addWidget(statTile(QStringLiteral("Bills Count"), invoice_desk::billsCountText(profile),
                         palette::kind::kInactive, false, dark, this, QStringLiteral("billsTile")),
        0, 3);
    for (int c = 0; c < 4; ++c)
        tiles->setColumnStretch(c, 1);
    layout->addLayout(tiles);
    setProperty("dueAlert", alert);

    if (!profile.topItems.isEmpty()) {
        auto *items = new QHBoxLayout;
        items->addWidget(
            desk_style::tinted(QStringLiteral("🛍 Top Basket Items: "), colours.secondaryText, true, this));
        QHBoxLayout *row = nullptr;
        items->addWidget(sidewaysRow(this, row, QStringLiteral("topItemsRow")), 1);
        for (qsizetype n = 0; n < profile.topItems.size() && n < 4; ++n) {
            const auto &[item, quantity] = profile.topItems.at(n);
            row->addWidget(desk_style::badge(item + QStringLiteral(" ×") + QString::number(quantity),
                palette::dialog_accent::kViolet, row->parentWidget(), QStringLiteral("topItemChip")));
        }
        row->addStretch(1);
        layout->addLayout(items);
    }

    auto *actions = new QHBoxLayout;
    auto *statement = desk_style::action(QStringLiteral("💬 WhatsApp Statement & Ledger"), this,
        QStringLiteral("statementButton"), palette::reports::kWhatsApp);
    connect(statement, &QPushButton::clicked, this, &CustomerSummaryCard::statementRequested);
    actions->addWidget(statement);
    auto *newBill = desk_style::action(QStringLiteral("🧾 ") + profile.newBillLabel(), this,
        QStringLiteral("newBillButton"), palette::dialog_accent::kBlue);
    connect(newBill, &QPushButton::clicked, this, &CustomerSummaryCard::newBillRequested);
    actions->addWidget(newBill);
    actions->addStretch(1);
    auto *sort = desk_style::action(
        sortNewestFirst ? QStringLiteral("↓") : QStringLiteral("↑"), this, QStringLiteral("sortToggleButton"));
    sort->setToolTip(sortNewestFirst ? QStringLiteral("Sorting: Newest First (Click to reverse)")
                                     : QStringLiteral("Sorting: Oldest First (Click to reverse)"));
    sort->setAccessibleName(sort->toolTip());
    connect(sort, &QPushButton::clicked, this, &CustomerSummaryCard::sortToggled);
    actions->addWidget(sort);
    layout->addLayout(actions);
}

} // namespace tarvello
