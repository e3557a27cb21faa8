// The bill tax-mode question.
#include "core/presentation/item_editor/wholesale_tax_selection_dialog.h"

#include "core/theme/palette.h"

#include <QtGui/QKeyEvent>
#include <QtGui/QMouseEvent>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

#include <functional>

namespace tarvello {

namespace {

// One answer: a card taken as a whole by a click, or by Enter or Space while it has focus.
class TaxOptionCard final : public QFrame
{
public:
    TaxOptionCard(const QString &name, QRgb accent, bool dark, const QString &icon, const QString &title,
        const QString &tag, const QString &text)
    {
        // The same name goes into the style sheet selectors below, so it must be a valid style
        // sheet id and differ between the cards of one dialog.
        setObjectName(name);
        setFocusPolicy(Qt::StrongFocus);
        setCursor(Qt::PointingHandCursor);
        setAccessibleName(title);
        setAccessibleDescription(text);
        const palette::Colours &c = palette::colours(dark);
        // One accent in three strengths: a faint fill, a clearer edge, and a tag tint twice the
        // fill in light mode (0.14 against 0.07) so that the tag stands out on the card.
        QColor tint = QColor::fromRgba(accent);
        tint.setAlphaF(dark ? 0.16 : 0.07);
        QColor edge = QColor::fromRgba(accent);
        edge.setAlphaF(0.45);
        QColor tagTint = QColor::fromRgba(accent);
        tagTint.setAlphaF(dark ? 0.28 : 0.14);
        // QLabel derives from QFrame, so the id in the selectors is what keeps the card's own
        // border and fill off its labels. The arguments are passed in one arg() call, which fills
        // all the places in a single pass; %1 and %5 are each used several times.
        setStyleSheet(QStringLiteral("QFrame#%1 { background: %2; border: 1px solid %3; border-radius: %4px; }"
                                     "QFrame#%1:focus { border: 2px solid %5; }"
                                     "QFrame#%1 QLabel { background: transparent; border: none; color: %6; }"
                                     "QFrame#%1 QLabel[role=\"tag\"] { background: %7; color: %5; border-radius: 8px;"
                                     " padding: 2px 8px; font-size: %8px; font-weight: 700; }"
                                     "QFrame#%1 QLabel[role=\"muted\"] { color: %9; }")
                          .arg(name, palette::css(tint.rgba()), palette::css(edge.rgba()),
                              QString::number(palette::radius::kCard + 2), palette::css(accent),
                              palette::css(c.mainText), palette::css(tagTint.rgba()),
                              QString::number(palette::font::kCaption - 1), palette::css(c.secondaryText)));
        auto *layout = new QHBoxLayout(this);
        layout->setContentsMargins(14, 14, 14, 14);
        layout->setSpacing(palette::spacing::kMedium);
        auto *iconLabel = new QLabel(icon);
        // A widget's own sheet wins over its parent's, so the icon keeps the accent although the
        // card's sheet gives its labels the main text colour.
        iconLabel->setStyleSheet(QStringLiteral("font-size: 24px; color: %1;").arg(palette::css(accent)));
        iconLabel->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(4);
        auto *titleRow = new QHBoxLayout;
        auto *titleLabel = new QLabel(title);
        // Sets size and weight only; the colour and the clear background still come from the
        // card's sheet.
        titleLabel->setStyleSheet(QStringLiteral("font-size: %1px; font-weight: %2;")
                                      .arg(palette::font::kBody + 2)
                                      .arg(palette::font::kBold));
        auto *tagLabel = new QLabel(tag);
        // The value must match the [role="tag"] selector above. Property selectors are evaluated
        // when the widget is polished, so it is set here, before the card is shown.
        tagLabel->setProperty("role", QStringLiteral("tag"));
        titleRow->addWidget(titleLabel);
        titleRow->addWidget(tagLabel);
        titleRow->addStretch(1);
        auto *textLabel = new QLabel(text);
        textLabel->setProperty("role", QStringLiteral("muted"));
        // Wrapping makes the label's height depend on its width, and that carries up through the
        // layouts to the heightForWidth() call in contentSize().
        textLabel->setWordWrap(true);
        texts->addLayout(titleRow);
        texts->addWidget(textLabel);
        layout->addWidget(iconLabel);
        // The texts take all the width the icon leaves, which gives the wrapped line its room.
        layout->addLayout(texts, 1);
    }

