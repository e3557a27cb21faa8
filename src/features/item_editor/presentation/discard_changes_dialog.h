// The question asked before typed work in the item dialog is thrown away.
#pragma once

#include "core/presentation/widgets/overlay_dialog.h"

#include <QtCore/QFuture>

#include <optional>

namespace tarvello {

class DiscardChangesDialog final : public OverlayDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DiscardChangesDialog)

public:
    // Asks over `context` without blocking. The future finishes with true for "Discard"
    // and with false for "Keep Editing", Escape or a click outside: only an explicit
    // choice loses the typed details.
    static QFuture<std::optional<bool>> ask(QWidget *context);

    DiscardChangesDialog(QWidget *context, bool dark);

    bool discard() const { return _discard; }

protected:
    QSize contentSize(QSize area) const override;

private:
    bool _discard = false;
};

} // namespace tarvello
