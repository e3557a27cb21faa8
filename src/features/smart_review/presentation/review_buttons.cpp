// The theme's looks that the review screens' buttons wear.
#include "features/smart_review/presentation/review_buttons.h"

#include "core/theme/palette.h"

#include <QtWidgets/QPushButton>

namespace tarvello::smart_review {

QPushButton *themedButton(const QString &text, const char *role, const QString &objectName, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setObjectName(objectName);
    button->setAutoDefault(false);
    button->setProperty("role", QLatin1String(role));
    // A chip has its own padding in the theme; the outline's is sized for a form's
    // full-width button and the quiet look has none.
    if (qstrcmp(role, "filterChip") != 0) {
        button->setStyleSheet(QStringLiteral("QPushButton { padding: %1px %2px; }")
                                  .arg(palette::spacing::kSmall)
                                  .arg(palette::spacing::kMedium));
    }
    return button;
}

} // namespace tarvello::smart_review
