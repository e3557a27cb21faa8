// The review of one supplier bill's lines before they enter the stock: the header with
// its actions, the counts, the bulk bar, the supplier card, one card per line and the
// bottom bar. The state lives in SmartReviewState; this view shows it and forwards edits.
#pragma once

#include "core/services/barcode/barcode_service.h"
#include "features/smart_review/domain/smart_review_state.h"

#include <QtCore/QDateTime>
#include <QtWidgets/QWidget>

#include <functional>
#include <memory>
#include <optional>

class QComboBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QListView;
class QPushButton;
class QStackedWidget;

namespace tarvello {

class SettingsBloc;
class SmartReviewItemModel;
class WholesalerCard;

class SmartReviewScreen final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SmartReviewScreen)

public:
    struct Deps
    {
        std::shared_ptr<SmartReviewBackend> backend;
        SettingsBloc *settings = nullptr; // may be null: "₹"
        std::function<void()> close; // "Cancel": leaves without a result
        // Opens the label options for `labels` under `jobTitle`.
        std::function<void(QWidget *context, const QString &jobTitle, const QList<BarcodeLabelData> &labels)>
            printLabels;
        // Navigation after a save.
        std::function<bool()> canPop;
        std::function<void()> pop;
        std::function<void(const QString &location)> go;
        // A short note over the window.
        std::function<void(QWidget *context, const SmartReviewMessage &message)> showMessage;
        std::function<QDateTime()> now; // the current time when empty
    };

    SmartReviewScreen(Deps deps, SmartReviewInput input, QWidget *parent = nullptr);
    ~SmartReviewScreen() override;

    SmartReviewState &state() { return *_state; }
    SmartReviewItemModel *model() const { return _model; }
    QString currencySymbol() const;
    QDateTime now() const;

    // "Print Barcode Labels": the labels of the lines that carry a code.
    void printLabels();
    // The edit sheet, for the line at `index`, or in add mode for a new one (-1).
    void openSheet(qsizetype index);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    bool event(QEvent *event) override;

private:
    void refresh();
    void refreshRows();
    void refreshStrip();
    void refreshSegments();
    void say(const SmartReviewMessage &message);
    void showSuccess(const SmartReviewSuccess &success);
    void removeLine(qsizetype index);
    void flipTaxMode(qsizetype index);

    Deps _deps;
    std::unique_ptr<SmartReviewState> _state;
    SmartReviewItemModel *_model = nullptr;
    QWidget *_strip = nullptr;
    QHBoxLayout *_stripRow = nullptr;
    QPushButton *_inclusiveSegment = nullptr;
    QPushButton *_exclusiveSegment = nullptr;
    QStackedWidget *_body = nullptr;
    QListView *_list = nullptr;
    WholesalerCard *_card = nullptr;
    QPushButton *_cancel = nullptr;
    QPushButton *_save = nullptr;
    QPushButton *_stripSave = nullptr;
    bool _dark = false;
    qsizetype _lineCount = -1;

    // What each part last showed: a change of the state redraws only the parts whose
    // figures moved, so a keystroke in the supplier card leaves the rows and pills be.
    struct StripFigures
    {
        qsizetype detected = 0;
        qsizetype restock = 0;
        qsizetype review = 0;
        qsizetype missing = 0;
        bool saving = false;
        bool dark = false;
        bool operator==(const StripFigures &) const = default;
    };
    std::optional<StripFigures> _stripShown;
    std::optional<quint64> _stripCounted; // the lines revision the strip's counts are of
    std::optional<quint64> _rowsShown; // the lines revision the rows were drawn from
    std::optional<std::pair<bool, bool>> _segmentsShown; // bill-wide inclusive, dark
};

} // namespace tarvello
