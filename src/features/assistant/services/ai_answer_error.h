// The failure of one answer, as the future of ExecutionAiExecutor::execute carries it.
#pragma once

#include <QtCore/QException>
#include <QtCore/QString>

namespace tarvello {

class AiAnswerError final : public QException
{
public:
    explicit AiAnswerError(QString reason)
        : _reason(std::move(reason))
        , _what(_reason.toUtf8())
    { }

    // The error's own sentence (a query's or the database's message).
    const QString &reason() const { return _reason; }
    const char *what() const noexcept override { return _what.constData(); }
    void raise() const override { throw *this; }
    AiAnswerError *clone() const override { return new AiAnswerError(*this); }

private:
    QString _reason;
    QByteArray _what;
};

} // namespace tarvello
