// A modal dialog drawn over its caller's window: a tinted barrier over the whole window
// with the dialog's content centred on it, closed by a click on the barrier or Escape.
// The window shows through the barrier dimmed, with or without a compositing window
// manager: the dialog paints a picture of the window under its barrier.
#pragma once

#include "core/theme/palette.h"

#include <QtCore/QFuture>
#include <QtCore/QPointer>
#include <QtCore/QPromise>
#include <QtCore/QTimer>
#include <QtGui/QPixmap>
#include <QtWidgets/QDialog>

#include <functional>
#include <memory>
#include <optional>

namespace tarvello {

class OverlayDialog : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(OverlayDialog)

public:
    // Covers the window of `context` (the primary screen when there is none) with
    // `barrier`. The content is set by the subclass.
    explicit OverlayDialog(QWidget *context, QRgb barrier = palette::dialog_accent::kBarrier);
    ~OverlayDialog() override;

    // The centred content; the dialog owns it.
    QWidget *content() const { return _content; }
    // What a click on the barrier does, for assistive technology ("Dismiss").
    QString barrierLabel() const { return _barrierLabel; }
    void setBarrierLabel(const QString &label) { _barrierLabel = label; }

    // Whether `context` is dressed in a dark theme (its window colour is dark).
    static bool isDark(const QWidget *context);

    // Shows the dialog over its context without blocking; the caller learns the outcome
    // from finished() (or from answerOf below).
    void present();

protected:
    void setContent(QWidget *content);
    // Where the content sits on the barrier: centred (the default), or at the bottom edge
    // as a sheet (Qt::AlignBottom), centred across.
    void setContentAlignment(Qt::Alignment alignment);
    // The content's size in a window of `area`; by default its size hint, at most the area.
    virtual QSize contentSize(QSize area) const;
    // Lays the content out again, as after a change that alters its size.
    void relayout();

    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void followContext();
    // Takes a new picture of what lies under the dialog.
    void takeBackdrop();
    // The theme's rules for widgets dressed by role, which a window of its own does not
    // inherit from the themed page it opens over.
    void dressByRole(bool dark);

    QPointer<QWidget> _window;
    QWidget *_content = nullptr;
    Qt::Alignment _alignment = Qt::AlignCenter;
    QColor _barrier;
    QString _barrierLabel;
    QPixmap _backdrop;
    // Grabbing a window that has not been laid out yet sends it its pending resize and
    // move, which this dialog follows by grabbing again: while set, it does not.
    bool _takingBackdrop = false;
    // The window below repainted: its picture is taken again a little later, once.
    QTimer _backdropRefresh;
};

// The future of a dialog's answer. It finishes with `answer()` once `dialog` has
// closed, or with nothing when the dialog is destroyed before it closed (its window went
// away); the dialog deletes itself after closing. Call before presenting the dialog.
template<typename T> QFuture<std::optional<T>> answerOf(QDialog *dialog, std::function<std::optional<T>()> answer)
{
    auto promise = std::make_shared<QPromise<std::optional<T>>>();
    promise->start();
    QFuture<std::optional<T>> future = promise->future();
    auto settle = [promise](std::optional<T> value) {
        if (promise->future().isFinished())
            return;
        promise->addResult(std::move(value));
        promise->finish();
    };
    QObject::connect(dialog, &QDialog::finished, dialog, [dialog, settle, answer](int) {
        settle(answer());
        dialog->deleteLater();
    });
    QObject::connect(dialog, &QObject::destroyed, dialog, [settle] { settle(std::nullopt); });
    return future;
}

} // namespace tarvello
