// The round business logo of the account page with its camera badge: the logo image, the
// business icon when no logo is stored, or only the tint when the file cannot be read.
#pragma once

#include "core/presentation/widgets/tap_target.h"

#include <QtGui/QImage>

#include <optional>

namespace tarvello {

class ProfileLogoCircle final : public TapTarget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ProfileLogoCircle)

public:
    enum class Shows { icon, image, tintOnly };

    ProfileLogoCircle(int radius, QWidget *parent = nullptr);

    void setLogo(Shows shows, std::optional<QImage> image);
    Shows shows() const { return _shows; }
    void setColours(QRgb primary, QRgb onPrimary, QRgb ring);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int _radius;
    Shows _shows = Shows::icon;
    QImage _image;
    QRgb _primary = 0;
    QRgb _onPrimary = 0;
    QRgb _ring = 0;
};

} // namespace tarvello
