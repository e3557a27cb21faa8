// The live QR of a UPI payment link: dark modules on a white tile, or a grey QR symbol when
// the link cannot be encoded.
#pragma once

#include <QtCore/QList>
#include <QtWidgets/QWidget>

#include <functional>
#include <optional>

namespace tarvello {

// The modules of one QR code, row by row; true is dark.
struct QrModules
{
    int size = 0;
    QList<bool> dark;
};

// Encodes `text` as a QR code (libqrencode, error correction level M); nothing when it
// cannot be encoded.
std::optional<QrModules> encodeQrCode(const QString &text);

class UpiQrPreview final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(UpiQrPreview)

public:
    using Encoder = std::function<std::optional<QrModules>(const QString &text)>;

    // `encoder` turns a link into modules; encodeQrCode when empty.
    explicit UpiQrPreview(int side, Encoder encoder = {}, QWidget *parent = nullptr);

    // Encodes `link` and repaints.
    void setLink(const QString &link);
    const QString &link() const { return _link; }
    bool isDrawn() const { return _modules.has_value(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Encoder _encoder;
    QString _link;
    std::optional<QrModules> _modules;
};

} // namespace tarvello
