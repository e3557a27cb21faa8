// Reading a Word bill or a photo of a stock list into product lines: the two source cards,
// the chosen file, the tax-mode question, the extraction off the UI thread and the hand-over
// to the review of the lines.
#pragma once

#include "core/models/contact.h"
#include "core/models/smart_extracted_item.h"
#include "core/net/async_task.h"
#include "features/smart_review/presentation/smart_add_dialogs.h"

#include <QtCore/QFuture>
#include <QtCore/QVariant>
#include <QtWidgets/QWidget>

#include <functional>
#include <optional>

class QLabel;
class QPushButton;
class QToolButton;

namespace tarvello {

class SmartAddSourceCard;

class SmartAddScreen final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SmartAddScreen)

public:
    using PhotoSource = SmartAddPhotoSource;

    // An image the photo picker handed over: its path as the picker reports it and its bytes.
    struct PickedPhoto
    {
        QString path;
        QByteArray bytes;
    };

    struct Deps
    {
        // The Word document picker; nothing when cancelled. A failure is the future's exception.
        std::function<QFuture<std::optional<PickedDocResult>>()> pickDocx;
        // One image from the camera or the gallery at the given quality (0 to 100).
        std::function<QFuture<std::optional<PickedPhoto>>(PhotoSource source, int quality)> pickPhoto;
        // The text of a photo; fails where the build has no text recogniser.
        std::function<QFuture<QString>(const QByteArray &image)> recognizeText;
        // The AI reading of a photo the device could not read: its lines and header. A
        // failure is the future's exception, whose text is shown.
        std::function<QFuture<AISmartExtractionPackage>(const QByteArray &image, const QString &mimeType)>
            extractPackageFromImage;
        // The tax-mode question over `context`: true when the rates include GST, nothing
        // when dismissed.
        std::function<QFuture<std::optional<bool>>(QWidget *context)> askTaxMode;
        // Opens a location on top of this screen with its extra value.
        std::function<void(const QString &location, const QVariant &extra)> push;
        // A red note at the bottom of the window.
        std::function<void(QWidget *context, const QString &text)> showError;
    };

    // The state the screen is in, as its tests and screenshots see it.
    enum class Stage { idle, fileChosen, busy };

    SmartAddScreen(Deps deps, std::optional<Contact> supplier, bool docxOnly, QWidget *parent = nullptr);
    // From a route's arguments: "supplier" (a Contact) and "docxOnly" (a flag).
    static SmartAddScreen *fromArgs(Deps deps, const QVariantMap &args, QWidget *parent = nullptr);
    ~SmartAddScreen() override;

    std::optional<SmartInputType> selectedType() const { return _selectedType; }
    QString fileName() const { return _fileName.value_or(QString()); }
    bool hasFile() const { return _fileBytes.has_value(); }
    bool isProcessing() const { return _isProcessing; }
    bool isTaxInclusive() const { return _isTaxInclusive; }
    QString statusText() const { return _statusText; }
    Stage stage() const;

    // The card actions and the button, as a click or a key runs them. Each future
    // finishes once its step is over (a failure is shown, never thrown).
    Async<void> pickDocx();
    Async<void> choosePhotoSource();
    Async<void> pickPhoto(PhotoSource source);
    void clearFile();
    // Asks the tax mode, reads the lines and opens the review; never fails (a failure
    // ends in the error dialog). The future finishes when the screen is idle again.
    Async<void> startExtraction();

protected:
    bool event(QEvent *event) override;

private:
    void refresh();
    void showFailure(const QString &text);
    void restyle();

    Deps _deps;
    std::optional<Contact> _supplier;
    std::optional<SmartInputType> _selectedType;
    std::optional<QString> _fileName;
    std::optional<QByteArray> _fileBytes;
    std::optional<QString> _mimeType;
    bool _isProcessing = false;
    QString _statusText = QStringLiteral("Preparing...");
    bool _isTaxInclusive = true;
    bool _dark = false;

    SmartAddSourceCard *_docxCard = nullptr;
    SmartAddSourceCard *_photoCard = nullptr;
    QWidget *_fileRow = nullptr;
    QLabel *_fileIcon = nullptr;
    QLabel *_fileNameLabel = nullptr;
    QLabel *_fileSizeLabel = nullptr;
    QToolButton *_clearButton = nullptr;
    QWidget *_progressCard = nullptr;
    QLabel *_statusLabel = nullptr;
    QPushButton *_scanButton = nullptr;
    QList<QWidget *> _themed;
};

} // namespace tarvello
