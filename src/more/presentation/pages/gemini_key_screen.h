// The "Gemini API Key" screen: the user's own key for bills the gateway cannot read, typed
// into a masked field, saved to the secure store and checked with Gemini, or removed.
#pragma once

#include "core/net/async_task.h"

#include <QtWidgets/QWidget>

class QLabel;
class QLineEdit;
class QPushButton;

namespace tarvello {

class AIService;

class GeminiKeyScreen final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(GeminiKeyScreen)

public:
    struct Deps
    {
        AIService *ai = nullptr; // production: AIService::instance()
    };

    explicit GeminiKeyScreen(Deps deps, QWidget *parent = nullptr);

private:
    Async<void> loadState();
    Async<void> save();
    Async<void> remove();
    void showStored(bool stored);
    void showResult(const QString &text, const QString &role);
    void setBusy(bool busy);

    Deps _deps;
    bool _hasKey = false;
    bool _busy = false;
    // Bumped by every save and remove: a read of the store that began before one of them
    // must not paint its older answer over theirs.
    int _keyChanges = 0;
    QLabel *_stored = nullptr;
    QLineEdit *_field = nullptr;
    QPushButton *_save = nullptr;
    QPushButton *_remove = nullptr;
    QLabel *_result = nullptr;
};

} // namespace tarvello
