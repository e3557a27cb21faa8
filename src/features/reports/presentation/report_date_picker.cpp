// The month-calendar date picker and its test seam.
#include "features/reports/presentation/report_date_picker.h"

#include "core/theme/palette.h"

#include <QtCore/QPromise>
#include <QtGui/QKeyEvent>
#include <QtWidgets/QCalendarWidget>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>

namespace tarvello {

namespace {

// Asks the user for one day within a range and delivers it as a future. pick() notes the request,
// then either answers at once from the state held here or presents the calendar dialog. In the
// dialog OK, an activated day and Enter all lead to take(), which stores the day and accepts,
// while Cancel rejects and stores nothing. The state is shared by all pickers and carries over
// from one to the next until resetForTesting() replaces it.
struct PickerSeam
{
    bool armed = false;
    std::optional<QDate> answer;
    QList<DatePickRequest> requests;
};

PickerSeam &seam()
{
    static PickerSeam instance;
    return instance;
}

} // namespace

// Holds for a single pick; a second call before that pick overwrites the first. An empty answer
// stands for a dialog closed without a day, which is why `armed` is kept apart from it.
void ReportDatePicker::setNextAnswer(std::optional<QDate> answer)
{
    seam().armed = true;
    seam().answer = answer;
}

QList<DatePickRequest> ReportDatePicker::requests()
{
    return seam().requests;
}

void ReportDatePicker::resetForTesting()
{
    seam() = PickerSeam();
}

QFuture<std::optional<QDate>> ReportDatePicker::pick(QWidget *context, const DatePickRequest &request)
{
    // Noted before the branch, so requests that open the real dialog are listed too.
    seam().requests.append(request);
    if (seam().armed) {
        // Disarmed on use, so the following pick opens the dialog again unless another answer is
        // set.
        seam().armed = false;
        std::optional<QDate> answer = seam().answer;
        // A prepared day is held to the range just as the calendar would: with 1 to 31 March, 5
        // April becomes 31 March. An empty answer passes through as it is. The clamp needs `first`
        // to be no later than `last`.
        if (answer)
            answer = std::clamp(*answer, request.first, request.last);
        QPromise<std::optional<QDate>> promise;
        promise.start();
        promise.addResult(answer);
        // The promise is finished before its future is returned, so the caller gets a result that
        // is already there.
        promise.finish();
        return promise.future();
    }
    auto *picker = new ReportDatePicker(context, request, isDark(context));
    // The future is set up before the dialog is presented. The lambda reads the day from the
    // picker itself, so it may run only while the picker exists.
    auto future = answerOf<QDate>(picker, [picker] { return picker->answer(); });
    picker->present();
    return future;
}

ReportDatePicker::ReportDatePicker(QWidget *context, const DatePickRequest &request, bool dark)
    : OverlayDialog(context)
{
    setObjectName(QStringLiteral("reportDatePicker"));
    setWindowTitle(request.helpText);
    const palette::Colours &c = palette::colours(dark);

    auto *card = new QFrame;
    card->setObjectName(QStringLiteral("datePickerCard"));
    card->setStyleSheet(QStringLiteral("QFrame#datePickerCard { background: %1; border: 1px solid %2;"
                                       " border-radius: %3px; }"
                                       "QFrame#datePickerCard QLabel { background: transparent; color: %4; }"
                                       "QPushButton { background: transparent; color: %5; border: none;"
                                       " padding: 8px 14px; font-weight: %6; border-radius: %7px; }"
                                       "QPushButton:focus { border: 2px solid %5; }")
                            .arg(palette::css(c.menuBackground), palette::css(c.cardBorder))
                            .arg(palette::radius::kCard)
                            .arg(palette::css(c.mainText), palette::css(palette::reports::kDocxBlue))
                            .arg(palette::font::kBold)
                            .arg(palette::radius::kSmall));
    auto *layout = new QVBoxLayout(card);
    layout->setContentsMargins(
        palette::spacing::kLarge, palette::spacing::kLarge, palette::spacing::kLarge, palette::spacing::kMedium);
    layout->setSpacing(palette::spacing::kMedium);

    auto *help = new QLabel(request.helpText);
    help->setObjectName(QStringLiteral("datePickerHelpLabel"));
    help->setStyleSheet(QStringLiteral("font-weight: %1;").arg(palette::font::kBold));
    layout->addWidget(help);

    _calendar = new QCalendarWidget;
    _calendar->setObjectName(QStringLiteral("datePickerCalendar"));
    _calendar->setGridVisible(false);
    _calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    _calendar->setDateRange(request.first, request.last);
    // An initial day outside the range opens on the nearest end of it instead.
    _calendar->setSelectedDate(std::clamp(request.initial, request.first, request.last));
    _calendar->installEventFilter(this);
    layout->addWidget(_calendar);

    auto *buttons = new QHBoxLayout;
    auto *cancel = new QPushButton(QStringLiteral("Cancel"));
    cancel->setObjectName(QStringLiteral("datePickerCancelButton"));
    // Push buttons in a QDialog are auto-default, so without this on both buttons Enter could
    // press Cancel instead of taking the day.
    cancel->setAutoDefault(false);
    auto *ok = new QPushButton(QStringLiteral("OK"));
    ok->setObjectName(QStringLiteral("datePickerOkButton"));
    ok->setAutoDefault(false);
    buttons->addStretch(1);
    buttons->addWidget(cancel);
    buttons->addWidget(ok);
    layout->addLayout(buttons);
    setContent(card);

    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(ok, &QPushButton::clicked, this, &ReportDatePicker::take);
    connect(_calendar, &QCalendarWidget::activated, this, &ReportDatePicker::take);
    // Lets the arrow keys move the day as soon as the dialog opens.
    _calendar->setFocus();
}

QSize ReportDatePicker::contentSize(QSize area) const
{
    // The width is fixed at 360 and the height follows the card, both cut down to the area when it
    // is smaller.
    return QSize(360, content()->sizeHint().height()).boundedTo(area);
}

bool ReportDatePicker::eventFilter(QObject *watched, QEvent *event)
{
    // Enter takes the highlighted day wherever the calendar's focus is (its grid or its
    // month and year buttons).
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            take();
            // Reporting the key as handled stops it here, so the dialog does not act on the same
            // Enter again.
            return true;
        }
    }
    return OverlayDialog::eventFilter(watched, event);
}

void ReportDatePicker::take()
{
    // Stored before accept(), because the answer is read once the dialog has closed.
    _answer = _calendar->selectedDate();
    accept();
}

} // namespace tarvello
