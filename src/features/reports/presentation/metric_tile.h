// A small figure tile in one colour: a faint fill and thin border of it, the icon and a
// bold label on the first line, the value under it in larger bold type, shrunk to fit.
#pragma once

#include <QtGui/QColor>
#include <QtWidgets/QWidget>

namespace tarvello {

class MetricTile final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MetricTile)

public:
    // The value's type size before it shrinks to fit.
    static constexpr int kValuePixels = 20;

    MetricTile(const QString &label, const QString &value, const QString &icon, QRgb colour, QWidget *parent = nullptr);

    void setValue(const QString &value);
    void setColour(QRgb colour);
    // A small grey line under the value (none by default) and the border's opacity (0.2).
    void setCaption(const QString &caption);
    void setBorderOpacity(double opacity);

    QString label() const { return _label; }
    QString value() const { return _value; }
    QString caption() const { return _caption; }
    QRgb colour() const { return _colour; }
    // The value's type size at the current width (kValuePixels when it fits as it is).
    int valuePixelSize() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString _label;
    QString _value;
    QString _icon;
    QRgb _colour;
    QString _caption;
    double _borderOpacity = 0.2;
};

} // namespace tarvello
