// Answers the system's print and preview dialogs as a user would, for tests that run
// the real printing service on a display.
#pragma once

#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QTimer>

namespace tarvello::test {

class PrintDialogDriver final : public QObject
{
public:
    enum class Answer {
        // In the preview: Print; in the print dialog: "Print to File (PDF)" at the path.
        printToFile,
        // Close the preview, or cancel the print dialog, without printing.
        cancel,
    };

    // Watches for the dialogs from now on, every 20 ms, until destroyed.
    PrintDialogDriver(Answer answer, QString outputPath);

    // Pages the preview showed before it was answered (0: no preview was seen).
    int previewPages() const { return _previewPages; }
    bool sawPrintDialog() const { return _sawPrintDialog; }
    // What went wrong in answering a dialog, if anything (a control not found).
    QString problem() const { return _problem; }

private:
    void poll();
    void answerPreview(QWidget *dialog);
    void answerPrintDialog(QWidget *dialog);

    Answer _answer;
    QString _outputPath;
    QTimer _timer;
    int _previewPages = 0;
    bool _sawPrintDialog = false;
    QString _problem;
};

} // namespace tarvello::test
