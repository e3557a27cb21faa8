// The recovery-key dialog.
#include "core/presentation/app_lock/recovery_key_dialog.h"
#include "core/theme/palette.h"

#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>
#include <QtGui/QKeyEvent>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

namespace tarvello {

// Shows a new recovery key once, lets the user select or copy it, and closes when they confirm
// they have saved it. The key is passed in ready-made and is not stored in a member: the label and
// the copy button's handler each hold it. Return presses the confirming button, while
// keyPressEvent swallows Escape.
RecoveryKeyDialog::RecoveryKeyDialog(
    const QString &recoveryKey, std::function<void(const QString &, int)> showMessage, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("recoveryKeyDialog"));
    setWindowTitle(QStringLiteral("Save Your Recovery Key"));
    setModal(true);
    setFixedWidth(400);

    auto *layout = new QVBoxLayout(this);
    auto *title = new QLabel(QStringLiteral("🔑 Save Your Recovery Key"), this);
    title->setObjectName(QStringLiteral("recoveryKeyTitleLabel"));
    title->setStyleSheet(
        QStringLiteral("font-size: %1px; font-weight: %2;").arg(palette::font::kTitle).arg(palette::font::kBold));
    layout->addWidget(title);
    auto *text
        = new QLabel(QStringLiteral("Please write down or copy this emergency recovery key. If you forget your PIN "
                                    "without internet connection, this key will unlock your app:"),
            this);
    text->setObjectName(QStringLiteral("recoveryKeyTextLabel"));
    text->setWordWrap(true);
    layout->addWidget(text);

    auto *box = new QHBoxLayout();
    auto *key = new QLabel(recoveryKey, this);
    key->setObjectName(QStringLiteral("recoveryKeyLabel"));
    // Lets the key be selected by mouse or keyboard, as a plain label would not allow, so it can
    // be taken without the copy button.
    key->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    key->setStyleSheet(QStringLiteral("font-family: monospace; font-weight: %1; font-size: %2px; letter-spacing: 3px;"
                                      "padding: 10px; border: 1px solid %3; border-radius: %4px;")
                           .arg(palette::font::kBold)
                           .arg(palette::font::kTitle)
                           .arg(palette::css(palette::brand::kFaintInk))
                           .arg(palette::radius::kSmall));
    // The stretch of 1 gives the key all the spare width of the row, and the copy button keeps its
    // own size.
    box->addWidget(key, 1);
    // A tool button is not a candidate for the dialog's default button, so it cannot take Return
    // from "I Have Saved It".
    auto *copy = new QToolButton(this);
    copy->setObjectName(QStringLiteral("copyKeyButton"));
    copy->setText(QStringLiteral("⧉"));
    copy->setToolTip(QStringLiteral("Copy Key"));
    // The handler holds its own copies of the key and the callback, as the constructor's
    // references end before a click can come. The callback may be empty; the key is copied all the
    // same.
    connect(copy, &QToolButton::clicked, this, [recoveryKey, showMessage] {
        QGuiApplication::clipboard()->setText(recoveryKey);
        if (showMessage)
            showMessage(QStringLiteral("Recovery key copied to clipboard!"), 4000);
    });
    box->addWidget(copy);
    layout->addLayout(box);

    auto *saved = new QPushButton(QStringLiteral("I Have Saved It"), this);
    saved->setObjectName(QStringLiteral("savedButton"));
    // The dialog's one way out: the theme's main action, with room around its text.
    saved->setProperty("role", QStringLiteral("primary"));
    saved->setDefault(true);
    connect(saved, &QPushButton::clicked, this, &QDialog::accept);
    layout->addWidget(saved, 0, Qt::AlignRight);
}

void RecoveryKeyDialog::keyPressEvent(QKeyEvent *event)
{
    // The key is shown once: Escape must not dismiss it unseen; "I Have Saved It" closes it.
    if (event->key() == Qt::Key_Escape) {
        // Accepted, so the event does not travel on to a parent. Other keys go to QDialog, which
        // needs them for Return to press the default button.
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

} // namespace tarvello
