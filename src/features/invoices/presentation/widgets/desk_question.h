// The yes-or-no question the invoice desk asks before a change that cannot be taken back.
// Tests pre-answer it, so no test waits on a modal box.
#pragma once

#include "features/invoices/domain/invoice_actions.h"

#include <functional>
#include <optional>

class QWidget;

namespace tarvello {

class DeskQuestion
{
public:
    // Asks `question` over `context`'s window without blocking; `answered` gets true for
    // its yes button and false for "Keep Invoice", Escape or a closed window. With a
    // pre-answer set, no box shows: `answered` gets it at once and the pre-answer is used up.
    static void ask(QWidget *context, const invoice_desk::Question &question, std::function<void(bool)> answered);

    static void setNextAnswer(std::optional<bool> answer);
    // The question asked last (for tests).
    static std::optional<invoice_desk::Question> lastQuestion();
};

} // namespace tarvello
