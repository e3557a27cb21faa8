// The home screen's counter shortcuts card (F1 to F4), its floating advisor button and the
// assistant sheet that button opens.
#pragma once

#include "core/presentation/widgets/overlay_dialog.h"
#include "features/dashboard/presentation/widgets/dashboard_sections.h"

#include <QtWidgets/QFrame>
#include <QtWidgets/QPushButton>

#include <functional>

class QPropertyAnimation;

namespace tarvello {

// "Counter Quick Actions": four tiles in two columns, each opening the target its
// function key opens; the figures reload when that target closes.
class CounterShortcutsCard final : public QFrame
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CounterShortcutsCard)

public:
    explicit CounterShortcutsCard(const DashboardSectionContext &context, QWidget *parent = nullptr);
};

// The 68 px square that opens the assistant sheet.
class AdvisorButton final : public QPushButton
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AdvisorButton)

public:
    static constexpr int kSize = 68;

    explicit AdvisorButton(QWidget *parent = nullptr);
    QSize sizeHint() const override { return { kSize, kSize }; }

protected:
    void paintEvent(QPaintEvent *event) override;
};

// The assistant's chat panel in a sheet that slides in from the right edge of the window
// over a black barrier at 40 % that does not close it. Its width is chosen once, from the
// window's width when it opens; the close button or Escape slides it out again.
class AdvisorSheet final : public OverlayDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AdvisorSheet)

public:
    static constexpr int kSlideMs = 280;
    static constexpr int kMargin = 10;

    // Builds the chat panel inside `host`.
    using PanelFactory = std::function<QWidget *(QWidget *host)>;

    static AdvisorSheet *open(QWidget *context, const PanelFactory &makePanel);
    AdvisorSheet(QWidget *context, const PanelFactory &makePanel);

    double sheetWidth() const { return _width; }
    bool floats() const { return _floats; }
    QWidget *panel() const { return _panel; }
    // Where the sheet rests in the dialog (it sits there once the slide is over).
    QRect restingGeometry() const;

    void done(int result) override;

protected:
    QSize contentSize(QSize area) const override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    void slide(bool in);

    double _width = 0;
    bool _floats = false;
    bool _leaving = false;
    int _result = 0;
    QWidget *_panel = nullptr;
    QPropertyAnimation *_slide = nullptr;
};

} // namespace tarvello
