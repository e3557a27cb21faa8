// The quotation card.
#include "features/invoices/presentation/widgets/quotation_card.h"

#include "core/theme/palette.h"
#include "features/invoices/domain/quotation_desk.h"
#include "features/invoices/presentation/widgets/desk_style.h"

#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMenu>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

namespace tarvello {

namespace {

QRgb badgeColour(quotation_desk::Badge badge)
{
    switch (badge) {
    case quotation_desk::Badge::converted:
        return palette::state::kSuccess;
    case quotation_desk::Badge::expired:
        return palette::accent::kGrey;
    case quotation_desk::Badge::open:
        break;
    }
    return palette::dialog_accent::kBlue;
}

} // namespace

QuotationCard::QuotationCard(
    const Quotation &quotation, const QDateTime &now, const QuotationCardActions *actions, QWidget *parent)
    : QFrame(parent)
    , _quotation(quotation)
    , _actions(actions)
{
    setObjectName(QStringLiteral("quotationCard"));
    setProperty("role", QStringLiteral("card"));
    setFrameShape(QFrame::StyledPanel);
    const quotation_desk::Badge badge = quotation_desk::badge(_quotation, now);
    const QRgb colour = badgeColour(badge);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(
        palette::spacing::kLarge, palette::spacing::kMedium, palette::spacing::kLarge, palette::spacing::kSmall);
    layout->setSpacing(palette::spacing::kTight);

    auto *top = new QHBoxLayout;
    auto *icon = desk_style::tinted(QStringLiteral("📄"), colour, false, this, QStringLiteral("quotationIcon"));
    top->addWidget(icon, 0, Qt::AlignTop);
    auto *left = new QVBoxLayout;
    left->setSpacing(2);
    auto *first = new QHBoxLayout;
    auto *number = new QLabel(this);
    number->setTextFormat(Qt::PlainText);
    number->setText(QStringLiteral("#") + _quotation.quotationNumber);
    number->setObjectName(QStringLiteral("quotationNumberLabel"));
    number->setStyleSheet(QStringLiteral("QLabel { font-weight: %1; font-size: %2px; }")
                              .arg(palette::font::kHeavy)
                              .arg(palette::font::kBody + 2));
    first->addWidget(number);
    first->addWidget(desk_style::badge(quotation_desk::badgeText(badge), colour, this, QStringLiteral("statusBadge")));
    first->addStretch(1);
    left->addLayout(first);
    left->addWidget(desk_style::secondary(quotation_desk::partyLine(_quotation), this, QStringLiteral("partyLabel")));
    top->addLayout(left, 1);

    auto *right = new QVBoxLayout;
    right->setSpacing(2);
    auto *amount = new QLabel(quotation_desk::rupees(_quotation.totalAmount), this);
    amount->setObjectName(QStringLiteral("amountLabel"));
    amount->setAlignment(Qt::AlignRight);
    amount->setStyleSheet(QStringLiteral("QLabel { font-weight: %1; font-size: %2px; }")
                              .arg(palette::font::kHeavy)
                              .arg(palette::font::kBody + 3));
    right->addWidget(amount, 0, Qt::AlignRight);
    right->addWidget(desk_style::secondary(quotation_desk::dateLine(_quotation), this, QStringLiteral("dateLabel")), 0,
        Qt::AlignRight);
    top->addLayout(right);
    layout->addLayout(top);

    auto *divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Plain);
    layout->addWidget(divider);
    layout->addWidget(desk_style::fitted(
        quotation_desk::itemsLine(_quotation), desk_style::Fit::elide, this, QStringLiteral("itemsLabel")));

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(palette::spacing::kTight);
    buttons->addStretch(1);
    const auto run = [this](QuotationCardActions::Handler QuotationCardActions::*member) {
        return [this, member] {
            if (_actions && _actions->*member)
                (_actions->*member)(this, _quotation);
        };
    };
    auto *view = desk_style::action(QStringLiteral("👁 View"), this, QStringLiteral("viewButton"));
    connect(view, &QPushButton::clicked, this, run(&QuotationCardActions::view));
    buttons->addWidget(view);
    auto *print = desk_style::action(QStringLiteral("🖨 Print Quote"), this, QStringLiteral("printQuoteButton"));
    connect(print, &QPushButton::clicked, this, run(&QuotationCardActions::print));
    buttons->addWidget(print);
    if (quotation_desk::canEdit(_quotation)) {
        auto *edit = desk_style::action(QStringLiteral("✎ Edit"), this, QStringLiteral("editButton"));
        connect(edit, &QPushButton::clicked, this, run(&QuotationCardActions::edit));
        buttons->addWidget(edit);
        auto *convert = new QPushButton(QStringLiteral("⚡ Convert to Invoice"), this);
        convert->setObjectName(QStringLiteral("convertButton"));
        convert->setAutoDefault(false);
        convert->setCursor(Qt::PointingHandCursor);
        convert->setStyleSheet(
            QStringLiteral("QPushButton { background: %1; color: %2; border-radius: %3px; "
                           "padding: 6px 12px; font-weight: %4; }"
                           " QPushButton:focus { border: 2px solid %5; }")
                .arg(palette::css(palette::dialog_accent::kBlue), palette::css(palette::dashboard::kOnAccent))
                .arg(palette::radius::kField)
                .arg(palette::font::kBold)
                .arg(palette::css(palette::brand::kAccentDeep)));
        connect(convert, &QPushButton::clicked, this, run(&QuotationCardActions::convert));
        buttons->addWidget(convert);
    }
    const QString billed = quotation_desk::billedTag(_quotation);
    if (!billed.isEmpty())
        buttons->addWidget(desk_style::badge(
            QStringLiteral("✓ ") + billed, palette::state::kSuccess, this, QStringLiteral("billedTag")));
    auto *more = new QToolButton(this);
    more->setObjectName(QStringLiteral("quotationMoreButton"));
    more->setText(QStringLiteral("⋮"));
    more->setToolTip(QStringLiteral("More actions"));
    more->setAccessibleName(QStringLiteral("More actions"));
    more->setFocusPolicy(Qt::StrongFocus);
    more->setPopupMode(QToolButton::InstantPopup);
    auto *menu = new QMenu(more);
    menu->setStyleSheet(QStringLiteral("QMenu::item { color: %1; }").arg(palette::css(palette::state::kDeepRed)));
    QAction *remove = menu->addAction(QStringLiteral("Delete Quotation"));
    remove->setObjectName(QStringLiteral("deleteQuotationAction"));
    connect(remove, &QAction::triggered, this, run(&QuotationCardActions::remove));
    more->setMenu(menu);
    more->addAction(remove);
    buttons->addWidget(more);
    layout->addLayout(buttons);
}

} // namespace tarvello
