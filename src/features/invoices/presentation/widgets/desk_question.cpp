// The desk's question box.
#include "features/invoices/presentation/widgets/desk_question.h"

#include <QtCore/QPointer>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QPushButton>

namespace tarvello {

namespace {

std::optional<bool> &nextAnswer()
{
    static std::optional<bool> answer;
    return answer;
}

std::optional<invoice_desk::Question> &lastAsked()
{
    static std::optional<invoice_desk::Question> question;
    return question;
}

} // namespace

void DeskQuestion::ask(QWidget *context, const invoice_desk::Question &question, std::function<void(bool)> answered)
{
    lastAsked() = question;
    if (const std::optional<bool> preset = std::exchange(nextAnswer(), std::nullopt)) {
        answered(*preset);
        return;
    }
    auto *box = new QMessageBox(QMessageBox::Warning, question.title, question.text, QMessageBox::NoButton,
        context ? context->window() : nullptr);
    box->setObjectName(QStringLiteral("deskQuestionBox"));
    box->setTextFormat(Qt::PlainText);
    box->setAttribute(Qt::WA_DeleteOnClose);
    QPushButton *keep
        = box->addButton(QString(question.no).replace(QLatin1Char('&'), QStringLiteral("&&")), QMessageBox::RejectRole);
    keep->setObjectName(QStringLiteral("keepButton"));
    QString yesText = question.yes;
    QPushButton *yes
        = box->addButton(yesText.replace(QLatin1Char('&'), QStringLiteral("&&")), QMessageBox::DestructiveRole);
    yes->setObjectName(QStringLiteral("yesButton"));
    // The safe answer is the one Enter gives.
    box->setDefaultButton(keep);
    box->setEscapeButton(keep);
    QObject::connect(box, &QMessageBox::finished, box,
        [box, yes, answered = std::move(answered)](int) { answered(box->clickedButton() == yes); });
    box->open();
}

void DeskQuestion::setNextAnswer(std::optional<bool> answer)
{
    nextAnswer() = answer;
}

std::optional<invoice_desk::Question> DeskQuestion::lastQuestion()
{
    return lastAsked();
}

} // namespace tarvello
