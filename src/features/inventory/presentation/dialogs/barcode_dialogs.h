// The barcode preview of one code and the label-paper chooser that prints labels.
#pragma once

#include "core/presentation/widgets/overlay_dialog.h"
#include "core/services/barcode/barcode_service.h"
#include "features/inventory/domain/barcode_labels.h"

#include <QtWidgets/QWidget>

#include <functional>
#include <optional>

namespace tarvello {

// Code 128 bars of a code laid out by zint over the whole area, black on the background;
// a light grey block when the code cannot be carried (empty, or outside Code 128).
class Code128View final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(Code128View)

public:
    explicit Code128View(QWidget *parent = nullptr);
    void setCode(const QString &code);
    const QString &code() const { return _code; }
    bool isEncodable() const { return !_bars.empty(); }
    // Each dark bar as [start, width] in 0..1 of the width.
    const std::vector<std::pair<double, double>> &bars() const { return _bars; }
    QSize sizeHint() const override { return { 260, 64 }; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString _code;
    bool _encoded = false;
    std::vector<std::pair<double, double>> _bars;
};

class BarcodePrintOptionsDialog final : public OverlayDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BarcodePrintOptionsDialog)

public:
    // Prints under a job name; failures come back as the report.
    using Printer = std::function<barcode_labels::PrintReport(
        const QString &jobName, const QList<BarcodeLabelData> &labels, BarcodePrintMode mode)>;

    // Opens the chooser over `context`; a chosen paper closes it first and then prints
    // every label under `jobTitle` and the paper's suffix. A label document that cannot
    // be built or printed shows a message over the context's window.
    static BarcodePrintOptionsDialog *show(
        QWidget *context, const QString &jobTitle, const QList<BarcodeLabelData> &labels, Printer printer = {});

    BarcodePrintOptionsDialog(QWidget *context, QString jobTitle, QList<BarcodeLabelData> labels, Printer printer);

    void choose(BarcodePrintMode mode);

private:
    QString _jobTitle;
    QList<BarcodeLabelData> _labels;
    Printer _printer;
};

class BarcodePreviewDialog final : public OverlayDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BarcodePreviewDialog)

public:
    // Shows the code over `context`. `done` is told once: with the code when "Apply to
    // Item" is pressed, with nothing when the preview closes any other way.
    static BarcodePreviewDialog *show(QWidget *context, const QString &code, const QString &currencySymbol,
        std::optional<double> price, const QString &productName, std::function<void(std::optional<QString>)> done = {},
        BarcodePrintOptionsDialog::Printer printer = {});

    BarcodePreviewDialog(QWidget *context, QString code, QString currencySymbol, std::optional<double> price,
        QString productName, BarcodePrintOptionsDialog::Printer printer);

    Code128View *bars() const { return _bars; }
    // The label "Print Label" prints.
    BarcodeLabelData label() const;

private:
    QString _code;
    QString _currencySymbol;
    std::optional<double> _price;
    QString _productName;
    BarcodePrintOptionsDialog::Printer _printer;
    Code128View *_bars = nullptr;
    std::optional<QString> _answer;
    std::function<void(std::optional<QString>)> _done;
};

} // namespace tarvello