    // Set by the dialog after construction. While it is empty, clicks and keys fall through to
    // QFrame.
    std::function<void()> onChosen;

protected:
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // The release chooses, not the press, and only inside the card, so a press can still be
        // taken back by dragging away.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onChosen) {
            event->accept();
            onChosen();
            return;
        }
        QFrame::mouseReleaseEvent(event);
    }
    // The press is taken here so that it does not reach the barrier behind.
    void mousePressEvent(QMouseEvent *event) override { event->accept(); }

    void keyPressEvent(QKeyEvent *event) override
    {
        const int key = event->key();
        // Modifiers are not tested, so the keypad's Enter, which carries a keypad modifier, counts
        // too. Accepting the event keeps Enter from climbing to QDialog, which looks for a default
        // button to press.
        if ((key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) && onChosen) {
            event->accept();
            onChosen();
            return;
        }
        QFrame::keyPressEvent(event);
    }
};

} // namespace

QFuture<std::optional<bool>> WholesaleTaxSelectionDialog::show(QWidget *context)
{
    auto *dialog = new WholesaleTaxSelectionDialog(context, isDark(context));
    // The lambda reads the answer later, when the dialog is done, because it is still empty now.
    // The future is set up before present() so that it is in place before the user can answer. A
    // dismissed dialog leaves the answer empty, which gives the caller nothing.
    auto future = answerOf<bool>(dialog, [dialog] { return dialog->answer(); });
    dialog->present();
    return future;
}

