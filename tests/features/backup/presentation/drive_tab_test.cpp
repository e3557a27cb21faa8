// The Drive tab of the backup card and the Drive restore sheet by keyboard, over the Drive
// holder on a double of its backend: the paused link, the consent, the holder's messages,
// the sheet's candidates, its lock while restoring and its outcomes.
#include "backup_ui_test_support.h"

#include "core/presentation/app_lock/pin_form_dialog.h"
#include "core/services/security/app_lock_service.h"
#include "core/services/security/staff_session.h"
#include "core/theme/app_theme.h"
#include "core/theme/palette.h"
#include "features/backup/data/drive_auth_exception.h"
#include "features/backup/data/other_shop_backup.h"
#include "features/backup/domain/drive_backup_bloc.h"
#include "features/backup/presentation/backup_widgets.h"
#include "features/backup/presentation/cloud_backup_card.h"
#include "features/backup/presentation/consent_address_dialog.h"
#include "features/backup/presentation/drive_restore_sheet.h"
#include "features/inventory/presentation/bloc/product_bloc.h"
#include "support/screenshots.h"
#include "support/test_support.h"
#include "support/widget_checks.h"

#include <QtCore/QPromise>
#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>
#include <QtGui/QImage>
#include <QtGui/QPixmap>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QStackedWidget>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QVBoxLayout>

using namespace tarvello;
using tarvello::test::q;

namespace {

// Most calls are answered at once from the public fields, which a test sets before the holder
// asks. A restore stays pending until finishRestore() is called, so the progress views can be
// looked at, and a connect can be made to fail or to wait. The counters and lists record what
// reached the backend.
class FakeDriveBackend final : public DriveBackupBackend
{
public:
    QFuture<void> initialize() override { return QtFuture::makeReadyFuture(); }
    QFuture<void> connect() override
    {
        ++connects;
        // The failure is tested before the hold, so it wins when both are set. It is not cleared
        // after use: each further connect fails the same way until a test replaces it.
        if (connectFailure)
            return QtFuture::makeExceptionalFuture(connectFailure);
        // A held connect leaves `status` untouched. The test has to write the signed-in status
        // itself before it finishes the promise, or the holder will read that nothing is linked.
        if (holdConnect) {
            heldConnect = std::make_shared<QPromise<void>>();
            heldConnect->start();
            return heldConnect->future();
        }
        status.isSignedIn = true;
        status.email = connectEmail;
        return QtFuture::makeReadyFuture();
    }
    QFuture<void> disconnect() override
    {
        ++disconnects;
        // The e-mail is cleared with the rest, so after a disconnect the tab offers a new link and
        // not a paused one.
        status = {};
        return QtFuture::makeReadyFuture();
    }
    QFuture<DriveBackupStatus> getStatus() override { return QtFuture::makeReadyFuture(status); }
    QFuture<QList<DriveBackupItem>> listBackups() override
    {
        ++lists;
        return QtFuture::makeReadyFuture(backups);
    }
    QFuture<bool> restoreBackup(const QString &fileId, const QString &acceptedOtherShop) override
    {
        // Both lists grow together, so the same index in `restored` and `accepted` describes one
        // call. They are filled when the call arrives and so include restores that fail later.
        restored.append(fileId);
        accepted.append(acceptedOtherShop);
        heldRestore = std::make_shared<QPromise<bool>>();
        heldRestore->start();
        return heldRestore->future();
    }
    QFuture<bool> restoresOnConnect() override { return QtFuture::makeReadyFuture(restoreOnConnect); }
    QFuture<bool> backUpNow() override { return QtFuture::makeReadyFuture(true); }

    void finishRestore(std::exception_ptr failure = nullptr)
    {
        // The promise is moved out before it is finished, which leaves `heldRestore` null. Tests
        // can then wait for it to become non-null to see the next restore arrive, and a restore
        // started in answer to this one is not overwritten. A restore must be pending when this is
        // called.
        const auto held = std::move(heldRestore);
        if (failure)
            held->setException(failure);
        else
            held->addResult(true);
        held->finish();
    }

