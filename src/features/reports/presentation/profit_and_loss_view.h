// The "Profit & Loss" tab: the period's net profit headline and its income and expense
// statement, from the last loaded profit and loss result.
#pragma once

#include "core/utils/json_map.h"

#include <QtWidgets/QWidget>

#include <functional>

class QFrame;
class QLabel;
class QVBoxLayout;

namespace tarvello {

class ProfitAndLossView final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ProfitAndLossView)

public:
    // `onDownload` is the page's sales-register download.
    explicit ProfitAndLossView(std::function<void()> onDownload, QWidget *parent = nullptr);

    // Missing or unreadable values read as zero, a missing category map as none.
    void setReport(const JsonMap &profitAndLoss, const QString &periodLabel);

    bool isLossShown() const { return _loss; }

private:
    QFrame *_headline = nullptr;
    QLabel *_marginPill = nullptr;
    QLabel *_netAmount = nullptr;
    QLabel *_basis = nullptr;
    QWidget *_statementRows = nullptr;
    QVBoxLayout *_statementLayout = nullptr;
    bool _loss = false;
};

} // namespace tarvello
