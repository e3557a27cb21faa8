/*
 * Shows a calendar in a dialog that lives on after the call returns; the Ok button, Enter and a
 * double click on a day all end in accept, the one path to the callback.
 */
#include "features/smart_review/presentation/review_date_picker.h"

#include <QtCore/QPointer>
#include <QtWidgets/QCalendarWidget>
#include <QtWidgets/QDialog>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

namespace tarvello::smart_review {

QWidget *pickDay(
    QWidget *over, const QString &title, QDate initial, QDate first, QDate last, std::function<void(QDate)> picked)
{
    auto *dialog = new QDialog(over);
    dialog->setObjectName(QStringLiteral("reviewDatePicker"));
    dialog->setWindowTitle(title);
    // The dialog deletes itself on closing, so a caller that keeps the returned pointer needs a
    // guarded one.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    auto *layout = new QVBoxLayout(dialog);
    auto *calendar = new QCalendarWidget(dialog);
    calendar->setObjectName(QStringLiteral("reviewCalendar"));
    calendar->setDateRange(first, last);
    // An invalid start becomes the first day. `first` must not be after `last`, as std::clamp
    // requires.
    calendar->setSelectedDate(std::clamp(initial.isValid() ? initial : first, first, last));
    layout->addWidget(calendar);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
    layout->addWidget(buttons);
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    QObject::connect(calendar, &QCalendarWidget::activated, dialog, &QDialog::accept);
    // The dialog is both the calendar's parent and the connection's context, so the raw pointer is
    // valid whenever this runs.
    QObject::connect(dialog, &QDialog::accepted, dialog, [calendar, picked = std::move(picked)] {
        if (picked)
            picked(calendar->selectedDate());
    });
    dialog->open();
    calendar->setFocus();
    return dialog;
}

} // namespace tarvello::smart_review
