// The period chips of the reports page.
#include "features/reports/presentation/report_period_bar.h"

#include "core/theme/palette.h"
#include "features/reports/domain/report_period.h"

#include <QtGui/QKeyEvent>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QStyle>

namespace tarvello {

// Builds one button per label from reportPeriodLabels() and turns a click into periodChosen; the
// highlight does not move until setSelected() is called. Each button keeps its plain label in the
// periodLabel property, because its visible text gains a tick when selected, and both
// setSelected() and chip() compare that property. The buttons sit in a scroll area whose height
// fitHeight() fixes, at construction and again on show and on style or font changes. Key presses
// on the buttons pass through eventFilter(), which moves the focus.
ReportPeriodBar::ReportPeriodBar(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("reportPeriodBar"));
    auto *outer = new QHBoxLayout(this);
    outer->setContentsMargins(
        palette::spacing::kLarge, palette::spacing::kSmall, palette::spacing::kLarge, palette::spacing::kSmall);
    outer->setSpacing(palette::spacing::kMedium);

    // The chips scroll sideways when the page is narrower than they are.
    auto *scroll = _scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("periodChipsScrollArea"));
    scroll->setProperty("role", QStringLiteral("chipRow"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    auto *row = _row = new QWidget;
    auto *chips = new QHBoxLayout(row);
    chips->setContentsMargins(0, 0, 0, 0);
    chips->setSpacing(palette::spacing::kSmall);
    const QString accent = palette::css(palette::reports::kAccent);
    const QString onAccent = palette::css(palette::reports::kOnAccent);
    for (const QString &label : reportPeriodLabels()) {
        auto *chip = new QPushButton(label);
        chip->setObjectName(QStringLiteral("periodChipButton"));
        chip->setProperty("periodLabel", label);
        chip->setFocusPolicy(Qt::StrongFocus);
        chip->setCursor(Qt::PointingHandCursor);
        // The first call fills %1 and %2 together, the next two fill %3 and %4. The selected rule
        // matches the dynamic property that setSelected() writes.
        chip->setStyleSheet(QStringLiteral("QPushButton { border: 1px solid palette(mid); border-radius: 16px;"
                                           " padding: 6px 14px; background: palette(base); }"
                                           "QPushButton[selected=\"true\"] { background: %1; color: %2;"
                                           " border: 1px solid %1; font-weight: %3; }"
                                           "QPushButton:focus { border: 2px solid %4; }")
                                .arg(accent, onAccent)
                                .arg(palette::font::kBold)
                                .arg(palette::css(palette::brand::kAccentDeep)));
        // Key events go to the focused chip and not to the bar, so the bar has to watch each chip.
        chip->installEventFilter(this);
        // The label is captured by value, so the signal carries the plain label even while the
        // button shows a tick.
        connect(chip, &QPushButton::clicked, this, [this, label] { Q_EMIT periodChosen(label); });
        chips->addWidget(chip);
        _chips.append(chip);
    }
    chips->addStretch();
    scroll->setWidget(row);
    // Must follow the loop and setWidget(): it polishes the chips in _chips and measures the
    // filled row.
    fitHeight();
    outer->addWidget(scroll, 1);

    _trailing = new QHBoxLayout;
    _trailing->setSpacing(palette::spacing::kSmall);
    outer->addLayout(_trailing);
}

// Changes only the look and emits nothing. A label that matches no chip clears the highlight, yet
// selected() still returns it.
void ReportPeriodBar::setSelected(const QString &label)
{
    _selected = label;
    for (QPushButton *chip : std::as_const(_chips)) {
        const QString chipLabel = chip->property("periodLabel").toString();
        const bool selected = chipLabel == label;
        chip->setText(selected ? QStringLiteral("✓ ") + chipLabel : chipLabel);
        chip->setProperty("selected", selected);
        chip->setAccessibleDescription(selected ? QStringLiteral("selected") : QString());
        // The property feeds the style sheet; polish again so it shows.
        chip->style()->unpolish(chip);
        chip->style()->polish(chip);
    }
}

// Chips are polished first because their style sheet padding and font change the size hint. The
// scroll bar's room is reserved even while it is hidden: a row of 32 with a bar of 14 gives 46.
void ReportPeriodBar::fitHeight()
{
    for (QPushButton *chip : std::as_const(_chips))
        chip->ensurePolished();
    _scroll->setFixedHeight(_row->sizeHint().height() + style()->pixelMetric(QStyle::PM_ScrollBarExtent));
}

void ReportPeriodBar::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::StyleChange || event->type() == QEvent::FontChange)
        fitHeight();
}

// The styling in force when the bar appears can differ from that at construction, so the height is
// measured again.
void ReportPeriodBar::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    fitHeight();
}

QPushButton *ReportPeriodBar::chip(const QString &label) const
{
    for (QPushButton *chip : _chips) {
        if (chip->property("periodLabel").toString() == label)
            return chip;
    }
    return nullptr;
}

// Anything that is not one of the chips gives index -1 and falls through to the base class.
bool ReportPeriodBar::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        auto *button = qobject_cast<QPushButton *>(watched);
        const qsizetype index = _chips.indexOf(button);
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (index >= 0 && (key == Qt::Key_Left || key == Qt::Key_Right)) {
            // There is no wrap-around: Left on chip 0 gives -1, which fails the range test, so the
            // focus stays.
            const qsizetype next = key == Qt::Key_Left ? index - 1 : index + 1;
            if (next >= 0 && next < _chips.size()) {
                _chips[next]->setFocus(Qt::TabFocusReason);
                if (auto *scroll = findChild<QScrollArea *>())
                    scroll->ensureWidgetVisible(_chips[next]);
            }
            // Arrows are consumed at the ends too; otherwise the button's own arrow handling could
            // move the focus.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace tarvello
