// One legal document in a readable, selectable page: version pill, title, the firm's line,
// the whole text, and the firm's name and office at the foot.
#pragma once

#include <QtWidgets/QWidget>

class QLabel;
class QScrollArea;

namespace tarvello {

class SettingsBloc;

class LegalContentScreen final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LegalContentScreen)

public:
    struct Deps
    {
        SettingsBloc *settings = nullptr; // optional: the page re-checks its theme on each new state
    };

    LegalContentScreen(Deps deps, const QString &title, const QString &content, QWidget *parent = nullptr);

    QString title() const;
    QString content() const;
    QLabel *contentLabel() const { return _content; }
    QScrollArea *scrollArea() const { return _scroll; }

protected:
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void restyle();

    Deps _deps;
    QLabel *_title = nullptr;
    QLabel *_content = nullptr;
    QScrollArea *_scroll = nullptr;
    bool _styled = false;
    bool _styledDark = false;
};

} // namespace tarvello
