// Answers the system's print and preview dialogs as a user would.
#include "support/print_dialog_driver.h"

#include <QtGui/QAction>
#include <QtPrintSupport/QPrintDialog>
#include <QtPrintSupport/QPrintPreviewDialog>
#include <QtPrintSupport/QPrintPreviewWidget>
#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>

namespace tarvello::test {

PrintDialogDriver::PrintDialogDriver(Answer answer, QString outputPath)
    : _answer(answer)
    , _outputPath(std::move(outputPath))
{
    // The timer also fires in the event loop a modal dialog runs, so a dialog is answered while
    // the test's own call is still blocked in it.
    _timer.setInterval(20);
    connect(&_timer, &QTimer::timeout, this, &PrintDialogDriver::poll);
    _timer.start();
}

void PrintDialogDriver::poll()
{
    QWidget *modal = QApplication::activeModalWidget();
    if (!modal || !modal->isVisible())
        return;
    if (qobject_cast<QPrintPreviewDialog *>(modal))
        answerPreview(modal);
    else if (qobject_cast<QPrintDialog *>(modal))
        answerPrintDialog(modal);
}

void PrintDialogDriver::answerPreview(QWidget *dialog)
{
    // With no pages yet the preview is left open, and the next tick tries again.
    auto *preview = dialog->findChild<QPrintPreviewWidget *>();
    if (!preview || preview->pageCount() == 0)
        return; // not painted yet
    // Once its pages are in, the preview paints them as a user sees them.
    preview->grab();
    _previewPages = preview->pageCount();
    if (_answer == Answer::cancel) {
        qobject_cast<QDialog *>(dialog)->reject();
        return;
    }
    // The trigger is queued because a direct call would keep poll() on the stack for as long as
    // the print dialog is open.
    for (QAction *action : dialog->findChildren<QAction *>())
        if (action->text() == QStringLiteral("Print")) {
            // Print opens the print dialog modally; answer it from this timer.
            QTimer::singleShot(0, action, &QAction::trigger);
            // The 100 ms pause gives the print dialog time to become the active modal widget; a
            // tick before that would find the preview again and trigger Print twice.
            _timer.stop();
            QTimer::singleShot(100, &_timer, qOverload<>(&QTimer::start));
            return;
        }
    // Rejecting ends the dialog's modal loop, so the test goes on and can read problem() instead
    // of hanging.
    _problem = QStringLiteral("the preview has no Print action");
    qobject_cast<QDialog *>(dialog)->reject();
}

void PrintDialogDriver::answerPrintDialog(QWidget *dialog)
{
    // Set before the answer is looked at, so a cancelled dialog counts as seen too.
    _sawPrintDialog = true;
    auto *box = dialog->findChild<QDialogButtonBox *>();
    if (_answer == Answer::cancel) {
        qobject_cast<QDialog *>(dialog)->reject();
        return;
    }
    auto *printers = dialog->findChild<QComboBox *>(QStringLiteral("printers"));
    if (printers) {
        // findText() gives -1 when there is no such entry, and the selected printer then stays as
        // it is.
        const int file = printers->findText(QStringLiteral("Print to File (PDF)"));
        if (file >= 0)
            printers->setCurrentIndex(file);
    }
    auto *fileName = dialog->findChild<QLineEdit *>(QStringLiteral("filename"));
    QPushButton *print = box ? box->button(QDialogButtonBox::Ok) : nullptr;
    if (!fileName || !print) {
        _problem = QStringLiteral("the print dialog has no file name or Print button");
        qobject_cast<QDialog *>(dialog)->reject();
        return;
    }
    // The path goes in after the printer is chosen and before the click, since click() runs the
    // button's handlers at once.
    fileName->setText(_outputPath);
    print->click();
}

} // namespace tarvello::test
