// The pieces the backup screens are built from: filled and plain buttons, tinted
// banners, a spinning icon for busy buttons, and the dialog every backup question,
// answer and progress card is shown in.
#pragma once

#include "core/presentation/widgets/overlay_dialog.h"

#include <QtCore/QFuture>
#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtGui/QIcon>
#include <QtGui/QRgb>

#include <optional>

class QAbstractButton;
class QFrame;
class QLabel;
class QPushButton;
class QTimer;
class QVBoxLayout;
class QPaintEvent;

namespace tarvello {

// How long the backup screens' floating messages stay.
inline constexpr int kBackupMessageMs = 4000;
// Shows `text` in `anchor`'s window as a floating message in `colour` with `icon` before it.
void showBackupMessage(QWidget *anchor, const QString &text, QRgb colour, const QString &icon);

// A button filled with `colour` and white text; its focus ring follows the theme's text
// colour. A "&" in `text` is shown as such.
QPushButton *filledButton(const QString &text, const QString &objectName, QRgb colour);
// A plain outlined button in the theme's look.
QPushButton *outlineButton(const QString &text, const QString &objectName);
// What a text button or banner says by its colour.
enum class BackupTone {
    plain, // a link, a piece of good news
    warning, // a pause
    danger, // an action that takes something away
};
// A borderless text button in the theme's link ink, or its error ink for `BackupTone::danger`.
QPushButton *textButton(const QString &text, const QString &objectName, BackupTone tone = BackupTone::plain);
// A rounded panel in the theme's success tint (`BackupTone::plain`) or warning tint, with `icon`
// and the wrapped `text` in the ink that reads on it in either theme.
QFrame *tonedBanner(const QString &objectName, const QString &icon, const QString &text, BackupTone tone);
// A label that shows `text` as typed (no rich text, no mnemonics).
QLabel *plainLabel(const QString &text, const QString &objectName, const char *role = nullptr);
// A small round mark in `colour` before a status line.
QLabel *statusDot(QRgb colour);
// The texts of buttons escape "&" so that Qt does not take it for a mnemonic.
QString buttonText(const QString &text);

// Turns a button's icon into a turning arc while started; the icon it had comes back on
// stop(). The button keeps its enabled state: callers decide that.
class ButtonSpinner final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ButtonSpinner)

public:
    explicit ButtonSpinner(QAbstractButton *button, QRgb colour);

    void start();
    void stop();
    bool isSpinning() const;

private:
    void paintFrame();

    QAbstractButton *_button;
    QRgb _colour;
    QIcon _idleIcon;
    QTimer *_timer;
    int _angle = 0;
};

// A turning arc in `colour`: the progress indicator of progress cards and busy views.
class BusyIndicator final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BusyIndicator)

public:
    explicit BusyIndicator(QRgb colour, int side = 28, QWidget *parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QRgb _colour;
    int _side;
    int _angle = 0;
};

// One answer of a backup dialog.
struct BackupDialogButton
{
    QString text;
    QString objectName;
    std::optional<QRgb> fill; // filled in this colour; none: outlined
    bool answer = false;
};

// What a backup dialog shows: an icon in its colour and a title, an optional widget, the
// text, and either its buttons or, for a progress card, a turning indicator and no way
// out for the user.
struct BackupDialogContent
{
    QString objectName;
    QString icon;
    QRgb iconColour = 0;
    QString title;
    QWidget *body = nullptr; // shown under the title, before the text; the dialog takes it
    QString text;
    QList<BackupDialogButton> buttons;
    int focusButton = 0; // the button that has the focus at first (Enter presses it)
    bool locked = false; // neither Escape nor a click outside closes it; only its buttons
    bool progress = false;
    QRgb progressColour = 0;
};

// Shown over its context's window without blocking. A dialog with buttons answers the
// pressed button's answer; Escape and a click outside answer false. A progress card (or
// a dialog made locked) ignores Escape, a click outside and the window's close button
// until its flow calls closeNow().
class BackupDialog final : public OverlayDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BackupDialog)

public:
    static constexpr int kWidth = 440;

    BackupDialog(QWidget *context, BackupDialogContent content);

    // Shows the dialog; the future yields the answer, or false when the dialog went away
    // with its window.
    static QFuture<bool> ask(QWidget *context, BackupDialogContent content);
    // Shows a progress card with `text` that stays until closeNow().
    static BackupDialog *showProgress(QWidget *context, const QString &objectName, const QString &text, QRgb colour);

    bool answer() const { return _answer; }
    bool isLocked() const { return _locked; }
    void setLocked(bool locked) { _locked = locked; }
    // Closes the dialog whether or not it is locked.
    void closeNow();

    void reject() override;

protected:
    QSize contentSize(QSize area) const override;

private:
    bool _answer = false;
    bool _locked = false;
};

} // namespace tarvello
