// The assistant's history: a scrolling column of answer cards that builds widgets only for
// the cards in view, so a long conversation costs what one screenful costs.
#pragma once

#include "features/assistant/domain/ai_query_result.h"

#include <QtWidgets/QAbstractScrollArea>

#include <functional>
#include <vector>

class QPropertyAnimation;

namespace tarvello {

class AiHistoryList final : public QAbstractScrollArea
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AiHistoryList)

public:
    // Builds the widget of one card (its parent is the list's viewport).
    using CardFactory = std::function<QWidget *(const AiQueryResult &card, QWidget *parent)>;

    explicit AiHistoryList(CardFactory factory, QWidget *parent = nullptr);
    ~AiHistoryList() override;

    void append(AiQueryResult card);
    void clear();
    int count() const { return int(_entries.size()); }
    const AiQueryResult &card(int index) const { return _entries.at(std::size_t(index)).card; }
    // The widget of a card while it is in view; null otherwise.
    QWidget *cardWidget(int index) const { return _entries.at(std::size_t(index)).widget; }
    int builtCount() const;

    // Scrolls to the end (the newest card), at once or over `durationMs` with an ease-out.
    void scrollToNewest(int durationMs = 0);
    // The vertical offset at which the newest card is wholly in view at the bottom.
    int newestOffset() const;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    // A card that lays itself out again (new font or style) is measured again.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Entry
    {
        AiQueryResult card;
        int top = 0;
        int height = 0;
        int measuredWidth = -1; // the width `height` holds for
        QWidget *widget = nullptr;
    };

    int cardWidth() const;
    int contentHeight() const;
    QWidget *build(Entry &entry);
    // Measures a built card at the current width; re-places the cards after it when it grew or shrank.
    void measure(std::size_t index);
    void placeFrom(std::size_t index);
    void updateRange();
    void layoutVisible();
    bool atEnd() const;
    // Lays out the cards in view again (measuring every card again when `remeasure`);
    // a list that was scrolled to the end is scrolled to the new end.
    void relayout(bool remeasure);

    CardFactory _factory;
    std::vector<Entry> _entries;
    QPropertyAnimation *_scroll = nullptr;
};

} // namespace tarvello
