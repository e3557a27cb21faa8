// The quotation card.
#include "features/invoices/presentation/widgets/quotation_card.h"

#include "core/theme/palette.h"
#include "features/invoices/domain/quotation_desk.h"
#include "features/invoices/presentation/widgets/desk_style.h"

#include <QtWidgets/QApplication>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMenu>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

namespace tarvello {

namespace {

// Open leaves the switch by break and shares the return below it with a value outside the enum, so
// the function always returns a colour. There is no default label, which lets the compiler warn
// when a badge is added and not given a colour here.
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

// Builds the widgets each quotation needs, mostly without text, and leaves the filling to
// showQuotation at the end, so a new card and a reused one go through the same code. The actions
// are kept as a pointer and read at each click, not copied.
QuotationCard::QuotationCard(
    const Quotation &quotation, const QDateTime &now, const QuotationCardActions *actions, QWidget *parent)
    : QFrame(parent)
    , _quotation(quotation)
    , _actions(actions)
{
    setObjectName(QStringLiteral("quotationCard"));
    setProperty("role", QStringLiteral("card"));
    setFrameShape(QFrame::StyledPanel);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(
        palette::spacing::kLarge, palette::spacing::kMedium, palette::spacing::kLarge, palette::spacing::kSmall);
    layout->setSpacing(palette::spacing::kTight);

    auto *top = new QHBoxLayout;
    // The blue here and on the status badge is only a start: _badge is still empty, so the first
    // showBadge recolours both for the quotation given.
    _icon = desk_style::tinted(
        QStringLiteral("📄"), palette::dialog_accent::kBlue, false, this, QStringLiteral("quotationIcon"));
    top->addWidget(_icon, 0, Qt::AlignTop);
    auto *left = new QVBoxLayout;
    left->setSpacing(2);
    auto *first = new QHBoxLayout;
    _number = new QLabel(this);
    // Plain text keeps a number that happens to look like markup from being rendered as rich text;
    // the amount label is set the same way.
    _number->setTextFormat(Qt::PlainText);
    _number->setObjectName(QStringLiteral("quotationNumberLabel"));
    _number->setStyleSheet(QStringLiteral("QLabel { font-weight: %1; font-size: %2px; }")
                               .arg(palette::font::kHeavy)
                               .arg(palette::font::kBody + 2));
    first->addWidget(_number);
    _status = desk_style::badge(QString(), palette::dialog_accent::kBlue, this, QStringLiteral("statusBadge"));
    first->addWidget(_status);
    first->addStretch(1);
    left->addLayout(first);
    _party = desk_style::secondary(QString(), this, QStringLiteral("partyLabel"));
    left->addWidget(_party);
    top->addLayout(left, 1);

    auto *right = new QVBoxLayout;
    right->setSpacing(2);
    _amount = new QLabel(this);
    _amount->setTextFormat(Qt::PlainText);
    _amount->setObjectName(QStringLiteral("amountLabel"));
    _amount->setAlignment(Qt::AlignRight);
    _amount->setStyleSheet(QStringLiteral("QLabel { font-weight: %1; font-size: %2px; }")
                               .arg(palette::font::kHeavy)
                               .arg(palette::font::kBody + 3));
    right->addWidget(_amount, 0, Qt::AlignRight);
    _date = desk_style::secondary(QString(), this, QStringLiteral("dateLabel"));
    right->addWidget(_date, 0, Qt::AlignRight);
    top->addLayout(right);
    layout->addLayout(top);

    // The theme's hairline, not a line in the text colour.
    auto *divider = new QFrame(this);
    divider->setObjectName(QStringLiteral("quotationDivider"));
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Plain);
    divider->setProperty("role", QStringLiteral("hairline"));
    layout->addWidget(divider);
    _items = desk_style::fitted(QString(), desk_style::Fit::elide, this, QStringLiteral("itemsLabel"));
    layout->addWidget(_items);

    // The row: View, Print, [Edit, Convert], [billed tag], More. The bracketed ones are
    // made and dropped as the quotation shown allows them.
    _buttons = new QHBoxLayout;
    _buttons->setSpacing(palette::spacing::kTight);
    // The stretch pushes the buttons to the right and takes position 0 of the row. View is then 1
    // and Print 2, which the fixed positions 3 and 4 in showActions count on.
    _buttons->addStretch(1);
    // Turns a member of the actions into a click slot. Both the handler and _quotation are looked
    // up at the click, so a reused card acts on the quotation it shows now, and an empty handler
    // does nothing. The handler gets a reference to the card's own member, which a later
    // showQuotation overwrites, so one that goes on working after it returns must take a copy.
    const auto run = [this](QuotationCardActions::Handler QuotationCardActions::*member) {
        return [this, member] {
            if (_actions && _actions->*member)
                (_actions->*member)(this, _quotation);
        };
    };
    auto *view = desk_style::action(QStringLiteral("👁 View"), this, QStringLiteral("viewButton"));
    connect(view, &QPushButton::clicked, this, run(&QuotationCardActions::view));
    _buttons->addWidget(view);
    auto *print = desk_style::action(QStringLiteral("🖨 Print Quote"), this, QStringLiteral("printQuoteButton"));
    connect(print, &QPushButton::clicked, this, run(&QuotationCardActions::print));
    _buttons->addWidget(print);
    auto *more = new QToolButton(this);
    more->setObjectName(QStringLiteral("quotationMoreButton"));
    more->setText(QStringLiteral("⋮"));
    more->setToolTip(QStringLiteral("More actions"));
    more->setAccessibleName(QStringLiteral("More actions"));
    more->setFocusPolicy(Qt::StrongFocus);
    more->setPopupMode(QToolButton::InstantPopup);
    more->setProperty("role", QStringLiteral("outline"));
    more->setStyleSheet(QStringLiteral("QToolButton {") + desk_style::compactPadding() + QStringLiteral(" }"));
    // setMenu does not take ownership, so the menu is made a child of the button and goes with it.
    auto *menu = new QMenu(more);
    menu->setStyleSheet(QStringLiteral("QMenu::item { color: %1; }").arg(palette::css(palette::state::kDeepRed)));
    QAction *remove = menu->addAction(QStringLiteral("Delete Quotation"));
    remove->setObjectName(QStringLiteral("deleteQuotationAction"));
    connect(remove, &QAction::triggered, this, run(&QuotationCardActions::remove));
    more->setMenu(menu);
    more->addAction(remove);
    _buttons->addWidget(more);
    layout->addLayout(_buttons);

