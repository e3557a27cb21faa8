// The loading, failed and ready faces of a report tab.
#include "features/reports/presentation/report_tab_frame.h"

#include "core/theme/palette.h"
#include "features/reports/domain/reports_bloc.h"
#include "features/reports/presentation/report_widgets.h"

#include <QtWidgets/QLabel>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QVBoxLayout>

namespace tarvello {

// Builds four pages once, for loading, failure, preparing and content, and keeps them in the
// stack; showState() then only fills in a text and switches page. The isShowing methods compare
// the current page with the stored pointers, so they hold no state of their own. Retry is passed
// on as retryRequested and does not change the page: that waits for the next showState().
ReportTabFrame::ReportTabFrame(QWidget *content, QWidget *parent)
    : QStackedWidget(parent)
    , _content(content)
{
    setObjectName(QStringLiteral("reportTabFrame"));

    _spinner = new QWidget;
    _spinner->setObjectName(QStringLiteral("reportSpinnerPage"));
    auto *spinnerLayout = new QVBoxLayout(_spinner);
    auto *progress = new QProgressBar;
    progress->setObjectName(QStringLiteral("reportsProgressBar"));
    progress->setRange(0, 0); // busy, no percentage
    progress->setTextVisible(false);
    progress->setFixedWidth(160);
    progress->setAccessibleName(QStringLiteral("Loading reports"));
    // Equal stretches above and below keep the bar in the vertical middle; the other two message
    // pages do the same.
    spinnerLayout->addStretch();
    spinnerLayout->addWidget(progress, 0, Qt::AlignCenter);
    spinnerLayout->addStretch();
    // Adding a page makes the stack its parent, so the stack deletes it. The pages are created
    // without a parent for this reason.
    addWidget(_spinner);

    _error = new QWidget;
    _error->setObjectName(QStringLiteral("reportErrorPage"));
    auto *errorLayout = new QVBoxLayout(_error);
    errorLayout->setSpacing(palette::spacing::kMedium);
    auto *icon = new QLabel;
    icon->setPixmap(glyphIcon(QStringLiteral("⚠"), QColor::fromRgba(palette::reports::kLoss), 48).pixmap(48, 48));
    icon->setAlignment(Qt::AlignCenter);
    auto *title = new QLabel(QStringLiteral("Failed to Load Reports"));
    title->setObjectName(QStringLiteral("reportErrorTitleLabel"));
    title->setAlignment(Qt::AlignCenter);
    title->setStyleSheet(QStringLiteral("QLabel { font-size: %1px; font-weight: %2; }")
                             .arg(palette::font::kTitle)
                             .arg(palette::font::kBold));
    // Left empty until showState() gets a load error.
    _errorText = new QLabel;
    _errorText->setObjectName(QStringLiteral("reportErrorTextLabel"));
    _errorText->setAlignment(Qt::AlignCenter);
    _errorText->setWordWrap(true);
    // The reason can be marked with the mouse and copied.
    _errorText->setTextInteractionFlags(Qt::TextSelectableByMouse);
    _retry = new QPushButton(
        glyphIcon(QStringLiteral("⟳"), QColor::fromRgba(palette::reports::kOnAccent)), QStringLiteral("Retry"));
    _retry->setObjectName(QStringLiteral("retryButton"));
    _retry->setProperty("role", QStringLiteral("primary"));
    _retry->setStyleSheet(
        QStringLiteral("QPushButton { background: %1; }").arg(palette::css(palette::reports::kAccent)));
    // Signal to signal: the button's checked flag is dropped, as retryRequested takes no argument.
    connect(_retry, &QPushButton::clicked, this, &ReportTabFrame::retryRequested);
    errorLayout->addStretch();
    errorLayout->addWidget(icon, 0, Qt::AlignCenter);
    errorLayout->addWidget(title, 0, Qt::AlignCenter);
    // The whole width, so a long reason wraps instead of being cut.
    errorLayout->addWidget(_errorText);
    errorLayout->addWidget(_retry, 0, Qt::AlignCenter);
    errorLayout->addStretch();
    addWidget(_error);

    _preparing = new QWidget;
    _preparing->setObjectName(QStringLiteral("reportPreparingPage"));
    auto *preparingLayout = new QVBoxLayout(_preparing);
    preparingLayout->setSpacing(palette::spacing::kMedium);
    auto *preparingProgress = new QProgressBar;
    // An equal minimum and maximum of 0 puts the bar in its busy mode, as on the loading page.
    preparingProgress->setRange(0, 0);
    preparingProgress->setTextVisible(false);
    preparingProgress->setFixedWidth(160);
    preparingProgress->setAccessibleName(QStringLiteral("Preparing the sales figures"));
    _preparingText = new QLabel;
    _preparingText->setObjectName(QStringLiteral("reportPreparingTextLabel"));
    _preparingText->setAlignment(Qt::AlignCenter);
    _preparingText->setWordWrap(true);
    preparingLayout->addStretch();
    preparingLayout->addWidget(preparingProgress, 0, Qt::AlignCenter);
    preparingLayout->addWidget(_preparingText);
    preparingLayout->addStretch();
    addWidget(_preparing);

    auto *scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("reportContentScrollArea"));
    // The content follows the tab's width and fills its height; scrolling starts once it needs
    // more room than the tab has.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(content);
    // The page in the stack is the scroll area and not `content`, so this is the pointer that
    // currentWidget() can match. _content is kept just for content().
    _contentPage = scroll;
    addWidget(_contentPage);

    // Until the first showState() the tab counts as loading.
    setCurrentWidget(_spinner);
}

// The first match wins: loading, then preparing, then a load error, then content. A retry that
// sets isLoading while the old loadError is still there therefore shows the spinner and not the
// old error.
void ReportTabFrame::showState(const ReportsState &state)
{
    if (state.isLoading) {
        setCurrentWidget(_spinner);
    } else if (state.preparing) {
        // The text is set before the switch, so the page does not come up with the previous
        // notice. The value is read only after the branch has found it present.
        _preparingText->setText(*state.preparing);
        setCurrentWidget(_preparing);
    } else if (state.loadError) {
        _errorText->setText(*state.loadError);
        setCurrentWidget(_error);
    } else {
        setCurrentWidget(_contentPage);
    }
}

bool ReportTabFrame::isShowingSpinner() const
{
    return currentWidget() == _spinner;
}

bool ReportTabFrame::isShowingError() const
{
    return currentWidget() == _error;
}

bool ReportTabFrame::isShowingContent() const
{
    return currentWidget() == _contentPage;
}

bool ReportTabFrame::isShowingPreparing() const
{
    return currentWidget() == _preparing;
}

// Returns the last error shown, even when another page is up by now; it is empty before the first
// one. Pair it with isShowingError() to know whether it is current.
QString ReportTabFrame::errorText() const
{
    return _errorText->text();
}

} // namespace tarvello