    // The e-mail together with isSignedIn gives the three states of the tab: no e-mail means no
    // link, an e-mail without a sign-in is a paused link, and both mean connected.
    DriveBackupStatus status;
    QString connectEmail = QStringLiteral("gupta.kirana@gmail.com");
    QList<DriveBackupItem> backups;
    std::exception_ptr connectFailure;
    bool holdConnect = false;
    bool restoreOnConnect = false;
    int connects = 0;
    int disconnects = 0;
    int lists = 0;
    QStringList restored;
    QStringList accepted; // the other shop agreed to, beside each restored id
    std::shared_ptr<QPromise<void>> heldConnect;
    std::shared_ptr<QPromise<bool>> heldRestore;
};

DriveBackupItem item(const QString &id, const QString &name, int day)
{
    DriveBackupItem made;
    made.id = id;
    made.name = name;
    // Size and date both follow from the day, so that items are easy to tell apart. Day 7 gives 7
    // × 2048 = 14336 bytes, shown as "14.0 KB", on 07 Mar 2026 at 02:07 PM.
    made.size = 2048 * day;
    made.modifiedTime = QDateTime(QDate(2026, 3, day), QTime(14, 7));
    return made;
}

class DriveTabTest : public test::BackupUiTest
{
protected:
    void SetUp() override
    {
        BackupUiTest::SetUp();
        backend = std::make_shared<FakeDriveBackend>();
    }
    void TearDown() override
    {
        // The card holds a raw pointer to the Drive holder, so the window that owns the card is
        // destroyed before `bloc`. The base class resets the window again, which does nothing by
        // then.
        card = nullptr;
        window.reset();
        bloc.reset();
        BackupUiTest::TearDown();
    }
    // The holder started with the backend's status.
    void startHolder()
    {
        DriveBackupBloc::Deps deps;
        deps.backend = backend;
        // This stands in for the application's own reaction to restored data. It is counted apart
        // from `holders->loads`, which records the reloads of the shared holders.
        deps.dataReloaded = [this] { ++callbackReloads; };
        bloc = std::make_unique<DriveBackupBloc>(std::move(deps));
        bloc->add(DriveBackupInitEvent {});
        settle();
    }
    void settle()
    {
        // The wait is entered only while the holder is busy, because an idle holder would not send
        // the signal and the full two seconds would be lost. Without a holder just the pending
        // events are handled.
        if (bloc && bloc->isBusy()) {
            QSignalSpy idle(bloc.get(), &DriveBackupBloc::idle);
            idle.wait(2000);
        }
        test::drainEvents();
    }
    CloudBackupCard *openDriveTab()
    {
        // The holder reads the backend's status when it starts, so a test has to set
        // `backend->status` before this call. A change made later needs another
        // DriveBackupInitEvent to be seen.
        if (!bloc)
            startHolder();
        QWidget *host = screenWindow();
        auto *layout = new QVBoxLayout(host);
        BackupServices with = services();
        // The fixture's services come without a Drive holder; this line is what connects the card
        // to the fake backend.
        with.drive = bloc.get();
        card = new CloudBackupCard(std::move(with), host);
        layout->addWidget(card);
        card->show();
        auto *tabs = card->findChild<QTabWidget *>(q("backupTabWidget"));
        // The card opens on the vault tab, so one Ctrl+Tab leads to the Drive tab. The check below
        // reports a changed tab order here and not as a puzzling failure later in the test.
        tabs->setFocus();
        QTest::keyClick(tabs, Qt::Key_Tab, Qt::ControlModifier);
        EXPECT_EQ(tabs->currentIndex(), CloudBackupCard::kDriveTab);
        return card;
    }
    QWidget *page(const char *name) const { return card->findChild<QWidget *>(QLatin1String(name)); }
    QWidget *currentDriveView() const
    {
        // The Drive tab switches between stacked pages. Tests ask for the current page again after
        // each change of state, because a pointer taken earlier still names the page that was
        // left.
        auto *views = card->findChild<QWidget *>(q("driveBackupView"))->findChild<QStackedWidget *>();
        return views->currentWidget();
    }
    template<typename T = QWidget> T *in(QWidget *root, const char *name) const
    {
        // A null root gives null, so lookups can be chained; pressByKeyboard() then answers false
        // and the test's ASSERT stops it.
        return root ? root->findChild<T *>(QLatin1String(name)) : nullptr;
    }
    QString labelText(QWidget *root, const char *name) const
    {
        auto *label = in<QLabel>(root, name);
        return label ? label->text() : q("<none>");
    }
    DriveRestoreSheet *openSheet()
    {
        auto *restore = in<QPushButton>(currentDriveView(), "restoreFromDriveButton");
        EXPECT_TRUE(test::pressByKeyboard(restore));
        DriveRestoreSheet *sheet = nullptr;
        // QTRY_VERIFY leaves the enclosing function with a plain return when it fails, which does
        // not compile in a function that returns a pointer. Inside the lambda it just ends the
        // lambda, and `sheet` stays null for the caller to check.
        [&] {
            QTRY_VERIFY(
                (sheet = qobject_cast<DriveRestoreSheet *>(test::shownTopLevel(q("driveRestoreSheet")))) != nullptr);
        }();
        // The sheet asks for the list of backups when it opens; this lets that request finish so
        // that the sheet shows its result.
        settle();
        return sheet;
    }

