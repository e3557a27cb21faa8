// The small dialog in which the figures printed on a supplier's bill replace the computed
// ones: taxable amount, CGST, SGST and the final total.
#pragma once

#include "core/presentation/widgets/overlay_dialog.h"

#include <QtCore/QFuture>
#include <QtCore/QMap>

#include <optional>

class QLabel;
class QLineEdit;

namespace tarvello {

class BillTotalsEditor final : public OverlayDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BillTotalsEditor)

public:
    // The keys in field order: "subtotal", "cgst", "sgst", "total".
    static const QStringList &keys();
    // Asks over `context` without blocking. Each field starts with the figure of its key
    // (0 when missing). The future gives the four figures after "Apply", nothing after
    // "Cancel", Escape or a click outside.
    static QFuture<std::optional<QMap<QString, double>>> show(
        QWidget *context, const QMap<QString, double> &figures, const QString &title);

    BillTotalsEditor(QWidget *context, bool dark, const QMap<QString, double> &figures, const QString &title);

    std::optional<QMap<QString, double>> result() const { return _result; }
    // Shows the field messages; the figures when all four are valid.
    std::optional<QMap<QString, double>> validate();

protected:
    QSize contentSize(QSize area) const override;

private:
    QList<QLineEdit *> _fields;
    QList<QLabel *> _errors;
    std::optional<QMap<QString, double>> _result;
};

} // namespace tarvello
