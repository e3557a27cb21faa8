// The photo source sheet of the item dialog's smart import: camera, gallery or files.
#pragma once

#include "core/presentation/widgets/overlay_dialog.h"

#include <functional>

namespace tarvello {

class PhotoSourceSheet final : public OverlayDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PhotoSourceSheet)

public:
    enum class Choice { camera, gallery, files };

    // Opens the sheet at the bottom of `context`'s window without blocking. A choice closes
    // the sheet first and then runs `chosen`; dismissing it runs nothing.
    static PhotoSourceSheet *show(QWidget *context, std::function<void(Choice)> chosen);

    PhotoSourceSheet(QWidget *context, std::function<void(Choice)> chosen);

    void choose(Choice choice);

protected:
    QSize contentSize(QSize area) const override;
    void resizeEvent(QResizeEvent *event) override;

private:
    std::function<void(Choice)> _chosen;
};

} // namespace tarvello
