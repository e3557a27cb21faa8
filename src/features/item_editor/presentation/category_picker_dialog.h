// The keyboard category picker of the item form.
#pragma once

#include "core/presentation/widgets/overlay_dialog.h"

#include <QtCore/QFuture>
#include <QtCore/QStringList>

#include <optional>

class QListWidget;

namespace tarvello {

// A list of every category with one row highlighted. Down and Up move the highlight and
// wrap at both ends (held-key repeats are ignored); Enter or Space chooses it; a click
// chooses its row; Escape or a click outside chooses nothing.
class CategoryPickerDialog final : public OverlayDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CategoryPickerDialog)

public:
    // Opens over `context` with `start` highlighted; the future gives the chosen category.
    static QFuture<std::optional<QString>> pick(QWidget *context, const QStringList &categories, int start);

    CategoryPickerDialog(QWidget *context, const QStringList &categories, int start, bool dark);

    std::optional<QString> choice() const { return _choice; }
    int highlighted() const;

protected:
    QSize contentSize(QSize area) const override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void highlight(int row);
    void choose(int row);

    QStringList _categories;
    QListWidget *_list = nullptr;
    std::optional<QString> _choice;
};

} // namespace tarvello