    // Comes last because showActions inserts into the finished row and expects More at its end.
    // The argument is the member itself, so the assignment in showQuotation is a self-assignment
    // this once.
    showQuotation(_quotation, now);
}

void QuotationCard::showQuotation(const Quotation &quotation, const QDateTime &now)
{
    // Stored before anything is shown: the helpers below and the click slots read the member, not
    // the parameter.
    _quotation = quotation;
    _number->setText(QStringLiteral("#") + _quotation.quotationNumber);
    _party->setText(quotation_desk::partyLine(_quotation));
    _amount->setText(quotation_desk::rupees(_quotation.totalAmount));
    _date->setText(quotation_desk::dateLine(_quotation));
    desk_style::setFittedText(_items, quotation_desk::itemsLine(_quotation));
    showBadge(now);
    showActions();
}

void QuotationCard::showBadge(const QDateTime &now)
{
    // The badge depends on the time as well as on the quotation, so showing the same quotation
    // again with a later time can change it.
    const quotation_desk::Badge badge = quotation_desk::badge(_quotation, now);
    _status->setText(quotation_desk::badgeText(badge));
    // An empty optional equals no number, so the first call goes on to the colours. After that, a
    // card going from one open quotation to another only has its text set, while open to expired
    // recolours the icon and the badge.
    if (_badge == int(badge))
        return;
    // A style sheet is costly to set: only a change of badge recolours the card.
    _badge = int(badge);
    const QRgb colour = badgeColour(badge);
    desk_style::recolourTinted(_icon, colour, false);
    desk_style::recolourBadge(_status, colour);
}

// Brings the optional widgets in line with the quotation shown, creating or deleting only what
// differs from the last one. Edit and Convert come and go together, so _edit alone tells whether
// both exist; the billed tag is decided on its own.
void QuotationCard::showActions()
{
    const auto dropFocused = [this](QWidget *widget) {
        // The keyboard stays in the card when the button it was on goes.
        if (widget->hasFocus())
            setFocus();
        // Deleted at once, not later, so the widget has left the row before the billed tag is
        // placed by the row's count below.
        delete widget;
    };
    const bool editable = quotation_desk::canEdit(_quotation);
    if (editable && !_edit) {
        const auto run = [this](QuotationCardActions::Handler QuotationCardActions::*member) {
            return [this, member] {
                if (_actions && _actions->*member)
                    (_actions->*member)(this, _quotation);
            };
        };
        // After View and Print (the stretch comes first).
        _edit = desk_style::action(QStringLiteral("✎ Edit"), this, QStringLiteral("editButton"));
        connect(_edit, &QPushButton::clicked, this, run(&QuotationCardActions::edit));
        // Position 3 follows the stretch (0), View (1) and Print (2). Convert then goes to 4,
        // which pushes a billed tag and More further right.
        _buttons->insertWidget(3, _edit);
        _convert = new QPushButton(QStringLiteral("⚡ Convert to Invoice"), this);
        _convert->setObjectName(QStringLiteral("convertButton"));
        _convert->setAutoDefault(false);
        _convert->setCursor(Qt::PointingHandCursor);
        _convert->setStyleSheet(
            QStringLiteral("QPushButton { background: %1; color: %2; border-radius: %3px; "
                           "padding: 6px 12px; font-weight: %4; }"
                           " QPushButton:focus { border: 2px solid %5; }")
                .arg(palette::css(palette::dialog_accent::kBlue), palette::css(palette::dashboard::kOnAccent))
                .arg(palette::radius::kField)
                .arg(palette::font::kBold)
                .arg(palette::css(palette::brand::kAccentDeep)));
        connect(_convert, &QPushButton::clicked, this, run(&QuotationCardActions::convert));
        _buttons->insertWidget(4, _convert);
    } else if (!editable && _edit) {
        dropFocused(_edit);
        dropFocused(_convert);
        // Both pointers must be cleared after the deletes: the next call tests _edit to decide
        // whether to make the pair again.
        _edit = nullptr;
        _convert = nullptr;
    }
    // An empty text means no tag. The branches below delete a tag no longer wanted, make one that
    // is missing, or change the text of one that stays; with no text and no tag nothing happens.
    const QString billed = quotation_desk::billedTag(_quotation);
    if (billed.isEmpty() && _billed) {
        delete _billed;
        _billed = nullptr;
    } else if (!billed.isEmpty() && !_billed) {
        // The row's count includes the stretch: with View, Print and More it is 4, so the tag goes
        // in at 3 and More moves to 4. With Edit and Convert the count is 6 and the tag goes in at
        // 5.
        _billed = desk_style::badge(
            QStringLiteral("✓ ") + billed, palette::state::kSuccess, this, QStringLiteral("billedTag"));
        // Before More, the last of the row.
        _buttons->insertWidget(_buttons->count() - 1, _billed);
    } else if (_billed) {
        _billed->setText(QStringLiteral("✓ ") + billed);
    }
}

} // namespace tarvello
