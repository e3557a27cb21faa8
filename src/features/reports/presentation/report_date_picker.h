// A date picker over the caller's window: a month calendar with the first and last day it
// allows, arrows to move, Enter to take the day and Escape to leave. Tests pre-answer it.
#pragma once

#include "core/presentation/widgets/overlay_dialog.h"

#include <QtCore/QDate>
#include <QtCore/QFuture>
#include <QtCore/QList>

#include <optional>

class QCalendarWidget;

namespace tarvello {

struct DatePickRequest
{
    QString helpText; // the line above the calendar
    QDate initial; // the day it opens on (kept within first..last)
    QDate first;
    QDate last;
};

class ReportDatePicker final : public OverlayDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ReportDatePicker)

public:
    // Asks over `context`'s window without blocking. The future finishes with the day
    // taken (never outside first..last), or nothing when the picker was dismissed.
    static QFuture<std::optional<QDate>> pick(QWidget *context, const DatePickRequest &request);

    // For tests: the next pick answers at once with `answer` (nothing: dismissed) instead
    // of opening; each pick, answered or not, is recorded.
    static void setNextAnswer(std::optional<QDate> answer);
    static QList<DatePickRequest> requests();
    static void resetForTesting();

    ReportDatePicker(QWidget *context, const DatePickRequest &request, bool dark);
    std::optional<QDate> answer() const { return _answer; }
    QCalendarWidget *calendar() const { return _calendar; }

protected:
    QSize contentSize(QSize area) const override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void take();

    QCalendarWidget *_calendar = nullptr;
    std::optional<QDate> _answer;
};

} // namespace tarvello
