// The two small dialogs of the smart add screen: where a photo comes from, and the
// failure of an extraction.
#pragma once

#include "core/presentation/widgets/overlay_dialog.h"

#include <QtCore/QFuture>

#include <optional>

namespace tarvello {

enum class SmartAddPhotoSource { camera, gallery };

// "Take a Photo" or "Choose from Gallery"; Escape, "Cancel" or a click outside choose none.
class SmartAddPhotoSheet final : public OverlayDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SmartAddPhotoSheet)

public:
    static QFuture<std::optional<SmartAddPhotoSource>> show(QWidget *context);

    SmartAddPhotoSheet(QWidget *context, bool dark);
    std::optional<SmartAddPhotoSource> answer() const { return _answer; }

private:
    std::optional<SmartAddPhotoSource> _answer;
};

// "Extraction Failed" with the failure's text and one "OK".
class ExtractionFailedDialog final : public OverlayDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ExtractionFailedDialog)

public:
    // Opens over `context` without blocking; the future finishes when it closes.
    static QFuture<std::optional<bool>> show(QWidget *context, const QString &message);

    ExtractionFailedDialog(QWidget *context, bool dark, const QString &message);

protected:
    QSize contentSize(QSize area) const override;
};

} // namespace tarvello
