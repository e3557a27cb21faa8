// A staged record's card and its expanded payloads.
#include "more/presentation/pages/migration/migration_review_record_card.h"

#include "core/theme/palette.h"
#include "more/presentation/pages/migration/migration_review_mapping.h"

#include <QtGui/QFontDatabase>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QVBoxLayout>

namespace tarvello::migration_review {

// Builds one staged record as a card widget that can open to show its payloads. The constructor
// reads the row once through recordCardText and fills the labels from the result, keeping the row
// and the source text for later. Activating the card flips the state through setExpanded, which
// moves the chevron and the detail panel together. That panel is built on the first expansion and
// afterwards only hidden or shown, so the JSON is rendered at most once per card.
RecordCard::RecordCard(QVariantMap row, QWidget *parent)
    : ActivatableCard(parent)
    , _row(std::move(row))
    , _title(new QLabel)
    , _chevron(new QLabel(QStringLiteral("▸")))
{
    setObjectName(QStringLiteral("recordCard"));
    setProperty("reviewRole", QStringLiteral("card"));
    setAttribute(Qt::WA_StyledBackground);
    // Reads the member, because the parameter was moved from in the initialiser list and no longer
    // holds the record.
    const RecordCardText text = recordCardText(_row);
    _source = text.source;

    auto *icon = new QLabel(recordIconGlyph(text.icon));
    icon->setProperty("reviewRole", QStringLiteral("icon"));
    icon->setObjectName(QStringLiteral("recordIconLabel"));
    _title->setText(text.title);
    // Plain text keeps a title with markup characters, such as "<b>", from being read as rich
    // text.
    _title->setTextFormat(Qt::PlainText);
    _title->setProperty("reviewRole", QStringLiteral("strong"));
    _title->setObjectName(QStringLiteral("recordTitleLabel"));
    auto *subtitle = new QLabel(text.subtitle);
    subtitle->setTextFormat(Qt::PlainText);
    subtitle->setProperty("reviewRole", QStringLiteral("muted"));
    subtitle->setObjectName(QStringLiteral("recordSubtitleLabel"));
    _chevron->setProperty("reviewRole", QStringLiteral("muted"));

    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(_title);
    texts->addWidget(subtitle);
    auto *top = new QHBoxLayout;
    top->addWidget(icon, 0, Qt::AlignTop);
    top->addLayout(texts, 1);
    top->addWidget(_chevron, 0, Qt::AlignTop);
    // Giving the layout the card as its parent installs it, and that hands the labels made without
    // a parent to the card.
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(
        palette::spacing::kLarge, palette::spacing::kSmall, palette::spacing::kLarge, palette::spacing::kSmall);
    column->addLayout(top);
    setAccessibleName(text.title);
    connect(this, &ActivatableCard::activated, this, [this] { setExpanded(!_expanded); });
}

QString RecordCard::title() const
{
    return _title->text();
}

void RecordCard::setExpanded(bool expanded)
{
    // _expanded starts false, so collapsing a card that was never opened ends here and builds
    // nothing.
    if (expanded == _expanded)
        return;
    _expanded = expanded;
    _chevron->setText(expanded ? QStringLiteral("▾") : QStringLiteral("▸"));
    if (expanded && !_detail) {
        _detail = new QWidget(this);
        auto *column = new QVBoxLayout(_detail);
        column->setContentsMargins(0, palette::spacing::kSmall, 0, 0);
        auto *source = new QLabel(_source);
        source->setTextFormat(Qt::PlainText);
        source->setProperty("reviewRole", QStringLiteral("muted"));
        source->setObjectName(QStringLiteral("recordSourceLabel"));
        auto *json = new QLabel(recordDetailJson(_row));
        json->setObjectName(QStringLiteral("recordDetailLabel"));
        json->setTextFormat(Qt::PlainText);
        json->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
        json->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        // Tab goes from card to card; a click puts the caret into the text for copying.
        json->setFocusPolicy(Qt::ClickFocus);
        json->setWordWrap(true);
        column->addWidget(source);
        column->addWidget(json);
        // The cast holds only while the constructor installs a QVBoxLayout on the card; it has to
        // change along with that layout.
        static_cast<QVBoxLayout *>(layout())->addWidget(_detail);
    }
    if (_detail)
        _detail->setVisible(expanded);
}

} // namespace tarvello::migration_review
