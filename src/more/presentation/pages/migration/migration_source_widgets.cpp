// The Data Migration page's parts and section builders.
#include "more/presentation/pages/migration/migration_source_widgets.h"

#include "core/presentation/widgets/ellipsis_label.h"
#include "core/theme/palette.h"
#include "core/utils/counted_text.h"
#include "more/presentation/pages/migration/migration_source_selection_controller.h"
#include "more/presentation/pages/migration/migration_source_texts.h"

#include <QtCore/QHash>
#include <QtCore/QTimer>
#include <QtGui/QFontDatabase>
#include <QtGui/QPaintEvent>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtWidgets/QApplication>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QStyle>
#include <QtWidgets/QVBoxLayout>

namespace tarvello::migration_source {

namespace {

// Builds the section labels in one place: plain text, word wrap on, styled through the migRole
// property that pageStyleSheet matches. With a null role the property stays unset and just the
// sheet's general QLabel rule applies, as for the candidate path. The label comes back without a
// parent, so the caller has to put it in a layout or own it.
QLabel *roleLabel(const QString &text, const char *role, const char *objectName = nullptr)
{
    auto *label = new WrapLabel(text);
    if (role)
        label->setProperty("migRole", QLatin1String(role));
    if (objectName)
        label->setObjectName(QLatin1String(objectName));
    label->setWordWrap(true);
    // Set explicitly because QLabel otherwise guesses the format: a path or warning that happens
    // to contain markup would be rendered instead of shown as it is.
    label->setTextFormat(Qt::PlainText);
    return label;
}

// A one-line label that cuts its middle with an ellipsis; the whole text is its tooltip.
EllipsisLabel *middleElided(const QString &text, const char *role)
{
    auto *label = new EllipsisLabel(text, Qt::ElideMiddle);
    label->setProperty("migRole", QLatin1String(role));
    // An explicit minimum takes the place of the label's own minimum hint in the layout, so a long
    // title can shrink down to 40 pixels and be cut instead of widening the row.
    label->setMinimumWidth(40);
    return label;
}

// Makes an empty frame whose fill, border and radius come from the sheet's migRole "card" rule.
// The object name lets a more specific rule override that, as the tone rules do for
// extractionResultCard.
QFrame *card(const char *objectName)
{
    auto *frame = new QFrame;
    frame->setObjectName(QLatin1String(objectName));
    frame->setProperty("migRole", QStringLiteral("card"));
    return frame;
}

// Gives a frame its vertical layout with the page's usual card padding. Constructing the layout on
// the frame installs it there, so call this once per frame and only on one without a layout.
// Widgets added to the returned column become children of the frame at once.
QVBoxLayout *cardColumn(QFrame *frame)
{
    auto *column = new QVBoxLayout(frame);
    column->setContentsMargins(
        palette::spacing::kLarge, palette::spacing::kMedium, palette::spacing::kLarge, palette::spacing::kMedium);
    column->setSpacing(palette::spacing::kSmall);
    return column;
}

// Builds a main action button with its glyph as the resting icon, the one SpinnerButton returns to
// when it stops spinning.
SpinnerButton *filledButton(const QString &text, const char *objectName, const QString &glyph)
{
    auto *button = new SpinnerButton(text);
    button->setObjectName(QLatin1String(objectName));
    button->setProperty("migRole", QStringLiteral("filled"));
    button->setRestingIcon(glyphIcon(glyph));
    return button;
}

QString colourCss(QRgb colour)
{
    return palette::css(colour);
}

} // namespace

// Assembles the one style sheet that styles the page through object names and dynamic properties,
// so widgets carry a role instead of colours. Each piece is filled in before it is appended and
// uses at most the markers %1 to %9. Consecutive arg calls fill the lowest markers still left, so
// the order of the arguments must follow the marker numbers, not the order in which the markers
// appear in the text.
QString pageStyleSheet(bool dark)
{
    const palette::Colours &c = palette::colours(dark);
    QString sheet;
    sheet += QStringLiteral("QWidget#migrationSourceSelectionScreen { background: %1; }\n"
                            "QWidget[migRole=\"page\"] { background: transparent; }\n"
                            "QScrollArea { background: transparent; border: none; }\n"
                            "QScrollArea > QWidget > QWidget { background: transparent; }\n")
                 .arg(colourCss(c.pageBackground));
    // The first arg call fills %1 and %2, the radius then becomes %3 in all four rules that use
    // it, and the last call fills %4 to %9 in one go. A new marker in the middle shifts every
    // argument after it.
    sheet += QStringLiteral("QFrame[migRole=\"card\"] { background: %1; border: 1px solid %2; border-radius: %3px; }\n"
                            "QFrame[migRole=\"card\"]:focus { border: 2px solid %4; }\n"
                            "QFrame[migRole=\"folderResult\"] { background: %5; border: 1px solid %6;"
                            " border-radius: %3px; }\n"
                            "QFrame[migRole=\"info\"] { background: %7; border: 1px solid %8; border-radius: %3px; }\n"
                            "QFrame[migRole=\"emptyBox\"] { background: %9; border-radius: %3px; }\n")
                 .arg(colourCss(c.formPanel), colourCss(c.cardBorder))
                 .arg(palette::radius::kCard)
                 .arg(colourCss(c.primary), colourCss(c.successTint), colourCss(c.successText), colourCss(c.infoTint),
                     colourCss(c.infoBorder), colourCss(c.warningTint));
    // The plain QLabel rule is the base. The role rules carry an attribute selector and so outrank
    // it, which lets them change just size, weight or colour and inherit the rest.
    sheet += QStringLiteral("QLabel { color: %1; background: transparent; border: none; }\n"
                            "QLabel[migRole=\"headline\"] { font-size: %2px; font-weight: %3; color: %4; }\n"
                            "QLabel[migRole=\"title\"] { font-size: %5px; font-weight: %6; color: %4; }\n"
                            "QLabel[migRole=\"strong\"] { font-weight: %6; color: %4; }\n"
                            "QLabel[migRole=\"muted\"] { color: %7; font-size: %8px; }\n"
                            "QLabel[migRole=\"icon\"] { font-size: %9px; }\n")
                 .arg(colourCss(c.mainText))
                 .arg(palette::font::kHeadline)
                 .arg(palette::font::kHeavy)
                 .arg(colourCss(c.heading))
                 .arg(palette::font::kBody + 2)
                 .arg(palette::font::kBold)
                 .arg(colourCss(c.bodyText))
                 .arg(palette::font::kCaption)
                 .arg(palette::font::kTitle);
    // The %6 weight belongs to the two scan badges, partial and complete, while %2 serves success,
    // error and chip. The badge colours are fixed accents and do not follow the theme, unlike the
    // success, error and warning texts.
    sheet += QStringLiteral("QLabel[migRole=\"success\"] { color: %1; font-weight: %2; }\n"
                            "QLabel[migRole=\"error\"] { color: %3; font-weight: %2; }\n"
                            "QLabel[migRole=\"warning\"] { color: %4; }\n"
                            "QLabel[migRole=\"partial\"] { color: %5; font-weight: %6; }\n"
                            "QLabel[migRole=\"complete\"] { color: %7; font-weight: %6; }\n"
                            "QLabel[migRole=\"chip\"] { background: %8; color: %9; border-radius: 10px;"
                            " padding: 3px 10px; font-weight: %2; }\n")
                 .arg(colourCss(c.successText))
                 .arg(palette::font::kBold)
                 .arg(colourCss(c.errorText), colourCss(c.warningText), colourCss(palette::accent::kOrange))
                 .arg(palette::font::kHeavy)
                 .arg(colourCss(palette::state::kSuccess), colourCss(c.chipFill), colourCss(c.captionText));
    sheet += QStringLiteral("QLabel[migRole=\"mono\"] { background: %1; color: %2; border: 1px solid %3;"
                            " border-radius: %4px; padding: 8px; }\n")
                 .arg(colourCss(c.inputFill), colourCss(c.inputText), colourCss(c.hairline))
                 .arg(palette::radius::kSmall);
    // Filled and outlined buttons share radius %3, padding and weight %4, so the two kinds line up
    // when they stand side by side. The focus border is spelled out because a styled button no
    // longer draws the platform's own focus frame.
    sheet += QStringLiteral(
        "QPushButton[migRole=\"filled\"] { background: %1; color: %2; border: none;"
        " border-radius: %3px; padding: 8px 16px; font-weight: %4; }\n"
        "QPushButton[migRole=\"filled\"]:focus { border: 2px solid %5; }\n"
        "QPushButton[migRole=\"filled\"]:disabled { background: %6; color: %7; }\n"
        "QPushButton[migRole=\"outlined\"] { background: transparent; color: %8; border: 1px solid %9;"
        " border-radius: %3px; padding: 8px 16px; font-weight: %4; }\n")
                 .arg(colourCss(palette::dialog_accent::kBlue), colourCss(palette::dashboard::kOnAccent))
                 .arg(palette::radius::kSmall)
                 .arg(palette::font::kBold)
                 .arg(colourCss(c.heading), colourCss(c.chipFill), colourCss(c.faintText), colourCss(c.accentText),
                     colourCss(c.inputBorder));
    sheet += QStringLiteral("QPushButton[migRole=\"outlined\"]:focus { border: 2px solid %1; }\n"
                            "QPushButton[migRole=\"outlined\"]:disabled { color: %2; border-color: %3; }\n"
                            "QPushButton[migRole=\"tool\"] { border: 1px solid %4; border-radius: %5px;"
                            " padding: 6px 12px; color: %6; background: %7; font-weight: 600; }\n"
                            "QPushButton[migRole=\"tool\"]:focus { border: 2px solid %1; }\n")
                 .arg(colourCss(c.primary), colourCss(c.faintText), colourCss(c.hairline), colourCss(c.inputBorder))
                 .arg(palette::radius::kSmall)
                 .arg(colourCss(c.captionText), colourCss(c.formPanel));
    // These rules name the object instead of a role, because the row header is a tap target that
    // shows a border only while it has the focus.
    sheet += QStringLiteral("QFrame#previewRowHeader { background: transparent; border: none; border-radius: %1px; }\n"
                            "QFrame#previewRowHeader:focus { border: 2px solid %2; }\n"
                            "QFrame#previewRow { border-bottom: 1px solid %3; }\n")
                 .arg(palette::radius::kSmall)
                 .arg(colourCss(c.primary), colourCss(c.hairline));
    // One rule set per confidence level, matched against the "confidence" property that
    // CandidateCard sets. Both sides take the value from migrationConfidenceName, so the selector
    // and the property cannot drift apart. The id selector outranks the general card border, which
    // is how the coloured 2 pixel frame wins.
    for (const MigrationConfidence confidence :
        { MigrationConfidence::low, MigrationConfidence::medium, MigrationConfidence::high }) {
        const QString name = migrationConfidenceName(confidence);
        sheet += QStringLiteral("QFrame#candidateCard[confidence=\"%1\"] { border: 2px solid %2; }\n"
                                "QFrame#candidateCard[confidence=\"%1\"] QLabel#candidateTitleLabel,"
                                " QFrame#candidateCard[confidence=\"%1\"] QLabel#candidateScoreLabel,"
                                " QFrame#candidateCard[confidence=\"%1\"] QLabel#candidateIconLabel { color: %2; }\n")
                     .arg(name, colourCss(confidenceColour(confidence)));
    }
    // These three tones are the values buildExtractionResult can write into the "tone" property. A
    // new tone needs an entry here and a colour in statusColour, or its card falls back to the
    // plain card border.
    for (const char *status : { "complete", "partial", "failed" }) {
        const QString tone = QLatin1String(status);
        sheet += QStringLiteral("QFrame#extractionResultCard[tone=\"%1\"] { border: 2px solid %2; }\n"
                                "QFrame#extractionResultCard[tone=\"%1\"] QLabel#extractionTitleLabel { color: %2; }\n")
                     .arg(tone, colourCss(statusColour(tone)));
    }
    // The arrow buttons are set to zero size and the page areas left transparent, so only the
    // rounded handle shows. Its minimum height of 28 pixels keeps it easy to grab on a very long
    // page.
    sheet += QStringLiteral("QScrollBar:vertical { background: transparent; width: 10px; margin: 0; }\n"
                            "QScrollBar::handle { background: %1; border-radius: 4px; margin: 1px; }\n"
                            "QScrollBar::handle:vertical { min-height: 28px; }\n"
                            "QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; }\n"
                            "QScrollBar::add-page, QScrollBar::sub-page { background: transparent; }\n")
                 .arg(colourCss(dark ? c.inputBorder : c.outline));
    return sheet;
}

// Returns the glyph as a square picture of the given logical size, cached for the life of the
// process. The cache key holds the glyph and the size and nothing else, so the picture must not
// come to depend on a further input, such as the theme, without that input joining the key.
// Pixmaps and this unguarded cache belong to the GUI thread.
QPixmap glyphPixmap(const QString &glyph, int size)
{
    // Drawn once per glyph and size: colour emoji are bitmaps that every paint would decode
    // again, and a page lists up to 40 files and 30 candidates, each with its symbol.
    static QHash<QString, QPixmap> drawn;
    const QString key = glyph + QLatin1Char('@') + QString::number(size);
    if (const auto found = drawn.constFind(key); found != drawn.constEnd())
        return *found;
    // Drawn at twice the size and marked with a pixel ratio of 2 for sharpness on dense screens.
    // For size 18 that is a 36 by 36 pixel picture with a 27 pixel font, shown as 18 by 18.
    QPixmap picture(size * 2, size * 2);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    QFont font = painter.font();
    font.setPixelSize(size * 3 / 2);
    painter.setFont(font);
    painter.drawText(picture.rect(), Qt::AlignCenter, glyph);
    painter.end();
    // Set after painting on purpose: with the ratio already in place the painter would work in
    // logical units, and the doubled rectangle and font would come out twice too large.
    picture.setDevicePixelRatio(2.0);
    return *drawn.insert(key, picture);
}

// The 18 pixels match the icon size SpinnerButton sets, so the icon is shown without scaling.
QIcon glyphIcon(const QString &glyph)
{
    return QIcon(glyphPixmap(glyph, 18));
}

QLabel *glyphLabel(const QString &glyph, int size, const char *objectName)
{
    auto *label = new QLabel;
    label->setObjectName(QLatin1String(objectName));
    label->setPixmap(glyphPixmap(glyph, size));
    // The label holds a picture and no text, so the glyph is handed to screen readers as its name.
    label->setAccessibleName(glyph);
    label->setFixedSize(size, size);
    return label;
}

// The index is a position in kSourceOptions: 0 is Marg ERP, 1 is Duruda, and 2, Tally, takes the
// default branch. Reordering or extending that array means changing this switch as well, since
// nothing else ties a colour to its source.
QRgb sourceAccent(int optionIndex)
{
    switch (optionIndex) {
    case 0:
        return palette::kind::kVendor; // violet-blue
    case 1:
        return palette::accent::kTeal;
    default:
        return palette::accent::kBlue;
    }
}

// Leaves out a default case so that a compiler with switch warnings points here when a confidence
// level is added. Low leaves the switch and shares the grey return with any value outside the
// enumeration.
QRgb confidenceColour(MigrationConfidence confidence)
{
    switch (confidence) {
    case MigrationConfidence::high:
        return palette::state::kSuccess;
    case MigrationConfidence::medium:
        return palette::accent::kAmber;
    case MigrationConfidence::low:
        break;
    }
    return palette::accent::kGrey;
}

// Any status other than "complete" and "partial" counts as a failure and gets the error colour.
// buildExtractionResult maps its tone by the same rule, so the two have to change together.
QRgb statusColour(const QString &status)
{
    if (status == QLatin1String("complete"))
        return palette::state::kSuccess;
    if (status == QLatin1String("partial"))
        return palette::accent::kAmber;
    return palette::state::kError;
}

// ---- Wrapped label -----------------------------------------------------------------------

WrapLabel::WrapLabel(const QString &text, QWidget *parent)
    : QLabel(text, parent)
{
    setTextFormat(Qt::PlainText);
}

// Remembers the height for each width it was asked about, because a layout asks for the same few
// widths again and again and each answer means laying out the text. The remembered heights hold
// for one text and one font; when either differs from the last call, all of them are dropped
// first.
int WrapLabel::heightForWidth(int width) const
{
    if (text() != _text || font() != _font) {
        _heights.clear();
        _text = text();
        _font = font();
    }
    const auto known = _heights.constFind(width);
    if (known != _heights.constEnd())
        return *known;
    const int height = QLabel::heightForWidth(width);
    // Keeps the cache small while a window is dragged through many widths. The check runs before
    // the insert, so the table reaches 65 entries, and the next new width empties it and starts
    // over with one.
    if (_heights.size() > 64)
        _heights.clear();
    _heights.insert(width, height);
    return height;
}

// ---- Source card -----------------------------------------------------------------------------

SourceCard::SourceCard(int optionIndex, QWidget *parent)
    : TapTarget(parent)
    , _option(optionIndex)
    , _mark(new QLabel)
{
    // The index is not checked, so the caller must pass a valid position in kSourceOptions, 0 to
    // 2. The same index later gives the label and the accent colour.
    const SourceOption &option = kSourceOptions[size_t(optionIndex)];
    setObjectName(QStringLiteral("sourceCard"));
    setProperty("migRole", QStringLiteral("card"));
    setAccessibleName(QString::fromUtf8(option.label));
    auto *icon = glyphLabel(QString::fromUtf8(option.icon), 24, "sourceIconLabel");
    auto *title = roleLabel(QString::fromUtf8(option.label), "title", "sourceLabel");
    auto *description = roleLabel(QString::fromUtf8(option.description), "muted", "sourceDescriptionLabel");
    _mark->setObjectName(QStringLiteral("sourceMarkLabel"));
    _mark->setProperty("migRole", QStringLiteral("icon"));
    auto *top = new QHBoxLayout;
    top->addWidget(icon);
    top->addStretch(1);
    top->addWidget(_mark, 0, Qt::AlignTop);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(
        palette::spacing::kLarge, palette::spacing::kMedium, palette::spacing::kLarge, palette::spacing::kMedium);
    column->setSpacing(palette::spacing::kTight);
    column->addLayout(top);
    column->addWidget(title);
    column->addWidget(description);
    // The stretch takes up spare height at the bottom, so cards of unequal text length keep their
    // titles at the same level when they are given the same height.
    column->addStretch(1);
    // Draws the first, unchosen mark. It has to come after _mark is set up, and it passes the
    // early return in setChosen because _marked is not yet set.
    setChosen(false);
}

QString SourceCard::label() const
{
    return QString::fromUtf8(kSourceOptions[size_t(_option)].label);
}

// Switches the mark and the frame between chosen and not. _marked tells whether a mark was ever
// drawn: without it the constructor's setChosen(false) would look like no change and leave the
// mark label empty.
void SourceCard::setChosen(bool chosen)
{
    // Every change of the page asks; a style is worked out again only when the mark changes.
    if (_marked && chosen == _chosen)
        return;
    _marked = true;
    _chosen = chosen;
    const QString accent = colourCss(sourceAccent(_option));
    _mark->setText(chosen ? QStringLiteral("✔") : QStringLiteral("○"));
    _mark->setStyleSheet(QStringLiteral("color: %1;").arg(chosen ? accent : colourCss(palette::accent::kGrey)));
    setProperty("chosen", chosen);
    // The card's own sheet outranks the page's, so the 3 pixel accent border replaces the general
    // card border. An empty sheet removes it again and lets the page's card rule return.
    setStyleSheet(chosen ? QStringLiteral("#sourceCard { border: 3px solid %1; }").arg(accent) : QString());
}

// ---- Spinner button --------------------------------------------------------------------------

SpinnerButton::SpinnerButton(const QString &text, QWidget *parent)
    : QPushButton(text, parent)
    , _timer(new QTimer(this))
{
    // Keeps the button from becoming the one that Enter triggers when the page sits inside a
    // dialog; actions that extract or delete should need a deliberate press.
    setAutoDefault(false);
    setFocusPolicy(Qt::StrongFocus);
    setIconSize(QSize(18, 18));
    // One step every 80 ms at 30 degrees a step makes 12 steps, or a full turn in just under a
    // second.
    _timer->setInterval(80);
    connect(_timer, &QTimer::timeout, this, &SpinnerButton::turn);
}

// Stores the icon shown while nothing spins. During a spin it is only remembered, since setting it
// now would flash between two arc frames; setSpinning(false) puts it in place.
void SpinnerButton::setRestingIcon(const QIcon &icon)
{
    _resting = icon;
    if (!_spinning)
        setIcon(icon);
}

void SpinnerButton::setSpinning(bool spinning)
{
    // Progress reports call this repeatedly with the same value. Returning here keeps the arc
    // turning smoothly, where a restart would throw the angle back to 0 with each report.
    if (spinning == _spinning)
        return;
    _spinning = spinning;
    setProperty("spinning", spinning);
    if (spinning) {
        _angle = 0;
        // Draws the first arc right away, so the resting icon does not linger for the first 80 ms
        // interval.
        turn();
        _timer->start();
    } else {
        _timer->stop();
        setIcon(_resting);
    }
}

// Paints one frame of the spinner, sets it as the button's icon and moves the angle on for the
// next call. The colour is read from the button's palette at each frame, so it follows a change of
// theme or enabled state while spinning.
void SpinnerButton::turn()
{
    QPixmap picture(36, 36);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(palette().color(QPalette::ButtonText), 4, Qt::SolidLine, Qt::RoundCap);
    painter.setPen(pen);
    // Qt counts arc angles in sixteenths of a degree and anticlockwise from three o'clock, hence
    // the factor 16 and the minus sign that makes the arc turn clockwise. At angle 30 it starts at
    // -480 and spans 4320, three quarters of a circle.
    painter.drawArc(QRect(6, 6, 24, 24), -_angle * 16, 270 * 16);
    painter.end();
    // 36 pixels at a ratio of 2 fill the 18 pixel icon size exactly.
    picture.setDevicePixelRatio(2.0);
    setIcon(QIcon(picture));
    _angle = (_angle + 30) % 360;
}

// ---- Candidate card --------------------------------------------------------------------------

CandidateCard::CandidateCard(const MigrationLocationCandidate &candidate, int number, bool hasRun, QWidget *parent)
    : QFrame(parent)
    , _candidate(candidate)
    , _hasRun(hasRun)
    , _confirm(
          filledButton(QStringLiteral("Confirm this location && extract"), "confirmExtractButton", QStringLiteral("📋")))
{
    setObjectName(QStringLiteral("candidateCard"));
    setProperty("migRole", QStringLiteral("card"));
    // The colour comes from the page's style sheet by this property: a style sheet of each
    // card's own would cost a page of 30 cards a style of its own per card.
    setProperty("accent", colourCss(confidenceColour(candidate.confidence)));
    // This is the property the page sheet's candidateCard rules select on. It is set before the
    // card is first styled, so no repolish is needed; changing it later would need one.
    setProperty("confidence", migrationConfidenceName(candidate.confidence));

    auto *icon = glyphLabel(QStringLiteral("📁"), 18, "candidateIconLabel");
    // One-line texts do not wrap: a wrapped label asks for its height at every width, and a page
    // holds up to 30 cards.
    auto *title = roleLabel(candidateTitle(number, candidate.confidence), "strong", "candidateTitleLabel");
    title->setWordWrap(false);
    auto *score
        = roleLabel(QStringLiteral("Score ") + QString::number(candidate.score), "strong", "candidateScoreLabel");
    score->setWordWrap(false);
    auto *head = new QHBoxLayout;
    head->addWidget(icon);
    head->addWidget(title, 1);
    head->addWidget(score, 0, Qt::AlignTop);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(palette::spacing::kTight);
    texts->addLayout(head);
    auto *path = roleLabel(candidate.directoryPath, nullptr, "candidatePathLabel");
    path->setWordWrap(false);
    path->setToolTip(candidate.directoryPath);
    // With the Ignored policy the path's length has no say in the width, so a deep folder cannot
    // push the card wider than the page. What does not fit is cut off, and the tooltip holds the
    // whole path.
    path->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    path->setMinimumWidth(40);
    path->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // Must follow setTextInteractionFlags, which sets a focus policy of its own for selectable
    // text. In the other order the path would take the focus when clicked.
    path->setFocusPolicy(Qt::NoFocus);
    texts->addWidget(path);
    texts->addWidget(roleLabel(candidateFormatLine(candidate), "muted", "candidateFormatLabel"));
    // Reaches the format label just added, as the last item of the layout. Nothing may be inserted
    // between the two statements, or the policy would land on a different widget.
    texts->itemAt(texts->count() - 1)->widget()->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // One label for the evidence and one for the warnings: a page holds up to 30 cards.
    if (!candidate.evidence.isEmpty()) {
        QStringList bullets;
        for (const QString &item : candidate.evidence)
            bullets << QStringLiteral("• ") + item;
        texts->addWidget(roleLabel(bullets.join(QLatin1Char('\n')), "muted", "candidateEvidenceLabel"));
    }
    if (!candidate.warnings.isEmpty())
        texts->addWidget(roleLabel(candidate.warnings.join(QLatin1Char('\n')), "warning", "candidateWarningLabel"));

    auto *action = new QVBoxLayout;
    action->addWidget(_confirm);
    // Created in both cases and merely hidden when a run exists, so setHasRun can switch it later
    // without rebuilding the card.
    _saveFirst = roleLabel(
        QStringLiteral("Save the discovery scan locally before extraction."), "muted", "saveFirstNoteLabel");
    // Not yet in a window: showing it here would open it as a window of its own.
    if (hasRun)
        _saveFirst->hide();
    action->addWidget(_saveFirst);
    action->addStretch(1);
    // Hands the card's own candidate to the listener, which therefore needs no index into the scan
    // result to know which folder was confirmed.
    connect(_confirm, &QPushButton::clicked, this, [this] { Q_EMIT confirmRequested(_candidate); });

    // No text of a card wraps: a wrapped label makes the card's height depend on its width,
    // which the page's layout then asks of all 30 cards at every width it tries. A cut text
    // keeps its whole form as a tooltip.
    for (QLabel *text : findChildren<QLabel *>()) {
        if (!text->wordWrap())
            continue;
        text->setWordWrap(false);
        text->setToolTip(text->text());
        text->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        text->setMinimumWidth(40);
    }
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(
        palette::spacing::kLarge, palette::spacing::kMedium, palette::spacing::kLarge, palette::spacing::kMedium);
    row->setSpacing(palette::spacing::kLarge);
    // The texts take all spare width, while the button column keeps the width its content asks
    // for.
    row->addLayout(texts, 1);
    row->addLayout(action);
}

// Records whether the scan is saved as a run and shows or hides the note about saving first. The
// button is left as it was: showExtraction works out its enabled state from _hasRun, so call that
// afterwards for the change to reach the button.
void CandidateCard::setHasRun(bool hasRun)
{
    _hasRun = hasRun;
    _saveFirst->setVisible(!hasRun);
}

// Brings the confirm button in line with the page's state. The progress belongs to the page and
// not to one candidate, so each card given the same state shows the same count and is locked along
// with the others.
void CandidateCard::showExtraction(const MigrationSourceSelectionState &state)
{
    if (state.isExtracting) {
        _confirm->setText(extractingText(state.extractionProgress));
        // The spinner starts once a report names a file. Before the first report the button reads
        // "Extracting 0/0" with its resting icon.
        _confirm->setSpinning(state.extractionProgress && !state.extractionProgress->relativePath.isEmpty());
    } else {
        // The doubled ampersand shows as a single one; a lone "&" would be taken as the marker of
        // a keyboard shortcut. The text has to match the one the constructor gives the button.
        _confirm->setText(QStringLiteral("Confirm this location && extract"));
        _confirm->setSpinning(false);
    }
    // Two conditions unlock the button: a saved run to attach the extraction to, and no extraction
    // under way.
    _confirm->setEnabled(_hasRun && !state.isExtracting);
}

// ---- Preview row -----------------------------------------------------------------------------

PreviewRow::PreviewRow(const QVariantMap &row, QWidget *parent)
    : QFrame(parent)
    , _row(row)
    , _header(new TapTarget)
    , _chevron(new QLabel(QStringLiteral("▸")))
{
    setObjectName(QStringLiteral("previewRow"));
    _header->setObjectName(QStringLiteral("previewRowHeader"));
    const QString title = previewTitle(row);
    _header->setAccessibleName(title);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(middleElided(title, "strong"));
    texts->addWidget(middleElided(previewSubtitle(row), "muted"));
    // The names go by position, title first and subtitle second, so a widget added ahead of them
    // would take the wrong name.
    texts->itemAt(0)->widget()->setObjectName(QStringLiteral("previewTitleLabel"));
    texts->itemAt(1)->widget()->setObjectName(QStringLiteral("previewSubtitleLabel"));
    _chevron->setProperty("migRole", QStringLiteral("muted"));
    auto *headRow = new QHBoxLayout(_header);
    headRow->setContentsMargins(
        palette::spacing::kSmall, palette::spacing::kTight, palette::spacing::kSmall, palette::spacing::kTight);
    headRow->addLayout(texts, 1);
    headRow->addWidget(_chevron);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, palette::spacing::kTight);
    column->setSpacing(palette::spacing::kTight);
    column->addWidget(_header);
    // Asks isExpanded for the current state and does not keep a flag, so a call to setExpanded
    // from elsewhere cannot leave the header out of step.
    connect(_header, &TapTarget::activated, this, [this] { setExpanded(!isExpanded()); });
}

