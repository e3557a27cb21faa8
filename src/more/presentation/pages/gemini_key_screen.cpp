// The Gemini key screen.
#include "more/presentation/pages/gemini_key_screen.h"

#include "core/net/async_task.h"
#include "core/services/ai/ai_service.h"

#include <QtWidgets/QFrame>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QStyle>
#include <QtWidgets/QVBoxLayout>

#include <exception>

namespace tarvello {

namespace {

// Rethrowing is the way to reach the type and text behind an `exception_ptr`. `error` must not be
// null, so call this with the exception just caught.
QString failureText(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &caught) {
        return QString::fromUtf8(caught.what());
    } catch (...) {
        return QStringLiteral("Something went wrong.");
    }
}

QLabel *label(const QString &text, const QString &role, QWidget *parent)
{
    auto *made = new QLabel(text, parent);
    made->setProperty("role", role);
    made->setWordWrap(true);
    return made;
}

} // namespace

GeminiKeyScreen::GeminiKeyScreen(Deps deps, QWidget *parent)
    : QWidget(parent)
    , _deps(deps)
{
    setObjectName(QStringLiteral("geminiKeyScreen"));
    // With the fallback set here, the other methods can use `_deps.ai` without a null check.
    if (!_deps.ai)
        _deps.ai = &AIService::instance();

    auto *outer = new QVBoxLayout(this);
    outer->addWidget(label(QStringLiteral("Gemini API Key"), QStringLiteral("heading"), this));

    auto *card = new QFrame(this);
    card->setProperty("role", QStringLiteral("card"));
    auto *cardLayout = new QVBoxLayout(card);
    cardLayout->addWidget(label(QStringLiteral("Bills the AI gateway cannot read are sent to Google Gemini with "
                                               "your own key. The key is kept in this computer's secure store and "
                                               "is never shown again."),
        QStringLiteral("body"), card));
    _stored = label(QString(), QStringLiteral("caption"), card);
    _stored->setObjectName(QStringLiteral("storedLabel"));
    cardLayout->addWidget(_stored);

    _field = new QLineEdit(card);
    _field->setObjectName(QStringLiteral("keyField"));
    _field->setProperty("role", QStringLiteral("formField"));
    _field->setEchoMode(QLineEdit::Password);
    _field->setPlaceholderText(QStringLiteral("Paste your Gemini API key"));
    _field->setAccessibleName(QStringLiteral("Gemini API key"));
    cardLayout->addWidget(_field);

    auto *buttons = new QHBoxLayout;
    _save = new QPushButton(QStringLiteral("Save"), card);
    _save->setObjectName(QStringLiteral("saveKeyButton"));
    _save->setProperty("role", QStringLiteral("primary"));
    _remove = new QPushButton(QStringLiteral("Remove"), card);
    _remove->setObjectName(QStringLiteral("removeKeyButton"));
    buttons->addWidget(_save);
    buttons->addWidget(_remove);
    buttons->addStretch(1);
    cardLayout->addLayout(buttons);

    _result = label(QString(), QStringLiteral("body"), card);
    _result->setObjectName(QStringLiteral("resultLabel"));
    cardLayout->addWidget(_result);
    outer->addWidget(card);
    outer->addStretch(1);

    connect(_save, &QPushButton::clicked, this, [this] { save(); });
    connect(_field, &QLineEdit::returnPressed, this, [this] { save(); });
    connect(_remove, &QPushButton::clicked, this, [this] { remove(); });
    setFocusProxy(_field);
    // Comes last because it writes to the label and the Remove button made above.
    loadState();
}

Async<void> GeminiKeyScreen::loadState()
{
    // Until the read ends, the screen says that no key is saved and Remove stays disabled.
    showStored(false);
    // If the read starts at 0 and a save raises the counter to 1 meanwhile, the comparison below
    // fails and the read's answer is dropped.
    const int changesBefore = _keyChanges;
    const QFuture<std::optional<QString>> read = _deps.ai->getApiKey();
    const std::optional<QString> key = co_await read;
    if (_keyChanges == changesBefore)
        showStored(key.has_value());
}

Async<void> GeminiKeyScreen::save()
{
    // Text of spaces alone trims to empty and is turned away before the counter, the field or the
    // store is touched.
    const QString key = _field->text().trimmed();
    if (key.isEmpty()) {
        showResult(QStringLiteral("Enter a Gemini API key first."), QStringLiteral("fieldError"));
        co_return;
    }
    // The typed key leaves the field at once: it is never shown again.
    _field->clear();
    // Raised before the first wait, so a read already under way is set aside even if this save
    // then fails.
    ++_keyChanges;
    // Disabling the field as well as the buttons keeps the Return key from starting a second save
    // during the wait.
    setBusy(true);
    std::optional<QString> refusal;
    try {
        const QFuture<void> saved = _deps.ai->saveApiKey(key);
        co_await saved;
    } catch (...) {
        refusal = failureText(std::current_exception());
    }
    if (refusal) {
        setBusy(false);
        showResult(*refusal, QStringLiteral("fieldError"));
        // The store kept whatever it held: read it again, as an earlier read was set aside.
        loadState();
        co_return;
    }
    // The screen is still busy, so Remove stays disabled here; `setBusy(false)` enables it later
    // from the `_hasKey` set now.
    showStored(true);
    showResult(QStringLiteral("Saved. Checking the key with Gemini…"), QStringLiteral("body"));
    const QFuture<GeminiKeyCheck> checked = _deps.ai->checkApiKey(key);
    const GeminiKeyCheck check = co_await checked;
    setBusy(false);
    // A key that Gemini does not accept stays saved; the verdict changes only the message and its
    // role.
    showResult(QStringLiteral("Saved. ") + check.message,
        check.accepted ? QStringLiteral("successText") : QStringLiteral("fieldError"));
}

Async<void> GeminiKeyScreen::remove()
{
    ++_keyChanges;
    setBusy(true);
    std::optional<QString> refusal;
    try {
        const QFuture<void> removed = _deps.ai->removeApiKey();
        co_await removed;
    } catch (...) {
        refusal = failureText(std::current_exception());
    }
    // After a refusal this enables Remove again, because `_hasKey` was left as it was and the key
    // can be tried once more.
    setBusy(false);
    if (refusal) {
        showResult(*refusal, QStringLiteral("fieldError"));
        co_return;
    }
    showStored(false);
    showResult(QStringLiteral("The key was removed. Bills are no longer sent to Gemini."), QStringLiteral("body"));
}

void GeminiKeyScreen::showStored(bool stored)
{
    _hasKey = stored;
    _stored->setText(stored ? QStringLiteral("A key is saved.") : QStringLiteral("No key saved."));
    // Both conditions are needed: the stored state can change in the middle of a save, when the
    // buttons must stay off.
    _remove->setEnabled(stored && !_busy);
}

void GeminiKeyScreen::showResult(const QString &text, const QString &role)
{
    _result->setText(text);
    _result->setProperty("role", role);
    // Style sheet rules that select on a property are not worked out again when it changes.
    // Without this pair the label would keep the look of its former role.
    _result->style()->unpolish(_result);
    _result->style()->polish(_result);
}

void GeminiKeyScreen::setBusy(bool busy)
{
    _busy = busy;
    _save->setEnabled(!busy);
    _field->setEnabled(!busy);
    _remove->setEnabled(_hasKey && !busy);
    // A disabled widget cannot hold the focus, so it is given back only after the field has been
    // enabled above.
    if (!busy)
        _field->setFocus();
}

} // namespace tarvello
