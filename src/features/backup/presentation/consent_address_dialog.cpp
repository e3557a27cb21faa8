// The Google sign-in address dialog.
#include "features/backup/presentation/consent_address_dialog.h"

#include "core/theme/palette.h"
#include "features/backup/presentation/backup_widgets.h"

#include <QtCore/QUrl>
#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

namespace tarvello {

QFuture<bool> ConsentAddressDialog::show(QWidget *context, const QUrl &address)
{
    const QString text = address.toString(QUrl::FullyEncoded);
    auto *body = new QWidget;
    body->setObjectName(QStringLiteral("consentAddressBody"));
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(palette::spacing::kMedium);
    column->addWidget(plainLabel(QStringLiteral("No web browser opened on this computer. Open this address in a "
                                                "browser, sign in to Google and allow access; Tarvello connects "
                                                "Google Drive as soon as you do."),
        QStringLiteral("consentAddressIntroLabel"), "body"));
    auto *row = new QHBoxLayout;
    row->setSpacing(palette::spacing::kSmall);
    auto *field = new QLineEdit(text);
    field->setObjectName(QStringLiteral("consentAddressField"));
    field->setReadOnly(true);
    field->setAccessibleName(QStringLiteral("Google sign-in address"));
    field->setCursorPosition(0);
    row->addWidget(field, 1);
    auto *copy = outlineButton(QStringLiteral("Copy Address"), QStringLiteral("copyConsentAddressButton"));
    auto *copied = plainLabel(QString(), QStringLiteral("consentAddressCopiedLabel"), "successText");
    copied->setWordWrap(false);
    QObject::connect(copy, &QPushButton::clicked, copied, [text, copied] {
        QGuiApplication::clipboard()->setText(text);
        copied->setText(QStringLiteral("Copied. Paste it into your browser's address bar."));
    });
    row->addWidget(copy);
    column->addLayout(row);
    column->addWidget(copied);

    BackupDialogContent content;
    content.objectName = QStringLiteral("consentAddressDialog");
    content.icon = QStringLiteral("⟲");
    content.iconColour = palette::brand::kLink;
    content.title = QStringLiteral("Open Google Sign-In");
    content.body = body;
    content.buttons = { { QStringLiteral("Close"), QStringLiteral("closeConsentAddressButton"), std::nullopt, false } };
    content.focusButton = 0;
    QFuture<bool> answer = BackupDialog::ask(context, std::move(content));
    // The address is what the user came for: the keyboard starts on Copy.
    copy->setFocus(Qt::OtherFocusReason);
    return answer;
}

} // namespace tarvello
