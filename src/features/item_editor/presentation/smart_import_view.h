// The smart import body of the item dialog: the busy view while a bill is read, the review
// of its lines, or the upload view with the selected file and the source cards.
#pragma once

#include <QtWidgets/QWidget>

class QLabel;
class QListWidget;

namespace tarvello {

class AddItemDialog;

class SmartImportView final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SmartImportView)

public:
    // Built from the dialog's state as it is; the dialog builds a new view after a change.
    SmartImportView(AddItemDialog &dialog, bool wide, bool dark, const QString &currencySymbol);

    // Where the keyboard starts: the scan button, the list of lines, or the first card.
    void focusDefault();
    // Shows the status line again while busy.
    void refreshStatus();

private:
    QWidget *buildBusy();
    QWidget *buildReview();
    QWidget *buildUpload();
    QWidget *buildSelectedFileCard();
    QWidget *buildSourceCards();
    QWidget *buildBillHeader();
    QWidget *buildItemList();

    AddItemDialog &_dialog;
    bool _wide;
    bool _dark;
    QString _symbol;
    QWidget *_focusTarget = nullptr;
    QLabel *_status = nullptr;
    QListWidget *_list = nullptr;
};

} // namespace tarvello
