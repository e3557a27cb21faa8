/*
 * Shows one legal document as a fixed header above a scrolling page, and gives its text keyboard
 * handling that a plain label lacks. The constructor builds the whole widget tree once and ends
 * with a first restyle(). When the page is shown the text label takes the focus, so key presses
 * reach it, and eventFilter() sees them first: it answers select-all and copy itself and passes
 * the page keys to the scroll bar. Theme changes arrive through the settings signal or
 * changeEvent(), and both lead to restyle(), which rebuilds the style sheet only when the page
 * turns from light to dark or back.
 */
#include "more/presentation/pages/legal_content_screen.h"

#include "core/config/maker_contact.h"
#include "core/presentation/immersive_screen_header.h"
#include "core/presentation/settings/settings_bloc.h"
#include "core/theme/palette.h"
#include "more/data/legal_content_data.h"

#include "core/presentation/widgets/page_scaffold.h"

#include <QtCore/QEvent>
#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>
#include <QtGui/QKeyEvent>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QVBoxLayout>

namespace tarvello {

namespace {

constexpr int kLegalColumnWidth = 820;

// Builds a label without a parent; the layout it is added to hands it to the page. The role is
// stored as a dynamic property because the selectors in restyle() match on it, so a role changed
// after styling would need the label to be polished again.
QLabel *legalLabel(const QString &text, const char *role, const char *objectName)
{
    auto *label = new QLabel(text);
    label->setProperty("legalRole", QLatin1String(role));
    label->setObjectName(QLatin1String(objectName));
    // With the default automatic format, text that looks like markup would be drawn as rich text.
    // Plain text also keeps text().size() equal to what can be selected, which the select-all
    // branch of eventFilter() relies on.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    // Selected with the mouse, or whole with Ctrl+A (the screen's keys): a text cursor
    // would make the page look like a field to type in.
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

} // namespace

LegalContentScreen::LegalContentScreen(Deps deps, const QString &title, const QString &content, QWidget *parent)
    : QWidget(parent)
    , _deps(std::move(deps))
{
    setObjectName(QStringLiteral("legalContentScreen"));
    // A QWidget subclass paints a style sheet background only with this attribute; without it the
    // page colour set in restyle() would not show.
    setAttribute(Qt::WA_StyledBackground);

    ImmersiveScreenHeader::Options header;
    header.title = title;
    header.backFallbackRoute = QStringLiteral("/more");
    // Made first, so its controls come first in the Tab order.
    auto *headerWidget = new ImmersiveScreenHeader(header, this);

    auto *page = new QWidget;
    page->setProperty("legalRole", QStringLiteral("page"));
    const page_scaffold::CentredColumn centred = page_scaffold::centredColumn(page, kLegalColumnWidth,
        QMargins(palette::spacing::kSection, palette::spacing::kLarge, palette::spacing::kSection,
            palette::spacing::kSection),
        palette::spacing::kMedium);
    QVBoxLayout *column = centred.column;

    auto *pill = legalLabel(QStringLiteral("🛡 ") + LegalContentData::versionLine(), "pill", "legalVersionPill");
    // Unwrapped and aligned left, the pill is as wide as its text; otherwise its tinted background
    // would stretch across the column.
    pill->setWordWrap(false);
    column->addWidget(pill, 0, Qt::AlignLeft);
    _title = legalLabel(title, "title", "legalTitleLabel");
    column->addWidget(_title);
    column->addWidget(
        legalLabel(config::kMakerFirmName + QStringLiteral(" • Official Documentation"), "muted", "legalFirmLabel"));
    auto *divider = new QFrame;
    divider->setProperty("legalRole", QStringLiteral("divider"));
    // The frame has no shape of its own: the line that is seen is its style sheet background, one
    // pixel high.
    divider->setFixedHeight(1);
    column->addWidget(divider);
    _content = legalLabel(content, "content", "legalContentLabel");
    // Lets Tab reach the text as well as a click, which mouse selection alone does not give. It
    // has to follow legalLabel(), since setting the interaction flags may change the focus policy.
    _content->setFocusPolicy(Qt::StrongFocus);
    _content->setAccessibleName(title);
    // Key presses go to the focused label, not to this screen, so they have to be caught there.
    // The filter uses _scroll, which is set further down, before any key can be delivered.
    _content->installEventFilter(this);
    column->addWidget(_content);

    column->addSpacing(palette::spacing::kSection);
    auto *footDivider = new QFrame;
    footDivider->setProperty("legalRole", QStringLiteral("divider"));
    footDivider->setFixedHeight(1);
    column->addWidget(footDivider);
    auto *firm = legalLabel(config::kMakerFirmName, "footerName", "legalFooterFirmLabel");
    firm->setAlignment(Qt::AlignHCenter);
    column->addWidget(firm);
    auto *office = legalLabel(
        QStringLiteral("Registered Office: ") + config::registeredOffice(), "muted", "legalFooterOfficeLabel");
    office->setAlignment(Qt::AlignHCenter);
    column->addWidget(office);
    // Takes up the spare height when the document is shorter than the window, so the labels stay
    // together at the top.
    column->addStretch(1);

    _scroll = new QScrollArea;
    _scroll->setObjectName(QStringLiteral("legalScrollArea"));
    // The page follows the width of the viewport, so the labels wrap to it. This matters all the
    // more because the horizontal bar is switched off and cut-off text could not be scrolled to.
    _scroll->setWidgetResizable(true);
    _scroll->setFrameShape(QFrame::NoFrame);
    _scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The scroll area takes ownership of the page, which was made without a parent.
    _scroll->setWidget(page);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(headerWidget);
    layout->addWidget(_scroll, 1);

    if (_deps.settings)
        connect(_deps.settings, &SettingsBloc::stateChanged, this, &LegalContentScreen::restyle);
    // The first call applies a sheet whatever the theme, because _styled is still false.
    restyle();
}

QString LegalContentScreen::title() const
{
    return _title->text();
}

QString LegalContentScreen::content() const
{
    return _content->text();
}

// focusWidget() is the child of this page that last took the focus, so showing the page again
// leaves the keyboard where the user had it.
void LegalContentScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The text takes the keyboard, so Ctrl+A and Ctrl+C act on it.
    if (!focusWidget())
        _content->setFocus(Qt::OtherFocusReason);
}

bool LegalContentScreen::eventFilter(QObject *watched, QEvent *event)
{
    // The text keeps Ctrl+A, Ctrl+C and the selection keys; the page keys scroll the page.
    if (watched == _content && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        QScrollBar *bar = _scroll->verticalScrollBar();
        // Keys on the number pad carry an extra modifier; with it masked out they scroll like the
        // others. Shift, Ctrl and the rest still count, so Shift+Down does not scroll.
        const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
        if (key->matches(QKeySequence::SelectAll)) {
            _content->setSelection(0, int(_content->text().size()));
            return true;
        }
        // With nothing selected the key falls through to the label and the clipboard keeps what it
        // had.
        if (key->matches(QKeySequence::Copy) && _content->hasSelectedText()) {
            // The selection marks line ends as paragraph separators; the clipboard gets
            // them as the text has them.
            QString copied = _content->selectedText();
            copied.replace(QChar::ParagraphSeparator, QLatin1Char('\n'))
                .replace(QChar::LineSeparator, QLatin1Char('\n'));
            QGuiApplication::clipboard()->setText(copied);
            return true;
        }
        if (modifiers == Qt::NoModifier) {
            // The bar keeps each action within its range. The key is consumed even when the page
            // already stands at that end.
            switch (key->key()) {
            case Qt::Key_PageDown:
                bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
                return true;
            case Qt::Key_PageUp:
                bar->triggerAction(QAbstractSlider::SliderPageStepSub);
                return true;
            case Qt::Key_Down:
                bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
                return true;
            case Qt::Key_Up:
                bar->triggerAction(QAbstractSlider::SliderSingleStepSub);
                return true;
            case Qt::Key_Home:
                bar->triggerAction(QAbstractSlider::SliderToMinimum);
                return true;
            case Qt::Key_End:
                bar->triggerAction(QAbstractSlider::SliderToMaximum);
                return true;
            default:
                break;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

void LegalContentScreen::restyle()
{
    // The root view dresses the application in the chosen theme; the page follows it.
    const bool dark = palette().color(QPalette::Window).lightness() < 128;
    // Lightness runs from 0 to 255, so a window colour of #202020 (32) counts as dark and white
    // (255) as light. Settings changes that leave this result as it was stop here and cost no
    // restyling.
    if (_styled && dark == _styledDark)
        return;
    // Recorded before setStyleSheet(), which sends a StyleChange event that comes back here
    // through changeEvent(). The nested call then finds the theme already applied and returns
    // instead of recursing.
    _styled = true;
    _styledDark = dark;
    // Before "::" the name means the palette namespace, while palette() above is the widget's own
    // method.
    const palette::Colours &c = palette::colours(dark);
    const auto css = [](QRgb colour) { return palette::css(colour); };
    QString sheet
        = QStringLiteral("QWidget#legalContentScreen { background: %1; }\n"
                         "QWidget[legalRole=\"page\"], QScrollArea { background: transparent; border: none; }\n"
                         "QFrame[legalRole=\"divider\"] { background: %2; border: none; }\n"
                         "QLabel { background: transparent; color: %3; selection-background-color: %4;"
                         " selection-color: %5; }\n")
              .arg(css(c.pageBackground), css(c.hairline), css(c.mainText), css(c.primary), css(c.onPrimary));
    // Each piece of the sheet is filled in before it is appended, so its place markers start again
    // at %1. The arguments go in by ascending number: a marker added in the middle needs its
    // argument at the same position.
    sheet += QStringLiteral("QLabel[legalRole=\"pill\"] { background: %1; color: %2; border: 1px solid %3;"
                            " border-radius: %4px; padding: 4px 12px; font-size: %5px; font-weight: %6; }\n"
                            "QLabel[legalRole=\"title\"] { color: %7; font-size: %8px; font-weight: %9; }\n")
                 .arg(css(c.accentTint), css(c.accentTintText), css(c.accentBorder))
                 .arg(palette::radius::kCard)
                 .arg(palette::font::kCaption)
                 .arg(palette::font::kBold)
                 .arg(css(c.heading))
                 .arg(palette::font::kHeadline + 4)
                 .arg(palette::font::kHeavy);
    // The unfocused text has a transparent left border as wide as the focused one, so the text
    // does not shift sideways when the focus mark appears.
    sheet += QStringLiteral("QLabel[legalRole=\"muted\"] { color: %1; font-size: %2px; }\n"
                            "QLabel[legalRole=\"content\"] { color: %3; font-size: %4px; padding: 2px;"
                            " border: none; border-left: 2px solid transparent; border-radius: %5px; }\n"
                            "QLabel[legalRole=\"content\"]:focus { border-left: 2px solid %6; }\n"
                            "QLabel[legalRole=\"footerName\"] { color: %7; font-weight: %8; }\n")
                 .arg(css(c.bodyText))
                 .arg(palette::font::kCaption)
                 .arg(css(c.mainText))
                 .arg(palette::font::kBody + 2)
                 .arg(palette::radius::kSmall)
                 .arg(css(c.accentBorder), css(c.heading))
                 .arg(palette::font::kBold);
    setStyleSheet(sheet);
}

void LegalContentScreen::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)
        restyle();
}

} // namespace tarvello
