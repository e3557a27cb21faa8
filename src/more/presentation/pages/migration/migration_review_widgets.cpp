// The review workspace's parts: header, tab chips, year filter, cards, footer, error state.
#include "more/presentation/pages/migration/migration_review_widgets.h"

#include "core/theme/palette.h"
#include "more/presentation/pages/migration/migration_review_mapping.h"
#include "more/presentation/pages/migration/migration_review_workspace_controller.h"

#include <QtGui/QKeyEvent>
#include <QtGui/QMouseEvent>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QStyle>
#include <QtWidgets/QVBoxLayout>

namespace tarvello::migration_review {

namespace {

// Builds the passive widgets of the review screen: setters fill them from plain values or row
// maps, and signals report what the user picks, without changing the review's state here. Looks
// come from one style sheet, made by reviewStyleSheet, whose selectors match the reviewRole, tone
// and object names set as each widget is built, so a renamed role must change in both places.
// Texts go through one helper that sets plain-text format, so imported data that resembles markup
// is shown as typed. Card makers return widgets without a parent, which the caller must place or
// delete.
QLabel *label(const QString &text, const char *role, QWidget *parent = nullptr)
{
    auto *shown = new QLabel(text, parent);
    shown->setTextFormat(Qt::PlainText);
    // A null role leaves the property unset, so none of the role rules compete with the tone rules
    // that colour the status chip.
    if (role)
        shown->setProperty("reviewRole", QString::fromLatin1(role));
    return shown;
}

// Gives a card the object name that tells its kind and the shared role that the style sheet's card
// rules select. Call it while building the card: a role changed after the style was applied would
// need a repolish to show.
void markCard(QFrame *card, const QString &objectName)
{
    card->setObjectName(objectName);
    card->setProperty("reviewRole", QStringLiteral("card"));
    // Asks Qt to paint the style sheet's background for the widget itself, whichever subclass is
    // passed in.
    card->setAttribute(Qt::WA_StyledBackground);
}

// Matches the raw status exactly, so it must run before the text is made readable. An empty or
// unfamiliar status falls through to neutral.
QString statusTone(const QString &status)
{
    if (status == QLatin1String("extraction_complete"))
        return QStringLiteral("success");
    if (status == QLatin1String("extraction_partial"))
        return QStringLiteral("warning");
    return QStringLiteral("neutral");
}

} // namespace

// Builds the whole sheet for one theme. The colours are written into the text, so a change of
// theme needs a new call and the result set again.
QString reviewStyleSheet(bool dark)
{
    const palette::Colours &c = palette::colours(dark);
    const auto css = [](QRgb colour) { return palette::css(colour); };
    QString sheet;
    sheet += QStringLiteral("QWidget#migrationReviewWorkspaceScreen { background: %1; }\n"
                            "QWidget[reviewRole=\"page\"] { background: transparent; }\n")
                 .arg(css(c.pageBackground));
    // Each arg call fills the lowest numbered places still open: the first takes %1 and %2, the
    // next %3, the last %4. Moving a call therefore shifts values into the wrong rule.
    sheet
        += QStringLiteral("QFrame[reviewRole=\"card\"] { background: %1; border: 1px solid %2; border-radius: %3px; }\n"
                          "QFrame[reviewRole=\"card\"]:focus { border: 2px solid %4; }\n")
               .arg(css(c.formPanel), css(c.cardBorder))
               .arg(palette::radius::kCard)
               .arg(css(c.primary));
    // The bare QLabel rule is the base, and the role rules override it because an attribute
    // selector is more specific. One arg call fills every use of its number, so the heading colour
    // given for %4 reaches four rules at once.
    sheet += QStringLiteral("QLabel { color: %1; background: transparent; }\n"
                            "QLabel[reviewRole=\"headline\"] { font-size: %2px; font-weight: %3; color: %4; }\n"
                            "QLabel[reviewRole=\"title\"] { font-size: %5px; font-weight: %6; color: %4; }\n"
                            "QLabel[reviewRole=\"strong\"] { font-weight: %6; color: %4; }\n"
                            "QLabel[reviewRole=\"muted\"] { color: %7; font-size: %8px; }\n"
                            "QLabel[reviewRole=\"metric\"] { font-size: %2px; font-weight: %3; color: %4; }\n"
                            "QLabel[reviewRole=\"icon\"] { font-size: %5px; }\n")
                 .arg(css(c.mainText))
                 .arg(palette::font::kHeadline)
                 .arg(palette::font::kHeavy)
                 .arg(css(c.heading))
                 .arg(palette::font::kBody + 2)
                 .arg(palette::font::kBold)
                 .arg(css(c.bodyText))
                 .arg(palette::font::kCaption);
    // The first rule gives any toned label its pill shape, and the three below add only colours.
    // The values must stay equal to the words statusTone returns, or the chip keeps its shape but
    // loses its colours.
    sheet
        += QStringLiteral("QLabel[tone] { border-radius: 10px; padding: 3px 10px; font-weight: %1; font-size: %2px; }\n"
                          "QLabel[tone=\"success\"] { background: %3; color: %4; }\n"
                          "QLabel[tone=\"warning\"] { background: %5; color: %6; }\n"
                          "QLabel[tone=\"neutral\"] { background: %7; color: %8; }\n")
               .arg(palette::font::kBold)
               .arg(palette::font::kCaption)
               .arg(css(c.successTint), css(c.successText), css(c.warningTint), css(c.warningText), css(c.chipFill),
                   css(c.bodyText));
    // The checked and focus rules are equally specific, so the later one wins: a chip that is both
    // checked and focused shows the focus border. Swapping them would hide the keyboard position
    // on the active tab.
    sheet
        += QStringLiteral("QPushButton[reviewRole=\"chip\"] { border: 1px solid %1; border-radius: 16px;"
                          " padding: 6px 14px; color: %2; background: %3; font-weight: 600; }\n"
                          "QPushButton[reviewRole=\"chip\"]:checked { background: %4; color: %5; border-color: %6; }\n"
                          "QPushButton[reviewRole=\"chip\"]:focus { border: 2px solid %7; }\n")
               .arg(css(c.inputBorder), css(c.captionText), css(c.formPanel), css(c.accentTint), css(c.accentTintText),
                   css(c.accentBorder), css(c.primary));
    sheet += QStringLiteral("QPushButton[reviewRole=\"tool\"] { border: 1px solid %1; border-radius: %2px;"
                            " padding: 6px 12px; color: %3; background: %4; font-weight: 600; }\n"
                            "QPushButton[reviewRole=\"tool\"]:focus { border: 2px solid %5; }\n"
                            "QPushButton[reviewRole=\"tool\"]:disabled { color: %6; }\n")
                 .arg(css(c.inputBorder))
                 .arg(palette::radius::kSmall)
                 .arg(css(c.captionText), css(c.formPanel), css(c.primary), css(c.faintText));
    // The search field is matched by object name and the dropdowns by role, so either one needs
    // exactly that mark to get this look.
    sheet += QStringLiteral("QLineEdit#searchLineEdit, QComboBox[reviewRole=\"field\"] { background: %1; color: %2;"
                            " border: 1px solid %3; border-radius: 10px; padding: 6px 10px; }\n"
                            "QLineEdit#searchLineEdit:focus, QComboBox[reviewRole=\"field\"]:focus {"
                            " border: 2px solid %4; }\n")
                 .arg(css(c.inputFill), css(c.inputText), css(c.inputBorder), css(c.primary));
    sheet += QStringLiteral("QLabel#recordDetailLabel { background: %1; color: %2; border: 1px solid %3;"
                            " border-radius: %4px; padding: 8px; }\n")
                 .arg(css(c.inputFill), css(c.inputText), css(c.hairline))
                 .arg(palette::radius::kSmall);
    sheet += QStringLiteral("QListView#recordList { background: transparent; border: none; }\n");
    // The second selector goes from the scroll area through its viewport to the content widget,
    // which would otherwise paint its own background over the page.
    sheet += QStringLiteral("QScrollArea { background: transparent; border: none; }\n"
                            "QScrollArea > QWidget > QWidget { background: transparent; }\n");
    // Slim scroll bars in the outline colour, on the page in both themes.
    sheet += QStringLiteral("QScrollBar:vertical { background: transparent; width: 10px; margin: 0; }\n"
                            "QScrollBar:horizontal { background: transparent; height: 10px; margin: 0; }\n"
                            "QScrollBar::handle { background: %1; border-radius: 4px; margin: 1px; }\n"
                            "QScrollBar::handle:vertical { min-height: 28px; }\n"
                            "QScrollBar::handle:horizontal { min-width: 28px; }\n"
                            "QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; }\n"
                            "QScrollBar::add-page, QScrollBar::sub-page { background: transparent; }\n")
                 .arg(css(dark ? c.inputBorder : c.outline));
    return sheet;
}

ReviewHeader::ReviewHeader(QWidget *parent)
    : QFrame(parent)
    , _name(label(QString(), "headline"))
    , _path(label(QString(), "muted"))
    , _status(label(QString(), nullptr))
{
    markCard(this, QStringLiteral("reviewHeader"));
    _name->setObjectName(QStringLiteral("sourceNameLabel"));
    _path->setObjectName(QStringLiteral("dataPathLabel"));
    _path->setMinimumWidth(40);
    // An ignored width keeps the layout from using the path's text length as a size hint. Without
    // it a long folder would push the header wider instead of being shortened to fit.
    _path->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    _status->setObjectName(QStringLiteral("statusChipLabel"));
    auto *texts = new QVBoxLayout;
    texts->setSpacing(palette::spacing::kTight);
    texts->addWidget(_name);
    texts->addWidget(_path);
    // Installing this layout on the header gives the labels their parent; they were created
    // without one, including those in the nested column.
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(
        palette::spacing::kLarge, palette::spacing::kMedium, palette::spacing::kLarge, palette::spacing::kMedium);
    row->addLayout(texts, 1);
    // Top alignment keeps the chip at its own height; without it the chip would stretch to the
    // height of the two text lines.
    row->addWidget(_status, 0, Qt::AlignTop);
}

// Fills the header from the job's map, with a fallback for each missing text. It can be called
// again for a new job, as each label, the tooltip and the tone are set anew.
void ReviewHeader::setJob(const QVariantMap &job)
{
    const QString name = plainText(job.value(QStringLiteral("source_name")));
    _name->setText(name.isEmpty() ? QStringLiteral("Legacy source") : name);
    _fullPath = plainText(job.value(QStringLiteral("confirmed_data_path")));
    // The confirmed folder wins and the selected root stands in when it is empty. If both are
    // empty the path label is hidden.
    if (_fullPath.isEmpty())
        _fullPath = plainText(job.value(QStringLiteral("selected_root_path")));
    // The label may show a shortened path, so the tooltip carries the full one.
    _path->setToolTip(_fullPath);
    _path->setVisible(!_fullPath.isEmpty());
    // New text does not have to cause a resize, so the path is shortened here as well as in
    // resizeEvent.
    elidePath();
    QString status = plainText(job.value(QStringLiteral("status")));
    // Taken before the status is rewritten, because replace below changes the string in place. For
    // example, extraction_partial gives the tone warning and then the text EXTRACTION PARTIAL.
    const QString tone = statusTone(status);
    if (status.isEmpty())
        status = QStringLiteral("unknown");
    _status->setText(status.replace(u'_', u' ').toUpper());
    _status->setProperty("tone", tone);
    // Qt evaluates property selectors when a widget is polished, so a changed tone needs this
    // pair; without it the chip would keep the colours of the previous status.
    _status->style()->unpolish(_status);
    _status->style()->polish(_status);
}

void ReviewHeader::resizeEvent(QResizeEvent *event)
{
    QFrame::resizeEvent(event);
    elidePath();
}

// Cuts from _fullPath and not from the label's current text, so widening the header brings back
// what was cut. Eliding in the middle keeps the start of the path and its last folders, and the
// floor of 40 pixels covers a label that has no useful width yet.
void ReviewHeader::elidePath()
{
    _path->setText(_path->fontMetrics().elidedText(_fullPath, Qt::ElideMiddle, qMax(40, _path->width())));
}

// Makes one checkable chip for each entry of reviewTabs, in that order, which is also the order
// the arrow keys follow. The key stored on each chip is what setActiveTab and chip look up later.
ReviewTabBar::ReviewTabBar(QWidget *parent)
    : QWidget(parent)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(palette::spacing::kSmall);
    for (const ReviewTab &tab : reviewTabs()) {
        auto *chip = new QPushButton(tab.icon + QStringLiteral("  ") + tab.label, this);
        chip->setObjectName(QStringLiteral("tabChip_") + tab.key);
        chip->setProperty("reviewRole", QStringLiteral("chip"));
        chip->setProperty("tabKey", tab.key);
        chip->setCheckable(true);
        // In a dialog an auto-default button can answer Enter pressed elsewhere; turning this off
        // leaves Enter to the event filter.
        chip->setAutoDefault(false);
        // Strong focus accepts both Tab and a click, whatever the platform's style prefers for
        // buttons.
        chip->setFocusPolicy(Qt::StrongFocus);
        // Key presses go to the focused chip and not to this bar, so the bar has to watch each
        // chip to see them first.
        chip->installEventFilter(this);
        // A checkable button has already toggled itself when clicked arrives. Clicking the active
        // chip therefore leaves it checked, and tabChosen is still emitted, so the receiver must
        // accept a repeat of the current key.
        connect(chip, &QPushButton::clicked, this, [this, chip, key = tab.key] {
            // The chip shows the active tab, not the click: the state decides.
            chip->setChecked(!chip->isChecked());
            Q_EMIT tabChosen(key);
        });
        _chips << chip;
        row->addWidget(chip);
    }
    row->addStretch(1);
}

