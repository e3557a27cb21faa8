// The question put for a bill line that matches an item already in the inventory: add its
// quantity to that item, keep it as a separate item, or leave it out.
#pragma once

#include "core/models/product.h"
#include "core/models/smart_extracted_item.h"
#include "core/presentation/widgets/overlay_dialog.h"
#include "features/item_editor/domain/extracted_import.h"

#include <QtCore/QFuture>
#include <QtCore/QList>

#include <optional>

class QPushButton;

namespace tarvello {

class DuplicateResolutionDialog final : public OverlayDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DuplicateResolutionDialog)

public:
    // Asks over `context`'s window without blocking, light or dark after `themeSource`
    // (the screen the item dialog was opened from). The future finishes with the chosen
    // action, or with nothing when the dialog closed otherwise (Escape, its window gone);
    // a click outside it does nothing. With pre-answers set, no dialog shows: the future
    // finishes at once with the next pre-answer, which is used up.
    static QFuture<std::optional<DuplicateResolutionAction>> show(
        QWidget *context, const QWidget *themeSource, const Product &existing, const SmartExtractedItem &line);

    // Answers for the next questions, in order, without showing them (tests and
    // benchmarks); an entry of nothing answers as a dismissed dialog.
    static void setNextAnswers(QList<std::optional<DuplicateResolutionAction>> answers);
    // The questions show() was asked since the pre-answers were last set, in order; none
    // are kept before answers were first set.
    struct Question
    {
        Product existing;
        SmartExtractedItem line;
    };
    static QList<Question> askedQuestions();

    DuplicateResolutionDialog(QWidget *context, bool dark, Product existing, SmartExtractedItem line);

    std::optional<DuplicateResolutionAction> answer() const { return _answer; }
    // "1500.0 g": the stock the product would have after "Update Stock"; empty when the
    // line's unit cannot be added to it.
    QString newStockText() const;

protected:
    QSize contentSize(QSize area) const override;
    void mousePressEvent(QMouseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPushButton *addAction(const QString &name, const QString &text);
    void answerWith(DuplicateResolutionAction action);

    Product _existing;
    SmartExtractedItem _line;
    std::optional<DuplicateResolutionAction> _answer;
    QList<QPushButton *> _actions;
};

} // namespace tarvello
