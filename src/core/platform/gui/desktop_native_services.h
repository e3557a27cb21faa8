// Desktop implementations of the native services, on Qt Widgets, Qt Pdf and Qt Print Support.
#pragma once

#include "core/platform/native_services.h"

class QWidget;

namespace tarvello {

class DesktopFileSelector final : public FileSelector
{
public:
    std::optional<QString> openFile(const QString &title, const QStringList &filters) override;
    std::optional<QStringList> openFiles(const QString &title, const QStringList &filters) override;
    std::optional<QString> saveFile(
        const QString &title, const QString &suggestedName, const QStringList &filters) override;
    std::optional<QString> selectFolder(const QString &title) override;

    // Where every dialog opens: the user's Documents, else home (never the working
    // directory, which a missing Documents left a save dialog in).
    static QString startFolder();
};

// Prints and previews PDF documents through the system's print and preview dialogs (the
// routes a chosen printer takes are in pdf_delivery.h).
class DesktopPrintingService final : public PrintingService
{
public:
    bool printPdf(const QByteArray &pdf, const QString &jobName) override;
    bool previewPdf(const QByteArray &pdf, const QString &title) override;
    PrintResult printDocument(const QByteArray &pdf, const QString &jobName, const PrintPageFormat &format) override;
};

// Text goes to the clipboard (paste into any messenger or mail); files are shown in
// the file manager.
class DesktopSharingService final : public SharingService
{
public:
    bool shareText(const QString &text, const QString &subject) override;
    bool shareFiles(const QStringList &paths, const QString &text) override;
};

class DesktopUrlLauncher final : public UrlLauncher
{
public:
    bool launch(const QUrl &url) override;
};

// Registers the five native services in their fixed order: file selector, secure
// store, printing, sharing, URL launching; then the image picker. The secure store is the desktop keyring
// where one answers, else an owner-only file in the application's data folder.
void registerDesktopNativeServices();

} // namespace tarvello
