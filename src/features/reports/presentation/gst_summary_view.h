// The "GST Summary" tab: the period's taxable value and output tax, then one card per GST
// rate slab with its invoices, turnover, tax split and slab tax.
#pragma once

#include "core/utils/json_map.h"

#include <QtWidgets/QWidget>

class QLabel;
class QVBoxLayout;

namespace tarvello {

class GstSummaryView final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(GstSummaryView)

public:
    explicit GstSummaryView(QWidget *parent = nullptr);

    // The rate-wise summary, a list of slab maps in the order shown (missing numbers
    // read as 0, a missing label as empty; anything but a list as no slabs).
    void setSummary(const JsonMap &slabs);

    QString totalTaxableText() const;
    QString totalTaxText() const;
    // The slab cards in order; each is a "gstSlabCard" whose lines are QLabels named
    // "<kind>LineLabel" and "<kind>AmountLabel" (taxable, cgst, sgst, utgst, igst, total).
    QList<QWidget *> slabCards() const;
    bool isEmptyShown() const;

protected:
    void changeEvent(QEvent *event) override;

private:
    void restyle();

    QLabel *_taxable = nullptr;
    QLabel *_tax = nullptr;
    QWidget *_empty = nullptr;
    QWidget *_slabHolder = nullptr;
    QVBoxLayout *_slabs = nullptr;
};

} // namespace tarvello