WholesaleTaxSelectionDialog::WholesaleTaxSelectionDialog(QWidget *context, bool dark)
    : OverlayDialog(context)
{
    setObjectName(QStringLiteral("wholesaleTaxSelectionDialog"));
    setWindowTitle(QStringLiteral("Wholesale Bill Tax Mode"));
    const palette::Colours &c = palette::colours(dark);
    QColor violetTint = QColor::fromRgba(palette::dialog_accent::kViolet);
    violetTint.setAlphaF(dark ? 0.24 : 0.12);

    auto *card = new QFrame;
    card->setObjectName(QStringLiteral("taxModeCard"));
    // The child selector (>) reaches the labels directly on this card, such as the title and the
    // question. Those inside the two option cards are children of those cards and follow their own
    // sheets.
    card->setStyleSheet(QStringLiteral(
        "QFrame#taxModeCard { background: %1; border: 1px solid %2; border-radius: %3px; }"
        "QFrame#taxModeCard > QLabel { background: transparent; color: %4; }"
        "QLabel[role=\"muted\"] { color: %5; }"
        "QToolButton { background: transparent; color: %5; border: none; font-size: 16px; padding: 4px; }"
        "QToolButton:focus { border: 2px solid %6; border-radius: 8px; }"
        "QPushButton#cancelTaxModeButton { background: transparent; color: %6; border: none;"
        " padding: 8px 14px; font-weight: 700; border-radius: 8px; }"
        "QPushButton#cancelTaxModeButton:focus { border: 2px solid %6; }")
                            .arg(palette::css(c.menuBackground), palette::css(c.cardBorder),
                                QString::number(palette::radius::kCard * 2), palette::css(c.mainText),
                                palette::css(c.secondaryText), palette::css(palette::dialog_accent::kBlue)));
    // The widgets below are created without a parent. Adding them to this layout, or to one nested
    // in it, makes them children of the card, which then owns them and passes its styles down.
    auto *layout = new QVBoxLayout(card);
    layout->setContentsMargins(22, 20, 22, 14);
    layout->setSpacing(palette::spacing::kMedium);

    auto *heading = new QHBoxLayout;
    auto *tile = new QLabel(QStringLiteral("🧾"));
    tile->setObjectName(QStringLiteral("taxModeTile"));
    tile->setAlignment(Qt::AlignCenter);
    tile->setFixedSize(44, 44);
    // Overrides the clear background that the card's sheet gives to its direct labels; without a
    // sheet of its own the tile would have no violet square.
    tile->setStyleSheet(QStringLiteral("QLabel#taxModeTile { background: %1; color: %2; border-radius: %3px;"
                                       " font-size: 22px; }")
                            .arg(palette::css(violetTint.rgba()), palette::css(palette::dialog_accent::kViolet),
                                QString::number(palette::radius::kCard)));
    auto *titles = new QVBoxLayout;
    titles->setSpacing(3);
    auto *title = new QLabel(QStringLiteral("Wholesale Bill Tax Mode"));
    title->setObjectName(QStringLiteral("taxModeTitleLabel"));
    title->setStyleSheet(QStringLiteral("background: transparent; color: %1; font-size: %2px; font-weight: %3;")
                             .arg(palette::css(c.mainText))
                             .arg(palette::font::kTitle)
                             .arg(palette::font::kHeavy));
    auto *question = new QLabel(QStringLiteral("Is your bill with GST included, or without GST (tax extra)?"));
    question->setObjectName(QStringLiteral("taxModeQuestionLabel"));
    question->setWordWrap(true);
    question->setStyleSheet(QStringLiteral("background: transparent; color: %1;").arg(palette::css(c.secondaryText)));
    titles->addWidget(title);
    titles->addWidget(question);
    auto *close = new QToolButton;
    close->setObjectName(QStringLiteral("closeTaxModeButton"));
    close->setText(QStringLiteral("✕"));
    close->setToolTip(QStringLiteral("Close"));
    close->setAccessibleName(QStringLiteral("Close"));
    heading->addWidget(tile, 0, Qt::AlignTop);
    heading->addSpacing(palette::spacing::kMedium);
    // The stretch goes to the titles, so the question wraps in the middle while the tile and the
    // close button keep their size at the two ends.
    heading->addLayout(titles, 1);
    heading->addWidget(close, 0, Qt::AlignTop);
    layout->addLayout(heading);
    layout->addSpacing(palette::spacing::kTight);

    auto *included = new TaxOptionCard(QStringLiteral("withGstCard"), palette::dialog_accent::kGreen, dark,
        QStringLiteral("✔"), QStringLiteral("With GST (Tax Included)"), QStringLiteral("Recommended for Retail"),
        QStringLiteral("Rates in the bill already include GST (MRP / Net rates). No extra GST added on top."));
    auto *extra = new TaxOptionCard(QStringLiteral("withoutGstCard"), palette::dialog_accent::kBlue, dark,
        QStringLiteral("⊕"), QStringLiteral("Without GST (Tax Extra)"), QStringLiteral("Wholesale Base"),
        QStringLiteral("Rates shown are base costs. GST % will be added on top of base amount."));
    // True means the rates already contain GST, false that it is added on top. Both go through
    // answerWith(), which stores the answer before it closes the dialog.
    included->onChosen = [this] { answerWith(true); };
    extra->onChosen = [this] { answerWith(false); };
    layout->addWidget(included);
    layout->addWidget(extra);

    auto *footer = new QHBoxLayout;
    auto *cancel = new QPushButton(QStringLiteral("Cancel"));
    cancel->setObjectName(QStringLiteral("cancelTaxModeButton"));
    // A push button in a dialog is auto-default, so without this an Enter pressed on another
    // control could trigger Cancel.
    cancel->setAutoDefault(false);
    cancel->setCursor(Qt::PointingHandCursor);
    footer->addStretch(1);
    footer->addWidget(cancel);
    layout->addLayout(footer);

    setContent(card);
    // Both buttons reject without calling answerWith(), so the answer stays empty and the caller
    // can tell a dismissal from "Without GST", which is a stored false.
    connect(close, &QToolButton::clicked, this, &QDialog::reject);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Neither card is preselected: the focus starts on the close button, one Tab before
    // the first answer.
    close->setFocus();
}

QSize WholesaleTaxSelectionDialog::contentSize(QSize area) const
{
    // At most 480 wide, with 48 kept free across the window: an area of 1000 gives 480, one of 400
    // gives 352, and one narrower than 48 gives 0 rather than a negative size.
    const int width = qMax(0, qMin(480, area.width() - 48));
    const int height = content() ? content()->heightForWidth(width) : 0;
    // The wrapped texts make the height depend on the width, so the height for the chosen width is
    // preferred. A layout without such a dependency reports -1, and then the size hint's height is
    // used. Either is capped at the area less 48: in an area 400 high the dialog gets at most 352.
    return QSize(width, qMin(height > 0 ? height : content()->sizeHint().height(), qMax(0, area.height() - 48)));
}

void WholesaleTaxSelectionDialog::answerWith(bool taxIncluded)
{
    // Tests whether there is an answer, not what it is: a stored false stops here as well. The
    // first answer stands if a card is triggered again while the dialog closes.
    if (_answer)
        return;
    // Stored before accept(), which ends the dialog; whoever reads answer() at that moment must
    // already find it.
    _answer = taxIncluded;
    accept();
}

} // namespace tarvello
