// A layout that places its widgets in a row and wraps them onto further lines when the
// row is full: the buttons of an answer card.
#pragma once

#include <QtWidgets/QLayout>

#include <vector>

namespace tarvello {

class AiFlowLayout final : public QLayout
{
public:
    AiFlowLayout(int horizontalGap, int verticalGap, QWidget *parent = nullptr);
    ~AiFlowLayout() override;
    AiFlowLayout(const AiFlowLayout &) = delete;
    AiFlowLayout &operator=(const AiFlowLayout &) = delete;

    void addItem(QLayoutItem *item) override;
    int count() const override;
    QLayoutItem *itemAt(int index) const override;
    QLayoutItem *takeAt(int index) override;
    Qt::Orientations expandingDirections() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    QSize minimumSize() const override;
    QSize sizeHint() const override;
    void setGeometry(const QRect &rect) override;

private:
    // Places the items in `rect` (only measures when `place` is false); the height used.
    int arrange(const QRect &rect, bool place) const;

    std::vector<QLayoutItem *> _items;
    int _horizontalGap;
    int _verticalGap;
};

} // namespace tarvello
