// The null camera scanner and the factory the sheet uses.
#include "core/presentation/scanner/camera_scanner.h"

#include <QtWidgets/QLabel>

namespace tarvello {
namespace {

// Hands out camera scanners through one replaceable factory, kept in a function-local static that
// starts empty. Until a factory is set, callers get the null scanner, whose view is a plain label.
CameraScannerFactory &factory()
{
    static CameraScannerFactory instance;
    return instance;
}

} // namespace

QWidget *NullCameraScanner::createView(QWidget *parent)
{
    auto *label = new QLabel(
        QStringLiteral("No camera scanner on this computer.\nType the code or use a USB scanner."), parent);
    label->setObjectName(QStringLiteral("noCameraLabel"));
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    return label;
}

void setCameraScannerFactory(CameraScannerFactory f)
{
    factory() = std::move(f);
}

std::unique_ptr<CameraScanner> createCameraScanner()
{
    // Calling an empty std::function would throw, so it is tested first.
    if (factory())
        return factory()();
    return std::make_unique<NullCameraScanner>();
}

} // namespace tarvello
