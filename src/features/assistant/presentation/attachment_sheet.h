// The assistant's choice of what to upload: a photo of a bill or a document, picked from
// the keyboard (arrow keys and Enter) or the mouse.
#pragma once

#include "core/presentation/widgets/overlay_dialog.h"

class QListWidget;

namespace tarvello {

class AttachmentSheet final : public OverlayDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AttachmentSheet)

public:
    enum class Choice { galleryImage, document };

    // Opens the sheet over `context`'s window without blocking; `chosen` runs once the
    // sheet has closed with a choice (Escape or a click outside chooses nothing).
    static AttachmentSheet *open(QWidget *context, std::function<void(Choice)> chosen);

    explicit AttachmentSheet(QWidget *context);

    QListWidget *choices() const { return _choices; }
    std::optional<Choice> choice() const { return _choice; }

private:
    void choose(int row);

    QListWidget *_choices = nullptr;
    std::optional<Choice> _choice;
};

} // namespace tarvello