// Uses isVisibleTo, which asks whether the payload would show if this row were shown. Plain
// isVisible would answer false for an open row whose page is hidden, and the next toggle would
// then open it again instead of closing it. A row never opened has no payload and counts as
// closed.
bool PreviewRow::isExpanded() const
{
    return _payload && _payload->isVisibleTo(this);
}

// Opens or closes the payload and turns the chevron to match. Repeating the same value changes
// nothing, and closing a row that was never opened creates no payload.
void PreviewRow::setExpanded(bool expanded)
{
    if (expanded && !_payload) {
        // Built at the first opening: a page of 25 rows parses no payload until asked.
        _payload = new QLabel(previewPayload(_row));
        _payload->setObjectName(QStringLiteral("previewPayloadLabel"));
        _payload->setProperty("migRole", QStringLiteral("mono"));
        _payload->setTextFormat(Qt::PlainText);
        _payload->setWordWrap(true);
        // The payload is JSON indented by spaces, so a fixed-width font keeps its levels aligned.
        _payload->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
        _payload->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        // Appends the payload below the header and makes it a child of this row. This comes before
        // setVisible, since showing a label without a parent would open it as a window.
        layout()->addWidget(_payload);
    }
    if (_payload)
        _payload->setVisible(expanded);
    _chevron->setText(expanded ? QStringLiteral("▾") : QStringLiteral("▸"));
}

