// The scanner sheet: takes barcodes from the camera scanner (where there is one) or typed
// entry and hands them to the caller, one code (single mode) or a stream (continuous).
#pragma once

#include <QtCore/QPointer>
#include <QtWidgets/QDialog>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class QVariantAnimation;

namespace tarvello {

class CameraScanner;

// Accepts a code unless it repeats the last accepted one within 1400 ms.
class ScanRepeatGuard
{
public:
    static constexpr qint64 kRepeatMs = 1400;
    // The trimmed code when accepted, else nothing (empty or a repeat).
    std::optional<QString> accept(const QString &code, qint64 nowMs);
    const QString &lastCode() const { return _lastCode; }
    int count() const { return _count; }

private:
    QString _lastCode;
    qint64 _lastMs = 0;
    int _count = 0;
};

struct BarcodeScannerSheetOptions
{
    bool continuous = false;
    std::function<void(const QString &code)> onBarcodeScanned;
    QWidget *statusView = nullptr; // shown under the header; the sheet takes it
};

class BarcodeScannerSheet final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BarcodeScannerSheet)

public:
    using Options = BarcodeScannerSheetOptions;
    // Told once when the sheet closes: the code in single mode, else nothing.
    using Done = std::function<void(const std::optional<QString> &code)>;

    // Opens the sheet over `context`'s window (window-modal, not blocking) and answers
    // through `done`. The sheet deletes itself when it closes.
    static BarcodeScannerSheet *show(
        QWidget *context, const QString &title, const QString &subtitle, Options options = {}, Done done = {});

    BarcodeScannerSheet(QWidget *parent, const QString &title, const QString &subtitle, Options options, Done done);
    ~BarcodeScannerSheet() override;

    // The one place every source ends: true when the code was accepted.
    bool handleDetectedCode(const QString &code);
    int acceptedCount() const { return _guard.count(); }
    bool isTypedEntryShown() const;

protected:
    void done(int result) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void setTypedEntryShown(bool shown);
    void submitTyped();
    void refreshTexts();

    Options _options;
    Done _done;
    std::unique_ptr<CameraScanner> _camera;
    ScanRepeatGuard _guard;
    std::optional<QString> _result;
    bool _answered = false;
    QWidget *_frame = nullptr;
    QWidget *_scanLine = nullptr;
    QVariantAnimation *_sweep = nullptr;
    QLabel *_banner = nullptr;
    QWidget *_typedRow = nullptr;
    QLineEdit *_typedField = nullptr;
    QPushButton *_typedToggle = nullptr;
    QPushButton *_doneButton = nullptr;
    QToolButton *_torchButton = nullptr;
};

} // namespace tarvello
