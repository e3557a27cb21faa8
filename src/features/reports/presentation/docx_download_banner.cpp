// The sales-register download banner.
#include "features/reports/presentation/docx_download_banner.h"

#include "core/theme/palette.h"
#include "features/reports/presentation/report_widgets.h"

#include <QtGui/QResizeEvent>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

#include <utility>

namespace tarvello {

// Builds a tinted card with an icon, two texts and a button, and moves the button as the card's
// width changes. The constructor puts the button in the row, and each later resize lets place()
// choose again against kRowBreakpoint. The download callback is moved into the click handler,
// which holds it for as long as the button lives.
DocxDownloadBanner::DocxDownloadBanner(
    std::function<void()> onDownload, const QString &title, const QString &subtitle, QWidget *parent)
    : QFrame(parent)
{
    setObjectName(QStringLiteral("docxDownloadBannerFrame"));
    // fromRgba keeps an alpha channel, and rgba() below passes it on to the style text; 0.08 comes
    // out as 20 of 255.
    QColor tint = QColor::fromRgba(palette::reports::kDocxBlue);
    tint.setAlphaF(0.08);
    QColor border = QColor::fromRgba(palette::reports::kDocxBlue);
    border.setAlphaF(0.30);
    // The rule is tied to the object name because QLabel is itself a QFrame: a plain QFrame rule
    // would put the border and tint on the labels inside too.
    setStyleSheet(QStringLiteral("#docxDownloadBannerFrame { background: %1; border: 1px solid %2;"
                                 " border-radius: %3px; }")
                      .arg(palette::css(tint.rgba()), palette::css(border.rgba()))
                      .arg(palette::radius::kCard));

    _grid = new QGridLayout(this);
    _grid->setContentsMargins(
        palette::spacing::kLarge, palette::spacing::kLarge, palette::spacing::kLarge, palette::spacing::kLarge);
    _grid->setHorizontalSpacing(palette::spacing::kMedium);
    _grid->setVerticalSpacing(palette::spacing::kMedium);

    auto *tile = new QLabel;
    tile->setFixedSize(44, 44);
    tile->setAlignment(Qt::AlignCenter);
    tile->setPixmap(glyphIcon(QStringLiteral("📄"), QColor::fromRgba(palette::reports::kOnAccent), 22).pixmap(22, 22));
    tile->setStyleSheet(QStringLiteral("QLabel { background: %1; border-radius: %2px; }")
                            .arg(palette::css(palette::reports::kDocxBlue))
                            .arg(palette::radius::kSmall));
    _grid->addWidget(tile, 0, 0, Qt::AlignTop);

    _texts = new QWidget;
    auto *texts = new QVBoxLayout(_texts);
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(2);
    auto *titleLabel = new QLabel(title);
    titleLabel->setObjectName(QStringLiteral("docxBannerTitleLabel"));
    titleLabel->setWordWrap(true);
    titleLabel->setStyleSheet(QStringLiteral("QLabel { font-size: %1px; font-weight: %2; }")
                                  .arg(palette::reports::kStatementLabelBold)
                                  .arg(palette::font::kBold));
    texts->addWidget(titleLabel);
    texts->addWidget(secondaryLabel(subtitle, palette::font::kCaption));
    _grid->addWidget(_texts, 0, 1);
    // The text column takes the spare width, which keeps the button at its own size at the right
    // edge.
    _grid->setColumnStretch(1, 1);

    _button = new QPushButton(QStringLiteral("📄 Download .docx"));
    _button->setObjectName(QStringLiteral("docxBannerDownloadButton"));
    _button->setMinimumHeight(48);
    _button->setStyleSheet(
        QStringLiteral("QPushButton { background: %1; color: %2; border: none; border-radius: 10px;"
                       " padding: 0 18px; font-weight: %3; }"
                       "QPushButton:focus { border: 2px solid %4; }")
            .arg(palette::css(palette::reports::kDocxBlue), palette::css(palette::reports::kOnAccent))
            .arg(palette::font::kBold)
            .arg(palette::css(palette::brand::kAccentDeep)));
    connect(_button, &QPushButton::clicked, this, [onDownload = std::move(onDownload)] {
        // Calling an empty std::function throws, so a banner made without a callback ignores the
        // click.
        if (onDownload)
            onDownload();
    });
    place(true);
}

void DocxDownloadBanner::resizeEvent(QResizeEvent *event)
{
    QFrame::resizeEvent(event);
    // The width compared is that of the whole banner, margins included: 620 puts the button in the
    // row, 619 puts it under the texts.
    place(event->size().width() >= kRowBreakpoint);
}

void DocxDownloadBanner::place(bool inRow)
{
    // Leaves the layout alone while the side of the breakpoint is unchanged, as most resizes do
    // not cross it. The flag starts as false before the button is placed, so it counts only once
    // the grid really holds the button.
    if (inRow == _buttonInRow && _grid->indexOf(_button) >= 0)
        return;
    // removeWidget only takes the button out of the layout; the button itself, its owner and its
    // click connection stay. On the first call there is nothing to take out.
    _grid->removeWidget(_button);
    if (inRow)
        _grid->addWidget(_button, 0, 2, Qt::AlignVCenter);
    else
        _grid->addWidget(_button, 1, 0, 1, 3);
    _buttonInRow = inRow;
}

} // namespace tarvello
