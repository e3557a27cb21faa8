// The document preview: an invoice or a quotation rendered as its PDF pages in A4, A5 or
// on the 80 mm roll, with a format switch, print, save-as (this platform's share) and a
// WhatsApp message. Only a change of format renders again.
#pragma once

#include "core/presentation/widgets/overlay_dialog.h"
#include "core/services/pdf_service/document_request.h"
#include "features/invoices/domain/invoice_preview.h"

#include <QtCore/QByteArray>
#include <QtCore/QDateTime>
#include <QtCore/QList>
#include <QtCore/QSizeF>
#include <QtGui/QImage>

#include <functional>

class QLabel;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;

namespace tarvello {

class SettingsBloc;

class InvoicePreviewDialog final : public OverlayDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(InvoicePreviewDialog)

public:
    struct Deps
    {
        const SettingsBloc *settings = nullptr; // read at every rendering; defaults when null
        std::function<ProductsById()> products; // the loaded catalogue; empty when left empty
        // The bytes of one rendering; the document service when left empty. Runs on a
        // worker thread.
        std::function<QByteArray(const DocumentRequest &request, bool thermal)> render;
    };

    // Opens the preview of `subject` in A4 over `context`'s window, without blocking; the
    // dialog deletes itself once closed.
    static InvoicePreviewDialog *show(QWidget *context, Deps deps, invoice_desk::PreviewSubject subject);

    InvoicePreviewDialog(QWidget *context, Deps deps, invoice_desk::PreviewSubject subject);

    invoice_desk::PreviewFormat selectedFormat() const { return _format; }
    // Switches to `format` and renders it; the format shown already does nothing.
    void selectFormat(invoice_desk::PreviewFormat format);
    // How many renderings were started.
    int renderCount() const { return _renders; }
    // Whether the pages of the current format are shown.
    bool isRendered() const { return !_pdf.isEmpty() && _pending == 0; }
    // The bytes shown and the size of their pages in points.
    const QByteArray &pdf() const { return _pdf; }
    const QList<QSizeF> &pageSizes() const { return _pageSizes; }
    const invoice_desk::PreviewSubject &subject() const { return _subject; }

    void print();
    void saveAs();
    void shareWhatsApp();
    // Renders the current format again (the retry after a failure).
    void retry();

Q_SIGNALS:
    // The pages of a rendering are on screen.
    void rendered();
    // A rendering failed; its sentence is in the pane.
    void renderFailed(const QString &message);

protected:
    QSize contentSize(QSize area) const override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    struct Pages
    {
        QByteArray pdf;
        QList<QImage> images;
        QList<QSizeF> sizes;
        QString error;
    };

    void render();
    void showPages(quint64 generation, const Pages &pages);
    void dressFormatButtons();
    void message(const QString &text, bool failure);

    Deps _deps;
    invoice_desk::PreviewSubject _subject;
    invoice_desk::PreviewFormat _format = invoice_desk::PreviewFormat::a4;
    quint64 _generation = 0;
    int _pending = 0;
    int _renders = 0;
    QByteArray _pdf;
    QList<QSizeF> _pageSizes;
    bool _dark = false;

    QList<QPushButton *> _formatButtons;
    QStackedWidget *_pane = nullptr;
    QWidget *_progress = nullptr;
    QWidget *_failure = nullptr;
    QLabel *_failureText = nullptr;
    QScrollArea *_scroll = nullptr;
    QWidget *_pageHost = nullptr;
    QVBoxLayout *_pageLayout = nullptr;
    QPushButton *_printButton = nullptr;
    QPushButton *_saveButton = nullptr;
};

} // namespace tarvello
