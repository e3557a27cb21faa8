// The invoice actions sheet.
#include "features/invoices/presentation/widgets/invoice_actions_sheet.h"

#include "core/presentation/widgets/validated_form.h"
#include "core/theme/palette.h"

#include <QtGui/QKeyEvent>
#include <QtWidgets/QFrame>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>

namespace tarvello {

namespace {

// Builds the card of a modal sheet from the entries that sheetEntries() gives for an invoice: a
// handle, the invoice's number and a scrolling column of buttons. A click stores the button's
// action in _chosen and accepts the dialog, so the caller reads the answer through chosen()
// afterwards. contentSize() works out the card's size, and placeAtBottom() moves the card to the
// dialog's lower edge after a resize or show. The button list filled by the constructor also
// serves the first focus and the arrow keys.
constexpr int kSheetWidth = 560;

// The colour of an entry's title: red for the two that remove, green for payments.
QRgb entryColour(invoice_desk::SheetAction action, const palette::Colours &c)
{
    switch (action) {
    case invoice_desk::SheetAction::cancel:
    case invoice_desk::SheetAction::remove:
        return palette::state::kDeepRed;
    case invoice_desk::SheetAction::receivePayment:
    case invoice_desk::SheetAction::markPaid:
        return palette::dialog_accent::kGreen;
    // The red and green above are the same in both themes, while this colour comes from the
    // theme's palette. An action added to the enum lands here without a compiler warning, so one
    // that needs its own colour has to be given a case.
    default:
        return c.mainText;
    }
}

} // namespace

InvoiceActionsSheet::InvoiceActionsSheet(const Invoice &invoice, QWidget *context)
    : OverlayDialog(context)
{
    setObjectName(QStringLiteral("invoiceActionsSheet"));
    setAccessibleName(QStringLiteral("Invoice actions"));
    const bool dark = isDark(context);
    const palette::Colours &c = palette::colours(dark);

    auto *card = new QFrame;
    card->setObjectName(QStringLiteral("invoiceActionsCard"));
    card->setStyleSheet(QStringLiteral("QFrame#invoiceActionsCard { background: %1; border: 1px solid %2; "
                                       "border-top-left-radius: %3px; border-top-right-radius: %3px; }")
                            .arg(palette::css(c.formPanel), palette::css(c.cardBorder))
                            .arg(palette::radius::kCard));
    auto *outer = new QVBoxLayout(card);
    outer->setContentsMargins(0, palette::spacing::kSmall, 0, palette::spacing::kMedium);
    outer->setSpacing(palette::spacing::kSmall);

    auto *handle = new QFrame(card);
    handle->setObjectName(QStringLiteral("dragHandle"));
    handle->setFixedSize(10 * palette::spacing::kTight, palette::spacing::kTight);
    handle->setStyleSheet(QStringLiteral("QFrame { background: %1; border-radius: %2px; }")
                              .arg(palette::css(c.cardBorder))
                              .arg(palette::spacing::kTight / 2));
    outer->addWidget(handle, 0, Qt::AlignHCenter);

    auto *heading = new QLabel(card);
    heading->setObjectName(QStringLiteral("sheetHeadingLabel"));
    heading->setTextFormat(Qt::PlainText);
    heading->setText(QStringLiteral("Invoice #") + invoice.invoiceNumber);
    heading->setStyleSheet(QStringLiteral("QLabel { color: %1; font-weight: %2; font-size: %3px; padding: 0 %4px; }")
                               .arg(palette::css(c.mainText))
                               .arg(palette::font::kBold)
                               .arg(palette::font::kTitle)
                               .arg(palette::spacing::kLarge));
    outer->addWidget(heading);

    auto *scroll = new QScrollArea(card);
    scroll->setObjectName(QStringLiteral("sheetScrollArea"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *entries = new QWidget(scroll);
    entries->setObjectName(QStringLiteral("sheetEntries"));
    entries->setAttribute(Qt::WA_TranslucentBackground);
    scroll->viewport()->setAutoFillBackground(false);
    auto *list = new QVBoxLayout(entries);
    list->setContentsMargins(palette::spacing::kSmall, 0, palette::spacing::kSmall, 0);
    list->setSpacing(2);
    const QList<invoice_desk::SheetEntry> all = invoice_desk::sheetEntries(invoice);
    for (int n = 0; n < int(all.size()); ++n) {
        const invoice_desk::SheetEntry &entry = all.at(n);
        auto *button = new QPushButton(entries);
        button->setObjectName(QStringLiteral("sheetEntry_") + QString::number(n));
        button->setProperty("entryTitle", entry.title);
        button->setAccessibleName(entry.title);
        button->setAccessibleDescription(entry.subtitle);
        // An & in a button's text marks a shortcut letter and is not drawn, hence the escaping;
        // entryTitle keeps the plain title. An empty subtitle adds no line break.
        button->setText(escapeAmpersands(
            entry.subtitle.isEmpty() ? entry.title : entry.title + QLatin1Char('\n') + entry.subtitle));
        button->setCursor(Qt::PointingHandCursor);
        button->setAutoDefault(true);
        // The transparent border holds the 2 px that the focus ring needs, so the text does not
        // shift when the focus moves.
        button->setStyleSheet(
            QStringLiteral("QPushButton { text-align: left; padding: %1px %2px; border: 2px solid transparent; "
                           "border-radius: %3px; background: transparent; color: %4; font-size: %5px; }"
                           " QPushButton:hover { background: %6; }"
                           " QPushButton:focus { border-color: %7; background: %6; }")
                .arg(palette::spacing::kSmall)
                .arg(palette::spacing::kMedium)
                .arg(palette::radius::kField)
                .arg(palette::css(entryColour(entry.action, c)))
                .arg(palette::font::kBody)
                .arg(palette::css(c.cardBorder), palette::css(palette::dialog_accent::kBlue)));
        // Copied by value, since `entry` refers into a list that is gone once the constructor
        // returns, before a click can come.
        const invoice_desk::SheetAction action = entry.action;
        connect(button, &QPushButton::clicked, this, [this, action] {
            // Set before accept(), so that code run by the closing already finds the choice. A
            // dismissal does not pass here and leaves it empty.
            _chosen = action;
            accept();
        });
        list->addWidget(button);
        _buttons << button;
        if (entry.dividerAfter) {
            auto *divider = new QFrame(entries);
            divider->setObjectName(QStringLiteral("sheetDivider"));
            divider->setFixedHeight(1);
            divider->setStyleSheet(QStringLiteral("QFrame { background: %1; }").arg(palette::css(c.cardBorder)));
            list->addWidget(divider);
        }
    }
    list->addStretch(1);
    // Turns the background fill of `entries` on by itself, which is why the call that switches it
    // off has to come after this one.
    scroll->setWidget(entries);
    // The scroll area fills its widget with the window colour; the card shows through.
    entries->setAutoFillBackground(false);
    outer->addWidget(scroll, 1);
    card->setFixedWidth(kSheetWidth);
    setContent(card);
}

// The scroll area's own size hint is bounded and too small for a long list, so it is taken off the
// card's hint and the entries' full height put in its place. With a card hint of 300, a scroll
// hint of 200 and entries of 900, wanted is 100 + 900 + 4 = 1004; in an area 1000 high the limit
// is 850 and the list scrolls. Needs the content set and the scroll area's object name unchanged.
QSize InvoiceActionsSheet::contentSize(QSize area) const
{
    const auto *scroll = content()->findChild<QScrollArea *>(QStringLiteral("sheetScrollArea"));
    const int chrome = content()->sizeHint().height() - scroll->sizeHint().height();
    const int wanted = chrome + scroll->widget()->sizeHint().height() + 4;
    const int most = int(area.height() * kMaxHeightShare);
    return { std::min(kSheetWidth, area.width()), std::min(wanted, most) };
}

// Keeps x and sets y so that the lower edges meet: a card 500 high in a dialog 800 high goes to y
// 300.
void InvoiceActionsSheet::placeAtBottom()
{
    if (QWidget *card = content())
        card->move(card->x(), height() - card->height());
}

void InvoiceActionsSheet::resizeEvent(QResizeEvent *event)
{
    OverlayDialog::resizeEvent(event);
    placeAtBottom();
}

void InvoiceActionsSheet::showEvent(QShowEvent *event)
{
    OverlayDialog::showEvent(event);
    // The layout comes first because placeAtBottom() computes y from the card's height.
    relayout();
    placeAtBottom();
    if (!_buttons.isEmpty())
        _buttons.first()->setFocus(Qt::OtherFocusReason);
}

void InvoiceActionsSheet::keyPressEvent(QKeyEvent *event)
{
    // The arrows walk the entries as Tab does, without leaving the list.
    if (event->key() == Qt::Key_Down || event->key() == Qt::Key_Up) {
        // Focus on something other than an entry gives -1, and the step then goes to the first
        // entry.
        const int at = int(_buttons.indexOf(qobject_cast<QPushButton *>(focusWidget())));
        const int count = int(_buttons.size());
        // Up adds count - 1 instead of taking 1 away, because % of a negative number is not
        // positive in C++. With 5 entries, Up from 0 gives 4 and Down from 4 gives 0.
        const int next = at < 0 ? 0 : (at + (event->key() == Qt::Key_Down ? 1 : count - 1)) % count;
        _buttons.at(next)->setFocus(Qt::TabFocusReason);
        return;
    }
    OverlayDialog::keyPressEvent(event);
}

} // namespace tarvello
