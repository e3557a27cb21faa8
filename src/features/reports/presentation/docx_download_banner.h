// The card that offers the sales register as a Word document; its button runs the page's
// download action.
#pragma once

#include <QtWidgets/QFrame>

#include <functional>

class QGridLayout;
class QPushButton;

namespace tarvello {

class DocxDownloadBanner final : public QFrame
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DocxDownloadBanner)

public:
    static QString defaultTitle() { return QStringLiteral("Download Sales Invoices Report (.docx)"); }
    static QString defaultSubtitle()
    {
        return QStringLiteral("Word document with store details, sales KPIs, and complete item-by-item table.");
    }
    // From this width on, the button stands in the row; below it, under the texts.
    static constexpr int kRowBreakpoint = 620;

    explicit DocxDownloadBanner(std::function<void()> onDownload, const QString &title = defaultTitle(),
        const QString &subtitle = defaultSubtitle(), QWidget *parent = nullptr);

    bool isButtonInRow() const { return _buttonInRow; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void place(bool inRow);

    QGridLayout *_grid = nullptr;
    QWidget *_texts = nullptr;
    QPushButton *_button = nullptr;
    bool _buttonInRow = false;
};

} // namespace tarvello
