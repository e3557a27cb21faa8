// The drawing of one answer card: the question bubble, the framed card with its icon
// tile, title, "⚡ 6ms", headline in the card's colour and description, the shaded rows
// with their action chips, the extracted-products card of an upload, and the buttons.
#pragma once

#include "features/assistant/domain/ai_query_result.h"

#include <QtWidgets/QFrame>

namespace tarvello {

class AiResultCardView final : public QFrame
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AiResultCardView)

public:
    // Prices of an upload's lines take `currencySymbol`.
    AiResultCardView(const AiQueryResult &card, const QString &currencySymbol, QWidget *parent = nullptr);
    // With "₹".
    explicit AiResultCardView(const AiQueryResult &card, QWidget *parent = nullptr);

    // The glyph the card draws for an icon name (a star for names it does not know).
    static QString glyphFor(const QString &icon);
    // How many lines of an upload the extracted-products card lists.
    static constexpr int kListedProducts = 4;

Q_SIGNALS:
    // A button of the card or of one of its rows was pressed.
    void actionTriggered(const tarvello::AiAction &action);
    // The extracted-products card's "Save Stock" and "Review" buttons.
    void saveStockRequested();
    void reviewRequested();
    // The code chip of the extracted line at `index`.
    void barcodeRequested(int index);

private:
    QWidget *buildExtractedProducts(const AiQueryResult &card, const QString &currencySymbol);
};

} // namespace tarvello
