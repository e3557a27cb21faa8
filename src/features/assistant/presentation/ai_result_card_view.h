// The plain drawing of one answer card: the question bubble, icon and title, headline in
// the card's colour, description, rows and buttons.
#pragma once

#include "features/assistant/domain/ai_query_result.h"

#include <QtWidgets/QFrame>

namespace tarvello {

class AiResultCardView final : public QFrame
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AiResultCardView)

public:
    explicit AiResultCardView(const AiQueryResult &card, QWidget *parent = nullptr);

    // The glyph the card draws for an icon name (a star for names it does not know).
    static QString glyphFor(const QString &icon);

Q_SIGNALS:
    // A button of the card or of one of its rows was pressed.
    void actionTriggered(const tarvello::AiAction &action);
};

} // namespace tarvello
