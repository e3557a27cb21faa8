// One store-type choice of the business profile: an icon, a title and a description on a
// tile that is highlighted with a check mark when it is the chosen type.
#pragma once

#include "core/presentation/widgets/tap_target.h"

class QLabel;

namespace tarvello {

class StoreTypeTile final : public TapTarget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(StoreTypeTile)

public:
    StoreTypeTile(const QString &icon, const QString &title, const QString &description, QString value,
        QWidget *parent = nullptr);

    const QString &value() const { return _value; }
    void setSelected(bool selected);
    bool isSelected() const { return _selected; }

Q_SIGNALS:
    // An arrow key asks for the previous (-1) or next (+1) tile.
    void stepRequested(int delta);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void changeEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void restyle();

    QString _value;
    bool _selected = false;
    QLabel *_check = nullptr;
    QLabel *_icon = nullptr;
};

} // namespace tarvello
