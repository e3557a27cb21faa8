// The camera barcode scanner behind the scanner sheet. This platform has none: the null
// scanner's view says so and the sheet takes typed codes.
#pragma once

#include <QtCore/QString>

#include <functional>
#include <memory>

class QWidget;

namespace tarvello {

class CameraScanner
{
public:
    virtual ~CameraScanner() = default;
    virtual bool isAvailable() const = 0;
    // The live view (or what stands in for it), owned by `parent`.
    virtual QWidget *createView(QWidget *parent) = 0;
    // Each detection: the texts of the barcodes seen in one frame, in order.
    virtual void setDetectionHandler(std::function<void(const QStringList &)> handler) = 0;
    virtual void toggleTorch() = 0;
    virtual bool isTorchOn() const = 0;
    virtual void switchCamera() = 0;
};

class NullCameraScanner final : public CameraScanner
{
public:
    bool isAvailable() const override { return false; }
    QWidget *createView(QWidget *parent) override;
    void setDetectionHandler(std::function<void(const QStringList &)>) override { }
    void toggleTorch() override { }
    bool isTorchOn() const override { return false; }
    void switchCamera() override { }
};

// Makes the scanner each sheet opens with (the null scanner unless replaced).
using CameraScannerFactory = std::function<std::unique_ptr<CameraScanner>()>;
void setCameraScannerFactory(CameraScannerFactory factory);
std::unique_ptr<CameraScanner> createCameraScanner();

} // namespace tarvello