    std::shared_ptr<FakeDriveBackend> backend;
    std::unique_ptr<DriveBackupBloc> bloc;
    CloudBackupCard *card = nullptr;
    int callbackReloads = 0;
};

TEST_F(DriveTabTest, WithoutALinkTheTabOffersToConnect)
{
    openDriveTab();
    QWidget *view = currentDriveView();
    EXPECT_EQ(view->objectName(), q("driveNotConnectedView"));
    // The banner belongs to the same page as the paused link, so it exists here too and is merely
    // hidden.
    EXPECT_TRUE(in(view, "drivePausedBanner")->isHidden());
    EXPECT_EQ(in<QPushButton>(view, "connectDriveButton")->text(), q("Connect Google Drive"));
    test::saveScreenshot(screenWindow(), q("cloud_backup_drive_not_connected"));
}

TEST_F(DriveTabTest, AKnownEmailWhileDisconnectedIsAPausedLinkThatResumesWithoutConsent)
{
    // An e-mail without isSignedIn is what makes the link count as paused.
    backend->status.email = QStringLiteral("gupta.kirana@gmail.com");
    openDriveTab();
    QWidget *view = currentDriveView();
    ASSERT_EQ(view->objectName(), q("driveNotConnectedView"));
    EXPECT_FALSE(in(view, "drivePausedBanner")->isHidden());
    EXPECT_EQ(
        labelText(view, "drivePausedBannerTextLabel"), q("Linked: gupta.kirana@gmail.com (Paused • Tap Resume Sync)"));
    auto *resume = in<QPushButton>(view, "connectDriveButton");
    EXPECT_EQ(resume->text(), q("Resume Sync"));
    test::saveScreenshot(screenWindow(), q("cloud_backup_drive_paused"));
    ASSERT_TRUE(test::pressByKeyboard(resume));
    settle();
    EXPECT_EQ(backend->connects, 1);
    // The owner agreed when the account was first linked, so resuming must go straight to the
    // backend. The count above would also be 1 if the question had flashed up, hence this separate
    // check.
    EXPECT_EQ(test::shownTopLevel(q("explicitConsentDialog")), nullptr);
    QTRY_COMPARE(currentDriveView()->objectName(), q("driveConnectedView"));
}

TEST_F(DriveTabTest, DecliningTheConsentSendsNothingAndConnectingShowsItsProgress)
{
    openDriveTab();
    auto *connectButton = in<QPushButton>(currentDriveView(), "connectDriveButton");
    ASSERT_TRUE(test::pressByKeyboard(connectButton));
    BackupDialog *consent = nullptr;
    // The dialog may open after the key press has been handled, so the test polls for it. The
    // assignment inside the condition keeps the pointer for the steps that follow.
    QTRY_VERIFY((consent = test::shownDialog(q("explicitConsentDialog"))) != nullptr);
    EXPECT_EQ(labelText(consent, "directFeatureTitleLabel"), q("Direct to Your Google Account"));
    EXPECT_EQ(labelText(consent, "directFeatureTextLabel"),
        q("Drive copies move directly between this computer and your Google account. Your shop's Tarvello Cloud "
          "Vault backup is kept separately."));
    test::saveScreenshot(consent, q("drive_consent_dialog"));
    // Neither Escape nor a click outside answers it.
    QTest::keyClick(consent, Qt::Key_Escape);
    // The point (3, 3) lies in the corner of the dialog's widget, outside the panel in its middle.
    // The short wait afterwards gives a wrong closing time to happen.
    QTest::mouseClick(consent, Qt::LeftButton, {}, QPoint(3, 3));
    QTest::qWait(30);
    ASSERT_TRUE(consent->isVisible());
    ASSERT_TRUE(test::pressByKeyboard(in<QPushButton>(consent, "cancelConsentButton")));
    QTRY_VERIFY(test::shownDialog(q("explicitConsentDialog")) == nullptr);
    settle();
    // Checked after settle(), so that a connect sent in spite of the refusal would have reached
    // the backend.
    EXPECT_EQ(backend->connects, 0);

    // With the connect held, "Connecting..." stays on screen long enough to be checked; an instant
    // answer would pass straight to the connected view.
    backend->holdConnect = true;
    ASSERT_TRUE(test::pressByKeyboard(connectButton));
    QTRY_VERIFY((consent = test::shownDialog(q("explicitConsentDialog"))) != nullptr);
    // Enter answers the focused "Authorize & Connect".
    test::keyOn(consent, Qt::Key_Return);
    QTRY_COMPARE(backend->connects, 1);
    QTRY_COMPARE(connectButton->text(), q("Connecting..."));
    EXPECT_FALSE(connectButton->isEnabled());
    // The page does not change before the backend has answered.
    EXPECT_EQ(currentDriveView()->objectName(), q("driveNotConnectedView"));
    test::saveScreenshot(screenWindow(), q("cloud_backup_drive_connecting"));
    // The held connect does not sign in by itself, so the status is written first and the promise
    // finished second. In the other order the holder could read the old status and stay
    // disconnected.
    backend->status = { true, backend->connectEmail, std::nullopt, std::nullopt };
    backend->heldConnect->finish();
    QTRY_COMPARE(currentDriveView()->objectName(), q("driveConnectedView"));
    QTRY_COMPARE(test::floatingText(card), q("Connected to Google Drive successfully!"));
    EXPECT_EQ(test::floatingColour(card), palette::state::kSuccess);
}

// No browser opened: the sign-in's address is there to copy from the keyboard, whole.
// In the smallest window the program allows, light and dark, the consent reads whole:
// "Authorize & Connect" keeps its "&" and its room, no text is cut, the panel stays inside
// the window and its title stands out from it.
TEST_F(DriveTabTest, TheConsentReadsWholeInTheSmallestWindowInBothThemes)
{
    // The size is set before the card is opened, so that the consent is laid out over a window of
    // 1280 by 720 from the start.
    screenWindow()->resize(1280, 720);
    openDriveTab();
    for (const bool dark : { false, true }) {
        SCOPED_TRACE(dark ? "dark" : "light");
        test::ScopedAppTheme theme(dark);
        ASSERT_TRUE(test::pressByKeyboard(in<QPushButton>(currentDriveView(), "connectDriveButton")));
        BackupDialog *consent = nullptr;
        QTRY_VERIFY((consent = test::shownDialog(q("explicitConsentDialog"))) != nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(consent));
        // Layouts are redone through posted events. Delivering them now makes the sizes and
        // positions measured below final.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        auto *authorize = in<QPushButton>(consent, "authorizeButton");
        ASSERT_NE(authorize, nullptr);
        EXPECT_EQ(test::shownText(authorize->text()), q("Authorize & Connect"));
        EXPECT_EQ(test::loneAmpersands(consent), QStringList());
        for (QPushButton *button : consent->findChildren<QPushButton *>()) {
            // A button narrower than its size hint would cut its label. The second check looks at
            // the drawn pixels, where text can touch the edge even when the width is formally
            // enough.
            EXPECT_GE(button->width(), button->sizeHint().width()) << button->text().toStdString();
            EXPECT_FALSE(test::inkTouchesSides(button)) << button->text().toStdString();
        }
        EXPECT_EQ(test::clippedTexts(consent->content()), QStringList());
        // The dialog's widget is larger than its panel, so the panel's rectangle is tested against
        // the whole widget, starting at its own origin.
        EXPECT_TRUE(QRect(QPoint(), consent->size()).contains(consent->content()->geometry()));
        EXPECT_TRUE(test::showsTexts(consent->content(),
            { q("Google Drive Backup"), q("100% Private & Hidden"), q("Cancel"), q("Authorize & Connect") }));
        const QImage shot = consent->grab().toImage();
        // 4.5:1 is the WCAG AA minimum for text of normal size. The contrast is measured on the
        // rendered image, so it takes in the background that is really behind the label.
        EXPECT_GE(test::renderedContrast(shot, consent, in<QLabel>(consent, "privateFeatureTitleLabel")), 4.5);
        test::saveScreenshotAsShown(consent, q("drive_consent_1280x720_") + (dark ? q("dark") : q("light")));
        // The consent has to be answered and gone before the next round, or the second theme would
        // be checked on a dialog built under the first.
        ASSERT_TRUE(test::pressByKeyboard(in<QPushButton>(consent, "cancelConsentButton")));
        QTRY_VERIFY(test::shownDialog(q("explicitConsentDialog")) == nullptr);
    }
    EXPECT_EQ(backend->connects, 0);
}

TEST_F(DriveTabTest, TheSignInAddressCanBeCopiedWhenNoBrowserOpens)
{
    openDriveTab();
    // The state contains an escaped plus sign. Shown or copied in decoded form, "%2B" could turn
    // into "+", which a server may read as a space, so field and clipboard are compared with the
    // fully encoded address.
    const QUrl address(q("https://accounts.google.com/o/oauth2/auth?client_id=shop&scope=drive.appdata&state=x%2By"));
    ConsentAddressDialog::show(card, address);
    BackupDialog *dialog = nullptr;
    QTRY_VERIFY((dialog = test::shownDialog(q("consentAddressDialog"))) != nullptr);
    auto *field = in<QLineEdit>(dialog, "consentAddressField");
    EXPECT_EQ(field->text(), address.toString(QUrl::FullyEncoded));
    EXPECT_TRUE(field->isReadOnly());
    auto *copy = in<QPushButton>(dialog, "copyConsentAddressButton");
    // The copy button gets the focus when the dialog opens, so one press of Space is enough to
    // copy.
    QTRY_VERIFY(copy->hasFocus());
    // Clearing the clipboard first makes sure that the text found there afterwards was put there
    // by the button.
    QGuiApplication::clipboard()->clear();
    test::keyOn(dialog, Qt::Key_Space);
    QTRY_COMPARE(QGuiApplication::clipboard()->text(), address.toString(QUrl::FullyEncoded));
    EXPECT_FALSE(labelText(dialog, "consentAddressCopiedLabel").isEmpty());
    EXPECT_TRUE(dialog->isVisible()); // copying does not close it
    test::saveScreenshot(dialog, q("drive_consent_address_dialog"));
    ASSERT_TRUE(test::pressByKeyboard(in<QPushButton>(dialog, "closeConsentAddressButton")));
    QTRY_VERIFY(test::shownDialog(q("consentAddressDialog")) == nullptr);
}

// The card's banners and text buttons read on what they are drawn on, light and dark: the
// banners' own green and amber stood at 2.1:1 and 2.6:1 on their tints in light, and the
// fixed blue and red links at 3.9:1 and 4.3:1 on the dark page.
TEST_F(DriveTabTest, TheBannersAndTextButtonsReadInBothThemes)
{
    struct Case
    {
        bool linked; // connected, or a paused link
        int tab;
        QList<const char *> texts;
    };
    // The linked case comes last, because the holder is switched to the connected state on the way
    // and the loop never switches it back.
    const QList<Case> cases {
        { false, CloudBackupCard::kDriveTab, { "drivePausedBannerTextLabel" } },
        { false, CloudBackupCard::kVaultTab, { "vaultAutomationBannerTextLabel", "restoreZipButton" } },
        { true, CloudBackupCard::kDriveTab, { "disconnectDriveButton" } },
    };
    backend->status.email = QStringLiteral("gupta.kirana@gmail.com");
    openDriveTab();
    auto *tabs = card->findChild<QTabWidget *>(q("backupTabWidget"));
    for (const Case &row : cases) {
        if (row.linked && !backend->status.isSignedIn) {
            // The e-mail is kept and the sign-in added, which turns the paused link into a
            // connected one. The holder does not notice a changed backend by itself, so the init
            // event makes it read the status again.
            backend->status = { true, *backend->status.email, QDateTime(QDate(2026, 3, 14), QTime(9, 0)), 1048576 };
            bloc->add(DriveBackupInitEvent {});
            settle();
        }
        tabs->setCurrentIndex(row.tab);
        for (const bool dark : { false, true }) {
            test::ScopedAppTheme theme(dark);
            // One image per theme serves all the names of the row. It is taken after the theme is
            // applied, since the colours are read from its pixels.
            const QImage shot = screenWindow()->grab().toImage();
            for (const char *name : row.texts) {
                auto *widget = card->findChild<QWidget *>(QLatin1String(name));
                ASSERT_NE(widget, nullptr) << name;
                // A hidden widget has no pixels of its own in the image, and its contrast would be
                // measured on whatever is drawn there instead.
                ASSERT_TRUE(widget->isVisible()) << name;
                EXPECT_GE(test::renderedContrast(shot, screenWindow(), widget), 4.5)
                    << (dark ? "dark " : "light ") << name;
            }
        }
    }
}

TEST_F(DriveTabTest, TheConnectedViewShowsTheLinkAndDisconnectsAfterAsking)
{
    backend->status
        = { true, QStringLiteral("gupta.kirana@gmail.com"), QDateTime(QDate(2026, 3, 14), QTime(9, 0)), 1048576 };
    openDriveTab();
    QWidget *view = currentDriveView();
    ASSERT_EQ(view->objectName(), q("driveConnectedView"));
    EXPECT_EQ(labelText(view, "driveEmailLabel"), q("gupta.kirana@gmail.com"));
    // 1048576 bytes is exactly 1024 × 1024 and so reads "1.00 MB".
    EXPECT_EQ(labelText(view, "driveSizeLabel"), q("1.00 MB (Max 1 GB)"));
    EXPECT_EQ(labelText(view, "lastDriveBackupLabel"), bloc->state().formattedLastSynced());
    for (const char *name :
        { "refreshDriveButton", "syncDriveButton", "restoreFromDriveButton", "disconnectDriveButton" })
        EXPECT_TRUE(test::tabTo(in(view, name))) << name;
    test::saveScreenshot(screenWindow(), q("cloud_backup_drive_connected"));
    // The refresh is measured as a difference, so the test does not depend on how many times the
    // list was read while the tab was opening.
    const int listsBefore = backend->lists;
    ASSERT_TRUE(test::pressByKeyboard(in<QAbstractButton>(view, "refreshDriveButton")));
    settle();
    EXPECT_EQ(backend->lists, listsBefore + 1);

    ASSERT_TRUE(test::pressByKeyboard(in<QPushButton>(view, "disconnectDriveButton")));
    BackupDialog *question = nullptr;
    QTRY_VERIFY((question = test::shownDialog(q("disconnectDriveDialog"))) != nullptr);
    // Escape has to count as a no. The backend's counter is still 0 after settle(), and only the
    // confirming button in the second round raises it.
    QTest::keyClick(question, Qt::Key_Escape);
    settle();
    EXPECT_EQ(backend->disconnects, 0);
    ASSERT_TRUE(test::pressByKeyboard(in<QPushButton>(view, "disconnectDriveButton")));
    QTRY_VERIFY((question = test::shownDialog(q("disconnectDriveDialog"))) != nullptr);
    ASSERT_TRUE(test::pressByKeyboard(in<QPushButton>(question, "confirmDisconnectButton")));
    QTRY_COMPARE(backend->disconnects, 1);
    // The fake clears the e-mail on disconnecting, so the tab returns to the page that offers a
    // link.
    QTRY_COMPARE(currentDriveView()->objectName(), q("driveNotConnectedView"));
    QTRY_COMPARE(test::floatingText(card), q("Google Drive disconnected."));
}

TEST_F(DriveTabTest, ACancelledOrClosedSignInIsSilentAndOtherErrorsShowInRed)
{
    // With the e-mail known the press goes to the backend without the consent dialog, so the
    // failure set below is met directly.
    backend->status.email = QStringLiteral("gupta.kirana@gmail.com");
    openDriveTab();
    auto *resume = in<QPushButton>(currentDriveView(), "connectDriveButton");
    backend->connectFailure = std::make_exception_ptr(DriveAuthException(QStringLiteral("popup_closed by the user")));
    ASSERT_TRUE(test::pressByKeyboard(resume));
    settle();
    // The failure did reach the holder. Without this check, the empty message below could also
    // mean that nothing had been tried.
    ASSERT_EQ(bloc->state().status, DriveStatus::error);
    EXPECT_EQ(test::floatingText(card), QString());
    // With the e-mail known the error shows the connected view; the next tries come from
    // the holder's own connect.
    backend->connectFailure
        = std::make_exception_ptr(DriveAuthException(QStringLiteral("Sign-in was cancelled in the browser")));
    bloc->add(DriveBackupConnectEvent {});
    settle();
    EXPECT_EQ(test::floatingText(card), QString());
    // The exception type differs from the two before and its text speaks of no closing or
    // cancelling, so this one has to be shown to the user.
    backend->connectFailure = std::make_exception_ptr(NetworkException(QStringLiteral("Google is not reachable")));
    bloc->add(DriveBackupConnectEvent {});
    settle();
    QTRY_COMPARE(test::floatingText(card), q("Google is not reachable"));
    EXPECT_EQ(test::floatingColour(card), palette::state::kError);
}

TEST_F(DriveTabTest, ARestoreOnConnectReloadsBeforeItsMessageAndRestoringDoesNot)
{
    backend->status.email = QStringLiteral("gupta.kirana@gmail.com");
    // The backend reports that connecting should bring the data back, so the holder starts a
    // restore by itself. The fake holds it until finishRestore(), with the progress message on
    // screen meanwhile.
    backend->restoreOnConnect = true;
    backend->backups = { item(q("live"), q("dodivur_udazir.zip"), 5) };
    openDriveTab();
    // What the screen showed when the reload ran.
    QString shownAtReload = q("<no reload>");
    ASSERT_TRUE(test::pressByKeyboard(in<QPushButton>(currentDriveView(), "connectDriveButton")));
    QTRY_COMPARE(test::floatingText(card), q("Restoring business items & sales from Google Drive..."));
    holders->settle();
    // Nothing may reload while the restore is still running. It also means that the entries
    // counted at the end all come from after it.
    EXPECT_TRUE(holders->loads.isEmpty());
    // The message is noted at the first change of the product holder's state, and later changes
    // are ignored. Still finding the progress text at that point proves that the reload begins
    // before the success message is shown.
    QObject::connect(holders->products, &ProductBloc::stateChanged, &holders->root, [&shownAtReload, this] {
        if (shownAtReload == q("<no reload>"))
            shownAtReload = test::floatingText(card);
    });
    backend->finishRestore();
    QTRY_COMPARE(test::floatingText(card), q("Connected & restored all items and invoices from Google Drive!"));
    EXPECT_EQ(shownAtReload, q("Restoring business items & sales from Google Drive..."));
    holders->settle();
    // Seven entries are one load per shared holder: six reported by signals and the settings
    // holder by its lookup. A second reload would raise the number.
    EXPECT_EQ(holders->loads.size(), 7);
    EXPECT_EQ(callbackReloads, 1);
}

TEST(DriveRestoreCandidates, FollowTheLiveAndThePreviousSnapshot)
{
    const DriveBackupItem live = item(q("live"), q("dodivur_udazir.zip"), 5);
    const DriveBackupItem kept = item(q("kept"), q("vedurir_odezeriz.zip"), 4);
    const DriveBackupItem archive = item(q("arch"), q("dodivur_udazir_archive_20260306.zip"), 6);
    const DriveBackupItem branch = item(q("branch"), q("dodivur_udazir_branch_pc2.zip"), 7);
    struct Case
    {
        const char *name;
        QList<DriveBackupItem> list;
        std::optional<QString> latest, previous;
    };
    // The file with the id "live" is the latest one when it is present, otherwise the first in the
    // list is. The previous one comes from after the latest: in { archive, live } the archive
    // stands before it and is not offered, while in { live, branch } the branch is.
    const QList<Case> cases {
        { "empty", {}, std::nullopt, std::nullopt },
        { "oneFile", { branch }, q("branch"), std::nullopt },
        { "noLiveFile", { branch, archive }, q("branch"), q("arch") },
        { "archiveBeforeLive", { archive, live }, q("live"), std::nullopt },
        { "liveAndKept", { archive, live, kept }, q("live"), q("kept") },
        { "liveFirstThenOther", { live, branch }, q("live"), q("branch") },
    };
    for (const Case &row : cases) {
        const DriveRestoreCandidates found = DriveRestoreCandidates::of(row.list);
        // The picks are reduced to optional ids, so that a missing pick compares equal to
        // std::nullopt and is not dereferenced.
        EXPECT_EQ(found.latest ? std::optional(found.latest->id) : std::nullopt, row.latest) << row.name;
        EXPECT_EQ(found.previous ? std::optional(found.previous->id) : std::nullopt, row.previous) << row.name;
    }
}

TEST_F(DriveTabTest, AnEmptyListShowsTheEmptyViewAndOneFileOnlyTheLatestCard)
{
    // The sign-in is there but `backups` stays empty, so the sheet opens and has nothing to offer.
    backend->status = { true, QStringLiteral("gupta.kirana@gmail.com"), std::nullopt, std::nullopt };
    openDriveTab();
    DriveRestoreSheet *sheet = openSheet();
    ASSERT_NE(sheet, nullptr);
    ASSERT_NE(in(sheet, "driveEmptyView"), nullptr);
    EXPECT_EQ(labelText(sheet, "emptyTitleLabel"), q("No Cloud Backups Found"));
    test::saveScreenshot(sheet, q("drive_restore_sheet_empty"));
    // Escape closes the sheet when nothing runs.
    test::keyOn(sheet, Qt::Key_Escape);
    // The first sheet must be gone before the next is opened, because openSheet() finds it by its
    // object name.
    QTRY_VERIFY(test::shownTopLevel(q("driveRestoreSheet")) == nullptr);

    // The backend is changed between the two openings, so the second sheet has to ask for the list
    // anew to show the file.
    backend->backups = { item(q("branch"), q("dodivur_udazir_branch_pc2.zip"), 7) };
    sheet = openSheet();
    ASSERT_NE(sheet, nullptr);
    QTRY_VERIFY(in(sheet, "latestSnapshotCard") != nullptr);
    EXPECT_EQ(in(sheet, "previousSnapshotCard"), nullptr);
    // The item of day 7 has 7 × 2048 = 14336 bytes, and 14336 / 1024 = 14.0 KB.
    EXPECT_EQ(labelText(sheet, "latestSnapshotCardLineLabel"), q("07 Mar 2026, 02:07 PM • 14.0 KB"));
}

TEST_F(DriveTabTest, TheSheetRestoresByKeyboardCannotBeClosedMeanwhileAndReportsSuccess)
{
    backend->status = { true, QStringLiteral("gupta.kirana@gmail.com"), std::nullopt, std::nullopt };
    // Neither file is the live one, so the first becomes the latest snapshot and the second the
    // previous. The fallback button must therefore restore "arch".
    backend->backups = { item(q("branch"), q("dodivur_udazir_branch_pc2.zip"), 7), item(q("arch"), q("older.zip"), 3) };
    openDriveTab();
    DriveRestoreSheet *sheet = openSheet();
    ASSERT_NE(sheet, nullptr);
    QTRY_VERIFY(in(sheet, "previousSnapshotCard") != nullptr);
    test::saveScreenshot(sheet, q("drive_restore_sheet_list"));
    ASSERT_TRUE(test::pressByKeyboard(in<QPushButton>(sheet, "restoreFallbackButton")));
    BackupDialog *confirm = nullptr;
    QTRY_VERIFY((confirm = test::shownDialog(q("confirmFallbackRestoreDialog"))) != nullptr);
    ASSERT_TRUE(test::pressByKeyboard(in<QPushButton>(confirm, "confirmRestoreButton")));
    QTRY_COMPARE(backend->restored, QStringList { q("arch") });
    QTRY_VERIFY(in(sheet, "driveRestoringView") != nullptr);
    test::saveScreenshot(sheet, q("drive_restore_sheet_restoring"));
    // Three ways out are tried while the restore is pending: Escape, a click outside the panel and
    // close() from code. Each has to be refused, as the database is being replaced meanwhile.
    QTest::keyClick(sheet, Qt::Key_Escape);
    QTest::mouseClick(sheet, Qt::LeftButton, {}, QPoint(3, 3));
    sheet->close();
    QTest::qWait(30);
    ASSERT_TRUE(sheet->isVisible());
    holders->settle();
    // Loads from opening the tab are finished and dropped here, so those counted below belong to
    // the restore.
    holders->loads.clear();
    backend->finishRestore();
    BackupDialog *told = nullptr;
    QTRY_VERIFY((told = test::shownDialog(q("restoreSuccessDialog"))) != nullptr);
    // The sheet has to be closed by the time the result is told; the success dialog stands on its
    // own.
    EXPECT_EQ(test::shownTopLevel(q("driveRestoreSheet")), nullptr);
    EXPECT_EQ(in<QLabel>(told, "dialogTextLabel")->text(), q("Database restored successfully! Restarting local data."));
    holders->settle();
    // The sheet and the card each reload; the holder's callback is the shell's.
    EXPECT_GE(holders->loads.count(q("ProductBloc")), 1);
    EXPECT_EQ(callbackReloads, 1);
    test::keyOn(told, Qt::Key_Return);
    QTRY_VERIFY(test::shownDialog(q("restoreSuccessDialog")) == nullptr);
}

// "Restore from Drive" asks for the master PIN before the sheet lists anything; a wrong
// one opens nothing and counts, in the owner's session and a member's alike.
TEST_F(DriveTabTest, ARestoreFromDriveWaitsForTheMasterPinInEverySession)
{
    // Both services are singletons that outlive the test. Putting them back in a destructor works
    // even when an ASSERT leaves the test early, so neither the PIN nor the session leaks into the
    // next test.
    struct Reset
    {
        ~Reset()
        {
            StaffSession::instance().resetForTests();
            AppLockService::instance().resetForTests();
        }
    } reset;
    AppLockService &lock = AppLockService::instance();
    lock.resetForTests();
    // With a master PIN set the sheet waits for an approval.
    lock.setMasterPin(q("2580"));
    backend->status = { true, QStringLiteral("gupta.kirana@gmail.com"), std::nullopt, std::nullopt };
    backend->backups = { item(q("latest"), q("latest.zip"), 7) };
    openDriveTab();
    for (const bool member : { false, true }) {
        SCOPED_TRACE(member ? "member" : "owner");
        ASSERT_TRUE(test::signInOwnerOrMember(member));
        auto *restore = in<QPushButton>(currentDriveView(), "restoreFromDriveButton");
        // The list may already have been read while the tab opened, so each round compares with
        // the count at its own start.
        const int listsBefore = backend->lists;

        ASSERT_TRUE(test::pressByKeyboard(restore));
        QTRY_VERIFY(test::shownApproval());
        test::typeMasterPin(q("1111"));
        QTRY_COMPARE(test::shownApproval()->message(), q("Incorrect PIN"));
        // Exactly 1 holds in both rounds, because the correct PIN at the end of the first sets the
        // counter back to 0.
        EXPECT_EQ(lock.failedAttempts(), 1);
        test::keyOn(test::shownApproval(), Qt::Key_Escape);
        QTRY_VERIFY(!test::shownApproval());
        // The sheet might open a moment after the prompt closes, so the test waits before it
        // claims that nothing came.
        QTest::qWait(50);
        EXPECT_EQ(test::shownTopLevel(q("driveRestoreSheet")), nullptr);
        // Not even the list of files may be requested before the approval.
        EXPECT_EQ(backend->lists, listsBefore);
        EXPECT_TRUE(backend->restored.isEmpty());

        ASSERT_TRUE(test::pressByKeyboard(restore));
        QTRY_VERIFY(test::shownApproval());
        test::typeMasterPin(q("2580"));
        QWidget *sheet = nullptr;
        QTRY_VERIFY((sheet = test::shownTopLevel(q("driveRestoreSheet"))) != nullptr);
        EXPECT_EQ(lock.failedAttempts(), 0);
        // The sheet's listing is allowed to finish first, so that Escape meets a sheet with
        // nothing running.
        settle();
        QTest::keyClick(sheet, Qt::Key_Escape);
        QTRY_COMPARE(test::shownTopLevel(q("driveRestoreSheet")), nullptr);
        EXPECT_TRUE(backend->restored.isEmpty());
    }
}

TEST_F(DriveTabTest, AFailedSheetRestoreClosesItAndSaysWhy)
{
    backend->status = { true, QStringLiteral("gupta.kirana@gmail.com"), std::nullopt, std::nullopt };
    backend->backups = { item(q("live"), q("dodivur_udazir.zip"), 5) };
    openDriveTab();
    DriveRestoreSheet *sheet = openSheet();
    ASSERT_NE(sheet, nullptr);
    QTRY_VERIFY(in(sheet, "restoreLatestButton") != nullptr);
    ASSERT_TRUE(test::pressByKeyboard(in<QPushButton>(sheet, "restoreLatestButton")));
    BackupDialog *confirm = nullptr;
    QTRY_VERIFY((confirm = test::shownDialog(q("confirmLatestRestoreDialog"))) != nullptr);
    ASSERT_TRUE(test::pressByKeyboard(in<QPushButton>(confirm, "confirmRestoreButton")));
    QTRY_COMPARE(backend->restored, QStringList { q("live") });
    holders->settle();
    // The list starts empty from here, so the later check shows that a failed restore reloads
    // nothing.
    holders->loads.clear();
    // The failure is passed through the pending restore. Its text reaches the dialog unchanged,
    // without a prefix.
    backend->finishRestore(std::make_exception_ptr(DriveAuthException(QStringLiteral("Download timed out"))));
    BackupDialog *told = nullptr;
    QTRY_VERIFY((told = test::shownDialog(q("restoreFailedDialog"))) != nullptr);
    EXPECT_EQ(test::shownTopLevel(q("driveRestoreSheet")), nullptr);
    EXPECT_EQ(in<QLabel>(told, "dialogTextLabel")->text(), q("Download timed out"));
    EXPECT_TRUE(holders->loads.isEmpty());
    test::saveScreenshot(told, q("drive_restore_failed"));
    QTest::keyClick(told, Qt::Key_Escape);
}

// A Drive file of another shop: the sheet asks a second time, naming both shops and the
// payment details; Escape keeps the sheet on its list with nothing restored, a yes
// restores the same file for exactly that shop.
TEST_F(DriveTabTest, AnotherShopsSnapshotAsksASecondTimeFromTheSheet)
{
    backend->status = { true, QStringLiteral("gupta.kirana@gmail.com"), std::nullopt, std::nullopt };
    backend->backups = { item(q("live"), q("dodivur_udazir.zip"), 5) };
    openDriveTab();
    DriveRestoreSheet *sheet = openSheet();
    ASSERT_NE(sheet, nullptr);
    // This is what the refusal carries about the file. The dialog takes the shop's name, its id
    // and the payment address from it, and the id is also what an agreement sends back to the
    // backend.
    BackupDescription theirs;
    theirs.shopId = q("shop-asha");
    theirs.shopName = q("Asha Kirana");
    theirs.upiId = q("asha@okaxis");

    // The refusing round comes first and leaves the sheet open, so the second round starts from
    // the same sheet. It also shows that the list can be used again after a declined question.
    for (const bool agree : { false, true }) {
        QTRY_VERIFY(in(sheet, "restoreLatestButton") != nullptr);
        ASSERT_TRUE(test::pressByKeyboard(in<QPushButton>(sheet, "restoreLatestButton")));
        BackupDialog *dialog = nullptr;
        QTRY_VERIFY((dialog = test::shownDialog(q("confirmLatestRestoreDialog"))) != nullptr);
        ASSERT_TRUE(test::pressByKeyboard(in<QPushButton>(dialog, "confirmRestoreButton")));
        // finishRestore() leaves the held promise null, so a non-null one here belongs to this
        // round's restore and not to the last one's.
        QTRY_VERIFY(backend->heldRestore != nullptr);
        // The refusal comes back as an exception of its own type, which is how the sheet tells a
        // question from a failure. The check below that no failure dialog is shown guards this.
        backend->finishRestore(
            std::make_exception_ptr(OtherShopBackupRefused(q("This backup belongs to another shop."), theirs)));
        QTRY_VERIFY((dialog = test::shownDialog(q("restoreOtherShopDialog"))) != nullptr);
        EXPECT_TRUE(in<QLabel>(dialog, "dialogTextLabel")
                        ->text()
                        .startsWith(q("This backup holds the books of \"Asha Kirana\" (shop-asha), not of your shop")));
        EXPECT_TRUE(in<QLabel>(dialog, "dialogTextLabel")->text().endsWith(q("UPI ID: asha@okaxis")));
        // The focus starts on the answer that changes nothing, so accepting books of another shop
        // takes a deliberate move.
        EXPECT_TRUE(in<QPushButton>(dialog, "cancelButton")->hasFocus());
        EXPECT_EQ(test::shownDialog(q("restoreFailedDialog")), nullptr);
        // Over the sheet (transparent itself) the question wears the sheet's light look.
        EXPECT_FALSE(OverlayDialog::isDark(sheet));
        EXPECT_TRUE(dialog->styleSheet().contains(AppTheme::lightTheme().formStyleSheet()));
        if (!agree) {
            test::saveScreenshot(dialog, q("drive_restore_other_shop"));
            QTest::keyClick(dialog, Qt::Key_Escape);
            QTRY_VERIFY(test::shownDialog(q("restoreOtherShopDialog")) == nullptr);
            QTest::qWait(30);
            EXPECT_EQ(backend->restored, QStringList { q("live") });
            // The first request names no accepted shop; the agreement may come only after the
            // question was answered.
            EXPECT_EQ(backend->accepted, QStringList { QString() });
            EXPECT_TRUE(sheet->isVisible()); // back on its list, nothing restored
            EXPECT_EQ(callbackReloads, 0);
            continue;
        }
        ASSERT_TRUE(test::pressByKeyboard(in<QPushButton>(dialog, "confirmRestoreButton")));
        // Three calls reached the backend by now: the declined round, this round's first try, and
        // the repeat after the yes. The agreement travels with the last one alone and names that
        // one shop.
        QTRY_COMPARE(backend->accepted, (QStringList { QString(), QString(), q("shop-asha") }));
        backend->finishRestore();
        BackupDialog *told = nullptr;
        QTRY_VERIFY((told = test::shownDialog(q("restoreSuccessDialog"))) != nullptr);
        EXPECT_EQ(backend->restored, (QStringList { q("live"), q("live"), q("live") }));
        // The count covers both rounds, so 1 means that neither refusal caused a reload and the
        // finished restore caused a single one.
        EXPECT_EQ(callbackReloads, 1);
        test::keyOn(told, Qt::Key_Return);
    }
}

TEST_F(DriveTabTest, TheSheetsZipRowClosesItAndPicksAFile)
{
    backend->status = { true, QStringLiteral("gupta.kirana@gmail.com"), std::nullopt, std::nullopt };
    backend->backups = { item(q("live"), q("dodivur_udazir.zip"), 5) };
    openDriveTab();
    DriveRestoreSheet *sheet = openSheet();
    ASSERT_NE(sheet, nullptr);
    // The picker is set to answer as if the user had cancelled it, so the test ends with the
    // question for a file and no import follows.
    files.setNextOpen(std::nullopt);
    QTRY_VERIFY(in(sheet, "restoreZipRowButton") != nullptr);
    ASSERT_TRUE(test::pressByKeyboard(in<QPushButton>(sheet, "restoreZipRowButton")));
    // The sheet closes before the ZIP route goes on, so the picker is not opened over it. The one
    // title recorded below shows that a single picker was opened, for a backup ZIP.
    QTRY_VERIFY(test::shownTopLevel(q("driveRestoreSheet")) == nullptr);
    QTRY_COMPARE(files.titles(), QStringList { q("Select Backup ZIP") });
}

} // namespace
