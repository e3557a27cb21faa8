// "Share Financial Summary with CA": the accountant summary shown over the page, to copy
// or to send through WhatsApp (copied instead when no handler opens the link).
#pragma once

#include "core/presentation/widgets/overlay_dialog.h"

class QPlainTextEdit;
class QPushButton;

namespace tarvello {

class AccountantSummarySheet final : public OverlayDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AccountantSummarySheet)

public:
    // Opens the sheet over `page`'s window without blocking; the transient messages of
    // its two actions show on `page`'s window. Returns the sheet (it deletes itself when
    // it closes).
    static AccountantSummarySheet *open(QWidget *page, const QString &summary);

    AccountantSummarySheet(QWidget *page, const QString &summary, bool dark);

    QString summary() const { return _summary; }

protected:
    QSize contentSize(QSize area) const override;

private:
    void copyText();
    void sendToWhatsApp();

    QPointer<QWidget> _page;
    QString _summary;
    QPlainTextEdit *_text = nullptr;
};

} // namespace tarvello
