// What a report tab shows: a spinner while the page loads, the error panel after a failed
// load, a notice while the sales totals are being prepared, else the tab's own view.
#pragma once

#include <QtWidgets/QStackedWidget>

class QLabel;
class QPushButton;

namespace tarvello {

struct ReportsState;

class ReportTabFrame final : public QStackedWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ReportTabFrame)

public:
    // Takes `content` over; it scrolls when taller than the tab.
    explicit ReportTabFrame(QWidget *content, QWidget *parent = nullptr);

    void showState(const ReportsState &state);

    bool isShowingSpinner() const;
    bool isShowingError() const;
    bool isShowingContent() const;
    bool isShowingPreparing() const;
    QString errorText() const;
    QWidget *content() const { return _content; }

Q_SIGNALS:
    void retryRequested();

private:
    QWidget *_spinner = nullptr;
    QWidget *_error = nullptr;
    QWidget *_contentPage = nullptr;
    QWidget *_preparing = nullptr;
    QLabel *_preparingText = nullptr;
    QWidget *_content = nullptr;
    QLabel *_errorText = nullptr;
    QPushButton *_retry = nullptr;
};

} // namespace tarvello
