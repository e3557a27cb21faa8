// The "Settings & More" page and its "BUSINESS & INVOICING" group.
#include "more/presentation/pages/more_screen.h"

#include "core/presentation/settings/settings_bloc.h"
#include "core/presentation/widgets/tap_target.h"
#include "core/theme/palette.h"

#include <QtCore/QEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QVBoxLayout>

namespace tarvello {

namespace {

QLabel *moreLabel(const QString &text, const char *role, const char *objectName)
{
    auto *label = new QLabel(text);
    label->setProperty("moreRole", QLatin1String(role));
    label->setObjectName(QLatin1String(objectName));
    label->setTextFormat(Qt::PlainText);
    return label;
}

// One entry of a group: an icon tile, a title, a subtitle and a chevron; Enter, Space or a
// click runs `open`.
TapTarget *entryTile(const char *objectName, const QString &icon, const QString &title, const QString &subtitle,
    std::function<void()> open)
{
    auto *tile = new TapTarget;
    tile->setObjectName(QLatin1String(objectName));
    tile->setProperty("moreRole", QStringLiteral("tile"));
    tile->setAccessibleName(title);
    auto *glyph = moreLabel(icon, "icon", "entryIconLabel");
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(moreLabel(title, "title", "entryTitleLabel"));
    texts->addWidget(moreLabel(subtitle, "muted", "entrySubtitleLabel"));
    auto *row = new QHBoxLayout(tile);
    row->setContentsMargins(
        palette::spacing::kLarge, palette::spacing::kMedium, palette::spacing::kLarge, palette::spacing::kMedium);
    row->setSpacing(palette::spacing::kMedium);
    row->addWidget(glyph);
    row->addLayout(texts, 1);
    row->addWidget(moreLabel(QStringLiteral("›"), "chevron", "entryChevronLabel"));
    QObject::connect(tile, &TapTarget::activated, tile, std::move(open));
    return tile;
}

} // namespace

MoreScreen::MoreScreen(Deps deps, QWidget *parent)
    : QWidget(parent)
    , _deps(std::move(deps))
{
    setObjectName(QStringLiteral("moreScreen"));
    setAttribute(Qt::WA_StyledBackground);

    auto *content = new QWidget;
    content->setProperty("moreRole", QStringLiteral("page"));
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(
        palette::spacing::kSection, palette::spacing::kLarge, palette::spacing::kSection, palette::spacing::kLarge);
    column->setSpacing(palette::spacing::kSmall);

    column->addWidget(moreLabel(QStringLiteral("BUSINESS & INVOICING"), "group", "businessGroupLabel"));
    auto *group = new QFrame;
    group->setObjectName(QStringLiteral("businessGroupCard"));
    group->setProperty("moreRole", QStringLiteral("card"));
    auto *entries = new QVBoxLayout(group);
    entries->setContentsMargins(0, 0, 0, 0);
    entries->setSpacing(0);
    entries->addWidget(entryTile("migrateDataTile", QStringLiteral("🔄"), QStringLiteral("Migrate Data"),
        QStringLiteral("From Marg ERP, Duruda or Tally"), [this] {
            if (_deps.push)
                _deps.push(QStringLiteral("/more/migrate-data"));
        }));
    column->addWidget(group);
    column->addStretch(1);

    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setWidget(content);
    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->addWidget(scroll);

    if (_deps.settings)
        connect(_deps.settings, &SettingsBloc::stateChanged, this, &MoreScreen::restyle);
    restyle();
}

void MoreScreen::restyle()
{
    const bool dark
        = _deps.settings ? _deps.settings->state().isDark() : palette().color(QPalette::Window).lightness() < 128;
    if (_styled && dark == _styledDark)
        return;
    _styled = true;
    _styledDark = dark;
    const palette::Colours &c = palette::colours(dark);
    const auto css = [](QRgb colour) { return palette::css(colour); };
    QString sheet
        = QStringLiteral("QWidget#moreScreen { background: %1; }\n"
                         "QWidget[moreRole=\"page\"], QScrollArea { background: transparent; border: none; }\n"
                         "QFrame[moreRole=\"card\"] { background: %2; border: 1px solid %3;"
                         " border-radius: %4px; }\n"
                         "QFrame[moreRole=\"tile\"] { background: transparent; border: 2px solid transparent;"
                         " border-radius: %4px; }\n"
                         "QFrame[moreRole=\"tile\"]:focus { border: 2px solid %5; }\n")
              .arg(css(c.pageBackground), css(c.formPanel), css(c.cardBorder))
              .arg(palette::radius::kCard)
              .arg(css(c.primary));
    sheet += QStringLiteral("QLabel { background: transparent; color: %1; }\n"
                            "QLabel[moreRole=\"group\"] { color: %2; font-size: %3px; font-weight: %4; }\n"
                            "QLabel[moreRole=\"title\"] { color: %5; font-weight: %4; font-size: %6px; }\n"
                            "QLabel[moreRole=\"muted\"] { color: %2; font-size: %3px; }\n"
                            "QLabel[moreRole=\"icon\"] { font-size: %7px; }\n"
                            "QLabel[moreRole=\"chevron\"] { color: %2; font-size: %7px; }\n")
                 .arg(css(c.mainText), css(c.bodyText))
                 .arg(palette::font::kCaption)
                 .arg(palette::font::kBold)
                 .arg(css(c.heading))
                 .arg(palette::font::kBody + 1)
                 .arg(palette::font::kTitle);
    setStyleSheet(sheet);
}

void MoreScreen::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)
        restyle();
}

} // namespace tarvello
