// "Help Center": the frequent questions as rows that open to their answers, and the way to
// write to the support desk.
#pragma once

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QUrl>
#include <QtWidgets/QWidget>

#include <utility>

namespace tarvello {

class SettingsBloc;
class UrlLauncher;

class HelpCenterScreen final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(HelpCenterScreen)

public:
    struct Deps
    {
        SettingsBloc *settings = nullptr; // optional: the page re-checks its theme on each new state
        UrlLauncher *launcher = nullptr; // the platform's launcher when null
    };

    struct Question
    {
        QString question;
        QString answer;
    };
    static const QList<Question> &questions();

    // The query part of a link: each key and value percent-encoded as a URI component
    // (a blank becomes "%20"), joined by "=" and the pairs by "&", in the given order.
    static QString encodeQueryParameters(const QList<std::pair<QString, QString>> &parameters);
    // "mailto:" + the support mailbox + "?subject=Support%20Request%20-%20Tarvello%20App".
    static QUrl supportMailLink();

    explicit HelpCenterScreen(Deps deps, QWidget *parent = nullptr);

    // Writes the support mail in the mail program; a failure is only logged.
    void launchMail();
    // Whether question row `index` shows its answer.
    bool isExpanded(int index) const;

protected:
    void changeEvent(QEvent *event) override;

private:
    QWidget *buildFaqItem(int index, const QString &question, const QString &answer);
    void restyle();

    Deps _deps;
    QList<QWidget *> _answers;
    bool _styled = false;
    bool _styledDark = false;
};

} // namespace tarvello