// Checks the chip with this key and unchecks the others; an unknown key leaves none checked.
// setChecked does not emit clicked, so showing a state cannot come back as tabChosen.
void ReviewTabBar::setActiveTab(const QString &key)
{
    for (QPushButton *chip : std::as_const(_chips))
        chip->setChecked(chip->property("tabKey").toString() == key);
}

// Gives null for an unknown key, so test the result. The chip stays owned by the bar.
QPushButton *ReviewTabBar::chip(const QString &key) const
{
    for (QPushButton *candidate : _chips)
        if (candidate->property("tabKey").toString() == key)
            return candidate;
    return nullptr;
}

// Handles the arrows and Enter on a focused chip and returns true to stop the button from acting
// on them too. Other keys, Space among them, pass on to the button's own handling.
bool ReviewTabBar::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        auto *chip = qobject_cast<QPushButton *>(watched);
        // An object that is not one of the chips gives -1, which the index checks below turn away.
        const int index = _chips.indexOf(chip);
        const auto *key = static_cast<QKeyEvent *>(event);
        if (index >= 0 && (key->key() == Qt::Key_Left || key->key() == Qt::Key_Right)) {
            const int step = key->key() == Qt::Key_Left ? -1 : 1;
            // Adding the count first keeps the sum from going negative, since % in C++ keeps the
            // sign. With six chips, Left on chip 0 gives (0 - 1 + 6) % 6 = 5, and Right on chip 5
            // gives 12 % 6 = 0.
            const int next = (index + step + int(_chips.size())) % int(_chips.size());
            // Only the focus moves; the tab does not change until the chip is pressed.
            _chips[next]->setFocus(Qt::TabFocusReason);
            return true;
        }
        if (index >= 0 && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
            // Goes through the same clicked handler as the mouse, so the check mark is put back
            // and tabChosen is emitted in the same way.
            chip->click();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

YearFilterCard::YearFilterCard(QWidget *parent)
    : QFrame(parent)
    , _combo(new QComboBox)
{
    markCard(this, QStringLiteral("yearFilterCard"));
    _combo->setObjectName(QStringLiteral("yearComboBox"));
    _combo->setProperty("reviewRole", QStringLiteral("field"));
    _combo->setPlaceholderText(QStringLiteral("All available years"));
    _combo->setMinimumWidth(180);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(
        palette::spacing::kLarge, palette::spacing::kSmall, palette::spacing::kLarge, palette::spacing::kSmall);
    row->addWidget(label(QStringLiteral("📅"), "icon"));
    auto *title = label(QStringLiteral("Financial year"), "strong");
    title->setBuddy(_combo);
    row->addWidget(title);
    row->addStretch(1);
    row->addWidget(_combo);
    // activated is emitted for a user's choice and not when code sets the index, so setYears
    // cannot cause a yearChosen.
    connect(_combo, &QComboBox::activated, this, [this](int index) {
        const QVariant year = _combo->itemData(index);
        // The entry for all years carries a null value, which becomes nullopt. Testing the data
        // and not the shown text keeps the wording free to change.
        Q_EMIT yearChosen(year.isNull() ? std::nullopt : std::optional<QString>(year.toString()));
    });
}

// Rebuilds the list and restores the selection without reporting it. Call it with the years and
// the selected one together, because the old entries are dropped.
void YearFilterCard::setYears(const QStringList &years, const std::optional<QString> &selected)
{
    // comboBox() hands the dropdown out, so its index signals may have listeners; the blocker
    // keeps them quiet during the rebuild and ends with this function.
    const QSignalBlocker blocker(_combo);
    _combo->clear();
    _combo->addItem(QStringLiteral("All years"), QVariant());
    for (const QString &year : years)
        _combo->addItem(year, year);
    // A selected year that no summary has leaves the dropdown on its placeholder.
    _combo->setCurrentIndex(selected ? _combo->findData(*selected) : 0);
}

MetricCard::MetricCard(const QString &title, const QString &icon, QWidget *parent)
    : QFrame(parent)
    , _value(label(QStringLiteral("0"), "metric"))
{
    markCard(this, QStringLiteral("metricCard"));
    setMinimumWidth(150);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(
        palette::spacing::kLarge, palette::spacing::kMedium, palette::spacing::kLarge, palette::spacing::kMedium);
    auto *top = new QHBoxLayout;
    top->addWidget(label(title, "muted"), 1);
    top->addWidget(label(icon, "icon"));
    column->addLayout(top);
    column->addWidget(_value);
    _value->setObjectName(QStringLiteral("metricValueLabel"));
    // Names the card by its title only; the number is read from its own label.
    setAccessibleName(title);
}

// Writes plain digits without grouping, so 1234567 appears as 1234567 in every locale.
void MetricCard::setValue(qint64 value)
{
    _value->setText(QString::number(value));
}

// Builds the card from one summary row and connects nothing, so the caller wires up the activation
// and keeps the row it needs for that.
ActivatableCard *makeYearSummaryCard(const QVariantMap &row)
{
    auto *card = new ActivatableCard;
    markCard(card, QStringLiteral("yearSummaryCard"));
    QString year = plainText(row.value(QStringLiteral("financial_year")));
    QString type = plainText(row.value(QStringLiteral("record_type")));
    QString count = plainText(row.value(QStringLiteral("record_count")));
    QString documents = plainText(row.value(QStringLiteral("document_count")));
    // Each half has its own fallback: a row with neither value is titled "Unknown year · records".
    const QString title = (year.isEmpty() ? QStringLiteral("Unknown year") : year) + QStringLiteral(" · ")
        + (type.isEmpty() ? QStringLiteral("records") : type);
    // Compares the count as text: "1" gives "1 row", while an empty value becomes "0 rows". The
    // number is taken by value because the fallback overwrites it.
    const auto counted = [](QString number, QLatin1String one, QLatin1String many) -> QString {
        if (number.isEmpty())
            number = QStringLiteral("0");
        return number + QLatin1Char(' ') + (number == QLatin1String("1") ? one : many);
    };
    const QString subtitle = counted(count, QLatin1String("row"), QLatin1String("rows")) + QStringLiteral(" · ")
        + counted(documents, QLatin1String("document"), QLatin1String("documents"));
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(label(title, "strong"));
    texts->addWidget(label(subtitle, "muted"));
    auto *row_ = new QHBoxLayout(card);
    row_->setContentsMargins(
        palette::spacing::kLarge, palette::spacing::kSmall, palette::spacing::kLarge, palette::spacing::kSmall);
    // The icon is looked up from the type as it came, which may be empty, and not from the
    // fallback word used in the title.
    row_->addWidget(label(recordIconGlyph(recordIcon(type)), "icon"));
    row_->addLayout(texts, 1);
    auto *amount = label(QStringLiteral("₹") + money(row.value(QStringLiteral("net_amount"))), "strong");
    amount->setObjectName(QStringLiteral("netAmountLabel"));
    row_->addWidget(amount);
    card->setAccessibleName(title);
    return card;
}

// Builds a plain frame from one file's row, replacing each empty value with a readable word so
// that the lines keep their shape.
QFrame *makeSourceFileCard(const QVariantMap &row)
{
    auto *card = new QFrame;
    markCard(card, QStringLiteral("sourceFileCard"));
    // Captures the row by reference, which is fine because the lambda is used only inside this
    // call.
    const auto orElse = [&row](const char *key, const QString &fallback) {
        const QString text = plainText(row.value(QLatin1String(key)));
        return text.isEmpty() ? fallback : text;
    };
    // The size is shown as the raw byte count. A row with none of these values reads "Unknown
    // format · not parsed · 0 bytes" with an empty line below, since the path has no fallback
    // word.
    const QString subtitle = orElse("format", QStringLiteral("Unknown format")) + QStringLiteral(" · ")
        + orElse("parse_status", QStringLiteral("not parsed")) + QStringLiteral(" · ")
        + orElse("size_bytes", QStringLiteral("0")) + QStringLiteral(" bytes\n") + orElse("relative_path", QString());
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(label(orElse("file_name", QStringLiteral("Source file")), "strong"));
    auto *lines = label(subtitle, "muted");
    // Wrapping lets a long subtitle continue on further lines instead of setting the card's
    // minimum width.
    lines->setWordWrap(true);
    texts->addWidget(lines);
    auto *layout = new QHBoxLayout(card);
    layout->setContentsMargins(
        palette::spacing::kLarge, palette::spacing::kSmall, palette::spacing::kLarge, palette::spacing::kSmall);
    layout->addWidget(label(QStringLiteral("📄"), "icon"), 0, Qt::AlignTop);
    layout->addLayout(texts, 1);
    return card;
}

// Like the other card makers it returns a parentless frame. The body wraps, the title does not.
QFrame *makeEmptyCard(const QString &title, const QString &body)
{
    auto *card = new QFrame;
    markCard(card, QStringLiteral("emptyCard"));
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(
        palette::spacing::kLarge, palette::spacing::kMedium, palette::spacing::kLarge, palette::spacing::kMedium);
    column->addWidget(label(title, "strong"));
    auto *line = label(body, "muted");
    line->setWordWrap(true);
    column->addWidget(line);
    return card;
}

QWidget *makeSectionTitle(const QString &title, const QString &note)
{
    auto *section = new QWidget;
    auto *row = new QHBoxLayout(section);
    row->setContentsMargins(0, palette::spacing::kSmall, 0, 0);
    row->addWidget(label(title, "title"), 1);
    // With an empty note no label is created, so a search for sectionNoteLabel finds nothing and
    // must allow for null.
    if (!note.isEmpty()) {
        auto *shown = label(note, "muted");
        shown->setObjectName(QStringLiteral("sectionNoteLabel"));
        row->addWidget(shown);
    }
    return section;
}

PagingFooter::PagingFooter(QWidget *parent)
    : QFrame(parent)
    , _range(label(QStringLiteral("0 records"), "muted"))
    , _pageSize(new QComboBox)
    , _previous(new QPushButton(QStringLiteral("‹ Previous")))
    , _next(new QPushButton(QStringLiteral("Next ›")))
{
    markCard(this, QStringLiteral("pagingFooter"));
    _range->setObjectName(QStringLiteral("rangeLabel"));
    _pageSize->setObjectName(QStringLiteral("pageSizeComboBox"));
    _pageSize->setProperty("reviewRole", QStringLiteral("field"));
    // The choices come from the same list that the controller's setPageSize checks against, so a
    // size offered here is one it accepts. The number is kept as item data, so the shown text need
    // not be parsed.
    for (const int size : MigrationReviewWorkspaceController::kPageSizes)
        _pageSize->addItem(QString::number(size), size);
    _previous->setObjectName(QStringLiteral("previousPageButton"));
    _previous->setToolTip(QStringLiteral("Previous page"));
    _next->setObjectName(QStringLiteral("nextPageButton"));
    _next->setToolTip(QStringLiteral("Next page"));
    for (QPushButton *button : { _previous, _next }) {
        button->setProperty("reviewRole", QStringLiteral("tool"));
        button->setAutoDefault(false);
        button->setFocusPolicy(Qt::StrongFocus);
    }
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(
        palette::spacing::kLarge, palette::spacing::kSmall, palette::spacing::kLarge, palette::spacing::kSmall);
    row->addWidget(_range, 1);
    auto *rows = label(QStringLiteral("Rows"), "muted");
    rows->setBuddy(_pageSize);
    row->addWidget(rows);
    row->addWidget(_pageSize);
    row->addSpacing(palette::spacing::kMedium);
    row->addWidget(_previous);
    row->addWidget(_next);
    // Listens to activated so that only a user's choice is sent on; setPaging changing the index
    // is not.
    connect(_pageSize, &QComboBox::activated, this,
        [this](int index) { Q_EMIT pageSizeChosen(_pageSize->itemData(index).toInt()); });
    // The buttons only ask. The page, the range text and the enabled states change when setPaging
    // is called with the outcome.
    connect(_previous, &QPushButton::clicked, this, &PagingFooter::previousRequested);
    connect(_next, &QPushButton::clicked, this, &PagingFooter::nextRequested);
}

// Shows a paging state decided by the caller and checks nothing itself, so the four values should
// come from the same moment.
void PagingFooter::setPaging(const QString &range, int pageSize, bool canGoPrevious, bool canGoNext)
{
    _range->setText(range);
    const QSignalBlocker blocker(_pageSize);
    // A size that is not in the list gives -1 and leaves the dropdown with no current entry.
    _pageSize->setCurrentIndex(_pageSize->findData(pageSize));
    _previous->setEnabled(canGoPrevious);
    _next->setEnabled(canGoNext);
}

ReviewErrorState::ReviewErrorState(QWidget *parent)
    : QWidget(parent)
    , _message(label(QString(), "muted"))
{
    setObjectName(QStringLiteral("reviewErrorState"));
    _message->setObjectName(QStringLiteral("errorMessageLabel"));
    _message->setWordWrap(true);
    _message->setAlignment(Qt::AlignCenter);
    auto *icon = label(QStringLiteral("⚠"), "headline");
    icon->setAlignment(Qt::AlignCenter);
    auto *title = label(QStringLiteral("Could not load migration review"), "title");
    title->setAlignment(Qt::AlignCenter);
    auto *retry = new QPushButton(QStringLiteral("⟳  Retry"));
    retry->setObjectName(QStringLiteral("retryButton"));
    retry->setProperty("reviewRole", QStringLiteral("tool"));
    retry->setAutoDefault(false);
    // Retry is passed on as a signal; this widget starts no load and keeps its message until
    // setError is called again.
    connect(retry, &QPushButton::clicked, this, &ReviewErrorState::retryRequested);
    auto *column = new QVBoxLayout(this);
    // This stretch and the one at the end share the spare height equally, which keeps the block
    // centred vertically.
    column->addStretch(1);
    column->addWidget(icon);
    column->addWidget(title);
    column->addWidget(_message);
    column->addSpacing(palette::spacing::kMedium);
    column->addWidget(retry, 0, Qt::AlignHCenter);
    column->addStretch(1);
}

// Replaces the reason under the fixed title. Long text wraps, and an empty text leaves the title
// and the button standing alone.
void ReviewErrorState::setError(const QString &text)
{
    _message->setText(text);
}

} // namespace tarvello::migration_review
