// The duplicate question of a bill import.
#include "features/item_editor/presentation/duplicate_resolution_dialog.h"

#include "core/theme/palette.h"

#include <QtGui/QKeyEvent>
#include <QtGui/QMouseEvent>
#include <QtWidgets/QFrame>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QVBoxLayout>

#include <utility>

namespace tarvello {

namespace {

// Asks what to do with a bill line that matches an existing product and gives the choice through a
// future. show() first looks in a queue of prepared answers shared by the static methods; a queued
// entry is used up at once, and only an empty queue leads to a real dialog. The constructor lays
// out the stock comparison and the answer buttons, whose clicks, by mouse or through the key
// filter, all go to answerWith(), which keeps the first answer and accepts. A line whose unit
// cannot be converted shows a warning text in place of the new stock.
struct PreAnswers
{
    // Used from the front, one for each question. An empty entry is still an answer, that of a
    // dismissed dialog, and differs from the list having run out.
    QList<std::optional<DuplicateResolutionAction>> answers;
    QList<DuplicateResolutionDialog::Question> asked;
    bool recording = false; // once answers were set: a shop's own questions are not kept
};

// The single instance is created on first use and lives until the program ends, so unused answers
// wait for later show() calls until setNextAnswers() replaces them.
PreAnswers &preAnswers()
{
    static PreAnswers answers;
    return answers;
}

QLabel *plainLabel(const QString &name, const QString &text, const QString &style)
{
    auto *label = new QLabel(text);
    label->setObjectName(name);
    // Names and units come from product and bill data, so text that looks like markup must appear
    // as typed and not be rendered.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setStyleSheet(QStringLiteral("background: transparent; border: none; ") + style);
    return label;
}

// A single ampersand in a button's text marks a shortcut letter and is not drawn. Doubling it
// keeps it visible: "A&B" becomes "A&&B" and shows as "A&B".
QString escaped(QString text)
{
    return text.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

} // namespace

QFuture<std::optional<DuplicateResolutionAction>> DuplicateResolutionDialog::show(
    QWidget *context, const QWidget *themeSource, const Product &existing, const SmartExtractedItem &line)
{
    PreAnswers &preset = preAnswers();
    // Recorded before the queue is looked at, so a question that opens a real dialog because the
    // answers have run out is listed too.
    if (preset.recording)
        preset.asked.append({ existing, line });
    if (!preset.answers.isEmpty())
        return QtFuture::makeReadyFuture(preset.answers.takeFirst());
    // The colours follow the theme source when there is one and otherwise the widget the dialog
    // opens over.
    auto *dialog = new DuplicateResolutionDialog(context, isDark(themeSource ? themeSource : context), existing, line);
    auto future = answerOf<DuplicateResolutionAction>(dialog, [dialog] { return dialog->answer(); });
    dialog->present();
    return future;
}

// Starts a new run: earlier questions are forgotten and leftover answers replaced. Recording is
// never switched off again, so after an empty list show() opens real dialogs and still records
// their questions.
void DuplicateResolutionDialog::setNextAnswers(QList<std::optional<DuplicateResolutionAction>> answers)
{
    PreAnswers &preset = preAnswers();
    preset.asked.clear();
    preset.asked.reserve(answers.size());
    preset.answers = std::move(answers);
    preset.recording = true;
}

QList<DuplicateResolutionDialog::Question> DuplicateResolutionDialog::askedQuestions()
{
    return preAnswers().asked;
}

// An empty string is the sign that the quantity cannot be converted, and the constructor tests for
// it. With 1000 g in stock and a line that converts to 500, the text is "1500.0 g".
QString DuplicateResolutionDialog::newStockText() const
{
    const std::optional<double> added = extracted_import::quantityInStockUnit(_existing, _line);
    if (!added)
        return QString();
    return extracted_import::decimalText(_existing.currentStock + *added) + QLatin1Char(' ') + _existing.unit;
}

// The product and the line are moved into the members, so the body must read _existing and _line;
// the parameters no longer hold usable values. newStockText() reads the same members, which are
// set before the body runs.
DuplicateResolutionDialog::DuplicateResolutionDialog(
    QWidget *context, bool dark, Product existing, SmartExtractedItem line)
    : OverlayDialog(context)
    , _existing(std::move(existing))
    , _line(std::move(line))
{
    using extracted_import::decimalText;
    setObjectName(QStringLiteral("duplicateResolutionDialog"));
    setWindowTitle(QStringLiteral("Existing Item Found"));
    const palette::Colours &c = palette::colours(dark);
    const QString blue = palette::css(palette::dialog_accent::kBlue);
    const QString red = palette::css(c.errorText);

    auto *card = new QFrame;
    card->setObjectName(QStringLiteral("duplicateCard"));
    // Each arg() call fills the lowest place markers still open, so the order of the calls
    // matters: the first covers %1 to %5, the font weight %6, and the last %7 to %9.
    card->setStyleSheet(
        QStringLiteral("QFrame#duplicateCard { background: %1; border: 1px solid %2; border-radius: %3px; }"
                       "QFrame#duplicateStockBox { background: %4; border: 1px solid %2; border-radius: %5px; }"
                       "QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; border: none; }"
                       "QPushButton { min-height: 40px; border-radius: %5px; font-weight: %6; padding: 0 14px; }"
                       "QPushButton#updateStockButton { background: %7; color: white; border: none; }"
                       "QPushButton#createNewButton { background: transparent; color: %7; border: 1px solid %7; }"
                       "QPushButton#skipItemButton { background: transparent; color: %8; border: none; }"
                       "QPushButton:focus { border: 2px solid %9; }")
            .arg(palette::css(c.menuBackground), palette::css(c.cardBorder),
                QString::number(palette::radius::kCard * 2), palette::css(c.fieldFill),
                QString::number(palette::radius::kCard))
            .arg(palette::font::kBold)
            .arg(blue, red, palette::css(c.mainText)));
    auto *layout = new QVBoxLayout(card);
    layout->setContentsMargins(22, 20, 22, 16);
    layout->setSpacing(palette::spacing::kMedium);

    auto *heading = new QHBoxLayout;
    auto *tile = new QLabel(QStringLiteral("⚠"));
    tile->setObjectName(QStringLiteral("duplicateTile"));
    tile->setAlignment(Qt::AlignCenter);
    tile->setFixedSize(40, 40);
    tile->setStyleSheet(QStringLiteral("QLabel#duplicateTile { background: %1; color: %2; border-radius: %3px;"
                                       " font-size: 20px; }")
                            .arg(palette::css(c.warningTint), palette::css(palette::accent::kAmber),
                                QString::number(palette::radius::kCard)));
    heading->addWidget(tile);
    heading->addSpacing(palette::spacing::kMedium);
    heading->addWidget(plainLabel(QStringLiteral("duplicateTitleLabel"), QStringLiteral("Existing Item Found"),
                           QStringLiteral("color: %1; font-size: %2px; font-weight: %3;")
                               .arg(palette::css(c.mainText))
                               .arg(palette::font::kTitle)
                               .arg(palette::font::kHeavy)),
        1);
    layout->addLayout(heading);

    auto *body = new QWidget;
    auto *bodyLayout = new QVBoxLayout(body);
    bodyLayout->setContentsMargins(0, 0, 0, 0);
    bodyLayout->setSpacing(palette::spacing::kMedium);
    const QString muted = QStringLiteral("color: %1;").arg(palette::css(c.secondaryText));
    bodyLayout->addWidget(plainLabel(QStringLiteral("duplicateIntroLabel"),
        QStringLiteral("An item with a matching name already exists in your inventory:"), muted));

    auto *box = new QFrame;
    box->setObjectName(QStringLiteral("duplicateStockBox"));
    auto *boxLayout = new QVBoxLayout(box);
    boxLayout->setContentsMargins(14, 12, 14, 12);
    boxLayout->setSpacing(6);
    boxLayout->addWidget(plainLabel(QStringLiteral("existingNameLabel"), _existing.name,
        QStringLiteral("color: %1; font-weight: %2;").arg(palette::css(c.mainText)).arg(palette::font::kBold)));
    // Adds a caption and value pair to the stock box. The caption takes the spare width and may
    // wrap, while the value stays on one line at the right. Only the value gets an object name.
    // The lambda captures local variables by reference, so it must not outlive the constructor.
    auto addRow = [&](const QString &name, const QString &caption, const QString &value, const QString &style) {
        auto *row = new QHBoxLayout;
        row->addWidget(plainLabel(QString(), caption, muted), 1);
        QLabel *shown = plainLabel(name, value, style);
        shown->setWordWrap(false);
        shown->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        row->addWidget(shown);
        boxLayout->addLayout(row);
    };
    const QString plain = QStringLiteral("color: %1;").arg(palette::css(c.mainText));
    addRow(QStringLiteral("currentStockLabel"), QStringLiteral("Current Stock:"),
        decimalText(_existing.currentStock) + QLatin1Char(' ') + _existing.unit, plain);
    QString imported = QStringLiteral("+") + decimalText(_line.quantity) + QLatin1Char(' ') + _line.unit;
    // The bracket needs both a conversion and a different unit. A line of 0.5 kg that converts to
    // 500 for an item kept in g ends in "(+500.0 g)", while "KG " against "kg" adds nothing, since
    // case and outer spaces are ignored.
    const std::optional<double> converted = extracted_import::quantityInStockUnit(_existing, _line);
    // A line in another unit also shows what it adds in the item's own unit.
    if (converted && _line.unit.trimmed().compare(_existing.unit.trimmed(), Qt::CaseInsensitive) != 0)
        imported
            += QStringLiteral(" (+") + decimalText(*converted) + QLatin1Char(' ') + _existing.unit + QLatin1Char(')');
    addRow(QStringLiteral("importedQuantityLabel"), QStringLiteral("Imported Quantity:"), imported,
        QStringLiteral("color: %1;").arg(blue));
    auto *rule = new QFrame;
    rule->setFixedHeight(1);
    rule->setStyleSheet(QStringLiteral("background: %1; border: none;").arg(palette::css(c.hairline)));
    boxLayout->addWidget(rule);
    // Worked out once and used for the row's text, its colour and the caption of the update
    // button, so the three agree. When it is empty, the button leaves out the figure.
    const QString newStock = newStockText();
    addRow(QStringLiteral("newStockLabel"), QStringLiteral("New Stock if updated:"),
        newStock.isEmpty() ? QStringLiteral("Unit cannot be added") : newStock,
        QStringLiteral("color: %1; font-weight: %2;")
            .arg(palette::css(newStock.isEmpty() ? c.warningText : c.successText))
            .arg(palette::font::kBold));
    bodyLayout->addWidget(box);
    bodyLayout->addWidget(plainLabel(
        QStringLiteral("duplicateQuestionLabel"), QStringLiteral("How would you like to handle this item?"), plain));

    // Only the explanation and the stock box scroll. Heading and buttons sit outside the scroll
    // area, so the answers stay in view when contentSize() has to cut the height.
    auto *scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("duplicateScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Without this the scroll area could take the keyboard focus, and the arrow keys would scroll
    // instead of walking the answers.
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setWidget(body);
    layout->addWidget(scroll, 1);

    QPushButton *updateButton = addAction(QStringLiteral("updateStockButton"),
        newStock.isEmpty() ? QStringLiteral("📈  Update Stock") : QStringLiteral("📈  Update Stock to ") + newStock);
    QPushButton *separateButton
        = addAction(QStringLiteral("createNewButton"), QStringLiteral("+  Create New Item (Separate Entry)"));
    QPushButton *skipButton = addAction(QStringLiteral("skipItemButton"), QStringLiteral("Skip this Item"));
    // _actions keeps the order of the addAction() calls, so that order decides both the layout
    // from top to bottom and the path of the arrow keys.
    for (QPushButton *button : _actions)
        layout->addWidget(button);
    connect(updateButton, &QPushButton::clicked, this, [this] { answerWith(DuplicateResolutionAction::updateStock); });
    connect(separateButton, &QPushButton::clicked, this, [this] { answerWith(DuplicateResolutionAction::createNew); });
    connect(skipButton, &QPushButton::clicked, this, [this] { answerWith(DuplicateResolutionAction::skip); });

    setContent(card);
    // The key handling in eventFilter() works only while an answer button has the focus, so one
    // gets it from the start.
    updateButton->setFocus();
}

// Creates an answer button and enters it in _actions, which is how eventFilter() recognises it.
// The caller still has to add it to the layout and connect its click.
QPushButton *DuplicateResolutionDialog::addAction(const QString &name, const QString &text)
{
    auto *button = new QPushButton(escaped(text));
    button->setObjectName(name);
    // The accessible name takes the text without doubled ampersands, since it is not read as a
    // button caption.
    button->setAccessibleName(text);
    // In a QDialog push buttons are auto-default, which ties them to Enter. Here eventFilter()
    // handles Enter for the focused button instead.
    button->setAutoDefault(false);
    button->setCursor(Qt::PointingHandCursor);
    button->setFocusPolicy(Qt::StrongFocus);
    button->installEventFilter(this);
    _actions.append(button);
    return button;
}

bool DuplicateResolutionDialog::eventFilter(QObject *watched, QEvent *event)
{
    // The cast gives null for anything that is not a push button. No null is ever put in _actions,
    // so the index is then -1 and the event goes to the base class.
    const qsizetype at = _actions.indexOf(qobject_cast<QPushButton *>(watched));
    if (at >= 0 && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        // The answers are a vertical list: the arrows walk it, Enter takes the one in focus.
        if (key == Qt::Key_Down || key == Qt::Key_Up) {
            const qsizetype count = _actions.size();
            // Going up adds count - 1 instead of subtracting 1, which keeps the sum from turning
            // negative. With 3 buttons, Up from 0 gives 2 and Down from 2 gives 0.
            const qsizetype next = (at + (key == Qt::Key_Down ? 1 : count - 1)) % count;
            _actions.at(next)->setFocus(Qt::TabFocusReason);
            return true;
        }
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // click() emits the same signal as the mouse, so both ways end in answerWith().
            _actions.at(at)->click();
            return true;
        }
    }
    return OverlayDialog::eventFilter(watched, event);
}

QSize DuplicateResolutionDialog::contentSize(QSize area) const
{
    const int width = qMax(0, qMin(460, area.width() - 48));
    // Before setContent() there is nothing to measure, so the height is 0. Later the size hint
    // counts, up to the area less 48px: in an area 500px high the card gets at most 452px.
    const int wanted = content() ? content()->sizeHint().height() : 0;
    return QSize(width, qMin(wanted, qMax(0, area.height() - 48)));
}

// The base class is deliberately not called, so its own handling of a press does not run.
void DuplicateResolutionDialog::mousePressEvent(QMouseEvent *event)
{
    // A click beside the question does not answer it.
    event->accept();
}

void DuplicateResolutionDialog::answerWith(DuplicateResolutionAction action)
{
    // The first answer stands; a second click or key press that arrives later neither changes it
    // nor accepts again.
    if (_answer)
        return;
    // Stored before accept(), since the future takes its value from answer() once the dialog
    // closes.
    _answer = action;
    accept();
}

} // namespace tarvello
