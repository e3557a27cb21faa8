// The Google Drive consent dialog.
#include "features/backup/presentation/explicit_consent_dialog.h"

#include "core/theme/palette.h"
#include "features/backup/presentation/backup_widgets.h"

#include <QtWidgets/QGridLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QVBoxLayout>

namespace tarvello {

namespace {

// One feature of the consent: an icon, a bold title and a grey text.
void addFeatureRow(
    QGridLayout *rows, int row, const QString &name, const QString &icon, const QString &title, const QString &text)
{
    auto *mark = plainLabel(icon, name + QStringLiteral("IconLabel"), "accentTile");
    mark->setWordWrap(false);
    mark->setAlignment(Qt::AlignCenter);
    mark->setFixedSize(34, 34);
    // Each feature takes two grid rows, the title in row * 2 and the text in row * 2 + 1, and the
    // icon spans both. Feature 2 therefore fills grid rows 4 and 5. Feature numbers must be
    // distinct, or two features would share the same cells.
    rows->addWidget(mark, row * 2, 0, 2, 1, Qt::AlignTop);
    auto *heading = plainLabel(title, name + QStringLiteral("TitleLabel"), "heading");
    heading->setStyleSheet(QStringLiteral("font-weight: %1;").arg(palette::font::kBold));
    rows->addWidget(heading, row * 2, 1);
    rows->addWidget(plainLabel(text, name + QStringLiteral("TextLabel"), "faint"), row * 2 + 1, 1);
}

// The widget is built without a parent and handed back bare, so the caller has to pass it on at
// once; show() does so through the dialog's content. The column layout belongs to the widget from
// its constructor on.
QWidget *consentBody()
{
    auto *body = new QWidget;
    body->setObjectName(QStringLiteral("consentBody"));
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(palette::spacing::kMedium);
    column->addWidget(plainLabel(
        QStringLiteral(
            "Tarvello stores your business accounting data safely inside your personal Google Drive account."),
        QStringLiteral("consentIntroLabel"), "body"));
    auto *rows = new QGridLayout;
    rows->setHorizontalSpacing(palette::spacing::kMedium);
    rows->setVerticalSpacing(2);
    // The text column takes all the spare width, so the icon column stays as narrow as its 34
    // pixel tiles.
    rows->setColumnStretch(1, 1);
    addFeatureRow(rows, 0, QStringLiteral("privateFeature"), QStringLiteral("🔒"),
        QStringLiteral("100% Private & Hidden"),
        QStringLiteral("Backups reside in Google Drive's private AppData folder. It will never clutter your personal "
                       "files."));
    // Drive copies go straight to the user's account, but the shop's backups also go to the
    // Tarvello Cloud Vault: the row says so rather than promising no server storage.
    addFeatureRow(rows, 1, QStringLiteral("directFeature"), QStringLiteral("🛡"),
        QStringLiteral("Direct to Your Google Account"),
        QStringLiteral("Drive copies move directly between this computer and your Google account. Your shop's "
                       "Tarvello Cloud Vault backup is kept separately."));
    addFeatureRow(rows, 2, QStringLiteral("recoveryFeature"), QStringLiteral("⟲"), QStringLiteral("Disaster Recovery"),
        QStringLiteral("If your device is lost or changed, restore your invoices, contacts, and stock with a single "
                       "tap."));
    // Until this call the grid has no parent. Adding it to the column gives the grid to the body
    // and makes its labels children of the body, so they are shown and deleted with it.
    column->addLayout(rows);
    return body;
}

} // namespace

QFuture<bool> ExplicitConsentDialog::show(QWidget *context)
{
    BackupDialogContent content;
    content.objectName = QStringLiteral("explicitConsentDialog");
    content.icon = QStringLiteral("⟲");
    content.iconColour = palette::brand::kLink;
    content.title = QStringLiteral("Google Drive Backup");
    content.body = consentBody();
    content.buttons = {
        { QStringLiteral("Cancel"), QStringLiteral("cancelConsentButton"), std::nullopt, false },
        { QStringLiteral("Authorize & Connect"), QStringLiteral("authorizeButton"), palette::brand::kLink, true },
    };
    // The index counts from 0 in the list above, so 1 is the authorizing button. It has to follow
    // if the buttons are reordered.
    content.focusButton = 1;
    content.locked = true;
    // The content is moved into the dialog and must not be read afterwards.
    return BackupDialog::ask(context, std::move(content));
}

} // namespace tarvello
