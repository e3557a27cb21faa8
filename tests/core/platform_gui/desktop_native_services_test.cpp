// The desktop native services as the runner registers them.
#include "core/platform/gui/desktop_native_services.h"
#include "core/platform/platform_services.h"
#include "core/platform/secure_store.h"

#include "support/test_support.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QTimer>
#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>
#include <QtWidgets/QApplication>
#include <QtWidgets/QFileDialog>

using namespace tarvello;

// Checks the desktop services themselves, from registration to real Qt file dialogs and the
// clipboard. Content that cannot be handled has to be refused before a dialog opens, since an
// unanswered modal dialog would hang the test. Where a dialog is wanted, a timer set beforehand
// notes its folder and closes it. Environment variables steer the folders used, and they are put
// back because the whole process shares them.
class DesktopNativeServicesTest : public test::PlatformTest
{
};

TEST_F(DesktopNativeServicesTest, RegistersAllFiveDesktopServices)
{
    qputenv("XDG_DATA_HOME", tempPath(QStringLiteral("data")).toUtf8());
    registerDesktopNativeServices();
    EXPECT_NE(dynamic_cast<DesktopFileSelector *>(&platform::fileSelector()), nullptr);
    EXPECT_NE(dynamic_cast<DesktopPrintingService *>(&platform::printing()), nullptr);
    EXPECT_NE(dynamic_cast<DesktopSharingService *>(&platform::sharing()), nullptr);
    EXPECT_NE(dynamic_cast<DesktopUrlLauncher *>(&platform::urlLauncher()), nullptr);
    // The keyring when one answers, the owner-only file read too.
    EXPECT_NE(dynamic_cast<HandOverSecureStore *>(&platform::secureStore()), nullptr);
    // Later tests in this process would otherwise inherit a path into this test's temporary
    // folder.
    qunsetenv("XDG_DATA_HOME");
}

TEST_F(DesktopNativeServicesTest, RefusesWhatItCannotHandle)
{
    DesktopPrintingService printing;
    EXPECT_FALSE(printing.printPdf(QByteArray("not a pdf"), QStringLiteral("job")));
    EXPECT_FALSE(printing.previewPdf(QByteArray(), QStringLiteral("job")));
    // Failed, not cancelled: no user was asked, because the bytes are no PDF.
    EXPECT_EQ(printing.printDocument(QByteArray("not a pdf"), QStringLiteral("job"), PrintPageFormat::roll80mm()),
        PrintResult::failed);
    DesktopUrlLauncher launcher;
    EXPECT_FALSE(launcher.launch(QUrl(QStringLiteral("file:///etc/passwd"))));
    DesktopSharingService sharing;
    EXPECT_FALSE(sharing.shareFiles({}, QString()));
}

// The real dialogs open in Documents, or in home when there is none; each is closed
// once it shows where it opened.
TEST_F(DesktopNativeServicesTest, FileDialogsOpenInDocumentsElseHome)
{
    const QString home = tempPath(QStringLiteral("home"));
    QDir().mkpath(home + QStringLiteral("/Documents"));
    // Kept for the end of the test, where both variables are restored.
    const QByteArray oldHome = qgetenv("HOME");
    const QByteArray oldConfig = qgetenv("XDG_CONFIG_HOME");
    qputenv("HOME", home.toUtf8());
    // Qt looks up the Documents folder in user-dirs.dirs under this directory, so the user's own
    // settings could otherwise send the dialogs elsewhere.
    qputenv("XDG_CONFIG_HOME", (home + QStringLiteral("/.config")).toUtf8());
    QStringList opened;
    // Must be called before each dialog, because the dialog call does not return until the dialog
    // is closed. The timer fires inside the dialog's own event loop, and once per call.
    auto closeWhenShown = [&opened] {
        QTimer::singleShot(0, [&opened] {
            auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
            // With no file dialog in front nothing is recorded, and the comparison of `opened`
            // then fails.
            if (!dialog)
                return;
            opened.append(dialog->directory().absolutePath());
            // Rejecting acts as Cancel, so the blocked call returns without a path.
            dialog->reject();
        });
    };
    DesktopFileSelector files;
    const QString documents = QDir(home + QStringLiteral("/Documents")).absolutePath();
    closeWhenShown();
    EXPECT_FALSE(files.saveFile(QStringLiteral("Save"), QStringLiteral("a.docx"), {}));
    closeWhenShown();
    EXPECT_FALSE(files.openFile(QStringLiteral("Open"), {}));
    closeWhenShown();
    EXPECT_FALSE(files.selectFolder(QStringLiteral("Folder")));
    // One entry for each of the three calls, so a dialog that never appeared would show up as a
    // shorter list.
    EXPECT_EQ(opened, QStringList({ documents, documents, documents }));

    QDir(documents).removeRecursively();
    // Drops the three earlier entries, so that the list shows just the dialog opened after
    // Documents was removed.
    opened.clear();
    closeWhenShown();
    EXPECT_FALSE(files.saveFile(QStringLiteral("Save"), QStringLiteral("a.docx"), {}));
    EXPECT_EQ(opened, QStringList({ QDir(home).absolutePath() }));
    EXPECT_FALSE(QFileInfo::exists(documents)) << "no folder is made";

    qputenv("HOME", oldHome);
    // qgetenv gives an empty array for an unset variable, so an empty value is restored by
    // unsetting it.
    if (oldConfig.isEmpty())
        qunsetenv("XDG_CONFIG_HOME");
    else
        qputenv("XDG_CONFIG_HOME", oldConfig);
}

TEST_F(DesktopNativeServicesTest, SharedTextLandsOnTheClipboard)
{
    DesktopSharingService sharing;
    ASSERT_TRUE(sharing.shareText(QStringLiteral("Total ₹1,250.00"), QStringLiteral("Summary")));
    // The title "Summary" is not mixed into the text, and the rupee sign comes through unchanged.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("Total ₹1,250.00"));
}
