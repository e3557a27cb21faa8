// The "Tarvello Sheet" tab: assets against liabilities and equity as of now, from the last
// loaded sheet result.
#pragma once

#include "core/utils/json_map.h"

#include <QtWidgets/QWidget>

class QLabel;
class QVBoxLayout;

namespace tarvello {

class ResponsiveRow;

class TarvelloSheetView final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TarvelloSheetView)

public:
    // From this available width on the two cards stand side by side.
    static constexpr int kSideBySideWidth = 768;

    explicit TarvelloSheetView(QWidget *parent = nullptr);

    // Missing values read as zero. The closing line is totalLiabilities plus totalEquity
    // as read, whatever totalAssets says.
    void setSheet(const JsonMap &sheet);

    ResponsiveRow *cardRow() const { return _cards; }

private:
    QLabel *_equation = nullptr;
    ResponsiveRow *_cards = nullptr;
    QVBoxLayout *_assets = nullptr;
    QVBoxLayout *_liabilities = nullptr;
};

} // namespace tarvello
