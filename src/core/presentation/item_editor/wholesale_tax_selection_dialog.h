// The question asked before a supplier bill's rates are imported: do they include GST?
#pragma once

#include "core/presentation/widgets/overlay_dialog.h"

#include <QtCore/QFuture>

#include <optional>

namespace tarvello {

class WholesaleTaxSelectionDialog final : public OverlayDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(WholesaleTaxSelectionDialog)

public:
    // Asks over `context`'s window without blocking. The future finishes with true when
    // the bill's rates include GST ("With GST (Tax Included)"), false when GST is added on
    // top ("Without GST (Tax Extra)"), and nothing when the question was dismissed (close
    // button, "Cancel", Escape or a click outside). There is no default answer.
    static QFuture<std::optional<bool>> show(QWidget *context);

    WholesaleTaxSelectionDialog(QWidget *context, bool dark);

    std::optional<bool> answer() const { return _answer; }

protected:
    QSize contentSize(QSize area) const override;

private:
    void answerWith(bool taxIncluded);

    std::optional<bool> _answer;
};

} // namespace tarvello
