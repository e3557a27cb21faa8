// A calendar in a small dialog.
#include "features/parties/presentation/widgets/date_pick.h"

#include <QtWidgets/QCalendarWidget>
#include <QtWidgets/QDialog>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>

namespace tarvello::parties_style {

// Opens a calendar dialog without blocking and hands the activated date to the caller's callback.
void pickDate(QWidget *parent, const QString &objectName, const QString &title, QDate initial, QDate first, QDate last,
    std::function<void(QDate)> picked)
{
    auto *dialog = new QDialog(parent);
    dialog->setObjectName(objectName);
    dialog->setWindowTitle(title);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    auto *layout = new QVBoxLayout(dialog);
    auto *calendar = new QCalendarWidget(dialog);
    calendar->setObjectName(QStringLiteral("calendar"));
    calendar->setDateRange(first, last);
    // Needs first no later than last, as std::clamp requires. With a range of 1 to 31 May, 3 June
    // selects 31 May.
    calendar->setSelectedDate(std::clamp(initial, first, last));
    layout->addWidget(calendar);
    QObject::connect(calendar, &QCalendarWidget::activated, dialog, [dialog, picked](const QDate &date) {
        // Closing only schedules the deletion, so this lambda and its picked copy survive the next
        // call.
        dialog->accept();
        picked(date);
    });
    dialog->open();
    calendar->setFocus();
}

} // namespace tarvello::parties_style