// ---- Detected files --------------------------------------------------------------------------

DetectedFileList::DetectedFileList(std::vector<Line> lines, QWidget *parent)
    : QWidget(parent)
    , _lines(std::move(lines))
{
    setObjectName(QStringLiteral("detectedFilesList"));
    // A fixed vertical policy makes the layout use the hinted height exactly. The painting places
    // rows by lineHeight alone, so extra height would be blank and less would cut off the last
    // rows.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

// The height of one entry: two text lines, path above classification, plus a small gap. The size
// hints and paintEvent all use it, which keeps the reserved height and the drawn rows in
// agreement.
int DetectedFileList::lineHeight() const
{
    return 2 * fontMetrics().height() + palette::spacing::kSmall;
}

QSize DetectedFileList::sizeHint() const
{
    return { 320, lineHeight() * int(_lines.size()) };
}

// Asks for the same height as sizeHint, so only the width may shrink, down to 120 pixels. An empty
// list has no height at all.
QSize DetectedFileList::minimumSizeHint() const
{
    return { 120, lineHeight() * int(_lines.size()) };
}

void DetectedFileList::paintEvent(QPaintEvent *event)
{
    // One widget paints every line: 40 rows of four labels each would cost the page a
    // style, a layout and a text shaping per label whenever a scan result arrives.
    const palette::Colours &c = palette::colours(QApplication::palette().color(QPalette::Window).lightness() < 128);
    QPainter painter(this);
    const QFontMetrics plain = fontMetrics();
    QFont boldFont = font();
    boldFont.setWeight(QFont::Bold);
    const QFontMetrics bold(boldFont);
    const int rowHeight = lineHeight();
    const int iconSize = 16;
    const QPixmap icon = glyphPixmap(QStringLiteral("📄"), iconSize);
    for (int i = 0; i < int(_lines.size()); ++i) {
        const QRect row(0, i * rowHeight, width(), rowHeight);
        // Skips rows outside the area to repaint, so scrolling draws just the rows that came into
        // view.
        if (!row.intersects(event->rect()))
            continue;
        const Line &line = _lines[size_t(i)];
        painter.drawPixmap(0, row.top() + (rowHeight - iconSize) / 2, icon);
        const int sizeWidth = plain.horizontalAdvance(line.size);
        const int textLeft = iconSize + palette::spacing::kSmall;
        // The text gets what is left between the icon and the size column. On a very narrow widget
        // the subtraction goes below zero, and the clamp turns that into an empty width. With a
        // width of 320 and a size text of 50, it is 254 less the two gaps.
        const int textWidth = qMax(0, width() - textLeft - sizeWidth - palette::spacing::kMedium);
        painter.setFont(boldFont);
        painter.setPen(QColor::fromRgba(c.heading));
        // The path is cut in its middle, which keeps both the top folder and the file name
        // readable. The classification below is cut at its end.
        painter.drawText(QRect(textLeft, row.top() + palette::spacing::kTight / 2, textWidth, bold.height()),
            Qt::AlignLeft | Qt::AlignVCenter, bold.elidedText(line.path, Qt::ElideMiddle, textWidth));
        painter.setFont(font());
        painter.setPen(QColor::fromRgba(c.bodyText));
        painter.drawText(
            QRect(textLeft, row.top() + palette::spacing::kTight / 2 + bold.height(), textWidth, plain.height()),
            Qt::AlignLeft | Qt::AlignVCenter, plain.elidedText(line.classification, Qt::ElideRight, textWidth));
        // Drawn last, with the plain font and body colour still set from the classification. The
        // rectangle spans the full row height, so the size sits centred beside the two text lines.
        painter.drawText(
            QRect(width() - sizeWidth, row.top(), sizeWidth, rowHeight), Qt::AlignRight | Qt::AlignVCenter, line.size);
    }
}

// ---- Sections --------------------------------------------------------------------------------

void showRunLine(QLabel *line, const MigrationSourceSelectionState &state)
{
    if (state.jobId) {
        line->setText(savedRunText(*state.jobId));
        line->setProperty("migRole", QStringLiteral("success"));
    } else if (state.saveError) {
        line->setText(saveFailedText(*state.saveError));
        line->setProperty("migRole", QStringLiteral("error"));
    }
    line->setVisible(state.jobId || state.saveError);
    // Qt does not look at style sheet selectors again when a dynamic property changes. Without
    // this pair the line would keep its old colour after going from error to success.
    line->style()->unpolish(line);
    line->style()->polish(line);
}

// Builds the whole scan card from the state. The state must hold a scan result, as it is read
// without a check. The returned frame has no parent and owns everything inside it; the card
// pointers appended to `cards` are for later updates and go stale once the frame is deleted.
QWidget *buildScanResults(
    const MigrationSourceSelectionState &state, const SectionActions &actions, std::vector<CandidateCard *> &cards)
{
    const MigrationScanResult &scan = *state.scanResult;
    QFrame *frame = card("scanResultsCard");
    QVBoxLayout *column = cardColumn(frame);

    auto *header = new QHBoxLayout;
    header->addWidget(roleLabel(QStringLiteral("Scan result · ") + scan.sourceName, "title", "scanHeaderLabel"), 1);
    auto *badge = scan.isPartial
        ? roleLabel(QStringLiteral("PARTIAL SCAN"), "partial", "scanStatusLabel")
        : roleLabel(QStringLiteral("SCAN COMPLETE · VERIFY CANDIDATES"), "complete", "scanStatusLabel");
    // Keeps the badge on one line; the header beside it has the stretch and does the wrapping.
    badge->setWordWrap(false);
    header->addWidget(badge, 0, Qt::AlignTop);
    column->addLayout(header);
    column->addWidget(roleLabel(scanFiguresText(scan), "muted", "scanFiguresLabel"));
    auto *runLine = roleLabel(QString(), nullptr, "runLineLabel");
    column->addWidget(runLine);
    // Called after the label is in the column, which makes it a child of the frame.
    // setVisible(true) on a label without a parent would open a separate window.
    showRunLine(runLine, state);

    column->addWidget(roleLabel(QStringLiteral("Likely software-data locations · confirm before migration"), "strong",
        "candidatesHeadingLabel"));
    if (scan.candidates.empty()) {
        auto *box = new QFrame;
        box->setObjectName(QStringLiteral("noCandidatesBox"));
        box->setProperty("migRole", QStringLiteral("emptyBox"));
        auto *boxColumn = cardColumn(box);
        boxColumn->addWidget(roleLabel(emptyCandidatesText(scan.isPartial), "warning", "noCandidatesLabel"));
        column->addWidget(box);
    }
    int number = 0;
    for (const MigrationLocationCandidate &candidate : scan.candidates) {
        // Candidates are numbered from 1 in the order the scan result lists them, and the number
        // appears in the card's title.
        auto *cardWidget = new CandidateCard(candidate, ++number, state.jobId.has_value());
        // Applied at once so that a section rebuilt in the middle of an extraction comes up with
        // its buttons already locked and counting.
        cardWidget->showExtraction(state);
        QObject::connect(cardWidget, &CandidateCard::confirmRequested, cardWidget, actions.extract);
        column->addWidget(cardWidget);
        cards.push_back(cardWidget);
    }

    auto *chip
        = roleLabel(QStringLiteral("Database-like files (listed)  ") + QString::number(databaseLikeFileCount(scan)),
            "chip", "databaseChipLabel");
    chip->setWordWrap(false);
    column->addWidget(chip, 0, Qt::AlignLeft);
    column->addWidget(roleLabel(QStringLiteral("Detected files"), "strong", "detectedFilesHeadingLabel"));
    if (scan.files.empty())
        column->addWidget(roleLabel(
            QStringLiteral("No supported data files were found in this scan scope."), "muted", "noFilesLabel"));
    if (!scan.files.empty()) {
        std::vector<DetectedFileList::Line> lines;
        // Caps the list at kListedFiles, as each line adds height to the page. With 43 files, 40
        // are listed and the line further down accounts for the other 3.
        const size_t listed = std::min(scan.files.size(), size_t(kListedFiles));
        lines.reserve(listed);
        for (size_t i = 0; i < listed; ++i) {
            const MigrationScannedFile &file = scan.files[i];
            lines.push_back({ file.relativePath, file.classification, formatBytes(file.sizeBytes) });
        }
        column->addWidget(new DetectedFileList(std::move(lines)));
    }
    // Compared in size_t before anything is subtracted, so the difference below is at least 1 and
    // the line never reports zero or a negative count.
    if (scan.files.size() > size_t(kListedFiles))
        column->addWidget(roleLabel(QStringLiteral("+ ")
                + countedText(qint64(scan.files.size()) - kListedFiles, QStringLiteral("more detected file"),
                    QStringLiteral("more detected files")),
            "muted", "moreFilesLabel"));

    const QStringList warnings = scanWarnings(scan);
    for (const QString &warning : warnings)
        column->addWidget(roleLabel(QStringLiteral("• ") + warning, "warning", "scanWarningLabel"));
    column->addWidget(roleLabel(QStringLiteral("This phase identifies likely database locations only. It does not "
                                               "extract business records or import them into Tarvello."),
        "muted", "scanFooterLabel"));
    return frame;
}

// Builds the card for a finished extraction, whether complete, partial or failed. The state must
// hold an extraction result, as it is read without a check. The saved run and the preview rows are
// optional and just add their parts when present.
QWidget *buildExtractionResult(const MigrationSourceSelectionState &state, const SectionActions &actions)
{
    const MigrationExtractionResult &result = *state.extractionResult;
    QFrame *frame = card("extractionResultCard");
    const QString &status = result.status;
    frame->setProperty("accent", colourCss(statusColour(status)));
    // Reduces the status to the three tones the style sheet knows. A status such as "stopped"
    // becomes "failed" and gets the error border, in line with the colour statusColour gives it.
    frame->setProperty("tone",
        status == QLatin1String("complete") || status == QLatin1String("partial") ? status : QStringLiteral("failed"));
    QVBoxLayout *column = cardColumn(frame);
    column->addWidget(roleLabel(extractionTitle(result), "title", "extractionTitleLabel"));
    column->addWidget(roleLabel(extractionFigures(result), "muted", "extractionFiguresLabel"));
    column->addWidget(roleLabel(QStringLiteral("Staged locally for review only. Live inventory, contacts, invoices, "
                                               "and ledgers were not changed."),
        "muted", "extractionNoteLabel"));
    // Offers the review only when there is something to open: a saved run to look the rows up by,
    // and at least one staged record.
    if (state.jobId && result.recordsStaged > 0) {
        auto *review
            = filledButton(QStringLiteral("Review extracted data"), "reviewExtractedButton", QStringLiteral("📋"));
        QObject::connect(review, &QPushButton::clicked, review, actions.reviewExtracted);
        column->addWidget(review, 0, Qt::AlignLeft);
    }
    if (!state.previewRows.empty()) {
        // The count of rows shown is weighed against the records staged. With 25 rows and 40
        // records the heading ends in "(25+)" and a footnote follows; with 25 of each it reads
        // "(25)" and there is no footnote.
        const qsizetype count = qsizetype(state.previewRows.size());
        column->addWidget(roleLabel(previewHeading(count, result.recordsStaged), "strong", "previewHeadingLabel"));
        for (const QVariantMap &row : state.previewRows)
            column->addWidget(new PreviewRow(row));
        if (const std::optional<QString> footnote = previewFootnote(count, result.recordsStaged))
            column->addWidget(roleLabel(*footnote, "muted", "previewFootnoteLabel"));
    }
    // The two helpers split one list: with 15 warnings, 12 get a line here and the next statement
    // adds one line for the remaining 3.
    for (const QString &warning : shownExtractionWarnings(result.warnings))
        column->addWidget(roleLabel(QStringLiteral("• ") + warning, "warning", "extractionWarningLabel"));
    if (const std::optional<QString> more = moreWarningsText(result.warnings))
        column->addWidget(roleLabel(*more, "warning", "moreWarningsLabel"));
    return frame;
}

// Builds the list of saved runs, each with its actions. The caller gets the frame without a
// parent, and in `resumeButtons` the buttons that must be off during an extraction, so it can
// switch them without a rebuild. Those pointers live no longer than the frame.
QWidget *buildSavedJobs(const MigrationSourceSelectionState &state, const SectionActions &actions,
    std::vector<QPushButton *> &resumeButtons)
{
    QFrame *frame = card("savedJobsCard");
    QVBoxLayout *column = cardColumn(frame);
    column->addWidget(roleLabel(QStringLiteral("Saved migration discovery runs"), "title", "savedJobsHeadingLabel"));
    // Takes the first kShownSavedRuns entries in the order the state holds them; nothing is sorted
    // here. With no saved runs, just the heading and the footer remain.
    const size_t shown = std::min(state.savedJobs.size(), size_t(kShownSavedRuns));
    for (size_t i = 0; i < shown; ++i) {
        const QVariantMap &run = state.savedJobs[i];
        auto *line = new QWidget;
        line->setObjectName(QStringLiteral("savedJobRow"));
        auto *row = new QHBoxLayout(line);
        row->setContentsMargins(0, palette::spacing::kTight, 0, palette::spacing::kTight);
        auto *glyph = glyphLabel(QStringLiteral("🗄"), 22, "savedJobIconLabel");
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        texts->addWidget(roleLabel(savedRunTitle(run), "strong", "savedJobTitleLabel"));
        texts->addWidget(roleLabel(savedRunDetails(run), "muted", "savedJobDetailsLabel"));
        row->addWidget(glyph, 0, Qt::AlignTop);
        row->addLayout(texts, 1);
        // Resume and review both need a confirmed folder. A run that was only scanned gets neither
        // and keeps just its delete button.
        if (savedRunHasConfirmedFolder(run)) {
            auto *resume = new SpinnerButton(QStringLiteral("Resume extraction"));
            resume->setObjectName(QStringLiteral("resumeExtractionButton"));
            resume->setProperty("migRole", QStringLiteral("outlined"));
            resume->setRestingIcon(glyphIcon(QStringLiteral("▶")));
            resume->setEnabled(!state.isExtracting);
            // The lambda captures the run and the action by value. `run` refers into the state's
            // list, which may be replaced before the click comes, so a captured reference could
            // dangle.
            QObject::connect(resume, &QPushButton::clicked, resume, [action = actions.resume, run] { action(run); });
            auto *review = new SpinnerButton(QStringLiteral("Review staged data"));
            review->setObjectName(QStringLiteral("reviewStagedButton"));
            review->setProperty("migRole", QStringLiteral("outlined"));
            review->setRestingIcon(glyphIcon(QStringLiteral("📋")));
            // Review stays enabled during an extraction and is left out of `resumeButtons`.
            QObject::connect(review, &QPushButton::clicked, review, [action = actions.review, run] { action(run); });
            row->addWidget(resume, 0, Qt::AlignVCenter);
            row->addWidget(review, 0, Qt::AlignVCenter);
            resumeButtons.push_back(resume);
        }
        auto *remove = new QPushButton(QStringLiteral("Delete run"));
        remove->setObjectName(QStringLiteral("deleteRunButton"));
        remove->setProperty("migRole", QStringLiteral("outlined"));
        remove->setToolTip(
            QStringLiteral("Deletes this run's staged rows and copies; the source files stay as they are"));
        remove->setEnabled(!state.isExtracting);
        QObject::connect(remove, &QPushButton::clicked, remove, [action = actions.remove, run] { action(run); });
        row->addWidget(remove, 0, Qt::AlignVCenter);
        // The delete button joins the same list although it resumes nothing, because it has to be
        // locked for the same time: deleting a run while an extraction is writing its rows would
        // pull them away from under it.
        resumeButtons.push_back(remove);
        column->addWidget(line);
    }
    column->addWidget(roleLabel(QStringLiteral("Local-only staging. These discovery records are separate from live "
                                               "inventory and financial books."),
        "muted", "savedJobsFooterLabel"));
    return frame;
}

} // namespace tarvello::migration_source
