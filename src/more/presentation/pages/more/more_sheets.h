// The More page's sheets and dialogs: the bottom sheets (storage, currency, alerts,
// language), the update dialog and the sign-out confirmation.
#pragma once

#include "core/presentation/widgets/overlay_dialog.h"

#include <QtCore/QStringList>

#include <functional>

class QLabel;
class QProgressBar;
class QPushButton;
class QVBoxLayout;

namespace tarvello {

class UpdateStatusSource;

// A sheet that rises from the bottom of the window: at most `maxWidth` wide, rounded at
// the top, with a drag handle, a heading and, when asked, a close button. Escape, the
// close button and a click above it dismiss it.
class MoreSheet final : public OverlayDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MoreSheet)

public:
    struct Heading
    {
        QString title;
        QString subtitle; // optional
        QString icon; // optional, shown before the titles
        bool closeButton = false;
        int maxWidth = 560;
        bool fullHeight = false; // may take the whole height of the window
    };

    MoreSheet(QWidget *context, const QString &objectName, const Heading &heading);

    // Where the sheet's own rows go, below the heading.
    QVBoxLayout *body() const { return _body; }
    // Puts the focus on the first control of the body (call after present()).
    void focusFirst();

protected:
    QSize contentSize(QSize area) const override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void placeSheet();

    Heading _heading;
    QVBoxLayout *_body = nullptr;
};

// A radio row of a choice sheet: a round mark, the label; Enter, Space or a click chooses.
QWidget *choiceRow(const QString &objectName, const QString &label, bool selected, std::function<void()> choose);

// The stand-in content of the storage sheet until the program has the cloud backup card.
QWidget *storageContentStandIn();

// "Windows System Update": follows `source` while open.
class UpdateDialog final : public OverlayDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(UpdateDialog)

public:
    UpdateDialog(QWidget *context, UpdateStatusSource &source);

    static constexpr int kWidth = 480;

protected:
    QSize contentSize(QSize area) const override;
    void changeEvent(QEvent *event) override;

private:
    void refresh();

    UpdateStatusSource &_source;
    QWidget *_boxes[4] = {};
    QLabel *_percent = nullptr;
    QProgressBar *_progress = nullptr;
    QLabel *_lastChecked = nullptr;
};

// "Sign Out?": Cancel answers no, "Sign Out" yes; any other way out counts as no.
class SignOutDialog final : public OverlayDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SignOutDialog)

public:
    explicit SignOutDialog(QWidget *context);

protected:
    QSize contentSize(QSize area) const override;
    void changeEvent(QEvent *event) override;
};

// The style sheet every sheet and dialog of the page and the page itself share.
QString moreStyleSheet(bool dark);

} // namespace tarvello
